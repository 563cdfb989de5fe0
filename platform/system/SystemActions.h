// Every effect outside the process goes through one interface: opening folders, documents and web pages,
// powering the machine off, playing a sound and beeping. The program installs the real actions (linked
// into the program alone); tests install the recorder; until something is installed, actions are only
// logged. A test build can never power the machine off.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"

// A sound that did not play: the program that was to play it ("" when none could be started) and how it
// ended (its exit code, 128 + the signal that ended it; -1 when none started).
struct TSoundFailure {
    std::string Program;
    int Status = -1;
};
using TSoundFailed = std::function<void(const TSoundFailure&)>;

class ISystemActions {
public:
    virtual ~ISystemActions() = default;
    // False when nothing could be started to open the folder (the opener is missing).
    virtual bool OpenFolder(const std::string& path) = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    // workFolder (optional) is where the program that opens the document starts.
    virtual void OpenDocument(const std::string& path, const std::string& workFolder = "") = 0;
    virtual void PowerOff() = 0;
    // Plays the sound file in the background. onFailed (optional) is told once when it does not play: at
    // once when no player could be started, else when the player ends with a failure (on a thread of the
    // actions), never when a later sound ended it.
    virtual void PlaySound(const std::string& path, const TSoundFailed& onFailed = nullptr) = 0;
    virtual void Beep(unsigned kind) = 0;
};

// The installed actions (never null: a logging stand-in until SetSystemActions). The caller keeps the
// object alive while installed; null restores the stand-in.
ISystemActions& SystemActions();
void SetSystemActions(ISystemActions* actions);

// Records every action as a line ("open-folder <path>", "open-url <url>", "open-document <path>",
// "power-off", "play-sound <path>", "beep <kind>") and does nothing else.
class TSystemActionsRecorder : public ISystemActions {
public:
    bool OpenFolder(const std::string& path) override
    {
        Add("open-folder " + path);
        return true;
    }
    void OpenUrl(const std::string& url) override { Add("open-url " + url); }
    void OpenDocument(const std::string& path, const std::string& = "") override { Add("open-document " + path); }
    void PowerOff() override { Add("power-off"); }
    void PlaySound(const std::string& path, const TSoundFailed& = nullptr) override { Add("play-sound " + path); }
    void Beep(unsigned kind) override { Add("beep " + std::to_string(kind)); }
    std::vector<std::string> Lines() const;
    void Clear();

private:
    void Add(std::string line);
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// ---- starting programs ----

// Told on the spawner's thread when a child has ended, with its exit code (128 + the signal that ended it).
using TChildEnded = std::function<void(int status)>;

// Starts programs from an argument vector (never a shell) and learns when they end.
class ISpawner {
public:
    virtual ~ISpawner() = default;
    // A child id (> 0), or 0 when the program could not be started (not found: a log line says so).
    // onEnded (optional) is told when the child ends.
    virtual int Spawn(const std::vector<std::string>& argv, const std::string& workFolder = "",
                      TChildEnded onEnded = nullptr) = 0;
    // The child's exit code once it ended within timeoutMs; -1 while it still runs; -2 for an unknown id.
    virtual int Wait(int child, int timeoutMs) = 0;
    // Asks a running child to end (SIGTERM).
    virtual void Terminate(int child) = 0;
};

// Real processes: posix_spawnp with the argument vector; standard streams on /dev/null; a session of its
// own; default signal handling and an empty signal mask; the environment without SDL_WINDOWID; the work
// folder for the child alone. A thread of the spawner reaps its own children (and no one else's) as they
// end, so none is left a zombie.
class TProcessSpawner : public ISpawner {
public:
    TProcessSpawner();
    ~TProcessSpawner() override;
    int Spawn(const std::vector<std::string>& argv, const std::string& workFolder = "",
              TChildEnded onEnded = nullptr) override;
    int Wait(int child, int timeoutMs) override;
    void Terminate(int child) override;
    // Children started and not yet reaped.
    int Running() const;

private:
    struct TChild {
        int Pid = 0;
        int PidFd = -1;
        bool Ended = false;
        int Status = 0;
        TChildEnded OnEnded;
    };
    void Reap();
    mutable std::mutex FLock;
    std::condition_variable FEnded;
    std::map<int, TChild> FChildren;   // by child id (the process id)
    int FWake = -1;
    std::atomic<bool> FStop{false};
    std::thread FReaper;
};

// The programs a sound is played with, tried in order until one starts: each an argument vector that the
// sound file's path is added to.
using TSoundPlayers = std::vector<std::vector<std::string>>;

// The actions as commands over a spawner and a clock: folders, documents and web pages with xdg-open
// (one argument each; a relative name beginning with "-" is passed as "./-..."), sounds with the first of
// the sound players that starts (paplay, else aplay -q, unless others are given; one sound at a time: a
// new one ends the one still playing), beeps through the display, and the power-off sequence: systemctl
// poweroff (waited for up to 15 seconds) and, when that fails or is missing, loginctl poweroff, both
// without -i or --force so the system's policy and inhibitors decide. Power-off is refused while
// PLATFORM_TEST_MODE is set.
class TSystemCommands : public ISystemActions {
public:
    TSystemCommands(ISpawner& spawner, IClock& clock, TSoundPlayers soundPlayers = DefaultSoundPlayers())
        : FSpawner(spawner), FClock(clock), FSoundPlayers(std::move(soundPlayers))
    {
    }
    bool OpenFolder(const std::string& path) override;
    void OpenUrl(const std::string& url) override;
    void OpenDocument(const std::string& path, const std::string& workFolder = "") override;
    void PowerOff() override;
    void PlaySound(const std::string& path, const TSoundFailed& onFailed = nullptr) override;
    void Beep(unsigned kind) override;

    // A path or address as one safe argument: one beginning with "-" could be taken for an option.
    static std::string Argument(const std::string& pathOrUrl);
    // paplay, then aplay -q.
    static TSoundPlayers DefaultSoundPlayers();

private:
    ISpawner& FSpawner;
    IClock& FClock;
    const TSoundPlayers FSoundPlayers;
    std::mutex FSoundLock;
    int FSound = 0;   // the sound child still playing (0: none)
    // Set when a later sound ends it: its end is then no failure.
    std::shared_ptr<std::atomic<bool>> FSoundEnded;
};

// Whether PLATFORM_TEST_MODE is set (tests; CTest sets it for every tool test too).
bool InPlatformTestMode();
