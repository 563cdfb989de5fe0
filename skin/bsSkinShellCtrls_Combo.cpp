// The location combo: its rows (the root, the root's children, the computer's children and the chain to
// the current folder), following and moving the linked views, and drawing rows with icons and indents.
#include "bsSkinShellCtrls_Views.h"

// ---------------------------------------------------------------------------------------------------------
// Rows

void TbsItemEx::Assign(TPersistent* Source)
{
    // Data is not copied. The combo frees the folder of each of its rows, so two rows sharing one
    // folder would free it twice.
    if (auto* s = dynamic_cast<TbsItemEx*>(Source)) {
        Caption = s->Caption;
        Indent = s->Indent;
        ImageIndex = s->ImageIndex;
        SelectedImageIndex = s->SelectedImageIndex;
        return;
    }
    TCollectionItem::Assign(Source);
}

// Data passes to the row: the combo frees it when the rows are cleared or the component is
// destroyed, so the caller must not keep using it as its own.
TbsItemEx* TbsItemsEx::AddItem(const std::string& Caption, int ImageIndex, int SelectedImageIndex, int Indent,
                               TbsShellFolder* Data)
{
    TbsItemEx* item = Add();
    item->Caption = Caption;
    item->ImageIndex = ImageIndex;
    item->SelectedImageIndex = SelectedImageIndex;
    item->Indent = Indent;
    item->Data = Data;
    return item;
}

// ---------------------------------------------------------------------------------------------------------

TbsCustomShellComboBox::TbsCustomShellComboBox(TComponent* AOwner) : TbsSkinCustomComboBox(AOwner)
{
    FImages = TShellNamespace::SystemImageList(false);
    // Without a system image list the icon size stays as it was initialised, and DrawRow writes
    // text only.
    if (FImages) {
        FImageWidth = FImages->Width();
        FImageHeight = FImages->Height();
    }
    FItemsEx = new TbsItemsEx();
    SetOnListBoxDrawItem(TbsDrawSkinItemEvent(this, &TbsCustomShellComboBox::DrawListItem));
    OnComboBoxDrawItem = TbsDrawSkinItemEvent(this, &TbsCustomShellComboBox::DrawFaceItem);
}

TbsCustomShellComboBox::~TbsCustomShellComboBox()
{
    delete FItemsEx;
}

// Rows go before FRootFolder because the first-level folders were made with it as their parent.
// The emptied collection itself is left for the destructor.
void TbsCustomShellComboBox::BeforeDestruction()
{
    for (int i = 0; i < FItemsEx->Count(); ++i)
        FreeAndNil(FItemsEx->GetItemEx(i)->Data);
    FItemsEx->Clear();
    FreeAndNil(FRootFolder);
    TbsSkinCustomComboBox::BeforeDestruction();
}

void TbsCustomShellComboBox::SetItemsEx(TbsItemsEx* Value)
{
    ClearItems();
    FItemsEx->Assign(Value);
    SyncItemStrings();
}

int TbsCustomShellComboBox::FolderImage(TbsShellFolder* Folder) const
{
    // -1 stands for "no icon": DrawRow then skips the image but still leaves its space free.
    return FUseShellImages ? ShellNamespace().IconIndex(Folder->AbsoluteID(), false, false) : -1;
}

void TbsCustomShellComboBox::SetUseShellImages(bool Value)
{
    // Changes the flag and the icon size only. Image indexes already stored in rows stay until the
    // rows are rebuilt.
    FUseShellImages = Value;
    if (Value && FImages) {
        FImageWidth = FImages->Width();
        FImageHeight = FImages->Height();
    } else {
        FImageWidth = FImageHeight = 16;
    }
}

// Rebuilds the string list from the rows, so that string i belongs to row i. ItemIndex is used for
// both lists, hence this must run after rows are added, removed or renamed.
void TbsCustomShellComboBox::SyncItemStrings()
{
    WithinUpdate(Items(), [&] {
        Items()->Clear();
        for (int i = 0; i < FItemsEx->Count(); ++i)
            Items()->Add(FItemsEx->GetItemEx(i)->Caption);
    });
}

// Frees the rows with their folders, then empties the strings too. FRootFolder survives, as no row
// owns it.
void TbsCustomShellComboBox::ClearItems()
{
    WithinUpdate(FItemsEx, [&] {
        for (int i = 0; i < FItemsEx->Count(); ++i)
            FreeAndNil(FItemsEx->GetItemEx(i)->Data);
        FItemsEx->Clear();
    });
    SyncItemStrings();
}

