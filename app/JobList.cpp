// JobList: job rows, option slots and the tasks built from them.
#include "JobList.h"

#include <cmath>

#include "AddFiles.h"
#include "ComCtrls.h"
#include "Exceptions.h"
#include "Reasons.h"
#include "FFConverter.h"
#include "SysUtils.h"

namespace {

// Keeps three parallel records in step: the list's rows, the option slots in the same order, and
// the converter's tasks. Adding a file probes it, makes its task, fills a slot from the current
// settings and only then appends the row; removing one drops all three and renumbers the rows
// above it. A run discards those tasks and makes new ones in row order from the rows and slots.
// Output names are also counted by name, so a clash is found without walking the list, which is
// why column 3 must change through the class and not through the plain column setter.
constexpr TJobColumnInfo JobColumns[JobColumnCount] = {
    {"输入文件", 80},   {"视频时间", 70},   {"文件大小", 70},   {"输出文件", 80},   {"转换进度", 70},
    {"", 0},            {"当前时间", 80},   {"转换大小", 80},   {"视频序号", 0},    {"视频类别", 0},
    {"视频选项", 0},    {"视频编码", 0},    {"音频编码", 0},    {"声音频道", 0},    {"VideoTag", 0},
    {"FileExt", 0},     {"视频分辨率", 0},  {"视频比特率", 0},  {"视频帧率", 0},    {"音频比特率", 0},
    {"音频采样率", 0},  {"视频缩放", 0},    {"视频能否", 0},    {"TargetType", 0},  {"NormType", 0},
};

// Every row carries all 24 sub-items.
void FillSubItems(TListItem* Row)
{
    // The caption is column 0, so column N is sub-item N - 1 and 24 texts cover columns 1 to 24.
    // Texts already there are kept.
    TStrings* items = Row->SubItems();
    while (items->Count() < JobColumnCount - 1) items->Add("");
}

}  // namespace

std::span<const TJobColumnInfo> JobColumnTable() { return JobColumns; }

void AddJobColumns(TListColumns* Columns)
{
    // The list view lays its header out again on every change of a column: once, after all of them.
    Columns->BeginUpdate();
    try {
        // Taken by reference because the ellipsis test below compares addresses with the table's
        // own entries; a copy would match neither.
        for (const TJobColumnInfo& info : JobColumns) {
            TListColumn* column = Columns->Add();
            column->SetCaption(std::string(info.Caption));
            column->SetWidth(info.Width);
            if (info.Width == 0) column->SetMaxWidth(1);
            // Inputs of one folder differ in their names, and outputs of a series near their ends: a path too
            // wide loses the middle of its folder, a name too wide its middle, its end and extension kept.
            if (&info == &JobColumns[jcInputFile] || &info == &JobColumns[jcOutputFile])
                column->SetPathEllipsis(true);
        }
    } catch (...) {
        // Both ways out close the update bracket, else the list would stay locked after a raise.
        Columns->EndUpdate();
        throw;
    }
    Columns->EndUpdate();
}

// ---------------------------------------------------------------------------------------------------------
// Texts

std::string SecToDate(int64_t Seconds)
{
    if (Seconds < 0) Seconds = 0;
    // For example, 90061 seconds are 25 hours, 1 minute and 1 second, which gives "01:01:01".
    return Format("%.2d:%.2d:%.2d", int(Seconds / 3600 % 24), int(Seconds / 60 % 60), int(Seconds % 60));
}

std::string DurationText(int64_t DurationUs)
{
    // The test is on the microseconds: 999999 is above 0 and gives "00:00:00", not "N/A".
    // Fractions of a second are cut, so 1999999 gives "00:00:01".
    return DurationUs > 0 ? SecToDate(DurationUs / 1000000) : std::string("N/A");
}

std::string MegabyteText(int64_t Bytes)
{
    // Hundredths of a megabyte; the quotient by 2^20 is exact in a double for any file size.
    int64_t hundredths = int64_t(std::nearbyint(double(Bytes) * 100.0 / 1048576.0));
    bool negative = hundredths < 0;
    // Adding 1 before the negation and again after it keeps the lowest 64-bit value from
    // overflowing: -150 becomes 149, then 150.
    uint64_t h = negative ? uint64_t(-(hundredths + 1)) + 1 : uint64_t(hundredths);
    std::string text = (negative ? "-" : "") + std::to_string(h / 100);
    // The digits are written one by one to keep a leading zero and drop a trailing one: 1572864
    // bytes are 150 hundredths and give "1.5MB", while 1100000 bytes round to 105 and give
    // "1.05MB".
    if (uint64_t fraction = h % 100; fraction != 0) {
        text += "." + std::to_string(fraction / 10);
        if (fraction % 10) text += std::to_string(fraction % 10);
    }
    return text + "MB";
}

