// Frame objects: the base object with its looks, hover mask and morph, the user-painted object, the
// animated button, and the component's list of objects with the rules that show caption buttons, their
// default hints and the tracking of the hovered and pressed object.
#include <algorithm>

#include "bsSkinForm.h"

namespace {

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsActiveSkinObject

TbsActiveSkinObject::TbsActiveSkinObject(TbsSkinForm* AParent, TbsDataSkinObject* AData) : Parent(AParent)
{
    // SD is set before the null test, so an object built without a skin entry still has the skin
    // data while its other members keep their defaults.
    SD = AParent->SkinData();
    if (!AData)
        return;
    IDName = AData->IDName;
    Hint = AData->Hint;
    SkinRectInAPicture = AData->SkinRectInAPicture;
    SkinRect = AData->SkinRect;
    ActiveSkinRect = AData->ActiveSkinRect;
    InActiveSkinRect = AData->InActiveSkinRect;
    Morphing = AData->Morphing;
    MorphKind = AData->MorphKind;
    GlowLayerPictureIndex = AData->GlowLayerPictureIndex;
    GlowLayerMaskPictureIndex = AData->GlowLayerMaskPictureIndex;
    GlowLayerOffsetX = AData->GlowLayerOffsetX;
    GlowLayerOffsetY = AData->GlowLayerOffsetY;
    GlowLayerAlphaBlendValue = AData->GlowLayerAlphaBlendValue;
    // The pictures are looked up by index once, here; later drawing and hit tests use these stored
    // pointers.
    if (SD) {
        ActivePicture = SD->ActivePicture(AData->ActivePictureIndex);
        ActiveMaskPicture = SD->ActivePicture(AData->ActiveMaskPictureIndex);
        Picture = SD->FPicture;
    }
    // Without its picture the object has no active look; the skin's entry keeps what it was loaded with.
    if (!ActivePicture)
        ActiveSkinRect = TRect{};
    // With no active look there is nothing to fade to, so ReDraw must draw at once instead of
    // starting the morph timer.
    if (RectIsEmpty(ActiveSkinRect))
        Morphing = false;
    // SkinRect stays the source area in the picture; ObjectRect is the place in the frame that is
    // drawn to and hit tested, and it merely starts out equal.
    ObjectRect = SkinRect;
}

// X and Y count from the object's own top left corner. Without a usable mask the whole rectangle
// is hit; with one, only its black pixels are, and a point beyond the mask's size misses even if
// it lies inside ObjectRect.
bool TbsActiveSkinObject::PointInObject(int X, int Y)
{
    if (!SD || SD->Empty || !ActiveMaskPicture || ActiveMaskPicture->Empty())
        return true;
    if (X < 0 || Y < 0 || X >= ActiveMaskPicture->Width() || Y >= ActiveMaskPicture->Height())
        return false;
    return TColor(ColorToRGB(ActiveMaskPicture->Canvas()->Pixels(X, Y))) == Parent->BlackColor;
}

bool TbsActiveSkinObject::GlowAvailable() const
{
    return SD && !SD->Empty && GlowLayerPictureIndex != -1 && IsWindows2000OrLater() &&
           SD->ShowCaptionButtonGlowFrames();
}

// Both layer managers are hidden because a system menu button gets its MenuItem just before this
// call, which changes the manager its ShowLayer uses. A glow shown on hover may therefore sit in
// the other one.
void TbsActiveSkinObject::PopupMenuOf(TMenuItem* Item, bool AllowBorderWindow, bool PopupUp)
{
    if (Parent->FLayerManager->IsVisible)
        Parent->FLayerManager->Hide();
    if (Parent->FMenuLayerManager->IsVisible)
        Parent->FMenuLayerManager->Hide();
    // The glow comes back for an object still under the mouse, so the button stays lit beside its
    // menu.
    if (FMouseIn)
        ShowLayer();
    const TRect r = Parent->ObjectScreenRect(ObjectRect, AllowBorderWindow);
    // An item that belongs to a skinned popup menu is opened by that menu itself; other items go
    // through the form's SkinMenu, with the form's own skin data as the fallback for the menus'
    // data.
    if (auto* pm = dynamic_cast<TbsSkinPopupMenu*>(Item->GetParentMenu())) {
        pm->PopupFromRect(r, PopupUp);
        return;
    }
    Parent->ShowSkinMenu(Parent->SkinMenu, Parent->MenusSkinData() ? Parent->MenusSkinData() : Parent->SkinData(),
                         r, Item, PopupUp);
}

void TbsActiveSkinObject::ShowGlow(TbsLayerManager* Manager, bool AllowBorderWindow)
{
    if (!GlowAvailable())
        return;
    TBitmap* image = SD->ActivePicture(GlowLayerPictureIndex);
    TBitmap* mask = SD->ActivePicture(GlowLayerMaskPictureIndex);
    // A glow is drawn through its mask: without one it is not shown.
    if (!image || !mask)
        return;
    const TRect r = Parent->ObjectScreenRect(ObjectRect, AllowBorderWindow);
    // The offsets move the glow up and to the left of the object: an object at screen left 100
    // with an X offset of 6 gets its glow at 94.
    Manager->Show(r.Left - GlowLayerOffsetX, r.Top - GlowLayerOffsetY, image, mask, GlowLayerAlphaBlendValue);
}

// An object that has no glow leaves the manager alone, so it cannot take down a glow shown for
// another object.
void TbsActiveSkinObject::HideGlow(TbsLayerManager* Manager)
{
    if (GlowAvailable())
        Manager->Hide();
}

void TbsActiveSkinObject::ShowLayer() { ShowGlow(Parent->FLayerManager, true); }
void TbsActiveSkinObject::HideLayer() { HideGlow(Parent->FLayerManager); }

// True while a fade is unfinished: an active object is still below 1, or an inactive one still
// above 0.
bool TbsActiveSkinObject::CanMorphing() { return (Active && FMorphKf < 1) || (!Active && FMorphKf > 0); }

bool TbsActiveSkinObject::EnableMorphing()
{
    return Morphing && SD && !SD->Empty && SD->EnableSkinEffects() && !Parent->FullBorderVisible();
}

// With morphing on, this only starts the timer and the picture changes in later DoMorphing steps;
// otherwise the new look is drawn immediately.
void TbsActiveSkinObject::ReDraw()
{
    if (EnableMorphing())
        Parent->MorphTimer->SetEnabled(true);
    else
        Parent->DrawSkinObject(this);
}

// Each step moves the fade by 0.2 towards the side given by Active. If the mouse leaves at 0.6,
// the next step goes to 0.4, so the fade turns back from where it is without a jump.
void TbsActiveSkinObject::DoMorphing()
{
    SetMorphKf(FMorphKf + (Active ? 0.2 : -0.2));
    Parent->DrawSkinObject(this);
}

// The clamp makes a finished fade land on exactly 0.0 or 1.0, which Draw relies on when it
// compares with those values.
void TbsActiveSkinObject::SetMorphKf(double Value) { FMorphKf = std::clamp(Value, 0.0, 1.0); }

// The source is stretched to ObjectRect when the sizes differ. A missing picture or an empty
// source rectangle draws nothing, so callers may pass looks that the skin does not define.
void TbsActiveSkinObject::CopyLook(TCanvas* Cnvs, TBitmap* P, const TRect& S)
{
    if (!P || P->Empty() || RectIsEmpty(S))
        return;
    Cnvs->CopyRect(ObjectRect, P->Canvas(), S);
}

void TbsActiveSkinObject::DrawMorph(TCanvas* Cnvs, TBitmap* PA, const TRect& A, TBitmap* PB, const TRect& B)
{
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0 || !PA || !PB || PA->Empty() || PB->Empty())
        return;
    // Both looks are first brought to the object's size and one pixel format, so the two effect
    // bitmaps match even if their source rectangles differ. The blend is made in e1, which is then
    // drawn.
    TBitmap from, to;
    from.SetPixelFormat(pf24bit);
    to.SetPixelFormat(pf24bit);
    from.SetSize(w, h);
    to.SetSize(w, h);
    from.Canvas()->CopyRect(TRect{0, 0, w, h}, PA->Canvas(), A);
    to.Canvas()->CopyRect(TRect{0, 0, w, h}, PB->Canvas(), B);
    std::unique_ptr<TbsEffectBmp> e1(TbsEffectBmp::CreateFromhWnd(from.Handle()));
    std::unique_ptr<TbsEffectBmp> e2(TbsEffectBmp::CreateFromhWnd(to.Handle()));
    ApplyMorph(e1.get(), MorphKind, e2.get(), FMorphKf);
    e1->Draw(Cnvs->Handle(), ObjectRect.Left, ObjectRect.Top);
}

