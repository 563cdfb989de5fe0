// The player's engine (internal to the media folder and its tests): the state of one opened file, the
// packet queues between the read thread and the decoders, the picture and subtitle rings, the clocks,
// the event ring of the component, and the routines the engine's threads run.
//
// Threads of one playback: the read thread (demuxing, seeks), the video and subtitle decoding threads,
// the refresh timer, SDL's audio callback and the component's play thread, which makes every SDL video
// call. The other threads ask the play thread for work through SDL user events.
#pragma once

#include "FFPlay.h"
#include "FFmpegHeaders.h"
#include "FFmpegOwners.h"
#include "FilterGraph.h"
#include "UnicodeProtocol.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FFPlay {

// Every queued packet counts its own size plus the 72 bytes of a queue node.
inline constexpr int PacketNodeSize = 72;
// Reading pauses while the queues hold more than this in all ...
inline constexpr int MaxQueueSize = 15 * 1024 * 1024;
// ... or enough of each stream: this many audio bytes, more than MinFrames video and subtitle packets.
inline constexpr int MinAudioQueueSize = 320 * 1024;
inline constexpr int MinFrames = 5;
// The ring of recent output samples the audio display draws from.
inline constexpr int SampleArraySize = 131072;
// Pictures waiting to be shown, and the slots of the ring: those plus the picture on screen.
inline constexpr int PictureQueueSize = 2;
inline constexpr int PictureSlotCount = PictureQueueSize + 1;
inline constexpr int SubPictureQueueSize = 4;
// The largest share of decoded pictures skipped while they come late: one in this many is shown.
inline constexpr float MaxSkipFrames = 10.0f;
inline constexpr int AudioDeviceSamples = 1024;
// Clock differences of this size or more are not corrected.
inline constexpr double NoSyncThreshold = 10.0;

// The SDL user events of the engine.
inline constexpr int AllocEvent = SDL_USEREVENT;             // 24: a new overlay for the write slot
inline constexpr int RefreshEvent = SDL_USEREVENT + 1;       // 25: show what is due
inline constexpr int QuitEvent = SDL_USEREVENT + 2;          // 26: end of playback
inline constexpr int ScreenUpdateEvent = SDL_USEREVENT + 3;  // 27: new surface, display again
inline constexpr int RedrawEvent = SDL_USEREVENT + 4;        // 28: the picture on screen drawn again

// ---- packet queues ----

// What a queue entry is: a packet, the flush mark (the consumer flushes its decoder: the stream was cut),
// or the end mark (the input has ended: the consumer drains its decoder).
enum TPacketKind { pkData, pkFlush, pkEnd };

struct TPacketEntry {
    TPacketPtr Packet; // none for a mark
    TPacketKind Kind = pkData;
};

// A thread-safe queue of packets from the read thread to one consumer.
struct TPacketQueue {
    std::deque<TPacketEntry> Entries;
    int nb_packets = 0;
    int size = 0; // packet sizes + PacketNodeSize per entry
    std::atomic<int> abort_request{0}; // written under the mutex, read anywhere
    bool starved = false;              // the consumer waits for an entry (under the mutex)
    std::mutex mutex;
    std::condition_variable cond;
};

// Empties the queue's counters and clears its abort flag.
void InitPacketQueue(TPacketQueue& q);
// Frees every queued packet; the abort flag keeps its value.
void FlushPacketQueue(TPacketQueue& q);
void FreePacketQueue(TPacketQueue& q);
// Appends the packet, made to own its data; the queue takes the data and APacket is left empty. 0, or
// -1 when the packet cannot be taken (nothing queued). A put after the abort still appends.
int PutPacket(TPacketQueue& q, AVPacket* APacket);
int PutFlushPacket(TPacketQueue& q);
int PutEndPacket(TPacketQueue& q);
// Appends an end mark only when nothing is queued (looked at and appended under one lock): true when it
// appended one.
bool PutEndPacketIfEmpty(TPacketQueue& q);
void AbortPacketQueue(TPacketQueue& q);
// -1 when aborted (also with packets left), 1 with the oldest entry taken (a packet's data is now the
// caller's; AKind tells a mark), 0 when empty and not blocking; blocking waits for a put or the abort.
int GetPacket(TPacketQueue& q, AVPacket* APacket, bool ABlock, TPacketKind& AKind);
// The queue's fill, read under its lock.
struct TQueueFill {
    int Packets = 0;
    int Size = 0;
};
TQueueFill QueueFill(TPacketQueue& q);
// The consumer waits for an entry and none is queued, read under the queue's lock (an entry put wakes the
// consumer, which may not have run yet).
bool ConsumerStarved(TPacketQueue& q);

