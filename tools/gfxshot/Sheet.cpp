/*
 * Draws one test picture that exercises the canvas and the GDI calls beneath it: lines, shapes,
 * raster operations, stretching, blending, regions, icons, text and patterns. RenderSheet sizes
 * the bitmap to a grid of four by four cells, walks a table of drawing functions, hands each the
 * inner corner of its cell and then writes the name below. The functions share one canvas, so pen
 * and brush are reset before each of them. Anything else a function changes, such as the clip or
 * the window origin, it has to put back itself.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "Exceptions.h"
#include "GfxShot.h"
#include "Graphics.h"
#include "Icon.h"
#include "ImgList.h"
#include "PngImage.h"
#include "TextEngine.h"

namespace {

constexpr int CellW = 120, CellH = 90;

// Cells count row by row, four to a row. Cell 5 gives x = 120 and y = 90, so its text box runs
// from (122, 166) to (238, 179), one pixel above the next row. The clear brush keeps the text from
// painting a box behind itself, and DT_NOPREFIX keeps an ampersand in a name literal.
void Label(TCanvas* c, int cell, const char* text)
{
    int x = (cell % 4) * CellW, y = (cell / 4) * CellH;
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clBlack);
    TRect r = Bounds(x + 2, y + 76, CellW - 4, 13);
    DrawText(c->Handle(), text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
}

// The same cell arithmetic as Label, moved in by 6 pixels: cell 5 starts at (126, 96). From there
// a part has about 114 by 70 pixels before it meets the next column or its own label.
TPoint Origin(int cell) { return TPoint{(cell % 4) * CellW + 6, (cell / 4) * CellH + 6}; }

void Lines(TCanvas* c, TPoint o)
{
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    for (int i = 0; i < 5; ++i) {
        c->Pen()->SetStyle(styles[i]);
        c->Pen()->SetColor(i % 2 ? clNavy : clBlack);
        c->MoveTo(o.X, o.Y + i * 6);
        c->LineTo(o.X + 100, o.Y + i * 6 + 3);
    }
    // The loop above ends on psDashDotDot, so the style goes back to solid before the widths are
    // compared.
    c->Pen()->SetStyle(psSolid);
    for (int w = 1; w <= 4; ++w) {
        c->Pen()->SetWidth(w);
        c->Pen()->SetColor(clMaroon);
        c->MoveTo(o.X + w * 18, o.Y + 34);
        c->LineTo(o.X + w * 18 + 10, o.Y + 66);
    }
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(clGreen);
    // Twelve spokes, 30 degrees apart, cover all octants. y grows downwards, so a = 3 points down,
    // to (95, 66) from the origin; rounding instead of truncating keeps opposite spokes the same
    // length.
    for (int a = 0; a < 12; ++a) {
        double t = a * 3.14159265358979 / 6;
        c->MoveTo(o.X + 95, o.Y + 50);
        c->LineTo(o.X + 95 + int(std::lround(16 * std::cos(t))), o.Y + 50 + int(std::lround(16 * std::sin(t))));
    }
}

void Shapes(TCanvas* c, TPoint o)
{
    c->Pen()->SetColor(clBlack);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clYellow);
    c->Rectangle(o.X, o.Y, o.X + 40, o.Y + 30);
    c->Brush()->SetColor(clAqua);
    c->Ellipse(o.X + 50, o.Y, o.X + 105, o.Y + 30);
    c->Brush()->SetColor(clFuchsia);
    TPoint star[10];
    // Even points lie on radius 22 and odd ones on radius 9, 36 degrees apart, which makes a
    // five-pointed star. Starting at -90 degrees puts the first point straight up, at (30, 33)
    // from the origin.
    for (int i = 0; i < 10; ++i) {
        double t = -3.14159265358979 / 2 + i * 3.14159265358979 / 5;
        double r = i % 2 ? 9 : 22;
        star[i] = TPoint{o.X + 30 + int(std::lround(r * std::cos(t))), o.Y + 55 + int(std::lround(r * std::sin(t)))};
    }
    c->Polygon(star, 10);
    c->Brush()->SetStyle(bsDiagCross);
    c->Brush()->SetColor(clBlue);
    c->Ellipse(o.X + 62, o.Y + 36, o.X + 104, o.Y + 68);
    c->Brush()->SetStyle(bsSolid);
}

void Rops(TCanvas* c, TPoint o)
{
    // Each operation gets a 16 by 16 square, six to a row in steps of 18 and 30 pixels; index 7
    // lands at (18, 30).
    const DWORD rops[12] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY,
                            MERGEPAINT, PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS};
    TBitmap src;
    src.SetSize(16, 16);
    src.Canvas()->Brush()->SetColor(clRed);
    // The source is red above and blue below, while the destination is grey on the left and white
    // on the right. Each square therefore shows the four combinations of source and destination at
    // once.
    src.Canvas()->FillRect(Rect(0, 0, 16, 8));
    src.Canvas()->Brush()->SetColor(clBlue);
    src.Canvas()->FillRect(Rect(0, 8, 16, 16));
    // PATCOPY and PATINVERT take their pattern from the brush of the destination canvas, so this
    // colour shows in those squares. The FillRect calls below name their own brushes and leave it
    // selected.
    c->Brush()->SetColor(clLime);
    for (int i = 0; i < 12; ++i) {
        int x = o.X + (i % 6) * 18, y = o.Y + (i / 6) * 30;
        TRect d = Bounds(x, y, 16, 16);
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        TRect left = Bounds(x, y, 8, 16);
        FillRect(c->Handle(), &left, gray);
        // The grey brush is created on each pass and must be deleted here; the white one is a
        // stock object and is not.
        DeleteObject(gray);
        TRect right = Bounds(x + 8, y, 8, 16);
        FillRect(c->Handle(), &right, HBRUSH(GetStockObject(WHITE_BRUSH)));
        BitBlt(c->Handle(), d.Left, d.Top, 16, 16, src.Canvas()->Handle(), 0, 0, rops[i]);
    }
}

void Stretch(TCanvas* c, TPoint o)
{
    TBitmap src;
    src.SetSize(8, 8);
    // Red grows with x and green with y, so a flipped or shifted copy is easy to see. The largest
    // step is 7 * 32 = 224, which fits a byte: pixel (7, 2) becomes 0xE04080. The cast needs rows
    // of four bytes per pixel.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(src.ScanLine(y))[x] = uint32_t((x * 32) << 16 | (y * 32) << 8 | 0x80);
    TCanvas* s = src.Canvas();
    c->CopyRect(Bounds(o.X, o.Y, 8, 8), s, Rect(0, 0, 8, 8));
    c->CopyRect(Bounds(o.X + 12, o.Y, 16, 16), s, Rect(0, 0, 8, 8));
    // Unequal factors: three times the width but one and a half times the height.
    c->CopyRect(Bounds(o.X + 32, o.Y, 24, 12), s, Rect(0, 0, 8, 8));
    c->CopyRect(Bounds(o.X + 60, o.Y, 4, 4), s, Rect(0, 0, 8, 8));
    // A left edge greater than the right one, or a top greater than the bottom, asks for a
    // mirrored copy, so these rectangles must not be normalised on the way.
    c->CopyRect(Rect(o.X + 16, o.Y + 24, o.X, o.Y + 40), s, Rect(0, 0, 8, 8));          // mirrored horizontally
    c->CopyRect(Rect(o.X + 20, o.Y + 40, o.X + 36, o.Y + 24), s, Rect(0, 0, 8, 8));     // vertically
    c->CopyRect(Rect(o.X + 56, o.Y + 56, o.X + 40, o.Y + 24), s, Rect(0, 0, 8, 8));     // both, scaled
    // 37 by 23 is no whole multiple of 8, so source pixels get uneven widths and the rounding of
    // the stretch shows.
    c->CopyRect(Bounds(o.X + 64, o.Y + 24, 37, 23), s, Rect(0, 0, 8, 8));
}

void Alpha(TCanvas* c, TPoint o)
{
    // A checkerboard of 13 by 8 squares lies underneath, so that partial transparency can be seen.
    for (int y = 0; y < 64; y += 8)
        for (int x = 0; x < 104; x += 8) {
            HBRUSH b = CreateSolidBrush(((x + y) / 8) % 2 ? RGB(200, 200, 200) : RGB(90, 90, 90));
            TRect r = Bounds(o.X + x, o.Y + y, 8, 8);
            FillRect(c->Handle(), &r, b);
            DeleteObject(b);
        }
    TBitmap glow;
    glow.SetSize(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            // Distance from the centre, scaled so that 24 pixels give 1. At (23, 23) d is about
            // 0.029, so a is 247 and green is 247 * 160 / 255 = 154. The corners lie beyond 1 and
            // get 0, fully transparent.
            double d = std::hypot(x - 23.5, y - 23.5) / 24;
            int a = d >= 1 ? 0 : int(255 * (1 - d));
            uint32_t r = uint32_t(a), g = uint32_t(a * 160 / 255), b = 0;   // premultiplied orange
            reinterpret_cast<uint32_t*>(glow.ScanLine(y))[x] = uint32_t(a) << 24 | r << 16 | g << 8 | b;
        }
    // AC_SRC_ALPHA expects colours already multiplied by their alpha, as the loop above stores
    // them. The constant 255 leaves them as they are; 128 in the second call fades the picture to
    // about half while it is also stretched.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(c->Handle(), o.X, o.Y + 8, 48, 48, glow.Canvas()->Handle(), 0, 0, 48, 48, bf);
    bf.SourceConstantAlpha = 128;
    AlphaBlend(c->Handle(), o.X + 52, o.Y + 4, 52, 56, glow.Canvas()->Handle(), 0, 0, 48, 48, bf);
}

void Regions(TCanvas* c, TPoint o)
{
    HRGN a = CreateRectRgn(o.X, o.Y, o.X + 60, o.Y + 40);
    HRGN b = CreateRectRgn(o.X + 30, o.Y + 20, o.X + 100, o.Y + 64);
    // CombineRgn writes into an existing region, so an empty one is created first to receive the
    // result.
    HRGN x = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(x, a, b, RGN_XOR);
    HBRUSH fill = CreateSolidBrush(RGB(120, 170, 230));
    FillRgn(c->Handle(), x, fill);
    // The XOR region leaves out the overlap from (30, 20) to (60, 40), and the frame follows that
    // inner edge too. The red fill below then covers exactly this gap.
    FrameRgn(c->Handle(), x, HBRUSH(GetStockObject(BLACK_BRUSH)), 1, 1);
    HRGN and_ = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(and_, a, b, RGN_AND);
    HBRUSH red = CreateSolidBrush(RGB(220, 60, 60));
    FillRgn(c->Handle(), and_, red);
    // All six handles were created here and are released together; the black brush is a stock
    // object and stays out of the list.
    for (HGDIOBJ h : {HGDIOBJ(a), HGDIOBJ(b), HGDIOBJ(x), HGDIOBJ(and_), HGDIOBJ(fill), HGDIOBJ(red)})
        DeleteObject(h);
}

void Focus(TCanvas* c, TPoint o)
{
    // Each rectangle sits 6 pixels inside the previous one, the last being 64 by 24 at (18, 18),
    // so their borders do not touch. That matters because DrawFocusRect draws by XOR.
    for (int i = 0; i < 4; ++i)
        c->DrawFocusRect(Bounds(o.X + i * 6, o.Y + i * 6, 100 - i * 12, 60 - i * 12));
    c->DrawFocusRect(Bounds(o.X + 30, o.Y + 26, 41, 9));
    c->DrawFocusRect(Bounds(o.X + 30, o.Y + 26, 41, 9));   // twice: unchanged
}

void Frames(TCanvas* c, TPoint o)
{
    TRect r = Bounds(o.X, o.Y, 30, 30);
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
    r = Bounds(o.X + 36, o.Y, 30, 30);
    Frame3D(c, r, clBlack, clRed, 3);
    const UINT edges[4] = {EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP};
    for (int i = 0; i < 4; ++i) {
        TRect e = Bounds(o.X + i * 26, o.Y + 38, 22, 26);
        DrawEdge(c->Handle(), &e, edges[i], BF_RECT);
    }
    TRect part = Bounds(o.X + 72, o.Y, 30, 30);
    // Only two sides are drawn, which shows how the edge ends where its neighbours are absent.
    DrawEdge(c->Handle(), &part, EDGE_RAISED, BF_LEFT | BF_BOTTOM);
}

void Icons(TCanvas* c, TPoint o)
{
    // The five standard icons have consecutive identifiers. A width and height of 0 without
    // DI_DEFAULTSIZE draw each at its own size. LoadIcon hands out shared icons, so they are not
    // destroyed.
    for (int i = 0; i < 5; ++i)
        DrawIconEx(c->Handle(), o.X + (i % 3) * 36, o.Y + (i / 3) * 36, LoadIcon(0, IDI_APPLICATION + i), 0, 0, 0, 0, DI_NORMAL);
}

void SmallIcons(TCanvas* c, TPoint o)
{
    for (int i = 0; i < 5; ++i) {
        HICON h = LoadIcon(0, IDI_APPLICATION + i);
        DrawIconEx(c->Handle(), o.X + i * 20, o.Y, h, 16, 16, 0, 0, DI_NORMAL);
        DrawIconEx(c->Handle(), o.X + i * 20, o.Y + 22, h, 20, 20, 0, 0, DI_NORMAL);   // scaled by the mapping
        // The copy is scaled once to 12 by 12 and then drawn at its own size, unlike the rows
        // above, which scale while drawing. It belongs to this function and is destroyed, while h
        // is shared.
        HICON copy = CopyImage(h, IMAGE_ICON, 12, 12, 0);
        DrawIconEx(c->Handle(), o.X + i * 20, o.Y + 48, copy, 0, 0, 0, 0, DI_NORMAL);
        DestroyIcon(copy);
    }
}

void Patterns(TCanvas* c, TPoint o)
{
    TBitmap tile;
    tile.SetSize(4, 4);
    tile.Canvas()->Brush()->SetColor(clYellow);
    tile.Canvas()->FillRect(Rect(0, 0, 4, 4));
    tile.Canvas()->SetPixels(0, 0, clRed);
    tile.Canvas()->SetPixels(2, 2, clBlue);
    c->Brush()->SetBitmap(&tile);
    // 30 is not a multiple of 4, so the last tile in each direction is cut after two pixels.
    c->FillRect(Bounds(o.X, o.Y, 30, 30));
    // The pattern comes off the brush before tile is destroyed at the end of the function.
    c->Brush()->SetBitmap(nullptr);
    // A transparent bitmap (fuchsia), drawn plain and stretched; BrushCopy replaces fuchsia by the brush.
    TBitmap sprite;
    sprite.SetSize(8, 8);
    sprite.Canvas()->Brush()->SetColor(clFuchsia);
    sprite.Canvas()->FillRect(Rect(0, 0, 8, 8));
    sprite.Canvas()->Brush()->SetColor(clGreen);
    sprite.Canvas()->Ellipse(1, 1, 7, 7);
    sprite.SetTransparent(true);
    c->Draw(o.X + 36, o.Y, &sprite);
    c->StretchDraw(Bounds(o.X + 48, o.Y, 24, 30), &sprite);
    // Left is 102 and right is 78, so the sprite is drawn mirrored, 24 pixels wide.
    c->StretchDraw(Rect(o.X + 102, o.Y, o.X + 78, o.Y + 30), &sprite);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clSkyBlue);
    c->BrushCopy(Bounds(o.X, o.Y + 36, 32, 32), &sprite, Rect(0, 0, 8, 8), clFuchsia);
    // Clipped drawing under a window origin.
    SaveDC(c->Handle());
    // Device position is logical position minus window origin, so logical (0, 0) now falls at (40,
    // 36) from the part's origin. The clip is given in the same logical units and cuts the 32
    // pixel high ellipse at 20.
    SetWindowOrgEx(c->Handle(), -(o.X + 40), -(o.Y + 36), nullptr);
    IntersectClipRect(c->Handle(), 0, 0, 60, 20);
    c->Brush()->SetColor(clPurple);
    c->Ellipse(0, 0, 60, 32);
    // Brings back the origin and the clip saved above; otherwise the label drawn next would be
    // shifted and clipped.
    RestoreDC(c->Handle(), -1);
}

void ImageLists(TCanvas* c, TPoint o)
{
    // The list has no owner, so it is freed by hand at the end.
    TImageList* list = new TImageList(nullptr);
    for (int i = 0; i < 5; ++i) {
        TIcon icon;
        icon.SetHandle(LoadIcon(0, IDI_APPLICATION + i));
        list->AddIcon(&icon);
    }
    for (int i = 0; i < 5; ++i) {
        // The three rows show the same images enabled, disabled, and blended by half with the
        // default colour.
        list->Draw(c, o.X + i * 20, o.Y, i, true);
        list->Draw(c, o.X + i * 20, o.Y + 22, i, false);
        ImageList_DrawEx(list->Handle(), i, c->Handle(), o.X + i * 20, o.Y + 44, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_BLEND50);
    }
    list->Free();
}

void TextSamples(TCanvas* c, TPoint o)
{
    c->Font()->SetColor(clNavy);
    c->Brush()->SetStyle(bsClear);
    TRect r = Bounds(o.X, o.Y, 104, 13);
    // Without DT_NOPREFIX the ampersand is not printed but underlines the c after it, unlike in
    // Label.
    DrawText(c->Handle(), "Ab &centre", -1, &r, DT_SINGLELINE | DT_CENTER);
    r = Bounds(o.X, o.Y + 16, 104, 13);
    DrawText(c->Handle(), "right 格式", -1, &r, DT_SINGLELINE | DT_RIGHT);
    r = Bounds(o.X, o.Y + 32, 104, 13);
    DrawText(c->Handle(), "an ellipsis of a long line", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    c->Brush()->SetColor(clInfoBk);
    r = Bounds(o.X, o.Y + 48, 104, 13);
    DrawText(c->Handle(), "opaque", -1, &r, DT_SINGLELINE);
    c->Font()->SetColor(clBlack);
}

void Hatches(TCanvas* c, TPoint o)
{
    const TBrushStyle styles[6] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
    c->Pen()->SetColor(clBlack);
    for (int i = 0; i < 6; ++i) {
        c->Brush()->SetStyle(styles[i]);
        c->Brush()->SetColor(clTeal);
        c->Rectangle(Bounds(o.X + (i % 3) * 36, o.Y + (i / 3) * 34, 32, 30));
    }
    c->Brush()->SetStyle(bsSolid);
}

} // namespace

void RenderSheet(TBitmap& sheet)
{
    sheet.SetSize(4 * CellW, 4 * CellH);
    TCanvas* c = sheet.Canvas();
    c->Font()->SetName("PlatformTest");
    c->Font()->SetHeight(11);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, sheet.Width(), sheet.Height()));
    // The order of this table fixes the cells: "text" has index 10 and goes to column 2, row 2.
    // Fourteen parts leave two of the sixteen cells empty; more than sixteen would need a taller
    // sheet.
    struct Part {
        const char* name;
        void (*draw)(TCanvas*, TPoint);
    } parts[] = {{"lines", Lines}, {"shapes", Shapes}, {"rops", Rops}, {"stretch", Stretch},
                 {"alpha", Alpha}, {"regions", Regions}, {"focus", Focus}, {"frames", Frames},
                 {"icons", Icons}, {"imagelist", ImageLists}, {"text", TextSamples}, {"hatches", Hatches},
                 {"small icons", SmallIcons}, {"patterns", Patterns}};
    int cell = 0;
    for (const Part& p : parts) {
        // Parts leave their own pen and brush settings behind, so each starts from the same black
        // pen and white brush and its picture does not depend on the part before it.
        c->Pen()->SetColor(clBlack);
        c->Pen()->SetWidth(1);
        c->Pen()->SetStyle(psSolid);
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clWhite);
        p.draw(c, Origin(cell));
        Label(c, cell, p.name);
        ++cell;
    }
}
