// The control base: TControl (bounds, visibility, text, font, colour, mouse, change notifications),
// TWinControl (a window, children, alignment, focus and the key path), TGraphicControl and
// TCustomControl. Controls belong to the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes.h"
#include "Graphics.h"
#include "Method.h"
#include "ScopeExit.h"
#include "Window.h"

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;
class TActionLink;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

enum TAnchorKind : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = uint8_t;
constexpr TAnchors DefaultAnchors = akLeft | akTop;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

enum : uint16_t {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = uint16_t;

enum : uint32_t {
    csAcceptsControls = 1u << 0, csCaptureMouse = 1u << 1, csClickEvents = 1u << 2, csSetCaption = 1u << 3,
    csOpaque = 1u << 4, csDoubleClicks = 1u << 5, csReplicatable = 1u << 6, csNoDesignVisible = 1u << 7,
    csFixedWidth = 1u << 8, csFixedHeight = 1u << 9
};
using TControlStyle = uint32_t;

enum : uint32_t {
    csClicked = 1u << 0, csPaintCopy = 1u << 1, csFocusing = 1u << 2, csAlignmentNeeded = 1u << 3,
    csCreating = 1u << 4, csLButtonDown = 1u << 5
};
using TControlState = uint32_t;

// The platform's own message carrying WM_MOUSEWHEEL through the control chain.
constexpr UINT CM_MOUSEWHEEL_PRIVATE = 0xB801;

using TCursor = int16_t;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12,
                  crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;
// The system cursor shape (IDC_*) of a cursor constant (0 for crNone).
int CursorToIdc(TCursor c);

using TMouseEvent = TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TMethod<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TMethod<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethod<void(TObject* Sender, char32_t& Key)>;
using TMouseWheelEvent =
    TMethod<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = TMethod<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TMethod<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TConstrainedResizeEvent =
    TMethod<void(TObject* Sender, int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)>;

// Dragging inside the program: a control starts a drag by itself on a left press (dmAutomatic) or when
// its code calls BeginDrag (dmManual). Docking (dkDock) is not offered: such a drag never starts.
enum TDragMode : uint8_t { dmManual, dmAutomatic };
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
// How far the pointer moves from the press before a drag that does not start at once begins.
constexpr int DefaultDragThreshold = 5;

class TDragObject;
// Source: the dragged control (or the drag object its OnStartDrag made); X, Y in the Sender's client area.
using TDragOverEvent =
    TMethod<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = TMethod<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TStartDragEvent = TMethod<void(TObject* Sender, TDragObject*& DragObject)>;
// Target: the control the drop went to (null when the drag was cancelled or refused), X, Y in its client area.
using TEndDragEvent = TMethod<void(TObject* Sender, TObject* Target, int X, int Y)>;

// The shift state of key messages and of the key state bits of mouse messages.
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState KeysToShiftState(WPARAM keys);

class TSizeConstraints : public TPersistent {
    DECLARE_CLASS(TSizeConstraints, TPersistent)
public:
    explicit TSizeConstraints(class TControl* Control) : FControl(Control) {}
    int MinWidth() const { return FMinWidth; }
    int MaxWidth() const { return FMaxWidth; }
    int MinHeight() const { return FMinHeight; }
    int MaxHeight() const { return FMaxHeight; }
    void SetMinWidth(int v);
    void SetMaxWidth(int v);
    void SetMinHeight(int v);
    void SetMaxHeight(int v);
    void Assign(TPersistent* Source) override;
    TNotifyEvent OnChange;

private:
    void Changed();
    class TControl* FControl;
    int FMinWidth = 0, FMaxWidth = 0, FMinHeight = 0, FMaxHeight = 0;
};

// The touch gestures a control takes part in. The settings are kept and copied; no touch input reaches
// the program on this platform, so they change nothing.
enum : uint32_t { igZoom = 1, igPan = 2, igRotate = 4, igTwoFingerTap = 8, igPressAndTap = 16 };
enum : uint32_t {
    igoPanSingleFingerHorizontal = 1, igoPanSingleFingerVertical = 2, igoPanInertia = 4, igoPanGutter = 8,
    igoParentPassthrough = 16
};
enum : uint32_t { toPressAndHold = 1, toTouchUIForceOn = 2, toTouchUIForceOff = 4, toFlicks = 8 };
class TTouchManager : public TPersistent {
    DECLARE_CLASS(TTouchManager, TPersistent)
public:
    TTouchManager() = default;
    uint32_t InteractiveGestures() const { return FInteractiveGestures; }
    void SetInteractiveGestures(uint32_t v) { FInteractiveGestures = v; }
    uint32_t InteractiveGestureOptions() const { return FInteractiveGestureOptions; }
    void SetInteractiveGestureOptions(uint32_t v) { FInteractiveGestureOptions = v; }
    uint32_t TabletOptions() const { return FTabletOptions; }
    void SetTabletOptions(uint32_t v) { FTabletOptions = v; }
    bool ParentTabletOptions() const { return FParentTabletOptions; }
    void SetParentTabletOptions(bool v) { FParentTabletOptions = v; }
    TComponent* GestureManager() const { return FGestureManager; }
    void SetGestureManager(TComponent* v) { FGestureManager = v; }
    void Assign(TPersistent* Source) override;

private:
    uint32_t FInteractiveGestures = igPan | igPressAndTap;
    uint32_t FInteractiveGestureOptions =
        igoPanSingleFingerHorizontal | igoPanSingleFingerVertical | igoPanInertia | igoPanGutter | igoParentPassthrough;
    uint32_t FTabletOptions = toPressAndHold;
    bool FParentTabletOptions = true;
    TComponent* FGestureManager = nullptr;
};

// What a drag carries, with where it is: the target under the pointer (null over nothing that takes
// drags), the pointer in screen coordinates and in the target's client area. A drag object made by an
// OnStartDrag handler belongs to that handler's side, which frees it once the drag ended (OnEndDrag).
class TDragObject : public TObject {
    DECLARE_CLASS(TDragObject, TObject)
public:
    TDragObject() = default;
    TControl* DragTarget() const { return FDragTarget; }
    TPoint DragPos() const { return FDragPos; }
    TPoint DragTargetPos() const { return FDragTargetPos; }
    // True once the drag ended with the button released (false for a cancelled drag).
    bool Dropped() const { return FDropped; }
    // The pointer shown over a target: crDrag where the target accepts, crNoDrop elsewhere.
    virtual TCursor GetDragCursor(bool Accepted, int X, int Y);
    // The drag ended: Target is the control that took the drop (null when none did).
    virtual void Finished(TObject* Target, int X, int Y, bool Accepted);

private:
    friend struct DragInternals;
    TControl* FDragTarget = nullptr;
    TPoint FDragPos, FDragTargetPos;
    bool FDropped = false;
};

// A drag of a control: its DragCursor is shown where a target accepts, and the control hears the end in
// its OnEndDrag. A drag object of this kind that the platform made reaches the targets as the control itself.
class TDragControlObject : public TDragObject {
    DECLARE_CLASS(TDragControlObject, TDragObject)
public:
    explicit TDragControlObject(TControl* AControl) : FControl(AControl) {}
    TControl* Control() const { return FControl; }
    TCursor GetDragCursor(bool Accepted, int X, int Y) override;
    void Finished(TObject* Target, int X, int Y, bool Accepted) override;

private:
    friend struct DragInternals;
    TControl* FControl;
};

// The drag running now (null when none): its object and its source control.
TDragObject* CurrentDragObject();
TControl* CurrentDragControl();
// Ends the running drag without a drop.
void CancelDrag();
// The control under a screen point that would be a drag's target: the windowless child under it when
// there is one, else the windowed control; null over no control of the program.
TControl* FindDragTarget(TPoint Pos, bool AllowDisabled);

struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = 0;
    void* Param = nullptr;
    struct {
        UINT style = 0;
    } WindowClass;
    std::string WinClassName;
};

