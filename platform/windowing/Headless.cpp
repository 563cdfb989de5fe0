// The headless backend and the platform's start: scripted input, recorded state, back buffers as PNG.
#include "Headless.h"

#include <cstdio>
#include <cstring>

#include "Clock.h"
#include "Codecs.h"
#include "Icon.h"
#include "CoreGlue.h"
#include "WinInternal.h"

void MarkUIThread();
void ForgetVirtualClock();

// ---- THeadlessBackend ----

THeadlessBackend::THeadlessBackend()
{
    // The work area ends 28 pixels above the bottom of the screen (768 - 740), so code that
    // confuses it with the full bounds gives different results.
    FMonitors.push_back(TMonitorDesc{Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 740), true});
}

void THeadlessBackend::SetMonitors(const std::vector<TMonitorDesc>& monitors)
{
    FMonitors = monitors;
    // A backend that is not installed yet only stores the list; TPlatform::Init reads it later.
    if (Headless() == this)
        NotifyDisplayChange();
}

void THeadlessBackend::Push(TRawEvent ev)
{
    // The pointer moves as soon as the event is pushed, before the loop handles it. Key, text and
    // focus events carry no position, and taking theirs would throw the pointer to (0, 0).
    if (ev.Kind == TRawKind::rkMotion || ev.Kind == TRawKind::rkButtonDown || ev.Kind == TRawKind::rkButtonUp ||
        ev.Kind == TRawKind::rkWheel)
        FPointer = ev.Pt;
    QueueRawEvent(ev);
}

void THeadlessBackend::MouseMove(TPoint pt)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkMotion;
    ev.Pt = pt;
    Push(ev);
}

void THeadlessBackend::MouseDown(int button, TPoint pt)
{
    TRawEvent ev;
    ev.TimeMs = NowMs();
    ev.Kind = TRawKind::rkButtonDown;
    ev.Button = button;
    ev.Pt = pt;
    Push(ev);
}

void THeadlessBackend::MouseUp(int button, TPoint pt)
{
    TRawEvent ev;
    ev.TimeMs = NowMs();
    ev.Kind = TRawKind::rkButtonUp;
    ev.Button = button;
    ev.Pt = pt;
    Push(ev);
}

// The events are only queued here; windows see them when the loop next runs.
void THeadlessBackend::Click(TPoint pt, int button)
{
    MouseMove(pt);
    MouseDown(button, pt);
    MouseUp(button, pt);
}

void THeadlessBackend::Drag(TPoint from, TPoint to, int button)
{
    MouseMove(from);
    MouseDown(button, from);
    // The pointer jumps to the end in a single motion event, with no points between.
    MouseMove(to);
    MouseUp(button, to);
}

// The presses are queued one after the other with no wait, each stamped with the UI clock, so
// their times lie close together.
void THeadlessBackend::DoubleClick(TPoint pt, int button)
{
    Click(pt, button);
    MouseDown(button, pt);
    MouseUp(button, pt);
}

void THeadlessBackend::Wheel(int delta, TPoint pt)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkWheel;
    ev.Delta = delta;
    ev.Pt = pt;
    Push(ev);
}

void THeadlessBackend::KeyDown(WORD vk, const std::string& text)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkKeyDown;
    ev.Vk = vk;
    // There is no keyboard to give a scan code, so the low byte of the virtual key stands in for
    // it.
    ev.Scan = WORD(vk & 0xFF);
    ev.Text = text;
    Push(ev);
}

void THeadlessBackend::KeyUp(WORD vk)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkKeyUp;
    ev.Vk = vk;
    ev.Scan = WORD(vk & 0xFF);
    Push(ev);
}

