// TbsBitmap conversions, the stream form and PCX loading; bitmap links, the stack blur, alpha from grey,
// the rectangle parser and the colour conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Exceptions.h"
#include "PngImage.h"
#include "SysUtils.h"
#include "SkinTestSupport.h"
#include "bsEffects.h"

namespace {

// Checks how TbsBitmap takes in and gives out pixels: assignment between image classes, the stream
// record, named resources, PCX data, links to a part of a sheet, and the helpers for blur, grey
// alpha, rectangle text and colours. The byte builders make records and PCX files in memory, so a
// test can damage one field and hand the bytes to a read-only stream. The tests of bad input fill
// a small bitmap with a known colour, load, and then check that size and pixels are as before.
// Expected values are exact pixels, with no tolerance.
TbsColor Rgba(int r, int g, int b, int a) { return bsColor(r, g, b, a); }

// Appends x lowest byte first, whatever the host's byte order. The cast to unsigned keeps the sign
// out of the shift: -2 is stored as FE FF FF FF.
void PutInt(std::vector<uint8_t>& v, int32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(uint32_t(x) >> (8 * i)));
}

// A stream record: name count, name bytes, width, height, then the given number of pixel bytes.
std::vector<uint8_t> Record(int32_t count, const std::string& name, int32_t w, int32_t h, size_t pixelBytes)
{
    // The count is written as given, not taken from name, so a test can announce more name bytes
    // than follow. The pixel bytes count up from 0 and wrap at 256.
    std::vector<uint8_t> v;
    PutInt(v, count);
    v.insert(v.end(), name.begin(), name.end());
    PutInt(v, w);
    PutInt(v, h);
    for (size_t i = 0; i < pixelBytes; ++i)
        v.push_back(uint8_t(i));
    return v;
}

// A PCX file of w x h 8-bit pixels (index = x + y), run-length encoded, with a 256-colour palette.
std::vector<uint8_t> Pcx(int w, int h, bool rle = true, bool palette = true)
{
    // The PCX header is 128 bytes. What is not set below stays 0, among it Xmin at offset 4 and
    // Ymin at 6, so the width is Xmax + 1 and the height Ymax + 1.
    std::vector<uint8_t> v(128, 0);
    v[0] = 10;
    v[1] = 5;
    v[2] = rle ? 1 : 0;
    v[3] = 8;
    // These header fields are 16 bits wide and only their low byte is written. That limits h to
    // 256 and w to 254, since a w of 255 would round the bytes per line up to 256, which is stored
    // as 0.
    v[8] = uint8_t(w - 1);
    v[10] = uint8_t(h - 1);
    v[65] = 1;
    v[66] = uint8_t(w + (w & 1));   // bytes per line rounded up to even
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w + (w & 1); ++x) {
            // An odd width gets one padding byte of 0 per line: 3 x 2 pixels are stored as 0 1 2
            // 0, then 1 2 3 0.
            const uint8_t px = uint8_t(x < w ? x + y : 0);
            // In run-length data a byte with its two top bits set is a run count. A pixel of 192
            // or more therefore needs a run of one, 0xC1, in front; smaller values stand for
            // themselves.
            if (rle && px >= 192)
                v.push_back(0xC1);
            v.push_back(px);
        }
    if (palette) {
        // The byte 12 announces the 256-colour palette, whose 768 bytes end the file.
        v.push_back(12);
        for (int i = 0; i < 256; ++i) {
            // The three ramps differ, so swapped channels or a wrong index show up: index 3 gives
            // (3, 252, 1).
            v.push_back(uint8_t(i));        // red
            v.push_back(uint8_t(255 - i));  // green
            v.push_back(uint8_t(i / 2));    // blue
        }
    }
    return v;
}

} // namespace

// ---- Assign and AssignTo ----

