/*
 * Saves pictures made in code as BMP, PNG, ICO, JPEG and GIF files, loads each file with the class
 * that wrote it and compares the result with what went in. Lossless cases must match exactly,
 * while the JPEG photo and the GIF of the gradient are allowed a difference per channel. Each case
 * ends in one call that prints a line and counts failures, so a mismatch does not stop the cases
 * after it, but an exception does. The files stay in the directory.
 */
#include <cstdio>
#include <filesystem>
#include <functional>

#include "Exceptions.h"
#include "GfxShot.h"
#include "Graphics.h"
#include "Icon.h"
#include "JpegGif.h"
#include "PngImage.h"

namespace {

// A 64 x 48 picture with `colors` distinct colours (0 = a smooth gradient).
void Picture(TBitmap& b, int colors)
{
    // The format is set before the pixels are written, since the loop below steps three bytes per
    // pixel.
    b.SetPixelFormat(pf24bit);
    b.SetSize(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            if (colors) {
                // Blocks of 2 x 2 pixels, 32 to a row, count through the colours; the 768 blocks
                // are enough for all 200. At x = 10, y = 14 the block is 5 + 7 * 32 = 229, so k is
                // 29 and the bytes are 49, 63 and 29. The third byte is k itself, which keeps up
                // to 256 colours distinct.
                int k = (x / 2 + (y / 2) * 32) % colors;
                p[0] = uint8_t(k * 37);
                p[1] = uint8_t(k * 11);
                p[2] = uint8_t(k);
            } else {
                // The largest values are 252, 235 and 220, so no byte wraps and the gradient stays
                // smooth.
                p[0] = uint8_t(x * 4);
                p[1] = uint8_t(y * 5);
                p[2] = uint8_t((x + y) * 2);
            }
        }
}

bool SamePixels(TBitmap& a, TBitmap& b, int tolerance)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            uint32_t p = a.Surface()->GetPixelBGRA(x, y), q = b.Surface()->GetPixelBGRA(x, y);
            // Covers the three colour bytes and leaves alpha out. A difference equal to the
            // tolerance still passes.
            for (int sh = 0; sh < 24; sh += 8)
                if (std::abs(int((p >> sh) & 0xFF) - int((q >> sh) & 0xFF)) > tolerance)
                    return false;
        }
    return true;
}

} // namespace

int RoundTrip(const std::string& dir)
{
    std::filesystem::create_directories(dir);
    int failures = 0;
    auto check = [&](const std::string& name, bool ok) {
        std::printf("%-14s %s\n", name.c_str(), ok ? "ok" : "FAILED");
        failures += ok ? 0 : 1;
    };
    auto path = [&](const std::string& name) { return (std::filesystem::path(dir) / name).string(); };
    TBitmap gradient, pal200;
    Picture(gradient, 0);
    Picture(pal200, 200);

    const TPixelFormat formats[] = {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit};
    const int depths[] = {1, 4, 8, 24, 32};
    for (int i = 0; i < 5; ++i) {
        TBitmap b;
        b.Assign(&gradient);
        b.SetPixelFormat(formats[i]);
        std::string name = "bmp" + std::to_string(depths[i]) + ".bmp";
        b.SaveToFile(path(name));
        TBitmap back;
        back.LoadFromFile(path(name));
        // Compared with b, not with the gradient, because the conversion to a low depth has
        // already lost colours. Palettes count only up to 8 bits.
        check(name, back.PixelFormat() == formats[i] && SamePixels(b, back, 0) &&
                        (depths[i] > 8 || back.Surface()->Palette() == b.Surface()->Palette()));
    }
    {
        TPngImage png;
        png.Assign(&gradient);
        png.SaveToFile(path("rgb.png"));
        TPngImage back;
        back.LoadFromFile(path("rgb.png"));
        TBitmap bb;
        bb.Assign(&back);
        // PNG colour type 2 is truecolour without alpha; type 6, expected of the next file, has
        // alpha.
        check("rgb.png", back.ColorType() == 2 && SamePixels(gradient, bb, 0));
    }
    {
        TBitmap alpha;
        alpha.SetSize(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                reinterpret_cast<uint32_t*>(alpha.ScanLine(y))[x] = uint32_t((x * 4) << 24 | 0x3060C0);
        TPngImage png;
        png.AssignAlphaBitmap(&alpha);
        png.SaveToFile(path("rgba.png"));
        TPngImage back;
        back.LoadFromFile(path("rgba.png"));
        // Alpha was set to four times the column, so column 20 must hold 80.
        check("rgba.png", back.ColorType() == 6 && back.AlphaScanline(10)[20] == 80);
    }
    {
        TPngImage png;
        png.Assign(&pal200);
        png.SaveToFile(path("pal200.png"));
        TPngImage back;
        back.LoadFromFile(path("pal200.png"));
        TBitmap bb;
        bb.Assign(&back);
        check("pal200.png", SamePixels(pal200, bb, 0));
    }
    {
        TIcon icon;
        icon.SetHandle(LoadIcon(0, IDI_EXCLAMATION));
        icon.SaveToFile(path("icon.ico"));
        TIcon back;
        back.LoadFromFile(path("icon.ico"));
        check("icon.ico", back.Data()->Frames.size() == 2 && back.Width() == 32);
    }
    {
        TJPEGImage jpg;
        jpg.Assign(&gradient);
        jpg.SaveToFile(path("photo.jpg"));
        TJPEGImage back;
        back.LoadFromFile(path("photo.jpg"));
        // JPEG is lossy, so each channel may be off by up to 24.
        check("photo.jpg", back.Bitmap()->PixelFormat() == pf24bit && SamePixels(*back.Bitmap(), gradient, 24));
        TJPEGImage grey;
        grey.Assign(&gradient);
        grey.SetGrayscale(true);
        grey.SaveToFile(path("grey.jpg"));
        // Loads into the object that held the colour photo, so the new picture has to replace the
        // old one.
        back.LoadFromFile(path("grey.jpg"));
        uint32_t v = back.Bitmap()->Surface()->GetPixelBGRA(30, 20);
        check("grey.jpg", ((v >> 16) & 0xFF) == (v & 0xFF) && ((v >> 8) & 0xFF) == (v & 0xFF));
    }
    {
        TGIFImage gif;
        gif.Assign(&pal200);
        gif.SaveToFile(path("pal200.gif"));
        TGIFImage back;
        back.LoadFromFile(path("pal200.gif"));
        TBitmap bb;
        bb.Assign(&back);
        // GIF colour tables have a power of two as their size, so 200 colours come back as 256
        // entries, while the image that was saved keeps its 200.
        check("pal200.gif", back.Bitmap()->Surface()->Palette().size() == 256 && SamePixels(pal200, bb, 0) &&
                                gif.Bitmap()->Surface()->Palette().size() == 200);
        TGIFImage photo;
        photo.Assign(&gradient);
        photo.SaveToFile(path("photo.gif"));
        back.LoadFromFile(path("photo.gif"));
        TBitmap pb;
        pb.Assign(&back);
        // The gradient has 3072 different colours and a GIF palette 256 at most, hence the wide
        // tolerance.
        check("photo.gif", back.Bitmap()->Surface()->Palette().size() == 256 && SamePixels(gradient, pb, 40));
    }
    return failures ? 1 : 0;
}
