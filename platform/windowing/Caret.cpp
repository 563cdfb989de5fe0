// The caret: one per program, owned by a window, shown when its hide count is 0, blinking on the UI
// clock. It never enters a window's painted pixels: it is inverted into the back buffer just for the
// presentation and for captures, so no paint, BitBlt or buffered copy of the window ever holds it.
#include "WinInternal.h"

#include <algorithm>

#include "CoreGlue.h"

namespace {

// One phase of the blink: the timer flips the caret every 530 ms, so a full on and off cycle takes
// 1060 ms.
constexpr UINT CaretBlinkMs = 530;

bool CaretExists(const TCaretState& c) { return c.Window && IsWindow(c.Window); }

// Where the caret shows now: its top-level and its rectangle there, clipped to the owner's visible client
// area; false when it shows nowhere (hidden, blink phase off, owner invisible).
bool CaretPlacement(HWND& top, TRect& rect, TRegion* clip = nullptr)
{
    const TCaretState& c = WinState().Caret;
    if (!CaretExists(c) || c.HideCount > 0 || !c.BlinkOn || !IsWindowVisible(c.Window))
        return false;
    TWindowPtr w = FindWindowObj(c.Window);
    top = TopLevelOf(c.Window);
    TWindowPtr t = FindWindowObj(top);
    if (!w || !t)
        return false;
    // The caret's position counts from the owner's client area, the back buffer from the
    // top-level's corner. With the client area at screen (110, 150), the top-level at (100, 120)
    // and the caret at (5, 8), the rectangle starts at (15, 38).
    TPoint co = ClientOriginOnScreen(*w), to = WindowOriginOnScreen(*t);
    rect = Bounds(co.X - to.X + c.Pos.X, co.Y - to.Y + c.Pos.Y, c.Width, c.Height);
    TRegion area = VisibleRegion(*w, true, true);
    area.IntersectRect(rect);
    if (area.IsEmpty())
        return false;
    // The box can be larger than the visible area when something covers part of the caret. It is
    // enough for marking dirty; inverting pixels needs the exact region in `clip`.
    rect = area.Box();
    if (clip)
        *clip = area;
    return true;
}

void MarkDirty(HWND top, const TRect& r)
{
    TWindowPtr t = FindWindowObj(top);
    if (!t || r.IsEmpty() || !t->Extra().BackBuffer)
        return;
    t->ExtraForWrite().Dirty.Union(TRegion(r));
}

// Starts a new lit phase, so a caret that was just moved or shown is seen at once. The old timer
// goes first, or two timers would flip the same flag.
void RestartBlink()
{
    TWinState& s = WinState();
    TCaretState& c = s.Caret;
    KillInternalTimer(c.Blink);
    c.Blink.reset();
    c.BlinkOn = true;
    if (CaretExists(c) && c.HideCount == 0)
        c.Blink = SetInternalTimer(c.Window, CaretBlinkMs, [] {
            TCaretState& cs = WinState().Caret;
            cs.BlinkOn = !cs.BlinkOn;
            CaretAreaChanged();
        });
    CaretAreaChanged();
}

bool OwnsCaret(HWND h)
{
    const TCaretState& c = WinState().Caret;
    return CaretExists(c) && (h == 0 || h == c.Window);
}

}   // namespace

// Marks both the place the caret was last shown and the place it shows now, so that the old image
// is replaced and the new one presented. In the off phase CaretPlacement fails, and only the old
// place is marked.
void CaretAreaChanged()
{
    TCaretState& c = WinState().Caret;
    if (c.ShownTop)
        MarkDirty(c.ShownTop, c.ShownRect);
    HWND top = 0;
    TRect r;
    if (CaretPlacement(top, r)) {
        MarkDirty(top, r);
        c.ShownTop = top;
        c.ShownRect = r;
    } else {
        c.ShownTop = 0;
        c.ShownRect = TRect{};
    }
}

