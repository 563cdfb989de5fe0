// The player's engine without a playback: packet queues, the event ring, the clocks and the display time,
// the audio stretch, seek requests, the room test, the stop's forced end, the display geometry and the
// subtitle colours and blending.
#include "FFPlay.h"
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFmpegLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace FFPlay;

namespace {

// Shared base of the queue, clock and stretch tests: it gets the FFmpeg libraries loaded before a
// test body runs. The event ring, seek, geometry and subtitle tests do without it.
class PlayerEngine : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no ff:: call there runs after a
    // failed load. Derived fixtures and some tests call SetUp again in mid-test to go back to
    // known values.
    void SetUp() override { ASSERT_TRUE(FFLoader.Load(PlayerLibraries)) << FFLoader.LastErrMsg(); }

    // The caller owns the returned packet and frees it with av_packet_free. The payload is left
    // uninitialised, so tests may compare sizes but not contents. EXPECT is used because ASSERT
    // needs a function that returns void.
    static AVPacket* Packet(int ASize)
    {
        AVPacket* pkt = ff::av_packet_alloc();
        EXPECT_EQ(ff::av_new_packet(pkt, ASize), 0);
        return pkt;
    }
};

// ---- packet queues ----

using PlayerQueue = PlayerEngine;

TEST_F(PlayerQueue, CountsPacketsAndNodesAndTakesTheData)
{
    TPacketQueue q;
    InitPacketQueue(q);
    // The flush and end marks travel in the same queue as the data. With the three packets between
    // them that makes five nodes, and 60 payload bytes plus five times PacketNodeSize.
    PutFlushPacket(q);
    for (int size : {10, 20, 30}) {
        AVPacket* pkt = Packet(size);
        ASSERT_EQ(PutPacket(q, pkt), 0);
        EXPECT_EQ(pkt->data, nullptr) << "the queue took the packet's data";
        EXPECT_EQ(pkt->size, 0);
        // PutPacket moves the payload out but leaves the AVPacket itself with the caller, who
        // still has to free it.
        ff::av_packet_free(&pkt);
    }
    PutEndPacket(q);
    EXPECT_EQ(QueueFill(q).Packets, 5);
    EXPECT_EQ(QueueFill(q).Size, 10 + 20 + 30 + 5 * PacketNodeSize) << "the marks count their nodes";

    AVPacket* out = ff::av_packet_alloc();
    // Starts as a kind other than the expected first one, so the flush check passes only if
    // GetPacket really writes the kind.
    TPacketKind kind = pkData;
    ASSERT_EQ(GetPacket(q, out, false, kind), 1);
    EXPECT_EQ(kind, pkFlush) << "first in, first out";
    for (int size : {10, 20, 30}) {
        ASSERT_EQ(GetPacket(q, out, false, kind), 1);
        EXPECT_EQ(kind, pkData);
        EXPECT_EQ(out->size, size);
        // The payload now belongs to out. It has to be released before out is filled again, or the
        // buffer would leak.
        ff::av_packet_unref(out);
    }
    ASSERT_EQ(GetPacket(q, out, false, kind), 1);
    EXPECT_EQ(kind, pkEnd);
    EXPECT_EQ(QueueFill(q).Packets, 0);
    EXPECT_EQ(QueueFill(q).Size, 0);
    // GetPacket has three results: 1 for an entry taken, 0 for an empty queue when not blocking,
    // and -1 after an abort.
    EXPECT_EQ(GetPacket(q, out, false, kind), 0) << "an empty queue without blocking";
    ff::av_packet_free(&out);
    FreePacketQueue(q);
}

TEST_F(PlayerQueue, AnEndMarkWaitsForTheQueueToEmpty)
{
    // The read thread offers an end mark on every round at the end of the input; a paused decoder takes
    // none of them, so one must stay queued, not one per round.
    TPacketQueue q;
    InitPacketQueue(q);
    AVPacket* pkt = Packet(16);
    ASSERT_EQ(PutPacket(q, pkt), 0);
    EXPECT_FALSE(PutEndPacketIfEmpty(q)) << "a data packet still waits";
    EXPECT_EQ(QueueFill(q).Packets, 1);

    AVPacket* out = ff::av_packet_alloc();
    // Preset to the end mark so that the pkData check below proves the kind was written.
    TPacketKind kind = pkEnd;
    ASSERT_EQ(GetPacket(q, out, false, kind), 1);
    EXPECT_EQ(kind, pkData);
    ff::av_packet_unref(out);
    EXPECT_TRUE(PutEndPacketIfEmpty(q));
    // Stands for 2000 read rounds while the decoder takes nothing. The count and the size
    // afterwards must still be those of a single node without payload.
    for (int round = 0; round < 2000; ++round)
        EXPECT_FALSE(PutEndPacketIfEmpty(q));
    EXPECT_EQ(QueueFill(q).Packets, 1);
    EXPECT_EQ(QueueFill(q).Size, PacketNodeSize);

    ASSERT_EQ(GetPacket(q, out, false, kind), 1);
    EXPECT_EQ(kind, pkEnd);
    EXPECT_TRUE(PutEndPacketIfEmpty(q)) << "once taken, the next mark goes in";
    EXPECT_EQ(QueueFill(q).Packets, 1);
    ff::av_packet_free(&pkt);
    ff::av_packet_free(&out);
    FreePacketQueue(q);
}

