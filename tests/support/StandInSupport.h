// What the stand-ins share: their connection to the display and their serving thread, which polls an event
// descriptor to learn that it is to stop.
#pragma once

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>

// The stand-in's own connection to the display; null, with the reason in *error (when given), when there
// is none.
inline Display* OpenStandInDisplay(std::string* error)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d && error)
        *error = "cannot open the display";
    return d;
}

// Tells the thread to stop, waits for it, and closes the descriptor (StopFd is -1 afterwards).
inline void StopServingThread(std::thread& Thread, int& StopFd)
{
    if (Thread.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(StopFd, &one, sizeof one);
        Thread.join();
    }
    if (StopFd >= 0) {
        ::close(StopFd);
        StopFd = -1;
    }
}
