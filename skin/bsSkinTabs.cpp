// TbsSkinPageControl and TbsSkinCustomTabSheet: the skin entry, the display and tab rectangles the system
// tab control answers (post-processed for the skin's frame and for centred or offset tabs), the skinned
// tab scroller, the hot tab and the close buttons, the wheel and the page backgrounds.
#include <algorithm>

#include "bsReference.h"
#include "bsSkinTabs.h"

// ---------------------------------------------------------------------------------------------------------
// Tab sheet

TbsSkinCustomTabSheet::TbsSkinCustomTabSheet(TComponent* AOwner) : TTabSheet(AOwner), FWallPaper(new TBitmap)
{
    // Filling the client area gives the page whatever display rectangle the page control answers,
    // so AdjustDisplayRect decides the page's place.
    SetAlign(alClient);
    FControlStyle |= csAcceptsControls | csNoDesignVisible;
    SetVisible(false);
}

TbsSkinCustomTabSheet::~TbsSkinCustomTabSheet()
{
    // The sheet leaves its page control while FWallPaper still exists, so whatever the removal
    // sets off can still read it.
    SetPageControl(nullptr);
    delete FWallPaper;
}

// The sheet keeps its own bitmap object and takes over Value's contents; the pointer passed in is
// not stored.
void TbsSkinCustomTabSheet::SetWallPaper(TBitmap* Value)
{
    FWallPaper->Assign(Value);
    Invalidate();
}

void TbsSkinCustomTabSheet::CreateParams(TCreateParams& Params)
{
    TTabSheet::CreateParams(Params);
    // Without these two class styles Windows no longer invalidates the whole page on a resize; the
    // WM_SIZE branch of Dispatch repaints it instead.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Takes the first background that applies: the wallpaper, the plain button face when there is no
// skin entry, the entry's background picture, and last the client part of the skin's frame.
void TbsSkinCustomTabSheet::PaintBackground(HDC DC)
{
    auto* pc = dynamic_cast<TbsSkinPageControl*>(PageControl());
    if (Width() < 1 || Height() < 1 || !Parent() || !DC)
        return;
    TBoundCanvas c(DC);
    const TRect sheet = Rect(0, 0, Width(), Height());
    // Reads the entry again before painting, because the tests below depend on the page control's
    // FIndex, BGPictureIndex and Picture, which may be out of date after a change in the skin.
    if (pc)
        pc->GetSkinData();
    if (!FWallPaper->Empty()) {
        DrawTiles(&c, FWallPaper, sheet, sheet, false, bsstFull);
        return;
    }
    if (!pc || pc->SkinIndex() == -1) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(sheet);
        return;
    }
    TBitmap* bg = pc->BGPictureIndex >= 0 && pc->SkinData() ? pc->SkinData()->ActivePicture(pc->BGPictureIndex) : nullptr;
    if (bg) {
        DrawTiles(&c, bg, sheet, sheet, pc->StretchEffect, pc->StretchType);
        return;
    }
    // The frame's client part, stretched over the whole page control (so the page shows its part of it)
    // or tiled over the page.
    TRect src = pc->ClRect;
    // ClRect is relative to SkinRect, so it has to be moved to reach the picture's coordinates:
    // with SkinRect.Left 10 and ClRect.Left 4 the part starts at x 14.
    OffsetRect(src, pc->SkinRect.Left, pc->SkinRect.Top);
    if (!PartInside(pc->Picture, src))
        return;
    TBitmap tile;
    tile.SetSize(src.Width(), src.Height());
    tile.Canvas()->CopyRect(Rect(0, 0, src.Width(), src.Height()), pc->Picture->Canvas(), src);
    if (pc->StretchEffect) {
        // The page control's whole client area in the sheet's coordinates. For a sheet at (4, 26)
        // in a 300 x 200 page control this is (-4, -26) to (296, 174), and the sheet shows the
        // part that falls on it.
        const TRect whole = Bounds(-Left(), -Top(), pc->ClientWidth(), pc->ClientHeight());
        DrawTiles(&c, &tile, whole, whole, true, pc->StretchType);
    } else
        DrawTiles(&c, &tile, sheet, sheet, false, bsstFull);
}

void TbsSkinCustomTabSheet::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case SKINMSG_PAINT_NC_TO_DC: Message.Result = SKINMSG_NC_PAINTED; return;
    case WM_ERASEBKGND:
        PaintBackground(HDC(Message.WParam));
        Message.Result = 1;
        return;
    case WM_SIZE: {
        // The inherited handling goes first, so the repaint works with the new size.
        TTabSheet::Dispatch(Message);
        Repaint();
        auto* pc = dynamic_cast<TbsSkinPageControl*>(PageControl());
        // A stretched background looks different at each size, so child windows that show it must
        // be told to repaint. A tiled one keeps its pattern from the top left corner, and they are
        // left alone.
        if (pc && pc->SkinData() && !pc->SkinData()->Empty && pc->SkinIndex() != -1 && pc->StretchEffect) {
            // The children are gathered before a message goes out, so a handler that reorders the
            // controls cannot shift the indexes of the loop.
            std::vector<TWinControl*> children;
            for (int i = 0; i < ControlCount(); ++i)
                if (auto* w = dynamic_cast<TWinControl*>(Controls(i)))
                    children.push_back(w);
            for (TWinControl* w : children)
                if (w->HandleAllocated())
                    SendMessage(w->Handle(), SKINMSG_PARENT_BG_CHANGED, 0, 0);
        }
        return;
    }
    default: TTabSheet::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Page control: construction and properties

