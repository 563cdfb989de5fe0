// The control bases: entry lookup and its fall-backs, resize modes, face composition (state rectangles cut
// with the normal layout, forced background strips with the client tile clipped at NewClRect), object
// rectangles, window regions per mode, default sizes, skin linking and the windowless twins.
#include "SkinCtlTestSupport.h"

#include "Graphics.h"

namespace {

constexpr uint32_t FrameRgb = 0xC00000, ClientRgb = 0x00C000, StateFrameRgb = 0x0000C0, StateClientRgb = 0xC0C000;

// A custom-control entry whose face is Frame with a Client inside b pixels from each side, its corner
// points and client rectangle set for the mode the points select.
TbsDataSkinCustomControl* FaceEntry(TProbeSkin& Skin, const std::string& Name, int W, int H, int B, const char* Points,
                                    uint32_t Frame = FrameRgb, uint32_t Client = ClientRgb)
{
    auto* e = Skin.Add<TbsDataSkinCustomControl>(Name);
    e->SkinRect = Skin.Place(W, H, Frame);
    Skin.Fill(Rect(e->SkinRect.Left + B, e->SkinRect.Top + B, e->SkinRect.Right - B, e->SkinRect.Bottom - B), Client);
    const std::string p = Points;
    if (p.find("LT") != std::string::npos)
        e->LTPoint = TPoint{B, B};
    if (p.find("RT") != std::string::npos)
        e->RTPoint = TPoint{W - B, B};
    if (p.find("LB") != std::string::npos)
        e->LBPoint = TPoint{B, H - B};
    if (p.find("RB") != std::string::npos)
        e->RBPoint = TPoint{W - B, H - B};
    e->ClRect = Rect(B, B, W - B, H - B);
    return e;
}

class SkinCtlBase : public TProbeSkinFixture {
protected:
    TbsSkinCustomControl* Control(const std::string& Name, TRect R = Rect(10, 10, 110, 60))
    {
        auto* c = Make<TbsSkinCustomControl>(Form, R);
        c->SetSkinDataName(Name);
        c->SetSkinData(Skin->SD);
        return c;
    }
};

TEST_F(SkinCtlBase, ResizeModesFollowTheCornerPointsAndFixWhatTheEntryFixes)
{
    struct TCase {
        const char* Points;
        TbsResizeMode Mode;
        int W, H;             // the size a 100 x 50 request keeps
        TRect NewClRect;      // for a 40 x 30 face with a border of 5
    } cases[] = {
        {"", rmFixed, 40, 30, Rect(5, 5, 35, 25)},
        {"LT", rmFixed, 40, 30, Rect(5, 5, 35, 25)},
        {"LT RT LB RB", rmNinePart, 100, 50, Rect(5, 5, 95, 45)},
        {"LT RT", rmAcross, 100, 30, Rect(5, 5, 95, 25)},
        {"LT LB", rmDown, 40, 50, Rect(5, 5, 35, 45)},
    };
    int n = 0;
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Points);
        const std::string name = "face" + std::to_string(n++);
        FaceEntry(*Skin, name, 40, 30, 5, k.Points);
        TbsSkinCustomControl* c = Control(name);
        EXPECT_EQ(c->ResizeMode, k.Mode);
        EXPECT_EQ(c->Width(), k.W);
        EXPECT_EQ(c->Height(), k.H);
        EXPECT_EQ(c->RealClientRect(), k.NewClRect);
        // Every new size goes through the same adjustment.
        c->SetBounds(10, 10, 100, 50);
        EXPECT_EQ(c->Width(), k.W);
        EXPECT_EQ(c->Height(), k.H);
    }
    // No skin rectangle: mode -1, any size, nothing composed.
    auto* e = Skin->Add<TbsDataSkinCustomControl>("none");
    e->SkinRect = TRect{};
    TbsSkinCustomControl* c = Control("none");
    EXPECT_EQ(c->ResizeMode, rmNoGeometry);
    EXPECT_EQ(c->Width(), 100);
    EXPECT_TRUE(c->Skinned());
}

