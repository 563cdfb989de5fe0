// The process logger: levels, the passing rule, the one-instance rule, and the library callback that
// assembles whole lines per thread and delivers them without making the logging thread wait.
#include "HangDeadline.h"
#include "Exceptions.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace {

struct TLine {
    uint32_t ThreadID;
    TLogLevel Level;
    std::string Text;
};

// Records every delivered line.
class TRecorder : public TObject {
public:
    // Runs on whichever thread delivers the message: the main thread for queued lines, the logging
    // thread itself when direct delivery is on. The lock keeps concurrent deliveries from
    // corrupting the vector.
    void OnLog(TObject*, uint32_t AThreadID, TLogLevel ALogLevel, const std::string& ALogMsg)
    {
        std::lock_guard<std::mutex> lock(FLock);
        Lines.push_back({AThreadID, ALogLevel, ALogMsg});
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return Lines.size();
    }
    // Tests read this without the lock, so they must first join their logging threads or wait for
    // the queue; Count() is the locked way to look earlier.
    std::vector<TLine> Lines;

private:
    std::mutex FLock;
};

// The kernel's thread number, the same kind of ID the logger passes to its handler, so the two can
// be compared directly.
uint32_t ThisThreadID()
{
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

// A library message as the libraries send it.
void LibMessage(void* AContext, int ALevel, const char* AFormat, ...)
{
    va_list args;
    va_start(args, AFormat);
    LibLogCallback(AContext, ALevel, AFormat, args);
    va_end(args);
}

// A logging context of the libraries: an AVClass pointer first.
struct TFakeContext {
    // Must stay the first member: the libraries' convention is to read the AVClass pointer from
    // the start of any context.
    const AVClass* Class;
};

const char* FakeItemName(void*)
{
    return "fake";
}

AVClass MakeFakeClass()
{
    // Value initialisation zeroes the remaining fields, so the class names no parent context and
    // offers no options.
    AVClass avClass{};
    avClass.class_name = "Fake";
    avClass.item_name = FakeItemName;
    return avClass;
}

const AVClass FakeClass = MakeFakeClass();

class Logger : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The logger is process-wide and keeps its settings between tests, so everything a test
        // may change is set again here.
        FLogger = GetFFLogger();
        FLogger->OnLog = TLogEvent(&FRecorder, &TRecorder::OnLog);
        FLogger->SetTriggerEventInMainThread(true);
        FLogger->SetLogLevel(llInfo);
        // A separate filter for library messages; one test raises it to AV_LOG_VERBOSE.
        LibLogLevel = AV_LOG_INFO;
    }
    void TearDown() override
    {
        // Deliver what is still queued while this test's recorder is attached. The handler is
        // cleared afterwards because the recorder dies with the fixture.
        Dispatcher().ProcessPending();
        FLogger->OnLog = nullptr;
        FLogger->SetLogLevel(llInfo);
    }

    std::string Prefix(const TFakeContext& AContext) const
    {
        // The longest result on a 64-bit system is 27 characters, well inside the buffer. The
        // address is that of the context itself, not of its class.
        char text[64];
        std::snprintf(text, sizeof text, "[fake @ %p]", static_cast<const void*>(&AContext));
        return text;
    }

    // Borrowed from GetFFLogger(); the fixture must not delete it.
    TFFLogger* FLogger = nullptr;
    TRecorder FRecorder;
};

