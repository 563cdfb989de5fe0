// bsribbon: the ribbon and its application menu. The ribbon shows a row of tabs, each selecting a page
// of controls below it that scrolls sideways when its content is wider; image buttons (and, while an MDI
// child is maximized, its three buttons) at the right end of the row; and the application button at its
// top-left corner, which opens the application menu over the form's client area: a column of command and
// page items beside the page of the selected item. Both draw from the skin's "officetab" and "appmenu"
// entries, or in system colours without them.
#pragma once

#include <string>

#include "bsButtonItem.h"
#include "bsSkinCtrls.h"
#include "MessageLoop.h"

// The classes below refer to each other in circles (the ribbon points to its menu and the menu to
// its ribbon), so the names have to be known before the definitions.
class TbsRibbon;
class TbsAppMenu;
class TbsRibbonPage;
class TbsAppMenuPage;
class TbsSkinHint;
class TbsSkinPopupMenu;

// Format filled with 1, 2, 3, ... until Form has no component of that name (the result for 1 without a
// form).
std::string GetUniquePageName(const std::string& Format, TComponent* Form);

// ---------------------------------------------------------------------------------------------------------
// The page scroller: a container that scrolls its children across (or, vertical, up and down) with two
// 12-pixel buttons in its non-client area while they overflow it.

class TbsPageScroller : public TCustomControl, public TbsNCScrollArrows {
    // Abstract, since ScrollSkin() is pure: the ribbon pages and the application menu pages each
    // supply their skin data through their own custom page class, and share the scrolling from
    // here.
    DECLARE_CLASS(TbsPageScroller, TCustomControl)
public:
    // AVertical picks the axis for the whole page. No setter is offered for it, so a descendant
    // decides it when it calls this constructor.
    TbsPageScroller(TComponent* AOwner, bool AVertical);
    ~TbsPageScroller() override;

    bool CanScroll() const { return FCanScroll; }
    // Stores the flag and nothing more; the call itself neither computes the scroll state again
    // nor repaints.
    void SetCanScroll(bool Value) { FCanScroll = Value; }
    bool HotScroll() const { return FHotScroll; }
    void SetHotScroll(bool Value) { FHotScroll = Value; }
    int ScrollOffset() const { return FScrollOffset; }
    // Negative values are ignored.
    void SetScrollOffset(int Value);
    int ScrollTimerInterval() const { return FScrollTimerInterval; }
    // Values not above 0 are ignored.
    void SetScrollTimerInterval(int Value);
    // Reads the public SPosition. Code that writes that field directly goes past SetPosition, so
    // the children and the stored position can then disagree.
    int Position() const { return SPosition; }
    void SetPosition(int Value);

    // Virtual so that a page can hold the computation back; TbsAppMenuCustomPage overrides it for
    // pages that are hidden.
    virtual void GetScrollInfo();
    // Passes the present bounds to SetBounds again. The call is virtual, so the SetBounds of
    // TbsRibbonPage or TbsAppMenuPage runs as well, and whatever depends on the size is worked out
    // anew without a resize.
    void UpDateSize() { SetBounds(Left(), Top(), Width(), Height()); }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void AdjustClientRect(TRect& R) override;
    // Looks at the first button alone, which holds as long as both buttons are shown and hidden
    // together. Code that shows them has to keep them in step.
    bool ButtonsShown() const { return Buttons[0].Shown; }

    int SMax = 0;
    int SPosition = 0;
    int SPage = 0;
    int SOldPosition = 0;
    // Growth of the page's extent (width, or height when vertical) at the last SetBounds.
    int FSizeOffset = 0;
    bool FMouseIn = false;

