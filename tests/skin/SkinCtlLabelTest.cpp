// Labels, the bevel and the check and radio boxes' looks: the "stdlabel" font and colour, disabled text
// twice, auto-size of the text label, the bevel's colours and divider groove, the check marks and images.
#include "SkinCtlTestSupport.h"

namespace {

class SkinCtlLabel : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        Skin = new TProbeSkin(Form);
        Entry = Skin->Add<TbsDataSkinStdLabelControl>("stdlabel");
        Entry->FontName = "PlatformTest";
        Entry->FontHeight = -13;
        Entry->FontColor = TColor(RGB(0, 0, 200));
    }
    void TearDown() override
    {
        delete Skin;
        TSkinCtlFixture::TearDown();
    }
    // Whether any pixel of the control's client shows the colour.
    bool Shows(TControl* c, uint32_t rgb)
    {
        for (int y = 0; y < c->Height(); ++y)
            for (int x = 0; x < c->Width(); ++x)
                if (At(c, x, y) == rgb)
                    return true;
        return false;
    }
    TProbeSkin* Skin = nullptr;
    TbsDataSkinStdLabelControl* Entry = nullptr;
};

TEST_F(SkinCtlLabel, AStdLabelTakesTheSkinsColourAndFontUnlessTold)
{
    auto* l = Make<TbsSkinStdLabel>(Form, Rect(10, 10, 80, 27));
    l->SetCaption("WWW");
    l->Font()->SetColor(TColor(RGB(200, 0, 0)));
    // Unskinned with UseSkinFont: the default font, not the control's.
    l->DefaultFont()->SetColor(TColor(RGB(0, 150, 0)));
    l->DefaultFont()->SetName("PlatformTest");
    l->DefaultFont()->SetHeight(-13);
    l->Repaint();
    EXPECT_TRUE(Shows(l, 0x009600));
    EXPECT_FALSE(Shows(l, 0xC80000));
    l->SetSkinData(Skin->SD);
    EXPECT_TRUE(Shows(l, 0x0000C8));
    // Its own font, the skin's colour.
    l->SetUseSkinFont(false);
    l->Repaint();
    EXPECT_TRUE(Shows(l, 0x0000C8));
    l->SetUseSkinColor(false);
    l->Repaint();
    EXPECT_TRUE(Shows(l, 0xC80000));
    // Disabled: the highlight one pixel down and right, the shadow on top (the skin's colours).
    l->SetUseSkinColor(true);
    l->SetEnabled(false);
    EXPECT_TRUE(Shows(l, RgbOf(Skin->SD->SkinColors()->cBtnShadow())));
    EXPECT_TRUE(Shows(l, RgbOf(Skin->SD->SkinColors()->cBtnHighLight())));
    // An entry of another kind gives no font.
    Skin->SD->CtrlList->Delete(0);
    Skin->Add<TbsDataSkinBevel>("stdlabel");
    l->SetEnabled(true);
    l->ChangeSkinData();
    EXPECT_EQ(l->SkinIndex(), -1);
}

TEST_F(SkinCtlLabel, ATextLabelFitsItsLinesAndARightAlignedOneGrowsLeft)
{
    auto* t = Make<TbsSkinTextLabel>(Form, Rect(100, 10, 165, 75));
    t->SetSkinData(Skin->SD);
    TStringList lines;
    lines.Add("WW");
    lines.Add("WWWW");
    t->SetLines(&lines);
    // Two lines of 13 pixels (the closing line break does not count), four narrow cells wide.
    EXPECT_EQ(t->Height(), 26);
    EXPECT_EQ(t->Width(), 28);
    t->SetAlignment(taRightJustify);
    t->Lines()->Add("WWWWWW");
    EXPECT_EQ(t->Width(), 42);
    EXPECT_EQ(t->Left() + t->Width(), 128);
    EXPECT_EQ(t->Height(), 39);
    t->SetAutoSize(false);
    t->Lines()->Add("W");
    EXPECT_EQ(t->Height(), 39);
}

TEST_F(SkinCtlLabel, TheDividerBevelDrawsAGrooveAcrossItsMiddle)
{
    auto* b = Make<TbsSkinBevel>(Form, Rect(10, 10, 35, 80));
    b->SetShape(bsLeftLine);
    b->SetDividerMode(true);
    b->Repaint();
    const uint32_t dark = RgbOf(clBtnShadow), light = RgbOf(clBtnHighlight);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 25; ++x) {
            const uint32_t want = (y >= 2 && y <= 68 && x == 11) ? dark : (y >= 2 && y <= 68 && x == 12) ? light : RgbOf(clBtnFace);
            ASSERT_EQ(At(b, x, y), want) << x << "," << y;
        }
    // The skin's colours are fixed when the skin is applied, not looked up at paint.
    auto* e = Skin->Add<TbsDataSkinBevel>("bevel");
    e->DarkColor = TColor(RGB(200, 0, 0));
    e->LightColor = TColor(RGB(0, 200, 0));
    b->SetSkinData(Skin->SD);
    EXPECT_EQ(At(b, 11, 30), 0xC80000u);
    EXPECT_EQ(At(b, 12, 30), 0x00C800u);
    e->DarkColor = TColor(RGB(0, 0, 200));
    b->Repaint();
    EXPECT_EQ(At(b, 11, 30), 0xC80000u);
    // A horizontal shape grooves across.
    b->SetShape(bsTopLine);
    EXPECT_EQ(At(b, 5, 34), 0xC80000u);
    // No skin data: the plain colours.
    b->SetSkinData(nullptr);
    EXPECT_EQ(b->DarkColor, clBtnShadow);
}

// ---- check and radio boxes ----

