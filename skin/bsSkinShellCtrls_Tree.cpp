// The folder tree: its root node, children read at the first expansion, selection kept in step with the
// linked list and combo, refreshing a subtree, renaming by the label editor and its verbs.
#include "bsSkinShellCtrls_Views.h"

// The notifier made here is replaced whenever SetAutoRefresh runs outside loading, so FNotifier
// may be null or another object later on.
TbsCustomShellTreeView::TbsCustomShellTreeView(TComponent* AOwner) : TbsSkinCustomTreeView(AOwner)
{
    FNotifier = new TbsShellChangeNotifier(this);
    FImages = TShellNamespace::SystemImageList(false);
    SetShowRoot(false);
    SetRightClickSelect(true);
}

TbsCustomShellTreeView::~TbsCustomShellTreeView() = default;

// The nodes are cleared here rather than in the destructor because the overrides of this class,
// Delete among them, are no longer reached once the base destructor runs.
void TbsCustomShellTreeView::BeforeDestruction()
{
    {
        TFlagGuard clearing(FClearing);
        ClearNodes();
    }
    FreeAndNil(FRootFolder);
    TbsSkinCustomTreeView::BeforeDestruction();
}

// Each node's Data holds the folder object that the node owns. Null comes back for no node and for
// a node whose folder was already detached, so callers test the result.
TbsShellFolder* TbsCustomShellTreeView::NodeFolder(TTreeNode* Node)
{
    return Node ? static_cast<TbsShellFolder*>(Node->Data()) : nullptr;
}

TbsShellFolder* TbsCustomShellTreeView::SelectedFolder() const { return NodeFolder(Selected()); }

// ---------------------------------------------------------------------------------------------------------
// Root and nodes

void TbsCustomShellTreeView::SetRoot(const TRoot& Value)
{
    // An equal root leaves the tree, its selection and its expanded nodes alone. For a new one the
    // previous root is kept, since CreateRootFolder takes both.
    if (SameRoot(Value, FRoot))
        return;
    FOldRoot = FRoot;
    FRoot = Value;
    ApplyRoot();
}

// Changing the types rebuilds the tree from the root, so the selection returns to the root node.
void TbsCustomShellTreeView::SetObjectTypes(TShellObjectTypes Value)
{
    FObjectTypes = Value;
    ApplyRoot();
}

void TbsCustomShellTreeView::ApplyRoot()
{
    // While FUpdating is set, a new root or new object types are only stored and the nodes are not
    // rebuilt. This ends any call that comes back here from the list view's SetRoot below.
    if (FUpdating)
        return;
    TFlagGuard updating(FUpdating);
    BuildRootNode();
    if (FListView)
        FListView->SetRoot(FRoot);
}

// The indexes refer to the system image list, so callers that load nodes do this only when shell
// images are in use and no Images list is assigned.
void TbsCustomShellTreeView::SetNodeImages(TTreeNode* Node, TbsShellFolder* Folder)
{
    TShellNamespace& ns = ShellNamespace();
    Node->SetImageIndex(ns.IconIndex(Folder->AbsoluteID(), false, false));
    Node->SetSelectedIndex(ns.IconIndex(Folder->AbsoluteID(), false, true));
}

void TbsCustomShellTreeView::BuildRootNode()
{
    // During streaming the properties are not complete yet; Loaded builds the root afterwards.
    if (ComponentState() & csLoading)
        return;
    std::string error;
    try {
        FRootFolder = CreateRootFolder(FRootFolder, FOldRoot, FRoot);
    } catch (const Exception& e) {
        // The failure is held back so that a root folder still at hand gets its node first; it is
        // raised again at the end with the same message.
        error = e.Message();
    }
    if (FRootFolder) {
        // Adding the first node can create the window, and CreateWnd would then build the root a
        // second time. FLoadingRoot makes it stop before that.
        TFlagGuard loading(FLoadingRoot);
        if (Items()->Count() > 0)
            ClearNodes();
        TTreeNode* node = Items()->Add(nullptr, "");
        // The node gets a folder object of its own with the same id. Clearing the nodes frees that
        // one and leaves FRootFolder valid.
        auto* folder = new TbsShellFolder(nullptr, FRootFolder->AbsoluteID(), FRootFolder->ShellFolder());
        node->SetData(folder);
        node->SetText(folder->ShownName(SkinData()));
        if (FUseShellImages && !Images())
            SetNodeImages(node, folder);
        node->SetHasChildren(folder->SubFolders());
        // Expanding goes through CanExpand, which reads the first level of children now.
        node->Expand(false);
        node->SetSelected(true);
    }
    if (!error.empty())
        throw Exception(error);
}

