// SkinLayerBorder: the layered border's side images and windows around a skinned form, alpha and
// activity, the sizing zones, dragging by the side windows and the full border's caption objects.
#include "PeriphLayerTestSupport.h"

namespace {

class SkinLayerBorder : public TLayerFixture {};

// The probe form at (100, 80), 300 x 200, with the test layer frame: the frame reaches 20 pixels beyond the
// form on each side, so the outer rectangle is (80, 60) to (420, 300).
TEST_F(SkinLayerBorder, FourWindowsAroundTheForm)
{
    TFrameForm f = MakeLayered();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    ASSERT_TRUE(b->FVisible);
    EXPECT_EQ(b->LeftSize, 10);
    EXPECT_EQ(b->TopSize, 10);
    EXPECT_EQ(b->RightSize, 10);
    EXPECT_EQ(b->BottomSize, 10);
    EXPECT_EQ(b->HitTopLeftX, 6);
    EXPECT_EQ(b->HitBottomRightY, 6);
    struct TCase {
        TbsFormLayerWindow* W;
        TRect Expected;
    } cases[] = {{b->TopBorder, TRect{80, 60, 420, 80}},
                 {b->BottomBorder, TRect{80, 280, 420, 300}},
                 {b->LeftBorder, TRect{80, 80, 100, 280}},
                 {b->RightBorder, TRect{400, 80, 420, 280}}};
    for (const TCase& c : cases) {
        ASSERT_TRUE(c.W);
        EXPECT_TRUE(Shown(c.W));
        EXPECT_EQ(Bounds(c.W), c.Expected);
        EXPECT_EQ(c.W->ClassName(), "TbsFormLayerWindow");
        const intptr_t ex = GetWindowLongPtr(c.W->Handle(), GWL_EXSTYLE);
        EXPECT_TRUE(ex & WS_EX_LAYERED);
        EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
        EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
        EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
        EXPECT_EQ(GetWindowLongPtr(c.W->Handle(), GWL_STYLE) & WS_POPUP, WS_POPUP);
    }
    // Each window got its image with the active alpha; the form kept the activation.
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    int alpha = -1;
    for (const auto& p : TLayeredRecorder::Pushes())
        if (p.Wnd == b->TopBorder->Handle())
            alpha = p.Alpha;
    EXPECT_EQ(alpha, 200);

    // The windows follow the form when it moves and when it is sized.
    f->SetBounds(150, 100, 300, 200);
    Pump();
    EXPECT_EQ(Bounds(b->TopBorder), (TRect{130, 80, 470, 100}));
    EXPECT_EQ(Bounds(b->RightBorder), (TRect{450, 100, 470, 300}));
    f->SetBounds(150, 100, 350, 250);
    Pump();
    EXPECT_EQ(Bounds(b->TopBorder), (TRect{130, 80, 520, 100}));
    EXPECT_EQ(Bounds(b->BottomBorder), (TRect{130, 350, 520, 370}));

    // Hiding frees the windows and images.
    b->Hide();
    EXPECT_FALSE(b->TopBorder);
    EXPECT_FALSE(b->TopImage);
}

TEST_F(SkinLayerBorder, SideImagesCutAndStretchedFromThePicture)
{
    for (bool stretch : {false, true}) {
        TLayerSpec s;
        s.FullStretch = stretch;
        TFrameForm f = MakeLayered(s);
        TbsFormLayerBorder* b = f.Frame->FBorderLayer;
        ASSERT_TRUE(b->TopImage && b->LeftImage);
        EXPECT_EQ(b->TopImage->Width(), 340);
        EXPECT_EQ(b->TopImage->Height(), 20);
        auto px = [](TbsBitmap* B, int X, int Y) { return *B->GetPixelPtr(X, Y); };
        // Top: both corners copied 1:1, the middle stretched between them.
        EXPECT_EQ(px(b->TopImage, 5, 7), bsColor(20, 28, 0x80));
        EXPECT_EQ(px(b->TopImage, 339, 7), bsColor(236, 28, 0x80));
        EXPECT_EQ(px(b->TopImage, 325, 7), bsColor(180, 28, 0x80));
        EXPECT_EQ(bsAlphaOf(px(b->TopImage, 170, 7)), 255);
        // Bottom: the picture's last 20 rows.
        EXPECT_EQ(px(b->BottomImage, 5, 19), bsColor(20, 236, 0x80));
        // Left side, 200 rows from the 20-row strip: tiled, or stretched once.
        EXPECT_EQ(b->LeftImage->Height(), 200);
        EXPECT_EQ(px(b->LeftImage, 3, 0), bsColor(12, 80, 0x80));
        EXPECT_EQ(px(b->LeftImage, 3, 25), stretch ? bsColor(12, 88, 0x80) : bsColor(12, 100, 0x80));
        EXPECT_EQ(px(b->RightImage, 19, 0), bsColor(236, 80, 0x80));
        f->Free();
        Owned.clear();
    }
}

// Draw puts the four images with their alpha on a canvas: half-transparent frame pixels mix with what is
// there, the form's part is left alone.
TEST_F(SkinLayerBorder, DrawComposesTheSidesOnACanvas)
{
    TLayerSpec s;
    s.Alpha = 128;
    TFrameForm f = MakeLayered(s);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    TBitmap pic;
    pic.SetPixelFormat(pf24bit);
    pic.SetSize(100, 80);
    pic.Canvas()->Brush()->SetColor(clWhite);
    pic.Canvas()->FillRect(TRect{0, 0, 100, 80});
    b->Draw(pic.Canvas(), 0, 0, 100, 80);
    // (5, 7) of the picture is RGB(20, 28, 0x80) at alpha 128, limited to its alpha, over white.
    const COLORREF c = ColorToRGB(pic.Canvas()->Pixels(5, 7));
    EXPECT_NEAR(GetRValue(c), 20 + 127, 2);
    EXPECT_NEAR(GetGValue(c), 28 + 127, 2);
    EXPECT_NEAR(GetBValue(c), 0x80 + 127 > 255 ? 255 : 0x80 + 127, 2);
    EXPECT_EQ(ColorToRGB(pic.Canvas()->Pixels(50, 40)), ColorToRGB(clWhite));
}

TEST_F(SkinLayerBorder, WithoutALayerFrameNothingIsBuilt)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    EXPECT_FALSE(b->FData);
    b->ShowWithForm();
    b->SetBoundsWithForm();
    b->MoveWithForm();
    b->UpdateBorder();
    b->CheckFormAlpha(128, true);
    b->SetActive(false, true);
    b->ShowWithFormAnimation();
    EXPECT_FALSE(b->FVisible);
    EXPECT_FALSE(b->TopBorder || b->LeftBorder || b->RightBorder || b->BottomBorder);
    EXPECT_TRUE(TLayeredRecorder::Pushes().empty());
    EXPECT_FALSE(b->FActive);

