// The main menu bar: its objects (items, MDI child buttons) rebuilt from the main menu, the item layout
// with the fit check and the marker for hidden items, the whole bar composed into one bitmap in
// WM_ERASEBKGND, hover tracking by a polling timer, morph and animation timers that stop when idle, and
// the keyboard and mouse menu modes the form component drives.
#include <algorithm>
#include <cmath>

#include "bsReference.h"
#include "bsSkinForm_MenuBar.h"

namespace {

constexpr TColor FrameColor = TColor(0xB76B3B), PressedFill = TColor(0xE4BCA2), HotFill = TColor(0xF3D4C1);

// A part that sticks out of the picture is refused as a whole, not clipped, so a wrong skin entry
// leaves the part undrawn.
bool PartInPicture(TBitmap* Picture, const TRect& Part)
{
    return Picture && !Picture->Empty() && !RectIsEmpty(Part) && Part.Left >= 0 && Part.Top >= 0 &&
           Part.Right <= Picture->Width() && Part.Bottom <= Picture->Height();
}

// Negative sizes become 0, so callers can pass computed sizes and test Empty afterwards.
void SizeBitmap(TBitmap& B, int W, int H)
{
    B.SetPixelFormat(pf32bit);
    B.SetSize(std::max(W, 0), std::max(H, 0));
}

// The item's glyph: an image of its image list, else its bitmap.
bool ItemGlyph(TMenuItem* Item, int& W, int& H, bool& FromList)
{
    // The image list wins if the index lies within it; with an index outside, the item's own
    // bitmap is tried. When the result is false, W, H and FromList have not been set.
    TCustomImageList* il = Item ? Item->GetImageList() : nullptr;
    if (il && Item->ImageIndex() >= 0 && Item->ImageIndex() < il->Count()) {
        W = il->Width();
        H = il->Height();
        FromList = true;
        return true;
    }
    if (Item && Item->HasBitmap()) {
        W = Item->Bitmap()->Width();
        H = Item->Bitmap()->Height();
        FromList = false;
        return true;
    }
    return false;
}

// FromList must be the value ItemGlyph gave for the same item, as neither the image list nor the
// bitmap is checked again here.
void DrawItemGlyph(TCanvas* C, TMenuItem* Item, bool FromList, int X, int Y)
{
    if (FromList)
        Item->GetImageList()->Draw(C, X, Y, Item->ImageIndex(), Item->Enabled());
    else
        C->Draw(X, Y, Item->Bitmap());
}

// Pressed wins over hot for the fill, and both get the same border. With neither set, the part is
// a plain clBtnFace area without a frame.
void DefaultFrame(TCanvas* C, int W, int H, bool Pressed, bool Hot)
{
    C->Brush()->SetStyle(bsSolid);
    if (Pressed || Hot) {
        C->Brush()->SetColor(Pressed ? PressedFill : HotFill);
        C->FillRect(TRect{0, 0, W, H});
        C->Brush()->SetColor(FrameColor);
        C->FrameRect(TRect{0, 0, W, H});
    } else {
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(TRect{0, 0, W, H});
    }
}

// The built-in look of a menu-bar part at R of Cnvs: the frame (pressed or hot) at R's size, then
// Content(C, W, H) on it; nothing for an empty R.
template <class TContent>
void DrawDefaultPart(TCanvas* Cnvs, const TRect& R, bool Pressed, bool Hot, TContent Content)
{
    const int w = R.Width(), h = R.Height();
    if (w <= 0 || h <= 0)
        return;
    // The part is composed in a bitmap of its own, so Content can work from 0, 0, and the screen
    // gets the finished picture in one step.
    TBitmap b;
    SizeBitmap(b, w, h);
    TCanvas* c = b.Canvas();
    DefaultFrame(c, w, h, Pressed, Hot);
    Content(c, w, h);
    Cnvs->Draw(R.Left, R.Top, &b);
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsSkinMainMenu

TbsSkinMainMenu::~TbsSkinMainMenu()
{
    if (FSD)
        FSD->RemoveFreeNotification(this);
}

void TbsSkinMainMenu::SetSkinData(TbsSkinData* Value)
{
    if (FSD == Value)
        return;
    SetReference(this, FSD, Value);
}

void TbsSkinMainMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMainMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSD)
        FSD = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Objects

TbsMenuBarObject::TbsMenuBarObject(TbsSkinMainMenuBar* AParent, TbsDataSkinObject* AData) : Parent(AParent)
{
    // Without a skin entry the object keeps its default fields, and the derived classes then draw
    // the built-in look.
    if (!AData)
        return;
    IDName = AData->IDName;
    SkinRect = AData->SkinRect;
    ActiveSkinRect = AData->ActiveSkinRect;
    Morphing = AData->Morphing;
    MorphKind = AData->MorphKind;
    // DownRect starts as the active part. The button class replaces it with its own entry, while
    // the item class keeps a separate ItemDownRect for its pressed face.
    DownRect = AData->ActiveSkinRect;
    ObjectRect = SkinRect;
    if (TbsSkinData* sd = AParent->SkinData())
        Picture = sd->ActivePicture(AData->ActivePictureIndex);
    // With no active part there is nothing to fade to, so morphing is switched off.
    if (RectIsEmpty(ActiveSkinRect))
        Morphing = false;
}

// Holds the fade between 0 and 1 and snaps it to fifths. The tests elsewhere compare it with
// exactly 0 and 1, which repeated steps of 0.2 would otherwise miss by rounding. The negated
// comparison also turns a NaN into 0.
void TbsMenuBarObject::SetMorphKf(double Value)
{
    if (!(Value > 0))
        Value = 0;
    if (Value > 1)
        Value = 1;
    FMorphKf = std::nearbyint(Value * 5) / 5;
}

// The skin may ask for morphing, but it also needs a loaded skin with effects switched on. In tool
// bar mode with transparent items it is off.
bool TbsMenuBarObject::EnableMorphing() const
{
    TbsSkinData* sd = Parent->SkinData();
    return Morphing && sd && !sd->Empty && !(Parent->ToolBarMode() && Parent->ToolBarModeItemTransparent()) &&
           sd->EnableSkinEffects();
}

// There is still a way to go: up to 1 while active, down to 0 while not. A pressed object with a
// down part holds still, since that part is shown unblended.
bool TbsMenuBarObject::CanMorphing()
{
    return (!FDown || RectIsEmpty(DownRect)) && ((Active && FMorphKf < 1) || (!Active && FMorphKf > 0));
}

// One timer step. From 0 to 1 takes five of them, which at the 25 ms of MorphTimer is about an
// eighth of a second.
void TbsMenuBarObject::DoMorphing()
{
    SetMorphKf(FMorphKf + (Active ? 0.2 : -0.2));
    if (Parent->HandleAllocated())
        Draw(Parent->Canvas());
}

// With morphing nothing is drawn here: the timer is started, and its ticks draw the steps until
// the object has reached its end. Without it the new state is painted at once.
void TbsMenuBarObject::ReDraw()
{
    if (EnableMorphing())
        Parent->MorphTimer->SetEnabled(true);
    else
        Parent->RedrawObject(this);
}

void TbsMenuBarObject::MouseEnter()
{
    FMouseIn = true;
    Active = true;
    ReDraw();
}

void TbsMenuBarObject::MouseLeave()
{
    FMouseIn = false;
    Active = false;
    ReDraw();
}

void TbsMenuBarObject::DrawMorph(TCanvas* Cnvs, TBitmap* A, TBitmap* B)
{
    // The two faces are mixed pixel by pixel and so must have the same size. A missing or unequal
    // one leaves the old picture standing.
    if (A->Empty() || A->Width() != B->Width() || A->Height() != B->Height())
        return;
    std::unique_ptr<TbsEffectBmp> ea(TbsEffectBmp::CreateFromhWnd(A->Handle()));
    std::unique_ptr<TbsEffectBmp> eb(TbsEffectBmp::CreateFromhWnd(B->Handle()));
    // The first face carries the result and is the one drawn. The callers pass the normal face
    // first and the active one second, in line with FMorphKf running from 0 for normal to 1 for
    // active.
    ApplyMorph(ea.get(), MorphKind, eb.get(), FMorphKf);
    ea->Draw(Cnvs->Handle(), ObjectRect.Left, ObjectRect.Top);
}

// ---------------------------------------------------------------------------------------------------------
// MDI child buttons

TbsSkinMainMenuBarButton::TbsSkinMainMenuBarButton(TbsSkinMainMenuBar* AParent, TbsDataSkinMainMenuBarButton* AData)
    : TbsMenuBarObject(AParent, AData)
{
    // FSkinSupport is set only when an entry was found. Otherwise Draw takes the built-in look,
    // and on a bar without a skin CreateMDIChildButtons sets the command.
    if (AData) {
        Command = AData->Command;
        DownRect = AData->DownRect;
        FSkinSupport = true;
    }
}

void TbsSkinMainMenuBarButton::Draw(TCanvas* Cnvs)
{
    if (!FSkinSupport || !Picture) {
        DefaultDraw(Cnvs);
        return;
    }
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    auto copy = [&](const TRect& S) {
        if (PartInPicture(Picture, S))
            Cnvs->CopyRect(ObjectRect, Picture->Canvas(), S);
    };
    // The pressed face shows only while the pointer is over the button. A button held down and
    // left with the pointer goes back to its other faces, a sign that releasing there does
    // nothing.
    if (FDown && !RectIsEmpty(DownRect) && FMouseIn)
        copy(DownRect);
    else if (EnableMorphing() && ((Active && FMorphKf != 1) || (!Active && FMorphKf != 0))) {
        TBitmap a, b;
        SizeBitmap(a, w, h);
        SizeBitmap(b, w, h);
        if (PartInPicture(Picture, SkinRect))
            a.Canvas()->CopyRect(TRect{0, 0, w, h}, Picture->Canvas(), SkinRect);
        if (PartInPicture(Picture, ActiveSkinRect))
            b.Canvas()->CopyRect(TRect{0, 0, w, h}, Picture->Canvas(), ActiveSkinRect);
        // Both faces are stretched to the button's present size first, so they match in size as
        // DrawMorph requires.
        DrawMorph(Cnvs, &a, &b);
    } else
        copy(Active && !RectIsEmpty(ActiveSkinRect) ? ActiveSkinRect : SkinRect);
}

void TbsSkinMainMenuBarButton::DefaultDraw(TCanvas* Cnvs)
{
    const bool pressed = FDown && FMouseIn;
    DrawDefaultPart(Cnvs, ObjectRect, pressed, FMouseIn && !pressed, [&](TCanvas* c, int w, int h) {
        // A pressed glyph is shifted by one pixel to the right and down.
        const int x = w / 2 - 5 + (pressed ? 1 : 0), y = h / 2 - 4 + (pressed ? 1 : 0);
        const TColor color = Enabled ? clBtnText : clBtnShadow;
        switch (Command) {
        case cmClose: DrawCloseGlyph(c, x, y, color); break;
        case cmMaximize: DrawRestoreGlyph(c, x, y, color); break;
        case cmMinimize: DrawMinimizeGlyph(c, x, y, color); break;
        case cmSysMenu: DrawSysMenuGlyph(c, x, y, color); break;
        default: break;
        }
    });
}

// A held button gets the pointer back while it has the capture. The system menu button just notes
// it, as its menu is open; a morphing one is painted at once instead of starting a fade.
void TbsSkinMainMenuBarButton::MouseEnter()
{
    if (FDown && Command == cmSysMenu) {
        FMouseIn = Active = true;
    } else if (FDown && EnableMorphing()) {
        FMouseIn = Active = true;
        Parent->RedrawObject(this);
    } else
        TbsMenuBarObject::MouseEnter();
}

void TbsSkinMainMenuBarButton::MouseLeave()
{
    if (FDown && Command == cmSysMenu) {
        // The fade is put at its active end without drawing. When the menu closes,
        // ReleaseSysMenuButton starts the timer and the button fades out from there.
        if (EnableMorphing())
            FMorphKf = 1;
        Active = FMouseIn = false;
    } else if (FDown && EnableMorphing()) {
        FMouseIn = Active = false;
        Parent->RedrawObject(this);
    } else
        TbsMenuBarObject::MouseLeave();
}

// The system menu button acts on the press, the others on the release. The FDown test ignores a
// second press while its menu is still open.
void TbsSkinMainMenuBarButton::MouseDown(int, int, TMouseButton Button)
{
    if (!Enabled || Button != mbLeft || FDown)
        return;
    FDown = true;
    if (EnableMorphing() && !RectIsEmpty(DownRect))
        FMorphKf = 1;
    Parent->RedrawObject(this);
    if (Command == cmSysMenu)
        DoCommand();
}

// The system menu button is left pressed here, because ReleaseSysMenuButton lets it go when the
// menu closes.
void TbsSkinMainMenuBarButton::MouseUp(int, int, TMouseButton Button)
{
    if (!Enabled || Button != mbLeft || Command == cmSysMenu)
        return;
    FDown = false;
    Parent->RedrawObject(this);
    if (EnableMorphing())
        ReDraw();
    // A button released with the pointer elsewhere is no longer active and does nothing. The
    // command comes last, because restoring the child can lead to RemoveMDIChildButtons, which
    // destroys this button.
    if (Active)
        DoCommand();
}

// A double click on the system menu button closes the maximized child. The first click has already
// opened the menu, so that is taken down before the form closes.
void TbsSkinMainMenuBarButton::DblClick()
{
    if (Command != cmSysMenu)
        return;
    TbsSkinForm* child = GetMaximizedMDIChildSkinForm();
    TbsSkinForm* f = Parent->bsSkinForm();
    if (!child || !f)
        return;
    f->SkinMenu->Hide();
    f->SkinMenuClose();
    child->FForm->Close();
}

// The child is looked up at the moment of the command and not stored, so the button acts on
// whichever child is maximized then.
void TbsSkinMainMenuBarButton::DoCommand()
{
    TbsSkinForm* c = GetMaximizedMDIChildSkinForm();
    if (!c)
        return;
    switch (Command) {
    case cmClose: c->FForm->Close(); break;
    // The buttons belong to a child that is maximized already, so cmMaximize restores it;
    // DefaultDraw accordingly gives it the restore glyph.
    case cmMaximize: c->SetWindowState(wsNormal); break;
    case cmMinimize: c->SetWindowState(wsMinimized); break;
    case cmSysMenu: {
        TbsSkinForm* f = Parent->bsSkinForm();
        if (!f)
            return;
        Parent->Repaint();
        const TPoint o = Parent->ClientToScreen(TPoint{0, 0});
        // The popup wants the button's place on the screen, so the bar's origin is added to all
        // four edges.
        const TRect r{ObjectRect.Left + o.X, ObjectRect.Top + o.Y, ObjectRect.Right + o.X, ObjectRect.Bottom + o.Y};
        TMenuItem* items = c->GetSystemMenuItems();
        f->SkinMenuOpen();
        f->SkinMenu->Popup(Parent, f->MenusSkinData() ? f->MenusSkinData() : f->SkinData(), 0, r, items,
                           Parent->PopupToUp());
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Items

TbsSkinMainMenuBarItem::TbsSkinMainMenuBarItem(TbsSkinMainMenuBar* AParent, TbsDataSkinMainMenuBarItem* AData)
    : TbsMenuBarObject(AParent, AData)
{
    if (AData) {
        FSkinSupport = true;
        FontName = AData->FontName;
        FontHeight = AData->FontHeight;
        FontStyle = AData->FontStyle;
        UnEnabledFontColor = AData->UnEnabledFontColor;
        FontColor = AData->FontColor;
        ActiveFontColor = AData->ActiveFontColor;
        DownFontColor = AData->DownFontColor;
        TextRct = AData->TextRct;
        ItemDownRect = AData->DownRect;
        LO = AData->ItemLO;
        RO = AData->ItemRO;
        StretchEffect = AData->StretchEffect;
        AnimateSkinRect = AData->AnimateSkinRect;
        FrameCount = AData->FrameCount;
        AnimateInterval = AData->AnimateInterval;
        InActiveAnimation = AData->InActiveAnimation;
        // A skin without a pressed part gets the active one, and without that the normal one, so a
        // pressed item has a face to draw.
        if (RectIsEmpty(ItemDownRect))
            ItemDownRect = RectIsEmpty(ActiveSkinRect) ? SkinRect : ActiveSkinRect;
        if (RectIsEmpty(ActiveSkinRect))
            Morphing = false;
    }
    OldEnabled = Enabled;
    FShown = true;
    CurrentFrame = 0;
}

bool TbsSkinMainMenuBarItem::EnableAnimation() const
{
    TbsSkinData* sd = Parent->SkinData();
    // Frames are cut by the count and stepped by the interval: both must be positive.
    return !RectIsEmpty(AnimateSkinRect) && FrameCount >= 1 && AnimateInterval >= 1 && sd && !sd->Empty &&
           !Parent->ToolBarMode() && sd->EnableSkinEffects();
}

void TbsSkinMainMenuBarItem::SetItemFont(TFont* F)
{
    if (Parent->UseSkinFont() && FSkinSupport) {
        F->SetName(FontName);
        F->SetStyle(FontStyle);
        F->SetHeight(FontHeight);
    } else
        F->Assign(Parent->DefItemFont());
    // The character set is applied after either font: the skin's resource strings decide it if
    // there are any, else the default item font.
    TbsSkinData* sd = Parent->SkinData();
    F->SetCharset(sd && sd->ResourceStrData() ? sd->ResourceStrData()->CharSet() : Parent->DefItemFont()->Charset());
}

UINT TbsSkinMainMenuBarItem::TitleFlags() const
{
    // Accelerators are underlined only in menu mode.
    return DT_CENTER | DT_VCENTER | (Parent->MenuActive ? 0 : DT_HIDEPREFIX);
}

int TbsSkinMainMenuBarItem::MeasureTitle(TFont* F)
{
    // The small bitmap only provides a canvas to measure on. DT_CALCRECT computes the rectangle
    // without drawing, so the bar need not have a window yet.
    TBitmap m;
    SizeBitmap(m, 1, 1);
    m.Canvas()->Font()->Assign(F);
    TRect r{0, 0, 0, 0};
    DrawWideText(m.Canvas(), MenuItem ? MenuItem->Caption() : std::string(), r, DT_CALCRECT | DT_CENTER);
    return r.Width();
}

bool TbsSkinMainMenuBarItem::PlaceItem(int TextWidth)
{
    // Left: the right edge of the nearest item before this one, else the items area's left.
    int left = 0;
    // The items form a chain: each starts where the one before it ended, so they must be placed in
    // list order. The buttons in the list are skipped, because CalcItemsRect has already taken
    // their room off NewItemsRect.
    for (int i = 0; i < Parent->ObjectCount(); ++i) {
        TbsMenuBarObject* o = Parent->Objects(i);
        if (o == this)
            break;
        if (Parent->ItemOf(o))
            left = o->ObjectRect.Right;
    }
    if (left == 0)
        left = Parent->NewItemsRect.Left;
    int gw = 0, gh = 0;
    bool fromList = false;
    const int glyph = ItemGlyph(MenuItem, gw, gh, fromList) ? gw + 5 : 0;
    const int top = Parent->NewItemsRect.Top;
    if (FSkinSupport) {
        // The skin's text area is exchanged for the real text width and the margins stay. A part
        // 60 wide with text from 10 to 50 and a caption of 80 gives 60 + 10 + 80 - 50 + 2 = 102; a
        // glyph 16 wide adds 21.
        const int right = left + (SkinRect.Width() + TextRct.Left + TextWidth - TextRct.Right + 2) + glyph;
        const int bottom = Parent->UseSkinSize() ? top + SkinRect.Height() : Parent->NewItemsRect.Bottom;
        ObjectRect = TRect{left, top, right, bottom};
    } else
        ObjectRect = TRect{left, top, left + TextWidth + 12 + glyph, Parent->NewItemsRect.Bottom};
    // With the marker in use, the last 5 pixels are kept free for it, the same width that
    // GetMarkerRect takes.
    const int limit = Parent->NewItemsRect.Right - (Parent->ScrollMenu() ? 5 : 0);
    // An item that does not fit keeps its rectangle, so the next one starts beyond the limit and
    // is hidden as well. Hidden items thus form the tail of the list.
    if (ObjectRect.Right > limit) {
        Parent->Scroll = true;
        // The enabled state is saved only at the change from shown to hidden. Saving it on each
        // paint would overwrite it with the false set here. Being disabled also keeps a hidden
        // item from being hit by the mouse.
        if (FShown) {
            OldEnabled = Enabled;
            Enabled = false;
            FShown = false;
        }
        return false;
    }
    if (!FShown) {
        FShown = true;
        Enabled = OldEnabled;
    }
    return true;
}

// N counts from 1. A strip higher than the normal part is cut from top to bottom, any other from
// left to right. With 4 frames in a strip 80 high and a normal part 20 high, frame 3 covers 40 to
// 60.
TRect TbsSkinMainMenuBarItem::FrameRect(int N) const
{
    const TRect& a = AnimateSkinRect;
    if (a.Height() > SkinRect.Height()) {
        const int h = a.Height() / FrameCount;
        return TRect{a.Left, a.Top + h * (N - 1), a.Right, a.Top + h * N};
    }
    const int w = a.Width() / FrameCount;
    return TRect{a.Left + w * (N - 1), a.Top, a.Left + w * N, a.Bottom};
}

void TbsSkinMainMenuBarItem::DrawItemFace(TBitmap* B, const TRect& S, bool A)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    SizeBitmap(*B, w, h);
    if (!Picture)
        return;
    // The stretch effect of the entry applies to the active look only; the normal face is composed
    // without it.
    const bool stretch = A ? StretchEffect : false;
    TCanvas* c = B->Canvas();
    if (Parent->ItemTransparent && (S == SkinRect || (!Parent->UseSkinSize() && !A))) {
        if (Parent->HandleAllocated())
            c->CopyRect(TRect{0, 0, w, h}, Parent->Canvas(), ObjectRect);
    } else if (Parent->UseSkinSize()) {
        if (PartInPicture(Picture, S))
            ComposeHorzSkinImage(LO, RO, B, Picture, S, w, 0, stretch);
    } else if (PartInPicture(Picture, S)) {
        const int sw = S.Width(), sh = S.Height();
        // With a free height the part is stretched both ways. A quarter at the top and at the
        // bottom is kept outside the stretched middle: for a part 20 high the middle runs from 5
        // to 15.
        ComposeStretchedSkinImage(B, Picture, S, TRect{LO, sh / 4, sw - RO, sh - sh / 4}, true);
    }
    if (B->Empty())
        return;
    c->Brush()->SetStyle(bsClear);
    SetItemFont(c->Font());
    // Pressed wins over active, and active over the enabled state, so the colour for a disabled
    // menu item shows only on the normal face.
    c->Font()->SetColor(FDown ? DownFontColor
                              : A ? ActiveFontColor : MenuItem && MenuItem->Enabled() ? FontColor : UnEnabledFontColor);
    TRect t = TextRct;
    int gw = 0, gh = 0;
    bool fromList = false;
    if (ItemGlyph(MenuItem, gw, gh, fromList)) {
        DrawItemGlyph(c, MenuItem, fromList, t.Left + 2, h / 2 - gh / 2);
        // The title moves right by the glyph's width plus 5, the same amount PlaceItem added to
        // the item's width.
        t.Left += gw + 5;
    }
    const std::string caption = MenuItem ? MenuItem->Caption() : std::string();
    TRect m = t;
    DrawWideText(c, caption, m, DT_CALCRECT | DT_CENTER);
    t.Right = m.Right + 2;
    t.Bottom = m.Bottom;
    // The text rows of the skin fit the skin's own height only. With a free height the title is
    // centred: in an item 30 high, text 13 high runs from 9 to 22.
    if (!Parent->UseSkinSize()) {
        const int th = m.Height();
        t.Top = h / 2 - th / 2;
        t.Bottom = t.Top + th;
    }
    // A handler of the menu item replaces the title alone; the face and the glyph are already on
    // the canvas by then.
    if (MenuItem && MenuItem->OnDrawItem.Assigned())
        MenuItem->OnDrawItem(this, c, t, A);
    else
        DrawWideText(c, caption, t, TitleFlags());
}

void TbsSkinMainMenuBarItem::DrawToolFace(TBitmap* B, bool A, bool P)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    SizeBitmap(*B, w, h);
    TbsSkinData* sd = Parent->SkinData();
    // In tool bar mode the look comes from the skin's entry for a resizable tool button and not
    // from the menu item's own parts.
    const int idx = sd ? sd->GetControlIndex("resizetoolbutton") : -1;
    auto* e = idx >= 0 ? dynamic_cast<TbsDataSkinButtonControl*>(sd->CtrlList->Items(idx)) : nullptr;
    TBitmap* pic = e ? sd->ActivePicture(e->PictureIndex) : nullptr;
    if (!e || !pic)
        return;
    const TRect normal = e->SkinRect;
    // A missing active part falls back to the normal one and a missing pressed part to the active
    // one, so compose gets a usable rectangle.
    const TRect active = RectIsEmpty(e->ActiveSkinRect) ? normal : e->ActiveSkinRect;
    const TRect pressed = RectIsEmpty(e->DownSkinRect) ? active : e->DownSkinRect;
    TCanvas* c = B->Canvas();
    // The amount by which the item exceeds the skin part. Points on the right move by dw and those
    // at the bottom by dh: a part 40 wide drawn 100 wide moves its right corners by 60, and the
    // corners themselves keep their size.
    const int dw = w - normal.Width(), dh = h - normal.Height();
    auto compose = [&](const TRect& S) {
        const TPoint nrt{e->RTPoint.X + dw, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dh},
            nrb{e->RBPoint.X + dw, e->RBPoint.Y + dh};
        const TRect ncl{e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dw, e->ClRect.Bottom + dh};
        ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, B,
                         pic, S, w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                         e->StretchEffect, e->StretchType);
    };
    if (P)
        compose(pressed);
    else if (A)
        compose(active);
    else if (Parent->ToolBarModeItemTransparent()) {
        if (Parent->HandleAllocated())
            c->CopyRect(TRect{0, 0, w, h}, Parent->Canvas(), ObjectRect);
    } else
        compose(normal);
    c->Brush()->SetStyle(bsClear);
    if (Parent->UseSkinFont()) {
        c->Font()->SetName(e->FontName);
        c->Font()->SetStyle(e->FontStyle);
        c->Font()->SetHeight(e->FontHeight);
    } else
        c->Font()->Assign(Parent->DefItemFont());
    c->Font()->SetCharset(sd->ResourceStrData() ? sd->ResourceStrData()->CharSet() : Parent->DefItemFont()->Charset());
    c->Font()->SetColor(P   ? e->DownFontColor
                        : A ? e->ActiveFontColor
                            : MenuItem && MenuItem->Enabled() ? e->FontColor : UnEnabledFontColor);
    TRect t{e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dw, e->ClRect.Bottom + dh};
    int gw = 0, gh = 0;
    bool fromList = false;
    if (ItemGlyph(MenuItem, gw, gh, fromList)) {
        DrawItemGlyph(c, MenuItem, fromList, t.Left + 2, t.Top + t.Height() / 2 - gh / 2);
        t.Left += gw + 5;
    }
    const std::string caption = MenuItem ? MenuItem->Caption() : std::string();
    // The rectangle starts with no height, so the measured height is that of the text alone.
    TRect m{t.Left, t.Top, t.Right, t.Top};
    DrawWideText(c, caption, m, DT_CALCRECT | DT_CENTER);
    TRect title{t.Left, t.Top, t.Right, t.Top + m.Height()};
    if (!Parent->UseSkinSize()) {
        title.Top = h / 2 - m.Height() / 2;
        title.Bottom = title.Top + m.Height();
    }
    if (MenuItem && MenuItem->OnDrawItem.Assigned())
        MenuItem->OnDrawItem(this, c, title, A);
    else
        DrawWideText(c, caption, title, TitleFlags());
}

void TbsSkinMainMenuBarItem::Draw(TCanvas* Cnvs)
{
    if (!FSkinSupport) {
        DefaultDraw(Cnvs);
        return;
    }
    // An entry without a face or a text area can be neither measured nor drawn. The item leaves
    // before PlaceItem and so claims no room either.
    if (RectIsEmpty(SkinRect) || RectIsEmpty(TextRct))
        return;
    TBitmap m;
    SizeBitmap(m, 1, 1);
    SetItemFont(m.Canvas()->Font());
    // Layout is part of drawing: the item works out its rectangle anew each time, and one that
    // does not fit stops here. This is why the bar draws its objects in list order.
    if (!PlaceItem(MeasureTitle(m.Canvas()->Font())))
        return;
    if (ObjectRect.Width() <= 0 || ObjectRect.Height() <= 0)
        return;
    const bool toolBar = Parent->ToolBarMode();
    TBitmap b;
    auto normalFace = [&](TBitmap* B) {
        if (toolBar)
            DrawToolFace(B, false, false);
        else
            DrawItemFace(B, SkinRect, false);
    };
    auto activeFace = [&](TBitmap* B) {
        if (toolBar)
            DrawToolFace(B, true, false);
        else
            DrawItemFace(B, RectIsEmpty(ActiveSkinRect) ? SkinRect : ActiveSkinRect, true);
    };
    // The faces go by rank: pressed first, then a running animation frame, then the plain normal
    // or active face, and the blend last. A frame number of 0 or FrameCount + 1 lies outside the
    // animation and falls through to the plain face.
    if (FDown) {
        if (toolBar)
            DrawToolFace(&b, true, true);
        else
            DrawItemFace(&b, ItemDownRect, true);
    } else if (EnableAnimation() && CurrentFrame >= 1 && CurrentFrame <= FrameCount)
        DrawItemFace(&b, FrameRect(CurrentFrame), true);
    else if (!EnableMorphing() || (Active && FMorphKf == 1) || (!Active && FMorphKf == 0)) {
        if (Active)
            activeFace(&b);
        else
            normalFace(&b);
    } else {
        TBitmap a;
        normalFace(&b);
        activeFace(&a);
        // The normal face is in b and the active one in a. DrawMorph paints the blend itself, so
        // the common drawing at the end is skipped.
        DrawMorph(Cnvs, &b, &a);
        return;
    }
    if (!b.Empty())
        Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

// The same path without a skin: the font is chosen, the item is placed, then the built-in part is
// drawn. The measuring font is also the drawing font, so the width PlaceItem reserved suits the
// caption.
void TbsSkinMainMenuBarItem::DefaultDraw(TCanvas* Cnvs)
{
    TFont font;
    font.Assign(Parent->DefItemFont());
    TbsSkinData* sd = Parent->SkinData();
    if (sd && sd->ResourceStrData())
        font.SetCharset(sd->ResourceStrData()->CharSet());
    if (!PlaceItem(MeasureTitle(&font)))
        return;
    DrawDefaultPart(Cnvs, ObjectRect, FDown, FMouseIn && !FDown, [&](TCanvas* c, int w, int h) {
        c->Font()->Assign(&font);
        c->Brush()->SetStyle(bsClear);
        const std::string caption = MenuItem ? MenuItem->Caption() : std::string();
        TRect m{0, 0, 0, 0};
        DrawWideText(c, caption, m, DT_CALCRECT | DT_CENTER);
        const int th = m.Height();
        TRect t{0, h / 2 - th / 2, w, h / 2 - th / 2 + th};
        int gw = 0, gh = 0;
        bool fromList = false;
        if (ItemGlyph(MenuItem, gw, gh, fromList)) {
            const int y = fromList && !Parent->UseSkinSize() ? h / 2 - gh / 2 : t.Top + th / 2 - gh / 2;
            DrawItemGlyph(c, MenuItem, fromList, 2, y);
            t.Left += gw + 5;
        }
        if (MenuItem && MenuItem->OnDrawItem.Assigned())
            MenuItem->OnDrawItem(this, c, t, Active);
        else
            DrawWideText(c, caption, t, TitleFlags());
    });
}

// An animated item is left to AnimateTimer, which steps and draws it. The timer is shared by the
// whole bar, so the item redrawn last sets the pace.
void TbsSkinMainMenuBarItem::ReDraw()
{
    if (EnableAnimation()) {
        TTimer* t = Parent->AnimateTimer;
        if (int(t->Interval()) != AnimateInterval)
            t->SetInterval(UINT(AnimateInterval));
        t->SetEnabled(true);
    } else
        TbsMenuBarObject::ReDraw();
}

void TbsSkinMainMenuBarItem::MouseEnter()
{
    // Another item's menu is open: this item takes it over, without the hover event.
    for (int i = 0; i < Parent->ObjectCount(); ++i) {
        TbsSkinMainMenuBarItem* other = Parent->ItemOf(Parent->Objects(i));
        if (other && other != this && other->FDown) {
            // The old item lets go first, so that no two items are pressed. The click handler runs
            // before the menu opens and can still change its items; it can also destroy the bar,
            // hence the guard.
            other->SetDown(false);
            Active = FMouseIn = true;
            if (EnableMorphing())
                FMorphKf = 1;
            TComponentGuard bar(Parent);
            if (MenuItem && MenuItem->OnClick.Assigned())
                MenuItem->OnClick(Parent);
            if (!bar.Alive())
                return;
            SetDown(true);
            return;
        }
    }
    // An item made hot from the keyboard is not under the pointer and gets no leave by itself. It
    // is left here, so that one item at a time is hot.
    for (int i = 0; i < Parent->ObjectCount(); ++i) {
        TbsSkinMainMenuBarItem* other = Parent->ItemOf(Parent->Objects(i));
        if (other && other != this && other->Active) {
            other->MouseLeave();
            break;
        }
    }
    FMouseIn = Active = true;
    ReDraw();
    if (MenuItem) {
        Parent->OnItemMouseEnter(MenuItem);
        // The bar takes over the item's hint, and only when it differs.
        if (Parent->Hint() != MenuItem->Hint())
            Parent->SetHint(MenuItem->Hint());
    }
}

void TbsSkinMainMenuBarItem::MouseLeave()
{
    Active = FMouseIn = false;
    // An item whose animation does not run backwards returns to its normal face at once. One with
    // InActiveAnimation is stepped back frame by frame by the timer that ReDraw starts.
    if (EnableAnimation() && !InActiveAnimation) {
        CurrentFrame = 0;
        if (Parent->HandleAllocated())
            Draw(Parent->Canvas());
    }
    if (EnableMorphing() && FDown)
        FMorphKf = 0;
    ReDraw();
    if (MenuItem)
        Parent->OnItemMouseLeave(MenuItem);
}

void TbsSkinMainMenuBarItem::MouseDown(int, int, TMouseButton Button)
{
    TbsSkinForm* f = Parent->bsSkinForm();
    if (!Enabled || !f || Button != mbLeft || !MenuItem)
        return;
    if (MenuItem->Count() > 0) {
        // Menu mode is switched on before the repaint, because TitleFlags underlines the
        // accelerators only then.
        Parent->MenuActive = true;
        Parent->Repaint();
        TComponentGuard bar(Parent);
        if (MenuItem->OnClick.Assigned())
            MenuItem->OnClick(Parent);
        // The click handler may have destroyed the bar, and SetDown would then work on a dead
        // parent.
        if (bar.Alive())
            SetDown(true);
        return;
    }
    // An item without a submenu is a plain command. Menu mode is ended first and the command goes
    // out last, as its handler may change the menu or close the form.
    if (f->InMainMenu)
        f->ExitMainMenu();
    f->InMenu = false;
    if (EnableMorphing())
        ReDraw();
    else
        Parent->RedrawObject(this);
    if (TMenu* menu = MenuItem->GetParentMenu())
        menu->DispatchCommand(MenuItem->Command());
}

// Pressing an item also opens its menu; letting go only changes the look, and the menu itself is
// not closed here.
void TbsSkinMainMenuBarItem::SetDown(bool Value)
{
    if (Value) {
        FDown = true;
        FMorphKf = 1;
        Parent->RedrawObject(this);
        TbsSkinForm* f = Parent->bsSkinForm();
        // PopupItemMenu sets InMainMenu, so the event comes at the start and not again when the
        // user moves from one open menu to the next. EnterMenuMode sets the flag and raises the
        // event itself.
        if (f && !f->InMainMenu && f->OnMainMenuEnter.Assigned()) {
            TComponentGuard bar(Parent);
            f->OnMainMenuEnter(Parent);
            if (!bar.Alive())
                return;
        }
        PopupItemMenu();
        return;
    }
    FDown = false;
    Active = false;
    if (EnableAnimation()) {
        if (InActiveAnimation) {
            // One past the last frame, so that the first tick steps back onto it. With 4 frames
            // the item starts at 5 and shows 4, 3, 2, 1 and then its normal face.
            CurrentFrame = FrameCount + 1;
            ReDraw();
            return;
        }
        CurrentFrame = 0;
    } else if (EnableMorphing()) {
        // The item was pressed, so the fade out begins at the fully active end.
        FMorphKf = 1;
        ReDraw();
        return;
    }
    Parent->RedrawObject(this);
}

// The popup gets the item's rectangle in screen coordinates. InMainMenu is set before the menu
// appears, which marks it as opened from the bar.
void TbsSkinMainMenuBarItem::PopupItemMenu()
{
    TbsSkinForm* f = Parent->bsSkinForm();
    if (!f || !MenuItem)
        return;
    const TPoint o = Parent->ClientToScreen(TPoint{0, 0});
    const TRect r{ObjectRect.Left + o.X, ObjectRect.Top + o.Y, ObjectRect.Right + o.X, ObjectRect.Bottom + o.Y};
    f->SkinMenuOpen();
    f->InMainMenu = true;
    f->SkinMenu->Popup(nullptr, Parent->SkinData(), 0, r, MenuItem, Parent->PopupToUp());
}

// ---------------------------------------------------------------------------------------------------------
// The bar

TbsSkinMainMenuBar::TbsSkinMainMenuBar(TComponent* AOwner) : TbsSkinControl(AOwner), FDefItemFont(new TFont)
{
    // The bar paints itself in WM_ERASEBKGND: every invalidation must erase.
    SetControlStyle(ControlStyle() & ~csOpaque);
    SetAlign(alTop);
    SetHeight(22);
    // The timers belong to the bar and start switched off, so an idle bar costs nothing.
    // MouseTimer is started by mouse and update events, the other two by the ReDraw methods.
    auto makeTimer = [this](UINT Interval, void (TbsSkinMainMenuBar::*Tick)(TObject*)) {
        auto* t = new TTimer(this);
        t->SetEnabled(false);
        t->SetInterval(Interval);
        t->SetOnTimer(TNotifyEvent(this, Tick));
        return t;
    };
    MouseTimer = makeTimer(50, &TbsSkinMainMenuBar::MouseTimerTick);
    MorphTimer = makeTimer(25, &TbsSkinMainMenuBar::MorphTimerTick);
    AnimateTimer = makeTimer(25, &TbsSkinMainMenuBar::AnimateTimerTick);
    FDefItemFont->SetName("Tahoma");
    FDefItemFont->SetStyle(TFontStyles());
    FDefItemFont->SetHeight(13);
    FDefItemFont->SetColor(clBtnText);
    FSkinDataName = "mainmenubar";
}

// The objects go first because they point back to the bar, and the form's component is told to
// forget it, unless that already has another bar.
TbsSkinMainMenuBar::~TbsSkinMainMenuBar()
{
    ClearObjects();
    if (BSF && BSF->MainMenuBar() == this)
        BSF->SetMainMenuBar(nullptr);
    delete FDefItemFont;
}

bool TbsSkinMainMenuBar::AcceptsEntry(TbsDataSkinControl* Entry) const
{
    return dynamic_cast<TbsDataSkinMainMenuBar*>(Entry) != nullptr;
}

void TbsSkinMainMenuBar::GetSkinData()
{
    TbsSkinControl::GetSkinData();
    // The picture is cleared before the entry is looked for. If the new skin has none, PaintBar
    // sees no picture and takes the plain look instead of using the old one.
    Picture = nullptr;
    auto* e = FIndex != -1 ? dynamic_cast<TbsDataSkinMainMenuBar*>(FSD->CtrlList->Items(FIndex)) : nullptr;
    if (!e)
        return;
    SkinRect = e->SkinRect;
    ItemsRect = e->ItemsRect;
    MenuBarItem = e->MenuBarItem;
    CloseButton = e->CloseButton;
    MaxButton = e->MaxButton;
    MinButton = e->MinButton;
    SysMenuButton = e->SysMenuButton;
    TrackMarkColor = e->TrackMarkColor;
    TrackMarkActiveColor = e->TrackMarkActiveColor;
    StretchEffect = e->StretchEffect;
    ItemTransparent = e->ItemTransparent;
    Picture = FSD->ActivePicture(e->PictureIndex);
}

// The objects hold pointers to pictures of the present skin, so they must be gone before its data
// changes. ChangeSkinData builds them again.
void TbsSkinMainMenuBar::BeforeChangeSkinData()
{
    FSkinSupport = false;
    TbsSkinControl::BeforeChangeSkinData();
    ClearObjects();
}

void TbsSkinMainMenuBar::ChangeSkinData()
{
    // The entry is read first, since CreateMenu needs the item and button names from it and the
    // height comes from its SkinRect.
    GetSkinData();
    FSkinSupport = FIndex != -1;
    CreateMenu();
    if (FSkinSupport && FUseSkinSize)
        SetHeight(SkinRect.Height());
    else if (FDefaultHeight > 0)
        SetHeight(FDefaultHeight);
    Repaint();
}

// With the skin's own size in use, the requested height is replaced by the skin's. The skin data
// is read again first, so the height is not taken from an earlier entry.
void TbsSkinMainMenuBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    GetSkinData();
    if (FIndex != -1 && FUseSkinSize)
        AHeight = SkinRect.Height();
    TbsSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    Repaint();
}

void TbsSkinMainMenuBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The bar's items point to the menu's items, so they are dropped as soon as either menu goes.
    // Keeping them would leave dangling pointers for the next paint.
    if (AComponent == FMainMenu) {
        FMainMenu = nullptr;
        ClearObjects();
    }
    if (AComponent == FMergeMenu) {
        FMergeMenu = nullptr;
        ClearObjects();
    }
    if (AComponent == BSF)
        BSF = nullptr;
}

