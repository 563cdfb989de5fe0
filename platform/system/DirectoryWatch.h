// Watching a folder (optionally with every folder below it) for changes with inotify. One thread waits;
// the options may change from another thread meanwhile (the wait is interrupted and the watches are made
// anew before the next report); stopping goes through a wake-up descriptor the caller owns.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class TWakeFd;

enum TWatchResult { wcChanged, wcStopped, wcTimeout, wcError };

// The kinds of change reported, with the values of the change-notification flags.
enum : uint32_t {
    nfFileNameChange = 0x1,
    nfDirNameChange = 0x2,
    nfAttributeChange = 0x4,
    nfSizeChange = 0x8,
    nfWriteChange = 0x10,
    nfSecurityChange = 0x100,
};

class TDirectoryWatch {
public:
    // At most this many folders are watched (then a line is logged and no more are added).
    static constexpr int MaxWatches = 8192;
    // Changes arriving while a report is being gathered join it until the folder has been quiet this long.
    static constexpr int MergeMs = 50;

    TDirectoryWatch(const std::string& path, bool subtree, uint32_t filters);
    ~TDirectoryWatch();
    TDirectoryWatch(const TDirectoryWatch&) = delete;
    TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

    // Waits for a change (wcChanged, changes close together merged into one report), for `stop` to be
    // signalled (wcStopped; stop is not drained), for timeoutMs (wcTimeout; negative: no time-out), or
    // reports wcError: the folder is missing or cannot be watched. A watched folder that disappears
    // reports wcChanged once and wcError from then on.
    TWatchResult Wait(const TWakeFd& stop, int timeoutMs);
    // New options from any thread: a wait in progress is interrupted and goes on with the new watches.
    void SetOptions(const std::string& path, bool subtree, uint32_t filters);
    // Makes the watches of the current options now when they changed (Wait does it otherwise), so changes
    // from this moment on are reported. Only from the thread that waits, or before any wait began.
    void Prepare();
    // The number of folders watched now.
    int Watches() const;

private:
    void Rebuild();
    void AddTree(const std::string& path, int depthLeft);
    bool AddOne(const std::string& path);
    // Reads what the kernel queued; true when something the filters ask for happened.
    bool ReadEvents();

    int FInotify = -1;
    int FInterrupt = -1;
    mutable std::mutex FLock;    // guards the options and the dirty flag
    std::string FPath;
    bool FSubtree = false;
    uint32_t FFilters = 0;
    bool FDirty = true;          // the options changed: the watches are made anew
    // Owned by the waiting thread.
    std::map<int, std::string> FWatches;
    int FRoot = -1;
    bool FRootGone = false;      // reported once, then an error
    bool FFailed = false;
    bool FLimitLogged = false;
    std::string FActivePath;
    bool FActiveSubtree = false;
    uint32_t FActiveFilters = 0;
};
