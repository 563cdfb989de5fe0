// The system actions: the installed actions and the recorder, the command table and the power-off
// sequence over a recording spawner, and the real spawner with fake tools first on PATH.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "HangDeadline.h"
#include "SysTestSupport.h"

#include "SysUtils.h"
#include "SystemActions.h"
#include "TrayIcon.h"

namespace {

// Records what would be started; the scripted answers say how each program ends.
class TRecordingSpawner : public ISpawner {
public:
    struct TRun {
        std::vector<std::string> Argv;
        std::string WorkFolder;
    };
    std::vector<TRun> Runs;
    std::vector<int> Terminated;
    std::map<std::string, int> ExitCodes;   // by program; a program missing here cannot be started
    TVirtualClock* Clock = nullptr;         // a wait that never ends moves this clock
    int Spawn(const std::vector<std::string>& argv, const std::string& workFolder, TChildEnded onEnded) override
    {
        Runs.push_back(TRun{argv, workFolder});
        if (!ExitCodes.count(argv[0]))
            return 0;
        Programs[++FNext] = argv[0];
        if (onEnded)
            Listeners[FNext] = std::move(onEnded);
        return FNext;
    }
    // The child ends with its scripted exit code (or AStatus), told to its listener.
    void End(int child, int status)
    {
        auto it = Listeners.find(child);
        if (it == Listeners.end())
            return;
        TChildEnded listener = std::move(it->second);
        Listeners.erase(it);
        listener(status);
    }
    std::map<int, TChildEnded> Listeners;   // by child id
    int Wait(int child, int timeoutMs) override
    {
        if (!Programs.count(child))
            return -2;
        auto it = ExitCodes.find(Programs[child]);
        const int code = it == ExitCodes.end() ? 0 : it->second;
        if (code == -1 && Clock)
            Clock->Advance(timeoutMs);
        return code;
    }
    void Terminate(int child) override { Terminated.push_back(child); }
    std::map<int, std::string> Programs;   // by child id
    int FNext = 0;
    std::string Log() const
    {
        std::string s;
        for (const auto& r : Runs) {
            for (const auto& a : r.Argv)
                s += a + " ";
            s += r.WorkFolder.empty() ? "|" : "@" + r.WorkFolder + "|";
        }
        return s;
    }
};

class SysActions : public TSysHome {};

}   // namespace

TEST(SysActionsInstalled, TheRecorderTakesOverFromTheLoggingStandIn)
{
    EXPECT_NE(std::getenv("PLATFORM_TEST_MODE"), nullptr);
    testing::internal::CaptureStderr();
    SystemActions().OpenFolder("/tmp/a");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "open-folder /tmp/a\n");
    TSystemActionsRecorder rec;
    SetSystemActions(&rec);
    SystemActions().OpenFolder("/x y");
    SystemActions().OpenUrl("https://example.invalid/?a=1");
    SystemActions().OpenDocument("/doc.txt", "/work");
    SystemActions().PowerOff();
    SystemActions().PlaySound("/s.wav");
    SystemActions().Beep(48);
    SetSystemActions(nullptr);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"open-folder /x y", "open-url https://example.invalid/?a=1",
                                                     "open-document /doc.txt", "power-off", "play-sound /s.wav",
                                                     "beep 48"}));
}

