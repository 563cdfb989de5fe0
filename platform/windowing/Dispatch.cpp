// Window procedures, the hook chain, SendMessage, PostMessage and the general part of DefWindowProc.
#include "WinInternal.h"

#include <algorithm>
#include <cstring>

#include "CoreGlue.h"
#include "Exceptions.h"

void DefWindowPosChanged(HWND h, const WINDOWPOS* wp);

namespace {

[[gnu::noinline]] void CallClassProcedure(TWindow& w, TMessage& m)
{
    if (w.Class && w.Class->Proc)
        m.Result = w.Class->Proc(w.Handle, m.Msg, m.WParam, m.LParam);
    else
        m.Result = DefWindowProc(w.Handle, m.Msg, m.WParam, m.LParam);
}

inline void CallProcedure(TWindow& w, TMessage& m)
{
    if (w.Method.Assigned())
        w.Method(m);
    else
        CallClassProcedure(w, m);
}

[[gnu::noinline, gnu::cold]] LRESULT TooDeep(TWinState& s, const TMessage& m)
{
    if (!s.DepthLogged) {
        s.DepthLogged = true;
        ++s.Deferred;   // cleared when the outermost dispatch ends
        LogLine("SendMessage: nesting deeper than 512 dispatches; message " + std::to_string(m.Msg) + " dropped");
    }
    return 0;
}

// Frees the parked windows and retired hook lists that no dispatch on the stack uses any more; once the
// outermost dispatch has ended, a runaway nesting may log its line again.
[[gnu::noinline, gnu::cold]] void ReleaseDeferred(TWinState& s)
{
    const HWND* windows = s.DispatchStack;
    THookList* const* lists = s.DispatchHooks;
    const int depth = s.SendDepth;
    // Taken out before freeing: a window's destruction may run code that parks or retires more.
    std::vector<TWindowPtr> deadWindows;
    std::vector<THookListRef> deadLists;
    std::erase_if(s.PinnedDead, [&](TWindowPtr& w) {
        if (std::find(windows, windows + depth, w->Handle) != windows + depth)
            return false;
        deadWindows.push_back(std::move(w));
        return true;
    });
    std::erase_if(s.RetiredHooks, [&](THookListRef& l) {
        if (std::find(lists, lists + depth, l.Get()) != lists + depth)
            return false;
        deadLists.push_back(std::move(l));
        return true;
    });
    if (depth == 0)
        s.DepthLogged = false;
    s.Deferred = s.PinnedDead.size() + s.RetiredHooks.size() + (s.DepthLogged ? 1 : 0);
}

// One dispatch to w: its hooks (on the list it starts with) and its procedure, guarded. The dispatch stack
// records the window and its list: what a running dispatch uses is freed only after it ends (FreeWindow
// parks the window, ReplaceHooks retires the list).
[[gnu::always_inline]] inline LRESULT DispatchIn(TWinState& s, TWindow& w, HWND h, TMessage& m)
{
    const int depth = s.SendDepth;
    if (depth >= MaxSendDepth) [[unlikely]]
        return TooDeep(s, m);
    const THookSlot* top = w.HookTop;
    s.DispatchStack[depth] = h;
    s.DispatchHooks[depth] = w.Hooks.Get();
    s.SendDepth = depth + 1;
    try {
        if (top)
            TWindowHookNext{top}(m);
        else
            CallProcedure(w, m);
    } catch (...) {
        ReportException();
    }
    s.SendDepth = depth;
    if (s.Deferred) [[unlikely]]
        ReleaseDeferred(s);
    return m.Result;
}

std::mutex RegisteredLock;

}   // namespace

void ReportException()
{
    TWinState& s = WinState();
    if (s.ExceptionHandler) {
        try {
            s.ExceptionHandler();
        } catch (...) {
            LogLine("exception in the exception handler");
        }
        return;
    }
    try {
        throw;
    } catch (const std::exception& e) {
        LogLine(std::string("unhandled exception: ") + e.what());
    } catch (...) {
        LogLine("unhandled exception: Unknown exception");
    }
}

HWND CurrentMessageWindow()
{
    const TWinState& s = WinState();
    return s.SendDepth > 0 ? s.DispatchStack[s.SendDepth - 1] : 0;
}

