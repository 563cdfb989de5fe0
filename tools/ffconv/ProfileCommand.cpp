// ffconv profile: the output profile catalogue without a window.
//
//   profile presets [--variant main|legacy] --group-pos P --format-pos F
//       the option presets of one format, as the six option combos of the main window (and the preset
//       dialog) or of the legacy settings dialog show them, and their read-back.
//   profile convert (--all | --key K ...) --input FILE --folder DIR [-j N] [--overwrite]
//                   [--preset-code CODE] [--dry-run]
//       builds one job per key as a freshly added job row stands when a run starts, prints it, and
//       converts the jobs with the runner of "ffconv batch" (N tasks at once, 0: one after another on the
//       main thread), whose event lines and exit codes it shares. The adaptations of the jobs' encoders
//       go to the engine's log on standard error. Without --overwrite no output replaces a file: one made
//       under its name during the run stays, and the output takes a free name beside it, which its "end"
//       line gives.
#include "ProfileCommand.h"
#include "BatchCommand.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Exceptions.h"
#include "SysUtils.h"

namespace {

const char* const ProfileUsage =
    "usage: ffconv profile presets [--variant main|legacy] --group-pos P --format-pos F\n"
    "       ffconv profile convert (--all | --key K ...) --input FILE --folder DIR [-j N] [--overwrite]\n"
    "                              [--preset-code CODE] [--dry-run]\n"
    "convert runs N jobs at once (default 1; 0: one after another on the main thread) and exits with\n"
    "0 when every job finished, 1 when a job failed, 3 for bad arguments.\n";

struct TMemoryCombos {
    std::array<TMemoryOptionCombo, OptionComboCount> Combo;
    TOptionCombos All()
    {
        TOptionCombos all{};
        for (int c = 0; c < OptionComboCount; ++c) all[c] = &Combo[c];
        return all;
    }
};

// Parses a whole decimal number; false for anything else.
bool ParseInt(const char* Text, int& Value) { return TryStrToInt(Text, Value); }

int UsageError(const std::string& Message)
{
    std::fprintf(stderr, "ffconv profile: %s\n\n%s", Message.c_str(), ProfileUsage);
    return BatchUsage;
}

std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

int PresetsCommand(int argc, char** argv)
{
    int groupPos = 0, formatPos = 0;
    bool haveGroup = false, haveFormat = false;
    const TCatalogueVariant* variant = &MainCatalogue;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--variant" && i + 1 < argc) {
            std::string name = argv[++i];
            if (name != "main" && name != "legacy") return UsageError("unknown variant '" + name + "'");
            variant = name == "main" ? &MainCatalogue : &LegacyCatalogue;
        } else if ((arg == "--group-pos" || arg == "--format-pos") && i + 1 < argc) {
            int& target = arg == "--group-pos" ? groupPos : formatPos;
            if (!ParseInt(argv[++i], target)) return UsageError("not a number: " + std::string(argv[i]));
            (arg == "--group-pos" ? haveGroup : haveFormat) = true;
        } else {
            return UsageError("unknown argument '" + arg + "'");
        }
    }
    if (!haveGroup || !haveFormat) return UsageError("presets needs --group-pos and --format-pos");

    TMemoryCombos combos;
    TCurrentFileSettings settings;
    int key = ApplyOptionPresets(*variant, groupPos, formatPos, combos.All(), settings);
    std::printf("key=%d category=%s presetcode=%s\n", key, CategoryCode(groupPos, formatPos).c_str(),
                PresetCodeOfCombos(combos.All()).c_str());
    for (TOptionCombo c : PresetFillOrder) {
        const TMemoryOptionCombo& combo = combos.Combo[c];
        std::printf("%s index=%d count=%d enabled=%d text=%s\n", std::string(OptionComboNames[c]).c_str(),
                    combo.GetItemIndex(), int(combo.Items.size()), combo.Enabled ? 1 : 0, Quoted(combo.Text).c_str());
    }
    try {
        ReadBackOptions(combos.All(), settings);
    } catch (const Exception& e) {
        std::printf("readback error=%s\n", Quoted(e.Message()).c_str());
        return 1;
    }
    std::printf("readback FrameSize=%s FrameRate=%s VideoBitrate=%d AudioSampleRate=%s AudioBitrate=%d "
                "FrameAspectRatio=%s\n",
                Quoted(settings.Video_FrameSize).c_str(), Quoted(settings.Video_FrameRate).c_str(),
                settings.Video_VideoBitrate, Quoted(settings.Video_AudioSampleRate).c_str(), settings.Video_AudioBitrate,
                Quoted(settings.Video_FrameAspectRatio).c_str());
    return 0;
}

