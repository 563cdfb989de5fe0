// The control bases: shared pieces, the face geometry, TbsSkinControl and TbsSkinCustomControl, and their
// windowless twins TbsGraphicSkinControl and TbsGraphicSkinCustomControl.
#include <algorithm>
#include <type_traits>
#include <cmath>
#include <limits>

#include "FlagScope.h"
#include "bsReference.h"
#include "bsSkinCtrls.h"

// ---------------------------------------------------------------------------------------------------------
// Shared pieces

TColor DefaultPartFrameColor(TbsPartLook Look)
{
    // Hot and Pressed share one frame colour, so on the built-in look the fill alone tells these
    // two states apart.
    return Look == TbsPartLook::Normal ? clBtnShadow : TColor(RGB(59, 107, 183));
}

TColor DefaultPartFillColor(TbsPartLook Look)
{
    switch (Look) {
    case TbsPartLook::Pressed: return TColor(RGB(162, 188, 228));
    case TbsPartLook::Hot: return TColor(RGB(193, 212, 243));
    default: return clBtnFace;
    }
}

void DrawDefaultPart(TCanvas* Canvas, const TRect& R, TbsPartLook Look)
{
    if (RectIsEmpty(R))
        return;
    TRect r = R;
    // Frame3D shrinks r by the frame width while it draws, so a 75 x 25 part is then filled over
    // its inner 73 x 23 and the frame stays visible.
    Frame3D(Canvas, r, DefaultPartFrameColor(Look), DefaultPartFrameColor(Look), 1);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(DefaultPartFillColor(Look));
    Canvas->FillRect(r);
}

