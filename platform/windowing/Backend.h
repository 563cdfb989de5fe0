// The display backend: the only part of the window system that differs between the headless backend
// (tests and renderer tools) and X11 (the program). The window system owns every window, message and
// pixel; a backend shows top-levels, reports raw input and answers a few questions about the display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Messages.h"
#include "Surface.h"
#include "Window.h"

class TRegion;
struct TIconData;

enum class TRawKind {
    rkMotion, rkButtonDown, rkButtonUp, rkWheel, rkKeyDown, rkKeyUp, rkText, rkFocusIn, rkFocusOut,
    rkConfigure, rkExpose, rkCloseRequest, rkIconify, rkRestore, rkDisplayChange, rkLeave,
    rkHostExpose   // a native child host was exposed: its control repaints
};

enum TMouseButtonId { mbiLeft = 1, mbiMiddle = 2, mbiRight = 3 };

// One raw event: pointer positions in screen coordinates, keys as virtual key + scan code + text.
struct TRawEvent {
    TRawKind Kind = TRawKind::rkMotion;
    HWND Window = 0;          // the top-level concerned (focus, configure, expose, close, iconify)
    TPoint Pt;
    int Button = 0;           // TMouseButtonId
    uint32_t TimeMs = 0;      // buttons: when the press or release happened (ms; the X server's time)
    int Delta = 0;            // wheel: +-120 per notch
    WORD Vk = 0;
    WORD Scan = 0;
    bool Repeat = false;
    std::string Text;         // UTF-8 text of a key press or of input-method text
    TRect Bounds;             // configure
    uintptr_t Host = 0;       // the native child host of rkHostExpose
};

enum class TNativeKind { nkNormal, nkTool, nkPopup };

struct TNativeWindowInfo {
    TNativeKind Kind = TNativeKind::nkNormal;
    HWND Owner = 0;
    bool Topmost = false;
    bool Modal = false;
    std::string Title;
    TRect Bounds;
    // Made WS_EX_LAYERED: shown with per-pixel alpha where the display composites (its content then comes
    // from PresentLayered alone); WS_EX_TRANSPARENT: the pointer passes through it.
    bool Layered = false;
    bool InputTransparent = false;
    // Made WS_EX_NOACTIVATE: never given the keyboard focus, by the program or by a window manager.
    bool NoActivate = false;
};

struct TMonitorDesc {
    TRect Bounds;
    TRect WorkArea;
    bool Primary = false;
};

class IDisplayBackend {
public:
    virtual ~IDisplayBackend() = default;
    virtual const char* Name() const = 0;

    // Native top-levels.
    virtual void CreateNative(HWND h, const TNativeWindowInfo& info) = 0;
    virtual void DestroyNative(HWND h) = 0;
    virtual void SetNativeBounds(HWND h, const TRect& bounds) = 0;
    virtual void SetNativeTitle(HWND h, const std::string& title) = 0;
    virtual void ShowNative(HWND h, bool visible, bool activate) = 0;
    virtual void IconifyNative(HWND h, bool iconic) = 0;
    virtual void RaiseNative(HWND h) = 0;
    virtual void SetNativeTopmost(HWND h, bool topmost) = 0;
    // Null removes the shape.
    virtual void SetNativeShape(HWND h, const TRegion* shape) = 0;
    // The window's icon (null: none); the backend keeps what it needs of it.
    virtual void SetNativeIcon(HWND, const TIconData*) {}
    // The back buffer of a top-level (32 bits, top-down): plain memory unless the backend can show memory
    // of its own without a copy. Called whenever the window's size changes; pixels are zero when `zeroed`,
    // otherwise the caller writes every one.
    virtual TSurfacePtr AllocateBackBuffer(HWND h, int width, int height, bool zeroed);
    virtual void Present(HWND h, const TSurface& surface, const TRegion& dirty) = 0;
    virtual void RequestFocus(HWND h) = 0;

    // Pointer and cursor.
    virtual void GrabPointer(HWND h) = 0;            // 0 releases
    virtual void SetCursorShape(int idc) = 0;
    virtual TPoint PointerPos() = 0;
    virtual void SetPointerPos(TPoint p) = 0;

