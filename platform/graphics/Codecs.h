// Image codecs over byte buffers: the project's own BMP codec and PNG on libpng. Decoders check every
// size and offset read from the data before any large allocation and raise EInvalidGraphic with the
// format's fixed text on anything malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Surface.h"

using TBytes = std::vector<uint8_t>;

// BMP: file header plus info header of 12, 40, 52, 56, 108 or 124 bytes; 1/4/8 bpp keep their palette,
// 24 and 32 bpp their bytes; 16 bpp loads as 24 bpp, RLE8/RLE4 as 8/4 bpp. Orientation as stored.
TSurfacePtr DecodeBmp(const uint8_t* data, size_t size);
// A DIB without the file header, as pictures embed them: the info header (with its masks and colour table)
// in infoSize bytes at info and the pixels in bitsSize bytes at bits; or packed, the pixels right after the
// colour table. Checked as DecodeBmp checks a file.
TSurfacePtr DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
TSurfacePtr DecodePackedDib(const uint8_t* dib, size_t size);
// Writes a bottom-up BI_RGB file with a 40-byte header; palette for <= 8 bpp (biClrUsed = its size).
TBytes EncodeBmp(const TSurface& s);

// PNG as read: the header as the file said, the palette and transparency, and the pixels as 24-bit
// B, G, R rows plus, when the picture has any transparency, one alpha byte per pixel.
struct TPngData {
    int Width = 0, Height = 0;
    int BitDepth = 8;
    int ColorType = 2;            // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    std::vector<RGBQUAD> Palette; // rgbReserved holds the tRNS alpha of the entry (255 without)
    bool HasTransColor = false;   // tRNS of a grey or RGB picture
    uint32_t TransColor = 0;      // as a 0x00RRGGBB pixel of 8-bit samples
    TSurfacePtr Pixels;           // 24 bpp, top-down
    std::vector<uint8_t> Alpha;   // Width * Height bytes, empty when every pixel is opaque
};

TPngData DecodePng(const uint8_t* data, size_t size);
bool IsPng(const uint8_t* data, size_t size);
// 8-bit RGB (alpha empty) or RGBA rows from 24- or 32-bit pixels; no interlace, default filters.
TBytes EncodePng(const TSurface& pixels, const uint8_t* alpha, int compressionLevel);

// JPEG: reading gives 24-bit B, G, R rows (greyscale as grey RGB; CMYK refused); writing is baseline (or
// progressive) with default 4:2:0 sampling at `quality`.
TSurfacePtr DecodeJpeg(const uint8_t* data, size_t size);
TBytes EncodeJpeg(const TSurface& s, int quality, bool grayscale, bool progressive);

// GIF: the first frame as an 8-bit picture with its colour table and transparency index (-1: none).
struct TGifData {
    TSurfacePtr Pixels;
    int TransparentIndex = -1;
};
TGifData DecodeGif(const uint8_t* data, size_t size);
// One frame of an 8-bit picture (its palette as the colour table, padded to a power of two).
TBytes EncodeGif(const TSurface& indexed, int transparentIndex);
// An 8-bit picture of s: its own colours in order of first appearance when there are at most 256, else
// a median-cut palette of 256 colours and nearest-colour mapping without dithering.
TSurfacePtr Quantize(const TSurface& s);
// Median cut of (colour, pixel count) pairs (0x00RRGGBB) into at most maxColors box means.
std::vector<uint32_t> MedianCutPalette(const std::vector<std::pair<uint32_t, uint32_t>>& colorCounts, int maxColors);
