// Codec benchmarks on an 827 x 489 picture: the project's codecs against memcpy of the file and the
// quantiser on a photograph-like picture; and a metafile of that size with 7,000 records (1,000 shapes,
// each with its own pen and brush) read and played against a PNG of that size read and drawn, the work of
// a picture preview either way (BM_MetafilePlay, counter `ratio`, goal: at most 1).
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchCompare.h"
#include "Codecs.h"
#include "Graphics.h"
#include "Metafile.h"
#include "MetafileWriter.h"
#include "PngImage.h"
#include "Streams.h"

namespace {

// Times the project's BMP, PNG and JPEG codecs, its colour quantiser and metafile playback, with
// memcpy and bare libpng and libjpeg as yardsticks. Photo paints the shared picture: smooth
// gradients plus noise of 0 to 7 per channel, from a generator with a fixed seed, so each call
// yields the same pixels. Decoder input is encoded before the timed loop, so only decoding is
// measured. The bare PNG and JPEG runs repeat level 6 and quality 90, which makes their times
// comparable with the project's own.
TSurfacePtr Photo()
{
    TSurfacePtr s = TSurface::Create(827, 489, 24, true);
    uint32_t seed = 1;
    for (int y = 0; y < 489; ++y)
        for (int x = 0; x < 827; ++x) {
            // Unsigned arithmetic wraps at 32 bits by definition. The noise is taken from bit 16
            // upwards, because the low bits of such a generator repeat after short cycles.
            seed = seed * 1103515245 + 12345;
            uint8_t* p = s->ScanLine(y) + 3 * x;
            // No channel overflows its byte: the largest values are 206 + 7, 244 + 7 and 219 + 7.
            p[0] = uint8_t(x / 4 + ((seed >> 16) & 7));
            p[1] = uint8_t(y / 2 + ((seed >> 20) & 7));
            p[2] = uint8_t((x + y) / 6 + ((seed >> 24) & 7));
        }
    return s;
}

void BM_BmpDecode(benchmark::State& st)
{
    TBytes f = EncodeBmp(*Photo());
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodeBmp(f.data(), f.size()));
}
BENCHMARK(BM_BmpDecode);

void BM_BmpFileMemcpy(benchmark::State& st)
{
    TBytes f = EncodeBmp(*Photo());
    // Allocated once, before the loop, so the copy alone is timed.
    TBytes out(f.size());
    for (auto _ : st) {
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BmpFileMemcpy);

void BM_PngEncode(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(EncodePng(*p, nullptr, 6));
}
BENCHMARK(BM_PngEncode);

void BM_PngDecode(benchmark::State& st)
{
    TBytes f = EncodePng(*Photo(), nullptr, 6);
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodePng(f.data(), f.size()));
}
BENCHMARK(BM_PngDecode);

void BM_JpegEncode(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(EncodeJpeg(*p, 90, false, false));
}
BENCHMARK(BM_JpegEncode);

void BM_JpegDecode(benchmark::State& st)
{
    TBytes f = EncodeJpeg(*Photo(), 90, false, false);
    for (auto _ : st)
        benchmark::DoNotOptimize(DecodeJpeg(f.data(), f.size()));
}
BENCHMARK(BM_JpegDecode);

void BM_GifQuantize(benchmark::State& st)
{
    TSurfacePtr p = Photo();
    for (auto _ : st)
        benchmark::DoNotOptimize(Quantize(*p));
}
BENCHMARK(BM_GifQuantize)->Unit(benchmark::kMillisecond);

void BM_MetafilePlay(benchmark::State& st)
{
    const TBytes emf = metawriter::BusyEmf(827, 489, 1000);
    const TBytes png = EncodePng(*Photo(), nullptr, 6);
    TBitmap target;
    target.SetSize(827, 489);
    const TRect all = Rect(0, 0, 827, 489);
    // Both sides start from bytes in memory, build a fresh object each time and draw to the same
    // target rectangle, so loading counts as well as drawing.
    bench::Compare(
        st,
        [&] {
            TMetafile m;
            TReadOnlyMemoryStream s(emf.data(), int64_t(emf.size()));
            m.LoadFromStream(&s);
            m.Draw(target.Canvas(), all);
        },
        [&] {
            TPngImage p;
            TReadOnlyMemoryStream s(png.data(), int64_t(png.size()));
            p.LoadFromStream(&s);
            p.Draw(target.Canvas(), all);
        });
}
// With manual time the benchmark reports the durations handed to SetIterationTime instead of
// timing the loop itself.
BENCHMARK(BM_MetafilePlay)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// ---- the bare libraries with the same settings, for comparison ----

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <vector>

