// skininfo: reads a skin (a ".skn" container or a description file) and tells about it.
//   skininfo SRC                 container, pictures, objects and controls
//   skininfo --sections SRC      the description's sections, in order
//   skininfo --objects SRC       "NAME KIND" of every window-part object, in list order
//   skininfo --controls SRC      "NAME KIND" of every control entry, in list order
//   skininfo --lint SRC          rectangles inside their pictures, picture indexes, names between entries
//   skininfo --unpack SKN DIR    the container's description and pictures as files, byte for byte
//   skininfo --rewrite SRC DIR   the skin as the writer writes it, with its pictures (DIR/skin.ini)
//   skininfo --pack INI SKN      a container packed from a description and its pictures
//   skininfo --compare A B       "identical", or the first difference on stderr
//   skininfo --map SRC PNG       every picture at twice its size, each named rectangle outlined
// Exit codes: 0 done, 1 an error (its text on stderr), 2 a usage error.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SkinInfo.h"
#include "SysUtils.h"

namespace {

// Runs one command per call: the argument count and the first argument choose it, and its return
// value becomes the exit code. Most commands load a skin into a holder that frees it, print
// warnings about the load on stderr and work on the loaded object. The section list and the
// unpacking work on the stored description and picture bytes instead, which they take from the
// decompressed payload. Failures travel as exceptions to main, which turns wrong usage into 2 and
// other errors into 1.
const char* UsageText =
    "usage: skininfo SRC\n"
    "       skininfo --sections|--objects|--controls|--lint SRC\n"
    "       skininfo --unpack SKN DIR\n"
    "       skininfo --rewrite SRC DIR\n"
    "       skininfo --pack INI SKN\n"
    "       skininfo --compare A B\n"
    "       skininfo --map SRC PNG\n"
    "SRC is a .skn container or a skin description (.ini).\n";

// Not derived from std::exception, so it has its own handler in main and leads to the usage text
// instead of an error message.
class TUsage {};

bool IsContainer(const std::string& Path)
{
    // The extension alone decides, ignoring case; the content is not looked at. "a.SKN" is read as
    // a container, any other name as a description.
    return SameText(ExtractFileExt(Path), ".skn");
}

// A container's header and data.
struct TStored {
    // Owned by the holder and freed even when Load throws. The holder must not be copied, since
    // both copies would free the same object.
    TbsCompressedStoredSkin* Skin = new TbsCompressedStoredSkin(nullptr);
    ~TStored() { Skin->Free(); }
    void Load(const std::string& Path)
    {
        Skin->LoadFromCompressFile(Path);
        // A container that cannot be used shows up as empty after the load, so the header version
        // is consulted only then, to choose between the two messages.
        if (Skin->Empty()) {
            if (Skin->HeaderVersion() > 3)
                throw EbsSkinError(Format("Skin version %d is not supported", Skin->HeaderVersion()));
            throw EbsSkinError("The skin is empty");
        }
    }
};

// A loaded skin, freed with the holder.
struct TSkin {
    TbsSkinData* SD = new TbsSkinData(nullptr);
    ~TSkin() { SD->Free(); }
};

// What the load left out, and names given twice.
void WarnAboutLoad(TbsSkinData* SD)
{
    // Warnings go to stderr so that the lists on stdout stay readable by scripts.
    for (const std::string& w : SD->LoadWarnings)
        std::fprintf(stderr, "warning: %s\n", w.c_str());
    std::set<std::string> seen;
    // insert reports false for a name already seen, so a name used three times is warned about
    // twice.
    for (int i = 0; i < SD->ObjectList->Count(); ++i)
        if (!seen.insert(SD->ObjectList->Items(i)->IDName).second)
            std::fprintf(stderr, "warning: duplicate object name %s\n", SD->ObjectList->Items(i)->IDName.c_str());
    // Objects and controls are separate name spaces here: the same name in both lists is no
    // duplicate.
    seen.clear();
    for (int i = 0; i < SD->CtrlList->Count(); ++i)
        if (!seen.insert(SD->CtrlList->Items(i)->IDName).second)
            std::fprintf(stderr, "warning: duplicate control name %s\n", SD->CtrlList->Items(i)->IDName.c_str());
}

void LoadSkin(TSkin& Skin, const std::string& Src)
{
    if (IsContainer(Src)) {
        TStored stored;
        stored.Load(Src);
        Skin.SD->LoadCompressedStoredSkin(stored.Skin);
    } else {
        Skin.SD->LoadFromFile(Src);
    }
    WarnAboutLoad(Skin.SD);
}

// The parts of a container's payload: the picture images as stored, and the description text.
struct TPayload {
    std::string FrameBmp[3]; // picture, inactive picture, mask ("" for none)
    std::vector<std::string> Bmps;
    std::string Text;
};

std::string ReadBmpImage(TMemoryStream& P)
{
    // The start is kept because reading moves the position, and the difference is the image's
    // length: from 5 to 1205 is 1200 bytes. The bytes are copied as stored, not encoded again,
    // which keeps unpacked files identical.
    int64_t at = P.Position();
    TBitmap check;
    ReadSkinBitmap(&P, &check); // validates and moves past the image
    return std::string(reinterpret_cast<const char*>(P.Memory()) + at, size_t(P.Position() - at));
}

// The payload has no index, so the reads must follow its order: version, three optional frame
// images, two more in version 2, the picture count, that many images, and the description up to
// the end.
TPayload ReadPayload(TbsCompressedStoredSkin* Stored)
{
    TMemoryStream p;
    TMemoryStream* pp = &p;
    Stored->DeCompressToStream(pp);
    p.SetPosition(0);
    TPayload out;
    int32_t version = p.ReadInt32();
    if (version > 3)
        throw EbsSkinError(Format("Skin version %d is not supported", version));
    // A flag of 0 means that an image follows; any other value means none and leaves the string
    // empty. A null Into still reads the image, to move past it.
    auto pair = [&](std::string* Into) {
        uint8_t flag;
        p.ReadBuffer(&flag, 1);
        std::string image = flag == 0 ? ReadBmpImage(p) : std::string();
        if (Into)
            *Into = image;
    };
    for (std::string& f : out.FrameBmp)
        pair(&f);
    // Only version 2 has these two extra images. They are dropped, but must be read or the picture
    // count would be taken from the wrong place.
    if (version == 2) {
        pair(nullptr);
        pair(nullptr);
    }
    int32_t count = p.ReadInt32();
    // Each picture is taken to need at least 30 bytes, so a damaged count is refused before the
    // loop: with 300 bytes left 10 pictures pass and 11 do not. The product is formed in 64 bits
    // so that a huge count cannot overflow.
    if (count < 0 || int64_t(count) * 30 > p.Size() - p.Position())
        throw EbsSkinError(Format("Skin data is damaged (picture count %d)", count));
    for (int i = 0; i < count; ++i)
        out.Bmps.push_back(ReadBmpImage(p));
    // The text has no length of its own; it is whatever follows the last picture.
    out.Text.assign(reinterpret_cast<const char*>(p.Memory()) + p.Position(), size_t(p.Size() - p.Position()));
    return out;
}

std::string DescriptionText(const std::string& Src)
{
    // Both branches give the description as text, without building a skin from it.
    if (!IsContainer(Src)) {
        TMemoryStream f;
        ReadSkinFile(Src, f);
        return std::string(reinterpret_cast<const char*>(f.Memory()), size_t(f.Size()));
    }
    TStored stored;
    stored.Load(Src);
    return ReadPayload(stored.Skin).Text;
}

std::string BitmapInfo(TBitmap* B)
{
    if (B->Empty())
        return "none";
    return IntToStr(B->Width()) + "x" + IntToStr(B->Height()) + ", " + IntToStr(B->Surface()->BitCount()) + " bpp";
}

int Summary(const std::string& Src)
{
    TSkin skin;
    std::string container = "none";
    // Does the steps of LoadSkin itself for a container, because the version and length have to be
    // read from the stored skin while it still exists.
    if (IsContainer(Src)) {
        TStored stored;
        stored.Load(Src);
        // The length is that of the compressed data, not of the payload.
        container = "version " + IntToStr(stored.Skin->HeaderVersion()) + ", length " +
                    IntToStr(stored.Skin->CompressedStream()->Size());
        skin.SD->LoadCompressedStoredSkin(stored.Skin);
        WarnAboutLoad(skin.SD);
    } else {
        LoadSkin(skin, Src);
    }
    TbsSkinData* sd = skin.SD;
    std::printf("container: %s\n", container.c_str());
    std::printf("picture: %s\n", BitmapInfo(sd->FPicture).c_str());
    std::printf("inactivepicture: %s\n", BitmapInfo(sd->FInActivePicture).c_str());
    std::printf("mask: %s\n", BitmapInfo(sd->FMask).c_str());
    std::printf("pictures: %d\n", sd->FActivePictures->Count());
    for (int i = 0; i < sd->FActivePictures->Count(); ++i)
        std::printf("picture %d: %s, %s\n", i, BitmapInfo(sd->FActivePictures->Items(i)).c_str(),
                    i < sd->FActivePicturesNames->Count() ? sd->FActivePicturesNames->Strings(i).c_str() : "");
    std::printf("objects: %d\n", sd->ObjectList->Count());
    std::printf("controls: %d\n", sd->CtrlList->Count());
    return 0;
}

int Sections(const std::string& Src)
{
    TStringList lines, sections;
    // Works from the source text, so the sections are listed as the description has them and not
    // as a loaded skin would write them.
    lines.SetText(DescriptionText(Src));
    TMemIniFile ini("");
    ini.SetStrings(&lines);
    ini.ReadSections(&sections);
    for (int i = 0; i < sections.Count(); ++i)
        std::printf("%s\n", sections.Strings(i).c_str());
    return 0;
}

int Entries(const std::string& Src, bool Objects)
{
    TSkin skin;
    LoadSkin(skin, Src);
    if (Objects)
        for (int i = 0; i < skin.SD->ObjectList->Count(); ++i) {
            TbsDataSkinObject* o = skin.SD->ObjectList->Items(i);
            std::printf("%s %s\n", o->IDName.c_str(), std::string(SkinObjectKindWord(o)).c_str());
        }
    else
        for (int i = 0; i < skin.SD->CtrlList->Count(); ++i) {
            TbsDataSkinControl* c = skin.SD->CtrlList->Items(i);
            std::printf("%s %s\n", c->IDName.c_str(), std::string(SkinControlKindWord(c)).c_str());
        }
    return 0;
}

int Lint(const std::string& Src)
{
    TSkin skin;
    LoadSkin(skin, Src);
    std::vector<std::string> problems = LintSkin(skin.SD);
    for (const std::string& p : problems)
        std::printf("%s\n", p.c_str());
    // Problems found are a result, not a failure: the exit code stays 0 and a script has to read
    // this count.
    std::printf("%d problems\n", int(problems.size()));
    return 0;
}

void WriteBytes(const std::string& Path, const std::string& Bytes)
{
    // fmCreate empties an existing file, so no old bytes remain behind shorter content.
    TFileStream f(Path, fmCreate);
    f.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

// A picture file name from a description: a plain name in the target folder.
std::string PlainName(const std::string& Name)
{
    // The name comes from inside the container and is joined to the target folder, so anything
    // that could lead out of it is refused: "frame.bmp" passes, "../frame.bmp" and an empty name
    // do not.
    if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos)
        throw EbsSkinError("Picture name \"" + Name + "\" is not a plain file name");
    return Name;
}

int Unpack(const std::string& Skn, const std::string& Dir)
{
    // All names and counts are checked before the folder is made, so a bad container leaves
    // nothing written.
    TStored stored;
    stored.Load(Skn);
    TPayload p = ReadPayload(stored.Skin);
    TStringList lines, names;
    lines.SetText(p.Text);
    TMemIniFile ini("");
    ini.SetStrings(&lines);
    ReadSkinStrings(&ini, "PICTURES", "activepictures", &names);
    // The second member points into p, which must stay alive and unchanged until the files are
    // written.
    std::vector<std::pair<std::string, const std::string*>> files;
    const char* keys[] = {"picture", "inactivepicture", "mask"};
    // keys and FrameBmp run in the same order. A frame image that is not stored is skipped
    // together with its name, which may then be empty.
    for (int i = 0; i < 3; ++i)
        if (!p.FrameBmp[i].empty())
            files.push_back({PlainName(ini.ReadString("PICTURES", keys[i], "")), &p.FrameBmp[i]});
    // Names and images are matched by position only, so the counts have to agree.
    if (names.Count() != int(p.Bmps.size()))
        throw EbsSkinError(Format("The skin has %d pictures but %d picture names", int(p.Bmps.size()), names.Count()));
    for (int i = 0; i < names.Count(); ++i)
        files.push_back({PlainName(names.Strings(i)), &p.Bmps[size_t(i)]});
    if (!ForceDirectories(Dir))
        throw EbsSkinError("Cannot create folder \"" + Dir + "\"");
    WriteBytes(JoinPath(Dir, "skin.ini"), p.Text);
    for (auto& [name, bytes] : files)
        WriteBytes(JoinPath(Dir, name), *bytes);
    return 0;
}

int Rewrite(const std::string& Src, const std::string& Dir)
{
    TSkin skin;
    LoadSkin(skin, Src);
    if (!ForceDirectories(Dir))
        throw EbsSkinError("Cannot create folder \"" + Dir + "\"");
    std::string ini = JoinPath(Dir, "skin.ini");
    // The load must be complete before this line, since Src may be the same file. Removing it
    // keeps old sections from surviving beside the new ones.
    DeleteFile(ini);
    skin.SD->StoreToDisk(ini);
    return 0;
}

int Pack(const std::string& Ini, const std::string& Skn)
{
    // Uses the holder only for its ownership; its Load reads containers, while the source here is
    // a description.
    TStored stored;
    stored.Skin->LoadFromIniFile(Ini);
    stored.Skin->SaveToCompressFile(Skn);
    return 0;
}

// The first picture difference of two bitmaps, "" when equal.
std::string PictureDifference(TBitmap* A, TBitmap* B)
{
    // "missing" speaks of the first bitmap. Two empty bitmaps are equal, and past this point both
    // have pixels.
    if (A->Empty() != B->Empty())
        return A->Empty() ? "missing" : "missing in the second";
    if (A->Empty())
        return {};
    // Equal sizes are required before the rows are read: both buffers have A's width and the loops
    // use A's height.
    if (A->Width() != B->Width() || A->Height() != B->Height() || A->Surface()->BitCount() != B->Surface()->BitCount())
        return BitmapInfo(A) + " against " + BitmapInfo(B);
    std::vector<uint32_t> ra(size_t(A->Width())), rb(size_t(A->Width()));
    for (int y = 0; y < A->Height(); ++y) {
        A->Surface()->ReadRow(y, ra.data());
        B->Surface()->ReadRow(y, rb.data());
        for (int x = 0; x < A->Width(); ++x)
            if (ra[size_t(x)] != rb[size_t(x)])
                return "pixel " + IntToStr(x) + "," + IntToStr(y) + " differs";
    }
    return {};
}

int Compare(const std::string& A, const std::string& B)
{
    TSkin a, b;
    LoadSkin(a, A);
    LoadSkin(b, B);
    std::string difference;
    TStringList da, db;
    // Compares the descriptions the loaded skins give, not the source files, so a container can be
    // compared with a description file. Only the first difference is kept; once it is set, the
    // later loops do not run.
    da.SetText(a.SD->DescriptionText());
    db.SetText(b.SD->DescriptionText());
    for (int i = 0; i < std::max(da.Count(), db.Count()) && difference.empty(); ++i) {
        // The shorter text is filled up with "(end)", so that a missing tail is reported at its
        // first line.
        std::string x = i < da.Count() ? da.Strings(i) : "(end)", y = i < db.Count() ? db.Strings(i) : "(end)";
        if (x != y)
            difference = "description line " + IntToStr(i + 1) + ": \"" + x + "\" against \"" + y + "\"";
    }
    const char* frameNames[] = {"picture", "inactivepicture", "mask"};
    TBitmap* fa[] = {a.SD->FPicture, a.SD->FInActivePicture, a.SD->FMask};
    TBitmap* fb[] = {b.SD->FPicture, b.SD->FInActivePicture, b.SD->FMask};
    for (int i = 0; i < 3 && difference.empty(); ++i)
        if (std::string d = PictureDifference(fa[i], fb[i]); !d.empty())
            difference = std::string(frameNames[i]) + ": " + d;
    // Must come before the loop below, which uses a's count to index b's pictures as well.
    if (difference.empty() && a.SD->FActivePictures->Count() != b.SD->FActivePictures->Count())
        difference = Format("pictures: %d against %d", a.SD->FActivePictures->Count(), b.SD->FActivePictures->Count());
    for (int i = 0; i < a.SD->FActivePictures->Count() && difference.empty(); ++i)
        if (std::string d = PictureDifference(a.SD->FActivePictures->Items(i), b.SD->FActivePictures->Items(i)); !d.empty())
            difference = "picture " + IntToStr(i) + ": " + d;
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        return 1;
    }
    std::printf("identical\n");
    return 0;
}