// The text a key types on a US layout with the given modifiers ("" for keys that type nothing).
static std::string KeyText(WORD vk, bool shift, bool ctrl)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter types a control character: Ctrl+A gives 1, Ctrl+C gives 3. Shift
        // makes no difference here.
        if (ctrl)
            return std::string(1, char(vk - 'A' + 1));
        return std::string(1, char(shift ? vk : vk + 32));
    }
    // From here on Ctrl suppresses the text, for Space and Return too.
    if (ctrl)
        return "";
    // Indexed by the digit: Shift+2 takes index 2, which is '@'.
    static const char* shifted = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9')
        return std::string(1, shift ? shifted[vk - '0'] : char(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return std::string(1, char('0' + vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_OEM_1: return shift ? ":" : ";";
    case VK_OEM_PLUS: return shift ? "+" : "=";
    case VK_OEM_COMMA: return shift ? "<" : ",";
    case VK_OEM_MINUS: return shift ? "_" : "-";
    case VK_OEM_PERIOD: return shift ? ">" : ".";
    case VK_OEM_2: return shift ? "?" : "/";
    case VK_OEM_3: return shift ? "~" : "`";
    case VK_OEM_4: return shift ? "{" : "[";
    case VK_OEM_5: return shift ? "|" : "\\";
    case VK_OEM_6: return shift ? "}" : "]";
    case VK_OEM_7: return shift ? "\"" : "'";
    case VK_MULTIPLY: return "*";
    case VK_ADD: return "+";
    case VK_SUBTRACT: return "-";
    case VK_DECIMAL: return ".";
    case VK_DIVIDE: return "/";
    default: return "";
    }
}

// Presses the modifiers, then the key, and releases them in reverse order, so the key goes down
// and up while they are held. Alt does not change the text: Alt+F still carries "f".
void THeadlessBackend::Key(WORD vk, bool shift, bool ctrl, bool alt)
{
    if (shift)
        KeyDown(VK_SHIFT);
    if (ctrl)
        KeyDown(VK_CONTROL);
    if (alt)
        KeyDown(VK_MENU);
    KeyDown(vk, KeyText(vk, shift, ctrl));
    KeyUp(vk);
    if (alt)
        KeyUp(VK_MENU);
    if (ctrl)
        KeyUp(VK_CONTROL);
    if (shift)
        KeyUp(VK_SHIFT);
}

// The whole string travels as one text event with no key presses around it, as input-method text
// does.
void THeadlessBackend::TypeText(const std::string& utf8)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkText;
    ev.Text = utf8;
    Push(ev);
}

void THeadlessBackend::TapAlt()
{
    KeyDown(VK_MENU);
    KeyUp(VK_MENU);
}

void THeadlessBackend::FocusOut()
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkFocusOut;
    Push(ev);
}

void THeadlessBackend::FocusIn(HWND h)
{
    TRawEvent ev;
    ev.Kind = TRawKind::rkFocusIn;
    ev.Window = h;
    Push(ev);
}

// Null for a window without a record. The pointer leads into the backend's own map, so it must not
// be used after DestroyNative for that window.
const THeadlessBackend::TNativeState* THeadlessBackend::Native(HWND h) const
{
    auto it = FNative.find(h);
    return it == FNative.end() ? nullptr : &it->second;
}

void THeadlessBackend::CreateNative(HWND h, const TNativeWindowInfo& info) { FNative[h].Info = info; }
void THeadlessBackend::DestroyNative(HWND h)
{
    FNative.erase(h);
    FIcons.erase(h);
}
// These setters index the map directly, so a call for an unknown handle creates a record with
// default values.
void THeadlessBackend::SetNativeBounds(HWND h, const TRect& bounds) { FNative[h].Info.Bounds = bounds; }
void THeadlessBackend::SetNativeTitle(HWND h, const std::string& title) { FNative[h].Info.Title = title; }
void THeadlessBackend::ShowNative(HWND h, bool visible, bool) { FNative[h].Visible = visible; }
void THeadlessBackend::IconifyNative(HWND h, bool iconic) { FNative[h].Iconic = iconic; }
void THeadlessBackend::SetNativeTopmost(HWND h, bool topmost) { FNative[h].Info.Topmost = topmost; }
void THeadlessBackend::SetNativeShape(HWND h, const TRegion* shape) { FNative[h].Shaped = shape != nullptr; }
// Only counts the presentations; the pixels stay in the window's buffer, where
// CaptureWindowSurface reads them.
void THeadlessBackend::Present(HWND h, const TSurface&, const TRegion&) { ++FNative[h].Presents; }