TEST_F(PlayerQueue, AbortWinsOverQueuedPacketsAndSurvivesAFlush)
{
    TPacketQueue q;
    InitPacketQueue(q);
    AVPacket* pkt = Packet(8);
    PutPacket(q, pkt);
    AbortPacketQueue(q);
    AVPacket* out = ff::av_packet_alloc();
    TPacketKind kind = pkData;
    // Asks for a blocking get on purpose: the abort has to be tested before the queue contents and
    // before any wait. The queued packet is not handed out, which is why the count below reaches
    // 2.
    EXPECT_EQ(GetPacket(q, out, true, kind), -1) << "aborted with a packet still queued";

    AVPacket* late = Packet(5);
    EXPECT_EQ(PutPacket(q, late), 0);
    EXPECT_EQ(QueueFill(q).Packets, 2) << "a put after the abort still appends";
    // Empties the queue but leaves the abort flag set, so a thread that is being stopped cannot
    // start waiting again after a flush. Only the InitPacketQueue below clears the flag.
    FlushPacketQueue(q);
    EXPECT_EQ(QueueFill(q).Packets, 0);
    EXPECT_EQ(GetPacket(q, out, false, kind), -1) << "the flush keeps the abort";
    InitPacketQueue(q);
    EXPECT_EQ(GetPacket(q, out, false, kind), 0) << "a new queue is not aborted";
    ff::av_packet_free(&pkt);
    ff::av_packet_free(&late);
    ff::av_packet_free(&out);
}

TEST_F(PlayerQueue, ABlockingGetWakesOnAPutAndOnTheAbort)
{
    TPacketQueue q;
    InitPacketQueue(q);
    AVPacket* out = ff::av_packet_alloc();
    // Written by the consumer thread without a lock, and therefore read only after the join.
    int results[2] = {0, 0};
    std::thread consumer([&] {
        TPacketKind kind = pkData;
        results[0] = GetPacket(q, out, true, kind);
        ff::av_packet_unref(out);
        // Finds the queue empty, so it blocks until the abort. If the abort comes before this call
        // starts, the result is -1 just the same.
        results[1] = GetPacket(q, out, true, kind);
    });
    AVPacket* pkt = Packet(4);
    PutPacket(q, pkt);
    // The abort must wait until the consumer has taken the packet. Since an abort wins over queued
    // packets, aborting earlier could turn the first result into -1.
    while (QueueFill(q).Packets > 0)
        std::this_thread::yield();
    AbortPacketQueue(q);
    // The consumer uses q, out and results by reference, so it must have ended before they are
    // read or freed.
    consumer.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], -1);
    ff::av_packet_free(&pkt);
    ff::av_packet_free(&out);
    FreePacketQueue(q);
}

// ---- the event ring ----

TEST(PlayerEventRing, TheNewestOfAKindIsReplacedOtherKindsQueueAndAFullRingDropsTheOldest)
{
    // Pushed goes into a fresh ring in order; Popped is the exact sequence that must come out
    // before the ring reports itself empty.
    struct TCase {
        const char* Name;
        std::vector<TPlayEventItem> Pushed;
        std::vector<TPlayEventItem> Popped;
    };
    std::vector<TPlayEventItem> alternating, nine;
    // Kinds alternate so that no push replaces the one before it. Ten entries go in, numbered 0 to
    // 9, with positions on the even numbers.
    for (int i = 0; i < 10; ++i)
        alternating.push_back({i % 2 ? pekState : pekPosition, i});
    // The same sequence without entry 0: the ring holds nine entries, and the tenth push drops the
    // oldest.
    for (int i = 1; i < 10; ++i)
        nine.push_back({i % 2 ? pekState : pekPosition, i});
    // A push replaces an entry only when the newest one is of the same kind. In the second case a
    // state lies between the two positions, so both positions stay and the order of events is
    // kept.
    const TCase cases[] = {
        {"positions collapse", {{pekPosition, 1}, {pekPosition, 2}, {pekPosition, 3}}, {{pekPosition, 3}}},
        {"position, state, position",
         {{pekPosition, 1}, {pekState, psPause}, {pekPosition, 2}},
         {{pekPosition, 1}, {pekState, psPause}, {pekPosition, 2}}},
        {"states collapse", {{pekState, psPause}, {pekState, psResume}}, {{pekState, psResume}}},
        {"ten alternating", alternating, nine},
    };
    for (const TCase& c : cases) {
        TPlayEventRing ring;
        for (const TPlayEventItem& item : c.Pushed)
            ring.Push(item);
        // A timeout of 0 only asks whether the event is set, without blocking.
        EXPECT_TRUE(ring.WaitFor(0)) << c.Name;
        for (const TPlayEventItem& expected : c.Popped) {
            const TPlayEventItem item = ring.Pop();
            EXPECT_EQ(item.Kind, expected.Kind) << c.Name;
            EXPECT_EQ(item.Value, expected.Value) << c.Name;
        }
        // One pop more than there are entries: an empty ring answers with pekNone instead of
        // waiting.
        EXPECT_EQ(ring.Pop().Kind, pekNone) << c.Name;
        EXPECT_FALSE(ring.WaitFor(0)) << c.Name << ": the event resets with the last pop";
    }
}

