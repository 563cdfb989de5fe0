// The skinned splitter, group box, status bar and scroll box on probe skins: thickness and face of the
// splitter with its gripper and the class library's dragging, the status bar's grip (space, look, hit test
// and the form's size loop), the group box composed in one piece, and the scroll box's ranges, scrolling,
// growth offsets, frame and background.
#include "SkinCtlTestSupport.h"
#include "bsSkinBoxCtrls.h"

namespace {

class TPeriphCtlFixture : public TProbeSkinFixture {
protected:
    void Drag(TControl* c, TPoint from, TPoint to)
    {
        H().MouseMove(Screen(c, from.X, from.Y));
        H().MouseDown(mbiLeft, Screen(c, from.X, from.Y));
        Pump();
        H().MouseMove(Screen(c, to.X, to.Y));
        Pump();
        H().MouseUp(mbiLeft, Screen(c, to.X, to.Y));
        Pump();
    }
};

class SkinSplitter : public TPeriphCtlFixture {
protected:
    // A vertical bar face 10 x 40 (ends 5 high in 0x102030, middle 0x405060) and a 5 x 7 gripper (0xF0E0D0).
    TbsDataSkinSplitterControl* Entry()
    {
        auto* e = Skin->Add<TbsDataSkinSplitterControl>("vsplitter");
        e->SkinRect = Skin->Place(10, 40, 0x102030);
        Skin->Fill(Rect(e->SkinRect.Left, e->SkinRect.Top + 5, e->SkinRect.Right, e->SkinRect.Bottom - 5), 0x405060);
        e->LTPoint = TPoint{0, 5};
        e->RTPoint = TPoint{10, 5};
        e->LBPoint = TPoint{0, 35};
        e->RBPoint = TPoint{10, 35};
        e->GripperRect = Skin->Place(5, 7, 0xF0E0D0);
        return e;
    }
    // A panel aligned left and a splitter beside it in a 300 x 200 parent.
    void Layout(TAlign Align = alLeft)
    {
        Parent = Make<TPanel>(Form, Rect(0, 0, 300, 200));
        Parent->SetBevelOuter(bvNone);
        Neighbour = Make<TPanel>(Parent, Rect(0, 0, 100, 100));
        Neighbour->SetAlign(Align);
        Split = new TbsSkinSplitter(Form);
        Split->SetParent(Parent);
        Split->SetBounds(Align == alLeft ? 100 : 0, Align == alLeft ? 0 : 100, 5, 5);
        Split->SetAlign(Align);
        Pump();
    }
    TPanel* Parent = nullptr;
    TPanel* Neighbour = nullptr;
    TbsSkinSplitter* Split = nullptr;
};

} // namespace

TEST_F(SkinSplitter, ThicknessComesFromTheEntryOrTheDefaultSize)
{
    Layout();
    EXPECT_EQ(Split->SkinDataName(), "vsplitter");
    Split->SetSkinData(Skin->SD);
    EXPECT_EQ(Split->Width(), 10);   // no entry yet: DefaultSize
    Entry();
    Split->ChangeSkinData();
    EXPECT_EQ(Split->Width(), 10);
    EXPECT_EQ(Split->Height(), 200);
    // The face: caps and middle, and the gripper centred at (3, 97).
    EXPECT_EQ(At(Split, 1, 1), 0x102030u);
    EXPECT_EQ(At(Split, 1, 100), 0x405060u);
    EXPECT_EQ(At(Split, 9, 198), 0x102030u);
    EXPECT_EQ(At(Split, 3, 97), 0xF0E0D0u);
    EXPECT_EQ(At(Split, 7, 103), 0xF0E0D0u);
    EXPECT_EQ(At(Split, 2, 97), 0x405060u);
    EXPECT_EQ(At(Split, 8, 103), 0x405060u);
    // Transparent: nothing drawn, not opaque, DefaultSize at the next skin change.
    Split->SetDefaultSize(6);
    Split->SetTransparent(true);
    EXPECT_FALSE(Split->ControlStyle() & csOpaque);
    Split->ChangeSkinData();
    EXPECT_EQ(Split->Width(), 6);
    Split->SetTransparent(false);
    EXPECT_TRUE(Split->ControlStyle() & csOpaque);
    // An entry of another kind counts as missing; a freed skin data is forgotten, the thickness stays.
    Skin->SD->CtrlList->Clear();
    auto* other = Skin->Add<TbsDataSkinPanelControl>("vsplitter");
    other->SkinRect = Rect(0, 0, 40, 40);
    Split->ChangeSkinData();
    EXPECT_EQ(Split->Width(), 6);
    EXPECT_EQ(Split->SkinIndex(), -1);
    Skin->SD->CtrlList->Clear();
    Entry();
    Split->ChangeSkinData();
    EXPECT_EQ(Split->Width(), 10);
    Skin->SD->Free();
    Skin->SD = nullptr;
    EXPECT_EQ(Split->SkinData(), nullptr);
    EXPECT_EQ(Split->Width(), 10);
    EXPECT_EQ(At(Split, 1, 100), RgbOf(clBtnFace));
}

