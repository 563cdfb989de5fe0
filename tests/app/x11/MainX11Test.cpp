// The whole road on a private X server, by XTest clicks and keys alone: clips added through the real open
// dialog convert with "开始"; the selected row plays paused in the preview panel, "清空" gives the panel its
// own picture back; "退出" during a run ends the program at once with the outputs whole or absent; a file
// the add leaves out is named in a "提示" box that shows on the display; the open dialog's list shows a
// file's properties on Alt+Enter and its menu on a right click; a file whose video carries no picture leaves
// the panel's own picture, and its end (and a rewind that fails there) comes once.
#include "AppX11Support.h"
#include "ToolPictures.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

namespace {

// Where things lie in the main window's client area.
constexpr int PanelX = 592, PanelY = 121, PanelWidth = 210, PanelHeight = 135;  // the preview panel
constexpr int ClearX = 196, ClearY = 57;                                         // "清空" on the tool bar
constexpr int FirstRowX = 100, FirstRowY = 129;                                  // the job list's first row
constexpr int HelpMenuX = 133;                                                   // "帮助" on the menu bar
constexpr int PlayX = 608, PlayY = 304;                                          // "播放" under the panel

using tooltest::CommandOutput;
using tooltest::MeanDifference;
using tooltest::Quoted;

// A picture of `File` fitted into Width x Height (its aspect kept, centred on black), as 0xRRGGBB: the
// first one at or after `Seconds`, and of those the one `Index` pictures later; turned as its display matrix
// shows it unless `AsStored`.
std::vector<uint32_t> FramePixels(const std::string& File, double Seconds, int Width, int Height, int Index = 0,
                                  bool AsStored = false)
{
    const std::string size = std::to_string(Width) + ":" + std::to_string(Height);
    const std::string raw = CommandOutput("ffmpeg -v error -nostdin -ss " + std::to_string(Seconds) +
                                          (AsStored ? " -noautorotate" : "") + " -i " + Quoted(File) +
                                          " -frames:v 1 -vf " +
                                          Quoted("select=gte(n\\," + std::to_string(Index) + "),scale=" + size +
                                                 ":force_original_aspect_ratio=decrease,pad=" + size +
                                                 ":(ow-iw)/2:(oh-ih)/2:black") +
                                          " -f rawvideo -pix_fmt rgb24 -");
    return tooltest::Rgb24Pixels(raw);
}

// Whether `Shown` is nearer to `A` than to `B` where those two differ clearly (true when they do not).
bool NearerTo(const std::vector<uint32_t>& Shown, const std::vector<uint32_t>& A, const std::vector<uint32_t>& B)
{
    if (Shown.size() != A.size() || A.size() != B.size()) return false;
    const auto channel = [](uint32_t P, int Shift) { return int((P >> Shift) & 0xFF); };
    long toA = 0, toB = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        int apart = 0;
        for (int shift : {0, 8, 16}) apart = std::max(apart, std::abs(channel(A[i], shift) - channel(B[i], shift)));
        if (apart < 8) continue;
        for (int shift : {0, 8, 16}) {
            toA += std::abs(channel(Shown[i], shift) - channel(A[i], shift));
            toB += std::abs(channel(Shown[i], shift) - channel(B[i], shift));
        }
    }
    return toA <= toB;
}

class MainX11 : public TAppX11Fixture {
protected:
    std::string OutputFolder() const { return Home.Path + "/澜岳视频软件/输出"; }
    std::vector<uint32_t> Panel() { return Main.Pixels(PanelX, PanelY, PanelWidth, PanelHeight); }
    int AfterDoneActions() { return Occurrences(Program.Errors(), "open-folder refused"); }
};

