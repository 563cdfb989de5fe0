// The skinned hint window and the hint component on the headless backend: application-wide installation,
// the governing component, measures with and without a skin, placement in the work area, timed hints on
// the virtual clock, alpha and fade through the layered-window bindings, and the cursor mask walk.
#include <gtest/gtest.h>

#include "ImgList.h"
#include "StdCtrls.h"
#include "PeriphTestSupport.h"
#include "bsSkinCtrls.h"
#include "bsSkinHint.h"

namespace {

class SkinHint : public TPeriphFixture {
protected:
    TbsSkinHint* MakeHint()
    {
        auto* h = new TbsSkinHint(Main);
        h->DefaultFont()->SetHeight(-13);
        return h;
    }
    // A skin whose hint frame is a 40 x 30 picture (border 0x202080, interior 0xE0E0F0), corners 10 px in,
    // text area (6, 5, 34, 25); with Mask, a mask picture that is black but for the top-left 3 x 3 corner.
    TbsSkinData* ProbeSkin(bool Mask = false)
    {
        auto* sd = new TbsSkinData(Main);
        TBitmap* pic = FilledBitmap(40, 30, 0x202080);
        pic->Canvas()->Brush()->SetColor(TColor(RGB(0xE0, 0xE0, 0xF0)));
        pic->Canvas()->FillRect(TRect{2, 2, 38, 28});
        sd->FActivePictures->Add(pic);
        TbsDataSkinHintWindow* e = sd->HintWindow;
        e->WindowPictureIndex = 0;
        e->LTPoint = TPoint{10, 10};
        e->RTPoint = TPoint{30, 10};
        e->LBPoint = TPoint{10, 20};
        e->RBPoint = TPoint{30, 20};
        e->ClRect = TRect{6, 5, 34, 25};
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = TColor(RGB(0x10, 0x80, 0x10));
        e->LeftStretch = e->TopStretch = e->RightStretch = e->BottomStretch = true;
        if (Mask) {
            TBitmap* m = FilledBitmap(40, 30, 0x000000);
            m->Canvas()->Brush()->SetColor(clWhite);
            m->Canvas()->FillRect(TRect{0, 0, 3, 3});
            e->MaskPictureIndex = sd->FActivePictures->Add(m);
        }
        sd->Empty = false;
        return sd;
    }
    static TPoint TopLeftOf(TControl* c) { return TPoint{c->Left(), c->Top()}; }
    static TbsSkinHintWindow* AppHintWindow() { return dynamic_cast<TbsSkinHintWindow*>(Application->HintWindow()); }
};

} // namespace

TEST_F(SkinHint, TakesOverTheApplicationAndGivesItBackWhenFreed)
{
    TShowHintEvent before = Application->OnShowHint;
    TbsSkinHint* h = MakeHint();
    EXPECT_EQ(Application->HintShortPause(), 100);
    EXPECT_TRUE(Application->HintWindowClass());
    // The application's hint for a control now comes in a skinned window, through the component's handler.
    auto* b = new TButton(Main);
    b->SetParent(Main);
    b->SetBounds(10, 10, 80, 24);
    b->SetHint("保存@Ctrl+S");
    b->SetShowHint(true);
    std::string seen;
    h->OnShowHint = TShowHintEvent::FromCallable([&](std::string& s, bool&, THintInfo&) { seen = s; });
    MoveMouse(TPoint{130, 120});
    Advance(Application->HintPause());
    EXPECT_EQ(seen, "保存@Ctrl+S");
    ASSERT_NE(AppHintWindow(), nullptr);
    EXPECT_TRUE(AppHintWindow()->Visible());
    EXPECT_EQ(AppHintWindow()->Caption(), "保存\n\rCtrl+S");
    // Freed while its hint shows: the hint goes, the handler and the class return to what they were.
    h->Free();
    EXPECT_FALSE(Application->HintWindow() && Application->HintWindow()->Visible());
    EXPECT_TRUE(Application->OnShowHint == before);
    EXPECT_FALSE(Application->HintWindowClass());
    MoveMouse(TPoint{300, 300});
    MoveMouse(TPoint{130, 120});
    Advance(Application->HintPause());
    EXPECT_EQ(AppHintWindow(), nullptr);
}

