// The context menu of an item: its verbs in a skinned popup menu; the chosen one runs once the menu has
// closed, and the view hears when the menu is done.
#include "bsSkinShellCtrls.h"

#include "Forms.h"
#include "Threads.h"
#include "bsSkinForm.h"

namespace {

// One shown menu: it outlives the menu's own calls and frees itself once it has finished.
class TbsShellMenuSession : public TComponent {
    DECLARE_CLASS(TbsShellMenuSession, TComponent)
public:
    TbsShellMenuSession(TControl* Control, TbsShellFolder* Folder, std::vector<TbsShellVerb> Verbs,
                        std::function<void()> Done)
        : TComponent(nullptr), FControl(Control), FId(Folder->AbsoluteID()), FVerbs(std::move(Verbs)),
          FDone(std::move(Done))
    {
        Control->FreeNotification(this);
        FMenu = new TbsSkinPopupMenu(this);
        FMenu->SetComponentForm(GetParentForm(Control));
        for (size_t i = 0; i < FVerbs.size(); ++i) {
            auto* item = new TMenuItem(FMenu);
            item->SetCaption(FVerbs[i].Caption);
            item->SetTag(intptr_t(i + 1));
            item->OnClick = TNotifyEvent(this, &TbsShellMenuSession::ItemClick);
            FMenu->Items()->Add(item);
        }
        FMenu->OnMenuClose = TNotifyEvent(this, &TbsShellMenuSession::MenuClose);
    }

    // Opens the menu; false (and the session gone) when nothing could show it: a form without a skin form
    // component has no menu engine, and such a menu would never report its close.
    bool Show(int X, int Y)
    {
        TComponentGuard self(this);
        const TPoint p = FControl->ClientToScreen(TPoint{std::max(X, 0), std::max(Y, 0)});
        FMenu->Popup(p.X, p.Y);
        if (!self.Alive() || FFinished)
            return true;
        auto* form = dynamic_cast<TbsSkinForm*>(FindSkinFormComponent(GetParentForm(FControl)));
        if (form && form->SkinMenu && form->SkinMenu->Visible())
            return true;
        FFinished = true;
        ReleaseLater();
        return false;
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FControl)
            FControl = nullptr;
    }

private:
    void ItemClick(TObject* Sender)
    {
        if (auto* item = dynamic_cast<TMenuItem*>(Sender))
            FChosen = int(item->Tag());
        Finish();
    }
    // The menu closes before its command runs: what follows waits until the command has been noted.
    void MenuClose(TObject*)
    {
        auto guard = std::make_shared<TComponentGuard>(this);
        Dispatcher().Post([this, guard] {
            if (guard->Alive())
                Finish();
        });
    }
    void Finish()
    {
        if (FFinished)
            return;
        FFinished = true;
        TComponentGuard self(this);
        try {
            if (FControl && FChosen > 0 && FChosen <= int(FVerbs.size())) {
                TbsShellFolder* folder = CreateFolderFromIdList(FId);
                try {
                    RunShellVerb(FControl, folder, FVerbs[size_t(FChosen - 1)].Verb);
                } catch (...) {
                    folder->Free();
                    throw;
                }
                folder->Free();
            }
            if (self.Alive() && FControl && FDone)
                FDone();
        } catch (...) {
            if (self.Alive())
                ReleaseLater();
            throw;
        }
        if (self.Alive())
            ReleaseLater();
    }

    TControl* FControl;
    TShellId FId;
    std::vector<TbsShellVerb> FVerbs;
    std::function<void()> FDone;
    TbsSkinPopupMenu* FMenu = nullptr;
    int FChosen = 0;
    bool FFinished = false;
};

}   // namespace

bool ShowShellContextMenu(TControl* Control, TbsShellFolder* Folder, int X, int Y, std::function<void()> Done)
{
    if (!Control || !Folder)
        return false;
    std::vector<TbsShellVerb> verbs = ShellVerbsOf(Folder, ShellTextsOf(Control));
    if (verbs.empty())
        return false;
    auto* session = new TbsShellMenuSession(Control, Folder, std::move(verbs), std::move(Done));
    return session->Show(X, Y);
}
