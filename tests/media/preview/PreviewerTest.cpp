// The preview window on the headless backend: its style, place, size and caption, the picture it shows,
// closing by the user, dragging by the picture, and painting and freeing from a worker.
#include "FFUtils.h"
#include "Forms.h"
#include "Previewer.h"
#include "Threads.h"
#include "WinTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class Preview : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        InitApplication();
    }
    void TearDown() override
    {
        for (TBitmap* b : FBitmaps)
            b->Free();
        DoneApplication();
        TWinFixture::TearDown();
    }

    // A picture of one colour.
    TBitmap* Picture(int AWidth, int AHeight, TColor AColor)
    {
        TBitmap* bitmap = CreateFrameBitmap(AWidth, AHeight, pf24bit);
        bitmap->Canvas()->Brush()->SetStyle(bsSolid);
        bitmap->Canvas()->Brush()->SetColor(AColor);
        bitmap->Canvas()->FillRect(TRect(0, 0, AWidth, AHeight));
        FBitmaps.push_back(bitmap);
        return bitmap;
    }

    // The preview windows that exist, oldest first.
    static std::vector<HWND> Windows()
    {
        std::vector<HWND> windows;
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            windows.push_back(Screen->CustomForms(i)->Handle());
        return windows;
    }

    static TRect Bounds(HWND AWindow)
    {
        TRect r;
        GetWindowRect(AWindow, &r);
        return r;
    }

    static COLORREF ClientPixel(HWND AWindow, int AX, int AY)
    {
        HDC dc = GetDC(AWindow);
        const COLORREF c = GetPixel(dc, AX, AY);
        ReleaseDC(AWindow, dc);
        return c;
    }

    std::vector<TBitmap*> FBitmaps;
};

TEST_F(Preview, TheWindowShowsTheFirstPictureCentredWithItsTime)
{
    auto previewer = std::make_unique<TPreviewer>();
    EXPECT_TRUE(Windows().empty()) << "no window before the first picture";
    ASSERT_TRUE(previewer->PaintFrame(Picture(320, 240, clRed), 1, 0));
    ASSERT_EQ(Windows().size(), 1u);
    const HWND h = previewer->Handle();
    EXPECT_EQ(Windows()[0], h);

    EXPECT_TRUE(IsWindowVisible(h));
    const DWORD style = DWORD(GetWindowLongPtr(h, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtr(h, GWL_EXSTYLE));
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    TRect client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.Width(), 320);
    EXPECT_EQ(client.Height(), 240);
    const TRect r = Bounds(h);
    EXPECT_EQ(r.Left, (1024 - r.Width()) / 2);
    EXPECT_EQ(r.Top, (740 - r.Height()) / 2);
    std::string caption;
    GetWindowText(h, caption);
    EXPECT_EQ(caption, "00:00:00.000");
    EXPECT_EQ(ClientPixel(h, 0, 0), COLORREF(clRed));
    EXPECT_EQ(ClientPixel(h, 319, 239), COLORREF(clRed));

    // Later pictures are drawn at 0,0 without resizing; the caption follows their time.
    ASSERT_TRUE(previewer->PaintFrame(Picture(400, 300, clBlue), 2, 3723456789));
    GetClientRect(h, &client);
    EXPECT_EQ(client.Width(), 320);
    GetWindowText(h, caption);
    EXPECT_EQ(caption, "01:02:03.456");
    EXPECT_EQ(ClientPixel(h, 10, 10), COLORREF(clBlue));

    previewer.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_TRUE(Windows().empty());
}

