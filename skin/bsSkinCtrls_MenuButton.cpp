// The menu buttons: a skinned button and a speed button that open a skin popup menu and/or an images menu
// below themselves. While a menu they opened is open they stay pressed and the mouse only records where it
// is; the menu's close (SKINMSG_MENU_CLOSED, or the images menu's close step) releases them. Their faces
// add a drop part (15 pixels at the right, or at the bottom for the new-style speed button) with a mark.
#include <algorithm>

#include "bsReference.h"
#include "bsSkinCtrls.h"
#include "bsSkinMenus.h"

void DrawMarkerPart(TCanvas* C, const TRect& R, TBitmap* Picture, const TRect& Part, TColor Transparent);

namespace {

constexpr int DropWidth = 15;

// CanMenuTrack uses DropPart for these four names and the skin entry's own track rectangle for
// other names. The two tests below split the same four into nine-part and stretched faces, so a
// name added here needs a place in one of them too.
bool IsPlainButtonName(const std::string& Name)
{
    return Name == "resizebutton" || Name == "resizetoolbutton" || Name == "toolbutton" || Name == "bigtoolbutton";
}

bool IsNinePartName(const std::string& Name) { return Name == "resizebutton" || Name == "resizetoolbutton"; }
bool IsStretchedName(const std::string& Name) { return Name == "toolbutton" || Name == "bigtoolbutton"; }

// The control's rectangle in screen coordinates.
TRect ScreenRect(TControl* C);

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsMenuButtonControl: the menus and the mouse while one is open

template <class Base>
TbsMenuButtonControl<Base>::TbsMenuButtonControl(TComponent* AOwner) : Base(AOwner)
{
}

// The menu's events hold a pointer to this button, so they must not outlive it. They are cleared
// when they still name this button's handlers; another button sharing the menu may have put its
// own there, and those must stay.
template <class Base>
TbsMenuButtonControl<Base>::~TbsMenuButtonControl()
{
    if (!FImagesMenu)
        return;
    if (FImagesMenu->OnInternalChange == TNotifyEvent(this, &TbsMenuButtonControl::ImagesMenuChanged))
        FImagesMenu->OnInternalChange = nullptr;
    if (FImagesMenu->OnInternalMenuClose == TNotifyEvent(this, &TbsMenuButtonControl::ImagesMenuClosed))
        FImagesMenu->OnInternalMenuClose = nullptr;
}

template <class Base>
void TbsMenuButtonControl<Base>::SetSkinPopupMenu(TbsSkinPopupMenu* Value)
{
    SetReference(this, FSkinPopupMenu, Value);
}

// FImagesMenu drives the popup here, while FSkinImagesMenu is the base class's pointer to the same
// menu. The two must change together, here and in Notification.
template <class Base>
void TbsMenuButtonControl<Base>::SetSkinImagesMenu(TbsSkinImagesMenu* Value)
{
    SetReference(this, FImagesMenu, Value);
    this->FSkinImagesMenu = Value;
    // The event has room for one handler, so of several buttons sharing a menu the last one
    // assigned gets its change calls.
    if (Value)
        Value->OnInternalChange = TNotifyEvent(this, &TbsMenuButtonControl::ImagesMenuChanged);
    this->Repaint();
}

template <class Base>
void TbsMenuButtonControl<Base>::SetUseImagesMenuImage(bool Value)
{
    this->FUseImagesMenuImage = Value;
    this->Repaint();
}

template <class Base>
void TbsMenuButtonControl<Base>::SetUseImagesMenuCaption(bool Value)
{
    this->FUseImagesMenuCaption = Value;
    this->Repaint();
}

template <class Base>
void TbsMenuButtonControl<Base>::SetTrackButtonMode(bool Value)
{
    FTrackButtonMode = Value;
    if (this->FIndex == -1)
        this->Repaint();
}

template <class Base>
void TbsMenuButtonControl<Base>::ImagesMenuChanged(TObject*)
{
    this->Repaint();
}

// The images menu reports its close through this event, the popup menu through SKINMSG_MENU_CLOSED
// in Dispatch. Both end in MenuClosed, and the flag tells them apart.
template <class Base>
void TbsMenuButtonControl<Base>::ImagesMenuClosed(TObject*)
{
    MenuClosed(true);
}

template <class Base>
void TbsMenuButtonControl<Base>::PopupImagesMenu()
{
    // The close handler is set at each popup, not in the setter, so that a menu shared by several
    // buttons reports its close to the button that opened it.
    FImagesMenu->OnInternalMenuClose = TNotifyEvent(this, &TbsMenuButtonControl::ImagesMenuClosed);
    FImagesMenu->PopupFromRect(ScreenRect(this));
}

// Drops the pointers to a menu that is being destroyed, so that later tests such as the one in
// CanMenuTrack see null and not a dead object.
template <class Base>
void TbsMenuButtonControl<Base>::Notification(TComponent* AComponent, TOperation Operation)
{
    Base::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSkinPopupMenu)
        FSkinPopupMenu = nullptr;
    if (AComponent == FImagesMenu) {
        FImagesMenu = nullptr;
        this->FSkinImagesMenu = nullptr;
    }
}

