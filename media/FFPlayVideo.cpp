// The video side of the player: the decoding thread with its filter graph and frame skipping, the picture
// ring with its overlays, the refresh that shows what is due, the display on the SDL surface, the frame
// hook and the capture of the picture on screen.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFmpegLogger.h"
#include "Graphics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace FFPlay {

namespace {

bool QueueAborted(const TPacketQueue& q)
{
    return q.abort_request != 0;
}

// The video decoding thread's own objects: the graph goes first, then the frames and the packet.
struct TVideoDecoder {
    explicit TVideoDecoder(TVideoState* AState) : is(AState) {}
    ~TVideoDecoder() { FreeVideoFilterGraph(graph); }

    TVideoState* is;
    TFramePtr frame{ff::av_frame_alloc()};     // decoded
    TFramePtr filtered{ff::av_frame_alloc()};  // out of the graph
    TPacketPtr pkt{ff::av_packet_alloc()};
    TVideoFilterGraph graph;
    // What the graph was built for.
    int width = 0, height = 0, format = AV_PIX_FMT_NONE;
    AVRational sar{0, 1};
    bool graphEnded = false;       // the end of the input went into the graph
    bool drained = false;          // the decoder was sent the end of the input
    bool eofSignalled = false;     // the decoder's end was passed on to the graph
};

enum TDecodeResult { drAborted = -1, drNothing = 0, drPicture = 1, drFlushed = 2, drEnded = 3 };

bool BuildGraph(TVideoDecoder& ADecoder, int AWidth, int AHeight, int AFormat, AVRational ASar)
{
    TVideoState* is = ADecoder.is;
    TVideoFilterSpec spec;
    spec.InWidth = AWidth;
    spec.InHeight = AHeight;
    spec.InPixFmt = static_cast<AVPixelFormat>(AFormat);
    spec.InSampleAspect = ASar;
    // Turned as the stream's display matrix shows the pictures.
    spec.Turn = StreamTurn(is->video_st.load());
    spec.OutWidth = spec.Turn.ShownWidth(AWidth, AHeight);
    spec.OutHeight = spec.Turn.ShownHeight(AWidth, AHeight);
    spec.OutPixFmt = AV_PIX_FMT_YUV420P;
    spec.SwsFlags = is->Owner->sws_flags();
    spec.Chain = is->Owner->VideoFilters();
    int width = 0, height = 0;
    std::string error;
    if (BuildVideoFilterGraph(ADecoder.graph, spec, width, height, error) < 0) {
        TEngine::LogError(is, error.empty() ? std::string("Error opening filters!") : "Error opening filters: " + error);
        FreeVideoFilterGraph(ADecoder.graph);
        return false;
    }
    ADecoder.width = AWidth;
    ADecoder.height = AHeight;
    ADecoder.format = AFormat;
    ADecoder.sar = ASar;
    ADecoder.graphEnded = false;
    return true;
}

// The picture's time stamp in the stream's time base as the component chooses it; AV_NOPTS_VALUE when
// it has none.
int64_t ChoosePts(const AVFrame* AFrame, int AReorder)
{
    if (AReorder < 0)
        return AFrame->best_effort_timestamp;
    if (AReorder > 0)
        return AFrame->pts != AV_NOPTS_VALUE ? AFrame->pts : AFrame->pkt_dts;
    return AFrame->pkt_dts != AV_NOPTS_VALUE ? AFrame->pkt_dts : AFrame->pts;
}

// Frame skipping: true when the decoded picture is to be shown. The refresh raises the share of
// pictures to skip while they come late, under the ring's lock.
bool TakeDecodedPicture(TVideoState* is)
{
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    // A step shows the very next picture, however late the playback before it or the step itself was.
    if (is->Owner->Stepping()) {
        is->skip_frames_index = 0.0f;
        return true;
    }
    is->skip_frames_index += 1;
    if (is->skip_frames_index < is->skip_frames)
        return false;
    is->skip_frames_index -= std::max(is->skip_frames, 1.0f);
    return true;
}

// After a cut the pictures are timed from now on, and none is skipped.
void RestartTiming(TVideoState* is)
{
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    is->frame_last_pts = static_cast<double>(AV_NOPTS_VALUE);
    is->frame_last_delay = 0;
    is->frame_timer = WallTime();
    is->skip_frames = 1.0f;
    is->skip_frames_index = 0.0f;
}

// Lets whoever waits for a seek's picture go, for a picture or a drain of the input after the last cut
// (ADrain publishes the drain with it): true when it did. Looked at under drain_lock, which a seek holds
// while it cuts, so what the decoder gave of the input before a cut made meanwhile never ends that seek's
// wait.
bool SignalAfterCut(TVideoState* is, bool ADrain)
{
    std::lock_guard<std::mutex> lock(is->drain_lock);
    if (!is->seek_flushed)
        return false;
    if (ADrain)
        is->video_drained = 1;
    TEngine::SignalPicture(is);
    return true;
}

// Takes the next decoded picture or the next packet. A picture leaves with its pts in microseconds.
int DecodeVideoPacket(TVideoDecoder& ADecoder)
{
    TVideoState* is = ADecoder.is;
    AVCodecContext* dec = is->video_dec.get();
    AVPacket* pkt = ADecoder.pkt.get();
    int r = ff::avcodec_receive_frame(dec, ADecoder.frame.get());
    if (r == 0) {
        const int64_t pts = ChoosePts(ADecoder.frame.get(), is->Owner->decoder_reorder_pts());
        ADecoder.frame->pts = pts == AV_NOPTS_VALUE
                                  ? AV_NOPTS_VALUE
                                  : ff::av_rescale_q(pts, is->video_st.load()->time_base, MicrosecondTimeBase);
        if (TakeDecodedPicture(is))
            return drPicture;
        ++is->PicturesSkipped;
        ff::av_frame_unref(ADecoder.frame.get());
        return drNothing;
    }
    if (r == AVERROR_EOF && !ADecoder.eofSignalled) {
        ADecoder.eofSignalled = true;
        return drEnded;
    }
    if (r == AVERROR_EOF && ADecoder.drained && !is->video_drained) {
        // Every picture up to the end mark is out of the decoder and the filters, and queued: the input has
        // ended for the video. Whoever waits for the next picture (a seek to the end) is let go, and the play
        // thread looks whether the end has come. A seek made meanwhile (its flush not taken yet) has cut the
        // input before this end: that drain is nobody's news, and a picture of the seek's is waited for.
        if (SignalAfterCut(is, true)) {
            TEngine::EndStep(is, TEndStep::VideoDrained);
            TEngine::ArmRefresh(is);
        }
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        TEngine::Log(is, llVerbose, LibErrorText("video decoder", r));
        // A draining decoder gives the pictures it holds, or the errors of their damaged data, until its end
        // (the libraries end a drain that fails again and again): it is asked again, no packet comes.
        if (ADecoder.drained)
            return drNothing;
    }

    TPacketKind kind = pkData;
    if (GetPacket(is->videoq, pkt, true, kind) < 0)
        return drAborted;
    if (kind == pkFlush) {
        ff::avcodec_flush_buffers(dec);
        TEngine::FlushPictureQueue(is);
        RestartTiming(is);
        is->seek_flushed = 1;
        is->video_drained = 0;
        ADecoder.drained = false;
        ADecoder.eofSignalled = false;
        return drFlushed;
    }
    if (kind == pkEnd) {
        // The read thread's end of the input: the decoder drains (its last pictures come out, then its end).
        TEngine::EndStep(is, TEndStep::MarkTaken);
        if (!ADecoder.drained) {
            ff::avcodec_send_packet(dec, nullptr);
            ADecoder.drained = true;
        }
        return drNothing;
    }
    if (pkt->size == 0) {
        // An empty packet of the file (a repeated picture in some containers) holds nothing to decode.
        ff::av_packet_unref(pkt);
        return drNothing;
    }
    if (ADecoder.drained) {
        // Reading went on after the end without a seek: the decoder takes packets again.
        ff::avcodec_flush_buffers(dec);
        is->video_drained = 0;
        ADecoder.drained = false;
        ADecoder.eofSignalled = false;
    }
    r = ff::avcodec_send_packet(dec, pkt);
    if (r < 0 && r != AVERROR(EAGAIN))
        TEngine::Log(is, llVerbose, LibErrorText("video decoder", r));
    ff::av_packet_unref(pkt);
    return drNothing;
}

// 1 with the next filtered picture, -1 when none can be had (aborted, or the graph cannot be built).
int TakeFilteredFrame(TVideoDecoder& ADecoder)
{
    TVideoState* is = ADecoder.is;
    for (;;) {
        if (ADecoder.graph.Sink) {
            const int r = ff::av_buffersink_get_frame_flags(ADecoder.graph.Sink, ADecoder.filtered.get(), 0);
            if (r >= 0)
                return 1;
            if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
                return -1;
        }
        switch (DecodeVideoPacket(ADecoder)) {
        case drAborted:
            return -1;
        case drPicture: {
            AVFrame* frame = ADecoder.frame.get();
            const bool changed = frame->width != ADecoder.width || frame->height != ADecoder.height ||
                                 frame->format != ADecoder.format || av_cmp_q(frame->sample_aspect_ratio, ADecoder.sar) != 0;
            if (!ADecoder.graph.Sink || ADecoder.graphEnded || changed) {
                if (ADecoder.graph.Sink && changed)
                    TEngine::Log(is, llVerbose, "Picture properties changed.");
                if (!BuildGraph(ADecoder, frame->width, frame->height, frame->format, frame->sample_aspect_ratio)) {
                    ff::av_frame_unref(frame);
                    return -1;
                }
            }
            const int r = AddVideoFilterFrame(ADecoder.graph, frame);
            ff::av_frame_unref(frame);
            if (r < 0) {
                TEngine::Log(is, llVerbose, LibErrorText("video filters", r));
                return -1;
            }
            break;
        }
        case drEnded:
            // Pictures the filters hold come out.
            if (ADecoder.graph.Sink && !ADecoder.graphEnded) {
                AddVideoFilterFrame(ADecoder.graph, nullptr);
                ADecoder.graphEnded = true;
            }
            break;
        default:
            break;
        }
    }
}

// The duration of one picture of the stream, in seconds.
double FrameDelay(const TVideoState* is, const AVFrame* AFrame)
{
    AVRational rate = is->video_dec->framerate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = is->video_st.load()->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = is->video_st.load()->r_frame_rate;
    const double delay = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
    return delay + AFrame->repeat_pict * delay * 0.5;
}

// A picture without a time stamp takes the running video clock as its time (a time stamp of 0 is a real
// one: the first picture after a seek back to the start has it).
int PresentPicture(TVideoState* is, AVFrame* AFrame, bool ATimed, double APts, int64_t APos)
{
    if (ATimed)
        is->video_clock = APts;
    else
        APts = is->video_clock;
    is->video_clock += FrameDelay(is, AFrame);
    return TEngine::EnqueuePicture(is, AFrame, APts, APos);
}

// A slot neither queued nor on screen (there is always one while the queue has room).
int FreeSlot(const TVideoState* is)
{
    for (int i = 0; i < PictureSlotCount; ++i) {
        bool used = i == is->pictq_shown;
        for (int k = 0; k < is->pictq_size; ++k)
            used = used || is->pictq_order[k] == i;
        if (!used)
            return i;
    }
    return 0;
}

// Removes the oldest queued picture; with AShow it becomes the picture on screen.
void PopPicture(TVideoState* is, bool AShow)
{
    const int slot = is->pictq_order[0];
    for (int k = 1; k < is->pictq_size; ++k)
        is->pictq_order[k - 1] = is->pictq_order[k];
    --is->pictq_size;
    // Counted with the pop: the end of the video, decided from the ring on another thread, finds every
    // picture handled.
    if (AShow) {
        is->pictq_shown = slot;
        is->last_shown_time = WallTime();
        ++is->PicturesShown;
    } else {
        ++is->PicturesDropped;
    }
    is->pictq_cond.notify_all();
}

// The overlay's planes as a planar YUV 4:2:0 picture (YV12 keeps V before U).
TAVPicture OverlayPicture(const SDL_Overlay* AOverlay)
{
    TAVPicture picture{};
    picture.data[0] = AOverlay->pixels[0];
    picture.data[1] = AOverlay->pixels[2];
    picture.data[2] = AOverlay->pixels[1];
    picture.linesize[0] = AOverlay->pitches[0];
    picture.linesize[1] = AOverlay->pitches[2];
    picture.linesize[2] = AOverlay->pitches[1];
    return picture;
}

TAVPicture FramePicture(const AVFrame* AFrame)
{
    TAVPicture picture{};
    for (int i = 0; i < 3; ++i) {
        picture.data[i] = AFrame->data[i];
        picture.linesize[i] = AFrame->linesize[i];
    }
    return picture;
}

// The planes of the picture a slot holds: its frame's, else its (hardware) overlay's, which the caller
// has locked.
TAVPicture SlotPicture(const TPictureSlot& ASlot)
{
    return ASlot.frame ? FramePicture(ASlot.frame.get()) : OverlayPicture(ASlot.overlay.get());
}

}  // namespace

