// Caption buttons: the skin button that may open a linked menu, and the standard button with its command,
// restore looks, alpha images for a layered frame and the built-in look of a frame without skin.
#include "bsSkinForm.h"

namespace {

// The built-in look's colours (0x00BBGGRR): the frame of a hovered or pressed button and its two fills.
constexpr TColor DefButtonFrame = 0xB76B3B;
constexpr TColor DefButtonHotFill = 0xF3D4C1;
constexpr TColor DefButtonDownFill = 0xE4BCA2;

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsSkinButtonObject

TbsSkinButtonObject::TbsSkinButtonObject(TbsSkinForm* AParent, TbsDataSkinObject* AData)
    : TbsActiveSkinObject(AParent, AData)
{
    // A null pointer or a data object of another kind fails the cast, and neither rectangle is
    // then taken over. Draw tests both for emptiness before using them.
    if (auto* b = dynamic_cast<TbsDataSkinButton*>(AData)) {
        DownRect = b->DownRect;
        DisableSkinRect = b->DisableSkinRect;
    }
}

void TbsSkinButtonObject::ShowLayer()
{
    ShowGlow(MenuItem ? Parent->FMenuLayerManager : Parent->FLayerManager, true);
}

void TbsSkinButtonObject::HideLayer() { HideGlow(MenuItem ? Parent->FMenuLayerManager : Parent->FLayerManager); }

bool TbsSkinButtonObject::CanMorphing()
{
    // A button with a linked menu stays down after the mouse button is released, so its held look
    // must not fade while the menu is in use.
    if (MenuItem && FDown)
        return false;
    return TbsActiveSkinObject::CanMorphing();
}

void TbsSkinButtonObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!SD || SD->Empty)
        return;
    // The disabled look wins over the pressed one. The pressed look also needs the pointer inside:
    // dragging off a held button shows the ordinary look again although FDown is still true. An
    // empty rectangle means the skin lacks that look, and the base class draws instead.
    if (!Enabled && !RectIsEmpty(DisableSkinRect))
        CopyLook(Cnvs, ActivePicture, DisableSkinRect);
    else if (FDown && !RectIsEmpty(DownRect) && FMouseIn)
        CopyLook(Cnvs, ActivePicture, DownRect);
    else
        TbsActiveSkinObject::Draw(Cnvs, UpDate);
}

void TbsSkinButtonObject::SetDown(bool Value)
{
    FDown = Value;
    // A value of 1 is the finished end of the fade to the active look. Setting it before drawing
    // makes a press during the fade appear at once instead of part way through.
    if (EnableMorphing() && Active)
        FMorphKf = 1;
    Parent->DrawSkinObject(this);
    if (EnableMorphing() && !FDown)
        ReDraw();
}

void TbsSkinButtonObject::MouseDown(int X, int Y, TMouseButton Button)
{
    if (!Enabled)
        return;
    // The FDown test keeps a second press from opening the menu again. The pressed look is drawn
    // before the menu opens.
    if (Button == mbLeft && !FDown) {
        SetDown(true);
        PopupLinkedMenu();
    }
    TbsActiveSkinObject::MouseDown(X, Y, Button);
}

void TbsSkinButtonObject::MouseUp(int X, int Y, TMouseButton Button)
{
    if (!Enabled)
        return;
    // Only buttons without a linked menu come up here; one with a menu keeps FDown set past the
    // release.
    if (Button == mbLeft && !MenuItem && FDown)
        SetDown(false);
    TbsActiveSkinObject::MouseUp(X, Y, Button);
}

void TbsSkinButtonObject::MouseEnter()
{
    FMouseIn = true;
    Active = true;
    // The else branch serves a pointer that returns to a button still held down: the fade is
    // skipped and the pressed look drawn directly. A menu button gets its glow only in the first
    // branch, while other buttons get theirs after the enter event in either case.
    if (!FDown || RectIsEmpty(DownRect)) {
        if (!RectIsEmpty(ActiveSkinRect))
            ReDraw();
        if (MenuItem)
            ShowLayer();
    } else {
        if (EnableMorphing())
            FMorphKf = 1;
        Parent->DrawSkinObject(this);
    }
    Parent->OnMouseEnterEvent(IDName);
    if (!MenuItem)
        ShowLayer();
}

void TbsSkinButtonObject::MouseLeave()
{
    FMouseIn = false;
    Active = false;
    // A menu button that is down keeps its look and glow when the pointer moves away, for example
    // into the menu it opened. Active and FMouseIn are cleared all the same.
    if (!(MenuItem && FDown)) {
        if (MenuItem)
            HideLayer();
        Parent->DrawSkinObject(this);
        ReDraw();
    }
    Parent->OnMouseLeaveEvent(IDName);
    if (!MenuItem)
        HideLayer();
}

