// Pixels shared between copies of a surface or a bitmap until one of them is written: every way of writing
// into one of two copies leaves the other as it was, whichever of the two is written; memory given out for
// writing later is never shared.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "Codecs.h"
#include "Graphics.h"
#include "GfxTestUtil.h"
#include "PngImage.h"

namespace {

// Pixel (x, y) is 0xFF000000 | x << 16 | y << 8 | tag.
uint32_t CodeAt(int x, int y, int tag) { return 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | uint32_t(tag); }

// A 32-bit top-down bitmap of coded pixels.
std::unique_ptr<TBitmap> Coded(int w, int h, int tag)
{
    auto b = std::make_unique<TBitmap>();
    TSurfacePtr s = TSurface::Create(w, h, 32, true);
    // Writing through the surface's ScanLine leaves it shareable, and the tests rely on this when
    // they assign a coded bitmap. The bitmap's own ScanLine would pin the surface, and later
    // copies would be made at once. Keep both sides within 256: a larger x or y would spill into
    // the next byte of the code. Pixel (2, 1) with tag 9 is 0xFF020109.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = CodeAt(x, y, tag);
    b->SetSurface(s);
    return b;
}

// The geometry, palette and every pixel byte of a surface, read without writing it.
std::string Snapshot(const TSurface& s)
{
    // The size goes first, so surfaces with equal bytes but different shapes compare unequal. The
    // order of rows in memory is not recorded; a test that cares must check TopDown itself.
    std::string out = std::to_string(s.Width()) + "x" + std::to_string(s.Height()) + "x" + std::to_string(s.BitCount()) + ":";
    for (const RGBQUAD& q : s.Palette())
        out += std::string(reinterpret_cast<const char*>(&q), sizeof q);
    // Whole strides are taken, so padding bytes count as well and must be set by whoever fills the
    // surface.
    for (int y = 0; y < s.Height(); ++y)
        out.append(reinterpret_cast<const char*>(s.ScanLine(y)), s.Stride());
    return out;
}

// "empty" can't equal the text of a real surface, which starts with its width.
std::string Snapshot(const TBitmap& b) { return b.Surface() ? Snapshot(std::as_const(*b.Surface())) : "empty"; }

// Draws on the bitmap's handle through a DC of its own.
void OnForeignDC(TBitmap& b, const std::function<void(HDC)>& draw)
{
    HDC dc = CreateCompatibleDC(0);
    // Drawing bypasses the bitmap's canvas, so the write has to be noticed below it, at the
    // handle.
    HGDIOBJ old = SelectObject(dc, b.Handle());
    draw(dc);
    // The bitmap is taken out of the DC before the DC goes, so it is not left selected anywhere.
    SelectObject(dc, old);
    DeleteDC(dc);
}

// One way of changing a bitmap. Write runs on a lone bitmap and on a shared one and the results
// are compared, so it must give the same result each time, and it must really change a coded 8 x
// 12 bitmap.
struct TBitmapWrite {
    const char* Name;
    std::function<void(TBitmap&)> Write;
};

const std::vector<TBitmapWrite>& BitmapWrites()
{
    static const std::vector<TBitmapWrite> writes = {
        {"scan line", [](TBitmap& b) { b.ScanLine(1)[4] ^= 0xFF; }},
        {"canvas fill", [](TBitmap& b) {
             // Covers just the pixels (1, 1) and (2, 1), as the right and bottom edges are
             // excluded.
             b.Canvas()->Brush()->SetColor(clRed);
             b.Canvas()->FillRect(Rect(1, 1, 3, 2));
         }},
        {"canvas pixel", [](TBitmap& b) { b.Canvas()->SetPixels(2, 0, clLime); }},
        {"canvas line", [](TBitmap& b) {
             b.Canvas()->MoveTo(0, 2);
             b.Canvas()->LineTo(4, 2);
         }},
        {"canvas text", [](TBitmap& b) {
             // With a clear brush the text cell is not filled, so the change comes from the
             // glyph's pixels alone.
             b.Canvas()->Brush()->SetStyle(bsClear);
             b.Canvas()->Font()->SetColor(clWhite);
             b.Canvas()->TextOut(0, 0, "W");
         }},
        {"copy within itself", [](TBitmap& b) { BitBlt(b.Canvas()->Handle(), 1, 0, 3, 3, b.Canvas()->Handle(), 0, 0, SRCCOPY); }},
        {"alpha blend onto it", [](TBitmap& b) {
             // The tag 0x40 differs from the target's 9, so the blend shows in the blue channel.
             auto src = Coded(2, 2, 0x40);
             BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
             AlphaBlend(b.Canvas()->Handle(), 1, 1, 2, 2, src->Canvas()->Handle(), 0, 0, 2, 2, bf);
         }},
        {"alpha blend within itself", [](TBitmap& b) {
             // Source rows 1 and 2 overlap target rows 0 and 1 in one surface: the same pixels are
             // read and written while the bitmap has to part from its copy.
             BLENDFUNCTION bf{AC_SRC_OVER, 0, 200, 0};
             AlphaBlend(b.Canvas()->Handle(), 1, 0, 3, 2, b.Canvas()->Handle(), 0, 1, 3, 2, bf);
         }},
        {"foreign DC on the handle", [](TBitmap& b) { OnForeignDC(b, [](HDC dc) { PatBlt(dc, 0, 0, 2, 2, BLACKNESS); }); }},
        {"DIB bits of the handle", [](TBitmap& b) {
             // The write goes through a raw pointer that no call sees, so the bitmap must have its
             // own pixels by the time the pointer is handed out.
             DIBSECTION ds;
             ASSERT_EQ(GetObject(b.Handle(), int(sizeof ds), &ds), int(sizeof ds));
             static_cast<uint8_t*>(ds.dsBm.bmBits)[0] ^= 0xFF;
         }},
        {"set size", [](TBitmap& b) { b.SetSize(5, 2); }},
        {"pixel format", [](TBitmap& b) { b.SetPixelFormat(pf24bit); }},
        {"mask", [](TBitmap& b) { b.Mask(TColor(PixelToColorRef(CodeAt(1, 1, 9) & 0xFFFFFF))); }},
        {"load from stream", [](TBitmap& b) {
             TMemoryStream m;
             Coded(2, 5, 0x33)->SaveToStream(&m);
             // Saving leaves the position at the end; without the rewind there would be nothing to
             // load.
             m.SetPosition(0);
             b.LoadFromStream(&m);
         }},
    };
    return writes;
}

// Runs each write three times over: on a bitmap that shares nothing, to learn the right result,
// then on the original and on the copy of a sharing pair. The written side must match the lone
// bitmap and the other side must match the snapshot taken before.
TEST(GfxSharedPixels, AWriteIntoOneOfTwoBitmapsLeavesTheOtherBothWays)
{
    for (const TBitmapWrite& w : BitmapWrites())
        for (bool writeCopy : {false, true}) {
            SCOPED_TRACE(std::string(w.Name) + (writeCopy ? ", the copy written" : ", the original written"));
            auto original = Coded(8, 12, 9);
            TBitmap copy;
            copy.Assign(original.get());
            ASSERT_TRUE(copy.Surface()->SharesPixels());
            ASSERT_TRUE(original->Surface()->SharesPixels());
            const std::string before = Snapshot(*original);
            ASSERT_EQ(Snapshot(copy), before);
            // What the write gives on a bitmap that shares nothing.
            auto alone = Coded(8, 12, 9);
            w.Write(*alone);
            // Guards the table: a write that changed nothing would let the checks below pass
            // without proving anything.
            ASSERT_NE(Snapshot(*alone), before);

            TBitmap& written = writeCopy ? copy : *original;
            TBitmap& other = writeCopy ? *original : copy;
            w.Write(written);
            EXPECT_EQ(Snapshot(written), Snapshot(*alone));
            EXPECT_EQ(Snapshot(other), before);
            // The written bitmap has left the shared memory, so the other is its last holder.
            EXPECT_FALSE(other.Surface()->SharesPixels());
            // The other one is written in place now, and the first keeps what it had.
            const std::string writtenNow = Snapshot(written);
            other.Canvas()->SetPixels(0, 0, clBlue);
            EXPECT_EQ(Snapshot(written), writtenNow);
        }
}

TEST(GfxSharedPixels, PicturesTakenThroughAPictureOrAReleasedHandleShareUntilWritten)
{
    auto original = Coded(3, 2, 4);
    const std::string before = Snapshot(*original);
    TPicture picture;
    picture.Assign(original.get());
    EXPECT_TRUE(original->Surface()->SharesPixels());
    // The picture's own bitmap is written here; the one it was assigned from must not follow.
    picture.Bitmap()->Canvas()->SetPixels(0, 0, clRed);
    EXPECT_EQ(Snapshot(*original), before);

    // A released handle and the bitmap that gave it away: each written leaves the other.
    HBITMAP h = original->ReleaseHandle();
    ASSERT_NE(h, 0u);
    // Releasing the handle does not empty the bitmap: both now hold the same pixels.
    EXPECT_TRUE(GetBitmapSurface(h)->SharesPixels());
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, h);
    PatBlt(dc, 0, 0, 3, 2, WHITENESS);
    EXPECT_EQ(Snapshot(*original), before);
    original->Canvas()->SetPixels(1, 1, clLime);
    // The handle's pixel is still white although the bitmap's became lime. The mask drops the
    // alpha byte, which is not under test.
    EXPECT_EQ(GetBitmapSurface(h)->GetPixelBGRA(1, 1) & 0xFFFFFF, 0xFFFFFFu);
    SelectObject(dc, old);
    DeleteDC(dc);
    // A released handle belongs to the caller, so the test deletes it, once it is no longer
    // selected.
    DeleteObject(h);
}