void TbsSkinMainMenuBar::SetMainMenu(TMainMenu* Value)
{
    SetReference(this, FMainMenu, Value);
    CreateMenu();
    Repaint();
}

// Only the reference changes here. Merge and UnMerge rebuild the objects afterwards through
// UpDateItems.
void TbsSkinMainMenuBar::SetMergeMenu(TMainMenu* Value) { SetReference(this, FMergeMenu, Value); }

// The link runs both ways. The old form's component is released first, and BSF is set before the
// new one is told, so a call back into this setter with the same value returns at once.
void TbsSkinMainMenuBar::SetbsSkinForm(TbsSkinForm* Value)
{
    if (BSF == Value)
        return;
    if (BSF) {
        BSF->RemoveFreeNotification(this);
        if (BSF->MainMenuBar() == this)
            BSF->SetMainMenuBar(nullptr);
    }
    BSF = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->SetMainMenuBar(this);
    }
}

void TbsSkinMainMenuBar::SetDefItemFont(TFont* Value)
{
    FDefItemFont->Assign(Value);
    if (FIndex == -1)
        Repaint();
}

void TbsSkinMainMenuBar::SetDefaultWidth(int Value)
{
    // The value is kept in any case but applied only without a skin entry.
    FDefaultWidth = Value;
    if (FIndex == -1 && Value > 0)
        SetWidth(Value);
}

