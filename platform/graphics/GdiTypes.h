// Basic types, structures and constants of the graphics layer: colours, rectangles, the bitmap headers,
// region data, fonts and the numbered constants every drawing call uses.
#pragma once

#include <cstdint>

#include "Handles.h"

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using BOOL = int;
using COLORREF = uint32_t;
using TColor = int32_t;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

using HGDIOBJ = HANDLE;
using HDC = HANDLE;
using HBITMAP = HANDLE;
using HRGN = HANDLE;
using HFONT = HANDLE;
using HPEN = HANDLE;
using HBRUSH = HANDLE;
using HICON = HANDLE;
using HIMAGELIST = HANDLE;
using HWND = HANDLE;

// Both coordinates start at 0, and the defaulted comparison checks X and Y, so a later field would
// join equality without further code.
struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

// Extents only, with no position; TCanvas::TextExtent returns one, with cx as the text's width and
// cy as its height.
struct TSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TSize&) const = default;
};

// Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    // Plain subtraction, so a rectangle whose Right lies left of its Left gives a negative width;
    // test IsEmpty before using the result as a count.
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // One axis without extent is enough: Rect(5, 5, 5, 9) is empty although its height is 4.
    // Reversed edges count as empty too.
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The far edges are outside: Bounds(0, 0, 10, 10) contains (9, 9) but not (10, 9), so
    // rectangles laid edge to edge share no point.
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};

// Takes edges, while Bounds below takes an origin and a size: Rect(10, 20, 30, 40) is 20 by 20,
// Bounds(10, 20, 30, 40) reaches to (40, 60).
inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TRect Bounds(int l, int t, int w, int h) { return TRect{l, t, l + w, t + h}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
bool UnionRect(TRect& dst, const TRect& a, const TRect& b);
bool OffsetRect(TRect& r, int dx, int dy);
bool InflateRect(TRect& r, int dx, int dy);
bool PtInRect(const TRect& r, TPoint p);
bool IsRectEmpty(const TRect& r);
bool SetRect(TRect& r, int l, int t, int rr, int b);

// ---- colours ----
constexpr COLORREF RGB(int r, int g, int b) { return COLORREF((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)); }
// Red sits in the low byte: RGB(0x12, 0x34, 0x56) is 0x563412, and this gives 0x12 back. RGB masks
// each argument, so 256 turns into 0 instead of spilling into green.
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
// The top byte is set, which RGB cannot produce, so no real colour equals it. CLR_NONE has the
// same value; the two cannot be told apart.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
// The same bits as clScrollBar, so a COLORREF marker and a TColor must not be mixed without
// conversion.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Above the 24-bit colour range yet positive as a TColor, which keeps it apart from both plain
// colours and the negative system colours.
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// The top byte 0xFF marks a system colour and the low bits hold its index: SysColor(15) is
// 0xFF00000F, negative as a TColor. ColorToRGB must be applied before such a value goes to a
// drawing call.
constexpr TColor SysColor(int index) { return TColor(0xFF000000u | unsigned(index)); }
// The indexes must agree with the COLOR_ constants below, for example clBtnFace and COLOR_BTNFACE
// are both 15. Index 25 is skipped in both lists.
constexpr TColor clScrollBar = SysColor(0), clBackground = SysColor(1), clActiveCaption = SysColor(2),
                 clInactiveCaption = SysColor(3), clMenu = SysColor(4), clWindow = SysColor(5),
                 clWindowFrame = SysColor(6), clMenuText = SysColor(7), clWindowText = SysColor(8),
                 clCaptionText = SysColor(9), clActiveBorder = SysColor(10), clInactiveBorder = SysColor(11),
                 clAppWorkSpace = SysColor(12), clHighlight = SysColor(13), clHighlightText = SysColor(14),
                 clBtnFace = SysColor(15), clBtnShadow = SysColor(16), clGrayText = SysColor(17),
                 clBtnText = SysColor(18), clInactiveCaptionText = SysColor(19), clBtnHighlight = SysColor(20),
                 cl3DDkShadow = SysColor(21), cl3DLight = SysColor(22), clInfoText = SysColor(23),
                 clInfoBk = SysColor(24), clHotLight = SysColor(26), clGradientActiveCaption = SysColor(27),
                 clGradientInactiveCaption = SysColor(28), clMenuHighlight = SysColor(29),
                 clMenuBar = SysColor(30);
// The literals read blue, green, red from left to right, so clRed is 0x0000FF and clNavy, a dark
// blue, is 0x800000.
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080;

constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
              COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7,
              COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
              COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
              COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
              COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
              COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
              COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
              COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;

// ---- bitmap structures ----
#pragma pack(push, 1)
struct RGBQUAD {
    // Memory order is blue, green, red, the reverse of a COLORREF. Positional initialisers must
    // follow it: RGBQUAD{0, 0, 255, 0} is red.
    BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
    bool operator==(const RGBQUAD&) const = default;
};

// The packing makes this 14 bytes, as in a BMP file; with natural alignment bfSize would move to
// offset 4 and the struct would grow to 16. The fields have no defaults, so a writer must fill
// each one.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
    // The size identifies the header kind to readers, so it is preset to this struct's own 40
    // bytes.
    DWORD biSize = sizeof(BITMAPINFOHEADER);
    LONG biWidth = 0;
    // In the DIB convention a positive height means the bottom row comes first, and a negative one
    // means the top row does.
    LONG biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    // By the DIB convention 0 stands for the full table of the depth, so an 8-bit image then has
    // 256 entries.
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
// This struct lies outside the packed region and depends on natural alignment leaving no gaps; the
// check stops the build if a field change breaks the file layout.
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The colour table follows the header; callers that pass palettes allocate room for 256 entries (or 3
// masks for BI_BITFIELDS).
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // The start of a table of variable length. sizeof(BITMAPINFO) covers one entry, 44 bytes, and
    // is too small for a real palette.
    RGBQUAD bmiColors[1];
};

// Storage for a header with a full palette, 40 + 256 * 4 = 1064 bytes, so it can live on the
// stack.
struct BITMAPINFO256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
    // Views the same memory as the open-ended form; the pointer is valid only as long as this
    // object. The header must stay the first member.
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    // The red, green and blue channel masks, meaningful when the header's compression is
    // BI_BITFIELDS.
    DWORD dsBitfields[3] = {0, 0, 0};
    HANDLE dshSection = 0;
    DWORD dsOffset = 0;
};