void THeadlessBackend::SetClipboardFiles(const std::vector<std::string>& paths, bool cut)
{
    // Files also offer their paths as text, while data of other kinds is dropped, so the clipboard
    // holds what was set last.
    FClipboard = ClipboardFilesText(paths);
    FClipboardFiles = paths;
    FClipboardCut = cut;
    FClipboardData.clear();
}

void THeadlessBackend::SetClipboardData(const std::vector<TClipboardForm>& forms)
{
    FClipboard.clear();
    FClipboardFiles.clear();
    FClipboardData = forms;
}

bool THeadlessBackend::ClipboardData(const std::string& type, std::string& data)
{
    for (const TClipboardForm& f : FClipboardData)
        if (f.Type == type) {
            data = f.Data;
            return true;
        }
    return false;
}

bool THeadlessBackend::ClipboardFiles(std::vector<std::string>& paths, bool& cut)
{
    // With no files the caller's variables stay untouched. The cut flag may be left from earlier
    // files, but it is never read without a list.
    if (FClipboardFiles.empty())
        return false;
    paths = FClipboardFiles;
    cut = FClipboardCut;
    return true;
}

void THeadlessBackend::SetNativeIcon(HWND h, const TIconData* icon)
{
    // Keeps a copy of its own, so the caller's icon need not outlive the call.
    if (icon)
        FIcons[h] = std::make_shared<TIconData>(*icon);
    else
        FIcons.erase(h);
}

const TIconData* THeadlessBackend::NativeIcon(HWND h) const
{
    auto it = FIcons.find(h);
    return it == FIcons.end() ? nullptr : it->second.get();
}

// Null when no backend is installed or when the installed one is of another kind.
THeadlessBackend* Headless()
{
    TWinState& s = WinState();
    return s.Backend ? dynamic_cast<THeadlessBackend*>(s.Backend.get()) : nullptr;
}

TSurfacePtr CaptureWindowSurface(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w || w->IsChild())
        return nullptr;
    MakeDueShape(*w);
    // Pending paints are carried out first, so the capture shows the current content.
    PaintAllWindows();
    TSurfacePtr buffer = GetWindowSurface(h);
    if (!buffer)
        return nullptr;
    // The caret and the alpha go into a copy; the window's own buffer must never hold them.
    TSurfacePtr copy = buffer->Clone();
    XorCaretInto(h, *copy);
    // The alpha says which pixels the window's shape keeps (all of them without a shape).
    const std::optional<TRegion>& maybeShape = w->Extra().Shape;
    const TRegion* shape = maybeShape ? &*maybeShape : nullptr;
    const int width = copy->Width();
    for (int y = 0; y < copy->Height(); ++y) {
        uint8_t* row = copy->ScanLine(y);
        for (int x = 0; x < width; ++x)
            row[x * 4 + 3] = (!shape || shape->Contains(x, y)) ? 255 : 0;
    }
    return copy;
}

