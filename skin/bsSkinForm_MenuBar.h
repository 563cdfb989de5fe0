// ---------------------------------------------------------------------------------------------------------
// The main menu bar: the top-level items of a main menu in a row drawn from the skin, their menus opened
// through the form's menu engine, keyboard and mouse menu modes, a marker for the items that do not fit,
// and the buttons of a maximized MDI child.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bsSkinForm.h"

class TbsSkinMainMenuBar;

// A main menu with skin data of its own (used when a caption button linked to one of its items opens it).
class TbsSkinMainMenu : public TMainMenu {
    DECLARE_CLASS(TbsSkinMainMenu, TMainMenu)
public:
    explicit TbsSkinMainMenu(TComponent* AOwner) : TMainMenu(AOwner) {}
    ~TbsSkinMainMenu() override;
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinForm* BSF = nullptr;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TbsSkinData* FSD = nullptr;
};

// An object of the bar: an item or an MDI child button.
class TbsMenuBarObject : public TObject {
    DECLARE_CLASS(TbsMenuBarObject, TObject)
public:
    TbsMenuBarObject(TbsSkinMainMenuBar* AParent, TbsDataSkinObject* AData);

    virtual void ReDraw();
    virtual void Draw(TCanvas*) {}
    virtual void MouseDown(int, int, TMouseButton) {}
    virtual void MouseUp(int, int, TMouseButton) {}
    virtual void DblClick() {}
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual bool CanMorphing();
    bool EnableMorphing() const;
    void DoMorphing();
    double MorphKf() const { return FMorphKf; }
    // Clamped to 0..1 on the grid of the 0.2 steps.
    void SetMorphKf(double Value);

    TbsSkinMainMenuBar* Parent;
    bool FMouseIn = false;
    TBitmap* Picture = nullptr;
    bool FDown = false;
    double FMorphKf = 0;
    std::string IDName;
    TRect SkinRect, ActiveSkinRect, DownRect, ObjectRect;
    bool Active = false;
    bool Enabled = true;
    bool Visible = true;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;

protected:
    // The blend of normal face A toward hover face B by FMorphKf, drawn at ObjectRect.
    void DrawMorph(TCanvas* Cnvs, TBitmap* A, TBitmap* B);
};

// A button of a maximized MDI child: system menu, close, restore, minimize.
class TbsSkinMainMenuBarButton : public TbsMenuBarObject {
    DECLARE_CLASS(TbsSkinMainMenuBarButton, TbsMenuBarObject)
public:
    TbsSkinMainMenuBarButton(TbsSkinMainMenuBar* AParent, TbsDataSkinMainMenuBarButton* AData);
    void Draw(TCanvas* Cnvs) override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void DblClick() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void DefaultDraw(TCanvas* Cnvs);
    void DoCommand();

    bool FSkinSupport = false;
    TbsStdCommand Command = cmClose;
};

// One top-level item of the bar.
class TbsSkinMainMenuBarItem : public TbsMenuBarObject {
    DECLARE_CLASS(TbsSkinMainMenuBarItem, TbsMenuBarObject)
public:
    TbsSkinMainMenuBarItem(TbsSkinMainMenuBar* AParent, TbsDataSkinMainMenuBarItem* AData);
    void ReDraw() override;
    void Draw(TCanvas* Cnvs) override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseEnter() override;
    void MouseLeave() override;
    bool EnableAnimation() const;
    void DefaultDraw(TCanvas* Cnvs);
    void SetDown(bool Value);
    void PopupItemMenu();
    // Whether the item fitted into the bar at the last drawing (the base Visible stays true).
    bool Shown() const { return FShown; }

    bool FSkinSupport = false;
    bool OldEnabled = true;
    TMenuItem* MenuItem = nullptr;
    std::string FontName;
    int FontHeight = 0;
    TFontStyles FontStyle;
    TColor UnEnabledFontColor = 0, FontColor = 0, ActiveFontColor = 0, DownFontColor = 0;
    TRect TextRct;
    // The item's own pressed look (the base DownRect keeps the entry's active rectangle).
    TRect ItemDownRect;
    int LO = 0, RO = 0;
    bool StretchEffect = false;
    TRect AnimateSkinRect;
    int FrameCount = 0, AnimateInterval = 0;
    int CurrentFrame = 0;
    bool InActiveAnimation = false;
    bool FShown = true;

private:
    // The item rectangle for the current drawing and the fit check; false when the item does not fit.
    bool PlaceItem(int TextWidth);
    int MeasureTitle(TFont* F);
    void SetItemFont(TFont* F);
    UINT TitleFlags() const;
    // The item face of source S (A: active) into B of the item's size.
    void DrawItemFace(TBitmap* B, const TRect& S, bool A);
    // The tool-bar face (A active, P pressed) into B.
    void DrawToolFace(TBitmap* B, bool A, bool P);
    TRect FrameRect(int N) const;
};

