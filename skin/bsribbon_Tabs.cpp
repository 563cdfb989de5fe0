// The ribbon's tabs, pages and image button items.
#include "bsReference.h"
#include "bsSkinMenus.h"
#include "bsribbon_Internal.h"

// Connects the ribbon's tabs to the pages they show and paints those pages from the ribbon's skin.
// Outside loading, adding a tab builds its page through CreatePageForTab and deleting the tab
// frees that page, while a page destroyed on its own clears the pointers the tabs hold to it. A
// page with a parent and a ribbon takes its bounds from the ribbon, and its background may be a
// tile that CopyPart cuts out of the skin picture. Caption changes, and button item changes
// outside loading, invalidate the ribbon.
bool CopyPart(TBitmap& B, TBitmap* Picture, const TRect& Part)
{
    // A refused part leaves B as it was, so the caller can fall back. Right and Bottom are
    // exclusive: in a picture 100 wide, Right may be 100 but not 101.
    if (!Picture || RectIsEmpty(Part) || Part.Left < 0 || Part.Top < 0 || Part.Right > Picture->Width() ||
        Part.Bottom > Picture->Height())
        return false;
    B.SetSize(GetRectWidth(Part), GetRectHeight(Part));
    B.Canvas()->CopyRect(Rect(0, 0, B.Width(), B.Height()), Picture->Canvas(), Part);
    return true;
}

// =========================================================================================================
// Pages

TbsRibbonCustomPage::TbsRibbonCustomPage(TComponent* AOwner) : TbsPageScroller(AOwner, false) {}

TbsRibbonCustomPage::~TbsRibbonCustomPage() = default;

void TbsRibbonCustomPage::SetRibbon(TbsRibbon* Value)
{
    if (FRibbon == Value)
        return;
    SetReference(this, FRibbon, Value);
}

void TbsRibbonCustomPage::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsPageScroller::Notification(AComponent, Operation);
    // The ribbon can go before the page does; the null pointer makes the FRibbon checks in the
    // other methods skip it.
    if (Operation == opRemove && AComponent == FRibbon)
        FRibbon = nullptr;
}

TbsSkinData* TbsRibbonCustomPage::ScrollSkin() const
{
    if (!FRibbon)
        return nullptr;
    FRibbon->GetSkinData();
    return FRibbon->Data() ? FRibbon->SkinData() : nullptr;
}

bool TbsRibbonCustomPage::RepaintOnScroll() const
{
    if (!FRibbon)
        return false;
    FRibbon->GetSkinData();
    return FRibbon->Data() && FRibbon->Data()->StretchEffect;
}

TbsRibbonPage::TbsRibbonPage(TComponent* AOwner) : TbsRibbonCustomPage(AOwner)
{
    SetControlStyle(ControlStyle() | csAcceptsControls | csNoDesignVisible);
    SetAnchors(akLeft | akTop | akRight | akBottom);
}

TbsRibbonPage::~TbsRibbonPage()
{
    // The tabs showing this page keep no reference to it.
    if (FRibbon)
        for (int i = 0; i < FRibbon->Tabs()->Count(); ++i)
            if (FRibbon->Tabs()->GetItem(i)->FPage == this)
                FRibbon->Tabs()->GetItem(i)->FPage = nullptr;
    // Comes after the tabs have dropped the page, so a repaint finds an empty caption instead of
    // reading a page being destroyed.
    if (FRibbon)
        FRibbon->Invalidate();
}

void TbsRibbonPage::CMTextChanged(TMessage& Message)
{
    TbsRibbonCustomPage::CMTextChanged(Message);
    if (FRibbon)
        FRibbon->Invalidate();
}