// A wake without an entry (the host asked for) is taken by the next pop like an entry: the wait after it waits.
// A wake after that pop is kept for the wait; a wake with entries queued is taken with the last of them.
TEST(PlayerEventRing, AWakeIsTakenByThePopThatLeavesTheRingEmpty)
{
    TPlayEventRing ring;
    EXPECT_FALSE(ring.WaitFor(0));
    ring.Wake();
    EXPECT_TRUE(ring.WaitFor(0));
    EXPECT_EQ(ring.Pop().Kind, pekNone);
    EXPECT_FALSE(ring.WaitFor(0)) << "taken by the pop";
    // A pop that finds neither an entry nor a wake must leave nothing behind that would swallow
    // the wake that follows.
    EXPECT_EQ(ring.Pop().Kind, pekNone);
    ring.Wake();
    EXPECT_TRUE(ring.WaitFor(0)) << "a wake after the pop";

    ring.Push({pekPosition, 1});
    ring.Push({pekState, psPause});
    ring.Wake();
    EXPECT_EQ(ring.Pop().Kind, pekPosition);
    // One entry is still queued, so the event has to stay set. Resetting it on the first pop would
    // leave the state event lying there until something else woke the host.
    EXPECT_TRUE(ring.WaitFor(0));
    EXPECT_EQ(ring.Pop().Kind, pekState);
    EXPECT_FALSE(ring.WaitFor(0)) << "taken with the last entry";
}

// ---- clocks ----

class PlayerClock : public PlayerEngine {
protected:
    // A paused state shows a fixed picture, so the video clock does not run.
    void SetUp() override
    {
        PlayerEngine::SetUp();
        is.paused = 1;
        // The picture last shown had time 1.0 and was due at 100.0 on the timer. With a step of
        // 0.04 the next is due at 100.04, the base value of the delay cases.
        is.frame_timer = 100.0;
        is.frame_last_pts = 1.0;
        is.frame_last_delay = 0.04;
    }
    TVideoState is{nullptr};
    // Serves only as a non-null address that marks a stream as present.
    AVStream stream{};
};

TEST_F(PlayerClock, TheDisplayDelayTrustsStepsUnderTenSecondsAndFollowsTheMaster)
{
    // VideoMinusMaster is negative when the picture lags behind the master. Timer is the expected
    // result and also the value left in frame_timer.
    struct TCase {
        const char* Name;
        Tav_sync_type Sync;
        bool Audio;
        double Pts;
        double VideoMinusMaster;
        double Timer;
    };
    // A plausible step is added to the timer, otherwise the last delay of 0.04 is. The sync then
    // changes that delay: 0.1 s late makes it 0, giving 100.0; 0.1 s early doubles it to 0.08,
    // giving 100.08. A difference of 0.02 lies within the threshold, and one of 12 s is too large
    // to be corrected by single pictures.
    const TCase cases[] = {
        {"in step", AV_SYNC_AUDIO_MASTER, true, 1.04, 0.0, 100.04},
        {"time goes back: last delay", AV_SYNC_AUDIO_MASTER, true, 0.5, 0.0, 100.04},
        {"a jump of 10 s: last delay", AV_SYNC_AUDIO_MASTER, true, 11.0, 0.0, 100.04},
        {"video late: at once", AV_SYNC_AUDIO_MASTER, true, 1.04, -0.1, 100.0},
        {"video early: twice", AV_SYNC_AUDIO_MASTER, true, 1.04, 0.1, 100.08},
        {"within the threshold", AV_SYNC_AUDIO_MASTER, true, 1.04, 0.02, 100.04},
        {"10 s apart: not corrected", AV_SYNC_AUDIO_MASTER, true, 1.04, -12.0, 100.04},
        {"video master: never corrected", AV_SYNC_VIDEO_MASTER, true, 1.04, -0.1, 100.04},
        {"audio master without audio", AV_SYNC_AUDIO_MASTER, false, 1.04, -0.1, 100.04},
        {"external master", AV_SYNC_EXTERNAL_CLOCK, false, 1.04, 0.1, 100.08},
    };
    for (const TCase& c : cases) {
        // TargetDisplayTime moves frame_timer and frame_last_pts on, so each case needs the
        // starting values again.
        SetUp();
        is.av_sync_type = c.Sync;
        is.audio_st = c.Audio ? &stream : nullptr;
        is.video_current_pts = 5.0;
        // Puts the master at the wanted distance from a video clock standing at 5.0: for -0.1 the
        // master reads 5.1 and the picture is late. Both possible masters get the value, and the
        // sync type picks one.
        is.audio_clock = 5.0 - c.VideoMinusMaster;
        is.external_clock = 5.0 - c.VideoMinusMaster;
        EXPECT_NEAR(TargetDisplayTime(&is, c.Pts), c.Timer, 1e-9) << c.Name;
        EXPECT_NEAR(is.frame_timer, c.Timer, 1e-9) << c.Name;
        // The new time is remembered even when its step was not trusted, so the step after a jump
        // is measured from the new position.
        EXPECT_EQ(is.frame_last_pts, c.Pts) << c.Name;
    }
}

