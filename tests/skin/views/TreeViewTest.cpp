// The skinned tree view: skin font, colours and expand images, the linked bars through lazy expansion,
// and the skinned node drawing (fading connectors, lines up and down, buttons, images, the selected
// node's face).
#include <vector>

#include "ViewTestSupport.h"
#include "bsSkinCtrls.h"

namespace {

// Exposes the line drawing for a direct check.
class TOpenTree : public TbsSkinCustomTreeView {
public:
    using TbsSkinCustomTreeView::TbsSkinCustomTreeView;
    using TbsSkinCustomTreeView::DrawFadingLine;
};

// Front over Back at Alpha, each channel within 2 of A's.
bool NearBlend(uint32_t A, uint32_t Front, uint32_t Back, int Alpha)
{
    for (int shift : {16, 8, 0}) {
        const int f = (Front >> shift) & 0xFF, b = (Back >> shift) & 0xFF, a = (A >> shift) & 0xFF;
        const int want = (f * Alpha + b * (255 - Alpha)) / 255;
        if (a < want - 2 || a > want + 2)
            return false;
    }
    return true;
}

class SkinTreeView : public TViewFixture {
protected:
    void MakeTree(int X, int Y, int W, int H)
    {
        TV = new TOpenTree(Form);
        TV->SetParent(Form);
        TV->SetBounds(X, Y, W, H);
        VBar = new TbsSkinScrollBar(Form);
        VBar->SetParent(Form);
        VBar->SetKind(sbVertical);
        VBar->SetSkinDataName("vscrollbar");
        VBar->SetBounds(X + W, Y, 19, H);
        VBar->SetSkinData(SD);
        HBar = new TbsSkinScrollBar(Form);
        HBar->SetParent(Form);
        HBar->SetBounds(X, Y + H, W, 19);
        HBar->SetSkinData(SD);
        TV->SetSkinData(SD);
        TV->SetVScrollBar(VBar);
        TV->SetHScrollBar(HBar);
        Pump();
    }
    // The row rectangle of a node in tree coordinates.
    TRect RowOf(TTreeNode* N) { return TV->NodeRect(N, false); }

    TOpenTree* TV = nullptr;
    TbsSkinScrollBar* VBar = nullptr;
    TbsSkinScrollBar* HBar = nullptr;
};

TEST_F(SkinTreeView, TakesFontColoursAndExpandImagesFromTheEntry)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    EXPECT_EQ(Rgb(TV->Color()), viewprobe::TreeBack);
    EXPECT_EQ(Rgb(TV->Font()->Color()), viewprobe::TreeFont);
    const TColor font = TV->Font()->Color(), back = TV->Color();
    EXPECT_EQ(TV->LineColor(), MixColors(MixColors(font, back), back));
    EXPECT_EQ(TV->ButtonColor(), MixColors(font, back));
    ASSERT_FALSE(TV->ExpandImage()->Empty());
    EXPECT_EQ(TV->ExpandImage()->Width(), 13);
    EXPECT_EQ(TV->ExpandImage()->Height(), 13);
    EXPECT_TRUE(TV->ExpandImage()->Transparent());
    // An empty button rectangle empties both pictures.
    auto* e = dynamic_cast<TbsDataSkinTreeView*>(SD->CtrlList->Items(SD->GetControlIndex("treeview")));
    ASSERT_NE(e, nullptr);
    e->ExpandImageRect = TRect{};
    TV->ChangeSkinData();
    EXPECT_TRUE(TV->ExpandImage()->Empty());
    EXPECT_TRUE(TV->NoExpandImage()->Empty());
    // A picture index outside the skin's list is no picture either.
    e->ExpandImageRect = Bounds(30, 40, 13, 13);
    e->PictureIndex = 99;
    TV->ChangeSkinData();
    EXPECT_TRUE(TV->ExpandImage()->Empty());
    // Unskinned: the default colour and font, grey lines.
    TV->SetSkinData(nullptr);
    TV->SetSkinDataName("nosuchtree");
    TV->SetSkinData(SD);
    EXPECT_EQ(TV->SkinIndex(), -1);
    EXPECT_EQ(TV->Color(), clWindow);
    EXPECT_EQ(TV->LineColor(), clGray);
}

