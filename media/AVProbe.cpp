/*
 * Examines a media file through the FFmpeg libraries and answers questions about its container,
 * streams and tags, as records or as one readable text. The answers come from one of two sources:
 * an open format context, either loaded here or lent by a caller, or a stored report taken earlier
 * from such a context. CloseFile drops both sources, and RefreshFileInfo must follow each change
 * of source, because the index checks and the choice of a first stream rest on the counts it
 * caches. Questions asked with neither source present log a warning and return default values.
 */
#include "AVProbe.h"

#include "Exceptions.h"
#include "FFUtils.h"
#include "FilterGraph.h"
#include "MyUtils.h"
#include "StreamParameters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace {

// Pairs a frame id of an ID3 tag with the plain tag name shown in its place.
struct TID3TagName {
    const char* FrameID;
    const char* TagName;
};

// Three-letter ids are the older ID3v2.2 forms, so two or more ids may lead to one name: TIT2 and
// TT2 both give "title".
const TID3TagName ID3TagNames[] = {
    {"TALB", "album"},     {"TAL", "album"},      {"TCOM", "composer"},   {"TCON", "genre"},
    {"TCO", "genre"},      {"TCOP", "copyright"}, {"TDRL", "date"},       {"TENC", "encoder"},
    {"TEN", "encoder"},    {"TIT2", "title"},     {"TT2", "title"},       {"TLAN", "language"},
    {"TPE1", "artist"},    {"TP1", "artist"},     {"TPOS", "disc"},       {"TPUB", "publisher"},
    {"TRCK", "track"},     {"TRK", "track"},      {"TSOA", "albumsort"},  {"TSOP", "authorsort"},
    {"TSOT", "titlesort"}, {"TYER", "year"},
};

// Rescales a stream time to microseconds; -1 when it is unset.
int64_t ScaledTime(int64_t AValue, AVRational ATimeBase)
{
    return AValue == AV_NOPTS_VALUE ? -1 : ff::av_rescale_q(AValue, ATimeBase, MicrosecondTimeBase);
}

// The leading integer of a tag text ("2024-05-01" -> 2024, "3/12" -> 3); -1 when it has none.
int LeadingInteger(const std::string& AText)
{
    // strtol leaves end at begin when it finds no digits, which tells "no number" from a real 0.
    // The range check matters where long is 64 bits wide.
    const char* begin = AText.c_str();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    return end == begin || value < INT32_MIN || value > INT32_MAX ? -1 : static_cast<int>(value);
}

// "S.ffffff": whole seconds and the rest of a microsecond time, "-S.ffffff" before zero ("-0.007000").
std::string SecondsText(int64_t AMicroseconds)
{
    // The sign is split off first: -7000 / 1000000 is 0 and would lose it. Subtracting in unsigned
    // arithmetic also keeps the lowest int64_t value from overflowing. -1500000 gives "-1.500000".
    const uint64_t magnitude = AMicroseconds < 0 ? 0 - uint64_t(AMicroseconds) : uint64_t(AMicroseconds);
    return Format("%s%d.%.6d", AMicroseconds < 0 ? "-" : "", magnitude / 1000000, magnitude % 1000000);
}

// ", 29.97 fps", ", 25 tbr", ", 90k tbn".
std::string RateText(double AValue, const char* AUnit)
{
    // Working in hundredths decides the form: 29.97 gives 2997, not a multiple of 100, so decimals
    // are shown; 25 gives 2500, a whole number; 90000 gives 9000000, a multiple of 100000, so it
    // is shown in thousands.
    const int64_t v = RoundHalfEven(AValue * 100);
    if (v % 100 != 0)
        return Format(", %3.2f %s", AValue, AUnit);
    if (v % 100000 != 0)
        return Format(", %1.0f %s", AValue, AUnit);
    return Format(", %1.0fk %s", AValue / 1000, AUnit);
}

// Looks for the current key first, then the older one, and settles for "N/A" when neither is
// there.
std::string ProgramTag(const AVDictionary* AMetadata, const char* AKey, const char* AOldKey)
{
    return MetadataValue(AMetadata, AKey, MetadataValue(AMetadata, AOldKey, "N/A"));
}

}  // namespace

