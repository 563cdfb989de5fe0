// The main window by keyboard alone on a private X server. From a fresh start, each Tab goes to a control
// the user can see and that shows it has the focus; Tab N then Space, for every N up to 80, never runs what
// the program does after a run (power off, the sound, the output folder opened other than by "打开").
#include "AppX11Support.h"

#include <algorithm>

namespace {

constexpr int Presses = 80;
// "打开" beside the output folder: it opens the folder as the after-run action does.
constexpr int OpenX = 483, OpenY = 427, OpenW = 84, OpenH = 24;

struct TBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // Right and Bottom exclusive; empty when Right <= Left
    bool Empty() const { return Right <= Left; }
    bool operator==(const TBox&) const = default;
};

class MainX11Keys : public TAppX11Fixture {
protected:
    static constexpr int Width = TMainWindowDriver::ClientWidth, Height = TMainWindowDriver::ClientHeight;
    using TPicture = std::vector<uint32_t>;

    // Starts the program and waits for its window, the pointer away from it (no hover look, no hint).
    bool StartFresh()
    {
        if (!Program.Start(Home.Path) || !Main.Find())
            return false;
        X.MoveTo(0, 0);
        return true;
    }
    TPicture Client() { return Main.Pixels(0, 0, Width, Height); }
    // The same picture but for a blinking caret: the pixels that differ fit in a box a caret wide.
    static bool Same(const TPicture& A, const TPicture& B)
    {
        const TBox b = Differing(A, B);
        return b.Empty() || (b.Right - b.Left <= 2 && b.Bottom - b.Top <= 24);
    }
    static TBox Differing(const TPicture& A, const TPicture& B)
    {
        TBox b{Width, Height, 0, 0};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (A[size_t(y) * Width + x] != B[size_t(y) * Width + x])
                    Grow(b, x, y);
        return b;
    }
    static void Grow(TBox& B, int X, int Y)
    {
        B.Left = std::min(B.Left, X);
        B.Top = std::min(B.Top, Y);
        B.Right = std::max(B.Right, X + 1);
        B.Bottom = std::max(B.Bottom, Y + 1);
    }
    // The client area once it shows the same twice in a row, after it has stopped being Old (when given; a
    // caret that blinks meanwhile is no change).
    bool Settled(TPicture& Shown, const TPicture* Old = nullptr)
    {
        TPicture last;
        return WaitFor(
            [&] {
                Shown = Client();
                const bool same = Shown == last;
                last = Shown;
                return same && (!Old || !Same(Shown, *Old));
            },
            20000);
    }
    // The box of the pixels that differ in Now from both Before and After: what shows in this state only.
    static TBox OwnPixels(const TPicture& Before, const TPicture& Now, const TPicture& After)
    {
        TBox b{Width, Height, 0, 0};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const size_t i = size_t(y) * Width + x;
                if (Now[i] != Before[i] && Now[i] != After[i])
                    Grow(b, x, y);
            }
        return b;
    }
    static bool InsideOpen(const TBox& B)
    {
        return !B.Empty() && B.Left >= OpenX - 4 && B.Top >= OpenY - 4 && B.Right <= OpenX + OpenW + 4 &&
               B.Bottom <= OpenY + OpenH + 4;
    }
    std::set<unsigned long> TopLevels()
    {
        std::set<unsigned long> ids;
        for (const TWindowBox& b : ViewableTopLevels(X))
            ids.insert(b.Id);
        return ids;
    }
    int Refused(const char* Action) { return Occurrences(Program.Errors(), std::string(Action) + " refused"); }
};

