// The window system's own state: window objects, classes, the queue and the timers. Internal to
// platform/windowing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Backend.h"
#include "Handles.h"
#include "MessageLoop.h"
#include "Region.h"
#include "Surface.h"
#include "Window.h"

struct TIconData;

struct TWindowClass {
    std::string Name;
    UINT Style = 0;
    WNDPROC Proc = nullptr;
    HCURSOR Cursor = 0;
};


// The hooks of a window, oldest first. A dispatch keeps the list it started with, so hooks pushed meanwhile
// change later dispatches only; a removed hook is skipped at once (its slot in every list a dispatch may
// still walk is turned into one that passes the message on, see SkipHookInSnapshots). Pushing or removing
// makes a new list (ReplaceHooks); a dispatch records the list it walks on the dispatch stack, and a list
// replaced while a dispatch still walks it is kept until that dispatch ends (nothing counted per send).
struct THookList {
    size_t Refs = 0;
    std::vector<std::shared_ptr<THookEntry>> Owned;
    // What a dispatch walks from the end: Owned's hooks newest first, then the window's method, then the
    // window itself.
    std::vector<THookSlot> Entries;
    // Makes Entries for the window w from Owned.
    void Index(TWindow& w);
};

class THookListRef {
public:
    THookListRef() noexcept = default;
    explicit THookListRef(THookList* list) noexcept : FList(list) { Retain(); }
    THookListRef(const THookListRef& o) noexcept : FList(o.FList) { Retain(); }
    THookListRef& operator=(const THookListRef& o) noexcept
    {
        THookListRef copy(o);
        std::swap(FList, copy.FList);
        return *this;
    }
    ~THookListRef() { Reset(); }
    // Shares `list` (null: none) in place of the current one.
    void Adopt(THookList* list) noexcept
    {
        Reset();
        FList = list;
        Retain();
    }
    void Reset() noexcept
    {
        THookList* l = FList;
        FList = nullptr;
        if (l && --l->Refs == 0)
            delete l;
    }
    THookList* operator->() const noexcept { return FList; }
    THookList* Get() const noexcept { return FList; }

private:
    void Retain() const noexcept
    {
        if (FList)
            ++FList->Refs;
    }
    THookList* FList = nullptr;
};

struct TScrollState {
    int Min = 0, Max = 100, Pos = 0, TrackPos = 0;
    UINT Page = 0;
};

// The rarely used parts of a window.
struct TWindowExtra {
    std::optional<TRegion> Shape;    // window region, window coordinates
    std::function<void()> ShapeDue;  // sets Shape when it is first needed (DeferWindowRgn); never visible
    TSurfacePtr BackBuffer;          // top-levels only
    TRegion Dirty;                   // back-buffer pixels changed since the last presentation
    std::vector<HDC> DCs;            // window and client DCs given out by GetDC/GetWindowDC
    TRect RestoreBounds;             // bounds before maximize/minimize
    bool HasRestoreBounds = false;
    TScrollState Scroll[2];
    BYTE LayeredAlpha = 255;
    intptr_t UserData = 0;
    intptr_t Id = 0;
    std::shared_ptr<const TIconData> Icon;   // top-levels: the icon shown outside the program

    static const TWindowExtra None;  // what a window without extras reads
};

// Shares itself so that a UI-thread lookup (GetOwned, no lock) can hand out an owning pointer.
struct TWindow : std::enable_shared_from_this<TWindow> {
    // (Fields grouped by size: a window record stays small, as programs make thousands of them.)
    std::shared_ptr<TWindowClass> Class;
    const std::string* ClassName = nullptr;   // interned (TWinState::ClassNames), set at creation
    std::vector<HWND> Children;      // top first
    std::vector<TWindow*> ChildCache; // the children's objects in the same order (pointer routing)
    std::string Text;
    TWndMethod Method;
    TObject* Control = nullptr;
    THookListRef Hooks;
    const THookSlot* HookTop = nullptr;   // the end of Hooks' slots, where a dispatch starts (null: no hooks)
    TRegion Update;                  // painting: client coordinates
    TRect Bounds;                    // window rectangle in the parent's client coordinates (screen: top-levels)
    TRect Client;                    // client rectangle in the same coordinates
    HWND Handle = 0;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent = 0;                 // children
    HWND Owner = 0;                  // top-levels
    HDC PaintDC = 0;
    HWND LastFocus = 0;              // the focus to give back when the window is activated again
    uint32_t PaintPass = 0;          // ProcessMessages call that last painted it
    bool ChildCacheValid = false;    // cleared whenever Children changes

