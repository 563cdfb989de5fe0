// TbsSkinCustomEdit: the skinned edit. Its frame, button and images lie in the non-client area and are drawn
// from the "edit" (or "buttonedit") entry; the client part of the same face shows behind the transparent
// inner editor's text.
#include <algorithm>

#include "bsReference.h"
#include "Forms.h"
#include "TextEngine.h"
#include "bsEditRepaint.h"
#include "bsSkinBoxCtrls.h"

namespace {

// DoMouseEnter starts this timer, MsgTimer uses it to notice that the pointer has gone, and
// MsgDestroy stops it.
constexpr uintptr_t LeaveTimerId = 1;
// HitTest returns these own codes for the images. Windows passes them back as WParam of the
// non-client button messages, where they tell which image was pressed.
constexpr int HitLeftImage = 104, HitRightImage = 105;

// The right and bottom edges are outside, so two rectangles that touch do not both claim the same
// pixel.
bool InRect(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

bool ValidImage(TCustomImageList* Images, int Index) { return Images && Index >= 0 && Index < Images->Count(); }

}   // namespace

TbsSkinCustomEdit::TbsSkinCustomEdit(TComponent* AOwner) : TbsCustomEdit(AOwner), FDefaultFont(new TFont)
{
    FControlStyle |= csOpaque;
    SetAutoSize(false);
    TFont* f = Font();
    f->SetName("Tahoma");
    f->SetHeight(13);
    f->SetColor(clBlack);
    f->SetStyle({});
    SetBorderStyle(bsNone);
    FEditTransparent = true;
    FDefaultFont->Assign(f);
    // Connected after the Assign above, so the first copy of the font does not call
    // DefaultFontChange.
    FDefaultFont->OnChange = TNotifyEvent(this, &TbsSkinCustomEdit::DefaultFontChange);
    SetHeight(20);
}

TbsSkinCustomEdit::~TbsSkinCustomEdit()
{
    // Both components would otherwise keep this edit in their notification lists after it is gone.
    if (FSD)
        FSD->RemoveFreeNotification(this);
    if (FImages)
        FImages->RemoveFreeNotification(this);
    delete FDefaultFont;
    FDefaultFont = nullptr;
}

void TbsSkinCustomEdit::CreateParams(TCreateParams& Params)
{
    TbsCustomEdit::CreateParams(Params);
    Params.ExStyle &= ~WS_EX_TRANSPARENT;
    // The inherited alignment bits are cleared first so that just the one chosen by FAlignment
    // remains. The system border goes too, as the frame is drawn by MsgNCPaint.
    Params.Style &= ~(WS_BORDER | ES_CENTER | ES_RIGHT);
    Params.Style |= FAlignment == taRightJustify ? ES_RIGHT : FAlignment == taCenter ? ES_CENTER : ES_LEFT;
}

void TbsSkinCustomEdit::Loaded()
{
    TbsCustomEdit::Loaded();
    if (FSD && FSD->ResourceStrData())
        Font()->SetCharset(FSD->ResourceStrData()->CharSet());
}

void TbsSkinCustomEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsCustomEdit::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    ForgetRemovedSkin(AComponent, FSD, FIndex, Picture, FImages);
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TbsSkinCustomEdit::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // An empty skin or one set at design time is stored without restyling the edit.
    if (Value && !Value->Empty && !(ComponentState() & csDesigning))
        ChangeSkinData();
}

void TbsSkinCustomEdit::SetDefaultColor(TColor Value)
{
    FDefaultColor = Value;
    // The default color shows in the built-in look alone, so a skinned edit has nothing to
    // repaint.
    if (FIndex == -1)
        Invalidate();
}

void TbsSkinCustomEdit::SetButtonMode(bool Value)
{
    FButtonMode = Value;
    // The button takes its width from the client area in MsgNCCalcSize, so the window is rebuilt
    // to measure it again.
    RecreateKeepingSelection();
}

void TbsSkinCustomEdit::SetDefaultFont(TFont* Value)
{
    FDefaultFont->Assign(Value);
    if (FIndex == -1)
        Font()->Assign(Value);
}

void TbsSkinCustomEdit::SetDefaultWidth(int Value)
{
    FDefaultWidth = Value;
    // A skinned edit just stores the width; ChangeSkinData applies it when the built-in look
    // returns.
    if (FIndex == -1 && Value > 0)
        SetWidth(Value);
}

void TbsSkinCustomEdit::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    if (FIndex == -1 && Value > 0 && FUseSkinFont)
        SetHeight(Value);
    else
        AdjustHeight();
}

void TbsSkinCustomEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    // FAlignment is already stored because CreateParams reads it if the window is rebuilt. The
    // selection is kept here and put back, since it would be lost with the old window.
    const int start = SelStart(), length = SelLength();
    TCustomEdit::SetAlignment(Value);
    SetSelStart(start);
    SetSelLength(length);
}

void TbsSkinCustomEdit::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    SetReference(this, FImages, Value);
    CalcImageRects(true);
    // With the skin's font the height comes from the skin's face; otherwise it depends on the
    // height of the images and is computed again.
    if (!(FIndex != -1 && FUseSkinFont))
        AdjustHeight();
    // The text moved beside the images: the frame and the client show it at once.
    RedrawFrame();
}

