// Shared by the windowing and control suites: a headless platform per test and a message recorder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Headless.h"
#include "MessageLoop.h"
#include "Window.h"

class TWinFixture : public ::testing::Test {
protected:
    void SetUp() override { TPlatform::InitHeadless(); }
    void TearDown() override { TPlatform::Shutdown(); }
    THeadlessBackend& H() { return *Headless(); }
    static void Pump() { ProcessPendingMessages(); }
};

// Pixel (x, y) of a 32-bit surface as 0xRRGGBB.
inline uint32_t SurfacePixel(const TSurfacePtr& s, int x, int y)
{
    const uint8_t* p = s->ScanLine(y) + x * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// WM_PAINT of a plain test window: the client filled with the colour kept in the window's user data.
inline void PaintUserDataColour(HWND h)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(COLORREF(GetWindowLongPtr(h, GWLP_USERDATA)));
    TRect r;
    GetClientRect(h, &r);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
}

// Records the messages that reach watched windows, in arrival order, as "name: WM_X" entries.
class TTracer {
public:
    struct TEntry {
        std::string Window;
        UINT Msg;
        WPARAM W;
        LPARAM L;
        LRESULT Result;
    };

    ~TTracer()
    {
        for (THookToken t : FTokens)
            RemoveWindowHook(t);
    }

    // Watches h; with `only` non-empty, only those messages are recorded.
    void Watch(HWND h, const std::string& name, std::set<UINT> only = {})
    {
        FTokens.push_back(PushWindowHook(h, [this, name, only](TMessage& m, const TWindowHookNext& next) {
            bool rec = FOn && (only.empty() ? !Ignored(m.Msg) : only.count(m.Msg) > 0);
            size_t index = Entries.size();
            if (rec)
                Entries.push_back(TEntry{name, m.Msg, m.WParam, m.LParam, 0});
            next(m);
            if (rec)
                Entries[index].Result = m.Result;
        }));
    }

    // "A: WM_CREATE" lines joined by "|".
    std::string Names() const
    {
        std::string s;
        for (const auto& e : Entries)
            s += (s.empty() ? "" : "|") + e.Window + ":" + MessageName(e.Msg);
        return s;
    }
    std::vector<TEntry> Of(UINT msg) const
    {
        std::vector<TEntry> r;
        std::copy_if(Entries.begin(), Entries.end(), std::back_inserter(r),
                     [msg](const TEntry& e) { return e.Msg == msg; });
        return r;
    }
    void Clear() { Entries.clear(); }
    void Pause(bool off) { FOn = !off; }
    // Messages that every trace would carry and no test is about.
    std::set<UINT> IgnoredMsgs{WM_SETCURSOR, WM_NCHITTEST, WM_GETTEXT, WM_NCPAINT, WM_PAINT, WM_ERASEBKGND,
                               WM_GETMINMAXINFO};
    bool Ignored(UINT m) const { return IgnoredMsgs.count(m) > 0; }

    std::vector<TEntry> Entries;

private:
    std::vector<THookToken> FTokens;
    bool FOn = true;
};
