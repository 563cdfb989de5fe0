// Unit1: the main window's jobs: adding, removing, clearing, moving and renaming them, the profile combos'
// handlers and the rebuilds of the conversion tasks.
#include "Unit1.h"

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "AddFiles.h"
#include "Clock.h"
#include "Dialogs.h"
#include "ComCtrls.h"
#include "MessageLoop.h"
#include "StdCtrls.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinCtrls.h"
#include "bsSkinExCtrls.h"
#include "bsSkinShellCtrls_Dialogs.h"

// ---------------------------------------------------------------------------------------------------------
// Option slots and rebuilds

void TForm1::Button15Click(TObject*) { ResetOptionSlots(); }

void TForm1::ResetOptionSlots() { FJobs->ClearSlots(); }

void TForm1::button28Click(TObject*) { RebuildTasks(); }

void TForm1::RebuildTasks()
{
    // The tasks go first, and with them the empty outputs they made: a file still standing under a row's
    // output name is someone's, and only "直接覆盖输出文件" writes over it.
    FFConv->ClearTasks();
    const bool keep = !RunOptions().Overwrite;
    if (keep) FJobs->RenameTakenOutputs(FileOutPutPath);
    // A file made under a row's name while the run goes on (by another program too) stays as well: the
    // output then takes a free name beside it, which its report brings back to the row.
    FFConv->KeepExistingOutputs = keep;
    FJobs->RebuildFromRows(FileOutPutPath);
}

void TForm1::Button14Click(TObject*) { RebuildTasksFromSlots(); }

void TForm1::RebuildTasksFromSlots() { FJobs->RebuildFromSlots(FileOutPutPath); }

void TForm1::Button7Click(TObject*) { UpdateOutputOptions(); }

void TForm1::UpdateOutputOptions()
{
    // The settings copy into the spare record, over what it holds: the volume only when it is not the
    // default, the audio encoder last.
    TOutputOptions copy = AOO;
    const std::string volume = CurrentFile.Video_AudioVolume;
    const std::string audio = CurrentFile.Video_AudioCodec;
    TCurrentFileSettings settings = CurrentFile;
    settings.Video_AudioCodec.clear();
    const int oldVolume = copy.AudioVolume;
    CopySettingsToOutputOptions(settings, copy);
    if (volume == "256") copy.AudioVolume = oldVolume;
    if (!audio.empty() && audio != "AUTO") copy.AudioCodec = audio;
    AOO = copy;
}

// ---------------------------------------------------------------------------------------------------------
// Adding

void TForm1::Button21Click(TObject*) { SetOpenDialogFilters(); }

void TForm1::SetOpenDialogFilters()
{
    const std::string filter = OpenDialogFilter();
    OpenDialog1->SetFilter(filter);
    OpenDialog2->SetFilter(filter);
}

void TForm1::btnAddClick(TObject*) { AddFiles(akOneFile); }

void TForm1::Button8Click(TObject*) { AddSeveralFiles(); }

void TForm1::Button12Click(TObject*) { AddFolder(); }

void TForm1::N21Click(TObject*) { AddFolder(); }

void TForm1::N3331Click(TObject*) { AddFolder(); }

void TForm1::N2222Click(TObject*) { AddSeveralFiles(); }

void TForm1::AddSeveralFiles() { AddFiles(akSeveralFiles); }

void TForm1::AddFolder() { AddFiles(akFolder); }

bool TForm1::EnsureConverterLibraries()
{
    if (FFConv->AVLibLoaded() || FFConv->LoadAVLib(AppFolder() + "LibAV")) return true;
    Log(FFConv->LastErrMsg());
    return false;
}

namespace {

// The hourglass while the files are probed, the old cursor afterwards.
class TBusyCursor {
public:
    TBusyCursor() : FOld(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(FOld); }

private:
    TCursor FOld;
};

// An add of several files keeps the window alive: between two files the window's pending paints, timers
// and the threads' calls are handled, so a part another window uncovers is painted once the file under way
// is added; at most every ShowMs the rows added so far come into the list and the label says how many files
// were looked at (laying out the list is the costly part). Input that would start another command meanwhile
// (keys, presses and the wheel in a client area) is dropped; Escape ends the add after the file being
// added. The frame's caption still moves and minimises the window.
class TAddProgress {
public:
    static constexpr uint32_t ShowMs = 40;