    void CalcScrollState();
    void ScrollStep(int Direction) override;

protected:
    // The skin data and whether the page's owner has its own entry (the buttons are skinned only then).
    virtual TbsSkinData* ScrollSkin() const = 0;
    // The stretched background does not move with the children: the page repaints after a scroll.
    virtual bool RepaintOnScroll() const { return false; }
    void ScrollContent(int Delta);
    void ShowScrollButtons(bool AShow);
    void StartScrollTimer() override;
    void StopScrollTimer() override;
    void PageMouseEnter();
    void PageMouseLeave();
    void DrawScrollButton(TCanvas* Canvas, int Index);
    void DrawScrollButtons(HDC DC);
    void PaintArrows() override;
    void PlaceScrollButtons();
    // The length along the scroll axis: a client area of 300 by 80 gives 300 across and 80 when
    // vertical. Being a client size, it does not count the non-client room that the scroll buttons
    // take.
    int Extent() { return FVertical ? ClientHeight() : ClientWidth(); }
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    // The messages of a page that paints its own stretched background: a resize repaints the whole page,
    // and erasing paints the background through PaintBackground(dc).
    template <class FPaint>
    void DispatchPaintedPage(TMessage& Message, FPaint PaintBackground)
    {
        // Meant to be called from a descendant's own Dispatch, which passes in how it paints its
        // background. Messages other than the two handled here go to the scroller unchanged.
        switch (Message.Msg) {
        // The base goes first, so the new size has been dealt with before the repaint is
        // requested. The whole page must be invalidated: a stretched picture changes everywhere
        // with the size, and repainting just the uncovered strip would leave the rest at the old
        // scale.
        case WM_SIZE:
            TbsPageScroller::Dispatch(Message);
            Invalidate();
            return;
        case WM_ERASEBKGND:
            // WParam carries the device context. Without one nothing is painted, but the message
            // still counts as handled.
            if (Message.WParam)
                PaintBackground(HDC(Message.WParam));
            // A nonzero result tells the system that the background is erased, so no default brush
            // is painted over the picture.
            Message.Result = 1;
            return;
        // The qualified name bypasses the virtual call. A plain Dispatch(Message) would land in
        // the descendant's override that called this template, and recurse without end. It also
        // means that a Dispatch override added to a class in between would be skipped.
        default: TbsPageScroller::Dispatch(Message);
        }
    }

    // The one field here without an initial value: the constructor has to set it before anything
    // asks for Extent().
    bool FVertical;
    bool FCanScroll = true;
    bool FHotScroll = false;
    int FScrollOffset = 0;
    int FScrollTimerInterval = 50;
};

// ---------------------------------------------------------------------------------------------------------
// Ribbon tabs, pages and button items

class TbsRibbonCustomPage : public TbsPageScroller {
    // Holds the link to the ribbon for its pages. The library calls Notification when another
    // component is being removed, which is the moment a plain pointer such as FRibbon has to be
    // let go, or it would dangle.
    DECLARE_CLASS(TbsRibbonCustomPage, TbsPageScroller)
public:
    explicit TbsRibbonCustomPage(TComponent* AOwner);
    ~TbsRibbonCustomPage() override;

    TbsRibbon* Ribbon() const { return FRibbon; }
    void SetRibbon(TbsRibbon* Value);

protected:
    TbsSkinData* ScrollSkin() const override;
    // Overrides the scroller's default of false: with a stretched background that stays in place,
    // moving the children alone would drag pieces of the picture along with them.
    bool RepaintOnScroll() const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TbsRibbon* FRibbon = nullptr;
};

class TbsRibbonPage : public TbsRibbonCustomPage {
    DECLARE_CLASS(TbsRibbonPage, TbsRibbonCustomPage)
public:
    explicit TbsRibbonPage(TComponent* AOwner);
    ~TbsRibbonPage() override;

    // The caption (the control's text) is the text of the page's tab.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Takes a device context, and so fits as the background painter that DispatchPaintedPage asks
    // for.
    void PaintBackground(HDC DC);

protected:
    void Dispatch(TMessage& Message) override;
    // The caption is drawn on the ribbon's tab, outside this control, so repainting the page alone
    // would not show a changed text.
    void CMTextChanged(TMessage& Message) override;
};

class TbsRibbonTabs;

class TbsRibbonTab : public TCollectionItem {
    // Ties a place in the tab row to a page. The tab stores no text of its own, so renaming means
    // changing the page's caption, and a tab without a page has an empty one.
    DECLARE_CLASS(TbsRibbonTab, TCollectionItem)
public:
    explicit TbsRibbonTab(TCollection* Collection);
    ~TbsRibbonTab() override;

