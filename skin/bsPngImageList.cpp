// The PNG image list.
#include "bsPngImageList.h"

#include <algorithm>

#include "Exceptions.h"
#include "SysUtils.h"

// ---------------------------------------------------------------------------------------------------------
// Items

TbsPngImageItem::TbsPngImageItem(TCollection* Collection) : TCollectionItem(Collection)
{
    FPngImage = new TbsPngImage();
    FName = Format("PngImage%d", Index());
    // An item in a collection of another type, or in none, has no list and gets no placeholder.
    // Otherwise the placeholder goes in at the item's own index, so picture i and platform image i
    // stay paired.
    if (TbsPngImageList* list = List())
        list->InsertPlaceholder(Index());
}

TbsPngImageItem::~TbsPngImageItem()
{
    delete FPngImage;
    FPngImage = nullptr;
    TbsPngImageList* list = List();
    // An item without a collection gets -1. The range test below matters because the platform list
    // can already be shorter than the collection: after a resize it is empty, and the items
    // cleared next have no placeholder left to delete.
    const int index = Collection() ? Index() : -1;
    if (list && index >= 0 && index < list->Count())
        list->Delete(index);
}

TbsPngImageList* TbsPngImageItem::List() const
{
    auto* items = dynamic_cast<TbsPngImageItems*>(Collection());
    return items ? items->PngImageList() : nullptr;
}

void TbsPngImageItem::Assign(TPersistent* Source)
{
    if (auto* item = dynamic_cast<TbsPngImageItem*>(Source)) {
        FPngImage->Assign(item->FPngImage);
        FName = item->FName;
        return;
    }
    TCollectionItem::Assign(Source);
}

std::string TbsPngImageItem::DisplayName() const { return FName.empty() ? TCollectionItem::DisplayName() : FName; }

void TbsPngImageItem::SetPngImage(TPngImage* Value)
{
    FPngImage->Assign(Value);
    Changed(true);
}

TbsPngImageItems::TbsPngImageItems(TbsPngImageList* APNGImageList)
    : TCollection(CollectionItemClass<TbsPngImageItem>()), FPngImageList(APNGImageList)
{
}

TPersistent* TbsPngImageItems::GetOwner() { return FPngImageList; }

// ---------------------------------------------------------------------------------------------------------
// The list

TbsPngImageList::TbsPngImageList(TComponent* AOwner) : TCustomImageList(AOwner)
{
    FPngImages = new TbsPngImageItems(this);
}

TbsPngImageList::~TbsPngImageList()
{
    // The items go while the platform list still exists, because each item's destructor calls back
    // into it to delete its placeholder.
    delete FPngImages;
    FPngImages = nullptr;
}

void TbsPngImageList::SetPngImages(TbsPngImageItems* Value) { FPngImages->Assign(Value); }

void TbsPngImageList::SetPngSize(int W, int H)
{
    if (W == Width() && H == Height())
        return;
    // Both callers pass one dimension unchanged, so past the early return exactly one differs:
    // from 16 x 16, a width of 24 arrives as (24, 16) and only SetWidth runs.
    if (W != Width())
        SetWidth(W);
    else
        SetHeight(H);
    // While loading, the items are kept, as they may already have been read from the stream;
    // Loaded then restores their placeholders.
    if (!(ComponentState() & csLoading))
        FPngImages->Clear();
}

void TbsPngImageList::SetPngWidth(int Value) { SetPngSize(Value, Height()); }
void TbsPngImageList::SetPngHeight(int Value) { SetPngSize(Width(), Value); }

