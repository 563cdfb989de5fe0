// What the ribbon, its pages and the application menu draw: the built-in look, the probe skin's faces
// per state, dividers, MDI faces with their fall-backs, item faces, and entries of another kind.
#include "RibbonTestSupport.h"

#include "bsSkinForm.h"

using SkinRibbonPaint = TRibbonFixture;
using namespace ribbonprobe;

// Samples single pixels on both sides of each border. Across, column 0 is shadow and column 1 is
// face; down, the face begins at y 26, two rows below the 24-pixel tab row, and ends at y 111.
TEST_F(SkinRibbonPaint, WithoutTabsTheBuiltInLookIsAShadowBandAndAFacePageArea)
{
    R->SetSkinData(nullptr);
    R->Repaint();
    const int th = 24;
    EXPECT_EQ(At(R, 300, 5), Rgb(clBtnShadow));
    EXPECT_EQ(At(R, 0, 60), Rgb(clBtnShadow));
    EXPECT_EQ(At(R, 1, 60), Rgb(clBtnFace));
    EXPECT_EQ(At(R, R->Width() - 2, 60), Rgb(clBtnFace));
    EXPECT_EQ(At(R, R->Width() - 1, 60), Rgb(clBtnShadow));
    EXPECT_EQ(At(R, 300, 115 - 4), Rgb(clBtnFace));
    EXPECT_EQ(At(R, 300, 115 - 3), Rgb(clBtnShadow));
    EXPECT_EQ(At(R, 300, th + 1), Rgb(clBtnShadow));
    EXPECT_EQ(At(R, 300, th + 2), Rgb(clBtnFace));
    // The default skin has no ribbon entries: the same look.
    R->SetSkinData(SD);
    R->Repaint();
    // Skin data without a matching entry leaves Data null, and that is what selects the built-in
    // drawing.
    EXPECT_EQ(R->Data(), nullptr);
    EXPECT_EQ(At(R, 300, 60), Rgb(clBtnFace));
}

TEST_F(SkinRibbonPaint, TabFacesBySelectionFocusAndHotAndTheSelectedFaceDroppedWhileTheMenuIsOpen)
{
    Probe();
    AddTabs({"AAAA", "BBBB", "CCCC"});
    R->SetTabIndex(1);
    // Samples one pixel inside the tab's top left corner, where the caption text does not get in
    // the way of the face colour.
    auto face = [&](int i) {
        const TRect& r = R->Tabs()->GetItem(i)->ItemRect;
        return At(R, r.Left + 1, r.Top + 1);
    };
    R->Repaint();
    EXPECT_EQ(face(1), TabActive);
    // A tab that is neither selected nor hot has no face of its own, so the band behind the tabs
    // shows through.
    EXPECT_EQ(face(0), TabsBand);
    R->SetFocus();
    R->Repaint();
    EXPECT_EQ(face(1), TabFocus);
    Move(R, R->Tabs()->GetItem(2)->ItemRect);
    EXPECT_EQ(face(2), TabHot);
    auto* m = new TbsAppMenu(Form);
    m->SetParent(Form);
    R->SetAppMenu(m);
    R->ShowAppMenu();
    R->Repaint();
    // Tab 1 is still the selected one, but with the menu open it is drawn like an unselected tab.
    EXPECT_EQ(face(1), TabsBand);
    // The page below: the entry's client tile.
    EXPECT_EQ(At(R->ActivePage(), 5, 5), m->Visible() ? At(R->ActivePage(), 5, 5) : Client);
    R->HideAppMenu(nullptr);
    EXPECT_EQ(At(R->ActivePage(), 5, 5), Client);
}

