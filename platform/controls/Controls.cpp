// TControl: bounds through the SetBounds funnel, change notifications, the mouse and click rules, painting
// of windowless controls; TGraphicControl.
#include "Controls.h"

#include <algorithm>

#include "ActnList.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Menus.h"

namespace {

// The windowless control that has the mouse capture. Windows can only give capture to a window, so
// SetCaptureControl captures for the parent and remembers the real target here; it stays null
// while a windowed control holds capture.
TControl* GCaptureControl = nullptr;
// The control last reported as under the mouse. ~TControl clears it, so it does not outlive its
// control.
TControl* GMouseControl = nullptr;

bool IsDoubleClickMessage(UINT Msg)
{
    return Msg == WM_LBUTTONDBLCLK || Msg == WM_RBUTTONDBLCLK || Msg == WM_MBUTTONDBLCLK;
}

}   // namespace

// Leaves a running drag (Controls_Drag.cpp).
void DragControlGone(TControl* Control);

TControl* GetCaptureControl() { return GCaptureControl; }

// Null releases the capture. A windowed control takes it with its own handle and leaves
// GCaptureControl null; a windowless one borrows its parent's window, and gets nothing if that
// window has not been created yet.
void SetCaptureControl(TControl* c)
{
    GCaptureControl = nullptr;
    if (!c) {
        ReleaseCapture();
        return;
    }
    if (!c->IsWindowless()) {
        SetCapture(static_cast<TWinControl*>(c)->Handle());
        return;
    }
    if (c->Parent() && c->Parent()->HandleAllocated()) {
        SetCapture(c->Parent()->Handle());
        GCaptureControl = c;
    }
}

TControl* MouseControl() { return GMouseControl; }

void SetMouseControl(TControl* c)
{
    if (c == GMouseControl)
        return;
    TControl* old = GMouseControl;
    // Stored before the notifications, so a leave handler that asks for MouseControl already sees
    // the new one.
    GMouseControl = c;
    if (old)
        old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have moved the mouse control again or destroyed c, whose destructor
    // clears GMouseControl. The comparison skips the enter in both cases.
    if (c && GMouseControl == c)
        c->Perform(CM_MOUSEENTER, 0, 0);
}

void WithPaintCopy(TControl* c, const std::function<void()>& fn)
{
    // Remembers whether the flag was already set, so a nested call does not clear it for the outer
    // one when it ends.
    const bool had = (c->ControlState() & csPaintCopy) != 0;
    c->SetControlState(c->ControlState() | csPaintCopy);
    TScopeExit restore([c, had] {
        if (!had)
            c->SetControlState(c->ControlState() & ~csPaintCopy);
    });
    fn();
}

int CursorToIdc(TCursor c)
{
    switch (c) {
    // 0 stands for no cursor at all, unlike the default case, which turns unlisted values into the
    // arrow.
    case crNone: return 0;
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS:
    case crVSplit: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE:
    case crHSplit: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass:
    case crSQLWait: return IDC_WAIT;
    case crNo:
    case crNoDrop: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    case crDrag: return IDC_DRAG;
    case crMultiDrag: return IDC_MULTIDRAG;
    default: return IDC_ARROW;
    }
}

TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    // Bit 29 of a key message's LParam is the context code, set while Alt is held. Shift and Ctrl
    // are not in the LParam and come from GetKeyState, where a negative result means the key is
    // down.
    if (keyData & (LPARAM(1) << 29))
        s |= ssAlt;
    return s;
}

