/*
 * Brings the media libraries' log output and the components' own messages to one OnLog handler. A
 * library message enters through the callback, is tested against LibLogLevel, gathered in a
 * per-thread buffer and handed on line by line; a component's message is tested against the
 * logger's own level. Both paths meet in DoLog, which decides the thread the handler runs on. The
 * callback reads just the atomic LibLogLevel to drop a message, so that test needs no logger
 * object. A level set before the library functions are bound waits in the logger until
 * InstallAVLogCallback passes it on.
 */
#include "FFmpegLogger.h"

#include "Exceptions.h"
#include "FFmpegEntries.h"
#include "SysUtils.h"
#include "Threads.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

std::atomic<int> LibLogLevel{AV_LOG_INFO};

namespace {

std::atomic<TFFLogger*> ProcessLogger{nullptr};
std::mutex ProcessLoggerLock;

uint32_t CurrentThreadID()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// Library text taken as UTF-8: valid sequences pass unchanged, and each byte outside one becomes the
// code point of its value (U+0080..U+00FF), so every line is valid UTF-8.
void AppendLibraryText(std::string& ALine, const char* AText, size_t ALength)
{
    const std::string_view text(AText, ALength);
    size_t i = 0;
    while (i < ALength) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A step of one byte is ASCII or a byte outside any valid sequence.
        const size_t length = Utf8NextPos(text, i) - i;
        if (c < 0x80 || length > 1) {
            ALine.append(text.substr(i, length));
            i += length;
        } else {
            // Two-byte UTF-8 form of the byte's value: a lone 0xE9 becomes 0xC3 0xA9, which is
            // U+00E9.
            ALine.push_back(static_cast<char>(0xC0 | (c >> 6)));
            ALine.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            ++i;
        }
    }
}

// The unfinished library line of the calling thread; it ends with its thread.
thread_local std::string UnfinishedLine;

}  // namespace

int LogLevelToLib(TLogLevel ALevel)
{
    return (static_cast<int>(ALevel) - 1) * 8;
}

TLogLevel LibToLogLevel(int ALibLevel)
{
    // Numbers between two levels fall to the lower one: 35 / 8 + 1 = 5, llInfo. 56 gives 8 and is
    // clamped to llDebug.
    int ordinal = ALibLevel / 8 + 1;
    if (ordinal < llQuiet)
        ordinal = llQuiet;
    if (ordinal > llDebug)
        ordinal = llDebug;
    return static_cast<TLogLevel>(ordinal);
}

namespace {

// Runs before the component is constructed, so a refused second logger leaves nothing behind.
TComponent* RefuseSecondLogger(TComponent* AOwner)
{
    Assert(ProcessLogger.load() == nullptr, "Allow creating only one instance of TFFLogger.");
    return AOwner;
}

}  // namespace

TFFLogger::TFFLogger(TComponent* AOwner) : TFFBaseComponent(RefuseSecondLogger(AOwner))
{
    // Starts from the level the libraries already have, so a logger made late does not change it.
    FLogLevel = LibToLogLevel(LibLogLevel.load());
    ProcessLogger = this;
}

TFFLogger::~TFFLogger()
{
    // A failed exchange overwrites its expected value, so it gets a copy of this. The pointer is
    // cleared only while it still names this logger.
    TFFLogger* self = this;
    ProcessLogger.compare_exchange_strong(self, nullptr);
}

TFFLogger* GetFFLogger()
{
    if (TFFLogger* logger = ProcessLogger.load())
        return logger;
    // Two threads may both find no logger. The second look under the lock keeps the later one from
    // constructing another, which the constructor would refuse. The constructor registers the
    // object itself.
    std::lock_guard<std::mutex> lock(ProcessLoggerLock);
    if (TFFLogger* logger = ProcessLogger.load())
        return logger;
    return new TFFLogger(nullptr);
}

bool TFFLogger::Passes(TLogLevel ALogLevel) const
{
    const TLogLevel level = FLogLevel.load();
    // At llError (3), llInfo (5) is held back but llVerbose (6) passes.
    return ALogLevel <= level || (ALogLevel == llVerbose && level != llQuiet);
}

void TFFLogger::Log(TObject* Sender, TLogLevel ALogLevel, const std::string& ALogMsg)
{
    if (!OnLog.Assigned() || !Passes(ALogLevel))
        return;
    DoLog(TLogInfo{Sender, CurrentThreadID(), ALogLevel, ALogMsg});
}