// A resume before any picture was on the screen (right after opening paused) times the pictures from now;
// one after a shown picture moves their times on by the time spent paused.
TEST_F(PlayerClock, AResumeTimesThePicturesFromNowOrByThePause)
{
    TFFPlayer player(nullptr);
    TVideoState state(&player);
    state.paused = 1;
    state.frame_timer = 100.0;
    state.StartTime = 0;
    TEngine::SwitchPause(&state);
    EXPECT_EQ(state.paused, 0);
    // Without the fresh start the timer would stay at 100.0, far in the past, and the pictures
    // would all count as overdue. The tolerance of a second leaves room for a slow machine.
    EXPECT_NEAR(state.frame_timer, WallTime(), 1.0);
    EXPECT_EQ(VideoClock(&state), 0.0) << "still before the first picture";

    // A file's picture 2.0 shown, then paused five seconds ago (files cannot pause their reading).
    state.read_pause_return = AVERROR(ENOSYS);
    // SwitchPause toggles, so the same call that resumed above now pauses.
    TEngine::SwitchPause(&state);
    ASSERT_EQ(state.paused, 1);
    state.frame_timer = 100.0;
    state.video_current_pts = 2.0;
    // The drift is the picture's time minus the wall time at which it was shown. Wall time now
    // plus drift gives 7.0, and 7.0 minus the picture's 2.0 is the pause of 5 s that moves
    // frame_timer from 100 to 105. The clock itself must go on from 2.0, not from 7.0.
    state.video_current_pts_drift = 2.0 - (WallTime() - 5.0);
    TEngine::SwitchPause(&state);
    EXPECT_NEAR(state.frame_timer, 105.0, 1.0);
    EXPECT_NEAR(VideoClock(&state), 2.0, 1.0);
}

// A running clock read between two wall-clock reads stands at its start plus at most the time between them:
// bounds instead of a tolerance, so a slow machine cannot push the read outside them.
template <class TRead>
void ExpectRunningFrom(double AFrom, TRead ARead, const std::string& AName)
{
    const double before = WallTime();
    const double read = ARead();
    // Taken after the read, so the upper bound covers all the time spent in ARead, including the
    // setting of the clock there. The 1e-6 only absorbs floating-point rounding.
    const double elapsed = WallTime() - before;
    EXPECT_GE(read, AFrom - 1e-6) << AName;
    EXPECT_LE(read, AFrom + elapsed + 1e-6) << AName;
}

TEST_F(PlayerClock, TheClocksAndTheirMaster)
{
    is.video_current_pts = 3.0;
    is.StartTime = 1500000;
    EXPECT_EQ(VideoClock(&is), 3.0) << "paused: the picture on screen";
    is.paused = 0;
    // A drift of 0 marks that no picture has been shown. The clock then answers with StartTime,
    // which is in microseconds: 1500000 gives 1.5 s.
    is.video_current_pts_drift = 0;
    EXPECT_EQ(VideoClock(&is), 1.5) << "before the first picture: the start time";
    ExpectRunningFrom(
        2.0,
        [&] {
            // The drift is set inside the callback so that the clock starts between the two
            // wall-clock reads. Set earlier, it could already have run past the upper bound.
            is.video_current_pts_drift = 2.0 - WallTime();
            return VideoClock(&is);
        },
        "the video clock runs from the picture on screen");

    // Sound not yet handed to the device is not heard yet.
    is.audio_st = &stream;
    is.audio_clock = 4.0;
    is.audio_tgt_rate = 1000;
    is.audio_tgt_channels = 2;
    // 1000 Hz with two channels of 16-bit samples is 4000 bytes per second. The 400 bytes waiting
    // are 0.1 s of sound, so the clock reads 4.0 - 0.1 = 3.9.
    is.audio_buf_size = 400;
    is.audio_buf_index = 0;
    EXPECT_DOUBLE_EQ(AudioClock(&is), 3.9);

    // The external clock runs from where it was set and stands while paused.
    ExpectRunningFrom(
        7.0,
        [&] {
            SetExternalClock(&is, 7.0);
            return ExternalClock(&is);
        },
        "the external clock runs from where it was set");
    is.paused = 1;
    // Written directly and compared exactly, which works because a paused external clock returns
    // the stored value without adding wall time.
    is.external_clock = 9.0;
    EXPECT_EQ(ExternalClock(&is), 9.0);
    is.paused = 0;

    struct TCase {
        Tav_sync_type Sync;
        bool Audio, Video;
        const char* Master;
    };
    // The second and fourth cases ask for a master whose stream is missing: the audio master falls
    // back to video, and the video master to audio.
    const TCase cases[] = {
        {AV_SYNC_AUDIO_MASTER, true, true, "audio"}, {AV_SYNC_AUDIO_MASTER, false, true, "video"},
        {AV_SYNC_VIDEO_MASTER, true, true, "video"}, {AV_SYNC_VIDEO_MASTER, true, false, "audio"},
        {AV_SYNC_EXTERNAL_CLOCK, true, true, "external"},
    };
    for (const TCase& c : cases) {
        is.av_sync_type = c.Sync;
        is.audio_st = c.Audio ? &stream : nullptr;
        is.video_st = c.Video ? &stream : nullptr;
        const std::string name = c.Master;
        if (name == "audio") {
            // Sets the external clock far from the audio clock at 3.9 and the video clock near 2,
            // so a wrong choice of master cannot pass by chance. The audio clock does not follow
            // the wall time here, so two reads can be compared directly.
            SetExternalClock(&is, 20.0);
            EXPECT_DOUBLE_EQ(MasterClock(&is), AudioClock(&is)) << name;
        } else if (name == "video") {
            // The video clock runs on: read after the master, it is the master plus the time between.
            SetExternalClock(&is, 20.0);
            const double before = WallTime();
            const double master = MasterClock(&is);
            const double video = VideoClock(&is);
            const double elapsed = WallTime() - before;
            EXPECT_GE(video, master - 1e-6) << name;
            EXPECT_LE(video, master + elapsed + 1e-6) << name;
        } else {
            ExpectRunningFrom(
                20.0,
                [&] {
                    SetExternalClock(&is, 20.0);
                    return MasterClock(&is);
                },
                name);
        }
    }
}