    // Painting.
    bool Erase = false;
    bool FramePending = false;
    bool InternalPaint = false;
    bool RedrawOff = false;          // WM_SETREDRAW FALSE
    bool InPaint = false;
    bool BeganPaint = false;         // BeginPaint ran during the current WM_PAINT

    // State.
    bool Destroying = false;
    bool NoActivate = false;         // shown with a no-activate command
    bool NativeCreated = false;
    bool NcActive = false;           // the frame's look as WM_NCACTIVATE last set it

    // What most windows never use, made on the first write: a child costs little without it.
    std::unique_ptr<TWindowExtra> FExtra;
    const TWindowExtra& Extra() const { return FExtra ? *FExtra : TWindowExtra::None; }
    TWindowExtra& ExtraForWrite()
    {
        if (!FExtra)
            FExtra = std::make_unique<TWindowExtra>();
        return *FExtra;
    }

    bool IsChild() const { return (Style & WS_CHILD) != 0; }
    TPoint ClientOrigin() const { return TPoint{Client.Left, Client.Top}; }
    int ClientWidth() const { return Client.Width(); }
    int ClientHeight() const { return Client.Height(); }
};

using TWindowPtr = std::shared_ptr<TWindow>;

inline void THookList::Index(TWindow& w)
{
    Entries.clear();
    Entries.push_back(THookSlot{nullptr, &w});
    Entries.push_back(THookSlot{nullptr, &w.Method});   // read at each call: replacing it takes effect
    for (const auto& e : Owned)
        Entries.push_back(e->Fn.Slot());
}

struct TTimerRec {
    HWND Window = 0;
    uintptr_t Id = 0;
    UINT Interval = 1;
    int64_t DueUs = 0;
    uint64_t Seq = 0;
    TIMERPROC Proc = nullptr;
    bool Busy = false;               // its WM_TIMER is being handled
    bool Dead = false;
    // The window system's own timers (the caret's blink) call this instead of sending WM_TIMER; SetTimer
    // and KillTimer never reach them.
    std::function<void()> Internal;
    uint32_t ServedPass = 0;         // ProcessMessages call that last served it
};

// A native child host: the control it covers (0 while the control has no window), the object of that
// control (which keeps the host across recreated windows), and what the backend was last told.
struct TNativeHost {
    HWND Control = 0;
    const TObject* Owner = nullptr;
    HWND Top = 0;
    TRect Bounds;
    bool Visible = false;
    bool Hidden = false;             // HideNativeChildHost until UpdateNativeChildHost
    bool Known = false;              // Bounds and Visible were sent
};

// The one caret of the program (owned by a window; shown when HideCount is 0 and the blink phase is on).
struct TCaretState {
    HWND Window = 0;
    TPoint Pos;
    int Width = 1, Height = 1;
    int HideCount = 1;
    bool BlinkOn = true;
    std::shared_ptr<TTimerRec> Blink;
    HWND ShownTop = 0;               // where the caret was last drawn for presentation, and its rectangle
    TRect ShownRect;                 // (top-level window coordinates)
};

struct TFilterEntry {
    TFilterToken Token = 0;
    TMessageFilter Fn;
    bool Removed = false;
};

// Everything the window system keeps, one instance for the program.
struct TWinState {
    THandleTable<TWindow> Windows{THandleKind::hkWindow};
    std::map<std::string, std::shared_ptr<TWindowClass>> Classes;
    std::set<std::string, std::less<>> ClassNames;   // every window's class name, kept once
    std::vector<HWND> TopLevels;     // top first; topmost band before the normal band
    HWND Active = 0;
    HWND Focus = 0;
    HWND Capture = 0;
    bool AppFocused = true;
    HCURSOR Cursor = 0;
    TPoint PointerPos;
    HWND UnderPointer = 0;
    int SendDepth = 0;
    HWND DispatchStack[MaxSendDepth] = {};  // the windows whose messages are being handled, SendDepth of them
    THookList* DispatchHooks[MaxSendDepth] = {};  // the hook list each of those dispatches walks (or null)
    THookToken NextHookToken = 1;
    std::map<THookToken, HWND> HookOwners;
    // What running dispatches still use: destroyed windows and replaced hook lists, freed once no dispatch
    // on the stack refers to them. Deferred counts both and the too-deep line logged since the outermost
    // dispatch began, so the end of a send tests one number for all three.
    std::vector<TWindowPtr> PinnedDead;
    std::vector<THookListRef> RetiredHooks;
    bool DepthLogged = false;
    size_t Deferred = 0;

