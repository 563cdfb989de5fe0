// The task component: tasks, runs in threads and on the caller's thread, reports, stop, pause and the
// states that allow or refuse each operation.
#include "TaskTestSupport.h"

#include "Exceptions.h"
#include "Graphics.h"
#include "Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

namespace {

class TaskComponent : public TaskTestBase {};

TEST_F(TaskComponent, StartsWithTheDocumentedDefaults)
{
    EXPECT_EQ(C->CustomMaxFiles, 20);
    EXPECT_EQ(C->ProgressInterval(), 500);
    EXPECT_EQ(C->ThreadPriority, tpNormal);
    EXPECT_TRUE(C->TriggerEventInMainThread.load());
    EXPECT_EQ(C->Verbose, 1);
    EXPECT_FALSE(C->Preview());
    EXPECT_FALSE(C->PreviewBitmap());
    EXPECT_FALSE(C->Working());
    EXPECT_FALSE(C->Terminated());
    EXPECT_EQ(C->Version(), "3.3");
    EXPECT_EQ(C->TasksCount(), 0);
    EXPECT_NE(C->AVProbe(), nullptr);
    EXPECT_TRUE(C->AVLibLoaded());

    const std::pair<int, int> intervals[] = {{50, 100}, {100, 100}, {101, 101}, {-5, 100}, {2000, 2000}};
    for (auto [given, stored] : intervals) {
        C->SetProgressInterval(given);
        EXPECT_EQ(C->ProgressInterval(), stored) << given;
    }
}

TEST_F(TaskComponent, AddTaskFillsAnEmptyFileNameAndKeepsAGivenOne)
{
    const std::string input = Fixture("small.avi");
    TInputOptions empty;
    ASSERT_EQ(C->AddTask(input, &empty), 0) << C->LastErrMsg();
    EXPECT_EQ(empty.FileName, input);

    TInputOptions named;
    named.FileName = "caller's name";
    ASSERT_EQ(C->AddTask(input, &named), 1) << C->LastErrMsg();
    EXPECT_EQ(named.FileName, "caller's name");
    EXPECT_EQ(C->Task(1)->InputOptions(0)->FileName, "caller's name");
    EXPECT_EQ(C->TasksCount(), 2);

    // The probe of each input tells what examining it found; neither it nor the queued task holds the file.
    TAVProbe* probe = C->GetTaskAVProbe(0, 0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->FileHandle(), nullptr);
    EXPECT_EQ(C->Task(0)->InputFile(0), nullptr);
    EXPECT_EQ(probe->FileName(), input);
    EXPECT_EQ(probe->StreamCount(), 2);
    EXPECT_NE(probe->FileInfoText().find("File Name: " + input), std::string::npos);
    EXPECT_EQ(C->GetTaskAVProbe(0, 1), nullptr);       // an empty slot
    EXPECT_EQ(C->GetTaskAVProbe(0, 20), nullptr);      // outside the table
    EXPECT_EQ(C->GetTaskAVProbe(0, -1), nullptr);
    EXPECT_THROW(C->GetTaskAVProbe(2, 0), EListError);
}

TEST_F(TaskComponent, AddTaskOfAnUnreadableFileLeavesTheListAlone)
{
    for (const char* name : {"missing.mp4", "empty.mp4", "text.mp4", "truncated.mp4"}) {
        SCOPED_TRACE(name);
        C->ClearTasks();
        EXPECT_EQ(C->AddTask(Fixture(name), static_cast<PInputOptions>(nullptr)), -1);
        EXPECT_EQ(C->TasksCount(), 0);
        EXPECT_FALSE(C->LastErrMsg().empty());
        const std::string reason = C->LastErrMsg();
        // A later success keeps the text of the failure.
        EXPECT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), 0);
        EXPECT_EQ(C->LastErrMsg(), reason);
    }
    C->ClearTasks();
    EXPECT_TRUE(C->LastErrMsg().empty());
}

TEST_F(TaskComponent, RefusedOptionTextsLeaveNoTask)
{
    // The option text form: "TimeStart" in any case is the record's field, the rest are option lines.
    EXPECT_EQ(C->AddTask(Fixture("small.avi"), std::string("vol=1x")), -1);
    EXPECT_EQ(C->LastErrMsg(), "'1x' is not a valid integer value");
    EXPECT_EQ(C->AddTask(Fixture("small.avi"), std::string("timestart=1000000<CRLF>f=avi")), 0) << C->LastErrMsg();
    const TInputOptions* kept = C->Task(0)->InputOptions(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->TimeStart, 1000000);
    EXPECT_EQ(kept->ExtOptions, "f=avi\n");
    EXPECT_EQ(C->AddTask(Fixture("small.avi"), std::string("TimeStart=soon")), 1);
    EXPECT_EQ(C->Task(1)->InputOptions(0)->TimeStart, TimeNotSet);
}

TEST_F(TaskComponent, InputTablesHaveTheirLimit)
{
    C->CustomMaxFiles = 2;
    ASSERT_EQ(C->AddTask(Fixture("part0.avi"), static_cast<PInputOptions>(nullptr)), 0);
    EXPECT_TRUE(C->AddInputFile(0, Fixture("part1.avi"), static_cast<PInputOptions>(nullptr))) << C->LastErrMsg();
    EXPECT_FALSE(C->AddInputFile(0, Fixture("part2.avi"), static_cast<PInputOptions>(nullptr)));
    EXPECT_EQ(C->LastErrMsg(), "max input files 2 reached");
    EXPECT_NE(C->GetTaskAVProbe(0, 1), nullptr);

    // A failed input leaves the task with its earlier inputs.
    C->CustomMaxFiles = 20;
    ASSERT_EQ(C->AddTask(Fixture("part0.avi"), static_cast<PInputOptions>(nullptr)), 1);
    EXPECT_FALSE(C->AddInputFile(1, Fixture("text.mp4"), std::string()));
    EXPECT_EQ(C->Task(1)->nb_input_files(), 1);
    try {
        C->AddInputFile(7, Fixture("part1.avi"), std::string());
        FAIL() << "a bad index raises";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (7)");
    }
}