// ---- the stretch of the sound ----

class PlayerStretch : public PlayerClock {
protected:
    void SetUp() override
    {
        // Leaves the state paused, which holds the video master at exactly 10.0 while the buffers
        // are counted.
        PlayerClock::SetUp();
        is.av_sync_type = AV_SYNC_VIDEO_MASTER;
        is.video_st = &stream;
        is.audio_st = &stream;
        is.audio_tgt_channels = 2;
        is.audio_tgt_rate = 44100;
        // log10(0.01) is -2, divided by 20 it is -0.1, and exp(-0.1) is about 0.905: the share of
        // the running sum that is kept from one buffer to the next.
        is.audio_diff_avg_coef = std::exp(std::log10(0.01) / 20);
        // 2048 sample frames at 44100 Hz, about 0.046 s.
        is.audio_diff_threshold = 2048.0 / 44100;
        is.video_current_pts = 10.0;
        // A stretched buffer grows in place, so it needs room for 110 % of 1000 frames of 4 bytes,
        // which is 4400, plus one spare frame: 4404 bytes.
        buffer.assign(static_cast<size_t>(Frames) * 4 * 11 / 10 + 4, 0);
        // A ramp from 0 to 1999 gives every sample its own value, so the checks can tell which
        // frame was repeated.
        for (int i = 0; i < Frames * 2; ++i)
            reinterpret_cast<int16_t*>(buffer.data())[i] = static_cast<int16_t>(i);
    }
    // Audio ahead of the video master by ADiff seconds, over 21 buffers (20 to average, then one acts).
    int Settle(double ADiff)
    {
        // The clock stands still over all 21 calls, so every buffer shows the same difference and
        // the average settles towards it.
        is.audio_clock = 10.0 + ADiff;
        int size = 0;
        for (int i = 0; i < 21; ++i)
            size = AdjustAudioSamples(&is, buffer.data(), Frames * 4);
        // The size in bytes from the last call, the one made once the average is filled.
        return size;
    }
    static constexpr int Frames = 1000;
    std::vector<uint8_t> buffer;
};

TEST_F(PlayerStretch, FollowsAVideoOrExternalMasterWithinNinetyToOneHundredTenPercent)
{
    // 0.5 s would ask for 22050 additional frames. The limit cuts that to 1100 frames in all, or
    // 4400 bytes.
    EXPECT_EQ(Settle(0.5), Frames * 110 / 100 * 4) << "audio ahead: stretched to 110 %";
    // The stretch repeats the last sample frame.
    const auto* samples = reinterpret_cast<const int16_t*>(buffer.data());
    // Samples are interleaved, so the frame before starts two samples back: 2000 must equal 1998
    // on the left and 2001 must equal 1999 on the right. Copying single samples instead of frames
    // would swap the channels.
    EXPECT_EQ(samples[Frames * 2], samples[Frames * 2 - 2]);
    EXPECT_EQ(samples[Frames * 2 + 1], samples[Frames * 2 - 1]);
    EXPECT_EQ(samples[(Frames * 110 / 100) * 2 - 1], samples[Frames * 2 - 1]);

    // Restores the clocks, the master and the ramp, but not audio_diff_cum and
    // audio_diff_avg_count. The average therefore runs on from the case before, and the 21 buffers
    // of Settle have to bring it to the new difference.
    SetUp();
    EXPECT_EQ(Settle(-0.5), Frames * 90 / 100 * 4) << "audio behind: shrunk to 90 %";
    SetUp();
    // 0.04 s is 1764 frames, less than the 2048 of the threshold, so the size stays at 4000 bytes.
    EXPECT_EQ(Settle(0.04), Frames * 4) << "an average below the threshold (2048 samples)";
    SetUp();
    // Has to follow SetUp, which selects the video master again.
    is.av_sync_type = AV_SYNC_AUDIO_MASTER;
    EXPECT_EQ(Settle(0.5), Frames * 4) << "audio master: never changed";
    SetUp();
    is.av_sync_type = AV_SYNC_EXTERNAL_CLOCK;
    SetExternalClock(&is, 10.0);
    // Keeps the external clock standing at 10.0, so the difference stays at exactly 0.5 over all
    // the buffers.
    is.paused = 1;
    EXPECT_EQ(Settle(0.5), Frames * 110 / 100 * 4) << "external master";
}