constexpr DWORD BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

// ---- regions ----
struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    TRect rcBound;
};
// The rectangles follow directly behind the header, so its size is also their offset: four DWORDs
// and one TRect, 16 + 16 bytes. A field added to TRect would break this.
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
    RGNDATAHEADER rdh;
    // The first byte of nCount packed TRects. Two rectangles need 32 + 2 * 16 = 64 bytes, so
    // allocate by that sum and not by sizeof(RGNDATA).
    char Buffer[1];
};

constexpr DWORD RDH_RECTANGLES = 1;
// ERROR is 0 and an empty region is 1, so a result tested as a boolean separates failure from
// success, not empty from filled.
constexpr int ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;
constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;

// ---- fonts and text ----
constexpr int LF_FACESIZE = 32;
struct LOGFONT {
    // A negative value asks for a character height, a positive one for the height of the whole
    // cell. TFont::SetSize stores the negative form.
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    // The same value as FW_NORMAL, and lfCharSet starts as DEFAULT_CHARSET, so a default LOGFONT
    // asks for an ordinary upright font.
    LONG lfWeight = 400;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 1;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // LF_FACESIZE counts characters, and UTF-8 needs up to 4 bytes for one. The 128 bytes hold at
    // most 127 bytes of name and the terminator.
    char lfFaceName[LF_FACESIZE * 4] = {};   // UTF-8, NUL-terminated
};

// TFont::SetHandle takes any weight from FW_BOLD up as bold, so a weight of 600 reads back as
// normal.
constexpr LONG FW_NORMAL = 400, FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128, GB2312_CHARSET = 134,
               CHINESEBIG5_CHARSET = 136;

struct TEXTMETRIC {
    // Ascent plus descent; external leading is extra space between lines and not part of it.
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};

struct DRAWTEXTPARAMS {
    UINT cbSize = sizeof(DRAWTEXTPARAMS);
    int iTabLength = 0;
    int iLeftMargin = 0;
    int iRightMargin = 0;
    UINT uiLengthDrawn = 0;
};

// DT_TOP and DT_LEFT are 0 and cannot be tested with a mask: they hold when the other alignment
// bits are absent. DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE.
constexpr UINT DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
               DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
               DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
               DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
               DT_WORD_ELLIPSIS = 0x40000, DT_NOFULLWIDTHCHARBREAK = 0x80000, DT_HIDEPREFIX = 0x100000,
               DT_PREFIXONLY = 0x200000;

// Not independent bits: TA_CENTER (6) contains TA_RIGHT (2) and TA_BASELINE (24) contains
// TA_BOTTOM (8). Mask out the whole group and compare.
constexpr UINT TA_LEFT = 0, TA_TOP = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8,
               TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 2, ETO_CLIPPED = 4;

