// The window system: window objects behind validated handles, classes, procedures and hooks, sending and
// posting, painting, the non-client model, activation, focus, capture, cursors, keys, monitors, regions
// and capabilities. Windows belong to the UI thread; PostMessage and SendMessage may be called from any
// thread. Every call on a stale or foreign handle fails harmlessly (0, FALSE or an empty answer).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Gdi.h"
#include "Messages.h"

class TObject;

// ---- classes ----
// Registers (or replaces) a class of plain windows. Returns a non-zero atom.
ATOM RegisterClass(const std::string& name, UINT style, WNDPROC proc, HCURSOR cursor = 0);
uintptr_t GetClassLongPtr(HWND h, int index);
uintptr_t SetClassLongPtr(HWND h, int index, uintptr_t value);
int GetClassName(HWND h, std::string& name);
// The class of an MDI client window. Its children are document windows with frames of their own: their
// system commands (move, size, close) act on them inside the client, not on the top-level window.
inline constexpr const char* MDIClientClassName = "MDICLIENT";

// ---- creation and destruction ----
// `className` names a registered class; an unregistered name makes a window whose procedure is
// DefWindowProc (control windows use their class names this way and receive their messages through the
// window's method, see SetWindowMethod).
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& text, DWORD style, int x,
                    int y, int w, int h, HWND parentOrOwner, void* data = nullptr);
// Like CreateWindowEx, but every message goes to `method` from the first one on (WM_GETMINMAXINFO,
// WM_NCCREATE ...). The control layer and AllocateHWnd create their windows this way.
HWND CreateWindowWithMethod(DWORD exStyle, const std::string& className, const std::string& text, DWORD style,
                            int x, int y, int w, int h, HWND parentOrOwner, const TWndMethod& method,
                            TObject* control);
BOOL DestroyWindow(HWND h);
BOOL IsWindow(HWND h);
// A hidden utility window of the program whose messages go to `method`; never shown or activated.
HWND AllocateHWnd(const TWndMethod& method);
void DeallocateHWnd(HWND h);

// The control a window belongs to (null for plain windows) and its method.
TObject* GetWindowControl(HWND h);
void SetWindowControl(HWND h, TObject* control);
void SetWindowMethod(HWND h, const TWndMethod& method);
HWND FindWindowOfControl(const TObject* control);

// ---- attributes ----
intptr_t GetWindowLongPtr(HWND h, int index);
intptr_t SetWindowLongPtr(HWND h, int index, intptr_t value);
int GetWindowText(HWND h, std::string& text);
BOOL SetWindowText(HWND h, const std::string& text);
// The text as stored, without sending WM_GETTEXT (DefWindowProc's answer).
std::string GetWindowTextRaw(HWND h);

// ---- tree ----
HWND SetParent(HWND h, HWND parent);
HWND GetParent(HWND h);
HWND GetAncestor(HWND h, UINT flags);
HWND GetWindow(HWND h, UINT cmd);
HWND GetTopWindow(HWND parent);
BOOL IsChild(HWND parent, HWND h);
// Every descendant, depth first in z-order; the callback returns FALSE to stop.
BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& fn);
// Top-level windows of the program, top first.
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ChildWindows(HWND parent);   // direct children, top first

// ---- geometry ----
BOOL GetWindowRect(HWND h, TRect* r);          // screen
BOOL GetClientRect(HWND h, TRect* r);          // (0, 0, w, h)
// The window's rectangle in its parent's client coordinates (screen for top-levels).
BOOL GetWindowBounds(HWND h, TRect* r);
BOOL ClientToScreen(HWND h, TPoint* p);
BOOL ScreenToClient(HWND h, TPoint* p);
int MapWindowPoints(HWND from, HWND to, TPoint* pts, UINT count);
BOOL MoveWindow(HWND h, int x, int y, int w, int h2, BOOL repaint);
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindow(HWND h, int cmd);
BOOL IsWindowVisible(HWND h);
// True when nothing of the window can be seen: it or an ancestor is hidden, or it is a child whose
// rectangle lies outside an ancestor's client area or wholly under one visible unshaped sibling above it
// (rectangles only; a window hidden in some other way counts as seen).
BOOL WindowShowsNothing(HWND h);
// The second half of WindowShowsNothing alone: a child window placed where none of it can show, whether
// or not it and its ancestors are shown now.
BOOL WindowOutOfSight(HWND h);
BOOL IsIconic(HWND h);
BOOL IsZoomed(HWND h);
BOOL EnableWindow(HWND h, BOOL enable);
BOOL IsWindowEnabled(HWND h);
BOOL BringWindowToTop(HWND h);
// The insets of the window's frame: client rectangle minus window rectangle, per side.
TRect GetFrameInsets(HWND h);

