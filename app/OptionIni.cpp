// OptionIni: the settings file, one fresh ini object per write; reads of an unchanged file share one
// parse of it.
#include "OptionIni.h"

#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "Classes.h"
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

namespace {

// What tells a file's content apart without reading it: the file itself, its size and its times. A
// writer of the settings replaces the file (a new one renamed over it) and an editor changes its times.
struct TFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{}, Changed{};

    bool operator==(const TFileIdentity& O) const
    {
        return Device == O.Device && Inode == O.Inode && Size == O.Size && Modified.tv_sec == O.Modified.tv_sec &&
               Modified.tv_nsec == O.Modified.tv_nsec && Changed.tv_sec == O.Changed.tv_sec &&
               Changed.tv_nsec == O.Changed.tv_nsec;
    }
};

// The identity of a regular file; nothing for a missing file or any other kind.
std::optional<TFileIdentity> RegularFileIdentity(const std::string& FileName)
{
    struct stat st;
    if (::stat(FileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The file's times tick more coarsely than the clock (a few milliseconds): a file changed this recently
// could change again with the same times, so what was read of it is not kept.
constexpr int64_t SettledNs = 50'000'000;

bool Settled(const TFileIdentity& Identity, const timespec& ReadAt)
{
    const int64_t changed = int64_t(Identity.Changed.tv_sec) * 1'000'000'000 + Identity.Changed.tv_nsec;
    return int64_t(ReadAt.tv_sec) * 1'000'000'000 + ReadAt.tv_nsec - changed > SettledNs;
}

// The entries of the settings file as last read, kept while the file stays the same: the many reads of a
// start-up cost one reading of the file however large it is, and a change by another instance is seen at
// the next read; the program's own writes are taken into what is kept. Only the entries are kept (comments
// and other lines dropped), in their order, so every read finds what a read of the file finds.
struct TReadCache {
    std::mutex Lock;
    std::string FileName;
    TFileIdentity Identity;
    std::unique_ptr<TMemIniFile> Entries;
};

TReadCache& ReadCache()
{
    static TReadCache cache;
    return cache;
}

}  // namespace

std::string TOptionIni::Read(std::string_view Section, std::string_view Key) const
{
    if (FSession->Memory) return FSession->Memory->ReadString(Section, Key, "Error");
    timespec readAt{};
    clock_gettime(CLOCK_REALTIME, &readAt);
    const std::optional<TFileIdentity> identity = RegularFileIdentity(FFileName);
    if (!identity) {
        // Missing, or no regular file: read as it is, every time.
        TIniFile ini(FFileName);
        return ini.ReadString(Section, Key, "Error");
    }
    TReadCache& cache = ReadCache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    if (!cache.Entries || cache.FileName != FFileName || !(cache.Identity == *identity)) {
        auto file = std::make_unique<TMemIniFile>(FFileName);
        // A file that changed while it was read, or just before, answers this read and is read again at
        // the next.
        if (RegularFileIdentity(FFileName) != identity || !Settled(*identity, readAt))
            return file->ReadString(Section, Key, "Error");
        // A file that holds much else (comments, junk lines) is kept as its entries' text alone.
        file->Compact();
        cache.FileName = FFileName;
        cache.Identity = *identity;
        cache.Entries = std::move(file);
    }
    return cache.Entries->ReadString(Section, Key, "Error");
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
        TReadCache& cache = ReadCache();
        std::lock_guard<std::mutex> lock(cache.Lock);
        const std::optional<TFileIdentity> before = RegularFileIdentity(FFileName);
        TIniFile ini(FFileName);
        for (const auto& [key, value] : Values) {
            try {
                ini.WriteString(Section, key, value);
            } catch (const std::exception& e) {
                KeepInMemory(e.what());
                break;
            }
        }
        if (!FSession->Memory) {
            // Entries kept of the file as it was before these writes follow them, so the reads after a
            // write do not read the whole file again: the file that the writes made is the one kept (its
            // identity just after them). Any other change is seen as before.
            const std::optional<TFileIdentity> after = RegularFileIdentity(FFileName);
            if (cache.Entries && cache.FileName == FFileName && before && cache.Identity == *before && after) {
                for (const auto& [key, value] : Values) cache.Entries->WriteString(Section, key, value);
                cache.Identity = *after;
            }
            return true;
        }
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
