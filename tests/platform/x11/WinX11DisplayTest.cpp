// Monitors and work areas from RandR and the root's properties, iconify under a window manager, and the
// selections: both ways, large texts in chunks, a silent owner, refused targets and bytes that are not
// UTF-8.
#include "HangDeadline.h"
#include "X11TestSupport.h"

#include "SysUtils.h"

namespace {

class WinX11Monitors : public TX11Test {};

// The tests of this class first wait until a window manager is noticed.
class WinX11Managed : public TX11Test {
protected:
    // The work area is given as left, top, width and height: it starts 24 pixels down and ends at
    // 24 + 720 = 744.
    TX11Options Options() const override { return {true, 0, 0, {0, 24, 1024, 720}, {}}; }
};

class WinX11Clipboard : public TX11Test {};

std::vector<int> ProgramMonitors(bool work)
{
    std::vector<int> out;
    EnumDisplayMonitors(0, nullptr, [&](HMONITOR m, const TRect&) {
        MONITORINFO mi;
        GetMonitorInfo(m, &mi);
        const TRect& r = work ? mi.rcWork : mi.rcMonitor;
        out.insert(out.end(), {r.Left, r.Top, r.Width(), r.Height()});
        return TRUE;
    });
    return out;
}

}   // namespace

TEST_F(WinX11Monitors, TwoRandrMonitorsAreTwoMonitorsAndTheChangeIsAnnounced)
{
    // The window spans x 600 to 800, wholly in what becomes the right-hand monitor. The
    // MonitorFromWindow check at the end needs that.
    HWND h = ShowPlain("monitors", 600, 100, 200, 150);
    EXPECT_EQ(ProgramMonitors(false), (std::vector<int>{0, 0, 1024, 768}));
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    ASSERT_TRUE(X.SetMonitors({0, 0, 512, 768, 512, 0, 512, 768}));
    // The change comes from the X server as an event, so the program learns of it only while it
    // pumps.
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_DISPLAYCHANGE) > 0; }));
    EXPECT_EQ(ProgramMonitors(false), (std::vector<int>{0, 0, 512, 768, 512, 0, 512, 768}));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 512);   // the primary
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1024);
    MONITORINFO mi;
    GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
    EXPECT_EQ(mi.rcMonitor.Left, 512);
    // No flag set means that this is not the primary monitor, which is the one at x 0.
    EXPECT_EQ(mi.dwFlags, 0u);
}

TEST_F(WinX11Managed, TheWorkAreaIsTheRootsAndFollowsItsChanges)
{
    ASSERT_TRUE(PumpUntil([] { return X11HasWindowManager(); }));
    HWND h = ShowPlain("work", 100, 100, 200, 150);
    NotifyDisplayChange();
    EXPECT_EQ(ProgramMonitors(true), (std::vector<int>{0, 24, 1024, 720}));
    TRect wa;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &wa, 0);
    // The fourth number is the height: the bottom edge would be 744.
    EXPECT_EQ(Rect4(wa), "0,24,1024,720");
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    // Only the root's work area changes here, not the monitors, and that alone has to bring a
    // WM_DISPLAYCHANGE.
    X.SetRootWorkArea(0, 0, 1024, 700);
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_DISPLAYCHANGE) > 0; }));
    EXPECT_EQ(ProgramMonitors(true), (std::vector<int>{0, 0, 1024, 700}));
}

TEST_F(WinX11Managed, IconifyGoesThroughTheWindowManagerAndItsOwnIconifyReachesTheProgram)
{
    ASSERT_TRUE(PumpUntil([] { return X11HasWindowManager(); }));
    HWND h = ShowPlain("iconic", 100, 100, 200, 150);
    // The X side knows the window by its server id, not by its HWND.
    const unsigned long w = X11WindowOf(h);
    ShowWindow(h, SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return !X.Viewable(w); }));
    // at() throws on a property without values, where an index would read past the end.
    EXPECT_EQ(X.PropertyLongs(w, "WM_STATE").at(0), 3);   // IconicState
    ShowWindow(h, SW_RESTORE);
    // Waits for both sides: the server shows the window again and the program no longer takes it
    // for minimized.
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(w) && !IsIconic(h); }));
    // The window manager iconifies by itself (a click on its task bar): the program learns of it.
    X.RequestIconify(w);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(h); }));
    ShowWindow(h, SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return X.Viewable(w) && !IsIconic(h); }));
}