TEST_F(SkinTreeView, BarsFollowLazyExpansionAndScrollTheTree)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    TV->SetDrawSkin(true);
    TTreeNode* root = TV->Items()->Add(nullptr, "root");
    root->SetHasChildren(true);
    TV->Items()->Add(nullptr, "second");
    TV->OnExpanding = TTVExpandingEvent::FromCallable([this](TObject*, TTreeNode* Node, bool&) {
        if (Node->Count() == 0)
            for (int i = 0; i < 50; ++i)
                TV->Items()->AddChild(Node, "child " + std::to_string(i));
    });
    Pump();
    EXPECT_FALSE(VBar->Visible());
    TV->SetFocus();
    TV->SetSelected(root);
    H().Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(root->Count(), 50);
    ASSERT_TRUE(VBar->Visible());
    EXPECT_EQ(VBar->Max(), 51);
    EXPECT_EQ(VBar->PageSize(), TV->VisibleCount());
    VBar->SetPosition(5);
    Pump();
    EXPECT_EQ(TV->TopRow(), 5);
    EXPECT_EQ(TV->TopItem(), root->Item(4));
    // The wheel moves the tree; the bar follows.
    H().Wheel(-120, Scr(TV, 50, 50));
    Pump();
    EXPECT_EQ(TV->TopRow(), 8);
    EXPECT_EQ(VBar->Position(), 8);
    H().Key(VK_LEFT);
    Pump();
    EXPECT_FALSE(root->Expanded());
    EXPECT_FALSE(VBar->Visible());
}

TEST_F(SkinTreeView, TheVerticalBarNeedsMoreRowsThanFitAndFewerThanTheNodes)
{
    MakeTree(10, 10, 200, 150);
    const int visible = TV->VisibleCount();
    ASSERT_EQ(visible, 10);
    // One row: the scroll maximum is 0.
    TV->Items()->Add(nullptr, "one");
    Pump();
    EXPECT_FALSE(VBar->Visible());
    // Exactly as many rows as fit: the maximum is smaller than the visible count.
    for (int i = 1; i < visible; ++i)
        TV->Items()->Add(nullptr, "n");
    Pump();
    EXPECT_FALSE(VBar->Visible());
    TV->Items()->Add(nullptr, "more");
    Pump();
    EXPECT_TRUE(VBar->Visible());
    // Hiding the tree hides the bars.
    TV->SetVisible(false);
    EXPECT_FALSE(VBar->Visible());
}

TEST_F(SkinTreeView, NodeLinesStopAtTheFirstNodeAndTheLastChild)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    TV->SetDrawSkin(true);
    TTreeNode* a = TV->Items()->Add(nullptr, "a");
    TTreeNode* b = TV->Items()->Add(nullptr, "b");
    TTreeNode* b1 = TV->Items()->AddChild(b, "b1");
    TTreeNode* b2 = TV->Items()->AddChild(b, "b2");
    TV->Items()->Add(nullptr, "c");
    b->Expand(false);
    Pump();
    const uint32_t line = Rgb(TV->LineColor()), back = viewprobe::TreeBack;
    const int indent = TV->Indent();
    // The first node: its column has no line upwards, but one down to the next root.
    const TRect ra = RowOf(a);
    const int lx0 = indent / 2 - 1;
    EXPECT_EQ(At(TV, lx0, ra.Top + 1), back);
    EXPECT_EQ(At(TV, lx0, ra.Bottom - 1), line);
    // A middle child has lines up and down; the last child only up.
    const TRect r1 = RowOf(b1), r2 = RowOf(b2);
    const int lx1 = indent + indent / 2 - 1;
    EXPECT_EQ(At(TV, lx1, r1.Top + 1), line);
    EXPECT_EQ(At(TV, lx1, r1.Bottom - 1), line);
    EXPECT_EQ(At(TV, lx1, r2.Top + 1), line);
    EXPECT_EQ(At(TV, lx1, r2.Bottom - 1), back);
    // The parent's line passes its children on to its next sibling.
    EXPECT_EQ(At(TV, lx0, r2.Bottom - 1), line);
}

