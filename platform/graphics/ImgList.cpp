/*
 * Stores equally sized 32-bit images with straight alpha and draws them on a canvas or, through a
 * list handle, on a device context. Bitmaps pass through Slice, which settles each pixel's alpha
 * and cuts the picture to the list's size; the pieces then go into FImages. Both ways of drawing
 * end in DrawImage. A handle is an entry in a process-wide table that points back at the list
 * object, made on the first request and removed by the destructor.
 */
#include "ImgList.h"

#include <cstring>
#include <optional>

#include "Codecs.h"
#include "Exceptions.h"
#include "GdiInternal.h"

namespace {

// Does not own the list. The list's destructor removes the entry, so the pointer is not left
// behind in the table.
struct TListRef {
    TCustomImageList* List;
};

// Allocated at first use and never deleted, so a list destroyed while the program exits can still
// remove its handle.
THandleTable<TListRef>& Lists()
{
    static auto* t = new THandleTable<TListRef>(THandleKind::hkImageList);
    return *t;
}

// The largest image count ReadData accepts from a stream.
constexpr int MaxStoredImages = 1 << 16;

// Reads whole rows of a surface as GetPixelBGRA gives its pixels, an indexed surface's palette looked up once.
class TRowReader {
public:
    // Keeps a reference, so the surface must outlive the reader. FLookup stays empty above 8 bits
    // per pixel, and Row uses that to choose its way of reading.
    explicit TRowReader(const TSurface& s) : FSurface(s), FRow(size_t(s.Width()))
    {
        if (s.BitCount() > 8)
            return;
        // One entry for each possible index, such as 16 for a 4-bit surface.
        FLookup.resize(size_t(1) << s.BitCount());
        s.PaletteColours(FLookup.data());
    }
    // Returns the same buffer on every call: the next call overwrites it, and the caller may
    // change it in place, as Slice does.
    uint32_t* Row(int y)
    {
        if (FLookup.empty())
            FSurface.ReadRow(y, FRow.data());
        else
            FSurface.ReadIndexedRow(y, FLookup.data(), FRow.data());
        return FRow.data();
    }

private:
    const TSurface& FSurface;
    std::vector<uint32_t> FRow;
    std::vector<uint32_t> FLookup;
};

// Draws image s at (x, y) scaled to w x h; disabled: the shape (alpha >= 128) in clBtnHighlight one pixel
// down-right, then in clBtnShadow; blend: 50 % toward `blend` (a pixel value, when blendOn).
void DrawImage(HDC dc, const TSurface& s, int x, int y, int w, int h, bool enabled, bool blendOn, uint32_t blend)
{
    // The disabled look takes precedence: blendOn has no effect in this branch.
    if (!enabled) {
        TSurfacePtr shape = TSurface::Create(s.Width(), s.Height(), 32, true);
        if (!shape)
            return;
        // Refills the one shape surface for each pass. Partial alpha is cut to all or nothing: 127
        // disappears, 128 becomes opaque.
        auto paint = [&](uint32_t color, int ox, int oy) {
            for (int yy = 0; yy < s.Height(); ++yy)
                for (int xx = 0; xx < s.Width(); ++xx)
                    reinterpret_cast<uint32_t*>(shape->ScanLine(yy))[xx] = (s.GetPixelBGRA(xx, yy) >> 24) >= 128 ? (color | 0xFF000000u) : 0;
            AlphaDraw(dc, x + ox, y + oy, w, h, *shape, nullptr, 0, 0, s.Width(), s.Height(), TAlphaMode::amStraight);
        };
        // The highlight has to go first: the shadow then covers it, leaving only a light rim at
        // the lower right.
        paint(ColorRefToPixel(ColorToRGB(clBtnHighlight)), 1, 1);
        paint(ColorRefToPixel(ColorToRGB(clBtnShadow)), 0, 0);
        return;
    }
    if (blendOn) {
        // The surface is the one stored in the list, so the blend works on a copy.
        TSurfacePtr b = s.Clone();
        if (!b)
            return;
        for (int yy = 0; yy < b->Height(); ++yy) {
            uint32_t* row = reinterpret_cast<uint32_t*>(b->ScanLine(yy));
            for (int xx = 0; xx < b->Width(); ++xx) {
                // Alpha is kept; only the three colour bytes move toward the blend colour. The
                // average rounds up: 100 and 201 give (100 + 201 + 1) / 2 = 151.
                uint32_t v = row[xx], out = v & 0xFF000000u;
                for (int sh = 0; sh < 24; sh += 8)
                    out |= ((((v >> sh) & 0xFF) + ((blend >> sh) & 0xFF) + 1) / 2) << sh;
                row[xx] = out;
            }
        }
        AlphaDraw(dc, x, y, w, h, *b, nullptr, 0, 0, b->Width(), b->Height(), TAlphaMode::amStraight);
        return;
    }
    AlphaDraw(dc, x, y, w, h, s, nullptr, 0, 0, s.Width(), s.Height(), TAlphaMode::amStraight);
}

} // namespace

