// Size limits, roll-up, placement on the monitor, the window states the frame performs itself, and
// magnetic snapping.
#include "FrameTestSupport.h"

#include "Backend.h"
#include "bsSkinCtrls.h"

using SkinFormLimits = TFrameFixture;
using SkinFormStates = TFrameFixture;
using SkinFormSnap = TFrameFixture;

TEST_F(SkinFormLimits, MinimumAndMaximumSizes)
{
    TFrameForm plain = Make(nullptr);
    TbsSkinForm* p = plain.Frame;
    EXPECT_EQ(p->GetMinWidth(), 120);
    EXPECT_EQ(p->GetMinHeight(), 25);
    p->SetMinWidth(50);
    EXPECT_EQ(p->GetMinWidth(), 50);
    p->SetMinHeight(40);
    EXPECT_EQ(p->GetMinHeight(), 40);
    p->SetRollUpState(true);   // collapsed: the caption's own height
    EXPECT_EQ(p->GetMinHeight(), 25);
    p->SetRollUpState(false);
    EXPECT_EQ(p->GetMaxWidth(), 1024);
    EXPECT_EQ(p->GetMaxHeight(), 740);
    p->SetMaximizeOnFullScreen(true);
    EXPECT_EQ(p->GetMaxHeight(), 768);

    TFrameForm skinned = Make(ProbeSkin());
    TbsSkinForm* s = skinned.Frame;
    EXPECT_EQ(s->GetMinWidth(), 100);   // the picture's width
    EXPECT_EQ(s->GetMinHeight(), 30);   // the picture's height less the client's
    s->SetMinWidth(400);
    EXPECT_EQ(s->GetMinWidth(), 400);
    s->SetWindowState(wsMinimized);
    EXPECT_EQ(s->GetMinWidth(), 100);
    s->SetWindowState(wsNormal);
    s->SkinData()->FormMinWidth = 150;
    EXPECT_EQ(s->GetMinWidth(), 400);
    s->SetMinWidth(0);
    EXPECT_EQ(s->GetMinWidth(), 150);
    s->SkinData()->FormMinHeight = 44;
    EXPECT_EQ(s->GetMinHeight(), 44);
}

TEST_F(SkinFormLimits, HugeSizesAreClampedToWhatAWindowCanHave)
{
    TbsSkinData* sd = ProbeSkin();
    TFrameForm f = Make(sd, 300, 200);
    sd->FormMinWidth = 1000000;
    f.Frame->SetSkinData(sd);   // applied again: the form grows to its minimum, as far as a window can
    EXPECT_EQ(f->Width(), bsMaxFormSize);
    sd->FormMinWidth = 0;
    f.Frame->SetClientWidth(1000000);
    f.Frame->SetSkinData(sd);
    EXPECT_EQ(f->Width(), bsMaxFormSize);
    f.Frame->SetClientWidth(0);
    // A size no strip can be made for paints nothing and raises nothing.
    EXPECT_NO_THROW({
        f->SetBounds(0, 0, 100000, 200);
        Pump();
        f.Frame->UpDateFormNC();
        f.Frame->UpdateWindowRegion(true);
    });
    EXPECT_TRUE(IsWindow(f->Handle()));
}

TEST_F(SkinFormStates, RollUpAndDown)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    int events = 0;
    f.Frame->OnChangeRollUpState = TNotifyEvent::FromCallable([&](TObject*) { ++events; });
    f.Frame->SetRollUpState(true);
    EXPECT_EQ(f->Height(), 30);
    EXPECT_EQ(f.Frame->RealHeight(), 200);
    // Rolling up again keeps the height to come back to (and still tells).
    f.Frame->SetRollUpState(true);
    EXPECT_EQ(events, 2);
    f.Frame->SetRollUpState(false);
    EXPECT_EQ(f->Height(), 200);
    // With a client height of its own the form unrolls to that client height.
    f.Frame->SetClientHeight(120);
    f.Frame->SetRollUpState(true);
    f.Frame->SetRollUpState(false);
    EXPECT_EQ(f->ClientHeight(), 120);
    // Without the roll-up icon nothing happens and nothing is told.
    f.Frame->SetBorderIcons(biSystemMenu);
    f.Frame->SetRollUpState(true);
    EXPECT_FALSE(f.Frame->RollUpState());
    EXPECT_EQ(events, 5);
}