// ---- the component's event ring ----

enum TPlayEventKind { pekNone = 0, pekPosition = 1, pekState = 2, pekQuit = 3 };

struct TPlayEventItem {
    int Kind = pekNone;
    int64_t Value = 0;
};

// Ten slots, at most nine entries. An entry of the same kind as the newest queued one replaces it (the
// latest position or state wins); a push into a full ring drops the oldest entry.
class TPlayEventRing {
public:
    void Push(const TPlayEventItem& AItem);
    // The oldest entry, or kind pekNone when empty. The pop that leaves the ring empty takes a wake with it.
    TPlayEventItem Pop();
    // Waits up to ATimeout ms (INFINITE: without limit) until an entry is queued or a wake came after the
    // last pop.
    bool WaitFor(uint32_t ATimeout);
    // Wakes the thread that waits for an entry without queueing one (it looks at what else it serves
    // after its next pop).
    void Wake();
    int Count();

private:
    static constexpr int Slots = 10;
    std::mutex FLock;
    TEvent FEvent{true, false};
    int FHeader = 0;
    int FTailer = 0;
    TPlayEventItem FEvents[Slots];
};

// The ring of one playback with the thread that empties it: it outlives the component when the thread
// cannot be joined (its owner is then cleared and the thread only drains the ring to its end).
struct TEventChannel {
    TPlayEventRing Ring;
    std::atomic<TCustomPlayer*> Owner{nullptr};
    std::atomic<bool> Ended{false};
    // The playback has drawn into its host: the event thread shows the host (never dropped, as a full ring
    // drops its oldest entry; never after the end, which the thread handles last).
    std::atomic<bool> HostWanted{false};
    // The thread on which a handler of this channel runs now (none outside deliveries).
    std::atomic<std::thread::id> DeliveringThread{};
};

// ---- the state of one opened file ----

// A picture of the ring. A software overlay (no display hardware) only tells the slot's size: the picture
// stays in the slot's frame and is converted onto the surface from there. A hardware overlay holds a copy.
struct TPictureSlot {
    double pts = 0;          // seconds
    double target_time = 0;  // wall-clock seconds at which the picture is due
    int64_t byte_pos = -1;
    TOverlayPtr overlay;     // made on the play thread, freed there or by the close
    TFramePtr frame;         // planar YUV 4:2:0 of the overlay's size (software overlays)
    int width = 0;           // the overlay's size
    int height = 0;
    int allocated = 0;
    int pix_fmt = AV_PIX_FMT_NONE;
    int pic_width = 0;       // the picture's own size and pixel aspect
    int pic_height = 0;
    AVRational sar{0, 1};
};

struct TSubtitleSlot {
    double pts = 0;
    AVSubtitle sub{};
};

// How far the read thread has come with opening the input. The opener waits while it is Opening; after a
// failure it joins the read thread once that is Failed.
enum class TOpenState {
    Opening, // the read thread opens the input and its streams
    Opened,  // the input plays; the read thread reads it until the stop
    Failing, // the open failed or was stopped: the read thread closes what it opened
    Failed,  // ... and has closed it: nothing of the input is left, the read thread returns
};

// Whether a failed read (the end of the input or an error) was logged: only the first one after the open
// or a seek is.
enum class TReadFailureLog { NotLogged, Logged };
// The end of the input is one handshake between the read thread, the video decoder and the play thread:
//   1. the read thread meets the end: it queues one end mark for the video decoder, then publishes eof (a
//      thread that sees eof sees the mark queued or taken; both under switch_lock, so a video stream a
//      switch opens later gets its mark from the switch), arms a refresh and waits until a seek, a pause or
//      the stop;
//   2. the video decoder takes the mark, drains its decoder and filters into the picture queue (through the
//      errors of damaged pictures, to the decoder's own end), publishes video_drained, arms a refresh and
//      waits for its next packet;
//   3. the play thread alone decides the end, at a refresh: the input is consumed (InputConsumed) and the
//      pictures are over; it announces it once per end epoch (EndEpoch, EndAnnounced). Then the refresh timer
//      sleeps and the sound device, handed its last sample, waits until a seek or a picture withdraws the end.
// Every step that can complete the end arms a refresh, and a refresh armed is always made after the arm, so
// the end is announced whatever order the threads run in; nothing is passed on again until a seek.
// The steps a thread makes, for a test that holds a thread at one of them (TEngine::EndStepHook).
enum class TEndStep {
    MarkQueued,   // read thread: the end mark is queued, eof not yet published (under switch_lock)
    ReadRests,    // read thread: it is about to wait at the end
    MarkTaken,    // video decoder: it took the end mark
    VideoDrained, // video decoder: video_drained is published
};

