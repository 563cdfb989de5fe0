// TbsComboFace: what the skinned combo box and the office combo box share: the copies of the "combobox"
// entry, the button and item rectangles, the drop button's looks, the tool-button faces and the skinned
// item background; and TbsSkinComboControl, the control part both combo boxes share.
#include <algorithm>

#include "bsSkinBoxCtrls.h"

// Frame3D shrinks the rectangle it is given by the frame's width, so it works on a copy and the
// fill then covers just the inside.
void FrameAndFill(TCanvas* C, const TRect& R, TColor Frame, TColor Fill)
{
    TRect r = R;
    Frame3D(C, r, Frame, Frame, 1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Fill);
    C->FillRect(r);
}

// The order of Names is the order of preference. A name that is absent, or that belongs to another
// kind of entry, is passed over; null means that none fitted.
TbsDataSkinButtonControl* FindButtonEntry(TbsSkinData* SkinData, std::initializer_list<const char*> Names)
{
    if (!SkinData || SkinData->Empty)
        return nullptr;
    for (const char* n : Names) {
        const int i = SkinData->GetControlIndex(n);
        if (i == -1)
            continue;
        if (auto* e = dynamic_cast<TbsDataSkinButtonControl*>(SkinData->CtrlList->Items(i)))
            return e;
    }
    return nullptr;
}

void ComposeButtonEntryFace(TBitmap* B, TbsDataSkinButtonControl* E, TBitmap* Picture, const TRect& R, int W, int H)
{
    // The right-hand points move by the width difference and the lower ones by the height
    // difference, while the left top stays. An entry 20 wide drawn at 30 has dW = 10, so a right
    // corner at X 15 goes to 25. The differences come from SkinRect even when R is another state's
    // part, so all states are cut by the same points.
    const int dW = W - GetRectWidth(E->SkinRect), dH = H - GetRectHeight(E->SkinRect);
    const TPoint nrt{E->RTPoint.X + dW, E->RTPoint.Y};
    const TPoint nlb{E->LBPoint.X, E->LBPoint.Y + dH};
    const TPoint nrb{E->RBPoint.X + dW, E->RBPoint.Y + dH};
    const TRect ncl = Rect(E->ClRect.Left, E->ClRect.Top, E->ClRect.Right + dW, E->ClRect.Bottom + dH);
    ComposeSkinImage(E->LTPoint, E->RTPoint, E->LBPoint, E->RBPoint, E->ClRect, E->LTPoint, nrt, nlb, nrb, ncl, B,
                     Picture, R, W, H, true, E->LeftStretch, E->TopStretch, E->RightStretch, E->BottomStretch,
                     E->StretchEffect, E->StretchType);
}

namespace {

// Part of Picture drawn with a fixed transparent colour, centred in R and moved down by Down pixels.
void DrawMarker(TCanvas* K, TBitmap* Picture, const TRect& Part, TColor Transparent, const TRect& R, int Down)
{
    // A part that is empty or reaches outside the picture draws nothing.
    if (!Picture || Picture->Empty() || RectIsEmpty(Part) || Part.Left < 0 || Part.Top < 0 ||
        Part.Right > Picture->Width() || Part.Bottom > Picture->Height())
        return;
    // The part goes through a bitmap of its own, so the transparent colour applies to the marker
    // and not to the whole picture. tmFixed makes the given colour count instead of one taken from
    // a pixel.
    TBitmap m;
    m.SetPixelFormat(pf24bit);
    m.SetSize(GetRectWidth(Part), GetRectHeight(Part));
    m.Canvas()->CopyRect(Rect(0, 0, m.Width(), m.Height()), Picture->Canvas(), Part);
    m.SetTransparent(true);
    m.SetTransparentMode(tmFixed);
    m.SetTransparentColor(Transparent);
    K->Draw(R.Left + GetRectWidth(R) / 2 - m.Width() / 2, R.Top + GetRectHeight(R) / 2 - m.Height() / 2 + Down, &m);
}

}   // namespace

// The colour comes from the skin's "edit" entry; without a skin, or without an entry of that type,
// it is the system's grey text.
TColor GetDisabledFontColor(TbsSkinData* SkinData, bool Skinned)
{
    if (!Skinned || !SkinData || SkinData->Empty)
        return clGrayText;
    const int i = SkinData->GetControlIndex("edit");
    if (i == -1)
        return clGrayText;
    if (auto* e = dynamic_cast<TbsDataSkinEditControl*>(SkinData->CtrlList->Items(i)))
        return e->DisabledFontColor;
    return clGrayText;
}

