// The effects and glyphs sheets: every transition, filter and drawing routine on one labelled picture,
// drawn from pictures made in code and labelled in the built-in test font, so the pixels depend on nothing
// outside the program.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImgList.h"
#include "SkinRender.h"
#include "SysUtils.h"
#include "TextEngine.h"
#include "bsEffects.h"
#include "bsUtils.h"

namespace {

// PitchX leaves 8 pixels between cells of 64. A labelled row on the effects sheet takes CellH +
// LabelH + 4 = 65 pixels, and several places below repeat that sum, so they must change together.
// The first LabelCol pixels of a row hold its name.
constexpr int CellW = 64, CellH = 48, PitchX = 72, LabelH = 13, LabelCol = 104;

// Called once per sheet before anything is drawn: Label sets a colour but no face or size, so it
// relies on the font chosen here. A negative Height asks for the character height, without the
// internal leading.
void UseTestFont(TCanvas* C, int Height, TColor Color = clBlack)
{
    C->Font()->SetName("PlatformTest");
    C->Font()->SetHeight(Height);
    C->Font()->SetColor(Color);
    C->Brush()->SetStyle(bsClear);
}

// Sets the brush and text colour again on each call, because the routine drawn just before may
// have left others. Text wider than W is cut at the rectangle, and DT_NOPREFIX keeps an ampersand
// as a plain character.
void Label(TCanvas* C, int X, int Y, int W, const std::string& Text)
{
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(clBlack);
    TRect r{X, Y, X + W, Y + LabelH};
    DrawText(C->Handle(), Text, -1, &r, DT_SINGLELINE | DT_NOPREFIX);
}

// Puts the brush back to clear at the end, so text drawn afterwards gets no coloured block behind
// it. FillRect leaves out the right and bottom edges, so neighbouring rectangles can share a
// coordinate without overlapping.
void Fill(TCanvas* C, const TRect& R, TColor Color)
{
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(R);
    C->Brush()->SetStyle(bsClear);
}

// 24-bit source pictures: a diagonal gradient with a white disc, and stripes over a vertical gradient.
void SourceA(TBitmap& B)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(CellW, CellH);
    // The factors keep each channel within a byte over the whole cell: the last pixel, x = 63 and
    // y = 47, gives RGB(252, 235, 3).
    for (int y = 0; y < CellH; ++y)
        for (int x = 0; x < CellW; ++x)
            B.Canvas()->SetPixels(x, y, TColor(RGB(x * 4, y * 5, 255 - x * 4)));
    // Pen and brush are both white, so the disc has no outline in another colour.
    B.Canvas()->Pen()->SetColor(clWhite);
    B.Canvas()->Brush()->SetColor(clWhite);
    B.Canvas()->Ellipse(18, 10, 46, 38);
}

void SourceB(TBitmap& B)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(CellW, CellH);
    // Red falls from 255 in the top row to 255 - 47 * 5 = 20 in the last. Blue changes every 8
    // steps of x + y, which makes the stripes diagonal.
    for (int y = 0; y < CellH; ++y)
        for (int x = 0; x < CellW; ++x)
            B.Canvas()->SetPixels(x, y, TColor(RGB(255 - y * 5, 200, (x + y) % 16 < 8 ? 40 : 160)));
}

// A mask: white (protected) in a centred block, black around it.
void MaskPicture(TBitmap& B)
{
    B.SetPixelFormat(pf24bit);
    B.SetSize(CellW, CellH);
    // Black goes down first over the whole cell, then the 24 by 24 block on top. Its corner is
    // centred by (64 - 24) / 2 = 20 and (48 - 24) / 2 = 12.
    Fill(B.Canvas(), TRect{0, 0, CellW, CellH}, clBlack);
    Fill(B.Canvas(), TRect{20, 12, 44, 36}, clWhite);
}

