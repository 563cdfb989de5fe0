// The skinned MDI forms as the X server shows them: a minimized child parked along the bottom of the main
// form's client area, a child dragged by its caption moving alone inside the client, and the status bar's
// size grip gone from the screen while its form is maximized. Each test leaves a picture of the screen in
// the build tree (skin_x11_*.png).
#include "HangDeadline.h"
#include "X11TestSupport.h"

#include <set>
#include <span>

#include "Headless.h"
#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace {

class SkinX11MDI : public TX11Test {
protected:
    void SetUp() override
    {
        TX11Test::SetUp();
        if (HasFatalFailure())
            return;
        Stored = new TbsCompressedStoredSkin(Application);
        const std::span<const uint8_t> bytes = DefaultSkinData();
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        Stored->LoadFromCompressStream(&s);
        Skin = new TbsSkinData(Application);
        Skin->LoadCompressedStoredSkin(Stored);
        Application->CreateForm(Main);
        Main->SetFormStyle(fsMDIForm);
        Main->SetBorderStyle(bsSizeable);
        Main->SetCaption("MDI");
        Frame = new TbsSkinForm(Main);
        Frame->SetSkinData(Skin);
        Bar = new TbsSkinStatusBar(Main);
        Bar->SetParent(Main);
        Bar->SetSizeGrip(true);
        Bar->SetSkinData(Skin);
        Frame->SetStatusBar(Bar);
        Main->HandleNeeded();
        Main->SetBounds(100, 80, 640, 480);
        Main->Show();
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(MainId()); }));
    }
    unsigned long MainId() const { return X11WindowOf(Main->Handle()); }

    TForm* Child(const std::string& Name, TRect R)
    {
        auto* f = new TForm(Application);
        f->SetName(Name);
        f->SetCaption(Name);
        f->SetFormStyle(fsMDIChild);
        f->SetBorderStyle(bsSizeable);
        auto* c = new TbsSkinForm(f);
        c->SetSkinData(Skin);
        f->HandleNeeded();
        f->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        f->Show();
        Settled();
        return f;
    }

    // Pumps until the screen shows the main window as the program drew it.
    void Settled()
    {
        PumpUntil([&] { return ShownAsDrawn(TRect{0, 0, Main->Width(), Main->Height()}); }, HangMs);
    }

    // The main window's rectangle R (window coordinates) as the X server shows it, 0xRRGGBB.
    std::vector<uint32_t> OnScreen(TRect R)
    {
        X.Sync();
        return X.Pixels(MainId(), R.Left, R.Top, R.Width(), R.Height());
    }
    // The same rectangle of the program's own picture of the window.
    std::vector<uint32_t> Drawn(TRect R)
    {
        std::vector<uint32_t> px;
        TSurfacePtr s = CaptureWindowSurface(Main->Handle());
        if (!s)
            return px;
        for (int y = R.Top; y < R.Bottom; ++y)
            for (int x = R.Left; x < R.Right; ++x) {
                const uint8_t* p = s->ScanLine(y) + x * 4;
                px.push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            }
        return px;
    }
    bool ShownAsDrawn(TRect R) { return OnScreen(R) == Drawn(R); }

    // A window's rectangle in the main window's coordinates.
    TRect InMain(HWND H) const
    {
        TRect r, m;
        GetWindowRect(H, &r);
        GetWindowRect(Main->Handle(), &m);
        return TRect{r.Left - m.Left, r.Top - m.Top, r.Right - m.Left, r.Bottom - m.Top};
    }
    TRect GripInMain() const
    {
        const TRect g = Bar->GetGripRect();
        const TPoint tl = Bar->ClientToScreen(TPoint{g.Left, g.Top});
        TRect m;
        GetWindowRect(Main->Handle(), &m);
        return TRect{tl.X - m.Left, tl.Y - m.Top, tl.X - m.Left + g.Width(), tl.Y - m.Top + g.Height()};
    }

    void Shot(const std::string& Name) { EXPECT_TRUE(X.SaveRootPng(std::string(TEST_BINARY_DIR) + "/skin_x11_" + Name + ".png")); }

    static TbsSkinForm* C(TCustomForm* F) { return GetSkinFormComponent(F); }

    TbsCompressedStoredSkin* Stored = nullptr;
    TbsSkinData* Skin = nullptr;
    TForm* Main = nullptr;
    TbsSkinForm* Frame = nullptr;
    TbsSkinStatusBar* Bar = nullptr;
};

}   // namespace

TEST_F(SkinX11MDI, AMinimizedChildShowsAlongTheBottomOfTheClientArea)
{
    TForm* a = Child("A", TRect{20, 20, 320, 220});
    const TRect client = InMain(Main->ClientHandle());
    const int mh = 34;
    const TRect strip{client.Left, client.Bottom - mh, client.Left + 200, client.Bottom};
    const std::vector<uint32_t> before = OnScreen(strip);
    C(a)->SetWindowState(wsMinimized);
    const int mw = C(a)->GetMinWidth();
    ASSERT_EQ(C(a)->GetMinHeight(), mh);
    const TRect parked{client.Left, client.Bottom - mh, client.Left + mw, client.Bottom};
    EXPECT_EQ(InMain(a->Handle()), parked);
    // The screen shows the child's caption strip there, as the program drew it.
    EXPECT_TRUE(PumpUntil([&] { return ShownAsDrawn(parked); }, HangMs));
    EXPECT_NE(OnScreen(strip), before);
    Shot("mdi_minimized");
    // Restored, the child is back where it was and the strip shows the client again.
    C(a)->SetWindowState(wsNormal);
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(strip) == before; }, HangMs));
    EXPECT_EQ(InMain(a->Handle()), (TRect{client.Left + 20, client.Top + 20, client.Left + 320, client.Top + 220}));
}