TEST_F(SysActions, CommandsTakeEveryPathAsOneArgument)
{
    TRecordingSpawner sp;
    sp.ExitCodes = {{"xdg-open", 0}, {"paplay", 0}, {"aplay", 0}};
    TVirtualClock clock;
    TSystemCommands cmd(sp, clock);
    const std::string tricky = "/a b/\"q\" $(rm -rf x)\nline";
    EXPECT_TRUE(cmd.OpenFolder(tricky));
    cmd.OpenDocument("-rf", H());
    cmd.OpenUrl("https://example.invalid/?q=a&b=c d");
    EXPECT_EQ(sp.Runs.at(0).Argv, (std::vector<std::string>{"xdg-open", tricky}));
    EXPECT_EQ(sp.Runs.at(1).Argv, (std::vector<std::string>{"xdg-open", "./-rf"}));
    EXPECT_EQ(sp.Runs.at(1).WorkFolder, H());
    EXPECT_EQ(sp.Runs.at(2).Argv, (std::vector<std::string>{"xdg-open", "https://example.invalid/?q=a&b=c d"}));
    // Without an opener the caller learns that the folder does not open.
    sp.ExitCodes.erase("xdg-open");
    EXPECT_FALSE(cmd.OpenFolder(H()));
    // Sounds: nothing for a missing file; paplay, else aplay -q; one at a time.
    sp.Runs.clear();
    cmd.PlaySound(H("missing.wav"));
    EXPECT_TRUE(sp.Runs.empty());
    TTempFolder::WriteFile(H("done.wav"), "RIFF");
    cmd.PlaySound(H("done.wav"));
    cmd.PlaySound(H("done.wav"));
    EXPECT_EQ(sp.Log(), "paplay " + H("done.wav") + " |paplay " + H("done.wav") + " |");
    EXPECT_EQ(sp.Terminated, std::vector<int>{sp.FNext - 1});   // the first sound ends for the second
    sp.ExitCodes.erase("paplay");
    sp.Runs.clear();
    cmd.PlaySound(H("done.wav"));
    EXPECT_EQ(sp.Log(), "paplay " + H("done.wav") + " |aplay -q " + H("done.wav") + " |");
}

