// The forms' pictures drawn in code, pinned by content: every picture AppArt makes, and what the built forms
// hold (their images, the skinned buttons' glyphs, the picture lists' items) and where their controls lie.
// A change that draws a single pixel differently or moves a control fails here.
#include "AppTestSupport.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "AppArt.h"
#include "Codecs.h"
#include "Controls.h"
#include "ExtCtrls.h"
#include "Graphics.h"
#include "PngImage.h"
#include "Streams.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit5.h"
#include "bsPngImageList.h"
#include "bsSkinCtrls.h"

namespace {

// FNV-1a over bytes, fed piece by piece.
struct THash {
    uint64_t Value = 0xcbf29ce484222325ull;
    void Add(const void* Data, size_t Size)
    {
        const auto* p = static_cast<const uint8_t*>(Data);
        for (size_t i = 0; i < Size; ++i) {
            Value ^= p[i];
            Value *= 0x100000001b3ull;
        }
    }
    void Add(int64_t v) { Add(&v, sizeof v); }
    void Add(const std::string& s)
    {
        Add(int64_t(s.size()));
        Add(s.data(), s.size());
    }
};

// A bitmap's size, depth, transparency and the bytes of its rows.
void AddBitmap(THash& H, TBitmap* B)
{
    if (!B || B->Empty()) {
        H.Add(int64_t(-1));
        return;
    }
    TSurfacePtr s = B->Surface();
    H.Add(B->Width());
    H.Add(B->Height());
    H.Add(s->BitCount());
    H.Add(int64_t(B->Transparent()));
    H.Add(int64_t(COLORREF(B->TransparentColor())));
    const size_t row = (size_t(B->Width()) * size_t(s->BitCount()) + 7) / 8;
    for (int y = 0; y < B->Height(); ++y)
        H.Add(B->ScanLine(y), row);
}

// A picture list item's form and every sample of it.
void AddPng(THash& H, TPngImage* P)
{
    const TPngData& d = P->Data();
    H.Add(int64_t(P->Empty()));
    if (P->Empty())
        return;
    for (int v : {d.Width, d.Height, d.BitDepth, d.ColorType, int(d.HasTransColor), int(d.TransColor), int(d.Palette.size())})
        H.Add(v);
    for (int y = 0; y < d.Height; ++y)
        H.Add(d.Pixels->ScanLine(y), 3 * size_t(d.Width));
    H.Add(d.Alpha.data(), d.Alpha.size());
}

uint64_t HashOf(TBitmap* B)
{
    THash h;
    AddBitmap(h, B);
    delete B;
    return h.Value;
}

struct TArtCase {
    const char* Name;
    std::function<TBitmap*()> Make;
    uint64_t Hash;
};

TEST(AppArt, EveryPictureIsDrawnToTheRecordedPixels)
{
    TPlatform::InitHeadless();
    std::vector<TArtCase> cases = {
        {"toolbar", [] { return MakeToolBarBackground(827, 72); }, 18028477938732986058ull},
        {"splash", [] { return MakeSplashPicture(568, 258); }, 14093235116691160452ull},
        {"preview", [] { return MakePreviewPicture(64, 48); }, 1571666568830284703ull},
        {"logo", [] { return MakeLogoPicture(96, 96); }, 2633729212221991726ull},
        {"logo odd", [] { return MakeLogoPicture(37, 53); }, 16512036763344627698ull},
    };
    // Every glyph on and off at the sizes the forms use and at an odd one.
    uint64_t glyphs = 0, groups = 0;
    for (int kind = gkRemove; kind <= gkAdd; ++kind)
        for (bool on : {false, true})
            for (int size : {16, 20, 32, 64, 23}) {
                THash h;
                h.Add(glyphs);
                h.Add(int64_t(HashOf(MakeGlyph(TGlyphKind(kind), on, size))));
                glyphs = h.Value;
            }
    for (int size : {32, 36, 25})
        for (int code = 0; code < GroupPictureCount; ++code) {
            THash h;
            h.Add(groups);
            h.Add(int64_t(HashOf(MakeGroupPicture(code, size))));
            if (code < FormatPictureCount)
                h.Add(int64_t(HashOf(MakeFormatPicture(code, size))));
            groups = h.Value;
        }
    for (const TArtCase& c : cases)
        EXPECT_EQ(HashOf(c.Make()), c.Hash) << c.Name;
    EXPECT_EQ(glyphs, 8539974927079439375ull) << "glyphs";
    EXPECT_EQ(groups, 16877701410954375687ull) << "group and format pictures";
    TPlatform::Shutdown();
}

TEST(AppArt, AGlyphRecolouredIsTheGlyphDrawnInThatLook)
{
    TPlatform::InitHeadless();
    for (int kind = gkRemove; kind <= gkAdd; ++kind)
        for (bool on : {false, true})
            for (int size : {16, 20, 32, 64, 23}) {
                std::unique_ptr<TBitmap> other(MakeGlyph(TGlyphKind(kind), !on, size));
                EXPECT_EQ(HashOf(RecolourGlyph(other.get(), TGlyphKind(kind), on)),
                          HashOf(MakeGlyph(TGlyphKind(kind), on, size)))
                    << "kind " << kind << (on ? " on" : " off") << " at " << size;
            }
    TPlatform::Shutdown();
}

class AppArtForms : public TAppFixture {
protected:
    // The names and bounds of a form's controls, in creation order.
    static uint64_t Layout(TForm* Form)
    {
        THash h;
        for (int i = 0; i < Form->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TControl*>(Form->Components(i))) {
                h.Add(c->Name());
                for (int v : {c->Left(), c->Top(), c->Width(), c->Height(), int(c->Visible())})
                    h.Add(v);
            }
        return h.Value;
    }
    // The pictures a form's images, skinned buttons and picture lists hold.
    static uint64_t Pictures(TForm* Form)
    {
        THash h;
        for (int i = 0; i < Form->ComponentCount(); ++i) {
            TComponent* c = Form->Components(i);
            if (auto* image = dynamic_cast<TImage*>(c)) {
                h.Add(c->Name());
                AddBitmap(h, image->Picture()->Bitmap());
            } else if (auto* button = dynamic_cast<TbsSkinButton*>(c)) {
                h.Add(c->Name());
                AddBitmap(h, button->Glyph());
            } else if (auto* list = dynamic_cast<TbsPngImageList*>(c)) {
                h.Add(c->Name());
                h.Add(list->Count());
                for (int k = 0; k < list->PngImages()->Count(); ++k)
                    AddPng(h, list->PngImages()->GetItem(k)->PngImage());
            }
        }
        return h.Value;
    }
};

TEST_F(AppArtForms, TheFormsHoldTheRecordedPicturesAndLayout)
{
    // The program's forms, made as it makes them at start.
    for (auto create : {+[] { Application->CreateForm(Form1); }, +[] { Application->CreateForm(Form2); },
                        +[] { Application->CreateForm(Form5); }})
        create();
    struct TFormCase {
        TForm* Form;
        uint64_t Layout, Pictures;
    };
    for (const TFormCase& f : {TFormCase{Form1, 18057934833531102849ull, 2131102474379380134ull},
                              TFormCase{Form2, 5026183757766493658ull, 17410675959628551406ull},
                              TFormCase{Form5, 259757879947248166ull, 11652647724375894930ull}}) {
        EXPECT_EQ(Layout(f.Form), f.Layout) << f.Form->Name();
        EXPECT_EQ(Pictures(f.Form), f.Pictures) << f.Form->Name();
    }
    // Shown and painted, the main window keeps where its controls lie.
    Form1->Show();
    Pump();
    EXPECT_EQ(Layout(Form1), 18057934833531102849ull);
    bool canClose = false;
    Form1->FormCloseQuery(Form1, canClose);   // the engine let go before the forms are freed
}

}  // namespace

// The pictures are the same whatever the memory they are made in held before: every pixel and the
// padding of every row are written, so no earlier content can show on screen or in a saved file.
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
