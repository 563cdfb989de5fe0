#include "MyUtils.h"

#include "Exceptions.h"
#include "FFmpegHeaders.h"
#include "MessageLoop.h"
#include "Threads.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>

int SeekFlagsToLib(TSeekFlags AFlags)
{
    static constexpr int LibFlags[] = {AVSEEK_FLAG_BACKWARD, AVSEEK_FLAG_BYTE, AVSEEK_FLAG_ANY, AVSEEK_FLAG_FRAME};
    int result = 0;
    for (int flag = sfBackward; flag <= sfFrame; ++flag)
        if (AFlags.Contains(static_cast<TSeekFlag>(flag)))
            result |= LibFlags[flag];
    return result;
}

int64_t FileSizeByName(const std::string& AFileName)
{
    struct stat st;
    if (AFileName.empty() || stat(AFileName.c_str(), &st) != 0)
        return -1;
    return st.st_size;
}

void SplitFirst(std::string& S, const std::string& ADelimiter, bool ARemove, std::string& AHead)
{
    const size_t pos = ADelimiter.empty() ? std::string::npos : S.find(ADelimiter);
    if (pos == std::string::npos) {
        AHead = S;
        if (ARemove)
            S.clear();
        return;
    }
    AHead = S.substr(0, pos);
    if (ARemove)
        S.erase(0, pos + ADelimiter.size());
}

std::string SizeToText(int64_t ASize)
{
    constexpr int64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (ASize > GB)
        return Format("%.2f GB", static_cast<double>(ASize) / GB);
    if (ASize > MB)
        return Format("%.2f MB", static_cast<double>(ASize) / MB);
    if (ASize > KB)
        return Format("%.2f KB", static_cast<double>(ASize) / KB);
    return Format("%d Byte", ASize);
}

namespace {

constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a date-time
constexpr double SecondsPerDay = 86400.0;

// The local offset from UTC in seconds at the given instant, daylight saving included.
long LocalOffsetAt(time_t AInstant)
{
    struct tm local;
    if (!localtime_r(&AInstant, &local))
        return 0;
    return local.tm_gmtoff;
}

}  // namespace

double GetTimeZoneBias()
{
    return LocalOffsetAt(time(nullptr)) / SecondsPerDay;
}

TDateTime UnixToLocalDateTime(int64_t ASeconds)
{
    const long offset = LocalOffsetAt(static_cast<time_t>(ASeconds));
    return (static_cast<double>(ASeconds) + offset) / SecondsPerDay + UnixEpochDays;
}

int64_t LocalDateTimeToUnix(TDateTime ADateTime)
{
    // The wall-clock value as if it were UTC, then corrected by the offset in force at that local time.
    const double wallSeconds = std::nearbyint((ADateTime - UnixEpochDays) * SecondsPerDay);
    const time_t wall = static_cast<time_t>(wallSeconds);
    struct tm fields;
    if (!gmtime_r(&wall, &fields))
        return static_cast<int64_t>(wallSeconds);
    fields.tm_isdst = -1;
    const time_t instant = mktime(&fields);
    if (instant == static_cast<time_t>(-1))
        return static_cast<int64_t>(wallSeconds) - LocalOffsetAt(wall);
    return static_cast<int64_t>(instant);
}

std::string DateTimeToText(const std::string& AFormat, TDateTime ADateTime)
{
    return FormatDateTime(AFormat, ADateTime);
}

void* LoadLibraryFrom(const std::string& AFolder, const std::string& AFileName, std::string& AErrorText)
{
    // Loading by full path from the folder; the members of a set load in dependency order, so a library's
    // own dependencies are already loaded from the same place when it comes.
    std::string name = AFileName;
    if (!AFolder.empty()) {
        const std::string path = IncludeTrailingPathDelimiter(AFolder) + AFileName;
        if (FileExists(path))
            name = path;
    }
    dlerror();
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* text = dlerror();
        AErrorText = text ? text : "unknown error";
    }
    return handle;
}

namespace {

void* BindSymbol(const char* AText, const std::string& ALibName, void* AHandle, const char* AEntryName,
                 bool AOptional)
{
    dlerror();
    void* address = AHandle ? dlsym(AHandle, AEntryName) : nullptr;
    if (!address && !AOptional) {
        const char* error = dlerror();
        throw Exception(Format(AText, AEntryName, ExtractFileName(ALibName),
                               error ? error : "no library handle"));
    }
    return address;
}

}  // namespace

void* BindEntry(const std::string& ALibName, void* AHandle, const char* AEntryName, bool AOptional)
{
    return BindSymbol("Load function %s@%s error: %s", ALibName, AHandle, AEntryName, AOptional);
}

void* BindVariable(const std::string& ALibName, void* AHandle, const char* AEntryName, bool AOptional)
{
    return BindSymbol("Load variable %s@%s error: %s", ALibName, AHandle, AEntryName, AOptional);
}

bool ProcessOneMessage()
{
    return PumpOneMessage();
}

void PumpMessages()
{
    // Each timer and paint at most once, so a timer that is always due cannot keep the caller here.
    ProcessPendingMessages();
}

void CallInMainThread(const std::function<void()>& AMethod)
{
    TThread::Synchronize(nullptr, AMethod);
}