void TbsCustomShellTreeView::ChangeSkinData()
{
    TbsSkinCustomTreeView::ChangeSkinData();
    // The nodes of the namespace's own folders take the new skin's names.
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
        if (TbsShellFolder* folder = NodeFolder(n)) {
            const std::string name = folder->ShownName(SkinData());
            if (name != n->Text())
                n->SetText(name);
        }
}

void TbsCustomShellTreeView::SetupNode(TTreeNode* Node, const TShellChild& Child, TTreeNode* ParentNode)
{
    const bool sf = (Child.Attributes & SFGAO_FOLDER) != 0;
    auto* folder = new TbsShellFolder(NodeFolder(ParentNode), {Child.Name}, sf, Child.Attributes);
    Node->SetData(folder);
    Node->SetText(folder->ShownName(SkinData()));
    if (FUseShellImages && !Images())
        SetNodeImages(Node, folder);
    if (Node->SelectedIndex() == 0)
        Node->SetSelectedIndex(Node->ImageIndex());
    // SubFolders speaks of folders only. When files are shown as well, a folder holding nothing
    // but files must be expandable too, so its contents are enumerated; this costs one enumeration
    // for each child folder.
    bool children = folder->SubFolders();
    if ((FObjectTypes & otNonFolders) && sf)
        children = !ShellNamespace().Enum(folder->AbsoluteID(), ObjectTypesToEnumFlags(FObjectTypes)).empty();
    Node->SetHasChildren(children);
    // The handler sees the finished node's folder and may refuse it. The node is then deleted, and
    // its folder is freed through Delete, so neither may be used after this call.
    bool canAdd = true;
    if (OnAddFolder.Assigned())
        OnAddFolder(this, folder, canAdd);
    if (!canAdd)
        Node->Delete();
}

void TbsCustomShellTreeView::LoadChildNodes(TTreeNode* Node)
{
    // A node whose folder has no ShellFolder gets no children. EndUpdate runs on both ways out,
    // since a missed one would leave the tree's painting suspended.
    THourGlass hourGlass;
    Items()->BeginUpdate();
    try {
        TbsShellFolder* folder = NodeFolder(Node);
        if (folder && folder->ShellFolder()) {
            std::vector<TShellChild> children =
                ShellNamespace().EnumChildren(folder->AbsoluteID(), ObjectTypesToEnumFlags(FObjectTypes));
            SortShellChildren(folder->AbsoluteID(), children);
            for (const TShellChild& c : children)
                SetupNode(Items()->AddChild(Node, ""), c, Node);
        }
    } catch (...) {
        Items()->EndUpdate();
        throw;
    }
    Items()->EndUpdate();
}

bool TbsCustomShellTreeView::CanExpand(TTreeNode* Node)
{
    const bool allow = TbsSkinCustomTreeView::CanExpand(Node);
    if (allow) {
        TbsShellFolder* folder = NodeFolder(Node);
        if (folder && folder->IsFolder()) {
            // Children are read once, at the first expansion: a node that says it has children but
            // holds none yet is the one still to load. Later expansions reuse the nodes until
            // Refresh.
            if (Node->HasChildren() && Node->Count() == 0)
                LoadChildNodes(Node);
        } else if (folder)
            folder->ExecuteDefault();
    }
    // The expand mark now follows what was really loaded, so a folder that turned out to be empty
    // loses it.
    Node->SetHasChildren(Node->Count() > 0);
    return allow;
}

void TbsCustomShellTreeView::Delete(TTreeNode* Node)
{
    if (TbsShellFolder* folder = NodeFolder(Node)) {
        // Data is cleared before the folder is freed, so NodeFolder can't return a freed object
        // while the node is still being removed.
        Node->SetData(nullptr);
        folder->Free();
    }
    TbsSkinCustomTreeView::Delete(Node);
}

void TbsCustomShellTreeView::ClearNodes()
{
    // Selection changes caused by the removal must not reach the linked views or the watcher;
    // CanChange returns early while this is set.
    TFlagGuard clearing(FClearing);
    Items()->BeginUpdate();
    try {
        // All folders are detached and freed first, so Delete finds null data when Clear removes
        // the nodes and frees nothing twice.
        for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext())
            if (TbsShellFolder* folder = NodeFolder(n)) {
                n->SetData(nullptr);
                folder->Free();
            }
        Items()->Clear();
    } catch (...) {
        Items()->EndUpdate();
        throw;
    }
    Items()->EndUpdate();
}

// ---------------------------------------------------------------------------------------------------------
// Finding and selecting

