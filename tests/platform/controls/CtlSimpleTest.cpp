// The simple standard controls: label, bevel, splitter, panel, image, check box and progress bar; and
// what every control shares (the context popup, WM_SETFONT).
#include "CtlTestSupport.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

using CtlLabel = TStdFixture;
using CtlBevel = TStdFixture;
using CtlSplitter = TStdFixture;
using CtlPanel = TStdFixture;
using CtlImage = TStdFixture;
using CtlCheckBox = TStdFixture;
using CtlProgressBar = TStdFixture;
using CtlShared = TStdFixture;

TEST_F(CtlLabel, AutoSizeFollowsTheTextButNotWhileLoading)
{
    // Each narrow character of the test font is 7 wide and a line is 13 high, so an expected width
    // is 7 times the characters shown: "abc" gives 21, and "a&&b" gives 21 or, with both
    // ampersands shown, 28.
    auto* l = Make<TLabel>(Form, Bounds(100, 10, 50, 50));
    l->SetCaption("abc");
    EXPECT_EQ(l->BoundsRect(), Bounds(100, 10, 21, 13));
    l->SetCaption("");
    EXPECT_EQ(l->Width(), 7) << "an empty caption measures as one space";
    l->SetCaption("a&&b");
    EXPECT_EQ(l->Width(), 21) << "&& is one ampersand";
    l->SetShowAccelChar(false);
    EXPECT_EQ(l->Width(), 28);
    // A right-aligned label keeps its right edge.
    l->SetAlignment(taRightJustify);
    l->SetCaption("abcdef");
    // The label was 28 wide at x 100, so its right edge is 128. Six characters need 42, and 128 -
    // 42 = 86.
    EXPECT_EQ(l->BoundsRect(), Bounds(100 - 14, 10, 42, 13));
    // Loading defers the size to the end of the scope.
    TLabel* late = nullptr;
    {
        // Until End the label keeps the 5 x 5 it was given, whatever its caption; the fit to 2 x 7
        // = 14 comes once the scope has ended.
        TLoadingScope scope(Form);
        late = new TLabel(Form);
        late->SetParent(Form);
        late->SetBounds(0, 100, 5, 5);
        late->SetCaption("xy");
        EXPECT_EQ(late->Width(), 5);
        scope.End();
    }
    EXPECT_EQ(late->BoundsRect(), Bounds(0, 100, 14, 13));
    // With AutoSize off the bounds stay.
    late->SetAutoSize(false);
    late->SetCaption("longer text");
    // A fit would have made the eleven characters 77 wide.
    EXPECT_EQ(late->Width(), 14);
}

// Counts the caption's measurements.
class TCountingLabel : public TLabel {
public:
    using TLabel::TLabel;
    // Both measuring and drawing come through here. DT_CALCRECT asks for the size without drawing,
    // so that flag alone is counted, and the call is passed on because the label needs the
    // rectangle it yields.
    void DoDrawText(TRect& Rect, UINT Flags) override
    {
        if (Flags & DT_CALCRECT)
            ++Measures;
        TLabel::DoDrawText(Rect, Flags);
    }
    int Measures = 0;
};

