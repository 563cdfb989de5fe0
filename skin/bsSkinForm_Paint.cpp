// Painting the frame: the skin's four strips with the frame objects in them, the built-in frame of a form
// without skin, one object alone, the client background from the skin, the logo, and the two timers that
// animate and morph frame objects.
#include <algorithm>
#include <memory>

#include "bsSkinForm.h"

namespace {

// The amount each inactive effect is applied with.
double InActiveAmount(TbsInActiveEffect E)
{
    // The scale of the result depends on the effect: a fraction for brightness and darkness, 50
    // for noise and 1 for the split blur. An effect without a case here gets 0.
    switch (E) {
    case ieBrightness: return 0.5;
    case ieDarkness: return 0.3;
    case ieNoise: return 50;
    case ieSplitBlur: return 1;
    default: return 0;
    }
}

// A canvas over a DC for the length of a paint; the DC is released when it came from the window.
class TFrameCanvas {
public:
    // A zero External makes the canvas fetch the window's own DC, and FOwn marks it for release; a
    // DC handed in stays with the caller. GetWindowDC covers the whole window, so coordinates
    // start at the frame's top left corner and not at the client's.
    TFrameCanvas(HWND Wnd, HDC External) : FWnd(Wnd), FOwn(!External)
    {
        FDC = External ? External : GetWindowDC(Wnd);
        // The saved state undoes the clipping the painters set with ExcludeClipRect; without it an
        // external DC would go back to its caller still clipped. If no DC was obtained, FSaved
        // stays 0 and the destructor skips both restoring and releasing.
        FSaved = FDC ? SaveDC(FDC) : 0;
        FCanvas.SetHandle(FDC);
    }
    ~TFrameCanvas()
    {
        FCanvas.SetHandle(0);
        if (FSaved)
            RestoreDC(FDC, FSaved);
        if (FOwn && FDC)
            ReleaseDC(FWnd, FDC);
    }
    // A copy would restore and release the same DC a second time.
    TFrameCanvas(const TFrameCanvas&) = delete;
    TFrameCanvas& operator=(const TFrameCanvas&) = delete;
    HDC DC() const { return FDC; }
    TCanvas* Canvas() { return &FCanvas; }

private:
    HWND FWnd;
    bool FOwn;
    HDC FDC = 0;
    int FSaved = 0;
    TControlCanvas FCanvas;
};

// A frame the window does not show now, or one the next paint step paints whole anyway (a window just
// shown, resized or invalidated with its frame), is left to that paint: drawn now it would be drawn over.
bool FrameLeftToPaintStep(TCustomForm* Form, bool UseExternalDC)
{
    if (UseExternalDC || !Form->HandleAllocated())
        return false;
    const HWND h = Form->Handle();
    return !IsWindowVisible(h) || IsFramePaintPending(h);
}

}   // namespace

// PaintNCDefault and WMNCCalcSize both take the caption height from here and add 3 for the border,
// so the client starts 22 pixels down, or 18 for a tool window. With two different heights,
// caption and client would overlap or leave a gap.
int TbsSkinForm::GetDefCaptionHeight() const
{
    const TFormBorderStyle bs = FForm->BorderStyle();
    return (bs == bsToolWindow || bs == bsSizeToolWin) ? 15 : 19;
}

// Two less than the caption height for either kind of border. CalcDefRects puts the buttons at y 4
// in a strip that starts at 3, which leaves one pixel free above and below them.
int TbsSkinForm::GetDefButtonSize() const
{
    const TFormBorderStyle bs = FForm->BorderStyle();
    return (bs == bsToolWindow || bs == bsSizeToolWin) ? 13 : 17;
}

bool TbsSkinForm::IsInActiveImageRendered() const { return FSD && !FSD->Empty && FSD->AutoRenderingInActiveImage; }

// ---------------------------------------------------------------------------------------------------------
// The skinned frame

