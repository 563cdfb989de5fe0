// bsSkinForm: the component that makes a form wear the skin. It takes over the form's window procedure,
// paints the frame and caption from the skin (or in a plain built-in look), keeps the frame objects
// (caption, caption buttons, animations, objects the application paints), answers the hit test, performs
// the window states itself, shows the system menu through the skin menus and relays skin changes to the
// form's controls. Everything here runs on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ExtCtrls.h"
#include "Forms.h"
#include "ImgList.h"
#include "Menus.h"
#include "bsButtonItem.h"
#include "bsEffects.h"
#include "bsSkinData.h"
#include "bsSkinMenus.h"
#include "bsUtils.h"

class TbsSkinForm;
class TbsSkinMainMenuBar;
class TbsSkinMDITabsBar;
class TbsSkinScrollBar;
class TbsSkinStatusBar;
class TbsRibbon;
class TbsClientInActivePanel;

// ---------------------------------------------------------------------------------------------------------
// Types

// The caption buttons a frame offers: the platform's three form icons and two of the skin's own.
using TbsBorderIcon = TBorderIcon;
constexpr TbsBorderIcon biRollUp = TBorderIcon(0x10);
constexpr TbsBorderIcon biMinimizeToTray = TBorderIcon(0x20);
using TbsBorderIcons = uint8_t;

enum TbsPositionInMonitor { bspDefault, bspScreenCenter, bspDesktopCenter };
enum TbsClientInActiveEffect { bsieSemiTransparent, bsieBlur };
enum TTileMode { tbHorizontal, tbVertical };

using TbsCaptionPaintEvent = TMethod<void(TCanvas* Cnvs, TRect R, bool AActive)>;
using TbsMouseUpEvent = TMethod<void(const std::string& IDName, int X, int Y, TRect ObjectRect, TMouseButton Button)>;
using TbsMouseDownEvent = TbsMouseUpEvent;
using TbsMouseMoveEvent = TMethod<void(const std::string& IDName, int X, int Y, TRect ObjectRect)>;
using TbsMouseEnterEvent = TMethod<void(const std::string& IDName)>;
using TbsMouseLeaveEvent = TbsMouseEnterEvent;
using TbsPaintEvent = TMethod<void(const std::string& IDName, TCanvas* Canvas, TRect ObjectRect)>;
using TbsActivateCustomObjectEvent = TMethod<void(const std::string& IDName, bool& ObjectVisible)>;
using TbsAcceptToMDITabsBarEvent = TMethod<void(bool& Accept)>;

// The largest width or height the component gives a form (the surface limit of a window).
constexpr int bsMaxFormSize = 16384;

// ---------------------------------------------------------------------------------------------------------
// Quick buttons: small image buttons at the left of the caption

class TbsQuickButtonItem : public TbsButtonItem {
    DECLARE_CLASS(TbsQuickButtonItem, TbsButtonItem)
public:
    explicit TbsQuickButtonItem(TCollection* Collection);
    void Assign(TPersistent* Source) override;

    TNotifyEvent OnClick;
    TbsSkinPopupMenu* PopupMenu = nullptr;

    // Written by the caption object (place, hover) and by the frame's SkinMenuClose (press).
    TRect ItemRect;
    bool Active = false;
    bool Down = false;
};

class TbsQuickButtonItems : public TCollection {
    DECLARE_CLASS(TbsQuickButtonItems, TCollection)
public:
    explicit TbsQuickButtonItems(TbsSkinForm* AOwner);
    TbsQuickButtonItem* Items(int Index) const { return static_cast<TbsQuickButtonItem*>(TCollection::Items(Index)); }
    TbsQuickButtonItem* Add() { return static_cast<TbsQuickButtonItem*>(TCollection::Add()); }
    // A new item at Index, with one change report.
    TbsQuickButtonItem* Insert(int Index);

protected:
    // Any change repaints the frame, except while the component loads.
    void Update(TCollectionItem* Item) override;

private:
    TbsSkinForm* FSkinForm;
};

// ---------------------------------------------------------------------------------------------------------
// The layered border: four layered top-level windows around the form, drawn from the skin's layer frame
// (soft shadows and alpha edges). With the layer frame's full border the top window also carries the
// caption objects, and the windows size and move the form by mouse. Nothing is built or shown while the
// skin has no layer frame or layered windows are not available.

class TbsFormLayerBorder;

enum TbsFormLayerBorderType { bsflLeft, bsflTop, bsflRight, bsflBottom };
enum TbsFormLayerBorderHit {
    bsflhNone, bsflhLeft, bsflhTop, bsflhRight, bsflhBottom, bsflhTopLeft, bsflhTopRight, bsflhBottomLeft,
    bsflhBottomRight, bsflCaption, bsflObject
};

// One side window: shows its side image, answers which sizing zone or caption part lies under the
// cursor, sizes or moves the form while the left button is held and passes the mouse to the caption
// objects of a full border. It never takes the activation.
class TbsFormLayerWindow : public TForm {
    DECLARE_CLASS(TbsFormLayerWindow, TForm)
public:
    explicit TbsFormLayerWindow(TComponent* AOwner) : TForm(AOwner) {}
    // A side window of ALayerBorder around AForm (hidden until the border places it).
    static TbsFormLayerWindow* CreateEx(TbsFormLayerBorder* ALayerBorder, TCustomForm* AForm,
                                        TbsFormLayerBorderType AType);
    void Dispatch(TMessage& Message) override;

    TbsFormLayerBorderHit HitTest(int X, int Y);
    bool CanSize() const;

    bool FDown = false;
    TCustomForm* FForm = nullptr;
    TbsFormLayerBorder* FLayerBorder = nullptr;
    TPoint MousePos1{0, 0};
    TPoint MousePos2{0, 0};
    TbsFormLayerBorderHit FHitMode = bsflhNone;
    bool FInProcessMessages = false;
    TbsFormLayerBorderType BorderType = bsflLeft;

protected:
    void CreateParams(TCreateParams& Params) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void WMLButtonDblClk(TMessage& Message);
    // One drag step of the sizing zone FHitMode by (DX, DY); P is the cursor.
    void SizeStep(int DX, int DY, TPoint P);
    void CaptionStep(int DX, int DY);
    // Lets the application process pending messages with FInProcessMessages set; false when the form's
    // frame went away meanwhile.
    bool ProcessMessagesInStep();
};

class TbsFormLayerBorder : public TComponent {
    DECLARE_CLASS(TbsFormLayerBorder, TComponent)
public:
    explicit TbsFormLayerBorder(TComponent* AOwner);
    ~TbsFormLayerBorder() override;

    // Binds the border to the form and to the skin's layer frame entry (when it has a picture).
    void InitFrame(TbsSkinData* ASkinData, TCustomForm* AForm);
    void Show(int X, int Y, int AWidth, int AHeight);
    void Hide();
    void SetBounds(int X, int Y, int AWidth, int AHeight);
    void Update(int X, int Y, int AWidth, int AHeight);
    // Builds the side images for the outer size and draws them with alpha on C at (X, Y).
    void Draw(TCanvas* C, int X, int Y, int AWidth, int AHeight);
    void ShowWithForm();
    void ShowWithFormAnimation();
    void UpdateBorder();
    void SetBoundsWithForm();
    void SetBoundsWithForm2(int AW, int AH);
    void SetBoundsWithForm3(int ALeft, int ATop, int AW, int AH);
    void MoveWithForm();
    void MoveWithForm2(int ALeft, int ATop);
    void SetAlphaBlend();
    void SetAlphaBlend2();
    void CheckFormAlpha(int AFormAlpha, bool AUpdate);
    void SetActive(bool AValue, bool AUpdate);
    // The caption object under (X, Y) of the top window becomes the active one (full border).
    void TrackActiveObject(int X, int Y);
    // The outer rectangle of the frame for a form at (L, T) of W x H (rolled-up height when RollUpTest).
    TRect OuterRect(int L, int T, int W, int H, bool RollUpTest = true) const;
    // The four side images for an outer size of W x H, from the picture of the current activity.
    void CreateImages(int W, int H);

