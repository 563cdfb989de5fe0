// Double clicks as a hand makes them, two clicks 80 ms apart through the X server, in the program: on a job
// row they open the editor of its output name, which takes the typed name (on a row chosen before or not,
// on the output cell or elsewhere in the row); in the open dialog they enter a folder, choosing nothing in
// it, and open a file.
#include "AppX11Support.h"

#include <sys/stat.h>

#include <map>

namespace {

// Where things lie in the main window's client area.
namespace at {
constexpr int InputCellX = 40, OutputCellX = 260, FirstRowY = 129;     // the first row's cells
constexpr int OutputCellLeft = 226, CellTop = 121, CellWidth = 78, CellHeight = 15;  // its "输出文件" text
constexpr int EmptyListX = 300, EmptyListY = 280;                      // the job list below its rows
constexpr int ClearX = 196, ClearY = 57;                               // "清空" on the tool bar
constexpr int PreviewX = 600, PreviewY = 130, PreviewWidth = 180, PreviewHeight = 110;  // the player panel
// In the open dialog's 450 x 290 client area: the first entry of its list, and the list with the name edit.
constexpr int DialogRowX = 35, DialogRowY = 35;
constexpr int DialogTop = 28, DialogHeight = 215;
}   // namespace at

class AppX11DoubleClick : public TAppX11Fixture {
protected:
    void SetUp() override
    {
        TAppX11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Program.Start(Home.Path));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
        Own = Main.StillPixels(at::PreviewX, at::PreviewY, at::PreviewWidth, at::PreviewHeight);
    }
    std::vector<uint32_t> Panel() { return Main.Pixels(at::PreviewX, at::PreviewY, at::PreviewWidth, at::PreviewHeight); }
    bool PanelShowsAClip() { return Main.Colours(at::PreviewX, at::PreviewY, at::PreviewWidth, at::PreviewHeight) > 50; }
    // Adds a copy of the clip under Name as the only job and waits for the end of the adding (the preview
    // shows the clip once the player has opened it, the adding's last step).
    bool AddClipAs(const std::string& Name)
    {
        return Main.AddFile(Clip("clip2.mp4", Name)) && WaitFor([&] { return PanelShowsAClip(); });
    }
    // A click on the job list below its rows: no row is chosen and the player panel shows its own picture
    // once the program has handled it.
    bool ClickBelowTheRows()
    {
        Main.Click(at::EmptyListX, at::EmptyListY);
        return WaitFor([&] { return Panel() == Own; });
    }
    // The first row's output name as the list shows it with no row chosen.
    std::vector<uint32_t> OutputCellUnchosen()
    {
        EXPECT_TRUE(ClickBelowTheRows()) << Program.Errors();
        return Main.StillPixels(at::OutputCellLeft, at::CellTop, at::CellWidth, at::CellHeight);
    }
    std::vector<uint32_t> OutputCell() { return Main.Pixels(at::OutputCellLeft, at::CellTop, at::CellWidth, at::CellHeight); }
    // Pixels of a rectangle of the screen once they stay the same.
    std::vector<uint32_t> Still(int RX, int RY, int Width, int Height)
    {
        std::vector<uint32_t> pixels;
        WaitFor([&] {
            X.Sync();
            const std::vector<uint32_t> now = X.Pixels(0, RX, RY, Width, Height);
            const bool same = now == pixels;
            pixels = now;
            return same;
        });
        return pixels;
    }

    std::vector<uint32_t> Own;  // the player panel's own picture
};

}   // namespace

TEST_F(AppX11DoubleClick, ADoubleClickOnAJobRowRenamesItsOutput)
{
    // The output cells the renames should give, as clips of those names show them: "holiday.mp4" and
    // "party.mp4"; then the clip to rename, "clip.mp4".
    std::map<std::string, std::vector<uint32_t>> cells;
    for (const std::string name : {"holiday", "party"}) {
        ASSERT_TRUE(AddClipAs(name + ".mp4")) << Program.Errors();
        cells[name] = OutputCellUnchosen();
        Main.Click(at::ClearX, at::ClearY);
        ASSERT_TRUE(WaitFor([&] { return OutputCell() != cells[name]; }));
    }
    ASSERT_TRUE(AddClipAs("clip.mp4")) << Program.Errors();
    const std::vector<uint32_t> clip = OutputCellUnchosen();
    ASSERT_NE(clip, cells["holiday"]);
    ASSERT_NE(clip, cells["party"]);
    ASSERT_NE(cells["holiday"], cells["party"]);

    // Each case renames the row from another name than its own, so it shows whether its own double click
    // worked.
    struct TCase {
        const char* What;
        bool ChosenBefore;
        int X;
        const char* Name;
    } cases[] = {
        {"a row not chosen, on its output cell", false, at::OutputCellX, "holiday"},
        {"the chosen row, on its input cell", true, at::InputCellX, "party"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Chosen by a click away from where the double click comes, so the two never pair.
        if (c.ChosenBefore) {
            Main.Click(c.X + 20, at::FirstRowY);
            ASSERT_TRUE(WaitFor([&] { return PanelShowsAClip(); })) << Program.Errors();
        }
        X.MoveTo(Main.Left + c.X, Main.Top + at::FirstRowY);
        X.DoubleClick();
        // The editor opens with the name chosen: the typed one replaces it; a click elsewhere ends the editing.
        ASSERT_TRUE(X.Type(c.Name));
        ASSERT_TRUE(ClickBelowTheRows()) << Program.Errors();
        EXPECT_TRUE(WaitFor([&] { return OutputCell() == cells[c.Name]; })) << Program.Errors();
    }
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

TEST_F(AppX11DoubleClick, InTheOpenDialogADoubleClickEntersAFolderAndOpensAFile)
{
    ASSERT_EQ(mkdir((Home.Path + "/pick").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Home.Path + "/pick/inner").c_str(), 0755), 0);
    Clip("clip2.mp4", "pick/inner/clip.mp4");
    const int added = Occurrences(Program.Errors(), "***Can do convert.");
    // The dialog shows the folder pick, whose only entry is the folder inner.
    TWindowBox dialog;
    int dx = 0, dy = 0;
    ASSERT_TRUE(Main.TypeInOpenDialog(0, Home.Path + "/pick", dialog, dx, dy)) << Program.Errors();
    auto shown = [&] { return Still(dx, dy + at::DialogTop, 450, at::DialogHeight); };
    const std::vector<uint32_t> typed = shown();
    X.Tap(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return shown() != typed; }));
    const std::vector<uint32_t> pick = shown();

    // A double click on inner enters it: its one file clip.mp4 lies under the pointer, and is not chosen: a
    // click on it still changes what the dialog shows (the entry lit, its name in the name edit).
    X.MoveTo(dx + at::DialogRowX, dy + at::DialogRowY);
    X.DoubleClick();
    ASSERT_TRUE(WaitFor([&] { return shown() != pick; }));
    const std::vector<uint32_t> inner = shown();
    X.Click();
    EXPECT_TRUE(WaitFor([&] { return shown() != inner; })) << "the double click chose the file under it";

    // A double click on the file (away from the click, so the two never pair) opens it: the dialog closes and
    // the job list takes it.
    X.MoveTo(dx + at::DialogRowX + 10, dy + at::DialogRowY);
    X.DoubleClick();
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(dialog.Id); })) << Program.Errors();
    EXPECT_TRUE(WaitFor([&] { return Occurrences(Program.Errors(), "***Can do convert.") > added; })) << Program.Errors();
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}
