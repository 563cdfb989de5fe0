// bsUtils: the drawing routines of the skin: colour and rectangle values, nine-part composition, frame
// strips and window regions from masks, text and glyph drawing, button content layout, parent backgrounds,
// layered glow windows and the platform services the skin asks for. UI thread, no state of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Controls.h"
#include "Graphics.h"
#include "bsEffects.h"

// How the client part of a face is stretched: one copy both ways, or stretched to the client height and
// repeated across (bsstHorz), or stretched to the client width and repeated down (bsstVert).
enum TbsStretchType { bsstFull, bsstHorz, bsstVert };
// Where a button's glyph goes beside its caption.
enum TbsButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The timer of a held arrow's auto-repeat (scroll bars, sliders, spin buttons).
constexpr uintptr_t RepeatTimerId = 1;

// ---------------------------------------------------------------------------------------------------------
// Colour and rectangle values

int GetRectWidth(const TRect& R);
int GetRectHeight(const TRect& R);
TRect NullRect();
bool RectIsEmpty(const TRect& R);
// Part is a non-empty rectangle lying wholly inside the picture (a picture to cut a face from).
bool PartInside(TBitmap* Picture, const TRect& Part);
bool RectsEqual(const TRect& A, const TRect& B);
// The right and bottom edges count as inside.
bool RectContainsPoint(const TRect& R, const TPoint& P);
// A's top-left and bottom-right points both in B (B's right and bottom edges excluded).
bool RectInRect(const TRect& A, const TRect& B);
// (B.Left + 1, A.Top) or (B.Right - 1, A.Bottom) in B.
bool RectPartInRect(const TRect& A, const TRect& B);
// A point the skin description did not give: X or Y is 0.
bool PointIsEmpty(const TPoint& P);
int IntMax(int A, int B);
int IntMin(int A, int B);
// Each channel the mean of the two (shifted right by one).
TColor MixColors(TColor C1, TColor C2);
// Each channel c - c·Percent/100, the product rounded as the system's multiply-divide does.
TColor DarkenColor(TColor C, uint8_t Percent);

// ---------------------------------------------------------------------------------------------------------
// Nine-part composition. Source points and rectangles are relative to SkinRect (the face within the
// picture); destination ones are those of the destination bitmap, which the routine resizes. Copies go
// from the picture's canvas to the destination's with the destination canvas's copy mode; an empty or
// inverted destination rectangle draws nothing, and a tiled part of length 0 is left undrawn.

void ComposeSkinImage(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                      const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                      const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* B,
                      TBitmap* Picture, const TRect& SkinRect, int NewWidth, int NewHeight, bool DrawClient,
                      bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                      TbsStretchType StretchType);
// Whether ComposeSkinImage with these arguments, run on B as it is now, gives B a new size and writes every
// pixel of it (checked without drawing). A caller that must size B to NewWidth x NewHeight itself may then
// size it without clearing before composing: the composition finds the size unchanged and overwrites it.
bool SkinImageWritesWhole(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                          const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                          const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                          const TRect& NewClRect, TBitmap* B, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch,
                          bool BottomStretch, bool StretchEffect, TbsStretchType StretchType);
// The same result (hint and popup windows use it).
void ComposeSkinImage2(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                       const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                       const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* B,
                       TBitmap* Picture, const TRect& SkinRect, int NewWidth, int NewHeight, bool DrawClient,
                       bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                       TbsStretchType StretchType);
// A face without a right side: top and bottom edges and the client run to the right end.
void ComposeSkinImageLeft(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                          const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                          const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                          const TRect& NewClRect, TBitmap* B, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch,
                          bool BottomStretch, bool StretchEffect, TbsStretchType StretchType);
// Resizes a face to Dest's current size, corners taken from ClRect's corners, everything stretched.
void ComposeStretchedSkinImage(TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, const TRect& ClRect,
                               bool DrawClient);
// Three parts across (caps LO and RO wide), without a right cap, or the middle alone; three parts down.
void ComposeHorzSkinImage(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool Stretch);
void ComposeHorzSkinImageLeft(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect,
                              int NewWidth, int NewHeight, bool Stretch);
