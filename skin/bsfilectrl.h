// bsfilectrl: browsing the file system without the shell namespace. The path routines, and three linked
// skinned controls with a filter combo: the drive combo lists the mounts, the directory list shows the
// chain from "/" down to its folder and the subfolders, the file list box lists a folder's entries by mask
// and kind. Every control keeps a folder of its own: nothing changes the process's current folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Mounts.h"

class TCanvas;

// The letter case of the drive rows' names.
enum TTextCase { tcLowerCase, tcUpperCase };

// ---------------------------------------------------------------------------------------------------------
// Path routines ("/" is the only separator)

// The path names an existing folder (links followed).
bool IsExistingFolder(const std::string& Path);
// Folder and Name joined with one "/" (none added after a trailing "/").
std::string AppendPathPart(const std::string& Folder, const std::string& Name);
// Drops the first folder of a folder text: "/a/b/" becomes "/.../b/", "/.../b/" becomes "/.../", "/"
// becomes "".
void DropFirstFolder(std::string& S);
// The path shortened from the left ("/.../b/name", ".../name", "name") until it fits Width on Canvas.
std::string ShortenPathToWidth(const std::string& Path, TCanvas* Canvas, int Width);
// "[label]" of a mount (the brackets alone when it has none), in the letter case asked for.
std::string DriveVolumeLabel(const TMountInfo& Mount, TTextCase Case);
// The remote name of a network mount, else its volume label.
std::string DriveNetworkName(const TMountInfo& Mount, TTextCase Case);
// The longest mount point of the namespace's mount table holding Path ("/" at least).
std::string MountPointOf(const std::string& Path);
// A folder entered from Base: a relative Folder counts from Base; the result is the absolute path as text
// ("." and ".." resolved, links kept). A folder that is missing, no folder or not searchable raises
// EInOutError with the system's error.
std::string EnterFolder(const std::string& Folder, const std::string& Base);
// Splits a path typed by the user into the folder it leads to and a name part, resolved against Base
// (the control's folder): "[name]" is a folder row of the file list; a last part that names no file and
// holds no "*" or "?" is a folder too and is entered. Drive is the mount point of the folder. A folder
// that cannot be entered raises EInOutError.
void SplitEnteredPath(const std::string& Text, const std::string& Base, std::string& Drive, std::string& Folder,
                      std::string& Name);
// The number of "/" in the text.
int CountBackslashes(const std::string& Text);

// ---------------------------------------------------------------------------------------------------------
// What the lists show

// The kinds of entries the file list box shows (a set: combine with |). Each value but bsftNormal is the
// attribute bit an entry must carry: bsftReadOnly no write permission, bsftHidden a name beginning with
// ".", bsftSystem devices, FIFOs and sockets, bsftVolumeID none, bsftDirectory folders, bsftArchive regular
// files; bsftNormal lists every entry the search finds.
enum TbsFileAttr : uint8_t {
    bsftReadOnly = 0x01, bsftHidden = 0x02, bsftSystem = 0x04, bsftVolumeID = 0x08, bsftDirectory = 0x10,
    bsftArchive = 0x20, bsftNormal = 0x40
};
using TbsFileType = uint8_t;

struct TbsFileEntry {
    std::string Name;   // raw bytes; folders as "[name]", with "[.]" and "[..]"
    int Attr = 0;
};

// The entries of Folder that match Mask (parts at ";", trimmed; letter case ignored; "*.*" every name) and
// FileType, each once, in CompareText order of their names. Entries with the hidden, system or directory
// attribute are searched only when FileType asks for them. Nothing is opened but the folder. A folder that
// cannot be entered or read raises EInOutError.
std::vector<TbsFileEntry> ListFolderEntries(const std::string& Folder, const std::string& Mask, TbsFileType FileType);
// The folders below Folder that are not hidden, in CompareText order (raw names). A folder that cannot be
// read raises EInOutError.
std::vector<std::string> ReadSubfolders(const std::string& Folder);

struct TbsFilterItem {
    std::string Description, Mask;
};
// "desc|mask|desc|mask...": a trailing description without its mask is dropped; empty parts stay.
std::vector<TbsFilterItem> ParseFilterText(const std::string& Filter);
