// The control base: the SetBounds funnel, change notifications, parents, alignment, anchors, the loading
// scope, painting of windowless children and the mouse rules.
#include "CtlTestSupport.h"

#include <stdexcept>

#include "Exceptions.h"
#include "StdCtrls.h"

namespace {

// A windowless control that logs what reaches it.
class TProbeControl : public TGraphicControl {
    DECLARE_CLASS(TProbeControl, TGraphicControl)
public:
    explicit TProbeControl(TComponent* AOwner) : TGraphicControl(AOwner) {}
    // Null turns logging off. The log belongs to the test; the probe only points to it.
    TEventLog* Log = nullptr;
    TColor Fill = clRed;
    bool ThrowInPaint = false;
    int SetBoundsCalls = 0;
    void SetBounds(int l, int t, int w, int h) override
    {
        ++SetBoundsCalls;
        TGraphicControl::SetBounds(l, t, w, h);
    }
    void WndProc(TMessage& m) override
    {
        // Only these messages are logged, because the tests compare the whole log text and any
        // other message would break the match.
        static const std::set<UINT> watched{CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_TEXTCHANGED, CM_CURSORCHANGED,
                                            CM_FONTCHANGED, CM_MOUSEENTER, CM_MOUSELEAVE};
        if (Log && watched.count(m.Msg))
            Log->Add(MessageName(m.Msg) + ":" + Name());
        TGraphicControl::WndProc(m);
    }

protected:
    void Paint() override
    {
        // The entry is made before the possible throw, so a failed paint is logged too.
        if (Log)
            Log->Add("Paint:" + Name());
        if (ThrowInPaint)
            throw std::runtime_error("paint failed");
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
    }
    void Click() override
    {
        // Each mouse override logs before it calls the base, so the log shows the order in which
        // the calls arrive, including calls the base makes from inside another one.
        if (Log)
            Log->Add("Click:" + Name());
        TGraphicControl::Click();
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override
    {
        if (Log)
            Log->Add("MouseUp:" + Name());
        TGraphicControl::MouseUp(b, s, x, y);
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
    {
        if (Log)
            Log->Add(std::string(s & ssDouble ? "MouseDownDouble:" : "MouseDown:") + Name());
        TGraphicControl::MouseDown(b, s, x, y);
    }
    void DblClick() override
    {
        if (Log)
            Log->Add("DblClick:" + Name());
        TGraphicControl::DblClick();
    }
};

// A windowed container for the probes that counts how often its children are aligned.
class TPanelLike : public TCustomControl {
    DECLARE_CLASS(TPanelLike, TCustomControl)
public:
    explicit TPanelLike(TComponent* AOwner) : TCustomControl(AOwner) { FControlStyle |= csAcceptsControls; }
    int Alignments = 0;
    void AlignControls(TControl* c, TRect& r) override
    {
        ++Alignments;
        TCustomControl::AlignControls(c, r);
    }
};

using CtlControl = TCtlFixture;

// A borderless 100 x 100 form, shown, with the logging probe "A" at (10, 10), 30 x 30.
struct TProbeForm {
    TFormHolder<> F;
    TEventLog Log;
    TProbeControl* A;
    TProbeForm()
    {
        // Without a border the client area equals the bounds, so the mouse and pixel positions
        // used in the tests are also client positions.
        F->SetBorderStyle(bsNone);
        F->SetBounds(0, 0, 100, 100);
        A = new TProbeControl(F.Form);
        A->SetName("A");
        A->Log = &Log;
        A->SetBounds(10, 10, 30, 30);
        A->SetParent(F.Form);
        F->Show();
        // Showing the form leaves entries such as the first paint in the log, so a test clears it
        // before it compares.
        ProcessPendingMessages();
    }
};

// Reads one pixel of the captured window as 0xRRGGBB. The surface stores blue, green, red and a
// fourth byte for each pixel, while a TColor has red in its low byte; clRed therefore reads as
// 0xFF0000.
uint32_t Pixel(HWND top, int x, int y)
{
    TSurfacePtr s = CaptureWindowSurface(top);
    const uint8_t* p = s->ScanLine(y) + x * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST_F(CtlControl, ChangeNotificationsOnlyOnRealChange)
{
    TFormHolder<> f;
    TEventLog log;
    auto* c = new TProbeControl(f.Form);
    c->SetName("C");
    c->Log = &log;
    c->SetParent(f.Form);
    EXPECT_EQ(c->Caption(), "C");   // a caption equal to the old name follows the name
    log.Clear();
    // Each of these calls sets the value the control already has, so none of them may notify.
    c->SetEnabled(true);
    c->SetVisible(true);
    c->SetCaption("C");
    c->SetColor(c->Color());
    c->SetCursor(crDefault);
    EXPECT_EQ(log.Text, "");
    c->SetEnabled(false);
    c->SetVisible(false);
    c->SetCaption("Hello");
    c->SetCaption("Hello");
    c->SetCursor(crHandPoint);
    // "Hello" was set twice but appears once, as the second call changed nothing.
    EXPECT_EQ(log.Text, "CM_ENABLEDCHANGED:C|CM_VISIBLECHANGED:C|CM_TEXTCHANGED:C|CM_CURSORCHANGED:C");
    log.Clear();
    // Changing the control's own font also ends its following of the parent, which is why the
    // form's later font change reaches D but not C.
    c->Font()->SetHeight(-20);
    EXPECT_EQ(log.Text, "CM_FONTCHANGED:C");
    EXPECT_FALSE(c->ParentFont());
    // A parent's font reaches children that use it.
    auto* d = new TProbeControl(f.Form);
    d->SetName("D");
    d->SetParent(f.Form);
    f->Font()->SetName("PlatformTest");
    EXPECT_EQ(d->Font()->Name(), "PlatformTest");
    EXPECT_TRUE(d->ParentFont());
    EXPECT_NE(c->Font()->Name(), "PlatformTest");
}

// A control following its parent's font keeps that font when it leaves the parent or stops following.
TEST_F(CtlControl, AFontTakenFromTheParentStaysWithTheControl)
{
    TFormHolder<> f;
    f->Font()->SetName("First");
    auto* leaving = new TProbeControl(f.Form);
    leaving->SetParent(f.Form);
    auto* stopping = new TProbeControl(f.Form);
    stopping->SetParent(f.Form);
    auto* fresh = new TProbeControl(f.Form);
    fresh->SetParent(f.Form);
    f->Font()->SetName("Second");
    // The two controls let go of the form's font in different ways while it is "Second"; the
    // change to "Third" may then reach only the one that still follows.
    leaving->SetParent(nullptr);
    stopping->SetParentFont(false);
    f->Font()->SetName("Third");
    EXPECT_EQ(leaving->Font()->Name(), "Second");
    EXPECT_EQ(stopping->Font()->Name(), "Second");
    EXPECT_EQ(fresh->Font()->Name(), "Third");
    // Leaving the parent keeps the wish to follow a parent's font; only SetParentFont(false)
    // withdraws it.
    EXPECT_TRUE(leaving->ParentFont());
    EXPECT_FALSE(stopping->ParentFont());
}

TEST_F(CtlControl, ParentChangesNotifyOldAndNewParents)
{
    TFormHolder<> f;
    auto* p1 = new TPanelLike(f.Form);
    p1->SetParent(f.Form);
    auto* p2 = new TPanelLike(f.Form);
    p2->SetParent(f.Form);
    TEventLog log;
    // The hook takes p by value, since the loop variable is gone when messages arrive, and hands
    // every message on to the panel's own WndProc so that the panel still works normally.
    for (auto* p : {p1, p2})
        p->SetWindowProc(TWndMethod::FromCallable([p, p1, &log](TMessage& m) {
            if (m.Msg == CM_CONTROLCHANGE || m.Msg == CM_CONTROLLISTCHANGE)
                log.Add(MessageName(m.Msg) + (p == p1 ? ":P1:" : ":P2:") + std::to_string(m.LParam));
            p->WndProc(m);
        }));
    auto* c = new TProbeControl(f.Form);
    c->SetParent(p1);
    c->SetParent(p2);
    // The number is LParam: 1 for a control coming in, 0 for one going out. A move is a complete
    // removal from P1 followed by an insertion into P2.
    EXPECT_EQ(log.Text, "CM_CONTROLCHANGE:P1:1|CM_CONTROLLISTCHANGE:P1:1|CM_CONTROLCHANGE:P1:0|"
                        "CM_CONTROLLISTCHANGE:P1:0|CM_CONTROLCHANGE:P2:1|CM_CONTROLLISTCHANGE:P2:1");
    EXPECT_EQ(p2->ControlCount(), 1);
    EXPECT_EQ(p1->ControlCount(), 0);
    // Controls[]: windowless first in paint order, then windowed in creation order.
    auto* w = new TPanelLike(f.Form);
    w->SetParent(p2);
    auto* c2 = new TProbeControl(f.Form);
    c2->SetParent(p2);
    // W was created before the second probe but comes after it, because windowless controls take
    // the first places.
    EXPECT_EQ(p2->Controls(0), c);
    EXPECT_EQ(p2->Controls(1), c2);
    EXPECT_EQ(p2->Controls(2), w);
    // Being in front means being painted last, so C moves from index 0 to index 1, the last place
    // among the windowless controls and still before W.
    c->BringToFront();
    EXPECT_EQ(p2->Controls(1), c);
    EXPECT_THROW(p2->Controls(3), EListError);
}

TEST_F(CtlControl, SetBoundsAppliesConstraintsAndNegativeSizes)
{
    TFormHolder<> f;
    auto* c = new TProbeControl(f.Form);
    c->SetParent(f.Form);
    c->Constraints()->SetMinWidth(20);
    c->Constraints()->SetMaxHeight(30);
    // The width 5 is raised to the minimum 20 and the height 100 is cut to the maximum 30.
    c->SetBounds(1, 2, 5, 100);
    EXPECT_EQ(c->BoundsRect(), Bounds(1, 2, 20, 30));
    // The minimum has to go first, or the negative width below would end at 20 and not at 0.
    c->Constraints()->SetMinWidth(0);
    c->SetBounds(1, 2, -5, -5);
    EXPECT_EQ(c->Width(), 0);
    EXPECT_EQ(c->Height(), 0);
    int resized = 0;
    c->OnResize = TNotifyEvent::FromCallable([&](TObject*) { ++resized; });
    c->SetBounds(5, 5, 0, 0);   // a move only
    // The size was 0 x 0 before and after the move, so this change of width is the only one that
    // fires OnResize.
    c->SetWidth(10);
    EXPECT_EQ(resized, 1);
}

TEST_F(CtlControl, AlignTableAndTheRestOfTheRectangle)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 200, 100);
    // Bounds and alignment are set before the parent, so the control already has its wanted size
    // and position when the form first aligns it.
    auto make = [&](TAlign a, int w, int h, int l = 0, int t = 0) {
        auto* c = new TProbeControl(f.Form);
        c->SetBounds(l, t, w, h);
        c->SetAlign(a);
        c->SetParent(f.Form);
        return c;
    };
    // Created first but placed lower (50 against 0), so it must end below top1: controls with the
    // same alignment are ordered by position, not by creation.
    TProbeControl* top2 = make(alTop, 10, 10, 0, 50);
    TProbeControl* top1 = make(alTop, 10, 15, 0, 0);
    TProbeControl* bottom = make(alBottom, 10, 20);
    TProbeControl* left = make(alLeft, 30, 10);
    TProbeControl* right = make(alRight, 40, 10);
    TProbeControl* client = make(alClient, 1, 1);
    // Top and bottom take their strips first: 0 to 15, 15 to 25 and 80 to 100. Left and right
    // share the height from 25 to 80, and the client gets what remains between 30 and 200 - 40 =
    // 160.
    EXPECT_EQ(top1->BoundsRect(), Rect(0, 0, 200, 15));
    EXPECT_EQ(top2->BoundsRect(), Rect(0, 15, 200, 25));
    EXPECT_EQ(bottom->BoundsRect(), Rect(0, 80, 200, 100));
    EXPECT_EQ(left->BoundsRect(), Rect(0, 25, 30, 80));
    EXPECT_EQ(right->BoundsRect(), Rect(160, 25, 200, 80));
    EXPECT_EQ(client->BoundsRect(), Rect(30, 25, 160, 80));
    // A constrained control takes only what its constraints allow; the rest goes on.
    left->Constraints()->SetMaxWidth(20);
    f->Realign();
    EXPECT_EQ(client->BoundsRect(), Rect(20, 25, 160, 80));
    // Resizing the parent realigns.
    f->SetBounds(0, 0, 300, 100);
    // The right control keeps its width of 40 at the new edge: 300 - 40 = 260.
    EXPECT_EQ(right->BoundsRect(), Rect(260, 25, 300, 80));
}

TEST_F(CtlControl, AnchorsFollowTheParentsSize)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 200, 100);
    auto* r = new TProbeControl(f.Form);
    r->SetParent(f.Form);
    r->SetBounds(150, 10, 40, 20);
    // The anchors are set once the control has its parent and bounds, so the distances to keep are
    // those in the 200 x 100 form.
    r->SetAnchors(akRight | akTop);
    auto* s = new TProbeControl(f.Form);
    s->SetParent(f.Form);
    s->SetBounds(10, 10, 100, 80);
    s->SetAnchors(akLeft | akRight | akTop | akBottom);
    // The form grows by 50 and 20. The first control moves right by 50 and keeps its size; the
    // second is tied to all four sides, so it grows to 150 x 100 in place.
    f->SetBounds(0, 0, 250, 120);
    EXPECT_EQ(r->BoundsRect(), Bounds(200, 10, 40, 20));
    EXPECT_EQ(s->BoundsRect(), Bounds(10, 10, 150, 100));
}