TEST_F(MainX11, ThreeClipsConvertAndTheSelectedOneShowsItsFirstPicture)
{
    const std::vector<std::string> clips = {Clip("clip2.avi", "a.avi"), Clip("clip2.mp4", "b.mp4"),
                                            Clip("clip2.avi", "c.avi")};
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    // The panel's own picture, once it stays the same.
    std::vector<uint32_t> own;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = Panel();
        const bool same = now == own;
        own = now;
        return same;
    }));

    for (const std::string& clip : clips) ASSERT_TRUE(Main.AddFile(clip)) << clip << "\n" << Program.Errors();
    Main.Click(StartX, StartY);
    // The run ends with the after-done action (open the output folder, refused in test mode).
    ASSERT_TRUE(WaitFor([&] { return AfterDoneActions() > 0; })) << Program.Errors();
    const std::vector<std::string> outputs = FilesIn(OutputFolder());
    ASSERT_EQ(outputs.size(), 3u) << Program.Errors();
    for (const std::string& name : outputs) EXPECT_NEAR(ProbedSeconds(OutputFolder() + "/" + name), 2.0, 0.15) << name;

    // The first row selected: its first picture fitted into the panel, clearly nearer to it than to the
    // picture a second later (the scalers differ a little).
    Main.Click(FirstRowX, FirstRowY);
    const std::vector<uint32_t> first = FramePixels(clips[0], 0, PanelWidth, PanelHeight);
    const std::vector<uint32_t> later = FramePixels(clips[0], 1, PanelWidth, PanelHeight);
    std::vector<uint32_t> shown;
    EXPECT_TRUE(WaitFor([&] {
        shown = Panel();
        return MeanDifference(shown, first) < 14;
    })) << MeanDifference(shown, first) << "\n" << Program.Errors();
    EXPECT_LT(MeanDifference(shown, first) + 4, MeanDifference(shown, later));
    if (const char* shot = std::getenv("MAIN_X11_SHOT")) {
        EXPECT_TRUE(X.SaveRootPng(shot)) << shot;
    }

    // "清空": the panel shows its own picture again.
    Main.Click(ClearX, ClearY);
    EXPECT_TRUE(WaitFor([&] { return Panel() == own; })) << Program.Errors();
    EXPECT_EQ(AfterDoneActions(), 1);
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

TEST_F(MainX11, QuitDuringARunEndsAtOnceWithTheOutputsWholeOrAbsent)
{
    // Forty clips queued in one add, converted one at a time (the default): the run lasts well past the quit
    // even when a loaded machine makes the menu slow to answer, as it slows the conversions too.
    constexpr int Clips = 40;
    const std::string clips = Home.Path + "/clips";
    ASSERT_EQ(mkdir(clips.c_str(), 0755), 0);
    for (int i = 0; i < Clips; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/clip%02d.avi", i);
        ASSERT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/clip10.avi", clips + name));
    }
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    ASSERT_TRUE(Main.AddAllFilesOf(clips, Clips, HangMs)) << Program.Errors();
    Main.Click(StartX, StartY);
    // Under way: the first output holds data.
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& name : FilesIn(OutputFolder()))
            if (std::ifstream(OutputFolder() + "/" + name, std::ios::ate).tellg() > 4096) return true;
        return false;
    })) << Program.Errors();

    // "文件", "退出": the program ends by itself, without the run's end (it has minutes to go).
    ASSERT_TRUE(Main.FileMenuLast());
    const auto quit = std::chrono::steady_clock::now();
    EXPECT_EQ(Program.WaitForExit(HangMs), 0) << Program.Errors();
    std::printf("exit after %lld ms\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - quit).count()));
    EXPECT_EQ(AfterDoneActions(), 0);
    // The broken-off output is whole up to the stop; the outputs of tasks that never started are absent.
    const std::vector<std::string> outputs = FilesIn(OutputFolder());
    EXPECT_GE(outputs.size(), 1u);
    EXPECT_LT(outputs.size(), size_t(Clips)) << "the run was broken off";
    for (const std::string& name : outputs) {
        const double seconds = ProbedSeconds(OutputFolder() + "/" + name);
        EXPECT_GT(seconds, 0) << name;
        EXPECT_LT(seconds, 10.2) << name;
    }
}

