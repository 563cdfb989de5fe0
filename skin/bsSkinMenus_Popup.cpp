// The skinned popup menu: a TPopupMenu whose popups go through the menu engine of the skin form component
// it belongs to (its own, its form's, or, for an MDI child, the main form's). The skin installs the same
// path as the popup presenter of every plain TPopupMenu, so a control's context menu is skinned too.
#include "bsReference.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"

namespace {

// A plain popup menu (already past its OnPopup) goes the skinned menu's way.
void PresentPlainMenu(TPopupMenu* Menu, int X, int Y)
{
    TbsSkinPopupMenu::PopupThroughForm(Menu, nullptr, TRect{X, Y, X, Y}, false, false, false);
}

// Installed when the first skin popup menu is made (every skin form component makes one), not by a static
// initializer, which could run before the platform's presenter slot is constructed.
void InstallPresenter()
{
    static const bool installed = [] {
        SetPopupPresenter(&PresentPlainMenu);
        return true;
    }();
    (void)installed;
}

TbsSkinForm* SkinFormOf(TComponent* C)
{
    return dynamic_cast<TbsSkinForm*>(FindSkinFormComponent(C));
}

}   // namespace

TbsSkinPopupMenu::TbsSkinPopupMenu(TComponent* AOwner) : TPopupMenu(AOwner) { InstallPresenter(); }

TbsSkinPopupMenu::~TbsSkinPopupMenu() = default;

void TbsSkinPopupMenu::SetSkinData(TbsSkinData* Value)
{
    if (FSD == Value)
        return;
    SetReference(this, FSD, Value);
}

void TbsSkinPopupMenu::SetComponentForm(TCustomForm* Value)
{
    if (FComponentForm == Value)
        return;
    SetReference(this, FComponentForm, Value);
}

void TbsSkinPopupMenu::SetSkinComponent(TComponent* Value)
{
    if (FSkinComponent == Value)
        return;
    SetReference(this, FSkinComponent, Value);
}

void TbsSkinPopupMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FSD)
        FSD = nullptr;
    if (AComponent == FComponentForm)
        FComponentForm = nullptr;
    if (AComponent == FSkinComponent)
        FSkinComponent = nullptr;
}

void TbsSkinPopupMenu::Popup(int X, int Y) { PopupThroughForm(this, nullptr, TRect{X, Y, X, Y}, false, false, true); }

void TbsSkinPopupMenu::PopupFromRect(const TRect& R, bool APopupUp) { PopupThroughForm(this, nullptr, R, APopupUp, false, true); }

void TbsSkinPopupMenu::Popup2(TControl* ACtrl, int X, int Y)
{
    PopupThroughForm(this, ACtrl, TRect{X, Y, X, Y}, false, true, true);
}

void TbsSkinPopupMenu::PopupFromRect2(TControl* ACtrl, const TRect& R, bool APopupUp)
{
    PopupThroughForm(this, ACtrl, R, APopupUp, true, true);
}

void TbsSkinPopupMenu::PopupThroughForm(TPopupMenu* Menu, TControl* ACtrl, const TRect& R, bool APopupUp,
                                        bool NeedSkinData, bool FireOnPopup)
{
    auto* skin = dynamic_cast<TbsSkinPopupMenu*>(Menu);
    TComponentGuard self(Menu), ctrl(ACtrl);
    if (FireOnPopup) {
        Menu->OnPopup(Menu);
        if (!self.Alive())
            return;
    }
    // The skin form component that shows the menu.
    TbsSkinForm* form = nullptr;
    if (skin && skin->FSkinComponent)
        form = dynamic_cast<TbsSkinForm*>(skin->FSkinComponent);
    else if (skin && skin->FComponentForm)
        form = SkinFormOf(skin->FComponentForm);
    else {
        TComponent* owner = Menu->Owner();
        if (dynamic_cast<TCustomForm*>(owner))
            form = SkinFormOf(owner);
        else if (owner && dynamic_cast<TCustomForm*>(owner->Owner()))
            form = SkinFormOf(owner->Owner());
        if (form && form->FForm && form->FForm->FormStyle() == fsMDIChild && Application)
            form = SkinFormOf(Application->MainForm());
    }
    TbsSkinData* data = skin ? skin->FSD : nullptr;
    if (form && !data) {
        data = form->MenusSkinData() ? form->MenusSkinData() : form->SkinData();
        if (skin)
            skin->SetSkinData(data);
    }
    if (!form || (NeedSkinData && !data))
        return;
    TComponentGuard formAlive(form);
    if (form->SkinMenu->Visible())
        form->SkinMenuClose();
    if (!formAlive.Alive() || !self.Alive())
        return;
    if (skin)
        skin->FPopupPoint = TPoint{R.Left, R.Top};
    form->SkinMenuOpen();
    if (!formAlive.Alive() || !self.Alive())
        return;
    form->SkinMenu->Popup(ctrl.Alive() ? ACtrl : nullptr, data, 0, R, Menu->Items(), APopupUp,
                          skin ? skin->OnMenuClose : TNotifyEvent());
}