// Sets a label's properties while loading, as a form's stream would, and checks that the one
// deferred fit gives the right bounds. The counter shows that no property set on the way measured
// the text.
TEST_F(CtlLabel, LoadingMeasuresTheCaptionOnceAndPlacesItAsAFitWould)
{
    struct TCase {
        const char* Name;
        TAlignment Alignment;
        bool OwnFont, WordWrap, AutoSize;
        // The label starts at x 10, 50 wide, so its right edge is 60. Keeping that edge with a
        // width of 14 puts it at 60 - 14 = 46; the cases with a font of their own keep x 10.
        TRect Expected;
        int Measures;   // -1: as many as the fits asked for
    } cases[] = {
        {"left, parent's font", taLeftJustify, false, false, true, Bounds(10, 100, 14, 13), 1},
        {"right, parent's font: the right edge stays", taRightJustify, false, false, true, Bounds(46, 100, 14, 13), 1},
        {"right, own font: sized at its left", taRightJustify, true, false, true, Bounds(10, 100, 14, 13), 1},
        {"centred, own font", taCenter, true, false, true, Bounds(10, 100, 14, 13), 1},
        {"wrapped", taLeftJustify, false, true, true, Bounds(10, 100, 14, 13), -1},
        {"no auto-size", taRightJustify, false, false, false, Bounds(10, 100, 50, 50), 0},
    };
    for (const TCase& c : cases) {
        TCountingLabel* l = nullptr;
        {
            TLoadingScope scope(Form);
            l = new TCountingLabel(Form);
            l->SetParent(Form);
            l->SetBounds(10, 100, 50, 50);
            l->SetAutoSize(c.AutoSize);
            l->SetAlignment(c.Alignment);
            l->SetWordWrap(c.WordWrap);
            // The form's font is copied first, so the text measures the same as in the other
            // cases. The new colour makes the font the label's own, which the ParentFont check
            // after the scope confirms.
            if (c.OwnFont) {
                l->Font()->Assign(Form->Font());
                l->Font()->SetColor(clRed);
            }
            l->SetCaption("xy");
            EXPECT_EQ(l->Measures, 0) << c.Name;
            scope.End();
        }
        EXPECT_EQ(l->ParentFont(), !c.OwnFont) << c.Name;
        EXPECT_EQ(l->BoundsRect(), c.Expected) << c.Name;
        if (c.Measures >= 0) {
            EXPECT_EQ(l->Measures, c.Measures) << c.Name;
        }
        // Later changes fit it as always.
        l->Measures = 0;
        // Outside loading one caption change costs one measurement, and four characters give 4 x 7
        // = 28.
        l->SetCaption("wxyz");
        if (c.AutoSize && !c.WordWrap) {
            EXPECT_EQ(l->Width(), 28) << c.Name;
            EXPECT_EQ(l->Measures, 1) << c.Name;
        }
        l->Free();
    }
}

TEST_F(CtlLabel, DisabledTextIsDrawnTwiceAndLayoutPlacesTheText)
{
    auto* l = Make<TLabel>(Form, Bounds(0, 0, 40, 40));
    // Off before the caption is set, or the label would shrink to its text and leave no room for
    // the layouts to move it in.
    l->SetAutoSize(false);
    l->SetCaption("a");
    Pump();
    // The test font's glyph is a box from x 1 to 5 and y 1 to 10 of its cell.
    EXPECT_EQ(Pixel(1, 1), 0x000000u);
    // One pixel right of the glyph box. It shows the background while the label is enabled and is
    // reached by the shifted highlight copy once it is disabled.
    EXPECT_EQ(Pixel(6, 6), Rgb(clBtnFace));
    l->SetEnabled(false);
    Pump();
    EXPECT_EQ(Pixel(1, 1), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(6, 6), Rgb(clBtnHighlight)) << "the highlight copy one pixel down and right";
    l->SetEnabled(true);
    l->SetLayout(tlBottom);
    Pump();
    EXPECT_EQ(Pixel(1, 1), Rgb(clBtnFace));
    // The 13-high cell starts at 40 - 13 = 27 and the glyph one pixel lower, at 28.
    EXPECT_EQ(Pixel(1, 28), 0x000000u);
    l->SetLayout(tlCenter);
    Pump();
    // Centred, the cell starts at (40 - 13) / 2 = 13, so the glyph begins at 14 and row 13 is
    // still background.
    EXPECT_EQ(Pixel(1, 14), 0x000000u);
    EXPECT_EQ(Pixel(1, 13), Rgb(clBtnFace));
}

TEST_F(CtlLabel, AcceleratorFocusesTheFocusControl)
{
    auto* b1 = Make<TButton>(Form, Bounds(0, 50, 75, 25));
    auto* b2 = Make<TButton>(Form, Bounds(100, 50, 75, 25));
    auto* l = Make<TLabel>(Form, Bounds(0, 0, 40, 13));
    l->SetCaption("&Name");
    l->SetFocusControl(b2);
    // Focus starts on the other button, so the second one can have it afterwards only through the
    // label's accelerator.
    b1->SetFocus();
    Pump();
    H().Key('N', false, false, true);
    Pump();
    EXPECT_TRUE(b2->Focused());
    b2->Free();
    // The label must drop its pointer when the control it refers to is freed, or the next
    // accelerator would use a dead object.
    EXPECT_EQ(l->FocusControl(), nullptr);
}

