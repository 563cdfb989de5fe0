// Message records, message numbers and the structures that messages carry. WPARAM, LPARAM and LRESULT
// are pointer-sized: several messages carry object pointers or device contexts.
#pragma once

#include <cstdint>
#include <string>

#include "GdiTypes.h"
#include "Method.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HMONITOR = HANDLE;
using HCURSOR = HANDLE;
using HMENU = HANDLE;
using HINSTANCE = HANDLE;
using ATOM = WORD;
using SHORT = int16_t;

// The record a window procedure receives. Result starts at 0.
struct TMessage {
    // The message number, one of the WM_, CM_ or CN_ values below, or a control's own message; it
    // decides how WParam and LParam are to be read.
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // The answer handed back to the sender. Zero is the starting value, so a handler that has
    // nothing to say leaves it alone.
    LRESULT Result = 0;
};

// A message taken from the queue: time in milliseconds of the UI clock, pt the pointer in screen
// coordinates when the message was made.
struct TMsg {
    HWND hwnd = 0;
    UINT message = 0;
    // wParam and lParam are pointer-sized as in TMessage, so a pointer survives the trip through
    // the queue.
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    TPoint pt;
};

using TWndMethod = TMethod<void(TMessage& Message)>;
// The class procedure of a plain window.
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);

