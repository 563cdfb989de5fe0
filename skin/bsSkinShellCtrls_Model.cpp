// The item model of the shell views: the namespace of the process, identifier lists, TbsShellFolder with
// its names, attributes and details, and the resolution of a view's root.
#include "bsSkinShellCtrls.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "SystemActions.h"

namespace {

// State shared by the whole process. The namespace is built on demand from MountsFile, and Desktop
// is a plain pointer that ShellControlsShutdown frees.
struct TShellUnit {
    std::string MountsFile = "/proc/self/mounts";
    std::unique_ptr<TShellNamespace> Namespace;
    TbsShellFolder* Desktop = nullptr;
    // True only while GlobalDesktopFolder constructs the desktop item. DefaultParent then answers
    // null; otherwise the constructor would ask for the desktop while Desktop is still null and
    // recurse without end.
    bool MakingDesktop = false;
};


TShellUnit& Unit()
{
    static TShellUnit unit;
    return unit;
}

// The parent of an item made without one: the desktop item (none for the desktop item itself).
TbsShellFolder* DefaultParent()
{
    return Unit().MakingDesktop ? nullptr : GlobalDesktopFolder();
}

}   // namespace

std::string ShellNameShown(std::string_view Raw)
{
    // Pure ASCII is valid UTF-8 and is copied unchanged; the first byte from 0x80 up sends the
    // whole name to Utf8Sanitize. The loop variable must be unsigned, as a signed char never
    // reaches 0x80.
    for (unsigned char c : Raw)
        if (c >= 0x80)
            return Utf8Sanitize(Raw);
    return std::string(Raw);
}

TShellNamespace& ShellNamespace()
{
    // The returned reference dies when SetShellMountsFile or ShellControlsShutdown resets the
    // namespace, so callers fetch it anew instead of keeping it.
    TShellUnit& u = Unit();
    if (!u.Namespace)
        u.Namespace = std::make_unique<TShellNamespace>(u.MountsFile);
    return *u.Namespace;
}

void SetShellMountsFile(const std::string& File)
{
    // Dropping the namespace makes the next ShellNamespace() call read the new file. Existing
    // items keep what they have cached until Invalidate.
    Unit().MountsFile = File;
    Unit().Namespace.reset();
}

void ShellControlsShutdown()
{
    // Items reach the desktop through FParent, so those made under it must not be used after this.
    // A later call of GlobalDesktopFolder or ShellNamespace builds a new object.
    TShellUnit& u = Unit();
    FreeAndNil(u.Desktop);
    u.Namespace.reset();
}

TbsShellFolder* GlobalDesktopFolder()
{
    TShellUnit& u = Unit();
    if (!u.Desktop) {
        u.MakingDesktop = true;
        u.Desktop = new TbsShellFolder(nullptr, NewDesktopIdList(), true);
        u.MakingDesktop = false;
    }
    return u.Desktop;
}

// ---------------------------------------------------------------------------------------------------------
// Identifier lists

int IdListItemCount(const TShellId& List) { return int(List.size()); }

TShellId IdListClone(const TShellId& List) { return List; }

TShellId IdListJoin(const TShellId& First, const TShellId& Second)
{
    // {"Computer", "/"} joined with {"etc"} gives {"Computer", "/", "etc"}. An empty First, the
    // desktop's list, yields Second unchanged.
    TShellId out;
    out.reserve(First.size() + Second.size());
    out.insert(out.end(), First.begin(), First.end());
    out.insert(out.end(), Second.begin(), Second.end());
    return out;
}

void IdListDropLast(TShellId& List)
{
    if (!List.empty())
        List.pop_back();
}

TShellId IdListLastItem(const TShellId& List)
{
    return List.empty() ? TShellId{} : TShellId{List.back()};
}

std::vector<TShellId> IdListAncestors(const TShellId& Absolute) { return TShellNamespace::Ancestors(Absolute); }

TShellId NewDesktopIdList() { return {}; }

