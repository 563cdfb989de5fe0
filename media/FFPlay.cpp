// The player component: its options, the libraries it needs, Open and Stop, the play and event threads,
// the delivery of its events, position tracking and the transport operations.
#include "FFPlay.h"
#include "FFPlayEngine.h"

#include "Exceptions.h"
#include "ScopeExit.h"
#include "FFmpegEntries.h"
#include "FFmpegLoader.h"
#include "FFmpegLogger.h"
#include "MyUtils.h"
#include "Threads.h"
#include "Window.h"

#include <chrono>
#include <cmath>

using namespace FFPlay;

TCustomPlayer::TCustomPlayer(TComponent* AOwner) : TFFBaseComponent(AOwner)
{
    FAVProbe = new TAVProbe(nullptr);
    InitOptions();
}

TCustomPlayer::~TCustomPlayer()
{
    if (!FTornDown)
        TCustomPlayer::BeforeDestruction();
}

void TCustomPlayer::BeforeDestruction()
{
    if (!FTornDown) {
        FTornDown = true;
        {
            // OnFileOpen stays: no Open comes any more.
            std::lock_guard<std::mutex> lock(FHandlerLock);
            OnPosition = nullptr;
            OnState = nullptr;
            OnHook = nullptr;
        }
        Stop(true);
        // An event thread that could not be joined (destroyed from inside one of its deliveries) only
        // drains its ring once its owner is gone.
        if (FPlayEvent)
            FPlayEvent->Owner = nullptr;
        if (FEventThread.joinable())
            FEventThread.detach();
        ReleaseInput();
        RemoveHostHook();
        if (FAVProbe) {
            TObject::Free(FAVProbe);
            FAVProbe = nullptr;
        }
        FRGBContext.reset();
        FHookContext.reset();
    }
    TFFBaseComponent::BeforeDestruction();
}

void TCustomPlayer::InitOptions()
{
    Fsws_flags = SWS_BICUBIC;
    Ffile_iformat = nullptr;
    Finput_filename.clear();
    Fframe_pix_fmt = -1;
    Fav_sync_type = AV_SYNC_AUDIO_MASTER;
    Fworkaround_bugs = 1;
    Ferror_recognition = 1;
    Ferror_concealment = 3;
    Fdecoder_reorder_pts = -1;
    Fframedrop = 1;
    Frdftspeed = 20;
    Fvfilters.clear();
    ResetPlayOptions();
}

void TCustomPlayer::ResetPlayOptions()
{
    Fscreen = nullptr;
    FLastPTS = AV_NOPTS_VALUE;
    FCurrentPTS = -1;
    Fstep = false;
    for (int& wanted : Fwanted_stream)
        wanted = -1;
    Fseek_by_bytes = -1;
    Fstart_time = AV_NOPTS_VALUE;
    FPlayTime = AV_NOPTS_VALUE;
    FRepeatType = rtStop;
    FVerticalFlip = false;
    // A thread waiting for a seek is let go.
    FSeekEvent.SetEvent();
    FSeeking = false;
}

std::shared_ptr<TVideoState> TCustomPlayer::State() const
{
    std::lock_guard<std::mutex> lock(FStateLock);
    return FVideoState;
}

// ---- errors ----

void TCustomPlayer::SetLastErrMsg(const std::string& AMsg)
{
    std::lock_guard<std::mutex> lock(FErrLock);
    FLastErrMsg = AMsg;
}

std::string TCustomPlayer::LastErrMsg() const
{
    std::lock_guard<std::mutex> lock(FErrLock);
    return FLastErrMsg;
}

void TCustomPlayer::ReportError(const std::string& AMsg, bool AStore)
{
    GetFFLogger()->Log(this, llError, AMsg);
    if (AStore)
        SetLastErrMsg(AMsg);
}

// ---- libraries ----

bool TCustomPlayer::AVLibLoaded() const
{
    return FFLoader.Loaded(PlayerLibraries);
}

bool TCustomPlayer::LoadAVLib(const std::string& APath)
{
    if (ComponentState() & csDesigning)
        return true;
    FFLoader.SetLibraryPath(APath);
    if (FFLoader.Load(PlayerLibraries))
        return true;
    SetLastErrMsg(FFLoader.LastErrMsg());
    return false;
}