TEST_F(TaskComponent, RemoveAndExchangeMoveTheLaterTasks)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(C->AddTask(Fixture(Format("part%d.avi", i)), static_cast<PInputOptions>(nullptr)), i);
    TFFmpeg* second = C->Task(1);
    TFFmpeg* third = C->Task(2);
    C->RemoveTask(0);
    EXPECT_EQ(C->TasksCount(), 2);
    EXPECT_EQ(C->Task(0), second);
    EXPECT_EQ(C->Task(1), third);
    C->Exchange(0, 1);
    EXPECT_EQ(C->Task(0), third);
    EXPECT_THROW(C->RemoveTask(2), EListError);
    EXPECT_THROW(C->Exchange(0, -1), EListError);
    EXPECT_EQ(C->TasksCount(), 2);
}

TEST_F(TaskComponent, ThreadedRunStartsTasksInListOrderAndReportsEachOnce)
{
    for (int i = 0; i < 5; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("o%d.avi", i)));
    C->Start(2);
    EXPECT_TRUE(C->Working());
    ASSERT_TRUE(WaitFinals(1));
    C.reset();   // waits for the handler threads
    EXPECT_EQ(R.Finals.load(), 1);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(R.EndCount(i), 1) << i;
        EXPECT_TRUE(R.End(i)->Finished);
        EXPECT_FALSE(R.End(i)->Exception) << R.End(i)->ExceptionMsg;
        EXPECT_GT(FileSize(Temp(Format("o%d.avi", i))), 0);
    }
    // Progress on the main thread, terminations never there.
    EXPECT_EQ(R.ProgressThreads, std::set<std::thread::id>{std::this_thread::get_id()});
    for (std::thread::id id : R.EndThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_NE(R.FinalThread, std::this_thread::get_id());
}

TEST_F(TaskComponent, StartOrderAndConcurrencyFollowTheThreadCount)
{
    for (int i = 0; i < 5; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("o%d.avi", i)));
    C->TriggerEventInMainThread = false;
    C->Start(2);
    ASSERT_TRUE(WaitFinals(1));
    EXPECT_TRUE(C->Terminated());
    EXPECT_EQ(C->Started, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_LE(C->MaxRunning, 2);
    // Without the main thread the progress reports stay on the workers.
    std::lock_guard<std::mutex> lock(R.Lock);
    EXPECT_EQ(R.ProgressThreads.count(std::this_thread::get_id()), 0u);
}

TEST_F(TaskComponent, ATaskWithoutOutputFailsAndTheOthersRun)
{
    ASSERT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), 0);
    for (int i = 1; i < 5; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("o%d.avi", i)));
    C->Start(2);
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Exception);
    EXPECT_FALSE(R.End(0)->Finished);
    EXPECT_EQ(R.End(0)->ExceptionMsg, "At least one output file must be specified");
    for (int i = 1; i < 5; ++i) {
        ASSERT_NE(R.End(i), nullptr) << i;
        EXPECT_TRUE(R.End(i)->Finished) << i;
    }
}

TEST_F(TaskComponent, ManyTasksInOneRunEachReportOnce)
{
    // Tasks without an output end as soon as they start: 200 of them with 19 at a time.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), i);
    C->Start(19);
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    EXPECT_EQ(R.Finals.load(), 1);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(R.EndCount(i), 1) << i;
}

TEST_F(TaskComponent, RunOnTheCallersThreadReturnsAfterTheFinalReport)
{
    for (int i = 0; i < 2; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("o%d.avi", i)));
    C->Start(0);
    EXPECT_TRUE(C->Terminated());
    EXPECT_EQ(R.Finals.load(), 1);
    EXPECT_EQ(R.FinalThread, std::this_thread::get_id());
    for (std::thread::id id : R.EndThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(R.Ends.size(), 2u);
    EXPECT_GT(R.Progress.load(), 0);
}

TEST_F(TaskComponent, EmptyRunMakesItsFinalReportAtOnce)
{
    C->Start(2);
    ASSERT_TRUE(WaitFinals(1));
    EXPECT_TRUE(C->Terminated());
    EXPECT_TRUE(C->Working());
    C->ClearTasks();
    EXPECT_FALSE(C->Working());
    C->Start(0);
    EXPECT_EQ(R.Finals.load(), 2);
}

TEST_F(TaskComponent, WorkingStatesRefuseChanges)
{
    AddCopyTask(Fixture("long.avi"), Temp("l.avi"), "mpeg4", "mp2");
    C->Start(1);
    auto refused = [&](auto AOperation, const char* AText) {
        try {
            AOperation();
            ADD_FAILURE() << "no exception for " << AText;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), AText);
        }
    };
    refused([&] { C->ClearTasks(); }, "Cannot ClearTasks while working.");
    refused([&] { C->AddTask(Fixture("small.avi"), std::string()); }, "Cannot AddTask while working.");
    refused([&] { C->AddInputFile(0, Fixture("small.avi"), std::string()); }, "Cannot AddInputFile while working.");
    refused([&] { C->SetOutputFile(0, Temp("x.avi"), std::string()); }, "Cannot SetOutputFile while working.");
    refused([&] { C->RemoveTask(0); }, "Cannot RemoveTask while working.");
    refused([&] { C->Exchange(0, 0); }, "Cannot Exchange while working.");
    refused([&] { C->Start(1); }, "Cannot StartTask while working.");
    EXPECT_EQ(C->TasksCount(), 1);

    C->Stop(true);
    ASSERT_TRUE(WaitFinals(1));
    // Done: still refused until the tasks are cleared.
    refused([&] { C->AddTask(Fixture("small.avi"), std::string()); }, "Cannot AddTask while working.");
    C->ClearTasks();
    EXPECT_EQ(C->AddTask(Fixture("small.avi"), std::string()), 0);
}

