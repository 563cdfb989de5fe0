// Layered windows and the notification area on a private X server: without a compositor nothing layered
// is offered; with the compositor stand-in a layered popup gets the 32-bit visual and shows the
// premultiplied pixels it is given, and a constant alpha becomes its opacity property. The tray service
// docks its icons into the tray stand-in, reports presses as callback messages, sends balloons, keeps its
// state without a manager and docks again when a new manager announces itself.
#include "X11TestSupport.h"

#include "Gdi.h"
#include "Icon.h"
#include "TrayIcon.h"
#include "X11StandIns.h"

namespace {

// A layered popup of the kind the skin puts beside a form, shown without activation.
HWND ShowLayeredPopup(int x, int y, int w, int h, DWORD extra = 0)
{
    RegisterClass("TX11LayerTest", 0, &DefWindowProc);
    HWND hw = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_LAYERED | extra, "TX11LayerTest", "", WS_POPUP, x, y, w, h, 0);
    ShowWindow(hw, SW_SHOWNOACTIVATE);
    return hw;
}

// A memory DC over a 32-bit bitmap of premultiplied pixels: the left half red at alpha 128, the right half
// opaque green.
struct TLayerBits {
    HDC Dc = 0;
    HBITMAP Bmp = 0;
    HGDIOBJ Old = 0;
    int W, H;
    TLayerBits(int w, int h) : W(w), H(h)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Dc = CreateCompatibleDC(0);
        Bmp = CreateDIBSection(Dc, &bi, DIB_RGB_COLORS, &bits, 0, 0);
        auto* p = static_cast<uint32_t*>(bits);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[y * w + x] = x < w / 2 ? 0x80800000u : 0xFF00FF00u;
        Old = SelectObject(Dc, Bmp);
    }
    ~TLayerBits()
    {
        SelectObject(Dc, Old);
        DeleteObject(Bmp);
        DeleteDC(Dc);
    }
};

class WinX11Layered : public TX11Test {
protected:
    void TearDown() override
    {
        TX11Test::TearDown();
        Compositor.Stop();
    }
    TCompositorStandIn Compositor;
};

class WinX11Tray : public TX11Test {
protected:
    void SetUp() override
    {
        TX11Test::SetUp();
        Receiver = AllocateHWnd(TWndMethod::FromCallable([this](TMessage& m) {
            if (m.Msg == CallbackMsg) {
                Seen.push_back(UINT(m.LParam));
                TPoint p{-1, -1};
                GetCursorPos(&p);
                Where.push_back(p);
            }
            else if (m.Msg == TaskbarCreated)
                ++Created;
            else
                m.Result = DefWindowProc(Receiver, m.Msg, m.WParam, m.LParam);
        }));
        TaskbarCreated = RegisterWindowMessage("TaskbarCreated");
    }
    void TearDown() override
    {
        NOTIFYICONDATA d = Data();
        TrayIcons().Notify(NIM_DELETE, d);
        DeallocateHWnd(Receiver);
        TX11Test::TearDown();
        Tray.Stop();
    }
    NOTIFYICONDATA Data(const std::string& tip = "托盘")
    {
        NOTIFYICONDATA d;
        d.hWnd = Receiver;
        d.uID = 1;
        d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        d.uCallbackMessage = CallbackMsg;
        d.hIcon = RedIcon();
        d.szTip = tip;
        return d;
    }
    static HICON RedIcon()
    {
        static HICON icon = [] {
            auto data = std::make_shared<TIconData>();
            TIconFrame f;
            f.Pixels = TSurface::Create(16, 16, 32, true);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    reinterpret_cast<uint32_t*>(f.Pixels->ScanLine(y))[x] = 0xFFFF0000u;
            f.HasAlpha = true;
            data->Frames.push_back(f);
            return CreateIconFromData(data);
        }();
        return icon;
    }
    unsigned long IconWindow() { return X11TrayIconWindow(Receiver, 1); }
    bool Docked()
    {
        return PumpUntil([&] {
            const auto d = Tray.Docked();
            return IconWindow() && std::find(d.begin(), d.end(), IconWindow()) != d.end() && X.Viewable(IconWindow());
        });
    }

    static constexpr UINT CallbackMsg = WM_USER + 1024;
    UINT TaskbarCreated = 0;
    HWND Receiver = 0;
    std::vector<UINT> Seen;
    std::vector<TPoint> Where;   // GetCursorPos as each callback arrived
    int Created = 0;
    TTrayStandIn Tray;
};

} // namespace