using TEffect = std::unique_ptr<TbsEffectBmp>;
// The caller owns the returned effect, which is deleted when its pointer goes out of scope. The
// bitmap stays with whoever passed it.
TEffect EffectOf(TBitmap& B) { return TEffect(TbsEffectBmp::CreateFromhWnd(B.Handle())); }

// A grey checker to show what alpha and key-colour drawing leave through.
void Checker(TCanvas* C, const TRect& R)
{
    // Squares are counted from R's own corner, so the pattern looks the same in any cell and
    // begins with the darker grey. std::min trims the last column and row when R is not a multiple
    // of 8.
    for (int y = R.Top; y < R.Bottom; y += 8)
        for (int x = R.Left; x < R.Right; x += 8)
            Fill(C, TRect{x, y, std::min(x + 8, R.Right), std::min(y + 8, R.Bottom)},
                 ((x - R.Left) / 8 + (y - R.Top) / 8) % 2 ? TColor(RGB(200, 200, 200)) : TColor(RGB(120, 120, 120)));
}

// A 32-bit picture with alpha falling off from its centre.
void AlphaDisc(TbsBitmap& B)
{
    B.SetSize(CellW, CellH);
    for (int y = 0; y < CellH; ++y)
        for (int x = 0; x < CellW; ++x) {
            const int dx = x - CellW / 2, dy = y - CellH / 2;
            // Alpha is 255 at the centre and reaches 0 once the squared distance is 765, about 28
            // pixels out. The left edge (dx = -32) would give 255 - 341, hence the clamp. The cell
            // is too low for the whole disc: the middle of the top row (dy = -24) still has 255 -
            // 192 = 63.
            const int a = std::max(0, 255 - (dx * dx + dy * dy) / 3);
            *B.GetPixelPtr(x, y) = bsColor(255, x * 4, 40, a);
        }
    // Comes after the loop, when each pixel has its final alpha.
    B.CheckingAlphaBlend();
}

} // namespace

namespace {

// Every transition of A towards B, at Kf 0 to 1 in quarters.; returns the row below them.
int DrawTransitions(TCanvas* c, HDC dc, TBitmap& a, TBitmap& b, int Top)
{
    // These five steps stand under the headings that EffectsCommand writes from kfNames, so both
    // lists must keep the same order and length.
    const double kfs[5] = {0, 0.25, 0.5, 0.75, 1};
    using TTransition = std::function<void(TbsEffectBmp&, TbsEffectBmp*, double)>;
    // The wrappers give the transitions one signature, so a single loop can run them. The number
    // of rows must equal transitions in EffectsCommand, which works out the sheet's height from
    // it.
    const std::pair<const char*, TTransition> rows[] = {
        {"Morph", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.Morph(o, k); }},
        {"MorphGrad", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphGrad(o, k); }},
        {"MorphHGrad", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphHGrad(o, k); }},
        {"MorphVGrad", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphVGrad(o, k); }},
        {"MorphLeftGrad", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphLeftGrad(o, k); }},
        {"MorphRightGrad", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphRightGrad(o, k); }},
        {"MorphPush", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphPush(o, k); }},
        {"MorphLeftSlide", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphLeftSlide(o, k); }},
        {"MorphRightSlide", [](TbsEffectBmp& s, TbsEffectBmp* o, double k) { s.MorphRightSlide(o, k); }},
        {"MorphRect",
         [](TbsEffectBmp& s, TbsEffectBmp* o, double k) {
             // The rectangle leaves a margin of 8 pixels on each side of the 64 by 48 cell.
             s.MorphRect(o, k, TRect{8, 8, 56, 40}, 8, 8);
         }},
    };
    int y = Top;
    for (const auto& [name, fn] : rows) {
        Label(c, 2, y + CellH / 2 - 6, LabelCol - 4, name);
        for (int k = 0; k < 5; ++k) {
            // Both effects are made anew for each cell, because the transition leaves its result
            // in s. Reusing s would start the next Kf from a picture already morphed.
            TEffect s = EffectOf(a), other = EffectOf(b);
            fn(*s, other.get(), kfs[k]);
            s->Draw(dc, LabelCol + k * PitchX, y);
        }
        y += CellH + LabelH + 4;
    }
    // With ten rows of 65 pixels this is Top + 650, where the filters begin.
    return y;
}