// ---- the decoding thread ----

int TEngine::VideoDecodeThread(void* AArg)
{
    auto* is = static_cast<TVideoState*>(AArg);
    TCustomPlayer* player = is->Owner;
    TVideoDecoder decoder(is);
    const AVCodecContext* dec = is->video_dec.get();
    bool ok = decoder.frame && decoder.filtered && decoder.pkt;
    // A graph that cannot be built for the stream's pictures ends the video at once (audio plays on).
    if (ok && dec->width > 0 && dec->height > 0 && dec->pix_fmt != AV_PIX_FMT_NONE)
        ok = BuildGraph(decoder, dec->width, dec->height, dec->pix_fmt, dec->sample_aspect_ratio);

    while (ok) {
        // Let go while paused (by a seek or an open, not by a step or a resume): the picture it decodes now
        // is not a step's.
        bool whilePaused = false;
        {
            // Paused, it waits for the resume, a step, a seek or the end (Wake). A seek asked for and not yet
            // shown goes on to its first picture, also when the pause came after the seek was asked for.
            std::unique_lock<std::mutex> lock(is->wake_mutex);
            const auto go = [is] {
                return !is->paused || QueueAborted(is->videoq) || is->seek_paused || is->open_paused || is->seek_req ||
                       is->seek_done;
            };
            if (!go()) {
                is->video_gated = 1;
                is->wake_cond.wait(lock, go);
                is->video_gated = 0;
                // A read thread that went idle meanwhile feeds the picture to come.
                lock.unlock();
                is->wake_cond.notify_all();
            }
            whilePaused = is->paused != 0;
        }
        if (TakeFilteredFrame(decoder) < 0)
            break;
        AVFrame* out = decoder.filtered.get();
        if (is->seek_done && is->seek_flushed) {
            is->seek_done = 0;
            is->seek_paused = 0;
        }
        const AVRational tb = ff::av_buffersink_get_time_base(decoder.graph.Sink);
        const bool timed = out->pts != AV_NOPTS_VALUE;
        const double pts = timed ? static_cast<double>(out->pts) * av_q2d(tb) : is->video_clock.load();
        if (is->external_clock_pending)
            SetExternalClock(is, pts);
        const int r = PresentPicture(is, out, timed, pts, out->pkt_pos);
        ff::av_frame_unref(out);
        if (r < 0)
            break;
        // Pictures decoded before a seek's cut still come out of the decoder: only those after it count.
        SignalAfterCut(is, false);
        // A picture withdraws an end announced before it.
        WithdrawEnd(is);
        // The pictures of a paused open are not a step's: a step asked for once the open holds (its pause
        // is announced with the second picture) is made by the next picture, not ended by this one.
        const bool opening = is->open_paused != 0;
        if (opening) {
            if (is->open_paused >= 2) {
                is->open_paused = 0;
                player->SetPlayState(psPause);
            } else {
                ++is->open_paused;
            }
        }
        // A step's picture pauses the playback again. A picture decoded while paused (a seek's, or the one
        // before the seek's cut) leaves the pause as it is: switching it would set the playback going, or
        // take a step asked for meanwhile for done without its picture.
        if (player->Fstep && !opening && !whilePaused && !is->paused && !is->abort_request)
            SwitchPause(is);
    }

    if (!QueueAborted(is->videoq)) {
        // Ended on its own: the file goes on as one without video; whoever waits for a picture is let go.
        {
            std::lock_guard<std::mutex> lock(is->switch_lock);
            is->video_ended = 1;
            FlushPacketQueue(is->videoq);
        }
        SignalPicture(is);
        if (is->open_paused) {
            is->open_paused = 0;
            player->SetPlayState(psPause);
        }
        // The file plays on as one without video: its end may have come.
        ArmRefresh(is);
    }
    return 0;
}