void SetWindowExceptionHandler(std::function<void()> handler) { WinState().ExceptionHandler = std::move(handler); }

void GuardedCall(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (...) {
        ReportException();
    }
}

void CallWindowProcedure(TWindow& Window, TMessage& Msg) { CallProcedure(Window, Msg); }

namespace {
// What a removed hook's slot calls: the rest of the chain.
void SkipHook(void*, TMessage& Msg, TWindowHookNext Next) { Next(Msg); }
}   // namespace

void SkipHookInSnapshots(TWindow& w, const THookEntry& hook)
{
    const THookSlot live = hook.Fn.Slot();
    auto skip = [&](THookList* list) {
        for (THookSlot& slot : list->Entries)
            if (slot.Invoke && slot.Obj == live.Obj)
                slot.Invoke = &SkipHook;
    };
    if (THookList* current = w.Hooks.Get())
        skip(current);
    for (const THookListRef& retired : WinState().RetiredHooks)
        skip(retired.Get());
}

LRESULT DispatchTo(TWindow& w, TMessage& m) { return DispatchIn(WinState(), w, w.Handle, m); }

LRESULT DispatchTo(const TWindowPtr& w, TMessage& m) { return w ? DispatchTo(*w, m) : 0; }

bool InDispatch(HWND h)
{
    const TWinState& s = WinState();
    return std::find(s.DispatchStack, s.DispatchStack + s.SendDepth, h) != s.DispatchStack + s.SendDepth;
}

void ReplaceHooks(TWindow& w, THookList* list)
{
    TWinState& s = WinState();
    THookList* old = w.Hooks.Get();
    if (old && std::find(s.DispatchHooks, s.DispatchHooks + s.SendDepth, old) != s.DispatchHooks + s.SendDepth) {
        s.RetiredHooks.push_back(w.Hooks);
        ++s.Deferred;
    }
    w.Hooks.Adopt(list);
    w.HookTop = list ? list->Entries.data() + list->Entries.size() : nullptr;
}

void ParkWindow(TWindowPtr w)
{
    TWinState& s = WinState();
    s.PinnedDead.push_back(std::move(w));
    ++s.Deferred;
}

LRESULT DispatchTo(HWND h, TMessage& m)
{
    if (OnUIThread()) {
        TWindow* w = h ? WinState().Windows.GetOwned(h) : nullptr;
        return w ? DispatchTo(*w, m) : 0;
    }
    return DispatchTo(FindWindowObj(h), m);
}

THookToken PushWindowHook(HWND h, TWindowHook hook)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w || !hook)
        return 0;
    auto entry = std::make_shared<THookEntry>();
    entry->Token = s.NextHookToken++;
    entry->Fn = std::move(hook);
    auto* list = new THookList();
    if (w->Hooks.Get())
        list->Owned = w->Hooks->Owned;
    list->Owned.push_back(entry);
    list->Index(*w);
    ReplaceHooks(*w, list);
    s.HookOwners[entry->Token] = h;
    return entry->Token;
}

BOOL RemoveWindowHook(THookToken token)
{
    TWinState& s = WinState();
    auto it = s.HookOwners.find(token);
    if (it == s.HookOwners.end())
        return FALSE;
    HWND h = it->second;
    s.HookOwners.erase(it);
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return FALSE;
    if (!w->Hooks.Get())
        return FALSE;
    const auto& owned = w->Hooks->Owned;
    for (auto i = owned.begin(); i != owned.end(); ++i)
        if ((*i)->Token == token) {
            SkipHookInSnapshots(*w, **i);
            THookList* rest = nullptr;
            if (owned.size() > 1) {
                rest = new THookList();
                for (const auto& e : owned)
                    if (e->Token != token)
                        rest->Owned.push_back(e);
                rest->Index(*w);
            }
            ReplaceHooks(*w, rest);   // the old list lives on in the dispatches that still use it
            return TRUE;
        }
    return FALSE;
}

