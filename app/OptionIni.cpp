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

// The value of Text when it is one of "0" ... "Last" as the writers write them (decimal digits, no sign,
// no leading zero), else -1.
int SettingValue(std::string_view Text, int Last)
{
    if (Text.empty() || Text.size() > 9 || (Text.size() > 1 && Text[0] == '0')) return -1;
    int value = 0;
    for (char c : Text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value <= Last ? value : -1;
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

TOptionSession::TOptionSession() = default;
TOptionSession::~TOptionSession() = default;

TOptionIni::TOptionIni(TLogSink Log, std::string FileName, std::shared_ptr<TOptionSession> Session)
    : FLog(std::move(Log)), FFileName(std::move(FileName)),
      FSession(Session ? std::move(Session) : std::make_shared<TOptionSession>())
{
}

bool TOptionIni::Exists() const { return FSession->Memory || FileExists(FFileName); }

std::string TOptionIni::Read(std::string_view Section, std::string_view Key) const
{
    if (FSession->Memory) return FSession->Memory->ReadString(Section, Key, "Error");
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
    if (!FSession->Memory) {
        std::string folder = ExtractFileDir(FFileName);
        if (!folder.empty() && !DirectoryExists(folder)) ForceDirectories(folder);
        TIniFile ini(FFileName);
        for (const auto& [key, value] : Values) {
            try {
                ini.WriteString(Section, key, value);
            } catch (const std::exception& e) {
                KeepInMemory(e.what());
                break;
            }
        }
        if (!FSession->Memory) return true;
    }
    for (const auto& [key, value] : Values) FSession->Memory->WriteString(Section, key, value);
    return false;
}

void TOptionIni::KeepInMemory(const std::string& Error) const
{
    // What the file holds (a regular file only; nothing else is opened for reading) is where the session's
    // settings start.
    FSession->Memory = std::make_unique<TMemIniFile>(FFileName);
    const std::string why = IniFileWriteProblem(FFileName);
    Log("***Cannot write option.ini: " + Error + (why.empty() ? "" : " (" + why + ")") +
        "; the settings are kept in memory until the program ends");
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

std::string ReadOutputFolder(const TOptionIni& Ini, std::string* Refused)
{
    if (!Ini.Exists()) return UseDefaultOutputFolder(Ini);
    std::string value = Ini.Read(SectionOutPath, "OutPath");
    // A relative folder would depend on where the program was started: it counts as missing.
    if (IsMissingValue(value) || value[0] != '/') return UseDefaultOutputFolder(Ini);
    EnsureFolder(Ini, value);
    if (!DirectoryExists(value)) {
        // No output could ever be written there: the user is told which folder was replaced.
        if (Refused) *Refused = value;
        return UseDefaultOutputFolder(Ini);
    }
    return value;
}

bool WriteOutputFolder(const TOptionIni& Ini, const std::string& Folder)
{
    if (!DirectoryExists(Folder)) return false;
    return Ini.Write(SectionOutPath, "OutPath", Folder);
}

// ---------------------------------------------------------------------------------------------------------
// Skin index

int ReadSkinIndex(const TOptionIni& Ini, int SkinCount)
{
    if (Ini.Exists()) {
        const int index = SettingValue(Ini.Read(SectionSkin, "SetSkin"), SkinCount - 1);
        if (index >= 0) return index;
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
    const int count = SettingValue(Ini.Read(SectionOptions, "Thread_Count"), ThreadCountRows);
    if (count >= 0)
        o.ThreadCountRow = count == 0 ? 0 : count - 1;
    else
        Ini.Write(SectionOptions, "Thread_Count", "0");

    o.AfterDone = SettingValue(Ini.Read(SectionOptions, "After_Done"), 3);
    if (o.AfterDone < 0) {
        Ini.Write(SectionOptions, "After_Done", "0");
        o.AfterDone = 0;
    }
    o.ThreadPriority = SettingValue(Ini.Read(SectionOptions, "Thread_Priority"), 3);
    if (o.ThreadPriority < 0) {
        Ini.Write(SectionOptions, "Thread_Priority", "3");
        o.ThreadPriority = 3;
    }
    int overwrite = SettingValue(Ini.Read(SectionOptions, "Overwrite_File"), 1);
    if (overwrite < 0) {
        Ini.Write(SectionOptions, "Overwrite_File", "1");
        overwrite = 1;
    }
    o.Overwrite = overwrite == 0;
    int preview = SettingValue(Ini.Read(SectionOptions, "Show_Preview"), 1);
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