TEST_F(TaskComponent, StopBreaksOffRunningTasksAndReportsTheOthers)
{
    for (int i = 0; i < 3; ++i)
        AddCopyTask(Fixture("long.avi"), Temp(Format("l%d.avi", i)), "mpeg4", "mp2");
    C->Start(1);
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return R.Progress.load() > 0; }, HangMs));
    C->Stop(true);
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    EXPECT_EQ(R.Finals.load(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(R.EndCount(i), 1) << i;
        EXPECT_FALSE(R.End(i)->Finished) << i;
        EXPECT_FALSE(R.End(i)->Exception) << R.End(i)->ExceptionMsg;
    }
    // The broken-off task left a complete, shorter file; the never-run outputs are gone.
    EXPECT_GT(FileSize(Temp("l0.avi")), 0);
    EXPECT_FALSE(Probe("-show_entries format=duration", Temp("l0.avi")).empty());
    EXPECT_FALSE(std::filesystem::exists(Temp("l1.avi")));
    EXPECT_FALSE(std::filesystem::exists(Temp("l2.avi")));
}

// Ending the waiting tasks leaves the running one to finish its whole output; the others report their end
// at once, neither finished nor failed, leave no file, and the final report follows the running task's.
TEST_F(TaskComponent, EndingTheWaitingTasksLetsTheRunningOneFinish)
{
    AddCopyTask(Fixture("clip10.avi"), Temp("w0.avi"), "mpeg4", "mp2");
    for (int i = 1; i < 4; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("w%d.avi", i)));
    C->EndWaitingTasks(); // no run: nothing to end
    C->Start(1);
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return R.Progress.load() > 0 || R.Finals.load() > 0; }, 60000));
    C->EndWaitingTasks();
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    EXPECT_EQ(R.Finals.load(), 1);
    ASSERT_EQ(R.EndCount(0), 1);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    EXPECT_NEAR(std::atof(Probe("-show_entries format=duration", Temp("w0.avi")).c_str()), 10.0, 0.15);
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(R.EndCount(i), 1) << i;
        EXPECT_FALSE(R.End(i)->Finished) << i;
        EXPECT_FALSE(R.End(i)->Exception) << i;
        EXPECT_FALSE(std::filesystem::exists(Temp(Format("w%d.avi", i)))) << i;
    }
}

TEST(CodecThreads, OneConversionTakesEveryCoreSeveralShareThem)
{
    const struct {
        int Cores, Running, Threads;
    } cases[] = {
        {8, 1, 0}, {8, 2, 4}, {8, 3, 2}, {8, 8, 1}, {8, 19, 1}, {2, 1, 0}, {2, 8, 1}, {1, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodecThreadCount(c.Cores, c.Running), c.Threads) << c.Cores << " cores, " << c.Running;
    EXPECT_GE(ProcessorCount(), 1);
}

TEST_F(TaskComponent, TasksStartedTogetherShareTheCores)
{
    // Each task chooses its codec threads when it opens its codecs: the eight started together all count
    // each other.
    for (int i = 0; i < 8; ++i)
        AddCopyTask(Fixture("long.avi"), Temp(Format("l%d.avi", i)), "mpeg4", "mp2");
    C->Start(8);
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return LogCapture().Count("Codec threads: ") >= 8; }, HangMs));
    C->Stop(true);
    ASSERT_TRUE(WaitFinals(1));
    const int cores = ProcessorCount();
    EXPECT_EQ(LogCapture().Count(Format("Codec threads: %d per codec (8 conversions running on %d cores)",
                  CodecThreadCount(cores, 8), cores)),
        8)
        << LogCapture().All();
    EXPECT_EQ(RunningConversions(), 0);

    // A task alone lets the libraries choose.
    C->ClearTasks();
    LogCapture().Clear();
    AddCopyTask(Fixture("small.avi"), Temp("one.avi"), "mpeg4", "mp2");
    C->Start(8);
    ASSERT_TRUE(WaitFinals(2));
    EXPECT_EQ(LogCapture().Count(Format("Codec threads: automatic (1 conversion running on %d cores)", cores)), 1)
        << LogCapture().All();
}

TEST_F(TaskComponent, StopBeforeAnyStartEndsTheTasksForGood)
{
    for (int i = 0; i < 2; ++i)
        AddCopyTask(Fixture("small.avi"), Temp(Format("o%d.avi", i)));
    C->Stop(true);
    ASSERT_TRUE(WaitFinals(1));
    EXPECT_TRUE(C->Terminated());
    EXPECT_FALSE(C->Working());
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(R.EndCount(i), 1);
        EXPECT_FALSE(R.End(i)->Finished);
        EXPECT_FALSE(R.End(i)->Exception);
    }
    // Such tasks cannot run any more: each says so, and the run still ends with its final report.
    C->Start(2);
    ASSERT_TRUE(WaitFinals(2));
    C->ClearTasks();
    C.reset();   // the task reports may still run on their threads
    std::lock_guard<std::mutex> lock(R.Lock);
    ASSERT_EQ(R.Ends.size(), 4u);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_TRUE(R.Ends[i].Exception);
        EXPECT_EQ(R.Ends[i].ExceptionMsg, "Task has already been run");
    }
}