class TControl : public TComponent {
    DECLARE_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // ---- properties ----
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    virtual TRect ClientRect();
    int ClientWidth() { return ClientRect().Width(); }
    int ClientHeight() { return ClientRect().Height(); }
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    // Both sides of the client area in one move (one resize where the two setters make two).
    void SetClientSize(int Width, int Height);
    TPoint ClientOrigin();
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors v);
    // Made on first use.
    TSizeConstraints* Constraints() const;
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    virtual bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& v) { SetText(v); }
    // The control's text (controls that keep their text elsewhere, such as the memo, answer it here).
    virtual const std::string& Text() const { return FText; }
    void SetText(const std::string& v);
    // Made on first use: a control that follows its parent's font and never asks for it keeps no copy.
    TFont* Font() const;
    void SetFont(TFont* v) { Font()->Assign(v); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool v);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v) { FHint = v; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* v);
    TBasicAction* Action() const;
    void SetAction(TBasicAction* v);
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode v) { FDragMode = v; }
    TDragKind DragKind() const { return FDragKind; }
    void SetDragKind(TDragKind v) { FDragKind = v; }
    // The pointer shown while this control is dragged over a target that accepts it (crDrag).
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor v) { FDragCursor = v; }
    // Made on first use.
    TTouchManager* Touch() const;
    void SetTouch(TTouchManager* v) { Touch()->Assign(v); }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle v) { FControlStyle = v; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState v) { FControlState = v; }
    bool MouseInClient() const { return FMouseInClient; }
    // True when the control and its parents are visible (and the top one has a visible window).
    bool Showing() const;
    // Visible and enabled up the chain.
    bool IsEnabledChain() const;

    // The procedure messages go through; read, replaced and restored by assignment.
    const TWndMethod& WindowProc() const { return FWindowProc; }
    void SetWindowProc(const TWndMethod& v) { FWindowProc = v; }

    // ---- methods ----
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    // A control whose caption is its old name takes the new name as caption (csSetCaption, not loading).
    void SetName(const std::string& NewName) override;
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    virtual void Click();
    virtual void DblClick();
    void BringToFront();
    void SendToBack();
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();
    void Refresh() { Repaint(); }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    TPoint ClientToScreen(TPoint p);
    TPoint ScreenToClient(TPoint p);
    TCustomForm* GetParentForm() const;
    // Starts dragging the control: at once, or once the pointer moved Threshold pixels from where it is
    // (DefaultDragThreshold when below 0). Nothing while a drag runs or for DragKind dkDock. A left
    // button held on the control is released first (WM_LBUTTONUP), so the control ends what it tracks.
    void BeginDrag(bool Immediate, int Threshold = -1);
    // Ends this control's drag: with Drop, as if the button was released where the pointer is.
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void InitiateAction();
    // The action's properties reach the control (controls that show more of an action override it).
    virtual void ActionChange(TObject* Sender, bool CheckDefaults);

    // ---- events ----
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TNotifyEvent OnResize;
    TConstrainedResizeEvent OnConstrainedResize;
    // Runs on WM_CONTEXTMENU before the PopupMenu: MousePos in client coordinates, (-1, -1) from the
    // keyboard; Handled = true keeps the menu closed.
    TContextPopupEvent OnContextPopup;
    // A drag over the control: Accept starts true; without a handler the control accepts nothing.
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // Before the control's drag starts; the handler may give a drag object of its own.
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

    // True for controls without a window of their own.
    virtual bool IsWindowless() const { return true; }

    // The control's own message handling (the initial WindowProc).
    virtual void WndProc(TMessage& Message);
    // Finds the handler of a message number; unhandled numbers reach DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