TEST(SkinBitmap, AssignByTheSourcesClass)
{
    TbsBitmap target;
    target.SetSize(3, 2);
    target.Clear(Rgba(1, 2, 3, 4));
    // A name and flags without pixels: the checks below tell the copying of attributes from the
    // copying of pixels.
    TbsBitmap empty;
    empty.SetName("shadow");
    empty.SetAlphaBlend(true);
    empty.SetTransparent(true);
    target.Assign(&empty);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(Px(target, 2, 1), Rgba(1, 2, 3, 4)) << "an empty source keeps the target's pixels";
    EXPECT_EQ(target.Name(), "shadow");
    EXPECT_TRUE(target.AlphaBlend());
    EXPECT_TRUE(target.Transparent());

    TbsBitmap copy;
    copy.Assign(&target);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(Px(copy, 1, 1), Rgba(1, 2, 3, 4));

    // A 32-bit GUI bitmap keeps its fourth byte as alpha; other depths become opaque.
    TBitmap gui;
    MakeBitmap(gui, 2, 2, Rgba(9, 8, 7, 255));
    // Only pixel (1, 1), the second of the lower row, gets alpha 200. A conversion that forced the
    // alpha or mixed up the rows would fail on it.
    reinterpret_cast<uint32_t*>(gui.ScanLine(1))[1] = Rgba(9, 8, 7, 200);
    TbsBitmap fromGui;
    fromGui.Assign(&gui);
    EXPECT_TRUE(fromGui.AlphaBlend());
    EXPECT_EQ(Px(fromGui, 1, 1), Rgba(9, 8, 7, 200));
    // Going to 24 bits drops the fourth byte, so the pixel that came over with alpha 200 must now
    // come back with 255.
    gui.SetPixelFormat(pf24bit);
    fromGui.Assign(&gui);
    EXPECT_EQ(Px(fromGui, 1, 1), Rgba(9, 8, 7, 255));
    EXPECT_EQ(Px(fromGui, 0, 0), Rgba(9, 8, 7, 255));

    // A picture holding a 32-bit bitmap goes the opaque way; one holding a PNG through DrawGraphic.
    TPicture pic;
    // The alpha of 100 must not survive either route below: the picture and the PNG both end at
    // 255.
    MakeBitmap(gui, 2, 1, Rgba(5, 5, 5, 100));
    pic.SetGraphic(&gui);
    fromGui.Assign(&pic);
    EXPECT_EQ(Px(fromGui, 0, 0), Rgba(5, 5, 5, 255));
    TPngImage png;
    png.Assign(&gui);
    fromGui.Assign(&png);
    EXPECT_EQ(fromGui.Width(), 2);
    EXPECT_EQ(Px(fromGui, 1, 0), Rgba(5, 5, 5, 255));

    TStringList list;
    EXPECT_THROW(fromGui.Assign(&list), EConvertError);
}

TEST(SkinBitmap, AssignToComposesOntoTheGuiBitmap)
{
    TbsBitmap b;
    b.SetSize(2, 1);
    b.Bits()[0] = Rgba(10, 20, 30, 255);
    b.Bits()[1] = bsTransparentKey;
    b.SetTransparent(true);
    TBitmap gui;
    // The opposite direction to the test above: the GUI class receives, and the skin bitmap
    // composes itself onto it, leaving out key-coloured pixels because Transparent is set.
    gui.Assign(&b);
    EXPECT_EQ(gui.PixelFormat(), pf32bit);
    EXPECT_EQ(gui.Width(), 2);
    EXPECT_EQ(Px(gui, 0, 0), Rgba(10, 20, 30, 255));
    EXPECT_EQ(Px(gui, 1, 0), 0u) << "the key colour leaves the new bitmap's pixel";
    TPicture pic;
    pic.Assign(&b);
    ASSERT_NE(dynamic_cast<TBitmap*>(pic.Graphic()), nullptr);
    EXPECT_EQ(pic.Width(), 2);
    TStringList list;
    EXPECT_THROW(list.Assign(&b), EConvertError);
}

