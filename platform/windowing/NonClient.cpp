// The non-client model: the default frame, hit-testing, cursors, non-client presses, the modal move/size
// loop, system commands and the system keys.
#include "WinInternal.h"

#include <algorithm>

#include "CoreGlue.h"

namespace {

// The widest style wins. WS_CAPTION contains WS_DLGFRAME, so a captioned window without a sizing
// frame gets 3.
int BorderWidth(DWORD style)
{
    if (style & WS_THICKFRAME)
        return 4;
    if (style & WS_DLGFRAME)
        return 3;
    if (style & WS_BORDER)
        return 1;
    return 0;
}

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Both must be present, or a plain bordered
// window would count as captioned.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Zero without a caption, so callers can add the height unconditionally.
int CaptionHeight(DWORD style, DWORD ex) { return HasCaption(style) ? ((ex & WS_EX_TOOLWINDOW) ? 15 : 19) : 0; }

// Painting and hit-testing both take their boxes from here, which keeps what is seen and what is
// clicked the same.
struct TCaptionBoxes {
    TRect Close, Max, Min;   // window coordinates; empty when absent
};

// Works from the right edge inwards. For a sizable window 200 wide, border 4 and caption 19 put
// the top at 4 + (19 - 14) / 2 = 6, Close at 178 to 194, Max at 160 to 176 and Min at 144 to 160.
TCaptionBoxes CaptionBoxes(const TWindow& w)
{
    TCaptionBoxes b;
    if (!HasCaption(w.Style))
        return b;
    const bool tool = (w.ExStyle & WS_EX_TOOLWINDOW) != 0;
    const int bw = tool ? 12 : 16, bh = tool ? 10 : 14;
    const int border = BorderWidth(w.Style);
    const int capH = CaptionHeight(w.Style, w.ExStyle);
    const int top = border + (capH - bh) / 2;
    int right = w.Bounds.Width() - border - 2;
    b.Close = Bounds(right - bw, top, bw, bh);
    right -= bw + 2;
    // Either box style brings both boxes; tool windows and windows without WS_SYSMENU have just
    // Close.
    if (!tool && (w.Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) && (w.Style & WS_SYSMENU)) {
        b.Max = Bounds(right - bw, top, bw, bh);
        b.Min = Bounds(right - 2 * bw, top, bw, bh);
    }
    return b;
}

// Tests from the client outwards, in this order: outside, client, sizing edges, caption, and
// whatever is left as plain border.
int DefaultHitTest(const TWindow& w, TPoint screen)
{
    TPoint o = WindowOriginOnScreen(w);
    TPoint p{screen.X - o.X, screen.Y - o.Y};
    const int width = w.Bounds.Width(), height = w.Bounds.Height();
    // The right and bottom limits are exclusive: in a window 200 wide the last column is 199.
    if (p.X < 0 || p.Y < 0 || p.X >= width || p.Y >= height)
        return HTNOWHERE;
    TRect client = w.Client;
    // Client and Bounds share one coordinate system, so subtracting the window's corner gives
    // window coordinates like those of p.
    OffsetRect(client, -w.Bounds.Left, -w.Bounds.Top);
    if (client.Contains(p))
        return HTCLIENT;
    const int border = BorderWidth(w.Style);
    if (w.Style & WS_THICKFRAME) {
        // A corner reaches 16 pixels along the edge although the frame is only 4 thick, which
        // makes it easier to grab: (10, 2) is the top left corner, (20, 2) the top.
        const int corner = 16;
        const bool left = p.X < border, right = p.X >= width - border, top = p.Y < border,
                   bottom = p.Y >= height - border;
        if (top || bottom || left || right) {
            if (top)
                return p.X < corner ? HTTOPLEFT : p.X >= width - corner ? HTTOPRIGHT : HTTOP;
            if (bottom)
                return p.X < corner ? HTBOTTOMLEFT : p.X >= width - corner ? HTBOTTOMRIGHT : HTBOTTOM;
            if (left)
                return p.Y < corner ? HTTOPLEFT : p.Y >= height - corner ? HTBOTTOMLEFT : HTLEFT;
            return p.Y < corner ? HTTOPRIGHT : p.Y >= height - corner ? HTBOTTOMRIGHT : HTRIGHT;
        }
    }
    const int capH = CaptionHeight(w.Style, w.ExStyle);
    // The boxes are asked first, as they lie inside the caption and would otherwise only drag the
    // window.
    if (capH && p.Y >= border && p.Y < border + capH && p.X >= border && p.X < width - border) {
        TCaptionBoxes b = CaptionBoxes(w);
        if (b.Close.Contains(p))
            return HTCLOSE;
        if (b.Max.Contains(p))
            return HTMAXBUTTON;
        if (b.Min.Contains(p))
            return HTMINBUTTON;
        return HTCAPTION;
    }
    // What remains is a fixed border or the sunken edge around the client.
    return HTBORDER;
}

// Makes a new brush on each call, and the caller has to own it; hence the TOwnedGdiHandle around
// the uses.
HBRUSH SysBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }

// The temporary that owns the brush lives until the end of the full expression, so the brush is
// valid throughout FillRect.
void FillWith(HDC dc, const TRect& r, int sysColor) { FillRect(dc, &r, TOwnedGdiHandle(SysBrush(sysColor))); }

// kind is a hit code; anything other than HTCLOSE and HTMAXBUTTON draws the minimize bar. An
// absent box is empty and draws nothing.
void DrawCaptionBox(HDC dc, const TRect& r, int kind, bool tool)
{
    if (r.IsEmpty())
        return;
    FillWith(dc, r, COLOR_BTNFACE);
    TRect e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
    TObjectSelection selection(dc, pen);
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, d = tool ? 2 : 3;
    if (kind == HTCLOSE) {
        // Draws two crossing diagonals through the centre, seven pixels each when d is 3 and five
        // for a tool window.
        for (int i = -d; i <= d; ++i) {
            SetPixel(dc, cx + i, cy + i, GetSysColor(COLOR_BTNTEXT));
            SetPixel(dc, cx + i, cy - i, GetSysColor(COLOR_BTNTEXT));
        }
    } else if (kind == HTMAXBUTTON) {
        TRect box = Rect(cx - d - 1, cy - d, cx + d + 1, cy + d + 1);
        TOwnedGdiHandle b(SysBrush(COLOR_BTNTEXT));
        FrameRect(dc, &box, b);
        TRect top = Rect(box.Left, box.Top, box.Right, box.Top + 2);
        FillRect(dc, &top, b);
    } else {
        // LineTo leaves out its end point, so the extra 1 makes the bar end at cx + d.
        MoveToEx(dc, cx - d, cy + d - 1, nullptr);
        LineTo(dc, cx + d + 1, cy + d - 1);
    }
}