// Where a window's close box is: the first point from the right of its caption row that hits it.
TPoint CloseBox(HWND AWindow)
{
    TRect r;
    GetWindowRect(AWindow, &r);
    for (int y = r.Top; y < r.Top + 40 && y < r.Bottom; ++y)
        for (int x = r.Right - 1; x > r.Right - 60; --x)
            if (SendMessage(AWindow, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE)
                return TPoint{x, y};
    return TPoint{-1, -1};
}

TEST_F(Preview, PicturesFitHalfTheWorkAreaWithTheirShapeKept)
{
    struct TCase {
        int Width, Height, MaxWidth, MaxHeight;
        TSize Client;
    };
    for (const TCase& c : {TCase{320, 240, 506, 347, {320, 240}},      // fits: its own size
                           TCase{506, 347, 506, 347, {506, 347}},      // exactly
                           TCase{1280, 720, 506, 347, {506, 285}},     // 16:9, the width decides (284.6)
                           TCase{720, 1280, 506, 347, {195, 347}},     // upright, the height decides (195.2)
                           TCase{1920, 1080, 1000, 2000, {1000, 563}}, // a half pixel rounds up (562.5)
                           TCase{4000, 2, 100, 100, {100, 1}}}) {      // never below a pixel
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        EXPECT_EQ(PreviewClientSize(c.Width, c.Height, c.MaxWidth, c.MaxHeight), c.Client);
    }
}

TEST_F(Preview, APictureTakesTheLargestRectangleOfItsShapeInTheMiddle)
{
    struct TCase {
        int Width, Height, ClientWidth, ClientHeight;
        TRect At;
    };
    for (const TCase& c : {TCase{256, 144, 256, 144, {0, 0, 256, 144}}, // the client's own shape: all of it
                           TCase{81, 144, 81, 144, {0, 0, 81, 144}},
                           TCase{1280, 720, 506, 285, {0, 0, 506, 285}}, // as PreviewClientSize fitted it
                           TCase{720, 1280, 195, 347, {0, 0, 195, 347}},
                           TCase{81, 144, 120, 144, {19, 0, 100, 144}}, // narrower: bars left and right
                           TCase{176, 144, 256, 144, {40, 0, 216, 144}},
                           TCase{256, 144, 176, 144, {0, 22, 176, 121}}, // wider: bars above and below (99)
                           TCase{0, 144, 100, 50, {0, 0, 100, 50}}}) {   // no shape: the whole client
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " in " + std::to_string(c.ClientWidth) +
                     "x" + std::to_string(c.ClientHeight));
        const TRect at = PreviewPictureRect(c.Width, c.Height, c.ClientWidth, c.ClientHeight);
        EXPECT_EQ(at.Left, c.At.Left);
        EXPECT_EQ(at.Top, c.At.Top);
        EXPECT_EQ(at.Right, c.At.Right);
        EXPECT_EQ(at.Bottom, c.At.Bottom);
    }
}

// Stored pixels of a sample aspect show as a player shows them: at their height, the width brought to the
// display aspect; a square drawn for the display shows square, and a later picture of another shape is
// fitted into the window with black round it.
TEST_F(Preview, PicturesShowWithTheirSampleAspect)
{
    struct TCase {
        int Width, Height;
        AVRational SampleAspect;
        TSize Client;
    };
    for (const TCase& c : {TCase{176, 144, {16, 11}, {256, 144}}, // 16:9 in a 3GP size
                           TCase{176, 144, {81, 176}, {81, 144}}, // 9:16 in a 3GP size
                           TCase{320, 240, {0, 1}, {320, 240}},   // unset: square
                           TCase{320, 240, {1, 0}, {320, 240}},   // not a ratio: square
                           TCase{720, 576, {64, 45}, {0, 0}}}) {  // 1024x576: fitted to half the work area
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " +
                     std::to_string(c.SampleAspect.num) + ":" + std::to_string(c.SampleAspect.den));
        // Green with a red square in its middle whose side is half the height, as shown.
        TBitmap* picture = Picture(c.Width, c.Height, clGreen);
        const double sar = PictureDisplayAspect(c.SampleAspect, 1, 1);
        const int side = c.Height / 2, sideWidth = int(side / sar + 0.5);
        picture->Canvas()->Brush()->SetColor(clRed);
        picture->Canvas()->FillRect(::Bounds((c.Width - sideWidth) / 2, (c.Height - side) / 2, sideWidth, side));
        TPreviewer previewer;
        ASSERT_TRUE(previewer.PaintFrame(picture, 1, 0, c.SampleAspect));
        const HWND h = previewer.Handle();
        TRect client;
        GetClientRect(h, &client);
        if (c.Client.cx) {
            EXPECT_EQ(client.Width(), c.Client.cx);
            EXPECT_EQ(client.Height(), c.Client.cy);
        } else {
            EXPECT_NEAR(client.Width() * 576.0 / 1024.0, client.Height(), 1.0);
        }
        // The red square's width and height along the middle row and column.
        int redWide = 0, redHigh = 0;
        for (int x = 0; x < client.Width(); ++x)
            redWide += ClientPixel(h, x, client.Height() / 2) == COLORREF(clRed);
        for (int y = 0; y < client.Height(); ++y)
            redHigh += ClientPixel(h, client.Width() / 2, y) == COLORREF(clRed);
        EXPECT_NEAR(redWide, redHigh, 2) << "the square shows square";
        EXPECT_EQ(ClientPixel(h, 0, 0), COLORREF(clGreen)) << "no bars";
    }

    // The window made for 16:9 pictures, then a picture of square pixels of the same size: 4:3, between bars.
    TPreviewer previewer;
    ASSERT_TRUE(previewer.PaintFrame(Picture(176, 144, clBlue), 1, 0, AVRational{16, 11}));
    ASSERT_TRUE(previewer.PaintFrame(Picture(176, 144, clYellow), 2, 40000));
    const HWND h = previewer.Handle();
    EXPECT_EQ(ClientPixel(h, 39, 72), COLORREF(clBlack));
    EXPECT_EQ(ClientPixel(h, 40, 72), COLORREF(clYellow));
    EXPECT_EQ(ClientPixel(h, 215, 72), COLORREF(clYellow));
    EXPECT_EQ(ClientPixel(h, 216, 72), COLORREF(clBlack));
}

