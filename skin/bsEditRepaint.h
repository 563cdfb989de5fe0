// The buffered repaint the skinned edits share: the text area drawn off-screen and copied in one piece, so
// that typing never shows a half-drawn line.
#pragma once

#include "Controls.h"

// Paints a visible edit through PaintInto(dc of its window) with the caret hidden and StopDraw set
// meanwhile; a hidden edit is left for the paint that shows it. End runs after either, not after a throw.
template <class PaintFn, class EndFn>
void RepaintEditBuffered(TWinControl* Edit, bool& StopDraw, PaintFn PaintInto, EndFn End)
{
    if (!Edit->HandleAllocated())
        return;
    HWND h = Edit->Handle();
    if (!IsWindowVisible(h)) {
        End();
        return;
    }
    struct TPaintScope {
        HWND Wnd;
        HDC DC;
        bool& Stop;
        ~TPaintScope()
        {
            ReleaseDC(Wnd, DC);
            ShowCaret(Wnd);
            Stop = false;
        }
    };
    StopDraw = true;
    HideCaret(h);
    {
        TPaintScope scope{h, GetDC(h), StopDraw};
        PaintInto(scope.DC);
    }
    End();
}
