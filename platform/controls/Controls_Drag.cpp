// Dragging inside the program, one drag at a time. While a drag runs, a hidden window of the source's form
// holds the mouse: each pointer move finds the control under the pointer and asks it whether it takes what
// is dragged (its DragOver, on entering, moving and leaving), the pointer shows the answer, the release
// drops on a target that accepts, and Escape or a lost capture cancel. The source hears the end in
// DoEndDrag.
#include <cstdlib>

#include "Controls.h"
#include "Forms.h"
#include "MessageLoop.h"

namespace {

// The drag running now.
struct TDragRun {
    TControl* Control = nullptr;   // the source (null once it is gone)
    TDragObject* Object = nullptr;
    bool Internal = false;         // the object is the platform's and is freed at the end
    bool Active = false;           // started at once or past the threshold
    bool Ending = false;
    HWND Capture = 0;
    TFilterToken Filter = 0;
    TPoint Start;
    int Threshold = DefaultDragThreshold;
    HCURSOR SavedCursor = 0;
};

TDragRun* GDrag = nullptr;

}   // namespace

struct DragInternals {
    // What the targets see as the source: the control itself for the platform's control object.
    static TObject* Source(const TDragRun& D)
    {
        if (D.Internal)
            if (auto* c = dynamic_cast<TDragControlObject*>(D.Object))
                return c->FControl ? static_cast<TObject*>(c->FControl) : D.Object;
        return D.Object;
    }

    // Asks the current target; false when there is none or it refuses.
    static bool Over(TDragRun& D, TDragState State)
    {
        TControl* t = D.Object->FDragTarget;
        if (!t)
            return false;
        const TPoint p = t->ScreenToClient(D.Object->FDragPos);
        bool accept = true;
        t->DragOver(Source(D), p.X, p.Y, State, accept);
        return accept;
    }

    static void Start(TControl* Control, bool Immediate, int Threshold)
    {
        TComponentGuard guard(Control);
        TDragObject* object = nullptr;
        Control->DoStartDrag(object);
        if (!guard.Alive() || GDrag)
            return;
        auto* d = new TDragRun;
        d->Control = Control;
        d->Internal = object == nullptr;
        d->Object = object ? object : new TDragControlObject(Control);
        d->Threshold = Threshold;
        GetCursorPos(&d->Start);
        d->Object->FDragPos = d->Start;
        d->Object->FDragTarget = nullptr;
        d->Object->FDropped = false;
        d->SavedCursor = GetCursor();
        // A hidden child of the source's form holds the mouse, so the display's pointer grab (taken on the
        // form) follows the pointer out of the program's windows too.
        TCustomForm* form = Control->GetParentForm();
        const HWND capture = form && form->HandleAllocated()
                                 ? CreateWindowEx(0, "TDragCapture", "", WS_CHILD, 0, 0, 0, 0, form->Handle())
                                 : AllocateHWnd(TWndMethod());
        SetWindowMethod(capture, TWndMethod::FromCallable([capture](TMessage& M) {
            if (!CaptureMessage(M))
                M.Result = DefWindowProc(capture, M.Msg, M.WParam, M.LParam);
        }));
        d->Capture = capture;
        GDrag = d;
        SetCapture(d->Capture);
        d->Filter = AddMessageFilter([](TMsg& Msg, bool& Handled) { return KeyMessage(Msg, Handled); });
        if (Immediate) {
            d->Active = true;
            DragTo(d->Start);
        }
    }

