// Another client of the X server, for display self-tests: synthetic input through XTest, questions about
// windows as the server sees them (geometry, stacking, focus, shape, pixels), colour bars drawn into a
// window, monitors, and the other side of a selection. It never touches the program's own connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

class TX11Driver {
public:
    TX11Driver() = default;
    ~TX11Driver();
    TX11Driver(const TX11Driver&) = delete;
    TX11Driver& operator=(const TX11Driver&) = delete;

    // Connects to DISPLAY; false (with the reason) without a server or without XTest.
    bool Open(std::string* error = nullptr);
    _XDisplay* Display() const { return FDisplay; }

    // ---- input (root coordinates; each call reaches the server before it returns) ----
    // Without `sync` the motion is only queued (a burst of moves reaches the server in one go).
    void MoveTo(int x, int y, bool sync = true);
    void Button(int button, bool press);
    void Click(int button = 1);
    // Two clicks as a hand makes them: the second press GapMs after the first release, each event stamped
    // by the server as it arrives.
    void DoubleClick(int button = 1, int GapMs = 80);
    void Key(unsigned long keysym, bool press);
    void Tap(unsigned long keysym);
    // Gives a keycode that has no symbols the keysym (for characters no key types); 0 when none is free.
    int MapSpareKeycode(unsigned long keysym);
    void KeyCode(int code, bool press);
    int KeycodeOf(unsigned long keysym);
    // Types ASCII text key by key; characters no key types go through spare keycodes (kept for reuse).
    // False when one could not be mapped.
    bool Type(const std::string& text);

    // ---- windows as the server sees them ----
    // The window's outer rectangle on the root; false when it does not exist.
    bool RootGeometry(unsigned long w, int& x, int& y, int& width, int& height);
    bool Viewable(unsigned long w);
    // The topmost viewable child of the root whose _NET_WM_NAME (else WM_NAME) is `name`; 0 when none.
    unsigned long WindowByName(const std::string& name);
    unsigned long Parent(unsigned long w);
    bool OverrideRedirect(unsigned long w);
    unsigned long Focus();
    void FocusWindow(unsigned long w);
    // A mapped window of this connection (another client's window on the screen).
    unsigned long MapForeignWindow(int x, int y, int width, int height);
    // The children of the root, bottom first.
    std::vector<unsigned long> Stacking();
    // The children of a window, bottom first (empty when it is gone).
    std::vector<unsigned long> Children(unsigned long w);
    // The bounding shape's rectangles (window coordinates) as x, y, w, h quadruples; empty when unshaped.
    std::vector<int> BoundingShape(unsigned long w);
    // The input shape's rectangles likewise (an unshaped window gives one rectangle of its whole area).
    std::vector<int> InputShape(unsigned long w);
    // An atom-valued or cardinal property as numbers; text properties as text.
    std::vector<long> PropertyLongs(unsigned long w, const char* name);
    std::string PropertyText(unsigned long w, const char* name);
    std::string AtomName(long atom);
    // Pixels of a rectangle of the window (or of the root with w 0) as 0xRRGGBB, whatever the visual.
    std::vector<uint32_t> Pixels(unsigned long w, int x, int y, int width, int height);
    // The pixel values as the window's visual holds them (0xAARRGGBB on a 32-bit TrueColor window).
    std::vector<uint32_t> RawPixels(unsigned long w, int x, int y, int width, int height);
    int Depth();
    // The size of the default screen.
    void ScreenSize(int& width, int& height);
    // Writes the whole root window as an RGB PNG; false when it could not be read or written.
    bool SaveRootPng(const std::string& file);
    // The pointer's picture as the server shows it now: size, hot spot and 0xAARRGGBB pixels; false
    // without the XFixes extension.
    bool CursorImage(int& width, int& height, int& hotX, int& hotY, std::vector<uint32_t>& argb);
    // The depth of a window (0 when it is gone).
    int WindowDepth(unsigned long w);

    // ---- drawing ----
    // Eight vertical bars of BarColours over width x height.
    void DrawBars(unsigned long w, int width, int height);
    static const uint32_t BarColours[8];
    // Whether the rectangle shows the bars (each bar's middle pixel, a tolerance for 16-bit visuals).
    bool ShowsBars(unsigned long w, int width, int height);

    // ---- monitors ----
    // The monitors as x, y, w, h quadruples (primary first when marked).
    std::vector<int> Monitors();
    // _NET_WORKAREA of the root (one desktop), as a window manager sets it.
    void SetRootWorkArea(int x, int y, int width, int height);
    // What a task bar sends to iconify another client's window (WM_CHANGE_STATE to the root).
    void RequestIconify(unsigned long w);
    // Takes the selection and never answers a request for it.
    void OwnSilently(const char* selection);
    // Splits the screen into monitors of the given rectangles (x, y, w, h quadruples).
    bool SetMonitors(const std::vector<int>& rects);

    // What a window manager sends when the user closes a window (WM_PROTOCOLS / WM_DELETE_WINDOW).
    void SendDeleteWindow(unsigned long w);
    // Destroys a window, whoever made it (another client's window going away under it).
    void Destroy(unsigned long w);
    void Sync();
    // Waits until the server has handled every request of a connection (the program's, too).
    static void SyncDisplay(_XDisplay* d);

private:
    _XDisplay* FDisplay = nullptr;
    std::map<unsigned char, int> FSpareKeys;  // characters typed through spare keycodes
};

// A worker thread that a descriptor of its own wakes to stop: the body polls StopFd beside its connection
// and returns once StopFd is readable.
class TStoppableThread {
public:
    ~TStoppableThread() { Stop(); }
    void Start(std::function<void(int StopFd)> Body);
    // Wakes the body, waits for it and closes the descriptor.
    void Stop();
    bool Running() const { return FThread.joinable(); }

private:
    std::thread FThread;
    int FStopFd = -1;
};

// The other side of a selection ("CLIPBOARD" or "PRIMARY"), on a connection and thread of its own, so the
// program can wait for it while it answers.
class TForeignSelection {
public:
    ~TForeignSelection() { Stop(); }
    // Owns the selection with UTF-8 text until stopped: TARGETS, UTF8_STRING and STRING, answers above
    // 64 KB in INCR chunks. With a target named, the text is offered as that target only (besides TARGETS).
    bool Own(const std::string& selection, const std::string& text, std::string* error = nullptr,
             const std::string& target = std::string());
    void Stop();
    // Reads the selection as UTF8_STRING (INCR included) on another thread while `pump` runs on this one;
    // false when no answer came within the time-out.
    static bool Read(const std::string& selection, std::string& text, const std::function<void()>& pump,
                     int timeoutMs = 5000);
    // The same with another target; TARGETS gives the atoms' names separated by spaces. False when the
    // owner refused the target or did not answer.
    static bool ReadAs(const std::string& selection, const std::string& target, std::string& text,
                       const std::function<void()>& pump, int timeoutMs = 5000);

private:
    TStoppableThread FWorker;
};

// A display self-test's report: "ok STEP" or "FAIL STEP: reason", each on its own line as it happens.
struct TSteps {
    void Report(const char* Step, bool Ok, const std::string& Why);
    bool Failed = false;
};

// A connection of its own to the display; null, with "cannot open the display" in Error, without one.
_XDisplay* OpenOwnDisplay(std::string* Error);

// Opens a self-test's driver; prints "FAIL driver: reason" when it cannot.
bool OpenDriver(TX11Driver& X);
