// The X11 backend: one connection, used by the UI thread only. Top-levels become X windows (made when first
// needed), back buffers live in shared memory the server reads directly, raw input comes from the event
// queue. Internal to platform/windowing/x11.
#pragma once

// The window system's headers come before Xlib's, whose macros (None, CursorShape, Status ...) would
// otherwise rewrite their declarations.
#include "Backend.h"
#include "Region.h"
#include "Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct TIconData;
class TX11Backend;
class ITrayIconHost;

// One shared-memory image: the back buffer of a top-level (direct visuals) or the staging image that
// other visuals convert into. Freed when its last user lets go.
struct TShmImage {
    TX11Backend* Owner = nullptr;   // null once the backend is gone (the segment is then only unmapped)
    XShmSegmentInfo Info{};
    XImage* Image = nullptr;
    TSurfacePtr Surface;            // a view of the segment's memory (direct visuals)
    ~TShmImage();
};

struct TX11Window {
    HWND Handle = 0;
    Window Id = 0;                  // 0 until the window is first needed
    TNativeWindowInfo Info;
    TRect Bounds;                   // what the program last asked for (clamped to X's limits)
    TRect Server;                   // what the server last reported (or was last asked for)
    std::deque<TRect> Pending;      // requests the server has not answered yet
    long EventMask = 0;
    XIC Ic = nullptr;
    std::optional<TRegion> Shape;
    std::shared_ptr<const TIconData> Icon;
    bool WantMapped = false;        // shown by the program
    bool Mapped = false;            // MapNotify seen, no UnmapNotify since
    bool Iconic = false;            // as the program asked or the window manager reported
    int64_t StateAskedUs = 0;       // when the program asked the window manager to (de)iconify, until it did
    bool FocusWanted = false;       // focus requested before the window was mapped
    bool ParentIsRoot = true;       // not reparented by a window manager
    // Conversion for visuals other than 32-bit TrueColor: an image in the server's format.
    std::shared_ptr<TShmImage> Staging;
    XImage* PlainStaging = nullptr;
    // A layered window with the 32-bit visual: its content is the premultiplied image it was last given.
    bool Argb = false;
    TSurfacePtr LayeredImage;
    int Opacity = -1;               // _NET_WM_WINDOW_OPACITY as alpha (-1: none)
    bool IsPopup() const { return Info.Kind == TNativeKind::nkPopup; }
};

struct TX11Host {
    Window Id = 0;
    HWND Top = 0;
    TRect Bounds;
    bool Mapped = false;
};

// A selection the program owns or reads (CLIPBOARD or PRIMARY).
struct TX11Selection {
    Atom Name = None;
    std::string Text;
    std::vector<std::string> Files;   // files offered as file lists too (the text is their paths)
    std::vector<std::pair<Atom, std::string>> Data;   // other forms by target (then no text is offered)
    bool Cut = false;
    bool Owned = false;
};

// An answer to another client that is too large for one property: sent in chunks as the requestor
// deletes each one (INCR).
struct TIncrSend {
    Window Requestor = 0;
    Atom Property = None;
    Atom Type = None;
    std::string Data;
    size_t Offset = 0;
    int64_t LastUs = 0;
};

class TX11Backend : public IDisplayBackend {
public:
    explicit TX11Backend(Display* d);
    ~TX11Backend() override;
    // Everything after the connection: atoms, extensions, the visual, helper windows, the input method.
    void Start();
    const char* Name() const override { return "x11"; }

