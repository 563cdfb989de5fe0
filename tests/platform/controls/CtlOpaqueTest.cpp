// Opaque windowless children: their parent's own paint leaves their rectangles out, and a picture control
// says it is opaque exactly when its picture covers it with opaque pixels.
#include "CtlTestSupport.h"

#include "ExtCtrls.h"
#include "JpegGif.h"
#include "PngImage.h"

namespace {

using CtlOpaque = TStdFixture;

// A windowed parent whose own paint fills its client red over its white background; counts the paints.
class TRedParent : public TCustomControl {
public:
    explicit TRedParent(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetControlStyle(ControlStyle() & ~csOpaque);
        // The white background marks the pixels that Paint's red fill did not reach, so a probe
        // can tell a rectangle that was left out from one that was painted.
        SetColor(clWhite);
    }
    // Public so that the test can zero it once the paints of the set-up have been pumped, and then
    // count just those its own Invalidate causes.
    int Paints = 0;

protected:
    void Paint() override
    {
        ++Paints;
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
    }
};

// A windowless child that draws nothing: whatever its parent drew under it stays visible.
class TBlankChild : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // Switches the csOpaque bit alone; the other styles stay as the base constructor set them.
    void SetOpaque(bool v) { SetControlStyle(v ? ControlStyle() | csOpaque : ControlStyle() & ~csOpaque); }
};