// ---- the picture ring ----

void TEngine::FlushPictureQueue(TVideoState* is)
{
    std::unique_lock<std::mutex> lock(is->pictq_mutex);
    for (int k = 0; k < is->pictq_size; ++k)
        is->pictq[is->pictq_order[k]].target_time = 0;
    // Nothing from before the cut is shown after it: the refresh retires what is queued.
    while (is->pictq_size > 0 && !QueueAborted(is->videoq))
        is->pictq_cond.wait_for(lock, std::chrono::milliseconds(10));
    is->video_current_pos = -1;
}

int TEngine::EnqueuePicture(TVideoState* is, AVFrame* AFrame, double APts, int64_t APos)
{
    TCustomPlayer* player = is->Owner;
    std::unique_lock<std::mutex> lock(is->pictq_mutex);
    if (is->pictq_size >= PictureQueueSize && is->refresh != 1)
        is->skip_frames = std::max(0.95f, is->skip_frames * 0.95f);
    // A picture decoded before a seek's cut would only be dropped: it waits for no room.
    const auto cut = [is] { return is->seek_done && !is->seek_flushed; };
    while (is->pictq_size >= PictureQueueSize && !QueueAborted(is->videoq) && !cut())
        is->pictq_cond.wait_for(lock, std::chrono::milliseconds(50));
    if (QueueAborted(is->videoq))
        return -1;
    if (cut()) {
        ++is->PicturesDropped;
        return 0;
    }

    const int index = FreeSlot(is);
    is->pictq_windex = index;
    is->sink_width = AFrame->width;
    is->sink_height = AFrame->height;
    is->sink_format = AFrame->format;
    TPictureSlot& slot = is->pictq[index];
    const int width = OverlayDimension(AFrame->width);
    const int height = OverlayDimension(AFrame->height);
    if (!slot.overlay || slot.width != width || slot.height != height) {
        slot.allocated = 0;
        lock.unlock();
        PushEvent(AllocEvent, is);
        lock.lock();
        while (!slot.allocated && !QueueAborted(is->videoq))
            is->pictq_cond.wait_for(lock, std::chrono::milliseconds(50));
        if (QueueAborted(is->videoq))
            return -1;
    }
    SDL_Overlay* overlay = slot.overlay.get();
    lock.unlock();
    // Without an overlay the picture is dropped.
    if (!overlay) {
        return 0;
    }

    TFramePtr picture = PreparePicture(is, AFrame, slot.width, slot.height);
    if (!picture)
        return 0;
    if (HookWanted(player) && ff::av_frame_make_writable(picture.get()) >= 0) {
        TAVPicture planes = FramePicture(picture.get());
        DoHook(is, picture.get(), planes, slot.width, slot.height, APts);
    }
    if (overlay->hw_overlay) {
        // Display hardware takes the picture from its own memory.
        ff::SDL_LockYUVOverlay(overlay);
        TAVPicture dest = OverlayPicture(overlay);
        ff::av_image_copy(dest.data, dest.linesize, const_cast<const uint8_t**>(picture->data), picture->linesize,
                          AV_PIX_FMT_YUV420P, slot.width, slot.height);
        ff::SDL_UnlockYUVOverlay(overlay);
        picture.reset();
    }
    // The slot is neither queued nor on screen: nobody else reads its frame now (the one it held is freed).
    slot.frame = std::move(picture);

    lock.lock();
    slot.pts = APts;
    slot.byte_pos = APos;
    slot.pic_width = AFrame->width;
    slot.pic_height = AFrame->height;
    slot.sar = AFrame->sample_aspect_ratio;
    slot.target_time = TargetDisplayTime(is, APts);
    is->pictq_order[is->pictq_size++] = index;
    ++is->PicturesQueued;
    lock.unlock();
    ArmRefresh(is);
    return 0;
}

