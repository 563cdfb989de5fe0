// FFConverter: building tasks. Option texts, the inputs of a task (AddTask, AddInputFile) and its output
// (SetOutputFile): the option records and texts become calls on the task's conversion in a fixed order,
// a target first, then encoders and presets, then option lines, then the record's own fields, then frame
// size and filters, so that explicit fields win over option lines and option lines over presets.
#include "FFConverter.h"

#include "MyUtils.h"
#include "UnicodeProtocol.h"

#include "Exceptions.h"
#include "ScopeExit.h"
#include "SysUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>

// ---------------------------------------------------------------------------------------------------------
// Option texts

std::string NormaliseOptionText(const std::string& AText)
{
    // Trimming comes before the "<CRLF>" marks are replaced, so a mark at either end survives as a
    // line break. A "\r\n" pair and a lone "\r" both end up as one "\n":
    // "a=1\r\nb=2\rc=3<CRLF>d=4" becomes four lines separated by "\n".
    const std::string trimmed = Trim(AText);
    std::string text;
    text.reserve(trimmed.size());
    for (size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '\r') {
            text += '\n';
            if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n')
                ++i;
        } else {
            text += trimmed[i];
        }
    }
    return StringReplace(text, "<CRLF>", "\n", rfReplaceAll);
}

// Splits at line breaks, then at the first "=" only, so "vf=scale=640:480" gives the name "vf" and
// the value "scale=640:480". A line without "=" gets an empty value and looks the same as "name=".
// An empty line in the middle gives a pair with an empty name; a final line break adds nothing.
std::vector<std::pair<std::string, std::string>> OptionLines(const std::string& AText)
{
    std::vector<std::pair<std::string, std::string>> lines;
    size_t start = 0;
    while (start < AText.size()) {
        size_t end = AText.find('\n', start);
        if (end == std::string::npos)
            end = AText.size();
        const std::string line = AText.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            lines.emplace_back(line, std::string());
        else
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
        start = end + 1;
    }
    return lines;
}

