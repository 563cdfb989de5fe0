// TbsSkinCustomSlider: range and value rules, the track geometry (offsets and values with halves rounded
// to even), rulers and thumbs from the skin, an image list or four built-in images, buffered painting,
// ticks, keys and the mouse (thumb drag and repeating ruler presses).
#include <algorithm>
#include <mutex>

#include "bsReference.h"
#include "Codecs.h"
#include "bsSkinCtrls.h"

namespace {

// The period in milliseconds between repeated jumps while the ruler is held. The first jump comes
// at once from MouseDown, so this is also the delay before the second one.
constexpr UINT RepeatInterval = 400;
// The same magenta that BuildImage puts wherever a pixel function sets no colour. The two must
// agree, or the built-in images would show a magenta background.
const TColor KeyColor = TColor(RGB(255, 0, 255));

// Num / Den rounded to the nearest integer, halves to even.
int64_t RoundDiv(__int128 Num, __int128 Den)
{
    // A positive divisor lets the remainder test below work for either sign. Den must not be zero,
    // so callers check for an empty range or track first.
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    __int128 q = Num / Den, r = Num % Den;
    // C++ division truncates toward zero, so a negative remainder is turned into floor division.
    // For -7 / 2, q = -3 and r = -1 become q = -4 and r = 1.
    if (r < 0) {
        r += Den;
        --q;
    }
    const __int128 twice = 2 * r;
    // An exact half moves up only from an odd quotient: 5 / 2 stays at 2, 7 / 2 goes from 3 to 4,
    // and -7 / 2 stays at -4.
    if (twice > Den || (twice == Den && (q & 1)))
        ++q;
    return int64_t(std::clamp<__int128>(q, INT64_MIN, INT64_MAX));
}

int ClampInt(int64_t V) { return int(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// A part of Source drawn at (X, Y), the key colour transparent when asked.
void DrawPart(TCanvas* Cnvs, int X, int Y, TBitmap* Source, const TRect& Part, bool Transparent)
{
    if (!Source || Source->Empty() || RectIsEmpty(Part))
        return;
    // The part goes through a temporary bitmap, so the transparent colour is set on the copy and
    // the source keeps its own settings.
    TBitmap b;
    b.SetSize(Part.Width(), Part.Height());
    b.Canvas()->CopyRect(Rect(0, 0, Part.Width(), Part.Height()), Source->Canvas(), Part);
    if (Transparent) {
        b.SetTransparentMode(tmFixed);
        b.SetTransparentColor(KeyColor);
        b.SetTransparent(true);
    }
    Cnvs->Draw(X, Y, &b);
}

// ---- the built-in images, drawn from their pixel description ----

using TPixelFn = bool (*)(int X, int Y, uint32_t& Rgb);

// Asks Pixel for each colour and returns the image as encoded BMP bytes. The colour starts as the
// key colour, so a function that leaves rgb alone makes that pixel transparent, and its bool
// result is not needed here.
std::vector<uint8_t> BuildImage(int W, int H, TPixelFn Pixel)
{
    TSurfacePtr s = TSurface::Create(W, H, 24, true);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = s->ScanLine(y);
        for (int x = 0; x < W; ++x) {
            uint32_t rgb = 0xFF00FF;
            Pixel(x, y, rgb);
            row[x * 3] = uint8_t(rgb);
            row[x * 3 + 1] = uint8_t(rgb >> 8);
            row[x * 3 + 2] = uint8_t(rgb >> 16);
        }
    }
    return EncodeBmp(*s);
}

constexpr uint32_t Normal = 0x777777, Pressed = 0x8C8C8C;

// Horizontal thumb, 10 x 15: two states of 5 columns pointing down.
bool HThumbPixel(int x, int y, uint32_t& rgb)
{
    // Folding x into one state gives both states the same shape. Only the colour depends on which
    // half x lies in.
    const int c = x % 5;
    // Rows 1 to 12 use all five columns, row 13 columns 1 to 3 and row 14 column 2 alone, which
    // forms the point. Row 0 stays transparent.
    const bool in = (y >= 1 && y <= 12) || (y == 13 && c >= 1 && c <= 3) || (y == 14 && c == 2);
    if (in)
        rgb = x < 5 ? Normal : Pressed;
    return in;
}

// Horizontal ruler, 10 x 7: a one-pixel line on row 3.
bool HRulerPixel(int, int y, uint32_t& rgb)
{
    if (y == 3)
        rgb = Normal;
    return y == 3;
}

// Vertical thumb, 31 x 7: two states of 15 columns pointing right; column 30 is transparent.
bool VThumbPixel(int x, int y, uint32_t& rgb)
{
    // Column 30 belongs to neither state: ThumbWidth gets 31 / 2 = 15 by integer division, so the
    // odd column is left over.
    if (x >= 30 || y == 0 || y == 6)
        return false;
    const int c = x % 15;
    // The row lengths for y = 1 to 5. The test above has already excluded rows 0 and 6, so y - 1
    // stays inside the table.
    static constexpr int lengths[5] = {12, 13, 14, 13, 12};
    const bool in = c >= 1 && c <= lengths[y - 1];
    if (in)
        rgb = x < 15 ? Normal : Pressed;
    return in;
}

// Vertical ruler, 7 x 10: a one-pixel line in column 3.
bool VRulerPixel(int x, int, uint32_t& rgb)
{
    if (x == 3)
        rgb = Normal;
    return x == 3;
}

}   // namespace

const char* const SliderImageResourceNames[4] = {"BS_HTB", "BS_HRL", "BS_VTB", "BS_VRL"};

// Makes the images available under their resource names. Each load calls it, and the once flag
// turns later calls into no-ops, also when several threads create sliders.
void RegisterSliderImages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Static, so the data pointers handed to RegisterResource stay valid after the lambda has
        // returned.
        static const std::vector<uint8_t> images[4] = {BuildImage(10, 15, HThumbPixel), BuildImage(10, 7, HRulerPixel),
                                                       BuildImage(31, 7, VThumbPixel), BuildImage(7, 10, VRulerPixel)};
        for (int i = 0; i < 4; ++i)
            RegisterResource(SliderImageResourceNames[i], images[i].data(), images[i].size());
    });
}

// ---------------------------------------------------------------------------------------------------------
// Construction and properties

