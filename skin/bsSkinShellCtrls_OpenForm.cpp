// What the open and save dialog's form does while it is shown: the Open button's name rules, Enter in the
// edit and the list, double click, the filter change, Back, Up, New folder and the view menu.
#include "Menus.h"
#include "SysUtils.h"
#include "bsDialogs.h"
#include "bsMessages.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"
#include "bsfilectrl.h"

namespace {

// The part after the last "/".
std::string NamePart(const std::string& Name)
{
    // A name that ends in "/" has an empty name part.
    const size_t slash = Name.rfind('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

// From the last "." of the name part, dot included; "" without one.
std::string ExtOf(const std::string& Name)
{
    // Cutting the folder off first keeps a dot in a folder name from counting: "/a.b/c" has no
    // extension. A leading dot does count, so ".profile" is all extension.
    const std::string name = NamePart(Name);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Strips blanks and tabs at both ends; text made only of them gives "".
std::string Trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Longer names than this cannot be made in one folder.
constexpr size_t MaxNameBytes = 255;

}   // namespace

// Gives the extension the current filter implies, dot included. "*.bmp;*.ico" is cut at the first
// ";" and gives ".bmp". A mask with ".*" anywhere, such as "*.txt;*.*", accepts any extension and
// gives "".
std::string TbsOpenDlgForm::FilterExt()
{
    const std::string mask = FilterComboBox->Mask();
    if (mask.find(".*") != std::string::npos)
        return std::string();
    return ExtOf(Trimmed(mask.substr(0, mask.find(';'))));
}

// Leaves a name with an extension alone. Otherwise the filter decides before DefaultExt: "a"
// becomes "a.txt" under "*.txt", and "a.dat" under "*.*" with a DefaultExt of "dat". DefaultExt is
// held without its dot.
std::string TbsOpenDlgForm::SaveName(const std::string& Name)
{
    if (Name.empty() || !ExtOf(Name).empty())
        return Name;
    if (const std::string e = FilterExt(); !e.empty())
        return Name + e;
    return DefaultExt.empty() ? Name : Name + "." + DefaultExt;
}

// Resolves typed text against the folder on show, or against an empty folder name if the list has
// no root.
std::string TbsOpenDlgForm::Typed(const std::string& Text)
{
    TbsShellFolder* root = FileListView->RootFolder();
    return TypedDialogPath(Text, root ? root->FullObjectName() : std::string());
}

// OverwriteName is set only while the question is open, so both ways out clear it and free the
// message box. Anything but OK counts as no.
bool TbsOpenDlgForm::AskOverwrite(const std::string& Name)
{
    OverwriteName = Name;
    auto* msg = new TbsSkinMessage(this);
    int answer;
    try {
        msg->SetSkinData(BSF->SkinData());
        msg->SetCtrlSkinData(CtrlSD);
        answer = msg->MessageDlg(SkinDialogText(CtrlSD, "MSG_OVERWRITE", "Do you want to overwrite old file?"),
                                 mtWarning, {mbOK, mbCancel}, 0);
    } catch (...) {
        msg->Free();
        OverwriteName.clear();
        throw;
    }
    msg->Free();
    OverwriteName.clear();
    return answer == mrOk;
}

// Setting the modal result is what closes the dialog, so each plain return leaves it open for
// another try. FileName is set just before that.
void TbsOpenDlgForm::OpenButtonClick(TObject*)
{
    const std::string T = FileNameEdit->Text();
    const std::string S = FileListView->GetSelectedFile();
    if (!SaveMode) {
        // A selected file wins; an empty name field does nothing even then.
        if (T.empty())
            return;
        std::string name = S;
        if (name.empty()) {
            const std::string N = Typed(T);
            if (N.empty())
                return;
            // For opening, DefaultExt goes before the filter's extension, the reverse of SaveName.
            // A name that has an extension is taken as typed.
            name = ExtOf(N).empty() ? N + (DefaultExt.empty() ? FilterExt() : "." + DefaultExt) : N;
        }
        if (CheckFileExists && !FileExists(name)) {
            FileName.clear();
            return;
        }
        FileName = name;
        SetModalResult(mrOk);
        return;
    }
    // A pattern is no name to save under; Enter in the edit is what applies it as a mask.
    if (T.empty() || T.find('*') != std::string::npos)
        return;
    const std::string N = Typed(T);
    if (N.empty())
        return;
    // A folder typed as the name is entered, not saved to.
    if (IsExistingFolder(N)) {
        FileListView->SetPath(N);
        return;
    }
    // The name returned is the one asked about; it must be one a file can have.
    const std::string C = SaveName(N);
    // Keeps the trailing slash, so "/a.txt" gives "/" and not an empty name. The length is checked
    // after the extension is added, in bytes, and the completed name may itself turn out to be a
    // folder.
    const std::string folder = C.substr(0, C.rfind('/') + 1);
    if (!IsExistingFolder(folder) || NamePart(C).size() > MaxNameBytes || IsExistingFolder(C))
        return;
    if (OverwritePromt && FileExists(C) && !AskOverwrite(C))
        return;
    FileName = C;
    SetModalResult(mrOk);
}

void TbsOpenDlgForm::EditKeyPress(TObject*, char32_t& Key)
{
    if (Key != 13)
        return;
    // Enter belongs to the edit.
    Key = 0;
    const std::string T = FileNameEdit->Text();
    // Patterns are tested first, because OpenButtonClick would take one for a file name when
    // opening.
    if (T.find('*') != std::string::npos) {
        FileListView->SetMask(T);
        return;
    }
    // A path that is not an existing folder falls through to the button's rules.
    if (T.find('/') != std::string::npos) {
        const std::string folder = Typed(T);
        if (IsExistingFolder(folder)) {
            FileListView->SetPath(folder);
            return;
        }
    }
    OpenButtonClick(this);
}

void TbsOpenDlgForm::FLVKeyPress(TObject*, char32_t& Key)
{
    if (Key == 13 && !FileListView->GetSelectedFile().empty())
        OpenButtonClick(this);
}

// Takes the selected file directly, without the name field, but asks before overwriting under the
// same conditions as the Save button.
void TbsOpenDlgForm::FLVDBLClick(TObject*)
{
    const std::string S = FileListView->GetSelectedFile();
    if (S.empty())
        return;
    const std::string name = SaveMode ? SaveName(S) : S;
    if (SaveMode && OverwritePromt && FileExists(name) && !AskOverwrite(name))
        return;
    FileName = name;
    SetModalResult(mrOk);
}

void TbsOpenDlgForm::FLVChange(TObject*, TListItem*, TItemChange)
{
    // An empty selection leaves the field alone, so a typed name survives it.
    if (const std::string name = NamePart(FileListView->GetSelectedFile()); !name.empty())
        FileNameEdit->SetText(name);
    if (OnFolderChange.Assigned())
        OnFolderChange(this);
}

// The field usually holds a bare name and Path a full one, so the text is resolved before
// comparing.
void TbsOpenDlgForm::FLVTrashed(TObject*, const std::string& Path)
{
    // The name box no longer names a file that went to the Trash.
    if (Typed(FileNameEdit->Text()) == Path)
        FileNameEdit->SetText("");
}

// Skips a folder equal to the last entry, so repeated notifications add it once. A clone is
// stored, separate from the root folder's own id.
void TbsOpenDlgForm::AddToHistory()
{
    TbsShellFolder* root = FileListView->RootFolder();
    if (!root)
        return;
    const TShellId& id = root->AbsoluteID();
    if (FolderHistory.empty() || !IdListsEqual(FolderHistory.back(), id))
        FolderHistory.push_back(IdListClone(id));
}

// Moves the focus without selecting, so no file is chosen; an empty list has no item 0 to focus.
void TbsOpenDlgForm::FocusFirstItem()
{
    if (FileListView->Items()->Count() > 0)
        FileListView->SetItemFocused(FileListView->Items()->Item(0));
}

void TbsOpenDlgForm::FLVPathChange(TObject*)
{
    if (!StopAddToHistory)
        AddToHistory();
    FocusFirstItem();
    if (OnFolderChange.Assigned())
        OnFolderChange(this);
}

void TbsOpenDlgForm::InitHistory() { AddToHistory(); }

// When saving, the typed name follows the filter: under "*.ico", "a.bmp" becomes "a.ico" and "a"
// becomes "a.ico" too. A filter for any extension leaves the name as it is.
void TbsOpenDlgForm::FCBChange(TObject*)
{
    FileListView->SetMask(FilterComboBox->Mask());
    if (!SaveMode)
        return;
    const std::string E = FilterExt();
    const std::string T = FileNameEdit->Text();
    if (E.empty() || T.empty())
        return;
    const std::string old = ExtOf(T);
    FileNameEdit->SetText(T.substr(0, T.size() - old.size()) + E);
}

void TbsOpenDlgForm::BackToolButtonClick(TObject*)
{
    if (FolderHistory.size() < 2)
        return;
    // Navigating raises FLVPathChange, which would record the move as a new visit. Both ways out
    // reset the flag, or the history would stop growing.
    StopAddToHistory = true;
    const size_t i = FolderHistory.size() - 2;
    try {
        FileListView->NavigateIfDifferent(FolderHistory[i]);
    } catch (...) {
        // Drops a folder that could not be opened, so the next press tries an older one.
        FolderHistory.erase(FolderHistory.begin() + std::ptrdiff_t(i));
        StopAddToHistory = false;
        throw;
    }
    FolderHistory.erase(FolderHistory.begin() + std::ptrdiff_t(i));
    StopAddToHistory = false;
}

void TbsOpenDlgForm::UpToolButtonClick(TObject*) { FileListView->Back(); }

void TbsOpenDlgForm::NewFolderToolButtonClick(TObject*)
{
    TbsShellFolder* root = FileListView->RootFolder();
    const std::string P = root ? root->FullObjectName() : std::string();
    if (P.empty())
        return;
    // Counts presses for this form: the first tries "New Folder", the second "New Folder(2)". It
    // goes up even when the name is taken, so another press tries the next number.
    ++NewFolderCount;
    std::string name = SkinDialogText(CtrlSD, "MSG_NEWFOLDER", "New Folder");
    if (NewFolderCount > 1)
        name += "(" + std::to_string(NewFolderCount) + ")";
    const std::string full = AppendPathPart(P, name);
    if (IsExistingFolder(full) || !MakeDialogFolder(this, full))
        return;
    FileListView->ApplyRoot();
    Application->ProcessMessages();
    // Looks for the new folder by its shown name to start renaming it; if it is not found, the
    // folder simply keeps its name.
    for (int i = 0; i < FileListView->FolderCount(); ++i)
        if (FileListView->DisplayNameAt(i) == name) {
            FileListView->ClearSelection();
            FileListView->SetItemIndex(i);
            FileListView->BeginRename();
            break;
        }
}

// Changes the list and the four check marks together, so that the menu matches the view whether a
// menu item or PrepareForm asked for it.
void TbsOpenDlgForm::SetViewStyle(TViewStyle Style)
{
    FileListView->SetViewStyle(Style);
    IconMenuItem->SetChecked(Style == vsIcon);
    SmallIconMenuItem->SetChecked(Style == vsSmallIcon);
    ListMenuItem->SetChecked(Style == vsList);
    ReportMenuItem->SetChecked(Style == vsReport);
}

void TbsOpenDlgForm::IconItemClick(TObject*) { SetViewStyle(vsIcon); }
void TbsOpenDlgForm::SmallIconItemClick(TObject*) { SetViewStyle(vsSmallIcon); }
void TbsOpenDlgForm::ListItemClick(TObject*) { SetViewStyle(vsList); }

void TbsOpenDlgForm::ReportItemClick(TObject*)
{
    SetViewStyle(vsReport);
    if (FileListView->MultiSelect())
        FileListView->BuildColumns();
}
