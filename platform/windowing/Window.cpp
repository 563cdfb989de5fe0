// Window objects: the handle table, classes, creation and destruction, attributes, the tree, z-order,
// geometry, SetWindowPos, ShowWindow and EnableWindow.
#include "WinInternal.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "Object.h"

namespace {

// Internal SetWindowPos flags: the client area did not move / change size.
constexpr UINT SWP_NOCLIENTSIZE = 0x800, SWP_NOCLIENTMOVE = 0x1000;

// The style bits SetWindowLongPtr leaves as they are. Each stands for state kept elsewhere as well
// (the tree, the shown native window, the focus), so they change through SetWindowPos, ShowWindow,
// EnableWindow and SetParent, which keep both sides in step.
constexpr DWORD ProtectedStyles = WS_VISIBLE | WS_DISABLED | WS_CHILD | WS_POPUP | WS_MINIMIZE | WS_MAXIMIZE;

bool IsTopmost(const TWindow& w) { return (w.ExStyle & WS_EX_TOPMOST) != 0; }

// Keeps the order of the other handles; does nothing when h is not in the list.
void RemoveFrom(std::vector<HWND>& v, HWND h)
{
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
}

// A top-level as restacking reads it: its owner and its band.
struct TTopEntry {
    HWND Handle;
    HWND Owner;
    bool Topmost;
};

// The top-levels in z-order (top first), each window read once.
std::vector<TTopEntry> TopEntries()
{
    std::vector<TTopEntry> out;
    out.reserve(WinState().TopLevels.size());
    for (HWND t : WinState().TopLevels) {
        TWindowPtr w = FindWindowObj(t);
        // A handle that no longer resolves still gets an entry, without owner or topmost band, so
        // indexes here match those of TopLevels.
        out.push_back(TTopEntry{t, w ? w->Owner : HWND(0), w && IsTopmost(*w)});
    }
    return out;
}

// Marks in `owned` the top-levels h owns, recursively.
void MarkOwned(const std::vector<TTopEntry>& tops, HWND h, std::vector<bool>& owned)
{
    for (size_t i = 0; i < tops.size(); ++i)
        if (!owned[i] && tops[i].Owner == h) {
            // Marked before the recursion: windows that own each other in a circle are then
            // visited once, and the recursion ends.
            owned[i] = true;
            MarkOwned(tops, tops[i].Handle, owned);
        }
}

// Places the top-level h (with everything it owns above it) after `after` (HWND_TOP, HWND_BOTTOM or a
// window), keeping the topmost band first.
void RestackTopLevel(HWND h, HWND after)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    // Read before the group leaves the list: `owned` is indexed by this snapshot, not by the
    // shrinking TopLevels.
    const std::vector<TTopEntry> tops = TopEntries();
    std::vector<bool> owned(tops.size(), false);
    MarkOwned(tops, h, owned);
    // With T topmost and D owned by A, raising A in [T, B, D, A] gives group [D, A] and bandEnd 1.
    // [T, B] is left, the group goes in at 1, and the list becomes [T, D, A, B].
    std::vector<HWND> group;   // the owned windows in their own order, then h
    size_t bandEnd = 0;        // the topmost windows left once the group is out
    for (size_t i = 0; i < tops.size(); ++i) {
        if (tops[i].Handle == h)
            continue;
        if (owned[i])
            group.push_back(tops[i].Handle);
        else if (tops[i].Topmost)
            ++bandEnd;
    }
    group.push_back(h);
    for (HWND g : group)
        RemoveFrom(s.TopLevels, g);
    // The positions open to the group: 0 to bandEnd for a topmost window, bandEnd to the end of
    // the list for another one. The positions count in the list without the group.
    size_t bandStart = 0;
    bool topmost = IsTopmost(*w);
    if (!topmost) {
        bandStart = bandEnd;
        bandEnd = s.TopLevels.size();
    }
    size_t pos = bandStart;
    if (after == HWND_BOTTOM)
        pos = bandEnd;
    else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        auto it = std::find(s.TopLevels.begin(), s.TopLevels.end(), after);
        // One past `after` is directly below it. The clamp keeps the window in its band: a normal
        // window asked to follow entry 0 while two topmost windows remain goes to 2, not 1. If
        // `after` is not in the list, the top of the band stands.
        if (it != s.TopLevels.end())
            pos = std::clamp<size_t>(size_t(it - s.TopLevels.begin()) + 1, bandStart, bandEnd);
    }
    // An owned window never goes below its owner.
    if (w->Owner) {
        // Inserting at the owner's own index puts the group directly above it. This comes after
        // the band clamp, so the owner's place wins where the two disagree.
        auto it = std::find(s.TopLevels.begin(), s.TopLevels.end(), w->Owner);
        if (it != s.TopLevels.end())
            pos = std::min(pos, size_t(it - s.TopLevels.begin()));
    }
    s.TopLevels.insert(s.TopLevels.begin() + std::ptrdiff_t(pos), group.begin(), group.end());
}

// Front of Children is the top of the z-order. Children have no topmost band, so both topmost
// values count as HWND_TOP, and so does an `after` that is no sibling.
void RestackChild(TWindow& parent, HWND h, HWND after)
{
    // ChildCache holds the children in the same order, so a restack makes it stale just as an
    // added or removed child does.
    parent.ChildCacheValid = false;
    RemoveFrom(parent.Children, h);
    size_t pos = 0;
    if (after == HWND_BOTTOM)
        pos = parent.Children.size();
    else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
        // Searched after h was taken out, so the index needs no correction for h having stood
        // above `after`.
        auto it = std::find(parent.Children.begin(), parent.Children.end(), after);
        if (it != parent.Children.end())
            pos = size_t(it - parent.Children.begin()) + 1;
    }
    parent.Children.insert(parent.Children.begin() + std::ptrdiff_t(pos), h);
}

// Tells the chain of parents about w, going up until a window that is a top-level or has
// WS_EX_NOPARENTNOTIFY; that last one is still told. Every ancestor gets the handle and id of w
// itself, not of the child on its own level.
void SendParentNotify(const TWindowPtr& w, UINT what)
{
    if (!w->IsChild() || (w->ExStyle & WS_EX_NOPARENTNOTIFY))
        return;
    HWND self = w->Handle;
    for (HWND p = w->Parent; p;) {
        TWindowPtr pw = FindWindowObj(p);
        if (!pw)
            break;
        SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(what, uintptr_t(w->Extra().Id)), LPARAM(self));
        // The handler may have destroyed p; pw keeps the object alive, so its style and parent can
        // still be read.
        if (!pw->IsChild() || (pw->ExStyle & WS_EX_NOPARENTNOTIFY))
            break;
        p = pw->Parent;
    }
}

// Describes a top-level to the backend when its native window is made, in CreateWindowImpl and
// again in SetParent.
TNativeWindowInfo NativeInfo(const TWindow& w)
{
    TNativeWindowInfo info;
    // Popups are the captionless WS_POPUP windows that are not forms (menus, drop-downs, hints), tool
    // windows among them: a form without a border is still a window the user works in, unless it never
    // takes the activation (WS_EX_NOACTIVATE: a piece of another window's frame), and a tool window with a
    // caption is a palette the window manager places.
    const bool form = w.Control && w.Control->InheritsFrom("TCustomForm") && !(w.ExStyle & WS_EX_NOACTIVATE);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so it is compared with the whole
    // mask: a popup with only a border still counts as captionless.
    const bool popup = (w.Style & WS_POPUP) && (w.Style & WS_CAPTION) != WS_CAPTION && !form;
    info.Layered = (w.ExStyle & WS_EX_LAYERED) != 0;
    info.InputTransparent = (w.ExStyle & WS_EX_TRANSPARENT) != 0;
    info.NoActivate = (w.ExStyle & WS_EX_NOACTIVATE) != 0;
    // A popup is never focused nor managed, also as a tool window (a drop-down list, a menu level, a glow
    // or shadow beside another window).
    info.Kind = popup                            ? TNativeKind::nkPopup
              : (w.ExStyle & WS_EX_TOOLWINDOW) ? TNativeKind::nkTool
                                               : TNativeKind::nkNormal;
    info.Modal = (w.ExStyle & WS_EX_DLGMODALFRAME) != 0;
    info.Owner = w.Owner;
    info.Topmost = IsTopmost(w);
    info.Title = w.Text;
    info.Bounds = w.Bounds;
    return info;
}

