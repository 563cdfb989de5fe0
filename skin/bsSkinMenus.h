// bsSkinMenus: the skinned menus. A menu is an ordinary item tree (TMainMenu, TPopupMenu) shown through a
// form's menu engine (TbsSkinMenu) as a cascade of level windows (TbsSkinPopupWindow), each holding one
// row (TbsSkinMenuItem) per visible item. There is no modal loop: opening a menu creates its first level
// and returns; the levels live in the application's message loop, follow the cursor with a polling timer
// and receive the keys from their form's message filter, until a command or a cancelling message closes
// them. TbsSkinPopupMenu is the popup menu that shows itself through its form's engine, and the skin's
// popup presenter sends every plain TPopupMenu the same way. TbsSkinImagesMenu is a grid of images in a
// window of its own that holds the mouse capture and filters the messages itself. The tray icon is
// bsTrayIcon's.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"
#include "bsSkinCtrls.h"
#include "bsSkinData.h"
#include "bsSkinHint.h"
#include "bsTrayIcon.h"
#include "bsAlphaBlend.h"

class TbsSkinMenu;
class TbsSkinPopupWindow;
class TbsSkinForm;

// ---------------------------------------------------------------------------------------------------------
// Unit routines

// True for the messages that close an open skin menu: WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_KILLFOCUS,
// WM_CANCELMODE, WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN, WM_LBUTTONDOWN,
// WM_RBUTTONDOWN, WM_MBUTTONDOWN and WM_PARENTNOTIFY.
bool IsMenuCancelMessage(UINT Msg);
// The first component owned by AComponent that is a skin form component (component order); null for
// none or a null component.
TComponent* FindSkinFormComponent(TComponent* AComponent);

