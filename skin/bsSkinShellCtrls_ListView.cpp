// The file list: filling from its root folder, rows on request, the typed search, navigation by mouse and
// keys, columns and header sorts, renaming, the watcher and the verbs.
#include "bsSkinShellCtrls_Views.h"

#include "TextEngine.h"

namespace {

// The item updates of a view are suspended for a scope.
class TItemsUpdate {
public:
    // Begin and end are tied to the scope, so updates are released again even when filling or
    // sorting raises.
    explicit TItemsUpdate(TListItems* Items) : FItems(Items) { FItems->BeginUpdate(); }
    ~TItemsUpdate() { FItems->EndUpdate(); }

private:
    TListItems* FItems;
};

// Key finds the caption in the skin's texts, and Caption is used when the list has no skin data.
struct TStandardColumn {
    const char* Key;
    const char* Caption;
    TAlignment Alignment;
    int Width;   // in widths of "X"
};

// The positions are the column numbers that SortListEntries understands: 0 name, 1 size, 2 type, 3
// modified. Reordering this table means changing the comparison there too.
constexpr TStandardColumn StandardColumns[] = {
    {"FLV_NAME", "Name", taLeftJustify, 25},
    {"FLV_SIZE", "Size", taRightJustify, 10},
    {"FLV_TYPE", "Type", taLeftJustify, 10},
    {"FLV_MODIFIED", "Modified", taLeftJustify, 14},
};

// A name's width in columns of a narrow letter, for finding the widest of many names without measuring
// each: a wide character (Chinese, Japanese, Korean, full-width forms) counts as two.
int DisplayColumns(std::string_view Name)
{
    // Works on code points, not bytes: a Latin letter followed by one Chinese character gives 1 +
    // 2 = 3, although it takes four bytes in UTF-8.
    int columns = 0;
    for (char32_t c : Utf8Decode(Name))
        columns += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD)
                       ? 2
                       : 1;
    return columns;
}

}   // namespace

TbsCustomShellListView::TbsCustomShellListView(TComponent* AOwner) : TbsSkinCustomListView(AOwner)
{
    // The control is told just the number of rows and asks for their content through
    // OwnerDataFetch; the rows themselves live in FRows.
    SetOwnerData(true);
    SetHideSelection(false);
}

TbsCustomShellListView::~TbsCustomShellListView() = default;

void TbsCustomShellListView::BeforeDestruction()
{
    // The watcher goes first so that it cannot ask for a refresh of a list being taken down. The
    // rows follow before the root folder, since their items were created with it as parent, and
    // before FNames, which they point into.
    FreeAndNil(FNotifier);
    for (TbsShellListEntry& e : FRows)
        TObject::Free(e.Folder);
    FRows.clear();
    FNames.clear();
    FreeAndNil(FRootFolder);
    TbsSkinCustomListView::BeforeDestruction();
}

// ---------------------------------------------------------------------------------------------------------
// Root, mask, kinds

std::string TbsCustomShellListView::Path() const { return FRootFolder ? FRootFolder->PathName() : std::string(); }

// The text is parsed before navigation begins, so one that cannot be resolved raises while the
// list still shows its old folder.
void TbsCustomShellListView::SetPath(const std::string& Value) { NavigateToId(ParsePathOrRaise(Value, true)); }

void TbsCustomShellListView::LoadRootFolder()
{
    // Set before the root is resolved, so it stays set even if that raises, and CreateWnd does not
    // load the root a second time.
    FRootLoaded = true;
    // The new root is resolved before the old one goes: a bad text leaves the list as it is.
    TbsShellFolder* folder = CreateRootFolder(nullptr, FOldRoot, FRoot);
    // The rows' items refer to the old root as their parent and have to go before it is freed.
    ReleaseFolders();
    TObject::Free(FRootFolder);
    FRootFolder = folder;
}

