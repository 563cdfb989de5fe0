// FFPlay: the media player component. It plays one media file at a time into a host control through SDL
// 1.2 (picture and sound), with demuxing, decoding and display on threads of its own, audio/video clock
// synchronisation, pause, stepping, seeking, stream switching, a frame hook and a capture of the shown
// picture. Position and state changes reach the application as events, on the main thread while
// TriggerEventInMainThread is set.
//
// The application calls the component from its main thread. Only one component plays at a time in a
// process (SDL 1.2 exists once): another component's Open fails while one plays.
#pragma once

#include "AVProbe.h"
#include "FFBaseComponent.h"
#include "FFUtils.h"

#include "GdiTypes.h"
#include "Method.h"
#include "SyncObjs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TBitmap;

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };
// What happens when the play time is used up.
enum TRepeatType { rtNone, rtStop, rtLoop };
// The picture of a file without video: none, the wave of each channel, or a scrolling spectrum.
enum TShowAudio { saNone, saWave, saRDFT };
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };
// Mixing volume 0 (silent) to 128 (full).
using TAudioVolume = uint8_t;
// The master clock the other streams follow.
enum Tav_sync_type { AV_SYNC_AUDIO_MASTER, AV_SYNC_VIDEO_MASTER, AV_SYNC_EXTERNAL_CLOCK };

// Times are microseconds; the frame size is -1 x -1 without video; the handler may set the output size.
using TFileOpenEvent = TMethod<void(TObject* Sender, int64_t ADuration, int AFrameWidth, int AFrameHeight,
                                    int& AScreenWidth, int& AScreenHeight)>;
using TPositionEvent = TMethod<void(TObject* Sender, int64_t APTS)>;
using TPlayStateEvent = TMethod<void(TObject* Sender, TPlayState AState)>;
// Runs on the video decoding thread with the bitmap's canvas locked; what it draws is shown.
using THookEvent = TMethod<void(TObject* Sender, TBitmap* ABitmap, int64_t APTS)>;

// Counters of the current (or last) playback.
struct TPlayerStats {
    int64_t PicturesQueued = 0;  // decoded pictures put into the display queue
    int64_t PicturesShown = 0;   // pictures that became the one on screen
    int64_t PicturesDropped = 0; // queued pictures removed without being shown (late, or after a seek)
    int64_t PicturesSkipped = 0; // decoded pictures the frame skipping left out
    int64_t SilenceBuffers = 0;  // device buffers filled with silence because nothing was decoded
};

namespace FFPlay {
struct TVideoState;
struct TEngine;
struct TEventChannel;
}  // namespace FFPlay

class TCustomPlayer : public TFFBaseComponent {
    DECLARE_CLASS(TCustomPlayer, TFFBaseComponent)
    friend struct FFPlay::TEngine;

public:
    explicit TCustomPlayer(TComponent* AOwner);
    ~TCustomPlayer() override;

    // ---- libraries ----
    bool AVLibLoaded() const;
    bool LoadAVLib(const std::string& APath);
    void UnloadAVLib();

    // ---- playback ----
    // Plays AFileName into the host control's window (0: a window of SDL's own); opened paused it shows
    // its first pictures and holds. False with LastErrMsg; nothing is then left running.
    bool Open(const std::string& AFileName, HWND AScreenHandle = 0, bool APaused = false);
    // Ends the playback; with AWaitForStop the call returns when it has ended, its stop state was
    // delivered and SDL is shut down (pumping the main thread's work meanwhile).
    void Stop(bool AWaitForStop);
    void Pause();
    void Resume();
    void TogglePause();
    // Shows one more picture, then holds.
    void StepToNextFrame();
    // Stepping: each picture pauses it again, until a resume.
    bool Stepping() const { return Fstep; }
    // APTS: microseconds from the file's start, or a byte position with sfByte. With AWaitForSeekEnd the
    // call returns once the seek was made and, with video, its first picture is queued.
    void Seek(int64_t APTS, TSeekFlags ASeekFlags = {}, bool AWaitForSeekEnd = false);
    void Seek(int APTS, TSeekFlags ASeekFlags = {}, bool AWaitForSeekEnd = false)
    {
        Seek(static_cast<int64_t>(APTS), ASeekFlags, AWaitForSeekEnd);
    }
    // Moves by ADelta seconds from the current time, or by the bytes that many seconds take (sfByte).
    void Seek(double ADelta, TSeekFlags ASeekFlags = {}, bool AWaitForSeekEnd = false);
    // Cycles the audio display (none, wave, spectrum) and clears the display area.
    void ToggleAudioDisplay();
    // The picture on screen (the next queued one when one waits) as a 24-bit bitmap owned by the
    // component: black of the video's size before the first picture, 0 x 0 without video. APTS: its time
    // in microseconds from the file's start, -1 without video. The next Open frees the bitmap.
    TBitmap* CurrentFrame();
    TBitmap* CurrentFrame(int64_t& APTS);
    // Nothing to do on this platform: the host follows its control.
    void UpdateScreenPosition();
    TPlayerStats Stats() const;

