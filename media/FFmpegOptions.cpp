// FFmpeg: the converter's option vocabulary (ParseOption) and the option setters.
#include "FFmpeg.h"

#include "FFmpegLoader.h"
#include "MyUtils.h"
#include "SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

// Only the exact text "0" switches a flag off; an empty value, "false" or "00" switches it on.
bool FlagValue(const std::string& AValue)
{
    return AValue != "0";
}

// The number at the start of AText read like the C library's strtol (base 0); APos moves past it.
long ReadLong(const std::string& AText, size_t& APos)
{
    const char* start = AText.c_str() + APos;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. Without digits the
    // result is 0 and APos stays where it was.
    long v = std::strtol(start, &end, 0);
    APos += size_t(end - start);
    return v;
}

// Skips one character when any is left.
void SkipOne(const std::string& AText, size_t& APos)
{
    if (APos < AText.size())
        ++APos;
}

}  // namespace

// The converter's own options, by name (a row may name several): what each does with its value V, given
// the converter F and the option's name N. Any other name is a library option (SetLibOption).
#define FF_OPTION(ANames, ...)                                                                                         \
    {                                                                                                                  \
        ANames, []([[maybe_unused]] TCustomFFmpeg& F, [[maybe_unused]] const std::string& N,                           \
                   [[maybe_unused]] const std::string& V) { __VA_ARGS__; }                                             \
    }
