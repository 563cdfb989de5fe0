// Opening a file for playback, the read thread (stream choice, demuxing into the packet queues, pause of
// the demuxer, seeks, the end of the input), the refresh timer, pausing, the stream components and the end
// of playback, and the play thread's event loop.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "MyUtils.h"
#include "Threads.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace FFPlay {

namespace {

void Sleep(int AMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(AMs));
}

bool IsStillImageFormat(const AVInputFormat* AFormat)
{
    if (!AFormat || !AFormat->name)
        return false;
    const std::string name = AFormat->name;
    return name == "image2" || name == "image2pipe" ||
           (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0);
}

bool IsDeviceFormat(const AVInputFormat* AFormat)
{
    return AFormat && AFormat->name && std::strstr(AFormat->name, "video4linux2") != nullptr;
}

// The packets of a stream that does not play are never delivered by the demuxer.
void DiscardStream(AVFormatContext* AContext, int AIndex, AVDiscard ALevel)
{
    if (AIndex >= 0 && AIndex < static_cast<int>(AContext->nb_streams))
        AContext->streams[AIndex]->discard = ALevel;
}

}  // namespace

void TEngine::Log(TVideoState* is, TLogLevel ALevel, const std::string& AText)
{
    GetFFLogger()->Log(is ? is->Owner : nullptr, ALevel, AText);
}

// ---- opening ----

bool TEngine::OpenVideoState(TCustomPlayer* APlayer, const std::shared_ptr<TVideoState>& is, bool APaused)
{
    if (APaused) {
        is->paused = 1;
        is->open_paused = 1;
        APlayer->Fstep = false;
    }
    is->xleft = 0;
    is->ytop = 0;
    is->av_sync_type = APlayer->Fav_sync_type;

    is->parse_tid = ff::SDL_CreateThread(ReadThread, is.get());
    if (!is->parse_tid) {
        APlayer->ReportError("SDL_CreateThread() failed.", true);
        return false;
    }
    // The read thread opens the input; events it hands to the main thread are served meanwhile.
    TCustomPlayer::WaitPumping([&] { return is->OpenState != TOpenState::Opening; });

    if (is->OpenState == TOpenState::Opened && !is->abort_request) {
        if (!VideoPlays(is.get()) && !APlayer->Fdisplay_disable)
            is->show_audio = static_cast<int>(APlayer->FShowAudio);
        is->refresh_tid = ff::SDL_CreateThread(RefreshTimerThread, is.get());
        return true;
    }

    if (is->OpenState == TOpenState::Opened) {
        // Stopped while opening: the input was opened, the playback never starts.
        CloseVideoState(is.get());
        APlayer->SetLastErrMsg(LibErrorText(is->filename, AVERROR_EXIT));
        return false;
    }
    TCustomPlayer::WaitPumping([&] { return is->OpenState == TOpenState::Failed; });
    ff::SDL_WaitThread(is->parse_tid, nullptr);
    is->parse_tid = nullptr;
    // A stop during the opening is the reason, whatever the interrupted call reported.
    APlayer->SetLastErrMsg(is->abort_request ? LibErrorText(is->filename, AVERROR_EXIT) : is->OpenError);
    return false;
}

int TEngine::InterruptCallback(void* AArg)
{
    const auto* is = static_cast<const TVideoState*>(AArg);
    return is && is->abort_request ? 1 : 0;
}

namespace {

// The stream of each type to play: the n-th of its type when one is wanted, else the libraries' best
// (audio related to the chosen video, subtitles to audio or video).
void ChooseStreams(TVideoState* is, const int (&AWanted)[7], bool AAudioDisable, bool AVideoDisable,
                   int (&AChosen)[AVMEDIA_TYPE_NB])
{
    AVFormatContext* ic = is->ic;
    for (int& index : AChosen)
        index = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = AVDISCARD_ALL;

    const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE};
    for (AVMediaType type : types) {
        const int wanted = AWanted[type + 1];
        int chosen = -1;
        if (wanted >= 0) {
            int count = 0;
            for (unsigned i = 0; i < ic->nb_streams && chosen < 0; ++i)
                if (ic->streams[i]->codecpar->codec_type == type && count++ == wanted)
                    chosen = static_cast<int>(i);
        } else {
            int related = -1;
            if (type == AVMEDIA_TYPE_AUDIO)
                related = AChosen[AVMEDIA_TYPE_VIDEO];
            else if (type == AVMEDIA_TYPE_SUBTITLE)
                related = AChosen[AVMEDIA_TYPE_AUDIO] >= 0 ? AChosen[AVMEDIA_TYPE_AUDIO] : AChosen[AVMEDIA_TYPE_VIDEO];
            chosen = ff::av_find_best_stream(ic, type, -1, related, nullptr, 0);
            if (chosen < 0) {
                for (unsigned i = 0; i < ic->nb_streams && chosen < 0; ++i)
                    if (ic->streams[i]->codecpar->codec_type == type)
                        chosen = static_cast<int>(i);
            }
        }
        if ((type == AVMEDIA_TYPE_AUDIO && AAudioDisable) || (type != AVMEDIA_TYPE_AUDIO && AVideoDisable))
            chosen = -1;
        AChosen[type] = chosen;
    }
}