TFramePtr TEngine::PreparePicture(TVideoState* is, const AVFrame* AFrame, int AWidth, int AHeight)
{
    const bool flip = is->Owner->FVerticalFlip;
    if (AFrame->format == AV_PIX_FMT_YUV420P && AFrame->width == AWidth && AFrame->height == AHeight && !flip)
        return TFramePtr(ff::av_frame_clone(AFrame));

    TFramePtr picture;
    if (!WorkFrame(picture, AWidth, AHeight))
        return nullptr;
    // The source planes, upside down when flipped (the decoded frame itself stays as it is).
    const uint8_t* src[4] = {AFrame->data[0], AFrame->data[1], AFrame->data[2], nullptr};
    int srcLinesize[4] = {AFrame->linesize[0], AFrame->linesize[1], AFrame->linesize[2], 0};
    if (flip && AFrame->height > 0) {
        const int chromaHeight = (AFrame->height + 1) / 2;
        src[0] += static_cast<ptrdiff_t>(srcLinesize[0]) * (AFrame->height - 1);
        src[1] += static_cast<ptrdiff_t>(srcLinesize[1]) * (chromaHeight - 1);
        src[2] += static_cast<ptrdiff_t>(srcLinesize[2]) * (chromaHeight - 1);
        for (int i = 0; i < 3; ++i)
            srcLinesize[i] = -srcLinesize[i];
    }
    if (AFrame->format == AV_PIX_FMT_YUV420P && AFrame->width >= AWidth && AFrame->height >= AHeight) {
        ff::av_image_copy(picture->data, picture->linesize, src, srcLinesize, AV_PIX_FMT_YUV420P, AWidth, AHeight);
    } else {
        // Pictures under 2 x 2 are enlarged to the overlay, pixel by pixel.
        // The cached context is handed over and the one returned kept (the old one is freed when replaced).
        is->img_convert_ctx.reset(ff::sws_getCachedContext(is->img_convert_ctx.release(), AFrame->width,
            AFrame->height, static_cast<AVPixelFormat>(AFrame->format), AWidth, AHeight, AV_PIX_FMT_YUV420P,
            SWS_POINT, nullptr, nullptr, nullptr));
        if (!is->img_convert_ctx)
            return nullptr;
        ff::sws_scale(is->img_convert_ctx.get(), src, srcLinesize, 0, AFrame->height, picture->data,
                      picture->linesize);
    }
    ff::av_frame_copy_props(picture.get(), AFrame);
    return picture;
}

