// The tray icon state of the main form.
#include "bsSkinMenus.h"

#include "bsSkinData.h"
#include "bsSkinForm.h"

// ---------------------------------------------------------------------------------------------------------
// TbsTrayIcon

TbsTrayIcon::TbsTrayIcon(TComponent* AOwner) : TComponent(AOwner) {}

void TbsTrayIcon::SetPopupMenu(TbsSkinPopupMenu* Value)
{
    if (FPopupMenu == Value)
        return;
    // Unregisters while the field still points at the old menu, since the assignment below drops
    // the only pointer to it held here.
    if (FPopupMenu)
        FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = Value;
    // Registers for the menu's destruction, so that Notification can clear the field; a null Value
    // only detaches.
    if (Value)
        Value->FreeNotification(this);
}

void TbsTrayIcon::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupMenu)
        FPopupMenu = nullptr;
}

void TbsTrayIcon::ShowMainForm()
{
    if (!dynamic_cast<TWinControl*>(Owner()) || !Application || !Application->MainForm())
        return;
    TForm* main = Application->MainForm();
    if (Application->Handle())
        ShowWindow(Application->Handle(), SW_RESTORE);
    main->SetVisible(true);
    // Only a minimized form is changed, so a maximized one comes back maximized.
    if (main->WindowState() == wsMinimized)
        main->SetWindowState(wsNormal);
    // HideMainForm writes the same mark, so the tag does not tell shown from hidden.
    main->SetTag(bsTrayMarker);
    // Posted, so the form handles it from the message loop, not inside this call.
    if (main->HandleAllocated())
        PostMessage(main->Handle(), SKINMSG_TRAY_RESTORE, 0, 0);
}

void TbsTrayIcon::HideMainForm()
{
    if (!dynamic_cast<TWinControl*>(Owner()) || !Application || !Application->MainForm())
        return;
    TForm* main = Application->MainForm();
    main->SetVisible(false);
    // ShowMainForm undoes these two steps in reverse, application window first.
    if (Application->Handle())
        ShowWindow(Application->Handle(), SW_HIDE);
    main->SetTag(bsTrayMarker);
}