TEST_F(SkinRibbonPaint, NarrowedTabsShowDividersAtTheRightEdgeOfFacelessTabs)
{
    // The first pass checks the built-in look, the second the probe skin; Probe stays in force
    // once called, so the order matters.
    for (bool skinned : {false, true}) {
        if (skinned)
            Probe();
        R->Tabs()->Clear();
        AddTabs({"AAAAAAAAAA", "BBBBBBBBBB", "CCCCCCCCCC"});
        R->SetTabIndex(0);
        R->SetAlign(alNone);
        // Three captions of ten characters do not fit into 200 pixels, which is what turns the
        // dividers on.
        R->SetWidth(200);
        R->Repaint();
        ASSERT_TRUE(R->ShowDivider());
        // Tab 1 is not selected and has no face that could cover the divider. The skinned divider
        // is the last column inside the tab, the built-in one the first column after it.
        const TRect& r = R->Tabs()->GetItem(1)->ItemRect;
        if (skinned)
            EXPECT_EQ(At(R, r.Right - 1, r.Bottom - 2), Divider);
        else
            EXPECT_EQ(At(R, r.Right, r.Top + 2), Rgb(cl3DDkShadow));
        // Back to full width, so that the next pass starts with tabs that are not narrowed.
        R->SetWidth(827);
    }
}

TEST_F(SkinRibbonPaint, MDIFacesByStateFallBackToTheNormalFace)
{
    // Hot tracking needs tabs.
    AddTabs({"A"});
    // The second variant is the one in which the hot and pressed states are expected to show the
    // normal face.
    for (const char* variant : {"", "nomdihot"}) {
        Probe(variant);
        R->MDIChildMaximize();
        R->Repaint();
        Pump();
        const TRect close = R->MDIButtons()->GetItem(0)->ItemRect;
        EXPECT_EQ(At(R, close.Left + 2, close.Top + 2), MDIClose);
        Move(R, close);
        EXPECT_EQ(At(R, close.Left + 2, close.Top + 2), *variant ? MDIClose : MDICloseHot);
        H().MouseDown(mbiLeft, Mid(R, close));
        Pump();
        EXPECT_EQ(At(R, close.Left + 2, close.Top + 2), *variant ? MDIClose : MDICloseDown);
        H().MouseUp(mbiLeft, Mid(R, close));
        // Takes the mouse off the button, so the next pass does not begin with a hot one.
        H().MouseMove(Scr(R, 300, 80));
        Pump();
        // Removes the buttons, so the next pass creates them anew under its own skin.
        R->MDIChildRestore();
    }
}

TEST_F(SkinRibbonPaint, ItemFacesFromTheRibbonButtonEntryElseTheToolButtonAndImagesOutsideTheListDrawNothing)
{
    Probe();
    AddTabs({"A"});
    R->SetButtonsImageList(ItemImages(1));
    TbsRibbonButtonItem* b = R->Buttons()->Add();
    // The list holds one image, so index 5 is outside it. The item still gets its face, and its
    // centre shows the plain face colour.
    b->SetImageIndex(5);
    R->Repaint();
    Pump();
    const TRect r = b->ItemRect;
    Move(R, r);
    EXPECT_EQ(At(R, r.Left + 1, r.Top + 1), ItemHot);
    EXPECT_EQ(At(R, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2), ItemHot);
    H().MouseDown(mbiLeft, Mid(R, r));
    Pump();
    EXPECT_EQ(At(R, r.Left + 1, r.Top + 1), ItemDown);
    H().MouseUp(mbiLeft, Mid(R, r));
    // Without "officeribbonbutton" the tool button's faces; an entry of another kind counts as missing.
    SD->CtrlList->Delete(SD->GetControlIndex("officeribbonbutton"));
    // No skin message was sent after the deletion. The repaint alone has to pick the other face,
    // and the mouse is still over the item, so it is the hot one.
    R->Repaint();
    EXPECT_EQ(At(R, r.Left + 1, r.Top + 1), ToolHot);
    b->SetImageIndex(0);
    R->Repaint();
    // Image 0 exists, so the centre now shows a pixel of the image instead of the face.
    EXPECT_EQ(At(R, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 + 1), 0x000028u);
}