// Filters, one per cell with its name under it.
void DrawFilters(TCanvas* c, HDC dc, TBitmap& a, TBitmap& mask, int y)
{
    using TFilter = std::function<void(TbsEffectBmp&)>;
    // One mask effect serves the three mask filters. Their lambdas hold it by reference, so it has
    // to outlive the loop below.
    TEffect m = EffectOf(mask);
    // Twelve entries fill two rows of six. A thirteenth would start a third row, and filterRows in
    // EffectsCommand would have to grow with it, or the geometry row would be drawn over it.
    const std::pair<const char*, TFilter> filters[] = {
        {"Brightness .4", [](TbsEffectBmp& e) { e.ChangeBrightness(0.4); }},
        {"Darkness .4", [](TbsEffectBmp& e) { e.ChangeDarkness(0.4); }},
        {"Invert", [](TbsEffectBmp& e) { e.Invert(); }},
        {"GrayScale", [](TbsEffectBmp& e) { e.GrayScale(); }},
        {"SplitBlur 3", [](TbsEffectBmp& e) { e.SplitBlur(3); }},
        {"Mosaic 6", [](TbsEffectBmp& e) { e.Mosaic(6); }},
        {"MonoNoise 60", [](TbsEffectBmp& e) { e.AddMonoNoise(60); }},
        {"ColorNoise 60", [](TbsEffectBmp& e) { e.AddColorNoise(60); }},
        {"Wave 8 8 4", [](TbsEffectBmp& e) { e.Wave(8, 8, 4); }},
        {"MaskAntialias", [&m](TbsEffectBmp& e) { e.MaskAntialiasing(m.get(), 2); }},
        {"MaskBlur 3", [&m](TbsEffectBmp& e) { e.MaskBlur(m.get(), 3); }},
        {"MaskFill .5", [&m](TbsEffectBmp& e) { e.MaskFillColor(m.get(), clNavy, 0.5); }},
    };
    int i = 0;
    for (const auto& [name, fn] : filters) {
        // The index runs across, then down: i = 7 gives column 1 of row 1, so x = 104 + 72 = 176
        // and fy = y + 65.
        const int x = LabelCol + (i % 6) * PitchX, fy = y + (i / 6) * (CellH + LabelH + 4);
        if (i % 6 == 0)
            Label(c, 2, fy + CellH / 2 - 6, LabelCol - 4, i == 0 ? "Filters" : "");
        // Each filter works in place, so it gets its own effect of A and filters do not add up
        // from cell to cell.
        TEffect s = EffectOf(a);
        fn(*s);
        s->Draw(dc, x, fy);
        Label(c, x, fy + CellH + 1, PitchX, name);
        ++i;
    }
}