void TbsComboFace::ReadComboEntry(TbsDataSkinComboBox* E)
{
    ActiveSkinRect = E->ActiveSkinRect;
    ActiveFontColor = E->ActiveFontColor;
    FontName = E->FontName;
    FontStyle = E->FontStyle;
    FontHeight = E->FontHeight;
    SItemRect = E->SItemRect;
    // A skin without a focus rectangle shows a focused item like a normal one. ActiveItemRect gets
    // no such substitute: left empty, it switches the hover look off in DrawSkinItemBackground.
    FocusItemRect = RectIsEmpty(E->FocusItemRect) ? E->SItemRect : E->FocusItemRect;
    ActiveItemRect = E->ActiveItemRect;
    ItemLeftOffset = E->ItemLeftOffset;
    ItemRightOffset = E->ItemRightOffset;
    ItemTextRect = E->ItemTextRect;
    FontColor = E->FontColor;
    FocusFontColor = E->FocusFontColor;
    ButtonRect = E->ButtonRect;
    ActiveButtonRect = E->ActiveButtonRect;
    DownButtonRect = E->DownButtonRect;
    UnEnabledButtonRect = E->UnEnabledButtonRect;
    ListBoxName = E->ListBoxName;
    ItemStretchEffect = E->ItemStretchEffect;
    FocusItemStretchEffect = E->FocusItemStretchEffect;
    ShowFocus = E->ShowFocus;
}

void TbsComboFace::CalcComboRects(const TbsSkinFace& Face, int Width, int Height, bool Skinned, bool ToolButtonStyle,
                                  bool UseSkinSize)
{
    if (!Skinned || ToolButtonStyle) {
        // The plain look has a fixed button 19 pixels wide. At 100 by 21 the button spans 81 to
        // 100 and the item 2 to 80 across and 2 to 19 down.
        Button.R = Rect(Width - 19, 0, Width, Height);
        CBItem.R = Rect(2, 2, Button.R.Left - 1, Height - 2);
        return;
    }
    const int dW = Width - GetRectWidth(Face.SkinRect);
    Button.R = ButtonRect;
    // With a skin 100 wide and RTPt.X of 80 the limit is 20: a button starting at 20 or further
    // right moves with the right edge, one starting before it stays at the left.
    if (ButtonRect.Left >= GetRectWidth(Face.SkinRect) - Face.RTPt.X)
        OffsetRect(Button.R, dW, 0);
    CBItem.R = Face.ClRect;
    CBItem.R.Right += dW;
    // Only a combo free of the skin's height lets the item and button grow downwards; otherwise
    // both keep the height from the skin.
    if (!UseSkinSize) {
        const int dH = Height - GetRectHeight(Face.SkinRect);
        CBItem.R.Bottom += dH;
        Button.R.Bottom += dH;
    }
}

// Only the width is free here, so the right corner and the client's right edge move and all
// heights stay. A skin 100 wide with RTPt.X of 80 puts the corner at 130 for a width of 150.
void TbsComboFace::AdjustFreeSize(TbsSkinFace& Face, int AWidth)
{
    Face.NewLTPoint = Face.LTPt;
    Face.NewRTPoint = TPoint{AWidth + Face.RTPt.X - GetRectWidth(Face.SkinRect), Face.RTPt.Y};
    Face.NewClRect = Face.ClRect;
    Face.NewClRect.Right = AWidth + Face.ClRect.Right - GetRectWidth(Face.SkinRect);
}

// Returns true for messages the list must not see. A left press hands the mouse to the combo, so
// the release arrives in the combo's MouseUp, which reads the two flags set here.
bool TbsComboFace::HookListMessage(TMessage& Message, TWinControl* Combo)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        FLBDown = true;
        WasInLB = true;
        SetCapture(Combo->Handle());
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return true;
    default: return false;
    }
}

// Returns true only when the pointer has crossed the button's border, which lets a caller repaint
// on a change alone. The right and bottom edges lie outside.
bool TbsComboFace::TrackButtonHover(int X, int Y)
{
    const bool in = X >= Button.R.Left && X < Button.R.Right && Y >= Button.R.Top && Y < Button.R.Bottom;
    if (in == Button.MouseIn)
        return false;
    Button.MouseIn = in;
    return true;
}