// A parent whose own paint (red) differs from its background (white).
class TRedPaintParent : public TCustomControl {
public:
    explicit TRedPaintParent(TComponent* AOwner) : TCustomControl(AOwner) { SetColor(clWhite); }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clRed);
        Canvas()->FillRect(ClientRect());
    }
};

TEST_F(SkinSplitter, WiderThanItsFaceShowsTheParentsPaintBeside)
{
    auto* parent = Make<TRedPaintParent>(Form, Rect(0, 0, 300, 200));
    Split = new TbsSkinSplitter(Form);
    Split->SetParent(parent);
    Split->SetBounds(100, 0, 5, 200);
    Split->SetAlign(alLeft);
    Entry();
    Split->SetSkinData(Skin->SD);
    ASSERT_EQ(Split->Width(), 10);
    // The parent paints around its opaque children only: beside the face the splitter shows that paint.
    Split->SetWidth(16);
    parent->Invalidate();
    Pump();
    EXPECT_EQ(At(Split, 1, 100), 0x405060u);
    EXPECT_EQ(At(Split, 13, 100), 0xFF0000u);
    EXPECT_EQ(At(Split, 15, 2), 0xFF0000u);
}

TEST_F(SkinSplitter, TopAlignedAndClientAlignedBars)
{
    Layout(alTop);
    Entry();
    Split->SetSkinData(Skin->SD);
    // The name stays "vsplitter" at run time; the height is the face's.
    EXPECT_EQ(Split->SkinDataName(), "vsplitter");
    EXPECT_EQ(Split->Height(), 40);
    Split->SetAlign(alNone);
    Split->SetBounds(0, 150, 30, 30);
    Split->ChangeSkinData();
    EXPECT_EQ(Split->Width(), 10);
    // The class library's look (and its OnPaint) for alNone.
    int paints = 0;
    Split->OnPaint = TNotifyEvent::FromCallable([&](TObject*) { ++paints; });
    Split->Invalidate();
    Pump();
    EXPECT_GE(paints, 1);
}

TEST_F(SkinSplitter, DraggingSnappingAndEscapeStayTheSplitters)
{
    Layout();
    Entry();
    Split->SetSkinData(Skin->SD);
    Split->SetMinSize(40);
    std::vector<std::string> log;
    Split->OnMoved = TNotifyEvent::FromCallable([&](TObject*) { log.push_back("moved"); });
    Drag(Split, TPoint{5, 50}, TPoint{55, 50});
    EXPECT_EQ(Neighbour->Width(), 150);
    EXPECT_EQ(log, (std::vector<std::string>{"moved"}));
    // Below half the minimum size the neighbour snaps shut.
    Drag(Split, TPoint{5, 50}, TPoint{5 - 135, 50});
    EXPECT_EQ(Neighbour->Width(), 0);
    // Escape during a drag keeps the size.
    Neighbour->SetWidth(100);
    Pump();
    const TPoint p = Screen(Split, 5, 50);
    H().MouseDown(mbiLeft, p);
    Pump();
    H().MouseMove(TPoint{p.X + 30, p.Y});
    Pump();
    H().Key(VK_ESCAPE);
    Pump();
    H().MouseUp(mbiLeft, TPoint{p.X + 30, p.Y});
    Pump();
    EXPECT_EQ(Neighbour->Width(), 100);
}

