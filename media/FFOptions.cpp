// Library options by name: routing to the codec, format and scaler dictionaries, checking, and handing on.
#include "FFOptions.h"

#include "FFmpegOwners.h"
#include "FFmpegLogger.h"
#include "SysUtils.h"

#include <cstring>
#include <vector>

namespace {

constexpr int TypeFlags[3] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, AV_OPT_FLAG_SUBTITLE_PARAM};

const AVOption* FindOn(const AVClass* AClass, const std::string& AName, int AFlags, bool AChildren)
{
    if (!AClass)
        return nullptr;
    const AVClass* cls = AClass;
    return ff::av_opt_find(&cls, AName.c_str(), nullptr, AFlags,
        AV_OPT_SEARCH_FAKE_OBJ | (AChildren ? AV_OPT_SEARCH_CHILDREN : 0));
}

// The number a flags option's value stands for, read back from a throw-away context of its class.
// The value an option takes on a throw-away context (none: 0).
template <typename TOwner>
int64_t IntValueOn(const TOwner& AContext, const std::string& AName, const std::string& AValue)
{
    int64_t v = 0;
    if (!AContext || ff::av_opt_set(AContext.get(), AName.c_str(), AValue.c_str(), 0) < 0 ||
        ff::av_opt_get_int(AContext.get(), AName.c_str(), 0, &v) < 0)
        return 0;
    return v;
}

// True when a throw-away context takes the value (no context: false).
template <typename TOwner>
bool TakesValue(const TOwner& AContext, const std::string& AName, const std::string& AValue, int AFlags = 0)
{
    return AContext && ff::av_opt_set(AContext.get(), AName.c_str(), AValue.c_str(), AFlags) >= 0;
}

int64_t DebugValue(const AVClass* AClass, const std::string& AName, const std::string& AValue)
{
    if (AClass == ff::avcodec_get_class())
        return IntValueOn(TCodecContextPtr(ff::avcodec_alloc_context3(nullptr)), AName, AValue);
    return IntValueOn(TFormatContextPtr(ff::avformat_alloc_context()), AName, AValue);
}

// A value checked on a throw-away context: generic codec options on a bare codec context; a private one is
// good when any codec that owns an option of that name takes it ("preset" is an enumeration of one encoder
// and free text of another), and string-typed private options are checked when the codec opens.
bool CheckCodecValue(const std::string& AName, const std::string& AValue)
{
    if (FindOn(ff::avcodec_get_class(), AName, 0, false))
        return TakesValue(TCodecContextPtr(ff::avcodec_alloc_context3(nullptr)), AName, AValue);
    // An owner that takes free text accepts any value (checked when the codec opens); only when every
    // owner has a typed option is the value tried on them, so no encoder logs a refusal the others cure.
    std::vector<const AVCodec*> owners;
    void* it = nullptr;
    while (const AVCodec* codec = ff::av_codec_iterate(&it)) {
        const AVOption* o = FindOn(codec->priv_class, AName, 0, false);
        if (!o)
            continue;
        if (o->type == AV_OPT_TYPE_STRING)
            return true;
        owners.push_back(codec);
    }
    for (const AVCodec* codec : owners)
        if (TakesValue(TCodecContextPtr(ff::avcodec_alloc_context3(codec)), AName, AValue, AV_OPT_SEARCH_CHILDREN))
            return true;
    return owners.empty();
}

bool CheckFormatValue(const std::string& AName, const std::string& AValue)
{
    if (!FindOn(ff::avformat_get_class(), AName, 0, false))
        return true;   // a muxer's or demuxer's own option is checked when it opens
    return TakesValue(TFormatContextPtr(ff::avformat_alloc_context()), AName, AValue);
}

bool CheckScalerValue(const std::string& AName, const std::string& AValue)
{
    return TakesValue(TSwsPtr(ff::sws_alloc_context()), AName, AValue);
}

bool Refuse(const std::string& AName, const std::string& AValue)
{
    ff::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", AValue.c_str(), AName.c_str());
    return false;
}

}  // namespace

void ClearLibOptions(TFFOptions& AOptions)
{
    AOptions = TFFOptions{};
}

void AllocLibOptions(TFFOptions& AOptions, unsigned ASwsFlags)
{
    FreeLibOptions(AOptions);
    ff::av_dict_set_int(&AOptions.sws_opts, "sws_flags", ASwsFlags, 0);
}

