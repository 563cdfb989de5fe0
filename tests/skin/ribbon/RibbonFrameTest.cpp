// The form frame's ribbon paths with a real ribbon: the link, the application menu's caption part in the
// caption, the menu key, the Alt accelerators of the tabs and the MDI messages.
#include "RibbonTestSupport.h"

#include "bsSkinForm.h"

// Drives a skin frame, a ribbon and an application menu on one sizeable form, through real window
// messages and pixels captured from the window. SetUp leaves the frame and the ribbon unlinked, so
// the tests call SetSkinRibbon first; the behaviour they check depends on that link. Opening the
// menu through R then changes what F answers about its caption, while messages sent to the form
// travel the other way, from F to R. State is read back after Pump, when queued messages have been
// handled.
class SkinRibbonFrame : public TRibbonFixture {
protected:
    void SetUp() override
    {
        TRibbonFixture::SetUp();
        // A sizeable form with a skinned frame holds the ribbon.
        Form->Free();
        // Form and R are inherited members. They are overwritten here, so the inherited helpers
        // work on the new form and its ribbon.
        Form = new TForm(Application);
        Form->SetBorderStyle(bsSizeable);
        Form->SetCaption("Caption");
        Form->SetBounds(0, 0, 827, 480);
        F = new TbsSkinForm(Form);
        F->SetSkinData(SD);
        R = new TbsRibbon(Form);
        R->SetParent(Form);
        R->SetSkinData(SD);
        M = new TbsAppMenu(Form);
        M->SetParent(Form);
        M->SetSkinData(SD);
        R->SetAppMenu(M);
        M->Items()->Add();
        Form->Show();
        Pump();
    }
    // Walks the frame's object list and returns the first entry that is a caption object. It gives
    // nullptr when there is none, so callers assert the result before they use it.
    TbsSkinCaptionObject* Caption()
    {
        for (int i = 0; i < F->ObjectList->Count(); ++i)
            if (auto* c = dynamic_cast<TbsSkinCaptionObject*>(F->ObjectList->Items(i)))
                return c;
        return nullptr;
    }
    // The window's pixel (frame coordinates), 0xRRGGBB.
    uint32_t WindowPixel(int X, int Y)
    {
        // Pending paints must reach the window before the capture, or the pixel would show an
        // older state.
        Pump();
        TSurfacePtr s = CaptureWindowSurface(Form->Handle());
        // A pixel takes four bytes, with blue first. The surface has to stay alive as long as p is
        // read, and X and Y must lie inside the window.
        const uint8_t* p = s->ScanLine(Y) + X * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    TbsSkinForm* F = nullptr;
    TbsAppMenu* M = nullptr;
};

TEST_F(SkinRibbonFrame, TheLinkGoesBothWaysAndEachSideForgetsAFreedPartner)
{
    F->SetSkinRibbon(R);
    EXPECT_EQ(R->BSF(), F);
    F->SetUseRibbon(true);
    EXPECT_FALSE(F->SkinnableForm());
    // Only the frame goes; the form and the ribbon live on, so the ribbon's back pointer can still
    // be asked.
    F->Free();
    EXPECT_EQ(R->BSF(), nullptr);
    auto* g = new TbsSkinForm(Form);
    g->SetSkinRibbon(R);
    R->Free();
    R = nullptr;
    EXPECT_EQ(g->SkinRibbon(), nullptr);
    // The second frame is still active on the form while its ribbon is gone. Nothing is expected
    // afterwards: the message only has to pass without the frame reaching for the freed ribbon.
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    Pump();
}

TEST_F(SkinRibbonFrame, TheMenusCaptionPartIsDrawnInTheCaptionAndTheTextStartsAfterIt)
{
    F->SetSkinRibbon(R);
    Probe();
    TbsSkinCaptionObject* cap = Caption();
    ASSERT_NE(cap, nullptr);
    EXPECT_FALSE(F->CanDrawAppMenuCaption());
    R->ShowAppMenu();
    Pump();
    ASSERT_TRUE(F->CanDrawAppMenuCaption());
    EXPECT_EQ(F->GetAppMenuCaptionOffset(), M->ItemWidth() + ribbonprobe::CaptionLeftOffset);
    // The part: stretched over (offset 4, top 2) to (item width + 4, the strip's bottom).
    EXPECT_EQ(WindowPixel(ribbonprobe::CaptionLeftOffset + 20, ribbonprobe::CaptionTopOffset + 1),
              ribbonprobe::Caption);
    // Without a caption part in the entry nothing is drawn and the text starts where it did.
    Probe("plain");
    R->HideAppMenu(nullptr);
    R->ShowAppMenu();
    Pump();
    EXPECT_FALSE(F->CanDrawAppMenuCaption());
    EXPECT_NE(WindowPixel(ribbonprobe::CaptionLeftOffset + 20, ribbonprobe::CaptionTopOffset + 1),
              ribbonprobe::Caption);
}

TEST_F(SkinRibbonFrame, QuickButtonsAreHiddenAndTheCaptionStartsAtItsLeftWhileThePartIsShown)
{
    F->SetSkinRibbon(R);
    Probe();
    TImageList* il = static_cast<TImageList*>(ItemImages(2));
    F->SetQuickImageList(il);
    F->QuickButtons()->Add();
    F->QuickButtons()->Add();
    TbsSkinCaptionObject* cap = Caption();
    ASSERT_NE(cap, nullptr);
    // A point three pixels inside the caption's left edge. The two quick buttons occupy that place
    // at first, so the same point changes its answer once the menu is open.
    const TPoint early{cap->ObjectRect.Left + 3, cap->ObjectRect.Top + cap->ObjectRect.Height() / 2};
    EXPECT_FALSE(F->IsCaptionPoint(early));
    R->ShowAppMenu();
    Pump();
    EXPECT_TRUE(F->IsCaptionPoint(early));
}

TEST_F(SkinRibbonFrame, TheMenuKeyClosesTheMenuAndFocusesTheRibbon)
{
    F->SetSkinRibbon(R);
    R->ShowAppMenu();
    Pump();
    ASSERT_TRUE(M->Visible());
    // An lParam of 0 carries no character, which is how Windows reports a bare Alt or F10.
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    Pump();
    EXPECT_FALSE(M->Visible());
    EXPECT_FALSE(R->AppButton()->FDownState);
    EXPECT_TRUE(R->Focused());
}

TEST_F(SkinRibbonFrame, AltAndATabsAcceleratorSelectsItsPageAndATabWithoutPageHasNone)
{
    F->SetSkinRibbon(R);
    AddTabs({"&Home", "&Edit", "&View"});
    R->SetTabIndex(0);
    auto* other = Make<TbsSkinPanel>(Form, Rect(0, 200, 100, 300));
    other->SetTabStop(true);
    // The focus sits outside the ribbon, so the accelerator has to get there through the form.
    other->SetFocus();
    Pump();
    H().Key('E', false, false, true);
    Pump();
    EXPECT_EQ(R->TabIndex(), 1);
    H().Key('E');
    R->SetTabIndex(0);
    // A tab's caption goes with its page, so the accelerator of "&View" disappears too and the
    // index stays at 0.
    R->Tabs()->GetItem(2)->Page()->Free();
    H().Key('V', false, false, true);
    Pump();
    EXPECT_EQ(R->TabIndex(), 0);
}

TEST_F(SkinRibbonFrame, TheMDIMessagesOfAnMDIMainFormAddAndRemoveTheChildButtons)
{
    F->SetSkinRibbon(R);
    // The form is not an MDI main form yet, so the message must add nothing.
    SendMessage(Form->Handle(), SKINMSG_MDI_MAXIMIZE_ALL, 0, 0);
    EXPECT_EQ(R->MDIButtons()->Count(), 0);
    Form->SetFormStyle(fsMDIForm);
    ASSERT_EQ(Form->FormStyle(), fsMDIForm);
    SendMessage(Form->Handle(), SKINMSG_MDI_MAXIMIZE_ALL, 0, 0);
    EXPECT_EQ(R->MDIButtons()->Count(), 3);
    SendMessage(Form->Handle(), SKINMSG_MDI_CHILD_RESTORED, 0, 0);
    EXPECT_EQ(R->MDIButtons()->Count(), 0);
}

TEST_F(SkinRibbonFrame, TheGripAnswersBottomRightOnlyOnASizeableUnmaximizedForm)
{
    F->SetSkinRibbon(R);
    R->ShowAppMenu();
    Pump();
    auto hit = [&] {
        // WM_NCHITTEST carries screen coordinates, so the point five pixels in from the bottom
        // right corner is converted first.
        const TPoint p = M->ClientToScreen(TPoint{M->Width() - 5, M->Height() - 5});
        return SendMessage(M->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y));
    };
    EXPECT_TRUE(M->CanShowSizeGrip());
    EXPECT_EQ(hit(), HTBOTTOMRIGHT);
    Form->SetBorderStyle(bsSingle);
    EXPECT_FALSE(M->CanShowSizeGrip());
    EXPECT_NE(hit(), HTBOTTOMRIGHT);
    // Without the frame's link no grip either.
    Form->SetBorderStyle(bsSizeable);
    F->SetSkinRibbon(nullptr);
    EXPECT_FALSE(M->CanShowSizeGrip());
}