    // A layer frame whose source picture is missing counts as none.
    TbsSkinData* sd = ProbeSkin();
    InstallLayerFrame(sd);
    delete sd->LayerFrame->FSourceBitmap;
    sd->LayerFrame->FSourceBitmap = nullptr;
    b->InitFrame(sd, f.Form);
    EXPECT_FALSE(b->FData);
}

TEST_F(SkinLayerBorder, ShortFormHasEmptySidesAndHiddenSideWindows)
{
    TFrameForm f = MakeLayered();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    // An outer height of 30 is less than the top (20) and bottom (20) pieces together.
    b->SetBounds(80, 60, 340, 30);
    EXPECT_EQ(b->BottomImage->Height(), 10);
    EXPECT_EQ(b->LeftImage->Height(), 0);
    EXPECT_EQ(b->RightImage->Width(), 0);
    EXPECT_FALSE(Shown(b->LeftBorder));
    EXPECT_FALSE(Shown(b->RightBorder));
    EXPECT_TRUE(Shown(b->TopBorder));
    // The form returning to its height shows them again.
    b->SetBoundsWithForm();
    EXPECT_TRUE(Shown(b->LeftBorder));
    EXPECT_TRUE(Shown(b->RightBorder));
}

// Damaged layer frames build what fits the picture and read nothing outside it (the sanitizer watches).
TEST_F(SkinLayerBorder, BadFramesStayInsideThePicture)
{
    struct TCase {
        const char* Name;
        TLayerSpec Spec;
        int W, H;
    };
    std::vector<TCase> cases;
    {
        TLayerSpec s;
        s.LTPoint = TPoint{-50, 900};
        s.RTPoint = TPoint{700, -3};
        s.LBPoint = TPoint{99, 99};
        s.RBPoint = TPoint{-1, 61};
        cases.push_back({"points outside", s, 340, 240});
    }
    {
        TLayerSpec s;
        s.ClRect = TRect{70, -10, 5, 90};
        cases.push_back({"client rectangle outside", s, 340, 240});
    }
    cases.push_back({"wide form", TLayerSpec(), bsMaxFormSize, 240});
    cases.push_back({"nothing", TLayerSpec(), 0, 0});
    cases.push_back({"negative", TLayerSpec(), -40, -9});
    TFrameForm f = MakeLayered();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TbsSkinData* sd = ProbeSkin();
        InstallLayerFrame(sd, c.Spec);
        TbsFormLayerBorder* b = f.Frame->FBorderLayer;
        b->Hide();
        b->InitFrame(sd, f.Form);
        b->Show(0, 0, c.W, c.H);
        for (auto [w, img] : {std::pair{b->TopBorder, b->TopImage}, std::pair{b->BottomBorder, b->BottomImage},
                              std::pair{b->LeftBorder, b->LeftImage}, std::pair{b->RightBorder, b->RightImage}})
            if (img->Width() == 0 || img->Height() == 0) {
                EXPECT_FALSE(Shown(w));
            }
        TBitmap target;
        target.SetSize(400, 300);
        b->Draw(target.Canvas(), 0, 0, c.W, c.H);
        b->Hide();
    }
}