TEST_F(Preview, PlacesCascadeFromTheMiddleThenFromTheCorner)
{
    // A 400 x 300 window in a 1000 x 700 work area at 10, 20: the middle is 310, 220; 23 down and right a
    // step, as long as it stays inside (bottom room 200: places 0 to 8), then from the corner (room 400:
    // places 9 to 26), then again.
    const TRect work = ::Bounds(10, 20, 1000, 700);
    struct TCase {
        int Place;
        TPoint At;
    };
    for (const TCase& c : {TCase{0, {310, 220}}, TCase{1, {333, 243}}, TCase{8, {494, 404}}, TCase{9, {10, 20}},
                           TCase{10, {33, 43}}, TCase{26, {401, 411}}, TCase{27, {310, 220}}}) {
        SCOPED_TRACE(c.Place);
        const TPoint at = PreviewPlace(work, 400, 300, 23, c.Place);
        EXPECT_EQ(at.X, c.At.X);
        EXPECT_EQ(at.Y, c.At.Y);
        EXPECT_LE(at.X + 400, work.Right);
        EXPECT_LE(at.Y + 300, work.Bottom);
    }
}

// Three HD pictures on a 1024 x 740 work area while the program's main window is active: each window fits
// half the work area with the picture scaled down, its caption the picture's time; the windows cascade so
// no close box is under another window; the main window keeps the activation and the focus.
TEST_F(Preview, HdPicturesOpenScaledCascadedAndLeaveTheFocusAlone)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetBounds(100, 100, 400, 300);
    main->Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), main->Handle());
    const HWND focus = GetFocus();

    std::vector<std::unique_ptr<TPreviewer>> previewers;
    const TColor colours[] = {clRed, clGreen, clBlue};
    for (TColor colour : colours) {
        previewers.push_back(std::make_unique<TPreviewer>());
        ASSERT_TRUE(previewers.back()->PaintFrame(Picture(1280, 720, colour), 1, 1000000));
    }
    Pump();
    EXPECT_EQ(GetActiveWindow(), main->Handle());
    EXPECT_EQ(GetFocus(), focus);
    TRect work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    for (size_t i = 0; i < previewers.size(); ++i) {
        SCOPED_TRACE(i);
        const HWND h = previewers[i]->Handle();
        EXPECT_TRUE(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        const TRect r = Bounds(h);
        EXPECT_GE(r.Left, work.Left);
        EXPECT_GE(r.Top, work.Top);
        EXPECT_LE(r.Right, work.Right);
        EXPECT_LE(r.Bottom, work.Bottom);
        EXPECT_LE(r.Width(), work.Width() / 2);
        EXPECT_LE(r.Height(), work.Height() / 2);
        TRect client;
        GetClientRect(h, &client);
        EXPECT_NEAR(client.Height(), client.Width() * 720.0 / 1280.0, 1.0);
        EXPECT_GT(client.Width(), work.Width() / 2 - 20);
        EXPECT_EQ(ClientPixel(h, 0, 0), COLORREF(colours[i]));
        EXPECT_EQ(ClientPixel(h, client.Width() - 1, client.Height() - 1), COLORREF(colours[i]));
        std::string caption;
        GetWindowText(h, caption);
        EXPECT_EQ(caption, "00:00:01.000");
        const TPoint close = CloseBox(h);
        ASSERT_GE(close.X, 0);
        EXPECT_EQ(WindowFromPoint(close), h) << "its close box shows";
    }
    EXPECT_EQ(Bounds(previewers[0]->Handle()).Left, (work.Width() - Bounds(previewers[0]->Handle()).Width()) / 2);

    // A preview that ends leaves its place to the next one that opens.
    const TRect second = Bounds(previewers[1]->Handle());
    previewers[1].reset();
    previewers.push_back(std::make_unique<TPreviewer>());
    ASSERT_TRUE(previewers.back()->PaintFrame(Picture(1280, 720, clYellow), 1, 0));
    Pump();
    const TRect again = Bounds(previewers.back()->Handle());
    EXPECT_EQ(again.Left, second.Left);
    EXPECT_EQ(again.Top, second.Top);
    EXPECT_EQ(GetActiveWindow(), main->Handle());
    previewers.clear();
}