struct TVideoState {
    explicit TVideoState(TCustomPlayer* AOwner);
    ~TVideoState();
    TVideoState(const TVideoState&) = delete;
    TVideoState& operator=(const TVideoState&) = delete;

    TCustomPlayer* const Owner;
    std::string filename;
    const AVInputFormat* iformat = nullptr;

    // threads
    SDL_Thread* parse_tid = nullptr;
    SDL_Thread* video_tid = nullptr;
    SDL_Thread* refresh_tid = nullptr;
    SDL_Thread* subtitle_tid = nullptr;

    // The surface beside the picture is to be painted black (a new surface, an exposed or resized host: X
    // keeps there whatever covered the host, or the previous file's picture). The play thread alone
    // draws; display_rect is where it drew the last picture.
    std::atomic<int> no_background{1};
    SDL_Rect display_rect{};
    // The play thread asked for the host to be shown, having drawn a picture or the sound into it.
    bool host_asked = false;
    std::atomic<int> abort_request{0};
    std::atomic<int> paused{0};
    int last_paused = 0;
    // Seek request: the fields are written before seek_req is set and read after it.
    std::atomic<int> seek_req{0};
    std::atomic<int> seek_flags{0};
    std::atomic<int64_t> seek_pos{0};
    std::atomic<int64_t> seek_rel{0};
    std::atomic<int> read_pause_return{0};

    AVFormatContext* ic = nullptr;
    std::unique_ptr<TFFFileIO> FileIO;
    // Held by the read loop for each packet and by a stream switch, so a switch never meets a queue
    // being filled.
    std::mutex switch_lock;

    Tav_sync_type av_sync_type = AV_SYNC_AUDIO_MASTER;
    // The external clock: its value at external_clock_time (wall µs); it stands still while paused. A
    // pending mark lets the next decoded picture or audio packet set it (after the open and every seek).
    std::atomic<double> external_clock{0};
    std::atomic<int64_t> external_clock_time{0};
    std::atomic<int> external_clock_pending{1};

    // ---- audio ----
    // The playing streams are published through atomics: a stream switch on the main thread and the end of
    // the read thread close and open them while the other threads look whether one plays. Only the
    // stream's own decoding thread (for audio: SDL's callback) reads through the pointer; it is joined (the
    // device closed) before the stream is cleared.
    std::atomic<int> audio_stream{-1};
    std::atomic<AVStream*> audio_st{nullptr};
    TLockedCodecContextPtr audio_dec;
    TPacketQueue audioq;
    std::atomic<double> audio_clock{0};
    double audio_diff_cum = 0;
    double audio_diff_avg_coef = 0;
    double audio_diff_threshold = 0;
    int audio_diff_avg_count = 0;
    int audio_hw_buf_size = 0;
    // The bytes the callback plays (into audio_buf1 or audio_buf2), their count and how many were handed
    // to the device.
    uint8_t* audio_buf = nullptr;
    std::atomic<unsigned> audio_buf_size{0};
    std::atomic<int> audio_buf_index{0};
    std::atomic<bool> audio_buf_silent{false}; // silence is playing: nothing of the media is pending
    std::vector<uint8_t> audio_buf1; // silence and stretched buffers
    std::vector<uint8_t> audio_buf2; // converted samples
    TPacketPtr audio_pkt;
    TFramePtr audio_frame;
    bool audio_draining = false;     // the decoder holds a packet's frames not yet received
    TSwrPtr swr_ctx;
    int audio_src_fmt = AV_SAMPLE_FMT_NONE;
    AVChannelLayout audio_src_layout{};
    int audio_src_rate = 0;
    // What the device plays: interleaved signed 16-bit samples of this many channels at this rate (set
    // before audio_st is published; the clocks read them on other threads).
    std::atomic<int> audio_tgt_channels{0};
    std::atomic<int> audio_tgt_rate{0};
    bool audio_device_open = false;

