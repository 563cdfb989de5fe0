// Conversions on their worker thread: stop, pause and resume at any moment, on the one-minute fixture.
#include "../ConversionTestSupport.h"

#include <condition_variable>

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

}  // namespace