TShiftState KeysToShiftState(WPARAM keys)
{
    TShiftState s = 0;
    if (keys & MK_SHIFT)
        s |= ssShift;
    if (keys & MK_CONTROL)
        s |= ssCtrl;
    if (keys & MK_LBUTTON)
        s |= ssLeft;
    if (keys & MK_RBUTTON)
        s |= ssRight;
    if (keys & MK_MBUTTON)
        s |= ssMiddle;
    // The MK_ flags of a mouse message have no bit for Alt, so it is read from the keyboard state.
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

// ---- TSizeConstraints ----

void TSizeConstraints::SetMinWidth(int v)
{
    if (v == FMinWidth)
        return;
    FMinWidth = std::max(v, 0);
    if (FMaxWidth > 0 && FMaxWidth < FMinWidth)
        FMaxWidth = FMinWidth;
    Changed();
}

void TSizeConstraints::SetMaxWidth(int v)
{
    if (v == FMaxWidth)
        return;
    // A maximum of 0 means unlimited, so it must not drag the minimum down; hence the test for a
    // positive value below.
    FMaxWidth = std::max(v, 0);
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
        FMinWidth = FMaxWidth;
    Changed();
}

void TSizeConstraints::SetMinHeight(int v)
{
    if (v == FMinHeight)
        return;
    FMinHeight = std::max(v, 0);
    if (FMaxHeight > 0 && FMaxHeight < FMinHeight)
        FMaxHeight = FMinHeight;
    Changed();
}

void TSizeConstraints::SetMaxHeight(int v)
{
    if (v == FMaxHeight)
        return;
    FMaxHeight = std::max(v, 0);
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
        FMinHeight = FMaxHeight;
    Changed();
}

void TSizeConstraints::Assign(TPersistent* Source)
{
    // The fields are copied directly instead of through the setters, so the control is resized
    // once, after all four are in place, and no half-copied pair is adjusted against an old limit.
    if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
        FMinWidth = s->FMinWidth;
        FMaxWidth = s->FMaxWidth;
        FMinHeight = s->FMinHeight;
        FMaxHeight = s->FMaxHeight;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TSizeConstraints::Changed()
{
    // Setting the present bounds again looks idle, but AcceptBounds applies the new limits before
    // it compares, so a control outside them is resized here. While loading this is left out.
    if (FControl && !(FControl->ComponentState() & csLoading))
        FControl->SetBounds(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
    OnChange(this);
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner)
{
    FWindowProc = TWndMethod(this, &TControl::WndProc);
    SetInsertNoticesMatter(false); // Notification acts on removals only
}

TControl::~TControl()
{
    // A running drag must let go of the control before anything else is torn down.
    DragControlGone(this);
    if (GCaptureControl == this)
        GCaptureControl = nullptr;
    if (GMouseControl == this)
        GMouseControl = nullptr;
    FActionLink.reset();
    // Taken out of the parent last, so the parent's list does not keep a pointer to a destroyed
    // control.
    if (FParent)
        FParent->RemoveControl(this);
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* v)
{
    if (!v) {
        FActionLink.reset();
        return;
    }
    // The link is made once and reused when the action changes. Its OnChange keeps the control's
    // properties in step with later changes of the action.
    if (!FActionLink) {
        FActionLink = std::make_unique<TActionLink>(this);
        FActionLink->OnChange = [this](TBasicAction* a) { ActionChange(a, false); };
    }
    FActionLink->SetAction(v);
    // Asks to be told when the action is destroyed; Notification then drops the link.
    v->FreeNotification(this);
    ActionChange(v, (ComponentState() & csLoading) != 0);
}

// Copies caption, enabled state, hint and visibility from the action through the setters, so each
// real change sends its usual notification. Senders that are not a TCustomAction are ignored, and
// the second argument has no effect.
void TControl::ActionChange(TObject* Sender, bool)
{
    auto* a = dynamic_cast<TCustomAction*>(Sender);
    if (!a)
        return;
    SetCaption(a->Caption());
    SetEnabled(a->Enabled());
    SetHint(a->Hint());
    SetVisible(a->Visible());
}

void TControl::InitiateAction()
{
    if (FActionLink)
        FActionLink->Update();
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    // The old parent lets go before the new one takes the control, so it is not listed in two
    // parents. With a null parent it ends up in none.
    if (FParent)
        FParent->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

TRect TControl::ClientRect() { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetName(const std::string& NewName)
{
    const std::string old = Name();
    // Worked out before the name changes, because it compares the text with the old name. A
    // caption that still equals the name follows it: Button1 renamed to OkButton shows OkButton,
    // while a caption the user has typed stays.
    const bool follow = (FControlStyle & csSetCaption) && !(ComponentState() & csLoading) && FText == old;
    TComponent::SetName(NewName);
    if (follow)
        SetText(NewName);
}

void TControl::SetClientWidth(int v)
{
    // Keeps the frame, the difference between outer and client width, and replaces the rest. With
    // a width of 200, a client width of 190 and v of 100, the new width is 200 - 190 + 100 = 110.
    SetBounds(FLeft, FTop, FWidth - ClientWidth() + v, FHeight);
}

void TControl::SetClientHeight(int v)
{
    SetBounds(FLeft, FTop, FWidth, FHeight - ClientHeight() + v);
}

void TControl::SetClientSize(int Width, int Height)
{
    const TRect client = ClientRect();
    SetBounds(FLeft, FTop, FWidth - client.Width() + Width, FHeight - client.Height() + Height);
}

// Returns the client area's top left corner in screen coordinates. Without a window of its own,
// the control adds its position to its parent's origin, recursively, until a window is found: a
// parent origin of (100, 50) and a control at (10, 20) give (110, 70).
TPoint TControl::ClientOrigin()
{
    // A window knows where its client area is (inside whatever frame it has).
    if (!IsWindowless())
        if (HWND h = static_cast<TWinControl*>(this)->FHandle) {
            TPoint o{0, 0};
            ::ClientToScreen(h, &o);
            return o;
        }
    // With no window and no parent there is nothing to measure from, so the control's own position
    // is the answer.
    TPoint p{FLeft, FTop};
    if (!FParent)
        return p;
    TPoint o = FParent->ClientOrigin();
    return TPoint{o.X + FLeft, o.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p)
{
    TPoint o = ClientOrigin();
    return TPoint{p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p)
{
    TPoint o = ClientOrigin();
    return TPoint{p.X - o.X, p.Y - o.Y};
}

// Climbs to the topmost parent and returns it if it is a form, otherwise null. A form placed
// inside another control is passed over in favour of the top one.
TCustomForm* TControl::GetParentForm() const
{
    const TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// True when this control and its parents have FVisible set and the topmost one is a windowed
// control whose window exists and is visible to Windows. A control without such a root is not
// showing, whatever its own flag says.
bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->FParent) {
        if (!c->FVisible)
            return false;
        if (!c->FParent) {
            if (auto* w = dynamic_cast<const TWinControl*>(c))
                return const_cast<TWinControl*>(w)->HandleAllocated() &&
                       IsWindowVisible(const_cast<TWinControl*>(w)->Handle());
            return false;
        }
    }
    return false;
}

bool TControl::IsEnabledChain() const
{
    // Hidden counts as disabled here: one invisible or disabled control on the way up makes the
    // result false.
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible || !c->Enabled())
            return false;
    return true;
}

void TControl::SetAlign(TAlign v)
{
    if (v == FAlign)
        return;
    FAlign = v;
    // A control aligned to an edge gets its anchors reset to the default; alNone and alCustom keep
    // the ones that were set.
    if (v != alNone && v != alCustom)
        FAnchors = DefaultAnchors;
    RequestAlign();
}

void TControl::SetAnchors(TAnchors v)
{
    if (v == FAnchors)
        return;
    FAnchors = v;
    // While loading, the parent may not have its final size, so the rules are recorded in Loaded
    // instead.
    if (!(ComponentState() & csLoading))
        UpdateAnchorRules();
}

// Records the parent's client size and the control's bounds at this moment, as the base from which
// later anchoring can be computed. Does nothing without a parent.
void TControl::UpdateAnchorRules()
{
    if (!FParent)
        return;
    TRect pc = FParent->ClientRect();
    FOriginalParentSize = TSize{pc.Width(), pc.Height()};
    FAnchorOrigin = TPoint{FLeft, FTop};
    FAnchorRect = BoundsRect();
}

void TControl::SetAutoSize(bool v)
{
    if (v == FAutoSize)
        return;
    FAutoSize = v;
    if (v)
        AdjustSize();
}

// The base control has no size of its own to propose. A descendant that returns true puts the
// wanted width and height in the two arguments, and AdjustSize applies them.
bool TControl::CanAutoSize(int&, int&) { return false; }

void TControl::AdjustSize()
{
    if (!FAutoSize || (ComponentState() & csLoading))
        return;
    int w = FWidth, h = FHeight;
    if (CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    // Called while FVisible still has the old value; CM_VISIBLECHANGED follows once the new one is
    // stored.
    VisibleChanging();
    FVisible = v;
    Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
    RequestAlign();
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

// Stores the text without any notification; SetText adds the comparison and CM_TEXTCHANGED.
void TControl::SetTextInternal(const std::string& v) { FText = v; }

void TControl::SetText(const std::string& v)
{
    if (v == Text())
        return;
    SetTextInternal(v);
    Perform(CM_TEXTCHANGED, 0, 0);
}

TFont* TControl::Font() const
{
    // The font is created on first use, so a control whose font is never asked for does not carry
    // one.
    if (!FFont) {
        auto f = std::make_unique<TFont>();
        if (FFontFromParent && FParent)
            f->Assign(FParent->Font());   // what the parent's font changes would have copied
        // Attached after the copy, so making the font does not count as a change: FontChanged
        // would otherwise clear FParentFont and send CM_FONTCHANGED from within a getter.
        f->OnChange = TNotifyEvent(const_cast<TControl*>(this), &TControl::FontChanged);
        FFont = std::move(f);
    }
    return FFont.get();
}

void TControl::SetParentFont(bool v)
{
    if (v == FParentFont)
        return;
    if (!v)
        Font();   // keeps the parent's font as it is now
    FParentFont = v;
    if (v && FParent && !(ComponentState() & csLoading))
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*)
{
    // A change made by the control's user ends the following of the parent's font. A copy from the
    // parent runs with FUpdatingFont set and leaves it on.
    if (!FUpdatingFont)
        FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v)
{
    if (v == FParentColor)
        return;
    FParentColor = v;
    if (v && FParent && !(ComponentState() & csLoading))
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor v)
{
    if (v == FCursor)
        return;
    FCursor = v;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v)
{
    // Setting the value it already has still matters while the parent's is followed: the call then
    // makes the setting the control's own. Only an equal value that is already independent is
    // skipped.
    if (v == FShowHint && !FParentShowHint)
        return;
    FShowHint = v;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool v)
{
    if (v == FParentShowHint)
        return;
    FParentShowHint = v;
    if (v && FParent)
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* v)
{
    if (v == FPopupMenu)
        return;
    SetReference(this, FPopupMenu, v);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        // These references do not own their components, so they are dropped when the component
        // goes; otherwise a right click or a Click would reach a destroyed object.
        if (AComponent == FPopupMenu)
            FPopupMenu = nullptr;
        if (FActionLink && AComponent == FActionLink->Action())
            FActionLink.reset();
    }
}

void TControl::Loaded()
{
    TComponent::Loaded();
    // The setters skip the parent's font and colour during loading, so they are fetched now. The
    // font comes before AdjustSize, since an automatic size may depend on it.
    if (FParent) {
        if (FParentFont)
            Perform(CM_PARENTFONTCHANGED, 0, 0);
        if (FParentColor)
            Perform(CM_PARENTCOLORCHANGED, 0, 0);
    }
    UpdateAnchorRules();
    AdjustSize();
}

TSizeConstraints* TControl::Constraints() const
{
    if (!FConstraints)
        FConstraints = std::make_unique<TSizeConstraints>(const_cast<TControl*>(this));
    return FConstraints.get();
}

void TControl::DoConstraints(int& w, int& h)
{
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    // Reads the field and not Constraints(), which would create an object for each control that is
    // merely resized.
    if (FConstraints) {
        minW = FConstraints->MinWidth();
        minH = FConstraints->MinHeight();
        maxW = FConstraints->MaxWidth();
        maxH = FConstraints->MaxHeight();
    }
    // A descendant or the OnConstrainedResize handler may change the limits for this one resize;
    // the stored constraints are not altered.
    ConstrainedResize(minW, minH, maxW, maxH);
    // The maximum is applied before the minimum, so the minimum wins if a handler leaves them in
    // conflict: with a maximum of 50 and a minimum of 80, a width of 100 becomes 50 and then 80.
    if (maxW > 0 && w > maxW)
        w = maxW;
    if (minW > 0 && w < minW)
        w = minW;
    if (maxH > 0 && h > maxH)
        h = maxH;
    if (minH > 0 && h < minH)
        h = minH;
}

void TControl::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight)
{
    OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

bool TControl::CanResize(int&, int&) { return true; }

// Decides whether SetBounds has anything to do, and corrects the size in place through the
// references. Negative sizes become 0, then the limits apply, and only then is the result compared
// with the present bounds; so a request the limits turn back into the current size changes
// nothing.
bool TControl::AcceptBounds(int ALeft, int ATop, int& AWidth, int& AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    DoConstraints(AWidth, AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return false;
    // CanResize can refuse the change, and it may still alter the size it accepts.
    return CanResize(AWidth, AHeight);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!AcceptBounds(ALeft, ATop, AWidth, AHeight))
        return;
    // Compared before the fields are overwritten, and after AcceptBounds, so a requested size that
    // was cut back to the old one does not raise Resize.
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    // Marks the old place, with background erase, while the fields still describe it. The second
    // call below marks the new place; without the first, a moved control would leave its old
    // picture on the parent.
    InvalidateControl(FVisible, false);
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0);
    // An ordinary move sets a new base for the anchors. A move made while FAnchoring is set must
    // keep the old base.
    if (!(ComponentState() & csLoading) && !FAnchoring)
        UpdateAnchorRules();
    RequestAlign();
    if (sized && !(ComponentState() & csLoading))
        Resize();
}

void TControl::Resize() { OnResize(this); }

void TControl::RequestAlign()
{
    if (FParent)
        FParent->AlignControl(this);
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque)
{
    // The rectangle belongs to the parent's window, so without a visible control and an existing
    // parent window there is nothing to mark.
    if (!IsVisible || !FParent || !FParent->HandleAllocated())
        return;
    TRect r = BoundsRect();
    InvalidateRect(FParent->Handle(), &r, IsOpaque ? FALSE : TRUE);
}

void TControl::Invalidate() { InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0); }

void TControl::Update()
{
    if (FParent)
        FParent->Update();
}

void TControl::Repaint()
{
    if (!FVisible || !FParent || !FParent->HandleAllocated())
        return;
    Invalidate();
    FParent->Update();
}

// Moves the control to the end of the parent's list, where SendToBack uses the beginning. The list
// is the stacking order, and the control must be repainted in its new place.
void TControl::BringToFront()
{
    if (FParent) {
        auto& list = FParent->PartsForWrite().Controls;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) {
            list.erase(it);
            list.push_back(this);
        }
        Invalidate();
    }
}

void TControl::SendToBack()
{
    if (FParent) {
        auto& list = FParent->PartsForWrite().Controls;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) {
            list.erase(it);
            list.insert(list.begin(), this);
        }
        Invalidate();
    }
}

// Delivers a message at once, without the message queue, and returns its result. It goes through
// FWindowProc, so code that has replaced that handler sees the message before WndProc.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    TMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = LParam;
    if (FWindowProc.Assigned())
        FWindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

void TControl::Click()
{
    // An assigned OnClick takes precedence; the action runs only when there is no handler.
    if (OnClick.Assigned())
        OnClick(this);
    else if (FActionLink)
        FActionLink->Execute(this);
}

void TControl::DblClick() { OnDblClick(this); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { OnMouseDown(this, Button, Shift, X, Y); }
void TControl::MouseMove(TShiftState Shift, int X, int Y) { OnMouseMove(this, Shift, X, Y); }
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { OnMouseUp(this, Button, Shift, X, Y); }

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    // The general event comes first. The up and down events follow only if it did not handle the
    // turn, chosen by the sign of the delta; a delta of 0 raises neither.
    if (!handled) {
        if (WheelDelta < 0)
            OnMouseWheelDown(this, Shift, MousePos, handled);
        else if (WheelDelta > 0)
            OnMouseWheelUp(this, Shift, MousePos, handled);
    }
    return handled;
}

void TControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A control dragged automatically starts its drag at the press, which it does not see.
        if (FDragMode == dmAutomatic && FDragKind == dkDrag && !Dragging()) {
            BeginDrag(true);
            return;
        }
        // Records a held left button until its release passes through here. A press that starts an
        // automatic drag returns earlier and does not set it.
        FControlState |= csLButtonDown;
        break;
    case WM_LBUTTONUP: FControlState &= ~csLButtonDown; break;
    default: break;
    }
    Dispatch(Message);
}