TEST(SkinBitmap, DrawGraphicLeavesMagentaOut)
{
    TbsBitmap b;
    b.SetSize(3, 1);
    b.Clear(Rgba(1, 1, 1, 1));
    TBitmap g;
    MakeBitmap(g, 3, 1, Rgba(255, 0, 255, 255));
    // Two magenta pixels are followed by a grey one, so only the third may be written.
    reinterpret_cast<uint32_t*>(g.ScanLine(0))[2] = Rgba(7, 7, 7, 255);
    b.DrawGraphic(&g, TRect{0, 0, 3, 1});
    EXPECT_EQ(Px(b, 0, 0), Rgba(1, 1, 1, 1));
    EXPECT_EQ(Px(b, 1, 0), Rgba(1, 1, 1, 1));
    EXPECT_EQ(Px(b, 2, 0), Rgba(7, 7, 7, 255));
    b.DrawGraphic(&g, TRect{-5, 0, 30, 1});   // stretched far past the bitmap: writes stay inside
    // Column 2 lies 7 columns into a stretch 35 wide that shows 3 source pixels, so it falls on
    // the first, magenta one and keeps the 7s from the draw before.
    EXPECT_EQ(Px(b, 2, 0), Rgba(7, 7, 7, 255));
}

// ---- the stream form ----

TEST(SkinBitmap, StreamRoundTripAndReversedRows)
{
    TbsBitmap b;
    b.SetSize(3, 2);
    CoordCode(b, 4, 77);
    b.SetName("按钮 glow");
    TMemoryStream s;
    b.SaveToStream(&s);
    // A 4-byte count, the name, two 4-byte dimensions (8) and 3 x 2 pixels of 4 bytes (24). The
    // name takes 11 bytes but has only 7 characters, so mixing up the two counts would show here.
    EXPECT_EQ(s.Size(), 4 + int64_t(std::string("按钮 glow").size()) + 8 + 24);
    s.SetPosition(0);
    TbsBitmap c;
    c.LoadFromStream(&s);
    EXPECT_EQ(c.Name(), "按钮 glow");
    EXPECT_EQ(c.Width(), 3);
    EXPECT_EQ(c.Height(), 2);
    EXPECT_EQ(std::memcmp(c.Bits(), b.Bits(), 24), 0);
    // Reading must stop exactly at the record's end, so that other data could follow it in the
    // same stream.
    EXPECT_EQ(s.Position(), s.Size());

    // The height of -2 stands for two rows stored bottom first: the first stored pixel ends up in
    // row 1. Record adds no pixel bytes because the two pixels are appended by hand.
    std::vector<uint8_t> rec = Record(0, "", 1, -2, 0);
    PutInt(rec, int32_t(Rgba(1, 1, 1, 1)));
    PutInt(rec, int32_t(Rgba(2, 2, 2, 2)));
    TReadOnlyMemoryStream r(rec.data(), int64_t(rec.size()));
    c.LoadFromStream(&r);
    EXPECT_EQ(Px(c, 0, 0), Rgba(2, 2, 2, 2));
    EXPECT_EQ(Px(c, 0, 1), Rgba(1, 1, 1, 1));

    // Names with bytes outside UTF-8 survive: the count is the helpers' count of code points.
    b.SetName(std::string("a\xC3", 2) + "b\xFF");
    TMemoryStream s2;
    b.SaveToStream(&s2);
    s2.SetPosition(0);
    c.LoadFromStream(&s2);
    // 0xC3 opens a two-byte UTF-8 sequence that the letter after it cannot complete, and 0xFF
    // never occurs in UTF-8. Both must come back as the same bytes.
    EXPECT_EQ(c.Name(), b.Name());
}

