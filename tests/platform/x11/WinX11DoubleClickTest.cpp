// Double clicks as a hand makes them on the X server: two clicks 80 ms apart pair up by the times the server
// gave them, however long the program took over the first, and two clicks further apart never do.
#include <chrono>
#include <thread>

#include "X11TestSupport.h"

namespace {

class WinX11DoubleClick : public TX11Test {};

}   // namespace

// The program may be busy with the first click when the second comes (a row selected opens its preview):
// what counts is when the user pressed, not when the program got round to the press.
TEST_F(WinX11DoubleClick, ClicksPairByTheTimesTheyWereMadeNotByWhenTheyWereHandled)
{
    struct TCase {
        int GapMs;       // between the clicks, on the server
        int BusyMs;      // the program's work on the first press
        UINT Second;     // what the second press becomes
    } cases[] = {
        {80, 700, WM_LBUTTONDBLCLK},
        {700, 0, WM_LBUTTONDOWN},
    };
    HWND h = ShowPlain("double", 100, 100, 200, 150);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.GapMs) + " ms apart, " + std::to_string(c.BusyMs) + " ms of work");
        TX11Log log;
        log.Queued = false;
        bool busy = c.BusyMs > 0;
        const THookToken hook = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
            if (m.Msg == WM_LBUTTONDOWN && busy) {
                busy = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(c.BusyMs));
            }
            next(m);
        });
        log.Watch(h);
        TPoint o{30, 30};
        ClientToScreen(h, &o);
        X.MoveTo(o.X, o.Y);
        // Both clicks reach the server before the program looks at the first.
        X.DoubleClick(1, c.GapMs);
        EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 2; }));
        EXPECT_EQ(log.Names({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
                  "WM_LBUTTONDOWN|" + MessageName(c.Second));
        RemoveWindowHook(hook);
    }
}