// The rows' own marks, in the colour given: a check mark three pixels thick, a right-pointing triangle
// of 7, 5, 3 and 1 pixels, a 6 x 6 dot.
void DrawMenuCheckMark(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawMenuSubmenuArrow(TCanvas* Cnvs, int X, int Y, TColor Color);
void DrawMenuRadioDot(TCanvas* Cnvs, int X, int Y, TColor Color);

// ---------------------------------------------------------------------------------------------------------
// One row of an open level

class TbsSkinMenuItem : public TObject {
    DECLARE_CLASS(TbsSkinMenuItem, TObject)
public:
    TbsSkinMenuItem(TbsSkinPopupWindow* AParent, TMenuItem* AMenuItem, TbsDataSkinMenuItem* AData);

    // Kinds: a separator ("-"); a header (a disabled item "-x-", showing "x"); a normal row.
    bool IsSeparator() const;
    bool IsHeader() const;
    // Enabled and not a separator.
    bool Selectable() const;
    bool HasSubItems() const;

    // Paints the row at ObjectRect (the level's canvas or its paint bitmap).
    void Draw(TCanvas* Cnvs);
    // The same for rows of the menu's default height (the skin's faces scaled to it).
    void ResizeDraw(TCanvas* Cnvs);
    // The built-in look (no menu-item object).
    void DefaultDraw(TCanvas* Cnvs);

    // The row becomes active; Kb when the keyboard or the opening of the level selected it.
    void MouseEnter(bool Kb);
    void MouseLeave();
    // The row is chosen (click, Enter, Right, accelerator).
    void MouseDown(int X, int Y);

    bool EnableMorphing() const;
    bool EnableAnimation() const;
    // Whether a morph step is due (a row scrolled out of view is reset here).
    virtual bool CanMorphing();
    void DoMorphing();
    // Starts the row's state effect, or draws it at once.
    void Redraw();

    double MorphKf() const { return FMorphKf; }
    // Clamped to 0..1, on the grid of the 0.2 steps.
    void SetMorphKf(double Value);
    // Frame n (from 1) of the hover animation.
    TRect GetAnimationFrameRect(int N) const;

    TbsSkinPopupWindow* Parent;
    TbsDataSkinMenuItem* MI;
    TBitmap* ActivePicture = nullptr;
    double FMorphKf = 0;
    TMenuItem* MenuItem;
    TRect ObjectRect;
    bool Active = false;
    bool Down = false;
    bool FVisible = true;
    bool WaitCommand = false;
    int CurrentFrame = 0;
    // The faces the row draws: the object's, or empty ones when its picture index names no picture (the
    // skin data itself is never changed).
    TRect SkinRect;
    TRect ActiveSkinRect;

private:
    TbsSkinMenu* Menu() const;
    // The face of state AActive (or of a frame) into B, the text and marks on it.
    void DrawItemImage(TBitmap* B, TCanvas* Under, bool AActive, const TRect* Frame, bool Scaled);
    void DrawHeaderItem(TBitmap* B, bool Scaled);
    void DrawFaceBackground(TBitmap* B, TCanvas* Under, const TRect& Source, bool Stretch, bool Transparent,
                            bool Scaled);
    void DrawCaptionAndMarks(TCanvas* C, TRect T, const TRect& ImageArea, bool AActive, bool Scaled);
    void DrawPicturePart(TCanvas* C, const TRect& Part, const TRect& Target);
    void DrawFace(TCanvas* Cnvs, bool Scaled);
    void DrawRowNow();
    void ReleaseDownRows(int Level);
};

// ---------------------------------------------------------------------------------------------------------
// One open level

class TbsSkinPopupWindow : public TCustomControl {
    DECLARE_CLASS(TbsSkinPopupWindow, TCustomControl)
public:
    // AData null, or naming no window picture, gives an unskinned level.
    TbsSkinPopupWindow(TComponent* AOwner, TbsSkinMenu* AParentMenu, TbsDataSkinPopupWindow* AData);
    ~TbsSkinPopupWindow() override;

    // Builds the rows from the items of AItem from StartIndex on, places the level next to R (screen
    // coordinates) and shows it.
    void Show(const TRect& R, TMenuItem* AItem, int StartIndex, bool PopupByItem, bool PopupUp);
    // The same with the items of AItem followed by those of AItem2.
    void Show2(const TRect& R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem, bool PopupUp);
    // Hides the window and stops its timers.
    void Hide();
    void PaintMenu(HDC DC);
    // One key for this level (the top level gets them).
    void PopupKeyDown(int CharCode);

    int ItemCount() const { return int(ItemList.size()); }
    TbsSkinMenuItem* Items(int Index) const { return ItemList[size_t(Index)].get(); }
    int IndexOfRow(const TbsSkinMenuItem* Row) const;
    // The menu items shown (the one or two parents of the rows).
    TMenuItem* ShownItem() const { return FItem; }
    TMenuItem* ShownItem2() const { return FItem2; }
    bool Skinned() const { return PW != nullptr; }
    // Whether the row's picture holds the given height rule (used by the layout and the tests).
    int RowHeight(const TbsSkinMenuItem* Row) const;

    bool CanScroll(int Code) const;
    void ScrollUp(bool ACycle);
    void ScrollDown(bool ACycle);
    int GetLastPageStart() const;
    void StartScroll();
    void StopScroll();
    void TrackMouse(int X, int Y);
    void SelectNextItem();
    void HotItemMoved();
    void SelectPrevItem();
    // The three-part face of Source at Width x its height (stretched or tiled middle), composed once per
    // level: every row of one state shares it. Null when the picture has no such part.
    TBitmap* CachedFace(TBitmap* Picture, const TRect& Source, int LO, int RO, int Width, bool Stretch);
    // One step of the row effects (the morph timer's tick).
    void MorphTimerProc(TObject* Sender);
    void MouseTimerProc(TObject* Sender);
    // The rows lie in the visible band again (after scrolling).
    void LayoutItems();

    TbsDataSkinMenuItem* DSMI = nullptr;
    int VisibleCount = 0;
    int VisibleStartIndex = 0;
    bool Scroll = false;
    bool Scroll2 = false;
    int ScrollCode = 0;
    TPoint NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint;
    TRect NewItemsRect;
    HRGN FRgn = 0;
    int ShowX = 0, ShowY = 0;
    int OMX = -1, OMY = -1;
    TCustomImageList* ImgL = nullptr;
    int GlyphWidth = 19;
    TBitmap* WindowPicture = nullptr;
    TBitmap* MaskPicture = nullptr;
    int OldActiveItem = -1;
    TTimer* MouseTimer;
    TTimer* MorphTimer;
    TbsSkinMenu* ParentMenu;
    TbsSkinData* SD = nullptr;
    TbsDataSkinPopupWindow* PW = nullptr;
    std::vector<std::unique_ptr<TbsSkinMenuItem>> ItemList;
    int ActiveItem = -1;
    TBitmap* FPaintBuffer = nullptr;

protected:
    void CreateParams(TCreateParams& Params) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void ShowLevel(const TRect& R, TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool PopupByItem,
                   bool PopupUp, bool Two);
    void CreateItems(TMenuItem* AItem, TMenuItem* AItem2, int StartIndex, bool Two);
    void AddItems(TMenuItem* AItem, int From);
    void CalcSize(bool Two, int& W, int& H);
    void CalcGeometry(int W, int H);
    void CalcShowPoint(const TRect& R, int W, int H, bool PopupByItem, bool PopupUp);
    void CreateMenuBitmap(TBitmap* B, int W, int H, bool DrawClient);
    TRect UpMarkerRect() const;
    TRect DownMarkerRect() const;
    void DrawUpMarker(TCanvas* C);
    void DrawDownMarker(TCanvas* C);
    void DrawScrollMarker(TCanvas* C, const TRect& r, int Code, int Arrow);
    void DrawMarkerBackground(TCanvas* C, const TRect& R);
    void RedrawMarkers();
    bool SelectByAccelerator(int CharCode);
    void ScrollChanged();
    void Watch(TMenuItem* Item);
    void UnwatchAll();

    TMenuItem* FItem = nullptr;
    TMenuItem* FItem2 = nullptr;
    std::vector<TMenuItem*> FWatched;
    struct TFace {
        TBitmap* Picture;
        TRect Source;
        int LO, RO, Width;
        bool Stretch;
        std::unique_ptr<TBitmap> Bitmap;
    };
    std::vector<TFace> FFaces;
};

// ---------------------------------------------------------------------------------------------------------
// The menu engine of a form

class TbsSkinMenu : public TComponent {
    DECLARE_CLASS(TbsSkinMenu, TComponent)
public:
    TbsSkinMenu(TComponent* AOwner, TCustomForm* AForm);
    ~TbsSkinMenu() override;

    // Opens the items of AItem from StartIndex as level 0 next to R (screen coordinates), below it or,
    // with PopupUp, above it. A menu that shows nothing closes at once (the opener and the form are
    // told). AOnMenuClose, when given, becomes OnMenuClose of the new menu.
    void Popup(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
               bool PopupUp, const TNotifyEvent& AOnMenuClose = TNotifyEvent());
    // The same with the items of AItem followed by those of AItem2 in one level.
    void Popup2(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
                TMenuItem* AItem2, bool PopupUp, const TNotifyEvent& AOnMenuClose = TNotifyEvent());
    // Closes the whole menu, then tells the form.
    void Hide();
    // A row was hovered (AClick false) or chosen (AClick true).
    void ActivateItem(TbsSkinPopupWindow* Window, TbsSkinMenuItem* Item, bool AClick, bool AKeyboard);
    // Closes the levels ALevel and above; level 0 tells the opener and fires OnMenuClose.
    void CloseToLevel(int ALevel);
    void OpenLevel(const TRect& R, TMenuItem* Item, int StartIndex, bool PopupByItem, bool PopupUp);
    void OpenLevel2(const TRect& R, TMenuItem* Item, TMenuItem* Item2, int StartIndex, bool PopupByItem,
                    bool PopupUp);
    void WaitTimerProc(TObject* Sender);

    bool Visible() const { return FVisible; }
    bool First() const { return FFirst; }
    TCustomForm* Form() const { return FForm; }
    int LevelCount() const { return int(FPopupList.size()); }
    int LevelIndex(const TbsSkinPopupWindow* Window) const;
    TbsSkinPopupWindow* TopLevel() const { return FPopupList.empty() ? nullptr : FPopupList.back(); }
    TControl* PopupCtrl() const { return FPopupCtrl; }
    TControl* DCtrl() const { return FDCtrl; }
    // The item lists shown (null while closed), the rectangle and skin data of the last menu opened (formshot
    // and the tests read them).
    TMenuItem* ShownItem() const { return FShownItem; }
    TMenuItem* ShownItem2() const { return FShownItem2; }
    const TRect& ShownRect() const { return FShownRect; }
    TbsSkinData* ShownSkinData() const { return SkinData; }

    // Settings (the form frame copies its own into them).
    bool UseSkinFont = true;
    bool UseSkinSize = true;
    int DefaultMenuItemHeight = 20;
    TFont* DefaultMenuItemFont;
    bool AlphaBlend = false;
    int AlphaBlendValue = 150;
    bool AlphaBlendAnimation = false;
    int MaxMenuItemsInWindow = 0;
    TNotifyEvent OnMenuClose;

    // The open levels, level 0 first; the menu's skin data (null: unskinned); the submenu wait.
    bool FVisible = false;
    std::vector<TbsSkinPopupWindow*> FPopupList;
    TbsSkinData* SkinData = nullptr;
    TTimer* WaitTimer;
    TbsSkinMenuItem* WItem = nullptr;
    TRect WorkArea;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void Open(TControl* APopupCtrl, TbsSkinData* ASkinData, int StartIndex, const TRect& R, TMenuItem* AItem,
              TMenuItem* AItem2, bool Two, bool PopupUp, const TNotifyEvent& AOnMenuClose);
    void OpenAnyLevel(const TRect& R, TMenuItem* Item, TMenuItem* Item2, bool Two, int StartIndex,
                      bool PopupByItem, bool PopupUp);
    void SetPopupCtrl(TControl* Value);
    void SetDCtrl(TControl* Value);
    void SetSkinData(TbsSkinData* Value);
    void StopWait();
    // Sends a message to a control that may be windowed or not; nothing for null.
    static void Tell(TControl* Control, UINT Msg);

    TCustomForm* FForm;
    bool FFirst = false;
    TControl* FPopupCtrl = nullptr;
    TControl* FDCtrl = nullptr;
    TMenuItem* FShownItem = nullptr;
    TMenuItem* FShownItem2 = nullptr;
    TRect FShownRect;
};

// ---------------------------------------------------------------------------------------------------------
// The skinned popup menu

class TbsSkinPopupMenu : public TPopupMenu {
    DECLARE_CLASS(TbsSkinPopupMenu, TPopupMenu)
public:
    explicit TbsSkinPopupMenu(TComponent* AOwner);
    ~TbsSkinPopupMenu() override;

    // Shows the menu with its top-left corner at the screen point.
    void Popup(int X, int Y) override;
    // Below R (above it with APopupUp).
    void PopupFromRect(const TRect& R, bool APopupUp);
    // As Popup and PopupFromRect on behalf of ACtrl, which is told when the menu closes and when a
    // command has run. Popup2 does nothing without skin data.
    void Popup2(TControl* ACtrl, int X, int Y);
    void PopupFromRect2(TControl* ACtrl, const TRect& R, bool APopupUp);

    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TCustomForm* ComponentForm() const { return FComponentForm; }
    void SetComponentForm(TCustomForm* Value);
    TComponent* SkinComponent() const { return FSkinComponent; }
    void SetSkinComponent(TComponent* Value);
    TNotifyEvent OnMenuClose;

    // The popup steps shared with the presenter of plain popup menus: fires OnPopup (FireOnPopup), finds the
    // skin form component, adopts its skin data and opens Menu's items in its engine on behalf of ACtrl.
    // Skin data, PopupPoint and OnMenuClose are the skin popup menu's when Menu is one.
    static void PopupThroughForm(TPopupMenu* Menu, TControl* ACtrl, const TRect& R, bool APopupUp, bool NeedSkinData,
                                 bool FireOnPopup);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TbsSkinData* FSD = nullptr;
    TCustomForm* FComponentForm = nullptr;
    TComponent* FSkinComponent = nullptr;
};

// ---------------------------------------------------------------------------------------------------------
// The images menu

class TbsSkinImagesMenu;

class TbsImagesMenuItem : public TCollectionItem {
    DECLARE_CLASS(TbsImagesMenuItem, TCollectionItem)
public:
    explicit TbsImagesMenuItem(TCollection* Collection);
    void Assign(TPersistent* Source) override;

    int ImageIndex() const { return FImageIndex; }
    virtual void SetImageIndex(int Value) { FImageIndex = Value; }
    const std::string& Caption() const { return FCaption; }
    virtual void SetCaption(const std::string& Value) { FCaption = Value; }
    bool Button() const { return FButton; }
    void SetButton(bool Value) { FButton = Value; }
    bool Header() const { return FHeader; }
    void SetHeader(bool Value) { FHeader = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    TNotifyEvent OnClick;

    // The cell in the grid window (set by the layout); a colour kept but not drawn.
    TRect ItemRect;
    TColor FColor = clNone;

private:
    int FImageIndex = -1;
    std::string FCaption;
    bool FButton = false;
    bool FHeader = false;
    std::string FHint;
};

class TbsImagesMenuItems : public TCollection {
    DECLARE_CLASS(TbsImagesMenuItems, TCollection)
public:
    explicit TbsImagesMenuItems(TbsSkinImagesMenu* AImagesMenu);
    TbsImagesMenuItem* Items(int Index) const { return static_cast<TbsImagesMenuItem*>(TCollection::Items(Index)); }
    TbsImagesMenuItem* Add() { return static_cast<TbsImagesMenuItem*>(TCollection::Add()); }
    TbsSkinImagesMenu* ImagesMenu;
};

class TbsSkinImagesMenuPopupWindow;

class TbsSkinImagesMenu : public TComponent, public TbsImagesMenuFace, public TbsAlphaBlendProps {
    DECLARE_CLASS(TbsSkinImagesMenu, TComponent)
public:
    explicit TbsSkinImagesMenu(TComponent* AOwner);
    ~TbsSkinImagesMenu() override;

    // Opens the grid at the screen point, or below R.
    void Popup(int X, int Y);
    void PopupFromRect(const TRect& R);
    // Closes an open grid without a pick.
    void Hide();

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TbsImagesMenuItems* ImagesItems() const { return FImagesItems; }
    void SetImagesItems(TbsImagesMenuItems* Value) { FImagesItems->Assign(Value); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value) { FItemIndex = Value; }
    int ColumnsCount() const { return FColumnsCount; }
    // Values outside 1..50 are ignored.
    void SetColumnsCount(int Value);
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    bool ShowSelectedItem() const { return FShowSelectedItem; }
    void SetShowSelectedItem(bool Value) { FShowSelectedItem = Value; }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    TbsSkinHint* SkinHint() const { return FSkinHint; }
    void SetSkinHint(TbsSkinHint* Value);
    bool ShowHints() const { return FShowHints; }
    void SetShowHints(bool Value) { FShowHints = Value; }
    // The cell ItemIndex, null when ItemIndex is outside the cells.
    TbsImagesMenuItem* SelectedItem() const;
    // The open grid, null while closed.
    TbsSkinImagesMenuPopupWindow* PopupWindow() const { return FPopupWindow; }

    // What a menu button shows of the picked cell.
    TComponent* ImagesMenuComponent() override { return this; }
    bool PickedItem(int& ImageIndex, std::string& Caption) override;
    TCustomImageList* ImagesMenuImages() override { return FImages; }

    TNotifyEvent OnItemClick;
    TNotifyEvent OnChange;
    TNotifyEvent OnMenuPopup;
    TNotifyEvent OnMenuClose;
    // Set by the menu buttons that open the grid.
    TNotifyEvent OnInternalChange;
    TNotifyEvent OnInternalMenuClose;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TbsSkinImagesMenuPopupWindow;
    void Open(const TRect& R);
    // The close step of the grid: the window goes, then the events.
    void GridClosed(bool AProcessEvents);

    TCustomImageList* FImages = nullptr;
    TbsImagesMenuItems* FImagesItems;
    int FItemIndex = -1;
    int FColumnsCount = 1;
    TbsSkinData* FSD = nullptr;
    bool FShowSelectedItem = true;
    bool FUseSkinFont = true;
    TFont* FDefaultFont;
    TbsSkinHint* FSkinHint = nullptr;
    bool FShowHints = true;
    TbsSkinImagesMenuPopupWindow* FPopupWindow = nullptr;
    int FOldItemIndex = -1;
};

class TbsSkinImagesMenuPopupWindow : public TCustomControl {
    DECLARE_CLASS(TbsSkinImagesMenuPopupWindow, TCustomControl)
public:
    explicit TbsSkinImagesMenuPopupWindow(TbsSkinImagesMenu* AOwner);
    ~TbsSkinImagesMenuPopupWindow() override;

    // Lays out, places and shows the grid, then holds the capture and the message filter.
    void Show(const TRect& PopupRect);
    // Closes the grid; with AProcessEvents the pick events fire.
    void Hide(bool AProcessEvents);
    // The cell at a point of the grid (headers excluded, edges included), -1 for none.
    int ItemAtPos(int X, int Y) const;
    // One key while the grid is open.
    void ProcessKey(int KeyCode);

    bool FSkinSupport = false;
    TbsSkinImagesMenu* ImagesMenu;
    HRGN FRgn = 0;
    TPoint NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint;
    TRect NewItemsRect;
    TBitmap* WindowPicture = nullptr;
    TBitmap* MaskPicture = nullptr;
    int MouseInItem = -1;
    int OldMouseInItem = -1;
    bool FDown = false;
    bool FItemDown = false;
    // The filter and the capture are held.
    bool Hooked() const { return FFilter != 0; }

protected:
    void CreateParams(TCreateParams& Params) override;
    void WndProc(TMessage& Message) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    friend class TbsSkinImagesMenu;
    void CalcItemRects();
    void CalcSize(int& W, int& H);
    bool SkinSupport() const;
    void DrawItemFrame(TCanvas* C, const TRect& R, bool Pressed);
    void DrawItemCaption(TCanvas* C, const std::string& Caption, TRect R, bool Pressed, bool Hot);
    void DrawHeader(TCanvas* C, const TbsImagesMenuItem* Item);
    int FirstPickable() const;
    void SetHover(int Index);
    void HideHint();
    void ReleaseGrid();
    TFilterChain Filter(TMsg& Msg, bool& Handled);

    TFilterToken FFilter = 0;
    bool FCaptured = false;
    bool FClosing = false;
};