void TControl::DefaultHandler(TMessage&) {}

// Turns a mouse message into the control's calls. A press may take capture and arm a click with
// csClicked; the matching release disarms it and calls Click if the mouse is still inside, then
// MouseUp.
void TControl::WMMouse(TMessage& Message)
{
    const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
    TShiftState shift = KeysToShiftState(Message.WParam);
    TMouseButton button = mbLeft;
    bool down = false, up = false, dbl = false;
    switch (Message.Msg) {
    case WM_MOUSEMOVE: MouseMove(shift, x, y); return;
    case WM_LBUTTONDOWN: down = true; break;
    case WM_RBUTTONDOWN: down = true, button = mbRight; break;
    case WM_MBUTTONDOWN: down = true, button = mbMiddle; break;
    case WM_LBUTTONDBLCLK: dbl = true; break;
    case WM_RBUTTONDBLCLK: dbl = true, button = mbRight; break;
    case WM_MBUTTONDBLCLK: dbl = true, button = mbMiddle; break;
    case WM_LBUTTONUP: up = true; break;
    case WM_RBUTTONUP: up = true, button = mbRight; break;
    case WM_MBUTTONUP: up = true, button = mbMiddle; break;
    default: return;
    }
    if (dbl) {
        if (FControlStyle & csDoubleClicks) {
            TComponentGuard guard(this);
            DblClick();
            if (!guard.Alive())
                return;
            shift |= ssDouble;
        }
        // A double click's second press is also an ordinary press: MouseDown follows DblClick,
        // with ssDouble in the shift state if the control has csDoubleClicks. A control without
        // that style sees just another press.
        down = true;
    }
    if (down) {
        TCustomForm* form = GetParentForm();
        // Tells the active control that the mouse was pressed elsewhere, with the pressed control
        // in LParam, so it can end a temporary state such as an open list.
        if (form && form->Active() && form->ActiveControl() && form->ActiveControl() != this)
            form->ActiveControl()->Perform(CM_CANCELMODE, 0, LPARAM(this));
        if ((FControlStyle & csCaptureMouse) && button == mbLeft)
            SetCaptureControl(this);
        if ((FControlStyle & csClickEvents) && button == mbLeft)
            FControlState |= csClicked;
        MouseDown(button, shift, x, y);
        return;
    }
    if (up) {
        // Capture is given back before Click runs, so a handler that opens a dialog does not start
        // with the mouse still captured. A windowed control is recognised by its handle, since
        // GCaptureControl names only windowless ones.
        if (button == mbLeft && (GCaptureControl == this || (!IsWindowless() && GetCapture() == static_cast<TWinControl*>(this)->Handle())))
            SetCaptureControl(nullptr);
        if (button == mbLeft && (FControlState & csClicked)) {
            FControlState &= ~csClicked;
            // Capture brings the release here even from outside the control. For one of 75 by 25,
            // a release at (80, 10) calls MouseUp but not Click, which lets the user back out of a
            // press.
            if (ClientRect().Contains(TPoint{x, y})) {
                // The click's handler may free the control: nothing of it is touched afterwards.
                TComponentGuard guard(this);
                Click();
                if (!guard.Alive())
                    return;
            }
        }
        MouseUp(button, shift, x, y);
        // A windowless control asks for its context menu itself (a windowed one gets WM_CONTEXTMENU from
        // the default handling of the release).
        if (button == mbRight && IsWindowless() && FVisible) {
            TPoint p = ClientToScreen(TPoint{x, y});
            Perform(WM_CONTEXTMENU, 0, PointToLParam(p));
        }
    }
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) { OnContextPopup(this, MousePos, Handled); }

