// Shared by the player's suites: a player with its libraries on the headless window system and SDL's dummy
// drivers, a recorder of what it reports, the log it writes, waits that pump the main thread until a
// condition holds, and small inputs made with the ffmpeg tool.
#pragma once

#include "HangDeadline.h"
#include "Exceptions.h"
#include "FFPlay.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "Headless.h"
#include "MyUtils.h"
#include "ThreadTicks.h"
#include "Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a player reported, in order, and on which thread.
class TPlayerRecorder : public TObject {
    DECLARE_CLASS(TPlayerRecorder, TObject)
public:
    void FileOpen(TObject*, int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth, int& AScreenHeight)
    {
        std::lock_guard<std::mutex> lock(FLock);
        ++Opens;
        Duration = ADuration;
        FrameWidth = AFrameWidth;
        FrameHeight = AFrameHeight;
        if (SetScreen) {
            AScreenWidth = ScreenWidth;
            AScreenHeight = ScreenHeight;
        }
    }
    void Position(TObject*, int64_t APTS)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            Positions.push_back(APTS);
            Threads.push_back(std::this_thread::get_id());
        }
        if (OnPosition)
            OnPosition(APTS);
    }
    void State(TObject*, TPlayState AState)
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            States.push_back(AState);
            Threads.push_back(std::this_thread::get_id());
        }
        if (OnState)
            OnState(AState);
    }

    std::vector<TPlayState> StatesSeen()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return States;
    }
    std::vector<int64_t> PositionsSeen()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return Positions;
    }
    std::vector<std::thread::id> ThreadsSeen()
    {
        std::lock_guard<std::mutex> lock(FLock);
        return Threads;
    }
    int Count(TPlayState AState)
    {
        std::lock_guard<std::mutex> lock(FLock);
        return static_cast<int>(std::count(States.begin(), States.end(), AState));
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(FLock);
        States.clear();
        Positions.clear();
        Threads.clear();
    }

    int Opens = 0;
    int64_t Duration = INT64_MIN;
    int FrameWidth = 0, FrameHeight = 0;
    bool SetScreen = false;
    int ScreenWidth = 0, ScreenHeight = 0;
    std::vector<TPlayState> States;
    std::vector<int64_t> Positions;
    std::vector<std::thread::id> Threads;
    // Run inside the handlers, after the recording.
    std::function<void(TPlayState)> OnState;
    std::function<void(int64_t)> OnPosition;

private:
    std::mutex FLock;
};

class TPlayerFixture : public ::testing::Test, public TObject {
protected:
    // Stops the player and drops its hook where a test's scope ends, so no picture reaches a hook object of
    // the test body after it is gone (the player itself lives until TearDown).
    struct TStopOnExit {
        TFFPlayer* Player;
        ~TStopOnExit()
        {
            Player->Stop(true);
            Player->OnHook = THookEvent();
        }
    };

    void SetUp() override
    {
        TPlatform::InitHeadless(false);
        ASSERT_TRUE(FFLoader.Load(PlayerLibraries)) << FFLoader.LastErrMsg();
        GetFFLogger()->SetTriggerEventInMainThread(false);
        GetFFLogger()->SetLogLevel(llInfo);
        GetFFLogger()->OnLog = TLogEvent(this, &TPlayerFixture::OnLog);
        Player = NewPlayer(Rec);
    }
    void TearDown() override
    {
        for (TFFPlayer* p : FPlayers)
            p->Free();
        FPlayers.clear();
        Dispatcher().ProcessPending();
        GetFFLogger()->OnLog = nullptr;
        GetFFLogger()->SetTriggerEventInMainThread(true);
        if (!FTempDir.empty())
            std::filesystem::remove_all(FTempDir);
        TPlatform::Shutdown();
    }

    TFFPlayer* NewPlayer(TPlayerRecorder& ARecorder)
    {
        auto* player = new TFFPlayer(nullptr);
        EXPECT_TRUE(player->LoadAVLib(""));
        player->OnFileOpen = TFileOpenEvent(&ARecorder, &TPlayerRecorder::FileOpen);
        player->OnPosition = TPositionEvent(&ARecorder, &TPlayerRecorder::Position);
        player->OnState = TPlayStateEvent(&ARecorder, &TPlayerRecorder::State);
        FPlayers.push_back(player);
        return player;
    }

    void FreePlayer(TFFPlayer* APlayer)
    {
        FPlayers.erase(std::remove(FPlayers.begin(), FPlayers.end(), APlayer), FPlayers.end());
        APlayer->Free();
    }

    void OnLog(TObject*, uint32_t, TLogLevel ALevel, const std::string& AText)
    {
        std::lock_guard<std::mutex> lock(FLogLock);
        FLog.push_back({ALevel, AText});
    }
    bool Logged(const std::string& APart, TLogLevel ALevel)
    {
        std::lock_guard<std::mutex> lock(FLogLock);
        for (const auto& [level, text] : FLog)
            if (level == ALevel && text.find(APart) != std::string::npos)
                return true;
        return false;
    }

    // The lines logged that hold APart, at any level.
    int LogCount(const std::string& APart)
    {
        std::lock_guard<std::mutex> lock(FLogLock);
        return static_cast<int>(std::count_if(FLog.begin(), FLog.end(), [&](const auto& AEntry) {
            return AEntry.second.find(APart) != std::string::npos;
        }));
    }

    static std::string Fixture(const std::string& AName) { return std::string(TEST_FIXTURES_DIR) + "/" + AName; }

    // A folder of this test's own, removed at the end.
    std::string TempDir()
    {
        if (FTempDir.empty()) {
            std::string pattern = std::filesystem::temp_directory_path().string() + "/player-XXXXXX";
            if (mkdtemp(pattern.data()))
                FTempDir = pattern;
        }
        return FTempDir;
    }
    // Runs the ffmpeg tool quietly with the given arguments; true on success.
    static bool RunFFmpeg(const std::string& AArguments)
    {
        return std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y " + AArguments).c_str()) == 0;
    }

    // Pumps the main thread (its dispatcher and window messages) until APred holds; false after ALimitMs.
    static bool WaitFor(const std::function<bool()>& APred, int ALimitMs = HangMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ALimitMs);
        while (!APred()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            PumpMessages();
            Dispatcher().WaitFor(APred, 10);
        }
        return true;
    }
    bool WaitState(TPlayState AState, int ACount = 1, int ALimitMs = HangMs)
    {
        return WaitFor([&] { return Rec.Count(AState) >= ACount; }, ALimitMs);
    }
    // The pictures the display took from the queue: shown, or dropped as too late.
    int64_t Handled()
    {
        const TPlayerStats s = Player->Stats();
        return s.PicturesShown + s.PicturesDropped;
    }
    // Opened paused: the first two pictures are handled (the first may come too late) and the playback
    // holds on the second.
    bool OpenPaused(const std::string& AFile)
    {
        if (!Player->Open(AFile, 0, true))
            return false;
        return WaitState(psPause) && WaitFor([&] { return Handled() >= 2; });
    }

    // Every thread the player started rests: at most a tick and a wakeup a second over two seconds ("" when it
    // does).
    std::string PlayerRestless()
    {
        return FStarted.Restless(2, [](const std::function<bool()>& APred, int AMs) { return WaitFor(APred, AMs); });
    }

    TFFPlayer* Player = nullptr;
    TPlayerRecorder Rec;

private:
    // The threads of the test before its players started any.
    TStartedThreads FStarted;
    std::vector<TFFPlayer*> FPlayers;
    std::mutex FLogLock;
    std::vector<std::pair<TLogLevel, std::string>> FLog;
    std::string FTempDir;
};