TEST_F(CtlControl, LoadingScopeDefersAlignmentAndSuppressesChanges)
{
    auto* f = new TForm(Application);
    TEventLog log;
    TProbeControl* c = nullptr;
    {
        TLoadingScope scope(f);
        f->SetBorderStyle(bsNone);
        f->SetBounds(0, 0, 100, 50);
        c = new TProbeControl(f);
        c->SetName("C");
        c->SetParent(f);
        c->Log = &log;
        c->SetAlign(alClient);
        // A control created inside the scope with the form as its owner is in the loading state as
        // well.
        EXPECT_TRUE(c->ComponentState() & csLoading);
        EXPECT_EQ(c->Width(), 0);   // alignment waits for the end of the scope
        c->SetCaption("x");
        scope.End();
    }
    EXPECT_EQ(c->BoundsRect(), Rect(0, 0, 100, 50));
    EXPECT_FALSE(c->ComponentState() & csLoading);
    // A container aligns its children once, after every Loaded, whatever number of them were placed.
    TPanelLike* panel = nullptr;
    {
        TLoadingScope scope(f);
        panel = new TPanelLike(f);
        panel->SetParent(f);
        panel->SetBounds(0, 0, 80, 40);
        // In the 80 x 40 panel the two top controls use 20 of the height and the left one 10 of
        // the width, which leaves (10, 20) to (80, 40) for the client, the fourth child.
        for (TAlign a : {alTop, alTop, alLeft, alClient}) {
            auto* x = new TProbeControl(f);
            x->SetBounds(0, 0, 10, 10);
            x->SetAlign(a);
            x->SetParent(panel);
        }
        scope.End();
    }
    // Four children were inserted, but only one alignment pass ran.
    EXPECT_EQ(panel->Alignments, 1);
    EXPECT_EQ(panel->Controls(3)->BoundsRect(), Rect(10, 20, 80, 40));
    // The form is not in a holder here, so the test frees it, and the controls it owns go with it.
    f->Free();
}

