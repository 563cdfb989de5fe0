// Monitors, work areas, metrics, version and capabilities, cursors, scroll state, clipboard and beep.
#include "WinInternal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Answers window-system queries about monitors, metrics, cursors, scroll bars and the clipboard
// from the shared TWinState, passing what touches the display on to its backend. A monitor handle
// stands for an index into the monitor cache: MonitorList fills the cache on first use,
// NotifyDisplayChange replaces it, and both rebuild the handles so that the two stay in step.
// Lookups by rectangle, point or window end in Fallback when no monitor matches. Scroll setters
// store raw values and then let ClampScroll restore the limits. Without a backend the clipboard
// calls report failure or return empty text.
struct TMonitorObj {
    size_t Index = 0;
};

// Allocated once and never deleted, so lookups still work while static objects are being destroyed
// at exit.
THandleTable<TMonitorObj>& MonitorTable()
{
    static auto* table = new THandleTable<TMonitorObj>(THandleKind::hkMonitor);
    return *table;
}

std::vector<HMONITOR>& MonitorHandles()
{
    static auto* list = new std::vector<HMONITOR>();
    return *list;
}

// Must follow each replacement of MonitorCache: position i in MonitorHandles has to describe cache
// entry i. The old handles are removed from the table first. It reads the cache directly because
// MonitorList itself calls this.
void RebuildMonitorHandles()
{
    auto& handles = MonitorHandles();
    for (HMONITOR m : handles)
        MonitorTable().Remove(m);
    handles.clear();
    for (size_t i = 0; i < WinState().MonitorCache.size(); ++i) {
        auto obj = std::make_shared<TMonitorObj>();
        obj->Index = i;
        handles.push_back(MonitorTable().Add(obj));
    }
}

// Widened to 64 bits before multiplying, since the product of two large int sides can overflow
// int.
int64_t Area(const TRect& r) { return r.IsEmpty() ? 0 : int64_t(r.Width()) * r.Height(); }

// Squared distance from p to the nearest pixel of r, 0 inside. Right and Bottom are exclusive:
// with Right = 1920, x = 1919 gives dx 0 and x = 1920 gives dx 1.
int64_t DistanceSq(const TRect& r, TPoint p)
{
    int64_t dx = p.X < r.Left ? r.Left - p.X : p.X >= r.Right ? p.X - (r.Right - 1) : 0;
    int64_t dy = p.Y < r.Top ? r.Top - p.Y : p.Y >= r.Bottom ? p.Y - (r.Bottom - 1) : 0;
    return dx * dx + dy * dy;
}

// Squared gap between two rectangles, 0 when they share a pixel. The + 1 accounts for the
// exclusive edges: a.Right = 1920 and b.Left = 1920 only touch, which gives dx 1, while b.Left =
// 1919 gives 0.
int64_t RectDistanceSq(const TRect& a, const TRect& b)
{
    int64_t dx = std::max<int64_t>({0, int64_t(b.Left) - a.Right + 1, int64_t(a.Left) - b.Right + 1});
    int64_t dy = std::max<int64_t>({0, int64_t(b.Top) - a.Bottom + 1, int64_t(a.Top) - b.Bottom + 1});
    return dx * dx + dy * dy;
}

size_t PrimaryIndex()
{
    const auto& list = MonitorList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Primary)
            return i;
    return 0;
}

// What a lookup returns when nothing matched. The flags are compared as whole values, so anything
// but the two known defaults gives 0; `nearest` matters only for MONITOR_DEFAULTTONEAREST.
HMONITOR Fallback(DWORD flags, size_t nearest)
{
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorHandle(PrimaryIndex());
    if (flags == MONITOR_DEFAULTTONEAREST)
        return MonitorHandle(nearest);
    return 0;
}

struct TCursorObj {
    int Shape = IDC_ARROW;
};

THandleTable<TCursorObj>& CursorTable()
{
    static auto* table = new THandleTable<TCursorObj>(THandleKind::hkCursor);
    return *table;
}

}   // namespace

// ---- monitors ----