// Geometry into other images.
void DrawGeometry(TCanvas* c, HDC dc, TBitmap& a, TBitmap& b, int y)
{
    Label(c, 2, y + 30, LabelCol - 4, "Geometry");
    {
        TEffect s = EffectOf(a);
        // The two targets of the rotations have width and height swapped, 48 by 64, since a
        // quarter turn exchanges the sides. The others keep the cell's size.
        TbsEffectBmp r1(CellH, CellW), r2(CellH, CellW), fl(CellW, CellH), rs(CellW, CellH), cp(CellW, CellH);
        s->Rotate90_1(&r1);
        s->Rotate90_2(&r2);
        s->FlipVert(&fl);
        TbsEffectBmp small(16, 12);
        TEffect bsrc = EffectOf(b);
        // Rectangles passed to CopyRect here run to the last column and row, 15 and 11 for a 16 by
        // 12 image, unlike the canvas rectangles, whose right and bottom lie one past the end. The
        // last two numbers pick the spot in B.
        small.CopyRect(bsrc.get(), TRect{0, 0, 15, 11}, 24, 18);
        small.Resize(&rs);
        // The whole of A goes in first, then the middle 32 by 24 pixels of B over it at the same
        // place. In the other order A would cover the patch.
        cp.CopyRect(s.get(), TRect{0, 0, CellW - 1, CellH - 1}, 0, 0);
        cp.CopyRect(bsrc.get(), TRect{16, 12, 47, 35}, 16, 12);
        const std::pair<const char*, TbsEffectBmp*> shown[] = {
            {"Rotate90_1", &r1}, {"Rotate90_2", &r2}, {"FlipVert", &fl}, {"Resize x4", &rs}, {"CopyRect", &cp}};
        int k = 0;
        for (const auto& [name, e] : shown) {
            e->Draw(dc, LabelCol + k * PitchX, y);
            // The names hang below CellW, not CellH, because the rotated pictures are 64 pixels
            // tall. They end at y + 66 + 13 = 79, within geometryH.
            Label(c, LabelCol + k * PitchX, y + CellW + 2, PitchX, name);
            ++k;
        }
    }
}

// The 32-bit bitmap: alpha and key-colour drawing, tiles, reflections, the blur and merging.
void DrawBitmapCells(TCanvas* c, TBitmap& a, TBitmap& b, int y)
{
    Label(c, 2, y + CellH / 2 - 6, LabelCol - 4, "TbsBitmap");
    {
        TbsBitmap disc;
        AlphaDisc(disc);
        TbsBitmap keyed;
        keyed.Assign(&b);
        // Punches a checker of 6-pixel squares into the middle of B and leaves a border of whole
        // picture. Parity follows the absolute coordinates, so the first square is cut: at (14,
        // 10) the sum 2 + 1 is odd, and the key colour runs for 4 pixels, up to kx = 17.
        for (int ky = 10; ky < 38; ++ky)
            for (int kx = 14; kx < 50; ++kx)
                if ((kx / 6 + ky / 6) % 2)
                    *keyed.GetPixelPtr(kx, ky) = bsTransparentKey;
        keyed.SetTransparent(true);
        TbsBitmap tile;
        tile.Assign(&a);
        // Takes a pointer to one of the reflection methods, runs it on a new copy of A and hands
        // the bitmap over in a unique_ptr. Alpha blending is switched on after the reflection, so
        // the checker can show through when the cell is drawn.
        auto reflected = [&](void (TbsBitmap::*fn)()) {
            auto r = std::make_unique<TbsBitmap>();
            r->Assign(&a);
            (r.get()->*fn)();
            r->SetAlphaBlend(true);
            return r;
        };
        auto r1 = reflected(&TbsBitmap::Reflection), r2 = reflected(&TbsBitmap::Reflection2),
             r3 = reflected(&TbsBitmap::Reflection3);
        TbsBitmap blurred;
        blurred.Assign(&a);
        // The blur works in place, hence a bitmap of its own; blurring tile or a would change
        // other cells.
        StackBlurBitmap(&blurred, 4);
        TbsBitmap merged;
        AlphaDisc(merged);
        TbsBitmap under;
        under.Assign(&b);
        merged.MergeDraw(under, 0, 0, TRect{0, 0, CellW, CellH});

        // The lambdas hold the bitmaps above by reference and must run inside this block. Where a
        // checker is used it is painted first, as the ground for the blending. The 10 by 10 tile
        // divides neither side of the cell, so its last column shows 4 pixels and its last row 8.
        const std::pair<const char*, std::function<void(int)>> cells[] = {
            {"Alpha draw", [&](int x) { Checker(c, TRect{x, y, x + CellW, y + CellH}); disc.Draw(c, x, y); }},
            {"Key colour", [&](int x) { Checker(c, TRect{x, y, x + CellW, y + CellH}); keyed.Draw(c, x, y); }},
            {"Tile 10x10", [&](int x) { tile.Tile(c, TRect{x, y, x + CellW, y + CellH}, TRect{10, 30, 20, 40}); }},
            {"Reflection", [&](int x) { Checker(c, TRect{x, y, x + CellW, y + CellH}); r1->Draw(c, x, y); }},
            {"Reflection2", [&](int x) { Checker(c, TRect{x, y, x + CellW, y + CellH}); r2->Draw(c, x, y); }},
            {"Reflection3", [&](int x) { Checker(c, TRect{x, y, x + CellW, y + CellH}); r3->Draw(c, x, y); }},
            {"StackBlur 4", [&](int x) { blurred.Draw(c, x, y); }},
            {"MergeDraw", [&](int x) { merged.Draw(c, x, y); }},
        };
        int k = 0;
        for (const auto& [name, fn] : cells) {
            fn(LabelCol + k * PitchX);
            Label(c, LabelCol + k * PitchX, y + CellH + 1, PitchX, name);
            ++k;
        }
    }
}

} // namespace