    TAddProgress(TbsSkinStdLabel* Label, size_t Total, std::function<void()> ShowRows)
        : FLabel(Label), FTotal(Total), FShowRows(std::move(ShowRows))
    {
        FFilter = AddMessageFilter([this](TMsg& Msg, bool& Handled) {
            if (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) {
                if (Msg.message == WM_KEYDOWN && Msg.wParam == VK_ESCAPE)
                    FEscaped = true;
                Handled = true;
            } else if (Starts(Msg.message)) {
                Handled = true;
            }
            return fcContinue;
        });
    }
    ~TAddProgress()
    {
        RemoveMessageFilter(FFilter);
        FLabel->Hide();
    }
    TAddProgress(const TAddProgress&) = delete;
    TAddProgress& operator=(const TAddProgress&) = delete;

    // Done of the files were looked at; the first call always shows it.
    void Step(size_t Done)
    {
        if (!FShown || GetTickCount() - FLast >= ShowMs) {
            FShown = true;
            FShowRows();
            FLabel->SetCaption("正在添加文件：已查看 " + IntToStr(int(Done)) + " / " + IntToStr(int(FTotal)) +
                               "，按 Esc 键停止");
            FLabel->Show();
            FLast = GetTickCount();
        }
        // A look at the descriptors first, so that a termination signal also ends the add.
        WaitForWork(0);
        ProcessPendingMessages();
    }
    // Escape was pressed, or the program is ending.
    bool Ended() const { return FEscaped || LoopTerminated(); }

private:
    // The mouse messages that begin an action: presses and the wheel in a client area, the right and middle
    // buttons on a frame.
    static bool Starts(UINT Message)
    {
        switch (Message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONDBLCLK: return true;
        default: return false;
        }
    }

    TbsSkinStdLabel* FLabel;
    size_t FTotal;
    std::function<void()> FShowRows;
    TFilterToken FFilter = 0;
    bool FEscaped = false;
    bool FShown = false;
    uint32_t FLast = 0;
};

}  // namespace

void TForm1::AddFiles(TAddKind Kind)
{
    const int rowsBefore = FJobs->Count();
    ResetCurrentFile();
    if (!EnsureConverterLibraries()) return;

    std::vector<std::string> files;
    switch (Kind) {
    case akOneFile:
        if (!OpenDialog1->Execute()) return;
        files.push_back(OpenDialog1->FileName());
        break;
    case akSeveralFiles:
        if (!OpenDialog2->Execute()) return;
        for (int i = OpenDialog2->Files()->Count() - 1; i >= 0; --i) files.push_back(OpenDialog2->Files()->Strings(i));
        break;
    case akFolder: {
        if (!bsSkinSelectDirectoryDialog1->Execute()) return;
        const std::string folder = bsSkinSelectDirectoryDialog1->Directory();
        if (folder.empty() || !DirectoryExists(folder)) return;
        ListBox1->Items()->Clear();
        if (auto list = GetFilenames(folder, "*.*")) ListBox1->Items()->Assign(list.get());
        for (int i = ListBox1->Items()->Count() - 1; i >= 0; --i) files.push_back(ListBox1->Items()->Strings(i));
        break;
    }
    }

    TBusyCursor busy;
    std::string refusal;
    TAddJobContext context;
    context.Settings = &CurrentFile;
    context.ApplyProfile = [this] {
        ApplyFormatSettings();
        ReadOptionCombos();
    };
    context.CategoryCode = CategoryCode(FGroupCombo->GetItemIndex(), FFormatCombo->GetItemIndex());
    context.PresetCode = PresetCodeOfCombos(FProfileCombos.Options);
    context.Log = [this](const std::string& text) { Log(text); };
    context.PreviewFileName = &T_Movie_PLayer_FileName;
    context.Refusal = &refusal;
    TAddOutputChecks outputChecks(OutputFolderOf(Video_OutPut_Folder_Edit->Text()));
    context.OutputChecks = &outputChecks;
    TAddReport report;
    bool added = false, ended = false;
    {
        TJobList::TBatch batch(*FJobs);
        TLogEchoBatch logBatch(*this);
        std::optional<TAddProgress> progress;
        if (files.size() > 1)
            progress.emplace(lblAddProgress, files.size(), [&batch] { batch.Show(); });
        for (size_t i = 0; i < files.size() && !report.Stopped(); ++i) {
            if (progress) {
                progress->Step(i);
                if ((ended = progress->Ended())) {
                    report.Interrupt(files.size() - i);
                    break;
                }
            }
            if (!AddOneFile(files, i, context, report) || added)
                continue;
            // The first row of the add turns the job commands on; the later ones find them so.
            added = true;
            bsSkinPanel5->Hide();
            if (Kind == akOneFile)
                FocusJobList(nullptr);
            for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart})
                SetGroupEnabled(g, true);
            if (btnStart->CanFocus())
                btnStart->SetFocus();
        }
    }

    // The program ending meanwhile leaves the rows as they are; Escape ends the add as its last file would.
    if (LoopTerminated())
        return;
    std::string text;
    if (!report.Stopped() && (Kind != akOneFile || added)) {
        if (FJobs->Count() > 0) {
            lvFiles->SetSelected(FJobs->Row(FJobs->Count() - 1));
            FocusJobList(nullptr);
        }
        if (Kind == akFolder && !ended && FJobs->Count() <= rowsBefore)
            text = "在该目录没有发现可以用的视频或音频文件！";
    }
    if (!report.Empty()) text += (text.empty() ? "" : "\n\n") + report.Text();
    if (!text.empty()) ShowMessageBox(text);
}

