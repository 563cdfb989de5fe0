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

bool FlagValue(const std::string& AValue)
{
    return AValue != "0";
}

// The number at the start of AText read like the C library's strtol (base 0); APos moves past it.
long ReadLong(const std::string& AText, size_t& APos)
{
    const char* start = AText.c_str() + APos;
    char* end = nullptr;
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

void TCustomFFmpeg::ParseOption(const std::string& AName, const std::string& AValue)
{
    using Handler = std::function<void(TCustomFFmpeg& F, const std::string& N, const std::string& V)>;
    auto integer = [](const std::string& V) { return StrToInt(V); };
    auto number = [](const std::string& V) { return StrToFloat(V); };

    static const std::unordered_map<std::string_view, Handler> table = [&] {
        std::unordered_map<std::string_view, Handler> t;
        for (const char* name : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i",
                 "y", "benchmark"})
            t[name] = [](TCustomFFmpeg& F, const std::string& N, const std::string&) {
                F.Log(llInfo, "Do nothing: option - " + N);
            };
        t["threads"] = [](TCustomFFmpeg& F, const std::string& N, const std::string&) {
            F.Raise("TODO: option - " + N);
        };
        for (const char* name : {"padtop", "padbottom", "padleft", "padright", "padcolor"})
            t[name] = [](TCustomFFmpeg& F, const std::string&, const std::string&) {
                F.Raise("Please use vfilters=pad");
            };
        t["timelimit"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) {
            F.Log(llWarning, "Warning: -timelimit not implemented on Windows");
        };
        t["loglevel"] = [](TCustomFFmpeg&, const std::string&, const std::string& V) {
            GetFFLogger()->OptLogLevel(V);
        };
        t["v"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVerbose(integer(V)); };
        t["f"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetFormat(V); };
        t["map"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.AddStreamMap(V); };
        t["map_meta_data"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.AddMetadataMap(V);
        };
        t["t"] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
            F.SetRecordingTime(F.ParseTime(N, V, true));
        };
        t["fs"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Flimit_filesize = StrToInt64(V);
        };
        t["ss"] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
            F.Fstart_time = F.ParseTime(N, V, true);
        };
        t["itsoffset"] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
            F.Finput_ts_offset = F.ParseTime(N, V, true);
        };
        t["itsscale"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetInputTsScale(V); };
        t["timestamp"] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
            F.Frecording_timestamp = std::llrint(double(F.ParseTime(N, V, false)) / 1000000.0);
        };
        t["metadata"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.AddMetadataOption(V); };
        t["dframes"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fmax_frames[AVMEDIA_TYPE_DATA] = integer(V);
        };
        t["dump"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fdo_pkt_dump = FlagValue(V); };
        t["hex"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fdo_hex_dump = FlagValue(V); };
        t["re"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Frate_emu = FlagValue(V); };
        t["loop_input"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Floop_input = FlagValue(V);
        };
        t["loop_output"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Floop_output = integer(V);
        };
        t["target"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetTarget(V); };
        t["vsync"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fvideo_sync_method = integer(V);
        };
        t["async"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Faudio_sync_method = integer(V);
        };
        t["adrift_threshold"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Faudio_drift_threshold = float(number(V));
        };
        t["vglobal"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fvideo_global_header = integer(V);
        };
        t["copyts"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) { F.Fcopy_ts = true; };
        t["shortest"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fopt_shortest = FlagValue(V);
        };
        t["dts_delta_threshold"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fdts_delta_threshold = float(number(V));
        };
        t["programid"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fopt_programid = integer(V);
        };
        t["xerror"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) { F.Fexit_on_error = true; };
        t["copyinkf"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fcopy_initial_nonkeyframes = integer(V);
        };
        for (const char* name : {"b", "vb", "ab"})
            t[name] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) { F.SetBitrate(N, V); };
        t["vframes"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fmax_frames[AVMEDIA_TYPE_VIDEO] = integer(V);
        };
        t["r"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetFrameRate(V); };
        t["s"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetFrameSize(V); };
        t["aspect"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetAspectRatio(V); };
        t["pix_fmt"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetPixelFormat(V); };
        t["croptop"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetCropTop(integer(V)); };
        t["cropbottom"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetCropBottom(integer(V));
        };
        t["cropleft"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetCropLeft(integer(V));
        };
        t["cropright"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetCropRight(integer(V));
        };
        t["intra"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fintra_only = FlagValue(V); };
        t["vn"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fvideo_disable = FlagValue(V); };
        t["vdt"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fvideo_discard = integer(V);
        };
        t["qscale"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetQScale(number(V)); };
        t["rc_override"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetRcOverride(V); };
        t["vcodec"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVideoCodec(V); };
        // The 5.1 libraries have neither a motion-estimation threshold nor "same quality": the values are
        // checked and then dropped with a note.
        t["me_threshold"] = [=](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
            integer(V);
            F.Log(llInfo, "Option " + N + " is not supported by the media libraries and is ignored");
        };
        t["sameq"] = [](TCustomFFmpeg& F, const std::string& N, const std::string&) {
            F.Log(llInfo, "Option " + N + " is not supported by the media libraries and is ignored");
        };
        t["pass"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetPass(integer(V)); };
        t["passlogfile"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fpass_logfilename_prefix = V;
        };
        t["deinterlace"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fdo_deinterlace = FlagValue(V);
        };
        t["psnr"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fdo_psnr = FlagValue(V); };
        t["vstats"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) { F.SetVstats(true); };
        t["vstats_file"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVstatsFile(V); };
        t["vhook"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.AddVideoHook(V); };
        for (const char* name : {"vfilters", "vf"})
            t[name] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVideoFilters(V); };
        t["intra_matrix"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetIntraMatrix(V); };
        t["inter_matrix"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetInterMatrix(V); };
        t["top"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetTopFieldFirst(integer(V));
        };
        t["dc"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fintra_dc_precision = integer(V);
        };
        t["vtag"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVideoTag(V); };
        t["newvideo"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) { F.OptNewVideoStream(); };
        t["vlang"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fvideo_language = V; };
        t["qphist"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fqp_hist = FlagValue(V); };
        t["force_fps"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fforce_fps = FlagValue(V);
        };
        t["streamid"] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) { F.OptStreamId(N, V); };
        t["aframes"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fmax_frames[AVMEDIA_TYPE_AUDIO] = integer(V);
        };
        t["aq"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Faudio_qscale = float(number(V));
        };
        t["ar"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetAudioSampleRate(integer(V));
        };
        t["ac"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetAudioChannels(integer(V));
        };
        t["an"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Faudio_disable = FlagValue(V); };
        t["acodec"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetAudioCodec(V); };
        t["atag"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetAudioTag(V); };
        t["vol"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Faudio_volume = integer(V); };
        t["newaudio"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) { F.OptNewAudioStream(); };
        t["alang"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Faudio_language = V; };
        t["sample_fmt"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetSampleFormat(V); };
        t["sn"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fsubtitle_disable = FlagValue(V);
        };
        t["scodec"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetSubtitleCodec(V); };
        t["newsubtitle"] = [](TCustomFFmpeg& F, const std::string&, const std::string&) {
            F.OptNewSubtitleStream();
        };
        t["slang"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Fsubtitle_language = V; };
        t["stag"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetSubtitleTag(V); };
        t["vc"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.SetVideoChannel(integer(V));
        };
        t["tvstd"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.SetVideoStandard(V); };
        t["isync"] = [](TCustomFFmpeg& F, const std::string&, const std::string& V) { F.Finput_sync = FlagValue(V); };
        t["muxdelay"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fmux_max_delay = float(number(V));
        };
        t["muxpreload"] = [=](TCustomFFmpeg& F, const std::string&, const std::string& V) {
            F.Fmux_preload = float(number(V));
        };
        for (const char* name : {"absf", "vbsf", "sbsf"})
            t[name] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) {
                F.AddBitstreamFilter(N, V);
            };
        for (const char* name : {"apre", "vpre", "spre", "fpre"})
            t[name] = [](TCustomFFmpeg& F, const std::string& N, const std::string& V) { F.ApplyPreset(N, V); };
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
    if (AValue.empty())
        return;
    std::string name = AValue;
    if (name == "pgmyuv") {
        name = "image2";
        Fpgmyuv_compatibility_hack = 1;
        Log(llInfo, "pgmyuv format is deprecated, use image2");
    }
    Flast_asked_format = name;
}

