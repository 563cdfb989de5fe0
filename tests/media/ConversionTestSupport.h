// Shared by the conversion suites: the libraries loaded once, the logger's lines captured, a scratch folder
// per test under /tmp, and ffprobe answers about output files.
#pragma once

#include "FFmpeg.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Threads.h"

#include "HangDeadline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <thread>
#include <string>
#include <vector>

// Gives conversion tests a common fixture and helpers to observe what a conversion logs, writes
// and signals. The suite setup routes the logger's event into one process-wide capture, each
// test's setup empties it and makes a new folder, and the teardown deletes that folder. The
// capture guards its lines with a mutex, because they can arrive on one thread while a test
// searches them on another.
class TLogCapture : public TObject {
public:
    void OnLog(TObject*, uint32_t, TLogLevel ALevel, const std::string& AMsg)
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.emplace_back(ALevel, AMsg);
    }
    // ALevel must match exactly, not as a minimum; a negative value accepts every level.
    bool Contains(const std::string& AText, int ALevel = -1)
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (auto& [level, line] : FLines)
            if (line.find(AText) != std::string::npos && (ALevel < 0 || level == ALevel))
                return true;
        return false;
    }
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int Count(const std::string& AText)
    {
        std::lock_guard<std::mutex> lock(FLock);
        int n = 0;
        for (auto& l : FLines)
            if (l.second.find(AText) != std::string::npos)
                ++n;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(FLock);
        FLines.clear();
    }
    std::string All()
    {
        std::lock_guard<std::mutex> lock(FLock);
        std::string s;
        for (auto& l : FLines)
            s += l.second + "\n";
        return s;
    }

private:
    std::mutex FLock;
    std::vector<std::pair<TLogLevel, std::string>> FLines;
};

// The logger keeps a pointer to this object after a suite ends, so it has static lifetime instead
// of belonging to a fixture.
inline TLogCapture& LogCapture()
{
    static TLogCapture capture;
    return capture;
}

class ConversionTestBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Dispatcher().SetMainThread();
        // A failed ASSERT returns from this function, so the logger is set up only once the
        // libraries are loaded.
        ASSERT_TRUE(FFLoader.Load(ConverterLibraries)) << FFLoader.LastErrMsg();
        GetFFLogger()->SetTriggerEventInMainThread(false);
        GetFFLogger()->OnLog = TLogEvent(&LogCapture(), &TLogCapture::OnLog);
        GetFFLogger()->SetLogLevel(llDebug);
        GetFFLogger()->OptLogLevel("info");
    }

    void SetUp() override
    {
        LogCapture().Clear();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/convtest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }

    void TearDown() override
    {
        // With an error code, a failed removal neither throws nor fails the test.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    static std::string Fixture(const std::string& AName) { return std::string(TEST_FIXTURES_DIR) + "/" + AName; }
    std::string Temp(const std::string& AName) const { return Dir + "/" + AName; }

    // The first line of ffprobe's CSV answer ("-v error ARGS -of csv=p=0 FILE").
    static std::string Probe(const std::string& AArgs, const std::string& AFile)
    {
        // Quotes the name for the shell: it's.mp4 becomes 'it'\''s.mp4'. AArgs goes in unquoted,
        // so it can carry several options.
        std::string quoted = "'";
        for (char c : AFile)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        // The file: prefix keeps a name with a colon from being read as a protocol. Error output
        // is dropped, so a failed probe usually shows as an empty answer.
        std::string cmd = "ffprobe -v error " + AArgs + " -of csv=p=0 file:" + quoted + " 2>/dev/null";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            while (std::fgets(buf, sizeof(buf), p))
                out += buf;
            pclose(p);
        }
        // Strips trailing line breaks only; those between several lines of output stay.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // The names in a folder (the scratch folder by default), hidden ones too, sorted.
    std::vector<std::string> Listing(const std::string& AFolder = {}) const
    {
        std::vector<std::string> names;
        std::error_code ec;
        // A folder that can't be opened gives an empty list instead of an exception.
        for (const auto& entry : std::filesystem::directory_iterator(AFolder.empty() ? Dir : AFolder, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static int64_t FileSize(const std::string& APath)
    {
        std::error_code ec;
        auto size = std::filesystem::file_size(APath, ec);
        // -1 tells a missing or unreadable file from an empty one, which gives 0.
        return ec ? -1 : int64_t(size);
    }

    std::string Dir;
};

// Records the end of a conversion.
class TEndRecorder : public TObject {
public:
    void OnTerminate(TObject*) { ++Count; ThreadId = std::this_thread::get_id(); }
    // Atomic, so a test can poll it while another thread raises the event.
    std::atomic<int> Count{0};
    std::thread::id ThreadId;
};

// Applies "key=value" lines to a conversion in order.
inline void ApplyOptions(TCustomFFmpeg& AFF, const std::vector<std::string>& ALines)
{
    for (const std::string& line : ALines) {
        // Splits at the first '=' only: "vf=scale=320:240" gives the key "vf" and the value
        // "scale=320:240". A line without '=' is all key, with an empty value.
        size_t eq = line.find('=');
        AFF.ParseOption(line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
    }
}

// True once the thread waits in the kernel for data (its wait channel says so).
inline bool WaitsForData(pid_t AThread)
{
    // AThread is a kernel thread id, not a pthread_t. Once the thread has ended the file can't be
    // opened, the string stays empty and the answer is false.
    std::ifstream in("/proc/self/task/" + std::to_string(AThread) + "/wchan");
    std::string where;
    in >> where;
    // Substrings are matched because kernel function names vary: "poll" also finds do_sys_poll.
    return where.find("pipe_read") != std::string::npos || where.find("poll") != std::string::npos ||
           where.find("wait_woken") != std::string::npos || where.find("n_tty_read") != std::string::npos;
}

// Lets a test act only after the thread has really blocked on its input; the result is whatever
// PollUntil reports.
inline bool WaitUntilWaitingForData(pid_t AThread)
{
    return PollUntil([&] { return WaitsForData(AThread); });
}