void ComposeHorzSkinImageMiddle(int LO, int RO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect,
                                int NewWidth, int NewHeight, bool Stretch);
void ComposeVertSkinImage(int TO, int BO, TBitmap* Dest, TBitmap* Picture, const TRect& SkinRect, int NewWidth,
                          int NewHeight, bool Stretch);

// ---------------------------------------------------------------------------------------------------------
// Frame strips and window regions from masks

// The border of a face as four caller-owned strips for NewWidth x NewHeight; a strip whose size test
// fails keeps its previous content and size.
void ComposeSkinFrame(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                      const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                      const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, TBitmap* FLeft,
                      TBitmap* FTop, TBitmap* FRight, TBitmap* FBottom, TBitmap* Picture, const TRect& SkinRect,
                      int NewWidth, int NewHeight, bool LeftStretch, bool TopStretch, bool RightStretch,
                      bool BottomStretch);
// The same from a whole mask picture, edges always tiled, top and bottom tiles from the new corner points.
void ComposeSkinFrameTiled(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                           const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                           const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                           const TRect& NewClRect, TBitmap* Mask, TBitmap* FTop, TBitmap* FLeft, TBitmap* FRight,
                           TBitmap* FBottom, int NewWidth, int NewHeight);

// The black pixels of a mask as runs per row, read straight from its rows (1, 24 or 32 bits; a 1-bit
// mask is read as a blit converts it: 0 bits in a new canvas's text colour, 1 bits in its background).
struct TbsMaskRuns {
    struct TRun {
        int X0, X1;   // columns X0 .. X1 - 1
    };
    int Width = 0, Height = 0;
    std::vector<uint32_t> RowStart;   // row y's runs are Runs[RowStart[y] .. RowStart[y + 1] - 1]
    std::vector<TRun> Runs;
    // True for a black pixel; a point outside the mask is not.
    bool Black(int X, int Y) const;
};
// Fills Runs from Mask; false (Runs then undefined) for an empty mask or one of another depth.
bool ReadMaskRuns(TBitmap* Mask, TbsMaskRuns& Runs);

// What ComposeSkinFrameTiled copies into one strip: the strip's size and the pieces of the mask in the
// order they are copied (a later piece covers an earlier one). Made is false for a strip it leaves alone.
struct TbsFramePiece {
    int64_t DL, DT, DR, DB;   // in the strip
    int64_t SL, ST, SR, SB;   // in the mask
};
struct TbsFrameStripPlan {
    bool Made = false;
    int Width = 0, Height = 0;
    std::vector<TbsFramePiece> Pieces;
};
enum { bsStripTop, bsStripBottom, bsStripLeft, bsStripRight };
using TbsFrameStripPlans = TbsFrameStripPlan[4];   // by bsStripTop ... bsStripRight
// The plan of ComposeSkinFrameTiled for a mask of MaskWidth x MaskHeight.
void PlanSkinFrameTiled(const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint, const TPoint& RBPoint,
                        const TRect& ClRect, const TPoint& NewLTPoint, const TPoint& NewRTPoint,
                        const TPoint& NewLBPoint, const TPoint& NewRBPoint, const TRect& NewClRect, int MaskWidth,
                        int MaskHeight, int NewWidth, TbsFrameStripPlans& Plans);
// True when every strip made is made of plain copies (same size, inside the mask and the strip) that cover
// it whole: its pixels are then the mask's through the plan, whatever the strip held before.
bool FrameStripsPlain(const TbsFrameStripPlans& Plans, int MaskWidth, int MaskHeight);
// For plain strips: the region rectangles of NewClRect (when not empty) and the black pixels of the strips
// made, placed as a masked frame places them around NewClRect (top at 0, bottom below NewClRect, the sides
// beside it), appended to Rects in y-x bands; false (Rects untouched) when the shape leaves the region limits.
bool AppendFrameShapeRects(const TbsFrameStripPlans& Plans, const TRect& NewClRect, const TbsMaskRuns& Runs,
                           std::vector<TRect>& Rects);