TEST_F(SkinLayerBorder, FormAlphaScalesBothAlphas)
{
    TLayerSpec s;
    s.InActivePicture = true;
    TFrameForm f = MakeLayered(s);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    // 200 x 128 / 255 = 100.39 and 100 x 128 / 255 = 50.2.
    TLayeredRecorder::Pushes().clear();
    b->CheckFormAlpha(128, true);
    EXPECT_EQ(b->FCurrentAlphaBlendValue, 100);
    EXPECT_EQ(b->FCurrentInActiveAlphaBlendValue, 50);
    ASSERT_FALSE(TLayeredRecorder::Pushes().empty());
    for (const auto& p : TLayeredRecorder::Pushes())
        EXPECT_EQ(p.Alpha, 100);
    // Halves go to the even value: 255 x 1 / 2 is not asked, but 102 x 5 / 255 = 2.0 and 153 x 5 / 255 = 3.
    b->FData->AlphaBlendValue = 51;
    b->FData->InActiveAlphaBlendValue = 153;
    b->CheckFormAlpha(5, false);
    EXPECT_EQ(b->FCurrentAlphaBlendValue, 1);
    EXPECT_EQ(b->FCurrentInActiveAlphaBlendValue, 3);
    b->FData->AlphaBlendValue = 1;
    b->CheckFormAlpha(255 / 2 + 1, false);   // 1 x 128 / 255 = 0.502 -> 1
    EXPECT_EQ(b->FCurrentAlphaBlendValue, 1);

    // Inactive: the inactive picture and alpha.
    b->CheckFormAlpha(255, false);
    TLayeredRecorder::Pushes().clear();
    b->SetActive(false, true);
    EXPECT_EQ(*b->TopImage->GetPixelPtr(5, 7), bsColor(20, 28, 0x20));
    ASSERT_FALSE(TLayeredRecorder::Pushes().empty());
    EXPECT_EQ(TLayeredRecorder::Pushes().back().Alpha, 153);
    b->SetActive(true, true);
    EXPECT_EQ(*b->TopImage->GetPixelPtr(5, 7), bsColor(20, 28, 0x80));
}