TEST_F(CtlOpaque, ParentPaintLeavesOutOpaqueWindowlessChildren)
{
    // 0xRRGGBB, the byte order in which Pixel returns a colour.
    const uint32_t red = 0xFF0000u, white = 0xFFFFFFu;
    struct TProbe {
        int X, Y;  // in the parent's client
        uint32_t Color;
    };
    // Right and bottom edges are exclusive. Bounds(20, 20, 50, 30) ends at x 70 and y 50, so (69,
    // 49) is the last white pixel and (70, 30) is red again. The child at (180, 80) is cut by the
    // 200 x 100 parent, which leaves 180 to 199 by 80 to 99 white.
    struct TCase {
        const char* Name;
        TRect Child;
        bool Opaque, Visible;
        // False where the opaque child covers the whole client: nothing is left to paint, so Paint
        // must not run at all.
        bool ParentPaints;
        std::vector<TProbe> Probes;
    } cases[] = {
        {"opaque", Bounds(20, 20, 50, 30), true, true, true, {{30, 30, white}, {69, 49, white}, {70, 30, red}, {5, 5, red}}},
        {"not opaque", Bounds(20, 20, 50, 30), false, true, true, {{30, 30, red}, {5, 5, red}}},
        {"hidden", Bounds(20, 20, 50, 30), true, false, true, {{30, 30, red}, {5, 5, red}}},
        {"partly outside", Bounds(180, 80, 50, 50), true, true, true, {{190, 90, white}, {199, 99, white}, {175, 75, red}}},
        {"covering all", Bounds(-5, -5, 220, 120), true, true, false, {{0, 0, white}, {100, 50, white}, {199, 99, white}}},
        {"empty", Bounds(20, 20, 0, 0), true, true, true, {{20, 20, red}, {5, 5, red}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* parent = Make<TRedParent>(Form, Bounds(10, 10, 200, 100));
        auto* child = Make<TBlankChild>(parent, c.Child);
        child->SetOpaque(c.Opaque);
        child->SetVisible(c.Visible);
        // Drains the paints that creating and changing the controls caused; without this they
        // would be counted along with the Invalidate below.
        Pump();
        parent->Paints = 0;
        parent->Invalidate();
        Pump();
        EXPECT_EQ(parent->Paints > 0, c.ParentPaints);
        for (const auto& p : c.Probes)
            EXPECT_EQ(Pixel(10 + p.X, 10 + p.Y), p.Color) << p.X << "," << p.Y;
        // A copy of the parent's picture for a child's background (no children painted) keeps all of it.
        TBitmap copy;
        // The same size as the parent's client, so the probes apply here without the form offset
        // of 10.
        copy.SetSize(200, 100);
        // The bitmap's device context goes along in WPARAM, so the paint lands in the copy and not
        // on the window. Probes that were white on the form must be red here.
        WithPaintCopy(parent, [&] { parent->Perform(WM_PAINT, WPARAM(copy.Canvas()->Handle()), 0); });
        for (const auto& p : c.Probes)
            if (p.X >= 0 && p.Y >= 0 && p.X < 200 && p.Y < 100) {
                // A TColor keeps red in its low byte, so the value is compared with clRed and not
                // with the 0xRRGGBB constant above. The mask drops the top byte.
                EXPECT_EQ(copy.Canvas()->Pixels(p.X, p.Y) & 0xFFFFFF, TColor(clRed)) << "copy " << p.X << "," << p.Y;
            }
        parent->Free();
    }
}

TEST_F(CtlOpaque, OpaqueChildrenStillPaintOverEachOther)
{
    // An opaque child painting green over part of a lower transparent sibling: both still paint, in order.
    class TGreen : public TGraphicControl {
    public:
        explicit TGreen(TComponent* o) : TGraphicControl(o) { SetControlStyle(ControlStyle() | csOpaque); }

    protected:
        void Paint() override
        {
            Canvas()->Brush()->SetColor(clLime);
            Canvas()->FillRect(ClientRect());
        }
    };
    // In the parent's client the transparent child covers 10 to 49 and the green one 30 to 69 both
    // ways. So (15, 15) lies in the first alone, (40, 40) in the overlap, where the later child
    // must win, and (80, 80) in neither.
    auto* parent = Make<TRedParent>(Form, Bounds(10, 10, 200, 100));
    Make<TBlankChild>(parent, Bounds(10, 10, 40, 40));
    Make<TGreen>(parent, Bounds(30, 30, 40, 40));
    parent->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(10 + 15, 10 + 15), 0xFF0000u) << "the transparent child shows its parent's paint";
    EXPECT_EQ(Pixel(10 + 40, 10 + 40), 0x00FF00u) << "the opaque child over it";
    EXPECT_EQ(Pixel(10 + 80, 10 + 80), 0xFF0000u);
}

enum TKind { kNone, kBitmap, kPng, kPngAlpha, kJpeg };

// Returns a new 40 x 30 graphic that the caller owns, or null for kNone. Each kind is assigned
// from the same blue bitmap, so the cases differ by the graphic's class and alpha channel and not
// by its content.
std::unique_ptr<TGraphic> MakeGraphic(TKind kind)
{
    TBitmap b;
    b.SetSize(40, 30);
    b.Canvas()->Brush()->SetColor(clBlue);
    b.Canvas()->FillRect(Rect(0, 0, 40, 30));
    switch (kind) {
    case kNone: return nullptr;
    case kBitmap: {
        auto g = std::make_unique<TBitmap>();
        g->Assign(&b);
        return g;
    }
    case kPng:
    case kPngAlpha: {
        auto g = std::make_unique<TPngImage>();
        g->Assign(&b);
        // The alpha channel is the sole difference from kPng, and the test expects it alone to
        // make the control not opaque.
        if (kind == kPngAlpha)
            g->CreateAlpha();
        return g;
    }
    case kJpeg: {
        auto g = std::make_unique<TJPEGImage>();
        g->Assign(&b);
        return g;
    }
    }
    // Reached just for a value outside the enum, as each enumerator returns from the switch.
    return nullptr;
}

TEST_F(CtlOpaque, ImageIsOpaqueWhenItsPictureCoversItWithOpaquePixels)
{
    // The picture is 40 x 30.
    struct TCase {
        // Centred in 30 x 20, the picture starts at (30 - 40) / 2 = -5 and overhangs by 5 on each
        // side. Stretched in proportion into 80 x 70 it scales by 2 to 80 x 60 and leaves 10 rows
        // bare; fitted into 20 x 20 it becomes 20 x 15 and leaves 5.
        TKind Kind;
        bool Transparent, Stretch, Center, Proportional;
        int W, H;
        bool Opaque;
    } cases[] = {
        {kNone, false, false, false, false, 40, 30, false},
        {kBitmap, false, false, false, false, 40, 30, true},
        {kBitmap, false, false, false, false, 30, 20, true},   // larger than the control
        {kBitmap, false, false, false, false, 41, 30, false},  // a column left uncovered
        {kBitmap, false, false, false, false, 40, 31, false},
        {kBitmap, true, false, false, false, 40, 30, false},
        {kBitmap, false, false, true, false, 30, 20, true},  // centred, overhanging on every side
        {kBitmap, false, false, true, false, 50, 40, false},
        {kBitmap, false, true, false, false, 90, 70, true},
        {kBitmap, false, true, false, true, 80, 60, true},  // same proportions
        {kBitmap, false, true, false, true, 80, 70, false},
        {kBitmap, false, false, false, true, 20, 20, false},  // fitted down, proportions kept
        {kPng, false, false, false, false, 40, 30, true},
        {kPngAlpha, false, false, false, false, 40, 30, false},
        {kJpeg, false, false, false, false, 40, 30, false},  // drawn by another kind's rules
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(i++);
        auto* img = Make<TImage>(Form, Bounds(0, 0, c.W, c.H));
        img->SetStretch(c.Stretch);
        img->SetCenter(c.Center);
        img->SetProportional(c.Proportional);
        img->SetTransparent(c.Transparent);
        // The graphic is destroyed at the end of this if, before the style is checked. For kNone
        // nothing is set and the control stays without a picture.
        if (auto g = MakeGraphic(c.Kind))
            img->Picture()->SetGraphic(g.get());
        EXPECT_EQ((img->ControlStyle() & csOpaque) != 0, c.Opaque);
        img->Free();
    }
}

// Each step starts from the state the one before it left, so the order of the calls matters.
TEST_F(CtlOpaque, ImageOpacityFollowsChanges)
{
    auto* img = Make<TImage>(Form, Bounds(0, 0, 40, 30));
    auto opaque = [&] { return (img->ControlStyle() & csOpaque) != 0; };
    EXPECT_FALSE(opaque());
    // The bitmap is resized in place and not replaced, so the control has to notice a change
    // inside the picture it already holds.
    img->Picture()->Bitmap()->SetSize(40, 30);
    EXPECT_TRUE(opaque()) << "the picture's size changed";
    img->SetWidth(50);
    EXPECT_FALSE(opaque()) << "the control grew";
    img->SetStretch(true);
    EXPECT_TRUE(opaque());
    // In 50 x 30 the height allows no scaling, so the picture stays 40 x 30 and leaves 10 columns
    // bare.
    img->SetProportional(true);
    EXPECT_FALSE(opaque());
    img->SetProportional(false);
    // Stretched without proportions the picture covers the control again, so transparency is the
    // one reason left for it not to be opaque.
    img->SetTransparent(true);
    EXPECT_FALSE(opaque());
    img->SetTransparent(false);
    EXPECT_TRUE(opaque());
    img->Picture()->Bitmap()->SetSize(0, 0);
    EXPECT_FALSE(opaque()) << "an empty picture";
    img->Picture()->Bitmap()->SetSize(10, 10);
    img->SetStretch(false);
    // The control is still 50 x 30 here; AutoSize shrinks it to the 10 x 10 bitmap, which then
    // covers it exactly.
    img->SetAutoSize(true);
    EXPECT_EQ(img->BoundsRect(), Rect(0, 0, 10, 10));
    EXPECT_TRUE(opaque()) << "sized to its picture";
    img->Picture()->Assign(nullptr);
    EXPECT_FALSE(opaque());
}

}  // namespace