void TControl::WMContextMenu(TMessage& Message)
{
    // A nonzero result means the request has already been answered, so no second menu is opened.
    if (Message.Result != 0)
        return;
    TPoint p = LParamToPoint(Message.LParam);
    // Windows sends (-1, -1) when the menu is asked for by keyboard. The handler gets that pair
    // unchanged, so it can tell the cases apart, and the menu opens at the control's top left
    // corner.
    const bool keyboard = p.X == -1 && p.Y == -1;
    bool handled = false;
    DoContextPopup(keyboard ? p : ScreenToClient(p), handled);
    if (handled) {
        Message.Result = 1;
        return;
    }
    if (!FPopupMenu || !FPopupMenu->AutoPopup()) {
        DefaultHandler(Message);
        return;
    }
    if (keyboard)
        p = ClientToScreen(TPoint{0, 0});
    // Set before the menu opens, so its item handlers can find out which control it was opened
    // for.
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(p.X, p.Y);
    Message.Result = 1;
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
// Passes true instead of FVisible, because a control just hidden must have its area repainted too.
// It is then not treated as opaque, so the parent's background is erased where it stood.
void TControl::CMVisibleChanged(TMessage& Message) { InvalidateControl(true, FVisible && (FControlStyle & csOpaque)); (void)Message; }
void TControl::CMTextChanged(TMessage&)
{
    TextChanged();
    AdjustSize();
    Invalidate();
}
void TControl::CMFontChanged(TMessage&)
{
    AdjustSize();
    Invalidate();
}
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMMouseEnter(TMessage& Message)
{
    FMouseInClient = true;
    // The event is raised only for an LParam of 0, which SetMouseControl sends; FMouseInClient is
    // updated either way.
    if (Message.LParam == 0)
        OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& Message)
{
    FMouseInClient = false;
    if (Message.LParam == 0)
        OnMouseLeave(this);
}

void TControl::CMParentFontChanged(TMessage&)
{
    if (!FParentFont || !FParent)
        return;
    if (!FFont) {
        // Nothing to copy yet: the font is made from the parent's when asked for. The notification is
        // the one the copy would give.
        FFontFromParent = true;
        FUpdatingFont = true;
        {
            TScopeExit updated([this] { FUpdatingFont = false; });
            Perform(CM_FONTCHANGED, 0, 0);
        }
        FParentFont = true;
        return;
    }
    FUpdatingFont = true;
    {
        TScopeExit updated([this] { FUpdatingFont = false; });
        // Assigning the font runs FontChanged, which sends CM_FONTCHANGED; FUpdatingFont keeps
        // that from ending the link to the parent.
        FFont->Assign(FParent->Font());
    }
    FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage&)
{
    if (!FParentColor || !FParent)
        return;
    if (FColor != FParent->Color()) {
        // Written to the field directly, because SetColor would clear FParentColor and stop the
        // control following its parent.
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED, 0, 0);
    }
    FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&)
{
    if (FParentShowHint && FParent && FShowHint != FParent->ShowHint()) {
        FShowHint = FParent->ShowHint();
        FParentShowHint = true;
    }
}