    // ---- audio display ----
    std::atomic<int> show_audio{0};
    std::atomic<int> clear_display{0}; // the display area is cleared at the next drawing
    // The last samples handed to the device, written by the sound callback and read by the drawing of the
    // wave or the spectrum on the play thread: both hold sample_mutex.
    std::mutex sample_mutex;
    int16_t sample_array[SampleArraySize] = {};
    std::atomic<int> sample_array_index{0};
    int last_i_start = 0;
    TRdftPtr rdft;
    int rdft_bits = 0;
    TAvMemoryPtr<FFTSample> rdft_data; // the transform's buffers (the library's aligned memory)
    int xpos = 0;

    // ---- subtitles ----
    std::atomic<int> subtitle_stream{-1};
    std::atomic<int> subtitle_stream_changed{0};
    std::atomic<AVStream*> subtitle_st{nullptr};
    TLockedCodecContextPtr subtitle_dec;
    TPacketQueue subtitleq;
    TSubtitleSlot subpq[SubPictureQueueSize];
    int subpq_size = 0, subpq_rindex = 0, subpq_windex = 0;
    std::mutex subpq_mutex;
    std::condition_variable subpq_cond;

    // ---- video ----
    // The pictures' timing: the wall time the last queued picture is due at, the time stamp and delay of
    // that picture. Guarded by pictq_mutex (the decoding thread times pictures, a resume moves the timer).
    double frame_timer = 0;
    double frame_last_pts = 0;
    double frame_last_delay = 0;
    // The time the last queued picture ends at (its time stamp plus its duration), seconds.
    std::atomic<double> video_clock{0};
    std::atomic<int> video_stream{-1};
    std::atomic<AVStream*> video_st{nullptr};
    TLockedCodecContextPtr video_dec;
    TPacketQueue videoq;
    // The decoding thread ended on its own (its filter graph could not be built): the file plays on as
    // if it had no video.
    std::atomic<int> video_ended{0};
    // Scales pictures the overlay cannot take as they are (smaller than 2 x 2), and the aligned pictures
    // the scaler writes before they are copied into an overlay (the scaler may write past a line's end).
    TSwsPtr img_convert_ctx;
    // Converts pictures of software overlays onto the surface, through an aligned picture of the
    // surface's format when it cannot write there directly.
    TSwsPtr display_convert_ctx;
    TFramePtr display_frame;
    TFramePtr hook_frame;
    std::atomic<double> video_current_pts{0};
    std::atomic<double> video_current_pts_drift{0};
    std::atomic<int64_t> video_current_pos{-1};
    // The picture ring: PictureSlotCount slots; pictq_order holds the queued ones oldest first, pictq_shown
    // the one on screen (-1 before the first), pictq_windex the one being written. Guarded by pictq_mutex.
    TPictureSlot pictq[PictureSlotCount];
    int pictq_order[PictureQueueSize] = {0, 0};
    int pictq_size = 0;
    int pictq_shown = -1;
    int pictq_windex = 0;
    std::mutex pictq_mutex;
    std::condition_variable pictq_cond;
    // The filter sink's picture size and format (written by the decoding thread under pictq_mutex).
    int sink_width = 0, sink_height = 0;
    int sink_format = AV_PIX_FMT_NONE;
    // Frame skipping: the share of decoded pictures shown, raised by the refresh when pictures come late and
    // lowered by the decoder when the ring is full (guarded by pictq_mutex); the decoding thread's count.
    float skip_frames = 1.0f;
    float skip_frames_index = 0.0f;
    // The wall time at which the refresh last put a new picture on screen (under pictq_mutex).
    double last_shown_time = 0;

    int width = 0, height = 0;  // the surface
    int xleft = 0, ytop = 0;
    std::atomic<int> refresh{0}; // a refresh event is pending

    // ---- waking ----
    // A paused playback has nothing to do until something changes it: the refresh timer, the video
    // decoder's pause and the read thread then sleep on wake_cond, which every change of what they wait
    // for notifies (Wake). A refresh while paused is armed by what changes the picture: the open, a
    // seek, a queued picture, a change of the audio display.
    std::mutex wake_mutex;
    std::condition_variable wake_cond;
    std::atomic<int> refresh_armed{1}; // the open's first refresh
    std::atomic<int> video_gated{0};   // the video decoder waits at its pause (written under wake_mutex)