// Gives null for a handle that is not in the table.
TCustomImageList* GetImageListObject(HIMAGELIST h)
{
    auto r = Lists().Get(h);
    return r ? r->List : nullptr;
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false);
}

TCustomImageList::~TCustomImageList()
{
    if (FHandle)
        Lists().Remove(FHandle);
}

// The handle is made on the first call and stays the same for the life of the list.
HIMAGELIST TCustomImageList::Handle()
{
    if (!FHandle) {
        auto r = std::make_shared<TListRef>();
        r->List = this;
        FHandle = Lists().Add(r);
    }
    return FHandle;
}

// Called after the fields have been updated, so a handler sees the new state.
void TCustomImageList::Change() { OnChange(this); }

void TCustomImageList::SetSize(int width, int height)
{
    width = std::clamp(width, 1, 2048);
    height = std::clamp(height, 1, 2048);
    // Compared after clamping: asking for 5000 on a list already 2048 wide changes nothing and
    // keeps the images.
    if (width == FWidth && height == FHeight)
        return;
    FWidth = width;
    FHeight = height;
    // The stored images have the old size, and drawing and saving rely on all of them matching
    // FWidth and FHeight.
    FImages.clear();
    Change();
}

void TCustomImageList::SetWidth(int v) { SetSize(v, FHeight); }

void TCustomImageList::SetHeight(int v) { SetSize(FWidth, v); }

