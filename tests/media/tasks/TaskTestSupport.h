// Shared by the task component suites: a component with an observer of task starts, and a recorder of
// its reports with the threads they ran on.
#pragma once

#include "HangDeadline.h"
#include "../ConversionTestSupport.h"

#include "FFConverter.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class TObservedConverter : public TFFConverter {
public:
    using TFFConverter::TFFConverter;

    std::mutex StartLock;
    std::vector<int> Started;      // task indexes in start order
    int MaxRunning = 0;            // most tasks started and not yet ended at a start

protected:
    void TaskStarting(int ATaskIndex) override
    {
        int running = 1;
        for (int i = 0; i < TasksCount(); ++i)
            if (Task(i)->Converting())
                ++running;
        std::lock_guard<std::mutex> lock(StartLock);
        Started.push_back(ATaskIndex);
        MaxRunning = std::max(MaxRunning, running);
    }
};

class TReports : public TObject {
public:
    std::mutex Lock;
    std::vector<TTerminateInfo> Ends;          // task reports, in arrival order
    std::vector<std::thread::id> EndThreads;
    std::atomic<int> Finals{0};
    std::atomic<int> Progress{0};
    std::set<std::thread::id> ProgressThreads;
    std::thread::id FinalThread;

    void OnTerminate(TObject*, const TTerminateInfo& A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        if (A.TaskIndex == -1) {
            EXPECT_TRUE(A.Finished);
            EXPECT_FALSE(A.Exception);
            FinalThread = std::this_thread::get_id();
            ++Finals;
            return;
        }
        Ends.push_back(A);
        EndThreads.push_back(std::this_thread::get_id());
    }

    void OnProgress(TObject*, PProgressInfo A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        EXPECT_GE(A->TaskIndex, 0);
        ++Progress;
        ProgressThreads.insert(std::this_thread::get_id());
    }

    // The report of a task (the last one when there are several).
    const TTerminateInfo* End(int ATaskIndex)
    {
        std::lock_guard<std::mutex> lock(Lock);
        const TTerminateInfo* found = nullptr;
        for (const TTerminateInfo& e : Ends)
            if (e.TaskIndex == ATaskIndex)
                found = &e;
        return found;
    }

    int EndCount(int ATaskIndex)
    {
        std::lock_guard<std::mutex> lock(Lock);
        int n = 0;
        for (const TTerminateInfo& e : Ends)
            n += e.TaskIndex == ATaskIndex;
        return n;
    }
};

class TaskTestBase : public ConversionTestBase {
protected:
    void SetUp() override
    {
        ConversionTestBase::SetUp();
        C.reset(new TObservedConverter(nullptr));
        C->OnTerminate = FFConverter::TTerminateEvent(&R, &TReports::OnTerminate);
        C->OnProgress = FFConverter::TProgressEvent(&R, &TReports::OnProgress);
    }

    void TearDown() override
    {
        C.reset();
        ConversionTestBase::TearDown();
    }

    // Waits, pumping the dispatcher, until AFinals final reports came (false on time-out).
    bool WaitFinals(int AFinals, uint32_t ATimeoutMs = HangMs)
    {
        return Dispatcher().WaitFor([&] { return R.Finals.load() >= AFinals; }, ATimeoutMs);
    }
    // The same, and until ATaskReports task reports came as well: each report runs on a thread of its own,
    // so the final one may come before the last task's.
    bool WaitReports(int AFinals, size_t ATaskReports, uint32_t ATimeoutMs = HangMs)
    {
        return Dispatcher().WaitFor([&] {
            std::lock_guard<std::mutex> lock(R.Lock);
            return R.Finals.load() >= AFinals && R.Ends.size() >= ATaskReports;
        }, ATimeoutMs);
    }

    // A task converting AInput into AOutput with the given encoders ("copy" copies).
    int AddCopyTask(const std::string& AInput, const std::string& AOutput, const std::string& AVideo = "copy",
        const std::string& AAudio = "copy")
    {
        const int task = C->AddTask(AInput, static_cast<PInputOptions>(nullptr));
        EXPECT_GE(task, 0) << C->LastErrMsg();
        if (task < 0)
            return task;
        TOutputOptions o;
        o.VideoCodec = AVideo;
        o.AudioCodec = AAudio;
        EXPECT_TRUE(C->SetOutputFile(task, AOutput, &o)) << C->LastErrMsg();
        return task;
    }

    TReports R;
    TOwned<TObservedConverter> C;
};
