// The frame's geometry for the form's size, the objects' places, the window region from the mask and the
// hit test.
#include <tuple>
#include <utility>

#include "FrameTestSupport.h"

using SkinFormGeometry = TFrameFixture;
using SkinFormHitTest = TFrameFixture;

TEST_F(SkinFormGeometry, PointsAndAreasFollowTheSize)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    TbsSkinForm* s = f.Frame;
    EXPECT_EQ(s->NewClRect, (TRect{5, 25, 295, 195}));
    EXPECT_EQ(s->NewRTPoint, (TPoint{280, 25}));
    EXPECT_EQ(s->NewLBPoint, (TPoint{20, 190}));
    EXPECT_EQ(s->NewRBPoint, (TPoint{280, 190}));
    EXPECT_EQ(s->NewCaptionRect, (TRect{8, 3, 292, 21}));
    EXPECT_EQ(s->NewHitTestRBPoint, (TPoint{292, 192}));
    EXPECT_EQ(s->NewMaskRectArea, (TRect{5, 25, 295, 195}));
    // At the picture's own size every point is the skin's.
    f->SetBounds(f->Left(), f->Top(), 100, 60);
    EXPECT_EQ(s->NewClRect, probe::ClRect);
    EXPECT_EQ(s->NewRBPoint, (TPoint{80, 50}));
}

TEST_F(SkinFormGeometry, MapSkinRectMovesARectangleByTheCornerItLiesIn)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);   // dx 200, dy 140
    const struct {
        TRect In, Out;
    } cases[] = {
        {{2, 2, 10, 10}, {2, 2, 10, 10}},             // top-left corner
        {{85, 2, 95, 10}, {285, 2, 295, 10}},         // top-right corner
        {{2, 52, 10, 58}, {2, 192, 10, 198}},         // bottom-left corner
        {{85, 52, 95, 58}, {285, 192, 295, 198}},     // bottom-right corner
        {{8, 3, 92, 21}, {8, 3, 292, 21}},            // along the top
        {{2, 2, 90, 55}, {2, 2, 290, 195}},           // both ways
        {{2, 52, 90, 58}, {2, 192, 290, 198}},        // along the bottom
        {{2, 2, 10, 55}, {2, 2, 10, 195}},            // along the left
        {{85, 2, 95, 55}, {285, 2, 295, 195}},        // along the right
        {{85, 2, 100, 10}, {85, 2, 100, 10}},         // ends on the picture's edge: no zone
        {{30, 30, 40, 40}, {30, 30, 40, 40}},         // the middle
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.Frame->MapSkinRect(c.In), c.Out) << c.In.Left << "," << c.In.Top;
}

TEST_F(SkinFormGeometry, CaptionButtonsLineUpFromTheCaptionsEdges)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto rect = [&](const char* n) { return Object(f.Frame, n)->ObjectRect; };
    EXPECT_EQ(rect("closebutton"), (TRect{276, 3, 292, 19}));
    EXPECT_EQ(rect("maxbutton"), (TRect{258, 3, 274, 19}));
    EXPECT_EQ(rect("minbutton"), (TRect{240, 3, 256, 19}));
    EXPECT_EQ(rect("rollupbutton"), (TRect{222, 3, 238, 19}));
    // The system-menu button is centred in the caption height; the caption runs between the buttons.
    EXPECT_EQ(rect("sysmenubutton"), (TRect{8, 4, 24, 20}));
    EXPECT_EQ(rect("caption"), (TRect{24, 3, 222, 21}));
    // Fewer icons: the row closes up and the caption widens; without the system-menu button the caption
    // keeps its mapped left edge.
    f.Frame->SetBorderIcons(biMinimize);
    f->SetWidth(301);
    f->SetWidth(300);
    EXPECT_EQ(rect("minbutton"), (TRect{258, 3, 274, 19}));
    EXPECT_EQ(rect("caption"), (TRect{8, 3, 258, 21}));
    // Buttons in the left.
    TFrameForm g = Make(ProbeSkin("", true), 300, 200);
    g.Frame->SkinData()->CapButtonsInLeft = true;
    g->SetWidth(301);
    EXPECT_EQ(Object(g.Frame, "closebutton")->ObjectRect, (TRect{8, 3, 24, 19}));
    EXPECT_EQ(Object(g.Frame, "maxbutton")->ObjectRect, (TRect{26, 3, 42, 19}));
    EXPECT_EQ(Object(g.Frame, "sysmenubutton")->ObjectRect, (TRect{80, 3, 96, 19}));
    EXPECT_EQ(Object(g.Frame, "caption")->ObjectRect.Left, 100);
}