// Keeps bits 0 to 15 and drops everything above, so 0x12345678 gives 0x5678.
constexpr WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
// Takes bits 16 to 31 only: 0x12345678 gives 0x1234. A wider high part packed by MAKELPARAM does
// not come back whole through this.
constexpr WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
// In 64 bits a high part wider than 16 bits survives.
constexpr LPARAM MAKELPARAM(intptr_t lo, intptr_t hi) { return LPARAM((uintptr_t(lo) & 0xFFFF) | (uintptr_t(hi) << 16)); }
// The low part is masked but the high part is not, so a high part above 0xFFFF reaches past bit 31
// here too.
constexpr WPARAM MAKEWPARAM(uintptr_t lo, uintptr_t hi) { return WPARAM((lo & 0xFFFF) | (hi << 16)); }
// Same packing as MAKELPARAM, which works because LRESULT and LPARAM are both intptr_t.
constexpr LRESULT MAKELRESULT(intptr_t lo, intptr_t hi) { return MAKELPARAM(lo, hi); }
// The cast through SHORT restores the sign, so 0xFFFF becomes -1 and not 65535. Screen points left
// of the primary monitor have negative X and depend on this.
constexpr int GET_X_LPARAM(LPARAM l) { return int(SHORT(l & 0xFFFF)); }
// The mask after the shift leaves just bits 16 to 31, so whatever stands above them in a 64-bit
// value cannot disturb the signed result.
constexpr int GET_Y_LPARAM(LPARAM l) { return int(SHORT((l >> 16) & 0xFFFF)); }
// Packs X into the low word and Y above it: the point (-5, 10) becomes 0x000AFFFB. The mask on X
// matters, since the sign bits of a negative X would otherwise overwrite Y.
constexpr LPARAM PointToLParam(TPoint p) { return MAKELPARAM(p.X, p.Y); }
// Undoes PointToLParam for coordinates from -32768 to 32767. Outside that range the value wraps:
// an X of 40000 comes back as -25536.
constexpr TPoint LParamToPoint(LPARAM l) { return TPoint{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }
// The wheel distance is the signed high word, the low word being left for the MK_ key flags. A
// wParam of 0xFF880000 gives -120, one notch towards the user.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return int(SHORT(HIWORD(w))); }

// ---- window messages ----
constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
               WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
               WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011,
               WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
               WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F, WM_SETCURSOR = 0x0020,
               WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024, WM_DRAWITEM = 0x002B,
               WM_MEASUREITEM = 0x002C, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
               WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E,
               WM_USERCHANGED = 0x0054, WM_CONTEXTMENU = 0x007B, WM_DISPLAYCHANGE = 0x007E,
               WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082, WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084,
               WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086, WM_GETDLGCODE = 0x0087, WM_SYNCPAINT = 0x0088,
               WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5,
               WM_NCRBUTTONDBLCLK = 0x00A6, WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8,
               WM_NCMBUTTONDBLCLK = 0x00A9, EM_SETRECTNP = 0x00B4, EM_SETMARGINS = 0x00D3,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112,
               WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_INITMENUPOPUP = 0x0117,
               WM_MENUCHAR = 0x0120, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
               WM_CTLCOLORSTATIC = 0x0138, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
               WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
               WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
               WM_PARENTNOTIFY = 0x0210, WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215, WM_MOVING = 0x0216,
               WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232, WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300,
               WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304,
               WM_QUERYNEWPALETTE = 0x030F, WM_PALETTECHANGED = 0x0311, WM_USER = 0x0400;
// Both ends belong to the ranges. The mouse range stops at 0x0209, so WM_MOUSEWHEEL (0x020A) lies
// outside it, and a filter testing WM_MOUSEFIRST to WM_MOUSELAST lets the wheel through.
constexpr UINT WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0109, WM_MOUSEFIRST = WM_MOUSEMOVE,
               WM_MOUSELAST = WM_MBUTTONDBLCLK;

// ---- the standard controls' own messages (answered only by those controls) ----
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
               EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9, EM_GETLINECOUNT = 0x00BA,
               EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
               EM_SETPASSWORDCHAR = 0x00CC, EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE,
               EM_SETREADONLY = 0x00CF, EM_GETMARGINS = 0x00D4, EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;
// The list box numbers lie below WM_USER, so IsSkinReservedMessage is false for them.
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
               LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187,
               LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B,
               LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F, LB_GETSELCOUNT = 0x0190, LB_SETTOPINDEX = 0x0197,
               LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
               LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_SETITEMHEIGHT = 0x01A0,
               LB_GETITEMHEIGHT = 0x01A1, LB_ITEMFROMPOINT = 0x01A9;
// Item indices start at 0, so -1 can stand for "no such item" or "nothing selected". Compare as a
// signed LRESULT.
constexpr LRESULT LB_ERR = -1, CB_ERR = -1;
// The combo box numbers lie below the list box block at 0x0180, so the two sets cannot be
// confused.
constexpr UINT CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F,
               CB_GETDROPPEDSTATE = 0x0157;
// The list view block starts at 0x1000. IsSkinReservedMessage is true for these as well, because
// they lie between 0x0400 and 0x7FFF, so the number alone does not tell a list view message from a
// skin message.
constexpr UINT LVM_GETIMAGELIST = 0x1002, LVM_SETIMAGELIST = 0x1003, LVM_GETITEMCOUNT = 0x1004,
               LVM_GETNEXTITEM = 0x100C, LVM_GETITEMRECT = 0x100E, LVM_HITTEST = 0x1012,
               LVM_ENSUREVISIBLE = 0x1013, LVM_SCROLL = 0x1014, LVM_REDRAWITEMS = 0x1015,
               LVM_GETEDITCONTROL = 0x1018, LVM_GETCOLUMNWIDTH = 0x101D, LVM_SETCOLUMNWIDTH = 0x101E,
               LVM_GETHEADER = 0x101F, LVM_GETTOPINDEX = 0x1027, LVM_GETCOUNTPERPAGE = 0x1028,
               LVM_GETORIGIN = 0x1029, LVM_SETITEMCOUNT = 0x102F, LVM_GETSELECTEDCOUNT = 0x1032,
               LVM_EDITLABELW = 0x1076, LVM_CANCELEDITLABEL = 0x10B3;
// The tree view block starts at 0x1100, clear of the list view's highest number here, 0x10B3.
constexpr UINT TVM_EXPAND = 0x1102, TVM_GETITEMRECT = 0x1104, TVM_GETCOUNT = 0x1105, TVM_GETINDENT = 0x1106,
               TVM_SETINDENT = 0x1107, TVM_GETIMAGELIST = 0x1108, TVM_SETIMAGELIST = 0x1109,
               TVM_GETNEXTITEM = 0x110A, TVM_SELECTITEM = 0x110B, TVM_GETEDITCONTROL = 0x110F,
               TVM_GETVISIBLECOUNT = 0x1110, TVM_HITTEST = 0x1111, TVM_ENSUREVISIBLE = 0x1114,
               TVM_ENDEDITLABELNOW = 0x1116, TVM_GETITEMHEIGHT = 0x111C, TVM_EDITLABELW = 0x1141;
// Header messages distinguish an item's index from its place on screen, which differ once columns
// are reordered; HDM_ORDERTOINDEX turns the place into the index.
constexpr UINT HDM_GETITEMCOUNT = 0x1200, HDM_LAYOUT = 0x1205, HDM_HITTEST = 0x1206, HDM_GETITEMRECT = 0x1207,
               HDM_ORDERTOINDEX = 0x120F, HDM_GETORDERARRAY = 0x1211;
// TCM_ADJUSTRECT converts between the tab control's whole rectangle and its page area.
constexpr UINT TCM_GETITEMCOUNT = 0x1304, TCM_GETITEMRECT = 0x130A, TCM_GETCURSEL = 0x130B,
               TCM_SETCURSEL = 0x130C, TCM_HITTEST = 0x130D, TCM_ADJUSTRECT = 0x1328, TCM_SETITEMSIZE = 0x1329,
               TCM_GETROWCOUNT = 0x132C;
// The list view and tree view use the same numbers for their own image lists, 0 for normal and 2
// for state. The value has meaning only together with the control's message.
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2, TVSIL_NORMAL = 0, TVSIL_STATE = 2;
// These name one part of an item's rectangle each and are alternatives, not bits to combine.
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;
// LVNI_ALL is zero and so adds no condition. The others are bits: LVNI_FOCUSED | LVNI_SELECTED is
// 3.
constexpr UINT LVNI_ALL = 0, LVNI_FOCUSED = 1, LVNI_SELECTED = 2, LVNI_BELOW = 0x200;
// LVHT_ONITEM is the union of icon, label and state icon (2 + 4 + 8 = 14). Test it with &, since a
// hit on the label alone reports 4.
constexpr UINT LVHT_NOWHERE = 1, LVHT_ONITEMICON = 2, LVHT_ONITEMLABEL = 4, LVHT_ONITEMSTATEICON = 8,
               LVHT_ONITEM = 14;
// TVE_TOGGLE equals TVE_COLLAPSE | TVE_EXPAND, so compare the whole action; a test of the expand
// bit would also accept a toggle.
constexpr UINT TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3;
// These are codes, not flags: TVGN_PARENT (3) is unrelated to TVGN_NEXT (1) and TVGN_PREVIOUS (2).
// The value 8 is skipped, and the caret, which is the selected item, is 9.
constexpr UINT TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4,
               TVGN_FIRSTVISIBLE = 5, TVGN_NEXTVISIBLE = 6, TVGN_PREVIOUSVISIBLE = 7, TVGN_CARET = 9;
// TVHT_ONITEM (0x46) joins icon, label and state icon. The indent, the button and the space right
// of the label belong to the item's row but are not part of it.
constexpr UINT TVHT_NOWHERE = 1, TVHT_ONITEMICON = 2, TVHT_ONITEMLABEL = 4, TVHT_ONITEMINDENT = 8,
               TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMRIGHT = 0x20, TVHT_ONITEMSTATEICON = 0x40, TVHT_ONITEM = 0x46;
// HHT_ONDIVIDER means the pointer is on the edge that resizes a column, as opposed to the column's
// face.
constexpr UINT HHT_NOWHERE = 1, HHT_ONHEADER = 2, HHT_ONDIVIDER = 4;
// TCHT_ONITEM covers two bits (2 + 4), so either one alone counts as a hit and the test needs &.
constexpr UINT TCHT_NOWHERE = 1, TCHT_ONITEM = 6;
// Bits that say which margin a message sets; both together are 3.
constexpr int EC_LEFTMARGIN = 1, EC_RIGHTMARGIN = 2;

// The point and the answer of HDM_HITTEST, LVM_HITTEST, TVM_HITTEST and TCM_HITTEST (client coordinates).
struct HDHITTESTINFO {
    // The caller fills in the point before sending; the members after it hold the answer.
    TPoint pt;
    UINT flags = 0;
    // Starts at -1, because 0 would name the first column.
    int iItem = -1;
};
// The list view's answer adds the column to the item.
struct LVHITTESTINFO {
    TPoint pt;
    UINT flags = 0;
    int iItem = -1;
    // Column 0 is the item itself, so the starting value is also a valid answer. Look at iItem to
    // learn whether anything was hit.
    int iSubItem = 0;
};
// Tree items are named by an opaque handle (the node).
using HTREEITEM = void*;
// The tree's answer names the item by handle, not by index.
struct TVHITTESTINFO {
    TPoint pt;
    UINT flags = 0;
    // Null means that no item was hit.
    HTREEITEM hItem = nullptr;
};
// There is no member for the tab: as in Win32, its index is the result of TCM_HITTEST.
struct TCHITTESTINFO {
    TPoint pt;
    UINT flags = 0;
};

// What an owner-drawn item is drawn with (CN_DRAWITEM / WM_DRAWITEM, lParam points at it).
constexpr UINT ODT_LISTBOX = 2, ODT_COMBOBOX = 3;
// The reason for the drawing, as bits: the whole item, a change of selection, or a change of
// focus.
constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
// The state to show, as bits that combine: a selected item with the focus has 0x11.
// ODS_COMBOBOXEDIT marks the item drawn in the combo box's closed field and not in its list.
constexpr UINT ODS_SELECTED = 1, ODS_GRAYED = 2, ODS_DISABLED = 4, ODS_CHECKED = 8, ODS_FOCUS = 0x10,
               ODS_COMBOBOXEDIT = 0x1000;
// The sender fills this in, and the pointer in lParam serves for the duration of the message.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;        // the item's index; -1 (as UINT) when there is no item (an empty list's focus)
    // ODA_ bits: what changed since the item was last drawn.
    UINT itemAction = 0;
    // ODS_ bits: how the item has to look now.
    UINT itemState = 0;
    HWND hwndItem = 0;
    HDC hDC = 0;
    // The item's area in the coordinates of hDC.
    TRect rcItem;
    // The value stored with the item, wide enough for an object pointer.
    uintptr_t itemData = 0;
};

