// The file dialogs: settings, the provider and the plain dialog form.
#include "Dialogs.h"

#include <algorithm>

#include "Forms.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Threads.h"

namespace {

// Runs the open and save dialogs and turns what the user typed into a full file name.
// TOpenDialog::Execute hands itself to the installed provider or to RunPlainDialog, which shows a
// TPlainFileDialog and copies name and filter index back only after OK. Inside the form, a change
// of folder or filter ends in Fill, which rebuilds the list, while OkClick decides whether the
// typed text is a mask, a folder or a file. The free functions split the filter and add a missing
// extension, so the form checks the very name that it returns.
TFileDialogProvider* GProvider = nullptr;

// The plain dialog: the folder (kept as a string), its folders then its files matching the filter (in
// any case), the name, the filter, OK and Cancel.
class TPlainFileDialog : public TForm {
    DECLARE_CLASS(TPlainFileDialog, TForm)
public:
    TPlainFileDialog(TComponent* AOwner, TOpenDialog* Dialog) : TForm(AOwner), FDialog(Dialog)
    {
        FSave = Dialog->IsSaveDialog();
        SetBorderStyle(bsDialog);
        SetCaption(!Dialog->Title().empty() ? Dialog->Title() : FSave ? "Save As" : "Open");
        const TRect ins = DefaultFrameInsets(WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME);
        SetBounds(0, 0, 420 + ins.Left + ins.Right, 312 + ins.Top + ins.Bottom);
        auto label = [this](const char* text, int x, int y) {
            auto* l = new TLabel(this);
            l->SetParent(this);
            l->SetBounds(x, y, 80, 13);
            l->SetCaption(text);
        };
        label("Folder:", 10, 12);
        FFolderEdit = new TEdit(this);
        FFolderEdit->SetParent(this);
        FFolderEdit->SetBounds(100, 8, 310, 21);
        FFolderEdit->OnKeyDown = TKeyEvent(this, &TPlainFileDialog::FolderKeyDown);
        FList = new TListBox(this);
        FList->SetParent(this);
        FList->SetBounds(10, 36, 400, 180);
        FList->OnClick = TNotifyEvent(this, &TPlainFileDialog::ListClick);
        FList->OnDblClick = TNotifyEvent(this, &TPlainFileDialog::ListDblClick);
        label("File name:", 10, 228);
        FNameEdit = new TEdit(this);
        FNameEdit->SetParent(this);
        FNameEdit->SetBounds(100, 224, 310, 21);
        label("Files of type:", 10, 256);
        FFilterCombo = new TComboBox(this);
        FFilterCombo->SetParent(this);
        FFilterCombo->SetStyle(csDropDownList);
        FFilterCombo->SetBounds(100, 252, 310, 21);
        FFilters = ParseFileFilter(Dialog->Filter());
        for (auto& f : FFilters)
            FFilterCombo->Items()->Add(f.first);
        int index = Dialog->FilterIndex();
        if (index < 1 || index > int(FFilters.size()))
            index = 1;
        FFilterCombo->SetItemIndex(index - 1);
        FFilterCombo->OnChange = TNotifyEvent(this, &TPlainFileDialog::FilterChange);
        auto* ok = new TButton(this);
        ok->SetParent(this);
        ok->SetBounds(254, 280, 75, 23);
        ok->SetCaption(FSave ? "Save" : "Open");
        ok->SetDefault(true);
        ok->OnClick = TNotifyEvent(this, &TPlainFileDialog::OkClick);
        auto* cancel = new TButton(this);
        cancel->SetParent(this);
        cancel->SetBounds(335, 280, 75, 23);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        // The start folder: InitialDir, the folder of FileName, or home.
        std::string start = Dialog->InitialDir();
        // FileName is consulted only when InitialDir is empty. An InitialDir that does not exist
        // therefore leads straight to the home folder, as does a FileName without a folder part.
        if (start.empty() && !Dialog->FileName().empty())
            start = ExtractFileDir(Dialog->FileName());
        if (start.empty() || !DirectoryExists(start))
            start = GetEnv("HOME");
        if (start.empty())
            start = "/";
        FFolder = ExcludeTrailingPathDelimiter(start);
        if (FFolder.empty())
            FFolder = "/";
        FNameEdit->SetText(ExtractFileName(Dialog->FileName()));
        SetActiveControl(FNameEdit);
        // Has to come last: it reads the filter combo and FFolder and writes to the folder box and
        // the list.
        Fill();
    }

