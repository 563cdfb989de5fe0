// A long add on a private X server: a folder of 10,000 entries (4,000 clips, the rest no media) added with
// "添加整个目录". While it runs the window paints what another window uncovers, shows how many files it
// has looked at, and Escape ends it with the rows added so far kept.
#include "AppX11Support.h"

#include <sys/stat.h>

#include <chrono>

namespace {

constexpr int Entries = 10000, Clips = 4000;
// Where things lie in the main window's client area.
constexpr int CountLeft = 336, CountTop = 40, CountW = 480, CountH = 30; // the add's count
constexpr int CoverLeft = 40, CoverTop = 380, CoverW = 300, CoverH = 80; // over the output settings
constexpr int ListLeft = 5, ListTop = 99, ListW = 570, ListH = 260;      // the job list or splash

class MainX11LongAdd : public TAppX11Fixture {
protected:
    std::vector<uint32_t> Progress() { return Main.Pixels(CountLeft, CountTop, CountW, CountH); }
    std::vector<uint32_t> Covered() { return Main.Pixels(CoverLeft, CoverTop, CoverW, CoverH); }
    std::vector<uint32_t> List() { return Main.Pixels(ListLeft, ListTop, ListW, ListH); }
};

TEST_F(MainX11LongAdd, TheWindowPaintsCountsAndEndsOnEscape)
{
    // The folder sorts next to the program's settings folder (".config") in the home folder, so the folder
    // chooser reaches it with End (the home folder), Right (opened) and Down twice.
    const std::string folder = Home.Path + "/0-many";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string tiny = Home.Path + "/tiny.avi";
    ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc=size=160x120:rate=25:duration=0.2 -c:v mpeg4 '" +
                           tiny + "'")
                              .c_str()),
              0);
    const std::string clip = ReadFile(tiny);
    ASSERT_FALSE(clip.empty());
    for (int i = 0; i < Entries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%05d.%s", i, i % 5 < 2 ? "avi" : "txt");
        std::ofstream(folder + name, std::ios::binary) << (i % 5 < 2 ? clip : std::string("no media"));
    }
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    X.MoveTo(0, 0);
    const std::vector<uint32_t> idle = Main.StillPixels(CountLeft, CountTop, CountW, CountH);
    const std::vector<uint32_t> covered = Main.StillPixels(CoverLeft, CoverTop, CoverW, CoverH);
    const std::vector<uint32_t> splash = Main.StillPixels(ListLeft, ListTop, ListW, ListH);

    // "添加", "添加整个目录", the folder chosen by keys.
    TWindowBox menu, dialog;
    ASSERT_TRUE(Main.OpenMenu(44, 57, menu));
    ASSERT_TRUE(Main.ClickMenuRow(menu, 2, menu.Height / 3));
    ASSERT_TRUE(FindWindow(X, "选择目录", dialog, 10000)) << Program.Errors();
    for (unsigned long key : {XK_End, XK_Right, XK_Down, XK_Down})
        X.Tap(key);
    X.Tap(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(dialog.Id); }, 10000));
    X.MoveTo(0, 0);

    // Under way: the count shows and goes up, the rows added so far show in the list.
    std::vector<uint32_t> count;
    ASSERT_TRUE(WaitFor([&] { return (count = Progress()) != idle; }, HangMs)) << Program.Errors();
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto now = Progress();
            return now != count && now != idle;
        },
        HangMs));
    EXPECT_TRUE(WaitFor([&] { return List() != splash && Progress() != idle; }, HangMs));
    if (const char* folderShots = std::getenv("MAIN_X11_SHOTS")) {
        // The screen, and the main window alone as docs/screenshots keeps it.
        const std::string screen = std::string(folderShots) + "/add-progress-screen.png";
        X.SaveRootPng(screen);
        const std::string crop = std::to_string(Main.Box.Width) + "x" + std::to_string(Main.Box.Height) + "+" +
                                 std::to_string(Main.Box.X) + "+" + std::to_string(Main.Box.Y);
        EXPECT_EQ(std::system(
                      ("convert '" + screen + "' -crop " + crop + " +repage '" + folderShots + "/add-in-progress.png'")
                          .c_str()),
                  0);
    }

    // Another program's window over the window and away again: the window paints it before the add ends.
    const unsigned long cover = X.MapForeignWindow(Main.Left + CoverLeft, Main.Top + CoverTop, CoverW, CoverH);
    X.DrawBars(cover, CoverW, CoverH);
    X.Sync();
    ASSERT_TRUE(X.ShowsBars(cover, CoverW, CoverH));
    const auto uncovered = std::chrono::steady_clock::now();
    X.Destroy(cover);
    bool addRan = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (Covered() != covered)
                return false;
            addRan = Progress() != idle;
            return true;
        },
        HangMs, 2));
    EXPECT_TRUE(addRan) << "the uncovered part was painted only after the add";
    std::printf("repainted %lld ms after it was uncovered\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - uncovered)
                        .count()));

    // Escape ends the add; the rows added stay. The add then lists the files it left out (the first file
    // it looks at is no media) in a box: the more files were looked at before the Escape, the taller the
    // box, and a tall one covers the count. The box closes with Enter, and the count is gone under it.
    X.Tap(XK_Escape);
    TWindowBox report;
    ASSERT_TRUE(FindWindow(X, "提示", report)) << "no box lists the files left out\n" << Program.Errors();
    ASSERT_TRUE(WaitFor([&] {
        X.Sync();
        const std::vector<uint32_t> p = X.Pixels(0, report.X, report.Y, report.Width, report.Height);
        return std::set<uint32_t>(p.begin(), p.end()).size() > 4;
    })) << "the box is not painted";
    X.Tap(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(report.Id); })) << Program.Errors();
    ASSERT_TRUE(WaitFor([&] { return Progress() == idle; }, HangMs)) << Program.Errors();
    const int added = Occurrences(Program.Errors(), "***Can do convert.");
    EXPECT_GT(added, 0);
    EXPECT_LT(added, Clips);
    EXPECT_NE(Main.StillPixels(ListLeft, ListTop, ListW, ListH), splash) << "the rows show";
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

} // namespace
