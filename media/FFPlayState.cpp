// The player's state record, its packet queues, the component's event ring, the clocks and the geometry
// of the display.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFUtils.h"

#include <algorithm>
#include <cmath>

namespace FFPlay {

// ---- state ----

TVideoState::TVideoState(TCustomPlayer* AOwner) : Owner(AOwner) {}

// The pictures, converters and work frames go with their owners. The close has already freed the
// overlays, closed the streams and emptied the queues; a state that never got that far may still hold
// packets.
TVideoState::~TVideoState()
{
    FreePacketQueue(audioq);
    FreePacketQueue(videoq);
    FreePacketQueue(subtitleq);
}

int64_t WallTimeUs()
{
    return ff::av_gettime();
}

double WallTime()
{
    return static_cast<double>(ff::av_gettime()) / 1000000.0;
}

// ---- packet queues ----

void InitPacketQueue(TPacketQueue& q)
{
    FlushPacketQueue(q);
    std::lock_guard<std::mutex> lock(q.mutex);
    q.abort_request = 0;
}

void FlushPacketQueue(TPacketQueue& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    q.Entries.clear();
    q.nb_packets = 0;
    q.size = 0;
}

void FreePacketQueue(TPacketQueue& q)
{
    FlushPacketQueue(q);
}

namespace {

// False, with nothing appended, when AOnlyWhenEmpty and entries are still queued.
bool Append(TPacketQueue& q, TPacketEntry AEntry, bool AOnlyWhenEmpty = false)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    if (AOnlyWhenEmpty && !q.Entries.empty())
        return false;
    ++q.nb_packets;
    q.size += (AEntry.Packet ? AEntry.Packet->size : 0) + PacketNodeSize;
    q.Entries.push_back(std::move(AEntry));
    q.cond.notify_one();
    return true;
}

}  // namespace

int PutPacket(TPacketQueue& q, AVPacket* APacket)
{
    if (ff::av_packet_make_refcounted(APacket) < 0)
        return -1;
    TPacketPtr node(ff::av_packet_alloc());
    if (!node)
        return -1;
    ff::av_packet_move_ref(node.get(), APacket);
    Append(q, TPacketEntry{std::move(node), pkData});
    return 0;
}

int PutFlushPacket(TPacketQueue& q)
{
    Append(q, TPacketEntry{nullptr, pkFlush});
    return 0;
}

int PutEndPacket(TPacketQueue& q)
{
    Append(q, TPacketEntry{nullptr, pkEnd});
    return 0;
}

bool PutEndPacketIfEmpty(TPacketQueue& q)
{
    return Append(q, TPacketEntry{nullptr, pkEnd}, true);
}

void AbortPacketQueue(TPacketQueue& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    q.abort_request = 1;
    q.cond.notify_one();
}

int GetPacket(TPacketQueue& q, AVPacket* APacket, bool ABlock, TPacketKind& AKind)
{
    AKind = pkData;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        if (q.abort_request)
            return -1;
        if (!q.Entries.empty()) {
            const TPacketEntry entry = std::move(q.Entries.front());
            q.Entries.pop_front();
            --q.nb_packets;
            q.size -= (entry.Packet ? entry.Packet->size : 0) + PacketNodeSize;
            AKind = entry.Kind;
            if (entry.Packet)
                ff::av_packet_move_ref(APacket, entry.Packet.get());
            return 1;
        }
        if (!ABlock)
            return 0;
        q.starved = true;
        q.cond.wait(lock);
        q.starved = false;
    }
}

TQueueFill QueueFill(TPacketQueue& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    return TQueueFill{q.nb_packets, q.size};
}

bool ConsumerStarved(TPacketQueue& q)
{
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.starved && q.Entries.empty();
}

// ---- event ring ----

void TPlayEventRing::Push(const TPlayEventItem& AItem)
{
    std::lock_guard<std::mutex> lock(FLock);
    const int newest = (FTailer + Slots - 1) % Slots;
    if (FHeader == FTailer || FEvents[newest].Kind != AItem.Kind) {
        FTailer = (FTailer + 1) % Slots;
        if (FTailer == FHeader)
            FHeader = (FHeader + 1) % Slots;
    }
    FEvents[(FTailer + Slots - 1) % Slots] = AItem;
    FEvent.SetEvent();
}