namespace {

// Compares case-sensitively, so callers lower-case the key first.
bool OneOf(const std::string& AKey, std::initializer_list<const char*> ANames)
{
    return std::any_of(ANames.begin(), ANames.end(), [&](const char* n) { return AKey == n; });
}

// A whole number, or "not set" for anything else.
int64_t TimeValue(const std::string& AValue)
{
    int64_t value = 0;
    return TryStrToInt64(AValue, value) ? value : TimeNotSet;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Names of files

TTaskFileName::TTaskFileName(const std::string& AName) : Name(AName)
{
    // Network names and registered streams have no place on disk. They leave here with an empty
    // Place and no device or inode, so they are not matched or counted by path.
    if (IsNetworkName(AName) || FindMediaStream(AName))
        return;
    const std::string local = LocalFileName(AName);
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and tidies the rest, so an output
    // that is still to be created gets a comparable place too. The overload with an error code
    // reports failure without throwing; Place then stays empty.
    const std::filesystem::path place = std::filesystem::weakly_canonical(local, error);
    if (!error)
        Place = place.string();
    struct stat sb;
    // Device and inode recognise one file under two paths, such as a hard link, which the
    // canonical path cannot show. They are a snapshot taken when the name is built: a file created
    // later is not picked up by this record.
    if (stat(local.c_str(), &sb) == 0) {
        Exists = true;
        Device = sb.st_dev;
        Inode = sb.st_ino;
    }
}

// Tells of the first output only, and gives an empty text when the task has none.
std::string TFFmpeg::OutputFileWritten() const
{
    return FOutputNames.empty() ? std::string() : OutputWrittenTo(FOutputNames.front().Name);
}

// Either proof is enough: equal canonical paths, or equal device and inode for two files that both
// existed when their names were built. The test for an empty Place keeps two streams or network
// names from counting as one file.
bool TTaskFileName::SameFile(const TTaskFileName& AOther) const
{
    return (!Place.empty() && Place == AOther.Place) ||
           (Exists && AOther.Exists && Device == AOther.Device && Inode == AOther.Inode);
}

// Counts how many task names point at a place or a file. A file named by two tasks stands at 2,
// falls to 1 when one task is forgotten, and its entry is erased at 0, so the mere presence of a
// key tells OutputInUse that somebody names it. The -1 must come from the same record as the +1,
// because a freshly built name may carry another identity once the file exists.
void TCustomFFConverter::CountName(const TTaskFileName& AName, int ADelta)
{
    auto count = [ADelta](auto& AMap, const auto& AKey) {
        if ((AMap[AKey] += ADelta) <= 0)
            AMap.erase(AKey);
    };
    if (!AName.Place.empty())
        count(FNamedPlaces, AName.Place);
    if (AName.Exists)
        count(FNamedFiles, std::make_pair(AName.Device, AName.Inode));
}

// Takes back what ApplyInput and SetOutputFile counted for this task. It must run while the task
// still holds its name lists, and once per task: a second run would take away counts that belong
// to other tasks sharing those files.
void TCustomFFConverter::ForgetNames(const TFFmpeg* ATask)
{
    for (const auto* names : {&ATask->InputNames(), &ATask->OutputNames()})
        for (const TTaskFileName& name : *names)
            CountName(name, -1);
}

void TFFmpeg::ApplyExtOptions(const std::string& AExtOptions, bool AInput)
{
    for (const auto& [name, value] : OptionLines(NormaliseOptionText(AExtOptions))) {
        const std::string key = LowerCase(name);
        // New streams, presets and filters are applied by the output's own steps; codecs and frame size
        // of an output only feed its defaults list.
        if (OneOf(key, {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"}))
            continue;
        if (!AInput && OneOf(key, {"acodec", "vcodec", "scodec", "s"}))
            continue;
        ParseOption(key, value);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Inputs

namespace {

// TimeStart goes into its own field because TakeInput sets the start time from the record after
// the option lines. The other lines are joined again as "key=value"; a bare "x" becomes "x=",
// which OptionLines later reads as the same pair.
TInputOptions InputOptionsFromText(const std::string& AExtOptions)
{
    TInputOptions options;
    InitInputOptions(options);
    for (const auto& [key, value] : OptionLines(NormaliseOptionText(AExtOptions))) {
        if (SameText(key, "TimeStart"))
            options.TimeStart = TimeValue(value);
        else
            options.ExtOptions += key + "=" + value + "\n";
    }
    return options;
}

// The stream's address, written as a decimal number, is part of the name, so a stream at address
// 4096 with private data "x" is called "stream:4096:x". The name is meaningful only while that
// stream is alive and registered.
std::string StreamFileName(TStream* AStream, const std::string& APrivateData)
{
    return Format("stream:%d:%s", int64_t(reinterpret_cast<intptr_t>(AStream)), APrivateData);
}

// For the length of one call of the component: the files planning examined or made for a task are let go
// of at its end, whatever way it ends.
class TPlannedFilesRelease {
public:
    explicit TPlannedFilesRelease(TFFmpeg* ATask) : FTask(ATask) {}
    ~TPlannedFilesRelease() { FTask->ReleasePlannedFiles(); }
    // A copy would release the task's planned files a second time, and possibly too early.
    TPlannedFilesRelease(const TPlannedFilesRelease&) = delete;
    TPlannedFilesRelease& operator=(const TPlannedFilesRelease&) = delete;

private:
    TFFmpeg* FTask;
};

}  // namespace

// An input of a task, planned; false with LastErrMsg when the input cannot be opened.
bool TCustomFFConverter::ApplyInput(TFFmpeg* ATask, const std::string& AFileName, PInputOptions AOptions,
                                    const std::shared_ptr<const TExaminedFile>& AExamined)
{
    // The count before planning is the index the new input will have, so options, probe and
    // examination are all stored under this slot. It has to be read before PlanInput opens the
    // input.
    const int slot = ATask->nb_input_files();
    if (AOptions) {
        // This writes into the caller's own record, so the caller sees the name filled in after
        // the call.
        if (AOptions->FileName.empty())
            AOptions->FileName = AFileName;
        ATask->SetInputOptions(slot, *AOptions);
    } else {
        ATask->ClearInputOptions(slot);
    }
    // A file examined before is not examined a second time: the examination given for it, or the one the
    // probe made a moment ago, serves while the file is unchanged.
    std::shared_ptr<const TExaminedFile> examination;
    // Handed to PlanInput, which can ask it for a ready summary, giving a test of whether the
    // input format suits. The examination passed in is tried first and must be plain, unchanged
    // and of a fitting format; then the file the probe has on offer. A null answer means there is
    // nothing to reuse. It also sets the local examination, which is how the code after planning
    // knows whether the task did the work itself.
    auto examined =
        [&](const std::function<bool(const AVInputFormat*)>& AFits) -> std::shared_ptr<const TInputSummary> {
        if (AExamined && AExamined->Plain && AExamined->Unchanged(AFileName) && AFits(AExamined->Summary->Format)) {
            examination = AExamined;
        } else if (const AVFormatContext* offered = FAVProbe ? FAVProbe->OfferedFile(AFileName) : nullptr;
                   offered && AFits(offered->iformat)) {
            examination = std::make_shared<const TExaminedFile>(
                AFileName, std::make_shared<const TInputSummary>(SummariseInput(offered)),
                std::make_shared<const TProbeReport>(FAVProbe->Report()), true);
        }
        return examination ? examination->Summary : nullptr;
    };
    // Declared ahead of the planning so that every way out releases the files, and released only
    // at the end of the function, because the probe below still reads the opened input.
    TPlannedFilesRelease release(ATask);
    bool planned;
    {
        // StopAdding reaches the task while its input is examined and waits for data, and only then; its
        // stop ends with the add.
        const TInputWaitMark waits(FAddingWaits);
        {
            // The lock covers only the change of the pointer and not the planning itself, which
            // may wait long for data; another thread that needs the lock is not held up meanwhile.
            std::lock_guard<std::mutex> lock(FAddingLock);
            FAdding = ATask;
        }
        // The pointer is cleared first and the stop forgotten second. In the other order a stop
        // could arrive between the two steps and stay set on the task after the add has ended.
        const TScopeExit notAdding([this, ATask] {
            {
                std::lock_guard<std::mutex> lock(FAddingLock);
                FAdding = nullptr;
            }
            ATask->ForgetPlanningStop();
        });
        planned = ATask->PlanInput(AFileName, AOptions, examined);
    }
    if (!planned) {
        // The options were stored before the input was known to open, so a refused input has to
        // give its slot back. The message is copied now because AddTask drops the task after a
        // failure.
        ATask->ClearInputOptions(slot);
        FLastErrMsg = ATask->LastErrMsg();
        return false;
    }
    // Examined by the task itself: its probe tells what it found, before the task lets go of the file.
    if (!examination) {
        TAVProbe* probe = ATask->GetAVProbe(slot);
        probe->SetFileHandle(ATask->InputFile(slot));
        examination = std::make_shared<const TExaminedFile>(AFileName, ATask->InputSummary(slot),
                                                            std::make_shared<const TProbeReport>(probe->Report()),
                                                            ATask->InputPlain(slot));
    }
    ATask->SetExamination(slot, examination);
    // Names are recorded only for inputs that were planned successfully. The task's list and the
    // component's counters change together, with the same record, so that ForgetNames can balance
    // them later.
    const TTaskFileName name(AFileName);
    ATask->AddInputName(name);
    CountName(name, +1);
    return true;
}

int TCustomFFConverter::AddTask(const std::string& AFileName, PInputOptions AOptions)
{
    return AddTask(AFileName, AOptions, nullptr);
}

// The task joins the list only after its input has been planned. A refused input or an exception
// inside the block gives -1 with FLastErrMsg set, and the list stays as it was, so the indexes of
// other tasks do not move.
int TCustomFFConverter::AddTask(const std::string& AFileName, PInputOptions AOptions,
                                std::shared_ptr<const TExaminedFile> AExamined)
{
    CheckWorking("AddTask");
    TOwned<TFFmpeg> task(new TFFmpeg(CustomMaxFiles));
    try {
        task->Prepare(Verbose);
        TPostHooks hooks = 0;
        if (FPreview)
            hooks |= PostHookBit(phPreview);
        if (FPreviewBitmap)
            hooks |= PostHookBit(phBitmap);
        task->SetPostHooks(hooks);
        task->OnPreviewBitmap = TPreviewBitmapEvent(this, &TCustomFFConverter::DoPreviewBitmap);
        if (!ApplyInput(task.get(), AFileName, AOptions, AExamined))
            return -1;
        // Attached after the input is accepted, so a task dropped for a refused input has no
        // progress or terminate handler that could call back into the component.
        task->OnProgress = TProgressEvent(this, &TCustomFFConverter::DoProgress);
        task->OnTerminate = TNotifyEvent(this, &TCustomFFConverter::DoTaskTerminate);
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        return -1;
    }
    return FFFmpegList->Add(std::move(task));
}

int TCustomFFConverter::AddTask(const std::string& AFileName, const std::string& AExtOptions)
{
    TInputOptions options = InputOptionsFromText(AExtOptions);
    // The local record may end with this call because PlanInput keeps its own copy in the step.
    return AddTask(AFileName, &options);
}

// One stream can serve several tasks, so it is unregistered only when no task in the list uses it.
// A caller that wants to keep the stream must therefore have marked its use with UseStream
// beforehand.
void TCustomFFConverter::ReleaseStream(TStream* AStream)
{
    for (int i = 0; i < TasksCount(); ++i)
        if (Task(i)->UsesStream(AStream))
            return;
    UnregisterMediaStream(AStream);
}

int TCustomFFConverter::AddTask(TStream* AStream, const std::string& APrivateData, PInputOptions AOptions)
{
    // Registration comes first: the name built from the stream is looked up among the registered
    // streams while the input is added. On failure the new task is not in the list, so
    // ReleaseStream keeps the registration only if another task needs it.
    RegisterMediaStream(AStream);
    const int task = AddTask(StreamFileName(AStream, APrivateData), AOptions);
    if (task >= 0)
        Task(task)->UseStream(AStream);
    else
        ReleaseStream(AStream);
    return task;
}

bool TCustomFFConverter::AddInputFile(int ATaskIndex, const std::string& AFileName, PInputOptions AOptions)
{
    CheckWorking("AddInputFile");
    TFFmpeg* task = FFFmpegList->Items(ATaskIndex);
    if (task->nb_input_files() >= task->MaxFiles()) {
        FLastErrMsg = Format("max input files %d reached", task->MaxFiles());
        return false;
    }
    try {
        // An input that is this task's own output would be read while it is written.
        const TTaskFileName input(AFileName);
        for (const TTaskFileName& output : task->OutputNames())
            if (input.SameFile(output)) {
                FLastErrMsg = Format("Output file '%s' is the same as input file '%s'", output.Name, AFileName);
                return false;
            }
        return ApplyInput(task, AFileName, AOptions, nullptr);
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        return false;
    }
}

bool TCustomFFConverter::AddInputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions)
{
    TInputOptions options = InputOptionsFromText(AExtOptions);
    return AddInputFile(ATaskIndex, AFileName, &options);
}

// ---------------------------------------------------------------------------------------------------------
// Output

namespace {

using TDefaults = std::vector<std::pair<std::string, std::string>>;

// The first entry of a name wins, and a missing one reads as an empty text, which callers treat as
// not set.
std::string DefaultOf(const TDefaults& ADefaults, const std::string& AName)
{
    for (const auto& [name, value] : ADefaults)
        if (name == AName)
            return value;
    return {};
}

// The output's default codecs, presets, size and filters from the record's fields, then every
// stream-specific line of the option text; a line whose field is empty is also that default.
TDefaults BuildOutputDefaults(const TOutputOptions& AOptions)
{
    // With an empty VideoCodec field and the lines "vcodec=mpeg4" and "vcodec=h263", the list
    // becomes def_vcodec=mpeg4, vcodec=mpeg4, vcodec=h263. With the field set to "h264",
    // def_vcodec is h264 and both lines remain for added streams. Fields are entered first, which
    // is what lets them win.
    TDefaults defaults;
    const std::pair<const char*, const std::string*> fields[] = {
        {"acodec", &AOptions.AudioCodec}, {"vcodec", &AOptions.VideoCodec}, {"scodec", &AOptions.SubtitleCodec},
        {"apre", &AOptions.AudioPreset}, {"vpre", &AOptions.VideoPreset}, {"spre", &AOptions.SubtitlePreset},
        {"s", &AOptions.FrameSize}, {"vf", &AOptions.VideoFilters}};
    for (const auto& [key, field] : fields)
        if (!field->empty())
            defaults.emplace_back(std::string("def_") + key, *field);
    for (const auto& [name, value] : OptionLines(NormaliseOptionText(AOptions.ExtOptions))) {
        std::string key = LowerCase(name);
        // Both spellings share one key, because added video streams take their filters under "vf".
        if (key == "vfilters")
            key = "vf";
        // A line with an empty value is skipped, so "vcodec=" neither becomes the default nor uses
        // up the turn of an added stream.
        if (value.empty() || !OneOf(key, {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vf"}))
            continue;
        if (std::none_of(defaults.begin(), defaults.end(), [&](const auto& d) { return d.first == "def_" + key; }))
            defaults.emplace_back("def_" + key, value);
        defaults.emplace_back(key, value);
    }
    return defaults;
}

// The first line of the key is used up; without one the output's default applies.
void TakeStreamOption(TFFmpeg* ATask, TDefaults& ADefaults, const std::string& AKey)
{
    // Each added stream takes the next line of its key. With the lines mpeg4 and h263 and no
    // field, the first "newvideo" gets mpeg4, the second h263, and a third falls back to the
    // default, mpeg4 again.
    auto line = std::find_if(ADefaults.begin(), ADefaults.end(), [&](const auto& d) { return d.first == AKey; });
    if (line != ADefaults.end()) {
        // Copied before the erase, which destroys the entry the iterator points to.
        const std::string value = line->second;
        ADefaults.erase(line);
        ATask->ParseOption(AKey, value);
        return;
    }
    const std::string value = DefaultOf(ADefaults, "def_" + AKey);
    if (!value.empty())
        ATask->ParseOption(AKey, value);
}

void ApplyNewStreams(TFFmpeg* ATask, const std::string& AExtOptions, TDefaults& ADefaults)
{
    for (const auto& [name, value] : OptionLines(NormaliseOptionText(AExtOptions))) {
        const std::string key = LowerCase(name);
        static const std::vector<const char*> audio{"acodec", "apre"};
        static const std::vector<const char*> video{"vcodec", "vpre", "s", "vf"};
        static const std::vector<const char*> subtitle{"scodec", "spre"};
        const std::vector<const char*>* keys = key == "newaudio"      ? &audio
                                               : key == "newvideo"    ? &video
                                               : key == "newsubtitle" ? &subtitle
                                                                      : nullptr;
        if (!keys)
            continue;
        // The stream's codec, preset, size and filters are parsed before the line that adds it, so
        // they are already set when the stream is made. The output's main streams read only the
        // "def_" entries and use up no lines, so the first "vcodec" line can serve both the
        // default and the first added stream.
        for (const char* k : *keys)
            TakeStreamOption(ATask, ADefaults, k);
        ATask->ParseOption(key, value);
    }
}

void ApplyTargetOptions(TFFmpeg* ATask, const TOutputOptions& AOptions)
{
    const char* target = AOptions.TargetType == ttVCD ? "vcd"
                         : AOptions.TargetType == ttSVCD ? "svcd"
                         : AOptions.TargetType == ttDVD ? "dvd"
                                                         : nullptr;
    // Any other target type leaves the options alone. For a known target, a norm that is neither
    // PAL nor NTSC is passed as "auto" together with the fallback, which is "ntsc" unless
    // NormDefault is PAL.
    if (!target)
        return;
    const char* norm = AOptions.NormType == ntPAL ? "pal" : AOptions.NormType == ntNTSC ? "ntsc" : "auto";
    ATask->ApplyTarget(target, norm, AOptions.NormDefault == ntPAL ? "pal" : "ntsc");
}

// The record's own fields, in their fixed order.
void ApplyOutputOptions(TFFmpeg* T, const TOutputOptions& O)
{
    auto option = [T](const char* AName, const std::string& AValue) { T->ParseOption(AName, AValue); };
    // Zero and negative numbers count as not set and leave alone what a target, preset or option
    // line has chosen. The library variant below follows the same rule but goes through
    // SetLibOption.
    auto positive = [T](const char* AName, int32_t AValue) {
        if (AValue > 0)
            T->ParseOption(AName, IntToStr(AValue));
    };
    auto library = [T](const char* AName, int32_t AValue) {
        if (AValue > 0)
            T->SetLibOption(AName, IntToStr(AValue));
    };
    auto text = [T](const char* AName, const std::string& AValue) {
        if (!AValue.empty())
            T->ParseOption(AName, AValue);
    };
    // Only true is passed on, so a false field does not undo an option line that switched the same
    // thing on.
    auto flag = [T](const char* AName, bool AValue) {
        if (AValue)
            T->ParseOption(AName, "1");
    };

    text("f", O.FileFormat);
    library("packetsize", O.PacketSize);
    library("muxrate", O.MuxRate);
    T->SetMuxMaxDelay(O.MuxDelay);
    T->SetMuxPreload(O.MuxPreload);
    flag("an", O.DisableAudio);
    // Zero is a real volume here, so only a negative value leaves the volume untouched.
    if (O.AudioVolume >= 0)
        option("vol", IntToStr(O.AudioVolume));
    positive("ac", O.AudioChannels);
    positive("ar", O.AudioSampleRate);
    library("ab", O.AudioBitrate);
    library("abt", O.AudioBitRateTolerance);
    // Unlike the text fields, the three languages are passed even when empty, and the sync methods
    // and isync are passed whatever their value. For these the record replaces what an option line
    // said.
    option("alang", O.AudioLanguage);
    option("async", IntToStr(O.AudioSyncMethod));
    text("atag", O.AudioTag);
    flag("vn", O.DisableVideo);
    text("r", O.FrameRate);
    text("aspect", O.FrameAspectRatio);
    positive("croptop", O.CropTop);
    positive("cropbottom", O.CropBottom);
    positive("cropleft", O.CropLeft);
    positive("cropright", O.CropRight);
    library("g", O.GroupPictureSize);
    library("vb", O.VideoBitrate);
    library("maxrate", O.VideoMaxRate);
    library("minrate", O.VideoMinRate);
    library("bt", O.VideoBitRateTolerance);
    library("bufsize", O.VideoBufSize);
    option("vsync", IntToStr(O.VideoSyncMethod));
    text("vtag", O.VideoTag);
    option("vlang", O.VideoLanguage);
    flag("sn", O.DisableSubtitle);
    option("slang", O.SubtitleLanguage);
    option("isync", O.InputSync ? "1" : "0");
    flag("copyts", O.CopyTimestamp);
    T->SetStartTime(O.TimeStart);
    T->SetRecordingTime(O.TimeLength);
    // Zero means the current time, a positive value is a given local time, and a negative one
    // leaves the timestamp alone. The steps are applied again in OpenFiles, so "now" becomes the
    // moment the conversion opens its files and not the moment of planning.
    if (O.Info.TimeStamp == 0)
        T->FOptions.Frecording_timestamp = LocalDateTimeToUnix(Now());
    else if (O.Info.TimeStamp > 0)
        T->FOptions.Frecording_timestamp = LocalDateTimeToUnix(O.Info.TimeStamp);
    // The current muxers know the year as "date" and the author as "artist".
    if (O.Info.Year > 0)
        T->AddMetadata("date", IntToStr(O.Info.Year));
    if (O.Info.Track > 0)
        T->AddMetadata("track", IntToStr(O.Info.Track));
    const std::pair<const char*, const std::string*> tags[] = {{"title", &O.Info.Title},
        {"artist", &O.Info.Author}, {"copyright", &O.Info.Copyright}, {"comment", &O.Info.Comment},
        {"album", &O.Info.Album}, {"genre", &O.Info.Genre}};
    for (const auto& [key, value] : tags)
        if (!value->empty())
            T->AddMetadata(key, *value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The steps of a task

bool TFFmpeg::TakeInput(const TFileStep& AStep, bool AOpen, const TExaminedInput& AExamined)
{
    // Runs at planning and again in OpenFiles, so it must depend only on the step and the task's
    // settings. With AOpen false the options still take effect, but nothing is opened and the
    // result is false.
    if (const TInputOptions* o = AStep.InputRecord.get()) {
        ApplyExtOptions(o->ExtOptions, true);
        // The record's fields win over option lines of the same meaning.
        SetFormat(o->FileFormat);
        SetStartTime(o->TimeStart);
        SetProgramId(o->ProgramID);
    }
    return AOpen && OpenInputFile(AStep.FileName, AExamined);
}

bool TFFmpeg::TakeOutput(const TFileStep& AStep, bool AOpen, std::string& AStreamsError)
{
    TDefaults defaults;
    bool join = false;
    if (const TOutputOptions* o = AStep.OutputRecord.get()) {
        defaults = BuildOutputDefaults(*o);
        ApplyTargetOptions(this, *o);
        // Encoders are chosen before the presets are applied, and both come from the defaults
        // list; ApplyExtOptions skips these keys for an output, so the lines cannot set them a
        // second time.
        for (const char* key : {"acodec", "vcodec", "scodec"}) {
            const std::string value = DefaultOf(defaults, std::string("def_") + key);
            if (!value.empty())
                ParseOption(key, value);
        }
        for (const char* key : {"apre", "vpre", "spre"})
            ApplyPreset(key, DefaultOf(defaults, std::string("def_") + key));
        ApplyExtOptions(o->ExtOptions, false);
        ApplyOutputOptions(this, *o);
        const std::string size = DefaultOf(defaults, "def_s");
        if (!size.empty())
            ParseOption("s", size);
        const std::string filters = DefaultOf(defaults, "def_vf");
        if (!filters.empty())
            ParseOption("vfilters", filters);
        join = o->Join;
    }
    // A step refused at planning stops here in the replay, after its options have been applied. A
    // negative result of OpenOutputFile means the output was not made.
    if (!AOpen || OpenOutputFile(AStep.FileName, join) < 0)
        return false;
    // An added stream that is refused leaves the output as one of the task's, without the later lines.
    if (const TOutputOptions* o = AStep.OutputRecord.get()) {
        try {
            ApplyNewStreams(this, o->ExtOptions, defaults);
        } catch (const std::exception& e) {
            AStreamsError = e.what();
        }
    }
    return true;
}

bool TFFmpeg::PlanInput(const std::string& AFileName, const TInputOptions* AOptions, const TExaminedInput& AExamined)
{
    SetPlanning(true);
    // The step is kept even when the input is refused, with Opened false, so that OpenFiles can
    // repeat its effect on the options. The record is copied, which leaves the caller free to
    // change or destroy its own.
    TFileStep& step = FSteps.emplace_back();
    step.FileName = AFileName;
    if (AOptions)
        step.InputRecord = std::make_unique<TInputOptions>(*AOptions);
    step.Opened = TakeInput(step, true, AExamined);
    return step.Opened;
}

bool TFFmpeg::PlanOutput(const std::string& AFileName, const TOutputOptions* AOptions, std::string& AStreamsError)
{
    SetPlanning(true);
    TFileStep& step = FSteps.emplace_back();
    // Set before the file is taken, since OpenFiles uses it to choose between TakeOutput and
    // TakeInput. A true result with text in AStreamsError means the output stands but an added
    // stream was refused.
    step.Output = true;
    step.FileName = AFileName;
    if (AOptions)
        step.OutputRecord = std::make_unique<TOutputOptions>(*AOptions);
    step.Opened = TakeOutput(step, true, AStreamsError);
    return step.Opened;
}

bool TFFmpeg::OpenFiles()
{
    // A conversion given its files directly has them open already.
    if (FSteps.empty())
        return true;
    // The settings the steps were planned with, then the steps in their order: each file taken at its
    // planning is opened now, and an opening that fails now ends the conversion with its reason. A step
    // refused at its planning applies its options again, as it did then.
    CleanupConversion();
    // Planning has already changed the options and added tags, so the replay starts from a reset
    // state; otherwise the steps would build on their own earlier effects. The library options are
    // allocated after the reset because they take the scaler flags from FOptions.
    ResetOptions();
    Fmetadata.clear();
    AllocLibOptions(FLibOptions, FOptions.Fsws_flags);
    SetVerbose(FVerbosity);
    SetPlanning(false);
    for (const TFileStep& step : FSteps) {
        bool taken = false;
        std::string streamsError;
        try {
            // The empty last argument offers no earlier examination. A text left in streamsError
            // does not end the conversion, since SetOutputFile already reported such a refusal
            // when the output was set.
            taken = step.Output ? TakeOutput(step, step.Opened, streamsError) : TakeInput(step, step.Opened, {});
        } catch (...) {
            // Only a step that opened at planning may fail the conversion. An exception from a
            // step refused back then is expected again, and one that follows a stop is dropped so
            // that the check below can return false.
            if (step.Opened && !StopRequested())
                throw;
        }
        // An opening a stop broke off is no failure of the task.
        if (StopRequested())
            return false;
        if (step.Opened && !taken)
            Raise(LastErrMsg());
    }
    return true;
}

// An output that is another task's input or output would be truncated under that task or written by two
// conversions at once: refused by place or file identity, before anything is opened.
bool TCustomFFConverter::OutputInUse(int ATaskIndex, const TTaskFileName& AName)
{
    // A quick answer from the counters: when neither the place nor the file identity is named by a
    // task, the scan is spared. The counters include this task's own names, so a hit proves
    // nothing yet, and the loop below looks for another task that really holds the file.
    if ((AName.Place.empty() || !FNamedPlaces.count(AName.Place)) &&
        (!AName.Exists || !FNamedFiles.count(std::make_pair(AName.Device, AName.Inode))))
        return false;
    for (int i = 0; i < TasksCount(); ++i) {
        if (i == ATaskIndex)
            continue;
        TFFmpeg* other = FFFmpegList->Items(i);
        for (const auto* names : {&other->InputNames(), &other->OutputNames()})
            for (const TTaskFileName& name : *names)
                if (AName.SameFile(name)) {
                    FLastErrMsg = Format("Output file '%s' is used by task #%d", AName.Name, i);
                    return true;
                }
    }
    return false;
}

bool TCustomFFConverter::SetOutputFile(int ATaskIndex, const std::string& AFileName, POutputOptions AOptions)
{
    CheckWorking("SetOutputFile");
    TFFmpeg* task = FFFmpegList->Items(ATaskIndex);
    if (task->nb_output_files() >= task->MaxFiles()) {
        FLastErrMsg = Format("max output files %d reached", task->MaxFiles());
        return false;
    }
    // Built before planning can create the file. A new output is therefore known by its place
    // alone, while one that already existed also carries its device and inode. The same record is
    // counted later.
    const TTaskFileName name(AFileName);
    if (OutputInUse(ATaskIndex, name))
        return false;
    const int slot = task->nb_output_files();
    if (AOptions) {
        if (AOptions->FileName.empty())
            AOptions->FileName = AFileName;
        task->SetOutputOptions(slot, *AOptions);
    } else {
        task->ClearOutputOptions(slot);
    }
    TPlannedFilesRelease release(task);
    try {
        std::string streamsError;
        const bool made = task->PlanOutput(AFileName, AOptions, streamsError);
        if (AOptions && AOptions->CustomHook)
            task->OnCustomHook = TCustomHookEvent(this, &TCustomFFConverter::DoCustomHook);
        if (!made) {
            FLastErrMsg = task->LastErrMsg();
            task->ClearOutputOptions(slot);
            return false;
        }
        task->AddOutputName(name);
        CountName(name, +1);
        // The output is already recorded and counted at this point, so false here does not mean
        // that it is missing. A caller that must tell the two cases apart compares nb_output_files
        // before and after, as SetOutputStream does.
        if (!streamsError.empty()) {
            FLastErrMsg = streamsError;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        FLastErrMsg = e.what();
        return false;
    }
}

bool TCustomFFConverter::SetOutputFile(int ATaskIndex, const std::string& AFileName, const std::string& AExtOptions)
{
    TOutputOptions options;
    InitOutputOptions(options);
    for (const auto& [key, value] : OptionLines(NormaliseOptionText(AExtOptions))) {
        // The switches are recognised by name alone, so a bare line "Join" is enough. Times that
        // are not whole numbers become TimeNotSet, and the remaining lines pass on through
        // ExtOptions.
        if (SameText(key, "Hook") || SameText(key, "CustomHook"))
            options.CustomHook = true;
        else if (SameText(key, "Join"))
            options.Join = true;
        else if (SameText(key, "TimeStart"))
            options.TimeStart = TimeValue(value);
        else if (SameText(key, "TimeLength"))
            options.TimeLength = TimeValue(value);
        else
            options.ExtOptions += key + "=" + value + "\n";
    }
    return SetOutputFile(ATaskIndex, AFileName, &options);
}

bool TCustomFFConverter::SetOutputStream(int ATaskIndex, TStream* AStream, const std::string& APrivateData,
    POutputOptions AOptions)
{
    CheckWorking("SetOutputFile");
    TFFmpeg* task = FFFmpegList->Items(ATaskIndex);
    RegisterMediaStream(AStream);
    // A stream that was opened stays in use by the task, also when an added stream failed afterwards.
    const int outputs = task->nb_output_files();
    const bool result = SetOutputFile(ATaskIndex, StreamFileName(AStream, APrivateData), AOptions);
    // The count and not the result decides, because SetOutputFile can return false for an output
    // that was made. Releasing the stream then would unregister it while the task still writes to
    // it.
    if (task->nb_output_files() > outputs)
        task->UseStream(AStream);
    else
        ReleaseStream(AStream);
    return result;
}