TEST_F(SkinFormGeometry, TheRegionIsTheMasksShapeAtEverySize)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    // Back and forth: a shape cut before comes back for its size only.
    for (int w : {300, 301, 250, 301, 300, 250}) {
        f->SetWidth(w);
        Pump();
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetWindowRgn(f->Handle(), r), COMPLEXREGION);
        TRect box;
        GetRgnBox(r, &box);
        EXPECT_EQ(box, (TRect{0, 0, w, 200}));
        EXPECT_FALSE(PtInRegion(r, 0, 0));   // the cut corner
        EXPECT_FALSE(PtInRegion(r, 2, 2));
        EXPECT_TRUE(PtInRegion(r, 3, 0));
        EXPECT_TRUE(PtInRegion(r, w - 1, 0));
        EXPECT_TRUE(PtInRegion(r, 150, 100));
        DeleteObject(r);
    }
    // Without a mask, and without a skin, the region is the window's rectangle.
    TFrameForm g = Make(ProbeSkin("", false), 300, 200);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(g->Handle(), r), ERROR);
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    DeleteObject(r);
}

// A shape cut from one skin's mask is never given back for another's, even at a size cut before.
TEST_F(SkinFormGeometry, TheRegionFollowsANewMaskAtSizesCutBefore)
{
    TbsSkinData* a = ProbeSkin();
    TbsSkinData* b = ProbeSkin();   // the same frame; its mask cuts the top-right corner instead
    for (int y = 0; y < probe::H; ++y)
        for (int x = 0; x < probe::W; ++x)
            b->FMask->Canvas()->SetPixels(x, y, (x >= probe::W - 3 && y < 3) ? clWhite : clBlack);
    TFrameForm f = Make(a, 300, 200);
    auto cut = [&](int X, int Y) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(f->Handle(), r);
        const bool out = !PtInRegion(r, X, Y);
        DeleteObject(r);
        return out;
    };
    struct {
        TbsSkinData* Skin;
        bool LeftCut;
    } steps[] = {{a, true}, {b, false}, {a, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.LeftCut ? "left corner" : "right corner");
        f.Frame->SetSkinData(s.Skin);
        for (int i = 0; i < 2; ++i) {
            const int w = f->Width();
            EXPECT_EQ(cut(0, 0), s.LeftCut);
            EXPECT_EQ(cut(w - 1, 0), !s.LeftCut);
            f->SetWidth(w + 1);
            f->SetWidth(w);
        }
    }
}

// A hidden form's shape is cut only when it is needed; it is then the shape a shown form has at that size,
// for the hit test as for the region. A skin loaded meanwhile leaves the old skin's shape until the form
// takes the new one.
TEST_F(SkinFormGeometry, AHiddenFormsShapeIsCutForItsSizeWhenNeeded)
{
    TbsSkinData* skin = ProbeSkin();
    TFrameForm shown = Make(skin, 300, 200, bsSizeable);
    TFrameForm hidden = Make(skin, 300, 200, bsSizeable, biSystemMenu | biMinimize | biMaximize | biRollUp, false);
    auto region = [](TForm* F) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        EXPECT_NE(GetWindowRgn(F->Handle(), r), ERROR);
        return r;
    };
    for (int w : {301, 250, 300, 260}) {
        SCOPED_TRACE(w);
        shown->SetWidth(w);
        for (int h : {190, 200})   // sizes nobody sees
            hidden->SetBounds(hidden->Left(), hidden->Top(), w + 7, h);
        hidden->SetWidth(w);
        for (TPoint p : {TPoint{1, 4}, TPoint{3, 3}, TPoint{w - 2, 4}, TPoint{w - 2, 100}, TPoint{1, 196}})
            EXPECT_EQ(hidden.Frame->SkinHitTest(p), shown.Frame->SkinHitTest(p)) << p.X << "," << p.Y;
        HRGN a = region(shown.Form), b = region(hidden.Form);
        EXPECT_TRUE(EqualRgn(a, b));
        DeleteObject(a);
        DeleteObject(b);
    }
    hidden->SetWidth(280);
    bool cornerCut = false;
    skin->OnLoadData = TNotifyEvent::FromCallable([&](TObject*) {
        HRGN r = region(hidden.Form);
        cornerCut = !PtInRegion(r, 0, 0) && PtInRegion(r, 279, 0);
        DeleteObject(r);
    });
    skin->LoadFromFile(WriteProbeSkin("", false));
    EXPECT_TRUE(cornerCut);
    HRGN r = region(hidden.Form);
    EXPECT_TRUE(PtInRegion(r, 0, 0));   // the new skin has no mask
    DeleteObject(r);
    skin->OnLoadData = nullptr;
}