// The order of the tests sets the priority: the inactive form's look, then a running fade, then
// the active look, then the normal one. UpDate asks for the normal look to be copied even when it
// comes from the frame picture.
void TbsActiveSkinObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!SD || SD->Empty)
        return;
    // A disabled object skips the inactive look and falls through to the later cases.
    if (Enabled && !Parent->GetFormActive() && !RectIsEmpty(InActiveSkinRect)) {
        CopyLook(Cnvs, ActivePicture, InActiveSkinRect);
        return;
    }
    // Only a fade in progress is blended; at 1 for an active object or 0 for an inactive one, the
    // plain copies below are enough.
    if (EnableMorphing() && ((Active && FMorphKf != 1) || (!Active && FMorphKf != 0))) {
        DrawMorph(Cnvs, SkinRectInAPicture ? ActivePicture : Picture, SkinRect, ActivePicture, ActiveSkinRect);
        return;
    }
    if (Active && !RectIsEmpty(ActiveSkinRect)) {
        CopyLook(Cnvs, ActivePicture, ActiveSkinRect);
        return;
    }
    // The normal look of an object of the frame picture is already in the frame.
    if (!UpDate && !SkinRectInAPicture)
        return;
    CopyLook(Cnvs, SkinRectInAPicture ? ActivePicture : Picture, SkinRect);
}

