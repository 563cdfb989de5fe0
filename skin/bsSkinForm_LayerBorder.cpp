// The layered border: the four side images cut and stretched from the skin's layer frame picture, the four
// side windows that show them around the form, alpha and activity, and the caption objects a full border
// carries in its top image.
#include <algorithm>
#include <cfenv>
#include <cmath>

#include "Clock.h"
#include "bsSkinForm.h"

namespace {

// Cuts a skin's frame picture into four bitmaps sized for a form and shows each in its own layered
// window. InitFrame has to run first: it sets FData, the frame entry, and where that is null the
// showing and placing methods do nothing. OuterRect turns form bounds into border bounds,
// CreateImages builds the bitmaps for them, ApplyImages hands these to the windows with the
// current alpha and PlaceWindows positions the windows. A move only shifts the windows, while a
// change of size or activity can rebuild the bitmaps. FVisible, set by Show and cleared by Hide,
// gates the later updates.
bool HasPixels(const TbsBitmap* B) { return B && B->Width() > 0 && B->Height() > 0; }

// A stretching copy of S of Src onto D of Dst; nothing when either rectangle has no pixels.
void CopyPiece(TbsBitmap* Dst, const TRect& D, TbsBitmap* Src, const TRect& S)
{
    // Callers rely on this when corners overlap: a form narrower than its two corners gives the
    // middle piece a width below 0, which StretchBlt would otherwise draw mirrored.
    if (D.Width() <= 0 || D.Height() <= 0 || S.Width() <= 0 || S.Height() <= 0)
        return;
    StretchBlt(Dst->DC(), D.Left, D.Top, D.Width(), D.Height(), Src->DC(), S.Left, S.Top, S.Width(), S.Height(),
               SRCCOPY);
}

// A side image of W x H (an empty bitmap when either is not above 0), cleared to transparent.
TbsBitmap* NewImage(int W, int H)
{
    // The caller owns the result. It is never null, so code that places the sides can read the
    // size of an empty image without a test.
    auto* b = new TbsBitmap;
    if (W > 0 && H > 0) {
        b->SetSize(W, H);
        b->Clear(0);
    }
    return b;
}

// Nearest integer, halves to the even one.
int RoundEven(double V)
{
    // nearbyint follows the thread's rounding mode, so that is set for the call and put back
    // afterwards. 2.5 gives 2 and 3.5 gives 4.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(V);
    std::fesetround(old);
    return int(r);
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Life cycle and skin

TbsFormLayerBorder::TbsFormLayerBorder(TComponent* AOwner)
    : TComponent(AOwner), BSF(dynamic_cast<TbsSkinForm*>(AOwner)), MouseTimer(new TTimer(this))
{
    SetInsertNoticesMatter(false);
    MouseTimer->SetEnabled(false);
    MouseTimer->SetInterval(500);
    MouseTimer->SetOnTimer(TNotifyEvent(this, &TbsFormLayerBorder::MouseTimerProc));
}

TbsFormLayerBorder::~TbsFormLayerBorder()
{
    // Windows and images are released by hand; the timer was created with this component as its
    // owner and goes with it.
    FreeWindows();
    FreeImages();
}

// Takes over a skin and a form. FData stays null unless the skin is loaded and its frame entry has
// a non-empty picture, and that null is what switches the whole layered border off.
void TbsFormLayerBorder::InitFrame(TbsSkinData* ASkinData, TCustomForm* AForm)
{
    FForm = AForm;
    FSD = ASkinData;
    FData = (ASkinData && !ASkinData->Empty && ASkinData->LayerFrame && ASkinData->LayerFrame->PictureIndex != -1 &&
             ASkinData->LayerFrame->FSourceBitmap && !ASkinData->LayerFrame->FSourceBitmap->Empty())
                ? ASkinData->LayerFrame
                : nullptr;
    if (!FData)
        return;
    // Blur behind the side windows needs desktop composition, which is not offered here.
    FIsAeroEnabled = IsWindowsVistaOrLater() && IsDwmCompositionEnabled() && !IsWindows8OrLater();
    // These start at the skin's own values. CheckFormAlpha later recomputes them from FData for a
    // form that is itself translucent.
    FCurrentAlphaBlendValue = FData->AlphaBlendValue;
    FCurrentInActiveAlphaBlendValue = FData->InActiveAlphaBlendValue;
    const TRect& b = FData->BorderRect;
    const TRect& c = FData->ClRect;
    if (RectIsEmpty(b))
        LeftSize = TopSize = RightSize = BottomSize = 0;
    else {
        // The border's thickness on each side, measured in the picture: BorderRect.Left 10 and
        // ClRect.Left 18 give a LeftSize of 8. The side windows add these to the form's bounds to
        // find the outer edges for sizing.
        LeftSize = c.Left - b.Left;
        TopSize = c.Top - b.Top;
        RightSize = b.Right - c.Right;
        BottomSize = b.Bottom - c.Bottom;
        // Corner zones are kept as distances from the nearest corner of BorderRect, so they hold
        // for any form size. BorderRect.Right 200 and HitTestRTPoint.X 180 give HitTopRightX 20,
        // however wide the form is.
        HitTopLeftX = FData->HitTestLTPoint.X - b.Left;
        HitTopLeftY = FData->HitTestLTPoint.Y - b.Top;
        HitTopRightX = b.Right - FData->HitTestRTPoint.X;
        HitTopRightY = FData->HitTestRTPoint.Y - b.Top;
        HitBottomLeftX = FData->HitTestLBPoint.X - b.Left;
        HitBottomLeftY = b.Bottom - FData->HitTestLBPoint.Y;
        HitBottomRightX = b.Right - FData->HitTestRBPoint.X;
        HitBottomRightY = b.Bottom - FData->HitTestRBPoint.Y;
    }
    if (FData->FullBorder) {
        if (BSF)
            BSF->IsAlphaIcon = BSF->CheckIconAlpha();
        // These are indexes into the skin's object list, so values from an earlier skin would
        // point at the wrong objects. -1 stands for no object.
        OldActiveObject = ActiveObject = MouseCaptureObject = -1;
    }
}

// The picture to cut from: the inactive one only while the border is inactive and the skin has
// such a picture with content. FData must be set. OuterRect measures FSourceBitmap instead, so
// activity does not change the border's bounds.
TbsBitmap* TbsFormLayerBorder::Source() const
{
    if (FActive || !FData->FSourceInActiveBitMap || FData->FSourceInActiveBitMap->Empty())
        return FData->FSourceBitmap;
    return FData->FSourceInActiveBitMap;
}

uint8_t TbsFormLayerBorder::CurrentAlpha() const
{
    return uint8_t(std::clamp(FActive ? FCurrentAlphaBlendValue : FCurrentInActiveAlphaBlendValue, 0, 255));
}

// Turns form bounds into the border's outer bounds by adding what the picture has around ClRect.
// With a 100 x 80 picture, ClRect 10,30,90,70 and no offsets, a 300 x 200 form at 200,100 gives a
// left top of 190,70 and a size of 320 x 240. Without a frame the form's own rectangle comes back.
TRect TbsFormLayerBorder::OuterRect(int L, int T, int W, int H, bool RollUpTest) const
{
    if (!FData)
        return TRect{L, T, L + W, T + H};
    const TbsBitmap* s = FData->FSourceBitmap;
    const int pw = s ? s->Width() : 0, ph = s ? s->Height() : 0;
    const TRect& c = FData->ClRect;
    const int x = L + FData->LeftOffset - c.Left, y = T + FData->TopOffset - c.Top;
    // A collapsed form is measured by the skin's rolled-up height, and HeightOffset is then left
    // out. RollUpTest false forces the height passed in.
    const int h = (RollUpTest && BSF && BSF->IsCollapsedWithFullBorder()) ? FData->RollUpFormHeight
                                                                          : H + FData->HeightOffset;
    const int ow = W + FData->WidthOffset + pw - c.Width(), oh = h + ph - c.Height();
    return TRect{x, y, x + ow, y + oh};
}

// ---------------------------------------------------------------------------------------------------------
// Images

void TbsFormLayerBorder::FreeImages()
{
    // The pointers are cleared as well, because SetAlphaBlend and MoveWithForm2 take a null
    // TopImage to mean that there are no images at all.
    for (TbsBitmap** b : {&LeftImage, &TopImage, &RightImage, &BottomImage}) {
        delete *b;
        *b = nullptr;
    }
}

// Rebuilds all four images for an outer size of W x H. FData must be set, since Source reads it.
// Afterwards none of the four pointers is null, though a bitmap may be empty. The top is sized
// first, the bottom gets what the top leaves, and the sides fill the rest.
void TbsFormLayerBorder::CreateImages(int W, int H)
{
    FreeImages();
    TbsBitmap* s = Source();
    const int pw = s->Width(), ph = s->Height();
    // Points and rectangles of the entry are read inside the picture: a skin that names parts outside
    // it gets them cut at its edges.
    auto px = [pw](int X) { return std::clamp(X, 0, pw); };
    auto py = [ph](int Y) { return std::clamp(Y, 0, ph); };
    const TPoint lt{px(FData->LTPoint.X), py(FData->LTPoint.Y)}, rt{px(FData->RTPoint.X), py(FData->RTPoint.Y)};
    const TPoint lb{px(FData->LBPoint.X), py(FData->LBPoint.Y)}, rb{px(FData->RBPoint.X), py(FData->RBPoint.Y)};
    // The right edge is never less than the left one, so the two side strips cannot overlap in the
    // picture.
    const int clLeft = px(FData->ClRect.Left), clRight = std::max(px(FData->ClRect.Right), clLeft);
    // Keeps the bitmaps from growing without limit and turns a negative size into 0, which yields
    // empty images.
    W = std::clamp(W, 0, bsMaxFormSize + pw);
    H = std::clamp(H, 0, bsMaxFormSize + ph);

    // Top: both corners 1:1, the middle stretched.
    const int th = std::min(std::max(lt.Y, rt.Y), H);
    TopImage = NewImage(W, th);
    if (HasPixels(TopImage)) {
        // The right corner keeps its distance from the right edge. With a picture 100 wide, rt.X
        // 70 and W 300, rx is 270: the 30 pixel corner is copied unscaled and the middle stretches
        // from lt.X to 270.
        const int rx = W - pw + rt.X;
        CopyPiece(TopImage, TRect{0, 0, lt.X, th}, s, TRect{0, 0, lt.X, th});
        CopyPiece(TopImage, TRect{rx, 0, W, th}, s, TRect{rt.X, 0, pw, th});
        CopyPiece(TopImage, TRect{lt.X, 0, rx, th}, s, TRect{lt.X, 0, rt.X, th});
        TopImage->CheckingAlphaBlend();
        if (FData->FullBorder && BSF) {
            // Placing must follow the creation of TopImage, whose width it reads, and come before
            // the drawing, which needs each ObjectRect. The rectangles are in coordinates of the
            // top image, the same ones the top window gets from the mouse.
            PlaceCaptionObjects();
            for (int i = 0; i < BSF->ObjectCount(); ++i) {
                TbsActiveSkinObject* o = BSF->Objects(i);
                if (o->Visible)
                    o->DrawAlpha(TopImage->Canvas(), TopImage);
            }
        }
    }

    // Bottom: the last rows of the picture; a form too short for both keeps the top whole and cuts the
    // bottom piece.
    const int d = ph - std::min(lb.Y, rb.Y);
    // The top piece has priority. With H 50, th 30 and d 30 the two do not fit, so the bottom gets
    // 20 rows; with th equal to H it gets none.
    const int bh = std::max(th + d > H ? H - th : d, 0);
    const int cut = d - bh;
    BottomImage = NewImage(W, bh);
    if (HasPixels(BottomImage)) {
        const int top = ph - bh + cut;
        const int rx = W - pw + rb.X;
        if (top < ph) {
            CopyPiece(BottomImage, TRect{0, 0, lb.X, bh}, s, TRect{0, top, lb.X, ph});
            CopyPiece(BottomImage, TRect{rx, 0, W, bh}, s, TRect{rb.X, top, pw, ph});
            CopyPiece(BottomImage, TRect{lb.X, 0, rx, bh}, s, TRect{lb.X, top, rb.X, ph});
        }
        BottomImage->CheckingAlphaBlend();
    }

    // Sides: the strip between the top and bottom pieces, stretched or tiled downward.
    const int lh = H - th - bh;
    // Builds one side, Width pixels wide and never scaled across. When top and bottom use up the
    // whole height the image is empty, and PlaceWindows then keeps that window hidden.
    auto side = [&](int Width, int SrcLeft) {
        TbsBitmap* b = NewImage(lh > 0 ? Width : 0, lh);
        if (!HasPixels(b))
            return b;
        const TRect strip{SrcLeft, th, SrcLeft + Width, ph - bh};
        // The tile loop advances by sh, so a strip without rows would never let it end; hence the
        // test for sh above 0 before it.
        const int sh = strip.Height();
        if (FData->FullStretch)
            CopyPiece(b, TRect{0, 0, Width, lh}, s, strip);
        else if (sh > 0)
            for (int y = 0; y < lh; y += sh) {
                // The last tile is cut to what remains: a strip of 10 rows over a height of 25
                // gives tiles of 10, 10 and 5.
                const int rows = std::min(sh, lh - y);
                CopyPiece(b, TRect{0, y, Width, y + rows}, s, TRect{strip.Left, strip.Top, strip.Right, strip.Top + rows});
            }
        b->CheckingAlphaBlend();
        return b;
    };
    LeftImage = side(clLeft, 0);
    RightImage = side(pw - clRight, clRight);

    for (TbsBitmap* b : {TopImage, BottomImage, LeftImage, RightImage})
        if (HasPixels(b))
            b->CheckRGBA();
}

// Lays out the caption buttons from right to left, then gives the caption the room that is left,
// and last places the system menu button. TopImage and BSF must exist. With x 290, a button 20
// wide and an offset of 2, the button takes 270 to 290 and the next one ends at 268.
void TbsFormLayerBorder::PlaceCaptionObjects()
{
    const TbsBitmap* s = FData->FSourceBitmap;
    // How much wider the top image is than the picture. Whatever hangs on the right edge shifts by
    // it: a picture 100 wide in an image of 300 moves a CaptionRect.Right of 90 to 290.
    const int dw = TopImage->Width() - s->Width();
    TRect c = FData->CaptionRect;
    c.Right += dw;
    const int offset = FSD ? FSD->ButtonsOffset : 0;
    int x, y;
    // Without a ButtonsRect the buttons start at the right end of the caption, and a
    // ButtonsTopOffset of 0 means the caption's own top.
    if (RectIsEmpty(FData->ButtonsRect)) {
        x = c.Right;
        y = FData->ButtonsTopOffset != 0 ? FData->ButtonsTopOffset : c.Top;
    } else {
        x = FData->ButtonsRect.Right + dw;
        y = FData->ButtonsRect.Top;
    }
    // This list, not the order of objects in the skin, decides the order from the right. For each
    // command only the first visible match with a picture rectangle is placed; a command without
    // one takes no room.
    for (TbsStdCommand cmd : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray}) {
        for (int i = 0; i < BSF->ObjectCount(); ++i) {
            TbsActiveSkinObject* o = BSF->Objects(i);
            if (!o->Visible || !o->SkinRectInAPicture)
                continue;
            // An animated button also leaves x untouched, so the next command's button takes the
            // place it would have had.
            if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(o)) {
                if (a->Command == cmd)
                    break;   // an animated button found first stays where it is
                continue;
            }
            auto* b = dynamic_cast<TbsSkinStdButtonObject*>(o);
            if (!b || b->Command != cmd)
                continue;
            const int w = b->SkinRect.Width(), h = b->SkinRect.Height();
            b->ObjectRect = TRect{x - w, y, x, y + h};
            x -= w + offset;
            break;
        }
    }
    TbsSkinCaptionObject* caption = nullptr;
    for (int i = 0; i < BSF->ObjectCount() && !caption; ++i)
        caption = dynamic_cast<TbsSkinCaptionObject*>(BSF->Objects(i));
    if (caption)
        caption->ObjectRect = TRect{c.Left, c.Top, x - offset, c.Bottom};
    for (int i = 0; i < BSF->ObjectCount(); ++i) {
        auto* b = dynamic_cast<TbsSkinStdButtonObject*>(BSF->Objects(i));
        if (!b || b->Command != cmSysMenu || !b->Visible)
            continue;
        // The button has its skin size unless the form shows its icon; then the small icon's size
        // is asked for instead.
        int w = b->SkinRect.Width(), h = b->SkinRect.Height();
        if (BSF->ShowIcon())
            BSF->GetSmallIconSize(w, h);
        const TRect& sr = FData->SysMenuButtonRect;
        // Without a rectangle of its own the button sits at the caption's left end, and the
        // caption is pushed right to make room. A caption top of 4, a height of 22 and a button 16
        // high give a top of 4 + 11 - 8 = 7. With a rectangle the button is centred in it by
        // height and the caption keeps its left edge.
        if (RectIsEmpty(sr)) {
            const int top = (BSF->ShowIcon() || FData->SysButtonTopOffset == 0) ? c.Top + c.Height() / 2 - h / 2
                                                                                : FData->SysButtonTopOffset;
            b->ObjectRect = TRect{c.Left, top, c.Left + w, top + h};
            if (caption)
                caption->ObjectRect.Left = c.Left + w + offset;
        } else {
            const int top = sr.Top + sr.Height() / 2 - h / 2;
            b->ObjectRect = TRect{sr.Left, top, sr.Left + w, top + h};
        }
        break;
    }
}