// ---- procedures, hooks and messages ----
struct TWindow;
using THookToken = uint64_t;
class TWindowHookNext;
// How a hook is called: its callable's object, the message and what passes the message on.
using THookInvoke = void (*)(void* Obj, TMessage& Msg, TWindowHookNext Next);
// One place in a dispatch's snapshot of a window's hooks: a hook's call, or, with no call, the window's
// method (Obj a const TWndMethod*) and, below it, the window (Obj a TWindow*).
struct THookSlot {
    THookInvoke Invoke;
    void* Obj;
};
// Passes a message on to the rest of a window's hook chain, then to its procedure. Given to each hook for
// the length of its call (keep no copy of it past that). Inline, so passing on costs no call of its own.
class TWindowHookNext {
public:
    // Pos points just past the next hook to look at: the hooks below Pos run newest first, then the
    // window's method (or, without one, its class procedure).
    explicit TWindowHookNext(const THookSlot* Pos) noexcept : FPos(Pos) {}
    void operator()(TMessage& Msg) const;

private:
    const THookSlot* FPos;
};

template <class T>
struct IsStdFunction : std::false_type {};
template <class Sig>
struct IsStdFunction<std::function<Sig>> : std::true_type {};
// A hook: anything callable as void(TMessage& Msg, const TWindowHookNext& Next). A copy copies the callable,
// as a function object would; a call is one plain function call with its arguments in registers (the
// chain passes the message on through every hook, so this is the hot path of every hooked send).
class TWindowHook {
public:
    TWindowHook() noexcept = default;
    TWindowHook(std::nullptr_t) noexcept {}
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, TWindowHook> &&
                 std::is_invocable_v<std::decay_t<F>&, TMessage&, const TWindowHookNext&>)
    TWindowHook(F&& Fn)
    {
        using T = std::decay_t<F>;
        if constexpr (std::is_pointer_v<T> || IsStdFunction<T>::value) {
            if (!Fn)
                return;   // a null function pointer or an empty function object makes an empty hook
        }
        FObj = new T(std::forward<F>(Fn));
        FInvoke = &InvokeAs<T>;
        FOps = &OpsOf<T>;
    }
    TWindowHook(const TWindowHook& Other) : FInvoke(Other.FInvoke), FOps(Other.FOps)
    {
        if (Other.FObj)
            FObj = FOps->Clone(Other.FObj);
    }
    TWindowHook(TWindowHook&& Other) noexcept : FObj(Other.FObj), FInvoke(Other.FInvoke), FOps(Other.FOps)
    {
        Other.FObj = nullptr;
        Other.FInvoke = nullptr;
        Other.FOps = nullptr;
    }
    TWindowHook& operator=(TWindowHook Other) noexcept
    {
        std::swap(FObj, Other.FObj);
        std::swap(FInvoke, Other.FInvoke);
        std::swap(FOps, Other.FOps);
        return *this;
    }
    ~TWindowHook()
    {
        if (FObj)
            FOps->Destroy(FObj);
    }
    explicit operator bool() const noexcept { return FInvoke != nullptr; }
    void operator()(TMessage& Msg, TWindowHookNext Next) const { FInvoke(FObj, Msg, Next); }
    // The slot that calls this hook in a snapshot of its window's hooks (valid while the hook lives).
    THookSlot Slot() const noexcept { return THookSlot{FInvoke, FObj}; }

private:
    struct TOps {
        void* (*Clone)(const void* Obj);
        void (*Destroy)(void* Obj);
    };
    template <class T>
    static void InvokeAs(void* Obj, TMessage& Msg, TWindowHookNext Next)
    {
        std::invoke(*static_cast<T*>(Obj), Msg, Next);
    }
    template <class T>
    static constexpr TOps OpsOf = {[](const void* Obj) -> void* { return new T(*static_cast<const T*>(Obj)); },
                                   [](void* Obj) { delete static_cast<T*>(Obj); }};

    void* FObj = nullptr;
    THookInvoke FInvoke = nullptr;
    const TOps* FOps = nullptr;
};

