// Native child hosts on X: each belongs to its control, follows it and its ancestors, survives recreated
// windows with the same id, repaints its control when exposed, and hosts SDL 1.2's picture.
#include <dlfcn.h>

#include <atomic>
#include <thread>

#include <SDL/SDL.h>

#include "X11TestSupport.h"

#include "SysUtils.h"

namespace {

// A panel that counts its paints.
class THostPanel : public TCustomControl {
    DECLARE_CLASS(THostPanel, TCustomControl)
public:
    // Paint fills the whole client area, which is what csOpaque declares: nothing behind the panel
    // needs drawing first.
    explicit THostPanel(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle |= csOpaque; }
    // Counts calls of Paint. Tests compare it with an earlier reading, since showing the form
    // already paints.
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        Canvas()->Brush()->SetColor(clTeal);
        Canvas()->FillRect(ClientRect());
    }
};

// Builds Form > Outer > Panel, so a test can move or hide Outer while Panel's own bounds and
// visibility stay as they were. Form owns both panels, whatever their parent.
class WinX11Host : public TX11Test {
protected:
    void SetUp() override
    {
        TX11Test::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // form would be built on a failed setup.
        if (HasFatalFailure())
            return;
        Form = TForm::Create<TForm>(Application);
        Form->SetBounds(100, 100, 400, 300);
        Outer = new THostPanel(Form);
        Outer->SetParent(Form);
        Outer->SetBounds(10, 10, 360, 240);
        Panel = new THostPanel(Form);
        Panel->SetParent(Outer);
        Panel->SetBounds(20, 30, 200, 120);
        Form->Show();
        // The server maps windows in its own time, and a host inside a form that is not yet
        // viewable could not be viewable either.
        ASSERT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(Form->Handle())); }));
    }
    // The control's client area on the screen.
    std::string ClientOnScreen(TWinControl* c)
    {
        // This is the program's view: the size from the client rectangle, the origin by mapping
        // (0, 0) to the screen. HostOnScreen gives the server's view in the same text form, so the
        // two compare as strings.
        TRect r;
        GetClientRect(c->Handle(), &r);
        TPoint o{0, 0};
        ClientToScreen(c->Handle(), &o);
        return Rect4(Bounds(o.X, o.Y, r.Width(), r.Height()));
    }
    // Asks the server for the window's place relative to the root; an id it no longer knows gives
    // "gone", which matches no rectangle.
    std::string HostOnScreen(uintptr_t host)
    {
        int x = 0, y = 0, w = 0, h = 0;
        if (!X.RootGeometry(host, x, y, w, h))
            return "gone";
        return Rect4(Bounds(x, y, w, h));
    }
    TForm* Form = nullptr;
    THostPanel* Outer = nullptr;
    THostPanel* Panel = nullptr;
};

}   // namespace

TEST_F(WinX11Host, TheHostIsOnTheServerWhenItsIdReturnsAndFollowsItsControl)
{
    uintptr_t host = CreateNativeChildHost(Panel->Handle());
    ASSERT_NE(host, 0u);
    // No pumping, no sync: the id is usable by another connection at once.
    EXPECT_TRUE(X.Viewable(host));
    EXPECT_EQ(HostOnScreen(host), ClientOnScreen(Panel));
    EXPECT_EQ(NativeChildHostControl(host), Panel->Handle());

    // A resize reaches the control as its WM_SIZE after the host has its new size.
    std::string hostAtSize;
    // The host is measured before next(m) passes the message on, so the string holds what the
    // control would find on entering its own WM_SIZE handling.
    PushWindowHook(Panel->Handle(), [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_SIZE)
            hostAtSize = HostOnScreen(host);
        next(m);
    });
    // The size changes from 200x120 to 150x90. Nothing is pumped before the check, so the message
    // has to arrive within SetBounds, or the string is still empty and the comparison fails.
    Panel->SetBounds(40, 50, 150, 90);
    EXPECT_EQ(hostAtSize, ClientOnScreen(Panel));
    // The ancestor moves: the host goes with it.
    Outer->SetBounds(30, 20, 360, 240);
    // Outer went from (10, 10) to (30, 20), so the host must shift by (20, 10) although Panel's
    // own bounds did not change. The driver and the program have separate connections, hence a
    // sync for each.
    X.Sync();
    TX11Driver::SyncDisplay(X11Display());
    EXPECT_EQ(HostOnScreen(host), ClientOnScreen(Panel));
    // Hidden with the control, and with an ancestor.
    Panel->SetVisible(false);
    EXPECT_TRUE(PumpUntil([&] { return !X.Viewable(host); }));
    Panel->SetVisible(true);
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(host); }));
    Outer->SetVisible(false);
    EXPECT_TRUE(PumpUntil([&] { return !X.Viewable(host); }));
    Outer->SetVisible(true);
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(host); }));
    // Hidden on purpose until updated, whatever the control does meanwhile.
    HideNativeChildHost(host);
    EXPECT_TRUE(PumpUntil([&] { return !X.Viewable(host); }));
    Panel->SetBounds(40, 50, 160, 100);
    // The condition is never true, so this pumps until the time is up. It gives a wrongly shown
    // host the chance to appear before the check.
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(X.Viewable(host));
    // This ends the hiding and also brings in the 160x100 size set while the host was hidden.
    UpdateNativeChildHost(host, Panel->Handle());
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(host) && HostOnScreen(host) == ClientOnScreen(Panel); }));
    // Presses on the host reach its control by the program's routing.
    TX11Log log;
    TRect r;
    GetWindowRect(Panel->Handle(), &r);
    X.MoveTo(r.Left + 5, r.Top + 5);
    X.Click(1);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(log.Of(WM_LBUTTONDOWN).at(0).Window, Panel->Handle());
}