// Rounds to the nearest integer, with halves going to the even neighbour in the default rounding
// mode: 2.5 gives 2 and 3.5 gives 4. Values beyond the range of int give the nearest limit, and
// NaN gives 0.
int bsRound(double Value)
{
    // NaN is the one value unequal to itself. It has to go first, because both limit tests below
    // are false for it and it would reach the cast.
    if (!(Value == Value))
        return 0;
    const double r = std::nearbyint(Value);
    // The limits are tested while the value is still a double, since casting a double that int
    // cannot hold is undefined.
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

void TbsRunTimer::Start(TComponent* Owner, UINT Interval, std::function<void()> Tick)
{
    // The timer is made on the first start and belongs to Owner. A start while it exists reuses
    // it, and the Owner passed then has no effect.
    if (!FTimer)
        FTimer = new TTimer(Owner);
    // Switched off while the interval and the tick are replaced, so the enabling at the end begins
    // a fresh interval with the new tick.
    FTimer->SetEnabled(false);
    // An interval of 0 would keep a timer from firing, so 1 is the smallest one passed on.
    FTimer->SetInterval(std::max<UINT>(Interval, 1));
    FTimer->SetOnTimer(TNotifyEvent::FromCallable([Tick = std::move(Tick)](TObject*) { Tick(); }));
    FTimer->SetEnabled(true);
}

void TbsRunTimer::SetInterval(UINT Interval)
{
    // Has no effect before Start or after Stop, as the interval is not remembered for a later
    // start.
    if (FTimer)
        FTimer->SetInterval(std::max<UINT>(Interval, 1));
}

void TbsRunTimer::Stop()
{
    // The timer may be the one whose tick is running: it is freed after the tick (the platform's timer
    // is safe to free from inside its own event).
    TTimer* t = FTimer;
    // The field is emptied before the timer is freed, so a Start that follows makes a new timer
    // and a second Stop finds nothing to free.
    FTimer = nullptr;
    if (t)
        t->Free();
}

uint8_t SkinCharset(TbsSkinData* SkinData, TFont* DefaultFont)
{
    // The charset of the skin's string resource comes before that of the default font. With
    // neither at hand the system's default charset is the result.
    if (SkinData && SkinData->ResourceStrData())
        return SkinData->ResourceStrData()->CharSet();
    return DefaultFont ? DefaultFont->Charset() : DEFAULT_CHARSET;
}

void ForgetRemovedSkin(TComponent* AComponent, TbsSkinData*& SD, int& Index, TBitmap*& Picture,
                       TCustomImageList*& Images)
{
    // The index and the picture came from this skin, so they go together with the pointer: an
    // index of -1 then selects the built-in look. The image list is tested separately, because it
    // is a component of its own that can be removed while the skin stays.
    if (AComponent == SD) {
        SD = nullptr;
        Index = -1;
        Picture = nullptr;
    }
    if (AComponent == Images)
        Images = nullptr;
}

void ApplyEntryFont(TFont* Font, const TbsSkinFontFields& Entry, bool UseSkinFont, TFont* DefaultFont)
{
    if (UseSkinFont) {
        Font->SetName(Entry.FontName);
        Font->SetStyle(Entry.FontStyle);
        Font->SetHeight(Entry.FontHeight);
    } else
        Font->Assign(DefaultFont);
    // Set last for both branches: Assign also copies the default font's colour, which would
    // overwrite an entry colour set earlier.
    Font->SetColor(Entry.FontColor);
}

void ApplySkinFont(TCanvas* Canvas, bool UseSkinFont, const std::string& FontName, int FontHeight,
                   TFontStyles FontStyle, TFont* DefaultFont, TbsSkinData* SkinData)
{
    TFont* f = Canvas->Font();
    // Neither branch takes a colour from the skin, so a caller that wants the entry's colour sets
    // it after this call. With no skin font and no default font the canvas font keeps its name,
    // height and style.
    if (UseSkinFont) {
        f->SetName(FontName);
        f->SetHeight(FontHeight);
        f->SetStyle(FontStyle);
    } else if (DefaultFont)
        f->Assign(DefaultFont);
    // Comes after Assign, which carries the default font's own charset along and would undo an
    // earlier setting.
    f->SetCharset(SkinCharset(SkinData, DefaultFont));
}

namespace {

// Right and Bottom are exclusive, so a part from 0 to 16 still fits a picture 16 pixels wide. A
// null picture ends the test before its size is asked for.
bool PartInPicture(TBitmap* Picture, const TRect& Part)
{
    return Picture && !Picture->Empty() && !RectIsEmpty(Part) && Part.Left >= 0 && Part.Top >= 0 &&
           Part.Right <= Picture->Width() && Part.Bottom <= Picture->Height();
}

}   // namespace

void DrawPicturePartTransparent(TCanvas* Canvas, int X, int Y, TBitmap* Picture, const TRect& Part)
{
    if (!PartInPicture(Picture, Part))
        return;
    // The part gets a bitmap of its own, so the automatic transparent colour is found within the
    // part and not in some other corner of the whole picture.
    TBitmap b;
    b.SetSize(GetRectWidth(Part), GetRectHeight(Part));
    b.Canvas()->CopyRect(Rect(0, 0, b.Width(), b.Height()), Picture->Canvas(), Part);
    b.SetTransparent(true);
    b.SetTransparentMode(tmAuto);
    Canvas->Draw(X, Y, &b);
}

void CopyPicturePart(TCanvas* Canvas, const TRect& R, TBitmap* Picture, const TRect& Part)
{
    // A part that is not wholly inside the picture draws nothing at all, not even the portion that
    // would fit. When R and Part differ in size the copy is stretched.
    if (!PartInPicture(Picture, Part) || RectIsEmpty(R))
        return;
    Canvas->CopyRect(R, Picture->Canvas(), Part);
}

void DrawTiles(TCanvas* Canvas, TBitmap* Tile, const TRect& Area, const TRect& StretchArea, bool Stretch,
               TbsStretchType Type)
{
    // StretchArea matters for the full stretch alone; plain tiling and both strip modes work from
    // Area.
    if (!Tile || Tile->Empty())
        return;
    const int tw = Tile->Width(), th = Tile->Height();
    const int aw = GetRectWidth(Area), ah = GetRectHeight(Area);
    if (tw <= 0 || th <= 0 || aw <= 0 || ah <= 0)
        return;
    // The division rounds down, so one more tile is added on each axis to reach the far edge. An
    // area 100 wide with tiles of 30 gets 100 / 30 + 1 = 4 tiles, which span 120. The tiles can
    // thus run past Area, and a caller that must keep its surroundings intact sets a clip first,
    // as FillClientTile does.
    if (!Stretch) {
        Canvas->TileDraw(Area.Left, Area.Top, aw / tw + 1, ah / th + 1, Tile);
        return;
    }
    switch (Type) {
    case bsstFull:
        if (!RectIsEmpty(StretchArea))
            Canvas->StretchDraw(StretchArea, Tile);
        break;
    // The tile is stretched to the area's height once, and this strip is then repeated across,
    // which leaves a single row to tile.
    case bsstHorz: {
        TBitmap strip;
        strip.SetSize(tw, ah);
        strip.Canvas()->StretchDraw(Rect(0, 0, tw, ah), Tile);
        Canvas->TileDraw(Area.Left, Area.Top, aw / tw + 1, 1, &strip);
        break;
    }
    // The same with the axes exchanged: the strip takes the area's width and is repeated
    // downwards.
    case bsstVert: {
        TBitmap strip;
        strip.SetSize(aw, th);
        strip.Canvas()->StretchDraw(Rect(0, 0, aw, th), Tile);
        Canvas->TileDraw(Area.Left, Area.Top, 1, ah / th + 1, &strip);
        break;
    }
    }
}

// Draws straight from the picture without a tile bitmap. False means that nothing was drawn and
// the caller has to take the bitmap way; true means that the work is done.
bool DrawPictureTiles(TCanvas* Canvas, TBitmap* Picture, const TRect& Part, const TRect& Area, bool Stretch,
                      TbsStretchType Type)
{
    // A 24- or 32-bit part converts as its copy in a 32-bit tile bitmap would; the strip modes stretch the
    // tile into a strip first.
    if (!Canvas || !PartInPicture(Picture, Part) || (Stretch && Type != bsstFull))
        return false;
    const TPixelFormat pf = Picture->PixelFormat();
    if (pf != pf24bit && pf != pf32bit)
        return false;
    const int tw = GetRectWidth(Part), th = GetRectHeight(Part);
    const int aw = GetRectWidth(Area), ah = GetRectHeight(Area);
    // An empty area counts as done, which keeps the caller from building a tile bitmap just to
    // draw nothing.
    if (aw <= 0 || ah <= 0)
        return true;
    HDC src = Picture->Canvas()->Handle();
    if (Stretch)
        StretchBlt(Canvas->Handle(), Area.Left, Area.Top, aw, ah, src, Part.Left, Part.Top, tw, th, Canvas->CopyMode());
    else
        TileBlt(Canvas->Handle(), Area.Left, Area.Top, aw / tw + 1, ah / th + 1, src, Part.Left, Part.Top, tw, th,
                Canvas->CopyMode());
    return true;
}

void DrawPicturePartTiles(TCanvas* Canvas, TBitmap* Picture, const TRect& Part, const TRect& Area, bool Stretch,
                          TbsStretchType Type)
{
    // The direct way is tried first. What follows serves the horizontal and vertical strip modes
    // and pictures of other pixel formats, with Area as both the tiled and the stretched area.
    if (DrawPictureTiles(Canvas, Picture, Part, Area, Stretch, Type))
        return;
    const int tw = GetRectWidth(Part), th = GetRectHeight(Part);
    TBitmap tile;
    tile.SetSize(tw, th);
    tile.Canvas()->CopyRect(Rect(0, 0, tw, th), Picture->Canvas(), Part);
    DrawTiles(Canvas, &tile, Area, Area, Stretch, Type);
}

// ---------------------------------------------------------------------------------------------------------
// The face geometry

void TbsSkinFace::ReadFace(TbsDataSkinCustomControl* Entry, TbsSkinData* SkinData)
{
    LTPt = Entry->LTPoint;
    RTPt = Entry->RTPoint;
    LBPt = Entry->LBPoint;
    RBPt = Entry->RBPoint;
    // The corner points and ClRect are relative to the top left of SkinRect, while SkinRect itself
    // is in picture coordinates. FillClientTile adds the two when it reads from the picture.
    SkinRect = Entry->SkinRect;
    StretchEffect = Entry->StretchEffect;
    StretchType = Entry->StretchType;
    LeftStretch = Entry->LeftStretch;
    TopStretch = Entry->TopStretch;
    RightStretch = Entry->RightStretch;
    BottomStretch = Entry->BottomStretch;
    ClRect = Entry->ClRect;
    Picture = SkinData->ActivePicture(Entry->PictureIndex);
    MaskPicture = SkinData->ActivePicture(Entry->MaskPictureIndex);
    // The order of the tests decides the mode. A nine-part entry normally has its right top point
    // set too, so it must be recognised before the across test. With RBPt (42, 16) the face is
    // nine-part; with RBPt (0, 0) and RTPt (42, 0) it stretches across; with all of these points
    // zero it has a fixed size.
    if (RectIsEmpty(SkinRect))
        ResizeMode = rmNoGeometry;
    else if (RBPt.X != 0 && RBPt.Y != 0)
        ResizeMode = rmNinePart;
    else if (RTPt.X != 0 || RTPt.Y != 0)
        ResizeMode = rmAcross;
    else if (LBPt.X != 0 || LBPt.Y != 0)
        ResizeMode = rmDown;
    else
        ResizeMode = rmFixed;
}

bool TbsSkinFace::FaceDrawable() const
{
    if (!Picture || Picture->Empty())
        return false;
    // An empty skin rectangle passes, because ReadFace has given it rmNoGeometry and ComposeFace
    // then writes nothing. Any other rectangle must lie wholly inside the picture.
    if (RectIsEmpty(SkinRect))
        return true;
    return SkinRect.Left >= 0 && SkinRect.Top >= 0 && SkinRect.Right <= Picture->Width() &&
           SkinRect.Bottom <= Picture->Height();
}

// Takes the wished size, changes it to one the face can have, and leaves the moved corner points
// and client rectangle in the New members. ComposeFace and the region code read those members, so
// this has to run for the current size before them.
void TbsSkinFace::AdjustFace(int& AWidth, int& AHeight, bool Skinned)
{
    // The growth over the skin's own size, negative for a smaller control. A face of 50 x 20
    // wished at 120 x 40 gives dW = 70 and dH = 20. Both are taken before the size is changed
    // below.
    const int dW = AWidth - GetRectWidth(SkinRect), dH = AHeight - GetRectHeight(SkinRect);
    switch (ResizeMode) {
    case rmFixed:
        // Without the skin a fixed face keeps the wished size, and NewClRect stays as it was.
        if (Skinned) {
            AWidth = GetRectWidth(SkinRect);
            AHeight = GetRectHeight(SkinRect);
            NewClRect = ClRect;
        }
        break;
    // Points on the right move by dW and points at the bottom by dH, so the corners keep their
    // size and the middle takes the growth. With dW = 70 and dH = 20 a ClRect of (4, 4, 46, 16)
    // becomes (4, 4, 116, 36).
    case rmNinePart:
        NewLTPoint = LTPt;
        NewRTPoint = TPoint{RTPt.X + dW, RTPt.Y};
        NewLBPoint = TPoint{LBPt.X, LBPt.Y + dH};
        NewRBPoint = TPoint{RBPt.X + dW, RBPt.Y + dH};
        NewClRect = Rect(ClRect.Left, ClRect.Top, ClRect.Right + dW, ClRect.Bottom + dH);
        break;
    case rmAcross:
        NewLTPoint = LTPt;
        // A face that stretches across keeps the skin's height: a wish of 120 x 40 on a 50 x 20
        // face comes back as 120 x 20. This is why NewClRect gets no dH here.
        AHeight = GetRectHeight(SkinRect);
        NewRTPoint = TPoint{RTPt.X + dW, RTPt.Y};
        NewClRect = Rect(ClRect.Left, ClRect.Top, ClRect.Right + dW, ClRect.Bottom);
        break;
    case rmDown:
        NewLTPoint = LTPt;
        AWidth = GetRectWidth(SkinRect);
        NewLBPoint = TPoint{LBPt.X, LBPt.Y + dH};
        NewClRect = Rect(ClRect.Left, ClRect.Top, ClRect.Right, ClRect.Bottom + dH);
        break;
    default: break;
    }
}

// Builds the face in B from the part R of SB, with the points left by AdjustFace. R may be the
// rectangle of another state, but the geometry is that of SkinRect, so state rectangles need the
// same layout.
void TbsSkinFace::ComposeFace(TBitmap* B, TBitmap* SB, const TRect& R, int Width, int Height,
                              bool ForceBackground) const
{
    if (!SB || SB->Empty())
        return;
    switch (ResizeMode) {
    case rmFixed:
        if (RectIsEmpty(R))
            return;
        // The bitmap takes the size of R and not of Width and Height, as a fixed face is copied
        // without stretching.
        B->SetSize(GetRectWidth(R), GetRectHeight(R));
        B->Canvas()->CopyRect(Rect(0, 0, B->Width(), B->Height()), SB->Canvas(), R);
        break;
    case rmNinePart:
        // With a forced background a nine-part face is left unwritten here, because
        // TbsSkinCustomControl::Paint draws it as frame strips and a client fill.
        if (!ForceBackground)
            ComposeSkinImage(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect,
                             B, SB, R, Width, Height, true, LeftStretch, TopStretch, RightStretch, BottomStretch,
                             StretchEffect, StretchType);
        break;
    case rmAcross:
        // The first two values are the widths of the caps that are not stretched. With a skin 50
        // wide, LTPt.X = 5 and RTPt.X = 42, the left cap is 5 and the right one 50 - 42 = 8 pixels
        // wide.
        ComposeHorzSkinImage(LTPt.X, GetRectWidth(SkinRect) - RTPt.X, B, SB, R, Width, Height, StretchEffect);
        break;
    case rmDown:
        ComposeVertSkinImage(LTPt.Y, GetRectHeight(SkinRect) - LBPt.Y, B, SB, R, Width, Height, StretchEffect);
        break;
    default: break;
    }
}

void TbsSkinFace::SizeForFace(TBitmap* B, TBitmap* SB, const TRect& R, int Width, int Height,
                              bool ForceBackground) const
{
    // The question is put with the same arguments as the ComposeSkinImage call in ComposeFace. The
    // two must change together, or a bitmap sized for overwriting could keep pixels that nobody
    // writes.
    const bool whole = SB && !SB->Empty() && ResizeMode == rmNinePart && !ForceBackground &&
                       SkinImageWritesWhole(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint,
                                            NewRBPoint, NewClRect, B, SB, R, Width, Height, true, LeftStretch,
                                            TopStretch, RightStretch, BottomStretch, StretchEffect, StretchType);
    if (whole)
        B->SetSizeForOverwrite(Width, Height);
    else
        B->SetSize(Width, Height);
}

// Maps a rectangle given in skin coordinates to its place on a control of the given size. It works
// out the growth itself and does not depend on the New members.
TRect TbsSkinFace::CalcFaceObjectRect(const TRect& R, int Width, int Height) const
{
    const int dW = Width - GetRectWidth(SkinRect), dH = Height - GetRectHeight(SkinRect);
    TRect r = R;
    auto move = [&r](int dx, int dy) { OffsetRect(r, dx, dy); };
    switch (ResizeMode) {
    case rmNinePart: {
        const int sw = GetRectWidth(SkinRect), sh = GetRectHeight(SkinRect);
        // The four corner regions of the unstretched face. A rectangle wholly inside one keeps its
        // size and just moves with that corner: with dW = 70, one from 43 to 48 in the top right
        // corner lands at 113 to 118.
        const TRect TL = Rect(0, 0, LTPt.X, LTPt.Y), BL = Rect(0, LBPt.Y, LBPt.X, sh), TR = Rect(RTPt.X, 0, sw, RTPt.Y),
                    BR = Rect(RBPt.X, RBPt.Y, sw, sh);
        const TPoint tl{R.Left, R.Top}, br{R.Right, R.Bottom};
        if (RectInRect(R, TL))
            return r;
        if (RectInRect(R, TR)) {
            move(dW, 0);
            return r;
        }
        if (RectInRect(R, BL)) {
            move(0, dH);
            return r;
        }
        if (RectInRect(R, BR)) {
            move(dW, dH);
            return r;
        }
        auto in = [](const TRect& Region, const TPoint& P) { return RectContainsPoint(Region, P); };
        // A rectangle that spans corners is judged by its top left and bottom right points. From
        // the top left to the bottom right region it grows both ways; along one edge it grows in
        // that direction and moves with the edge. One that fits none of the cases is returned
        // unchanged.
        if (in(TL, tl) && in(BR, br)) {
            r.Right += dW;
            r.Bottom += dH;
        } else if (in(TL, tl) && in(TR, br))
            r.Right += dW;
        else if (in(BL, tl) && in(BR, br)) {
            r.Right += dW;
            move(0, dH);
        } else if (in(TL, tl) && in(BL, br))
            r.Bottom += dH;
        else if (in(TR, tl) && in(BR, br)) {
            move(dW, 0);
            r.Bottom += dH;
        }
        return r;
    }
    case rmAcross:
        // A rectangle that covers the stretched middle grows, and one beyond the right point
        // moves. With LTPt.X = 5, RTPt.X = 42 and dW = 70, the span 5 to 42 becomes 5 to 112, and
        // 43 to 48 becomes 113 to 118.
        if (R.Left <= LTPt.X && R.Right >= RTPt.X)
            r.Right += dW;
        else if (R.Left >= RTPt.X && R.Right > RTPt.X)
            move(dW, 0);
        return r;
    case rmDown:
        if (R.Top <= LTPt.Y && R.Bottom >= LBPt.Y)
            r.Bottom += dH;
        else if (R.Top >= LBPt.Y && R.Bottom > LBPt.Y)
            move(0, dH);
        return r;
    default: return r;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinControlBase

template <class Base>
TbsSkinControlBase<Base>::~TbsSkinControlBase()
{
    // Withdraws the request for a notice, so the skin does not keep a pointer to a control that is
    // gone.
    if (FSD)
        FSD->RemoveFreeNotification(this);
}

template <class Base>
void TbsSkinControlBase<Base>::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // A null or empty skin and design time just store the reference. The next Paint looks the
    // entry up again by itself.
    if (Value && !Value->Empty && !(this->ComponentState() & csDesigning))
        ChangeSkinData();
}

template <class Base>
void TbsSkinControlBase<Base>::SetHintImageList(TCustomImageList* Value)
{
    SetReference(this, FHintImageList, Value);
}

template <class Base>
TbsDataSkinControl* TbsSkinControlBase<Base>::Entry() const
{
    // The index is checked against the list as it is now, because the skin's entries may have
    // changed since GetSkinData found it.
    if (FIndex < 0 || !FSD || FIndex >= FSD->CtrlList->Count())
        return nullptr;
    return FSD->CtrlList->Items(FIndex);
}

template <class Base>
void TbsSkinControlBase<Base>::GetSkinData()
{
    // Reset before any test, so each way out without an accepted entry leaves -1, which means the
    // built-in look.
    FIndex = -1;
    if (!FSD || FSD->Empty)
        return;
    const int i = FSD->GetControlIndex(FSkinDataName);
    // An entry with the right name but of an unsuitable kind is refused here. The derived classes
    // cast Entry() without a test and depend on this.
    if (i != -1 && AcceptsEntry(FSD->CtrlList->Items(i)))
        FIndex = i;
}

template <class Base>
void TbsSkinControlBase<Base>::ChangeSkinData()
{
    GetSkinData();
    this->Repaint();
}

template <class Base>
void TbsSkinControlBase<Base>::PaintBuiltInDirect()
{
    // Draws on the control's canvas without a bitmap, for controls with a side above
    // MaxSkinFaceSide.
    TCanvas* c = this->Canvas();
    TRect r = Rect(0, 0, this->Width(), this->Height());
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
}

template <class Base>
void TbsSkinControlBase<Base>::PaintFace()
{
    if (this->Width() > MaxSkinFaceSide || this->Height() > MaxSkinFaceSide) {
        PaintBuiltInDirect();
        return;
    }
    // The look is put together off screen and drawn in one step, so no half-finished face is seen.
    TBitmap b;
    if (FIndex == -1) {
        b.SetSize(this->Width(), this->Height());
        CreateControlDefaultImage(&b);
    } else {
        SizeFaceImage(&b);
        CreateControlSkinImage(&b);
        // Comes after the composing, since it works on the finished face.
        ShowParentThroughFace(this, &b);
    }
    this->Canvas()->Draw(0, 0, &b);
}

template <class Base>
void TbsSkinControlBase<Base>::Paint()
{
    if (this->Width() <= 0 || this->Height() <= 0)
        return;
    // Looked up at every paint, so a skin loaded or emptied since the last one takes effect
    // without stale indexes or pictures.
    GetSkinData();
    PaintFace();
}

template <class Base>
void TbsSkinControlBase<Base>::Notification(TComponent* AComponent, TOperation Operation)
{
    Base::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSD) {
        // Cleared before the hook runs, so overrides of BeforeChangeSkinData already find no skin
        // and can drop what they took from it.
        FSD = nullptr;
        BeforeChangeSkinData();
    }
    if (AComponent == FHintImageList)
        FHintImageList = nullptr;
}

// The template's members are defined in this source file, so the code for other files comes from
// these two instantiations. A further base class needs its own line.
template class TbsSkinControlBase<TCustomControl>;
template class TbsSkinControlBase<TGraphicControl>;

// ---------------------------------------------------------------------------------------------------------
// TbsSkinControl

TbsSkinControl::TbsSkinControl(TComponent* AOwner) : TbsSkinControlBase(AOwner) {}

void TbsSkinControl::SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }

void TbsSkinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: {
        // The flag holds just while this paint message is handled; the scope object ends it on the
        // way out.
        TFlagScope fromPaint(FromWMPaint);
        TCustomControl::Dispatch(Message);
        return;
    }
    case SKINMSG_PARENT_BG_CHANGED: CheckParentBackground(); return;
    default: TCustomControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinCustomControl

TbsSkinCustomControl::TbsSkinCustomControl(TComponent* AOwner) : TbsSkinFaceControl(AOwner) {}

TbsSkinCustomControl::~TbsSkinCustomControl()
{
    if (FRgn)
        DeleteObject(FRgn);
}

void TbsSkinCustomControl::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    if (FIndex == -1)
        return;
    // The cast is valid because AcceptsEntry lets only entries of this kind set FIndex. An
    // override that admits others would break it.
    ReadFace(static_cast<TbsDataSkinCustomControl*>(Entry()), FSD);
    // A face the skin cannot give (no picture, a skin rectangle outside it) is the built-in look.
    if (!FaceDrawable()) {
        FIndex = -1;
        ForgetPictures();
    }
}

void TbsSkinCustomControl::CreateControlSkinImage(TBitmap* B) { ComposeControlImage(B, Picture, SkinRect); }

void TbsSkinCustomControl::ComposeControlImage(TBitmap* B, TBitmap* SB, const TRect& R)
{
    ComposeFace(B, SB, R, Width(), Height(), FForceBackground);
}

