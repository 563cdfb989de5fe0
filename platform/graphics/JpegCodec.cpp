// JPEG through libjpeg-turbo's libjpeg 62 API. Errors and a premature end of the data leave through
// longjmp into the calling function, which raises EInvalidGraphic.
#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "Codecs.h"
#include "Exceptions.h"

namespace {

// Mgr must stay the first member: libjpeg hands back a pointer to it, which the handlers cast to
// TJpegError to reach Jump.
struct TJpegError {
    jpeg_error_mgr Mgr;
    jmp_buf Jump;
};

// libjpeg requires that this handler does not return. The jump makes setjmp return 1, and Decode
// or Encode then returns false.
[[noreturn]] void OnError(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}

// Negative levels are warnings. Those other than the premature end, and trace messages, are
// ignored and decoding goes on.
void OnMessage(j_common_ptr cinfo, int level)
{
    // A premature end is only a warning to libjpeg (it pads with grey): here it is an error.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}

// Replaces the default handler, which prints to stderr.
void Quiet(j_common_ptr) {}

// Lives in DecodeJpeg, outside the function the jump lands in, so its destructor runs on success
// and failure alike.
struct TDecompress {
    jpeg_decompress_struct Info{};
    TJpegError Err{};
    bool Created = false;
    ~TDecompress()
    {
        if (Created)
            jpeg_destroy_decompress(&Info);
    }
};

struct TCompress {
    jpeg_compress_struct Info{};
    TJpegError Err{};
    bool Created = false;
    // Allocated by libjpeg with malloc, hence std::free in the destructor; null is fine there.
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    ~TCompress()
    {
        if (Created)
            jpeg_destroy_compress(&Info);
        std::free(Buffer);
    }
};

// A longjmp skips destructors, so whatever must be released belongs to the caller and comes in by
// reference.
bool Decode(TDecompress& d, const uint8_t* data, size_t size, TSurfacePtr& out)
{
    if (setjmp(d.Err.Jump))
        return false;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&d.Info, TRUE) != JPEG_HEADER_OK)
        return false;
    // libjpeg does not convert these colour spaces to RGB.
    if (d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK)
        return false;
    // The header's size is checked before decompression starts and allocates its working memory.
    if (!TSurface::ValidSize(int(d.Info.image_width), int(d.Info.image_height), 24))
        return false;
    // Matches the byte order of a 24-bit surface, so rows decode straight into it. It must be set
    // between reading the header and starting.
    d.Info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d.Info);
    if (d.Info.output_components != 3)
        return false;
    out = TSurface::Create(int(d.Info.output_width), int(d.Info.output_height), 24, true);
    if (!out)
        return false;
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    while (d.Info.output_scanline < d.Info.output_height) {
        JSAMPROW row = out->ScanLine(int(d.Info.output_scanline));
        if (jpeg_read_scanlines(&d.Info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&d.Info);
    return true;
}

bool Encode(TCompress& c, const TSurface& s, int quality, bool grayscale, bool progressive, std::vector<uint8_t>& row)
{
    if (setjmp(c.Err.Jump))
        return false;
    jpeg_create_compress(&c.Info);
    c.Created = true;
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = JDIMENSION(s.Width());
    c.Info.image_height = JDIMENSION(s.Height());
    // 24- and 32-bit rows go to libjpeg as they are; other depths are converted row by row.
    const bool direct = s.BitCount() == 24 || s.BitCount() == 32;
    // For 32-bit surfaces the fourth byte is skipped, so alpha is not stored.
    c.Info.input_components = s.BitCount() == 32 ? 4 : 3;
    c.Info.in_color_space = s.BitCount() == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
    // Needs in_color_space and resets the other parameters, so quality, greyscale and progression
    // must follow it.
    jpeg_set_defaults(&c.Info);
    jpeg_set_quality(&c.Info, quality, TRUE);
    if (grayscale)
        jpeg_set_colorspace(&c.Info, JCS_GRAYSCALE);
    if (progressive)
        jpeg_simple_progression(&c.Info);
    jpeg_start_compress(&c.Info, TRUE);
    row.resize(size_t(s.Width()) * 3);
    for (int y = 0; y < s.Height(); ++y) {
        JSAMPROW r;
        if (direct) {
            // The API takes non-const rows but only reads them when compressing.
            r = const_cast<JSAMPROW>(s.ScanLine(y));
        } else {
            for (int x = 0; x < s.Width(); ++x) {
                uint32_t v = s.GetPixelBGRA(x, y);
                row[3 * size_t(x)] = uint8_t(v);
                row[3 * size_t(x) + 1] = uint8_t(v >> 8);
                row[3 * size_t(x) + 2] = uint8_t(v >> 16);
            }
            r = row.data();
        }
        jpeg_write_scanlines(&c.Info, &r, 1);
    }
    jpeg_finish_compress(&c.Info);
    return true;
}

} // namespace

TSurfacePtr DecodeJpeg(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        throw EInvalidGraphic::InvalidJpeg();
    TDecompress d;
    // The handlers are in place before Decode creates the decompressor, since creation can already
    // report an error. jpeg_std_error fills every handler, so our own are set after it.
    d.Info.err = jpeg_std_error(&d.Err.Mgr);
    d.Err.Mgr.error_exit = OnError;
    d.Err.Mgr.emit_message = OnMessage;
    d.Err.Mgr.output_message = Quiet;
    TSurfacePtr out;
    if (!Decode(d, data, size, out))
        throw EInvalidGraphic::InvalidJpeg();
    return out;
}

TBytes EncodeJpeg(const TSurface& s, int quality, bool grayscale, bool progressive)
{
    TCompress c;
    c.Info.err = jpeg_std_error(&c.Err.Mgr);
    c.Err.Mgr.error_exit = OnError;
    c.Err.Mgr.output_message = Quiet;
    std::vector<uint8_t> row;
    if (!Encode(c, s, quality < 1 ? 1 : quality > 100 ? 100 : quality, grayscale, progressive, row))
        throw EInvalidGraphic::InvalidJpeg();
    // Copied out because c frees its buffer on return.
    return TBytes(c.Buffer, c.Buffer + c.Size);
}