TEST_F(WinX11Host, AnExposedHostRepaintsItsControlOncePerBurst)
{
    uintptr_t host = CreateNativeChildHost(Panel->Handle());
    ASSERT_NE(host, 0u);
    // Lets paints left over from showing the form and creating the host finish, so that they are
    // not counted as the exposure's.
    PumpUntil([] { return false; }, 100);
    const int before = Panel->Paints;
    // Another client's window covers the host in several pieces' worth and goes.
    TRect r;
    GetWindowRect(Panel->Handle(), &r);
    const unsigned long cover = X.MapForeignWindow(r.Left + 10, r.Top + 10, 60, 40);
    X.Destroy(cover);
    EXPECT_TRUE(PumpUntil([&] { return Panel->Paints > before; }));
    // The wait above ends at the first new paint. Pumping on lets a second one show itself;
    // without it the exact count could pass too early.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Panel->Paints, before + 1);
}

TEST_F(WinX11Host, RecreatedWindowsKeepTheHostsId)
{
    uintptr_t host = CreateNativeChildHost(Panel->Handle());
    ASSERT_NE(host, 0u);
    X.DrawBars(host, 200, 120);
    const HWND oldPanel = Panel->Handle();
    Panel->RecreateWnd();
    EXPECT_NE(Panel->Handle(), oldPanel);
    EXPECT_EQ(NativeChildHostControl(host), Panel->Handle());
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(host) && HostOnScreen(host) == ClientOnScreen(Panel); }));
    // Kept as a number because the form has another X window after RecreateWnd, and X11WindowOf
    // then gives the new one.
    const unsigned long oldForm = X11WindowOf(Form->Handle());
    Form->RecreateWnd();
    const unsigned long newForm = X11WindowOf(Form->Handle());
    EXPECT_NE(newForm, oldForm);
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(host) && HostOnScreen(host) == ClientOnScreen(Panel); }))
        << HostOnScreen(host) << " " << ClientOnScreen(Panel);
    // The host's X parent is the form's window, not one of Panel's, so it has to be moved to the
    // new form window to outlive the old one.
    EXPECT_EQ(X.Parent(host), newForm);
}

TEST_F(WinX11Host, EveryHostBelongsToItsControlAndGoesWithIt)
{
    THostPanel* second = new THostPanel(Form);
    second->SetParent(Outer);
    second->SetBounds(240, 30, 100, 100);
    uintptr_t a = CreateNativeChildHost(Panel->Handle());
    uintptr_t b = CreateNativeChildHost(second->Handle());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Panel now spans 10 to 110 across and second 250 to 340, so they never overlap and a press 3
    // pixels inside one cannot hit the other.
    second->SetBounds(250, 40, 90, 80);
    Panel->SetBounds(10, 10, 100, 60);
    ProcessPendingMessages();
    EXPECT_EQ(HostOnScreen(a), ClientOnScreen(Panel));
    EXPECT_EQ(HostOnScreen(b), ClientOnScreen(second));
    // Presses on either host reach their own control.
    TX11Log log;
    for (TWinControl* c : {static_cast<TWinControl*>(Panel), static_cast<TWinControl*>(second)}) {
        TRect r;
        GetWindowRect(c->Handle(), &r);
        X.MoveTo(r.Left + 3, r.Top + 3);
        X.Click(1);
    }
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 2; }));
    auto downs = log.Of(WM_LBUTTONDOWN);
    // Must be fatal, as both entries are indexed below.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].Window, Panel->Handle());
    EXPECT_EQ(downs[1].Window, second->Handle());
    second->Free();
    ProcessPendingMessages();
    X.Sync();
    EXPECT_EQ(HostOnScreen(b), "gone");
    EXPECT_EQ(NativeChildHostControl(b), 0);
    EXPECT_TRUE(X.Viewable(a));
}

// ---- SDL 1.2 in a host ----

