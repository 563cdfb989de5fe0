// Texts that do not fit their place, as a user sees them on the display: the job list's paths, the preset
// dialog's drop-down lists, the properties window and the open dialog's details view, each compared with its
// reviewed picture; and the open dialog's name box after its file went to the Trash. TEXTS_X11_SHOTS names
// a folder that receives each picture as it is taken (the goldens' names), for review.
#include "AppX11Support.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <map>

namespace {

using tooltest::CommandOutput;
using tooltest::Quoted;

// Where things lie in the open dialog's 450 x 290 client area: the details view's rows (below its header)
// and the second column's cells, the name box's inside.
constexpr int DetailsRowY = 49, DetailsRowHeight = 18, DetailsCellX = 250;
constexpr int NameBoxX = 74, NameBoxY = 224, NameBoxW = 280, NameBoxH = 12;
// The list style's first row.
constexpr int ListFirstRowY = 34;
// In the properties window: where the values start, and the rows of the creation and access times.
constexpr int PropsValueX = 70, PropsCreatedY = 106, PropsAccessedY = 150, PropsRowH = 16;

// Where a picture's ink lies: true for each pixel off its most frequent colour (the background).
std::vector<bool> Ink(const std::vector<uint32_t>& Pixels)
{
    std::map<uint32_t, int> counts;
    for (uint32_t p : Pixels)
        ++counts[p];
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            background = colour;
        }
    std::vector<bool> ink;
    for (uint32_t p : Pixels)
        ink.push_back(p != background);
    return ink;
}