    TbsRibbonPage* Page() const { return FPage; }
    void SetPage(TbsRibbonPage* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    void Assign(TPersistent* Source) override;
    // The page's caption; empty without a page.
    std::string Caption() const;

    // These three are working values of the ribbon's tab row, not settings: they have no setters,
    // and writing them triggers nothing.
    bool Active = false;
    TRect ItemRect;
    int Width = 0;

    // Public next to SetPage and SetVisible. Writing the fields directly skips whatever the
    // setters do, so code outside the ribbon's own classes should go through the setters.
    TbsRibbonPage* FPage = nullptr;
    bool FVisible = true;

private:
    // The tab keeps no ribbon pointer; the one to follow is held by the collection, TbsRibbonTabs.
    TbsRibbon* OwnerRibbon() const;
};

class TbsRibbonTabs : public TCollection {
    DECLARE_CLASS(TbsRibbonTabs, TCollection)
public:
    explicit TbsRibbonTabs(TbsRibbon* ARibbon);

    TbsRibbonTab* Add();
    TbsRibbonTab* Insert(int Index);
    void Delete(int Index);
    // An unchecked cast: it is valid because the collection is meant to hold nothing but
    // TbsRibbonTab items. An item of another class would be misread without any error.
    TbsRibbonTab* GetItem(int Index) const { return static_cast<TbsRibbonTab*>(Items(Index)); }
    TbsRibbonTab* operator[](int Index) const { return GetItem(Index); }
    TbsRibbon* Ribbon() const { return FRibbon; }

private:
    void CreatePageForTab(TbsRibbonTab* Tab);
    TbsRibbon* FRibbon;
};

class TbsRibbonButtonItem : public TbsButtonItem {
    DECLARE_CLASS(TbsRibbonButtonItem, TbsButtonItem)
public:
    explicit TbsRibbonButtonItem(TCollection* Collection);
    ~TbsRibbonButtonItem() override;

    // The menu is a separate component that the item merely points to. A collection item is no
    // component and gets no removal notice itself, so a menu that is freed has to be cleared from
    // the item by someone else.
    TbsSkinPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TbsSkinPopupMenu* Value);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnClick;

    TRect ItemRect;
    bool Active = false;
    bool Down = false;
    int Code = 0;

    TbsSkinPopupMenu* FPopupMenu = nullptr;
};

class TbsRibbonButtonItems : public TCollection {
    DECLARE_CLASS(TbsRibbonButtonItems, TCollection)
public:
    explicit TbsRibbonButtonItems(TbsRibbon* ARibbon);

    // Hides the inherited Add to return the item's real type. The cast relies on the constructor
    // having given the collection TbsRibbonButtonItem as its item class; the same goes for Insert
    // and GetItem.
    TbsRibbonButtonItem* Add() { return static_cast<TbsRibbonButtonItem*>(TCollection::Add()); }
    TbsRibbonButtonItem* Insert(int Index) { return static_cast<TbsRibbonButtonItem*>(TCollection::Insert(Index)); }
    TbsRibbonButtonItem* GetItem(int Index) const { return static_cast<TbsRibbonButtonItem*>(Items(Index)); }
    TbsRibbonButtonItem* operator[](int Index) const { return GetItem(Index); }
    TbsRibbon* Ribbon() const { return FRibbon; }

protected:
    // TCollection calls this after a change, with the changed item, or with null when the change
    // concerns the collection as a whole. Item must therefore be tested before use.
    void Update(TCollectionItem* Item) override;

private:
    TbsRibbon* FRibbon;
};

// ---------------------------------------------------------------------------------------------------------
// The application button

class TbsAppButton : public TbsSkinMenuButton {
    DECLARE_CLASS(TbsAppButton, TbsSkinMenuButton)
public:
    explicit TbsAppButton(TComponent* AOwner);
    ~TbsAppButton() override;

    bool CanMenuTrack(int X, int Y) override;
    void TrackMenu() override;
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    // Released when the application menu closes.
    void ReleaseMenu();

    // Null after construction and set from outside, so messages that arrive before then find no
    // ribbon.
    TbsRibbon* Ribbon = nullptr;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    bool HasAppMenu() const;
};

// ---------------------------------------------------------------------------------------------------------
// The ribbon

class TbsRibbon : public TbsSkinControl {
    DECLARE_CLASS(TbsRibbon, TbsSkinControl)
public:
    explicit TbsRibbon(TComponent* AOwner);
    ~TbsRibbon() override;