// A sound plays with the first of the players given that starts; it is told as not played when none starts
// or when its player ends with a failure, never when a later sound ended it.
TEST_F(SysActions, ASoundTellsOnceWhenItDidNotPlay)
{
    TVirtualClock clock;
    TTempFolder::WriteFile(H("done.wav"), "RIFF");
    const TSoundPlayers players{{"/app/play_sound"}, {"paplay"}, {"aplay", "-q"}};
    const struct {
        std::map<std::string, int> Present;   // the players that start, with the status each ends with
        std::string Log;
        std::string Failures;
    } cases[] = {
        {{{"/app/play_sound", 0}, {"paplay", 0}}, "/app/play_sound " + H("done.wav") + " |", ""},
        {{{"/app/play_sound", 1}}, "/app/play_sound " + H("done.wav") + " |", "/app/play_sound 1;"},
        {{{"paplay", 1}}, "/app/play_sound " + H("done.wav") + " |paplay " + H("done.wav") + " |", "paplay 1;"},
        {{{"aplay", 0}}, "/app/play_sound " + H("done.wav") + " |paplay " + H("done.wav") + " |aplay -q " + H("done.wav") + " |", ""},
        {{}, "/app/play_sound " + H("done.wav") + " |paplay " + H("done.wav") + " |aplay -q " + H("done.wav") + " |", " -1;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Log);
        TRecordingSpawner sp;
        sp.ExitCodes = c.Present;
        TSystemCommands cmd(sp, clock, players);
        std::string failures;
        cmd.PlaySound(H("done.wav"), [&](const TSoundFailure& f) { failures += f.Program + " " + std::to_string(f.Status) + ";"; });
        EXPECT_EQ(sp.Log(), c.Log);
        if (sp.FNext > 0)
            sp.End(sp.FNext, sp.ExitCodes.at(sp.Programs.at(sp.FNext)));
        EXPECT_EQ(failures, c.Failures);
    }
    // A sound that a later one ended is no failure, however its player ended.
    TRecordingSpawner sp;
    sp.ExitCodes = {{"/app/play_sound", 143}};
    TSystemCommands cmd(sp, clock, players);
    int failures = 0;
    cmd.PlaySound(H("done.wav"), [&](const TSoundFailure&) { ++failures; });
    cmd.PlaySound(H("done.wav"), [&](const TSoundFailure&) { ++failures; });
    EXPECT_EQ(sp.Terminated, std::vector<int>{1});
    sp.End(1, 143);
    EXPECT_EQ(failures, 0);
    sp.End(2, 143);
    EXPECT_EQ(failures, 1);
}

TEST_F(SysActions, PowerOffIsRefusedInTestModeAndOtherwiseAsksSystemctlThenLoginctl)
{
    TRecordingSpawner sp;
    TVirtualClock clock;
    sp.Clock = &clock;
    TSystemCommands cmd(sp, clock);
    sp.ExitCodes = {{"systemctl", 0}, {"loginctl", 0}};
    testing::internal::CaptureStderr();
    cmd.PowerOff();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_TRUE(sp.Runs.empty());
    // The sequence itself, with nothing real behind the spawner.
    TEnvVar live("PLATFORM_TEST_MODE", nullptr);
    const struct {
        std::map<std::string, int> Codes;
        std::string Log;
    } cases[] = {
        {{{"systemctl", 0}, {"loginctl", 0}}, "systemctl poweroff |"},
        {{{"systemctl", 1}, {"loginctl", 0}}, "systemctl poweroff |loginctl poweroff |"},
        {{{"loginctl", 0}}, "systemctl poweroff |loginctl poweroff |"},            // systemctl missing
        {{{"systemctl", -1}, {"loginctl", 0}}, "systemctl poweroff |loginctl poweroff |"},   // no answer in 15 s
    };
    for (const auto& c : cases) {
        sp.Runs.clear();
        sp.ExitCodes = c.Codes;
        const int64_t start = clock.NowUs();
        testing::internal::CaptureStderr();
        cmd.PowerOff();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(sp.Log(), c.Log);
        if (c.Codes.count("systemctl") && c.Codes.at("systemctl") == -1) {
            EXPECT_GE(clock.NowUs() - start, 15'000'000);
        }
        for (const auto& r : sp.Runs)
            for (const auto& a : r.Argv)
                EXPECT_TRUE(a != "-i" && a != "--force");
    }
}

// ---- the real spawner ----

namespace {

class SysSpawner : public TSysHome {
protected:
    void SetUp() override
    {
        TSysHome::SetUp();
        ForceDirectories(H("bin"));
        // Fake tools: each writes its arguments (one per line), its folder and whether SDL_WINDOWID reached it.
        const std::string body = "#!/bin/sh\n"
                                 "{ echo \"tool=$(basename \"$0\")\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;"
                                 " echo \"pwd=$PWD\"; echo \"sdl=${SDL_WINDOWID-unset}\"; } >> \"" + H("calls") + "\"\n";
        TTempFolder::WriteFile(H("bin/xdg-open"), body);
        TTempFolder::WriteFile(H("bin/paplay"), body + "trap 'exit 0' TERM\nsleep 30 & wait\n");
        ::chmod(H("bin/xdg-open").c_str(), 0755);
        ::chmod(H("bin/paplay").c_str(), 0755);
    }
    std::string Calls() { return TTempFolder::ReadFile(H("calls")); }
    bool WaitForCalls(const std::string& text)
    {
        return PollUntil([&] { return Calls().find(text) != std::string::npos; });
    }
    TEnvVar FPath{"PATH", nullptr};
    TEnvVar FSdl{"SDL_WINDOWID", "12345"};

public:
    SysSpawner() { setenv("PATH", (Home.Path() + "/bin:/usr/bin:/bin").c_str(), 1); }
};

// Children of this process that ended and were never reaped.
int Zombies()
{
    int n = 0;
    DIR* proc = ::opendir("/proc");
    while (dirent* e = proc ? ::readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == ::getpid() && state == 'Z')
            ++n;
    }
    if (proc)
        ::closedir(proc);
    return n;
}

}   // namespace