// The match is exact and case-sensitive; a key not in the table comes back unchanged, so ordinary
// tag names pass straight through.
std::string ID3TagName(const std::string& AKey)
{
    for (const TID3TagName& entry : ID3TagNames)
        if (AKey == entry.FrameID)
            return entry.TagName;
    return AKey;
}

// With no source yet, the refresh sets the size, counts and first indexes to -1, the "nothing
// loaded" state.
TCustomAVProbe::TCustomAVProbe(TComponent* AOwner) : TFFBaseComponent(AOwner)
{
    RefreshFileInfo();
}

TCustomAVProbe::~TCustomAVProbe()
{
    // The class is named outright because derived parts are already gone here. A second close
    // after BeforeDestruction is harmless: the handle is null by then.
    TCustomAVProbe::CloseFile();
}

void TCustomAVProbe::BeforeDestruction()
{
    // Closes the file before the base class begins its own part of the destruction.
    CloseFile();
    TFFBaseComponent::BeforeDestruction();
}

bool TCustomAVProbe::AVLibLoaded() const
{
    return FFLoader.Loaded(ProbeLibraries);
}

bool TCustomAVProbe::LoadAVLib(const std::string& APath)
{
    // The path has to be set before Load, which searches it.
    FFLoader.SetLibraryPath(APath);
    if (FFLoader.Load(ProbeLibraries))
        return true;
    FLastErrMsg = FFLoader.LastErrMsg();
    return false;
}

void TCustomAVProbe::UnloadAVLib()
{
    FFLoader.Unload(ProbeLibraries);
}

// Throws for the first missing library in table order. LoadFile and SetFileHandle call this before
// CloseFile, so a throw leaves the current source as it was.
void TCustomAVProbe::CheckLibraries() const
{
    static const struct {
        TLibrary Library;
        const char* Text;
    } Needed[] = {
        {avCodec, "LibAVCodec not loaded."},
        {avFormat, "LibAVFormat not loaded."},
        {avUtil, "LibAVUtil not loaded."},
        {swScale, "LibSwScale not loaded."},
    };
    for (const auto& needed : Needed)
        if (!FFLoader.Loaded(needed.Library))
            throw Exception(needed.Text);
}

// The text goes to the log and becomes the last error message, whatever its level, so a warning
// replaces an earlier error there.
void TCustomAVProbe::LogMessage(TLogLevel ALevel, const std::string& AText)
{
    GetFFLogger()->Log(this, ALevel, AText);
    FLastErrMsg = AText;
}

// Opens and analyses a file, returning false with FLastErrMsg set when it cannot be used. The
// previous source is closed before the attempt, so a failed load leaves nothing loaded. Missing
// libraries throw instead of returning false.
bool TCustomAVProbe::LoadFile(const std::string& AFileName, const std::string& AFormatName)
{
    CheckLibraries();
    CloseFile();

    const AVInputFormat* format = nullptr;
    if (!AFormatName.empty()) {
        format = ff::av_find_input_format(AFormatName.c_str());
        if (!format) {
            FLastErrMsg = Format("Unknown input format: %s", AFormatName);
            return false;
        }
    }

    AVFormatContext* context = ff::avformat_alloc_context();
    if (context)
        context->flags |= AVFMT_FLAG_NONBLOCK;
    const int result = OpenMediaInput(&context, AFileName, format, nullptr, FFileIO, WaitLimit);
    if (result < 0) {
        LogMessage(llError, LibErrorText(AFileName, result));
        // FFileHandle is still null at this point; the call drops whatever I/O object the attempt
        // left in FFileIO.
        CloseFile();
        return false;
    }
    // From here the probe owns the context, so each later failure can leave through CloseFile,
    // which frees it.
    FFileHandle = context;
    FOwnHandle = true;

    // The libraries serialise the set-up of codecs that are not thread-safe themselves.
    bool analysed = ff::avformat_find_stream_info(FFileHandle, nullptr) >= 0;
    // Nothing usable in all that was read: an input that gives data without end (a device) is no media.
    // An input that stopped giving data before the examination was through is not examined either: what
    // was found of it so far is no report of the file.
    if (FFileIO && (FFileIO->Exhausted() || FFileIO->WaitedOut())) {
        // This is checked before the analysis result, so even a successful analysis is refused
        // when the reading ran out or timed out. The message must be made before CloseFile, which
        // discards the FFileIO it asks.
        LogMessage(llError, LibErrorText(AFileName, FFileIO->Exhausted() ? AVERROR_NO_MEDIA : AVERROR_NO_DATA));
        CloseFile();
        return false;
    }
    // An analysis that ended early (a file spliced from two with other codecs) kept nothing of what its
    // decoders found: the streams it left without their parameters get them from their first decoded frame,
    // and a file of which a stream can be converted is taken, as the conversion takes it.
    if (!analysed) {
        // One stream without a lack is enough to accept the file; the loop stops at the first it
        // finds.
        CompleteStreamParameters(FFileHandle, AFileName, this);
        for (unsigned i = 0; i < FFileHandle->nb_streams && !analysed; ++i)
            analysed = StreamLack(FFileHandle, i) == TStreamLack::None;
    }
    if (!analysed) {
        FLastErrMsg = Format("%s: could not find codec parameters", AFileName);
        CloseFile();
        return false;
    }
    // The file holds media: what is read of it later (its frames) is not counted.
    if (FFileIO)
        FFileIO->EndReadLimit();
    // These fields are set last because CloseFile clears them on every failing path: a remembered
    // name therefore means a load that went through.
    RefreshFileInfo();
    FForceFormat = AFormatName;
    FLoadedName = AFileName;
    FUntouched = true;
    return true;
}