    TbsRibbonTabs* Tabs() const { return FTabs; }
    void SetTabs(TbsRibbonTabs* Value);
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int Value);
    TbsRibbonPage* ActivePage() const;
    void SetActivePage(TbsRibbonPage* Page);
    int PageIndexOf(TbsRibbonPage* Page) const;
    bool UseSkinFont() const { return FUseSkinFont; }
    // Stores the choice without a repaint; a ribbon already on screen is not redrawn by this call.
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    int AppButtonSpacing() const;
    void SetAppButtonSpacing(int Value);
    int AppButtonMargin() const;
    void SetAppButtonMargin(int Value);
    std::string AppButtonCaption() const;
    void SetAppButtonCaption(const std::string& Value);
    int AppButtonWidth() const { return FAppButtonWidth; }
    void SetAppButtonWidth(int Value);
    TCustomImageList* AppButtonImageList() const { return FAppButtonImageList; }
    void SetAppButtonImageList(TCustomImageList* Value);
    int AppButtonImageIndex() const { return FAppButtonImageIndex; }
    void SetAppButtonImageIndex(int Value);
    TbsSkinPopupMenu* AppButtonPopupMenu() const { return FAppButtonPopupMenu; }
    void SetAppButtonPopupMenu(TbsSkinPopupMenu* Value);
    TbsRibbonButtonItems* Buttons() const { return FButtons; }
    void SetButtons(TbsRibbonButtonItems* Value);
    // Unlike Buttons, this collection has no setter. It is separate from the user's buttons, so
    // adding or clearing the MDI buttons does not disturb those.
    TbsRibbonButtonItems* MDIButtons() const { return FMDIButtons; }
    TCustomImageList* ButtonsImageList() const { return FButtonsImageList; }
    void SetButtonsImageList(TCustomImageList* Value);
    bool ButtonsShowHint() const { return FButtonsShowHint; }
    void SetButtonsShowHint(bool Value) { FButtonsShowHint = Value; }
    TbsSkinHint* SkinHint() const { return FSkinHint; }
    void SetSkinHint(TbsSkinHint* Value);
    TbsAppMenu* AppMenu() const { return FAppMenu; }
    void SetAppMenu(TbsAppMenu* Value);
    bool TabBoldStyle() const { return FTabBoldStyle; }
    void SetTabBoldStyle(bool Value);
    TbsAppButton* AppButton() const { return FAppButton; }
    // The form frame whose ribbon this is (set by the frame).
    TComponent* BSF() const { return FBSF; }
    void SetBSF(TComponent* Value);

    TNotifyEvent OnChangePage;
    TNotifyEvent OnChangingPage;
    TNotifyEvent OnMenuClose;

    void ShowAppMenu();
    // The word "class" declares TbsAppMenuItem in the enclosing namespace, since it is not among
    // the names declared at the top; without it this line would not compile.
    void HideAppMenu(class TbsAppMenuItem* Item);
    bool AppMenuVisible() const;
    void MDIChildMaximize();
    void MDIChildRestore();
    // Left, top, width and height of the page area.
    void GetPageBounds(TRect& R);
    int GetTabHeight() const;
    int TabAtPoint(TPoint P) const;
    void CalcLayout(TCanvas* Canvas);
    void SelectNextTab();
    void SelectPriorTab(bool CanFocusButton);
    // The entry found by the last lookup, of its kind; null when unskinned.
    TbsDataSkinTabControl* Data() const { return FData; }
    // Null until skin data supplies a picture, so test it separately from Data() before drawing
    // with it.
    TBitmap* DataPicture() const { return FDataPicture; }
    bool ShowDivider() const { return FShowDivider; }
    int LeftOffset() const { return FLeftOffset; }
    int RightOffset() const { return FRightOffset; }
    bool InAppHook() const { return FInAppHook; }
    int PopupButton() const { return FPopupButton; }

    void GetSkinData() override;
    void SetSkinData(TbsSkinData* Value) override;
    void ChangeSkinData() override;
    void Loaded() override;
    void PaintRibbon(TCanvas* Canvas);

    bool FStopCheckTabIndex = false;

