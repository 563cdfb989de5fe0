// Button content layout, and the marks, arrows, frames and caption-button glyphs drawn with pen and brush.
#include <algorithm>

#include "ImgList.h"
#include "TextEngine.h"
#include "bsUtils.h"

// ---------------------------------------------------------------------------------------------------------
// Button content layout

void LayoutGlyphAndText(TbsButtonLayout Layout, const TRect& R, int GW, int GH, int TW, int TH, int S, int M,
                        int& TextX, int& TextY, int& GlyphX, int& GlyphY)
{
    // A layout outside the four known values returns with the output arguments untouched, so the
    // caller has to give them starting values.
    if (Layout < blGlyphLeft || Layout > blGlyphBottom)
        return;
    // Halving the extent instead of the sum rounds toward the top-left when the offset is odd: a
    // width of 5 from Left 0 gives cx = 2.
    const int cx = R.Left + (R.Right - R.Left) / 2, cy = R.Top + (R.Bottom - R.Top) / 2;
    // Without a glyph there is nothing to keep apart from the text, so the spacing is dropped and
    // the caption is placed alone.
    if (GW == 0)
        S = 0;
    // A margin of -1 centres glyph, gap and text as one block. Other values, negative ones
    // included, are distances from an edge and go to the second switch.
    if (M == -1) {
        // Half the block's extent, with the two parts pushed to its opposite ends. With cx = 50,
        // GW = 16, TW = 40 and S = 4, hw is 30: a left glyph starts at 20 and ends at 36, and the
        // text starts at 40. An odd total loses its last pixel from the gap: TW = 41 keeps hw at
        // 30 and puts the text at 39.
        const int hw = (TW + GW + S) / 2, hh = (TH + GH + S) / 2;
        switch (Layout) {
        case blGlyphLeft:
            GlyphX = cx - hw, GlyphY = cy - GH / 2, TextX = cx + hw - TW, TextY = cy - TH / 2;
            break;
        case blGlyphRight:
            GlyphX = cx + hw - GW, GlyphY = cy - GH / 2, TextX = cx - hw, TextY = cy - TH / 2;
            break;
        case blGlyphTop:
            GlyphX = cx - GW / 2, GlyphY = cy - hh, TextX = cx - TW / 2, TextY = cy + hh - TH;
            break;
        case blGlyphBottom:
            GlyphX = cx - GW / 2, GlyphY = cy + hh - GH, TextX = cx - TW / 2, TextY = cy - hh;
            break;
        }
        return;
    }
    // The glyph is set M pixels in from its own edge and the text follows from it, so GlyphX or
    // GlyphY must be assigned first. For a right glyph with R.Right = 100, GW = 16, M = 4, S = 4
    // and TW = 40, the glyph starts at 80 and the text at 36.
    switch (Layout) {
    case blGlyphLeft:
        GlyphX = R.Left + M, GlyphY = cy - GH / 2, TextX = GlyphX + GW + S, TextY = cy - TH / 2;
        break;
    case blGlyphRight:
        GlyphX = R.Right - GW - M, GlyphY = cy - GH / 2, TextX = GlyphX - S - TW, TextY = cy - TH / 2;
        break;
    case blGlyphTop:
        GlyphX = cx - GW / 2, GlyphY = R.Top + M, TextX = cx - TW / 2, TextY = GlyphY + GH + S;
        break;
    case blGlyphBottom:
        GlyphX = cx - GW / 2, GlyphY = R.Bottom - GH - M, TextX = cx - TW / 2, TextY = GlyphY - S - TH;
        break;
    }
}