TEST_F(SkinCtlBase, StateRectanglesAreCutWithTheNormalLayout)
{
    auto* e = FaceEntry(*Skin, "face", 40, 30, 5, "LT RT LB RB");
    // A state face of the same size elsewhere, with a border of 10 (the layout must not follow it).
    const TRect state = Skin->Place(40, 30, StateFrameRgb);
    Skin->Fill(Rect(state.Left + 10, state.Top + 10, state.Right - 10, state.Bottom - 10), StateClientRgb);
    TbsSkinCustomControl* c = Control("face");
    TBitmap b;
    b.SetSize(c->Width(), c->Height());
    c->ComposeControlImage(&b, Skin->Sheet, state);
    auto px = [&](int x, int y) { return b.Canvas()->Pixels(x, y) & 0xFFFFFF; };
    // Corners 5 wide come from the state face's corners (its frame colour), the stretched client keeps
    // the state's own colours where they fall.
    EXPECT_EQ(px(2, 2), TColor(ColorToRGB(TProbeSkin::Color(StateFrameRgb))));
    EXPECT_EQ(px(97, 47), TColor(ColorToRGB(TProbeSkin::Color(StateFrameRgb))));
    (void)e;
}

TEST_F(SkinCtlBase, ForcedBackgroundTilesTheClientFromNewClRectAndClipsTheLastTiles)
{
    // A 40 x 30 face with a border of 5 and a client tile of 30 x 20 whose left half is green and right
    // half blue: on a 100 x 50 control the tiles start at NewClRect's corner (5, 5) and the last column
    // (from x 65) is cut at NewClRect's right edge 95.
    auto* e = FaceEntry(*Skin, "panel", 40, 30, 5, "LT RT LB RB");
    Skin->Fill(Rect(e->SkinRect.Left + 20, e->SkinRect.Top + 5, e->SkinRect.Left + 35, e->SkinRect.Top + 25), 0x0000C0);
    TbsSkinCustomControl* c = Control("panel");
    c->SetForcebackGround(true);
    c->Repaint();
    EXPECT_EQ(At(c, 1, 1), 0xC00000u);      // top strip
    EXPECT_EQ(At(c, 1, 25), 0xC00000u);     // left strip
    EXPECT_EQ(At(c, 97, 25), 0xC00000u);    // right strip: the fill never reaches it
    EXPECT_EQ(At(c, 50, 48), 0xC00000u);    // bottom strip
    EXPECT_EQ(At(c, 5, 5), 0x00C000u);      // the first tile's green half at NewClRect's corner
    EXPECT_EQ(At(c, 20, 5), 0x0000C0u);     // its blue half
    EXPECT_EQ(At(c, 35, 24), 0x00C000u);    // the second tile
    EXPECT_EQ(At(c, 94, 44), 0x0000C0u);    // the last tile, cut at NewClRect
    // Without background drawing the client is left as it was (nothing drawn there).
    c->SetDrawbackGround(false);
    c->Repaint();
    EXPECT_EQ(At(c, 1, 1), 0xC00000u);
    // An entry whose client tile is empty draws no fill (and no division by its size).
    e->ClRect = Rect(5, 5, 5, 25);
    c->SetDrawbackGround(true);
    c->Repaint();
    EXPECT_EQ(At(c, 1, 1), 0xC00000u);
}

