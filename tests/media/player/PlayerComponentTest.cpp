// The player component playing the fixtures on SDL's dummy drivers: its defaults and libraries, opening
// and its failures, the states and their order, pause, step, seeks, the play time, stream switching,
// event delivery (threads, handler failures, calls from inside handlers) and stopping.
#include "PlayerTestSupport.h"

#include "FFPlayEngine.h"
#include "FFmpegEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using PlayerLifecycle = TPlayerFixture;

// A component in the designer (the state the component library sets while designing).
class TDesignedPlayer : public TFFPlayer {
public:
    using TFFPlayer::TFFPlayer;
    void Design() { IncludeState(csDesigning); }
};

TEST_F(PlayerLifecycle, DefaultsAndTheLibraries)
{
    EXPECT_EQ(Player->Version(), "2.3");
    EXPECT_EQ(Player->AudioVolume(), 128);
    EXPECT_EQ(Player->ShowAudio(), saWave);
    EXPECT_FALSE(Player->Mute());
    EXPECT_EQ(Player->framedrop(), 1);
    EXPECT_EQ(Player->rdftspeed(), 20);
    EXPECT_EQ(Player->decoder_reorder_pts(), -1);
    EXPECT_EQ(Player->error_concealment(), 3);
    EXPECT_EQ(Player->sws_flags(), 4);
    EXPECT_EQ(Player->seek_by_bytes(), -1);
    EXPECT_EQ(Player->start_time(), AV_NOPTS_VALUE);
    EXPECT_EQ(Player->PlayTime(), AV_NOPTS_VALUE);
    EXPECT_EQ(Player->RepeatType(), rtStop);
    EXPECT_EQ(Player->av_sync_type(), AV_SYNC_AUDIO_MASTER);
    EXPECT_TRUE(Player->TriggerEventInMainThread());
    EXPECT_EQ(Player->PlayState(), psPlay);
    EXPECT_TRUE(Player->Paused()) << "nothing open";
    EXPECT_EQ(Player->VideoStreamIndex(), -1);
    EXPECT_EQ(Player->CurrentPTS(), -1);
    Player->SetAudioVolume(200);
    EXPECT_EQ(Player->AudioVolume(), 128);
    EXPECT_TRUE(Player->AVLibLoaded());

    // Without SDL the player refuses to open; the libraries are loaded again on request.
    FFLoader.Unload(lbSDL);
    EXPECT_FALSE(Player->AVLibLoaded());
    EXPECT_FALSE(Player->Open(Fixture("clip2.avi"), 0, true));
    EXPECT_EQ(Player->LastErrMsg(), "libav or libsdl not loaded.");
    EXPECT_TRUE(Logged("libav or libsdl not loaded.", llError));
    ASSERT_TRUE(Player->LoadAVLib(""));

    auto* designed = new TDesignedPlayer(nullptr);
    designed->Design();
    EXPECT_TRUE(designed->LoadAVLib("/nowhere")) << "the designer loads nothing";
    designed->Free();
}

TEST_F(PlayerLifecycle, DefaultDriversLeaveTheEnvironmentAndNamedOnesSetIt)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
    EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    EXPECT_EQ(std::getenv("SDL_WINDOWID"), nullptr);
    Player->Stop(true);

    // A named driver goes into the environment before SDL starts; X11 without a display cannot start.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    Player->SetVideoDriver(vdGDI);
    EXPECT_FALSE(Player->Open(Fixture("clip2.avi"), 0, true));
    EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "x11");
    EXPECT_EQ(Player->LastErrMsg().rfind("Could not initialize SDL with ScreenHandle(0): ", 0), 0u) << Player->LastErrMsg();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (display)
        setenv("DISPLAY", saved.c_str(), 1);
    Player->SetVideoDriver(vdDefault);
    EXPECT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true)) << "SDL was left shut down";
}

TEST_F(PlayerLifecycle, ANameOfMoreThanAThousandCharactersOpens)
{
    std::string dir = TempDir();
    while (dir.size() < 1100)
        dir += "/" + std::string(100, 'd');
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/视频 clip a:b.avi";
    std::filesystem::copy_file(Fixture("clip2.avi"), file);
    ASSERT_TRUE(OpenPaused(file)) << Player->LastErrMsg();
    EXPECT_EQ(Player->FileName(), file);
    EXPECT_EQ(Rec.Duration, 2040000);
}

TEST_F(PlayerLifecycle, OpenedPausedItShowsTwoPicturesAndHolds)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    EXPECT_EQ(Rec.Opens, 1);
    EXPECT_EQ(Rec.Duration, 2040000);
    EXPECT_EQ(Rec.FrameWidth, 320);
    EXPECT_EQ(Rec.FrameHeight, 240);
    EXPECT_EQ(Rec.StatesSeen(), (std::vector<TPlayState>{psPlay, psPause}));
    EXPECT_TRUE(Player->Paused());
    EXPECT_EQ(Player->FileName(), Fixture("clip2.avi"));
    EXPECT_EQ(Player->VideoStreamIndex(), 0);
    EXPECT_EQ(Player->AudioStreamIndex(), 1);
    EXPECT_EQ(Player->SubtitleStreamIndex(), -1);
    EXPECT_EQ(Player->AVProbe()->StreamCount(), 2) << "the probe describes the open file";
    const TPlayerStats stats = Player->Stats();
    EXPECT_EQ(stats.PicturesQueued, 2);
    EXPECT_EQ(stats.PicturesShown + stats.PicturesDropped, 2);
    EXPECT_GE(stats.PicturesShown, 1);

    Player->Stop(true);
    EXPECT_EQ(Rec.StatesSeen().back(), psStop) << "the stop state is delivered before Stop returns";
    EXPECT_EQ(Player->PlayState(), psStop);
    EXPECT_TRUE(Player->Paused());
    EXPECT_EQ(Player->AVProbe()->StreamCount(), -1) << "the probe let go of the closed input";
}