void TbsSkinMainMenuBar::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    if (FIndex == -1 && Value > 0)
        SetHeight(Value);
}

void TbsSkinMainMenuBar::SetToolBarMode(bool Value)
{
    FToolBarMode = Value;
    Repaint();
}

void TbsSkinMainMenuBar::SetToolBarModeItemTransparent(bool Value)
{
    FToolBarModeItemTransparent = Value;
    Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Objects from the menu

void TbsSkinMainMenuBar::ClearObjects()
{
    // The three indices point into the list and must not outlive it. ButtonsCount goes to 0 as
    // well, because CalcItemsRect uses it to find the buttons at the front.
    ObjectList.clear();
    ButtonsCount = 0;
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

// A menu merged by hand takes precedence. Otherwise the first TMainMenu among the components of
// the active MDI child is used, and null means that the main menu stands alone.
TMainMenu* TbsSkinMainMenuBar::GetChildMainMenu()
{
    if (FMergeMenu)
        return FMergeMenu;
    TForm* main = Application ? Application->MainForm() : nullptr;
    TbsSkinForm* child = GetActiveMDIChildSkinForm();
    if (!main || !child || !child->FForm)
        return nullptr;
    for (int i = 0; i < child->FForm->ComponentCount(); ++i)
        if (auto* m = dynamic_cast<TMainMenu*>(child->FForm->Components(i)))
            return m;
    return nullptr;
}

// Rebuilds the whole list from the menus: menu items first, then the child buttons in front of
// them. Pointers and indices to old objects are invalid after this call.
void TbsSkinMainMenuBar::CreateMenu()
{
    ClearObjects();
    if (!FMainMenu)
        return;
    TMainMenu* child = nullptr;
    if ((BSF && BSF->FForm && BSF->FForm->FormStyle() == fsMDIForm) || FMergeMenu)
        child = GetChildMainMenu();
    TbsDataSkinMainMenuBarItem* entry = nullptr;
    if (FSD && !FSD->Empty) {
        const int i = FSD->GetIndex(MenuBarItem);
        if (i >= 0)
            entry = dynamic_cast<TbsDataSkinMainMenuBarItem*>(FSD->ObjectList->Items(i));
    }
    ChildMenuIn = child != nullptr;
    if (child)
        FScrollMenu = false;
    std::vector<TMenuItem*> list;
    TMenuItem* items = FMainMenu->Items();
    if (child) {
        TMenuItem* cItems = child->Items();
        // A child's items replace the main items of the same GroupIndex. With main groups 0, 1 and
        // 9 and a child using group 1, the bar shows the main group 0, the child's group 1, then
        // the main group 9.
        for (int i = 0; i < items->Count(); ++i) {
            bool shared = false;
            for (int j = 0; j < cItems->Count() && !shared; ++j)
                shared = cItems->Items(j)->GroupIndex() == items->Items(i)->GroupIndex();
            if (!shared)
                list.push_back(items->Items(i));
        }
        for (int j = 0; j < cItems->Count(); ++j)
            list.push_back(cItems->Items(j));
        // Items of one group keep their order (a stable sort).
        std::stable_sort(list.begin(), list.end(),
                         [](TMenuItem* A, TMenuItem* B) { return A->GroupIndex() < B->GroupIndex(); });
    } else
        for (int i = 0; i < items->Count(); ++i)
            list.push_back(items->Items(i));
    for (TMenuItem* mi : list) {
        if (!mi->Visible())
            continue;
        auto item = std::make_unique<TbsSkinMainMenuBarItem>(this, entry);
        item->IDName = mi->Name();
        item->Enabled = mi->Enabled();
        // The constructor copied the default state, so the saved one must follow the menu item
        // here. PlaceItem would otherwise bring back the wrong value when a hidden item fits
        // again.
        item->OldEnabled = item->Enabled;
        item->MenuItem = mi;
        ObjectList.push_back(std::move(item));
    }
    // The buttons are part of the list that was just cleared, so they are made again while a child
    // is maximized.
    if (FMDIChildMax) {
        CreateMDIChildButtons();
        if (TbsSkinForm* c = GetMaximizedMDIChildSkinForm())
            EnableMDIChildButtons(c->BorderIcons());
    }
}

void TbsSkinMainMenuBar::UpDateItems()
{
    CreateMenu();
    Repaint();
    ActiveObject = OldActiveObject = -1;
    // The timer looks for the object under the pointer again, so the new item there becomes hot
    // even if the mouse does not move.
    MouseTimer->SetEnabled(true);
}

void TbsSkinMainMenuBar::UpDateEnabledItems()
{
    for (auto& o : ObjectList)
        if (auto* it = ItemOf(o.get()); it && it->MenuItem) {
            it->Enabled = it->MenuItem->Enabled();
            it->OldEnabled = it->Enabled;
        }
    Repaint();
}

void TbsSkinMainMenuBar::Merge(TMainMenu* Menu)
{
    SetMergeMenu(Menu);
    UpDateItems();
}

void TbsSkinMainMenuBar::UnMerge()
{
    SetMergeMenu(nullptr);
    UpDateItems();
}

// ---------------------------------------------------------------------------------------------------------
// Layout and painting

void TbsSkinMainMenuBar::CalcItemsRect()
{
    const int w = ClientWidth(), h = ClientHeight();
    if (FIndex != -1 && FSkinSupport) {
        // The right margin of the skin is kept at any width. With a skin part 200 wide whose items
        // end at 190, a bar 500 wide has its items end at 490.
        NewItemsRect = TRect{ItemsRect.Left, ItemsRect.Top, w - (SkinRect.Width() - ItemsRect.Right), ItemsRect.Bottom};
        if (!FUseSkinSize)
            NewItemsRect.Bottom = h - (SkinRect.Height() - ItemsRect.Bottom);
    } else
        NewItemsRect = TRect{2, 2, w - 2, h - 2};
    if (!FMDIChildMax || ButtonsCount != 4)
        return;
    const int ih = NewItemsRect.Height();
    // The buttons stand first in the list in the order system menu, close, maximize, minimize. The
    // first goes to the left end and the others from the right edge inwards. From an edge at 490
    // with buttons 18 wide, close takes 472 to 490, maximize 452 to 470 and minimize 432 to 450,
    // and the items end at 430.
    for (int i = 0; i < 4; ++i) {
        auto* b = static_cast<TbsSkinMainMenuBarButton*>(ObjectList[size_t(i)].get());
        const int bw = b->FSkinSupport ? b->SkinRect.Width() : ih, bh = b->FSkinSupport ? b->SkinRect.Height() : ih;
        const int top = b->FSkinSupport ? NewItemsRect.Top + ih / 2 - bh / 2 : NewItemsRect.Top;
        if (i == 0) {
            b->ObjectRect = TRect{NewItemsRect.Left, top, NewItemsRect.Left + bw, top + bh};
            NewItemsRect.Left += bw + 2;
        } else {
            b->ObjectRect = TRect{NewItemsRect.Right - bw, top, NewItemsRect.Right, top + bh};
            NewItemsRect.Right -= bw + 2;
        }
    }
}

void TbsSkinMainMenuBar::DrawToolPanel(TBitmap* B)
{
    if (!FSD)
        return;
    TbsDataSkinCustomControl* e = nullptr;
    // The entry made for resizable tool panels is preferred and the ordinary panel is the
    // substitute. If neither is usable, nothing is drawn here.
    for (const char* n : {"resizetoolpanel", "panel"}) {
        const int i = FSD->GetControlIndex(n);
        if (i >= 0 && (e = dynamic_cast<TbsDataSkinCustomControl*>(FSD->CtrlList->Items(i))))
            break;
    }
    TBitmap* pic = e ? FSD->ActivePicture(e->PictureIndex) : nullptr;
    if (!e || !pic)
        return;
    const int w = B->Width(), h = B->Height();
    const int dw = w - e->SkinRect.Width(), dh = h - e->SkinRect.Height();
    const TPoint nrt{e->RTPoint.X + dw, e->RTPoint.Y}, nlb{e->LBPoint.X, e->LBPoint.Y + dh},
        nrb{e->RBPoint.X + dw, e->RBPoint.Y + dh};
    const TRect ncl{e->ClRect.Left, e->ClRect.Top, e->ClRect.Right + dw, e->ClRect.Bottom + dh};
    ComposeSkinImage(e->LTPoint, e->RTPoint, e->LBPoint, e->RBPoint, e->ClRect, e->LTPoint, nrt, nlb, nrb, ncl, B, pic,
                     e->SkinRect, w, h, true, e->LeftStretch, e->TopStretch, e->RightStretch, e->BottomStretch,
                     e->StretchEffect, e->StretchType);
}

// Everything is drawn into one bitmap that reaches the screen in a single step, which avoids
// flicker. The background comes first, then the objects on it, and the marker last.
void TbsSkinMainMenuBar::PaintBar(TCanvas* Canvas)
{
    GetSkinData();
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    SizeBitmap(b, w, h);
    TCanvas* c = b.Canvas();
    const bool skinned = FIndex != -1 && Picture;
    if (!skinned) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect{0, 0, w, h});
    } else if (FSD->MainMenuBarTransparent)
        ::PaintParentBackground(this, c);
    else if (FUseSkinSize) {
        ComposeHorzSkinImage(ItemsRect.Left, SkinRect.Width() - ItemsRect.Right, &b, Picture, SkinRect, w, 0,
                             StretchEffect);
        // Composing can leave the bitmap in another size, and the objects need the full bar to
        // draw on.
        if (b.Width() != w || b.Height() != h)
            SizeBitmap(b, w, h);
    } else if (FToolBarMode)
        DrawToolPanel(&b);
    else {
        const int sh = SkinRect.Height();
        ComposeStretchedSkinImage(&b, Picture, SkinRect, TRect{ItemsRect.Left, sh / 4, ItemsRect.Right, sh - sh / 4},
                                  true);
    }
    // The area must be known before any item is drawn, because PlaceItem lays the items out in it.
    // Scroll is cleared for each paint and set again by an item that does not fit.
    CalcItemsRect();
    Scroll = false;
    for (auto& o : ObjectList)
        if (o->Visible)
            o->Draw(c);
    if (Scroll && FScrollMenu)
        DrawMarker(c);
    Canvas->Draw(0, 0, &b);
}