TEST(SkinBitmap, DamagedStreamRecordsRaiseAStreamReadError)
{
    // Each record breaks at another point. 2 x 2 pixels need 16 bytes and get 15. The count of 20
    // swallows the name, dimensions and pixels, 13 bytes in all, and still runs out. The last case
    // ends after the width.
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"name length -1", Record(-1, "", 1, 1, 4)},
        {"name length 2^31 - 1", Record(INT32_MAX, "ab", 1, 1, 4)},
        {"truncated pixels", Record(0, "", 2, 2, 15)},
        {"truncated name", Record(20, "a", 1, 1, 4)},
        {"no height", {0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (auto& c : cases) {
        TbsBitmap b;
        b.SetSize(2, 2);
        b.Clear(Rgba(3, 3, 3, 3));
        TReadOnlyMemoryStream s(c.Bytes.data(), int64_t(c.Bytes.size()));
        // Caught by hand rather than with EXPECT_THROW because the message is checked too.
        try {
            b.LoadFromStream(&s);
            ADD_FAILURE() << c.What << ": no exception";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), "Stream read error") << c.What;
        }
        EXPECT_EQ(b.Width(), 2) << c.What;
        // The record with truncated pixels is 2 x 2 like the bitmap, so there only the colour can
        // show that nothing was overwritten.
        EXPECT_EQ(Px(b, 1, 1), Rgba(3, 3, 3, 3)) << c.What << ": nothing allocated or read";
    }
}

TEST(SkinBitmap, RecordsOfNoPixelsOrTooManyLeaveTheBitmapAsItWas)
{
    // These records are whole, but their dimensions give no pixels or too many. Unlike damaged
    // ones they raise nothing.
    struct TCase {
        const char* What;
        int32_t W, H;
    } cases[] = {{"width 0", 0, 1},       {"height 0", 1, 0},           {"negative width", -1, 1},
                 {"width 10^6", 1000000, 1}, {"height -10^6", 1, -1000000}, {"2^31 - 1 squared", INT32_MAX, INT32_MAX}};
    // In the last case the pixel count times 4 bytes is close to 2^64 and does not fit a signed
    // 64-bit number, so a size check cannot rely on forming that product.
    for (const TCase& c : cases) {
        std::vector<uint8_t> rec = Record(3, "new", c.W, c.H, 4);
        TbsBitmap b;
        b.SetSize(2, 2);
        b.Clear(Rgba(3, 3, 3, 3));
        b.SetName("old");
        TReadOnlyMemoryStream s(rec.data(), int64_t(rec.size()));
        b.LoadFromStream(&s);
        EXPECT_EQ(b.Width(), 2) << c.What;
        EXPECT_EQ(b.Height(), 2) << c.What;
        EXPECT_EQ(Px(b, 1, 1), Rgba(3, 3, 3, 3)) << c.What;
        // The name comes before the dimensions in the record, so it may be taken over only once
        // the dimensions have been accepted.
        EXPECT_EQ(b.Name(), "old") << c.What;
        // The pixel bytes are left in the stream.
        EXPECT_EQ(s.Position(), int64_t(rec.size()) - 4) << c.What;
    }
}

// ---- resources ----