std::string JobColumnText(const TListItem* Row, int Column)
{
    if (Column == jcInputFile) return Row->Caption();
    TStrings* items = Row->SubItems();
    return Column - 1 < items->Count() ? items->Strings(Column - 1) : std::string();
}

void SetJobColumnText(TListItem* Row, int Column, const std::string& Text)
{
    if (Column == jcInputFile) {
        Row->SetCaption(Text);
        return;
    }
    // A short row is padded first, so that index Column - 1 exists. The text is then written only
    // when it differs.
    FillSubItems(Row);
    if (Row->SubItems()->Strings(Column - 1) != Text) Row->SubItems()->SetStrings(Column - 1, Text);
}

TRowColumns JobSettingsColumns(const TListItem* Row)
{
    TRowColumns columns;
    // Entry 0 pairs with column 11 and the last entry with column 24; the setter below uses the
    // same pairing.
    for (int c = 0; c < SettingsColumnCount; ++c) columns[c] = JobColumnText(Row, FirstSettingsColumn + c);
    return columns;
}

void SetJobSettingsColumns(TListItem* Row, const TRowColumns& Columns)
{
    for (int c = 0; c < SettingsColumnCount; ++c) SetJobColumnText(Row, FirstSettingsColumn + c, Columns[c]);
}

// ---------------------------------------------------------------------------------------------------------
// TJobList

TJobList::TJobList(TCustomListView* ListView, TCustomFFConverter* Converter)
    : FListView(ListView), FConverter(Converter)
{
}

int TJobList::Count() const { return FListView->Items()->Count(); }

TListItem* TJobList::Row(int Index) const { return FListView->Items()->Item(Index); }

TListItem* TJobList::Selected() const { return FListView->Selected(); }

TListItem* TJobList::Append(const TNewJobRow& R, const TOptionSlot& Slot)
{
    TListItems* items = FListView->Items();
    items->BeginUpdate();
    TListItem* row = items->Add();
    row->SetCaption(R.InputFile);
    TStrings* sub = row->SubItems();
    sub->BeginUpdate();
    // One text is added for each column, empty or not, so that each lands at index column - 1.
    // Columns 4 to 7 match no case and start empty.
    for (int c = 1; c < JobColumnCount; ++c) {
        std::string text;
        switch (c) {
        case jcDuration: text = DurationText(R.DurationUs); break;
        case jcFileSize: text = MegabyteText(R.FileSize); break;
        case jcOutputFile: text = R.OutputFile; break;
        // The column counts from 1 while the converter's tasks count from 0; Remove subtracts the
        // 1 again.
        case jcTaskNumber: text = IntToStr(R.TaskIndex + 1); break;
        case jcCategoryCode: text = R.CategoryCode; break;
        case jcPresetCode: text = R.PresetCode; break;
        default:
            if (c >= FirstSettingsColumn) text = R.Settings[c - FirstSettingsColumn];
        }
        sub->Add(text);
    }
    sub->EndUpdate();
    items->EndUpdate();
    ++FOutputFiles[R.OutputFile];
    // The slot goes to the end just as the row did, so both have the same index as long as there
    // was a slot for each earlier row.
    FSlots.push_back(Slot);
    return row;
}

// Update brackets nest, so the one Append opens for each row stays inside this one and closes
// without ending the batch.
TJobList::TBatch::TBatch(TJobList& Jobs) : FJobs(Jobs) { FJobs.FListView->Items()->BeginUpdate(); }

TJobList::TBatch::~TBatch() { FJobs.FListView->Items()->EndUpdate(); }

void TJobList::TBatch::Show()
{
    // Closing and reopening the bracket lets the list catch up. Inside another batch the outer
    // bracket still holds it back.
    FJobs.FListView->Items()->EndUpdate();
    FJobs.FListView->Items()->BeginUpdate();
}

