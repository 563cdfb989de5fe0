// The X11 suites' fixture: a private Xvfb for the test process, optionally the window-manager stand-in,
// the X11 backend with the application, and a second connection that drives and inspects the display.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Backend.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "TestDisplay.h"
#include "WmStandIn.h"
#include "X11Driver.h"
#include "X11Platform.h"

#include "PumpUntil.h"

struct TX11Options {
    bool WindowManager = false;
    int ShiftX = 0, ShiftY = 0;             // the stand-in's shift of requested positions
    std::vector<int> WorkArea;               // x, y, w, h of _NET_WORKAREA (stand-in only)
    std::vector<std::string> ServerArgs;     // Xvfb's arguments (default: 1024x768x24)
};

class TX11Test : public ::testing::Test {
protected:
    virtual TX11Options Options() const { return {}; }
    void SetUp() override
    {
        const TX11Options o = Options();
        std::string error;
        ASSERT_TRUE(StartTestDisplay(&error, o.ServerArgs)) << error;
        if (o.WindowManager) {
            std::vector<int> wa = o.WorkArea.size() == 4 ? o.WorkArea : std::vector<int>{0, 0, 0, 0};
            ASSERT_TRUE(Wm.Start(&error, o.ShiftX, o.ShiftY, wa[0], wa[1], wa[2], wa[3])) << error;
        }
        ASSERT_TRUE(X.Open(&error)) << error;
        ASSERT_TRUE(InitX11Platform(&error)) << error;
        InitApplication();
        Started = true;
    }
    void TearDown() override
    {
        if (Started) {
            DoneApplication();
            TPlatform::Shutdown();
        }
        Wm.Stop();
    }
    // A plain top-level of a registered class whose messages go to DefWindowProc, shown and on the screen.
    HWND ShowPlain(const std::string& title, int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW,
                   DWORD exStyle = 0, HWND owner = 0, int show = SW_SHOW)
    {
        RegisterClass("TX11TestWindow", CS_DBLCLKS, &DefWindowProc);
        HWND hw = CreateWindowEx(exStyle, "TX11TestWindow", title, style, x, y, w, h, owner);
        ShowWindow(hw, show);
        const unsigned long id = X11WindowOf(hw);
        EXPECT_TRUE(PumpUntil([&] { return X.Viewable(id); })) << title;
        return hw;
    }
    std::string Geometry(HWND h)
    {
        int x = 0, y = 0, w = 0, hh = 0;
        X.RootGeometry(X11WindowOf(h), x, y, w, hh);
        return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(hh);
    }
    static std::string Rect4(const TRect& r)
    {
        return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width()) + "," +
               std::to_string(r.Height());
    }
    std::string PlatformGeometry(HWND h)
    {
        TRect r;
        GetWindowRect(h, &r);
        return Rect4(r);
    }

    TX11Driver X;
    TWmStandIn Wm;
    bool Started = false;
};

// Records messages: everything taken from the queue (a filter) and what reaches watched windows (hooks).
class TX11Log {
public:
    struct TEntry {
        HWND Window;
        UINT Msg;
        WPARAM W;
        LPARAM L;
    };
    TX11Log()
    {
        FFilter = AddMessageFilter([this](TMsg& m, bool&) {
            if (Queued)
                Entries.push_back(TEntry{m.hwnd, m.message, m.wParam, m.lParam});
            return fcContinue;
        });
    }
    ~TX11Log()
    {
        RemoveMessageFilter(FFilter);
        for (THookToken t : FHooks)
            RemoveWindowHook(t);
    }
    // Records every message that reaches h (sent ones included).
    void Watch(HWND h)
    {
        FHooks.push_back(PushWindowHook(h, [this, h](TMessage& m, const TWindowHookNext& next) {
            Entries.push_back(TEntry{h, m.Msg, m.WParam, m.LParam});
            next(m);
        }));
    }
    int Count(UINT msg) const
    {
        int n = 0;
        for (const auto& e : Entries)
            n += e.Msg == msg;
        return n;
    }
    bool Has(UINT msg, WPARAM w) const
    {
        for (const auto& e : Entries)
            if (e.Msg == msg && e.W == w)
                return true;
        return false;
    }
    std::vector<TEntry> Of(UINT msg) const
    {
        std::vector<TEntry> r;
        for (const auto& e : Entries)
            if (e.Msg == msg)
                r.push_back(e);
        return r;
    }
    // The names of the recorded messages among `only`, joined by "|".
    std::string Names(const std::vector<UINT>& only) const
    {
        std::string s;
        for (const auto& e : Entries)
            if (std::find(only.begin(), only.end(), e.Msg) != only.end())
                s += (s.empty() ? "" : "|") + MessageName(e.Msg);
        return s;
    }
    void Clear() { Entries.clear(); }
    std::vector<TEntry> Entries;
    bool Queued = true;

private:
    TFilterToken FFilter = 0;
    std::vector<THookToken> FHooks;
};