TEST_F(PlayerLifecycle, OpenFailuresLeaveNothingRunning)
{
    struct TCase {
        const char* File;
        const char* Text;
    };
    const TCase cases[] = {
        {"nosuch.mp4", "No such file or directory"},
        {"empty.mp4", "Invalid data found when processing input"},
        {"text.mp4", "Invalid data found when processing input"},
        {"truncated.mp4", "Invalid data found when processing input"},
        {"subonly.mkv", "could not open codecs, no stream to play."},
    };
    for (const TCase& c : cases) {
        EXPECT_FALSE(Player->Open(Fixture(c.File), 0, false)) << c.File;
        EXPECT_EQ(Player->LastErrMsg(), Fixture(c.File) + ": " + c.Text);
        EXPECT_TRUE(Player->Paused()) << c.File;
    }
    EXPECT_TRUE(Rec.StatesSeen().empty()) << "no playback started";
    // SDL is free again: another player opens.
    TPlayerRecorder other;
    TFFPlayer* second = NewPlayer(other);
    EXPECT_TRUE(second->Open(Fixture("clip2.avi"), 0, true)) << second->LastErrMsg();
}

TEST_F(PlayerLifecycle, OnePlayerHoldsSDLAtATime)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    TPlayerRecorder other;
    TFFPlayer* second = NewPlayer(other);
    EXPECT_FALSE(second->Open(Fixture("clip2.avi"), 0, true));
    EXPECT_EQ(second->LastErrMsg(), "SDL is in use by another player.");
    EXPECT_EQ(Rec.Count(psStop), 0) << "the first plays on";
    Player->Stop(true);
    EXPECT_TRUE(second->Open(Fixture("clip2.avi"), 0, true)) << second->LastErrMsg();
}

TEST_F(PlayerLifecycle, AnOpenEndsThePlaybackBeforeAndPerOpenOptionsReset)
{
    Player->Setstart_time(500000);
    Player->SetPlayTime(9000000);
    Player->SetRepeatType(rtLoop);
    Player->SetVerticalFlip(true);
    Player->Setseek_by_bytes(0);
    Player->Setwanted_audio_stream(0);
    Player->SetAudioVolume(50);
    Player->SetMute(true);
    Player->SetDisableDisplay(true);
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true));
    EXPECT_TRUE(Player->DisableVideo()) << "no display means no video";
    ASSERT_TRUE(WaitState(psPlay));
    ASSERT_TRUE(Player->Open(Fixture("pcm.wav"), 0, true));
    ASSERT_TRUE(WaitState(psPlay, 2));
    const std::vector<TPlayState> states = Rec.StatesSeen();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[states.size() - 2], psStop) << "the first playback's stop comes before the second's start";
    EXPECT_EQ(states.back(), psPlay);

    EXPECT_EQ(Player->start_time(), AV_NOPTS_VALUE);
    EXPECT_EQ(Player->PlayTime(), AV_NOPTS_VALUE);
    EXPECT_EQ(Player->RepeatType(), rtStop);
    EXPECT_FALSE(Player->VerticalFlip());
    EXPECT_EQ(Player->wanted_audio_stream(), -1);
    EXPECT_EQ(Player->AudioVolume(), 50) << "kept";
    EXPECT_TRUE(Player->Mute()) << "kept";
}

TEST_F(PlayerLifecycle, FormatNamesAnInputFormatOrRaises)
{
    EXPECT_EQ(Player->Format(), "");
    Player->SetFormat("avi");
    EXPECT_EQ(Player->Format(), "avi");
    try {
        Player->SetFormat("nosuchformat");
        FAIL() << "an unknown format raises";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown input format: nosuchformat");
    }
    EXPECT_EQ(Player->Format(), "avi") << "the previous format stays";
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi"))) << "the forced format opens its files";
}

TEST_F(PlayerLifecycle, FilesWithoutPicturesReportTheirKind)
{
    ASSERT_TRUE(Player->Open(Fixture("pcm.wav"), 0, false));
    EXPECT_EQ(Rec.FrameWidth, -1);
    EXPECT_EQ(Rec.FrameHeight, -1);
    EXPECT_EQ(Rec.Duration, 3000000);
    EXPECT_EQ(Player->VideoStreamIndex(), -1);
    int64_t pts = 0;
    TBitmap* frame = Player->CurrentFrame(pts);
    EXPECT_EQ(pts, -1);
    EXPECT_EQ(frame->Width(), 0);
    Player->Stop(true);

    // A still picture: duration 0, no positions, no end.
    Rec.Clear();
    ASSERT_TRUE(Player->Open(Fixture("still.png"), 0, false)) << Player->LastErrMsg();
    EXPECT_EQ(Rec.Duration, 0);
    ASSERT_TRUE(WaitFor([&] { return Player->Stats().PicturesShown >= 1; }));
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(Rec.PositionsSeen().empty());
    EXPECT_EQ(Rec.Count(psEnd), 0);
}