void TbsActiveSkinObject::DrawAlpha(TCanvas*, TbsBitmap*) {}
void TbsActiveSkinObject::DblClick() {}

void TbsActiveSkinObject::MouseDown(int X, int Y, TMouseButton Button)
{
    Parent->OnMouseDownEvent(IDName, X, Y, ObjectRect, Button);
}

// A release is reported only while the mouse is still on the object; dragging off before letting
// go drops it.
void TbsActiveSkinObject::MouseUp(int X, int Y, TMouseButton Button)
{
    if (FMouseIn)
        Parent->OnMouseUpEvent(IDName, X, Y, ObjectRect, Button);
}

void TbsActiveSkinObject::MouseMove(int X, int Y) { Parent->OnMouseMoveEvent(IDName, X, Y, ObjectRect); }

// Active must change before ReDraw, since both the look drawn and the direction of the fade depend
// on it. The glow follows the event, so it is placed after the handler has run.
void TbsActiveSkinObject::MouseEnter()
{
    FMouseIn = true;
    Active = true;
    if (!RectIsEmpty(ActiveSkinRect))
        ReDraw();
    Parent->OnMouseEnterEvent(IDName);
    ShowLayer();
}

void TbsActiveSkinObject::MouseLeave()
{
    FMouseIn = false;
    Active = false;
    if (!RectIsEmpty(ActiveSkinRect))
        ReDraw();
    Parent->OnMouseLeaveEvent(IDName);
    HideLayer();
}

// ---------------------------------------------------------------------------------------------------------
// TbsUserObject

void TbsUserObject::Draw(TCanvas* Cnvs, bool) { Parent->OnPaintEvent(IDName, Cnvs, ObjectRect); }

// ---------------------------------------------------------------------------------------------------------
// TbsSkinAnimateObject

TbsSkinAnimateObject::TbsSkinAnimateObject(TbsSkinForm* AParent, TbsDataSkinAnimate* AData)
    : TbsActiveSkinObject(AParent, AData)
{
    if (!AData)
        return;
    // ChangeFrame counts time in steps of 25, so a shorter interval is raised to one step.
    TimerInterval = std::max(AData->TimerInterval, 25);
    CountFrames = AData->CountFrames;
    Cycle = AData->Cycle;
    ButtonStyle = AData->ButtonStyle;
    DownSkinRect = AData->DownSkinRect;
    ReadRestoreLooks(*AData);
}

// Tells whether the window is already in the state this button's command leads to, so that the
// button should show its restore looks and hint.
bool TbsSkinAnimateObject::RestoreState() const
{
    switch (Command) {
    case cmMaximize: return Parent->WindowState() == wsMaximized;
    case cmMinimize: return Parent->WindowState() == wsMinimized;
    case cmRollUp: return Parent->RollUpState();
    default: return false;
    }
}

// Objects with a menu show their glow through the menu layer manager. HideLayer makes the same
// choice, so both must be kept in step.
void TbsSkinAnimateObject::ShowLayer()
{
    ShowGlow(MenuItem ? Parent->FMenuLayerManager : Parent->FLayerManager, false);
}

void TbsSkinAnimateObject::HideLayer() { HideGlow(MenuItem ? Parent->FMenuLayerManager : Parent->FLayerManager); }