// Alpha comes from the first source that applies: the colour key, the mask, the bitmap's own
// alpha, or else fully opaque. A null or empty bitmap gives no images. No field is changed here,
// so an exception leaves the list as it was.
std::vector<TSurfacePtr> TCustomImageList::Slice(TBitmap* image, TBitmap* mask, TColor maskColor, bool useColor)
{
    std::vector<TSurfacePtr> out;
    if (!image || image->Empty())
        return out;
    TSurfacePtr src = image->Surface();
    TSurfacePtr m = mask && !mask->Empty() ? mask->Surface() : nullptr;
    TRowReader srcRows(*src);
    bool srcAlpha = false;
    // A 32-bit bitmap whose alpha bytes are all 0 is taken as having no alpha; otherwise the whole
    // image would be invisible. One nonzero byte is enough to keep the alpha as it stands.
    if (src->BitCount() == 32 && !m && !useColor)
        for (int y = 0; y < src->Height() && !srcAlpha; ++y) {
            const uint32_t* row = srcRows.Row(y);
            for (int x = 0; x < src->Width(); ++x)
                if (row[x] >> 24) {
                    srcAlpha = true;
                    break;
                }
        }
    // clDefault stands for the bitmap's own transparent colour. The comparison below masks off the
    // row's top byte, so the key's top byte must be 0.
    uint32_t key = useColor ? ColorRefToPixel(ColorToRGB(maskColor == clDefault ? image->TransparentColor() : maskColor)) : 0;
    // With a list width of 16, a bitmap 40 wide gives 2 images and its last 8 columns are dropped;
    // one 10 wide still gives 1.
    int count = std::max(1, src->Width() / FWidth);
    for (int k = 0; k < count; ++k) {
        TSurfacePtr s = TSurface::Create(FWidth, FHeight, 32, true);
        if (!s)
            throw EOutOfResources();
        out.push_back(s);
    }
    std::optional<TRowReader> maskRows;
    if (m)
        maskRows.emplace(*m);
    // Columns that are both present in the source and wanted by an image: min(40, 32) = 32, or
    // min(10, 16) = 10 for the narrow bitmap.
    const int used = std::min(src->Width(), count * FWidth);
    // Source rows below the list's height are ignored, and a shorter source leaves the lower rows
    // as Create made them.
    for (int y = 0; y < FHeight && y < src->Height(); ++y) {
        // The row with each pixel's alpha, then cut into the images side by side.
        uint32_t* row = srcRows.Row(y);
        if (useColor) {
            for (int x = 0; x < used; ++x)
                row[x] = (row[x] & 0xFFFFFF) | ((row[x] & 0xFFFFFF) == key ? 0 : 0xFF000000u);
        } else if (m && y < m->Height()) {
            const uint32_t* maskRow = maskRows->Row(y);   // mask: white is transparent
            // Any mask colour other than black makes the pixel transparent. Columns to the right
            // of a narrower mask become opaque.
            for (int x = 0; x < used; ++x)
                row[x] = (row[x] & 0xFFFFFF) | (x < m->Width() && (maskRow[x] & 0xFFFFFF) ? 0 : 0xFF000000u);
        } else if (!srcAlpha) {
            // Rows below a shorter mask come here too, since srcAlpha stays false whenever there
            // is a mask.
            for (int x = 0; x < used; ++x)
                row[x] |= 0xFF000000u;
        }
        // Only a source narrower than one image gives a short copy, for instance 10 pixels into a
        // 16-pixel row.
        for (int k = 0; k < count && k * FWidth < used; ++k)
            std::memcpy(out[size_t(k)]->ScanLine(y), row + size_t(k) * size_t(FWidth),
                        sizeof(uint32_t) * size_t(std::min(FWidth, used - k * FWidth)));
    }
    return out;
}

// An empty vector returns before Change, so a failed add sends no notice.
int TCustomImageList::Append(const std::vector<TSurfacePtr>& images)
{
    if (images.empty())
        return -1;
    int first = Count();
    FImages.insert(FImages.end(), images.begin(), images.end());
    Change();
    return first;
}

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) { return Append(Slice(image, mask, clNone, false)); }

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor)
{
    return Append(Slice(image, nullptr, maskColor, true));
}

int TCustomImageList::AddIcon(TIcon* icon)
{
    if (!icon || icon->Empty())
        return -1;
    // The frame need not have the list's size; the loop below scales it.
    const TIconFrame* f = icon->Data()->Pick(FWidth, FHeight);
    if (!f)
        return -1;
    TSurfacePtr s = TSurface::Create(FWidth, FHeight, 32, true);
    if (!s)
        throw EOutOfResources();
    // Each target pixel takes exactly one source pixel, so neither colours nor alphas are mixed by
    // the scaling.
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] =
                f->Pixels->GetPixelBGRA(StretchMap(x, FWidth, f->Width()), StretchMap(y, FHeight, f->Height()));
    FImages.push_back(s);
    Change();
    return Count() - 1;
}

void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask)
{
    // An index equal to Count() is allowed and appends. InsertImages repeats the check because
    // derived classes can call it directly.
    if (index < 0 || index > Count())
        throw EListError::IndexOutOfBounds(index);
    InsertImages(index, Slice(image, mask, clNone, false));
}

// The images must already have the list's size; nothing here checks that.
void TCustomImageList::InsertImages(int index, const std::vector<TSurfacePtr>& images)
{
    if (index < 0 || index > Count())
        throw EListError::IndexOutOfBounds(index);
    FImages.insert(FImages.begin() + index, images.begin(), images.end());
    Change();
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask)
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    auto imgs = Slice(image, mask, clNone, false);
    // Only the first piece of a wide bitmap is used. An empty bitmap leaves the old image in
    // place, though Change still runs.
    if (!imgs.empty())
        FImages[size_t(index)] = imgs[0];
    Change();
}

void TCustomImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    FImages.erase(FImages.begin() + index);
    Change();
}

void TCustomImageList::Clear()
{
    FImages.clear();
    Change();
}

void TCustomImageList::Move(int cur, int target)
{
    if (cur < 0 || cur >= Count())
        throw EListError::IndexOutOfBounds(cur);
    if (target < 0 || target >= Count())
        throw EListError::IndexOutOfBounds(target);
    // target is the index the image has afterwards. Moving 0 to 2 in A B C D first leaves B C D,
    // then gives B C A D. The local pointer keeps the surface alive between the two steps.
    TSurfacePtr s = FImages[size_t(cur)];
    FImages.erase(FImages.begin() + cur);
    FImages.insert(FImages.begin() + target, s);
    Change();
}

// Returns the stored surface itself, so writing to it changes the list's image.
TSurfacePtr TCustomImageList::Image(int index) const
{
    return index >= 0 && index < Count() ? FImages[size_t(index)] : nullptr;
}

// A bad index leaves the bitmap untouched instead of raising an error. The caller gets a clone it
// can edit without affecting the list.
void TCustomImageList::GetBitmap(int index, TBitmap* image)
{
    if (!image)
        return;
    TSurfacePtr s = Image(index);
    if (!s)
        return;
    image->SetSurface(s->Clone());
}

void TCustomImageList::GetIcon(int index, TIcon* icon)
{
    if (!icon)
        return;
    TSurfacePtr s = Image(index);
    if (!s)
        return;
    auto d = std::make_shared<TIconData>();
    bool partial = false;
    for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x) {
            uint32_t a = s->GetPixelBGRA(x, y) >> 24;
            // Only an alpha strictly between 0 and 255 sets HasAlpha; an image with just those two
            // values is handed over as a masked icon.
            partial |= a != 0 && a != 255;
        }
    d->Frames.push_back(TIconFrame{s->Clone(), partial});
    icon->SetData(d);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled)
{
    if (!canvas || index < 0 || index >= Count())
        return;
    DoDraw(index, canvas, x, y, ILD_NORMAL, enabled);
}

void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled)
{
    TSurfacePtr s = Image(index);
    if (!s || !canvas)
        return;
    HDC dc = canvas->Handle();
    // The background is filled only when a colour is set and the style does not ask for
    // transparency; otherwise the canvas shows through.
    if (FBkColor != clNone && !(style & ILD_TRANSPARENT)) {
        TRect r = Bounds(x, y, FWidth, FHeight);
        ::FillRect(dc, &r, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(FBkColor))));
    }
    DrawImage(dc, *s, x, y, FWidth, FHeight, enabled, (style & ILD_BLEND50) != 0, ColorRefToPixel(ColorToRGB(clHighlight)));
}

void TCustomImageList::Assign(TPersistent* Source)
{
    if (auto* l = dynamic_cast<TCustomImageList*>(Source)) {
        FWidth = l->FWidth;
        FHeight = l->FHeight;
        FBkColor = l->FBkColor;
        FDrawingStyle = l->FDrawingStyle;
        FImageType = l->FImageType;
        FImages.clear();
        // Pixels are cloned, so the two lists can be edited separately. The handle and OnChange
        // are not copied and stay with their own list.
        for (const TSurfacePtr& s : l->FImages)
            FImages.push_back(s->Clone());
        Change();
        return;
    }
    TComponent::Assign(Source);
}

void TCustomImageList::DefineProperties(TFiler& Filer)
{
    TComponent::DefineProperties(Filer);
    // The property is written only when there are images. ReadData and WriteData must keep to the
    // same layout.
    Filer.DefineBinaryProperty("Bitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); },
                               Count() > 0);
}