// The strip of 5 pixels at the right end of the items area that PlaceItem keeps free. It follows
// NewItemsRect and so stays left of the child buttons.
TRect TbsSkinMainMenuBar::GetMarkerRect() const
{
    return TRect{NewItemsRect.Right - 5, NewItemsRect.Top, NewItemsRect.Right, NewItemsRect.Bottom};
}

void TbsSkinMainMenuBar::DrawMarker(TCanvas* Canvas)
{
    const bool skinned = FIndex != -1;
    const TColor color = skinned ? TColor(MarkerActive ? TrackMarkActiveColor : TrackMarkColor)
                                 : MarkerActive ? clBtnText : clBtnShadow;
    DrawSmallArrow(Canvas, GetMarkerRect(), color, 2);
}

void TbsSkinMainMenuBar::RedrawObject(TbsMenuBarObject* AObject)
{
    // A transparent face takes its background from the bar's canvas, where the item's own last
    // look still stands. Drawing it alone would pile one look on the other, so the whole bar is
    // painted instead.
    if (ItemOf(AObject) && FIndex != -1 && (ItemTransparent || (FToolBarMode && FToolBarModeItemTransparent))) {
        Repaint();
        return;
    }
    if (HandleAllocated())
        AObject->Draw(Canvas());
}

void TbsSkinMainMenuBar::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ERASEBKGND: {
        if (!Message.WParam)
            return;
        TCanvas c;
        c.SetHandle(HDC(Message.WParam));
        PaintBar(&c);
        // The device context belongs to the sender of the message, so the canvas gives it up
        // before it is destroyed. The result 1 tells Windows that the background has been erased.
        c.SetHandle(0);
        Message.Result = 1;
        return;
    }
    case WM_SIZE:
        TbsSkinControl::Dispatch(Message);
        // The areas are laid out again at once, so the buttons can be hit in their new places
        // before the next paint.
        CalcItemsRect();
        return;
    case WM_MOVE:
        TbsSkinControl::Dispatch(Message);
        // A transparent bar shows a piece of its parent, and another piece after a move.
        if (FIndex != -1 && FSD && FSD->MainMenuBarTransparent && Align() == alNone)
            Repaint();
        return;
    case SKINMSG_PARENT_BG_CHANGED:
        if (FIndex != -1 && FSD && FSD->MainMenuBarTransparent)
            Repaint();
        return;
    case SKINMSG_MENU_CLOSED: ReleaseSysMenuButton(); return;
    case CM_MOUSEENTER:
        TbsSkinControl::Dispatch(Message);
        OnMouseEnter(this);
        MouseTimer->SetEnabled(true);
        return;
    case CM_MOUSELEAVE: {
        // Both the inherited handling and the event can run code that destroys the bar, so the
        // guard is asked after each.
        TComponentGuard self(this);
        TbsSkinControl::Dispatch(Message);
        if (!self.Alive())
            return;
        OnMouseLeave(this);
        if (!self.Alive())
            return;
        MouseTimer->SetEnabled(false);
        // The point lies outside the objects, so the hot one is left, unless menu mode holds it.
        TrackActiveObject(-1, -1);
        return;
    }
    default: TbsSkinControl::Dispatch(Message);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void TbsSkinMainMenuBar::TrackActiveObject(int X, int Y)
{
    // Finds the object under the point and sends the leave and enter calls that follow from a
    // change. The mouse timer, the press and the leaving of the bar come through here, so
    // ActiveObject is tracked in one place.
    if (ObjectList.empty())
        return;
    OldActiveObject = ActiveObject;
    int hit = -1;
    for (int i = 0; i < ObjectCount(); ++i) {
        TbsMenuBarObject* o = Objects(i);
        if (o->Enabled && X >= o->ObjectRect.Left && X < o->ObjectRect.Right && Y >= o->ObjectRect.Top &&
            Y < o->ObjectRect.Bottom) {
            hit = i;
            break;
        }
    }
    // In menu mode an item stays hot when the pointer is over nothing, so the keyboard has an item
    // to go on from.
    if (hit == -1 && OldActiveObject != -1 && MenuActive && OldActiveObject < ObjectCount() &&
        ItemOf(Objects(OldActiveObject)))
        ActiveObject = OldActiveObject;
    else
        ActiveObject = hit;
    // While a button is held, no other object can become hot. The pressed one is active only with
    // the pointer on it, which MouseUp of the button relies on.
    if (MouseCaptureObject != -1 && ActiveObject != MouseCaptureObject)
        ActiveObject = -1;
    if (ActiveObject >= ObjectCount())
        ActiveObject = -1;
    if (ActiveObject != OldActiveObject) {
        TComponentGuard self(this);
        if (OldActiveObject != -1 && OldActiveObject < ObjectCount() && Objects(OldActiveObject)->Enabled)
            Objects(OldActiveObject)->MouseLeave();
        if (!self.Alive())
            return;
        // The leave call can run handlers that rebuild the list, so the index is checked again
        // before it is used.
        if (ActiveObject != -1 && ActiveObject < ObjectCount() && Objects(ActiveObject)->Enabled)
            Objects(ActiveObject)->MouseEnter();
        if (!self.Alive())
            return;
    }
    if (Scroll && FScrollMenu) {
        const bool in = PtInRect(GetMarkerRect(), TPoint{X, Y});
        // The marker is drawn again only when the pointer has crossed its edge, not on each tick.
        if (in != MarkerActive) {
            MarkerActive = in;
            if (HandleAllocated())
                DrawMarker(Canvas());
        }
    }
}