TEST_F(PlayerLifecycle, DestroyingWhilePlayingStopsWithoutRunningHandlers)
{
    ASSERT_TRUE(Player->Open(Fixture("clip10.avi"), 0, false));
    ASSERT_TRUE(WaitFor([&] { return Rec.PositionsSeen().size() >= 3; }));
    const size_t states = Rec.StatesSeen().size();
    TPlayerRecorder other;
    FreePlayer(NewPlayer(other));   // nothing open: fine too
    FreePlayer(Player);
    Player = nullptr;
    EXPECT_EQ(Rec.StatesSeen().size(), states) << "no psStop handler ran during the destruction";
}

// ---- states and transport ----

using PlayerState = TPlayerFixture;

TEST_F(PlayerState, PauseResumeAndToggleRaiseTheirStatesOnlyWhenTheyChangeSomething)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip10.avi")));
    Player->Pause();
    Player->Resume();
    ASSERT_TRUE(WaitState(psResume));
    EXPECT_FALSE(Player->Paused());
    Player->Resume();
    Player->TogglePause();
    ASSERT_TRUE(WaitState(psPause, 2));
    EXPECT_TRUE(Player->Paused());
    Player->TogglePause();
    ASSERT_TRUE(WaitState(psResume, 2));
    EXPECT_EQ(Rec.StatesSeen(), (std::vector<TPlayState>{psPlay, psPause, psResume, psPause, psResume}));
}

TEST_F(PlayerState, StepsShowOnePictureEachAndRaiseStepOnce)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    for (int i = 0; i < 3; ++i) {
        const int64_t handled = Handled();
        Player->StepToNextFrame();
        ASSERT_TRUE(WaitFor([&] { return Handled() == handled + 1 && Player->Paused(); }));
    }
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Handled(), 5) << "three more pictures, then it holds";
    EXPECT_EQ(Rec.Count(psStep), 1);
    int64_t pts = 0;
    Player->CurrentFrame(pts);
    EXPECT_EQ(pts, 200000) << "0, 0.08 at the open, then 0.12, 0.16, 0.20";
}

TEST_F(PlayerState, AFileWithVideoReportsPositionsItsDurationAndTheEndOnce)
{
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitState(psEnd, 1));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Rec.Count(psEnd), 1);
    const std::vector<int64_t> positions = Rec.PositionsSeen();
    ASSERT_GE(positions.size(), 10u);
    EXPECT_EQ(positions.back(), 2040000) << "the final position is the duration";
    for (size_t i = 1; i + 1 < positions.size(); ++i)
        EXPECT_GT(std::llabs(positions[i] - positions[i - 1]), 10000) << i;
}

// The last twelve values, for a failure's message.
template <typename T> std::string LastOnes(const std::vector<T>& V)
{
    std::string text;
    for (size_t i = V.size() > 12 ? V.size() - 12 : 0; i < V.size(); ++i)
        text += (text.empty() ? "" : " ") + std::to_string(int64_t(V[i]));
    return text;
}

// A 6 s H.264 picture without sound, handled as the main window does (at the end: back to 0 and hold): the
// end comes once, after every picture was handled, with the duration as the last position before it.
TEST_F(PlayerState, AFileWithoutAudioEndsOnceAtItsDurationAfterItsLastPicture)
{
    const std::string file = TempDir() + "/noaudio.mp4";
    ASSERT_TRUE(RunFFmpeg("-f lavfi -i testsrc=size=320x240:rate=25 -t 6 -c:v libx264 -pix_fmt yuv420p '" + file + "'"));
    int64_t handledAtEnd = -1;
    int64_t positionAtEnd = -1;
    Rec.OnState = [&](TPlayState AState) {
        if (AState != psEnd)
            return;
        if (handledAtEnd < 0) {
            handledAtEnd = Handled() + Player->Stats().PicturesSkipped;
            positionAtEnd = Rec.PositionsSeen().back();
        }
        Player->Pause();
        Player->Seek(static_cast<int64_t>(0), TSeekFlags{sfAny});
    };
    ASSERT_TRUE(Player->Open(file, 0, false));
    // Generous limits: a loaded machine plays the 6 s slower, and only the order of things is checked.
    ASSERT_TRUE(WaitState(psEnd, 1));
    ASSERT_TRUE(WaitFor([&] { return Player->Paused() && Rec.PositionsSeen().back() <= 40000; }))
        << "paused " << Player->Paused() << ", positions " << LastOnes(Rec.PositionsSeen()) << ", states "
        << LastOnes(Rec.StatesSeen());
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(Rec.Count(psEnd), 1);
    EXPECT_EQ(handledAtEnd, 150) << "every picture shown, dropped or skipped before the end";
    EXPECT_EQ(positionAtEnd, 6000000) << "the end comes at the duration";
}

TEST_F(PlayerState, AFileWithoutVideoReportsTheEndOnce)
{
    ASSERT_TRUE(Player->Open(Fixture("pcm.wav"), 0, false));
    ASSERT_TRUE(WaitState(psEnd, 1));
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Rec.Count(psEnd), 1) << "once per end, not at every refresh";
    EXPECT_EQ(Rec.PositionsSeen().back(), 3000000);
    // After a seek it can end again.
    Player->Seek(static_cast<int64_t>(2800000), TSeekFlags{}, true);
    ASSERT_TRUE(WaitState(psEnd, 2));
}

