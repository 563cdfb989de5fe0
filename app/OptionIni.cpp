// OptionIni: the settings file, one fresh ini object per access.
#include "OptionIni.h"

#include <pwd.h>
#include <unistd.h>

#include "Exceptions.h"
#include "IniFiles.h"
#include "SysUtils.h"

namespace {

constexpr std::string_view ProductFolder = "澜岳视频软件";

constexpr std::string_view SectionOutPath = "OutPath";
constexpr std::string_view SectionSkin = "Skin";
constexpr std::string_view SectionOptions = "Options";

// The decimal digit of Text when it is one of "0" ... "Last", else -1.
int DigitValue(std::string_view Text, int Last)
{
    if (Text.size() != 1 || Text[0] < '0' || Text[0] > char('0' + Last)) return -1;
    return Text[0] - '0';
}

}  // namespace

std::string HomeFolder()
{
    std::string home = GetEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::string OptionIniFolder()
{
    std::string config = GetEnv("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = JoinPath(HomeFolder(), ".config");
    return JoinPath(config, ProductFolder);
}

std::string OptionIniFileName() { return JoinPath(OptionIniFolder(), "option.ini"); }

std::string DefaultOutputFolder() { return JoinPath(JoinPath(HomeFolder(), ProductFolder), "输出"); }

bool IsMissingValue(std::string_view Value) { return Value.empty() || Value == "Error"; }

// ---------------------------------------------------------------------------------------------------------
// TOptionIni

TOptionIni::TOptionIni(TLogSink Log, std::string FileName) : FLog(std::move(Log)), FFileName(std::move(FileName)) {}

bool TOptionIni::Exists() const { return FileExists(FFileName); }

std::string TOptionIni::Read(std::string_view Section, std::string_view Key) const
{
    TIniFile ini(FFileName);
    return ini.ReadString(Section, Key, "Error");
}

bool TOptionIni::Write(std::string_view Section, std::string_view Key, std::string_view Value) const
{
    return Write(Section, {{Key, Value}});
}

bool TOptionIni::Write(std::string_view Section,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> Values) const
{
    std::string folder = ExtractFileDir(FFileName);
    if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
    TIniFile ini(FFileName);
    bool written = true;
    for (const auto& [key, value] : Values) {
        try {
            ini.WriteString(Section, key, value);
        } catch (const std::exception& e) {
            Log(std::string("***Cannot write option.ini: ") + e.what());
            written = false;
        }
    }
    return written;
}

void TOptionIni::Log(const std::string& Line) const
{
    if (FLog) FLog(Line);
}

// ---------------------------------------------------------------------------------------------------------
// Output folder

namespace {

// Creates a missing folder with its parents; a failure is logged and the folder is used anyway.
void EnsureFolder(const TOptionIni& Ini, const std::string& Folder)
{
    if (!DirectoryExists(Folder) && !ForceDirectories(Folder)) Ini.Log("***Cannot create folder: " + Folder);
}

std::string UseDefaultOutputFolder(const TOptionIni& Ini)
{
    std::string folder = DefaultOutputFolder();
    EnsureFolder(Ini, folder);
    Ini.Write(SectionOutPath, "OutPath", folder);
    return folder;
}

}  // namespace

std::string ReadOutputFolder(const TOptionIni& Ini)
{
    if (!Ini.Exists()) return UseDefaultOutputFolder(Ini);
    std::string value = Ini.Read(SectionOutPath, "OutPath");
    // A relative folder would depend on where the program was started: it counts as missing.
    if (IsMissingValue(value) || value[0] != '/') return UseDefaultOutputFolder(Ini);
    EnsureFolder(Ini, value);
    return value;
}

bool WriteOutputFolder(const TOptionIni& Ini, const std::string& Folder)
{
    if (!DirectoryExists(Folder)) return false;
    return Ini.Write(SectionOutPath, "OutPath", Folder);
}

// ---------------------------------------------------------------------------------------------------------
// Skin index

int ReadSkinIndex(const TOptionIni& Ini)
{
    int index = 0;
    if (Ini.Exists()) {
        std::string value = Ini.Read(SectionSkin, "SetSkin");
        if (!IsMissingValue(value) && TryStrToInt(value, index)) return index;
    }
    Ini.Write(SectionSkin, "SetSkin", "0");
    return 0;
}

void WriteSkinIndex(const TOptionIni& Ini, int Index) { Ini.Write(SectionSkin, "SetSkin", IntToStr(Index)); }

// ---------------------------------------------------------------------------------------------------------
// Conversion options

TConversionOptions ReadConversionOptions(const TOptionIni& Ini)
{
    TConversionOptions o;
    if (!Ini.Exists()) {
        Ini.Write(SectionOptions, "Thread_Count", "0");
        Ini.Write(SectionOptions, "After_Done", "0");
        Ini.Write(SectionOptions, "Show_Preview", "0");
        Ini.Write(SectionOptions, "Thread_Priority", "3");
        Ini.Write(SectionOptions, "Overwrite_File", "1");
        return o;
    }

    // Thread_Count: "0" and "1" are the first row, "2" ... "19" their own row.
    std::string count = Ini.Read(SectionOptions, "Thread_Count");
    int rows = 0;
    if (count == "0" || (TryStrToInt(count, rows) && std::to_string(rows) == count && rows >= 1 &&
                         rows <= ThreadCountRows)) {
        o.ThreadCountRow = count == "0" ? 0 : rows - 1;
    } else {
        Ini.Write(SectionOptions, "Thread_Count", "0");
    }

    o.AfterDone = DigitValue(Ini.Read(SectionOptions, "After_Done"), 3);
    if (o.AfterDone < 0) {
        Ini.Write(SectionOptions, "After_Done", "0");
        o.AfterDone = 0;
    }
    o.ThreadPriority = DigitValue(Ini.Read(SectionOptions, "Thread_Priority"), 3);
    if (o.ThreadPriority < 0) {
        Ini.Write(SectionOptions, "Thread_Priority", "3");
        o.ThreadPriority = 3;
    }
    int overwrite = DigitValue(Ini.Read(SectionOptions, "Overwrite_File"), 1);
    if (overwrite < 0) {
        Ini.Write(SectionOptions, "Overwrite_File", "1");
        overwrite = 1;
    }
    o.Overwrite = overwrite == 0;
    int preview = DigitValue(Ini.Read(SectionOptions, "Show_Preview"), 1);
    if (preview < 0) {
        Ini.Write(SectionOptions, "Show_Preview", "0");
        preview = 0;
    }
    o.ShowPreview = preview == 1;
    return o;
}

void WriteConversionOptions(const TOptionIni& Ini, const TConversionOptions& Options, bool WriteThreadCount)
{
    std::string count = IntToStr(Options.ThreadCountRow + 1);
    std::string afterDone = IntToStr(Options.AfterDone);
    std::string priority = IntToStr(Options.ThreadPriority);
    std::string_view preview = Options.ShowPreview ? "1" : "0";
    std::string_view overwrite = Options.Overwrite ? "0" : "1";
    if (WriteThreadCount)
        Ini.Write(SectionOptions, {{"Thread_Count", count},
                                   {"After_Done", afterDone},
                                   {"Show_Preview", preview},
                                   {"Thread_Priority", priority},
                                   {"Overwrite_File", overwrite}});
    else
        Ini.Write(SectionOptions, {{"After_Done", afterDone},
                                   {"Show_Preview", preview},
                                   {"Thread_Priority", priority},
                                   {"Overwrite_File", overwrite}});
}