bool TCustomFFmpeg::SetLibOption(const std::string& AName, const std::string& AValue)
{
    return ::SetLibOption(FOptions, AName, AValue);
}

bool TCustomFFmpeg::SetLibOptionInt(const std::string& AName, int AValue)
{
    return SetLibOption(AName, std::to_string(AValue));
}

bool TCustomFFmpeg::SetBitrate(const std::string& AName, const std::string& AValue)
{
    if (AName.empty() || AValue.empty())
        return false;
    if (!SetLibOption(AName, AValue))
        return false;
    // The bit rate now held for the type, read back through a throw-away codec context.
    int64_t rate = 0;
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
    AVRational rate{0, 0};
    if (ff::av_parse_video_rate(&rate, AValue.c_str()) < 0)
        Raise("Incorrect frame rate");
    Fframe_rate = rate;
    Fframe_rate_from_input = false;
}

void TCustomFFmpeg::SetFrameSize(const std::string& AValue)
{
    if (AValue.empty())
        return;
    int w = 0, h = 0;
    if (ff::av_parse_video_size(&w, &h, AValue.c_str()) < 0)
        Raise("Incorrect frame size");
    Fframe_width = w;
    Fframe_height = h;
    Fframe_size_from_input = false;
}

void TCustomFFmpeg::SetAspectRatio(const std::string& AValue)
{
    if (AValue.empty())
        return;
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
    Fframe_aspect_ratio = float(ratio);
}

