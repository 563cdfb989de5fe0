// bsSkinShellCtrls: the shell views of the skin set and what they share. The item model (identifier lists,
// TbsShellFolder, roots) stands on the file-system namespace of the platform; the change notifier watches a
// folder on a thread of its own and reports on the UI thread; the context menu offers the item's verbs. The
// folder tree, the file list with its columns and sorting and the location combo follow below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "DirectoryWatch.h"
#include "Exceptions.h"
#include "GdiTypes.h"
#include "Method.h"
#include "ShellNamespace.h"
#include "SyncObjs.h"
#include "SysUtils.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinMenus.h"

class TbsShellFolder;
class TbsShellChangeThread;
class TControl;
class TForm;

// ---------------------------------------------------------------------------------------------------------
// The namespace the views show

// The namespace of this process, made on first use from the environment ($HOME, the XDG folders) and the
// mount table; ShellControlsShutdown drops it, so the next use reads the environment again.
TShellNamespace& ShellNamespace();
// The mount table the namespace reads ("/proc/self/mounts" until set); the namespace is made anew.
void SetShellMountsFile(const std::string& File);
// Frees the desktop item and the namespace (the end of the unit's life; tests start afresh with it).
void ShellControlsShutdown();

// The unit's exception for path and detail errors.
DECLARE_EXCEPTION(EInvalidPath, Exception);

// ---------------------------------------------------------------------------------------------------------
// Identifier lists. An id leads from the desktop ([]) to an item, one component per level; a relative id
// leads from a parent to its child. Copies are values: nothing is allocated or released by hand.

int IdListItemCount(const TShellId& List);
TShellId IdListClone(const TShellId& List);
// The first list followed by the second.
TShellId IdListJoin(const TShellId& First, const TShellId& Second);
// Ends the list before its last item (an empty list stays empty).
void IdListDropLast(TShellId& List);
// A one-item list of the last item ([] for the desktop).
TShellId IdListLastItem(const TShellId& List);
// The proper prefixes of an absolute list, shortest (the desktop) first; none for the desktop itself.
std::vector<TShellId> IdListAncestors(const TShellId& Absolute);
TShellId NewDesktopIdList();
// The same item by the namespace's comparison.
bool IdListsEqual(const TShellId& A, const TShellId& B);

// ---------------------------------------------------------------------------------------------------------
// Kinds, capabilities and properties

// What a view enumerates (a set: combine with |). Shifted left by five they are the enumeration flags.
enum TShellObjectType : uint8_t { otFolders = 1, otNonFolders = 2, otHidden = 4 };
using TShellObjectTypes = uint8_t;
uint32_t ObjectTypesToEnumFlags(TShellObjectTypes Types);

enum TbsShellFolderCapability : uint8_t {
    fcCanCopy = 1, fcCanDelete = 2, fcCanLink = 4, fcCanMove = 8, fcCanRename = 16, fcDropTarget = 32,
    fcHasPropSheet = 64
};
using TbsShellFolderCapabilities = uint8_t;

enum TbsShellFolderProperty : uint8_t {
    fpCut = 1, fpIsLink = 2, fpReadOnly = 4, fpShared = 8, fpFileSystem = 16, fpFileSystemAncestor = 32,
    fpRemovable = 64, fpValidate = 128
};
using TbsShellFolderProperties = uint8_t;

TbsShellFolderCapabilities CapabilitiesOfAttributes(uint32_t Attributes);
TbsShellFolderProperties PropertiesOfAttributes(uint32_t Attributes);

// A view's root: a TRootFolder name (any letter case) or an absolute path.
using TRoot = std::string;
// The TRootFolder a text names (letter case ignored), -1 for none.
int RootFolderKind(const std::string& Text);
bool HasFlag(uint32_t Flag, uint32_t Mask);

// The views' veto on every item they are about to add.
using TAddFolderEvent = TMethod<void(TObject* Sender, TbsShellFolder* AFolder, bool& CanAdd)>;
// An item of a view is gone from where it was: its path.
using TbsShellPathEvent = TMethod<void(TObject* Sender, const std::string& Path)>;