TPlayEventItem TPlayEventRing::Pop()
{
    std::lock_guard<std::mutex> lock(FLock);
    TPlayEventItem item;
    if (FHeader != FTailer) {
        item = FEvents[FHeader];
        FHeader = (FHeader + 1) % Slots;
    }
    // Whatever set the event (a push, a wake without an entry), an empty ring has nothing more to give: reset
    // under the lock, so no push or wake comes between the test and the reset.
    if (FHeader == FTailer)
        FEvent.ResetEvent();
    return item;
}

void TPlayEventRing::Wake()
{
    std::lock_guard<std::mutex> lock(FLock);
    FEvent.SetEvent();
}

bool TPlayEventRing::WaitFor(uint32_t ATimeout)
{
    return FEvent.WaitFor(ATimeout) == wrSignaled;
}

int TPlayEventRing::Count()
{
    std::lock_guard<std::mutex> lock(FLock);
    return (FTailer - FHeader + Slots) % Slots;
}

bool InputConsumed(TVideoState* is)
{
    if (!is->eof)
        return false;
    if (QueueFill(is->audioq).Packets > 0)
        return false;
    // Playing sound ends when the device has been handed its last sample (it plays silence now), not when the
    // last packet left the queue: the decoded samples of that packet are still to go out.
    if (is->audio_st && !is->paused && !is->audio_buf_silent)
        return false;
    return !VideoPlays(is) || (QueueFill(is->videoq).Packets == 0 && is->video_drained);
}

bool QueuesFull(const TQueueFill& AAudio, const TQueueFill& AVideo, const TQueueFill& ASubtitle, bool AHasAudio,
                bool AHasVideo, bool AHasSubtitle)
{
    return AAudio.Size + AVideo.Size + ASubtitle.Size > MaxQueueSize ||
           ((AAudio.Size > MinAudioQueueSize || !AHasAudio) && (AVideo.Packets > MinFrames || !AHasVideo) &&
            (ASubtitle.Packets > MinFrames || !AHasSubtitle));
}

bool ForcedEndDue(int ATries, bool AReading)
{
    return (ATries > 10 && AReading) || ATries > 20;
}

// ---- seek requests ----

TSeekRequest TimeSeekRequest(int64_t APTS, int64_t ADuration, int64_t AStartTime)
{
    // Past the end means the end; an input of unknown length is not limited.
    int64_t pos = APTS;
    if (ADuration >= 0 && ADuration < APTS)
        pos = ADuration;
    return TSeekRequest{pos + AStartTime, APTS <= 0 ? 1 : 0};
}

TSeekRequest RelativeSeekRequest(double AMasterClock, double ADelta)
{
    return TSeekRequest{std::llrint((AMasterClock + ADelta) * 1000000.0), std::llrint(ADelta * 1000000.0)};
}

TSeekRequest ByteSeekRequest(double ADelta, int64_t ABitRate, int64_t ACurrentPos)
{
    const double increment = ABitRate ? ADelta * static_cast<double>(ABitRate) / 8.0 : ADelta * 180000.0;
    return TSeekRequest{std::llrint(static_cast<double>(ACurrentPos) + increment), std::llrint(increment)};
}

// ---- clocks ----

double AudioClock(const TVideoState* is)
{
    double pts = is->audio_clock;
    const int bytesPerSecond = is->audio_tgt_rate * 2 * is->audio_tgt_channels;
    if (is->audio_st && bytesPerSecond > 0 && !is->audio_buf_silent) {
        const int pending = static_cast<int>(is->audio_buf_size) - is->audio_buf_index;
        pts -= static_cast<double>(pending) / bytesPerSecond;
    }
    return pts;
}

double VideoClock(const TVideoState* is)
{
    if (is->paused)
        return is->video_current_pts;
    if (is->video_current_pts_drift != 0)
        return is->video_current_pts_drift + WallTime();
    return static_cast<double>(is->StartTime) / 1000000.0;
}