    const std::string& Result() const { return FResult; }

private:
    std::string Masks() const
    {
        const int i = FFilterCombo->ItemIndex();
        // Entry i of the combo belongs to FFilters[i], so whatever adds to one must add to the
        // other. With nothing selected, all files match.
        return (i >= 0 && i < int(FFilters.size())) ? FFilters[size_t(i)].second : std::string("*");
    }

    // Lists the folder; a folder that vanished is reported, then its parent is tried.
    void Fill()
    {
        // Each missing level gets its own message: with only /a left of /a/b/c, the user is told
        // about /a/b/c, then /a/b, and lands in /a. The climb stops at the root without testing
        // it. The first call comes from the constructor, where the form may have no window yet,
        // hence the owner of 0.
        while (!DirectoryExists(FFolder)) {
            MessageBox(HandleAllocated() ? Handle() : 0, Format("The folder \"%s\" does not exist.", FFolder), Caption(),
                       MB_OK | MB_ICONWARNING);
            const std::string parent = ExtractFileDir(FFolder);
            if (parent == FFolder || parent.empty()) {
                FFolder = "/";
                break;
            }
            FFolder = parent;
        }
        FFolderEdit->SetText(FFolder);
        FList->Items()->BeginUpdate();
        FList->Items()->Clear();
        // The 1 only marks the entry as a folder and must never be dereferenced; files carry null.
        // ListClick and ListDblClick tell the two apart by it.
        if (FFolder != "/")
            FList->Items()->AddObject("../", reinterpret_cast<TObject*>(1));
        const bool hidden = FDialog->Options() & ofForceShowHidden;
        std::vector<std::string> folders, files;
        TSearchRec rec;
        if (FindFirst(JoinPath(FFolder, "*"), faAnyFile, rec) == 0) {
            do {
                // In a do-while loop, continue jumps to the FindNext test, so a skipped name still
                // moves the search on.
                if (!hidden && !rec.Name.empty() && rec.Name[0] == '.')
                    continue;
                // Folders bypass the mask, so a narrow filter does not block the way to other
                // folders.
                if (rec.Attr & faDirectory)
                    folders.push_back(rec.Name);
                else if (MatchesMask(rec.Name, Masks()))
                    files.push_back(rec.Name);
            } while (FindNext(rec) == 0);
            FindClose(rec);
        }
        auto byName = [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        for (auto& f : folders)
            FList->Items()->AddObject(f + "/", reinterpret_cast<TObject*>(1));
        for (auto& f : files)
            FList->Items()->AddObject(f, nullptr);
        FList->Items()->EndUpdate();
        // Sent once the list is complete, and after every fill: also for a new filter and for the
        // first fill, before the form is shown.
        FDialog->OnFolderChange(FDialog);
    }

    void Navigate(const std::string& folder)
    {
        FFolder = folder.empty() ? "/" : folder;
        Fill();
    }

    void FolderKeyDown(TObject*, WORD& Key, TShiftState)
    {
        if (Key != VK_RETURN)
            return;
        Key = 0;
        const std::string t = Trim(FFolderEdit->Text());
        // Text without a leading slash is taken from the folder shown: "docs" typed in /home leads
        // to /home/docs.
        Navigate(ExcludeTrailingPathDelimiter(t.empty() || t[0] != '/' ? JoinPath(FFolder, t) : t));
    }

    void ListClick(TObject*)
    {
        const int i = FList->ItemIndex();
        if (i >= 0 && !FList->Items()->Objects(i))
            FNameEdit->SetText(FList->Items()->Strings(i));
    }

    void ListDblClick(TObject*)
    {
        const int i = FList->ItemIndex();
        if (i < 0)
            return;
        // A copy, because Navigate clears the list that the text came from.
        const std::string item = FList->Items()->Strings(i);
        if (FList->Items()->Objects(i)) {
            // Fill added the slash at the end, so "docs/" is cut back to "docs" before it is
            // joined.
            Navigate(item == "../" ? ExtractFileDir(FFolder) : JoinPath(FFolder, item.substr(0, item.size() - 1)));
            return;
        }
        FNameEdit->SetText(item);
        OkClick(nullptr);
    }

    void FilterChange(TObject*) { Fill(); }

    void OkClick(TObject*)
    {
        const std::string typed = Trim(FNameEdit->Text());
        if (typed.empty())
            return;
        // A mask filters the list; a folder is entered.
        if (typed.find_first_of("*?") != std::string::npos) {
            // The mask becomes a further filter entry in both lists and is selected, so Masks
            // returns it when Fill runs.
            FFilters.push_back({typed, typed});
            FFilterCombo->Items()->Add(typed);
            FFilterCombo->SetItemIndex(FFilterCombo->Items()->Count() - 1);
            FNameEdit->SetText("");
            Fill();
            return;
        }
        const std::string full = typed[0] == '/' ? typed : JoinPath(FFolder, typed);
        // Tested before the name is resolved, since a folder typed as "docs" could otherwise be
        // given the filter's extension.
        if (DirectoryExists(full)) {
            FNameEdit->SetText("");
            Navigate(ExcludeTrailingPathDelimiter(full));
            return;
        }
        // The name the dialog returns is the one it asks about.
        const std::string name = ResolveDialogName(ExtractFileDir(full), ExtractFileName(full), Masks(), FDialog->DefaultExt());
        if (!FSave && (FDialog->Options() & ofFileMustExist) && !FileExists(name)) {
            MessageBox(Handle(), Format("%s\nFile not found.\nPlease verify the correct file name was given.", name), Caption(),
                       MB_OK | MB_ICONWARNING);
            return;
        }
        if ((FDialog->Options() & ofPathMustExist) && !DirectoryExists(ExtractFileDir(name))) {
            MessageBox(Handle(), Format("%s\nPath does not exist.", name), Caption(), MB_OK | MB_ICONWARNING);
            return;
        }
        if (FSave && (FDialog->Options() & ofOverwritePrompt) && FileExists(name)) {
            // The question runs its own message loop, in which this form can be destroyed. Alive
            // is tested first, and no member may be touched once it is false.
            TComponentGuard guard(this);
            const int answer = MessageBox(Handle(), Format("%s already exists.\nDo you want to replace it?", name),
                                          Caption(), MB_YESNO | MB_ICONWARNING);
            if (!guard.Alive() || answer != IDYES)
                return;
        }
        FResult = name;
        // Counts from 1 like the dialog's own index. After a typed mask it can lie past the
        // caller's filter: 3 for a filter of two entries, which the next run of this form turns
        // into 1.
        FFilterIndex = FFilterCombo->ItemIndex() + 1;
        SetModalResult(mrOk);
    }

public:
    int FFilterIndex = 1;

private:
    // Not owned; Fill and OkClick read its options, so it has to outlive the form.
    TOpenDialog* FDialog;
    bool FSave = false;
    std::string FFolder;
    std::string FResult;
    std::vector<std::pair<std::string, std::string>> FFilters;
    TEdit* FFolderEdit = nullptr;
    TListBox* FList = nullptr;
    TEdit* FNameEdit = nullptr;
    TComboBox* FFilterCombo = nullptr;
};

// The plain form, centred on the primary work area.
bool RunPlainDialog(TOpenDialog* Dialog)
{
    if (!Application || !Screen || !TThread::CurrentThreadIsMain())
        return false;
    auto* form = new TPlainFileDialog(Application, Dialog);
    TComponentGuard guard(form);
    MONITORINFO mi;
    if (GetMonitorInfo(MonitorFromPoint(TPoint{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi))
        form->SetBounds(mi.rcWork.Left + (mi.rcWork.Width() - form->Width()) / 2,
                        mi.rcWork.Top + (mi.rcWork.Height() - form->Height()) / 2, form->Width(), form->Height());
    // Frees the form if ShowModal throws. After a normal return it is released, because the
    // results must be read before the form goes.
    TScopeExit freeOnFailure([&] {
        if (guard.Alive())
            form->Free();
    });
    const TModalResult r = form->ShowModal();
    freeOnFailure.Release();
    // Without the form there is no result to read, so this counts as cancelled and the dialog
    // keeps its settings.
    if (!guard.Alive())
        return false;
    const bool ok = r == mrOk;
    if (ok) {
        Dialog->SetFileName(form->Result());
        Dialog->Files()->Clear();
        Dialog->Files()->Add(form->Result());
        Dialog->SetFilterIndex(form->FFilterIndex);
    }
    form->Free();
    return ok;
}

}   // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& Filter)
{
    std::vector<std::pair<std::string, std::string>> r;
    if (Filter.empty())
        return {{"All files", "*"}};
    if (Filter.find('|') == std::string::npos)
        return {{Filter, "*"}};
    std::vector<std::string> parts;
    std::string cur;
    for (char c : Filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    parts.push_back(cur);
    // Parts are taken in twos, and an empty mask list means all files: "A|*.a|B|" gives (A, *.a)
    // and (B, *). In "A|*.a|" the empty third part has no partner and is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        r.push_back({parts[i], parts[i + 1].empty() ? std::string("*") : parts[i + 1]});
    if (parts.size() % 2 == 1 && !parts.back().empty() && r.empty())
        r.push_back({parts.back(), "*"});
    if (r.empty())
        r.push_back({"All files", "*"});
    return r;
}

std::string FilterExtension(const std::string& Masks)
{
    const std::string first = Trim(Masks.substr(0, Masks.find(';')));
    // The last dot counts, so "*.tar.gz;*.zip" gives ".gz".
    const size_t dot = first.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    const std::string ext = first.substr(dot);
    // An extension with a wildcard, as in "*.htm?", cannot be added to a name.
    if (ext == ".*" || ext.find_first_of("*?") != std::string::npos)
        return std::string();
    return ext;
}

std::string ResolveDialogName(const std::string& Folder, const std::string& Typed, const std::string& Masks,
                              const std::string& DefaultExt)
{
    std::string name = Typed[0] == '/' ? Typed : JoinPath(Folder, Typed);
    if (!ExtractFileExt(name).empty())
        return name;
    // The filter goes before DefaultExt: with "*.*" and DefaultExt "txt", "notes" becomes
    // "notes.txt", but with "*.log" it becomes "notes.log". With neither, the name stays bare.
    std::string ext = FilterExtension(Masks);
    if (ext.empty() && !DefaultExt.empty())
        ext = DefaultExt[0] == '.' ? DefaultExt : "." + DefaultExt;
    return name + ext;
}

TFileDialogProvider* SetFileDialogProvider(TFileDialogProvider* Provider)
{
    TFileDialogProvider* old = GProvider;
    GProvider = Provider;
    return old;
}

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::Execute()
{
    const bool ok = GProvider ? GProvider->Execute(this) : RunPlainDialog(this);
    if (ok) {
        // The extension differs from DefaultExt (compared without letter case).
        std::string want = FDefaultExt.empty() || FDefaultExt[0] == '.' ? FDefaultExt : "." + FDefaultExt;
        // With DefaultExt "txt", a.TXT clears the flag, while a.log or a name without an extension
        // sets it. An empty DefaultExt clears it too, and a cancelled dialog leaves it as it was.
        const bool differs = !want.empty() && !SameText(ExtractFileExt(FFileName), want);
        FOptions = differs ? (FOptions | ofExtensionDifferent) : (FOptions & ~TOpenOptions(ofExtensionDifferent));
    }
    return ok;
}
