// The application button, the application menu's items and its pages.
#include <algorithm>

#include "bsReference.h"
#include "bsribbon_Internal.h"

// =========================================================================================================
// TbsAppButton

TbsAppButton::TbsAppButton(TComponent* AOwner) : TbsSkinMenuButton(AOwner) { Ribbon = nullptr; }

TbsAppButton::~TbsAppButton() = default;

bool TbsAppButton::HasAppMenu() const { return Ribbon && Ribbon->AppMenu(); }

// With an application menu the whole button opens it, so the position is not looked at; otherwise
// the base class decides which part of the button tracks a menu.
bool TbsAppButton::CanMenuTrack(int X, int Y)
{
    if (HasAppMenu())
        return true;
    return TbsSkinMenuButton::CanMenuTrack(X, Y);
}

// FDownState is set before the ribbon shows the menu, so the button counts as down while it opens;
// ReleaseMenu clears it. The base class's own menu tracking runs only when there is no application
// menu.
void TbsAppButton::TrackMenu()
{
    if (HasAppMenu()) {
        FDownState = true;
        Ribbon->ShowAppMenu();
        return;
    }
    TbsSkinMenuButton::TrackMenu();
}

void TbsAppButton::ReleaseMenu()
{
    FMenuTracked = false;
    FDownState = false;
    SetDown(false);
}

void TbsAppButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A left press while the menu is showing only closes it. Returning before the base handler
    // matters, since that handler could track the menu and open it again. The null argument means
    // that no item was chosen.
    if (Button == mbLeft && Ribbon && Ribbon->AppMenuVisible()) {
        Ribbon->HideAppMenu(nullptr);
        return;
    }
    TbsSkinMenuButton::MouseDown(Button, Shift, X, Y);
}

void TbsAppButton::KeyDown(WORD& Key, TShiftState Shift)
{
    // The inherited handler can run event code that frees this button, so members are touched only
    // while the guard reports it alive. Key is a reference, so the switch sees a key the handler
    // has changed or cleared.
    TComponentGuard self(this);
    TbsSkinMenuButton::KeyDown(Key, Shift);
    if (!self.Alive())
        return;
    switch (Key) {
    case VK_DOWN:
    case VK_SPACE: DropDown(); break;
    // Down opens the menu, while the other arrows leave the button by giving the focus to the
    // ribbon.
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
        if (Ribbon && Ribbon->CanFocus())
            Ribbon->SetFocus();
        break;
    default: break;
    }
}

void TbsAppButton::WndProc(TMessage& Message)
{
    // Space opens the menus on its key down (KeyDown): the button's own Space handling is skipped.
    if ((Message.Msg == WM_KEYDOWN || Message.Msg == WM_KEYUP) && Message.WParam == VK_SPACE) {
        TbsSkinCustomControl::WndProc(Message);
        return;
    }
    TbsSkinMenuButton::WndProc(Message);
}

void TbsAppButton::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_KEYUP: {
        TComponentGuard self(this);
        TbsSkinMenuButton::Dispatch(Message);
        // Enter opens the menu when the key is released, after the inherited handling, which may
        // have freed the button.
        if (self.Alive() && Message.WParam == VK_RETURN)
            DropDown();
        return;
    }
    // Without this answer a dialog's keyboard navigation would take the arrow keys before KeyDown
    // sees them.
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS; return;
    default: TbsSkinMenuButton::Dispatch(Message);
    }
}

// =========================================================================================================
// Menu items

TbsAppMenuItem::TbsAppMenuItem(TCollection* Collection) : TCollectionItem(Collection)
{
    // The base constructor has already added the item to the collection, so the index is valid
    // here; the third item is captioned "TbsAppMenuItem2".
    FCaption = "TbsAppMenuItem" + std::to_string(Index());
}

TbsAppMenuItem::~TbsAppMenuItem() = default;

// Giving an item a page that already belongs to a menu also makes that page the active one,
// whichever item is selected. FPage is a plain pointer, which the page's destructor clears in the
// items.
void TbsAppMenuItem::SetPage(TbsAppMenuPage* Value)
{
    if (FPage == Value)
        return;
    FPage = Value;
    if (Value && Value->AppMenu())
        Value->AppMenu()->SetActivePage(Value);
}

void TbsAppMenuItem::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    // The change is reported to TbsAppMenuItems::Update, which measures the column again because a
    // hidden item takes up no height.
    Changed(false);
}

void TbsAppMenuItem::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Changed(false);
}

void TbsAppMenuItem::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Changed(false);
}

void TbsAppMenuItem::SetCaption(const std::string& Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    Changed(false);
}

// The page is shared rather than copied: afterwards both items point to the same one. Going
// through the setters keeps their equality checks and change reports, and SetPage may activate the
// page.
void TbsAppMenuItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TbsAppMenuItem*>(Source)) {
        SetPage(s->FPage);
        SetCaption(s->FCaption);
        SetImageIndex(s->FImageIndex);
        SetVisible(s->FVisible);
        SetEnabled(s->FEnabled);
        return;
    }
    TCollectionItem::Assign(Source);
}

TbsAppMenuItems::TbsAppMenuItems(TbsAppMenu* AAppMenu)
    : TCollection(CollectionItemClass<TbsAppMenuItem>(), AAppMenu), FAppMenu(AAppMenu)
{
}