TbsShellFolder* TbsCustomShellComboBox::ItemFolder(int Index) const
{
    // An index past the end gives the last row's folder: with 5 rows, index 9 reads row 4. A
    // negative index is not caught, so callers test ItemIndex() first. The result can be null for
    // a row without a folder.
    if (FItemsEx->Count() == 0)
        return nullptr;
    return FItemsEx->GetItemEx(std::min(Index, FItemsEx->Count() - 1))->Data;
}

int TbsCustomShellComboBox::IndexOfId(const TShellId& AbsoluteID) const
{
    // Searches from the bottom, so of several rows with the same id the lowest one is found. Rows
    // without a folder are passed over.
    for (int i = FItemsEx->Count() - 1; i >= 0; --i)
        if (TbsShellFolder* f = FItemsEx->GetItemEx(i)->Data; f && IdListsEqual(f->AbsoluteID(), AbsoluteID))
            return i;
    return -1;
}

TbsShellFolder* TbsCustomShellComboBox::MakeChildFolder(TbsShellFolder* Parent, const TShellId& Relative)
{
    // The attributes are asked for by absolute id, hence the join of parent and relative id. Only
    // the folder bit is kept.
    const bool sf = (ShellNamespace().Attributes(IdListJoin(Parent->AbsoluteID(), Relative), 0) & SFGAO_FOLDER) != 0;
    return new TbsShellFolder(Parent, Relative, sf);
}

// Inserts one row that takes over Folder. It is used for the chain to the current folder; the
// strings are not updated here, so the caller has to call SyncItemStrings.
void TbsCustomShellComboBox::InsertFolderItem(int Index, TbsShellFolder* Folder)
{
    TbsItemEx* item = FItemsEx->Insert(Index);
    item->Caption = Folder->ShownName(SkinData());
    item->Indent = Folder->Level();
    item->Data = Folder;
    item->ImageIndex = FolderImage(Folder);
}

// Puts the sorted children of Folder directly below row Position, pushing later rows down. The
// strings are left to the caller.
void TbsCustomShellComboBox::InsertChildren(int Position, TbsShellFolder* Folder)
{
    std::vector<TShellChild> children =
        ShellNamespace().EnumChildren(Folder->AbsoluteID(), ObjectTypesToEnumFlags(FObjectTypes));
    SortShellChildren(Folder->AbsoluteID(), children);
    WithinUpdate(FItemsEx, [&] {
        int k = 0;
        for (const TShellChild& c : children) {
            const bool sf = (c.Attributes & SFGAO_FOLDER) != 0;
            // The enumeration already delivered the attributes, so unlike MakeChildFolder no
            // further query is needed here.
            auto* child = new TbsShellFolder(Folder, {c.Name}, sf, c.Attributes);
            // Counting k keeps the sorted order: for Position 0 and three children the rows become
            // 1, 2 and 3.
            TbsItemEx* item = FItemsEx->Insert(Position + k + 1);
            item->Caption = child->ShownName(SkinData());
            item->Data = child;
            item->Indent = child->Level();
            item->ImageIndex = item->SelectedImageIndex = FolderImage(child);
            ++k;
        }
    });
}

void TbsCustomShellComboBox::FillRootItems()
{
    WithinUpdate(FItemsEx, [&] {
        // Row 0 must already hold the root. The parent given here is FRootFolder, not the root
        // row's own folder.
        InsertChildren(0, FRootFolder);
        // Exactly the default root lists the computer's children under it.
        if (FRoot == "rfDesktop") {
            const int a = IndexOfId({"Computer"});
            // With the computer at row 1 and two children, these take rows 2 and 3 and the root's
            // other children move down by two.
            if (a >= 0)
                InsertChildren(a, ItemFolder(a));
        }
    });
}