TEST_F(SkinFormStates, MaximizeFillsTheWorkAreaOrTheMonitor)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 1024, 740}));
    EXPECT_EQ(f.Frame->WindowState(), wsMaximized);
    EXPECT_EQ(f->WindowState(), wsNormal);
    f.Frame->SetWindowState(wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
    // A screen without task bar: one pixel inside its edges.
    H().SetMonitors({TMonitorDesc{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 768}, true}});
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{1, 1, 1023, 767}));
    f.Frame->SetWindowState(wsNormal);
    // Over the whole monitor, task bar included.
    H().SetMonitors({TMonitorDesc{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 740}, true}});
    f.Frame->SetMaximizeOnFullScreen(true);
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 1024, 768}));
    // A maximized form cannot be dragged.
    TRect proposed{50, 50, 1074, 818};
    SendMessage(f->Handle(), WM_MOVING, 0, LPARAM(&proposed));
    EXPECT_EQ(proposed, (TRect{0, 0, 1024, 768}));
}

TEST_F(SkinFormStates, RestoreReturnsToTheBoundsBeforeTheFirstChange)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    f.Frame->SetWindowState(wsMinimized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 710, 100, 740}));
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_EQ(f->BoundsRect(), (TRect{0, 0, 1024, 740}));
    f.Frame->SetWindowState(wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
    EXPECT_TRUE(f.Frame->OldBoundsRect.IsEmpty());
    // The same state again changes nothing.
    f.Frame->SetWindowState(wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
}

TEST_F(SkinFormStates, AMaximizedFormHidesItsStatusBarsGripUntilRestored)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    auto* withGrip = new TbsSkinStatusBar(f.Form);
    withGrip->SetParent(f.Form);
    withGrip->SetSizeGrip(true);
    f.Frame->SetStatusBar(withGrip);
    Pump();
    const int clientWidth = withGrip->GetSkinClientRect().Width();
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_FALSE(withGrip->HasGrip());
    // The grip's square is given back to the bar's children.
    EXPECT_EQ(withGrip->GetSkinClientRect().Width(), withGrip->Width());
    // Minimized from maximized the grip stays away; the restore brings it back.
    f.Frame->SetWindowState(wsMinimized);
    EXPECT_FALSE(withGrip->HasGrip());
    f.Frame->SetWindowState(wsNormal);
    EXPECT_TRUE(withGrip->HasGrip());
    EXPECT_EQ(withGrip->GetSkinClientRect().Width(), clientWidth);
    // A bar without a grip is left as it is.
    auto* plain = new TbsSkinStatusBar(f.Form);
    plain->SetParent(f.Form);
    f.Frame->SetStatusBar(plain);
    f.Frame->SetWindowState(wsMaximized);
    EXPECT_TRUE(plain->ShowGrip());
    EXPECT_TRUE(withGrip->HasGrip());
    f.Frame->SetWindowState(wsNormal);
    // A bar freed while linked is forgotten.
    plain->Free();
    EXPECT_EQ(f.Frame->StatusBar(), nullptr);
    f.Frame->SetWindowState(wsMaximized);
    f.Frame->SetWindowState(wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
}

TEST_F(SkinFormStates, MinimizedFormsParkInFreeSlots)
{
    H().SetMonitors({TMonitorDesc{TRect{0, 0, 1000, 768}, TRect{0, 0, 1000, 740}, true}});
    std::vector<TPoint> got;
    for (int i = 0; i < 9; ++i) {
        TFrameForm f = Make(nullptr, 300, 200);
        f.Frame->SetWindowState(wsMinimized);
        got.push_back(TPoint{f->Left(), f->Top()});
        EXPECT_EQ(f->Width(), 120);
        EXPECT_EQ(f->Height(), 25);
    }
    EXPECT_EQ(got[0], (TPoint{0, 715}));
    EXPECT_EQ(got[1], (TPoint{120, 715}));
    EXPECT_EQ(got[2], (TPoint{240, 715}));
    EXPECT_EQ(got[7], (TPoint{840, 715}));
    EXPECT_EQ(got[8], (TPoint{0, 690}));
}

TEST_F(SkinFormStates, ASlotOfNoHeightStillMovesOn)
{
    TbsSkinData* sd = ProbeSkin();
    sd->ClRect = TRect{5, 0, 95, 60};   // the client takes the picture's whole height
    TFrameForm a = Make(sd, 300, 200);
    TFrameForm b = Make(sd, 300, 200);
    EXPECT_EQ(a.Frame->GetMinHeight(), 0);
    a.Frame->SetWindowState(wsMinimized);
    b.Frame->SetWindowState(wsMinimized);
    EXPECT_NE(TPoint(a->Left(), a->Top()), TPoint(b->Left(), b->Top()));
}

TEST_F(SkinFormStates, TheMainFormMinimizesTheApplicationAndKeepsItsState)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    Owned.push_back(main);
    auto* frame = new TbsSkinForm(main);
    frame->SetSkinData(ProbeSkin());
    main->SetBounds(100, 80, 300, 200);
    main->Show();
    Pump();
    int minimized = 0;
    frame->OnMinimize = TNotifyEvent::FromCallable([&](TObject*) { ++minimized; });
    frame->SetWindowState(wsMinimized);
    EXPECT_TRUE(IsIconic(main->Handle()));
    EXPECT_EQ(frame->WindowState(), wsNormal);
    EXPECT_EQ(main->WindowState(), wsNormal);
    EXPECT_EQ(main->BoundsRect(), (TRect{100, 80, 400, 280}));
    EXPECT_EQ(minimized, 1);
    Application->Restore();
    EXPECT_FALSE(IsIconic(main->Handle()));

    // Minimized with a dialog open, then brought back the way a task bar does (a restore command to the
    // main window): the dialog the application hid comes back with it.
    TFrameForm dialog = Make(ProbeSkin(), 200, 150);
    frame->SetWindowState(wsMinimized);
    Pump();
    EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
    int restored = 0;
    frame->OnRestore = TNotifyEvent::FromCallable([&](TObject*) { ++restored; });
    SendMessage(main->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    Pump();
    EXPECT_FALSE(IsIconic(main->Handle()));
    EXPECT_TRUE(IsWindowVisible(dialog->Handle()));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(main->BoundsRect(), (TRect{100, 80, 400, 280}));
}

TEST_F(SkinFormStates, TheFirstShowPlacesTheFormOnItsMonitor)
{
    TbsSkinData* sd = ProbeSkin();
    auto* form = new TForm(Application);
    Owned.push_back(form);
    form->SetBounds(10, 10, 300, 200);
    auto* frame = new TbsSkinForm(form);
    frame->SetPositionInMonitor(bspDesktopCenter);
    frame->SetSkinData(sd);
    form->Show();
    Pump();
    EXPECT_EQ(form->BoundsRect(), (TRect{362, 270, 662, 470}));
    frame->SetPositionInMonitor(bspScreenCenter);
    frame->ApplyPositionInMonitor();
    EXPECT_EQ(form->BoundsRect(), (TRect{362, 284, 662, 484}));
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(SkinFormSnap, EdgesSnapWithinStrictNearnessAndBreakFreeBeyondIt)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    TbsSkinForm* s = f.Frame;
    s->SetMagneticSize(5);
    auto snap = [&](int X, int Y, TPoint Cursor) {
        H().MouseMove(Cursor);
        Pump();
        s->MagneticSnap(X, Y, 300, 200);
        return TPoint{X, Y};
    };
    // Left edge: 4 pixels away snaps, 5 does not.
    EXPECT_EQ(snap(4, 300, TPoint{100, 400}), (TPoint{0, 300}));
    EXPECT_EQ(s->FOnMouseDownCoord.X, 100);
    // Stuck while the mouse moves up to 5 pixels on, free from the sixth with the offset it had.
    EXPECT_EQ(snap(9, 300, TPoint{105, 400}), (TPoint{0, 300}));
    s->HMagnetized = true;
    EXPECT_EQ(snap(10, 300, TPoint{106, 400}), (TPoint{6, 300}));
    s->HMagnetized = false;
    EXPECT_EQ(snap(5, 300, TPoint{100, 400}), (TPoint{5, 300}));
    // The right and bottom edges: the position that puts the far edge on the area's edge.
    EXPECT_EQ(snap(722, 537, TPoint{500, 600}), (TPoint{724, 540}));
    EXPECT_TRUE(s->HMagnetized2);
    EXPECT_TRUE(s->VMagnetized2);
}