TEST_F(Logger, LibraryNumbersAndLevels)
{
    // Library numbers fall into bands of eight, each named by its lower end: 32 and 39 are both
    // llInfo, 40 starts llVerbose. The ends are open, and -7 to 7 all count as llPanic.
    const struct {
        int Lib;
        TLogLevel Level;
    } toLevel[] = {{-9, llQuiet}, {-8, llQuiet}, {-7, llPanic}, {0, llPanic},   {7, llPanic},   {8, llFatal},
                   {16, llError}, {24, llWarning}, {32, llInfo}, {39, llInfo}, {40, llVerbose}, {48, llDebug},
                   {56, llDebug}, {1000, llDebug}};
    for (const auto& c : toLevel)
        EXPECT_EQ(LibToLogLevel(c.Lib), c.Level) << c.Lib;
    // The way back gives the lower end of the band: ordinal 0 gives -8 and ordinal 7 gives 48.
    for (int level = llQuiet; level <= llDebug; ++level)
        EXPECT_EQ(LogLevelToLib(static_cast<TLogLevel>(level)), (level - 1) * 8);
}

TEST_F(Logger, ComponentMessagesPassByLevel)
{
    // llVerbose has its own rule: it passes at llInfo, one level below it, but not at llQuiet.
    // Other messages pass when their level is not above the logger's.
    const struct {
        TLogLevel LoggerLevel;
        TLogLevel MessageLevel;
        bool Passes;
    } cases[] = {
        {llInfo, llVerbose, true}, {llInfo, llDebug, false},   {llInfo, llError, true},
        {llQuiet, llVerbose, false}, {llQuiet, llDebug, false}, {llQuiet, llQuiet, true},
        {llDebug, llVerbose, true}, {llDebug, llDebug, true},   {llError, llWarning, false},
    };
    for (const auto& c : cases) {
        FLogger->SetLogLevel(c.LoggerLevel);
        // The recorder keeps lines from earlier cases, so only the difference counts. No
        // dispatcher call is needed, since messages logged on the main thread arrive at once.
        const size_t before = FRecorder.Count();
        FLogger->Log(FLogger, c.MessageLevel, "message");
        FLogger->Log(FLogger, c.MessageLevel, "formatted %d", 7);
        EXPECT_EQ(FRecorder.Count() - before, c.Passes ? 2u : 0u) << c.LoggerLevel << " " << c.MessageLevel;
    }
    ASSERT_FALSE(FRecorder.Lines.empty());
    // The last case passes nothing, so this line comes from the llDebug case before it.
    EXPECT_EQ(FRecorder.Lines.back().Text, "formatted 7");
    EXPECT_EQ(FRecorder.Lines.back().ThreadID, ThisThreadID());
}

TEST_F(Logger, OptLogLevel)
{
    // Names match in any letter case. Numbers are library numbers, not ordinals: 20 lies in the
    // band from 16 to 23 and gives llError.
    const struct {
        const char* Text;
        TLogLevel Level;
    } cases[] = {{"Warning", llWarning}, {"DEBUG", llDebug}, {"quiet", llQuiet}, {"20", llError},
                 {"-8", llQuiet},        {"100", llDebug},   {"40", llVerbose}};
    for (const auto& c : cases) {
        FLogger->OptLogLevel(c.Text);
        EXPECT_EQ(FLogger->LogLevel(), c.Level) << c.Text;
    }
    try {
        FLogger->OptLogLevel("loud");
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'loud' is not a valid integer value");
    }
}

TEST_F(Logger, OnlyOneInstance)
{
    try {
        // The constructor throws, so the language frees the memory and nothing is left to delete.
        new TFFLogger(nullptr);
        ADD_FAILURE() << "a second logger was made";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Allow creating only one instance of TFFLogger.");
    }
    EXPECT_EQ(GetFFLogger(), FLogger);
}