// Tells the demuxer of a pause or a resume since the last look.
void FollowPause(TVideoState* is)
{
    if (is->paused == is->last_paused)
        return;
    is->last_paused = is->paused;
    if (is->paused)
        is->read_pause_return = ff::av_read_pause(is->ic);
    else
        ff::av_read_play(is->ic);
}

// The failed reads in a row at one place of the input.
struct TReadErrors {
    int Count = 0;
    int64_t Pos = -1;
};

// A failed read: the end, an I/O error (what was read still plays), or the same failure again and again at
// one place of damaged data end the input; other failures are tried again a moment later.
void HandleReadError(TVideoState* is, int AError, TReadErrors& AErrors)
{
    AVFormatContext* ic = is->ic;
    if (!is->IsImage2 && is->ReadFailureLog == TReadFailureLog::NotLogged) {
        is->ReadFailureLog = TReadFailureLog::Logged;
        if (AError == AVERROR_EOF)
            TEngine::Log(is, llInfo, Format("reach end of file: %s", is->filename));
        else
            TEngine::LogError(is, Format("error #%d while reading file: %s", AError, is->filename));
    }
    const int64_t pos = ic->pb ? ff::avio_seek(ic->pb, 0, SEEK_CUR) : -1;
    AErrors.Count = pos == AErrors.Pos ? AErrors.Count + 1 : 1;
    AErrors.Pos = pos;
    if (AError == AVERROR_EOF || (ic->pb && (ff::avio_feof(ic->pb) || ic->pb->error)) || AErrors.Count >= 20)
        TEngine::ReachEnd(is);
    else
        Sleep(100);
}

// Hands the packet to the queue of its stream, if that stream plays.
void QueuePacket(TVideoState* is, AVPacket* APacket)
{
    std::lock_guard<std::mutex> lock(is->switch_lock);
    if (APacket->stream_index == is->audio_stream)
        PutPacket(is->audioq, APacket);
    else if (APacket->stream_index == is->video_stream && !is->video_ended)
        PutPacket(is->videoq, APacket);
    else if (APacket->stream_index == is->subtitle_stream)
        PutPacket(is->subtitleq, APacket);
}

// The read loop: demuxes into the queues while they lack packets, follows pauses and seeks, and waits at
// the end of the input, until the playback is stopped.
void ReadPackets(TVideoState* is)
{
    const TPacketPtr pkt(ff::av_packet_alloc());
    TReadErrors errors;
    while (pkt && !is->abort_request) {
        FollowPause(is);
        if (is->seek_req)
            TEngine::ExecuteSeek(is);
        // At the end nothing is read until a seek moves the input.
        if (is->eof) {
            TEngine::WaitAtEnd(is);
            continue;
        }

        // Room test: read on only while the queues lack packets.
        const TQueueFill audio = QueueFill(is->audioq);
        const TQueueFill video = QueueFill(is->videoq);
        const TQueueFill subtitle = QueueFill(is->subtitleq);
        const bool videoReads = is->video_stream >= 0 && !is->video_ended;
        if (QueuesFull(audio, video, subtitle, is->audio_stream >= 0, videoReads, is->subtitle_stream >= 0)) {
            TEngine::ReadPause(is);
            continue;
        }

        is->Reading = 1;
        const int r = ff::av_read_frame(is->ic, pkt.get());
        is->Reading = 0;
        if (r >= 0 && is->FileIO)
            is->FileIO->MarkUseful();
        if (is->abort_request)
            break;
        if (r == AVERROR(EAGAIN)) {
            Sleep(10);
            continue;
        }
        if (r < 0) {
            HandleReadError(is, r, errors);
            continue;
        }
        errors.Count = 0;
        QueuePacket(is, pkt.get());
        ff::av_packet_unref(pkt.get());
    }
}