void TCustomImageList::WriteData(TStream& stream)
{
    stream.WriteInt32(Count());
    stream.WriteInt32(FWidth);
    stream.WriteInt32(FHeight);
    for (const TSurfacePtr& s : FImages) {
        // Alpha is gathered into a plane of its own, one byte per pixel row by row, as EncodePng
        // takes it separately from the colours.
        std::vector<uint8_t> alpha(size_t(s->Width()) * size_t(s->Height()));
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x)
                alpha[size_t(y) * size_t(s->Width()) + size_t(x)] = uint8_t(s->GetPixelBGRA(x, y) >> 24);
        TBytes png = EncodePng(*s, alpha.data(), 6);
        stream.WriteInt32(int32_t(png.size()));
        stream.WriteBuffer(png.data(), int64_t(png.size()));
    }
}

void TCustomImageList::ReadData(TStream& stream)
{
    // Everything is read and checked first: a bad property changes nothing.
    auto bad = [] { return EInvalidGraphic::InvalidBitmap(); };
    // Counts the bytes still unread; each length from the stream is checked against it before use.
    int64_t left = stream.Size() - stream.Position();
    // The three int32 header fields take 12 bytes. A count of 0 after them is valid and empties
    // the list.
    if (left < 12)
        throw bad();
    int32_t count = stream.ReadInt32(), w = stream.ReadInt32(), h = stream.ReadInt32();
    left -= 12;
    if (count < 0 || count > MaxStoredImages || w < 1 || w > 2048 || h < 1 || h > 2048)
        throw bad();
    std::vector<TSurfacePtr> images;
    for (int32_t i = 0; i < count; ++i) {
        if (left < 4)
            throw bad();
        int32_t len = stream.ReadInt32();
        left -= 4;
        // Checked before the buffer is allocated, so a length larger than the rest of the stream
        // never reserves memory.
        if (len <= 0 || len > left)
            throw bad();
        TBytes png(static_cast<size_t>(len));
        stream.ReadBuffer(png.data(), len);
        left -= len;
        TPngData d;
        try {
            d = DecodePng(png.data(), png.size());
        } catch (const EInvalidGraphic&) {
            throw bad();
        }
        // Every picture must have the size in the header, because the list has just one size for
        // all.
        if (d.Width != w || d.Height != h)
            throw bad();
        TSurfacePtr s = TSurface::Create(w, h, 32, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A PNG without an alpha plane becomes fully opaque.
                uint32_t a = d.Alpha.empty() ? 255 : d.Alpha[size_t(y) * size_t(w) + size_t(x)];
                reinterpret_cast<uint32_t*>(s->ScanLine(y))[x] = (d.Pixels->GetPixelBGRA(x, y) & 0xFFFFFF) | (a << 24);
            }
        images.push_back(s);
    }
    // The first change to the object; every throw in this method comes earlier.
    FWidth = w;
    FHeight = h;
    FImages = std::move(images);
    Change();
}

BOOL ImageList_DrawEx(HIMAGELIST list, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style)
{
    TCustomImageList* l = GetImageListObject(list);
    if (!l || !LookupDC(dc))
        return FALSE;
    TSurfacePtr s = l->Image(i);
    if (!s)
        return FALSE;
    // A dx or dy of 0 or less means the list's own size; other values scale the image.
    int w = dx > 0 ? dx : l->Width(), h = dy > 0 ? dy : l->Height();
    // CLR_DEFAULT means the list's own background, which is no fill at all when that is clNone.
    if (bk == CLR_DEFAULT)
        bk = l->BkColor() == clNone ? CLR_NONE : ColorToRGB(l->BkColor());
    if (bk != CLR_NONE && !(style & ILD_TRANSPARENT)) {
        TRect r = Bounds(x, y, w, h);
        ::FillRect(dc, &r, TOwnedGdiHandle(CreateSolidBrush(bk)));
    }
    // CLR_NONE as foreground turns blending off even when the style asks for it.
    bool blend = (style & ILD_BLEND50) != 0 && fg != CLR_NONE;
    uint32_t blendColor = ColorRefToPixel(fg == CLR_DEFAULT ? ColorToRGB(clHighlight) : fg);
    DrawImage(dc, *s, x, y, w, h, true, blend, blendColor);
    return TRUE;
}

// An unknown handle gives 0, the same as an empty list.
int ImageList_GetImageCount(HIMAGELIST list)
{
    TCustomImageList* l = GetImageListObject(list);
    return l ? l->Count() : 0;
}
