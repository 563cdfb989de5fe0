// make_bad_skins DIR: writes damaged skins made from the default skin into DIR, and DIR/EXPECTED with one
// line per file: "FILE EXIT MESSAGE", where EXIT is skininfo's exit code for the file and MESSAGE the
// first line it writes on stderr ("-" for none). Containers have their bytes mutated or their payload
// mutated and deflated again; descriptions are edited copies of the default description beside the
// default pictures. The hostile ones (pictures and masks of 16384 x 16384, huge glow sizes) are also
// listed in DIR/HOSTILE, each with the size a 300 x 200 form keeps in it: "FILE WIDTHxHEIGHT".
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "SysUtils.h"
#include "bsDefaultSkin.h"
#include "bsSkinData.h"
#include "SkinBytesSupport.h"
#include "bszlibcompress.h"

namespace {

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

// The cases being written into one folder: the default skin's container, its payload and its description,
// the cases' expected outcomes and the hostile-size ones.
class TMaker {
public:
    explicit TMaker(const std::string& Dir) : FDir(Dir)
    {
        std::span<const uint8_t> skn = DefaultSkinData();
        std::string file(skn.begin(), skn.end());
        FData = file.substr(8);
        FPayload = Inflate(FData);
        FLayout = Walk(FPayload);
        FText = FPayload.substr(FLayout.Text);
        FHuge = OneBitBmp(16384, 16384, [](int32_t y) { return uint8_t(y % 2 ? 0xAA : 0x55); });
    }

    // The container's own bytes.
    void ContainerCases()
    {
        const std::string& data = FData;
        Case("header-version4.skn", Container(data, 4), 1, "Skin version 4 is not supported");
        Case("length-minus1.skn", Int32(3) + Int32(-1) + data, 1, "Stream read error");
        Case("length-max.skn", Int32(3) + Int32(0x7FFFFFFF) + data, 1, "Stream read error");
        Case("length-past.skn", Int32(3) + Int32(int32_t(data.size() + 1)) + data, 1, "Stream read error");
        Case("zlib-cut.skn", Container(data.substr(0, data.size() / 2)), 1, "compression error");
        std::string flipped = data;
        flipped.back() = char(flipped.back() ^ 0x5A);
        Case("zlib-adler.skn", Container(flipped), 1, "compression error");
        Case("zeros.skn", Container(Deflate(std::string(size_t(100) << 20, '\0'), 1)), 1,
             "Decompressed data exceeds the limit");
    }

    // The payload, deflated again.
    void PayloadCases()
    {
        const std::string invalidBmp = "Bitmap image is not valid";
        const TLayout& l = FLayout;
        std::string p = FPayload;
        PutInt32(p, 0, 4);
        Repacked("payload-version4.skn", p, 1, "Skin version 4 is not supported");
        p = FPayload;
        PutInt32(p, l.Count, -1);
        Repacked("count-minus1.skn", p, 1, "Skin data is damaged (picture count -1)");
        p = FPayload;
        PutInt32(p, l.Count, 1000000000);
        Repacked("count-1e9.skn", p, 1, "Skin data is damaged (picture count 1000000000)");
        p = FPayload;
        PutInt32(p, l.Bmps[0] + 18, 1000000);
        Repacked("bmp-width.skn", p, 1, invalidBmp);
        p = FPayload;
        PutInt32(p, l.Bmps[0] + 2, 10);
        Repacked("bmp-size10.skn", p, 1, invalidBmp);
        p = FPayload;
        PutInt32(p, l.Bmps.back() + 2, int32_t(p.size() - l.Bmps.back() + 1));
        Repacked("bmp-past-payload.skn", p, 1, invalidBmp);
        p = FPayload;
        p[l.Bmps[1] + 28] = 7;
        Repacked("bmp-depth7.skn", p, 1, invalidBmp);
        p = FPayload;
        PutInt32(p, l.Pictures[2] + 46, 1000000); // the 1-bit mask's palette size
        Repacked("bmp-palette.skn", p, 1, invalidBmp);
        Repacked("no-description.skn", FPayload.substr(0, l.Text), 0, "-");
    }