TbsSkinPageControl::TbsSkinPageControl(TComponent* AOwner)
    : TPageControl(AOwner), FTempImages(new TImageList(nullptr)), FDefaultFont(new TFont)
{
    Font()->SetName("Tahoma");
    Font()->SetHeight(13);
    Font()->SetColor(clBtnText);
    // ChangeSkinData falls back on this font when there is no skin entry or when UseSkinFont is
    // off.
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
    FDefaultFont->SetColor(clBtnText);
    // The system tab control reserves the room of this list's images in every tab: the tab images and the
    // close buttons are drawn there.
    FTempImages->SetWidth(1);
    // One pixel is the smallest room the list may have; ReserveImageRoom keeps to the same lower
    // limit.
    FTempImages->SetHeight(1);
    // The base class's setter is named on purpose: this class's own SetImages stores the user's
    // list in FImages, while the system control gets the placeholder list.
    TPageControl::SetImages(FTempImages);
    SetUseScroller(false);
}

TbsSkinPageControl::~TbsSkinPageControl()
{
    // The system control has to let go of the list before the list is freed.
    TPageControl::SetImages(nullptr);
    FTempImages->Free();
    delete FDefaultFont;
}

void TbsSkinPageControl::SetTabExtededDraw(bool Value)
{
    FTabExtendedDraw = Value;
    Invalidate();
}

void TbsSkinPageControl::SetTabMargin(int Value)
{
    // -1 is the lowest value accepted and also the default; anything below it is ignored.
    if (Value < -1 || Value == FTabMargin)
        return;
    FTabMargin = Value;
    Repaint();
}

void TbsSkinPageControl::SetTabSpacing(int Value)
{
    if (Value == FTabSpacing)
        return;
    FTabSpacing = Value;
    Repaint();
}

void TbsSkinPageControl::SetTabLayout(TbsButtonLayout Value)
{
    if (Value == FTabLayout)
        return;
    FTabLayout = Value;
    Repaint();
}

void TbsSkinPageControl::SetTextInHorizontal(bool Value)
{
    FTextInHorizontal = Value;
    Invalidate();
}

// Centring relies on a fixed tab width, since TabsStart multiplies TabWidth by the number of tabs.
// With a width of 0 the request is refused and an earlier centring is dropped.
void TbsSkinPageControl::SetTabsInCenter(bool Value)
{
    if (TabWidth() == 0) {
        FTabsInCenter = false;
        return;
    }
    FTabsInCenter = Value;
    if (Value) {
        // ShiftItemRect moves tabs by TabsStart just in its top case, so centred tabs are forced
        // into one row at the top. Turning the centring off later does not restore the former
        // position, row mode or transparency.
        SetTabPosition(tpTop);
        SetMultiLine(false);
        FTabsBGTransparent = true;
    }
    Invalidate();
}

// Zero or less means no offset, as CenteredOrOffset tests for a positive value. A positive offset
// also takes precedence over centring in TabsStart.
void TbsSkinPageControl::SetTabsOffset(int Value)
{
    FTabsOffset = Value;
    if (Value > 0) {
        SetTabPosition(tpTop);
        SetMultiLine(false);
        FTabsBGTransparent = true;
    }
    Invalidate();
}

// Grows or shrinks the placeholder images by Delta pixels along the tab: the width for tabs at the
// top or bottom, the height for tabs on the sides. Starting at 1, images 16 wide and a close
// button of 14 make 31; taking both away gives 1 again.
void TbsSkinPageControl::ReserveImageRoom(int Delta)
{
    if (TabPosition() == tpTop || TabPosition() == tpBottom)
        FTempImages->SetWidth(std::max(FTempImages->Width() + Delta, 1));
    else
        FTempImages->SetHeight(std::max(FTempImages->Height() + Delta, 1));
    // The tabs take the new room at once.
    SetTabItemSize(TabWidth(), EffectiveTabHeight());
}

void TbsSkinPageControl::SetShowCloseButtons(bool Value)
{
    if (Value == FShowCloseButtons)
        return;
    FShowCloseButtons = Value;
    // The room added here is taken back with the same FCloseSize, so a change of that size while
    // the buttons show must adjust the room too, as ChangeSkinData does.
    ReserveImageRoom(Value ? FCloseSize : -FCloseSize);
    Invalidate();
}

void TbsSkinPageControl::SetImages(TCustomImageList* Value)
{
    if (Value == FImages)
        return;
    const bool across = TabPosition() == tpTop || TabPosition() == tpBottom;
    // The old list's room and the new list's room are settled in one step: going from images 16
    // wide to images 24 wide gives -16 + 24 = 8.
    int delta = 0;
    if (FImages) {
        delta -= across ? FImages->Width() : FImages->Height();
        FImages->RemoveFreeNotification(this);
    }
    FImages = Value;
    if (Value) {
        delta += across ? Value->Width() : Value->Height();
        // Asks to be told when the list is destroyed; Notification then hands FImages to
        // ForgetRemovedSkin.
        Value->FreeNotification(this);
    }
    ReserveImageRoom(delta);
    Invalidate();
}

void TbsSkinPageControl::SetTabsBGTransparent(bool Value)
{
    if (Value == FTabsBGTransparent)
        return;
    FTabsBGTransparent = Value;
    Invalidate();
}

void TbsSkinPageControl::SetDefaultItemHeight(int Value)
{
    FDefaultItemHeight = Value;
    // With a skin entry the tab height does not come from this value, so nothing needs a new
    // layout.
    if (FIndex == -1) {
        SetTabItemSize(TabWidth(), EffectiveTabHeight());
        SyncTabScroller();
        Realign();
    }
}

