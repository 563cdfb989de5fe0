// The file-system namespace of the shell views and file dialogs: a virtual desktop holding "Computer"
// (the root file system and the listed mounts), "Home" and "Desktop", and below them folders and files by
// name. Items are ids (vectors of components), names, attributes, details, icons, and the changes the
// views make (rename, new folder, move to the trash).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mounts.h"
#include "SysUtils.h"

class TCustomImageList;

// [] is the desktop; ["Computer"], ["Home"], ["Desktop"] its children; ["Computer", "/"] the root file
// system and ["Computer", <mount point>] each mount; every further component is a file name (raw bytes).
using TShellId = std::vector<std::string>;

enum TRootFolder {
    rfDesktop, rfMyComputer, rfNetwork, rfRecycleBin, rfAppData, rfCommonDesktopDirectory, rfCommonPrograms,
    rfCommonStartMenu, rfCommonStartup, rfControlPanel, rfDesktopDirectory, rfFavorites, rfFonts, rfInternet,
    rfPersonal, rfPrinters, rfPrintHood, rfPrograms, rfRecent, rfSendTo, rfStartMenu, rfStartup, rfTemplates
};

constexpr uint32_t SHGDN_NORMAL = 0, SHGDN_INFOLDER = 1, SHGDN_FORPARSING = 0x8000;
constexpr uint32_t SHCONTF_FOLDERS = 0x20, SHCONTF_NONFOLDERS = 0x40, SHCONTF_INCLUDEHIDDEN = 0x80;
constexpr uint32_t SFGAO_CANCOPY = 0x1, SFGAO_CANMOVE = 0x2, SFGAO_CANLINK = 0x4, SFGAO_CANRENAME = 0x10,
                   SFGAO_CANDELETE = 0x20, SFGAO_HASPROPSHEET = 0x40, SFGAO_DROPTARGET = 0x100,
                   SFGAO_GHOSTED = 0x8000, SFGAO_LINK = 0x10000, SFGAO_SHARE = 0x20000, SFGAO_READONLY = 0x40000,
                   SFGAO_HIDDEN = 0x80000, SFGAO_DISPLAYATTRMASK = 0xFC000, SFGAO_VALIDATE = 0x1000000,
                   SFGAO_REMOVABLE = 0x2000000, SFGAO_FILESYSANCESTOR = 0x10000000, SFGAO_FOLDER = 0x20000000,
                   SFGAO_FILESYSTEM = 0x40000000, SFGAO_HASSUBFOLDER = 0x80000000;

// The system image list's pictures, by index.
enum TShellIcon {
    siFolder, siOpenFolder, siFile, siVideo, siAudio, siImage, siText, siProgram, siDesktop, siComputer, siHome,
    siFixedDisk, siRemovableDisk, siNetworkDisk, siOpticalDisc, siRamDisk, siTrash, siCount
};

struct TShellFileDetails {
    int64_t Size = -1;        // -1 for folders
    std::string Ext;          // with the dot; "" for none
    TDateTime Modified = -1;  // local time, whole even seconds; -1.0 for folders
    int Attr = 0;             // faReadOnly, faHidden, faDirectory, faArchive (regular files), faSymLink
    TDateTime Time = -1;      // the last write time of files and folders alike (local, even seconds)
};

// One child of a folder as an enumeration with attributes gives it.
struct TShellChild {
    std::string Name;         // the last component of the child's id (raw bytes)
    uint32_t Attributes = 0;  // as Attributes gives them, without SFGAO_HASSUBFOLDER and SFGAO_VALIDATE
};

class TShellNamespace {
public:
    // $HOME, the XDG user folders ($XDG_CONFIG_HOME/user-dirs.dirs) and the mounts are read here: a
    // namespace made after the environment changed sees the change.
    explicit TShellNamespace(const std::string& mountsFile = "/proc/self/mounts");
    ~TShellNamespace();