double ExternalClock(const TVideoState* is)
{
    if (is->paused)
        return is->external_clock;
    return is->external_clock + static_cast<double>(WallTimeUs() - is->external_clock_time) * 0.000001;
}

void SetExternalClock(TVideoState* is, double APts)
{
    is->external_clock = APts;
    is->external_clock_time = WallTimeUs();
    is->external_clock_pending = 0;
}

double MasterClock(const TVideoState* is)
{
    switch (is->av_sync_type) {
    case AV_SYNC_VIDEO_MASTER:
        return is->video_st ? VideoClock(is) : AudioClock(is);
    case AV_SYNC_AUDIO_MASTER:
        return is->audio_st ? AudioClock(is) : VideoClock(is);
    default:
        return ExternalClock(is);
    }
}

double TargetDisplayTime(TVideoState* is, double APts)
{
    double delay = APts - is->frame_last_pts;
    if (delay <= 0 || delay >= NoSyncThreshold) {
        // A time stamp that goes back or jumps is not trusted: keep the last delay.
        delay = is->frame_last_delay;
    } else {
        is->frame_last_delay = delay;
    }
    is->frame_last_pts = APts;

    if ((is->av_sync_type == AV_SYNC_AUDIO_MASTER && is->audio_st) || is->av_sync_type == AV_SYNC_EXTERNAL_CLOCK) {
        const double diff = VideoClock(is) - MasterClock(is);
        const double threshold = delay <= 0.01 ? 0.01 : delay;
        if (std::fabs(diff) < NoSyncThreshold) {
            if (diff <= -threshold)
                delay = 0;          // video is late: show at once
            else if (diff >= threshold)
                delay = 2 * delay;  // video is early: wait longer
        }
    }
    is->frame_timer += delay;
    return is->frame_timer;
}

int AdjustAudioSamples(TVideoState* is, uint8_t* ABuffer, int ASize)
{
    if (!((is->av_sync_type == AV_SYNC_VIDEO_MASTER && is->video_st) || is->av_sync_type == AV_SYNC_EXTERNAL_CLOCK))
        return ASize;
    const int n = 2 * is->audio_tgt_channels;
    if (n <= 0 || is->audio_tgt_rate <= 0)
        return ASize;
    const double diff = AudioClock(is) - MasterClock(is);
    if (std::fabs(diff) >= NoSyncThreshold) {
        // Too far apart to be a drift (a seek, a jump of the master): start averaging anew.
        is->audio_diff_avg_count = 0;
        is->audio_diff_cum = 0;
        return ASize;
    }
    is->audio_diff_cum = diff + is->audio_diff_avg_coef * is->audio_diff_cum;
    if (is->audio_diff_avg_count < 20) {
        ++is->audio_diff_avg_count;
        return ASize;
    }
    const double average = is->audio_diff_cum * (1.0 - is->audio_diff_avg_coef);
    if (std::fabs(average) < is->audio_diff_threshold)
        return ASize;

    int wanted = ASize + static_cast<int>(std::nearbyint(diff * is->audio_tgt_rate)) * n;
    const int frames = ASize / n;
    const int minimum = (frames * 90 / 100) * n;
    const int maximum = (frames * 110 / 100) * n;
    if (wanted < minimum)
        wanted = minimum;
    else if (wanted > maximum)
        wanted = maximum;
    if (wanted > ASize) {
        if (ASize < n)
            return ASize;
        // Repeat the last sample frame.
        const uint8_t* last = ABuffer + ASize - n;
        for (uint8_t* p = ABuffer + ASize; p < ABuffer + wanted; p += n)
            std::copy(last, last + n, p);
    }
    return wanted;
}

void CopyToSampleArray(TVideoState* is, const int16_t* ASamples, int ASize)
{
    const std::lock_guard<std::mutex> lock(is->sample_mutex);
    int count = ASize / 2;
    int index = is->sample_array_index;
    while (count > 0) {
        const int len = std::min(count, SampleArraySize - index);
        std::copy(ASamples, ASamples + len, is->sample_array + index);
        ASamples += len;
        index += len;
        if (index >= SampleArraySize)
            index = 0;
        count -= len;
    }
    is->sample_array_index = index;
}

