// skinrender: renders and checks the skin drawing core without a display.
//   face SKN --entry NAME --size WxH [--state normal|active|down|disabled|focused] --out PNG
//   identity SKN                         every face at its own size, every stretch mode, against its picture
//   frame SKN --size WxH --out PNG [--region]
//   maskregion (--mask BMP | --checker WxH) [--offset X,Y]
//   effects [--seed N] --out PNG         transitions, filters, geometry and bitmap drawing, labelled
//   glyphs [--zoom N] --out PNG          text, glow, button content, marks, arrows and caption glyphs
//   kernels                              the numbers of the pixel kernels and mappings
// Exit 0; 1 with the error on standard error; 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Headless.h"
#include "PngImage.h"
#include "SkinRender.h"
#include "SysUtils.h"
#include "bsEffects.h"
#include "bsUtils.h"

// Gives back 2, the exit code of a usage error, so a command can end with "return Usage()" and
// main passes the number on.
int Usage()
{
    std::fprintf(stderr,
                 "usage: skinrender face SKN --entry NAME --size WxH [--state normal|active|down|disabled|focused] --out PNG\n"
                 "       skinrender identity SKN\n"
                 "       skinrender frame SKN --size WxH --out PNG [--region]\n"
                 "       skinrender maskregion (--mask BMP | --checker WxH) [--offset X,Y]\n"
                 "       skinrender effects [--seed N] --out PNG\n"
                 "       skinrender glyphs [--zoom N] --out PNG\n"
                 "       skinrender kernels\n");
    return 2;
}

// With WithAlpha the caller's own Picture is turned into 32 bits per pixel before the copy, so it
// may have another format after the call.
void SavePng(TBitmap& Picture, const std::string& File, bool WithAlpha)
{
    TPngImage png;
    if (WithAlpha) {
        Picture.SetPixelFormat(pf32bit);
        png.AssignAlphaBitmap(&Picture);
    } else {
        png.Assign(&Picture);
    }
    png.SaveToFile(File);
}

// Splits at the first small "x": "320x200" gives 320 and 200. Both sides must be above zero and at
// most MaxSurfaceSide. W and H may already be written when the result is false ("10x0" leaves 10
// in W), so use them only after true.
bool ParseSize(const std::string& Text, int& W, int& H)
{
    const size_t x = Text.find('x');
    return x != std::string::npos && TryStrToInt(Text.substr(0, x), W) && TryStrToInt(Text.substr(x + 1), H) && W > 0 &&
           H > 0 && W <= MaxSurfaceSide && H <= MaxSurfaceSide;
}

namespace {

// The options after the command word and its positional argument. Flags take no value.
bool ParseOptions(int argc, char** argv, int first, TOptions& Out)
{
    // A name given twice keeps its last value. Names are not checked here, so an unknown one lands
    // in Out as well. The word after a name is taken as its value even when it starts with "--".
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // the "--" prefix.
        if (a.rfind("--", 0) != 0)
            return false;
        if (a == "--region") {
            Out[a] = "1";
            continue;
        }
        if (i + 1 >= argc)
            return false;
        Out[a] = argv[++i];
    }
    return true;
}

// Prints red, green, blue and alpha in that order from a colour laid out as 0xAARRGGBB: white at
// half alpha gives "255,255,255,128".
std::string Channels(TbsColor c)
{
    return Format("%d,%d,%d,%d", int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24));
}

// The source columns a 1-high stretch of a coordinate-coded row gives, into a bitmap or a DIB section.
std::string ScaleColumns(int sw, int dw, bool dib)
{
    TbsBitmap src;
    src.SetSize(sw, 1);
    // Each source pixel carries its own column number in the low byte, so a stretched pixel tells
    // which column it came from. One byte holds columns 0 to 255.
    for (int x = 0; x < sw; ++x)
        src.Bits()[x] = 0xFF000000u | TbsColor(x);
    std::vector<TbsColor> dst(size_t(dw), 0);
    if (dib) {
        bsDrawRoutines.StretchToDIBOpaque(dst.data(), TRect{0, 0, dw, 1}, TRect{0, 0, dw, 1}, TRect{0, 0, sw, 1}, src, 1, dw);
    } else {
        TbsBitmap d;
        d.SetSize(dw, 1);
        src.Draw(&d, TRect{0, 0, dw, 1});
        // The target is one row high, so its first dw pixels are the whole result.
        dst.assign(d.Bits(), d.Bits() + dw);
    }
    std::string out;
    for (TbsColor c : dst)
        out += (out.empty() ? "" : " ") + IntToStr(int(c & 0xFF));
    return out;
}