void TbsCustomShellListView::SetRoot(const TRoot& Value)
{
    if (SameRoot(Value, FRoot))
        return;
    FOldRoot = FRoot;
    FRoot = Value;
    LoadRootFolder();
    // Tells SyncLinkedViews, called from ApplyRoot, to hand the tree the new root itself instead
    // of selecting a folder in it.
    FSettingRoot = true;
    ApplyRoot();
}

void TbsCustomShellListView::SetMask(const std::string& Value)
{
    if (Value == FMask)
        return;
    FMask = Value;
    ApplyRoot();
}

void TbsCustomShellListView::SetObjectTypes(TShellObjectTypes Value)
{
    // There is no test for an unchanged value: outside loading, each assignment reads the folder
    // again. During loading the fill is left to Loaded.
    FObjectTypes = Value;
    if (!(ComponentState() & csLoading))
        ApplyRoot();
}

void TbsCustomShellListView::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    FSorted = Value;
    // The folder is read again in both directions, because sorting reorders FRows in place and the
    // order of the enumeration is not kept.
    FillFromFolder();
}

void TbsCustomShellListView::ApplyRoot()
{
    if (FUpdating)
        return;
    // Linked views that are told of the change may call back to navigate this list. NavigateToId
    // and NavigateIfDifferent return while this flag is set, which ends the circle.
    TFlagGuard updating(FUpdating);
    const bool saved = FAutoRefresh;
    // Watching is off while the folder changes and gets its saved value back after the fill, when
    // the path it asks for is that of the new root.
    SetAutoRefresh(false);
    SyncLinkedViews();
    FillFromFolder();
    if (ViewStyle() == vsReport)
        BuildColumns();
    SetAutoRefresh(saved);
}

void TbsCustomShellListView::SyncLinkedViews()
{
    // After a change of root, the tree gets the root description. After plain navigation, the tree
    // and the combo box select the current folder by its id.
    if (FSettingRoot) {
        if (FTreeView)
            FTreeView->SetRoot(FRoot);
    } else if (FRootFolder) {
        const TShellId id = FRootFolder->AbsoluteID();
        if (FTreeView)
            FTreeView->SelectById(id);
        if (FComboBox)
            FComboBox->SelectIfDifferent(id);
    }
    // The flag holds for one pass, so the next navigation selects by id again.
    FSettingRoot = false;
}

// ---------------------------------------------------------------------------------------------------------
// Filling

void TbsCustomShellListView::ReleaseFolders()
{
    // The control must report no rows before their data goes, or a repaint could ask for one that
    // is being freed. During destruction the items are left alone.
    if (!(ComponentState() & csDestroying))
        Items()->SetCount(0);
    std::vector<TbsShellListEntry> rows;
    // The rows are moved to a local first, so FRows is already empty while the items are freed,
    // and a call that comes in meanwhile finds nothing to free twice.
    rows.swap(FRows);
    for (TbsShellListEntry& e : rows)
        TObject::Free(e.Folder);
    // Swapping with an empty string gives the memory back, which clear() need not do. The rows
    // that pointed into it are gone by now.
    std::string().swap(FNames);
}

