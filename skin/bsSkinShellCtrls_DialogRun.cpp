// The run every skinned shell dialog shares: settings kept by the component, the form built, shown
// modally and freed again by each Execute.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "bsReference.h"
#include "bsSkinData.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

TbsSkinShellDialog::TbsSkinShellDialog(TComponent* AOwner, std::string ATitle, int ADefaultWidth, int ADefaultHeight)
    : TComponent(AOwner), FTitle(std::move(ATitle)), FDefaultWidth(ADefaultWidth), FDefaultHeight(ADefaultHeight)
{
    SetInsertNoticesMatter(false); // Notification acts on removals only (here and in the dialogs below)
    FDefaultFont = new TFont;
    FDefaultFont->SetName("Tahoma");
    FDefaultFont->SetHeight(13);
    FDefaultFont->SetStyle({});
}

// Both references are given up through their setters while the object is still whole.
TbsSkinShellDialog::~TbsSkinShellDialog()
{
    SetSkinData(nullptr);
    SetCtrlSkinData(nullptr);
    delete FDefaultFont;
}

// The other field goes along because both may hold the same skin data.
void TbsSkinShellDialog::SetSkinData(TbsSkinData* Value) { SetReference(this, FSD, Value, FCtrlFSD); }

void TbsSkinShellDialog::SetCtrlSkinData(TbsSkinData* Value) { SetReference(this, FCtrlFSD, Value, FSD); }

void TbsSkinShellDialog::SetDefaultFont(TFont* Value) { FDefaultFont->Assign(Value); }

void TbsSkinShellDialog::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    ForgetReferences(AComponent, Operation, FSD, FCtrlFSD);
}

// An empty result means that no handler is installed and the dialog has to be run by other means;
// otherwise the value is the handler's answer. The caller fills the rest of Request beforehand.
std::optional<bool> TbsSkinShellDialog::AskHandler(TbsDialogRequest& Request)
{
    TbsDialogHandler* h = SkinDialogHandler();
    if (!h)
        return std::nullopt;
    Request.Component = this;
    Request.Title = FTitle;
    return h->Execute(Request);
}

