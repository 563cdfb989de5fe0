// The caption object: the caption's face, the form's caption text in the skin's font with its light,
// shadow, glow, halo and reflection, the frame animation and the morph between the inactive and active
// looks, the quick buttons at the caption's left, and the caption painted into a layered frame image.
#include <algorithm>
#include <memory>

#include "bsSkinForm.h"

namespace {

// The flags every caption text is drawn with.
constexpr UINT CaptionTextFlags = DT_VCENTER;

// The effect of an alpha text: none, halo, glow or reflection.
enum { aeNone, aeVista, aeGlow, aeReflection };

}   // namespace

// Copies the caption's description into the object's own members. The drawing routines below read
// these copies, while SD is still needed for what belongs to the whole skin, such as its corner
// points, its button offset and its inactive effect. A new caption setting has to be copied here
// before drawing can use it.
TbsSkinCaptionObject::TbsSkinCaptionObject(TbsSkinForm* AParent, TbsDataSkinCaption* AData)
    : TbsActiveSkinObject(AParent, AData)
{
    FontName = AData->FontName;
    FontStyle = AData->FontStyle;
    FontHeight = AData->FontHeight;
    FontColor = AData->FontColor;
    ActiveFontColor = AData->ActiveFontColor;
    ShadowColor = AData->ShadowColor;
    ActiveShadowColor = AData->ActiveShadowColor;
    Shadow = AData->Shadow;
    LightColor = AData->LightColor;
    ActiveLightColor = AData->ActiveLightColor;
    Light = AData->Light;
    Alignment = AData->Alignment;
    TextRct = AData->TextRct;
    FrameRect = AData->FrameRect;
    ActiveFrameRect = AData->ActiveFrameRect;
    FrameLeftOffset = AData->FrameLeftOffset;
    FrameRightOffset = AData->FrameRightOffset;
    FrameTextRect = AData->FrameTextRect;
    StretchEffect = AData->StretchEffect;
    FullFrame = AData->FullFrame;
    AnimateSkinRect = AData->AnimateSkinRect;
    FrameCount = AData->FrameCount;
    AnimateInterval = AData->AnimateInterval;
    InActiveAnimation = AData->InActiveAnimation;
    VistaGlowEffect = AData->VistaGlowEffect;
    VistaGlowInActiveEffect = AData->VistaGlowInActiveEffect;
    GlowEffect = AData->GlowEffect;
    GlowInActiveEffect = AData->GlowInActiveEffect;
    GlowSize = AData->GlowSize;
    GlowColor = AData->GlowColor;
    GlowActiveColor = AData->GlowActiveColor;
    GlowOffset = AData->GlowOffset;
    ReflectionEffect = AData->ReflectionEffect;
    ReflectionColor = AData->ReflectionColor;
    ReflectionActiveColor = AData->ReflectionActiveColor;
    ReflectionOffset = AData->ReflectionOffset;
    DividerRect = AData->DividerRect;
    InActiveDividerRect = AData->InActiveDividerRect;
    DividerTransparent = AData->DividerTransparent;
    DividerTransparentColor = AData->DividerTransparentColor;
    QuickButtonAlphaMaskPictureIndex = AData->QuickButtonAlphaMaskPictureIndex;
}

// SD is tested first because the rest reads through it. The test for a positive FrameCount also
// guards AnimationFrame, which divides by it.
bool TbsSkinCaptionObject::EnableAnimation()
{
    return SD && SD->EnableSkinEffects() && !SD->Empty && !RectIsEmpty(AnimateSkinRect) && FrameCount > 0;
}

// Tells whether the caption lays out and tracks quick buttons at all. The image list is required
// because its width and height give the buttons their size, so DrawQuickButtons uses the list
// without testing it again.
bool TbsSkinCaptionObject::HasQuickButtons() const
{
    // The application menu's caption part covers them while it is shown.
    return Parent->QuickButtons()->Count() > 0 && Parent->QuickImageList() && !Parent->CanDrawAppMenuCaption();
}

std::string TbsSkinCaptionObject::CaptionText() const
{
    std::string text = Parent->FForm->Caption();
    // An MDI main form adds the caption of its maximized child: "Editor" with the child "Notes"
    // becomes "Editor - [Notes]". Without a maximized child that has a skin form, the form's own
    // caption stands alone.
    if (Parent->FForm->FormStyle() == fsMDIForm && Parent->FMDIChildMaximized)
        if (TbsSkinForm* child = GetMaximizedMDIChildSkinForm())
            text += " - [" + child->FForm->Caption() + "]";
    return text;
}

// Prepares the canvas's font for the caption text. TextStep and AlphaText both take the font and
// the main colour from the canvas, so this has to run before either of them.
void TbsSkinCaptionObject::SetCaptionFont(TCanvas* Cnvs, TColor C) const
{
    TFont* f = Cnvs->Font();
    if (Parent->UseSkinFontInCaption()) {
        f->SetName(FontName);
        f->SetStyle(FontStyle);
        f->SetHeight(FontHeight);
    } else
        f->Assign(Parent->DefCaptionFont());
    // The colour is set after the font is chosen, since Assign brings along the colour of the
    // default caption font.
    f->SetColor(C);
    if (SD && SD->ResourceStrData())
        f->SetCharset(SD->ResourceStrData()->CharSet());
    else
        f->SetCharset(Parent->DefCaptionFont()->Charset());
}

