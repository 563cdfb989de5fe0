/*
 * Turns times, error codes, stream properties and decoded pictures into text, sizes and bitmaps,
 * and reads whole files into memory. Apart from the picture conversion, the routines keep no state
 * between calls. FrameToBitmap works on a TRGBConvertContext that the caller keeps from picture to
 * picture: it brings a picture to packed BGR through the scaler, or takes its rows as they are,
 * then copies them into the context's bitmap. ResetRGBConvertContext releases all of that and also
 * serves as the destructor. Library functions are reached through ff:: pointers, which error texts
 * and clean-up test first so that they also work without the libraries.
 */
#include "FFUtils.h"

#include "FFmpegEntries.h"
#include "UnicodeProtocol.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>

// AValue is in microseconds: 3723004500 gives 3723 whole seconds and 4500 left over, shown as
// 01:02:03.004.
std::string DurationToText(int64_t AValue)
{
    if (AValue == AV_NOPTS_VALUE)
        return "N/A";
    const int64_t seconds = AValue / 1000000;
    return Format("%.2d:%.2d:%.2d.%.3d", seconds / 3600, (seconds / 60) % 60, seconds % 60,
                  (AValue % 1000000) * 1000 / 1000000);
}

int64_t FrameDuration(AVRational ARate)
{
    if (ARate.num == 0 || ARate.den == 0)
        return 40000;
    // The 64-bit constant comes first so that the product is not computed in int. The division
    // cuts: 30000/1001 frames a second gives 33366, not 33367.
    return int64_t(1000000) * ARate.den / ARate.num;
}