void TbsSkinForm::PaintNCSkin(HDC ADC, bool AUseExternalDC)
{
    // A size of 0 means none is recorded yet. Otherwise the recorded size counts and not the
    // form's, because during a drag WMSizing sets it before the window has that size.
    if (FFormWidth == 0)
        FFormWidth = FForm->Width();
    if (FFormHeight == 0)
        FFormHeight = FForm->Height();
    if (!FSkinSupport || FFormWidth < GetMinWidth() || FFormHeight < GetMinHeight())
        return;
    if (!AUseExternalDC && !FForm->HandleAllocated())
        return;
    // The layout comes before the test for a pending paint, so NewClRect and the object rectangles
    // are up to date even when the drawing is left to a later step.
    CalcFramePoints();
    PlaceObjects();
    if (FrameLeftToPaintStep(FForm, AUseExternalDC))
        return;
    const bool active = GetFormActive();
    TBitmap* picture =
        (!active && FSD->FInActivePicture && !FSD->FInActivePicture->Empty()) ? FSD->FInActivePicture : FSD->FPicture;
    // The key holds what ComposeSkinFrame is given, together with FSkinSerial, so a repaint of an
    // unchanged frame reuses the strips. A new input to the composition has to be added here too,
    // or stale strips would be shown.
    const TFrameFaceKey key{FSkinSerial, picture, picture->Width(), picture->Height(), FSD->LTPoint, FSD->RTPoint,
                            FSD->LBPoint, FSD->RBPoint, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, FSD->ClRect,
                            NewClRect, FFormWidth, FFormHeight, FSD->LeftStretch, FSD->TopStretch, FSD->RightStretch,
                            FSD->BottomStretch};
    if (!FFaceValid || !(FFaceKey == key)) {
        // Marked invalid before the strips are replaced: if the composition runs out of resources
        // half way, the next paint composes again instead of showing unfinished strips.
        FFaceValid = false;
        for (auto& b : FFace)
            b = std::make_unique<TBitmap>();
        try {
            // FFace is ordered top, bottom, left, right, while the strips are passed as left, top,
            // right, bottom; hence the indices 2, 0, 3, 1.
            ComposeSkinFrame(FSD->LTPoint, FSD->RTPoint, FSD->LBPoint, FSD->RBPoint, FSD->ClRect, NewLTPoint,
                             NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, FFace[2].get(), FFace[0].get(),
                             FFace[3].get(), FFace[1].get(), picture, TRect{0, 0, picture->Width(), picture->Height()},
                             FFormWidth, FFormHeight, FSD->LeftStretch, FSD->TopStretch, FSD->RightStretch,
                             FSD->BottomStretch);
        } catch (const EOutOfResources&) {
            return;   // a frame too large for its strips is not painted
        }
        FFaceKey = key;
        FFaceValid = true;
    }
    // The objects are drawn on copies of the top and bottom strips; the sides are shown as composed.
    TBitmap top, bottom;
    try {
        top.Assign(FFace[0].get());
        bottom.Assign(FFace[1].get());
    } catch (const EOutOfResources&) {
        return;
    }
    TBitmap& left = *FFace[2];
    TBitmap& right = *FFace[3];
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        if (!o->Visible)
            continue;
        if (o->ObjectRect.Bottom <= NewClRect.Top) {
            if (!top.Empty())
                o->Draw(top.Canvas(), false);
        } else if (!bottom.Empty()) {
            // The bottom strip starts at NewClRect.Bottom, so the rectangle moves up by that much
            // for the drawing: with a client bottom of 280, an object at 284 to 296 is drawn at 4
            // to 16. It is put back because the mouse handling passes frame points.
            const TRect saved = o->ObjectRect;
            o->ObjectRect.Top -= NewClRect.Bottom;
            o->ObjectRect.Bottom -= NewClRect.Bottom;
            o->Draw(bottom.Canvas(), false);
            o->ObjectRect = saved;
        }
    }
    DrawAppMenuCaption(top);
    TFrameCanvas fc(FForm->HandleAllocated() ? FForm->Handle() : 0, AUseExternalDC ? ADC : 0);
    const HDC dc = fc.DC();
    if (!dc)
        return;
    if (NewClRect.Bottom > NewClRect.Top)
        ExcludeClipRect(dc, NewClRect.Left, NewClRect.Top, NewClRect.Right, NewClRect.Bottom);
    // The sides begin below the top strip, and the right and bottom strips are placed inward from
    // the far edges. An empty strip counts as size 0 and is skipped in the loop.
    const int th = top.Empty() ? 0 : top.Height();
    const struct {
        TBitmap* Strip;
        int X, Y;
    } strips[] = {{&top, 0, 0},
                  {&left, 0, th},
                  {&right, FFormWidth - (right.Empty() ? 0 : right.Width()), th},
                  {&bottom, 0, FFormHeight - (bottom.Empty() ? 0 : bottom.Height())}};
    const bool effect = !active && IsInActiveImageRendered();
    for (const auto& s : strips) {
        if (s.Strip->Empty())
            continue;
        if (effect) {
            std::unique_ptr<TbsEffectBmp> e(TbsEffectBmp::CreateFromhWnd(s.Strip->Handle()));
            ApplyInActiveEffect(e.get(), FSD->InActiveEffect, InActiveAmount(FSD->InActiveEffect));
            e->Draw(dc, s.X, s.Y);
        } else
            BitBlt(dc, s.X, s.Y, s.Strip->Width(), s.Strip->Height(), s.Strip->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The built-in frame

void TbsSkinForm::CalcDefRects()
{
    // With no objects the rectangle keeps its last value. PaintNCDefault therefore calls this a
    // second time after it has created the default buttons.
    if (ObjectList->Count() == 0)
        return;
    NewDefCaptionRect = TRect{3, 3, FFormWidth - 3, GetDefCaptionHeight()};
    int x = FFormWidth - 3;
    const int size = GetDefButtonSize();
    auto find = [this](TbsStdCommand Command) -> TbsSkinStdButtonObject* {
        for (int i = 0; i < ObjectList->Count(); ++i) {
            auto* b = dynamic_cast<TbsSkinStdButtonObject*>(Objects(i));
            if (b && b->Command == Command && b->Visible && b->SkinRectInAPicture)
                return b;
        }
        return nullptr;
    };
    // Packed from the right edge inward in this order; a missing or hidden button takes no room.
    // With a width of 200 and a size of 17, close gets 180 to 197 and maximize 163 to 180, and if
    // these are the two present the caption ends at 163.
    for (TbsStdCommand c : {cmClose, cmMaximize, cmMinimize, cmRollUp, cmMinimizeToTray})
        if (TbsSkinStdButtonObject* b = find(c)) {
            b->ObjectRect = TRect{x - size, 4, x, 4 + size};
            x -= size;
        }
    NewDefCaptionRect.Right = x;
    x = NewDefCaptionRect.Left;
    if (TbsSkinStdButtonObject* b = find(cmSysMenu)) {
        int w = size, h = size;
        if (FShowIcon)
            GetSmallIconSize(w, h);
        b->ObjectRect = TRect{x, 4, x + w, 4 + h};
        NewDefCaptionRect.Left = x + w;
    }
}

void TbsSkinForm::PaintNCDefault(HDC ADC, bool AUseExternalDC)
{
    // While the skin data reports a change in progress nothing is painted; the built-in frame
    // would otherwise show between two skins.
    if (FSD && FSD->ChangeSkinDataProcess)
        return;
    if (FFormWidth == 0)
        FFormWidth = FForm->Width();
    if (FFormHeight == 0)
        FFormHeight = FForm->Height();
    if (!AUseExternalDC && !FForm->HandleAllocated())
        return;
    CalcDefRects();
    const int capH = GetDefCaptionHeight();
    const int bw = FFormWidth - 6;
    // A frame narrower than its two borders has no room for anything.
    if (bw <= 0 || FFormHeight <= 0)
        return;
    // The buttons first: the caption text is laid out in the room they leave.
    if (ObjectList->Count() == 0 && !FSkinSupport) {
        CreateDefaultObjects();
        CalcDefRects();
    }
    if (FrameLeftToPaintStep(FForm, AUseExternalDC))
        return;
    TBitmap cap;
    cap.SetSize(bw, capH);
    TCanvas* c = cap.Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(TRect{0, 0, bw, capH});
    const bool active = GetFormActive();
    // The room taken at the two ends of the strip. For a frame 200 wide with a caption from 20 to
    // 146, bw is 194, l is 17 and r is 48, which leaves 129 pixels for the text.
    const int l = NewDefCaptionRect.Left - 3, r = bw - NewDefCaptionRect.Right;
    c->Font()->Assign(active ? FDefCaptionFont.get() : FDefInActiveCaptionFont.get());
    if (FSD && FSD->ResourceStrData())
        c->Font()->SetCharset(FSD->ResourceStrData()->CharSet());
    std::string text = FForm->Caption();
    if (OnCaptionPaint.Assigned())
        OnCaptionPaint(c, TRect{l, 0, bw - r - 3, capH}, active);
    else if (!text.empty()) {
        // The text is shortened to the free width, then centred in it. The DT_CALCRECT pass grows
        // the empty rectangle at x, y to the extent of the text, and the strip is cleared 2 pixels
        // around that before the text is drawn.
        FitWideTextToWidth(c, text, bw - l - r);
        const int tw = WideTextWidth(c, text), th = WideTextHeight(c, text);
        const int x = l + (bw - l - r) / 2 - (tw + 5) / 2;
        const int y = capH / 2 - th / 2;
        TRect tr{x, y, x, y};
        DrawWideText(c, text, tr, DT_CALCRECT);
        c->FillRect(TRect{tr.Left - 2, tr.Top - 2, tr.Right + 2, tr.Bottom + 2});
        DrawWideText(c, text, tr, DT_VCENTER);
    }
    if (ObjectList->Count() > 0) {
        for (int i = 0; i < ObjectList->Count(); ++i) {
            TbsActiveSkinObject* o = Objects(i);
            if (!o->Visible)
                continue;
            // Object rectangles are in frame coordinates, but the strip is copied to 3, 3, so each
            // is shifted by 3 for the drawing and put back.
            const TRect saved = o->ObjectRect;
            o->ObjectRect = TRect{saved.Left - 3, saved.Top - 3, saved.Right - 3, saved.Bottom - 3};
            o->Draw(c, true);
            o->ObjectRect = saved;
        }
    }
    TFrameCanvas fc(FForm->HandleAllocated() ? FForm->Handle() : 0, AUseExternalDC ? ADC : 0);
    const HDC dc = fc.DC();
    if (!dc)
        return;
    // The client area is clipped out first. The three one-pixel frames drawn last fill the 3 pixel
    // border, since Frame3D shrinks the rectangle after each call.
    ExcludeClipRect(dc, 3, capH + 3, FFormWidth - 3, FFormHeight - 3);
    BitBlt(dc, 3, 3, bw, capH, c->Handle(), 0, 0, SRCCOPY);
    TRect frame{0, 0, FFormWidth, FFormHeight};
    Frame3D(fc.Canvas(), frame, cl3DDkShadow, cl3DDkShadow, 1);
    Frame3D(fc.Canvas(), frame, clBtnFace, clBtnFace, 1);
    Frame3D(fc.Canvas(), frame, clBtnFace, clBtnFace, 1);
}

// ---------------------------------------------------------------------------------------------------------
// One object, the logo, the client background

void TbsSkinForm::DrawSkinObject(TbsActiveSkinObject* AObject)
{
    // With the full layered border the frame is shown by the border layer, so the layer is updated
    // and nothing is drawn on the form's own DC.
    if (IsLayeredBordersActive() && FullBorderVisible()) {
        FBorderLayer->UpdateBorder();
        return;
    }
    if (IsMaximizedMDIChild() || !HasBorder() || !FForm->HandleAllocated() || !AObject)
        return;
    TFrameCanvas fc(FForm->Handle(), 0);
    if (fc.DC())
        AObject->Draw(fc.Canvas(), true);
}

void TbsSkinForm::DrawLogo(TCanvas* Canvas)
{
    if (!Canvas || FLogoBitMap->Empty())
        return;
    // A logo larger than the client starts at 0 and is cut at the right and bottom. With a client
    // width of 300 and a logo width of 101, x is 150 - 50 = 100.
    const int x = std::max(0, FForm->ClientWidth() / 2 - FLogoBitMap->Width() / 2);
    const int y = std::max(0, FForm->ClientHeight() / 2 - FLogoBitMap->Height() / 2);
    if (FLogoBitMap->Transparent() != FLogoBitMapTransparent)
        FLogoBitMap->SetTransparent(FLogoBitMapTransparent);
    Canvas->Draw(x, y, FLogoBitMap.get());
}

void TbsSkinForm::PaintBGDefault(HDC DC)
{
    if (!DC)
        return;
    TControlCanvas c;
    c.SetHandle(DC);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()});
    DrawLogo(&c);
    c.SetHandle(0);
}