bool TForm1::AddOneFile(const std::vector<std::string>& Files, size_t Index, const TAddJobContext& Context,
                        TAddReport& Report)
{
    const std::string& file = Files[Index];
    // A folder that takes no output leaves out this file and every later one. Every problem goes to the
    // log as well as into the box. The folder is asked of the disk once per add, and again when an output
    // was refused in it.
    auto stopOnFolder = [&](bool Again) {
        const std::string problem = Context.OutputChecks->FolderProblem(Again);
        if (problem.empty())
            return false;
        Context.LogBlock("***Cannot do convert, error: " + problem);
        Report.Stop(problem, file, std::vector<std::string>(Files.begin() + Index + 1, Files.end()));
        return true;
    };
    if (stopOnFolder(false))
        return false;
    if (const std::string problem = InputFileProblem(file); !problem.empty()) {
        // Such a file is not probed (a pipe could keep the probe waiting): its problem is logged as a probe's,
        // save that a chosen file which is not there at all logs nothing, as before.
        if (problem != MissingInputProblem)
            Context.LogBlock("***File load error: " + file + ": " + problem);
        Report.Skip(file, problem);
        return false;
    }
    Context.Refusal->clear();
    const TAddJobResult result = FJobs->AddFile(file, Context);
    if (result == ajAdded) return true;
    if (result != ajFailed || !stopOnFolder(true))
        Report.Skip(file, *Context.Refusal);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Removing, clearing, moving

void TForm1::bsSkinButton7Click(TObject*) { RemoveSelectedJob(); }

void TForm1::bsSkinButton8Click(TObject*) { ClearJobs(); }

void TForm1::btnRemoveClick(TObject*) { RemoveSelectedJob(); }

void TForm1::btnClearClick(TObject*) { ClearJobs(); }

void TForm1::RemoveSelectedJob()
{
    TListItem* row = lvFiles->Selected();
    if (!row) {
        ShowMessageBox("请先选择您需要删除的项目！");
        return;
    }
    FJobs->Remove(row->Index());
    const bool any = FJobs->Count() > 0;
    for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart}) SetGroupEnabled(g, any);
    FocusJobList(nullptr);
    if (any) {
        lvFiles->SetSelected(FJobs->Row(0));
        FocusJobList(nullptr);
    } else {
        bsSkinPanel5->Show();
        StopPreview();
        bsSkinSlider1->SetValue(0);
    }
    malloc_trim(0);
}