void TbsSkinCustomEdit::SetLeftImageIndex(int Value)
{
    FLeftImageIndex = Value;
    CalcImageRects(true);
    RedrawFrame();
}

void TbsSkinCustomEdit::SetRightImageIndex(int Value)
{
    FRightImageIndex = Value;
    CalcImageRects(true);
    RedrawFrame();
}

void TbsSkinCustomEdit::SetButtonImageIndex(int Value)
{
    if (Value == FButtonImageIndex)
        return;
    FButtonImageIndex = Value;
    Invalidate();
}

void TbsSkinCustomEdit::DefaultFontChange(TObject*)
{
    if (FIndex == -1)
        Font()->Assign(FDefaultFont);
}

// ---------------------------------------------------------------------------------------------------------
// Skin and geometry

void TbsSkinCustomEdit::GetSkinData()
{
    // Cleared first, so each early return leaves the built-in look. The other skin fields keep
    // their former values then and may be used only while FIndex is not -1.
    FIndex = -1;
    if (!FSD || FSD->Empty)
        return;
    const int i = FSD->GetControlIndex(FSkinDataName);
    if (i == -1)
        return;
    auto* e = dynamic_cast<TbsDataSkinEditControl*>(FSD->CtrlList->Items(i));
    TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
    // An entry of another kind, one without a picture or with an empty face is the built-in look.
    if (!e || !pic || RectIsEmpty(e->SkinRect) || e->SkinRect.Left < 0 || e->SkinRect.Top < 0 ||
        e->SkinRect.Right > pic->Width() || e->SkinRect.Bottom > pic->Height())
        return;
    // Nothing is taken over until the entry, its picture and its face have passed the checks, so a
    // broken entry cannot leave a mixture of two skins.
    FIndex = i;
    Picture = pic;
    SkinRect = e->SkinRect;
    ClRect = e->ClRect;
    LOffset = e->LTPoint.X;
    // The width of the right end, counted from the face's right edge: a face 100 wide with
    // RTPoint.X at 90 gives 10.
    ROffset = GetRectWidth(e->SkinRect) - e->RTPoint.X;
    // A skin without an active face uses the normal one, so the drawing code needs no test of its
    // own.
    ActiveSkinRect = RectIsEmpty(e->ActiveSkinRect) ? e->SkinRect : e->ActiveSkinRect;
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    FontColor = e->FontColor;
    DisabledFontColor = e->DisabledFontColor;
    ActiveFontColor = e->ActiveFontColor;
    ButtonRect = e->ButtonRect;
    ActiveButtonRect = e->ActiveButtonRect;
    DownButtonRect = RectIsEmpty(e->DownButtonRect) ? e->ActiveButtonRect : e->DownButtonRect;
    UnEnabledButtonRect = e->UnEnabledButtonRect;
    StretchEffect = e->StretchEffect;
}

// Places the text area and the button in window coordinates, where the frame is drawn.
// MsgNCCalcSize computes the same margins for the real client area, so a change in one must be
// made in the other.
void TbsSkinCustomEdit::CalcEditRects()
{
    const int w = Width(), h = Height();
    if (FIndex == -1) {
        if (FButtonMode) {
            // The button is a square at the right end: in an edit of 150 by 20 it spans 130 to
            // 150, and the text area 2 to 128.
            FButtonRect = Rect(w - h, 0, w, h);
            FEditRect = Rect(2, 2, FButtonRect.Left - 2, h - 2);
        } else
            FEditRect = Rect(2, 2, w - 2, h - 2);
        return;
    }
    const int dW = w - GetRectWidth(SkinRect);
    FEditRect = ClRect;
    FEditRect.Right += dW;
    FButtonRect = ButtonRect;
    // A button in the skin's right end moves with that end when the edit is wider than the face;
    // one placed further left stays.
    if (ButtonRect.Left >= GetRectWidth(SkinRect) - ROffset)
        OffsetRect(FButtonRect, dW, 0);
    // Without the skin's font the height may differ from the face, so both rectangles grow
    // downwards by the difference.
    if (!FUseSkinFont) {
        const int dH = h - GetRectHeight(SkinRect);
        FEditRect.Bottom += dH;
        FButtonRect.Bottom += dH;
    }
}

// Finds the height that holds one line of text or the images, whichever is taller, plus the frame.
int TbsSkinCustomEdit::CalcEditHeight()
{
    TEXTMETRIC tm{};
    {
        // The screen's context is enough for measuring, so this works before the edit has a
        // window. The font selection is declared last and therefore undone first, before the
        // context is released.
        TWindowDC dc(0);
        TObjectSelection font(dc, Font()->Handle());
        GetTextMetrics(dc, &tm);
    }
    const int t = tm.tmHeight;
    const int images = FImages ? FImages->Height() : 0;
    // Text 16 pixels high gives 18 + 4 = 22, and images 24 high give 28; the 4 covers the
    // two-pixel border above and below.
    if (FIndex == -1)
        return std::max(t + 2, images) + 4;
    return std::max(t, images) + GetRectHeight(SkinRect) - GetRectHeight(ClRect);
}