protected:
    friend class TWinControl;
    friend class TDragControlObject;
    friend struct DragInternals;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The drag protocol: the target's DragOver (Accept false unless OnDragOver says otherwise) and
    // DragDrop, the source's DoStartDrag and DoEndDrag (their events), and DragCanceled when no target
    // took the drop.
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    virtual void DoStartDrag(TDragObject*& DragObject);
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void DragCanceled() {}
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
    virtual void DoContextPopup(TPoint MousePos, bool& Handled);
    virtual void Resize();
    virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
    virtual bool CanResize(int& NewWidth, int& NewHeight);
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
    void AdjustSize();
    void DoConstraints(int& w, int& h);
    // Clamps and constrains a new size; false when the bounds stay as they are (unchanged or refused).
    bool AcceptBounds(int ALeft, int ATop, int& AWidth, int& AHeight);
    virtual void RequestAlign();
    virtual void VisibleChanging() {}
    virtual void SetParentComponent(TWinControl* p) { SetParent(p); }
    virtual void FontChanged(TObject* Sender);
    virtual void TextChanged() {}
    void UpdateAnchorRules();
    void InvalidateControl(bool IsVisible, bool IsOpaque);
    // Whether a control's text is its window text (windowed controls).
    virtual void SetTextInternal(const std::string& v);
    // Message handlers.
    void WMMouse(TMessage& Message);
    virtual void WMContextMenu(TMessage& Message);
    virtual void CMEnabledChanged(TMessage& Message);
    virtual void CMVisibleChanged(TMessage& Message);
    virtual void CMTextChanged(TMessage& Message);
    virtual void CMFontChanged(TMessage& Message);
    virtual void CMColorChanged(TMessage& Message);
    virtual void CMMouseEnter(TMessage& Message);
    virtual void CMMouseLeave(TMessage& Message);
    virtual void CMParentFontChanged(TMessage& Message);
    virtual void CMParentColorChanged(TMessage& Message);
    virtual void CMParentShowHintChanged(TMessage& Message);
    virtual void CMHitTest(TMessage& Message) { Message.Result = HTCLIENT; }
    virtual void CMCancelMode(TMessage&) {}
    virtual void CMHintShow(TMessage&) {}
    virtual void CMDialogChar(TMessage&) {}
    virtual void CMDialogKey(TMessage&) {}
    virtual void CMFocusChanged(TMessage&) {}
    virtual void CMMouseWheel(TMessage& Message);

    // (Fields grouped by size: forms hold many controls.)
    TWinControl* FParent = nullptr;
    mutable std::unique_ptr<TSizeConstraints> FConstraints;
    mutable std::unique_ptr<TFont> FFont;
    TPopupMenu* FPopupMenu = nullptr;
    std::unique_ptr<TActionLink> FActionLink;
    mutable std::unique_ptr<TTouchManager> FTouch;
    std::string FText;
    std::string FHint;
    TWndMethod FWindowProc;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TPoint FAnchorOrigin;
    TRect FAnchorRect;             // bounds and parent client size when the control was last placed
    TSize FOriginalParentSize;     // (anchors follow the parent's size from there)
    TColor FColor = clWindow;
    TControlStyle FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
    TControlState FControlState = 0;
    TAlign FAlign = alNone;
    TCursor FCursor = crDefault;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = dmManual;
    TDragKind FDragKind = dkDrag;
    TAnchors FAnchors = DefaultAnchors;
    bool FAnchoring = false;
    bool FAutoSize = false;
    bool FVisible = true;
    bool FEnabled = true;
    bool FParentFont = true;
    bool FFontFromParent = false;   // the parent's font was taken while FFont was not made yet
    bool FParentColor = true;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FMouseInClient = false;
    bool FUpdatingFont = false;
};

