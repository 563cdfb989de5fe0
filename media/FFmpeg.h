// FFmpeg: one conversion (TCustomFFmpeg). It takes the converter's options by name in command-line order,
// opens its input and output files and transcodes on a worker thread of its own (or on the caller's
// thread), with progress, pause, resume and stop.
//
// The unit is split by subject into several sources sharing this header:
//   FFmpeg.cpp           construction, defaults, start, run, stop, pause, clean-up, codec lists
//   FFmpegOptions.cpp    ParseOption and the option setters, FindCodecId
//   FFmpegFiles.cpp      OpenInputFile, OpenOutputFile, the output stream routines, join set-up
//   FFmpegTranscode.cpp  Transcode: tables, mapping, stream set-up, codecs, headers, packet loop
//   FFmpegPacket.cpp     OutputPacket, audio, video and subtitle paths, WriteOutputPacket, progress
//   FFmpegHooks.cpp      the picture hooks, the preview and the video filter graph
#pragma once

#include "FFmpegHeaders.h"

#include "Exceptions.h"
#include "Threads.h"
#include "SyncObjs.h"
#include "Object.h"
#include "Method.h"

#include "FFmpegLogger.h"
#include "FFmpegOwners.h"
#include "FFOptions.h"
#include "FFUtils.h"
#include "FilterGraph.h"
#include "StreamParameters.h"
#include "UnicodeProtocol.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Every error the conversion's set-up and run raise carries the converter's message text.
class FFmpegException : public Exception {
public:
    using Exception::Exception;
};

constexpr int MAX_STREAMS = 20;            // stream identifiers and time-stamp scales per file
constexpr int MAX_FILES_LIMIT = 512;       // largest file capacity of one conversion
constexpr int64_t NO_TIME = INT64_MIN;     // the libraries' "no time stamp"
constexpr int64_t MAX_TIME = INT64_MAX;    // recording time without limit

struct TAVStreamMap {
    int file_index;
    int stream_index;
    int sync_file_index;
    int sync_stream_index;
};

struct TAVMetaDataMap {
    int out_file;
    int in_file;
};

struct TAVMetadataTag {
    std::string key;
    std::string value;
};

enum TPostHook { phPreview, phBitmap, phHBITMAP };
using TPostHooks = unsigned;               // a set of TPostHook, bit n = element n
constexpr TPostHooks PostHookBit(TPostHook h) { return 1u << h; }

// Progress figures of one report: file index, frame number, frames per second, quality, bit rate
// (kbit/s), current size (bytes), current and total duration (microseconds).
using TProgressEvent = TMethod<void(TObject* Sender, int AFileIndex, int AFrameNumber, int AFPS,
    float AQuality, float ABitRate, int64_t ACurrentSize, int64_t ACurrentDuration, int64_t ATotalDuration)>;
using TCustomHookEvent = TMethod<void(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS,
    bool& AUpdate, bool& AStopHook)>;
using TPreviewBitmapEvent = TMethod<void(TObject* Sender, void* ABitmap, int AFrameNumber, int64_t APTS)>;

// The cooperative pause of a conversion: the worker waits here before each step that makes progress
// (opening its files, reading a packet, each packet an encoder gives, its trailer); Pause and Resume return
// at once; a stop opens the gate.
class TPauseGate {
public:
    void Pause();
    void Resume();
    bool Paused() const;
    // Blocks while paused and not broken.
    void Wait(const std::atomic<bool>& ABroken);
    // Wakes a waiting worker so that it can look at the broken flag.
    void Wake();
    // True while a worker is blocked here.
    bool Holding() const;

private:
    mutable std::mutex FLock;
    std::condition_variable FCond;
    bool FPaused = false;
    int FWaiting = 0;
};

// Per output stream set-up, made when the stream is created (NewVideoStream & co.) and kept until the
// output is closed: the engine owns the encoder context of each stream.
struct TOutputStreamSetup {
    AVStream* st = nullptr;
    TCodecContextPtr enc;                  // encoder context (also the parameter holder of a copied stream)
    const AVCodec* codec = nullptr;        // encoder named for the stream (nullptr: the default for its id)
    bool stream_copy = false;
    float quality = 0;                     // fixed quality (lambda) of the stream
    std::vector<std::string> bitstream_filters;
    AVDictionary* codec_opts = nullptr;    // library options for the encoder
    std::string passlog_x264;              // two-pass statistics file given to libx264 itself
    bool rate_from_input = false;          // video: no rate was asked for; the stream feeding it gives it
    // What no option set, which the input stream feeding the stream gives once the streams are mapped (until
    // then the stream holds the input's last stream's): the picture size, aspect and pixel format of a
    // video stream, the sample rate, channels and sample format of an audio stream.
    bool size_from_input = false, aspect_from_input = false, pix_fmt_from_input = false;
    bool sample_rate_from_input = false, channels_from_input = false, sample_fmt_from_input = false;
    bool mono_to_stereo = false;           // audio: a mono source is written in stereo (a target's rule)
    float aspect = 0;                      // video: the frame aspect it was made with (the sample aspect's)
};

// One output of the conversion: its muxer context, its file and its streams.
struct TOutputFile {
    std::unique_ptr<TFFFileIO> io;         // local file written by the engine (none: no file or network)
    AVIOInterruptCB stop{nullptr, nullptr}; // io's interrupt callback: the conversion's stop request
    TFormatContextPtr oc;                  // freed before io (CloseOutputFile)
    AVDictionary* muxer_opts = nullptr;
    AVDictionary* header_opts = nullptr;   // the muxer options as the header was asked to take them
    std::vector<TOutputStreamSetup> streams;
    std::string file_name;                 // as the caller gave it
    bool header_written = false;
    int64_t packets = 0;                   // packets handed to the muxer
    int64_t first_us = AV_NOPTS_VALUE;     // the earliest decoding (else presentation) time handed to it
    bool keep = false;                     // the trailer is written over packets: the output takes its name
    double sound_reached = -1;             // where its sound's chunks have reached (seconds of output; -1: none)
    double pictures_reached = -1;          // where its pictures have reached (seconds of output; -1: none)
    // The last run of its sound dropped as met again (own stamps, seconds of input; from > to: none), and
    // whether the sound is dropped so still (no chunk written since): the pictures of that stretch go too.
    double sound_again_from = 0, sound_again_to = -1;
    bool sound_again_open = false;
};