// A rectangle of the screen.
struct TArea {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class TextsX11 : public TAppX11Fixture {
protected:
    // The pixels of Area that differ by more than 2 % from the golden tests/golden/app/Name (-1: no
    // picture to compare); the rectangles Masks (relative to Area) count in neither. With TEXTS_X11_SHOTS the
    // picture taken is kept there under the golden's name.
    long Differing(const TArea& Area, const std::string& Name, const std::vector<TArea>& Masks = {})
    {
        const std::string root = Home.Path + "/root.png", shot = Home.Path + "/" + Name;
        if (!X.SaveRootPng(root))
            return -1;
        const std::string crop = std::to_string(Area.Width) + "x" + std::to_string(Area.Height) + "+" +
                                 std::to_string(Area.X) + "+" + std::to_string(Area.Y);
        if (std::system(("convert " + Quoted(root) + " -crop " + crop + " +repage " + Quoted(shot)).c_str()) != 0)
            return -1;
        if (const char* folder = std::getenv("TEXTS_X11_SHOTS"))
            std::system(("cp " + Quoted(shot) + " " + Quoted(std::string(folder) + "/" + Name)).c_str());
        std::string draw;
        for (const TArea& m : Masks)
            draw += " -draw 'rectangle " + std::to_string(m.X) + "," + std::to_string(m.Y) + " " +
                    std::to_string(m.X + m.Width - 1) + "," + std::to_string(m.Y + m.Height - 1) + "'";
        const std::string golden = std::string(TEST_GOLDEN_DIR) + "/app/" + Name;
        auto masked = [&](const std::string& In) {
            return Masks.empty() ? Quoted(In) : "\\( " + Quoted(In) + " -fill black" + draw + " \\)";
        };
        const std::string n = CommandOutput("convert " + masked(shot) + " " + masked(golden) +
                                            " -metric AE -fuzz 2% -compare -format '%[distortion]' info: 2>&1");
        char* end = nullptr;
        const long count = std::strtol(n.c_str(), &end, 10);
        return end == n.c_str() ? -1 : count;
    }
    // Waits until Area shows as the golden (at most MaxPixels differing); false after a hang's time.
    bool ShowsAsGolden(const TArea& Area, const std::string& Name, long MaxPixels = 60, const std::vector<TArea>& Masks = {})
    {
        long differing = -1;
        // Without a golden there is nothing to wait for.
        const bool hasGolden = access((std::string(TEST_GOLDEN_DIR) + "/app/" + Name).c_str(), R_OK) == 0;
        const bool same = WaitFor([&] {
            differing = Differing(Area, Name, Masks);
            return !hasGolden || (differing >= 0 && differing <= MaxPixels);
        }, HangMs, 200) && hasGolden;
        if (!same)
            std::fprintf(stderr, "%s: %ld pixels differ\n", Name.c_str(), differing);
        return same;
    }
    // Clicks at a point of the screen and waits for the new top-level window that opens, painted and still.
    bool ClickForWindow(int RootX, int RootY, TWindowBox& Window, int Button = 1)
    {
        std::set<unsigned long> before;
        for (const TWindowBox& b : ViewableTopLevels(X))
            before.insert(b.Id);
        X.MoveTo(RootX, RootY);
        X.Click(Button);
        if (!WaitFor([&] {
                for (const TWindowBox& b : ViewableTopLevels(X))
                    if (!before.count(b.Id) && b.Height > 8) {
                        Window = b;
                        return true;
                    }
                return false;
            }, 10000))
            return false;
        return Still(Window);
    }
    // Waits until a window keeps its place and its pixels for two looks in a row.
    bool Still(TWindowBox& Window)
    {
        std::vector<uint32_t> painted;
        return WaitFor([&] {
            TWindowBox now = Window;
            X.Sync();
            if (!X.RootGeometry(Window.Id, now.X, now.Y, now.Width, now.Height))
                return false;
            const std::vector<uint32_t> pixels = X.Pixels(0, now.X, now.Y, now.Width, now.Height);
            const bool same = now.X == Window.X && now.Y == Window.Y && now.Width == Window.Width &&
                              now.Height == Window.Height && pixels == painted;
            Window = now;
            painted = pixels;
            return same && std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
        });
    }
    // A file's times set to a fixed moment, so that the pictures showing them stay the same.
    static void FixTimes(const std::string& Path)
    {
        utimbuf t{};
        t.actime = t.modtime = 1700000000;   // 2023-11-14 22:13:20 UTC
        utime(Path.c_str(), &t);
    }
    // "添加一个文件" with the open dialog showing Folder; the dialog's client origin in DX, DY.
    bool OpenDialogOn(const std::string& Folder, TWindowBox& Dialog, int& DX, int& DY)
    {
        if (!Main.TypeInOpenDialog(0, Folder, Dialog, DX, DY))
            return false;
        auto list = [&] { return X.Pixels(0, DX + 10, DY + 40, 430, 170); };
        const std::vector<uint32_t> before = list();
        X.Tap(XK_Return);
        std::vector<uint32_t> shown = before;
        return WaitFor([&] { return list() != before; }) && WaitFor([&] {
                   const std::vector<uint32_t> now = list();
                   const bool same = now == shown;
                   shown = now;
                   return same;
               });
    }
};

// Two clips of one long folder: a row whose name fits keeps it whole with the folder's start, a row whose
// name is too long keeps its start and its end (where names of a series differ), in the input and output
// columns alike; the rows read differently.
TEST_F(TextsX11, TheJobListKeepsTheFileNamesOfLongPaths)
{
    const std::string folder = Home.Path + "/a folder with a long name for the clips of one trip";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"trip 1.mp4", "the summer trip to the sea, part 2.mp4"})
        ASSERT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/clip2.mp4", folder + "/" + name));
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    ASSERT_TRUE(Main.AddAllFilesOf(folder, 2, HangMs)) << Program.Errors();
    // Both rows drawn (unlike the empty third one's cell); a click on the first row selects it.
    constexpr int CellX = 6, CellY = ProgressY, CellW = 76, CellH = ProgressH;
    const std::vector<uint32_t> empty = Main.Pixels(CellX, CellY + 2 * RowHeight, CellW, CellH);
    ASSERT_TRUE(WaitFor([&] {
        return Main.Pixels(CellX, CellY, CellW, CellH) != empty &&
               Main.Pixels(CellX, CellY + RowHeight, CellW, CellH) != empty;
    }));
    const std::vector<uint32_t> unselected = Main.Pixels(CellX, CellY, CellW, CellH);
    Main.Click(CellX + 40, CellY + 8);
    X.MoveTo(0, 0);
    ASSERT_TRUE(WaitFor([&] { return Main.Pixels(CellX, CellY, CellW, CellH) != unselected; }));
    // The input cells (the column is 80 wide) of the two rows show different texts: where their ink lies
    // (the pixels off each cell's background; the selected row has other colours) differs.
    // Inside the focus rectangle's dots.
    EXPECT_NE(Ink(Main.StillPixels(CellX + 2, CellY + 2, CellW - 4, CellH - 4)),
              Ink(Main.StillPixels(CellX + 2, CellY + RowHeight + 2, CellW - 4, CellH - 4)))
        << "both rows read the same";
    EXPECT_TRUE(ShowsAsGolden({Main.Left + 5, Main.Top + 99, 570, 260}, "texts_job_list.png"));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// Outputs of a series whose names are too wide for their column keep the ends of their names, where they