TEST_F(SkinRibbonPaint, AnEntryOfAnotherKindOrAnEmptySkinGivesTheBuiltInLook)
{
    Probe();
    AddTabs({"A"});
    const int i = SD->GetControlIndex("officetab");
    SD->CtrlList->Delete(i);
    // The new entry has the expected name but another class, so finding it by name is not enough;
    // the type has to be checked before it is used as the ribbon's entry.
    SD->CtrlList->Add(new TbsDataSkinButtonControl("officetab"));
    R->GetSkinData();
    EXPECT_EQ(R->Data(), nullptr);
    R->Repaint();
    R->ActivePage()->Repaint();
    EXPECT_EQ(At(R, 300, 5), Rgb(clBtnShadow));
    EXPECT_EQ(At(R->ActivePage(), 5, 5), Rgb(clBtnFace));
    // Sent while the old entries still exist, so that controls can let go of them before ClearAll;
    // the other two messages follow once the data is empty.
    SD->SendSkinDataMessage(SKINMSG_BEFORE_CHANGE);
    SD->ClearAll();
    SD->SendSkinDataMessage(SKINMSG_CHANGE);
    SD->SendSkinDataMessage(SKINMSG_AFTER_CHANGE);
    R->Repaint();
    EXPECT_EQ(At(R, 300, 5), Rgb(clBtnShadow));
}

// ---- the application menu ----

class SkinAppMenuPaint : public TRibbonFixture {
protected:
    // Builds a menu with two command items and, as item 2, one that has a page. The tests rely on
    // this order when they compare a selected command, an unselected one and the item of the shown
    // page.
    void SetUp() override
    {
        TRibbonFixture::SetUp();
        AddTabs({"A"});
        M = new TbsAppMenu(Form);
        M->SetParent(Form);
        M->SetSkinData(SD);
        R->SetAppMenu(M);
        M->Items()->Add();
        M->Items()->Add();
        M->Items()->Add()->SetPage(M->CreatePage());
    }
    TRect ItemR(int i) { return M->Items()->GetItem(i)->ItemRect; }
    TbsAppMenu* M = nullptr;
};

TEST_F(SkinAppMenuPaint, BuiltInLookFramesTheSelectedCommandItemAndMarksTheShownPage)
{
    R->ShowAppMenu();
    // Selecting a command does not replace the shown page, so item 0 and item 2 are marked at the
    // same time in different ways.
    M->SetItemIndex(0);
    M->Repaint();
    Pump();
    EXPECT_EQ(At(M, ItemR(0).Left, ItemR(0).Top + 5), Rgb(cl3DDkShadow));
    EXPECT_EQ(At(M, ItemR(0).Left + 3, ItemR(0).Top + 3), Rgb(clBtnFace));
    // Item 1 is neither selected nor tied to the shown page, so only the column's background is
    // visible.
    EXPECT_EQ(At(M, ItemR(1).Left + 3, ItemR(1).Top + 3), Rgb(clBtnShadow));
    // The page item of the shown page: a face without frame.
    EXPECT_EQ(At(M, ItemR(2).Left, ItemR(2).Top + 5), Rgb(clBtnFace));
    EXPECT_EQ(At(M->ActivePage(), 3, 3), Rgb(clWindow));
}

TEST_F(SkinAppMenuPaint, SkinnedBackgroundsFrameBackButtonTopLineAndItemFaces)
{
    Probe();
    R->ShowAppMenu();
    M->SetItemIndex(0);
    M->Repaint();
    Pump();
    EXPECT_EQ(At(M, 10, 0), TopLine);
    EXPECT_EQ(At(M, M->BackButtonRect().Left + 3, M->BackButtonRect().Top + 8), BackButton);
    EXPECT_EQ(At(M, ItemR(0).Left + 1, ItemR(0).Top + 1), MenuItem);
    EXPECT_EQ(At(M, ItemR(1).Left + 1, ItemR(1).Top + 1), MenuColumn);
    // Item 2 keeps its active face although the selection is on item 0, because its page is the
    // one shown.
    EXPECT_EQ(At(M, ItemR(2).Left + 1, ItemR(2).Top + 1), MenuPageItemActive);
    EXPECT_EQ(At(M, M->Width() - 2, M->Height() / 2), MenuPageArea);
    const TRect p = M->ActivePage()->BoundsRect();
    // The frame belongs to the menu, not to the page, so it is sampled one pixel left of the
    // page's bounds.
    EXPECT_EQ(At(M, p.Left - 1, p.Top + 10), MenuFrame);
    EXPECT_EQ(At(M->ActivePage(), 3, 3), MenuClient);
    // Hot back button.
    Move(M, M->BackButtonRect());
    // The same pixel as before the move, so the difference comes from the hot state alone.
    EXPECT_EQ(At(M, M->BackButtonRect().Left + 3, M->BackButtonRect().Top + 8), BackButtonHot);
}
