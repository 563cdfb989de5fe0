// bsSkinTabs: the skinned page control and its tab sheets. The class library's page control with a frame,
// tabs and page backgrounds drawn from a "tab" entry (or a plain built-in look), a skinned up-down as tab
// scroller in place of the system one, centred or offset tabs, optional close buttons on the tabs, and
// commands to hide the tabs and the border.
#pragma once

#include "ComCtrls.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"

class TbsSkinPageControl;

using TbsCloseEvent = TMethod<void(TObject* Sender, bool& CanClose)>;
using TbsDrawSkinTabEvent =
    TMethod<void(int TabIndex, const TRect& Rct, bool Active, bool MouseIn, TCanvas* Cnvs)>;

// A page that paints the page control's skinned background or a wallpaper.
class TbsSkinCustomTabSheet : public TTabSheet {
    DECLARE_CLASS(TbsSkinCustomTabSheet, TTabSheet)
public:
    explicit TbsSkinCustomTabSheet(TComponent* AOwner);
    ~TbsSkinCustomTabSheet() override;

    TBitmap* WallPaper() const { return FWallPaper; }
    void SetWallPaper(TBitmap* Value);

    // The close button of this page's tab, in the coordinates of the tab's own (turned) image.
    TRect ButtonRect;
    bool ButtonMouseIn = false;
    bool ButtonMouseDown = false;

    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void PaintBackground(HDC DC);

    TBitmap* FWallPaper;
};

class TbsSkinTabSheet : public TbsSkinCustomTabSheet {
    DECLARE_CLASS(TbsSkinTabSheet, TbsSkinCustomTabSheet)
public:
    using TbsSkinCustomTabSheet::TbsSkinCustomTabSheet;
};

class TbsSkinPageControl : public TPageControl, public TbsSkinChangeClient {
    DECLARE_CLASS(TbsSkinPageControl, TPageControl)
public:
    explicit TbsSkinPageControl(TComponent* AOwner);
    ~TbsSkinPageControl() override;