TEST_F(SkinX11MDI, ACaptionDragMovesTheChildAloneInsideTheClient)
{
    TForm* a = Child("A", TRect{20, 20, 320, 220});
    int mx = 0, my = 0, mw = 0, mh = 0;
    ASSERT_TRUE(X.RootGeometry(MainId(), mx, my, mw, mh));
    TRect w;
    GetWindowRect(a->Handle(), &w);
    TPoint from{w.Left + 80, w.Top + 8};
    ASSERT_EQ(SendMessage(a->Handle(), WM_NCHITTEST, 0, MAKELPARAM(from.X, from.Y)), LRESULT(HTCAPTION));
    // The press starts the child's move loop, which takes the rest of the drag.
    X.MoveTo(from.X, from.Y);
    PumpUntil([] { return false; }, 150);
    X.Button(1, true);
    for (int i = 1; i <= 5; ++i)
        X.MoveTo(from.X + 40 * i / 5, from.Y + 30 * i / 5);
    X.Button(1, false);
    EXPECT_TRUE(PumpUntil([&] { return a->Left() == 60 && a->Top() == 50; }, HangMs))
        << a->Left() << "," << a->Top();
    int x = 0, y = 0, ww = 0, hh = 0;
    ASSERT_TRUE(X.RootGeometry(MainId(), x, y, ww, hh));
    EXPECT_EQ((std::vector<int>{x, y, ww, hh}), (std::vector<int>{mx, my, mw, mh}));
    EXPECT_TRUE(PumpUntil([&] { return ShownAsDrawn(TRect{0, 0, Main->Width(), Main->Height()}); }, HangMs));
    Shot("mdi_dragged");
}

TEST_F(SkinX11MDI, TheStatusBarsGripLeavesTheScreenWhileTheFormIsMaximized)
{
    const TRect grip = GripInMain();
    ASSERT_FALSE(grip.IsEmpty());
    const std::vector<uint32_t> withGrip = OnScreen(grip);
    // The same square without the grip tells the grip's own colours.
    Bar->SetShowGrip(false);
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(grip) != withGrip && ShownAsDrawn(grip); }, HangMs));
    const std::vector<uint32_t> bare = OnScreen(grip);
    Bar->SetShowGrip(true);
    ASSERT_TRUE(PumpUntil([&] { return OnScreen(grip) == withGrip; }, HangMs));
    std::set<uint32_t> gripColours(withGrip.begin(), withGrip.end());
    for (uint32_t c : bare)
        gripColours.erase(c);
    ASSERT_FALSE(gripColours.empty());
    Shot("grip_restored");

    Frame->SetWindowState(wsMaximized);
    EXPECT_FALSE(Bar->HasGrip());
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(PumpUntil([&] { return X.RootGeometry(MainId(), x, y, w, h) && w == Main->Width() && h == Main->Height(); }, HangMs));
    // The bar's bottom right corner shows none of the grip's colours.
    const TRect b = InMain(Bar->Handle());
    const TRect corner{b.Right - grip.Width() - 2, b.Bottom - grip.Height() - 2, b.Right, b.Bottom};
    EXPECT_TRUE(PumpUntil([&] { return ShownAsDrawn(corner); }, HangMs));
    for (uint32_t c : OnScreen(corner))
        EXPECT_EQ(gripColours.count(c), 0u) << std::hex << c;
    Shot("grip_maximized");

    // Restored: the grip is back where it was.
    Frame->SetWindowState(wsNormal);
    EXPECT_TRUE(Bar->HasGrip());
    EXPECT_EQ(GripInMain(), grip);
    EXPECT_TRUE(PumpUntil([&] { return OnScreen(grip) == withGrip; }, HangMs));
}

TEST_F(SkinX11MDI, AChildOutsideTheClientBringsTheSkinsScrollBar)
{
    TForm* a = Child("A", TRect{20, 20, 320, 220});
    TbsSkinScrollBar* h = Frame->MDIHScrollBar();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->Visible());
    a->SetBounds(500, 20, 300, 200);
    Settled();
    ASSERT_TRUE(h->Visible());
    EXPECT_TRUE(h->Skinned());
    // The bar lies along the bottom of the client area, above the status bar, as drawn.
    const TRect client = InMain(Main->ClientHandle());
    const TRect bar = InMain(h->Handle());
    EXPECT_EQ(bar, (TRect{client.Left, client.Bottom - h->Height(), client.Right, client.Bottom}));
    EXPECT_TRUE(PumpUntil([&] { return ShownAsDrawn(bar); }, HangMs));
    Shot("mdi_scrollbar");
    // Scrolled to its end the child is back inside; the bar stays while the range needs it.
    h->SetPosition(h->Max() - h->PageSize() + 1);
    Frame->SyncMDIHScroll();
    Settled();
    EXPECT_LE(a->Left() + a->Width(), client.Width());
}