// A transport stream whose program table declares a video stream that carries no packet, played without
// its sound (as where no sound device opens): the seek has only the empty video to go by and fails. Handled
// as the main window does (at the end: pause and back to 0), the failed rewind used to read to the end
// again and announce it again, some eighty times a second without end. The failed seek leaves the
// playback at its end: the end comes once, the failure is logged once, and the end of the file too.
TEST_F(PlayerState, ARewindThatFailsAtTheEndLeavesThePlaybackThereAtRest)
{
    Rec.OnState = [&](TPlayState AState) {
        if (AState != psEnd)
            return;
        Player->Pause();
        Player->Seek(static_cast<int64_t>(0), TSeekFlags{sfAny});
    };
    Player->SetDisableAudio(true);
    ASSERT_TRUE(Player->Open(Fixture("streams/ts_no_video.ts"), 0, false));
    ASSERT_TRUE(WaitState(psEnd, 1));
    ASSERT_TRUE(WaitFor([&] { return LogCount("error while seeking") > 0; }));
    EXPECT_TRUE(Player->Paused());
    EXPECT_FALSE(Player->Seeking()) << "a seek that failed is over";
    // A waiting seek is made by the read thread after the rewind: it fails alike and returns, and nothing of
    // the rewind's is under way any more.
    Player->Seek(static_cast<int64_t>(500000), TSeekFlags{}, true);
    EXPECT_EQ(LogCount("error while seeking"), 2);
    EXPECT_EQ(LogCount("reach end of file"), 1);
    EXPECT_EQ(Rec.Count(psEnd), 1);
    EXPECT_EQ(Rec.Count(psResume), 0);
    EXPECT_TRUE(Player->Paused());
}

// Files cut short with noise after the cut, as an interrupted download or copy leaves them (the MP4's index
// still tells the whole length: its last pictures and sound lie in the noise and past the file's end; their
// pictures only give the decoder's errors, also while it drains at the end): played to their end, and after a
// seek to their end, the end comes once each time and every thread of the player rests.
TEST_F(PlayerState, AFileWhoseEndIsDamagedEndsOnceAndEveryThreadRests)
{
    for (const char* file :
         {"rest/damaged_end.mp4", "rest/damaged_end.mkv", "rest/damaged_end.avi", "rest/damaged_end.ts"}) {
        SCOPED_TRACE(file);
        Rec.Clear();
        ASSERT_TRUE(Player->Open(Fixture(file), 0, false)) << Player->LastErrMsg();
        ASSERT_TRUE(WaitState(psEnd, 1));
        ASSERT_EQ(PlayerRestless(), "") << "at its end";
        EXPECT_EQ(Rec.Count(psEnd), 1);
        Player->Seek(Rec.Duration, TSeekFlags{}, true);
        ASSERT_TRUE(WaitState(psEnd, 2));
        ASSERT_EQ(PlayerRestless(), "") << "after a seek to its end";
        EXPECT_EQ(Rec.Count(psEnd), 2);
        Player->Stop(true);
    }
}

// A long piece of music with its cover (more sound than the queues hold), opened paused and paused while it
// plays: with the cover taken and the queues full, nothing is read or decoded until the playback goes on, and
// every thread of the player rests (the read thread waits, rather than looking at its full queues again and
// again while the video decoder waits for a picture no reading brings).
TEST_F(PlayerState, ALongPieceOfMusicWithItsCoverRestsPaused)
{
    const std::string file = TempDir() + "/long.flac";
    ASSERT_TRUE(RunFFmpeg("-f lavfi -i anoisesrc=d=150:c=white:r=44100 -f lavfi -i testsrc2=size=64x64:d=1 "
                          "-map 0 -map 1 -frames:v 1 -ac 2 -c:a flac -c:v png -disposition:v attached_pic '" +
                          file + "'"));
    ASSERT_TRUE(Player->Open(file, 0, true)) << Player->LastErrMsg();
    ASSERT_TRUE(WaitFor([&] { return Player->Stats().PicturesQueued == 1; }));
    EXPECT_EQ(PlayerRestless(), "") << "opened paused";
    Player->Resume();
    ASSERT_TRUE(WaitFor([&] { return !Rec.PositionsSeen().empty() && Rec.PositionsSeen().back() > 500000; }));
    Player->Pause();
    EXPECT_EQ(PlayerRestless(), "") << "paused";
}

// The steps of the end the engine's threads made, one of them held at its first time until another step was
// made: the order of the threads a test asks for.
struct TEndOrder {
    std::mutex Lock;
    std::condition_variable Changed;
    FFPlay::TEndStep Hold{}, Until{};
    int Seen[4] = {};
    bool Released = false;

    static TEndOrder& Current()
    {
        static TEndOrder order;
        return order;
    }
    static void OnStep(FFPlay::TVideoState*, FFPlay::TEndStep AStep)
    {
        TEndOrder& o = Current();
        std::unique_lock<std::mutex> lock(o.Lock);
        const int seen = ++o.Seen[static_cast<int>(AStep)];
        o.Changed.notify_all();
        if (AStep == o.Hold && seen == 1)
            o.Changed.wait_for(lock, std::chrono::milliseconds(HangMs),
                               [&] { return o.Released || o.Seen[static_cast<int>(o.Until)] > 0; });
    }
    int Count(FFPlay::TEndStep AStep)
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Seen[static_cast<int>(AStep)];
    }
    void Start(FFPlay::TEndStep AHold, FFPlay::TEndStep AUntil)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Hold = AHold;
        Until = AUntil;
        std::fill(std::begin(Seen), std::end(Seen), 0);
        Released = false;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Released = true;
        Changed.notify_all();
    }
};

