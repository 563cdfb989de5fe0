// The labels and the bevel: TbsSkinStdLabel, TbsSkinTextLabel and TbsSkinBevel take a font and colours from
// the skin and keep their own entry index.
#include "bsReference.h"
#include "bsSkinCtrls.h"

#include "TextEngine.h"

// ---------------------------------------------------------------------------------------------------------
// The label entry

void TbsLabelSkin::ReadLabelSkin()
{
    // The index is cleared first, so every early return below means "no skin". The font fields may
    // then hold values of a former entry, which is why PrepareLabelFont looks at FIndex before
    // using them.
    FIndex = -1;
    if (!FSD || FSD->Empty)
        return;
    FIndex = FSD->GetControlIndex(FSkinDataName);
    if (FIndex == -1)
        return;
    if (auto* e = dynamic_cast<TbsDataSkinStdLabelControl*>(FSD->CtrlList->Items(FIndex))) {
        FontName = e->FontName;
        FontStyle = e->FontStyle;
        FontHeight = e->FontHeight;
        FontColor = e->FontColor;
    } else
        // An entry of another kind gives no font: the label draws its own look.
        FIndex = -1;
}

void TbsLabelSkin::PrepareLabelFont(TCanvas* C, TFont* ControlFont)
{
    TFont* f = C->Font();
    // Without an entry the label's own font or the default font is used, colour included. With an
    // entry, font and colour are chosen separately: FUseSkinFont false with FUseSkinColor true
    // gives the control's typeface in the skin's colour.
    if (FIndex == -1) {
        f->Assign(FUseSkinFont ? FDefaultFont : ControlFont);
    } else {
        if (FUseSkinFont) {
            f->SetName(FontName);
            f->SetStyle(FontStyle);
            f->SetHeight(FontHeight);
        } else
            f->Assign(ControlFont);
        f->SetColor(FUseSkinColor ? FontColor : ControlFont->Color());
    }
    // Comes last because Assign copies the charset of its source and would overwrite this one.
    f->SetCharset(SkinCharset(FSD, FDefaultFont));
}

void TbsLabelSkin::DrawLabelTextOn(TCanvas* C, const std::string& Text, TRect& R, UINT Flags, bool Enabled, bool)
{
    HDC dc = C->Handle();
    SetBkMode(dc, TRANSPARENT);
    // Measuring changes R but draws nothing, so a disabled label is measured by the same single
    // call. DrawText ignores the canvas font's colour, hence the explicit SetTextColor.
    if (Enabled || (Flags & DT_CALCRECT)) {
        SetTextColor(dc, ColorToRGB(C->Font()->Color()));
        DrawText(dc, Text, -1, &R, Flags);
        return;
    }
    const bool skinned = FIndex != -1 && FSD;
    // Disabled text is embossed: a light copy one pixel down and to the right first, then the dark
    // text over it. In the other order the light copy would cover parts of the dark one.
    TRect shifted = R;
    OffsetRect(shifted, 1, 1);
    SetTextColor(dc, ColorToRGB(skinned ? FSD->SkinColors()->cBtnHighLight() : clBtnHighlight));
    DrawText(dc, Text, -1, &shifted, Flags);
    SetTextColor(dc, ColorToRGB(skinned ? FSD->SkinColors()->cBtnShadow() : clBtnShadow));
    DrawText(dc, Text, -1, &R, Flags);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinStdLabel

TbsSkinStdLabel::TbsSkinStdLabel(TComponent* AOwner) : TCustomLabel(AOwner)
{
    SetTransparent(true);
    FDefaultFont = new TFont;
}

TbsSkinStdLabel::~TbsSkinStdLabel()
{
    // The skin data outlives the label as a rule and must not keep it on its notification list.
    if (FSD)
        FSD->RemoveFreeNotification(this);
    delete FDefaultFont;
}

void TbsSkinStdLabel::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    if (Value) {
        ChangeSkinData();
    }
}

void TbsSkinStdLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomLabel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD) {
        FSD = nullptr;
        // An entry index means nothing without the skin it belongs to, so it is cleared together
        // with the pointer.
        FIndex = -1;
    }
}

void TbsSkinStdLabel::SetEllipsType(TbsEllipsType Value)
{
    if (Value == FEllipsType)
        return;
    FEllipsType = Value;
    Invalidate();
}

void TbsSkinStdLabel::ChangeSkinData()
{
    // The skin font has to be known before the bounds are adjusted, because an auto-sized label
    // takes its size from that font.
    ReadLabelSkin();
    if (AutoSize())
        AdjustBounds();
    Invalidate();
}