TbsSkinCustomSlider::TbsSkinCustomSlider(TComponent* AOwner) : TbsSkinControl(AOwner)
{
    FControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks;
    FTabStop = true;
    FWidth = 150;
    FHeight = 40;
    FSkinDataName = "slider";
    // The ruler and the four built-in images, then the first layout.
    FRuler = new TBitmap;
    // Passing null creates each bitmap and fills it with the built-in image. The layout code uses
    // the ruler images without a null check and relies on all four existing from here on.
    for (int i = 0; i < 4; ++i)
        SetImage(TbsSliderImage(i), nullptr);
    // ImageChanged ignores changes while this flag is set. It is cleared only after the four
    // loads, so one layout follows instead of one for each image.
    FCreating = false;
    LayoutElements();
}

TbsSkinCustomSlider::~TbsSkinCustomSlider()
{
    // The handlers are dropped first, so nothing done during destruction can call back into their
    // owner.
    OnChange = TNotifyEvent();
    OnChanged = TNotifyEvent();
    OnDrawPoints = TNotifyEvent();
    if (FTimerActive && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
    delete FRuler;
    for (TBitmap*& b : FImages) {
        // Detached before the delete, so a last change notification cannot start a layout on a
        // control that is being destroyed.
        if (b)
            b->OnChange = TNotifyEvent();
        delete b;
        b = nullptr;
    }
}

void TbsSkinCustomSlider::LoadBuiltInImage(TbsSliderImage I)
{
    RegisterSliderImages();
    FImages[I]->LoadFromResourceName(SliderImageResourceNames[I]);
}

// Null selects the built-in image, anything else is copied into the control's own bitmap.
// FUserImages records which of the four came from the user, and DefineProperties stores that set.
void TbsSkinCustomSlider::SetImage(TbsSliderImage I, TBitmap* B)
{
    if (!FImages[I]) {
        FImages[I] = new TBitmap;
        FImages[I]->OnChange = TNotifyEvent(this, &TbsSkinCustomSlider::ImageChanged);
    }
    if (B) {
        // Loaded passes the control's own bitmap back in. Then there is nothing to copy and the
        // call only marks the image as the user's.
        if (B != FImages[I])
            FImages[I]->Assign(B);
        FUserImages.Include(I);
        return;
    }
    LoadBuiltInImage(I);
    FUserImages.Exclude(I);
    // The built-in images have a key-coloured background that must not be drawn, so the matching
    // opaque option is switched off. While reading, the streamed options are left as they are.
    if (!(ComponentState() & csReading)) {
        if (I == siHThumb || I == siVThumb)
            FOptions.Exclude(soThumbOpaque);
        else
            FOptions.Exclude(soRulerOpaque);
        Invalidate();
    }
}

void TbsSkinCustomSlider::ImageChanged(TObject*)
{
    if (!FCreating)
        LayoutElements();
}

// Sets how many pixels at each end of the ruler image are kept as fixed ends. Both ends together
// must leave a middle to repeat: a 10-pixel image accepts 4 but not 5. Other values are ignored
// without an error.
void TbsSkinCustomSlider::SetEdgeSize(int Value)
{
    TBitmap* ruler = FImages[Horizontal() ? siHRuler : siVRuler];
    const int length = ruler ? (Horizontal() ? ruler->Width() : ruler->Height()) : 0;
    // A negative size would read before the image.
    if (Value < 0 || int64_t(Value) * 2 >= length || Value == FEdgeSize)
        return;
    FEdgeSize = Value;
    LayoutElements();
}

void TbsSkinCustomSlider::SetNumThumbStates(TbsNumThumbStates Value)
{
    Value = std::clamp(Value, 1, 2);
    if (Value == FNumThumbStates)
        return;
    FNumThumbStates = Value;
    LayoutElements();
}

// Turning the slider also swaps its width and height. While loading, the swap is left out, because
// the streamed size already fits the streamed orientation.
void TbsSkinCustomSlider::SetOrientation(TbsSliderOrientation Value)
{
    if (Value == FOrientation)
        return;
    FOrientation = Value;
    LayoutElements();
    if (!(ComponentState() & csLoading))
        SetBounds(Left(), Top(), Height(), Width());
}

void TbsSkinCustomSlider::SetOptions(TbsSliderOptions Value)
{
    if (Value == FOptions)
        return;
    FOptions = Value;
    Invalidate();
}

void TbsSkinCustomSlider::SetTransparent(bool Value)
{
    FTransparent = Value;
    Invalidate();
}

void TbsSkinCustomSlider::SetThumbImageList(TCustomImageList* Value) { SetReference(this, FThumbImageList, Value); }

void TbsSkinCustomSlider::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FThumbImageList)
        FThumbImageList = nullptr;
    // Picture was obtained from FSD, so it must not be kept once the skin data is gone. The base
    // call comes first so that this test sees its effect on FSD.
    if (Operation == opRemove && FSD == nullptr)
        Picture = nullptr;
}

void TbsSkinCustomSlider::DefineProperties(TFiler& Filer)
{
    // The base class's extra properties are defined for reading only; when writing, UserImages is
    // the one entry defined here.
    if (ComponentState() & csReading)
        TbsSkinControl::DefineProperties(Filer);
    // UserImages is one byte with a bit for each image in its low four bits. It is written only if
    // at least one bit is set, and a failed read leaves the set unchanged.
    Filer.DefineBinaryProperty(
        "UserImages",
        [this](TStream& Stream) {
            uint8_t b = 0;
            if (Stream.Read(&b, 1) == 1)
                FUserImages = TbsSliderImages::FromBits(uint8_t(b & 0x0F));
        },
        [this](TStream& Stream) {
            const uint8_t b = FUserImages.Bits();
            Stream.Write(&b, 1);
        },
        FUserImages.Bits() != 0);
}

void TbsSkinCustomSlider::Loaded()
{
    TbsSkinControl::Loaded();
    // The user's images were set while reading: they lay the control out again now.
    for (int i = 0; i < 4; ++i)
        if (FUserImages.Contains(TbsSliderImage(i)))
            SetImage(TbsSliderImage(i), FImages[i]);
    // WM_SIZE skips the layout while the component is being read, so the final size takes effect
    // here.
    LayoutElements();
}