void TForm1::ClearJobs()
{
    FJobs->Clear();
    SetGroupEnabled(jgAdd, true);
    for (TJobGroup g : {jgRemove, jgRename, jgClear, jgStart}) SetGroupEnabled(g, false);
    ResetOptionSlots();
    bsSkinPanel5->Show();
    StopPreview();
    bsSkinSlider1->SetValue(0);
    // What the jobs and their run held goes back to the system, not only to the process's heap.
    malloc_trim(0);
}

void TForm1::MoveSelected(int Step)
{
    TListItem* row = lvFiles->Selected();
    if (!row) return;
    const int neighbour = row->Index() + Step;
    if (!FJobs->Exchange(row->Index(), neighbour)) return;
    lvFiles->SetSelected(FJobs->Row(neighbour));
    FocusJobList(nullptr);
}

void TForm1::bsSkinButton3Click(TObject*) { MoveSelected(-1); }

void TForm1::bsSkinButton4Click(TObject*) { MoveSelected(+1); }

void TForm1::Button27Click(TObject*) { MoveSelected(-1); }

// ---------------------------------------------------------------------------------------------------------
// Renaming

bool TForm1::StartRename()
{
    TListItem* row = lvFiles->Selected();
    if (!row) return false;
    TListColumns* columns = lvFiles->Columns();
    edt->SetParent(lvFiles);
    edt->SetBounds(columns->Items(jcInputFile)->Width() + lvFiles->Left() + columns->Items(jcDuration)->Width() +
                       columns->Items(jcFileSize)->Width() + 2,
                   row->Top(), columns->Items(jcOutputFile)->Width(), edt->Height());
    const std::string name = ExtractFileName(JobColumnText(row, jcOutputFile));
    edt->SetText(name.substr(0, name.size() - ExtractFileExt(name).size()));
    FRenameRow = row;
    edt->Show();
    if (edt->CanFocus()) edt->SetFocus();
    return true;
}

void TForm1::bsSkinButton21Click(TObject*)
{
    if (lvFiles->ItemIndex() < 0)
        ShowMessageBox("请先选中您需要重命名的项目！");
    else
        StartRename();
}

void TForm1::lvFilesDblClick(TObject*) { StartRename(); }

std::string TForm1::RenameProblem(const std::string& Text, const std::string& Name, const TListItem* Row) const
{
    if (Text.empty()) return "文件名不能为空！";
    if (Text == "." || Text == "..") return "文件名不能是“.”或“..”！";
    if (Text.find('/') != std::string::npos || Text.find('\0') != std::string::npos)
        return "文件名不能包含字符“/”！";
    if (!OutputNameProblem(OutputFolderOf(Video_OutPut_Folder_Edit->Text()) + "/" + Name).empty())
        return "文件名太长！";
    if (FJobs->OutputFileTaken(Name, Row)) return "列表中已有输出文件名为“" + Name + "”的项目！";
    return {};
}

void TForm1::edtExit(TObject*)
{
    // The box below takes the focus from the editor once more: that exit is this one.
    if (FRenameRefusing) return;
    const std::string ext = CurrentFormatExtension(FProfileCombos);
    const std::string text = edt->Text();
    // The row the editing began on, while it is still in the list (the selection may have moved since).
    TListItem* row = nullptr;
    for (int i = 0; i < FJobs->Count() && !row; ++i)
        if (FJobs->Row(i) == FRenameRow) row = FRenameRow;
    if (!row) {
        edt->Hide();
        ShowMessageBox("要重命名的项目已不在列表中，“" + text + "”没有使用。");
        return;
    }
    const std::string name = text + ext;
    if (const std::string problem = RenameProblem(text, name, row); !problem.empty()) {
        // The editor stays with the typed text, so the name can be mended.
        FRenameRefusing = true;
        ShowMessageBox(problem);
        FRenameRefusing = false;
        if (edt->Visible() && edt->CanFocus()) edt->SetFocus();
        return;
    }
    FJobs->SetOutputFile(row, name);
    edt->Hide();
    if (row->Index() < int(FJobs->Slots().size()))
        FJobs->Slots()[row->Index()].Output.FileName = Video_OutPut_Folder_Edit->Text() + "/" + name;
}