    // ---- properties ----
    std::string About() const { return FAbout; }
    void SetAbout(const std::string& AValue) { FAbout = AValue; }
    std::string Version() const { return "2.3"; }

    float AspectRatio() const { return FAspectRatio; }
    void SetAspectRatio(float AValue);
    TAudioDriver AudioDriver() const { return FAudioDriver; }
    void SetAudioDriver(TAudioDriver AValue) { FAudioDriver = AValue; }
    TAudioVolume AudioVolume() const { return FAudioVolume; }
    // Values above 128 play at 128.
    void SetAudioVolume(int AValue);
    bool DisableAudio() const { return Faudio_disable; }
    void SetDisableAudio(bool AValue) { Faudio_disable = AValue; }
    bool DisableVideo() const { return Fvideo_disable; }
    void SetDisableVideo(bool AValue) { Fvideo_disable = AValue; }
    bool DisableDisplay() const { return Fdisplay_disable; }
    void SetDisableDisplay(bool AValue) { Fdisplay_disable = AValue; }
    bool Mute() const { return FMute; }
    void SetMute(bool AValue) { FMute = AValue; }
    int FrameWidth() const { return Fframe_width; }
    void SetFrameWidth(int AValue) { Fframe_width = AValue; }
    int FrameHeight() const { return Fframe_height; }
    void SetFrameHeight(int AValue) { Fframe_height = AValue; }
    bool Hook() const { return FHook; }
    void SetHook(bool AValue) { FHook = AValue; }
    int ScreenWidth() const { return Fscreen_width; }
    void SetScreenWidth(int AValue) { Fscreen_width = AValue; }
    int ScreenHeight() const { return Fscreen_height; }
    void SetScreenHeight(int AValue) { Fscreen_height = AValue; }
    bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
    void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
    TVideoDriver VideoDriver() const { return FVideoDriver; }
    void SetVideoDriver(TVideoDriver AValue) { FVideoDriver = AValue; }
    // The forced input format's name ("" for detection). Setting an unknown name raises "Unknown input
    // format: %s"; without the libraries it reports "libav or libsdl not loaded." instead.
    std::string Format() const;
    void SetFormat(const std::string& AValue);
    std::string FileName() const { return Finput_filename; }
    std::string LastErrMsg() const;
    HWND ScreenHandle() const { return FScreenHandle; }
    bool FullScreen() const { return Fis_full_screen; }
    bool is_full_screen() const { return Fis_full_screen; }
    void Setis_full_screen(bool AValue) { Fis_full_screen = AValue; }
    // The playing streams (-1 without playback); writing switches streams while playing.
    int VideoStreamIndex() const;
    void SetVideoStreamIndex(int AValue);
    int AudioStreamIndex() const;
    void SetAudioStreamIndex(int AValue);
    int SubtitleStreamIndex() const;
    void SetSubtitleStreamIndex(int AValue);
    TAVProbe* AVProbe() const { return FAVProbe; }
    int64_t CurrentPTS() const { return FCurrentPTS; }
    // True when nothing plays or the playback is paused.
    bool Paused() const;
    TPlayState PlayState() const { return FState; }
    int64_t PlayTime() const { return FPlayTime; }
    void SetPlayTime(int64_t AValue) { FPlayTime = AValue; }
    TRepeatType RepeatType() const { return FRepeatType; }
    void SetRepeatType(TRepeatType AValue) { FRepeatType = AValue; }
    bool Seeking() const { return FSeeking; }
    TShowAudio ShowAudio() const { return FShowAudio; }
    void SetShowAudio(TShowAudio AValue);
    bool VerticalFlip() const { return FVerticalFlip; }
    void SetVerticalFlip(bool AValue) { FVerticalFlip = AValue; }
    std::string VideoFilters() const { return Fvfilters; }
    void SetVideoFilters(const std::string& AValue) { Fvfilters = AValue; }
    int wanted_video_stream() const { return Fwanted_stream[AVMEDIA_TYPE_VIDEO + 1]; }
    void Setwanted_video_stream(int AValue) { Fwanted_stream[AVMEDIA_TYPE_VIDEO + 1] = AValue; }
    int wanted_audio_stream() const { return Fwanted_stream[AVMEDIA_TYPE_AUDIO + 1]; }
    void Setwanted_audio_stream(int AValue) { Fwanted_stream[AVMEDIA_TYPE_AUDIO + 1] = AValue; }
    int wanted_subtitle_stream() const { return Fwanted_stream[AVMEDIA_TYPE_SUBTITLE + 1]; }
    void Setwanted_subtitle_stream(int AValue) { Fwanted_stream[AVMEDIA_TYPE_SUBTITLE + 1] = AValue; }
    int seek_by_bytes() const { return Fseek_by_bytes; }
    void Setseek_by_bytes(int AValue) { Fseek_by_bytes = AValue; }
    int64_t start_time() const { return Fstart_time; }
    void Setstart_time(int64_t AValue) { Fstart_time = AValue; }
    int workaround_bugs() const { return Fworkaround_bugs; }
    void Setworkaround_bugs(int AValue) { Fworkaround_bugs = AValue; }
    int debug_mv() const { return Fdebug_mv; }
    void Setdebug_mv(int AValue) { Fdebug_mv = AValue; }
    int decoder_reorder_pts() const { return Fdecoder_reorder_pts; }
    void Setdecoder_reorder_pts(int AValue) { Fdecoder_reorder_pts = AValue; }
    int framedrop() const { return Fframedrop; }
    void Setframedrop(int AValue) { Fframedrop = AValue; }
    int rdftspeed() const { return Frdftspeed; }
    void Setrdftspeed(int AValue) { Frdftspeed = AValue; }
    int lowres() const { return Flowres; }
    void Setlowres(int AValue) { Flowres = AValue; }
    int idct_algo() const { return Fidct_algo; }
    void Setidct_algo(int AValue) { Fidct_algo = AValue; }
    int error_recognition() const { return Ferror_recognition; }
    void Seterror_recognition(int AValue) { Ferror_recognition = AValue; }
    int error_concealment() const { return Ferror_concealment; }
    void Seterror_concealment(int AValue) { Ferror_concealment = AValue; }
    bool fast() const { return Ffast; }
    void Setfast(bool AValue) { Ffast = AValue; }
    bool genpts() const { return Fgenpts; }
    void Setgenpts(bool AValue) { Fgenpts = AValue; }
    Tav_sync_type av_sync_type() const { return Fav_sync_type; }
    void Setav_sync_type(Tav_sync_type AValue) { Fav_sync_type = AValue; }
    int sws_flags() const { return Fsws_flags; }
    void Setsws_flags(int AValue) { Fsws_flags = AValue; }