TEST_F(MainX11Keys, TabReachesOnlyControlsInSightAndSpaceNeverRunsAnAfterRunAction)
{
    ASSERT_TRUE(StartFresh()) << Program.Errors();
    // The window as Tab leaves it, press by press; one press more than counted, so the last counted state
    // has a neighbour on each side.
    std::vector<TPicture> shown(Presses + 2);
    ASSERT_TRUE(Settled(shown[0])) << Program.Errors();
    for (int n = 1; n <= Presses + 1; ++n) {
        X.Tap(XK_Tab);
        ASSERT_TRUE(Settled(shown[n], &shown[n - 1])) << "Tab " << n << " changed nothing visible";
        if (const char* folder = std::getenv("MAIN_X11_TAB_SHOTS"); folder && n <= 16)
            X.SaveRootPng(std::string(folder) + "/tab-" + std::to_string(n) + ".png");
    }
    // Each state shows something of its own: the control that has the focus there, and only there.
    std::vector<TBox> focus(Presses + 1);
    for (int n = 1; n <= Presses; ++n) {
        focus[n] = OwnPixels(shown[n - 1], shown[n], shown[n + 1]);
        EXPECT_FALSE(focus[n].Empty()) << "after Tab " << n << " no control in sight shows the focus";
    }

    // The cycle: the states repeat after Period presses (every N beyond the first period is one within it).
    int period = Presses;
    for (int p = 1; p < Presses && period == Presses; ++p) {
        bool repeats = true;
        for (int n = 1; n + p <= Presses + 1 && repeats; ++n)
            repeats = Same(shown[n], shown[n + p]);
        if (repeats)
            period = p;
    }
    std::printf("tab stops in sight: %d\n", period);

    // Tab N, then Space; whatever opens is closed with Escape. Shift+Tab after the Space shows that both keys
    // were handled (the focus goes back) unless a window opened. A Space that left the window changed (a
    // toggle) needs a fresh start for the next N.
    bool fresh = false;
    int at = Presses + 1; // the presses since the start, as the window shows them
    for (int n = 1; n <= period; ++n) {
        SCOPED_TRACE("Tab " + std::to_string(n) + " then Space");
        if (fresh) {
            EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
            ASSERT_TRUE(StartFresh()) << Program.Errors();
            TPicture start;
            ASSERT_TRUE(Settled(start));
            ASSERT_TRUE(Same(start, shown[0]));
            at = 0;
            fresh = false;
        }
        TPicture now;
        // The fresh start (0) shows no focus and lies outside the cycle: from it, Tab N takes N presses.
        while (at < 1 || (at - n) % period != 0) {
            TPicture before = Client();
            X.Tap(XK_Tab);
            ASSERT_TRUE(Settled(now, &before));
            ++at;
        }
        ASSERT_TRUE(Settled(now));
        ASSERT_TRUE(Same(now, shown[n])) << "the state Tab " << n << " gave at first";
        const int folderBefore = Refused("open-folder");
        const std::set<unsigned long> before = TopLevels();
        X.Tap(XK_space);
        X.Key(XK_Shift_L, true);
        X.Tap(XK_Tab);
        X.Key(XK_Shift_L, false);
        std::set<unsigned long> opened;
        ASSERT_TRUE(WaitFor([&] {
            for (unsigned long id : TopLevels())
                if (!before.count(id))
                    opened.insert(id);
            if (!opened.empty())
                return true;
            TPicture a = Client(), b = Client();
            return a == b && !Same(a, shown[n]);
        })) << Program.Errors();
        // What opened closes with Escape (a box that keeps it, with Enter).
        for (int attempt = 0; attempt < 6 && !opened.empty(); ++attempt) {
            X.Tap(attempt < 3 ? XK_Escape : XK_Return);
            WaitFor(
                [&] {
                    for (auto it = opened.begin(); it != opened.end();)
                        it = X.Viewable(*it) ? std::next(it) : opened.erase(it);
                    return opened.empty();
                },
                5000);
        }
        ASSERT_TRUE(opened.empty()) << "a window that Space opened stays";
        EXPECT_EQ(Refused("power-off"), 0);
        EXPECT_EQ(Refused("play-sound"), 0);
        if (Refused("open-folder") != folderBefore) {
            EXPECT_TRUE(InsideOpen(focus[n])) << "the output folder opened";
        }
        // Back where Tab N left it, or fresh for the next N.
        TPicture after;
        ASSERT_TRUE(Settled(after));
        const int previous = n > 1 ? n - 1 : period;
        if (Same(after, shown[previous])) {
            at = previous;
        } else if (!Same(after, shown[n])) {
            fresh = true;
        } else {
            at = n;
        }
    }
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

} // namespace
