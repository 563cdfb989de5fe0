// The change notifier: its watcher thread reports on the UI thread, one call per burst and never two at
// once, follows new options while it waits, ends with a missing or removed folder, and stops promptly,
// also from inside its own call.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "HangDeadline.h"
#include "ShellTestSupport.h"
#include "Threads.h"

namespace {

class ShellWatch : public TShellFixture {
protected:
    // Pumps the UI thread's queue until Pred holds or the time is out.
    static bool PumpUntil(const std::function<bool()>& Pred, uint32_t Ms = HangMs)
    {
        return Dispatcher().WaitFor(Pred, Ms);
    }
    // Pumps for a while, for what must not happen.
    static void PumpFor(uint32_t Ms)
    {
        Dispatcher().WaitFor([] { return false; }, Ms);
    }
    void Touch(const std::string& Path) { TTempFolder::WriteFile(Path, ""); }

    struct TCounter;
    // New options take effect when the watcher has made its new watches: files are made in Folder until
    // a call reports one; the count starts again from 0 then.
    bool Observed(TCounter& C, const std::string& Folder)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(HangMs);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            const int before = C.Calls;
            Touch(Folder + "/.probe" + std::to_string(i));
            if (PumpUntil([&] { return C.Calls > before; }, 100)) {
                PumpFor(100);
                C.Calls = 0;
                return true;
            }
        }
        return false;
    }

    struct TCounter {
        int Calls = 0;
        int Depth = 0;
        int MaxDepth = 0;
        bool OffThread = false;
        std::function<void()> Inside;
        void Change()
        {
            OffThread |= !TThread::CurrentThreadIsMain();
            ++Calls;
            MaxDepth = std::max(MaxDepth, ++Depth);
            if (Inside)
                Inside();
            --Depth;
        }
    };
};

}   // namespace

TEST_F(ShellWatch, WithoutOnChangeNothingWatches)
{
    auto* n = new TbsShellChangeNotifier(nullptr);
    EXPECT_EQ(n->Root(), "/");
    EXPECT_TRUE(n->WatchSubTree());
    EXPECT_EQ(n->NotifyFilters(), TNotifyFilters(nfFileNameChange | nfDirNameChange));
    n->SetRoot(P("media"));
    n->SetWatchSubTree(false);
    EXPECT_FALSE(n->Watching());
    n->Free();
}

TEST_F(ShellWatch, ChangesReachTheUIThreadOncePerBurstAndNeverTwoAtOnce)
{
    TCounter c;
    auto* n = new TbsShellChangeNotifier(nullptr);
    n->SetWatchSubTree(false);
    n->SetRoot(P("media"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    ASSERT_TRUE(n->Watching());
    for (int i = 0; i < 200; ++i)
        Touch(P("media/f" + std::to_string(i)));
    ASSERT_TRUE(PumpUntil([&] { return c.Calls >= 1; }));
    PumpFor(300);
    EXPECT_EQ(c.Calls, 1);
    EXPECT_FALSE(c.OffThread);
    // A call that pumps the queue while the folder changes again is not entered a second time.
    c.Inside = [&] {
        Touch(P("media/inside"));
        PumpFor(300);
        c.Inside = nullptr;
    };
    Touch(P("media/g"));
    ASSERT_TRUE(PumpUntil([&] { return c.Calls >= 3; }));
    EXPECT_EQ(c.MaxDepth, 1);
    // Another method takes the calls over on the same watcher.
    TCounter other;
    n->SetOnChange(TThreadMethod(&other, &TCounter::Change));
    Touch(P("media/h"));
    ASSERT_TRUE(PumpUntil([&] { return other.Calls >= 1; }));
    EXPECT_EQ(c.Calls, 3);
    n->Free();
}

TEST_F(ShellWatch, NewOptionsReAimTheWatcherWhileItWaits)
{
    TCounter c;
    auto* n = new TbsShellChangeNotifier(nullptr);
    n->SetWatchSubTree(false);
    n->SetRoot(P("media"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    n->SetRoot(P("odd"));
    ASSERT_TRUE(Observed(c, P("odd")));
    Touch(P("media/not-watched"));
    PumpFor(300);
    EXPECT_EQ(c.Calls, 0);
    Touch(P("odd/watched"));
    ASSERT_TRUE(PumpUntil([&] { return c.Calls == 1; }));
    // Folder names only with their filter; subfolders only with WatchSubTree.
    n->SetNotifyFilters(nfFileNameChange);
    ASSERT_TRUE(Observed(c, P("odd")));
    ::mkdir(P("odd/newdir").c_str(), 0755);
    Touch(P("odd/newdir/below"));
    PumpFor(300);
    EXPECT_EQ(c.Calls, 0);
    n->SetRoot(P("media"));
    n->SetWatchSubTree(true);
    ASSERT_TRUE(Observed(c, P("media")));
    Touch(P("media/sub/deep/below"));
    ASSERT_TRUE(PumpUntil([&] { return c.Calls == 1; }));
    n->Free();
}

TEST_F(ShellWatch, AMissingFolderEndsTheWatcherAndTheNextRootStartsOne)
{
    TCounter c;
    auto* n = new TbsShellChangeNotifier(nullptr);
    n->SetWatchSubTree(false);
    n->SetRoot(P("later"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    ASSERT_TRUE(PumpUntil([&] { return !n->Watching(); }));
    ::mkdir(P("later").c_str(), 0755);
    n->SetRoot(P("later"));
    ASSERT_TRUE(n->Watching());
    Touch(P("later/x"));
    ASSERT_TRUE(PumpUntil([&] { return c.Calls == 1; }));
    // The watched folder removed: one call, then the watcher ends.
    ::unlink(P("later/x").c_str());
    ASSERT_TRUE(PumpUntil([&] { return c.Calls == 2; }));
    ::rmdir(P("later").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !n->Watching(); }));
    EXPECT_EQ(c.Calls, 3);
    n->Free();
}

TEST_F(ShellWatch, StoppingEndsTheWatcherAndWhatItQueuedRunsNothing)
{
    TCounter c;
    auto* n = new TbsShellChangeNotifier(nullptr);
    n->SetWatchSubTree(false);
    n->SetRoot(P("media"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    Touch(P("media/x"));
    // The report is handed over while the UI thread does not pump; the stop drops it.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto start = std::chrono::steady_clock::now();
    n->Free();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    PumpFor(100);
    EXPECT_EQ(c.Calls, 0);
}

TEST_F(ShellWatch, ANotifierFreedInsideItsOwnCallEndsWithoutWaitingForItself)
{
    TCounter c;
    auto* n = new TbsShellChangeNotifier(nullptr);
    c.Inside = [&] {
        n->Free();
        n = nullptr;
    };
    n->SetWatchSubTree(false);
    n->SetRoot(P("media"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    Touch(P("media/x"));
    ASSERT_TRUE(PumpUntil([&] { return n == nullptr; }));
    Touch(P("media/y"));
    PumpFor(300);
    EXPECT_EQ(c.Calls, 1);
}

TEST_F(ShellWatch, AnOwnedNotifierGoesWithItsOwner)
{
    TCounter c;
    auto* owner = new TComponent(nullptr);
    auto* n = new TbsShellChangeNotifier(owner);
    n->SetWatchSubTree(false);
    n->SetRoot(P("media"));
    n->SetOnChange(TThreadMethod(&c, &TCounter::Change));
    ASSERT_TRUE(n->Watching());
    owner->Free();
    Touch(P("media/x"));
    PumpFor(200);
    EXPECT_EQ(c.Calls, 0);
}
