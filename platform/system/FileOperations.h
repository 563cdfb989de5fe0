// Copying and moving files into a folder, as a paste does, and what the properties of one item show. Plain
// POSIX calls: safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Renames without replacing what exists (renameat2 where the file system has it, else check, then
// rename); 0 or the system error number.
int RenameNoReplace(const std::string& From, const std::string& To);

// Why a source was not pasted (ppFolder: the whole paste, for the folder).
enum TPasteProblem { ppFolder, ppSource, ppIntoItself, ppMove, ppNotCopyable, ppCopy, ppOriginalKept };
struct TPasteError {
    TPasteProblem Problem = ppSource;
    std::string Name;    // the source's name (its path for ppSource; the folder's path for ppFolder)
    std::string What;    // the path inside the source that stopped the copy (ppNotCopyable, ppCopy)
    int Error = 0;       // the system error number, 0 for none
};
// The sentence of an error: Format's arguments are the name, then What for ppNotCopyable and ppCopy, then
// the system's reason where there is one. Fmt empty: the built-in sentence (PasteErrorFormat).
std::string PasteErrorText(const TPasteError& E, std::string_view Fmt = {});
// "Cannot paste into "%s": %s", "Cannot paste "%s": %s", "Cannot paste "%s" into itself", "Cannot move
// "%s": %s", "Cannot paste "%s": "%s" is not a file or a folder", "Cannot paste "%s": %s: %s", ""%s" was
// copied, but the original cannot be removed: %s".
const char* PasteErrorFormat(TPasteProblem Problem);

struct TPasteOutcome {
    std::vector<std::string> Made;     // the paths made in the folder, in the order of the sources
    std::vector<TPasteError> Errors;   // one for each source that was not pasted
};

// Pastes Sources (absolute paths) into Folder: copies them, or with Move moves them (a rename on one file
// system, else a copy whose source is removed once it is whole). Nothing is overwritten: a name the folder
// has already gets " (2)", " (3)" ... before its extension, and a copy into the folder it comes from gets
// such a name too, while a move there leaves the item as it is. A folder is never pasted into itself or
// below itself. Links are copied as links; devices, pipes and sockets are not copied. A file or folder
// that cannot be copied whole is removed again, so nothing half-made keeps a name.
TPasteOutcome PasteFiles(const std::vector<std::string>& Sources, const std::string& Folder, bool Move);

// What an item's properties show, read with lstat (statx for the birth time where the file system has it).
struct TFileProperties {
    std::string Name;
    bool Exists = false;
    bool IsFolder = false;
    bool IsLink = false;
    std::string LinkTarget;
    int64_t Size = 0;           // a file's bytes; a folder's: the bytes of the files below it
    int64_t Files = 0;          // below a folder
    int64_t Folders = 0;        // below a folder
    bool Partial = false;       // a folder too large to count whole: the counts are lower bounds
    int64_t Modified = -1;      // seconds since the epoch
    int64_t Accessed = -1;
    int64_t Created = -1;       // -1 where the file system keeps no birth time
    uint32_t Mode = 0;          // the permission bits (07777)
    std::string Owner, Group;
};
// Reads the properties of Path; a folder's contents are counted up to MaxEntries entries.
TFileProperties ReadFileProperties(const std::string& Path, int64_t MaxEntries = 100000);
// "rwxr-xr-x" of the permission bits, with the set-id and sticky letters where they are set.
std::string PermissionText(uint32_t Mode);