void TbsSkinAnimateObject::Draw(TCanvas* Cnvs, bool)
{
    if (!SD || SD->Empty)
        return;
    // The restore looks are taken as a whole set, and only if the skin defines the normal one;
    // otherwise a maximized window keeps the ordinary looks.
    const bool restore = !RectIsEmpty(RestoreRect) && RestoreState();
    const TRect normal = restore ? RestoreRect : SkinRect;
    const TRect active = restore ? RestoreActiveRect : ActiveSkinRect;
    const TRect down = restore ? RestoreDownRect : DownSkinRect;
    const TRect inactive = restore ? RestoreInActiveRect : InActiveSkinRect;
    const int w = normal.Width(), h = normal.Height();
    // Frames lie side by side from the left of the active area and are numbered from 1, each as
    // wide as the normal look. With a left edge of 40 and a width of 20, frame 3 spans 80 to 100.
    auto frame = [&](int k) { return TRect{active.Left + w * (k - 1), active.Top, active.Left + w * k, active.Top + h}; };
    TRect src;
    // An open menu is tested before the inactive look, so the button stays pressed even if the
    // form is not active meanwhile. Without a down look, the last frame stands for it.
    if (FMenuTracking) {
        if (!RectIsEmpty(down))
            src = down;
        else {
            FFrame = CountFrames;
            src = frame(FFrame);
        }
    } else if (!Parent->GetFormActive() && !RectIsEmpty(inactive))
        src = inactive;
    else if (FDown && FMouseIn && !RectIsEmpty(down))
        src = down;
    else
        src = frame(FFrame);
    CopyLook(Cnvs, ActivePicture, src);
}

// Frame numbers wrap at both ends: with 5 frames, 6 becomes 1 and 0 becomes 5. Each call draws,
// even if the frame is unchanged.
void TbsSkinAnimateObject::SetFrame(int Value)
{
    if (Value > CountFrames)
        Value = 1;
    else if (Value <= 0)
        Value = CountFrames;
    FFrame = Value;
    Parent->DrawSkinObject(this);
}

// FInc gathers the waiting time and restarts at 25, which counts the current call. With an
// interval of 100, three calls raise it to 50, 75 and 100, and the fourth changes the frame.
void TbsSkinAnimateObject::ChangeFrame()
{
    if (FInc < TimerInterval) {
        FInc += 25;
        return;
    }
    if (Increment) {
        SetFrame(FFrame + 1);
        // For an animated object, Active means that frames are still running. Forward play ends at
        // the last frame unless it cycles, in which case SetFrame wraps it to 1.
        if (!Cycle && FFrame == CountFrames)
            Active = false;
    } else {
        // Backward play ends at frame 1 even for a cycling object, so a button comes to rest after
        // the mouse leaves.
        SetFrame(FFrame - 1);
        if (FFrame == 1)
            Active = false;
    }
    FInc = 25;
}

// Nothing is drawn here; the first visible change comes when ChangeFrame reaches the interval.
void TbsSkinAnimateObject::Start()
{
    FInc = 25;
    FFrame = 1;
    Active = true;
    Parent->AnimateTimer->SetEnabled(true);
}

void TbsSkinAnimateObject::Stop()
{
    // SetFrame also draws, so the object shows its first frame at once. The shared timer is left
    // as it is.
    SetFrame(1);
    Active = false;
    FInc = 25;
}

// While the button is held, crossing its edge only swaps the down look and the current frame, so
// one draw is enough and no animation is started.
void TbsSkinAnimateObject::StartOrDraw()
{
    if (FDown && !RectIsEmpty(DownSkinRect))
        Parent->DrawSkinObject(this);
    else
        Parent->AnimateTimer->SetEnabled(true);
}

void TbsSkinAnimateObject::MouseEnter()
{
    // The hint is chosen on every entry because the window state may have changed since the last
    // one. SwitchActiveObject reads Hint after this call and so shows the right text. Objects with
    // cmDefault keep their own hint.
    if (Command != cmDefault)
        Hint = (!RestoreHint.empty() && RestoreState()) ? RestoreHint : FTempHint;
    FMouseIn = true;
    // While the menu is open only FMouseIn is kept up to date; look, event and glow stay as they
    // are.
    if (FMenuTracking)
        return;
    if (ButtonStyle) {
        Active = true;
        Increment = true;
        StartOrDraw();
    }
    Parent->OnMouseEnterEvent(IDName);
    ShowLayer();
}

void TbsSkinAnimateObject::MouseLeave()
{
    if (!FMouseIn)
        return;
    FMouseIn = false;
    if (FMenuTracking)
        return;
    if (ButtonStyle) {
        // Active is set although the mouse is leaving: it keeps the animation running, now
        // backwards, until ChangeFrame clears it at frame 1.
        Active = true;
        Increment = false;
        StartOrDraw();
    }
    Parent->OnMouseLeaveEvent(IDName);
    HideLayer();
}