// The read thread's end: closes the streams; an input that was never handed to the component is closed
// here, an opened one stays for the component, which lets its probe go of it on the main thread before
// closing it. AContext is the context OpenInput made.
void EndRead(TVideoState* is, AVFormatContext* AContext, bool AFailed)
{
    const bool opened = is->OpenState == TOpenState::Opened;
    if (!opened)
        is->OpenState = TOpenState::Failing;
    {
        std::lock_guard<std::mutex> lock(is->switch_lock);
        TEngine::CloseStreamComponent(is, is->audio_stream);
        TEngine::CloseStreamComponent(is, is->video_stream);
        TEngine::CloseStreamComponent(is, is->subtitle_stream);
    }
    if (!opened) {
        if (is->ic)
            CloseMediaInput(&is->ic, is->FileIO);
        else if (AContext)
            ff::avformat_free_context(AContext);
        is->ic = nullptr;
    }
    if (AFailed)
        TEngine::RequestQuit(is);
    if (!opened)
        is->OpenState = TOpenState::Failed;
    is->ReadEnded = 1;
}

} // namespace

// Opens the input with the component's hints into AContext (which stays set when the open fails after
// making it, for the end to free); false with OpenError.
bool TEngine::OpenInput(TVideoState* is, AVFormatContext*& AContext)
{
    TCustomPlayer* player = is->Owner;
    AContext = ff::avformat_alloc_context();
    if (!AContext) {
        is->OpenError = LibErrorText(is->filename, AVERROR(ENOMEM));
        return false;
    }
    AContext->interrupt_callback.callback = InterruptCallback;
    AContext->interrupt_callback.opaque = is;

    // Size and format hints for the demuxers that read raw pictures, only when set.
    AVDictionary* options = nullptr;
    if (player->Fframe_width > 0 && player->Fframe_height > 0) {
        ff::av_dict_set(&options, "video_size", Format("%dx%d", player->Fframe_width, player->Fframe_height).c_str(),
                        0);
        ff::av_dict_set(&options, "framerate", "25", 0);
    }
    if (player->Fframe_pix_fmt >= 0) {
        if (const char* name = ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(player->Fframe_pix_fmt)))
            ff::av_dict_set(&options, "pixel_format", name, 0);
    }
    const int r = OpenMediaInput(&AContext, is->filename, is->iformat, &options, is->FileIO);
    ff::av_dict_free(&options);
    if (r < 0) {
        is->OpenError = LibErrorText(is->filename, r);
        return false;
    }
    is->ic = AContext;
    return true;
}

// Reads the streams' parameters, takes the input's times and kind, and seeks to the start time asked
// for; false with OpenError.
bool TEngine::AnalyseInput(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    AVFormatContext* ic = is->ic;
    if (player->Fgenpts)
        ic->flags |= AVFMT_FLAG_GENPTS;
    if (ff::avformat_find_stream_info(ic, nullptr) < 0) {
        is->OpenError = Format("%s: could not find codec parameters", is->filename);
        return false;
    }
    if (ic->pb)
        ic->pb->eof_reached = 0;
    if (player->Fseek_by_bytes < 0)
        player->Fseek_by_bytes = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 1 : 0;
    is->IsImage2 = IsStillImageFormat(ic->iformat) ? 1 : 0;
    is->IsDevice = IsDeviceFormat(ic->iformat) ? 1 : 0;
    if (ic->start_time != AV_NOPTS_VALUE)
        is->StartTime = ic->start_time;
    is->Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;

    if (player->Fstart_time != AV_NOPTS_VALUE) {
        int64_t target = player->Fstart_time;
        if (ic->start_time != AV_NOPTS_VALUE)
            target += ic->start_time;
        if (ff::avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0) < 0)
            LogError(is, Format("%s: could not seek to position %0.3f", is->filename,
                                static_cast<double>(target) / 1000000.0));
    }
    return true;
}

// Opens the chosen stream of each type; false with OpenError when neither sound nor picture plays.
bool TEngine::OpenStreams(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    int chosen[AVMEDIA_TYPE_NB];
    ChooseStreams(is, player->Fwanted_stream, player->Faudio_disable, player->Fvideo_disable, chosen);
    if (chosen[AVMEDIA_TYPE_AUDIO] >= 0)
        OpenStreamComponent(is, chosen[AVMEDIA_TYPE_AUDIO]);
    int r = -1;
    if (chosen[AVMEDIA_TYPE_VIDEO] >= 0)
        r = OpenStreamComponent(is, chosen[AVMEDIA_TYPE_VIDEO]);
    if (r < 0 && !player->Fdisplay_disable)
        is->show_audio = saRDFT;
    if (chosen[AVMEDIA_TYPE_SUBTITLE] >= 0)
        OpenStreamComponent(is, chosen[AVMEDIA_TYPE_SUBTITLE]);
    if (is->video_stream < 0 && is->audio_stream < 0) {
        is->OpenError = Format("%s: could not open codecs, no stream to play.", is->filename);
        return false;
    }
    return true;
}