// differ: each row's output cell reads differently (a name cut at its end read "my_holiday..." in each).
TEST_F(TextsX11, TheJobListKeepsTheEndsOfLongOutputNames)
{
    const std::string folder = Home.Path + "/clips";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"my_holiday_part_01.mp4", "my_holiday_part_02.mp4", "my_holiday_part_03.mp4"})
        ASSERT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/clip2.mp4", folder + "/" + name));
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    ASSERT_TRUE(Main.AddAllFilesOf(folder, 3, HangMs)) << Program.Errors();
    // The "输出文件" cells (the column is 80 wide, left of the progress column), inside the focus dots.
    constexpr int CellX = ProgressX - 78, CellW = 76, CellH = ProgressH;
    const auto cell = [&](int ARow) { return Main.Pixels(CellX, ProgressY + ARow * RowHeight, CellW, CellH); };
    const std::vector<uint32_t> empty = cell(3);
    ASSERT_TRUE(WaitFor([&] { return cell(0) != empty && cell(1) != empty && cell(2) != empty; }));
    std::vector<std::vector<bool>> ink;
    for (int row = 0; row < 3; ++row)
        ink.push_back(Ink(Main.StillPixels(CellX + 2, ProgressY + row * RowHeight + 2, CellW - 4, CellH - 4)));
    EXPECT_NE(ink[0], ink[1]) << "rows 1 and 2 read the same";
    EXPECT_NE(ink[1], ink[2]) << "rows 2 and 3 read the same";
    EXPECT_NE(ink[0], ink[2]) << "rows 1 and 3 read the same";
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// The preset dialog's group and format lists: one font, one line per item, a text too wide cut with "...".
TEST_F(TextsX11, ThePresetDialogsDropDownListsShowEachItemOnOneLineInOneFont)
{
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    // "设置..." lies at 491, 383 (76 x 24) of the main window's client area.
    Main.Click(529, 395);
    TWindowBox dialog;
    ASSERT_TRUE(FindWindow(X, "选项设置", dialog)) << Program.Errors();
    ASSERT_TRUE(Still(dialog));
    int dx = 0, dy = 0;
    ClientOrigin(dialog, 510, 418, dx, dy);
    // The group combo at 27, 17 (131 x 51), the format combo at 164, 17 (328 x 51): a click on each
    // opens its list, Escape closes it.
    const struct {
        int X, Y;
        const char* Golden;
    } combos[] = {{27 + 120, 17 + 25, "texts_preset_groups.png"}, {164 + 317, 17 + 25, "texts_preset_formats.png"}};
    for (const auto& c : combos) {
        SCOPED_TRACE(c.Golden);
        TWindowBox list;
        ASSERT_TRUE(ClickForWindow(dx + c.X, dy + c.Y, list)) << Program.Errors();
        X.MoveTo(0, 0);
        ASSERT_TRUE(Still(list));
        EXPECT_TRUE(ShowsAsGolden({list.X, list.Y, list.Width, list.Height}, c.Golden));
        X.Tap(XK_Escape);
        ASSERT_TRUE(WaitFor([&] { return !X.Viewable(list.Id); }));
    }
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// The open dialog's details view with a file selected (the view menu's last entry, a click on the row): the
// selection shows in the name cell alone, the other cells keep the list's colours; then the properties
// window of that file (Alt+Enter), every line of it inside the window.
TEST_F(TextsX11, TheOpenDialogsDetailsAndAFilesPropertiesFitTheirWindows)
{
    const std::string folder = Home.Path + "/clips";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"a clip.mp4", "clip.mp4", "the last clip.mp4"}) {
        const std::string path = Clip("clip2.mp4", std::string("clips/") + name);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        FixTimes(path);
    }
    FixTimes(folder);
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    TWindowBox dialog;
    int dx = 0, dy = 0;
    ASSERT_TRUE(OpenDialogOn(folder, dialog, dx, dy)) << Program.Errors();
    // The view menu opens from the arrow of the tool bar's last button (its right edge at 445, 10).
    auto list = [&] { return X.Pixels(0, dx + 10, dy + 40, 430, 170); };
    std::vector<uint32_t> shown = list();
    TWindowBox menu;
    ASSERT_TRUE(ClickForWindow(dx + 442, dy + 10, menu)) << Program.Errors();
    X.MoveTo(menu.X + menu.Width / 2, menu.Y + menu.Height - 12);
    X.Click();
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(menu.Id); }));
    ASSERT_TRUE(WaitFor([&] { return list() != shown; })) << "no details view";
    // The second row ("clip.mp4") clicked, the pointer away.
    const int rowY = dy + DetailsRowY + DetailsRowHeight + DetailsRowHeight / 2;
    shown = list();
    X.MoveTo(dx + 40, rowY);
    X.Click();
    X.MoveTo(0, 0);
    ASSERT_TRUE(WaitFor([&] { return list() != shown; })) << "no row selected";
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = list();
        const bool same = now == shown;
        shown = now;
        return same;
    }));
    // Right of the name column the selected row has the colours of the row above it (the same size, the same
    // type).
    X.Sync();
    const int cellX = dx + DetailsCellX, cellW = 100;
    EXPECT_EQ(X.Pixels(0, cellX, rowY - 6, cellW, 12), X.Pixels(0, cellX, rowY - 6 - DetailsRowHeight, cellW, 12))
        << "the other cells of the selected row are drawn in another colour";
    EXPECT_TRUE(ShowsAsGolden({dialog.X, dialog.Y, dialog.Width, dialog.Height}, "texts_open_details.png"));

    X.Key(XK_Alt_L, true);
    X.Tap(XK_Return);
    X.Key(XK_Alt_L, false);
    TWindowBox props;
    ASSERT_TRUE(FindWindow(X, "clip.mp4 属性", props, 10000)) << Program.Errors();
    X.MoveTo(0, 0);
    ASSERT_TRUE(Still(props));
    // The creation time (the file's birth: now) and the access time (whatever the system's policy makes of
    // the reads) are left out of the comparison.
    EXPECT_TRUE(ShowsAsGolden({props.X, props.Y, props.Width, props.Height}, "texts_properties.png", 60,
                              {{PropsValueX, PropsCreatedY, props.Width - PropsValueX, PropsRowH},
                               {PropsValueX, PropsAccessedY, props.Width - PropsValueX, PropsRowH}}));
    X.Tap(XK_Escape);
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(props.Id); }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