// For plain strips: whether the pixel (X, Y) of a strip is black (false outside the strip).
bool FrameStripBlack(const TbsFrameStripPlan& Plan, const TbsMaskRuns& Runs, int X, int Y);
// The region of the rectangles (overlapping ones join; an empty list gives an empty region), or 0 when a
// rectangle leaves the region limits.
HRGN CreateRectsRegion(const std::vector<TRect>& Rects);

// A 24-bit top-down copy of a bitmap with one row pointer per row, for scanning.
class TbsFBitmap : public TObject {
    DECLARE_CLASS(TbsFBitmap, TObject)
public:
    explicit TbsFBitmap(HBITMAP HBmp);
    ~TbsFBitmap() override;
    TbsFBitmap(const TbsFBitmap&) = delete;
    TbsFBitmap& operator=(const TbsFBitmap&) = delete;

    uint8_t* Bits = nullptr;
    std::vector<uint8_t*> Pixels;
    int Gap = 0;
    int RowInc = 0;
    int Size = 0;
    int Width = 0;
    int Height = 0;
    HBITMAP Handle = 0;
    HDC hDC = 0;
    BITMAPINFO bmInfo{};
    BITMAPINFOHEADER bmHeader{};

private:
    HGDIOBJ FOldBitmap = 0;
};

// Region data of the black pixels of Mask, every rectangle moved by (X, Y): a 32-byte header and one
// rectangle per black run of a row. Returns the byte size, counted in 64 bits (0 for an empty mask, Data
// then untouched).
int64_t BuildMaskRegionData(TBitmap* Mask, int X, int Y, std::vector<uint8_t>& Data);
// A region from region data of that byte size; 0 for data a region cannot be made of (none, or more than
// the 32-bit size a region's data may have).
HRGN RegionFromData(const std::vector<uint8_t>& Data, int64_t Size);
// The region of the black pixels of the whole mask (0 for an empty mask).
void CreateMaskRegion(HRGN& Rgn, TBitmap* Mask);
// The mask in 32 bits, as a blit converts it (a 1-bit mask: 0 bits in the text colour, 1 bits in the
// background): the mask itself when it already has 32 bits or is empty, else Copy filled with it. Strips
// composed from the 32-bit mask are plain copies, and their black runs are read straight from the pixels.
TBitmap* MaskAs32Bit(TBitmap* Mask, TBitmap& Copy);
// The window region of a masked face at NewWidth x NewHeight: the client rectangle and the black parts
// of the border strips (0 when the new points are inverted or the client is empty).
void ComposeSkinRegion(HRGN& Rgn, const TPoint& LTPoint, const TPoint& RTPoint, const TPoint& LBPoint,
                       const TPoint& RBPoint, const TRect& ClRect, const TPoint& NewLTPoint,
                       const TPoint& NewRTPoint, const TPoint& NewLBPoint, const TPoint& NewRBPoint,
                       const TRect& NewClRect, TBitmap* Mask, int NewWidth, int NewHeight);

// ---------------------------------------------------------------------------------------------------------
// Text. One UTF-8 form serves the wide and the plain routines; characters are code points. Fonts of odd
// height move the text one pixel up; the W rule gives a text starting with "W" two more pixels of room.