TEST_F(TaskComponent, StopAddingEndsAnAddThatWaitsForItsInput)
{
    // A FIFO that no writer opens: the examination of AddTask, and of AddInputFile, waits for data until
    // StopAdding, from another thread, breaks it off as a stop.
    const std::string fifo = Temp("nowriter.mkv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto stoppedWhileWaiting = [&](const std::function<bool()>& AAdd) {
        const pid_t adder = pid_t(syscall(SYS_gettid));
        std::atomic<bool> done{false}, unblocked{false}, broken{false};
        std::thread stopper([&] {
            EXPECT_TRUE(WaitUntilWaitingForData(adder));
            if (PollUntil([&] {
                    if (C->StopAdding())
                        broken = true;
                    return done.load();
                }))
                return;
            // The stop did not end the wait: a writer that comes and goes ends it, so that the test fails
            // instead of hanging.
            unblocked = true;
            close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        });
        const bool added = AAdd();
        done = true;
        stopper.join();
        EXPECT_FALSE(unblocked) << "the stop did not end the wait";
        EXPECT_TRUE(broken);
        EXPECT_FALSE(added);
        EXPECT_EQ(C->LastErrMsg(), fifo + ": Immediate exit requested");
    };
    stoppedWhileWaiting([&] { return C->AddTask(fifo, static_cast<PInputOptions>(nullptr)) >= 0; });
    EXPECT_EQ(C->TasksCount(), 0);

    ASSERT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), 0) << C->LastErrMsg();
    stoppedWhileWaiting([&] { return C->AddInputFile(0, fifo, static_cast<PInputOptions>(nullptr)); });
    EXPECT_EQ(C->Task(0)->nb_input_files(), 1);
    // The stop ended with the add it broke off: the task's next input is examined as usual.
    EXPECT_TRUE(C->AddInputFile(0, Fixture("small.avi"), static_cast<PInputOptions>(nullptr))) << C->LastErrMsg();
    EXPECT_EQ(C->Task(0)->nb_input_files(), 2);

    // An examination that reads its file without waiting is never broken off, however often StopAdding
    // comes meanwhile; with no add under way it does nothing.
    std::atomic<bool> adding{true}, broken{false};
    std::thread stopper([&] {
        while (adding)
            if (C->StopAdding())
                broken = true;
    });
    for (const char* name : {"small.avi", "av.mp4", "in.mpg"})
        EXPECT_GE(C->AddTask(Fixture(name), static_cast<PInputOptions>(nullptr)), 0) << name << ": " << C->LastErrMsg();
    adding = false;
    stopper.join();
    EXPECT_FALSE(broken);
    EXPECT_EQ(C->TasksCount(), 4);
    EXPECT_FALSE(C->StopAdding());
}

// The threads of this process, by id.
std::set<std::string> ProcessThreads()
{
    std::set<std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        threads.insert(entry.path().filename().string());
    return threads;
}

TEST_F(TaskComponent, StopEndsATaskThatWaitsForTheReaderOfItsOutput)
{
    // The output is a FIFO that no reader opens: the task's worker waits in the output's opening (its
    // kernel wait channel says so) until the stop ends the wait; the task ends stopped, neither finished
    // nor failed, and the FIFO stays as it was.
    std::signal(SIGPIPE, SIG_IGN);   // as the program does: a closed reader is an error, not the end
    const std::string fifo = Temp("noreader.avi");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(AddCopyTask(Fixture("small.avi"), fifo, "mpeg4", "mp2"), 0);
    const std::set<std::string> before = ProcessThreads();
    C->Start(1);
    const bool waited = PollUntil([&] {
        for (const std::string& thread : ProcessThreads()) {
            if (before.count(thread))
                continue;
            std::ifstream in("/proc/self/task/" + thread + "/wchan");
            std::string where;
            in >> where;
            if (where.find("wait_for_partner") != std::string::npos || where.find("poll") != std::string::npos)
                return true;
        }
        return false;
    });
    EXPECT_TRUE(waited) << "the task never waited for a reader";
    C->Stop(false);
    const bool ended = WaitFinals(1);
    // A reader that comes and goes ends a wait the stop did not end, so that the test fails instead of
    // hanging.
    if (!ended)
        close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    EXPECT_TRUE(ended) << "the stop did not end the wait for a reader";
    ASSERT_TRUE(WaitReports(1, 1));
    C.reset();
    ASSERT_EQ(R.EndCount(0), 1);
    EXPECT_FALSE(R.End(0)->Finished);
    EXPECT_FALSE(R.End(0)->Exception) << R.End(0)->ExceptionMsg;
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(TaskComponent, OutputsNoConversionWroteIntoAreNotLeftBehind)
{
    // However a task ends without writing, nothing is left under its output's name and no temporary beside
    // it (at the latest when the task ends, not only when it is freed), and the add creates no file; a
    // file that was there before stays as it was.
    const std::string existing = Temp("old.avi");
    const std::string created = Temp("new.avi");
    const std::string unwritable = Temp("new.flv");   // the muxer takes neither codec: no header
    struct TCase {
        const char* Name;
        void (*End)(TObservedConverter&, TReports&);
    };
    const TCase cases[] = {
        {"remove",
            [](TObservedConverter& C, TReports&) {
                C.RemoveTask(2);
                C.RemoveTask(1);
                C.RemoveTask(0);
            }},
        {"clear", [](TObservedConverter& C, TReports&) { C.ClearTasks(); }},
        {"stop before start",
            [](TObservedConverter& C, TReports& R) {
                C.Stop(true);
                ASSERT_TRUE(Dispatcher().WaitFor([&] { return R.Finals.load() >= 1; }, HangMs));
            }},
    };
    for (const TCase& c : cases) {
        std::ofstream(existing, std::ios::binary | std::ios::trunc) << 'x';
        TReports reports;
        C->OnTerminate = FFConverter::TTerminateEvent(&reports, &TReports::OnTerminate);
        AddCopyTask(Fixture("small.avi"), created);
        AddCopyTask(Fixture("small.avi"), existing);
        AddCopyTask(Fixture("small.avi"), unwritable);
        EXPECT_EQ(FileSize(created), -1) << c.Name << ": the add makes no file";
        EXPECT_EQ(FileSize(existing), 1) << c.Name;
        c.End(*C, reports);
        EXPECT_EQ(FileSize(created), -1) << c.Name;
        EXPECT_EQ(FileSize(unwritable), -1) << c.Name;
        EXPECT_EQ(FileSize(existing), 1) << c.Name;
        EXPECT_EQ(Listing(), std::vector<std::string>{"old.avi"}) << c.Name << ": no temporary is left";
        C->ClearTasks();
        EXPECT_EQ(FileSize(existing), 1) << c.Name;
        C->OnTerminate = FFConverter::TTerminateEvent(&R, &TReports::OnTerminate);
    }

    // A run that fails before writing the header leaves no file either.
    AddCopyTask(Fixture("small.avi"), unwritable);
    C->Start(1);
    ASSERT_TRUE(WaitReports(1, 1));
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Exception);
    EXPECT_EQ(FileSize(unwritable), -1);
}