void TbsRibbonPage::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Once the page has both a parent and a ribbon, the requested bounds are ignored and the
    // ribbon's page area is used.
    if (Parent() && FRibbon) {
        TRect r;
        FRibbon->GetPageBounds(r);
        TbsRibbonCustomPage::SetBounds(r.Left, r.Top, r.Right, r.Bottom);
    } else
        TbsRibbonCustomPage::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TbsRibbonPage::Dispatch(TMessage& Message)
{
    DispatchPaintedPage(Message, [this](HDC DC) { PaintBackground(DC); });
}

// Takes the first source that works: the element's background picture, then the client area cut
// from the skin picture, then a plain clBtnFace fill if there is no skin element.
void TbsRibbonPage::PaintBackground(HDC DC)
{
    if (!FRibbon || Width() <= 0 || Height() <= 0)
        return;
    FRibbon->GetSkinData();
    TCanvas c;
    c.SetHandle(DC);
    const TRect area = Rect(0, 0, Width(), Height());
    TbsDataSkinTabControl* e = FRibbon->Data();
    TBitmap* bg = e && e->BGPictureIndex != -1 ? FRibbon->SkinData()->ActivePicture(e->BGPictureIndex) : nullptr;
    // Receives the element's client area. ClRect is relative to SkinRect, so SkinRect.Left 20 and
    // ClRect.Left 5 start the copy at x 25.
    TBitmap tile;
    if (bg && bg->Width() > 0 && bg->Height() > 0)
        DrawTiles(&c, bg, area, area, e->StretchEffect, e->StretchType);
    else if (e && FRibbon->DataPicture() &&
             CopyPart(tile, FRibbon->DataPicture(),
                      Rect(e->SkinRect.Left + e->ClRect.Left, e->SkinRect.Top + e->ClRect.Top,
                           e->SkinRect.Left + e->ClRect.Right, e->SkinRect.Top + e->ClRect.Bottom)))
        DrawTiles(&c, &tile, area, area, e->StretchEffect, e->StretchType);
    else if (!e) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(area);
    }
    // The device context belongs to the caller, so the canvas lets go of it before it is
    // destroyed.
    c.SetHandle(0);
}

// =========================================================================================================
// Tabs

TbsRibbonTab::TbsRibbonTab(TCollection* Collection) : TCollectionItem(Collection) {}

TbsRibbonTab::~TbsRibbonTab() = default;

TbsRibbon* TbsRibbonTab::OwnerRibbon() const
{
    auto* c = static_cast<TbsRibbonTabs*>(Collection());
    return c ? c->Ribbon() : nullptr;
}

// The text lives in the page, so a tab without a page has an empty caption.
std::string TbsRibbonTab::Caption() const { return FPage ? FPage->Caption() : std::string(); }

void TbsRibbonTab::SetPage(TbsRibbonPage* Value)
{
    if (FPage == Value)
        return;
    // Stored before SetTabIndex, so the new page is in place when the ribbon switches to this tab.
    // A page without a ribbon is only stored.
    FPage = Value;
    if (Value && Value->Ribbon())
        Value->Ribbon()->SetTabIndex(Index());
}

void TbsRibbonTab::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    TbsRibbon* r = OwnerRibbon();
    if (!r)
        return;
    if (!Value && FPage && FPage->Visible())
        FPage->Hide();
    // Hiding the active tab passes the selection on, first to the right and then to the left: for
    // tab 2 the search starts at 3 going up, then at 1 going down. If both give -1, the ribbon is
    // only repainted.
    if (!Value && r->TabIndex() == Index()) {
        int j = r->FirstVisibleTab(Index() + 1, 1);
        if (j == -1)
            j = r->FirstVisibleTab(Index() - 1, -1);
        if (j != -1) {
            r->SetTabIndex(j);
            return;
        }
    }
    r->Invalidate();
}

void TbsRibbonTab::Assign(TPersistent* Source)
{
    if (auto* t = dynamic_cast<TbsRibbonTab*>(Source)) {
        // Only the page is taken over, not the visibility, and SetPage may make this tab the
        // active one.
        SetPage(t->FPage);
        return;
    }
    TCollectionItem::Assign(Source);
}