int DrawWideText(TCanvas* Cnvs, const std::string& Text, TRect& R, UINT Flags);
int WideTextWidth(TCanvas* Cnvs, const std::string& Text);
int WideTextHeight(TCanvas* Cnvs, const std::string& Text);
// The longest prefix that fits with "..." appended ("..." alone when none does); unchanged when it fits.
// Returns the extent of the text it leaves (WideTextWidth, WideTextHeight), measured on the way.
TSize FitWideTextToWidth(TCanvas* Cnvs, std::string& Text, int Width);
void FitTextToWidth(TCanvas* Cnvs, std::string& Text, int Width);
// Where a text too wide for its place loses characters: at its end (its start kept), or in its middle, as
// DT_PATH_ELLIPSIS cuts it (the start and the end kept, where names of a series differ and the extension
// stands; a path keeps its file name whole while that fits, else shows the name alone, cut in its middle).
enum TbsTextFit { tfEnd, tfMiddle };
// Text cut to Width by the rule, with "..." where characters were left out ("..." alone when nothing else
// fits); a text that fits comes back as it is.
std::string FitText(TCanvas* Cnvs, const std::string& Text, int Width, TbsTextFit Fit);
void DrawCenteredText(TCanvas* Cnvs, const std::string& Text, const TRect& R);
void DrawLeftAlignedText(TCanvas* Cnvs, const std::string& Text, const TRect& R);
void DrawLeftText(TCanvas* Cnvs, const std::string& Text, const TRect& R);
void DrawAlignedText(TCanvas* Cnvs, const std::string& Text, const TRect& R, TAlignment Alignment);
// A centred, word-wrapped caption whose over-wide words are broken (BreakWords) or cut with full stops.
void DrawWrappedCaption(TCanvas* Cnvs, const std::string& Text, const TRect& R, bool BreakWords);
void DrawClipText(TCanvas* Cnvs, const std::string& Text, const TRect& R);
void DrawClipTextOffset(TCanvas* Cnvs, const std::string& Text, const TRect& R, int Offset);

// Glow and reflection text: a red mask of the text in a TbsBitmap, blurred, coloured, drawn with alpha,
// then the text itself on top. Every routine leaves the canvas brush clear.
void DrawThickGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset,
                       TColor GlowColor, int GlowSize);
int DrawGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset, TColor GlowColor,
                 int GlowSize);
int DrawAlphaVistaGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, TColor Color);
int DrawVistaGlowText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, TColor Color);
void DrawReflectionText(TCanvas* Cnvs, const TRect& R, const std::string& Text, UINT Flags, int Offset,
                        TColor Color);

// ---------------------------------------------------------------------------------------------------------
// Button content layout

class TCustomImageList;

// Margin -1 centres glyph and caption together; any other margin is the glyph's distance from the side the
// layout names. The outputs are left alone for a layout outside 0..3.
void LayoutGlyphAndText(TbsButtonLayout Layout, const TRect& R, int GW, int GH, int TW, int TH, int S, int M,
                        int& TextX, int& TextY, int& GlyphX, int& GlyphY);
void DrawImageAndText(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                      const std::string& Caption, int ImageIndex, TCustomImageList* IL, bool ADown, bool AEnabled,
                      bool ADrawColorMarker, TColor AColorMarkerValue);
void DrawImageAndTextLeft(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                          const std::string& Caption, int ImageIndex, TCustomImageList* IL, bool ADown,
                          bool AEnabled, bool ADrawColorMarker, TColor AColorMarkerValue);
// DrawImageAndTextLeft with the glyph left on one line: a caption wider than the room beside the glyph is cut
// with "..." instead of wrapped (or drawn past R when one word is wider).
void DrawImageAndTextLine(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, const std::string& Caption,
                          int ImageIndex, TCustomImageList* IL, bool AEnabled);
void DrawGlyphAndText(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                      const std::string& Caption, TBitmap* Glyph, int NumGlyphs, int GlyphNum, bool ADown,
                      bool ADrawColorMarker, TColor AColorMarkerValue);
// Glyph GlyphNum (1-based) of a strip of NumGlyphs, its top-left at (X, Y), with its automatic
// transparent colour.
void DrawStripGlyph(TCanvas* Cnvs, int X, int Y, TBitmap* Glyph, int NumGlyphs, int GlyphNum);

// ---------------------------------------------------------------------------------------------------------
// Marks, arrows, frames and caption glyphs (pen colour := the colour; lines exclude their end point)