void TControl::CMMouseWheel(TMessage& Message)
{
    TShiftState shift = KeysToShiftState(LOWORD(Message.WParam));
    int delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
    if (DoMouseWheel(shift, delta, LParamToPoint(Message.LParam)))
        Message.Result = 1;
    else if (FParent)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL_PRIVATE, Message.WParam, Message.LParam);
}

void TControl::Dispatch(TMessage& Message)
{
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // A handler may free the control: afterwards only a windowed control whose window still exists
        // (it goes with the control) is touched.
        const HWND window = IsWindowless() ? 0 : static_cast<TWinControl*>(this)->FHandle;
        if (window && IsDoubleClickMessage(Message.Msg)) {
            // The window's own handling of the second press (the focus, the row or node under it) comes
            // before the double click's handlers: what they start (an editor given the focus, a folder
            // entered, a dialog closed) stays, instead of being undone by the press it came with.
            TComponentGuard guard(this);
            DefaultHandler(Message);
            if (guard.Alive() && IsWindow(window))
                WMMouse(Message);
            return;
        }
        // WM_MOUSEWHEEL also falls in this range. WMMouse ignores it, and a windowed control
        // passes it on to DefaultHandler.
        WMMouse(Message);
        if (window && IsWindow(window))
            DefaultHandler(Message);
        return;
    }
    switch (Message.Msg) {
    case WM_CONTEXTMENU: WMContextMenu(Message); break;
    case CM_MOUSEWHEEL_PRIVATE: CMMouseWheel(Message); break;
    case CM_ENABLEDCHANGED: CMEnabledChanged(Message); break;
    case CM_VISIBLECHANGED: CMVisibleChanged(Message); break;
    case CM_TEXTCHANGED: CMTextChanged(Message); break;
    case CM_FONTCHANGED: CMFontChanged(Message); break;
    case CM_COLORCHANGED: CMColorChanged(Message); break;
    case CM_MOUSEENTER: CMMouseEnter(Message); break;
    case CM_MOUSELEAVE: CMMouseLeave(Message); break;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(Message); break;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(Message); break;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(Message); break;
    case CM_HITTEST: CMHitTest(Message); break;
    case CM_CANCELMODE: CMCancelMode(Message); break;
    case CM_HINTSHOW: CMHintShow(Message); break;
    case CM_DIALOGCHAR: CMDialogChar(Message); break;
    case CM_DIALOGKEY: CMDialogKey(Message); break;
    case CM_FOCUSCHANGED: CMFocusChanged(Message); break;
    default: DefaultHandler(Message); break;
    }
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

