// Support routines: seek flags, sizes as text, option-text splitting, local times with the real time-zone
// rules, loading and binding libraries, and running work on the main thread.
#include "HangDeadline.h"
#include "Exceptions.h"
#include "MessageLoop.h"
#include "MyUtils.h"
#include "Window.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

TEST(SupportRoutines, SeekFlagsToLib)
{
    // The result is the sum of FFmpeg's seek flag bits: backward is 1 and any is 4, which gives 5;
    // byte (2) and frame (8) bring the full set to 15.
    EXPECT_EQ(SeekFlagsToLib({sfBackward, sfAny}), 5);
    EXPECT_EQ(SeekFlagsToLib({}), 0);
    EXPECT_EQ(SeekFlagsToLib({sfBackward, sfByte, sfAny, sfFrame}), 15);
    EXPECT_EQ(SeekFlagsToLib(TSeekFlags::FromBits(0xF0 | 2)), 2); // other bits are dropped
}

TEST(SupportRoutines, SizeToText)
{
    // A size moves to the next unit only when it is above the limit: 1024 is still bytes and
    // 1048576 is still 1024.00 KB, while one byte more than 1 GB reads 1.00 GB. 163686 / 1024 =
    // 159.849 rounds to 159.85.
    const struct {
        int64_t Size;
        const char* Text;
    } cases[] = {
        {1024, "1024 Byte"},
        {1025, "1.00 KB"},
        {1048576, "1024.00 KB"},
        {163686, "159.85 KB"},
        {1073741825, "1.00 GB"},
        {-1, "-1 Byte"},
        {0, "0 Byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeToText(c.Size), c.Text) << c.Size;
}

TEST(SupportRoutines, SplitFirst)
{
    // Without a separator the whole text becomes the head and nothing remains. With Remove false
    // the head is still cut out, but the text keeps all of it.
    const struct {
        const char* Text;
        bool Remove;
        const char* Head;
        const char* Rest;
    } cases[] = {
        {"a=b=c", true, "a", "b=c"},
        {"abc", true, "abc", ""},
        {"a=b=c", false, "a", "a=b=c"},
        {"=x", true, "", "x"},
    };
    for (const auto& c : cases) {
        // SplitFirst changes its first argument in place, so each case works on a copy.
        std::string text = c.Text, head;
        SplitFirst(text, "=", c.Remove, head);
        EXPECT_EQ(head, c.Head) << c.Text;
        EXPECT_EQ(text, c.Rest) << c.Text;
    }
}

// Runs the test body in the named time zone and restores the process's zone afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* AZone)
    {
        // The old value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ"))
            FOld = old, FHadOld = true;
        setenv("TZ", AZone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        // An empty TZ is not the same as an unset one, so the flag, not the text, decides which of
        // the two is restored.
        if (FHadOld)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

TEST(SupportRoutines, LocalTimesInAZoneWithoutDaylightSaving)
{
    ZoneScope zone("Asia/Shanghai");
    const TDateTime local = UnixToLocalDateTime(0);
    // A TDateTime counts days, so eight hours are 8/24 and the tolerance of 1e-9 is about 0.1 ms.
    EXPECT_NEAR(local, EncodeDate(1970, 1, 1) + EncodeTime(8, 0, 0, 0), 1e-9);
    EXPECT_EQ(LocalDateTimeToUnix(local), 0);
    EXPECT_NEAR(GetTimeZoneBias(), 8.0 / 24, 1e-9);
    // 1700000000 is 22:13:20 UTC on 14 November; eight hours more pass midnight into the 15th.
    // Minutes are "nn" because "mm" is the month.
    EXPECT_EQ(DateTimeToText("yyyy-mm-dd hh:nn:ss", UnixToLocalDateTime(1700000000)), "2023-11-15 06:13:20");
    EXPECT_EQ(DateTimeToText("hhnnss", UnixToLocalDateTime(1700000000)), "061320");
}

TEST(SupportRoutines, LocalTimesFollowDaylightSaving)
{
    ZoneScope zone("Europe/Berlin");
    // Both instants are noon UTC, so the offset has to come from the date being converted and not
    // from the current one.
    const struct {
        int64_t Unix;
        const char* Local;
    } cases[] = {
        {1625140800, "2021-07-01 14:00:00"}, // summer: UTC+2
        {1609502400, "2021-01-01 13:00:00"}, // winter: UTC+1
    };
    for (const auto& c : cases) {
        const TDateTime local = UnixToLocalDateTime(c.Unix);
        EXPECT_EQ(DateTimeToText("yyyy-mm-dd hh:nn:ss", local), c.Local);
        EXPECT_EQ(LocalDateTimeToUnix(local), c.Unix);
    }
}

TEST(SupportRoutines, LoadLibraryFromAFolderWithoutTheFile)
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/support-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";

    std::string error;
    // The folder is empty, so the library can only come from the loader's normal search. The call
    // must leave the working directory and PATH as they were.
    void* handle = LoadLibraryFrom(folder, "libm.so.6", error);
    EXPECT_NE(handle, nullptr) << error;
    char after[4096];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    EXPECT_EQ(std::getenv("PATH") ? std::getenv("PATH") : "", path);

    EXPECT_EQ(LoadLibraryFrom(folder, "libnothing-here.so.1", error), nullptr);
    EXPECT_EQ(error, "libnothing-here.so.1: cannot open shared object file: No such file or directory");
    rmdir(folder);
}

TEST(SupportRoutines, BindingMessages)
{
    std::string error;
    void* handle = LoadLibraryFrom("", "libm.so.6", error);
    ASSERT_NE(handle, nullptr) << error;
    EXPECT_NE(BindEntry("/usr/lib/x86_64-linux-gnu/libm.so.6", handle, "cos"), nullptr);
    // With true as the last argument a missing entry is returned as null; with false, as below, it
    // raises an exception.
    EXPECT_EQ(BindEntry("libm.so.6", handle, "no_such_entry", true), nullptr);
    const struct {
        void* (*Bind)(const std::string&, void*, const char*, bool);
        const char* Kind;
    } binders[] = {{BindEntry, "function"}, {BindVariable, "variable"}};
    for (const auto& binder : binders) {
        try {
            binder.Bind("/some/folder/libm.so.6", handle, "no_such_entry", false);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // rfind with position 0 tests for a prefix. The message names the library without its
            // folder.
            EXPECT_EQ(e.Message().rfind(std::string("Load ") + binder.Kind + " no_such_entry@libm.so.6 error: ", 0), 0u)
                << e.Message();
            EXPECT_NE(e.Message().find("undefined symbol: no_such_entry"), std::string::npos) << e.Message();
        }
    }
}

TEST(SupportRoutines, CallInMainThread)
{
    // On the main thread the method runs at once.
    bool ran = false;
    CallInMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);

    // From another thread it runs on the main thread while the caller waits; its exception comes back.
    int ranOn = 0;
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        CallInMainThread([&] { ranOn = static_cast<int>(gettid()); });
        try {
            CallInMainThread([] { throw Exception("from the main thread"); });
        } catch (const Exception& e) {
            caught = e.Message();
        }
        done = true;
    });
    // The main thread has to keep dispatching here: joining at once would deadlock, with the
    // worker waiting for its call to run and the main thread waiting for the worker.
    EXPECT_TRUE(Dispatcher().WaitFor([&] { return done.load(); }, HangMs));
    worker.join();
    EXPECT_EQ(ranOn, static_cast<int>(gettid()));
    EXPECT_EQ(caught, "from the main thread");
}

TEST(SupportRoutines, PumpMessagesEmptiesTheQueueAndDropsQuit)
{
    std::vector<UINT> seen;
    // The filter only records and lets each message go on. It holds a reference to the local
    // vector, so it is removed before the test ends.
    const TFilterToken token = AddMessageFilter([&](TMsg& AMsg, bool&) {
        seen.push_back(AMsg.message);
        return fcContinue;
    });
    PostMessage(0, WM_USER + 1, 0, 0);
    // WM_QUIT lies between two ordinary messages to show that pumping goes on past it; the filter
    // does not see it and the loop does not count as terminated.
    PostMessage(0, WM_QUIT, 0, 0);
    PostMessage(0, WM_USER + 2, 0, 0);
    PumpMessages();
    RemoveMessageFilter(token);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(PeekMessage(nullptr, 0, 0, 0, false));
    EXPECT_FALSE(ProcessOneMessage());
    EXPECT_FALSE(LoopTerminated());
}

}  // namespace
