// bsfilectrl: browsing the file system without the shell namespace. The path routines, and three linked
// skinned controls with a filter combo: the drive combo lists the mounts, the directory list shows the
// chain from "/" down to its folder and the subfolders, the file list box lists a folder's entries by mask
// and kind. Every control keeps a folder of its own: nothing changes the process's current folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Mounts.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"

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

// ---------------------------------------------------------------------------------------------------------
// The controls

class TbsSkinDirectoryListBox;
class TbsSkinFileListBox;
class TbsSkinFilterComboBox;

// Registers the pictures of the drive kinds and folder rows ("BS_FLOPPY", "BS_HARD", "BS_NETWORK",
// "BS_CDROM" 16 x 16, "BS_RAM" 16 x 11, "BS_OPENFOLDER", "BS_CLOSEDFOLDER", "BS_CURRENTFOLDER" 16 x 15),
// drawn in code, their bottom-left pixel the transparent colour. The controls call it themselves.
void RegisterFileCtrlPictures();

// The mounts as drives: "/" first, then the mount table's order. A removable mount shows its mount point
// alone, a fixed, optical or RAM one "mountpoint [label]", a network one "mountpoint source". Choosing a
// row moves the linked directory list there.
class TbsSkinDriveComboBox : public TbsSkinComboBox {
    DECLARE_CLASS(TbsSkinDriveComboBox, TbsSkinComboBox)
public:
    explicit TbsSkinDriveComboBox(TComponent* AOwner);
    ~TbsSkinDriveComboBox() override;

    // The mount point of the current drive ("" for none).
    const std::string& Drive() const { return FDrive; }
    void SetDrive(const std::string& Value);
    TTextCase TextCase() const { return FTextCase; }
    void SetTextCase(TTextCase Value);
    TbsSkinDirectoryListBox* DirList() const { return FDirList; }
    void SetDirList(TbsSkinDirectoryListBox* Value);
    // The mount point of row Index ("" outside the rows).
    std::string RowDrive(int Index) const;
    virtual void FillDrives();

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;

private:
    friend class TbsSkinDirectoryListBox;
    void DriveSelected(TObject* Sender);
    void DrawDriveItem(TCanvas* Cnvs, int Index, int ItemWidth, int ItemHeight, TRect TxtRect, TOwnerDrawState State);

    TbsSkinDirectoryListBox* FDirList = nullptr;
    std::string FDrive;
    TTextCase FTextCase = tcLowerCase;
    TBitmap *FloppyBMP, *FixedBMP, *NetworkBMP, *CDROMBMP, *RAMBMP;
    std::vector<std::string> FRowDrives;
};

// The chain from "/" down to the folder (the current folder's row selected) and its visible subfolders
// in name order. Opening a row (double click, Enter) moves the list there and the linked file list with
// it; a linked label shows the folder shortened to its width.
class TbsSkinDirectoryListBox : public TbsSkinListBox {
    DECLARE_CLASS(TbsSkinDirectoryListBox, TbsSkinListBox)
public:
    explicit TbsSkinDirectoryListBox(TComponent* AOwner);
    ~TbsSkinDirectoryListBox() override;

    const std::string& Directory() const { return FDirectory; }
    // A folder typed or chosen (relative to the list's folder): a folder that cannot be entered or read
    // raises EInOutError and the list keeps its folder and rows.
    virtual void SetDirectory(const std::string& Value);
    // The mount point holding the folder; writing another one moves the list to it.
    std::string Drive() const;
    void SetDrive(const std::string& Value);
    TbsSkinFileListBox* FileList() const { return FFileList; }
    void SetFileList(TbsSkinFileListBox* Value);
    TbsSkinStdLabel* DirLabel() const { return FDirLabel; }
    void SetDirLabel(TbsSkinStdLabel* Value);
    bool PreserveCase() const { return FPreserveCase; }
    bool CaseSensitive() const { return FCaseSensitive; }

    std::string GetItemPath(int Index) const;
    void OpenCurrent();
    // Reads the folder again (FillFolders, then FolderChanged). The window's own Update repaints.
    void UpdateFolder();
    std::string DisplayCase(const std::string& S) const;
    int FileCompareText(const std::string& A, const std::string& B) const;
    // The drive combo chose a drive: the list goes to its mount point (silently staying when it cannot).
    void DriveChanged(const std::string& Drive);

    TNotifyEvent OnChange;