// Builds the object, links it into the tree, then sends WM_GETMINMAXINFO (top-levels),
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, tells the parents and shows the
// window. A handler may destroy the window at any of these steps; `w` keeps the object alive, but
// the handle must be asked again with IsWindow before going on. Returns 0 when the window was
// refused or is gone.
HWND CreateWindowImpl(DWORD exStyle, const std::string& className, const std::string& text, DWORD style, int x,
                      int y, int width, int height, HWND parentOrOwner, void* data, const TWndMethod* method,
                      TObject* control)
{
    TWinState& s = WinState();
    if (!TPlatform::Initialized())
        return 0;
    auto w = std::make_shared<TWindow>();
    auto cls = s.Classes.find(className);
    // An unregistered class name is accepted: Class stays null and ClassStyleOf looks the name up
    // each time it is asked.
    if (cls != s.Classes.end())
        w->Class = cls->second;
    // Windows of one class name share one string: insert returns the element already there for a
    // known name. The pointer relies on ClassNames keeping its elements in place.
    w->ClassName = &*s.ClassNames.insert(className).first;
    w->ExStyle = exStyle;
    // WS_VISIBLE is held back until ShowWindow at the end. Were it set now, AskedWindowPos would
    // take the show for one that changes nothing and drop it.
    w->Style = style & ~WS_VISIBLE;
    w->Text = text;
    w->Control = control;
    // Set before the first message goes out, unlike in AllocateHWnd.
    if (method)
        w->Method = *method;
    if (style & WS_CHILD) {
        TWindowPtr parent = FindWindowObj(parentOrOwner);
        if (!parent)
            return 0;
        w->Parent = parentOrOwner;
    } else if (parentOrOwner) {
        // A control may be given as owner; the top-level that holds it is stored, so Owner refers
        // to a top-level window.
        HWND owner = TopLevelOf(parentOrOwner);
        if (!owner)
            return 0;
        w->Owner = owner;
    }
    w->Bounds = Bounds(x, y, std::max(width, 0), std::max(height, 0));
    // Until CalcClient has asked the window, the client area is the whole window.
    w->Client = w->Bounds;
    HWND h = s.Windows.Add(w);
    if (!h)
        return 0;
    w->Handle = h;
    if (w->Parent) {
        TWindowPtr parent = FindWindowObj(w->Parent);
        // No message was sent since the parent was looked up above, so it is still there. A new
        // child starts on top of its siblings.
        parent->Children.insert(parent->Children.begin(), h);
        parent->ChildCacheValid = false;
    } else {
        // Entered at the very top first; the restack then moves it below the topmost band, or
        // directly above its owner, as its styles ask.
        s.TopLevels.insert(s.TopLevels.begin(), h);
        RestackTopLevel(h, HWND_TOP);
    }

    CREATESTRUCT cs;
    // The messages get the values as the caller gave them: the size may be negative here though
    // Bounds was clipped to 0, and the style still has WS_VISIBLE. The two strings are borrowed
    // from the arguments and are good only during creation.
    cs.lpCreateParams = data;
    cs.hwndParent = parentOrOwner;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.lpszName = text.c_str();
    cs.lpszClass = className.c_str();
    cs.dwExStyle = exStyle;

    if (!w->IsChild()) {
        MINMAXINFO mmi{};
        TRect mon;
        TRect work = WorkAreaOfWindow(h, &mon);
        mmi.ptMaxSize = TPoint{work.Width(), work.Height()};
        // The maximized position counts from the monitor's corner, not from the screen origin;
        // MaximizedBounds adds the corner back.
        mmi.ptMaxPosition = TPoint{work.Left - mon.Left, work.Top - mon.Top};
        mmi.ptMinTrackSize = TPoint{1, 1};
        mmi.ptMaxTrackSize = TPoint{32767, 32767};
        SendMessage(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    }
    if (!IsWindow(h))
        return 0;
    // A zero answer refuses the window. It is already in the table and the tree, so it has to
    // leave through DestroyWindow.
    if (!SendMessage(h, WM_NCCREATE, 0, LPARAM(&cs))) {
        DestroyWindow(h);
        return 0;
    }
    if (!IsWindow(h))
        return 0;
    // The client area has to be known before the back buffer and the native window are made, and
    // before WM_CREATE, whose handler may ask for it.
    CalcClient(w, true);
    if (!w->IsChild()) {
        ResizeBackBuffer(*w);
        s.Backend->CreateNative(h, NativeInfo(*w));
        // From here on moves, shows, restacks and FreeWindow pass their changes on to the backend;
        // they skip it while this is false.
        w->NativeCreated = true;
    }
    w->FramePending = true;
    if (SendMessage(h, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    if (!IsWindow(h))
        return 0;
    // The first size and position did not go through SetWindowPos, so no WM_WINDOWPOSCHANGED
    // reported them; the window is told directly.
    SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
    TPoint origin = w->ClientOrigin();
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(origin.X, origin.Y));
    if (!IsWindow(h))
        return 0;
    SendParentNotify(w, WM_CREATE);
    if (IsWindow(h))
        AdoptNativeChildHosts(*w);
    if (IsWindow(h) && (style & WS_VISIBLE))
        ShowWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    return IsWindow(h) ? h : 0;
}

// WM_DESTROY goes from the parent down, so a parent can still reach its children while it cleans
// up.
void SendDestroyDown(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    SendMessage(h, WM_DESTROY, 0, 0);
    // Taken after the window's own handler ran, which may have changed its children, and copied
    // because the handlers further down may change the list during the loop.
    std::vector<HWND> children = w->Children;
    for (HWND c : children)
        SendDestroyDown(c);
}

// WM_NCDESTROY goes from the deepest children up, so it reaches a window after its children have
// had theirs.
void SendNcDestroyUp(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    std::vector<HWND> children = w->Children;
    for (HWND c : children)
        SendNcDestroyUp(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
}

// Lists h and everything below it, each parent before its children. Owned windows are not part of
// the subtree.
void CollectSubtree(HWND h, std::vector<HWND>& out)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    out.push_back(h);
    for (HWND c : w->Children)
        CollectSubtree(c, out);
}

// Takes a subtree out of every list and table that names it, after its destroy messages are done.
// The handles stay valid until the loop below removes them one by one.
void FreeWindow(HWND h)
{
    TWinState& s = WinState();
    std::vector<HWND> all;
    // Collected first, since the walk needs the tree links and handles that the steps below take
    // away.
    CollectSubtree(h, all);
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    if (w->Parent) {
        if (TWindowPtr p = FindWindowObj(w->Parent)) {
            RemoveFrom(p->Children, h);
            p->ChildCacheValid = false;
        }
    }
    // Hosts leave the windows that go away before any native window is destroyed with them.
    if (!s.Hosts.empty())
        for (HWND x : all)
            if (TWindowPtr o = FindWindowObj(x))
                NativeHostsWindowGone(*o);
    if (!w->Parent) {
        RemoveFrom(s.TopLevels, h);
        if (w->NativeCreated) {
            // Child hosts are detached before the native window they sit in is destroyed.
            DetachNativeChildHosts(h);
            s.Backend->DestroyNative(h);
        }
    }
    for (HWND x : all) {
        TWindowPtr o = FindWindowObj(x);
        if (!o)
            continue;
        ReleaseWindowDCs(*o);
        if (o->Hooks.Get())
            for (auto& hook : o->Hooks->Owned) {
                // Snapshots that a running dispatch may hold are told to skip the hooks, and their
                // tokens are dropped, before ReplaceHooks lets the list go.
                SkipHookInSnapshots(*o, *hook);
                s.HookOwners.erase(hook->Token);
            }
        ReplaceHooks(*o, nullptr);
        KillWindowTimers(x);
        // State that names the window by handle is cleared here without messages; DestroyWindow
        // has already let WindowHiddenOrDestroyed move activation and focus on.
        if (s.Focus == x)
            s.Focus = 0;
        if (s.Active == x)
            s.Active = 0;
        if (s.Capture == x)
            s.Capture = 0;
        if (s.UnderPointer == x)
            s.UnderPointer = 0;
        if (TWindowPtr gone = s.Windows.Remove(x); gone && InDispatch(x))
            ParkWindow(std::move(gone));   // a dispatch still runs on it: kept until that dispatch ends
    }
    {
        // Runs after the removal, so IsWindow is false for the whole subtree and its messages drop
        // out. Messages without a window are kept. Posted is changed under QueueLock; Front is
        // not.
        std::lock_guard<std::mutex> guard(s.QueueLock);
        std::erase_if(s.Posted, [](const TMsg& m) { return m.hwnd && !IsWindow(m.hwnd); });
    }
    std::erase_if(s.Front, [](const TMsg& m) { return m.hwnd && !IsWindow(m.hwnd); });
}

}   // namespace

// Changes the order in TopLevels only; unlike RestackWindow it does not touch the native window.
void RaiseTopLevel(HWND h) { RestackTopLevel(h, HWND_TOP); }

// ---- state ----

const TWindowExtra TWindowExtra::None{};

// Null until MakeWinState has run.
std::atomic<TWinState*> WinStateInstance{nullptr};

TWinState& MakeWinState()
{
    static TWinState* state = new TWinState();   // lives to the end of the process
    // The release store comes after construction, so a thread that reads the pointer with acquire
    // sees a finished state.
    WinStateInstance.store(state, std::memory_order_release);
    return *state;
}

// The children as plain pointers, top first, rebuilt on demand. Whoever changes Children must
// clear ChildCacheValid, or the list keeps windows that are gone. The returned list is the cache
// itself: it changes with the next rebuild, so it should not be held across anything that sends
// messages.
const std::vector<TWindow*>& ChildObjects(TWindow& w)
{
    if (!w.ChildCacheValid) {
        w.ChildCache.clear();
        for (HWND c : w.Children)
            if (TWindowPtr cw = FindWindowObj(c))
                w.ChildCache.push_back(cw.get());
        w.ChildCacheValid = true;
    }
    return w.ChildCache;
}

// Returns a counted reference: the object outlives a DestroyWindow made by a message handler while
// the caller holds it. A held object therefore does not prove that the window exists; IsWindow
// does.
TWindowPtr FindWindowObj(HWND h)
{
    if (!h)
        return nullptr;
    // Windows are added and removed on the UI thread only: there a lookup needs no lock.
    if (OnUIThread()) {
        TWindow* w = WinState().Windows.GetOwned(h);
        return w ? w->shared_from_this() : nullptr;
    }
    return WinState().Windows.Get(h);
}

// Only its address matters: each thread has its own copy, so comparing the address with the stored
// one tells whether the caller is on the UI thread.
constinit thread_local char UIThreadMarker = 0;
std::atomic<const char*> UIThreadMarkerAddress{nullptr};

// Must run on the UI thread itself, as it stores that thread's own address. Relaxed order is
// enough because the address is compared and nothing else is published through it.
void MarkUIThread() { UIThreadMarkerAddress.store(&UIThreadMarker, std::memory_order_relaxed); }

void LogLine(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// ---- classes ----

ATOM RegisterClass(const std::string& name, UINT style, WNDPROC proc, HCURSOR cursor)
{
    auto cls = std::make_shared<TWindowClass>();
    cls->Name = name;
    cls->Style = style;
    cls->Proc = proc;
    cls->Cursor = cursor;
    auto& classes = WinState().Classes;
    auto it = classes.find(name);
    if (it != classes.end()) {
        *it->second = *cls;   // windows of the class see the new definition
        return ATOM(1 + std::distance(classes.begin(), it));
    }
    // Windows created under this name before it was registered keep a null Class; ClassStyleOf
    // finds the new class for them by name.
    classes[name] = cls;
    return ATOM(classes.size());
}

// GCL_STYLE is the one index supported. 0 stands for an unknown window, another index, a missing
// class and an empty style alike.
uintptr_t GetClassLongPtr(HWND h, int index)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || index != GCL_STYLE)
        return 0;
    return w->Class ? w->Class->Style : 0;
}