// Paints the border onto a canvas instead of showing windows, at full constant alpha and not at
// CurrentAlpha. It goes through CreateImages, so the stored images have the size asked for here
// afterwards.
void TbsFormLayerBorder::Draw(TCanvas* C, int X, int Y, int AWidth, int AHeight)
{
    if (!FData || !C)
        return;
    CreateImages(AWidth, AHeight);
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Composed over a 32-bit copy of what the canvas holds there, so any canvas takes them.
    auto put = [&](TbsBitmap* b, int DX, int DY) {
        if (!HasPixels(b))
            return;
        const int w = b->Width(), h = b->Height();
        TbsBitmap back;
        back.SetSize(w, h);
        BitBlt(back.DC(), 0, 0, w, h, C->Handle(), DX, DY, SRCCOPY);
        AlphaBlend(back.DC(), 0, 0, w, h, b->DC(), 0, 0, w, h, bf);
        BitBlt(C->Handle(), DX, DY, w, h, back.DC(), 0, 0, SRCCOPY);
    };
    put(TopImage, X, Y);
    put(BottomImage, X, Y + AHeight - BottomImage->Height());
    put(LeftImage, X, Y + TopImage->Height());
    put(RightImage, X + AWidth - RightImage->Width(), Y + TopImage->Height());
}