// Gives the room for the text in the caption's own coordinates, with the origin at ObjectRect's
// top left corner. An empty TextRct is passed on as it is, apart from the frame's insets, and
// TextStep draws nothing for it.
TRect TbsSkinCaptionObject::TextRect() const
{
    TRect t = TextRct;
    if (!RectIsEmpty(TextRct)) {
        // The right edge keeps its distance from the skin's right edge while the caption
        // stretches. With a skin 200 wide, a text part ending at 180 and a caption 500 wide, the
        // text ends at 500 - (200 - 180) = 480.
        t.Right = ObjectRect.Width() - (SkinRect.Width() - TextRct.Right);
        // The application menu's offset is measured like ObjectRect, so ObjectRect.Left is taken
        // off it. Otherwise the quick buttons push the text to the right: three buttons with
        // images 16 wide take 3 * (16 + 8) + 5 = 77 pixels.
        if (Parent->CanDrawAppMenuCaption())
            t.Left = Parent->GetAppMenuCaptionOffset() - ObjectRect.Left;
        else if (HasQuickButtons())
            t.Left += Parent->QuickButtons()->Count() * (Parent->QuickImageList()->Width() + 8) + 5;
    }
    // A frame round the text needs its own borders inside the room. With a frame 60 wide whose
    // text part runs from 10 to 50, the left edge moves in by 10 and the right edge by 50 - 60 =
    // -10.
    if (!RectIsEmpty(FrameRect)) {
        t.Top += FrameTextRect.Top;
        t.Left += FrameTextRect.Left;
        t.Right += FrameTextRect.Right - FrameRect.Width();
    }
    return t;
}

// Draws the text, its frame and its effects into T moved by OX and OY. FaceWithText passes zero
// offsets because it draws on a bitmap of the caption alone; Draw passes ObjectRect's corner when
// it writes straight onto the form's canvas. The font must have been set by SetCaptionFont.
void TbsSkinCaptionObject::TextStep(TCanvas* Cnvs, const TRect& T, int OX, int OY, bool AActive, TCanvas*)
{
    // A handler paints the text itself (Draw calls it once the face is in place).
    if (Parent->OnCaptionPaint.Assigned())
        return;
    std::string text = CaptionText();
    if (text.empty() || RectIsEmpty(TextRct))
        return;
    // The extent found here serves the placing, the width of the frame and the box of each copy,
    // so they agree with one another.
    const TSize extent = FitWideTextToWidth(Cnvs, text, T.Width());
    const int tw = extent.cx, th = extent.cy;
    int y = T.Top + T.Height() / 2 - th / 2;
    int x;
    const int centred = T.Left + T.Width() / 2 - tw / 2;
    // With quick buttons present the skin's alignment is set aside and the text is centred in the
    // room that TextRect left beside them.
    if (HasQuickButtons())
        x = centred;
    else if (Alignment == taLeftJustify)
        x = T.Left;
    else if (Alignment == taRightJustify)
        x = T.Right - tw;
    else
        x = centred;
    x += OX;
    y += OY;
    // An odd font height moves the text up by one pixel. The comparison with zero also works for
    // negative heights, where -13 % 2 gives -1.
    if (Cnvs->Font()->Height() % 2 != 0)
        y -= 1;
    // With a clear brush the text leaves the face between its letters untouched.
    Cnvs->Brush()->SetStyle(bsClear);

    // The frame goes down before any text so that the letters lie on it. An active caption uses
    // ActiveFrameRect if the skin gives one, and FrameRect otherwise.
    if (!RectIsEmpty(FrameRect) && ActivePicture) {
        const TRect src = (AActive && !RectIsEmpty(ActiveFrameRect)) ? ActiveFrameRect : FrameRect;
        // A full frame spans the caption less the button offset at both ends. A fitted one grows
        // or shrinks with the text: a frame 60 wide with a text part of 40 becomes 60 + 100 - 40 =
        // 120 for a text of 100.
        const int w = FullFrame ? ObjectRect.Width() - 2 * SD->ButtonsOffset : FrameRect.Width() + tw - FrameTextRect.Width();
        if (w > 0) {
            TBitmap frame;
            ComposeHorzSkinImage(FrameLeftOffset, FrameRightOffset, &frame, ActivePicture, src, w, src.Height(), false);
            // The fitted frame is shifted back by FrameTextRect's left and top, which puts its
            // text part exactly where the text will be drawn. The full frame takes its vertical
            // place in the same way but starts at the button offset.
            if (FullFrame)
                Cnvs->Draw(OX + SD->ButtonsOffset, y - FrameTextRect.Top, &frame);
            else
                Cnvs->Draw(x - FrameTextRect.Left, y - FrameTextRect.Top, &frame);
        }
    }
    // The main colour is kept because the copies change the font of the canvas. copyAt puts it
    // back each time, so the text proper is drawn in the colour SetCaptionFont chose.
    const TColor plain = Cnvs->Font()->Color();
    // The text's box at a place: its extent as the fitting measured it (only a colour changes between copies).
    auto box = [&](int bx, int by) { return TRect{bx, by, bx + tw, by + th}; };
    auto copyAt = [&](int cx, int cy, TColor c) {
        Cnvs->Font()->SetColor(c);
        TRect r = box(cx, cy);
        DrawWideText(Cnvs, text, r, CaptionTextFlags);
        Cnvs->Font()->SetColor(plain);
    };
    // Light lies one pixel up and to the left, shadow one pixel down and to the right. Both are
    // drawn before the text itself, which then covers their middle.
    if (Light)
        copyAt(x - 1, y - 1, AActive ? ActiveLightColor : LightColor);
    if (Shadow)
        copyAt(x + 1, y + 1, AActive ? ActiveShadowColor : ShadowColor);
    TRect r = box(x, y);
    // One effect at most is used, and reflection comes before the Vista glow, which comes before
    // the plain glow. Either glow needs its own inactive setting to appear on an inactive caption;
    // without it the next choice is tried, down to plain text.
    if (ReflectionEffect)
        DrawReflectionText(Cnvs, r, text, CaptionTextFlags, ReflectionOffset,
                           AActive ? ReflectionActiveColor : ReflectionColor);
    else if (VistaGlowEffect && (AActive || VistaGlowInActiveEffect))
        DrawVistaGlowText(Cnvs, r, text, CaptionTextFlags, AActive ? GlowActiveColor : GlowColor);
    else if (GlowEffect && (AActive || GlowInActiveEffect))
        DrawGlowText(Cnvs, r, text, CaptionTextFlags, GlowOffset, AActive ? GlowActiveColor : GlowColor, GlowSize);
    else
        DrawWideText(Cnvs, text, r, CaptionTextFlags);
}