const std::vector<TMonitorDesc>& MonitorList()
{
    TWinState& s = WinState();
    // The backend is asked only while the cache is empty; later changes come in through
    // NotifyDisplayChange. Before a backend exists the list stays empty and the next call tries
    // again.
    if (s.MonitorCache.empty() && s.Backend) {
        s.MonitorCache = s.Backend->Monitors();
        // With a backend present the list is never left empty, so callers may index it with
        // PrimaryIndex.
        if (s.MonitorCache.empty())
            s.MonitorCache.push_back(TMonitorDesc{Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 768), true});
        RebuildMonitorHandles();
    }
    return s.MonitorCache;
}

HMONITOR MonitorHandle(size_t index)
{
    // Called for its side effect: it fills the cache and the handles if that has not happened yet.
    MonitorList();
    auto& handles = MonitorHandles();
    return index < handles.size() ? handles[index] : 0;
}

// Returns -1 for a handle that is not in the table, such as one removed by a rebuild.
int MonitorIndex(HMONITOR m)
{
    MonitorList();
    auto obj = MonitorTable().Get(m);
    return obj ? int(obj->Index) : -1;
}

void NotifyDisplayChange()
{
    TWinState& s = WinState();
    if (!s.Backend)
        return;
    std::vector<TMonitorDesc> fresh = s.Backend->Monitors();
    // The sizes are compared first, so the loop below never indexes past the cached list; it stops
    // at the first difference.
    bool same = fresh.size() == s.MonitorCache.size();
    for (size_t i = 0; same && i < fresh.size(); ++i)
        same = fresh[i].Bounds == s.MonitorCache[i].Bounds && fresh[i].WorkArea == s.MonitorCache[i].WorkArea &&
               fresh[i].Primary == s.MonitorCache[i].Primary;
    // Two empty lists also compare equal. That case goes on, so that the MonitorList call below
    // can supply its default monitor.
    if (same && !s.MonitorCache.empty())
        return;
    s.MonitorCache = fresh;
    RebuildMonitorHandles();
    // Copied rather than referenced, because a handler of the messages below may cause the cache
    // to be replaced.
    const TRect primary = MonitorList()[PrimaryIndex()].Bounds;
    SetScreenSize(primary.Width(), primary.Height());
    // Walks a copy, since handlers may create, destroy or reorder top-levels. The cache, handles
    // and screen size are already new, so a handler that asks sees the new layout. The message
    // carries the colour depth and the primary monitor's size.
    for (HWND t : std::vector<HWND>(s.TopLevels))
        SendMessage(t, WM_DISPLAYCHANGE, 32, MAKELPARAM(primary.Width(), primary.Height()));
}

// Picks the monitor with the largest overlap; on a tie the earlier one stays. With monitors at x
// 0..1920 and 1920..3840, a rectangle at x 1800..2100 that is 100 high overlaps them by 12000 and
// 18000 pixels, so the second wins. A null rectangle gives 0 whatever the flags.
HMONITOR MonitorFromRect(const TRect* r, DWORD flags)
{
    if (!r)
        return 0;
    const auto& list = MonitorList();
    int64_t bestArea = 0;
    size_t best = SIZE_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        TRect x;
        if (IntersectRect(x, list[i].Bounds, *r) && Area(x) > bestArea) {
            bestArea = Area(x);
            best = i;
        }
    }
    if (best != SIZE_MAX)
        return MonitorHandle(best);
    // Nothing overlaps, so the closest monitor is found for Fallback, which uses it only if the
    // flags ask for the nearest.
    size_t nearest = 0;
    int64_t bestDist = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        int64_t d = RectDistanceSq(list[i].Bounds, *r);
        if (d < bestDist) {
            bestDist = d;
            nearest = i;
        }
    }
    return Fallback(flags, nearest);
}

HMONITOR MonitorFromPoint(TPoint p, DWORD flags)
{
    const auto& list = MonitorList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Bounds.Contains(p))
            return MonitorHandle(i);
    size_t nearest = 0;
    int64_t bestDist = INT64_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        int64_t d = DistanceSq(list[i].Bounds, p);
        if (d < bestDist) {
            bestDist = d;
            nearest = i;
        }
    }
    return Fallback(flags, nearest);
}