// ---------------------------------------------------------------------------------------------------------
// Windows

void TbsFormLayerBorder::FreeWindows()
{
    // Each pointer is cleared before its window is freed, so code reached while the window goes
    // away finds null and not a window half destroyed.
    for (TbsFormLayerWindow** w : {&LeftBorder, &RightBorder, &TopBorder, &BottomBorder}) {
        TbsFormLayerWindow* f = *w;
        *w = nullptr;
        if (f)
            f->Free();
    }
}

// Gives each window its picture together with the current alpha. It comes before PlaceWindows so
// that a window has its content by the time it is shown. Sides without pixels are passed over.
void TbsFormLayerBorder::ApplyImages()
{
    const uint8_t a = CurrentAlpha();
    const std::pair<TbsFormLayerWindow*, TbsBitmap*> sides[] = {
        {LeftBorder, LeftImage}, {RightBorder, RightImage}, {TopBorder, TopImage}, {BottomBorder, BottomImage}};
    for (auto [w, b] : sides)
        if (w && HasPixels(b))
            UpdateLayeredBitmap(b, a, w);
}

// X and Y are the border's outer left top on the screen, and the images must already match the
// size given, as their dimensions become those of the windows. With Y 70, AHeight 240 and a bottom
// image 10 high, the bottom window goes to 300. Create is true for windows just made, which need
// no hiding.
void TbsFormLayerBorder::PlaceWindows(int X, int Y, int AWidth, int AHeight, UINT ExtraFlags, bool Create)
{
    const int th = TopImage->Height();
    struct TPlace {
        TbsFormLayerWindow* W;
        TbsBitmap* B;
        int X, Y;
    };
    const TPlace places[] = {{TopBorder, TopImage, X, Y},
                             {BottomBorder, BottomImage, X, Y + AHeight - BottomImage->Height()},
                             {LeftBorder, LeftImage, X, Y + th},
                             {RightBorder, RightImage, X + AWidth - RightImage->Width(), Y + th}};
    for (const TPlace& p : places) {
        if (!p.W)
            continue;
        const HWND h = p.W->Handle();
        // A side without pixels (a form too short for its sides, say) keeps its window hidden.
        if (!HasPixels(p.B)) {
            if (!Create)
                SetWindowPos(h, 0, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | ExtraFlags);
            continue;
        }
        SetWindowPos(h, HWND_TOP, p.X, p.Y, p.B->Width(), p.B->Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE | ExtraFlags);
    }
}