void TbsSkinButtonObject::PopupLinkedMenu()
{
    if (MenuItem && MenuItem->Count() > 0)
        PopupMenuOf(MenuItem, true, FPopupUp);
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinStdButtonObject

TbsSkinStdButtonObject::TbsSkinStdButtonObject(TbsSkinForm* AParent, TbsDataSkinStdButton* AData)
    : TbsSkinButtonObject(AParent, AData)
{
    // Without data the constructor ends before FSkinSupport is set, the flag by which Draw chooses
    // between skin pictures and DefaultDraw.
    if (!AData)
        return;
    ReadRestoreLooks(*AData);
    AlphaMaskPictureIndex = AData->AlphaMaskPictureIndex;
    AlphaMaskActivePictureIndex = AData->AlphaMaskActivePictureIndex;
    AlphaMaskInActivePictureIndex = AData->AlphaMaskInActivePictureIndex;
    // These are pointers to the data object's bitmaps, not copies, so the bitmaps must stay valid
    // for as long as DrawAlpha can run.
    FAlphaNormalImage = AData->FAlphaNormalImage;
    FAlphaActiveImage = AData->FAlphaActiveImage;
    FAlphaDownImage = AData->FAlphaDownImage;
    FAlphaInActiveImage = AData->FAlphaInActiveImage;
    FAlphaRestoreNormalImage = AData->FAlphaRestoreNormalImage;
    FAlphaRestoreActiveImage = AData->FAlphaRestoreActiveImage;
    FAlphaRestoreDownImage = AData->FAlphaRestoreDownImage;
    FAlphaInActiveRestoreImage = AData->FAlphaInActiveRestoreImage;
    FSkinSupport = true;
}

bool TbsSkinStdButtonObject::RestoreState() const
{
    // True means the window is already in the state the command sets, so the restore looks apply.
    // A minimized main form does not count, and commands without such a state give false.
    switch (Command) {
    case cmMaximize: return Parent->WindowState() == wsMaximized;
    case cmMinimize: return Parent->WindowState() == wsMinimized && !Parent->IsMainForm();
    case cmRollUp: return Parent->RollUpState();
    default: return false;
    }
}

bool TbsSkinStdButtonObject::IconCase() const
{
    // Here the form's icon takes the place of the system menu button. Hover, glow, fade and
    // pressed looks are then bypassed throughout this class.
    return Command == cmSysMenu && Parent->ShowIcon() && SkinRectInAPicture;
}

bool TbsSkinStdButtonObject::PointInObject(int X, int Y)
{
    // With the icon every point is accepted, so a true result does not show that the point lies
    // within ObjectRect.
    return IconCase() || TbsActiveSkinObject::PointInObject(X, Y);
}

void TbsSkinStdButtonObject::ShowLayer()
{
    if (!IconCase())
        TbsSkinButtonObject::ShowLayer();
}

void TbsSkinStdButtonObject::HideLayer()
{
    if (!IconCase())
        TbsSkinButtonObject::HideLayer();
}

bool TbsSkinStdButtonObject::CanMorphing() { return !IconCase() && TbsSkinButtonObject::CanMorphing(); }

void TbsSkinStdButtonObject::Draw(TCanvas* Cnvs, bool UpDate)
{
    if (!FSkinSupport) {
        DefaultDraw(Cnvs);
        return;
    }
    if (!SD || SD->Empty)
        return;
    // A button under the application menu's caption part is not drawn.
    if (Parent->CanDrawAppMenuCaption() && ObjectRect.Left < Parent->GetAppMenuCaptionOffset())
        return;
    if (IconCase()) {
        Parent->DrawFormIcon(Cnvs, ObjectRect.Left, ObjectRect.Top);
        FMorphKf = 0;
        return;
    }
    const bool restore = RestoreState();
    if (Enabled && (Parent->GetFormActive() || RectIsEmpty(InActiveSkinRect) || restore)) {
        if (restore && !RectIsEmpty(RestoreRect)) {
            // The order matters: inactive form first, then pressed, then a running fade, then the
            // settled look. An active button at 0.4 is blended from both rectangles; once it
            // reaches 1 the active rectangle is copied plainly. An inactive button settles at 0 in
            // the same way.
            if (!Parent->FFormActive && !RectIsEmpty(RestoreInActiveRect))
                CopyLook(Cnvs, ActivePicture, RestoreInActiveRect);
            else if (FDown && !RectIsEmpty(RestoreDownRect) && FMouseIn)
                CopyLook(Cnvs, ActivePicture, RestoreDownRect);
            else if (EnableMorphing() && ((Active && FMorphKf != 1) || (!Active && FMorphKf != 0)))
                DrawMorph(Cnvs, ActivePicture, RestoreRect, ActivePicture, RestoreActiveRect);
            else
                CopyLook(Cnvs, ActivePicture,
                         (Active && !RectIsEmpty(RestoreActiveRect)) ? RestoreActiveRect : RestoreRect);
            return;
        }
        // Unlike the base class, this does not ask for the pointer to be inside, because the
        // pointer may be in the open system menu while the button is held.
        if (Command == cmSysMenu && FDown && !RectIsEmpty(DownRect)) {
            CopyLook(Cnvs, ActivePicture, DownRect);
            return;
        }
    }
    TbsSkinButtonObject::Draw(Cnvs, UpDate);
}

void TbsSkinStdButtonObject::DrawAlpha(TCanvas* Cnvs, TbsBitmap* ABitMap)
{
    (void)ABitMap;
    if (Command == cmSysMenu && Parent->ShowIcon()) {
        if (Parent->IsAlphaIcon)
            Parent->DrawFormIcon(Cnvs, ObjectRect.Left, ObjectRect.Top);
        else {
            int w = 0, h = 0;
            Parent->GetSmallIconSize(w, h);
            TbsBitmap icon;
            icon.SetSize(w, h);
            // The icon is drawn over the key colour so that pixels it leaves unpainted drop out
            // when the bitmap is drawn transparently.
            icon.Clear(bsTransparentKey);
            Parent->DrawFormIcon(icon.Canvas(), 0, 0);
            icon.SetTransparent(true);
            icon.Draw(Cnvs, ObjectRect.Left, ObjectRect.Top);
        }
        return;
    }
    const bool restore = RestoreState();
    auto pick = [restore](TbsBitmap* RestoreImage, TbsBitmap* Image) {
        // A missing restore image falls back to the ordinary one, so a maximized window still gets
        // a button picture. The result can be null if both are missing, which is tested before
        // blending.
        return restore && RestoreImage ? RestoreImage : Image;
    };
    TbsBitmap* image;
    if (Parent->FFormActive || RectIsEmpty(InActiveSkinRect)) {
        if (FDown && !RectIsEmpty(DownRect) && (Command == cmSysMenu || FMouseIn))
            image = pick(FAlphaRestoreDownImage, FAlphaDownImage);
        else if (FMouseIn && !RectIsEmpty(ActiveSkinRect))
            image = pick(FAlphaRestoreActiveImage, FAlphaActiveImage);
        else
            image = pick(FAlphaRestoreNormalImage, FAlphaNormalImage);
    } else
        image = pick(FAlphaInActiveRestoreImage, FAlphaInActiveImage);
    if (!image || image->Empty() || !Cnvs)
        return;
    // A constant alpha of 255 leaves the transparency to each pixel's own alpha, for which
    // AlphaBlend expects premultiplied colours. The image is stretched if its size differs from
    // ObjectRect.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(Cnvs->Handle(), ObjectRect.Left, ObjectRect.Top, ObjectRect.Width(), ObjectRect.Height(),
               image->DC(), 0, 0, image->Width(), image->Height(), bf);
}