void DrawDottedFocusRect(TCanvas* Cnvs, const TRect& R);
void DrawDropDownArrow(TCanvas* Cnvs, const TRect& R, TColor Color);
// Kinds 1 left, 2 right, 3 up, 4 down; the small arrow also 5, a plus sign. Other kinds draw nothing.
void DrawArrow(TCanvas* Cnvs, const TRect& R, TColor Color, int Kind);
void DrawSmallArrow(TCanvas* Cnvs, const TRect& R, TColor Color, int Kind);
void DrawRadioMark(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawCheckMark(TCanvas* Cnvs, int X, int Y, TColor Color);
void Draw3DFrame(TCanvas* Cnvs, const TRect& R, TColor TopLeftColor, TColor BottomRightColor);
void DrawCloseGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawSysMenuGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawMinimizeGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawMaximizeGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawRestoreGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawRollDownGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawRollUpGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawMinimizeToTrayGlyph(TCanvas* Cnvs, int X, int Y, TColor Color);

// ---------------------------------------------------------------------------------------------------------
// Parent background

// Fills the canvas with what the parent, and the windowless siblings under the control, show beneath the
// control ((0, 0) at the control's top-left), or beneath the part R of it ((0, 0) at R's top-left).
void PaintParentBackground(TWinControl* Control, TCanvas* Canvas);
void PaintParentBackgroundRect(TWinControl* Control, const TRect& R, TCanvas* Canvas);

// The colour a skin gives the parts of a face picture that are not the face (a button's rounded corners):
// what lies below the control shows there.
constexpr TColor SkinTransparentColor = TColor(0xFF00FF);
// Draws a face composed from the skin at (X, Y) of a canvas that already holds what lies below it, the
// skin's transparent colour left out.
void DrawSkinFace(TCanvas* Canvas, int X, int Y, TBitmap* Face);
// Gives the pixels of the skin's transparent colour in the face of a control, which lies at At of the
// control (its client area from (0, 0) by default; a part of its non-client area, such as a scroll arrow,
// in window coordinates), what lies below the control there: what its parent paints beneath a windowed
// or an opaque windowless control, what the canvas already holds beneath a transparent windowless one.
// Nothing is painted when it has none.
void ShowParentThroughFace(TControl* Control, TBitmap* Face, TPoint At = TPoint{0, 0});

// ---------------------------------------------------------------------------------------------------------
// Platform services: one table of the optional system calls, filled from the platform at start-up (an
// absent call is null). Tests may swap entries.

// The state words of a scroll bar's parts, as the system's scroll-bar query fills them.
struct TbsScrollBarInfo {
    DWORD cbSize = sizeof(TbsScrollBarInfo);
    TRect rcScrollBar;
    int dxyLineButton = 0;
    int xyThumbTop = 0;
    int xyThumbBottom = 0;
    int reserved = 0;
    DWORD rgstate[6] = {};
};
constexpr DWORD STATE_SYSTEM_INVISIBLE = 0x8000;
constexpr DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3;
constexpr DWORD DWM_BB_ENABLE = 1, DWM_BB_BLURREGION = 2;

struct TbsBlurBehind {
    DWORD dwFlags = 0;
    BOOL fEnable = FALSE;
    HRGN hRgnBlur = 0;
    BOOL fTransitionOnMaximized = FALSE;
};

struct TbsPlatformBindings {
    // Whether layered windows work (a capability, answered by the backend).
    bool (*LayeredWindowsAvailable)();
    HMONITOR (*MonitorFromWindow)(HWND Wnd, DWORD Flags);
    BOOL (*GetMonitorInfo)(HMONITOR Monitor, MONITORINFO* Info);
    int (*GetScrollBarInfo)(HWND Wnd, long IdObject, TbsScrollBarInfo* Info);
    BOOL (*SetLayeredWindowAttributes)(HWND Wnd, COLORREF Key, BYTE Alpha, DWORD Flags);
    BOOL (*UpdateLayeredWindow)(HWND Wnd, HDC Dst, const TPoint* Pos, const TSize* Size, HDC Src,
                                const TPoint* SrcPos, COLORREF Key, const BLENDFUNCTION* Blend, DWORD Flags);
    long (*DwmIsCompositionEnabled)(BOOL* Enabled);
    long (*DwmSetWindowAttribute)(HWND Wnd, DWORD Attribute, const void* Value, DWORD Size);
    long (*DwmEnableBlurBehindWindow)(HWND Wnd, const TbsBlurBehind* BlurBehind);
};

extern TbsPlatformBindings bsBindings;
// Binds the table from the platform (called once at start-up; tests call it to restore the table).
void BindPlatformServices();
// Desktop composition is not offered here: the three composition entries stay null.
void LoadDwmApi();

// Version tests on (major, minor); the forms without arguments ask the platform's version, except
// IsWindows2000OrLater, which the skin reads as "layered windows are available" and which answers that
// capability.
bool IsWindows2000OrLater(int Major, int Minor);
bool IsWindowsXPOrLater(int Major, int Minor);
bool IsWindowsVistaOrLater(int Major, int Minor);
bool IsWindows7(int Major, int Minor);
bool IsWindows8OrLater(int Major, int Minor);
bool IsWindows2000OrLater();
bool IsWindowsXPOrLater();
bool IsWindowsVistaOrLater();
bool IsWindows7();
bool IsWindows8OrLater();
void GetWindowsVersion(int& Major, int& Minor);

bool HasMultipleMonitors();
void GetPrimaryMonitorRect(bool WorkArea, TRect& R);
// The monitor nearest to the window (its work area or whole rectangle); R keeps its value when the
// monitor cannot be asked.
void GetWindowMonitorRect(HWND Wnd, bool WorkArea, TRect& R);
// Without the system call the bar is reported invisible and the result is 0.
int CallGetScrollBarInfo(HWND Wnd, long IdObject, TbsScrollBarInfo& Info);
bool IsDwmCompositionEnabled();
void SetDwmTransitions(HWND Wnd, bool Enabled);
void EnableDwmBlurBehind(HWND Wnd, bool Enable, HRGN Region);

// ---------------------------------------------------------------------------------------------------------
// Layered glow windows and alpha bitmaps

class TPngImage;
class TTimer;

// A top-level popup that never takes the focus or the mouse, shown as a layered window.
class TbsLayerWindow : public TCustomControl {
    DECLARE_CLASS(TbsLayerWindow, TCustomControl)
public:
    explicit TbsLayerWindow(TComponent* AOwner) : TCustomControl(AOwner) {}

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
};

// Shows a glow image in a layered window and fades its opacity in with a 25-ms timer.
class TbsLayerManager : public TComponent {
    DECLARE_CLASS(TbsLayerManager, TComponent)
public:
    explicit TbsLayerManager(TComponent* AOwner);
    ~TbsLayerManager() override;

    // The glow picture, its grey mask (the picture's alpha) and the target opacity, at screen (X, Y).
    void Show(int X, int Y, TBitmap* AImage, TBitmap* AImageMask, int AAlphaBlendValue);
    void Hide();
    // Re-asserts the window's position and z-order while visible.
    void Update();
    void StartTimer();
    void StopTimer();

    TbsLayerWindow* LayerWindow = nullptr;
    TbsBitmap* Bmp = nullptr;
    TTimer* Timer = nullptr;
    int EndAlphaBlendValue = 0;
    int BeginAlphaBlendValue = 0;
    int StepAlphaBlendValue = 0;
    bool IsVisible = false;
    bool TopMostMode = true;

private:
    void FadeTimerTick(TObject* Sender);
};

// Dest := the image with each pixel's alpha the mask's grey level, colours limited to their alpha.
void MakeAlphaBitmap(TBitmap* Image, TBitmap* Mask, TbsBitmap* Dest);
// Dest := the PNG's colours with its alpha (opaque where the PNG has no alpha channel).
void PngToAlphaBitmap(TbsBitmap* Dest, TPngImage* Png);
// Pushes the bitmap into the control's layered window with the constant opacity (nothing without the
// system call or a control).
void UpdateLayeredBitmap(TbsBitmap* Bitmap, uint8_t Opacity, TWinControl* Control);
void SetWindowAlphaBlend(HWND Wnd, uint8_t Opacity);
