// Conversions on their worker thread: stop, pause and resume at any moment, on the one-minute fixture.
#include "../ConversionTestSupport.h"

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts progress reports and lets the test wait for the n-th one.
class TProgressWaiter : public TObject {
public:
    void OnProgress(TObject*, int, int, int, float, float, int64_t, int64_t ATime, int64_t)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++Count;
        if (ATime < LastTime)
            Backwards = true;
        LastTime = ATime;
        Cond.notify_all();
    }
    void OnTerminate(TObject*)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++Ends;
        Cond.notify_all();
    }
    void WaitForReports(int AReports)
    {
        std::unique_lock<std::mutex> lock(Lock);
        Cond.wait(lock, [&] { return Count >= AReports || Ends > 0; });
    }
    std::mutex Lock;
    std::condition_variable Cond;
    int Count = 0;
    int Ends = 0;
    int64_t LastTime = 0;
    bool Backwards = false;
};

class ConversionObjectThreads : public ConversionTestBase {
protected:
    std::unique_ptr<TCustomFFmpeg> Prepare(TProgressWaiter& AWaiter, const std::string& AOutput,
        const std::vector<std::string>& AOptions)
    {
        auto f = std::make_unique<TCustomFFmpeg>(20);
        f->PrepareConversion();
        f->ReportInterval = 0;
        f->OnProgress = TProgressEvent(&AWaiter, &TProgressWaiter::OnProgress);
        f->OnTerminate = TNotifyEvent(&AWaiter, &TProgressWaiter::OnTerminate);
        EXPECT_TRUE(f->OpenInputFile(Fixture("long.avi"))) << f->LastErrMsg();
        ApplyOptions(*f, AOptions);
        EXPECT_GT(f->OpenOutputFile(AOutput, false), 0) << f->LastErrMsg();
        return f;
    }
};

TEST_F(ConversionObjectThreads, StopAtAnyMomentEndsWithACompleteShorterFile)
{
    enum { BeforeStart, AfterFirstReport, WhilePaused } moments[] = {BeforeStart, AfterFirstReport, WhilePaused};
    for (auto moment : moments) {
        TProgressWaiter waiter;
        const std::string out = Temp("s" + std::to_string(int(moment)) + ".mkv");
        auto f = Prepare(waiter, out, {"vcodec=mpeg4", "acodec=mp2"});
        TThread* worker = f->StartConvert(true, tpNormal);
        ASSERT_NE(worker, nullptr);
        if (moment != BeforeStart) {
            worker->Start();
            waiter.WaitForReports(3);
        }
        if (moment == WhilePaused)
            f->Pause();
        f->Stop(true);
        EXPECT_EQ(waiter.Ends, 1) << int(moment);
        EXPECT_FALSE(f->Finished());
        EXPECT_FALSE(f->FatalException()) << f->FatalMessage();
        EXPECT_FALSE(waiter.Backwards);
        f.reset();
        if (moment == BeforeStart)
            continue;
        const std::string duration = Probe("-show_entries format=duration", out);
        ASSERT_FALSE(duration.empty()) << "the stopped output has its trailer";
        EXPECT_LT(std::stod(duration), 60.0);
    }
}

TEST_F(ConversionObjectThreads, PauseHoldsTheWorkerAndResumeFinishesTheWholeInput)
{
    TProgressWaiter waiter;
    const std::string out = Temp("p.mp4");
    auto f = Prepare(waiter, out, {"vcodec=libx264", "acodec=aac"});
    TThread* worker = f->StartConvert(true, tpLower);
    ASSERT_NE(worker, nullptr);
    worker->Start();
    waiter.WaitForReports(2);
    f->Pause();
    EXPECT_TRUE(f->Paused());
    f->Resume();
    f->Pause();
    f->Resume();
    // The destruction waits for the worker.
    while (!Dispatcher().WaitFor([&] { return f->Terminated(); }, 100)) {
    }
    EXPECT_TRUE(f->Finished()) << f->FatalMessage();
    f.reset();
    EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 60.0, 0.1);
}

TEST_F(ConversionObjectThreads, StopEndsAReadThatWaitsForData)
{
    // A FIFO that gets the first part of a file and then no more: the worker waits in a read.
    std::signal(SIGPIPE, SIG_IGN);   // as the program does: a closed reader is an error, not the end
    const std::string fifo = Temp("in.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::mutex lock;
    std::condition_variable cond;
    bool release = false, closed = false, written = false;
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        std::ifstream in(Fixture("long.avi"), std::ios::binary);
        std::vector<char> part(600000);
        in.read(part.data(), std::streamsize(part.size()));
        for (size_t done = 0; fd >= 0 && done < part.size();) {
            ssize_t n = write(fd, part.data() + done, part.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        std::unique_lock<std::mutex> guard(lock);
        written = true;
        cond.notify_all();
        // A safety net only: the test fails when the stop had to wait for this.
        cond.wait_for(guard, std::chrono::seconds(60), [&] { return release; });
        if (fd >= 0)
            close(fd);
        closed = true;
    });
    TProgressWaiter waiter;
    auto f = std::make_unique<TCustomFFmpeg>(20);
    f->PrepareConversion();
    f->ReportInterval = 0;
    f->OnProgress = TProgressEvent(&waiter, &TProgressWaiter::OnProgress);
    f->OnTerminate = TNotifyEvent(&waiter, &TProgressWaiter::OnTerminate);
    if (!f->OpenInputFile(fifo)) {
        ADD_FAILURE() << f->LastErrMsg();
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        cond.notify_all();
        writer.join();
        return;
    }
    f->ParseOption("vcodec", "mpeg4");
    ASSERT_GT(f->OpenOutputFile(Temp("out.avi"), false), 0) << f->LastErrMsg();
    TThread* worker = f->StartConvert(true, tpNormal);
    ASSERT_NE(worker, nullptr);
    worker->Start();
    waiter.WaitForReports(1);
    {
        std::unique_lock<std::mutex> guard(lock);
        cond.wait(guard, [&] { return written; });
    }
    // Everything is written: the worker comes to wait for data that does not come (its kernel wait channel
    // says so).
    const std::string wchan = "/proc/self/task/" + std::to_string(worker->ThreadID()) + "/wchan";
    auto waiting = [&] {
        std::ifstream in(wchan);
        std::string where;
        in >> where;
        return where.find("pipe_read") != std::string::npos || where.find("poll") != std::string::npos;
    };
    for (int i = 0; i < 10000 && !waiting(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f->Stop(true);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_FALSE(closed) << "the stop waited for the writer";
        release = true;
    }
    cond.notify_all();
    writer.join();
    EXPECT_EQ(waiter.Ends, 1);
    EXPECT_FALSE(f->Finished());
}

}  // namespace