void TbsComboFace::DrawComboButton(TCanvas* K, bool Skinned, bool Enabled, TBitmap* Picture)
{
    // A held button looks pressed only while the pointer is over it.
    const bool pressed = Button.Down && Button.MouseIn;
    if (!Skinned) {
        if (pressed)
            FrameAndFill(K, Button.R, TColor(0xB76B3B), TColor(0xE4BCA2));
        else if (Button.MouseIn)
            FrameAndFill(K, Button.R, TColor(0xB76B3B), TColor(0xF3D4C1));
        else
            FrameAndFill(K, Button.R, clBtnShadow, clBtnFace);
        DrawSmallArrow(K, Button.R, Enabled ? clBlack : clBtnShadow, 4);
        return;
    }
    // An empty part means there is nothing to draw: the normal button is already in the face
    // beneath. A disabled combo whose skin has no disabled part goes on to the pressed and hover
    // tests.
    TRect part = NullRect();
    if (!Enabled && !RectIsEmpty(UnEnabledButtonRect))
        part = UnEnabledButtonRect;
    else if (pressed)
        part = DownButtonRect;
    else if (Button.MouseIn)
        part = ActiveButtonRect;
    if (!RectIsEmpty(part))
        CopyPicturePart(K, Button.R, Picture, part);
}

// Serves the freely sized combo, whose button is composed from a button entry of its own instead
// of being cut from the combo's picture. Without an entry, a picture or a positive size nothing is
// drawn.
void TbsComboFace::DrawComboSkinButton(TCanvas* K, TbsSkinData* SkinData, bool Enabled)
{
    TbsDataSkinButtonControl* e = FindButtonEntry(SkinData, {"combobutton", "editbutton", "resizebutton"});
    const int w = GetRectWidth(Button.R), h = GetRectHeight(Button.R);
    if (!e || w <= 0 || h <= 0)
        return;
    TBitmap* pic = SkinData->ActivePicture(e->PictureIndex);
    if (!pic)
        return;
    const bool pressed = Button.Down && Button.MouseIn;
    const TRect active = RectIsEmpty(e->ActiveSkinRect) ? e->SkinRect : e->ActiveSkinRect;
    // Missing states fall back in steps: pressed to active, active to normal.
    const TRect down = RectIsEmpty(e->DownSkinRect) ? active : e->DownSkinRect;
    const TRect r = pressed ? down : Button.MouseIn ? active : e->SkinRect;
    TBitmap b;
    ComposeButtonEntryFace(&b, e, pic, r, w, h);
    if (b.Empty())
        return;
    const TColor glyph = pressed ? e->DownFontColor : Button.MouseIn ? e->ActiveFontColor : e->FontColor;
    TCanvas* c = b.Canvas();
    if (RectIsEmpty(e->MenuMarkerRect)) {
        // A top edge of 2 moves the middle of the rectangle down by one pixel, the same press
        // shift the marker gets below.
        if (Enabled)
            DrawSmallArrow(c, pressed ? Rect(0, 2, w, h) : Rect(0, 0, w, h), glyph, 4);
    } else {
        TRect marker = e->MenuMarkerRect;
        if (pressed && !RectIsEmpty(e->MenuMarkerDownRect))
            marker = e->MenuMarkerDownRect;
        else if (Button.MouseIn && !RectIsEmpty(e->MenuMarkerActiveRect))
            marker = e->MenuMarkerActiveRect;
        // The marker lies in the entry's own picture (the combo's picture holds other parts there).
        DrawMarker(c, pic, marker, e->MenuMarkerTransparentColor, Rect(0, 0, w, h), pressed ? 1 : 0);
    }
    DrawSkinFace(K, Button.R.Left, Button.R.Top, &b);
}

void TbsComboFace::DrawDefaultToolButtonFace(TCanvas* K, int Width, int Height, bool Open, bool Hot)
{
    // An open list takes precedence over hovering.
    if (Open)
        FrameAndFill(K, Rect(0, 0, Width, Height), TColor(0xB76B3B), TColor(0xE4BCA2));
    else if (Hot)
        FrameAndFill(K, Rect(0, 0, Width, Height), TColor(0xB76B3B), TColor(0xF3D4C1));
    else
        FrameAndFill(K, Rect(0, 0, Width, Height), clBtnShadow, clBtnFace);
}

