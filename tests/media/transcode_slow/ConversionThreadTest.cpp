// Conversions on their worker thread: stop, pause and resume at any moment, on the one-minute fixture.
#include "../ConversionTestSupport.h"

#include "HangDeadline.h"
#include "UnicodeProtocol.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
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

// A converter prepared to run, telling the waiter of every progress step and of its end.
std::unique_ptr<TCustomFFmpeg> ReportingConverter(TProgressWaiter& AWaiter)
{
    auto f = std::make_unique<TCustomFFmpeg>(20);
    f->PrepareConversion();
    f->ReportInterval = 0;
    f->OnProgress = TProgressEvent(&AWaiter, &TProgressWaiter::OnProgress);
    f->OnTerminate = TNotifyEvent(&AWaiter, &TProgressWaiter::OnTerminate);
    return f;
}

// Writes Size bytes to AHandle, as far as the other end takes them (nothing for a handle below 0).
void WriteAll(int AHandle, const char* AData, size_t ASize)
{
    for (size_t done = 0; AHandle >= 0 && done < ASize;) {
        const ssize_t n = write(AHandle, AData + done, ASize - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
}

class ConversionObjectThreads : public ConversionTestBase {
protected:
    std::unique_ptr<TCustomFFmpeg> Prepare(TProgressWaiter& AWaiter, const std::string& AOutput,
        const std::vector<std::string>& AOptions)
    {
        auto f = ReportingConverter(AWaiter);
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
        if (moment == BeforeStart) {
            EXPECT_EQ(Listing(), std::vector<std::string>{}) << "nothing converted, nothing left";
            continue;
        }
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
    EXPECT_TRUE(Dispatcher().WaitFor([&] { return f->Terminated(); }, HangMs));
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
        WriteAll(fd, part.data(), part.size());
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
    auto f = ReportingConverter(waiter);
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
    EXPECT_TRUE(PollUntil(waiting)) << "the worker never waited for data";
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

// ---------------------------------------------------------------------------------------------------------
// Inputs that make a read (or an open) wait: FIFOs, pipes, sockets and devices.

// Feeds the first bytes of a file into a FIFO, a pipe, a local TCP connection or a pseudo-terminal, then
// keeps its end open until released (or closes it at once, when asked), so that the reader waits for data
// that does not come.
class TFeeder {
public:
    enum TKind { kFifo, kPipe, kSocket, kDevice };

    TFeeder(TKind AKind, const std::string& ADir, const std::string& ASource, size_t ABytes, bool ACloseAfter = false)
        : FCloseAfter(ACloseAfter)
    {
        std::signal(SIGPIPE, SIG_IGN);   // as the program does: a closed reader is an error, not the end
        std::ifstream in(ASource, std::ios::binary);
        FData.resize(ABytes);
        in.read(FData.data(), std::streamsize(ABytes));
        FData.resize(size_t(in.gcount()));
        switch (AKind) {
        case kFifo: {
            const std::string path = ADir + "/fifo";
            EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
            Name = path;
            FThread = std::thread([this, path] { Feed(open(path.c_str(), O_WRONLY)); });
            break;
        }
        case kPipe: {
            int fds[2];
            EXPECT_EQ(pipe(fds), 0);
            FReadEnd = fds[0];
            Name = "pipe:" + std::to_string(fds[0]);
            FThread = std::thread([this, fd = fds[1]] { Feed(fd); });
            break;
        }
        case kSocket: {
            const int listener = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t size = sizeof(addr);
            EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
            EXPECT_EQ(listen(listener, 1), 0);
            EXPECT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size), 0);
            Name = "tcp://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
            FThread = std::thread([this, listener] {
                const int fd = accept(listener, nullptr, nullptr);
                close(listener);
                Feed(fd);
            });
            break;
        }
        case kDevice: {
            // A pseudo-terminal in raw mode passes bytes unchanged from its master to its slave device.
            const int master = posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master, 0);
            EXPECT_EQ(grantpt(master), 0);
            EXPECT_EQ(unlockpt(master), 0);
            Name = ptsname(master);
            FReadEnd = open(Name.c_str(), O_RDWR | O_NOCTTY);   // holds the raw settings
            termios t{};
            EXPECT_EQ(tcgetattr(FReadEnd, &t), 0);
            cfmakeraw(&t);
            EXPECT_EQ(tcsetattr(FReadEnd, TCSANOW, &t), 0);
            FThread = std::thread([this, master] { Feed(master); });
            break;
        }
        }
    }
    ~TFeeder()
    {
        Release();
        if (FThread.joinable())
            FThread.join();
        if (FReadEnd >= 0)
            close(FReadEnd);
    }
    // Lets the feeder close its end.
    void Release()
    {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FReleased = true;
        }
        FCond.notify_all();
    }
    bool Closed()
    {
        std::lock_guard<std::mutex> guard(FLock);
        return FClosed;
    }
    void WaitWritten()
    {
        std::unique_lock<std::mutex> guard(FLock);
        FCond.wait(guard, [&] { return FWritten; });
    }

    std::string Name;   // what the engine opens

private:
    void Feed(int AHandle)
    {
        WriteAll(AHandle, FData.data(), FData.size());
        std::unique_lock<std::mutex> guard(FLock);
        FWritten = true;
        FCond.notify_all();
        // A safety net only: a test fails when a stop had to wait for this.
        if (!FCloseAfter)
            FCond.wait_for(guard, std::chrono::seconds(60), [&] { return FReleased; });
        if (AHandle >= 0)
            close(AHandle);
        FClosed = true;
    }

    std::vector<char> FData;
    bool FCloseAfter;
    std::thread FThread;
    int FReadEnd = -1;
    std::mutex FLock;
    std::condition_variable FCond;
    bool FWritten = false, FReleased = false, FClosed = false;
};