// Each handler is a lambda without captures, so it reaches the converter only through F. Names
// sharing a row are told apart by N where it matters, as with "b vb ab", where N is passed on as
// the library option's name. Some rows never look at V: "copyts" and "xerror" set their flag
// whatever the value. "timestamp" turns microseconds into whole seconds, rounded to nearest:
// 1600000 becomes 2.
const TCustomFFmpeg::TOptionRow TCustomFFmpeg::FOptionRows[] = {
    FF_OPTION("L h version formats codecs bsfs protocols filters i y benchmark",
              F.Log(llInfo, "Do nothing: option - " + N)),
    FF_OPTION("threads", F.Raise("TODO: option - " + N)),
    FF_OPTION("padtop padbottom padleft padright padcolor", F.Raise("Please use vfilters=pad")),
    FF_OPTION("timelimit", F.Log(llWarning, "Warning: -timelimit not implemented on Windows")),
    FF_OPTION("loglevel", GetFFLogger()->OptLogLevel(V)),
    FF_OPTION("v", F.SetVerbose(StrToInt(V))),
    FF_OPTION("f", F.SetFormat(V)),
    FF_OPTION("map", F.AddStreamMap(V)),
    FF_OPTION("map_meta_data", F.AddMetadataMap(V)),
    FF_OPTION("t", F.SetRecordingTime(F.ParseTime(N, V, true))),
    FF_OPTION("fs", F.FOptions.Flimit_filesize = StrToInt64(V)),
    FF_OPTION("ss", F.FOptions.Fstart_time = F.ParseTime(N, V, true)),
    FF_OPTION("itsoffset", F.FOptions.Finput_ts_offset = F.ParseTime(N, V, true)),
    FF_OPTION("itsscale", F.SetInputTsScale(V)),
    FF_OPTION("timestamp", F.FOptions.Frecording_timestamp = std::llrint(double(F.ParseTime(N, V, false)) / 1000000.0)),
    FF_OPTION("metadata", F.AddMetadataOption(V)),
    FF_OPTION("dframes", F.FOptions.Fmax_frames[AVMEDIA_TYPE_DATA] = StrToInt(V)),
    FF_OPTION("dump", F.FOptions.Fdo_pkt_dump = FlagValue(V)),
    FF_OPTION("hex", F.FOptions.Fdo_hex_dump = FlagValue(V)),
    FF_OPTION("re", F.FOptions.Frate_emu = FlagValue(V)),
    FF_OPTION("loop_input", F.FOptions.Floop_input = FlagValue(V)),
    FF_OPTION("loop_output", F.FOptions.Floop_output = StrToInt(V)),
    FF_OPTION("target", F.SetTarget(V)),
    FF_OPTION("vsync", F.FOptions.Fvideo_sync_method = StrToInt(V)),
    FF_OPTION("async", F.FOptions.Faudio_sync_method = StrToInt(V)),
    FF_OPTION("adrift_threshold", F.FOptions.Faudio_drift_threshold = float(StrToFloat(V))),
    FF_OPTION("vglobal", F.FOptions.Fvideo_global_header = StrToInt(V)),
    FF_OPTION("copyts", F.FOptions.Fcopy_ts = true),
    FF_OPTION("shortest", F.FOptions.Fopt_shortest = FlagValue(V)),
    FF_OPTION("dts_delta_threshold", F.FOptions.Fdts_delta_threshold = float(StrToFloat(V))),
    FF_OPTION("programid", F.FOptions.Fopt_programid = StrToInt(V)),
    FF_OPTION("xerror", F.FOptions.Fexit_on_error = true),
    FF_OPTION("copyinkf", F.FOptions.Fcopy_initial_nonkeyframes = StrToInt(V)),
    FF_OPTION("b vb ab", F.SetBitrate(N, V)),
    FF_OPTION("vframes", F.FOptions.Fmax_frames[AVMEDIA_TYPE_VIDEO] = StrToInt(V)),
    FF_OPTION("r", F.SetFrameRate(V)),
    FF_OPTION("s", F.SetFrameSize(V)),
    FF_OPTION("aspect", F.SetAspectRatio(V)),
    FF_OPTION("pix_fmt", F.SetPixelFormat(V)),
    FF_OPTION("croptop", F.SetCropTop(StrToInt(V))),
    FF_OPTION("cropbottom", F.SetCropBottom(StrToInt(V))),
    FF_OPTION("cropleft", F.SetCropLeft(StrToInt(V))),
    FF_OPTION("cropright", F.SetCropRight(StrToInt(V))),
    FF_OPTION("intra", F.FOptions.Fintra_only = FlagValue(V)),
    FF_OPTION("vn", F.FOptions.Fvideo_disable = FlagValue(V)),
    FF_OPTION("vdt", F.FOptions.Fvideo_discard = StrToInt(V)),
    FF_OPTION("qscale", F.SetQScale(StrToFloat(V))),
    FF_OPTION("rc_override", F.SetRcOverride(V)),
    FF_OPTION("vcodec", F.SetVideoCodec(V)),
    // The 5.1 libraries have neither a motion-estimation threshold nor "same quality": the values are
    // checked and then dropped with a note.
    FF_OPTION("me_threshold", StrToInt(V);
              F.Log(llInfo, "Option " + N + " is not supported by the media libraries and is ignored")),
    FF_OPTION("sameq", F.Log(llInfo, "Option " + N + " is not supported by the media libraries and is ignored")),
    FF_OPTION("pass", F.SetPass(StrToInt(V))),
    FF_OPTION("passlogfile", F.FOptions.Fpass_logfilename_prefix = V),
    FF_OPTION("deinterlace", F.FOptions.Fdo_deinterlace = FlagValue(V)),
    FF_OPTION("psnr", F.FOptions.Fdo_psnr = FlagValue(V)),
    FF_OPTION("vstats", F.SetVstats(true)),
    FF_OPTION("vstats_file", F.SetVstatsFile(V)),
    FF_OPTION("vhook", F.AddVideoHook(V)),
    FF_OPTION("vfilters vf", F.SetVideoFilters(V)),
    FF_OPTION("intra_matrix", F.SetIntraMatrix(V)),
    FF_OPTION("inter_matrix", F.SetInterMatrix(V)),
    FF_OPTION("top", F.SetTopFieldFirst(StrToInt(V))),
    FF_OPTION("dc", F.FOptions.Fintra_dc_precision = StrToInt(V)),
    FF_OPTION("vtag", F.SetVideoTag(V)),
    FF_OPTION("newvideo", F.OptNewVideoStream()),
    FF_OPTION("vlang", F.FOptions.Fvideo_language = V),
    FF_OPTION("qphist", F.FOptions.Fqp_hist = FlagValue(V)),
    FF_OPTION("force_fps", F.FOptions.Fforce_fps = FlagValue(V)),
    FF_OPTION("streamid", F.OptStreamId(N, V)),
    FF_OPTION("aframes", F.FOptions.Fmax_frames[AVMEDIA_TYPE_AUDIO] = StrToInt(V)),
    FF_OPTION("aq", F.FOptions.Faudio_qscale = float(StrToFloat(V))),
    FF_OPTION("ar", F.SetAudioSampleRate(StrToInt(V))),
    FF_OPTION("ac", F.SetAudioChannels(StrToInt(V))),
    FF_OPTION("an", F.FOptions.Faudio_disable = FlagValue(V)),
    FF_OPTION("acodec", F.SetAudioCodec(V)),
    FF_OPTION("atag", F.SetAudioTag(V)),
    FF_OPTION("vol", F.FOptions.Faudio_volume = StrToInt(V)),
    FF_OPTION("newaudio", F.OptNewAudioStream()),
    FF_OPTION("alang", F.FOptions.Faudio_language = V),
    FF_OPTION("sample_fmt", F.SetSampleFormat(V)),
    FF_OPTION("sn", F.FOptions.Fsubtitle_disable = FlagValue(V)),
    FF_OPTION("scodec", F.SetSubtitleCodec(V)),
    FF_OPTION("newsubtitle", F.OptNewSubtitleStream()),
    FF_OPTION("slang", F.FOptions.Fsubtitle_language = V),
    FF_OPTION("stag", F.SetSubtitleTag(V)),
    FF_OPTION("vc", F.SetVideoChannel(StrToInt(V))),
    FF_OPTION("tvstd", F.SetVideoStandard(V)),
    FF_OPTION("isync", F.FOptions.Finput_sync = FlagValue(V)),
    FF_OPTION("muxdelay", F.FOptions.Fmux_max_delay = float(StrToFloat(V))),
    FF_OPTION("muxpreload", F.FOptions.Fmux_preload = float(StrToFloat(V))),
    FF_OPTION("absf vbsf sbsf", F.AddBitstreamFilter(N, V)),
    FF_OPTION("apre vpre spre fpre", F.ApplyPreset(N, V)),
};
#undef FF_OPTION