TEST_F(SkinCtlLabel, TheFlatBuiltInBoxesDrawTheirSquareAndMarks)
{
    auto* c = Make<TbsSkinCheckRadioBox>(Form, Rect(10, 10, 160, 34));
    const int m = 12;
    EXPECT_EQ(At(c, 3, m - 7), RgbOf(clBtnShadow));
    EXPECT_EQ(At(c, 10, m), RgbOf(clWindow));
    c->SetChecked(true);
    // The check mark's stroke from (7, m + 1) rising to the right.
    EXPECT_EQ(At(c, 9, m + 3), 0x000000u);
    c->SetRadio(true);
    EXPECT_EQ(At(c, 7, m - 3), 0x000000u);
    EXPECT_EQ(At(c, 12, m + 2), 0x000000u);
    c->SetEnabled(false);
    EXPECT_EQ(At(c, 7, m - 3), RgbOf(clBtnShadow));
    c->SetEnabled(true);
    c->SetRadio(false);
    c->SetAllowGrayed(true);
    c->SetState(cbGrayed);
    EXPECT_EQ(At(c, 9, m + 3), RgbOf(clGrayText));
    // Hovered: the square's frame turns blue.
    MoveTo(c, 30, 10);
    EXPECT_EQ(At(c, 3, m - 7), 0x3B6BB7u);
}

TEST_F(SkinCtlLabel, SkinnedFlatBoxesTakeTheImageOfTheirState)
{
    auto* e = Skin->Add<TbsDataSkinCheckRadioControl>("checkbox");
    e->SkinRect = Skin->Place(60, 20, 0x808080);
    const uint32_t colours[] = {0xC00000, 0x00C000, 0x0000C0, 0xC0C000, 0xC000C0, 0x00C0C0};
    TRect* rects[] = {&e->CheckImageRect, &e->UnCheckImageRect, &e->ActiveCheckImageRect, &e->ActiveUnCheckImageRect,
                      &e->UnEnabledCheckImageRect, &e->UnEnabledUnCheckImageRect};
    for (int i = 0; i < 6; ++i) {
        // A 12 x 12 image with a magenta bottom-left pixel (its transparent colour).
        *rects[i] = Skin->Place(12, 12, colours[i]);
        Skin->Fill(Rect(rects[i]->Left, rects[i]->Bottom - 1, rects[i]->Left + 1, rects[i]->Bottom), 0xFF00FF);
    }
    e->FrameFontColor = clBlack;
    auto* c = Make<TbsSkinCheckRadioBox>(Form, Rect(10, 10, 160, 34));
    c->SetSkinData(Skin->SD);
    auto image = [&] { return At(c, 8, 12); };
    EXPECT_EQ(image(), 0x00C000u);
    c->SetChecked(true);
    EXPECT_EQ(image(), 0xC00000u);
    MoveTo(c, 50, 10);
    EXPECT_EQ(image(), 0x0000C0u);
    c->SetChecked(false);
    EXPECT_EQ(image(), 0xC0C000u);
    MoveTo(c, 300, 200);
    c->SetEnabled(false);
    EXPECT_EQ(image(), 0x00C0C0u);
    c->SetChecked(true);
    EXPECT_EQ(image(), 0xC000C0u);
    // Grayed without a grayed image: the checked one lightened halfway toward white.
    c->SetEnabled(true);
    c->SetAllowGrayed(true);
    c->SetState(cbGrayed);
    // (0.5 of the way: 192 becomes 223.5, rounded half to even.)
    EXPECT_EQ(image(), 0xE08080u);
    // An entry of another kind, or no picture: the built-in look.
    e->PictureIndex = 7;
    c->Repaint();
    EXPECT_FALSE(c->Skinned());
    EXPECT_EQ(At(c, 3, 5), RgbOf(clBtnShadow));
}

TEST_F(SkinCtlLabel, ANonFlatBoxMorphsBetweenItsFaces)
{
    auto* e = Skin->Add<TbsDataSkinCheckRadioControl>("checkbox");
    e->SkinRect = Skin->Place(60, 20, 0xC00000);
    e->ActiveSkinRect = Skin->Place(60, 20, 0x00C000);
    e->LTPoint = TPoint{2, 2};
    e->RTPoint = TPoint{58, 2};
    e->ClRect = Rect(2, 2, 58, 18);
    e->Morphing = true;
    auto* c = Make<TbsSkinCheckRadioBox>(Form, Rect(10, 10, 160, 34));
    c->SetFlat(false);
    c->SetSkinData(Skin->SD);
    EXPECT_EQ(c->Height(), 20);
    EXPECT_EQ(At(c, 100, 1), 0xC00000u);
    MoveTo(c, 100, 5);
    for (int i = 0; i < 5; ++i)
        Advance(20);
    EXPECT_EQ(c->Effects.MorphStep, 5);
    // The tick after the last step ends the timer.
    Advance(20);
    EXPECT_FALSE(c->Effects.MorphTimer.Running());
    EXPECT_EQ(At(c, 100, 1), 0x00C000u);
    // A flat box never morphs.
    c->SetFlat(true);
    c->ChangeSkinData();
    MoveTo(c, 300, 200);
    Advance(20);
    EXPECT_FALSE(c->Effects.MorphTimer.Running());
}

TEST_F(SkinCtlLabel, AnActionsCheckedStateReachesTheBox)
{
    auto* c = Make<TbsSkinCheckRadioBox>(Form, Rect(10, 10, 160, 34));
    auto* a = new TAction(Form);
    a->SetChecked(true);
    int clicks = 0;
    c->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    c->SetAction(a);
    EXPECT_TRUE(c->Checked());
    EXPECT_EQ(clicks, 1);
}

}   // namespace