// Changes the class, not the window: every window that shares it sees the new style.
uintptr_t SetClassLongPtr(HWND h, int index, uintptr_t value)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || index != GCL_STYLE)
        return 0;
    if (!w->Class) {
        // A window of an unregistered class gets a class of its own name, shared by its namesakes.
        auto& classes = WinState().Classes;
        // The lookup adds an empty entry for an unknown name and finds a class registered since
        // the window was made, so a new class is created only when the entry is null.
        auto& cls = classes[*w->ClassName];
        if (!cls) {
            cls = std::make_shared<TWindowClass>();
            cls->Name = *w->ClassName;
        }
        w->Class = cls;
    }
    uintptr_t old = w->Class->Style;
    w->Class->Style = UINT(value);
    return old;
}

// Leaves `name` untouched and returns 0 when the window does not exist.
int GetClassName(HWND h, std::string& name)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    name = *w->ClassName;
    return int(name.size());
}

// The style of the window's class, looked up by name for a window made before its class was
// registered; 0 when there is no such class.
UINT ClassStyleOf(const TWindow& w)
{
    if (w.Class)
        return w.Class->Style;
    auto& classes = WinState().Classes;
    auto it = classes.find(*w.ClassName);
    return it != classes.end() ? it->second->Style : 0;
}

// ---- creation ----

HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& text, DWORD style, int x,
                    int y, int w, int h, HWND parentOrOwner, void* data)
{
    return CreateWindowImpl(exStyle, className, text, style, x, y, w, h, parentOrOwner, data, nullptr, nullptr);
}

HWND CreateWindowWithMethod(DWORD exStyle, const std::string& className, const std::string& text, DWORD style,
                            int x, int y, int w, int h, HWND parentOrOwner, const TWndMethod& method,
                            TObject* control)
{
    return CreateWindowImpl(exStyle, className, text, style, x, y, w, h, parentOrOwner, nullptr, &method,
                            control);
}

// Stays TRUE while the destroy messages run and turns FALSE when FreeWindow removes the handle.
BOOL IsWindow(HWND h) { return h && WinState().Windows.Valid(h) ? TRUE : FALSE; }