TEST_F(SkinSplitter, GrippersOutsideThePictureOrWiderThanTheBarAreSafe)
{
    Layout();
    auto* e = Entry();
    Split->SetSkinData(Skin->SD);
    for (TRect g : {Rect(500, 250, 530, 270), Rect(-5, -5, 10, 10), Rect(0, 0, 40, 7)}) {
        e->GripperRect = g;
        Split->Invalidate();
        Pump();
    }
    e->PictureIndex = 99;
    Split->Invalidate();
    EXPECT_EQ(At(Split, 1, 100), RgbOf(clBtnFace));
}

namespace {

class SkinStatusBar : public TPeriphCtlFixture {};

} // namespace

TEST_F(SkinStatusBar, ANewBarAndItsPlainGrip)
{
    auto* sb = new TbsSkinStatusBar(Form);
    sb->SetParent(Form);
    Pump();
    EXPECT_EQ(sb->Height(), 21);
    EXPECT_EQ(sb->Align(), alBottom);
    EXPECT_FALSE(sb->SizeGrip());
    EXPECT_EQ(sb->GetSkinClientRect(), Rect(0, 0, 400, 21));
    sb->SetSizeGrip(true);
    // The client loses a square as wide as its height; the grip lies in it.
    EXPECT_EQ(sb->GetSkinClientRect(), Rect(0, 0, 379, 21));
    EXPECT_EQ(sb->GetGripRect(), Rect(381, 0, 400, 19));
    EXPECT_EQ(SendMessage(sb->Handle(), WM_NCHITTEST, 0, MAKELPARAM(398, 279 + 18)), LRESULT(HTBOTTOMRIGHT));
    EXPECT_EQ(SendMessage(sb->Handle(), WM_NCHITTEST, 0, MAKELPARAM(100, 290)), LRESULT(HTCLIENT));
    // The diagonal lines in clBtnShadow.
    bool lines = false;
    for (int x = 381; x < 400 && !lines; ++x)
        for (int y = 0; y < 21 && !lines; ++y)
            lines = At(sb, x, y) == RgbOf(clBtnShadow);
    EXPECT_TRUE(lines);
    // Maximized: no grip, no hit test, the space returns.
    sb->SetShowGrip(false);
    EXPECT_EQ(sb->GetSkinClientRect(), Rect(0, 0, 400, 21));
    EXPECT_EQ(SendMessage(sb->Handle(), WM_NCHITTEST, 0, MAKELPARAM(398, 297)), LRESULT(HTCLIENT));
    sb->SetShowGrip(true);
    EXPECT_EQ(SendMessage(sb->Handle(), WM_NCHITTEST, 0, MAKELPARAM(398, 297)), LRESULT(HTBOTTOMRIGHT));
}

TEST_F(SkinStatusBar, AGripDragResizesTheForm)
{
    Form->SetBorderStyle(bsSizeable);
    Form->SetBounds(0, 0, 400, 300);
    Pump();
    auto* sb = Make<TbsSkinStatusBar>(Form, Rect(0, 0, 200, 21));
    sb->SetSizeGrip(true);
    Pump();
    const TRect g = sb->GetGripRect();
    const TPoint from = Screen(sb, g.Right - 4, g.Bottom - 4);
    // The press starts the form's size loop, which takes the rest of the input.
    H().MouseMove(from);
    H().MouseDown(mbiLeft, from);
    H().MouseMove(TPoint{from.X + 40, from.Y + 30});
    H().MouseUp(mbiLeft, TPoint{from.X + 40, from.Y + 30});
    Pump();
    EXPECT_EQ(Form->Width(), 440);
    EXPECT_EQ(Form->Height(), 330);
}

