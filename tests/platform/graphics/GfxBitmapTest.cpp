/*
 * Draws through canvases and then reads back pixels, device context state and saved bytes to check
 * what reached them. Settings made on a pen, brush or font pass through the canvas into a GDI
 * device context, and drawing there changes the surface of the bitmap that owns the canvas. The
 * bitmap tests cover size, format, transparency, copies and threads; the canvas tests cover which
 * handles are selected, shared, kept or freed; the last one covers pictures and their files. A
 * canvas bound to a borrowed context has to be released before the objects that the context held
 * are deleted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "Codecs.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "GfxTestUtil.h"

namespace {

// Reads the stored pixel without going through the canvas. The value has red in bits 16 to 23, the
// reverse of a TColor: clRed is 0x000000FF as a colour and 0x00FF0000 here.
uint32_t Px(TBitmap& b, int x, int y) { return b.Surface()->GetPixelBGRA(x, y); }

TEST(GfxBitmap, SetSizeKeepsTheOverlap)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Handle(), 0u);
    b.SetSize(3, 2);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(0, 0, 3, 2));
    // The old 3 x 2 and new 5 x 1 areas share the first three pixels of row 0. Those stay red, and
    // columns 3 and 4 start as zero.
    b.SetSize(5, 1);
    EXPECT_EQ(Px(b, 2, 0), 0x00FF0000u);
    EXPECT_EQ(Px(b, 3, 0), 0u);
    // The canvas follows the new pixels.
    b.Canvas()->Pixels(4, 0);
    b.Canvas()->SetPixels(4, 0, clLime);
    EXPECT_EQ(Px(b, 4, 0), 0x0000FF00u);
    b.SetSize(0, 0);
    EXPECT_TRUE(b.Empty());
    // An empty bitmap still has a canvas, and reading a pixel outside its area gives -1 instead of
    // raising an error.
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), -1);
    EXPECT_THROW(b.SetSize(16385, 1), EOutOfResources);
    EXPECT_THROW(b.ScanLine(0), EListError);
    // Monochrome keeps its depth through resizing and reads back as 1 bpp.
    TBitmap m;
    // The depth is chosen while the bitmap is still empty, so SetSize has to use it instead of the
    // 32-bit default seen above.
    m.SetMonochrome(true);
    m.SetSize(10, 2);
    EXPECT_EQ(m.PixelFormat(), pf1bit);
    EXPECT_TRUE(m.Monochrome());
}

TEST(GfxBitmap, SizingForOverwriteGivesZeroPaddingAndTheSameFile)
{
    // Whatever the memory held before, a bitmap sized for overwriting and then painted whole equals one
    // sized the usual way and painted the same: pixels, row padding and the file written from them.
    struct TCase {
        TPixelFormat Format;
        int W, H;
        bool FromOld;   // resized from an earlier size instead of from empty
    } cases[] = {
        {pf24bit, 1, 3, false}, {pf24bit, 2, 2, false}, {pf24bit, 3, 1, true}, {pf24bit, 5, 4, true},
        {pf32bit, 3, 2, false}, {pf32bit, 7, 3, true},  {pf8bit, 5, 2, true},   {pf1bit, 9, 2, false},
    };
    // BMP rows are padded to four bytes. The 24-bit widths 1, 2, 3 and 5 need 1, 2, 3 and 1
    // padding bytes, the 8-bit width 5 needs 3 and the 1-bit width 9 needs 2, while 32-bit rows
    // need none.
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.Format) << ", " << c.W << " x " << c.H);
        // Returns the saved file as bytes, because comparing pixels alone would miss differences
        // in the row padding.
        auto paint = [&](bool overwrite) {
            // Freed memory full of a pattern is what a new surface most likely gets.
            for (int i = 0; i < 4; ++i) {
                // Each block is freed at the end of its pass. The four heights give slightly
                // different sizes around that of the coming surface.
                std::vector<uint8_t> junk(TSurface::RowBytes(c.W, 32) * size_t(c.H + i), uint8_t(0xA5));
                (void)junk;
            }
            TBitmap b;
            b.SetPixelFormat(c.Format);
            // The earlier size is larger both ways, so the call under test has to shrink an
            // existing surface.
            if (c.FromOld)
                b.SetSize(c.W + 2, c.H + 1);
            if (overwrite)
                b.SetSizeForOverwrite(c.W, c.H);
            else
                b.SetSize(c.W, c.H);
            EXPECT_EQ(b.Width(), c.W);
            EXPECT_EQ(b.Height(), c.H);
            EXPECT_EQ(b.PixelFormat(), c.Format);
            b.Canvas()->Brush()->SetColor(clWhite);
            b.Canvas()->FillRect(Rect(0, 0, c.W, c.H));
            b.Canvas()->Pixels(0, 0);
            TMemoryStream out;
            b.SaveToStream(&out);
            return std::vector<uint8_t>(static_cast<const uint8_t*>(out.Memory()),
                                        static_cast<const uint8_t*>(out.Memory()) + out.Size());
        };
        EXPECT_EQ(paint(true), paint(false));
    }
    // An unchanged size keeps the pixels; a zero side empties the bitmap.
    TBitmap b;
    b.SetSize(2, 2);
    b.Canvas()->SetPixels(1, 1, clRed);
    b.SetSizeForOverwrite(2, 2);
    EXPECT_EQ(Px(b, 1, 1), 0x00FF0000u);
    b.SetSizeForOverwrite(0, 3);
    EXPECT_TRUE(b.Empty());
    EXPECT_THROW(b.SetSizeForOverwrite(16385, 1), EOutOfResources);
}

TEST(GfxBitmap, PixelFormatConversions)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 1);
    // Writes the 24-bit row directly in blue, green, red order, which is why 0, 0, 255 is red.
    uint8_t* row = b.ScanLine(0);
    const uint8_t px[9] = {0, 0, 0, 200, 200, 200, 0, 0, 255};   // black, light grey, red
    std::copy(px, px + 9, row);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(Px(b, 2, 0), 0x00FF0000u);   // widening gives alpha 0
    TBitmap g;
    // Works on a copy, so that b stays 32-bit and the 1-bit conversion below does not start from
    // reduced colours.
    g.Assign(&b);
    g.SetPixelFormat(pf8bit);
    EXPECT_EQ(g.Surface()->Palette().size(), 256u);
    // The cube has 216 entries with steps of 51 per channel, so full red is matched exactly.
    EXPECT_EQ(Px(g, 2, 0), 0x00FF0000u);   // red is in the 6x6x6 cube
    TBitmap m;
    m.Assign(&b);
    m.SetPixelFormat(pf1bit);
    // Black has luminance 0 and gives index 0, grey 200 passes 128 and gives 1, and red weighs in
    // at about 76 and gives 0.
    EXPECT_EQ(m.Surface()->GetIndex(0, 0), 0u);
    EXPECT_EQ(m.Surface()->GetIndex(1, 0), 1u);   // luminance >= 128
    EXPECT_EQ(m.Surface()->GetIndex(2, 0), 0u);
}

TEST(GfxBitmap, TransparentDrawAutoAndFixed)
{
    TBitmap src;
    src.SetSize(2, 2);
    src.Canvas()->Brush()->SetColor(clBlue);
    src.Canvas()->FillRect(Rect(0, 0, 2, 2));
    // The one red pixel is at the top right, so the bottom-left pixel that decides the automatic
    // colour stays blue.
    src.Canvas()->SetPixels(1, 0, clRed);
    src.SetTransparent(true);
    TBitmap dst;
    dst.SetSize(4, 4);
    dst.Canvas()->Brush()->SetColor(clWhite);
    dst.Canvas()->FillRect(Rect(0, 0, 4, 4));
    // tmAuto: the bottom-left pixel's colour (blue) is transparent; scaled by the stretch mapping.
    dst.Canvas()->StretchDraw(Rect(0, 0, 4, 4), &src);
    // At double size the red pixel covers columns 2 and 3 of rows 0 and 1. Point (2, 1) is
    // therefore red, and the other two points keep the white background.
    EXPECT_EQ(Px(dst, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Px(dst, 2, 1), 0x00FF0000u);
    EXPECT_EQ(Px(dst, 3, 3), 0x00FFFFFFu);
    // Setting a colour also changes the mode to tmFixed. The roles swap: blue is now drawn and red
    // left out.
    src.SetTransparentColor(clRed);
    EXPECT_EQ(src.TransparentMode(), tmFixed);
    dst.Canvas()->FillRect(Rect(0, 0, 4, 4));
    // Source (0, 0) lands on (1, 1) and shows blue. The red source pixel (1, 0) falls on (2, 1),
    // which stays white.
    dst.Canvas()->Draw(1, 1, &src);
    EXPECT_EQ(Px(dst, 1, 1), 0x000000FFu);
    EXPECT_EQ(Px(dst, 2, 1), 0x00FFFFFFu);
}

TEST(GfxBitmap, AssignMaskAndResources)
{
    TBitmap a;
    a.SetSize(2, 1);
    a.Canvas()->SetPixels(0, 0, clFuchsia);
    TBitmap b;
    b.Assign(&a);
    a.Canvas()->SetPixels(0, 0, clBlack);
    EXPECT_EQ(Px(b, 0, 0), 0x00FF00FFu);   // a deep copy
    // Replaces the bitmap by its own mask: index 1 where the pixel had the given colour, 0
    // elsewhere. The second pixel was never painted, so it does not match.
    b.Mask(clFuchsia);
    EXPECT_EQ(b.PixelFormat(), pf1bit);
    EXPECT_EQ(b.Surface()->GetIndex(0, 0), 1u);
    EXPECT_EQ(b.Surface()->GetIndex(1, 0), 0u);
    b.Assign(nullptr);
    EXPECT_TRUE(b.Empty());

    TMemoryStream m;
    a.SaveToStream(&m);
    // Static, so the bytes outlive the test: the registration receives a pointer into them.
    static TBytes data;
    data.assign(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size());
    RegisterResource("TESTBMP", data.data(), data.size());
    TBitmap r;
    // Registered in upper case and asked for in lower case, so the lookup must ignore case.
    r.LoadFromResourceName("testbmp");
    EXPECT_EQ(r.Width(), 2);
    try {
        r.LoadFromResourceName("NOPE");
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource NOPE not found");
    }
    TPen pen;
    // A pen is no source for a picture, and Assign reports that as a conversion error.
    EXPECT_THROW(r.Assign(&pen), EConvertError);
}

TEST(GfxBitmap, WorkersDrawUnderTheCanvasLock)
{
    TBitmap shared;
    shared.SetSize(64, 64);
    shared.Canvas()->Handle();   // made once, before the workers share it
    std::vector<std::thread> threads;
    // Workers count mismatches here, and the total is checked after they have been joined.
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            TBitmap own;
            // Widths run from 32 to 39, so the 32 x 16 rectangle filled below fits in each bitmap.
            own.SetSize(32 + t, 16);
            for (int i = 0; i < 50; ++i) {
                own.Canvas()->Lock();
                // The colour is different for each worker and round, so a brush or pixel mixed up
                // between threads shows as a mismatch.
                own.Canvas()->Brush()->SetColor(TColor(RGB(t, i, 1)));
                own.Canvas()->FillRect(Rect(0, 0, 32, 16));
                if (own.Canvas()->Pixels(5, 5) != TColor(RGB(t, i, 1)))
                    ++bad;
                own.Canvas()->Unlock();
                // The lock must span all three drawing steps. The pen colour and the current
                // position belong to the shared canvas, and another worker could change them
                // between two calls.
                shared.Canvas()->Lock();
                shared.Canvas()->Pen()->SetColor(TColor(RGB(t, 0, 0)));
                shared.Canvas()->MoveTo(0, t);
                shared.Canvas()->LineTo(64, t);
                shared.Canvas()->Unlock();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    // Worker 3 drew row 3 with RGB(3, 0, 0), which reads as 0x00030000. No other worker touches
    // that row.
    EXPECT_EQ(Px(shared, 10, 3), 0x00030000u);
    // Succeeds only if the workers have released their locks; the lock taken here is given back at
    // once.
    EXPECT_TRUE(shared.Canvas()->TryLock());
    shared.Canvas()->Unlock();
}

TEST(GfxCanvas, ToolsAndModesFollowTheCanvas)
{
    TBitmap b;
    b.SetSize(6, 4);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, 6, 4));
    // The handle is fetched once and kept. The checks after it show that tool changes reach this
    // same context without any drawing in between.
    HDC dc = c->Handle();
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    c->Brush()->SetStyle(bsClear);
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    c->Brush()->SetColor(clBtnFace);       // a colour makes the brush solid again
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // The background colour follows the brush, with the system colour clBtnFace already turned
    // into its RGB value.
    EXPECT_EQ(GetBkColor(dc), RGB(212, 208, 200));
    c->Pen()->SetMode(pmXor);
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    c->Pen()->SetMode(pmCopy);
    c->Pen()->SetColor(clBlack);
    // A clear brush makes Rectangle draw its outline alone, so the interior stays white for the
    // frame that follows.
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, 6, 4);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), c->Pen()->Handle());
    TRect r = Rect(1, 1, 5, 3);
    // The right and bottom edges are exclusive, so the frame covers columns 1 to 4 and rows 1 to
    // 2. The rectangle shrinks by 1 on each side and ends with no height. Red wins at the
    // top-right and bottom-left corners, as the checks at (4, 1) and (1, 2) show.
    Frame3D(c, r, clBlack, clRed, 1);
    EXPECT_EQ(r, Rect(2, 2, 4, 2));
    EXPECT_EQ(c->Pixels(1, 1), clBlack);
    EXPECT_EQ(c->Pixels(4, 1), clRed);
    EXPECT_EQ(c->Pixels(1, 2), clRed);
    EXPECT_EQ(c->ClipRect(), Rect(0, 0, 6, 4));
}

TEST(GfxCanvas, CopyRectUsesTheStretchMappingAndCopyMode)
{
    TTestDC src(3, 1);
    src.CoordCode(0);
    TBitmap from;
    from.SetSize(3, 1);
    BitBlt(from.Canvas()->Handle(), 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY);
    TBitmap to;
    to.SetSize(5, 1);
    // The destination runs from 5 to 0, which mirrors the copy. Three columns stretched to five
    // give 0, 0, 1, 1, 2, and reversed 2, 1, 1, 0, 0.
    to.Canvas()->CopyRect(Rect(5, 0, 0, 1), from.Canvas(), Rect(0, 0, 3, 1));
    std::vector<int> cols;
    for (int x = 0; x < 5; ++x)
        cols.push_back(int((Px(to, x, 0) >> 16) & 0xFF));
    EXPECT_EQ(cols, (std::vector<int>{2, 1, 1, 0, 0}));
    // DSTINVERT ignores the source and inverts the destination: 0x020000 becomes 0xFDFFFF. The
    // comparison masks out the top byte.
    to.Canvas()->SetCopyMode(DSTINVERT);
    to.Canvas()->CopyRect(Rect(0, 0, 1, 1), from.Canvas(), Rect(0, 0, 1, 1));
    EXPECT_EQ(Px(to, 0, 0) & 0xFFFFFF, ~uint32_t(0x020000) & 0xFFFFFF);
}

TEST(GfxCanvas, BrushCopyReplacesOneColour)
{
    TBitmap src;
    src.SetSize(2, 1);
    src.Canvas()->SetPixels(0, 0, clFuchsia);
    src.Canvas()->SetPixels(1, 0, clNavy);
    TBitmap dst;
    dst.SetSize(2, 1);
    dst.Canvas()->Brush()->SetColor(clYellow);
    // The fuchsia pixel takes the colour of the destination's brush, and the navy one is copied as
    // it is.
    dst.Canvas()->BrushCopy(Rect(0, 0, 2, 1), &src, Rect(0, 0, 2, 1), clFuchsia);
    EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clYellow);
    EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clNavy);
}

TEST(GfxCanvas, ForeignDCAndEvents)
{
    TTestDC d(3, 3);
    TControlCanvas c;
    // The context is borrowed. It is declared before the canvas, so the canvas goes first.
    c.SetHandle(d.DC);
    int changing = 0, changed = 0;
    c.OnChanging = TNotifyEvent::FromCallable([&](TObject*) { ++changing; });
    c.OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changed; });
    c.Brush()->SetColor(clRed);
    c.FillRect(Rect(0, 0, 3, 3));
    EXPECT_EQ(d.Px(1, 1), 0x00FF0000u);
    // One call each: FillRect raises both events once, while setting the brush colour before it
    // raises neither.
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    // Setting the handle to 0 lets go of the context, which gets back the brush it had before
    // binding.
    c.SetHandle(0);
    EXPECT_EQ(GetCurrentObject(d.DC, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

TEST(GfxCanvas, ToolsWithStockValuesShareTheStockObjects)
{
    // A tool whose values a stock object has takes that object: same GetObject answer as a handle made
    // for the values, never deleted; other values make (and free) a handle of their own.
    constexpr int Own = -1, AnyStock = -2;
    struct TCase {
        const char* Name;
        std::function<void(TCanvas&)> Set;
        UINT Type;
        int Stock;                         // the stock object expected, or Own / AnyStock
        // Left null for the clear brush, in which case the comparison below is skipped.
        std::function<HGDIOBJ()> Made;     // the same values made into a handle of their own
    } cases[] = {
        {"default pen", [](TCanvas&) {}, OBJ_PEN, BLACK_PEN, [] { return CreatePen(PS_SOLID, 1, 0); }},
        {"white pen", [](TCanvas& c) { c.Pen()->SetColor(clWhite); }, OBJ_PEN, WHITE_PEN,
         [] { return CreatePen(PS_SOLID, 1, RGB(255, 255, 255)); }},
        {"clear pen", [](TCanvas& c) { c.Pen()->SetStyle(psClear); }, OBJ_PEN, NULL_PEN,
         [] { return CreatePen(PS_NULL, 1, 0); }},
        {"inside frame pen", [](TCanvas& c) { c.Pen()->SetStyle(psInsideFrame); }, OBJ_PEN, BLACK_PEN,
         [] { return CreatePen(PS_INSIDEFRAME, 1, 0); }},
        {"wide pen", [](TCanvas& c) { c.Pen()->SetWidth(2); }, OBJ_PEN, Own, [] { return CreatePen(PS_SOLID, 2, 0); }},
        {"red pen", [](TCanvas& c) { c.Pen()->SetColor(clRed); }, OBJ_PEN, Own,
         [] { return CreatePen(PS_SOLID, 1, RGB(255, 0, 0)); }},
        {"dashed pen", [](TCanvas& c) { c.Pen()->SetStyle(psDash); }, OBJ_PEN, Own, [] { return CreatePen(PS_DASH, 1, 0); }},
        {"default brush", [](TCanvas&) {}, OBJ_BRUSH, WHITE_BRUSH, [] { return CreateSolidBrush(RGB(255, 255, 255)); }},
        {"grey brush", [](TCanvas& c) { c.Brush()->SetColor(TColor(RGB(128, 128, 128))); }, OBJ_BRUSH, GRAY_BRUSH,
         [] { return CreateSolidBrush(RGB(128, 128, 128)); }},
        {"button face brush", [](TCanvas& c) { c.Brush()->SetColor(clBtnFace); }, OBJ_BRUSH, AnyStock,
         [] { return CreateSolidBrush(RGB(212, 208, 200)); }},
        {"clear brush", [](TCanvas& c) { c.Brush()->SetStyle(bsClear); }, OBJ_BRUSH, NULL_BRUSH, nullptr},
        {"odd brush", [](TCanvas& c) { c.Brush()->SetColor(TColor(RGB(1, 2, 3))); }, OBJ_BRUSH, Own,
         [] { return CreateSolidBrush(RGB(1, 2, 3)); }},
        {"hatched brush", [](TCanvas& c) { c.Brush()->SetStyle(bsCross); }, OBJ_BRUSH, Own,
         [] { return CreateHatchBrush(HS_CROSS, RGB(255, 255, 255)); }},
        {"default font", [](TCanvas&) {}, OBJ_FONT, DEFAULT_GUI_FONT, [] { return CreateFontIndirect(TFont().GetLogFont()); }},
        {"bold font", [](TCanvas& c) { c.Font()->SetStyle({fsBold}); }, OBJ_FONT, Own, [] {
             // Starts from a default TFont and makes the same change, so the remaining font values
             // agree with those of the canvas font.
             TFont f;
             f.SetStyle({fsBold});
             return CreateFontIndirect(f.GetLogFont());
         }},
        {"other face", [](TCanvas& c) { c.Font()->SetName("Verdana"); }, OBJ_FONT, Own, [] {
             TFont f;
             f.SetName("Verdana");
             return CreateFontIndirect(f.GetLogFont());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Kept outside the block so that the handle can be examined once the bitmap and its tools
        // are gone. GetObjectType returns 0 for a handle that has been deleted.
        HGDIOBJ h = 0;
        {
            TBitmap b;
            b.SetSize(4, 4);
            TCanvas& canvas = *b.Canvas();
            c.Set(canvas);
            canvas.Refresh();
            h = GetCurrentObject(canvas.Handle(), c.Type);
            EXPECT_EQ(h, c.Type == OBJ_PEN    ? canvas.Pen()->Handle()
                         : c.Type == OBJ_FONT ? canvas.Font()->Handle()
                                              : canvas.Brush()->Handle());
            // Stock numbers start at 0, so the negative Own and AnyStock values skip this check.
            // AnyStock does not name the object; that it is shared shows when it is still alive at
            // the end.
            if (c.Stock >= 0) {
                EXPECT_EQ(h, GetStockObject(c.Stock));
            }
            if (c.Made) {
                HGDIOBJ made = c.Made();
                // LOGFONT is the largest of the structures returned for pens, brushes and fonts,
                // so one size serves them all. The buffers start as zeros, and bytes beyond a
                // smaller structure compare equal.
                std::vector<uint8_t> got(sizeof(LOGFONT)), want(sizeof(LOGFONT));
                EXPECT_EQ(GetObject(h, int(got.size()), got.data()), GetObject(made, int(want.size()), want.data()));
                EXPECT_EQ(got, want);
                DeleteObject(made);
            }
        }
        // The canvas and its tools are gone: their own handles with them, stock objects stay.
        EXPECT_EQ(GetObjectType(h), c.Stock == Own ? 0u : DWORD(c.Type));
    }
}

TEST(GfxCanvas, AToolKeepsItsHandleThroughChangesTheHandleDoesNotHold)
{
    // Every change is announced; only those the handle stands for make a new one.
    struct TCase {
        const char* Name;
        std::function<void(TFont&, TPen&)> Change;
        // Tells whether the change must replace the handle. Where it must not, the old handle has
        // to stay the same and alive.
        bool NewFont, NewPen;
    } cases[] = {
        {"font colour", [](TFont& f, TPen&) { f.SetColor(clRed); }, false, false},
        {"font height", [](TFont& f, TPen&) { f.SetHeight(-20); }, true, false},
        {"font style", [](TFont& f, TPen&) { f.SetStyle({fsItalic}); }, true, false},
        {"equal font assigned", [](TFont& f, TPen&) { TFont g; g.SetName("Verdana"); f.Assign(&g); }, false, false},
        {"font assigned, other colour", [](TFont& f, TPen&) { TFont g; g.SetName("Verdana"); g.SetColor(clLime); f.Assign(&g); }, false, false},
        {"font assigned, other face", [](TFont& f, TPen&) { TFont g; f.Assign(&g); }, true, false},
        {"pen mode", [](TFont&, TPen& p) { p.SetMode(pmXor); }, false, false},
        {"pen colour", [](TFont&, TPen& p) { p.SetColor(clBlue); }, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFont font;
        // A stock object is never deleted, so with default values the check that the old handle
        // was freed could not work. The red pen avoids stock values in the same way.
        font.SetName("Verdana");   // not a stock object's values
        TPen pen;
        pen.SetColor(clRed);
        int changes = 0;
        font.OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
        // Both tools share one counter, so a total of 1 also shows that the untouched tool
        // announced nothing.
        pen.OnChange = font.OnChange;
        // Fetching the handles first forces them to be made, otherwise there would be nothing to
        // compare with after the change.
        const HFONT f0 = font.Handle();
        const HPEN p0 = pen.Handle();
        c.Change(font, pen);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(font.Handle() != f0, c.NewFont);
        EXPECT_EQ(pen.Handle() != p0, c.NewPen);
        EXPECT_EQ(GetObjectType(f0), c.NewFont ? 0u : DWORD(OBJ_FONT));
        // The handle holds the font's values.
        LOGFONT lf;
        // Stops the test if the call fails, because lf is not initialised and must not be compared
        // then.
        ASSERT_EQ(GetObject(font.Handle(), sizeof lf, &lf), int(sizeof lf));
        const LOGFONT want = font.GetLogFont();
        EXPECT_STREQ(lf.lfFaceName, want.lfFaceName);
        EXPECT_EQ(lf.lfHeight, want.lfHeight);
        EXPECT_EQ(lf.lfItalic, want.lfItalic);
    }
}

TEST(GfxCanvas, LettingGoOfADCPutsItsObjectsBack)
{
    TTestDC d(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HFONT font = CreateFontIndirect(LOGFONT{});
    // These objects do not come from the canvas. They are put into the context before binding so
    // that their return can be recognised later.
    SelectObject(d.DC, pen);
    SelectObject(d.DC, font);
    SetBkMode(d.DC, TRANSPARENT);
    {
        TControlCanvas c;
        c.SetHandle(d.DC);
        // Binding selects every tool with its colours and modes, over what the DC had.
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_PEN), c.Pen()->Handle());
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_FONT), c.Font()->Handle());
        EXPECT_EQ(GetBkMode(d.DC), OPAQUE);
        // A mode changed behind the canvas's back is set again by its next drawing.
        SetBkMode(d.DC, TRANSPARENT);
        SetTextColor(d.DC, RGB(1, 2, 3));
        c.Font()->SetColor(clRed);
        c.TextOut(0, 0, "x");
        EXPECT_EQ(GetBkMode(d.DC), OPAQUE);
        // Text drawing puts the font colour back into the context, over the one set directly
        // above.
        EXPECT_EQ(GetTextColor(d.DC), RGB(255, 0, 0));
        c.Pen()->SetColor(clLime);
        c.Pen()->SetMode(pmXor);
        c.LineTo(3, 3);
        EXPECT_EQ(GetROP2(d.DC), R2_XORPEN);
        EXPECT_NE(GetCurrentObject(d.DC, OBJ_PEN), pen);
        c.SetHandle(0);
        // The objects the DC held before come back; its colours and modes stay as the canvas left them.
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_PEN), pen);
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_FONT), font);
        // No brush was selected before binding, so the default white brush is what comes back.
        EXPECT_EQ(GetCurrentObject(d.DC, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(GetROP2(d.DC), R2_XORPEN);
    }
    // GDI objects must not be deleted while a context has them selected, so stock objects take
    // their place first.
    SelectObject(d.DC, GetStockObject(BLACK_PEN));
    SelectObject(d.DC, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(pen);
    DeleteObject(font);
}

TEST(GfxPicture, GraphicsAndExtensions)
{
    TPicture p;
    int changes = 0;
    p.OnChange = TNotifyEvent::FromCallable([&](TObject*) { ++changes; });
    // The picture starts empty, so asking for its bitmap makes one. That and the resizing must
    // announce at least two changes.
    p.Bitmap()->SetSize(4, 2);
    EXPECT_EQ(p.Width(), 4);
    EXPECT_GE(changes, 2);
    std::string dir = std::string(TEST_BINARY_DIR) + "/gfx_picture";
    std::filesystem::create_directories(dir);
    p.SaveToFile(dir + "/a.BMP");
    TPicture q;
    q.LoadFromFile(dir + "/a.BMP");
    EXPECT_EQ(q.Height(), 2);
    // The extension decides which graphic class is made, and .BMP in upper case still leads to a
    // bitmap.
    EXPECT_NE(dynamic_cast<TBitmap*>(q.Graphic()), nullptr);
    try {
        // This test writes no such file, yet the error names the extension, so that is checked
        // before the file is opened. The picture loaded earlier stays, as the height check below
        // shows.
        q.LoadFromFile(dir + "/a.xyz");
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.xyz)");
    }
    EXPECT_EQ(q.Height(), 2);
    TPicture r;
    // The copy gets a graphic object of its own, so the two pictures do not share one.
    r.Assign(&q);
    EXPECT_NE(r.Graphic(), q.Graphic());
    EXPECT_EQ(r.Width(), 4);
    TBitmap b;
    // A bitmap also accepts a picture as its source and takes over the graphic inside it.
    b.Assign(&r);
    EXPECT_EQ(b.Width(), 4);
}

} // namespace