const char* const KindNames[] = {"FIFO", "pipe", "socket", "device"};

TEST_F(ConversionObjectThreads, AStopEndsABlockedReadOfEveryInputKindAsAStop)
{
    // Matroska read from an input that stalls, into MP4: the stop ends the wait at once, the end steps
    // flush the encoders and write the index, and the report is a stop, not an error.
    for (TFeeder::TKind kind : {TFeeder::kFifo, TFeeder::kPipe, TFeeder::kSocket, TFeeder::kDevice}) {
        SCOPED_TRACE(KindNames[kind]);
        TFeeder feeder(kind, Dir, Fixture("clip10.mkv"), 200000);
        TProgressWaiter waiter;
        auto f = ReportingConverter(waiter);
        ASSERT_TRUE(f->OpenInputFile(feeder.Name)) << f->LastErrMsg();
        const std::string out = Temp(std::string("o") + KindNames[kind] + ".mp4");
        ASSERT_GT(f->OpenOutputFile(out, false), 0) << f->LastErrMsg();
        TThread* worker = f->StartConvert(true, tpNormal);
        ASSERT_NE(worker, nullptr);
        worker->Start();
        waiter.WaitForReports(1);
        feeder.WaitWritten();
        EXPECT_TRUE(WaitUntilWaitingForData(pid_t(worker->ThreadID())));
        f->Stop(true);
        EXPECT_FALSE(feeder.Closed()) << "the stop waited for the writer";
        feeder.Release();
        EXPECT_EQ(waiter.Ends, 1);
        EXPECT_FALSE(f->Finished());
        EXPECT_FALSE(f->FatalException()) << f->FatalMessage();
        f.reset();
        const std::string duration = Probe("-show_entries format=duration", out);
        ASSERT_FALSE(duration.empty()) << "the stopped output has its index";
        EXPECT_GT(std::stod(duration), 0.5);
    }
}

TEST_F(ConversionObjectThreads, AnInputWhoseWriterClosesEarlyEndsAsAtItsEnd)
{
    for (TFeeder::TKind kind : {TFeeder::kFifo, TFeeder::kPipe}) {
        SCOPED_TRACE(KindNames[kind]);
        TFeeder feeder(kind, Dir, Fixture("clip2.mkv"), size_t(FileSize(Fixture("clip2.mkv"))), true);
        auto f = std::make_unique<TCustomFFmpeg>(20);
        f->PrepareConversion();
        ASSERT_TRUE(f->OpenInputFile(feeder.Name)) << f->LastErrMsg();
        const std::string out = Temp(std::string("w") + KindNames[kind] + ".mp4");
        ASSERT_GT(f->OpenOutputFile(out, false), 0) << f->LastErrMsg();
        EXPECT_EQ(f->StartConvert(false), nullptr);
        EXPECT_TRUE(f->Finished()) << f->FatalMessage();
        f.reset();
        EXPECT_NEAR(std::stod(Probe("-show_entries format=duration", out)), 2.0, 0.1);
    }
}