TEST_F(WinX11Clipboard, BothSelectionsBothWays)
{
    ShowPlain("clip", 100, 100, 200, 150);
    const std::string text = "剪贴板 clipboard";
    SetClipboardText(text);
    SetPrimarySelectionText(text + " primary");
    std::string got;
    // The condition never holds, so each call pumps until its time limit. The program owns the
    // selection and answers requests while it pumps; without this the reader would wait for an
    // answer that cannot come.
    auto pump = [] { PumpUntil([] { return false; }, 10); };
    ASSERT_TRUE(TForeignSelection::Read("CLIPBOARD", got, pump));
    EXPECT_EQ(got, text);
    ASSERT_TRUE(TForeignSelection::Read("PRIMARY", got, pump));
    // The two texts differ, so a mix-up of the selections would show.
    EXPECT_EQ(got, text + " primary");
    // The program reads its own selections without asking the server.
    EXPECT_EQ(GetClipboardText(), text);
    TForeignSelection other;
    // Another client now owns CLIPBOARD, so the program must ask it and not fall back on its own
    // earlier text. PRIMARY still belongs to the program and keeps its text.
    ASSERT_TRUE(other.Own("CLIPBOARD", "别的 other"));
    EXPECT_EQ(GetClipboardText(), "别的 other");
    EXPECT_EQ(GetPrimarySelectionText(), text + " primary");
}

TEST_F(WinX11Clipboard, FiveMegabytesBothWaysInChunks)
{
    ShowPlain("big", 100, 100, 200, 150);
    std::string big;
    // The current size goes into each line and makes it unlike the others, so a lost, repeated or
    // swapped chunk breaks the comparison.
    while (big.size() < 5 * 1024 * 1024)
        big += "剪贴板 clipboard line " + std::to_string(big.size()) + "\n";
    SetClipboardText(big);
    std::string got;
    ASSERT_TRUE(TForeignSelection::Read("CLIPBOARD", got, [] { PumpUntil([] { return false; }, 5); }, HangMs));
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes of
    // text.
    EXPECT_TRUE(got == big) << got.size() << " of " << big.size();
    TForeignSelection other;
    // The added "2" makes this text differ from the one the program set itself, so a stale copy
    // would not pass.
    ASSERT_TRUE(other.Own("CLIPBOARD", big + "2"));
    EXPECT_TRUE(GetClipboardText() == big + "2");
}

TEST_F(WinX11Clipboard, FilesGoToOtherProgramsAsFileListsAndComeBack)
{
    ShowPlain("files", 100, 100, 200, 150);
    SetClipboardFiles({"/tmp/a b.mp4", "/tmp/视频.avi"}, true);
    auto pump = [] { PumpUntil([] { return false; }, 10); };
    std::string got;
    ASSERT_TRUE(TForeignSelection::ReadAs("CLIPBOARD", "TARGETS", got, pump));
    EXPECT_NE(got.find("x-special/gnome-copied-files"), std::string::npos) << got;
    EXPECT_NE(got.find("text/uri-list"), std::string::npos) << got;
    ASSERT_TRUE(TForeignSelection::ReadAs("CLIPBOARD", "x-special/gnome-copied-files", got, pump));
    // The true passed to SetClipboardFiles appears as the "cut" line. Paths are percent-encoded by
    // UTF-8 byte: the space becomes %20 and 视 becomes %E8%A7%86. There is no line break after the
    // last file.
    EXPECT_EQ(got, "cut\nfile:///tmp/a%20b.mp4\nfile:///tmp/%E8%A7%86%E9%A2%91.avi");
    ASSERT_TRUE(TForeignSelection::ReadAs("CLIPBOARD", "text/uri-list", got, pump));
    // This form has no cut or copy mark, and each line ends in CR LF, the last one too.
    EXPECT_EQ(got, "file:///tmp/a%20b.mp4\r\nfile:///tmp/%E8%A7%86%E9%A2%91.avi\r\n");
    ASSERT_TRUE(TForeignSelection::Read("CLIPBOARD", got, pump));
    // A program that asks for text gets the plain paths, not encoded, one to a line.
    EXPECT_EQ(got, "/tmp/a b.mp4\n/tmp/视频.avi");
    // Text alone offers no files.
    SetClipboardText("text");
    EXPECT_FALSE(TForeignSelection::ReadAs("CLIPBOARD", "text/uri-list", got, pump));
    // Files another program put there, in either form; comments and other URIs are left out.
    struct TCase {
        const char* Target;
        const char* Data;
        std::vector<std::string> Files;
        bool Cut;
    } cases[] = {{"text/uri-list", "# copied\r\nfile:///tmp/x%20y\r\nhttp://host/z\r\nfile://localhost/tmp/w\r\n",
                  {"/tmp/x y", "/tmp/w"}, false},
                 {"x-special/gnome-copied-files", "cut\nfile:///tmp/q", {"/tmp/q"}, true},
                 {"x-special/gnome-copied-files", "copy\nfile:///tmp/r\nfile:///tmp/s", {"/tmp/r", "/tmp/s"}, false}};
    for (const TCase& c : cases) {
        TForeignSelection other;
        ASSERT_TRUE(other.Own("CLIPBOARD", c.Data, nullptr, c.Target));
        std::vector<std::string> files;
        // Starts as the opposite of what is expected, so the check below fails if the call leaves
        // it untouched.
        bool cut = !c.Cut;
        ASSERT_TRUE(GetClipboardFiles(files, cut)) << c.Data;
        // In the first case the "#" line and the http address drop out, %20 turns back into a
        // space, and the localhost in front of /tmp/w goes.
        EXPECT_EQ(files, c.Files) << c.Data;
        EXPECT_EQ(cut, c.Cut) << c.Data;
    }
    TForeignSelection plain;
    ASSERT_TRUE(plain.Own("CLIPBOARD", "just text"));
    std::vector<std::string> files;
    bool cut = false;
    EXPECT_FALSE(GetClipboardFiles(files, cut));
}