// Memory given out for later writes: a bitmap's scan line, its handle's DIB bits, a DIB section's bits.
TEST(GfxSharedPixels, MemoryGivenOutForWritingIsNeverShared)
{
    struct TCase {
        const char* Name;
        // Returns a pointer to the bitmap's first row that stays usable after the call, with no
        // further call announcing a write.
        std::function<uint8_t*(TBitmap&)> GiveOut;
    };
    const TCase cases[] = {
        {"scan line", [](TBitmap& b) { return b.ScanLine(0); }},
        {"DIB bits of the handle", [](TBitmap& b) {
             DIBSECTION ds;
             GetObject(b.Handle(), int(sizeof ds), &ds);
             return static_cast<uint8_t*>(ds.dsBm.bmBits);
         }},
        {"DIB section", [](TBitmap& b) {
             BITMAPINFO256 bi{};
             bi.bmiHeader.biWidth = 4;
             // A negative height makes the section top-down, so bits points at row 0.
             bi.bmiHeader.biHeight = -3;
             bi.bmiHeader.biBitCount = 32;
             void* bits = nullptr;
             // The section replaces the coded picture, which leaves the earlier copy as the last
             // holder of the shared pixels.
             b.SetHandle(CreateDIBSection(0, bi.Info(), DIB_RGB_COLORS, &bits, 0, 0));
             return static_cast<uint8_t*>(bits);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Given out while shared: the bitmap takes its own pixels first.
        auto original = Coded(4, 3, 5);
        TBitmap earlier;
        earlier.Assign(original.get());
        const std::string before = Snapshot(earlier);
        uint8_t* row = c.GiveOut(*original);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(original->Surface()->Pinned());
        EXPECT_FALSE(earlier.Surface()->SharesPixels());
        // Copies made after it never share it.
        TBitmap later;
        // Sharing here would be wrong even though nothing has been written yet: row can be written
        // at any time without the surface knowing.
        later.Assign(original.get());
        EXPECT_FALSE(later.Surface()->SharesPixels());
        const std::string laterBefore = Snapshot(later);
        // The pointer dates from before the second Assign. That the original changes shows its
        // pixels did not move when it was copied.
        row[0] ^= 0xFF;
        EXPECT_EQ(Snapshot(earlier), before);
        EXPECT_EQ(Snapshot(later), laterBefore);
        EXPECT_NE(Snapshot(*original), laterBefore);
    }
}

// Goes below the bitmaps to TSurface itself, over several depths and both row orders. After Share
// the two surfaces give the same address; the first write moves the writer to new memory and
// leaves the other as sole holder, which may then write without copying.
TEST(GfxSharedPixels, EveryWriteOfASurfaceTakesItsOwnPixelsAndTheLastHolderWritesInPlace)
{
    struct TCase {
        const char* Name;
        int Bpp;
        std::function<void(TSurface&)> Write;
    };
    // The writes fit a 5 x 3 surface and its depth: ^ 1 stays within one bit and ^ 5 within 0 to
    // 15. Index 77 differs from the fill, which puts 0 * 13 + 2 * 7 + 1 = 15 at the start of row
    // 2.
    const TCase cases[] = {
        {"bits", 32, [](TSurface& s) { s.Bits()[0] ^= 0x5A; }},
        {"scan line", 24, [](TSurface& s) { s.ScanLine(2)[1] ^= 0x5A; }},
        {"index", 1, [](TSurface& s) { s.SetIndex(3, 1, s.GetIndex(3, 1) ^ 1); }},
        {"index", 4, [](TSurface& s) { s.SetIndex(2, 0, s.GetIndex(2, 0) ^ 5); }},
        {"index", 8, [](TSurface& s) { s.SetIndex(0, 2, 77); }},
        {"pin", 32, [](TSurface& s) { s.Pin()[1] ^= 0x5A; }},
    };
    for (const TCase& c : cases)
        for (bool bottomUp : {false, true})
            for (bool writeCopy : {false, true}) {
                SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Bpp) + (bottomUp ? " bottom-up" : "") +
                             (writeCopy ? ", the copy written" : ", the original written"));
                TSurfacePtr original = TSurface::Create(5, 3, c.Bpp, !bottomUp);
                // Fills whole strides, padding included, because Snapshot compares them. Byte 2 of
                // row 1 becomes 26 + 7 + 1 = 34.
                for (int y = 0; y < 3; ++y)
                    for (size_t i = 0; i < original->Stride(); ++i)
                        original->ScanLine(y)[i] = uint8_t(i * 13 + size_t(y) * 7 + 1);
                TSurfacePtr copy = original->Share();
                ASSERT_TRUE(copy->SharesPixels());
                EXPECT_EQ(copy->TopDown(), !bottomUp);
                // Equal addresses prove that nothing was copied. as_const matters: the writable
                // Bits would itself part the two surfaces.
                EXPECT_EQ(std::as_const(*copy).Bits(), std::as_const(*original).Bits());
                const std::string before = Snapshot(*original);
                EXPECT_EQ(Snapshot(*copy), before);
                // The palettes are each surface's own from the start.
                if (c.Bpp <= 8) {
                    copy->Palette()[0] = RGBQUAD{1, 2, 3, 0};
                    EXPECT_NE(original->Palette()[0].rgbBlue, 1);
                    // Undone because Snapshot includes the palette: a changed entry would fail the
                    // check of an unwritten copy, or make a written one look changed when its
                    // pixels were not.
                    copy->Palette()[0] = original->Palette()[0];
                }

                TSurface& written = writeCopy ? *copy : *original;
                TSurface& other = writeCopy ? *original : *copy;
                c.Write(written);
                EXPECT_EQ(Snapshot(other), before);
                EXPECT_NE(Snapshot(written), before);
                EXPECT_FALSE(written.SharesPixels());
                EXPECT_FALSE(other.SharesPixels());
                // The other one is alone with the shared memory now: it writes there, without a copy.
                const uint8_t* kept = std::as_const(other).Bits();
                other.ScanLine(0)[0] ^= 0xFF;
                // The same address after the write shows that the last holder was not copied
                // needlessly.
                EXPECT_EQ(std::as_const(other).Bits(), kept);
            }
}