    TbsSkinForm* BSF;
    bool FIsAeroEnabled = false;
    TTimer* MouseTimer;
    TCustomForm* FForm = nullptr;
    bool FVisible = false;
    TbsSkinData* FSD = nullptr;
    TbsDataSkinLayerFrame* FData = nullptr;
    TbsBitmap* LeftImage = nullptr;
    TbsBitmap* TopImage = nullptr;
    TbsBitmap* RightImage = nullptr;
    TbsBitmap* BottomImage = nullptr;
    TbsFormLayerWindow* LeftBorder = nullptr;
    TbsFormLayerWindow* TopBorder = nullptr;
    TbsFormLayerWindow* RightBorder = nullptr;
    TbsFormLayerWindow* BottomBorder = nullptr;
    int FWidth = 0, FHeight = 0;
    int LeftSize = 0, TopSize = 0, RightSize = 0, BottomSize = 0;
    int HitTopLeftX = 0, HitTopLeftY = 0, HitTopRightX = 0, HitTopRightY = 0;
    int HitBottomLeftX = 0, HitBottomLeftY = 0, HitBottomRightX = 0, HitBottomRightY = 0;
    int OldActiveObject = -1, ActiveObject = -1, MouseCaptureObject = -1;
    bool FActive = true;
    int FCurrentAlphaBlendValue = -1, FCurrentInActiveAlphaBlendValue = 255;

private:
    void MouseTimerProc(TObject* Sender);
    void FreeImages();
    void FreeWindows();
    void PlaceCaptionObjects();
    // The window alpha for the current activity.
    uint8_t CurrentAlpha() const;
    // Pushes the four images into their windows; with Place also positions them at (X, Y, W, H) outer.
    void ApplyImages();
    void PlaceWindows(int X, int Y, int AWidth, int AHeight, UINT ExtraFlags, bool Create);
    // The source picture for the current activity.
    TbsBitmap* Source() const;
};

// ---------------------------------------------------------------------------------------------------------
// Frame objects

// What a caption button with a standard command keeps of its entry: the command, the looks it has while the
// command's state is on (the restore looks) with their hint, and the entry's own hint (FTempHint).
struct TbsRestoreLooks {
    TbsStdCommand Command = cmClose;
    TRect RestoreRect, RestoreActiveRect, RestoreInActiveRect, RestoreDownRect;
    std::string RestoreHint;
    std::string FTempHint;

    template <class TEntry>
    void ReadRestoreLooks(const TEntry& E)
    {
        Command = E.Command;
        RestoreRect = E.RestoreRect;
        RestoreActiveRect = E.RestoreActiveRect;
        RestoreInActiveRect = E.RestoreInActiveRect;
        RestoreDownRect = E.RestoreDownRect;
        RestoreHint = E.RestoreHint;
        FTempHint = E.Hint;
    }
};

// One active part of the frame, built from a window-part object entry of the skin (or, for the built-in
// frame, from nothing). ObjectRect is in window coordinates of the current frame.
class TbsActiveSkinObject : public TObject {
    DECLARE_CLASS(TbsActiveSkinObject, TObject)
public:
    TbsActiveSkinObject(TbsSkinForm* AParent, TbsDataSkinObject* AData);

    // A point in object coordinates: inside unless a hover mask says its pixel is not black.
    virtual bool PointInObject(int X, int Y);
    virtual void ShowLayer();
    virtual void HideLayer();
    virtual bool CanMorphing();
    virtual void Draw(TCanvas* Cnvs, bool UpDate);
    virtual void DrawAlpha(TCanvas* Cnvs, TbsBitmap* ABitMap);
    virtual void DblClick();
    virtual void MouseDown(int X, int Y, TMouseButton Button);
    virtual void MouseUp(int X, int Y, TMouseButton Button);
    virtual void MouseMove(int X, int Y);
    virtual void MouseEnter();
    virtual void MouseLeave();

    // Morphing is on and the skin allows effects (and no full layered border carries the frame).
    bool EnableMorphing();
    // Starts the morph timer when morphing, else repaints the object now.
    void ReDraw();
    void DoMorphing();
    double MorphKf() const { return FMorphKf; }
    void SetMorphKf(double Value);

    TbsSkinForm* Parent;
    double FMorphKf = 0;
    bool FMouseIn = false;
    TBitmap* Picture = nullptr;
    TBitmap* ActivePicture = nullptr;
    TBitmap* ActiveMaskPicture = nullptr;
    TbsSkinData* SD = nullptr;
    std::string IDName;
    std::string Hint;
    TRect SkinRect;
    TRect ActiveSkinRect;
    TRect InActiveSkinRect;
    TRect ObjectRect;
    bool Active = false;
    bool Morphing = false;
    TbsMorphKind MorphKind = mkDefault;
    bool Enabled = true;
    bool Visible = true;
    bool SkinRectInAPicture = false;
    int GlowLayerPictureIndex = -1;
    int GlowLayerMaskPictureIndex = -1;
    int GlowLayerOffsetX = 0;
    int GlowLayerOffsetY = 0;
    int GlowLayerAlphaBlendValue = 255;

protected:
    // Copies the rectangle S of P stretched onto ObjectRect of Cnvs (nothing without a picture).
    void CopyLook(TCanvas* Cnvs, TBitmap* P, const TRect& S);
    // The blend of the look A of PA toward the look B of PB by FMorphKf, drawn at ObjectRect.
    void DrawMorph(TCanvas* Cnvs, TBitmap* PA, const TRect& A, TBitmap* PB, const TRect& B);
    // Shows or hides the glow of this object on a layer manager.
    void ShowGlow(TbsLayerManager* Manager, bool AllowBorderWindow);
    // Opens the menu of Item (a popup menu's own way, else the form's skinned menu) from the object's screen
    // rectangle, the form's layers hidden and this object's shown while the pointer is over it.
    void PopupMenuOf(TMenuItem* Item, bool AllowBorderWindow, bool PopupUp);
    void HideGlow(TbsLayerManager* Manager);
    bool GlowAvailable() const;
};

// An object the application paints (OnPaintEvent).
class TbsUserObject : public TbsActiveSkinObject {
    DECLARE_CLASS(TbsUserObject, TbsActiveSkinObject)
public:
    using TbsActiveSkinObject::TbsActiveSkinObject;
    void Draw(TCanvas* Cnvs, bool UpDate) override;
};

// A button made of frames laid side by side in its picture, animated on hover.
class TbsSkinAnimateObject : public TbsActiveSkinObject, public TbsRestoreLooks {
    DECLARE_CLASS(TbsSkinAnimateObject, TbsActiveSkinObject)
public:
    TbsSkinAnimateObject(TbsSkinForm* AParent, TbsDataSkinAnimate* AData);

    void ShowLayer() override;
    void HideLayer() override;
    void Draw(TCanvas* Cnvs, bool UpDate) override;
    void DblClick() override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void MouseEnter() override;
    void MouseLeave() override;

    void Start();
    void Stop();
    void ChangeFrame();
    int Frame() const { return FFrame; }
    void SetFrame(int Value);
    void DoCommand();
    void PopupLinkedMenu();
    // The command's state is on (maximized, minimized, rolled up).
    bool RestoreState() const;