void TbsSkinCustomEdit::AdjustHeight() { SetHeight(CalcEditHeight()); }

// Overrides the requested height where the edit sets its own. In the built-in look that is each
// call, unless the edit is aligned to the client, left or right; a skinned edit does so when its
// size changes, taking the face's height with the skin's font and the computed one otherwise.
void TbsSkinCustomEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    GetSkinData();
    const bool resizing = (AWidth != Width() || AHeight != Height()) && (FIndex != -1 || !FUseSkinFont);
    const TAlign a = Align();
    if (FIndex == -1 && a != alClient && a != alLeft && a != alRight)
        AHeight = CalcEditHeight();
    else if (resizing)
        AHeight = (FIndex != -1 && FUseSkinFont) ? GetRectHeight(SkinRect) : CalcEditHeight();
    if (a != alNone)
        CenterInSkinToolBar(this, ATop, AHeight);
    TbsCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    RedrawFrame();
}

// Places the images at the ends of the client area and leaves the rest to the text, with a gap of
// 2. In a client 146 wide with images of 16, the left one spans 0 to 16, the text 18 to 128 and
// the right one 130 to 146. Painting and hit testing pass false to refresh the rectangles without
// a message to the editor.
void TbsSkinCustomEdit::CalcImageRects(bool ApplyToEdit)
{
    if (!FImages)
        return;
    LeftButton.R = NullRect();
    RightButton.R = NullRect();
    TRect r = HandleAllocated() ? ClientRect() : Rect(0, 0, Width(), Height());
    const int iw = FImages->Width();
    if (FLeftImageIndex >= 0) {
        LeftButton.R = Rect(r.Left, r.Top, r.Left + iw, r.Bottom);
        r.Left += iw + 2;
    }
    if (FRightImageIndex >= 0) {
        RightButton.R = Rect(r.Right - iw, r.Top, r.Right, r.Bottom);
        r.Right -= iw + 2;
    }
    // EM_SETRECTNP sets the text rectangle without repainting, so callers that apply it have to
    // redraw the edit themselves.
    if (ApplyToEdit && HandleAllocated())
        SendMessage(Handle(), EM_SETRECTNP, 0, LPARAM(&r));
}

void TbsSkinCustomEdit::DrawImages(TCanvas* Cnvs)
{
    if (!FImages)
        return;
    CalcImageRects(false);
    auto draw = [&](const TbsCBButtonX& b, int normal, int hot, int down) {
        if (!ValidImage(FImages, normal))
            return;
        int y = b.R.Top + GetRectHeight(b.R) / 2 - FImages->Height() / 2;
        // An image taller than the area would start above it: 16 against 24 gives -4, which
        // becomes the top edge.
        y = std::max(y, b.R.Top);
        int index = normal;
        // A pressed image shows its down picture just while the pointer is on it. A missing down
        // picture falls back to the hot one, and that to the normal one.
        if (b.Down && b.MouseIn && ValidImage(FImages, down))
            index = down;
        else if (b.MouseIn && ValidImage(FImages, hot))
            index = hot;
        FImages->Draw(Cnvs, b.R.Left, y, index, Enabled());
    };
    draw(LeftButton, FLeftImageIndex, FLeftImageHotIndex, FLeftImageDownIndex);
    draw(RightButton, FRightImageIndex, FRightImageHotIndex, FRightImageDownIndex);
}

// Paints the background behind the text in client coordinates, using the size of FEditRect.
// CalcEditRects must have run before, which PaintFrameTo sees to.
void TbsSkinCustomEdit::DrawClientBackground(TCanvas* Cnvs)
{
    if (RectIsEmpty(FEditRect))
        return;
    const int w = GetRectWidth(FEditRect), h = GetRectHeight(FEditRect);
    if (FIndex == -1) {
        Cnvs->Brush()->SetStyle(bsSolid);
        Cnvs->Brush()->SetColor(FDefaultColor);
        Cnvs->FillRect(Rect(0, 0, w, h));
        return;
    }
    const TRect& face = (FMouseIn || Focused()) ? ActiveSkinRect : SkinRect;
    const TRect r = Rect(face.Left + ClRect.Left, face.Top + ClRect.Top, face.Left + ClRect.Right, face.Top + ClRect.Bottom);
    // The face is composed again just when its source or size differs, since the background is
    // painted at each repaint of the text.
    if (FClientFace.Picture != Picture || FClientFace.Part != r || FClientFace.W != w || FClientFace.H != h) {
        // The unstretched ends are counted from the face's edges, so the part covered by the frame
        // is taken off: LOffset 10 with ClRect.Left 4 leaves 6.
        const int lo = std::max(LOffset - ClRect.Left, 0);
        const int ro = std::max(ClRect.Right + ROffset - GetRectWidth(SkinRect), 0);
        // Emptied first, so a composition that yields nothing leaves no old face to be drawn.
        FClientFace.Face.SetSize(0, 0);
        ComposeHorzSkinImage(lo, ro, &FClientFace.Face, Picture, r, w, h, StretchEffect);
        FClientFace.Picture = Picture;
        FClientFace.Part = r;
        FClientFace.W = w;
        FClientFace.H = h;
    }
    TBitmap& b = FClientFace.Face;
    if (b.Empty())
        return;
    // With the skin's font the height matches the face and it is drawn as it is; otherwise it is
    // stretched to the text area.
    if (FUseSkinFont)
        Cnvs->Draw(0, 0, &b);
    else
        Cnvs->StretchDraw(Rect(0, 0, w, h), &b);
}