TEST_F(ConversionObjectThreads, AStopEndsAnOpenThatWaits)
{
    // A FIFO without a writer (the open itself waits), and an MPEG program stream whose writer stalls before
    // the stream analysis has seen enough.
    for (bool writer : {false, true}) {
        SCOPED_TRACE(writer ? "stalled writer" : "no writer");
        std::unique_ptr<TFeeder> feeder;
        std::string name = Temp("nowriter");
        if (writer) {
            feeder = std::make_unique<TFeeder>(TFeeder::kFifo, Dir, Fixture("in.mpg"), 100000);
            name = feeder->Name;
        } else {
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
        }
        auto f = std::make_unique<TCustomFFmpeg>(20);
        f->PrepareConversion();
        std::atomic<pid_t> opener{0};
        bool opened = true;
        std::thread thread([&] {
            opener = pid_t(syscall(SYS_gettid));
            opened = f->OpenInputFile(name);
        });
        while (opener == 0)
            std::this_thread::yield();
        if (feeder)
            feeder->WaitWritten();
        EXPECT_TRUE(WaitUntilWaitingForData(opener));
        f->Stop(false);
        thread.join();
        EXPECT_FALSE(opened);
        EXPECT_EQ(f->LastErrMsg(), name + ": Immediate exit requested");
        if (feeder) {
            EXPECT_FALSE(feeder->Closed()) << "the stop waited for the writer";
            feeder->Release();
        }
    }

    // The player opens its inputs with the same opener, with an interrupt of its own.
    const std::string name = Temp("player");
    ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
    std::atomic<bool> abort{false};
    std::atomic<pid_t> opener{0};
    int result = 0;
    std::thread thread([&] {
        opener = pid_t(syscall(SYS_gettid));
        AVFormatContext* ic = ff::avformat_alloc_context();
        ic->interrupt_callback = {[](void* AFlag) { return static_cast<std::atomic<bool>*>(AFlag)->load() ? 1 : 0; },
            &abort};
        std::unique_ptr<TFFFileIO> io;
        result = OpenMediaInput(&ic, name, nullptr, nullptr, io);
        CloseMediaInput(&ic, io);
    });
    while (opener == 0)
        std::this_thread::yield();
    EXPECT_TRUE(WaitUntilWaitingForData(opener));
    abort = true;
    thread.join();
    EXPECT_EQ(result, AVERROR_EXIT);
}

TEST_F(ConversionObjectThreads, AStopDuringTheEndStepsKeepsWhatTheEncoderHeldBack)
{
    // The stop comes with the last picture, which a decoder on several threads gives only when it is
    // drained at the end: libx264 still holds its look-ahead, which the end steps flush.
    auto f = std::make_unique<TCustomFFmpeg>(20);
    f->PrepareConversion();
    ASSERT_TRUE(f->OpenInputFile(Fixture("av.mp4"))) << f->LastErrMsg();
    f->ParseOption("vcodec", "libx264");
    const std::string out = Temp("end.mp4");
    ASSERT_GT(f->OpenOutputFile(out, false), 0) << f->LastErrMsg();
    TCustomFFmpeg* self = f.get();
    f->OnCustomHook = TCustomHookEvent::FromCallable(
        [self](TObject*, void*, int AFrameNumber, int64_t, bool&, bool&) {
            if (AFrameNumber >= 125)
                self->Stop(false);
        });
    EXPECT_EQ(f->StartConvert(false), nullptr);
    EXPECT_FALSE(f->Finished());
    EXPECT_FALSE(f->FatalException()) << f->FatalMessage();
    f.reset();
    EXPECT_EQ(Probe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", out), "124");
}

}  // namespace
