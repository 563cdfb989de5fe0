// FFmpeg: construction, defaults, start, run, stop, pause and clean-up of a conversion.
#include "FFmpeg.h"

#include "FFmpegLoader.h"
#include "FFmpegTranscode.h"
#include "MyUtils.h"
#include "UnicodeProtocol.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>

// ---------------------------------------------------------------------------------------------------------
// Pause gate

void TPauseGate::Pause()
{
    std::lock_guard<std::mutex> lock(FLock);
    FPaused = true;
}

void TPauseGate::Resume()
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FPaused = false;
    }
    FCond.notify_all();
}

bool TPauseGate::Paused() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FPaused;
}

void TPauseGate::Wait(const std::atomic<bool>& ABroken)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (!FPaused || ABroken.load())
        return;
    ++FWaiting;
    FCond.wait(lock, [&] { return !FPaused || ABroken.load(); });
    --FWaiting;
}

bool TPauseGate::Holding() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FWaiting > 0;
}

void TPauseGate::Wake()
{
    { std::lock_guard<std::mutex> lock(FLock); }
    FCond.notify_all();
}

// ---------------------------------------------------------------------------------------------------------
// Threads

TConvertThread::TConvertThread(TCustomFFmpeg* AOwner, TThreadPriority APriority) : TThread(true), FOwner(AOwner)
{
    SetPriority(APriority);
}

void TConvertThread::Execute()
{
    if (!FOwner)
        return;
    FOwner->FStopEvent.ResetEvent();
    FOwner->RunConversion();
    FOwner->FStopEvent.SetEvent();
}

TDoTerminateThread::TDoTerminateThread(TCustomFFmpeg* AOwner) : TThread(true), FOwner(AOwner) {}

void TDoTerminateThread::Execute()
{
    try {
        FOwner->FinishConversion();
    } catch (const std::exception& e) {
        FOwner->FFatalException = true;
        FOwner->FFatalMessage = e.what();
    } catch (...) {
        FOwner->FFatalException = true;
    }
    FOwner->FTermEvent.SetEvent();
}

// ---------------------------------------------------------------------------------------------------------
// Codec threads

namespace {

std::atomic<int> RunningCount{0};

}  // namespace

int CodecThreadCount(int ACores, int ARunning)
{
    if (ARunning <= 1)
        return 0;
    return std::max(1, ACores / ARunning);
}

int ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

int RunningConversions()
{
    return RunningCount.load();
}

void TCustomFFmpeg::ChooseCodecThreads()
{
    const int cores = ProcessorCount();
    const int running = std::max(1, RunningConversions());
    FOptions.Fthread_count = CodecThreadCount(cores, running);
    Log(llInfo,
        Format("Codec threads: %s (%d conversion%s running on %d cores)",
               FOptions.Fthread_count == 0 ? std::string("automatic") : Format("%d per codec", FOptions.Fthread_count),
               running, running == 1 ? "" : "s", cores));
}

// ---------------------------------------------------------------------------------------------------------
// Construction

namespace {

bool ConverterLoaded()
{
    return FFLoader.Loaded(ConverterLibraries);
}

}  // namespace

TCustomFFmpeg::TCustomFFmpeg(int AMaxFiles)
{
    if (AMaxFiles < 1 || AMaxFiles > MAX_FILES_LIMIT)
        throw EAssertionFailed();
    FMaxFiles = AMaxFiles;
    ClearLibOptions(FLibOptions);
    SetConversionDefaults();
}

TCustomFFmpeg::~TCustomFFmpeg()
{
    Stop(true);
    if (FTermThread) {
        FTermEvent.WaitFor(INFINITE);
        FTermThread->WaitFor();
    }
    CleanupConversion();
}

void TCustomFFmpeg::ResetOptions()
{
    FOptions = TOptionState{};
    FOptions.Finput_files_ts_scale.assign(FMaxFiles, std::array<double, MAX_STREAMS>{});
    Fnb_input_files = 0;
    Fnb_output_files = 0;
    FTotalOutputDuration = -1;
    FJoinMode = false;
    FLoggedSubstitutions.clear();
}

void TCustomFFmpeg::SetConversionDefaults()
{
    ResetOptions();
    FPostHooks = 0;
    FFatalException = false;
}

