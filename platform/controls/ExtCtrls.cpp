// TTimer.
#include "ExtCtrls.h"

#include "Forms.h"
#include "Window.h"

// The hidden window that receives WM_TIMER is made when the timer first runs: most timers are made
// disabled or without a handler and many never run at all.
TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
    SetInsertNoticesMatter(false);
}

TTimer::~TTimer()
{
    FEnabled = false;
    if (FWindowHandle) {
        KillTimer(FWindowHandle, 1);
        DeallocateHWnd(FWindowHandle);
    }
}

void TTimer::Loaded()
{
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    if (FWindowHandle)
        KillTimer(FWindowHandle, 1);
    FRunning = false;
    if (ComponentState() & csLoading)
        return;
    if (FInterval == 0 || !FEnabled || !FOnTimer.Assigned())
        return;
    if (!FWindowHandle)
        FWindowHandle = AllocateHWnd(TWndMethod(this, &TTimer::WndProc));
    if (FWindowHandle)
        FRunning = SetTimer(FWindowHandle, 1, FInterval, nullptr) != 0;
}

void TTimer::SetInterval(UINT v)
{
    if (v == FInterval)
        return;
    FInterval = v;
    UpdateTimer();
}

void TTimer::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& v)
{
    FOnTimer = v;
    UpdateTimer();
}

void TTimer::Timer() { FOnTimer(this); }

void TTimer::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_TIMER) {
        // The handler may disable, re-arm or free the timer: nothing of it is touched afterwards.
        try {
            Timer();
        } catch (...) {
            if (Application)
                Application->HandleException(this);
            else
                throw;
        }
        return;
    }
    Message.Result = DefWindowProc(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
}