// Builds the caption's background from the part S of the picture P, as wide as ObjectRect. The
// caller owns the returned bitmap. A null result means that the size, the picture or the source
// was empty, or that composing gave nothing.
TBitmap* TbsSkinCaptionObject::Face(const TRect& S, TBitmap* P)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0 || !P || P->Empty() || RectIsEmpty(S))
        return nullptr;
    auto b = std::make_unique<TBitmap>();
    // These are the widths by which the skin's left and right corner parts reach into the caption.
    // With LTPoint.X at 30 and SkinRect.Left at 10 the left part is 20 wide; a caption that begins
    // beyond the corner would give a negative width, which counts as 0.
    const int lo = std::max(0, SD->LTPoint.X - SkinRect.Left);
    const int ro = std::max(0, SkinRect.Right - SD->RTPoint.X);
    // With no corner part to keep, one stretch of the whole source to the caption's size is
    // enough.
    if (lo == 0 && ro == 0) {
        b->SetSize(w, h);
        b->Canvas()->CopyRect(TRect{0, 0, w, h}, P->Canvas(), S);
    } else {
        ComposeHorzSkinImage(lo, ro, b.get(), P, S, w, S.Height(), StretchEffect);
        if (b->Empty())
            return nullptr;
    }
    // Until this point the smart pointer owns the bitmap, so the early return above frees it.
    return b.release();
}

// Adds the caption text to a face. The bitmap's origin is the caption's corner, the same origin
// TextRect uses, hence the zero offsets. Ownership passes to the caller as with Face, and so does
// a null result.
TBitmap* TbsSkinCaptionObject::FaceWithText(const TRect& S, TBitmap* P, TColor C, bool AActive)
{
    TBitmap* b = Face(S, P);
    if (!b)
        return nullptr;
    SetCaptionFont(b->Canvas(), C);
    TextStep(b->Canvas(), TextRect(), 0, 0, AActive, nullptr);
    return b;
}

// Gives the source rectangle of frame N, counted from 1 to FrameCount. Draw checks that range
// before calling; here a FrameCount of zero or less gives an empty rectangle instead of a division
// by zero.
TRect TbsSkinCaptionObject::AnimationFrame(int N) const
{
    const TRect& a = AnimateSkinRect;
    if (FrameCount <= 0)
        return TRect{};
    // A strip taller than the caption's skin part holds its frames one below the other, otherwise
    // they lie side by side. With the top at 100, a height of 150 and 5 frames, frame 2 runs from
    // 130 to 160. Any remainder of the division is left unused.
    if (a.Height() > SkinRect.Height()) {
        const int h = a.Height() / FrameCount;
        return TRect{a.Left, a.Top + h * (N - 1), a.Right, a.Top + h * N};
    }
    const int w = a.Width() / FrameCount;
    return TRect{a.Left + w * (N - 1), a.Top, a.Left + w * N, a.Bottom};
}

// Paints a finished face at the caption's place, through the skin's inactive effect when both the
// form and the caption are inactive and the parent asks for it. In other cases the bitmap is drawn
// unchanged.
void TbsSkinCaptionObject::DrawWithInActiveEffect(TCanvas* Cnvs, TBitmap* B)
{
    if (!Parent->GetFormActive() && !Active && Parent->IsInActiveImageRendered()) {
        std::unique_ptr<TbsEffectBmp> e(TbsEffectBmp::CreateFromhWnd(B->Handle()));
        // The table is indexed by the skin's effect number, so a new effect needs its amount at
        // the matching place here and in the same table in Draw.
        static const double amounts[] = {0.5, 0.3, 0, 50, 1, 0};
        ApplyInActiveEffect(e.get(), SD->InActiveEffect, amounts[SD->InActiveEffect]);
        e->Draw(Cnvs->Handle(), ObjectRect.Left, ObjectRect.Top);
    } else
        Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, B);
}