// ---- control notifications: CM_BASE 0xB000 ----
constexpr UINT CM_BASE = 0xB000;
// These run from 0xB000 to 0xB036, above the control blocks and below the platform's private range
// at 0xB800. A new number also has to avoid the values listed in IsSkinReservedMessage.
constexpr UINT CM_ACTIVATE = 0xB000, CM_DEACTIVATE = 0xB001, CM_CANCELMODE = 0xB004, CM_DIALOGKEY = 0xB005,
               CM_DIALOGCHAR = 0xB006, CM_FOCUSCHANGED = 0xB007, CM_PARENTFONTCHANGED = 0xB008,
               CM_PARENTCOLORCHANGED = 0xB009, CM_HITTEST = 0xB00A, CM_VISIBLECHANGED = 0xB00B,
               CM_ENABLEDCHANGED = 0xB00C, CM_COLORCHANGED = 0xB00D, CM_FONTCHANGED = 0xB00E,
               CM_CURSORCHANGED = 0xB00F, CM_TEXTCHANGED = 0xB012, CM_MOUSEENTER = 0xB013,
               CM_MOUSELEAVE = 0xB014, CM_MENUCHANGED = 0xB015, CM_BUTTONPRESSED = 0xB018,
               CM_SHOWINGCHANGED = 0xB019, CM_ENTER = 0xB01A, CM_EXIT = 0xB01B, CM_DESIGNHITTEST = 0xB01C,
               CM_ICONCHANGED = 0xB01D, CM_WANTSPECIALKEY = 0xB01E, CM_RELEASE = 0xB021,
               CM_SHOWHINTCHANGED = 0xB022, CM_PARENTSHOWHINTCHANGED = 0xB023, CM_SYSCOLORCHANGE = 0xB024,
               CM_TABSTOPCHANGED = 0xB028, CM_CONTROLLISTCHANGE = 0xB02C, CM_CHILDKEY = 0xB02E,
               CM_HINTSHOW = 0xB030, CM_RECREATEWND = 0xB033, CM_INVALIDATE = 0xB034,
               CM_CONTROLCHANGE = 0xB036;