TEST_F(TaskComponent, PauseHoldsTheWorkersWithoutBlockingProbes)
{
    AddCopyTask(Fixture("long.avi"), Temp("l.avi"), "mpeg4", "mp2");
    C->SetProgressInterval(100);
    C->Start(1);
    ASSERT_TRUE(Dispatcher().WaitFor([&] { return R.Progress.load() > 0; }, HangMs));
    C->Pause();
    EXPECT_TRUE(C->Task(0)->Paused());
    // The UI thread keeps working with probes while the task is paused.
    EXPECT_TRUE(C->AVProbe()->LoadFile(Fixture("av.mp4"))) << C->AVProbe()->LastErrMsg();
    C->AVProbe()->CloseFile();
    C->Resume();
    EXPECT_FALSE(C->Task(0)->Paused());
    C->Stop(true);
    ASSERT_TRUE(WaitFinals(1));
}

// Pauses the component from a worker at one moment of a task: in the end steps (the hook of a picture the
// decoder gives only when drained, before the encoder that holds pictures back is drained), or once the
// task has written its trailer (its last progress report).
class TPauser : public TObject {
public:
    TObservedConverter* C = nullptr;
    int LastPicture = 0; // hook pictures of the input
    std::atomic<int> Pauses{0};

    void Hook(TObject*, PHookInfo A)
    {
        A->Update = false;
        if (A->TaskIndex == 0 && A->FrameNumber >= LastPicture && Pauses.load() == 0)
            PauseOnce();
    }
    void Progress(TObject*, PProgressInfo A)
    {
        if (A->TaskIndex == 0 && A->FileIndex == -1 && Pauses.load() == 0)
            PauseOnce();
    }

private:
    void PauseOnce()
    {
        ++Pauses;
        C->Pause();
    }
};

TEST_F(TaskComponent, APausedRunMakesNoProgressAndStartsNoTaskUntilResumed)
{
    // The input's last two pictures come out of its decoder only when it is drained at the end (its B
    // frames); the output's encoder holds pictures back until it is drained (a look-ahead).
    enum TMoment { InTheEndSteps, AfterTheTrailer };
    const std::pair<TMoment, bool> cases[] = {{InTheEndSteps, false}, {AfterTheTrailer, false}, {InTheEndSteps, true}};
    for (const auto& [moment, stop] : cases) {
        SCOPED_TRACE(std::string(moment == InTheEndSteps ? "in the end steps" : "after the trailer") +
                     (stop ? ", then stopped" : ", then resumed"));
        C.reset(new TObservedConverter(nullptr));
        C->OnTerminate = FFConverter::TTerminateEvent(&R, &TReports::OnTerminate);
        R.Finals = 0;
        {
            std::lock_guard<std::mutex> lock(R.Lock);
            R.Ends.clear();
        }
        TPauser pauser;
        pauser.C = C.get();
        pauser.LastPicture = 123;
        C->TriggerEventInMainThread = false;
        if (moment == InTheEndSteps)
            C->OnCustomHook = FFConverter::TCustomHookEvent(&pauser, &TPauser::Hook);
        else
            C->OnProgress = FFConverter::TProgressEvent(&pauser, &TPauser::Progress);
        const std::vector<std::string> outputs{Temp("a.mp4"), Temp("b.mp4")};
        for (const std::string& out : outputs) {
            std::filesystem::remove(out);
            const int task = C->AddTask(Fixture("av_g25.mp4"), static_cast<PInputOptions>(nullptr));
            ASSERT_GE(task, 0) << C->LastErrMsg();
            ASSERT_TRUE(C->SetOutputFile(task, out, std::string("vcodec=libx264<CRLF>an=1<CRLF>CustomHook=1")))
                << C->LastErrMsg();
        }
        C->Start(1);
        // Held: the run's only worker waits at a pause point, or its task has ended and been counted (its
        // report comes on a thread of its own).
        ASSERT_TRUE(Dispatcher().WaitFor(
            [&] { return C->PauseHeld() && (moment == InTheEndSteps || R.End(0) != nullptr); }, HangMs));
        EXPECT_TRUE(C->Paused());
        EXPECT_EQ(pauser.Pauses.load(), 1);
        {
            std::lock_guard<std::mutex> lock(C->StartLock);
            EXPECT_EQ(C->Started, std::vector<int>{0}) << "no task starts while paused";
        }
        // What the encoder of task 0 gave so far (read while its worker is held).
        const int64_t heldBytes = C->Task(0)->FOptions.Fvideo_size;
        if (moment == InTheEndSteps) {
            EXPECT_EQ(R.End(0), nullptr) << "the task paused in its end steps did not end";
            EXPECT_TRUE(C->Task(0)->Converting());
            EXPECT_TRUE(C->Task(0)->HeldAtPause());
            EXPECT_EQ(FileSize(outputs[0]), -1) << "nor did its output take its name";
        } else {
            ASSERT_NE(R.End(0), nullptr) << "the task past its trailer ended";
            EXPECT_TRUE(R.End(0)->Finished);
            EXPECT_GT(FileSize(outputs[0]), 0);
        }
        EXPECT_FALSE(C->Task(1)->Converting());
        EXPECT_FALSE(C->Task(1)->Terminated());
        if (stop) {
            C->Stop(true);
            ASSERT_TRUE(WaitFinals(1));
            EXPECT_FALSE(C->Paused());
            ASSERT_NE(R.End(1), nullptr);
            EXPECT_FALSE(R.End(1)->Finished) << "a task the pause held back never runs after a stop";
            EXPECT_EQ(FileSize(outputs[1]), -1);
            continue;
        }
        C->Resume();
        EXPECT_FALSE(C->Paused());
        ASSERT_TRUE(WaitFinals(1));
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(R.End(i), nullptr) << i;
            EXPECT_TRUE(R.End(i)->Finished) << i;
            EXPECT_EQ(Probe("-select_streams v:0 -count_packets -show_entries stream=nb_read_packets", outputs[size_t(i)]),
                      "125")
                << i;
        }
        if (moment == InTheEndSteps) {
            EXPECT_LT(heldBytes, C->Task(0)->FOptions.Fvideo_size) << "the encoder was drained only once resumed";
        }
        std::lock_guard<std::mutex> lock(C->StartLock);
        EXPECT_EQ(C->Started, (std::vector<int>{0, 1}));
    }
}