TRect TbsSkinCustomControl::CalcSkinObjectRect(const TRect& R) const { return CalcFaceObjectRect(R, Width(), Height()); }

void CenterInSkinToolBar(TControl* Control, int& ATop, int AHeight)
{
    auto* bar = dynamic_cast<TbsSkinToolBar*>(Control->Parent());
    if (!bar || !bar->AdjustControls)
        return;
    const TRect r = bar->GetSkinClientRect();
    // Each half is rounded down by itself. A client area from 2 to 32 and a control 25 high give 2
    // + 15 - 12 = 5. Only the top is changed, so the left position stays with the caller.
    ATop = r.Top + GetRectHeight(r) / 2 - AHeight / 2;
}

namespace {

// Tells each child control of W that the background behind it changed.
void TellChildrenBackgroundChanged(TWinControl* W)
{
    // The children are gathered first, so the walk by index is over before any of their handlers
    // runs.
    std::vector<TControl*> children;
    for (int i = 0; i < W->ControlCount(); ++i)
        children.push_back(W->Controls(i));
    for (TControl* c : children) {
        // A windowed child gets the message through its window, and asking for Handle() creates
        // one it does not have yet. A graphic child has no window, so the message is performed on
        // it directly.
        if (auto* w = dynamic_cast<TWinControl*>(c))
            SendMessage(w->Handle(), SKINMSG_PARENT_BG_CHANGED, 0, 0);
        else if (dynamic_cast<TGraphicControl*>(c))
            c->Perform(SKINMSG_PARENT_BG_CHANGED, 0, 0);
    }
}

} // namespace