bool IdListsEqual(const TShellId& A, const TShellId& B)
{
    // Identical lists are settled without the namespace; lists that differ still count as equal
    // when CompareIds ranks them the same.
    return A == B || ShellNamespace().CompareIds(A, B) == 0;
}

// ---------------------------------------------------------------------------------------------------------
// Kinds and attribute bits

uint32_t ObjectTypesToEnumFlags(TShellObjectTypes Types) { return uint32_t(Types & 7) << 5; }

// One common bit is enough: a Mask of several bits does not require all of them.
bool HasFlag(uint32_t Flag, uint32_t Mask) { return (Flag & Mask) != 0; }

TbsShellFolderCapabilities CapabilitiesOfAttributes(uint32_t A)
{
    TbsShellFolderCapabilities c = 0;
    if (A & SFGAO_CANCOPY)
        c |= fcCanCopy;
    if (A & SFGAO_CANDELETE)
        c |= fcCanDelete;
    if (A & SFGAO_CANLINK)
        c |= fcCanLink;
    if (A & SFGAO_CANMOVE)
        c |= fcCanMove;
    if (A & SFGAO_CANRENAME)
        c |= fcCanRename;
    if (A & SFGAO_DROPTARGET)
        c |= fcDropTarget;
    if (A & SFGAO_HASPROPSHEET)
        c |= fcHasPropSheet;
    return c;
}

TbsShellFolderProperties PropertiesOfAttributes(uint32_t A)
{
    TbsShellFolderProperties p = 0;
    if (A & SFGAO_GHOSTED)
        p |= fpCut;
    if (A & SFGAO_LINK)
        p |= fpIsLink;
    if (A & SFGAO_READONLY)
        p |= fpReadOnly;
    if (A & SFGAO_SHARE)
        p |= fpShared;
    if (A & SFGAO_FILESYSTEM)
        p |= fpFileSystem;
    if (A & SFGAO_FILESYSANCESTOR)
        p |= fpFileSystemAncestor;
    if (A & SFGAO_REMOVABLE)
        p |= fpRemovable;
    if (A & SFGAO_VALIDATE)
        p |= fpValidate;
    return p;
}