void TbsSkinStdButtonObject::DefaultDraw(TCanvas* Cnvs)
{
    if (IconCase()) {
        Parent->DrawFormIcon(Cnvs, ObjectRect.Left, ObjectRect.Top);
        return;
    }
    const int w = ObjectRect.Width(), h = ObjectRect.Height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    const TRect all{0, 0, w, h};
    if (FMouseIn) {
        c->Brush()->SetColor(DefButtonFrame);
        c->FillRect(all);
        c->Brush()->SetColor(FDown ? DefButtonDownFill : DefButtonHotFill);
        // The inset by one leaves the first fill visible as a one pixel frame. At 20 by 18 the
        // inner fill covers columns 1 to 18 and rows 1 to 16, as FillRect excludes the right and
        // bottom edges.
        c->FillRect(TRect{1, 1, w - 1, h - 1});
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(all);
    }
    // Glyph origin near the centre, with integer division: 21 by 19 gives x = 10 - 5 = 5 and y = 9
    // - 4 = 5. A width under 10 makes x negative, and the bitmap clips the glyph.
    const int x = w / 2 - 5, y = h / 2 - 4;
    const TColor color = Enabled ? clBtnText : clBtnShadow;
    switch (Command) {
    case cmClose: DrawCloseGlyph(c, x, y, color); break;
    case cmMaximize:
        if (Parent->WindowState() == wsMaximized)
            DrawRestoreGlyph(c, x, y, color);
        else
            DrawMaximizeGlyph(c, x, y, color);
        break;
    case cmMinimize:
        if (Parent->WindowState() == wsMinimized)
            DrawRestoreGlyph(c, x, y, color);
        else
            DrawMinimizeGlyph(c, x, y, color);
        break;
    case cmSysMenu: DrawSysMenuGlyph(c, x, y, color); break;
    case cmRollUp:
        if (Parent->RollUpState())
            DrawRollDownGlyph(c, x, y, color);
        else
            DrawRollUpGlyph(c, x, y, color);
        break;
    case cmMinimizeToTray: DrawMinimizeToTrayGlyph(c, x, y, color); break;
    case cmDefault: break;
    }
    Cnvs->Draw(ObjectRect.Left, ObjectRect.Top, &b);
}

