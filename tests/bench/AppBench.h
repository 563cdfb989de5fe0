// Shared by the benchmarks that drive the program's main window headless: a temporary home for the
// settings and outputs, generated clips and folders of their copies, the program's forms with recorded
// system actions and noted message boxes, and the program's loop pumped until a condition holds.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Dialogs.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"

namespace appbench {

using TClock = std::chrono::steady_clock;

inline double Seconds(TClock::time_point A, TClock::time_point B)
{
    return std::chrono::duration<double>(B - A).count();
}

// A temporary home for the settings and the outputs, made once per process and removed at its end.
inline const std::string& BenchHome()
{
    static std::string home = [] {
        char buffer[] = "/tmp/appbench-XXXXXX";
        std::string h = mkdtemp(buffer);
        setenv("HOME", h.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (h + "/.config").c_str(), 1);
        return h;
    }();
    static const bool cleaned = [] {
        // Registered after the name exists, so it runs before the name goes.
        std::atexit([] { std::system(("rm -rf '" + home + "'").c_str()); });
        return true;
    }();
    (void)cleaned;
    return home;
}

inline std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A generated clip of Seconds (H.264 of Size, 320x240 unless given, at 25 fps, stereo AAC), made once per
// length, size and process.
inline std::string Clip(double Seconds, const std::string& Size = "320x240")
{
    char length[32];
    std::snprintf(length, sizeof length, "%g", Seconds);
    const std::string tag = Size == "320x240" ? std::string() : "-" + Size;
    const std::string path = BenchHome() + "/clip" + length + tag + ".mp4";
    if (!FileExists(path)) {
        const std::string command =
            std::string("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i testsrc=size=") + Size +
            ":rate=25:duration=" + length + " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + length +
            " -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" + path + "'";
        if (std::system(command.c_str()) != 0 || !FileExists(path)) {
            std::fprintf(stderr, "bench: cannot generate %s with ffmpeg\n", path.c_str());
            std::exit(1);
        }
    }
    return path;
}

// A folder of N copies of the clip of Seconds and Size, named clip00000.mp4 and on, made once per process.
inline std::string ClipFolder(int N, double Seconds, const std::string& Size = "320x240")
{
    char name[96];
    std::snprintf(name, sizeof name, "/clips%d-%g%s", N, Seconds, Size == "320x240" ? "" : ("-" + Size).c_str());
    const std::string folder = BenchHome() + name;
    if (!DirectoryExists(folder)) {
        const std::string clip = ReadFile(Clip(Seconds, Size));
        ForceDirectories(folder);
        for (int i = 0; i < N; ++i) {
            std::snprintf(name, sizeof name, "/clip%05d.mp4", i);
            std::ofstream(folder + name, std::ios::binary) << clip;
        }
    }
    return folder;
}

// Message boxes are noted, never shown.
class TNotedBoxes : public TMessageBoxHandler {
public:
    int Show(HWND, const std::string& Text, const std::string& Caption, UINT) override
    {
        Boxes.push_back(Caption + ": " + Text);
        return IDOK;
    }
    std::vector<std::string> Boxes;
};

// The program's three forms on the headless backend, as the program builds them: on the virtual clock, or
// on the real one where timers and threads run as in the program.
class TProgramForms {
public:
    explicit TProgramForms(bool VirtualClock = true)
    {
        BenchHome();
        SetSystemActions(&Actions);
        FOldBoxes = SetMessageBoxHandler(&Boxes);
        TPlatform::InitHeadless(VirtualClock);
        InitApplication();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        Application->CreateForm(Form5);
    }
    // The main window shown, as the program shows it, and painted.
    void Show()
    {
        Form1->Show();
        ProcessPendingMessages();
    }
    ~TProgramForms()
    {
        bool canClose = true;
        Form1->FormCloseQuery(Form1, canClose);
        DoneApplication();
        TPlatform::Shutdown();
        SetMessageBoxHandler(FOldBoxes);
        SetSystemActions(nullptr);
    }
    TProgramForms(const TProgramForms&) = delete;
    TProgramForms& operator=(const TProgramForms&) = delete;

    TSystemActionsRecorder Actions;
    TNotedBoxes Boxes;

private:
    TMessageBoxHandler* FOldBoxes = nullptr;
};

// The program's loop: everything pending handled, then waiting for more, until Done holds (true) or the
// deadline passes (false). Each turn of the loop is handed to Turn when given.
inline bool Pump(const std::function<bool()>& Done, TClock::time_point Deadline, const std::function<void()>& Turn = {})
{
    for (;;) {
        ProcessPendingMessages();
        if (Turn)
            Turn();
        if (Done())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
        if (left <= 0)
            return false;
        WaitForWork(int(std::min<int64_t>(left, 1000)));
    }
}

} // namespace appbench