// Until the task is made a failure has nothing to undo. From then on, the early returns and the
// catch below take the task out again before leaving.
TAddJobResult TJobList::AddFile(const std::string& FileName, const TAddJobContext& C)
{
    // Why, in the program's words, with the engine's reason (its names left out: the report names the file).
    auto refuse = [&](const std::string& Why, const std::string& Detail) {
        // The detail in brackets is added only when there is one; a problem with the output name
        // passes none.
        if (C.Refusal)
            *C.Refusal = Detail.empty() ? Why : Why + "（" + ReasonText(Detail, {FileName, C.Settings->Video_OutPutFileName}) + "）";
    };
    TAVProbe* probe = FConverter->AVProbe();
    if (!probe->LoadFile(FileName, "")) {
        C.LogBlock("***File load error: " + probe->LastErrMsg());
        refuse("无法识别为视频或音频文件", probe->LastErrMsg());
        return ajSkipped;
    }
    // Must be set before ApplyProfile runs, which works out the settings for this file.
    C.Settings->Video_AddFileName = FileName;

    TOptionSlot slot;
    InitInputOptions(slot.Input);
    const int task = FConverter->AddTask(FileName, &slot.Input);
    if (task < 0) {
        C.LogBlock("***File open error: " + FConverter->LastErrMsg());
        refuse("无法打开该文件", FConverter->LastErrMsg());
        return ajSkipped;
    }
    // Kept in the slot so that a later rebuild can hand it back to AddTask.
    slot.Examined = FConverter->Task(task)->Examination(0);
    C.Log("\n" + FConverter->GetTaskAVProbe(task, 0)->FileInfoText());
    // Set before the output is checked, so a file refused further down still becomes the preview's
    // file.
    if (C.PreviewFileName) *C.PreviewFileName = FileName;

    InitOutputOptions(slot.Output);
    try {
        C.ApplyProfile();
        // The order matters: the profile fills the settings, the settings fill the output record,
        // and the adaptation then works on that record for the output name.
        CopySettingsToOutputOptions(*C.Settings, slot.Output);
        TAdaptationLog adaptations(EngineLogSink(ExtractFileName(C.Settings->Video_OutPutFileName) + ": "));
        AdaptOutputOptions(slot.Output, C.Settings->Video_OutPutFileName, adaptations);
    } catch (...) {
        // No task may stay behind without its row: the rows' task numbers would point past it.
        FConverter->RemoveTask(task);
        throw;
    }
    const std::string& output = C.Settings->Video_OutPutFileName;
    if (const std::string problem = C.OutputChecks ? C.OutputChecks->NameProblem(output) : OutputNameProblem(output);
        !problem.empty()) {
        FConverter->RemoveTask(task);
        C.LogBlock("***Cannot do convert, error: " + problem + ": " + C.Settings->Video_OutPutFileName);
        refuse(problem, "");
        return ajSkipped;
    }
    if (!FConverter->SetOutputFile(task, C.Settings->Video_OutPutFileName, &slot.Output)) {
        FConverter->RemoveTask(task);
        C.LogBlock("***Cannot do convert, error: " + FConverter->LastErrMsg());
        refuse("无法设置输出文件", FConverter->LastErrMsg());
        return ajFailed;
    }

    // The names come from the slot's records after the converter has been given them, not from the
    // arguments.
    TNewJobRow row;
    row.InputFile = slot.Input.FileName;
    row.DurationUs = probe->FileStreamInfo().Duration;
    row.FileSize = probe->FileSize();
    row.OutputFile = ExtractFileName(slot.Output.FileName);
    row.TaskIndex = task;
    row.CategoryCode = C.CategoryCode;
    row.PresetCode = C.PresetCode;
    row.Settings = AddedRowSettings(slot.Output);
    Append(row, slot);
    C.LogBlock("***Can do convert.");
    return ajAdded;
}

void TJobList::ForgetOutputFile(const std::string& FileName)
{
    // Takes one use off the name's count. The entry goes when no row uses it any more, and an
    // unknown name is ignored.
    auto it = FOutputFiles.find(FileName);
    if (it != FOutputFiles.end() && --it->second <= 0) FOutputFiles.erase(it);
}

void TJobList::SetOutputFile(TListItem* Row, const std::string& FileName)
{
    std::string old = JobColumnText(Row, jcOutputFile);
    // An unchanged name leaves the counts alone. Otherwise the old name loses one use and the new
    // one gains one before the column is written.
    if (old == FileName) return;
    ForgetOutputFile(old);
    ++FOutputFiles[FileName];
    SetJobColumnText(Row, jcOutputFile, FileName);
}

bool TJobList::OutputFileTaken(std::string_view FileName, const TListItem* Except) const
{
    auto it = FOutputFiles.find(std::string(FileName));
    if (it == FOutputFiles.end()) return false;
    int count = it->second;
    // The excepted row's own use is taken off: with two rows named "a.mp4" one remains and the
    // name is taken; with that row alone, 0 remains and it is free.
    if (Except && JobColumnText(Except, jcOutputFile) == FileName) --count;
    return count > 0;
}