// ---------------------------------------------------------------------------------------------------------
// One item of the namespace with its parent. Items made for a view live as long as the view shows them;
// an item's parent outlives it (the desktop item lives until ShellControlsShutdown).

class TbsShellFolder : public TObject {
    DECLARE_CLASS(TbsShellFolder, TObject)
public:
    // ID relative to AParent (the desktop item when AParent is null); SF: the item binds as a folder.
    TbsShellFolder(TbsShellFolder* AParent, const TShellId& ID, bool SF);
    // The same with the attribute bits an enumeration read (kept until the item is made anew).
    TbsShellFolder(TbsShellFolder* AParent, TShellId ID, bool SF, uint32_t Attributes);
    ~TbsShellFolder() override;

    const TShellId& RelativeID() const { return FPIDL; }
    // The parent's absolute list joined with the relative one (the relative one without a parent).
    const TShellId& AbsoluteID() const;
    TbsShellFolder* Parent() const { return FParent; }
    // Whether the item is a folder that can be listed (the folder interface of the item).
    bool ShellFolder() const { return FIShellFolder; }
    int Level() const { return FLevel; }
    HWND ViewHandle() const { return FViewHandle; }
    void SetViewHandle(HWND Value) { FViewHandle = Value; }

    // The name shown: the file name (invalid bytes as U+FFFD) or the virtual item's name.
    std::string DisplayName() const;
    // The name a view with the skin data Texts shows: the skin's text for the desktop, the computer, the
    // home folder and the file system when it has one, else DisplayName.
    std::string ShownName(TbsSkinData* Texts) const;
    // The absolute path (raw bytes); a virtual item's name.
    std::string PathName() const;
    // The absolute path; "" for a virtual item.
    std::string FullObjectName() const;
    bool IsFolder() const;
    bool SubFolders() const;
    TbsShellFolderCapabilities Capabilities() const;
    TbsShellFolderProperties Properties() const;
    // The item's attribute bits (SFGAO_), read once.
    uint32_t Attributes() const;
    // The index in the namespace's 16- or 32-pixel image list.
    int ImageIndex(bool LargeIcon) const;

    // False without fcCanRename; the text shown now renames nothing (true); a refusal raises
    // "Rename to %s failed".
    bool Rename(const std::string& NewName);
    // Opens a file with its program (started in the file's folder) or a folder; false for virtual items.
    bool ExecuteDefault();
    // Runs a verb of the item's menu: "open" opens, "delete" moves it to the trash (a refusal raises);
    // "properties" and unknown verbs do nothing here.
    void InvokeVerb(const std::string& Verb);

    // Fills the detail texts 1..ColumnCount (size, type, modified, attributes) when fewer are held; a
    // vanished item gets blank texts. Only items of a file-system folder have details.
    void LoadColumnDetails(TbsShellFolder* RootFolder, HWND AViewHandle, int ColumnCount);
    // Detail 1..n; raises "%s: Missing call to LoadColumnDetails" when none were loaded.
    std::string DetailText(int Index) const;
    int DetailCount() const { return FDetails ? int(FDetails->size()) : 0; }
    // The item is made for listing again: attributes, details and name are read anew when next asked.
    void Invalidate();

private:
    void InitLevel();
    TShellId FPIDL;
    mutable TShellId FFullPIDL;
    TbsShellFolder* FParent = nullptr;
    std::unique_ptr<std::vector<std::string>> FDetails;
    mutable std::string FDisplayName;
    HWND FViewHandle = 0;
    int FLevel = 0;
    mutable uint32_t FAttributes = 0;
    bool FIShellFolder = false;
    mutable bool FFullValid = false;
    mutable bool FAttributesRead = false;
    mutable bool FNameRead = false;
    mutable int8_t FSubFolders = -1;   // -1: not asked yet
    mutable int FIcons[2] = {-1, -1};  // small and large, -1: not asked yet
};

// Sorts the children of one folder in the namespace's order of their ids.
void SortShellChildren(const TShellId& Parent, std::vector<TShellChild>& Children);

