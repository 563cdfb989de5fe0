// The skinned page control: the display and tab rectangles it answers for the skin's frame, centred and
// offset tabs, the skinned tab scroller, close buttons and closing, the wheel, hiding the tabs, and the
// painting of the frame and the tabs.
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "bsSkinTabs.h"

namespace {

class SkinPageControl : public TViewFixture {
protected:
    // A page of the page control with this caption.
    TbsSkinTabSheet* AddPage(const std::string& Caption)
    {
        auto* p = new TbsSkinTabSheet(Form);
        p->SetPageControl(PC);
        p->SetCaption(Caption);
        return p;
    }
    TbsSkinPageControl* MakePages(int Count, int W, int H, int TabWidth = 0, bool Skinned = false)
    {
        PC = new TbsSkinPageControl(Form);
        PC->SetParent(Form);
        PC->SetBounds(10, 10, W, H);
        PC->SetTabWidth(TabWidth);
        for (int i = 0; i < Count; ++i)
            AddPage("Tab" + std::to_string(i));
        PC->SetActivePageIndex(0);
        if (Skinned)
            PC->SetSkinData(SD);
        else
            PC->UpDateTabs();
        PC->OnClose = TbsCloseEvent::FromCallable([this](TObject* Sender, bool& CanClose) {
            Log.Add("OnClose " + static_cast<TTabSheet*>(Sender)->Caption());
            CanClose = AllowClose;
            if (FreeInOnClose)
                static_cast<TTabSheet*>(Sender)->Free();
        });
        PC->OnAfterClose = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnAfterClose"); });
        Pump();
        return PC;
    }
    // What the system tab control answers before the skin post-processes it.
    TRect RawAdjust()
    {
        TRect r = PC->ClientRect();
        TMessage m{TCM_ADJUSTRECT, 0, LPARAM(&r), 0};
        PC->TPageControl::DefaultHandler(m);
        return r;
    }
    TRect RawItem(int i)
    {
        TRect r;
        TMessage m{TCM_GETITEMRECT, WPARAM(i), LPARAM(&r), 0};
        PC->TPageControl::DefaultHandler(m);
        return r;
    }
    TRect Display()
    {
        TRect r = PC->ClientRect();
        PC->AdjustClientRect(r);
        return r;
    }
    TRect Item(int i) { return PC->TPageControl::TabRect(i); }

    TbsSkinPageControl* PC = nullptr;
    bool AllowClose = true;
    bool FreeInOnClose = false;
};

TEST_F(SkinPageControl, CentredTabsStartInTheMiddleAndClicksArriveRelativeToThem)
{
    MakePages(3, 400, 200, 80);
    PC->SetTabsInCenter(true);
    Pump();
    EXPECT_EQ(PC->TabsStart(), 80);
    EXPECT_EQ(Item(0).Left, 80);
    EXPECT_EQ(Item(1).Left, 160);
    EXPECT_TRUE(PC->TabsBGTransparent());
    std::vector<int> xs;
    PC->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int X, int) { xs.push_back(X); });
    PC->SetActivePageIndex(2);
    Click(PC, 100, 8);
    // The control takes the press 80 px further left: on the system's own first tab.
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(xs[0], 20);
    EXPECT_EQ(PC->ActivePageIndex(), 0);
    // Without a tab width the tabs cannot be centred.
    PC->SetTabWidth(0);
    PC->SetTabsInCenter(false);
    PC->SetTabsInCenter(true);
    EXPECT_FALSE(PC->TabsInCenter());
}