// Internal to the window system: one hook of a window.
struct THookEntry {
    THookToken Token = 0;
    TWindowHook Fn;
};
// Internal: the window's procedure, after its hooks.
void CallWindowProcedure(TWindow& Window, TMessage& Msg);

inline void TWindowHookNext::operator()(TMessage& Msg) const
{
    const THookSlot* p = FPos - 1;
    if (p->Invoke) [[likely]] {
        p->Invoke(p->Obj, Msg, TWindowHookNext(p));
        return;
    }
    const TWndMethod& method = *static_cast<const TWndMethod*>(p->Obj);
    if (method.Assigned()) [[likely]]
        method(Msg);
    else
        CallWindowProcedure(*static_cast<TWindow*>(p[-1].Obj), Msg);
}

// Hooks run most recently pushed first, before the window's procedure; a hook calls Next to pass the
// message on. Removing is safe at any time, also from inside the chain.
THookToken PushWindowHook(HWND h, TWindowHook hook);
BOOL RemoveWindowHook(THookToken token);

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l);
// Sends without hooks to the window's own procedure chain from step 2 on (for code that already ran them).
LRESULT SendMessageToProc(HWND h, TMessage& m);
BOOL PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l);
void PostQuitMessage(int code);
UINT RegisterWindowMessage(const std::string& name);
// The window whose message is being handled (innermost dispatch), 0 outside any dispatch.
HWND CurrentMessageWindow();
// The deepest nesting of sends; a deeper send returns 0 and logs one line.
constexpr int MaxSendDepth = 512;
// Installs the handler of exceptions that escape a window procedure (the application's HandleException);
// null restores the default (one line on standard error).
void SetWindowExceptionHandler(std::function<void()> handler);
// Runs fn; an exception escaping it goes to the handler above (used by every guarded step of the loop).
void GuardedCall(const std::function<void()>& fn);

// ---- timers ----
uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms, TIMERPROC proc);
BOOL KillTimer(HWND h, uintptr_t id);
UINT GetDoubleClickTime();
// The one rule for double clicks, for windows and tray icons alike: a press of the same button on the same
// target, within the double-click time of the press before and less than 4 pixels from it, is the second
// click of a double click. The times are those the presses happened at (the X server's), not the moments
// the program got round to them, so a double click stays one however long the first press took to handle.
class TClickPairing {
public:
    // Whether this press completes a double click; the second press of one starts no new pair.
    bool Press(uintptr_t Target, UINT Button, uint32_t TimeMs, TPoint Pt);
    void Reset() { FValid = false; }

private:
    uintptr_t FTarget = 0;
    UINT FButton = 0;
    uint32_t FTimeMs = 0;
    TPoint FPt;
    bool FValid = false;
};