void TbsSkinCustomControl::NotifyChildrenBackgroundChanged() { TellChildrenBackgroundChanged(this); }

void TbsSkinCustomControl::ApplyMaskRegion()
{
    // A control without a parent cannot have its window created, so the region waits for a later
    // call.
    if (!Parent())
        return;
    if (!MaskPicture || FIndex == -1 || ResizeMode == rmNoGeometry) {
        if (FRgn) {
            // A null region gives the window back its full rectangular shape.
            SetWindowRgn(Handle(), 0, TRUE);
            DeleteObject(FRgn);
            FRgn = 0;
        }
        return;
    }
    CreateControlRegion();
}

void TbsSkinCustomControl::CreateControlRegion()
{
    int w = Width(), h = Height();
    // Called for the New points that the region is built from; the adjusted w and h are not used
    // after it.
    AdjustSkinSize(w, h);
    HRGN old = FRgn;
    FRgn = 0;
    const int W = Width(), H = Height();
    switch (ResizeMode) {
    case rmFixed: CreateMaskRegion(FRgn, MaskPicture); break;
    case rmNinePart:
        ComposeSkinRegion(FRgn, LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint,
                          NewClRect, MaskPicture, W, H);
        break;
    case rmAcross: {
        // An across face has no bottom points, so each top point also stands for the one below it.
        // The right one moves with the growth: RTPt.X = 42 on a skin 50 wide and a control 120
        // wide gives 112.
        const TPoint nr{RTPt.X + W - GetRectWidth(SkinRect), RTPt.Y};
        ComposeSkinRegion(FRgn, LTPt, RTPt, LTPt, RTPt, ClRect, LTPt, nr, LTPt, nr, NewClRect, MaskPicture, W, H);
        break;
    }
    case rmDown: {
        const TPoint nb{LBPt.X, LBPt.Y + H - GetRectHeight(SkinRect)};
        ComposeSkinRegion(FRgn, LTPt, LTPt, LBPt, LBPt, ClRect, LTPt, LTPt, nb, nb, NewClRect, MaskPicture, W, H);
        break;
    }
    default: break;
    }
    SetWindowRgn(Handle(), FRgn, TRUE);
    if (old)
        DeleteObject(old);
}