// Takes outer bounds, not those of the form. The windows are made anew each time, because the
// stay-on-top style and the click-through style are decided when a window is created.
void TbsFormLayerBorder::Show(int X, int Y, int AWidth, int AHeight)
{
    if (!FData || !FForm)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    FVisible = true;
    CreateImages(AWidth, AHeight);
    FreeWindows();
    LeftBorder = TbsFormLayerWindow::CreateEx(this, FForm, bsflLeft);
    RightBorder = TbsFormLayerWindow::CreateEx(this, FForm, bsflRight);
    TopBorder = TbsFormLayerWindow::CreateEx(this, FForm, bsflTop);
    BottomBorder = TbsFormLayerWindow::CreateEx(this, FForm, bsflBottom);
    ApplyImages();
    PlaceWindows(X, Y, AWidth, AHeight, 0, true);
}

void TbsFormLayerBorder::Hide()
{
    // Cleared first, so that updates arriving while the windows go away return at once. FData is
    // kept, and the border can be shown again without InitFrame.
    FVisible = false;
    MouseTimer->SetEnabled(false);
    FreeImages();
    FreeWindows();
}

// Follows a change of size, so the images are rebuilt before the windows are placed. Until Show
// has run it does nothing.
void TbsFormLayerBorder::SetBounds(int X, int Y, int AWidth, int AHeight)
{
    if (!FVisible || !FData)
        return;
    FWidth = AWidth;
    FHeight = AHeight;
    CreateImages(AWidth, AHeight);
    ApplyImages();
    PlaceWindows(X, Y, AWidth, AHeight, SWP_NOOWNERZORDER, false);
}