// A silent owner is waited for once, two seconds (a slow one answers within them); the text read does not ask
// it again for the older text type.
TEST_F(WinX11Clipboard, ASilentOwnerGivesNothingAfterTwoSecondsAskedOnceAndNoEventIsLost)
{
    HWND h = ShowPlain("silent", 100, 100, 200, 150);
    X.OwnSilently("CLIPBOARD");
    TX11Log log;
    log.Queued = false;
    log.Watch(h);
    // The post and the pointer move are both under way before the blocking read, which must not
    // swallow either of them.
    PostMessage(h, WM_USER + 9, 0, 0);
    X.MoveTo(150, 150);
    const int64_t start = int64_t(GetTickCount64());
    EXPECT_EQ(GetClipboardText(), "");
    const int64_t took = int64_t(GetTickCount64()) - start;
    // The lower bound leaves 50 ms below the two seconds for coarse ticks. The upper one stays
    // under two waits, 4000 ms, so asking the owner a second time would fail the test.
    EXPECT_GE(took, 1950);
    EXPECT_LT(took, 3900);
    // What arrived meanwhile is still there, in order.
    EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_USER + 9) == 1 && log.Count(WM_MOUSEMOVE) > 0; }));
}

TEST_F(WinX11Clipboard, UnknownTargetsAreRefusedAndLatin1AndForeignBytesAreConverted)
{
    ShowPlain("targets", 100, 100, 200, 150);
    SetClipboardText("é€ 剪");
    auto pump = [] { PumpUntil([] { return false; }, 10); };
    std::string got;
    // No image was offered, so the request has to be refused rather than answered with something
    // else.
    EXPECT_FALSE(TForeignSelection::ReadAs("CLIPBOARD", "image/png", got, pump));
    ASSERT_TRUE(TForeignSelection::ReadAs("CLIPBOARD", "STRING", got, pump));
    EXPECT_EQ(got, "\xE9? ?");   // Latin-1: what it cannot say becomes "?"
    ASSERT_TRUE(TForeignSelection::ReadAs("CLIPBOARD", "TARGETS", got, pump));
    EXPECT_NE(got.find("UTF8_STRING"), std::string::npos) << got;
    // Bytes from another client that are not UTF-8 show as U+FFFD each.
    TForeignSelection other;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape before it.
    ASSERT_TRUE(other.Own("CLIPBOARD", std::string("a\xFF\xFE" "b")));
    // Two bad bytes give two replacement characters, EF BF BD each, and the letters around them
    // survive.
    EXPECT_EQ(GetClipboardText(), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}
