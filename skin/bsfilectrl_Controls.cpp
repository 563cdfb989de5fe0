// The drive combo, the directory list, the file list box and the filter combo, with the pictures of their
// rows drawn in code.
#include "bsfilectrl.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "FlagScope.h"
#include "Forms.h"
#include "Streams.h"
#include "bsSkinShellCtrls.h"
#include "bsUtils.h"

namespace {

// The colour of the pictures' background (their bottom-left pixel).
constexpr TColor PictureKey = TColor(0xFF00FF);

using TPainter = void (*)(TCanvas* C);

// The frame is drawn after the fill because it lies on the outermost pixels inside R. Right and
// bottom are exclusive: {1, 1, 15, 15} covers the pixels 1 to 14.
void Box(TCanvas* C, TColor Fill, TColor Frame, const TRect& R)
{
    C->Brush()->SetColor(Fill);
    C->FillRect(R);
    C->Brush()->SetColor(Frame);
    C->FrameRect(R);
}

// The parts are painted from back to front, the body first, so their order matters.
void PaintFloppy(TCanvas* C)
{
    Box(C, TColor(0x804020), clBlack, {1, 1, 15, 15});
    Box(C, TColor(0xE0E0E0), TColor(0x808080), {4, 1, 12, 6});
    C->Brush()->SetColor(TColor(0x804020));
    C->FillRect({9, 2, 11, 5});
    Box(C, clWhite, TColor(0x808080), {3, 9, 13, 15});
}

void PaintHard(TCanvas* C)
{
    Box(C, TColor(0xC0C0C0), TColor(0x404040), {0, 4, 16, 13});
    C->Brush()->SetColor(TColor(0x808080));
    C->FillRect({1, 10, 15, 12});
    C->Brush()->SetColor(TColor(0x00C000));
    C->FillRect({12, 6, 14, 8});
}

void PaintNetwork(TCanvas* C)
{
    // The drive's box ends above row 13, which leaves the rows 13 to 15 free for the cable drawn
    // here.
    PaintHard(C);
    C->Brush()->SetColor(clBlack);
    C->FillRect({7, 13, 9, 16});
    C->FillRect({3, 15, 13, 16});
}

void PaintCdrom(TCanvas* C)
{
    C->Brush()->SetColor(TColor(0xE0E0E0));
    C->Pen()->SetColor(TColor(0x808080));
    C->Ellipse(1, 1, 15, 15);
    // The hole is filled with the key colour, so DrawPicture leaves it out and the row's
    // background shows through the disc.
    C->Brush()->SetColor(PictureKey);
    C->Pen()->SetColor(TColor(0x808080));
    C->Ellipse(6, 6, 10, 10);
}

void PaintRam(TCanvas* C)
{
    Box(C, TColor(0x208020), TColor(0x104010), {0, 1, 16, 8});
    C->Brush()->SetColor(TColor(0x202020));
    // Gives three chips, at x = 2, 6 and 10; the pins below stand at the odd columns 1 to 13.
    for (int x = 2; x < 14; x += 4)
        C->FillRect({x, 3, x + 2, 6});
    C->Brush()->SetColor(TColor(0x00C0E0));
    for (int x = 1; x < 15; x += 2)
        C->FillRect({x, 8, x + 1, 10});
}

// The tab comes first so that the body covers its lower edge. An open folder has a back and a
// slanted front over it; the current one adds a small mark in the top right corner. Colours are
// written blue, green, red, so 0x0000C0 is a red.
void PaintFolder(TCanvas* C, bool Open, bool Current)
{
    const TColor body = Current ? TColor(0x40C0FF) : TColor(0x40D0F0);
    Box(C, TColor(0x20A0E0), TColor(0x206080), {1, 2, 7, 5});
    if (Open) {
        Box(C, TColor(0x80E0FF), TColor(0x206080), {1, 4, 14, 14});
        const TPoint front[] = {{3, 7}, {15, 7}, {13, 13}, {1, 13}};
        C->Brush()->SetColor(body);
        C->Pen()->SetColor(TColor(0x206080));
        C->Polygon(front, 4);
    } else
        Box(C, body, TColor(0x206080), {1, 4, 15, 14});
    if (Current) {
        C->Brush()->SetColor(TColor(0x0000C0));
        C->FillRect({11, 1, 14, 4});
    }
}

void PaintOpenFolder(TCanvas* C) { PaintFolder(C, true, false); }
void PaintClosedFolder(TCanvas* C) { PaintFolder(C, false, false); }
void PaintCurrentFolder(TCanvas* C) { PaintFolder(C, true, true); }

// Paint gets a canvas already filled with the key colour, so it draws only the visible parts and
// must stay within Width and Height.
struct TPictureDef {
    const char* Name;
    int Width, Height;
    TPainter Paint;
};

constexpr TPictureDef PictureDefs[] = {
    {"BS_FLOPPY", 16, 16, PaintFloppy},          {"BS_HARD", 16, 16, PaintHard},
    {"BS_NETWORK", 16, 16, PaintNetwork},        {"BS_CDROM", 16, 16, PaintCdrom},
    {"BS_RAM", 16, 11, PaintRam},                {"BS_OPENFOLDER", 16, 15, PaintOpenFolder},
    {"BS_CLOSEDFOLDER", 16, 15, PaintClosedFolder}, {"BS_CURRENTFOLDER", 16, 15, PaintCurrentFolder},
};

// The caller owns the bitmap; the controls delete theirs in their destructors. Registering comes
// first because the picture is then loaded by its name.
TBitmap* LoadPicture(const char* Name)
{
    RegisterFileCtrlPictures();
    auto* b = new TBitmap();
    b->LoadFromResourceName(Name);
    return b;
}

// A picture drawn with its bottom-left pixel's colour left out.
void DrawPicture(TCanvas* C, TBitmap* B, int X, int Y)
{
    // A picture without columns has no bottom-left pixel to take the colour from.
    if (!B || B->Width() == 0)
        return;
    B->SetTransparentColor(B->Canvas()->Pixels(0, B->Height() - 1));
    B->SetTransparent(true);
    C->Draw(X, Y, B);
}

// The folder a new control starts in. When the system cannot tell it, for instance because it was
// removed or its path does not fit the buffer, the control starts at the root.
std::string CurrentFolder()
{
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

// A text to show for a name that may not be UTF-8.
std::string Shown(const std::string& Name) { return Utf8Sanitize(Name); }

// Shows the hourglass from Start to the end of the scope. The destructor puts the saved cursor
// back, also when an exception leaves the scope.
class THourGlass {
public:
    void Start()
    {
        // A second Start must not save again: it would take the hourglass for the cursor to return
        // to.
        if (Screen && !FOn) {
            FSaved = Screen->Cursor();
            Screen->SetCursor(crHourGlass);
            FOn = true;
        }
    }
    ~THourGlass()
    {
        if (FOn && Screen)
            Screen->SetCursor(FSaved);
    }

private:
    TCursor FSaved = crDefault;
    bool FOn = false;
};

// The raw name of a file-list row whose name is not UTF-8.
class TRawName : public TObject {
public:
    explicit TRawName(std::string Name) : Name(std::move(Name)) {}
    std::string Name;
};

}   // namespace

// Draws each picture once per process, encodes it as a bitmap stream and registers the bytes under
// its name. LoadPicture calls this every time; the once flag makes the later calls cheap and lets
// several threads arrive together.
void RegisterFileCtrlPictures()
{
    static std::once_flag once;
    // The bytes are registered by address, so they are kept for the life of the process. When the
    // outer vector grows, the inner ones are moved and their buffers stay where they are, which
    // keeps the addresses registered earlier valid.
    static std::vector<std::vector<uint8_t>> store;
    std::call_once(once, [] {
        for (const TPictureDef& d : PictureDefs) {
            TBitmap b;
            b.SetSize(d.Width, d.Height);
            b.Canvas()->Brush()->SetColor(PictureKey);
            b.Canvas()->FillRect({0, 0, d.Width, d.Height});
            d.Paint(b.Canvas());
            // Set after the painting, so that the pixel DrawPicture reads the key from holds it
            // whatever the painter has drawn there.
            b.Canvas()->SetPixels(0, d.Height - 1, PictureKey);
            TMemoryStream s;
            b.SaveToStream(&s);
            store.emplace_back(s.Memory(), s.Memory() + s.Size());
            RegisterResource(d.Name, store.back().data(), store.back().size());
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// Drive combo

TbsSkinDriveComboBox::TbsSkinDriveComboBox(TComponent* AOwner) : TbsSkinComboBox(AOwner)
{
    OnChange = TNotifyEvent(this, &TbsSkinDriveComboBox::DriveSelected);
    SetOnListBoxDrawItem(TbsDrawSkinItemEvent(this, &TbsSkinDriveComboBox::DrawDriveItem));
    // The closed combo and its drop-down list share one drawing routine, so a drive looks the same
    // in both.
    OnComboBoxDrawItem = TbsDrawSkinItemEvent(this, &TbsSkinDriveComboBox::DrawDriveItem);
    FloppyBMP = LoadPicture("BS_FLOPPY");
    FixedBMP = LoadPicture("BS_HARD");
    NetworkBMP = LoadPicture("BS_NETWORK");
    CDROMBMP = LoadPicture("BS_CDROM");
    RAMBMP = LoadPicture("BS_RAM");
    // There are no rows yet: CreateWnd fills them and then selects the one of this drive.
    FDrive = MountPointOf(CurrentFolder());
}

TbsSkinDriveComboBox::~TbsSkinDriveComboBox()
{
    for (TBitmap* b : {FloppyBMP, FixedBMP, NetworkBMP, CDROMBMP, RAMBMP})
        delete b;
}

void TbsSkinDriveComboBox::FillDrives()
{
    Items()->Clear();
    FRowDrives.clear();
    std::vector<const TMountInfo*> mounts;
    // The root goes to the front and the others keep their order: /home, /, /mnt becomes /, /home,
    // /mnt.
    for (const TMountInfo& m : ShellNamespace().Mounts())
        if (m.MountPoint == "/")
            mounts.insert(mounts.begin(), &m);
        else
            mounts.push_back(&m);
    for (const TMountInfo* m : mounts) {
        std::string text = m->MountPoint;
        TBitmap* picture = FixedBMP;
        switch (m->Kind) {
        case mkRemovable: picture = FloppyBMP; break;
        case mkRemote:
            picture = NetworkBMP;
            text += " " + DriveNetworkName(*m, FTextCase);
            break;
        case mkOptical: picture = CDROMBMP; text += " " + DriveVolumeLabel(*m, FTextCase); break;
        case mkRam: picture = RAMBMP; text += " " + DriveVolumeLabel(*m, FTextCase); break;
        default: text += " " + DriveVolumeLabel(*m, FTextCase); break;
        }
        // The picture travels with the row as its object, for DrawDriveItem; it stays the property
        // of the combo.
        Items()->AddObject(Shown(text), picture);
        // One entry for each row, in the same order. The mount point cannot be read back from the
        // row's text, which may carry a label and has been cleaned for display.
        FRowDrives.push_back(m->MountPoint);
    }
}

std::string TbsSkinDriveComboBox::RowDrive(int Index) const
{
    return Index >= 0 && Index < int(FRowDrives.size()) ? FRowDrives[size_t(Index)] : std::string();
}

// Selects the row of the mount point, moves the linked directory list and then reports the change.
// If that report comes back through OnChange and DriveSelected, the test at the top ends the
// round, because the selected row already stands for FDrive.
void TbsSkinDriveComboBox::SetDrive(const std::string& Value)
{
    // The test asks for a selected row too, so a drive that is known but not yet selected still
    // gets its row.
    if (ItemIndex() >= 0 && Value == FDrive)
        return;
    FDrive = Value;
    if (!Value.empty()) {
        for (int i = 0; i < int(FRowDrives.size()); ++i)
            if (FRowDrives[size_t(i)] == Value) {
                SetItemIndex(i);
                break;
            }
    } else
        SetItemIndex(-1);
    // The list moves before Change, so a handler finds both controls on the new drive. When the
    // call came from the list's own SetDirectory, the list notices this through FInSetDir.
    if (FDirList)
        FDirList->DriveChanged(FDrive);
    Change();
}

void TbsSkinDriveComboBox::SetTextCase(TTextCase Value)
{
    FTextCase = Value;
    const std::string drive = FDrive;
    FillDrives();
    // Refilling loses the selection. FDrive is emptied, after a copy was taken, so that SetDrive
    // does not treat the drive as unchanged. A linked directory list already on that drive keeps
    // its folder, since DriveChanged returns for an equal drive.
    FDrive.clear();
    SetDrive(drive);
}

void TbsSkinDriveComboBox::DriveSelected(TObject*)
{
    if (ItemIndex() >= 0)
        SetDrive(RowDrive(ItemIndex()));
}

// The link runs both ways: the old list forgets this combo and the new one learns of it. The free
// notification lets Notification clear the pointer when the list is destroyed first.
void TbsSkinDriveComboBox::SetDirList(TbsSkinDirectoryListBox* Value)
{
    if (FDirList)
        FDirList->FDriveCombo = nullptr;
    FDirList = Value;
    if (Value) {
        Value->FDriveCombo = this;
        Value->FreeNotification(this);
    }
}

void TbsSkinDriveComboBox::CreateWnd()
{
    TbsSkinComboBox::CreateWnd();
    FillDrives();
    const std::string drive = FDrive;
    FDrive.clear();
    SetDrive(drive);
}

void TbsSkinDriveComboBox::Loaded() { TbsSkinComboBox::Loaded(); }

void TbsSkinDriveComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinComboBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDirList)
        FDirList = nullptr;
}

void TbsSkinDriveComboBox::DrawDriveItem(TCanvas* Cnvs, int Index, int, int, TRect R, TOwnerDrawState)
{
    // An index outside the rows, such as -1 with nothing selected, draws nothing.
    if (Index < 0 || Index >= Items()->Count())
        return;
    auto* picture = static_cast<TBitmap*>(Items()->Objects(Index));
    int x = R.Left + 6;
    if (picture) {
        // Centred in the row's height: with a top of 0, a bottom of 20 and a picture 16 high it
        // starts at y = 2. The text then begins 6 pixels to the right of the picture.
        DrawPicture(Cnvs, picture, R.Left, (R.Top + R.Bottom - picture->Height()) / 2);
        x = R.Left + picture->Width() + 6;
    }
    Cnvs->Brush()->SetStyle(bsClear);
    // The height is that of a fixed sample, not of the row's own text, so the text stands at the
    // same height in every row.
    Cnvs->TextOut(x, R.Top + R.Height() / 2 - Cnvs->TextHeight("Wg") / 2, Items()->Strings(Index));
}

// ---------------------------------------------------------------------------------------------------------
// Directory list

TbsSkinDirectoryListBox::TbsSkinDirectoryListBox(TComponent* AOwner) : TbsSkinListBox(AOwner)
{
    OnDrawItem = TbsDrawSkinItemEvent(this, &TbsSkinDirectoryListBox::DrawFolderItem);
    SetWidth(145);
    // The order of the rows carries meaning, the chain of folders first and the subfolders after
    // it. GetItemPath, LevelOffset and FRowNames rely on the row index, so the list must not sort.
    SetSorted(false);
    ClosedBMP = OpenedBMP = CurrentBMP = nullptr;
    // Called from the constructor, so this class's version runs even when a derived class
    // overrides it.
    LoadFolderBitmaps();
    FDirectory = CurrentFolder();
}

TbsSkinDirectoryListBox::~TbsSkinDirectoryListBox()
{
    for (TBitmap* b : {ClosedBMP, OpenedBMP, CurrentBMP})
        delete b;
}

void TbsSkinDirectoryListBox::LoadFolderBitmaps()
{
    ClosedBMP = LoadPicture("BS_CLOSEDFOLDER");
    OpenedBMP = LoadPicture("BS_OPENFOLDER");
    CurrentBMP = LoadPicture("BS_CURRENTFOLDER");
}

void TbsSkinDirectoryListBox::FillFolders()
{
    // Everything is read before the rows change.
    const std::vector<std::string> subfolders = ReadSubfolders(FDirectory);
    TVolumeInfo volume;
    const bool known = VolumeInfo(FDirectory, volume);
    // A volume that cannot be queried leaves both flags false: names are then compared without
    // regard to letter case and DisplayCase gives lower case.
    FPreserveCase = known && (volume.CaseSensitive || volume.CasePreserving);
    FCaseSensitive = known && volume.CaseSensitive;
    int current = 0;
    // Held while the rows are replaced and released on both ways out, since an exception must not
    // leave it set.
    FStopUpDateHScrollBar = true;
    try {
        WithinUpdate(Items(), [&] {
            Items()->Clear();
            FRowNames.clear();
            auto add = [&](const std::string& name, TBitmap* picture) {
                // The row shows a cleaned text while FRowNames keeps the raw name at the same
                // index; paths are built from the raw one. The picture also marks the kind of row:
                // closed for a subfolder, current for the folder itself, opened for a folder above
                // it.
                Items()->AddObject(Shown(name), picture);
                FRowNames.push_back(name);
            };
            // "/", each folder above the current one, then the current folder.
            std::vector<std::string> chain;
            // Cuts the path at its slashes, starting after the first: "/usr/lib" gives "usr" and
            // "lib". For "/" the loop does not run, the chain stays empty and the root row itself
            // is the current one.
            for (size_t at = 1; at < FDirectory.size();) {
                const size_t slash = FDirectory.find('/', at);
                chain.push_back(FDirectory.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
                if (slash == std::string::npos)
                    break;
                at = slash + 1;
            }
            add("/", chain.empty() ? CurrentBMP : OpenedBMP);
            for (size_t i = 0; i < chain.size(); ++i)
                add(chain[i], i + 1 == chain.size() ? CurrentBMP : OpenedBMP);
            // Taken before the subfolders are added, so it is the last row of the chain: 2 for
            // "/usr/lib", whose subfolders follow from row 3.
            current = Items()->Count() - 1;
            for (const std::string& s : subfolders)
                add(s, ClosedBMP);
        });
    } catch (...) {
        FStopUpDateHScrollBar = false;
        throw;
    }
    FStopUpDateHScrollBar = false;
    // Without a window only the rows are kept; CreateWnd fills them again and then selects the
    // current one.
    if (HandleAllocated()) {
        SetItemIndex(current);
        UpDateScrollBar();
    }
}

// Moves the list to a folder. The name part of the split path is not used, so the path of a file
// leads to the folder holding it. An empty text or the present folder changes nothing.
void TbsSkinDirectoryListBox::SetDirectory(const std::string& Value)
{
    if (Value.empty() || FileCompareText(Value, FDirectory) == 0)
        return;
    std::string drive, folder, name;
    SplitEnteredPath(Value, FDirectory, drive, folder, name);
    // The new folder is read before anything changes.
    ReadSubfolders(folder);
    if (drive != Drive()) {
        // The flag covers the way through the combo and back into DriveChanged, which would
        // otherwise fill the rows for the mount point and announce it. With it set, the rows are
        // filled and the change is reported once, for the final folder.
        TFlagScope inSetDir(FInSetDir);
        if (FDriveCombo)
            FDriveCombo->SetDrive(drive);
        else
            DriveChanged(drive);
    }
    // This must come after the drive step, because DriveChanged writes the mount point into
    // FDirectory.
    FDirectory = folder;
    FillFolders();
    FolderChanged();
}

void TbsSkinDirectoryListBox::DriveChanged(const std::string& Drive)
{
    // The test for an equal drive keeps a list deep inside a drive where it is when the combo
    // merely selects its row again, as it does in CreateWnd and SetTextCase.
    if (Drive.empty() || Drive == this->Drive())
        return;
    // The drive's folder is its mount point; a mount that cannot be entered leaves the folder as it is.
    try {
        const std::string folder = EnterFolder(Drive, "/");
        ReadSubfolders(folder);
        FDirectory = folder;
    } catch (const EInOutError&) {
    }
    if (!FInSetDir) {
        FillFolders();
        FolderChanged();
    }
}

std::string TbsSkinDirectoryListBox::Drive() const { return MountPointOf(FDirectory); }

void TbsSkinDirectoryListBox::SetDrive(const std::string& Value)
{
    // Mount points are compared, so writing the drive the list is already on keeps the folder
    // instead of going back to the mount point.
    if (Value != Drive())
        SetDirectory(Value);
}

// The file list moves first, then the label, then OnChange, so a handler sees both up to date. A
// file list already in this folder returns at once from ChangeFolder.
void TbsSkinDirectoryListBox::FolderChanged()
{
    if (FFileList)
        FFileList->ChangeFolder(FDirectory);
    UpdateDirLabel();
    OnChange(this);
}

void TbsSkinDirectoryListBox::UpdateDirLabel()
{
    if (!FDirLabel)
        return;
    // The text is measured on the label's canvas, so the canvas needs the label's font before the
    // path is shortened.
    FDirLabel->Canvas()->Font()->Assign(FDirLabel->Font());
    // The width of an auto-sized label follows its caption and cannot limit it; the list's own
    // width is used instead.
    const int width = FDirLabel->AutoSize() ? Width() : FDirLabel->Width();
    FDirLabel->SetCaption(Shown(ShortenPathToWidth(FDirectory, FDirLabel->Canvas(), width)));
}

std::string TbsSkinDirectoryListBox::GetItemPath(int Index) const
{
    if (Index < 0 || Index >= Items()->Count())
        return std::string();
    if (Index == 0)
        return "/";
    // The picture tells how the path is made. A closed folder lies below the current one. A row
    // above the current folder joins the names from row 1 to its own: in "/usr/lib/x" row 2 gives
    // "/usr/lib". Row 0 was answered before, as the root may carry either of the other two
    // pictures.
    TBitmap* picture = RowPicture(Index);
    if (picture == ClosedBMP)
        return AppendPathPart(FDirectory, FRowNames[size_t(Index)]);
    if (picture == CurrentBMP)
        return FDirectory;
    std::string path;
    for (int i = 1; i <= Index; ++i)
        path += "/" + FRowNames[size_t(i)];
    return path;
}

// Without a selected row the path is empty, and on the current folder's row it equals FDirectory;
// SetDirectory ignores both.
void TbsSkinDirectoryListBox::OpenCurrent() { SetDirectory(GetItemPath(ItemIndex())); }

// Rereads the subfolders and reports the folder as changed. A linked file list already in this
// folder is not read again by this; its own UpdateFiles does that.
void TbsSkinDirectoryListBox::UpdateFolder()
{
    FillFolders();
    FolderChanged();
}

std::string TbsSkinDirectoryListBox::DisplayCase(const std::string& S) const
{
    return FPreserveCase || FCaseSensitive ? S : LowerCase(S);
}

int TbsSkinDirectoryListBox::FileCompareText(const std::string& A, const std::string& B) const
{
    return FCaseSensitive ? CompareStr(A, B) : CompareText(A, B);
}

void TbsSkinDirectoryListBox::SetFileList(TbsSkinFileListBox* Value)
{
    if (FFileList)
        FFileList->FDirList = nullptr;
    FFileList = Value;
    if (Value) {
        Value->FDirList = this;
        Value->FreeNotification(this);
    }
}

void TbsSkinDirectoryListBox::SetDirLabel(TbsSkinStdLabel* Value)
{
    FDirLabel = Value;
    if (Value)
        Value->FreeNotification(this);
    UpdateDirLabel();
}

void TbsSkinDirectoryListBox::ListBoxDblClick()
{
    TbsSkinListBox::ListBoxDblClick();
    OpenCurrent();
}

void TbsSkinDirectoryListBox::ListBoxKeyPress(char32_t& Key)
{
    TbsSkinListBox::ListBoxKeyPress(Key);
    // Key is tested after the base class has had it by reference, so a key changed there no longer
    // opens the row.
    if (Key == U'\r')
        OpenCurrent();
}

void TbsSkinDirectoryListBox::CreateWnd()
{
    TbsSkinListBox::CreateWnd();
    FillFolders();
}

void TbsSkinDirectoryListBox::Loaded() { TbsSkinListBox::Loaded(); }

void TbsSkinDirectoryListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinListBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFileList)
        FFileList = nullptr;
    if (AComponent == FDriveCombo)
        FDriveCombo = nullptr;
    if (AComponent == FDirLabel)
        FDirLabel = nullptr;
}

TBitmap* TbsSkinDirectoryListBox::RowPicture(int Index) const
{
    // The cast relies on FillFolders, which gives each row a bitmap as its object.
    return Index >= 0 && Index < Items()->Count() ? static_cast<TBitmap*>(Items()->Objects(Index)) : nullptr;
}

// Rows of the chain step in by 4 pixels each, while the subfolders share one indent. For
// "/usr/lib" the current row 2 stands at 10 and its subfolders at 2 * 4 + 6 = 14.
int TbsSkinDirectoryListBox::LevelOffset(int Index) const
{
    if (RowPicture(Index) == ClosedBMP)
        return CountBackslashes(FDirectory) * 4 + 6;
    return Index * 4 + 2;
}

// Must agree with DrawFolderItem, which puts the text at the indent plus the picture's width plus
// 4. Without a picture the 22 is made up of the indent's 2, an assumed width of 16 and the gap of
// 4.
int TbsSkinDirectoryListBox::ItemTextWidth(int Index, TCanvas* Canvas)
{
    const int base = TbsSkinListBox::ItemTextWidth(Index, Canvas);
    if (TBitmap* picture = RowPicture(Index))
        return base + picture->Width() + LevelOffset(Index) + 4;
    return base + Index * 4 + 22;
}

void TbsSkinDirectoryListBox::DrawFolderItem(TCanvas* Cnvs, int Index, int, int, TRect R, TOwnerDrawState)
{
    if (Index < 0 || Index >= Items()->Count())
        return;
    // The horizontal scroll position is taken off the picture and the text alike, so they move
    // together.
    const int scroll = ListBox ? ListBox->HorizontalExtentValue() : 0;
    const int offset = LevelOffset(Index);
    TBitmap* picture = RowPicture(Index);
    if (picture)
        DrawPicture(Cnvs, picture, R.Left + offset - scroll, (R.Top + R.Bottom - picture->Height()) / 2);
    Cnvs->Brush()->SetStyle(bsClear);
    DrawClipTextOffset(Cnvs, Items()->Strings(Index), R, (picture ? picture->Width() : 16) + offset - scroll + 4);
}

// ---------------------------------------------------------------------------------------------------------
// File list box

TbsSkinFileListBox::TbsSkinFileListBox(TComponent* AOwner) : TbsSkinListBox(AOwner)
{
    SetWidth(145);
    FDirectory = CurrentFolder();
    SetMultiSelect(false);
    // The list orders its rows itself, so a row's index need not match the order in which it was
    // added. A raw name is therefore attached to its row as an object and not kept in a parallel
    // list.
    SetSorted(true);
}

TbsSkinFileListBox::~TbsSkinFileListBox() = default;

void TbsSkinFileListBox::ShowEntries(const std::vector<TbsFileEntry>& Entries)
{
    // Declared outside the update, so the old cursor returns only after the list has taken in all
    // rows.
    THourGlass hourGlass;
    WithinUpdate(Items(), [&] {
        // The rows go before the raw names, because their objects point into FRawNames.
        Items()->Clear();
        FRawNames.clear();
        for (const TbsFileEntry& e : Entries) {
            TObject* raw = nullptr;
            std::string shown = Shown(e.Name);
            // Only a name changed by the cleaning needs its raw form kept; for the others the
            // row's text is the name.
            if (shown != e.Name) {
                FRawNames.push_back(std::make_unique<TRawName>(e.Name));
                raw = FRawNames.back().get();
            }
            Items()->AddObject(shown, raw);
            // An equality test, because the count passes 101 once in a fill; shorter lists leave
            // the cursor alone.
            if (Items()->Count() == 101)
                hourGlass.Start();
        }
    });
}

void TbsSkinFileListBox::FillFiles()
{
    // Without a window nothing is read; CreateWnd calls this again, so folder, mask and kind can
    // be set beforehand at no cost.
    if (!HandleAllocated())
        return;
    // The folder is read completely before ShowEntries clears anything, so a failed read leaves
    // the rows as they were.
    ShowEntries(ListFolderEntries(FDirectory, FMask, FFileType));
    SelectionChanged();
}

void TbsSkinFileListBox::UpdateFiles() { FillFiles(); }

std::string TbsSkinFileListBox::SelectedName() const
{
    const int i = ItemIndex();
    if (i < 0 || i >= Items()->Count())
        return std::string();
    if (auto* raw = dynamic_cast<TRawName*>(Items()->Objects(i)))
        return raw->Name;
    return Items()->Strings(i);
}

std::string TbsSkinFileListBox::GetFileName()
{
    const std::string name = SelectedName();
    return name.empty() ? std::string() : AppendPathPart(FDirectory, name);
}

void TbsSkinFileListBox::SelectionChanged()
{
    // Remembered before the edit and OnChange are served, so a click on the same row is not
    // reported a second time by ListBoxClick.
    FLastSel = ItemIndex();
    if (FFileEdit) {
        const std::string name = SelectedName();
        FFileEdit->SetText(name.empty() ? FMask : Shown(name));
        FFileEdit->SelectAll();
    }
    OnChange(this);
}

void TbsSkinFileListBox::ListBoxClick()
{
    TbsSkinListBox::ListBoxClick();
    if (ItemIndex() != FLastSel)
        SelectionChanged();
}

void TbsSkinFileListBox::SelectName(const std::string& Name)
{
    if (Name == SelectedName())
        return;
    int found = -1;
    // The first pass wants the very same name, the second ignores letter case. With the rows
    // "readme" and "README" the name "README" thus finds its own row, whichever stands first. If
    // neither pass finds a row, the selection is cleared and a linked edit shows the mask.
    for (int pass = 0; pass < 2 && found < 0; ++pass)
        for (int i = 0; i < Items()->Count(); ++i) {
            auto* raw = dynamic_cast<TRawName*>(Items()->Objects(i));
            const std::string row = raw ? raw->Name : Items()->Strings(i);
            if (pass == 0 ? row == Name : SameText(row, Name)) {
                found = i;
                break;
            }
        }
    SetItemIndex(found);
    SelectionChanged();
}

void TbsSkinFileListBox::ChangeFolder(const std::string& NewFolder)
{
    if (NewFolder == FDirectory)
        return;
    const std::string folder = EnterFolder(NewFolder, FDirectory);
    // Without a window the folder has been checked by EnterFolder but its entries are not read
    // until CreateWnd.
    if (!HandleAllocated()) {
        FDirectory = folder;
        return;
    }
    // The step that can fail comes before FDirectory and the rows change, so after an exception
    // both still belong to the old folder.
    const std::vector<TbsFileEntry> entries = ListFolderEntries(folder, FMask, FFileType);
    FDirectory = folder;
    ShowEntries(entries);
    SelectionChanged();
}

// Handles whatever was typed: a folder, a file name, a mask or a path ending in one of these. The
// text is split while FDirectory is still the old folder, the list then moves, and the name part
// becomes either the mask or the selection. The text of the present selection is ignored.
void TbsSkinFileListBox::ApplyFilePath(const std::string& EditText)
{
    if (EditText.empty() || EditText == GetFileName())
        return;
    std::string drive, folder, name;
    SplitEnteredPath(EditText, FDirectory, drive, folder, name);
    // A linked directory list leads: it takes the text apart itself and moves this list through
    // its FolderChanged.
    if (FDirList)
        FDirList->SetDirectory(EditText);
    else
        ChangeFolder(folder);
    if (name.find_first_of("*?") != std::string::npos) {
        SetMask(name);
        return;
    }
    if (name.empty())
        return;
    SelectName(name);
    // The file exists but the mask hides it. With the mask "*.cpp" and the typed name "notes.txt",
    // the mask becomes "notes.txt", the list is read again and the file's row can be selected.
    if (FileExists(AppendPathPart(FDirectory, name)) && ItemIndex() < 0) {
        SetMask(name);
        SelectName(name);
    }
}

std::string TbsSkinFileListBox::Drive() const { return MountPointOf(FDirectory); }

void TbsSkinFileListBox::SetDrive(const std::string& Value)
{
    if (Value != Drive())
        ApplyFilePath(Value);
}

void TbsSkinFileListBox::SetMask(const std::string& Value)
{
    if (Value == FMask)
        return;
    FMask = Value;
    FillFiles();
}

void TbsSkinFileListBox::SetFileType(TbsFileType Value)
{
    if (Value == FFileType)
        return;
    FFileType = Value;
    FillFiles();
}

void TbsSkinFileListBox::SetFileEdit(TCustomEdit* Value)
{
    // The edit gets its text directly and not through SelectionChanged, so linking it does not
    // raise OnChange.
    FFileEdit = Value;
    if (!Value)
        return;
    Value->FreeNotification(this);
    const std::string name = SelectedName();
    Value->SetText(name.empty() ? FMask : Shown(name));
}

void TbsSkinFileListBox::CreateWnd()
{
    TbsSkinListBox::CreateWnd();
    FillFiles();
}

void TbsSkinFileListBox::Loaded() { TbsSkinListBox::Loaded(); }

// FDirList and FFilterCombo are written by the SetFileList of those controls; here they are
// cleared when the other side is destroyed.
void TbsSkinFileListBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinListBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FFileEdit)
        FFileEdit = nullptr;
    if (AComponent == FDirList)
        FDirList = nullptr;
    if (AComponent == FFilterCombo)
        FFilterCombo = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Filter combo

TbsSkinFilterComboBox::TbsSkinFilterComboBox(TComponent* AOwner) : TbsSkinComboBox(AOwner)
{
    // Holds the mask for each row at the same index as its description; owned by the combo and
    // deleted in its destructor.
    MaskList = new TStringList();
}

TbsSkinFilterComboBox::~TbsSkinFilterComboBox() { delete MaskList; }

void TbsSkinFilterComboBox::FillFilterItems()
{
    Items()->Clear();
    MaskList->Clear();
    // The filter "A|*.a|B|*.b" gives the rows A and B and the masks *.a and *.b. Both lists are
    // cleared and filled together, which keeps their indices equal.
    for (const TbsFilterItem& item : ParseFilterText(FFilter)) {
        Items()->Add(item.Description);
        MaskList->Add(item.Mask);
    }
    SetItemIndex(0);
}

void TbsSkinFilterComboBox::SetFilter(const std::string& Value)
{
    if (SameText(Value, FFilter))
        return;
    FFilter = Value;
    if (HandleAllocated())
        FillFilterItems();
    Change();
}

std::string TbsSkinFilterComboBox::Mask()
{
    // Asking for the mask can change the selection: with three rows and none selected, row 2
    // becomes the selected one.
    if (ItemIndex() < 0 && Items()->Count() > 0)
        SetItemIndex(Items()->Count() - 1);
    const int i = ItemIndex();
    return i >= 0 && i < MaskList->Count() ? MaskList->Strings(i) : std::string("*.*");
}

void TbsSkinFilterComboBox::Change()
{
    // The file list gets the mask before the base class reports the change, so a handler finds the
    // list already filtered. SetMask ignores an equal mask, so the further Change that Click makes
    // does not read the folder twice.
    if (FFileList)
        FFileList->SetMask(Mask());
    TbsSkinComboBox::Change();
}

void TbsSkinFilterComboBox::Click()
{
    TbsSkinComboBox::Click();
    Change();
}

// Linking sets the pointers on both sides but leaves the file list's mask as it is; the next
// Change hands over the selected one.
void TbsSkinFilterComboBox::SetFileList(TbsSkinFileListBox* Value)
{
    if (FFileList)
        FFileList->FFilterCombo = nullptr;
    FFileList = Value;
    if (Value) {
        Value->FreeNotification(this);
        Value->FFilterCombo = this;
    }
}

void TbsSkinFilterComboBox::CreateWnd()
{
    TbsSkinComboBox::CreateWnd();
    FillFilterItems();
}

void TbsSkinFilterComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
    TbsSkinComboBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFileList)
        FFileList = nullptr;
}