    // ---- open, end of file, seeks ----
    std::atomic<TOpenState> OpenState{TOpenState::Opening};
    std::atomic<int> ReadEnded{0};  // the read thread has closed its streams and returns
    int64_t StartTime = 0;
    int64_t Duration = -1;
    std::atomic<int64_t> AudioDuration{-1};
    int IsImage2 = 0;
    int IsDevice = 0;
    // The end of the input: each goes back to its first state at a seek that moved the input.
    std::atomic<TReadFailureLog> ReadFailureLog{TReadFailureLog::NotLogged};
    // The end of the media is announced to the component's user (psEnd) once per epoch: EndEpoch counts what
    // withdraws an end (a seek that moved the input, a picture), EndAnnounced is the epoch whose end was
    // announced. An end decided in an epoch that a seek closed meanwhile leaves the next one pending.
    std::atomic<unsigned> EndEpoch{0};
    std::atomic<unsigned> EndAnnounced{~0u};
    // The video decoder and its filters gave every picture up to the end mark (cleared by the flush of a
    // seek or a stream switch, and by a packet).
    std::atomic<int> video_drained{0};
    // Held by a seek while it cuts the video (seek_flushed cleared, the picture event reset) and by the
    // decoder while it signals a picture or publishes a drain, so neither of the input before the cut ever
    // ends the seek's wait (taken after switch_lock, never before it; the decoder never takes switch_lock
    // with it).
    std::mutex drain_lock;
    std::atomic<int> Reading{0};
    std::atomic<int> open_paused{0};
    std::atomic<int> seek_paused{0};
    std::atomic<int> seek_done{0};
    std::atomic<int> seek_flushed{0};
    // The read thread met the end of the input and queued its end marks (written under switch_lock, cleared
    // first by a seek that moved the input).
    std::atomic<bool> eof{false};
    std::string OpenError;    // why the opening failed

    // ---- counters ----
    std::atomic<int64_t> PicturesQueued{0}, PicturesShown{0}, PicturesDropped{0}, PicturesSkipped{0};
    std::atomic<int64_t> SilenceBuffers{0};
};

// A video stream plays and its decoding thread runs.
inline bool VideoPlays(const TVideoState* is)
{
    return is->video_st && !is->video_ended;
}

// Everything read until the input's end was consumed: the read thread met the end, the sound's queue is
// empty and a playing video's decoder took its end mark and gave its last picture. Read on the play thread;
// eof is read first, so a seek (which clears it first) never leaves the state of before it looking consumed.
bool InputConsumed(TVideoState* is);
// The end of the current epoch was announced.
inline bool EndAnnounced(const TVideoState* is)
{
    return is->EndAnnounced == is->EndEpoch;
}

// ---- pure routines ----

// Wall time in microseconds and seconds.
int64_t WallTimeUs();
double WallTime();

// A bitmap subtitle's palette entry (alpha, red, green, blue in bits 24-31, 16-23, 8-15, 0-7) as
// studio-range YUV with the same alpha (alpha, Y, U, V in the same bit positions).
uint32_t RGBAToYUVA(uint32_t ARGBA);
// Blends one rectangle (palette indexes with a YUVA palette) into a planar YUV 4:2:0 picture of the size
// given, cut to the picture.
void BlendSubtitleRect(const TAVPicture& APicture, const AVSubtitleRect& ARect, int AImageWidth, int AImageHeight);

// The display rectangle of a picture on a surface: the largest centred rectangle of that aspect, with
// even width and height.
struct TDisplayRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};
TDisplayRect CalculateDisplayRect(int ASurfaceWidth, int ASurfaceHeight, float AAspect);
// The picture's aspect from the component's setting (0: the picture's own from its pixel aspect,
// negative: the surface's, positive: that ratio); never 0 or infinite.
float PictureAspect(float AAspectRatio, int ASurfaceWidth, int ASurfaceHeight, AVRational ASampleAspect,
                    int APictureWidth, int APictureHeight);
// The libraries' name for a surface's pixel layout (AV_PIX_FMT_NONE for one they do not write).
AVPixelFormat SurfacePixelFormat(const SDL_PixelFormat* AFormat);
// The overlay size for a picture: rounded down to even, at least 2 x 2.
int OverlayDimension(int ASize);
// A planar YUV 4:2:0 frame of that size with aligned, padded planes, kept in AFrame and made again only
// when the size changes; null (and AFrame empty) when it cannot be made.
AVFrame* WorkFrame(TFramePtr& AFrame, int AWidth, int AHeight);