protected:
    // FData is typed as TbsDataSkinTabControl, so an entry of another class has to be turned away
    // here rather than cast to it.
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    // The ribbon keeps plain pointers to the menu, the popup menu, the hint, two image lists and
    // the form frame, each of which can be freed before it. A component pointer added later needs
    // the same handling here.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    // The tab and its collection can reach the ribbon's private members, so a change to those has
    // to be checked against both classes as well.
    friend class TbsRibbonTabs;
    friend class TbsRibbonTab;
    void CreateAppButton();
    void AppButtonMenuClosed(TObject* Sender);
    void TestActive(int X, int Y);
    void PopupButtonMenu(int Index);
    void HookApp();
    void UnHookApp();
    void AddMDIButtons();
    void ClearMDIButtons();
    void MDICloseClick(TObject* Sender);
    void MDIRestoreClick(TObject* Sender);
    void MDIMinimizeClick(TObject* Sender);
    void FillPageArea(TCanvas* Canvas, const TRect& R);
    void DrawDefaultTab(TCanvas* Canvas, int Index);
    void DrawSkinTab(TCanvas* Canvas, int Index);
    void DrawTabText(TCanvas* Canvas, int Index, const TRect& R);
    void DrawMDIButton(TCanvas* Canvas, int Index);
    void DrawButtonItem(TCanvas* Canvas, int Index);
    void DrawItems(TCanvas* Canvas, bool Skinned);
    bool AnyTabVisible() const;
    void ReplaceMenuGeometry();
    int FirstVisibleTab(int From, int Step) const;

    // The flag and the token belong together: the token identifies the installed filter and is
    // needed to remove it again, so neither may be changed without the other.
    bool FInAppHook = false;
    TFilterToken FHookToken = 0;
    TbsAppMenu* FAppMenu = nullptr;
    TbsRibbonButtonItems* FMDIButtons = nullptr;
    TbsRibbonButtonItems* FButtons = nullptr;
    TCustomImageList* FButtonsImageList = nullptr;
    bool FButtonsShowHint = false;
    TbsSkinHint* FSkinHint = nullptr;
    bool FShowDivider = false;
    bool FUseSkinFont = true;
    TbsRibbonTabs* FTabs = nullptr;
    // -1 stands for no selected tab, so the index has to be checked before it is used on FTabs.
    int FTabIndex = -1;
    bool WMEraseReady = false;
    int FLeftOffset = 57;
    int FRightOffset = 5;
    // Present and previous index of the item under the mouse, one pair each for tabs, buttons and
    // MDI buttons. -1 means none, and comparing the two of a pair tells whether anything changed.
    int FOldTabActive = -1, FTabActive = -1;
    int FActiveButton = -1, FOldActiveButton = -1;
    int FMDIActiveButton = -1, FMDIOldActiveButton = -1;
    int FAppButtonWidth = 54;
    TbsAppButton* FAppButton = nullptr;
    TCustomImageList* FAppButtonImageList = nullptr;
    int FAppButtonImageIndex = 0;
    TbsSkinPopupMenu* FAppButtonPopupMenu = nullptr;
    // -1 means that no button holds the mouse. Buttons and MDI buttons are counted separately, so
    // index 0 can stand for either kind and the two fields must not be mixed.
    int FMouseCaptureButton = -1, FMouseCaptureMDIButton = -1;
    int FPopupButton = -1;
    bool FTabBoldStyle = false;
    // Null means drawing in system colours. The entry belongs to the skin data, so after a change
    // of skin the old pointer must not be used until GetSkinData() has looked it up again.
    TbsDataSkinTabControl* FData = nullptr;
    TBitmap* FDataPicture = nullptr;
    TComponent* FBSF = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// The application menu's items and pages

class TbsAppMenuCustomPage : public TbsPageScroller {
    DECLARE_CLASS(TbsAppMenuCustomPage, TbsPageScroller)
public:
    explicit TbsAppMenuCustomPage(TComponent* AOwner);
    ~TbsAppMenuCustomPage() override;

    // Adds the test of FStopScroll to the scroller's computation.
    void GetScrollInfo() override;
    TbsAppMenu* AppMenu() const { return FAppMenu; }
    void SetAppMenu(TbsAppMenu* Value);

    // While True the page does not compute its scroll state (it is hidden).
    bool FStopScroll = true;

protected:
    // Supplies the skin data the scroller asks for, so the scroll buttons of these pages follow
    // the application menu rather than the ribbon.
    TbsSkinData* ScrollSkin() const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // True is also the start value of FStopScroll above: a new page counts as hidden, and whoever
    // shows it has to clear the flag before its scroll state can be computed.
    TbsAppMenu* FAppMenu = nullptr;
};