int SpectrumBits(int ASurfaceHeight)
{
    int bits = 1;
    while ((1 << bits) < 2 * ASurfaceHeight && bits < 30)
        ++bits;
    return bits;
}

// ---- geometry ----

TDisplayRect CalculateDisplayRect(int ASurfaceWidth, int ASurfaceHeight, float AAspect)
{
    TDisplayRect r;
    if (ASurfaceWidth <= 0 || ASurfaceHeight <= 0)
        return r;
    const double aspect = std::isfinite(AAspect) && AAspect > 0 ? AAspect : 1.0;
    int height = ASurfaceHeight & ~1;
    int width = static_cast<int>(std::nearbyint(height * aspect)) & ~1;
    if (width > ASurfaceWidth) {
        width = ASurfaceWidth & ~1;
        height = static_cast<int>(std::nearbyint(width / aspect)) & ~1;
    }
    // Never an empty rectangle (the scaler divides by its size): 2 pixels at least, as the surface allows.
    width = std::max(width, std::min(2, ASurfaceWidth));
    height = std::max(height, std::min(2, ASurfaceHeight));
    r.X = (ASurfaceWidth - width) / 2;
    r.Y = (ASurfaceHeight - height) / 2;
    r.Width = width;
    r.Height = height;
    return r;
}

float PictureAspect(float AAspectRatio, int ASurfaceWidth, int ASurfaceHeight, AVRational ASampleAspect,
                    int APictureWidth, int APictureHeight)
{
    float aspect;
    if (AAspectRatio < 0 && ASurfaceWidth > 0 && ASurfaceHeight > 0) {
        aspect = static_cast<float>(ASurfaceWidth) / static_cast<float>(ASurfaceHeight);
    } else if (AAspectRatio > 0) {
        aspect = AAspectRatio;
    } else {
        // The same rule as the conversion's live preview: the picture's own shape with its sample aspect.
        aspect = static_cast<float>(PictureDisplayAspect(ASampleAspect, APictureWidth, APictureHeight));
    }
    if (!std::isfinite(aspect) || aspect <= 0)
        aspect = 1.0f;
    return aspect;
}

AVPixelFormat SurfacePixelFormat(const SDL_PixelFormat* AFormat)
{
    if (!AFormat || SDL_BYTEORDER != SDL_LIL_ENDIAN)
        return AV_PIX_FMT_NONE;
    // The fourth byte of a 32-bit pixel is unused by the surface; the converters fill it like alpha.
    struct TLayout {
        int Bits;
        Uint32 R, G, B;
        AVPixelFormat Format;
    };
    static const TLayout Layouts[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, AV_PIX_FMT_BGRA}, {32, 0xFF, 0xFF00, 0xFF0000, AV_PIX_FMT_RGBA},
        {24, 0xFF0000, 0xFF00, 0xFF, AV_PIX_FMT_BGR24}, {24, 0xFF, 0xFF00, 0xFF0000, AV_PIX_FMT_RGB24},
        {16, 0xF800, 0x7E0, 0x1F, AV_PIX_FMT_RGB565}, {15, 0x7C00, 0x3E0, 0x1F, AV_PIX_FMT_RGB555},
    };
    for (const TLayout& l : Layouts)
        if (AFormat->BitsPerPixel == l.Bits && AFormat->Rmask == l.R && AFormat->Gmask == l.G && AFormat->Bmask == l.B)
            return l.Format;
    return AV_PIX_FMT_NONE;
}

int OverlayDimension(int ASize)
{
    return std::max(2, ASize & ~1);
}

AVFrame* WorkFrame(TFramePtr& AFrame, int AWidth, int AHeight)
{
    if (AFrame && AFrame->width == AWidth && AFrame->height == AHeight)
        return AFrame.get();
    AFrame.reset(ff::av_frame_alloc());
    if (!AFrame)
        return nullptr;
    AFrame->format = AV_PIX_FMT_YUV420P;
    AFrame->width = AWidth;
    AFrame->height = AHeight;
    if (ff::av_frame_get_buffer(AFrame.get(), 0) < 0) {
        AFrame.reset();
        return nullptr;
    }
    return AFrame.get();
}

}  // namespace FFPlay
