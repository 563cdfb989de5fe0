// gfxshot: renders and checks the graphics layer from the command line.
//   text --font NAME --height H [--flags DT_A,DT_B|N] [--width W] --text T [--info] [--out FILE.png]
//   sheet --out FILE.png            primitives, raster operations, stretching, alpha, regions, frames,
//                                   icons and image lists on one picture, labelled in the test font
//   convert IN OUT                  picture conversion by extension (exit 1 and the error text)
//   stretchmap SW DW                the source column of each destination column
//   roundtrip DIR                   writes every codec case into DIR and reads each back
//   metafiles DIR                   writes the sample pictures chart.wmf and chart.emf into DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Codecs.h"
#include "Exceptions.h"
#include "GfxShot.h"
#include "Graphics.h"
#include "Icon.h"
#include "ImgList.h"
#include "MetafileWriter.h"
#include "PngImage.h"
#include "SysUtils.h"
#include "TextEngine.h"

namespace {

// Returns the exit code 2, so a command can end with "return Usage()".
int Usage()
{
    std::fprintf(stderr,
                 "usage: gfxshot text --font NAME --height H [--flags F] [--width W] --text T [--info] [--out F]\n"
                 "       gfxshot sheet --out FILE.png\n"
                 "       gfxshot convert IN OUT\n"
                 "       gfxshot stretchmap SW DW\n"
                 "       gfxshot roundtrip DIR\n"
                 "       gfxshot metafiles DIR\n");
    return 2;
}

// Collects "--name value" pairs from argument first onwards; the commands pass 2 to step over the
// program and command names. "--text Hi --info" gives --text = "Hi" and --info = "1". A repeated
// option keeps its last value, and one at the very end without a value is left out, as if it had
// not been given.
std::map<std::string, std::string> Options(int argc, char** argv, int first)
{
    std::map<std::string, std::string> o;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        // Searching backwards from position 0 can match only there, so this asks whether the word
        // starts with two dashes.
        if (a.rfind("--", 0) != 0)
            continue;
        if (a == "--info") {
            o[a] = "1";
        } else if (i + 1 < argc) {
            // The next word is taken whatever it looks like, so a text to be drawn may itself
            // begin with dashes.
            o[a] = argv[i + 1];
            ++i;
        }
    }
    return o;
}