void TbsSkinForm::PaintMDIBGDefault(HDC DC)
{
    if (!DC)
        return;
    TControlCanvas c;
    c.SetHandle(DC);
    c.Brush()->SetColor(clAppWorkSpace);
    c.FillRect(TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()});
    DrawLogo(&c);
    c.SetHandle(0);
}

namespace {

// Fills the client area (CW x CH) from the tile T as the skin's stretch settings say; FW x FH is the frame.
void FillWithTile(TCanvas* C, TBitmap* T, int CW, int CH, int FW, int FH, bool Stretch, TbsStretchType Type)
{
    // An empty tile would make the divisions below divide by zero.
    const int w = T->Width(), h = T->Height();
    if (w <= 0 || h <= 0 || CW <= 0 || CH <= 0)
        return;
    if (Stretch) {
        switch (Type) {
        case bsstFull: C->StretchDraw(TRect{0, 0, CW, CH}, T); return;
        case bsstHorz: {
            if (FH <= 0)
                return;
            // The tile is stretched to the frame's height first and then repeated sideways. With a
            // tile 64 wide and a frame 200 wide, 200 / 64 + 1 gives 4 columns, the last of them
            // running past the edge.
            TBitmap column;
            column.SetSize(w, FH);
            column.Canvas()->StretchDraw(TRect{0, 0, w, FH}, T);
            C->TileDraw(0, 0, FW / w + 1, 1, &column);
            return;
        }
        case bsstVert: {
            if (FW <= 0)
                return;
            TBitmap row;
            row.SetSize(FW, h);
            row.Canvas()->StretchDraw(TRect{0, 0, FW, h}, T);
            C->TileDraw(0, 0, 1, FH / h + 1, &row);
            return;
        }
        }
    }
    // Also reached with a stretch type the switch does not handle. The extra tile in each
    // direction covers the remainder of the division.
    C->TileDraw(0, 0, CW / w + 1, CH / h + 1, T);
}

}   // namespace

