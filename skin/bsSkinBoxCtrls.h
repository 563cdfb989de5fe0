// bsSkinBoxCtrls: the skinned edit, list and combo controls. The up-down: a pair of arrow buttons drawn
// from an "hupdown" or "vupdown" entry that steps an integer Position between Min and Max, repeating while
// a button is held. The scroll box: a container driving two linked skinned scroll bars over children larger
// than itself.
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

// ---------------------------------------------------------------------------------------------------------
// Scroll box

// A container whose children may be larger than it: it drives up to two linked skinned scroll bars placed
// beside it, ranged by the extent of its visible children, shown and hidden as needed, and scrolls the
// children when they move. The border lies in the non-client area (the "scrollbox" entry's margins, a
// one-pixel bevel without a skin, none with bvNone or a background picture).
class TbsSkinScrollBox : public TbsSkinCustomControl {
    DECLARE_CLASS(TbsSkinScrollBox, TbsSkinCustomControl)
public:
    explicit TbsSkinScrollBox(TComponent* AOwner);
    ~TbsSkinScrollBox() override;

    TbsSkinScrollBar* VScrollBar() const { return FVScrollBar; }
    void SetVScrollBar(TbsSkinScrollBar* Value);
    TbsSkinScrollBar* HScrollBar() const { return FHScrollBar; }
    void SetHScrollBar(TbsSkinScrollBar* Value);
    TbsSkinBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TbsSkinBorderStyle Value);
    bool CanFocused() const { return FCanFocused; }
    void SetCanFocused(bool Value) { FCanFocused = Value; }
    int BGPictureIndex = -1;

    // Recomputes both bars, one bar.
    void UpDateScrollRange();
    void GetHRange();
    void GetVRange();
    // Scrolls to a bar position (kept within the bar's range).
    void HScroll(int APosition);
    void VScroll(int APosition);
    // Scrolls a child that lies partly outside the box into view.
    void ScrollToControl(TControl* C);

    void GetSkinData() override;
    void CreateControlDefaultImage(TBitmap* B) override;
    void ChangeSkinData() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void AdjustClientRect(TRect& Rect) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void Dispatch(TMessage& Message) override;

private:
    struct TAxis;
    void GetRange(bool Vertical);
    void LinkBar(TbsSkinScrollBar*& Slot, TbsSkinScrollBar* Value, bool Vertical);
    void MoveChildren(bool Vertical, int Amount);
    void HBarChange(TObject* Sender);
    void VBarChange(TObject* Sender);
    void BarLastChange(TObject* Sender);
    bool HasFrame();
    void PaintFrame(HDC DC);
    void PaintTile(TCanvas* C, TBitmap* Picture, const TRect& Part, const TRect& Area);

    bool FClicksDisabled = false;
    bool FCanFocused = false;
    bool FInCheckScrollBars = false;
    bool FDown = false;
    TbsSkinScrollBar* FVScrollBar = nullptr;
    TbsSkinScrollBar* FHScrollBar = nullptr;
    int FOldVScrollBarPos = 0, FOldHScrollBarPos = 0;
    int FVSizeOffset = 0, FHSizeOffset = 0;
    TbsSkinBorderStyle FBorderStyle = TbsSkinBorderStyle::bvFrame;
};