// A file that is no media: the add leaves it out and says so in one "提示" box on the display, over the
// main window; Enter closes it, and the next add works as before.
TEST_F(MainX11, AnAddThatLeavesAFileOutShowsItsBox)
{
    const std::string notes = Home.Path + "/notes.mp4";
    std::ofstream(notes) << "no media";
    const std::string clip = Clip("clip2.mp4", "a.mp4");
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    ASSERT_TRUE(Main.ChooseInOpenDialog(notes)) << Program.Errors();
    TWindowBox box;
    ASSERT_TRUE(FindWindow(X, "提示", box)) << Program.Errors();
    EXPECT_TRUE(X.Viewable(box.Id));
    EXPECT_GT(box.Width, 100);
    // The box lies over the main window and is painted (more than its background).
    EXPECT_LT(box.X, Main.Box.X + Main.Box.Width);
    EXPECT_GT(box.X + box.Width, Main.Box.X);
    EXPECT_TRUE(WaitFor([&] {
        X.Sync();
        const std::vector<uint32_t> p = X.Pixels(0, box.X, box.Y, box.Width, box.Height);
        return std::set<uint32_t>(p.begin(), p.end()).size() > 4;
    }));
    if (const char* shot = std::getenv("MAIN_X11_SKIP_SHOT")) {
        EXPECT_TRUE(X.SaveRootPng(shot)) << shot;
    }
    EXPECT_EQ(Occurrences(Program.Errors(), "***File load error: "), 1) << "the log keeps its lines";
    X.Tap(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(box.Id); }));
    EXPECT_EQ(Occurrences(Program.Errors(), "***Can do convert."), 0);
    EXPECT_TRUE(Main.AddFile(clip)) << Program.Errors();
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// The open dialog's file list speaks the program's language: Alt+Enter on a file opens its properties
// window, titled "clip.mp4 属性", as the context menu's last entry does; the context menu itself opens on a
// right click. The screen is left in the build tree with each window shown (shell_properties.png,
// shell_menu.png).
TEST_F(MainX11, AltEnterInTheOpenDialogShowsAFilesPropertiesAndARightClickItsMenu)
{
    const std::string folder = Home.Path + "/clips";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Clip("clip2.mp4", "clips/clip.mp4");
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    TWindowBox dialog;
    int dx = 0, dy = 0;
    ASSERT_TRUE(Main.TypeInOpenDialog(0, folder, dialog, dx, dy)) << Program.Errors();
    auto list = [&] { return X.Pixels(0, dx + 10, dy + 40, 430, 170); };
    const std::vector<uint32_t> before = list();
    X.Tap(XK_Return);
    std::vector<uint32_t> shown = before;
    ASSERT_TRUE(WaitFor([&] { return list() != before; }));
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = list();
        const bool same = now == shown;
        shown = now;
        return same;
    }));
    // The folder's one file, selected (a click into the list, Home); Alt+Enter.
    const int rowX = dx + TMainWindowDriver::ListRowX, rowY = dy + TMainWindowDriver::ListRowY;
    X.MoveTo(rowX, rowY);
    X.Click();
    X.Tap(XK_Home);
    X.Key(XK_Alt_L, true);
    X.Tap(XK_Return);
    X.Key(XK_Alt_L, false);
    TWindowBox props;
    ASSERT_TRUE(FindWindow(X, "clip.mp4 属性", props, 10000)) << Program.Errors();
    EXPECT_TRUE(X.Viewable(dialog.Id)) << "the dialog stays open";
    ASSERT_TRUE(WaitFor([&] {
        X.Sync();
        const std::vector<uint32_t> p = X.Pixels(0, props.X, props.Y, props.Width, props.Height);
        return std::set<uint32_t>(p.begin(), p.end()).size() > 4;
    }));
    EXPECT_TRUE(X.SaveRootPng(std::string(TEST_BINARY_DIR) + "/shell_properties.png"));
    X.Tap(XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(props.Id); }));

    // A right click in the list with the file selected: a new window, the menu, opens at the pointer.
    std::set<unsigned long> windows;
    for (const TWindowBox& b : ViewableTopLevels(X))
        windows.insert(b.Id);
    X.MoveTo(rowX, rowY);
    X.Click(3);
    TWindowBox menu;
    ASSERT_TRUE(WaitFor([&] {
        for (const TWindowBox& b : ViewableTopLevels(X))
            if (!windows.count(b.Id) && b.Height > 40 && std::abs(b.X - rowX) < 20 && std::abs(b.Y - rowY) < 20) {
                menu = b;
                X.Sync();
                const std::vector<uint32_t> p = X.Pixels(0, b.X, b.Y, b.Width, b.Height);
                return std::set<uint32_t>(p.begin(), p.end()).size() > 4;
            }
        return false;
    })) << Program.Errors();
    EXPECT_TRUE(X.SaveRootPng(std::string(TEST_BINARY_DIR) + "/shell_menu.png"));
    X.Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(menu.Id); }));
    X.Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(dialog.Id); }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// The settings file is a link to a device node in a private folder, or a FIFO: the window comes up with
// the defaults, a settings change ("选项", "确定") is kept in memory, the node, the link and the FIFO stay as
// they were, and the log says once why nothing is written.
TEST_F(MainX11, ASettingsFileThatIsNoFileIsNeverWrittenAndNeverWaitedFor)
{
    const std::string ini = Home.Path + "/.config/澜岳视频软件/option.ini";
    const std::string node = Home.Path + "/private/node";
    ASSERT_EQ(std::system(("mkdir -p '" + Home.Path + "/.config/澜岳视频软件' '" + Home.Path + "/private'").c_str()), 0);
    auto state = [](const std::string& Path) {
        struct stat st {};
        if (lstat(Path.c_str(), &st) != 0) return std::string("missing");
        std::string s = std::to_string(st.st_mode) + "/" + std::to_string(st.st_rdev) + "/" + std::to_string(st.st_size);
        char target[4096];
        if (const ssize_t n = readlink(Path.c_str(), target, sizeof target); n > 0) s += "->" + std::string(target, size_t(n));
        return s;
    };
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to a device node");
        unlink(ini.c_str());
        unlink(node.c_str());
        if (fifo) {
            ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
        } else {
            // Only root may make a node; others link to the system's null device.
            if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                ASSERT_EQ(symlink("/dev/null", node.c_str()), 0);
            }
            ASSERT_EQ(symlink(node.c_str(), ini.c_str()), 0);
        }
        const std::string before = state(ini) + ";" + state(node);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(Program.Start(Home.Path));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        std::printf("window after %lld ms\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - started).count()));
        // "选项" on the tool bar, then Enter: the options dialog's "确定" writes the section.
        Main.Click(284, 57);
        TWindowBox options;
        ASSERT_TRUE(FindWindow(X, "选项", options)) << Program.Errors();
        X.Tap(XK_Return);
        EXPECT_TRUE(WaitFor([&] { return !X.Viewable(options.Id); }));
        EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
        EXPECT_EQ(state(ini) + ";" + state(node), before);
        const std::string errors = Program.Errors();
        EXPECT_EQ(Occurrences(errors, "***Cannot write option.ini: "), 1) << errors;
        EXPECT_EQ(Occurrences(errors, fifo ? "(a FIFO)" : "(a symbolic link to a character device)"), 1) << errors;
    }
}