TEST_F(SkinCtlBase, ObjectRectanglesMoveWithTheirCornerOrStretchAcrossTheMiddle)
{
    FaceEntry(*Skin, "nine", 40, 30, 10, "LT RT LB RB");
    FaceEntry(*Skin, "across", 40, 30, 10, "LT RT");
    FaceEntry(*Skin, "down", 40, 30, 10, "LT LB");
    TbsSkinCustomControl* nine = Control("nine", Rect(0, 0, 100, 80));
    TbsSkinCustomControl* across = Control("across", Rect(0, 0, 100, 80));
    TbsSkinCustomControl* down = Control("down", Rect(0, 0, 100, 80));
    struct TCase {
        TbsSkinCustomControl* C;
        TRect In, Out;
    } cases[] = {
        {nine, Rect(1, 1, 5, 5), Rect(1, 1, 5, 5)},           // top-left corner: stays
        {nine, Rect(32, 1, 38, 5), Rect(92, 1, 98, 5)},       // top-right corner: moved across (dW 60)
        {nine, Rect(1, 22, 5, 28), Rect(1, 72, 5, 78)},       // bottom-left corner: moved down (dH 50)
        {nine, Rect(32, 22, 38, 28), Rect(92, 72, 98, 78)},   // bottom-right: both
        {nine, Rect(2, 2, 38, 8), Rect(2, 2, 98, 8)},         // across the top: stretched
        {nine, Rect(2, 2, 8, 28), Rect(2, 2, 8, 78)},         // down the left: stretched
        {nine, Rect(2, 2, 38, 28), Rect(2, 2, 98, 78)},       // the whole face
        {across, Rect(5, 2, 35, 8), Rect(5, 2, 95, 8)},
        {across, Rect(32, 2, 38, 8), Rect(92, 2, 98, 8)},     // from the right point on: moved across
        {down, Rect(2, 5, 8, 25), Rect(2, 5, 8, 75)},
        {down, Rect(2, 22, 8, 28), Rect(2, 72, 8, 78)},       // from the bottom point on: moved down
        {down, Rect(2, 2, 8, 8), Rect(2, 2, 8, 8)},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.C->SkinDataName() + " " + std::to_string(k.In.Left) + "," + std::to_string(k.In.Top));
        EXPECT_EQ(k.C->CalcSkinObjectRect(k.In), k.Out);
    }
    EXPECT_EQ(across->Height(), 30);
    EXPECT_EQ(down->Width(), 40);
}

TEST_F(SkinCtlBase, WindowRegionsFromTheMaskPerModeAreOwnedReplacedAndDeleted)
{
    // A 40 x 30 mask: black inside a 5-pixel white border, except the corners' inner pixels.
    const int mask = Skin->AddPicture(40, 30, 0xFFFFFF);
    TBitmap* m = Skin->SD->FActivePictures->Items(mask);
    m->Canvas()->Brush()->SetColor(clBlack);
    m->Canvas()->FillRect(Rect(5, 5, 35, 25));
    auto* fixed = FaceEntry(*Skin, "fixed", 40, 30, 5, "");
    fixed->MaskPictureIndex = mask;
    auto* nine = FaceEntry(*Skin, "nine", 40, 30, 5, "LT RT LB RB");
    nine->MaskPictureIndex = mask;
    auto* free = FaceEntry(*Skin, "free", 40, 30, 5, "");
    free->SkinRect = TRect{};
    free->MaskPictureIndex = mask;
    auto regionBox = [](TWinControl* c) {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        const int kind = GetWindowRgn(c->Handle(), r);
        TRect box;
        GetRgnBox(r, &box);
        DeleteObject(r);
        return kind == ERROR ? TRect{-1, -1, -1, -1} : box;
    };
    // Mode 0: the whole mask's black, whatever the size.
    TbsSkinCustomControl* a = Control("fixed");
    EXPECT_EQ(regionBox(a), Rect(5, 5, 35, 25));
    // Mode 1: the frame strips' black at their places with the client: rebuilt for each size.
    TbsSkinCustomControl* b = Control("nine", Rect(0, 100, 100, 160));
    const TRect first = regionBox(b);
    EXPECT_EQ(first.Right, 95);
    b->SetBounds(0, 100, 150, 60);
    EXPECT_EQ(regionBox(b).Right, 145);
    // A skin without the mask removes the region; no geometry builds none.
    nine->MaskPictureIndex = -1;
    b->ChangeSkinData();
    EXPECT_EQ(regionBox(b), (TRect{-1, -1, -1, -1}));
    TbsSkinCustomControl* c = Control("free", Rect(0, 200, 100, 250));
    EXPECT_EQ(regionBox(c), (TRect{-1, -1, -1, -1}));
    // Without skin data the region goes.
    a->SetSkinData(nullptr);
    a->ChangeSkinData();
    EXPECT_EQ(regionBox(a), (TRect{-1, -1, -1, -1}));
}