// The default frame: outline, border, caption with its text and boxes, client edges.
void PaintDefaultFrame(const TWindowPtr& w, HDC dc)
{
    const int width = w->Bounds.Width(), height = w->Bounds.Height();
    const int border = BorderWidth(w->Style);
    const bool activeLook = w->NcActive;
    TRect all = Rect(0, 0, width, height);
    if (border > 0) {
        FrameRect(dc, &all, TOwnedGdiHandle(SysBrush(COLOR_WINDOWFRAME)));
        TOwnedGdiHandle b(SysBrush(activeLook ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        // Ring 0 is the outline drawn above, so the coloured rings start at 1: a border of 4 has
        // three of them.
        for (int i = 1; i < border; ++i) {
            TRect r = Rect(i, i, width - i, height - i);
            FrameRect(dc, &r, b);
        }
    }
    const int capH = CaptionHeight(w->Style, w->ExStyle);
    if (capH) {
        TRect cap = Rect(border, border, width - border, border + capH);
        FillWith(dc, cap, activeLook ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        TCaptionBoxes boxes = CaptionBoxes(*w);
        const bool tool = (w->ExStyle & WS_EX_TOOLWINDOW) != 0;
        TRect text = cap;
        text.Left += 4;
        // The text stops 2 pixels before the leftmost box, which is Close when there is no Min.
        text.Right = (boxes.Min.IsEmpty() ? boxes.Close.Left : boxes.Min.Left) - 2;
        LOGFONT lf;
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        {
            TOwnedGdiHandle font(CreateFontIndirect(lf));
            // Declared after the font and therefore destroyed first, so the font is no longer
            // selected when its handle goes.
            TObjectSelection selection(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(activeLook ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            // DT_NOPREFIX keeps an ampersand in the title from turning into an underline.
            DrawTextUtf8(dc, w->Text, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        DrawCaptionBox(dc, boxes.Close, HTCLOSE, tool);
        DrawCaptionBox(dc, boxes.Max, HTMAXBUTTON, tool);
        DrawCaptionBox(dc, boxes.Min, HTMINBUTTON, tool);
    }
    // The sunken edge lies between the border and the client, in the space DefaultFrameInsets
    // reserves: 2 pixels for a client edge, 1 for a static one.
    TRect inner = Rect(border, border + capH, width - border, height - border);
    if (w->ExStyle & WS_EX_CLIENTEDGE) {
        DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    } else if (w->ExStyle & WS_EX_STATICEDGE) {
        DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
}

// ---- the move/size loop ----

struct TMoveSize {
    HWND Window = 0;
    // SC_MOVE or SC_SIZE with its low four bits, which for sizing name the dragged edge.
    WPARAM Command = 0;
    TPoint StartPt;
    // Each step starts again from this rectangle, so a clamped step leaves no drift behind, and
    // Escape can restore it.
    TRect StartRect;
    TPoint LastPt;
    bool Ended = false;
    bool Cancelled = false;
};

// Points at the local state of the running RunMoveSizeLoop and is null otherwise, which also bars
// a second loop inside the first.
TMoveSize* CurrentMoveSize = nullptr;

// Asked again at each sizing step, so limits that change during the drag take effect at once.
void TrackSizes(HWND h, TPoint& minT, TPoint& maxT)
{
    TRect mon;
    const MINMAXINFO mmi = AskMinMaxInfo(h, mon);
    minT = mmi.ptMinTrackSize;
    maxT = mmi.ptMaxTrackSize;
}

void MoveSizeTo(TMoveSize& ms, TPoint pt)
{
    // Repeated points, such as a release where the last move ended, cause no second WM_MOVING or
    // WM_SIZING.
    if (pt == ms.LastPt)
        return;
    ms.LastPt = pt;
    HWND h = ms.Window;
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    const int dx = pt.X - ms.StartPt.X, dy = pt.Y - ms.StartPt.Y;
    TRect r = ms.StartRect;
    if ((ms.Command & 0xFFF0) == SC_MOVE) {
        OffsetRect(r, dx, dy);
        // The handler gets a pointer to r and may alter it, for instance to snap the window; the
        // altered rectangle is what gets applied.
        SendMessage(h, WM_MOVING, 0, LPARAM(&r));
        // The handler may have destroyed the window.
        if (!IsWindow(h))
            return;
        // A maximized window stays where it is, whatever the pointer did.
        if (w->Style & WS_MAXIMIZE)
            r = w->Bounds;
    } else {
        const WPARAM edge = ms.Command & 0x000F;
        const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
        const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
        const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
        const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
        if (left)
            r.Left += dx;
        if (right)
            r.Right += dx;
        if (top)
            r.Top += dy;
        if (bottom)
            r.Bottom += dy;
        TPoint minT, maxT;
        TrackSizes(h, minT, maxT);
        auto clampSpan = [](int& lo, int& hi, bool moveLo, int mn, int mx) {
            // Raising the upper limit to at least mn lets the minimum win when the two conflict.
            int span = std::clamp(hi - lo, std::max(mn, 0), std::max(mx, mn));
            // The edge that is not dragged stays put. Dragging the left edge of 100 to 300 by 180
            // leaves 20; with a minimum of 120, the left edge goes to 180 and the right stays at
            // 300.
            if (moveLo)
                lo = hi - span;
            else
                hi = lo + span;
        };
        clampSpan(r.Left, r.Right, left, minT.X, maxT.X);
        clampSpan(r.Top, r.Bottom, top, minT.Y, maxT.Y);
        // Sent after the clamping, so the handler has the last word on the size.
        SendMessage(h, WM_SIZING, edge, LPARAM(&r));
        if (!IsWindow(h))
            return;
    }
    // A handler can leave the edges crossed, hence the floor of zero for width and height.
    SetWindowPos(h, 0, r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Tracks a caption box until the button is released; true when it was released over the box.
bool TrackCaptionBox(HWND h, int code)
{
    TWinState& s = WinState();
    bool released = false, over = false;
    // Capture brings the mouse messages to h even when the pointer leaves the window, so the
    // release is seen anywhere.
    SetCapture(h);
    TFilterToken token = AddMessageFilter([&](TMsg& m, bool& handled) {
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.hwnd == h) {
            handled = true;
            if (m.message == WM_LBUTTONUP) {
                released = true;
                TWindowPtr w = FindWindowObj(h);
                // Only the place of the release counts: the pointer may leave the box and come
                // back, and letting go elsewhere cancels the command.
                over = w && DefaultHitTest(*w, m.pt) == code;
            }
        }
        return fcContinue;
    });
    // Losing the capture ends the tracking as a cancel, because released is still false.
    while (!released && s.Capture == h && IsWindow(h) && !s.Terminated)
        if (!PumpOneMessage()) {
            // With a virtual clock, waiting here would bring no release, so an empty queue ends
            // the tracking without a command.
            if (IsVirtualClock())
                break;
            WaitForWork();
        }
    RemoveMessageFilter(token);
    if (s.Capture == h)
        ReleaseCapture();
    return released && over;
}

}   // namespace

// The result is four margins, not a rectangle. A sizable captioned window gives 4, 23, 4, 4, and a
// client edge makes that 6, 25, 6, 6.
TRect DefaultFrameInsets(DWORD style, DWORD exStyle)
{
    int b = BorderWidth(style);
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : (exStyle & WS_EX_STATICEDGE) ? 1 : 0;
    int cap = CaptionHeight(style, exStyle);
    return Rect(b + edge, b + cap + edge, b + edge, b + edge);
}

BOOL IsInMoveSizeLoop() { return CurrentMoveSize ? TRUE : FALSE; }

// Does not return until the drag is over. It pumps messages itself, and a filter turns mouse and
// key messages into steps of the drag.
void RunMoveSizeLoop(HWND h, WPARAM command, TPoint start)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    if (!w || CurrentMoveSize)
        return;
    TMoveSize ms;
    ms.Window = h;
    ms.Command = command;
    ms.StartPt = start;
    ms.LastPt = start;
    ms.StartRect = w->Bounds;
    // The present holder is told to drop what it is doing before the capture is taken from it.
    if (s.Capture && s.Capture != h)
        SendMessage(s.Capture, WM_CANCELMODE, 0, 0);
    SetCapture(h);
    // Set before WM_ENTERSIZEMOVE, so a handler of that message already finds IsInMoveSizeLoop
    // true.
    CurrentMoveSize = &ms;
    s.InMoveSize = true;
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    TFilterToken token = AddMessageFilter([&ms](TMsg& m, bool& handled) {
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.hwnd == ms.Window) {
            handled = true;
            if (m.message == WM_MOUSEMOVE && !ms.Ended)
                MoveSizeTo(ms, m.pt);
            else if (m.message == WM_LBUTTONUP) {
                // The release point is applied as a last step, in case no move message preceded
                // it.
                MoveSizeTo(ms, m.pt);
                ms.Ended = true;
            }
        } else if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR) {
            // Keys go no further during the drag: Enter ends it and keeps the result, Escape ends
            // it and restores the start.
            handled = true;
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
                ms.Cancelled = true;
                ms.Ended = true;
            } else if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN)
                ms.Ended = true;
        }
        return fcContinue;
    });
    while (!ms.Ended && s.Capture == h && IsWindow(h) && !s.Terminated) {
        if (PumpOneMessage())
            continue;
        // With the queue empty, the latest step is put on screen before the loop sleeps.
        PresentAll();
        if (IsVirtualClock() || !s.Backend->MayBlock())
            break;   // headless: the script gave no release; the loop ends as if released
        WaitForWork();
    }
    // The filter refers to ms on this stack frame, so it must be gone before the function returns.
    RemoveMessageFilter(token);
    // Only Escape restores the old rectangle; losing the capture leaves the window where the last
    // step put it.
    if (ms.Cancelled && IsWindow(h))
        SetWindowPos(h, 0, ms.StartRect.Left, ms.StartRect.Top, ms.StartRect.Width(), ms.StartRect.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // Cleared before WM_EXITSIZEMOVE, so its handler sees the loop as finished.
    CurrentMoveSize = nullptr;
    s.InMoveSize = false;
    if (IsWindow(h))
        SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
    if (s.Capture == h)
        ReleaseCapture();
}

// Paints the default frame of h into a window DC (WM_NCPAINT's default).
void PaintDefaultFrameOf(HWND h)
{
    TWindowPtr w = FindWindowObj(h);
    if (!w)
        return;
    // A window whose frame takes no room has nothing to paint, so no window DC is fetched.
    TRect ins = GetFrameInsets(h);
    if (ins.Left == 0 && ins.Top == 0 && ins.Right == 0 && ins.Bottom == 0)
        return;
    TWindowDC dc(h, GetWindowDC(h));
    if (dc)
        PaintDefaultFrame(w, dc);
}

namespace {

// WM_NCCALCSIZE's default: the client is the window less the default frame.
void CalcDefaultClient(const TWindow& w, WPARAM wp, LPARAM lp)
{
    TRect ins = DefaultFrameInsets(w.Style, w.ExStyle);
    // A non-zero wp means that lp points at NCCALCSIZE_PARAMS, whose first rectangle is the one to
    // shrink; otherwise lp is the rectangle itself.
    TRect* r = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<TRect*>(lp);
    if (!r)
        return;
    r->Left += ins.Left;
    r->Top += ins.Top;
    r->Right -= ins.Right;
    r->Bottom -= ins.Bottom;
    // A window smaller than its frame gets an empty client and not one with crossed edges.
    if (r->Right < r->Left)
        r->Right = r->Left;
    if (r->Bottom < r->Top)
        r->Bottom = r->Top;
}

// WM_SETCURSOR's default: the parent may choose; the frame's edges show their sizing arrows, the client its
// class's cursor.
LRESULT SetDefaultCursor(const TWindow& w, WPARAM wp, LPARAM lp)
{
    // A non-zero answer from the parent means the cursor is settled, and the child's own choice is
    // skipped.
    if (w.IsChild() && SendMessage(w.Parent, WM_SETCURSOR, wp, lp))
        return TRUE;
    int idc = IDC_ARROW;
    // The hit code is the low word read as signed, because HTERROR and HTTRANSPARENT are negative.
    switch (SHORT(LOWORD(uintptr_t(lp)))) {
    case HTLEFT:
    case HTRIGHT: idc = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: idc = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: idc = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: idc = IDC_SIZENESW; break;
    case HTCLIENT:
        // A class without a cursor falls through to the arrow.
        if (w.Class && w.Class->Cursor) {
            SetCursor(w.Class->Cursor);
            return TRUE;
        }
        break;
    default: break;
    }
    SetCursor(LoadCursor(0, idc));
    return TRUE;
}

// A press on the frame: the caption moves, an edge sizes, a caption box runs its command once released on it.
void PressFrame(HWND h, WPARAM wp, LPARAM lp)
{
    // Edge codes become sizing edges by subtracting 9: HTTOP (12) gives WMSZ_TOP (3), so SC_SIZE
    // goes out as 0xF003. A caption press goes out as 0xF012.
    int code = int(intptr_t(wp));
    if (code == HTCAPTION)
        SendMessage(h, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lp);
    else if (code >= HTLEFT && code <= HTBOTTOMRIGHT)
        SendMessage(h, WM_SYSCOMMAND, SC_SIZE | WPARAM(code - 9), lp);
    else if (code == HTCLOSE || code == HTMINBUTTON || code == HTMAXBUTTON) {
        // Tracking pumps messages, so the window may be gone by the time the button is released.
        if (TrackCaptionBox(h, code) && IsWindow(h)) {
            WPARAM cmd = code == HTCLOSE      ? SC_CLOSE
                         : code == HTMINBUTTON ? SC_MINIMIZE
                                               : (IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE);
            SendMessage(h, WM_SYSCOMMAND, cmd, lp);
        }
    }
}

// SC_NEXTWINDOW / SC_PREVWINDOW: the next or previous top-level that can be activated.
void ActivateNextTopLevel(TWinState& s, WPARAM wp)
{
    std::vector<HWND> cands;
    for (HWND t : s.TopLevels) {
        TWindowPtr o = FindWindowObj(t);
        // Only windows that are visible, enabled and willing to be activated take part.
        if (o && (o->Style & WS_VISIBLE) && !(o->Style & WS_DISABLED) && !(o->ExStyle & WS_EX_NOACTIVATE))
            cands.push_back(t);
    }
    // With fewer than two candidates there is nowhere to go. Next takes the last in the list,
    // previous the second.
    if (cands.size() > 1)
        SetForegroundWindow((wp & 0xFFF0) == SC_NEXTWINDOW ? cands.back() : cands[1]);
}

// WM_SYSCOMMAND's default. A child's command is for the frame it sits in; an MDI document moves, sizes and
// closes itself, the rest (the keyboard menu, the next window, the window states) is its top-level's.
LRESULT RunSysCommand(TWinState& s, const TWindow& w, HWND h, WPARAM wp, LPARAM lp)
{
    // The low four bits carry details of the press: 0xF012 becomes SC_MOVE (0xF010).
    const WPARAM cmd = wp & 0xFFF0;
    const bool own = IsMDIDocument(w) && (cmd == SC_MOVE || cmd == SC_SIZE || cmd == SC_CLOSE);
    if (w.IsChild() && !own) {
        // wp and lp go on unchanged, so the edge bits and the menu letter reach the frame.
        HWND frame = IsMDIDocument(w) ? TopLevelOf(h) : FrameWindowOf(h);
        return frame ? SendMessage(frame, WM_SYSCOMMAND, wp, lp) : 0;
    }
    switch (cmd) {
    case SC_MOVE:
    // wp is passed whole, since the loop needs the edge bits that cmd has lost. The drag starts
    // from the current pointer position, not from lp.
    case SC_SIZE: RunMoveSizeLoop(h, wp, s.PointerPos); break;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); break;
    case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); break;
    // Asks the window to close and does not destroy it, so its WM_CLOSE handler decides.
    case SC_CLOSE: SendMessage(h, WM_CLOSE, 0, 0); break;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: ActivateNextTopLevel(s, wp); break;
    default: break;   // SC_KEYMENU: no system menu on this platform
    }
    return 0;
}

// The system keys: Alt+F4 closes the top-level, F10, Alt alone and Alt+letter ask for its keyboard menu.
void SystemKey(TWinState& s, HWND h, UINT msg, WPARAM wp)
{
    if (msg == WM_SYSKEYDOWN) {
        // Alt must be down as well, because the message number alone does not prove it: F10
        // arrives as a system key without Alt.
        if (wp == VK_F4 && (s.KeyDown[VK_MENU]))
            SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wp == VK_F10)
            SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
    } else if (msg == WM_SYSKEYUP) {
        // Alt asks for the menu on release and only if AltAlone is still set, so the end of a
        // combination such as Alt+F4 need not open it.
        if (wp == VK_MENU && s.AltAlone)
            SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, 0);
    } else {
        // What remains is WM_SYSCHAR: the character travels in lParam for the menu to match, while
        // the other two requests send 0.
        SendMessage(TopLevelOf(h), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wp));
    }
}

} // namespace