// ---- reflected notifications: CN_BASE 0xBC00 + message ----
constexpr UINT CN_BASE = 0xBC00;
// Each value is CN_BASE plus the number of the message it reflects: WM_KEYDOWN 0x0100 gives 0xBD00
// and WM_COMMAND 0x0111 gives 0xBD11. Code that reflects by adding CN_BASE relies on this, so keep
// new entries in step.
constexpr UINT CN_DRAWITEM = 0xBC2B, CN_MEASUREITEM = 0xBC2C, CN_NOTIFY = 0xBC4E, CN_KEYDOWN = 0xBD00,
               CN_KEYUP = 0xBD01, CN_CHAR = 0xBD02, CN_SYSKEYDOWN = 0xBD04, CN_SYSCHAR = 0xBD06,
               CN_COMMAND = 0xBD11, CN_HSCROLL = 0xBD14, CN_VSCROLL = 0xBD15, CN_CTLCOLOREDIT = 0xBD33,
               CN_CTLCOLORLISTBOX = 0xBD34, CN_CTLCOLORSTATIC = 0xBD38;

// The platform's private messages live in 0xB800-0xB8FF, away from every range the skin uses.
constexpr UINT WM_PLATFORM_FIRST = 0xB800, WM_PLATFORM_LAST = 0xB8FF;
// Registered messages.
constexpr UINT WM_REGISTERED_FIRST = 0xC000, WM_REGISTERED_LAST = 0xFFFF;