void TbsAppMenuItems::Update(TCollectionItem* Item)
{
    TCollection::Update(Item);
    // A menu being destroyed still deletes its items, and those changes must not lead to layout or
    // painting.
    if (!FAppMenu || (FAppMenu->ComponentState() & csDestroying))
        return;
    if (FAppMenu->Visible())
        FAppMenu->UpdateScrollInfo();
    FAppMenu->Invalidate();
}

// =========================================================================================================
// Menu pages

TbsAppMenuCustomPage::TbsAppMenuCustomPage(TComponent* AOwner) : TbsPageScroller(AOwner, true)
{
    // Scrolling is off until it is switched on; until then GetScrollInfo does nothing.
    FCanScroll = false;
}

TbsAppMenuCustomPage::~TbsAppMenuCustomPage() = default;

void TbsAppMenuCustomPage::GetScrollInfo()
{
    // FStopScroll is driven by TbsAppMenu::SetActivePage, which sets it for a page that is
    // replaced or whose menu is hidden.
    if (!FStopScroll && FCanScroll)
        CalcScrollState();
}

void TbsAppMenuCustomPage::SetAppMenu(TbsAppMenu* Value)
{
    if (FAppMenu == Value)
        return;
    SetReference(this, FAppMenu, Value);
}

void TbsAppMenuCustomPage::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsPageScroller::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FAppMenu)
        FAppMenu = nullptr;
}

TbsSkinData* TbsAppMenuCustomPage::ScrollSkin() const
{
    if (!FAppMenu)
        return nullptr;
    // Looks the entry up again, so that Data() below does not answer with one from an earlier
    // skin. A null result means that there is no skin to scroll with.
    FAppMenu->GetSkinData();
    return FAppMenu->Data() ? FAppMenu->SkinData() : nullptr;
}

TbsAppMenuPage::TbsAppMenuPage(TComponent* AOwner) : TbsAppMenuCustomPage(AOwner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csNoDesignVisible);
}

TbsAppMenuPage::~TbsAppMenuPage()
{
    // The items showing this page keep no reference to it.
    if (FAppMenu && !(FAppMenu->ComponentState() & csDestroying)) {
        // The walk needs the item list, which the menu deletes in its own destructor; hence the
        // csDestroying test before it.
        for (int i = 0; i < FAppMenu->Items()->Count(); ++i)
            if (FAppMenu->Items()->GetItem(i)->FPage == this)
                FAppMenu->Items()->GetItem(i)->FPage = nullptr;
        FAppMenu->Invalidate();
    }
}

void TbsAppMenuPage::SetDefaultWidth(int Value)
{
    if (FDefaultWidth == Value)
        return;
    FDefaultWidth = Value;
    SetWidth(Value);
}

void TbsAppMenuPage::SetFirstActiveControl(TWinControl* Value) { SetReference(this, FFirstActiveControl, Value); }

void TbsAppMenuPage::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsAppMenuCustomPage::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFirstActiveControl)
        FFirstActiveControl = nullptr;
}

// Inside a menu the requested position and height are ignored and taken from GetPageBounds, whose
// Right and Bottom hold a width and a height. With 575 available, a default width of 300 gives 300
// if AWidth is at most 575; a default of 0 or 700 gives 575. Neither side falls below 100.
void TbsAppMenuPage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!Parent() || !FAppMenu) {
        TbsAppMenuCustomPage::SetBounds(ALeft, ATop, AWidth, AHeight);
        return;
    }
    TRect r;
    FAppMenu->GetPageBounds(r);
    int w = r.Right;
    if (FDefaultWidth != 0 && AWidth <= r.Right && (FDefaultWidth < 0 || FDefaultWidth <= r.Right))
        w = FDefaultWidth;
    TbsAppMenuCustomPage::SetBounds(r.Left, r.Top, std::max(100, w), std::max(100, r.Bottom));
}

void TbsAppMenuPage::Dispatch(TMessage& Message)
{
    DispatchPaintedPage(Message, [this](HDC DC) { PaintBackground(DC); });
}

void TbsAppMenuPage::PaintBackground(HDC DC)
{
    TCanvas c;
    c.SetHandle(DC);
    const TRect area = Rect(0, 0, Width(), Height());
    TbsDataSkinAppMenu* e = nullptr;
    TBitmap* pic = nullptr;
    if (FAppMenu) {
        FAppMenu->GetSkinData();
        e = FAppMenu->Data();
        pic = e ? FAppMenu->SkinData()->ActivePicture(e->PictureIndex) : nullptr;
    }
    TBitmap tile;
    // ClRect is relative to SkinRect, so the two are added to reach picture coordinates: a
    // SkinRect.Left of 10 and a ClRect.Left of 4 start the copy at column 14.
    if (e && CopyPart(tile, pic,
                      Rect(e->SkinRect.Left + e->ClRect.Left, e->SkinRect.Top + e->ClRect.Top,
                           e->SkinRect.Left + e->ClRect.Right, e->SkinRect.Top + e->ClRect.Bottom)))
        DrawTiles(&c, &tile, area, area, e->StretchEffect, e->StretchType);
    else if (!e) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(clWindow);
        c.FillRect(area);
    }
    // The DC belongs to the caller, so the canvas lets go of it before it is destroyed.
    c.SetHandle(0);
}