TEST_F(SkinHint, SkinnedControlsAddTheirTitleAndPlainOnesStaySimple)
{
    MakeHint();
    auto* sb = new TbsSkinButton(Main);
    sb->SetParent(Main);
    sb->SetBounds(10, 10, 80, 24);
    sb->SetHint("转换");
    sb->SetShowHint(true);
    sb->SetHintTitle("开始");
    auto* speed = new TbsSkinSpeedButton(Main);
    speed->SetParent(Main);
    speed->SetBounds(10, 50, 80, 24);
    speed->SetHint("停止");
    speed->SetShowHint(true);
    speed->SetHintTitle("标题");
    auto* plain = new TButton(Main);
    plain->SetParent(Main);
    plain->SetBounds(10, 90, 80, 24);
    plain->SetHint("退出");
    plain->SetShowHint(true);
    struct TCase {
        TPoint At;
        bool Extended;
        const char* Caption;
    } cases[] = {{{130, 120}, true, "转换"}, {{130, 160}, true, "停止"}, {{130, 200}, false, "退出"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        MoveMouse(TPoint{600, 600});
        Advance(5000);
        MoveMouse(c.At);
        Advance(Application->HintPause());
        ASSERT_NE(AppHintWindow(), nullptr);
        EXPECT_TRUE(AppHintWindow()->Visible());
        EXPECT_EQ(AppHintWindow()->AExtendedStyle, c.Extended);
        EXPECT_EQ(AppHintWindow()->Caption(), c.Caption);
    }
}

TEST_F(SkinHint, OneComponentGovernsAndNoneMeansNoHint)
{
    TbsSkinHint* first = MakeHint();
    TbsSkinHint* second = MakeHint();
    // Both were made while the form was the main form: turning the second on turns the first off.
    second->SetActive(true);
    EXPECT_FALSE(first->Active());
    EXPECT_EQ(TbsSkinHintWindow::GoverningHint(), second);
    second->SetActive(false);
    EXPECT_EQ(TbsSkinHintWindow::GoverningHint(), nullptr);
    // Without a governing component the window shows nothing.
    second->ActivateHint(TPoint{200, 200}, "文本");
    EXPECT_FALSE(second->IsVisible());
    first->SetActive(true);
    second->ActivateHint(TPoint{200, 200}, "文本");
    EXPECT_TRUE(second->IsVisible());
    // A hint component on another form never governs.
    auto* other = new TForm(Application);
    auto* foreign = new TbsSkinHint(other);
    first->SetActive(false);
    EXPECT_EQ(TbsSkinHintWindow::GoverningHint(), nullptr);
    EXPECT_TRUE(foreign->Active());
    other->Free();
}

TEST_F(SkinHint, TheSeparatorBreaksLinesAndThePlainBoxFitsThem)
{
    TbsSkinHint* h = MakeHint();
    // Test font: 13-pixel lines, Chinese characters 13 wide, others 7.
    struct TCase {
        const char* Separator;
        const char* Text;
        const char* Caption;
        int W, H;
    } cases[] = {
        {"@", "开始@F5", "开始\n\rF5", 26 + 4, 26 + 4},
        {"@", "a@b@c", "a\n\rb\n\rc", 7 + 4, 39 + 4},
        {"", "开始@F5", "开始@F5", 26 + 7 + 14 + 4, 13 + 4},
        {"@@", "x@@y@z", "x\n\ry@z", 21 + 4, 26 + 4},
        {"@", "@", "\n\r", 4, 26 + 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        h->SetLineSeparator(c.Separator);
        h->ActivateHint(TPoint{50, 60}, c.Text);
        EXPECT_EQ(h->HW->Caption(), c.Caption);
        EXPECT_EQ(h->HW->BoundsRect(), (TRect{50, 60, 50 + c.W, 60 + c.H}));
    }
    // The plain look: clInfoBk inside a one-pixel clBtnShadow frame.
    h->SetLineSeparator("@");
    h->ActivateHint(TPoint{50, 60}, "开始@F5");
    Pump();
    EXPECT_EQ(WindowPixel(h->HW->Handle(), 0, 0), Rgb(clBtnShadow));
    EXPECT_EQ(WindowPixel(h->HW->Handle(), 29, 29), Rgb(clBtnShadow));
    EXPECT_EQ(WindowPixel(h->HW->Handle(), 1, 1), Rgb(clInfoBk));
    EXPECT_FALSE(GetWindowLongPtr(h->HW->Handle(), GWL_STYLE) & WS_BORDER);
}

TEST_F(SkinHint, ASkinFrameMeasuresDrawsAndShapes)
{
    TbsSkinHint* h = MakeHint();
    h->SetSkinData(ProbeSkin(true));
    h->ActivateHint(TPoint{50, 60}, "开始@F5");
    // W = 26 + 6 + (40 - 34) + 5, H = 26 + 5 + (30 - 25); the frame's points move with the growth.
    EXPECT_EQ(h->HW->BoundsRect(), (TRect{50, 60, 50 + 43, 60 + 36}));
    EXPECT_EQ(h->HW->NewClRect, (TRect{6, 5, 37, 31}));
    EXPECT_EQ(h->HW->NewRBPoint, (TPoint{33, 26}));
    Pump();
    const HWND w = h->HW->Handle();
    EXPECT_EQ(WindowPixel(w, 40, 1), 0x202080u);
    EXPECT_EQ(WindowPixel(w, 4, 33), 0xE0E0F0u);
    // The mask's white corner is cut off the window.
    EXPECT_TRUE(H().Native(w)->Shaped);
    EXPECT_NE(h->HW->FRgn, HRGN(0));
    // The text in the entry's colour, centred in the text area.
    bool text = false;
    for (int y = 5; y < 31 && !text; ++y)
        for (int x = 6; x < 37 && !text; ++x)
            text = WindowPixel(w, x, y) == 0x108010u;
    EXPECT_TRUE(text);
    // A skin without a mask removes the region; one that is emptied, or whose hint entry has no
    // picture (or one out of range), gives the plain look.
    h->SetSkinData(ProbeSkin(false));
    h->ActivateHint(TPoint{50, 60}, "开始@F5");
    EXPECT_EQ(h->HW->FRgn, HRGN(0));
    for (int index : {-1, 99}) {
        h->SkinData()->HintWindow->WindowPictureIndex = index;
        h->ActivateHint(TPoint{50, 60}, "开始@F5");
        EXPECT_EQ(h->HW->BoundsRect(), (TRect{50, 60, 80, 90}));
        Pump();
        EXPECT_EQ(WindowPixel(h->HW->Handle(), 1, 1), Rgb(clInfoBk));
    }
    // The skin freed while its hint shows: the component forgets it and the repaint is plain.
    h->SetSkinData(ProbeSkin(false));
    h->ActivateHint(TPoint{50, 60}, "开始@F5");
    h->SkinData()->Free();
    EXPECT_EQ(h->SkinData(), nullptr);
    h->HW->Invalidate();
    Pump();
    EXPECT_EQ(WindowPixel(h->HW->Handle(), 1, 1), Rgb(clInfoBk));
}

TEST_F(SkinHint, TheDefaultSkinDrawsWithoutRegion)
{
    TbsSkinHint* h = MakeHint();
    h->SetSkinData(LoadDefaultSkinData(Main));
    h->ActivateHint(TPoint{50, 60}, "开始@F5");
    EXPECT_EQ(h->HW->FRgn, HRGN(0));
    EXPECT_FALSE(H().Native(h->HW->Handle())->Shaped);
    const TRect r = h->HW->BoundsRect();
    EXPECT_GT(r.Height(), 26);
    Pump();
    EXPECT_NE(WindowPixel(h->HW->Handle(), r.Width() / 2, 0), Rgb(clInfoBk));
}

TEST_F(SkinHint, ExtendedHintsAddABoldTitleAndAnImage)
{
    TbsSkinHint* h = MakeHint();
    auto* il = new TImageList(Main);
    il->SetWidth(16);
    il->SetHeight(16);
    TBitmap* img = FilledBitmap(16, 16, 0xFF0000);
    il->Add(img, nullptr);
    delete img;
    // Plain look: title 2 chars bold (26), text "F5" (14); W = max + 16 + 10 + 4, H = 13 + 13 + 10 + 4.
    h->ActivateHintEx(TPoint{50, 60}, "开始", "F5", 0, il);
    EXPECT_TRUE(h->HW->AExtendedStyle);
    EXPECT_EQ(h->HW->BoundsRect().Width(), 26 + 16 + 10 + 4);
    EXPECT_EQ(h->HW->BoundsRect().Height(), 13 + 13 + 10 + 4);
    Pump();
    // The image sits below the title at x 2.
    EXPECT_EQ(WindowPixel(h->HW->Handle(), 3, 2 + 18 + 1), 0xFF0000u);
    // An index out of the list is no image; no title, no image: the simple measure.
    h->ActivateHintEx(TPoint{50, 60}, "", "F5", 7, il);
    EXPECT_EQ(h->HW->BoundsRect().Width(), 14 + 4);
    // The simple activation turns extended while the component holds a title (a skinned control's).
    h->FHintTitle = "标题";
    h->HW->ActivateHint(TRect{50, 60, 50, 60}, "F5");
    EXPECT_TRUE(h->HW->AExtendedStyle);
    // The list freed meanwhile is forgotten.
    h->ActivateHintEx(TPoint{50, 60}, "开始", "F5", 0, il);
    il->Free();
    EXPECT_EQ(h->FHintImageList, nullptr);
    h->HW->Invalidate();
    Pump();
}

TEST_F(SkinHint, PlacedInTheWorkAreaFlippedAndRaised)
{
    TbsSkinHint* h = MakeHint();
    // The headless monitor: 1024 x 768, work area 0, 0, 1024, 740. The hint is 30 x 30.
    struct TCase {
        TPoint P;
        TPoint TopLeft;
    } cases[] = {
        {{100, 100}, {100, 100}},
        {{1000, 720}, {1000 - 32, 720 - 32}},
        {{1000, 100}, {968, 100}},
        {{100, 730}, {100, 698}},
        {{-50, -40}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.P.X);
        h->ActivateHint(c.P, "开始@F5");
        EXPECT_EQ(TopLeftOf(h->HW), c.TopLeft);
    }
    // A hint wider than the area: never wider than it, never past its left edge.
    std::string longText;
    for (int i = 0; i < 100000; ++i)
        longText += "汉";
    h->ActivateHint(TPoint{10, 10}, longText);
    const TRect r = h->HW->BoundsRect();
    EXPECT_EQ(r.Left, 0);
    EXPECT_LE(r.Right, 1024);
    // Invalid UTF-8 and an empty text are measured without harm.
    h->ActivateHint(TPoint{10, 10}, std::string("\xff\xfe\xc3", 3));
    h->ActivateHint(TPoint{10, 10}, "");
    EXPECT_EQ(h->HW->BoundsRect().Width(), 4);
    // Centred over a rectangle, above or below it.
    h->ActivateHint3(TRect{200, 200, 300, 220}, "开始@F5", true);
    Advance(Application->HintPause());
    EXPECT_EQ(h->HW->BoundsRect(), (TRect{235, 170, 265, 200}));
    h->ActivateHint3(TRect{200, 200, 300, 220}, "开始@F5", false);
    Advance(Application->HintPause());
    EXPECT_EQ(TopLeftOf(h->HW), (TPoint{235, 220}));
}

TEST_F(SkinHint, TimedHintsShowAfterThePauseAndHideAfterTheHidePause)
{
    TbsSkinHint* h = MakeHint();
    MoveMouse(TPoint{300, 200});
    h->ActivateHint2("开始@F5");
    Advance(499);
    EXPECT_FALSE(h->IsVisible());
    Advance(1);
    ASSERT_TRUE(h->IsVisible());
    // The pointer's cursor height below the pointer (the cursor's mask cannot be read: 32).
    EXPECT_EQ(h->GetCursorHeightMargin(), 32);
    EXPECT_EQ(TopLeftOf(h->HW), (TPoint{300, 232}));
    EXPECT_EQ(h->HW->Caption(), "开始\n\rF5");
    Advance(2499);
    EXPECT_TRUE(h->IsVisible());
    Advance(1);
    EXPECT_FALSE(h->IsVisible());
    EXPECT_FALSE(h->TimerPending());
    // Asked twice within the pause: only the second text shows, once.
    // The shows are counted while each WM_WINDOWPOSCHANGED is sent: its WINDOWPOS lives only as long.
    int shows = 0;
    const THookToken counter = PushWindowHook(h->HW->Handle(), [&shows](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_WINDOWPOSCHANGED && m.LParam &&
            (reinterpret_cast<const WINDOWPOS*>(m.LParam)->flags & SWP_SHOWWINDOW))
            ++shows;
        next(m);
    });
    h->ActivateHint2("一");
    Advance(300);
    h->ActivateHint2("二");
    Advance(300);
    EXPECT_FALSE(h->IsVisible());
    Advance(200);
    EXPECT_TRUE(h->IsVisible());
    EXPECT_EQ(h->HW->Caption(), "二");
    RemoveWindowHook(counter);
    EXPECT_EQ(shows, 1);
    // HideHint while the show timer is pending: nothing shows.
    h->HideHint();
    h->ActivateHint2("三");
    Advance(100);
    h->HideHint();
    Advance(5000);
    EXPECT_FALSE(h->IsVisible());
    // The extended timed hint keeps its title until hidden.
    h->ActivateHintEx2("标题", "文本", 0, nullptr);
    Advance(500);
    EXPECT_TRUE(h->HW->AExtendedStyle);
    EXPECT_EQ(h->FHintTitle, "标题");
    h->HideHint();
    EXPECT_EQ(h->FHintTitle, "");
    // Freed with a timer pending: nothing fires afterwards.
    h->ActivateHint2("四");
    h->Free();
    Advance(5000);
}

TEST_F(SkinHint, AlphaAndFadeGoThroughTheLayeredBindings)
{
    TLayeredRecorder layered;
    TbsSkinHint* h = MakeHint();
    h->SetAlphaBlend(true);
    h->SetAlphaBlendValue(0);
    h->ActivateHint(TPoint{50, 60}, "文本");
    const HWND w = h->HW->Handle();
    EXPECT_TRUE(GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_LAYERED);
    // Value 0 differs from nothing set: no call, the window stays invisible at its initial alpha.
    TLayeredRecorder::Alphas().clear();
    h->SetAlphaBlendValue(170);
    h->ActivateHint(TPoint{50, 60}, "文本");
    ASSERT_EQ(TLayeredRecorder::Alphas().size(), 1u);
    EXPECT_EQ(TLayeredRecorder::Alphas()[0].Alpha, 170);
    // The fade: from 0 in steps of 17 to exactly the value.
    TLayeredRecorder::Alphas().clear();
    h->SetAlphaBlendAnimation(true);
    h->SetAlphaBlendValue(75);
    h->ActivateHint(TPoint{50, 60}, "文本");
    std::vector<int> alphas;
    for (const auto& c : TLayeredRecorder::Alphas())
        alphas.push_back(c.Alpha);
    EXPECT_EQ(alphas, (std::vector<int>{0, 7, 14, 21, 28, 35, 42, 49, 56, 63, 70, 75}));
    // Alpha off removes the layered style again.
    h->SetAlphaBlend(false);
    h->ActivateHint(TPoint{50, 60}, "文本");
    EXPECT_FALSE(GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST(SkinHintCursor, TheMaskWalkCountsRowsBelowTheHotSpotAndRejectsShortData)
{
    // A 32 x 64 cursor: rows of 4 bytes; AND mask (top square in memory's last 128 bytes) opaque (0x00)
    // from its row 10 up, XOR mask below it.
    std::vector<uint8_t> bits(4 * 64, 0xFF);
    auto row = [&](int r) { return bits.data() + r * 4; };
    for (int r = 0; r < 32; ++r)
        std::fill(row(r), row(r) + 4, 0x00);   // XOR mask: nothing set
    for (int r = 42; r < 64; ++r)
        std::fill(row(r), row(r) + 4, 0x00);   // AND rows 10..31 of the top square are drawn
    int m = -99;
    ASSERT_TRUE(CursorMaskMargin(bits.data(), bits.size(), 32, 64, 0, m));
    EXPECT_EQ(m, (128 - 40 - 1) / 4);
    ASSERT_TRUE(CursorMaskMargin(bits.data(), bits.size(), 32, 64, 5, m));
    EXPECT_EQ(m, (128 - 40 - 1) / 4 - 5);
    // All transparent in the AND mask: the XOR mask decides.
    std::fill(bits.begin() + 128, bits.end(), 0xFF);
    std::fill(row(20), row(20) + 4, 0x0F);
    ASSERT_TRUE(CursorMaskMargin(bits.data(), bits.size(), 32, 64, 0, m));
    EXPECT_EQ(m, (128 - 80 - 1) / 4);
    // Sizes that do not describe the bytes are refused (the cursor height is used then).
    EXPECT_FALSE(CursorMaskMargin(bits.data(), 100, 32, 64, 0, m));
    EXPECT_FALSE(CursorMaskMargin(bits.data(), bits.size(), 0, 64, 0, m));
    EXPECT_FALSE(CursorMaskMargin(bits.data(), bits.size(), 32, 65, 0, m));
    EXPECT_FALSE(CursorMaskMargin(nullptr, 0, 32, 32, 0, m));
}