void TbsSkinCustomControl::FillClientTile(const TRect& Fill, const TRect& Clip)
{
    const int tw = GetRectWidth(ClRect), th = GetRectHeight(ClRect);
    // An empty tile has nothing to repeat.
    if (tw <= 0 || th <= 0 || RectIsEmpty(Fill) || RectIsEmpty(Clip))
        return;
    // ClRect is relative to the face, so the face's place in the picture is added: SkinRect.Left =
    // 100 and ClRect.Left = 4 read from column 104.
    TRect src = ClRect;
    OffsetRect(src, SkinRect.Left, SkinRect.Top);
    TCanvas* c = Canvas();
    HDC dc = c->Handle();
    // The tiles may run past Fill, so they are clipped, and restoring the saved state removes the
    // clip for later drawing on the same canvas.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, Clip.Left, Clip.Top, Clip.Right, Clip.Bottom);
    DrawPicturePartTiles(c, Picture, src, Fill, StretchEffect, StretchType);
    RestoreDC(dc, saved);
}

bool TbsSkinCustomControl::TakeAccelerator(TMessage& Message, bool CanTakeFocus, const std::function<void()>& Click)
{
    if (!IsAccel(char32_t(Message.WParam), Caption()) || !CanFocus() || !CanTakeFocus)
        return false;
    // SetFocus can run handlers that free this control, so Click is called only if it survived.
    // The key counts as taken either way, and the message belongs to the caller.
    TComponentGuard alive(this);
    SetFocus();
    if (alive.Alive())
        Click();
    Message.Result = 1;
    return true;
}