#include "MemJpeg.h"

namespace {

// Repacks the picture as R, G, B bytes for the bare encoders, in rows of 827 * 3 = 2481 bytes
// without padding. The pixel value holds red in bits 16 to 23, so 0x00102030 becomes 10 20 30 in
// hex.
std::vector<uint8_t> PhotoRgb()
{
    TSurfacePtr p = Photo();
    std::vector<uint8_t> rgb(size_t(827) * 489 * 3);
    for (int y = 0; y < 489; ++y)
        for (int x = 0; x < 827; ++x) {
            uint32_t v = p->GetPixelBGRA(x, y);
            uint8_t* o = rgb.data() + (size_t(y) * 827 + size_t(x)) * 3;
            o[0] = uint8_t(v >> 16);
            o[1] = uint8_t(v >> 8);
            o[2] = uint8_t(v);
        }
    return rgb;
}

// Write callback for libpng, which delivers the file in many pieces; each is appended to the
// vector registered with png_set_write_fn.
void Collect(png_structp png, png_bytep d, png_size_t n)
{
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    v->insert(v->end(), d, d + n);
}

void BM_BarePngEncode(benchmark::State& st)
{
    std::vector<uint8_t> rgb = PhotoRgb();
    for (auto _ : st) {
        std::vector<uint8_t> out;
        // A write struct serves a single picture, so creating and destroying it belongs to the
        // cost of each encode.
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, Collect, nullptr);
        png_set_compression_level(png, 6);
        png_set_IHDR(png, info, 827, 489, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < 489; ++y)
            png_write_row(png, rgb.data() + size_t(y) * 827 * 3);
        // Finishes the compressed data and writes the closing chunk; without it the file in out
        // would be incomplete.
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BarePngEncode);

void BM_BarePngDecode(benchmark::State& st)
{
    // The same bytes as in BM_PngDecode, so both decoders face identical input.
    TBytes f = EncodePng(*Photo(), nullptr, 6);
    std::vector<uint8_t> rgb(size_t(827) * 489 * 3);
    for (auto _ : st) {
        png_image img{};
        // The simplified API requires the version to be set and the rest of the struct zeroed
        // before reading begins.
        img.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&img, f.data(), f.size());
        // Must stand between the two calls: the first fills in the file's own format, the second
        // converts to whatever is set here.
        img.format = PNG_FORMAT_BGR;
        // A row stride of 0 means tightly packed rows, which matches the size of rgb.
        png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr);
        benchmark::DoNotOptimize(rgb);
    }
}
BENCHMARK(BM_BarePngDecode);

void BM_BareJpegEncode(benchmark::State& st)
{
    std::vector<uint8_t> rgb = PhotoRgb();
    for (auto _ : st) {
        TMemJpegCompressor j(827, 489, 3, JCS_RGB);
        // The quality has to be set before compression starts; TRUE keeps the quantisation tables
        // within the baseline range.
        jpeg_set_quality(&j.c, 90, TRUE);
        j.Compress(rgb.data(), size_t(827) * 3);
    }
}
BENCHMARK(BM_BareJpegEncode);

void BM_BareJpegDecode(benchmark::State& st)
{
    TBytes f = EncodeJpeg(*Photo(), 90, false, false);
    std::vector<uint8_t> rgb(size_t(827) * 489 * 3);
    for (auto _ : st) {
        jpeg_decompress_struct d{};
        jpeg_error_mgr err{};
        // The error manager comes before jpeg_create_decompress, which already reports its
        // failures through it.
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, f.data(), static_cast<unsigned long>(f.size()));
        jpeg_read_header(&d, TRUE);
        // Reading the header picks a default output colour space, so the override comes after it
        // and before decompression starts. JCS_EXT_BGR is a libjpeg-turbo extension.
        d.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height) {
            // The library advances output_scanline with each row read, so the target is worked out
            // anew each time; row 2 starts at byte 4962.
            JSAMPROW r = rgb.data() + size_t(d.output_scanline) * 827 * 3;
            jpeg_read_scanlines(&d, &r, 1);
        }
        // Valid only once all the rows have been read, which the loop above ensures.
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
    }
}
BENCHMARK(BM_BareJpegDecode);

} // namespace