// The desktop item every other item hangs from; made on first use.
TbsShellFolder* GlobalDesktopFolder();

// The item of an absolute list, hanging from the desktop item (its relative list is the whole list).
TbsShellFolder* CreateFolderFromIdList(const TShellId& ID);
// Resolves a view's Root text (a TRootFolder name or an existing absolute folder). On success the old
// folder is freed and the new one returned; otherwise Root is set back to OldRoot, OldFolder stays, and
// Exception "Error setting path: "%s"" is raised.
TbsShellFolder* CreateRootFolder(TbsShellFolder* OldFolder, const TRoot& OldRoot, TRoot& Root);
// The id of a path typed for a view's Path: an existing absolute path (a folder when FoldersOnly), or
// EInvalidPath "Error setting path: "%s"".
TShellId ParsePathOrRaise(const std::string& Path, bool FoldersOnly);

// ---------------------------------------------------------------------------------------------------------
// Change notifier

// The kinds of change reported (the platform's nf values).
using TNotifyFilters = uint32_t;

// The lock of every watcher's options.
TCriticalSection& ShellWatchLock();

struct TbsShellWatchLink;

// Watches one folder (optionally with its subfolders) and calls OnChange on the UI thread after each
// change; a burst of changes is one call. The watcher thread starts once OnChange is set; Root,
// WatchSubTree and NotifyFilters re-aim it while it waits. A watcher that ended by itself (a missing or
// removed folder) is forgotten: the next OnChange or option change starts a new one.
class TbsCustomShellChangeNotifier : public TComponent {
    DECLARE_CLASS(TbsCustomShellChangeNotifier, TComponent)
public:
    explicit TbsCustomShellChangeNotifier(TComponent* AOwner);
    ~TbsCustomShellChangeNotifier() override;

    TNotifyFilters NotifyFilters() const { return FFilters; }
    void SetNotifyFilters(TNotifyFilters Value);
    bool WatchSubTree() const { return FWatchSubTree; }
    void SetWatchSubTree(bool Value);
    const TRoot& Root() const { return FRoot; }
    void SetRoot(const TRoot& Value);
    const TThreadMethod& OnChange() const { return FOnChange; }
    void SetOnChange(const TThreadMethod& Value);

    // Whether a watcher thread runs now.
    bool Watching();
    // Ends the watcher: from inside its own change call without waiting (it ends when the call returns
    // and nothing queued before runs), otherwise signalled and joined while the UI thread's queue is pumped.
    void Stop();

protected:
    void BeforeDestruction() override;
    void Start();
    void Change();

private:
    void ForgetEnded();
    TNotifyFilters FFilters;
    bool FWatchSubTree = true;
    TRoot FRoot = "/";
    TbsShellChangeThread* FThread = nullptr;
    std::shared_ptr<TbsShellWatchLink> FLink;
    TThreadMethod FOnChange;
};

class TbsShellChangeNotifier : public TbsCustomShellChangeNotifier {
    DECLARE_CLASS(TbsShellChangeNotifier, TbsCustomShellChangeNotifier)
public:
    using TbsCustomShellChangeNotifier::TbsCustomShellChangeNotifier;
};

// ---------------------------------------------------------------------------------------------------------
// Verbs of an item and its context menu

// How a view takes a command of the context menu over before it runs and learns how it ended.
class IbsShellVerbSink {
public:
    virtual ~IbsShellVerbSink() = default;
    virtual void ExecuteCommand(const std::string& Verb, bool& Handled) = 0;
    virtual void CommandCompleted(const std::string& Verb, bool Succeeded) = 0;
};

// The skin whose texts the shell views of Control show: the skin of the skin form component of Control's
// form; null without one (the built-in texts then show).
TbsSkinData* ShellTextsOf(TControl* Control);
// The text Name of the skin's texts, BuiltIn when the skin has none of that name.
std::string ShellText(TbsSkinData* Texts, std::string_view Name, std::string_view BuiltIn);
// The same text as a format of Args; a skin's format that does not fit them gives way to BuiltIn's.
template <class... A>
std::string ShellFormat(TbsSkinData* Texts, std::string_view Name, std::string_view BuiltIn, const A&... Args)
{
    try {
        return Format(ShellText(Texts, Name, BuiltIn), Args...);
    } catch (const EConvertError&) {
        return Format(BuiltIn, Args...);
    }
}