// The base call goes first because FIndex is read after it. An index of -1 means no skin entry, so
// the list must not be asked for one.
template <class Base>
void TbsMenuButtonControl<Base>::GetSkinData()
{
    Base::GetSkinData();
    const int index = this->FIndex;
    if (auto* e =
            index != -1 ? dynamic_cast<TbsDataSkinMenuButtonControl*>(this->FSD->CtrlList->Items(index)) : nullptr)
        TrackButtonRect = e->TrackButtonRect;
}

// Turns the skin entry's track rectangle into control coordinates. It keeps its distance from the
// edge that moves as the control grows: with a skin 40 wide, a track part at 28..40 and a control
// 100 wide, d is 60 and the part lies at 88..100. In other resize modes the rectangle is used as
// it stands.
template <class Base>
TRect TbsMenuButtonControl<Base>::GetTrackButtonRect() const
{
    TRect r = TrackButtonRect;
    if (this->ResizeMode == rmAcross) {
        const int d = this->Width() - GetRectWidth(this->SkinRect);
        r.Left += d;
        r.Right += d;
    } else if (this->ResizeMode == rmDown) {
        const int d = this->Height() - GetRectHeight(this->SkinRect);
        r.Top += d;
        r.Bottom += d;
    }
    return r;
}

template <class Base>
TRect TbsMenuButtonControl<Base>::DropPart() const
{
    return TRect{this->Width() - DropWidth, 0, this->Width(), this->Height()};
}

// Tells whether a press at this point opens a menu. Without a menu it never does; outside track
// mode the point does not matter; in track mode it must lie in the drop area. The keyboard code
// passes (0, 0), which works because it tests for track mode first.
template <class Base>
bool TbsMenuButtonControl<Base>::CanMenuTrack(int X, int Y)
{
    if (!FSkinPopupMenu && !FImagesMenu)
        return false;
    if (!FTrackButtonMode)
        return true;
    const TRect r = this->FIndex != -1 && !IsPlainButtonName(this->FSkinDataName) ? GetTrackButtonRect() : DropPart();
    return RectContainsPoint(r, TPoint{X, Y});
}

// The close message ends here and is not passed on to the base class.
template <class Base>
void TbsMenuButtonControl<Base>::Dispatch(TMessage& Message)
{
    if (Message.Msg == SKINMSG_MENU_CLOSED) {
        MenuClosed(false);
        return;
    }
    Base::Dispatch(Message);
}

// With a menu open, enter and leave just record the mouse in FMouseIn and skip the base handling,
// so the pressed look is not disturbed until MenuClosed runs.
template <class Base>
void TbsMenuButtonControl<Base>::CMMouseEnter(TMessage& Message)
{
    if (this->ComponentState() & csDesigning)
        return;
    if (this->FMenuTracked) {
        this->FMouseIn = true;
        return;
    }
    Base::CMMouseEnter(Message);
}

template <class Base>
void TbsMenuButtonControl<Base>::CMMouseLeave(TMessage& Message)
{
    if (this->ComponentState() & csDesigning)
        return;
    if (this->FMenuTracked) {
        this->FMouseIn = false;
        return;
    }
    Base::CMMouseLeave(Message);
}

template <class Base>
void TbsMenuButtonControl<Base>::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The menu's close releases a tracked button.
    if (!this->FMenuTracked)
        Base::MouseUp(Button, Shift, X, Y);
}