TEST_F(WinX11Layered, WithoutACompositorNothingLayeredIsOffered)
{
    EXPECT_FALSE(IsLayeredWindowsAvailable());
    HWND h = ShowLayeredPopup(100, 100, 40, 30);
    const unsigned long id = X11WindowOf(h);
    ASSERT_TRUE(PumpUntil([&] { return X.Viewable(id); }));
    EXPECT_EQ(X.WindowDepth(id), X.Depth());
    EXPECT_TRUE(X.OverrideRedirect(id));
    EXPECT_FALSE(SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA));
    TLayerBits bits(40, 30);
    TPoint src{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_FALSE(UpdateLayeredWindow(h, 0, nullptr, nullptr, bits.Dc, &src, 0, &blend, ULW_ALPHA));
    X.Sync();
    EXPECT_TRUE(X.PropertyLongs(id, "_NET_WM_WINDOW_OPACITY").empty());
    DestroyWindow(h);
}

TEST_F(WinX11Layered, ACompositorGivesLayeredPopupsAlphaPixelsAndOpacity)
{
    std::string error;
    ASSERT_TRUE(Compositor.Start(&error)) << error;
    // The backend hears the announcement.
    ASSERT_TRUE(PumpUntil([] { return IsLayeredWindowsAvailable(); }));
    HWND h = ShowLayeredPopup(100, 100, 40, 30, WS_EX_TRANSPARENT);
    TLayerBits bits(40, 30);
    TPoint src{0, 0}, pos{120, 110};
    TSize size{40, 30};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(h, 0, &pos, &size, bits.Dc, &src, 0, &blend, ULW_ALPHA));
    const unsigned long id = X11WindowOf(h);
    ASSERT_TRUE(PumpUntil([&] { return X.Viewable(id); }));
    EXPECT_EQ(X.WindowDepth(id), 32);
    EXPECT_TRUE(X.OverrideRedirect(id));
    EXPECT_NE(X.Focus(), id);
    // The pointer passes through.
    EXPECT_TRUE(X.InputShape(id).empty());
    std::vector<uint32_t> px;
    ASSERT_TRUE(PumpUntil([&] {
        px = X.RawPixels(id, 0, 0, 40, 30);
        return px.size() == 1200 && px[0] == 0x80800000u;
    }));
    EXPECT_EQ(px[39], 0xFF00FF00u);
    EXPECT_EQ(px[29 * 40 + 19], 0x80800000u);
    EXPECT_EQ(Geometry(h), "120,110,40,30");
    // The constant alpha: half the source's alpha.
    blend.SourceConstantAlpha = 128;
    ASSERT_TRUE(UpdateLayeredWindow(h, 0, nullptr, nullptr, bits.Dc, &src, 0, &blend, ULW_ALPHA));
    ASSERT_TRUE(PumpUntil([&] { return X.RawPixels(id, 39, 0, 1, 1) == std::vector<uint32_t>{0x80008000u}; }));
    // Opacity of any layered top-level; a colour key is refused; leaving the style drops the property.
    HWND form = ShowPlain("layered", 300, 300, 120, 80, WS_OVERLAPPEDWINDOW, WS_EX_LAYERED);
    EXPECT_TRUE(SetLayeredWindowAttributes(form, 0, 128, LWA_ALPHA));
    X.Sync();
    const auto opacity = X.PropertyLongs(X11WindowOf(form), "_NET_WM_WINDOW_OPACITY");
    ASSERT_EQ(opacity.size(), 1u);
    EXPECT_EQ(uint32_t(opacity[0]), 0x80808080u);
    EXPECT_FALSE(SetLayeredWindowAttributes(form, RGB(255, 0, 255), 0, LWA_COLORKEY));
    SetWindowLongPtr(form, GWL_EXSTYLE, GetWindowLongPtr(form, GWL_EXSTYLE) & ~intptr_t(WS_EX_LAYERED));
    X.Sync();
    EXPECT_TRUE(X.PropertyLongs(X11WindowOf(form), "_NET_WM_WINDOW_OPACITY").empty());
    // The compositor goes: nothing layered any more.
    Compositor.Stop();
    ASSERT_TRUE(PumpUntil([] { return !IsLayeredWindowsAvailable(); }));
    EXPECT_FALSE(UpdateLayeredWindow(h, 0, nullptr, nullptr, bits.Dc, &src, 0, &blend, ULW_ALPHA));
    DestroyWindow(h);
    DestroyWindow(form);
}

TEST_F(WinX11Tray, WithoutAManagerTheStateIsKeptAndAddFails)
{
    NOTIFYICONDATA d = Data();
    EXPECT_FALSE(TrayIcons().Notify(NIM_ADD, d));
    NOTIFYICONDATA q;
    ASSERT_TRUE(TrayIcons().Query(Receiver, 1, q));
    EXPECT_EQ(q.szTip, "托盘");
    EXPECT_EQ(IconWindow(), 0u);
}