HMONITOR MonitorFromWindow(HWND h, DWORD flags)
{
    TRect r;
    // A window without a rectangle has no position to measure from, so the primary monitor also
    // serves as the nearest.
    if (!GetWindowRect(h, &r))
        return Fallback(flags, PrimaryIndex());
    // An empty rectangle overlaps nothing; one pixel at its corner lets the window still be
    // matched to the monitor it lies on.
    if (r.IsEmpty())
        r = Bounds(r.Left, r.Top, 1, 1);
    return MonitorFromRect(&r, flags);
}

// The caller must set cbSize to the size of one of the two structures. Any other size, a null info
// or an unknown handle fails before anything is written.
BOOL GetMonitorInfo(HMONITOR m, MONITORINFO* info)
{
    int i = MonitorIndex(m);
    if (i < 0 || !info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEX)))
        return FALSE;
    const TMonitorDesc& d = MonitorList()[size_t(i)];
    info->rcMonitor = d.Bounds;
    info->rcWork = d.WorkArea;
    info->dwFlags = d.Primary ? MONITORINFOF_PRIMARY : 0;
    // The name is written only when cbSize says the larger structure is there. Numbers start at 1:
    // index 0 becomes \\.\DISPLAY1.
    if (info->cbSize == sizeof(MONITORINFOEX))
        std::snprintf(static_cast<MONITORINFOEX*>(info)->szDevice, 32, "\\\\.\\DISPLAY%d", i + 1);
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, const TRect* clip, const std::function<BOOL(HMONITOR, const TRect&)>& fn)
{
    // A copy, so the walk survives a callback that makes the monitor cache change.
    const auto list = MonitorList();
    for (size_t i = 0; i < list.size(); ++i) {
        TRect r = list[i].Bounds;
        // With a clip, the callback receives only the part of the monitor inside it, and monitors
        // outside are skipped.
        if (clip && !IntersectRect(r, r, *clip))
            continue;
        if (!fn(MonitorHandle(i), r))
            break;
    }
    return TRUE;
}

// Falls back to the primary monitor when h has no window rectangle, so the caller gets a usable
// area either way.
TRect WorkAreaOfWindow(HWND h, TRect* monitorBounds)
{
    HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST);
    int i = MonitorIndex(m);
    const auto& list = MonitorList();
    const TMonitorDesc& d = list[i >= 0 ? size_t(i) : PrimaryIndex()];
    if (monitorBounds)
        *monitorBounds = d.Bounds;
    return d.WorkArea;
}

MINMAXINFO AskMinMaxInfo(HWND h, TRect& monitorBounds)
{
    TRect work = WorkAreaOfWindow(h, &monitorBounds);
    MINMAXINFO mmi{};
    mmi.ptMaxSize = TPoint{work.Width(), work.Height()};
    // The maximized position is relative to the monitor, not the screen: a work area starting at
    // (1920, 30) on a monitor at (1920, 0) gives (0, 30).
    mmi.ptMaxPosition = TPoint{work.Left - monitorBounds.Left, work.Top - monitorBounds.Top};
    mmi.ptMinTrackSize = TPoint{1, 1};
    mmi.ptMaxTrackSize = TPoint{32767, 32767};
    // The window edits mmi in place through the pointer. The send is finished before the return,
    // so the local is still alive while it is used.
    SendMessage(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
    return mmi;
}

BOOL SystemParametersInfo(UINT action, UINT, void* pv, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pv)
            return FALSE;
        *static_cast<TRect*>(pv) = MonitorList()[PrimaryIndex()].WorkArea;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
        if (pv)
            *static_cast<BOOL*>(pv) = TRUE;
        return TRUE;
    default: return FALSE;
    }
}

int GetSystemMetrics(int index)
{
    const auto& list = MonitorList();
    const TRect primary = list[PrimaryIndex()].Bounds;
    // Grows to the bounding box of all monitors. With monitors at x -1280..0 and 0..1920 the
    // virtual screen has Left -1280 and width 3200, so its origin may be negative.
    TRect virt = primary;
    for (const auto& m : list)
        UnionRect(virt, virt, m.Bounds);
    switch (index) {
    case SM_CXSCREEN: return primary.Width();
    case SM_CYSCREEN: return primary.Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_XVIRTUALSCREEN: return virt.Left;
    case SM_YVIRTUALSCREEN: return virt.Top;
    case SM_CXVIRTUALSCREEN: return virt.Width();
    case SM_CYVIRTUALSCREEN: return virt.Height();
    case SM_CMONITORS: return int(list.size());
    default: return 0;
    }
}