// "移到回收站" from the open dialog's context menu on the file its name box names: the box no longer names it.
TEST_F(TextsX11, TheOpenDialogsNameBoxForgetsAFileMovedToTheTrash)
{
    const std::string folder = Home.Path + "/clips";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string clip = Clip("clip2.mp4", "clips/clip.mp4");
    ASSERT_TRUE(Program.Start(Home.Path));
    ASSERT_TRUE(Main.Find()) << Program.Errors();
    TWindowBox dialog;
    int dx = 0, dy = 0;
    ASSERT_TRUE(OpenDialogOn(folder, dialog, dx, dy)) << Program.Errors();
    // The name box (70, 220, 290 wide) inside its frame.
    auto nameBox = [&] {
        X.Sync();
        const std::vector<uint32_t> p = X.Pixels(0, dx + NameBoxX, dy + NameBoxY, NameBoxW, NameBoxH);
        return std::set<uint32_t>(p.begin(), p.end()).size();
    };
    // The folder's one file selected (a click into the list, Home): its name in the box.
    const int rowX = dx + TMainWindowDriver::ListRowX, rowY = dy + ListFirstRowY;
    auto nameBoxPixels = [&] { return X.Pixels(0, dx + NameBoxX, dy + NameBoxY, NameBoxW, NameBoxH); };
    const std::vector<uint32_t> folderNamed = nameBoxPixels();
    X.MoveTo(rowX, dy + TMainWindowDriver::ListRowY);
    X.Click();
    X.Tap(XK_Home);
    ASSERT_TRUE(WaitFor([&] { return nameBoxPixels() != folderNamed && nameBox() > 2; }));
    // Its context menu's "移到回收站" (the fifth of six entries).
    TWindowBox menu;
    ASSERT_TRUE(ClickForWindow(rowX, rowY, menu, 3)) << Program.Errors();
    X.MoveTo(menu.X + menu.Width / 2, menu.Y + 3 + (menu.Height - 6) * 9 / 12);
    X.Click();
    ASSERT_TRUE(WaitFor([&] { return !X.Viewable(menu.Id); }));
    ASSERT_TRUE(WaitFor([&] { return access(clip.c_str(), F_OK) != 0; })) << "the file was not moved";
    X.MoveTo(0, 0);
    EXPECT_TRUE(WaitFor([&] { return nameBox() == 1; })) << "the name box still names the file";
    X.Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(dialog.Id); }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

} // namespace
