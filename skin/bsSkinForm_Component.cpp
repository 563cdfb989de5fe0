// TbsSkinForm: construction and destruction (taking over and giving back the form's window procedure),
// the property setters, the icon routines, the lookup routines, and how the component follows a skin
// change: the walks over the form's controls, ApplySkinData, activation of the caption.
#include <algorithm>

#include "bsReference.h"
#include "Exceptions.h"
#include "Icon.h"
#include "bsSkinChange.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinMDITabs.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinForm_Overlay.h"
#include "bsribbon.h"

namespace {

// The owner the component is built for: a form, else the invalid-cast error before anything is made.
TComponent* CheckedOwner(TComponent* AOwner)
{
    // A null owner fails this cast as well. The check runs while the base class's argument is
    // worked out, so a wrong owner raises the error before any part of the component exists.
    if (!dynamic_cast<TCustomForm*>(AOwner))
        throw EInvalidCast();
    return AOwner;
}

void InitCaptionFont(TFont* F, TColor Color)
{
    F->SetName("Tahoma");
    F->SetStyle(TFontStyles{fsBold});
    F->SetHeight(13);
    F->SetColor(Color);
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and destruction

TbsSkinForm::TbsSkinForm(TComponent* AOwner) : TComponent(CheckedOwner(AOwner))
{
    SetInsertNoticesMatter(false); // Notification acts on removals only
    FQuickButtons = std::make_unique<TbsQuickButtonItems>(this);
    FLayerManager = new TbsLayerManager(this);
    FBorderLayer = new TbsFormLayerBorder(this);
    FMenuLayerManager = new TbsLayerManager(this);
    FIsW7 = IsWindows7() || IsWindows8OrLater();
    FIsVistaOs = IsWindowsVistaOrLater();
    FIsLayerEnabled = IsWindows2000OrLater();
    FLogoBitMap = std::make_unique<TBitmap>();
    FDefCaptionFont = std::make_unique<TFont>();
    FDefInActiveCaptionFont = std::make_unique<TFont>();
    InitCaptionFont(FDefCaptionFont.get(), clBtnText);
    InitCaptionFont(FDefInActiveCaptionFont.get(), clBtnShadow);
    for (std::unique_ptr<TBitmap>* b : {&RMTop, &RMBottom, &RMLeft, &RMRight})
        *b = std::make_unique<TBitmap>();
    for (std::unique_ptr<TBitmap>& b : FSpareStrips)
        b = std::make_unique<TBitmap>();
    FMask32 = std::make_unique<TBitmap>();
    BlackColor = RGB(0, 0, 0);
    // The list owns its objects: removing them from it frees them.
    ObjectList = std::make_unique<TObjectList<TbsActiveSkinObject>>(true);

    // Timers start switched off, so no tick arrives while the component is still being built. They
    // are owned by the component and enabled later by the routines that need them.
    auto makeTimer = [this](UINT Interval, void (TbsSkinForm::*Tick)(TObject*)) {
        auto* t = new TTimer(this);
        t->SetEnabled(false);
        t->SetInterval(Interval);
        t->SetOnTimer(TNotifyEvent(this, Tick));
        return t;
    };
    MouseTimer = makeTimer(50, &TbsSkinForm::MouseTimerTick);
    MorphTimer = makeTimer(25, &TbsSkinForm::MorphTimerTick);
    AnimateTimer = makeTimer(25, &TbsSkinForm::AnimateTimerTick);

    // The plain cast is enough because CheckedOwner has already proved that the owner is a form.
    FForm = static_cast<TCustomForm*>(AOwner);
    // A freed form tears this component down before its window goes: the form's removal notice is where
    // an MDI child says goodbye to its main form.
    FForm->FreeNotification(this);
    // The form's own border icons are taken away here; ApplySkinData gives them back through
    // SyncFormBorderIcons if the form turns out not to be skinnable.
    FForm->SetBorderIcons(0);
    FForm->OnShortCut = TShortCutEvent(this, &TbsSkinForm::FormShortCut);
    FForm->SetAutoSize(false);

    FSysMenu = new TPopupMenu(this);
    FSysTrayMenu = new TbsSkinPopupMenu(this);
    FSysTrayMenu->SetComponentForm(FForm);
    CreateTrayMenu();
    SkinMenu = new TbsSkinMenu(this, FForm);

    FBorderIcons = biSystemMenu | biMinimize | biMaximize | biRollUp;

    // At design time the form keeps its own window procedure. At run time the old one is saved for
    // the destructor, and the window is created again after the switch so that its creation
    // messages already pass through the new procedure.
    if (!(ComponentState() & csDesigning)) {
        OldWindowProc = FForm->WindowProc();
        FForm->SetWindowProc(TWndMethod(this, &TbsSkinForm::SkinFormWndProc));
        FForm->RecreateWnd();
        // Before Vista an MDI window also loses its system caption: the mask clears the two bits
        // 0x00C00000, which make up WS_CAPTION, and keeps the other style bits.
        if (!FIsVistaOs && (IsMDIForm() || IsMDIChild()) && FForm->HandleAllocated())
            SetWindowLongPtr(FForm->Handle(), GWL_STYLE,
                             GetWindowLongPtr(FForm->Handle(), GWL_STYLE) & intptr_t(0xFF3FFFFF));
    }
    if (IsMDIForm() && !(ComponentState() & csDesigning))
        CreateMDIScrollBars();
}

TbsSkinForm::~TbsSkinForm()
{
    // The hooks go first, as they lead back into this component and would otherwise call it while
    // it is being taken apart.
    RemoveAppHook();
    // The handler is cleared only if it is still this component's own; one that somebody else has
    // put in its place stays.
    if (Application && Application->OnRestore == TNotifyEvent(this, &TbsSkinForm::AppRestore))
        Application->OnRestore = nullptr;
    UnsubclassMDIClient();
    ClearObjects();
    // The form may be tearing itself down (it owns this component): its procedure then goes with it.
    if (!(ComponentState() & csDesigning) && FForm && !(FForm->ComponentState() & csDestroying))
        FForm->SetWindowProc(OldWindowProc);
    if (FForm && !(FForm->ComponentState() & csDestroying)) {
        // The short-cut handler points at this component.
        if (FForm->OnShortCut == TShortCutEvent(this, &TbsSkinForm::FormShortCut))
            FForm->OnShortCut = nullptr;
        // A region left on the window would keep the form cut to the skin's shape after the
        // component has gone. Passing 0 gives the window back its full rectangle.
        if ((FRgn || FShapePending) && FForm->HandleAllocated())
            SetWindowRgn(FForm->Handle(), 0, TRUE);
    }
    // The collections, bitmaps and fonts go with their owners after this body; the object list before them,
    // in the order they were freed by hand before.
    FQuickButtons.reset();
    ObjectList.reset();
    SkinMenu->Free();
}

void TbsSkinForm::Loaded()
{
    // The base class ends the loading state first. SetWindowState would otherwise just store the
    // value again and return.
    TComponent::Loaded();
    // A state set while loading was merely remembered in FWindowStateInit; it is carried out here
    // if it differs from the present one.
    if (!(ComponentState() & csDesigning) && FWindowStateInit != FWindowState)
        SetWindowState(FWindowStateInit);
}

// Forgets components that are being freed, so that no pointer to them is used later. The setters
// ask for these notices through SetReference or FreeNotification, and a new reference to a
// component needs its own branch here.
void TbsSkinForm::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // When the form itself goes, nothing else needs clearing; an MDI child takes leave of its main
    // form while the form pointer can still be used.
    if (AComponent == FForm) {
        if (IsMDIChild() && !(ComponentState() & csDesigning))
            LeaveMDIFamily();
        return;
    }
    if (AComponent == FSD) {
        // Skin data freed while in use: the form falls back to the built-in frame at once, so nothing
        // painted later reaches the freed skin.
        CutPendingShape();
        // The pointer is cleared before ApplySkinData runs, since that routine decides by FSD
        // whether the form has a skin frame. A component that is itself being destroyed does not
        // build a new frame.
        FSD = nullptr;
        if (!(ComponentState() & (csDestroying | csDesigning)))
            ApplySkinData();
    } else if (AComponent == FMSD)
        FMSD = nullptr;
    else if (AComponent == FMainMenu)
        FMainMenu = nullptr;
    else if (AComponent == FSystemMenu)
        FSystemMenu = nullptr;
    else if (AComponent == FTrayIcon)
        FTrayIcon = nullptr;
    else if (static_cast<TComponent*>(FInActivePanel) == AComponent)
        FInActivePanel = nullptr;
    else if (static_cast<TComponent*>(FMainMenuBar) == AComponent)
        FMainMenuBar = nullptr;
    else if (static_cast<TComponent*>(FMDITabsBar) == AComponent)
        FMDITabsBar = nullptr;
    else if (static_cast<TComponent*>(FMDIHScrollBar) == AComponent)
        FMDIHScrollBar = nullptr;
    else if (static_cast<TComponent*>(FMDIVScrollBar) == AComponent)
        FMDIVScrollBar = nullptr;
    if (AComponent == FSkinHint)
        FSkinHint = nullptr;
    else if (static_cast<TComponent*>(FStatusBar) == AComponent)
        FStatusBar = nullptr;
    if (AComponent == FQuickImageList)
        FQuickImageList = nullptr;
    if (FSkinRibbon && static_cast<TComponent*>(FSkinRibbon) == AComponent)
        FSkinRibbon = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Lookup routines

TbsSkinForm* GetSkinFormComponent(TComponent* Form)
{
    // Returns the first skin form among the components the form owns. Null comes back for a null
    // form and for one without such a component, so callers have to test the result.
    if (!Form)
        return nullptr;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* f = dynamic_cast<TbsSkinForm*>(Form->Components(i)))
            return f;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Small questions about the form

bool TbsSkinForm::HasBorder() const { return FForm->BorderStyle() != bsNone; }
bool TbsSkinForm::IsMDIChild() const { return FForm->FormStyle() == fsMDIChild; }
bool TbsSkinForm::IsMDIForm() const { return FForm->FormStyle() == fsMDIForm; }
bool TbsSkinForm::IsMainForm() const
{
    return Application && static_cast<TCustomForm*>(Application->MainForm()) == FForm;
}
// This asks for the requested state, not the reached one. SetWindowState stores the request before
// it changes the window, so the answer is already true during the change.
bool TbsSkinForm::IsMaximizedMDIChild() const { return IsMDIChild() && FWindowStateInit == wsMaximized; }

void TbsSkinForm::SetFormBounds(int X, int Y, int W, int H)
{
    // Only the size is limited, a negative width or height becoming 0; the position passes
    // unchanged.
    FForm->SetBounds(X, Y, std::clamp(W, 0, bsMaxFormSize), std::clamp(H, 0, bsMaxFormSize));
}

// Sets the client width and height (each only when positive) so that the whole window stays within the
// largest surface a form can have.
void TbsSkinForm::SetFormClientSize(int W, int H)
{
    // The frame's share, window width less client width, is taken off the limit. With a frame of
    // 16 the client gets at most bsMaxFormSize - 16, and never less than 0.
    if (W > 0)
        FForm->SetClientWidth(std::min(W, std::max(0, bsMaxFormSize - (FForm->Width() - FForm->ClientWidth()))));
    if (H > 0)
        FForm->SetClientHeight(
            std::min(H, std::max(0, bsMaxFormSize - (FForm->Height() - FForm->ClientHeight()))));
}

void TbsSkinForm::StopTimers()
{
    MouseTimer->SetEnabled(false);
    MorphTimer->SetEnabled(false);
    AnimateTimer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------------------
// Property setters


void TbsSkinForm::SetUseRibbon(bool Value)
{
    FUseRibbon = Value;
    // The flag is stored above before this call because SetSkinnableForm and ApplySkinData both
    // read it. Switching the ribbon off does not make the form skinnable again by itself.
    if (Value && !(ComponentState() & csDesigning))
        SetSkinnableForm(false);
}

// While designing or loading the request is only stored, and Loaded acts on it later. At run time
// the window changes at once.
void TbsSkinForm::SetWindowState(TWindowState Value)
{
    FWindowStateInit = Value;
    if (ComponentState() & (csDesigning | csLoading))
        return;
    ChangeWindowState(Value);
    // The stored request is replaced by the state actually reached, so the two agree again even if
    // the change ended differently.
    FWindowStateInit = FWindowState;
}

void TbsSkinForm::SetQuickImageList(TCustomImageList* Value) { SetReference(this, FQuickImageList, Value); }

void TbsSkinForm::SetMaxMenuItemsInWindow(int Value)
{
    // A negative number is ignored and the previous limit stays. A valid one is stored here and
    // handed on to the menu object, which works with its own copy.
    if (Value < 0)
        return;
    FMaxMenuItemsInWindow = Value;
    SkinMenu->MaxMenuItemsInWindow = Value;
}

void TbsSkinForm::SetShowIcon(bool Value)
{
    FShowIcon = Value;
    if (!(ComponentState() & (csDesigning | csLoading)))
        UpDateFormNC();
}

void TbsSkinForm::SetSkinHint(TbsSkinHint* Value) { SetReference(this, FSkinHint, Value); }

void TbsSkinForm::SetMenusAlphaBlend(bool Value)
{
    FMenusAlphaBlend = Value;
    SkinMenu->AlphaBlend = Value;
}

void TbsSkinForm::SetMenusAlphaBlendAnimation(bool Value)
{
    FMenusAlphaBlendAnimation = Value;
    SkinMenu->AlphaBlendAnimation = Value;
}

void TbsSkinForm::SetMenusAlphaBlendValue(uint8_t Value)
{
    FMenusAlphaBlendValue = Value;
    SkinMenu->AlphaBlendValue = Value;
}

void TbsSkinForm::SetDefCaptionFont(TFont* Value)
{
    FDefCaptionFont->Assign(Value);
    // The frame is repainted at once only if no skin frames the form; with a skin frame the new
    // font waits for the next painting.
    if (!(ComponentState() & (csDesigning | csLoading)) && !FSkinSupport)
        UpDateFormNC();
}

void TbsSkinForm::SetDefInActiveCaptionFont(TFont* Value)
{
    FDefInActiveCaptionFont->Assign(Value);
    if (!(ComponentState() & (csDesigning | csLoading)) && !FSkinSupport)
        UpDateFormNC();
}

void TbsSkinForm::SetDefMenuItemHeight(int Value)
{
    // Zero and negative heights are ignored.
    if (Value > 0)
        SkinMenu->DefaultMenuItemHeight = Value;
}

void TbsSkinForm::SetMainMenuBar(TbsSkinMainMenuBar* Value)
{
    if (FMainMenuBar == Value)
        return;
    SetReference(this, FMainMenuBar, Value);
}
void TbsSkinForm::SetStatusBar(TbsSkinStatusBar* Value)
{
    if (FStatusBar == Value)
        return;
    SetReference(this, FStatusBar, Value);
}

void TbsSkinForm::SetMDITabsBar(TbsSkinMDITabsBar* Value)
{
    if (FMDITabsBar == Value)
        return;
    SetReference(this, FMDITabsBar, Value);
}

void TbsSkinForm::SetSystemMenu(TPopupMenu* Value) { SetReference(this, FSystemMenu, Value); }

void TbsSkinForm::SetMainMenu(TMainMenu* Value) { SetReference(this, FMainMenu, Value); }

void TbsSkinForm::SetMenusSkinData(TbsSkinData* Value)
{
    // The removal notice is shared: if the old menu skin is also the form's skin, the notice must
    // stay, or the freeing of FSD would go unnoticed. SetSkinData makes the same test the other
    // way round.
    if (FMSD && FMSD != FSD)
        FMSD->RemoveFreeNotification(this);
    FMSD = Value;
    if (Value)
        Value->FreeNotification(this);
}

void TbsSkinForm::SetBorderIcons(TbsBorderIcons Value)
{
    FBorderIcons = Value;
    if (ComponentState() & (csDesigning | csLoading))
        return;
    // Without skin objects there are no caption buttons to bring up to date, and repainting the
    // frame is enough.
    if (ObjectList->Count() > 0)
        UpdateCaptionButtons();
    UpDateFormNC();
}

void TbsSkinForm::SetFormBorderStyle(TFormBorderStyle BS)
{
    FForm->SetBorderStyle(BS);
    NotifySkinChange(nullptr, FForm);
}

void TbsSkinForm::SetFormStyle(TFormStyle FS)
{
    // Only the normal and the stay-on-top style are accepted here; a request for an MDI style is
    // ignored without an error.
    if (FS != fsNormal && FS != fsStayOnTop)
        return;
    FForm->SetFormStyle(FS);
    NotifySkinChange(nullptr, FForm);
}

// ---------------------------------------------------------------------------------------------------------
// Skinnable or not

void TbsSkinForm::SyncFormBorderIcons()
{
    // Translates the component's border icons into the form's own. The system menu depends on the
    // caption buttons not being hidden and on the form being unskinned; of FBorderIcons just
    // minimize and maximize pass, so the roll-up bit does not reach the form.
    TBorderIcons icons = 0;
    if (!FHideCaptionButtons && !FSkinnableForm)
        icons |= biSystemMenu;
    icons |= FBorderIcons & (biMinimize | biMaximize);
    FForm->SetBorderIcons(icons);
}

// Switches between the skin's frame and the system's. A maximized form is first brought back to
// normal, then the skin is applied again and the window renewed where needed, and at the end the
// form is maximized again in the manner of the new setting.
void TbsSkinForm::SetSkinnableForm(bool Value)
{
    // The active state is noted before the form may be hidden, since hiding it can take the
    // activation away.
    FFormActive = GetFormActive();
    // An MDI main form keeps its frame while it has children: switching it would take the client window,
    // and the children in it, away from under them.
    if ((ComponentState() & csDesigning) || (IsMDIForm() && FForm->MDIChildCount() > 0))
        return;
    bool wasMaximized = false;
    // A skinned form is maximized by this component and an unskinned one by the form itself, so
    // each is restored through the side that maximized it. A form that is not an MDI main form
    // stays hidden meanwhile and is shown again at the end.
    if (FWindowStateInit == wsMaximized && FSkinnableForm) {
        if (!IsMDIForm())
            FForm->Hide();
        SetWindowState(wsNormal);
        wasMaximized = true;
    } else if (FForm->WindowState() == wsMaximized && !FSkinnableForm) {
        FForm->SetWindowState(wsNormal);
        if (!IsMDIForm())
            FForm->Hide();
        wasMaximized = true;
    }
    // The ribbon overrules the request: with FUseRibbon set the result is false whatever Value
    // says.
    FSkinnableForm = Value && !FUseRibbon;
    ApplySkinData();
    NotifySkinChange(nullptr, FForm);
    if (IsMDIForm()) {
        // The form's window comes again with a new client window, which takes the client procedure anew;
        // a pixel wider and back lays the frame out for the new setting.
        if (FClientHook) {
            // The client procedure is released while the old client window still exists, because
            // recreating the form's window destroys it.
            UnsubclassMDIClient();
            FForm->SetWindowProc(TWndMethod(this, &TbsSkinForm::SkinFormWndProc));
            FForm->RecreateWnd();
        }
        // The handle must exist before ClientHandle is read; otherwise there would be no client
        // window to take over.
        FForm->HandleNeeded();
        SubclassMDIClient(FForm->ClientHandle());
        RefreshFormSize();
    } else {
        FForm->SetWindowProc(TWndMethod(this, &TbsSkinForm::SkinFormWndProc));
        // From Vista on an unskinned form gets a fresh window, created with the setting already in
        // force.
        if (!FSkinnableForm && FIsVistaOs)
            FForm->RecreateWnd();
    }
    if (wasMaximized) {
        if (!FSkinnableForm)
            FForm->SetWindowState(wsMaximized);
        else
            SetWindowState(wsMaximized);
        if (!IsMDIForm())
            FForm->Show();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Icons

void TbsSkinForm::GetSmallIconSize(int& W, int& H) const
{
    // A metric of 0 means that the system gave no value; the size of a caption button then stands
    // in for the small icon's size.
    W = GetSystemMetrics(SM_CXSMICON);
    if (W == 0)
        W = GetSystemMetrics(SM_CXSIZE);
    H = GetSystemMetrics(SM_CYSMICON);
    if (H == 0)
        H = GetSystemMetrics(SM_CYSIZE);
}

void TbsSkinForm::LoadFormIcon()
{
    // The icon is loaded once and kept. The form's own icon comes first, then the application's,
    // then the system's standard one.
    if (FIcon)
        return;
    HICON source = 0;
    bool own = false;
    if (FForm->Icon() && !FForm->Icon()->Empty())
        source = FForm->Icon()->Handle();
    else if (Application && Application->Icon() && !Application->Icon()->Empty())
        source = Application->Icon()->Handle();
    else {
        source = LoadIcon(0, IDI_APPLICATION);
        own = true;
    }
    int w = 0, h = 0;
    GetSmallIconSize(w, h);
    // The object is made even if the copy below fails. It then stays empty, DrawFormIcon draws
    // nothing, and the loading is not tried again at each painting.
    FIcon = std::make_unique<TIcon>();
    if (HICON copy = CopyImage(source, IMAGE_ICON, w, h, LR_COPYFROMRESOURCE)) {
        FIcon->SetHandle(copy);
        DestroyIcon(copy);
    }
    if (own)
        DestroyIcon(source);
}

void TbsSkinForm::DrawFormIcon(TCanvas* Canvas, int X, int Y)
{
    LoadFormIcon();
    // Zero for width and height together with DI_NORMAL draws the icon at its own size, which
    // LoadFormIcon has already brought to the small icon size.
    if (FIcon && !FIcon->Empty() && Canvas)
        DrawIconEx(Canvas->Handle(), X, Y, FIcon->Handle(), 0, 0, 0, 0, DI_NORMAL);
}

// Finds out whether the form's icon carries alpha values. It is drawn on a bitmap cleared to 0,
// and the first pixel with an alpha other than 0 settles the question. If all stay 0, or the icon
// size is not positive, the answer is false.
bool TbsSkinForm::CheckIconAlpha()
{
    int w = 0, h = 0;
    GetSmallIconSize(w, h);
    if (w <= 0 || h <= 0)
        return false;
    TbsBitmap b;
    b.SetSize(w, h);
    b.Clear(0);
    DrawFormIcon(b.Canvas(), 0, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (bsAlphaOf(*b.GetPixelPtr(x, y)) != 0)
                return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Controls of the form

void TbsSkinForm::NotifyControlsParentBG()
{
    // Only direct children with an existing window are told; a control without one has nothing on
    // the screen that would need a new background.
    for (int i = 0; i < FForm->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(FForm->Controls(i)); w && w->HandleAllocated())
            SendMessage(w->Handle(), SKINMSG_PARENT_BG_CHANGED, 0, 0);
}

void TbsSkinForm::CancelModeInSkinControls()
{
    // Any component state, such as loading, designing or being destroyed, ends the routine, as do
    // a hidden form and one that is not an MDI main form.
    if (ComponentState() != 0 || !IsMDIForm() || !FForm->Visible())
        return;
    // The walk goes over the components the form owns, not its direct children, so controls placed
    // inside panels are reached too. Only visible, enabled, skin-aware ones get the message.
    for (int i = 0; i < FForm->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TWinControl*>(FForm->Components(i));
        if (c && dynamic_cast<TbsSkinChangeClient*>(c) && c->Visible() && c->Enabled())
            c->Perform(CM_CANCELMODE, 0, 0);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skin change

void TbsSkinForm::NotifyBeforeSkinChange(TbsSkinData* ASD, TWinControl* Control)
{
    SkinChangeWalk(Control, SKINMSG_BEFORE_CHANGE, ASD, true);
}

void TbsSkinForm::NotifySkinChange(TbsSkinData* ASD, TWinControl* Control)
{
    SkinChangeWalk(Control, SKINMSG_CHANGE, ASD, true);
}

// Changes the form's skin, null meaning the built-in frame. The same skin may be set again, and it
// is then applied afresh.
void TbsSkinForm::SetSkinData(TbsSkinData* Value)
{
    // The notice stays if the menus still use the old skin, which SetMenusSkinData relies on in
    // turn.
    if (FSD && FSD != Value && FSD != FMSD)
        FSD->RemoveFreeNotification(this);
    // A pending shape is dealt with while FSD still points to the old skin, in the same order as
    // in Notification.
    if (FSD != Value)
        CutPendingShape();
    FSD = Value;
    if (Value) {
        Value->FreeNotification(this);
        // The skin decides whether the form is skinnable, except for an MDI child, which keeps its
        // own setting.
        if (!IsMDIChild())
            FSkinnableForm = Value->SkinnableForm();
    }
    if (!(ComponentState() & csDesigning))
        ApplySkinData();
    FSysTrayMenu->SetSkinData(Value);
}

bool TbsSkinForm::SkinFrameUsable() const
{
    if (!FSD || FSD->Empty || !FSD->FPicture || FSD->FPicture->Empty())
        return false;
    // An empty rectangle of four zeros fails here because Left is not less than Right. In a
    // picture of 200 by 100 a rectangle from (5, 25) to (195, 95) passes, while one whose right
    // edge lies at 201 does not.
    const TRect& c = FSD->ClRect;
    const int w = FSD->FPicture->Width(), h = FSD->FPicture->Height();
    // The client rectangle must lie inside the picture and hold some room: a skin without a description
    // has none, and framing a form with it would leave no client at all.
    if (!(c.Left >= 0 && c.Top >= 0 && c.Left < c.Right && c.Top < c.Bottom && c.Right <= w && c.Bottom <= h))
        return false;
    // The frame's parts come from the picture, and a framed form is never smaller than the picture: a
    // picture larger than the screen would frame a form no screen can show, with shapes cut at its size.
    const int sw = GetSystemMetrics(SM_CXVIRTUALSCREEN), sh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // A screen size of 0 or less counts as unknown and sets no limit; otherwise the picture may be
    // as large as the whole virtual screen, but not larger.
    return (sw <= 0 || w <= sw) && (sh <= 0 || h <= sh);
}

// Rebuilds all that depends on the skin: the objects, the border layer or window region, the
// form's icons and size, the MDI parts and the caption. It serves a new skin, a lost one and a
// changed skinnable setting alike, so it has to cope with a null FSD.
void TbsSkinForm::ApplySkinData()
{
    // Pictures kept from the previous skin are dropped before anything can paint with them.
    ForgetSkinPictures();
    if (FUseRibbon)
        FSkinnableForm = false;
    // These are indexes into the object list, which is about to be rebuilt or cleared. Left as
    // they were, they could point at a different object or past the end.
    OldActiveObject = ActiveObject = MouseCaptureObject = -1;
    // A skin whose frame picture cannot hold its client rectangle frames nothing: the built-in frame
    // stands in (its controls still use the skin).
    FSkinSupport = SkinFrameUsable();
    // The layer windows show parts of the old look, so any that are visible are hidden before the
    // new objects are made.
    if (FLayerManager->IsVisible)
        FLayerManager->Hide();
    if (FMenuLayerManager->IsVisible)
        FMenuLayerManager->Hide();
    if (FBorderLayer->FVisible)
        FBorderLayer->Hide();
    if (FSkinSupport && FSkinnableForm) {
        CreateSkinObjects();
        UpdateCaptionButtons();
        if (!PreviewMode)
            FBorderLayer->InitFrame(FSD, FForm);
    } else {
        ClearObjects();
        FFormWidth = FForm->Width();
        FFormHeight = FForm->Height();
        UpdateWindowRegion(true);
    }
    if (!FSkinnableForm)
        SyncFormBorderIcons();
    else if (FForm->BorderIcons() != 0)
        FForm->SetBorderIcons(0);
    // The flag stays set through the size changes below and the OnChangeSkinData event, so that
    // code called from them can tell that a skin change is under way.
    FInChangeSkinData = true;

    // The form grows to the new minimum in whichever direction it falls short: with a minimum of
    // 200 by 100, a form of 150 by 300 becomes 200 by 300. If it is large enough already, no
    // resize takes place, and the frame has to be refreshed explicitly.
    const int mw = GetMinWidth(), mh = GetMinHeight();
    const int fw = FForm->Width(), fh = FForm->Height();
    if (fw < mw && fh < mh)
        SetFormBounds(FForm->Left(), FForm->Top(), mw, mh);
    else if (fh < mh)
        SetFormBounds(FForm->Left(), FForm->Top(), fw, mh);
    else if (fw < mw)
        SetFormBounds(FForm->Left(), FForm->Top(), mw, fh);
    else
        RefreshFrameAfterSkinChange();
    // A rolled-up or minimized form goes back to the minimum height, which may have changed with
    // the skin. A minimized one takes the minimum width as well.
    if (FRollUpState || FWindowState == wsMinimized)
        SetFormBounds(FForm->Left(), FForm->Top(), FWindowState == wsMinimized ? GetMinWidth() : FForm->Width(),
                      GetMinHeight());
    FFormWidth = FForm->Width();
    FFormHeight = FForm->Height();
    if (IsMDIForm())
        for (TbsSkinScrollBar* bar : {FMDIHScrollBar, FMDIVScrollBar})
            if (bar)
                bar->SetSkinData(FSD);
    if (FSkinSupport)
        ApplyFormSize(true);
    if (IsMDIForm()) {
        // The client window shows the new background; maximized children fit the new client area.
        if (FForm->ClientHandle())
            RedrawWindow(FForm->ClientHandle(), nullptr, 0, RDW_INVALIDATE | RDW_ERASE);
        // Fitting the children can run code that frees this component. The token outlives it, and
        // if the component is gone the routine returns without touching another member.
        const TComponentToken alive = Token();
        FitMDIChildren();
        if (!alive.Alive())
            return;
    } else if (FForm->HandleAllocated())
        FForm->Invalidate();
    // A maximized MDI child takes on its new caption state without animation; for other forms the
    // change may be animated.
    UpdateCaptionActive(!IsMaximizedMDIChild());
    MouseTimer->SetEnabled(true);
    OnChangeSkinData(this);
    FInChangeSkinData = false;
    // The border layer was hidden near the start. It returns only now, when the form's size and
    // caption state are settled, and only for a visible form.
    if (IsLayeredBordersActive() && FForm->Visible()) {
        FBorderLayer->ShowWithForm();
        FBorderLayer->SetBoundsWithForm();
    }
    RestoreBoundsAfterBorderChange();
    // The client size is applied last, after the frame is known. A rolled-up form is left out,
    // because giving it a client height would unroll it.
    if (!FRollUpState)
        SetFormClientSize(FClientWidth, FClientHeight);
}

void TbsSkinForm::RefreshFrameAfterSkinChange()
{
    // A pixel narrower and back makes the window compute its client area with the new frame; a frame
    // change does the same without the two resizes, their region cuts and the uncovered strip below. The
    // resizes stay where they can be seen.
    if (!FForm->HandleAllocated() || FormResizeObservable()) {
        RefreshFormSize();
        return;
    }
    // No position, size or order changes here; SWP_FRAMECHANGED alone makes the window work out
    // its client area again.
    SetWindowPos(FForm->Handle(), 0, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Tells whether somebody could notice the form being resized by a pixel and back: a resize
// handler, the MDI windows, or a control that is aligned or anchored to the right or bottom edge
// and would move with it.
bool TbsSkinForm::FormResizeObservable() const
{
    if (FForm->OnResize.Assigned() || IsMDIForm() || IsMDIChild())
        return true;
    for (int i = 0; i < FForm->ControlCount(); ++i) {
        const TControl* c = FForm->Controls(i);
        if (c->Align() != alNone || (c->Anchors() & (akRight | akBottom)))
            return true;
    }
    return false;
}

// A preview counts as active. MDI forms answer from the flag the component keeps itself, and other
// forms are asked directly.
bool TbsSkinForm::GetFormActive() const
{
    if (PreviewMode)
        return true;
    if (IsMDIChild() || IsMDIForm())
        return FFormActive;
    return FForm->Active();
}

// Makes the same comparison as UpdateCaptionActive but changes nothing, so it can be asked
// beforehand whether a caption would switch its look.
bool TbsSkinForm::CaptionActiveChanges() const
{
    const bool a = GetFormActive();
    for (int i = 0; i < ObjectList->Count(); ++i)
        if (auto* cap = dynamic_cast<TbsSkinCaptionObject*>(Objects(i)); cap && cap->Active != a)
            return true;
    return false;
}

// Brings the caption into line with the form's activation and starts the animation or morph that
// leads there. The timers carry the change on; with Animate false the new look is reached at once.
void TbsSkinForm::UpdateCaptionActive(bool Animate)
{
    const bool a = GetFormActive();
    // An inactive form shows no highlighted or pressed quick button, whatever the mouse did last.
    if (!a && FQuickButtons->Count() > 0)
        for (int i = 0; i < FQuickButtons->Count(); ++i) {
            FQuickButtons->Items(i)->Active = false;
            FQuickButtons->Items(i)->Down = false;
        }
    for (int i = 0; i < ObjectList->Count(); ++i) {
        auto* cap = dynamic_cast<TbsSkinCaptionObject*>(Objects(i));
        if (!cap || cap->Active == a)
            continue;
        cap->Active = a;
        // Without animation the morph value jumps to its end, 1 for active and 0 for inactive, so
        // Draw finds no morph under way and shows the final face.
        if (Animate) {
            if (cap->EnableAnimation()) {
                cap->FIncTime = 25;
                // Activation starts at frame 1. Deactivation starts at the last frame if the skin
                // animates it; otherwise frame 0 lies outside the range Draw accepts, and the
                // plain inactive look appears.
                cap->CurrentFrame = a ? 1 : cap->InActiveAnimation ? cap->FrameCount : 0;
                AnimateTimer->SetEnabled(true);
            }
            // The frame is painted straight away with the first animation frame or the old morph
            // value, and the morph timer is enabled after that.
            if (FForm->HandleAllocated())
                SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
            if (cap->EnableMorphing())
                MorphTimer->SetEnabled(true);
        } else if (cap->EnableMorphing())
            cap->SetMorphKf(a ? 1 : 0);
        // The loop ends with the first caption whose state had to change.
        break;
    }
    // The events are raised on each call, even if no caption changed its state, so a handler may
    // be told the same state more than once.
    if (a)
        OnActivate(this);
    else
        OnDeActivate(this);
}