int RootFolderKind(const std::string& Text)
{
    // Relies on the TRootFolder values running without gaps from 0 to rfTemplates. The result -1
    // tells CreateRootFolder to treat the text as a path.
    for (int i = 0; i <= int(rfTemplates); ++i)
        if (SameText(Text, TShellNamespace::RootFolderName(TRootFolder(i))))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// TbsShellFolder

TbsShellFolder::TbsShellFolder(TbsShellFolder* AParent, const TShellId& ID, bool SF)
    : FPIDL(ID), FIShellFolder(SF)
{
    FParent = AParent ? AParent : DefaultParent();
    InitLevel();
}

// For callers that already know the attributes: the namespace is not asked for them until
// Invalidate clears FAttributesRead.
TbsShellFolder::TbsShellFolder(TbsShellFolder* AParent, TShellId ID, bool SF, uint32_t Attributes)
    : FPIDL(std::move(ID)), FAttributes(Attributes), FIShellFolder(SF), FAttributesRead(true)
{
    FParent = AParent ? AParent : DefaultParent();
    InitLevel();
}

TbsShellFolder::~TbsShellFolder() = default;

void TbsShellFolder::InitLevel()
{
    // The number of ancestors above the parent: 0 for the desktop's children.
    FLevel = 0;
    // Counting starts at the grandparent, so the desktop item, which has no parent, also gets 0,
    // and an item two steps below the desktop gets 1.
    for (TbsShellFolder* p = FParent ? FParent->FParent : nullptr; p; p = p->FParent)
        ++FLevel;
}

const TShellId& TbsShellFolder::AbsoluteID() const
{
    // A separate flag is needed because the desktop's absolute list is empty, so emptiness cannot
    // mean "not joined yet". The join climbs through the parents once; afterwards only Rename
    // replaces the result.
    if (!FFullValid) {
        FFullPIDL = FParent ? IdListJoin(FParent->AbsoluteID(), FPIDL) : FPIDL;
        FFullValid = true;
    }
    return FFullPIDL;
}

std::string TbsShellFolder::DisplayName() const
{
    if (!FNameRead) {
        // A file in a folder is named by its last component; the namespace names the virtual items.
        const TShellId* parentId = FParent && FPIDL.size() == 1 ? &FParent->AbsoluteID() : nullptr;
        // With parent {"Computer", "/"} and own list {"etc"} the name is simply "etc". Children of
        // the desktop or of "Computer", and items whose own list has several parts, are named by
        // the namespace.
        const bool plain = parentId && !parentId->empty() && !(parentId->size() == 1 && (*parentId)[0] == "Computer");
        FDisplayName = plain ? ShellNameShown(FPIDL[0]) : ShellNamespace().DisplayName(AbsoluteID(), SHGDN_INFOLDER);
        FNameRead = true;
    }
    return FDisplayName;
}

namespace {

// The resource name of the text that names one of the namespace's own folders; null for other folders.
const char* VirtualFolderTextName(const TShellId& Id)
{
    if (Id.empty())
        return "SHELL_DESKTOP";
    if (Id.size() == 1)
        return Id[0] == "Desktop" ? "SHELL_DESKTOP" : Id[0] == "Computer" ? "SHELL_COMPUTER"
                                                    : Id[0] == "Home"     ? "SHELL_HOME"
                                                                          : nullptr;
    return Id.size() == 2 && Id[0] == "Computer" && Id[1] == "/" ? "SHELL_FILESYSTEM" : nullptr;
}

}   // namespace

std::string TbsShellFolder::ShownName(TbsSkinData* Texts) const
{
    // Falls back to DisplayName when there are no texts, the folder is not a virtual one, or its
    // text is empty. The result is not cached, so changed texts show at the next call.
    if (Texts && Texts->ResourceStrData())
        if (const char* name = VirtualFolderTextName(AbsoluteID())) {
            std::string text = Texts->ResourceStrData()->GetResStr(name);
            if (!text.empty())
                return text;
        }
    return DisplayName();
}

std::string TbsShellFolder::PathName() const
{
    return ShellNamespace().DisplayName(AbsoluteID(), SHGDN_FORPARSING);
}

std::string TbsShellFolder::FullObjectName() const { return ShellNamespace().PathFromId(AbsoluteID()); }

uint32_t TbsShellFolder::Attributes() const
{
    if (!FAttributesRead) {
        // The subfolder bit is masked out so that the cached value never seems to answer that
        // question; SubFolders asks for it separately and caches it on its own.
        FAttributes = ShellNamespace().Attributes(AbsoluteID(), 0) & ~SFGAO_HASSUBFOLDER;
        FAttributesRead = true;
    }
    return FAttributes;
}

bool TbsShellFolder::IsFolder() const
{
    // Only directories, links to them and the virtual items are folders here; an archive file is a file.
    return (Attributes() & SFGAO_FOLDER) != 0;
}

bool TbsShellFolder::SubFolders() const
{
    // Three states: -1 not asked yet, 0 none, 1 has subfolders.
    if (FSubFolders < 0)
        FSubFolders = (ShellNamespace().Attributes(AbsoluteID(), SFGAO_HASSUBFOLDER) & SFGAO_HASSUBFOLDER) ? 1 : 0;
    return FSubFolders == 1;
}

TbsShellFolderCapabilities TbsShellFolder::Capabilities() const { return CapabilitiesOfAttributes(Attributes()); }

TbsShellFolderProperties TbsShellFolder::Properties() const { return PropertiesOfAttributes(Attributes()); }

int TbsShellFolder::ImageIndex(bool LargeIcon) const
{
    // A reference to the cache slot, 0 for small and 1 for large, so the assignment below fills
    // the cache. A negative index is not kept as an answer and is asked for again next time.
    int& icon = FIcons[LargeIcon ? 1 : 0];
    if (icon < 0)
        icon = ShellNamespace().IconIndex(AbsoluteID(), LargeIcon, false);
    return icon;
}

void TbsShellFolder::Invalidate()
{
    // Drops only what can be read again; the identifier lists and the level stay. With the details
    // gone, DetailText raises until LoadColumnDetails has run again.
    FAttributesRead = false;
    FSubFolders = -1;
    FIcons[0] = FIcons[1] = -1;
    FNameRead = false;
    FDetails.reset();
}

bool TbsShellFolder::Rename(const std::string& NewName)
{
    // False means the item does not allow renaming; a rename that was tried and failed raises
    // instead.
    if (!(Capabilities() & fcCanRename))
        return false;
    // Committing the name as it is shown changes nothing (a name that is not UTF-8 shows U+FFFD).
    if (NewName == DisplayName())
        return true;
    TShellId newId;
    if (!ShellNamespace().SetName(AbsoluteID(), NewName, newId))
        throw Exception(Format("Rename to %s failed", NewName));
    // Only the last part changes, as the item stays in its folder: {"Computer", "/", "a"} becomes
    // {"Computer", "/", "b"}. back() needs a non-empty list, so an item without parts must not
    // report SFGAO_CANRENAME. Invalidate leaves both lists alone and clears the old name and
    // attributes.
    FPIDL.back() = NewName;
    FFullPIDL = std::move(newId);
    FFullValid = true;
    Invalidate();
    return true;
}

bool TbsShellFolder::ExecuteDefault()
{
    const std::string path = FullObjectName();
    // Items without a path have nothing to open. True means only that the path was handed to
    // SystemActions, not that something opened.
    if (path.empty())
        return false;
    if (IsFolder())
        SystemActions().OpenFolder(path);
    else
        SystemActions().OpenDocument(path, ExtractFileDir(path));
    return true;
}

void TbsShellFolder::InvokeVerb(const std::string& Verb)
{
    // Verbs match without regard to case, and unknown ones are ignored silently. After "delete"
    // this object still exists; its owner has to drop it.
    if (SameText(Verb, "open"))
        ExecuteDefault();
    else if (SameText(Verb, "delete")) {
        std::string error;
        if (!ShellNamespace().MoveToTrash(AbsoluteID(), &error))
            throw Exception(Format("Cannot move \"%s\" to the Trash: %s", DisplayName(), error));
    }
}

void TbsShellFolder::LoadColumnDetails(TbsShellFolder* RootFolder, HWND AViewHandle, int ColumnCount)
{
    // Details for more columns also serve a request for fewer: with 4 loaded, asking for 3 returns
    // at once. Fresh values need Invalidate first.
    if (FDetails && int(FDetails->size()) >= ColumnCount)
        return;
    FViewHandle = AViewHandle;
    // The root decides, not this item: under a root outside the file system no details are kept,
    // and DetailText raises.
    if (!RootFolder || !(RootFolder->Properties() & fpFileSystem)) {
        FDetails.reset();
        return;
    }
    FDetails = std::make_unique<std::vector<std::string>>();
    TShellFileDetails d;
    const bool known = ShellNamespace().FileDetails(AbsoluteID(), d);
    // Every column gets an entry, empty when the file is unknown, the size or time is negative, or
    // the column is above 4. DetailText can thus tell a blank value from details never loaded.
    for (int i = 1; i <= ColumnCount; ++i) {
        std::string text;
        if (known) {
            switch (i) {
            case 1: text = d.Size < 0 ? std::string() : IntToStr(d.Size); break;
            case 2: text = d.Ext; break;
            case 3: text = d.Time < 0 ? std::string() : FormatDateTime(FileListDateTimeFormat, d.Time); break;
            case 4: text = IntToStr(d.Attr); break;
            default: break;
            }
        }
        FDetails->push_back(std::move(text));
    }
}

std::string TbsShellFolder::DetailText(int Index) const
{
    if (!FDetails || FDetails->empty())
        throw Exception(Format("%s: Missing call to LoadColumnDetails", DisplayName()));
    // Columns count from 1, so Index 1 reads element 0; an index out of range gives an empty text.
    return Index >= 1 && Index <= int(FDetails->size()) ? (*FDetails)[size_t(Index - 1)] : std::string();
}

void SortShellChildren(const TShellId& Parent, std::vector<TShellChild>& Children)
{
    TShellNamespace& ns = ShellNamespace();
    // Children of the desktop and of "Computer" are ordered by the namespace, which compares
    // absolute lists, hence the joins.
    if (Parent.empty() || (Parent.size() == 1 && Parent[0] == "Computer")) {
        std::stable_sort(Children.begin(), Children.end(), [&](const TShellChild& a, const TShellChild& b) {
            return ns.CompareIds(IdListJoin(Parent, {a.Name}), IdListJoin(Parent, {b.Name})) < 0;
        });
        return;
    }
    // Children of a folder: by the name shown without regard to case, then by the bytes shown and their own.
    std::vector<std::pair<std::string, size_t>> keys;
    // Each key holds the shown name, computed once instead of in every comparison, and the child's
    // position in Children.
    keys.reserve(Children.size());
    for (size_t i = 0; i < Children.size(); ++i)
        keys.emplace_back(ShellNameShown(Children[i].Name), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        int c = CompareText(a.first, b.first);
        if (c == 0)
            c = CompareStr(a.first, b.first);
        // Different names that are not UTF-8 can look the same once sanitized; their own bytes
        // then fix the order.
        if (c == 0)
            c = CompareStr(Children[a.second].Name, Children[b.second].Name);
        return c < 0;
    });
    std::vector<TShellChild> sorted;
    sorted.reserve(Children.size());
    // Children may be moved from only now, because the comparison above still reads their names.
    for (auto& k : keys)
        sorted.push_back(std::move(Children[k.second]));
    Children.swap(sorted);
}