void TCustomFFmpeg::PrepareConversion()
{
    if (!ConverterLoaded())
        return;
    CleanupConversion();
    SetConversionDefaults();
    FConverting = false;
    FBroken = false;
    FFinished = false;
    FTerminated = false;
    AllocLibOptions(FLibOptions, FOptions.Fsws_flags);
}

void TCustomFFmpeg::Log(TLogLevel ALevel, const std::string& AMsg)
{
    GetFFLogger()->Log(this, ALevel, AMsg);
}

void TCustomFFmpeg::Raise(const std::string& AMsg)
{
    throw FFmpegException(AMsg);
}

AVFormatContext* TCustomFFmpeg::InputFile(int AIndex) const
{
    return AIndex >= 0 && AIndex < Fnb_input_files ? Finput_files[AIndex].ic.get() : nullptr;
}

std::shared_ptr<const TInputSummary> TCustomFFmpeg::InputSummary(int AIndex) const
{
    return AIndex >= 0 && AIndex < Fnb_input_files ? Finput_files[AIndex].summary : nullptr;
}

bool TCustomFFmpeg::InputPlain(int AIndex) const
{
    return AIndex >= 0 && AIndex < Fnb_input_files && Finput_files[AIndex].plain;
}

AVFormatContext* TCustomFFmpeg::OutputFile(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(Foutput_files.size()) ? Foutput_files[AIndex]->oc.get() : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Start, run, finish

TThread* TCustomFFmpeg::StartConvert(bool AUseThread, TThreadPriority APriority)
{
    if (FConverting || FTerminated)
        return nullptr;
    try {
        if (Fnb_output_files <= 0) {
            CleanupConversion();
            Raise("At least one output file must be specified");
        }
        if (Fnb_input_files == 0) {
            CleanupConversion();
            Raise("At least one input file must be specified");
        }
    } catch (const std::exception& e) {
        Log(llQuiet, e.what());
        FFatalException = true;
        FFatalMessage = e.what();
        FinishConversion();
        return nullptr;
    }
    FConverting = true;
    FBroken = false;
    FFinished = false;
    FTerminated = false;
    {
        std::lock_guard<std::mutex> lock(FKeptAsLock);
        FOutputsKeptAs.clear();
    }
    // Counted from now on, before its worker runs, so that conversions started together see each other
    // when they open their codecs.
    ++RunningCount;
    FCounted = true;
    if (AUseThread) {
        FStopEvent.ResetEvent();
        FThread = std::make_unique<TConvertThread>(this, APriority);
        return FThread.get();
    }
    RunConversion();
    return nullptr;
}

std::string TCustomFFmpeg::OutputWrittenTo(const std::string& AFileName) const
{
    std::lock_guard<std::mutex> lock(FKeptAsLock);
    for (const auto& [given, kept] : FOutputsKeptAs)
        if (given == AFileName)
            return kept;
    return AFileName;
}

void TCustomFFmpeg::RunConversion()
{
    auto guarded = [this](auto&& AStep) {
        try {
            AStep();
        } catch (const std::exception& e) {
            Log(llQuiet, e.what());
            FFatalException = true;
            FFatalMessage = e.what();
        } catch (...) {
            Log(llQuiet, "Unknown error");
            FFatalException = true;
            FFatalMessage = "Unknown error";
        }
    };
    FFinished = false;
    guarded([this] {
        // A task paused before its worker got going opens nothing until it is resumed.
        FPauseGate.Wait(FBroken);
        if (OpenFiles())
            Transcode();
    });
    // The run's tables go before the files: their destructor closes the codecs however the run ended.
    guarded([this] { FState.reset(); });
    guarded([this] { CleanupConversion(); });
    if (FCounted) {
        FCounted = false;
        --RunningCount;
    }
    guarded([this] { FinishConversion(); });
}

void TCustomFFmpeg::FinishConversion()
{
    FConverting = false;
    FTerminated = true;
    OnTerminate(this);
}

void FreeCodecContext(TCodecContextPtr& AContext)
{
    if (!AContext)
        return;
    ff::av_freep(&AContext->stats_in);
    TLockGuard lock(CodecLock());
    AContext.reset();
}

// ---------------------------------------------------------------------------------------------------------
// Stop, pause, resume

void TCustomFFmpeg::Stop(bool AWaitFor)
{
    FBroken = true;
    FPauseGate.Wake();
    if (!FThread)
        return;
    FThread->Resume();   // a worker not yet started runs and ends at once
    if (!AWaitFor)
        return;
    const bool onMain = TThread::CurrentThreadIsMain();
    while (FStopEvent.WaitFor(20) != wrSignaled) {
        if (onMain) {
            TThread::CheckSynchronize();
            PumpMessages();
        }
    }
    FThread->WaitFor();
    FThread.reset();
}

void TCustomFFmpeg::StopOrFinish(bool AWaitFor)
{
    if (FConverting) {
        Stop(AWaitFor);
        return;
    }
    if (FTerminated || FTermThread)
        return;
    // Never started, and now never will: the files its outputs created at the add are not left behind.
    RemoveUnwrittenOutputs();
    FTermEvent.ResetEvent();
    FTermThread = std::make_unique<TDoTerminateThread>(this);
    FTermThread->Start();
    if (AWaitFor)
        FTermEvent.WaitFor(INFINITE);
}

void TCustomFFmpeg::WaitStopped()
{
    if (FConverting)
        Stop(true);
    else if (FTermThread)
        FTermEvent.WaitFor(INFINITE);
}

bool TCustomFFmpeg::EndUnstarted()
{
    if (FConverting || FTerminated || FTermThread)
        return false;
    RemoveUnwrittenOutputs();
    FTerminated = true;
    return true;
}

void TCustomFFmpeg::Pause()
{
    if (FThread)
        FPauseGate.Pause();
}

void TCustomFFmpeg::Resume()
{
    if (FThread)
        FPauseGate.Resume();
}

// ---------------------------------------------------------------------------------------------------------
// Clean-up

void TCustomFFmpeg::FreeOutputStreamSetup(TOutputStreamSetup& AStream)
{
    FreeCodecContext(AStream.enc);
    ff::av_dict_free(&AStream.codec_opts);
}

namespace {

// True when APath still names the regular file AIO opened and this conversion created or emptied it
// (never a device, a FIFO or someone else's file).
bool OwnOutputFile(const TFFFileIO& AIO, const std::string& APath)
{
    return AIO.IsRegularFile() && (AIO.Created() || AIO.Truncated()) && AIO.SameFile(APath);
}

void RemoveIfEmpty(const std::string& APath)
{
    struct stat sb;
    if (stat(APath.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size == 0)
        unlink(APath.c_str());
}

}  // namespace

void TCustomFFmpeg::RemoveUnwrittenOutputs()
{
    for (const auto& out : Foutput_files) {
        if (out->io && out->io->Temporary()) {
            out->io->Discard();
            continue;
        }
        if (!out->io || out->header_written || !out->io->Created())
            continue;
        const std::string path = LocalFileName(out->file_name);
        if (OwnOutputFile(*out->io, path))
            RemoveIfEmpty(path);
    }
}

void TCustomFFmpeg::CloseOutputFile(TOutputFile& AOut, bool ADeleteEmpty)
{
    for (TOutputStreamSetup& s : AOut.streams)
        FreeOutputStreamSetup(s);
    AOut.streams.clear();
    ff::av_dict_free(&AOut.muxer_opts);
    ff::av_dict_free(&AOut.header_opts);
    if (AOut.oc) {
        if (AOut.oc->pb && !AOut.io && !(AOut.oc->oformat->flags & AVFMT_NOFILE))
            ff::avio_closep(&AOut.oc->pb);
        else if (AOut.io)
            AOut.oc->pb = nullptr;
        AOut.oc.reset();
    }
    if (AOut.io) {
        // An empty output is deleted: only a file of this conversion's own (see OwnOutputFile).
        const std::string path = LocalFileName(AOut.file_name);
        const bool ours = !AOut.io->Temporary() && OwnOutputFile(*AOut.io, path);
        // A stop that came before the run's end (the run is not finished) cut the output short.
        const bool stoppedShort = AOut.keep && FBroken && !FFinished;
        int err = AOut.io->Close();
        // A temporary takes the output's name only when the output is whole and everything reached the file;
        // one a stop cut short never replaces an earlier file of that name, it takes a free name beside it,
        // and neither does any output while existing files are kept.
        if (AOut.io->Temporary()) {
            if (AOut.keep && err >= 0)
                err = AOut.io->Commit(KeepExistingOutputs || stoppedShort);
            else
                AOut.io->Discard();
        }
        const std::string& keptAs = AOut.io->KeptAs();
        if (err >= 0 && !keptAs.empty()) {
            {
                std::lock_guard<std::mutex> lock(FKeptAsLock);
                FOutputsKeptAs.emplace_back(AOut.file_name, keptAs);
            }
            if (!stoppedShort)
                Log(llWarning, Format("Output file '%s' is kept as '%s' beside the file of that name that was "
                                      "there when it was finished",
                                      AOut.file_name, keptAs));
        }
        if (err < 0 && AOut.header_written && !FFatalException) {
            FFatalException = true;
            FFinished = false;
            FFatalMessage = Format("Error writing output file '%s': %s", AOut.file_name, ErrorText(err));
            Log(llError, FFatalMessage);
        }
        // Every output a stop cut short is named, with where it is when not under its own name.
        if (stoppedShort && err >= 0) {
            Log(llWarning, keptAs.empty() ? Format("Output file '%s' was stopped short", AOut.file_name)
                                          : Format("Output file '%s' was stopped short and is kept as '%s' "
                                                   "beside the earlier file of that name",
                                                   AOut.file_name, keptAs));
        }
        if (ADeleteEmpty && ours)
            RemoveIfEmpty(path);
        AOut.io.reset();
    }
}

void TCustomFFmpeg::ReleasePlannedFiles()
{
    for (auto& out : Foutput_files)
        if (out->oc)
            CloseOutputFile(*out, false);
    for (size_t i = 0; i < Finput_files.size(); ++i) {
        TInputFile& in = Finput_files[i];
        // A FIFO stays open with what was read of it, for the conversion (OpenInputFile).
        if (std::shared_ptr<TKeptFifo> kept = in.io ? in.io->TakeKeptFifo() : nullptr) {
            if (FKeptFifos.size() <= i)
                FKeptFifos.resize(i + 1);
            FKeptFifos[i] = std::move(kept);
        }
        CloseInputFile(in);
    }
}

void TCustomFFmpeg::CloseInputFile(TInputFile& AIn)
{
    for (AVDictionary*& d : AIn.codec_opts)
        ff::av_dict_free(&d);
    AIn.codec_opts.clear();
    AIn.codecs.clear();
    AIn.ic.reset();
    AIn.io.reset();
}

void TCustomFFmpeg::CleanupConversion()
{
    if (!ConverterLoaded())
        return;
    FreeLibOptions(FLibOptions);
    // In join mode every entry is the same output: it is closed once.
    std::vector<TOutputFile*> closed;
    for (auto& out : Foutput_files) {
        if (std::find(closed.begin(), closed.end(), out.get()) != closed.end())
            continue;
        closed.push_back(out.get());
        CloseOutputFile(*out, true);
    }
    Foutput_files.clear();
    Fnb_output_files = 0;
    for (TInputFile& in : Finput_files)
        CloseInputFile(in);
    Finput_files.clear();
    Finput_files_ts_offset.clear();
    Fnb_input_files = 0;
    FOptions.Fintra_matrix.clear();
    FOptions.Finter_matrix.clear();
    Fvstats_file.reset();
    FOptions.Fvstats_filename.clear();
    FOptions.Fvideo_codec_name.clear();
    FOptions.Faudio_codec_name.clear();
    FOptions.Fsubtitle_codec_name.clear();
    FOptions.Fvideo_standard.clear();
    FOptions.Fvideo_rc_override_string.clear();
    FOptions.Fvideo_language.clear();
    FOptions.Faudio_language.clear();
    FOptions.Fsubtitle_language.clear();
    FOptions.Fsubtitle_codec_tag = 0;
    FSubtitleBuffer.clear();
    FSubtitleBuffer.shrink_to_fit();
    ReleaseFrameHooks();
    ReleasePreviewer();
}

// ---------------------------------------------------------------------------------------------------------
// Codec parameter choice

namespace {

std::string LayoutName(const AVChannelLayout& ALayout)
{
    char text[128];
    if (ff::av_channel_layout_describe(&ALayout, text, sizeof(text)) <= 0)
        return Format("%d channels", ALayout.nb_channels);
    return text;
}

uint64_t LayoutMask(const AVChannelLayout& ALayout)
{
    return ALayout.order == AV_CHANNEL_ORDER_NATIVE ? ALayout.u.mask : 0;
}

// Speaker pairs that stand in for each other when two layouts are compared, the better stand-in first.
constexpr uint64_t FrontPair = AV_CH_FRONT_LEFT | AV_CH_FRONT_RIGHT;
constexpr uint64_t CenterPair = AV_CH_FRONT_LEFT_OF_CENTER | AV_CH_FRONT_RIGHT_OF_CENTER;
constexpr uint64_t WidePair = AV_CH_WIDE_LEFT | AV_CH_WIDE_RIGHT;
constexpr uint64_t SidePair = AV_CH_SIDE_LEFT | AV_CH_SIDE_RIGHT;
constexpr uint64_t DirectPair = AV_CH_SURROUND_DIRECT_LEFT | AV_CH_SURROUND_DIRECT_RIGHT;
constexpr uint64_t BackPair = AV_CH_BACK_LEFT | AV_CH_BACK_RIGHT;
constexpr uint64_t SpeakerStandIns[][2] = {
    {FrontPair, CenterPair}, {FrontPair, WidePair}, {FrontPair, AV_CH_FRONT_CENTER},
    {CenterPair, FrontPair}, {CenterPair, WidePair}, {CenterPair, AV_CH_FRONT_CENTER},
    {WidePair, FrontPair}, {WidePair, CenterPair}, {WidePair, AV_CH_FRONT_CENTER},
    {AV_CH_FRONT_CENTER, FrontPair}, {AV_CH_FRONT_CENTER, CenterPair}, {AV_CH_FRONT_CENTER, WidePair},
    {SidePair, DirectPair}, {SidePair, BackPair}, {SidePair, AV_CH_BACK_CENTER},
    {BackPair, DirectPair}, {BackPair, SidePair}, {BackPair, AV_CH_BACK_CENTER},
    {AV_CH_BACK_CENTER, BackPair}, {AV_CH_BACK_CENTER, DirectPair}, {AV_CH_BACK_CENTER, SidePair},
};

// How well the speakers of AOut carry those of AIn, scored as the media libraries' filter negotiation
// scores a layout it converts to: ten for each speaker kept, a stand-in pair counting as kept less two, ten
// for a kept LFE, five off for each speaker AIn lacks. A layout known only by its channel count ranks below
// every known one, a smaller one below a larger. A speaker set that a step would empty stays as it was.
int LayoutScore(const AVChannelLayout& AIn, const AVChannelLayout& AOut)
{
    uint64_t in = LayoutMask(AIn), out = LayoutMask(AOut);
    int score = 100000;
    if (!in || !out) {
        score -=
            10000 + std::abs(AOut.nb_channels - AIn.nb_channels) + (AIn.nb_channels > AOut.nb_channels ? 10000 : 0);
        in = out = 0;
    }
    auto without = [](uint64_t AMask, uint64_t ASpeakers) { return (AMask & ~ASpeakers) ? AMask & ~ASpeakers : AMask; };
    for (const auto& [taken, standIn] : SpeakerStandIns)
        if ((in & taken) && !(out & taken) && (out & standIn) && !(in & standIn)) {
            in = without(in, taken);
            out = without(out, standIn);
            score += 10 * std::popcount(standIn) - 2;
        }
    if ((in & AV_CH_LOW_FREQUENCY) && (out & AV_CH_LOW_FREQUENCY))
        score += 10;
    in = without(in, AV_CH_LOW_FREQUENCY);
    out = without(out, AV_CH_LOW_FREQUENCY);
    return score + 10 * std::popcount(in & out) - 5 * std::popcount(out & ~in);
}

// How far a sample format is from the one asked for, as the media libraries' filter negotiation weighs it:
// a hundred for each byte lost, ten for each byte added, one for a change between planar and packed, and
// a little more for a change between 32-bit integers and floats.
int SampleFormatDistance(AVSampleFormat AFormat, AVSampleFormat AWanted)
{
    int distance = ff::av_sample_fmt_is_planar(AFormat) != ff::av_sample_fmt_is_planar(AWanted) ? 1 : 0;
    const int bytes = ff::av_get_bytes_per_sample(AFormat), wantedBytes = ff::av_get_bytes_per_sample(AWanted);
    distance += bytes < wantedBytes ? 100 * (wantedBytes - bytes) : 10 * (bytes - wantedBytes);
    const AVSampleFormat packed = ff::av_get_packed_sample_fmt(AFormat);
    const AVSampleFormat wantedPacked = ff::av_get_packed_sample_fmt(AWanted);
    if (packed == AV_SAMPLE_FMT_S32 && wantedPacked == AV_SAMPLE_FMT_FLT)
        distance += 20;
    if (packed == AV_SAMPLE_FMT_FLT && wantedPacked == AV_SAMPLE_FMT_S32)
        distance += 2;
    return distance;
}

}  // namespace

// A layout the encoder does not take becomes the one of its list that keeps the most of its speakers (on
// equal scores the one with fewer channels, then the earlier), as the media libraries' own tools choose it:
// a surround source is mixed down to what the encoder takes.
void TCustomFFmpeg::ChooseChannelLayout(AVCodecContext* AContext, const AVCodec* ACodec)
{
    if (!ACodec || !ACodec->ch_layouts || !ACodec->ch_layouts[0].nb_channels)
        return;
    for (const AVChannelLayout* p = ACodec->ch_layouts; p->nb_channels; ++p)
        if (ff::av_channel_layout_compare(p, &AContext->ch_layout) == 0)
            return;
    const AVChannelLayout* best = nullptr;
    int bestScore = INT32_MIN, bestCountDiff = INT32_MAX;
    for (const AVChannelLayout* p = ACodec->ch_layouts; p->nb_channels; ++p) {
        const int score = LayoutScore(AContext->ch_layout, *p);
        const int countDiff = p->nb_channels - AContext->ch_layout.nb_channels;
        if (score > bestScore || (score == bestScore && countDiff < bestCountDiff)) {
            best = p;
            bestScore = score;
            bestCountDiff = countDiff;
        }
    }
    Log(llWarning, Format("Channel layout %s taken as %s: encoder '%s' does not support it",
                          LayoutName(AContext->ch_layout), LayoutName(*best), ACodec->name));
    ff::av_channel_layout_uninit(&AContext->ch_layout);
    ff::av_channel_layout_copy(&AContext->ch_layout, best);
}

// A sample format the encoder does not take becomes the nearest one it takes (of equal distances the later
// in its list, as the media libraries' negotiation has it); with no format asked for, the encoder's first.
void TCustomFFmpeg::ChooseSampleFormat(AVCodecContext* AContext, const AVCodec* ACodec)
{
    if (!ACodec || !ACodec->sample_fmts || ACodec->sample_fmts[0] == AV_SAMPLE_FMT_NONE)
        return;
    const AVSampleFormat wanted = AContext->sample_fmt;
    for (const AVSampleFormat* p = ACodec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (*p == wanted)
            return;
    if (wanted < 0 || wanted >= AV_SAMPLE_FMT_NB) {
        AContext->sample_fmt = ACodec->sample_fmts[0];
        return;
    }
    AVSampleFormat best = ACodec->sample_fmts[0];
    for (const AVSampleFormat* p = ACodec->sample_fmts + 1; *p != AV_SAMPLE_FMT_NONE; ++p)
        if (SampleFormatDistance(*p, wanted) <= SampleFormatDistance(best, wanted))
            best = *p;
    Log(llInfo, Format("Sample format %s taken as %s: encoder '%s' does not support it",
                       ff::av_get_sample_fmt_name(wanted), ff::av_get_sample_fmt_name(best), ACodec->name));
    AContext->sample_fmt = best;
}

void TCustomFFmpeg::ChooseSampleRate(AVCodecContext* AContext, const AVCodec* ACodec)
{
    if (!ACodec || !ACodec->supported_samplerates)
        return;
    int best = ACodec->supported_samplerates[0];
    int bestDist = INT32_MAX;
    for (const int* p = ACodec->supported_samplerates; *p; ++p) {
        int dist = std::abs(AContext->sample_rate - *p);
        if (dist < bestDist) {
            best = *p;
            bestDist = dist;
        }
    }
    if (bestDist != 0)
        Log(llWarning, Format("Requested sampling rate unsupported using closest supported (%d)", best));
    AContext->sample_rate = best;
}

void TCustomFFmpeg::ChoosePixelFormat(AVCodecContext* AContext, const AVCodec* ACodec)
{
    if (!ACodec || !ACodec->pix_fmts)
        return;
    for (const AVPixelFormat* p = ACodec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == AContext->pix_fmt)
            return;
    if (AContext->codec_id == AV_CODEC_ID_MJPEG && AContext->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL &&
        (AContext->pix_fmt == AV_PIX_FMT_YUV420P || AContext->pix_fmt == AV_PIX_FMT_YUV422P))
        return;
    AContext->pix_fmt = ACodec->pix_fmts[0];
}