void TbsSkinForm::PaintBG(HDC DC)
{
    if (!DC || !FSD || FSD->Empty || !FSD->FPicture)
        return;
    TControlCanvas c;
    c.SetHandle(DC);
    const TRect& cl = FSD->ClRect;
    if (RectIsEmpty(cl)) {
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()});
    } else if (DrawPictureTiles(&c, FSD->FPicture, cl, TRect{0, 0, FForm->ClientWidth(), FForm->ClientHeight()},
                                FSD->StretchEffect, FSD->StretchType)) {
        DrawLogo(&c);
    } else {
        const TClientTileKey key{FSkinSerial, FSD->FPicture, cl};
        if (!FClientTile || !(FClientTileKey == key)) {
            // The new tile is finished before it replaces the old one, so if creating it throws,
            // the kept tile and its key still belong together.
            auto t = std::make_unique<TBitmap>();
            t->SetSize(cl.Width(), cl.Height());
            t->Canvas()->CopyRect(TRect{0, 0, cl.Width(), cl.Height()}, FSD->FPicture->Canvas(), cl);
            FClientTile = std::move(t);
            FClientTileKey = key;
        }
        FillWithTile(&c, FClientTile.get(), FForm->ClientWidth(), FForm->ClientHeight(), FFormWidth, FFormHeight,
                     FSD->StretchEffect, FSD->StretchType);
        DrawLogo(&c);
    }
    c.SetHandle(0);
}

