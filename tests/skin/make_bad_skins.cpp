// make_bad_skins DIR: writes damaged skins made from the default skin into DIR, and DIR/EXPECTED with one
// line per file: "FILE EXIT MESSAGE", where EXIT is skininfo's exit code for the file and MESSAGE the
// first line it writes on stderr ("-" for none). Containers have their bytes mutated or their payload
// mutated and deflated again; descriptions are edited copies of the default description beside the
// default pictures.
#include <cstdio>
#include <cstring>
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
    size_t Pictures[3] = {0, 0, 0}; // offset of each frame picture's BMP (0: none)
    size_t Count = 0;                // offset of the picture count
    std::vector<size_t> Bmps;        // offset of each numbered picture
    size_t Text = 0;                 // offset of the description
};

TLayout Walk(const std::string& P)
{
    TLayout l;
    size_t at = 4;
    for (size_t& pic : l.Pictures) {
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
