// The change notifier and its watcher thread: the thread waits on the folder's watch and hands each
// report to the UI thread, waiting until it has run, so two calls of one watcher never overlap.
#include "bsSkinShellCtrls.h"

#include <atomic>

#include "DirectoryWatch.h"
#include "Threads.h"

TCriticalSection& ShellWatchLock()
{
    static TCriticalSection lock;
    return lock;
}

// What a notifier and its thread share. The thread may outlive the notifier (stopped from inside its own
// change call), so both hold it.
struct TbsShellWatchLink {
    TWakeFd StopFd;
    std::atomic<bool> Stopped{false};
    std::atomic<bool> Ended{false};
    // UI thread only.
    bool InEvent = false;
    TThreadMethod ChangeEvent;
};

class TbsShellChangeThread : public TThread {
    DECLARE_CLASS(TbsShellChangeThread, TThread)
public:
    explicit TbsShellChangeThread(std::shared_ptr<TbsShellWatchLink> Link)
        : TThread(true), FLink(std::move(Link)), FWatch(std::string(), false, 0)
    {
    }
    ~TbsShellChangeThread() override
    {
        // A thread freed by its owner has ended already; one that frees itself is on its own thread here.
        if (!Finished() && !FreeOnTerminate()) {
            Terminate();
            FLink->StopFd.Signal();
            WaitFor();
        }
    }

    // New options while the thread waits: the wait is interrupted and the new watch is made before the
    // next report.
    void SetDirectoryOptions(const std::string& Directory, bool WatchSubTree, uint32_t NotifyOptionFlags)
    {
        TLockGuard guard(ShellWatchLock());
        FWatch.SetOptions(Directory, WatchSubTree, NotifyOptionFlags);
    }

    // The first watch is made before the thread starts, so changes from then on are seen.
    void PrepareWatch() { FWatch.Prepare(); }

protected:
    void Execute() override
    {
        std::shared_ptr<TbsShellWatchLink> link = FLink;
        while (!Terminated() && !link->Stopped) {
            const TWatchResult r = FWatch.Wait(link->StopFd, -1);
            if (r != wcChanged)
                break;   // stopped, or the folder is missing or gone
            // The call runs on the UI thread while this thread waits; a call that was queued when the
            // notifier stopped runs nothing. Its error (or the end of the UI thread) ends the watcher.
            Synchronize([link] {
                if (link->Stopped || !link->ChangeEvent.Assigned())
                    return;
                link->InEvent = true;
                TScopeExit ended([&link] { link->InEvent = false; });
                link->ChangeEvent();
            });
        }
    }
    // Runs after Execute, also when the thread was stopped before Execute began.
    void DoTerminate() override
    {
        FLink->Ended = true;
        Dispatcher().Wake();
    }

private:
    std::shared_ptr<TbsShellWatchLink> FLink;
    TDirectoryWatch FWatch;
};

// ---------------------------------------------------------------------------------------------------------

TbsCustomShellChangeNotifier::TbsCustomShellChangeNotifier(TComponent* AOwner)
    : TComponent(AOwner), FFilters(nfFileNameChange | nfDirNameChange)
{
    Start();
}

TbsCustomShellChangeNotifier::~TbsCustomShellChangeNotifier() { Stop(); }

void TbsCustomShellChangeNotifier::BeforeDestruction()
{
    Stop();
    TComponent::BeforeDestruction();
}

void TbsCustomShellChangeNotifier::ForgetEnded()
{
    if (FThread && FLink->Ended) {
        // It ended by itself: it is joined at once and forgotten.
        FThread->WaitFor();
        FreeAndNil(FThread);
        FLink.reset();
    }
}

bool TbsCustomShellChangeNotifier::Watching()
{
    ForgetEnded();
    return FThread != nullptr;
}

void TbsCustomShellChangeNotifier::Start()
{
    if (!FOnChange.Assigned())
        return;
    ForgetEnded();
    if (FThread)
        return;
    FLink = std::make_shared<TbsShellWatchLink>();
    FLink->ChangeEvent = FOnChange;
    FThread = new TbsShellChangeThread(FLink);
    FThread->SetDirectoryOptions(FRoot, FWatchSubTree, FFilters);
    FThread->PrepareWatch();
    FThread->Start();
}

void TbsCustomShellChangeNotifier::Change()
{
    ForgetEnded();
    if (FThread)
        FThread->SetDirectoryOptions(FRoot, FWatchSubTree, FFilters);
    else
        Start();
}

void TbsCustomShellChangeNotifier::Stop()
{
    if (!FThread)
        return;
    TbsShellChangeThread* thread = FThread;
    std::shared_ptr<TbsShellWatchLink> link = std::move(FLink);
    FThread = nullptr;
    link->Stopped = true;
    link->StopFd.Signal();
    if (link->InEvent && !link->Ended) {
        // Stopped from inside its own change call: the thread waits for this call to return, so it is not
        // waited for here; it ends right after and frees itself.
        thread->SetFreeOnTerminate(true);
        return;
    }
    // Calls queued meanwhile run (and do nothing) while the queue is pumped.
    Dispatcher().WaitFor([&link] { return link->Ended.load(); }, INFINITE);
    thread->WaitFor();
    TObject::Free(thread);
}

void TbsCustomShellChangeNotifier::SetOnChange(const TThreadMethod& Value)
{
    FOnChange = Value;
    ForgetEnded();
    if (FThread)
        FLink->ChangeEvent = Value;
    else
        Start();
}

void TbsCustomShellChangeNotifier::SetRoot(const TRoot& Value)
{
    // Paths are compared exactly: the file systems tell letter case apart.
    if (Value == FRoot && FThread && !FLink->Ended)
        return;
    FRoot = Value;
    Change();
}

void TbsCustomShellChangeNotifier::SetWatchSubTree(bool Value)
{
    FWatchSubTree = Value;
    Change();
}

void TbsCustomShellChangeNotifier::SetNotifyFilters(TNotifyFilters Value)
{
    FFilters = Value;
    Change();
}