    // Queue.
    std::mutex QueueLock;
    std::deque<TMsg> Posted;         // guarded by QueueLock
    std::deque<TRawEvent> RawInput;  // guarded by QueueLock
    std::deque<TMsg> Front;          // WM_CHAR messages queued at the front (UI thread only)

    // Filters and handlers.
    std::vector<std::shared_ptr<TFilterEntry>> Filters;
    TFilterToken NextFilterToken = 1;
    std::function<void()> IdleHandler;
    std::function<bool(TMsg&)> KeyPreprocessor;
    std::function<void(HWND, TPoint)> MouseTrack;
    std::function<void()> ExceptionHandler;
    bool Terminated = false;

    // Timers.
    std::vector<std::shared_ptr<TTimerRec>> Timers;
    // Live timers by (due time, creation order): the next due timer without a scan.
    std::map<std::pair<int64_t, uint64_t>, std::shared_ptr<TTimerRec>> DueIndex;
    uint64_t NextTimerSeq = 1;
    uintptr_t NextThreadTimerId = 1;
    uint32_t PassSerial = 1;         // ProcessMessages call number (timers and paints served once per call)

    // Input state.
    uint8_t KeyDown[256] = {};
    uint8_t KeyToggle[256] = {};
    bool AltAlone = false;           // Alt pressed and nothing else since
    TClickPairing LastClick;
    std::string PendingText;         // the text of the key-down being dispatched
    bool PendingSys = false;
    TMsg CurrentMsg;                 // the message being processed (GetMessagePos, GetKeyState)
    bool InMoveSize = false;
    bool LastStepWasTimer = false;   // the loop's last step served a timer (idle time keeps counting)
    bool ConnectionRead = false;     // WaitForWork read the backend's connection; no pass has begun since

    TCaretState Caret;
    std::map<std::string, UINT> RegisteredMessages;
    int SignalFd = -1;
    std::unique_ptr<IDisplayBackend> Backend;
    std::vector<TMonitorDesc> MonitorCache;
    std::string Clipboard;
    std::map<uintptr_t, TNativeHost> Hosts;
};

// The one instance, made on first use and kept to the end of the process.
TWinState& MakeWinState();
extern std::atomic<TWinState*> WinStateInstance;
inline TWinState& WinState()
{
    TWinState* s = WinStateInstance.load(std::memory_order_acquire);
    return s ? *s : MakeWinState();
}
// The children's objects of w, top first (valid until the children change).
const std::vector<TWindow*>& ChildObjects(TWindow& w);
TWindowPtr FindWindowObj(HWND h);
// Whether the calling thread is the UI thread: the UI thread's marker is the address of its own copy of a
// thread-local byte, so the test is one load and a compare.
extern thread_local constinit char UIThreadMarker;
extern std::atomic<const char*> UIThreadMarkerAddress;
inline bool OnUIThread() { return UIThreadMarkerAddress.load(std::memory_order_relaxed) == &UIThreadMarker; }

UINT ClassStyleOf(const TWindow& w);
// Puts a top-level (with the windows it owns) at the top of its band.
void RaiseTopLevel(HWND h);

// Geometry helpers.
TPoint ClientOriginOnScreen(const TWindow& w);
TPoint WindowOriginOnScreen(const TWindow& w);
HWND TopLevelOf(HWND h);
// A document window of an MDI client: a child of a window of the class MDIClientClassName. It owns its
// frame: its system commands move, size and close it inside the client.
bool IsMDIDocument(const TWindow& w);
// The window whose frame a window's system commands are for: the MDI document it is or sits in, else its
// top-level.
HWND FrameWindowOf(HWND h);
// The window's visible area in its top-level's window coordinates (ancestors' clients, region, siblings
// above and, for the client only, its own children excluded).
TRegion VisibleRegion(const TWindow& w, bool clientOnly, bool excludeChildren);

