// bsSkinBoxCtrls: the skinned edit, list and combo controls. The up-down: a pair of arrow buttons drawn
// from an "hupdown" or "vupdown" entry that steps an integer Position between Min and Max, repeating while
// a button is held.
#pragma once

#include "bsSkinCtrls.h"

// A button area of a skinned control with its hover and press flags.
struct TbsCBButtonX {
    TRect R;
    bool MouseIn = false;
    bool Down = false;
};

enum TUDOrientation { udHorizontal, udVertical };

class TbsSkinUpDown : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinUpDown, TbsSkinCustomControl)
public:
    explicit TbsSkinUpDown(TComponent* AOwner);
    ~TbsSkinUpDown() override;

    int Position() const { return FPosition; }
    // A value outside Min..Max is ignored; every accepted value fires OnChange, the same value included.
    void SetPosition(int Value);
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    // 0 turns stepping and repeating off (the click events still fire).
    int Increment() const { return FIncrement; }
    void SetIncrement(int Value) { FIncrement = Value; }
    TUDOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TUDOrientation Value);
    bool UseSkinSize() const { return FUseSkinSize; }
    void SetUseSkinSize(bool Value) { FUseSkinSize = Value; }

    TNotifyEvent OnUpButtonClick;
    TNotifyEvent OnDownButtonClick;
    TNotifyEvent OnChange;

    // Button 0 steps up (the top or right half), button 1 down (the bottom or left half).
    TbsCBButtonX Buttons[2];
    int OldActiveButton = -1, ActiveButton = -1, CaptureButton = -1;
    // The repeat's direction: 1 down, 2 up, 0 off; WaitMode while the first delay runs.
    int TimerMode = 0;
    bool WaitMode = false;
    TRect UpButtonRect, ActiveUpButtonRect, DownUpButtonRect, DownButtonRect, ActiveDownButtonRect,
        DownDownButtonRect;

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void CreateControlSkinImage(TBitmap* B) override;
    void AdjustSkinSize(int& AWidth, int& AHeight) override;
    void ApplyMaskRegion() override;
    void CalcButtonRects();
    void Dispatch(TMessage& Message) override;

protected:
    bool AcceptsEntry(TbsDataSkinControl* Entry) const override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseEnter(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    void DrawButton(TCanvas* Cnvs, int I);
    void DrawResizeButton(TCanvas* Cnvs, int I);
    void TrackButtons(int X, int Y);
    void ButtonEnter(int I);
    void ButtonLeave(int I);
    void ButtonDown(int I);
    void ButtonUp(int I);
    void StartTimer(UINT Interval);
    void StopTimer();
    // Position plus Delta through the setter; a sum outside the integers is ignored like any step past
    // the limits.
    void StepBy(int64_t Delta);
    // Ends a held press that can no longer be released over its button (capture taken, hidden, disabled).
    void EndPress();
    int ArrowKind(int I) const;

    bool FUseSkinSize = true;
    TUDOrientation FOrientation = udHorizontal;
    int FIncrement = 1;
    int FPosition = 0;
    int FMin = 0, FMax = 100;
};