namespace {

// The three state rectangles of a face: the active one falls back to the normal one, the down one to the
// active one.
struct TStateRects {
    // The order of these members matters: members are initialised in the order they are declared,
    // and Down reads Active, so Active must come before Down.
    TRect Normal, Active, Down;
    TStateRects(const TRect& SkinRect, const TbsButtonSkin& S)
        : Normal(SkinRect), Active(RectIsEmpty(S.ActiveSkinRect) ? SkinRect : S.ActiveSkinRect),
          Down(RectIsEmpty(S.DownSkinRect) ? Active : S.DownSkinRect)
    {
    }
};

// One part (W x H at X) of a menu button face from rectangle Src: nine-part with the corner points moved
// for the part's size, or stretched by the client rectangle's corners.
void ComposePart(const TbsSkinFace& F, TBitmap* B, const TRect& Src, int X, int W, int H, bool Stretched)
{
    // A button narrower than its drop part gives a negative width here: at 12 pixels wide the main
    // part would be 12 - 15 = -3. Such a part is left out, as is one with no skin picture.
    if (W <= 0 || H <= 0 || !F.Picture)
        return;
    TBitmap part;
    part.SetPixelFormat(pf32bit);
    part.SetSize(W, H);
    if (Stretched)
        ComposeStretchedSkinImage(&part, F.Picture, Src, F.ClRect, true);
    else {
        // The right and bottom corner points move by the difference between part and skin size, so
        // they keep their distance from those edges. With a skin 20 wide, a part 85 wide gives dw
        // = 65 and a drop part 15 wide gives dw = -5.
        const int dw = W - GetRectWidth(F.SkinRect), dh = H - GetRectHeight(F.SkinRect);
        ComposeSkinImage(F.LTPt, F.RTPt, F.LBPt, F.RBPt, F.ClRect, F.LTPt, TPoint{F.RTPt.X + dw, F.RTPt.Y},
                         TPoint{F.LBPt.X, F.LBPt.Y + dh}, TPoint{F.RBPt.X + dw, F.RBPt.Y + dh},
                         TRect{F.ClRect.Left, F.ClRect.Top, F.ClRect.Right + dw, F.ClRect.Bottom + dh}, &part,
                         F.Picture, Src, W, H, true, F.LeftStretch, F.TopStretch, F.RightStretch, F.BottomStretch,
                         F.StretchEffect, F.StretchType);
    }
    B->Canvas()->Draw(X, 0, &part);
}

// The caption colour of a menu button face.
TColor MenuCaptionColor(const TbsButtonSkin& S, bool Enabled, bool UseSkinFontColor, TFont* DefaultFont,
                        bool BothDown, bool AMouseIn)
{
    // For an enabled button that does not use the skin's font colour, the default font's colour
    // wins over the hover and pressed colours. A disabled button takes the skin's disabled colour
    // whatever that setting is.
    if (Enabled && !UseSkinFontColor)
        return DefaultFont->Color();
    if (!Enabled)
        return S.DisabledFontColor;
    if (BothDown)
        return S.DownFontColor;
    if (!AMouseIn)
        return S.FontColor;
    return S.ActiveFontColor;
}

// Pressed, the rectangle starts 2 pixels further right and down while its right and bottom edges
// stay put. At width 100 it goes from 85..100 to 87..100.
void DrawDefaultDropArrow(TCanvas* C, int Width, int Height, bool Pressed)
{
    const TRect r = Pressed ? TRect{Width - 13, 2, Width, Height} : TRect{Width - DropWidth, 0, Width, Height};
    DrawDropDownArrow(C, r, clBtnText);
}

TRect ScreenRect(TControl* C)
{
    const TPoint p = C->ClientToScreen(TPoint{0, 0});
    return TRect{p.X, p.Y, p.X + C->Width(), p.Y + C->Height()};
}

} // namespace

// Draws the face of a skin entry with its own track rectangle while the menu is open: the whole
// button hot, with the track part pressed. It returns false, with nothing drawn, when that does
// not apply, and the caller then draws the ordinary face.
template <class Base>
bool TbsMenuButtonControl<Base>::CreateTrackedButtonImage(TBitmap* B)
{
    if (!this->FMenuTracked || !FTrackButtonMode || RectIsEmpty(TrackButtonRect) || RectIsEmpty(this->DownSkinRect))
        return false;
    // The call names the base class on purpose: the derived CreateButtonImage calls this method,
    // so a virtual call would come straight back here.
    Base::CreateButtonImage(B, this->ActiveSkinRect, false, true);
    // The track rectangle is relative to the face, so adding the pressed face's origin finds the
    // same part in the skin picture. With a track part at 28..40 and a pressed face starting at
    // 120, it is copied from 148..160.
    TRect src = TrackButtonRect;
    src.Left += this->DownSkinRect.Left;
    src.Right += this->DownSkinRect.Left;
    src.Top += this->DownSkinRect.Top;
    src.Bottom += this->DownSkinRect.Top;
    if (this->Picture)
        B->Canvas()->CopyRect(GetTrackButtonRect(), this->Picture->Canvas(), src);
    return true;
}

// Draws the background, if wanted, and then sets the font for the caption even when Background is
// false. The caption colour is returned so that the caller can draw the drop arrow in it too.
template <class Base>
TColor TbsMenuButtonControl<Base>::ComposeMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched,
                                                         bool Background)
{
    const int w = this->Width(), h = this->Height();
    const TStateRects s(this->SkinRect, *this);
    const bool tracked = this->FMenuTracked;
    // In track mode the face is made as two buttons side by side, each with its own borders: at
    // width 100 the main part takes 0..85 and the drop part 85..100. Both show the same state,
    // except that with the menu open the main part is hot and the drop part pressed, wherever the
    // mouse is.
    if (Background && FTrackButtonMode) {
        TRect main = s.Normal, drop = s.Normal;
        if (tracked) {
            main = s.Active;
            drop = s.Down;
        } else if (ADown && AMouseIn)
            main = drop = s.Down;
        else if (AMouseIn)
            main = drop = s.Active;
        ComposePart(*this, B, main, 0, w - DropWidth, h, Stretched);
        ComposePart(*this, B, drop, w - DropWidth, DropWidth, h, Stretched);
    } else if (Background)
        ComposePart(*this, B, ADown && AMouseIn ? s.Down : !AMouseIn ? s.Normal : s.Active, 0, w, h, Stretched);
    TCanvas* c = B->Canvas();
    ApplySkinFont(c, this->FUseSkinFont, this->FontName, this->FontHeight, this->FontStyle, this->FDefaultFont,
                  this->FSD);
    // While the menu is open the pressed colour is held back, so the caption follows the mouse
    // alone. The arrow's colour for that state is chosen by the callers.
    const TColor color = MenuCaptionColor(*this, this->Enabled(), this->FUseSkinFontColor, this->FDefaultFont,
                                          ADown && AMouseIn && !tracked, AMouseIn);
    c->Font()->SetColor(color);
    return color;
}