void TbsSkinAnimateObject::MouseDown(int X, int Y, TMouseButton Button)
{
    TbsActiveSkinObject::MouseDown(X, Y, Button);
    if (!RectIsEmpty(DownSkinRect) && Button == mbLeft) {
        // The frame jumps to the last one, so that play after the release continues from the fully
        // lit picture.
        FFrame = CountFrames;
        FDown = true;
        Parent->DrawSkinObject(this);
    }
    // The system menu opens on the press, while the other commands wait for the release in
    // MouseUp.
    if (Command == cmSysMenu && ButtonStyle && FMouseIn && Button == mbLeft)
        DoCommand();
}

void TbsSkinAnimateObject::MouseUp(int X, int Y, TMouseButton Button)
{
    TbsActiveSkinObject::MouseUp(X, Y, Button);
    // A press that opened the menu is followed by this release; returning here keeps the pressed
    // look while the menu is tracked.
    if (FMenuTracking)
        return;
    if (!RectIsEmpty(DownSkinRect) && Button == mbLeft) {
        FDown = false;
        Parent->DrawSkinObject(this);
        Parent->AnimateTimer->SetEnabled(true);
    }
    // The command comes last because it may close the form. It runs only if the button is released
    // over the object, so a press can be cancelled by dragging away.
    if (ButtonStyle && Command != cmSysMenu && Button == mbLeft && FMouseIn)
        DoCommand();
}

void TbsSkinAnimateObject::DblClick()
{
    if (Command == cmSysMenu)
        Parent->FForm->Close();
}

// Most of the window commands clear the hover first. TrackActiveObject does nothing once the form
// is inactive, so clearing it after a minimize could leave the button with its hovered look and
// glow.
void TbsSkinAnimateObject::DoCommand()
{
    TbsSkinForm* f = Parent;
    switch (Command) {
    case cmClose:
        f->TrackActiveObject(-1, -1, false);
        f->FForm->Close();
        break;
    case cmMaximize:
        f->TrackActiveObject(-1, -1, false);
        f->SetWindowState(f->WindowState() == wsMaximized ? wsNormal : wsMaximized);
        break;
    case cmMinimize:
        f->TrackActiveObject(-1, -1, false);
        if (f->AlwaysMinimizeToTray())
            f->MinimizeToTray();
        else
            f->SetWindowState(f->WindowState() == wsMinimized ? wsNormal : wsMinimized);
        break;
    case cmSysMenu:
        // The item is fetched anew on each use and replaces whatever menu was linked to the button
        // before.
        MenuItem = f->GetSystemMenuItems();
        PopupLinkedMenu();
        break;
    case cmDefault:
        if (MenuItem)
            PopupLinkedMenu();
        break;
    case cmRollUp: f->SetRollUpState(!f->RollUpState()); break;
    case cmMinimizeToTray:
        f->TrackActiveObject(-1, -1, false);
        f->MinimizeToTray();
        break;
    }
}

void TbsSkinAnimateObject::PopupLinkedMenu()
{
    if (!MenuItem || MenuItem->Count() == 0)
        return;
    // The flag is set before the menu opens, so drawing and mouse events that arrive while it is
    // up already see it. An empty menu returns earlier and leaves the flag alone.
    FMenuTracking = true;
    PopupMenuOf(MenuItem, false, FPopupUp);
}

// ---------------------------------------------------------------------------------------------------------
// The component's object list