void TCustomFFmpeg::ParseOption(const std::string& AName, const std::string& AValue)
{
    // Built once, on the first call. The keys are views into the rows' names, so those strings
    // must live as long as the table does.
    static const std::unordered_map<std::string_view, TOptionHandler> table = [] {
        std::unordered_map<std::string_view, TOptionHandler> t;
        for (const TOptionRow& row : FOptionRows)
            for (std::string_view names = row.Names; !names.empty();) {
                // Splits the row's names at single spaces: "b vb ab" yields "b", then "vb", then
                // "ab". For the last name find returns npos, substr takes the whole rest, and the
                // empty remainder ends the loop.
                const size_t space = names.find(' ');
                t[names.substr(0, space)] = row.Handler;
                names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
            }
        return t;
    }();
    auto it = table.find(AName);
    if (it != table.end())
        it->second(*this, AName, AValue);
    else
        SetLibOption(AName, AValue);
}

void TCustomFFmpeg::SetFormat(const std::string& AValue)
{
    // An empty value means "not given" and leaves the earlier choice in place; most setters below
    // follow the same rule.
    if (AValue.empty())
        return;
    std::string name = AValue;
    // The old name is mapped to image2 before it is stored, and the compatibility flag keeps the
    // fact that pgmyuv was asked for.
    if (name == "pgmyuv") {
        name = "image2";
        FOptions.Fpgmyuv_compatibility_hack = 1;
        Log(llInfo, "pgmyuv format is deprecated, use image2");
    }
    FOptions.Flast_asked_format = name;
}

bool TCustomFFmpeg::SetLibOption(const std::string& AName, const std::string& AValue)
{
    // The leading :: picks the free function; without it the call would find this member again.
    return ::SetLibOption(FLibOptions, AName, AValue);
}

bool TCustomFFmpeg::SetLibOptionInt(const std::string& AName, int AValue)
{
    // The option store takes text, so 5 is recorded as "5" and parsed like a typed value.
    return SetLibOption(AName, std::to_string(AValue));
}