// The template's method bodies are in this source file, so the versions for both base classes have
// to be instantiated here. A further base class would need its own line.
template class TbsMenuButtonControl<TbsSkinButton>;
template class TbsMenuButtonControl<TbsSkinSpeedButton>;

// =========================================================================================================
// TbsSkinMenuButton

TbsSkinMenuButton::TbsSkinMenuButton(TComponent* AOwner) : TbsMenuButtonControl(AOwner)
{
    FSkinDataName = "toolmenubutton";
    FDownState = false;
    // The keys are this class's own.
    FSpaceSupport = false;
}

// Opens the popup menu, then the images menu, and calls OnShowTrackMenu before each one that is
// set. The handler may destroy the button or take a menu away, so the guard and the menu pointer
// are tested again after it, before either is used.
void TbsSkinMenuButton::TrackMenu()
{
    TComponentGuard self(this);
    const TRect r = ScreenRect(this);
    if (FSkinPopupMenu) {
        OnShowTrackMenu(this);
        if (!self.Alive())
            return;
        if (FSkinPopupMenu)
            FSkinPopupMenu->PopupFromRect2(this, r, false);
        if (!self.Alive())
            return;
    }
    if (FImagesMenu) {
        OnShowTrackMenu(this);
        if (self.Alive() && FImagesMenu)
            PopupImagesMenu();
    }
}

// Opens the menu from code. No point is tested as in MouseDown, so this works in track mode as
// well.
void TbsSkinMenuButton::DropDown()
{
    // An animation is stopped before the state changes, so that it does not go on drawing over the
    // pressed face.
    if (FIndex != -1 && !RectIsEmpty(AnimateSkinRect))
        StopAnimate();
    if (!FDown)
        SetDown(true);
    FMenuTracked = true;
    TrackMenu();
}

void TbsSkinMenuButton::MenuClosed(bool FromImagesMenu)
{
    TComponentGuard self(this);
    // The tracked state ends before the button is released and the handler runs, so both find a
    // button that no longer counts its menu as open.
    FMenuTracked = false;
    SetDown(false);
    TPoint p;
    GetCursorPos(&p);
    // The mouse may be anywhere when the menu closes, so FMouseIn is worked out afresh: it is true
    // when the window under the cursor is this button's own. HandleAllocated comes first so that
    // Handle is not asked for when there is no window.
    FMouseIn = HandleAllocated() && WindowFromPoint(p) == Handle();
    // The handler may destroy the button, so no member may be touched after it until the guard has
    // been asked.
    OnHideTrackMenu(this);
    if (!self.Alive())
        return;
    if (!FMouseIn && FLayerManager->IsVisible)
        HideLayer();
    if (FromImagesMenu)
        Redraw();
    else
        Repaint();
}

void TbsSkinMenuButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button != mbLeft) {
        TbsSkinButton::MouseDown(Button, Shift, X, Y);
        return;
    }
    // This flag decides the rest of the press: when it is set, MouseUp does nothing and MenuClosed
    // lets the button up. When it is not, as on the main part in track mode, the base class
    // handles an ordinary click.
    FMenuTracked = CanMenuTrack(X, Y);
    FMouseIn = true;
    if (FIndex != -1 && !RectIsEmpty(AnimateSkinRect))
        StopAnimate();
    if (!FMenuTracked) {
        TbsSkinButton::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (!FDown)
        SetDown(true);
    TrackMenu();
}

void TbsSkinMenuButton::WndProc(TMessage& Message)
{
    // The keys are handled here when a popup menu is set. A button with just an images menu leaves
    // them to the base class.
    if (CanFocused() && FSkinPopupMenu) {
        const WORD key = WORD(Message.WParam);
        if (Message.Msg == WM_KEYDOWN && key == VK_SPACE) {
            // Outside track mode the space bar opens the menu on key down. In track mode nothing
            // happens until key up, which clicks the button. Either way the key down is kept from
            // the base class.
            if (!FTrackButtonMode && CanMenuTrack(0, 0)) {
                FMenuTracked = true;
                SetDown(true);
                TrackMenu();
            }
            return;
        }
        if (Message.Msg == WM_KEYUP && key == VK_SPACE) {
            // A key up that arrives while the menu is open belongs to the key down that opened it,
            // so it must not click as well.
            if (!FMenuTracked) {
                SetDown(false);
                OnClick(this);
            }
            return;
        }
        if (Message.Msg == WM_KEYUP && key == VK_RETURN && !FMenuTracked) {
            // The message still goes on to the base class after the click, so the button must be
            // known to be alive. The space branch needs no guard because it returns straight after
            // OnClick.
            TComponentGuard self(this);
            OnClick(this);
            if (!self.Alive())
                return;
        }
    }
    TbsSkinButton::WndProc(Message);
}

// The caption's accelerator opens the menu when the whole button does so; in track mode it is left
// to the base class. Result = 1 marks the character as handled. After TrackMenu nothing but
// Message is touched, since the button may be gone by then.
void TbsSkinMenuButton::CMDialogChar(TMessage& Message)
{
    const char32_t ch = char32_t(Message.WParam);
    if (!FTrackButtonMode && CanMenuTrack(0, 0) && IsAccel(ch, Caption()) && CanFocus() && CanFocused()) {
        SetFocus();
        FMenuTracked = true;
        SetDown(true);
        TrackMenu();
        Message.Result = 1;
        return;
    }
    TbsSkinButton::CMDialogChar(Message);
}