    // Hostile sizes: what a form of 300 x 200 must cost little in, and keep its size in.
    void HostileContainerCases()
    {
        const int32_t pw = GetInt32(FPayload, FLayout.Pictures[0] + 18);
        const int32_t ph = GetInt32(FPayload, FLayout.Pictures[0] + 22);
        Repacked(
            "mask-16384.skn", WithFramePicture(FPayload, FLayout, 2, FHuge), 0,
            Format("warning: The mask (16384x16384) is larger than the frame picture (%dx%d) and is left out", pw, ph));
        FHostile.push_back("mask-16384.skn");
        Repacked("picture-16384.skn", WithFramePicture(FPayload, FLayout, 0, FHuge), 0, "-");
        FHostile.push_back("picture-16384.skn");
    }

    // Descriptions beside the default pictures.
    void DescriptionCases()
    {
        TStringList lines;
        lines.SetText(FText);
        TMemIniFile def("");
        def.SetStrings(&lines);
        WritePictures(def);
        int controls = def.ReadInteger("SKINCONTROLS", "count", 0);
        Description(
            "default.ini", [](TMemIniFile&) {}, 0, "-");
        Description(
            "no-skincontrols.ini", [](TMemIniFile& i) { i.EraseSection("SKINCONTROLS"); }, 1,
            "Skin description lacks section [SKINCONTROLS]");
        Description(
            "point-one-part.ini", [](TMemIniFile& i) { i.WriteString("FORMINFO", "lefttoppoint", "5"); }, 1,
            "'' is not a valid integer value");
        Description(
            "point-overflow.ini", [](TMemIniFile& i) { i.WriteString("FORMINFO", "lefttoppoint", "99999999999,1"); }, 1,
            "'99999999999' is not a valid integer value");
        Description(
            "extra-parts.ini",
            [](TMemIniFile& i) {
                i.WriteString("button", "skinrect", i.ReadString("button", "skinrect", "") + ",7,8");
                i.WriteString("FORMINFO", "lefttoppoint", i.ReadString("FORMINFO", "lefttoppoint", "") + ",3");
            },
            0, "-");
        Description(
            "count-huge.ini",
            [](TMemIniFile& i) {
                std::string keep[3] = {i.ReadString("SKINCONTROLS", "0", ""), i.ReadString("SKINCONTROLS", "1", ""),
                                       i.ReadString("SKINCONTROLS", "2", "")};
                i.EraseSection("SKINCONTROLS");
                i.WriteString("SKINCONTROLS", "count", "1000000000");
                for (int k = 0; k < 3; ++k)
                    i.WriteString("SKINCONTROLS", IntToStr(k), keep[k]);
            },
            0, "-");
        Description(
            "odd-lines.ini",
            [&](TMemIniFile& i) {
                i.WriteInteger("SKINCONTROLS", "count", controls + 3);
                i.WriteString("SKINCONTROLS", IntToStr(controls), "x:Button");
                i.WriteString("SKINCONTROLS", IntToStr(controls + 1), "nocolon");
                i.WriteString("SKINCONTROLS", IntToStr(controls + 2), "");
            },
            0, "-");
        Description(
            "duplicates.ini",
            [&](TMemIniFile& i) {
                i.WriteInteger("SKINCONTROLS", "count", controls + 1);
                i.WriteString("SKINCONTROLS", IntToStr(controls), "button:button");
            },
            0, "warning: duplicate control name button");
        Description(
            "missing-bmp.ini", [](TMemIniFile& i) { i.WriteString("PICTURES", "picture", "missing.bmp"); }, 1,
            "Cannot open file \"" + JoinPath(FDir, "missing.bmp") + "\". No such file or directory");
        Description(
            "bad-indexes.ini",
            [](TMemIniFile& i) {
                i.WriteInteger("button", "pictureindex", -5);
                i.WriteInteger("edit", "pictureindex", 99);
            },
            0, "-");
    }

    // The caption's glow of 8150 pixels, in a container and beside the pictures; a frame picture and a mask
    // of 16384 x 16384 as files (no container limit stands in their way).
    void HostileDescriptionCases()
    {
        const auto glow = [](TMemIniFile& i) {
            i.WriteString("caption", "gloweffect", "1");
            i.WriteString("caption", "glowinactiveeffect", "1");
            i.WriteInteger("caption", "glowsize", 8150);
        };
        Repacked("glowsize-8150.skn", FPayload.substr(0, FLayout.Text) + EditedText(FText, glow), 0, "-");
        FHostile.push_back("glowsize-8150.skn");
        Description("glowsize-8150.ini", glow, 0, "-");
        FHostile.push_back("glowsize-8150.ini");
        Write(JoinPath(FDir, "huge-picture.bmp"), FHuge);
        Write(JoinPath(FDir, "huge-mask.bmp"), FHuge);
        Description(
            "frame-16384.ini",
            [](TMemIniFile& i) {
                i.WriteString("PICTURES", "picture", "huge-picture.bmp");
                i.WriteString("PICTURES", "mask", "huge-mask.bmp");
            },
            0, "-");
        FHostile.push_back("frame-16384.ini");
    }