// The pixels of the panel outside the picture fitted into it: rows `Top` and `Bottom` high above and below,
// columns `Side` wide left and right.
bool BandsBlack(const std::vector<uint32_t>& Panel, int Top, int Bottom, int Side)
{
    if (Panel.size() != size_t(PanelWidth) * PanelHeight) return false;
    for (int y = 0; y < PanelHeight; ++y)
        for (int x = 0; x < PanelWidth; ++x) {
            const bool band = y < Top || y >= PanelHeight - Bottom || x < Side || x >= PanelWidth - Side;
            if (band && (Panel[size_t(y) * PanelWidth + x] & 0xFFFFFF) != 0) return false;
        }
    return true;
}

// The paused preview on X: the bands beside a picture of another shape are black, whatever lay there
// before (the panel's own picture, the previous file, a closed dialog, a window that covered it), and a
// paused picture comes back whole when it is uncovered.
TEST_F(MainX11, ThePlayerPanelShowsBlackBandsAndNothingStale)
{
    // 320x120 fits the 210x135 panel as 210x78 (28 and 29 rows above and below); 320x240 as 180x135 (15
    // columns each side).
    const std::string wide = Home.Path + "/wide.mp4";
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=320x120:rate=25 -t 2 -pix_fmt yuv420p " + Quoted(wide)).c_str()), 0);
    const std::string narrow = Clip("clip2.avi", "narrow.avi");
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    for (const std::string& clip : {wide, narrow}) ASSERT_TRUE(Main.AddFile(clip)) << clip << "\n" << Program.Errors();

    // A paused open shows the file's first two pictures as they fall due and holds the second: the panel
    // has settled once it shows that one (nearer to it than to the first where the two differ) and stays
    // the same.
    const auto settled = [&](const std::string& File, std::vector<uint32_t>& Shown) {
        const std::vector<uint32_t> first = FramePixels(File, 0, PanelWidth, PanelHeight);
        const std::vector<uint32_t> held = FramePixels(File, 0, PanelWidth, PanelHeight, 1);
        std::vector<uint32_t> last;
        const bool done = WaitFor([&] {
            Shown = Panel();
            const bool same = Shown == last;
            last = Shown;
            return same && MeanDifference(Shown, held) < 14 && NearerTo(Shown, held, first);
        });
        if (!done)
            ADD_FAILURE() << "the panel against the held picture: " << MeanDifference(Shown, held)
                          << ", against the first: " << MeanDifference(Shown, first);
        return done;
    };
    const auto shot = [&](const char* Name) {
        if (const char* folder = std::getenv("MAIN_X11_SHOTS")) X.SaveRootPng(std::string(folder) + "/" + Name + ".png");
    };

    struct TCase {
        const std::string* File;
        int Row;
        int Top, Bottom, Side;
    };
    for (const TCase& c : {TCase{&wide, 0, 28, 28, 0}, TCase{&narrow, 1, 0, 0, 15}}) {
        SCOPED_TRACE(*c.File);
        Main.Click(FirstRowX, FirstRowY + c.Row * RowHeight);
        std::vector<uint32_t> shown;
        ASSERT_TRUE(settled(*c.File, shown)) << Program.Errors();
        shot(c.Row == 0 ? "wide" : "narrow");
        EXPECT_TRUE(BandsBlack(shown, c.Top, c.Bottom, c.Side));

        // Covered by another program's window, over a band and part of the picture, then uncovered.
        const unsigned long cover = X.MapForeignWindow(Main.Left + PanelX - 20, Main.Top + PanelY + 10, 150, 90);
        X.DrawBars(cover, 150, 90);
        X.Destroy(cover);
        std::vector<uint32_t> again;
        EXPECT_TRUE(WaitFor([&] { return (again = Panel()) == shown; }))
            << MeanDifference(again, shown) << "\n" << Program.Errors();
        shot(c.Row == 0 ? "wide-uncovered" : "narrow-uncovered");
    }

    // The About box over the panel, closed: the panel as it was.
    const std::vector<uint32_t> before = Panel();
    TWindowBox menu;
    ASSERT_TRUE(Main.OpenMenu(HelpMenuX, 11, menu));
    ASSERT_TRUE(Main.ClickMenuRow(menu, -1, 20));
    TWindowBox about;
    ASSERT_TRUE(FindWindow(X, "关于", about)) << Program.Errors();
    shot("about");
    X.SendDeleteWindow(about.Id);
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(about.Id); }));
    std::vector<uint32_t> after;
    EXPECT_TRUE(WaitFor([&] { return (after = Panel()) == before; }))
        << MeanDifference(after, before) << "\n" << Program.Errors();
    shot("about-closed");
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// A phone's portrait clip, stored on its side with a display matrix that turns it: the paused preview shows
// it upright (as the ffmpeg tool turns it), 110x135 in the middle of the panel between black bands, not on
// its side.
TEST_F(MainX11, APortraitClipShowsUprightInThePlayerPanel)
{
    const std::string clip = Clip("turned/phone90.mp4", "phone.mp4");
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    ASSERT_TRUE(Main.AddFile(clip)) << clip << "\n" << Program.Errors();
    Main.Click(FirstRowX, FirstRowY);

    // The paused open holds the second picture: the panel has settled once it shows that one and stays the
    // same.
    const std::vector<uint32_t> held = FramePixels(clip, 0, PanelWidth, PanelHeight, 1);
    const std::vector<uint32_t> sideways = FramePixels(clip, 0, PanelWidth, PanelHeight, 1, true);
    std::vector<uint32_t> shown, last;
    EXPECT_TRUE(WaitFor([&] {
        shown = Panel();
        const bool same = shown == last;
        last = shown;
        return same && MeanDifference(shown, held) < 14;
    })) << "the panel against the upright picture: " << MeanDifference(shown, held)
        << ", against the picture on its side: " << MeanDifference(shown, sideways) << "\n"
        << Program.Errors();
    EXPECT_GT(MeanDifference(shown, sideways), MeanDifference(shown, held) + 25);
    // 144x176 fits the 210x135 panel as 110x135: 50 columns each side.
    EXPECT_TRUE(BandsBlack(shown, 0, 0, 50));
    if (const char* folder = std::getenv("MAIN_X11_SHOTS")) X.SaveRootPng(std::string(folder) + "/portrait.png");
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// A transport stream whose program table declares a video stream that carries no packet (a recording that
// lost its picture) in the preview panel, played to its end, with a sound device and without one (the
// audio driver named does not exist): without sound the rewind at the end has only the empty video to seek
// by and fails. The failed rewind used to end the preview again and rewind again, "error while seeking" and
// "End" some eighty times a second for ever, and the player's host, never drawn into, covered the panel
// with a white block. The end comes once, the failure is logged once, the log then stays as it is while the
// program handles the pointer, and the panel shows its own picture, as with no file.
TEST_F(MainX11, AFileWhoseVideoCarriesNothingEndsOnceAndLeavesThePanelsOwnPicture)
{
    const struct {
        const char* AudioDriver;
        int SeekFailures;
    } cases[] = {{"dummy", 0}, {"nonesuch", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.AudioDriver);
        const std::string clip = Clip("streams/ts_no_video.ts", std::string(c.AudioDriver) + ".ts");
        ASSERT_TRUE(Program.Start(Home.Path, [&] { return setenv("SDL_AUDIODRIVER", c.AudioDriver, 1) == 0; }));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        const std::vector<uint32_t> own = Main.StillPixels(PanelX, PanelY, PanelWidth, PanelHeight);

        // The row added opens paused in the panel; "播放" plays it to its end. (Without a sound device there is
        // nothing to present, and the end may come before the click: the click then finds the preview at rest
        // and leaves it so.)
        ASSERT_TRUE(Main.AddFile(clip)) << Program.Errors();
        ASSERT_TRUE(WaitFor([&] { return Occurrences(Program.Errors(), "\nPlay\n") > 0; })) << Program.Errors();
        Main.Click(PlayX, PlayY);
        X.MoveTo(0, 0);
        const auto lines = [&](const std::string& ALine) { return Occurrences(Program.Errors(), ALine); };
        ASSERT_TRUE(WaitFor([&] { return lines("\nEnd\n") > 0 && lines("error while seeking") >= c.SeekFailures; }))
            << Program.Errors();

        // At rest: what the log holds stays the same while the program handles the pointer twice.
        ASSERT_TRUE(Main.Handled()) << Program.Errors();
        const std::string atRest = Program.Errors();
        ASSERT_TRUE(Main.Handled() && Main.Handled()) << Program.Errors();
        EXPECT_EQ(Program.Errors(), atRest);
        EXPECT_EQ(lines("\nEnd\n"), 1) << Program.Errors();
        EXPECT_EQ(lines("error while seeking"), c.SeekFailures) << Program.Errors();
        std::vector<uint32_t> shown;
        EXPECT_TRUE(WaitFor([&] { return (shown = Panel()) == own; })) << MeanDifference(shown, own);
        if (const char* folder = std::getenv("MAIN_X11_SHOTS")) {
            X.SaveRootPng(std::string(folder) + "/no-video-" + c.AudioDriver + ".png");
        }
        EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
    }
}

// A file whose video carries nothing (a transport stream whose program table declares a video stream without
// a packet) leaves every thread of the program at rest at its end, selected (opened paused in the preview
// panel) and played ("播放": to its end, where the preview pauses and rewinds), with a sound device and
// without one, as a file with pictures does at its end: the threads beside the UI thread use next to no
// processor time over a few seconds, and the end is announced once. (The read thread and the video decoder used to pass an
// end mark back and forth every 10 ms for ever.) MAIN_X11_REST_SECONDS sets the seconds measured (3).
TEST_F(MainX11, AFileWithoutPicturesLeavesEveryThreadAtRestSelectedAndPlayed)
{
    // The file with pictures is the reference at its end; selected, it is only measured.
    const struct {
        const char* Fixture;
        const char* AudioDriver;
        bool SelectedAtRest;
    } cases[] = {{"streams/ts_no_video.ts", "dummy", true},
                 {"streams/ts_no_video.ts", "nonesuch", true},
                 {"clip2.mp4", "dummy", false}};
    const char* seconds = std::getenv("MAIN_X11_REST_SECONDS");
    const int window = seconds && std::atoi(seconds) > 0 ? std::atoi(seconds) : 3;
    // A tick now and then (a thread woken by the X server, a timer of the libraries) is rest; the end mark
    // passed back and forth used several a second.
    constexpr long AtRest = 1;
    for (const auto& c : cases) {
        const std::string trace = std::string(c.Fixture) + " " + c.AudioDriver;
        SCOPED_TRACE(trace);
        const std::string name = c.Fixture;
        const std::string clip = Clip(name, std::string(c.AudioDriver) + "-" + name.substr(name.rfind('/') + 1));
        ASSERT_TRUE(Program.Start(Home.Path, [&] { return setenv("SDL_AUDIODRIVER", c.AudioDriver, 1) == 0; }));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        const auto lines = [&](const std::string& ALine) { return Occurrences(Program.Errors(), ALine); };

        ASSERT_TRUE(Main.AddFile(clip)) << Program.Errors();
        ASSERT_TRUE(WaitFor([&] { return lines("\nPlay\n") > 0; })) << Program.Errors();
        if (c.SelectedAtRest) {
            ASSERT_TRUE(Main.Settled(120000)) << Program.Errors();
        } else {
            ASSERT_TRUE(Main.Handled()) << Program.Errors();
        }
        const long selected = TicksBesideTheUIThread(Program.Pid(), window).Others;

        Main.Click(PlayX, PlayY);
        X.MoveTo(0, 0);
        ASSERT_TRUE(WaitFor([&] { return lines("\nEnd\n") > 0; })) << Program.Errors();
        ASSERT_TRUE(Main.Settled(120000)) << Program.Errors();
        const long played = TicksBesideTheUIThread(Program.Pid(), window).Others;

        std::printf("%s: ticks beside the UI thread in %d s: selected %ld, played %ld\n", trace.c_str(), window,
                    selected, played);
        if (c.SelectedAtRest) {
            EXPECT_LE(selected, AtRest) << "selected";
        }
        EXPECT_LE(played, AtRest) << "played";
        EXPECT_EQ(lines("\nEnd\n"), 1) << Program.Errors();
        EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
    }
}

// 500 queued clips, 8 at once: the window stays live during the run. The first two rows are one-second
// clips, the others ten minutes each (one file under 498 names), so once the first two are converted
// whole the run is surely under way, however fast the machine: "暂停" then turns into "继续", "继续" back
// into "暂停", and "停止" ends the run ("清空" and "开始" usable again). The rows converted whole show
// "100%"; the rows not done when "停止" was clicked stay not done: no whole output, no "100%". How long
// each click took to show goes to the test's output.
TEST_F(MainX11, PauseAndStopActDuringARunOfFiveHundredRows)
{
    constexpr int Rows = 500, ShortRows = 2, LongLoops = 600;
    const std::string clips = Home.Path + "/clips", out = Home.Path + "/out";
    const std::string one = Home.Path + "/one.mp4", longClip = Home.Path + "/long.mp4";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(clips) + " " + Quoted(out) +
                           " && ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=320x240:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 "
                           "-ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac " + Quoted(one) +
                           " && ffmpeg -hide_banner -nostdin -loglevel error -y -stream_loop " +
                           std::to_string(LongLoops - 1) + " -i " + Quoted(one) + " -c copy " +
                           Quoted(longClip))
                              .c_str()),
              0);
    const double longSeconds = ProbedSeconds(longClip);
    ASSERT_GE(longSeconds, LongLoops);
    // Row r holds clip (Rows - 1 - r): the add takes the folder's files from the last name on.
    auto clipOfRow = [&](int Row) {
        char name[32];
        std::snprintf(name, sizeof name, "/clip%03d.mp4", Rows - 1 - Row);
        return std::string(name);
    };
    for (int row = 0; row < Rows; ++row) {
        const std::string path = clips + clipOfRow(row);
        if (row < ShortRows)
            ASSERT_TRUE(CopyFile(one, path));
        else
            ASSERT_EQ(link(longClip.c_str(), path.c_str()), 0) << path;
    }
    // 8 at once, nothing after the run, outputs in their own folder.
    const std::string config = Home.Path + "/.config/澜岳视频软件";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(config)).c_str()), 0);
    std::ofstream(config + "/option.ini") << "[OutPath]\nOutPath=" << out << "\n[Skin]\nSetSkin=0\n[Options]\n"
                                          << "Thread_Count=8\nAfter_Done=3\nThread_Priority=3\nOverwrite_File=1\n"
                                          << "Show_Preview=0\n";
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();

    constexpr int PauseX = 724, PauseY = 366, StopX = 724, StopY = 424, ButtonW = 96, ButtonH = 52;
    constexpr int StartLeft = 592, StartTop = 366, StartW = 125, StartH = 111;
    constexpr int ClearLeft = ClearX - 35, ClearTop = ClearY - 30, ClearW = 70, ClearH = 60;
    auto pointAtPause = [&] { X.MoveTo(Main.Left + PauseX + ButtonW / 2, Main.Top + PauseY + ButtonH / 2); };
    auto pointAside = [&] { X.MoveTo(Main.Left + 10, Main.Top + 470); };
    auto pauseButton = [&] { return Main.Pixels(PauseX, PauseY, ButtonW, ButtonH); };
    auto clearButton = [&] { return Main.Pixels(ClearLeft, ClearTop, ClearW, ClearH); };
    auto startButton = [&] { return Main.Pixels(StartLeft, StartTop, StartW, StartH); };

    pointAside();
    const std::vector<uint32_t> clearOff = Main.StillPixels(ClearLeft, ClearTop, ClearW, ClearH);
    ASSERT_TRUE(Main.AddAllFilesOf(clips, Rows, 600000)) << Program.Errors();
    // The window has shown the add's end once "清空" is on; then "暂停"'s idle look under the pointer.
    ASSERT_TRUE(WaitFor([&] { return clearButton() != clearOff; })) << Program.Errors();
    pointAtPause();
    const std::vector<uint32_t> pauseOff = Main.StillPixels(PauseX, PauseY, ButtonW, ButtonH);
    Main.Click(StartX, StartY);
    pointAtPause();
    // "暂停" turned on by the start, under the pointer.
    ASSERT_TRUE(WaitFor([&] { return pauseButton() != pauseOff; })) << Program.Errors();
    const std::vector<uint32_t> pauseLook = Main.StillPixels(PauseX, PauseY, ButtonW, ButtonH);
    const std::vector<uint32_t> clearRunning = Main.StillPixels(ClearLeft, ClearTop, ClearW, ClearH);
    const std::vector<uint32_t> startRunning = Main.StillPixels(StartLeft, StartTop, StartW, StartH);

    // The run is under way, 8 conversions at once, once the two short clips of the first rows are converted
    // whole. An output takes its final name only once its conversion has ended.
    auto outputOf = [&](int Row) { return out + clipOfRow(Row); };
    auto ended = [&](int Row) { return access(outputOf(Row).c_str(), F_OK) == 0; };
    auto wholeOutput = [&](int Row) {
        return ended(Row) && std::fabs(ProbedSeconds(outputOf(Row)) - (Row < ShortRows ? 1.0 : longSeconds)) < 0.1;
    };
    ASSERT_TRUE(WaitFor([&] { return wholeOutput(0) && wholeOutput(1); }, 600000)) << Program.Errors();

    // A click, then the time until Shown holds; -1 when it does not before a hang's deadline.
    auto clickUntil = [&](int CX, int CY, const std::function<bool()>& Shown) {
        const auto t0 = std::chrono::steady_clock::now();
        Main.Click(CX, CY);
        bool shown = false;
        while (!(shown = Shown()) && std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(HangMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        return shown ? ms : -1;
    };
    // "继续": a look of its own once the button has settled (a pressed look of "暂停" passes).
    const double pauseMs = clickUntil(PauseX + ButtonW / 2, PauseY + ButtonH / 2, [&] {
        const std::vector<uint32_t> now = pauseButton();
        return now != pauseLook && now != pauseOff;
    });
    ASSERT_GE(pauseMs, 0) << "\"暂停\" showed nothing\n" << Program.Errors();
    const std::vector<uint32_t> resumeLook = Main.StillPixels(PauseX, PauseY, ButtonW, ButtonH);
    EXPECT_NE(resumeLook, pauseLook) << "\"继续\" did not stay";
    if (const char* shot = std::getenv("MAIN_X11_SHOT")) {
        EXPECT_TRUE(X.SaveRootPng(std::string(shot) + ".paused.png"));
    }
    const double resumeMs =
        clickUntil(PauseX + ButtonW / 2, PauseY + ButtonH / 2, [&] { return pauseButton() == pauseLook; });
    EXPECT_GE(resumeMs, 0) << "\"继续\" did not give \"暂停\" back";

    // "停止" in the middle of the run: the rows in view after the first two are still being converted or
    // waiting (a ten-minute clip takes far longer than the clicks so far).
    constexpr int RowsInView = 11;
    std::set<int> finished;
    for (int row = 0; row < RowsInView; ++row)
        if (ended(row))
            finished.insert(row);
    ASSERT_EQ(finished, (std::set<int>{0, 1})) << "the run went past the first rows before \"停止\"";
    pointAside();
    const double stopMs = clickUntil(StopX + ButtonW / 2, StopY + ButtonH / 2, [&] {
        pointAside();
        return clearButton() != clearRunning && startButton() != startRunning;
    });
    if (const char* shot = std::getenv("MAIN_X11_SHOT")) {
        EXPECT_TRUE(X.SaveRootPng(std::string(shot) + ".stop.png"));
    }
    ASSERT_GE(stopMs, 0) << "the run did not end after \"停止\"\n" << Program.Errors();
    std::printf("pause_ms %.0f resume_ms %.0f stop_ms %.0f\n", pauseMs, resumeMs, stopMs);

    // The add left the last row selected and in view: the scroll bar's thumb, dragged from the bottom of its
    // track to the top, brings the first rows into view. The progress cell (inside the grid lines) of a
    // clip converted whole is the picture of "100%".
    constexpr int ThumbX = 567, ThumbBottomY = 278;
    X.MoveTo(Main.Left + ThumbX, Main.Top + ThumbBottomY);
    X.Button(1, true);
    for (int y = ThumbBottomY; y >= 60; y -= 20)
        X.MoveTo(Main.Left + ThumbX, Main.Top + y);
    X.Button(1, false);
    pointAside();
    const std::vector<uint32_t> hundred = tooltest::Rgb24Pixels(
        CommandOutput("convert " + Quoted(std::string(TEST_GOLDEN_DIR) + "/app/progress_100.png") + " -depth 8 rgb:-"));
    ASSERT_EQ(hundred.size(), size_t(ProgressW * ProgressH));
    auto progressCell = [&](int Row) {
        return Main.Pixels(ProgressX, ProgressY + Row * RowHeight, ProgressW, ProgressH);
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            return MeanDifference(progressCell(0), hundred) < 1.5 && MeanDifference(progressCell(1), hundred) < 1.5;
        }))
        << MeanDifference(progressCell(0), hundred) << " " << MeanDifference(progressCell(1), hundred);
    if (const char* shot = std::getenv("MAIN_X11_SHOT")) {
        EXPECT_TRUE(X.SaveRootPng(std::string(shot) + ".first-rows.png"));
    }
    // The rows converted whole show "100%"; the others, stopped part of the way or never begun, were not
    // converted whole and show something else.
    for (int row = 0; row < RowsInView; ++row) {
        const double difference = MeanDifference(progressCell(row), hundred);
        if (finished.count(row)) {
            EXPECT_LT(difference, 1.5) << "row " << row << " converted whole";
            EXPECT_TRUE(wholeOutput(row)) << "row " << row;
        } else {
            EXPECT_GT(difference, 5) << "row " << row << " not done when \"停止\" was clicked";
            EXPECT_FALSE(wholeOutput(row)) << "row " << row << " not done when \"停止\" was clicked";
        }
    }

    // The run ended before its end: far from all of the clips written.
    EXPECT_LT(FilesIn(out).size(), size_t(Rows));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

}  // namespace