// The end of a file whose video carries nothing (a transport stream whose program table declares a video
// stream without a packet), without sound, playing and opened paused, with one thread of the end held until
// another has made its step: the decoder takes the end mark only once the read thread rests, the read thread
// rests only once the decoder has drained, the read thread publishes the input's end only after the decoder
// drained (the refresh the decoder armed finds the end still to come), the decoder publishes its drain only
// once the read thread rests. Each time the end comes once, and one end
// mark was passed (it used to go back and forth every 10 ms, and the end was lost when the decoder took the
// mark later than 10 ms after it was queued).
TEST_F(PlayerState, TheEndOfAFileWithoutPicturesComesOnceWhateverOrderItsThreadsRunIn)
{
    using FFPlay::TEndStep;
    const struct {
        TEndStep Hold, Until;
    } orders[] = {{TEndStep::MarkTaken, TEndStep::ReadRests},
                  {TEndStep::ReadRests, TEndStep::VideoDrained},
                  {TEndStep::MarkQueued, TEndStep::VideoDrained},
                  {TEndStep::VideoDrained, TEndStep::ReadRests}};
    TEndOrder& order = TEndOrder::Current();
    FFPlay::TEngine::EndStepHook = &TEndOrder::OnStep;
    struct TUnhook {
        ~TUnhook()
        {
            TEndOrder::Current().Release();
            FFPlay::TEngine::EndStepHook = nullptr;
        }
    } unhook;
    Player->SetDisableAudio(true);
    for (const auto& o : orders) {
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(testing::Message() << "held " << int(o.Hold) << " until " << int(o.Until)
                                            << (paused ? ", opened paused" : ", playing"));
            Rec.Clear();
            order.Start(o.Hold, o.Until);
            ASSERT_TRUE(Player->Open(Fixture("streams/ts_no_video.ts"), 0, paused));
            ASSERT_TRUE(WaitState(psEnd, 1)) << "steps: queued " << order.Count(TEndStep::MarkQueued) << ", rests "
                                             << order.Count(TEndStep::ReadRests) << ", taken "
                                             << order.Count(TEndStep::MarkTaken) << ", drained "
                                             << order.Count(TEndStep::VideoDrained);
            EXPECT_GE(order.Count(o.Until), 1) << "the step waited for was made";
            WaitFor([] { return false; }, 300);
            EXPECT_EQ(Rec.Count(psEnd), 1);
            EXPECT_EQ(order.Count(TEndStep::MarkQueued), 1);
            EXPECT_EQ(order.Count(TEndStep::MarkTaken), 1) << "one end mark, taken once";
            EXPECT_EQ(order.Count(TEndStep::VideoDrained), 1);
            order.Release();
            Player->Stop(true);
        }
    }
    Player->SetDisableAudio(false);
}

TEST_F(PlayerState, APlayTimeStopsOrLoops)
{
    Player->SetPlayTime(600000);
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitState(psStop, 1)) << "rtStop ends the playback on its own";
    // The first position past the play time is the last one (a loaded machine may make it late, not more).
    const std::vector<int64_t> positions = Rec.PositionsSeen();
    EXPECT_GE(positions.back(), 600000);
    EXPECT_EQ(std::count_if(positions.begin(), positions.end(), [](int64_t p) { return p >= 600000; }), 1);
    EXPECT_EQ(Player->PlayTime(), AV_NOPTS_VALUE) << "per open";
    Player->Stop(true);

    Rec.Clear();
    Player->SetPlayTime(600000);
    Player->SetRepeatType(rtLoop);
    ASSERT_TRUE(Player->Open(Fixture("clip10.avi"), 0, false));
    // Past the play time it returns to the start, again and again.
    int loops = 0;
    int64_t last = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (int64_t p : Rec.PositionsSeen()) {
            if (p < last - 300000)
                ++loops;
            last = p;
        }
        Rec.Clear();
        return loops >= 2;
    }));
    EXPECT_LT(last, 1500000);
}

// ---- seeks ----

using PlayerSeekPlayback = TPlayerFixture;

TEST_F(PlayerSeekPlayback, AWaitingSeekShowsItsTargetWhilePaused)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    Player->Seek(static_cast<int64_t>(1000000), TSeekFlags{}, true);
    int64_t pts = 0;
    Player->CurrentFrame(pts);
    EXPECT_EQ(pts, 1000000);
    EXPECT_TRUE(Player->Paused());
    EXPECT_FALSE(Player->Seeking());
    // A relative seek forward lands after the current place (on the next key picture).
    Player->Seek(0.5, TSeekFlags{}, true);
    Player->CurrentFrame(pts);
    EXPECT_GT(pts, 1000000);
    EXPECT_LE(pts, 2040000);
    // Back by 0.9 s from there lands before it.
    const int64_t there = pts;
    Player->Seek(-0.9, TSeekFlags{}, true);
    Player->CurrentFrame(pts);
    EXPECT_LT(pts, there);
    // Back to the start: the first picture's time stamp 0 is its own (not the running clock's).
    Player->Seek(static_cast<int64_t>(0), TSeekFlags{}, true);
    Player->CurrentFrame(pts);
    EXPECT_EQ(pts, 0);
}

TEST_F(PlayerSeekPlayback, PastTheEndGivesTheDurationThenTheEnd)
{
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitState(psPlay));
    Player->Seek(static_cast<int64_t>(60000000), TSeekFlags{}, true);
    ASSERT_TRUE(WaitState(psEnd, 1));
    EXPECT_TRUE(WaitFor([&] { return Rec.PositionsSeen().back() == 2040000; })) << "the duration, and no further";
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Rec.PositionsSeen().back(), 2040000);
}