    int FFrame = 1;
    int FInc = 25;
    int TimerInterval = 25;
    TMenuItem* MenuItem = nullptr;
    bool FPopupUp = false;
    bool FDown = false;
    bool FMenuTracking = false;
    int CountFrames = 0;
    bool Cycle = false;
    bool ButtonStyle = false;
    bool Increment = true;
    TRect DownSkinRect;

private:
    void StartOrDraw();
};

// A skin button without a fixed command; it may open a linked menu.
class TbsSkinButtonObject : public TbsActiveSkinObject {
    DECLARE_CLASS(TbsSkinButtonObject, TbsActiveSkinObject)
public:
    TbsSkinButtonObject(TbsSkinForm* AParent, TbsDataSkinObject* AData);

    void ShowLayer() override;
    void HideLayer() override;
    bool CanMorphing() override;
    void Draw(TCanvas* Cnvs, bool UpDate) override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void MouseEnter() override;
    void MouseLeave() override;

    bool Down() const { return FDown; }
    void SetDown(bool Value);
    void PopupLinkedMenu();

    bool FDown = false;
    bool FPopupUp = false;
    TRect DisableSkinRect;
    TRect DownRect;
    TMenuItem* MenuItem = nullptr;
};

// A caption button with a standard command, its restore looks and the built-in look.
class TbsSkinStdButtonObject : public TbsSkinButtonObject, public TbsRestoreLooks {
    DECLARE_CLASS(TbsSkinStdButtonObject, TbsSkinButtonObject)
public:
    TbsSkinStdButtonObject(TbsSkinForm* AParent, TbsDataSkinStdButton* AData);

    bool PointInObject(int X, int Y) override;
    void ShowLayer() override;
    void HideLayer() override;
    bool CanMorphing() override;
    void Draw(TCanvas* Cnvs, bool UpDate) override;
    void DrawAlpha(TCanvas* Cnvs, TbsBitmap* ABitMap) override;
    void DblClick() override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void MouseEnter() override;
    void MouseLeave() override;

    void DefaultDraw(TCanvas* Cnvs);
    void DoCommand();
    void DoClose();
    void DoMaximize();
    void DoMinimize();
    void DoRollUp();
    void DoMinimizeToTray();
    // The restore look applies (maximized, minimized form other than the main form, rolled up).
    bool RestoreState() const;
    // The system-menu button shows the form's icon.
    bool IconCase() const;

    TbsBitmap* FAlphaNormalImage = nullptr;
    TbsBitmap* FAlphaActiveImage = nullptr;
    TbsBitmap* FAlphaDownImage = nullptr;
    TbsBitmap* FAlphaRestoreNormalImage = nullptr;
    TbsBitmap* FAlphaRestoreActiveImage = nullptr;
    TbsBitmap* FAlphaRestoreDownImage = nullptr;
    TbsBitmap* FAlphaInActiveImage = nullptr;
    TbsBitmap* FAlphaInActiveRestoreImage = nullptr;
    bool FSkinSupport = false;
    int AlphaMaskPictureIndex = -1;
    int AlphaMaskActivePictureIndex = -1;
    int AlphaMaskInActivePictureIndex = -1;
};

// The caption: its face, the form's caption text with the skin's effects, animation and morph between the
// inactive and active looks, and the quick buttons.
class TbsSkinCaptionObject : public TbsActiveSkinObject {
    DECLARE_CLASS(TbsSkinCaptionObject, TbsActiveSkinObject)
public:
    TbsSkinCaptionObject(TbsSkinForm* AParent, TbsDataSkinCaption* AData);

    void Draw(TCanvas* Cnvs, bool UpDate) override;
    void DrawAlpha(TCanvas* Cnvs, TbsBitmap* ABitMap) override;
    void MouseDown(int X, int Y, TMouseButton Button) override;
    void MouseUp(int X, int Y, TMouseButton Button) override;
    void MouseMove(int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;

    bool EnableAnimation();
    void TrackQuickButtons(int X, int Y);
    void RepaintCaption();
    void PopupQuickButtonMenu(const TRect& R, TbsSkinPopupMenu* Menu);
    // The caption text (the MDI form's with its maximized child's caption).
    std::string CaptionText() const;

    int ActiveQuickButton = -1;
    int OldActiveQuickButton = -1;
    int MouseCaptureQuickButton = -1;
    int PopupMenuQuickButton = -1;
    bool FDown = false;
    std::string FontName;
    TFontStyles FontStyle;
    int FontHeight = 0;
    TColor FontColor = 0, ActiveFontColor = 0;
    TColor ShadowColor = 0, ActiveShadowColor = 0;
    bool Shadow = false;
    TColor LightColor = 0, ActiveLightColor = 0;
    bool Light = false;
    TAlignment Alignment = taLeftJustify;
    TRect TextRct;
    TRect FrameRect, ActiveFrameRect;
    int FrameLeftOffset = 0, FrameRightOffset = 0;
    TRect FrameTextRect;
    bool StretchEffect = false;
    bool FullFrame = false;
    int FIncTime = 0;
    TRect AnimateSkinRect;
    int FrameCount = 0, AnimateInterval = 0;
    int CurrentFrame = 0;
    bool InActiveAnimation = false;
    bool VistaGlowEffect = false, VistaGlowInActiveEffect = false;
    bool GlowEffect = false, GlowInActiveEffect = false;
    int GlowSize = 0;
    TColor GlowColor = 0, GlowActiveColor = 0;
    int GlowOffset = 0;
    bool ReflectionEffect = false;
    TColor ReflectionColor = 0, ReflectionActiveColor = 0;
    int ReflectionOffset = 0;
    TRect DividerRect, InActiveDividerRect;
    bool DividerTransparent = false;
    TColor DividerTransparentColor = 0;
    int QuickButtonAlphaMaskPictureIndex = -1;

private:
    bool HasQuickButtons() const;
    // Sets the caption font on the canvas with colour C.
    void SetCaptionFont(TCanvas* Cnvs, TColor C) const;
    // The text rectangle of Draw (object coordinates) for the object's current width.
    TRect TextRect() const;
    // The caption text, the face and the effects into Cnvs; OX, OY: the drawing origin.
    void TextStep(TCanvas* Cnvs, const TRect& T, int OX, int OY, bool AActive, TCanvas* EventCanvas);
    // The face of S in P, W wide, with the text in colour C.
    TBitmap* FaceWithText(const TRect& S, TBitmap* P, TColor C, bool AActive);
    TBitmap* Face(const TRect& S, TBitmap* P);
    TRect AnimationFrame(int N) const;
    void DrawWithInActiveEffect(TCanvas* Cnvs, TBitmap* B);
    void DrawQuickButtons(TCanvas* Cnvs);
    void DrawQuickButtonFace(TCanvas* Cnvs, TbsQuickButtonItem* Item);
    // The control entry that gives quick-button faces, its picture (range-checked), or null.
    TbsDataSkinControl* QuickButtonEntry(TBitmap*& EntryPicture) const;
    void AlphaText(TCanvas* Cnvs, TbsBitmap* ABitMap, const std::string& Text, int X, int Y, int Effect, bool AActive);
    void DrawAlphaDivider(TCanvas* Cnvs, TbsBitmap* ABitMap, int X, int Y);
    void DrawAlphaQuickButton(TCanvas* Cnvs, TbsBitmap* ABitMap, TbsQuickButtonItem* Item);
};

// ---------------------------------------------------------------------------------------------------------
// The skin form component

class TbsSkinForm : public TComponent {
    DECLARE_CLASS(TbsSkinForm, TComponent)
public:
    explicit TbsSkinForm(TComponent* AOwner);
    ~TbsSkinForm() override;