// ---------------------------------------------------------------------------------------------------------
// Range and value

void TbsSkinCustomSlider::ApplyRange(int AMin, int AMax)
{
    // While reading, the minimum and maximum arrive one after the other, so a range that is
    // reversed for a moment has to be accepted. Otherwise an empty or reversed range is refused
    // and the old one stays.
    const bool reading = ComponentState() & csReading;
    if (AMin >= AMax && !reading)
        return;
    FMinValue = AMin;
    FMaxValue = AMax;
    // The increment may not exceed the range: with 0 to 5 and an increment of 10 it becomes 5. The
    // difference is smaller than the old increment here, so the cast to int cannot overflow.
    if (!reading && int64_t(AMax) < int64_t(AMin) + FIncrement)
        FIncrement = int(int64_t(AMax) - AMin);
    if (FOptions.Contains(soShowPoints))
        Invalidate();
    // Setting the same value again clamps it to the new range and moves the thumb, whose offset
    // depends on both limits.
    SetValue(FValue);
    RangeUpdated();
}

void TbsSkinCustomSlider::SetMinValue(int Value)
{
    if (Value != FMinValue)
        ApplyRange(Value, FMaxValue);
}

void TbsSkinCustomSlider::SetMaxValue(int Value)
{
    if (Value != FMaxValue)
        ApplyRange(FMinValue, Value);
}

void TbsSkinCustomSlider::SetIncrement(int Value)
{
    if (Value <= 0 || Value == FIncrement)
        return;
    FIncrement = Value;
    SetValue(FValue);
    Invalidate();
}

// Clamps and stores the value, then places the thumb. The value itself is not rounded to the
// increment, only the thumb is: for 0 to 100 in steps of 10 without soSmooth, 13 stays 13 while
// the thumb stands at 10, given a track long enough to tell them apart.
void TbsSkinCustomSlider::SetValue(int Value)
{
    // Ordering the limits keeps std::clamp valid for a range that is still reversed while reading.
    const int v = std::clamp(Value, std::min(FMinValue, FMaxValue), std::max(FMinValue, FMaxValue));
    const bool changed = v != FValue;
    FValue = v;
    PlaceThumb(OffsetOfValue(v));
    if (changed)
        NotifyChange();
}

// OnChange fires on each change of the value, also during a drag. OnChanged fires once a key, a
// drag or a ruler press is finished.
void TbsSkinCustomSlider::NotifyChange() { OnChange(this); }

void TbsSkinCustomSlider::NotifyChanged() { OnChanged(this); }

// ---------------------------------------------------------------------------------------------------------
// Skin and geometry

bool TbsSkinCustomSlider::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinSlider*>(Entry) != nullptr;
}

void TbsSkinCustomSlider::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    // Cleared before anything else, so that the early return for a missing skin leaves no pointer
    // to an old picture.
    Picture = nullptr;
    if (FIndex == -1)
        return;
    // The cast is valid only for the entry type that AcceptsEntry lets through.
    auto* e = static_cast<TbsDataSkinSlider*>(Entry());
    Picture = FSD->ActivePicture(e->PictureIndex);
    HRulerRect = e->HRulerRect;
    HThumbRect = e->HThumbRect;
    VRulerRect = e->VRulerRect;
    VThumbRect = e->VThumbRect;
    SkinEdgeSize = e->EdgeSize;
    BGColor = e->BGColor;
    PointsColor = e->PointsColor;
    // A slider entry whose picture cannot give the ruler and the thumb draws the built-in look.
    const bool drawable = Horizontal() ? PartInside(Picture, HRulerRect) && PartInside(Picture, HThumbRect)
                                       : PartInside(Picture, VRulerRect) && PartInside(Picture, VThumbRect);
    // Index -1 is what layout, painting and ticks test for the built-in look, so resetting it here
    // switches all of them together.
    if (!drawable) {
        FIndex = -1;
        Picture = nullptr;
    }
}

void TbsSkinCustomSlider::ChangeSkinData() { LayoutElements(); }

bool TbsSkinCustomSlider::SkinnedThumb() const { return FIndex != -1 && FUseSkinThumb && Picture; }

// The thumb comes from the skin, else the image list, else the control's own image. W spans all
// states side by side and callers divide it by States, while H belongs to one state. The built-in
// horizontal thumb gives 10 and 2 states, thus a width of 5.
void TbsSkinCustomSlider::ThumbImageSize(int& W, int& H, int& States)
{
    if (SkinnedThumb()) {
        const TRect& r = Horizontal() ? HThumbRect : VThumbRect;
        W = r.Width();
        H = r.Height();
        States = 2;
    } else if (FThumbImageList) {
        W = FThumbImageList->Width();
        H = FThumbImageList->Height();
        States = 1;
    } else {
        TBitmap* b = FImages[Horizontal() ? siHThumb : siVThumb];
        W = b ? b->Width() : 0;
        H = b ? b->Height() : 0;
        States = FNumThumbStates;
    }
    // Keeps the callers' division by States from ever dividing by zero.
    States = std::max(States, 1);
}

int TbsSkinCustomSlider::ThumbWidth()
{
    int w, h, states;
    ThumbImageSize(w, h, states);
    return w / states;
}

int TbsSkinCustomSlider::ThumbHeight()
{
    int w, h, states;
    ThumbImageSize(w, h, states);
    return h;
}

int TbsSkinCustomSlider::TrackStart()
{
    const TRect r = SliderBounds();
    return Horizontal() ? r.Left + 6 : r.Top + 6;
}

// An offset is the thumb's left or top edge, so the thumb's own length is taken off the ruler.
// With bounds 150 wide the ruler has 138 pixels, and a 5-pixel thumb leaves 133. The result is
// zero or negative if the thumb does not fit.
int TbsSkinCustomSlider::TrackLength()
{
    const int ruler = Horizontal() ? FRulerWidth : FRulerHeight;
    return ruler - (Horizontal() ? ThumbWidth() : ThumbHeight());
}