// The room test of the read thread: true when the queues hold enough (a stream that does not play never
// asks for more).
bool QueuesFull(const TQueueFill& AAudio, const TQueueFill& AVideo, const TQueueFill& ASubtitle, bool AHasAudio,
                bool AHasVideo, bool AHasSubtitle);

// The waiting stop's rule: the tries that got the data lock while the playback went on; the stop ends the
// playback itself after 10 of them while the read thread hangs in a read, after 20 in any case.
bool ForcedEndDue(int ATries, bool AReading);

// What a seek asks the read thread for: the target and the signed distance hint (a positive one bounds
// the landing point from below, a negative one from above), microseconds or bytes.
struct TSeekRequest {
    int64_t Pos = 0;
    int64_t Rel = 0;
};
// To a time from the file's start: limited to a known duration, the start time added, 0 or less lands
// at or after the target.
TSeekRequest TimeSeekRequest(int64_t APTS, int64_t ADuration, int64_t AStartTime);
// By ADelta seconds from the master clock (media time, start included).
TSeekRequest RelativeSeekRequest(double AMasterClock, double ADelta);
// By the bytes ADelta seconds take at the input's bit rate (180000 bytes a second without one).
TSeekRequest ByteSeekRequest(double ADelta, int64_t ABitRate, int64_t ACurrentPos);

// The clocks (seconds of media time).
double AudioClock(const TVideoState* is);
double VideoClock(const TVideoState* is);
double ExternalClock(const TVideoState* is);
double MasterClock(const TVideoState* is);
// Sets the external clock to APts seconds now (it stands still while paused).
void SetExternalClock(TVideoState* is, double APts);
// The wall time at which a picture of APts is due; advances frame_timer (called with pictq_mutex held).
double TargetDisplayTime(TVideoState* is, double APts);
// Stretches or shrinks a buffer of interleaved 16-bit samples to follow a video or external master;
// ABuffer must hold the new size (at most 110 % of ASize). Returns the new size in bytes.
int AdjustAudioSamples(TVideoState* is, uint8_t* ABuffer, int ASize);
// Copies samples into the audio display's ring.
void CopyToSampleArray(TVideoState* is, const int16_t* ASamples, int ASize);
// The transform size of the spectrum for a surface height (the smallest bits with 2^bits >= 2 x height).
int SpectrumBits(int ASurfaceHeight);

// ---- routines that work with the component ----