// The animated show starts the windows transparent and raises their alpha in steps of a fifteenth to the
// active alpha (the clock's spin guard moves time while the loop waits).
TEST_F(SkinLayerBorder, TheAnimatedShowFadesTheAlphaIn)
{
    TFrameForm f = MakeLayered();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    b->Hide();
    TLayeredRecorder::Pushes().clear();
    b->ShowWithFormAnimation();
    ASSERT_TRUE(b->FVisible);
    std::vector<int> steps;
    for (const auto& p : TLayeredRecorder::Pushes())
        if (p.Wnd == b->TopBorder->Handle())
            steps.push_back(p.Alpha);
    // 0 at the show, then 13, 26, ... 195 and 200.
    ASSERT_EQ(steps.size(), 17u);
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps[1], 13);
    EXPECT_EQ(steps[15], 195);
    EXPECT_EQ(steps.back(), 200);
    EXPECT_EQ(b->FCurrentAlphaBlendValue, 200);
}

// Rolled up with a full border, the border takes the entry's rolled-up height for the form's.
TEST_F(SkinLayerBorder, ARolledUpFullBorderUsesTheRolledUpHeight)
{
    TLayerSpec s;
    s.FullBorder = true;
    TFrameForm f = MakeLayered(s, bsSingle);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    EXPECT_EQ(b->OuterRect(100, 80, 300, 200).Height(), 240);
    f.Frame->SetRollUpState(true);
    Pump();
    ASSERT_TRUE(f.Frame->IsCollapsedWithFullBorder());
    EXPECT_EQ(b->OuterRect(100, 80, 300, 200).Height(), 30 + 40);
    EXPECT_EQ(b->OuterRect(100, 80, 300, 200, false).Height(), 240);
}

// The zones of the side windows: which part of the frame a point at the cursor sizes.
TEST_F(SkinLayerBorder, HitZones)
{
    TFrameForm f = MakeLayered();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    struct TCase {
        TbsFormLayerWindow* W;
        TPoint P;
        TbsFormLayerBorderHit Hit;
    } cases[] = {
        {b->LeftBorder, {95, 150}, bsflhLeft},       {b->LeftBorder, {85, 150}, bsflhNone},
        {b->RightBorder, {405, 150}, bsflhRight},    {b->RightBorder, {415, 150}, bsflhNone},
        {b->TopBorder, {92, 72}, bsflhTopLeft},      {b->TopBorder, {200, 72}, bsflhTop},
        {b->TopBorder, {406, 72}, bsflhTopRight},    {b->TopBorder, {91, 78}, bsflhLeft},
        {b->TopBorder, {200, 78}, bsflhNone},        {b->BottomBorder, {92, 288}, bsflhBottomLeft},
        {b->BottomBorder, {200, 288}, bsflhBottom},  {b->BottomBorder, {408, 288}, bsflhBottomRight},
        {b->BottomBorder, {95, 281}, bsflhLeft},     {b->BottomBorder, {405, 281}, bsflhRight},
        {b->BottomBorder, {200, 295}, bsflhNone},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.P.X << "," << c.P.Y);
        H().MouseMove(c.P);
        Pump();
        EXPECT_EQ(c.W->HitTest(c.P.X - c.W->Left(), c.P.Y - c.W->Top()), c.Hit);
    }
    // A form that cannot be sized has no zones.
    f->SetBorderStyle(bsSingle);
    H().MouseMove(TPoint{95, 150});
    Pump();
    EXPECT_EQ(b->LeftBorder->HitTest(15, 70), bsflhNone);
}

// Dragging the right edge past the minimum width stops the form there; turning back grows it only once the
// cursor is in the edge's band again.
TEST_F(SkinLayerBorder, RightEdgeDragStopsAtTheMinimumAndResumesInTheBand)
{
    TFrameForm f = MakeLayered();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    const int minW = f.Frame->GetMinWidth();
    ASSERT_LT(minW, 250);
    H().MouseMove(TPoint{405, 150});
    H().MouseDown(mbiLeft, TPoint{405, 150});
    Pump();
    H().MouseMove(TPoint{355, 150});
    Pump();
    EXPECT_EQ(f->Width(), 250);
    EXPECT_EQ(Bounds(b->RightBorder).Left, 100 + 250);
    int x = 355;
    while (x > 100 + minW - 150) {
        x -= 25;
        H().MouseMove(TPoint{x, 150});
        Pump();
    }
    EXPECT_EQ(f->Width(), minW);
    EXPECT_EQ(f->Left(), 100);
    // Back to the right, short of the band (its start is 100 + minW + 10 - 6): no growth.
    x = 100 + minW;
    H().MouseMove(TPoint{x, 150});
    Pump();
    EXPECT_EQ(f->Width(), minW);
    // In the band (from 100 + minW + 4) the form grows by the cursor's moves again, the first one included.
    H().MouseMove(TPoint{100 + minW + 5, 150});
    Pump();
    H().MouseMove(TPoint{100 + minW + 25, 150});
    Pump();
    EXPECT_EQ(f->Width(), minW + 25);
    H().MouseUp(mbiLeft, TPoint{100 + minW + 25, 150});
    Pump();
    EXPECT_FALSE(f.Frame->FBorderLayerChangeSize);
    EXPECT_FALSE(b->RightBorder->FDown);
}