UINT TbsSkinStdLabel::LabelFlags(UINT Flags) const
{
    // Without accelerators an ampersand is ordinary text; DT_NOPREFIX keeps DrawText from
    // swallowing it and underlining the next letter.
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    if (FEllipsType == bsetEndEllips)
        Flags |= DT_END_ELLIPSIS;
    else if (FEllipsType == bsetPathEllips)
        Flags |= DT_PATH_ELLIPSIS;
    return DrawTextBiDiModeFlags(Flags);
}

void TbsSkinStdLabel::DoDrawText(TRect& Rect, UINT Flags)
{
    ReadLabelSkin();
    std::string text = Caption();
    // Empty text, or a lone ampersand taken as a prefix, would measure as nothing and collapse an
    // auto-sized label. The added space gives it the height of one line and is used for measuring
    // only.
    if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&")))
        text += ' ';
    TCanvas* c = Canvas();
    PrepareLabelFont(c, Font());
    DrawLabelTextOn(c, text, Rect, LabelFlags(Flags), Enabled(), FEllipsType != bsetNone);
}

void TbsSkinStdLabel::PaintSkinTo(TCanvas* C, int X, int Y, const std::string& AText)
{
    ReadLabelSkin();
    if (!Transparent()) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Color());
        C->FillRect(Rect(0, 0, Width(), Height()));
    }
    C->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    UINT flags = DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0);
    if (Alignment() == taRightJustify)
        flags |= DT_RIGHT;
    else if (Alignment() == taCenter)
        flags |= DT_CENTER;
    PrepareLabelFont(C, Font());
    if (Layout() != tlTop) {
        // A copy is measured so that r keeps the full client width for the alignment. With a
        // height of 40 and text 16 high, bottom layout moves r down by 24 and centred layout by
        // 12.
        TRect calc = r;
        DrawLabelTextOn(C, AText, calc, LabelFlags(flags | DT_CALCRECT), Enabled(), false);
        OffsetRect(r, 0, Layout() == tlBottom ? Height() - calc.Bottom : (Height() - calc.Bottom) / 2);
    }
    OffsetRect(r, X, Y);
    DrawLabelTextOn(C, AText, r, LabelFlags(flags), Enabled(), FEllipsType != bsetNone);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinTextLabel

TbsSkinTextLabel::TbsSkinTextLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Paint leaves the background alone, so the label must not claim to be opaque; what lies
    // behind it has to be drawn first.
    FControlStyle = (FControlStyle & ~csOpaque) | csReplicatable;
    FWidth = 65;
    FHeight = 65;
    FAutoSize = true;
    FLines = new TStringList;
    // Edits made directly in the string list also arrive at LinesChanged, so the size and the
    // picture follow without going through SetLines.
    FLines->OnChange = TNotifyEvent(this, &TbsSkinTextLabel::LinesChanged);
    FDefaultFont = new TFont;
}

TbsSkinTextLabel::~TbsSkinTextLabel()
{
    if (FSD)
        FSD->RemoveFreeNotification(this);
    delete FLines;
    delete FDefaultFont;
}

void TbsSkinTextLabel::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    if (Value) {
        ChangeSkinData();
    }
}

void TbsSkinTextLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD) {
        FSD = nullptr;
        FIndex = -1;
    }
}

void TbsSkinTextLabel::ChangeSkinData()
{
    ReadLabelSkin();
    if (AutoSize())
        AdjustBounds();
    Invalidate();
}

// Assign copies the strings, so the caller keeps its own list. The list's OnChange then does the
// resizing and redrawing.
void TbsSkinTextLabel::SetLines(TStrings* Value) { FLines->Assign(Value); }

void TbsSkinTextLabel::LinesChanged(TObject*)
{
    if (AutoSize())
        AdjustBounds();
    Invalidate();
}

void TbsSkinTextLabel::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    Invalidate();
}

void TbsSkinTextLabel::SetLayout(TTextLayout Value)
{
    if (Value == FLayout)
        return;
    FLayout = Value;
    Invalidate();
}

void TbsSkinTextLabel::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TbsSkinTextLabel::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    AdjustBounds();
}

std::string TbsSkinTextLabel::GetLabelText() const { return FLines->Text(); }

UINT TbsSkinTextLabel::TextFlags() const
{
    UINT flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0);
    if (FAlignment == taRightJustify)
        flags |= DT_RIGHT;
    else if (FAlignment == taCenter)
        flags |= DT_CENTER;
    return flags;
}

void TbsSkinTextLabel::DrawLabelText(TRect& Rect, UINT Flags)
{
    ReadLabelSkin();
    TCanvas* c = Canvas();
    PrepareLabelFont(c, Font());
    DrawLabelTextOn(c, GetLabelText(), Rect, DrawTextBiDiModeFlags(Flags), Enabled(), false);
}

