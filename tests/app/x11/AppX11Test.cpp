// The program on a private X server, driven through XTest as a user would: the tool bar's "添加" button,
// its menu's "添加一个文件", a path typed into the open dialog and Enter add the file as a job.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestDisplay.h"
#include "X11Driver.h"

namespace {

std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls until the predicate holds or the time is up.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Done();
}

struct TWindowBox {
    unsigned long Id = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The viewable top-level windows, bottom first.
std::vector<TWindowBox> ViewableTopLevels(TX11Driver& X)
{
    std::vector<TWindowBox> boxes;
    for (unsigned long w : X.Stacking()) {
        TWindowBox b;
        b.Id = w;
        if (X.Viewable(w) && X.RootGeometry(w, b.X, b.Y, b.Width, b.Height) && b.Width > 1) boxes.push_back(b);
    }
    return boxes;
}

class TProgram {
public:
    ~TProgram() { Stop(); }
    bool Start(const std::string& Home, const std::string& ErrFile)
    {
        FPid = fork();
        if (FPid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
            FILE* err = std::fopen(ErrFile.c_str(), "w");
            if (err) dup2(fileno(err), 2);
            const std::string path = std::string(TEST_BINARY_DIR) + "/bin/converter";
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return FPid > 0;
    }
    // Sends SIGTERM and returns the exit status (-1 when it had to be killed).
    int Stop()
    {
        if (FPid <= 0) return -1;
        kill(FPid, SIGTERM);
        int status = 0;
        bool ended = WaitFor([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, 10000);
        if (!ended) {
            kill(FPid, SIGKILL);
            waitpid(FPid, &status, 0);
        }
        FPid = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t FPid = -1;
};

TEST(AppX11, AddOneFile)
{
    std::string error;
    ASSERT_TRUE(StartTestDisplay(&error)) << error;
    char tmp[] = "/tmp/appx11-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmp));
    const std::string home = tmp;
    const std::string clip = home + "/clip.mp4";
    {
        std::ofstream(clip, std::ios::binary) << ReadFile(std::string(TEST_FIXTURES_DIR) + "/clip2.mp4");
    }
    const std::string errFile = home + "/stderr.txt";

    TX11Driver X;
    ASSERT_TRUE(X.Open(&error)) << error;
    TProgram program;
    ASSERT_TRUE(program.Start(home, errFile));

    // The main window: 827 x 489 of client inside the skin frame.
    TWindowBox main;
    ASSERT_TRUE(WaitFor([&] {
        for (const TWindowBox& b : ViewableTopLevels(X))
            if (b.Width >= 827 && b.Height >= 489) main = b;
        return main.Id != 0;
    })) << ReadFile(errFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first paint
    ASSERT_TRUE(X.RootGeometry(main.Id, main.X, main.Y, main.Width, main.Height));
    const int border = (main.Width - 827) / 2;
    const int clientX = main.X + border, clientY = main.Y + main.Height - 489 - border;

    // "添加" on the tool bar (client 8, 26, 72 x 62) opens its menu; the menu's first entry adds one file.
    const size_t before = ViewableTopLevels(X).size();
    X.MoveTo(clientX + 44, clientY + 57);
    X.Click();
    TWindowBox menu;
    ASSERT_TRUE(WaitFor([&] {
        auto boxes = ViewableTopLevels(X);
        if (boxes.size() <= before) return false;
        menu = boxes.back();
        return menu.Id != main.Id;
    })) << ReadFile(errFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    X.MoveTo(menu.X + menu.Width / 2, menu.Y + menu.Height / 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    X.Click();

    // The open dialog ("打开文件"): 450 x 290 of client; the keyboard focus starts in its file name edit.
    TWindowBox dialog;
    ASSERT_TRUE(WaitFor([&] {
        for (const TWindowBox& b : ViewableTopLevels(X))
            if (b.Id != main.Id && b.Id != menu.Id && b.Width >= 450 && b.Height >= 290) dialog = b;
        return dialog.Id != 0;
    })) << ReadFile(errFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::map<char, int> spare;
    for (char c : clip) {
        unsigned long sym = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? static_cast<unsigned long>(c)
                                                                             : 0;
        if (sym) {
            X.Tap(sym);
        } else {
            if (!spare.count(c)) spare[c] = X.MapSpareKeycode(static_cast<unsigned long>(static_cast<unsigned char>(c)));
            const int code = spare[c];
            ASSERT_NE(code, 0) << c;
            X.KeyCode(code, true);
            X.KeyCode(code, false);
        }
    }
    X.Tap(XK_Return);

    EXPECT_TRUE(WaitFor([&] { return ReadFile(errFile).find("***Can do convert.") != std::string::npos; }))
        << ReadFile(errFile);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string shot = std::string(TEST_BINARY_DIR) + "/add.png";
    const std::string command = "xwd -root -silent -display " + TestDisplay()->Name() + " | convert xwd:- '" + shot + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(program.Stop(), 0) << ReadFile(errFile);
    std::system(("rm -rf '" + home + "'").c_str());
}

}  // namespace
