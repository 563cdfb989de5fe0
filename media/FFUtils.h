// Media support routines shared by the conversion, the probe and the player: time and error texts, frame
// durations, reading a whole file, metadata lookups, codec descriptions and media type names.
#pragma once

#include "FFmpegHeaders.h"

#include <cstdint>
#include <string>

// "hh:mm:ss.mmm" (hours not wrapped, milliseconds cut); "N/A" for an unset time (AV_NOPTS_VALUE).
std::string DurationToText(int64_t AValue);
// One frame at ARate, in microseconds; 40000 when the rate has a zero term.
int64_t FrameDuration(AVRational ARate);
// AName + ": " + the text of a library error code.
std::string LibErrorText(const std::string& AName, int ACode);
// Reads a whole file and puts a zero byte after it; ASize counts that byte. 0, -1 when the file cannot
// be opened or read, -12 when it does not fit in memory (2 GiB or more included).
int ReadWholeFile(const std::string& AFileName, std::string& ABuf, int& ASize);
// The value of AKey (whole key, any case), or ADefault.
std::string MetadataValue(const AVDictionary* AMetadata, const std::string& AKey, const std::string& ADefault);
// The codec's name with its long name, "mpeg2ts", the codec's descriptor name, or the codec tag.
std::string CodecDescription(AVCodecID ACodecId, uint32_t ACodecTag, bool AEncoder);
std::string CodecDescription(const AVCodecParameters* AParameters, bool AEncoder);
std::string CodecDescription(const AVCodecContext* AContext, bool AEncoder);
// "Video", "Audio", "Data", "Subtitle", "Attachment", else "Unknown".
std::string MediaTypeName(int AType);
