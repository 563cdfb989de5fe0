// What the list view and the tree view do alike in their implementations: the window they are created
// with, the first messages of their Dispatch and of their window's procedure, and their image-list handles.
#pragma once

#include "ComCtrls.h"

// A sunken edge with bsSingle, both scroll bars, double clicks.
void ScrollingViewParams(TCreateParams& Params, TFormBorderStyle BorderStyle);

// Dispatch's first cases: painting goes straight to the window's procedure, the background is never
// erased, arrows and characters are wanted. False for any other message.
template <class V>
bool DispatchViewBasics(V* View, TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: View->DefaultHandler(Message); return true;
    case WM_ERASEBKGND: Message.Result = 1; return true;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    default: return false;
    }
}

// The window's procedure's first cases, the input and geometry messages both views handle with their own
// handlers of the same names. False for any other message.
template <class V>
bool RouteViewInput(V* View, TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: View->PaintMessage(Message, [View](HDC dc) { View->Paint(dc); }); return true;
    case WM_SIZE: View->WMSize(Message); return true;
    case WM_SETFONT: View->FFontHeight = 0; return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: View->WMMouseDown(Message); return true;
    case WM_KEYDOWN: View->WMKeyDown(Message); return true;
    case WM_MOUSEWHEEL: View->WMMouseWheel(Message); return true;
    case WM_VSCROLL:
    case WM_HSCROLL: View->WMScroll(Message); return true;
    default: return false;
    }
}

// The image-list set message on a view's three handles: answers the handle at WParam (0..2) and takes
// LParam in its place. False, with nothing done, for another index.
inline bool SwapViewImageHandle(HIMAGELIST (&Handles)[3], TMessage& Message)
{
    const int which = int(Message.WParam);
    if (which < 0 || which > 2)
        return false;
    Message.Result = LRESULT(Handles[which]);
    Handles[which] = HIMAGELIST(Message.LParam);
    return true;
}