// What the conversion reads of an examined input before it runs, as plain data: the demuxer, the start
// time and length, and per stream its kind and the parameters the conversion sets itself up from.
struct TInputStreamSummary {
    AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
    AVDiscard Discard = AVDISCARD_DEFAULT; // as the examination left it (a chosen program)
    int Format = -1;                       // pixel or sample format
    // Video.
    int Width = 0, Height = 0;
    AVRational StreamAspect{0, 1}; // the stream's sample aspect ratio
    AVRational CodecAspect{0, 1};  // its codec parameters' one
    AVRational FrameRate{0, 1};    // the real base frame rate
    AVRational CodecTimeBase{0, 1};
    AVRational TimeBase{0, 1};     // the stream's
    AVRational StampedRate{0, 1};  // the rate its stamps give its pictures (their average)
    AVRational DeclaredRate{0, 1}; // the rate its declared length gives them (0/1: unknown)
    double CodecRate = 0;          // the rate its codec declares for them (0: none)
    TPictureTurn Turn;             // how its display matrix turns its pictures (the size above is the stored one)
    // Audio.
    int Channels = 0;
    uint64_t ChannelMask = 0; // of a layout in native order, else 0
    int SampleRate = 0;
    double SoundStretch = 0;       // its length by its stamps over its length by its samples (0: unknown)
    double SoundPacketRate = 0;    // the packets a second its stamps give it (0: unknown)
    double StampsApart = 0;        // what its file's stamps span over what its packets last, where all are far off
    // What keeps the stream from being converted, as its examination found.
    TStreamLack Lack = TStreamLack::None;
    bool PacketsRead = true; // the examination read packets of it
    bool Cover = false;      // an attached picture (the cover of an audio file), one picture for the whole file
};

// Whether a stream can be converted by what its examination found: copied, its codec must be known and the
// file must hold packets of it; encoded, it needs its decoder and its parameters too.
bool Convertible(const TInputStreamSummary& AStream, bool ACopy);
// Why the stream cannot be converted, in words for the log and the task's message (a damaged rate with its
// figure); empty when nothing keeps it.
std::string LackText(const TInputStreamSummary& AStream);

struct TInputSummary {
    const AVInputFormat* Format = nullptr;
    int64_t StartTime = AV_NOPTS_VALUE;
    int64_t Duration = AV_NOPTS_VALUE;
    std::vector<TInputStreamSummary> Streams;
};

// The summary of an opened and examined input, from what its examination read: a stream the file turns out
// to hold no packet of is found by the conversion's own reading, and left out of its output then.
TInputSummary SummariseInput(const AVFormatContext* AContext);

// One input of the conversion. A planned input has its summary and no context.
struct TInputFile {
    std::unique_ptr<TFFFileIO> io;
    TInputContextPtr ic; // closed before io
    std::string file_name;
    std::shared_ptr<const TInputSummary> summary;
    std::vector<AVDiscard> discard;        // per stream, as the options left it
    bool plain = false;                    // examined with nothing asked of it that its demuxer reads
    std::vector<const AVCodec*> codecs;    // decoder forced per stream (nullptr: the default)
    std::vector<AVDictionary*> codec_opts; // decoder options per stream
    bool start_seek = false;               // opened at a start position ("ss" before the input)
    int64_t pictures_dts = NO_TIME;        // the decoding time of its last video packet read (microseconds)
    int64_t content = 0;                   // what the packets read so far last, of its longest stream (us)
};

struct TAVInputFile;
struct TFrameHookEntry;
struct TAVInputStream;
struct TAVOutputStream;
class TTranscodeState;

class TCustomFFmpeg;
class TPreviewer;

// The preview step's state of one run: the picture-to-bitmap converter, the preview window (made by the
// first picture shown, used and freed only by the conversion's own thread) and the preview clock
// (microseconds of the library clock, 0 at the start of a run).
struct TPostHookContext {
    TPostHookContext();
    ~TPostHookContext(); // where the previewer is complete

    TRGBConvertContext Context;
    std::unique_ptr<TPreviewer> Previewer;
    int64_t preview_last_time = 0;
    int64_t preview_cur_time = 0;
    bool PreviewClosed = false;            // the user closed the window: no window again in this run
};
// Frees the converter's buffers and the previewer, and restarts the clock.
void ResetPostHookContext(TPostHookContext& AContext);

// The converter's option state: the fields the option routines set and the file routines and the
// transcoder read. SetConversionDefaults gives every field its default by assigning a fresh TOptionState.
struct TOptionState {
    std::string Flast_asked_format;
    int Fpgmyuv_compatibility_hack = 0;
    int64_t Frecording_time = MAX_TIME;
    int64_t Fstart_time = 0;
    int64_t Finput_ts_offset = 0;
    int64_t Frecording_timestamp = 0;
    int64_t Flimit_filesize = 0;
    std::vector<TAVStreamMap> Fstream_maps;
    std::vector<TAVMetaDataMap> Fmeta_data_maps;
    std::vector<std::array<double, MAX_STREAMS>> Finput_files_ts_scale;
    int Fopt_programid = 0;
    bool Floop_input = false;
    int Floop_output = -1;
    bool Frate_emu = false;
    bool Fcopy_ts = false;
    bool Fopt_shortest = false;
    bool Finput_sync = false;
    bool Fexit_on_error = false;
    float Fdts_delta_threshold = 10.0f;
    bool Fdo_pkt_dump = false;
    bool Fdo_hex_dump = false;
    float Fmux_preload = 0.5f;
    float Fmux_max_delay = 0.7f;
    int Fdo_pass = 0;
    std::string Fpass_logfilename_prefix;
    std::string Fvstats_filename;
    std::array<int, MAX_STREAMS> Fstreamid_map{};
    int Fverbose = 1;
    int Fthread_count = 1;                  // codec threads, chosen by the run (CodecThreadCount); no option