TEST_F(CtlControl, WindowlessChildrenPaintInOrderIntoTheParent)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 60, 40);
    f->SetColor(clWhite);
    TEventLog log;
    auto* a = new TProbeControl(f.Form);
    a->SetName("A");
    a->Log = &log;
    a->SetBounds(0, 0, 30, 30);
    a->SetParent(f.Form);
    auto* b = new TProbeControl(f.Form);
    b->SetName("B");
    b->Log = &log;
    b->Fill = clBlue;
    // B overlaps A from (20, 10) to (30, 30), so the pixel at (25, 15) shows which of them was
    // painted last.
    b->SetBounds(20, 10, 30, 30);
    b->SetParent(f.Form);
    f->Show();
    log.Clear();
    Pump();
    EXPECT_EQ(log.Text, "Paint:A|Paint:B");
    HWND h = f->Handle();
    EXPECT_EQ(Pixel(h, 5, 5), 0xFF0000u);
    EXPECT_EQ(Pixel(h, 25, 15), 0x0000FFu);   // B above A
    EXPECT_EQ(Pixel(h, 55, 5), 0xFFFFFFu);    // the form's background
    // Painting into a foreign DC with a moved origin.
    HBITMAP bmp = CreateCompatibleBitmap(0, 30, 30);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, bmp);
    // The origin moves B's corner at (20, 10) to (0, 0) of the bitmap, which is just large enough
    // for B.
    SetViewportOrgEx(mem, -20, -10, nullptr);
    f->PaintControls(mem, a);   // the controls after A: B alone
    // The bitmap is taken out of the DC before its pixels are read and before either is deleted;
    // Win32 does not delete a bitmap that is still selected.
    SelectObject(mem, old);
    TSurfacePtr s = GetBitmapSurface(bmp);
    const uint8_t* px = s->ScanLine(0);
    EXPECT_EQ(px[0], 255);   // blue at B's top-left
    DeleteDC(mem);
    DeleteObject(bmp);
}