// A step asked for while a paused seek is being made, stepping: the seek's picture comes, then the step
// shows the one after it and the playback pauses there. The frame hook holds the decoder at the seek's
// picture (1 s, a key picture) until the step has been asked for.
TEST_F(PlayerSeekPlayback, AStepAskedForDuringAPausedSeekShowsThePictureAfterTheSeeks)
{
    std::mutex lock;
    std::condition_variable changed;
    bool held = false, released = false;
    struct THook : TObject {
        std::function<void(int64_t)> Fn;
        void Call(TObject*, TBitmap*, int64_t APTS) { Fn(APTS); }
    } hook;
    hook.Fn = [&](int64_t APTS) {
        if (APTS != 1000000)
            return;
        std::unique_lock<std::mutex> guard(lock);
        held = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::milliseconds(HangMs), [&] { return released; });
    };
    auto release = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            released = true;
        }
        changed.notify_all();
    };
    Player->SetHook(true);
    Player->OnHook = THookEvent(&hook, &THook::Call);
    TStopOnExit stop{Player};
    struct TReleaseOnExit {
        std::function<void()> Release;
        ~TReleaseOnExit() { Release(); }
    } releaseOnExit{release};

    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    const int64_t opened = Handled();
    Player->StepToNextFrame();
    ASSERT_TRUE(WaitFor([&] { return Handled() > opened && Player->Paused(); }));
    Player->Seek(static_cast<int64_t>(1000000), TSeekFlags{}, false);
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::milliseconds(HangMs), [&] { return held; }));
    }
    Player->StepToNextFrame();
    release();
    int64_t pts = 0;
    EXPECT_TRUE(WaitFor([&] {
        Player->CurrentFrame(pts);
        return pts == 1040000 && Player->Paused();
    })) << "the picture on screen is at " << pts << (Player->Paused() ? ", paused" : ", playing");
}

// Waiting seeks to odd places return, the seek over and the pause kept: past the end (the last picture),
// bytes past the end, back to the start at any picture, in a file without pictures and in a still picture.
TEST_F(PlayerSeekPlayback, WaitingSeeksAlwaysReturn)
{
    struct TCase {
        const char* File;
        int64_t Pos;
        TSeekFlags Flags;
        int64_t Shows; // the time of the picture the capture gives after the seek; INT64_MIN: any
    };
    const TCase cases[] = {
        {"clip2.avi", 100000000, TSeekFlags{}, 1960000},
        {"clip2.avi", 1LL << 40, TSeekFlags{sfByte}, INT64_MIN},
        {"clip2.avi", 0, TSeekFlags{sfAny, sfBackward}, INT64_MIN},
        {"pcm.wav", 1000000, TSeekFlags{}, -1},
        {"still.png", 1000000, TSeekFlags{}, INT64_MIN},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Player->Open(Fixture(c.File), 0, true)) << c.File;
        Player->Seek(c.Pos, c.Flags, true);
        EXPECT_FALSE(Player->Seeking()) << c.File << " at " << c.Pos;
        Player->Seek(c.Pos, c.Flags, true);
        EXPECT_FALSE(Player->Seeking()) << c.File << " at " << c.Pos;
        EXPECT_TRUE(Player->Paused()) << c.File << " at " << c.Pos;
        int64_t pts = 0;
        Player->CurrentFrame(pts);
        if (c.Shows != INT64_MIN) {
            EXPECT_EQ(pts, c.Shows) << c.File << " at " << c.Pos;
        }
        Player->Stop(true);
    }
}

// ---- streams ----

using PlayerStream = TPlayerFixture;

TEST_F(PlayerStream, SwitchingChecksTheStreamAndKeepsThePlayingOneOnFailure)
{
    ASSERT_TRUE(OpenPaused(Fixture("many.mkv")));
    EXPECT_EQ(Player->VideoStreamIndex(), 0);
    EXPECT_EQ(Player->AudioStreamIndex(), 1);
    struct TCase {
        const char* Name;
        std::function<void()> Write;
        const char* Error;
    };
    const TCase cases[] = {
        {"audio out of range", [&] { Player->SetAudioStreamIndex(99); }, "the stream index is not valid."},
        {"video to -1", [&] { Player->SetVideoStreamIndex(-1); }, "the stream index is not valid."},
        {"video to an audio stream", [&] { Player->SetVideoStreamIndex(3); }, "the stream type is not matched."},
        {"audio to the video stream", [&] { Player->SetAudioStreamIndex(0); }, "the stream type is not matched."},
    };
    for (const TCase& c : cases) {
        c.Write();
        EXPECT_EQ(Player->LastErrMsg(), c.Error) << c.Name;
        EXPECT_TRUE(Logged(c.Error, llError)) << c.Name;
        EXPECT_EQ(Player->VideoStreamIndex(), 0) << c.Name;
        EXPECT_EQ(Player->AudioStreamIndex(), 1) << c.Name;
    }
    Player->SetSubtitleStreamIndex(-1);
    EXPECT_EQ(Player->SubtitleStreamIndex(), -1) << "subtitles off: nothing to do";

    // Every audio stream in turn while playing.
    Player->Resume();
    for (int index = 2; index <= 24; ++index) {
        Player->SetAudioStreamIndex(index);
        EXPECT_EQ(Player->AudioStreamIndex(), index);
    }
    Player->SetAudioStreamIndex(1);
    EXPECT_EQ(Player->AudioStreamIndex(), 1);
    ASSERT_TRUE(WaitState(psEnd, 1));
}