void TbsSkinCustomEdit::DrawButtonImage(TCanvas* C, const TRect& R)
{
    if (!ValidImage(FImages, FButtonImageIndex))
        return;
    FImages->Draw(C, R.Left + GetRectWidth(R) / 2 - FImages->Width() / 2,
                  R.Top + GetRectHeight(R) / 2 - FImages->Height() / 2, FButtonImageIndex, Enabled());
}

void TbsSkinCustomEdit::DrawFrame(TCanvas* C)
{
    const int w = Width(), h = Height();
    const bool hot = FMouseIn || Focused();
    if (FIndex == -1) {
        // The frame runs one pixel into the button so that their borders coincide: with a width of
        // 150 and the button at 130, b is 19 and the frame ends at 131.
        const int b = FButtonMode ? w - FButtonRect.Left - 1 : 0;
        TRect r = Rect(0, 0, w - b, h);
        Frame3D(C, r, clBtnShadow, clBtnShadow, 1);
        Frame3D(C, r, Color(), Color(), 1);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(FDefaultColor);
        C->FillRect(r);
        if (FButtonMode) {
            if (FButtonDown && FButtonActive)
                FrameAndFill(C, FButtonRect, TColor(0xB76B3B), TColor(0xE4BCA2));
            else if (FButtonActive)
                FrameAndFill(C, FButtonRect, TColor(0xB76B3B), TColor(0xF3D4C1));
            else
                FrameAndFill(C, FButtonRect, clBtnShadow, clBtnFace);
            DrawButtonImage(C, FButtonRect);
        }
        return;
    }
    TBitmap b;
    ComposeHorzSkinImage(LOffset, ROffset, &b, Picture, hot ? ActiveSkinRect : SkinRect, w, h, StretchEffect);
    if (!b.Empty())
        C->Draw(0, 0, &b);
    if (FButtonMode) {
        // An empty part stands for the normal state, whose button is already in the composed face.
        TRect part = NullRect();
        if (!Enabled() && !RectIsEmpty(UnEnabledButtonRect))
            part = UnEnabledButtonRect;
        else if (FButtonDown && FButtonActive)
            part = DownButtonRect;
        else if (FButtonActive)
            part = ActiveButtonRect;
        if (!RectIsEmpty(part))
            CopyPicturePart(C, FButtonRect, Picture, part);
        DrawButtonImage(C, FButtonRect);
    }
}

// Used for a skin with the edit's own font, where the height is free. The whole face is stretched,
// so the button is drawn over it from a separate button entry.
void TbsSkinCustomEdit::DrawFrameStretched(TCanvas* C)
{
    TBitmap b;
    b.SetSize(Width(), Height());
    ComposeStretchedSkinImage(&b, Picture, (FMouseIn || Focused()) ? ActiveSkinRect : SkinRect, ClRect, false);
    C->Draw(0, 0, &b);
    if (FButtonMode)
        DrawEditButton(C, FButtonRect);
}

void TbsSkinCustomEdit::DrawEditButton(TCanvas* C, const TRect& R)
{
    TbsDataSkinButtonControl* e = FindButtonEntry(FSD, {"editbutton", "combobutton", "resizebutton"});
    const int w = GetRectWidth(R), h = GetRectHeight(R);
    if (!e || w <= 0 || h <= 0)
        return;
    TBitmap* pic = FSD->ActivePicture(e->PictureIndex);
    if (!pic)
        return;
    // A missing active face falls back to the normal one, and a missing down face to the active
    // one.
    const TRect active = RectIsEmpty(e->ActiveSkinRect) ? e->SkinRect : e->ActiveSkinRect;
    const TRect down = RectIsEmpty(e->DownSkinRect) ? active : e->DownSkinRect;
    const TRect& r = (FButtonDown && FButtonActive) ? down : FButtonActive ? active : e->SkinRect;
    TBitmap b;
    ComposeButtonEntryFace(&b, e, pic, r, w, h);
    if (b.Empty())
        return;
    DrawButtonImage(b.Canvas(), Rect(0, 0, w, h));
    DrawSkinFace(C, R.Left, R.Top, &b);
}

// Draws the whole frame into DC in window coordinates. Skin data and rectangles are refreshed
// first, because size or skin may have changed since the last paint.
void TbsSkinCustomEdit::PaintFrameTo(HDC DC, bool ExcludeEdit)
{
    GetSkinData();
    CalcEditRects();
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    const int saved = SaveDC(DC);
    // The text area is clipped out so that the frame does not paint over the editor's text.
    if (ExcludeEdit)
        ExcludeClipRect(DC, FEditRect.Left, FEditRect.Top, FEditRect.Right, FEditRect.Bottom);
    // The frame is composed off screen and copied in one step, which avoids flicker.
    TBitmap b;
    b.SetSize(w, h);
    if (FUseSkinFont || FIndex == -1)
        DrawFrame(b.Canvas());
    else
        DrawFrameStretched(b.Canvas());
    TCanvas c;
    c.SetHandle(DC);
    c.Draw(0, 0, &b);
    c.SetHandle(0);
    RestoreDC(DC, saved);
}