struct TbsShellVerb {
    std::string Verb;      // "open", "cut", "copy", "paste", "rename", "delete", "properties"
    std::string Caption;   // the skin's text for it: "Open", "Cut", "Copy", "Paste", "Rename", "Move to Trash",
                           // "Properties" built in
};

// The verbs an item offers, in menu order: "open" for items with a path, "cut" with fcCanMove, "copy"
// with fcCanCopy, "paste" for a folder that takes files (fcDropTarget) while the clipboard holds files,
// "rename" with fcCanRename, "delete" with fcCanDelete (to the trash), "properties". Nothing for a
// virtual item. The captions are the texts of the skin Texts (SHELL_OPEN ... SHELL_PROPERTIES).
std::vector<TbsShellVerb> ShellVerbsOf(TbsShellFolder* Folder, TbsSkinData* Texts = nullptr);
// Runs a verb for a view: the view (when it is a verb sink) may take it over; otherwise "open" opens the
// item, "delete" moves it to the trash (a refusal shows "Cannot move "%s" to the Trash: %s"), "copy" and
// "cut" put the item on the clipboard as a file to be copied or moved, "paste" copies or moves the
// clipboard's files into the item's folder (PasteFiles: nothing is overwritten; moved files leave the
// clipboard; what failed is shown in one box), and "properties" shows the item's properties window; the
// view then hears whether it succeeded.
void RunShellVerb(TControl* Control, TbsShellFolder* Folder, const std::string& Verb);
// Renames Folder's item for the view Control (Folder->Rename); a refusal raises "Rename to %s failed" in the
// texts of Control's skin.
bool RenameShellItem(TControl* Control, TbsShellFolder* Folder, const std::string& NewName);
// Shows the properties of Folder's item (name, type, size, dates, permissions) in a skinned window of
// their own, in the skin of Control's form; the window frees itself when closed. Null for an item without
// a path.
TForm* ShowShellProperties(TControl* Control, TbsShellFolder* Folder);

// ---------------------------------------------------------------------------------------------------------
// The file list's masks, search and orders

// A mask split at every ";" and "|", the parts trimmed.
std::vector<std::string> SplitListMask(const std::string& Mask);
// Whether a file name passes one of the parts: a part with a "." that matches (letter case ignored;
// "*.*" matches every name), or a lone "*". No part admits nothing.
bool NameMatchesMaskParts(const std::string& FileName, const std::vector<std::string>& Parts);

// The name an item of a file-system folder shows for its raw last component: the bytes as they stand when
// they are UTF-8, else with every invalid sequence as U+FFFD.
std::string ShellNameShown(std::string_view Raw);

// One entry of a file list: the child's item once one was made (it then answers for the entry), before that
// only the child's raw name and the attribute bits the enumeration read. A folder's 10,000 files cost a
// small row each; items are made for the rows shown, selected or otherwise asked about.
struct TbsShellListEntry {
    TbsShellFolder* Folder = nullptr;
    const char* Name = nullptr;   // in the list's name store; unused once Folder is made
    uint32_t NameLength = 0;
    uint32_t Attributes = 0;

    bool IsFolder() const;
    std::string DisplayName() const;
    // The last component of the item's id (raw bytes).
    std::string_view RawName() const;
};

// The first entry from StartIndex whose shown name begins with Prefix (letter case ignored), going on at
// the top only with Wrap; -1 when none. Every entry is looked at once at most.
int FindFolderByPrefix(const std::vector<TbsShellListEntry>& Entries, const std::string& Prefix, int StartIndex,
                       bool Wrap);