// The skin's reserved numbers: the platform never sends or answers these by itself.
constexpr bool IsSkinReservedMessage(UINT m)
{
    // Both ends of each range are included: 0x0400 and 0x7FFF are reserved, 0x8000 is not. 0xBC4A
    // and 0xBC4B lie among the reflected numbers, but no CN_ constant above uses them.
    return (m >= WM_USER && m <= 0x7FFF) || (m >= 0xB1B2 && m <= 0xB1B4) || m == 0xB1C8 || m == 0xB1C9 ||
           m == 0xBC4A || m == 0xBC4B;
}

// ---- window styles ----
constexpr DWORD WS_OVERLAPPED = 0, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_MINIMIZE = 0x20000000,
                WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000,
                WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000,
                WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000,
                WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                WS_MINIMIZEBOX = 0x00020000, WS_GROUP = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_TABSTOP = 0x00010000, WS_SIZEBOX = WS_THICKFRAME,
                WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Extended styles are bits of their own word and must not be mixed with WS_ values:
// WS_EX_CONTROLPARENT and WS_TABSTOP are both 0x00010000.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x1, WS_EX_NOPARENTNOTIFY = 0x4, WS_EX_TOPMOST = 0x8,
                WS_EX_TRANSPARENT = 0x20, WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100,
                WS_EX_CLIENTEDGE = 0x200, WS_EX_CONTROLPARENT = 0x10000, WS_EX_STATICEDGE = 0x20000,
                WS_EX_APPWINDOW = 0x40000, WS_EX_LAYERED = 0x80000, WS_EX_NOACTIVATE = 0x08000000;
// Class styles belong to the window class, so they apply to its windows together. In Win32 a
// window gets double-click messages only when its class has CS_DBLCLKS.
constexpr UINT CS_VREDRAW = 1, CS_HREDRAW = 2, CS_DBLCLKS = 8, CS_SAVEBITS = 0x800, CS_DROPSHADOW = 0x20000;
// ES_LEFT is zero and cannot be tested with &. Left alignment means that neither ES_CENTER nor
// ES_RIGHT is set.
constexpr DWORD ES_LEFT = 0, ES_CENTER = 1, ES_RIGHT = 2, ES_MULTILINE = 4, ES_PASSWORD = 0x20,
                ES_READONLY = 0x800;

// Negative indices name the window's built-in values, as in Win32, where zero and above address
// extra bytes.
constexpr int GWL_STYLE = -16, GWL_EXSTYLE = -20, GWLP_USERDATA = -21, GWLP_ID = -12, GWLP_HWNDPARENT = -8;
// An index for the class, not for the window, so it is not interchangeable with the GWL_ values.
constexpr int GCL_STYLE = -26;