TEST_F(SkinStatusBar, ASkinnedGripAndChildrenTakingTheSkin)
{
    auto* e = Skin->Add<TbsDataSkinPanelControl>("statusbar");
    e->SkinRect = Skin->Place(40, 21, 0x203040);
    e->LTPoint = TPoint{2, 2};
    e->RTPoint = TPoint{38, 2};
    e->LBPoint = TPoint{2, 19};
    e->RBPoint = TPoint{38, 19};
    e->ClRect = Rect(2, 2, 38, 19);
    e->GripperRect = Skin->Place(12, 12, 0xE0C0A0);
    auto* sb = Make<TbsSkinStatusBar>(Form, Rect(0, 0, 200, 21));
    auto* child = Make<TbsSkinPanel>(sb, Rect(2, 2, 50, 15));
    sb->SetSizeGrip(true);
    sb->SetSkinData(Skin->SD);
    EXPECT_EQ(child->SkinData(), Skin->SD);
    const TRect r = sb->GetSkinClientRect();
    const TRect g = sb->GetGripRect();
    EXPECT_EQ(g, Rect(r.Right, r.Bottom - 12, r.Right + 12, r.Bottom));
    EXPECT_EQ(At(sb, g.Left + 5, g.Top + 5), 0xE0C0A0u);
    // A gripper outside the picture draws nothing and reads nothing outside it.
    e->GripperRect = Rect(600, 300, 612, 312);
    sb->Invalidate();
    Pump();
}

TEST_F(SkinStatusBar, AGroupBoxWhoseClientIsAboveItsCaptionIsOneImage)
{
    auto* e = Skin->Add<TbsDataSkinPanelControl>("groupbox");
    e->SkinRect = Skin->Place(60, 60, 0x506070);
    e->LTPoint = TPoint{3, 3};
    e->RTPoint = TPoint{57, 3};
    e->LBPoint = TPoint{3, 57};
    e->RBPoint = TPoint{57, 57};
    e->ClRect = Rect(3, 3, 57, 30);
    e->CaptionRect = Rect(3, 40, 57, 57);
    auto* gb = Make<TbsSkinGroupBox>(Form, Rect(10, 10, 130, 130));
    EXPECT_TRUE(gb->CaptionMode());
    EXPECT_EQ(gb->SkinDataName(), "groupbox");
    EXPECT_TRUE(gb->ForcebackGround());
    gb->SetSkinData(Skin->SD);
    Pump();
    EXPECT_FALSE(gb->ForcebackGround());
    // Another entry with the caption above keeps the frame strips.
    e->CaptionRect = Rect(3, 0, 57, 3);
    auto* gb2 = Make<TbsSkinGroupBox>(Form, Rect(150, 10, 270, 130));
    gb2->SetSkinData(Skin->SD);
    Pump();
    EXPECT_TRUE(gb2->ForcebackGround());
}

namespace {

class SkinScrollBox : public TPeriphCtlFixture {
protected:
    void Layout()
    {
        Box = Make<TbsSkinScrollBox>(Form, Rect(0, 0, 150, 150));
        Box->SetBorderStyle(TbsSkinBorderStyle::bvNone);
        VBar = Make<TbsSkinScrollBar>(Form, Rect(150, 0, 167, 150));
        VBar->SetKind(sbVertical);
        HBar = Make<TbsSkinScrollBar>(Form, Rect(0, 150, 150, 167));
        Child = Make<TPanel>(Box, Rect(0, 0, 100, 400));
        Box->SetVScrollBar(VBar);
        Box->SetHScrollBar(HBar);
        Pump();
    }
    TbsSkinScrollBox* Box = nullptr;
    TbsSkinScrollBar* VBar = nullptr;
    TbsSkinScrollBar* HBar = nullptr;
    TPanel* Child = nullptr;
};

} // namespace

TEST_F(SkinScrollBox, ATallChildShowsTheBarAndScrollsWithIt)
{
    Layout();
    EXPECT_TRUE(VBar->Visible());
    EXPECT_EQ(VBar->Max(), 399);
    EXPECT_EQ(VBar->PageSize(), 150);
    EXPECT_FALSE(HBar->Visible());
    // The corner marker follows the vertical bar.
    EXPECT_TRUE(HBar->Both());
    VBar->SetPosition(30);
    EXPECT_EQ(Child->Top(), -30);
    // The last position and beyond: kept within Max - PageSize, and never below Min.
    Box->VScroll(1000);
    EXPECT_EQ(VBar->Position(), 249);
    EXPECT_EQ(Child->Top(), -249);
    Box->VScroll(-50);
    EXPECT_EQ(VBar->Position(), 0);
    EXPECT_EQ(Child->Top(), 0);
    // Enlarged while scrolled to the end: the children move down by the growth.
    Box->VScroll(249);
    Box->SetBounds(0, 0, 150, 200);
    Box->UpDateScrollRange();
    EXPECT_EQ(Child->Top(), -199);
    EXPECT_EQ(Child->Top() + Child->Height(), 201);
    // A child that fits: the bar goes, the content returns to the origin.
    Child->SetHeight(100);
    Box->UpDateScrollRange();
    EXPECT_FALSE(VBar->Visible());
    EXPECT_EQ(Child->Top(), 0);
    EXPECT_EQ(VBar->Max(), 0);
    // Narrower than the child: the horizontal bar, with the corner marker while the vertical one shows.
    Child->SetBounds(0, 0, 300, 400);
    Box->UpDateScrollRange();
    EXPECT_TRUE(HBar->Visible());
    EXPECT_TRUE(VBar->Visible());
    EXPECT_TRUE(HBar->Both());
}