int TEngine::ReadThread(void* AArg)
{
    auto* is = static_cast<TVideoState*>(AArg);
    AVFormatContext* ic = nullptr;
    const bool opened = OpenInput(is, ic) && AnalyseInput(is) && OpenStreams(is);
    if (opened) {
        is->OpenState = TOpenState::Opened;
        ReadPackets(is);
        // Only the stop ends the read thread (a packet that could not be made leaves it waiting for that).
        std::unique_lock<std::mutex> lock(is->wake_mutex);
        is->wake_cond.wait(lock, [is] { return is->abort_request != 0; });
    }
    EndRead(is, ic, !opened);
    return 0;
}

// ---- seeks ----

void TEngine::ExecuteSeek(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    const int64_t target = is->seek_pos;
    const int64_t rel = is->seek_rel;
    const int flags = is->seek_flags;
    const int64_t lower = rel > 0 ? target - rel + 2 : INT64_MIN;
    const int64_t upper = rel < 0 ? target - rel - 2 : INT64_MAX;
    int r = ff::avformat_seek_file(is->ic, -1, lower, target, upper, flags);
    if (r < 0)
        r = ff::av_seek_frame(is->ic, -1, target, flags);
    if (r < 0)
        r = ff::av_seek_frame(is->ic, -1, target, flags ^ AVSEEK_FLAG_BACKWARD);
    if (r < 0) {
        LogError(is, Format("%s: error while seeking", is->filename));
        if (is->video_stream >= 0)
            SignalPicture(is);
    } else {
        std::lock_guard<std::mutex> lock(is->switch_lock);
        // The input is read on from the new place: its end is still to come. Cleared before the queues are
        // flushed, so the play thread never takes the emptied queues for the end consumed.
        is->eof = false;
        if (is->audio_stream >= 0) {
            FlushPacketQueue(is->audioq);
            PutFlushPacket(is->audioq);
        }
        if (is->subtitle_stream >= 0) {
            FlushPacketQueue(is->subtitleq);
            PutFlushPacket(is->subtitleq);
        }
        if (is->video_stream >= 0 && !is->video_ended) {
            // A drain the decoder finishes from now on is of the input before the cut: it no longer
            // counts as the seek's picture.
            std::lock_guard<std::mutex> drainLock(is->drain_lock);
            is->seek_flushed = 0;
            FlushPacketQueue(is->videoq);
            PutFlushPacket(is->videoq);
            player->FPictEvent.ResetEvent();
        }
        is->external_clock_pending = 1;
        // Until the sound after the cut plays, its clock stands at the target (a paused playback keeps
        // it there, so relative seeks start from the new place).
        if (!(flags & AVSEEK_FLAG_BYTE) && is->audio_st)
            is->audio_clock = static_cast<double>(target) / 1000000.0;
        is->ReadFailureLog = TReadFailureLog::NotLogged;
        WithdrawEnd(is);
    }
    {
        // A decoding thread waiting for room with a picture from before the cut lets it go.
        std::lock_guard<std::mutex> lock(is->pictq_mutex);
        is->seek_done = 1;
        is->pictq_cond.notify_all();
    }
    // Done before the request ends, so a paused decoding thread always sees one of them.
    is->seek_req = 0;
    // Without pictures, or when it failed (no picture comes of it), the seek is over now (Seeking reads False
    // before its waiters go on).
    if (r < 0 || !VideoPlays(is))
        player->FSeeking = false;
    player->FSeekEvent.SetEvent();
    // A seek that failed leaves the input where it was: one at its end stays there, its end announced once
    // (the preview's rewind at the end would otherwise fail, end and rewind again without end).
    // A paused playback shows where it is now (the pictures after the cut arm their own refreshes).
    ArmRefresh(is);
}

void TEngine::SignalPicture(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    if (player->FSeeking && !is->seek_req)
        player->FSeeking = false;
    player->FPictEvent.SetEvent();
}

void TEngine::RequestSeek(TVideoState* is, TSeekFlags AFlags, bool AWait, int64_t APos, int64_t ARel)
{
    if (is->seek_req || is->abort_request)
        return;
    TCustomPlayer* player = is->Owner;
    player->FSeeking = true;
    is->seek_paused = is->paused.load();
    is->seek_pos = APos;
    is->seek_rel = ARel;
    is->seek_flags = SeekFlagsToLib(AFlags);
    player->FSeekEvent.ResetEvent();
    is->seek_req = 1;
    Wake(is);
    if (!AWait)
        return;
    // Both waits end when the playback is shut down meanwhile.
    TCustomPlayer::WaitPumping([&] { return player->FSeekEvent.WaitFor(0) == wrSignaled || is->abort_request; });
    if (VideoPlays(is))
        TCustomPlayer::WaitPumping([&] {
            return player->FPictEvent.WaitFor(0) == wrSignaled || is->abort_request || is->video_ended;
        });
}

// ---- refresh timer and pause ----