bool RenderWindowPng(HWND h, const std::string& path)
{
    TSurfacePtr s = CaptureWindowSurface(h);
    if (!s)
        return false;
    // The encoder takes the alpha as a separate plane of one byte a pixel: in a window 200 wide,
    // pixel (3, 2) is at index 403.
    std::vector<uint8_t> alpha(size_t(s->Width()) * s->Height());
    for (int y = 0; y < s->Height(); ++y) {
        const uint8_t* row = s->ScanLine(y);
        for (int x = 0; x < s->Width(); ++x)
            alpha[size_t(y) * s->Width() + x] = row[x * 4 + 3];
    }
    TBytes png;
    try {
        png = EncodePng(*s, alpha.data(), 6);
    } catch (...) {
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose writes out what is still buffered, so a failure may show only here. It stands first
    // in the condition so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// ---- the platform ----

namespace {

// Brings the window system back to its starting state. It needs the old backend still installed,
// since destroying windows and child hosts calls into it. The queues are cleared after the windows
// are gone, so messages posted during their destruction are dropped too.
void ResetState()
{
    TWinState& s = WinState();
    // Loops over a copy, because destroying a window changes the list of top-levels.
    for (HWND t : std::vector<HWND>(s.TopLevels))
        DestroyWindow(t);
    // Hosts still kept for controls that outlive the backend go with it.
    for (auto& [id, host] : s.Hosts)
        if (s.Backend)
            s.Backend->DestroyNativeChildHost(id);
    s.Hosts.clear();
    {
        // Other threads may be posting at this moment, so both shared queues are emptied under
        // their lock.
        std::lock_guard<std::mutex> guard(s.QueueLock);
        s.Posted.clear();
        s.RawInput.clear();
    }
    s.Front.clear();
    // Marked before the list lets go of them, so code that still holds a filter can tell that it
    // is gone; the timers below are treated the same way.
    for (auto& f : s.Filters)
        f->Removed = true;
    s.Filters.clear();
    for (auto& t : s.Timers)
        t->Dead = true;
    s.Timers.clear();
    s.DueIndex.clear();
    s.IdleHandler = nullptr;
    s.KeyPreprocessor = nullptr;
    s.MouseTrack = nullptr;
    s.ExceptionHandler = nullptr;
    s.Terminated = false;
    s.Active = s.Focus = s.Capture = s.UnderPointer = 0;
    s.AppFocused = true;
    s.PointerPos = TPoint{};
    std::memset(s.KeyDown, 0, sizeof s.KeyDown);
    std::memset(s.KeyToggle, 0, sizeof s.KeyToggle);
    s.AltAlone = false;
    s.LastClick.Reset();
    s.PendingText.clear();
    s.CurrentMsg = TMsg{};
    s.MonitorCache.clear();
}

// Holds the virtual clock that InitHeadless made itself; empty when a test installed its own or
// the real clock is in use.
std::unique_ptr<TVirtualClock>& PlatformClock()
{
    static std::unique_ptr<TVirtualClock> clock;
    return clock;
}

}   // namespace

void TPlatform::Init(std::unique_ptr<IDisplayBackend> backend)
{
    TWinState& s = WinState();
    // Must come before the new backend is moved in, because the old windows have to be destroyed
    // through the backend that made them.
    if (s.Backend)
        ResetState();
    // The calling thread becomes the UI thread, for the window system and for the dispatcher
    // alike.
    MarkUIThread();
    BindUIThread();
    s.Backend = std::move(backend);
    // Emptied after the new backend is in place, so that MonitorList asks that one.
    s.MonitorCache.clear();
    const auto& mons = MonitorList();
    for (const auto& m : mons)
        if (m.Primary)
            SetScreenSize(m.Bounds.Width(), m.Bounds.Height());
    s.PointerPos = s.Backend->PointerPos();
}

void TPlatform::InitHeadless(bool virtualClock)
{
    // A virtual clock that is already installed stays, with its current time; otherwise a new one
    // starts at 0.
    if (virtualClock && !dynamic_cast<TVirtualClock*>(&Clock())) {
        PlatformClock() = std::make_unique<TVirtualClock>(0);
        SetClock(PlatformClock().get());
    }
    auto backend = std::make_unique<THeadlessBackend>();
    // On the virtual clock the loop must not sleep for real time; on the installed clock it may.
    backend->SetMayBlock(!virtualClock);
    Init(std::move(backend));
}

void TPlatform::Shutdown()
{
    TWinState& s = WinState();
    if (!s.Backend)
        return;
    ResetState();
    s.Backend.reset();
    // The order matters: the loop's listener leaves the clock while the clock still exists, then
    // the clock is uninstalled, and only then destroyed. A clock that InitHeadless did not make
    // stays installed.
    ForgetVirtualClock();
    if (PlatformClock() && &Clock() == PlatformClock().get())
        SetClock(nullptr);
    PlatformClock().reset();
}

// Valid only between Init and Shutdown; Initialized tells whether a backend is there.
IDisplayBackend& TPlatform::Backend() { return *WinState().Backend; }

bool TPlatform::Initialized() { return WinState().Backend != nullptr; }

// May be called from any thread. The lock guards the queue, and a call from outside the UI thread
// also wakes the loop, which could be asleep.
void QueueRawEvent(const TRawEvent& ev)
{
    TWinState& s = WinState();
    {
        std::lock_guard<std::mutex> guard(s.QueueLock);
        s.RawInput.push_back(ev);
    }
    if (!OnUIThread())
        WakeUILoop();
}
