// A private X server for a test process: Xvfb on a display number of its own choosing, ended with the
// process (also when the process crashes), so display tests run in parallel and never on the developer's
// display. A missing Xvfb fails the test that asked for it; it never skips.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TXvfb {
public:
    TXvfb() = default;
    ~TXvfb() { Stop(); }
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // Starts "Xvfb -displayfd N -nolisten tcp <args>" (args default to "-screen 0 1024x768x24") and waits
    // until it accepts connections; false with the reason in `error` otherwise.
    bool Start(const std::vector<std::string>& args = {}, std::string* error = nullptr);
    // Ends the server (SIGTERM, then SIGKILL after two seconds) and reaps it.
    void Stop();
    // Ends it at once with SIGKILL, as a crashed server would.
    void Kill();
    bool Running() const { return FPid > 0; }
    // ":N"
    const std::string& Name() const { return FName; }
    pid_t Pid() const { return FPid; }

private:
    pid_t FPid = -1;
    std::string FName;
};

// The display of this test process: started on the first call with `args` and kept to the end of the
// process; DISPLAY names it from then on. Returns false (with the reason) when it cannot start.
bool StartTestDisplay(std::string* error = nullptr, const std::vector<std::string>& args = {});
// The running test display (null before StartTestDisplay succeeded).
TXvfb* TestDisplay();