    int Fframe_width = 0;
    int Fframe_height = 0;
    bool Fframe_size_from_input = false;   // the frame size is the last input's (cropped), not set by an option
    float Fframe_aspect_ratio = 0;
    bool Fframe_aspect_from_input = false; // the aspect ratio is the last input's, not set by an option
    int Fframe_pix_fmt = -1;
    bool Fframe_pix_fmt_from_input = false;   // the pixel format is the last input's, not set by an option
    int Fframe_topBand = 0, Fframe_bottomBand = 0, Fframe_leftBand = 0, Fframe_rightBand = 0;
    std::array<int, 4> Fmax_frames{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    AVRational Fframe_rate{0, 0};
    bool Fframe_rate_from_input = false;   // Fframe_rate is the last input's, not set by an option
    float Fvideo_qscale = 0;
    std::vector<uint16_t> Fintra_matrix;   // 64 coefficients when set
    std::vector<uint16_t> Finter_matrix;
    std::string Fvideo_rc_override_string;
    bool Fvideo_disable = false;
    int Fvideo_discard = 0;
    std::string Fvideo_codec_name;
    int Fvideo_stream_copy = 0;
    uint32_t Fvideo_codec_tag = 0;
    std::string Fvideo_language;
    bool Fsame_quality = false;
    bool Fdo_deinterlace = false;
    int Ftop_field_first = -1;
    int Fme_threshold = 0;
    int Fintra_dc_precision = 8;
    bool Fintra_only = false;
    bool Fqp_hist = false;
    bool Fdo_psnr = false;
    bool Fforce_fps = false;
    int Fvideo_global_header = 0;
    int Fcopy_initial_nonkeyframes = 0;
    std::string Fvfilters;
    int Fvideo_sync_method = -1;
    int Fvideo_channel = 0;
    std::string Fvideo_standard;
    bool Fusing_vhook = false;
    std::vector<std::string> Fvideo_bitstream_filters;

    int Faudio_sample_rate = 44100;
    int Faudio_channels = 2;
    int Faudio_sample_fmt = -1;
    int64_t Fchannel_layout = 0;
    // The sample rate, the channels (with their layout) and the sample format are the last input's, not
    // set by an option.
    bool Faudio_sample_rate_from_input = false, Faudio_channels_from_input = false,
         Faudio_sample_fmt_from_input = false;
    bool Faudio_mono_to_stereo = false;    // a target writes a mono source in stereo
    float Faudio_qscale = -99999.0f;
    bool Faudio_disable = false;
    std::string Faudio_codec_name;
    int Faudio_stream_copy = 0;
    uint32_t Faudio_codec_tag = 0;
    std::string Faudio_language;
    int Faudio_volume = 256;
    int Faudio_sync_method = 0;
    float Faudio_drift_threshold = 0.1f;
    std::vector<std::string> Faudio_bitstream_filters;

    bool Fsubtitle_disable = false;
    std::string Fsubtitle_codec_name;
    int Fsubtitle_stream_copy = 0;
    uint32_t Fsubtitle_codec_tag = 0;
    std::string Fsubtitle_language;
    std::vector<std::string> Fsubtitle_bitstream_filters;

    bool FEnableFilter = false;
    int Fdo_benchmark = 0;
    int64_t Fvideo_size = 0, Faudio_size = 0, Fextra_size = 0;
    int64_t Fnb_frames_dup = 0, Fnb_frames_drop = 0;
    bool FShowDupOrDrop = false;
    unsigned Fsws_flags = SWS_BICUBIC;
};

// The worker of one conversion.
class TConvertThread : public TThread {
public:
    TConvertThread(TCustomFFmpeg* AOwner, TThreadPriority APriority);

protected:
    void Execute() override;

private:
    TCustomFFmpeg* FOwner;
};

// Reports the end of a conversion that never ran, on a thread of its own.
class TDoTerminateThread : public TThread {
public:
    explicit TDoTerminateThread(TCustomFFmpeg* AOwner);

protected:
    void Execute() override;

private:
    TCustomFFmpeg* FOwner;
};

class TCustomFFmpeg : public TObject {
    DECLARE_CLASS(TCustomFFmpeg, TObject)
    friend class TConvertThread;
    friend class TDoTerminateThread;

public:
    explicit TCustomFFmpeg(int AMaxFiles);
    ~TCustomFFmpeg() override;

    // Life cycle.
    void PrepareConversion();
    TThread* StartConvert(bool AUseThread, TThreadPriority APriority = tpNormal);
    void Stop(bool AWaitFor);
    void StopOrFinish(bool AWaitFor);
    // After StopOrFinish(false): waits until the task has ended and reported.
    void WaitStopped();
    // A task that never ran and now never will: marked ended without reporting (its owner reports it);
    // false when it is running or has ended already.
    bool EndUnstarted();
    void Pause();
    void Resume();
    bool Paused() const { return FPauseGate.Paused(); }
    // True while the worker waits at a pause point: paused, it makes no progress until resumed or stopped.
    bool HeldAtPause() const { return FPauseGate.Holding(); }

    // Files.
    // Planning: while it is on, the conversion is set up as it would be without holding any file. An input
    // is taken from a summary of its examination (or opened and examined, and let go of by
    // ReleasePlannedFiles); an output gets its muxer context and streams, and its file is only checked to
    // be creatable. The planned files keep their places, so counts and later steps see them.
    void SetPlanning(bool AValue) { FPlanning = AValue; }
    bool Planning() const { return FPlanning; }
    // Frees the contexts of the inputs planning examined itself and of the planned outputs.
    void ReleasePlannedFiles();
    // The summary of an examination made before for a file, when AFits accepts its demuxer; null when
    // there is none.
    using TExaminedInput =
        std::function<std::shared_ptr<const TInputSummary>(const std::function<bool(const AVInputFormat*)>& AFits)>;
    // How the conversion reports a failure: a file that cannot be taken (it cannot be opened or made, or a
    // format or codec asked for it is unknown) gives false, or -1, with LastErrMsg; an option value that is
    // wrong raises FFmpegException when it is given (ParseOption and the setters); a run that fails ends with
    // FatalException and FatalMessage, reported by OnTerminate.
    // Opens and examines an input. While planning, with no format, decoder, demuxer parameter or program
    // asked for it, a summary AExamined gives takes the place of both steps.
    bool OpenInputFile(const std::string& AFileName, const TExaminedInput& AExamined = {});
    // Makes an output with its streams; the number of output entries, or -1.
    int OpenOutputFile(const std::string& AFileName, bool AJoin);
    void OptNewVideoStream();
    void OptNewAudioStream();
    void OptNewSubtitleStream();
    void OptStreamId(const std::string& AOpt, const std::string& AArg);