// Dispatch to one window (hooks, procedure, guarded); returns the result.
LRESULT DispatchTo(HWND h, TMessage& m);
LRESULT DispatchTo(TWindow& w, TMessage& m);   // the caller keeps w valid until the call starts
LRESULT DispatchTo(const TWindowPtr& w, TMessage& m);
// Whether a dispatch to h is running (on the dispatch stack).
bool InDispatch(HWND h);
// Gives the window a new hook list (null: none); the old one stays until the dispatches walking it end.
void ReplaceHooks(TWindow& w, THookList* list);
// Makes every hook list of w that a running dispatch may still walk pass the message on past the hook.
void SkipHookInSnapshots(TWindow& w, const THookEntry& hook);
// Keeps a destroyed window's object until the dispatches running on it end.
void ParkWindow(TWindowPtr w);
void ReportException();

// Painting internals.
void InvalidateWindowArea(HWND h, const TRegion& area, bool erase, bool frame);
void InvalidateUncovered(HWND parent, const TRect& oldScreen, HWND except);
void InvalidateUncovered(HWND parent, const TRegion& area, HWND except);
void PaintWindowNow(const TWindowPtr& w);
bool TakePaintWork(bool oncePerPass);
void PresentAll();
// The caret: drawn into the back buffer of `top` just for the presentation (and the captures), and taken
// out again; CaretAreaChanged marks where it was and is as needing presentation.
void XorCaretInto(HWND top, TSurface& surface, TPoint offset = TPoint{0, 0});
void CaretAreaChanged();
void CaretWindowDestroyed(HWND h);
// Fits the top-level's back buffer to its size. A hidden window's buffer is dropped and made when the
// window is shown or drawn on, unless Force (or a DC held over the buffer) asks for it now.
void ResizeBackBuffer(TWindow& w, bool force = false);
void ReleaseWindowDCs(TWindow& w);
// Runs the window's deferred region request, if any (DeferWindowRgn).
void MakeDueShape(TWindow& w);
void InvalidateFrame(HWND h);

// Non-client internals.
LRESULT DefNonClient(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool& handled);
void CalcClient(const TWindowPtr& w, bool sendMessage);

// Input internals.
void RouteRawEvent(const TRawEvent& ev);
void ActivateWindow(HWND h, WPARAM how);
void WindowHiddenOrDestroyed(HWND h);
void CaptureLost(HWND h);
void CheckPointerTarget();

// Timers.
bool TakeTimerWork(bool oncePerPass);
// A timer of the window system itself on window h: fn runs every ms on the loop (no WM_TIMER, no filters).
std::shared_ptr<TTimerRec> SetInternalTimer(HWND h, UINT ms, std::function<void()> fn);
void KillInternalTimer(const std::shared_ptr<TTimerRec>& t);
void KillWindowTimers(HWND h);
int64_t NextTimerDueUs();

// Native child hosts: follow their controls (called after geometry and visibility changes), leave a
// window that goes away (kept for the control when it lives on, destroyed otherwise), take their place
// again in a new window of their control, and leave a top-level whose native window is destroyed.
void SyncNativeChildHosts();
void NativeHostsWindowGone(const TWindow& w);
void AdoptNativeChildHosts(const TWindow& w);
void DetachNativeChildHosts(HWND top);
void NativeHostExposed(uintptr_t host);

// Monitors.
const std::vector<TMonitorDesc>& MonitorList();
HMONITOR MonitorHandle(size_t index);
int MonitorIndex(HMONITOR m);
TRect WorkAreaOfWindow(HWND h, TRect* monitorBounds = nullptr);
// What WM_GETMINMAXINFO answers for the window (offered: the work area of its monitor as the maximized
// bounds, tracking sizes from 1 to 32767); monitorBounds receives the monitor's bounds.
MINMAXINFO AskMinMaxInfo(HWND h, TRect& monitorBounds);

void LogLine(const std::string& text);
// DrawText over a UTF-8 string (0 where the text engine is missing).
int DrawTextUtf8(HDC dc, const std::string& text, TRect rect, UINT flags);