void TEngine::AllocateOverlay(TVideoState* is)
{
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    TPictureSlot& slot = is->pictq[is->pictq_windex];
    slot.overlay.reset();
    slot.width = OverlayDimension(is->sink_width);
    slot.height = OverlayDimension(is->sink_height);
    slot.pix_fmt = is->sink_format;
    if (SDL_Surface* screen = is->Owner->Fscreen)
        slot.overlay.reset(ff::SDL_CreateYUVOverlay(slot.width, slot.height, SDL_YV12_OVERLAY, screen));
    slot.allocated = 1;
    is->pictq_cond.notify_all();
}

// ---- refresh and display ----

// Frees the queued subtitles that have ended by the picture on screen, or that a later one has replaced.
void TEngine::RetireEndedSubtitles(TVideoState* is)
{
    if (!is->subtitle_st)
        return;
    std::lock_guard<std::mutex> subLock(is->subpq_mutex);
    const double current = is->video_current_pts;
    while (is->subpq_size > 0) {
        TSubtitleSlot& sp = is->subpq[is->subpq_rindex];
        TSubtitleSlot* sp2 = is->subpq_size > 1 ? &is->subpq[(is->subpq_rindex + 1) % SubPictureQueueSize] : nullptr;
        if (current <= sp.pts + static_cast<double>(sp.sub.end_display_time) / 1000 &&
            !(sp2 && current > sp2->pts + static_cast<double>(sp2->sub.start_display_time) / 1000))
            break;
        FreeSubtitlePicture(sp);
        is->subpq_rindex = (is->subpq_rindex + 1) % SubPictureQueueSize;
        --is->subpq_size;
        is->subpq_cond.notify_all();
    }
}

void TEngine::RefreshVideo(TVideoState* is, bool AAdvance)
{
    TCustomPlayer* player = is->Owner;
    {
        // A closed subtitle stream leaves its queued subtitles to be freed here.
        std::lock_guard<std::mutex> lock(is->subpq_mutex);
        if (is->subtitle_stream_changed) {
            while (is->subpq_size > 0) {
                FreeSubtitlePicture(is->subpq[is->subpq_rindex]);
                is->subpq_rindex = (is->subpq_rindex + 1) % SubPictureQueueSize;
                --is->subpq_size;
            }
            is->subtitle_stream_changed = 0;
            is->subpq_cond.notify_all();
        }
    }
    if (!VideoPlays(is)) {
        // Without pictures the position follows the sound; with neither (a video stream that ended on its
        // own, no sound device) the end of the input is still announced.
        if (is->audio_st)
            DisplayFrame(is);
        player->UpdatePosition(is);
        return;
    }
    if (!AAdvance) {
        // A redraw: the picture on screen again, the queue untouched, with the subtitle of its time.
        RetireEndedSubtitles(is);
        DisplayFrame(is);
        return;
    }

    bool dropping = is->seek_done != 0;
    bool shown = true;
    std::unique_lock<std::mutex> lock(is->pictq_mutex);
    while (is->pictq_size > 0) {
        if (is->seek_done)
            dropping = true;
        const double now = WallTime();
        TPictureSlot& slot = is->pictq[is->pictq_order[0]];
        if (now < slot.target_time)
            return;   // nothing is due yet
        is->video_current_pts = slot.pts;
        is->video_current_pts_drift = slot.pts - now;
        is->video_current_pos = slot.byte_pos;
        const double nextTarget = is->pictq_size > 1 ? is->pictq[is->pictq_order[1]].target_time
                                                     : slot.target_time + is->video_clock - slot.pts;
        // Nothing is late while paused or stepping (the pictures of a paused open or of a step are the ones
        // to show).
        if ((player->Fframedrop && now > nextTarget && !is->IsDevice && !is->paused && !player->Fstep) ||
            dropping) {
            // At most nine of ten decoded pictures are skipped: a machine too slow for the file, where every
            // picture comes late, still sees the playback move instead of a share that grows without end.
            is->skip_frames = std::min(is->skip_frames * 1.05f, MaxSkipFrames);
            // A late picture alone in the queue goes only while others reach the screen: after half a second
            // without a new picture it is shown however late (a still picture, a machine too slow for the
            // file: a picture now and then rather than none at all).
            const bool lateAlone = now > nextTarget + 0.5 && now - is->last_shown_time < 0.5;
            if (is->pictq_size > 1 || lateAlone || dropping) {
                PopPicture(is, false);
                shown = false;
                continue;
            }
        }

        RetireEndedSubtitles(is);
        PopPicture(is, true);
        lock.unlock();
        DisplayFrame(is);
        shown = true;
        break;
    }
    if (lock.owns_lock())
        lock.unlock();
    if (shown)
        player->UpdatePosition(is);
}