// Lends the open context to a caller that wants the same file, or returns null. It has to match
// what a fresh open by that name would give: loaded here, untouched, no forced format, the same
// local file and unchanged on disk. The probe keeps ownership, and the pointer dies with the next
// CloseFile.
const AVFormatContext* TCustomAVProbe::OfferedFile(const std::string& AFileName) const
{
    if (!FFileHandle || !FOwnHandle || !FUntouched || !FFileIO || !FForceFormat.empty() || FLoadedName != AFileName ||
        IsNetworkName(AFileName) || !FFileIO->UnchangedSinceOpen(LocalFileName(AFileName)))
        return nullptr;
    return FFileHandle;
}

// Copies the answers into a record that needs no open file, for ShowReport to serve later. It is
// filled from a live context only: a probe that is itself showing a report returns an empty
// record.
TProbeReport TCustomAVProbe::Report()
{
    TProbeReport r;
    if (!FFileHandle)
        return r;
    r.FileName = FileName();
    r.FormatName = FormatName();
    r.FormatLongName = FormatLongName();
    r.FileSize = FFileSize;
    r.ProgramCount = FProgramCount;
    r.FileInfo = FileStreamInfo();
    // Entries keep the file's stream numbers, so an index means the same with a report as with the
    // open file. Streams of other kinds keep their place with just their type.
    r.Streams.resize(size_t(FStreamCount));
    for (int i = 0; i < FStreamCount; ++i) {
        TProbeReport::TStream& st = r.Streams[size_t(i)];
        st.Type = StreamType(i);
        if (st.Type == AVMEDIA_TYPE_AUDIO)
            st.Audio = AudioStreamInfo(i);
        else if (st.Type == AVMEDIA_TYPE_VIDEO)
            st.Video = VideoStreamInfo(i);
        else if (st.Type == AVMEDIA_TYPE_SUBTITLE)
            st.Subtitle = SubtitleStreamInfo(i);
    }
    r.InfoText = FileInfoText();
    return r;
}

void TCustomAVProbe::ShowReport(std::shared_ptr<const TProbeReport> AReport)
{
    // CloseFile also resets FReport, so it must come before the new report is stored. A null
    // report leaves the probe in its unloaded state.
    CloseFile();
    FReport = std::move(AReport);
    RefreshFileInfo();
}

AVMediaType TCustomAVProbe::StreamType(int AStreamIndex) const
{
    // Checks nothing itself: callers must have made sure that a source is present and the index is
    // within FStreamCount.
    return FFileHandle ? FFileHandle->streams[AStreamIndex]->codecpar->codec_type
                       : FReport->Streams[size_t(AStreamIndex)].Type;
}