TEST_F(SysSpawner, FakeToolsGetOneArgumentEachInTheirOwnFolder)
{
    TProcessSpawner sp;
    TRealClock clock;
    TSystemCommands cmd(sp, clock);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const std::string tricky = "a b \"q\" $(touch pwned)\nsecond line";
    ForceDirectories(H("work"));
    cmd.OpenDocument(tricky, H("work"));
    ASSERT_TRUE(WaitForCalls("sdl="));
    EXPECT_EQ(Calls(), "tool=xdg-open\narg=" + tricky + "\npwd=" + H("work") + "\nsdl=unset\n");
    // Only the child started there: the program's folder is the same.
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, cwd);
    EXPECT_FALSE(TTempFolder::Exists(H("work/pwned")));
    // A tool that is missing is a log line and nothing else.
    TTempFolder::WriteFile(H("calls"), "");
    TEnvVar noTools("PATH", H("nothing").c_str());
    testing::internal::CaptureStderr();
    const bool opened = cmd.OpenFolder(H());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "xdg-open: not found\n");
    EXPECT_FALSE(opened);
}

TEST_F(SysSpawner, AHundredSoundsLeaveOneChildAndAThousandSpawnsNoZombie)
{
    TProcessSpawner sp;
    TRealClock clock;
    TSystemCommands cmd(sp, clock);
    TTempFolder::WriteFile(H("ding.wav"), "RIFF");
    for (int i = 0; i < 100; ++i) {
        cmd.PlaySound(H("ding.wav"));
        EXPECT_LE(sp.Running(), 1);
    }
    EXPECT_EQ(sp.Running(), 1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_GT(sp.Spawn({"true"}), 0);
    // The short-lived children are reaped as they end.
    EXPECT_TRUE(PollUntil([&] { return sp.Running() <= 1; }));
    EXPECT_EQ(sp.Running(), 1);   // the sound still plays
    EXPECT_EQ(Zombies(), 0);
}

TEST_F(SysSpawner, APlayerThatFailsIsToldWithItsExitCodeOnceItEnds)
{
    TTempFolder::WriteFile(H("bin/noplay"), "#!/bin/sh\nexit 3\n");
    ::chmod(H("bin/noplay").c_str(), 0755);
    TTempFolder::WriteFile(H("ding.wav"), "RIFF");
    TProcessSpawner sp;
    TRealClock clock;
    TSystemCommands cmd(sp, clock, {{"noplay"}});
    std::mutex lock;
    std::vector<std::string> told;
    cmd.PlaySound(H("ding.wav"), [&](const TSoundFailure& f) {
        std::lock_guard<std::mutex> guard(lock);
        told.push_back(f.Program + " " + std::to_string(f.Status));
    });
    EXPECT_TRUE(PollUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return !told.empty();
    }));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(told, std::vector<std::string>{"noplay 3"});
}

TEST(SysTray, TheStateIsKeptAndNothingIsShown)
{
    TTrayIconService tray;
    NOTIFYICONDATA d;
    d.hWnd = HWND(0x1234);
    d.uID = 7;
    d.uFlags = NIF_MESSAGE | NIF_TIP;
    d.uCallbackMessage = WM_USER + 1;
    d.szTip = "转换中 50%";
    EXPECT_EQ(tray.Notify(NIM_ADD, d), TRUE);
    NOTIFYICONDATA change;
    change.hWnd = d.hWnd;
    change.uID = 7;
    change.uFlags = NIF_INFO;
    change.szInfo = "完成";
    change.szInfoTitle = "转换";
    EXPECT_EQ(tray.Notify(NIM_MODIFY, change), TRUE);
    NOTIFYICONDATA q;
    ASSERT_TRUE(tray.Query(d.hWnd, 7, q));
    EXPECT_EQ(q.szTip, "转换中 50%");
    EXPECT_EQ(q.szInfo, "完成");
    EXPECT_EQ(q.uCallbackMessage, WM_USER + 1);
    EXPECT_EQ(tray.Notify(NIM_DELETE, d), TRUE);
    EXPECT_FALSE(tray.Query(d.hWnd, 7, q));
    EXPECT_EQ(tray.Notify(NIM_MODIFY, change), TRUE);
    EXPECT_EQ(tray.Count(), 0);
    EXPECT_EQ(tray.Notify(99, d), FALSE);
    const UINT created = RegisterWindowMessage("TaskbarCreated");
    EXPECT_GE(created, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("TaskbarCreated"), created);
}