// The skin name picks the way of drawing: nine-part, stretched, or the entry's own face, with the
// tracked image tried first for the last. R matters to that last way alone, as the others work out
// their rectangles themselves.
void TbsSkinMenuButton::CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    if (IsNinePartName(FSkinDataName)) {
        CreateMenuButtonFace(B, ADown, AMouseIn, false);
        return;
    }
    if (IsStretchedName(FSkinDataName)) {
        CreateMenuButtonFace(B, ADown, AMouseIn, true);
        return;
    }
    if (!CreateTrackedButtonImage(B))
        TbsSkinButton::CreateButtonImage(B, R, ADown, AMouseIn);
}

void TbsSkinMenuButton::SizeButtonImage(TBitmap* B, const TRect&, bool, bool)
{
    // The menu button's faces are drawn in parts over a cleared bitmap.
    B->SetSize(Width(), Height());
}

void TbsSkinMenuButton::CreateMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched)
{
    const int w = Width(), h = Height();
    const TColor color = ComposeMenuButtonFace(B, ADown, AMouseIn, Stretched, true);
    TCanvas* c = B->Canvas();
    if (ShowFocus && Focused()) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(FSD ? FSD->SkinColors()->cBtnFace() : clBtnFace);
        DrawDottedFocusRect(c, NewClRect);
    }
    DrawContent(c, TRect{0, 0, w - DropWidth, h}, ADown, AMouseIn);
    const TRect mark{w - DropWidth, 0, w, h};
    // A marker from the skin goes before the drawn arrow. The arrow takes the pressed colour while
    // the menu is open, because the colour returned for the caption leaves that state out.
    if (!RectIsEmpty(MenuMarkerRect))
        DrawMenuMarker(c, mark, AMouseIn, (ADown && AMouseIn) || FMenuTracked);
    else
        DrawDropDownArrow(c, mark, FMenuTracked ? DownFontColor : color);
}

// The face without a skin. It follows the same states as the skinned one, but keyboard focus also
// counts as hot here.
void TbsSkinMenuButton::CreateControlDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int w = B->Width(), h = B->Height();
    const bool pressed = FDown && FMouseIn;
    if (FTrackButtonMode) {
        TbsPartLook main = TbsPartLook::Normal, drop = TbsPartLook::Normal;
        if (FMenuTracked) {
            main = TbsPartLook::Hot;
            drop = TbsPartLook::Pressed;
        } else if (pressed)
            main = drop = TbsPartLook::Pressed;
        else if (FMouseIn || IsFocused())
            main = drop = TbsPartLook::Hot;
        DrawDefaultPart(c, TRect{0, 0, w - DropWidth, h}, main);
        DrawDefaultPart(c, TRect{w - DropWidth, 0, w, h}, drop);
    } else
        DrawDefaultPart(c, TRect{0, 0, w, h},
                        pressed ? TbsPartLook::Pressed : (FMouseIn || IsFocused()) ? TbsPartLook::Hot : TbsPartLook::Normal);
    // Assign copies the whole font, colour included, so the character set and the disabled colour
    // must be set after it.
    c->Font()->Assign(FDefaultFont);
    c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    if (!Enabled())
        c->Font()->SetColor(clBtnShadow);
    DrawContent(c, TRect{0, 0, w - DropWidth, h}, FDown, FMouseIn);
    DrawDefaultDropArrow(c, w, h, pressed || FMenuTracked);
}

// =========================================================================================================
// TbsSkinMenuSpeedButton

TbsSkinMenuSpeedButton::TbsSkinMenuSpeedButton(TComponent* AOwner) : TbsMenuButtonControl(AOwner)
{
    FSkinDataName = "toolmenubutton";
}

void TbsSkinMenuSpeedButton::SetTrackPosition(TbsTrackPosition Value)
{
    FTrackPosition = Value;
    Repaint();
}

// Turning the style on replaces the skin name. A name set later stays in force, and
// CreateButtonImage uses the new-style face just while the name is still "resizetoolbutton".
void TbsSkinMenuSpeedButton::SetNewStyle(bool Value)
{
    FNewStyle = Value;
    if (Value)
        FSkinDataName = "resizetoolbutton";
}

bool TbsSkinMenuSpeedButton::PlainEntryName() const { return IsPlainButtonName(FSkinDataName); }

// The bottom position counts in the new style alone. A 60 x 50 button has its drop part at {0, 35,
// 60, 50} there, and at {45, 0, 60, 50} otherwise.
TRect TbsSkinMenuSpeedButton::DropPart() const
{
    if (FNewStyle && FTrackPosition == bstpBottom)
        return TRect{0, Height() - DropWidth, Width(), Height()};
    return TRect{Width() - DropWidth, 0, Width(), Height()};
}

