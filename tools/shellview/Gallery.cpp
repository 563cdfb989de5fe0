// The gallery form: the folder tree and the file list linked on one folder with the location combo (dropped
// down), and below them the drive combo, the filter combo, the directory list with its label and the file
// list box.
#include <algorithm>
#include <span>

#include "DefaultSkinLoad.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "Shellview.h"
#include "Streams.h"
#include "bsDefaultSkin.h"
#include "bsSkinShellCtrls.h"
#include "bsfilectrl.h"

namespace shellview {

namespace {

template <class T>
T* Put(TForm* F, TbsSkinData* Skin, int X, int Y, int W, int H)
{
    T* c = new T(F);
    c->SetParent(F);
    c->SetBounds(X, Y, W, H);
    if (Skin)
        c->SetSkinData(Skin);
    return c;
}

}   // namespace

TbsSkinData* LoadDefaultSkinData(TForm* Owner) { return LoadDefaultSkin(Owner); }

TForm* BuildGallery(const std::string& Root, const std::string& Folder, TbsSkinData* Skin)
{
    auto* f = new TForm(Application);
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 760, 520);
    f->SetColor(clBtnFace);
    f->Show();
    ProcessPendingMessages();

    auto* tree = Put<TbsSkinDirTreeView>(f, Skin, 8, 8, 240, 280);
    auto* list = Put<TbsSkinFileListView>(f, Skin, 256, 8, 496, 280);
    auto* combo = Put<TbsSkinShellComboBox>(f, Skin, 504, 298, 248, 22);
    list->SetViewStyleProp(vsReport);
    list->SetDrawSkin(Skin != nullptr);
    tree->SetRoot(Root);
    tree->SetShellListView(list);
    tree->SetShellComboBox(combo);
    list->SetShellComboBox(combo);
    combo->SetShellListView(list);
    combo->SetShellTreeView(tree);
    list->SetPath(Folder);
    // The folder's node open and selected, a file selected in the list.
    tree->SetHideSelection(false);
    if (TTreeNode* node = tree->Selected())
        node->Expand(false);
    list->SetItemIndex(std::min(3, list->Items()->Count() - 1));

    auto* drives = Put<TbsSkinDriveComboBox>(f, Skin, 8, 298, 240, 22);
    auto* filter = Put<TbsSkinFilterComboBox>(f, Skin, 256, 298, 240, 22);
    auto* dirs = Put<TbsSkinDirectoryListBox>(f, Skin, 8, 328, 240, 164);
    auto* label = Put<TbsSkinStdLabel>(f, Skin, 8, 498, 240, 14);
    auto* files = Put<TbsSkinFileListBox>(f, Skin, 256, 328, 240, 184);
    drives->SetDirList(dirs);
    dirs->SetFileList(files);
    dirs->SetDirLabel(label);
    filter->SetFileList(files);
    ProcessPendingMessages();
    filter->SetFilter("Videos (*.avi;*.mp4)|*.avi;*.mp4|All files (*.*)|*.*");
    dirs->SetDirectory(Folder);
    ProcessPendingMessages();
    combo->DropDown();
    ProcessPendingMessages();
    return f;
}

}   // namespace shellview
