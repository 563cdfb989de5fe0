// The program on a private X server, driven through XTest alone: "设置..." opens the preset dialog centred
// over the main window as the reviewed picture shows it, the main window takes no click while it is open,
// "取消" closes it, it opens again, and SIGTERM ends the program with the dialog open. The legacy dialog
// is never mapped. PRESET_X11_SHOT names a file that receives the screen with the dialog open.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "HangDeadline.h"
#include "TestDisplay.h"
#include "X11Driver.h"

namespace {

// Polls an outside process's state until the predicate holds or the time is up.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Done();
}

bool Shell(const std::string& Command) { return std::system(Command.c_str()) == 0; }

std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

struct TBox {
    unsigned long Id = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
};

class PresetDialogX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartTestDisplay(&error)) << error;
        char tmp[] = "/tmp/presetx11-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmp));
        Home = tmp;
        ASSERT_TRUE(Shell("cp " + Quoted(std::string(TEST_BINARY_DIR) + "/bin/converter") + " " + Quoted(Home)));
        ASSERT_TRUE(X.Open(&error)) << error;
    }
    void TearDown() override
    {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        Shell("rm -rf " + Quoted(Home));
    }

    void Start()
    {
        Pid = fork();
        if (Pid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
            if (FILE* err = std::fopen((Home + "/stderr.txt").c_str(), "w")) dup2(fileno(err), 2);
            const std::string path = Home + "/converter";
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(Pid, 0);
    }
    // SIGTERM; the exit status, or -1 when the program did not end within the time.
    int Terminate(int TimeoutMs)
    {
        kill(Pid, SIGTERM);
        int status = 0;
        if (!WaitFor([&] { return waitpid(Pid, &status, WNOHANG) == Pid; }, TimeoutMs)) return -1;
        Pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The top-level windows called Name; with Viewable, only the mapped ones.
    std::vector<TBox> Windows(const std::string& Name, bool Viewable = true)
    {
        std::vector<TBox> found;
        for (unsigned long w : X.Stacking()) {
            TBox b;
            b.Id = w;
            if (X.PropertyText(w, "_NET_WM_NAME") != Name || (Viewable && !X.Viewable(w))) continue;
            if (X.RootGeometry(w, b.X, b.Y, b.Width, b.Height)) found.push_back(b);
        }
        return found;
    }
    int ViewableCount()
    {
        int n = 0;
        for (unsigned long w : X.Stacking())
            if (X.Viewable(w)) ++n;
        return n;
    }
    // Clicks a point of a window's client area, whose width and height are given.
    void ClickClient(const TBox& Window, int ClientWidth, int ClientHeight, int X0, int Y0)
    {
        const int border = (Window.Width - ClientWidth) / 2;
        X.MoveTo(Window.X + border + X0, Window.Y + Window.Height - ClientHeight - border + Y0);
        X.Click();
    }
    // Writes the screen as a PNG file.
    bool Shot(const std::string& File)
    {
        return Shell("xwd -root -silent -display " + TestDisplay()->Name() + " | convert xwd:- " + Quoted(File));
    }
    // The pixels of a window's rectangle that differ from a picture by more than 2 %.
    long Differing(const TBox& Box, const std::string& Picture)
    {
        const std::string shot = Home + "/screen.png", region = Home + "/region.png";
        if (!Shot(shot)) return -1;
        const std::string crop = std::to_string(Box.Width) + "x" + std::to_string(Box.Height) + "+" +
                                 std::to_string(Box.X) + "+" + std::to_string(Box.Y);
        if (!Shell("convert " + Quoted(shot) + " -crop " + crop + " +repage " + Quoted(region))) return -1;
        const std::string out = Home + "/compare.txt";
        Shell("compare -metric AE -fuzz 2% " + Quoted(region) + " " + Quoted(Picture) + " null: 2>" + Quoted(out));
        FILE* f = std::fopen(out.c_str(), "r");
        if (!f) return -1;
        double n = -1;
        if (std::fscanf(f, "%lf", &n) != 1) n = -1;
        std::fclose(f);
        return long(n);
    }

    TX11Driver X;
    std::string Home;
    pid_t Pid = -1;
};

TEST_F(PresetDialogX11, OpensCentredOverTheMainWindowAndClosesWithCancel)
{
    Start();
    TBox main;
    ASSERT_TRUE(WaitFor([&] {
        auto found = Windows("澜岳rOde格式视频转换器");
        if (!found.empty()) main = found.front();
        return main.Id != 0;
    }, HangMs));
    EXPECT_TRUE(Windows("设置选项").empty()) << "the legacy dialog is never shown";
    EXPECT_TRUE(Windows("选项设置").empty());

    // "设置..." lies at 491, 383 (76 x 24) of the main window's 827 x 489 client area.
    ClickClient(main, 827, 489, 529, 395);
    TBox dialog;
    ASSERT_TRUE(WaitFor([&] {
        auto found = Windows("选项设置");
        if (!found.empty()) dialog = found.front();
        return dialog.Id != 0;
    }, HangMs)) << "the dialog did not open";
    EXPECT_LE(std::abs((dialog.X + dialog.Width / 2) - (main.X + main.Width / 2)), 1);
    EXPECT_LE(std::abs((dialog.Y + dialog.Height / 2) - (main.Y + main.Height / 2)), 1);

    // Pointer off the dialog: it shows as the reviewed picture.
    X.MoveTo(0, 0);
    const std::string golden = std::string(TEST_GOLDEN_DIR) + "/app/preset_dialog.png";
    long differing = -1;
    EXPECT_TRUE(WaitFor([&] {
        differing = Differing(dialog, golden);
        return differing >= 0 && differing <= 100;
    }, HangMs)) << differing << " pixels differ";
    if (const char* shot = std::getenv("PRESET_X11_SHOT")) {
        EXPECT_TRUE(Shot(shot));
    }

    // The main window takes no click while the dialog is open: a second "设置..." opens nothing before
    // "取消", which the program handles after it, closes the dialog.
    const int viewable = ViewableCount();
    ClickClient(main, 827, 489, 529, 395);
    ClickClient(dialog, 510, 418, 453, 383);
    EXPECT_TRUE(WaitFor([&] { return Windows("选项设置").empty(); }, HangMs)) << "取消 did not close the dialog";
    EXPECT_EQ(ViewableCount(), viewable - 1);
    EXPECT_TRUE(Windows("设置选项").empty());

    // It opens again, and the program ends on SIGTERM with the dialog open.
    ClickClient(main, 827, 489, 529, 395);
    EXPECT_TRUE(WaitFor([&] { return !Windows("选项设置").empty(); }, HangMs));
    EXPECT_EQ(Terminate(HangMs), 0);
}

}  // namespace