// Shows a context that belongs to the caller: with FOwnHandle false, CloseFile forgets it without
// closing it. The caller must keep it alive until then.
void TCustomAVProbe::SetFileHandle(AVFormatContext* AValue)
{
    CheckLibraries();
    CloseFile();
    FOwnHandle = false;
    FFileHandle = AValue;
    RefreshFileInfo();
}

// Returns the probe to its unloaded state from either source, and may be called again when nothing
// is open.
void TCustomAVProbe::CloseFile()
{
    FReport.reset();
    FForceFormat.clear();
    FLoadedName.clear();
    FUntouched = false;
    if (FFileHandle) {
        // Only a context opened by LoadFile is closed. FFileIO is released after it, since the
        // closing call still takes it.
        if (FOwnHandle)
            CloseMediaInput(&FFileHandle, FFileIO);
        FFileHandle = nullptr;
    }
    FFileIO.reset();
    RefreshFileInfo();
}

void TCustomAVProbe::RefreshFileInfo()
{
    // -1 means nothing is loaded; with a source present the counts start from 0, so 0 means the
    // file has no stream of that kind.
    FFileSize = -1;
    FStreamCount = FProgramCount = -1;
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
    FFirstAudioStreamIndex = FFirstVideoStreamIndex = FFirstSubtitleStreamIndex = -1;
    if (!FFileHandle && !FReport)
        return;

    if (!FFileHandle) {
        FFileSize = FReport->FileSize;
        FStreamCount = int(FReport->Streams.size());
        FProgramCount = FReport->ProgramCount;
    } else {
        const int64_t librarySize = FFileHandle->pb ? ff::avio_size(FFileHandle->pb) : 0;
        if (librarySize > 0) {
            FFileSize = librarySize;
        } else {
            // No size from the I/O context (formats that open their own files): the file system's.
            const std::string name = WidenFileName(FFileHandle->url ? FFileHandle->url : "");
            // If the file system has no answer either, the library's value stays, which is 0 or a
            // negative error code.
            FFileSize = FileSizeByName(name) >= 0 ? FileSizeByName(name) : librarySize;
        }
        FStreamCount = static_cast<int>(FFileHandle->nb_streams);
        FProgramCount = static_cast<int>(FFileHandle->nb_programs);
    }
    FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
    // For a video at 0 and audio at 1 and 2 this gives two audio streams with the first at 1. Data
    // and other kinds count in FStreamCount alone.
    for (int i = 0; i < FStreamCount; ++i) {
        switch (StreamType(i)) {
        case AVMEDIA_TYPE_VIDEO:
            ++FVideoStreamCount;
            if (FFirstVideoStreamIndex < 0)
                FFirstVideoStreamIndex = i;
            break;
        case AVMEDIA_TYPE_AUDIO:
            ++FAudioStreamCount;
            if (FFirstAudioStreamIndex < 0)
                FFirstAudioStreamIndex = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ++FSubtitleStreamCount;
            if (FFirstSubtitleStreamIndex < 0)
                FFirstSubtitleStreamIndex = i;
            break;
        default:
            break;
        }
    }
}

// False can also mean that nothing is loaded or the index is out of range; those two cases log a
// message, while a plain mismatch leaves the last error untouched.
bool TCustomAVProbe::IsStreamOfType(int AStreamIndex, AVMediaType AType)
{
    if (!FFileHandle && !FReport) {
        LogMessage(llWarning, "file not loaded.");
        return false;
    }
    if (AStreamIndex < 0 || AStreamIndex >= FStreamCount) {
        LogMessage(llError, Format("stream index #%d is invalid.", AStreamIndex));
        return false;
    }
    return StreamType(AStreamIndex) == AType;
}

bool TCustomAVProbe::IsAudioStream(int AStreamIndex)
{
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO);
}

bool TCustomAVProbe::IsVideoStream(int AStreamIndex)
{
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO);
}

bool TCustomAVProbe::IsSubtitleStream(int AStreamIndex)
{
    return IsStreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
}

std::string TCustomAVProbe::FileName()
{
    // The live context goes first, then the report, then a warning and an empty result; the other
    // file questions follow the same pattern.
    if (!FFileHandle) {
        if (FReport)
            return FReport->FileName;
        LogMessage(llWarning, "file not loaded.");
        return {};
    }
    return WidenFileName(FFileHandle->url ? FFileHandle->url : "");
}