namespace {

// LineTo leaves out its end pixel, so X1 is exclusive here, unlike in Row below.
void HorzLine(TCanvas* Cnvs, int X0, int X1, int Y)
{
    Cnvs->MoveTo(X0, Y);
    Cnvs->LineTo(X1, Y);
}

// What the three content drawers share: the text measured in R less the glyph, glyph and caption placed
// by the layout, moved one pixel right and down when down, the caption drawn, then the glyph (DrawGlyph)
// with its colour marker, or without a glyph the marker under the caption or as a filled block.
struct TContent {
    // GW of 0 stands for "no glyph": DrawContent then never calls DrawGlyph and takes the marker
    // or block path.
    int GW = 0, GH = 0;
    // When false, the brush is made clear only if there is a caption to draw, so a glyph alone
    // leaves the caller's brush style as it was.
    bool ClearBrushAlways = true;
    UINT TextFlags = DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER;
    int BlockDownShift = 0;   // the filled block moves down by this when down
};

template <class FDrawGlyph>
void DrawContent(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                 const std::string& Caption, const TContent& C, bool ADown, bool ADrawColorMarker,
                 TColor AColorMarkerValue, FDrawGlyph&& DrawGlyph)
{
    if (!Cnvs)
        return;
    // Both stay 0 for an empty caption, and the layout then treats the text as having no size.
    int tw = 0, th = 0;
    if (!Caption.empty()) {
        TRect m{0, 0, R.Right - R.Left, R.Bottom - R.Top};
        if (Layout == blGlyphLeft || Layout == blGlyphRight)
            m.Right -= C.GW;
        else
            m.Bottom -= C.GH;
        // DT_CALCRECT draws nothing and rewrites m to the size the text needs. The box starts at
        // 0,0 because only its width and height are used.
        DrawWideText(Cnvs, Caption, m, DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK);
        tw = m.Right - m.Left;
        th = m.Bottom - m.Top;
    }
    // A clear brush keeps the text from painting a background over the face. It has to be set
    // before the caption is drawn.
    if (C.ClearBrushAlways || !Caption.empty())
        Cnvs->Brush()->SetStyle(bsClear);
    int tx = 0, ty = 0, gx = 0, gy = 0;
    LayoutGlyphAndText(Layout, R, C.GW, C.GH, tw, th, Spacing, Margin, tx, ty, gx, gy);
    // All four coordinates move before the text rectangle is built, so a marker based on the glyph
    // or on the text moves with them.
    if (ADown)
        ++tx, ++ty, ++gx, ++gy;
    TRect t{tx, ty, tx + tw, ty + th};
    if (!Caption.empty()) {
        // Font heights may be negative, and -11 % 2 is -1, so the test is for non-zero rather than
        // for 1.
        if (Cnvs->Font()->Height() % 2 != 0)
            --t.Top;
        // The two extra pixels also lengthen the marker drawn under the caption, which runs from
        // t.Left to t.Right.
        t.Right += 2;
        // DrawWideText can change the rectangle it is given, as the measuring call relies on, so
        // it gets a copy and t stays valid for the marker below.
        TRect d = t;
        DrawWideText(Cnvs, Caption, d, C.TextFlags);
    }
    if (C.GW != 0) {
        DrawGlyph(gx, gy);
        if (ADrawColorMarker) {
            Cnvs->Pen()->SetColor(AColorMarkerValue);
            // Three rows over the glyph's lower edge: with GH = 16 they are rows 14, 15 and 16
            // from gy, two on the glyph and one just under it. They must come after DrawGlyph, or
            // the glyph would cover them.
            for (int dy = -2; dy <= 0; ++dy)
                HorzLine(Cnvs, gx, gx + C.GW, gy + C.GH + dy);
        }
        return;
    }
    if (!ADrawColorMarker)
        return;
    if (!Caption.empty()) {
        Cnvs->Pen()->SetColor(AColorMarkerValue);
        for (int dy = -1; dy <= 1; ++dy)
            HorzLine(Cnvs, t.Left, t.Right, t.Bottom + dy);
        return;
    }
    Cnvs->Brush()->SetColor(AColorMarkerValue);
    // The style may have been set to clear further up, and a clear brush would not fill the block.
    Cnvs->Brush()->SetStyle(bsSolid);
    const int shift = ADown ? C.BlockDownShift : 0;
    // The block is inset by 4 on the left, top and bottom and by 2 on the right: a 24 x 22 face at
    // 0,0 gives 4,4,22,18, or 4,5,22,19 when down with a shift of 1.
    Cnvs->FillRect(TRect{R.Left + 4, R.Top + 4 + shift, R.Right - 2, R.Bottom - 4 + shift});
}

void DrawListContent(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                     const std::string& Caption, int ImageIndex, TCustomImageList* IL, bool ADown, bool AEnabled,
                     bool ADrawColorMarker, TColor AColorMarkerValue, UINT TextFlags)
{
    TContent c;
    // A missing list or an index outside it leaves the glyph size at 0, and the content is laid
    // out as caption only.
    if (ImageIndex >= 0 && IL && ImageIndex < IL->Count()) {
        // The marker under a list glyph spans the list's width; the glyph is drawn at the list's height.
        c.GW = IL->Width();
        c.GH = IL->Height();
    }
    c.TextFlags = TextFlags;
    // The lambda uses IL unchecked. That holds because DrawContent calls it only for a non-zero
    // GW, which is set only after IL and the index were tested.
    DrawContent(Cnvs, R, Margin, Spacing, Layout, Caption, c, ADown, ADrawColorMarker, AColorMarkerValue,
                [&](int x, int y) { IL->Draw(Cnvs, x, y, ImageIndex, AEnabled); });
}

} // namespace