// Chooses one of five ways to show the caption, tried in this order: a running animation frame, a
// morph under way, the text alone, the inactive face, the active face. The early returns keep the
// ways apart, so the order of the tests matters.
void TbsSkinCaptionObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SD || SD->Empty)
        return;
    const TRect t = TextRect();
    // This sets the font of the target canvas, which the text-alone way and a caption handler use.
    // The faces set the font of their own bitmaps in FaceWithText.
    SetCaptionFont(Cnvs, Active ? ActiveFontColor : FontColor);
    // The face (with its text) first; the quick buttons and a handler's own caption paint over it.
    auto finish = [&](bool AActive) {
        if (HasQuickButtons())
            DrawQuickButtons(Cnvs);
        Parent->OnCaptionPaint(Cnvs, ObjectRect, AActive);
    };
    // A CurrentFrame outside 1 to FrameCount means that no frame is being shown.
    // UpdateCaptionActive sets it to 0 for that purpose, and drawing then falls through to the
    // ways below.
    if (EnableAnimation() && CurrentFrame >= 1 && CurrentFrame <= FrameCount) {
        std::unique_ptr<TBitmap> b(FaceWithText(AnimationFrame(CurrentFrame), ActivePicture,
                                                Active ? FontColor : ActiveFontColor, Active));
        if (b)
            Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, b.get());
        finish(Active);
        return;
    }
    // FMorphKf is 0 for the inactive look and 1 for the active one. A morph is under way while the
    // value has not reached the end that belongs to the present state: 0.4 on an active caption
    // draws a mixture, while 1 goes on to the plain active face.
    if (EnableMorphing() && ((FMorphKf > 0 && !Active) || (FMorphKf < 1 && Active))) {
        std::unique_ptr<TBitmap> normal(FaceWithText(SkinRect, Picture, FontColor, false));
        std::unique_ptr<TBitmap> active(FaceWithText(ActiveSkinRect, ActivePicture, ActiveFontColor, true));
        // Mixing needs both faces. If either could not be built, the buttons and the handler still
        // get their turn below.
        if (normal && active) {
            std::unique_ptr<TbsEffectBmp> e1(TbsEffectBmp::CreateFromhWnd(normal->Handle()));
            std::unique_ptr<TbsEffectBmp> e2(TbsEffectBmp::CreateFromhWnd(active->Handle()));
            // The mixture ends up in e1, which then takes the inactive effect if there is one and
            // is drawn. e2 only supplies the active look.
            ApplyMorph(e1.get(), MorphKind, e2.get(), FMorphKf);
            if (!Parent->GetFormActive() && Parent->IsInActiveImageRendered()) {
                static const double amounts[] = {0.5, 0.3, 0, 50, 1, 0};
                ApplyInActiveEffect(e1.get(), SD->InActiveEffect, amounts[SD->InActiveEffect]);
            }
            e1->Draw(Cnvs->Handle(), ObjectRect.Left, ObjectRect.Top);
        }
        finish(Active);
        return;
    }
    // This way is also taken by an active caption whose skin has no active part. An inactive
    // caption comes here only if morphing, stretching and animation are all off, as those need a
    // composed face.
    if (RectIsEmpty(ActiveSkinRect) || (!Active && !EnableMorphing() && !StretchEffect && !EnableAnimation())) {
        // The frame picture already shows the caption's normal look: the text alone.
        if (HasQuickButtons())
            DrawQuickButtons(Cnvs);
        TextStep(Cnvs, t, ObjectRect.Left, ObjectRect.Top, Active, Cnvs);
        Parent->OnCaptionPaint(Cnvs, ObjectRect, Active);
        return;
    }
    // An inactive caption reaching this point has an effect switched on but at rest, so its normal
    // face is built at the caption's size and may take the inactive effect.
    if (!Active) {
        std::unique_ptr<TBitmap> b(FaceWithText(SkinRect, Picture, FontColor, false));
        if (b)
            DrawWithInActiveEffect(Cnvs, b.get());
        finish(false);
        return;
    }
    std::unique_ptr<TBitmap> b(FaceWithText(ActiveSkinRect, ActivePicture, ActiveFontColor, true));
    if (b)
        Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, b.get());
    finish(true);
}

// ---------------------------------------------------------------------------------------------------------
// Quick buttons

TbsDataSkinControl* TbsSkinCaptionObject::QuickButtonEntry(TBitmap*& EntryPicture) const
{
    // The picture is cleared first, so the early failures leave the caller with null in both
    // results.
    EntryPicture = nullptr;
    if (!SD || SD->Empty || !SD->CtrlList)
        return nullptr;
    // The skin's own entry for these buttons is preferred, with the tool button as the substitute.
    // An entry that is not a button control is refused by the cast further down.
    int i = SD->GetControlIndex("officequickbutton");
    if (i == -1)
        i = SD->GetControlIndex("resizetoolbutton");
    if (i < 0 || i >= SD->CtrlList->Count())
        return nullptr;
    auto* e = dynamic_cast<TbsDataSkinButtonControl*>(SD->CtrlList->Items(i));
    if (!e)
        return nullptr;
    // A picture index outside the skin's pictures gives no face.
    EntryPicture = SD->ActivePicture(e->PictureIndex);
    return EntryPicture ? e : nullptr;
}

// Draws the background of a button that is highlighted. An idle button has no face at all, just
// its image, which DrawQuickButtons puts on top afterwards.
void TbsSkinCaptionObject::DrawQuickButtonFace(TCanvas* Cnvs, TbsQuickButtonItem* Item)
{
    if (!Item->Active)
        return;
    TBitmap* pic = nullptr;
    auto* e = dynamic_cast<TbsDataSkinButtonControl*>(QuickButtonEntry(pic));
    if (!e)
        return;
    const TRect src = Item->Down ? e->DownSkinRect : e->ActiveSkinRect;
    const int w = Item->ItemRect.Width(), h = Item->ItemRect.Height();
    if (RectIsEmpty(src) || w <= 0 || h <= 0)
        return;
    TBitmap face;
    face.SetSize(w, h);
    ComposeStretchedSkinImage(&face, pic, src, e->ClRect, true);
    // The face's rounded corners are the skin's transparent colour: the caption shows through them.
    DrawSkinFace(Cnvs, Item->ItemRect.Left, Item->ItemRect.Top, &face);
}