TEST_F(CtlBevel, ShapesAndStylesPaintTheirEdges)
{
    struct TCase {
        TBevelShape Shape;
        TBevelStyle Style;
        // One pixel of each edge colour and one just beside or inside the edges. The bottom line
        // takes rows 8 and 9 of the ten, so row 7 must stay untouched. Lowered lines have the
        // shadow first, while the raised left line has the highlight at x 0 and the shadow at x 1.
        TPoint Shadow, Highlight, Untouched;
    } cases[] = {
        {bsBox, bsLowered, {0, 9}, {9, 0}, {5, 5}},
        {bsBox, bsRaised, {9, 9}, {0, 0}, {5, 5}},
        {bsFrame, bsLowered, {0, 0}, {1, 1}, {5, 5}},
        {bsTopLine, bsLowered, {4, 0}, {4, 1}, {4, 2}},
        {bsBottomLine, bsLowered, {4, 8}, {4, 9}, {4, 7}},
        {bsLeftLine, bsRaised, {1, 4}, {0, 4}, {2, 4}},
        {bsRightLine, bsLowered, {8, 4}, {9, 4}, {7, 4}},
    };
    for (const auto& c : cases) {
        auto* b = Make<TBevel>(Form, Bounds(0, 0, 10, 10));
        b->SetShape(c.Shape);
        b->SetStyle(c.Style);
        Pump();
        EXPECT_EQ(Pixel(c.Shadow.X, c.Shadow.Y), Rgb(clBtnShadow)) << int(c.Shape) << " " << int(c.Style);
        EXPECT_EQ(Pixel(c.Highlight.X, c.Highlight.Y), Rgb(clBtnHighlight)) << int(c.Shape) << " " << int(c.Style);
        EXPECT_EQ(Pixel(c.Untouched.X, c.Untouched.Y), Rgb(clBtnFace)) << int(c.Shape) << " " << int(c.Style);
        b->Free();
        // Lets the form repaint the freed bevel's place, as the next case uses the same pixels.
        Pump();
    }
}

// Lays out a 100-wide panel at the left, the 3-wide splitter beside it and a panel that fills the
// rest of the 400-wide form. Tests drag the splitter with simulated mouse input and read the
// result from the left panel's width, while Moved counts the OnMoved events.
class CtlSplitterDrag : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Side = Make<TPanel>(Form, Bounds(0, 0, 100, 300));
        Side->SetAlign(alLeft);
        // Placed at the right edge of the side panel, the panel its drags resize.
        Split = Make<TSplitter>(Form, Bounds(100, 0, 3, 300));
        Split->OnMoved = TNotifyEvent::FromCallable([this](TObject*) { ++Moved; });
        Rest = Make<TPanel>(Form, Bounds(200, 0, 10, 10));
        Rest->SetAlign(alClient);
        Pump();
    }
    // A press on the splitter, a move by dx and (unless told otherwise) the release.
    void Drag(int dx, bool release = true)
    {
        // Read afresh for each drag, since an earlier one may have moved the splitter. The press
        // lands on the middle of its three pixels.
        const int x = Split->Left() + 1;
        H().MouseDown(mbiLeft, TPoint{x, 50});
        H().MouseMove(TPoint{x + dx, 50});
        if (release)
            H().MouseUp(mbiLeft, TPoint{x + dx, 50});
        Pump();
    }
    TPanel* Side = nullptr;
    TSplitter* Split = nullptr;
    TPanel* Rest = nullptr;
    int Moved = 0;
};