void TbsSkinStdButtonObject::MouseEnter()
{
    // The hint is chosen anew on each entry because the window state may have changed since the
    // last one. Without a RestoreHint, FTempHint serves both states.
    if (Command != cmDefault) {
        const bool restoreHint = (Command == cmRollUp && Parent->RollUpState()) ||
                                 (Command == cmMinimize && Parent->WindowState() == wsMinimized) ||
                                 (Command == cmMaximize && Parent->WindowState() == wsMaximized);
        Hint = (!RestoreHint.empty() && restoreHint) ? RestoreHint : FTempHint;
    }
    if (!IconCase())
        TbsSkinButtonObject::MouseEnter();
}

void TbsSkinStdButtonObject::MouseLeave()
{
    if (!IconCase())
        TbsSkinButtonObject::MouseLeave();
}

void TbsSkinStdButtonObject::MouseDown(int, int, TMouseButton Button)
{
    if (!Enabled || Button != mbLeft || FDown)
        return;
    if (!IconCase())
        SetDown(true);
    if (Command == cmSysMenu) {
        // MenuItem must be set before PopupLinkedMenu, which reads it. From then on the inherited
        // MouseUp treats this as a menu button and leaves it down.
        MenuItem = Parent->GetSystemMenuItems();
        PopupLinkedMenu();
    }
}

void TbsSkinStdButtonObject::MouseUp(int X, int Y, TMouseButton Button)
{
    // Closing releases the button before the command runs, while the other commands run first and
    // release afterwards. Active is cleared by MouseLeave, so dragging off a skin button before
    // letting go cancels the command.
    if (Command == cmClose) {
        TbsSkinButtonObject::MouseUp(X, Y, Button);
        if (Active && Button == mbLeft)
            DoCommand();
        return;
    }
    if (Active && Button == mbLeft)
        DoCommand();
    if (!IconCase())
        TbsSkinButtonObject::MouseUp(X, Y, Button);
}

void TbsSkinStdButtonObject::DblClick()
{
    if (Command == cmSysMenu)
        DoClose();
}

void TbsSkinStdButtonObject::DoCommand()
{
    switch (Command) {
    case cmClose:
        // Tracking a point outside the buttons ends the hover state before the window closes,
        // changes size or disappears from under the pointer.
        Parent->TrackActiveObject(-1, -1, false);
        DoClose();
        break;
    case cmMaximize:
        Parent->TrackActiveObject(-1, -1, false);
        DoMaximize();
        break;
    case cmMinimize:
        Parent->TrackActiveObject(-1, -1, false);
        if (Parent->AlwaysMinimizeToTray())
            Parent->MinimizeToTray();
        else
            DoMinimize();
        break;
    case cmRollUp: DoRollUp(); break;
    case cmMinimizeToTray:
        Parent->TrackActiveObject(-1, -1, false);
        DoMinimizeToTray();
        break;
    case cmSysMenu:
    case cmDefault: break;
    }
}

void TbsSkinStdButtonObject::DoClose() { Parent->FForm->Close(); }

void TbsSkinStdButtonObject::DoMaximize()
{
    // The glow is hidden while the button is still at its old place, before the new window state
    // moves it.
    HideLayer();
    // Only a maximized window goes back to normal; a minimized one becomes maximized.
    Parent->SetWindowState(Parent->WindowState() == wsMaximized ? wsNormal : wsMaximized);
}

void TbsSkinStdButtonObject::DoMinimize()
{
    HideLayer();
    Parent->SetWindowState(Parent->WindowState() == wsMinimized ? wsNormal : wsMinimized);
}

void TbsSkinStdButtonObject::DoRollUp() { Parent->SetRollUpState(!Parent->RollUpState()); }

void TbsSkinStdButtonObject::DoMinimizeToTray() { Parent->MinimizeToTray(); }