    // The messages of the window holding the mouse; false for those it leaves to the default handling.
    static bool CaptureMessage(TMessage& M)
    {
        if (!GDrag || GDrag->Ending)
            return false;
        switch (M.Msg) {
        case WM_MOUSEMOVE: {
            TPoint p;
            GetCursorPos(&p);
            DragTo(p);
            return true;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: Done(true); return true;
        case WM_CAPTURECHANGED: Done(false); return true;
        default: return false;
        }
    }

    // Keys go to the drag while it runs: Escape cancels it, Ctrl asks the target again; the rest is eaten.
    static TFilterChain KeyMessage(TMsg& Msg, bool& Handled)
    {
        if (!GDrag || GDrag->Ending)
            return fcContinue;
        switch (Msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            Handled = true;
            if (Msg.wParam == VK_ESCAPE && (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN))
                Done(false);
            else if (Msg.wParam == VK_CONTROL)
                DragTo(GDrag->Object->FDragPos);
            break;
        case WM_CHAR:
        case WM_SYSCHAR: Handled = true; break;
        default: break;
        }
        return fcContinue;
    }

    static void DragTo(TPoint Pos)
    {
        TDragRun* d = GDrag;
        if (!d || d->Ending)
            return;
        if (!d->Active && std::abs(Pos.X - d->Start.X) < d->Threshold && std::abs(Pos.Y - d->Start.Y) < d->Threshold)
            return;
        d->Active = true;
        TDragObject* o = d->Object;
        TControl* target = FindDragTarget(Pos, false);
        if (target != o->FDragTarget) {
            Over(*d, dsDragLeave);
            if (GDrag != d || d->Ending)
                return;
            o->FDragTarget = target;
            o->FDragPos = Pos;
            if (target)
                o->FDragTargetPos = target->ScreenToClient(Pos);
            Over(*d, dsDragEnter);
            if (GDrag != d || d->Ending)
                return;
        }
        o->FDragPos = Pos;
        if (o->FDragTarget)
            o->FDragTargetPos = o->FDragTarget->ScreenToClient(Pos);
        const bool accepted = Over(*d, dsDragMove);
        if (GDrag != d || d->Ending)
            return;
        SetCursor(LoadCursor(0, CursorToIdc(o->GetDragCursor(accepted, Pos.X, Pos.Y))));
    }

    static void Done(bool Drop)
    {
        TDragRun* d = GDrag;
        if (!d || d->Ending)
            return;
        d->Ending = true;
        TDragObject* o = d->Object;
        o->FDropped = Drop;
        // Nothing the handlers below do reaches the drag any more.
        RemoveMessageFilter(d->Filter);
        const HWND capture = d->Capture;
        d->Capture = 0;
        if (GetCapture() == capture)
            ReleaseCapture();
        DestroyWindow(capture);
        SetCursor(d->SavedCursor);
        struct TEnd {
            TDragRun* D;
            ~TEnd()
            {
                if (GDrag == D)
                    GDrag = nullptr;
                if (D->Internal)
                    delete D->Object;
                delete D;
            }
        } end{d};
        // The target hears the pointer leave (also when the drag is cancelled) and has the last word.
        const bool accepted = d->Active && Over(*d, dsDragLeave) && Drop;
        TControl* target = accepted ? o->FDragTarget : nullptr;
        TPoint at = target ? target->ScreenToClient(o->FDragPos) : TPoint{0, 0};
        TObject* source = Source(*d);
        GDrag = nullptr;
        if (target) {
            TComponentGuard alive(target);
            target->DragDrop(source, at.X, at.Y);
            if (!alive.Alive())
                target = nullptr;
        }
        o->Finished(target, at.X, at.Y, target != nullptr);
    }

    // A control going away leaves the drag: as its target it is forgotten, as its source the drag ends
    // without telling it.
    static void ControlGone(TControl* C)
    {
        TDragRun* d = GDrag;
        if (!d)
            return;
        if (d->Object->FDragTarget == C)
            d->Object->FDragTarget = nullptr;
        if (d->Control != C)
            return;
        d->Control = nullptr;
        if (auto* c = dynamic_cast<TDragControlObject*>(d->Object); c && c->FControl == C)
            c->FControl = nullptr;
        Done(false);
    }
};

void DragControlGone(TControl* Control) { DragInternals::ControlGone(Control); }

// ---- drag objects ----

TCursor TDragObject::GetDragCursor(bool Accepted, int, int) { return Accepted ? crDrag : crNoDrop; }

void TDragObject::Finished(TObject*, int, int, bool) {}

TCursor TDragControlObject::GetDragCursor(bool Accepted, int, int)
{
    return Accepted ? (FControl ? FControl->DragCursor() : crDrag) : crNoDrop;
}

void TDragControlObject::Finished(TObject* Target, int X, int Y, bool Accepted)
{
    if (!FControl)
        return;
    TComponentGuard alive(FControl);
    if (!Accepted)
        FControl->DragCanceled();
    if (alive.Alive())
        FControl->DoEndDrag(Accepted ? Target : nullptr, X, Y);
}

TDragObject* CurrentDragObject() { return GDrag ? GDrag->Object : nullptr; }

TControl* CurrentDragControl() { return GDrag ? GDrag->Control : nullptr; }

void CancelDrag() { DragInternals::Done(false); }

TControl* FindDragTarget(TPoint Pos, bool AllowDisabled)
{
    HWND h = WindowFromPoint(Pos);
    TWinControl* w = nullptr;
    while (h && !(w = TWinControl::FindControl(h)))
        h = GetParent(h);
    if (!w)
        return nullptr;
    if (TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled))
        return c;
    return w;
}

// ---- the control's side ----

void TControl::BeginDrag(bool Immediate, int Threshold)
{
    if (GDrag || FDragKind != dkDrag || dynamic_cast<TCustomForm*>(this))
        return;
    // The press the control holds ends first, so the control stops what it tracks with the button down.
    if (FControlState & csLButtonDown) {
        TPoint p;
        GetCursorPos(&p);
        p = ScreenToClient(p);
        TComponentGuard alive(this);
        Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
        if (!alive.Alive() || GDrag)
            return;
    }
    DragInternals::Start(this, Immediate, Threshold < 0 ? DefaultDragThreshold : Threshold);
}

void TControl::EndDrag(bool Drop)
{
    if (Dragging())
        DragInternals::Done(Drop);
}

bool TControl::Dragging() const { return GDrag && !GDrag->Ending && GDrag->Control == this; }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    Accept = false;
    if (OnDragOver.Assigned()) {
        Accept = true;
        OnDragOver(this, Source, X, Y, State, Accept);
    }
}

void TControl::DragDrop(TObject* Source, int X, int Y) { OnDragDrop(this, Source, X, Y); }

void TControl::DoStartDrag(TDragObject*& DragObject) { OnStartDrag(this, DragObject); }

void TControl::DoEndDrag(TObject* Target, int X, int Y) { OnEndDrag(this, Target, X, Y); }

// ---- touch ----

TTouchManager* TControl::Touch() const
{
    if (!FTouch)
        FTouch = std::make_unique<TTouchManager>();
    return FTouch.get();
}

void TTouchManager::Assign(TPersistent* Source)
{
    auto* t = dynamic_cast<TTouchManager*>(Source);
    if (!t) {
        TPersistent::Assign(Source);
        return;
    }
    FInteractiveGestures = t->FInteractiveGestures;
    FInteractiveGestureOptions = t->FInteractiveGestureOptions;
    FTabletOptions = t->FTabletOptions;
    FParentTabletOptions = t->FParentTabletOptions;
    FGestureManager = t->FGestureManager;
}