// Returns the entry used, so that its colours and marker can serve the caller, or null when there
// is no entry, picture or positive size.
TbsDataSkinButtonControl* TbsComboFace::DrawSkinToolButtonFace(TCanvas* K, TbsSkinData* SkinData, int Width,
                                                               int Height, bool Open, bool Hot)
{
    TbsDataSkinButtonControl* e = FindButtonEntry(SkinData, {"resizetoolbutton", "resizebutton"});
    if (!e)
        return nullptr;
    TBitmap* pic = SkinData->ActivePicture(e->PictureIndex);
    if (!pic || Width <= 0 || Height <= 0)
        return nullptr;
    TRect r = Open ? e->DownSkinRect : Hot ? e->ActiveSkinRect : e->SkinRect;
    // A state without a rectangle of its own is drawn with the normal face.
    if (RectIsEmpty(r))
        r = e->SkinRect;
    TBitmap b;
    ComposeButtonEntryFace(&b, e, pic, r, Width, Height);
    if (!b.Empty())
        K->Draw(0, 0, &b);
    return e;
}

// E must not be null. Without a marker in the entry an arrow is drawn instead, and ArrowColor
// counts only while the list is closed. Unlike the drop button, the marker does not shift when
// open.
void TbsComboFace::DrawToolButtonMarker(TCanvas* K, TbsSkinData* SkinData, TbsDataSkinButtonControl* E, const TRect& R,
                                        bool Open, bool Hot, TColor ArrowColor)
{
    if (RectIsEmpty(E->MenuMarkerRect)) {
        DrawDropDownArrow(K, R, Open ? E->DownFontColor : ArrowColor);
        return;
    }
    TRect marker = E->MenuMarkerRect;
    if (Open && !RectIsEmpty(E->MenuMarkerDownRect))
        marker = E->MenuMarkerDownRect;
    else if (Hot && !RectIsEmpty(E->MenuMarkerActiveRect))
        marker = E->MenuMarkerActiveRect;
    DrawMarker(K, SkinData->ActivePicture(E->PictureIndex), marker, E->MenuMarkerTransparentColor, R, 0);
}

void TbsComboFace::DrawSkinItemBackground(TBitmap* B, TBitmap* Face, TBitmap* Picture, const TRect& ClRect,
                                          bool Focused, bool Hovered, bool UseSkinSize)
{
    const int w = GetRectWidth(CBItem.R), h = GetRectHeight(CBItem.R);
    // The fallback background is the piece of the combo's face that lies under the item. B gets
    // the item's size even when Face is null.
    auto copyFace = [&] {
        B->SetSize(w, h);
        if (Face)
            B->Canvas()->CopyRect(Rect(0, 0, w, h), Face->Canvas(), CBItem.R);
    };
    // Focus wins over hovering, and the hover look needs both an active item and an active face in
    // the skin.
    const bool hotItem = !Focused && Hovered && !RectIsEmpty(ActiveItemRect) && !RectIsEmpty(ActiveSkinRect);
    if (UseSkinSize) {
        const TRect& r = Focused ? FocusItemRect : hotItem ? ActiveItemRect : SItemRect;
        const bool stretch = Focused ? FocusItemStretchEffect : ItemStretchEffect;
        if (RectIsEmpty(r)) {
            copyFace();
            return;
        }
        // At the skin's own height the item is stretched only in width, with the two offsets
        // marking the end pieces. If that yields no bitmap, the face is copied.
        ComposeHorzSkinImage(ItemLeftOffset, ItemRightOffset, B, Picture, r, w, h, stretch);
        if (B->Empty())
            copyFace();
        return;
    }
    // From here the item may also differ in height, so both directions are stretched around a
    // client rectangle.
    B->SetSize(w, h);
    if (Focused || hotItem) {
        const TRect& r = Focused ? FocusItemRect : ActiveItemRect;
        if (RectIsEmpty(r)) {
            copyFace();
            return;
        }
        // The client rectangle of a smaller state face: the width difference off its right edge, the
        // height difference off its top edge.
        TRect c = ItemTextRect;
        if (Focused)
            InflateRect(c, -1, -1);
        // With a normal item of 60 by 20 and a state face of 56 by 18, Right loses 4 and Top loses
        // 2.
        c.Right -= GetRectWidth(SItemRect) - GetRectWidth(r);
        c.Top -= GetRectHeight(SItemRect) - GetRectHeight(r);
        ComposeStretchedSkinImage(B, Picture, r, c, true);
        return;
    }
    if (RectIsEmpty(SItemRect)) {
        copyFace();
        return;
    }
    ComposeStretchedSkinImage(B, Picture, SItemRect, ItemTextRect, true);
    (void)ClRect;
}