void TbsSkinCustomControl::Paint()
{
    if (Width() < 1 || Height() < 1)
        return;
    GetSkinData();
    int w = Width(), h = Height();
    // Brings the New points up to date for the current size before either way of painting uses
    // them.
    AdjustSkinSize(w, h);
    // The strip way below serves one case, a nine-part face with a forced background, which is the
    // case ComposeFace leaves unwritten. The rest goes through the bitmap of PaintFace.
    if (FIndex == -1 || !FForceBackground || ResizeMode != rmNinePart) {
        PaintFace();
        return;
    }
    if (Width() > MaxSkinFaceSide || Height() > MaxSkinFaceSide) {
        PaintBuiltInDirect();
        return;
    }
    // The frame as four strips around a client fill drawn straight onto the canvas.
    TBitmap left, top, right, bottom;
    ComposeSkinFrame(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, &left,
                     &top, &right, &bottom, Picture, SkinRect, Width(), Height(), LeftStretch, TopStretch,
                     RightStretch, BottomStretch);
    // The inherited version writes nothing in this mode, so the strip changes only where an
    // override adds drawing of its own.
    if (!top.Empty())
        CreateControlSkinImage(&top);
    if (FDrawbackground && GetRectWidth(NewClRect) > 0 && GetRectHeight(NewClRect) > 0)
        FillClientTile(NewClRect, NewClRect);
    TCanvas* c = Canvas();
    // The side strips start below the top one, or at 0 when there is none. The right strip is
    // placed from the far edge: 8 wide on a control of 120 it is drawn at 112.
    const int topH = top.Empty() ? 0 : top.Height();
    if (!top.Empty())
        c->Draw(0, 0, &top);
    if (!left.Empty())
        c->Draw(0, topH, &left);
    if (!right.Empty())
        c->Draw(Width() - right.Width(), topH, &right);
    if (!bottom.Empty())
        c->Draw(0, Height() - bottom.Height(), &bottom);
}

// ---------------------------------------------------------------------------------------------------------
// TbsGraphicSkinControl