class TbsAppMenuPage : public TbsAppMenuCustomPage {
    DECLARE_CLASS(TbsAppMenuPage, TbsAppMenuCustomPage)
public:
    explicit TbsAppMenuPage(TComponent* AOwner);
    ~TbsAppMenuPage() override;

    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value);
    // Null when no control was named, so test it before giving it the focus.
    TWinControl* FirstActiveControl() const { return FFirstActiveControl; }
    void SetFirstActiveControl(TWinControl* Value);
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void PaintBackground(HDC DC);

protected:
    // A second level of notification: this class adds FFirstActiveControl while the base looks
    // after FAppMenu. The inherited method has to be called too, or the base would miss the
    // removal of its menu.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(TMessage& Message) override;

    int FDefaultWidth = 0;
    TWinControl* FFirstActiveControl = nullptr;
};

class TbsAppMenuItem : public TCollectionItem {
    // One row of the menu's left column: with a page it selects that page, while one without a
    // page serves as a plain command, so Page() may be null.
    DECLARE_CLASS(TbsAppMenuItem, TCollectionItem)
public:
    explicit TbsAppMenuItem(TCollection* Collection);
    ~TbsAppMenuItem() override;

    TbsAppMenuPage* Page() const { return FPage; }
    void SetPage(TbsAppMenuPage* Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnClick;

    // Set by the menu as it lays out and tracks its rows. The rectangle is valid only after a
    // layout, so hit tests must not rely on it before then.
    bool Active = false;
    TRect ItemRect;

    TbsAppMenuPage* FPage = nullptr;

private:
    // A new item is shown and enabled, and its image index of -1 selects no picture.
    bool FVisible = true;
    bool FEnabled = true;
    int FImageIndex = -1;
    std::string FCaption;
};

class TbsAppMenuItems : public TCollection {
    DECLARE_CLASS(TbsAppMenuItems, TCollection)
public:
    explicit TbsAppMenuItems(TbsAppMenu* AAppMenu);

    TbsAppMenuItem* Add() { return static_cast<TbsAppMenuItem*>(TCollection::Add()); }
    TbsAppMenuItem* GetItem(int Index) const { return static_cast<TbsAppMenuItem*>(Items(Index)); }
    TbsAppMenuItem* operator[](int Index) const { return GetItem(Index); }
    TbsAppMenu* AppMenu() const { return FAppMenu; }

protected:
    void Update(TCollectionItem* Item) override;

private:
    TbsAppMenu* FAppMenu;
};

// ---------------------------------------------------------------------------------------------------------
// The application menu

class TbsAppMenu : public TbsSkinControl {
    DECLARE_CLASS(TbsAppMenu, TbsSkinControl)
public:
    explicit TbsAppMenu(TComponent* AOwner);
    ~TbsAppMenu() override;

    bool UseSkinFont() const { return FUseSkinFont; }
    // Stores the choice without a repaint, as the ribbon's setter of the same name does.
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    int ItemWidth() const { return FItemWidth; }
    // At least 100.
    void SetItemWidth(int Value);
    TbsAppMenuItems* Items() const { return FItems; }
    void SetItems(TbsAppMenuItems* Value);
    TbsAppMenuPage* ActivePage() const { return FActivePage; }
    void SetActivePage(TbsAppMenuPage* Value);
    TbsSkinHint* SkinHint() const { return FSkinHint; }
    void SetSkinHint(TbsSkinHint* Value);
    TCustomImageList* ItemImageList() const { return FItemImageList; }
    void SetItemImageList(TCustomImageList* Value);
    TCustomImageList* ItemPageImageList() const { return FItemPageImageList; }
    void SetItemPageImageList(TCustomImageList* Value);
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    TbsRibbon* Ribbon() const { return FRibbon; }
    void SetRibbon(TbsRibbon* Value);

    TNotifyEvent OnChangePage;
    TNotifyEvent OnShowMenu;
    TNotifyEvent OnShowingMenu;
    TNotifyEvent OnHideMenu;
    TNotifyEvent OnHidingMenu;

