// TWinControl: the window, children, alignment and anchors, painting, focus and the key path;
// TCustomControl.
#include <algorithm>

#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Menus.h"
#include "ScopeExit.h"
#include "TextEngine.h"

namespace {

// Makes a new brush on each call, and the caller owns it: WMEraseBkgnd wraps it in TOwnedGdiHandle
// so that it is deleted after the fill.
HBRUSH ColorBrush(TColor c) { return CreateSolidBrush(ColorToRGB(c)); }

// The keys CNKeyDown offers to the parents and the form before the control itself. It picks the
// DLGC_ flag to test by key, so a key added here counts as one of the DLGC_WANTALLKEYS kind unless
// it gets its own branch there.
bool IsDialogKey(WORD key)
{
    return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_RETURN || key == VK_ESCAPE;
}

}   // namespace

const TWinControl::TParts TWinControl::NoParts{};

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// The order matters: leave the parent, cut the window off from this object, free the children, and
// only then destroy the window.
TWinControl::~TWinControl()
{
    // Leave the parent while this is still a windowed control (~TControl would take it for a windowless
    // one and leave it in the parent's windowed list).
    if (FParent)
        FParent->RemoveControl(this);
    // From here on the window's messages go to the default procedure: the derived parts of this control
    // are gone, and a replaced WindowProc may belong to objects already freed.
    if (FHandle) {
        SetWindowMethod(FHandle, TWndMethod());
        // Without this link FindControl passes over the window and goes on to its parent, so it
        // cannot hand out a half-destroyed control.
        SetWindowControl(FHandle, nullptr);
    }
    // Native hosts kept for this control while it had no window go with it.
    DestroyNativeChildHostsOf(this);
    // Children first, last in Controls[] first.
    while (!Parts().WinControls.empty() || !Parts().Controls.empty()) {
        // Controls[] numbers the windowless children before the windowed ones, so the back of
        // WinControls is the last child while there is one.
        TControl* c = !Parts().WinControls.empty() ? static_cast<TControl*>(Parts().WinControls.back()) : Parts().Controls.back();
        // Removing before freeing makes the loop end, as the child leaves its list here. It also
        // clears the child's FParent, so the child's own destructor does not call back into this
        // one.
        RemoveControl(c);
        c->Free();
    }
    if (FHandle) {
        HWND h = FHandle;
        FHandle = 0;
        DestroyWindow(h);
    }
}