void TCustomPlayer::UnloadAVLib()
{
    FFLoader.Unload(PlayerLibraries);
}

// ---- waiting ----

void TCustomPlayer::WaitPumping(const std::function<bool()>& APred)
{
    if (!Dispatcher().IsMainThread()) {
        while (!APred())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    // The main thread keeps serving the work other threads hand it, and its window messages every 10 ms:
    // a wait that ends sooner (an input opened at once) leaves the window's messages, its paints above
    // all, to the message loop, which handles them once when the caller is done.
    for (;;) {
        if (APred() || Dispatcher().WaitFor(APred, 10))
            return;
        PumpMessages();
    }
}

bool TCustomPlayer::LockData(uint32_t ATimeout) { return FDataLock.try_lock_for(ATimeout); }

void TCustomPlayer::UnlockData()
{
    FDataLock.unlock();
}

// ---- open and stop ----

uintptr_t TCustomPlayer::AttachHost(HWND AScreenHandle)
{
    if (!AScreenHandle)
        return 0;
    if (AScreenHandle != FHostControl) {
        RemoveHostHook();
        if (FHostWindow && IsWindow(FHostControl))
            DestroyNativeChildHost(FHostWindow);
        FHostWindow = 0;
        FHostControl = AScreenHandle;
    }
    if (!FHostWindow)
        FHostWindow = CreateNativeChildHost(AScreenHandle);
    // The control shows its own picture until the playback draws (SDL draws into the unmapped host alike).
    HideHost();
    InstallHostHook();
    return FHostWindow;
}

bool TCustomPlayer::StartPlaybackSDL(uintptr_t AHost)
{
    std::string sdlError;
    const int started = StartSDL(AHost, sdlError);
    if (started <= 0) {
        if (started < 0)
            ReportError("SDL is in use by another player.", true);
        else
            ReportError(::Format("Could not initialize SDL with ScreenHandle(%u): %s", static_cast<uint64_t>(AHost),
                                 sdlError),
                        true);
        HideHost();
        return false;
    }
    if (Fdisplay_disable) {
        Fvideo_disable = true;
    } else {
        const SDL_VideoInfo* info = ff::SDL_GetVideoInfo();
        if (!info) {
            ReportError("SDL_GetVideoInfo() failed", true);
            QuitSDL();
            HideHost();
            return false;
        }
        Ffs_screen_width = info->current_w;
        Ffs_screen_height = info->current_h;
    }
    ff::SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    ff::SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    ff::SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    ff::SDL_EventState(SDL_USEREVENT, SDL_IGNORE);
    return true;
}

std::shared_ptr<FFPlay::TVideoState> TCustomPlayer::OpenState(const std::string& AFileName, bool APaused)
{
    auto is = std::make_shared<TVideoState>(this);
    is->filename = AFileName;
    is->iformat = Ffile_iformat;
    {
        std::lock_guard<std::mutex> lock(FStateLock);
        FOpeningState = is;
    }
    const bool opened = TEngine::OpenVideoState(this, is, APaused);
    std::lock_guard<std::mutex> lock(FStateLock);
    FOpeningState.reset();
    if (!opened)
        return nullptr;
    FVideoState = is;
    return is;
}

bool TCustomPlayer::Open(const std::string& AFileName, HWND AScreenHandle, bool APaused)
{
    if (!AVLibLoaded()) {
        ReportError("libav or libsdl not loaded.", true);
        return false;
    }
    // A newer Open made by a handler while this one waited for the stop of the playback before wins.
    const uint64_t generation = ++FOpenGeneration;
    Stop(true);
    if (generation != FOpenGeneration) {
        SetLastErrMsg("A newer Open replaced this one.");
        return false;
    }
    // A bitmap handed out by CurrentFrame before is gone now.
    if (FRGBContext)
        ResetRGBConvertContext(*FRGBContext);
    if (FHookContext)
        ResetRGBConvertContext(*FHookContext);
    if (!StartPlaybackSDL(AttachHost(AScreenHandle)))
        return false;
    {
        std::lock_guard<std::mutex> lock(FStatsLock);
        FStats = TPlayerStats{};
    }
    // The ring exists before the engine's threads can raise a state.
    std::shared_ptr<TEventChannel> channel = std::make_shared<TEventChannel>();
    channel->Owner = this;
    FPlayEvent = channel;
    std::shared_ptr<TVideoState> is = OpenState(AFileName, APaused);
    if (!is) {
        // A handler's Open, made while this one waited for the input, stopped this opening and owns SDL,
        // the host and the input now.
        if (generation != FOpenGeneration)
            return false;
        ResetPlayOptions();
        ReleaseInput();
        QuitSDL();
        HideHost();
        return false;
    }
    Finput_filename = AFileName;
    FScreenHandle = AScreenHandle;
    {
        // The handler's exception reaches the caller, with nothing left running.
        TScopeExit shutdown([this] {
            TEngine::ShutdownPlayback(this, true);
            ReleaseInput();
            HideHost();
        });
        FAVProbe->SetFileHandle(is->ic);
        if (FTriggerEventInMainThread)
            CallInMainThread([this, &is] { DoFileOpen(is.get()); });
        else
            DoFileOpen(is.get());
        shutdown.Release();
    }
    FStopEvent.ResetEvent();
    FEventThread = std::thread(EventThreadExecute, channel, std::move(FEventThread));
    FPlayThread = std::thread([this] { PlayThreadExecute(); });
    return true;
}

void TCustomPlayer::Stop(bool AWaitForStop)
{
    std::shared_ptr<TVideoState> opening;
    {
        // A stop while Open waits for the input ends the opening.
        std::lock_guard<std::mutex> lock(FStateLock);
        opening = FOpeningState;
        if (opening)
            opening->abort_request = 1;
    }
    if (opening) {
        // The opening's threads may already wait for what comes next (a small input read to its end in
        // the meantime rests until a seek or the stop): they are woken to see the stop.
        TEngine::Wake(opening.get());
        // The waiting Open closes the rest; a stop that waits (that of a handler's Open) lets the opening's
        // read thread close its streams and the audio device first.
        if (AWaitForStop)
            WaitPumping([&] { return opening->ReadEnded != 0; });
        return;
    }
    if (std::shared_ptr<TVideoState> is = State()) {
        if (is->paused) {
            TEngine::SwitchPause(is.get());
            Fstep = false;
        }
        TEngine::RequestQuit(is.get());
    }
    if (!AWaitForStop || std::this_thread::get_id() == FPlayThread.get_id())
        return;
    // Each wait handles the main thread's messages, and a handler may stop and open anew meanwhile (a click
    // on another row): that stop ended this playback, and the host, SDL and the input are the newer
    // playback's then.
    const std::shared_ptr<TEventChannel> channel = FPlayEvent;
    const auto overtaken = [&] { return FPlayEvent != channel; };
    WaitForStop(channel);
    if (overtaken())
        return;
    JoinPlayThread(channel);
    if (overtaken())
        return;
    JoinEventThread(channel);
    if (overtaken())
        return;
    HideHost();
    ReleaseInput();
    QuitSDL();
}

void TCustomPlayer::WaitForStop(const std::shared_ptr<TEventChannel>& AChannel)
{
    int tries = 1;
    for (;;) {
        if (FStopEvent.WaitFor(100) == wrSignaled)
            return;
        if (Dispatcher().IsMainThread()) {
            TThread::CheckSynchronize();
            PumpMessages();
        }
        if (!State() || FPlayEvent != AChannel)
            return;
        if (!LockData(100))
            continue;
        ++tries;
        std::shared_ptr<TVideoState> is = State();
        if (!is) {
            UnlockData();
            return;
        }
        if (ForcedEndDue(tries, is->Reading != 0)) {
            // The play thread does not end the playback: end it here, between two of its events. SDL
            // is shut down once that thread has ended.
            is.reset();
            TEngine::ShutdownPlayback(this, false);
            UnlockData();
            TEngine::PushEvent(QuitEvent, nullptr);
            return;
        }
        TEngine::RequestQuit(is.get());
        UnlockData();
    }
}

void TCustomPlayer::JoinPlayThread(const std::shared_ptr<TEventChannel>& AChannel)
{
    if (!FPlayThread.joinable())
        return;
    WaitPumping([&] { return FStopEvent.WaitFor(0) == wrSignaled || FPlayEvent != AChannel; });
    if (FPlayEvent == AChannel)
        FPlayThread.join();
}

void TCustomPlayer::JoinEventThread(const std::shared_ptr<TEventChannel>& AChannel)
{
    if (!FEventThread.joinable())
        return;
    // Inside one of this playback's deliveries (or on the event thread itself) the thread cannot be
    // waited for: the next playback's event thread joins it.
    if (FEventThread.get_id() == std::this_thread::get_id() ||
        (FPlayEvent && FPlayEvent->DeliveringThread.load() == std::this_thread::get_id()))
        return;
    if (AChannel)
        WaitPumping([&] { return AChannel->Ended.load() || FPlayEvent != AChannel; });
    if (FPlayEvent == AChannel)
        FEventThread.join();
}

void TCustomPlayer::KeepInput(AVFormatContext* AContext, std::unique_ptr<TFFFileIO> AFileIO)
{
    // A kept input played: others read it on without counting what they read.
    if (AFileIO)
        AFileIO->EndReadLimit();
    AVFormatContext* older = nullptr;
    std::unique_ptr<TFFFileIO> olderIO;
    {
        std::lock_guard<std::mutex> lock(FInputLock);
        older = FKeptInput;
        olderIO = std::move(FKeptFileIO);
        FKeptInput = AContext;
        FKeptFileIO = std::move(AFileIO);
    }
    // An input no one let go of: the probe was given a newer one since.
    if (older)
        CloseMediaInput(&older, olderIO);
}

void TCustomPlayer::ReleaseInput()
{
    AVFormatContext* input = nullptr;
    std::unique_ptr<TFFFileIO> io;
    {
        std::lock_guard<std::mutex> lock(FInputLock);
        input = FKeptInput;
        io = std::move(FKeptFileIO);
        FKeptInput = nullptr;
    }
    if (!input)
        return;
    if (FAVProbe && FAVProbe->FileHandle() == input) {
        try {
            FAVProbe->SetFileHandle(nullptr);
        } catch (...) {
        }
    }
    CloseMediaInput(&input, io);
}

// ---- threads and events ----

void TCustomPlayer::PlayThreadExecute()
{
    try {
        SetPlayState(psPlay);
        TEngine::EventLoop(this);
        // SDL's queue failed: the playback still ends properly.
        if (State())
            TEngine::ShutdownPlayback(this, true);
    } catch (const std::exception& e) {
        GetFFLogger()->Log(this, llFatal, std::string("PlayThread Exception: ") + e.what());
        TEngine::ShutdownPlayback(this, true);
    } catch (...) {
        GetFFLogger()->Log(this, llFatal, "PlayThread Exception: unknown exception");
        TEngine::ShutdownPlayback(this, true);
    }
    SetPlayState(psStop);
    FStopEvent.SetEvent();
}

void TCustomPlayer::SetPlayState(TPlayState AState)
{
    FState = AState;
    std::shared_ptr<TEventChannel> channel = FPlayEvent;
    if (!channel)
        return;
    bool assigned;
    {
        std::lock_guard<std::mutex> lock(FHandlerLock);
        assigned = OnState.Assigned();
    }
    if (assigned)
        channel->Ring.Push(TPlayEventItem{pekState, AState});
    else if (AState == psStop)
        channel->Ring.Push(TPlayEventItem{pekQuit, 0});
}

void TCustomPlayer::EventThreadExecute(std::shared_ptr<TEventChannel> AChannel, std::thread APredecessor)
{
    if (APredecessor.joinable())
        APredecessor.join();
    for (;;) {
        // The pop comes before the look at the host: a request for the host made after the look wakes the
        // ring again after the pop, so the wait below never sleeps over it.
        const TPlayEventItem item = AChannel->Ring.Pop();
        if (AChannel->HostWanted.exchange(false)) {
            try {
                Dispatcher().Invoke([AChannel] {
                    if (TCustomPlayer* owner = AChannel->Owner)
                        owner->ShowHost();
                });
            } catch (...) {
            }
        }
        if (item.Kind == pekNone) {
            AChannel->Ring.WaitFor(INFINITE);
            continue;
        }
        const bool last = item.Kind == pekQuit || (item.Kind == pekState && item.Value == psStop);
        if (last) {
            // The host shows the control's own picture again before the stop is announced.
            try {
                Dispatcher().Invoke([AChannel] {
                    if (TCustomPlayer* owner = AChannel->Owner)
                        owner->HideHost();
                });
            } catch (...) {
            }
        }
        if (item.Kind != pekQuit)
            Deliver(AChannel, item.Kind, item.Value);
        if (last)
            break;
    }
    AChannel->Ended = true;
}

void TCustomPlayer::Deliver(const std::shared_ptr<TEventChannel>& AChannel, int AKind, int64_t AValue)
{
    TCustomPlayer* owner = AChannel->Owner;
    if (!owner)
        return;
    auto call = [AChannel, AKind, AValue] {
        TCustomPlayer* player = AChannel->Owner;
        if (!player)
            return;
        TPositionEvent onPosition;
        TPlayStateEvent onState;
        {
            std::lock_guard<std::mutex> lock(player->FHandlerLock);
            onPosition = player->OnPosition;
            onState = player->OnState;
        }
        AChannel->DeliveringThread = std::this_thread::get_id();
        try {
            if (AKind == pekPosition && onPosition.Assigned())
                onPosition(player, AValue);
            else if (AKind == pekState && onState.Assigned())
                onState(player, static_cast<TPlayState>(AValue));
        } catch (...) {
            AChannel->DeliveringThread = std::thread::id();
            throw;
        }
        AChannel->DeliveringThread = std::thread::id();
    };
    // A handler's exception is logged; the deliveries go on.
    try {
        if (owner->FTriggerEventInMainThread)
            CallInMainThread(call);
        else
            call();
    } catch (const std::exception& e) {
        GetFFLogger()->Log(nullptr, llError, std::string(AKind == pekPosition ? "Error occurs OnPosition: " : "Error occurs OnState: ") + e.what());
    } catch (...) {
        GetFFLogger()->Log(nullptr, llError, AKind == pekPosition ? "Error occurs OnPosition" : "Error occurs OnState");
    }
}

void TCustomPlayer::DoFileOpen(TVideoState* is)
{
    TFileOpenEvent handler;
    {
        std::lock_guard<std::mutex> lock(FHandlerLock);
        handler = OnFileOpen;
    }
    if (handler.Assigned()) {
        int width = -1, height = -1;
        if (VideoPlays(is) && is->video_dec->width > 0) {
            // The size the pictures show at, turned by the stream's display matrix.
            const TPictureTurn turn = StreamTurn(is->video_st.load());
            width = turn.ShownWidth(is->video_dec->width, is->video_dec->height);
            height = turn.ShownHeight(is->video_dec->width, is->video_dec->height);
        }
        const int64_t duration = is->IsImage2 ? 0 : is->Duration;
        handler(this, duration, width, height, Fscreen_width, Fscreen_height);
    }
    if (FScreenHandle && (Fscreen_width == 0 || Fscreen_height == 0)) {
        TRect r;
        if (GetClientRect(FScreenHandle, &r)) {
            Fscreen_width = r.Right - r.Left;
            Fscreen_height = r.Bottom - r.Top;
        }
    }
}

void TCustomPlayer::UpdatePosition(TVideoState* is)
{
    if (!is || is->IsImage2)
        return;
    std::unique_lock<std::mutex> positionLock(FPositionLock);
    // The epoch is read first: a seek that opens a new one has cleared the input's end before, so the consumed
    // input of before the seek is announced, if at all, as the end of the epoch before it.
    const unsigned epoch = is->EndEpoch;
    const bool endPending = !is->IsDevice && is->EndAnnounced != epoch;
    const bool consumed = InputConsumed(is);
    int64_t pts;
    // A playing video has ended once every picture was decoded and handled and the last one's time is over.
    bool videoEnded = false;
    if (VideoPlays(is)) {
        const double clock = VideoClock(is);
        pts = std::llrint(clock * 1000000.0) - is->StartTime;
        if (consumed && clock >= is->video_clock) {
            std::lock_guard<std::mutex> lock(is->pictq_mutex);
            videoEnded = is->pictq_size == 0;
        }
        // The pictures ended before the file's nominal end.
        if (videoEnded && is->Duration > pts)
            pts = is->Duration;
    } else if (is->audio_st) {
        pts = std::llrint(AudioClock(is) * 1000000.0) - is->StartTime;
        // The sound ended before the file's nominal end.
        if (is->AudioDuration > 0 && pts >= is->AudioDuration && is->Duration > pts)
            pts = is->Duration;
    } else {
        // Neither pictures nor sound play: no position to follow, but the end of the input is the end.
        if (endPending && consumed) {
            is->EndAnnounced = epoch;
            SetPlayState(psEnd);
        }
        return;
    }
    FCurrentPTS = pts;
    if (is->Duration > 0 && pts >= is->Duration) {
        pts = is->Duration;
        // The final position is always reported, for a video once its pictures have ended: a clock that
        // runs on past a late picture is not the end (the pictures still to come would go back from it).
        if (FLastPTS != is->Duration && (videoEnded || !VideoPlays(is)))
            FLastPTS = 0;
    }
    if (FLastPTS == AV_NOPTS_VALUE || std::llabs(pts - FLastPTS) > 10000) {
        FLastPTS = pts;
        bool assigned;
        {
            std::lock_guard<std::mutex> lock(FHandlerLock);
            assigned = OnPosition.Assigned();
        }
        std::shared_ptr<TEventChannel> channel = FPlayEvent;
        if (assigned && channel)
            channel->Ring.Push(TPlayEventItem{pekPosition, pts});
    }
    // The end of the media, once until the next seek or picture.
    if (endPending && consumed && (videoEnded || !VideoPlays(is))) {
        is->EndAnnounced = epoch;
        SetPlayState(psEnd);
    }
    positionLock.unlock();
    if (FPlayTime == AV_NOPTS_VALUE)
        return;
    const int64_t limit = Fstart_time != AV_NOPTS_VALUE ? Fstart_time + FPlayTime : FPlayTime;
    if (pts < limit)
        return;
    switch (FRepeatType) {
    case rtStop:
        Stop(false);
        break;
    case rtLoop:
        if (Fstart_time != AV_NOPTS_VALUE)
            Seek(static_cast<int64_t>(Fstart_time), TSeekFlags{}, false);
        else
            Seek(static_cast<int64_t>(0), TSeekFlags{sfAny}, false);
        break;
    case rtNone:
        break;
    }
}

// ---- transport ----

void TCustomPlayer::Pause()
{
    std::shared_ptr<TVideoState> is = State();
    if (!is || is->paused)
        return;
    TEngine::SwitchPause(is.get());
    Fstep = false;
    SetPlayState(psPause);
}

void TCustomPlayer::Resume()
{
    std::shared_ptr<TVideoState> is = State();
    if (!is || !is->paused)
        return;
    TEngine::SwitchPause(is.get());
    Fstep = false;
    SetPlayState(psResume);
}

void TCustomPlayer::TogglePause()
{
    std::shared_ptr<TVideoState> is = State();
    if (!is)
        return;
    TEngine::SwitchPause(is.get());
    Fstep = false;
    SetPlayState(is->paused ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame()
{
    std::shared_ptr<TVideoState> is = State();
    if (!is)
        return;
    // Step mode before the resume: the decoder, let go at once, pauses again after its next picture.
    const bool was = Fstep.exchange(true);
    if (is->paused)
        TEngine::SwitchPause(is.get());
    if (!was)
        SetPlayState(psStep);
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    std::shared_ptr<TVideoState> is = State();
    if (!is)
        return;
    const TSeekRequest request = ASeekFlags.Contains(sfByte) ? TSeekRequest{APTS, 0}
                                                             : TimeSeekRequest(APTS, is->Duration, is->StartTime);
    TEngine::RequestSeek(is.get(), ASeekFlags, AWaitForSeekEnd, request.Pos, request.Rel);
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd)
{
    std::shared_ptr<TVideoState> is = State();
    if (!is)
        return;
    TSeekRequest request;
    if (ASeekFlags.Contains(sfByte)) {
        AVFormatContext* ic = is->ic;
        if (!ic)
            return;
        request = ByteSeekRequest(ADelta, ic->bit_rate, ic->pb ? ff::avio_seek(ic->pb, 0, SEEK_CUR) : 0);
    } else {
        request = RelativeSeekRequest(MasterClock(is.get()), ADelta);
    }
    TEngine::RequestSeek(is.get(), ASeekFlags, AWaitForSeekEnd, request.Pos, request.Rel);
}

void TCustomPlayer::ToggleAudioDisplay()
{
    std::shared_ptr<TVideoState> is = State();
    if (!is)
        return;
    is->show_audio = (is->show_audio + 1) % 3;
    // The play thread clears the display area at its next drawing (it alone draws on the surface).
    is->clear_display = 1;
    TEngine::ArmRefresh(is.get());
}

TBitmap* TCustomPlayer::CurrentFrame()
{
    int64_t pts = 0;
    return CurrentFrame(pts);
}

TBitmap* TCustomPlayer::CurrentFrame(int64_t& APTS)
{
    std::shared_ptr<TVideoState> is = State();
    return TEngine::CaptureFrame(this, is.get(), APTS);
}

TPlayerStats TCustomPlayer::Stats() const
{
    if (std::shared_ptr<TVideoState> is = State())
        return TPlayerStats{is->PicturesQueued, is->PicturesShown, is->PicturesDropped, is->PicturesSkipped,
                            is->SilenceBuffers};
    std::lock_guard<std::mutex> lock(FStatsLock);
    return FStats;
}

// ---- properties ----

void TCustomPlayer::SetAspectRatio(float AValue)
{
    if (AValue == FAspectRatio)
        return;
    FAspectRatio = AValue;
    if (std::shared_ptr<TVideoState> is = State())
        TEngine::RequestScreenUpdate(is.get());
}

void TCustomPlayer::SetAudioVolume(int AValue)
{
    FAudioVolume = std::clamp(AValue, 0, 128);
}

void TCustomPlayer::SetShowAudio(TShowAudio AValue)
{
    FShowAudio = AValue;
    std::shared_ptr<TVideoState> is = State();
    if (is && is->audio_st && !Fdisplay_disable) {
        is->show_audio = static_cast<int>(AValue);
        TEngine::ArmRefresh(is.get());
    }
}

std::string TCustomPlayer::Format() const
{
    return Ffile_iformat && Ffile_iformat->name ? Ffile_iformat->name : "";
}

void TCustomPlayer::SetFormat(const std::string& AValue)
{
    if (!AVLibLoaded()) {
        ReportError("libav or libsdl not loaded.", true);
        return;
    }
    const AVInputFormat* format = ff::av_find_input_format(AValue.c_str());
    if (!format)
        throw Exception(::Format("Unknown input format: %s", AValue));
    Ffile_iformat = format;
}

bool TCustomPlayer::Paused() const
{
    std::shared_ptr<TVideoState> is = State();
    return !is || is->paused;
}

int TCustomPlayer::VideoStreamIndex() const
{
    std::shared_ptr<TVideoState> is = State();
    return is ? is->video_stream.load() : -1;
}

int TCustomPlayer::AudioStreamIndex() const
{
    std::shared_ptr<TVideoState> is = State();
    return is ? is->audio_stream.load() : -1;
}

int TCustomPlayer::SubtitleStreamIndex() const
{
    std::shared_ptr<TVideoState> is = State();
    return is ? is->subtitle_stream.load() : -1;
}

void TCustomPlayer::SetVideoStreamIndex(int AValue)
{
    std::shared_ptr<TVideoState> is = State();
    if (is && AValue != is->video_stream)
        TEngine::SwitchStream(is.get(), AVMEDIA_TYPE_VIDEO, AValue);
}

void TCustomPlayer::SetAudioStreamIndex(int AValue)
{
    std::shared_ptr<TVideoState> is = State();
    if (is && AValue != is->audio_stream)
        TEngine::SwitchStream(is.get(), AVMEDIA_TYPE_AUDIO, AValue);
}

void TCustomPlayer::SetSubtitleStreamIndex(int AValue)
{
    std::shared_ptr<TVideoState> is = State();
    if (is && AValue != is->subtitle_stream)
        TEngine::SwitchStream(is.get(), AVMEDIA_TYPE_SUBTITLE, AValue);
}