TEST(SkinBitmap, BitmapsComeFromTheProgramsNamedResources)
{
    // A 2 x 1 bitmap of 32 bits with translucent pixels, and a 24-bit one, registered as the program's.
    TBitmap source;
    source.SetPixelFormat(pf32bit);
    source.SetSize(2, 1);
    // Read as alpha, red, green, blue: alpha 0x80 over (0x10, 0x20, 0x30), the left pixel that the
    // table below expects.
    reinterpret_cast<uint32_t*>(source.ScanLine(0))[0] = 0x80102030;
    reinterpret_cast<uint32_t*>(source.ScanLine(0))[1] = 0x40405060;
    TMemoryStream bmp32;
    source.SaveToStream(&bmp32);
    // The 32-bit form has to be saved before this, since the switch to 24 bits loses the alpha.
    // The two resources then differ in depth but not in colours.
    source.SetPixelFormat(pf24bit);
    TMemoryStream bmp24;
    source.SaveToStream(&bmp24);
    static const char png[] = "\x89PNG\r\n\x1a\n";
    RegisterResource("SKINTEST_ALPHA", bmp32.Memory(), size_t(bmp32.Size()));
    RegisterResource("SKINTEST_OPAQUE", bmp24.Memory(), size_t(bmp24.Size()));
    // The data is the 8-byte PNG signature and nothing more; the - 1 leaves out the literal's
    // closing zero.
    RegisterResource("SKINTEST_PNG", png, sizeof png - 1);
    const std::string program = AppFileName();
    const std::string bare = ExtractFileName(program);

    // The module matches as the full path, the bare file name or an empty string. The right file
    // name under another folder does not match. In the second case it is the resource name, not
    // the module, that differs in letter case.
    struct TCase {
        const char* What;
        std::string Module, Name;
        bool Loads;
        TbsColor Left;
        bool AlphaBlend;
    } cases[] = {
        {"the program's path", program, "SKINTEST_ALPHA", true, Rgba(0x10, 0x20, 0x30, 0x80), true},
        {"the program's file name, another letter case", bare, "skintest_alpha", true, Rgba(0x10, 0x20, 0x30, 0x80), true},
        {"no module name", "", "SKINTEST_OPAQUE", true, Rgba(0x10, 0x20, 0x30, 0xFF), false},
        {"another module", "/usr/lib/libother.so", "SKINTEST_ALPHA", false, 0, false},
        {"the program's name in another folder", "/tmp/" + bare, "SKINTEST_ALPHA", false, 0, false},
        {"no such resource", program, "SKINTEST_NONE", false, 0, false},
        {"a resource that is no bitmap", program, "SKINTEST_PNG", false, 0, false},
    };
    for (const TCase& c : cases) {
        TbsBitmap b;
        b.SetSize(3, 3);
        b.Clear(Rgba(9, 9, 9, 9));
        b.LoadFromResource(c.Module, c.Name);
        // A miss raises nothing and does not clear the bitmap, so the old 3 x 3 pixels must still
        // be there.
        if (!c.Loads) {
            EXPECT_EQ(b.Width(), 3) << c.What;
            EXPECT_EQ(Px(b, 0, 0), Rgba(9, 9, 9, 9)) << c.What;
            continue;
        }
        EXPECT_EQ(b.Width(), 2) << c.What;
        EXPECT_EQ(b.Height(), 1) << c.What;
        EXPECT_EQ(Px(b, 0, 0), c.Left) << c.What;
        // The flag comes with the picture: the translucent 32-bit one turns it on, the 24-bit one
        // loads with alpha 255 and leaves it off.
        EXPECT_EQ(b.AlphaBlend(), c.AlphaBlend) << c.What;
    }
}

// ---- PCX ----

TEST(SkinBitmap, PcxDecodesRunsAndPalette)
{
    // The odd width tests the padding. A decoder that ignored the bytes per line would start row 1
    // with the padding byte and find index 2 instead of 3 at (2, 1).
    for (bool rle : {true, false}) {
        std::vector<uint8_t> f = Pcx(3, 2, rle);
        TReadOnlyMemoryStream s(f.data(), int64_t(f.size()));
        TbsBitmap b;
        b.LoadFromPcxStream(&s);
        ASSERT_EQ(b.Width(), 3) << rle;
        ASSERT_EQ(b.Height(), 2);
        EXPECT_EQ(Px(b, 2, 1), Rgba(3, 252, 1, 255)) << "index 3 through the file's palette, opaque";
        EXPECT_EQ(Px(b, 0, 0), Rgba(0, 255, 0, 255));
    }
    // Version 3 uses the 16-colour system palette.
    std::vector<uint8_t> v3 = Pcx(2, 1, true, false);
    // The file has no palette of its own here. Pixel (1, 0) has index 1, which is dark red in the
    // system palette.
    v3[1] = 3;
    TReadOnlyMemoryStream s(v3.data(), int64_t(v3.size()));
    TbsBitmap b;
    b.LoadFromPcxStream(&s);
    EXPECT_EQ(Px(b, 1, 0), Rgba(128, 0, 0, 255));
}