void TbsSkinMenuSpeedButton::TrackMenu()
{
    TComponentGuard self(this);
    // Runs before each menu that is opened. It returns false if the handler destroyed the button,
    // and the caller must then leave at once; the menu pointer still has to be tested again, as
    // the handler may have cleared it.
    auto prepare = [this, &self] {
        // A flat button opens its menu transparent (the tracked face ignores it).
        if (FFlat && !Transparent())
            SetTransparentNoRepaint(true);
        OnShowTrackMenu(this);
        return self.Alive();
    };
    if (FSkinPopupMenu) {
        if (!prepare())
            return;
        if (FSkinPopupMenu)
            FSkinPopupMenu->PopupFromRect2(this, ScreenRect(this), false);
        if (!self.Alive())
            return;
    }
    if (FImagesMenu) {
        if (prepare() && FImagesMenu)
            PopupImagesMenu();
    }
}

// Unlike the windowed button, this one does not look up the cursor but ends with the mouse counted
// as outside. The flag just decides what the OnHideTrackMenu handler sees: already false after a
// popup menu, the last recorded value after an images menu.
void TbsSkinMenuSpeedButton::MenuClosed(bool FromImagesMenu)
{
    TComponentGuard self(this);
    FMenuTracked = false;
    SetDown(false);
    if (!FromImagesMenu)
        FMouseIn = false;
    OnHideTrackMenu(this);
    if (!self.Alive())
        return;
    FMouseIn = false;
    Repaint();
}

void TbsSkinMenuSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button != mbLeft) {
        TbsSkinSpeedButton::MouseDown(Button, Shift, X, Y);
        return;
    }
    // As in the windowed button, a press that does not open a menu goes to the base class, and one
    // that does is released by MenuClosed and not by MouseUp.
    FMenuTracked = CanMenuTrack(X, Y);
    FMouseIn = true;
    if (!FMenuTracked) {
        TbsSkinSpeedButton::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (!FDown)
        SetDown(true);
    TrackMenu();
}

void TbsSkinMenuSpeedButton::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // The skin data must be fetched before the branch, because the transparent painter reads
    // FIndex and the skin rectangles.
    GetSkinData();
    // A transparent button gets a full face when it is pressed under the mouse or its menu is
    // open. Otherwise just its content and mark are drawn, straight on the canvas.
    if ((FMouseIn && FDown) || FMenuTracked || !Transparent())
        TbsSkinSpeedButton::Paint();
    else
        PaintTransparentMenuContent();
}

void TbsSkinMenuSpeedButton::PaintTransparentMenuContent()
{
    TCanvas* c = Canvas();
    const bool skinned = FIndex != -1;
    // An entry with its own layout puts the content in the skin's client rectangle and the mark in
    // what is left to the right of it. Plain entries and the unskinned button cut off the fixed
    // drop part.
    const bool own = skinned && !PlainEntryName();
    TRect content{0, 0, Width(), Height()};
    if (own)
        content = NewClRect;
    else if (FNewStyle && FTrackPosition == bstpBottom)
        content.Bottom -= DropWidth;
    else
        content.Right -= DropWidth;
    if (skinned) {
        ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
        TbsSkinColors* colors = FSD->SkinColors();
        c->Font()->SetColor(!Enabled() ? colors->cBtnShadow() : FUseSkinFontColor ? colors->cBtnText() : FDefaultFont->Color());
    } else {
        c->Font()->Assign(FDefaultFont);
        c->Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
        if (!Enabled())
            c->Font()->SetColor(clBtnShadow);
    }
    DrawContent(c, content, FDown, FMouseIn, false);
    TRect mark = own ? TRect{content.Right, 0, Width(), Height()} : DropPart();
    if (skinned && ResizeMode != rmNinePart)
        mark.Left -= 2;
    if (skinned && !RectIsEmpty(MenuMarkerFlatRect))
        DrawMenuMarker(c, mark, false, false, true);
    else
        DrawDropDownArrow(c, mark, skinned ? FSD->SkinColors()->cBtnText() : clBtnText);
}

void TbsSkinMenuSpeedButton::CreateButtonImage(TBitmap* B, const TRect& R, bool ADown, bool AMouseIn)
{
    // This test must come first: "resizetoolbutton" is also a nine-part name, so the test for
    // those below would catch it and the new style would never be drawn.
    if (FNewStyle && FSkinDataName == "resizetoolbutton") {
        CreateNewStyleMenuButtonImage(B, ADown, AMouseIn);
        return;
    }
    if (IsStretchedName(FSkinDataName)) {
        CreateMenuButtonFace(B, ADown, AMouseIn, true);
        return;
    }
    if (IsNinePartName(FSkinDataName)) {
        CreateMenuButtonFace(B, ADown, AMouseIn, false);
        return;
    }
    if (!CreateTrackedButtonImage(B))
        TbsSkinSpeedButton::CreateButtonImage(B, R, ADown, AMouseIn);
}

// The standard arrow, when asked for, goes before the skin's marker, and the plain arrow is the
// last choice. An open menu gives the marker its pressed look even if the mouse has left.
void TbsSkinMenuSpeedButton::DrawDropMark(TCanvas* C, const TRect& R, bool ADown, bool AMouseIn, TColor Color)
{
    if (FDrawStandardArrow)
        DrawSmallArrow(C, R, Color, FArrowType);
    else if (!RectIsEmpty(MenuMarkerRect))
        DrawMenuMarker(C, R, AMouseIn, (ADown && AMouseIn) || FMenuTracked, false);
    else
        DrawDropDownArrow(C, R, FMenuTracked ? DownFontColor : Color);
}