std::string TCustomAVProbe::FormatName()
{
    if (!FFileHandle) {
        if (FReport)
            return FReport->FormatName;
        LogMessage(llWarning, "file not loaded.");
        return {};
    }
    return FFileHandle->iformat && FFileHandle->iformat->name ? FFileHandle->iformat->name : "";
}

std::string TCustomAVProbe::FormatLongName()
{
    if (!FFileHandle) {
        if (FReport)
            return FReport->FormatLongName;
        LogMessage(llWarning, "file not loaded.");
        return {};
    }
    return FFileHandle->iformat && FFileHandle->iformat->long_name ? FFileHandle->iformat->long_name : "";
}

TFileStreamInfo TCustomAVProbe::FileStreamInfo()
{
    TFileStreamInfo info;
    if (!FFileHandle) {
        if (FReport)
            return FReport->FileInfo;
        LogMessage(llWarning, "file not loaded.");
        return info;
    }
    const AVFormatContext* ic = FFileHandle;
    const AVDictionary* tags = ic->metadata;
    // -1 marks an unset time, yet a real start may be negative too, so FileInfoText tests the
    // context's own start time instead of this field.
    info.StartTime = ic->start_time == AV_NOPTS_VALUE ? -1 : ic->start_time;
    info.Duration = ic->duration == AV_NOPTS_VALUE ? -1 : ic->duration;
    // The library's rate is 64 bits wide; 3000000000 is held at 2147483647 rather than wrapping to
    // a negative number.
    info.BitRate = static_cast<int>(std::min<int64_t>(ic->bit_rate, INT32_MAX));
    info.TimeStamp = 0;
    const std::string created = MetadataValue(tags, "creation_time", "");
    // The parsed time is in microseconds and is kept in whole seconds. A missing or unreadable
    // creation time leaves TimeStamp at 0, which FileInfoText takes as none.
    int64_t createdUs = 0;
    if (!created.empty() && ff::av_parse_time(&createdUs, created.c_str(), 0) >= 0)
        info.TimeStamp = createdUs / 1000000;
    // "date" is preferred to "year", and the -1 for text without a number becomes 0.
    info.Year = std::max(0, LeadingInteger(MetadataValue(tags, "date", MetadataValue(tags, "year", ""))));
    info.Track = std::max(0, LeadingInteger(MetadataValue(tags, "track", "")));
    info.Title = MetadataValue(tags, "title", "");
    info.Author = MetadataValue(tags, "artist", MetadataValue(tags, "author", ""));
    info.Copyright = MetadataValue(tags, "copyright", "");
    info.Comment = MetadataValue(tags, "comment", "");
    info.Album = MetadataValue(tags, "album", "");
    info.Genre = MetadataValue(tags, "genre", "");
    return info;
}

// Turns a requested index into a checked one for the three stream questions, or logs why not and
// returns -1. A negative request means the first stream of the kind: with audio at 1 and 2, -1
// becomes 1.
int TCustomAVProbe::StreamOfType(int AStreamIndex, AVMediaType AType)
{
    // Indexed by AVMediaType, whose values run from video at 0 to subtitle at 3, so the order must
    // stay and AType must be one of these four.
    static const char* const KindNames[] = {"video", "audio", "data", "subtitle"};
    const char* kind = KindNames[AType];
    if (!FFileHandle && !FReport) {
        LogMessage(llWarning, "file not loaded.");
        return -1;
    }
    if (AStreamIndex < 0) {
        AStreamIndex = AType == AVMEDIA_TYPE_AUDIO   ? FFirstAudioStreamIndex
                       : AType == AVMEDIA_TYPE_VIDEO ? FFirstVideoStreamIndex
                                                     : FFirstSubtitleStreamIndex;
        if (AStreamIndex < 0) {
            LogMessage(llError, Format("no %s stream.", kind));
            return -1;
        }
    } else if (AStreamIndex >= FStreamCount) {
        LogMessage(llError, Format("stream index #%d is invalid.", AStreamIndex));
        return -1;
    }
    if (StreamType(AStreamIndex) != AType) {
        LogMessage(llError, Format("stream #%d is not %s stream.", AStreamIndex, kind));
        return -1;
    }
    return AStreamIndex;
}