    void FindNextItem();
    void FindPriorItem();
    void FindFirstItem();
    void FindLastItem();
    void UpdateScrollInfo();
    void GetPageBounds(TRect& R);
    TbsAppMenuPage* CreatePage();
    void CalcItemRects();
    // Works in 64 bits, so that adding up the heights of very many items cannot overflow the way
    // int would. TRect has 32-bit members, so positions have to be brought into range before they
    // are stored in ItemRect.
    int64_t LayoutItems(int64_t Top, int64_t PageTop, bool Place);
    // Min, Max and Page of the item column.
    void GetContentHeight(int& Min, int& Max, int& Page);
    void ScrollToItem(int Index);
    bool CanShowSizeGrip() const;
    bool CanDrawAppMenuCaption();
    void DrawAppMenuCaption(TCanvas* Cnvs, const TRect& R);
    int GetAppMenuCaptionOffset();
    TbsDataSkinAppMenu* Data() const { return FData; }
    TbsSkinScrollBar* ScrollBar() const { return FScrollBar; }
    // Reads the menu's own FScrollOffset, which belongs to the item column. The pages inherit a
    // field of the same name from TbsPageScroller, and the two are unrelated.
    int ScrollOffsetY() const { return FScrollOffset; }
    // A reference to the live field: its contents change with the next layout, so copy the
    // rectangle if it has to outlast one.
    const TRect& BackButtonRect() const { return FBackButtonRect; }
    bool BackButtonActive() const { return FBackButtonActive; }
    int ItemActive() const { return FItemActive; }
    void PaintAppMenu(TCanvas* Canvas);

    void GetSkinData() override;
    void Loaded() override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    // Beyond its ribbon the menu points to a hint, two image lists and the active page, all
    // components that can be freed before it. The items' page pointers need the same attention.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    // The ribbon works on the menu's private state, and the two objects point to each other
    // through FRibbon and FAppMenu. When either is freed or reassigned, the pointer on the other
    // side has to be cleared as well.
    friend class TbsRibbon;
    void TestActive(int X, int Y);
    bool Selectable(int Index) const;
    void ShowScrollBar();
    void HideScrollBar();
    void AlignScrollBar();
    // Takes the same three values, in the same order, as GetContentHeight delivers.
    void SetScrollRange(int Min, int Max, int Page);
    void ScrollBarChange(TObject* Sender);
    void WMSize(TMessage& Message);
    bool ItemInView(const TbsAppMenuItem* I) const;
    // Declared without its body, so it can be instantiated only where the definition is visible.
    // That is enough for a private helper, but a second source file could not use it as it stands.
    template <class TDraw>
    void DrawItemsInView(TDraw Draw);
    void DrawSkinItem(TCanvas* Canvas, int Index);
    void DrawDefaultItem(TCanvas* Canvas, int Index);
    // R is passed by value, so the drawing can cut it down for the image and the text without
    // altering the item's own rectangle.
    void DrawItemContent(TCanvas* Canvas, TbsAppMenuItem* I, TRect R, bool Same, int Spacing);

    int FScrollOffset = 0;
    // Null while there is no scroll bar, so users of ScrollBar() have to test it.
    TbsSkinScrollBar* FScrollBar = nullptr;
    // No real height equals -1, so the first comparison with an actual height always finds a
    // change.
    int FOldHeight = -1;
    TRect FBackButtonRect;
    bool FBackButtonActive = false;
    bool FUseSkinFont = true;
    int FItemIndex = -1;
    TbsSkinHint* FSkinHint = nullptr;
    TbsAppMenuItems* FItems = nullptr;
    // Previous and present row under the mouse, -1 for none. This differs from FItemIndex, which
    // holds the selected row and stays when the mouse moves away.
    int FOldItemActive = -1, FItemActive = -1;
    TbsAppMenuPage* FActivePage = nullptr;
    // Starts at the lowest value that SetItemWidth allows.
    int FItemWidth = 100;
    TCustomImageList* FItemImageList = nullptr;
    TCustomImageList* FItemPageImageList = nullptr;
    // The three pictures are separate, and a skin entry may lack some of them. Each has to be
    // tested for null before use, even when FData is set.
    TBitmap* FDataPicture = nullptr;
    TBitmap* FDataBGPicture = nullptr;
    TBitmap* FDataPageBGPicture = nullptr;
    TbsDataSkinAppMenu* FData = nullptr;
    TbsRibbon* FRibbon = nullptr;
};