void TbsSkinForm::ClearObjects()
{
    ObjectList->Clear();
    // These are indexes into the list just emptied, so they must be reset together with it.
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

// Objects keep the order of the skin's entries. That order matters later: where objects overlap,
// SwitchActiveObject takes the first hit. Entries of kinds not tested here produce no object.
void TbsSkinForm::CreateSkinObjects()
{
    ClearObjects();
    if (!FSD || !FSD->ObjectList)
        return;
    for (int i = 0; i < FSD->ObjectList->Count(); ++i) {
        TbsDataSkinObject* e = FSD->ObjectList->Items(i);
        // Menu rows and the menu bar's items and buttons belong to the menus.
        if (dynamic_cast<TbsDataSkinMainMenuItem*>(e) || dynamic_cast<TbsDataSkinMenuItem*>(e) ||
            dynamic_cast<TbsDataSkinMainMenuBarButton*>(e))
            continue;
        if (auto* sb = dynamic_cast<TbsDataSkinStdButton*>(e))
            ObjectList->Add(new TbsSkinStdButtonObject(this, sb));
        else if (auto* b = dynamic_cast<TbsDataSkinButton*>(e))
            ObjectList->Add(new TbsSkinButtonObject(this, b));
        else if (auto* c = dynamic_cast<TbsDataSkinCaption*>(e))
            ObjectList->Add(new TbsSkinCaptionObject(this, c));
        else if (auto* a = dynamic_cast<TbsDataSkinAnimate*>(e))
            ObjectList->Add(new TbsSkinAnimateObject(this, a));
        else if (auto* u = dynamic_cast<TbsDataUserObject*>(e))
            ObjectList->Add(new TbsUserObject(this, u));
    }
}

void TbsSkinForm::CreateDefaultObjects()
{
    ClearObjects();
    static const struct {
        TbsStdCommand Command;
        const char* Name;
    } buttons[] = {{cmClose, "closebutton"},   {cmMaximize, "maxbutton"},    {cmMinimize, "minbutton"},
                   {cmRollUp, "rollupbutton"}, {cmSysMenu, "sysmenubutton"}, {cmMinimizeToTray, "traybutton"}};
    for (const auto& b : buttons) {
        auto* o = new TbsSkinStdButtonObject(this, nullptr);
        o->Command = b.Command;
        o->IDName = b.Name;
        // This flag lets UpdateCaptionButtons hide a button whose border icon is missing; objects
        // from the frame picture would stay visible.
        o->SkinRectInAPicture = true;
        // The one-pixel rectangles only keep the looks from counting as empty in the RectIsEmpty
        // tests.
        o->SkinRect = o->ActiveSkinRect = o->DownRect = TRect{0, 0, 1, 1};
        ObjectList->Add(o);
    }
    UpdateCaptionButtons();
}

// The match is exact, including case, and the first of several equal names wins; -1 means that
// there is none.
int TbsSkinForm::GetIndex(const std::string& AIDName) const
{
    for (int i = 0; i < ObjectList->Count(); ++i)
        if (Objects(i)->IDName == AIDName)
            return i;
    return -1;
}

// Only the flag changes and nothing is redrawn. An unknown name is ignored.
void TbsSkinForm::SetEnabled(const std::string& AIDName, bool Value)
{
    if (int i = GetIndex(AIDName); i != -1)
        Objects(i)->Enabled = Value;
}

// Paints straight onto the form's canvas, hence the need for a window handle. Names of other kinds
// of object are ignored.
void TbsSkinForm::UserObjectDraw(const std::string& AIDName)
{
    int i = GetIndex(AIDName);
    if (i == -1 || !FForm->HandleAllocated())
        return;
    if (auto* u = dynamic_cast<TbsUserObject*>(Objects(i)))
        u->Draw(FForm->Canvas(), true);
}

// The object keeps the menu's root item, not a copy, so the menu must outlive the link. An
// animated object accepts a menu only if it behaves as a button.
void TbsSkinForm::LinkMenu(const std::string& AIDName, TMenu* AMenu, bool APopupUp)
{
    int i = GetIndex(AIDName);
    if (i == -1 || !AMenu)
        return;
    if (auto* b = dynamic_cast<TbsSkinButtonObject*>(Objects(i))) {
        b->MenuItem = AMenu->Items();
        b->FPopupUp = APopupUp;
    } else if (auto* a = dynamic_cast<TbsSkinAnimateObject*>(Objects(i)); a && a->ButtonStyle) {
        a->MenuItem = AMenu->Items();
        a->FPopupUp = APopupUp;
    }
}

namespace {

// The command and restore looks of a caption button with a standard command (an animated object or a
// standard button); null for other objects.
TbsRestoreLooks* CommandLooks(TbsActiveSkinObject* O)
{
    if (auto* anim = dynamic_cast<TbsSkinAnimateObject*>(O))
        return anim;
    return dynamic_cast<TbsSkinStdButtonObject*>(O);
}

}   // namespace

void TbsSkinForm::UpdateCaptionButtons()
{
    if (ObjectList->Count() == 0)
        return;
    const bool hasDialogClose = GetIndex("dialogclosebutton") != -1;
    // The dialog close button takes over when the form has no border icons or just the system
    // menu, and the skin provides such a button.
    const bool dialogClose = (FBorderIcons == 0 || FBorderIcons == biSystemMenu) && hasDialogClose;
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        TbsRestoreLooks* looks = CommandLooks(o);
        if (!looks)
            continue;
        auto* anim = dynamic_cast<TbsSkinAnimateObject*>(o);
        if (FHideCaptionButtons) {
            o->Enabled = false;
            // Buttons of the frame picture stay visible because their image is part of the frame;
            // disabling them is what takes them out of use.
            o->Visible = !o->SkinRectInAPicture;
            continue;
        }
        if (anim && !anim->ButtonStyle)
            continue;
        // An absent icon disables the button in either case, but hides it only if its image comes
        // from the active picture.
        auto fromIcon = [&](bool on) {
            o->Enabled = on;
            o->Visible = o->SkinRectInAPicture ? on : true;
        };
        switch (looks->Command) {
        case cmMaximize: fromIcon(FBorderIcons & biMaximize); break;
        case cmMinimize: fromIcon(FBorderIcons & biMinimize); break;
        case cmRollUp: fromIcon(FBorderIcons & biRollUp); break;
        case cmMinimizeToTray: fromIcon(FBorderIcons & biMinimizeToTray); break;
        case cmSysMenu: fromIcon((FBorderIcons & biSystemMenu) && !FDisableSystemMenu); break;
        case cmDefault: {
            // A custom button stays hidden unless the handler sets the flag. Enabled is not
            // touched.
            bool visible = false;
            OnActivateCustomObject(o->IDName, visible);
            o->Visible = visible;
            break;
        }
        case cmClose:
            if (anim)
                break;
            // Exactly one kind of close button is on when the skin has both. With no icons,
            // "dialogclosebutton" is on and "closebutton" off; with biSystemMenu and biMaximize
            // set, it is the other way round.
            if (dialogClose)
                o->Enabled = o->Visible = o->IDName == "dialogclosebutton";
            else if (o->IDName == "dialogclosebutton")
                o->Enabled = o->Visible = false;
            else if (hasDialogClose)
                // The dialog's close button stood in for this one under other icons: it comes back.
                o->Enabled = o->Visible = true;
            break;
        }
    }
    SetDefaultObjectHints();
}