AVStream* TCustomAVProbe::UsableStream(int AStreamIndex)
{
    // Needs the open context and an index already checked by StreamOfType.
    AVStream* st = FFileHandle->streams[AStreamIndex];
    // A time base with a zero denominator cannot rescale: repaired in the stream record, for good.
    if (st->time_base.den == 0)
        st->time_base.den = st->time_base.num;
    // Reached with 0 when the numerator was 0 as well: 5/0 has become 5/5 by now, while 0/0 ends
    // as 0/1.
    if (st->time_base.den == 0)
        st->time_base.den = 1;
    return st;
}

// What audio and video streams tell alike: language, codec, times and bit rate.
static void FillTimedStreamInfo(TTimedStreamInfo& info, const AVStream* st)
{
    const AVCodecParameters* par = st->codecpar;
    info.Language = MetadataValue(st->metadata, "language", "");
    info.CodecName = CodecDescription(par, false);
    // The plain times stay in stream units and may hold AV_NOPTS_VALUE; the scaled ones are
    // microseconds, or -1 when unset. With a time base of 1/90000, 90000 becomes 1000000. The
    // caller repairs the time base through UsableStream first.
    info.StartTime = st->start_time;
    info.StartTimeScaled = ScaledTime(st->start_time, st->time_base);
    info.Duration = st->duration;
    info.DurationScaled = ScaledTime(st->duration, st->time_base);
    info.BitRate = static_cast<int>(std::min<int64_t>(par->bit_rate, INT32_MAX));
}

TAudioStreamInfo TCustomAVProbe::AudioStreamInfo(int AStreamIndex)
{
    TAudioStreamInfo info;
    const int index = StreamOfType(AStreamIndex, AVMEDIA_TYPE_AUDIO);
    if (index < 0)
        return info;
    // The index is valid for the report too, because FStreamCount was taken from its stream list.
    if (!FFileHandle)
        return FReport->Streams[size_t(index)].Audio;
    const AVStream* st = UsableStream(index);
    const AVCodecParameters* par = st->codecpar;
    FillTimedStreamInfo(info, st);
    info.Channels = par->ch_layout.nb_channels;
    info.SampleRate = par->sample_rate;
    info.SampleFormat = static_cast<AVSampleFormat>(par->format);
    return info;
}