TEST_F(SkinTreeView, ButtonSizesFollowTheButtonSource)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    TV->SetDrawSkin(true);
    TTreeNode* a = TV->Items()->Add(nullptr, "a");
    TV->Items()->AddChild(a, "a1");
    Pump();
    // Skin pictures 13 wide: half the side less 2.
    EXPECT_EQ(TV->ButtonSize(), 13 / 2 - 2);
    const TRect r = RowOf(a);
    const int bx = TV->Indent() / 2, yc = r.Top + r.Height() / 2, s = TV->ButtonSize();
    EXPECT_EQ(At(TV, bx - s - 3 + 6, yc - s - 3 + 6), viewprobe::TreeNoExpand);
    a->Expand(false);
    Pump();
    EXPECT_EQ(At(TV, bx - s - 3 + 6, yc - s - 3 + 6), viewprobe::TreeExpand);
    // A button image list of 16 x 12 images: a half size of 8.
    auto* il = new TImageList(Form);
    il->SetWidth(16);
    il->SetHeight(12);
    TV->SetButtonImageList(il);
    Pump();
    EXPECT_EQ(TV->ButtonSize(), 8);
    // No pictures, no list: plain boxes of half size 5.
    TV->SetButtonImageList(nullptr);
    dynamic_cast<TbsDataSkinTreeView*>(SD->CtrlList->Items(SD->GetControlIndex("treeview")))->ExpandImageRect = TRect{};
    TV->ChangeSkinData();
    Pump();
    EXPECT_EQ(TV->ButtonSize(), 5);
}

TEST_F(SkinTreeView, FadingLinesFadeFromTheirMiddleAndAOnePixelLineStaysOpaque)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    Pump();
    const uint32_t line = Rgb(TV->LineColor()), back = viewprobe::TreeBack;
    HDC dc = GetDC(TV->Handle());
    TV->Canvas()->Lock();
    TV->DrawFadingLine(20, 30, 100);
    TV->DrawFadingLine(40, 41, 100);
    TV->Canvas()->Unlock();
    ReleaseDC(TV->Handle(), dc);
    // Width 10: opaque to the middle, then 51 less alpha per pixel.
    const TPoint o = Scr(TV, 0, 0);
    EXPECT_EQ(Pixel(o.X + 20, o.Y + 100), line);
    EXPECT_EQ(Pixel(o.X + 25, o.Y + 100), line);
    EXPECT_TRUE(NearBlend(Pixel(o.X + 26, o.Y + 100), line, back, 204));
    EXPECT_TRUE(NearBlend(Pixel(o.X + 29, o.Y + 100), line, back, 51));
    EXPECT_EQ(Pixel(o.X + 30, o.Y + 100), back);
    EXPECT_EQ(Pixel(o.X + 40, o.Y + 100), line);
}

TEST_F(SkinTreeView, TheSelectedNodeShowsTheFocusedThenTheActiveFace)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    TV->SetDrawSkin(true);
    auto* other = Make<TEdit>(Form, Rect(10, 300, 100, 320));
    TTreeNode* a = TV->Items()->Add(nullptr, "abc");
    TV->Items()->Add(nullptr, "def");
    TV->SetFocus();
    TV->SetSelected(a);
    Pump();
    const TRect text = TV->NodeRect(a, true);
    EXPECT_EQ(At(TV, text.Left + 1, text.Top), viewprobe::ItemFocus);
    other->SetFocus();
    Pump();
    EXPECT_EQ(At(TV, text.Left + 1, text.Top), viewprobe::ItemActive);
}

TEST_F(SkinTreeView, OddTreesPaint)
{
    Probe();
    MakeTree(10, 10, 200, 150);
    TV->SetDrawSkin(true);
    auto* images = new TImageList(Form);
    TV->SetImages(images);
    TV->Items()->BeginUpdate();
    TTreeNode* n = nullptr;
    for (int d = 0; d < 200; ++d) {
        n = TV->Items()->AddChild(n, "depth " + std::to_string(d));
        n->SetImageIndex(d % 3 == 0 ? 99 : -5);
    }
    for (int i = 0; i < 100000; ++i)
        TV->Items()->Add(nullptr, "n");
    TV->Items()->EndUpdate();
    TV->FullExpand();
    TV->SetButtonImageList(new TImageList(Form));
    for (int indent : {0, 1, 19}) {
        TV->SetIndent(indent);
        Pump();
        VBar->SetPosition(150);
        Pump();
        EXPECT_EQ(TV->TopRow(), 150);
        VBar->SetPosition(0);
        Pump();
    }
    // A node deleted in OnExpanding.
    TTreeNode* lazy = TV->Items()->Add(nullptr, "lazy");
    lazy->SetHasChildren(true);
    TTreeNode* victim = TV->Items()->Add(nullptr, "victim");
    TV->OnExpanding = TTVExpandingEvent::FromCallable([&](TObject*, TTreeNode*, bool&) {
        if (victim) {
            victim->Delete();
            victim = nullptr;
        }
    });
    lazy->Expand(false);
    Pump();
    EXPECT_EQ(victim, nullptr);
}

}   // namespace