void TbsCustomShellListView::FillFromFolder()
{
    // Nothing can be filled without a root folder. While the form is loading, a list without a
    // window waits for Loaded or CreateWnd.
    if (((ComponentState() & csLoading) && !HandleAllocated()) || !FRootFolder)
        return;
    std::string longest;
    int longestLength = 0;
    {
        // The scope ends before the column is measured below. Until then, the emptied list and the
        // rows not yet sorted are kept from being drawn.
        TItemsUpdate update(Items());
        ReleaseFolders();
        if (HandleAllocated()) {
            Perform(WM_VSCROLL, SB_TOP, 0);
            Perform(WM_HSCROLL, SB_LEFT, 0);
        }
        THourGlass hourGlass;
        if (FRootFolder->ShellFolder()) {
            std::vector<TShellChild> children =
                ShellNamespace().EnumChildren(FRootFolder->AbsoluteID(), ObjectTypesToEnumFlags(FObjectTypes));
            const std::vector<std::string> parts = SplitListMask(FMask);
            const TShellId& rootId = FRootFolder->AbsoluteID();
            const bool virtualRoot = rootId.empty() || (rootId.size() == 1 && rootId[0] == "Computer");
            // An item is made for every child only where a handler sees each one or the namespace names
            // them; the children of a file-system folder are rows of raw name and attribute bits.
            const bool items = virtualRoot || OnAddFolder.Assigned();
            const bool listStyle = ViewStyle() == vsList;
            size_t kept = 0;
            for (TShellChild& c : children) {
                const bool sf = (c.Attributes & SFGAO_FOLDER) != 0;
                if (!items) {
                    // Folders pass whatever the mask says; it applies to files.
                    if (sf || NameMatchesMaskParts(c.Name, parts)) {
                        // The children kept are moved up within the same vector. With "*.txt" and
                        // the files a.txt, b.cpp, c.txt, the third moves to place 1 and kept ends
                        // at 2. The address test avoids moving an element onto itself.
                        if (&children[kept] != &c)
                            children[kept] = std::move(c);
                        ++kept;
                    }
                    continue;
                }
                auto* folder = new TbsShellFolder(FRootFolder, {std::move(c.Name)}, sf, c.Attributes);
                bool canAdd = true;
                if (!folder->IsFolder()) {
                    const std::string name = virtualRoot ? ExtractFileName(folder->FullObjectName())
                                                         : folder->RelativeID().back();
                    canAdd = NameMatchesMaskParts(name, parts);
                }
                // The handler is given the mask's verdict in canAdd, and the value found there
                // afterwards decides, so it can drop an item or admit one the mask refused.
                if (OnAddFolder.Assigned())
                    OnAddFolder(this, folder, canAdd);
                if (!canAdd) {
                    // A refused item belongs to nobody yet and is freed here; an accepted one is
                    // owned by its row from the next step on.
                    folder->Free();
                    continue;
                }
                FRows.push_back({folder});
            }
            if (!items) {
                children.resize(kept);
                size_t bytes = 0;
                for (const TShellChild& c : children)
                    bytes += c.Name.size();
                // Sized once: the rows point into it.
                FNames.reserve(bytes);
                FRows.reserve(kept);
                for (const TShellChild& c : children) {
                    // Taken before the append, so it points to where this name is about to start:
                    // "a.txt" and "b.c" start at 0 and 5. The names have no terminator between
                    // them, which is why the row stores the length as well.
                    const char* name = FNames.data() + FNames.size();
                    FNames += c.Name;
                    FRows.push_back({nullptr, name, uint32_t(c.Name.size()), c.Attributes});
                }
            } else
                FRows.shrink_to_fit();
            // The widest name matters in list style alone, where one width serves all columns;
            // other styles skip this pass over the names.
            if (listStyle)
                for (const TbsShellListEntry& e : FRows) {
                    const std::string shown = e.DisplayName();
                    if (const int n = DisplayColumns(shown); n > longestLength) {
                        longest = shown;
                        longestLength = n;
                    }
                }
        }
        Items()->SetCount(int(FRows.size()));
        if (FSorted) {
            // The column and direction chosen in the header are not passed on, so a refilled list
            // starts again from the basic order.
            TListSortContext basic;
            basic.RootFolder = FRootFolder;
            SortListEntries(FRows, FRootFolder, basic);
        }
    }
    if (ViewStyle() == vsList && !longest.empty() && HandleAllocated()) {
        TRect r{0, 0, 0, 0};
        Canvas()->Font()->Assign(Font());
        DrawText(Canvas()->Handle(), longest, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        // No wider than the view: a longer name ends in an ellipsis inside its column.
        SendMessage(Handle(), LVM_SETCOLUMNWIDTH, 0, std::max(std::min(r.Width() + 32, ClientWidth() - 4), 32));
    }
}

std::string TbsCustomShellListView::FitCaption(TCanvas* Canvas, const std::string& Caption, int Width) const
{
    return FitText(Canvas, Caption, Width, tfMiddle);
}

// Makes the item of a row the first time someone asks and keeps it in the row, so a large folder
// costs items just for the rows that are used. The pointer belongs to the row and dies with the
// next ReleaseFolders; callers must not hold it across Refresh or navigation.
TbsShellFolder* TbsCustomShellListView::FolderAt(int Index) const
{
    if (Index < 0 || Index >= int(FRows.size()))
        return nullptr;
    TbsShellListEntry& e = FRows[size_t(Index)];
    if (!e.Folder)
        e.Folder = new TbsShellFolder(FRootFolder, {std::string(e.Name, e.NameLength)},
                                      (e.Attributes & SFGAO_FOLDER) != 0, e.Attributes);
    return e.Folder;
}

// ---------------------------------------------------------------------------------------------------------
// Rows and search

bool TbsCustomShellListView::OwnerDataFetch(TListItem* Item, uint8_t Request)
{
    // An index outside the rows leaves Item untouched and still reports the request as answered.
    TbsShellFolder* folder = FolderAt(Item->Index());
    if (!folder)
        return true;
    // With skin drawing, caption and image are filled in even when the request does not name them.
    if ((Request & irText) || DrawSkin())
        Item->SetCaption(folder->ShownName(SkinData()));
    if ((Request & irImage) || DrawSkin())
        Item->SetImageIndex(folder->ImageIndex(ViewStyle() == vsIcon));
    if (ViewStyle() == vsReport) {
        const int columns = Columns()->Count();
        folder->LoadColumnDetails(FRootFolder, HandleAllocated() ? Handle() : 0, columns);
        if (folder->DetailCount() > 0) {
            TStrings* subItems = Item->SubItems();
            subItems->Clear();
            // The first column is the item's caption, so the sub items begin with detail 1.
            for (int c = 1; c < columns; ++c)
                subItems->Add(folder->DetailText(c));
        }
    }
    return true;
}

int TbsCustomShellListView::OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint&, void*,
                                          int StartIndex, TSearchDirection, bool Wrap)
{
    // Text searches are answered, a search by position is not. Partial and exact searches both go
    // through the prefix comparison, and the direction is not used.
    if ((Find != ifPartialString && Find != ifExactString) || StartIndex == -1)
        return -1;
    return FindFolderByPrefix(FRows, FindString, StartIndex, Wrap);
}