bool TCustomFFmpeg::SetBitrate(const std::string& AName, const std::string& AValue)
{
    if (AName.empty() || AValue.empty())
        return false;
    // The option is recorded first; the check below can only add a warning and never undoes it or
    // changes the result.
    if (!SetLibOption(AName, AValue))
        return false;
    // The bit rate now held for the type, read back through a throw-away codec context.
    int64_t rate = 0;
    // The codec context's own parser understands suffixes: "64k" gives 64000 and no warning, while
    // "64" gives 64 and warns. The option is read as "b" whatever AName is, since only the number
    // matters here. A value the parser refuses leaves the rate at 0 and warns as well.
    if (TCodecContextPtr ctx{ff::avcodec_alloc_context3(nullptr)})
        if (ff::av_opt_set(ctx.get(), "b", AValue.c_str(), 0) >= 0)
            rate = ctx->bit_rate;
    if (rate < 1000)
        Log(llWarning, "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
    return true;
}

void TCustomFFmpeg::SetFrameRate(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // Parsed into a local first, so a refused text leaves the options as they were. The parser
    // takes numbers, fractions and names: "ntsc" becomes 30000/1001.
    AVRational rate{0, 0};
    if (ff::av_parse_video_rate(&rate, AValue.c_str()) < 0)
        Raise("Incorrect frame rate");
    FOptions.Fframe_rate = rate;
    FOptions.Fframe_rate_from_input = false;
}

void TCustomFFmpeg::SetFrameSize(const std::string& AValue)
{
    if (AValue.empty())
        return;
    int w = 0, h = 0;
    if (ff::av_parse_video_size(&w, &h, AValue.c_str()) < 0)
        Raise("Incorrect frame size");
    // SetCrop takes its bands off these two fields, so a size set after a crop overwrites the
    // reduced one. The order is size first, then crop.
    FOptions.Fframe_width = w;
    FOptions.Fframe_height = h;
    FOptions.Fframe_size_from_input = false;
}

void TCustomFFmpeg::SetAspectRatio(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // Stays 0 unless a usable ratio is found, so every malformed text ends in the one check below.
    // "16:9" gives 1.777..., while "16:" has a second part of 0, skips the division and is
    // refused.
    double ratio = 0;
    size_t colon = AValue.find(':');
    if (colon != std::string::npos) {
        int x = StrToIntDef(AValue.substr(0, colon), 0);
        int y = StrToIntDef(AValue.substr(colon + 1), 0);
        if (y > 0)
            ratio = double(x) / y;
    } else {
        double v = 0;
        if (TryStrToFloat(AValue, v))
            ratio = v;
    }
    // A ratio of 0 or below (and one that is not a number) describes no picture.
    if (!(ratio > 0))
        Raise("Incorrect aspect ratio specification.");
    FOptions.Fframe_aspect_ratio = float(ratio);
    FOptions.Fframe_aspect_from_input = false;
}

void TCustomFFmpeg::SetCrop(int AValue, bool AVertical, int& ABand)
{
    if (AValue <= 0)
        return;
    // A reference, so the subtraction at the end shrinks the stored frame size itself. Opposite
    // bands share one dimension, and the second is tested against what the first has left: with a
    // height of 480, a top band of 10 leaves 470, and a bottom band of 470 is then refused. At
    // least one row or column remains.
    int& size = AVertical ? FOptions.Fframe_height : FOptions.Fframe_width;
    if (AValue >= size)
        Raise(std::string(AVertical ? "Vertical" : "Horizontal") +
              " crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
              "second.");
    Log(llWarning, "CropXXX is deprecated in favor of the crop avfilter");
    // Reached only after the range test, so band and size change together or not at all.
    ABand = AValue;
    size -= AValue;
}

void TCustomFFmpeg::SetCropTop(int AValue) { SetCrop(AValue, true, FOptions.Fframe_topBand); }
void TCustomFFmpeg::SetCropBottom(int AValue) { SetCrop(AValue, true, FOptions.Fframe_bottomBand); }
void TCustomFFmpeg::SetCropLeft(int AValue) { SetCrop(AValue, false, FOptions.Fframe_leftBand); }
void TCustomFFmpeg::SetCropRight(int AValue) { SetCrop(AValue, false, FOptions.Fframe_rightBand); }

void TCustomFFmpeg::ListPixelFormats()
{
    char buf[128];
    // For AV_PIX_FMT_NONE the library writes the column headings instead of a format.
    Log(llInfo, Trim(ff::av_get_pix_fmt_string(buf, sizeof(buf), AV_PIX_FMT_NONE)));
    // Descriptors are numbered without gaps from 0, so the first null one marks the end of the
    // list.
    for (int fmt = 0; ff::av_pix_fmt_desc_get(AVPixelFormat(fmt)); ++fmt)
        Log(llInfo, Trim(ff::av_get_pix_fmt_string(buf, sizeof(buf), AVPixelFormat(fmt))));
}

void TCustomFFmpeg::ListSampleFormats()
{
    char buf[128];
    // Starts at -1, for which the library writes the heading line; the formats themselves begin at
    // 0.
    for (int fmt = -1; fmt < AV_SAMPLE_FMT_NB; ++fmt)
        Log(llInfo, Trim(ff::av_get_sample_fmt_string(buf, sizeof(buf), AVSampleFormat(fmt))));
}

void TCustomFFmpeg::SetPixelFormat(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // "list" is a request for output and not a format: it logs the known names and leaves the
    // options untouched.
    if (AValue == "list") {
        ListPixelFormats();
        return;
    }
    FOptions.Fframe_pix_fmt = ff::av_get_pix_fmt(AValue.c_str());
    FOptions.Fframe_pix_fmt_from_input = false;
    if (FOptions.Fframe_pix_fmt == AV_PIX_FMT_NONE)
        Raise("Unknown pixel format requested: " + AValue);
}

void TCustomFFmpeg::SetSampleFormat(const std::string& AValue)
{
    if (AValue.empty())
        return;
    if (AValue == "list") {
        ListSampleFormats();
        return;
    }
    FOptions.Faudio_sample_fmt = ff::av_get_sample_fmt(AValue.c_str());
    FOptions.Faudio_sample_fmt_from_input = false;
}

void TCustomFFmpeg::AddMetadataOption(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // Splits at the first '=', so "title=a=b" gives the key "title" and the value "a=b". "title="
    // is accepted with an empty value.
    size_t eq = AValue.find('=');
    if (eq == std::string::npos)
        Raise("Missing =");
    Fmetadata.push_back({AValue.substr(0, eq), AValue.substr(eq + 1)});
}

void TCustomFFmpeg::AddMetadata(const std::string& AKey, const std::string& AValue)
{
    // Takes key and value already apart, so here a key may contain '='. Entries are appended, and
    // an earlier one with the same key stays in the list.
    Fmetadata.push_back({AKey, AValue});
}

void TCustomFFmpeg::SetQScale(double AValue)
{
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
    if (!(AValue > 0 && AValue <= 255))
        Raise("qscale must be > 0.0 and <= 255");
    FOptions.Fvideo_qscale = float(AValue);
}

// Shared by the video, audio and subtitle setters. "copy" is no codec name: it empties the name
// and sets the stream copy flag. Other names are stored unchecked; looking them up is the work of
// FindCodecId.
void TCustomFFmpeg::SetCodecName(std::string& AName, int& ACopy, const std::string& AValue)
{
    if (AValue.empty())
        return;
    AName.clear();
    if (AValue == "copy")
        ACopy = 1;
    else
        AName = AValue;
}

void TCustomFFmpeg::SetVideoCodec(const std::string& AValue)
{
    SetCodecName(FOptions.Fvideo_codec_name, FOptions.Fvideo_stream_copy, AValue);
}
void TCustomFFmpeg::SetAudioCodec(const std::string& AValue)
{
    SetCodecName(FOptions.Faudio_codec_name, FOptions.Faudio_stream_copy, AValue);
}
void TCustomFFmpeg::SetSubtitleCodec(const std::string& AValue)
{
    SetCodecName(FOptions.Fsubtitle_codec_name, FOptions.Fsubtitle_stream_copy, AValue);
}

uint32_t TCustomFFmpeg::PackTag(const std::string& AValue, const char* AWhat)
{
    // Counts characters, and four characters take at least four bytes, so the indexes below stay
    // inside the string.
    if (Utf8Length(AValue) != 4)
        throw EAssertionFailed(std::string(AWhat) + " tag parameter must be 4 chars");
    // The first character goes into the lowest byte, the order of FFmpeg's MKTAG: "DIVX" becomes
    // 0x58564944.
    return uint32_t(uint8_t(AValue[0])) | uint32_t(uint8_t(AValue[1])) << 8 | uint32_t(uint8_t(AValue[2])) << 16 |
           uint32_t(uint8_t(AValue[3])) << 24;
}

void TCustomFFmpeg::SetVideoTag(const std::string& AValue)
{
    if (!AValue.empty())
        FOptions.Fvideo_codec_tag = PackTag(AValue, "video");
}

void TCustomFFmpeg::SetAudioTag(const std::string& AValue)
{
    if (!AValue.empty())
        FOptions.Faudio_codec_tag = PackTag(AValue, "audio");
}

void TCustomFFmpeg::SetSubtitleTag(const std::string& AValue)
{
    if (!AValue.empty())
        FOptions.Fsubtitle_codec_tag = PackTag(AValue, "subtitle");
}

// Unlike the setters that skip an empty value, this one stores it, which removes an earlier filter
// chain.
void TCustomFFmpeg::SetVideoFilters(const std::string& AValue) { FOptions.Fvfilters = AValue; }

void TCustomFFmpeg::AddVideoHook(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // A '|' anywhere makes it the only separator, so the words may then contain spaces: "hook|a b"
    // gives "hook" and "a b", while "hook a b" gives three words.
    const char sep = AValue.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < AValue.size()) {
        size_t next = AValue.find(sep, pos);
        if (next == std::string::npos)
            next = AValue.size();
        // Skips the empty piece between two neighbouring separators or at the start of the text.
        if (next > pos)
            words.push_back(AValue.substr(pos, next - pos));
        pos = next + 1;
    }
    // The word list holds at most 63 words and its empty end entry.
    if (words.empty() || words.size() > 63 || !AddFrameHook(words))
        Raise("Failed to add video hook function: " + AValue);
    // Set only once the hook has been added, so a failed one does not switch hooking on.
    FOptions.Fusing_vhook = true;
}