void TCustomFFmpeg::SetCrop(int AValue, bool AVertical, int& ABand)
{
    if (AValue <= 0)
        return;
    int& size = AVertical ? Fframe_height : Fframe_width;
    if (AValue >= size)
        Raise(std::string(AVertical ? "Vertical" : "Horizontal") +
              " crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
              "second.");
    Log(llWarning, "CropXXX is deprecated in favor of the crop avfilter");
    ABand = AValue;
    size -= AValue;
}

void TCustomFFmpeg::SetCropTop(int AValue) { SetCrop(AValue, true, Fframe_topBand); }
void TCustomFFmpeg::SetCropBottom(int AValue) { SetCrop(AValue, true, Fframe_bottomBand); }
void TCustomFFmpeg::SetCropLeft(int AValue) { SetCrop(AValue, false, Fframe_leftBand); }
void TCustomFFmpeg::SetCropRight(int AValue) { SetCrop(AValue, false, Fframe_rightBand); }

void TCustomFFmpeg::ListPixelFormats()
{
    char buf[128];
    Log(llInfo, Trim(ff::av_get_pix_fmt_string(buf, sizeof(buf), AV_PIX_FMT_NONE)));
    for (int fmt = 0; ff::av_pix_fmt_desc_get(AVPixelFormat(fmt)); ++fmt)
        Log(llInfo, Trim(ff::av_get_pix_fmt_string(buf, sizeof(buf), AVPixelFormat(fmt))));
}

void TCustomFFmpeg::ListSampleFormats()
{
    char buf[128];
    for (int fmt = -1; fmt < AV_SAMPLE_FMT_NB; ++fmt)
        Log(llInfo, Trim(ff::av_get_sample_fmt_string(buf, sizeof(buf), AVSampleFormat(fmt))));
}

void TCustomFFmpeg::SetPixelFormat(const std::string& AValue)
{
    if (AValue.empty())
        return;
    if (AValue == "list") {
        ListPixelFormats();
        return;
    }
    Fframe_pix_fmt = ff::av_get_pix_fmt(AValue.c_str());
    if (Fframe_pix_fmt == AV_PIX_FMT_NONE)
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
    Faudio_sample_fmt = ff::av_get_sample_fmt(AValue.c_str());
}

void TCustomFFmpeg::AddMetadataOption(const std::string& AValue)
{
    if (AValue.empty())
        return;
    size_t eq = AValue.find('=');
    if (eq == std::string::npos)
        Raise("Missing =");
    Fmetadata.push_back({AValue.substr(0, eq), AValue.substr(eq + 1)});
}