// Lays the visible buttons out from left to right and paints them. It also stores each one's
// ItemRect, which TrackQuickButtons uses to find the button under the mouse, so the layout here
// decides where clicks land. Callers must have checked HasQuickButtons.
void TbsSkinCaptionObject::DrawQuickButtons(TCanvas* Cnvs)
{
    TCustomImageList* il = Parent->QuickImageList();
    const int h = ObjectRect.Height();
    const TRect div = (Active || RectIsEmpty(InActiveDividerRect)) ? DividerRect : InActiveDividerRect;
    int x = ObjectRect.Left;
    if (!RectIsEmpty(div) && Parent->QuickButtonsShowDivider() && ActivePicture) {
        const int dx = ObjectRect.Left + 3, dy = ObjectRect.Top + h / 2 - div.Height() / 2;
        if (DividerTransparent) {
            TSurfacePtr s = ActivePicture->Surface();
            const uint32_t c = uint32_t(ColorToRGB(DividerTransparentColor));
            // A TColor keeps red in its low byte, while the key compared with the surface's pixels
            // keeps it in the third. Red and blue change places: 0x0000FF becomes 0xFF0000, and
            // green stays where it is.
            const uint32_t key = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            if (s)
                TransparentStretch(Cnvs, TRect{dx, dy, dx + div.Width(), dy + div.Height()}, *s, div, key);
        } else
            Cnvs->CopyRect(TRect{dx, dy, dx + div.Width(), dy + div.Height()}, ActivePicture->Canvas(), div);
        // The divider stands 3 pixels from the caption's edge and the buttons follow 3 pixels
        // after it, which makes its width plus 6.
        x = ObjectRect.Left + div.Width() + 6;
    }
    const int iw = il->Width(), ih = il->Height();
    // The extra 2 pixels are half of the 4 by which a button is higher than its image. In a
    // caption 30 high with images of 16, y is 15 - 8 - 2 = 5 and the button reaches from 5 to 25.
    const int y = ObjectRect.Top + h / 2 - ih / 2 - 2;
    TbsQuickButtonItems* items = Parent->QuickButtons();
    for (int i = 0; i < items->Count(); ++i) {
        TbsQuickButtonItem* q = items->Items(i);
        if (!q->Visible())
            continue;
        // A button is 4 pixels wider than its image and the next one starts 8 pixels beyond the
        // image's width, so 4 pixels stay free between them. A hidden button was skipped above and
        // takes no place here.
        q->ItemRect = TRect{x, y, x + iw + 4, y + ih + 4};
        x += iw + 8;
        // A button without an image keeps its place and its rectangle but paints nothing.
        if (q->ImageIndex() < 0)
            continue;
        DrawQuickButtonFace(Cnvs, q);
        const TRect& r = q->ItemRect;
        il->Draw(Cnvs, r.Left + r.Width() / 2 - iw / 2, r.Top + r.Height() / 2 - ih / 2, q->ImageIndex(), q->Enabled());
    }
}

// Shows a changed button state at once. With a full layered border the caption is redrawn through
// ReDraw; otherwise the form's frame is painted by a sent message, provided the form already has a
// window.
void TbsSkinCaptionObject::RepaintCaption()
{
    if (Parent->IsLayeredBordersActive() && Parent->FBorderLayer->FData && Parent->FBorderLayer->FData->FullBorder)
        ReDraw();
    else if (Parent->FForm->HandleAllocated())
        SendMessage(Parent->FForm->Handle(), WM_NCPAINT, 0, 0);
}

// Finds the button under the point, brings the Active flags into line with it, and repaints and
// handles the hint only where something changed. The mouse methods all go through here, and the
// point is in the same coordinates as ItemRect.
void TbsSkinCaptionObject::TrackQuickButtons(int X, int Y)
{
    if (!HasQuickButtons()) {
        // While the application menu's caption part covers the buttons none may stay current, or a
        // later release would act on a covered button.
        if (Parent->CanDrawAppMenuCaption())
            ActiveQuickButton = -1;
        return;
    }
    TbsQuickButtonItems* items = Parent->QuickButtons();
    OldActiveQuickButton = ActiveQuickButton;
    ActiveQuickButton = -1;
    for (int i = 0; i < items->Count() && ActiveQuickButton == -1; ++i) {
        TbsQuickButtonItem* q = items->Items(i);
        const TRect& r = q->ItemRect;
        // The right and bottom edges do not belong to the button. A disabled or hidden button
        // cannot become the current one.
        if (q->Enabled() && q->Visible() && X >= r.Left && Y >= r.Top && X < r.Right && Y < r.Bottom)
            ActiveQuickButton = i;
    }
    bool changed = false;
    for (int i = 0; i < items->Count(); ++i) {
        // The button whose menu is open keeps its highlight wherever the mouse goes.
        if (i == PopupMenuQuickButton)
            continue;
        TbsQuickButtonItem* q = items->Items(i);
        const bool a = i == ActiveQuickButton;
        if (q->Active != a) {
            q->Active = a;
            changed = true;
        }
    }
    if (ActiveQuickButton != OldActiveQuickButton || changed)
        RepaintCaption();
    TbsSkinHint* hint = Parent->SkinHint();
    // The hint appears on entering a button that has one, not on each move within it, since the
    // index must differ from the previous one.
    if (ActiveQuickButton != OldActiveQuickButton && ActiveQuickButton != -1 && hint &&
        Parent->QuickButtonsShowHint() && !items->Items(ActiveQuickButton)->Hint().empty())
        hint->ActivateHint2(items->Items(ActiveQuickButton)->Hint());
    if (changed && Parent->QuickButtonsShowHint() && ActiveQuickButton == -1 && hint)
        hint->HideHint();
}

// Hides any shown layer windows before the menu opens. R is in the form's coordinates and is
// turned into a screen rectangle for the menu; with a null menu only the hiding takes place.
void TbsSkinCaptionObject::PopupQuickButtonMenu(const TRect& R, TbsSkinPopupMenu* Menu)
{
    if (Parent->FLayerManager->IsVisible)
        Parent->FLayerManager->Hide();
    if (Parent->FMenuLayerManager->IsVisible)
        Parent->FMenuLayerManager->Hide();
    if (Menu)
        Menu->PopupFromRect(Parent->ObjectScreenRect(R, true), false);
}

void TbsSkinCaptionObject::MouseMove(int X, int Y)
{
    TbsActiveSkinObject::MouseMove(X, Y);
    if (HasQuickButtons())
        TrackQuickButtons(X, Y);
}

void TbsSkinCaptionObject::MouseEnter()
{
    FMouseIn = true;
    Parent->OnMouseEnterEvent(IDName);
}

