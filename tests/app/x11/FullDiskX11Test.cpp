// A run onto a full disk as a user meets it on the display: the program's output folder is a small disk of
// its own (a tmpfs in the program's mount namespace), eight clips are converted three at once. One box
// over the main window lists the files that failed and counts those the full disk left unconverted; the
// failed rows show "失败"; the disk holds whole outputs only, and the after-done action follows the box.
#include "AppX11Support.h"
#include "SmallDisk.h"
#include "ToolPictures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace {

using tooltest::CommandOutput;
using tooltest::MeanDifference;
using tooltest::Quoted;

std::vector<uint32_t> GoldenCell(const std::string& Name)
{
    return tooltest::Rgb24Pixels(
        CommandOutput("convert " + Quoted(std::string(TEST_GOLDEN_DIR) + "/app/" + Name) + " -depth 8 rgb:-"));
}

class FullDiskX11 : public TAppX11Fixture {};

TEST_F(FullDiskX11, ARunOntoAFullDiskShowsOneBoxAndLeavesNothingHalfWritten)
{
    constexpr int Clips = 8;
    const std::string clips = Home.Path + "/clips", out = Home.Path + "/out";
    ASSERT_EQ(mkdir(clips.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    for (int i = 0; i < Clips; ++i)
        ASSERT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/clip2.avi", clips + "/clip" + std::to_string(i) + ".avi"));
    // The output folder and three conversions at once, as the options dialog leaves them.
    const std::string config = Home.Path + "/.config/澜岳视频软件";
    ASSERT_EQ(std::system(("mkdir -p " + Quoted(config)).c_str()), 0);
    std::ofstream(config + "/option.ini") << "[OutPath]\nOutPath=" << out << "\n[Options]\nThread_Count=3\n";
    // Room for a few of the eight outputs.
    const size_t room = 4 * size_t(std::ifstream(std::string(TEST_FIXTURES_DIR) + "/clip2.avi", std::ios::ate).tellg());
    std::string mountError = "not tried";
    ASSERT_TRUE(Program.Start(Home.Path, [&] { return MountSmallDisk(out, room, &mountError); }));
    ASSERT_TRUE(Main.Find()) << "no small disk? " << mountError << "\n" << Program.Errors();
    // The program's view of its output folder: the small disk.
    const std::string disk = "/proc/" + std::to_string(Program.Pid()) + "/root" + out;
    ASSERT_TRUE(Main.AddAllFilesOf(clips, Clips, 120000)) << Program.Errors();

    // The boxes: top-level windows with the program's title besides the main window.
    std::set<unsigned long> boxes;
    TWindowBox box;
    auto lookForBoxes = [&] {
        for (const TWindowBox& w : ViewableTopLevels(X))
            if (w.Id != Main.Box.Id && X.PropertyText(w.Id, "_NET_WM_NAME") == TMainWindowDriver::Title) {
                boxes.insert(w.Id);
                box = w;
            }
        return !boxes.empty();
    };
    Main.Click(StartX, StartY);
    ASSERT_TRUE(WaitFor(lookForBoxes, 120000)) << Program.Errors();
    // Every task of the run ends while the box is open (the log says so for each).
    auto ended = [&] {
        const std::string log = Program.Errors();
        return Occurrences(log, "***Convert done: ") + Occurrences(log, "***Convert error: ") +
               Occurrences(log, "***Convert not started: ");
    };
    ASSERT_TRUE(WaitFor([&] {
        lookForBoxes();
        return ended() == Clips;
    }, 120000)) << Program.Errors();
    EXPECT_EQ(boxes.size(), 1u) << "one box for the whole run";
    EXPECT_GE(Occurrences(Program.Errors(), "***Convert error: "), 1);
    EXPECT_GE(Occurrences(Program.Errors(), "***Convert not started: "), 1);
    // The box, painted with its last text: the same pixels twice in a row.
    std::vector<uint32_t> painted;
    ASSERT_TRUE(WaitFor([&] {
        TWindowBox now = box;
        X.Sync();
        if (!X.RootGeometry(box.Id, now.X, now.Y, now.Width, now.Height)) return false;
        const std::vector<uint32_t> pixels = X.Pixels(0, now.X, now.Y, now.Width, now.Height);
        const bool same = pixels == painted && now.Width == box.Width && now.Height == box.Height;
        painted = pixels;
        box = now;
        return same && std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 4;
    }));
    if (const char* shot = std::getenv("FULL_DISK_X11_SHOT")) {
        const std::string root = Home.Path + "/root.png";
        ASSERT_TRUE(X.SaveRootPng(root));
        const std::string crop = std::to_string(box.Width) + "x" + std::to_string(box.Height) + "+" +
                                 std::to_string(box.X) + "+" + std::to_string(box.Y);
        EXPECT_EQ(std::system(("convert " + Quoted(root) + " -crop " + crop + " +repage " + Quoted(shot)).c_str()), 0);
    }

    // Enter closes the box; then the run's end runs the after-done action (refused in test mode), once.
    X.Tap(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return Occurrences(Program.Errors(), "open-folder refused") == 1; }, HangMs))
        << Program.Errors();
    lookForBoxes();
    EXPECT_EQ(boxes.size(), 1u);

    // Each row's progress cell shows "100%", "失败" or "未转换". The last row is the selected one, drawn
    // in the selection's colours; the others are compared with the pictures of those texts, once the list
    // under the closed box has been painted again (until every cell shows one of them, or a hang).
    X.MoveTo(Main.Left + 700, Main.Top + 300);
    const std::vector<uint32_t> hundred = GoldenCell("progress_100.png"), failed = GoldenCell("progress_failed.png"),
                                notStarted = GoldenCell("progress_not_started.png");
    ASSERT_EQ(hundred.size(), size_t(ProgressW * ProgressH));
    ASSERT_EQ(failed.size(), hundred.size());
    ASSERT_EQ(notStarted.size(), hundred.size());
    int finishedRows = 0, failedRows = 0, notStartedRows = 0;
    auto readCells = [&] {
        finishedRows = failedRows = notStartedRows = 0;
        X.Sync();
        for (int row = 0; row + 1 < Clips; ++row) {
            const std::vector<uint32_t> cell =
                Main.Pixels(ProgressX, ProgressY + row * RowHeight, ProgressW, ProgressH);
            if (const char* dump = std::getenv("FULL_DISK_X11_CELLS")) {
                std::ofstream file(std::string(dump) + "." + std::to_string(row) + ".rgb", std::ios::binary);
                for (uint32_t p : cell) file.put(char(p >> 16)).put(char(p >> 8)).put(char(p));
            }
            finishedRows += MeanDifference(cell, hundred) < 1.5;
            failedRows += MeanDifference(cell, failed) < 1.5;
            notStartedRows += MeanDifference(cell, notStarted) < 1.5;
        }
        return finishedRows + failedRows + notStartedRows == Clips - 1;
    };
    WaitFor(readCells, HangMs);
    EXPECT_EQ(finishedRows + failedRows + notStartedRows, Clips - 1);
    EXPECT_GE(failedRows, 1);

    // Nothing half-written: every file on the small disk is a whole output.
    const std::vector<std::string> outputs = FilesIn(disk);
    int whole = 0;
    for (const std::string& name : outputs) {
        const bool isWhole = std::fabs(ProbedSeconds(disk + "/" + name) - 2.0) < 0.15;
        whole += isWhole;
        EXPECT_TRUE(isWhole) << name;
    }
    EXPECT_EQ(int(outputs.size()), whole);
    EXPECT_GE(whole, finishedRows);
    EXPECT_LE(whole, finishedRows + 1) << "the selected row may be one more finished";
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

}  // namespace