void TbsSkinMainMenuBar::MouseTimerTick(TObject*)
{
    if (!HandleAllocated())
        return;
    TPoint p;
    // The position is asked from the system, so the tick also notices a pointer that left without
    // a message to the bar. It then switches itself off, and MouseMove or CM_MOUSEENTER starts it
    // again.
    GetCursorPos(&p);
    p = ScreenToClient(p);
    if (p.X < 0 || p.Y < 0 || p.X > Width() || p.Y > Height()) {
        MouseTimer->SetEnabled(false);
        TrackActiveObject(-1, -1);
    } else
        TrackActiveObject(p.X, p.Y);
}

void TbsSkinMainMenuBar::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!MouseTimer->Enabled())
        MouseTimer->SetEnabled(true);
    TbsSkinControl::MouseMove(Shift, X, Y);
}

void TbsSkinMainMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    TbsSkinControl::MouseDown(Button, Shift, X, Y);
    if (!self.Alive())
        return;
    // The hot object is brought up to date first, since the last tick may be up to 50 ms old and
    // the press must go to the object under the pointer now.
    TrackActiveObject(X, Y);
    if (!self.Alive())
        return;
    if (ActiveObject != -1) {
        MouseCaptureObject = ActiveObject;
        TbsMenuBarObject* o = Objects(ActiveObject);
        o->MouseDown(X, Y, Button);
        // The press may have rebuilt the list. The double click is passed on only if the captured
        // place still holds the very object that got the press.
        if (self.Alive() && (Shift & ssDouble) && MouseCaptureObject != -1 && MouseCaptureObject < ObjectCount() &&
            Objects(MouseCaptureObject) == o)
            o->DblClick();
    } else if (Scroll && FScrollMenu && PtInRect(GetMarkerRect(), TPoint{X, Y}))
        ShowHiddenItems();
}

void TbsSkinMainMenuBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TComponentGuard self(this);
    if (MouseCaptureObject != -1 && MouseCaptureObject < ObjectCount()) {
        const int c = MouseCaptureObject;
        // The capture ends before the object is told, as its command may rebuild the list or
        // destroy the bar. The index is kept in a local for the call.
        MouseCaptureObject = -1;
        Objects(c)->MouseUp(X, Y, Button);
        if (!self.Alive())
            return;
    }
    MouseCaptureObject = -1;
    TbsSkinControl::MouseUp(Button, Shift, X, Y);
}

void TbsSkinMainMenuBar::MorphTimerTick(TObject*)
{
    bool moved = false;
    for (auto& o : ObjectList)
        if (o->EnableMorphing() && o->CanMorphing()) {
            o->DoMorphing();
            moved = true;
        }
    // A tick that moves nothing means that each fade has reached its end, so the timer stops until
    // ReDraw starts it again.
    if (!moved)
        MorphTimer->SetEnabled(false);
}

void TbsSkinMainMenuBar::AnimateTimerTick(TObject*)
{
    bool moved = false;
    for (auto& o : ObjectList) {
        auto* it = ItemOf(o.get());
        if (!it || !it->EnableAnimation())
            continue;
        // An active item counts up to FrameCount + 1, where Draw shows the plain active face; an
        // inactive one counts down to 0, the normal face. With 3 frames a hover runs 1, 2, 3, 4
        // and leaving runs 3, 2, 1, 0.
        if (it->Active && it->CurrentFrame <= it->FrameCount)
            ++it->CurrentFrame;
        else if (!it->Active && it->CurrentFrame > 0)
            --it->CurrentFrame;
        else
            continue;
        if (HandleAllocated())
            it->Draw(Canvas());
        moved = true;
    }
    if (!moved)
        AnimateTimer->SetEnabled(false);
}

