// JobList: the main window's jobs. A job is one row of the job list (a caption and 24 sub-items, all
// text) and one option slot (the job's input and output records), kept in the same order; the row's
// TaskNumber column links it to its task of the task component until a run rebuilds the tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Catalogue.h"
#include "Exceptions.h"
#include "FFConverterTypes.h"

class TCustomListView;
class TListItem;
class TListColumns;
class TCustomFFConverter;
struct TExaminedFile;
class TAddOutputChecks;

// Columns of a job row (0 is the caption; 11 to 24 are the catalogue's TRowColumn).
enum TJobColumn : int {
    jcInputFile = 0,
    jcDuration = 1,
    jcFileSize = 2,
    jcOutputFile = 3,
    jcProgress = 4,
    jcFps = 5,
    jcCurrentTime = 6,
    jcConvertedSize = 7,
    jcTaskNumber = 8,
    jcCategoryCode = 9,
    jcPresetCode = 10,
};
constexpr int JobColumnCount = 25;

struct TJobColumnInfo {
    std::string_view Caption;
    int Width;  // 0: hidden (maximum width 1, so it cannot be widened)
};
// The 25 columns of the job list, in order.
std::span<const TJobColumnInfo> JobColumnTable();
// Adds the 25 columns to an empty column list.
void AddJobColumns(TListColumns* Columns);

// "hh:mm:ss" of whole seconds, the hours taken modulo 24; a negative time gives "00:00:00".
std::string SecToDate(int64_t Seconds);
// A duration in microseconds as SecToDate of its whole seconds, "N/A" when not above 0.
std::string DurationText(int64_t DurationUs);
// Bytes as megabytes rounded to hundredths (halves to even), in the shortest form, followed by "MB".
std::string MegabyteText(int64_t Bytes);

// The text of a column of a row ("" for a sub-item the row lacks).
std::string JobColumnText(const TListItem* Row, int Column);
void SetJobColumnText(TListItem* Row, int Column, const std::string& Text);
// Columns 11 to 24 of a row.
TRowColumns JobSettingsColumns(const TListItem* Row);
void SetJobSettingsColumns(TListItem* Row, const TRowColumns& Columns);

// One job's option records, and what examining its input found (its task of a run starts from it while
// the file is unchanged, instead of examining the file again).
struct TOptionSlot {
    TInputOptions Input;
    TOutputOptions Output;
    std::shared_ptr<const TExaminedFile> Examined;
};

// What a new row shows (the other columns start empty).
struct TNewJobRow {
    std::string InputFile;
    int64_t DurationUs = 0;
    int64_t FileSize = 0;
    std::string OutputFile;  // the file name without folder
    int TaskIndex = 0;
    std::string CategoryCode;
    std::string PresetCode;
    TRowColumns Settings;
};

// What adding one file needs of its window.
struct TAddJobContext {
    TCurrentFileSettings* Settings = nullptr;
    // Turns the chosen profile into the current-file settings for Settings->Video_AddFileName: the settings
    // map and the read-back of the option combos. May raise (a bitrate that is no number).
    std::function<void()> ApplyProfile;
    std::string CategoryCode;  // of the group and format combos
    std::string PresetCode;    // of the six option combos
    // Lines for the log; a text of several lines comes at once.
    std::function<void(const std::string& Text)> Log;
    // A problem's block: an empty line, Line and an empty line, given to the log at once.
    void LogBlock(const std::string& Line) const { Log("\n" + Line + "\n"); }
    // Set to the file once its task exists (the file the preview shows next).
    std::string* PreviewFileName = nullptr;
    // Set to why a file was not added, in the program's words with the engine's message.
    std::string* Refusal = nullptr;
    // The add's shared output checks (none: each file's are asked of the disk).
    TAddOutputChecks* OutputChecks = nullptr;
};

// A row of a run whose task cannot be made: the message is the task component's.
class ETaskBuildError : public Exception {
public:
    ETaskBuildError(std::string AInput, std::string AOutput, const std::string& Reason)
        : Exception(Reason), Input(std::move(AInput)), Output(std::move(AOutput))
    {
    }
    std::string Input, Output;
};

enum TAddJobResult {
    ajAdded,    // a row, a slot and a task
    ajSkipped,  // a problem of the file's own (no media, cannot be opened, an output name too long)
    ajFailed,   // the task component refused the output file: the caller asks whether the folder is the cause
};

class TJobList {
public:
    TJobList(TCustomListView* ListView, TCustomFFConverter* Converter);

    TCustomListView* ListView() const { return FListView; }
    TCustomFFConverter* Converter() const { return FConverter; }
    int Count() const;
    TListItem* Row(int Index) const;
    // The selected row, null when none.
    TListItem* Selected() const;

    // The option slots, one per row in row order.
    std::vector<TOptionSlot>& Slots() { return FSlots; }
    const std::vector<TOptionSlot>& Slots() const { return FSlots; }
    // Forgets every slot (the rows stay).
    void ClearSlots() { FSlots.clear(); }

    // Appends a row and its slot.
    TListItem* Append(const TNewJobRow& Row, const TOptionSlot& Slot);
    // While one lives, rows are added without laying the list out and repainting its scroll bars for each:
    // that happens once, when the last one ends.
    class TBatch {
    public:
        explicit TBatch(TJobList& Jobs);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;
        // Lays the list out with the rows added so far, as at the end, and goes on batching.
        void Show();

    private:
        TJobList& FJobs;
    };

    // Adds one file: probe, task, output settings and output file, then the row and its slot, with the
    // log lines of each step. A raise after the task was made removes the task again.
    TAddJobResult AddFile(const std::string& FileName, const TAddJobContext& Context);

    // Column 3 of a row; every write of it goes through here, so the names given to the jobs are known.
    void SetOutputFile(TListItem* Row, const std::string& FileName);
    // True when a row other than Except has this output file name.
    bool OutputFileTaken(std::string_view FileName, const TListItem* Except = nullptr) const;

    // Removes row Index, its slot and its task (TaskNumber − 1); the TaskNumbers above the removed one go
    // down by one. A TaskNumber that is no whole number raises EConvertError before anything changes.
    void Remove(int Index);
    // Drops every task, row and slot.
    void Clear();
    // Exchanges two rows (whole rows, in one update bracket) and their slots; false when either index
    // is no row.
    bool Exchange(int Index1, int Index2);

    // A run's rebuild: clears the tasks and makes one task per row, in row order, from the row's slot
    // updated from its columns; the output goes to Folder + "/" + column 3. A row whose input cannot be
    // opened raises ETaskBuildError with the task component's message; no task is started. A task whose
    // output was refused stays (it fails when it runs); OutputRefusal then gives the task component's reason.
    void RebuildFromRows(const std::string& Folder);
    std::string OutputRefusal(int Task) const;
    // Every row whose output name stands in Folder as a file already gets a free name, numbered as the
    // add numbers names (column 3 shows it). Run after the tasks are dropped, whose own empty outputs go
    // with them.
    void RenameTakenOutputs(const std::string& Folder);
    // The rebuild from the slots alone (nothing runs it).
    void RebuildFromSlots(const std::string& Folder);

private:
    void ForgetOutputFile(const std::string& FileName);

    TCustomListView* FListView;
    TCustomFFConverter* FConverter;
    std::vector<TOptionSlot> FSlots;
    std::unordered_map<std::string, int> FOutputFiles;  // column 3 of every row, counted
    std::unordered_map<int, std::string> FOutputRefusals;  // by task of the run: why its output was refused
};