void TEngine::DisplayFrame(TVideoState* is)
{
    if (!is->Owner->Fscreen)
        OpenVideoSurface(is, false);
    if (is->audio_st && is->show_audio) {
        DisplayAudio(is);
        AskForHost(is);
    } else if (VideoPlays(is)) {
        DisplayVideoImage(is);
        if (PictureOnScreen(is))
            AskForHost(is);
    }
}

bool TEngine::PictureOnScreen(TVideoState* is)
{
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    return is->pictq_shown >= 0 && is->pictq[is->pictq_shown].overlay;
}

void TEngine::AskForHost(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    if (is->host_asked || !player->FHostWindow || !player->Fscreen)
        return;
    const std::shared_ptr<TEventChannel> channel = player->FPlayEvent;
    if (!channel)
        return;
    is->host_asked = true;
    // Drawn while the host was unmapped, the picture is drawn again when the shown host is exposed.
    channel->HostWanted = true;
    channel->Ring.Wake();
}

void TEngine::DisplayVideoImage(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    SDL_Surface* screen = player->Fscreen;
    if (!screen)
        return;
    std::unique_lock<std::mutex> lock(is->pictq_mutex);
    if (is->pictq_shown < 0)
        return;
    TPictureSlot& slot = is->pictq[is->pictq_shown];
    if (!slot.overlay)
        return;
    const float aspect = PictureAspect(player->FAspectRatio, screen->w, screen->h, slot.sar, slot.pic_width, slot.pic_height);

    if (is->subtitle_st) {
        std::lock_guard<std::mutex> subLock(is->subpq_mutex);
        if (is->subpq_size > 0) {
            const TSubtitleSlot& sp = is->subpq[is->subpq_rindex];
            // Blended into the picture itself (a frame the decoder may still hold is copied first).
            if (slot.pts >= sp.pts + static_cast<double>(sp.sub.start_display_time) / 1000 &&
                (!slot.frame || ff::av_frame_make_writable(slot.frame.get()) >= 0)) {
                if (!slot.frame)
                    ff::SDL_LockYUVOverlay(slot.overlay.get());
                const TAVPicture picture = SlotPicture(slot);
                for (unsigned i = 0; i < sp.sub.num_rects; ++i) {
                    const AVSubtitleRect* rect = sp.sub.rects[i];
                    if (rect && rect->type == SUBTITLE_BITMAP && rect->data[0] && rect->data[1])
                        BlendSubtitleRect(picture, *rect, slot.width, slot.height);
                }
                if (!slot.frame)
                    ff::SDL_UnlockYUVOverlay(slot.overlay.get());
            }
        }
    }

    const TDisplayRect r = CalculateDisplayRect(screen->w, screen->h, aspect);
    SDL_Rect rect;
    rect.x = static_cast<Sint16>(is->xleft + r.X);
    rect.y = static_cast<Sint16>(is->ytop + r.Y);
    rect.w = static_cast<Uint16>(r.Width);
    rect.h = static_cast<Uint16>(r.Height);
    if (is->no_background.exchange(0) || rect.x != is->display_rect.x || rect.y != is->display_rect.y ||
        rect.w != is->display_rect.w || rect.h != is->display_rect.h) {
        FillBackground(screen, rect);
        is->display_rect = rect;
    }
    if (slot.frame && DisplaySoftwareOverlay(is, slot, screen, rect))
        return;
    if (slot.frame) {
        // A surface the converter cannot write: SDL converts the picture from its overlay.
        ff::SDL_LockYUVOverlay(slot.overlay.get());
        TAVPicture dest = OverlayPicture(slot.overlay.get());
        ff::av_image_copy(dest.data, dest.linesize, const_cast<const uint8_t**>(slot.frame->data),
                          slot.frame->linesize, AV_PIX_FMT_YUV420P, slot.width, slot.height);
        ff::SDL_UnlockYUVOverlay(slot.overlay.get());
    }
    ff::SDL_DisplayYUVOverlay(slot.overlay.get(), &rect);
}

void TEngine::FillBackground(SDL_Surface* AScreen, const SDL_Rect& ARect)
{
    const int right = ARect.x + ARect.w, bottom = ARect.y + ARect.h;
    const SDL_Rect bands[] = {
        {0, 0, static_cast<Uint16>(AScreen->w), static_cast<Uint16>(std::max(0, static_cast<int>(ARect.y)))},
        {0, static_cast<Sint16>(bottom), static_cast<Uint16>(AScreen->w), static_cast<Uint16>(std::max(0, AScreen->h - bottom))},
        {0, ARect.y, static_cast<Uint16>(std::max(0, static_cast<int>(ARect.x))), ARect.h},
        {static_cast<Sint16>(right), ARect.y, static_cast<Uint16>(std::max(0, AScreen->w - right)), ARect.h},
    };
    const Uint32 black = ff::SDL_MapRGB(AScreen->format, 0, 0, 0);
    for (SDL_Rect band : bands) {
        if (band.w == 0 || band.h == 0)
            continue;
        ff::SDL_FillRect(AScreen, &band, black);
        ff::SDL_UpdateRect(AScreen, band.x, band.y, band.w, band.h);
    }
}

