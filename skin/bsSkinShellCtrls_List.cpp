// What the file list decides without its window: the verbs of an item and how they run, masks, the
// search by a typed prefix, and the orders of the entries.
#include "bsSkinShellCtrls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <numeric>

#include "Controls.h"
#include "Dialogs.h"
#include "FileOperations.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "SystemActions.h"
#include "Threads.h"
#include "bsDialogs.h"
#include "bsSkinForm.h"

// ---------------------------------------------------------------------------------------------------------
// Verbs

TbsSkinData* ShellTextsOf(TControl* Control)
{
    // Both steps may yield null: no control, or a parent form without a skin component. Callers in
    // this code pass that null on to ShellText as it is, so a list on an unskinned form takes the
    // same path as a skinned one.
    TbsSkinForm* bsf = Control ? GetSkinFormComponent(Control->GetParentForm()) : nullptr;
    return bsf ? bsf->SkinData() : nullptr;
}

std::string ShellText(TbsSkinData* Texts, std::string_view Name, std::string_view BuiltIn)
{
    return SkinDialogText(Texts, Name, BuiltIn);
}

// Builds the menu's verbs in display order from what the item's capabilities allow. An item
// without a full object name gets an empty list, while any other gets at least "open" and
// "properties".
std::vector<TbsShellVerb> ShellVerbsOf(TbsShellFolder* Folder, TbsSkinData* Texts)
{
    std::vector<TbsShellVerb> verbs;
    if (!Folder || Folder->FullObjectName().empty())
        return verbs;
    const TbsShellFolderCapabilities caps = Folder->Capabilities();
    // Verb is the fixed identifier that RunShellVerb compares against; the looked-up text is just
    // the caption. A translated caption therefore has no effect on which action runs.
    auto add = [&](const char* Verb, std::string_view Name, std::string_view BuiltIn) {
        verbs.push_back({Verb, ShellText(Texts, Name, BuiltIn)});
    };
    add("open", "SHELL_OPEN", "Open");
    if (caps & fcCanMove)
        add("cut", "SHELL_CUT", "Cut");
    if (caps & fcCanCopy)
        add("copy", "SHELL_COPY", "Copy");
    std::vector<std::string> files;
    bool cut = false;
    // The tests run from cheap to costly: the clipboard is read after the item has proved to be a
    // folder that accepts drops. The file names and the cut flag are dropped here, and
    // PasteClipboardFiles reads them afresh when the verb runs.
    if ((caps & fcDropTarget) && Folder->IsFolder() && GetClipboardFiles(files, cut))
        add("paste", "SHELL_PASTE", "Paste");
    if (caps & fcCanRename)
        add("rename", "SHELL_RENAME", "Rename");
    if (caps & fcCanDelete)
        add("delete", "SHELL_DELETE", "Move to Trash");
    add("properties", "SHELL_PROPERTIES", "Properties");
    return verbs;
}