void TbsSkinMainMenuBar::ShowHiddenItems()
{
    if (!BSF)
        return;
    // Hidden items form the tail of the row, so the number of shown ones is also the place of the
    // first hidden one among the bar's items. The popup gets this number.
    int n = 0;
    for (auto& o : ObjectList)
        if (auto* it = ItemOf(o.get()); it && it->Shown())
            ++n;
    const TPoint org = ClientToScreen(TPoint{0, 0});
    const TRect m = GetMarkerRect();
    const TRect r{m.Left + org.X, m.Top + org.Y, m.Right + org.X, m.Bottom + org.Y};
    BSF->SkinMenuOpen();
    TMainMenu* child = nullptr;
    if ((BSF->FForm && BSF->FForm->FormStyle() == fsMDIForm) || FMergeMenu)
        child = GetChildMainMenu();
    if (child)
        BSF->SkinMenu->Popup2(nullptr, FSD, n, r, FMainMenu->Items(), child->Items(), false);
    else if (FMainMenu)
        BSF->SkinMenu->Popup(nullptr, FSD, n, r, FMainMenu->Items(), false);
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard menu mode

bool TbsSkinMainMenuBar::SelectAccelItem(WORD Key)
{
    // The result tells the caller whether the key was used. Disabled and hidden items do not
    // react, and the first item whose caption carries the accelerator wins.
    if (!BSF || ObjectList.empty() || !BSF->FForm || !BSF->FForm->Visible())
        return false;
    for (auto& o : ObjectList) {
        auto* it = ItemOf(o.get());
        if (!it || !it->Enabled || !it->Shown() || !it->MenuItem || !IsAccel(char32_t(Key), it->MenuItem->Caption()))
            continue;
        TComponentGuard self(this);
        it->MouseEnter();
        if (!self.Alive())
            return true;
        // If another item's menu was open, MouseEnter has already taken it over and opened this
        // one. A press is needed only when no menu is open or when the item is a plain command
        // without a submenu.
        if (!BSF->InMenu || it->MenuItem->Count() == 0)
            it->MouseDown(0, 0, mbLeft);
        return true;
    }
    return false;
}

void TbsSkinMainMenuBar::EnterMenuMode()
{
    // Set before the repaint, so that the accelerators are drawn underlined.
    MenuActive = true;
    Repaint();
    TbsSkinMainMenuBarItem* target = nullptr;
    // An item that is already hot stays the starting point; otherwise it is the first item of the
    // list, past the child buttons.
    for (auto& o : ObjectList)
        if (auto* it = ItemOf(o.get()); it && it->Active) {
            target = it;
            break;
        }
    if (!target)
        for (auto& o : ObjectList)
            if ((target = ItemOf(o.get())))
                break;
    if (target)
        target->MouseEnter();
    if (BSF) {
        BSF->InstallAppHook();
        // Set before the event and before any menu opens, so SetDown does not raise
        // OnMainMenuEnter a second time.
        BSF->InMainMenu = true;
        BSF->OnMainMenuEnter(this);
    }
}

void TbsSkinMainMenuBar::LeaveMenuMode()
{
    MenuActive = false;
    Repaint();
    for (auto& o : ObjectList) {
        auto* it = ItemOf(o.get());
        if (!it || !(it->FDown || it->Active))
            continue;
        // The flags are cleared directly instead of through MouseLeave, so no leave event is
        // raised for the item. The loop ends at the first hot or pressed one.
        it->Active = it->FMouseIn = it->FDown = false;
        if (it->EnableAnimation() && !it->InActiveAnimation) {
            it->CurrentFrame = 0;
            RedrawObject(it);
        } else
            it->ReDraw();
        break;
    }
    // With no remembered object, the next mouse tick treats the item under the pointer as newly
    // entered and makes it hot again.
    ActiveObject = OldActiveObject = -1;
}

// The pressed item becomes hot again instead of normal, so the arrow keys can go on from it after
// its menu has closed.
void TbsSkinMainMenuBar::ItemMenuClosed()
{
    for (auto& o : ObjectList)
        if (auto* it = ItemOf(o.get()); it && it->FDown) {
            it->FDown = false;
            it->Active = true;
            RedrawObject(it);
            break;
        }
}

bool TbsSkinMainMenuBar::PressActiveItem()
{
    if (!BSF)
        return false;
    for (auto& o : ObjectList) {
        auto* it = ItemOf(o.get());
        // Two cases count: a pressed item without a submenu, and a hot item while no menu is open.
        // The result says whether there was one to press.
        if (!it || !((it->FDown && it->MenuItem && it->MenuItem->Count() == 0) || (it->Active && !BSF->InMenu)))
            continue;
        it->Active = false;
        it->MouseDown(0, 0, mbLeft);
        return true;
    }
    return false;
}

void TbsSkinMainMenuBar::SelectNextItem() { StepActiveItem(true); }

void TbsSkinMainMenuBar::SelectPreviousItem() { StepActiveItem(false); }

// Moves the hot item one shown, enabled item on (wrapping round); with none hot, the first (forward) or the
// last (backward) becomes hot.
void TbsSkinMainMenuBar::StepActiveItem(bool Forward)
{
    std::vector<TbsSkinMainMenuBarItem*> items;
    for (auto& o : ObjectList)
        if (auto* it = ItemOf(o.get()); it && it->Enabled && it->Shown())
            items.push_back(it);
    if (items.empty())
        return;
    const size_t n = items.size();
    TComponentGuard self(this);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = Forward ? k : n - 1 - k;
        if (items[i]->Active || items[i]->FDown) {
            // A pressed item stays FDown after this call. The neighbour's MouseEnter finds it so,
            // closes it and opens its own menu, which is how the arrow keys walk through open
            // menus.
            items[i]->MouseLeave();
            if (!self.Alive())
                return;
            // Adding n - 1 is one step back without a negative index. With 4 items, going back
            // from 0 gives (0 + 3) % 4 = 3, and going on from 3 gives 0.
            items[(i + (Forward ? 1 : n - 1)) % n]->MouseEnter();
            return;
        }
    }
    (Forward ? items.front() : items.back())->MouseEnter();
}