TVideoStreamInfo TCustomAVProbe::VideoStreamInfo(int AStreamIndex)
{
    TVideoStreamInfo info;
    const int index = StreamOfType(AStreamIndex, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return info;
    if (!FFileHandle)
        return FReport->Streams[size_t(index)].Video;
    AVStream* st = UsableStream(index);
    const AVCodecParameters* par = st->codecpar;
    FillTimedStreamInfo(info, st);
    info.Height = par->height;
    info.Width = par->width;
    // The ratio in the codec parameters wins; the library is asked to guess only when that is
    // unset. For 720x576 with 16:15 pixels the picture's ratio comes to 1.333.
    AVRational sar = par->sample_aspect_ratio;
    if (sar.num == 0)
        sar = ff::av_guess_sample_aspect_ratio(FFileHandle, st, nullptr);
    // No ratio, no height or no denominator: 0 rather than a value that is not a number.
    info.AspectRatio = sar.num == 0 || sar.den == 0 || par->height == 0
                           ? 0.0f
                           : static_cast<float>(par->width * (static_cast<double>(sar.num) / sar.den) / par->height);
    info.PixFmt = static_cast<AVPixelFormat>(par->format);
    info.FrameRate = st->r_frame_rate;
    return info;
}

TSubtitleStreamInfo TCustomAVProbe::SubtitleStreamInfo(int AStreamIndex)
{
    TSubtitleStreamInfo info;
    const int index = StreamOfType(AStreamIndex, AVMEDIA_TYPE_SUBTITLE);
    if (index < 0)
        return info;
    if (!FFileHandle)
        return FReport->Streams[size_t(index)].Subtitle;
    // No time is read for subtitles, so the time base needs no repair here.
    const AVStream* st = FFileHandle->streams[index];
    info.Language = MetadataValue(st->metadata, "language", "");
    info.CodecName = CodecDescription(st->codecpar, false);
    return info;
}

// The three "first" questions pass -1, which StreamOfType resolves; a file without such a stream
// logs an error and yields the default record.
TAudioStreamInfo TCustomAVProbe::FirstAudioStreamInfo()
{
    return AudioStreamInfo(-1);
}

TVideoStreamInfo TCustomAVProbe::FirstVideoStreamInfo()
{
    return VideoStreamInfo(-1);
}

TSubtitleStreamInfo TCustomAVProbe::FirstSubtitleStreamInfo()
{
    return SubtitleStreamInfo(-1);
}

void TCustomAVProbe::AddMetadataLines(std::vector<std::string>& ALines, const AVDictionary* AMetadata,
                                      const std::string& APrefix)
{
    if (!AMetadata)
        return;
    // A block that would hold only the language is left out.
    if (ff::av_dict_count(AMetadata) == 1 && ff::av_dict_get(AMetadata, "language", nullptr, 0))
        return;
    ALines.push_back(APrefix + "Metadata:");
    const AVDictionaryEntry* tag = nullptr;
    // Each call continues after the entry passed in, starting from null, until no entry is left.
    while ((tag = ff::av_dict_get(AMetadata, "", tag, AV_DICT_IGNORE_SUFFIX))) {
        // The language is left out here; for a stream, AddStreamLine has already put it in the
        // stream's own line.
        if (std::string(tag->key) == "language")
            continue;
        ALines.push_back(Format("%s  %-16s: %s", APrefix, ID3TagName(tag->key), tag->value ? tag->value : ""));
    }
}

// Writes one stream's line, then its display matrix and tags where it has them. It reads the open
// context directly, so a report cannot serve it.
void TCustomAVProbe::AddStreamLine(std::vector<std::string>& ALines, int AStreamIndex)
{
    const AVStream* st = FFileHandle->streams[AStreamIndex];
    const AVCodecParameters* par = st->codecpar;
    std::string line = Format("Stream #%d", AStreamIndex);
    // Ids are shown just for formats that mark them as meaningful; an id of 256 appears as
    // [0x100].
    if (FFileHandle->iformat && (FFileHandle->iformat->flags & AVFMT_SHOW_IDS))
        line += "[0x" + LowerCase(IntToHex(st->id, 1)) + "]";
    const std::string language = MetadataValue(st->metadata, "language", "");
    if (!language.empty())
        line += "(" + language + ")";
    // The gcd is 0 when both parts are 0, and dividing by it would fail. A time base of 2/50 is
    // shown as 1/25.
    int divisor = std::gcd(st->time_base.num, st->time_base.den);
    if (divisor == 0)
        divisor = 1;
    line += Format(", %d/%d", st->time_base.num / divisor, st->time_base.den / divisor);

    // Starts out zeroed, so the line simply has no description when the temporary codec context
    // cannot be made or filled.
    char description[256] = {};
    if (TCodecContextPtr context{ff::avcodec_alloc_context3(nullptr)})
        if (ff::avcodec_parameters_to_context(context.get(), par) >= 0)
            ff::avcodec_string(description, sizeof description, context.get(), 0);
    line += std::string(": ") + description;

    const AVRational sar = st->sample_aspect_ratio;
    // Cross-multiplying in 64 bits compares the ratios without dividing, so 16:15 and 32:30 count
    // as equal. The stream's ratio is added only where it differs from the codec's.
    if (sar.num != 0 && int64_t(sar.num) * par->sample_aspect_ratio.den != int64_t(par->sample_aspect_ratio.num) * sar.den) {
        AVRational dar{0, 1};
        // The display ratio is the picture's size times the pixel ratio, reduced: 720x576 at 16:15
        // gives 11520:8640, or 4:3.
        ff::av_reduce(&dar.num, &dar.den, int64_t(par->width) * sar.num, int64_t(par->height) * sar.den, 1024 * 1024);
        line = Format("%s, PAR %d:%d DAR %d:%d", line, sar.num, sar.den, dar.num, dar.den);
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        const AVRational codecTimeBase = ff::av_stream_get_codec_timebase(st);
        // Time bases are turned over to become rates, 1/90000 giving "90k tbn". A rate with a zero
        // on either side is skipped, which also avoids a division by zero.
        const struct {
            AVRational Rate;
            const char* Unit;
        } rates[] = {
            {st->avg_frame_rate, "fps"},
            {st->r_frame_rate, "tbr"},
            {{st->time_base.den, st->time_base.num}, "tbn"},
            {{codecTimeBase.den, codecTimeBase.num}, "tbc"},
        };
        for (const auto& rate : rates)
            if (rate.Rate.num != 0 && rate.Rate.den != 0)
                line += RateText(av_q2d(rate.Rate), rate.Unit);
    }
    if (st->start_time != AV_NOPTS_VALUE)
        line += ", StartTime: " + SecondsText(ScaledTime(st->start_time, st->time_base));
    if (st->duration == AV_NOPTS_VALUE)
        line += ", Duration: N/A";
    else
        line += ", Duration: " + DurationToText(ScaledTime(st->duration, st->time_base));
    ALines.push_back(line);
    // A picture stored on its side (a phone's portrait clip) shows as its display matrix turns it.
    if (const TPictureTurn turn = StreamTurn(st); turn.Turned())
        ALines.push_back(Format("  Display matrix: %s, shown %dx%d", TurnText(turn),
                                turn.ShownWidth(par->width, par->height), turn.ShownHeight(par->width, par->height)));
    AddMetadataLines(ALines, st->metadata, "  ");
}

// Builds the whole report text from the open context, or returns the text stored in the report.
// Streams are listed under their programs first, then those that belong to none.
std::string TCustomAVProbe::FileInfoText()
{
    if (!FFileHandle) {
        if (FReport)
            return FReport->InfoText;
        LogMessage(llWarning, "file not loaded.");
        return {};
    }
    std::vector<std::string> lines;
    // Marks the streams printed under a program so the last loop does not repeat them. A stream
    // shared by two programs still appears under each.
    std::vector<bool> shown(FStreamCount, false);
    lines.push_back("File Name: " + FileName());
    lines.push_back("Format Name: " + FormatName());
    lines.push_back("Format Long Name: " + FormatLongName());
    lines.push_back("File Size: " + SizeToText(FFileSize));
    const TFileStreamInfo info = FileStreamInfo();
    lines.push_back("Duration: " + (info.Duration >= 0 ? DurationToText(info.Duration) : std::string("N/A")));
    // A file's start may lie before zero (sound that starts before the pictures, stamps past their wrap).
    if (FFileHandle->start_time != AV_NOPTS_VALUE)
        lines.push_back("StartTime: " + SecondsText(FFileHandle->start_time));
    // Rates are cut to whole kilobits: 128500 is shown as 128 kb/s.
    lines.push_back(info.BitRate >= 1 ? Format("Bit Rate: %d kb/s", info.BitRate / 1000) : "Bit Rate: N/A");
    if (info.TimeStamp > 0)
        lines.push_back("Time Stamp: " +
                        DateTimeToText("yyyy-mm-dd hh:nn:ss", UnixToLocalDateTime(info.TimeStamp)));
    AddMetadataLines(lines, FFileHandle->metadata, "");

    for (unsigned p = 0; p < FFileHandle->nb_programs; ++p) {
        const AVProgram* program = FFileHandle->programs[p];
        lines.push_back(Format("Program %d %s@%s", program->id,
                               ProgramTag(program->metadata, "service_provider", "provider_name"),
                               ProgramTag(program->metadata, "service_name", "name")));
        AddMetadataLines(lines, program->metadata, "  ");
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
            // A program may name a stream number beyond the cached count; skipping it keeps the
            // accesses to the stream list and to shown within bounds.
            const unsigned index = program->stream_index[k];
            if (index >= static_cast<unsigned>(FStreamCount))
                continue;
            AddStreamLine(lines, static_cast<int>(index));
            shown[index] = true;
        }
    }
    for (int i = 0; i < FStreamCount; ++i)
        if (!shown[i])
            AddStreamLine(lines, i);

    std::string text;
    // Each line, the last included, ends in CR LF.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}