TEST_F(SkinLayerBorder, LeftAndTopDragsKeepTheOppositeEdges)
{
    TFrameForm f = MakeLayered();
    struct TCase {
        TPoint From, To;
        TRect Expected;
    } cases[] = {
        {{95, 150}, {75, 150}, {80, 80, 400, 280}},      // left outwards
        {{200, 72}, {200, 92}, {100, 100, 400, 280}},    // top inwards
        {{92, 72}, {82, 62}, {90, 70, 400, 280}},        // top-left outwards
        {{408, 288}, {428, 298}, {100, 80, 420, 290}},   // bottom-right outwards
    };
    for (const TCase& c : cases) {
        f->SetBounds(100, 80, 300, 200);
        Pump();
        H().MouseMove(c.From);
        H().MouseDown(mbiLeft, c.From);
        Pump();
        H().MouseMove(c.To);
        Pump();
        H().MouseUp(mbiLeft, c.To);
        Pump();
        EXPECT_EQ(f->BoundsRect(), c.Expected);
    }
}

TEST_F(SkinLayerBorder, WithoutHitTestNothingMovesOrSizes)
{
    TLayerSpec s;
    s.HitTestEnable = false;
    TFrameForm f = MakeLayered(s);
    for (TPoint p : {TPoint{405, 150}, TPoint{200, 72}}) {
        H().MouseMove(p);
        H().MouseDown(mbiLeft, p);
        Pump();
        H().MouseMove(TPoint{p.X + 30, p.Y + 30});
        Pump();
        H().MouseUp(mbiLeft, TPoint{p.X + 30, p.Y + 30});
        Pump();
        EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
    }
}