// A windowless control has no device context of its own, so the canvas borrows the parent window's
// when it needs one. The two callbacks look at the parent at the time they run, not when the
// canvas is made.
TControlCanvas* TGraphicControl::ControlCanvas() const
{
    if (!FCanvas) {
        FCanvas = std::make_unique<TControlCanvas>();
        auto* self = const_cast<TGraphicControl*>(this);
        FCanvas->OnCreateDC = [self]() -> HDC {
            if (!self->FParent || !self->FParent->HandleAllocated())
                return 0;
            HDC dc = GetDC(self->FParent->Handle());
            // Moves the origin to the control's corner, then clips in those new coordinates, so
            // the order matters. For a control of 50 by 20 at (30, 40), drawing at (0, 0) lands at
            // (30, 40) of the parent, and nothing is drawn beyond (80, 60).
            OffsetViewportOrgEx(dc, self->FLeft, self->FTop, nullptr);
            IntersectClipRect(dc, 0, 0, self->FWidth, self->FHeight);
            return dc;
        };
        FCanvas->OnFreeDC = [self](HDC dc) {
            if (self->FParent && self->FParent->HandleAllocated())
                ReleaseDC(self->FParent->Handle(), dc);
        };
    }
    return FCanvas.get();
}

TGraphicControl::~TGraphicControl()
{
    // The handle is released here because OnFreeDC needs FParent, and ~TControl, which runs next,
    // takes the control out of its parent.
    if (FCanvas)
        FCanvas->FreeHandle();
}

void TGraphicControl::WMPaint(TMessage& Message)
{
    if (!Message.WParam)
        return;
    // Paints into the device context given in WParam instead of borrowing one; the binding lasts
    // until the end of this method.
    TCanvasOnDC bound(ControlCanvas(), HDC(Message.WParam));
    Paint();
}

void TGraphicControl::Dispatch(TMessage& Message)
{
    // TControl::Dispatch has no case for WM_PAINT and would hand it to DefaultHandler, so it is
    // taken out first.
    if (Message.Msg == WM_PAINT) {
        WMPaint(Message);
        return;
    }
    TControl::Dispatch(Message);
}

