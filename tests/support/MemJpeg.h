// A bare libjpeg compressor writing into memory, for tests and benchmarks that make a JPEG file without the
// project's encoder (a colour space it does not write, or the library's own speed as a yardstick). The
// compressor and its output buffer go when the object does.
#pragma once

#include <jpeglib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class TMemJpegCompressor {
public:
    // Set up (with the library's defaults) for Width x Height pixels of Components bytes each in Space;
    // settings such as jpeg_set_quality go on c before Compress.
    TMemJpegCompressor(int Width, int Height, int Components, J_COLOR_SPACE Space)
    {
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &buf, &size);
        c.image_width = JDIMENSION(Width);
        c.image_height = JDIMENSION(Height);
        c.input_components = Components;
        c.in_color_space = Space;
        jpeg_set_defaults(&c);
    }
    ~TMemJpegCompressor()
    {
        jpeg_destroy_compress(&c);
        std::free(buf);
    }
    TMemJpegCompressor(const TMemJpegCompressor&) = delete;
    TMemJpegCompressor& operator=(const TMemJpegCompressor&) = delete;

    // Writes the picture, row y at Pixels + y * Stride (a stride of 0 repeats one row); the file is then
    // at buf, size bytes.
    void Compress(const uint8_t* Pixels, size_t Stride)
    {
        jpeg_start_compress(&c, TRUE);
        for (JDIMENSION y = 0; y < c.image_height; ++y) {
            JSAMPROW r = const_cast<uint8_t*>(Pixels) + y * Stride;
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
    }

    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    unsigned char* buf = nullptr;
    unsigned long size = 0;
};