    bool MouseWheelSupport() const { return FMouseWheelSupport; }
    void SetMouseWheelSupport(bool Value) { FMouseWheelSupport = Value; }
    bool TabExtededDraw() const { return FTabExtendedDraw; }
    void SetTabExtededDraw(bool Value);
    int TabMargin() const { return FTabMargin; }
    void SetTabMargin(int Value);
    int TabSpacing() const { return FTabSpacing; }
    void SetTabSpacing(int Value);
    TbsButtonLayout TabLayout() const { return FTabLayout; }
    void SetTabLayout(TbsButtonLayout Value);
    bool TextInHorizontal() const { return FTextInHorizontal; }
    void SetTextInHorizontal(bool Value);
    bool TabsInCenter() const { return FTabsInCenter; }
    void SetTabsInCenter(bool Value);
    int TabsOffset() const { return FTabsOffset; }
    void SetTabsOffset(int Value);
    const std::string& ButtonTabSkinDataName() const { return FButtonTabSkinDataName; }
    void SetButtonTabSkinDataName(const std::string& Value) { FButtonTabSkinDataName = Value; }
    bool FreeOnClose() const { return FFreeOnClose; }
    void SetFreeOnClose(bool Value) { FFreeOnClose = Value; }
    bool ShowCloseButtons() const { return FShowCloseButtons; }
    void SetShowCloseButtons(bool Value);
    // The images the tabs show (the system tab control only reserves their room).
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    bool TabsBGTransparent() const { return FTabsBGTransparent; }
    void SetTabsBGTransparent(bool Value);
    TFont* DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }
    bool UseSkinFont() const { return FUseSkinFont; }
    void SetUseSkinFont(bool Value) { FUseSkinFont = Value; }
    int DefaultItemHeight() const { return FDefaultItemHeight; }
    void SetDefaultItemHeight(int Value);
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    const std::string& SkinDataName() const { return FSkinDataName; }
    void SetSkinDataName(const std::string& Value) { FSkinDataName = Value; }
    // The tab height the user asked for (0: the skin's or DefaultItemHeight); the system tab control
    // gets the height in effect.
    int TabHeight() const { return FTabHeightValue; }
    void SetTabHeight(int Value);

    TbsCloseEvent OnClose;
    TNotifyEvent OnAfterClose;
    TbsDrawSkinTabEvent OnDrawSkinTab;

    void ChangeSkinData();
    void UpDateTabs();
    void HideTabs();
    void ShowTabs();
    void HideBorderAndTabs();
    void ShowBorderAndTabs();
    void CloseActivePage();

    // Where the tabs start when they are centred or offset.
    int TabsStart();
    int HiddenTabCount();
    int ScrolledTabCount();
    TbsSkinUpDown* TabScroller() const { return FSkinUpDown; }
    int SkinIndex() const { return FIndex; }
    bool TabsHidden() const { return FHideTabs; }
    bool BorderHidden() const { return FHideBorder; }
    int CloseSize() const { return FCloseSize; }
    int ActiveTab() const { return FActiveTab; }
    int ActiveTabIndex() const { return FActiveTabIndex; }
    TCustomImageList* ReservedImages() const { return FTempImages; }

    void GetSkinData();
    void DrawTabs(TCanvas* Cnvs);
    void PaintTab(int PageIndex, const TRect& R, TCanvas* Cnvs, bool MouseIn, bool Active);
    TRect SelectedTabRect();
    void PaintClientBackground(HDC DC);
    // The page's sheet as a skinned one (null for another kind of page).
    TbsSkinCustomTabSheet* SkinSheet(int PageIndex) const;

    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { ChangeSkinData(); }

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void PaintWindow(HDC DC) override;

    // Entry fields.
    TRect CloseButtonRect, ClosebuttonActiveRect, CloseButtonDownRect;
    bool ButtonTransparent = false;
    TColor ButtonTransparentColor = 0;
    TBitmap* Picture = nullptr;
    TRect SkinRect, ClRect, TabRect, ActiveTabRect, FocusTabRect, MouseInTabRect, TabsBGRect;
    TPoint LTPoint, RTPoint, LBPoint, RBPoint;
    int TabLeftOffset = 0, TabRightOffset = 0;
    std::string FontName = "Tahoma";
    TFontStyles FontStyle;
    int FontHeight = 13;
    TColor FontColor = 0, ActiveFontColor = 0, FocusFontColor = 0, MouseInFontColor = 0;
    std::string UpDown;
    int BGPictureIndex = -1;
    bool TabStretchEffect = false, ShowFocus = false;
    int FocusOffsetX = 0, FocusOffsetY = 0;
    bool StretchEffect = false, LeftStretch = false, TopStretch = false, RightStretch = false, BottomStretch = false;
    TbsStretchType StretchType = bsstFull;
    TRect TabLeftBottomActiveRect, TabLeftBottomFocusRect;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Change() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message) override;

    bool CenteredOrOffset() const { return FTabsInCenter || FTabsOffset > 0; }
    int EffectiveTabHeight();
    void SetTabItemSize(int Width, int Height);
    void ReserveImageRoom(int Delta);
    void CheckTabScroller();
    void CreateTabScroller();
    void FreeTabScroller();
    void SyncTabScroller();
    void PlaceTabScroller();
    void ScrollerChange(TObject* Sender);
    void TrackHotTab(int X, int Y);
    // A left press or release at (X, Y) on the shown tabs: tracks the hot tab, then gives the active tab's
    // sheet when it shows a close button (OnButton: the point is on that button), else null.
    TbsSkinCustomTabSheet* TrackCloseButton(int X, int Y, bool& OnButton);
    void RedrawTabs();
    void AdjustDisplayRect(TRect& R);
    void ShiftItemRect(TRect& R);
    int HitTestRaw(TPoint P);
    TRect FrameRect();
    void PaintDefaultFrame(TCanvas* Cnvs);
    void PaintSkinFrame(TCanvas* Cnvs);
    bool DrawButtonTab(TBitmap* B, bool Active, bool MouseIn, TColor& FontColorOut);
    // A tab of the tabs style from the skin's pictures (false when the skin has no picture for its state), the
    // built-in face, and what a tab shows on its face (image, caption or the owner's drawing, close button).
    bool DrawSkinTab(TBitmap* B, const TRect& R, bool Active, bool MouseIn, TColor& FontColorOut);
    void DrawDefaultTab(TCanvas* C, TRect R, bool Active, bool MouseIn);
    void DrawTabContents(TCanvas* C, int PageIndex, int W, int H, TRect Content, int DY, bool Active, bool MouseIn);
    void DrawCloseButton(TCanvas* Cnvs, const TRect& B, int H, int W, int PageIndex, TTabPosition Position);
    bool PageHasVisibleTab();

    bool FMouseWheelSupport = false;
    bool FTabExtendedDraw = false;
    int FTabMargin = -1, FTabSpacing = 1;
    TbsButtonLayout FTabLayout = blGlyphLeft;
    bool FTextInHorizontal = false;
    bool FHideTabs = false, FHideBorder = false;
    TTabPosition FOLdTabPosition = tpTop;
    bool FOldMultiLine = false;
    int FOldTabHeight = -1;
    int FCloseSize = 14;
    bool FFreeOnClose = false;
    bool FShowCloseButtons = false;
    bool FTabsBGTransparent = false;
    int FActiveTab = -1, FOldActiveTab = -1;
    int FActiveTabIndex = -1, FOldActiveTabIndex = -1;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FTempImages;
    bool FTabsInCenter = false;
    int FTabsOffset = 0;
    std::string FButtonTabSkinDataName = "resizetoolbutton";
    TbsSkinData* FSD = nullptr;
    std::string FSkinDataName = "tab";
    int FIndex = -1;
    TbsSkinUpDown* FSkinUpDown = nullptr;
    TFont* FDefaultFont;
    bool FUseSkinFont = true;
    int FDefaultItemHeight = 20;
    int FTabHeightValue = 0;
};

// Rotations and flips of a bitmap (the tab faces of tabs on the left or right, or at the bottom).
void DrawRotatedLeft(TCanvas* Cnvs, TBitmap* B, int X, int Y);
void DrawRotatedRight(TCanvas* Cnvs, TBitmap* B, int X, int Y);
void RotateBitmapLeft(TBitmap* B);
void RotateBitmapRight(TBitmap* B);
void FlipBitmapVert(TBitmap* B);
// An image centred with its caption beside it in a W x H tab, moved down by DY.
void DrawTabImageAndText(TCanvas* Cnvs, int W, int H, int DY, bool Enabled, int ImageIndex, TCustomImageList* Images,
                         const std::string& Text);