// ---- painting ----
BOOL InvalidateRect(HWND h, const TRect* r, BOOL erase);
BOOL InvalidateRgn(HWND h, HRGN rgn, BOOL erase);
BOOL ValidateRect(HWND h, const TRect* r);
BOOL ValidateRgn(HWND h, HRGN rgn);
BOOL GetUpdateRect(HWND h, TRect* r, BOOL erase);
int GetUpdateRgn(HWND h, HRGN rgn, BOOL erase);
BOOL UpdateWindow(HWND h);
// True when the next paint step paints h's whole frame anyway: h is visible, draws, and its frame is invalid
// (shown, resized or invalidated with RDW_FRAME since its last frame paint).
BOOL IsFramePaintPending(HWND h);
BOOL RedrawWindow(HWND h, const TRect* r, HRGN rgn, UINT flags);
HDC BeginPaint(HWND h, PAINTSTRUCT* ps);
BOOL EndPaint(HWND h, const PAINTSTRUCT* ps);
HDC GetDC(HWND h);
HDC GetWindowDC(HWND h);
// A window or client DC: with DCX_CLIPCHILDREN the windowed children are clipped out (as GetDC and
// GetWindowDC always do), without it the DC draws over them (track lines); DCX_INTERSECTRGN and
// DCX_EXCLUDERGN narrow it by `clip` (coordinates of the DC). Released with ReleaseDC.
HDC GetDCEx(HWND h, HRGN clip, DWORD flags);
int ReleaseDC(HWND h, HDC dc);
// A DC of GetDC, GetWindowDC or GetDCEx released with ReleaseDC when the owner ends.
class TWindowDC {
public:
    explicit TWindowDC(HWND Wnd) : TWindowDC(Wnd, GetDC(Wnd)) {}
    TWindowDC(HWND Wnd, HDC DC) : FWnd(Wnd), FDC(DC) {}
    ~TWindowDC()
    {
        if (FDC)
            ReleaseDC(FWnd, FDC);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    operator HDC() const { return FDC; }

private:
    HWND FWnd;
    HDC FDC;
};
// The back buffer of a top-level window (null for children and invalid handles).
TSurfacePtr GetWindowSurface(HWND h);
// Paints every window that needs it now (the loop's paint step, all at once) and presents.
void PaintAllWindows();

// ---- non-client model ----
// The frame of DefWindowProc for a style: insets per side (Left, Top = caption included, Right, Bottom).
TRect DefaultFrameInsets(DWORD style, DWORD exStyle);
// The modal move/size loop of SC_MOVE/SC_SIZE; returns when it ends.
void RunMoveSizeLoop(HWND h, WPARAM command, TPoint start);
BOOL IsInMoveSizeLoop();

// ---- activation, focus, capture ----
HWND SetActiveWindow(HWND h);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND h);
HWND GetForegroundWindow();
HWND SetFocus(HWND h);
HWND GetFocus();
HWND SetCapture(HWND h);
BOOL ReleaseCapture();
HWND GetCapture();
// The program gaining or losing the display's focus (the backend's focus events).
void SetApplicationFocus(bool active);
bool ApplicationHasFocus();

// ---- pointer ----
BOOL GetCursorPos(TPoint* p);
BOOL SetCursorPos(int x, int y);
DWORD GetMessagePos();
DWORD GetMessageTime();
HWND WindowFromPoint(TPoint p);
HWND ChildWindowFromPoint(HWND parent, TPoint clientPt);

// ---- cursors ----
HCURSOR LoadCursor(HINSTANCE inst, int id);
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();
// The shape id of a cursor handle (IDC_*), 0 for none.
int CursorShape(HCURSOR c);
struct ICONINFO {
    BOOL fIcon = FALSE;
    DWORD xHotspot = 0, yHotspot = 0;
    HBITMAP hbmMask = 0, hbmColor = 0;
};
BOOL GetIconInfo(HANDLE icon, ICONINFO* info);

// ---- keyboard ----
SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);

// ---- monitors, metrics, capabilities ----
HMONITOR MonitorFromWindow(HWND h, DWORD flags);
HMONITOR MonitorFromPoint(TPoint p, DWORD flags);
HMONITOR MonitorFromRect(const TRect* r, DWORD flags);
BOOL GetMonitorInfo(HMONITOR m, MONITORINFO* info);
BOOL EnumDisplayMonitors(HDC dc, const TRect* clip, const std::function<BOOL(HMONITOR, const TRect&)>& fn);
BOOL SystemParametersInfo(UINT action, UINT param, void* pv, UINT winIni);
int GetSystemMetrics(int index);
DWORD GetVersion();
bool IsLayeredWindowsAvailable();
bool IsCompositionEnabled();
int GetScrollBarInfo(HWND h, long idObject, void* info);

// ---- regions and layered windows ----
int SetWindowRgn(HWND h, HRGN rgn, BOOL redraw);
int GetWindowRgn(HWND h, HRGN dst);
// Leaves the region of a window without WS_VISIBLE to `make`, which sets it (through SetWindowRgn) when it is
// first needed: when the window is shown or its region is read. A window reshaped again and again while
// hidden is cut once, or never when it is never shown nor asked. A SetWindowRgn or DeferWindowRgn before
// then replaces the request; a window with WS_VISIBLE runs `make` at once.
BOOL DeferWindowRgn(HWND h, std::function<void()> make);
BOOL SetLayeredWindowAttributes(HWND h, COLORREF key, BYTE alpha, DWORD flags);
BOOL UpdateLayeredWindow(HWND h, HDC dst, const TPoint* pos, const TSize* size, HDC src, const TPoint* srcPos,
                         COLORREF key, const BLENDFUNCTION* blend, DWORD flags);