TEST_F(CtlControl, WhatACanvasDrawsOutsidePaintingReachesTheScreenAndSurvivesANewWindow)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 60, 40);
    auto* p = new TPanelLike(f.Form);
    p->SetParent(f.Form);
    p->SetBounds(0, 0, 60, 40);
    f->Show();
    Pump();
    const int presents = H().Native(f->Handle())->Presents;
    // Drawn through the canvas between messages: presented when the loop comes to rest.
    p->Canvas()->Brush()->SetColor(clRed);
    p->Canvas()->FillRect(Rect(0, 0, 10, 10));
    Pump();
    EXPECT_GT(H().Native(f->Handle())->Presents, presents);
    EXPECT_EQ(Pixel(f->Handle(), 5, 5), 0xFF0000u);
    // A canvas used before its window was made again measures and draws on the new window.
    const int width = p->Canvas()->TextWidth("XXXX");
    // A width of 0 would make the comparison after the new window meaningless.
    ASSERT_GT(width, 0);
    f->RecreateWnd();
    EXPECT_EQ(p->Canvas()->TextWidth("XXXX"), width);
    // If it came after the drawing below, this painting could cover the blue square.
    Pump();   // the new window's own painting first
    p->Canvas()->Brush()->SetColor(clBlue);
    p->Canvas()->FillRect(Rect(0, 0, 10, 10));
    Pump();
    EXPECT_EQ(Pixel(f->Handle(), 5, 5), 0x0000FFu);
}