TTreeNode* TbsCustomShellTreeView::FindNodeById(const TShellId& ID, TTreeNode* StartNode)
{
    if (!StartNode)
        return nullptr;
    // GetNext walks parents before their children, so the subtree ends at the first node whose
    // level is not deeper than the start's. Only nodes already loaded are found; nothing is
    // expanded here.
    const int level = StartNode->Level();
    for (TTreeNode* n = StartNode; n && (n == StartNode || n->Level() > level); n = n->GetNext())
        if (TbsShellFolder* folder = NodeFolder(n); folder && IdListsEqual(folder->AbsoluteID(), ID))
            return n;
    return nullptr;
}

void TbsCustomShellTreeView::SelectById(const TShellId& ID)
{
    if ((ComponentState() & csLoading) || FUpdating)
        return;
    // Selecting the item already selected does nothing, which also ends the round trip when a
    // linked view reports the same folder back.
    if (TbsShellFolder* sel = SelectedFolder(); sel && IdListsEqual(sel->AbsoluteID(), ID))
        return;
    TFlagGuard updating(FUpdating);
    Items()->BeginUpdate();
    try {
        TTreeNode* n = Items()->GetFirstNode();
        // Each ancestor found is expanded, which loads the level where the next one is searched.
        // Ancestors above the tree's root are not found and are skipped: with the root at /home,
        // the id of /home/a/b passes over / and goes on from /home to a.
        for (const TShellId& ancestor : IdListAncestors(ID))
            if (TTreeNode* found = FindNodeById(ancestor, n)) {
                found->Expand(false);
                n = found;
            }
        // If the item is not found, target is null and the selection is cleared; the linked views
        // then stay where they are.
        TTreeNode* target = FindNodeById(ID, n);
        SetSelected(target);
        if (target) {
            // The id is copied, so it stays valid whatever the partners' navigation does to this
            // tree's nodes.
            const TShellId id = NodeFolder(target)->AbsoluteID();
            if (FListView)
                FListView->NavigateIfDifferent(id);
            if (FComboBox)
                FComboBox->SelectIfDifferent(id);
        }
    } catch (...) {
        Items()->EndUpdate();
        throw;
    }
    Items()->EndUpdate();
}

std::string TbsCustomShellTreeView::Path()
{
    TbsShellFolder* folder = SelectedFolder();
    return folder ? folder->PathName() : std::string();
}

void TbsCustomShellTreeView::SetPath(const std::string& Value)
{
    // The path is stored before it is parsed, so it remains in FPath when parsing raises;
    // CreateWnd counts on that kind of leftover and drops it.
    FPath = Value;
    const TShellId id = ParsePathOrRaise(Value, false);
    SelectById(id);
    if (TTreeNode* node = Selected()) {
        node->Expand(false);
        // SelectById works with FUpdating set, so CanChange did nothing during it. This call does
        // that work now, above all pointing the watcher at the new node.
        CanChange(node);
    }
    FPath = Value;
}

void TbsCustomShellTreeView::ExpandMyComputer()
{
    SelectById({"Computer"});
    if (TTreeNode* node = Selected())
        node->Expand(false);
}

