// Shared by the skin model suites: a temporary folder, small pictures and descriptions written by test code,
// ini objects over a text, and the default skin of the build tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "Codecs.h"
#include "Graphics.h"
#include "IniFiles.h"
#include "bsSkinData.h"

class TSkinTemp {
public:
    TSkinTemp()
    {
        char pattern[] = "/tmp/skin_test_XXXXXX";
        const char* p = ::mkdtemp(pattern);
        FPath = p ? p : "/tmp";
    }
    ~TSkinTemp()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TSkinTemp(const TSkinTemp&) = delete;
    TSkinTemp& operator=(const TSkinTemp&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

inline void WriteFileBytes(const std::string& Path, const std::string& Data)
{
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f << Data;
}

inline std::string ReadFileBytes(const std::string& Path)
{
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A w x h BMP file image of the given depth (1 or 24), every pixel `index` (1 bpp) or `rgb` (24 bpp).
inline std::string BmpBytes(int w, int h, int bpp, uint32_t value = 0)
{
    TSurfacePtr s = TSurface::Create(w, h, bpp, true);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (bpp == 1)
                s->SetIndex(x, y, value & 1);
            else {
                uint8_t* p = s->ScanLine(y) + x * 3;
                p[0] = uint8_t(value);
                p[1] = uint8_t(value >> 8);
                p[2] = uint8_t(value >> 16);
            }
        }
    TBytes b = EncodeBmp(*s);
    return std::string(b.begin(), b.end());
}

// An in-memory ini over a text.
inline std::unique_ptr<TMemIniFile> IniOf(const std::string& Text)
{
    auto ini = std::make_unique<TMemIniFile>("");
    TStringList lines;
    lines.SetText(Text);
    ini->SetStrings(&lines);
    return ini;
}

// The whole text an ini writes, CR LF line ends.
inline std::string IniText(TMemIniFile* Ini)
{
    TStringList lines;
    Ini->GetStrings(&lines);
    lines.SetLineBreak("\r\n");
    return lines.Text();
}

// A small skin in Folder: frame.bmp 40 x 30, mask.bmp 40 x 30 (1 bpp), sheet0.bmp 64 x 48 and sheet1.bmp
// 32 x 32, and skin.ini naming them, with one object and two controls, plus Extra appended. Returns the
// description's path.
inline std::string WriteMiniSkin(const std::string& Folder, const std::string& Extra = "", bool Mask = true)
{
    WriteFileBytes(Folder + "/frame.bmp", BmpBytes(40, 30, 24, 0x336699));
    WriteFileBytes(Folder + "/mask.bmp", BmpBytes(40, 30, 1, 0));
    WriteFileBytes(Folder + "/sheet0.bmp", BmpBytes(64, 48, 24, 0xC0C0C0));
    WriteFileBytes(Folder + "/sheet1.bmp", BmpBytes(32, 32, 24, 0x808080));
    std::string text = "; a test skin\r\n"
                       "[VERSION]\r\nver=1\r\nskinname=Mini\r\n"
                       "[PICTURES]\r\npicture=frame.bmp\r\nmask=" +
                       std::string(Mask ? "mask.bmp" : "") +
                       "\r\nactivepicturescount=2\r\n0=sheet0.bmp\r\n1=sheet1.bmp\r\n"
                       "[FORMINFO]\r\nclientrect=3,10,37,27\r\nlefttoppoint=5,12\r\nrighttoppoint=35,12\r\n"
                       "leftbottompoint=5,25\r\nrightbottompoint=35,25\r\n"
                       "[SKINOBJECTS]\r\ncount=1\r\n0=closebutton:stdbutton\r\n"
                       "[closebutton]\r\ncommand=cmclose\r\nactivepictureindex=0\r\nskinrect=0,0,10,10\r\n"
                       "[SKINCONTROLS]\r\ncount=2\r\n0=button:button\r\n1=listbox:listbox\r\n"
                       "[button]\r\npictureindex=0\r\nskinrect=0,0,30,20\r\n"
                       "[listbox]\r\npictureindex=1\r\nskinrect=0,0,32,32\r\n" +
                       Extra;
    WriteFileBytes(Folder + "/skin.ini", text);
    return Folder + "/skin.ini";
}

// The default skin container the build drew.
inline std::string DefaultSknPath()
{
    return std::string(TEST_BINARY_DIR) + "/skin/default.skn";
}