// ---------------------------------------------------------------------------------------------------------
// Navigation

void TbsCustomShellListView::NavigateToId(const TShellId& ID)
{
    if (FUpdating)
        return;
    const TShellId id = ID;   // the caller's list may belong to an item that goes now
    // Going to the folder already shown does nothing. Refresh therefore removes the root folder
    // before it calls this method, as the list would otherwise not be read again.
    if (FRootFolder && IdListsEqual(FRootFolder->AbsoluteID(), id))
        return;
    ReleaseFolders();
    FreeAndNil(FRootFolder);
    // The linked views should follow to the folder, not take over a root, so a mark left by
    // SetRoot is cleared.
    FSettingRoot = false;
    FRootFolder = CreateFolderFromIdList(id);
    ApplyRoot();
    // Raised after the list is filled, so a handler sees the new path together with its rows.
    // Refresh comes through here as well and raises it without a change of folder.
    OnPathChanged(this);
}

void TbsCustomShellListView::NavigateIfDifferent(const TShellId& ID)
{
    if (FUpdating)
        return;
    if (!FRootFolder || !IdListsEqual(FRootFolder->AbsoluteID(), ID))
        NavigateToId(ID);
}

void TbsCustomShellListView::Back()
{
    if (!FRootFolder)
        return;
    // A copy is shortened, since the root folder still needs its own id for the comparison in
    // NavigateToId.
    TShellId id = FRootFolder->AbsoluteID();
    IdListDropLast(id);
    NavigateToId(id);
}