void TbsSkinCaptionObject::MouseLeave()
{
    FMouseIn = false;
    Parent->OnMouseLeaveEvent(IDName);
    if (!HasQuickButtons())
        return;
    // The call with (-1, -1) stands for a mouse outside the buttons. As both indexes are already
    // -1, the repaint and the hiding of the hint depend on a button's Active flag really changing.
    ActiveQuickButton = OldActiveQuickButton = -1;
    TrackQuickButtons(-1, -1);
    // A press that leaves the caption is given up: the capture is released and the pressed button
    // comes up again, so a later release does not count as a click.
    if (FDown) {
        FDown = false;
        Parent->MouseCaptureObject = -1;
        TbsQuickButtonItems* items = Parent->QuickButtons();
        if (MouseCaptureQuickButton >= 0 && MouseCaptureQuickButton < items->Count())
            items->Items(MouseCaptureQuickButton)->Down = false;
        MouseCaptureQuickButton = -1;
    }
}

void TbsSkinCaptionObject::MouseDown(int X, int Y, TMouseButton Button)
{
    Parent->OnMouseDownEvent(IDName, X, Y, ObjectRect, Button);
    if (!HasQuickButtons())
        return;
    TbsQuickButtonItems* items = Parent->QuickButtons();
    if (Button == mbLeft) {
        FDown = true;
        // The current button is found anew at the place of the press, without relying on an
        // earlier mouse move.
        TrackQuickButtons(X, Y);
        if (ActiveQuickButton != -1) {
            for (int i = 0; i < items->Count(); ++i) {
                TbsQuickButtonItem* q = items->Items(i);
                if (i != ActiveQuickButton) {
                    q->Down = false;
                    q->Active = false;
                    continue;
                }
                q->Down = true;
                // A button with a menu is painted pressed before the menu opens. Its index is
                // stored first, so tracking leaves its highlight alone and another press with the
                // menu still recorded as open does not open it again. A button without a menu is
                // captured instead and waits for the release.
                if (q->PopupMenu && PopupMenuQuickButton != i) {
                    RepaintCaption();
                    PopupMenuQuickButton = i;
                    MouseCaptureQuickButton = -1;
                    PopupQuickButtonMenu(q->ItemRect, q->PopupMenu);
                } else if (!q->PopupMenu)
                    MouseCaptureQuickButton = i;
            }
            RepaintCaption();
        }
    }
    if (Parent->QuickButtonsShowHint() && Parent->SkinHint())
        Parent->SkinHint()->HideHint();
}