TEST_F(SkinScrollBox, ScrollToControlBringsAChildIntoView)
{
    Layout();
    auto* far = Make<TPanel>(Box, Rect(10, 300, 60, 340));
    Box->UpDateScrollRange();
    Box->ScrollToControl(far);
    EXPECT_GE(far->Top(), 0);
    EXPECT_LE(far->Top() + far->Height(), 150);
    // A child larger than the view shows its start.
    Box->VScroll(100);
    Box->ScrollToControl(Child);
    EXPECT_EQ(Child->Top(), 0);
}

TEST_F(SkinScrollBox, HugeChildrenFreedBarsAndBorders)
{
    Layout();
    Child->SetBounds(-1000000, -1000000, 100, 2000000);
    Box->UpDateScrollRange();
    EXPECT_TRUE(VBar->Visible());
    EXPECT_GT(VBar->Max(), 0);
    Child->SetBounds(0, 0, 100, 1000000);
    Box->UpDateScrollRange();
    EXPECT_EQ(VBar->Max(), 999999);
    // A bar freed while linked is forgotten.
    VBar->Free();
    Box->UpDateScrollRange();
    Box->VScroll(10);
    // Without a skin and with a frame: one pixel on each side.
    Box->SetBorderStyle(TbsSkinBorderStyle::bvFrame);
    Pump();
    EXPECT_EQ(Box->ClientRect(), Rect(0, 0, 148, 148));
    Box->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    Pump();
    EXPECT_EQ(Box->ClientRect(), Rect(0, 0, 150, 150));
}

TEST_F(SkinScrollBox, ASkinFrameAndBackground)
{
    auto* e = Skin->Add<TbsDataSkinScrollBoxControl>("scrollbox");
    e->SkinRect = Skin->Place(30, 30, 0x101010);
    Skin->Fill(Rect(e->SkinRect.Left + 4, e->SkinRect.Top + 4, e->SkinRect.Right - 4, e->SkinRect.Bottom - 4), 0x70A070);
    e->LTPoint = TPoint{4, 4};
    e->RTPoint = TPoint{26, 4};
    e->LBPoint = TPoint{4, 26};
    e->RBPoint = TPoint{26, 26};
    e->ClRect = Rect(4, 4, 26, 26);
    auto* box = Make<TbsSkinScrollBox>(Form, Rect(0, 0, 150, 150));
    box->SetSkinData(Skin->SD);
    Pump();
    // The skin's margins, the frame in the non-client area and the client part tiled.
    EXPECT_EQ(box->ClientRect(), Rect(0, 0, 142, 142));
    EXPECT_EQ(Pixel(1, 1), 0x101010u);
    EXPECT_EQ(Pixel(60, 60), 0x70A070u);
    // A background picture index the skin does not have is none.
    e->BGPictureIndex = 99;
    box->ChangeSkinData();
    Pump();
    EXPECT_EQ(box->BGPictureIndex, -1);
    EXPECT_EQ(box->ClientRect(), Rect(0, 0, 142, 142));
    // A real one: no border, the picture over the whole box.
    e->BGPictureIndex = Skin->AddPicture(20, 20, 0xC08040);
    box->ChangeSkinData();
    Pump();
    EXPECT_EQ(box->ClientRect(), Rect(0, 0, 150, 150));
    EXPECT_EQ(Pixel(1, 1), 0xC08040u);
}