TEST_F(SkinPageControl, TabsThatDoNotFitGetASkinnedScroller)
{
    MakePages(8, 300, 150, 60);
    Pump();
    ASSERT_NE(PC->TabScroller(), nullptr);
    EXPECT_EQ(PC->ScrollerHandle(), HWND(0));
    TbsSkinUpDown* s = PC->TabScroller();
    EXPECT_EQ(s->Max(), PC->HiddenTabCount());
    EXPECT_EQ(s->Max(), 4);
    EXPECT_EQ(s->Position(), 0);
    EXPECT_EQ(s->Width(), 40);
    EXPECT_EQ(s->Height(), 20);
    EXPECT_EQ(s->Left(), 300 - 40);
    // Its up button scrolls one tab.
    Click(s, s->Buttons[0].R.Left + 5, 5);
    EXPECT_EQ(PC->FirstVisibleTab(), 1);
    EXPECT_EQ(s->Position(), 1);
    EXPECT_EQ(PC->ScrolledTabCount(), 1);
    // Wide enough: no scroller.
    PC->SetBounds(10, 10, 600, 150);
    Pump();
    EXPECT_EQ(PC->TabScroller(), nullptr);
    // Multi-line tabs never have one.
    PC->SetBounds(10, 10, 300, 150);
    PC->SetMultiLine(true);
    PC->UpDateTabs();
    Pump();
    EXPECT_EQ(PC->TabScroller(), nullptr);
}

// Scrolling the tabs moves them along their row; the pages keep their place below (or above) the row, in
// the plain and the skinned look.
TEST_F(SkinPageControl, ScrollingTheTabsKeepsTheRowAndThePages)
{
    for (bool skinned : {false, true})
        for (TTabPosition side : {tpTop, tpBottom}) {
            if (skinned)
                Probe();
            MakePages(8, 300, 150, 60, skinned);
            PC->SetTabPosition(side);
            Pump();
            ASSERT_NE(PC->TabScroller(), nullptr);
            const TRect display = Display(), page = PC->ActivePage()->BoundsRect();
            const int rowTop = Item(2).Top;
            TbsSkinUpDown* s = PC->TabScroller();
            for (int step = 1; step <= 2; ++step) {
                Click(s, s->Buttons[0].R.Left + 5, 5);
                ASSERT_EQ(PC->FirstVisibleTab(), step);
                EXPECT_EQ(Display(), display) << skinned << side << step;
                EXPECT_EQ(PC->ActivePage()->BoundsRect(), page) << skinned << side << step;
                EXPECT_EQ(Item(2).Top, rowTop) << skinned << side << step;
            }
            PC->Free();
            Pump();
        }
}

TEST_F(SkinPageControl, CloseButtonsWidenTheTabsBy14)
{
    MakePages(3, 400, 200);
    const int w = Item(0).Width();
    PC->SetShowCloseButtons(true);
    Pump();
    EXPECT_EQ(Item(0).Width(), w + 14);
    PC->SetShowCloseButtons(false);
    Pump();
    EXPECT_EQ(Item(0).Width(), w);
}

TEST_F(SkinPageControl, DisplayRectanglesFollowTheTable)
{
    struct TRow {
        TTabPosition Position;
        bool Skinned;
    };
    for (TRow row : {TRow{tpTop, false}, TRow{tpTop, true}, TRow{tpBottom, false}, TRow{tpBottom, true},
                     TRow{tpLeft, false}, TRow{tpLeft, true}, TRow{tpRight, false}, TRow{tpRight, true}}) {
        if (row.Skinned)
            Probe();
        MakePages(3, 300, 200, 0, row.Skinned);
        PC->SetTabPosition(row.Position);
        Pump();
        const TRect raw = RawAdjust(), got = Display();
        const int cw = PC->ClientWidth(), ch = PC->ClientHeight();
        TRect want;
        if (!row.Skinned) {
            switch (row.Position) {
            case tpTop: want = Rect(1, raw.Top - 5, cw - 1, ch - 1); break;
            case tpBottom: want = Rect(1, 1, cw - 1, raw.Bottom + 3); break;
            case tpLeft: want = Rect(raw.Left - 3, raw.Top - 5, cw - 1, ch - 1); break;
            case tpRight: want = Rect(raw.Left - 3, raw.Top - 5, raw.Right + 3, ch - 1); break;
            }
        } else {
            // The probe's frame: 40 x 40 with a client part (3, 3, 37, 37).
            const int bR = 3, bB = 3;
            switch (row.Position) {
            case tpTop: want = Rect(3, raw.Top - 6 + 3, cw - bR, ch - bB); break;
            case tpBottom: want = Rect(3, raw.Top - 4 + 3, cw - bR, raw.Bottom + 4 - bB); break;
            case tpLeft: want = Rect(raw.Left + 3 - 4, raw.Top - 4 + 3, cw - bR, ch - bB); break;
            case tpRight: want = Rect(3, raw.Top - 4 + 3, raw.Right - bR + 4, ch - bB); break;
            }
        }
        EXPECT_EQ(got, want) << int(row.Position) << " skinned " << row.Skinned;
        PC->Free();
        Pump();
    }
    // Hidden tabs and a hidden border.
    MakePages(3, 300, 200);
    PC->HideTabs();
    Pump();
    EXPECT_EQ(Display().Top, RawAdjust().Top - 1);
    PC->ShowTabs();
    PC->HideBorderAndTabs();
    Pump();
    EXPECT_EQ(Display(), Rect(0, -2, 300, 200));
}