void TCustomFFmpeg::AddMetadata(const std::string& AKey, const std::string& AValue)
{
    Fmetadata.push_back({AKey, AValue});
}

void TCustomFFmpeg::SetQScale(double AValue)
{
    if (!(AValue > 0 && AValue <= 255))
        Raise("qscale must be > 0.0 and <= 255");
    Fvideo_qscale = float(AValue);
}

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

void TCustomFFmpeg::SetVideoCodec(const std::string& AValue) { SetCodecName(Fvideo_codec_name, Fvideo_stream_copy, AValue); }
void TCustomFFmpeg::SetAudioCodec(const std::string& AValue) { SetCodecName(Faudio_codec_name, Faudio_stream_copy, AValue); }
void TCustomFFmpeg::SetSubtitleCodec(const std::string& AValue)
{
    SetCodecName(Fsubtitle_codec_name, Fsubtitle_stream_copy, AValue);
}

uint32_t TCustomFFmpeg::PackTag(const std::string& AValue, const char* AWhat)
{
    if (Utf8Length(AValue) != 4)
        throw EAssertionFailed(std::string(AWhat) + " tag parameter must be 4 chars");
    return uint32_t(uint8_t(AValue[0])) | uint32_t(uint8_t(AValue[1])) << 8 | uint32_t(uint8_t(AValue[2])) << 16 |
           uint32_t(uint8_t(AValue[3])) << 24;
}

void TCustomFFmpeg::SetVideoTag(const std::string& AValue)
{
    if (!AValue.empty())
        Fvideo_codec_tag = PackTag(AValue, "video");
}

void TCustomFFmpeg::SetAudioTag(const std::string& AValue)
{
    if (!AValue.empty())
        Faudio_codec_tag = PackTag(AValue, "audio");
}

void TCustomFFmpeg::SetSubtitleTag(const std::string& AValue)
{
    if (!AValue.empty())
        Fsubtitle_codec_tag = PackTag(AValue, "subtitle");
}

void TCustomFFmpeg::SetVideoFilters(const std::string& AValue)
{
    Fvfilters = AValue;
}

void TCustomFFmpeg::AddVideoHook(const std::string& AValue)
{
    if (AValue.empty())
        return;
    const char sep = AValue.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < AValue.size()) {
        size_t next = AValue.find(sep, pos);
        if (next == std::string::npos)
            next = AValue.size();
        if (next > pos)
            words.push_back(AValue.substr(pos, next - pos));
        pos = next + 1;
    }
    // The word list holds at most 63 words and its empty end entry.
    if (words.empty() || words.size() > 63 || !AddFrameHook(words))
        Raise("Failed to add video hook function: " + AValue);
    Fusing_vhook = true;
}

void TCustomFFmpeg::AddStreamMap(const std::string& AValue)
{
    if (AValue.empty())
        return;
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
    Fstream_maps.push_back(m);
}

void TCustomFFmpeg::AddMetadataMap(const std::string& AValue)
{
    if (AValue.empty())
        return;
    TAVMetaDataMap m{};
    size_t pos = 0;
    m.out_file = int(ReadLong(AValue, pos));
    SkipOne(AValue, pos);
    m.in_file = int(ReadLong(AValue, pos));
    Fmeta_data_maps.push_back(m);
}