void XorCaretInto(HWND top, TSurface& surface, TPoint offset)
{
    HWND ctop = 0;
    TRect r;
    TRegion clip;
    if (!CaretPlacement(ctop, r, &clip) || ctop != top || surface.BitCount() != 32)
        return;
    for (const TRect& part : clip.Rects()) {
        TRect p = part;
        OffsetRect(p, offset.X, offset.Y);
        TRect bounds = Rect(0, 0, surface.Width(), surface.Height()), x;
        if (!IntersectRect(x, p, bounds))
            continue;
        for (int y = x.Top; y < x.Bottom; ++y) {
            uint8_t* row = surface.ScanLine(y) + size_t(x.Left) * 4;
            for (int i = 0; i < x.Width(); ++i, row += 4) {
                // Inverting twice restores the pixel (0x20 becomes 0xDF, then 0x20 again). The
                // fourth byte, alpha, stays as it is.
                row[0] ^= 0xFF;
                row[1] ^= 0xFF;
                row[2] ^= 0xFF;
            }
        }
    }
}

void CaretWindowDestroyed(HWND h)
{
    if (WinState().Caret.Window == h)
        DestroyCaret();
}

BOOL CreateCaret(HWND h, HBITMAP, int width, int height)
{
    TWinState& s = WinState();
    if (!IsWindow(h))
        return FALSE;
    if (s.Caret.Window)
        DestroyCaret();
    TCaretState& c = s.Caret;
    c.Window = h;
    c.Pos = TPoint{0, 0};
    c.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.Height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    // A new caret starts hidden and without a timer; the first ShowCaret takes the count to 0 and
    // starts the blinking.
    c.HideCount = 1;
    c.BlinkOn = true;
    return TRUE;
}

BOOL DestroyCaret()
{
    TWinState& s = WinState();
    TCaretState& c = s.Caret;
    if (!c.Window)
        return FALSE;
    KillInternalTimer(c.Blink);
    c.Blink.reset();
    // The place must be marked before the state is reset, which forgets where the caret was shown.
    if (c.ShownTop)
        MarkDirty(c.ShownTop, c.ShownRect);
    c = TCaretState{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    TCaretState& c = WinState().Caret;
    if (!CaretExists(c))
        return FALSE;
    // Setting the same position again leaves the blink phase alone; otherwise repeated calls would
    // keep the caret lit.
    if (c.Pos.X == x && c.Pos.Y == y)
        return TRUE;
    c.Pos = TPoint{x, y};
    RestartBlink();
    return TRUE;
}

BOOL GetCaretPos(TPoint* p)
{
    const TCaretState& c = WinState().Caret;
    if (!p || !CaretExists(c))
        return FALSE;
    *p = c.Pos;
    return TRUE;
}

BOOL ShowCaret(HWND h)
{
    TCaretState& c = WinState().Caret;
    if (!OwnsCaret(h) || c.HideCount == 0)
        return FALSE;
    // Hides nest: after two HideCaret calls the count goes 2, 1, 0, and only the second ShowCaret
    // brings the caret back. The test above keeps the count from going below 0.
    if (--c.HideCount == 0)
        RestartBlink();
    return TRUE;
}

BOOL HideCaret(HWND h)
{
    TCaretState& c = WinState().Caret;
    if (!OwnsCaret(h))
        return FALSE;
    if (c.HideCount++ == 0) {
        KillInternalTimer(c.Blink);
        c.Blink.reset();
        CaretAreaChanged();
    }
    return TRUE;
}

HWND GetCaretWindow() { return OwnsCaret(0) ? WinState().Caret.Window : 0; }

// Also false during the off phase of the blink, not only while the caret is hidden.
bool IsCaretShown()
{
    HWND top = 0;
    TRect r;
    return CaretPlacement(top, r);
}

UINT GetCaretBlinkTime() { return CaretBlinkMs; }