// Major version in the low byte, minor in the next, as in the Win32 call: 6 | 256 = 262 reads as
// 6.1.
DWORD GetVersion() { return 6 | (1 << 8); }
bool IsCompositionEnabled() { return false; }
int GetScrollBarInfo(HWND, long, void*) { return 0; }

// ---- cursors ----

HCURSOR LoadCursor(HINSTANCE, int id)
{
    // One handle per cursor id, made on first request and kept, so repeated loads return equal
    // handles.
    static std::map<int, HCURSOR>* stock = new std::map<int, HCURSOR>();
    auto it = stock->find(id);
    if (it != stock->end())
        return it->second;
    // Unknown ids give 0 and are not remembered.
    if ((id < IDC_ARROW || id > IDC_HELP) && id != IDC_DRAG && id != IDC_MULTIDRAG)
        return 0;
    auto obj = std::make_shared<TCursorObj>();
    obj->Shape = id;
    HCURSOR h = CursorTable().Add(obj);
    (*stock)[id] = h;
    return h;
}

int CursorShape(HCURSOR c)
{
    auto obj = CursorTable().Get(c);
    return obj ? obj->Shape : 0;
}

HCURSOR SetCursor(HCURSOR c)
{
    TWinState& s = WinState();
    HCURSOR old = s.Cursor;
    // A non-zero handle that is not in the table changes nothing. Zero is accepted and reaches the
    // backend as shape 0.
    if (c && !CursorTable().Valid(c))
        return old;
    s.Cursor = c;
    // The backend is told only when the handle changes, which spares it repeated calls with the
    // same cursor.
    if (s.Backend && old != c)
        s.Backend->SetCursorShape(CursorShape(c));
    return old;
}

HCURSOR GetCursor() { return WinState().Cursor; }

BOOL GetIconInfo(HANDLE, ICONINFO* info)
{
    // No cursor or icon bitmaps are offered: callers fall back to the metrics.
    if (info)
        *info = ICONINFO{};
    return FALSE;
}

// ---- scroll state ----

namespace {

// Gives a pointer into the window's extras, creating them even for a read. The pointer does not
// keep the window alive, so use it at once. The check on `bar` also keeps the index inside the
// two-element array.
TScrollState* ScrollOf(HWND h, int bar)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    return &w->ExtraForWrite().Scroll[bar];
}

// Restores the limits after any change: Min <= Max, Page no larger than the range, positions
// between Min and the last full page. The order matters, as each step relies on the one before.
// The arithmetic is 64-bit because Max - Min can overflow int.
void ClampScroll(TScrollState& s)
{
    if (s.Max < s.Min)
        s.Max = s.Min;
    int64_t span = int64_t(s.Max) - s.Min + 1;
    if (int64_t(s.Page) > span)
        s.Page = UINT(span);
    // The highest position still shows a full page: Min 0, Max 99, Page 10 gives 90. Page 0 gives
    // 99, and a page covering the whole range gives 0.
    int hi = int(std::max<int64_t>(s.Min, int64_t(s.Max) - std::max<int64_t>(int64_t(s.Page) - 1, 0)));
    s.Pos = std::clamp(s.Pos, s.Min, hi);
    s.TrackPos = std::clamp(s.TrackPos, s.Min, hi);
}

}   // namespace

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* si)
{
    TScrollState* s = ScrollOf(h, bar);
    if (!s || !si)
        return FALSE;
    // Only the fields named in fMask are written; the others keep the caller's values.
    if (si->fMask & SIF_RANGE) {
        si->nMin = s->Min;
        si->nMax = s->Max;
    }
    if (si->fMask & SIF_PAGE)
        si->nPage = s->Page;
    if (si->fMask & SIF_POS)
        si->nPos = s->Pos;
    if (si->fMask & SIF_TRACKPOS)
        si->nTrackPos = s->TrackPos;
    return TRUE;
}