void TbsCustomShellListView::Refresh()
{
    if (!FRootFolder)
        return;
    const int selected = ItemIndex();
    ClearSelection();
    // Copied because the root folder that holds the id is freed two steps further on.
    const TShellId id = FRootFolder->AbsoluteID();
    ReleaseFolders();
    FreeAndNil(FRootFolder);
    NavigateToId(id);
    // The selection returns by position, not by name: if row 4 was selected and a file now sorts
    // in above it, row 4 holds its former neighbour. A position past the new end is dropped.
    if (selected >= 0 && selected < Items()->Count())
        SetItemIndex(selected);
}

TbsShellFolder* TbsCustomShellListView::SelectedFolder() { return FolderAt(ItemIndex()); }

std::string TbsCustomShellListView::GetSelectedFile()
{
    TbsShellFolder* folder = SelectedFolder();
    return folder && !folder->IsFolder() ? folder->FullObjectName() : std::string();
}

void TbsCustomShellListView::GetSelectedFiles(TStrings* AFiles)
{
    AFiles->Clear();
    // The row itself answers whether it is a folder, so items are made just for the selected
    // files.
    for (int i = 0; i < int(FRows.size()); ++i)
        if (IsSelected(i) && !FRows[size_t(i)].IsFolder())
            AFiles->Add(FolderAt(i)->FullObjectName());
}

void TbsCustomShellListView::DblClick()
{
    // The id passed on lives inside an item that navigation frees; NavigateToId works on its own
    // copy for this reason.
    if (FAutoNavigate)
        if (TbsShellFolder* folder = SelectedFolder(); folder && folder->IsFolder())
            NavigateToId(folder->AbsoluteID());
    TbsSkinCustomListView::DblClick();
}

