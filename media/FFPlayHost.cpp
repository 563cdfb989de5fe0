// SDL's start and end for the player, and the host control: SDL 1.2 draws into a native child window of
// the control (taken through SDL_WINDOWID) and selects no input on it, so the control's own messages are
// turned into SDL's expose and resize events here, and presses give it the focus.
//
// SDL 1.2 exists once per process: one player holds it at a time, and only that player shuts it down.
#include "FFPlayEngine.h"

#include "FFmpegEntries.h"
#include "FFmpegLogger.h"
#include "SysUtils.h"
#include "Window.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Guards SDL's start, end and the events other threads push, so nothing is pushed into a queue being
// torn down.
std::mutex& SDLLock()
{
    static std::mutex lock;
    return lock;
}
TCustomPlayer* SDLOwner = nullptr;
bool SDLActive = false;
// Every push counts here (under SDLLock), so the event loop sleeps until the count moves.
std::condition_variable& Pushed()
{
    static std::condition_variable pushed;
    return pushed;
}
uint64_t PushCount = 0;
// SDL has a window of its own on a display: its events come only when SDL looks for them.
bool SDLPumps = false;

// The drivers asked for by name; the defaults leave the environment as the process has it.
const char* const AudioDriverNames[] = {"", "pulse", "alsa"};
const char* const VideoDriverNames[] = {"", "x11", "x11"};

}  // namespace

namespace FFPlay {

void TEngine::PushEvent(int AType, TVideoState* is)
{
    SDL_Event event{};
    event.type = static_cast<Uint8>(AType);
    event.user.type = static_cast<Uint8>(AType);
    event.user.data1 = is;
    Push(event);
}

void TEngine::PushEvent(int AType, int AWidth, int AHeight)
{
    SDL_Event event{};
    event.type = static_cast<Uint8>(AType);
    event.resize.type = static_cast<Uint8>(AType);
    event.resize.w = AWidth;
    event.resize.h = AHeight;
    Push(event);
}

void TEngine::Push(SDL_Event& AEvent)
{
    {
        std::lock_guard<std::mutex> lock(SDLLock());
        if (!SDLActive)
            return;
        ff::SDL_PushEvent(&AEvent);
        ++PushCount;
    }
    Pushed().notify_all();
}

bool TEngine::WaitEvent(SDL_Event& AEvent)
{
    for (;;) {
        uint64_t seen;
        bool pumps;
        {
            std::lock_guard<std::mutex> lock(SDLLock());
            seen = PushCount;
            pumps = SDLPumps;
        }
        if (pumps)
            ff::SDL_PumpEvents();
        const int n = ff::SDL_PeepEvents(&AEvent, 1, SDL_GETEVENT, SDL_ALLEVENTS);
        if (n != 0)
            return n > 0;
        if (pumps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        std::unique_lock<std::mutex> lock(SDLLock());
        Pushed().wait(lock, [seen] { return PushCount != seen; });
    }
}

}  // namespace FFPlay

using namespace FFPlay;

int TCustomPlayer::StartSDL(uintptr_t AHost, std::string& ASDLError)
{
    std::lock_guard<std::mutex> lock(SDLLock());
    if (SDLOwner && SDLOwner != this)
        return -1;
    if (FAudioDriver != adDefault)
        SetEnv("SDL_AUDIODRIVER", AudioDriverNames[FAudioDriver]);
    if (FVideoDriver != vdDefault)
        SetEnv("SDL_VIDEODRIVER", VideoDriverNames[FVideoDriver]);

    const Uint32 flags = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE;
    if (AHost)
        SetEnv("SDL_WINDOWID", std::to_string(AHost));
    bool ok = ff::SDL_Init(flags) == 0;
    if (!ok && AHost) {
        // Two more tries with the variable put in other forms (the environment keeps these buffers).
        static char unsignedForm[256];
        std::snprintf(unsignedForm, sizeof unsignedForm, "SDL_WINDOWID=%u", static_cast<unsigned>(AHost));
        ff::SDL_putenv(unsignedForm);
        ok = ff::SDL_Init(flags) == 0;
        if (!ok) {
            static char longForm[256];
            std::snprintf(longForm, sizeof longForm, "SDL_WINDOWID=%ld", static_cast<long>(AHost));
            ff::SDL_putenv(longForm);
            ok = ff::SDL_Init(flags) == 0;
        }
    }
    char name[257] = {};
    if (ff::SDL_AudioDriverName(name, sizeof name))
        ff::av_log(nullptr, AV_LOG_DEBUG, "using audio driver: %s\n", name);
    bool dummyVideo = false;
    if (ff::SDL_VideoDriverName(name, sizeof name)) {
        ff::av_log(nullptr, AV_LOG_DEBUG, "using video driver: %s\n", name);
        dummyVideo = std::string(name) == "dummy";
    }
    if (AHost)
        UnsetEnv("SDL_WINDOWID");
    if (!ok) {
        const char* error = ff::SDL_GetError();
        ASDLError = error ? error : "";
        // A start that failed half way leaves nothing behind.
        ff::SDL_Quit();
        return 0;
    }
    // SDL's timer thread wakes every millisecond while its subsystem runs; the player has a refresh thread
    // of its own and no SDL timer, so the subsystem goes at once.
    ff::SDL_QuitSubSystem(SDL_INIT_TIMER);
    SDLOwner = this;
    SDLActive = true;
    SDLPumps = !AHost && !dummyVideo;
    return 1;
}

void TCustomPlayer::QuitSDL()
{
    std::lock_guard<std::mutex> lock(SDLLock());
    if (SDLOwner != this)
        return;
    SDLActive = false;
    ff::SDL_Quit();
    SDLOwner = nullptr;
    Fscreen = nullptr;
}

void TCustomPlayer::InstallHostHook()
{
    if (FHostHook || !FHostControl)
        return;
    FHostHook = PushWindowHook(FHostControl, [this](TMessage& AMsg, const TWindowHookNext& ANext) {
        switch (AMsg.Msg) {
        case WM_PAINT:
            if (State())
                TEngine::PushEvent(SDL_VIDEOEXPOSE, nullptr);
            break;
        case WM_SIZE:
            if (State())
                TEngine::PushEvent(SDL_VIDEORESIZE, static_cast<int>(AMsg.LParam & 0xFFFF),
                                   static_cast<int>((AMsg.LParam >> 16) & 0xFFFF));
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            SetFocus(FHostControl);
            break;
        case WM_CLOSE:
            AMsg.Result = 0;
            return;
        default:
            break;
        }
        ANext(AMsg);
    });
}

void TCustomPlayer::RemoveHostHook()
{
    if (FHostHook)
        RemoveWindowHook(FHostHook);
    FHostHook = 0;
}

void TCustomPlayer::HideHost()
{
    if (FHostWindow && IsWindow(FHostControl))
        HideNativeChildHost(FHostWindow);
}

void TCustomPlayer::ShowHost()
{
    if (FHostWindow && IsWindow(FHostControl))
        UpdateNativeChildHost(FHostWindow, FHostControl);
}

void TCustomPlayer::UpdateScreenPosition()
{
    // The native host follows its control by itself.
}
