// The program itself on the test's private X server: a copy of the real `converter` (with its sounds) in
// a home folder of its own, and its main window driven from a second connection through XTest, as a user
// would: menus, the tool bar, the open dialog, the job list.
#pragma once

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HangDeadline.h"
#include "TestDisplay.h"
#include "ThreadTicks.h"
#include "ToolPictures.h"
#include "X11Driver.h"

inline std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The duration of a media file as ffprobe reads it; -1 when it cannot be read.
inline double ProbedSeconds(const std::string& File)
{
    const std::string text =
        tooltest::CommandOutput("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + tooltest::Quoted(File));
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? -1 : seconds;
}

// The names in a folder, sorted (without "." and "..").
inline std::vector<std::string> FilesIn(const std::string& Folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(Folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What the threads of a process use over `Seconds`, its first (the UI thread) apart.
inline TTicksBeside TicksBesideTheUIThread(pid_t Pid, int Seconds)
{
    return TicksBesideWhile(Pid, {Pid}, [&] { std::this_thread::sleep_for(std::chrono::seconds(Seconds)); });
}

inline bool CopyFile(const std::string& From, const std::string& To)
{
    std::ifstream in(From, std::ios::binary);
    std::ofstream out(To, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return in.good() && bool(out.flush());
}

// How often `Text` occurs in `In`.
inline int Occurrences(const std::string& In, const std::string& Text)
{
    int n = 0;
    for (size_t at = In.find(Text); at != std::string::npos; at = In.find(Text, at + Text.size())) ++n;
    return n;
}

// Polls another process's state (its windows, its files) until the predicate holds or the time is up; a
// wait that measures how soon the state changed polls more often.
inline bool WaitFor(const std::function<bool()>& Done, int TimeoutMs = HangMs, int PollMs = 50)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
    return Done();
}

// A folder under /tmp removed with everything in it at the end of the test.
class TScratchFolder {
public:
    TScratchFolder()
    {
        char tmp[] = "/tmp/appx11-XXXXXX";
        if (mkdtemp(tmp)) Path = tmp;
    }
    ~TScratchFolder()
    {
        if (!Path.empty()) std::system(("rm -rf '" + Path + "'").c_str());
    }
    std::string Path;
};

// The real program, copied with its sounds into `<Home>/program` and run with HOME and XDG_CONFIG_HOME in
// `Home`; its standard error goes to `<Home>/stderr.txt`. The player uses the X display (the suite's dummy
// video driver is not passed on); system actions stay in test mode.
class TProgram {
public:
    ~TProgram() { Stop(); }
    // BeforeExec runs in the child before the program replaces it (false: the child ends with 126).
    bool Start(const std::string& AHome, const std::function<bool()>& BeforeExec = {})
    {
        Home = AHome;
        const std::string bin = std::string(TEST_BINARY_DIR) + "/bin";
        const std::string folder = Home + "/program";
        const std::string copy = "mkdir -p '" + folder + "' && cp '" + bin + "/converter' '" + folder + "/' && cp -r '" +
                                 bin + "/sounds' '" + folder + "/'";
        if (std::system(copy.c_str()) != 0) return false;
        FPid = fork();
        if (FPid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (Home + "/.config").c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            FILE* err = std::fopen(ErrFile().c_str(), "w");
            if (err) dup2(fileno(err), 2);
            if (BeforeExec && !BeforeExec()) _exit(126);
            const std::string path = folder + "/converter";
            execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return FPid > 0;
    }
    std::string ErrFile() const { return Home + "/stderr.txt"; }
    pid_t Pid() const { return FPid; }
    std::string Errors() const { return ReadFile(ErrFile()); }
    // Waits for the program to end by itself; its exit code, or -1 when it did not end in time or not
    // normally.
    int WaitForExit(int TimeoutMs)
    {
        if (FPid <= 0) return -1;
        int status = 0;
        if (!WaitFor([&] { return waitpid(FPid, &status, WNOHANG) == FPid; }, TimeoutMs)) return -1;
        FPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Sends SIGTERM and returns the exit status (-1 when it had to be killed).
    int Stop()
    {
        if (FPid <= 0) return -1;
        kill(FPid, SIGTERM);
        const int code = WaitForExit(HangMs);
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
        return code;
    }
    std::string Home;

private:
    pid_t FPid = -1;
};

struct TWindowBox {
    unsigned long Id = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// The viewable top-level windows, bottom first.
inline std::vector<TWindowBox> ViewableTopLevels(TX11Driver& X)
{
    std::vector<TWindowBox> boxes;
    for (unsigned long w : X.Stacking()) {
        TWindowBox b;
        b.Id = w;
        if (X.Viewable(w) && X.RootGeometry(w, b.X, b.Y, b.Width, b.Height) && b.Width > 1) boxes.push_back(b);
    }
    return boxes;
}

// A viewable top-level window found by its title.
inline bool FindWindow(TX11Driver& X, const std::string& Title, TWindowBox& Box, int TimeoutMs = HangMs)
{
    return WaitFor([&] {
        Box = TWindowBox{};
        Box.Id = X.WindowByName(Title);
        return Box.Id && X.RootGeometry(Box.Id, Box.X, Box.Y, Box.Width, Box.Height);
    }, TimeoutMs);
}

// A window's client area of the given size: the skin frame's sides are equal, the caption lies on top.
inline void ClientOrigin(const TWindowBox& Box, int ClientWidth, int ClientHeight, int& X, int& Y)
{
    const int border = (Box.Width - ClientWidth) / 2;
    X = Box.X + border;
    Y = Box.Y + Box.Height - ClientHeight - border;
}

// Where things lie in the main window's client area.
constexpr int StartX = 654, StartY = 421;                                        // "开始"
constexpr int ProgressX = 305, ProgressY = 119, ProgressW = 69, ProgressH = 16;  // first row's "转换进度" cell
constexpr int RowHeight = 17;                                                    // the job list's rows

// The main window of a running program, driven in client coordinates.
class TMainWindowDriver {
public:
    static constexpr int ClientWidth = 827, ClientHeight = 489;
    static constexpr const char* Title = "澜岳rOde格式视频转换器";

    TMainWindowDriver(TX11Driver& AX, TProgram& AProgram) : X(AX), Program(AProgram) {}

    // A driving step's outcome; one that did not come about is written to stderr, so that a failed helper
    // says where it stopped.
    static bool Step(bool AOk, const char* AWhat)
    {
        if (!AOk)
            std::fprintf(stderr, "main window driver: %s\n", AWhat);
        return AOk;
    }
    // Waits for the window and for its first complete paint (the tool bar's "添加" drawn).
    bool Find()
    {
        if (!FindWindow(X, Title, Box)) return false;
        ClientOrigin(Box, ClientWidth, ClientHeight, Left, Top);
        return WaitFor([&] { return Colours(8, 26, 72, 62) > 4; });
    }
    void Click(int CX, int CY)
    {
        X.MoveTo(Left + CX, Top + CY);
        X.Click();
    }
    std::vector<uint32_t> Pixels(int CX, int CY, int Width, int Height)
    {
        X.Sync();
        return X.Pixels(0, Left + CX, Top + CY, Width, Height);
    }
    // A region's look once it has stopped changing.
    std::vector<uint32_t> StillPixels(int CX, int CY, int Width, int Height)
    {
        std::vector<uint32_t> pixels;
        WaitFor([&] {
            const std::vector<uint32_t> now = Pixels(CX, CY, Width, Height);
            const bool same = now == pixels;
            pixels = now;
            return same;
        });
        return pixels;
    }
    // True once the program has handled the input sent before: "帮助" on the menu bar lights under the
    // pointer, and goes out again when the pointer leaves.
    bool Handled()
    {
        constexpr int HelpLeft = 118, HelpTop = 2, HelpW = 30, HelpH = 18;
        const std::vector<uint32_t> idle = Pixels(HelpLeft, HelpTop, HelpW, HelpH);
        X.MoveTo(Left + HelpLeft + HelpW / 2, Top + HelpTop + HelpH / 2);
        const bool lit = WaitFor([&] { return Pixels(HelpLeft, HelpTop, HelpW, HelpH) != idle; });
        X.MoveTo(0, 0);
        return lit && WaitFor([&] { return Pixels(HelpLeft, HelpTop, HelpW, HelpH) == idle; });
    }
    // Settled: the program has handled the pointer, and its threads beside the UI thread have come to rest (two
    // seconds without a tick: what was still under way, a rewind's pictures on a busy machine, is done).
    // Threads that never rest never get there.
    bool Settled(int TimeoutMs)
    {
        return Handled() && WaitFor([&] { return TicksBesideTheUIThread(Program.Pid(), 2).Others == 0; }, TimeoutMs);
    }
    int Colours(int CX, int CY, int Width, int Height)
    {
        const std::vector<uint32_t> p = Pixels(CX, CY, Width, Height);
        return static_cast<int>(std::set<uint32_t>(p.begin(), p.end()).size());
    }
    // Clicks at a client point and waits for the new top-level window it opens (a menu), laid out and
    // painted: the same rectangle and pixels twice in a row. A menu that closes again before it is painted
    // still (a busy program can take the end of the click for a choice outside it) is opened again.
    bool OpenMenu(int CX, int CY, TWindowBox& Menu)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            bool closed = false;
            if (OpenMenuOnce(CX, CY, Menu, closed))
                return true;
            if (!closed)
                return false;
            X.Tap(XK_Escape);
        }
        return Step(false, "the menu closed again each time it opened");
    }
    bool OpenMenuOnce(int CX, int CY, TWindowBox& Menu, bool& Closed)
    {
        std::set<unsigned long> before;
        for (const TWindowBox& b : ViewableTopLevels(X)) before.insert(b.Id);
        Click(CX, CY);
        // The menu opens below the point clicked; another window that appears meanwhile (a hint) is not it.
        const int rootX = Left + CX, rootY = Top + CY;
        if (!Step(WaitFor([&] {
                for (const TWindowBox& b : ViewableTopLevels(X))
                    if (!before.count(b.Id) && b.Height > 8 && b.X <= rootX + 8 && rootX < b.X + b.Width &&
                        b.Y >= rootY - 8 && b.Y <= rootY + 60) {
                        Menu = b;
                        return true;
                    }
                return false;
            }), "no menu opened at the click"))
            return false;
        std::vector<uint32_t> painted;
        const bool still = WaitFor([&] {
            TWindowBox now = Menu;
            if (!X.Viewable(Menu.Id) || !X.RootGeometry(Menu.Id, now.X, now.Y, now.Width, now.Height)) {
                Closed = true;
                return true;
            }
            const std::vector<uint32_t> pixels = X.Pixels(0, now.X, now.Y, now.Width, now.Height);
            const bool same = now.X == Menu.X && now.Y == Menu.Y && now.Width == Menu.Width &&
                              now.Height == Menu.Height && pixels == painted;
            Menu = now;
            painted = pixels;
            return same && std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
        });
        if (Closed)
            return Step(false, "the menu opened closed again before it was painted");
        return Step(still, "the menu opened was never painted still");
    }
    // Clicks entry `Row` of a menu whose entries are `RowHeight` high (a negative row: the last entry),
    // once the entry under the pointer has lit up; clicks again while the menu stays open (a busy program
    // may take the first click for the end of the one that opened the menu). False when it stays open.
    bool ClickMenuRow(const TWindowBox& Menu, int Row, int RowHeight)
    {
        const int y = Row >= 0 ? Menu.Y + 3 + Row * RowHeight + RowHeight / 2 : Menu.Y + Menu.Height - 3 - RowHeight / 2;
        const int x = Menu.X + Menu.Width / 2;
        X.Sync();
        const std::vector<uint32_t> unlit = X.Pixels(0, Menu.X, y - 2, Menu.Width, 5);
        X.MoveTo(x, y);
        WaitFor([&] { return X.Pixels(0, Menu.X, y - 2, Menu.Width, 5) != unlit; }, 1000);
        for (int attempt = 0; attempt < 5; ++attempt) {
            X.Click();
            if (WaitFor([&] { return !X.Viewable(Menu.Id); }, 3000)) return true;
        }
        return Step(false, "the menu stayed open after five clicks on its entry");
    }
    // "添加" on the tool bar, its menu's "添加一个文件", the full path typed into the open dialog's file name
    // and Enter; true once the job list has taken the file as a job.
    bool AddFile(const std::string& Path)
    {
        const int added = Occurrences(Program.Errors(), "***Can do convert.");
        return ChooseInOpenDialog(Path) &&
               Step(WaitFor([&] { return Occurrences(Program.Errors(), "***Can do convert.") > added; }),
                    "the file chosen was never taken as a job");
    }
    // "添加", the row MenuRow of its menu, Text typed into the open dialog's file name in place of the name it
    // shows (the last one chosen); Dialog and its client origin DX, DY are the dialog's. The file name edit
    // of the 450 x 290 dialog lies at 70, 220, 290 wide (the focus starts there).
    bool TypeInOpenDialog(int MenuRow, const std::string& Text, TWindowBox& Dialog, int& DX, int& DY)
    {
        TWindowBox menu;
        if (!OpenMenu(44, 57, menu) || !ClickMenuRow(menu, MenuRow, menu.Height / 3))
            return false;
        if (!Step(FindWindow(X, "打开文件", Dialog), "no open dialog came"))
            return false;
        ClientOrigin(Dialog, 450, 290, DX, DY);
        X.MoveTo(DX + 200, DY + 230);
        X.Click();
        X.Tap(XK_End);
        X.Key(XK_Shift_L, true);
        X.Tap(XK_Home);
        X.Key(XK_Shift_L, false);
        return X.Type(Text);
    }
    // "添加", "添加一个文件", the path typed into the open dialog and Enter; true once the dialog took it.
    bool ChooseInOpenDialog(const std::string& Path)
    {
        TWindowBox dialog;
        int dx = 0, dy = 0;
        if (!TypeInOpenDialog(0, Path, dialog, dx, dy))
            return false;
        X.Tap(XK_Return);
        return Step(WaitFor([&] { return !X.Viewable(dialog.Id); }), "the open dialog stayed after Enter");
    }
    // "添加" on the tool bar, its menu's "添加多个文件", the folder typed into the open dialog's file name and
    // Enter (the list shows the folder), a row of the list clicked, Home and Shift+End, Enter; true once the
    // job list has taken Count files as jobs. The dialog's list lies at 10, 40 of its 450 x 290 client.
    bool AddAllFilesOf(const std::string& Folder, int Count, int TimeoutMs)
    {
        const int added = Occurrences(Program.Errors(), "***Can do convert.");
        TWindowBox dialog;
        int dx = 0, dy = 0;
        if (!TypeInOpenDialog(1, Folder, dialog, dx, dy))
            return false;
        auto list = [&] { return X.Pixels(0, dx + 10, dy + 40, 430, 170); };
        const std::vector<uint32_t> before = list();
        X.Tap(XK_Return);
        // The list shows the folder once it has changed and stays the same.
        std::vector<uint32_t> shown = before;
        if (!WaitFor([&] { return list() != before; }) || !WaitFor([&] {
                const std::vector<uint32_t> now = list();
                const bool same = now == shown;
                shown = now;
                return same;
            }))
            return false;
        // The folder's files, from the first to the last.
        X.MoveTo(dx + ListRowX, dy + ListRowY);
        X.Click();
        X.Tap(XK_Home);
        X.Key(XK_Shift_L, true);
        X.Tap(XK_End);
        X.Key(XK_Shift_L, false);
        X.Tap(XK_Return);
        return WaitFor([&] { return Occurrences(Program.Errors(), "***Can do convert.") >= added + Count; }, TimeoutMs);
    }
    static constexpr int ListRowX = 60, ListRowY = 50;

    // "文件" on the menu bar, then its last entry. A menu that stays open after the clicks (a busy program can
    // take them for the end of the press that opened it) is closed with Escape and opened again.
    bool FileMenuLast()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            TWindowBox menu;
            if (OpenMenu(18, 11, menu) && ClickMenuRow(menu, -1, 20))
                return true;
            X.Tap(XK_Escape);
            WaitFor([&] { return !X.Viewable(menu.Id); }, 3000);
        }
        return false;
    }

    TX11Driver& X;
    TProgram& Program;
    TWindowBox Box;
    int Left = 0, Top = 0;
};

// A private X server, a scratch home and a driver connection for tests that run the program; the program is
// started by the test (or its own SetUp) with Program.Start(Home.Path).
class TAppX11Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartTestDisplay(&error)) << error;
        ASSERT_FALSE(Home.Path.empty());
        ASSERT_TRUE(X.Open(&error)) << error;
    }
    // Copies a fixture into the home folder under a name of its own.
    std::string Clip(const std::string& Fixture, const std::string& Name)
    {
        const std::string path = Home.Path + "/" + Name;
        EXPECT_TRUE(CopyFile(std::string(TEST_FIXTURES_DIR) + "/" + Fixture, path));
        return path;
    }

    TScratchFolder Home;
    TX11Driver X;
    TProgram Program;
    TMainWindowDriver Main{X, Program};
};
