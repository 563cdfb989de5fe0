// skingen: draws the project's default skin and writes it.
//   skingen --out DIR     DIR/skin/skin.ini with frame.bmp, mask.bmp and sheet0.bmp ... sheet4.bmp beside
//                         it, and DIR/default.skn packed from that folder; the same bytes on every run.
// Before packing, the written folder is read back and written again: the description must come out the
// same (every value a fixed point of reading and writing), or nothing is packed and the exit code is 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "DefaultSkin.h"
#include "SysUtils.h"
#include "bsSkinData.h"

namespace {

int Usage()
{
    std::fputs("usage: skingen --out DIR\n", stderr);
    return 2;
}

// The description of a loaded skin as the writer writes it.
std::string DescriptionOf(TbsSkinData* SD)
{
    TMemIniFile ini("");
    SD->WriteSkinDescription(&ini);
    TStringList lines;
    ini.GetStrings(&lines);
    return lines.Text();
}

// The first line where two texts differ, for the error message.
std::string FirstDifference(const std::string& A, const std::string& B)
{
    TStringList a, b;
    a.SetText(A);
    b.SetText(B);
    for (int i = 0; i < std::max(a.Count(), b.Count()); ++i) {
        std::string x = i < a.Count() ? a.Strings(i) : "", y = i < b.Count() ? b.Strings(i) : "";
        if (x != y)
            return "line " + IntToStr(i + 1) + ": \"" + x + "\" read back as \"" + y + "\"";
    }
    return "lengths differ";
}

int Generate(const std::string& Out)
{
    std::string folder = JoinPath(Out, "skin");
    if (!ForceDirectories(folder)) {
        std::fprintf(stderr, "Cannot create folder \"%s\"\n", folder.c_str());
        return 1;
    }
    std::string ini = JoinPath(folder, "skin.ini");
    DeleteFile(ini); // the description is written over an existing file's sections: start from none

    TbsSkinData* skin = new TbsSkinData(nullptr);
    TbsSkinData* check = new TbsSkinData(nullptr);
    TbsCompressedStoredSkin* stored = new TbsCompressedStoredSkin(nullptr);
    int rc = 0;
    try {
        BuildDefaultSkin(skin);
        skin->StoreToDisk(ini);
        check->LoadFromFile(ini);
        std::string written = DescriptionOf(skin), reread = DescriptionOf(check);
        if (written != reread) {
            std::fprintf(stderr, "The description is not a fixed point: %s\n", FirstDifference(written, reread).c_str());
            rc = 1;
        } else {
            stored->LoadFromIniFile(ini);
            stored->SaveToCompressFile(JoinPath(Out, "default.skn"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    stored->Free();
    check->Free();
    skin->Free();
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("usage: skingen --out DIR\n", stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--out") != 0)
        return Usage();
    return Generate(argv[2]);
}