int SetScrollInfo(HWND h, int bar, const SCROLLINFO* si, BOOL)
{
    TScrollState* s = ScrollOf(h, bar);
    if (!s || !si)
        return 0;
    if (si->fMask & SIF_RANGE) {
        s->Min = si->nMin;
        s->Max = si->nMax;
    }
    if (si->fMask & SIF_PAGE)
        s->Page = si->nPage;
    if (si->fMask & SIF_POS)
        s->Pos = si->nPos;
    if (si->fMask & SIF_TRACKPOS)
        s->TrackPos = si->nTrackPos;
    // Clamped once, after all fields are stored, so a new position is judged against the new range
    // and page. The result is the position after clamping, unlike SetScrollPos, which returns the
    // previous one.
    ClampScroll(*s);
    return s->Pos;
}

int GetScrollPos(HWND h, int bar)
{
    TScrollState* s = ScrollOf(h, bar);
    return s ? s->Pos : 0;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL)
{
    TScrollState* s = ScrollOf(h, bar);
    if (!s)
        return 0;
    int old = s->Pos;
    s->Pos = pos;
    ClampScroll(*s);
    return old;
}

BOOL GetScrollRange(HWND h, int bar, int* mn, int* mx)
{
    TScrollState* s = ScrollOf(h, bar);
    if (!s)
        return FALSE;
    if (mn)
        *mn = s->Min;
    if (mx)
        *mx = s->Max;
    return TRUE;
}

BOOL SetScrollRange(HWND h, int bar, int mn, int mx, BOOL)
{
    TScrollState* s = ScrollOf(h, bar);
    if (!s)
        return FALSE;
    s->Min = mn;
    s->Max = mx;
    // A smaller range can pull the position and page in: position 80 with page 0 becomes 50 when
    // the range is set to 0..50. Widening the range later does not bring the old values back.
    ClampScroll(*s);
    return TRUE;
}

// ---- clipboard and beep ----

BOOL SetClipboardText(const std::string& text)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return FALSE;
    // TRUE means the text was handed to the backend; no result is taken from it.
    s.Backend->SetClipboardText(text);
    return TRUE;
}

std::string GetClipboardText()
{
    TWinState& s = WinState();
    return s.Backend ? s.Backend->ClipboardText() : std::string();
}

BOOL SetClipboardFiles(const std::vector<std::string>& paths, bool cut)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return FALSE;
    s.Backend->SetClipboardFiles(paths, cut);
    return TRUE;
}

bool GetClipboardFiles(std::vector<std::string>& paths, bool& cut)
{
    TWinState& s = WinState();
    // Without a backend the result is false and both outputs stay as they were.
    return s.Backend && s.Backend->ClipboardFiles(paths, cut);
}

BOOL SetClipboardData(const std::vector<TClipboardForm>& forms)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return FALSE;
    s.Backend->SetClipboardData(forms);
    return TRUE;
}

bool GetClipboardData(const std::string& type, std::string& data)
{
    TWinState& s = WinState();
    return s.Backend && s.Backend->ClipboardData(type, data);
}

std::string ClipboardFilesText(const std::vector<std::string>& paths)
{
    std::string text;
    // The newline goes before a path once there is text, so there is none at the end. Empty paths
    // at the front add no line: "" and "a" give "a", while "a", "" and "b" keep the blank line.
    for (const std::string& p : paths)
        text += (text.empty() ? "" : "\n") + p;
    return text;
}

// The primary selection goes through its own backend calls, apart from the clipboard text.
BOOL SetPrimarySelectionText(const std::string& text)
{
    TWinState& s = WinState();
    if (!s.Backend)
        return FALSE;
    s.Backend->SetPrimarySelectionText(text);
    return TRUE;
}

std::string GetPrimarySelectionText()
{
    TWinState& s = WinState();
    return s.Backend ? s.Backend->PrimarySelectionText() : std::string();
}

// The kind of beep is ignored, and the result is TRUE even when there is no backend to sound it.
BOOL MessageBeep(UINT)
{
    TWinState& s = WinState();
    if (s.Backend)
        s.Backend->Beep();
    return TRUE;
}
