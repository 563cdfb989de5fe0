// The PNG image list: items and placeholders in step, sizes, the stored form and the disabled draw.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "SkinTestSupport.h"
#include "bsPngImageList.h"

namespace {

// A list freed the component way.
struct TListHolder {
    TbsPngImageList* L;
    // Created without an owner, so nothing else frees the list; the destructor does, also when an
    // ASSERT leaves the test early.
    TListHolder() : L(new TbsPngImageList(nullptr)) {}
    ~TListHolder() { L->Free(); }
    TbsPngImageList* operator->() const { return L; }
};

// Draw-step access for the index check.
class TOpenList : public TbsPngImageList {
public:
    using TbsPngImageList::TbsPngImageList;
    using TbsPngImageList::DoDraw;
};

// Writes the most significant byte first, the byte order of PNG: 4 becomes 0, 0, 0, 4.
void PutBE(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 3; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// Appends one PNG chunk: length, four-letter type, data, checksum.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, so an empty chunk such as IEND has 0.
    PutBE(png, uint32_t(data.size()));
    // Marks where the type begins: the checksum covers type and data but not the length before
    // them.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBE(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A 4 x 1 palette PNG: index 0 black, 1 fully transparent magenta (tRNS), pixels 0 1 0 1.
std::vector<uint8_t> PalettePng()
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBE(ihdr, 4);
    PutBE(ihdr, 1);
    // Eight bits a pixel, colour type 3 (palette), then the standard compression and filter
    // methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "PLTE", {0, 0, 0, 255, 0, 255});
    Chunk(png, "tRNS", {255, 0});
    // Each row starts with its filter byte, here 0 for none; the four palette indexes follow.
    const uint8_t raw[5] = {0, 0, 1, 0, 1};
    // Room for the worst case; compress then sets size to the bytes really written, and the buffer
    // is cut to that.
    uLongf size = compressBound(sizeof raw);
    std::vector<uint8_t> z(size);
    compress(z.data(), &size, raw, sizeof raw);
    z.resize(size);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

// An opaque black RGB PNG of the size.
void OpaquePng(TPngImage& png, int w, int h)
{
    TBitmap b;
    // Without an alpha channel the PNG gets colour type 2, which the disabled draw test relies on.
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    png.Assign(&b);
}

std::vector<uint8_t> PngBytes(TPngImage& png)
{
    TMemoryStream s;
    png.SaveToStream(&s);
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

} // namespace

TEST(SkinPngList, ItemsAndPlaceholdersStayInStep)
{
    TListHolder list;
    EXPECT_EQ(list->PngWidth(), 16);
    for (int i = 0; i < 3; ++i)
        list->PngImages()->Add();
    EXPECT_EQ(list->Count(), 3);
    // A placeholder is a black opaque image of the list's size (what views drawing through the handle show).
    ASSERT_NE(list->Image(2), nullptr);
    EXPECT_EQ(list->Image(2)->Width(), 16);
    EXPECT_EQ(list->Image(2)->BitCount(), 32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(list->Image(2)->GetPixelBGRA(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(list->PngImages()->GetItem(2)->Name(), "PngImage2");
    EXPECT_EQ(list->PngImages()->GetItem(2)->DisplayName(), "PngImage2");
    EXPECT_EQ(list->PngImages()->GetOwner(), list.L);
    list->PngImages()->Delete(1);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->PngImages()->GetItem(0)->Name(), "PngImage0");
    // The name was given when the item was added and does not follow its position: the former
    // third item is now at index 1 and is still "PngImage2".
    EXPECT_EQ(list->PngImages()->GetItem(1)->Name(), "PngImage2");
    list->PngImages()->GetItem(1)->SetName("");
    // An item without a name still needs something to show in a list.
    EXPECT_NE(list->PngImages()->GetItem(1)->DisplayName(), "");

    list->SetPngWidth(16);
    EXPECT_EQ(list->Count(), 2) << "the same size changes nothing";
    // A real change of size empties both the items and the placeholders, unlike during loading,
    // where the items stay.
    list->SetPngHeight(24);
    EXPECT_EQ(list->PngImages()->Count(), 0);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->PngHeight(), 24);
    EXPECT_THROW(list->PngImages()->GetItem(0), EListError);

    // Copying a collection recreates its items, each copying its source.
    TListHolder other;
    other->PngImages()->AddItem()->SetName("first");
    // 3 x 2 differs from the size of both lists, so the width checked after the copy can come from
    // nowhere but the source item.
    OpaquePng(*other->PngImages()->GetItem(0)->PngImage(), 3, 2);
    list->SetPngImages(other->PngImages());
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->PngImages()->GetItem(0)->Name(), "first");
    EXPECT_EQ(list->PngImages()->GetItem(0)->PngImage()->Width(), 3);
}

// Every placeholder of a size is the same black opaque picture: they share one picture's pixels, and one
// written leaves the others as they were; a new size gives placeholders of that size.
TEST(SkinPngList, PlaceholdersShareOnePictureUntilOneIsWritten)
{
    TListHolder list;
    struct TCase {
        int Width, Height;
    };
    // The default size first, then a change of height alone, then one of width alone.
    for (const TCase& c : {TCase{16, 16}, TCase{16, 24}, TCase{36, 24}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        list->SetPngWidth(c.Width);
        list->SetPngHeight(c.Height);
        list->PngImages()->Clear();
        for (int i = 0; i < 3; ++i)
            list->PngImages()->Add();
        ASSERT_EQ(list->Count(), 3);
        for (int i = 0; i < 3; ++i) {
            TSurfacePtr image = list->Image(i);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->Width(), c.Width);
            EXPECT_EQ(image->Height(), c.Height);
            EXPECT_TRUE(image->SharesPixels());
            // as_const picks the read-only Bits(), so the comparison asks for no writable access,
            // which could itself part the shared pixels.
            EXPECT_EQ(std::as_const(*image).Bits(), std::as_const(*list->Image(0)).Bits());
        }
        // The middle one written white: it alone changes.
        for (int y = 0; y < c.Height; ++y)
            std::memset(list->Image(1)->ScanLine(y), 0xFF, 4 * size_t(c.Width));
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    ASSERT_EQ(list->Image(i)->GetPixelBGRA(x, y), i == 1 ? 0xFFFFFFFFu : 0xFF000000u)
                        << i << ": " << x << "," << y;
    }
}

TEST(SkinPngList, DisabledImagesDrawAtHalfOpacityOnACopy)
{
    TListHolder list;
    TbsPngImageItem* rgb = list->PngImages()->AddItem();
    OpaquePng(*rgb->PngImage(), 16, 16);
    TbsPngImageItem* pal = list->PngImages()->AddItem();
    std::vector<uint8_t> bytes = PalettePng();
    TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    pal->PngImage()->LoadFromStream(&s);
    // The case needs a palette image with on/off transparency; if the loader had turned it into
    // another form, the draw below would test something else.
    ASSERT_EQ(pal->PngImage()->ColorType(), 3);
    ASSERT_EQ(pal->PngImage()->TransparencyMode(), ptmBit);

    // The second pass must give the same colours. Had the first reduced the item's own image
    // instead of a copy, the black would come out lighter this time.
    for (int pass = 0; pass < 2; ++pass) {
        TBitmap canvas;
        MakeBitmap(canvas, 40, 20, 0xFFFFFFFF);
        list->Draw(canvas.Canvas(), 0, 0, 0, false);
        list->Draw(canvas.Canvas(), 20, 0, 1, false);
        // Opaque black at alpha 128 over white: (255 · 127 + 127) div 255.
        EXPECT_EQ(Px(canvas, 5, 5) & 0xFFFFFF, 0x7F7F7Fu) << pass;
        // The palette image: the transparent entry at alpha 0, the others at 127.
        EXPECT_EQ(Px(canvas, 25, 0) & 0xFFFFFF, 0xFFFFFFu) << pass;   // stretched 4 to 16: columns 24..27 show pixel 1
        // Column 20 shows source pixel 0, black at alpha 127: (255 · 128 + 127) div 255 is 128,
        // one step lighter than the RGB image at alpha 128.
        EXPECT_EQ(Px(canvas, 20, 0) & 0xFFFFFF, 0x808080u) << pass;
        EXPECT_EQ(rgb->PngImage()->ColorType(), 2) << "the item's own image keeps its form";
    }
    TBitmap enabled;
    MakeBitmap(enabled, 20, 20, 0xFFFFFFFF);
    list->Draw(enabled.Canvas(), 0, 0, 0, true);
    EXPECT_EQ(Px(enabled, 5, 5) & 0xFFFFFF, 0u);

    // A draw index without an item raises the list's index error.
    auto* open = new TOpenList(nullptr);
    open->PngImages()->Add();
    try {
        // Calls the draw step directly with index 5 while the list has one item, so the step's own
        // check has to raise the error.
        open->DoDraw(5, enabled.Canvas(), 0, 0, 0, true);
        ADD_FAILURE() << "no exception";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    open->Free();
}

TEST(SkinPngList, AlphaReductionByColourType)
{
    TPngImage png;
    TBitmap rgba;
    MakeBitmap(rgba, 2, 1, 0xFF000000);
    // Pixel 1 is black with alpha 0x64; pixel 0 keeps 0xFF, so one row covers a full and a partial
    // alpha.
    reinterpret_cast<uint32_t*>(rgba.ScanLine(0))[1] = 0x64000000;   // alpha 100
    png.AssignAlphaBitmap(&rgba);
    ReducePngAlpha(&png, 127);
    EXPECT_EQ(png.AlphaScanline(0)[0], 128);   // 255 / 256 · 128 = 127.5 -> 128
    // 100 / 256 · 128 is 50: the factor is one more than the argument, 127.
    EXPECT_EQ(png.AlphaScanline(0)[1], 50);
    TPngImage opaque;
    OpaquePng(opaque, 2, 2);
    // With 255 the factor is 256 / 256, so the alpha stays 255. The image still moves from colour
    // type 2 to 6, as it needs an alpha channel to hold the result.
    ReducePngAlpha(&opaque, 255);
    EXPECT_EQ(opaque.ColorType(), 6);
    EXPECT_EQ(opaque.AlphaScanline(1)[1], 255);
}

TEST(SkinPngList, TheStoredFormLoadsItemsThenSizesThenPlaceholders)
{
    TPngImage png;
    OpaquePng(png, 16, 16);
    const std::vector<uint8_t> bytes = PngBytes(png);
    auto* root = new TComponent(nullptr);
    TbsPngImageList* list = nullptr;
    {
        TLoadingScope scope(root);
        list = new TbsPngImageList(root);
        list->PngImages()->Add();
        list->PngImages()->Add();
        // Fills item 1 and leaves item 0 empty, so both kinds can be told apart when saved below.
        EXPECT_TRUE(scope.Binary(list, "PngImages[1].PngImage.Data", bytes));
        list->SetPngWidth(48);   // loading: the items stay, the platform list is emptied
        list->SetPngHeight(48);
        EXPECT_EQ(list->PngImages()->Count(), 2);
        EXPECT_EQ(list->Count(), 0);
        EXPECT_FALSE(scope.Binary(list, "PngImages[2].PngImage.Data", bytes)) << "no such item";
        std::vector<uint8_t> damaged = bytes;
        // Offset 20 is the first byte of the height in the header: 8 bytes of signature, 4 of
        // length, 4 of type and 4 of width come before it. Cutting to 40 bytes also leaves the
        // chunk after the header incomplete.
        damaged[20] ^= 0xFF;
        damaged.resize(40);
        try {
            scope.Binary(list, "PngImages[0].PngImage.Data", damaged);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "PNG image is not valid");
        }
        // Ends the loading, which is when the missing placeholders are made up for the items.
        scope.End();
    }
    EXPECT_EQ(list->Count(), 2) << "one placeholder per item when no \"Bitmap\" came";
    EXPECT_EQ(list->PngWidth(), 48);
    // The list size of 48 applies to the placeholders; the item's image keeps its stored 16.
    EXPECT_EQ(list->PngImages()->GetItem(1)->PngImage()->Width(), 16);
    const std::vector<uint8_t> saved = TPropertyLoader::SaveBinary(list, "PngImages[1].PngImage.Data");
    ASSERT_GE(saved.size(), 8u);
    // The stored data begins with the PNG signature, so it is a plain PNG with no header of the
    // list's own.
    EXPECT_EQ(std::memcmp(saved.data(), "\x89PNG\r\n\x1A\n", 8), 0);
    // An item without a picture saves nothing; the damaged data refused above has left none in it.
    EXPECT_TRUE(TPropertyLoader::SaveBinary(list, "PngImages[0].PngImage.Data").empty());
    EXPECT_FALSE(TPropertyLoader::SaveBinary(list, "Bitmap").empty());
    // Frees the list too, as root owns it.
    root->Free();
}