void TbsSkinTextLabel::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetStyle(bsClear);
    TRect r = ClientRect();
    const UINT flags = TextFlags();
    if (FLayout != tlTop) {
        TRect calc = r;
        DrawLabelText(calc, flags | DT_CALCRECT);
        // The text of the lines ends with a line break that measures as an extra line. Three lines
        // of 13 measure 52 and count as 39, so in a height of 65 bottom layout shifts by 26 and
        // centred layout by 13. DrawLabelText has to run first, as it sets the font that
        // TextHeight uses.
        calc.Bottom -= c->TextHeight("A");
        OffsetRect(r, 0, FLayout == tlBottom ? Height() - calc.Bottom : (Height() - calc.Bottom) / 2);
    }
    DrawLabelText(r, flags);
}

void TbsSkinTextLabel::AdjustBounds()
{
    // During loading the font, lines and alignment may not all be set yet; Loaded measures once
    // when they are.
    if ((ComponentState() & csLoading) || !AutoSize())
        return;
    // Measured on a memory device context: a label need not have a parent window yet.
    TBitmap measure;
    measure.SetSize(1, 1);
    TCanvas* c = measure.Canvas();
    ReadLabelSkin();
    PrepareLabelFont(c, Font());
    TRect r = ClientRect();
    DrawText(c->Handle(), GetLabelText(), -1, &r, DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0));
    // The lines' text ends with a line break, which measures as one more line.
    r.Bottom -= c->TextHeight("A");
    int left = Left();
    // Right-justified text keeps its right edge when the width changes: a label at 100 with width
    // 65 that shrinks to 40 moves to 125, and both end at 165.
    if (FAlignment == taRightJustify)
        left = Left() + Width() - r.Width();
    // Taking away the extra line can give a negative height for an empty list, so it is held at 0.
    SetBounds(left, Top(), r.Width(), std::max(r.Height(), 0));
}

void TbsSkinTextLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TbsSkinTextLabel::Dispatch(TMessage& Message)
{
    if (Message.Msg == CM_FONTCHANGED) {
        TGraphicControl::Dispatch(Message);
        AdjustBounds();
        Invalidate();
        return;
    }
    TGraphicControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinBevel

TbsSkinBevel::TbsSkinBevel(TComponent* AOwner) : TBevel(AOwner) {}

TbsSkinBevel::~TbsSkinBevel()
{
    if (FSD)
        FSD->RemoveFreeNotification(this);
}

void TbsSkinBevel::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // Called for null as well, so a bevel that loses its skin goes back to the system colours.
    ChangeSkinData();
}

void TbsSkinBevel::Notification(TComponent* AComponent, TOperation Operation)
{
    TBevel::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD) {
        FSD = nullptr;
        FIndex = -1;
    }
}

void TbsSkinBevel::SetDividerMode(bool Value)
{
    FDividerMode = Value;
    Invalidate();
}

void TbsSkinBevel::ChangeSkinData()
{
    FIndex = (!FSD || FSD->Empty) ? -1 : FSD->GetControlIndex(FSkinDataName);
    if (FIndex == -1) {
        LightColor = clBtnHighlight;
        DarkColor = clBtnShadow;
    } else if (auto* e = dynamic_cast<TbsDataSkinBevel*>(FSD->CtrlList->Items(FIndex))) {
        LightColor = e->LightColor;
        DarkColor = e->DarkColor;
    }
    Invalidate();
}

void TbsSkinBevel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    CenterInSkinToolBar(this, ATop, AHeight);
    TBevel::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Together with Color2 this swaps the pair: a lowered bevel has the dark colour first and a raised
// one the light colour first, which makes the line look cut in or standing out.
TColor TbsSkinBevel::Color1() const { return Style() == bsLowered ? DarkColor : LightColor; }
TColor TbsSkinBevel::Color2() const { return Style() == bsLowered ? LightColor : DarkColor; }

void TbsSkinBevel::Paint()
{
    if (!FDividerMode) {
        TBevel::Paint();
        return;
    }
    Canvas()->Pen()->SetWidth(1);
    Canvas()->Pen()->SetStyle(psSolid);
    const int w = Width(), h = Height();
    switch (Shape()) {
    case bsTopLine:
    // A divider is one thin groove across the middle, two pixels short of the ends. A bevel of 100
    // by 25 passes a rectangle from 2 to 98 across and from 11 to 12 down; the vertical shapes do
    // the same with the axes exchanged.
    case bsBottomLine: BevelRect(Rect(2, h / 2 - 1, w - 2, h / 2), Color1(), Color2()); break;
    case bsBox:
    case bsFrame:
    case bsLeftLine:
    case bsRightLine: BevelRect(Rect(w / 2 - 1, 2, w / 2, h - 2), Color1(), Color2()); break;
    case bsSpacer: break;
    }
}
