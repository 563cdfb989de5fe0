// TTimer: a window timer on a utility window of its own.
#pragma once

#include "Classes.h"
#include "Messages.h"
#include "Method.h"

class TTimer : public TComponent {
    DECLARE_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    UINT Interval() const { return FInterval; }
    void SetInterval(UINT v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(const TNotifyEvent& v);
    // True while a window timer runs (OnTimer assigned, Interval > 0, Enabled).
    bool Running() const { return FRunning; }

protected:
    virtual void Timer();
    void Loaded() override;

private:
    void UpdateTimer();
    void WndProc(TMessage& Message);
    UINT FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    HWND FWindowHandle = 0;
    bool FRunning = false;
};