void TbsCustomShellComboBox::RebuildItems()
{
    // Properties are still being read, so the root may change again; Loaded calls this method once
    // more.
    if (ComponentState() & csLoading)
        return;
    WithinUpdate(FItemsEx, [&] {
        // Rows are cleared before the root folder is made anew, because their folders were created
        // with the old one as parent.
        ClearItems();
        FRootFolder = CreateRootFolder(FRootFolder, FOldRoot, FRoot);
        // The root row gets a folder of its own with the same id. ClearItems can then free it like
        // the others while FRootFolder stays valid.
        auto* root = new TbsShellFolder(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
        const int image = FolderImage(root);
        FItemsEx->AddItem(root->ShownName(SkinData()), image, image, 0, root);
        FillRootItems();
        SyncItemStrings();
        // Still inside the update, so Change returns at once and the linked views do not jump to
        // the root.
        SetItemIndex(0);
        if (FUseShellImages) {
            // Switching off and on again reads the icon size from the image list anew and leaves
            // the flag as it was.
            SetUseShellImages(false);
            SetUseShellImages(true);
        }
    });
}

// Rebuilds the basic rows, finds the nearest ancestor that has one, adds the missing folders below
// it and selects the target. Chain rows of an earlier folder vanish with the rebuild.
void TbsCustomShellComboBox::SelectById(const TShellId& AbsoluteID)
{
    // A copy, since the argument may refer to an id inside a row's folder, which RebuildItems
    // frees.
    const TShellId p = AbsoluteID;
    WithinUpdate(FItemsEx, [&] {
        RebuildItems();
        const std::vector<TShellId> ancestors = IdListAncestors(p);
        int i = -1;
        size_t j = 0;
        // Runs from the innermost ancestor outwards, so the deepest one with a row wins. The
        // decrement in the condition keeps the unsigned k from wrapping, also for an empty list.
        for (size_t k = ancestors.size(); k-- > 0;)
            if ((i = IndexOfId(ancestors[k])) >= 0) {
                j = k;
                break;
            }
        if (i < 0)
            return;   // outside the root, or the desktop itself: row 0 stays selected
        // Each missing ancestor becomes a child of the row above it. If the ancestors are A, A/B
        // and A/B/C and only A has a row, say row 2, then A/B goes to row 3 and A/B/C to row 4.
        for (size_t k = j + 1; k < ancestors.size(); ++k) {
            InsertFolderItem(i + 1, MakeChildFolder(ItemFolder(i), IdListLastItem(ancestors[k])));
            ++i;
        }
        // The target may already have a row, for example as a child of the root; adding it again
        // would show it twice.
        int index = IndexOfId(p);
        if (index < 0) {
            InsertFolderItem(i + 1, MakeChildFolder(ItemFolder(i), IdListLastItem(p)));
            index = i + 1;
        }
        // The strings must match the rows before the index is set, as the new index may lie beyond
        // the old strings.
        SyncItemStrings();
        SetItemIndex(index);
    });
}

void TbsCustomShellComboBox::SelectIfDifferent(const TShellId& AbsoluteID)
{
    // Set while this combo moves its views or changes its rows, so a view reporting its new folder
    // back cannot start another round.
    if (FUpdating)
        return;
    if (TbsShellFolder* f = ItemIndex() >= 0 ? ItemFolder(ItemIndex()) : nullptr;
        f && IdListsEqual(f->AbsoluteID(), AbsoluteID))
        return;
    TFlagGuard updating(FUpdating);
    SelectById(AbsoluteID);
}

// ---------------------------------------------------------------------------------------------------------
// Selection and properties

void TbsCustomShellComboBox::Change()
{
    // Rows are being rebuilt, so the index is only passing through; not even the inherited Change
    // runs.
    if (FItemsEx->UpdateCount() > 0)
        return;
    TbsSkinCustomComboBox::Change();
    // The inherited Change has run by now, so this holds back only the linked views. While the
    // list is open, moving through it does not navigate.
    if (ItemIndex() < 0 || FUpdating || IsPopupVisible())
        return;
    TFlagGuard updating(FUpdating);
    if (TbsShellFolder* folder = ItemFolder(ItemIndex())) {
        // Copied so that both views get the same id, whatever the first one's move does to the
        // rows.
        const TShellId id = folder->AbsoluteID();
        if (FTreeView)
            FTreeView->SelectById(id);
        if (FListView)
            FListView->NavigateIfDifferent(id);
    }
}

// Rebuilds the rows around the picked folder under FUpdating, then lets the inherited Click run on
// the finished list.
void TbsCustomShellComboBox::Click()
{
    TFlagGuard updating(FUpdating);
    if (TbsShellFolder* folder = ItemIndex() >= 0 ? ItemFolder(ItemIndex()) : nullptr) {
        const TShellId id = folder->AbsoluteID();
        SelectById(id);
    }
    TbsSkinCustomComboBox::Click();
}

std::string TbsCustomShellComboBox::Path()
{
    TbsShellFolder* folder = ItemIndex() >= 0 ? ItemFolder(ItemIndex()) : nullptr;
    return folder ? folder->PathName() : std::string();
}

// Parsing comes first, so a path that raises leaves rows and selection untouched.
void TbsCustomShellComboBox::SetPath(const std::string& Value) { SelectById(ParsePathOrRaise(Value, true)); }

void TbsCustomShellComboBox::SetRoot(const TRoot& Value)
{
    // An equal root ends here, which also stops the root from circling between linked controls
    // that pass it on to each other.
    if (SameRoot(Value, FRoot))
        return;
    // RebuildItems hands the former root to CreateRootFolder along with the new one, so it has to
    // be saved before FRoot is overwritten.
    FOldRoot = FRoot;
    FRoot = Value;
    ApplyRoot();
}

void TbsCustomShellComboBox::SetObjectTypes(TShellObjectTypes Value)
{
    FObjectTypes = Value;
    ApplyRoot();
}

void TbsCustomShellComboBox::ApplyRoot()
{
    TFlagGuard updating(FUpdating);
    // RebuildItems does nothing while loading; clearing here makes sure that rows of the former
    // root are gone even then.
    ClearItems();
    RebuildItems();
    if (FTreeView)
        FTreeView->SetRoot(FRoot);
    if (FListView)
        FListView->SetRoot(FRoot);
}

void TbsCustomShellComboBox::SetShellTreeView(TbsCustomShellTreeView* Value)
{
    LinkShellPartner(this, FTreeView, Value, &TbsCustomShellTreeView::FComboBox, FRoot);
}

void TbsCustomShellComboBox::SetShellListView(TbsCustomShellListView* Value)
{
    LinkShellPartner(this, FListView, Value, &TbsCustomShellListView::FComboBox, FRoot);
}

void TbsCustomShellComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    // A view being removed is forgotten here; otherwise Change and ApplyRoot would call into a
    // freed object.
    TbsSkinCustomComboBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FTreeView)
        FTreeView = nullptr;
    if (AComponent == FListView)
        FListView = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Window and loading

