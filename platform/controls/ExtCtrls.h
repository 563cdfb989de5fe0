// The class library's "additional" page: TTimer, TBevel, TSplitter, TCustomPanel/TPanel and TImage.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Forms.h"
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

// ---- bevels ----

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A windowless 3-D line or box in clBtnShadow and clBtnHighlight.
class TBevel : public TGraphicControl {
    DECLARE_CLASS(TBevel, TGraphicControl)
public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape v);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle v);

protected:
    void Paint() override;
    // The two colours of the style (lowered: shadow first).
    virtual TColor Color1() const;
    virtual TColor Color2() const;
    // R's left and top edges in c1 (bottom-left, top-left, top-right), its right and bottom edges in c2.
    void BevelRect(const TRect& R, TColor c1, TColor c2);
    void BevelLine(TColor c, int x1, int y1, int x2, int y2);

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// ---- splitters ----

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = TMethod<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A thin aligned bar: dragging it resizes the visible control aligned on the same side that touches it.
// The drag runs under capture: rsUpdate resizes live, rsLine and rsPattern show an inverted track line
// and resize at the release, rsNone resizes at the release; Esc cancels. Sizes below MinSize become
// MinSize, or 0 (the neighbour snaps shut) when AutoSnap is on and the size is below half of MinSize.
class TSplitter : public TGraphicControl {
    DECLARE_CLASS(TSplitter, TGraphicControl)
public:
    explicit TSplitter(TComponent* AOwner);
    ~TSplitter() override;
    int MinSize() const { return FMinSize; }
    void SetMinSize(int v) { FMinSize = std::max(v, 1); }
    bool AutoSnap() const { return FAutoSnap; }
    void SetAutoSnap(bool v) { FAutoSnap = v; }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle v) { FResizeStyle = v; }
    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool v);
    // The neighbour being resized during a drag (null otherwise).
    TControl* ResizeControl() const { return FControl; }
    bool Dragging() const { return FControl != nullptr; }
    // Ends a running drag without resizing (what Esc does).
    void CancelDrag();

    TCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void RequestAlign() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual bool CanResize(int& NewSize);
    // The visible control with the same alignment whose edge touches the splitter.
    TControl* FindControl();

private:
    bool Horizontal() const { return FAlign == alLeft || FAlign == alRight; }
    int SizeOf(TControl* c) const { return Horizontal() ? c->Width() : c->Height(); }
    // The size the neighbour gets for the pointer at (X, Y) of the splitter (clamped, snapped).
    int NewSizeAt(int X, int Y);
    void ApplySize(int size);
    void ToggleLine();
    void EndDrag(bool apply);
    TControl* FControl = nullptr;
    TPoint FDownPos;
    int FOldSize = 0;       // the neighbour's size when the drag began
    int FNewSize = 0;
    int FMaxSize = 0;
    int FMinSize = 30;
    bool FAutoSnap = true;
    bool FBeveled = false;
    bool FLineShown = false;
    int FLinePos = 0;       // where the track line is drawn (parent client coordinates)
    TResizeStyle FResizeStyle = rsPattern;
    uint64_t FKeyFilter = 0;
};

// ---- panels ----

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A container with bevels around a client area (AdjustClientRect gives the area inside them) and a
// caption drawn on one line.
class TCustomPanel : public TCustomControl {
    DECLARE_CLASS(TCustomPanel, TCustomControl)
public:
    explicit TCustomPanel(TComponent* AOwner);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    void AdjustClientRect(TRect& Rect) override;
    void Dispatch(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;

private:
    void BordersChanged();
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TFormBorderStyle FBorderStyle = bsNone;
};

class TPanel : public TCustomPanel {
    DECLARE_CLASS(TPanel, TCustomPanel)
public:
    using TCustomPanel::TCustomPanel;
};

// ---- images ----

class TPicture;

// A windowless picture: at the top-left, centred, stretched to the control (optionally keeping its
// proportions) or fitted down proportionally; AutoSize takes the picture's size.
class TImage : public TGraphicControl {
    DECLARE_CLASS(TImage, TGraphicControl)
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* v);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool v);
    bool Center() const { return FCenter; }
    void SetCenter(bool v);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    // Where the picture is drawn (client coordinates).
    TRect DestRect();
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    void Paint() override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;

private:
    void PictureChanged(TObject* Sender);
    // csOpaque while the picture covers the whole control with opaque pixels, so that the parent leaves
    // the control's rectangle out of its own paint.
    void UpdateOpaque();
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FTransparent = false;
};