void TbsSkinForm::PaintBG2(HDC DC)
{
    if (!DC || !FSD || FSD->Empty)
        return;
    // Here the whole picture is the tile, while PaintBG cuts its tile out of the frame picture. An
    // index without a picture leaves the client unpainted.
    TBitmap* t = FSD->ActivePicture(FSD->BGPictureIndex);
    if (!t)
        return;
    TControlCanvas c;
    c.SetHandle(DC);
    FillWithTile(&c, t, FForm->ClientWidth(), FForm->ClientHeight(), FFormWidth, FFormHeight, FSD->StretchEffect,
                 FSD->StretchType);
    DrawLogo(&c);
    c.SetHandle(0);
}

void TbsSkinForm::PaintBG3(HDC DC)
{
    if (!DC || !FSD || FSD->Empty)
        return;
    TBitmap* t = FSD->ActivePicture(FSD->MDIBGPictureIndex);
    if (!t)
        return;
    TControlCanvas c;
    c.SetHandle(DC);
    FillWithTile(&c, t, FForm->ClientWidth(), FForm->ClientHeight(), FFormWidth, FFormHeight,
                 FSD->MDIBGStretchEffect, FSD->MDIBGStretchType);
    DrawLogo(&c);
    c.SetHandle(0);
}

// ---------------------------------------------------------------------------------------------------------
// Timers