namespace {

// A send from another thread: marshalled to the UI thread, 0 once it has ended.
[[gnu::noinline]] LRESULT SendFromOtherThread(HWND h, const TMessage& m)
{
    const UINT msg = m.Msg;
    const WPARAM w = m.WParam;
    const LPARAM l = m.LParam;
    if (!IsWindow(h))
        return 0;
    LRESULT result = 0;
    try {
        InvokeOnUIThread([&] { result = SendMessage(h, msg, w, l); });
    } catch (const EThread&) {
        return 0;
    } catch (...) {
        return 0;
    }
    return result;
}

}   // namespace

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    TMessage m;   // filled first: the arguments need no registers across the tests
    m.Msg = msg;
    m.WParam = w;
    m.LParam = l;
    if (!OnUIThread()) [[unlikely]]
        return SendFromOtherThread(h, m);
    TWinState& s = WinState();
    TWindow* win = s.Windows.GetOwned(h);
    if (!win)
        return 0;
    return DispatchIn(s, *win, h, m);   // h is win's handle: the lookup compared them
}

LRESULT SendMessageToProc(HWND h, TMessage& m)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    CallProcedure(*w, m);
    return m.Result;
}

LRESULT CallWindowProc(WNDPROC proc, HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (!proc)
        return 0;
    return proc(h, msg, w, l);
}

BOOL PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    TWinState& s = WinState();
    if (h && !IsWindow(h))
        return FALSE;
    TMsg m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = w;
    m.lParam = l;
    m.time = DWORD(NowUs() / 1000);
    // The pointer position belongs to the UI thread; posts from other threads carry none.
    if (OnUIThread())
        m.pt = s.PointerPos;
    {
        std::lock_guard<std::mutex> guard(s.QueueLock);
        s.Posted.push_back(m);
    }
    // The UI thread looks at the queue before it sleeps; only other threads need to wake it.
    if (!OnUIThread())
        WakeUILoop();
    return TRUE;
}

void PostQuitMessage(int) { TerminateLoop(); }

UINT RegisterWindowMessage(const std::string& name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> guard(RegisteredLock);
    auto& reg = WinState().RegisteredMessages;
    std::string key;
    for (char c : name)
        key += (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    auto it = reg.find(key);
    if (it != reg.end())
        return it->second;
    UINT id = UINT(WM_REGISTERED_FIRST + reg.size());
    if (id > WM_REGISTERED_LAST)
        return 0;
    reg[key] = id;
    return id;
}

LRESULT DefWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return 0;
    bool handled = false;
    LRESULT r = DefNonClient(h, msg, wp, lp, handled);
    if (handled)
        return r;
    switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_GETTEXT:
        if (lp)
            *reinterpret_cast<std::string*>(lp) = w->Text;
        return LRESULT(w->Text.size());
    case WM_GETTEXTLENGTH: return LRESULT(w->Text.size());
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lp);
        w->Text = text ? text : "";
        if (w->NativeCreated)
            WinState().Backend->SetNativeTitle(h, w->Text);
        if (w->Style & WS_CAPTION)
            InvalidateFrame(h);
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SYNCPAINT:
        RedrawWindow(h, nullptr, 0, RDW_FRAME | RDW_ERASE | RDW_ERASENOW | RDW_INVALIDATE);
        return 0;
    case WM_ERASEBKGND: return 0;
    case WM_WINDOWPOSCHANGED:
        DefWindowPosChanged(h, reinterpret_cast<const WINDOWPOS*>(lp));
        return 0;
    case WM_CLOSE:
        DestroyWindow(h);
        return 0;
    case WM_SETREDRAW:
        w->RedrawOff = wp == 0;
        return 0;
    case WM_CANCELMODE:
        if (WinState().Capture == h)
            ReleaseCapture();
        return 0;
    case WM_RBUTTONUP: {
        // The context menu follows the release of the right button (screen coordinates).
        TPoint p = LParamToPoint(lp);
        ClientToScreen(h, &p);
        SendMessage(h, WM_CONTEXTMENU, WPARAM(h), PointToLParam(p));
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        if (w->IsChild())
            return SendMessage(w->Parent, msg, wp, lp);
        return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ACTIVATE:
        // The window itself takes the focus unless a handler gave it to something inside.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && !w->IsChild()) {
            HWND f = GetFocus();
            if (!f || (f != h && !IsChild(h, f)))
                SetFocus(h);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->IsChild()) {
            LRESULT pr = SendMessage(w->Parent, msg, wp, lp);
            if (pr)
                return pr;
        }
        return MA_ACTIVATE;
    default: return 0;
    }
}