    // ---- events (assign them while nothing plays) ----
    TFileOpenEvent OnFileOpen;
    TPositionEvent OnPosition;
    TPlayStateEvent OnState;
    THookEvent OnHook;

protected:
    // Stops, joins every thread and frees the capture contexts while the object is whole.
    void BeforeDestruction() override;

private:
    // ---- lifecycle steps ----
    void InitOptions();
    // Puts the per-open options back to their defaults (after every playback).
    void ResetPlayOptions();
    // Logs the text at llError and, with AStore, makes it LastErrMsg.
    void ReportError(const std::string& AMsg, bool AStore);
    void SetLastErrMsg(const std::string& AMsg);
    // The waiting part of Stop(True): until the play thread of the playback whose events go to AChannel
    // ended, forcing the end when it does not come. The main thread's waits handle its messages, and a
    // handler may stop and open again meanwhile (a click on another row): the waits of a stop end once
    // its playback is no longer the current one, and leave the newer playback alone.
    void WaitForStop(const std::shared_ptr<FFPlay::TEventChannel>& AChannel);
    // Waits on the main thread (pumping its work) or elsewhere until APred holds.
    static void WaitPumping(const std::function<bool()>& APred);
    void JoinPlayThread(const std::shared_ptr<FFPlay::TEventChannel>& AChannel);
    void JoinEventThread(const std::shared_ptr<FFPlay::TEventChannel>& AChannel);
    bool LockData(uint32_t ATimeout);
    void UnlockData();
    // Releases SDL when this component started it.
    void QuitSDL();
    // The input of an ended playback: kept until the main thread has let the probe go of it.
    void KeepInput(AVFormatContext* AContext, std::unique_ptr<TFFFileIO> AFileIO);
    void ReleaseInput();
    std::shared_ptr<FFPlay::TVideoState> State() const;

