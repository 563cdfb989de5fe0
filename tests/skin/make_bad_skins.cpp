// make_bad_skins DIR: writes damaged skins made from the default skin into DIR, and DIR/EXPECTED with one
// line per file: "FILE EXIT MESSAGE", where EXIT is skininfo's exit code for the file and MESSAGE the
// first line it writes on stderr ("-" for none). Containers have their bytes mutated or their payload
// mutated and deflated again; descriptions are edited copies of the default description beside the
// default pictures. The hostile ones (pictures and masks of 16384 x 16384, huge glow sizes) are also
// listed in DIR/HOSTILE, each with the size a 300 x 200 form keeps in it: "FILE WIDTHxHEIGHT".
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SysUtils.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "bszlibcompress.h"

namespace {

std::string Int32(int32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

int32_t GetInt32(const std::string& s, size_t at)
{
    int32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

void PutInt32(std::string& s, size_t at, int32_t v)
{
    std::memcpy(&s[at], &v, 4);
}

std::string Deflate(const std::string& Bytes, int Level = 9)
{
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    CompressStream(&in, &out, Level);
    return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

std::string Inflate(const std::string& Bytes)
{
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    DecompressStream(&out, &in);
    return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

std::string Container(const std::string& Data, int32_t Version = 3)
{
    return Int32(Version) + Int32(int32_t(Data.size())) + Data;
}

// Where the parts of a payload lie.
struct TLayout {
    size_t Flags[3] = {0, 0, 0};    // offset of each frame picture's empty flag
    size_t Pictures[3] = {0, 0, 0}; // offset of each frame picture's BMP (0: none)
    size_t Count = 0;                // offset of the picture count
    std::vector<size_t> Bmps;        // offset of each numbered picture
    size_t Text = 0;                 // offset of the description
};

TLayout Walk(const std::string& P)
{
    TLayout l;
    size_t at = 4;
    for (int i = 0; i < 3; ++i) {
        size_t& pic = l.Pictures[i];
        l.Flags[i] = at;
        if (P[at++] == 0) {
            pic = at;
            at += size_t(GetInt32(P, at + 2));
        }
    }
    l.Count = at;
    int32_t n = GetInt32(P, at);
    at += 4;
    for (int i = 0; i < n; ++i) {
        l.Bmps.push_back(at);
        at += size_t(GetInt32(P, at + 2));
    }
    l.Text = at;
    return l;
}

struct TCase {
    std::string File;
    int Exit;
    std::string Message;
};

// A two-colour BMP file image of W x H (palette black, white), row y of bytes Row(y) (W / 8 bytes).
std::string OneBitBmp(int32_t W, int32_t H, const std::function<uint8_t(int32_t)>& Row)
{
    const int32_t stride = (W / 8 + 3) / 4 * 4;
    const int32_t bits = 14 + 40 + 8;
    std::string b = "BM" + Int32(bits + stride * H) + Int32(0) + Int32(bits);
    b += Int32(40) + Int32(W) + Int32(H) + std::string("\x01\x00\x01\x00", 4) + Int32(0) + Int32(stride * H) +
         Int32(2835) + Int32(2835) + Int32(2) + Int32(0);
    b += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    b.reserve(b.size() + size_t(stride) * size_t(H));
    for (int32_t y = 0; y < H; ++y)
        b += std::string(size_t(stride), char(Row(y)));
    return b;
}

// The payload with the frame picture I (0 picture, 2 mask) replaced by Bmp, or given Bmp when it has none.
std::string WithFramePicture(const std::string& Payload, const TLayout& L, int I, const std::string& Bmp)
{
    const size_t at = L.Pictures[I];
    if (at)
        return Payload.substr(0, at) + Bmp + Payload.substr(at + size_t(GetInt32(Payload, at + 2)));
    return Payload.substr(0, L.Flags[I]) + std::string(1, '\0') + Bmp + Payload.substr(L.Flags[I] + 1);
}

void Write(const std::string& Path, const std::string& Bytes)
{
    TFileStream f(Path, fmCreate);
    f.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

// The default description with an edit applied.
std::string EditedText(const std::string& Text, const std::function<void(TMemIniFile&)>& Edit)
{
    TStringList lines;
    lines.SetText(Text);
    TMemIniFile ini("");
    ini.SetStrings(&lines);
    Edit(ini);
    ini.GetStrings(&lines);
    lines.SetLineBreak("\r\n");
    return lines.Text();
}

int Make(const std::string& Dir)
{
    if (!ForceDirectories(Dir)) {
        std::fprintf(stderr, "Cannot create folder \"%s\"\n", Dir.c_str());
        return 1;
    }
    std::span<const uint8_t> skn = DefaultSkinData();
    std::string file(skn.begin(), skn.end());
    std::string data = file.substr(8);
    std::string payload = Inflate(data);
    TLayout l = Walk(payload);
    std::string text = payload.substr(l.Text);
    std::vector<TCase> cases;
    auto container = [&](const std::string& Name, const std::string& Bytes, int Exit, const std::string& Message) {
        Write(JoinPath(Dir, Name), Bytes);
        cases.push_back({Name, Exit, Message});
    };
    auto repacked = [&](const std::string& Name, const std::string& Payload, int Exit, const std::string& Message) {
        container(Name, Container(Deflate(Payload)), Exit, Message);
    };
    const std::string invalidBmp = "Bitmap image is not valid";

    // The container's own bytes.
    container("header-version4.skn", Container(data, 4), 1, "Skin version 4 is not supported");
    container("length-minus1.skn", Int32(3) + Int32(-1) + data, 1, "Stream read error");
    container("length-max.skn", Int32(3) + Int32(0x7FFFFFFF) + data, 1, "Stream read error");
    container("length-past.skn", Int32(3) + Int32(int32_t(data.size() + 1)) + data, 1, "Stream read error");
    container("zlib-cut.skn", Container(data.substr(0, data.size() / 2)), 1, "compression error");
    std::string flipped = data;
    flipped.back() = char(flipped.back() ^ 0x5A);
    container("zlib-adler.skn", Container(flipped), 1, "compression error");
    container("zeros.skn", Container(Deflate(std::string(size_t(100) << 20, '\0'), 1)), 1,
              "Decompressed data exceeds the limit");

    // The payload, deflated again.
    std::string p = payload;
    PutInt32(p, 0, 4);
    repacked("payload-version4.skn", p, 1, "Skin version 4 is not supported");
    p = payload;
    PutInt32(p, l.Count, -1);
    repacked("count-minus1.skn", p, 1, "Skin data is damaged (picture count -1)");
    p = payload;
    PutInt32(p, l.Count, 1000000000);
    repacked("count-1e9.skn", p, 1, "Skin data is damaged (picture count 1000000000)");
    p = payload;
    PutInt32(p, l.Bmps[0] + 18, 1000000);
    repacked("bmp-width.skn", p, 1, invalidBmp);
    p = payload;
    PutInt32(p, l.Bmps[0] + 2, 10);
    repacked("bmp-size10.skn", p, 1, invalidBmp);
    p = payload;
    PutInt32(p, l.Bmps.back() + 2, int32_t(p.size() - l.Bmps.back() + 1));
    repacked("bmp-past-payload.skn", p, 1, invalidBmp);
    p = payload;
    p[l.Bmps[1] + 28] = 7;
    repacked("bmp-depth7.skn", p, 1, invalidBmp);
    p = payload;
    PutInt32(p, l.Pictures[2] + 46, 1000000); // the 1-bit mask's palette size
    repacked("bmp-palette.skn", p, 1, invalidBmp);
    repacked("no-description.skn", payload.substr(0, l.Text), 0, "-");

    // Hostile sizes: what a form of 300 x 200 must cost little in, and keep its size in.
    std::vector<std::string> hostile;
    const int32_t pw = GetInt32(payload, l.Pictures[0] + 18), ph = GetInt32(payload, l.Pictures[0] + 22);
    const auto checker = [](int32_t y) { return uint8_t(y % 2 ? 0xAA : 0x55); };
    const std::string huge = OneBitBmp(16384, 16384, checker);
    repacked("mask-16384.skn", WithFramePicture(payload, l, 2, huge), 0,
             Format("warning: The mask (16384x16384) is larger than the frame picture (%dx%d) and is left out", pw, ph));
    hostile.push_back("mask-16384.skn");
    repacked("picture-16384.skn", WithFramePicture(payload, l, 0, huge), 0, "-");
    hostile.push_back("picture-16384.skn");

    // Descriptions beside the default pictures.
    TStringList lines;
    lines.SetText(text);
    TMemIniFile def("");
    def.SetStrings(&lines);
    TStringList names;
    ReadSkinStrings(&def, "PICTURES", "activepictures", &names);
    const char* frameKeys[] = {"picture", "inactivepicture", "mask"};
    for (int i = 0; i < 3; ++i)
        if (l.Pictures[i])
            Write(JoinPath(Dir, def.ReadString("PICTURES", frameKeys[i], "")),
                  payload.substr(l.Pictures[i], size_t(GetInt32(payload, l.Pictures[i] + 2))));
    for (int i = 0; i < names.Count(); ++i)
        Write(JoinPath(Dir, names.Strings(i)), payload.substr(l.Bmps[size_t(i)], size_t(GetInt32(payload, l.Bmps[size_t(i)] + 2))));
    auto description = [&](const std::string& Name, const std::function<void(TMemIniFile&)>& Edit, int Exit,
                           const std::string& Message) {
        Write(JoinPath(Dir, Name), EditedText(text, Edit));
        cases.push_back({Name, Exit, Message});
    };
    int controls = def.ReadInteger("SKINCONTROLS", "count", 0);
    description("default.ini", [](TMemIniFile&) {}, 0, "-");
    description("no-skincontrols.ini", [](TMemIniFile& i) { i.EraseSection("SKINCONTROLS"); }, 1,
                "Skin description lacks section [SKINCONTROLS]");
    description("point-one-part.ini", [](TMemIniFile& i) { i.WriteString("FORMINFO", "lefttoppoint", "5"); }, 1,
                "'' is not a valid integer value");
    description("point-overflow.ini", [](TMemIniFile& i) { i.WriteString("FORMINFO", "lefttoppoint", "99999999999,1"); },
                1, "'99999999999' is not a valid integer value");
    description("extra-parts.ini", [](TMemIniFile& i) {
        i.WriteString("button", "skinrect", i.ReadString("button", "skinrect", "") + ",7,8");
        i.WriteString("FORMINFO", "lefttoppoint", i.ReadString("FORMINFO", "lefttoppoint", "") + ",3");
    }, 0, "-");
    description("count-huge.ini", [](TMemIniFile& i) {
        std::string keep[3] = {i.ReadString("SKINCONTROLS", "0", ""), i.ReadString("SKINCONTROLS", "1", ""),
                               i.ReadString("SKINCONTROLS", "2", "")};
        i.EraseSection("SKINCONTROLS");
        i.WriteString("SKINCONTROLS", "count", "1000000000");
        for (int k = 0; k < 3; ++k)
            i.WriteString("SKINCONTROLS", IntToStr(k), keep[k]);
    }, 0, "-");
    description("odd-lines.ini", [&](TMemIniFile& i) {
        i.WriteInteger("SKINCONTROLS", "count", controls + 3);
        i.WriteString("SKINCONTROLS", IntToStr(controls), "x:Button");
        i.WriteString("SKINCONTROLS", IntToStr(controls + 1), "nocolon");
        i.WriteString("SKINCONTROLS", IntToStr(controls + 2), "");
    }, 0, "-");
    description("duplicates.ini", [&](TMemIniFile& i) {
        i.WriteInteger("SKINCONTROLS", "count", controls + 1);
        i.WriteString("SKINCONTROLS", IntToStr(controls), "button:button");
    }, 0, "warning: duplicate control name button");
    description("missing-bmp.ini", [](TMemIniFile& i) { i.WriteString("PICTURES", "picture", "missing.bmp"); }, 1,
                "Cannot open file \"" + JoinPath(Dir, "missing.bmp") + "\". No such file or directory");
    description("bad-indexes.ini", [](TMemIniFile& i) {
        i.WriteInteger("button", "pictureindex", -5);
        i.WriteInteger("edit", "pictureindex", 99);
    }, 0, "-");
    // The caption's glow of 8150 pixels, in a container and beside the pictures.
    const auto glow = [](TMemIniFile& i) {
        i.WriteString("caption", "gloweffect", "1");
        i.WriteString("caption", "glowinactiveeffect", "1");
        i.WriteInteger("caption", "glowsize", 8150);
    };
    repacked("glowsize-8150.skn", payload.substr(0, l.Text) + EditedText(text, glow), 0, "-");
    hostile.push_back("glowsize-8150.skn");
    description("glowsize-8150.ini", glow, 0, "-");
    hostile.push_back("glowsize-8150.ini");
    // A frame picture and a mask of 16384 x 16384 as files (no container limit stands in their way).
    Write(JoinPath(Dir, "huge-picture.bmp"), huge);
    Write(JoinPath(Dir, "huge-mask.bmp"), huge);
    description("frame-16384.ini", [](TMemIniFile& i) {
        i.WriteString("PICTURES", "picture", "huge-picture.bmp");
        i.WriteString("PICTURES", "mask", "huge-mask.bmp");
    }, 0, "-");
    hostile.push_back("frame-16384.ini");
    std::string sized;
    for (const std::string& f : hostile)
        sized += f + " 300x200\n";
    Write(JoinPath(Dir, "HOSTILE"), sized);

    std::string expected;
    for (const TCase& c : cases)
        expected += c.File + " " + IntToStr(c.Exit) + " " + c.Message + "\n";
    Write(JoinPath(Dir, "EXPECTED"), expected);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_bad_skins DIR\n", stderr);
        return 2;
    }
    try {
        return Make(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