// Replaces the hints of command buttons, including those loaded from the skin. Commands without a
// row in the table, such as cmDefault, keep theirs.
void TbsSkinForm::SetDefaultObjectHints()
{
    if (!FUseDefaultObjectHint || !FSD)
        return;
    static const struct {
        TbsStdCommand Command;
        const char* Key;
        const char* Text;
    } hints[] = {{cmClose, "CLOSEBUTTON_HINT", "Close"},       {cmMaximize, "MAXBUTTON_HINT", "Maximize"},
                 {cmMinimize, "MINBUTTON_HINT", "Minimize"},   {cmSysMenu, "MENUBUTTON_HINT", "System menu"},
                 {cmRollUp, "ROLLUPBUTTON_HINT", "Roll Up"},   {cmMinimizeToTray, "TRAYBUTTON_HINT", "Minimize to Tray"}};
    const std::string restore = ResString("RESTORE_HINT", "Restore");
    for (int i = 0; i < ObjectList->Count(); ++i) {
        TbsActiveSkinObject* o = Objects(i);
        TbsRestoreLooks* looks = CommandLooks(o);
        if (!looks)
            continue;
        for (const auto& h : hints)
            if (h.Command == looks->Command)
                o->Hint = ResString(h.Key, h.Text);
        // The ordinary hint is saved because MouseEnter overwrites Hint with the restore text and
        // needs this copy to switch back.
        looks->FTempHint = o->Hint;
        looks->RestoreHint = restore;
    }
}

// The fixed text serves only when the skin has no string resources; otherwise the result of
// GetResStr is returned as it comes.
std::string TbsSkinForm::ResString(const std::string& Key, const std::string& Fixed) const
{
    if (FSD && FSD->ResourceStrData())
        return FSD->ResourceStrData()->GetResStr(Key);
    return Fixed;
}

// ---------------------------------------------------------------------------------------------------------
// Hover, press, release

void TbsSkinForm::TrackActiveObject(int X, int Y, bool AllowActive)
{
    if (ObjectList->Count() == 0 || !GetFormActive() || FSizeMove || FBorderLayerChangeSize || PreviewMode ||
        IsMaximizedMDIChild() || !HasBorder() || FullBorderVisible())
        return;
    SwitchActiveObject(X, Y, AllowActive, ActiveObject, OldActiveObject, MouseCaptureObject);
}