    // FIFOs where the skin's files should be (a frame picture, a numbered picture, the description, the
    // container): refused at once, never waited on for a writer that does not come.
    void FifoCases()
    {
        const auto refusal = [this](const std::string& Name) {
            return "Cannot open file \"" + JoinPath(FDir, Name) + "\". It is a FIFO, not a regular file";
        };
        Fifo("fifo-picture.bmp");
        Description(
            "fifo-frame-picture.ini", [](TMemIniFile& i) { i.WriteString("PICTURES", "picture", "fifo-picture.bmp"); },
            1, refusal("fifo-picture.bmp"));
        Description(
            "fifo-picture.ini",
            [](TMemIniFile& i) {
                TStringList names;
                ReadSkinStrings(&i, "PICTURES", "activepictures", &names);
                names.SetStrings(names.Count() - 1, "fifo-picture.bmp");
                WriteSkinStrings(&i, "PICTURES", "activepictures", &names);
            },
            1, refusal("fifo-picture.bmp"));
        for (const char* name : {"fifo-description.ini", "fifo-container.skn"}) {
            Fifo(name);
            FCases.push_back({name, 1, refusal(name)});
        }
    }

    // The lists the test reads: the hostile cases with the form size they keep, and every case's outcome.
    void WriteLists()
    {
        std::string sized;
        for (const std::string& f : FHostile)
            sized += f + " 300x200\n";
        Write(JoinPath(FDir, "HOSTILE"), sized);
        std::string expected;
        for (const TCase& c : FCases)
            expected += c.File + " " + IntToStr(c.Exit) + " " + c.Message + "\n";
        Write(JoinPath(FDir, "EXPECTED"), expected);
    }

private:
    void Fifo(const std::string& Name)
    {
        const std::string path = JoinPath(FDir, Name);
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw Exception("Cannot make the FIFO \"" + path + "\"");
    }
    void Case(const std::string& Name, const std::string& Bytes, int Exit, const std::string& Message)
    {
        Write(JoinPath(FDir, Name), Bytes);
        FCases.push_back({Name, Exit, Message});
    }
    void Repacked(const std::string& Name, const std::string& Payload, int Exit, const std::string& Message)
    {
        Case(Name, Container(Deflate(Payload)), Exit, Message);
    }
    void Description(const std::string& Name, const std::function<void(TMemIniFile&)>& Edit, int Exit,
                     const std::string& Message)
    {
        Write(JoinPath(FDir, Name), EditedText(FText, Edit));
        FCases.push_back({Name, Exit, Message});
    }
    // The default skin's pictures as files, under the names its description gives them.
    void WritePictures(TMemIniFile& Def)
    {
        const TLayout& l = FLayout;
        TStringList names;
        ReadSkinStrings(&Def, "PICTURES", "activepictures", &names);
        const char* frameKeys[] = {"picture", "inactivepicture", "mask"};
        for (int i = 0; i < 3; ++i)
            if (l.Pictures[i])
                Write(JoinPath(FDir, Def.ReadString("PICTURES", frameKeys[i], "")),
                      FPayload.substr(l.Pictures[i], size_t(GetInt32(FPayload, l.Pictures[i] + 2))));
        for (int i = 0; i < names.Count(); ++i)
            Write(JoinPath(FDir, names.Strings(i)),
                  FPayload.substr(l.Bmps[size_t(i)], size_t(GetInt32(FPayload, l.Bmps[size_t(i)] + 2))));
    }

    std::string FDir, FData, FPayload, FText, FHuge;
    TLayout FLayout;
    std::vector<TCase> FCases;
    std::vector<std::string> FHostile;
};

int Make(const std::string& Dir)
{
    if (!ForceDirectories(Dir)) {
        std::fprintf(stderr, "Cannot create folder \"%s\"\n", Dir.c_str());
        return 1;
    }
    TMaker m(Dir);
    m.ContainerCases();
    m.PayloadCases();
    m.HostileContainerCases();
    m.DescriptionCases();
    m.HostileDescriptionCases();
    m.FifoCases();
    m.WriteLists();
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