void TbsSkinPageControl::SetSkinData(TbsSkinData* Value)
{
    SetReference(this, FSD, Value);
    // A skin that is already loaded is applied at once, except at design time. An empty one is
    // just stored, and SkinChangeApply is the other way into ChangeSkinData.
    if (Value && !Value->Empty && !(ComponentState() & csDesigning))
        ChangeSkinData();
}

void TbsSkinPageControl::SetTabHeight(int Value)
{
    // A negative height becomes 0, which stands for the automatic height that EffectiveTabHeight
    // works out.
    FTabHeightValue = std::max(Value, 0);
    UpDateTabs();
}

// The user's height comes first, then DefaultItemHeight without a skin entry, or the height of the
// entry's tab picture with one. TabRect is here the entry's field; it hides the base class's
// method of that name, which is why calls to the method are written TPageControl::TabRect.
int TbsSkinPageControl::EffectiveTabHeight()
{
    if (FTabHeightValue > 0)
        return FTabHeightValue;
    return FIndex == -1 ? FDefaultItemHeight : TabRect.Height();
}

void TbsSkinPageControl::SetTabItemSize(int Width, int Height)
{
    // Both sizes travel in one message parameter with 16 bits each. Without the limits a width of
    // 70000 would arrive as 4464; with them it arrives as 65535.
    Perform(TCM_SETITEMSIZE, 0, MAKELPARAM(std::clamp(Width, 0, 0xFFFF), std::clamp(Height, 0, 0xFFFF)));
}

void TbsSkinPageControl::Loaded()
{
    TPageControl::Loaded();
    // With a skin entry in use ChangeSkinData has already set the tab size, so this covers the
    // built-in look.
    if (FIndex == -1) {
        SetTabItemSize(TabWidth(), EffectiveTabHeight());
        SyncTabScroller();
        Realign();
    }
}

void TbsSkinPageControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TPageControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    ForgetRemovedSkin(AComponent, FSD, FIndex, Picture, FImages);
    // The scroller is owned by this control but can be destroyed from elsewhere; clearing the
    // pointer keeps the later placing and freeing code from using it.
    if (AComponent == FSkinUpDown)
        FSkinUpDown = nullptr;
}