// Active and OldActive are references, so the caller's indexes already hold the new state when the
// leave and enter handlers run.
void TbsSkinForm::SwitchActiveObject(int X, int Y, bool AllowActive, int& Active, int& OldActive, int Capture)
{
    OldActive = Active;
    int found = -1;
    for (int i = 0; i < ObjectList->Count() && found == -1; ++i) {
        TbsActiveSkinObject* o = Objects(i);
        const TRect& r = o->ObjectRect;
        // Right and bottom edges are outside: a rectangle from 10 to 30 takes 10 but not 30, so
        // touching objects never share a point.
        if (o->Enabled && o->Visible && X >= r.Left && Y >= r.Top && X < r.Right && Y < r.Bottom &&
            o->PointInObject(X - r.Left, Y - r.Top))
            found = i;
    }
    Active = (found != -1 && AllowActive) ? found : -1;
    // While an object is captured no other can become hovered. Dragging off it gives -1, and
    // coming back makes it hovered again.
    if (Capture != -1 && Capture != found)
        Active = -1;
    if (Active >= ObjectList->Count())
        Active = -1;
    if (Active == OldActive)
        return;
    const int count = ObjectList->Count();
    if (OldActive >= 0 && OldActive < count) {
        TbsActiveSkinObject* old = Objects(OldActive);
        if (old->Enabled && old->Visible) {
            // The leave must come before the enter: objects share the layer managers, and the old
            // object's HideLayer would otherwise take down the new one's glow.
            old->MouseLeave();
            if (FShowObjectHint && FSkinHint && !old->Hint.empty())
                FSkinHint->HideHint();
        }
    }
    // The count is read again because MouseLeave raises an event whose handler may have changed
    // the list.
    if (Active >= 0 && Active < ObjectList->Count()) {
        TbsActiveSkinObject* o = Objects(Active);
        if (o->Enabled && o->Visible) {
            o->MouseEnter();
            if (FShowObjectHint && FSkinHint && !o->Hint.empty())
                FSkinHint->ActivateHint2(o->Hint);
        }
    }
}

void TbsSkinForm::MouseTimerTick(TObject*)
{
    if (!GetFormActive() || !FForm->HandleAllocated())
        return;
    TPoint p;
    GetCursorPos(&p);
    // The cursor is polled, since a window gets no ordinary mouse moves once the cursor is outside
    // it. Over another window, the timer stops and the hover is cleared.
    if (WindowFromPoint(p) != FForm->Handle()) {
        MouseTimer->SetEnabled(false);
        TrackActiveObject(-1, -1, false);
        return;
    }
    if (FSizeMove || FBorderLayerChangeSize) {
        MouseTimer->SetEnabled(false);
        return;
    }
    ScreenToFramePoint(p);
    const TRect& c = NewClRect;
    // Frame objects are tracked only outside the client area. Inside it the hover is cleared once,
    // then nothing is done until the cursor returns to the frame.
    if (!(p.X >= c.Left && p.Y >= c.Top && p.X < c.Right && p.Y < c.Bottom))
        TrackActiveObject(p.X, p.Y, true);
    else if (ActiveObject != -1)
        TrackActiveObject(-1, -1, true);
}

void TbsSkinForm::ObjectMouseDown(TMouseButton Button, int X, int Y)
{
    if (ActiveObject < 0 || ActiveObject >= ObjectList->Count())
        return;
    TbsActiveSkinObject* o = Objects(ActiveObject);
    // Capture brings the release to the form even if it happens outside the window; caption
    // objects do without it.
    if (!dynamic_cast<TbsSkinCaptionObject*>(o) && FForm->HandleAllocated())
        SetCapture(FForm->Handle());
    // The index is stored before MouseDown, so any tracking done during the press already honours
    // the capture.
    MouseCaptureObject = ActiveObject;
    o->MouseDown(X, Y, Button);
}

void TbsSkinForm::ObjectMouseUp(TMouseButton Button, int X, int Y)
{
    // A release with no recorded press is ignored.
    if (MouseCaptureObject < 0 || MouseCaptureObject >= ObjectList->Count())
        return;
    TbsActiveSkinObject* o = Objects(MouseCaptureObject);
    // The release may close and free the form: nothing of this component is touched after it.
    MouseCaptureObject = -1;
    // Capture is released only if the form still holds it, so one taken by another window during
    // the press is not disturbed.
    if (!dynamic_cast<TbsSkinCaptionObject*>(o) && FForm->HandleAllocated() && GetCapture() == FForm->Handle())
        ReleaseCapture();
    o->MouseUp(X, Y, Button);
}

void TbsSkinForm::ObjectMouseMove(int X, int Y)
{
    // The pressed object goes on receiving moves even when the mouse has left it; otherwise they
    // go to the hovered one.
    int i = (MouseCaptureObject >= 0 && MouseCaptureObject < ObjectList->Count()) ? MouseCaptureObject : ActiveObject;
    if (i >= 0 && i < ObjectList->Count())
        Objects(i)->MouseMove(X, Y);
}

void TbsSkinForm::ObjectDblClick()
{
    if (ActiveObject >= 0 && ActiveObject < ObjectList->Count())
        Objects(ActiveObject)->DblClick();
}