// ---- SetWindowPos ----
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1, HWND_TOPMOST = HWND(-1), HWND_NOTOPMOST = HWND(-2);
// Most of these switch something off, so flags of 0 ask for a move, a resize, a new place in the
// order and activation together. SWP_NOSIZE | SWP_NOMOVE (3) keeps the rectangle.
constexpr UINT SWP_NOSIZE = 1, SWP_NOMOVE = 2, SWP_NOZORDER = 4, SWP_NOREDRAW = 8, SWP_NOACTIVATE = 0x10,
               SWP_FRAMECHANGED = 0x20, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80, SWP_NOCOPYBITS = 0x100,
               SWP_NOOWNERZORDER = 0x200, SWP_NOSENDCHANGING = 0x400;

struct WINDOWPOS {
    HWND hwnd = 0;
    // Either a window to be placed behind or one of the HWND_ values above; it counts for nothing
    // when flags holds SWP_NOZORDER.
    HWND hwndInsertAfter = 0;
    // cx and cy are the width and height, not the right and bottom edges.
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

// Carried by WM_NCCALCSIZE when wParam is non-zero; with a zero wParam, lParam points at a bare
// TRect instead.
struct NCCALCSIZE_PARAMS {
    // The first entry holds the proposed window rectangle on the way in and the client rectangle
    // on the way out.
    TRect rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

// WM_GETMINMAXINFO carries this so that the window can change the proposed limits in place.
struct MINMAXINFO {
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    // The smallest size that dragging an edge may give; the move/size loop clamps to this and to
    // ptMaxTrackSize.
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

// The creation arguments, passed to the window with WM_NCCREATE and WM_CREATE.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = 0;
    // The order is y before x and cy before cx, as in Win32. Positional initialization has to
    // follow it or the coordinates are swapped.
    int y = 0, x = 0, cy = 0, cx = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// ---- ShowWindow ----
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9;
// The wParam of WM_SIZE: the state the window is in after the change.
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// ---- tree ----
constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
// Codes for one step each, not bits: GW_HWNDPREV (3) is not a combination of 1 and 2.
constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;

// ---- painting ----
constexpr UINT RDW_INVALIDATE = 1, RDW_INTERNALPAINT = 2, RDW_ERASE = 4, RDW_VALIDATE = 8,
               RDW_NOINTERNALPAINT = 0x10, RDW_NOERASE = 0x20, RDW_NOCHILDREN = 0x40, RDW_ALLCHILDREN = 0x80,
               RDW_UPDATENOW = 0x100, RDW_ERASENOW = 0x200, RDW_FRAME = 0x400, RDW_NOFRAME = 0x800;

// Bits that choose the area a device context covers and what is clipped out of it.
constexpr DWORD DCX_WINDOW = 0x1, DCX_CACHE = 0x2, DCX_CLIPCHILDREN = 0x8, DCX_CLIPSIBLINGS = 0x10,
                DCX_PARENTCLIP = 0x20, DCX_EXCLUDERGN = 0x40, DCX_INTERSECTRGN = 0x80;

// What a painting handler works with between the start and the end of its paint.
struct PAINTSTRUCT {
    HDC hdc = 0;
    // TRUE when the background still has to be erased by the painter.
    BOOL fErase = FALSE;
    TRect rcPaint;
};

// ---- hit-test codes ----
constexpr int HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
              HTGROWBOX = 4, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8, HTMAXBUTTON = 9,
              HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
              HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;

// ---- mouse ----
constexpr WPARAM MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10;
// Two separate choices: whether the window is activated, and whether the click that caused it is
// then discarded (the EAT forms).
constexpr LRESULT MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;
// One notch of the wheel. Finer wheels report fractions, so deltas need to be added up until they
// reach 120: three steps of 40 make a notch.
constexpr int WHEEL_DELTA = 120;

// ---- activation ----
constexpr WPARAM WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;

// ---- system commands ----
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100,
                 SC_RESTORE = 0xF120;
// These stand in the low four bits of SC_SIZE and follow the order of the hit codes: HTLEFT (10)
// less 9 is WMSZ_LEFT, HTBOTTOMRIGHT (17) less 9 is WMSZ_BOTTOMRIGHT. Changing either order breaks
// sizing by the frame.
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// ---- dialog codes ----
constexpr LRESULT DLGC_WANTARROWS = 1, DLGC_WANTTAB = 2, DLGC_WANTALLKEYS = 4, DLGC_WANTCHARS = 0x80;

// ---- scroll state ----
constexpr int SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2, SB_BOTH = 3;
// SIF_ALL is 1 + 2 + 4 + 0x10. It leaves out SIF_DISABLENOSCROLL, which is an instruction and not
// a field.
constexpr UINT SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_DISABLENOSCROLL = 8, SIF_TRACKPOS = 0x10,
               SIF_ALL = 0x17;
// Horizontal and vertical names share their values, so the direction comes from the message:
// SB_LINEUP under WM_VSCROLL is SB_LINELEFT under WM_HSCROLL.
constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
              SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
              SB_TOP = 6, SB_LEFT = 6, SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8;

struct SCROLLINFO {
    // Filled in by default, so a caller has to set only the mask and the fields it names.
    UINT cbSize = sizeof(SCROLLINFO);
    // SIF_ bits that say which of the other members are meant.
    UINT fMask = 0;
    int nMin = 0;
    // The range includes nMax. By the Win32 rule the furthest position is nMax - nPage + 1: with 0
    // to 99 and a page of 10 that is 90.
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    // The thumb's position during a drag, when nPos may still hold the old one.
    int nTrackPos = 0;
};

// ---- virtual keys ----
constexpr WORD VK_LBUTTON = 1, VK_RBUTTON = 2, VK_MBUTTON = 4, VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12,
               VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_PAUSE = 19, VK_CAPITAL = 20,
               VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
               VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
               VK_LWIN = 0x5B, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A,
               VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
               VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75, VK_F7 = 0x76,
               VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B, VK_NUMLOCK = 0x90,
               VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
               VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
               VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE;

// ---- monitors and metrics ----
constexpr DWORD MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2;
// Set in dwFlags for the primary monitor.
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    TRect rcMonitor;
    // The part of the monitor left over by taskbars and docked bars; it can equal rcMonitor.
    TRect rcWork;
    DWORD dwFlags = 0;
};
// Four bytes, two rectangles of 16 and four bytes more. The check fails if TRect stops being four
// 32-bit numbers.
static_assert(sizeof(MONITORINFO) == 40);

// The base initializer sets cbSize to 40 here too. A callee that goes by the size sees the shorter
// record unless the caller sets cbSize to 72.
struct MONITORINFOEX : MONITORINFO {
    char szDevice[32] = {};
};
// The 40 bytes of the base and the 32 of the name, with no padding between them.
static_assert(sizeof(MONITORINFOEX) == 72);

// SPI_GETWORKAREA concerns the primary monitor; MONITORINFO gives the work area of a chosen one.
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x26, SPI_GETWORKAREA = 0x30;
// Indices into the system metrics, not sizes. SM_XVIRTUALSCREEN and SM_YVIRTUALSCREEN may yield
// negative values when a monitor lies left of or above the primary one.
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
              SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXSIZE = 30,
              SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
              SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51,
              SM_XVIRTUALSCREEN = 76, SM_YVIRTUALSCREEN = 77, SM_CXVIRTUALSCREEN = 78,
              SM_CYVIRTUALSCREEN = 79, SM_CMONITORS = 80;

// ---- cursors ----
constexpr int IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_UPARROW = 32516,
              IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
              IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649, IDC_APPSTARTING = 32650, IDC_HELP = 32651;
// The control library's own shapes: an arrow carrying one item (a drag) or several.
constexpr int IDC_DRAG = 32700, IDC_MULTIDRAG = 32701;

// ---- layered windows ----
constexpr DWORD LWA_COLORKEY = 1, LWA_ALPHA = 2, ULW_COLORKEY = 1, ULW_ALPHA = 2;

// The conventional name of a message number ("WM_PAINT"), or its number in hexadecimal ("0xB123").
std::string MessageName(UINT msg);
// The number of a named message (0 when unknown).
UINT MessageNumber(const std::string& name);