// Destroys the owned windows, then hides the window, sends WM_DESTROY down and WM_NCDESTROY up the
// subtree, and frees it last, so that handlers still find valid handles. Returns FALSE for an
// unknown window or one already on its way out.
BOOL DestroyWindow(HWND h)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w || w->Destroying)
        return FALSE;
    // Set before any message is sent: a handler that calls DestroyWindow on the same window again
    // gets FALSE instead of starting a second round.
    w->Destroying = true;
    // Owned top-levels first.
    if (!w->IsChild()) {
        // Collected first, because each DestroyWindow below changes TopLevels.
        std::vector<HWND> owned;
        for (HWND t : s.TopLevels)
            if (TWindowPtr o = FindWindowObj(t); o && o->Owner == h)
                owned.push_back(t);
        for (HWND o : owned)
            DestroyWindow(o);
    }
    // Marking the whole subtree keeps a handler from destroying a child separately while its
    // parent goes; the child is freed together with it.
    std::vector<HWND> subtree;
    CollectSubtree(h, subtree);
    for (HWND x : subtree)
        if (TWindowPtr o = FindWindowObj(x))
            o->Destroying = true;
    // Hide, move activation and focus away, release capture, kill timers.
    if (w->Style & WS_VISIBLE)
        SetWindowPos(h, 0, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Called for a hidden window too, which may still hold state; the hide above reaches it only
    // when the window was really visible.
    WindowHiddenOrDestroyed(h);
    // Stops timers before the destroy messages. FreeWindow does it again, which catches a timer
    // that a handler started meanwhile.
    for (HWND x : subtree)
        KillWindowTimers(x);
    // Sent while the handle and the parent link are still good, as the notification reads both.
    SendParentNotify(w, WM_DESTROY);
    SendDestroyDown(h);
    SendNcDestroyUp(h);
    for (HWND x : subtree)
        CaretWindowDestroyed(x);
    FreeWindow(h);
    // Last, once the window can no longer be found under the pointer.
    CheckPointerTarget();
    return TRUE;
}

// Makes a hidden window of no size that takes no activation, for receiving messages. The method is
// set once the window exists, so it does not see the creation messages.
HWND AllocateHWnd(const TWndMethod& method)
{
    HWND h = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "TPUtilWindow", "", WS_POPUP, 0, 0, 0, 0, 0);
    if (TWindowPtr w = FindWindowObj(h))
        w->Method = method;
    return h;
}

void DeallocateHWnd(HWND h) { DestroyWindow(h); }

TObject* GetWindowControl(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w ? w->Control : nullptr;
}

// The window keeps a plain pointer that NativeInfo calls through, so it has to be cleared before
// the control is deleted.
void SetWindowControl(HWND h, TObject* control)
{
    if (TWindowPtr w = FindWindowObj(h))
        w->Control = control;
}

void SetWindowMethod(HWND h, const TWndMethod& method)
{
    if (TWindowPtr w = FindWindowObj(h))
        w->Method = method;
}

// Goes through the whole handle table and gives the first match in table order. Null is refused up
// front, as it would match every window that has no control.
HWND FindWindowOfControl(const TObject* control)
{
    HWND found = 0;
    if (!control)
        return 0;
    WinState().Windows.ForEach([&](HANDLE h, const TWindowPtr& w) {
        if (!found && w->Control == control)
            found = h;
    });
    return found;
}

// ---- attributes ----

intptr_t GetWindowLongPtr(HWND h, int index)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    switch (index) {
    case GWL_STYLE: return intptr_t(w->Style);
    case GWL_EXSTYLE: return intptr_t(w->ExStyle);
    case GWLP_USERDATA: return w->Extra().UserData;
    case GWLP_ID: return w->Extra().Id;
    // One index for two relations: the parent of a child, the owner of a top-level window.
    case GWLP_HWNDPARENT: return intptr_t(w->IsChild() ? w->Parent : w->Owner);
    default: return 0;
    }
}

// Returns the previous value. 0 is also the answer for an unknown window, index or refused owner,
// so it does not tell failure from a previous value of 0.
intptr_t SetWindowLongPtr(HWND h, int index, intptr_t value)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    intptr_t old = GetWindowLongPtr(h, index);
    switch (index) {
    case GWL_STYLE:
        // Protected bits come from the window, the others from the value. WS_VISIBLE | WS_BORDER
        // set to WS_DISABLED | WS_THICKFRAME becomes WS_VISIBLE | WS_THICKFRAME: the request to
        // disable is ignored.
        w->Style = (w->Style & ProtectedStyles) | (DWORD(value) & ~ProtectedStyles);
        break;
    case GWL_EXSTYLE: {
        const bool wasLayered = (w->ExStyle & WS_EX_LAYERED) != 0;
        // WS_EX_TOPMOST has to match the window's band in TopLevels, so it changes in
        // RestackWindow, together with the order, and not here.
        w->ExStyle = (w->ExStyle & WS_EX_TOPMOST) | (DWORD(value) & ~DWORD(WS_EX_TOPMOST));
        // Leaving the layered style drops a constant opacity the window was shown with.
        if (wasLayered && !(w->ExStyle & WS_EX_LAYERED) && !w->IsChild()) {
            w->ExtraForWrite().LayeredAlpha = 255;
            if (TWinState& s = WinState(); s.Backend)
                s.Backend->SetNativeOpacity(h, -1);
        }
        break;
    }
    case GWLP_USERDATA: w->ExtraForWrite().UserData = value; break;
    case GWLP_ID: w->ExtraForWrite().Id = value; break;
    case GWLP_HWNDPARENT:
        if (!w->IsChild()) {
            // A child given as owner stands for its top-level, and this may turn out to be h. A
            // window that owns itself would keep the owner walk in GetAncestor from ending, so
            // that is refused.
            HWND owner = value ? TopLevelOf(HWND(value)) : 0;
            if (owner == h)
                return 0;
            w->Owner = owner;
            // Brings the window above its new owner. Clearing the owner leaves the z-order alone.
            if (owner)
                RestackTopLevel(h, HWND_TOP);
        }
        break;
    default: return 0;
    }
    return old;
}

// Reads the stored text without a message; GetWindowText asks the window, whose handler may answer
// something else.
std::string GetWindowTextRaw(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w ? w->Text : std::string();
}

int GetWindowText(HWND h, std::string& text)
{
    if (!IsWindow(h))
        return 0;
    text.clear();
    // LPARAM carries a pointer to the std::string, not to a character buffer, and WPARAM no
    // length: a WM_GETTEXT handler has to fill the string.
    SendMessage(h, WM_GETTEXT, 0, LPARAM(&text));
    return int(text.size());
}

BOOL SetWindowText(HWND h, const std::string& text)
{
    if (!IsWindow(h))
        return FALSE;
    // The pointer handed out stays good even if the handler changes the string the caller passed
    // in.
    std::string copy = text;
    return SendMessage(h, WM_SETTEXT, 0, LPARAM(copy.c_str())) ? TRUE : FALSE;
}

// ---- tree ----

HWND TopLevelOf(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    // Follows parents only, never owners: an owned dialog is its own top-level. A break in the
    // chain gives 0.
    while (w && w->IsChild()) {
        TWindowPtr p = FindWindowObj(w->Parent);
        if (!p)
            return 0;
        w = p;
    }
    return w ? w->Handle : 0;
}

bool IsMDIDocument(const TWindow& w)
{
    if (!w.IsChild())
        return false;
    TWindowPtr p = FindWindowObj(w.Parent);
    return p && p->ClassName && *p->ClassName == MDIClientClassName;
}

HWND FrameWindowOf(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    // Like TopLevelOf, but stops at an MDI document, which counts as a frame of its own although
    // it is a child.
    while (w && w->IsChild() && !IsMDIDocument(*w)) {
        TWindowPtr p = FindWindowObj(w->Parent);
        if (!p)
            return 0;
        w = p;
    }
    return w ? w->Handle : 0;
}