// Covers the surfaces that can't share. Wrapped memory belongs to the caller and pinned memory has
// been given out, so either may change without a call on the surface; Share must copy them at
// once. Clone copies even where sharing would be possible.
TEST(GfxSharedPixels, WrappedAndPinnedSurfacesAreCopiedAtOnceAndDeepCopiesShareNothing)
{
    // Two rows of 4 pixels at 4 bytes each. Declared before the surface that uses it, so it is
    // destroyed after it.
    std::vector<uint8_t> memory(16 * 2, 0x11);
    TSurfacePtr wrapped = TSurface::Wrap(4, 2, 32, true, memory.data(), nullptr, 0);
    TSurfacePtr pinned = TSurface::Create(4, 2, 32, true);
    pinned->Pin();
    TSurfacePtr plain = TSurface::Create(4, 2, 32, true);
    for (TSurfacePtr s : {wrapped, pinned, plain}) {
        // Only the plain surface goes through Clone, since Share would let it share.
        TSurfacePtr copy = s == plain ? s->Clone() : s->Share();
        EXPECT_FALSE(copy->SharesPixels());
        EXPECT_FALSE(s->SharesPixels());
        // Being pinned does not pass to the copy: nobody has been given its memory.
        EXPECT_FALSE(copy->Pinned());
        EXPECT_NE(std::as_const(*copy).Bits(), std::as_const(*s).Bits());
        const std::string before = Snapshot(*copy);
        s->Bits()[0] ^= 0xFF;
        EXPECT_EQ(Snapshot(*copy), before);
    }
    // After the write above, the wrapped surface still works in the caller's memory and has not
    // moved to its own.
    EXPECT_EQ(std::as_const(*wrapped).Bits(), memory.data());
}