LRESULT DefNonClient(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool& handled)
{
    TWinState& s = WinState();
    TWindowPtr w = FindWindowObj(h);
    // Assumed true and taken back only by the default case, so a zero result from a handled
    // message is not mistaken for "not mine".
    handled = true;
    switch (msg) {
    case WM_NCCALCSIZE: CalcDefaultClient(*w, wp, lp); return 0;
    case WM_NCHITTEST: return DefaultHitTest(*w, LParamToPoint(lp));
    case WM_NCPAINT: PaintDefaultFrameOf(h); return 0;
    case WM_NCACTIVATE:
        // PaintDefaultFrame picks its colours by this flag, hence the repaint of the frame.
        w->NcActive = wp != 0;
        InvalidateFrame(h);
        return TRUE;
    case WM_SETCURSOR: return SetDefaultCursor(*w, wp, lp);
    case WM_NCLBUTTONDOWN: PressFrame(h, wp, lp); return 0;
    case WM_NCLBUTTONDBLCLK:
        // Works like a click on the maximize box, and only for windows that have that style.
        if (int(intptr_t(wp)) == HTCAPTION && (w->Style & WS_MAXIMIZEBOX))
            SendMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
    // These have no default action; they count as handled, so the caller looks no further.
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONUP: return 0;
    case WM_SYSCOMMAND: return RunSysCommand(s, *w, h, wp, lp);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: SystemKey(s, h, msg, wp); return 0;
    // Leaves the proposed limits as the sender filled them in.
    case WM_GETMINMAXINFO: return 0;
    default: handled = false; return 0;
    }
}