TbsGraphicSkinControl::TbsGraphicSkinControl(TComponent* AOwner) : TbsSkinControlBase(AOwner)
{
    FControlStyle |= csOpaque;
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinFaceControl

template <class Base>
TbsSkinFaceControl<Base>::TbsSkinFaceControl(TComponent* AOwner) : Base(AOwner), FDefaultFont(new TFont)
{
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
    // Attached after the font is set up, so the three settings above do not call the handler
    // during construction.
    FDefaultFont->OnChange = TNotifyEvent(this, &TbsSkinFaceControl::DefaultFontChange);
}

template <class Base>
TbsSkinFaceControl<Base>::~TbsSkinFaceControl()
{
    delete FDefaultFont;
}

template <class Base>
void TbsSkinFaceControl<Base>::SetDefaultWidth(int Value)
{
    FDefaultWidth = Value;
    // The width is applied at once only under the built-in look. Under a skin it is just
    // remembered, and ChangeSkinData applies it when the skin goes. Zero or less means that there
    // is no default.
    if (this->FIndex == -1 && Value > 0)
        this->SetWidth(Value);
}

template <class Base>
void TbsSkinFaceControl<Base>::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    if (this->FIndex == -1 && Value > 0)
        this->SetHeight(Value);
}

template <class Base>
void TbsSkinFaceControl<Base>::SetDefaultFont(TFont* Value)
{
    FDefaultFont->Assign(Value);
    DefaultFontChanged();
}

template <class Base>
void TbsSkinFaceControl<Base>::DefaultFontChange(TObject*)
{
    DefaultFontChanged();
    // With a skin entry in use no repaint is asked for here.
    if (this->FIndex == -1)
        this->Repaint();
}

template <class Base>
bool TbsSkinFaceControl<Base>::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinCustomControl*>(Entry) != nullptr;
}

template <class Base>
void TbsSkinFaceControl<Base>::BeforeChangeSkinData()
{
    Base::BeforeChangeSkinData();
    ForgetPictures();
}

template <class Base>
void TbsSkinFaceControl<Base>::CreateControlDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(Rect(0, 0, B->Width(), B->Height()));
}

template <class Base>
void TbsSkinFaceControl<Base>::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    this->GetSkinData();
    // A mere move, or a control without a skin entry, skips the size adjustment, the region and
    // the repaint.
    const bool resizing = (AWidth != this->Width() || AHeight != this->Height()) && this->FIndex != -1;
    if (resizing) {
        AdjustSkinSize(AWidth, AHeight);
        if (this->ResizeMode == rmFixed)
            this->NewClRect = this->ClRect;
    }
    // Comes after the adjustment, because the centring needs the height the face will really have.
    CenterInSkinToolBar(this, ATop, AHeight);
    Base::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (resizing) {
        // Has to follow the inherited SetBounds, as the region is built from the new Width() and
        // Height().
        ApplyMaskRegion();
        this->Repaint();
    }
    // A stretched face moves under the children of a windowed control at every new size.
    if constexpr (std::is_base_of_v<TWinControl, Base>)
        if (this->FIndex != -1 && this->StretchEffect)
            TellChildrenBackgroundChanged(this);
}

template <class Base>
void TbsSkinFaceControl<Base>::ChangeSkinData()
{
    this->GetSkinData();
    bool resized = false;
    if (this->FIndex == -1) {
        if (FDefaultWidth > 0)
            this->SetWidth(FDefaultWidth);
        if (FDefaultHeight > 0)
            this->SetHeight(FDefaultHeight);
    } else {
        // Both wishes are computed before either is applied, so setting the width cannot disturb
        // the height compared below.
        int w = this->Width(), h = this->Height();
        AdjustSkinSize(w, h);
        if (w != this->Width()) {
            this->SetWidth(w);
            resized = true;
        }
        if (h != this->Height()) {
            this->SetHeight(h);
            resized = true;
        }
    }
    // A size change under a skin has already gone through SetBounds, which sets the region and
    // repaints. This does the same when the size stayed, and for the built-in look, where
    // SetBounds does neither.
    if (!resized || this->FIndex == -1) {
        ApplyMaskRegion();
        this->Repaint();
    }
}

template class TbsSkinFaceControl<TbsSkinControl>;
template class TbsSkinFaceControl<TbsGraphicSkinControl>;

// ---------------------------------------------------------------------------------------------------------
// TbsGraphicSkinCustomControl

void TbsGraphicSkinCustomControl::GetSkinData()
{
    TbsGraphicSkinControl::GetSkinData();
    if (FIndex == -1)
        return;
    ReadFace(static_cast<TbsDataSkinCustomControl*>(Entry()), FSD);
    // A windowless control never has a window region.
    MaskPicture = nullptr;
    if (!FaceDrawable()) {
        FIndex = -1;
        ForgetPictures();
    }
}

void TbsGraphicSkinCustomControl::CreateControlSkinImage(TBitmap* B) { ComposeControlImage(B, Picture, SkinRect); }

void TbsGraphicSkinCustomControl::ComposeControlImage(TBitmap* B, TBitmap* SB, const TRect& R)
{
    // A graphic control has no strip painting, so its nine-part face is composed whole, whatever
    // the background setting.
    ComposeFace(B, SB, R, Width(), Height(), false);
}