    // Options.
    void ParseOption(const std::string& AName, const std::string& AValue);
    void SetFormat(const std::string& AValue);
    bool SetLibOption(const std::string& AName, const std::string& AValue);
    bool SetLibOptionInt(const std::string& AName, int AValue);
    bool SetBitrate(const std::string& AName, const std::string& AValue);
    void SetFrameRate(const std::string& AValue);
    void SetFrameSize(const std::string& AValue);
    void SetAspectRatio(const std::string& AValue);
    void SetCropTop(int AValue);
    void SetCropBottom(int AValue);
    void SetCropLeft(int AValue);
    void SetCropRight(int AValue);
    void SetPixelFormat(const std::string& AValue);
    void SetSampleFormat(const std::string& AValue);
    void AddMetadataOption(const std::string& AValue);
    void AddMetadata(const std::string& AKey, const std::string& AValue);
    void SetQScale(double AValue);
    void SetVideoCodec(const std::string& AValue);
    void SetAudioCodec(const std::string& AValue);
    void SetSubtitleCodec(const std::string& AValue);
    void SetVideoTag(const std::string& AValue);
    void SetAudioTag(const std::string& AValue);
    void SetSubtitleTag(const std::string& AValue);
    void SetVideoFilters(const std::string& AValue);
    void AddVideoHook(const std::string& AValue);
    void AddStreamMap(const std::string& AValue);
    void AddMetadataMap(const std::string& AValue);
    void SetInputTsScale(const std::string& AValue);
    int64_t ParseTime(const std::string& AOption, const std::string& AValue, bool AIsDuration);
    void SetRecordingTime(int64_t AValue);
    void SetStartTime(int64_t AValue);
    void SetProgramId(int AValue);
    void SetPass(int AValue);
    void SetIntraMatrix(const std::string& AValue);
    void SetInterMatrix(const std::string& AValue);
    void SetVstats(bool AValue);
    void SetVstatsFile(const std::string& AValue);
    void AddBitstreamFilter(const std::string& AOpt, const std::string& AValue);
    // Targets ("vcd", "pal-dvd", ...) and named presets set whole groups of options.
    void SetTarget(const std::string& AValue);
    // ATarget "vcd", "svcd", "dvd", "dv" or "dv50"; ANorm "pal", "ntsc", "film" or anything else to detect
    // it (from the frame rate, then the open inputs' video streams, then ADefaultNorm).
    void ApplyTarget(const std::string& ATarget, const std::string& ANorm, const std::string& ADefaultNorm);
    void ApplyPreset(const std::string& AOpt, const std::string& AValue);
    void SetVerbose(int AValue) { FOptions.Fverbose = AValue; }
    void SetMeThreshold(int AValue) { FOptions.Fme_threshold = AValue; }
    void SetTopFieldFirst(int AValue) { FOptions.Ftop_field_first = AValue; }
    void SetVideoChannel(int AValue) { FOptions.Fvideo_channel = AValue; }
    void SetVideoStandard(const std::string& AValue) { FOptions.Fvideo_standard = AValue; }
    void SetRcOverride(const std::string& AValue) { FOptions.Fvideo_rc_override_string = AValue; }
    void SetAudioSampleRate(int AValue)
    {
        if (AValue > 0) {
            FOptions.Faudio_sample_rate = AValue;
            FOptions.Faudio_sample_rate_from_input = false;
        }
    }
    void SetAudioChannels(int AValue)
    {
        if (AValue > 0) {
            FOptions.Faudio_channels = AValue;
            FOptions.Faudio_channels_from_input = false;
        }
    }
    void SetAudioVolume(int AValue)
    {
        if (AValue >= 0)
            FOptions.Faudio_volume = AValue;
    }
    void SetAudioSyncMethod(int AValue) { FOptions.Faudio_sync_method = AValue; }
    void SetVideoSyncMethod(int AValue) { FOptions.Fvideo_sync_method = AValue; }
    void SetMuxMaxDelay(double AValue)
    {
        if (AValue > 0)
            FOptions.Fmux_max_delay = float(AValue);
    }
    void SetMuxPreload(double AValue)
    {
        if (AValue > 0)
            FOptions.Fmux_preload = float(AValue);
    }
    bool FindCodecId(const std::string& AName, AVMediaType AType, bool AEncoder, int AStrict, AVCodecID& AId);

    // The post-hook set is read by the worker for every picture: an atomic value, written without a lock.
    void SetPostHooks(TPostHooks AValue);
    TPostHooks PostHooks() const { return FPostHooks.load(); }

    // Codec choice helpers for a new encoder context: each keeps what the context asks for when the encoder
    // takes it, else puts the encoder's nearest in its place and logs the choice.
    void ChooseChannelLayout(AVCodecContext* AContext, const AVCodec* ACodec);
    void ChooseSampleFormat(AVCodecContext* AContext, const AVCodec* ACodec);
    void ChooseSampleRate(AVCodecContext* AContext, const AVCodec* ACodec);
    void ChoosePixelFormat(AVCodecContext* AContext, const AVCodec* ACodec);

    // State.
    int nb_input_files() const { return Fnb_input_files; }
    int nb_output_files() const { return Fnb_output_files; }
    bool Finished() const { return FFinished; }
    bool FatalException() const { return FFatalException; }
    const std::string& FatalMessage() const { return FFatalMessage; }
    const std::string& LastErrMsg() const { return FLastErrMsg; }
    bool Converting() const { return FConverting; }
    bool Terminated() const { return FTerminated; }
    int MaxFiles() const { return FMaxFiles; }
    int64_t TotalOutputDuration() const { return FTotalOutputDuration; }
    AVFormatContext* InputFile(int AIndex) const;
    // The summary of an input's examination, and whether it was examined with nothing asked of it that
    // its demuxer reads (as any plain examination of the file).
    std::shared_ptr<const TInputSummary> InputSummary(int AIndex) const;
    bool InputPlain(int AIndex) const;
    AVFormatContext* OutputFile(int AIndex) const;

    // Outputs and the files already there. Off: a whole output replaces a file of its name. On: an output
    // never replaces a file that is there when it is finished (one made during the run, by another
    // program too); it takes the first free name of "NAME_1.EXT", "NAME_2.EXT", ... beside it. A stop that
    // cuts an output short keeps the earlier file either way. Read when the outputs are finished.
    bool KeepExistingOutputs = false;
    // Where an output of the last run that was given AFileName went: AFileName, or the path of the free name
    // it took because a file of its own name was there when it was finished (see KeepExistingOutputs).
    // AFileName itself until the output is finished and for an output that was not kept.
    std::string OutputWrittenTo(const std::string& AFileName) const;

    // Events and intervals.
    TProgressEvent OnProgress;
    TNotifyEvent OnTerminate;
    TCustomHookEvent OnCustomHook;
    TPreviewBitmapEvent OnPreviewBitmap;
    int64_t ReportInterval = 500000;
    int64_t PreviewInterval = 100000;

    // The option state (reset by the defaults), the tags written into the next output (not reset by them) and
    // the library options ("sws_flags" and the codec and format options by name).
    TOptionState FOptions;
    std::vector<TAVMetadataTag> Fmetadata;
    TFFOptions FLibOptions;

protected:
    // Seams of the picture hooks, the preview and the filter graph (FFmpegHooks.cpp).
    virtual bool AddFrameHook(const std::vector<std::string>& AWords);
    virtual void ReleaseFrameHooks();
    virtual int BuildFilterGraph(TAVInputStream* AIst, TAVOutputStream* AOst);
    virtual int GetFilteredVideoFrame(TAVOutputStream* AOst, AVFrame* AFrame);
    // Each decoded picture: deinterlaced, turned by its stream's display matrix, then given to the hooks.
    virtual void PreprocessVideoFrame(TAVInputStream* AIst, AVFrame* AFrame);
    virtual void RunPostHooks(AVFrame* AFrame, AVCodecContext* AEnc);
    virtual void ReleasePreviewer();