TEST_F(Preview, TheWindowKeepsItsPictureWhenPaintedUncoveredOrMoved)
{
    TPreviewer previewer;
    TBitmap* picture = Picture(160, 120, clRed);
    ASSERT_TRUE(previewer.PaintFrame(picture, 1, 0));
    const HWND h = previewer.Handle();
    // The worker's bitmap changes after the paint: the window shows what it was handed.
    picture->Canvas()->Brush()->SetColor(clBlue);
    picture->Canvas()->FillRect(TRect(0, 0, 160, 120));
    Pump();
    EXPECT_EQ(ClientPixel(h, 80, 60), COLORREF(clRed)) << "shown, then painted";

    // Another window over part of it goes away; the window is then moved.
    RegisterClass("TCoverWindow", 0, &DefWindowProc);
    TRect r = Bounds(h);
    HWND cover = CreateWindowEx(WS_EX_TOPMOST, "TCoverWindow", "", WS_POPUP | WS_VISIBLE, r.Left + 20, r.Top + 20, 100,
                                80, 0);
    Pump();
    DestroyWindow(cover);
    Pump();
    EXPECT_EQ(ClientPixel(h, 80, 60), COLORREF(clRed)) << "uncovered";
    SetWindowPos(h, 0, r.Left + 40, r.Top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(ClientPixel(h, 0, 0), COLORREF(clRed)) << "moved";
    EXPECT_EQ(ClientPixel(h, 159, 119), COLORREF(clRed));

    // The next picture replaces it for good.
    ASSERT_TRUE(previewer.PaintFrame(Picture(160, 120, clGreen), 2, 40000));
    InvalidateRect(h, nullptr, TRUE);
    Pump();
    EXPECT_EQ(ClientPixel(h, 80, 60), COLORREF(clGreen));
}

TEST_F(Preview, ClosingAWindowEndsThatPreviewOnly)
{
    TPreviewer first, second;
    ASSERT_TRUE(first.PaintFrame(Picture(160, 120, clRed), 1, 0));
    ASSERT_TRUE(second.PaintFrame(Picture(160, 120, clGreen), 1, 0));
    const std::vector<HWND> windows = {first.Handle(), second.Handle()};
    ASSERT_EQ(Windows().size(), 2u);
    EXPECT_NE(windows[0], windows[1]) << "each previewer its own window";

    SendMessage(windows[0], WM_CLOSE, 0, 0);
    Pump();
    EXPECT_TRUE(first.Closed());
    EXPECT_FALSE(first.PaintFrame(Picture(160, 120, clBlue), 2, 40000));
    EXPECT_FALSE(IsWindowVisible(windows[0]));
    EXPECT_EQ(Windows().size(), 2u) << "never reopened";
    EXPECT_TRUE(second.PaintFrame(Picture(160, 120, clBlue), 2, 40000));
    EXPECT_EQ(ClientPixel(windows[1], 5, 5), COLORREF(clBlue));
}

TEST_F(Preview, ThePictureDragsItsWindowWhateverOrderOthersClose)
{
    auto a = std::make_unique<TPreviewer>();
    auto b = std::make_unique<TPreviewer>();
    auto c = std::make_unique<TPreviewer>();
    for (TPreviewer* p : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(p->PaintFrame(Picture(160, 120, clRed), 1, 0));
    const HWND ha = a->Handle(), hc = c->Handle();
    // The middle previewer goes first, then the newest: the oldest still drags.
    b.reset();
    c.reset();
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_FALSE(IsWindow(hc));

    const TRect before = Bounds(ha);
    TPoint p{0, 0};
    ClientToScreen(ha, &p);
    p.X += 50;
    p.Y += 40;
    H().MouseDown(mbiLeft, p);
    H().MouseMove(TPoint{p.X + 30, p.Y + 20});
    H().MouseUp(mbiLeft, TPoint{p.X + 30, p.Y + 20});
    Pump();
    const TRect after = Bounds(ha);
    EXPECT_EQ(after.Left, before.Left + 30);
    EXPECT_EQ(after.Top, before.Top + 20);
}

TEST_F(Preview, AWorkerPaintsWaitingAndFreesWithoutWaiting)
{
    TBitmap* picture = Picture(160, 120, clYellow);
    std::atomic<int> step{0};
    std::atomic<bool> pumpEnded{false};
    bool painted = false;
    HWND h = 0;
    std::thread worker([&] {
        auto previewer = std::make_unique<TPreviewer>();
        painted = previewer->PaintFrame(picture, 1, 40000);
        h = previewer->Handle();
        step = 1;
        while (!pumpEnded)
            std::this_thread::yield();
        previewer.reset(); // posted to the main thread, which does not pump now
    });
    while (step < 1)
        TThread::CheckSynchronize();
    pumpEnded = true;
    worker.join();
    EXPECT_TRUE(painted);
    ASSERT_TRUE(IsWindow(h)) << "freed on the main thread, not by the worker";
    std::string caption;
    GetWindowText(h, caption);
    EXPECT_EQ(caption, "00:00:00.040");
    TThread::CheckSynchronize();
    EXPECT_FALSE(IsWindow(h));
}

}  // namespace