void TbsSkinPageControl::Change()
{
    // Selecting a tab can make the system control scroll it into view, so the scroller's position
    // is read back.
    SyncTabScroller();
    // The inherited call runs the user's change handler, which may free this control; after that
    // no member may be touched.
    TComponentGuard guard(this);
    TPageControl::Change();
    if (!guard.Alive())
        return;
    Invalidate();
    if (ActivePage())
        ActivePage()->Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Skin

TbsSkinCustomTabSheet* TbsSkinPageControl::SkinSheet(int PageIndex) const
{
    // Callers may pass -1 for "no tab" without a test of their own; it gives null like an index
    // past the end.
    if (PageIndex < 0 || PageIndex >= PageCount())
        return nullptr;
    return dynamic_cast<TbsSkinCustomTabSheet*>(Pages(PageIndex));
}

// Copies the skin entry into this control's fields, starting from "no entry" so that a failed step
// leaves the built-in look. The rectangles and colours keep their former values in that case, so
// code must test FIndex before it reads them.
void TbsSkinPageControl::GetSkinData()
{
    BGPictureIndex = -1;
    Picture = nullptr;
    FIndex = (!FSD || FSD->Empty) ? -1 : FSD->GetControlIndex(FSkinDataName);
    if (FIndex == -1)
        return;
    auto* e = dynamic_cast<TbsDataSkinTabControl*>(FSD->CtrlList->Items(FIndex));
    TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
    // An entry of another kind, or one whose picture cannot give the frame, draws the built-in look.
    if (!e || !PartInside(pic, e->SkinRect) || !PartInside(pic, e->TabRect)) {
        FIndex = -1;
        return;
    }
    Picture = pic;
    SkinRect = e->SkinRect;
    ClRect = e->ClRect;
    TabRect = e->TabRect;
    MouseInTabRect = e->MouseInTabRect;
    TabsBGRect = e->TabsBGRect;
    LTPoint = e->LTPoint;
    RTPoint = e->RTPoint;
    LBPoint = e->LBPoint;
    RBPoint = e->RBPoint;
    TabLeftOffset = e->TabLeftOffset;
    TabRightOffset = e->TabRightOffset;
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    FontColor = e->FontColor;
    ActiveFontColor = e->ActiveFontColor;
    FocusFontColor = e->FocusFontColor;
    MouseInFontColor = e->MouseInFontColor;
    UpDown = e->UpDown;
    // A background picture outside the skin's list is none.
    BGPictureIndex = FSD->ActivePicture(e->BGPictureIndex) ? e->BGPictureIndex : -1;
    TabStretchEffect = e->TabStretchEffect;
    ShowFocus = e->ShowFocus;
    FocusOffsetX = e->FocusOffsetX;
    FocusOffsetY = e->FocusOffsetY;
    StretchEffect = e->StretchEffect;
    LeftStretch = e->LeftStretch;
    TopStretch = e->TopStretch;
    RightStretch = e->RightStretch;
    BottomStretch = e->BottomStretch;
    StretchType = e->StretchType;
    ButtonTransparent = e->ButtonTransparent;
    ButtonTransparentColor = e->ButtonTransparentColor;
    TabLeftBottomActiveRect = e->TabLeftBottomActiveRect;
    TabLeftBottomFocusRect = RectIsEmpty(e->TabLeftBottomFocusRect) ? e->TabLeftBottomActiveRect : e->TabLeftBottomFocusRect;
    // An entry without a face for the active tab uses the normal one, so later code need not test
    // for an empty rectangle.
    ActiveTabRect = RectIsEmpty(e->ActiveTabRect) ? e->TabRect : e->ActiveTabRect;
    // The focused face falls back to the active one (and so, through it, to the normal one).
    FocusTabRect = !RectIsEmpty(e->FocusTabRect) ? e->FocusTabRect : ActiveTabRect;
    CloseButtonRect = e->CloseButtonRect;
    // The fallbacks form a chain: pressed uses the hot picture, and hot uses the normal one. The
    // order of these lines matters, because the next one reads the result of this one.
    ClosebuttonActiveRect = RectIsEmpty(e->CloseButtonActiveRect) ? CloseButtonRect : e->CloseButtonActiveRect;
    CloseButtonDownRect = RectIsEmpty(e->CloseButtonDownRect) ? ClosebuttonActiveRect : e->CloseButtonDownRect;
}

void TbsSkinPageControl::ChangeSkinData()
{
    // This must come first: the button size, the fonts and the tab height below are all taken from
    // the fields it fills.
    GetSkinData();
    if (FShowCloseButtons) {
        // Room is reserved just while the buttons show, so the difference alone is applied: a skin
        // whose button is 18 wide after the built-in 14 adds 4.
        const int old = FCloseSize;
        FCloseSize = (FIndex == -1 || RectIsEmpty(CloseButtonRect)) ? 14 : CloseButtonRect.Width();
        if (FCloseSize != old)
            ReserveImageRoom(FCloseSize - old);
    }
    if (FIndex == -1) {
        Font()->Assign(FDefaultFont);
        Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
    } else {
        if (FUseSkinFont) {
            Font()->SetName(FontName);
            Font()->SetHeight(FontHeight);
            Font()->SetStyle(FontStyle);
        } else
            Font()->Assign(FDefaultFont);
        Font()->SetCharset(SkinCharset(FSD, FDefaultFont));
        // The skin's text colour is used even when UseSkinFont is off and the rest of the font
        // comes from DefaultFont.
        Font()->SetColor(FontColor);
    }
    SetTabItemSize(TabWidth(), EffectiveTabHeight());
    SyncTabScroller();
    Invalidate();
    Realign();
    // The scroller is made again with the new skin.
    FreeTabScroller();
    // CreateTabScroller reads the skin and its UpDown name once, at creation, so the old scroller
    // cannot simply be kept. A new one appears just when some tabs still do not fit.
    CheckTabScroller();
    if (ActivePage())
        ActivePage()->Repaint();
}

void TbsSkinPageControl::UpDateTabs()
{
    SetTabItemSize(TabWidth(), EffectiveTabHeight());
    // Tabs in several rows do not scroll.
    if (MultiLine())
        FreeTabScroller();
    Realign();
}

bool TbsSkinPageControl::PageHasVisibleTab()
{
    for (int i = 0; i < PageCount(); ++i)
        if (Pages(i)->TabVisible())
            return true;
    return false;
}

void TbsSkinPageControl::HideTabs()
{
    // FOldTabHeight is -1 as long as nothing is saved. Without this test a second call would save
    // the hidden height of 1 as the height to restore.
    if (FOldTabHeight != -1 || !PageHasVisibleTab())
        return;
    FHideTabs = true;
    FOLdTabPosition = TabPosition();
    FOldMultiLine = MultiLine();
    if (TabPosition() == tpLeft || TabPosition() == tpRight)
        SetTabPosition(tpTop);
    SetMultiLine(false);
    // Saved before the next line, which overwrites FTabHeightValue.
    FOldTabHeight = FTabHeightValue;
    // The height is 1 and not 0, because 0 would select the automatic height.
    SetTabHeight(1);
    FreeTabScroller();
}

void TbsSkinPageControl::ShowTabs()
{
    if (FOldTabHeight == -1)
        return;
    SetTabPosition(FOLdTabPosition);
    SetMultiLine(FOldMultiLine);
    // Must be cleared before CheckTabScroller, since CreateTabScroller refuses to work while the
    // tabs are hidden.
    FHideTabs = false;
    const int h = FOldTabHeight;
    // Marks the saved state as used up, so HideTabs can save again. A saved height of 0 brings
    // back the automatic height.
    FOldTabHeight = -1;
    SetTabHeight(h);
    if (!MultiLine())
        CheckTabScroller();
}

void TbsSkinPageControl::HideBorderAndTabs()
{
    SetTabPosition(tpTop);
    FHideTabs = true;
    FHideBorder = true;
    FreeTabScroller();
    Realign();
    Invalidate();
}

void TbsSkinPageControl::ShowBorderAndTabs()
{
    FHideTabs = false;
    FHideBorder = false;
    // Has an effect just when HideTabs saved a state before; otherwise FOldTabHeight is -1 and it
    // returns at once.
    ShowTabs();
    Realign();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Geometry the system tab control answers

int TbsSkinPageControl::TabsStart()
{
    if (FTabsOffset > 0)
        return FTabsOffset;
    if (TabWidth() == 0)
        return 0;
    // With a width of 400 and three tabs of 80 the start is 200 - 120 = 80. When the tabs are
    // wider than the control the result would be negative, and they start at 0.
    return std::max(0, Width() / 2 - (TabWidth() * TabCount()) / 2);
}

// R arrives holding the display area worked out by the system control. The side next to the tabs
// is corrected from that answer; the outer sides are mostly measured from the client area, less
// the skin's frame.
void TbsSkinPageControl::AdjustDisplayRect(TRect& R)
{
    if (FHideBorder) {
        R = Rect(0, -2, Width(), Height());
        return;
    }
    const bool skinned = FIndex != -1;
    const int cw = ClientWidth(), ch = ClientHeight();
    // Thickness of the frame to the right of the client part: a SkinRect 100 wide with
    // ClRect.Right at 96 gives 4. The next line does the same for the bottom.
    const int bR = skinned ? SkinRect.Width() - ClRect.Right : 0;
    const int bB = skinned ? SkinRect.Height() - ClRect.Bottom : 0;
    TRect r = R;
    switch (TabPosition()) {
    case tpTop:
        if (!skinned)
            r = Rect(1, R.Top - 5, cw - 1, ch - 1);
        else
            r = Rect(ClRect.Left, R.Top - 6 + ClRect.Top, cw - bR, ch - bB);
        // With the tabs hidden the page moves up over their place, with or without a skin.
        if (FHideTabs)
            r.Top = R.Top - 1;
        break;
    case tpBottom:
        if (!skinned)
            r = Rect(1, 1, cw - 1, R.Bottom + 3);
        else {
            r = Rect(ClRect.Left, R.Top - 4 + ClRect.Top, cw - bR, R.Bottom + 4 - bB);
            if (FHideTabs)
                r.Bottom = R.Bottom + 1;
        }
        break;
    case tpLeft:
        if (!skinned)
            r = Rect(R.Left - 3, R.Top - 5, cw - 1, ch - 1);
        else
            r = Rect(R.Left + ClRect.Left - 4, R.Top - 4 + ClRect.Top, cw - bR, ch - bB);
        if (FHideTabs)
            r.Left = R.Left - 1;
        break;
    case tpRight:
        if (!skinned)
            r = Rect(R.Left - 3, R.Top - 5, R.Right + 3, ch - 1);
        else
            r = Rect(ClRect.Left, R.Top - 4 + ClRect.Top, R.Right - bR + 4, ch - bB);
        if (FHideTabs)
            r.Right = R.Right + 1;
        break;
    }
    // The result is built in a copy because the cases above go on reading the system's values from
    // R, even after the first assignment.
    R = r;
}

// Moves a tab rectangle answered by the system to where the skin shows the tab: two pixels
// outwards, away from the page, and for a single row at the top or bottom also two pixels to the
// left.
void TbsSkinPageControl::ShiftItemRect(TRect& R)
{
    switch (TabPosition()) {
    case tpTop:
        if (!MultiLine())
            R.Left -= 2, R.Right -= 2;
        R.Top -= 2, R.Bottom -= 2;
        // A first tab at x 2 has become 0 above, and with a start of 80 it ends up at 80.
        if (CenteredOrOffset())
            OffsetRect(R, TabsStart(), 0);
        break;
    case tpBottom:
        if (!MultiLine())
            R.Left -= 2, R.Right -= 2;
        R.Top += 2, R.Bottom += 2;
        break;
    case tpLeft: R.Left -= 2, R.Right -= 2; break;
    case tpRight: R.Left += 2, R.Right += 2; break;
    }
}

// The system tab control's own hit test: its tab rectangles before the skin moved them (a click on
// centred tabs arrives with its x made relative to the tabs' start).
int TbsSkinPageControl::HitTestRaw(TPoint P)
{
    for (int i = 0; i < TabCount(); ++i) {
        TRect r;
        TMessage m{TCM_GETITEMRECT, WPARAM(i), LPARAM(&r), 0};
        // Goes straight to the default handling and so past WndProc, which would apply
        // ShiftItemRect to the answer.
        TPageControl::DefaultHandler(m);
        if (m.Result && r.Contains(P))
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// The tab scroller

int TbsSkinPageControl::HiddenTabCount()
{
    int n = 0;
    for (int i = 0; i < TabCount(); ++i) {
        const TRect r = TPageControl::TabRect(i);
        // A tab cut off at the right counts as hidden too: in a control 200 wide a right edge of
        // 198 counts and one of 197 does not. The second test finds tabs scrolled out at the left.
        if (r.Right > Width() - 3 || r.Right <= 0)
            ++n;
    }
    return n;
}

// Tabs are scrolled out from the left one by one, so this count is also the index of the first tab
// in view and serves as the scroller's position.
int TbsSkinPageControl::ScrolledTabCount()
{
    int n = 0;
    for (int i = 0; i < TabCount(); ++i)
        if (TPageControl::TabRect(i).Right <= 0)
            ++n;
    return n;
}

void TbsSkinPageControl::PlaceTabScroller()
{
    if (!FSkinUpDown)
        return;
    TRect display = ClientRect();
    AdjustClientRect(display);
    const int w = FSkinUpDown->Width(), h = FSkinUpDown->Height();
    const bool skinned = FIndex != -1;
    int top;
    // Sets the scroller just above the skin's frame: a display area starting at 30, a scroller 20
    // high and a ClRect.Top of 4 give 6. The limit keeps it from leaving the control at the top.
    if (TabPosition() == tpTop)
        top = std::max(skinned ? display.Top - h - ClRect.Top : 0, 0);
    else
        top = std::min(skinned ? SkinRect.Height() + display.Bottom - ClRect.Bottom : Height() - h, Height() - h);
    FSkinUpDown->SetBounds(Width() - w, top, w, h);
}

void TbsSkinPageControl::CreateTabScroller()
{
    if (FHideTabs || FSkinUpDown)
        return;
    FSkinUpDown = new TbsSkinUpDown(this);
    FSkinUpDown->SetParent(this);
    FSkinUpDown->SetBounds(0, 0, FDefaultItemHeight * 2, FDefaultItemHeight);
    FSkinUpDown->SetMin(0);
    FSkinUpDown->SetMax(HiddenTabCount());
    FSkinUpDown->SetPosition(ScrolledTabCount());
    FSkinUpDown->SetIncrement(1);
    FSkinUpDown->SetSkinDataName(UpDown);
    FSkinUpDown->SetSkinData(FSD);
    // Placed after the skin is set, since the position depends on the scroller's own width and
    // height, which a skin may change.
    PlaceTabScroller();
    FSkinUpDown->SetVisible(true);
    // Connected last, so that setting the limits and the position above does not send scroll
    // messages through ScrollerChange.
    FSkinUpDown->OnChange = TNotifyEvent(this, &TbsSkinPageControl::ScrollerChange);
}

void TbsSkinPageControl::FreeTabScroller()
{
    if (!FSkinUpDown)
        return;
    TbsSkinUpDown* s = FSkinUpDown;
    // The field is cleared before the object is freed, so code that runs during the destruction
    // finds no scroller.
    FSkinUpDown = nullptr;
    s->OnChange = TNotifyEvent();
    s->Free();
}

void TbsSkinPageControl::CheckTabScroller()
{
    // The tabs have no places before the window exists.
    if (!HandleAllocated())
        return;
    // The system's own scroller is never used.
    if (ScrollerHandle())
        SetUseScroller(false);
    const int n = HiddenTabCount();
    // Tabs on the sides are laid out in columns (the system tab control makes them multi-line).
    if (n == 0 || MultiLine() || TabPosition() == tpLeft || TabPosition() == tpRight) {
        FreeTabScroller();
        return;
    }
    if (!FSkinUpDown)
        CreateTabScroller();
    // Tested again because CreateTabScroller makes nothing while the tabs are hidden.
    if (FSkinUpDown) {
        FSkinUpDown->SetMax(n);
        PlaceTabScroller();
    }
}

void TbsSkinPageControl::SyncTabScroller()
{
    if (!FSkinUpDown || !HandleAllocated())
        return;
    FSkinUpDown->SetPosition(ScrolledTabCount());
    FSkinUpDown->Invalidate();
}

void TbsSkinPageControl::ScrollerChange(TObject*)
{
    if (!FSkinUpDown)
        return;
    // The number of hidden tabs depends on how far the tabs are scrolled, so the limit is worked
    // out again at each step.
    FSkinUpDown->SetMax(HiddenTabCount());
    // Sends the system control the message its own scroller would send: position 3 asks for the
    // tab with index 3 at the left edge.
    SendMessage(Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, FSkinUpDown->Position()), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Hot tab, close buttons, closing

void TbsSkinPageControl::RedrawTabs()
{
    if (!HandleAllocated())
        return;
    const TWindowDC dc(Handle());
    if (!dc)
        return;
    TCanvas c;
    c.SetHandle(dc);
    // The canvas does not own the device context. This runs before either object is destroyed, so
    // the canvas has let go by the time dc releases it.
    TScopeExit detach([&c] { c.SetHandle(0); });
    DrawTabs(&c);
}

void TbsSkinPageControl::TrackHotTab(int X, int Y)
{
    if (FHideTabs)
        return;
    // The former hot tab is kept for the comparison below and for CMMouseLeave, which clears its
    // button state.
    FOldActiveTab = FActiveTab;
    FOldActiveTabIndex = FActiveTabIndex;
    FActiveTab = -1;
    FActiveTabIndex = -1;
    for (int i = 0; i < TabCount(); ++i)
        if (TPageControl::TabRect(i).Contains(TPoint{X, Y})) {
            FActiveTabIndex = i;
            // Tab and page numbers differ once a page's tab is hidden: with three pages and the
            // second one hidden, tab 1 belongs to page 2. FActiveTabIndex holds the first kind,
            // FActiveTab the second.
            FActiveTab = TabPage(i) ? TabPage(i)->PageIndex() : -1;
            break;
        }
    const int selected = TabIndex();
    if (FActiveTabIndex != FOldActiveTabIndex) {
        // The selected tab does not change its face under the mouse, so entering or leaving it
        // needs no redraw.
        if (FOldActiveTabIndex != -1 && FOldActiveTabIndex != selected) {
            if (TbsSkinCustomTabSheet* s = SkinSheet(FOldActiveTab)) {
                s->ButtonMouseIn = false;
                s->ButtonMouseDown = false;
            }
            RedrawTabs();
        }
        if (FActiveTabIndex != -1 && FActiveTabIndex != selected)
            RedrawTabs();
    }
    if (!FShowCloseButtons || FActiveTabIndex == -1)
        return;
    TbsSkinCustomTabSheet* s = SkinSheet(FActiveTab);
    if (!s)
        return;
    const TRect item = TPageControl::TabRect(FActiveTabIndex);
    TRect b = s->ButtonRect;
    // ButtonRect is relative to its tab and has to be moved to the tab's place before the
    // comparison.
    OffsetRect(b, item.Left, item.Top);
    const bool in = b.Contains(TPoint{X, Y});
    if (in && !s->ButtonMouseIn) {
        s->ButtonMouseIn = true;
        RedrawTabs();
    } else if (!in && s->ButtonMouseIn) {
        s->ButtonMouseIn = false;
        // Leaving the button cancels a press: coming back and releasing there finds
        // ButtonMouseDown false and closes nothing.
        s->ButtonMouseDown = false;
        RedrawTabs();
    }
}

void TbsSkinPageControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!(ComponentState() & csDesigning))
        TrackHotTab(X, Y);
    TPageControl::MouseMove(Shift, X, Y);
}

TbsSkinCustomTabSheet* TbsSkinPageControl::TrackCloseButton(int X, int Y, bool& OnButton)
{
    // For centred or offset tabs WndProc has already made x relative to the tabs' start, so it no
    // longer fits the moved tab rectangles. The hot tab found by the last mouse move is used
    // instead.
    if (!CenteredOrOffset())
        TrackHotTab(X, Y);
    TbsSkinCustomTabSheet* s = FShowCloseButtons && FActiveTabIndex != -1 ? SkinSheet(FActiveTab) : nullptr;
    if (!s)
        return nullptr;
    const TRect item = TPageControl::TabRect(FActiveTabIndex);
    TRect b = s->ButtonRect;
    // Takes the start off the tab's place as WndProc did for the click: with a start of 80 a click
    // at 100 arrives as 20, and the first tab's left edge of 80 becomes 0.
    OffsetRect(b, item.Left - (CenteredOrOffset() ? TabsStart() : 0), item.Top);
    OnButton = b.Contains(TPoint{X, Y});
    return s;
}

void TbsSkinPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    bool on = false;
    // The state is recorded before the inherited handling, which may run the user's handler.
    if (TbsSkinCustomTabSheet* s = Button == mbLeft && !FHideTabs ? TrackCloseButton(X, Y, on) : nullptr) {
        s->ButtonMouseIn = on;
        s->ButtonMouseDown = on;
        if (on)
            RedrawTabs();
    }
    TPageControl::MouseDown(Button, Shift, X, Y);
}

void TbsSkinPageControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Closing runs the user's OnClose and OnAfterClose handlers, either of which may free this
    // control.
    TComponentGuard guard(this);
    bool on = false;
    if (TbsSkinCustomTabSheet* s = Button == mbLeft && !FHideTabs ? TrackCloseButton(X, Y, on) : nullptr) {
        // A release on the button that was pressed closes the page.
        const bool close = on && s->ButtonMouseDown;
        s->ButtonMouseIn = close;
        // Cleared before the page is closed, so the press is used up whether or not the handler
        // agrees.
        s->ButtonMouseDown = false;
        if (close) {
            RedrawTabs();
            CloseActivePage();
            if (!guard.Alive())
                return;
        }
    }
    TPageControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinPageControl::CMMouseLeave(TMessage& Message)
{
    // A point outside every tab makes the hot tab the former one and leaves no tab hot.
    TrackHotTab(-1, -1);
    const int selected = TabIndex();
    bool redraw = false;
    for (int page : {FOldActiveTab, FActiveTab}) {
        TTabSheet* p = page >= 0 && page < PageCount() ? Pages(page) : nullptr;
        if (!p || p->TabIndex() == selected)
            continue;
        if (TbsSkinCustomTabSheet* s = SkinSheet(page)) {
            s->ButtonMouseIn = false;
            s->ButtonMouseDown = false;
        }
        redraw = true;
    }
    FOldActiveTab = FActiveTab = -1;
    FOldActiveTabIndex = FActiveTabIndex = -1;
    if (redraw)
        RedrawTabs();
    TPageControl::CMMouseLeave(Message);
}

void TbsSkinPageControl::CloseActivePage()
{
    TTabSheet* page = ActivePage();
    // Without an active page there is nothing to close.
    if (!page)
        return;
    bool canClose = true;
    // The handler may free the page, the control or both, so each has its own guard.
    TComponentGuard guard(this), pageGuard(page);
    OnClose(page, canClose);
    if (!guard.Alive())
        return;
    if (canClose) {
        // A handler that freed the page itself and left canClose true still gets OnAfterClose;
        // just the work on the page is skipped.
        if (pageGuard.Alive()) {
            // Without FreeOnClose the page is merely hidden and stays among the pages, so it can
            // be shown again.
            page->SetTabVisible(false);
            // The page goes after the current message: the close may come from inside its own tab's
            // mouse handling.
            if (FFreeOnClose)
                page->ReleaseLater();
        }
        OnAfterClose(this);
        return;
    }
    // Refused: the button lets go once the mouse has left the control.
    if (!pageGuard.Alive() || !HandleAllocated())
        return;
    // The position is read afresh because the mouse may have moved while the handler ran, for
    // example during a question to the user.
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    if (!ClientRect().Contains(p)) {
        if (TbsSkinCustomTabSheet* s = dynamic_cast<TbsSkinCustomTabSheet*>(page)) {
            s->ButtonMouseIn = false;
            s->ButtonMouseDown = false;
        }
        RedrawTabs();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Messages

void TbsSkinPageControl::WndProc(TMessage& Message)
{
    if (CenteredOrOffset()) {
        switch (Message.Msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            TPageControl::WndProc(Message);
            // The system would refresh the tabs where it believes them to be, so the whole control
            // is redrawn when the focus changes.
            Invalidate();
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCHITTEST:
            // The system control believes its tabs start at the left edge. With a start of 80 a
            // click at x 100 is passed on as 20; y stays as it was. The changed x also reaches
            // MouseDown and MouseUp.
            Message.LParam = MAKELPARAM(GET_X_LPARAM(Message.LParam) - TabsStart(), HIWORD(uintptr_t(Message.LParam)));
            break;
        default: break;
        }
    }
    // Answered here in full, since the point is compared with the unmoved tab rectangles and the
    // inherited answer is not needed.
    if (Message.Msg == TCM_HITTEST) {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(Message.LParam);
        Message.Result = -1;
        if (!info)
            return;
        const int i = HitTestRaw(info->pt);
        info->flags = i == -1 ? TCHT_NOWHERE : TCHT_ONITEM;
        Message.Result = i;
        return;
    }
    // The inherited handling can run user code that frees this control, and the cases below read
    // its members.
    TComponentGuard guard(this);
    TPageControl::WndProc(Message);
    if (!guard.Alive())
        return;
    switch (Message.Msg) {
    case TCM_ADJUSTRECT:
        // A WParam of 0 asks for the display area of a given window area. The opposite question
        // keeps the system's answer.
        if (!Message.WParam && Message.LParam)
            AdjustDisplayRect(*reinterpret_cast<TRect*>(Message.LParam));
        break;
    case TCM_GETITEMRECT:
        // Tabs in the button styles keep the system's rectangle.
        if (Message.Result && Message.LParam && Style() == tsTabs)
            ShiftItemRect(*reinterpret_cast<TRect*>(Message.LParam));
        break;
    case WM_SIZE:
        if (!MultiLine() && !(ComponentState() & csDesigning))
            CheckTabScroller();
        break;
    case WM_MOUSEWHEEL: {
        if (!FMouseWheelSupport || !Focused() || !ActivePage())
            break;
        const int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
        // Turning the wheel towards the user gives a negative delta, such as -120, and moves to a
        // later page.
        const int step = delta < 0 ? 1 : -1;
        // The next page with a visible tab in the wheel's direction; nothing past the ends.
        for (int i = ActivePageIndex() + step; i >= 0 && i < PageCount(); i += step)
            if (Pages(i)->TabVisible()) {
                SetActivePage(Pages(i));
                break;
            }
        break;
    }
    default: break;
    }
}

void TbsSkinPageControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: {
        // Always the control's own painting, pages or not.
        if (Message.WParam) {
            // The caller supplied a device context, so the control draws into it without
            // BeginPaint and EndPaint.
            PaintWindow(HDC(Message.WParam));
            PaintControls(HDC(Message.WParam), nullptr);
            return;
        }
        // Tabs added, hidden or renamed since the last size change may now need the scroller, or no
        // longer need it.
        if (!MultiLine() && !(ComponentState() & csDesigning))
            CheckTabScroller();
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        if (!dc)
            return;
        // Ends the painting on every way out of this block, after the control and its children are
        // drawn.
        TScopeExit endPaint([&] { EndPaint(Handle(), &ps); });
        PaintWindow(dc);
        PaintControls(dc, nullptr);
        return;
    }
    case WM_ERASEBKGND:
        // Tells Windows the background is done. With a visible tab the erasing is left out, as
        // WM_PAINT draws the control itself.
        Message.Result = 1;
        if (PageHasVisibleTab())
            return;
        GetSkinData();
        if (FIndex == -1)
            TWinControl::Dispatch(Message);
        else
            PaintClientBackground(HDC(Message.WParam));
        // Set again because the inherited handling may have stored another result.
        Message.Result = 1;
        return;
    case WM_SIZE:
        // The entry is read first, since the inherited handling asks for the display area and
        // AdjustDisplayRect works with FIndex, SkinRect and ClRect.
        GetSkinData();
        TPageControl::Dispatch(Message);
        return;
    case WM_HSCROLL:
        TPageControl::Dispatch(Message);
        // The tabs are drawn by this control, so a scroll has to be followed by its own painting.
        Repaint();
        return;
    case TCM_SETCURSEL:
        TPageControl::Dispatch(Message);
        if (!(ComponentState() & csLoading))
            Invalidate();
        return;
    case SKINMSG_PARENT_BG_CHANGED:
        // The parent's background shows through just when the tab background is transparent;
        // otherwise its change does not matter here.
        if (FTabsBGTransparent)
            Repaint();
        return;
    case SKINMSG_PAINT_NC_TO_DC: Message.Result = SKINMSG_NC_PAINTED; return;
    default: TPageControl::Dispatch(Message);
    }
}

// Fills the control when no page has a visible tab, with the entry's background picture or,
// failing that, the client part of the frame.
void TbsSkinPageControl::PaintClientBackground(HDC DC)
{
    if (!DC)
        return;
    TBoundCanvas c(DC);
    const TRect client = Rect(0, 0, Width(), Height());
    TBitmap* source = BGPictureIndex >= 0 && FSD ? FSD->ActivePicture(BGPictureIndex) : nullptr;
    TBitmap tile;
    if (!source) {
        TRect src = ClRect;
        OffsetRect(src, SkinRect.Left, SkinRect.Top);
        if (!PartInside(Picture, src))
            return;
        tile.SetSize(src.Width(), src.Height());
        tile.Canvas()->CopyRect(Rect(0, 0, src.Width(), src.Height()), Picture->Canvas(), src);
        // The bitmap is declared outside this block so that it still exists when DrawTiles reads
        // it through source.
        source = &tile;
    }
    DrawTiles(&c, source, client, client, StretchEffect, StretchType);
}