// Moves a window between parents, or between child and top-level. Only a top-level has a native
// window and a back buffer, so crossing that line drops or makes both. The previous parent is
// returned.
HWND SetParent(HWND h, HWND parent)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    TWindowPtr np = parent ? FindWindowObj(parent) : nullptr;
    // Refuses the window itself and its descendants as parent: the resulting circle would keep
    // every walk up the parents from ending.
    if (parent && (!np || parent == h || IsChild(h, parent)))
        return 0;
    HWND old = w->IsChild() ? w->Parent : 0;
    // Visibility and screen position depend on the parents, so both are read before the tree
    // changes.
    bool visible = IsWindowVisible(h);
    TRect oldScreen;
    GetWindowRect(h, &oldScreen);
    if (w->IsChild()) {
        if (TWindowPtr op = FindWindowObj(w->Parent)) {
            RemoveFrom(op->Children, h);
            op->ChildCacheValid = false;
        }
    } else {
        RemoveFrom(s.TopLevels, h);
        if (w->NativeCreated) {
            DetachNativeChildHosts(h);
            s.Backend->DestroyNative(h);
            w->NativeCreated = false;
        }
    }
    TRect clientOff = w->Client;
    OffsetRect(clientOff, -w->Bounds.Left, -w->Bounds.Top);
    // Bounds is not converted: the same numbers now count from the new parent's client area, or
    // from the screen.
    if (np) {
        // WS_CHILD decides which list the window belongs to and whether Parent or Owner applies,
        // so style, link and list change together, with no message between.
        w->Style = (w->Style | WS_CHILD) & ~WS_POPUP;
        w->Parent = parent;
        w->Owner = 0;
        np->Children.insert(np->Children.begin(), h);
        np->ChildCacheValid = false;
        if (w->FExtra)
            w->FExtra->BackBuffer.reset();
    } else {
        w->Style &= ~WS_CHILD;
        w->Parent = 0;
        s.TopLevels.insert(s.TopLevels.begin(), h);
        RestackTopLevel(h, HWND_TOP);
        ResizeBackBuffer(*w);
        s.Backend->CreateNative(h, NativeInfo(*w));
        w->NativeCreated = true;
        // The native window is new and knows neither the icon nor the shown state, so both are
        // handed over again.
        if (w->Extra().Icon)
            s.Backend->SetNativeIcon(h, w->Extra().Icon.get());
        if (w->Style & WS_VISIBLE)
            s.Backend->ShowNative(h, true, false);
    }
    SyncNativeChildHosts();
    if (visible && old)
        InvalidateUncovered(old, oldScreen, h);
    RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // The window may have become invisible under its new parent, and focus must not stay inside
    // it.
    if (s.Focus && (s.Focus == h || IsChild(h, s.Focus)) && !IsWindowVisible(h))
        SetFocus(0);
    // 0 both for a former top-level and for a refused call, so the result alone does not show
    // success.
    return old ? old : (np ? 0 : 0);
}

// Gives the owner for a top-level window, where GetAncestor with GA_PARENT gives 0.
HWND GetParent(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    return w->IsChild() ? w->Parent : w->Owner;
}

HWND GetAncestor(HWND h, UINT flags)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    switch (flags) {
    case GA_PARENT: return w->IsChild() ? w->Parent : 0;
    case GA_ROOT: return TopLevelOf(h);
    case GA_ROOTOWNER: {
        HWND r = TopLevelOf(h);
        // Climbs from owner to owner until a window without one; for an unowned window that is its
        // own top-level.
        for (TWindowPtr t = FindWindowObj(r); t && t->Owner; t = FindWindowObj(t->Owner))
            r = t->Owner;
        return r;
    }
    default: return 0;
    }
}

// Points to the live list, not a copy: it must not be used after anything that can restack, create
// or destroy windows. Null when the parent is gone.
static const std::vector<HWND>* SiblingList(const TWindow& w)
{
    if (!w.IsChild())
        return &WinState().TopLevels;
    TWindowPtr p = FindWindowObj(w.Parent);
    return p ? &p->Children : nullptr;
}

HWND GetWindow(HWND h, UINT cmd)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    if (cmd == GW_OWNER)
        return w->IsChild() ? 0 : w->Owner;
    if (cmd == GW_CHILD)
        return w->Children.empty() ? 0 : w->Children.front();
    const std::vector<HWND>* sib = SiblingList(*w);
    if (!sib || sib->empty())
        return 0;
    // The list runs from top to bottom, so "next" goes down the z-order. In [A, B, C], next of B
    // is C, previous is A, and next of C is 0.
    auto it = std::find(sib->begin(), sib->end(), h);
    switch (cmd) {
    case GW_HWNDFIRST: return sib->front();
    case GW_HWNDLAST: return sib->back();
    case GW_HWNDNEXT: return (it != sib->end() && it + 1 != sib->end()) ? *(it + 1) : 0;
    case GW_HWNDPREV: return (it != sib->end() && it != sib->begin()) ? *(it - 1) : 0;
    default: return 0;
    }
}

HWND GetTopWindow(HWND parent)
{
    if (!parent)
        return WinState().TopLevels.empty() ? 0 : WinState().TopLevels.front();
    return GetWindow(parent, GW_CHILD);
}

// True for descendants at any depth. A window is not its own child, and owned windows do not
// count.
BOOL IsChild(HWND parent, HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    while (w && w->IsChild()) {
        if (w->Parent == parent)
            return TRUE;
        w = FindWindowObj(w->Parent);
    }
    return FALSE;
}

// Visits each child before its own children. FALSE means that fn stopped the walk, and it is
// passed up through all levels.
static BOOL EnumChildren(HWND parent, const std::function<BOOL(HWND)>& fn)
{
    TWindowPtr w = FindWindowObj(parent);
    if (!w)
        return TRUE;
    // Copied because fn may create, move or destroy windows; a child that went away meanwhile is
    // skipped.
    std::vector<HWND> children = w->Children;
    for (HWND c : children) {
        if (!IsWindow(c))
            continue;
        if (!fn(c))
            return FALSE;
        if (!EnumChildren(c, fn))
            return FALSE;
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, const std::function<BOOL(HWND)>& fn)
{
    if (!IsWindow(parent))
        return FALSE;
    // The result of the walk is dropped: TRUE means that the parent exists, even if fn stopped
    // early.
    EnumChildren(parent, fn);
    return TRUE;
}

std::vector<HWND> TopLevelWindows() { return WinState().TopLevels; }

std::vector<HWND> ChildWindows(HWND parent)
{
    TWindowPtr w = FindWindowObj(parent);
    return w ? w->Children : std::vector<HWND>{};
}

// ---- geometry ----

// A point in the coordinates w's position is given in (its parent's client area for a child, the screen
// for a top-level window) on the screen.
static TPoint PositionOnScreen(const TWindow& w, TPoint p)
{
    if (w.IsChild())
        if (TWindowPtr parent = FindWindowObj(w.Parent)) {
            // Recurses through ClientOriginOnScreen up to the top-level. A child at 10 in a parent
            // whose client area starts at 105 on the screen lies at 115.
            TPoint o = ClientOriginOnScreen(*parent);
            p.X += o.X;
            p.Y += o.Y;
        }
    return p;
}

// Client is kept in the same coordinates as Bounds, not relative to the window's own corner; hence
// both go through the same conversion.
TPoint ClientOriginOnScreen(const TWindow& w) { return PositionOnScreen(w, TPoint{w.Client.Left, w.Client.Top}); }

TPoint WindowOriginOnScreen(const TWindow& w) { return PositionOnScreen(w, TPoint{w.Bounds.Left, w.Bounds.Top}); }

BOOL GetWindowRect(HWND h, TRect* r)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !r)
        return FALSE;
    TPoint o = WindowOriginOnScreen(*w);
    *r = Bounds(o.X, o.Y, w->Bounds.Width(), w->Bounds.Height());
    return TRUE;
}

