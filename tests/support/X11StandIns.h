// Stand-ins for the X11 periphery tests, each on a connection of its own: a compositing manager that only
// owns its selection, and a system-tray manager that docks icon windows into a panel of its own and
// records the balloon messages it is sent.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "X11Driver.h"

// Owns _NET_WM_CM_S<screen> and announces it (MANAGER on the root) until stopped.
class TCompositorStandIn {
public:
    ~TCompositorStandIn() { Stop(); }
    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const { return FDisplay != nullptr; }

private:
    struct _XDisplay* FDisplay = nullptr;
};

class TTrayStandIn {
public:
    struct TBalloon {
        unsigned long Window = 0;
        long Id = 0;
        long Timeout = 0;
        std::string Text;
    };
    ~TTrayStandIn() { Stop(); }
    // Takes _NET_SYSTEM_TRAY_S0 with a mapped panel at (x, y), announces it, and offers a 32-bit visual
    // for icons with Argb. Icons are docked side by side, Side pixels square.
    bool Start(std::string* error = nullptr, bool Argb = false, int X = 800, int Y = 740, int Side = 24);
    // Ends the manager as a crash would: its connection closes, its panel and selection go.
    void Stop();
    bool Running() const { return FWorker.Running(); }
    unsigned long Panel() const { return FPanel; }
    std::vector<unsigned long> Docked() const;
    std::vector<TBalloon> Balloons() const;
    std::vector<long> Cancelled() const;

private:
    TStoppableThread FWorker;
    unsigned long FPanel = 0;
    mutable std::mutex FLock;
    std::vector<unsigned long> FDocked;
    std::vector<TBalloon> FBalloons;
    std::vector<long> FCancelled;
};