TEST_F(PlayerStretch, TenSecondsApartEitherWayStartsTheAverageAnew)
{
    for (double diff : {12.0, -12.0}) {
        SetUp();
        // Fills the sum and the count first; otherwise the checks for zero below would prove
        // nothing.
        Settle(0.5);
        is.audio_clock = 10.0 + diff;
        // A single buffer 12 s away comes back at its own size: such a gap is treated as a break
        // in the times, not as drift to be stretched away.
        EXPECT_EQ(AdjustAudioSamples(&is, buffer.data(), Frames * 4), Frames * 4) << diff;
        EXPECT_EQ(is.audio_diff_avg_count, 0) << diff;
        EXPECT_EQ(is.audio_diff_cum, 0) << diff;
    }
}

// ---- seek requests, room test, forced end ----

TEST(PlayerSeek, RequestsForTimesRelativeMovesAndBytes)
{
    struct TCase {
        const char* Name;
        TSeekRequest Got;
        int64_t Pos, Rel;
    };
    // Times are in microseconds: 5000000 plus a start of 1400000 gives 6400000. The relative case
    // goes from 3.5 s by -1.25 s to 2.25 s. For bytes, 800000 bits per second are 100000 bytes, so
    // 2 s move 200000 on from position 1000. Without a bit rate 180000 bytes per second are
    // assumed, giving 360000.
    const TCase cases[] = {
        {"start time added", TimeSeekRequest(5000000, 10000000, 1400000), 6400000, 0},
        {"past the end: the end", TimeSeekRequest(15000000, 10000000, 0), 10000000, 0},
        {"0 lands at or after the start", TimeSeekRequest(0, 10000000, 0), 0, 1},
        {"unknown length: no limit", TimeSeekRequest(15000000, -1, 0), 15000000, 0},
        {"relative", RelativeSeekRequest(3.5, -1.25), 2250000, -1250000},
        {"bytes without a bit rate", ByteSeekRequest(2.0, 0, 1000), 361000, 360000},
        {"bytes at the bit rate", ByteSeekRequest(2.0, 800000, 1000), 201000, 200000},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Got.Pos, c.Pos) << c.Name;
        EXPECT_EQ(c.Got.Rel, c.Rel) << c.Name;
    }
}