// A PNG picture assigned from another shares its pixels until either is written; the written one takes its
// own copy, whichever it is, and the other keeps what it had.
TEST(GfxSharedPixels, AssignedPngPicturesShareUntilOneIsWritten)
{
    for (bool writeCopy : {false, true}) {
        SCOPED_TRACE(writeCopy ? "the copy written" : "the original written");
        auto coded = Coded(5, 3, 7);
        TPngImage original;
        original.AssignAlphaBitmap(coded.get());
        TPngImage copy;
        copy.Assign(&original);
        ASSERT_TRUE(copy.Data().Pixels->SharesPixels());
        ASSERT_TRUE(original.Data().Pixels->SharesPixels());
        const std::string before = Snapshot(*original.Data().Pixels);
        EXPECT_EQ(Snapshot(*copy.Data().Pixels), before);
        // Snapshot sees only the colour surface, so the separate alpha data is compared here.
        EXPECT_EQ(copy.Data().Alpha, original.Data().Alpha);
        TPngImage& written = writeCopy ? copy : original;
        TPngImage& other = writeCopy ? original : copy;
        written.SetPixels(1, 2, clRed);
        EXPECT_EQ(written.Pixels(1, 2), clRed);
        EXPECT_EQ(Snapshot(*other.Data().Pixels), before);
        EXPECT_FALSE(other.Data().Pixels->SharesPixels());
        EXPECT_FALSE(written.Data().Pixels->SharesPixels());
    }
}

