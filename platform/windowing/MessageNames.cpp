// Names of the message numbers, for traces and diagnostics.
#include "Messages.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Translates between message numbers and their names through one constant table of number and name
// pairs. MessageName searches it by number and, for a number without an entry, builds a text from
// the value, so it returns something readable for any input. MessageNumber goes the other way and
// knows only the names in the table. Neither function changes any state.
struct TMessageName {
    UINT Msg;
    const char* Name;
};

// Must stay sorted by number, without duplicates, because MessageName does a binary search. An
// entry put in the wrong place can make itself or its neighbours impossible to find, with no error
// at build time.
constexpr TMessageName Names[] = {
    {0x0000, "WM_NULL"},
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},
    {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},
    {0x0008, "WM_KILLFOCUS"},
    {0x000A, "WM_ENABLE"},
    {0x000B, "WM_SETREDRAW"},
    {0x000C, "WM_SETTEXT"},
    {0x000D, "WM_GETTEXT"},
    {0x000E, "WM_GETTEXTLENGTH"},
    {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"},
    {0x0011, "WM_QUERYENDSESSION"},
    {0x0012, "WM_QUIT"},
    {0x0014, "WM_ERASEBKGND"},
    {0x0015, "WM_SYSCOLORCHANGE"},
    {0x0018, "WM_SHOWWINDOW"},
    {0x001C, "WM_ACTIVATEAPP"},
    {0x001F, "WM_CANCELMODE"},
    {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"},
    {0x0024, "WM_GETMINMAXINFO"},
    {0x002B, "WM_DRAWITEM"},
    {0x002C, "WM_MEASUREITEM"},
    {0x0030, "WM_SETFONT"},
    {0x0031, "WM_GETFONT"},
    {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"},
    {0x004E, "WM_NOTIFY"},
    {0x0054, "WM_USERCHANGED"},
    {0x007B, "WM_CONTEXTMENU"},
    {0x007E, "WM_DISPLAYCHANGE"},
    {0x0081, "WM_NCCREATE"},
    {0x0082, "WM_NCDESTROY"},
    {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"},
    {0x0086, "WM_NCACTIVATE"},
    {0x0087, "WM_GETDLGCODE"},
    {0x0088, "WM_SYNCPAINT"},
    {0x00A0, "WM_NCMOUSEMOVE"},
    {0x00A1, "WM_NCLBUTTONDOWN"},
    {0x00A2, "WM_NCLBUTTONUP"},
    {0x00A3, "WM_NCLBUTTONDBLCLK"},
    {0x00A4, "WM_NCRBUTTONDOWN"},
    {0x00A5, "WM_NCRBUTTONUP"},
    {0x00A6, "WM_NCRBUTTONDBLCLK"},
    {0x00A7, "WM_NCMBUTTONDOWN"},
    {0x00A8, "WM_NCMBUTTONUP"},
    {0x00A9, "WM_NCMBUTTONDBLCLK"},
    {0x0100, "WM_KEYDOWN"},
    {0x0101, "WM_KEYUP"},
    {0x0102, "WM_CHAR"},
    {0x0104, "WM_SYSKEYDOWN"},
    {0x0105, "WM_SYSKEYUP"},
    {0x0106, "WM_SYSCHAR"},
    {0x0111, "WM_COMMAND"},
    {0x0112, "WM_SYSCOMMAND"},
    {0x0113, "WM_TIMER"},
    {0x0114, "WM_HSCROLL"},
    {0x0115, "WM_VSCROLL"},
    {0x0117, "WM_INITMENUPOPUP"},
    {0x0120, "WM_MENUCHAR"},
    {0x0133, "WM_CTLCOLOREDIT"},
    {0x0134, "WM_CTLCOLORLISTBOX"},
    {0x0138, "WM_CTLCOLORSTATIC"},
    {0x0200, "WM_MOUSEMOVE"},
    {0x0201, "WM_LBUTTONDOWN"},
    {0x0202, "WM_LBUTTONUP"},
    {0x0203, "WM_LBUTTONDBLCLK"},
    {0x0204, "WM_RBUTTONDOWN"},
    {0x0205, "WM_RBUTTONUP"},
    {0x0206, "WM_RBUTTONDBLCLK"},
    {0x0207, "WM_MBUTTONDOWN"},
    {0x0208, "WM_MBUTTONUP"},
    {0x0209, "WM_MBUTTONDBLCLK"},
    {0x020A, "WM_MOUSEWHEEL"},
    {0x0210, "WM_PARENTNOTIFY"},
    {0x0214, "WM_SIZING"},
    {0x0215, "WM_CAPTURECHANGED"},
    {0x0216, "WM_MOVING"},
    {0x0231, "WM_ENTERSIZEMOVE"},
    {0x0232, "WM_EXITSIZEMOVE"},
    {0x02A3, "WM_MOUSELEAVE"},
    {0x0300, "WM_CUT"},
    {0x0301, "WM_COPY"},
    {0x0302, "WM_PASTE"},
    {0x0303, "WM_CLEAR"},
    {0x0304, "WM_UNDO"},
    {0x030F, "WM_QUERYNEWPALETTE"},
    {0x0311, "WM_PALETTECHANGED"},
    {0xB000, "CM_ACTIVATE"},
    {0xB001, "CM_DEACTIVATE"},
    {0xB004, "CM_CANCELMODE"},
    {0xB005, "CM_DIALOGKEY"},
    {0xB006, "CM_DIALOGCHAR"},
    {0xB007, "CM_FOCUSCHANGED"},
    {0xB008, "CM_PARENTFONTCHANGED"},
    {0xB009, "CM_PARENTCOLORCHANGED"},
    {0xB00A, "CM_HITTEST"},
    {0xB00B, "CM_VISIBLECHANGED"},
    {0xB00C, "CM_ENABLEDCHANGED"},
    {0xB00D, "CM_COLORCHANGED"},
    {0xB00E, "CM_FONTCHANGED"},
    {0xB00F, "CM_CURSORCHANGED"},
    {0xB012, "CM_TEXTCHANGED"},
    {0xB013, "CM_MOUSEENTER"},
    {0xB014, "CM_MOUSELEAVE"},
    {0xB015, "CM_MENUCHANGED"},
    {0xB018, "CM_BUTTONPRESSED"},
    {0xB019, "CM_SHOWINGCHANGED"},
    {0xB01A, "CM_ENTER"},
    {0xB01B, "CM_EXIT"},
    {0xB01C, "CM_DESIGNHITTEST"},
    {0xB01D, "CM_ICONCHANGED"},
    {0xB01E, "CM_WANTSPECIALKEY"},
    {0xB021, "CM_RELEASE"},
    {0xB022, "CM_SHOWHINTCHANGED"},
    {0xB023, "CM_PARENTSHOWHINTCHANGED"},
    {0xB024, "CM_SYSCOLORCHANGE"},
    {0xB028, "CM_TABSTOPCHANGED"},
    {0xB02C, "CM_CONTROLLISTCHANGE"},
    {0xB02E, "CM_CHILDKEY"},
    {0xB030, "CM_HINTSHOW"},
    {0xB033, "CM_RECREATEWND"},
    {0xB034, "CM_INVALIDATE"},
    {0xB036, "CM_CONTROLCHANGE"},
    {0xBC2B, "CN_DRAWITEM"},
    {0xBC2C, "CN_MEASUREITEM"},
    {0xBC4E, "CN_NOTIFY"},
    {0xBD00, "CN_KEYDOWN"},
    {0xBD01, "CN_KEYUP"},
    {0xBD02, "CN_CHAR"},
    {0xBD04, "CN_SYSKEYDOWN"},
    {0xBD06, "CN_SYSCHAR"},
    {0xBD11, "CN_COMMAND"},
    {0xBD14, "CN_HSCROLL"},
    {0xBD15, "CN_VSCROLL"},
    {0xBD33, "CN_CTLCOLOREDIT"},
    {0xBD34, "CN_CTLCOLORLISTBOX"},
    {0xBD38, "CN_CTLCOLORSTATIC"},
};

}   // namespace

std::string MessageName(UINT msg)
{
    // Finds the first entry whose number is not below msg, which need not be equal to it: for
    // 0x0004 it stops at 0x0005, WM_SIZE. Hence the equality check that follows, and the check for
    // the end of the table when msg is above the last entry.
    auto it = std::lower_bound(std::begin(Names), std::end(Names), msg,
                               [](const TMessageName& n, UINT m) { return n.Msg < m; });
    if (it != std::end(Names) && it->Msg == msg)
        return it->Name;
    // Large enough for the longest text made below, an eight-digit hexadecimal number or WM_USER+
    // with a five-digit offset.
    char buf[24];
    if (msg == WM_USER)
        return "WM_USER";
    // Private window messages are shown relative to WM_USER, so WM_USER + 5 gives "WM_USER+5".
    // Other unlisted numbers are printed in hexadecimal with at least four digits: 0xB002 gives
    // "0xB002".
    if (msg > WM_USER && msg <= 0x7FFF)
        std::snprintf(buf, sizeof buf, "WM_USER+%u", msg - WM_USER);
    else
        std::snprintf(buf, sizeof buf, "0x%04X", msg);
    // The return type is std::string, so the text is copied out before the local buffer goes away.
    return buf;
}

// The table is ordered by number, not by name, so this is a plain scan from the start. The match
// is exact, including case.
UINT MessageNumber(const std::string& name)
{
    for (const auto& n : Names)
        if (name == n.Name)
            return n.Msg;
    // 0 is also the number of WM_NULL, so a caller cannot tell an unknown name from that one by
    // the result alone. Texts that MessageName builds itself, such as "WM_USER+5" or "0xB002", are
    // not parsed back and end here as well.
    return 0;
}