namespace {

// Pastes the clipboard's files into Folder on a worker thread while the UI thread goes on (the pointer
// shows the wait); the errors are shown in one box, in the texts of the skin Texts. True when anything was
// pasted.
bool PasteClipboardFiles(TbsShellFolder* Folder, TbsSkinData* Texts)
{
    std::vector<std::string> files;
    bool cut = false;
    if (!GetClipboardFiles(files, cut))
        return false;
    // Both objects are shared with the worker by counted pointers, so they outlive whichever side
    // finishes last.
    auto outcome = std::make_shared<TPasteOutcome>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The worker gets copies of the file list and of the folder's path, taken here on the UI
    // thread. It does not touch Folder, which the user may navigate away from and so free while
    // files are still being copied.
    std::thread worker([outcome, done, files, cut, folder = Folder->FullObjectName()] {
        *outcome = PasteFiles(files, folder, cut);
        // Stored after the outcome is complete. Once the UI thread reads true, it may read the
        // outcome without a lock; setting the flag earlier would let both threads use it at once.
        done->store(true);
        Dispatcher().Post([] {});   // wakes the loop
    });
    const TCursor saved = Screen ? Screen->Cursor() : crDefault;
    if (Screen)
        Screen->SetCursor(crHourGlass);
    // Messages go on being handled inside this nested loop, so the control that started the paste
    // can be destroyed before it returns. The caller has to check for that before it uses the
    // control again.
    RunMessageLoop([&] { return done->load(); });
    // A std::thread that is still joinable when destroyed ends the program, so the join is needed
    // even though the work itself is done.
    worker.join();
    if (Screen)
        Screen->SetCursor(saved);
    // Moved files are gone from where the clipboard names them.
    if (cut && outcome->Errors.empty())
        SetClipboardText("");
    if (!outcome->Errors.empty()) {
        // Indexed by the Problem value of an error, so the order here must follow the numbering of
        // that type. A new kind of problem needs its entry at the matching place.
        static const char* const names[] = {"SHELL_PASTE_INTO",   "SHELL_PASTE_SOURCE", "SHELL_PASTE_ITSELF",
                                            "SHELL_PASTE_MOVE",   "SHELL_PASTE_NOTFILE", "SHELL_PASTE_COPY",
                                            "SHELL_PASTE_ORIGINAL"};
        std::string text;
        for (const TPasteError& e : outcome->Errors) {
            std::string line;
            // A skin may supply a text whose placeholders do not fit the arguments. The conversion
            // error is caught per line, and that line falls back to the built-in wording, so the
            // other errors are still reported.
            try {
                line = PasteErrorText(e, ShellText(Texts, names[e.Problem], PasteErrorFormat(e.Problem)));
            } catch (const EConvertError&) {
                line = PasteErrorText(e);
            }
            text += (text.empty() ? "" : "\n") + line;
        }
        MessageBox(0, text, ShellText(Texts, "MSG_CAP_ERROR", "Error"), MB_OK | MB_ICONSTOP);
    }
    // Success means that something was made, not that nothing failed: with three files pasted and
    // one refused, the box is shown and the result is still true, so the list is read again.
    return !outcome->Made.empty();
}

}   // namespace

// Runs a verb in three stages: the control may take it over through its sink, otherwise the
// built-in action runs, and finally the sink hears how it ended. A verb that is neither taken over
// nor known here ends as not succeeded.
void RunShellVerb(TControl* Control, TbsShellFolder* Folder, const std::string& Verb)
{
    if (!Folder)
        return;
    // The cast gives null for a null control and for one that does not implement the sink, and
    // both sink calls are then skipped.
    IbsShellVerbSink* sink = dynamic_cast<IbsShellVerbSink*>(Control);
    TbsSkinData* texts = ShellTextsOf(Control);
    bool handled = false;
    if (sink)
        sink->ExecuteCommand(Verb, handled);
    // A verb taken over by the sink counts as succeeded, since ExecuteCommand reports nothing but
    // whether it handled it.
    bool succeeded = handled;
    if (!handled) {
        if (SameText(Verb, "open"))
            succeeded = Folder->ExecuteDefault();
        else if (SameText(Verb, "delete")) {
            std::string error;
            succeeded = ShellNamespace().MoveToTrash(Folder->AbsoluteID(), &error);
            if (!succeeded)
                MessageBox(0,
                           ShellFormat(texts, "SHELL_TRASH_FAILED", "Cannot move \"%s\" to the Trash: %s",
                                       Folder->DisplayName(), error),
                           ShellText(texts, "MSG_CAP_ERROR", "Error"), MB_OK | MB_ICONSTOP);
        } else if (SameText(Verb, "copy") || SameText(Verb, "cut")) {
            // An item without a path must not reach the clipboard as an empty file name, so the
            // verb fails before the clipboard is changed.
            const std::string path = Folder->FullObjectName();
            succeeded = !path.empty() && SetClipboardFiles({path}, SameText(Verb, "cut"));
        } else if (SameText(Verb, "paste")) {
            // Pasting runs a message loop in which the control can be freed. The sink is part of
            // the control, so when the control is gone the function leaves without calling
            // CommandCompleted.
            TComponentGuard alive(Control);
            succeeded = PasteClipboardFiles(Folder, texts);
            if (!alive.Alive())
                return;
        } else if (SameText(Verb, "properties"))
            succeeded = ShowShellProperties(Control, Folder) != nullptr;
    }
    if (sink)
        sink->CommandCompleted(Verb, succeeded);
}