void TbsCustomShellListView::KeyDown(WORD& Key, TShiftState Shift)
{
    TbsSkinCustomListView::KeyDown(Key, Shift);
    if (!FAutoNavigate)
        return;
    switch (Key) {
    case VK_BACK:
        // While a label is being edited, Backspace belongs to the edit box and is left as it is.
        if (!IsEditing()) {
            Back();
            Key = 0;
        }
        break;
    case VK_RETURN:
        if (Shift & ssAlt) {
            // The same window as the context menu's Properties.
            if (TbsShellFolder* folder = SelectedFolder())
                RunShellVerb(this, folder, "properties");
            // Setting the key to 0 marks it as used. Alt+Enter is used up even with no row
            // selected, whereas plain Enter on a file is left for others.
            Key = 0;
        } else if (TbsShellFolder* folder = SelectedFolder(); folder && folder->IsFolder()) {
            NavigateToId(folder->AbsoluteID());
            Key = 0;
        }
        break;
    case VK_F5:
        Refresh();
        Key = 0;
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Columns and sorting

void TbsCustomShellListView::SetViewStyle(TViewStyle Value)
{
    TbsSkinCustomListView::SetViewStyle(Value);
    if (Value == vsReport)
        BuildColumns();
}

void TbsCustomShellListView::AddStandardColumns(int Count)
{
    TbsResourceStrData* texts = SkinData() ? SkinData()->ResourceStrData() : nullptr;
    const int x = Canvas()->TextWidth("X");
    // Stops at the end of the table even if more columns are asked for. With an "X" 8 pixels wide,
    // the name column becomes 25 * 8 = 200 pixels wide.
    for (int i = 0; i < Count && i < 4; ++i) {
        const TStandardColumn& s = StandardColumns[i];
        TListColumn* column = Columns()->Add();
        column->SetCaption(texts ? texts->GetResStr(s.Key) : std::string(s.Caption));
        column->SetAlignment(s.Alignment);
        column->SetWidth(s.Width * x);
    }
}

void TbsCustomShellListView::BuildColumns()
{
    if (!FRootFolder || !FRootFolder->ShellFolder())
        return;
    Columns()->BeginUpdate();
    // The update has to be ended on failure too, or the columns would stay locked; the exception
    // then goes on to the caller.
    try {
        Columns()->Clear();
        FRootFolder->SetViewHandle(HandleAllocated() ? Handle() : 0);
        // AddStandardColumns measures "X" on this canvas, so the list's font must be set first for
        // the widths to fit it.
        Canvas()->Font()->Assign(Font());
        // Size, type and date apply to file-system folders; elsewhere the name column stands
        // alone. ColClick relies on this number.
        AddStandardColumns((FRootFolder->Properties() & fpFileSystem) ? 4 : 1);
    } catch (...) {
        Columns()->EndUpdate();
        throw;
    }
    Columns()->EndUpdate();
}

void TbsCustomShellListView::ColClick(TListColumn* Column)
{
    TbsSkinCustomListView::ColClick(Column);
    // With fewer than four columns there are no file details to sort by, so just the name column
    // reacts.
    if (!Column || (Columns()->Count() < 4 && Column->Index() != 0))
        return;
    FOldSortColumn = FSortColumn;
    FSortColumn = Column->Index();
    // A second click on the same column turns the direction round, and another column starts
    // ascending: Size, Size, Type gives ascending, descending, ascending.
    FSortDirection = FSortColumn == FOldSortColumn ? !FSortDirection : false;
    TListSortContext ctx{true, FRootFolder, FSortColumn, FSortDirection};
    TItemsUpdate update(Items());
    // Can raise when a file has gone since the list was read; FRows then keeps its previous order,
    // and the update guard still ends the suspension.
    SortListEntries(FRows, FRootFolder, ctx);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------------------
// Renaming

void TbsCustomShellListView::BeginRename()
{
    if (ItemIndex() >= 0)
        EditIndex(ItemIndex());
}

void TbsCustomShellListView::Edit(const TLVItem& Item)
{
    // The text is null when the user cancels the edit, and nothing is renamed then.
    if (Item.iItem < 0 || Item.iItem >= int(FRows.size()) || !Item.pszText)
        return;
    // A failed rename raises here, so neither the row nor the tree is redrawn with a name that was
    // not accepted.
    RenameShellItem(this, FolderAt(Item.iItem), Item.pszText);
    if (HandleAllocated())
    {
        const TRect r = ItemDisplayRect(Item.iItem, drBounds);
        InvalidateRect(Handle(), &r, TRUE);
    }
    if (FTreeView && FTreeView->Selected())
        FTreeView->Refresh(FTreeView->Selected());
}

// ---------------------------------------------------------------------------------------------------------
// Links and watching

void TbsCustomShellListView::SetShellTreeView(TbsCustomShellTreeView* Value)
{
    // The partner's FListView member is handed over as the other end of the link, along with the
    // root of this list.
    LinkShellPartner(this, FTreeView, Value, &TbsCustomShellTreeView::FListView, FRoot);
}

void TbsCustomShellListView::SetShellComboBox(TbsCustomShellComboBox* Value)
{
    LinkShellPartner(this, FComboBox, Value, &TbsCustomShellComboBox::FListView, FRoot);
}

void TbsCustomShellListView::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinCustomListView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A linked view or the watcher can be freed before the list. Dropping the pointer here keeps
    // later calls such as SyncLinkedViews from reaching a dead object.
    if (AComponent == FTreeView)
        FTreeView = nullptr;
    else if (AComponent == FComboBox)
        FComboBox = nullptr;
    else if (AComponent == FNotifier)
        FNotifier = nullptr;
}

void TbsCustomShellListView::SetAutoRefresh(bool Value)
{
    // The folder's path is supplied as a function, so it is read from the root folder current at
    // the time of the call, and is empty when there is none. Refresh is handed over as the method
    // to run on a change.
    SetShellAutoRefresh(
        this, FAutoRefresh, FNotifier, Value,
        [this] { return FRootFolder ? FRootFolder->FullObjectName() : std::string(); },
        TThreadMethod(this, &TbsCustomShellListView::Refresh));
}

// ---------------------------------------------------------------------------------------------------------
// Window and loading

void TbsCustomShellListView::CreateWnd()
{
    // The base class comes first because the image lists are sent to the window it creates.
    TbsSkinCustomListView::CreateWnd();
    if (TCustomImageList* small = TShellNamespace::SystemImageList(false))
        SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(small->Handle()));
    if (TCustomImageList* large = TShellNamespace::SystemImageList(true))
        SendMessage(Handle(), LVM_SETIMAGELIST, LVSIL_NORMAL, LPARAM(large->Handle()));
    // A window can be created again during the list's life. The root is loaded just once, so the
    // list returns to the folder the user had reached and not to its initial root.
    if (!FRootLoaded)
        LoadRootFolder();
    ApplyRoot();
}

void TbsCustomShellListView::DestroyWnd()
{
    // The rows go while the window still exists, since their count is reset through it. The root
    // folder stays, and CreateWnd fills the list from it again.
    ReleaseFolders();
    TbsSkinCustomListView::DestroyWnd();
}

void TbsCustomShellListView::Loaded()
{
    TbsSkinCustomListView::Loaded();
    FillFromFolder();
    // Hands the stored value over again now that loading is finished and the folder's path can be
    // given.
    SetAutoRefresh(FAutoRefresh);
}

// ---------------------------------------------------------------------------------------------------------
// Verbs

void TbsCustomShellListView::DoContextPopup(TPoint MousePos, bool& Handled)
{
    if (FAutoContext && SelectedFolder()) {
        Handled = true;
        // Set before the call so that a verb run while the menu is being shown already finds it.
        // The result of the call then decides whether the flag stays set until MenuDone.
        FInMenu = true;
        FInMenu = ShowShellContextMenu(this, SelectedFolder(), MousePos.X, MousePos.Y, [this] { MenuDone(); });
        return;
    }
    TbsSkinCustomListView::DoContextPopup(MousePos, Handled);
}

void TbsCustomShellListView::MenuDone()
{
    // Whatever was chosen, the list is read again once; a rename edits the label of the row read anew.
    FInMenu = false;
    // Comes before the rename, because reading the list again would discard a label edit already
    // begun.
    Refresh();
    if (FRenamePending) {
        FRenamePending = false;
        BeginRename();
    }
}

void TbsCustomShellListView::ExecuteCommand(const std::string& Verb, bool& Handled)
{
    if (SameText(Verb, "rename")) {
        // The rename is just noted here and begun by MenuDone. Handled keeps RunShellVerb from
        // looking for an action of its own.
        FRenamePending = SelectedFolder() != nullptr;
        Handled = true;
    } else if (SameText(Verb, "delete")) {
        TbsShellFolder* folder = SelectedFolder();
        // The path is noted before the item goes, since CommandCompleted can no longer ask for it.
        // Handled stays as it was, so RunShellVerb does the deletion.
        FTrashing = folder ? folder->FullObjectName() : std::string();
    }
}

void TbsCustomShellListView::CommandCompleted(const std::string& Verb, bool Succeeded)
{
    if (SameText(Verb, "delete")) {
        // The path is taken out and the member cleared before the handler runs, so a deletion
        // started from inside the handler can note its own path.
        const std::string trashed = std::move(FTrashing);
        FTrashing.clear();
        if (Succeeded && !trashed.empty() && OnTrashed.Assigned()) {
            // The handler may free the list; the guard, a local object, tells whether members may
            // still be used afterwards.
            TComponentGuard alive(this);
            OnTrashed(this, trashed);
            if (!alive.Alive())
                return;
        }
    }
    // From the menu the list is read again when the menu is done; otherwise a deletion reads it now.
    if (Succeeded && !FInMenu && (SameText(Verb, "delete") || SameText(Verb, "paste")))
        Refresh();
}