    // ---- ids ----
    // The canonical id of an absolute path: "//", "." and ".." are removed as text (links are not
    // resolved); under the desktop folder "Desktop", else under $HOME "Home", else the longest mount.
    TShellId IdFromPath(const std::string& absolutePath) const;
    // The absolute path of an item ("" for the desktop and "Computer").
    std::string PathFromId(const TShellId& id) const;
    // 0 for the same item (the same virtual item or the same path); otherwise the order of the display
    // names (CompareText), then of their bytes.
    int CompareIds(const TShellId& a, const TShellId& b) const;
    static TShellId Parent(const TShellId& id);
    // The proper prefixes, shortest first (the desktop first).
    static std::vector<TShellId> Ancestors(const TShellId& id);
    bool IsVirtual(const TShellId& id) const { return id.empty() || (id.size() == 1 && id[0] == "Computer"); }

    // ---- roots ----
    // The item of a special folder; false for the folders this system has not (network, printers, ...)
    // and for a mapped folder that does not exist.
    bool SpecialFolder(TRootFolder folder, TShellId& id) const;
    // The TRootFolder of a name ("rfDesktop"), -1 for none.
    static int RootFolderKind(const std::string& name);
    static const char* RootFolderName(TRootFolder folder);
    // An existing absolute path gives its id; anything else fails.
    bool ParseDisplayName(const std::string& text, TShellId& id) const;
    // The XDG folders as read.
    const std::string& HomeFolder() const { return FHome; }
    const std::string& DesktopFolder() const { return FDesktop; }
    const std::string& DocumentsFolder() const { return FDocuments; }
    const std::string& TemplatesFolder() const { return FTemplates; }
    const std::vector<TMountInfo>& Mounts() const { return FMounts; }

    // ---- names, attributes, children, details, icons ----
    // SHGDN_NORMAL / SHGDN_INFOLDER: the file name (invalid bytes shown as U+FFFD) or the virtual item's
    // name; SHGDN_FORPARSING: the absolute path (raw bytes), for virtual items the display name.
    std::string DisplayName(const TShellId& id, uint32_t flags = SHGDN_NORMAL) const;
    // The SFGAO_ bits of the item (SFGAO_HASSUBFOLDER only when the mask asks for it: it reads the folder).
    uint32_t Attributes(const TShellId& id, uint32_t requestMask) const;
    // The children passing the SHCONTF_ flags, in CompareText order of their names (then byte order);
    // never "." or ".."; a broken link is no folder. An unreadable folder gives none and sets LastError.
    std::vector<TShellId> Enum(const TShellId& id, uint32_t flags);
    // The same children with their attributes, read in the same pass over the folder (one status query
    // per entry, two for a link); an entry that vanishes meanwhile is left out.
    std::vector<TShellChild> EnumChildren(const TShellId& id, uint32_t flags);
    // False with the reason (naming the path) when the item is gone or cannot be read.
    bool FileDetails(const TShellId& id, TShellFileDetails& details, std::string* error = nullptr,
                     int* errorCode = nullptr) const;
    // The platform's image lists of 16 and 32 pixels (drawn by the program) and an item's index in them.
    static TCustomImageList* SystemImageList(bool large);
    int IconIndex(const TShellId& id, bool large, bool open) const;

    // ---- changes ----
    // Refuses an empty name, ".", "..", names with "/" or NUL, and a name that exists; nothing changes
    // then and `error` says why.
    bool SetName(const TShellId& id, const std::string& newName, TShellId& newId, std::string* error = nullptr);
    bool CreateFolder(const TShellId& parent, const std::string& name, TShellId& newId, std::string* error = nullptr);
    // Into the trash of $HOME with its .trashinfo record (unique names on collision); refused across file
    // systems (nothing is deleted for good without asking).
    bool MoveToTrash(const TShellId& id, std::string* error = nullptr);
    std::string TrashFolder() const;

    std::string LastError;

private:
    const TMountInfo* MountOf(const std::string& mountPoint) const;
    std::string FHome, FDesktop, FDocuments, FTemplates, FConfig;
    std::vector<TMountInfo> FMounts;
};

// A path as text without "//", "." and ".." (as text: links are not followed); relative paths count from
// "/".
std::string CanonicalPath(const std::string& path);