    void SetConversionDefaults();
    // The option state and the file tables back to their defaults; the post hooks and the run's state stay.
    void ResetOptions();
    // Opens the files of the conversion when it starts, before it transcodes; does nothing here (the
    // files were opened by the caller). A derived class that plans its files opens them here. False when
    // a stop came meanwhile: the conversion ends without transcoding, neither finished nor failed.
    virtual bool OpenFiles() { return true; }
    bool StopRequested() const { return FBroken; }
    // Forgets a stop asked for before the conversion started (one that broke off an input's examination).
    void ForgetStopRequest() { FBroken = false; }
    void CleanupConversion();
    void RunConversion();
    void FinishConversion();
    void Log(TLogLevel ALevel, const std::string& AMsg);
    [[noreturn]] void Raise(const std::string& AMsg);

private:
    // Files.
    bool FailInput(TInputContextPtr& AContext, std::unique_ptr<TFFFileIO>& AIO);
    // The input's own open and examination (forced decoders, program choice); takes AOptions. False with
    // LastErrMsg, the context freed.
    bool OpenAndExamineInput(const std::string& AFileName, const AVInputFormat* AFormat, AVDictionary* AOptions,
                             TInputContextPtr& AContext, std::unique_ptr<TFFFileIO>& AIO);
    // The demuxer parameters the options give a new input.
    AVDictionary* DemuxerOptions();
    // Sets up the new input's stream AIndex from its summary: decoder options and forced decoder, what it
    // discards, and the picture and sound parameters the outputs take from the last input.
    void TakeInputStream(TInputFile& AIn, size_t AIndex, const TInputStreamSummary& APar);
    // The muxer asked for, or the one the name suggests; nullptr with LastErrMsg when there is none.
    const AVOutputFormat* ChooseOutputFormat(const std::string& AFileName, const std::string& AUrl);
    void SetOutputMetadata(AVFormatContext* AContext);
    // The output's file, stream object or network connection (only checked while planning); a library error.
    int OpenOutputIO(TOutputFile& AOut, const std::string& AFileName, const std::string& AUrl);
    void SetMuxerOptions(TOutputFile& AOut);
    void CheckInputStreamTypes(bool& AHasVideo, bool& AHasAudio, bool AJoin, bool& AHasSubtitle);
    // Leaves out of a new output the kinds of stream (video, audio, subtitles) of which the inputs hold none
    // that can be converted (of an unknown codec, without a decoder where it is encoded, without the
    // parameters an encoder is set up from, or of which the file's index holds no packet), as long as a kind
    // it takes holds one; each stream left out is logged with the reason. With none that can be converted, the
    // kinds whose parameters are unknown are tried; with nothing left, the conversion fails on its own.
    void LeaveOutUnconvertible(bool& AUseVideo, bool& AUseAudio, bool& AUseSubtitle, bool AJoin);
    void LeaveOutCoverFromSwf(const AVOutputFormat* AFormat, bool& AUseVideo, bool AUseAudio, bool AJoin);
    TOutputStreamSetup& NewStreamCommon(TOutputFile& AOut, AVMediaType AType, std::vector<std::string>& AFilters,
        uint32_t ATag, const std::string& ACodecName);
    void NewVideoStream(TOutputFile& AOut);
    // The steps of NewVideoStream: the encoder's settings of a stream that is encoded, and the rate-control
    // overrides ("start,end,q/start,end,q/...").
    void SetVideoEncoder(TOutputStreamSetup& S, AVCodecContext* AEnc);
    // A picture rate as the encoder takes it: the nearest of the rates it supports (unless forced), within
    // the 16-bit time base of MPEG-4 part 2.
    AVRational EncoderFrameRate(AVRational ARate, const AVCodec* ACodec, AVCodecID AId) const;
    void ParseRcOverride(AVCodecContext* AEnc);
    // The sample aspect ratio that gives a W x H picture the frame aspect AAspect (4:3 of it without a size).
    static AVRational FrameAspect(float AAspect, int W, int H);
    // The frame aspect of a W x H picture of a stream with these sample aspects (the stream's first); 4:3
    // without a size or a sample aspect, else APrevious.
    static float DisplayAspect(float APrevious, int W, int H, AVRational AStreamAspect, AVRational ACodecAspect);
    // Brings a size taken from the input to the multiples the encoder needs (rounding down).
    void FitSizeToEncoder(AVCodecContext* AEnc, const AVCodec* ACodec);
    void NewAudioStream(TOutputFile& AOut);
    void NewSubtitleStream(TOutputFile& AOut);
    void ApplySubstitutions(TOutputFile& AOut, AVMediaType AType, std::string& ACodecName);
    void LogSubstitution(const std::string& AText);
    void SetUpJoin();
    void CloseOutputFile(TOutputFile& AOut, bool ADeleteEmpty);
    // Removes the files of outputs that this conversion created and never wrote into, for a task that ends
    // without running. Their descriptors stay open until the clean-up; files that existed are left alone.
    void RemoveUnwrittenOutputs();
    void CloseInputFile(TInputFile& AIn);
    void FreeOutputStreamSetup(TOutputStreamSetup& AStream);
    bool IsSameAsAnInput(const std::string& AFileName, std::string& AInput);
    AVDictionary* CodecOptions(AVMediaType AType, int AFlags);

    // Options.
    using TOptionHandler = void (*)(TCustomFFmpeg& F, const std::string& N, const std::string& V);
    struct TOptionRow {
        const char* Names; // separated by spaces
        TOptionHandler Handler;
    };
    static const TOptionRow FOptionRows[];
    void SetCodecName(std::string& AName, int& ACopy, const std::string& AValue);
    uint32_t PackTag(const std::string& AValue, const char* AWhat);
    void ParseMatrix(std::vector<uint16_t>& AMatrix, const std::string& AValue);
    void ListPixelFormats();
    void ListSampleFormats();
    void SetCrop(int AValue, bool AVertical, int& ABand);
    int StrictOf(AVMediaType AType);