using TControlClass = TControl;

class TWinControl : public TControl {
    DECLARE_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    bool IsWindowless() const override { return false; }

    // ---- the window ----
    HWND Handle();
    bool HandleAllocated() const { return FHandle != 0; }
    void HandleNeeded();
    void RecreateWnd();
    // A hook on the control's window that survives RecreateWnd (it lives on the control).
    THookToken PushHook(TWindowHook Hook);
    void RemoveHook(THookToken Token);
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND h);

    // ---- children ----
    int ControlCount() const { return int(Parts().Controls.size() + Parts().WinControls.size()); }
    TControl* Controls(int Index) const;
    int IndexOfControl(const TControl* c) const;
    bool ContainsControl(const TControl* c) const;
    TControl* ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls = false);
    void Broadcast(TMessage& Message);
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    // ---- focus and tabs ----
    int TabOrder() const;
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    virtual bool CanFocus();
    bool Focused() const;
    virtual void SetFocus();
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
    void GetTabOrderList(std::vector<TWinControl*>& List);

    // ---- layout ----
    virtual void AdjustClientRect(TRect& Rect);
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    void Realign();
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    void ScrollBy(int DeltaX, int DeltaY);
    TRect ClientRect() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    // ---- painting ----
    virtual void PaintWindow(HDC DC);
    void PaintControls(HDC DC, TControl* First);
    void PaintHandler(TMessage& Message);
    // PaintWindow with the bounds of the visible opaque windowless children left out of DC's clip.
    void PaintWindowAroundOpaqueControls(HDC DC);
    void Invalidate() override;
    void Update() override;
    void Repaint() override;

    // ---- scroll state ----
    BOOL GetScrollInfo(int Bar, SCROLLINFO* si) { return ::GetScrollInfo(Handle(), Bar, si); }
    int SetScrollInfo(int Bar, const SCROLLINFO* si, bool Redraw) { return ::SetScrollInfo(Handle(), Bar, si, Redraw); }

    // ---- events ----
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;
    // The window's method: runs WindowProc.
    void MainWndProc(TMessage& Message);

    // Finds the control a window belongs to (also for inner windows of a control).
    static TWinControl* FindControl(HWND h);

