// bsSkinMDITabs: the MDI tab bar, one tab per MDI child of the main form. A click on a tab activates its
// child, tabs can be dragged into another order, each tab may carry a close button and the child's icon,
// an add button may follow the last tab, tabs that do not fit are reachable through a list button, and a
// right click opens the child's system menu. The main form's skin component adds and removes the tabs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bsSkinCtrls.h"
#include "bsSkinMenus.h"

class TbsSkinForm;
class TbsSkinMDITabsBar;

enum TbsSkinMDITabKind { bstkTab, bstkButton };

class TbsMDITab : public TObject {
    DECLARE_CLASS(TbsMDITab, TObject)
public:
    TbsMDITab(TbsSkinMDITabsBar* ATabsBar, TCustomForm* AChild);

    // The tab's face at ObjectRect (nothing when it has no width).
    void Draw(TCanvas* Cnvs);
    void ResizeDraw(TCanvas* Cnvs);
    void ButtonDraw(TCanvas* Cnvs);
    // The close button in R (R is what the tab leaves for it); ButtonRect takes where it is drawn.
    void DrawCloseButton(TCanvas* Cnvs, const TRect& R);
    // The child's icon centred in R; R grows to the icon's width when it is wider.
    void DrawChildIcon(TRect& R, TCanvas* Cnvs);

    TbsSkinMDITabsBar* TabsBar;
    bool Active = false;
    bool MouseIn = false;
    TRect ObjectRect{0, 0, 0, 0};
    TCustomForm* Child;
    bool Visible = false;
    TRect ButtonRect{0, 0, 0, 0};
    bool ButtonMouseIn = false;
    bool ButtonMouseDown = false;
    TColor TextFontColor = 0;

private:
    // Sets the caption font on the face bitmap's canvas for the skinned looks.
    void SetSkinFont(TCanvas* C);
    // The common tail of the three looks: close button, icon column, caption fitted and drawn, the face
    // copied to the bar's canvas.
    void FinishFace(TBitmap* B, TRect TextR, bool WithClose, TCanvas* Cnvs);
    // Caption shortened to Width in C's font; the last result stands while caption, width and font do.
    void FitCaption(TCanvas* C, std::string& Caption, int Width);
    struct TFitted {
        std::string Caption, FontName;
        int Width = -1, FontHeight = 0;
        TFontStyles FontStyle;
        uint8_t Charset = 0;
        TFontPitch Pitch = fpDefault;
        bool operator==(const TFitted&) const = default;
    };
    TFitted FFitKey;
    std::string FFitted;
};

using TbsMDITabMouseEvent = TMethod<void(TbsMDITab* MDITab)>;
using TbsMDITabMouseButtonEvent = TMethod<void(TMouseButton Button, TShiftState Shift, TbsMDITab* MDITab)>;
using TbsMDITabGetDrawParamsEvent = TMethod<void(TbsMDITab* MDITab, TCanvas* Cnvs)>;

class TbsSkinMDITabsBar : public TbsSkinControl {
    DECLARE_CLASS(TbsSkinMDITabsBar, TbsSkinControl)
public:
    explicit TbsSkinMDITabsBar(TComponent* AOwner);
    ~TbsSkinMDITabsBar() override;

    void AddTab(TCustomForm* Child);
    void DeleteTab(TCustomForm* Child);
    // Every tab of Child redraws itself on the bar's canvas.
    void RefreshTab(TCustomForm* Child);
    void CheckActiveTab();
    void ClearTabs();
    int GetTabIndex(int X, int Y) const;
    TbsMDITab* GetTab(int X, int Y) const;
    int GetCloseSize() const;
    int TabCount() const { return ObjectList->Count(); }
    TbsMDITab* Tabs(int Index) const { return ObjectList->Items(Index); }
    // The tab the dragged one would be dropped at (-1 for none).
    int GetDropIndex() const;
    void CalcTabRects();
    // The tab look of the skin entry for the state (an empty active or hot look is the normal one).
    TRect TabLook(bool Hot, bool Active) const;