// Redraws both halves of the edit, the frame through WM_NCPAINT and then the client. Without a
// parent or a window it does nothing, so setters can call it at any time.
void TbsSkinCustomEdit::RedrawFrame()
{
    if (!Parent() || !HandleAllocated())
        return;
    SendMessage(Handle(), WM_NCPAINT, 1, 0);
    RepaintBuffered();
}

// Repaints the text through a buffer. FStopDraw links this with MsgEraseBkgnd, which starts a
// buffered repaint while it is false and paints the background into the given context while it is
// true.
void TbsSkinCustomEdit::RepaintBuffered()
{
    RepaintEditBuffered(
        this, FStopDraw, [this](HDC DC) { BufferedPaintInto(DC, ClientWidth(), ClientHeight()); },
        [this] { EndBufferedRepaint(); });
}

void TbsSkinCustomEdit::ChangeSkinData()
{
    // The cached face is matched by the picture's address, and a new skin could place its bitmap
    // at the same one.
    FClientFace.Picture = nullptr;
    GetSkinData();
    TComponentGuard guard(this);
    // Each font change below reaches MsgFontChanged; the flag keeps it from adjusting the height
    // and rebuilding the window halfway through.
    FInBounds = true;
    if (FIndex == -1) {
        Font()->Assign(FDefaultFont);
        if (FDefaultWidth > 0)
            SetWidth(FDefaultWidth);
        if (FDefaultHeight > 0)
            SetHeight(FDefaultHeight);
    } else if (FUseSkinFont) {
        Font()->SetName(FontName);
        Font()->SetStyle(FontStyle);
        SetHeight(GetRectHeight(SkinRect));
        Font()->SetHeight(FontHeight);
    } else
        Font()->Assign(FDefaultFont);
    if (FIndex != -1)
        Font()->SetColor(Focused() ? ActiveFontColor : FontColor);
    Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    RecreateKeepingSelection();
    // The color is chosen again because the rebuilt window may no longer have the focus.
    Font()->SetColor(FIndex == -1 ? FDefaultFont->Color() : Focused() ? ActiveFontColor : FontColor);
    FInBounds = false;
    // With its own font the edit takes its height from the text, which is known once the font is
    // final.
    if (!FUseSkinFont)
        AdjustHeight();
    RedrawFrame();
    if (FImages) {
        CalcImageRects(true);
        Invalidate();
    }
}

void TbsSkinCustomEdit::PaintDisabledText(HDC DC)
{
    TCanvas c;
    c.SetHandle(DC);
    DrawClientBackground(&c);
    TFont* f = c.Font();
    if (FIndex != -1 && FUseSkinFont) {
        f->SetName(FontName);
        f->SetHeight(FontHeight);
        f->SetStyle(FontStyle);
        f->SetColor(DisabledFontColor);
    } else {
        f->Assign(FDefaultFont);
        f->SetColor(FIndex == -1 ? clGrayText : DisabledFontColor);
    }
    f->SetCharset(SkinCharset(FSD, FDefaultFont));
    TRect r = FEditRect;
    // The context starts at the client corner, so the rectangle keeps its size but moves to 0, 0.
    OffsetRect(r, -r.Left, -r.Top);
    const std::string text = Text();
    const int tw = c.TextWidth(text);
    // In an area 146 wide, text of 40 starts at 105 when aligned right and at 2 + 73 - 20 - 1 = 54
    // when centered.
    const int x = FAlignment == taRightJustify ? r.Right - tw - 1
                  : FAlignment == taCenter      ? r.Left + 2 + GetRectWidth(r) / 2 - tw / 2 - 1
                                                : 2;
    // A clear brush leaves the background painted above visible behind the text.
    c.Brush()->SetStyle(bsClear);
    c.TextRect(r, x, r.Top, text);
    c.SetHandle(0);
}

// ---------------------------------------------------------------------------------------------------------
// Pointer and hover

bool TbsSkinCustomEdit::HasHoverEffects()
{
    if (FButtonMode || FImages)
        return true;
    return FIndex != -1 && (!RectIsEmpty(ActiveSkinRect) || FontColor != ActiveFontColor);
}

void TbsSkinCustomEdit::DoMouseEnter()
{
    FMouseIn = true;
    // The handler of OnMouseEnter may free the edit, so the guard is asked before a member is used
    // again.
    TComponentGuard guard(this);
    // A focused edit already shows the active look.
    if (!Focused() && FIndex != -1) {
        Font()->SetColor(ActiveFontColor);
        CalcImageRects(true);
        RedrawFrame();
    }
    OnMouseEnter(this);
    if (!guard.Alive())
        return;
    if (HasHoverEffects() && HandleAllocated()) {
        // The timer polls every 100 milliseconds whether the pointer is still over the edit;
        // killing it first starts the interval afresh.
        KillTimer(Handle(), LeaveTimerId);
        SetTimer(Handle(), LeaveTimerId, 100, nullptr);
    }
}