using TbsItemEnterEvent = TMethod<void(TMenuItem* MenuItem)>;
using TbsItemLeaveEvent = TMethod<void(TMenuItem* MenuItem)>;

class TbsSkinMainMenuBar : public TbsSkinControl {
    DECLARE_CLASS(TbsSkinMainMenuBar, TbsSkinControl)
public:
    explicit TbsSkinMainMenuBar(TComponent* AOwner);
    ~TbsSkinMainMenuBar() override;

    // ---- properties ----
    bool ToolBarMode() const { return FToolBarMode; }
    void SetToolBarMode(bool Value);
    bool ToolBarModeItemTransparent() const { return FToolBarModeItemTransparent; }
    void SetToolBarModeItemTransparent(bool Value);
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    bool ScrollMenu() const { return FScrollMenu; }
    void SetScrollMenu(bool Value) { FScrollMenu = Value; }
    TFont* DefItemFont() const { return FDefItemFont; }
    void SetDefItemFont(TFont* Value);
    int DefaultWidth() const { return FDefaultWidth; }
    void SetDefaultWidth(int Value);
    int DefaultHeight() const { return FDefaultHeight; }
    void SetDefaultHeight(int Value);
    bool PopupToUp() const { return FPopupToUp; }
    void SetPopupToUp(bool Value) { FPopupToUp = Value; }
    TbsSkinForm* bsSkinForm() const { return BSF; }
    void SetbsSkinForm(TbsSkinForm* Value);
    TMainMenu* MainMenu() const { return FMainMenu; }
    void SetMainMenu(TMainMenu* Value);
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TbsItemEnterEvent OnItemMouseEnter;
    TbsItemLeaveEvent OnItemMouseLeave;

    // ---- operations ----
    void CreateMenu();
    void UpDateItems();
    void UpDateEnabledItems();
    void Merge(TMainMenu* Menu);
    void UnMerge();
    TMainMenu* GetChildMainMenu();
    void RedrawObject(TbsMenuBarObject* AObject);
    void EnterMenuMode();
    void LeaveMenuMode();
    void ItemMenuClosed();
    void SelectNextItem();
    void SelectPreviousItem();
    void StepActiveItem(bool Forward);
    bool PressActiveItem();
    bool SelectAccelItem(WORD Key);
    void ShowMDIChildButtons();
    void UpdateMDIChildButtons();
    void ClearObjects();
    void CalcItemsRect();
    void PaintBar(TCanvas* Canvas);
    void DrawToolPanel(TBitmap* B);
    TRect GetMarkerRect() const;
    void DrawMarker(TCanvas* Canvas);
    void ShowHiddenItems();
    void TrackActiveObject(int X, int Y);
    void CreateMDIChildButtons();
    void RemoveMDIChildButtons();
    void EnableMDIChildButtons(TbsBorderIcons Icons);
    void ReleaseSysMenuButton();
    void MouseTimerTick(TObject* Sender);
    void MorphTimerTick(TObject* Sender);
    void AnimateTimerTick(TObject* Sender);
    int ObjectCount() const { return int(ObjectList.size()); }
    TbsMenuBarObject* Objects(int Index) const { return ObjectList[size_t(Index)].get(); }
    TbsSkinMainMenuBarItem* ItemOf(TbsMenuBarObject* O) const { return dynamic_cast<TbsSkinMainMenuBarItem*>(O); }

    void GetSkinData() override;
    void ChangeSkinData() override;
    void BeforeChangeSkinData() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void Dispatch(TMessage& Message) override;

    // ---- state (read by the objects, the frame and the tests) ----
    bool FSkinSupport = false;
    int ButtonsCount = 0;
    bool FMDIChildMax = false;
    bool MenuActive = false;
    bool Scroll = false;
    bool MarkerActive = false;
    TbsSkinForm* BSF = nullptr;
    TTimer* MouseTimer;
    TTimer* MorphTimer;
    TTimer* AnimateTimer;
    int ActiveObject = -1, OldActiveObject = -1, MouseCaptureObject = -1;
    TRect NewItemsRect;
    TMainMenu* FMergeMenu = nullptr;
    TRect SkinRect;
    TRect ItemsRect;
    std::string MenuBarItem, MaxButton, MinButton, SysMenuButton, CloseButton;
    int TrackMarkColor = 0, TrackMarkActiveColor = 0;
    TBitmap* Picture = nullptr;
    bool StretchEffect = false;
    bool ItemTransparent = false;
    std::vector<std::unique_ptr<TbsMenuBarObject>> ObjectList;
    bool ChildMenuIn = false;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void Paint() override {}
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void SetMergeMenu(TMainMenu* Value);
    bool FToolBarMode = false;
    bool FToolBarModeItemTransparent = false;
    bool FScrollMenu = true;
    TFont* FDefItemFont;
    bool FUseSkinFont = true;
    bool FUseSkinSize = true;
    bool FPopupToUp = false;
    TMainMenu* FMainMenu = nullptr;
    int FDefaultWidth = 0;
    int FDefaultHeight = 22;
};