int TEngine::RefreshTimerThread(void* AArg)
{
    auto* is = static_cast<TVideoState*>(AArg);
    // Playing, the refresh runs at its pace, but for a playback whose end was announced (no picture is due,
    // the sound device was handed its last sample and waits): that sleeps as a paused one does, until a
    // refresh is armed (a seek, a picture, a new stream) or its end is withdrawn.
    const auto ticking = [is] { return !is->paused && !EndAnnounced(is); };
    while (!is->abort_request) {
        {
            std::unique_lock<std::mutex> lock(is->wake_mutex);
            is->wake_cond.wait(lock, [&] { return is->abort_request || ticking() || is->refresh_armed; });
        }
        if (is->abort_request)
            break;
        is->refresh_armed = 0;
        if (is->refresh != 1) {
            is->refresh = 1;
            PushEvent(RefreshEvent, is);
        }
        Sleep(is->audio_st && is->show_audio ? std::max(1, is->Owner->Frdftspeed) : 5);
    }
    return 0;
}

void TEngine::Wake(TVideoState* is)
{
    // Taken and left, so a waiter is either before its look at the flags or already asleep.
    { std::lock_guard<std::mutex> lock(is->wake_mutex); }
    is->wake_cond.notify_all();
}

void TEngine::ArmRefresh(TVideoState* is)
{
    is->refresh_armed = 1;
    Wake(is);
}

void TEngine::ReadPause(TVideoState* is)
{
    // Nothing is read for while paused, once the demuxer has heard of the pause and the video decoder (which
    // finishes the picture it is at, a seek's first one or an open's) waits at its own pause, or with nothing
    // queued for a packet the full queues keep from coming (a cover picture's stream, whose picture was taken).
    const auto idle = [is] {
        return is->paused && is->paused == is->last_paused && !is->seek_req && !is->abort_request &&
               (!VideoPlays(is) || is->video_gated || ConsumerStarved(is->videoq));
    };
    if (!idle()) {
        Sleep(10);
        return;
    }
    std::unique_lock<std::mutex> lock(is->wake_mutex);
    is->wake_cond.wait(lock, [&] { return !idle(); });
}

void TEngine::ReachEnd(TVideoState* is)
{
    {
        // The mark goes in before eof is published: whoever sees eof finds the mark queued or taken. A stream
        // switch (under the same lock) gives a video stream opened after this its own mark.
        std::lock_guard<std::mutex> lock(is->switch_lock);
        if (is->video_stream >= 0 && !is->video_ended)
            PutEndPacket(is->videoq);
        EndStep(is, TEndStep::MarkQueued);
        is->eof = true;
    }
    // The end may be complete now: without a video decoder to drain, or with one that took the mark and
    // drained before eof was published (its own refresh then found the end still to come).
    ArmRefresh(is);
}

void TEngine::WithdrawEnd(TVideoState* is)
{
    const unsigned closed = is->EndEpoch++;
    if (is->EndAnnounced == closed)
        Wake(is);
}

void TEngine::WaitAtEnd(TVideoState* is)
{
    EndStep(is, TEndStep::ReadRests);
    // A pause or a resume is followed (the demuxer hears of it), a seek made; nothing else needs reading.
    std::unique_lock<std::mutex> lock(is->wake_mutex);
    is->wake_cond.wait(lock, [is] { return is->abort_request || is->seek_req || is->paused != is->last_paused; });
}

void TEngine::SwitchPause(TVideoState* is)
{
    TCustomPlayer* player = is->Owner;
    if (player->FSeekEvent.WaitFor(250) != wrSignaled)
        player->FSeekEvent.SetEvent();
    if (is->abort_request)
        return;
    if (is->paused) {
        // The decoding thread times its pictures from frame_timer meanwhile.
        std::lock_guard<std::mutex> lock(is->pictq_mutex);
        if (is->video_current_pts_drift != 0) {
            is->frame_timer += WallTime() + is->video_current_pts_drift - is->video_current_pts;
            if (is->read_pause_return != AVERROR(ENOSYS))
                is->video_current_pts = is->video_current_pts_drift + WallTime();
            is->video_current_pts_drift = is->video_current_pts - WallTime();
        } else {
            // No picture has been on the screen since the open (a resume right after opening paused):
            // the pictures are timed from now on, not from the clock's origin.
            is->frame_timer = WallTime();
        }
        // The external clock goes on from where it stood.
        is->external_clock_time = WallTimeUs();
        is->paused = 0;
    } else {
        if (VideoPlays(is)) {
            if (player->FPictEvent.WaitFor(250) != wrSignaled)
                player->FPictEvent.SetEvent();
            if (is->abort_request)
                return;
        }
        is->external_clock = ExternalClock(is);
        is->external_clock_time = WallTimeUs();
        is->paused = 1;
    }
    Wake(is);
}

// ---- stream components ----

