// Unit1: snapshots of the preview's picture, saved into the snapshot folder as "<file>_<n>.<type>" with
// the smallest free n. The folder and the picture type live in the section "SnapShot" of the settings
// and are read anew at every snapshot.
#include "Unit1.h"

#include <sys/stat.h>

#include <memory>

#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Reasons.h"
#include "Graphics.h"
#include "JpegGif.h"
#include "Menus.h"
#include "PngImage.h"
#include "SysUtils.h"
#include "SystemActions.h"
#include "Window.h"
#include "bsSkinMenus.h"
#include "bsSkinShellCtrls_Dialogs.h"

namespace {

const char* const SnapshotSection = "SnapShot";

struct TSnapshotType {
    const char* Name;
    const char* Extension;
};
constexpr TSnapshotType PictureTypes[] = {{"BMP", ".bmp"}, {"JPG", ".jpg"}, {"GIF", ".gif"}, {"PNG", ".png"}};

std::string DefaultSnapshotFolder() { return IncludeTrailingPathDelimiter(HomeFolder()) + "澜岳视频软件/快照"; }

bool PathTaken(const std::string& Path)
{
    struct stat sb;
    return lstat(Path.c_str(), &sb) == 0;
}

// Saves the bitmap as the type names, through that type's picture class with its default settings.
void SavePicture(TBitmap* Bitmap, const std::string& Type, const std::string& FileName)
{
    std::unique_ptr<TGraphic> image;
    if (Type == "JPG")
        image = std::make_unique<TJPEGImage>();
    else if (Type == "GIF")
        image = std::make_unique<TGIFImage>();
    else if (Type == "PNG")
        image = std::make_unique<TPngImage>();
    if (!image) {
        Bitmap->SaveToFile(FileName);
        return;
    }
    image->Assign(Bitmap);
    image->SaveToFile(FileName);
}

// The folder the settings name, "" when they name none.
std::string StoredSnapshotFolder(const TOptionIni& Ini)
{
    const std::string folder = Ini.Exists() ? Ini.Read(SnapshotSection, "Dir") : std::string();
    return IsMissingValue(folder) ? std::string() : folder;
}

}  // namespace

std::string TForm1::SnapshotFolder()
{
    const TOptionIni ini = OptionFile();
    std::string folder = StoredSnapshotFolder(ini);
    if (folder.empty()) {
        folder = DefaultSnapshotFolder();
        ini.Write(SnapshotSection, "Dir", folder);
    }
    // A folder that cannot be made shows when the picture is written there.
    if (!DirectoryExists(folder)) ForceDirectories(folder);
    return folder;
}

std::string TForm1::SnapshotType()
{
    const TOptionIni ini = OptionFile();
    std::string type = ini.Exists() ? ini.Read(SnapshotSection, "Picture") : std::string();
    TMenuItem* items[] = {BMP1, JPG1, GIF1, PNG1};
    for (int i = 0; i < 4; ++i)
        if (type == PictureTypes[i].Name) {
            items[i]->SetChecked(true);
            return type;
        }
    ini.Write(SnapshotSection, "Picture", "BMP");
    BMP1->SetChecked(true);
    return "BMP";
}

void TForm1::bsSkinButton22Click(TObject*)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (TBitmap* frame = FFPlayer->CurrentFrame()) bitmap->Assign(frame);
    const std::string folder = SnapshotFolder();
    const std::string type = SnapshotType();
    if (bitmap->Width() == 0) return;

    std::string extension = ".bmp";
    for (const TSnapshotType& t : PictureTypes)
        if (type == t.Name) extension = t.Extension;
    const std::string name = ExtractFileName(T_Movie_PLayer_FileName);
    const std::string base = name.substr(0, name.size() - ExtractFileExt(name).size());
    std::string file;
    for (int n = 1;; ++n) {
        file = IncludeTrailingPathDelimiter(folder) + base + "_" + IntToStr(n) + extension;
        if (!PathTaken(file)) break;
    }
    try {
        SavePicture(bitmap.get(), type, file);
    } catch (const Exception& e) {
        // A broken-off write must not keep its number: the half-written file goes.
        DeleteFile(file);
        Log("***Snapshot error: " + e.Message());
        MessageBox(HandleAllocated() ? Handle() : HWND(), "快照无法保存：\n" + file + "\n原因：" + ReasonText(e.Message(), {file}),
                   "澜岳rOde格式视频转换器", MB_OK | MB_ICONERROR);
        return;
    }
    Log("***Snapshot saved: " + file);
    ShowSnapshotNote(ExtractFileName(file));
}

void TForm1::ShowSnapshotNote(const std::string& Name)
{
    // The preview's title names the picture for a while, where the user looks after the click.
    bsSkinPanel3->SetCaption("快照已保存：" + Name);
    if (!FSnapshotNoteTimer) {
        FSnapshotNoteTimer = new TTimer(this);
        FSnapshotNoteTimer->SetOnTimer(TNotifyEvent::FromCallable([this](TObject*) {
            FSnapshotNoteTimer->SetEnabled(false);
            bsSkinPanel3->SetCaption(PreviewCaption);
        }));
    }
    FSnapshotNoteTimer->SetEnabled(false);
    FSnapshotNoteTimer->SetInterval(SnapshotNoteMs);
    FSnapshotNoteTimer->SetEnabled(true);
}

void TForm1::bsSkinButton23MouseDown(TObject*, TMouseButton Button, TShiftState, int, int)
{
    if (Button != mbLeft) return;
    TPoint p{};
    GetCursorPos(&p);
    bsSkinPopupMenu2->Popup(p.X, p.Y);
}

void TForm1::bsSkinButton23Click(TObject*) { SnapshotType(); }

void TForm1::PictureTypeClick(TObject* Sender)
{
    TMenuItem* items[] = {BMP1, JPG1, GIF1, PNG1};
    for (int i = 0; i < 4; ++i)
        if (Sender == items[i]) {
            OptionFile().Write(SnapshotSection, "Picture", PictureTypes[i].Name);
            items[i]->SetChecked(true);
        }
}

void TForm1::MenuItem1Click(TObject*) { OpenFolderInShell(SnapshotFolder()); }

void TForm1::MenuItem2Click(TObject*)
{
    // The chooser opens at the snapshot folder of the moment (it is shared with "浏览..."); only a choice
    // changes the settings.
    const std::string stored = StoredSnapshotFolder(OptionFile());
    bsSkinSelectDirectoryDialog2->SetDirectory(stored.empty() ? DefaultSnapshotFolder() : stored);
    if (!bsSkinSelectDirectoryDialog2->Execute()) return;
    const std::string folder = bsSkinSelectDirectoryDialog2->Directory();
    if (!folder.empty() && DirectoryExists(folder)) OptionFile().Write(SnapshotSection, "Dir", folder);
}

void TForm1::btnCaptureClick(TObject*)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (TBitmap* frame = FFPlayer->CurrentFrame()) bitmap->Assign(frame);
    if (bitmap->Width() <= 0 || !SavePictureDialog1->Execute()) return;
    const std::string file = SavePictureDialog1->FileName();
    if (SameText(ExtractFileExt(file), ".bmp"))
        bitmap->SaveToFile(file);
    else
        SavePicture(bitmap.get(), "JPG", file);
}