bool TEngine::DisplaySoftwareOverlay(TVideoState* is, TPictureSlot& ASlot, SDL_Surface* AScreen, const SDL_Rect& ARect)
{
    // Without display hardware SDL converts overlays with plain C code; the libraries' converter does the
    // same work several times faster, in the colour range the picture was made in.
    const AVPixelFormat format = SurfacePixelFormat(AScreen->format);
    if (format == AV_PIX_FMT_NONE || ARect.w == 0 || ARect.h == 0 || ARect.x + ARect.w > AScreen->w ||
        ARect.y + ARect.h > AScreen->h)
        return false;
    is->display_convert_ctx.reset(ff::sws_getCachedContext(is->display_convert_ctx.release(), ASlot.width,
        ASlot.height, AV_PIX_FMT_YUV420P, ARect.w, ARect.h, format, is->Owner->sws_flags(), nullptr, nullptr,
        nullptr));
    if (!is->display_convert_ctx)
        return false;
    // The converter writes an unscaled picture in whole groups of 8 pixels, never past a line: a width of
    // such groups goes straight onto the surface. Other pictures go through an aligned picture of their
    // own (the converter may write past the end of a line there), then row by row onto the surface.
    const bool direct = ARect.w == ASlot.width && ARect.h == ASlot.height && ARect.w % 8 == 0;
    AVFrame* staged = nullptr;
    if (!direct) {
        TFramePtr& kept = is->display_frame;
        if (!kept || kept->width != ARect.w || kept->height != ARect.h || kept->format != format) {
            kept.reset(ff::av_frame_alloc());
            if (!kept)
                return false;
            kept->format = format;
            kept->width = ARect.w;
            kept->height = ARect.h;
            if (ff::av_frame_get_buffer(kept.get(), 0) < 0) {
                kept.reset();
                return false;
            }
        }
        staged = kept.get();
    }
    if (SDL_MUSTLOCK(AScreen) && ff::SDL_LockSurface(AScreen) < 0)
        return false;
    const TAVPicture picture = FramePicture(ASlot.frame.get());
    const int bytes = AScreen->format->BytesPerPixel;
    uint8_t* origin = static_cast<uint8_t*>(AScreen->pixels) + static_cast<ptrdiff_t>(ARect.y) * AScreen->pitch +
                      ARect.x * bytes;
    if (direct) {
        uint8_t* dest[4] = {origin, nullptr, nullptr, nullptr};
        const int destLinesize[4] = {AScreen->pitch, 0, 0, 0};
        ff::sws_scale(is->display_convert_ctx.get(), picture.data, picture.linesize, 0, ASlot.height, dest,
                      destLinesize);
    } else {
        ff::sws_scale(is->display_convert_ctx.get(), picture.data, picture.linesize, 0, ASlot.height, staged->data,
                      staged->linesize);
        for (int y = 0; y < ARect.h; ++y)
            std::memcpy(origin + static_cast<ptrdiff_t>(y) * AScreen->pitch,
                        staged->data[0] + static_cast<ptrdiff_t>(y) * staged->linesize[0],
                        static_cast<size_t>(ARect.w) * bytes);
    }
    if (SDL_MUSTLOCK(AScreen))
        ff::SDL_UnlockSurface(AScreen);
    ff::SDL_UpdateRect(AScreen, ARect.x, ARect.y, ARect.w, ARect.h);
    return true;
}

int TEngine::OpenVideoSurface(TVideoState* is, bool AForce)
{
    TCustomPlayer* player = is->Owner;
    int w = 640, h = 480;
    if (player->Fis_full_screen && player->Ffs_screen_width > 0) {
        w = player->Ffs_screen_width;
        h = player->Ffs_screen_height;
    } else if (!player->Fis_full_screen && player->Fscreen_width > 0 && player->Fscreen_height > 0) {
        w = player->Fscreen_width;
        h = player->Fscreen_height;
    } else {
        std::lock_guard<std::mutex> lock(is->pictq_mutex);
        if (is->sink_width > 0 && is->sink_height > 0) {
            w = OverlayDimension(is->sink_width);
            h = OverlayDimension(is->sink_height);
        }
    }
    SDL_Surface* screen = player->Fscreen;
    if (!AForce && screen && screen->w == is->width && screen->w == w && screen->h == is->height && screen->h == h)
        return 0;
    const Uint32 flags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL | (player->Fis_full_screen ? SDL_FULLSCREEN : SDL_RESIZABLE);
    screen = ff::SDL_SetVideoMode(w, h, 0, flags);
    // Overlays need 16 bits per pixel or more (the dummy driver's default depth is 8).
    if (screen && screen->format && screen->format->BitsPerPixel < 16)
        screen = ff::SDL_SetVideoMode(w, h, 32, flags);
    player->Fscreen = screen;
    if (!screen) {
        LogError(is, "SDL: could not set video mode.");
        return -1;
    }
    if (!player->FHostWindow)
        ff::SDL_WM_SetCaption("FFPlayer", "FFPlayer");
    is->width = screen->w;
    is->no_background = 1;
    is->height = screen->h;
    return 0;
}

// ---- hook and capture ----