    // ---- IDisplayBackend ----
    void CreateNative(HWND h, const TNativeWindowInfo& info) override;
    void DestroyNative(HWND h) override;
    void SetNativeBounds(HWND h, const TRect& bounds) override;
    void SetNativeTitle(HWND h, const std::string& title) override;
    void ShowNative(HWND h, bool visible, bool activate) override;
    void IconifyNative(HWND h, bool iconic) override;
    void RaiseNative(HWND h) override;
    void SetNativeTopmost(HWND h, bool topmost) override;
    void SetNativeShape(HWND h, const TRegion* shape) override;
    void SetNativeIcon(HWND h, const TIconData* icon) override;
    TSurfacePtr AllocateBackBuffer(HWND h, int width, int height, bool zeroed) override;
    void Present(HWND h, const TSurface& surface, const TRegion& dirty) override;
    void RequestFocus(HWND h) override;
    void GrabPointer(HWND h) override;
    void SetCursorShape(int idc) override;
    TPoint PointerPos() override;
    void SetPointerPos(TPoint p) override;
    std::vector<TMonitorDesc> Monitors() override;
    // Available while a compositing manager owns _NET_WM_CM_S<screen> and a 32-bit TrueColor visual exists.
    bool LayeredWindowsAvailable() override { return FCompositing && FArgbVisual; }
    void SetNativeOpacity(HWND h, int alpha) override;
    bool PresentLayered(HWND h, const TSurface& pixels) override;
    void SetClipboardText(const std::string& text) override;
    std::string ClipboardText() override;
    void SetClipboardFiles(const std::vector<std::string>& paths, bool cut) override;
    bool ClipboardFiles(std::vector<std::string>& paths, bool& cut) override;
    void SetClipboardData(const std::vector<TClipboardForm>& forms) override;
    bool ClipboardData(const std::string& type, std::string& data) override;
    void SetPrimarySelectionText(const std::string& text) override;
    std::string PrimarySelectionText() override;
    void Beep() override;
    int KeyDownNow(int vk) override;
    uintptr_t CreateNativeChildHost(HWND top, const TRect& bounds) override;
    void SetNativeChildHostBounds(uintptr_t host, const TRect& bounds, bool visible) override;
    void ReparentNativeChildHost(uintptr_t host, HWND top) override;
    void DestroyNativeChildHost(uintptr_t host) override;
    std::vector<int> Fds() override { return {ConnectionNumber(FDisplay)}; }
    bool MayBlock() override { return true; }
    bool Flush() override;
    void ReadEvents(std::vector<TRawEvent>& out) override;
    void ReadHeldEvents(std::vector<TRawEvent>& out) override;

    // ---- queries for tools and tests ----
    Display* XDisplay() const { return FDisplay; }
    Window XWindowOf(HWND h) const;
    const char* PresentMethod() const { return FUseShm ? "XShmPutImage" : "XPutImage"; }
    bool HasWindowManager() const { return FHasWM; }

    // Called by a shared image when its last user lets go.
    void ReleaseImage(TShmImage* image);

    // The backend's extensions (the notification area) see every event first; a filter that returns true
    // has consumed it. Filters are called on the UI thread while events are read.
    using TEventFilter = std::function<bool(XEvent& event)>;
    int AddEventFilter(TEventFilter filter);
    void RemoveEventFilter(int id);
    int ScreenNumber() const { return FScreen; }
    Window XRoot() const { return FRoot; }
    Time LastEventTime() const { return LastTime(); }
    // The window system's top-level under an X window of the program (0: none).
    HWND HandleOf(Window id) { TX11Window* w = FindByX(id); return w ? w->Handle : 0; }

private:
    friend struct TX11EventReader;
    // Atoms, interned in one round trip.
    struct TAtoms {
        Atom WM_PROTOCOLS, WM_DELETE_WINDOW, WM_STATE, WM_CHANGE_STATE, _NET_WM_NAME, _NET_WM_PID,
            _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL, _NET_WM_WINDOW_TYPE_DIALOG,
            _NET_WM_WINDOW_TYPE_UTILITY, _NET_WM_WINDOW_TYPE_POPUP_MENU, _NET_WM_STATE, _NET_WM_STATE_ABOVE,
            _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_HIDDEN, _NET_WM_ICON, _NET_ACTIVE_WINDOW,
            _NET_SUPPORTING_WM_CHECK, _NET_WORKAREA, _NET_CURRENT_DESKTOP, _MOTIF_WM_HINTS, _NET_WM_PING,
            UTF8_STRING, TARGETS, TEXT, INCR, MULTIPLE, TIMESTAMP, CLIPBOARD, ATOM_PAIR, PLATFORM_SELECTION,
            COPIED_FILES, URI_LIST;
    };