int Kernels()
{
    // Both blends start from the same source and the same black and write into their own target,
    // so the two printed lines can be compared directly.
    const TbsColor white128 = bsColor(255, 255, 255, 128), black = bsColor(0, 0, 0, 255);
    TbsColor plain = black, mmx = black;
    BlendRowPlain(&white128, &plain, 1);
    BlendRowMMX(&white128, &mmx, 1);
    std::printf("blend plain %s over %s = %s\n", Channels(white128).c_str(), Channels(black).c_str(), Channels(plain).c_str());
    std::printf("blend mmx %s over %s = %s\n", Channels(white128).c_str(), Channels(black).c_str(), Channels(mmx).c_str());
    std::printf("scale bitmap 3->5 = %s\n", ScaleColumns(3, 5, false).c_str());
    std::printf("scale dib 3->5 = %s\n", ScaleColumns(3, 5, true).c_str());
    std::printf("scale bitmap 2->1 = %s\n", ScaleColumns(2, 1, false).c_str());
    const TRect over{0, 0, 25, 12};
    // The callback draws nothing; only the number that ForEachTile returns is of interest.
    std::printf("tile 10x10 over 25x12 = %d\n", ForEachTile(over, TRect{0, 0, 10, 10}, over, [](const TRect&, const TRect&) {}));

    TbsBitmap blur;
    blur.SetSize(3, 3);
    blur.Clear(black);
    *blur.GetPixelPtr(1, 1) = bsColor(255, 255, 255);
    // One white pixel in a black field shows how the blur spreads it. The three colour channels
    // are equal, so printing the low byte is enough.
    StackBlurBitmap(&blur, 1);
    std::string sums;
    for (int i = 0; i < 9; ++i)
        sums += (i ? " " : "") + IntToStr(int(blur.Bits()[i] & 0xFF));
    std::printf("stackblur 3x3 r1 = %s\n", sums.c_str());

    TbsEffectBmp a(1, 1), b(1, 1);
    a.SetPixel(0, 0, 0x0A0A0A);
    b.SetPixel(0, 0, 0x0B0B0B);
    // The exact middle of 10 and 11 is 10.5, so the printed number shows which way the kernel
    // rounds.
    a.Morph(&b, 0.5);
    std::printf("morph 10,11 at 0.5 = %d\n", int(a.GetPixel(0, 0) & 0xFF));

    TbsEffectBmp g(3, 1);
    g.SetPixel(0, 0, 0xFF0000);
    g.SetPixel(1, 0, 0x00FF00);
    g.SetPixel(2, 0, 0x0000FF);
    // Each pixel has a single full channel, so each printed grey shows what that channel gives on
    // its own.
    g.GrayScale();
    std::printf("grayscale red green blue = %d %d %d\n", int(g.GetPixel(0, 0) & 0xFF), int(g.GetPixel(1, 0) & 0xFF),
                int(g.GetPixel(2, 0) & 0xFF));

    TbsBitmap r;
    r.SetSize(1, 4);
    r.Clear(bsColor(9, 9, 9, 255));
    // All four rows start at alpha 255, so any smaller number printed comes from the reflection.
    r.Reflection3();
    std::printf("reflection3 alpha = %d %d %d %d\n", int(r.Bits()[0] >> 24), int(r.Bits()[1] >> 24), int(r.Bits()[2] >> 24),
                int(r.Bits()[3] >> 24));
    return 0;
}

int MaskRegion(const TOptions& o)
{
    const bool mask = o.count("--mask"), checker = o.count("--checker");
    // Equal means both or neither were given; exactly one source of the mask is required.
    if (mask == checker)
        return Usage();
    int ox = 0, oy = 0;
    if (o.count("--offset")) {
        // "-3,5" gives an offset of -3 and 5. Without the option both stay 0.
        const std::string& t = o.at("--offset");
        const size_t comma = t.find(',');
        if (comma == std::string::npos || !TryStrToInt(t.substr(0, comma), ox) || !TryStrToInt(t.substr(comma + 1), oy))
            return Usage();
    }
    TBitmap m;
    if (mask) {
        m.LoadFromFile(o.at("--mask"));
    } else {
        int w, h;
        if (!ParseSize(o.at("--checker"), w, h))
            return Usage();
        // The 32-bit format has to be set before the rows are written, because each row is
        // addressed as an array of 32-bit pixels. Pixel 0,0 is black and its direct neighbours are
        // white.
        m.SetPixelFormat(pf32bit);
        m.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(m.ScanLine(y))[x] = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    std::vector<uint8_t> data;
    const int64_t bytes = BuildMaskRegionData(&m, ox, oy, data);
    // Starts zeroed, so data too short for a header prints as no rectangles and an empty bound.
    // Copying the header out avoids reading it in place from a byte buffer.
    RGNDATAHEADER h{};
    if (bytes >= int(sizeof h))
        std::memcpy(&h, data.data(), sizeof h);
    std::printf("rects=%u bytes=%lld bounds=%d,%d,%d,%d\n", unsigned(h.nCount), (long long)bytes, h.rcBound.Left, h.rcBound.Top,
                h.rcBound.Right, h.rcBound.Bottom);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string cmd = argv[1];
    // Commands with a skin take it as their first argument.
    const bool withSkin = cmd == "face" || cmd == "identity" || cmd == "frame";
    // A word starting with "--" in the skin's place counts as a missing skin. The later uses of
    // argv[2] rely on this check.
    if (withSkin && (argc < 3 || std::string(argv[2]).rfind("--", 0) == 0))
        return Usage();
    TOptions o;
    if (!ParseOptions(argc, argv, withSkin ? 3 : 2, o))
        return Usage();
    try {
        TPlatform::InitHeadless();
        int rc;
        // This command and identity take no options, so a single one makes it a usage error.
        if (cmd == "kernels")
            rc = o.empty() ? Kernels() : Usage();
        else if (cmd == "maskregion")
            rc = MaskRegion(o);
        else if (cmd == "effects")
            rc = EffectsCommand(o);
        else if (cmd == "glyphs")
            rc = GlyphsCommand(o);
        else if (cmd == "face")
            rc = FaceCommand(argv[2], o);
        else if (cmd == "identity")
            rc = o.empty() ? IdentityCommand(argv[2]) : Usage();
        else if (cmd == "frame")
            rc = FrameCommand(argv[2], o);
        else
            rc = Usage();
        // The result is kept in rc so that the platform is shut down before main returns it.
        TPlatform::Shutdown();
        return rc;
    } catch (const std::exception& e) {
        // An exception from a command ends here as one line of text and exit code 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