// Maps a value linearly to the thumb's left or top edge; ValueAtOffset is its counterpart. The
// range is taken in 64 bits and the product in 128, since the limits may lie at opposite ends of
// int.
int TbsSkinCustomSlider::OffsetOfValue(int V)
{
    const int s = TrackStart();
    const int64_t range = int64_t(FMaxValue) - FMinValue;
    // An empty range has every value at the track's start.
    int64_t o = s;
    if (range != 0)
        o = s + RoundDiv(__int128(TrackLength()) * (int64_t(V) - FMinValue), range);
    // Vertical sliders have the maximum at the top, so the offset is mirrored. With bounds from 0
    // to 150 and a 7-pixel thumb, the minimum's 6 becomes 150 - 6 - 7 = 137 and the maximum's 137
    // becomes 6.
    if (!Horizontal()) {
        const TRect r = SliderBounds();
        o = int64_t(r.Top) + r.Bottom - o - ThumbHeight();
    }
    return ClampInt(std::max<int64_t>(o, s));
}

int TbsSkinCustomSlider::ValueAtOffset(int O)
{
    const TRect r = SliderBounds();
    int64_t o = O;
    if (!Horizontal())
        o = int64_t(ClientHeight()) - o - ThumbHeight();
    const int length = TrackLength();
    // A track without length has only the minimum.
    if (length <= 0)
        return FMinValue;
    // Up to the final step the value is counted from the minimum, so the increments snapped to
    // below start at FMinValue and not at zero.
    const int64_t range = int64_t(FMaxValue) - FMinValue;
    int64_t v = RoundDiv(__int128(o - r.Left - 6) * range, length);
    // Rounds to a whole number of increments, halves to even. With steps of 10, both 15 and 25
    // give 20, because 1.5 and 2.5 both round to 2.
    if (!FOptions.Contains(soSmooth) && FIncrement > 0)
        v = RoundDiv(v, FIncrement) * FIncrement;
    // Snapping can overshoot when the range is no multiple of the increment: for 0 to 28 in steps
    // of 10, the end of the track gives 30, which is cut to 28.
    return ClampInt(std::min<int64_t>(std::max<int64_t>(v, 0) + FMinValue, FMaxValue));
}

// Limits O to the track and passes it through the value and back, so the thumb comes to rest where
// an allowed value lies. P receives the new corner, with the coordinate across the track
// unchanged.
void TbsSkinCustomSlider::SnapThumbOffset(int& O, TPoint& P)
{
    const int s = TrackStart(), end = ClampInt(int64_t(s) + TrackLength());
    O = std::max(O, s);
    O = std::min(O, end);
    O = OffsetOfValue(ValueAtOffset(O));
    // OffsetOfValue does not go below the track's start, which lies beyond the end if the track
    // length is negative, so the limit is applied once more.
    O = std::min(O, end);
    P = Horizontal() ? TPoint{O, FThumbRect.Top} : TPoint{FThumbRect.Left, O};
}