TEST_F(SkinFormGeometry, RefreshFormSizeComesBackToTheSameWidth)
{
    TFrameForm f = Make(ProbeSkin(), 100, 200);   // at its minimum width
    int sizes = 0;
    auto old = f.Frame->OldWindowProc;
    f.Frame->OldWindowProc = TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_SIZE)
            ++sizes;
        old(m);
    });
    f.Frame->RefreshFormSize();
    EXPECT_EQ(f->Width(), 100);
    EXPECT_EQ(sizes, 2);
    f.Frame->OldWindowProc = old;
}

// ---------------------------------------------------------------------------------------------------------

TEST_F(SkinFormHitTest, SkinnedSizeableFrame)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    const struct {
        int X, Y, Code;
    } cases[] = {
        {150, 100, HTCLIENT},
        {100, 10, HTCAPTION},
        {1, 100, HTLEFT},        // the probe (1 - 3) leaves the window
        {4, 100, 19},            // the probes stay inside: frame without function
        {298, 100, HTRIGHT},
        {150, 1, HTTOP},
        {150, 198, HTBOTTOM},
        {1, 4, HTTOPLEFT},
        {3, 3, 19},              // in a corner zone but far from the shape's edge
        {298, 4, HTTOPRIGHT},
        {1, 196, HTBOTTOMLEFT},
        {298, 196, HTBOTTOMRIGHT},
        {284, 10, 19},           // over the close button
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hit(f.Form, c.X, c.Y), c.Code) << c.X << "," << c.Y;
    // Far outside, at the limits of the point's 16-bit halves: answered from the geometry, nothing read
    // outside the mask strips.
    EXPECT_EQ(Hit(f.Form, -32768 - f->Left(), 100), 19);
    EXPECT_EQ(f.Frame->SkinHitTest(TPoint{-32768, 100}), 19);
    EXPECT_EQ(f.Frame->SkinHitTest(TPoint{32767, 32767}), HTBOTTOMRIGHT);
}

TEST_F(SkinFormHitTest, AFrameThatCannotBeSizedOffersNoSizingZones)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSingle);
    EXPECT_EQ(Hit(f.Form, 1, 100), 19);
    EXPECT_EQ(Hit(f.Form, 3, 3), 19);
    EXPECT_EQ(Hit(f.Form, 100, 10), HTCAPTION);
    f.Frame->SetAlwaysResize(true);
    EXPECT_EQ(Hit(f.Form, 1, 100), HTLEFT);
}

TEST_F(SkinFormHitTest, RolledUpEveryPointIsCaptionOrFrame)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    f.Frame->SetRollUpState(true);
    EXPECT_EQ(f->Height(), 30);
    EXPECT_EQ(Hit(f.Form, 1, 15), 19);
    EXPECT_EQ(Hit(f.Form, 100, 10), HTCAPTION);
    EXPECT_EQ(Hit(f.Form, 150, 28), 19);
}

TEST_F(SkinFormHitTest, AHoveredObjectKeepsTheMouse)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    f.Frame->MouseTimer->SetEnabled(false);
    // The hit test over an object starts the tracking: the object is hovered.
    EXPECT_EQ(Hit(f.Form, 284, 10), 19);
    EXPECT_EQ(f.Frame->ActiveObject, f.Frame->GetIndex("closebutton"));
    EXPECT_TRUE(f.Frame->MouseTimer->Enabled());
    // While hovered, a border point outside the client answers 19 too.
    EXPECT_EQ(Hit(f.Form, 1, 100), 19);
    EXPECT_EQ(Hit(f.Form, 150, 100), HTCLIENT);
}

TEST_F(SkinFormHitTest, PointsOutsideTheMaskStripsAreNotInTheShape)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    TbsSkinForm* s = f.Frame;
    EXPECT_TRUE(s->PointInFrameShape(TPoint{150, 100}));
    EXPECT_FALSE(s->PointInFrameShape(TPoint{1, 1}));   // the cut corner
    EXPECT_TRUE(s->PointInFrameShape(TPoint{3, 1}));
    for (TPoint q : {TPoint{-1, 0}, TPoint{-5, 100}, TPoint{300, 10}, TPoint{10, 200}, TPoint{400, 400},
                     TPoint{-32768, -32768}, TPoint{32767, 32767}})
        EXPECT_FALSE(s->PointInFrameShape(q)) << q.X << "," << q.Y;
}