TEST_F(TaskComponent, PreviewSwitchesReachEveryTask)
{
    AddCopyTask(Fixture("small.avi"), Temp("a.avi"));
    C->SetPreview(true);
    EXPECT_TRUE(C->Task(0)->PostHooks() & PostHookBit(phPreview));
    C->SetPreviewBitmap(true);
    EXPECT_TRUE(C->Task(0)->PostHooks() & PostHookBit(phBitmap));
    // Tasks added later take the switches at AddTask.
    AddCopyTask(Fixture("small.avi"), Temp("b.avi"));
    EXPECT_EQ(C->Task(1)->PostHooks(), PostHookBit(phPreview) | PostHookBit(phBitmap));
    C->SetPreview(false);
    EXPECT_EQ(C->Task(0)->PostHooks(), PostHookBit(phBitmap));
    EXPECT_EQ(C->Task(1)->PostHooks(), PostHookBit(phBitmap));
}

TEST_F(TaskComponent, UnassignedEventsCostNothingAndReportNothing)
{
    C->OnProgress = nullptr;
    C->OnTerminate = nullptr;
    AddCopyTask(Fixture("small.avi"), Temp("a.avi"));
    C->Start(0);
    EXPECT_TRUE(C->Terminated());
    EXPECT_EQ(R.Progress.load(), 0);
    EXPECT_EQ(R.Finals.load(), 0);
    EXPECT_GT(FileSize(Temp("a.avi")), 0);
}

TEST_F(TaskComponent, AnOutputOfAnotherTaskIsRefused)
{
    std::filesystem::copy_file(Fixture("small.avi"), Temp("a.avi"));
    std::filesystem::copy_file(Fixture("small.avi"), Temp("b.avi"));
    AddCopyTask(Temp("b.avi"), Temp("c.avi"));
    ASSERT_EQ(C->AddTask(Temp("a.avi"), static_cast<PInputOptions>(nullptr)), 1);
    // Another task's input, under another spelling of its name.
    EXPECT_FALSE(C->SetOutputFile(1, Dir + "/./b.avi", std::string()));
    EXPECT_EQ(C->LastErrMsg(), "Output file '" + Dir + "/./b.avi' is used by task #0");
    // Another task's output.
    EXPECT_FALSE(C->SetOutputFile(1, Temp("c.avi"), std::string()));
    EXPECT_EQ(C->LastErrMsg(), "Output file '" + Temp("c.avi") + "' is used by task #0");
    EXPECT_EQ(C->Task(1)->nb_output_files(), 0);
    EXPECT_EQ(FileSize(Temp("b.avi")), FileSize(Fixture("small.avi")));
}

}  // namespace

namespace {

TEST_F(TaskComponent, StreamObjectsServeAsInputAndOutput)
{
    TMemoryStream input;
    input.LoadFromFile(Fixture("small.avi"));
    TMemoryStream output;
    TInputOptions in;
    ASSERT_EQ(C->AddTask(&input, "clip", &in), 0) << C->LastErrMsg();
    EXPECT_EQ(in.FileName.rfind("stream:", 0), 0u);
    EXPECT_EQ(in.FileName.substr(in.FileName.size() - 5), ":clip");
    TOutputOptions o;
    o.FileFormat = "matroska";
    o.VideoCodec = "copy";
    o.AudioCodec = "copy";
    ASSERT_TRUE(C->SetOutputStream(0, &output, "out", &o)) << C->LastErrMsg();
    C->Start(0);
    ASSERT_NE(R.End(0), nullptr);
    EXPECT_TRUE(R.End(0)->Finished) << R.End(0)->ExceptionMsg;
    ASSERT_GT(output.Size(), 0);
    output.SaveToFile(Temp("out.mkv"));
    EXPECT_EQ(Probe("-show_entries stream=codec_name", Temp("out.mkv")), "mpeg4\nmp2");

    // A stream nobody registered is never opened from its name.
    C->ClearTasks();
    EXPECT_EQ(C->AddTask(Format("stream:%d:clip", int64_t(reinterpret_cast<intptr_t>(&input))),
                  static_cast<PInputOptions>(nullptr)),
        -1);
}

}  // namespace