// Unlike GetWindowRect, in the parent's client coordinates for a child.
BOOL GetWindowBounds(HWND h, TRect* r)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !r)
        return FALSE;
    *r = w->Bounds;
    return TRUE;
}

BOOL GetClientRect(HWND h, TRect* r)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !r)
        return FALSE;
    *r = Rect(0, 0, w->ClientWidth(), w->ClientHeight());
    return TRUE;
}

// The rectangle holds four widths, not a position. Bounds from 100 to 500 with a client area from
// 104 to 496 gives Left 4 and Right 4.
TRect GetFrameInsets(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return TRect{};
    return Rect(w->Client.Left - w->Bounds.Left, w->Client.Top - w->Bounds.Top, w->Bounds.Right - w->Client.Right,
                w->Bounds.Bottom - w->Client.Bottom);
}

BOOL ClientToScreen(HWND h, TPoint* p)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !p)
        return FALSE;
    TPoint o = ClientOriginOnScreen(*w);
    p->X += o.X;
    p->Y += o.Y;
    return TRUE;
}

BOOL ScreenToClient(HWND h, TPoint* p)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !p)
        return FALSE;
    TPoint o = ClientOriginOnScreen(*w);
    p->X -= o.X;
    p->Y -= o.Y;
    return TRUE;
}

// Shifts the points by the distance between the two client origins; 0 stands for the screen. From
// an origin at (100, 50) to one at (30, 60), each point moves by (70, -10). The result packs both
// shifts into 16 bits each, so 0 means either no shift or an unknown window.
int MapWindowPoints(HWND from, HWND to, TPoint* pts, UINT count)
{
    TPoint a{0, 0}, b{0, 0};
    if (from) {
        TWindowPtr w = FindWindowObj(from);
        if (!w)
            return 0;
        a = ClientOriginOnScreen(*w);
    }
    if (to) {
        TWindowPtr w = FindWindowObj(to);
        if (!w)
            return 0;
        b = ClientOriginOnScreen(*w);
    }
    int dx = a.X - b.X, dy = a.Y - b.Y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].X += dx;
        pts[i].Y += dy;
    }
    return int((dx & 0xFFFF) | ((dy & 0xFFFF) << 16));
}

