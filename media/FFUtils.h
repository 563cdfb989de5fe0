// Media support routines shared by the conversion, the probe and the player: time and error texts, frame
// durations, reading a whole file, metadata lookups, codec descriptions, media type names, and decoded
// pictures as 24-bit bitmaps.
#pragma once

#include "FFmpegHeaders.h"
#include "FrameHookModule.h"
#include "Graphics.h"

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

// The shape a player shows an AWidth x AHeight picture of sample aspect ASampleAspect in, its width over its
// height: AWidth * num / (AHeight * den). Square samples where the sample aspect is unset (0/1) or not a
// positive ratio; without a size, the sample aspect alone.
double PictureDisplayAspect(AVRational ASampleAspect, int AWidth, int AHeight);
// The size such a picture shows at with its own height: the width brought to its display aspect (to the
// nearest pixel, one at least).
TSize PictureDisplaySize(AVRational ASampleAspect, int AWidth, int AHeight);

// Turns decoded pictures into a 24-bit BGR bitmap (rows padded to 4 bytes). It keeps its bitmap, buffer and
// scaler between pictures (they only grow) and copies directly when a picture already has the bitmap's
// layout. Used by one object on one thread at a time.
struct TRGBConvertContext {
    TRGBConvertContext() = default;
    TRGBConvertContext(const TRGBConvertContext&) = delete;
    TRGBConvertContext& operator=(const TRGBConvertContext&) = delete;
    ~TRGBConvertContext();

    AVPixelFormat RGBPixFmt = AV_PIX_FMT_BGR24;
    TPixelFormat BMPPixFmt = pf24bit;
    TBitmap* Bitmap = nullptr; // owned
    uint8_t* RGBBuf = nullptr;
    int RGBBufSize = 0;
    TAVPicture RGBPicture{};
    TAVPicture RGBPictureRef{}; // the rows last copied into the bitmap
    SwsContext* toRGB_convert_ctx = nullptr;
    SwsContext* fromRGB_convert_ctx = nullptr;
};

// Frees the bitmap, the buffer and the scalers, and sets the bitmap side back to 24-bit BGR.
void ResetRGBConvertContext(TRGBConvertContext& AContext);
// A new bitmap of that size and format with a clear canvas brush.
TBitmap* CreateFrameBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat);
// Draws APicture (of APixFmt, AWidth x AHeight) into AContext.Bitmap. False when the picture cannot be
// converted (no scaler or buffer for it); the bitmap then keeps its size and old rows.
bool FrameToBitmap(TRGBConvertContext& AContext, const TAVPicture& APicture, int APixFmt, int AWidth, int AHeight);