TEST_F(SkinPageControl, TabRectanglesMoveByTheirSide)
{
    MakePages(3, 300, 200);
    const TRect raw = RawItem(1);
    EXPECT_EQ(Item(1), Rect(raw.Left - 2, raw.Top - 2, raw.Right - 2, raw.Bottom - 2));
    PC->SetTabPosition(tpBottom);
    Pump();
    EXPECT_EQ(Item(1), Rect(RawItem(1).Left - 2, RawItem(1).Top + 2, RawItem(1).Right - 2, RawItem(1).Bottom + 2));
    PC->SetTabPosition(tpLeft);
    Pump();
    EXPECT_EQ(Item(1), Rect(RawItem(1).Left - 2, RawItem(1).Top, RawItem(1).Right - 2, RawItem(1).Bottom));
    PC->SetTabPosition(tpRight);
    Pump();
    EXPECT_EQ(Item(1), Rect(RawItem(1).Left + 2, RawItem(1).Top, RawItem(1).Right + 2, RawItem(1).Bottom));
    // Button styles keep the system's rectangles.
    PC->SetStyle(tsButtons);
    Pump();
    EXPECT_EQ(Item(1), RawItem(1));
}

TEST_F(SkinPageControl, ACloseButtonClosesTheActivePage)
{
    MakePages(3, 400, 200);
    PC->SetShowCloseButtons(true);
    Pump();
    auto* sheet = PC->SkinSheet(0);
    ASSERT_FALSE(RectIsEmpty(sheet->ButtonRect));
    const TRect item = Item(0);
    const TPoint button{item.Left + sheet->ButtonRect.Left + 5, item.Top + sheet->ButtonRect.Top + 5};
    H().MouseMove(Scr(PC, button.X, button.Y));
    Pump();
    EXPECT_TRUE(sheet->ButtonMouseIn);
    Click(PC, button.X, button.Y);
    EXPECT_EQ(Log.Text, "OnClose Tab0|OnAfterClose");
    EXPECT_FALSE(sheet->TabVisible());
    EXPECT_EQ(PC->ActivePageIndex(), 1);
    // Refused: the page stays.
    Log.Clear();
    AllowClose = false;
    PC->CloseActivePage();
    EXPECT_EQ(Log.Text, "OnClose Tab1");
    EXPECT_TRUE(PC->Pages(1)->TabVisible());
    // FreeOnClose frees the page after the current message.
    AllowClose = true;
    PC->SetFreeOnClose(true);
    TComponentGuard gone(PC->Pages(1));
    PC->CloseActivePage();
    EXPECT_TRUE(gone.Alive());
    Pump();
    EXPECT_FALSE(gone.Alive());
    EXPECT_EQ(PC->PageCount(), 2);
    // A page freed by OnClose itself.
    Log.Clear();
    PC->SetFreeOnClose(false);
    FreeInOnClose = true;
    PC->SetActivePageIndex(1);
    PC->CloseActivePage();
    Pump();
    EXPECT_EQ(Log.Text, "OnClose Tab2|OnAfterClose");
    EXPECT_EQ(PC->PageCount(), 1);
    // Without an active page nothing is asked.
    Log.Clear();
    PC->Pages(0)->SetTabVisible(false);
    PC->SetActivePage(nullptr);
    PC->CloseActivePage();
    EXPECT_EQ(Log.Text, "");
    // No visible tab: HideTabs does nothing.
    PC->HideTabs();
    EXPECT_FALSE(PC->TabsHidden());
    Pump();
}