BOOL MoveWindow(HWND h, int x, int y, int w, int h2, BOOL repaint)
{
    return SetWindowPos(h, 0, x, y, w, h2, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// The window's handler turns the proposed bounds in rgrc[0] into the client area, in the same
// coordinates. Without the message the client area is the whole window.
void CalcClient(const TWindowPtr& w, bool sendMessage)
{
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = w->Bounds;
    p.rgrc[1] = w->Bounds;
    p.rgrc[2] = w->Client;
    if (sendMessage)
        SendMessage(w->Handle, WM_NCCALCSIZE, TRUE, LPARAM(&p));
    // A frame wider than the window would turn the area inside out; it is cut to zero size at its
    // left or top edge.
    TRect c = p.rgrc[0];
    if (c.Right < c.Left)
        c.Right = c.Left;
    if (c.Bottom < c.Top)
        c.Bottom = c.Top;
    w->Client = c;
}

namespace {

// What a move, resize, restack, show or hide found before it changed the window.
struct TPosChange {
    // The first two are in the parent's coordinates, for comparing with the new place. OldScreen
    // is on the screen, for repainting what lay below and for the pointer test.
    TRect OldBounds, OldClient, OldScreen;
    // Visible together with all its parents, not just by its own style.
    bool WasVisible = false;
    bool Sized = false;
    bool Moved = false;
};

// The position asked for, with what the flags leave as it is and a show or hide that changes nothing dropped.
WINDOWPOS AskedWindowPos(const TWindow& w, HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS wp;
    wp.hwnd = h;
    wp.hwndInsertAfter = insertAfter;
    wp.x = (flags & SWP_NOMOVE) ? w.Bounds.Left : x;
    wp.y = (flags & SWP_NOMOVE) ? w.Bounds.Top : y;
    wp.cx = (flags & SWP_NOSIZE) ? w.Bounds.Width() : std::max(cx, 0);
    wp.cy = (flags & SWP_NOSIZE) ? w.Bounds.Height() : std::max(cy, 0);
    // Keeps the public bits only. SWP_NOCLIENTSIZE (0x800) and SWP_NOCLIENTMOVE (0x1000) lie above
    // the mask, so a caller cannot set them; PlaceWindow works them out.
    wp.flags = flags & 0x7FF;
    if ((wp.flags & SWP_SHOWWINDOW) && (w.Style & WS_VISIBLE))
        wp.flags &= ~SWP_SHOWWINDOW;
    if ((wp.flags & SWP_HIDEWINDOW) && !(w.Style & WS_VISIBLE))
        wp.flags &= ~SWP_HIDEWINDOW;
    return wp;
}

// The new bounds and client area; false when the window went away while it heard of its new frame.
bool PlaceWindow(const TWindowPtr& w, HWND h, WINDOWPOS& wp, TPosChange& AChange)
{
    const TRect oldBounds = AChange.OldBounds, oldClient = AChange.OldClient;
    TRect nb = Bounds(wp.x, wp.y, wp.cx, wp.cy);
    // The flags are applied a second time because a WM_WINDOWPOSCHANGING handler may have changed
    // both them and the numbers.
    if (wp.flags & SWP_NOMOVE)
        nb = Bounds(oldBounds.Left, oldBounds.Top, wp.cx, wp.cy);
    if (wp.flags & SWP_NOSIZE)
        nb = Bounds(nb.Left, nb.Top, oldBounds.Width(), oldBounds.Height());
    AChange.Sized = nb.Width() != oldBounds.Width() || nb.Height() != oldBounds.Height();
    AChange.Moved = nb.Left != oldBounds.Left || nb.Top != oldBounds.Top;
    w->Bounds = nb;
    if (AChange.Sized || (wp.flags & SWP_FRAMECHANGED)) {
        // A first guess that keeps the old frame widths; CalcClient hands it to the window as
        // rgrc[2]. With bounds 0 to 100 and client 4 to 96, growing to 200 gives a client edge at
        // 196.
        w->Client = TRect{nb.Left + (oldClient.Left - oldBounds.Left), nb.Top + (oldClient.Top - oldBounds.Top),
                          nb.Right - (oldBounds.Right - oldClient.Right),
                          nb.Bottom - (oldBounds.Bottom - oldClient.Bottom)};
        CalcClient(w, true);
        if (!IsWindow(h))
            return false;
    } else {
        // A pure move shifts the client area with the window and needs no WM_NCCALCSIZE.
        w->Client = oldClient;
        OffsetRect(w->Client, nb.Left - oldBounds.Left, nb.Top - oldBounds.Top);
    }
    // The two flags tell DefWindowPosChanged which of WM_SIZE and WM_MOVE it can leave out.
    if (w->Client.Width() == oldClient.Width() && w->Client.Height() == oldClient.Height())
        wp.flags |= SWP_NOCLIENTSIZE;
    if (w->Client.Left == oldClient.Left && w->Client.Top == oldClient.Top)
        wp.flags |= SWP_NOCLIENTMOVE;
    return true;
}

void RestackWindow(TWinState& s, TWindow& w, HWND h, HWND insertAfter)
{
    if (w.IsChild()) {
        if (TWindowPtr p = FindWindowObj(w.Parent))
            RestackChild(*p, h, insertAfter);
        return;
    }
    // The style bit changes before the restack, which reads it to choose the band. HWND_TOP and
    // HWND_BOTTOM leave the bit alone and move the window within its band.
    if (insertAfter == HWND_TOPMOST)
        w.ExStyle |= WS_EX_TOPMOST;
    else if (insertAfter == HWND_NOTOPMOST)
        w.ExStyle &= ~DWORD(WS_EX_TOPMOST);
    RestackTopLevel(h, insertAfter);
    if (w.NativeCreated) {
        s.Backend->SetNativeTopmost(h, IsTopmost(w));
        s.Backend->RaiseNative(h);
    }
}

// The shown state, and a top-level's back buffer and native window.
void ApplyShowAndNative(TWinState& s, TWindow& w, HWND h, const WINDOWPOS& wp, const TPosChange& AChange)
{
    // AskedWindowPos dropped a show or hide that changes nothing, so unless a handler put one
    // back, these flags mean a real change.
    if (wp.flags & SWP_SHOWWINDOW)
        w.Style |= WS_VISIBLE;
    if (wp.flags & SWP_HIDEWINDOW)
        w.Style &= ~WS_VISIBLE;
    if (w.IsChild())
        return;
    if (AChange.Sized || (wp.flags & SWP_SHOWWINDOW))
        ResizeBackBuffer(w);
    if (w.NativeCreated) {
        if (AChange.Sized || AChange.Moved)
            s.Backend->SetNativeBounds(h, w.Bounds);
        if (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
            s.Backend->ShowNative(h, (wp.flags & SWP_SHOWWINDOW) != 0, false);
    }
}

// A visible window that changed size repaints its frame, and its client as its class asks: all of it, or only
// what it did not show before.
void InvalidateResized(TWindow& w, HWND h, const WINDOWPOS& wp, const TPosChange& AChange)
{
    const TRect& oldClient = AChange.OldClient;
    UINT cs = ClassStyleOf(w);
    bool wChanged = w.Client.Width() != oldClient.Width();
    bool hChanged = w.Client.Height() != oldClient.Height();
    InvalidateFrame(h);
    if (((cs & CS_HREDRAW) && wChanged) || ((cs & CS_VREDRAW) && hChanged) || (wp.flags & SWP_FRAMECHANGED))
        RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    else {
        // Growing from 100x50 to 120x50 without CS_HREDRAW repaints only the strip from 100 to
        // 120. A window that shrank has nothing uncovered, and its client is left as it is.
        TRegion uncovered(Rect(0, 0, w.ClientWidth(), w.ClientHeight()));
        TRegion kept(Rect(0, 0, oldClient.Width(), oldClient.Height()));
        uncovered.Subtract(kept);
        if (!uncovered.IsEmpty())
            InvalidateWindowArea(h, uncovered, true, false);
    }
    // A window that was just shown covered nothing before, so there is nothing below it to
    // repaint.
    if (!w.IsChild() && !(wp.flags & SWP_SHOWWINDOW) && AChange.WasVisible) {
        // A top-level that shrank uncovers windows below it.
        InvalidateUncovered(0, AChange.OldScreen, h);
    }
}

// Invalidation: what the window uncovered, and what it shows anew.
void InvalidateAfterPos(TWindow& w, HWND h, const WINDOWPOS& wp, const TPosChange& AChange)
{
    // SWP_NOREDRAW is honoured for moves and resizes, but a show or hide repaints regardless.
    if ((wp.flags & SWP_NOREDRAW) && !(wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
        return;
    const bool visibleNow = IsWindowVisible(h);
    const bool wasVisible = AChange.WasVisible;
    if (wasVisible && (AChange.Moved || AChange.Sized || !visibleNow || !(wp.flags & SWP_NOZORDER)) && w.IsChild())
        InvalidateUncovered(w.Parent, AChange.OldScreen, visibleNow ? h : 0);
    if (wasVisible && !visibleNow && !w.IsChild())
        InvalidateUncovered(0, AChange.OldScreen, 0);
    if (!visibleNow)
        return;
    // The widest repaint is tested first: a window just shown or a moved child is redrawn with all
    // its children, a resized one by the rules of its class, and a moved top-level only repaints
    // what it left.
    if ((wp.flags & SWP_SHOWWINDOW) || (w.IsChild() && AChange.Moved))
        RedrawWindow(h, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    else if (AChange.Sized || (wp.flags & SWP_FRAMECHANGED))
        InvalidateResized(w, h, wp, AChange);
    else if (!w.IsChild() && AChange.Moved && wasVisible)
        InvalidateUncovered(0, AChange.OldScreen, h);
}

// The window under the pointer changes only where this window was or is now, unless top-levels were
// restacked, shown or hidden (owned windows move with their owner, activation raises) or it is gone.
void CheckPointerAfterPos(TWinState& s, const TWindow& w, HWND h, const WINDOWPOS& wp, const TRect& AOldScreen)
{
    TRect newScreen;
    GetWindowRect(h, &newScreen);
    const TPoint pointer = s.PointerPos;
    const bool stackChanged =
        !w.IsChild() && (!(wp.flags & SWP_NOZORDER) || (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)));
    if (stackChanged || PtInRect(AOldScreen, pointer) || PtInRect(newScreen, pointer) ||
        (s.UnderPointer && !IsWindow(s.UnderPointer)))
        CheckPointerTarget();
}

} // namespace

// The path that moves, sizes, restacks, shows and hides take: ask the window, record the old
// state, place, restack, update the native side, invalidate, then report. Each message may destroy
// the window. A window lost before it was placed gives FALSE; one lost on hearing of the finished
// change still gives TRUE.
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    WINDOWPOS wp = AskedWindowPos(*w, h, insertAfter, x, y, cx, cy, flags);
    // A region left for later is made while the window is still hidden (a shown window's shape is read by
    // its painting, hit tests and the native window).
    if (wp.flags & SWP_SHOWWINDOW) {
        MakeDueShape(*w);
        if (!IsWindow(h))
            return FALSE;
    }
    if (!(wp.flags & SWP_NOSENDCHANGING)) {
        // The handler gets the structure itself and may edit it; everything below works from wp
        // and no longer from the arguments.
        SendMessage(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
        if (!IsWindow(h))
            return FALSE;
    }
    // Clipped again, since the handler may have written a negative size.
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);
    TPosChange change;
    // Recorded only now: the handlers above may have moved the window themselves.
    change.OldBounds = w->Bounds;
    change.OldClient = w->Client;
    GetWindowRect(h, &change.OldScreen);
    change.WasVisible = IsWindowVisible(h);
    if (!PlaceWindow(w, h, wp, change))
        return FALSE;
    if (!(wp.flags & SWP_NOZORDER))
        RestackWindow(s, *w, h, wp.hwndInsertAfter);
    ApplyShowAndNative(s, *w, h, wp, change);
    // Kept from before the next message, whose handler may show or hide the window again.
    const bool visibleNow = IsWindowVisible(h);
    InvalidateAfterPos(*w, h, wp, change);
    // Hosts take their new place before the window hears of its own (WM_SIZE reaches a control whose host
    // already has the new size).
    SyncNativeChildHosts();
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    if (!IsWindow(h))
        return TRUE;
    if (change.WasVisible && !visibleNow)
        WindowHiddenOrDestroyed(h);
    // ShowWindow sets NoActivate for the commands that must not activate, which also covers a
    // handler that cleared SWP_NOACTIVATE.
    if ((wp.flags & SWP_SHOWWINDOW) && !w->IsChild() && !(wp.flags & SWP_NOACTIVATE) && !w->NoActivate &&
        !(w->ExStyle & WS_EX_NOACTIVATE))
        ActivateWindow(h, WA_ACTIVE);
    CheckPointerAfterPos(s, *w, h, wp, change.OldScreen);
    return TRUE;
}

// The default answer to WM_WINDOWPOSCHANGED: WM_MOVE and WM_SIZE when the client moved or changed size.
void DefWindowPosChanged(HWND h, const WINDOWPOS* wp)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || !wp)
        return;
    if (!(wp->flags & SWP_NOCLIENTMOVE)) {
        TPoint o = w->ClientOrigin();
        SendMessage(h, WM_MOVE, 0, MAKELPARAM(o.X, o.Y));
    }
    // The WM_MOVE handler may have destroyed the window.
    if (!(wp->flags & SWP_NOCLIENTSIZE) && IsWindow(h)) {
        // Maximized is tested first, so a window that has both bits reports SIZE_MAXIMIZED.
        WPARAM kind = (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (w->Style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                                                           : SIZE_RESTORED;
        SendMessage(h, WM_SIZE, kind, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
    }
}

// Raises without activating. For a child this means the top among its siblings; its top-level
// stays where it is.
BOOL BringWindowToTop(HWND h)
{
    return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Maximized or restored bounds: the work area of the window's monitor, as WM_GETMINMAXINFO answers.
static TRect MaximizedBounds(HWND h)
{
    TRect mon;
    const MINMAXINFO mmi = AskMinMaxInfo(h, mon);
    // ptMaxPosition counts from the monitor's corner: on a monitor starting at 1920, a position of
    // 60 gives a left edge at 1980.
    return Bounds(mon.Left + mmi.ptMaxPosition.X, mon.Top + mmi.ptMaxPosition.Y, mmi.ptMaxSize.X, mmi.ptMaxSize.Y);
}

// Returns whether the window had WS_VISIBLE before the call, whatever its parents show, not
// whether the call worked.
BOOL ShowWindow(HWND h, int cmd)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    const bool wasVisible = (w->Style & WS_VISIBLE) != 0;
    bool show = cmd != SW_HIDE;
    bool activate = !(cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWNA || cmd == SW_SHOWMINNOACTIVE ||
                      cmd == SW_MINIMIZE || cmd == SW_HIDE);
    UINT extra = activate ? 0 : SWP_NOACTIVATE;
    if (!show) {
        if (!wasVisible)
            return FALSE;
        SendMessage(h, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(h, 0, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    // Remembered in the window so that SetWindowPos does not activate it during this show.
    w->NoActivate = !activate;
    if (!wasVisible) {
        SendMessage(h, WM_SHOWWINDOW, TRUE, 0);
        if (!IsWindow(h))
            return FALSE;
    }
    switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        if (!(w->Style & WS_MINIMIZE)) {
            // The restore bounds are saved only from the normal state. A window at (10, 10) sized
            // 300x200 that is maximized and then minimized keeps these values, and SW_RESTORE
            // brings it back to them.
            if (!(w->Style & WS_MAXIMIZE)) {
                w->ExtraForWrite().RestoreBounds = w->Bounds;
                w->ExtraForWrite().HasRestoreBounds = true;
            }
            w->Style |= WS_MINIMIZE;
            SetWindowPos(h, 0, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (w->NativeCreated)
                s.Backend->IconifyNative(h, true);
            // Minimizing leaves Bounds as it is, so SetWindowPos finds no new client size and
            // WM_SIZE has to be sent here.
            SendMessage(h, WM_SIZE, SIZE_MINIMIZED, 0);
            if (IsWindow(h) && s.Active == h)
                WindowHiddenOrDestroyed(h);
        }
        return wasVisible;
    case SW_SHOWMAXIMIZED:
        if (!(w->Style & WS_MAXIMIZE)) {
            if (!(w->Style & WS_MINIMIZE)) {
                w->ExtraForWrite().RestoreBounds = w->Bounds;
                w->ExtraForWrite().HasRestoreBounds = true;
            }
            bool wasIconic = (w->Style & WS_MINIMIZE) != 0;
            // The state bits change before SetWindowPos, so the WM_SIZE it leads to already says
            // SIZE_MAXIMIZED.
            w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            if (wasIconic && w->NativeCreated)
                s.Backend->IconifyNative(h, false);
            TRect mb = MaximizedBounds(h);
            SetWindowPos(h, HWND_TOP, mb.Left, mb.Top, mb.Width(), mb.Height(),
                         SWP_SHOWWINDOW | SWP_FRAMECHANGED | extra);
        } else
            SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | extra);
        return wasVisible;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            bool wasIconic = (w->Style & WS_MINIMIZE) != 0;
            bool wasMax = (w->Style & WS_MAXIMIZE) != 0;
            w->Style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
            if (wasIconic && w->NativeCreated)
                s.Backend->IconifyNative(h, false);
            // A window created minimized or maximized may have no saved bounds; it then keeps its
            // present ones.
            TRect rb = w->Extra().HasRestoreBounds ? w->Extra().RestoreBounds : w->Bounds;
            if (wasIconic && !wasMax) {
                SetWindowPos(h, HWND_TOP, rb.Left, rb.Top, rb.Width(), rb.Height(), SWP_SHOWWINDOW | extra);
                // Bounds normally did not change while it was minimized, so SetWindowPos reports
                // no new size; the window still has to hear that it is restored.
                SendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->ClientWidth(), w->ClientHeight()));
            } else
                SetWindowPos(h, HWND_TOP, rb.Left, rb.Top, rb.Width(), rb.Height(),
                             SWP_SHOWWINDOW | SWP_FRAMECHANGED | extra);
            return wasVisible;
        }
        // Restoring a window that is neither minimized nor maximized is a plain show.
        [[fallthrough]];
    default:
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | extra |
                         (w->IsChild() || !activate ? SWP_NOZORDER : 0));
        // SetWindowPos drops the show of a window that is already visible and with it the
        // activation, so SW_SHOW on a visible top-level activates it here.
        if (IsWindow(h) && wasVisible && activate && !w->IsChild() && !w->NoActivate &&
            !(w->ExStyle & WS_EX_NOACTIVATE) && s.Active != h)
            ActivateWindow(h, WA_ACTIVE);
        return wasVisible;
    }
}

// Needs WS_VISIBLE on the window and on each parent up to the top-level. A missing window or a
// broken chain gives FALSE.
BOOL IsWindowVisible(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    while (w) {
        if (!(w->Style & WS_VISIBLE))
            return FALSE;
        if (!w->IsChild())
            return TRUE;
        w = FindWindowObj(w->Parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w && (w->Style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w && (w->Style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Looks at the window's own bit only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    return w && !(w->Style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, so 0 is the answer for an enabled
// window as well as for an unknown one.
BOOL EnableWindow(HWND h, BOOL enable)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->Style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing to do when the state already fits: enabling a window that is not disabled compares
    // true with !FALSE and returns without WM_ENABLE.
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable)
        w->Style &= ~DWORD(WS_DISABLED);
    else {
        // The bit is set first, so handlers that run while capture and focus are taken away
        // already see the window disabled.
        w->Style |= WS_DISABLED;
        if (s.Capture && (s.Capture == h || IsChild(h, s.Capture)))
            ReleaseCapture();
        if (s.Focus && (s.Focus == h || IsChild(h, s.Focus)))
            SetFocus(0);
    }
    SendMessage(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}