TEST_F(Logger, LibraryPiecesBecomeWholeLines)
{
    TFakeContext context{&FakeClass};
    LibMessage(&context, AV_LOG_INFO, "abc");
    // Without a line feed the text is held back, even on the main thread.
    EXPECT_EQ(FRecorder.Count(), 0u);
    // A second context on a started line adds no prefix.
    LibMessage(&context, AV_LOG_ERROR, "def%s", "\n");
    // One message, two lines: the prefix goes only on the first, and only the line feed splits, so
    // the carriage return stays in the text.
    LibMessage(&context, AV_LOG_WARNING, "a\nb\r\n");
    LibMessage(nullptr, AV_LOG_INFO, "plain\n");
    ASSERT_EQ(FRecorder.Lines.size(), 4u);
    EXPECT_EQ(FRecorder.Lines[0].Text, Prefix(context) + "abcdef");
    EXPECT_EQ(FRecorder.Lines[0].Level, llError); // the level of the message that completed it
    EXPECT_EQ(FRecorder.Lines[1].Text, Prefix(context) + "a");
    EXPECT_EQ(FRecorder.Lines[2].Text, "b\r");
    EXPECT_EQ(FRecorder.Lines[2].Level, llWarning);
    EXPECT_EQ(FRecorder.Lines[3].Text, "plain");
    EXPECT_EQ(FRecorder.Lines[3].ThreadID, ThisThreadID());
    // Checks the address format independently of Prefix(), which uses the same kind of formatting
    // as the expected text.
    EXPECT_TRUE(std::regex_match(FRecorder.Lines[1].Text, std::regex("\\[fake @ 0x[0-9a-f]+\\]a")));
}

TEST_F(Logger, LibraryLevelsAreFilteredAndMasked)
{
    LibMessage(nullptr, AV_LOG_VERBOSE, "dropped\n");
    // Colour bits above the level's byte do not change the level.
    LibMessage(nullptr, AV_LOG_ERROR | (3 << 8), "coloured\n");
    // The second message's number is 16 + 768 = 784. Compared unmasked with 32 it would be
    // dropped; its low byte is 16, llError.
    ASSERT_EQ(FRecorder.Lines.size(), 1u);
    EXPECT_EQ(FRecorder.Lines[0].Text, "coloured");
    EXPECT_EQ(FRecorder.Lines[0].Level, llError);

    // The level the libraries were last given (avutil is not loaded here).
    LibLogLevel = AV_LOG_VERBOSE;
    LibMessage(nullptr, AV_LOG_VERBOSE, "kept\n");
    // 56 is above the 40 just set, so only the verbose line is added.
    LibMessage(nullptr, AV_LOG_TRACE, "trace\n");
    ASSERT_EQ(FRecorder.Lines.size(), 2u);
    EXPECT_EQ(FRecorder.Lines[1].Level, llVerbose);
}

TEST_F(Logger, LibraryTextBecomesValidUtf8AndIsCut)
{
    LibMessage(nullptr, AV_LOG_ERROR, "\xe6\xb5\x8b \xff\xc3(\xe6\xb5\n");
    ASSERT_EQ(FRecorder.Lines.size(), 1u);
    // The valid three-byte character is kept. Each stray byte is read as Latin-1 and encoded
    // again: ff becomes c3 bf, c3 before "(" becomes c3 83, and the unfinished e6 b5 becomes c3 a6
    // c2 b5.
    EXPECT_EQ(FRecorder.Lines[0].Text, "\xe6\xb5\x8b \xc3\xbf\xc3\x83(\xc3\xa6\xc2\xb5");

    const std::string longText(10000, 'x');
    LibMessage(nullptr, AV_LOG_ERROR, "%s\n", longText.c_str());
    LibMessage(nullptr, AV_LOG_ERROR, "next\n");
    ASSERT_EQ(FRecorder.Lines.size(), 2u);
    // The cut message lost its line feed: it ends with the next one.
    EXPECT_EQ(FRecorder.Lines[1].Text, std::string(2047, 'x') + "next");
}