namespace {

// SDL 1.2, loaded privately as the player loads it.
struct TSdl {
    void* Lib = nullptr;
    // decltype takes only the types from the SDL header and calls nothing, so these pointers need
    // no linking against SDL; Load fills them in.
    decltype(&SDL_Init) Init = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_SetVideoMode) SetVideoMode = nullptr;
    decltype(&SDL_FillRect) FillRect = nullptr;
    decltype(&SDL_MapRGB) MapRGB = nullptr;
    decltype(&SDL_UpdateRect) UpdateRect = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    bool Load()
    {
        // RTLD_LOCAL keeps SDL's symbols out of the lookup for other libraries; RTLD_NOW makes an
        // unresolved function fail here instead of later on the painting thread.
        Lib = dlopen("libSDL-1.2.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!Lib)
            return false;
        Init = reinterpret_cast<decltype(Init)>(dlsym(Lib, "SDL_Init"));
        Quit = reinterpret_cast<decltype(Quit)>(dlsym(Lib, "SDL_Quit"));
        SetVideoMode = reinterpret_cast<decltype(SetVideoMode)>(dlsym(Lib, "SDL_SetVideoMode"));
        FillRect = reinterpret_cast<decltype(FillRect)>(dlsym(Lib, "SDL_FillRect"));
        MapRGB = reinterpret_cast<decltype(MapRGB)>(dlsym(Lib, "SDL_MapRGB"));
        UpdateRect = reinterpret_cast<decltype(UpdateRect)>(dlsym(Lib, "SDL_UpdateRect"));
        GetError = reinterpret_cast<decltype(GetError)>(dlsym(Lib, "SDL_GetError"));
        return Init && Quit && SetVideoMode && FillRect && MapRGB && UpdateRect && GetError;
    }
};

// Draws the colour bars into the host window on its own thread until stopped.
class TSdlPainter {
public:
    // Every SDL call runs on the new thread, while Start waits for state to leave 0: 1 means
    // painting, 2 means failed with error filled in. The thread keeps a reference to sdl, which
    // must outlive the painter.
    bool Start(TSdl& sdl, uintptr_t host, int w, int h, std::string& error)
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        // SDL 1.2 reads this variable when it opens its video and then draws into the given window
        // instead of creating one.
        setenv("SDL_WINDOWID", std::to_string(host).c_str(), 1);
        std::atomic<int> state{0};
        // w and h are copied because the loop uses them after Start has returned. state and error
        // are captured by reference, but the thread does not touch them once state is set.
        FThread = std::thread([&, w, h] {
            if (sdl.Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) != 0) {
                error = std::string("SDL_Init: ") + sdl.GetError();
                state = 2;
                return;
            }
            SDL_Surface* screen = sdl.SetVideoMode(w, h, 0, SDL_SWSURFACE);
            if (!screen) {
                error = std::string("SDL_SetVideoMode: ") + sdl.GetError();
                sdl.Quit();
                state = 2;
                return;
            }
            state = 1;
            while (!FStop) {
                for (int i = 0; i < 8; ++i) {
                    const uint32_t c = TX11Driver::BarColours[i];
                    // Both edges come from the same rounded division, so the bars meet without
                    // gaps at any width: at w = 100 the first covers 0 to 12 and the second starts
                    // at 12 and is 13 wide.
                    SDL_Rect r{Sint16(w * i / 8), 0, Uint16(w * (i + 1) / 8 - w * i / 8), Uint16(h)};
                    sdl.FillRect(screen, &r, sdl.MapRGB(screen->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c)));
                }
                // Four zeros mean the whole surface.
                sdl.UpdateRect(screen, 0, 0, 0, 0);
                ++Frames;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            sdl.Quit();
        });
        while (state == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // By now SDL has opened its window or failed, so the variable is no longer needed and must
        // not steer a later SDL start to this host.
        unsetenv("SDL_WINDOWID");
        if (state == 2) {
            FThread.join();
            return false;
        }
        return true;
    }
    void Stop()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    // A test that leaves early on a failed assertion still ends the thread here; destroying a
    // joinable std::thread would terminate the program.
    ~TSdlPainter() { Stop(); }
    std::atomic<int> Frames{0};

private:
    std::thread FThread;
    // Never set back to false, so a painter can be started only once.
    std::atomic<bool> FStop{false};
};

}   // namespace

TEST_F(WinX11Host, SdlDrawsIntoTheHostWhileTheFormIsRecreatedAndSurvivesItsControl)
{
    TSdl sdl;
    ASSERT_TRUE(sdl.Load()) << dlerror();
    uintptr_t host = CreateNativeChildHost(Panel->Handle());
    ASSERT_NE(host, 0u);
    TSdlPainter painter;
    std::string error;
    ASSERT_TRUE(painter.Start(sdl, host, 200, 120, error)) << error;
    EXPECT_TRUE(PumpUntil([&] { return painter.Frames > 2 && X.ShowsBars(host, 200, 120); }));
    Form->RecreateWnd();
    // Read after the recreation, so the frames awaited next were drawn with the new form window in
    // place.
    const int frames = painter.Frames;
    EXPECT_TRUE(PumpUntil([&] { return painter.Frames > frames + 2 && X.Viewable(host) && X.ShowsBars(host, 200, 120); }));
    // The control goes while SDL still draws into its host: the program goes on.
    Panel->Free();
    Panel = nullptr;
    // More than five further frames show that the painting thread outlived the control and its
    // host.
    const int after = painter.Frames;
    EXPECT_TRUE(PumpUntil([&] { return painter.Frames > after + 5; }));
    painter.Stop();
    EXPECT_TRUE(IsWindow(Form->Handle()));
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(Form->Handle())); }));
}