// Combines names and numbers separated by commas or bars, ignoring case and surrounding blanks:
// "dt_center, 16" gives DT_CENTER | 16. A part that is not in the table is converted as a number.
UINT ParseFlags(const std::string& s)
{
    static const std::map<std::string, UINT> names = {
        {"DT_LEFT", DT_LEFT}, {"DT_CENTER", DT_CENTER}, {"DT_RIGHT", DT_RIGHT}, {"DT_VCENTER", DT_VCENTER},
        {"DT_BOTTOM", DT_BOTTOM}, {"DT_WORDBREAK", DT_WORDBREAK}, {"DT_SINGLELINE", DT_SINGLELINE},
        {"DT_EXPANDTABS", DT_EXPANDTABS}, {"DT_NOCLIP", DT_NOCLIP}, {"DT_CALCRECT", DT_CALCRECT},
        {"DT_NOPREFIX", DT_NOPREFIX}, {"DT_PATH_ELLIPSIS", DT_PATH_ELLIPSIS}, {"DT_END_ELLIPSIS", DT_END_ELLIPSIS},
        {"DT_HIDEPREFIX", DT_HIDEPREFIX}, {"DT_EDITCONTROL", DT_EDITCONTROL}, {"DT_WORD_ELLIPSIS", DT_WORD_ELLIPSIS}};
    UINT flags = 0;
    size_t start = 0;
    // start may equal the length after a trailing separator. substr then returns an empty part,
    // which is skipped; an empty string takes the same way and gives 0.
    while (start <= s.size()) {
        size_t comma = s.find_first_of(",|", start);
        std::string part = Trim(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!part.empty()) {
            auto it = names.find(UpperCase(part));
            flags |= it != names.end() ? it->second : UINT(StrToInt(part));
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return flags;
}

void SavePng(TBitmap& b, const std::string& file)
{
    TPngImage png;
    png.Assign(&b);
    png.SaveToFile(file);
}

// Measures the text first, sizes the bitmap to fit, then draws. With --info it also prints the
// font face of each character, the rectangle and DrawText's result.
int Text(int argc, char** argv)
{
    auto o = Options(argc, argv, 2);
    if (!o.count("--text"))
        return Usage();
    UINT flags = o.count("--flags") ? ParseFlags(o["--flags"]) : 0;
    // 10000 doubles as the mark for "no width given" when the picture's width is chosen below.
    int width = o.count("--width") ? StrToInt(o["--width"]) : 10000;
    TBitmap bmp;
    // A canvas is needed to measure with before the final size is known.
    bmp.SetSize(1, 1);
    TCanvas* c = bmp.Canvas();
    if (o.count("--font"))
        c->Font()->SetName(o["--font"]);
    if (o.count("--height"))
        c->Font()->SetHeight(StrToInt(o["--height"]));
    c->Font()->SetColor(clBlack);
    std::string text = o["--text"];
    TRect calc{0, 0, width, 0};
    int calcResult = DrawText(c->Handle(), text, -1, &calc, flags | DT_CALCRECT);
    // For a text 80 wide the picture is 80 wide without --width, 200 with --width 200, and still
    // 80 with --width 50 if the text cannot be broken to fit.
    TRect area{0, 0, std::max(calc.Right, (flags & DT_CALCRECT) ? 1 : width == 10000 ? calc.Right : width), calc.Bottom};
    int result = calcResult;
    // An empty text may measure 0, and the bitmap is kept at 1 x 1 or more.
    bmp.SetSize(std::max(area.Right, 1), std::max(area.Bottom, 1));
    c->Brush()->SetColor(clWhite);
    c->FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
    c->Brush()->SetStyle(bsClear);
    // Drawing gets a copy, so that area still holds the measured rectangle for the --info line.
    TRect draw = area;
    // The text is drawn even if the flags ask only for measuring, so --out has something to show.
    // The result printed is then that of the measuring call.
    int drawn = DrawText(c->Handle(), text, -1, &draw, flags & ~DT_CALCRECT);
    if (!(flags & DT_CALCRECT))
        result = drawn;
    TRect shown = (flags & DT_CALCRECT) ? calc : area;
    if (o.count("--info")) {
        // The face of every code point as drawn, and which ones carry the prefix underline.
        std::u32string cps = Utf8Decode(text);
        // Follows the prefix rules: "&File" lists an underlined F and no ampersand, "&&" lists one
        // plain ampersand, and an ampersand at the very end lists nothing.
        bool prefix = !(flags & DT_NOPREFIX);
        for (size_t i = 0; i < cps.size(); ++i) {
            bool underlined = false;
            if (prefix && cps[i] == U'&') {
                if (i + 1 >= cps.size())
                    break;
                ++i;
                underlined = cps[i] != U'&' && !(flags & DT_HIDEPREFIX);
            }
            char32_t ch = cps[i];
            // Control characters such as a line feed are shown as "?", which keeps each code point
            // on one line of output.
            std::string shown8 = ch < 0x20 ? std::string("?") : Utf8Encode(ch);
            std::printf("U+%04X %s face=\"%s\"%s\n", unsigned(ch), shown8.c_str(), GetFontFaceForChar(c->Handle(), ch).c_str(),
                        underlined ? " underlined" : "");
        }
        std::printf("rect=%d,%d,%d,%d result=%d\n", shown.Left, shown.Top, shown.Right, shown.Bottom, result);
    }
    if (o.count("--out"))
        SavePng(bmp, o["--out"]);
    return 0;
}

int Convert(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    std::string in = argv[2], out = argv[3];
    try {
        TPicture pic;
        pic.LoadFromFile(in);
        // The extension of the output name decides the class of the target, and with it the format
        // written.
        std::unique_ptr<TGraphic> target = TPicture::CreateForExtension(out);
        try {
            target->Assign(pic.Graphic());
        } catch (const EConvertError&) {
            // A target that cannot take the source's class directly gets it by way of a plain
            // bitmap.
            TBitmap via;
            via.Assign(pic.Graphic());
            target->Assign(&via);
        }
        try {
            target->SaveToFile(out);
        } catch (...) {
            // Removes what a failed save left behind, then passes the error on to the handler
            // below. With an error code, remove reports its own failure without throwing, so the
            // first error is the one printed.
            std::error_code ec;
            std::filesystem::remove(out, ec);
            throw;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}

int Metafiles(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string dir = argv[2];
    for (const auto& [name, bytes] : {std::pair{"chart.wmf", metawriter::SampleWmf()},
                                      std::pair{"chart.emf", metawriter::SampleEmf()}}) {
        const std::string file = dir + "/" + name;
        // A file stream does not create directories, so DIR has to exist; otherwise the check
        // below reports the file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing writes out what is still buffered, so a full disk may show only now. The stream
        // is therefore tested after it.
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}

// Stretches a row whose pixels hold their own column number, then reads from the result which
// source column each destination pixel came from. Negative extents mirror.
int StretchMapCmd(int argc, char** argv)
{
    if (argc < 4)
        return Usage();
    int sw = StrToInt(argv[2]), dw = StrToInt(argv[3]);
    // The limit also keeps each column number, 4095 at most, within the two colour channels that
    // carry it.
    if (sw == 0 || dw == 0 || std::abs(sw) > 4096 || std::abs(dw) > 4096) {
        std::fprintf(stderr, "extents must be 1...4096 in size\n");
        return 1;
    }
    int asw = std::abs(sw), adw = std::abs(dw);
    // A coordinate-coded source: column x holds R = x & 0xFF, G = x >> 8.
    TBitmap src;
    src.SetSize(asw, 1);
    // Column 300 is 0x12C, so R is 0x2C and G is 1, and the pixel is 0x2C0100. The cast counts on
    // a new bitmap having four bytes per pixel.
    for (int x = 0; x < asw; ++x)
        reinterpret_cast<uint32_t*>(src.ScanLine(0))[x] = uint32_t(((x & 0xFF) << 16) | ((x >> 8) << 8));
    // A negative extent runs leftwards, so it has to start at the right edge: SW = -8 starts at 8
    // and ends at 0.
    int sx = sw < 0 ? asw : 0, dx = dw < 0 ? adw : 0;
    // Puts the number together again from R and G, the reverse of the coding above.
    auto columns = [&](TBitmap& dst) {
        std::string line;
        for (int x = 0; x < adw; ++x) {
            uint32_t v = dst.Surface()->GetPixelBGRA(x, 0);
            line += " " + std::to_string(((v >> 16) & 0xFF) | (((v >> 8) & 0xFF) << 8));
        }
        return line;
    };
    TBitmap a;
    a.SetSize(adw, 1);
    StretchBlt(a.Canvas()->Handle(), dx, 0, dw, 1, src.Canvas()->Handle(), sx, 0, sw, 1, SRCCOPY);
    TBitmap b;
    b.SetSize(adw, 1);
    // The same stretch through the canvas. For DW = -5 the rectangle runs from 5 to 0, its right
    // side left of its left one, which carries the mirroring. Both maps are printed one under the
    // other to be compared.
    b.Canvas()->CopyRect(Rect(dx, 0, dx + dw, 1), src.Canvas(), Rect(sx, 0, sx + sw, 1));
    std::printf("StretchBlt%s\nCopyRect%s\n", columns(a).c_str(), columns(b).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    std::string cmd = argv[1];
    // Errors thrown by any command, such as a number that cannot be converted, end here as a
    // message and exit code 1.
    try {
        if (cmd == "text")
            return Text(argc, argv);
        if (cmd == "convert")
            return Convert(argc, argv);
        if (cmd == "stretchmap")
            return StretchMapCmd(argc, argv);
        if (cmd == "metafiles")
            return Metafiles(argc, argv);
        if (cmd == "sheet") {
            auto o = Options(argc, argv, 2);
            if (!o.count("--out"))
                return Usage();
            TBitmap sheet;
            RenderSheet(sheet);
            SavePng(sheet, o["--out"]);
            return 0;
        }
        if (cmd == "roundtrip") {
            if (argc < 3)
                return Usage();
            return RoundTrip(argv[2]);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
    // An unknown command matches none of the tests and gets the usage text.
    return Usage();
}