const char* TargetName(TOptionTargetType Target)
{
    switch (Target) {
    case ttVCD: return "vcd";
    case ttSVCD: return "svcd";
    case ttDVD: return "dvd";
    default: return "";
    }
}

const char* NormName(TOptionNormType Norm)
{
    switch (Norm) {
    case ntPAL: return "PAL";
    case ntNTSC: return "NTSC";
    default: return "auto";
    }
}

struct TConvertArgs {
    std::vector<int> Keys;
    std::string Input;
    std::string Folder;
    int Threads = 1;
    bool Overwrite = false;
    std::string PresetCode;
    bool DryRun = false;
};

// One job as a freshly added row stands when a run starts.
struct TProfileJob {
    int Key = 0;
    TInputOptions Input;
    TOutputOptions Output;
    std::string OutputPath;
};


// The add: reset, input name, settings map, read-back of the option combos (the format's defaults, or the
// positions of the preset code), the settings copy and the adaptations; the row takes its settings
// columns from that record, and the run rebuilds the record from the row. The output name is the add's:
// the extension the format caption shows, unique against the disk and the names given before.
TProfileJob BuildJob(const TConvertArgs& Args, int Task, int Key, std::set<std::string>& Given)
{
    int groupPos = -1, formatPos = -1;
    if (!KeyPositions(MainCatalogue, Key, groupPos, formatPos)) throw Exception(Format("No format has the key %d", Key));
    TMemoryCombos combos;
    TCurrentFileSettings settings;
    ApplyOptionPresets(MainCatalogue, groupPos, formatPos, combos.All(), settings);
    if (!Args.PresetCode.empty()) {
        TPresetPositions positions{};
        if (!DecodePresetCode(MainCatalogue, Key, Args.PresetCode, positions))
            throw Exception(Format("Preset code %s does not fit the key %d", Args.PresetCode.c_str(), Key));
        for (int c = 0; c < OptionComboCount; ++c) combos.Combo[c].SetItemIndex(positions[c]);
    }

    auto taken = [&Given](std::string_view name) { return Given.count(std::string(name)) > 0; };
    TOutputNameContext context{ExcludeTrailingPathDelimiter(Args.Folder), Args.Overwrite, taken};
    ResetCurrentFileSettings(settings);
    settings.Video_AddFileName = Args.Input;
    ApplyProfileSettings(MainCatalogue, groupPos, formatPos, context, settings);
    ReadBackOptions(combos.All(), settings);

    TProfileJob job;
    job.Key = Key;
    InitInputOptions(job.Input);
    job.Input.FileName = Args.Input;
    InitOutputOptions(job.Output);
    TAdaptationLog log(EngineLogSink(Format("task %d key %d: ", Task, Key)));
    CopySettingsToOutputOptions(settings, job.Output);
    job.OutputPath = ShownOutputName(context, Args.Input, Key);
    AdaptOutputOptions(job.Output, job.OutputPath, log);
    UpdateOutputOptionsFromRow(AddedRowSettings(job.Output), job.Output);
    AdaptOutputOptions(job.Output, job.OutputPath, log);
    Given.insert(ExtractFileName(job.OutputPath));
    return job;
}