TEST_F(PlayerStream, WantedStreamsCountWithinTheirType)
{
    Player->Setwanted_audio_stream(5);
    ASSERT_TRUE(OpenPaused(Fixture("many.mkv")));
    EXPECT_EQ(Player->AudioStreamIndex(), 6) << "the sixth audio stream follows the video";
    Player->Stop(true);
    Player->SetAudioStreamIndex(3);
    EXPECT_EQ(Player->AudioStreamIndex(), -1) << "a write without playback is not kept";
    Player->Setwanted_audio_stream(40);
    ASSERT_TRUE(OpenPaused(Fixture("many.mkv")));
    EXPECT_EQ(Player->AudioStreamIndex(), -1) << "no such stream: none of that type";
}

// ---- event delivery ----

using PlayerEvents = TPlayerFixture;

TEST_F(PlayerEvents, HandlersRunOnTheMainThreadOrOnTheEventThread)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    for (std::thread::id id : Rec.ThreadsSeen())
        EXPECT_EQ(id, std::this_thread::get_id());
    Player->Stop(true);

    Rec.Clear();
    Player->SetTriggerEventInMainThread(false);
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    // The event thread may still be delivering: the recorder is read under its lock.
    const std::vector<std::thread::id> threads = Rec.ThreadsSeen();
    ASSERT_FALSE(threads.empty());
    for (std::thread::id id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(PlayerEvents, AHandlerThatRaisesIsLoggedAndDeliveryGoesOn)
{
    Rec.OnState = [](TPlayState AState) {
        if (AState == psPause)
            throw Exception("handler failed");
    };
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    // Logged by the event thread once the handler's exception has come back to it.
    EXPECT_TRUE(WaitFor([&] { return Logged("Error occurs OnState: handler failed", llError); }));
    Player->Resume();
    ASSERT_TRUE(WaitState(psResume));
    Player->Stop(true);
    EXPECT_EQ(Rec.StatesSeen().back(), psStop);
}

TEST_F(PlayerEvents, StopOpenAndSeekInsideHandlersDoNotDeadlock)
{
    // At the end the handler rewinds with a waiting seek; at the next pause it stops and opens again.
    std::atomic<int> phase{0};
    Rec.OnState = [&](TPlayState AState) {
        if (AState == psEnd && phase == 0) {
            phase = 1;
            Player->Seek(static_cast<int64_t>(0), TSeekFlags{sfAny}, true);
            Player->Pause();
        } else if (AState == psPause && phase == 1) {
            phase = 2;
            Player->Stop(true);
            EXPECT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true));
        }
    };
    Rec.OnPosition = [&](int64_t) {
        if (phase == 2) {
            phase = 3;
            Player->Seek(static_cast<int64_t>(500000), TSeekFlags{}, true);
        }
    };
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    ASSERT_TRUE(WaitFor([&] { return phase == 3; }));
    ASSERT_TRUE(WaitState(psPause, 2));
    const std::vector<TPlayState> states = Rec.StatesSeen();
    // play, end, pause (handler stops and opens: stop, play), pause of the new open. A state still queued
    // when the next one comes is replaced by it (the latest state wins), so of the stop and the play that
    // the handler's calls bring about, a loaded machine may deliver only the pause after them.
    const std::vector<TPlayState> first{psPlay, psEnd, psPause};
    ASSERT_GE(states.size(), first.size() + 1);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), states.begin()));
    std::vector<TPlayState> rest(states.begin() + first.size(), states.end());
    const auto pause = std::find(rest.begin(), rest.end(), psPause);
    ASSERT_NE(pause, rest.end());
    rest.erase(pause + 1, rest.end());
    const std::vector<std::vector<TPlayState>> delivered{
        {psStop, psPlay, psPause}, {psStop, psPause}, {psPlay, psPause}, {psPause}};
    EXPECT_NE(std::find(delivered.begin(), delivered.end(), rest), delivered.end())
        << rest.size() << " states up to the new open's pause";
}

// An Open's stop serves the main thread while it waits; a handler that opens another file meanwhile (a
// click on another row) wins: the newer playback keeps SDL, its input and its pictures, the overtaken Open
// says so, and the newer playback stops as any other.
TEST_F(PlayerEvents, AnOpenMadeByAHandlerDuringAStopKeepsPlaying)
{
    ASSERT_TRUE(OpenPaused(Fixture("clip2.avi")));
    const std::string newer = Fixture("clip2.mp4");
    bool reopened = false;
    Rec.OnState = [&](TPlayState AState) {
        if (AState == psStop && !reopened) {
            reopened = true;
            EXPECT_TRUE(Player->Open(newer, 0, true)) << Player->LastErrMsg();
        }
    };
    EXPECT_FALSE(Player->Open(Fixture("clip2.avi"), 0, true));
    EXPECT_EQ(Player->LastErrMsg(), "A newer Open replaced this one.");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(Player->FileName(), newer);
    ASSERT_TRUE(WaitState(psPause, 2)) << "the newer playback shows its pictures and pauses";
    // The pause comes with the second picture queued; the play thread shows the pictures when due.
    EXPECT_TRUE(WaitFor([&] { return Player->Stats().PicturesShown >= 1; }));
    EXPECT_EQ(Player->AVProbe()->StreamCount(), 2) << "the probe describes the newer file";
    Player->Stop(true);
    EXPECT_EQ(Rec.StatesSeen().back(), psStop);
    EXPECT_EQ(Rec.Count(psStop), 2);
}