// How a list is ordered: the basic order (folders first, then the namespace's order of names), or by a
// column (0 name, 1 size, 2 type, 3 modified), ascending or descending (the whole order reversed).
struct TListSortContext {
    bool ByColumn = false;
    TbsShellFolder* RootFolder = nullptr;
    int Column = 0;
    bool Descending = false;
};
// Sorts stably. The keys are read once per entry before anything moves: an entry whose details cannot
// be read raises EInvalidPath "Unable to retrieve folder details for "%s". Error code $%x" and the order
// stays as it was.
void SortListFolders(std::vector<TbsShellFolder*>& Folders, const TListSortContext& Context);
// The same for the entries of a list of Parent's children (an entry without an item is a child of Parent;
// the children of a virtual folder all have their items).
void SortListEntries(std::vector<TbsShellListEntry>& Entries, TbsShellFolder* Parent, const TListSortContext& Context);

// ---------------------------------------------------------------------------------------------------------
// The context menu

// Shows the verbs of Folder in a skinned popup menu at the client point (X, Y) of Control; nothing (false)
// when the item has none or Control's form has no skin form component to show menus. The chosen verb runs after the menu closed (RunShellVerb); Done then runs once,
// whether a verb was chosen or the menu was dismissed.
bool ShowShellContextMenu(TControl* Control, TbsShellFolder* Folder, int X, int Y, std::function<void()> Done = {});

// ---------------------------------------------------------------------------------------------------------
// The folder tree

class TbsCustomShellListView;
class TbsCustomShellComboBox;

// The namespace as a skinned tree: one top node for the root (expanded and selected), children read when
// a node is first expanded, in the namespace's order. A linked file list and location combo follow the
// selected folder, and moving them selects its node.
class TbsCustomShellTreeView : public TbsSkinCustomTreeView, public IbsShellVerbSink {
    DECLARE_CLASS(TbsCustomShellTreeView, TbsSkinCustomTreeView)
public:
    explicit TbsCustomShellTreeView(TComponent* AOwner);
    ~TbsCustomShellTreeView() override;

    // The selected node's path ("" without a selection); writing selects the node of an existing path
    // (EInvalidPath "Error setting path: "%s"" otherwise).
    std::string Path();
    void SetPath(const std::string& Value);
    const TRoot& Root() const { return FRoot; }
    void SetRoot(const TRoot& Value);
    TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
    virtual void SetObjectTypes(TShellObjectTypes Value);
    bool UseShellImages() const { return FUseShellImages; }
    void SetUseShellImages(bool Value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value);
    bool AutoContextMenus() const { return FAutoContext; }
    void SetAutoContextMenus(bool Value) { FAutoContext = Value; }
    TbsCustomShellListView* ShellListView() const { return FListView; }
    void SetShellListView(TbsCustomShellListView* Value);
    TbsCustomShellComboBox* ShellComboBox() const { return FComboBox; }
    void SetShellComboBox(TbsCustomShellComboBox* Value);
    TbsShellFolder* RootFolder() const { return FRootFolder; }
    TbsShellFolder* SelectedFolder() const;
    // The folder a node shows (null for none).
    static TbsShellFolder* NodeFolder(TTreeNode* Node);

    // Reads a node's subtree anew, keeping what was expanded, the selection and the top row.
    void Refresh(TTreeNode* Node);
    void RefreshSelected();
    void ExpandMyComputer();
    // Selects the node of an absolute id, expanding each ancestor on the way (none found: no selection).
    void SelectById(const TShellId& ID);
    // Whether a watcher follows the selected folder now.
    bool Watching() const { return FNotifier && FNotifier->Watching(); }

    TAddFolderEvent OnAddFolder;

    void ExecuteCommand(const std::string& Verb, bool& Handled) override;
    void CommandCompleted(const std::string& Verb, bool Succeeded) override;