void TCustomFFmpeg::AddStreamMap(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // Reads "file.stream" with an optional sync pair behind it, with any single character as
    // separator. "0.1" maps stream 1 of file 0 and syncs it to itself; "0.1:0.2" syncs it to
    // stream 2 of file 0.
    TAVStreamMap m{};
    size_t pos = 0;
    m.file_index = int(ReadLong(AValue, pos));
    SkipOne(AValue, pos);
    m.stream_index = int(ReadLong(AValue, pos));
    if (pos < AValue.size()) {
        SkipOne(AValue, pos);
        m.sync_file_index = int(ReadLong(AValue, pos));
        SkipOne(AValue, pos);
        m.sync_stream_index = int(ReadLong(AValue, pos));
    } else {
        m.sync_file_index = m.file_index;
        m.sync_stream_index = m.stream_index;
    }
    FOptions.Fstream_maps.push_back(m);
}

void TCustomFFmpeg::AddMetadataMap(const std::string& AValue)
{
    if (AValue.empty())
        return;
    TAVMetaDataMap m{};
    size_t pos = 0;
    // The output file comes first: "1:0" sets out_file 1 and in_file 0. When the text ends after
    // the first number, in_file reads as 0.
    m.out_file = int(ReadLong(AValue, pos));
    SkipOne(AValue, pos);
    m.in_file = int(ReadLong(AValue, pos));
    FOptions.Fmeta_data_maps.push_back(m);
}