// ---- scroll state (no scroll bar is drawn) ----
BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* si);
int SetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL redraw);
int GetScrollPos(HWND h, int bar);
int SetScrollPos(HWND h, int bar, int pos, BOOL redraw);
BOOL GetScrollRange(HWND h, int bar, int* mn, int* mx);
BOOL SetScrollRange(HWND h, int bar, int mn, int mx, BOOL redraw);

// ---- native child hosts (a native window over a control for a foreign renderer; 0 where none) ----
// The host belongs to the control: the window system moves, sizes, shows and hides it with the control
// and its ancestors, keeps it (same native id) when the control's window or an ancestor's is recreated,
// and destroys it with the control. An exposed host invalidates its control; a resized control gets its
// WM_SIZE after the host has its new size. Any number of hosts may live at once.
uintptr_t CreateNativeChildHost(HWND control);
// Shows the host again after HideNativeChildHost (otherwise it follows its control by itself).
void UpdateNativeChildHost(uintptr_t host, HWND control);
// Unmaps the host, so the form's own pixels show, until UpdateNativeChildHost.
void HideNativeChildHost(uintptr_t host);
void DestroyNativeChildHost(uintptr_t host);
// The control window of a host (0 when the host is unknown or its control has no window now).
HWND NativeChildHostControl(uintptr_t host);
// Destroys every host of a control that is going away (the control layer calls it from its destructor).
void DestroyNativeChildHostsOf(const TObject* control);

// ---- icons ----
// The icon a top-level shows outside the program (task bar, window list); 0 removes it. The window keeps a
// copy of the icon's frames.
BOOL SetWindowIcon(HWND h, HICON icon);

// ---- the caret (one per program; blinks every GetCaretBlinkTime ms on the UI clock) ----
// The caret belongs to window h and starts hidden (one ShowCaret shows it); width or height 0 take the
// border size. A new caret replaces the old one; the caret dies with its window.
BOOL CreateCaret(HWND h, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Client coordinates of the caret's window; a move restarts the blink with the caret on.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(TPoint* p);
// Counted: every HideCaret needs its ShowCaret. h is the caret's window or 0.
BOOL ShowCaret(HWND h);
BOOL HideCaret(HWND h);
UINT GetCaretBlinkTime();
// The window owning the caret (0 for none) and whether it shows on the screen right now.
HWND GetCaretWindow();
bool IsCaretShown();

// ---- clipboard and beep ----
BOOL SetClipboardText(const std::string& text);
std::string GetClipboardText();
// Files on the clipboard, to be copied or (cut) moved where they are pasted; the clipboard's text is then
// their paths, one a line. On X11 other programs read them as "x-special/gnome-copied-files" and
// "text/uri-list", and files another program put there are read back the same way. GetClipboardFiles is
// false when the clipboard holds no files.
BOOL SetClipboardFiles(const std::vector<std::string>& paths, bool cut);
bool GetClipboardFiles(std::vector<std::string>& paths, bool& cut);
// One form of the clipboard's data: its MIME type and its bytes.
struct TClipboardForm {
    std::string Type;
    std::string Data;
};

// Data of other kinds by MIME type (a picture as "image/png" and "image/bmp", say): the clipboard then holds
// these forms and no text; on X11 other programs read them as those targets, and data another program put
// there is read back by its type. Kept while the program runs, as the text is.
BOOL SetClipboardData(const std::vector<TClipboardForm>& forms);
// False when the clipboard holds nothing of that type.
bool GetClipboardData(const std::string& type, std::string& data);
// The text form of a list of files: the paths, one a line.
std::string ClipboardFilesText(const std::vector<std::string>& paths);
// The PRIMARY selection (what is selected now; a middle click pastes it). Headless: kept in memory.
BOOL SetPrimarySelectionText(const std::string& text);
std::string GetPrimarySelectionText();
BOOL MessageBeep(UINT type);