protected:
    // Sets a value the window is created with: a change makes the window again.
    template <class T>
    void SetCreationValue(T& Field, T Value)
    {
        if (Value == Field)
            return;
        Field = Value;
        if (HandleAllocated())
            RecreateWnd();
    }
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void DestroyWnd();
    virtual void CreateHandle();
    void DestroyHandle();
    virtual void UpdateShowing();
    void UpdateBounds();
    void SetTextInternal(const std::string& v) override;
    // Sends WM_SETFONT with the control's font to its window (controls that draw text send it when their
    // window is made; every font change sends it).
    void SendFontToWindow();
    friend class TControl;
    void Loaded() override;
    void RequestAlign() override;
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    bool DoKeyDown(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    virtual void DoEnter();
    virtual void DoExit();
    void AlignControl(TControl* AControl);
    virtual bool CustomAlignPosition(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight);
    // Runs paint on the DC a WM_PAINT carries in its wParam, or else between BeginPaint and EndPaint (the
    // paint is ended even when paint throws).
    template <class TPaintFn>
    void PaintMessage(TMessage& Message, TPaintFn&& paint)
    {
        if (Message.WParam) {
            paint(HDC(Message.WParam));
            return;
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(FHandle, &ps);
        if (!dc)
            return;
        TScopeExit endPaint([&] { EndPaint(FHandle, &ps); });
        paint(dc);
    }
    // A click on a control that can take the focus and does not have it focuses it first; false when
    // that destroyed the control (its handlers ran meanwhile), so the click must go no further.
    bool FocusOnClick();
    // The canvas on the window's own DC kept in Slot, made on first use (the DC is taken while it draws).
    TControlCanvas* WindowCanvas(std::unique_ptr<TControlCanvas>& Slot) const;
    // Message handlers.
    virtual void WMPaint(TMessage& Message);
    virtual void WMEraseBkgnd(TMessage& Message);
    virtual void WMSetFocus(TMessage& Message);
    virtual void WMKillFocus(TMessage& Message);
    virtual void WMWindowPosChanged(TMessage& Message);
    virtual void WMSetCursor(TMessage& Message);
    virtual void WMNCDestroy(TMessage& Message);
    virtual void CNKeyDown(TMessage& Message);
    virtual void CNKeyUp(TMessage& Message);
    virtual void CNChar(TMessage& Message);
    virtual void CNSysChar(TMessage& Message);
    virtual void CMChildKey(TMessage&) {}
    virtual void CMEnter(TMessage& Message);
    virtual void CMExit(TMessage& Message);
    virtual void CMInvalidate(TMessage& Message);
    void CMEnabledChanged(TMessage& Message) override;
    void CMVisibleChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMDialogKey(TMessage& Message) override { Broadcast(Message); }
    void WMContextMenu(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override { Broadcast(Message); }
    void CMFocusChanged(TMessage& Message) override;

    HWND FHandle = 0;
    HWND FParentWindow = 0;
    int FAlignLevel = 0;
    bool FTabStop = false;
    struct THookRec {
        THookToken Token;      // the control's own token
        TWindowHook Fn;
        THookToken WindowToken;
    };
    // The children and hooks, made with the first of them: a control without any costs little.
    struct TParts {
        std::vector<TControl*> Controls;      // windowless, paint order
        std::vector<TWinControl*> WinControls; // windowed, creation order
        std::vector<TWinControl*> TabList;
        std::vector<THookRec> Hooks;
        THookToken NextHookToken = 1;
    };
    static const TParts NoParts;
    std::unique_ptr<TParts> FParts;
    const TParts& Parts() const { return FParts ? *FParts : NoParts; }
    TParts& PartsForWrite()
    {
        if (!FParts)
            FParts = std::make_unique<TParts>();
        return *FParts;
    }
    bool FRecreating = false;
    bool FInUpdateBounds = false;
};

// The position a scroll bar's code asks for, starting from cur: a line or a page either way, the thumb's
// position, the start or the bottom. False for a code that moves nothing (SB_ENDSCROLL).
bool ScrollTarget(int code, int cur, int line, int page, int thumb, int bottom, int& next);

class TGraphicControl : public TControl {
    DECLARE_CLASS(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    // Made on first use: a control that never paints costs no canvas.
    TCanvas* Canvas() const { return ControlCanvas(); }

protected:
    virtual void Paint() {}
    void Dispatch(TMessage& Message) override;
    virtual void WMPaint(TMessage& Message);
    TControlCanvas* ControlCanvas() const;
    mutable std::unique_ptr<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
    DECLARE_CLASS(TCustomControl, TWinControl)
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    // Made on first use: a control that never paints costs no canvas.
    TCanvas* Canvas() const { return ControlCanvas(); }

protected:
    virtual void Paint() {}
    void PaintWindow(HDC DC) override;
    TControlCanvas* ControlCanvas() const;
    mutable std::unique_ptr<TControlCanvas> FCanvas;
};

// Tells whether a component was freed meanwhile (code that pumps messages re-checks its object).
using TComponentGuard = TComponentToken;

// The windowless control holding the mouse (through its parent window's capture).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* c);
// The control under the pointer as the enter/leave tracking last saw it.
TControl* MouseControl();
// Runs fn with csPaintCopy set on the control, cleared also when an exception passes.
void WithPaintCopy(TControl* c, const std::function<void()>& fn);
// Paints the parent's look below a control into DC (the control's own coordinates).
void PaintParentBackground(TControl* c, HDC DC);
// Binds a control's canvas to DC for the life of the scope: locked, and unbound and unlocked at its end
// (also when an exception passes).
class TCanvasOnDC {
public:
    TCanvasOnDC(TControlCanvas* Canvas, HDC DC);
    ~TCanvasOnDC();
    TCanvasOnDC(const TCanvasOnDC&) = delete;
    TCanvasOnDC& operator=(const TCanvasOnDC&) = delete;

private:
    TControlCanvas* FCanvas;
};
// The height of a line of the font (at least 1), measured on the screen.
int FontLineHeight(TFont* Font);
// Fills R with Color.
void FillColor(HDC DC, const TRect& R, TColor Color);
// A check mark of three pixel-wide strokes in Color, in the inner part (the edge left out) of a 13x13 box.
void DrawCheckMark(HDC DC, const TRect& Inner, TColor Color);
// Fills R with the brush a control's colour message answered: none stands for the control's Color, the
// null brush leaves the background as it is.
void FillCtlColorBrush(HDC DC, const TRect& R, HBRUSH Brush, TColor Color);
