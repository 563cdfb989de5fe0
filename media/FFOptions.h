// The library options of one conversion, given by name: any option of the codecs (generic or private), of
// the demuxers and muxers, or of the scaler. The values wait in dictionaries per kind until a codec, a
// demuxer or a muxer is opened; each value is checked when it is set.
#pragma once

#include "FFmpegHeaders.h"

#include <string>
#include <vector>

struct TFFOptions {
    AVDictionary* codec_opts[3] = {nullptr, nullptr, nullptr};   // video, audio, subtitle
    AVDictionary* format_opts = nullptr;
    AVDictionary* sws_opts = nullptr;
    std::vector<std::string> opt_names;                          // every name set, in order
};

// Forgets everything without freeing (a fresh record).
void ClearLibOptions(TFFOptions& AOptions);
// Frees what the record holds and starts it anew; the scaler's flags are the first scaler option.
void AllocLibOptions(TFFOptions& AOptions, unsigned ASwsFlags);
void FreeLibOptions(TFFOptions& AOptions);

// Sets one option. False for an empty name or value, for a name no library knows (nothing logged) and for
// a value the library refuses ("Invalid value \"%s\" for option \"%s\"" at the libraries' error level).
// "b" and "vb" set the video bit rate, "ab" the audio one; "maxrate", "minrate", "bufsize" and "bt" are
// video options; a name no library knows is tried without a leading "a", "v" or "s" on that media type.
bool SetLibOption(TFFOptions& AOptions, const std::string& AName, const std::string& AValue);

// The options for a codec of a media type (AVMEDIA_TYPE_VIDEO, _AUDIO, _SUBTITLE), a demuxer or muxer
// (AVMEDIA_TYPE_UNKNOWN) or the scaler (AVMEDIA_TYPE_NB) whose option carries every flag of AFlags
// (AV_OPT_FLAG_*; 0: all). A new dictionary the caller frees.
AVDictionary* ApplyLibOptions(const TFFOptions& AOptions, AVMediaType AType, int AFlags);