bool TbsCustomShellTreeView::CanChange(TTreeNode* Node)
{
    const bool result = TbsSkinCustomTreeView::CanChange(Node);
    // Changes made by SelectById, Refresh or clearing stop here, as those methods deal with the
    // partners themselves or must not touch them.
    if (!result || FUpdating || FClearing || !Node || (ComponentState() & csDestroying))
        return result;
    TbsShellFolder* folder = NodeFolder(Node);
    // For an item that is not a folder the partners show the folder containing it: selecting
    // /a/x.txt takes them to /a.
    if (folder && !folder->IsFolder())
        folder = folder->Parent();
    if (!folder)
        return result;
    const TShellId id = folder->AbsoluteID();
    // Turning the watcher off overwrites FAutoRefresh, so its value is saved first. No change is
    // reported while the partners navigate.
    const bool saved = FAutoRefresh;
    SetAutoRefresh(false);
    {
        TFlagGuard updating(FUpdating);
        if (FComboBox)
            FComboBox->SelectIfDifferent(id);
        if (FListView)
            FListView->NavigateIfDifferent(id);
    }
    // SetAutoRefresh reads this node only during the call, to choose the watched folder. It is
    // reset on both ways out because the node may be deleted later.
    FNodeToMonitor = Node;
    try {
        SetAutoRefresh(saved);
    } catch (...) {
        FNodeToMonitor = nullptr;
        throw;
    }
    FNodeToMonitor = nullptr;
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Refreshing and renaming

void TbsCustomShellTreeView::Refresh(TTreeNode* Node)
{
    TbsShellFolder* folder = NodeFolder(Node);
    if (!folder || !folder->ShellFolder())
        return;
    // The ids are copied because the folder objects they come from may belong to nodes deleted
    // below.
    std::unique_ptr<TShellId> top, selected;
    if (TbsShellFolder* f = NodeFolder(TopItem()))
        top = std::make_unique<TShellId>(f->AbsoluteID());
    if (TbsShellFolder* f = SelectedFolder())
        selected = std::make_unique<TShellId>(f->AbsoluteID());
    THourGlass hourGlass;
    TFlagGuard updating(FUpdating);
    Items()->BeginUpdate();
    try {
        TTreeNode* parentNode = Node->Parent();
        // The new node is inserted beside the old one and filled while the old one still exists,
        // so the old subtree can be compared with it before it goes.
        TTreeNode* newNode = Items()->Insert(Node, "");
        auto* copy = new TbsShellFolder(NodeFolder(parentNode), folder->RelativeID(), folder->ShellFolder());
        newNode->SetData(copy);
        LoadChildNodes(newNode);
        SetNodeImages(newNode, copy);
        newNode->SetHasChildren(copy->SubFolders());
        newNode->SetText(copy->ShownName(SkinData()));
        // What was expanded below the old node is expanded below the new one.
        const int level = Node->Level();
        // The walk meets parents before children, so expanding a counterpart loads the level in
        // which the next one is searched. With a and a/b expanded, a comes first and its children
        // then include the new b. Items that no longer exist have no counterpart and are passed
        // over.
        for (TTreeNode* n = Node; n && (n == Node || n->Level() > level); n = n->GetNext())
            if (n->Expanded())
                if (TbsShellFolder* f = NodeFolder(n))
                    if (TTreeNode* counterpart = FindNodeById(f->AbsoluteID(), newNode))
                        counterpart->Expand(false);
        {
            TFlagGuard clearing(FClearing);
            // This frees the old node and its folder, so Node and folder must not be used from
            // here on. Callers holding the node passed in must look it up again.
            Node->Delete();
        }
        // If the selected item has vanished, nothing is selected afterwards.
        if (selected)
            SetSelected(FindNodeById(*selected, Items()->GetFirstNode()));
        if (top)
            if (TTreeNode* t = FindNodeById(*top, Items()->GetFirstNode()))
                SetTopItem(t);
    } catch (...) {
        Items()->EndUpdate();
        throw;
    }
    Items()->EndUpdate();
}

void TbsCustomShellTreeView::RefreshSelected()
{
    if (TTreeNode* node = Selected())
        Refresh(node);
}

void TbsCustomShellTreeView::Edit(const TTVItem& Item)
{
    // The tree view control passes a null text when the edit was cancelled.
    if (!Item.pszText)
        return;
    std::string s = Item.pszText;
    auto* node = static_cast<TTreeNode*>(Item.hItem);
    // The handler may free this control; no member may be touched unless the guard still reports
    // it alive.
    TComponentGuard guard(this);
    OnEdited(this, node, s);
    if (!guard.Alive())
        return;
    if (TbsShellFolder* folder = NodeFolder(node); folder && RenameShellItem(this, folder, s))
        node->SetText(s);
    // Comes last because refreshing the parent replaces all its child nodes, this one included.
    // The root node has no parent and is not refreshed.
    if (node && node->Parent())
        Refresh(node->Parent());
}

// ---------------------------------------------------------------------------------------------------------
// Images, links, watching

HIMAGELIST TbsCustomShellTreeView::ImageListChoice() const
{
    // An assigned Images list wins over the shell's; with neither, the zero handle removes the
    // images.
    if (Images())
        return Images()->Handle();
    return FUseShellImages && FImages ? FImages->Handle() : HIMAGELIST(0);
}

void TbsCustomShellTreeView::SetUseShellImages(bool Value)
{
    FUseShellImages = Value;
    if (HandleAllocated())
        SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(ImageListChoice()));
}

void TbsCustomShellTreeView::WndProc(TMessage& Message)
{
    // Whoever sets an image list, the view shows its own choice.
    if (Message.Msg == TVM_SETIMAGELIST && Message.WParam == TVSIL_NORMAL && !FImageListChanging) {
        TFlagGuard changing(FImageListChanging);
        Message.Result = SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, LPARAM(ImageListChoice()));
        return;
    }
    TbsSkinCustomTreeView::WndProc(Message);
}

void TbsCustomShellTreeView::GetImageIndex(TTreeNode* Node)
{
    // With shell images the indexes set by SetNodeImages stand, so the inherited lookup is
    // skipped.
    if (Images())
        TbsSkinCustomTreeView::GetImageIndex(Node);
}

