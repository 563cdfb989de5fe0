// The hyperlink label.
#include "bsSkinExCtrls.h"
#include "bsReference.h"

#include "SystemActions.h"
#include "TextEngine.h"

// Draws a caption as a hyperlink and opens FURL when it is clicked. Mouse enter and leave only set
// FMouseIn and repaint; DoDrawText then turns that flag, the skin entry and the glow setting into
// a font, a colour and an underline. GetSkinData caches the entry's values and leaves FIndex at -1
// when there is none, which sends drawing to the default font and colours.
TbsSkinLinkLabel::TbsSkinLinkLabel(TComponent* AOwner) : TCustomLabel(AOwner)
{
    FDefaultFont = new TFont();
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle(TFontStyles{fsUnderline});
    SetTransparent(true);
    Font()->Assign(FDefaultFont);
    SetCursor(crHandPoint);
}

TbsSkinLinkLabel::~TbsSkinLinkLabel() { delete FDefaultFont; }

void TbsSkinLinkLabel::SetUseUnderLine(bool Value)
{
    if (Value == FUseUnderLine)
        return;
    FUseUnderLine = Value;
    Repaint();
}

void TbsSkinLinkLabel::SetSkinData(TbsSkinData* Value)
{
    // With null, FIndex keeps its old value until the next GetSkinData; DoDrawText runs that
    // before it reads FIndex.
    SetReference(this, FSD, Value);
    if (FSD)
        ChangeSkinData();
}

void TbsSkinLinkLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomLabel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD)
        FSD = nullptr;
}

void TbsSkinLinkLabel::GetSkinData()
{
    // Only a label entry gives a font and colours: another kind counts as missing.
    auto* e = EntryOfKind<TbsDataSkinStdLabelControl>(FSD, FSkinDataName);
    // When no entry is found the cached font fields keep their old values, so readers must test
    // FIndex before using them.
    FIndex = e ? FSD->GetControlIndex(FSkinDataName) : -1;
    if (!e)
        return;
    FontName = e->FontName;
    FontColor = e->FontColor;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    ActiveFontColor = e->ActiveFontColor;
}

void TbsSkinLinkLabel::ChangeSkinData()
{
    GetSkinData();
    Repaint();
}

void TbsSkinLinkLabel::CMMouseEnter(TMessage& Message)
{
    TCustomLabel::CMMouseEnter(Message);
    if (ComponentState() & csDesigning)
        return;
    FMouseIn = true;
    Repaint();
}

void TbsSkinLinkLabel::CMMouseLeave(TMessage& Message)
{
    TCustomLabel::CMMouseLeave(Message);
    if (ComponentState() & csDesigning)
        return;
    FMouseIn = false;
    Repaint();
}

void TbsSkinLinkLabel::Click()
{
    // The address is taken first: OnClick may free the label.
    const std::string url = FURL;
    TComponentGuard guard(this);
    TCustomLabel::Click();
    // The address opens after the OnClick handler, and only if the label survived it.
    if (guard.Alive() && !url.empty())
        SystemActions().OpenUrl(url);
}

void TbsSkinLinkLabel::DoDrawText(TRect& Rect, UINT Flags)
{
    GetSkinData();
    std::string text = Caption();
    // An empty caption is measured as one space so that it keeps a line's height. A lone "&" would
    // be taken as a prefix with no width, so it is measured as "& ".
    if (Flags & DT_CALCRECT) {
        if (text.empty())
            text = " ";
        else if (ShowAccelChar() && text == "&")
            text += " ";
    }
    UINT format = DrawTextBiDiModeFlags(Flags | (ShowAccelChar() ? 0 : DT_NOPREFIX));
    TRect r = Rect;
    // The shift also counts in the measured size: with FGlowSize 3 and text 13 high from top 0,
    // Bottom becomes 16.
    if (FGlowEffect)
        OffsetRect(r, 0, FGlowSize);
    TCanvas* c = Canvas();
    TFont* f = c->Font();
    const bool skinned = FIndex != -1;
    TFontStyles style;
    if (!skinned) {
        f->Assign(FUseSkinFont ? FDefaultFont : Font());
        if (FMouseIn)
            f->SetColor(FDefaultActiveFontColor);
        style = f->Style() + fsUnderline;
    } else {
        if (FUseSkinFont) {
            f->Assign(Font());
            f->SetName(FontName);
            f->SetHeight(FontHeight);
            f->SetStyle(FontStyle);
        } else
            f->Assign(Font());
        style = f->Style();
        // With the glow on, hovered text keeps FontColor, and the active colour goes to the halo
        // instead.
        f->SetColor(FMouseIn && !FGlowEffect ? ActiveFontColor : FontColor);
    }
    f->SetCharset(SkinCharset(FSD, FDefaultFont));
    const TColor glow = skinned ? ActiveFontColor : FDefaultActiveFontColor;
    c->Brush()->SetStyle(bsClear);
    // FUseUnderLine has a say only while the label is enabled. A disabled unskinned label keeps
    // the underline added above.
    if (Enabled() || !skinned) {
        if (Enabled()) {
            if (FUseUnderLine)
                style = style + fsUnderline;
            else
                style = style - fsUnderline;
        }
        f->SetStyle(style);
    }
    // Measuring ends here, after the font is final; the caller's Left and Top are left alone.
    if (Flags & DT_CALCRECT) {
        DrawText(c->Handle(), text, -1, &r, format);
        Rect.Right = r.Right;
        Rect.Bottom = r.Bottom;
        return;
    }
    if (Enabled()) {
        if (FMouseIn && FGlowEffect)
            DrawThickGlowText(c, r, text, format, 0, glow, FGlowSize);
        else
            DrawText(c->Handle(), text, -1, &r, format);
        return;
    }
    // Disabled: embossed, a highlight copy one pixel right and down under the shadow-coloured text.
    TRect hr = r;
    OffsetRect(hr, 1, 1);
    f->SetColor(skinned ? FSD->SkinColors()->cBtnHighLight() : clBtnHighlight);
    DrawText(c->Handle(), text, -1, &hr, format);
    f->SetColor(skinned ? FSD->SkinColors()->cBtnShadow() : clBtnShadow);
    DrawText(c->Handle(), text, -1, &r, format);
}