void TbsSkinCustomSlider::InvalidateThumb()
{
    if (HandleAllocated() && !RectIsEmpty(FThumbRect))
        InvalidateRect(Handle(), &FThumbRect, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

// Moves the thumb to the snapped offset. The thumb is invalidated before and after the move, so
// both the place it leaves and the one it reaches are repainted.
void TbsSkinCustomSlider::PlaceThumb(int O)
{
    TPoint p;
    SnapThumbOffset(O, p);
    InvalidateThumb();
    OffsetRect(FThumbRect, p.X - FThumbRect.Left, p.Y - FThumbRect.Top);
    InvalidateThumb();
    // Only during a drag does the thumb's position determine the value. At other times the value
    // was set first and must not be replaced by the rounded one.
    if (FSliding) {
        const int old = FValue;
        FValue = ValueAtOffset(O);
        if (FValue != old)
            NotifyChange();
    }
}

TBitmap* TbsSkinCustomSlider::Ruler() const
{
    const_cast<TbsSkinCustomSlider*>(this)->FlushRuler();
    return FRuler;
}

// Builds the ruler that PlanImageRuler only measured. It runs before FRuler is painted or handed
// out, so several layouts in a row cost one bitmap at most.
void TbsSkinCustomSlider::FlushRuler()
{
    if (!FRulerPending)
        return;
    FRulerPending = false;
    // The planned bounds and orientation are used, not the current ones, because the orientation
    // may have changed since the plan was made.
    BuildImageRuler(FRulerBounds, FRulerHorz);
}

void TbsSkinCustomSlider::DropPendingRuler()
{
    if (!FRulerPending)
        return;
    FRulerPending = false;
    // The built ruler would have had pixels: emptied, the bitmap takes 32 bits when sized again.
    FRuler->Assign(nullptr);
    FRuler->SetPixelFormat(pf32bit);
}

void TbsSkinCustomSlider::BuildSkinRuler(const TRect& Bounds)
{
    const TRect& r = Bounds;
    const TRect& src = Horizontal() ? HRulerRect : VRulerRect;
    // The 12 pixels are the 6-pixel margins at both ends, the same 6 that TrackStart adds.
    const int length = Horizontal() ? r.Width() - 12 : r.Height() - 12;
    if (length <= 0 || length > MaxSkinFaceSide) {
        DropPendingRuler();
        FRuler->Assign(nullptr);
        return;
    }
    const int along = Horizontal() ? src.Width() : src.Height();
    // Each fixed end is limited to half of the skin part, so the two cannot overlap. For a part 10
    // long, an edge of 7 becomes 5 and leaves no middle.
    const int edge = std::clamp(SkinEdgeSize, 0, along / 2);
    if (FRulerPending) {
        // The skin ruler is composed over the image ruler's 24-bit bitmap. Without a middle part the
        // composition leaves pixels between the ends as they were: that bitmap is then really built.
        if (along - 2 * edge <= 0) {
            FlushRuler();
        } else {
            DropPendingRuler();
            FRuler->SetPixelFormat(pf24bit);
        }
    }
    // An image ruler leaves the bitmap in fixed mode with the key colour, which does not apply to
    // pixels taken from the skin.
    FRuler->SetTransparentMode(tmAuto);
    if (Horizontal())
        ComposeHorzSkinImage(edge, edge, FRuler, Picture, src, length, src.Height(), false);
    else
        ComposeVertSkinImage(edge, edge, FRuler, Picture, src, src.Width(), length, false);
}

// Records the ruler's size and bounds without creating pixels. The geometry works with FRulerWidth
// and FRulerHeight, which are therefore valid before the bitmap is built.
void TbsSkinCustomSlider::PlanImageRuler(const TRect& Bounds)
{
    TBitmap* image = FImages[Horizontal() ? siHRuler : siVRuler];
    const int length = std::max(Horizontal() ? Bounds.Width() - 12 : Bounds.Height() - 12, 0);
    const int thickness = Horizontal() ? image->Height() : image->Width();
    if (length <= 0 || thickness <= 0 || length > MaxSkinFaceSide) {
        DropPendingRuler();
        FRuler->Assign(nullptr);
        // A size of zero also makes MouseDown ignore presses on the ruler.
        FRulerWidth = FRulerHeight = 0;
        return;
    }
    const int w = Horizontal() ? length : thickness, h = Horizontal() ? thickness : length;
    if (!TSurface::ValidSize(w, h, 24)) {
        // A size the bitmap cannot take fails here, during the layout.
        FRulerPending = false;
        // Zeroed before the build, so the geometry describes an empty ruler should the build
        // throw.
        FRulerWidth = FRulerHeight = 0;
        BuildImageRuler(Bounds, Horizontal());
        FRulerWidth = FRuler->Empty() ? 0 : FRuler->Width();
        FRulerHeight = FRuler->Empty() ? 0 : FRuler->Height();
        return;
    }
    FRulerPending = true;
    FRulerBounds = Bounds;
    FRulerHorz = Horizontal();
    FRulerWidth = w;
    FRulerHeight = h;
}

void TbsSkinCustomSlider::BuildImageRuler(const TRect& Bounds, bool Horz)
{
    const TRect& r = Bounds;
    TBitmap* image = FImages[Horz ? siHRuler : siVRuler];
    const int length = std::max(Horz ? r.Width() - 12 : r.Height() - 12, 0);
    const int imageLength = Horz ? image->Width() : image->Height();
    const int thickness = Horz ? image->Height() : image->Width();
    if (length <= 0 || thickness <= 0 || length > MaxSkinFaceSide) {
        FRuler->Assign(nullptr);
        return;
    }
    FRuler->Assign(nullptr);
    FRuler->SetPixelFormat(pf24bit);
    if (Horz)
        FRuler->SetSize(length, thickness);
    else
        FRuler->SetSize(thickness, length);
    TCanvas* c = FRuler->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(KeyColor);
    // Whatever the copies below leave uncovered keeps the key colour and is thus transparent.
    c->FillRect(Rect(0, 0, FRuler->Width(), FRuler->Height()));
    FRuler->SetTransparentMode(tmFixed);
    FRuler->SetTransparentColor(KeyColor);
    // Copies [From, To) of the image along the track to At.
    auto copy = [&](int From, int To, int At) {
        if (To <= From)
            return;
        if (Horz)
            c->CopyRect(Rect(At, 0, At + To - From, thickness), image->Canvas(), Rect(From, 0, To, thickness));
        else
            c->CopyRect(Rect(0, At, thickness, At + To - From), image->Canvas(), Rect(0, From, thickness, To));
    };
    const int e = FEdgeSize;
    const int body = imageLength - 2 * e;
    if (body <= 0)
        return;
    const int inner = length - 2 * e;
    const int n = inner / body, rest = inner % body;
    // Here the two ends are longer than the ruler by at least one body, so nothing is copied and
    // the ruler stays transparent.
    if (n < 0)
        return;
    // The first copy takes the leading end with the first body, the loop repeats the body, and the
    // last copy takes the remainder with the trailing end. For length 138, image 10 and edge 2,
    // body is 6, n 22 and rest 2: columns 0 to 7, then 21 bodies up to 133, then the image's last
    // 4 columns at 134.
    copy(0, imageLength - e, 0);
    for (int i = 1; i <= n - 1; ++i)
        copy(e, e + body, e + i * body);
    if (n >= 1)
        copy(e + body - rest, imageLength, e + n * body);
}

// Recomputes everything that depends on size, skin, images or orientation. The order matters: the
// skin decides which ruler is used, ruler and thumb sizes give the rectangles, and SetValue then
// moves the thumb from the track's start to its place.
void TbsSkinCustomSlider::LayoutElements()
{
    GetSkinData();
    const int value = FValue;
    const TRect r = SliderBounds();
    if (FIndex == -1) {
        PlanImageRuler(r);
    } else {
        BuildSkinRuler(r);
        FRulerWidth = FRuler->Empty() ? 0 : FRuler->Width();
        FRulerHeight = FRuler->Empty() ? 0 : FRuler->Height();
    }
    int w, h, states;
    ThumbImageSize(w, h, states);
    const int tW = w / states, tH = h;
    const int rW = FRulerWidth, rH = FRulerHeight;
    if (Horizontal()) {
        // The thinner of thumb and ruler is centred on the thicker one. A 15-pixel thumb on a
        // 7-pixel ruler starts at 6, the ruler at 6 + 4 = 10, and the ticks begin one pixel below
        // the thumb.
        FThumbRect = Bounds(r.Left + 6, r.Top + 6 + std::max(0, (rH - tH) / 2), tW, tH);
        FRulerOrg = TPoint{r.Left + 6, r.Top + 6 + std::max(0, (tH - rH) / 2)};
        FPointsRect = Rect(FRulerOrg.X, r.Top + 7 + std::max(tH, rH), FRulerOrg.X + rW, r.Bottom - r.Top - 1);
    } else {
        int left;
        if (w / std::max(FNumThumbStates, 1) > rW) {
            FThumbRect = Bounds(r.Left + 6, r.Top + 6, tW, tH);
            FRulerOrg = TPoint{r.Left + 6 + (tW - rW) / 2, r.Top + 6};
            left = r.Left + 7 + tW;
        } else {
            FThumbRect = Bounds(r.Left + 6 + (rW - tW) / 2, r.Top + 6, tW, tH);
            FRulerOrg = TPoint{r.Left + 6, r.Top + 6};
            left = r.Left + 7 + rW;
        }
        FPointsRect = Rect(left, FRulerOrg.Y, r.Right - r.Left - 1, FRulerOrg.Y + rH);
    }
    // Besides placing the thumb, this clamps the value again, and OnChange fires only if that
    // alters it or a drag is in progress.
    SetValue(value);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Painting

std::vector<int> TbsSkinCustomSlider::TickOffsets(int PointsStep)
{
    std::vector<int> ticks;
    const int64_t length = TrackLength();
    const int64_t range = int64_t(FMaxValue) - FMinValue;
    // The two end ticks, or a single one for an empty range, where both would fall on the same
    // spot.
    auto ends = [&] {
        ticks.push_back(OffsetOfValue(FMinValue));
        if (range != 0)
            ticks.push_back(OffsetOfValue(FMaxValue));
    };
    if (PointsStep <= 0 || range <= 0) {
        ends();
        return ticks;
    }
    // The first multiple k of the step whose ticks lie at least 4 px apart (or one gap spans the track):
    // the condition only turns true as k grows, so a binary search finds it.
    auto ticksFor = [&](int64_t k) { return RoundDiv(range, __int128(PointsStep) * k); };
    auto stops = [&](int64_t k) {
        // For 0 to 100 in steps of 1 on 133 pixels, k = 1 gives 100 gaps of 1 pixel, k = 2 gives
        // 50 of 2, and k = 3 gives 33 of 4, which is the first that is wide enough.
        const int64_t m = ticksFor(k);
        const int64_t gap = m + 1 <= 1 ? length : length / m;
        return gap >= 4 || gap >= length;
    };
    // At the upper bound the range divided by the step is below one half, so the tick count rounds
    // to 0 and the condition holds. The search therefore always ends on a k that satisfies it.
    int64_t lo = 1, hi = 2 * range / PointsStep + 2;
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (stops(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    const int64_t k = lo, m = ticksFor(k);
    // No step fits the range at all: only the two end ticks.
    if (m <= 0) {
        ends();
        return ticks;
    }
    for (int64_t i = 0; i <= m; ++i) {
        // The last tick is put on the maximum even if the steps do not reach it exactly: in steps
        // of 3 up to 100, 96 is followed by 100. Rounding the count keeps all earlier ticks below
        // the maximum.
        const int64_t v = i == m ? FMaxValue : FMinValue + i * int64_t(PointsStep) * k;
        ticks.push_back(OffsetOfValue(ClampInt(v)));
    }
    return ticks;
}

void TbsSkinCustomSlider::DrawTicks(TCanvas* Cnvs, int PointsStep, int PointsHeight, int ExtremePointsHeight)
{
    const bool skinned = FIndex != -1;
    Cnvs->Pen()->SetStyle(psSolid);
    Cnvs->Pen()->SetColor(skinned ? PointsColor : clWindowFrame);
    // The tick sits under the thumb's middle.
    int half;
    if (Horizontal()) {
        TBitmap* b = FImages[siHThumb];
        // Half the width of one state. The built-in thumb gives 10 / 2 / 2 = 2, the column of its
        // point, so a tick at offset 6 is drawn at 8.
        half = (skinned ? HThumbRect.Width() / 2 : (b ? b->Width() / std::max(FNumThumbStates, 1) : 0)) / 2;
    } else {
        TBitmap* b = FImages[siVThumb];
        half = (skinned ? VThumbRect.Height() : (b ? b->Height() : 0)) / 2;
    }
    const std::vector<int> ticks = TickOffsets(PointsStep);
    for (size_t i = 0; i < ticks.size(); ++i) {
        // The first and last ticks mark the ends of the range and use the extreme length. LineTo
        // leaves out its end point, so the line has exactly len pixels.
        const int len = (i == 0 || i + 1 == ticks.size()) ? ExtremePointsHeight : PointsHeight;
        const int pos = ticks[i] + half;
        if (Horizontal()) {
            Cnvs->MoveTo(pos, FPointsRect.Top);
            Cnvs->LineTo(pos, FPointsRect.Top + len);
        } else {
            Cnvs->MoveTo(FPointsRect.Left, pos);
            Cnvs->LineTo(FPointsRect.Left + len, pos);
        }
    }
}

void TbsSkinCustomSlider::DefaultDrawPoints(int PointsStep, int PointsHeight, int ExtremePointsHeight)
{
    DrawTicks(Canvas(), PointsStep, PointsHeight, ExtremePointsHeight);
}

void TbsSkinCustomSlider::DrawThumb(TCanvas* Cnvs, TPoint P)
{
    const bool paintCopy = FControlState & csPaintCopy;
    // The second state serves for both pressed and disabled. A paint copy ignores FThumbDown,
    // because a press belongs to the live control and not to the copy.
    const bool active = paintCopy ? !Enabled() : (FThumbDown || !Enabled());
    if (SkinnedThumb()) {
        const TRect& r = Horizontal() ? HThumbRect : VThumbRect;
        const int half = r.Width() / 2;
        const TRect part = active ? Rect(r.Left + half, r.Top, r.Left + 2 * half, r.Bottom) : Rect(r.Left, r.Top, r.Left + half, r.Bottom);
        DrawPicturePartTransparent(Cnvs, P.X, P.Y, Picture, part);
    } else if (FThumbImageList) {
        const int index = active ? FThumbActiveImageIndex : FThumbImageIndex;
        // An index outside the list draws no thumb at all.
        if (index >= 0 && index < FThumbImageList->Count())
            FThumbImageList->Draw(Cnvs, P.X, P.Y, index, true);
    } else {
        TBitmap* b = FImages[Horizontal() ? siHThumb : siVThumb];
        if (!b || b->Empty())
            return;
        const int states = std::max(FNumThumbStates, 1), sw = b->Width() / states;
        // With a single state there is no second picture, so a pressed or disabled thumb looks
        // like a normal one.
        const TRect part = (states == 2 && active) ? Rect(sw, 0, 2 * sw, b->Height()) : Rect(0, 0, sw, b->Height());
        DrawPart(Cnvs, P.X, P.Y, b, part, !FOptions.Contains(soThumbOpaque));
    }
}

void TbsSkinCustomSlider::Paint()
{
    GetSkinData();
    TCanvas* c = Canvas();
    TPoint p{FThumbRect.Left, FThumbRect.Top};
    // A paint copy shows CurrentValue, so its thumb position is worked out in p alone. FThumbRect
    // and FValue of the live control stay untouched.
    if (FControlState & csPaintCopy) {
        int o = OffsetOfValue(CurrentValue());
        SnapThumbOffset(o, p);
    }
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    if (FTransparent) {
        TBitmap b;
        b.SetSize(w, h);
        PaintParentBackground(this, b.Canvas());
        c->Draw(0, 0, &b);
    } else {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(FIndex == -1 ? Color() : BGColor);
        c->FillRect(Rect(0, 0, w, h));
    }
    FlushRuler();
    if (!FRuler->Empty() && FRuler->Width() > 0) {
        // The opaque option applies to the image ruler only; a skin ruler is drawn transparently
        // whatever the options say.
        const bool opaque = FIndex == -1 && FOptions.Contains(soRulerOpaque);
        FRuler->SetTransparent(!opaque);
        c->Draw(FRulerOrg.X, FRulerOrg.Y, FRuler);
    }
    if (FOptions.Contains(soShowFocus) && FFocused && !(ComponentState() & csDesigning)) {
        c->Font()->SetColor(FIndex != -1 && FSD && FSD->SkinColors() ? FSD->SkinColors()->cBtnText() : Font()->Color());
        TRect f = SliderBounds();
        InflateRect(f, -2, -2);
        DrawDottedFocusRect(c, f);
    }
    if (FOptions.Contains(soShowPoints)) {
        // An assigned handler replaces the standard ticks. It can still get them by calling
        // DefaultDrawPoints.
        if (OnDrawPoints.Assigned())
            OnDrawPoints(this);
        else
            DrawTicks(c, FIncrement, 3, 5);
    }
    // Drawn last, so the thumb covers the ruler, the focus rectangle and the ticks.
    DrawThumb(c, p);
}

// Paints into a memory bitmap and copies the result over in one step, which avoids flicker. The
// base class does the drawing through an inner WM_PAINT whose WParam carries the memory DC.
void TbsSkinCustomSlider::WMPaintBuffered(TMessage& Message)
{
    // A WM_PAINT that arrives during the buffered pass goes straight to the base class, so no
    // second buffer is nested in the first.
    if (FPaintBuffered) {
        TbsSkinControl::Dispatch(Message);
        return;
    }
    const int w = std::max(ClientWidth(), 1), h = std::max(ClientHeight(), 1);
    PAINTSTRUCT ps;
    HDC target = HDC(Message.WParam);
    // A DC passed in WParam belongs to the sender. Only without one are BeginPaint and EndPaint
    // called here.
    const bool own = target == 0;
    if (own && (target = BeginPaint(Handle(), &ps)) == 0)
        return;
    // Undoes the paint state in its destructor, so the flag, the canvas lock and EndPaint are also
    // handled when painting throws.
    struct TEnd {
        TbsSkinCustomSlider* S;
        PAINTSTRUCT* Ps;
        bool Own;
        ~TEnd()
        {
            S->FPaintBuffered = false;
            S->Canvas()->Unlock();
            if (Own)
                EndPaint(S->Handle(), Ps);
        }
    };
    // Locked just before the guard object is created, since its destructor unlocks
    // unconditionally.
    Canvas()->Lock();
    TEnd end{this, &ps, own};
    TBitmap buffer;
    buffer.SetSize(w, h);
    HDC mem = buffer.Canvas()->Handle();
    // The background is erased in the buffer and not on the screen, so no blank frame becomes
    // visible.
    Perform(WM_ERASEBKGND, WPARAM(mem), 0);
    FPaintBuffered = true;
    TMessage inner{WM_PAINT, WPARAM(mem), 0, 0};
    TbsSkinControl::Dispatch(inner);
    BitBlt(target, 0, 0, w, h, mem, 0, 0, SRCCOPY);
}

// ---------------------------------------------------------------------------------------------------------
// Keys and the mouse

void TbsSkinCustomSlider::JumpValue(TbsJumpMode Mode)
{
    int64_t target;
    const int64_t inc = std::max(FIncrement, 1);
    switch (Mode) {
    case jmHome: target = FMinValue; break;
    case jmEnd: target = FMaxValue; break;
    // The value is rounded to a multiple of the increment, counted from zero, and then moved by
    // one step. With steps of 10, 13 goes to 20 and 17 to 30; jmPrior takes them to 0 and 10.
    // Anything beyond the range is clamped below.
    case jmNext: target = RoundDiv(FValue, inc) * inc + inc; break;
    case jmPrior: target = RoundDiv(FValue, inc) * inc - inc; break;
    // jmNone ends here, as when the ruler is pressed level with the thumb but just outside it
    // across the track.
    default: return;
    }
    target = std::clamp<int64_t>(target, FMinValue, FMaxValue);
    if (target != FValue)
        SetValue(int(target));
}

void TbsSkinCustomSlider::KeyDown(WORD& Key, TShiftState Shift)
{
    // With Shift, Ctrl or Alt held, the key is left to the base class.
    if ((Shift & (ssShift | ssCtrl | ssAlt)) == 0) {
        TbsJumpMode mode = jmNone;
        switch (Key) {
        case VK_HOME: mode = jmHome; break;
        case VK_END: mode = jmEnd; break;
        case VK_LEFT: mode = Horizontal() ? jmPrior : jmNone; break;
        case VK_RIGHT: mode = Horizontal() ? jmNext : jmNone; break;
        case VK_UP: mode = Horizontal() ? jmNone : jmNext; break;
        case VK_DOWN: mode = Horizontal() ? jmNone : jmPrior; break;
        default: break;
        }
        if (mode != jmNone) {
            // Zeroed before any handler runs, so the key counts as used even if a handler destroys
            // the control and the method returns early.
            Key = 0;
            // OnChange and OnChanged may delete this slider, so no member may be touched after
            // either call until the guard has been asked.
            TComponentGuard guard(this);
            JumpValue(mode);
            if (!guard.Alive())
                return;
            NotifyChanged();
            if (!guard.Alive())
                return;
        }
    }
    TbsSkinControl::KeyDown(Key, Shift);
}

TbsJumpMode TbsSkinCustomSlider::SideOfThumb(TPoint P)
{
    if (Horizontal()) {
        if (P.X < FThumbRect.Left)
            return jmPrior;
        if (P.X >= FThumbRect.Right)
            return jmNext;
    } else {
        // Above the thumb means a larger value, since vertical sliders have their maximum at the
        // top.
        if (P.Y < FThumbRect.Top)
            return jmNext;
        if (P.Y >= FThumbRect.Bottom)
            return jmPrior;
    }
    return jmNone;
}

// Makes one jump toward the mouse; MouseDown calls it first and WM_TIMER after that. Once the
// thumb reaches or passes the mouse, the sides differ and the jumps pause. The timer keeps
// running, so moving the mouse further the same way resumes them.
void TbsSkinCustomSlider::RepeatJump()
{
    if (SideOfThumb(FMousePos) == FStartJump) {
        TComponentGuard guard(this);
        JumpValue(FStartJump);
        if (!guard.Alive())
            return;
    }
    // FTracking is tested after the jump because an OnChange handler may have ended the press
    // meanwhile, and a timer started then would have no press to serve.
    if (!FTimerActive && FTracking && HandleAllocated()) {
        SetTimer(Handle(), RepeatTimerId, RepeatInterval, nullptr);
        FTimerActive = true;
    }
}

void TbsSkinCustomSlider::PressThumb(int X, int Y)
{
    FSliding = true;
    FThumbDown = true;
    // The distance from the thumb's edge to the mouse, which DragThumb subtracts again so the
    // thumb does not jump. Pressed at 53 with the edge at 50, it is 3, and moving to 80 asks for
    // offset 77.
    FHit = Horizontal() ? X - FThumbRect.Left : Y - FThumbRect.Top;
    InvalidateThumb();
    Update();
}

void TbsSkinCustomSlider::DragThumb(int X, int Y) { PlaceThumb(Horizontal() ? X - FHit : Y - FHit); }

void TbsSkinCustomSlider::ReleaseThumb()
{
    // Cleared before OnChanged, so a handler that sets Value is not treated as part of the drag
    // and its value is not rounded to the thumb.
    FSliding = false;
    FThumbDown = false;
    InvalidateThumb();
    Update();
    NotifyChanged();
}

// Stops the timer and gives the capture back. The flags are cleared before the capture goes, so a
// cancel caused by that finds no press to end. The notification comes last because its handler may
// delete the control.
void TbsSkinCustomSlider::EndRulerPress()
{
    if (FTimerActive && HandleAllocated())
        KillTimer(Handle(), RepeatTimerId);
    FTimerActive = false;
    FTracking = false;
    if (HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
    NotifyChanged();
}

void TbsSkinCustomSlider::CancelPress()
{
    TComponentGuard guard(this);
    if (FTracking) {
        EndRulerPress();
        if (!guard.Alive())
            return;
    }
    if (FSliding)
        ReleaseThumb();
}

void TbsSkinCustomSlider::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinControl::MouseDown(Button, Shift, X, Y);
    // The second press of a double click is ignored, as is any button other than the left one.
    if (!guard.Alive() || Button != mbLeft || (Shift & ssDouble))
        return;
    if (CanFocus() && !Focused()) {
        SetFocus();
        if (!guard.Alive())
            return;
    }
    const TPoint p{X, Y};
    if (FThumbRect.Contains(p)) {
        PressThumb(X, Y);
        return;
    }
    if (FRulerWidth <= 0 || FRulerHeight <= 0)
        return;
    // The clickable area reaches 3 pixels beyond the ruler on both sides across the track, which
    // makes a thin ruler easier to hit.
    TRect ruler = Bounds(FRulerOrg.X, FRulerOrg.Y, FRulerWidth, FRulerHeight);
    if (Horizontal())
        InflateRect(ruler, 0, 3);
    else
        InflateRect(ruler, 3, 0);
    if (!ruler.Contains(p))
        return;
    // With the capture, moves and the release still arrive when the mouse leaves the control.
    SetCapture(Handle());
    // These three fields must be set before RepeatJump, which compares the sides and starts the
    // timer only while tracking.
    FTracking = true;
    FMousePos = p;
    FStartJump = SideOfThumb(p);
    RepeatJump();
}

void TbsSkinCustomSlider::MouseMove(TShiftState Shift, int X, int Y)
{
    if ((Shift & ssLeft) && FSliding)
        DragThumb(X, Y);
    else if (FTracking)
        FMousePos = TPoint{X, Y};
    TbsSkinControl::MouseMove(Shift, X, Y);
}

void TbsSkinCustomSlider::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    // A ruler press ends with the release of any button, a drag only with the left one.
    if (FTracking) {
        EndRulerPress();
        if (!guard.Alive())
            return;
    }
    if (FSliding && Button == mbLeft) {
        ReleaseThumb();
        if (!guard.Alive())
            return;
    }
    TbsSkinControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinCustomSlider::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: WMPaintBuffered(Message); return;
    case WM_SIZE:
        // The base class handles the new size first, so the layout can rely on it. While reading,
        // the layout is left to Loaded.
        TbsSkinControl::Dispatch(Message);
        if (!(ComponentState() & csReading))
            LayoutElements();
        return;
    case WM_MOVE:
        TbsSkinControl::Dispatch(Message);
        // A transparent slider shows its parent's background, which differs at the new position.
        if (FTransparent)
            Invalidate();
        return;
    case SKINMSG_PARENT_BG_CHANGED:
        if (FTransparent) {
            Invalidate();
            Update();
        }
        return;
    case WM_TIMER:
        // A WM_TIMER message already in the queue can still arrive after KillTimer, so the press
        // is checked as well as the timer's id.
        if (Message.WParam == RepeatTimerId && FTracking)
            RepeatJump();
        return;
    // Without this answer a dialog would use the arrow keys to move the focus and KeyDown would
    // not see them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    case WM_CANCELMODE:
        // The capture is taken away: the drag or ruler press ends as at a release.
        CancelPress();
        TbsSkinControl::Dispatch(Message);
        return;
    case CM_ENABLEDCHANGED:
        TbsSkinControl::Dispatch(Message);
        // The thumb shows its second state while the control is disabled, so it has to be redrawn.
        InvalidateThumb();
        return;
    case CM_FOCUSCHANGED: {
        const bool mine = reinterpret_cast<TControl*>(Message.LParam) == this;
        // The message also reports focus changes between other controls. Only a real change of
        // this slider's own focus causes a repaint, and only if the focus is shown.
        if (mine != FFocused) {
            FFocused = mine;
            if (FOptions.Contains(soShowFocus))
                Invalidate();
        }
        TbsSkinControl::Dispatch(Message);
        return;
    }
    default: TbsSkinControl::Dispatch(Message);
    }
}