TRect TbsComboFace::SkinItemTextRect(const TRect& ClRect, const TRect& SkinRect, int Height, bool UseSkinSize) const
{
    TRect t = ItemTextRect;
    // The text's right edge moves by the difference between the item's present width and its width
    // in the skin, with ClRect as the measure when the skin has no item rectangle. An item 120
    // wide against 80 moves a right edge of 75 to 115.
    t.Right += GetRectWidth(CBItem.R) - (RectIsEmpty(SItemRect) ? GetRectWidth(ClRect) : GetRectWidth(SItemRect));
    if (!UseSkinSize)
        t.Bottom += Height - GetRectHeight(SkinRect);
    return t;
}

TColor TbsComboFace::SkinItemFontColor(bool Focused, bool Hovered) const
{
    // As with the background, focus comes before hovering, but here the hover colour depends on
    // ActiveSkinRect alone.
    if (Focused)
        return FocusFontColor;
    if (Hovered && !RectIsEmpty(ActiveSkinRect))
        return ActiveFontColor;
    return FontColor;
}

// Paints by one of three routes: a plain frame without a skin entry, a stretched face with a
// separately composed button at free size, or the skin's own image with the button state laid over
// it. The button comes last each time, since the face would cover it.
void TbsComboFace::PaintComboFace(TBitmap* B, TbsSkinCustomControl* Combo, TColor Color, bool UseSkinSize,
                                  const TRect& FaceClient)
{
    TCanvas* c = B->Canvas();
    if (Combo->SkinIndex() == -1) {
        c->Brush()->SetColor(Color);
        c->FillRect(Rect(0, 0, Combo->Width(), Combo->Height()));
        TRect r = Rect(0, 0, Combo->Width(), Combo->Height());
        Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
        DrawComboButton(c, false, Combo->Enabled(), Combo->Picture);
    } else if (!UseSkinSize) {
        ComposeStretchedSkinImage(B, Combo->Picture, Combo->SkinRect, FaceClient, true);
        DrawComboSkinButton(c, Combo->SkinData(), Combo->Enabled());
    } else {
        int w = Combo->Width(), h = Combo->Height();
        // Called for its effect on the face's new corner points, which must fit the present size
        // before the image is composed; the adjusted w and h are dropped.
        Combo->AdjustSkinSize(w, h);
        // The qualified name runs the base class's version and passes over any override in the
        // combo.
        Combo->TbsSkinCustomControl::CreateControlSkinImage(B);
        DrawComboButton(c, true, Combo->Enabled(), Combo->Picture);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinComboControl

bool TbsSkinComboControl::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    // GetSkinData casts the entry to this type without a check of its own, so accepting another
    // type here would break that cast.
    return dynamic_cast<TbsDataSkinComboBox*>(Entry) != nullptr;
}

void TbsSkinComboControl::CalcRects()
{
    CalcComboRects(*this, Width(), Height(), FIndex != -1, FToolButtonStyle, FUseSkinSize);
}

void TbsSkinComboControl::GetSkinData()
{
    // The base must run first, since FIndex and the entry are tested and read right after it.
    TbsSkinCustomControl::GetSkinData();
    if (FIndex != -1)
        ReadComboEntry(static_cast<TbsDataSkinComboBox*>(Entry()));
}

void TbsSkinComboControl::AdjustSkinSize(int& AWidth, int& AHeight)
{
    // The base sizes the control by the skin; at free size AHeight is left as it came and only the
    // corner points follow the width.
    if (FUseSkinSize) {
        TbsSkinCustomControl::AdjustSkinSize(AWidth, AHeight);
        return;
    }
    AdjustFreeSize(*this, AWidth);
}

void TbsSkinComboControl::ApplyMaskRegion()
{
    if (FUseSkinSize)
        TbsSkinCustomControl::ApplyMaskRegion();
}

// Returns true for Enter and Escape even with the list closed, and false for other keys, which the
// caller must handle. Enter closes with true, Escape with false.
bool TbsSkinComboControl::CloseUpByKey(WPARAM Key)
{
    if (Key != VK_RETURN && Key != VK_ESCAPE)
        return false;
    if (IsPopupVisible())
        CloseUp(Key == VK_RETURN);
    return true;
}

void TbsSkinComboControl::StartTimer()
{
    if (!HandleAllocated())
        return;
    // Any earlier timer is removed first; the new one ticks every 25 milliseconds. Without a
    // window there is nothing to attach it to.
    KillTimer(Handle(), ScrollTimerId);
    SetTimer(Handle(), ScrollTimerId, 25, nullptr);
}

void TbsSkinComboControl::StopTimer()
{
    if (HandleAllocated())
        KillTimer(Handle(), ScrollTimerId);
    // The mode is reset even when the window is already gone.
    TimerMode = 0;
}

void TbsSkinComboControl::MouseUp(TMouseButton AButton, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    // Both flags are set only by a press inside the list. A press on the combo that opened the
    // list has WasInLB false, so its release leaves the list open.
    if (FLBDown && WasInLB) {
        ReleaseCapture();
        FLBDown = false;
        TPoint p;
        // X and Y are relative to the combo, which holds the capture, so the screen position
        // decides whether the release was over the list.
        GetCursorPos(&p);
        TWinControl* list = ListWindow();
        const bool overList = list && WindowFromPoint(p) == list->Handle();
        // CloseUp gets true only for a release over the list. It may run handlers that destroy the
        // combo, hence the test after it.
        CloseUp(overList);
        if (!guard.Alive())
            return;
    } else
        FLBDown = false;
    TbsSkinCustomControl::MouseUp(AButton, Shift, X, Y);
    if (!guard.Alive())
        return;
    if (Button.Down) {
        Button.Down = false;
        Repaint();
    }
}

void TbsSkinComboControl::ListBoxWindowProcHook(TMessage& Message)
{
    if (HookListMessage(Message, this))
        return;
    FListBoxWindowProc(Message);
    // Set after the list's own procedure so that its answer is replaced: a click in the list must
    // not activate its window and take the focus from the combo.
    if (Message.Msg == WM_MOUSEACTIVATE)
        Message.Result = MA_NOACTIVATE;
}

void TbsSkinComboControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        TbsSkinCustomControl::Dispatch(Message);
        // The base answers first, then arrow keys are claimed, so they reach the combo instead of
        // moving the focus to another control.
        if (IsArrowKey(Message.WParam))
            Message.Result = 1;
        return;
    case WM_GETDLGCODE:
        TbsSkinCustomControl::Dispatch(Message);
        WantOpenListKeys(Message, IsPopupVisible());
        return;
    case WM_ERASEBKGND:
        // An erase outside WM_PAINT that brings a device context paints the whole control into it.
        // The result 1 stops the background being erased, which would flicker.
        if (!FromWMPaint && Message.WParam)
            PaintWindow(HDC(Message.WParam));
        Message.Result = 1;
        return;
    default: TbsSkinCustomControl::Dispatch(Message);
    }
}