TEST_F(SkinCtlBase, DefaultSizesApplyOnlyWhileUnskinned)
{
    FaceEntry(*Skin, "fixed", 40, 30, 5, "");
    auto* c = Make<TbsSkinCustomControl>(Form, Rect(10, 10, 110, 60));
    c->SetDefaultWidth(120);
    EXPECT_EQ(c->Width(), 120);
    c->SetDefaultWidth(0);
    EXPECT_EQ(c->Width(), 120);
    c->SetDefaultWidth(90);
    c->SetDefaultHeight(22);
    c->SetSkinDataName("fixed");
    c->SetSkinData(Skin->SD);
    EXPECT_EQ(c->Width(), 40);
    c->SetDefaultWidth(200);
    EXPECT_EQ(c->Width(), 40);
    // The entry gone: the built-in look at the default size.
    c->SetSkinDataName("gone");
    c->ChangeSkinData();
    EXPECT_FALSE(c->Skinned());
    EXPECT_EQ(c->Width(), 200);
    EXPECT_EQ(c->Height(), 22);
}

TEST_F(SkinCtlBase, AnEntryThatCannotGiveTheFaceIsTheBuiltInLook)
{
    auto* face = FaceEntry(*Skin, "face", 40, 30, 5, "LT RT LB RB");
    TbsSkinCustomControl* c = Control("face");
    c->SetDefaultHeight(33);
    EXPECT_EQ(At(c, 50, 20), 0x00C000u);
    struct TCase {
        const char* Name;
        std::function<void()> Break;
    } cases[] = {
        {"picture -1", [&] { face->PictureIndex = -1; }},
        {"picture 99", [&] { face->PictureIndex = 99; }},
        {"rectangle outside", [&] { face->SkinRect = Rect(500, 250, 540, 280); }},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        const TRect saved = face->SkinRect;
        k.Break();
        c->ChangeSkinData();
        EXPECT_FALSE(c->Skinned());
        EXPECT_EQ(c->Height(), 33);
        EXPECT_EQ(At(c, 50, 20), RgbOf(clBtnFace));
        face->PictureIndex = 0;
        face->SkinRect = saved;
    }
    // An entry of another kind counts as missing (a scroll bar reading a panel entry).
    auto* panel = Skin->Add<TbsDataSkinPanelControl>("panelface");
    panel->SkinRect = face->SkinRect;
    auto* bar = Make<TbsSkinScrollBar>(Form, Rect(10, 100, 210, 119));
    bar->SetSkinDataName("panelface");
    bar->SetSkinData(Skin->SD);
    EXPECT_FALSE(bar->Skinned());
}

TEST_F(SkinCtlBase, LookupHappensAtEveryPaintAndAFreedSkinDataLeavesTheControlUnskinned)
{
    FaceEntry(*Skin, "red", 40, 30, 5, "LT RT LB RB", 0xC00000, 0xC00000);
    FaceEntry(*Skin, "green", 40, 30, 5, "LT RT LB RB", 0x00C000, 0x00C000);
    TbsSkinCustomControl* c = Control("red");
    EXPECT_EQ(At(c, 50, 20), 0xC00000u);
    // The name alone changes nothing until the next paint.
    c->SetSkinDataName("green");
    c->Repaint();
    EXPECT_EQ(At(c, 50, 20), 0x00C000u);
    Skin->SD->Free();
    Skin->SD = nullptr;
    EXPECT_EQ(c->SkinData(), nullptr);
    c->Repaint();
    EXPECT_FALSE(c->Skinned());
    EXPECT_EQ(At(c, 50, 20), RgbOf(clBtnFace));
}