bool TEngine::HookWanted(TCustomPlayer* APlayer)
{
    if (!APlayer->FHook)
        return false;
    std::lock_guard<std::mutex> lock(APlayer->FHandlerLock);
    return APlayer->OnHook.Assigned();
}

bool TEngine::DoHook(TVideoState* is, AVFrame* /*ASource*/, TAVPicture& ADest, int AWidth, int AHeight, double APts)
{
    TCustomPlayer* player = is->Owner;
    if (!player->FHook)
        return false;
    THookEvent handler;
    {
        std::lock_guard<std::mutex> lock(player->FHandlerLock);
        handler = player->OnHook;
    }
    if (!handler.Assigned())
        return false;
    if (!player->FHookContext) {
        player->FHookContext = std::make_unique<TRGBConvertContext>();
        ResetRGBConvertContext(*player->FHookContext);
    }
    TRGBConvertContext& ctx = *player->FHookContext;
    // The bitmap follows the picture's size.
    if (!FrameToBitmap(ctx, ADest, AV_PIX_FMT_YUV420P, AWidth, AHeight) || ctx.RGBPictureRef.data[0] != ctx.RGBPicture.data[0]) {
        LogError(is, "Cannot initialize the toRGB conversion context");
        return false;
    }
    TBitmap* bitmap = ctx.Bitmap;
    const int64_t t = std::llrint(APts * 1000000.0) - is->StartTime;
    bitmap->Canvas()->Lock();
    try {
        handler(player, bitmap, t);
    } catch (const std::exception& e) {
        bitmap->Canvas()->Unlock();
        LogError(is, std::string("Error occurs OnHook: ") + e.what());
        return false;
    } catch (...) {
        bitmap->Canvas()->Unlock();
        LogError(is, "Error occurs OnHook: unknown exception");
        return false;
    }
    bitmap->Canvas()->Unlock();

    const int rowBytes = std::min(AWidth * 3, ctx.RGBPicture.linesize[0]);
    for (int y = 0; y < AHeight; ++y)
        std::memcpy(ctx.RGBPicture.data[0] + static_cast<ptrdiff_t>(y) * ctx.RGBPicture.linesize[0], bitmap->ScanLine(y), rowBytes);
    ctx.fromRGB_convert_ctx = ff::sws_getCachedContext(ctx.fromRGB_convert_ctx, AWidth, AHeight, ctx.RGBPixFmt, AWidth,
                                                       AHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!ctx.fromRGB_convert_ctx) {
        LogError(is, "Cannot initialize the fromRGB conversion context");
        return false;
    }
    AVFrame* hooked = WorkFrame(is->hook_frame, AWidth, AHeight);
    if (!hooked)
        return false;
    ff::sws_scale(ctx.fromRGB_convert_ctx, ctx.RGBPicture.data, ctx.RGBPicture.linesize, 0, AHeight, hooked->data,
                  hooked->linesize);
    ff::av_image_copy(ADest.data, ADest.linesize, const_cast<const uint8_t**>(hooked->data), hooked->linesize,
                      AV_PIX_FMT_YUV420P, AWidth, AHeight);
    return true;
}

TBitmap* TEngine::CaptureFrame(TCustomPlayer* APlayer, TVideoState* is, int64_t& APTS)
{
    if (!APlayer->FRGBContext) {
        APlayer->FRGBContext = std::make_unique<TRGBConvertContext>();
        ResetRGBConvertContext(*APlayer->FRGBContext);
    }
    TRGBConvertContext& ctx = *APlayer->FRGBContext;
    if (!ctx.Bitmap) {
        ctx.Bitmap = new TBitmap();
        ctx.Bitmap->SetPixelFormat(ctx.BMPPixFmt);
    }
    TBitmap* bitmap = ctx.Bitmap;
    if (!is || !VideoPlays(is)) {
        bitmap->SetSize(0, 0);
        APTS = -1;
        return bitmap;
    }
    // Black of the video's size (as it shows, turned by its display matrix) until a picture is there.
    const TPictureTurn turn = StreamTurn(is->video_st.load());
    const int width = is->video_dec->width, height = is->video_dec->height;
    bitmap->SetSize(std::max(0, turn.ShownWidth(width, height)), std::max(0, turn.ShownHeight(width, height)));
    bitmap->Canvas()->Brush()->SetStyle(bsSolid);
    bitmap->Canvas()->Brush()->SetColor(clBlack);
    bitmap->Canvas()->FillRect(TRect(0, 0, bitmap->Width(), bitmap->Height()));

    // The picture on screen, or the next one when one waits; the ring keeps it while it is read.
    std::lock_guard<std::mutex> lock(is->pictq_mutex);
    const int index = is->pictq_size > 0 ? is->pictq_order[0] : is->pictq_shown;
    APTS = (index >= 0 ? std::llrint(is->pictq[index].pts * 1000000.0) : 0) - is->StartTime;
    if (index < 0)
        return bitmap;
    TPictureSlot& slot = is->pictq[index];
    if (!slot.overlay)
        return bitmap;
    if (!slot.frame)
        ff::SDL_LockYUVOverlay(slot.overlay.get());
    const TAVPicture picture = SlotPicture(slot);
    if (!FrameToBitmap(ctx, picture, AV_PIX_FMT_YUV420P, slot.width, slot.height))
        bitmap->SetSize(0, 0);
    if (!slot.frame)
        ff::SDL_UnlockYUVOverlay(slot.overlay.get());
    return bitmap;
}

}  // namespace FFPlay