void TbsCustomShellTreeView::GetSelectedIndex(TTreeNode* Node)
{
    if (Images())
        TbsSkinCustomTreeView::GetSelectedIndex(Node);
}

void TbsCustomShellTreeView::SetShellListView(TbsCustomShellListView* Value)
{
    LinkShellPartner(this, FListView, Value, &TbsCustomShellListView::FTreeView, FRoot);
}

void TbsCustomShellTreeView::SetShellComboBox(TbsCustomShellComboBox* Value)
{
    LinkShellPartner(this, FComboBox, Value, &TbsCustomShellComboBox::FTreeView, FRoot);
}

void TbsCustomShellTreeView::Notification(TComponent* AComponent, TOperation Operation)
{
    // Partners can be freed in any order; clearing the pointers here keeps later calls from
    // reaching freed objects.
    TbsSkinCustomTreeView::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FListView)
        FListView = nullptr;
    else if (AComponent == FComboBox)
        FComboBox = nullptr;
    else if (AComponent == FNotifier)
        FNotifier = nullptr;
}

void TbsCustomShellTreeView::SetAutoRefresh(bool Value)
{
    // The watched folder is the monitored node's, else the root.
    auto root = [this] {
        // The folder is worked out while the new watcher is being set up, so a later change of
        // selection does not move it by itself; CanChange sets it up again.
        TbsShellFolder* folder = FNodeToMonitor ? NodeFolder(FNodeToMonitor) : FRootFolder;
        return folder ? folder->FullObjectName() : std::string();
    };
    SetShellAutoRefresh(this, FAutoRefresh, FNotifier, Value, root,
                        TThreadMethod(this, &TbsCustomShellTreeView::RefreshSelected));
}

// ---------------------------------------------------------------------------------------------------------
// Window and loading

void TbsCustomShellTreeView::CreateWnd()
{
    TbsSkinCustomTreeView::CreateWnd();
    // Nodes left from before the window existed are removed and built anew below.
    if (Items()->Count() > 0)
        ClearNodes();
    // A new window has no image list yet, so the current choice is sent again.
    if (!Images())
        SetUseShellImages(FUseShellImages);
    if (FLoadingRoot)
        return;
    BuildRootNode();
    if (!FPath.empty()) {
        // A path kept from before that no longer names anything is dropped.
        try {
            SetPath(FPath);
        } catch (const EInvalidPath&) {
            FPath.clear();
        }
    }
}

void TbsCustomShellTreeView::DestroyWnd()
{
    // The nodes go while the window still exists; CreateWnd builds them again and restores the
    // path last set.
    ClearNodes();
    TbsSkinCustomTreeView::DestroyWnd();
}

void TbsCustomShellTreeView::Loaded()
{
    TbsSkinCustomTreeView::Loaded();
    BuildRootNode();
}

// ---------------------------------------------------------------------------------------------------------
// Verbs

void TbsCustomShellTreeView::DoContextPopup(TPoint MousePos, bool& Handled)
{
    // The control's own popup menu comes before the shell's when it opens by itself. With nothing
    // selected, the shell's branch shows no menu.
    if (FAutoContext && (!PopupMenu() || !PopupMenu()->AutoPopup())) {
        if (TbsShellFolder* folder = SelectedFolder())
            ShowShellContextMenu(this, folder, MousePos.X, MousePos.Y);
        return;
    }
    TbsSkinCustomTreeView::DoContextPopup(MousePos, Handled);
}

void TbsCustomShellTreeView::ExecuteCommand(const std::string& Verb, bool& Handled)
{
    // Renaming is done with the label editor, whose result arrives in Edit. For other verbs
    // Handled stays as the caller set it.
    if (SameText(Verb, "rename") && Selected()) {
        Selected()->EditText();
        Handled = true;
    }
}

void TbsCustomShellTreeView::CommandCompleted(const std::string& Verb, bool Succeeded)
{
    TTreeNode* node = Selected();
    if (!Succeeded || !node)
        return;
    // What was pasted into the selected folder shows among its children.
    if (SameText(Verb, "paste")) {
        // Refresh replaces the node, so nothing may use it after this.
        Refresh(node);
        return;
    }
    if (SameText(Verb, "delete")) {
        TbsShellFolder* folder = NodeFolder(node);
        // The node goes once nothing but a folder is left at its path.
        if (folder && !FileExists(folder->PathName())) {
            // Detaching the folder first keeps Delete from freeing it along with the node; it is
            // freed once, below.
            node->SetData(nullptr);
            node->Delete();
            folder->Free();
        }
    }
}