void TbsSkinMenuSpeedButton::CreateMenuButtonFace(TBitmap* B, bool ADown, bool AMouseIn, bool Stretched)
{
    const int w = Width(), h = Height();
    // A flat button in its normal state shows no background at all.
    const bool background = AMouseIn || FMenuTracked || !FFlat;
    const TColor color = ComposeMenuButtonFace(B, ADown, AMouseIn, Stretched, background);
    TCanvas* c = B->Canvas();
    DrawContent(c, TRect{0, 0, w - DropWidth, h}, ADown, AMouseIn, true);
    DrawDropMark(c, TRect{w - DropWidth, 0, w, h}, ADown, AMouseIn, color);
}

// Takes its faces from skin entries looked up by name, not from the entry at FIndex. The button is
// one face until the mouse is over it in track mode; then the drop part is drawn as a face of its
// own.
void TbsSkinMenuSpeedButton::CreateNewStyleMenuButtonImage(TBitmap* B, bool ADown, bool AMouseIn)
{
    const int w = Width(), h = Height();
    const TRect drop = DropPart();
    TRect face{0, 0, w, h};
    if (AMouseIn && FTrackButtonMode) {
        if (FTrackPosition == bstpBottom)
            face.Bottom -= DropWidth;
        else
            face.Right -= DropWidth;
    }
    // Gives null when there is no skin, no entry of that name, or an entry of another kind, so the
    // callers need a single test.
    auto find = [this](const char* Name) -> TbsDataSkinButtonControl* {
        if (!FSD || FSD->Empty)
            return nullptr;
        const int i = FSD->GetControlIndex(Name);
        return i >= 0 ? dynamic_cast<TbsDataSkinButtonControl*>(FSD->CtrlList->Items(i)) : nullptr;
    };
    TbsDataSkinButtonControl* e = find("resizetoolbutton");
    if (!e)
        e = find("resizebutton");
    if (!e)
        return;   // neither entry: the face stays empty
    TbsDataSkinButtonControl* dropEntry = e;
    if (AMouseIn && FTrackButtonMode) {
        // When the skin has an entry made for the drop part, the main face goes back to full size
        // and that entry is drawn over its end. Without one, the two faces lie side by side, both
        // from the same entry.
        if (TbsDataSkinButtonControl* t = find(FTrackPosition == bstpBottom ? "htracktoolbutton" : "vtracktoolbutton")) {
            dropEntry = t;
            face = TRect{0, 0, w, h};
        }
    }
    // In track mode an open menu presses the drop part alone, so the main face and the caption
    // stay hot.
    const bool down = ADown && AMouseIn && !(FTrackButtonMode && FMenuTracked);
    // Does for a given entry what ComposePart does for the button's own skin fields: it picks the
    // state rectangle with the same fallbacks and moves the right and bottom corners by the size
    // difference.
    auto drawEntryFace = [this, B](TbsDataSkinButtonControl* E, const TRect& R, bool MouseIn, bool Down) {
        const int rw = R.Width(), rh = R.Height();
        TBitmap* pic = FSD->ActivePicture(E->PictureIndex);
        if (rw <= 0 || rh <= 0 || !pic)
            return;
        TRect src = E->SkinRect;
        const TRect active = RectIsEmpty(E->ActiveSkinRect) ? E->SkinRect : E->ActiveSkinRect;
        if (Down && MouseIn)
            src = RectIsEmpty(E->DownSkinRect) ? active : E->DownSkinRect;
        else if (MouseIn)
            src = active;
        const int dw = rw - GetRectWidth(E->SkinRect), dh = rh - GetRectHeight(E->SkinRect);
        TBitmap part;
        part.SetPixelFormat(pf32bit);
        part.SetSize(rw, rh);
        ComposeSkinImage(E->LTPoint, E->RTPoint, E->LBPoint, E->RBPoint, E->ClRect, E->LTPoint,
                         TPoint{E->RTPoint.X + dw, E->RTPoint.Y}, TPoint{E->LBPoint.X, E->LBPoint.Y + dh},
                         TPoint{E->RBPoint.X + dw, E->RBPoint.Y + dh},
                         TRect{E->ClRect.Left, E->ClRect.Top, E->ClRect.Right + dw, E->ClRect.Bottom + dh}, &part, pic,
                         src, rw, rh, true, E->LeftStretch, E->TopStretch, E->RightStretch, E->BottomStretch,
                         E->StretchEffect, E->StretchType);
        B->Canvas()->Draw(R.Left, R.Top, &part);
    };
    drawEntryFace(e, face, AMouseIn, down);
    // The drop part comes after the main face, which may reach under it. It looks pressed when the
    // menu is open, so a click on the main part leaves it hot.
    if (AMouseIn && FTrackButtonMode)
        drawEntryFace(dropEntry, drop, AMouseIn, FMenuTracked);
    TCanvas* c = B->Canvas();
    ApplySkinFont(c, FUseSkinFont, FontName, FontHeight, FontStyle, FDefaultFont, FSD);
    TColor color;
    if (Enabled() && !FUseSkinFontColor)
        color = FDefaultFont->Color();
    else if (!Enabled())
        color = DisabledFontColor;
    else if (down)
        color = DownFontColor;
    else if (AMouseIn)
        color = ActiveFontColor;
    else
        color = FontColor;
    c->Font()->SetColor(color);
    TRect content{0, 0, w, h};
    if (FTrackPosition == bstpBottom)
        content.Bottom -= DropWidth;
    else
        content.Right -= DropWidth;
    DrawContent(c, content, ADown, AMouseIn, true);
    DrawDropMark(c, drop, ADown, AMouseIn, color);
}