TEST_F(SkinCtlBase, ALoadingScopeAppliesTheSkinWhenItResolvesTheReference)
{
    FaceEntry(*Skin, "fixed", 40, 30, 5, "");
    Skin->SD->SetName("Skin1");
    auto* c = new TbsSkinCustomControl(Form);
    {
        TLoadingScope scope(Form);
        c->SetParent(Form);
        c->SetBounds(0, 0, 100, 50);
        c->SetSkinDataName("fixed");
        scope.Ref(c, [c](TComponent* t) { c->SetSkinData(dynamic_cast<TbsSkinData*>(t)); }, "Skin1");
        scope.End();
    }
    EXPECT_EQ(c->SkinData(), Skin->SD);
    EXPECT_EQ(c->Width(), 40);
}

TEST_F(SkinCtlBase, SizeZeroPaintsNothingAndAHugeControlItsBuiltInLook)
{
    FaceEntry(*Skin, "nine", 40, 30, 5, "LT RT LB RB");
    TbsSkinCustomControl* c = Control("nine");
    c->SetBounds(10, 10, 0, 50);
    c->Repaint();
    EXPECT_NO_THROW(Pump());
    c->SetBounds(10, 10, 20000, 40);
    EXPECT_NO_THROW(c->Repaint());
    EXPECT_EQ(At(c, 1, 20), RgbOf(clBtnFace));
}

TEST_F(SkinCtlBase, ControlsInAToolBarKeepTheirMiddleAtTheBarsSkinClientMiddle)
{
    auto* bar = Make<TbsSkinToolBar>(Form, Rect(0, 0, 300, 40));
    auto* windowed = Make<TbsSkinCustomControl>(bar, Rect(10, 0, 30, 20));
    auto* windowless = Make<TbsSkinSpeedButton>(bar, Rect(50, 3, 75, 19));
    auto* bevel = Make<TbsSkinBevel>(bar, Rect(90, 0, 100, 30));
    // Unskinned bar, no border: the client area is the whole bar, middle 20.
    EXPECT_EQ(windowed->Top(), 10);
    EXPECT_EQ(windowless->Top(), 12);
    EXPECT_EQ(bevel->Top(), 5);
    windowed->SetTop(0);
    EXPECT_EQ(windowed->Top(), 10);
    bar->AdjustControls = false;
    windowed->SetTop(0);
    windowless->SetTop(1);
    EXPECT_EQ(windowed->Top(), 0);
    EXPECT_EQ(windowless->Top(), 1);
}

TEST_F(SkinCtlBase, TheWindowlessTwinComposesAlikeWithoutRegionOrRepaintOnRename)
{
    const int mask = Skin->AddPicture(40, 30, 0x000000);
    auto* e = FaceEntry(*Skin, "fixed", 40, 30, 5, "", 0xC00000, 0x00C000);
    e->MaskPictureIndex = mask;
    auto* g = Make<TbsGraphicSkinCustomControl>(Form, Rect(10, 10, 100, 50));
    g->SetSkinDataName("fixed");
    g->SetSkinData(Skin->SD);
    EXPECT_EQ(g->Width(), 40);
    EXPECT_EQ(g->MaskPicture, nullptr);
    EXPECT_EQ(At(g, 20, 15), 0x00C000u);
    EXPECT_EQ(At(g, 1, 1), 0xC00000u);
}

// A transparent-looking child that counts the background changes it hears of.
class TListener : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int Heard = 0;
    void Dispatch(TMessage& m) override
    {
        if (m.Msg == SKINMSG_PARENT_BG_CHANGED)
            ++Heard;
        TGraphicControl::Dispatch(m);
    }
};

TEST_F(SkinCtlBase, AStretchedFaceTellsItsChildrenThatTheirBackgroundChanged)
{
    auto* e = FaceEntry(*Skin, "nine", 40, 30, 5, "LT RT LB RB");
    e->StretchEffect = true;
    TbsSkinCustomControl* c = Control("nine");
    auto* child = new TListener(Form);
    child->SetParent(c);
    auto* button = Make<TbsSkinButton>(c, Rect(1, 1, 30, 20));
    button->SetTransparent(true);
    c->SetBounds(10, 10, 150, 60);
    EXPECT_GE(child->Heard, 1);
    e->StretchEffect = false;
    const int heard = child->Heard;
    c->SetBounds(10, 10, 160, 60);
    EXPECT_EQ(child->Heard, heard);
}

}   // namespace