TEST_F(SkinPageControl, TheWheelStepsThroughVisibleTabsWithoutWrapping)
{
    MakePages(4, 400, 200);
    PC->SetMouseWheelSupport(true);
    PC->Pages(2)->SetTabVisible(false);
    PC->SetFocus();
    PC->SetActivePageIndex(0);
    for (int expected : {1, 3, 3}) {
        H().Wheel(-120, Scr(PC, 50, 50));
        Pump();
        EXPECT_EQ(PC->ActivePageIndex(), expected);
    }
    for (int expected : {1, 0, 0}) {
        H().Wheel(120, Scr(PC, 50, 50));
        Pump();
        EXPECT_EQ(PC->ActivePageIndex(), expected);
    }
    PC->SetMouseWheelSupport(false);
    H().Wheel(-120, Scr(PC, 50, 50));
    Pump();
    EXPECT_EQ(PC->ActivePageIndex(), 0);
}

TEST_F(SkinPageControl, HidingAndShowingTheTabsRestoresThem)
{
    MakePages(3, 300, 200);
    PC->SetTabPosition(tpLeft);
    PC->SetMultiLine(true);
    PC->HideTabs();
    EXPECT_TRUE(PC->TabsHidden());
    EXPECT_EQ(PC->TabPosition(), tpTop);
    EXPECT_FALSE(PC->MultiLine());
    EXPECT_EQ(PC->TabHeight(), 1);
    PC->HideTabs();
    PC->ShowTabs();
    EXPECT_FALSE(PC->TabsHidden());
    EXPECT_EQ(PC->TabPosition(), tpLeft);
    EXPECT_TRUE(PC->MultiLine());
    EXPECT_EQ(PC->TabHeight(), 0);
    Pump();
}

TEST_F(SkinPageControl, PaintsTheFrameAndTabsFromTheEntry)
{
    Probe();
    MakePages(3, 300, 200, 0, true);
    Pump();
    ASSERT_NE(PC->SkinIndex(), -1);
    EXPECT_EQ(PC->TabHeight(), 0);
    const TRect d = Display();
    // The frame around the pages (the pages are their own windows).
    EXPECT_EQ(At(PC, d.Left - 2, d.Bottom - 10), viewprobe::TabFrame);
    // The selected tab in its active face, 3 px taller, over the frame; the others in the normal face.
    const TRect t0 = Item(0), t1 = Item(1);
    EXPECT_EQ(t0.Height(), viewprobe::TabHeight);
    EXPECT_EQ(At(PC, t0.Left + 1, t0.Top + 1), viewprobe::TabActive);
    EXPECT_EQ(At(PC, t1.Left + 1, t1.Top + 1), viewprobe::TabNormal);
    // The tab strip beyond the tabs.
    EXPECT_EQ(At(PC, 290, 2), viewprobe::TabStrip);
    // Focused: the focused face.
    PC->SetFocus();
    EXPECT_EQ(At(PC, t0.Left + 1, t0.Top + 1), viewprobe::TabFocus);
    // The hot tab; a hot selected tab keeps the active look.
    H().MouseMove(Scr(PC, t1.Left + 5, t1.Top + 5));
    Pump();
    EXPECT_EQ(PC->ActiveTabIndex(), 1);
    EXPECT_EQ(At(PC, t1.Left + 1, t1.Top + 1), viewprobe::TabHot);
    H().MouseMove(Scr(PC, t0.Left + 5, t0.Top + 5));
    Pump();
    EXPECT_EQ(At(PC, t0.Left + 1, t0.Top + 1), viewprobe::TabFocus);
    EXPECT_EQ(At(PC, t1.Left + 1, t1.Top + 1), viewprobe::TabNormal);
    // A skin without an active face draws the selected tab with the normal one.
    auto* e = dynamic_cast<TbsDataSkinTabControl*>(SD->CtrlList->Items(SD->GetControlIndex("tab")));
    e->ActiveTabRect = TRect{};
    e->FocusTabRect = TRect{};
    H().MouseMove(Scr(Form, 700, 500));
    Form->SetFocus();
    PC->Invalidate();
    EXPECT_EQ(At(PC, t0.Left + 1, t0.Top + 1), viewprobe::TabNormal);
}