    TX11Window* Find(HWND h);
    TX11Window* FindByX(Window id);
    // Makes the X window of a top-level when it is first needed.
    bool EnsureCreated(TX11Window& w);
    void SetWindowProperties(TX11Window& w);
    void SetStateProperty(TX11Window& w);
    void SetIconProperty(TX11Window& w);
    void ApplyShape(TX11Window& w);
    // Layered windows (X11Layered.cpp): the compositor's selection, the 32-bit visual, opacity and pixels.
    void StartLayered();
    void CheckCompositor();
    bool HandleLayeredEvent(const XEvent& ev);
    void ApplyOpacity(TX11Window& w);
    void PutLayered(TX11Window& w);
    void SendNetState(TX11Window& w, bool add, Atom state);
    void RestackAll();
    void CheckWindowManager();
    // The input method and the input contexts of the forms.
    void OpenInputMethod(bool builtIn);
    void CreateInputContext(TX11Window& w);
    static void InputMethodDestroyed(XIM im, XPointer client, XPointer);
    // Presentation.
    bool AttachShm(TShmImage& image, size_t bytes);
    std::shared_ptr<TShmImage> MakeShmImage(int width, int height, int depth, bool forSurface);
    void ConvertRows(const TSurface& surface, XImage* image, const TRect& r);
    void PutRects(TX11Window& w, XImage* image, const TShmImage* shm, const std::vector<TRect>& rects);
    // Waits up to timeoutMs for an event the predicate takes (other events stay queued in order); while
    // waiting, requests for the selections the program owns are answered.
    using TEventMatch = bool (*)(const XEvent& event, const void* context);
    bool WaitForEvent(TEventMatch match, const void* context, XEvent* out, int timeoutMs);
    int64_t Coalesce(const TRegion& region, int width, int height);
    // Selections.
    void SetSelection(TX11Selection& sel, const std::string& text);
    std::string ReadSelection(TX11Selection& sel);
    // The selection converted to target, an answer of wantFormat (8: bytes, 32: Xlib's longs). Silent: the
    // owner did not answer in time, so asking it for another target is pointless.
    enum class TSelectionAnswer { Given, Refused, Silent };
    TSelectionAnswer ReadSelectionAs(TX11Selection& sel, Atom target, std::string& text, int wantFormat = 8);
    bool ReadProperty(Window w, Atom prop, std::string& data, Atom& type, int& format, bool remove);
    void AnswerSelectionRequest(const XSelectionRequestEvent& req);
    void ContinueIncr(const XPropertyEvent& ev);
    TX11Selection* SelectionOf(Atom name);
    // Events.
    void Read(std::vector<TRawEvent>& out, int mode);
    void HandleEvent(XEvent& ev, std::vector<TRawEvent>& out);
    // ---- HandleEvent's cases, one handler an event type ----
    bool TakenBeforeDispatch(XEvent& ev);
    void HandleMotion(const XMotionEvent& ev);
    void HandleButton(const XButtonEvent& ev, std::vector<TRawEvent>& out);
    void HandleCrossing(const XCrossingEvent& ev, std::vector<TRawEvent>& out);
    void HandleKeyEvent(XKeyEvent& ev, std::vector<TRawEvent>& out);
    void HandleFocus(const XFocusChangeEvent& ev);
    void HandleExpose(const XExposeEvent& ev, std::vector<TRawEvent>& out);
    void HandleConfigureNotify(const XConfigureEvent& ev, std::vector<TRawEvent>& out);
    void HandleReparent(const XReparentEvent& ev);
    void HandleMap(const XMapEvent& ev);
    void HandleUnmap(const XUnmapEvent& ev);
    void HandleProperty(const XPropertyEvent& ev, std::vector<TRawEvent>& out);
    void HandleClientMessage(const XEvent& ev, std::vector<TRawEvent>& out);
    void HandleSelectionClear(const XSelectionClearEvent& ev);
    void HandleOtherEvent(XEvent& ev);
    void HandleKey(XKeyEvent& ev, TX11Window* w, std::vector<TRawEvent>& out);
    void HandleConfigure(const XConfigureEvent& ev, TX11Window& w, std::vector<TRawEvent>& out);
    void HandleWindowState(TX11Window& w, std::vector<TRawEvent>& out);
    void EndOfBatch(std::vector<TRawEvent>& out);
    void FlushMotion(std::vector<TRawEvent>& out);
    Time LastTime() const { return FLastTime ? FLastTime : CurrentTime; }