TEST_F(WinX11Tray, DockedIconsShowTheirPixelsTipAndReportPresses)
{
    std::string error;
    ASSERT_TRUE(Tray.Start(&error)) << error;
    NOTIFYICONDATA d = Data();
    ASSERT_TRUE(PumpUntil([&] { return TrayIcons().Notify(NIM_ADD, d) == TRUE; }));
    ASSERT_TRUE(Docked());
    const unsigned long w = IconWindow();
    EXPECT_EQ(X.Parent(w), Tray.Panel());
    EXPECT_EQ(X.PropertyText(w, "_NET_WM_NAME"), "托盘");
    ASSERT_TRUE(PumpUntil([&] {
        const auto px = X.Pixels(w, 0, 0, 24, 24);
        return px.size() == 576 && px[0] == 0xFF0000u && px[575] == 0xFF0000u;
    }));
    // A click, a double click, a right click and motion.
    int x = 0, y = 0, ww = 0, hh = 0;
    X.RootGeometry(w, x, y, ww, hh);
    X.MoveTo(x + 5, y + 5);
    X.Click(1);
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() >= 2 && Seen.back() == WM_LBUTTONUP; }));
    X.Click(1);
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() >= 4 && Seen.back() == WM_LBUTTONUP; }));
    X.Click(3);
    ASSERT_TRUE(PumpUntil([&] { return Seen.size() >= 6 && Seen.back() == WM_RBUTTONUP; }));
    std::vector<UINT> presses;
    for (UINT m : Seen)
        if (m != WM_MOUSEMOVE)
            presses.push_back(m);
    EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                          WM_RBUTTONDOWN, WM_RBUTTONUP}));
    // The receiver finds the pointer where the icon was pressed (its menu opens there).
    EXPECT_EQ(Where.back(), (TPoint{x + 5, y + 5}));
    X.MoveTo(x + 8, y + 9);
    ASSERT_TRUE(PumpUntil([&] { return Seen.back() == WM_MOUSEMOVE; }));
    EXPECT_EQ(Where.back(), (TPoint{x + 8, y + 9}));
    // A new tip renames the window.
    NOTIFYICONDATA tip = Data("新提示");
    tip.uFlags = NIF_TIP;
    EXPECT_TRUE(TrayIcons().Notify(NIM_MODIFY, tip));
    // The program's connection sends the new name when it next flushes: wait for it to arrive.
    EXPECT_TRUE(PumpUntil([&] {
        X.Sync();
        return X.PropertyText(w, "_NET_WM_NAME") == "新提示";
    }));
    EXPECT_EQ(X.PropertyText(w, "_NET_WM_NAME"), "新提示");
}

TEST_F(WinX11Tray, BalloonsTravelAsTrayMessages)
{
    std::string error;
    ASSERT_TRUE(Tray.Start(&error)) << error;
    NOTIFYICONDATA d = Data();
    ASSERT_TRUE(PumpUntil([&] { return TrayIcons().Notify(NIM_ADD, d) == TRUE; }));
    ASSERT_TRUE(Docked());
    NOTIFYICONDATA b = Data();
    b.uFlags = NIF_INFO;
    b.szInfoTitle = "转换完成";
    b.szInfo = "所有任务已经完成，共 3 个文件。";
    ASSERT_TRUE(TrayIcons().Notify(NIM_MODIFY, b));
    ASSERT_TRUE(PumpUntil([&] { return Tray.Balloons().size() == 1; }));
    EXPECT_EQ(Tray.Balloons()[0].Text, "转换完成\n所有任务已经完成，共 3 个文件。");
    EXPECT_EQ(Tray.Balloons()[0].Window, IconWindow());
    // An empty balloon text takes the shown one away.
    b.szInfo.clear();
    ASSERT_TRUE(TrayIcons().Notify(NIM_MODIFY, b));
    ASSERT_TRUE(PumpUntil([&] { return Tray.Cancelled().size() == 1; }));
    EXPECT_EQ(Tray.Cancelled()[0], Tray.Balloons()[0].Id);
}

TEST_F(WinX11Tray, ANewManagerAnnouncesItselfAndIconsDockAgain)
{
    std::string error;
    ASSERT_TRUE(Tray.Start(&error)) << error;
    NOTIFYICONDATA d = Data();
    ASSERT_TRUE(PumpUntil([&] { return TrayIcons().Notify(NIM_ADD, d) == TRUE; }));
    ASSERT_TRUE(Docked());
    // The manager dies while the icon is docked: the icon's window goes with it, the state stays.
    Tray.Stop();
    ASSERT_TRUE(PumpUntil([&] { return IconWindow() == 0; }));
    NOTIFYICONDATA q;
    EXPECT_TRUE(TrayIcons().Query(Receiver, 1, q));
    EXPECT_FALSE(TrayIcons().Notify(NIM_MODIFY, d));
    // A new one: every top-level hears "TaskbarCreated"; adding again docks.
    const int before = Created;
    ASSERT_TRUE(Tray.Start(&error)) << error;
    ASSERT_TRUE(PumpUntil([&] { return Created == before + 1; }));
    EXPECT_TRUE(TrayIcons().Notify(NIM_ADD, d));
    ASSERT_TRUE(Docked());
    EXPECT_TRUE(TrayIcons().Notify(NIM_DELETE, d));
    X.Sync();
    EXPECT_EQ(IconWindow(), 0u);
}