// Returns true only after mrOk with the form still alive. Prepare and Confirmed must be callable,
// since an empty std::function throws; Closed may be empty. Build has to return the form and set
// BSF, which is used without a test.
bool TbsSkinShellDialog::RunForm(TbsDialogKind Kind, const std::function<TForm*(TbsSkinForm*& BSF)>& Build,
                                 const std::function<void()>& Prepare, const std::function<void()>& Confirmed,
                                 const std::function<void()>& Closed)
{
    if (OnShow.Assigned())
        OnShow(this);
    TbsSkinForm* bsf = nullptr;
    TForm* form = Build(bsf);
    FDlgFrm = form;
    // Code run during the dialog may free the form, so it is touched or freed afterwards only
    // while the guard reports it alive.
    TComponentGuard guard(form);
    // Shared by the normal and the failing way out. OnClose runs while the form still exists, and
    // if it throws, the form is freed all the same before the exception goes on.
    auto finish = [&] {
        // An OnClose handler may free this component; FDlgFrm may then no longer be written.
        TComponentGuard self(this);
        try {
            if (OnClose.Assigned())
                OnClose(this);
        } catch (...) {
            if (guard.Alive())
                form->Free();
            if (self.Alive())
                FDlgFrm = nullptr;
            throw;
        }
        if (guard.Alive())
            form->Free();
        if (self.Alive())
            FDlgFrm = nullptr;
    };
    bool result = false;
    try {
        form->SetCaption(FTitle);
        bsf->SetBorderIcons(0);
        bsf->SetSkinData(FSD);
        bsf->SetMenusSkinData(FCtrlFSD);
        bsf->SetMinWidth(FDialogMinWidth);
        bsf->SetMinHeight(FDialogMinHeight);
        bsf->SetAlphaBlend(FAlphaBlend);
        bsf->SetAlphaBlendAnimation(FAlphaBlendAnimation);
        bsf->SetAlphaBlendValue(FAlphaBlendValue);
        Prepare();
        form->HandleNeeded();
        // A stored size below 1 means "not set". The skin's minimum is applied next and the work
        // area last, so the screen wins: stored 0, default 500 and minimum 600 give 600, but 580
        // on a work area 580 wide.
        int w = FDialogWidth >= 1 ? FDialogWidth : FDefaultWidth;
        int h = FDialogHeight >= 1 ? FDialogHeight : FDefaultHeight;
        if (FSD && !FSD->Empty) {
            w = std::max(w, bsf->GetMinWidth());
            h = std::max(h, bsf->GetMinHeight());
        }
        // A size stored from elsewhere never makes the form larger than the screen's work area.
        if (Screen) {
            const TRect work = Screen->WorkAreaRect();
            if (work.Width() > 0)
                w = std::min(w, work.Width());
            if (work.Height() > 0)
                h = std::min(h, work.Height());
        }
        form->SetClientWidth(w);
        form->SetClientHeight(h);
        const int modalResult = ShowSkinDialogModal(form, Kind);
        if (guard.Alive()) {
            // The size is remembered after a cancelled run too, and the next Execute starts with
            // it.
            FDialogWidth = form->ClientWidth();
            FDialogHeight = form->ClientHeight();
            if (Closed)
                Closed();
        }
        // Asked again because Closed might have freed the form.
        if (modalResult == mrOk && guard.Alive()) {
            Confirmed();
            result = true;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return result;
}

bool MakeDialogFolder(TObject* Sender, const std::string& Path)
{
    try {
        // mkdir makes one level only, and fails if the parent is absent or the name is taken. The
        // umask still narrows the mode.
        if (::mkdir(Path.c_str(), 0777) != 0)
            throw EInOutError::FromErrno(errno);
    } catch (...) {
        // The error is reported here and goes no further; the caller learns of it from the false
        // result alone.
        Application->HandleException(Sender);
        return false;
    }
    return true;
}

// Turns typed text into an absolute path, or an empty string if Text is empty or is relative with
// no absolute Folder to build on. "../b" typed in "/home/a" gives "/home/b". The disk is not
// consulted, so the result need not exist and links are not followed.
std::string TypedDialogPath(const std::string& Text, const std::string& Folder)
{
    std::string path;
    if (!Text.empty() && Text.front() == '/')
        path = Text;
    else if (Text.empty() || Folder.empty() || Folder.front() != '/')
        return std::string();
    else
        path = AppendPathPart(Folder, Text);
    // "." and ".." are taken by their names; a trailing "/" goes.
    path = std::filesystem::path(path).lexically_normal().string();
    // "/tmp/x/" becomes "/tmp/x", while the size test keeps the root "/" from turning into an
    // empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Both bars belong to Owner, which frees them; V and H merely receive the pointers, and whatever
// they held is overwritten. The bars start disabled.
void MakeDialogScrollBars(TComponent* Owner, TWinControl* Parent, const char* VName, const char* HName,
                          TbsSkinScrollBar*& V, TbsSkinScrollBar*& H)
{
    V = new TbsSkinScrollBar(Owner);
    V->SetName(VName);
    V->SetKind(sbVertical);
    V->SetDefaultWidth(19);
    V->SetSkinDataName("vscrollbar");
    V->SetAlign(alRight);
    V->SetEnabled(false);
    V->SetParent(Parent);
    H = new TbsSkinScrollBar(Owner);
    H->SetName(HName);
    H->SetKind(sbHorizontal);
    H->SetDefaultHeight(19);
    H->SetBothMarkerWidth(19);
    H->SetSkinDataName("hscrollbar");
    H->SetAlign(alBottom);
    H->SetEnabled(false);
    H->SetParent(Parent);
}