// Checks the options before drawing anything, then paints the sections from top to bottom on one
// bitmap and saves it. Bad or missing options end in Usage with no picture written.
int EffectsCommand(const TOptions& o)
{
    if (!o.count("--out"))
        return Usage();
    int seed = 1;
    if (o.count("--seed") && !TryStrToInt(o.at("--seed"), seed))
        return Usage();
    // Must come before DrawFilters, whose two noise cells use the seed; with none given it is 1,
    // so repeated runs start alike. A negative number wraps in the cast, -1 becoming 4294967295.
    SetEffectNoiseSeed(uint32_t(seed));

    TBitmap a, b, mask;
    SourceA(a);
    SourceB(b);
    MaskPicture(mask);

    // These repeat the sizes of the tables in the drawing functions and nothing checks them
    // against each other. Too small a count makes sections overlap or fall off the sheet.
    const int transitions = 10, filterRows = 2, geometryH = 84;
    const int top = LabelH + 4;
    const int width = LabelCol + 8 * PitchX;
    // Works out to 17 + 12 * 65 + 84 + 65 + 4 = 950. The width is 104 + 8 * 72 = 680, set by the
    // eight cells of the bitmap row.
    const int height = top + (transitions + filterRows) * (CellH + LabelH + 4) + geometryH + (CellH + LabelH + 4) + 4;
    TBitmap sheet;
    sheet.SetPixelFormat(pf32bit);
    sheet.SetSize(width, height);
    TCanvas* c = sheet.Canvas();
    Fill(c, TRect{0, 0, width, height}, clWhite);
    UseTestFont(c, -10);
    // Labels go through the TCanvas and effects draw through its handle, so both land on the same
    // bitmap.
    const HDC dc = c->Handle();

    const char* kfNames[5] = {"Kf 0", "Kf 0.25", "Kf 0.5", "Kf 0.75", "Kf 1"};
    for (int k = 0; k < 5; ++k)
        Label(c, LabelCol + k * PitchX, 2, CellW, kfNames[k]);

    int y = DrawTransitions(c, dc, a, b, top);
    DrawFilters(c, dc, a, mask, y);
    // DrawFilters returns no position, so the caller steps over its rows: y goes from 667 to 797,
    // and then to 881 after the geometry.
    y += filterRows * (CellH + LabelH + 4);
    DrawGeometry(c, dc, a, b, y);
    y += geometryH;
    DrawBitmapCells(c, a, b, y);
    SavePng(sheet, o.at("--out"), false);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Glyphs

namespace {

// The clear brush leaves the inside untouched. Callers pass a rectangle one pixel larger on each
// side, so the line runs around the box and not over its contents.
void Frame(TCanvas* C, const TRect& R, TColor Color = TColor(RGB(190, 190, 190)))
{
    C->Pen()->SetColor(Color);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(R);
}

// Text routines, each in a framed box (odd font height -11).
void DrawTextCells(TCanvas* c)
{
    struct TTextCell {
        const char* Name;
        std::function<void(const TRect&)> Fn;
    };
    // The lambdas capture c by reference and are run before this function returns. FitText needs a
    // string of its own, because FitTextToWidth shortens it in place before it is drawn.
    const TTextCell texts[] = {
        {"Centered", [&](const TRect& r) { DrawCenteredText(c, "Wide", r); }},
        {"LeftAligned", [&](const TRect& r) { DrawLeftAlignedText(c, "Wabcdefg", r); }},
        {"LeftText", [&](const TRect& r) { DrawLeftText(c, "Wabcdefg", r); }},
        {"AlignedRight", [&](const TRect& r) { DrawAlignedText(c, "right", r, taRightJustify); }},
        {"ClipText", [&](const TRect& r) { DrawClipText(c, "clipped text", r); }},
        {"FitText", [&](const TRect& r) {
             std::string t = "a long caption";
             FitTextToWidth(c, t, r.Right - r.Left);
             DrawLeftText(c, t, r);
         }},
    };
    // Six boxes 72 pixels apart end at 4 + 6 * 72 = 436, just inside the 440-pixel sheet; a
    // seventh would not fit. Labels end at y = 41, above the frames of the next row.
    int x = 4, y = 4;
    for (const auto& t : texts) {
        const TRect r{x, y, x + 66, y + 22};
        Frame(c, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
        t.Fn(r);
        Label(c, x, y + 24, 70, t.Name);
        x += 72;
    }
    // Wrapped captions: words broken, or cut with full stops.
    y = 46;
    x = 4;
    const std::pair<const char*, std::function<void(const TRect&)>> wraps[] = {
        {"Wrap break", [&](const TRect& r) { DrawWrappedCaption(c, "abcdefghijklmnopqr", r, true); }},
        {"Wrap cut", [&](const TRect& r) { DrawWrappedCaption(c, "ab abcdefghij cd", r, false); }},
        {"Wrap 中文", [&](const TRect& r) { DrawWrappedCaption(c, "中文字符串 ok", r, false); }},
    };
    for (const auto& [name, fn] : wraps) {
        // The box is only 42 pixels wide, which forces the captions to wrap or be cut.
        const TRect r{x, y, x + 42, y + 40};
        Frame(c, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
        fn(r);
        Label(c, x, y + 42, 60, name);
        x += 64;
    }
    // Glow and reflection text.
    const std::pair<const char*, std::function<void(const TRect&)>> glows[] = {
        {"Glow", [&](const TRect& r) { DrawGlowText(c, r, "Glow", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0, clRed, 3); }},
        {"ThickGlow", [&](const TRect& r) { DrawThickGlowText(c, r, "Glow", DT_SINGLELINE | DT_CENTER | DT_VCENTER, 1, clBlue, 2); }},
        {"AlphaVista", [&](const TRect& r) { DrawAlphaVistaGlowText(c, r, "Vista", DT_SINGLELINE | DT_CENTER | DT_VCENTER, clLime); }},
        {"Vista", [&](const TRect& r) { DrawVistaGlowText(c, r, "Vista", DT_SINGLELINE | DT_CENTER | DT_VCENTER, clAqua); }},
        {"Reflection", [&](const TRect& r) { DrawReflectionText(c, TRect{r.Left, r.Top, r.Right, r.Top + 14}, "Mirror", DT_CENTER, 0, clNavy); }},
    };
    y = 106;
    x = 8;
    for (const auto& [name, fn] : glows) {
        // These boxes have no frame, and their labels start 6 pixels below, which leaves room for
        // a glow to spread. The reflection cell gives its text only the top 14 rows and keeps the
        // lower half for the mirror image.
        const TRect r{x, y, x + 70, y + 28};
        fn(r);
        Label(c, x, y + 34, 80, name);
        x += 86;
    }
}

// Button content: an image list glyph in the four layouts, a strip glyph, markers, the down shift.
void DrawButtonContent(TCanvas* c)
{
    // Made without an owner, so this function must free it itself, after the last cell that draws
    // from it.
    TImageList* list = new TImageList(nullptr);
    TBitmap icon;
    icon.SetPixelFormat(pf32bit);
    icon.SetSize(16, 16);
    // Pixels are written as 32-bit values, which needs the pf32bit format set above. Every fifth
    // diagonal is fully transparent and the rest opaque: ix = 1, iy = 2 gives 0xFF108020. The
    // largest product, 15 * 16 = 240, still fits its byte.
    for (int iy = 0; iy < 16; ++iy)
        for (int ix = 0; ix < 16; ++ix)
            reinterpret_cast<uint32_t*>(icon.ScanLine(iy))[ix] =
                (ix + iy) % 5 == 0 ? 0 : 0xFF000000u | uint32_t((ix * 16) << 16) | uint32_t(iy * 16) | 0x8000u;
    list->Add(&icon, nullptr);
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    strip.SetSize(48, 12);
    Fill(strip.Canvas(), TRect{0, 0, 48, 12}, clWhite);
    // Three glyphs at a 16-pixel step, 4, 7 and 10 pixels wide, the middle one green, so the
    // picture shows which of them was drawn.
    for (int g = 0; g < 3; ++g)
        Fill(strip.Canvas(), TRect{g * 16 + 3, 2, g * 16 + 3 + 4 + g * 3, 10}, g == 1 ? clGreen : clMaroon);
    int y = 158;
    int x = 4;
    const TbsButtonLayout layouts[4] = {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom};
    const char* layoutNames[4] = {"GlyphLeft", "GlyphRight", "GlyphTop", "GlyphBottom"};
    for (int l = 0; l < 4; ++l) {
        const TRect r{x, y, x + 60, y + 44};
        Frame(c, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
        // Two flags are tried along with the layouts: the one after the list is on for the bottom
        // layout, the last one for the right layout. Index 0 is the icon added above.
        DrawImageAndText(c, r, -1, 2, layouts[l], "Go", 0, list, l == 3, true, l == 1, clRed);
        Label(c, x, y + 46, 70, layoutNames[l]);
        x += 66;
    }
    {
        const TRect r{x, y, x + 60, y + 44};
        Frame(c, TRect{r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
        DrawGlyphAndText(c, r, 4, 2, blGlyphLeft, "Strip", &strip, 3, 2, false, true, clBlue);
        Label(c, x, y + 46, 70, "StripGlyph");
        x += 66;
        const TRect m{x, y, x + 60, y + 44};
        Frame(c, TRect{m.Left - 1, m.Top - 1, m.Right + 1, m.Bottom + 1});
        // No image list and index -1, so there is no glyph to draw; the last flag is on, as in the
        // right-hand layout.
        DrawImageAndText(c, m, -1, 2, blGlyphLeft, "", -1, nullptr, false, true, true, clTeal);
        Label(c, x, y + 46, 70, "Marker");
    }
    list->Free();
}

// Marks, arrows, frames and the caption-button glyphs.
void DrawMarks(TCanvas* c)
{
    int y = 226;
    int x = 4;
    const std::pair<const char*, std::function<void(int, int)>> marks[] = {
        {"Focus", [&](int mx, int my) {
             // DrawDottedFocusRect takes no colour, so the canvas is given a known one first. The
             // two rectangles, 13 by 13 and 8 by 9, cover both odd and even sides.
             c->Font()->SetColor(clBlack);
             DrawDottedFocusRect(c, TRect{mx, my, mx + 13, my + 13});
             DrawDottedFocusRect(c, TRect{mx + 2, my + 2, mx + 10, my + 11});
         }},
        {"DropDown", [&](int mx, int my) { DrawDropDownArrow(c, TRect{mx, my, mx + 14, my + 14}, clBlack); }},
        {"Arrows", [&](int mx, int my) {
             // Goes through the kinds 1 to 4 side by side, 4 * 14 = 56 pixels, which stays inside
             // the 66-pixel step. The small arrows below have five kinds at 11 pixels, 55 in all.
             for (int k = 1; k <= 4; ++k)
                 DrawArrow(c, TRect{mx + (k - 1) * 14, my, mx + (k - 1) * 14 + 14, my + 14}, clBlack, k);
         }},
        {"SmallArrows", [&](int mx, int my) {
             for (int k = 1; k <= 5; ++k)
                 DrawSmallArrow(c, TRect{mx + (k - 1) * 11, my, mx + (k - 1) * 11 + 11, my + 14}, clBlack, k);
         }},
        {"Marks", [&](int mx, int my) {
             DrawRadioMark(c, mx + 1, my + 4, clBlack);
             DrawCheckMark(c, mx + 10, my + 3, clBlack);
             // The second frame lies one pixel inside the first, so together they make a two-pixel
             // edge.
             Draw3DFrame(c, TRect{mx + 20, my, mx + 34, my + 14}, clWhite, clGray);
             Draw3DFrame(c, TRect{mx + 21, my + 1, mx + 33, my + 13}, clSilver, clBlack);
         }},
    };
    for (const auto& [name, fn] : marks) {
        fn(x, y);
        Label(c, x, y + 16, 70, name);
        x += 66;
    }
    using TGlyph = void (*)(TCanvas*, int, int, TColor);
    // Plain function pointers suffice here, since these routines share one signature. Eight cells
    // of 54 pixels end at 436, again just inside the sheet.
    const std::pair<const char*, TGlyph> glyphs[] = {
        {"Close", DrawCloseGlyph},       {"SysMenu", DrawSysMenuGlyph},   {"Minimize", DrawMinimizeGlyph},
        {"Maximize", DrawMaximizeGlyph}, {"Restore", DrawRestoreGlyph},   {"RollDown", DrawRollDownGlyph},
        {"RollUp", DrawRollUpGlyph},     {"ToTray", DrawMinimizeToTrayGlyph},
    };
    y = 262;
    x = 4;
    for (const auto& [name, fn] : glyphs) {
        Frame(c, TRect{x, y, x + 15, y + 14});
        fn(c, x + 2, y + 2, clBlack);
        Label(c, x, y + 16, 54, name);
        x += 54;
    }
}

} // namespace

// Draws the whole sheet at its real size first and enlarges the finished pixels afterwards, so the
// zoom cannot affect what the routines draw.
int GlyphsCommand(const TOptions& o)
{
    if (!o.count("--out"))
        return Usage();
    int zoom = 1;
    // Accepts 1 to 16. The test for a number comes first, so the range is checked on a parsed
    // value. At 16 the output is already 7040 by 4800 pixels.
    if (o.count("--zoom") && (!TryStrToInt(o.at("--zoom"), zoom) || zoom < 1 || zoom > 16))
        return Usage();
    // Fixed, because the three drawing functions use fixed positions; the lowest labels end at 262
    // + 16 + 13 = 291.
    const int W = 440, H = 300;
    TBitmap base;
    base.SetPixelFormat(pf32bit);
    base.SetSize(W, H);
    TCanvas* c = base.Canvas();
    Fill(c, TRect{0, 0, W, H}, clWhite);
    UseTestFont(c, -11);
    // Each function starts at its own fixed rows, so none hands a position to the next. They do
    // share the canvas and the font set just above.
    DrawTextCells(c);
    DrawButtonContent(c);
    DrawMarks(c);

    TBitmap out;
    out.SetPixelFormat(pf32bit);
    out.SetSize(W * zoom, H * zoom);
    // The zoom is a whole number, so each pixel of base becomes an equal block; zoom 3 gives 3 by
    // 3 blocks on a 1320 by 900 picture.
    StretchBlt(out.Canvas()->Handle(), 0, 0, W * zoom, H * zoom, c->Handle(), 0, 0, W, H, SRCCOPY);
    SavePng(out, o.at("--out"), false);
    return 0;
}