    // ---- events ----
    void SetPlayState(TPlayState AState);
    void DoFileOpen(FFPlay::TVideoState* is);
    // Position tracking after every refresh: positions, the end of the media and the play time.
    void UpdatePosition(FFPlay::TVideoState* is);
    void PlayThreadExecute();
    // The event thread of one playback: delivers the ring's entries until the playback's end (after
    // joining the thread of the playback before, so deliveries keep their order).
    static void EventThreadExecute(std::shared_ptr<FFPlay::TEventChannel> AChannel, std::thread APredecessor);
    static void Deliver(const std::shared_ptr<FFPlay::TEventChannel>& AChannel, int AKind, int64_t AValue);

    // ---- host and SDL ----
    // Starts SDL on the native host window (0: SDL's own window). 1 when started, 0 when SDL failed
    // (ASDLError holds why), -1 when another player holds SDL.
    int StartSDL(uintptr_t AHost, std::string& ASDLError);
    // The native host window of a playback in AScreenHandle (0: SDL's own window), made or moved there.
    uintptr_t AttachHost(HWND AScreenHandle);
    // SDL started on the host and set up for a playback; false (reported, SDL and the host let go) when not.
    bool StartPlaybackSDL(uintptr_t AHost);
    // The playback's state opened on AFileName; null when the opening failed.
    std::shared_ptr<FFPlay::TVideoState> OpenState(const std::string& AFileName, bool APaused);
    void InstallHostHook();
    void RemoveHostHook();
    // Unmaps the host: the control shows its own picture (at an open, until the playback draws; at the end).
    void HideHost();
    // Maps the host again once the playback has drawn into it (on the main thread).
    void ShowHost();

    // ---- options (the engine reads them while playing) ----
    int Fsws_flags = SWS_BICUBIC;
    const AVInputFormat* Ffile_iformat = nullptr;
    std::string Finput_filename;
    int Ffs_screen_width = 0, Ffs_screen_height = 0;
    int Fscreen_width = 0, Fscreen_height = 0;
    int Fframe_width = 0, Fframe_height = 0;
    int Fframe_pix_fmt = -1;
    bool Faudio_disable = false;
    bool Fvideo_disable = false;
    // Indexed by media type + 1 (types -1 to 5).
    int Fwanted_stream[7] = {-1, -1, -1, -1, -1, -1, -1};
    int Fseek_by_bytes = -1;
    bool Fdisplay_disable = false;
    Tav_sync_type Fav_sync_type = AV_SYNC_AUDIO_MASTER;
    int64_t Fstart_time = AV_NOPTS_VALUE;
    int Fdebug = 0, Fdebug_mv = 0;
    std::atomic<bool> Fstep{false};
    int Fworkaround_bugs = 1;
    bool Ffast = false, Fgenpts = false;
    int Flowres = 0, Fidct_algo = 0;
    int Fskip_frame = AVDISCARD_DEFAULT, Fskip_idct = AVDISCARD_DEFAULT, Fskip_loop_filter = AVDISCARD_DEFAULT;
    int Ferror_recognition = 1, Ferror_concealment = 3;
    int Fdecoder_reorder_pts = -1;
    int Fframedrop = 1;
    int Frdftspeed = 20;
    std::string Fvfilters;
    bool Fis_full_screen = false;