void TbsSkinComboControl::MouseDown(TMouseButton AButton, TShiftState Shift, int X, int Y)
{
    TComponentGuard guard(this);
    TbsSkinCustomControl::MouseDown(AButton, Shift, X, Y);
    if (!guard.Alive())
        return;
    // If the edit covers the item, the combo neither takes the focus nor treats a press there as
    // one on the item.
    const bool editCovers = EditCoversItem();
    if (!editCovers && !Focused() && CanFocus()) {
        SetFocus();
        if (!guard.Alive())
            return;
    }
    if (AButton != mbLeft)
        return;
    const bool inItem =
        !editCovers && X >= CBItem.R.Left && X < CBItem.R.Right && Y >= CBItem.R.Top && Y < CBItem.R.Bottom;
    if (Button.MouseIn || inItem || FToolButtonStyle) {
        // The button is painted as pressed before the list opens or closes; MouseUp releases it
        // again.
        Button.Down = true;
        Repaint();
        if (IsPopupVisible())
            CloseUp(false);
        else {
            // WasInLB is cleared so that the release of this very press is not taken as a choice;
            // HookListMessage sets it once a press lands in the list.
            WasInLB = false;
            FLBDown = true;
            // Opening comes last, with the flags already set, and nothing of the combo is touched
            // after it.
            DropDown();
        }
    } else if (IsPopupVisible())
        CloseUp(false);
}
