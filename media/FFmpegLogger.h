// The process's one logger. Two kinds of message reach its OnLog handler: the media components' own
// (TFFLogger::Log, with a level) and the lines the media libraries write through their logging callback,
// which arrive in pieces from many threads and are assembled per thread into whole lines.
#pragma once

#include "FFBaseComponent.h"
#include "Method.h"
#include "SysUtils.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// (ordinal - 1) * 8: llQuiet -8 ... llDebug 48.
int LogLevelToLib(TLogLevel ALevel);
// Library number to level: number div 8 (towards zero) + 1, clamped to llQuiet..llDebug.
TLogLevel LibToLogLevel(int ALibLevel);

// The level last passed to the libraries (32 at start); messages above it are dropped by the callback.
extern std::atomic<int> LibLogLevel;

struct TLogInfo {
    TObject* Sender = nullptr;
    uint32_t ThreadID = 0;
    TLogLevel LogLevel = llQuiet;
    std::string LogMsg;
};

using TLogEvent = TMethod<void(TObject* Sender, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)>;

class TFFLogger : public TFFBaseComponent {
    DECLARE_CLASS(TFFLogger, TFFBaseComponent)

public:
    // Only one logger may exist: a second raises "Allow creating only one instance of TFFLogger." and the
    // first stays the process's logger.
    explicit TFFLogger(TComponent* AOwner);
    ~TFFLogger() override;

    // A component's message; it passes when ALogLevel <= LogLevel, or at llVerbose unless LogLevel is
    // llQuiet. Nothing happens without an OnLog handler.
    void Log(TObject* Sender, TLogLevel ALogLevel, const std::string& ALogMsg);
    // The same with the text formatted by Format, only when it passes.
    template <typename... A>
    void Log(TObject* Sender, TLogLevel ALogLevel, std::string_view AFormat, const A&... AArgs)
    {
        if (OnLog.Assigned() && Passes(ALogLevel))
            Log(Sender, ALogLevel, Format(AFormat, AArgs...));
    }

    // The converter option "loglevel": a level name in any case, or an integer library level.
    void OptLogLevel(const std::string& AArg);
    // Installs the library callback and passes the level on; avutil must be bound ("Assertion failure").
    void InstallAVLogCallback();
    // One finished library line: delivered unfiltered (the callback has dropped what lies above the level).
    void LogLibLine(uint32_t AThreadID, int ALibLevel, const std::string& AText);

    TLogLevel LogLevel() const { return FLogLevel.load(); }
    void SetLogLevel(TLogLevel AValue);
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread.load(); }
    void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }

    TLogEvent OnLog;

private:
    bool Passes(TLogLevel ALogLevel) const;
    void ApplyLibLevel();
    // Runs OnLog with its own copy of the record: on the main thread directly (an exception reaches the
    // caller), from another thread posted to the main thread in order, never waiting; with
    // TriggerEventInMainThread off, directly on the calling thread.
    void DoLog(TLogInfo AInfo);

    std::atomic<bool> FTriggerEventInMainThread{true};
    std::atomic<TLogLevel> FLogLevel{llInfo};
};

// The process's logger, made without owner when there is none.
TFFLogger* GetFFLogger();

// The libraries' logging callback.
extern "C" void LibLogCallback(void* AContext, int ALevel, const char* AFormat, va_list AArgs);