TEST(SkinBitmap, PcxThatDoesNotFitLeavesTheBitmapUnchanged)
{
    // Takes the file by value, so each case damages its own copy and good stays whole for the next
    // one.
    auto patched = [](std::vector<uint8_t> f, size_t at, uint8_t v) {
        f[at] = v;
        return f;
    };
    std::vector<uint8_t> good = Pcx(4, 3);
    // Version 3 needs no palette, so the runs are all the data there is.
    std::vector<uint8_t> truncated = Pcx(4, 3, true, false);
    truncated[1] = 3;
    // Keeps the header and 2 of the 12 pixel bytes.
    truncated.resize(130);
    // Each patch contradicts the 4 x 3 header: Xmin becomes 9 while Xmax is 3, and a line of 2
    // bytes cannot hold 4 pixels. The case without a palette keeps version 5, which needs one.
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"wrong marker", patched(good, 0, 11)},
        {"Xmin > Xmax", patched(good, 4, 9)},
        {"bytes per line 0", patched(good, 66, 0)},
        {"line shorter than the width", patched(good, 66, 2)},
        {"no palette", Pcx(4, 3, true, false)},
        {"truncated runs", truncated},
        {"one byte", {10}},
        {"empty", {}},
    };
    for (auto& c : cases) {
        TbsBitmap b;
        b.SetSize(2, 2);
        b.Clear(Rgba(6, 6, 6, 6));
        TReadOnlyMemoryStream s(c.Bytes.data(), int64_t(c.Bytes.size()));
        // Unlike a damaged stream record, a bad PCX is ignored without an exception, even when the
        // stream holds one byte or none.
        EXPECT_NO_THROW(b.LoadFromPcxStream(&s)) << c.What;
        EXPECT_EQ(b.Width(), 2) << c.What;
        EXPECT_EQ(Px(b, 1, 1), Rgba(6, 6, 6, 6)) << c.What;
    }
}

// ---- links ----