    virtual std::vector<TMonitorDesc> Monitors() = 0;
    virtual bool LayeredWindowsAvailable() = 0;
    // A top-level's constant opacity (0..255; -1 removes it), for a compositing display.
    virtual void SetNativeOpacity(HWND, int) {}
    // Shows the premultiplied 32-bit pixels as the whole content of a layered top-level; false where the
    // window shows no per-pixel alpha.
    virtual bool PresentLayered(HWND, const TSurface&) { return false; }

    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string ClipboardText() = 0;
    // Files on the clipboard, to be copied or (Cut) moved where they are pasted; their text is the paths,
    // one a line. False when the clipboard holds no files.
    virtual void SetClipboardFiles(const std::vector<std::string>& paths, bool cut) = 0;
    virtual bool ClipboardFiles(std::vector<std::string>& paths, bool& cut) = 0;
    // Data of other kinds by MIME type ("image/png", ...): the clipboard then holds these forms and no text.
    virtual void SetClipboardData(const std::vector<TClipboardForm>& forms) = 0;
    // The clipboard's data of one type; false when it holds none.
    virtual bool ClipboardData(const std::string& type, std::string& data) = 0;
    // The PRIMARY selection: the text last selected in any program, pasted by a middle click.
    virtual void SetPrimarySelectionText(const std::string& text) = 0;
    virtual std::string PrimarySelectionText() = 0;
    virtual void Beep() = 0;
    // Whether the key (a virtual key, mouse buttons included) is down right now: 1 down, 0 up, -1 when
    // the backend cannot tell (the window system then answers from its own key state).
    virtual int KeyDownNow(int) { return -1; }

    // A native child window of the top-level `top` (the player's surface), at `bounds` in the top-level's
    // window coordinates; 0 where there is none. Reparenting to top 0 keeps it unmapped outside every
    // window until it is given a new top-level.
    virtual uintptr_t CreateNativeChildHost(HWND top, const TRect& bounds) = 0;
    virtual void SetNativeChildHostBounds(uintptr_t host, const TRect& bounds, bool visible) = 0;
    virtual void ReparentNativeChildHost(uintptr_t, HWND) {}
    virtual void DestroyNativeChildHost(uintptr_t host) = 0;

    // Waiting: descriptors to poll, whether the loop may block at all, and reading what arrived.
    virtual std::vector<int> Fds() = 0;
    virtual bool MayBlock() = 0;
    // Sends what is buffered; true when events already wait to be read (the loop must not block then).
    virtual bool Flush() = 0;
    // Moves every pending native event into `out`.
    virtual void ReadEvents(std::vector<TRawEvent>& out) = 0;
    // The same for the events the backend holds already, without looking for more (no system call).
    virtual void ReadHeldEvents(std::vector<TRawEvent>& out) { ReadEvents(out); }
};

// The installed backend and the window system's start and end.
class TPlatform {
public:
    // Installs the backend (replacing and shutting down any earlier one). Windows must all be destroyed
    // before a backend is replaced.
    static void Init(std::unique_ptr<IDisplayBackend> backend);
    // The headless backend on the virtual clock (tests and renderer tools); with realClock false the
    // installed clock stays and the loop sleeps in poll() when idle.
    static void InitHeadless(bool virtualClock = true);
    static void Shutdown();
    static IDisplayBackend& Backend();
    static bool Initialized();
};

// Pushes a raw event into the input queue (the backends and the headless input calls).
void QueueRawEvent(const TRawEvent& ev);
// The pointer's place as a backend saw it over a window that stands for none of the program's windows (a
// notification area icon): GetCursorPos answers it until the next pointer event. UI thread only.
void NotePointerPos(TPoint pt);
// Re-reads the backend's monitors and sends WM_DISPLAYCHANGE to every top-level when they changed.
void NotifyDisplayChange();
// Installs the descriptor of the program's signal pipe: readable means SIGINT/SIGTERM arrived.
void SetSignalFd(int fd);
// Makes SIGINT and SIGTERM end the message loop (a self-pipe handed to SetSignalFd) and ignores SIGPIPE.
// The program calls it once at start, before anything else (SDL included) installs signal handlers.
void InstallTerminationSignals();