    // ---- playback ----
    // The playback state: the play thread frees it at the end of a playback while the main thread may be
    // using it, so every user holds a reference taken under FStateLock (State()).
    std::shared_ptr<FFPlay::TVideoState> FVideoState;
    // The state while Open waits for the read thread (a Stop during the wait ends the opening).
    std::shared_ptr<FFPlay::TVideoState> FOpeningState;
    mutable std::mutex FStateLock;
    std::mutex FInputLock;
    AVFormatContext* FKeptInput = nullptr;
    std::unique_ptr<TFFFileIO> FKeptFileIO;
    std::atomic<int64_t> Faudio_callback_time{0};
    SDL_Surface* Fscreen = nullptr;
    std::string FAbout;
    mutable std::mutex FErrLock;
    std::string FLastErrMsg;
    // Positions and the end are reported by the play thread's refresh; held while one is reported, so each
    // reported position is compared with the last one reported and the end follows its final position.
    std::mutex FPositionLock;
    std::atomic<int64_t> FLastPTS{AV_NOPTS_VALUE};
    std::atomic<int64_t> FCurrentPTS{-1};
    TAVProbe* FAVProbe = nullptr;
    HWND FScreenHandle = 0;
    // The native window SDL draws into (0: SDL's own window) and the hook on the host control.
    uintptr_t FHostWindow = 0;
    HWND FHostControl = 0;
    uint64_t FHostHook = 0;
    // The data lock: the play thread holds it for each event, a waiting stop takes it with a time limit.
    // An auto-reset event that starts set (a binary semaphore over a mutex and a condition) rather than a
    // timed mutex: the thread sanitizer does not see a timed mutex's timed lock (pthread_mutex_clocklock),
    // so it would miss what the lock orders and take its unlock for that of a mutex nobody locked.
    class TDataLock {
    public:
        void lock() { FFree.WaitFor(INFINITE); }
        bool try_lock_for(uint32_t ATimeout) { return FFree.WaitFor(ATimeout) == wrSignaled; }
        void unlock() { FFree.SetEvent(); }

    private:
        TEvent FFree{false, true};
    };
    TDataLock FDataLock;
    TEvent FSeekEvent{true, true};
    TEvent FPictEvent{true, true};
    TEvent FStopEvent{true, true};
    std::shared_ptr<FFPlay::TEventChannel> FPlayEvent;
    // Counts the Open calls (main thread), so an Open that a newer one overtook while it waited knows it.
    uint64_t FOpenGeneration = 0;
    std::atomic<bool> FSeeking{false};
    // Read by the play thread's drawing, set by the application while playing.
    std::atomic<float> FAspectRatio{0.0f};
    std::atomic<int> FAudioVolume{128};
    TShowAudio FShowAudio = saWave;
    std::atomic<bool> FMute{false};
    int64_t FPlayTime = AV_NOPTS_VALUE;
    TRepeatType FRepeatType = rtStop;
    std::atomic<bool> FVerticalFlip{false}; // read by the video decoding thread
    TAudioDriver FAudioDriver = adDefault;
    TVideoDriver FVideoDriver = vdDefault;
    std::unique_ptr<TRGBConvertContext> FRGBContext;
    std::unique_ptr<TRGBConvertContext> FHookContext;
    std::atomic<bool> FHook{false}; // read by the video decoding thread
    std::atomic<bool> FTriggerEventInMainThread{true};
    std::atomic<TPlayState> FState{psPlay};

    // ---- threads and counters ----
    std::thread FPlayThread;
    std::thread FEventThread;
    mutable std::mutex FHandlerLock;
    bool FTornDown = false;
    // The counters of the last playback, kept when its state is freed.
    mutable std::mutex FStatsLock;
    TPlayerStats FStats;
};

// The component with its design-time properties published.
class TFFPlayer : public TCustomPlayer {
    DECLARE_CLASS(TFFPlayer, TCustomPlayer)

public:
    using TCustomPlayer::TCustomPlayer;
};