TLockedCodecContextPtr TEngine::OpenDecoder(TVideoState* is, AVStream* st)
{
    TCustomPlayer* player = is->Owner;
    const AVCodecParameters* par = st->codecpar;
    // The decoder is freed under the codec lock, as it is opened: on a failure here, or by the close.
    const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
    TLockedCodecContextPtr ctx(codec ? ff::avcodec_alloc_context3(codec) : nullptr);
    if (!ctx || ff::avcodec_parameters_to_context(ctx.get(), par) < 0)
        return nullptr;
    ctx->pkt_timebase = st->time_base;
    ctx->debug = player->Fdebug;
    ctx->workaround_bugs = player->Fworkaround_bugs;
    ctx->lowres = std::min(player->Flowres, static_cast<int>(codec->max_lowres));
    ctx->idct_algo = player->Fidct_algo;
    if (player->Ffast)
        ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->skip_frame = static_cast<AVDiscard>(player->Fskip_frame);
    ctx->skip_idct = static_cast<AVDiscard>(player->Fskip_idct);
    ctx->skip_loop_filter = static_cast<AVDiscard>(player->Fskip_loop_filter);
    ctx->error_concealment = player->Ferror_concealment;
    // Pictures of large files need every core; sound, subtitles and a cover's one picture are cheap (and a
    // decoder of several threads gives a picture out only with the packets after it, which a cover has not).
    const bool cover = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    ctx->thread_count = par->codec_type == AVMEDIA_TYPE_VIDEO && !cover ? 0 : 1;
    TLockGuard lock(CodecLock());
    if (ff::avcodec_open2(ctx.get(), codec, nullptr) < 0)
        return nullptr;
    return ctx;
}

bool TEngine::OpenAudioDevice(TVideoState* is, const AVCodecContext* ctx)
{
    SDL_AudioSpec wanted{};
    wanted.freq = ctx->sample_rate;
    wanted.format = AUDIO_S16SYS;
    const int channels = ctx->ch_layout.nb_channels;
    wanted.channels = static_cast<Uint8>(channels == 1 || channels == 2 ? channels : 2);
    wanted.silence = 0;
    wanted.samples = AudioDeviceSamples;
    wanted.callback = AudioOutputCallback;
    wanted.userdata = is;
    if (wanted.freq <= 0 || ff::SDL_OpenAudio(&wanted, nullptr) < 0) {
        LogError(is, std::string("SDL_OpenAudio() failed: ") + ff::SDL_GetError());
        return false;
    }
    is->audio_device_open = true;
    is->audio_hw_buf_size = static_cast<int>(wanted.size);
    is->audio_tgt_channels = wanted.channels;
    is->audio_tgt_rate = wanted.freq;
    is->audio_src_fmt = AV_SAMPLE_FMT_NONE;
    is->audio_src_rate = 0;
    return true;
}

int TEngine::OpenStreamComponent(TVideoState* is, int AIndex)
{
    AVFormatContext* ic = is->ic;
    if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
        return -1;
    AVStream* st = ic->streams[AIndex];
    const AVCodecParameters* par = st->codecpar;
    TLockedCodecContextPtr ctx = OpenDecoder(is, st);
    if (!ctx) {
        LogError(is, "avcodec_open() failed.");
        return -1;
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(is, ctx.get()))
        return -1;

    st->discard = AVDISCARD_DEFAULT;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        is->audio_dec = std::move(ctx);
        is->AudioDuration = st->duration != AV_NOPTS_VALUE ? ff::av_rescale_q(st->duration, st->time_base, MicrosecondTimeBase) : -1;
        is->audio_buf_size = 0;
        is->audio_buf_index = 0;
        is->audio_diff_avg_coef = std::exp(std::log10(0.01) / 20);
        is->audio_diff_avg_count = 0;
        is->audio_diff_cum = 0;
        is->audio_diff_threshold = 2.0 * AudioDeviceSamples / is->audio_tgt_rate;
        is->audio_pkt.reset(ff::av_packet_alloc());
        is->audio_frame.reset(ff::av_frame_alloc());
        is->audio_draining = false;
        InitPacketQueue(is->audioq);
        PutFlushPacket(is->audioq);
        // Published once the device and the decoder are set up: the clocks look at it on other threads.
        is->audio_st = st;
        is->audio_stream = AIndex;
        ff::SDL_PauseAudio(0);
        break;
    case AVMEDIA_TYPE_VIDEO:
        is->video_dec = std::move(ctx);
        // The new decoder has given nothing yet (cleared before the stream is published).
        is->video_drained = 0;
        is->video_st = st;
        is->video_ended = 0;
        InitPacketQueue(is->videoq);
        PutFlushPacket(is->videoq);
        is->video_stream = AIndex;
        is->video_tid = ff::SDL_CreateThread(VideoDecodeThread, is);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        is->subtitle_dec = std::move(ctx);
        is->subtitle_st = st;
        InitPacketQueue(is->subtitleq);
        PutFlushPacket(is->subtitleq);
        is->subtitle_stream = AIndex;
        is->subtitle_tid = ff::SDL_CreateThread(SubtitleDecodeThread, is);
        break;
    default:
        // A stream of another kind plays nothing: its decoder is freed on the return.
        break;
    }
    return 0;
}

