// A window-manager stand-in for display tests, on a connection and thread of its own: it redirects the
// root's children (maps what asks to be mapped, applies configure requests shifted by a fixed offset and
// confirms them with synthetic ConfigureNotify events, as reparenting window managers do), sets the EWMH
// root properties (check window, work area, current desktop), focuses on _NET_ACTIVE_WINDOW and iconifies
// on WM_CHANGE_STATE. With FocusOnMap it also focuses each window it maps that takes input (WM_HINTS), as
// window managers commonly do with a new window.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "X11Driver.h"

class TWmStandIn {
public:
    ~TWmStandIn() { Stop(); }
    // Starts on DISPLAY before the program opens its windows. `shiftX`/`shiftY` are added to every
    // requested position; the work area is x, y, w, h.
    bool Start(std::string* error = nullptr, int shiftX = 0, int shiftY = 0, int workX = 0, int workY = 0,
               int workW = 0, int workH = 0);
    void Stop();
    // Read by Start.
    bool FocusOnMap = false;
    // Configure requests with a position that it answered so far.
    int MoveRequests() const { return FMoves.load(); }

private:
    TStoppableThread FWorker;
    std::atomic<int> FMoves{0};
};