void TbsSkinForm::AnimateTimerTick(TObject*)
{
    // Set when something still moves in this tick. If nothing does, the timer switches itself off,
    // so code that starts an animation has to enable it again.
    bool busy = false;
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(o)) {
            // A pressed object holds its frame if it has a picture for the pressed state; without
            // one it keeps running.
            if (a->Active && (!a->FDown || RectIsEmpty(a->DownSkinRect))) {
                a->ChangeFrame();
                busy = true;
            }
        } else if (auto* c = dynamic_cast<TbsSkinCaptionObject*>(o); c && c->EnableAnimation()) {
            // FIncTime grows by 25 a tick up to AnimateInterval; then one frame is taken and the
            // count goes back to 25. With an interval of 100, three ticks lead from 25 to 100 and
            // the fourth changes the frame. An active caption plays forwards, an inactive one back
            // towards 0.
            if (c->FIncTime < c->AnimateInterval) {
                c->FIncTime += 25;
                busy = true;
            } else if (c->Active && c->CurrentFrame <= c->FrameCount) {
                c->CurrentFrame += 1;
                DrawSkinObject(c);
                c->FIncTime = 25;
                busy = true;
            } else if (!c->Active && c->CurrentFrame > 0) {
                c->CurrentFrame -= 1;
                DrawSkinObject(c);
                c->FIncTime = 25;
                busy = true;
            }
        }
    }
    if (!busy)
        AnimateTimer->SetEnabled(false);
}

void TbsSkinForm::MorphTimerTick(TObject*)
{
    bool busy = false;
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        if (o->EnableMorphing() && o->CanMorphing()) {
            o->DoMorphing();
            busy = true;
        }
    }
    if (!busy)
        MorphTimer->SetEnabled(false);
}

void TbsSkinForm::ResetObjectsState()
{
    // Caption objects are left alone; WMActivate has UpdateCaptionActive deal with them right
    // after this. Nothing is drawn here.
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(o)) {
            a->FMouseIn = false;
            a->Active = false;
            a->FFrame = 1;
        } else if (!dynamic_cast<TbsSkinCaptionObject*>(o)) {
            o->Active = false;
            o->FMouseIn = false;
            o->FMorphKf = 0;
        }
    }
}