void TbsSkinCustomEdit::DoMouseLeave()
{
    FMouseIn = false;
    if (!Focused() && FIndex != -1) {
        Font()->SetColor(FontColor);
        CalcImageRects(true);
        RedrawFrame();
    }
    // The button is released along with the hover, so it does not stay drawn as pressed after the
    // pointer has left.
    if (FButtonDown || FButtonActive) {
        FButtonDown = false;
        FButtonActive = false;
        RedrawFrame();
    }
    if (LeftButton.MouseIn || RightButton.MouseIn) {
        LeftButton.MouseIn = RightButton.MouseIn = false;
        RepaintBuffered();
    }
    // The event comes last, so a handler may free the edit without a later access to it.
    OnMouseLeave(this);
}

// Returns the hit code for a screen point, or -1000 where the inherited answer should stand. It
// also updates the hover marks of the images and repaints just when one changes.
int TbsSkinCustomEdit::HitTest(TPoint ScreenPt)
{
    TPoint client = ScreenPt;
    ::ScreenToClient(Handle(), &client);
    if (FImages) {
        CalcImageRects(false);
        if (FLeftImageIndex >= 0 && InRect(LeftButton.R, client)) {
            if (!LeftButton.MouseIn) {
                LeftButton.MouseIn = true;
                Invalidate();
            }
            return HitLeftImage;
        }
        if (FRightImageIndex >= 0 && InRect(RightButton.R, client)) {
            if (!RightButton.MouseIn) {
                RightButton.MouseIn = true;
                Invalidate();
            }
            return HitRightImage;
        }
        if (LeftButton.MouseIn || RightButton.MouseIn) {
            LeftButton.MouseIn = RightButton.MouseIn = false;
            Invalidate();
        }
    }
    if (FButtonMode) {
        // The button's rectangle is in window coordinates, so the client's offset is added back:
        // without a skin, client x 129 becomes 131 and falls into a button from 130 to 150.
        const TPoint offset = FIndex == -1 ? TPoint{2, 2} : TPoint{ClRect.Left, ClRect.Top};
        const TPoint p{client.X + offset.X, client.Y + offset.Y};
        // The button answers as HTHSCROLL and the rest of the frame as HTVSCROLL, so the mouse
        // messages arrive as non-client ones and the handlers below can tell them apart.
        if (InRect(FButtonRect, p))
            return HTHSCROLL;
        if (!InRect(FEditRect, p))
            return HTVSCROLL;
    }
    return -1000;
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinCustomEdit::Dispatch(TMessage& Message)
{
    // One row a message; a row that answers the message itself leaves the inherited procedure out.
    bool handled = true;
    switch (Message.Msg) {
    case WM_NCCALCSIZE: MsgNCCalcSize(Message); break;
    case WM_NCPAINT: MsgNCPaint(); break;
    case SKINMSG_PAINT_NC_TO_DC: MsgPaintNCToDC(Message); break;
    case SKINMSG_PAINT_FRAME_TO_DC: handled = MsgPaintFrameToDC(Message); break;
    case WM_ERASEBKGND: MsgEraseBkgnd(Message); break;
    case WM_PAINT: handled = MsgPaint(Message); break;
    case CM_FONTCHANGED: MsgFontChanged(Message); break;
    case WM_NCHITTEST: handled = MsgNCHitTest(Message); break;
    case WM_TIMER: handled = MsgTimer(Message); break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: handled = MsgNCLButtonDown(Message); break;
    case WM_NCLBUTTONUP: handled = MsgNCLButtonUp(Message); break;
    case WM_NCMOUSEMOVE: handled = MsgNCMouseMove(Message); break;
    case WM_MOUSEMOVE: MsgMouseMove(Message); break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: MsgFocusChanged(Message); break;
    case WM_SIZE: MsgSize(Message); break;
    case WM_DESTROY: handled = MsgDestroy(); break;
    case CM_ENABLEDCHANGED: MsgEnabledChanged(Message); break;
    default: handled = false; break;
    }
    // A handler during which the edit was freed reports true, which keeps this call from reaching
    // a dead object.
    if (!handled)
        TbsCustomEdit::Dispatch(Message);
}

void TbsSkinCustomEdit::MsgNCCalcSize(TMessage& Message)
{
    GetSkinData();
    TRect* r = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                              : reinterpret_cast<TRect*>(Message.LParam);
    if (!r)
        return;
    if (FIndex == -1) {
        r->Left += 2;
        r->Top += 2;
        r->Bottom -= 2;
        // The square button is as wide as the edit is high; the 2 is the border beside it, as in
        // CalcEditRects.
        r->Right -= FButtonMode ? Height() + 2 : 2;
    } else {
        r->Left += ClRect.Left;
        r->Top += ClRect.Top;
        r->Right -= GetRectWidth(SkinRect) - ClRect.Right;
        r->Bottom -= GetRectHeight(SkinRect) - ClRect.Bottom;
    }
    // An edit smaller than its margins gets an empty client area instead of a reversed rectangle.
    if (r->Right < r->Left)
        r->Right = r->Left;
    if (r->Bottom < r->Top)
        r->Bottom = r->Top;
}

void TbsSkinCustomEdit::MsgNCPaint()
{
    const bool designing = ComponentState() & csDesigning;
    if (IsWindowVisible(Handle())) {
        TWindowDC dc(Handle(), GetWindowDC(Handle()));
        if (dc)
            PaintFrameTo(dc, true);
    }
    // The client is repainted along with the frame, except at design time.
    if (!designing)
        RepaintBuffered();
}

void TbsSkinCustomEdit::MsgPaintNCToDC(TMessage& Message)
{
    if (Message.WParam)
        PaintFrameTo(HDC(Message.WParam), true);
    Message.Result = SKINMSG_NC_PAINTED;
}

bool TbsSkinCustomEdit::MsgPaintFrameToDC(TMessage& Message)
{
    // Without the mark in LParam the message is passed on to the inherited handler.
    if (Message.LParam != SKINMSG_PAINT_TO_DC_MARK)
        return false;
    if (Message.WParam)
        PaintFrameTo(HDC(Message.WParam), true);
    Message.Result = SKINMSG_PAINT_TO_DC_MARK;
    return true;
}

void TbsSkinCustomEdit::MsgEraseBkgnd(TMessage& Message)
{
    if (ComponentState() & csDesigning) {
        TbsCustomEdit::WMEraseBkgnd(Message);
        return;
    }
    // A nonzero result tells Windows that the background is done, so it does not erase it with the
    // class brush.
    Message.Result = 1;
    // Outside a buffered repaint the request starts one; inside it, the code below paints the
    // background and the images into the buffer.
    if (!FStopDraw) {
        RepaintBuffered();
        return;
    }
    if (!Message.WParam)
        return;
    TCanvas c;
    c.SetHandle(HDC(Message.WParam));
    DrawClientBackground(&c);
    DrawImages(&c);
    c.SetHandle(0);
}

bool TbsSkinCustomEdit::MsgPaint(TMessage& Message)
{
    if ((ComponentState() & csDesigning) || Enabled())
        return false;
    // A context in WParam is supplied by the sender, so it is painted without BeginPaint and
    // EndPaint.
    if (Message.WParam) {
        PaintDisabledText(HDC(Message.WParam));
        return true;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    if (!dc)
        return true;
    // EndPaint has to follow a successful BeginPaint on each way out.
    TScopeExit endPaint([&] { EndPaint(Handle(), &ps); });
    PaintDisabledText(dc);
    return true;
}

void TbsSkinCustomEdit::MsgFontChanged(TMessage& Message)
{
    TbsCustomEdit::Dispatch(Message);
    // A font the skin does not drive fixes the height.
    if (!FInBounds && !(ComponentState() & (csDesigning | csLoading)) && (FIndex == -1 || !FUseSkinFont)) {
        // Held during the height change, so a further font message does not start it again.
        FInBounds = true;
        AdjustHeight();
        FInBounds = false;
        if (FIndex == -1)
            RecreateKeepingSelection();
    }
}

// The first hit test over the edit serves as the entry of the pointer, since it also covers the
// frame and the button.
bool TbsSkinCustomEdit::MsgNCHitTest(TMessage& Message)
{
    if (ComponentState() & csDesigning)
        return false;
    TComponentGuard guard(this);
    if (!FMouseIn) {
        DoMouseEnter();
        if (!guard.Alive())
            return true;
    }
    const int hit = HitTest(LParamToPoint(Message.LParam));
    if (hit == -1000)
        return false;
    Message.Result = hit;
    return true;
}

bool TbsSkinCustomEdit::MsgTimer(TMessage& Message)
{
    if (Message.WParam != LeaveTimerId)
        return false;
    TPoint p;
    GetCursorPos(&p);
    // Over another window, a child of the edit included, the pointer counts as gone and the
    // polling ends.
    if (WindowFromPoint(p) != Handle()) {
        KillTimer(Handle(), LeaveTimerId);
        DoMouseLeave();
    }
    return true;
}

bool TbsSkinCustomEdit::MsgNCLButtonDown(TMessage& Message)
{
    if (ComponentState() & csDesigning)
        return false;
    const int hit = int(Message.WParam);
    if (FImages && (hit == HitLeftImage || hit == HitRightImage)) {
        (hit == HitLeftImage ? LeftButton : RightButton).Down = true;
        // Taking the focus runs event handlers that may free the edit.
        TComponentGuard guard(this);
        if (!Focused() && CanFocus()) {
            SetFocus();
            if (!guard.Alive())
                return true;
        }
        Invalidate();
        return true;
    }
    if (FButtonMode && hit == HTHSCROLL) {
        FButtonDown = true;
        RedrawFrame();
        return true;
    }
    return false;
}

bool TbsSkinCustomEdit::MsgNCLButtonUp(TMessage& Message)
{
    if (ComponentState() & csDesigning)
        return false;
    const int hit = int(Message.WParam);
    // A release counts as a click just when the press began on the same image. Down is cleared
    // before the event, as the handler may free the edit.
    if (FImages && hit == HitLeftImage && LeftButton.Down) {
        LeftButton.Down = false;
        Invalidate();
        OnLeftButtonClick(this);
        return true;
    }
    if (FImages && hit == HitRightImage && RightButton.Down) {
        RightButton.Down = false;
        Invalidate();
        OnRightButtonClick(this);
        return true;
    }
    if (FButtonMode && hit == HTHSCROLL) {
        FButtonDown = false;
        RedrawFrame();
        TComponentGuard guard(this);
        // The edit has the focus before OnButtonClick runs, so the handler finds it active.
        if (!Focused() && CanFocus()) {
            SetFocus();
            if (!guard.Alive())
                return true;
        }
        OnButtonClick(this);
        return true;
    }
    return false;
}

bool TbsSkinCustomEdit::MsgNCMouseMove(TMessage& Message)
{
    if ((ComponentState() & csDesigning) || !FButtonMode)
        return false;
    if (int(Message.WParam) == HTHSCROLL) {
        if (!FButtonActive) {
            FButtonActive = true;
            RedrawFrame();
            Invalidate();
        }
        return true;
    }
    // The pointer went from the button to another part of the frame; MsgMouseMove handles the way
    // into the text.
    if (FButtonActive) {
        FButtonActive = false;
        RedrawFrame();
    }
    return false;
}

void TbsSkinCustomEdit::MsgMouseMove(TMessage& Message)
{
    TComponentGuard guard(this);
    TbsCustomEdit::Dispatch(Message);
    if (guard.Alive() && FButtonActive) {
        FButtonActive = false;
        RedrawFrame();
    }
}

void TbsSkinCustomEdit::MsgFocusChanged(TMessage& Message)
{
    TComponentGuard guard(this);
    TbsCustomEdit::Dispatch(Message);
    if (!guard.Alive())
        return;
    RedrawFrame();
    // While the pointer is inside, the hover already set the active color, and DoMouseLeave
    // chooses again later.
    if (!FMouseIn && FIndex != -1)
        Font()->SetColor(Message.Msg == WM_SETFOCUS ? ActiveFontColor : FontColor);
    if (FImages)
        CalcImageRects(true);
    Invalidate();
}

void TbsSkinCustomEdit::MsgSize(TMessage& Message)
{
    TbsCustomEdit::Dispatch(Message);
    // The right image and the end of the text depend on the client width, so both are placed
    // again.
    CalcImageRects(true);
    RedrawFrame();
}

bool TbsSkinCustomEdit::MsgDestroy()
{
    // The handle is still valid during WM_DESTROY. Clearing FMouseIn lets the first hit test on a
    // rebuilt window count as an entry and start the timer anew.
    if (HandleAllocated())
        KillTimer(Handle(), LeaveTimerId);
    FMouseIn = false;
    return false;
}

void TbsSkinCustomEdit::MsgEnabledChanged(TMessage& Message)
{
    TbsCustomEdit::Dispatch(Message);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// A picture of the edit

void TbsSkinCustomEdit::PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText)
{
    // Draws the edit with AText into a foreign canvas without using its window. The normal face is
    // taken even when the edit is focused or under the pointer.
    GetSkinData();
    CalcEditRects();
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* k = b.Canvas();
    if (FIndex == -1) {
        const int bw = FButtonMode ? w - FButtonRect.Left - 1 : 0;
        TRect r = Rect(0, 0, w - bw, h);
        Frame3D(k, r, clBtnShadow, clBtnShadow, 1);
        Frame3D(k, r, clBtnFace, clBtnFace, 1);
        k->Brush()->SetColor(FDefaultColor);
        k->FillRect(r);
        if (FButtonMode) {
            FrameAndFill(k, FButtonRect, clBtnShadow, clBtnFace);
            DrawButtonImage(k, FButtonRect);
        }
    } else if (FUseSkinFont) {
        TBitmap face;
        ComposeHorzSkinImage(LOffset, ROffset, &face, Picture, SkinRect, w, h, StretchEffect);
        if (!face.Empty())
            k->Draw(0, 0, &face);
    } else {
        ComposeStretchedSkinImage(&b, Picture, SkinRect, ClRect, false);
        if (FButtonMode)
            DrawEditButton(k, FButtonRect);
    }
    if (FIndex != -1 && FUseSkinFont) {
        k->Font()->SetName(FontName);
        k->Font()->SetHeight(FontHeight);
        k->Font()->SetColor(FontColor);
        k->Font()->SetStyle(FontStyle);
    } else
        k->Font()->Assign(FDefaultFont);
    k->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    TRect r = FEditRect;
    // The text keeps clear of each image by its width and a gap of 2, as in CalcImageRects.
    if (FImages && ValidImage(FImages, FLeftImageIndex))
        r.Left += FImages->Width() + 2;
    if (FImages && ValidImage(FImages, FRightImageIndex))
        r.Right -= FImages->Width() + 2;
    const int tw = k->TextWidth(AText);
    // Centered text of 40 in a rectangle from 2 to 148 starts at 2 + 2 + 73 - 20 = 57.
    const int x = FAlignment == taRightJustify ? r.Right - tw
                  : FAlignment == taCenter      ? r.Left + 2 + GetRectWidth(r) / 2 - tw / 2
                                                : r.Left + 2;
    k->Brush()->SetStyle(bsClear);
    k->TextRect(r, x, r.Top, AText);
    // The finished picture is copied in one step, so the target canvas keeps its own font and
    // brush.
    C->Draw(X, Y, &b);
}