// ---------------------------------------------------------------------------------------------------------
// Profile

TProfileTarget TForm1::ProfileTarget()
{
    TProfileTarget t;
    t.Settings = &CurrentFile;
    t.CatalogueKey = &All_Trant_Number;
    t.Jobs = FJobs.get();
    t.OutputFolder = Video_OutPut_Folder_Edit->Text();
    t.Overwrite = RunOptions().Overwrite;
    t.RowWrites = FRowWrites;
    t.FocusJobList = [this] { FocusJobList(nullptr); };
    return t;
}

void TForm1::ShowProfile(const TRowProfile& Profile, std::span<const TOptionCombo> Order)
{
    ApplyRowProfile(Profile, FProfileCombos, FRowWrites, Order);
    // A row whose codes name what the combos show converts with it already (codes and settings columns
    // are only ever written together); any other row is given it.
    TListItem* row = lvFiles->Selected();
    if (!row || (JobColumnText(row, jcCategoryCode) == CategoryCode(Profile.GroupPos, Profile.FormatPos) &&
                 JobColumnText(row, jcPresetCode) == PresetCodeOfCombos(FProfileCombos.Options)))
        return;
    TProfileTarget target = ProfileTarget();
    WriteRowProfile(FProfileCombos, target);
}

void TForm1::Button2Click(TObject*) { FillFormats(); }

void TForm1::FillFormats() { FillFormatList(MainCatalogue, FGroupCombo->GetItemIndex(), *FFormatCombo); }

void TForm1::Button18Click(TObject*) { ApplyFormatPresets(); }

void TForm1::ApplyFormatPresets()
{
    All_Trant_Number = ApplyOptionPresets(MainCatalogue, FGroupCombo->GetItemIndex(), FFormatCombo->GetItemIndex(),
                                          FProfileCombos.Options, CurrentFile);
}

void TForm1::Button5Click(TObject*) { ApplyFormatSettings(); }

void TForm1::ApplyFormatSettings()
{
    ResetCurrentFile();
    TProfileTarget target = ProfileTarget();
    TOutputNameContext names{OutputFolderOf(target.OutputFolder), target.Overwrite,
                             [this](std::string_view name) { return FJobs->OutputFileTaken(name); }};
    const int groupPos = FGroupCombo->GetItemIndex(), formatPos = FFormatCombo->GetItemIndex();
    // The job's output is named as the format combo shows its format.
    ApplyProfileSettings(MainCatalogue, groupPos, formatPos, names, CurrentFile, true);
    All_Trant_Number = CatalogueKey(MainCatalogue, groupPos, formatPos);
}

void TForm1::Button13Click(TObject*) { ReadOptionCombos(); }

void TForm1::ReadOptionCombos() { ReadBackOptions(FProfileCombos.Options, CurrentFile); }

void TForm1::Button6Click(TObject*) { ResetCurrentFile(); }

void TForm1::ResetCurrentFile() { ResetCurrentFileSettings(CurrentFile); }

void TForm1::bsSkinOfficeComboBox2Change(TObject*) { FillFormats(); }

void TForm1::bsSkinOfficeComboBox1Change(TObject*)
{
    TProfileTarget target = ProfileTarget();
    FormatChanged(FProfileCombos, target);
}

void TForm1::OptionChange(TOptionCombo Which)
{
    TProfileTarget target = ProfileTarget();
    OptionChanged(Which, FProfileCombos, target);
}

void TForm1::lvFilesSelectItem(TObject*, TListItem*, bool)
{
    try {
        TListItem* row = lvFiles->Selected();
        if (!row) return;
        TRowProfile profile;
        if (!DecodeRowProfile(MainCatalogue, row, profile)) return;
        ApplyRowProfile(profile, FProfileCombos, FRowWrites);
        bsSkinSlider1->SetValue(0);
        T_Movie_PLayer_FileName = row->Caption();
        OpenPreview();
    } catch (...) {
        // A row whose codes cannot be shown leaves the combos as far as they got.
    }
}

void TForm1::lvFilesClick(TObject*)
{
    if (!lvFiles->Selected()) StopPreview();
}

void TForm1::bsSkinPanel1Click(TObject*) {}