void TbsSkinMenuSpeedButton::DrawDefaultIdlePart(TCanvas* C, const TRect& R)
{
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    if (FFlat) {
        C->FillRect(R);
        return;
    }
    // Frame3D shrinks the rectangle it is given by the frame's width, so the fill that follows
    // covers the inside and leaves the 1-pixel edge visible.
    TRect inner = R;
    const TColor edge = DarkenColor(clBtnFace, 15);
    Frame3D(C, inner, edge, edge, 1);
    C->FillRect(inner);
}

// For a face drawn in one piece, an open menu counts as pressed wherever the mouse is.
void TbsSkinMenuSpeedButton::DrawDefaultWholeFace(TCanvas* C, const TRect& R, bool Pressed)
{
    if (Pressed || FMenuTracked)
        DrawDefaultPart(C, R, TbsPartLook::Pressed);
    else if (FMouseIn)
        DrawDefaultPart(C, R, TbsPartLook::Hot);
    else
        DrawDefaultIdlePart(C, R);
}

void TbsSkinMenuSpeedButton::CreateControlDefaultImage(TBitmap* B)
{
    if (FNewStyle) {
        CreateNewStyleDefaultImage(B);
        return;
    }
    TCanvas* c = B->Canvas();
    const int w = B->Width(), h = B->Height();
    const bool pressed = FDown && FMouseIn;
    if (FTrackButtonMode) {
        const TRect main{0, 0, w - DropWidth, h}, drop{w - DropWidth, 0, w, h};
        // The open menu is tested before the press: the button is also down at that time, and with
        // the mouse over it the pressed branch would draw the main part pressed instead of hot.
        if (FMenuTracked) {
            DrawDefaultPart(c, main, TbsPartLook::Hot);
            DrawDefaultPart(c, drop, TbsPartLook::Pressed);
        } else if (pressed) {
            DrawDefaultPart(c, main, TbsPartLook::Pressed);
            DrawDefaultPart(c, drop, TbsPartLook::Pressed);
        } else if (FMouseIn) {
            DrawDefaultPart(c, main, TbsPartLook::Hot);
            DrawDefaultPart(c, drop, TbsPartLook::Hot);
        } else {
            DrawDefaultIdlePart(c, main);
            DrawDefaultIdlePart(c, drop);
        }
    } else
        DrawDefaultWholeFace(c, TRect{0, 0, w, h}, pressed);
    UseDefaultFont(c);
    DrawContent(c, TRect{0, 0, w - DropWidth, h}, FDown, FMouseIn, true);
    DrawDefaultDropArrow(c, w, h, pressed || FMenuTracked);
}

void TbsSkinMenuSpeedButton::CreateNewStyleDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int w = B->Width(), h = B->Height();
    const TRect drop = DropPart();
    TRect rest{0, 0, w, h};
    if (FTrackPosition == bstpBottom)
        rest.Bottom -= DropWidth;
    else
        rest.Right -= DropWidth;
    const bool pressed = FDown && FMouseIn;
    // The face is split just while the mouse is over it. A press on the main part leaves the drop
    // part hot, since that press does not open the menu.
    if (FTrackButtonMode && FMouseIn) {
        if (FMenuTracked) {
            DrawDefaultPart(c, rest, TbsPartLook::Hot);
            DrawDefaultPart(c, drop, TbsPartLook::Pressed);
        } else if (pressed) {
            DrawDefaultPart(c, rest, TbsPartLook::Pressed);
            DrawDefaultPart(c, drop, TbsPartLook::Hot);
        } else {
            DrawDefaultPart(c, rest, TbsPartLook::Hot);
            DrawDefaultPart(c, drop, TbsPartLook::Hot);
        }
    } else
        DrawDefaultWholeFace(c, TRect{0, 0, w, h}, pressed);
    UseDefaultFont(c);
    DrawContent(c, rest, FDown, FMouseIn, true);
    TRect arrow = drop;
    // The arrow moves when the drop part itself is pressed: on each press outside track mode, or
    // with the menu open in it. All four edges move by 2, so the rectangle keeps its size: 85..100
    // becomes 87..102.
    if (pressed && (!FTrackButtonMode || FMenuTracked)) {
        arrow.Left += 2;
        arrow.Right += 2;
        arrow.Top += 2;
        arrow.Bottom += 2;
    }
    DrawDropDownArrow(c, arrow, clBtnText);
}