namespace {

class THookRecorder : public TObject {
public:
    std::mutex Lock;
    int Calls = 0;
    bool OffMain = true;
    bool CanvasLocked = true;
    int TaskIndex = -2;
    int PreviewCalls = 0;
    bool PreviewOnMain = true;

    void Hook(TObject*, PHookInfo A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++Calls;
        OffMain = OffMain && !TThread::CurrentThreadIsMain();
        CanvasLocked = CanvasLocked && A->Bitmap && A->Bitmap->Canvas()->LockCount() > 0;
        TaskIndex = A->TaskIndex;
        EXPECT_TRUE(A->Update);
        // Three pictures, then no more calls for this task.
        A->Update = false;
        A->StopHook = Calls >= 3;
    }

    void Preview(TObject*, const TPreviewInfo& A)
    {
        std::lock_guard<std::mutex> lock(Lock);
        ++PreviewCalls;
        PreviewOnMain = PreviewOnMain && TThread::CurrentThreadIsMain();
        EXPECT_NE(A.Bitmap, nullptr);
        EXPECT_TRUE(A.TaskIndex == 0 || A.TaskIndex == 1) << A.TaskIndex;
    }
};

TEST_F(TaskComponent, HookAndPreviewReportsReachTheirHandlers)
{
    THookRecorder hooks;
    C->OnCustomHook = FFConverter::TCustomHookEvent(&hooks, &THookRecorder::Hook);
    C->OnPreviewBitmap = FFConverter::TPreviewBitmapEvent(&hooks, &THookRecorder::Preview);
    // Task 0 hooks its pictures; the preview switch reaches it and the task added after it.
    ASSERT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), 0);
    ASSERT_TRUE(C->SetOutputFile(0, Temp("hook.avi"), std::string("CustomHook=1<CRLF>vcodec=mpeg4<CRLF>an=1")))
        << C->LastErrMsg();
    C->SetPreviewBitmap(true);
    ASSERT_EQ(C->AddTask(Fixture("small.avi"), static_cast<PInputOptions>(nullptr)), 1);
    ASSERT_TRUE(C->SetOutputFile(1, Temp("preview.avi"), std::string("vcodec=mpeg4<CRLF>an=1"))) << C->LastErrMsg();
    C->Start(2);
    ASSERT_TRUE(WaitFinals(1));
    C.reset();
    EXPECT_EQ(hooks.Calls, 3);
    EXPECT_TRUE(hooks.OffMain);
    EXPECT_TRUE(hooks.CanvasLocked);
    EXPECT_EQ(hooks.TaskIndex, 0);
    EXPECT_GT(hooks.PreviewCalls, 0);
    EXPECT_TRUE(hooks.PreviewOnMain);
}

}  // namespace

namespace {

std::string FileBytes(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A task of the file the component's probe has just examined plans from the probe's examination instead of
// opening and examining the file again; the probe keeps its file, and the task holds none until it runs.
TEST_F(TaskComponent, ATaskOfTheFileTheProbeExaminedTakesItsExamination)
{
    const std::string file = Temp("in.mp4");
    std::filesystem::copy_file(Fixture("clip2.mp4"), file);
    TAVProbe* probe = C->AVProbe();

    ASSERT_TRUE(probe->LoadFile(file)) << probe->LastErrMsg();
    AVFormatContext* examined = probe->FileHandle();
    const std::string report = probe->FileInfoText();
    const int taken = AddCopyTask(file, Temp("taken.mp4"));
    ASSERT_EQ(taken, 0);
    EXPECT_EQ(probe->FileHandle(), examined);
    EXPECT_EQ(C->Task(taken)->InputFile(0), nullptr);
    EXPECT_EQ(C->GetTaskAVProbe(taken, 0)->FileInfoText(), report);
    EXPECT_TRUE(probe->Decode()) << "the probe's file is still its own to read";
    // Read since: the next task examines the file itself, and finds the same.
    const int own = AddCopyTask(file, Temp("own.mp4"));
    ASSERT_EQ(own, 1);
    EXPECT_NE(C->Task(own)->InputSummary(0), C->Task(taken)->InputSummary(0));
    EXPECT_EQ(C->GetTaskAVProbe(own, 0)->FileInfoText(), report);

    // Both convert alike.
    C->Start(0);
    ASSERT_TRUE(WaitFinals(1));
    ASSERT_FALSE(FileBytes(Temp("taken.mp4")).empty());
    EXPECT_EQ(FileBytes(Temp("taken.mp4")), FileBytes(Temp("own.mp4")));
}

// Tasks wait with no file open and nothing of the libraries: their inputs are opened and their outputs
// created when they start.
TEST_F(TaskComponent, QueuedTasksHoldNoFilesUntilTheyStart)
{
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = descriptors();
    for (int i = 0; i < 40; ++i) {
        const std::string input = Temp(Format("in%d.avi", i));
        std::filesystem::copy_file(Fixture("small.avi"), input);
        ASSERT_EQ(AddCopyTask(input, Temp(Format("out%d.avi", i))), i);
    }
    EXPECT_EQ(descriptors(), before);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(C->Task(i)->InputFile(0), nullptr) << i;
        EXPECT_EQ(C->Task(i)->OutputFile(0), nullptr) << i;
        EXPECT_FALSE(std::filesystem::exists(Temp(Format("out%d.avi", i)))) << i;
        EXPECT_EQ(C->Task(i)->nb_input_files(), 1);
        EXPECT_EQ(C->Task(i)->nb_output_files(), 1);
    }
    C->Start(4);
    ASSERT_TRUE(WaitReports(1, 40));
    EXPECT_GT(FileSize(Temp("out0.avi")), 0);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(R.End(i), nullptr) << i;
        EXPECT_TRUE(R.End(i)->Finished) << R.End(i)->ExceptionMsg;
        EXPECT_EQ(FileSize(Temp(Format("out%d.avi", i))), FileSize(Temp("out0.avi"))) << i;
    }
    C->ClearTasks();
    EXPECT_EQ(descriptors(), before);
}