void FreeLibOptions(TFFOptions& AOptions)
{
    for (AVDictionary*& d : AOptions.codec_opts)
        ff::av_dict_free(&d);
    ff::av_dict_free(&AOptions.format_opts);
    ff::av_dict_free(&AOptions.sws_opts);
    AOptions.opt_names.clear();
}

bool SetLibOption(TFFOptions& AOptions, const std::string& AName, const std::string& AValue)
{
    const std::string name = Trim(AName), value = Trim(AValue);
    if (name.empty() || value.empty())
        return false;

    // Where the option goes: the bit rates keep their meaning of the older libraries (video "b", audio "ab").
    bool codecTypes[3] = {false, false, false};
    std::string key = name;
    bool isCodec = false, isFormat = false, isScaler = false;
    if (name == "b" || name == "vb") {
        key = "b";
        codecTypes[0] = isCodec = true;
    } else if (name == "ab") {
        key = "b";
        codecTypes[1] = isCodec = true;
    } else if (name == "maxrate" || name == "minrate" || name == "bufsize" || name == "bt") {
        codecTypes[0] = isCodec = true;
    } else {
        for (int t = 0; t < 3; ++t)
            if (FindOn(ff::avcodec_get_class(), name, TypeFlags[t], true))
                codecTypes[t] = isCodec = true;
        if (!isCodec && FindOn(ff::avcodec_get_class(), name, 0, true))
            codecTypes[0] = codecTypes[1] = codecTypes[2] = isCodec = true;
        isFormat = FindOn(ff::avformat_get_class(), name, 0, true) != nullptr;
        isScaler = FindOn(ff::sws_get_class(), name, 0, false) != nullptr;
        if (!isCodec && !isFormat && !isScaler && name.size() > 1) {
            // "acodec_option" is "codec_option" for audio, and likewise "v" and "s".
            const int t = name[0] == 'v' ? 0 : name[0] == 'a' ? 1 : name[0] == 's' ? 2 : -1;
            if (t >= 0 && FindOn(ff::avcodec_get_class(), name.substr(1), TypeFlags[t], true)) {
                key = name.substr(1);
                codecTypes[t] = isCodec = true;
            }
        }
    }
    if (!isCodec && !isFormat && !isScaler)
        return false;
    if ((isCodec && !CheckCodecValue(key, value)) || (isFormat && !CheckFormatValue(key, value)) ||
        (isScaler && !CheckScalerValue(key, value)))
        return Refuse(name, value);

    for (int t = 0; t < 3; ++t)
        if (codecTypes[t])
            ff::av_dict_set(&AOptions.codec_opts[t], key.c_str(), value.c_str(), 0);
    if (isFormat)
        ff::av_dict_set(&AOptions.format_opts, key.c_str(), value.c_str(), 0);
    if (isScaler)
        ff::av_dict_set(&AOptions.sws_opts, key.c_str(), value.c_str(), 0);
    AOptions.opt_names.push_back(key);
    // Codec or format debugging switched on (a value that is not 0) needs the libraries' debug lines.
    if ((key == "debug" && isCodec && DebugValue(ff::avcodec_get_class(), key, value) != 0) ||
        (key == "fdebug" && isFormat && DebugValue(ff::avformat_get_class(), key, value) != 0))
        GetFFLogger()->SetLogLevel(llDebug);
    return true;
}

AVDictionary* ApplyLibOptions(const TFFOptions& AOptions, AVMediaType AType, int AFlags)
{
    const AVDictionary* from = nullptr;
    const AVClass* cls = nullptr;
    bool children = true;
    switch (AType) {
    case AVMEDIA_TYPE_VIDEO: from = AOptions.codec_opts[0]; cls = ff::avcodec_get_class(); break;
    case AVMEDIA_TYPE_AUDIO: from = AOptions.codec_opts[1]; cls = ff::avcodec_get_class(); break;
    case AVMEDIA_TYPE_SUBTITLE: from = AOptions.codec_opts[2]; cls = ff::avcodec_get_class(); break;
    case AVMEDIA_TYPE_UNKNOWN: from = AOptions.format_opts; cls = ff::avformat_get_class(); break;
    case AVMEDIA_TYPE_NB: from = AOptions.sws_opts; cls = ff::sws_get_class(); children = false; break;
    default: return nullptr;
    }
    AVDictionary* result = nullptr;
    const AVDictionaryEntry* e = nullptr;
    while ((e = ff::av_dict_get(from, "", e, AV_DICT_IGNORE_SUFFIX)))
        if (AFlags == 0 || FindOn(cls, e->key, AFlags, children))
            ff::av_dict_set(&result, e->key, e->value, 0);
    return result;
}