TEST(SkinBitmap, LinksDrawTheirPartAndTellWhereItIsMasked)
{
    TbsBitmap img;
    img.SetSize(120, 70);
    img.Clear(Rgba(1, 1, 1, 255));
    img.SetName("sheet");
    // The caller owns the link, which points back to img. As img is declared first it is destroyed
    // last and outlives the link.
    std::unique_ptr<TbsBitmapLink> link(img.GetBitmapLink("100, 50, 110, 60"));
    EXPECT_EQ(link->Name(), "sheet");
    EXPECT_EQ(link->Rect(), (TRect{100, 50, 110, 60}));
    EXPECT_TRUE(link->Assigned());
    link->CheckingMasked();
    EXPECT_FALSE(link->Masked());
    *img.GetPixelPtr(104, 57) = 0x33333333;   // never counts
    // The value does not count although its alpha, 0x33, is below 255.
    link->CheckingMasked();
    EXPECT_FALSE(link->Masked());
    *img.GetPixelPtr(105, 55) = Rgba(1, 1, 1, 254);
    // An alpha of 254 is enough to count as masked. The flags are set by CheckingMasked, so it is
    // called again after each change of the pixels.
    link->CheckingMasked();
    EXPECT_TRUE(link->Masked());

    const TRect margins{2, 2, 2, 2};
    // Margins split the rectangle into corners, the strips between them and the middle, each kind
    // with its own flag. The pixel at (105, 55) is local (5, 5), inside the middle from 2 to 8, so
    // only Masked is set.
    link->CheckingMasked(margins);
    EXPECT_TRUE(link->Masked());
    EXPECT_FALSE(link->MaskedAngles());
    EXPECT_FALSE(link->MaskedBorder());
    *img.GetPixelPtr(108, 51) = bsTransparentKey;   // local (8, 1): the corner (8, 0, 10, 2)
    link->CheckingMasked(margins);
    EXPECT_TRUE(link->MaskedAngles());
    EXPECT_FALSE(link->MaskedBorder());
    *img.GetPixelPtr(105, 50) = Rgba(0, 0, 0, 0);   // the top strip
    link->CheckingMasked(margins);
    EXPECT_TRUE(link->MaskedBorder());

    // A rectangle reaching outside the image counts as masked there; huge ones finish at once.
    link->SetRect(TRect{112, 0, 122, 10});
    // The image is 120 wide, so local columns 8 and 9 lie outside. They make up the right margin,
    // which masks two corners and the right strip, while the middle, image columns 114 to 119, is
    // inside and opaque.
    link->CheckingMasked(margins);
    EXPECT_TRUE(link->MaskedAngles());
    EXPECT_TRUE(link->MaskedBorder());
    EXPECT_FALSE(link->Masked());
    link->SetRect(TRect{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30});
    // The sides are 2^31 long, one more than a signed 32-bit number holds, and far too long to
    // visit pixel by pixel.
    link->CheckingMasked(margins);
    EXPECT_TRUE(link->Masked());

    TbsBitmapLink empty;
    empty.SetRect(TRect{10, 10, 10, 20});
    empty.SetImage(&img);
    // Having an image is not enough: with a rectangle of no width the link counts as unassigned,
    // and its Draw leaves the target alone.
    EXPECT_FALSE(empty.Assigned());
    TbsBitmap target;
    target.SetSize(4, 4);
    empty.Draw(&target, 0, 0);
    EXPECT_EQ(Px(target, 0, 0), 0u);
    link->SetRect(TRect{100, 55, 110, 60});
    // The 10 x 5 part is cut at the edges of the 4 x 4 target, and (0, 0) before the drawing
    // position stays untouched.
    link->Draw(&target, 1, 1);
    EXPECT_EQ(Px(target, 1, 1), Rgba(1, 1, 1, 255));
    EXPECT_EQ(Px(target, 0, 0), 0u);

    TbsBitmapLink copy;
    copy.Assign(link.get());
    // The copy refers to the same image instead of duplicating it.
    EXPECT_EQ(copy.Image(), &img);
    EXPECT_EQ(copy.Rect(), link->Rect());
    EXPECT_EQ(copy.MaskedBorder(), link->MaskedBorder());
    TMemoryStream s;
    link->SaveToStream(&s);
    s.SetPosition(0);
    // The stream holds the name and the rectangle but not the image, so a link read back has none
    // until one is set.
    TbsBitmapLink read;
    read.LoadFromStream(&s);
    EXPECT_EQ(read.Name(), "sheet");
    EXPECT_EQ(read.Rect(), link->Rect());
    EXPECT_EQ(read.Image(), nullptr);
}

TEST(SkinBitmap, StackBlurHasTriangularWeightsAndAnOpaqueResult)
{
    TbsBitmap b;
    b.SetSize(3, 3);
    b.Clear(Rgba(0, 0, 0, 9));
    *b.GetPixelPtr(1, 1) = Rgba(255, 255, 255, 9);
    StackBlurBitmap(&b, 1);
    // With radius 1 the weights are 1, 2, 1 out of 4 on each axis. The middle gets 255 / 4 =
    // 63.75, the sides 255 / 8 = 31.875 and the corners 255 / 16 = 15.9375, all cut off rather
    // than rounded.
    const int want[9] = {15, 31, 15, 31, 63, 31, 15, 31, 15};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b.Bits()[i], Rgba(want[i], want[i], want[i], 255)) << i;
    // Radii far beyond the image replicate its edges and finish at once; 0 does nothing.
    b.Clear(Rgba(10, 20, 30, 0));
    // Radius 0 must return before the alpha is set to 255. With the huge radius an even colour
    // stays the same and only its alpha changes.
    StackBlurBitmap(&b, 0);
    EXPECT_EQ(b.Bits()[0], Rgba(10, 20, 30, 0));
    StackBlurBitmap(&b, 1000000000);
    EXPECT_EQ(b.Bits()[4], Rgba(10, 20, 30, 255));
}