// What the add checked can change before a task starts: the task then fails with the reason, at its start,
// and the others run.
TEST_F(TaskComponent, AFileGoneBeforeItsTaskStartsFailsThatTaskAlone)
{
    struct TCase {
        const char* Change;
        std::function<void()> Make;
        std::string Reason;
    };
    const std::string input = Temp("in.avi"), folder = Temp("out");
    const TCase cases[] = {
        {"input removed", [&] { std::filesystem::remove(input); }, "No such file or directory"},
        {"output folder removed", [&] { std::filesystem::remove_all(folder); }, "No such file or directory"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Change);
        C->ClearTasks();
        R.Ends.clear();
        std::filesystem::copy_file(Fixture("small.avi"), input, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(folder);
        ASSERT_EQ(AddCopyTask(input, folder + "/a.avi"), 0);
        ASSERT_EQ(AddCopyTask(Fixture("small.avi"), Temp("b.avi")), 1);
        c.Make();
        C->Start(0);
        ASSERT_NE(R.End(0), nullptr);
        EXPECT_TRUE(R.End(0)->Exception);
        EXPECT_NE(R.End(0)->ExceptionMsg.find(c.Reason), std::string::npos) << R.End(0)->ExceptionMsg;
        ASSERT_NE(R.End(1), nullptr);
        EXPECT_TRUE(R.End(1)->Finished) << R.End(1)->ExceptionMsg;
    }
}

// An examination handed back (the rebuild of a run) serves while its file is unchanged; a changed file is
// examined again.
TEST_F(TaskComponent, AnExaminationGivenBackServesTheUnchangedFile)
{
    const std::string file = Temp("in.mp4");
    std::filesystem::copy_file(Fixture("clip2.mp4"), file);
    ASSERT_EQ(AddCopyTask(file, Temp("a.mp4")), 0);
    const std::shared_ptr<const TExaminedFile> examined = C->Task(0)->Examination(0);
    ASSERT_NE(examined, nullptr);
    EXPECT_TRUE(examined->Plain);
    C->ClearTasks();

    TInputOptions in;
    ASSERT_EQ(C->AddTask(file, &in, examined), 0) << C->LastErrMsg();
    EXPECT_EQ(C->Task(0)->InputSummary(0), examined->Summary);
    EXPECT_EQ(C->GetTaskAVProbe(0, 0)->FileInfoText(), examined->Report->InfoText);
    // Options the demuxer reads ask for an examination of their own.
    TInputOptions forced;
    forced.FileFormat = "mov";
    ASSERT_EQ(C->AddTask(file, &forced, examined), 1) << C->LastErrMsg();
    EXPECT_NE(C->Task(1)->InputSummary(0), examined->Summary);
    EXPECT_FALSE(C->Task(1)->Examination(0)->Plain);
    C->ClearTasks();

    std::ofstream(file, std::ios::binary | std::ios::trunc) << FileBytes(Fixture("clip10.mp4"));
    ASSERT_EQ(C->AddTask(file, &in, examined), 0) << C->LastErrMsg();
    EXPECT_NE(C->Task(0)->InputSummary(0), examined->Summary);
    EXPECT_EQ(C->GetTaskAVProbe(0, 0)->FileStreamInfo().Duration / 1000000, 10);
}

TEST_F(TaskComponent, AFileChangedOrReadSinceTheProbeExaminedItIsOpenedAgain)
{
    const std::string file = Temp("in.mp4");
    const std::string longer = Fixture("clip10.mp4");
    TAVProbe* probe = C->AVProbe();
    const struct {
        const char* Change;
        std::function<void()> Make;
        int64_t Seconds;  // of the task's input
    } cases[] = {
        {"rewritten in place", [&] { std::ofstream(file, std::ios::binary | std::ios::trunc) << FileBytes(longer); }, 10},
        {"replaced by another file",
            [&] {
                std::filesystem::copy_file(longer, file + ".new");
                std::filesystem::rename(file + ".new", file);
            },
            10},
        {"touched",
            [&] {
                std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
            },
            2},
        {"read by the probe", [&] { ASSERT_TRUE(probe->Decode()); }, 2},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file);
        std::filesystem::copy_file(Fixture("clip2.mp4"), file);
        ASSERT_TRUE(probe->LoadFile(file)) << c.Change;
        c.Make();
        const int task = C->AddTask(file, static_cast<PInputOptions>(nullptr));
        ASSERT_EQ(task, 0) << c.Change << ": " << C->LastErrMsg();
        EXPECT_EQ(C->GetTaskAVProbe(task, 0)->FileStreamInfo().Duration / 1000000, c.Seconds) << c.Change;
        EXPECT_EQ(C->Task(task)->InputSummary(0)->Duration / 1000000, c.Seconds) << c.Change;
        C->ClearTasks();
        probe->CloseFile();
    }
}