TEST_F(SkinFormHitTest, BuiltInFrame)
{
    TFrameForm f = Make(nullptr, 300, 200, bsSizeable);
    const struct {
        int X, Y, Code;
    } cases[] = {{2, 2, HTTOPLEFT},         {2, 3, HTLEFT},       {298, 2, HTTOPRIGHT}, {2, 198, HTBOTTOMLEFT},
                 {298, 198, HTBOTTOMRIGHT}, {150, 2, HTTOP},      {150, 198, HTBOTTOM}, {298, 100, HTRIGHT},
                 {100, 10, HTCAPTION},      {150, 100, HTCLIENT}, {100, 20, 19},        {288, 10, 19}};
    for (const auto& c : cases)
        EXPECT_EQ(Hit(f.Form, c.X, c.Y), c.Code) << c.X << "," << c.Y;
    TFrameForm g = Make(nullptr, 300, 200, bsSingle);
    EXPECT_EQ(Hit(g.Form, 2, 2), 19);
    EXPECT_EQ(Hit(g.Form, 100, 10), HTCAPTION);
}

TEST_F(SkinFormGeometry, TheShapeReadFromTheMaskIsTheShapeOfTheComposedStrips)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    TbsSkinForm* s = f.Frame;
    TbsSkinData* sd = s->SkinData();
    for (const auto& [w, h] : {std::pair{300, 200}, {301, 257}, {250, 180}, {517, 333}}) {
        f->SetBounds(f->Left(), f->Top(), w, h);
        Pump();
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetWindowRgn(f->Handle(), shape), COMPLEXREGION);
        ASSERT_TRUE(s->FShapePlan) << "the probe mask's strips are plain copies: the shape is read from the mask";
        // The strips composed from the 32-bit mask, as a shape was cut from them.
        TBitmap mask32, top, left, right, bottom;
        ComposeSkinFrameTiled(sd->LTPoint, sd->RTPoint, sd->LBPoint, sd->RBPoint, sd->MaskRectArea, s->NewLTPoint,
                              s->NewRTPoint, s->NewLBPoint, s->NewRBPoint, s->NewMaskRectArea,
                              MaskAs32Bit(sd->FMask, mask32), &top, &left, &right, &bottom, w, h);
        const TRect a = s->NewMaskRectArea;
        HRGN composed = CreateRectRgn(a.Left, a.Top, a.Right, a.Bottom);
        for (const auto& [strip, x, y] : {std::tuple{&top, 0, 0}, {&bottom, 0, a.Bottom}, {&left, 0, a.Top},
                                          {&right, a.Right, a.Top}}) {
            std::vector<uint8_t> d;
            if (strip->Empty() || !BuildMaskRegionData(strip, x, y, d))
                continue;
            HRGN part = ExtCreateRegion(nullptr, DWORD(d.size()), reinterpret_cast<const RGNDATA*>(d.data()));
            CombineRgn(composed, composed, part, RGN_OR);
            DeleteObject(part);
        }
        EXPECT_TRUE(EqualRgn(shape, composed)) << w << "x" << h;
        DeleteObject(shape);
        DeleteObject(composed);
        // The hit test reads the same pixels the composed strips hold.
        auto black = [](TBitmap& B, int X, int Y) {
            return X >= 0 && Y >= 0 && X < B.Width() && Y < B.Height() &&
                   (reinterpret_cast<const uint32_t*>(B.ScanLine(Y))[X] & 0xFFFFFF) == 0;
        };
        for (int y = -2; y <= h + 1; ++y)
            for (int x = -2; x <= w + 1; ++x) {
                const bool in = x >= a.Left && y >= a.Top && x < a.Right && y < a.Bottom;
                const bool expected = in || (y <= a.Top      ? black(top, x, y)
                                             : y >= a.Bottom ? black(bottom, x, y - a.Bottom)
                                             : x <= a.Left   ? black(left, x, y - a.Top)
                                                             : black(right, x - a.Right, y - a.Top));
                ASSERT_EQ(s->PointInFrameShape(TPoint{x, y}), expected) << x << "," << y << " at " << w << "x" << h;
            }
    }
}