void TFFLogger::LogLibLine(uint32_t AThreadID, int ALibLevel, const std::string& AText)
{
    if (!OnLog.Assigned())
        return;
    DoLog(TLogInfo{this, AThreadID, LibToLogLevel(ALibLevel), AText});
}

void TFFLogger::DoLog(TLogInfo AInfo)
{
    if (!FTriggerEventInMainThread.load() || TThread::CurrentThreadIsMain()) {
        OnLog(AInfo.Sender, AInfo.ThreadID, AInfo.LogLevel, AInfo.LogMsg);
        return;
    }
    // Posted, never waited for: a logging thread may hold CodecLock while the main thread waits for it.
    TLogEvent handler = OnLog;
    // The closure holds copies of the handler and the record and not the logger, so a later change
    // of OnLog does not affect a message already posted.
    TThread::Queue(nullptr, [handler, info = std::move(AInfo)] {
        handler(info.Sender, info.ThreadID, info.LogLevel, info.LogMsg);
    });
}

void TFFLogger::SetLogLevel(TLogLevel AValue)
{
    if (FLogLevel.exchange(AValue) != AValue)
        ApplyLibLevel();
}

void TFFLogger::ApplyLibLevel()
{
    if (!ff::av_log_set_level)
        return;
    LibLogLevel = LogLevelToLib(FLogLevel.load());
    ff::av_log_set_level(LibLogLevel.load());
}

void TFFLogger::OptLogLevel(const std::string& AArg)
{
    // The order must match TLogLevel, because the index found is cast to the level. A number goes
    // through the library scale: "24" gives llWarning.
    static const char* const Names[] = {"quiet", "panic", "fatal", "error", "warning", "info", "verbose", "debug"};
    for (int i = llQuiet; i <= llDebug; ++i)
        if (SameText(AArg, Names[i])) {
            SetLogLevel(static_cast<TLogLevel>(i));
            return;
        }
    SetLogLevel(LibToLogLevel(StrToInt(AArg)));
}

void TFFLogger::InstallAVLogCallback()
{
    Assert(ff::av_log_set_callback && ff::av_log_set_level);
    ff::av_log_set_callback(LibLogCallback);
    LibLogLevel = LogLevelToLib(FLogLevel.load());
    ff::av_log_set_level(LibLogLevel.load());
}

extern "C" void LibLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs)
{
    // 5.1 may add colour bits above the level's byte.
    if ((ALevel & 0xff) > LibLogLevel.load(std::memory_order_relaxed))
        return;
    const int level = ALevel & 0xff;

    char buffer[2048];
    int length = 0;
    // The prefix belongs at the start of a line only, so a piece that continues an unfinished line
    // gets none.
    if (AContext && UnfinishedLine.empty()) {
        const AVClass* avClass = *static_cast<AVClass**>(AContext);
        if (avClass) {
            const char* itemName = avClass->item_name ? avClass->item_name(AContext) : avClass->class_name;
            length = std::snprintf(buffer, sizeof buffer, "[%s @ %p]", itemName ? itemName : "", AContext);
            if (length < 0)
                length = 0;
            if (length >= static_cast<int>(sizeof buffer))
                length = sizeof buffer - 1;
        }
    }
    if (AFormat) {
        const int written = std::vsnprintf(buffer + length, sizeof buffer - length, AFormat, AArgs);
        // vsnprintf returns the length the full text would have had, so the sum is capped at what
        // the buffer really holds.
        if (written > 0)
            length += std::min(written, static_cast<int>(sizeof buffer) - 1 - length);
    }
    if (length == 0)
        return;

    AppendLibraryText(UnfinishedLine, buffer, static_cast<size_t>(length));
    size_t lineFeed;
    while ((lineFeed = UnfinishedLine.find('\n')) != std::string::npos) {
        std::string line = UnfinishedLine.substr(0, lineFeed);
        // The line leaves the buffer before delivery, so a handler that logs through the libraries
        // again on this thread cannot see it twice. Pieces "ab" and "c\nd" deliver "abc" and keep
        // "d".
        UnfinishedLine.erase(0, lineFeed + 1);
        // A handler's exception cannot pass through the libraries' C frames: it ends here.
        try {
            GetFFLogger()->LogLibLine(CurrentThreadID(), level, line);
        } catch (...) {
        }
    }
}