    // The run (FFmpegTranscode.cpp): set up, the packet loop, the end steps.
    void Transcode();
    void SetUpTranscode(TTranscodeState& S);
    void RunPacketLoop(TTranscodeState& S);
    // The input to read from next; -1 when there is none (an output stream has all its frames, or every
    // input has ended or asked to be tried again).
    int NextInputToRead(TTranscodeState& S, int AFileIndex);
    bool OutputSizeLimitReached();
    // rdPacket: S.pkt holds a packet of input AFileIndex; rdRetry: nothing read, choose again (an input that
    // ended may have passed AFileIndex on to the next segment); rdStop: the loop ends.
    enum TReadResult { rdPacket, rdRetry, rdStop };
    TReadResult ReadNextPacket(TTranscodeState& S, int& AFileIndex);
    // A read of input AFileIndex that failed with AError: true where reading goes on after the damaged data
    // (the failure logged), false at the file's end or where the same failure repeats at one place.
    bool ReadOnAfterFailure(TTranscodeState& S, int AFileIndex, int AError);
    // Hands the packet read to its input stream's decoder or copy; false when it was dropped or failed.
    bool FeedPacket(TTranscodeState& S, int AFileIndex);
    // The input's offset and scale, and a time-stamp jump taken into the offset.
    void AdjustPacketTimes(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, AVPacket* APkt);
    // What the packet lasts joins the content read of its stream and of its input.
    void CountContent(int AFileIndex, TAVInputStream* AIst, const AVPacket* APkt);
    // The furthest an output may reach (seconds of output): the content of the inputs read so far (each
    // input's longest stream, by what its packets last) and MaxBeyondContent.
    double ContentLimit() const;
    // Whether a gap of a stream's stamps, from where the output stream is (AHere) to where its next chunk or
    // picture would go (AAt, seconds of output), takes the stream too far beyond its own content where no
    // other stream's reaches: it is cut, told once per stream.
    bool GapBeyondContent(TAVOutputStream* AOst, const TAVInputStream* AIst, double AHere, double AAt);
    // The first stamps of a stream that wrapped before the file's start are moved back by the wrap.
    void CorrectStartWrap(int AFileIndex, TAVInputStream* AIst, AVPacket* APkt);
    // A jump of a packet's decoding time: in formats whose stamps may jump, a jump past the threshold (or
    // back) moves the input's offset so that the stream goes on where it was, unless it brings the stream back
    // in line with another stream of the file, or a step back brings it nearer to where it usually lies among
    // them (then the offset becomes that stream's); the file's first packet far after its start moves the
    // offset to it. Elsewhere a stamp too far off to be true is dropped.
    void AbsorbDiscontinuity(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, AVPacket* APkt);
    // Whether a jump of ADelta of a packet's decoding time ADts is taken into the offset AOffset (ADelta becomes
    // the change of the offset taken).
    bool JumpAbsorbed(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, int64_t& ADelta, int64_t ADts,
                      int64_t AOffset);
    // The other video or audio stream of the file whose next packet is nearest to ATime (by the stamps under
    // the offset AOffset), and how far ATime lies after it; nullptr when there is none.
    const TAVInputStream* NearestOther(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst,
                                       int64_t ATime, int64_t AOffset, int64_t& ALead);
    // The same within AWithin of ATime.
    const TAVInputStream* InLineWith(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst, int64_t ATime,
                                     int64_t AOffset, int64_t AWithin);
    // A stream's packet at ATime that went on from the one before: its lead over the others, while the
    // stream's usual lead is being learnt.
    void LearnLead(TTranscodeState& S, int AFileIndex, TAVInputStream* AIst, int64_t ATime, int64_t AOffset);
    void DropImpossibleStamps(TAVInputStream* AIst, AVPacket* APkt, int64_t ADts);
    // Give an input whose start is unknown a start (moving its offset): its earliest stream's start, else
    // its first packet's time.
    int64_t EarliestStreamStart(TTranscodeState& S, int AFileIndex) const;
    void StartFileAt(TTranscodeState& S, int AFileIndex, int64_t AStart, const char* AWhose);
    void StartAtEarliestStream(TTranscodeState& S, int AFileIndex);
    void StartAtFirstPacket(TTranscodeState& S, int AFileIndex, const TAVInputStream* AIst, const AVPacket* APkt);
    void TakeOrderTiming(TAVInputStream* AIst);
    void FinishTranscode(TTranscodeState& S);
    void DrainDecoders(TTranscodeState& S);
    // The first write error of the trailers ("" when none); marks the outputs to keep.
    std::string WriteTrailers(TTranscodeState& S);
    // The streams of output file AFile that received no packet, in their order.
    std::vector<const TAVOutputStream*> EmptyStreams(TTranscodeState& S, int AFile);
    // Whether the input streams that feed AOst (a joined output's, every part's) gave a packet.
    bool InputGavePackets(TTranscodeState& S, const TAVOutputStream* AOst);
    // Writes finished output file AFile again without its streams AEmpty (EmptyStreams), logging each stream
    // left out, or, where it cannot be written again, each that stays empty. The first of them whose input
    // gave packets, none of which could be converted, where it stays (the output then fails); else nullptr.
    const TAVOutputStream* LeaveOutEmptyStreams(TTranscodeState& S, int AFile,
                                                const std::vector<const TAVOutputStream*>& AEmpty);
    // Writes finished output file AFile again without the streams of ALeaveOut (its muxer streams' indexes):
    // its temporary is read back and its packets copied, as they are, into a new temporary beside it, with
    // the same muxer, muxer options and metadata, which then takes the first one's place. "" when done, else
    // why not (the output is then as it was).
    std::string RewriteWithout(TTranscodeState& S, int AFile, const std::vector<int>& ALeaveOut);
    void BuildInputTables(TTranscodeState& S);
    void BuildOutputTables(TTranscodeState& S);
    void AssignOutputStreams(TTranscodeState& S);
    void FindSourceStream(TTranscodeState& S, TAVOutputStream* AOst);
    // Why the input stream feeding AOst cannot be converted, as a task's message ("Input stream #0.1 (Audio)
    // cannot be converted: ..."), where its examination found something it lacks; else "".
    std::string SourceLack(TTranscodeState& S, const TAVOutputStream* AOst);
    void SetUpOutputStreams(TTranscodeState& S);
    // Each input starts where the streams the outputs take from it start (moving its time-stamp offset).
    void CorrectInputStartTimes(TTranscodeState& S);
    void SetUpStreamCopy(TAVOutputStream* AOst, TAVInputStream* AIst);
    void SetUpEncoding(TTranscodeState& S, int AIndex, TAVOutputStream* AOst, TAVInputStream* AIst);
    // The rate of a video output that was given none: its input stream's (the highest of a joined output's
    // parts), fitted to the encoder.
    void TakeInputFrameRate(TTranscodeState& S, int AIndex, TAVOutputStream* AOst);
    // What no option set of an encoded stream (TOutputStreamSetup: size_from_input & co.) from the input
    // stream that feeds it (a joined output's last part's), as far as that stream tells, fitted to the
    // encoder: the input's last stream is a stray one where foreign bytes follow an MPEG-PS clip.
    void TakeInputParameters(TTranscodeState& S, int AIndex, TAVOutputStream* AOst);
    // The input stream whose parameters encoded output stream AIndex takes (a joined output's last part's).
    int ParametersSource(TTranscodeState& S, int AIndex, const TAVOutputStream* AOst);
    // Gives the input stream output stream AIndex takes its picture size from the size of its first decoded
    // picture, where that differs from the examined one (TakeFirstPictureSize); true when it did.
    bool RetakeSourcePictureSize(TTranscodeState& S, int AIndex, const TAVOutputStream* AOst);
    void OpenPassLogFile(int AIndex, TAVOutputStream* AOst);
    [[noreturn]] void FailSetUp(TTranscodeState& S, const std::string& AMsg);
    void OpenEncoders(TTranscodeState& S);
    void OpenDecoders(TTranscodeState& S);
    void ChooseCodecThreads();
    void InitBitstreamFilters(TTranscodeState& S);
    void InitInputPts(TTranscodeState& S);
    void MapMetadata(TTranscodeState& S);
    void CopyChapters(int AInput, int AOutput, int64_t AShift);
    void CopyAllChapters(TTranscodeState& S);
    void WriteHeaders(TTranscodeState& S);
    void DumpOutput(int AIndex);
    void DumpStreamMapping(TTranscodeState& S);
    void ClearNoPacket(TTranscodeState& S);
    int MaxFrames(const TAVOutputStream* AOst) const;
    bool SwitchSegment(TTranscodeState& S, int& AFileIndex);

