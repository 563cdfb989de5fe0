// The forms' pictures are the same whatever the memory they are made in held before: every pixel and the
// padding of every row are written, so no earlier content can show on screen or in a saved file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AppArt.h"
#include "Graphics.h"
#include "Streams.h"

namespace {

// Fills freed heap blocks of many sizes with `value`, where the next pictures' pixels are likely to go.
void SoilTheHeap(uint8_t value)
{
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    for (size_t size = 64; size <= (size_t(1) << 20); size += size / 2) {
        blocks.emplace_back(new uint8_t[size]);
        std::memset(blocks.back().get(), value, size);
    }
}

std::vector<uint8_t> FileOf(TBitmap* picture)
{
    std::unique_ptr<TBitmap> owned(picture);
    TMemoryStream out;
    owned->SaveToStream(&out);
    const auto* bytes = static_cast<const uint8_t*>(out.Memory());
    return std::vector<uint8_t>(bytes, bytes + out.Size());
}

TEST(AppArt, PicturesDoNotDependOnWhatTheMemoryHeld)
{
    struct TCase {
        const char* Name;
        std::function<TBitmap*()> Make;
    } cases[] = {
        {"glyph 16", [] { return MakeGlyph(gkStart, true, 16); }},
        {"glyph 19 off", [] { return MakeGlyph(gkSettings, false, 19); }},
        {"tool bar 301 x 7", [] { return MakeToolBarBackground(301, 7); }},
        {"splash 97 x 61", [] { return MakeSplashPicture(97, 61); }},
        {"preview 123 x 45", [] { return MakePreviewPicture(123, 45); }},
        {"logo 50 x 33", [] { return MakeLogoPicture(50, 33); }},
        {"group 36", [] { return MakeGroupPicture(1, 36); }},
        {"group 33", [] { return MakeGroupPicture(5, 33); }},
        {"format 35", [] { return MakeFormatPicture(2, 35); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SoilTheHeap(0x00);
        const std::vector<uint8_t> clean = FileOf(c.Make());
        SoilTheHeap(0xA7);
        const std::vector<uint8_t> soiled = FileOf(c.Make());
        ASSERT_FALSE(clean.empty());
        EXPECT_EQ(clean, soiled);
    }
}

}   // namespace