void TCustomFFmpeg::SetInputTsScale(const std::string& AValue)
{
    if (AValue.empty())
        return;
    // The form is "stream:scale": "2:0.5" gives stream 2 the scale 0.5.
    size_t pos = 0;
    long index = ReadLong(AValue, pos);
    SkipOne(AValue, pos);
    double scale = std::strtod(AValue.c_str() + pos, nullptr);
    // Checked before anything is stored, because the index goes straight into a fixed array of
    // MAX_STREAMS entries.
    if (index < 0 || index >= MAX_STREAMS)
        Raise(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
    // The row used is the one after the input files counted so far, so the option has to come
    // before the file it is meant for. Growing the table keeps earlier rows and fills new ones
    // with zeros.
    if (size_t(Fnb_input_files) >= FOptions.Finput_files_ts_scale.size())
        FOptions.Finput_files_ts_scale.resize(Fnb_input_files + 1, std::array<double, MAX_STREAMS>{});
    FOptions.Finput_files_ts_scale[Fnb_input_files][index] = scale;
}

int64_t TCustomFFmpeg::ParseTime(const std::string& AOption, const std::string& AValue, bool AIsDuration)
{
    int64_t t = NO_TIME;
    // The result is in microseconds: as a duration, "90" and "00:01:30" both give 90000000; as a
    // date it counts from 1970. NO_TIME marks "not set" for the setters below, so it is refused as
    // a parsed value.
    if (ff::av_parse_time(&t, AValue.c_str(), AIsDuration) < 0 || t == NO_TIME)
        Raise(Format("Invalid %s specification for %s: %s", AIsDuration ? "duration" : "date", AOption.c_str(),
            AValue.c_str()));
    return t;
}

void TCustomFFmpeg::SetRecordingTime(int64_t AValue)
{
    if (AValue == NO_TIME)
        return;
    FOptions.Frecording_time = AValue;
    // Both fields take the same limit, so a change to one must be made to the other; the "t"
    // option comes through here for that reason.
    FTotalOutputDuration = AValue;
}

void TCustomFFmpeg::SetStartTime(int64_t AValue)
{
    // NO_TIME leaves the earlier start time, so a caller can pass on an unset value without
    // testing it.
    if (AValue != NO_TIME)
        FOptions.Fstart_time = AValue;
}

void TCustomFFmpeg::SetProgramId(int AValue)
{
    // A negative number stands for "no program given" and changes nothing; 0 is accepted.
    if (AValue >= 0)
        FOptions.Fopt_programid = AValue;
}

void TCustomFFmpeg::SetPass(int AValue)
{
    if (AValue != 1 && AValue != 2)
        Raise("pass number can be only 1 or 2");
    FOptions.Fdo_pass = AValue;
}

void TCustomFFmpeg::ParseMatrix(std::vector<uint16_t>& AMatrix, const std::string& AValue)
{
    // Filled apart from AMatrix and moved over only after all 64 coefficients have passed, so an
    // error midway leaves the earlier matrix intact.
    std::vector<uint16_t> matrix(64, 0);
    const char* p = AValue.c_str();
    for (int i = 0; i < 64; ++i) {
        char* end = nullptr;
        // Base 10 here, unlike ReadLong, so "010" is 10. An unmoved end pointer means there was no
        // number at this place.
        long v = std::strtol(p, &end, 10);
        // A coefficient of 0 makes the MPEG encoders divide by zero; above 255 does not fit the tables.
        if (end == p || v < 1 || v > 255)
            Raise(Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
        matrix[i] = uint16_t(v);
        // The last coefficient needs no comma after it, so a full matrix has 63 of them.
        if (i == 63)
            break;
        const char* comma = std::strchr(end, ',');
        if (!comma)
            Raise(Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
        // Relies on Raise not returning, since comma would be null here otherwise.
        p = comma + 1;
    }
    AMatrix = std::move(matrix);
}

void TCustomFFmpeg::SetIntraMatrix(const std::string& AValue)
{
    if (!AValue.empty())
        ParseMatrix(FOptions.Fintra_matrix, AValue);
}

void TCustomFFmpeg::SetInterMatrix(const std::string& AValue)
{
    if (!AValue.empty())
        ParseMatrix(FOptions.Finter_matrix, AValue);
}

void TCustomFFmpeg::SetVstatsFile(const std::string& AValue) { FOptions.Fvstats_filename = AValue; }

void TCustomFFmpeg::SetVstats(bool AValue)
{
    // Cleared first, so passing false also drops a name given through SetVstatsFile.
    FOptions.Fvstats_filename.clear();
    if (!AValue)
        return;
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    char hms[16];
    std::strftime(hms, sizeof(hms), "%H%M%S", &tmv);
    // The time of day makes the name: at 14:05:09 it is vstats_140509.log. The format puts no
    // separator after AppFolder(), so the folder text has to bring its own.
    FOptions.Fvstats_filename = Format("%svstats_%s.log", AppFolder().c_str(), hms);
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& AOpt, const std::string& AValue)
{
    if (AOpt.empty() || AValue.empty() || AValue[0] == '=')
        return;
    // Keeps the part before '='; without one, find returns npos and the whole value is the name.
    std::string name = AValue.substr(0, AValue.find('='));
    if (!ff::av_bsf_get_by_name(name.c_str()))
        Raise("Unknown bitstream filter " + Trim(AValue));
    // The option's first letter picks the list: "vbsf" video, "absf" audio, anything else
    // subtitles. Filters are appended, so they stay in the order given.
    if (AOpt[0] == 'v')
        FOptions.Fvideo_bitstream_filters.push_back(name);
    else if (AOpt[0] == 'a')
        FOptions.Faudio_bitstream_filters.push_back(name);
    else
        FOptions.Fsubtitle_bitstream_filters.push_back(name);
}

// The main thread never waits for a preview step (which may itself wait for the main thread): the next
// preview step of the conversion frees a window that is no longer wanted.
void TCustomFFmpeg::SetPostHooks(TPostHooks AValue)
{
    FPostHooks = AValue;
}

int TCustomFFmpeg::StrictOf(AVMediaType AType)
{
    // The standard compliance the recorded "strict" option gives a codec context of that type.
    int strict = FF_COMPLIANCE_NORMAL;
    // The dictionary belongs to this method and is freed below; the entry found points into it, so
    // its value has to be used before that.
    AVDictionary* opts = CodecOptions(AType, 0);
    if (AVDictionaryEntry* e = ff::av_dict_get(opts, "strict", nullptr, 0)) {
        // The value may be a word, so a scratch context parses it: "experimental" becomes -2. A
        // missing or refused value leaves normal compliance.
        if (TCodecContextPtr ctx{ff::avcodec_alloc_context3(nullptr)})
            if (ff::av_opt_set(ctx.get(), "strict", e->value, 0) >= 0)
                strict = ctx->strict_std_compliance;
    }
    ff::av_dict_free(&opts);
    return strict;
}

bool TCustomFFmpeg::FindCodecId(const std::string& AName, AVMediaType AType, bool AEncoder, int AStrict,
    AVCodecID& AId)
{
    // Set first, so every failure returns with no codec chosen. An empty name gives the same id
    // but counts as success: the caller asked for none in particular.
    AId = AV_CODEC_ID_NONE;
    if (AName.empty())
        return true;
    const char* kind = AEncoder ? "encoder" : "decoder";
    const AVCodec* codec = AEncoder ? ff::avcodec_find_encoder_by_name(AName.c_str())
                                    : ff::avcodec_find_decoder_by_name(AName.c_str());
    if (!codec) {
        FLastErrMsg = Format("Unknown %s '%s'", kind, AName.c_str());
        return false;
    }
    // Names are unique across media types, so an audio encoder can be found under a name given for
    // video; this catches it.
    if (codec->type != AType) {
        FLastErrMsg = Format("Invalid %s type '%s'", kind, AName.c_str());
        return false;
    }
    // Lower numbers are more permissive: the normal 0 is above -2 and refuses an experimental
    // codec, while "strict experimental" gives -2 and lets it pass.
    if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
        FLastErrMsg = Format("%s '%s' is experimental and might produce bad results.\r\n"
                             "Add '-strict experimental' if you want to use it.",
            kind, codec->name);
        // The lookup by id may return the same codec or another experimental one, so the hint is
        // added only when the result is free of that flag.
        const AVCodec* other = AEncoder ? ff::avcodec_find_encoder(codec->id) : ff::avcodec_find_decoder(codec->id);
        if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            FLastErrMsg += Format("\r\nOr use the non experimental %s '%s'.", kind, other->name);
        return false;
    }
    AId = codec->id;
    return true;
}