void TbsCustomShellComboBox::CreateWnd()
{
    TbsSkinCustomComboBox::CreateWnd();
    SetUseShellImages(FUseShellImages);
    // DestroyWnd empties the rows, so a window made again has to fill them; rows that already
    // exist are kept.
    if (FItemsEx->Count() == 0)
        RebuildItems();
    // The strings are made anew; the selected row stays selected.
    const int index = ItemIndex();
    SyncItemStrings();
    if (index >= 0 && index < Items()->Count())
        FListBox->SetItemIndex(index);
}

void TbsCustomShellComboBox::ChangeSkinData()
{
    TbsSkinCustomComboBox::ChangeSkinData();
    bool renamed = false;
    for (int i = 0; i < FItemsEx->Count(); ++i) {
        TbsItemEx* row = FItemsEx->GetItemEx(i);
        if (!row->Data)
            continue;
        // The shown name depends on the skin data, so a new skin can rename rows. Their folders,
        // order and icons stay.
        std::string name = row->Data->ShownName(SkinData());
        if (name != row->Caption) {
            row->Caption = std::move(name);
            renamed = true;
        }
    }
    if (!renamed)
        return;
    // Read before the strings are cleared and refilled, then put back on the list box.
    const int index = ItemIndex();
    SyncItemStrings();
    if (index >= 0 && index < Items()->Count())
        FListBox->SetItemIndex(index);
    Invalidate();
}

void TbsCustomShellComboBox::DestroyWnd()
{
    // Comes before the inherited call because it also empties the strings.
    ClearItems();
    TbsSkinCustomComboBox::DestroyWnd();
}

void TbsCustomShellComboBox::Loaded()
{
    // The inherited call ends the csLoading state; before it, RebuildItems would return without
    // doing anything.
    TbsSkinCustomComboBox::Loaded();
    RebuildItems();
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

void TbsCustomShellComboBox::DrawRow(TCanvas* Cnvs, int Index, const TRect& R, bool Indented)
{
    if (Index < 0 || Index >= FItemsEx->Count())
        return;
    const TbsItemEx* row = FItemsEx->GetItemEx(Index);
    int x = R.Left;
    if (FImages) {
        // Half an icon width per level. With icons 16 wide and Indent 2, the icon starts 16 pixels
        // in and the text at 36, after the icon and a gap of 4; unindented, the text starts at 20.
        const int x0 = Indented ? row->Indent * FImageWidth / 2 : 0;
        if (row->ImageIndex >= 0)
            FImages->Draw(Cnvs, R.Left + x0, R.Top + (R.Height() - FImageHeight) / 2, row->ImageIndex);
        x = R.Left + x0 + FImageWidth + 4;
    }
    // "Wg" has a tall letter and a descender, so the text line sits equally high whatever the
    // caption contains.
    int y = R.Top + R.Height() / 2 - Cnvs->TextHeight("Wg") / 2;
    // An odd font height moves the text up by one pixel. Comparing with 0 also covers negative
    // heights, where the remainder is -1.
    if (Cnvs->Font()->Height() % 2 != 0)
        --y;
    Cnvs->TextOut(x, y, row->Caption);
}

void TbsCustomShellComboBox::DrawListItem(TCanvas* Cnvs, int Index, int, int, TRect TxtRect, TOwnerDrawState)
{
    DrawRow(Cnvs, Index, TxtRect, true);
}

// The closed combo shows a single row, so its level in the tree is not drawn.
void TbsCustomShellComboBox::DrawFaceItem(TCanvas* Cnvs, int Index, int, int, TRect TxtRect, TOwnerDrawState)
{
    DrawRow(Cnvs, Index, TxtRect, false);
}