struct TEngine {
    // open and read
    static bool OpenVideoState(TCustomPlayer* APlayer, const std::shared_ptr<TVideoState>& is, bool APaused);
    static int ReadThread(void* AArg);
    // The read thread's opening steps; false with OpenError. OpenInput leaves the context it made in
    // AContext also when the open fails, for the end to free.
    static bool OpenInput(TVideoState* is, AVFormatContext*& AContext);
    static bool AnalyseInput(TVideoState* is);
    static bool OpenStreams(TVideoState* is);
    static int InterruptCallback(void* AArg);
    static void RequestSeek(TVideoState* is, TSeekFlags AFlags, bool AWait, int64_t APos, int64_t ARel);
    static void ExecuteSeek(TVideoState* is);
    // clocks and pause
    static int RefreshTimerThread(void* AArg);
    // Lets the threads waiting for the playback to change look again; ArmRefresh also asks for one
    // refresh while paused.
    static void Wake(TVideoState* is);
    static void ArmRefresh(TVideoState* is);
    // The read thread's pause between two looks at its queues: ten milliseconds while the playback goes
    // on, until something changes while it is paused with nothing to read for.
    static void ReadPause(TVideoState* is);
    // The end of the input met by the read thread: the video decoder's end mark queued, eof published, the
    // refresh armed (steps 1 of the handshake above); then its wait until a seek, a pause or the stop.
    static void ReachEnd(TVideoState* is);
    static void WaitAtEnd(TVideoState* is);
    // Opens a new end epoch; a refresh resting at the announced end looks again.
    static void WithdrawEnd(TVideoState* is);
    // Called at each step of the end, on the thread making it, when set (tests force an order of the threads
    // with it); set and cleared while no playback runs.
    static inline std::atomic<void (*)(TVideoState*, TEndStep)> EndStepHook{nullptr};
    static void EndStep(TVideoState* is, TEndStep AStep)
    {
        if (auto hook = EndStepHook.load())
            hook(is, AStep);
    }
    static void SwitchPause(TVideoState* is);
    // video
    static int VideoDecodeThread(void* AArg);
    static int EnqueuePicture(TVideoState* is, AVFrame* AFrame, double APts, int64_t APos);
    static void AllocateOverlay(TVideoState* is);
    static void RefreshVideo(TVideoState* is, bool AAdvance);
    static void RetireEndedSubtitles(TVideoState* is);
    static void DisplayFrame(TVideoState* is);
    static void DisplayVideoImage(TVideoState* is);
    // A picture was drawn: the queue holds the one on screen.
    static bool PictureOnScreen(TVideoState* is);
    // Asks for the host to be shown once the playback draws into it: until then the control shows its own
    // picture (a file whose video carries no picture leaves it there).
    static void AskForHost(TVideoState* is);
    // Paints the surface outside ARect black.
    static void FillBackground(SDL_Surface* AScreen, const SDL_Rect& ARect);
    static bool DisplaySoftwareOverlay(TVideoState* is, TPictureSlot& ASlot, SDL_Surface* AScreen, const SDL_Rect& ARect);
    // The picture a slot shows, as the decoded frame made ready for it (flipped, cut or enlarged to the
    // slot's size); null when it cannot be made.
    static TFramePtr PreparePicture(TVideoState* is, const AVFrame* AFrame, int AWidth, int AHeight);
    static int OpenVideoSurface(TVideoState* is, bool AForce);
    static void FlushPictureQueue(TVideoState* is);
    static bool DoHook(TVideoState* is, AVFrame* ASource, TAVPicture& ADest, int AWidth, int AHeight, double APts);
    // The hook is on and has a handler.
    static bool HookWanted(TCustomPlayer* APlayer);
    static TBitmap* CaptureFrame(TCustomPlayer* APlayer, TVideoState* is, int64_t& APTS);
    // audio
    static void AudioOutputCallback(void* AArg, uint8_t* AStream, int ALen);
    static int DecodeAudioFrame(TVideoState* is, double& APts);
    static void DisplayAudio(TVideoState* is);
    // subtitles
    static int SubtitleDecodeThread(void* AArg);
    static void FreeSubtitlePicture(TSubtitleSlot& ASlot);
    // streams and the end
    static int OpenStreamComponent(TVideoState* is, int AIndex);
    // The stream's decoder with the player's decoding options, opened under the codec lock; null when not.
    static TLockedCodecContextPtr OpenDecoder(TVideoState* is, AVStream* st);
    // The sound device for the decoder's rate and (one or two) channels; false when SDL refused it.
    static bool OpenAudioDevice(TVideoState* is, const AVCodecContext* ctx);
    static void CloseStreamComponent(TVideoState* is, int AIndex);
    static bool SwitchStream(TVideoState* is, int AKind, int AIndex);
    static void CloseVideoState(TVideoState* is);
    // Frees the component's state and resets its per-open options; with AQuitSDL also shuts SDL down.
    static void ShutdownPlayback(TCustomPlayer* APlayer, bool AQuitSDL);
    // the play thread's loop
    static void EventLoop(TCustomPlayer* APlayer);
    // The next SDL event for the loop; false when SDL's queue is gone. SDL's own wait looks every 10 ms;
    // this one sleeps until an event is pushed (SDL makes none of its own in a host window or without a
    // display), and looks every 10 ms only for a window of SDL's own.
    static bool WaitEvent(SDL_Event& AEvent);
    static void RequestQuit(TVideoState* is);
    static void RequestScreenUpdate(TVideoState* is);
    static void RequestRedraw(TVideoState* is);
    static void PushEvent(int AType, TVideoState* is);
    static void PushEvent(int AType, int AWidth, int AHeight);
    static void Push(SDL_Event& AEvent);
    static void UpdatePosition(TVideoState* is) { is->Owner->UpdatePosition(is); }
    // The picture a seek waits for is queued, or none comes (the seek failed, or landed at the end): the
    // seek is over (Seeking reads False before its waiters go on).
    static void SignalPicture(TVideoState* is);
    // logging with the component as sender
    static void Log(TVideoState* is, TLogLevel ALevel, const std::string& AText);
    static void LogError(TVideoState* is, const std::string& AText) { Log(is, llError, AText); }
};

}  // namespace FFPlay