// The fixed texts win over EngineErrorText, and that over the library's own text; a code that none
// of them knows is shown as its number.
std::string LibErrorText(const std::string& AName, int ACode)
{
    struct TErrorText {
        int Code;
        const char* Text;
    };
    static const TErrorText Texts[] = {
        {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
        {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
        {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
        {AVERROR(EDOM), "Number syntax expected in filename"},
        {AVERROR_EOF, "End of file"},
        {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
        {AVERROR(ENOMEM), "Not enough memory"},
        {AVERROR(EIO), "I/O error"},
        {AVERROR(ENOENT), "No such file or directory"},
    };
    for (const TErrorText& entry : Texts)
        if (entry.Code == ACode)
            return AName + ": " + entry.Text;
    if (const char* own = EngineErrorText(ACode))
        return AName + ": " + own;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (ff::av_strerror && ff::av_strerror(ACode, text, sizeof text) == 0 && text[0])
        return AName + ": " + text;
    return AName + ": " + Format("Error number %d occurred", ACode);
}

// The size is found by seeking to the end, so a file that cannot seek, such as a pipe, gives -1.
// ASize is set only on success.
int ReadWholeFile(const std::string& AFileName, std::string& ABuf, int& ASize)
{
    FILE* file = std::fopen(AFileName.c_str(), "rb");
    if (!file)
        return -1;
    int result = 0;
    off_t size = -1;
    if (fseeko(file, 0, SEEK_END) == 0)
        size = ftello(file);
    if (size < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        result = -1;
    } else if (size >= std::numeric_limits<int>::max()) {
        // ASize is an int and counts the added zero byte, so the largest size accepted is one
        // below the int maximum.
        result = -12;
    } else {
        try {
            ABuf.assign(static_cast<size_t>(size) + 1, '\0');
            const size_t read = std::fread(ABuf.data(), 1, static_cast<size_t>(size), file);
            ABuf[read] = '\0';
            // Fewer bytes may arrive than were measured, for instance when the file shrinks
            // meanwhile; the buffer is cut to what was read plus its zero byte.
            ABuf.resize(read + 1);
            ASize = static_cast<int>(read) + 1;
        } catch (const std::bad_alloc&) {
            // The exception is caught here so that the file is still closed below.
            result = -12;
        }
    }
    std::fclose(file);
    return result;
}

std::string MetadataValue(const AVDictionary* AMetadata, const std::string& AKey, const std::string& ADefault)
{
    const AVDictionaryEntry* entry = AMetadata ? ff::av_dict_get(AMetadata, AKey.c_str(), nullptr, 0) : nullptr;
    // A key that is present with an empty value gives the empty text, not the default.
    return entry && entry->value ? std::string(entry->value) : ADefault;
}

std::string CodecDescription(AVCodecID ACodecId, uint32_t ACodecTag, bool AEncoder)
{
    const AVCodec* codec = AEncoder ? ff::avcodec_find_encoder(ACodecId) : ff::avcodec_find_decoder(ACodecId);
    if (codec) {
        const std::string longName = Trim(codec->long_name ? codec->long_name : "");
        return longName.empty() ? std::string(codec->name) : Format("%s(%s)", codec->name, longName);
    }
    // Tested ahead of the descriptor lookup, so this fixed name is used whatever the library calls
    // the id.
    if (ACodecId == AV_CODEC_ID_MPEG2TS)
        return "mpeg2ts";
    if (ACodecId != AV_CODEC_ID_NONE)
        if (const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(ACodecId))
            if (descriptor->name && *descriptor->name)
                return Trim(descriptor->name);
    // The tag is four characters, lowest byte first, and is shown as text only if all four are
    // printable ASCII: 0x31637661 reads as "avc1".
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (ACodecTag >> (8 * i)) & 0xff;
        printable = printable && c >= 32 && c <= 126;
    }
    if (printable) {
        const std::string chars{char(ACodecTag & 0xff), char((ACodecTag >> 8) & 0xff), char((ACodecTag >> 16) & 0xff),
                                char((ACodecTag >> 24) & 0xff)};
        return chars + " / 0x" + IntToHex(ACodecTag, 4);
    }
    return "0x" + LowerCase(IntToHex(ACodecTag, 4));
}

std::string CodecDescription(const AVCodecParameters* AParameters, bool AEncoder)
{
    return CodecDescription(AParameters->codec_id, AParameters->codec_tag, AEncoder);
}

std::string CodecDescription(const AVCodecContext* AContext, bool AEncoder)
{
    return CodecDescription(AContext->codec_id, AContext->codec_tag, AEncoder);
}

std::string MediaTypeName(int AType)
{
    // The order follows the values of AVMediaType, from AVMEDIA_TYPE_VIDEO at 0; its unknown type
    // is -1 and fails the range check.
    static const char* const Names[] = {"Video", "Audio", "Data", "Subtitle", "Attachment"};
    return AType >= 0 && AType < 5 ? Names[AType] : "Unknown";
}

double PictureDisplayAspect(AVRational ASampleAspect, int AWidth, int AHeight)
{
    const double sar = ASampleAspect.num > 0 && ASampleAspect.den > 0 ? av_q2d(ASampleAspect) : 1.0;
    // A 720x576 picture with 16/15 samples gives 16/15 * 720 / 576, about 1.333. Working in double
    // avoids integer overflow and division.
    return AWidth > 0 && AHeight > 0 ? sar * AWidth / AHeight : sar;
}

TSize PictureDisplaySize(AVRational ASampleAspect, int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0)
        return TSize{std::max(AWidth, 0), std::max(AHeight, 0)};
    const double width = std::nearbyint(AHeight * PictureDisplayAspect(ASampleAspect, AWidth, AHeight));
    // Clamped before the cast, since converting a double outside int's range is undefined. 720x576
    // with 16/15 samples becomes 768x576.
    return TSize{int(std::clamp(width, 1.0, double(std::numeric_limits<int>::max()))), AHeight};
}

// Pictures as bitmaps

TRGBConvertContext::~TRGBConvertContext()
{
    ResetRGBConvertContext(*this);
}

// Leaves the context ready for another FrameToBitmap, which creates the bitmap, buffer and scaler
// again on demand. Calling it twice does no harm, as released pointers are set to null.
void ResetRGBConvertContext(TRGBConvertContext& AContext)
{
    if (AContext.Bitmap) {
        AContext.Bitmap->Free();
        AContext.Bitmap = nullptr;
    }
    if (AContext.RGBBuf && ff::av_freep)
        ff::av_freep(&AContext.RGBBuf);
    if (ff::sws_freeContext) {
        ff::sws_freeContext(AContext.toRGB_convert_ctx);
        ff::sws_freeContext(AContext.fromRGB_convert_ctx);
    }
    AContext.toRGB_convert_ctx = AContext.fromRGB_convert_ctx = nullptr;
    AContext.RGBPixFmt = AV_PIX_FMT_BGR24;
    AContext.BMPPixFmt = pf24bit;
    AContext.RGBBufSize = 0;
    AContext.RGBPicture = {};
    AContext.RGBPictureRef = {};
}

// The caller owns the bitmap and releases it with Free, as ResetRGBConvertContext does.
TBitmap* CreateFrameBitmap(int AWidth, int AHeight, TPixelFormat APixelFormat)
{
    auto* bitmap = new TBitmap();
    bitmap->SetPixelFormat(APixelFormat);
    bitmap->SetSize(AWidth, AHeight);
    bitmap->Canvas()->Brush()->SetStyle(bsClear);
    return bitmap;
}

bool FrameToBitmap(TRGBConvertContext& AContext, const TAVPicture& APicture, int APixFmt, int AWidth, int AHeight)
{
    // The scaler aborts the process on a format number it does not know: refuse those here.
    if (AWidth <= 0 || AHeight <= 0 || !APicture.data[0] ||
        !ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(APixFmt)))
        return false;
    if (!AContext.Bitmap)
        AContext.Bitmap = CreateFrameBitmap(AWidth, AHeight, AContext.BMPPixFmt);
    // The kept bitmap may still have the size of the picture before.
    AContext.Bitmap->SetSize(AWidth, AHeight);

    // A 24-bit row padded to 4 bytes: the bitmap's own row layout.
    const int rowBytes = AWidth * 3;
    // Rounds up to a multiple of 4: a width of 638 gives 1914 bytes, padded to 1916.
    const int paddedRow = (rowBytes + 3) & ~3;
    if (APixFmt == AContext.RGBPixFmt && AWidth % 2 == 0 && AHeight % 2 == 0 && APicture.linesize[0] == paddedRow) {
        // Borrows the caller's rows without copying them, so the reference is good only while that
        // picture lives. A bottom-up picture has a negative line size, fails the test above and
        // goes through the scaler.
        AContext.RGBPictureRef = APicture;
    } else {
        // Room after the last row: the scaler writes whole vectors, also past the end of a line of a small
        // picture (within the picture that only touches the next line, before it is written).
        constexpr int TailRoom = 256;
        const int pictureSize = ff::av_image_get_buffer_size(AContext.RGBPixFmt, AWidth, AHeight, 1);
        if (pictureSize <= 0)
            return false;
        const int size = pictureSize + TailRoom;
        if (!AContext.RGBBuf || AContext.RGBBufSize < size) {
            ff::av_freep(&AContext.RGBBuf);
            // Zeroed together with the buffer, so that after a failed allocation the next picture
            // tries again instead of trusting an old size.
            AContext.RGBBufSize = 0;
            AContext.RGBBuf = static_cast<uint8_t*>(ff::av_malloc(static_cast<size_t>(size)));
            if (!AContext.RGBBuf)
                return false;
            AContext.RGBBufSize = size;
        }
        AContext.RGBPicture = {};
        ff::av_image_fill_arrays(AContext.RGBPicture.data, AContext.RGBPicture.linesize, AContext.RGBBuf,
                                 AContext.RGBPixFmt, AWidth, AHeight, 1);
        // Reuses the scaler while size and formats stay the same; otherwise the library frees it
        // and returns a new one or null, so the result must replace the stored pointer. Source and
        // target sizes are equal: only the format changes.
        AContext.toRGB_convert_ctx = ff::sws_getCachedContext(
            AContext.toRGB_convert_ctx, AWidth, AHeight, static_cast<AVPixelFormat>(APixFmt), AWidth, AHeight,
            AContext.RGBPixFmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!AContext.toRGB_convert_ctx)
            return false;
        ff::sws_scale(AContext.toRGB_convert_ctx, APicture.data, APicture.linesize, 0, AHeight,
                      AContext.RGBPicture.data, AContext.RGBPicture.linesize);
        AContext.RGBPictureRef = AContext.RGBPicture;
    }

    const TAVPicture& source = AContext.RGBPictureRef;
    // Rows are copied one by one because the strides can differ: the scaler's buffer is packed
    // with alignment 1 (1914 bytes at width 638), while the bitmap's rows are padded to 1916. Only
    // pixel bytes are copied, never more than a source row holds.
    const int copy = std::min(rowBytes, std::abs(source.linesize[0]));
    for (int y = 0; y < AHeight; ++y)
        std::memcpy(AContext.Bitmap->ScanLine(y), source.data[0] + static_cast<ptrdiff_t>(y) * source.linesize[0], copy);
    return true;
}