    // ---- properties ----
    TbsSkinForm* bsSkinForm() const { return BSF; }
    void SetbsSkinForm(TbsSkinForm* Value);
    bool ShowAddButton() const { return FShowAddButton; }
    void SetShowAddButton(bool Value);
    bool ShowChildIcon() const { return FShowChildIcon; }
    void SetShowChildIcon(bool Value);
    bool DblClickChildMove() const { return FDblClickChildMove; }
    void SetDblClickChildMove(bool Value) { FDblClickChildMove = Value; }
    bool ShowCloseButtons() const { return FShowCloseButtons; }
    void SetShowCloseButtons(bool Value);
    int MinTabWidth() const { return FMinTabWidth; }
    void SetMinTabWidth(int Value);
    int DefaultTabWidth() const { return FDefaultTabWidth; }
    void SetDefaultTabWidth(int Value);
    TbsSkinMDITabKind TabKind() const { return FTabKind; }
    void SetTabKind(TbsSkinMDITabKind Value);
    bool SupportChildMenus() const { return FSupportChildMenus; }
    void SetSupportChildMenus(bool Value) { FSupportChildMenus = Value; }
    bool MoveTabs() const { return FMoveTabs; }
    void SetMoveTabs(bool Value) { FMoveTabs = Value; }
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value);
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

    TNotifyEvent OnAddButtonClick;
    TbsMDITabMouseEvent OnTabMouseEnter;
    TbsMDITabMouseEvent OnTabMouseLeave;
    TbsMDITabMouseButtonEvent OnTabMouseUp;
    TbsMDITabMouseButtonEvent OnTabMouseDown;
    TbsMDITabGetDrawParamsEvent OnTabGetDrawParamsEvent;

    void GetSkinData() override;
    void ChangeSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;

    // ---- state read by the tabs, the tools and the tests ----
    TObjectList<TbsMDITab>* ObjectList;
    TbsSkinMenuSpeedButton* FListButton = nullptr;
    TbsSkinMenuSpeedButton* FHideListButton = nullptr;
    TbsSkinPopupMenu* FListMenu;
    TbsSkinPopupMenu* FHideListMenu;
    int FInVisibleCount = 0;
    TRect FAddButtonRect{0, 0, 0, 0};
    bool FAddButtonActive = false, FAddButtonDown = false;
    int FBottomOffset = 0;
    int FActiveTabOffset = 0;
    int FCloseSize = 14;
    bool IsDrag = false;
    int DX = 0, TabDX = 0;
    bool FDown = false;
    int DragIndex = -1;
    int ActiveTabIndex = -1, OldTabIndex = -1;
    // The skin entry "tab", read by GetSkinData (null while unskinned), and its picture.
    TbsDataSkinTabControl* TabData = nullptr;
    TBitmap* Picture = nullptr;
    // The close button's three looks, the empty ones falling back as the bar reads them (the entry
    // itself is left as the skin has it).
    TRect CloseButtonRect{0, 0, 0, 0}, CloseButtonActiveRect{0, 0, 0, 0}, CloseButtonDownRect{0, 0, 0, 0};

protected:
    void AdjustClientRect(TRect& Rect) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Dispatch(TMessage& Message) override;
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;

private:
    friend class TbsMDITab;
    // A picture the tabs of one paint share: the tab look Source composed at W x H, or the close button's
    // look (W and H zero).
    struct TSharedFace {
        TRect Source;
        int W = 0, H = 0;
        std::unique_ptr<TBitmap> Bitmap;
    };
    // The tabs' faces, the add button and the drop marker over the background already in B.
    void DrawTabs(TBitmap* B);
    // The shared picture for Source at W x H, made by Make on first use within a paint of the bar; null
    // outside one (a tab redrawn alone makes its own).
    TBitmap* SharedFace(const TRect& Source, int W, int H, const std::function<void(TBitmap*)>& Make);
    std::vector<TSharedFace>* FSharedFaces = nullptr;
    void DrawAddButton(TCanvas* Cnvs);
    // The control entry Name when it is a button entry (null otherwise).
    TbsDataSkinButtonControl* ButtonEntry(const char* Name) const;
    void TestActive(int X, int Y);
    void CreateListButton();
    void RemoveListButton();
    void CreateHideListButton();
    void RemoveHideListButton();
    TbsSkinMenuSpeedButton* MakeListButton(TAlign Align, int ArrowType, TbsSkinPopupMenu* Menu);
    void FillListMenu(TbsSkinPopupMenu* Menu, bool HiddenOnly);
    void ListMenuPopup(TObject* Sender);
    void HideListMenuPopup(TObject* Sender);
    void ListItemClick(TObject* Sender);
    // Shows Child, restoring it first when its component has it minimized.
    static void ShowChild(TCustomForm* Child);
    int DragLimit = 0;

    bool FShowAddButton = false;
    bool FShowChildIcon = false;
    bool FDblClickChildMove = false;
    bool FShowCloseButtons = false;
    int FMinTabWidth = 0;
    int FDefaultTabWidth = 100;
    TbsSkinMDITabKind FTabKind = bstkTab;
    bool FSupportChildMenus = true;
    bool FMoveTabs = true;
    bool FUseSkinSize = true;
    bool FUseSkinFont = true;
    int FDefaultHeight = 0;
    TFont* FDefaultFont;
    TbsSkinForm* BSF = nullptr;
};