// ---------------------------------------------------------------------------------------------------------
// Roots and paths

TbsShellFolder* CreateFolderFromIdList(const TShellId& ID)
{
    const bool sf = (ShellNamespace().Attributes(ID, 0) & SFGAO_FOLDER) != 0;
    // The whole absolute list hangs directly under the desktop, whose own list is empty, so
    // AbsoluteID gives ID back. FLevel is therefore 0 however deep the folder lies. The caller
    // owns the result.
    return new TbsShellFolder(GlobalDesktopFolder(), ID, sf);
}

namespace {

bool ExistingFolder(const std::string& Path)
{
    // stat follows symbolic links, so a link to a directory passes; any error counts as no folder.
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}   // namespace

TbsShellFolder* CreateRootFolder(TbsShellFolder* OldFolder, const TRoot& OldRoot, TRoot& Root)
{
    TShellNamespace& ns = ShellNamespace();
    TShellId id;
    bool ok = false;
    // Special folder names are tried before paths. Other text must begin with "/" and name an
    // existing directory, so a relative path is refused.
    const int kind = RootFolderKind(Root);
    if (kind >= 0)
        ok = ns.SpecialFolder(TRootFolder(kind), id);
    else if (!Root.empty() && Root[0] == '/' && ExistingFolder(Root))
        ok = ns.ParseDisplayName(Root, id);
    if (!ok) {
        // The message is built before Root is put back, or it would name the old root instead of
        // the rejected one.
        const std::string message = Format("Error setting path: \"%s\"", Root);
        Root = OldRoot;
        throw Exception(message);
    }
    // The old folder is freed only once the new one exists, so after an error the caller still
    // holds a valid OldFolder.
    TbsShellFolder* folder = CreateFolderFromIdList(id);
    TObject::Free(OldFolder);
    return folder;
}

TShellId ParsePathOrRaise(const std::string& Path, bool FoldersOnly)
{
    TShellId id;
    // With FoldersOnly a path that is not an existing directory is refused before parsing;
    // otherwise ParseDisplayName alone decides.
    if ((FoldersOnly && !ExistingFolder(Path)) || !ShellNamespace().ParseDisplayName(Path, id))
        throw EInvalidPath(Format("Error setting path: \"%s\"", Path));
    return id;
}