    // The nodes of the namespace's own folders take the new skin's names.
    void ChangeSkinData() override;
    bool CanExpand(TTreeNode* Node) override;
    bool CanChange(TTreeNode* Node) override;
    void Delete(TTreeNode* Node) override;
    void Edit(const TTVItem& Item) override;
    void GetImageIndex(TTreeNode* Node) override;
    void GetSelectedIndex(TTreeNode* Node) override;
    void WndProc(TMessage& Message) override;
    virtual void ClearItems() { ClearNodes(); }

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void BeforeDestruction() override;
    void DoContextPopup(TPoint MousePos, bool& Handled) override;

private:
    friend class TbsCustomShellListView;
    friend class TbsCustomShellComboBox;
    void ApplyRoot();
    void BuildRootNode();
    void SetupNode(TTreeNode* Node, const TShellChild& Child, TTreeNode* ParentNode);
    void LoadChildNodes(TTreeNode* Node);
    void ClearNodes();
    void SetNodeImages(TTreeNode* Node, TbsShellFolder* Folder);
    TTreeNode* FindNodeById(const TShellId& ID, TTreeNode* StartNode);
    HIMAGELIST ImageListChoice() const;

    std::string FPath;
    TRoot FRoot = "rfDesktop";
    TRoot FOldRoot;
    TbsShellFolder* FRootFolder = nullptr;
    TShellObjectTypes FObjectTypes = otFolders;
    bool FLoadingRoot = false;
    bool FAutoContext = true;
    bool FUpdating = false;
    bool FClearing = false;
    TbsCustomShellListView* FListView = nullptr;
    TbsCustomShellComboBox* FComboBox = nullptr;
    bool FAutoRefresh = false;
    bool FImageListChanging = false;
    bool FUseShellImages = true;
    TbsShellChangeNotifier* FNotifier = nullptr;
    TTreeNode* FNodeToMonitor = nullptr;
    TCustomImageList* FImages = nullptr;
};

class TbsSkinDirTreeView : public TbsCustomShellTreeView {
    DECLARE_CLASS(TbsSkinDirTreeView, TbsCustomShellTreeView)
public:
    using TbsCustomShellTreeView::TbsCustomShellTreeView;
};

// ---------------------------------------------------------------------------------------------------------
// The file list

// The items of one folder (its root folder) in a skinned owner-data list view: the view knows only their
// number and asks for the rows it shows. Report style shows "Name", "Size", "Type" and "Modified" for a
// file-system folder ("Name" alone otherwise); a header click sorts by its column, a second one
// descending. Double click, Enter and Backspace navigate; F5 reads the folder again.
class TbsCustomShellListView : public TbsSkinCustomListView, public IbsShellVerbSink {
    DECLARE_CLASS(TbsCustomShellListView, TbsSkinCustomListView)
public:
    explicit TbsCustomShellListView(TComponent* AOwner);
    ~TbsCustomShellListView() override;

    std::string Path() const;
    void SetPath(const std::string& Value);
    const TRoot& Root() const { return FRoot; }
    void SetRoot(const TRoot& Value);
    TbsShellFolder* RootFolder() const { return FRootFolder; }
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
    void SetObjectTypes(TShellObjectTypes Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value);
    bool AutoNavigate() const { return FAutoNavigate; }
    void SetAutoNavigate(bool Value) { FAutoNavigate = Value; }
    bool AutoContextMenus() const { return FAutoContext; }
    void SetAutoContextMenus(bool Value) { FAutoContext = Value; }
    TbsCustomShellTreeView* ShellTreeView() const { return FTreeView; }
    void SetShellTreeView(TbsCustomShellTreeView* Value);
    TbsCustomShellComboBox* ShellComboBox() const { return FComboBox; }
    void SetShellComboBox(TbsCustomShellComboBox* Value);
    // The sort column of the last header click (-1 before one) and whether it sorts descending.
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FSortDirection; }
    bool Watching() const { return FNotifier && FNotifier->Watching(); }

    void Back();
    // Reads the folder anew, keeping the selected position.
    void Refresh();
    void NavigateToId(const TShellId& ID);
    void NavigateIfDifferent(const TShellId& ID);
    void ApplyRoot();
    void LoadRootFolder();
    void BuildColumns();
    // Entry Index (null outside the entries) and their number.
    TbsShellFolder* FolderAt(int Index) const;
    int FolderCount() const { return int(FRows.size()); }
    // Entry Index's shown name, without making its item.
    std::string DisplayNameAt(int Index) const { return FRows.at(size_t(Index)).DisplayName(); }
    TbsShellFolder* SelectedFolder();
    // The selected file's path (raw bytes); "" for a folder or no selection.
    std::string GetSelectedFile();
    // Every selected file, in row order.
    void GetSelectedFiles(TStrings* AFiles);
    // Opens the label editor of the selected row.
    void BeginRename();

    TAddFolderEvent OnAddFolder;
    TNotifyEvent OnPathChanged;
    // An item moved to the Trash from the list's context menu.
    TbsShellPathEvent OnTrashed;

    void ExecuteCommand(const std::string& Verb, bool& Handled) override;
    void CommandCompleted(const std::string& Verb, bool Succeeded) override;

    void SetViewStyle(TViewStyle Value) override;
    bool OwnerDataFetch(TListItem* Item, uint8_t Request) override;
    int OwnerDataFind(TItemFind Find, const std::string& FindString, const TPoint& FindPosition, void* FindData,
                      int StartIndex, TSearchDirection Direction, bool Wrap) override;
    void ColClick(TListColumn* Column) override;
    void Edit(const TLVItem& Item) override;
    void DblClick() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    virtual void FillFromFolder();