TEST_F(Logger, ThreadsAssembleTheirOwnLinesAndNeverWait)
{
    constexpr int ThreadCount = 4;
    constexpr int LinesPerThread = 50;
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element without a lock and the
    // vector never moves.
    std::vector<uint32_t> ids(ThreadCount);
    for (int t = 0; t < ThreadCount; ++t)
        threads.emplace_back([t, &ids] {
            ids[t] = ThisThreadID();
            for (int i = 0; i < LinesPerThread; ++i) {
                // Three pieces per line, so the threads' pieces can interleave; a buffer shared by
                // them would mix the lines.
                LibMessage(nullptr, AV_LOG_ERROR, "t%d ", t);
                LibMessage(nullptr, AV_LOG_ERROR, "line %d", i);
                LibMessage(nullptr, AV_LOG_ERROR, "\n");
            }
            // An unfinished line ends with its thread.
            LibMessage(nullptr, AV_LOG_ERROR, "unfinished");
        });
    // The workers finish while the main thread delivers nothing: posting never waits.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(FRecorder.Count(), 0u);
    // Waiting runs the queued deliveries on this thread, up to 4 * 50 = 200 lines, with HangMs as
    // the limit.
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return FRecorder.Count() >= ThreadCount * LinesPerThread; }, HangMs));

    std::vector<int> next(ThreadCount, 0);
    for (const TLine& line : FRecorder.Lines) {
        int t = -1, i = -1;
        // An "unfinished" text that was delivered or joined to another line would fail to parse
        // here.
        ASSERT_EQ(std::sscanf(line.Text.c_str(), "t%d line %d", &t, &i), 2) << line.Text;
        ASSERT_TRUE(t >= 0 && t < ThreadCount);
        EXPECT_EQ(line.ThreadID, ids[t]);
        EXPECT_EQ(i, next[t]++); // each thread's lines in order
    }
    std::thread([] { LibMessage(nullptr, AV_LOG_ERROR, "fresh\n"); }).join();
    // Exactly 201: the four unfinished texts add no lines.
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return FRecorder.Count() == ThreadCount * LinesPerThread + 1; }, HangMs));
    EXPECT_EQ(FRecorder.Lines.back().Text, "fresh");
}

TEST_F(Logger, HandlerExceptionsStayOutOfTheLibraries)
{
    FLogger->OnLog = TLogEvent::FromCallable([](TObject*, uint32_t, TLogLevel, const std::string&) {
        throw Exception("handler failed");
    });
    // The exception is swallowed because in real use the caller is C code, which it must not
    // unwind through.
    EXPECT_NO_THROW(LibMessage(nullptr, AV_LOG_ERROR, "line\n"));
    // A component's own message on the main thread reaches the component.
    EXPECT_THROW(FLogger->Log(FLogger, llError, "component"), Exception);
}

TEST_F(Logger, DirectDeliveryOnTheLoggingThread)
{
    // Not restored by TearDown; the next SetUp turns main-thread delivery on again.
    FLogger->SetTriggerEventInMainThread(false);
    uint32_t worker = 0;
    std::thread([&] {
        worker = ThisThreadID();
        FLogger->Log(FLogger, llError, "direct");
    }).join();
    // The dispatcher has not run, so the line must have been delivered before the thread ended.
    ASSERT_EQ(FRecorder.Lines.size(), 1u);
    EXPECT_EQ(FRecorder.Lines[0].ThreadID, worker);
}

TEST_F(Logger, InstallingTheCallbackNeedsAvutil)
{
    // Makes sure the assertion is met whatever an earlier test loaded.
    FFLoader.Unload(avUtil);
    try {
        FLogger->InstallAVLogCallback();
        ADD_FAILURE() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure");
    }
    // Loading avutil installs the callback with the logger's level.
    FLogger->SetLogLevel(llDebug);
    ASSERT_TRUE(FFLoader.Load(avUtil)) << FFLoader.LastErrMsg();
    // The level was set while avutil was absent, so loading has to pass it on.
    EXPECT_EQ(ff::av_log_get_level(), AV_LOG_DEBUG);
    ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", "through the library");
    ASSERT_FALSE(FRecorder.Lines.empty());
    EXPECT_EQ(FRecorder.Lines.back().Text, "through the library");
    // Other tests here count on avutil being absent.
    FFLoader.Unload(avUtil);
}

}  // namespace