    Display* FDisplay = nullptr;
    int FScreen = 0;
    Window FRoot = 0;
    Visual* FVisual = nullptr;
    int FDepth = 24;
    Colormap FColormap = 0;
    bool FDirect = false;           // the back buffer's bytes are the server's pixels
    bool FUseShm = false;
    bool FHasShape = false;
    bool FHasInputShape = false;
    bool FHasRandr = false;
    bool FRandrMonitors = false;    // RandR 1.5
    int FRandrEventBase = 0;
    int FShmCompletion = 0;         // event type of ShmCompletion
    int FXkbEventBase = 0;
    bool FHasWM = false;
    GC FGc = nullptr;
    Window FHelper = 0;             // hidden: owns selections, keeps parked hosts
    TAtoms A{};
    Time FLastTime = 0;
    XIM FIm = nullptr;
    bool FImLost = false;
    std::unordered_map<HWND, std::unique_ptr<TX11Window>> FWindows;
    std::unordered_map<Window, TX11Window*> FByX;
    std::unordered_map<const TSurface*, TShmImage*> FImages;
    std::map<uintptr_t, TX11Host> FHosts;
    std::map<int, Cursor> FCursors;
    std::vector<TRect> FRects;          // the rectangles of the presentation being made
    std::vector<size_t> FOpen, FNext;
    int FCursorShape = IDC_ARROW;
    TX11Selection FClipboard, FPrimary;
    std::vector<TIncrSend> FIncr;
    // Input state of the current batch of events.
    std::optional<TRawEvent> FMotion;
    std::optional<TPoint> FLeave;
    HWND FFocus = 0;                // the top-level holding the X focus (0: another client)
    HWND FFocusReported = 0;
    HWND FGrabWanted = 0;           // the top-level the pointer grab waits for (shown, not mapped yet)
    bool FFocusKnown = false;
    bool FDisplayChanged = false;
    std::map<uintptr_t, bool> FHostExposed;
    uint8_t FKeysDown[256] = {};
    // Layered windows.
    Visual* FArgbVisual = nullptr;
    Colormap FArgbColormap = 0;
    GC FArgbGc = nullptr;
    Atom FCmSelection = None, FManager = None, FOpacity = None;
    Window FCmOwner = 0;
    bool FCompositing = false;
    std::vector<std::pair<int, TEventFilter>> FEventFilters;
    int FNextFilter = 1;
    // The notification area (X11Tray.cpp), installed as the tray service's host.
    std::unique_ptr<ITrayIconHost> FTray;
};

// Traps the errors of the requests made while it is open (an attach refused, a window gone meanwhile)
// instead of logging them.
struct TX11ErrorTrap {
    Display* D;
    explicit TX11ErrorTrap(Display* d);
    // Waits for the requests made meanwhile and returns the first error they caused (0: none).
    int End();
    ~TX11ErrorTrap();
};

void X11LogLine(const std::string& text);

// The running backend (null when another backend runs).
TX11Backend* X11Backend();