    int ItemTextWidth(int Index, TCanvas* Canvas) override;
    void ListBoxDblClick() override;
    void ListBoxKeyPress(char32_t& Key) override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    virtual void FolderChanged();
    virtual void LoadFolderBitmaps();
    // Fills the rows for the folder (its subfolders read first: a folder that cannot be read raises
    // EInOutError before anything changes).
    virtual void FillFolders();

private:
    friend class TbsSkinDriveComboBox;
    void UpdateDirLabel();
    int LevelOffset(int Index) const;
    TBitmap* RowPicture(int Index) const;
    void DrawFolderItem(TCanvas* Cnvs, int Index, int ItemWidth, int ItemHeight, TRect TxtRect, TOwnerDrawState State);

    TbsSkinFileListBox* FFileList = nullptr;
    TbsSkinDriveComboBox* FDriveCombo = nullptr;
    TbsSkinStdLabel* FDirLabel = nullptr;
    bool FInSetDir = false;
    bool FPreserveCase = true;
    bool FCaseSensitive = true;
    TBitmap *ClosedBMP, *OpenedBMP, *CurrentBMP;
    std::string FDirectory;
    std::vector<std::string> FRowNames;   // the raw name of every row
};

// The entries of a folder by mask and kind, folders as "[name]" ("[.]" and "[..]" with bsftDirectory), in
// the list's name order; from the 100th row on the cursor is the hourglass. A linked edit shows the
// selected name (else the mask); a typed path, name or mask goes through ApplyFilePath.
class TbsSkinFileListBox : public TbsSkinListBox {
    DECLARE_CLASS(TbsSkinFileListBox, TbsSkinListBox)
public:
    explicit TbsSkinFileListBox(TComponent* AOwner);
    ~TbsSkinFileListBox() override;

    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& Value) { ApplyFilePath(Value); }
    std::string FileName() { return GetFileName(); }
    void SetFileName(const std::string& Value) { ApplyFilePath(Value); }
    std::string Drive() const;
    void SetDrive(const std::string& Value);
    const std::string& Mask() const { return FMask; }
    void SetMask(const std::string& Value);
    TbsFileType FileType() const { return FFileType; }
    void SetFileType(TbsFileType Value);
    TCustomEdit* FileEdit() const { return FFileEdit; }
    void SetFileEdit(TCustomEdit* Value);

    // The selected row's name (raw bytes; "" without one).
    std::string SelectedName() const;
    // Selects the row of Name: the same name first, else one that differs in letter case only.
    void SelectName(const std::string& Name);
    // Moves the list to a folder (relative to its own): EInOutError when it cannot be entered or read,
    // the list keeping its folder and rows.
    void ChangeFolder(const std::string& NewFolder);
    // Reads the folder again (the window's own Update repaints).
    void UpdateFiles();

    virtual void ApplyFilePath(const std::string& EditText);
    virtual std::string GetFileName();

    TNotifyEvent OnChange;

    void ListBoxClick() override;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;
    virtual void SelectionChanged();
    virtual void FillFiles();

private:
    friend class TbsSkinDirectoryListBox;
    friend class TbsSkinFilterComboBox;
    void ShowEntries(const std::vector<TbsFileEntry>& Entries);

    std::string FDirectory;
    std::string FMask = "*.*";
    TbsFileType FFileType = bsftNormal;
    TCustomEdit* FFileEdit = nullptr;
    TbsSkinDirectoryListBox* FDirList = nullptr;
    TbsSkinFilterComboBox* FFilterCombo = nullptr;
    int FLastSel = -1;
    std::vector<std::unique_ptr<TObject>> FRawNames;   // rows whose name is not UTF-8 keep it here
};

// The rows of a filter text ("description|mask|..."), each handing its mask to a linked file list.
class TbsSkinFilterComboBox : public TbsSkinComboBox {
    DECLARE_CLASS(TbsSkinFilterComboBox, TbsSkinComboBox)
public:
    explicit TbsSkinFilterComboBox(TComponent* AOwner);
    ~TbsSkinFilterComboBox() override;

    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value);
    // The selected row's mask (the last row is selected when none is); "*.*" without rows.
    std::string Mask();
    TbsSkinFileListBox* FileList() const { return FFileList; }
    void SetFileList(TbsSkinFileListBox* Value);

    void Change() override;
    void Click() override;

    TStringList* MaskList;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateWnd() override;

private:
    void FillFilterItems();
    std::string FFilter = "All files (*.*)|*.*";
    TbsSkinFileListBox* FFileList = nullptr;
};