int Map(const std::string& Src, const std::string& Png)
{
    TSkin skin;
    LoadSkin(skin, Src);
    MapSkin(skin.SD, Png);
    return 0;
}

int Run(const std::vector<std::string>& a)
{
    // A single argument that starts with "--" is not taken for a file name and falls through to
    // the usage error.
    if (a.size() == 1 && a[0].rfind("--", 0) != 0)
        return Summary(a[0]);
    if (a.size() == 2) {
        if (a[0] == "--sections")
            return Sections(a[1]);
        if (a[0] == "--objects")
            return Entries(a[1], true);
        if (a[0] == "--controls")
            return Entries(a[1], false);
        if (a[0] == "--lint")
            return Lint(a[1]);
    }
    if (a.size() == 3) {
        if (a[0] == "--unpack")
            return Unpack(a[1], a[2]);
        if (a[0] == "--rewrite")
            return Rewrite(a[1], a[2]);
        if (a[0] == "--pack")
            return Pack(a[1], a[2]);
        if (a[0] == "--compare")
            return Compare(a[1], a[2]);
        if (a[0] == "--map")
            return Map(a[1], a[2]);
    }
    throw TUsage();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help that was asked for goes to stdout with code 0; the same text after a mistake goes to
    // stderr with code 2.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    try {
        return Run(args);
    } catch (const TUsage&) {
        std::fputs(UsageText, stderr);
        return 2;
    } catch (const std::exception& e) {
        // stdout is buffered, so what was already printed is flushed first and comes before the
        // error when both streams share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