void TEngine::CloseStreamComponent(TVideoState* is, int AIndex)
{
    AVFormatContext* ic = is->ic;
    if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
        return;
    // The stream's decoder, taken from the state once its users are gone (the decoding thread joined, the
    // audio device closed) and freed last.
    TLockedCodecContextPtr ctx;
    switch (ic->streams[AIndex]->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        AbortPacketQueue(is->videoq);
        Wake(is);
        {
            // Wakes a decoding thread that waits for room or for an overlay.
            std::lock_guard<std::mutex> lock(is->pictq_mutex);
            is->pictq_cond.notify_all();
        }
        if (is->video_tid)
            ff::SDL_WaitThread(is->video_tid, nullptr);
        is->video_tid = nullptr;
        FreePacketQueue(is->videoq);
        ctx = std::move(is->video_dec);
        is->video_st = nullptr;
        is->video_stream = -1;
        break;
    case AVMEDIA_TYPE_AUDIO:
        AbortPacketQueue(is->audioq);
        // A device waiting in the callback while paused lets go, so SDL can end its thread.
        Wake(is);
        if (is->audio_device_open)
            ff::SDL_CloseAudio();
        is->audio_device_open = false;
        FreePacketQueue(is->audioq);
        is->swr_ctx.reset();
        ff::av_channel_layout_uninit(&is->audio_src_layout);
        is->audio_pkt.reset();
        is->audio_frame.reset();
        ctx = std::move(is->audio_dec);
        is->audio_st = nullptr;
        is->audio_stream = -1;
        is->AudioDuration = -1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        AbortPacketQueue(is->subtitleq);
        {
            std::lock_guard<std::mutex> lock(is->subpq_mutex);
            is->subtitle_stream_changed = 1;
            is->subpq_cond.notify_all();
        }
        if (is->subtitle_tid)
            ff::SDL_WaitThread(is->subtitle_tid, nullptr);
        is->subtitle_tid = nullptr;
        FreePacketQueue(is->subtitleq);
        ctx = std::move(is->subtitle_dec);
        is->subtitle_st = nullptr;
        is->subtitle_stream = -1;
        break;
    default:
        break;
    }
    DiscardStream(ic, AIndex, AVDISCARD_ALL);
    ctx.reset();
}

bool TEngine::SwitchStream(TVideoState* is, int AKind, int AIndex)
{
    TCustomPlayer* player = is->Owner;
    // The read thread queues no packet while the switch frees and makes the queues again.
    std::lock_guard<std::mutex> lock(is->switch_lock);
    if (is->abort_request || !is->ic)
        return false;
    const int playing = AKind == AVMEDIA_TYPE_VIDEO   ? is->video_stream.load()
                        : AKind == AVMEDIA_TYPE_AUDIO ? is->audio_stream.load()
                                                      : is->subtitle_stream.load();
    const int lowest = AKind == AVMEDIA_TYPE_SUBTITLE ? -1 : 0;
    if (playing < lowest) {
        player->ReportError("the current stream is not valid.", true);
        return false;
    }
    if (AIndex < lowest || AIndex >= static_cast<int>(is->ic->nb_streams)) {
        player->ReportError("the stream index is not valid.", true);
        return false;
    }
    if (AIndex == playing)
        return true;
    if (AIndex >= 0) {
        const AVCodecParameters* par = is->ic->streams[AIndex]->codecpar;
        if (AKind != AVMEDIA_TYPE_VIDEO && AKind != AVMEDIA_TYPE_AUDIO && AKind != AVMEDIA_TYPE_SUBTITLE) {
            player->ReportError("the stream type is invalid.", true);
            return false;
        }
        if (par->codec_type != AKind) {
            player->ReportError("the stream type is not matched.", true);
            return false;
        }
        if (AKind == AVMEDIA_TYPE_AUDIO && (par->sample_rate == 0 || par->ch_layout.nb_channels == 0)) {
            player->ReportError("the audio stream is not invalid.", true);
            return false;
        }
    }
    CloseStreamComponent(is, playing);
    if (AIndex >= 0)
        OpenStreamComponent(is, AIndex);
    // At the end of the input a new video stream is told so at once (its decoder drains and reports it).
    if (AKind == AVMEDIA_TYPE_VIDEO && is->eof && is->video_stream >= 0)
        PutEndPacket(is->videoq);
    // A paused read thread fills the new stream's queue.
    Wake(is);
    return true;
}

