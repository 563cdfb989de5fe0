// The program's prompts, drop-downs and dialog keys on a private X server, driven through XTest: a "提示"
// box wears the skin, the keys of an open drop-down stay with it (Escape closes the open-file dialog's
// "Look in" list, not the dialog; the arrows move the format list's highlight until Enter takes it).
#include "AppX11Support.h"

namespace {

// Where things lie in the main window's client area.
constexpr int DeleteX = 120, DeleteY = 57;            // "删除" on the tool bar
constexpr int EmptyListX = 300, EmptyListY = 280;     // the job list below its rows
constexpr int PreviewX = 600, PreviewY = 130, PreviewWidth = 180, PreviewHeight = 110;  // the player panel
constexpr int FormatArrowX = 474, FormatArrowY = 394; // the format combo's drop button
constexpr int FormatX = 240, FormatY = 378, FormatWidth = 230, FormatHeight = 32;  // the format combo's face
// The open-file dialog's "Look in" drop button, in its 450 x 290 client area.
constexpr int LookInArrowX = 311, LookInArrowY = 12;

class AppX11Controls : public TAppX11Fixture {
protected:
    void SetUp() override
    {
        TAppX11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Program.Start(Home.Path));
        ASSERT_TRUE(Main.Find()) << Program.Errors();
    }
    // Adds a clip as the only job and waits for the end of the adding: the preview shows the clip's
    // pictures only once the player has opened it, the last step before the program gives the job list the
    // focus (while the player opens, the program serves input and would move the focus after anything
    // clicked meanwhile).
    bool AddClip()
    {
        if (!Main.AddFile(Clip("clip2.mp4", "clip.mp4"))) return false;
        return WaitFor([&] { return Main.Colours(PreviewX, PreviewY, PreviewWidth, PreviewHeight) > 50; });
    }
    // The viewable top-level windows' ids.
    std::set<unsigned long> TopLevels()
    {
        std::set<unsigned long> ids;
        for (const TWindowBox& b : ViewableTopLevels(X)) ids.insert(b.Id);
        return ids;
    }
    // Clicks at a screen point and waits for a new top-level window (a drop-down) to show.
    bool ClickOpens(int SX, int SY, TWindowBox& Opened)
    {
        const std::set<unsigned long> before = TopLevels();
        X.MoveTo(SX, SY);
        X.Click();
        return WaitFor([&] {
            for (const TWindowBox& b : ViewableTopLevels(X))
                if (!before.count(b.Id) && b.Height > 8) {
                    Opened = b;
                    return true;
                }
            return false;
        });
    }
    // The window stays viewable for a while (the program has handled what was sent before).
    bool StaysViewable(unsigned long Id) { return !WaitFor([&] { return !X.Viewable(Id); }, 1500); }
};

TEST_F(AppX11Controls, APromptIsTheSkinnedBoxAndEnterClosesIt)
{
    // The skin's caption as the active main window shows it, half way across.
    X.Sync();
    const uint32_t caption = X.Pixels(0, Main.Box.X + Main.Box.Width / 2, Main.Box.Y + 8, 1, 1).at(0);
    ASSERT_TRUE(AddClip()) << Program.Errors();
    // No row selected, "删除" asks for one.
    Main.Click(EmptyListX, EmptyListY);
    Main.Click(DeleteX, DeleteY);
    TWindowBox box;
    ASSERT_TRUE(FindWindow(X, "提示", box)) << Program.Errors();
    // The skin's frame: its mask rounds the corners, and its caption is the main window's.
    EXPECT_TRUE(WaitFor([&] { return !X.BoundingShape(box.Id).empty(); }));
    EXPECT_TRUE(WaitFor([&] { return X.Pixels(0, box.X + box.Width / 2, box.Y + 8, 1, 1).at(0) == caption; }))
        << std::hex << X.Pixels(0, box.X + box.Width / 2, box.Y + 8, 1, 1).at(0) << " " << caption;
    X.Tap(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(box.Id); }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

TEST_F(AppX11Controls, EscapeInTheLookInListClosesTheListNotTheDialog)
{
    TWindowBox menu;
    ASSERT_TRUE(Main.OpenMenu(44, 57, menu));
    ASSERT_TRUE(Main.ClickMenuRow(menu, 0, menu.Height / 3));
    TWindowBox dialog;
    ASSERT_TRUE(FindWindow(X, "打开文件", dialog)) << Program.Errors();
    int dx = 0, dy = 0;
    ClientOrigin(dialog, 450, 290, dx, dy);
    TWindowBox list;
    ASSERT_TRUE(ClickOpens(dx + LookInArrowX, dy + LookInArrowY, list)) << Program.Errors();
    X.Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(list.Id); }));
    EXPECT_TRUE(StaysViewable(dialog.Id));
    // The next Escape is the dialog's.
    X.Tap(XK_Escape);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(dialog.Id); }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

TEST_F(AppX11Controls, ArrowsInTheOpenFormatListMoveItsHighlightUntilEnterTakesIt)
{
    ASSERT_TRUE(AddClip()) << Program.Errors();
    TWindowBox list;
    ASSERT_TRUE(ClickOpens(Main.Left + FormatArrowX, Main.Top + FormatArrowY, list)) << Program.Errors();
    // Open, painted: the list and the face (which shows the job's format while the list is open).
    std::vector<uint32_t> shown, face;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<uint32_t> now = X.Pixels(0, list.X, list.Y, list.Width, list.Height);
        const std::vector<uint32_t> nowFace = Main.Pixels(FormatX, FormatY, FormatWidth, FormatHeight);
        const bool same = now == shown && nowFace == face;
        shown = now;
        face = nowFace;
        return same;
    }));
    X.Tap(XK_Down);
    X.Tap(XK_Down);
    // The list stays open with its highlight moved; the face still shows the job's format.
    EXPECT_TRUE(WaitFor([&] { return X.Pixels(0, list.X, list.Y, list.Width, list.Height) != shown; }));
    EXPECT_TRUE(StaysViewable(list.Id));
    EXPECT_EQ(Main.Pixels(FormatX, FormatY, FormatWidth, FormatHeight), face);
    X.Tap(XK_Return);
    EXPECT_TRUE(WaitFor([&] { return !X.Viewable(list.Id); }));
    EXPECT_TRUE(WaitFor([&] { return Main.Pixels(FormatX, FormatY, FormatWidth, FormatHeight) != face; }));
    EXPECT_EQ(Program.Stop(), 0) << Program.Errors();
}

}  // namespace