TEST_F(SkinLayerBorder, WithoutSizingRectangleClicksPassThrough)
{
    TLayerSpec s;
    s.BorderRect = TRect{0, 0, 0, 0};
    TFrameForm f = MakeLayered(s);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    EXPECT_EQ(b->LeftSize, 0);
    for (TbsFormLayerWindow* w : {b->LeftBorder, b->TopBorder, b->RightBorder, b->BottomBorder})
        EXPECT_TRUE(GetWindowLongPtr(w->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_NE(WindowFromPoint(TPoint{90, 150}), b->LeftBorder->Handle());
    // The frame's outer bounds are the form's own then.
    f.Frame->SetBounds(10, 20, 310, 210);
    EXPECT_EQ(f->BoundsRect(), (TRect{10, 20, 320, 230}));
}

// Full border: the caption objects ride in the top image and take the mouse there.
TEST_F(SkinLayerBorder, FullBorderCaptionDragAndDoubleClick)
{
    TLayerSpec s;
    s.FullBorder = true;
    TFrameForm f = MakeLayered(s, bsSingle);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    ASSERT_TRUE(b->FVisible);
    EXPECT_TRUE(f.Frame->FullBorderVisible());
    // The caption object spans the caption strip of the top image (its buttons are placed at its right).
    auto* caption = dynamic_cast<TbsSkinCaptionObject*>(Object(f.Frame, "caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->ObjectRect.Top, 12);
    EXPECT_EQ(caption->ObjectRect.Bottom, 20);
    const TPoint p{80 + caption->ObjectRect.Left + 4, 60 + 16};
    H().MouseMove(p);
    Pump();
    EXPECT_EQ(b->ActiveObject, f.Frame->GetIndex("caption"));
    // A caption drag moves the form and its border.
    H().MouseDown(mbiLeft, p);
    Pump();
    H().MouseMove(TPoint{p.X + 30, p.Y + 20});
    Pump();
    H().MouseUp(mbiLeft, TPoint{p.X + 30, p.Y + 20});
    Pump();
    EXPECT_EQ(f->Left(), 130);
    EXPECT_EQ(f->Top(), 100);
    EXPECT_EQ(Bounds(b->TopBorder).Left, 110);
    // A double click on the caption of a form that cannot be sized rolls it up, a second one down.
    const TPoint q{p.X + 30, p.Y + 20};
    H().MouseMove(q);
    Pump();
    H().DoubleClick(q);
    Pump();
    EXPECT_TRUE(f.Frame->RollUpState());
    H().MouseMove(q);
    Pump();
    H().DoubleClick(q);
    Pump();
    EXPECT_FALSE(f.Frame->RollUpState());
}

// A form freed while a drag step lets the application process its messages: the side window that drove
// the step touches nothing of it afterwards (the sanitizer watches).
TEST_F(SkinLayerBorder, AFormFreedInADragStepIsLeftAlone)
{
    TFrameForm f = MakeLayered();
    TForm* form = f.Form;
    form->OnResize = TNotifyEvent::FromCallable([form](TObject*) { form->Release(); });
    TComponentGuard guard(form);
    H().MouseMove(TPoint{405, 150});
    H().MouseDown(mbiLeft, TPoint{405, 150});
    Pump();
    H().MouseMove(TPoint{385, 150});
    Pump();
    EXPECT_FALSE(guard.Alive());
    H().MouseMove(TPoint{375, 150});
    H().MouseUp(mbiLeft, TPoint{375, 150});
    Pump();
    Owned.clear();
}

// A double click on the system-menu button of a full border closes the form, which frees itself.
TEST_F(SkinLayerBorder, ADoubleClickOnTheSystemButtonClosesTheForm)
{
    TLayerSpec s;
    s.FullBorder = true;
    TFrameForm f = MakeLayered(s, bsSingle);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    TbsActiveSkinObject* sys = Object(f.Frame, "sysmenubutton");
    ASSERT_TRUE(sys);
    f->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& A) { A = caFree; });
    TComponentGuard guard(f.Form);
    const TPoint p{b->TopBorder->Left() + (sys->ObjectRect.Left + sys->ObjectRect.Right) / 2,
                   b->TopBorder->Top() + (sys->ObjectRect.Top + sys->ObjectRect.Bottom) / 2};
    H().MouseMove(p);
    Pump();
    ASSERT_EQ(b->ActiveObject, f.Frame->GetIndex("sysmenubutton"));
    H().DoubleClick(p);
    Pump();
    Pump();
    EXPECT_FALSE(guard.Alive());
    Owned.clear();
}

// A caption drag with Magnetic on near the work area's left edge snaps the form's frame to the edge and
// keeps it there while the drag pulls back within the snap distance.
TEST_F(SkinLayerBorder, MagneticCaptionDragSnapsToTheWorkAreaEdge)
{
    TLayerSpec s;
    s.FullBorder = true;
    TFrameForm f = MakeLayered(s, bsSingle);
    f.Frame->SetMagnetic(true);
    f.Frame->SetMagneticSize(10);
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    f->SetBounds(30, 80, 300, 200);
    Pump();
    const TRect cap = Object(f.Frame, "caption")->ObjectRect;
    TPoint p{b->TopBorder->Left() + cap.Left + 4, b->TopBorder->Top() + 16};
    H().MouseMove(p);
    Pump();
    H().MouseDown(mbiLeft, p);
    Pump();
    // 14 to the left: the sizing border's outer edge (the form's left - 10) comes within 10 of x = 0.
    for (int dx : {-7, -7}) {
        p.X += dx;
        H().MouseMove(p);
        Pump();
    }
    EXPECT_EQ(f->Left(), 10);
    // Pulling back by 4 stays snapped.
    p.X += 4;
    H().MouseMove(p);
    Pump();
    EXPECT_EQ(f->Left(), 10);
    H().MouseUp(mbiLeft, p);
    Pump();
}

}   // namespace