// ---- stopping ----

using PlayerStopping = TPlayerFixture;

TEST_F(PlayerStopping, StopWithoutPlaybackReturnsAtOnce)
{
    const auto start = std::chrono::steady_clock::now();
    Player->Stop(true);
    Player->Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(Rec.StatesSeen().empty());
}

// A FIFO fed by a writer thread: AStall bytes, then nothing until the end of the test.
class TFifoWriter {
public:
    TFifoWriter(const std::string& APath, const std::string& ASource, size_t ABytes) : FPath(APath)
    {
        mkfifo(APath.c_str(), 0600);
        FThread = std::thread([=, this] {
            const int fd = open(APath.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            std::vector<char> data(ABytes);
            const int in = open(ASource.c_str(), O_RDONLY);
            const ssize_t n = in >= 0 ? read(in, data.data(), data.size()) : 0;
            if (in >= 0)
                close(in);
            for (ssize_t done = 0; n > 0 && done < n && !FQuit;) {
                const ssize_t w = write(fd, data.data() + done, static_cast<size_t>(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
            while (!FQuit)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(fd);
        });
    }
    ~TFifoWriter()
    {
        FQuit = true;
        // A writer still waiting for its reader is let go.
        const int fd = open(FPath.c_str(), O_RDONLY | O_NONBLOCK);
        FThread.join();
        if (fd >= 0)
            close(fd);
    }

private:
    std::string FPath;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

TEST_F(PlayerStopping, AStalledInputStopsWithinThreeSeconds)
{
    const std::string fifo = TempDir() + "/stall";
    TFifoWriter writer(fifo, Fixture("long.avi"), 300000);
    ASSERT_TRUE(Player->Open(fifo, 0, false)) << Player->LastErrMsg();
    WaitFor([] { return false; }, 1000);
    const auto start = std::chrono::steady_clock::now();
    Player->Stop(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(Rec.StatesSeen().back(), psStop);
}

TEST_F(PlayerStopping, AStopEndsAnOpenThatWaitsForData)
{
    const std::string fifo = TempDir() + "/silent";
    TFifoWriter writer(fifo, Fixture("long.avi"), 0);
    // A stop from a timer while Open waits for the input.
    std::thread timer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Dispatcher().Post([this] { Player->Stop(true); });
    });
    EXPECT_FALSE(Player->Open(fifo, 0, false));
    timer.join();
    EXPECT_EQ(Player->LastErrMsg(), fifo + ": Immediate exit requested");
    // SDL was released: the player opens again.
    EXPECT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true)) << Player->LastErrMsg();
}

// A stop made while Open still waits for the opening (a handler's, served by that wait) after the read thread
// has already read a small file to its end and rests there: the resting thread sees the stop, the stop and
// the Open return, and the player opens again.
TEST_F(PlayerStopping, AStopDuringTheOpeningReachesAReadThreadRestingAtTheEnd)
{
    // Settles the stop event as a finished playback leaves it: the Open below serves the posted stop only
    // in its wait for the opening.
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true));
    Player->Stop(true);
    static std::atomic<int> rests{0};
    rests = 0;
    FFPlay::TEngine::EndStepHook = [](FFPlay::TVideoState*, FFPlay::TEndStep AStep) {
        if (AStep == FFPlay::TEndStep::ReadRests)
            ++rests;
    };
    struct TUnhook {
        ~TUnhook() { FFPlay::TEngine::EndStepHook = nullptr; }
    } unhook;
    bool rested = false;
    Dispatcher().Post([&] {
        rested = WaitFor([] { return rests > 0; });
        Player->Stop(true);
    });
    const std::string file = Fixture("streams/ts_no_video.ts");
    EXPECT_FALSE(Player->Open(file, 0, true));
    EXPECT_TRUE(rested) << "the read thread rested at the end before the stop";
    EXPECT_EQ(Player->LastErrMsg(), file + ": Immediate exit requested");
    FFPlay::TEngine::EndStepHook = nullptr;
    EXPECT_TRUE(Player->Open(Fixture("clip2.avi"), 0, true)) << Player->LastErrMsg();
}

int CountEntries(const char* AFolder)
{
    int n = 0;
    if (DIR* dir = opendir(AFolder)) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

TEST_F(PlayerStopping, RepeatedOpenAndStopLeaveNoThreadOrDescriptor)
{
    // Settle what the first open makes once (SDL's and the libraries' own).
    ASSERT_TRUE(Player->Open(Fixture("clip2.avi"), 0, false));
    Player->Stop(true);
    const int threads = CountEntries("/proc/self/task");
    const int descriptors = CountEntries("/proc/self/fd");
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(Player->Open(Fixture(i % 3 == 0 ? "pcm.wav" : "clip2.avi"), 0, i % 2 == 0)) << i;
        if (i % 4 == 0)
            WaitFor([&] { return Player->Stats().PicturesShown > 0 || i % 3 == 0; }, 2000);
        Player->Stop(true);
    }
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
    // Every playback announces its stop. Its play state may be replaced in the event ring by the stop
    // that follows before the event thread takes it (a busy machine), so it is counted at most once.
    EXPECT_EQ(Rec.Count(psStop), 61);
    EXPECT_LE(Rec.Count(psPlay), 61);
    EXPECT_GE(Rec.Count(psPlay), 1);
}

}  // namespace