TEST(PlayerSeek, TheReadThreadWaitsOnlyWhileEveryPlayingStreamHasEnough)
{
    struct TCase {
        TQueueFill Audio, Video, Subtitle;
        bool HasAudio, HasVideo, HasSubtitle;
        bool Full;
    };
    // Each fill is packets, then bytes. Audio is judged by bytes, with 300000 too few and 400000
    // enough; video and subtitles by packets, with 5 too few and 6 enough for video. A missing
    // stream is not waited for. The last case is full by its total size alone, which stops a badly
    // interleaved file from filling the memory.
    const TCase cases[] = {
        {{10, 400000}, {6, 1000}, {0, 0}, true, true, false, true},
        {{10, 300000}, {6, 1000}, {0, 0}, true, true, false, false},
        {{10, 400000}, {5, 1000}, {0, 0}, true, true, false, false},
        {{0, 0}, {6, 1000}, {0, 0}, false, true, false, true},
        {{10, 400000}, {0, 0}, {0, 0}, true, false, false, true},
        {{10, 400000}, {6, 1000}, {5, 500}, true, true, true, false},
        {{1, 100}, {1, 16 * 1024 * 1024}, {0, 0}, true, true, false, true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QueuesFull(c.Audio, c.Video, c.Subtitle, c.HasAudio, c.HasVideo, c.HasSubtitle), c.Full)
            << c.Audio.Size << " " << c.Video.Packets << " " << c.Subtitle.Packets;
}

TEST(PlayerStop, TheForcedEndComesAfterTenTriesInAReadOrTwentyInAnyCase)
{
    // Both limits are exclusive: 10 tries in a read are not enough, but 11 are. The same 11
    // outside a read do not force the end, which comes there with the 21st.
    EXPECT_FALSE(ForcedEndDue(10, true));
    EXPECT_TRUE(ForcedEndDue(11, true));
    EXPECT_FALSE(ForcedEndDue(11, false));
    EXPECT_FALSE(ForcedEndDue(20, false));
    EXPECT_TRUE(ForcedEndDue(21, false));
}

// ---- geometry ----

TEST(PlayerGeometry, TheDisplayRectangleIsCentredEvenAndOfThePicturesAspect)
{
    struct TCase {
        int W, H;
        float Aspect;
        TDisplayRect Rect;
    };
    // In 210x135 the height first drops to the even 134; 134 * 4/3 is 178.67, which becomes 178,
    // and (210 - 178) / 2 puts X at 16. Odd margins round down, as in 211 - 196 = 15, giving 7. An
    // aspect of 0 counts as 1, and a side that would shrink to nothing stays at 2.
    const TCase cases[] = {
        {640, 480, 4.0f / 3, {0, 0, 640, 480}},
        {640, 480, 16.0f / 9, {0, 60, 640, 360}},
        {640, 480, 1.0f, {80, 0, 480, 480}},
        {210, 135, 4.0f / 3, {16, 0, 178, 134}},
        {211, 99, 2.0f, {7, 0, 196, 98}},
        {300, 200, 0.0f, {50, 0, 200, 200}},
        {2, 2, 3.0f, {0, 0, 2, 2}},
        {2, 2, 1.0f / 9, {0, 0, 2, 2}},
    };
    for (const TCase& c : cases) {
        const TDisplayRect r = CalculateDisplayRect(c.W, c.H, c.Aspect);
        EXPECT_EQ(r.X, c.Rect.X) << c.W << "x" << c.H << " " << c.Aspect;
        EXPECT_EQ(r.Y, c.Rect.Y) << c.W << "x" << c.H << " " << c.Aspect;
        EXPECT_EQ(r.Width, c.Rect.Width) << c.W << "x" << c.H << " " << c.Aspect;
        EXPECT_EQ(r.Height, c.Rect.Height) << c.W << "x" << c.H << " " << c.Aspect;
        EXPECT_EQ(r.Width % 2, 0);
        EXPECT_EQ(r.Height % 2, 0);
    }
}

TEST(PlayerGeometry, ThePictureAspectAndTheOverlaySize)
{
    // 16/15 times 720/576 is 1.0667 * 1.25 = 1.3333. The surface of 640x480 has the same ratio but
    // plays no part when the setting is 0; the negative setting below is what uses the surface.
    EXPECT_FLOAT_EQ(PictureAspect(0, 640, 480, AVRational{16, 15}, 720, 576), 4.0f / 3) << "pixel aspect 16:15";
    EXPECT_FLOAT_EQ(PictureAspect(0, 640, 480, AVRational{0, 1}, 320, 240), 4.0f / 3) << "square pixels";
    EXPECT_FLOAT_EQ(PictureAspect(-1, 500, 200, AVRational{1, 1}, 320, 240), 2.5f) << "negative: the surface";
    EXPECT_FLOAT_EQ(PictureAspect(2.35f, 500, 200, AVRational{1, 1}, 320, 240), 2.35f) << "positive: that ratio";
    // A picture height of 0 and a pixel aspect with a denominator of 0 must both end at a usable
    // ratio, not at the result of a division by zero.
    EXPECT_FLOAT_EQ(PictureAspect(0, 640, 480, AVRational{1, 1}, 1, 0), 1.0f) << "no height: 1";
    EXPECT_FLOAT_EQ(PictureAspect(0, 640, 480, AVRational{1, 0}, 2, 2), 1.0f) << "0/0 pixel aspect: 1";
    // Sizes go down to the next even number, 9 to 8 and 3 to 2, but not below 2, so 0 and 1 give 2
    // as well.
    for (auto [size, overlay] : {std::pair{1, 2}, {2, 2}, {3, 2}, {9, 8}, {320, 320}, {0, 2}})
        EXPECT_EQ(OverlayDimension(size), overlay) << size;
}

// ---- subtitles ----

TEST(PlayerSubtitle, PaletteColoursBecomeStudioRangeYUVWithTheirAlpha)
{
    // Both words carry the alpha in the top byte, which passes through unchanged. Below it come
    // red, green and blue in the source, and Y, U and V in the result.
    struct TCase {
        uint32_t RGBA, YUVA;
    };
    const TCase cases[] = {
        {0xFFFF0000, 0xFF515AF0}, // red: 81, 90, 240
        {0xFF0000FF, 0xFF29F06E}, // blue: 41, 240, 110
        {0xFFFFFFFF, 0xFFEB8080}, // white: 235, 128, 128
        {0x80000000, 0x80108080}, // half-transparent black: 16, 128, 128
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RGBAToYUVA(c.RGBA), c.YUVA) << std::hex << c.RGBA;
}

class PlayerBlend : public ::testing::Test {
protected:
    // The luma plane is 8x8 and each chroma plane 4x4, so one chroma value covers a block of 2x2
    // pixels.
    static constexpr int W = 8, H = 8;
    void SetUp() override
    {
        // A grey picture: luma 100 cannot be mistaken for the 81 of red, and chroma 128 is
        // neutral. Tests call SetUp again to wipe out an earlier blend.
        std::fill(std::begin(Y), std::end(Y), 100);
        std::fill(std::begin(U), std::end(U), 128);
        std::fill(std::begin(V), std::end(V), 128);
        picture.data[0] = Y;
        picture.data[1] = U;
        picture.data[2] = V;
        // The strides equal the plane widths, without padding; the Luma and Chroma helpers rely on
        // that when they compute an index.
        picture.linesize[0] = W;
        picture.linesize[1] = W / 2;
        picture.linesize[2] = W / 2;
        palette[0] = 0;                        // transparent
        // The palette handed to the blend already holds converted colours. This entry is Y 81, U
        // 90, V 240, the numbers that the checks look for.
        palette[1] = RGBAToYUVA(0xFFFF0000);   // opaque red
    }
    // A rectangle of one palette entry.
    void Blend(int AX, int AY, int AW, int AH, uint8_t AIndex = 1)
    {
        // One byte per pixel, each an index into the palette. The vector owns the bytes that
        // rect.data points to during the blend.
        pixels.assign(static_cast<size_t>(AW) * AH, AIndex);
        AVSubtitleRect rect{};
        rect.x = AX;
        rect.y = AY;
        rect.w = AW;
        rect.h = AH;
        rect.nb_colors = 2;
        rect.data[0] = pixels.data();
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[0] = AW;
        BlendSubtitleRect(picture, rect, W, H);
    }
    int Luma(int AX, int AY) const { return Y[AY * W + AX]; }
    int ChromaU(int AX, int AY) const { return U[AY * (W / 2) + AX]; }
    int ChromaV(int AX, int AY) const { return V[AY * (W / 2) + AX]; }
    // Counts luma values equal to 81. As the background is 100, that is the number of pixels
    // covered by opaque red.
    int RedLumaCount() const { return static_cast<int>(std::count(std::begin(Y), std::end(Y), 81)); }

    uint8_t Y[W * H], U[W * H / 4], V[W * H / 4];
    TAVPicture picture{};
    uint32_t palette[2];
    std::vector<uint8_t> pixels;
};

TEST_F(PlayerBlend, OpaquePixelsReplaceLumaAndAFullBlockTakesTheirChroma)
{
    // Even position and even size: the rectangle covers exactly the chroma block (1, 1), so that
    // block takes the full colour and its neighbours keep 128.
    Blend(2, 2, 2, 2);
    EXPECT_EQ(Luma(2, 2), 81);
    EXPECT_EQ(Luma(3, 3), 81);
    EXPECT_EQ(Luma(1, 2), 100);
    EXPECT_EQ(Luma(4, 3), 100);
    EXPECT_EQ(ChromaU(1, 1), 90);
    EXPECT_EQ(ChromaV(1, 1), 240);
    EXPECT_EQ(ChromaU(0, 0), 128);
    EXPECT_EQ(RedLumaCount(), 4);
}

TEST_F(PlayerBlend, RectanglesAreCutToThePictureAndMovedInside)
{
    // Cut to 8x8 first, the rectangle then has only one place left, so it moves from (3, 3) to the
    // origin and covers all 64 pixels.
    Blend(3, 3, 10, 10);
    EXPECT_EQ(RedLumaCount(), W * H) << "larger than the picture: the whole picture";
    SetUp();
    // The 4x4 rectangle fits by size, so it is shifted and not cut: 6 + 4 and 7 + 4 pass the edge
    // at 8, and both coordinates go back to 4. All 16 pixels stay visible.
    Blend(6, 7, 4, 4);
    EXPECT_EQ(RedLumaCount(), 16) << "partly outside: moved in";
    EXPECT_EQ(Luma(4, 4), 81);
    EXPECT_EQ(Luma(7, 7), 81);
    EXPECT_EQ(Luma(3, 4), 100);
    SetUp();
    Blend(1, 1, 3, 3, 0);
    EXPECT_EQ(RedLumaCount(), 0) << "transparent pixels change nothing";
    EXPECT_EQ(ChromaU(0, 0), 128);
}

TEST_F(PlayerBlend, BlocksCutByTheEdgesBlendTheirShare)
{
    // Odd x: column 1 covers half of block column 0, column 2 half of block column 1; the block rows are
    // covered fully.
    Blend(1, 0, 2, 2);
    // Two of the four pixels of the block are red: (2 * 128 + 2 * 90) / 4 = 109.
    EXPECT_EQ(ChromaU(0, 0), 109);
    EXPECT_EQ(ChromaU(1, 0), 109);
    // An odd height at an even y: the last row alone covers half of its blocks, with the pixels' colour.
    SetUp();
    Blend(0, 0, 2, 3);
    EXPECT_EQ(ChromaU(0, 0), 90);
    EXPECT_EQ(ChromaU(0, 1), 109);
    // The plain mean of 128 and 240 is 184; the integer arithmetic of the blend ends one lower.
    EXPECT_EQ(ChromaV(0, 1), 183);
    // One pixel in a corner covers a quarter.
    SetUp();
    Blend(1, 1, 1, 1);
    // One red pixel in four: (3 * 128 + 90) / 4 = 118.5, cut to 118.
    EXPECT_EQ(ChromaU(0, 0), 118);
}

}  // namespace