TEST_F(CtlSplitterDrag, UpdateStyleResizesLiveAndLineStyleAtTheRelease)
{
    EXPECT_EQ(Split->Cursor(), crHSplit);
    Split->SetResizeStyle(rsUpdate);
    // The button stays down, so the width checked next can only come from the move itself.
    Drag(30, false);
    EXPECT_EQ(Side->Width(), 130) << "live";
    EXPECT_EQ(Split->Left(), 130);
    // The release is at the point the move reached, 101 + 30 = 131, so it must change nothing more
    // and just fire OnMoved.
    H().MouseUp(mbiLeft, TPoint{131, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 130);
    EXPECT_EQ(Rest->Left(), 133);
    EXPECT_EQ(Moved, 1);
    Split->SetResizeStyle(rsLine);
    H().MouseDown(mbiLeft, TPoint{131, 50});
    H().MouseMove(TPoint{111, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 130) << "only a track line while dragging";
    // The pointer went 20 to the left, so the line covers 110 to 112 where the splitter would
    // land. Inverting a colour is subtracting it from white.
    EXPECT_EQ(Pixel(111, 20), 0xFFFFFFu - Rgb(clBtnFace)) << "the inverted track line";
    H().MouseUp(mbiLeft, TPoint{111, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 110);
    EXPECT_EQ(Pixel(131, 20), Rgb(clBtnFace)) << "the line is gone";
    EXPECT_EQ(Moved, 2);
    // The mouse capture taken for the drag must be given back, or later input would still go to
    // the splitter.
    EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(CtlSplitterDrag, EscapeCancelsAndSizesAreClampedOrSnapped)
{
    Split->SetResizeStyle(rsUpdate);
    Drag(40, false);
    EXPECT_EQ(Side->Width(), 140);
    // Sent with the button still down. The release that follows must neither resize the panel
    // again nor fire OnMoved.
    H().Key(VK_ESCAPE);
    H().MouseUp(mbiLeft, TPoint{141, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 100);
    EXPECT_EQ(Moved, 0);
    EXPECT_FALSE(Split->Dragging());
    // Below MinSize (30): clamped; below half of it: snapped shut.
    Drag(-80);
    // 100 - 80 = 20 is under MinSize but not under its half, 15, so the width is raised to 30.
    EXPECT_EQ(Side->Width(), 30);
    Drag(-10);
    EXPECT_EQ(Side->Width(), 30) << "20 is at least half of MinSize";
    // 30 - 20 = 10 is under 15, so the panel closes completely instead of stopping at 30.
    Drag(-20);
    EXPECT_EQ(Side->Width(), 0);
    // The other side leaves MinSize to the rest: 400 - 30 - 3.
    H().MouseDown(mbiLeft, TPoint{1, 50});
    // The panel is shut and the splitter is at x 0. The pointer asks for a width of 499, more than
    // the form has.
    H().MouseMove(TPoint{500, 50});
    H().MouseUp(mbiLeft, TPoint{500, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 367);
    // OnCanResize may refuse.
    Split->OnCanResize = TCanResizeEvent::FromCallable([](TObject*, int& size, bool& accept) { accept = size < 300; });
    H().MouseDown(mbiLeft, TPoint{368, 50});
    // The press was at 368 with the splitter at 367. Moving 168 to the left asks for 367 - 168 =
    // 199, which the handler accepts because it is under 300.
    H().MouseMove(TPoint{200, 50});
    H().MouseUp(mbiLeft, TPoint{200, 50});
    Pump();
    EXPECT_EQ(Side->Width(), 199);
}

TEST_F(CtlPanel, BevelsNarrowTheClientAreaAndPaintTheirEdges)
{
    auto* p = Make<TPanel>(Form, Bounds(10, 10, 100, 60));
    p->SetBevelWidth(2);
    p->SetBorderWidth(3);
    p->SetBevelInner(bvLowered);
    auto* inner = Make<TPanel>(p, Bounds(0, 0, 5, 5));
    inner->SetAlign(alClient);
    // Outer bevel 2, border 3 and inner bevel 2 take 7 from each side: 100 - 7 = 93 and 60 - 7 =
    // 53.
    EXPECT_EQ(inner->BoundsRect(), Rect(7, 7, 93, 53));
    p->SetCaption("x");
    Pump();
    EXPECT_EQ(Pixel(10, 10), Rgb(clBtnHighlight));
    EXPECT_EQ(Pixel(109, 69), Rgb(clBtnShadow));
    // Counted from the panel's corner at 10, the outer bevel takes 10 and 11, the border 12 to 14
    // and the inner bevel 15 and 16, so this pixel also shows that the border lies between the
    // bevels.
    EXPECT_EQ(Pixel(16, 16), Rgb(clBtnShadow)) << "the lowered inner bevel";
    p->SetBevelOuter(bvNone);
    p->SetBevelInner(bvNone);
    // With both bevels gone, just the border of 3 is left on each side.
    EXPECT_EQ(inner->BoundsRect(), Rect(3, 3, 97, 57));
}

TEST_F(CtlImage, PicturePlacement)
{
    auto* img = Make<TImage>(Form, Bounds(0, 0, 40, 40));
    img->Picture()->Bitmap()->SetSize(10, 20);
    struct TCase {
        bool Stretch, Center, Proportional;
        // For the 10 x 20 picture in 40 x 40, centring gives (40 - 10) / 2 = 15 and (40 - 20) / 2
        // = 10. In proportion it can grow by the smaller of 4 and 2, to 20 x 40, which centred
        // starts at x 10.
        TRect Dest;
    } cases[] = {
        {false, false, false, Rect(0, 0, 10, 20)},
        {false, true, false, Rect(15, 10, 25, 30)},
        {true, false, false, Rect(0, 0, 40, 40)},
        {true, false, true, Rect(0, 0, 20, 40)},
        {true, true, true, Rect(10, 0, 30, 40)},
        {false, false, true, Rect(0, 0, 10, 20)},
    };
    for (const auto& c : cases) {
        img->SetStretch(c.Stretch);
        img->SetCenter(c.Center);
        img->SetProportional(c.Proportional);
        EXPECT_EQ(img->DestRect(), c.Dest) << c.Stretch << c.Center << c.Proportional;
    }
    // Proportional alone only shrinks a picture larger than the control.
    img->SetStretch(false);
    img->SetCenter(false);
    img->Picture()->Bitmap()->SetSize(80, 20);
    // Proportional is still on from the last case: 80 has to fit into 40, so both sides are
    // halved.
    EXPECT_EQ(img->DestRect(), Rect(0, 0, 40, 10));
    img->SetAutoSize(true);
    // AutoSize takes the picture's own size, not the reduced 40 x 10.
    EXPECT_EQ(img->BoundsRect(), Rect(0, 0, 80, 20));
}

TEST_F(CtlCheckBox, ClicksSpaceAndCodeToggleAndFireOnClick)
{
    auto* cb = Make<TCheckBox>(Form, Bounds(10, 10, 100, 17));
    int clicks = 0;
    cb->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    H().Click(TPoint{15, 15});
    Pump();
    EXPECT_TRUE(cb->Checked());
    EXPECT_TRUE(cb->Focused());
    H().Key(VK_SPACE);
    Pump();
    EXPECT_FALSE(cb->Checked());
    EXPECT_EQ(clicks, 2);
    cb->SetChecked(true);
    cb->SetChecked(true);
    // Setting the state from code fires OnClick like a click does, but the second call finds the
    // box already checked.
    EXPECT_EQ(clicks, 3) << "only a real change";
    // The grayed state joins the cycle with AllowGrayed: unchecked, grayed, checked.
    cb->SetAllowGrayed(true);
    // Gives the cycle a known start; the three presses then pass through each state and end where
    // they began.
    cb->SetChecked(false);
    std::vector<TCheckBoxState> seen;
    for (int i = 0; i < 3; ++i) {
        H().Key(VK_SPACE);
        Pump();
        seen.push_back(cb->State());
    }
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    // A press that leaves the box before the release does nothing.
    H().MouseDown(mbiLeft, TPoint{15, 15});
    // The box ends at x 110, so x 150 is outside it.
    H().MouseUp(mbiLeft, TPoint{150, 15});
    Pump();
    EXPECT_EQ(cb->State(), cbUnchecked);
    // Nothing fires while loading.
    clicks = 0;
    {
        // The scope is on the check box itself. The new state must be kept while its OnClick is
        // held back, also after End.
        TLoadingScope scope(cb);
        cb->SetChecked(true);
        scope.End();
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(cb->Checked());
}

TEST_F(CtlProgressBar, PositionIsClampedStepItWrapsStepByClamps)
{
    auto* p = Make<TProgressBar>(Form, Bounds(0, 0, 100, 16));
    p->SetPosition(150);
    EXPECT_EQ(p->Position(), 100);
    p->SetPosition(-5);
    EXPECT_EQ(p->Position(), 0);
    p->SetPosition(95);
    p->StepIt();
    // 95 plus the step of 10 is 105, which is 5 past Max, so the bar goes on from Min 0 at 5.
    EXPECT_EQ(p->Position(), 5) << "past Max to Min plus the excess";
    p->SetMin(10);
    // Raising Min above the position of 5 pulls the position along.
    EXPECT_EQ(p->Position(), 10);
    p->StepBy(500);
    EXPECT_EQ(p->Position(), 100);
    p->StepBy(-500);
    EXPECT_EQ(p->Position(), 10);
    p->SetPosition(55);
    Pump();
    // In the range 10 to 100 the position 55 is halfway, (55 - 10) / 90, so about half of the 100
    // pixels are filled: x 30 is, x 60 is not.
    EXPECT_EQ(Pixel(30, 8), Rgb(clHighlight));
    EXPECT_EQ(Pixel(60, 8), Rgb(clBtnFace));
}

TEST_F(CtlShared, ContextPopupRunsBeforeThePopupMenu)
{
    auto* popup = new TPopupMenu(Form);
    std::vector<TPoint> shown;
    // Records where a menu would appear instead of showing one. The lambda refers to a local of
    // this test, so it has to be removed before the test returns.
    SetPopupPresenter([&](TPopupMenu*, int x, int y) { shown.push_back(TPoint{x, y}); });
    auto* p = Make<TPanel>(Form, Bounds(20, 20, 50, 50));
    p->SetPopupMenu(popup);
    std::vector<TPoint> asked;
    bool handle = true;
    p->OnContextPopup = TContextPopupEvent::FromCallable([&](TObject*, TPoint pt, bool& handled) {
        asked.push_back(pt);
        handled = handle;
    });
    H().Click(TPoint{30, 40}, mbiRight);
    Pump();
    // The event gets the point in the panel's client: (30, 40) less the panel's corner at (20,
    // 20).
    EXPECT_EQ(asked, (std::vector<TPoint>{{10, 20}}));
    EXPECT_TRUE(shown.empty()) << "handled: no menu";
    handle = false;
    H().Click(TPoint{30, 40}, mbiRight);
    Pump();
    SendMessage(p->Handle(), WM_CONTEXTMENU, WPARAM(p->Handle()), MAKELPARAM(-1, -1));
    EXPECT_EQ(asked.back(), (TPoint{-1, -1})) << "the keyboard's point";
    // The mouse menu opens at the click. The keyboard's (-1, -1) names no place, so that menu
    // opens at the panel's top left corner.
    EXPECT_EQ(shown, (std::vector<TPoint>{{30, 40}, {20, 20}}));
    // A windowless control gets its own context menu.
    auto* l = Make<TLabel>(p, Bounds(5, 5, 20, 13));
    l->SetPopupMenu(popup);
    H().Click(TPoint{27, 27}, mbiRight);
    Pump();
    EXPECT_EQ(shown.back(), (TPoint{27, 27}));
    // The click lands in the panel's window, yet the menu has to name the label under the pointer
    // as its source.
    EXPECT_EQ(popup->PopupComponent(), l);
    SetPopupPresenter(nullptr);
}

TEST_F(CtlShared, AFontChangeSendsSetFontThroughTheHooks)
{
    auto* p = Make<TPanel>(Form, Bounds(0, 0, 50, 50));
    p->Font();
    HANDLE seen = 0;
    int count = 0;
    // The hook runs before the control's own handling and has to call next, or the message would
    // stop here.
    p->PushHook([&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_SETFONT) {
            seen = HANDLE(m.WParam);
            ++count;
        }
        next(m);
    });
    p->Font()->SetHeight(-20);
    EXPECT_EQ(count, 1);
    // The message must carry the font's new handle, not the one from before the height changed.
    EXPECT_EQ(seen, p->Font()->Handle());
}

}   // namespace