// ---- the end ----

void TEngine::CloseVideoState(TVideoState* is)
{
    {
        std::lock_guard<std::mutex> lock(is->switch_lock);
        is->abort_request = 1;
    }
    Wake(is);
    if (is->parse_tid)
        ff::SDL_WaitThread(is->parse_tid, nullptr);
    is->parse_tid = nullptr;
    if (is->refresh_tid)
        ff::SDL_WaitThread(is->refresh_tid, nullptr);
    is->refresh_tid = nullptr;

    {
        std::lock_guard<std::mutex> lock(is->pictq_mutex);
        // The overlays go while SDL's video still runs (it is shut down after the close).
        for (TPictureSlot& slot : is->pictq) {
            slot.overlay.reset();
            slot.frame.reset();
            slot = TPictureSlot{};
        }
        is->pictq_size = 0;
        is->pictq_shown = -1;
    }
    {
        std::lock_guard<std::mutex> lock(is->subpq_mutex);
        for (TSubtitleSlot& slot : is->subpq)
            FreeSubtitlePicture(slot);
        is->subpq_size = 0;
    }
    is->rdft.reset();
    is->rdft_data.reset();

    // The opened input goes to the component: its probe may still describe it.
    if (is->ic) {
        is->ic->interrupt_callback = AVIOInterruptCB{nullptr, nullptr};
        is->Owner->KeepInput(is->ic, std::move(is->FileIO));
        is->ic = nullptr;
    }
}

void TEngine::ShutdownPlayback(TCustomPlayer* APlayer, bool AQuitSDL)
{
    std::shared_ptr<TVideoState> is;
    {
        std::lock_guard<std::mutex> lock(APlayer->FStateLock);
        is = APlayer->FVideoState;
    }
    if (is) {
        CloseVideoState(is.get());
        {
            std::lock_guard<std::mutex> lock(APlayer->FStatsLock);
            APlayer->FStats = TPlayerStats{is->PicturesQueued, is->PicturesShown, is->PicturesDropped,
                                           is->PicturesSkipped, is->SilenceBuffers};
        }
        {
            std::lock_guard<std::mutex> lock(APlayer->FStateLock);
            APlayer->FVideoState.reset();
        }
        APlayer->ResetPlayOptions();
    }
    if (AQuitSDL)
        APlayer->QuitSDL();
}

// ---- the play thread's event loop ----

void TEngine::RequestQuit(TVideoState* is)
{
    PushEvent(QuitEvent, is);
}

void TEngine::RequestScreenUpdate(TVideoState* is)
{
    PushEvent(ScreenUpdateEvent, is);
}

void TEngine::RequestRedraw(TVideoState* is)
{
    PushEvent(RedrawEvent, is);
}

void TEngine::EventLoop(TCustomPlayer* APlayer)
{
    for (;;) {
        SDL_Event event{};
        if (!WaitEvent(event))
            return;
        std::unique_lock<TCustomPlayer::TDataLock> lock(APlayer->FDataLock);
        std::shared_ptr<TVideoState> state = APlayer->State();
        TVideoState* is = state.get();
        // The waiting stop ended the playback itself: it shuts SDL down once this thread has ended.
        if (!is)
            return;
        switch (event.type) {
        case SDL_QUIT:
        case QuitEvent:
            state.reset();
            ShutdownPlayback(APlayer, true);
            return;
        case SDL_VIDEORESIZE:
            APlayer->Fscreen_width = event.resize.w;
            APlayer->Fscreen_height = event.resize.h;
            OpenVideoSurface(is, true);
            if (is->paused)
                RefreshVideo(is, false);
            break;
        case SDL_VIDEOEXPOSE:
            is->no_background = 1;
            if (is->paused)
                RefreshVideo(is, false);
            else
                DisplayFrame(is);
            break;
        case RedrawEvent:
            // The picture on screen again, with the subtitle that came after it was drawn.
            RefreshVideo(is, false);
            break;
        case AllocEvent:
            OpenVideoSurface(is, false);
            AllocateOverlay(is);
            break;
        case RefreshEvent: {
            // Cleared before the refresh looks: a refresh armed while this one runs is pushed anew and made
            // after it, never merged into one that looked too early.
            is->refresh = 0;
            RefreshVideo(is, true);
            // Pictures still queued ask for the next refresh (paused: those of an open, a step or a seek).
            bool queued;
            {
                std::lock_guard<std::mutex> lock(is->pictq_mutex);
                queued = is->pictq_size > 0;
            }
            if (queued)
                ArmRefresh(is);
            break;
        }
        case ScreenUpdateEvent:
            OpenVideoSurface(is, true);
            DisplayFrame(is);
            break;
        default:
            break;
        }
    }
}

}  // namespace FFPlay