// Redraws the windows where they stand. The position is ignored, and the caller must pass the size
// the border already has, because the windows are not placed again here.
void TbsFormLayerBorder::Update(int, int, int AWidth, int AHeight)
{
    if (!FVisible || !FData)
        return;
    CreateImages(AWidth, AHeight);
    ApplyImages();
    for (TbsFormLayerWindow* w : {LeftBorder, RightBorder, TopBorder, BottomBorder})
        if (w && w->HandleAllocated() && IsWindowVisible(w->Handle()))
            UpdateWindow(w->Handle());
}

void TbsFormLayerBorder::ShowWithForm()
{
    if (!FData || !FForm)
        return;
    const TRect r = OuterRect(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
    Show(r.Left, r.Top, r.Width(), r.Height());
}

void TbsFormLayerBorder::UpdateBorder()
{
    if (!FVisible || !FForm)
        return;
    const TRect r = OuterRect(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
    Update(r.Left, r.Top, r.Width(), r.Height());
}

void TbsFormLayerBorder::SetBoundsWithForm()
{
    if (FVisible && FForm)
        SetBoundsWithForm3(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
}

void TbsFormLayerBorder::SetBoundsWithForm2(int AW, int AH)
{
    if (FVisible && FForm)
        SetBoundsWithForm3(FForm->Left(), FForm->Top(), AW, AH);
}

// Takes the bounds of the form and converts them to those of the border. The two variants above
// fill in what the caller leaves out from the form's present bounds.
void TbsFormLayerBorder::SetBoundsWithForm3(int ALeft, int ATop, int AW, int AH)
{
    if (!FVisible)
        return;
    const TRect r = OuterRect(ALeft, ATop, AW, AH);
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TbsFormLayerBorder::MoveWithForm()
{
    if (FVisible && FForm)
        MoveWithForm2(FForm->Left(), FForm->Top());
}

// Shifts the windows without touching the images, which keeps a drag cheap. The position may be
// ahead of the form's, as the drag steps call this before they move the form, but the size is read
// from the form. The test of TopImage covers the other three images too, since all are built and
// freed together.
void TbsFormLayerBorder::MoveWithForm2(int ALeft, int ATop)
{
    if (!FVisible || !FData || !FForm || !TopImage)
        return;
    const TRect r = OuterRect(ALeft, ATop, FForm->Width(), FForm->Height());
    const int th = TopImage->Height();
    const std::pair<TbsFormLayerWindow*, TPoint> places[] = {
        {TopBorder, TPoint{r.Left, r.Top}},
        {BottomBorder, TPoint{r.Left, r.Bottom - BottomImage->Height()}},
        {LeftBorder, TPoint{r.Left, r.Top + th}},
        {RightBorder, TPoint{r.Right - RightImage->Width(), r.Top + th}}};
    for (auto [w, p] : places)
        if (w && w->HandleAllocated())
            SetWindowPos(w->Handle(), 0, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------------------
// Alpha and activity

void TbsFormLayerBorder::SetAlphaBlend()
{
    // The images are reused as they are; only the alpha changes. This is what each step of the
    // fade in costs.
    if (!FVisible || !TopImage)
        return;
    const uint8_t a = CurrentAlpha();
    for (auto [w, b] : {std::pair{TopBorder, TopImage}, std::pair{BottomBorder, BottomImage}})
        if (w && HasPixels(b))
            UpdateLayeredBitmap(b, a, w);
    for (auto [w, b] : {std::pair{LeftBorder, LeftImage}, std::pair{RightBorder, RightImage}})
        if (w && HasPixels(b) && IsWindowVisible(w->Handle()))
            UpdateLayeredBitmap(b, a, w);
}

// The content is refreshed first and the windows are then placed and shown, so they do not appear
// with the old alpha.
void TbsFormLayerBorder::SetAlphaBlend2()
{
    if (!FVisible || !FForm || !TopImage)
        return;
    SetAlphaBlend();
    const TRect r = OuterRect(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height());
    PlaceWindows(r.Left, r.Top, r.Width(), r.Height(), 0, false);
}

void TbsFormLayerBorder::CheckFormAlpha(int AFormAlpha, bool AUpdate)
{
    if (!FData)
        return;
    // Scales the skin's values and not the current ones, so repeated calls do not add up. A skin
    // alpha of 200 under a form alpha of 128 gives 100.39, rounded to 100.
    const double k = AFormAlpha / 255.0;
    FCurrentAlphaBlendValue = RoundEven(FData->AlphaBlendValue * k);
    FCurrentInActiveAlphaBlendValue = RoundEven(FData->InActiveAlphaBlendValue * k);
    if (AUpdate)
        SetAlphaBlend();
}

void TbsFormLayerBorder::ShowWithFormAnimation()
{
    if (!FData || !FForm)
        return;
    // The goal is saved and the current value set to 0, so that Show brings the windows up with no
    // opacity for the loop to raise.
    const int target = FCurrentAlphaBlendValue;
    FCurrentAlphaBlendValue = 0;
    const TRect r = OuterRect(FForm->Left(), FForm->Top(), FForm->Width(), FForm->Height(), false);
    Show(r.Left, r.Top, r.Width(), r.Height());
    TComponentGuard guard(this);
    if (Application)
        Application->ProcessMessages();
    // Handling messages can run code that frees this border, and no field may be read after that.
    if (!guard.Alive())
        return;
    // About fifteen steps: 255 gives steps of 17. The lower limit of 1 keeps small goals moving,
    // and the cap at target stops an uneven last step from overshooting. The tick difference is
    // unsigned, so it stays right when the counter wraps.
    const int step = std::max(target / 15, 1);
    int alpha = 0;
    bool first = true;
    uint32_t last = GetTickCount();
    // Runs on the UI thread without handling messages: steps more than 5 ms apart.
    while (alpha < target) {
        const uint32_t now = GetTickCount();
        if (first || now - last > 5) {
            first = false;
            last = now;
            alpha = std::min(alpha + step, target);
            FCurrentAlphaBlendValue = alpha;
            SetAlphaBlend();
        }
    }
    FCurrentAlphaBlendValue = target;
}

// On deactivation the caption objects are reset before the border is redrawn, so the new top image
// shows no button as hot or pressed.
void TbsFormLayerBorder::SetActive(bool AValue, bool AUpdate)
{
    FActive = AValue;
    if (!AValue && BSF) {
        if (ActiveObject >= 0 && ActiveObject < BSF->ObjectCount()) {
            auto* caption = dynamic_cast<TbsSkinCaptionObject*>(BSF->Objects(ActiveObject));
            TbsQuickButtonItems* items = BSF->QuickButtons();
            if (caption && caption->ActiveQuickButton >= 0 && caption->ActiveQuickButton < items->Count() &&
                BSF->QuickImageList()) {
                TbsQuickButtonItem* q = items->Items(caption->ActiveQuickButton);
                q->Active = false;
                q->Down = false;
            }
        }
        for (int i = 0; i < BSF->ObjectCount(); ++i)
            if (auto* b = dynamic_cast<TbsSkinStdButtonObject*>(BSF->Objects(i))) {
                b->FDown = false;
                b->FMouseIn = false;
            }
        MouseCaptureObject = -1;
        // TrackActiveObject returns early when the form no longer counts as active, so
        // ActiveObject is also cleared by hand afterwards.
        TrackActiveObject(-1, -1);
        ActiveObject = -1;
    }
    if (!FVisible || !FData)
        return;
    // A rebuild is needed when activity shows in the images: Source may now choose the other
    // picture, or the caption objects lie in the top image.
    if (FData->FullBorder || (FData->FSourceInActiveBitMap && !FData->FSourceInActiveBitMap->Empty()))
        SetBoundsWithForm();
    if (AUpdate)
        SetAlphaBlend2();
}

// ---------------------------------------------------------------------------------------------------------
// Caption objects of a full border

void TbsFormLayerBorder::TrackActiveObject(int X, int Y)
{
    // The active object stays as it is during sizing, moving, preview and the other states listed.
    // Callers pass -1, -1 to say that the mouse is over no object.
    if (!BSF || BSF->ObjectCount() == 0 || !BSF->FFormActive || BSF->FSizeMove || BSF->FBorderLayerChangeSize ||
        BSF->PreviewMode || BSF->IsMaximizedMDIChild() || BSF->FForm->BorderStyle() == bsNone ||
        (FData && !FData->FullBorder))
        return;
    BSF->SwitchActiveObject(X, Y, true, ActiveObject, OldActiveObject, MouseCaptureObject);
}

// A second way, beside CM_MOUSELEAVE, to notice that the mouse has left the top window. It also
// drops the mouse capture, which the leave message does not. The timer starts on entering a side
// window and stops itself at the first tick that finds the cursor elsewhere.
void TbsFormLayerBorder::MouseTimerProc(TObject*)
{
    if (FData && !FData->FullBorder) {
        MouseTimer->SetEnabled(false);
        return;
    }
    if (!TopBorder || !TopBorder->HandleAllocated())
        return;
    TPoint p;
    GetCursorPos(&p);
    if (WindowFromPoint(p) != TopBorder->Handle()) {
        MouseTimer->SetEnabled(false);
        MouseCaptureObject = -1;
        TrackActiveObject(-1, -1);
    }
}