// ---- DC state ----
constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Each value minus one is a truth table over pen and destination bits. From the high bit down the
// cases are both set, pen only, destination only, neither: R2_COPYPEN is 12, binary 1100, and
// R2_XORPEN is 6, binary 0110.
constexpr int R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
              R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
              R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16;
constexpr int BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4;
constexpr int HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, RASTERCAPS = 38,
              LOGPIXELSX = 88, LOGPIXELSY = 90;
// Bits of the RASTERCAPS answer, to be tested with a mask, unlike the HORZRES group, which are
// query indexes.
constexpr int RC_BITBLT = 1, RC_BITMAP64 = 8, RC_DI_BITMAP = 0x80, RC_STRETCHBLT = 0x800,
              RC_STRETCHDIB = 0x2000;

// ---- raster operations ----
constexpr DWORD SRCCOPY = 0xCC0020, SRCPAINT = 0xEE0086, SRCAND = 0x8800C6, SRCINVERT = 0x660046,
                SRCERASE = 0x440328, NOTSRCCOPY = 0x330008, MERGEPAINT = 0xBB0226, PATCOPY = 0xF00021,
                PATINVERT = 0x5A0049, DSTINVERT = 0x550009, BLACKNESS = 0x42, WHITENESS = 0xFF0062;

// The defaults draw the source at full constant alpha and ignore its alpha channel. With
// AC_SRC_ALPHA the source colours must already be multiplied by their alpha.
struct BLENDFUNCTION {
    BYTE BlendOp = 0;
    BYTE BlendFlags = 0;
    BYTE SourceConstantAlpha = 255;
    BYTE AlphaFormat = 0;
};
constexpr BYTE AC_SRC_OVER = 0, AC_SRC_ALPHA = 1;

// ---- objects ----
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_INSIDEFRAME = 6;
constexpr int BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1, BS_HATCHED = 2, BS_PATTERN = 3;
// TBrush::Handle gets these numbers by subtracting bsHorizontal from the brush style, so the order
// here and in that enumeration must match.
constexpr int HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4,
              HS_DIAGCROSS = 5;
constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
              NULL_BRUSH = 5, HOLLOW_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
              SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;
// Distinct numbers, not flags: OBJ_DC (3) is not a pen and a brush combined, so compare for
// equality.
constexpr int OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_REGION = 8, OBJ_BITMAP = 7, OBJ_FONT = 6,
              OBJ_MEMDC = 10;

struct LOGPEN {
    UINT lopnStyle = 0;
    // A point by the layout of the structure; the pen width is X, and Y is not used.
    TPoint lopnWidth;
    COLORREF lopnColor = 0;
};
struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    // As wide as a pointer because its meaning depends on lbStyle: a hatch index for a hatched
    // brush, a bitmap handle for a pattern.
    uintptr_t lbHatch = 0;
};

// ---- edges ----
constexpr UINT BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8,
               BDR_OUTER = 3, BDR_INNER = 12, EDGE_RAISED = 5, EDGE_SUNKEN = 10, EDGE_ETCHED = 6,
               EDGE_BUMP = 9;
// The low four bits choose sides and BF_RECT (15) is all of them; the larger values are modifiers
// that can be added without touching the sides.
constexpr UINT BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15, BF_ADJUST = 0x2000,
               BF_FLAT = 0x4000, BF_MONO = 0x8000;

// ---- icons and images ----
constexpr int IDI_APPLICATION = 32512, IDI_HAND = 32513, IDI_QUESTION = 32514, IDI_EXCLAMATION = 32515,
              IDI_ASTERISK = 32516, IDI_ERROR = IDI_HAND, IDI_WARNING = IDI_EXCLAMATION,
              IDI_INFORMATION = IDI_ASTERISK;
constexpr UINT IMAGE_BITMAP = 0, IMAGE_ICON = 1;
// DI_NORMAL is DI_MASK and DI_IMAGE combined.
constexpr UINT DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3;
constexpr UINT LR_DEFAULTCOLOR = 0, LR_COPYFROMRESOURCE = 0x4000;
// ILD_FOCUS and ILD_SELECTED are second names for the two blend flags, so code cannot distinguish
// the name a caller used.
constexpr UINT ILD_NORMAL = 0, ILD_TRANSPARENT = 1, ILD_MASK = 0x10, ILD_BLEND25 = 2, ILD_BLEND50 = 4,
               ILD_FOCUS = 2, ILD_SELECTED = 4;