    // Per packet (FFmpegPacket.cpp).
    // Decodes (or copies) one packet of an input stream; without a packet, drains its decoder.
    int OutputPacket(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt);
    // Calls AFn with every output stream fed by input stream AIstIndex.
    template <typename TFn>
    void ForEachOutput(TTranscodeState& S, int AIstIndex, TFn&& AFn);
    // The packet to the output streams that copy it (from the start time on).
    void CopyToOutputs(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt);
    // A packet's length on the stream's clock (microseconds; 0 when nothing tells).
    static int64_t PacketDuration(const TAVInputStream* AIst, const AVPacket* APkt);
    void AdvanceCopyClock(TAVInputStream* AIst, const AVPacket* APkt);
    int DecodeSubtitle(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt);
    int DecodeFrames(TTranscodeState& S, TAVInputStream* AIst, int AIstIndex, const AVPacket* APkt);
    void AdvanceDecodeClock(TAVInputStream* AIst, AVFrame* AFrame);
    // A decoded frame to an encoding output stream (a picture through the stream's filter graph).
    void EncodeFrame(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame);
    void CopyPacket(TAVOutputStream* AOst, TAVInputStream* AIst, const AVPacket* APkt);
    bool InWindow(const TAVInputStream* AIst) const;
    void FlushEncoder(TAVOutputStream* AOst);
    // The end of the output: what filter graphs and encoders hold back, once per encoded stream.
    void FlushEncoders(TTranscodeState& S);
    int EncodeAndWrite(TAVOutputStream* AOst, AVFrame* AFrame);
    void DoAudioOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame);
    // A resampler for the frame's format, rate and layout when they are not the encoder's, made again (after
    // what the one before holds is written) whenever the decoded sound's parameters change.
    void PrepareResampler(TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame);
    // Where the stream's audio is: the samples given to the encoder and in its FIFO (seconds of output).
    double AudioPlace(const TAVOutputStream* AOst) const;
    // False when the chunk at AIpts (seconds of output) is held: stamped far ahead of where the stream is
    // (from its start on), or far behind it in an input whose stamps never jump, it waits with the chunks
    // that go on from it until they show whether the jump is the stream's (WriteHeldAudio). A chunk that
    // does not go on from the held ones writes them first.
    // A chunk before all that the stream gave goes on where the stream is: AIpts moves there.
    bool AudioChunkDue(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double& AIpts);
    void HoldAudioChunk(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double AIpts);
    // The held sound's jump came with the file's pictures (or the file has none): it may be the stream's.
    bool HeldSoundBesidePictures(const TAVOutputStream* AOst) const;
    // The held samples: at their times (AReal: the jump is the stream's; a jump back drops them, as they lie
    // behind the output), or one after another where the stream is (their stamps were wrong).
    void WriteHeldAudio(TAVOutputStream* AOst, bool AReal);
    // Drops a chunk of sound or a picture met again (AInGap: stamped back into a gap its stream jumped over,
    // behind the output), counted for the report of its run; false.
    bool DropMetAgain(TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame, bool AInGap = false);
    void ReportMetAgain(TAVOutputStream* AOst, const TAVInputStream* AIst);
    // A chunk of samples at AIpts to the FIFO and the encoder.
    void WriteAudioChunk(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double AIpts);
    // Keeps the output in step with the input clock (the chunk at AIpts, seconds of output): samples to drop
    // or silence to add, or a compensation.
    void SyncAudioClock(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame, double AIpts,
                        int64_t& ADrop, int64_t& ASilence);
    // The frame through the resampler (AData, ACount: the converted samples); without a frame, what the
    // resampler still holds (ACount 0 once it is empty). False when it failed.
    bool ConvertAudio(TAVOutputStream* AOst, const AVFrame* AFrame, uint8_t**& AData, int& ACount);
    void WriteAudioFifo(TAVOutputStream* AOst, uint8_t** AData, int ACount);
    void EncodeAudioFrames(TAVOutputStream* AOst);
    // A decoded (or filtered) picture to the encoder, duplicated or dropped to keep the output's rate; a
    // picture stamped far from the stream's place is held with the ones that go on from it (WriteHeldPictures).
    int DoVideoOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame);
    void HoldPicture(TAVOutputStream* AOst, const TAVInputStream* AIst, AVFrame* AFrame, double ASyncIpts);
    // How many slots behind the output's next one a picture may lie and still take one.
    double LateBy(const TAVOutputStream* AOst) const;
    // False when the picture at ASyncIpts (ticks), too late for the output's slots in an input whose stamps
    // never jump, its stamp gone back from the picture before it (ABack), is dropped as one met again (AAgain:
    // its packet's bytes were read before; or its sound dropped so) or stamped back into a gap; one stamped
    // back over times its stream gave goes on from where the output is: ASyncIpts moves there, and the
    // pictures after it follow.
    bool PictureBehindDue(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame, bool AAgain,
                          bool ABack, double& ASyncIpts);
    // The held pictures to the encoder: at their times shifted by their jump (AReal: the jump is the
    // stream's), or one after another where the stream is (their stamps were wrong). Pictures of an input
    // whose stamps never jump that went on from a jump back are placed by PictureBehindDue.
    int WriteHeldPictures(TAVOutputStream* AOst, TAVInputStream* AIst, bool AReal);
    // How far apart (in seconds) the stream's pictures may come and still go on from one another: a second,
    // or longer where its rate says its pictures last that long.
    static double PicturePace(const TAVInputStream* AIst);
    // Whether the input's format lets its time stamps jump (MPEG-TS, MPEG-PS): elsewhere they only go on.
    bool StampsMayJump(const TAVInputStream* AIst) const;
    // Whether pictures or sound of the stream stamped ABefore seconds before its first ones are its own met
    // late (a piece of it moved before its start), not stamped wrong.
    bool MetLate(const TAVInputStream* AIst, double ABefore) const;
    // The output slots a picture takes: Count (0: dropped), of which the first Previous repeat the picture
    // before it over a gap in the stream.
    struct TPictureSlots {
        int Count = 1;
        int Previous = 0;
    };
    // How long a picture lasts in encoder ticks: its packet's duration where that tells, else a period of
    // its stream's rate; never over a second.
    static double PictureTicks(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame);
    static double OwnPictureTicks(const TAVOutputStream* AOst, const TAVInputStream* AIst, const AVFrame* AFrame);
    // The slots of the picture at ASyncIpts lasting ADuration (encoder ticks), by the video sync method: a
    // constant rate gives the picture the slots it lasts and fills a gap before it with the picture before
    // it; both drop pictures that come too late, a variable rate moves the output to the ones that come
    // late.
    TPictureSlots VideoFrameCount(TAVOutputStream* AOst, double ASyncIpts, double ADuration);
    int WriteVideoFrame(TAVOutputStream* AOst, TAVInputStream* AIst, AVFrame* AFrame, double ASyncIpts);
    // The picture last given to the encoder, which fills the stream's gaps; at the end it is repeated as the
    // pictures before it were (the size of the last packet written).
    void KeepLastPicture(TAVOutputStream* AOst, AVFrame* APicture);
    int RepeatLastPicture(TAVOutputStream* AOst);
    int HoldLastPicture(TTranscodeState& S, TAVOutputStream* AOst);
    double SoundReaches(TTranscodeState& S, const TOutputFile* AFile) const;
    double PicturesReach(TTranscodeState& S, const TOutputFile* AFile) const;
    bool VariableRate(const TAVOutputStream* AOst) const;
    // Whether a gap of AGap samples before a chunk of sound is filled with silence (an output that times its
    // sound by its bytes alone) rather than left in the stamps.
    bool SoundGapFilled(const TAVOutputStream* AOst, int64_t AGap) const;
    bool KeepWaitingSamples(TAVOutputStream* AOst, int64_t AGap);
    bool AlonePictures(const TAVInputStream* AIst) const;
    // The steps of WriteVideoFrame: the bands and scaler follow a change of the input picture; the picture
    // cropped and scaled for the encoder (null when it can't be: nothing is encoded); ACount copies of it
    // encoded (the size of the last packet written).
    void FollowInputPicture(TAVOutputStream* AOst, TAVInputStream* AIst, const AVFrame* AFrame);
    AVFrame* PictureForEncoder(TAVOutputStream* AOst, AVFrame* AFrame, TFramePtr& ACropped);
    int EncodePictureCopies(TAVOutputStream* AOst, AVFrame* APicture, const AVFrame* AFrame, int ACount);
    void DoVideoStats(TAVOutputStream* AOst, int AFrameSize);
    void DoSubtitleOut(TAVOutputStream* AOst, TAVInputStream* AIst, AVSubtitle* ASub, int64_t APts);
    void WriteOutputPacket(TAVOutputStream* AOst, AVPacket* APkt);
    void FilterAndMux(TAVOutputStream* AOst, AVPacket* APkt, size_t AFilter);
    void Mux(TAVOutputStream* AOst, AVPacket* APkt);
    void FlushBitstreamFilters(TTranscodeState& S);
    void ReportProgress(TTranscodeState& S, int AFileIndex, bool AIsLastReport);
    // The steps of ReportProgress: the output's size so far; the sizes of video, audio and headers against
    // it, logged after the last report.
    int64_t OutputSizeSoFar() const;
    void LogSizeSummary(int64_t ATotalSize);

    int FMaxFiles;
    std::vector<TInputFile> Finput_files;
    std::vector<int64_t> Finput_files_ts_offset;
    int Fnb_input_files = 0;
    std::vector<std::shared_ptr<TOutputFile>> Foutput_files;  // join mode: one entry per input, one context
    int Fnb_output_files = 0;

    std::atomic<TPostHooks> FPostHooks{0};
    std::vector<std::string> FLoggedSubstitutions;
    std::vector<uint8_t> FSubtitleBuffer;     // one per conversion

    // Lifecycle.
    bool FPlanning = false;
    // Per input slot, a FIFO that planning examined, kept open with what it read (ReleasePlannedFiles)
    // until the conversion opens that input.
    std::vector<std::shared_ptr<TKeptFifo>> FKeptFifos;
    bool FJoinMode = false;
    std::atomic<bool> FConverting{false};
    bool FCounted = false;                    // counted among the running conversions
    std::atomic<bool> FBroken{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFatalException{false};
    std::string FFatalMessage;
    mutable std::mutex FKeptAsLock;
    std::vector<std::pair<std::string, std::string>> FOutputsKeptAs; // name given, path taken instead
    int64_t FTotalOutputDuration = -1;
    std::string FLastErrMsg;
    int64_t Ftimer_start = 0;
    double FLastReportTime = 0;
    TFilePtr Fvstats_file;

    std::unique_ptr<TConvertThread> FThread;
    std::unique_ptr<TDoTerminateThread> FTermThread;
    TEvent FStopEvent{true, true};
    TEvent FTermEvent{true, true};
    TPauseGate FPauseGate;
    std::unique_ptr<TTranscodeState> FState;      // the working tables of the run under way (its codecs too)
    TFrameHookEntry* FFirstHook = nullptr;        // the frame-hook modules ("vhook")
    TFramePtr FHookFrame;                         // the picture buffer of the hook step
    uint32_t FHookFrameNumber = 0;                // decoded pictures that reached the hook step in this run
    TRGBConvertContext FHookContext;              // the custom hook's pictures as bitmaps
    TPostHookContext FPostContext;                // the preview step

    void CallCustomHook(AVFrame* AFrame, int64_t APts);
    void StopHook();
    // The decoded picture of a video stream whose display matrix turns it, turned in its place as it shows
    // (before the hooks, the crop, the scale and the filter graph); raises where it cannot be turned.
    void TurnPicture(TAVInputStream* AIst, AVFrame* AFrame);
};

// Codec threads of the conversions. One conversion running alone lets the libraries choose (0: every core);
// with ARunning conversions at once each takes about ACores / ARunning threads per codec (at least 1), so
// that together they keep the cores busy without running many times more busy threads than cores.
int CodecThreadCount(int ACores, int ARunning);
// The processors this process may run on.
int ProcessorCount();
// Conversions of the process running now (counted from their start until their end report).
int RunningConversions();

// Process-wide: serialises the opening and closing of codecs (defined by the loader unit).
TCriticalSection& CodecLock();
// Process-wide: the preview steps of all conversions run one at a time.
TCriticalSection& PostHookLock();