void PrintJob(int Task, const TProfileJob& Job)
{
    const TOutputOptions& o = Job.Output;
    std::printf("job task=%d key=%d output=%s vcodec=%s preset=%s tag=%s acodec=%s size=%s rate=%s vbitrate=%d "
                "abitrate=%d samplerate=%d channels=%d target=%s norm=%s novideo=%d\n",
                Task, Job.Key, Quoted(ExtractFileName(Job.OutputPath)).c_str(), o.VideoCodec.c_str(),
                o.VideoPreset.c_str(), o.VideoTag.c_str(), o.AudioCodec.c_str(), o.FrameSize.c_str(),
                o.FrameRate.c_str(), o.VideoBitrate, o.AudioBitrate, o.AudioSampleRate, o.AudioChannels,
                TargetName(o.TargetType), NormName(o.NormType), o.DisableVideo ? 1 : 0);
}

int ConvertCommand(int argc, char** argv)
{
    TConvertArgs args;
    bool all = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--all") {
            all = true;
        } else if (arg == "--key" && hasValue) {
            int key = 0;
            if (!ParseInt(argv[++i], key)) return UsageError("not a key: " + std::string(argv[i]));
            args.Keys.push_back(key);
        } else if (arg == "--input" && hasValue) {
            args.Input = argv[++i];
        } else if (arg == "--folder" && hasValue) {
            args.Folder = argv[++i];
        } else if (arg == "-j" && hasValue) {
            if (!ParseInt(argv[++i], args.Threads) || args.Threads < 0)
                return UsageError("not a thread count: " + std::string(argv[i]));
        } else if (arg == "--overwrite") {
            args.Overwrite = true;
        } else if (arg == "--preset-code" && hasValue) {
            args.PresetCode = argv[++i];
        } else if (arg == "--dry-run") {
            args.DryRun = true;
        } else {
            return UsageError("unknown argument '" + arg + "'");
        }
    }
    if (all == !args.Keys.empty()) return UsageError("convert needs either --all or one or more --key");
    if (args.Input.empty() || args.Folder.empty()) return UsageError("convert needs --input and --folder");
    if (all) args.Keys.assign(CatalogueKeys().begin(), CatalogueKeys().end());

    PrintEngineLog();
    std::vector<TProfileJob> jobs;
    std::set<std::string> given;
    for (int key : args.Keys) {
        try {
            jobs.push_back(BuildJob(args, int(jobs.size()), key, given));
        } catch (const Exception& e) {
            std::fprintf(stderr, "ffconv profile: %s\n", e.Message().c_str());
            return BatchUsage;
        }
        PrintJob(int(jobs.size()) - 1, jobs.back());
    }
    std::fflush(stdout);
    if (args.DryRun) return BatchFinished;

    std::vector<TBatchJob> batch(jobs.size());
    for (size_t j = 0; j < jobs.size(); ++j) {
        batch[j].Inputs.push_back(TBatchInput{args.Input, jobs[j].Input, ""});
        batch[j].Output = jobs[j].OutputPath;
        batch[j].Options = jobs[j].Output;
    }
    TBatchSettings settings;
    settings.Threads = args.Threads;
    settings.Commands = false;
    // As the main window's "自动重命名输出文件": a file made under a job's name meanwhile stays too.
    settings.KeepExisting = !args.Overwrite;
    return RunBatch(settings, batch);
}

}  // namespace

int ProfileCommand(int argc, char** argv)
{
    if (argc >= 1 && std::string(argv[0]) == "presets") return PresetsCommand(argc - 1, argv + 1);
    if (argc >= 1 && std::string(argv[0]) == "convert") return ConvertCommand(argc - 1, argv + 1);
    return UsageError(argc >= 1 ? "unknown subcommand '" + std::string(argv[0]) + "'" : "missing subcommand");
}