void TbsPngImageList::InsertPlaceholder(int Index)
{
    // Black and opaque, as a cleared monochrome bitmap of the list's size is cut. The placeholders are all
    // alike: each shares the pixels of one made for the list's size, until one of them is written.
    if (!FPlaceholder || FPlaceholder->Width() != Width() || FPlaceholder->Height() != Height()) {
        TSurfacePtr placeholder = TSurface::Create(Width(), Height(), 32, true, false);
        if (!placeholder)
            throw EOutOfResources();
        for (int y = 0; y < Height(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(placeholder->ScanLine(y)), Width(), 0xFF000000u);
        // The cache is replaced only once the new surface is filled, so a failed allocation leaves
        // the previous one in place.
        FPlaceholder = std::move(placeholder);
    }
    TSurfacePtr placeholder = FPlaceholder->Share();
    if (!placeholder)
        throw EOutOfResources();
    InsertImages(Index, {placeholder});
}

void TbsPngImageList::DoDraw(int Index, TCanvas* Canvas, int X, int Y, UINT, bool Enabled)
{
    const TRect r{X, Y, X + Width(), Y + Height()};
    TbsPngImageItem* item = FPngImages->GetItem(Index);   // an index without item raises the list error
    if (!Canvas)
        return;
    if (Enabled) {
        item->PngImage()->Draw(Canvas, r);
        return;
    }
    // The reduction rewrites pixels, so it works on a copy and the item's picture keeps its full
    // alpha for the next enabled draw.
    TbsPngImage copy;
    copy.Assign(item->PngImage());
    ReducePngAlpha(&copy, 127);
    copy.Draw(Canvas, r);
}

void TbsPngImageList::DefineProperties(TFiler& Filer)
{
    TCustomImageList::DefineProperties(Filer);
    for (int i = 0; i < FPngImages->Count(); ++i) {
        TbsPngImageItem* item = FPngImages->GetItem(i);
        // The property name carries the index, so on reading only items already in the collection
        // can receive their data. An empty picture is not written.
        Filer.DefineBinaryProperty(
            Format("PngImages[%d].PngImage.Data", i), [item](TStream& s) { item->PngImage()->LoadFromStream(&s); },
            [item](TStream& s) { item->PngImage()->SaveToStream(&s); }, !item->PngImage()->Empty());
    }
}

void TbsPngImageList::Loaded()
{
    TCustomImageList::Loaded();
    if (Count() == FPngImages->Count())
        return;
    // Emptying first prevents leftovers from adding to the new placeholders: 3 items against 1
    // stored image end as 3, not 4.
    Clear();
    for (int i = 0; i < FPngImages->Count(); ++i)
        InsertPlaceholder(i);
}

// ---------------------------------------------------------------------------------------------------------
// Alpha reduction

void ReducePngAlpha(TPngImage* Png, uint8_t V)
{
    if (!Png || Png->Empty())
        return;
    // Mode and key colour are read before an alpha channel is added or the picture is replaced, so
    // the key test rests on the original transparency.
    const bool bit = Png->TransparencyMode() == ptmBit;
    const TColor key = Png->TransparentColor();
    const int w = Png->Width(), h = Png->Height();
    auto isKey = [&](int x, int y) { return bit && Png->Pixels(x, y) == key; };
    switch (Png->ColorType()) {
    case 0:
    case 3: {
        // Rebuilt as colour with alpha: key pixels transparent, every other one at V.
        TBitmap rgba;
        rgba.SetPixelFormat(pf32bit);
        rgba.SetSize(w, h);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(rgba.ScanLine(y));
            for (int x = 0; x < w; ++x) {
                const COLORREF c = COLORREF(Png->Pixels(x, y));
                row[x] = ColorRefToPixel(c) | (uint32_t(isKey(x, y) ? 0 : V) << 24);
            }
        }
        Png->AssignAlphaBitmap(&rgba);
        // The alpha is already final here; going on to the loop below would scale it a second
        // time.
        return;
    }
    case 2:
        Png->CreateAlpha();
        break;
    default:
        break;
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* alpha = Png->AlphaScanline(y);
        if (!alpha)
            return;
        // With V = 127, alpha 255 gives 127.5 and rounds to 128, alpha 128 gives 64, and 0 stays
        // 0. The rebuilt grey and palette pictures above get exactly 127.
        for (int x = 0; x < w; ++x)
            alpha[x] = isKey(x, y) ? 0 : uint8_t(RoundHalfEven(alpha[x] / 256.0 * (V + 1)));
    }
}