TEST(SkinBitmap, AlphaFromGrey)
{
    TbsBitmap d, s;
    d.SetSize(3, 2);
    d.Clear(Rgba(200, 100, 50, 255));
    s.SetSize(2, 1);
    s.Bits()[0] = Rgba(10, 11, 12, 0);
    s.Bits()[1] = Rgba(1, 1, 2, 0);
    SetAlphaFromGray(&d, &s);
    // The grey is the mean of the three channels: (10 + 11 + 12) / 3 = 11, and in the next pixel 4
    // / 3 is cut to 1. The colours of d are kept.
    EXPECT_EQ(Px(d, 0, 0), Rgba(200, 100, 50, 11));
    EXPECT_EQ(Px(d, 1, 0), Rgba(200, 100, 50, 1));
    EXPECT_EQ(Px(d, 2, 0), Rgba(200, 100, 50, 0)) << "outside a smaller source the alpha is 0";
    EXPECT_EQ(Px(d, 0, 1), Rgba(200, 100, 50, 0));
    s.Bits()[0] = Rgba(255, 255, 255, 0);
    SetAlphaFromGrayPremultiplied(&d, &s);
    EXPECT_EQ(Px(d, 0, 0), Rgba(200, 100, 50, 255));
    // The alpha is 1, so 200, 100 and 50 are scaled by 1 / 255 to 0.78, 0.39 and 0.2 and rounded
    // to 1, 0 and 0.
    EXPECT_EQ(Px(d, 1, 0), Rgba(1, 0, 0, 1));
}

TEST(SkinBitmap, StrToRectValue)
{
    // Numbers may be parted by commas, blanks, semicolons, colons or equals signs, and a comma
    // with a blank counts as one separator. $10 is hexadecimal, 16. Brackets are not separators.
    // The parse is all or nothing: a bad or missing number gives the empty rectangle.
    struct {
        const char* Text;
        TRect Want;
    } cases[] = {
        {"10, 20, 30, 40", {10, 20, 30, 40}},
        {"10 20 30 40", {10, 20, 30, 40}},
        {"10,20;30=40", {10, 20, 30, 40}},
        {"-1:$10 3 4", {-1, 16, 3, 4}},
        {"(10, 20, 30, 40)", {}},
        {"10, 20, 30", {}},
        {"10, x, 30, 40", {}},
        {"", {}},
    };
    for (auto& c : cases)
        EXPECT_EQ(StrToRectValue(c.Text), c.Want) << c.Text;
    // The 300 blanks act as one separator, unlike the single blank in front of the first number in
    // the last check.
    std::string longText = "1 2 3 " + std::string(300, ' ') + "4";
    EXPECT_EQ(StrToRectValue(longText), (TRect{1, 2, 3, 4})) << "no length limit";
    EXPECT_EQ(StrToRectValue(" 1 2 3 4"), (TRect{})) << "a leading separator gives an empty token";
}

TEST(SkinBitmap, ColourToPixel)
{
    // RGB keeps red in the lowest byte while a pixel keeps blue there, so the conversion has to
    // swap the two.
    EXPECT_EQ(ColorToPixel(TColor(RGB(10, 20, 30))), Rgba(10, 20, 30, 255));
    // A system colour is first resolved to its actual value. The alpha is stored beside the colour
    // without scaling it: red with alpha 0 stays (255, 0, 0).
    EXPECT_EQ(ColorToPixelAlpha(clBtnFace, 7), Rgba(212, 208, 200, 7));
    EXPECT_EQ(ColorToPixelAlpha(clRed, 0), Rgba(255, 0, 0, 0));
}