TEST_F(SkinPageControl, TabsOnTheSidesAndAtTheBottomAreTurnedAndFlipped)
{
    Probe();
    MakePages(3, 300, 200, 0, true);
    PC->SetShowCloseButtons(true);
    PC->SetTabPosition(tpLeft);
    Pump();
    const TRect t1 = Item(1);
    EXPECT_GT(t1.Height(), t1.Width());
    EXPECT_EQ(At(PC, t1.Left + 1, t1.Top + 1), viewprobe::TabNormal);
    // The close button's rectangle is in the turned tab's coordinates: inside the tab.
    const TRect b = PC->SkinSheet(1)->ButtonRect;
    EXPECT_GE(b.Left, 0);
    EXPECT_LE(b.Right, t1.Width());
    EXPECT_LE(b.Bottom, t1.Height());
    PC->SetTabPosition(tpBottom);
    Pump();
    const TRect tb = Item(1);
    EXPECT_GT(tb.Top, 100);
    EXPECT_EQ(At(PC, tb.Left + 1, tb.Bottom - 2), viewprobe::TabNormal);
    PC->SetTabPosition(tpRight);
    PC->SetTextInHorizontal(true);
    Pump();
    EXPECT_EQ(At(PC, Item(1).Left + 1, Item(1).Top + 1), viewprobe::TabNormal);
}

TEST_F(SkinPageControl, TheDialogsTabsFitOrScroll)
{
    // The options dialog: 471 x 378, two pages, both tabs fit.
    MakePages(0, 471, 378);
    for (const char* caption : {"CPU", "常规"})
        AddPage(caption);
    PC->SetSkinData(SD);
    Pump();
    EXPECT_EQ(PC->TabScroller(), nullptr);
    EXPECT_EQ(PC->HiddenTabCount(), 0);
    PC->Free();
    // The legacy dialog's four pages get a scroller once they are cut off.
    MakePages(0, 625, 222);
    for (const char* caption : {"标准参数设置", "剪辑设置", "滤镜设置", "文字水印"})
        AddPage(caption);
    PC->SetSkinData(SD);
    Pump();
    EXPECT_EQ(PC->TabScroller(), nullptr);
    PC->SetBounds(10, 10, 200, 222);
    Pump();
    ASSERT_NE(PC->TabScroller(), nullptr);
    EXPECT_GT(PC->TabScroller()->Max(), 0);
}

TEST_F(SkinPageControl, OddPagesPaint)
{
    Probe();
    MakePages(0, 300, 200, 0, true);
    Pump();
    // 50 tabs in 200 px, image indexes out of range, then every tab hidden.
    auto* images = new TImageList(Form);
    PC->SetImages(images);
    for (int i = 0; i < 50; ++i) {
        AddPage("T" + std::to_string(i))->SetImageIndex(i % 2 ? 99 : -7);
    }
    PC->SetBounds(10, 10, 200, 200);
    Pump();
    ASSERT_NE(PC->TabScroller(), nullptr);
    for (int i = 0; i < PC->PageCount(); ++i)
        PC->Pages(i)->SetTabVisible(false);
    Pump();
    EXPECT_EQ(PC->TabScroller(), nullptr);
}

}   // namespace

