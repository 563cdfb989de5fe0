#!/usr/bin/env python3
# Writes the BMP corpus: good/ holds one valid file per depth and encoding, bad/ files each break one field.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def file_header(total, off):
    return b'BM' + struct.pack('<IHHI', total, 0, 0, off)


def info40(w, h, bpp, comp=0, clr_used=0, size=40, planes=1, image_size=0):
    hdr = struct.pack('<IiiHHIIiiII', size, w, h, planes, bpp, comp, image_size, 0, 0, clr_used, 0)
    return hdr + b'\0' * (size - 40)


def row_bytes(w, bpp):
    return ((w * bpp + 31) // 32) * 4


def bmp(w, h, bpp, pixels, palette=b'', comp=0, clr_used=0, hsize=40, masks=b'', planes=1, off=None, total=None):
    head = info40(w, h, bpp, comp, clr_used, hsize, planes)
    if hsize >= 52 and masks:
        head = head[:40] + masks + head[40 + len(masks):]
        masks = b''
    body = head + masks + palette
    if off is None:
        off = 14 + len(body)
    data = file_header(0, off) + body + pixels
    if total is None:
        total = len(data)
    return file_header(total, off) + data[14:]


def grey_palette(n):
    return b''.join(bytes([i * 255 // max(n - 1, 1)] * 3 + [0]) for i in range(n))


def pattern(w, h, bpp):
    out = b''
    for y in range(h):
        row = bytearray(row_bytes(w, bpp))
        for x in range(w):
            if bpp == 1:
                if (x + y) % 2:
                    row[x // 8] |= 0x80 >> (x % 8)
            elif bpp == 4:
                v = (x + y) % 16
                row[x // 2] |= v << 4 if x % 2 == 0 else v
            elif bpp == 8:
                row[x] = (x * 7 + y) % 256
            elif bpp == 16:
                struct.pack_into('<H', row, 2 * x, (x * 3 + y) & 0x7FFF)
            elif bpp == 24:
                row[3 * x:3 * x + 3] = bytes([x % 256, y % 256, (x + y) % 256])
            elif bpp == 32:
                row[4 * x:4 * x + 4] = bytes([x % 256, y % 256, (x + y) % 256, 0x80])
        out += bytes(row)
    return out


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), 'wb') as f:
        f.write(data)


W, H = 13, 7
good = {}
for bpp in (1, 4, 8):
    good['rgb%d.bmp' % bpp] = bmp(W, H, bpp, pattern(W, H, bpp), grey_palette(1 << bpp))
for bpp in (16, 24, 32):
    good['rgb%d.bmp' % bpp] = bmp(W, H, bpp, pattern(W, H, bpp))
good['topdown24.bmp'] = bmp(W, -H, 24, pattern(W, H, 24))
good['bitfields16_565.bmp'] = bmp(W, H, 16, pattern(W, H, 16), comp=3, masks=struct.pack('<III', 0xF800, 0x07E0, 0x001F))
good['bitfields32.bmp'] = bmp(W, H, 32, pattern(W, H, 32), comp=3, masks=struct.pack('<III', 0xFF0000, 0xFF00, 0xFF))
good['v5header32.bmp'] = bmp(W, H, 32, pattern(W, H, 32), comp=3, hsize=124,
                             masks=struct.pack('<IIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000))
good['v4header24.bmp'] = bmp(W, H, 24, pattern(W, H, 24), hsize=108)
good['palette2of256.bmp'] = bmp(W, H, 8, bytes(row_bytes(W, 8) * H), grey_palette(2), clr_used=2)
core = struct.pack('<IHHHH', 12, W, H, 1, 8)
core_pal = b''.join(bytes([i, i, i]) for i in range(256))
core_body = core + core_pal
good['core12_8.bmp'] = file_header(0, 14 + len(core_body)) + core_body + pattern(W, H, 8)
# RLE8: each row: a run, an absolute run of 3, end of line; then end of bitmap.
rle8 = b''
for y in range(H):
    rle8 += bytes([5, y]) + bytes([0, 3, 1, 2, 3, 0]) + bytes([0, 0])
rle8 += bytes([0, 1])
good['rle8.bmp'] = bmp(W, H, 8, rle8, grey_palette(256), comp=1)
rle8d = bytes([2, 9, 0, 2, 3, 2, 4, 7, 0, 1])   # run, delta (3, 2), run, end
good['rle8_delta.bmp'] = bmp(W, H, 8, rle8d, grey_palette(256), comp=1)
rle4 = b''
for y in range(H):
    rle4 += bytes([6, 0x1F]) + bytes([0, 5, 0x12, 0x34, 0x50, 0]) + bytes([0, 0])
rle4 += bytes([0, 1])
good['rle4.bmp'] = bmp(W, H, 4, rle4, grey_palette(16), comp=2)
good['bfsize_wrong.bmp'] = bmp(W, H, 24, pattern(W, H, 24), total=7)
for name, data in good.items():
    write('good', name, data)

base = bmp(W, H, 8, pattern(W, H, 8), grey_palette(256))
bad = {}
bad['truncated_pixels.bmp'] = base[:-5]
bad['truncated_header.bmp'] = base[:30]
bad['truncated_palette.bmp'] = base[:14 + 40 + 100]
bad['offbits_outside.bmp'] = bmp(W, H, 8, pattern(W, H, 8), grey_palette(256), off=100000)
bad['offbits_inside_header.bmp'] = bmp(W, H, 8, pattern(W, H, 8), grey_palette(256), off=20)
bad['header_size_64.bmp'] = bmp(W, H, 24, pattern(W, H, 24), hsize=64)
bad['header_size_0.bmp'] = base[:14] + struct.pack('<I', 0) + base[18:]
bad['width_0.bmp'] = bmp(0, H, 24, b'\0' * 64)
bad['height_0.bmp'] = bmp(W, 0, 24, b'\0' * 64)
bad['width_16385.bmp'] = bmp(16385, 1, 24, b'\0' * 64)
bad['height_minus_16385.bmp'] = bmp(1, -16385, 24, b'\0' * 64)
bad['height_int_min.bmp'] = bmp(1, -2**31, 24, b'\0' * 64)
bad['huge_no_data.bmp'] = bmp(16384, 16384, 32, b'\0' * 64)
bad['planes_2.bmp'] = bmp(W, H, 24, pattern(W, H, 24), planes=2)
bad['bitcount_7.bmp'] = bmp(W, H, 7, pattern(W, H, 8))
bad['compression_9.bmp'] = bmp(W, H, 24, pattern(W, H, 24), comp=9)
bad['rle8_in_24bpp.bmp'] = bmp(W, H, 24, rle8, comp=1)
bad['rle8_topdown.bmp'] = bmp(W, -H, 8, rle8, grey_palette(256), comp=1)
bad['rle8_run_past_row.bmp'] = bmp(W, H, 8, bytes([20, 1, 0, 1]), grey_palette(256), comp=1)
bad['rle8_rows_past_end.bmp'] = bmp(W, H, 8, bytes([1, 1, 0, 0]) * (H + 1) + bytes([0, 1]), grey_palette(256), comp=1)
bad['rle8_delta_outside.bmp'] = bmp(W, H, 8, bytes([0, 2, 200, 0, 0, 1]), grey_palette(256), comp=1)
bad['rle8_absolute_past_data.bmp'] = bmp(W, H, 8, bytes([0, 10, 1, 2]), grey_palette(256), comp=1)
bad['rle8_no_end.bmp'] = bmp(W, H, 8, bytes([2, 1]), grey_palette(256), comp=1)
bad['rle4_run_past_row.bmp'] = bmp(W, H, 4, bytes([14, 0x11, 0, 1]), grey_palette(16), comp=2)
bad['palette_above_depth.bmp'] = bmp(W, H, 8, pattern(W, H, 8), grey_palette(256) + grey_palette(44), clr_used=300)
bad['palette_past_data.bmp'] = bmp(W, H, 8, b'', grey_palette(2), clr_used=256, off=14 + 40 + 8)
bad['bitfields_in_24bpp.bmp'] = bmp(W, H, 24, pattern(W, H, 24), comp=3, masks=struct.pack('<III', 0xFF0000, 0xFF00, 0xFF))
bad['bitfields_zero_masks.bmp'] = bmp(W, H, 32, pattern(W, H, 32), comp=3, masks=struct.pack('<III', 0, 0, 0))
bad['core12_16bpp.bmp'] = file_header(0, 26) + struct.pack('<IHHHH', 12, W, H, 1, 16) + pattern(W, H, 16)
bad['not_bm.bmp'] = b'XM' + base[2:]
bad['empty.bmp'] = b''
for name, data in bad.items():
    write('bad', name, data)