bool RenameShellItem(TControl* Control, TbsShellFolder* Folder, const std::string& NewName)
{
    // Any failure derived from Exception is replaced by one that names the wanted new name in the
    // skin's language. Other exception types pass through unchanged.
    try {
        return Folder->Rename(NewName);
    } catch (const Exception&) {
        throw Exception(ShellFormat(ShellTextsOf(Control), "SHELL_RENAME_FAILED", "Rename to %s failed", NewName));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Masks

std::vector<std::string> SplitListMask(const std::string& Mask)
{
    // Both ";" and "|" separate parts, and each part is trimmed: "*.txt; *.cpp|" gives "*.txt",
    // "*.cpp" and an empty part after the last separator. An empty mask gives one empty part, so
    // the result has at least one element.
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = Mask.find_first_of(";|", at);
        parts.push_back(Trim(Mask.substr(at, end == std::string::npos ? std::string::npos : end - at)));
        if (end == std::string::npos)
            return parts;
        at = end + 1;
    }
}

// One matching part is enough. "*" and "*.*" accept any name, even one without a dot. Any other
// part without a dot is skipped, so "read*" matches nothing, and neither does the empty part that
// SplitListMask makes from an empty mask.
bool NameMatchesMaskParts(const std::string& FileName, const std::vector<std::string>& Parts)
{
    for (const std::string& p : Parts) {
        if (p == "*" || p == "*.*")
            return true;
        if (p.find('.') != std::string::npos && MatchesMask(FileName, p))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Search

bool TbsShellListEntry::IsFolder() const
{
    // A row has two forms: with an item, which answers for itself, or without one, where the
    // attribute bits kept from the enumeration decide.
    return Folder ? Folder->IsFolder() : (Attributes & SFGAO_FOLDER) != 0;
}

std::string TbsShellListEntry::DisplayName() const
{
    return Folder ? Folder->DisplayName() : ShellNameShown(RawName());
}

// The view points into storage owned elsewhere: the list's name buffer for a row without an item,
// else the last element of the item's relative id. It must not be kept after that storage is
// released.
std::string_view TbsShellListEntry::RawName() const
{
    if (!Folder)
        return std::string_view(Name, NameLength);
    const TShellId& id = Folder->RelativeID();
    return id.empty() ? std::string_view() : std::string_view(id.back());
}

// Looks at each entry at most once, starting at StartIndex itself. With five entries, a start of 3
// and Wrap the order is 3, 4, 0, 1, 2. A start equal to the count is accepted: it goes on at 0
// with Wrap and finds nothing without.
int FindFolderByPrefix(const std::vector<TbsShellListEntry>& Entries, const std::string& Prefix, int StartIndex,
                       bool Wrap)
{
    const int n = int(Entries.size());
    if (StartIndex < 0 || StartIndex > n)
        return -1;
    const std::string up = UpperCase(Prefix);
    for (int k = 0; k < n; ++k) {
        int i = StartIndex + k;
        if (i >= n) {
            if (!Wrap)
                return -1;
            i -= n;
        }
        const std::string name = Entries[size_t(i)].DisplayName();
        // The size test comes first, so a name shorter than the prefix is no match. An empty
        // prefix matches the first entry looked at.
        if (name.size() >= up.size() && UpperCase(std::string_view(name).substr(0, up.size())) == up)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Orders

namespace {

// What the comparison needs from one entry, gathered before sorting so that no file is queried
// while entries are compared. Raw is a view into the entry's storage and Name is a copy.
struct TSortKey {
    std::string Name;   // as shown
    std::string_view Raw;
    int64_t Size = 0;
    TDateTime Time = -1;
    std::string Ext;
    bool Folder = false;
    bool HasRaw = false;
    // Stays false for an entry without a path, which then falls back to the basic order in the
    // size, type and date columns.
    bool HasTime = false;
};

// The namespace's order of two children of one folder: by shown name without regard to case, then by
// bytes. Children of the virtual folders are compared by the namespace itself.
int SiblingOrder(const TSortKey& A, const TSortKey& B, TbsShellFolder* FA, TbsShellFolder* FB, bool Virtual)
{
    // This branch dereferences both items, so entries of a virtual folder must have theirs made.
    // FillFromFolder keeps to that by making an item for each child of a virtual root.
    if (Virtual)
        return ShellNamespace().CompareIds(FA->AbsoluteID(), FB->AbsoluteID());
    // Each step breaks ties of the one before: "Readme" and "readme" are equal to the first and
    // parted by the second. The raw names decide when two different names are shown alike.
    int c = CompareText(A.Name, B.Name);
    if (c == 0)
        c = CompareStr(A.Name, B.Name);
    if (c == 0 && A.HasRaw && B.HasRaw)
        c = CompareStr(A.Raw, B.Raw);
    return c;
}

// Reduces a 64-bit difference to a sign, because a plain conversion to int would lose high bits:
// 4294967296 would become 0 and look equal.
int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}   // namespace

void SortListEntries(std::vector<TbsShellListEntry>& Entries, TbsShellFolder* Parent, const TListSortContext& Context)
{
    const size_t n = Entries.size();
    if (n < 2)
        return;
    // Without a parent the entries count as virtual and are compared by their ids.
    bool isVirtual = true;
    if (Parent) {
        const TShellId& p = Parent->AbsoluteID();
        isVirtual = p.empty() || (p.size() == 1 && p[0] == "Computer");
    }
    const int column = Context.ByColumn ? Context.Column : 0;
    // The entries of one folder are looked up in that folder; other entries by their whole path.
    int dirFd = -1;
    // Columns 1 to 3 need a status query per entry. Opening the parent once lets these go by bare
    // name, without building a full path for each.
    if (Context.ByColumn && column >= 1 && column <= 3 && Parent && !isVirtual) {
        bool siblings = true;
        // A row without an item belongs to Parent by construction. One with an item must be its
        // direct child, because a single entry from elsewhere would be looked up by name in the
        // wrong directory.
        for (const TbsShellListEntry& e : Entries)
            siblings &= !e.Folder || (e.Folder->Parent() == Parent && e.Folder->RelativeID().size() == 1);
        // If the directory cannot be opened, the descriptor stays -1 and the loop below uses full
        // paths instead.
        if (siblings)
            dirFd = ::open(Parent->FullObjectName().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // Closes the descriptor on every way out, including the exception raised for an entry that has
    // gone.
    struct TFdGuard {
        int Fd;
        ~TFdGuard()
        {
            if (Fd >= 0)
                ::close(Fd);
        }
    } fdGuard{dirFd};
    // For a row without an item the path is put together from Parent, which therefore must not be
    // null when such rows are present.
    auto fullName = [&](const TbsShellListEntry& e) {
        return e.Folder ? e.Folder->FullObjectName()
                        : ShellNamespace().PathFromId(IdListJoin(Parent->AbsoluteID(), {std::string(e.RawName())}));
    };
    // Every key is read before anything moves.
    std::vector<TSortKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        const TbsShellListEntry& e = Entries[i];
        TSortKey& k = keys[i];
        k.Folder = e.IsFolder();
        k.Name = e.DisplayName();
        k.HasRaw = !e.Folder || !e.Folder->RelativeID().empty();
        k.Raw = e.RawName();
        if (Context.ByColumn && column >= 1 && column <= 3) {
            // One status query per entry: the size, the last write time (in the 2-second steps of the
            // file list's dates) and the type; an entry that is gone raises before anything moves.
            const std::string path = dirFd >= 0 ? std::string(k.Raw) : fullName(e);
            if (path.empty())
                continue;   // a virtual item: no details, its basic place stands
            const int at = dirFd >= 0 ? dirFd : AT_FDCWD;
            struct stat lst {}, st {};
            if (::fstatat(at, path.c_str(), &lst, AT_SYMLINK_NOFOLLOW) != 0) {
                const int err = errno;
                throw EInvalidPath(Format("Unable to retrieve folder details for \"%s\". Error code $%x", k.Name, err));
            }
            // A link is judged by its target, so a link to a directory counts as one here. When
            // the target cannot be read, the link's own data is used, and a broken link does not
            // stop the sort.
            if (!S_ISLNK(lst.st_mode) || ::fstatat(at, path.c_str(), &st, 0) != 0)
                st = lst;
            const bool dir = S_ISDIR(st.st_mode);
            k.Size = dir ? -1 : int64_t(st.st_size);
            // Clearing the lowest bit rounds down to an even second: 1001 becomes 1000, so times
            // of 1000 and 1001 compare as equal. The value is a count of seconds used for
            // comparing, not a calendar date.
            k.Time = double(int64_t(st.st_mtime) & ~int64_t(1));
            if (!dir && k.HasRaw)
                k.Ext = ExtractFileExt(k.Raw);
            k.HasTime = true;
        }
    }
    auto compare = [&](size_t a, size_t b) {
        const TSortKey& A = keys[a];
        const TSortKey& B = keys[b];
        // The basic order: folders first, then the namespace's order of names.
        auto basic = [&] {
            // Negative when A is a folder and B is not (0 - 1 = -1), which puts A first.
            const int r = int(B.Folder) - int(A.Folder);
            return r != 0 ? r : SiblingOrder(A, B, Entries[a].Folder, Entries[b].Folder, isVirtual);
        };
        if (!Context.ByColumn)
            return basic();
        const int kinds = A.Folder != B.Folder ? (A.Folder ? -1 : 1) : 0;
        int r;
        if (column == 0)
            r = kinds ? kinds : AnsiCompareText(A.Name, B.Name);
        else if (column > 3 || !A.HasTime)
            r = basic();
        else if (kinds)
            r = kinds;
        else if (column == 1)
            r = A.Folder ? basic() : Sign(A.Size - B.Size);
        else if (column == 2)
            r = AnsiCompareText(A.Ext, B.Ext);
        else
            r = A.Time == B.Time ? 0 : A.Time > B.Time ? 1 : -1;
        // The whole result is turned round, including the folder test, so a descending column sort
        // puts the folders last. The basic order above returns before this and is not reversed.
        return Context.Descending ? -r : r;
    };
    // Indexes are sorted instead of entries, because keys and Entries are matched by position and
    // must both stay put while compare reads them. The sort is stable: rows of equal type, for
    // example, keep the order they had before, in either direction.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    std::vector<TbsShellListEntry> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = Entries[order[i]];
    Entries.swap(sorted);
}

// Wraps the items as entries, sorts those and writes the pointers back; no item is created or
// freed. The first folder's parent stands for the whole set, and items with another parent are
// then looked up by full path.
void SortListFolders(std::vector<TbsShellFolder*>& Folders, const TListSortContext& Context)
{
    if (Folders.size() < 2)
        return;
    std::vector<TbsShellListEntry> entries(Folders.size());
    for (size_t i = 0; i < Folders.size(); ++i)
        entries[i].Folder = Folders[i];
    SortListEntries(entries, Folders[0]->Parent(), Context);
    for (size_t i = 0; i < Folders.size(); ++i)
        Folders[i] = entries[i].Folder;
}