TEST_F(CtlControl, PaintCopyIsClearedWhenAnExceptionPasses)
{
    TFormHolder<> f;
    auto* a = new TProbeControl(f.Form);
    a->ThrowInPaint = true;
    a->SetParent(f.Form);
    HDC mem = CreateCompatibleDC(0);
    // WM_PAINT with a DC in WPARAM paints into that DC. The exception from Paint has to pass
    // through Perform and WithPaintCopy to the caller, and the paint-copy flag must be off again
    // afterwards.
    EXPECT_THROW(WithPaintCopy(a, [&] { a->Perform(WM_PAINT, WPARAM(mem), 0); }), std::runtime_error);
    EXPECT_FALSE(a->ControlState() & csPaintCopy);
    DeleteDC(mem);
}

TEST_F(CtlControl, ClickComesBeforeMouseUpAndNotOutside)
{
    TProbeForm p;
    TEventLog& log = p.Log;
    TProbeControl* a = p.A;
    // The pointer goes onto A first, so that the enter message is out of the log before the click.
    H().MouseMove(TPoint{20, 20});
    Pump();
    log.Clear();
    H().Click(TPoint{20, 20});
    Pump();
    EXPECT_EQ(log.Text, "MouseDown:A|Click:A|MouseUp:A");
    log.Clear();
    // Enough time passes here that the next press does not pair with the last click as a double
    // click.
    AdvanceTime(1000);
    // Released outside: no click; the capture brought the release to A anyway.
    H().MouseDown(mbiLeft, TPoint{20, 20});
    H().MouseMove(TPoint{90, 90});
    H().MouseUp(mbiLeft, TPoint{90, 90});
    Pump();
    // A covers 10 to 40, so (90, 90) is outside: the pointer leaves while the button is held, and
    // the release arrives without a click.
    EXPECT_EQ(log.Text, "MouseDown:A|CM_MOUSELEAVE:A|MouseUp:A");
    EXPECT_EQ(GetCaptureControl(), nullptr);
    H().MouseMove(TPoint{20, 20});
    Pump();
    // A double click: DblClick then MouseDown with ssDouble; without csDoubleClicks a plain press.
    log.Clear();
    AdvanceTime(1000);
    H().DoubleClick(TPoint{20, 20});
    Pump();
    // The first press and release make a full click. The second press brings DblClick before its
    // MouseDown, and its release still brings a Click of its own.
    EXPECT_EQ(log.Text, "MouseDown:A|Click:A|MouseUp:A|DblClick:A|MouseDownDouble:A|Click:A|MouseUp:A");
    log.Clear();
    AdvanceTime(1000);
    a->SetControlStyle(a->ControlStyle() & ~csDoubleClicks);
    H().DoubleClick(TPoint{20, 20});
    Pump();
    EXPECT_EQ(log.Text, "MouseDown:A|Click:A|MouseUp:A|MouseDown:A|Click:A|MouseUp:A");
}