protected:
    // A file name too wide keeps its start and its end (the part where names of a series differ, and the
    // extension) around "...".
    std::string FitCaption(TCanvas* Canvas, const std::string& Caption, int Width) const override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void BeforeDestruction() override;
    void DoContextPopup(TPoint MousePos, bool& Handled) override;

private:
    friend class TbsCustomShellTreeView;
    friend class TbsCustomShellComboBox;
    void ReleaseFolders();
    void SyncLinkedViews();
    void AddStandardColumns(int Count);
    void MenuDone();

    // The path of the item a "delete" runs on, from its start to its end.
    std::string FTrashing;

    int FOldSortColumn = -1;
    int FSortColumn = -1;
    bool FSortDirection = false;
    bool FRootLoaded = false;
    TRoot FOldRoot;
    TRoot FRoot = "rfDesktop";
    TbsShellFolder* FRootFolder = nullptr;
    bool FAutoContext = true;
    bool FAutoRefresh = false;
    bool FAutoNavigate = true;
    bool FSorted = true;
    bool FUpdating = false;
    TShellObjectTypes FObjectTypes = otFolders | otNonFolders;
    // The entries in row order; an entry's item is made when first asked for (FolderAt).
    mutable std::vector<TbsShellListEntry> FRows;
    // The raw names of the entries without items made at filling, one block sized once.
    std::string FNames;
    TbsCustomShellTreeView* FTreeView = nullptr;
    TbsCustomShellComboBox* FComboBox = nullptr;
    TbsShellChangeNotifier* FNotifier = nullptr;
    bool FSettingRoot = false;
    bool FRenamePending = false;
    bool FInMenu = false;
    std::string FMask = "*.*|*.*";
};

class TbsSkinFileListView : public TbsCustomShellListView {
    DECLARE_CLASS(TbsSkinFileListView, TbsCustomShellListView)
public:
    using TbsCustomShellListView::TbsCustomShellListView;
};

// ---------------------------------------------------------------------------------------------------------
// The location combo

// A row of the location combo: its caption, its folder (owned by the combo), its depth and icon.
class TbsItemEx : public TCollectionItem {
    DECLARE_CLASS(TbsItemEx, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    // Copies the texts and numbers; the folder stays with the row it belongs to.
    void Assign(TPersistent* Source) override;

    std::string Caption;
    TbsShellFolder* Data = nullptr;
    int Indent = 0;
    int ImageIndex = -1;
    int SelectedImageIndex = 0;
};

class TbsItemsEx : public TCollection {
    DECLARE_CLASS(TbsItemsEx, TCollection)
public:
    TbsItemsEx() : TCollection(CollectionItemClass<TbsItemEx>()) {}
    TbsItemEx* Add() { return static_cast<TbsItemEx*>(TCollection::Add()); }
    TbsItemEx* Insert(int Index) { return static_cast<TbsItemEx*>(TCollection::Insert(Index)); }
    TbsItemEx* AddItem(const std::string& Caption, int ImageIndex, int SelectedImageIndex, int Indent,
                       TbsShellFolder* Data);
    // EListError "List index out of bounds (%d)" outside the rows.
    TbsItemEx* GetItemEx(int Index) const { return static_cast<TbsItemEx*>(Items(Index)); }
};

// Where the user stands in the namespace: the root row, the root's children (under "Computer" its
// children too when Root is "rfDesktop"), and the chain down to the current folder, each row indented by
// its depth. Picking a row moves the linked tree and list; every folder they move to rebuilds the rows.
class TbsCustomShellComboBox : public TbsSkinCustomComboBox {
    DECLARE_CLASS(TbsCustomShellComboBox, TbsSkinCustomComboBox)
public:
    explicit TbsCustomShellComboBox(TComponent* AOwner);
    ~TbsCustomShellComboBox() override;