void DrawImageAndText(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                      const std::string& Caption, int ImageIndex, TCustomImageList* IL, bool ADown, bool AEnabled,
                      bool ADrawColorMarker, TColor AColorMarkerValue)
{
    DrawListContent(Cnvs, R, Margin, Spacing, Layout, Caption, ImageIndex, IL, ADown, AEnabled, ADrawColorMarker,
                    AColorMarkerValue, DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
}

void DrawImageAndTextLeft(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                          const std::string& Caption, int ImageIndex, TCustomImageList* IL, bool ADown,
                          bool AEnabled, bool ADrawColorMarker, TColor AColorMarkerValue)
{
    // Without DT_CENTER the lines of a wrapped caption align at the left of the text block. The
    // block itself is placed just as in DrawImageAndText.
    DrawListContent(Cnvs, R, Margin, Spacing, Layout, Caption, ImageIndex, IL, ADown, AEnabled, ADrawColorMarker,
                    AColorMarkerValue, DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER);
}

void DrawImageAndTextLine(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, const std::string& Caption,
                          int ImageIndex, TCustomImageList* IL, bool AEnabled)
{
    const int glyph = ImageIndex >= 0 && IL && ImageIndex < IL->Count() ? IL->Width() + Spacing : 0;
    // A margin of -1 asks for centring and takes no room, so negative margins count as 0. A width
    // of 120 with margin 4, a 16-pixel glyph and spacing 4 leaves 96 for the text.
    const int room = R.Right - R.Left - std::max(Margin, 0) - glyph;
    DrawListContent(Cnvs, R, Margin, Spacing, blGlyphLeft, FitText(Cnvs, Caption, room, tfEnd), ImageIndex, IL, false,
                    AEnabled, false, 0, DT_SINGLELINE | DT_VCENTER);
}

void DrawGlyphAndText(TCanvas* Cnvs, const TRect& R, int Margin, int Spacing, TbsButtonLayout Layout,
                      const std::string& Caption, TBitmap* Glyph, int NumGlyphs, int GlyphNum, bool ADown,
                      bool ADrawColorMarker, TColor AColorMarkerValue)
{
    TContent c;
    // NumGlyphs is tested before it is used as a divisor. A failed test leaves GW at 0, so the
    // strip is not drawn.
    if (Glyph && !Glyph->Empty() && NumGlyphs >= 1) {
        c.GW = Glyph->Width() / NumGlyphs;
        c.GH = Glyph->Height();
    }
    c.ClearBrushAlways = false;
    c.BlockDownShift = 1;
    DrawContent(Cnvs, R, Margin, Spacing, Layout, Caption, c, ADown, ADrawColorMarker, AColorMarkerValue,
                [&](int x, int y) { DrawStripGlyph(Cnvs, x, y, Glyph, NumGlyphs, GlyphNum); });
}

void DrawStripGlyph(TCanvas* Cnvs, int X, int Y, TBitmap* Glyph, int NumGlyphs, int GlyphNum)
{
    if (!Cnvs || !Glyph || Glyph->Empty() || NumGlyphs < 1)
        return;
    // The division drops any remainder, and a strip with fewer columns than cells gives w = 0,
    // which ends the drawing here.
    const int w = Glyph->Width() / NumGlyphs, h = Glyph->Height();
    if (w <= 0)
        return;
    // GlyphNum counts from 1: with w = 16, glyph 2 takes columns 16 up to 32.
    const TRect src{w * (GlyphNum - 1), 0, w * GlyphNum, h};
    // A cell of the strip at 24 or 32 bits is drawn straight from the strip, keyed by its bottom-left
    // pixel: the colours a copy of the cell would hold, drawn as that copy would be.
    const TSurfacePtr strip = Glyph->Surface();
    // The key pixel is read directly from the strip, so the cell number must be in range. A strip
    // being drawn onto its own canvas takes the copying path, which keeps source and destination
    // apart.
    if (GlyphNum >= 1 && GlyphNum <= NumGlyphs && strip->BitCount() >= 24 && Cnvs != Glyph->Canvas()) {
        // The mask drops the alpha byte, leaving only the colour as the key.
        TransparentStretch(Cnvs, TRect{X, Y, X + w, Y + h}, *strip, src, strip->GetPixelBGRA(src.Left, h - 1) & 0xFFFFFF);
        return;
    }
    TBitmap cell;
    cell.SetSize(w, h);
    cell.Canvas()->CopyRect(TRect{0, 0, w, h}, Glyph->Canvas(), src);
    cell.SetTransparentMode(tmAuto);
    cell.SetTransparent(true);
    Cnvs->Draw(X, Y, &cell);
}

// ---------------------------------------------------------------------------------------------------------
// Marks, arrows and frames

namespace {

int CenterX(const TRect& R) { return R.Left + (R.Right - R.Left) / 2; }
int CenterY(const TRect& R) { return R.Top + (R.Bottom - R.Top) / 2; }

// A row from X0 to X1 inclusive, or a column from Y0 to Y1 inclusive.
void Row(TCanvas* C, int X0, int X1, int Y)
{
    C->MoveTo(X0, Y);
    C->LineTo(X1 + 1, Y);
}

void Column(TCanvas* C, int X, int Y0, int Y1)
{
    C->MoveTo(X, Y0);
    C->LineTo(X, Y1 + 1);
}

// The arrow steps: kind 1 and 3 widen away from the tip at the low side, 2 and 4 toward the high side.
void ArrowSteps(TCanvas* C, const TRect& R, int Kind, int Steps)
{
    // The tip lies 2 pixels from the centre whatever Steps is, and more steps only extend the
    // base. Kind 1 with 4 steps fills columns cx - 2 to cx + 1 with heights 1, 3, 5 and 7.
    const int cx = CenterX(R), cy = CenterY(R);
    for (int i = 0; i < Steps; ++i) {
        // Counts down to 0, so kinds 2 and 4 are drawn from the base and end in a single pixel at
        // the tip.
        const int n = Steps - 1 - i;
        switch (Kind) {
        case 1: Column(C, cx - 2 + i, cy - i, cy + i); break;
        case 2: Column(C, cx + 2 - n, cy - n, cy + n); break;
        case 3: Row(C, cx - i, cx + i, cy - 2 + i); break;
        case 4: Row(C, cx - n, cx + n, cy + 2 - n); break;
        }
    }
}

} // namespace

void DrawDottedFocusRect(TCanvas* Cnvs, const TRect& R)
{
    if (!Cnvs)
        return;
    const TColor color = Cnvs->Font()->Color();
    Cnvs->Pen()->SetColor(color);
    const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
    // The differences are taken in 64 bits because two int coordinates can lie further apart than
    // an int holds. The limit below also bounds the pixel loops.
    const int64_t w = int64_t(r) - l, h = int64_t(b) - t;
    if (w < 0 || h < 0 || w > 65536 || h > 65536)
        return;
    // Every other pixel around the outline, clockwise from the top-left corner; each edge goes on from the
    // corner where the previous one ended, so the pattern runs on around the corners.
    bool on = !(w % 2 == 0 && h % 2 == 0);
    // The outline has 2 * (w + h) steps, an even number, so the pattern closes without two equal
    // neighbours. If w and h are both even, every corner falls on an even step and starting unlit
    // leaves all four dark: w = 4, h = 2 puts them at steps 0, 4, 6 and 10.
    auto step = [&](int x, int y) {
        if (on)
            Cnvs->SetPixels(x, y, color);
        on = !on;
    };
    // Each loop stops short of its last corner, which the next loop starts with. A corner stepped
    // twice would flip the pattern.
    for (int x = l; x < r; ++x)
        step(x, t);
    for (int y = t; y < b; ++y)
        step(r, y);
    for (int x = r; x > l; --x)
        step(x, b);
    for (int y = b; y > t; --y)
        step(l, y);
    if (w == 0 && h == 0)
        step(l, t);
}

void DrawDropDownArrow(TCanvas* Cnvs, const TRect& R, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    const int cx = CenterX(R), cy = CenterY(R);
    // Rows of 5, 3 and 1 pixels from cy down to cy + 2, so the arrow points down.
    for (int n = 2; n >= 0; --n)
        Row(Cnvs, cx - n, cx + n, cy + 2 - n);
}

void DrawArrow(TCanvas* Cnvs, const TRect& R, TColor Color, int Kind)
{
    if (!Cnvs || Kind < 1 || Kind > 4)
        return;
    Cnvs->Pen()->SetColor(Color);
    ArrowSteps(Cnvs, R, Kind, 6);
}

void DrawSmallArrow(TCanvas* Cnvs, const TRect& R, TColor Color, int Kind)
{
    if (!Cnvs || Kind < 1 || Kind > 5)
        return;
    Cnvs->Pen()->SetColor(Color);
    if (Kind != 5) {
        ArrowSteps(Cnvs, R, Kind, 4);
        return;
    }
    const int cx = CenterX(R), cy = CenterY(R);
    // Kind 5 is a plus sign: two bars, each 8 pixels long and 2 thick, crossing in the 2 x 2 block
    // that ends at cx, cy.
    for (int y : {cy - 1, cy})
        Row(Cnvs, cx - 4, cx + 3, y);
    for (int x : {cx - 1, cx})
        Column(Cnvs, x, cy - 4, cy + 3);
}

void DrawRadioMark(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    Cnvs->Brush()->SetColor(Color);
    Cnvs->Brush()->SetStyle(bsSolid);
    // Rectangle excludes its right and bottom edges, so this fills 6 x 6 pixels. Pen and brush
    // share the colour, which leaves no visible border.
    Cnvs->Rectangle(X, Y, X + 6, Y + 6);
}

void DrawCheckMark(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    // The same stroke is drawn three times, each one pixel higher, to make the mark three pixels
    // thick without changing the pen width.
    for (int i = 0; i <= 2; ++i) {
        const TPoint pts[3] = {{X, Y + 5 - i}, {X + 2, Y + 7 - i}, {X + 7, Y + 2 - i}};
        Cnvs->Polyline(pts, 3);
    }
}

void Draw3DFrame(TCanvas* Cnvs, const TRect& R, TColor TopLeftColor, TColor BottomRightColor)
{
    if (!Cnvs)
        return;
    // A wider pen left on the canvas would spread the lines beyond the one-pixel border.
    Cnvs->Pen()->SetWidth(1);
    const int l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
    Cnvs->Pen()->SetColor(TopLeftColor);
    const TPoint tl[3] = {{l, b}, {l, t}, {r, t}};
    Cnvs->Polyline(tl, 3);
    Cnvs->Pen()->SetColor(BottomRightColor);
    // Polyline omits its final point, so the first line leaves the top-right corner to this one,
    // and ending at l - 1 makes this one include the bottom-left corner. Both corners therefore
    // get BottomRightColor, which depends on this line being drawn second.
    const TPoint br[3] = {{r, t}, {r, b}, {l - 1, b}};
    Cnvs->Polyline(br, 3);
}

// ---------------------------------------------------------------------------------------------------------
// Caption-button glyphs (X, Y the top-left of a cell of about 11 x 10 pixels)

namespace {

void Lines(TCanvas* C, TColor Color, std::initializer_list<TRect> Segments)
{
    C->Pen()->SetColor(Color);
    // Each TRect holds a start and an end point rather than an area, so Right may be smaller than
    // Left. The end pixel is not drawn.
    for (const TRect& s : Segments) {
        C->MoveTo(s.Left, s.Top);
        C->LineTo(s.Right, s.Bottom);
    }
}

void Outlines(TCanvas* C, TColor Color, std::initializer_list<TRect> Rects)
{
    C->Pen()->SetColor(Color);
    // The clear brush keeps the inside of each rectangle, so overlapping outlines do not erase one
    // another.
    C->Brush()->SetStyle(bsClear);
    for (const TRect& r : Rects)
        C->Rectangle(r);
}

} // namespace

void DrawCloseGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    // Each diagonal is drawn twice, one column apart, for a two-pixel stroke. With the end pixels
    // left out, the cross covers X + 1 to X + 9 and Y + 1 to Y + 8.
    if (Cnvs)
        Lines(Cnvs, Color,
              {{X + 1, Y + 1, X + 9, Y + 9}, {X + 9, Y + 1, X + 1, Y + 9}, {X + 2, Y + 1, X + 10, Y + 9},
               {X + 8, Y + 1, X, Y + 9}});
}

void DrawSysMenuGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Brush()->SetStyle(bsClear);
    Lines(Cnvs, Color, {{X + 2, Y + 3, X + 8, Y + 3}, {X + 2, Y + 5, X + 8, Y + 5}});
}

void DrawMinimizeGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    // Two adjoining rows form one bar, 8 pixels wide and 2 high.
    if (Cnvs)
        Lines(Cnvs, Color, {{X + 1, Y + 8, X + 9, Y + 8}, {X + 1, Y + 9, X + 9, Y + 9}});
}

void DrawMaximizeGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    // The second rectangle is only 2 pixels high and thickens the top edge of the 11 x 10 outline
    // into a title bar.
    if (Cnvs)
        Outlines(Cnvs, Color, {{X, Y, X + 11, Y + 10}, {X, Y, X + 11, Y + 2}});
}

void DrawRestoreGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    // Two windows, each an outline plus a 2-pixel top bar. They overlap in rows Y + 4 and Y + 5,
    // where both remain visible.
    if (Cnvs)
        Outlines(Cnvs, Color,
                 {{X + 2, Y, X + 10, Y + 6}, {X + 2, Y, X + 10, Y + 2}, {X, Y + 4, X + 7, Y + 10}, {X, Y + 4, X + 7, Y + 6}});
}

void DrawRollDownGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    // The rows widen from 1 pixel at Y + 6 to 7 pixels at Y + 3, so the triangle points down.
    for (int i = 0; i < 4; ++i)
        Row(Cnvs, X + 5 - i, X + 5 + i, Y + 6 - i);
}

void DrawRollUpGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    // The rows narrow from 7 pixels at Y + 5 to 1 pixel at Y + 2, so the triangle points up.
    for (int i = 0; i < 4; ++i)
        Row(Cnvs, X + 2 + i, X + 8 - i, Y + 5 - i);
}

void DrawMinimizeToTrayGlyph(TCanvas* Cnvs, int X, int Y, TColor Color)
{
    if (!Cnvs)
        return;
    Cnvs->Pen()->SetColor(Color);
    Cnvs->Brush()->SetColor(Color);
    Cnvs->Brush()->SetStyle(bsSolid);
    // With the right and bottom edges excluded, this is a filled 5 x 5 square.
    Cnvs->Rectangle(X + 2, Y + 2, X + 7, Y + 7);
}