void TJobList::Remove(int Index)
{
    TListItem* row = Row(Index);
    // Read before the row is deleted, and first of all, since it may raise.
    const int number = StrToInt(JobColumnText(row, jcTaskNumber));
    FConverter->RemoveTask(number - 1);
    ForgetOutputFile(JobColumnText(row, jcOutputFile));
    FListView->Items()->Delete(Index);
    // The slots can be fewer than the rows, as ClearSlots empties them alone.
    if (Index < int(FSlots.size())) FSlots.erase(FSlots.begin() + Index);
    // The tasks above the removed one moved down by one index: so do their numbers.
    TListItems* items = FListView->Items();
    // All rows are checked, not just those after Index, because Exchange can put the numbers out
    // of row order. With 3, 1, 2 in the list, removing the row numbered 1 leaves 2, 1.
    for (int i = 0; i < items->Count(); ++i) {
        TListItem* r = items->Item(i);
        int n;
        if (TryStrToInt(JobColumnText(r, jcTaskNumber), n) && n > number)
            SetJobColumnText(r, jcTaskNumber, IntToStr(n - 1));
    }
}

void TJobList::Clear()
{
    FConverter->ClearTasks();
    FListView->Items()->Clear();
    FOutputFiles.clear();
    FSlots.clear();
}

bool TJobList::Exchange(int Index1, int Index2)
{
    const int count = Count();
    if (Index1 < 0 || Index2 < 0 || Index1 >= count || Index2 >= count) return false;
    if (Index1 == Index2) return true;
    TListItems* items = FListView->Items();
    items->BeginUpdate();
    {
        // A row outside the list holds one of the two while they are copied over each other.
        TListItem temporary(items);
        TListItem* a = items->Item(Index1);
        TListItem* b = items->Item(Index2);
        // The row objects keep their places and only their contents change over. The task numbers
        // travel with the contents, so each row still points to its own task.
        temporary.Assign(a);
        a->Assign(b);
        b->Assign(&temporary);
    }
    items->EndUpdate();
    if (Index1 < int(FSlots.size()) && Index2 < int(FSlots.size())) std::swap(FSlots[Index1], FSlots[Index2]);
    return true;
}

void TJobList::RebuildFromRows(const std::string& Folder)
{
    FConverter->ClearTasks();
    // The refusals are keyed by task index, and those indexes are about to be given out again.
    FOutputRefusals.clear();
    const int count = Count();
    // Rows without a slot get one with default records; surplus slots are left alone.
    if (int(FSlots.size()) < count) FSlots.resize(count);
    for (int i = 0; i < count; ++i) {
        TListItem* row = Row(i);
        TOptionSlot& slot = FSlots[i];
        slot.Input.FileName = row->Caption();
        // The row's columns are written over the slot's output record, so settings changed in the
        // list take effect in this run.
        UpdateOutputOptionsFromRow(JobSettingsColumns(row), slot.Output);
        const std::string output = Folder + "/" + JobColumnText(row, jcOutputFile);
        TAdaptationLog adaptations(EngineLogSink(ExtractFileName(output) + ": "));
        AdaptOutputOptions(slot.Output, output, adaptations);
        const int task = FConverter->AddTask(slot.Input.FileName, &slot.Input, slot.Examined);
        // The raise ends the rebuild here, with the tasks of the earlier rows already made.
        if (task < 0) throw ETaskBuildError(slot.Input.FileName, output, FConverter->LastErrMsg());
        // The task stays and fails when it runs; its report then gives this reason.
        if (!FConverter->SetOutputFile(task, output, &slot.Output)) FOutputRefusals[task] = FConverter->LastErrMsg();
    }
}

std::string TJobList::OutputRefusal(int Task) const
{
    auto it = FOutputRefusals.find(Task);
    return it == FOutputRefusals.end() ? std::string() : it->second;
}

void TJobList::RenameTakenOutputs(const std::string& Folder)
{
    for (int i = 0; i < Count(); ++i) {
        TListItem* row = Row(i);
        const std::string name = JobColumnText(row, jcOutputFile);
        // The row itself is excepted, so its own name does not count as taken. Each new name is
        // counted at once, so the rows after it cannot be given the same one.
        const std::string unique = ExtractFileName(MakeUniqueOutputName(
            Folder + "/" + name, false, [this, row](std::string_view n) { return OutputFileTaken(n, row); }));
        if (unique != name) SetOutputFile(row, unique);
    }
}

void TJobList::RebuildFromSlots(const std::string& Folder)
{
    FConverter->ClearTasks();
    for (TOptionSlot& slot : FSlots) {
        const int task = FConverter->AddTask(slot.Input.FileName, &slot.Input, slot.Examined);
        if (task < 0) throw Exception(FConverter->LastErrMsg());
        // Only the file name of the stored output is used: "/old/a.mp4" with the folder "/new"
        // becomes "/new/a.mp4". The row's columns are not consulted.
        FConverter->SetOutputFile(task, Folder + "/" + ExtractFileName(slot.Output.FileName), &slot.Output);
    }
}