// Finds the control a window belongs to, climbing from the window itself through its parents, so
// an inner window without a control of its own answers with the control around it. The climb ends
// at the first window without WS_CHILD; null means no control was found.
TWinControl* TWinControl::FindControl(HWND h)
{
    for (HWND w = h; w; w = GetAncestor(w, GA_PARENT)) {
        if (TObject* o = GetWindowControl(w))
            if (auto* c = dynamic_cast<TWinControl*>(o))
                return c;
        if (!(GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

// ---- the window ----

HWND TWinControl::Handle()
{
    HandleNeeded();
    return FHandle;
}

// Makes the window on demand, the parents' windows first, since a child window cannot exist
// without its parent's.
void TWinControl::HandleNeeded()
{
    if (FHandle)
        return;
    if (FParent)
        FParent->HandleNeeded();
    // Tested again because the parent's CreateWnd also makes the windows of its windowed children,
    // this one among them.
    if (!FHandle)
        CreateHandle();
}

// Expects the parent's window to exist already: HandleNeeded makes it first, and InsertControl and
// CMVisibleChanged test for it. Does nothing when there is a window.
void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    CreateWnd();
}

// Fills in what CreateWnd needs from the control's fields. Since the fields hold the state while
// there is no window, a window made late or made again starts with the current text, bounds,
// visibility and enabling.
void TWinControl::CreateParams(TCreateParams& Params)
{
    Params.Caption = FText;
    // The clip styles keep this window from painting over its child windows and over siblings that
    // overlap it.
    Params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (FVisible)
        Params.Style |= WS_VISIBLE;
    if (!FEnabled)
        Params.Style |= WS_DISABLED;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    Params.X = FLeft;
    Params.Y = FTop;
    Params.Width = FWidth;
    Params.Height = FHeight;
    if (FParent)
        Params.WndParent = FParent->Handle();
    else
        Params.WndParent = FParentWindow;
    // The redraw styles repaint the whole window when its size changes, and without CS_DBLCLKS
    // Windows would send no double-click messages.
    Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    Params.WinClassName = ClassName();
}

// Makes the window, then brings over what waited for it: the hooks, the children's windows and the
// layout. Throws when a child window has no parent window or when no window could be made.
void TWinControl::CreateWnd()
{
    TCreateParams params;
    CreateParams(params);
    if ((params.Style & WS_CHILD) && !params.WndParent)
        throw EInvalidOperation::NoParentWindow(Name());
    RegisterClass(params.WinClassName, params.WindowClass.style, nullptr, 0);
    // While this is set, MainWndProc takes the handle from the first message that arrives. The
    // scope below clears it also when the creation throws.
    FControlState |= csCreating;
    {
        TScopeExit created([this] { FControlState &= ~csCreating; });
        CreateWindowHandle(params);
    }
    if (!FHandle)
        throw EOutOfResources();
    // Hooks are kept with the control, not the window, so those pushed before there was a window,
    // or left from an earlier one, are attached here.
    if (FParts)
        for (auto& hook : FParts->Hooks)
            hook.WindowToken = PushWindowHook(FHandle, hook.Fn);
    // The windowed children get their windows, bottom first.
    std::vector<TWinControl*> children = Parts().WinControls;
    // Runs over a copy of the list, so a change to WinControls while a child's window is being
    // made does not upset the loop.
    for (TWinControl* c : children)
        if (!c->FHandle)
            c->CreateHandle();
    // Comes last, because ClientRect now measures the real window and the children have windows to
    // move.
    Realign();
}

// Windows sends messages before this call returns, so FHandle is often set by MainWndProc already.
// A failure leaves the field alone and CreateWnd tests it.
void TWinControl::CreateWindowHandle(const TCreateParams& Params)
{
    HWND h = CreateWindowWithMethod(Params.ExStyle, Params.WinClassName, Params.Caption, Params.Style, Params.X,
                                    Params.Y, Params.Width, Params.Height, Params.WndParent,
                                    TWndMethod(this, &TWinControl::MainWndProc), this);
    if (h)
        FHandle = h;
}

void TWinControl::DestroyWnd()
{
    if (!FHandle)
        return;
    // The handle is copied because destroying the window sends WM_NCDESTROY, and WMNCDestroy
    // clears FHandle on the way.
    HWND h = FHandle;
    DestroyWindow(h);
    FHandle = 0;
}

void TWinControl::DestroyHandle()
{
    if (FHandle)
        DestroyWnd();
}

// Replaces the window by a new one, for changes that take effect only at creation. Focus, place
// among the siblings and activation belong to the old window, so they are noted first and put back
// after. Does nothing without a window or when a recreation is already running.
void TWinControl::RecreateWnd()
{
    if (!FHandle || FRecreating)
        return;
    FRecreating = true;
    HWND focus = GetFocus();
    TWinControl* focused = focus ? FindControl(focus) : nullptr;
    // Only focus inside this control is lost with the window; focus held elsewhere is left where
    // it is.
    if (focused && focused != this && !ContainsControl(focused))
        focused = nullptr;
    // The sibling above keeps its place above the new window.
    HWND above = GetWindow(FHandle, GW_HWNDPREV);
    const bool wasActive = GetActiveWindow() == FHandle;
    DestroyHandle();
    {
        TScopeExit recreated([this] { FRecreating = false; });
        CreateHandle();
    }
    // SetWindowPos puts the window just below the one it is given, so the old upper neighbour
    // restores the old place. With no neighbour the window was the topmost one and goes back to
    // the top.
    if (FParent && FHandle)
        SetWindowPos(FHandle, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // SW_SHOWNA shows without activating; only a window without a parent control that was active
    // before may take the activation again.
    if (FVisible && FHandle && !(GetWindowLongPtr(FHandle, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(FHandle, (!FParent && wasActive) ? SW_SHOW : SW_SHOWNA);
    // The focused child's window was destroyed with this one, so its new handle is read here and
    // not the one noted at the start.
    if (focused && focused->HandleAllocated() && IsWindowVisible(focused->FHandle))
        ::SetFocus(focused->FHandle);
}

// The token returned belongs to the control and stays valid when the window is made again.
// WindowToken belongs to the present window and is 0 while there is none.
THookToken TWinControl::PushHook(TWindowHook Hook)
{
    TParts& parts = PartsForWrite();
    THookRec rec{parts.NextHookToken++, std::move(Hook), 0};
    if (FHandle)
        rec.WindowToken = PushWindowHook(FHandle, rec.Fn);
    parts.Hooks.push_back(rec);
    return rec.Token;
}

// Takes the hook off the window as well when it is attached there. An unknown token is ignored.
void TWinControl::RemoveHook(THookToken Token)
{
    if (!FParts)
        return;
    auto& hooks = FParts->Hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it)
        if (it->Token == Token) {
            if (it->WindowToken)
                RemoveWindowHook(it->WindowToken);
            hooks.erase(it);
            return;
        }
}

// Sets a foreign window as the parent. A parent control takes precedence: CreateParams uses
// FParentWindow only without one, so the call is ignored while there is a parent.
void TWinControl::SetParentWindow(HWND h)
{
    if (FParent || h == FParentWindow)
        return;
    FParentWindow = h;
    if (FHandle)
        ::SetParent(FHandle, h);
}

void TWinControl::MainWndProc(TMessage& Message)
{
    // Messages sent during creation arrive before CreateWindowHandle has stored the handle. It is
    // taken from the message here, because DefaultHandler does nothing without FHandle and the
    // creation messages need their default handling.
    if (!FHandle && (FControlState & csCreating))
        FHandle = CurrentMessageWindow();
    // An assigned FWindowProc sees each message first and decides whether WndProc gets it.
    if (FWindowProc.Assigned())
        FWindowProc(Message);
    else
        WndProc(Message);
}

// ---- children ----

TControl* TWinControl::Controls(int Index) const
{
    // The index runs through the windowless children and then the windowed ones. With 2 windowless
    // and 3 windowed, index 3 gives WinControls[1].
    if (Index < 0 || Index >= ControlCount())
        throw EListError::IndexOutOfBounds(Index);
    if (size_t(Index) < Parts().Controls.size())
        return Parts().Controls[size_t(Index)];
    return Parts().WinControls[size_t(Index) - Parts().Controls.size()];
}

int TWinControl::IndexOfControl(const TControl* c) const
{
    for (int i = 0; i < ControlCount(); ++i)
        if (Controls(i) == c)
            return i;
    return -1;
}

// Climbs from the control to its parents. A control contains itself, and null is contained
// nowhere.
bool TWinControl::ContainsControl(const TControl* c) const
{
    for (const TControl* p = c; p; p = p->Parent())
        if (p == this)
            return true;
    return false;
}

// Finds the topmost direct child at a point in this control's client coordinates. Later children
// lie above earlier ones, so both lists are searched from the back, and windowed children come
// first because their windows cover the windowless ones.
TControl* TWinControl::ControlAtPos(TPoint Pos, bool AllowDisabled, bool AllowWinControls)
{
    auto hit = [&](TControl* c) {
        // The child has the last word through CM_HITTEST, which gets the point in its own
        // coordinates: for Pos (30, 25) and a child at (10, 20) it is asked about (20, 5).
        return c->Visible() && (AllowDisabled || c->Enabled()) && c->BoundsRect().Contains(Pos) &&
               c->Perform(CM_HITTEST, 0, MAKELPARAM(Pos.X - c->Left(), Pos.Y - c->Top())) != 0;
    };
    if (AllowWinControls)
        for (auto it = Parts().WinControls.rbegin(); it != Parts().WinControls.rend(); ++it)
            if (hit(*it))
                return *it;
    for (auto it = Parts().Controls.rbegin(); it != Parts().Controls.rend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message)
{
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Each child gets a fresh copy with Result 0, so nothing one child writes into the message
        // reaches the next. The first non-zero result ends the round and goes back to the caller.
        TMessage m = Message;
        m.Result = 0;
        c->WindowProc()(m);
        if (m.Result != 0) {
            Message.Result = m.Result;
            return;
        }
    }
}

// Takes the child into the lists, tells this control, lets the child follow the parent's font,
// colour and hint setting, and gives it a window if this control has one. Bounds come last, when
// the child is fully in place.
void TWinControl::InsertControl(TControl* c)
{
    c->FParent = this;
    // Only windowed controls (TWinControl) have a window of their own.
    TWinControl* const w = c->IsWindowless() ? nullptr : static_cast<TWinControl*>(c);
    if (w) {
        PartsForWrite().WinControls.push_back(w);
        PartsForWrite().TabList.push_back(w);
    } else
        PartsForWrite().Controls.push_back(c);
    Perform(CM_CONTROLCHANGE, WPARAM(c), 1);
    Perform(CM_CONTROLLISTCHANGE, WPARAM(c), 1);
    // A child still being loaded is skipped here, as its remaining properties may not have been
    // read yet.
    if (!(c->ComponentState() & csLoading)) {
        if (c->FParentFont)
            c->Perform(CM_PARENTFONTCHANGED, 0, 0);
        if (c->FParentColor)
            c->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        if (c->FParentShowHint)
            c->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
    if (w) {
        // Without a window here nothing is made now; CreateWnd makes the children's windows later.
        // A child that already has a window keeps it and is only moved over.
        if (FHandle && !w->FHandle)
            w->CreateHandle();
        else if (FHandle && w->FHandle && ::GetParent(w->FHandle) != FHandle)
            ::SetParent(w->FHandle, FHandle);
    } else
        c->Invalidate();
    // Must come before the alignment, which may move the child and reads its anchor data.
    c->UpdateAnchorRules();
    if (c->Visible())
        AlignControl(c);
}

// The reverse of InsertControl; the child is not freed. A control that is not a child of this one
// is ignored.
void TWinControl::RemoveControl(TControl* c)
{
    if (c->FParent != this)
        return;
    // A parent tearing itself down sends itself nothing (its procedure may belong to parts already gone).
    const bool notify = !(ComponentState() & csDestroying);
    if (notify)
        Perform(CM_CONTROLCHANGE, WPARAM(c), 0);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        // The form lets go of the control while it can still be reached through its parent.
        if (TCustomForm* form = GetParentForm())
            form->DefocusControl(w, true);
        TParts& parts = PartsForWrite();
        std::erase(parts.WinControls, w);
        std::erase(parts.TabList, w);
        if (w->FHandle && !(w->ComponentState() & csDestroying)) {
            // The window leaves with the control: it is made again under the new parent.
            w->DestroyHandle();
        }
    } else {
        // Must run while FParent is still set, since a windowless control has only its parent's
        // window to repaint.
        c->Invalidate();
        std::erase(PartsForWrite().Controls, c);
    }
    if (c->FFontFromParent && !(c->ComponentState() & csDestroying))
        c->Font();   // the font taken from this parent stays with the control
    c->FParent = nullptr;
    if (notify) {
        Perform(CM_CONTROLLISTCHANGE, WPARAM(c), 0);
        Realign();
    }
}

// ---- focus and tabs ----

int TWinControl::TabOrder() const
{
    if (!FParent)
        return -1;
    const auto& list = FParent->Parts().TabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int v)
{
    // The order is a place in the parent's list, so without a parent there is nothing to set.
    if (!FParent)
        return;
    auto& list = FParent->PartsForWrite().TabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    // Clamped after the removal, so the largest place is the end of the shortened list. With A, B,
    // C and A moved to 5, B and C remain, 5 becomes 2, and the result is B, C, A.
    v = std::clamp(v, 0, int(list.size()));
    list.insert(list.begin() + v, this);
}

void TWinControl::SetTabStop(bool v)
{
    if (v == FTabStop)
        return;
    FTabStop = v;
    if (FHandle) {
        // The style of the live window is changed in place, so the window need not be made again.
        DWORD st = DWORD(GetWindowLongPtr(FHandle, GWL_STYLE));
        SetWindowLongPtr(FHandle, GWL_STYLE, v ? (st | WS_TABSTOP) : (st & ~DWORD(WS_TABSTOP)));
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

// True when the form is visible, this control and its parents are all visible and enabled, and the
// window, if there is one, can be seen.
bool TWinControl::CanFocus()
{
    TCustomForm* form = GetParentForm();
    if (form && !form->Visible())
        return false;
    for (TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    // A control the user cannot see takes no focus, so no key reaches it: one placed outside its parents'
    // client areas, or wholly under a sibling, is passed over by Tab as by any call that asks first.
    return !FHandle || !WindowOutOfSight(FHandle);
}

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

void TWinControl::SetFocus()
{
    TCustomForm* form = GetParentForm();
    // The form keeps track of its active control, so the request goes through it. Only the form
    // itself, or a control without a form, sets the focus directly, and that throws when it cannot
    // take it.
    if (form && form != this) {
        form->FocusControl(this);
        return;
    }
    if (!CanFocus())
        throw EInvalidOperation::CannotFocus();
    ::SetFocus(Handle());
}

// Appends all windowed descendants, each control before its own children. A panel P holding E1 and
// E2, followed by a button B, gives P, E1, E2, B. Hidden and disabled ones are included;
// FindNextControl filters them.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List)
{
    for (TWinControl* c : Parts().TabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent)
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    auto it = std::find(list.begin(), list.end(), CurControl);
    // When CurControl is not in the list, the start is chosen so that the first step lands on an
    // end: with 4 entries, forward starts at 3 and looks at 0 first, backward starts at 0 and
    // looks at 3 first.
    int start = it == list.end() ? (GoForward ? int(list.size()) - 1 : 0) : int(it - list.begin());
    int n = int(list.size());
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the backward index from going negative before the remainder is taken.
        int i = GoForward ? (start + step) % n : (start - step + n) % n;
        TWinControl* c = list[size_t(i)];
        // Back at the start after a full round: no other control qualifies, so the answer is null.
        if (c == CurControl)
            break;
        if ((!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this) && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop)
{
    // By tab stops the search covers all descendants; without them it stays among the direct
    // children.
    TWinControl* next = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (next)
        next->SetFocus();
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

// ---- layout ----

TRect TWinControl::ClientRect()
{
    // With a window the real client area counts, without borders and scroll bars; before that the
    // base class answers.
    if (FHandle) {
        TRect r;
        ::GetClientRect(FHandle, &r);
        return r;
    }
    return TControl::ClientRect();
}

// Moves and sizes the control from the program's side: fields first, then the window, then anchors
// and layout. UpdateBounds is the opposite way, from the window to the fields.
void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (!AcceptBounds(ALeft, ATop, AWidth, AHeight))
        return;
    const bool sized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (FHandle && !FInUpdateBounds) {
        // SetWindowPos sends WM_WINDOWPOSCHANGED before it returns; the flag makes UpdateBounds
        // ignore it, so the change is not processed twice.
        FInUpdateBounds = true;
        SetWindowPos(FHandle, 0, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        FInUpdateBounds = false;
    }
    // A move made by the parent's anchoring must not become the new reference for the anchors; any
    // other move does.
    if (!(ComponentState() & csLoading) && !FAnchoring)
        UpdateAnchorRules();
    RequestAlign();
    // The children are laid out before Resize, so a handler there finds them in their new places.
    if (sized && !(ComponentState() & csLoading)) {
        Realign();
        Resize();
    }
}

// Takes over bounds that changed from outside SetBounds, for example when the user drags the
// window's border.
void TWinControl::UpdateBounds()
{
    if (!FHandle || FInUpdateBounds)
        return;
    TRect r;
    GetWindowBounds(FHandle, &r);
    if (r == BoundsRect())
        return;
    const bool sized = r.Width() != FWidth || r.Height() != FHeight;
    FLeft = r.Left;
    FTop = r.Top;
    FWidth = r.Width();
    FHeight = r.Height();
    if (!FAnchoring)
        UpdateAnchorRules();
    if (sized) {
        Realign();
        Resize();
    }
}

void TWinControl::WMWindowPosChanged(TMessage& Message)
{
    // The fields come first because the default handling of this message sends WM_SIZE and
    // WM_MOVE, whose handlers should find the new bounds.
    UpdateBounds();
    DefaultHandler(Message);
}

// Derived controls can shrink the rectangle here to keep space free from aligned children. The
// default leaves the whole client area to them.
void TWinControl::AdjustClientRect(TRect& Rect) { (void)Rect; }

void TWinControl::RequestAlign()
{
    TControl::RequestAlign();
}

// Lays out the children; AControl is the one that moved, or null for none in particular. During
// loading, destruction or a DisableAlign the request is only noted in csAlignmentNeeded, for
// AlignLoadedTree or EnableAlign to pick up.
void TWinControl::AlignControl(TControl* AControl)
{
    if (ComponentState() & (csLoading | csDestroying)) {
        FControlState |= csAlignmentNeeded;
        return;
    }
    if (FAlignLevel > 0) {
        FControlState |= csAlignmentNeeded;
        return;
    }
    TRect r = ClientRect();
    AdjustClientRect(r);
    AlignControls(AControl, r);
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign()
{
    // Calls nest: only the one that brings the count back to 0 lays out, and only if something
    // asked for it meanwhile. A call too many is ignored.
    if (FAlignLevel > 0 && --FAlignLevel == 0 && (FControlState & csAlignmentNeeded))
        Realign();
}

// AlignControls ignores the result and uses the four values as they come back, so leaving them
// untouched keeps the control where it is.
bool TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&) { return false; }

// Gives the aligned children their sides of Rect one after another, each taking its strip from
// what is left, then moves the anchored ones. In 200 by 100, a top child 20 high and a left child
// 50 wide leave a client child 150 by 80 at (50, 20).
void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    FControlState &= ~csAlignmentNeeded;
    ++FAlignLevel;   // placing children re-enters through their SetBounds
    // A copy, since SetBounds runs Resize handlers and these may change the order of the children.
    std::vector<TControl*> all;
    for (int i = 0; i < ControlCount(); ++i)
        all.push_back(Controls(i));
    // This order settles the corners: top and bottom take the full width, left and right only the
    // height between them, and alClient gets the rest.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom}) {
        std::vector<TControl*> list;
        for (TControl* c : all)
            if (c->Align() == align && c->Visible())
                list.push_back(c);
        // Order within a side; the control being moved takes the place its position asks for (stable sort
        // keeps Controls[] order for ties, and the moved control wins a tie by coming first).
        auto key = [align](TControl* c) {
            switch (align) {
            case alTop: return c->Top();
            // Negated so that the lowest edge sorts first, as the first control placed gets the
            // outermost strip. alRight does the same with the right edge.
            case alBottom: return -(c->Top() + c->Height());
            case alLeft: return c->Left();
            case alRight: return -(c->Left() + c->Width());
            default: return 0;
            }
        };
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
            int ka = key(a), kb = key(b);
            if (ka != kb)
                return ka < kb;
            return a == AControl && b != AControl;
        });
        for (TControl* c : list) {
            int l = Rect.Left, t = Rect.Top, w = Rect.Width(), h = Rect.Height();
            switch (align) {
            case alTop: h = c->Height(); break;
            case alBottom: h = c->Height(); t = Rect.Bottom - h; break;
            case alLeft: w = c->Width(); break;
            case alRight: w = c->Width(); l = Rect.Right - w; break;
            case alClient: break;
            case alCustom:
                l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
                CustomAlignPosition(c, l, t, w, h);
                break;
            default: break;
            }
            // The rectangle may be smaller than the control's share, so negative sizes are cut to
            // 0.
            c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
            // The rest of the rectangle shrinks by what the control got (constraints applied).
            switch (align) {
            // Never past the opposite edge: with Top 90, Bottom 100 and a control 30 high, Top
            // becomes 100 and not 120, and later controls get an empty strip instead of a negative
            // one.
            case alTop: Rect.Top = std::min(Rect.Bottom, Rect.Top + c->Height()); break;
            case alBottom: Rect.Bottom = std::max(Rect.Top, Rect.Bottom - c->Height()); break;
            case alLeft: Rect.Left = std::min(Rect.Right, Rect.Left + c->Width()); break;
            case alRight: Rect.Right = std::max(Rect.Left, Rect.Right - c->Width()); break;
            default: break;
            }
        }
    }
    // Anchored controls follow the parent's size.
    TRect client = ClientRect();
    for (TControl* c : all) {
        // An original parent size of 0 by 0 counts as not recorded, so there is nothing to measure
        // a change against.
        if (c->Align() != alNone || (c->FOriginalParentSize.cx == 0 && c->FOriginalParentSize.cy == 0))
            continue;
        TAnchors a = c->Anchors();
        if (a == DefaultAnchors)
            continue;
        // The change since the anchors were recorded. If the parent grew from 300 to 340 wide, dx
        // is 40: a control anchored right moves by 40, one anchored left and right widens by 40,
        // and one anchored to neither moves by 20.
        const int dx = client.Width() - c->FOriginalParentSize.cx, dy = client.Height() - c->FOriginalParentSize.cy;
        // Starts from the recorded rectangle and not from the present bounds, so the halves lost
        // in dx / 2 do not add up over many resizes.
        TRect r = c->FAnchorRect;
        int l = r.Left, t = r.Top, w = r.Width(), h = r.Height();
        if (a & akRight) {
            if (a & akLeft)
                w += dx;
            else
                l += dx;
        } else if (!(a & akLeft))
            l += dx / 2;
        if (a & akBottom) {
            if (a & akTop)
                h += dy;
            else
                t += dy;
        } else if (!(a & akTop))
            t += dy / 2;
        // Keeps SetBounds and UpdateBounds from recording this position as the new reference.
        c->FAnchoring = true;
        c->SetBounds(l, t, std::max(w, 0), std::max(h, 0));
        c->FAnchoring = false;
    }
    --FAlignLevel;
}

void TWinControl::Loaded()
{
    // The alignment deferred while loading runs once for the whole tree when the scope ends.
    TControl::Loaded();
}

namespace {

// Parent before children, as laying out the parent can change the size of the children whose own
// layout follows.
void AlignLoadedTree(TWinControl* c)
{
    if (c->ControlState() & csAlignmentNeeded)
        c->Realign();
    for (int i = 0; i < c->ControlCount(); ++i)
        if (TControl* child = c->Controls(i); !child->IsWindowless())
            AlignLoadedTree(static_cast<TWinControl*>(child));
}

void AfterLoad(TComponent* root)
{
    if (auto* w = dynamic_cast<TWinControl*>(root))
        AlignLoadedTree(w);
    // Windowed controls owned by the root but parented elsewhere (other forms) align on their own. The
    // class chain answers for each component more cheaply than a cast through the whole hierarchy.
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        if (c != root && c->InheritsFrom(TWinControl::StaticClassInfo()))
            if (auto* w = static_cast<TWinControl*>(c); !w->Parent())
                AlignLoadedTree(w);
    }
}

// Its one static object installs AfterLoad during program start, before main runs.
struct TAfterLoadInstaller {
    TAfterLoadInstaller() { TLoadingScope::SetAfterLoadHook(&AfterLoad); }
} AfterLoadInstaller;

}   // namespace

void TWinControl::ScrollBy(int DeltaX, int DeltaY)
{
    if (!DeltaX && !DeltaY)
        return;
    // Each SetBounds below asks for an alignment; held back like this, they lead to at most one,
    // in EnableAlign.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
    }
    EnableAlign();
    if (FHandle)
        InvalidateRect(FHandle, nullptr, TRUE);
}

// ---- painting ----

void TWinControl::PaintWindow(HDC) {}

// Paints the windowless children from the bottom up, starting after First, or all of them when
// First is null or not in the list. Windowed children paint through their own windows.
void TWinControl::PaintControls(HDC DC, TControl* First)
{
    size_t start = 0;
    if (First) {
        auto it = std::find(Parts().Controls.begin(), Parts().Controls.end(), First);
        start = it == Parts().Controls.end() ? 0 : size_t(it - Parts().Controls.begin()) + 1;
    }
    TRect clip;
    GetClipBox(DC, &clip);
    std::vector<TControl*> list(Parts().Controls.begin() + std::ptrdiff_t(std::min(start, Parts().Controls.size())), Parts().Controls.end());
    for (TControl* c : list) {
        if (!c->Visible())
            continue;
        TRect r = c->BoundsRect(), x;
        // Both rectangles are in the coordinates of this control, as the origin has not been moved
        // yet. Children outside the area to repaint are skipped.
        if (!IntersectRect(x, r, clip))
            continue;
        // Restores origin and clip at the end of each round, so the next child starts again from
        // this control's coordinates.
        TSavedDC saved(DC);
        OffsetViewportOrgEx(DC, c->Left(), c->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
        c->Perform(WM_PAINT, WPARAM(DC), 0);
    }
}

void TWinControl::PaintWindowAroundOpaqueControls(HDC DC)
{
    // The windowless children painted next that cover their whole bounds (csOpaque) would hide what the
    // window paints there: leave their rectangles out of the clip (and skip the paint when nothing is left).
    int saved = 0;
    for (TControl* c : Parts().Controls) {
        if (!c->Visible() || !(c->ControlStyle() & csOpaque) || c->Width() <= 0 || c->Height() <= 0)
            continue;
        // Saved once, at the first opaque child, and not at all when there is none. The clip must
        // be restored before PaintControls runs, or the excluded children could not paint.
        if (!saved)
            saved = SaveDC(DC);
        ExcludeClipRect(DC, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
    }
    if (!saved) {
        PaintWindow(DC);
        return;
    }
    TScopeExit restore([DC, saved] { RestoreDC(DC, saved); });
    TRect box;
    if (GetClipBox(DC, &box) != NULLREGION)
        PaintWindow(DC);
}

void TWinControl::PaintHandler(TMessage& Message)
{
    // A copy of the window's own picture (for a child's background) leaves the children out, so it needs
    // the window's paint under them too.
    if (Message.WParam && (FControlState & csPaintCopy)) {
        PaintWindow(HDC(Message.WParam));
        return;
    }
    PaintMessage(Message, [this](HDC dc) {
        PaintWindowAroundOpaqueControls(dc);
        PaintControls(dc, nullptr);
    });
}

TControlCanvas* TWinControl::WindowCanvas(std::unique_ptr<TControlCanvas>& Slot) const
{
    if (!Slot) {
        Slot = std::make_unique<TControlCanvas>();
        auto* self = const_cast<TWinControl*>(this);
        // FHandle is read at each call and not captured, so the canvas goes on working after the
        // window has been made again.
        Slot->OnCreateDC = [self]() -> HDC { return self->FHandle ? GetDC(self->FHandle) : 0; };
        Slot->OnFreeDC = [self](HDC dc) {
            if (self->FHandle)
                ReleaseDC(self->FHandle, dc);
        };
    }
    return Slot.get();
}

// False means that this control was destroyed while the focus moved, and the caller must not touch
// it any more. True says only that it still exists, not that it has the focus.
bool TWinControl::FocusOnClick()
{
    if (Focused() || !CanFocus())
        return true;
    TComponentGuard guard(this);
    SetFocus();
    return guard.Alive();
}

void TWinControl::WMPaint(TMessage& Message) { PaintHandler(Message); }

// Turns a scroll bar code into the wanted position and returns false, with next untouched, for
// codes that ask for none. The result is not limited: SB_LINEUP at 0 with a line of 1 gives -1, so
// the caller has to bring it into range.
bool ScrollTarget(int code, int cur, int line, int page, int thumb, int bottom, int& next)
{
    switch (code) {
    case SB_LINEUP: next = cur - line; return true;
    case SB_LINEDOWN: next = cur + line; return true;
    case SB_PAGEUP: next = cur - page; return true;
    case SB_PAGEDOWN: next = cur + page; return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = thumb; return true;
    case SB_TOP: next = 0; return true;
    case SB_BOTTOM: next = bottom; return true;
    default: return false;
    }
}

void TWinControl::WMEraseBkgnd(TMessage& Message)
{
    HDC dc = HDC(Message.WParam);
    if (!dc)
        return;
    TRect r = ClientRect();
    FillRect(dc, &r, TOwnedGdiHandle(ColorBrush(FColor)));
    // Tells Windows that the background is done, so it does not erase it again.
    Message.Result = 1;
}

void TWinControl::Invalidate()
{
    // An opaque control covers its whole area when painting, so erasing first would only cause
    // flicker.
    if (FHandle)
        InvalidateRect(FHandle, nullptr, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

void TWinControl::CMInvalidate(TMessage&)
{
    if (FHandle)
        RedrawWindow(FHandle, nullptr, 0, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

void TWinControl::Repaint()
{
    Invalidate();
    Update();
}

// Lends the canvas a foreign DC for the life of this object. What the canvas held before is freed
// first, and the lock lasts until the destructor.
TCanvasOnDC::TCanvasOnDC(TControlCanvas* Canvas, HDC DC) : FCanvas(Canvas)
{
    FCanvas->FreeHandle();
    FCanvas->Lock();
    // A constructor that throws gets no destructor call, so until SetHandle has succeeded this
    // scope does the undoing.
    TScopeExit undo([this] {
        FCanvas->SetHandle(0);
        FCanvas->Unlock();
    });
    FCanvas->SetHandle(DC);
    undo.Release();
}

TCanvasOnDC::~TCanvasOnDC()
{
    FCanvas->SetHandle(0);
    FCanvas->Unlock();
}

int FontLineHeight(TFont* Font)
{
    TWindowDC dc(0);
    TObjectSelection font(dc, Font->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // At least 1, so a caller can divide by the height even if the metrics could not be read.
    return std::max<int>(tm.tmHeight, 1);
}

void FillColor(HDC DC, const TRect& R, TColor Color)
{
    FillRect(DC, &R, TOwnedGdiHandle(CreateSolidBrush(ColorToRGB(Color))));
}

void DrawCheckMark(HDC DC, const TRect& Inner, TColor Color)
{
    TOwnedGdiHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(Color)));
    TObjectSelection selection(DC, pen);
    // Three strokes, each a pixel lower, make the mark three pixels thick. LineTo leaves out its
    // end point, so the first stroke, from (1, 3) over (3, 5) towards (8, 0), ends at (7, 1).
    for (int i = 0; i < 3; ++i) {
        MoveToEx(DC, Inner.Left + 1, Inner.Top + 3 + i, nullptr);
        LineTo(DC, Inner.Left + 3, Inner.Top + 5 + i);
        LineTo(DC, Inner.Left + 8, Inner.Top + i);
    }
}

// The null stock brush asks for the background to be left as it is, while no brush at all means
// filling with Color.
void FillCtlColorBrush(HDC DC, const TRect& R, HBRUSH Brush, TColor Color)
{
    if (Brush == HBRUSH(GetStockObject(NULL_BRUSH)))
        return;
    if (Brush)
        FillRect(DC, &R, Brush);
    else
        FillColor(DC, R, Color);
}

// Draws into DC what lies behind the control, for controls that let their parent show through: the
// parent's own picture, then the windowless siblings below it.
void PaintParentBackground(TControl* c, HDC DC)
{
    TWinControl* p = c->Parent();
    if (!p)
        return;
    TSavedDC saved(DC);
    // DC starts at the control's corner; the shift puts its origin at the parent's. For a control
    // at (10, 20), the parent's point (10, 20) lands on the control's (0, 0).
    OffsetViewportOrgEx(DC, -c->Left(), -c->Top(), nullptr);
    TRect pc = p->ClientRect();
    IntersectClipRect(DC, pc.Left, pc.Top, pc.Right, pc.Bottom);
    WithPaintCopy(p, [&] {
        p->Perform(WM_ERASEBKGND, WPARAM(DC), 0);
        p->Perform(WM_PAINT, WPARAM(DC), 0);
    });
    // The windowless siblings below the control.
    for (int i = 0; i < p->ControlCount(); ++i) {
        TControl* s = p->Controls(i);
        // Siblings after the control lie above it and do not belong to its background. The first
        // windowed child also ends the loop, as the windowless ones all come before it.
        if (s == c || !s->IsWindowless())
            break;
        if (!s->Visible())
            continue;
        TSavedDC inner(DC);
        OffsetViewportOrgEx(DC, s->Left(), s->Top(), nullptr);
        IntersectClipRect(DC, 0, 0, s->Width(), s->Height());
        WithPaintCopy(s, [&] { s->Perform(WM_PAINT, WPARAM(DC), 0); });
    }
}

// ---- showing and enabling ----

void TWinControl::UpdateShowing()
{
    if (!FHandle)
        return;
    if (FVisible)
        ShowWindow(FHandle, SW_SHOWNA);
    else
        ShowWindow(FHandle, SW_HIDE);
}

void TWinControl::CMVisibleChanged(TMessage& Message)
{
    // A control that becomes visible without a window gets one at once if its parent has one;
    // otherwise the window comes with the parent's.
    if (FHandle)
        UpdateShowing();
    else if (FVisible && FParent && FParent->HandleAllocated())
        CreateHandle();
    (void)Message;
}

void TWinControl::CMEnabledChanged(TMessage& Message)
{
    // The form takes the focus away before the window is disabled, since a disabled window would
    // go on holding it without getting input.
    if (!FEnabled && FParent) {
        if (TCustomForm* form = GetParentForm())
            form->DefocusControl(this, false);
    }
    if (FHandle)
        EnableWindow(FHandle, FEnabled ? TRUE : FALSE);
    TControl::CMEnabledChanged(Message);
}

void TWinControl::CMColorChanged(TMessage& Message)
{
    TControl::CMColorChanged(Message);
    TMessage m;
    m.Msg = CM_PARENTCOLORCHANGED;
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TWinControl::SendFontToWindow()
{
    if (FHandle)
        SendMessage(FHandle, WM_SETFONT, WPARAM(Font()->Handle()), 1);
}

void TWinControl::WMContextMenu(TMessage& Message)
{
    if (Message.Result != 0)
        return;
    // A windowless child under the point has the first say.
    TPoint p = LParamToPoint(Message.LParam);
    // (-1, -1) means the menu was asked for by keyboard, so there is no point to look for a child
    // at.
    if (!(p.X == -1 && p.Y == -1)) {
        TControl* c = ControlAtPos(ScreenToClient(p), false);
        if (c && c->IsWindowless()) {
            Message.Result = c->Perform(WM_CONTEXTMENU, Message.WParam, Message.LParam);
            if (Message.Result != 0)
                return;
        }
    }
    TControl::WMContextMenu(Message);
}

void TWinControl::CMFontChanged(TMessage& Message)
{
    // The window hears of its new font (hooks and the control's own procedure see WM_SETFONT).
    if (FHandle && FFont)
        SendFontToWindow();
    TControl::CMFontChanged(Message);
    // A child still loading takes its parent's font in its own Loaded, which comes after this parent's:
    // telling it now as well would only repeat the work.
    for (int i = 0; i < ControlCount(); ++i)
        if (TControl* c = Controls(i); !(c->ComponentState() & csLoading))
            c->Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TWinControl::SetTextInternal(const std::string& v)
{
    FText = v;
    if (FHandle)
        SetWindowText(FHandle, v);
}

void TWinControl::CMFocusChanged(TMessage& Message)
{
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->Perform(CM_FOCUSCHANGED, Message.WParam, Message.LParam);
}

// ---- focus messages ----

void TWinControl::WMSetFocus(TMessage& Message)
{
    DefaultHandler(Message);
    // A form that gets the focus itself while it has an active control does not put itself in that
    // control's place.
    if (TCustomForm* form = GetParentForm())
        if (form != this || !form->ActiveControl())
            form->SetFocusedControl(this);
}

void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::WMSetCursor(TMessage& Message)
{
    // Over the borders or over a child window the default handling chooses the cursor.
    if (HWND(Message.WParam) == FHandle && SHORT(LOWORD(uintptr_t(Message.LParam))) == HTCLIENT) {
        TCursor cursor = Screen ? Screen->Cursor() : crDefault;
        // The program-wide cursor wins over all others. Below it comes that of the child under the
        // pointer, then this control's own.
        if (cursor == crDefault) {
            cursor = FCursor;
            TPoint p;
            GetCursorPos(&p);
            p = ScreenToClient(p);
            if (TControl* c = ControlAtPos(p, false))
                if (c->Cursor() != crDefault)
                    cursor = c->Cursor();
        }
        if (cursor != crDefault) {
            ::SetCursor(LoadCursor(0, CursorToIdc(cursor)));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMNCDestroy(TMessage& Message)
{
    // The default handling comes first because it needs FHandle. The hook tokens died with the
    // window and are set to 0, so RemoveHook does not use them and CreateWnd can attach the hooks
    // again.
    DefaultHandler(Message);
    if (FParts)
        for (auto& hook : FParts->Hooks)
            hook.WindowToken = 0;
    FHandle = 0;
}

// ---- keys ----

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(char32_t& Key) { OnKeyPress(this, Key); }

// The key-down handling of the control itself: the form's preview first when the control is not the form.
bool TWinControl::DoKeyDown(TMessage& Message)
{
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->KeyDown(key, shift);
        if (key == 0)
            return true;
    }
    KeyDown(key, shift);
    // A handler may replace the key, and the default handling should see the replacement. A key
    // set to 0 counts as used up, and the true result keeps Dispatch from the default handling.
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyUp(TMessage& Message)
{
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->KeyUp(key, shift);
        if (key == 0)
            return true;
    }
    KeyUp(key, shift);
    Message.WParam = key;
    return key == 0;
}

bool TWinControl::DoKeyPress(TMessage& Message)
{
    char32_t key = char32_t(Message.WParam);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview()) {
        form->KeyPress(key);
        if (key == 0)
            return true;
    }
    KeyPress(key);
    Message.WParam = WPARAM(key);
    return key == 0;
}

// Decides who gets a key before it is sent to the control as WM_KEYDOWN. Result is 1 from the
// start, so each early return means the key is used up, and only reaching the end lets it through.
void TWinControl::CNKeyDown(TMessage& Message)
{
    Message.Result = 1;
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    TCustomForm* form = GetParentForm();
    // 1. The form's preview.
    if (form && form->KeyPreview()) {
        WORD k = key;
        form->KeyDown(k, shift);
        if (k == 0)
            return;
        key = k;
        Message.WParam = k;
    }
    // 2. Short-cuts: the form's own, its menu, then the main form's menu.
    TWMKey wm;
    // IsShortCut expects an ordinary key message, so the CN_ number is turned back into its WM_
    // counterpart.
    wm.Msg = Message.Msg == CN_SYSKEYDOWN ? WM_SYSKEYDOWN : WM_KEYDOWN;
    wm.CharCode = key;
    wm.KeyData = Message.LParam;
    if (form && form->IsShortCut(wm))
        return;
    // Asked only when it is another form, as this control's own form has already had its turn.
    if (Application && Application->MainForm() && Application->MainForm() != form &&
        Application->MainForm()->Menu() && Application->MainForm()->Menu()->IsShortCut(wm))
        return;
    // 3. Dialog keys, unless the control asks for them: Tab with DLGC_WANTTAB, the arrows with
    //    DLGC_WANTARROWS (or CM_WANTSPECIALKEY), Enter and Esc with DLGC_WANTALLKEYS.
    if (IsDialogKey(key) && !(shift & ssAlt)) {
        LRESULT code = Perform(WM_GETDLGCODE, 0, 0);
        bool wants = false;
        if (key == VK_TAB)
            wants = (code & DLGC_WANTTAB) != 0;
        else if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)
            wants = (code & DLGC_WANTARROWS) != 0 || Perform(CM_WANTSPECIALKEY, key, 0) == 1;
        else
            wants = (code & DLGC_WANTALLKEYS) != 0;
        if (!wants) {
            // The control itself is asked first, then each parent outwards, and the form's
            // CM_DIALOGKEY comes after them all. The first non-zero answer uses up the key.
            for (TWinControl* c = this; c; c = c->Parent())
                if (c->Perform(CM_CHILDKEY, key, LPARAM(this)) != 0)
                    return;
            if (form && form->Perform(CM_DIALOGKEY, key, Message.LParam) != 0)
                return;
        }
    }
    // 4. The control's own handling (WM_KEYDOWN is dispatched).
    Message.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& Message) { Message.Result = 0; }

void TWinControl::CNChar(TMessage& Message)
{
    Message.Result = 0;
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview()) {
        char32_t key = char32_t(Message.WParam);
        form->KeyPress(key);
        if (key == 0)
            Message.Result = 1;
        else
            Message.WParam = key;
    }
}

void TWinControl::CNSysChar(TMessage& Message)
{
    TCustomForm* form = GetParentForm();
    // Without a form nobody can claim the character, and 0 lets it go on.
    Message.Result = form ? form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) : 0;
}

// ---- message handling ----

void TWinControl::WndProc(TMessage& Message)
{
    if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) {
        // Forward to the windowless child holding the mouse or under the point.
        TPoint p = LParamToPoint(Message.LParam);
        TControl* target = nullptr;
        TControl* cap = GetCaptureControl();
        // A windowless child holding the mouse gets it even when the pointer has left its bounds.
        // When a control elsewhere holds it, target stays null and this control handles the
        // message itself.
        if (cap && cap->Parent() == this)
            target = cap;
        else if (!cap)
            target = ControlAtPos(p, false);
        // Only windowless children need this, as Windows sends mouse messages to windowed ones
        // directly. The point is moved into the child's coordinates: (30, 25) becomes (20, 5) for
        // a child at (10, 20).
        if (target && target->IsWindowless()) {
            Message.Result =
                target->Perform(Message.Msg, Message.WParam, MAKELPARAM(p.X - target->Left(), p.Y - target->Top()));
            return;
        }
    } else if (Message.Msg == WM_MOUSEWHEEL) {
        TControl* c = this;
        Message.Result = c->Perform(CM_MOUSEWHEEL_PRIVATE, Message.WParam, Message.LParam);
        if (Message.Result)
            return;
    }
    TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: WMPaint(Message); break;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); break;
    case WM_SETFOCUS: WMSetFocus(Message); break;
    case WM_KILLFOCUS: WMKillFocus(Message); break;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(Message); break;
    case WM_SETCURSOR: WMSetCursor(Message); break;
    case WM_NCDESTROY: WMNCDestroy(Message); break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyDown(Message))
            DefaultHandler(Message);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(Message))
            DefaultHandler(Message);
        break;
    case WM_CHAR:
        if (!DoKeyPress(Message))
            DefaultHandler(Message);
        break;
    // Asks for no dialog keys, so CNKeyDown offers Tab, the arrows, Enter and Esc to the parents
    // and the form. A control that wants them answers with the DLGC_ flags.
    case WM_GETDLGCODE: Message.Result = 0; break;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(Message); break;
    case CN_KEYUP: CNKeyUp(Message); break;
    case CN_CHAR: CNChar(Message); break;
    case CN_SYSCHAR: CNSysChar(Message); break;
    case CM_CHILDKEY: CMChildKey(Message); break;
    case CM_ENTER: CMEnter(Message); break;
    case CM_EXIT: CMExit(Message); break;
    case CM_INVALIDATE: CMInvalidate(Message); break;
    default: TControl::Dispatch(Message); break;
    }
}

void TWinControl::DefaultHandler(TMessage& Message)
{
    // Without a window there is no default procedure to call, and Result stays as it was.
    if (FHandle)
        Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

TControlCanvas* TCustomControl::ControlCanvas() const { return WindowCanvas(FCanvas); }

TCustomControl::~TCustomControl()
{
    // The canvas gives back its DC while the window still exists; OnFreeDC needs FHandle, which
    // ~TWinControl clears later.
    if (FCanvas)
        FCanvas->FreeHandle();
}

void TCustomControl::PaintWindow(HDC DC)
{
    // Paint draws on the control's canvas, which is bound to DC only for this scope and is
    // released also when Paint throws.
    TCanvasOnDC bound(ControlCanvas(), DC);
    Paint();
}