TEST_F(CtlControl, MouseEnterAndLeaveIncludeWindowlessControls)
{
    TProbeForm p;
    TEventLog& log = p.Log;
    TProbeControl* a = p.A;
    log.Clear();
    H().MouseMove(TPoint{20, 20});
    Pump();
    EXPECT_EQ(log.Text, "CM_MOUSEENTER:A");
    EXPECT_TRUE(a->MouseInClient());
    // This point is on the form but outside A. A has no window of its own, so the leave message
    // has to come from tracking which control is under the pointer.
    H().MouseMove(TPoint{60, 60});
    Pump();
    EXPECT_EQ(log.Text, "CM_MOUSEENTER:A|CM_MOUSELEAVE:A");
}

TEST_F(CtlControl, WindowProcIsReplacedAndRestoredExactly)
{
    TFormHolder<> f;
    auto* w = new TPanelLike(f.Form);
    w->SetParent(f.Form);
    // The hook calls this copy by reference for each message, so it must live as long as the hook
    // is installed.
    TWndMethod saved = w->WindowProc();
    int seen = 0;
    w->SetWindowProc(TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_USER + 7)
            ++seen;
        saved(m);   // the saved procedure with the same record
    }));
    f->Show();
    HWND old = w->Handle();
    w->RecreateWnd();   // WindowProc and pushed hooks survive
    // A different handle proves that the window really was made again, so the count below shows
    // that the hook outlived it.
    EXPECT_NE(w->Handle(), old);
    SendMessage(w->Handle(), WM_USER + 7, 0, 0);
    EXPECT_EQ(seen, 1);
    w->SetWindowProc(saved);
    EXPECT_TRUE(w->WindowProc() == saved);
    SendMessage(w->Handle(), WM_USER + 7, 0, 0);
    EXPECT_EQ(seen, 1);
    // Perform runs WindowProc directly and lets exceptions through.
    w->SetWindowProc(TWndMethod::FromCallable([](TMessage&) { throw std::runtime_error("perform"); }));
    EXPECT_THROW(w->Perform(WM_USER, 0, 0), std::runtime_error);
    // The original procedure must be back before the form is destroyed, or the messages of the
    // teardown would run into the throwing one.
    w->SetWindowProc(saved);
}

TEST_F(CtlControl, ControlWithoutParentWindowRaises)
{
    // Application is only the owner here. Ownership gives no parent, and without a parent the
    // control cannot make its window.
    auto* w = new TPanelLike(Application);
    w->SetName("Orphan");
    EXPECT_THROW(w->Handle(), EInvalidOperation);
    try {
        // A second call is needed because EXPECT_THROW checks only the type; it also shows that
        // the failure repeats.
        w->Handle();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Control 'Orphan' has no parent window");
    }
    w->Free();
}

}   // namespace