namespace {

TEST_F(SkinPageControl, TheTallerActiveFaceOverlapsTheFrameAndButtonStylesUseTheButtonEntry)
{
    Probe();
    MakePages(3, 300, 200, 0, true);
    Pump();
    const TRect t0 = Item(0), t1 = Item(1);
    // The active face is 3 px taller: the selected tab covers the frame below it, the others do not.
    EXPECT_EQ(At(PC, t0.Left + 4, t0.Bottom), viewprobe::TabActive);
    EXPECT_EQ(At(PC, t1.Left + 4, t1.Bottom), viewprobe::TabFrame);
    // Button styles draw their tabs from the "resizetoolbutton" entry.
    PC->SetStyle(tsButtons);
    Pump();
    EXPECT_EQ(At(PC, Item(1).Left + 1, Item(1).Top + 1), viewprobe::ToolFace);
    EXPECT_EQ(At(PC, Item(0).Left + 1, Item(0).Top + 1), viewprobe::ToolDown);
    // An entry of another kind under the name counts as missing: the built-in face.
    PC->SetButtonTabSkinDataName("listview");
    PC->Invalidate();
    EXPECT_EQ(At(PC, Item(1).Left + 1, Item(1).Top + 1), Rgb(clBtnFace));
}

TEST_F(SkinPageControl, PagesShowTheFramesClientPartOrTheirWallpaper)
{
    Probe();
    MakePages(2, 300, 200, 0, true);
    Pump();
    auto* sheet = PC->SkinSheet(0);
    EXPECT_EQ(At(sheet, 10, 10), viewprobe::TabClient);
    TBitmap wall;
    wall.SetPixelFormat(pf24bit);
    wall.SetSize(8, 8);
    wall.Canvas()->Brush()->SetColor(TColor(RGB(0x11, 0x22, 0x33)));
    wall.Canvas()->FillRect(Rect(0, 0, 8, 8));
    sheet->SetWallPaper(&wall);
    EXPECT_EQ(At(sheet, 10, 10), 0x112233u);
    // A background picture outside the skin's list counts as none.
    auto* e = dynamic_cast<TbsDataSkinTabControl*>(SD->CtrlList->Items(SD->GetControlIndex("tab")));
    e->BGPictureIndex = 99;
    PC->SkinSheet(1)->SetWallPaper(nullptr);
    PC->SetActivePageIndex(1);
    EXPECT_EQ(At(PC->SkinSheet(1), 10, 10), viewprobe::TabClient);
    // A control without pages paints the client part itself.
    PC->Free();
    MakePages(0, 300, 200, 0, true);
    EXPECT_EQ(At(PC, 150, 100), viewprobe::TabClient);
}

TEST_F(SkinPageControl, SkinnedCloseButtonsUseTheToolButtonFaces)
{
    Probe();
    MakePages(3, 400, 200, 0, true);
    PC->SetShowCloseButtons(true);
    Pump();
    auto* sheet = PC->SkinSheet(1);
    const TRect item = Item(1);
    const TRect b = sheet->ButtonRect;
    ASSERT_EQ(b.Width(), 14);
    EXPECT_EQ(At(PC, item.Left + b.Left + 1, item.Top + b.Top + 1), viewprobe::ToolFace);
    H().MouseMove(Scr(PC, item.Left + b.Left + 7, item.Top + b.Top + 7));
    Pump();
    EXPECT_TRUE(sheet->ButtonMouseIn);
    EXPECT_EQ(At(PC, item.Left + b.Left + 1, item.Top + b.Top + 1), viewprobe::ToolActive);
}

}   // namespace