    TbsItemsEx* ItemsEx() const { return FItemsEx; }
    // Drops the rows (and their folders) and copies the texts of Value's rows.
    void SetItemsEx(TbsItemsEx* Value);
    // The selected row's path; writing selects the row of an existing folder without moving the views.
    std::string Path();
    void SetPath(const std::string& Value);
    const TRoot& Root() const { return FRoot; }
    void SetRoot(const TRoot& Value);
    TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
    virtual void SetObjectTypes(TShellObjectTypes Value);
    TbsCustomShellTreeView* ShellTreeView() const { return FTreeView; }
    void SetShellTreeView(TbsCustomShellTreeView* Value);
    TbsCustomShellListView* ShellListView() const { return FListView; }
    void SetShellListView(TbsCustomShellListView* Value);
    bool UseShellImages() const { return FUseShellImages; }
    void SetUseShellImages(bool Value);

    // A linked view moved to a folder: the rows are built around it (nothing while the combo moves the
    // views itself or when that row is selected already).
    void SelectIfDifferent(const TShellId& AbsoluteID);
    void SelectById(const TShellId& AbsoluteID);
    // The folder of row Index (an index past the last row counts as the last row).
    TbsShellFolder* ItemFolder(int Index) const;
    // The last row whose folder is the item, -1 for none.
    int IndexOfId(const TShellId& AbsoluteID) const;

    void Change() override;
    void Click() override;
    virtual void FillRootItems();
    // The rows of the namespace's own folders take the new skin's names.
    void ChangeSkinData() override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void BeforeDestruction() override;

private:
    friend class TbsCustomShellTreeView;
    friend class TbsCustomShellListView;
    void ApplyRoot();
    void RebuildItems();
    void ClearItems();
    void SyncItemStrings();
    void InsertChildren(int Position, TbsShellFolder* Folder);
    TbsShellFolder* MakeChildFolder(TbsShellFolder* Parent, const TShellId& Relative);
    void InsertFolderItem(int Index, TbsShellFolder* Folder);
    int FolderImage(TbsShellFolder* Folder) const;
    void DrawListItem(TCanvas* Cnvs, int Index, int ItemWidth, int ItemHeight, TRect TxtRect, TOwnerDrawState State);
    void DrawFaceItem(TCanvas* Cnvs, int Index, int ItemWidth, int ItemHeight, TRect TxtRect, TOwnerDrawState State);
    void DrawRow(TCanvas* Cnvs, int Index, const TRect& R, bool Indented);

    TbsItemsEx* FItemsEx;
    TCustomImageList* FImages = nullptr;
    int FImageHeight = 16, FImageWidth = 16;
    TRoot FOldRoot;
    TRoot FRoot = "rfDesktop";
    TbsShellFolder* FRootFolder = nullptr;
    TbsCustomShellTreeView* FTreeView = nullptr;
    TbsCustomShellListView* FListView = nullptr;
    TShellObjectTypes FObjectTypes = otFolders;
    bool FUseShellImages = true;
    bool FUpdating = false;
};

class TbsSkinShellComboBox : public TbsCustomShellComboBox {
    DECLARE_CLASS(TbsSkinShellComboBox, TbsCustomShellComboBox)
public:
    using TbsCustomShellComboBox::TbsCustomShellComboBox;
};