// Copies made on one thread and written on others: each sees only its own writes and the original stays.
TEST(GfxSharedPixels, CopiesWrittenOnWorkerThreadsStayApart)
{
    TSurfacePtr original = TSurface::Create(64, 64, 32, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            reinterpret_cast<uint32_t*>(original->ScanLine(y))[x] = CodeAt(x, y, 1);
    const std::string before = Snapshot(*original);
    std::vector<TSurfacePtr> copies;
    // All copies are made before the first thread starts, so nine surfaces hold one block of
    // memory when the writes begin.
    for (int t = 0; t < 8; ++t)
        copies.push_back(original->Share());
    // Workers only count failures, and the main thread checks the count after the joins.
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the workers run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Each worker touches only its own element and the vector is not resized, so the
            // vector needs no lock.
            TSurface& s = *copies[size_t(t)];
            // Half of the workers read first, so some write while others still read the shared memory.
            if (t % 2 && Snapshot(s) != before)
                ++bad;
            // The first ScanLine call takes the worker's own pixels, possibly while other workers
            // are doing the same or still reading.
            for (int y = 0; y < 64; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(s.ScanLine(y)), 64, uint32_t(t));
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (reinterpret_cast<const uint32_t*>(std::as_const(s).ScanLine(y))[x] != uint32_t(t))
                        ++bad;
            // Dropped here so that copies are also released on different threads; s must not be
            // used after this.
            copies[size_t(t)].reset();
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(Snapshot(*original), before);
    // With every copy gone, the original is the only holder again.
    EXPECT_FALSE(original->SharesPixels());
}

} // namespace