TbsRibbonTabs::TbsRibbonTabs(TbsRibbon* ARibbon)
    : TCollection(CollectionItemClass<TbsRibbonTab>(), ARibbon), FRibbon(ARibbon)
{
}

TbsRibbonTab* TbsRibbonTabs::Add()
{
    auto* t = static_cast<TbsRibbonTab*>(TCollection::Add());
    // During loading the tab is left without a page until one is set.
    if (FRibbon && !(FRibbon->ComponentState() & csLoading))
        CreatePageForTab(t);
    return t;
}

TbsRibbonTab* TbsRibbonTabs::Insert(int Index)
{
    auto* t = static_cast<TbsRibbonTab*>(TCollection::Insert(Index));
    if (FRibbon && !(FRibbon->ComponentState() & csLoading))
        CreatePageForTab(t);
    return t;
}

void TbsRibbonTabs::Delete(int Index)
{
    TbsRibbonTab* t = GetItem(Index);
    if (FRibbon && !(FRibbon->ComponentState() & csLoading) && t->FPage) {
        TbsRibbonPage* p = t->FPage;
        // Cleared before the page is freed, so the page's destructor finds nothing to reset in
        // this tab.
        t->FPage = nullptr;
        p->Free();
    }
    // The page's destruction may have changed the collection: the tab is looked up again.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) == t) {
            TCollection::Delete(i);
            break;
        }
}

void TbsRibbonTabs::CreatePageForTab(TbsRibbonTab* Tab)
{
    if (!FRibbon)
        return;
    TCustomForm* form = FRibbon->GetParentForm();
    auto* page = new TbsRibbonPage(form);
    // Parent and ribbon are set before SetBounds, which looks at both to decide whose bounds
    // count.
    page->SetParent(FRibbon);
    page->SetRibbon(FRibbon);
    TRect r;
    FRibbon->GetPageBounds(r);
    page->SetBounds(r.Left, r.Top, r.Right, r.Bottom);
    page->SetName(GetUniquePageName("bsRibbonPage%d", form));
    // Set directly, because SetPage would call SetTabIndex before FStopCheckTabIndex is raised.
    Tab->FPage = page;
    page->SetCaption(page->Name());
    FRibbon->FStopCheckTabIndex = true;
    FRibbon->SetTabIndex(Tab->Index());
    FRibbon->FStopCheckTabIndex = false;
    FRibbon->Invalidate();
}

// =========================================================================================================
// Button items

TbsRibbonButtonItem::TbsRibbonButtonItem(TCollection* Collection) : TbsButtonItem(Collection)
{
    ItemRect = NullRect();
}

TbsRibbonButtonItem::~TbsRibbonButtonItem() = default;

void TbsRibbonButtonItem::SetPopupMenu(TbsSkinPopupMenu* Value)
{
    FPopupMenu = Value;
    // The ribbon forgets the menu when it is freed.
    auto* c = static_cast<TbsRibbonButtonItems*>(Collection());
    if (Value && c && c->Ribbon())
        Value->FreeNotification(c->Ribbon());
}

void TbsRibbonButtonItem::Assign(TPersistent* Source)
{
    if (auto* s = dynamic_cast<TbsRibbonButtonItem*>(Source))
        AssignLooks(*s);
    else
        TCollectionItem::Assign(Source);
}

TbsRibbonButtonItems::TbsRibbonButtonItems(TbsRibbon* ARibbon)
    : TCollection(CollectionItemClass<TbsRibbonButtonItem>(), ARibbon), FRibbon(ARibbon)
{
}

// The changed item is ignored: whichever it is, the whole ribbon is invalidated.
void TbsRibbonButtonItems::Update(TCollectionItem*)
{
    if (FRibbon && !(FRibbon->ComponentState() & csLoading))
        FRibbon->Invalidate();
}