void TCustomFFmpeg::SetInputTsScale(const std::string& AValue)
{
    if (AValue.empty())
        return;
    size_t pos = 0;
    long index = ReadLong(AValue, pos);
    SkipOne(AValue, pos);
    double scale = std::strtod(AValue.c_str() + pos, nullptr);
    if (index < 0 || index >= MAX_STREAMS)
        Raise(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
    if (size_t(Fnb_input_files) >= Finput_files_ts_scale.size())
        Finput_files_ts_scale.resize(Fnb_input_files + 1, std::array<double, MAX_STREAMS>{});
    Finput_files_ts_scale[Fnb_input_files][index] = scale;
}

int64_t TCustomFFmpeg::ParseTime(const std::string& AOption, const std::string& AValue, bool AIsDuration)
{
    int64_t t = NO_TIME;
    if (ff::av_parse_time(&t, AValue.c_str(), AIsDuration) < 0 || t == NO_TIME)
        Raise(Format("Invalid %s specification for %s: %s", AIsDuration ? "duration" : "date", AOption.c_str(),
            AValue.c_str()));
    return t;
}

void TCustomFFmpeg::SetRecordingTime(int64_t AValue)
{
    if (AValue == NO_TIME)
        return;
    Frecording_time = AValue;
    FTotalOutputDuration = AValue;
}

void TCustomFFmpeg::SetStartTime(int64_t AValue)
{
    if (AValue != NO_TIME)
        Fstart_time = AValue;
}

void TCustomFFmpeg::SetProgramId(int AValue)
{
    if (AValue >= 0)
        Fopt_programid = AValue;
}

void TCustomFFmpeg::SetPass(int AValue)
{
    if (AValue != 1 && AValue != 2)
        Raise("pass number can be only 1 or 2");
    Fdo_pass = AValue;
}

void TCustomFFmpeg::ParseMatrix(std::vector<uint16_t>& AMatrix, const std::string& AValue)
{
    std::vector<uint16_t> matrix(64, 0);
    const char* p = AValue.c_str();
    for (int i = 0; i < 64; ++i) {
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        // A coefficient of 0 makes the MPEG encoders divide by zero; above 255 does not fit the tables.
        if (end == p || v < 1 || v > 255)
            Raise(Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
        matrix[i] = uint16_t(v);
        if (i == 63)
            break;
        const char* comma = std::strchr(end, ',');
        if (!comma)
            Raise(Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
        p = comma + 1;
    }
    AMatrix = std::move(matrix);
}

void TCustomFFmpeg::SetIntraMatrix(const std::string& AValue)
{
    if (!AValue.empty())
        ParseMatrix(Fintra_matrix, AValue);
}

void TCustomFFmpeg::SetInterMatrix(const std::string& AValue)
{
    if (!AValue.empty())
        ParseMatrix(Finter_matrix, AValue);
}

void TCustomFFmpeg::SetVstatsFile(const std::string& AValue)
{
    Fvstats_filename = AValue;
}

void TCustomFFmpeg::SetVstats(bool AValue)
{
    Fvstats_filename.clear();
    if (!AValue)
        return;
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    char hms[16];
    std::strftime(hms, sizeof(hms), "%H%M%S", &tmv);
    Fvstats_filename = Format("%svstats_%s.log", AppFolder().c_str(), hms);
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& AOpt, const std::string& AValue)
{
    if (AOpt.empty() || AValue.empty() || AValue[0] == '=')
        return;
    std::string name = AValue.substr(0, AValue.find('='));
    if (!ff::av_bsf_get_by_name(name.c_str()))
        Raise("Unknown bitstream filter " + Trim(AValue));
    if (AOpt[0] == 'v')
        Fvideo_bitstream_filters.push_back(name);
    else if (AOpt[0] == 'a')
        Faudio_bitstream_filters.push_back(name);
    else
        Fsubtitle_bitstream_filters.push_back(name);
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
    AVDictionary* opts = CodecOptions(AType, 0);
    if (AVDictionaryEntry* e = ff::av_dict_get(opts, "strict", nullptr, 0)) {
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
    if (codec->type != AType) {
        FLastErrMsg = Format("Invalid %s type '%s'", kind, AName.c_str());
        return false;
    }
    if ((codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) && AStrict > FF_COMPLIANCE_EXPERIMENTAL) {
        FLastErrMsg = Format("%s '%s' is experimental and might produce bad results.\r\n"
                             "Add '-strict experimental' if you want to use it.",
            kind, codec->name);
        const AVCodec* other = AEncoder ? ff::avcodec_find_encoder(codec->id) : ff::avcodec_find_decoder(codec->id);
        if (other && !(other->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            FLastErrMsg += Format("\r\nOr use the non experimental %s '%s'.", kind, other->name);
        return false;
    }
    AId = codec->id;
    return true;
}