void TbsSkinCaptionObject::MouseUp(int X, int Y, TMouseButton Button)
{
    Parent->OnMouseUpEvent(IDName, X, Y, ObjectRect, Button);
    FDown = false;
    if (HasQuickButtons())
        TrackQuickButtons(X, Y);
    else
        ActiveQuickButton = -1;
    TbsQuickButtonItems* items = Parent->QuickButtons();
    // The button was released elsewhere: the captured one loses its pressed look and highlight,
    // and no click follows.
    if (ActiveQuickButton == -1 && MouseCaptureQuickButton >= 0 && MouseCaptureQuickButton < items->Count()) {
        items->Items(MouseCaptureQuickButton)->Down = false;
        items->Items(MouseCaptureQuickButton)->Active = false;
    }
    MouseCaptureQuickButton = -1;
    if (ActiveQuickButton != -1 && Button == mbLeft) {
        TbsQuickButtonItem* q = items->Items(ActiveQuickButton);
        // The pressed state is read before the loop clears it. A click thus needs both the press
        // and the release on the button, and the button with the open menu keeps its pressed look.
        const bool wasDown = q->Down;
        for (int i = 0; i < items->Count(); ++i)
            if (!(i == ActiveQuickButton && i == PopupMenuQuickButton))
                items->Items(i)->Down = false;
        RepaintCaption();
        // The click handler comes last, and this method touches nothing of the object after it.
        if (wasDown && q->OnClick.Assigned())
            q->OnClick(this);
        return;
    }
    TbsFormLayerBorder* border = Parent->FBorderLayer;
    // With a full layered border a right click on the caption opens the system menu from here. The
    // layer's mouse capture is dropped first, and the menu takes the cursor's position in screen
    // coordinates.
    if (Parent->IsLayeredBordersActive() && border->FVisible && border->FData && border->FData->FullBorder &&
        Button == mbRight) {
        border->MouseCaptureObject = -1;
        if (!Parent->DisableSystemMenu()) {
            TPoint p;
            GetCursorPos(&p);
            Parent->PopupSystemMenuAt(p.X, p.Y);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The caption in a layered frame image

void TbsSkinCaptionObject::AlphaText(TCanvas* Cnvs, TbsBitmap* ABitMap, const std::string& Text, int X, int Y,
                                     int Effect, bool AActive)
{
    // With DT_CALCRECT nothing is drawn yet; the call widens the empty rectangle to the text's
    // size.
    TRect r{X, Y, X, Y};
    DrawWideText(Cnvs, Text, r, CaptionTextFlags | DT_CALCRECT);
    // An effect gets 6 pixels of room on each side to spread beyond the letters, so a text of 100
    // by 16 is worked on in a piece of 112 by 28.
    const int m = Effect == aeNone ? 0 : 6;
    const int w = r.Width() + 2 * m, h = r.Height() + 2 * m;
    if (w <= 0 || h <= 0)
        return;
    TbsBitmap b, mask;
    b.SetSize(w, h);
    mask.SetSize(w, h);
    BitBlt(b.DC(), 0, 0, w, h, Cnvs->Handle(), r.Left - m, r.Top - m, SRCCOPY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mask starts as the background's own alpha in grey. Where no text falls, the
            // picture therefore keeps the transparency it had; the alpha has to be read before it
            // is set to 255 below.
            const uint32_t a = bsAlphaOf(*b.GetPixelPtr(x, y));
            *mask.GetPixelPtr(x, y) = bsColor(int(a), int(a), int(a));
        }
    const TRect inner{m, m, w - m, h - m};
    auto draw = [&](TCanvas* c, TColor color, TColor effectColor) {
        c->Font()->Assign(Cnvs->Font());
        c->Font()->SetColor(color);
        c->Brush()->SetStyle(bsClear);
        TRect t = inner;
        switch (Effect) {
        case aeVista: DrawAlphaVistaGlowText(c, t, Text, CaptionTextFlags, effectColor); break;
        case aeGlow: DrawGlowText(c, t, Text, CaptionTextFlags, GlowOffset, effectColor, GlowSize); break;
        case aeReflection: DrawReflectionText(c, t, Text, CaptionTextFlags, ReflectionOffset, effectColor); break;
        default: DrawWideText(c, Text, t, CaptionTextFlags); break;
        }
    };
    const TColor effectColor = Effect == aeReflection ? (AActive ? ReflectionActiveColor : ReflectionColor)
                                                      : (AActive ? GlowActiveColor : GlowColor);
    // White raises the mask towards full opacity where the letters and their effect lie. The same
    // routine then draws the coloured text, so both passes cover the same pixels.
    draw(mask.Canvas(), clWhite, clWhite);
    b.SetAlpha(255);
    draw(b.Canvas(), Cnvs->Font()->Color(), effectColor);
    SetAlphaFromGray(&b, &mask);
    b.SetAlphaBlend(true);
    // Taking the margin off again puts the letters themselves at X and Y.
    b.Draw(ABitMap, r.Left - m, r.Top - m);
}

void TbsSkinCaptionObject::DrawAlphaDivider(TCanvas* Cnvs, TbsBitmap* ABitMap, int X, int Y)
{
    // The form's flag is read here instead of Active, because DrawAlpha brings Active up to date
    // only after the divider and the buttons are drawn.
    const TRect div = (!Parent->FFormActive && !RectIsEmpty(InActiveDividerRect)) ? InActiveDividerRect : DividerRect;
    if (RectIsEmpty(div) || !ActivePicture)
        return;
    const int w = div.Width(), h = div.Height();
    TbsBitmap face, back;
    face.SetSize(w, h);
    back.SetSize(w, h);
    BitBlt(face.DC(), 0, 0, w, h, Cnvs->Handle(), X, Y, SRCCOPY);
    // One copy of the background receives the divider, the other keeps the old alpha values, which
    // the loop below puts back so that the divider does not change the caption's transparency.
    BitBlt(back.DC(), 0, 0, w, h, Cnvs->Handle(), X, Y, SRCCOPY);
    TBitmap src;
    src.SetSize(w, h);
    src.Canvas()->CopyRect(TRect{0, 0, w, h}, ActivePicture->Canvas(), div);
    TbsBitmap piece;
    piece.Assign(&src);
    if (DividerTransparent)
        piece.CheckingTransparent(ColorToPixel(TColor(ColorToRGB(DividerTransparentColor))));
    piece.SetAlpha(255);
    piece.Draw(&face, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            TbsColor& p = *face.GetPixelPtr(x, y);
            p = (p & 0xFFFFFF) | (TbsColor(bsAlphaOf(*back.GetPixelPtr(x, y))) << 24);
        }
    face.SetAlphaBlend(true);
    face.Draw(ABitMap, X, Y);
}

// Draws one button whose ItemRect DrawAlpha has just set: the face if it is highlighted, then its
// image on top.
void TbsSkinCaptionObject::DrawAlphaQuickButton(TCanvas* Cnvs, TbsBitmap* ABitMap, TbsQuickButtonItem* Item)
{
    if (!Item->Visible() || Item->ImageIndex() < 0)
        return;
    const TRect& ir = Item->ItemRect;
    if (Item->Active) {
        TBitmap* pic = nullptr;
        auto* e = dynamic_cast<TbsDataSkinButtonControl*>(QuickButtonEntry(pic));
        const TRect src = e ? (Item->Down ? e->DownSkinRect : e->ActiveSkinRect) : TRect{};
        if (e && !RectIsEmpty(src) && ir.Width() > 0 && ir.Height() > 0) {
            TBitmap plain;
            plain.SetSize(ir.Width(), ir.Height());
            ComposeStretchedSkinImage(&plain, pic, src, e->ClRect, true);
            TbsBitmap face;
            face.Assign(&plain);
            face.SetAlpha(255);
            // Pixels in the skin's transparent colour are set to 0, colour and alpha alike, so the
            // caption shows through the rounded corners.
            const TbsColor key = ColorToPixel(SkinTransparentColor);
            for (int y = 0; y < face.Height(); ++y)
                for (int x = 0; x < face.Width(); ++x)
                    if ((*face.GetPixelPtr(x, y) & 0xFFFFFF) == (key & 0xFFFFFF))
                        *face.GetPixelPtr(x, y) = 0;
            TBitmap* maskPicture = SD->ActivePicture(QuickButtonAlphaMaskPictureIndex);
            if (maskPicture && !maskPicture->Empty()) {
                TBitmap maskPlain;
                maskPlain.SetSize(ir.Width(), ir.Height());
                // The mask picture may differ in size from the button's skin part, so the
                // stretching rectangle's right and bottom edges move by the difference: a mask 24
                // wide for a part 22 wide moves the right edge by 2.
                TRect cl = e->ClRect;
                cl.Right += maskPicture->Width() - e->SkinRect.Width();
                cl.Bottom += maskPicture->Height() - e->SkinRect.Height();
                ComposeStretchedSkinImage(&maskPlain, maskPicture, TRect{0, 0, maskPicture->Width(), maskPicture->Height()},
                                          cl, true);
                TbsBitmap mask;
                mask.Assign(&maskPlain);
                // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha,
                // hence the premultiplying variant.
                SetAlphaFromGrayPremultiplied(&face, &mask);
                BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                AlphaBlend(Cnvs->Handle(), ir.Left, ir.Top, ir.Width(), ir.Height(), face.DC(), 0, 0, face.Width(),
                           face.Height(), bf);
            } else {
                face.SetAlphaBlend(true);
                face.Draw(ABitMap, ir.Left, ir.Top);
            }
        }
    }
    TCustomImageList* il = Parent->QuickImageList();
    if (!il || Item->ImageIndex() >= il->Count())
        return;
    const int iw = il->Width(), ih = il->Height();
    const int x = ir.Left + ir.Width() / 2 - iw / 2, y = ir.Top + ir.Height() / 2 - ih / 2;
    TbsBitmap g;
    g.SetSize(iw, ih);
    // The ground is filled with the key colour first. Whatever the image list leaves uncovered
    // still has that colour afterwards and is made fully transparent below; an image pixel of
    // exactly that colour would vanish as well.
    g.Clear(bsTransparentKey);
    il->Draw(g.Canvas(), 0, 0, Item->ImageIndex(), Item->Enabled());
    g.CheckingTransparent(bsTransparentKey);
    g.SetAlpha(255);
    for (int yy = 0; yy < ih; ++yy)
        for (int xx = 0; xx < iw; ++xx)
            if ((*g.GetPixelPtr(xx, yy) & 0xFFFFFF) == (bsTransparentKey & 0xFFFFFF))
                *g.GetPixelPtr(xx, yy) = 0;
    g.SetAlphaBlend(true);
    g.Draw(ABitMap, x, y);
}

// Paints the buttons and the text of the caption into a layered frame image. Like DrawQuickButtons
// it stores each visible button's ItemRect for the mouse routines. The face is not drawn here.
void TbsSkinCaptionObject::DrawAlpha(TCanvas* Cnvs, TbsBitmap* ABitMap)
{
    if (!SD || SD->Empty || !Cnvs || !ABitMap)
        return;
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    // This rectangle is in the caption's own coordinates until ObjectRect's corner is added to x
    // and y further down, whereas the button positions include that corner from the start.
    TRect t{0, 0, w, h};
    if (HasQuickButtons()) {
        TCustomImageList* il = Parent->QuickImageList();
        TbsQuickButtonItems* items = Parent->QuickButtons();
        const int iw = il->Width(), ih = il->Height(), count = items->Count();
        int x;
        if (RectIsEmpty(DividerRect)) {
            t.Left += count * (iw + 8) + 5;
            x = ObjectRect.Left + 5;
        } else {
            DrawAlphaDivider(Cnvs, ABitMap, ObjectRect.Left + 3, ObjectRect.Top + h / 2 - DividerRect.Height() / 2);
            t.Left += DividerRect.Width() + count * (iw + 8) + 6;
            x = ObjectRect.Left + DividerRect.Width() + 6;
        }
        // The height and the step between buttons match those in DrawQuickButtons, so a change to
        // one layout belongs in the other too.
        const int y = ObjectRect.Top + h / 2 - ih / 2 - 2;
        for (int i = 0; i < count; ++i) {
            TbsQuickButtonItem* q = items->Items(i);
            if (!q->Visible())
                continue;
            q->ItemRect = TRect{x, y, x + iw + 4, y + ih + 4};
            x += iw + 8;
            DrawAlphaQuickButton(Cnvs, ABitMap, q);
        }
    }
    // A glow spreads past the letters, so the text is fitted into a room narrower by 6 or 3 pixels
    // at either side.
    if (VistaGlowEffect) {
        t.Left += 6;
        t.Right -= 6;
    } else if (GlowEffect) {
        t.Left += 3;
        t.Right -= 3;
    }
    // The state is taken from the form before the colours are chosen, and all the text drawing
    // below depends on it.
    Active = Parent->FFormActive;
    SetCaptionFont(Cnvs, Active ? ActiveFontColor : FontColor);
    if (Parent->OnCaptionPaint.Assigned()) {
        Parent->OnCaptionPaint(Cnvs, ObjectRect, Active);
        return;
    }
    std::string text = CaptionText();
    if (text.empty())
        return;
    const TSize extent = FitWideTextToWidth(Cnvs, text, t.Width());
    const int tw = extent.cx, th = extent.cy;
    int y = t.Top + t.Height() / 2 - th / 2;
    const int centred = t.Left + t.Width() / 2 - tw / 2;
    int x = HasQuickButtons() ? centred
            : Alignment == taLeftJustify ? t.Left
            : Alignment == taRightJustify ? t.Right - tw
                                          : centred;
    x += ObjectRect.Left;
    y += ObjectRect.Top;
    if (Cnvs->Font()->Height() % 2 != 0)
        y -= 1;
    const TColor plain = Cnvs->Font()->Color();
    // AlphaText copies the canvas's font, colour included, so the colour is changed on the canvas
    // and restored afterwards. Light and shadow go first, without an effect of their own, and the
    // text covers them.
    if (Light) {
        Cnvs->Font()->SetColor(Active ? ActiveLightColor : LightColor);
        AlphaText(Cnvs, ABitMap, text, x - 1, y - 1, aeNone, Active);
        Cnvs->Font()->SetColor(plain);
    }
    if (Shadow) {
        Cnvs->Font()->SetColor(Active ? ActiveShadowColor : ShadowColor);
        AlphaText(Cnvs, ABitMap, text, x + 1, y + 1, aeNone, Active);
        Cnvs->Font()->SetColor(plain);
    }
    const int effect = ReflectionEffect ? aeReflection : VistaGlowEffect ? aeVista : GlowEffect ? aeGlow : aeNone;
    AlphaText(Cnvs, ABitMap, text, x, y, effect, Active);
}