// ---------------------------------------------------------------------------------------------------------
// MDI child buttons

void TbsSkinMainMenuBar::ShowMDIChildButtons()
{
    if (FMDIChildMax)
        return;
    // The flag keeps a second call from adding another set of buttons, and it makes CreateMenu put
    // them back after a rebuild.
    FMDIChildMax = true;
    // The buttons go in at the front and shift the other objects, so the stored indices would
    // point to the wrong ones.
    OldActiveObject = ActiveObject = MouseCaptureObject = -1;
    CreateMDIChildButtons();
    if (TbsSkinForm* c = GetMaximizedMDIChildSkinForm())
        EnableMDIChildButtons(c->BorderIcons());
    Repaint();
}

// The buttons go once no child is maximized. While one is, they only take over its border icons,
// since another child may have become the active one.
void TbsSkinMainMenuBar::UpdateMDIChildButtons()
{
    TbsSkinForm* c = GetMaximizedMDIChildSkinForm();
    if (!c && FMDIChildMax) {
        FMDIChildMax = false;
        RemoveMDIChildButtons();
        Repaint();
    } else if (c)
        EnableMDIChildButtons(c->BorderIcons());
}

void TbsSkinMainMenuBar::CreateMDIChildButtons()
{
    ButtonsCount = 0;
    const bool skinned = FIndex != -1;
    struct TDef {
        const std::string* Name;
        const char* Plain;
        TbsStdCommand Command;
    };
    // Each button is inserted at the front, so this order comes out reversed in the list: system
    // menu, close, maximize, minimize. CalcItemsRect depends on that order and on there being 4.
    const TDef defs[] = {{&MinButton, "MinButton", cmMinimize},
                         {&MaxButton, "MaxButton", cmMaximize},
                         {&CloseButton, "CloseButton", cmClose},
                         {&SysMenuButton, "SysMenuButton", cmSysMenu}};
    for (const TDef& d : defs) {
        const std::string name = skinned ? *d.Name : d.Plain;
        TbsDataSkinMainMenuBarButton* entry = nullptr;
        if (FSD && !FSD->Empty) {
            const int i = FSD->GetIndex(name);
            if (i >= 0)
                entry = dynamic_cast<TbsDataSkinMainMenuBarButton*>(FSD->ObjectList->Items(i));
        }
        auto b = std::make_unique<TbsSkinMainMenuBarButton>(this, entry);
        b->IDName = name;
        // On a skinned bar the command comes from the skin's entry; without a skin it has to be
        // set here.
        if (!skinned)
            b->Command = d.Command;
        ObjectList.insert(ObjectList.begin(), std::move(b));
        ++ButtonsCount;
    }
}

void TbsSkinMainMenuBar::RemoveMDIChildButtons()
{
    ActiveObject = MouseCaptureObject = -1;
    // The buttons are the first ButtonsCount objects, so they are cut off the front. The smaller
    // of the two counts keeps the erase within the list.
    const int n = std::min(ButtonsCount, ObjectCount());
    ObjectList.erase(ObjectList.begin(), ObjectList.begin() + n);
    ButtonsCount = 0;
}

void TbsSkinMainMenuBar::EnableMDIChildButtons(TbsBorderIcons Icons)
{
    for (int i = 0; i < std::min(ButtonsCount, ObjectCount()); ++i) {
        auto* b = static_cast<TbsSkinMainMenuBarButton*>(Objects(i));
        // The minimize and system menu buttons follow the child's border icons. The close and
        // maximize buttons stay enabled whatever the icons are.
        b->Enabled = !((b->Command == cmMinimize && !(Icons & biMinimize)) ||
                       (b->Command == cmSysMenu && !(Icons & biSystemMenu)));
    }
}

// Called when a menu has closed. The button was left pressed for as long as its menu was open,
// because its MouseUp returns early.
void TbsSkinMainMenuBar::ReleaseSysMenuButton()
{
    for (int i = 0; i < std::min(ButtonsCount, ObjectCount()); ++i) {
        auto* b = static_cast<TbsSkinMainMenuBarButton*>(Objects(i));
        if (b->Command != cmSysMenu || !b->FDown)
            continue;
        // With the pointer elsewhere the button is no longer hot, so the redraw takes it to its
        // normal face and not to the active one.
        if (ActiveObject != i)
            b->Active = b->FMouseIn = false;
        b->FDown = false;
        b->ReDraw();
    }
}