    // ---- published properties ----
    TbsRibbon* SkinRibbon() const { return FSkinRibbon; }
    // Links the ribbon both ways (each side forgets the other when it is freed).
    void SetSkinRibbon(TbsRibbon* Value);
    // The ribbon's open application menu shows its caption part in the frame's top strip.
    bool CanDrawAppMenuCaption();
    // Where the caption text starts while the menu's caption part is shown.
    int GetAppMenuCaptionOffset();
    bool UseRibbon() const { return FUseRibbon; }
    void SetUseRibbon(bool Value);
    bool ShowMDIScrollBars() const { return FShowMDIScrollBars; }
    void SetShowMDIScrollBars(bool Value) { FShowMDIScrollBars = Value; }
    TWindowState WindowState() const { return FWindowStateInit; }
    void SetWindowState(TWindowState Value);
    TbsQuickButtonItems* QuickButtons() const { return FQuickButtons.get(); }
    void SetQuickButtons(TbsQuickButtonItems* Value) { FQuickButtons->Assign(Value); }
    TCustomImageList* QuickImageList() const { return FQuickImageList; }
    void SetQuickImageList(TCustomImageList* Value);
    bool QuickButtonsShowHint() const { return FQuickButtonsShowHint; }
    void SetQuickButtonsShowHint(bool Value) { FQuickButtonsShowHint = Value; }
    bool QuickButtonsShowDivider() const { return FQuickButtonsShowDivider; }
    void SetQuickButtonsShowDivider(bool Value) { FQuickButtonsShowDivider = Value; }
    bool ClientInActiveEffect() const { return FClientInActiveEffect; }
    void SetClientInActiveEffect(bool Value) { FClientInActiveEffect = Value; }
    TbsClientInActiveEffect ClientInActiveEffectType() const { return FClientInActiveEffectType; }
    void SetClientInActiveEffectType(TbsClientInActiveEffect Value) { FClientInActiveEffectType = Value; }
    bool DisableSystemMenu() const { return FDisableSystemMenu; }
    void SetDisableSystemMenu(bool Value) { FDisableSystemMenu = Value; }
    bool AlwaysResize() const { return FAlwaysResize; }
    void SetAlwaysResize(bool Value) { FAlwaysResize = Value; }
    TbsPositionInMonitor PositionInMonitor() const { return FPositionInMonitor; }
    void SetPositionInMonitor(TbsPositionInMonitor Value) { FPositionInMonitor = Value; }
    TbsSkinStatusBar* StatusBar() const { return FStatusBar; }
    void SetStatusBar(TbsSkinStatusBar* Value);
    bool UseFormCursorInNCArea() const { return FUseFormCursorInNCArea; }
    void SetUseFormCursorInNCArea(bool Value) { FUseFormCursorInNCArea = Value; }
    int MaxMenuItemsInWindow() const { return FMaxMenuItemsInWindow; }
    void SetMaxMenuItemsInWindow(int Value);
    int ClientWidth() const { return FClientWidth; }
    void SetClientWidth(int Value) { FClientWidth = Value; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientHeight(int Value) { FClientHeight = Value; }
    bool HideCaptionButtons() const { return FHideCaptionButtons; }
    void SetHideCaptionButtons(bool Value) { FHideCaptionButtons = Value; }
    bool AlwaysShowInTray() const { return FAlwaysShowInTray; }
    void SetAlwaysShowInTray(bool Value) { FAlwaysShowInTray = Value; }
    TBitmap* LogoBitMap() const { return FLogoBitMap.get(); }
    void SetLogoBitMap(TBitmap* Value) { FLogoBitMap->Assign(Value); }
    bool LogoBitMapTransparent() const { return FLogoBitMapTransparent; }
    void SetLogoBitMapTransparent(bool Value) { FLogoBitMapTransparent = Value; }
    bool AlwaysMinimizeToTray() const { return FAlwaysMinimizeToTray; }
    void SetAlwaysMinimizeToTray(bool Value) { FAlwaysMinimizeToTray = Value; }
    bool UseSkinFontInMenu() const { return SkinMenu->UseSkinFont; }
    void SetUseSkinFontInMenu(bool Value) { SkinMenu->UseSkinFont = Value; }
    bool UseSkinSizeInMenu() const { return SkinMenu->UseSkinSize; }
    void SetUseSkinSizeInMenu(bool Value) { SkinMenu->UseSkinSize = Value; }
    bool UseSkinFontInCaption() const { return FUseSkinFontInCaption; }
    void SetUseSkinFontInCaption(bool Value) { FUseSkinFontInCaption = Value; }
    bool ShowIcon() const { return FShowIcon; }
    void SetShowIcon(bool Value);
    bool MaximizeOnFullScreen() const { return FMaximizeOnFullScreen; }
    void SetMaximizeOnFullScreen(bool Value) { FMaximizeOnFullScreen = Value; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool Value);
    // The inactive overlay: a new panel over the client area, or none.
    void ShowClientInActiveEffect();
    void HideClientInActiveEffect();
    bool AlphaBlendAnimation() const { return FAlphaBlendAnimation; }
    void SetAlphaBlendAnimation(bool Value) { FAlphaBlendAnimation = Value; }
    uint8_t AlphaBlendValue() const { return FAlphaBlendValue; }
    void SetAlphaBlendValue(uint8_t Value);
    TbsSkinHint* SkinHint() const { return FSkinHint; }
    void SetSkinHint(TbsSkinHint* Value);
    bool ShowObjectHint() const { return FShowObjectHint; }
    void SetShowObjectHint(bool Value) { FShowObjectHint = Value; }
    bool UseDefaultObjectHint() const { return FUseDefaultObjectHint; }
    void SetUseDefaultObjectHint(bool Value) { FUseDefaultObjectHint = Value; }
    bool MenusAlphaBlend() const { return FMenusAlphaBlend; }
    void SetMenusAlphaBlend(bool Value);
    bool MenusAlphaBlendAnimation() const { return FMenusAlphaBlendAnimation; }
    void SetMenusAlphaBlendAnimation(bool Value);
    uint8_t MenusAlphaBlendValue() const { return FMenusAlphaBlendValue; }
    void SetMenusAlphaBlendValue(uint8_t Value);
    TFont* DefCaptionFont() const { return FDefCaptionFont.get(); }
    void SetDefCaptionFont(TFont* Value);
    TFont* DefInActiveCaptionFont() const { return FDefInActiveCaptionFont.get(); }
    void SetDefInActiveCaptionFont(TFont* Value);
    int DefMenuItemHeight() const { return SkinMenu->DefaultMenuItemHeight; }
    void SetDefMenuItemHeight(int Value);
    TFont* DefMenuItemFont() const { return SkinMenu->DefaultMenuItemFont; }
    void SetDefMenuItemFont(TFont* Value) { SkinMenu->DefaultMenuItemFont->Assign(Value); }
    TbsTrayIcon* TrayIcon() const { return FTrayIcon; }
    void SetTrayIcon(TbsTrayIcon* Value);
    bool UseDefaultSysMenu() const { return FUseDefaultSysMenu; }
    void SetUseDefaultSysMenu(bool Value) { FUseDefaultSysMenu = Value; }
    TbsSkinMainMenuBar* MainMenuBar() const { return FMainMenuBar; }
    void SetMainMenuBar(TbsSkinMainMenuBar* Value);
    TbsSkinMDITabsBar* MDITabsBar() const { return FMDITabsBar; }
    void SetMDITabsBar(TbsSkinMDITabsBar* Value);
    TPopupMenu* SystemMenu() const { return FSystemMenu; }
    void SetSystemMenu(TPopupMenu* Value);
    TbsSkinData* SkinData() const { return FSD; }
    void SetSkinData(TbsSkinData* Value);
    TbsSkinData* MenusSkinData() const { return FMSD; }
    void SetMenusSkinData(TbsSkinData* Value);
    int MinHeight() const { return FMinHeight; }
    void SetMinHeight(int Value) { FMinHeight = Value; }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value) { FMinWidth = Value; }
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int Value) { FMaxHeight = Value; }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { FMaxWidth = Value; }
    bool Magnetic() const { return FMagnetic; }
    void SetMagnetic(bool Value) { FMagnetic = Value; }
    uint8_t MagneticSize() const { return FMagneticSize; }
    void SetMagneticSize(uint8_t Value) { FMagneticSize = Value; }
    TbsBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TbsBorderIcons Value);
    // The main menu the caption draws (a form without menu bar).
    TMainMenu* MainMenu() const { return FMainMenu; }
    void SetMainMenu(TMainMenu* Value);

    // ---- public properties ----
    bool RollUpState() const { return FRollUpState; }
    void SetRollUpState(bool Value);
    int RealHeight() const { return GetRealHeight(); }
    bool MinimizeDefault() const { return FMinimizeDefault; }
    void SetMinimizeDefault(bool Value) { FMinimizeDefault = Value; }
    bool SkinnableForm() const { return GetSkinnableForm(); }
    void SetSkinnableForm(bool Value);
    TTileMode TileMode() const { return FTileMode; }
    void SetTileMode(TTileMode Value) { FTileMode = Value; }

    // ---- events ----
    TbsCaptionPaintEvent OnCaptionPaint;
    TNotifyEvent OnChangeSkinData;
    TNotifyEvent OnBeforeChangeSkinData;
    TNotifyEvent OnAfterChangeSkinData;
    TbsMouseUpEvent OnMouseUpEvent;
    TbsMouseDownEvent OnMouseDownEvent;
    TbsMouseMoveEvent OnMouseMoveEvent;
    TbsMouseEnterEvent OnMouseEnterEvent;
    TbsMouseLeaveEvent OnMouseLeaveEvent;
    TbsPaintEvent OnPaintEvent;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeActivate;
    TNotifyEvent OnSkinMenuOpen;
    TNotifyEvent OnSkinMenuClose;
    TNotifyEvent OnChangeRollUpState;
    TNotifyEvent OnMainMenuEnter;
    TNotifyEvent OnMainMenuExit;
    TNotifyEvent OnMinimizeToTray;
    TNotifyEvent OnRestoreFromTray;
    TbsActivateCustomObjectEvent OnActivateCustomObject;
    TNotifyEvent OnMinimize;
    TNotifyEvent OnRestore;
    TNotifyEvent OnMaximize;
    TShortCutEvent OnShortCut;
    TbsAcceptToMDITabsBarEvent OnAcceptToMDITabsBar;

    // ---- the component ----
    bool GetSkinnableForm() const { return FSkinnableForm; }
    std::string GetProductVersion() const { return "10.10"; }
    bool CheckIconAlpha();
    void SetFormBorderStyle(TFormBorderStyle BS);
    void SetFormStyle(TFormStyle FS);

    // ---- painting ----
    void PaintNCSkin(HDC ADC, bool AUseExternalDC);
    void PaintNCDefault(HDC ADC, bool AUseExternalDC);
    void CalcDefRects();
    void PaintBGDefault(HDC DC);
    void PaintMDIBGDefault(HDC DC);
    void DrawLogo(TCanvas* Canvas);
    void DrawSkinObject(TbsActiveSkinObject* AObject);
    int GetDefCaptionHeight() const;
    int GetDefButtonSize() const;
    bool IsInActiveImageRendered() const;
    void ResetObjectsState();
    void PaintBG(HDC DC);
    void PaintBG2(HDC DC);
    void PaintBG3(HDC DC);

    // ---- alpha, layered border, repaint ----
    bool IsLayeredBordersActive() const;
    bool UseBorderFadeIn() const;
    bool IsCollapsedWithFullBorder() const;
    void UpDateFormNC();
    // A full layered border is shown and carries the whole frame.
    bool FullBorderVisible() const;
    // Position and size given for the outer frame: a visible layered border that sizes the form is counted
    // out of them.
    void Move(int AX, int AY);
    void SetBounds(int AX, int AY, int AWidth, int AHeight);

    // ---- limits, roll-up, placement ----
    int GetMinWidth() const;
    int GetMinHeight() const;
    int GetMaxWidth() const;
    int GetMaxHeight() const;
    void ApplyPositionInMonitor();
    TPoint GetPositionInMonitor(int AX, int AY, int AW, int AH) const;
    void GetMinimizedPosition(TPoint& P) const;
    void RollUpForm();
    void RollDownForm();
    int GetRealHeight() const;
    void ScreenToFramePoint(TPoint& P) const;
    bool IsSizeable() const;

    // ---- system menu, tray, short-cuts ----
    TMenuItem* GetSystemMenuItems();
    void PopupSystemMenuAt(int X, int Y);
    void PopupSystemMenuFromRect(const TRect& R);
    void ShowSystemMenuUnderButton();
    void DoPopupMenu(TPopupMenu* Menu, int X, int Y);
    void FormShortCut(TWMKey& Msg, bool& Handled);
    void MinimizeToTray();
    void RestoreFromTray();
    void InstallAppHook();
    void RemoveAppHook();

    // ---- frame objects ----
    void ClearObjects();
    int GetIndex(const std::string& AIDName) const;
    void SetEnabled(const std::string& AIDName, bool Value);
    void UserObjectDraw(const std::string& AIDName);
    void LinkMenu(const std::string& AIDName, TMenu* AMenu, bool APopupUp);
    void CreateSkinObjects();
    void CreateDefaultObjects();
    void UpdateCaptionButtons();
    void SetDefaultObjectHints();
    void TrackActiveObject(int X, int Y, bool AllowActive);
    // The object under (X, Y) becomes Active (the previous one kept in OldActive): the old one leaves, the
    // new one enters, their hints hide and show. While another object holds Capture none becomes active.
    void SwitchActiveObject(int X, int Y, bool AllowActive, int& Active, int& OldActive, int Capture);
    void ObjectMouseMove(int X, int Y);
    void ObjectMouseDown(TMouseButton Button, int X, int Y);
    void ObjectMouseUp(TMouseButton Button, int X, int Y);
    void ObjectDblClick();
    TbsActiveSkinObject* Objects(int Index) const { return static_cast<TbsActiveSkinObject*>(ObjectList->Items(Index)); }
    int ObjectCount() const { return ObjectList->Count(); }

    // ---- geometry, region, hit test ----
    void CalcFramePoints();
    void PlaceObjects();
    TRect MapSkinRect(const TRect& R) const;
    void ApplyFormSize(bool Replace);
    void UpdateWindowRegion(bool Replace);
    void RefreshFormSize();
    void EnableShadow(bool AShowShadow, bool AHideFormBefore);
    int SkinHitTest(TPoint P);
    int DefaultHitTest(TPoint P);
    bool IsCaptionPoint(TPoint P);
    bool IsNearFrameEdge(TPoint P);
    bool PointInFrameShape(TPoint Q);

    // ---- window states, snapping ----
    void ChangeWindowState(TWindowState Value);
    void MinimizeForm();
    void MaximizeForm();
    // A form that is no MDI child covers its monitor's work area (or the whole monitor).
    void MaximizeToMonitor();
    void RestoreForm();
    void MagneticSnap(int& X, int& Y, int W, int H);

    // ---- skin change ----
    void NotifyBeforeSkinChange(TbsSkinData* ASD, TWinControl* Control);
    void NotifySkinChange(TbsSkinData* ASD, TWinControl* Control);
    void ApplySkinData();
    // After a skin change at an unchanged size: the window takes the new frame's client area and is
    // painted whole, frame included.
    void RefreshFrameAfterSkinChange();
    // Whether a resize of the form can be seen beyond its picture: a handler of its OnResize, a control it
    // places by its size, an MDI family.
    bool FormResizeObservable() const;
    bool GetFormActive() const;
    void UpdateCaptionActive(bool Animate);
    // Whether a caption object's state differs from the form's: UpdateCaptionActive(true) then repaints the
    // frame, and a repaint just before it would be painted over at once.
    bool CaptionActiveChanges() const;
    void RefreshMainMenuBar();
    void RefreshMDITabsBar();

    // ---- MDI: the children's window-menu items and tabs (called on a child's component, acting on the
    // main form's), the family commands (on the main component) and the scroll bars over the client ----
    void AddChildToMenu(TCustomForm* Child);
    void DeleteChildFromMenu(TCustomForm* Child);
    void UpDateChildCaptionInMenu(TCustomForm* Child);
    void UpDateChildActiveInMenu();
    void MDIItemClick(TObject* Sender);
    void AddChildToBar(TCustomForm* Child);
    void DeleteChildFromBar(TCustomForm* Child);
    void RefreshMDIBarTab(TCustomForm* Child);
    void Tile();
    void TileHorizontal();
    void TileVertical();
    void Cascade();
    void MinimizeAll();
    void MaximizeAll();
    void CloseAll();
    void RestoreAll();
    void RestoreAllExcept(HWND AFormHandle);
    TCustomForm* GetMaximizedMDIChild() const;
    bool GetMDIChildMaximized() const { return FMDIChildMaximized; }
    void FitMDIChildren();
    void ArrangeMinimizedChildren();
    // The main form's client area left by its aligned controls, in its client coordinates; R unchanged
    // without a main form.
    void GetMDIClientRect(TRect& R) const;
    TRect GetMDIClientRect() const;
    void CreateMDIScrollBars();
    void UpdateMDIScrollBars(bool UpdateRange);
    void PlaceMDIScrollBars();
    void SyncMDIHScroll();
    void SyncMDIVScroll();
    void ScrollMDIChildrenH(int D);
    void ScrollMDIChildrenV(int D);
    TbsSkinScrollBar* MDIHScrollBar() const { return FMDIHScrollBar; }
    TbsSkinScrollBar* MDIVScrollBar() const { return FMDIVScrollBar; }

    // ---- skin menus ----
    void PopupSkinMenu(TMenu* Menu, TPoint P);
    void PopupSkinMenu1(TMenu* Menu, const TRect& R, bool PopupUp);
    // Opens Items in Menu below (or above) the screen rectangle R; when the menu shows nothing the form
    // leaves its menu mode again at once.
    void ShowSkinMenu(TbsSkinMenu* Menu, TbsSkinData* Data, const TRect& R, TMenuItem* Items, bool PopupUp);
    void SkinMenuOpen();
    void SkinMenuClose();
    void ExitMainMenu();
    // The bar's open item menu closed by Escape: the bar stays in menu mode with its item selected.
    void CloseMainMenuLevel();
    // A key while a menu is open (WM_KEYDOWN, the key in the low 16 bits of WParam): the bar's
    // accelerators and moves at its first level, else the top level of the open menu.
    void SkinMenuKeyDown(TMessage& Message);

    // ---- the window procedure ----
    void SkinFormWndProc(TMessage& Message);
    void CancelMenusOnMessage(TMessage& Message);
    // Hides the open skin menu, else ends the menu state; False when neither was open.
    bool CloseOpenMenu();
    // The procedure an MDI main form gives its client window (a hook in front of the window's own).
    void MDIClientWndProc(TMessage& Message, const TWindowHookNext& Next);
    // Puts MDIClientWndProc in front of a client window's procedure (once) and takes it away again.
    void SubclassMDIClient(HWND Client);
    void UnsubclassMDIClient();

    // ---- timers ----
    void MouseTimerTick(TObject* Sender);
    void AnimateTimerTick(TObject* Sender);
    void MorphTimerTick(TObject* Sender);

    // ---- icons ----
    void GetSmallIconSize(int& W, int& H) const;
    void LoadFormIcon();
    void DrawFormIcon(TCanvas* Canvas, int X, int Y);

    // ---- the state of the frame (read by the frame objects, the tools and the tests) ----
    TCustomForm* FForm = nullptr;
    std::unique_ptr<TObjectList<TbsActiveSkinObject>> ObjectList;
    TbsSkinMenu* SkinMenu = nullptr;
    TWndMethod OldWindowProc;
    bool FBorderLayerChangeSize = false;
    bool AlwaysDisableLayeredFrames = false;
    bool PreviewMode = false;
    bool IsAlphaIcon = false;
    TbsLayerManager* FLayerManager;
    TbsLayerManager* FMenuLayerManager;
    TbsFormLayerBorder* FBorderLayer;
    bool FSkinSupport = false;
    bool FFormActive = false;
    bool FIsVistaOs = false, FIsW7 = false, FIsLayerEnabled = false;
    bool FHaveShadow = false;
    bool FStopPainting = false;
    bool FStartShow = true;
    bool FSmartEffectsShow = false;
    bool FClientInActiveDraw = false;
    // The overlay that covers the client area while the form is inactive (ClientInActiveEffect).
    TbsClientInActivePanel* FInActivePanel = nullptr;
    bool FMDIChildMaximized = false;
    bool FInMaximizeAll = false, FInRestoreAll = false;
    bool FStopCheckChildMove = false;
    HWND ChangeVisibleChildHanle = 0;
    int FOldHSrollBarPosition = 0, FOldVSrollBarPosition = 0;
    bool FInChangeSkinData = false;
    bool FInShortCut = false;
    bool FInAppHook = false;
    bool FFullDrag = false;
    bool FSizeMove = false, FSizing = false;
    unsigned FSizeMoveLoops = 0;   // move and size loops entered so far (a press that ran one is no click)
    bool FRollUpState = false, MaxRollUpState = false;
    bool FRollUpBeforeMaximize = false;
    bool DisableDWMAnimation = false;
    bool HMagnetized = false, VMagnetized = false, HMagnetized2 = false, VMagnetized2 = false;
    TPoint FOnMouseDownCoord{-1, -1};
    TWindowState FWindowState = wsNormal;
    TWindowState FWindowStateInit = wsNormal;
    TWindowState OldWindowState = wsNormal;
    int FFormWidth = 0, FFormHeight = 0, FFormLeft = 0, FFormTop = 0, FOldFormLeft = 0, FOldFormTop = 0;
    int FOldFullBorder = -1;
    TRect FOldFormBounds;
    TRect OldBoundsRect;
    int OldHeight = 0;
    bool MouseIn = false;
    std::unique_ptr<TBitmap> RMTop;
    std::unique_ptr<TBitmap> RMBottom;
    std::unique_ptr<TBitmap> RMLeft;
    std::unique_ptr<TBitmap> RMRight;
    TColor BlackColor = 0;
    TPoint NewLTPoint, NewRBPoint, NewRTPoint, NewLBPoint;
    TRect NewClRect, NewCaptionRect, NewButtonsRect;
    int NewButtonsOffset = 0;
    bool NewButtonsInLeft = false;
    bool ButtonsInLeft = false;
    TRect NewMaskRectArea;
    TPoint NewHitTestLTPoint, NewHitTestRTPoint, NewHitTestLBPoint, NewHitTestRBPoint;
    TRect NewDefCaptionRect;
    TOwnedGdiHandle FRgn;
    // The skin's mask in 32 bits, made once per skin for the region strips (FrameMask); the serial counts
    // the skins given or changed (ForgetSkinPictures).
    std::unique_ptr<TBitmap> FMask32;
    TBitmap* FFrameMask = nullptr;
    bool FFrameMaskReady = false;
    uint64_t FSkinSerial = 0;
    // What a shape cut from the mask depends on: the skin, its frame points and the form's size.
    struct TFrameShapeKey {
        uint64_t SkinSerial = 0;
        TPoint LT, RT, LB, RB, NewLT, NewRT, NewLB, NewRB;
        TRect Area, NewArea;
        int Width = 0, Height = 0;
        bool operator==(const TFrameShapeKey&) const = default;
    };
    // The window's shape is RMTop...RMRight with FRgn when FShapeValid. The shape before it is kept as a
    // spare: a form set a pixel narrower and back (RefreshFormSize) gets its shape back without a new cut.
    TFrameShapeKey FShapeKey, FSpareShapeKey;
    bool FShapeValid = false, FSpareShapeValid = false;
    // A hidden form's new shape is cut only when it is needed (shown, its region or hit test asked):
    // FPendingShapeKey is then the window's shape, not yet cut (CutPendingShape).
    TFrameShapeKey FPendingShapeKey;
    bool FShapePending = false;
    std::unique_ptr<TBitmap> FSpareStrips[4];   // top, bottom, left, right
    TOwnedGdiHandle FSpareRgn;
    // The skin mask's black runs, read once per skin (FrameMaskRuns); null when the mask cannot be read so.
    std::shared_ptr<const TbsMaskRuns> FMaskRuns;
    bool FMaskRunsReady = false;
    // A shape cut straight from the mask's runs keeps the plan of its strips and those runs instead of
    // composed strips (RMTop...RMRight are then not the shape's); null when the strips hold the shape. The
    // spare shape's likewise.
    struct TFrameShapePlan {
        TbsFrameStripPlans Plans;
        std::shared_ptr<const TbsMaskRuns> Runs;
    };
    std::unique_ptr<TFrameShapePlan> FShapePlan, FSparePlan;
    // The frame's face composed from the skin's picture before the objects are drawn on it, kept for the
    // next paint at the same size with the same picture: what it was composed from, and its strips.
    struct TFrameFaceKey {
        uint64_t SkinSerial = 0;
        const TBitmap* Picture = nullptr;
        int PictureWidth = 0, PictureHeight = 0;
        TPoint LT, RT, LB, RB, NewLT, NewRT, NewLB, NewRB;
        TRect Client, NewClient;
        int Width = 0, Height = 0;
        bool LeftStretch = false, TopStretch = false, RightStretch = false, BottomStretch = false;
        bool operator==(const TFrameFaceKey&) const = default;
    };
    TFrameFaceKey FFaceKey;
    bool FFaceValid = false;
    std::unique_ptr<TBitmap> FFace[4];   // top, bottom, left, right
    // The client background's tile cut from the skin's picture (PaintBG), and what it was cut from.
    struct TClientTileKey {
        uint64_t SkinSerial = 0;
        const TBitmap* Picture = nullptr;
        TRect Rect;
        bool operator==(const TClientTileKey&) const = default;
    };
    TClientTileKey FClientTileKey;
    std::unique_ptr<TBitmap> FClientTile;
    TTimer* MouseTimer;
    TTimer* MorphTimer;
    TTimer* AnimateTimer;
    bool InMenu = false;
    bool InMainMenu = false;
    int ActiveObject = -1;
    int OldActiveObject = -1;
    int MouseCaptureObject = -1;
    TPopupMenu* FSysMenu;
    TbsSkinPopupMenu* FSysTrayMenu;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TbsActiveSkinObject;
    friend class TbsSkinAnimateObject;
    friend class TbsSkinButtonObject;
    friend class TbsSkinStdButtonObject;
    friend class TbsSkinCaptionObject;
    friend class TbsFormLayerBorder;
    friend class TbsFormLayerWindow;

    // ---- helpers of this unit ----
    void SyncFormBorderIcons();
    void NotifyControlsParentBG();
    void CancelModeInSkinControls();
    void CreateTrayMenu();
    void CreateDefaultSystemMenu();
    void UpdateUserSystemMenu();
    // The menu item of the system menu named AName (one of the six "BSF_" names).
    TMenuItem* NewSystemMenuItem(TComponent* AOwner, const std::string& AName);
    std::string ResString(const std::string& Key, const std::string& Fixed) const;
    TFilterChain AppMessageHook(TMsg& Msg, bool& Handled);
    void SysMenuItemClick(TObject* Sender);
    void TrayRestoreClick(TObject* Sender);
    void TrayCloseClick(TObject* Sender);
    void TrayIconDblClick(TObject* Sender);
    void AppRestore(TObject* Sender);
    void CheckAppLayeredBorders();
    void ActivateStayOnTopForms();
    void RestoreBoundsAfterBorderChange();
    // The bounds remembered before a skin or border change (SKINMSG_BEFORE_CHANGE, 1427).
    void RememberBounds();
    // The window procedure's rows, one a message (the saved procedure runs inside them as each needs).
    void WMDestroy(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMActivate(TMessage& Message);
    void WMMouseActivate(TMessage& Message);
    void WMSetText(TMessage& Message);
    void WMEraseBkgnd(TMessage& Message);
    void WMShowWindow(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMGetMinMaxInfo(TMessage& Message);
    void WMWindowPosChanged(TMessage& Message);
    void WMDisplayChange(TMessage& Message);
    void WMNCCalcSize(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMNCActivate(TMessage& Message);
    void WMSyncPaint(TMessage& Message);
    void WMSysCommand(TMessage& Message);
    void WMTimer(TMessage& Message);
    void WMTimerFadeIn(TMessage& Message);
    void WMSizing(TMessage& Message);
    void WMMoving(TMessage& Message);
    void WMEnterSizeMove(TMessage& Message);
    void WMExitSizeMove(TMessage& Message);
    void WMNCHitTest(TMessage& Message);
    void SkinMsgBeforeChange(TMessage& Message);
    void SkinMsgChange(TMessage& Message);
    void SkinMsgAfterChange(TMessage& Message);
    void SkinMsgMenuClosed(TMessage& Message);
    void SkinMsgMDIQueryMaximized(TMessage& Message);
    void SkinMsgResStringsChanged(TMessage& Message);
    void SkinMsgSkinnableChanged(TMessage& Message);
    void SkinMsgTrayRestore(TMessage& Message);
    void SkinMsgLayeredBordersChanged(TMessage& Message);
    void SkinMsgAeroBlurChanged(TMessage& Message);
    void SkinMsgQuerySkinned(TMessage& Message);
    void SkinMsgSmartShowBegin(TMessage& Message);
    void SkinMsgSmartShowEnd(TMessage& Message);
    void SkinMsgPaintNCToDC(TMessage& Message);
    void SkinMsgPaintFrameToDC(TMessage& Message);
    // Paints the frame (skin or default) into the device context in WParam; false when the form has no
    // frame to paint or no context came.
    bool PaintFrameToDC(TMessage& Message);
    // The form's window, or 0 before it has one.
    HWND FormWnd() const { return FForm->HandleAllocated() ? FForm->Handle() : 0; }
    // LoopRan: the saved procedure ran a move or size loop for this message (a press on the caption or an
    // edge).
    void AfterSavedProcedure(TMessage& Message, bool LoopRan);
    // The steps of AfterSavedProcedure: the border layer follows the shown state; a press and a double click
    // on the frame go to its objects (a caption double click changes the window state).
    void AfterShowWindow(TMessage& Message);
    void AfterFramePress(TMessage& Message, bool LoopRan);
    void AfterFrameDoubleClick(TMessage& Message);
    // Whether the skin's frame picture can frame this form: a loaded skin whose picture holds ClRect.
    bool SkinFrameUsable() const;
    bool HasBorder() const;
    bool IsMDIChild() const;
    bool IsMDIForm() const;
    bool IsMainForm() const;
    bool IsMaximizedMDIChild() const;
    // Sets the form's bounds with every size clamped to what a window can have.
    void SetFormBounds(int X, int Y, int W, int H);
    void SetFormClientSize(int W, int H);
    // The skin's mask as the region is cut from it (32 bits), or null without a mask.
    TBitmap* FrameMask();
    // The black runs of the skin's mask, or null without a mask or for one of a depth not read so.
    std::shared_ptr<const TbsMaskRuns> FrameMaskRuns();
    // Cuts the shape for Key straight from the mask's runs when its strips are plain copies of the mask;
    // false (nothing changed) when they are not.
    bool CutShapeFromRuns(const TFrameShapeKey& Key);
    // Whether the pixel (X, Y) of a strip of the shape in place is black (bsStripTop ... bsStripRight).
    bool ShapeStripBlack(int Strip, int X, int Y);
    // Empties the strips; the shape in place is then theirs.
    void ClearShapeStrips();
    // Exchanges the window's shape (strips, region, what they were cut for) with the spare one.
    void SwapFrameShapes();
    // Makes the shape for Key the one in place (RMTop...RMRight and FRgn): the one in place or the spare
    // when cut for it, else cut from the mask now. The window is not told.
    void TakeFrameShape(const TFrameShapeKey& Key);
    // Cuts the shape left for later and gives it to the window; nothing when none waits. Called before the
    // skin it is cut from changes or goes.
    void CutPendingShape();
    // A skin given or changed: the mask is made again, shapes and faces made from the skin before are stale.
    void ForgetSkinPictures();
    // The frame's top-left on the screen (for popups and glows under objects).
    TPoint FrameScreenOrigin() const;
    TRect ObjectScreenRect(const TRect& R, bool AllowBorderWindow) const;
    // The system-menu button's skin menu (an MDI child uses its main form's) and its skin data.
    bool MenuTarget(TbsSkinMenu*& Menu, TbsSkinData*& Data);
    void StopTimers();

    // ---- the main menu bar and MDI hooks (the bar and the MDI support complete them) ----
    void BarEnterMenuMode();
    void BarLeaveMenuMode();
    bool BarAcceptsAccel(TWMKey& Msg);
    TMainMenu* BarMainMenu() const;
    TMainMenu* BarChildMainMenu() const;
    // The MDI messages between children and their main form (SKINMSG_MDI_*); False for other messages.
    bool WMMDIMessage(TMessage& Message);
    // An MDI child whose window or form goes: its state is normal again and the main form's maximized
    // state, menu bar, tab bar and scroll bars follow. False when this component went meanwhile.
    bool LeaveMDIFamily();
    // The area an MDI child lives in, in its own coordinates (those of the client window): the main form's
    // client area at (0, 0). False for a form that is no MDI child of an MDI main form.
    bool MDIChildArea(TRect& A) const;
    // The main form's component when it is an MDI main form, else null.
    TbsSkinForm* MDIMainComponent() const;
    // The family as the main form lists it, a snapshot (a command may close or hide children).
    std::vector<TCustomForm*> MDIChildForms() const;
    // After a child's restore: the maximized state, the frame, the menu bar's child buttons, the ribbon and
    // the scroll bars.
    void MDIRestoredTail();
    void ScrollMDIChildren(int DX, int DY);
    // Moves the children by the bar's change since Old (and takes the new position as Old).
    void SyncMDIScroll(TbsSkinScrollBar* Bar, int& Old, bool Horizontal);
    // Restores the family for an arrangement: its children and the client area's size; false for none.
    bool PrepareArrange(std::vector<TCustomForm*>& Kids, int& W, int& H);
    void MDIHButtonUp(TObject* Sender);
    void MDIHButtonDown(TObject* Sender);
    void MDIVButtonUp(TObject* Sender);
    void MDIVButtonDown(TObject* Sender);
    void MDIHChange(TObject* Sender);
    void MDIVChange(TObject* Sender);

    // The ribbon's paths: the menu's caption part in the top strip, the menu key, Alt accelerators of the
    // tabs and the application button's popup menu, the MDI child buttons.
    void DrawAppMenuCaption(TBitmap& TopStrip);
    void RibbonKeyMenu();
    void RibbonShortCut(TWMKey& Msg, bool& Handled);
    void MDIMaximizeAll();
    void MDIChildRestored();

    TbsRibbon* FSkinRibbon = nullptr;
    bool FUseRibbon = false;
    bool FShowMDIScrollBars = true;
    TTileMode FTileMode = tbHorizontal;
    std::unique_ptr<TbsQuickButtonItems> FQuickButtons;
    TCustomImageList* FQuickImageList = nullptr;
    bool FQuickButtonsShowHint = false;
    bool FQuickButtonsShowDivider = true;
    bool FClientInActiveEffect = false;
    TbsClientInActiveEffect FClientInActiveEffectType = bsieSemiTransparent;
    bool FDisableSystemMenu = false;
    bool FAlwaysResize = false;
    bool FSkinnableForm = true;
    TbsPositionInMonitor FPositionInMonitor = bspDefault;
    bool FMinimizeDefault = false;
    TbsSkinStatusBar* FStatusBar = nullptr;
    bool FUseFormCursorInNCArea = false;
    int FMaxMenuItemsInWindow = 0;
    int FClientWidth = 0, FClientHeight = 0;
    bool FHideCaptionButtons = false;
    bool FAlwaysShowInTray = false;
    bool FLogoBitMapTransparent = false;
    std::unique_ptr<TBitmap> FLogoBitMap;
    bool FAlwaysMinimizeToTray = false;
    std::unique_ptr<TIcon> FIcon;
    bool FShowIcon = false;
    bool FMaximizeOnFullScreen = false;
    bool FAlphaBlend = false;
    bool FAlphaBlendAnimation = false;
    uint8_t FAlphaBlendValue = 200;
    TbsSkinHint* FSkinHint = nullptr;
    bool FShowObjectHint = false;
    bool FUseDefaultObjectHint = true;
    bool FMenusAlphaBlend = false;
    uint8_t FMenusAlphaBlendValue = 200;
    bool FMenusAlphaBlendAnimation = false;
    std::unique_ptr<TFont> FDefCaptionFont;
    std::unique_ptr<TFont> FDefInActiveCaptionFont;
    TbsTrayIcon* FTrayIcon = nullptr;
    bool FUseDefaultSysMenu = true;
    bool FUseSkinFontInCaption = true;
    TbsSkinMainMenuBar* FMainMenuBar = nullptr;
    TbsSkinMDITabsBar* FMDITabsBar = nullptr;
    TbsSkinScrollBar* FMDIHScrollBar = nullptr;
    TbsSkinScrollBar* FMDIVScrollBar = nullptr;
    int FMinHeight = 0, FMinWidth = 0, FMaxHeight = 0, FMaxWidth = 0;
    TbsSkinData* FSD = nullptr;
    TbsSkinData* FMSD = nullptr;
    TMainMenu* FMainMenu = nullptr;
    TPopupMenu* FSystemMenu = nullptr;
    bool FMagnetic = false;
    uint8_t FMagneticSize = 5;
    TbsBorderIcons FBorderIcons = 0;
    TFilterToken FAppHookToken = 0;
    THookToken FClientHook = 0;
    HWND FClientWindow = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Unit routines

// The first component of Form (in component order) that is a TbsSkinForm; null for none or a null form.
TbsSkinForm* GetSkinFormComponent(TComponent* Form);
// The component of the main form's maximized MDI child (GetMaximizedMDIChild), or null.
TbsSkinForm* GetMaximizedMDIChildSkinForm();
// The component of the main form's active MDI child, or null.
TbsSkinForm* GetActiveMDIChildSkinForm();
