// Panels and the tool bar: the built-in looks and client areas, the skinned caption and group frame, the
// client tile and background picture with their limits, roll-up with a skin change, the paint panel, and
// the tool bar's arrows changing the margins of the same window.
#include "SkinCtlTestSupport.h"

namespace {

class SkinCtlPanel : public TProbeSkinFixture {
protected:
    // A nine-part panel entry: a frame of b pixels in FrameRgb around a client in ClientRgb.
    TbsDataSkinPanelControl* PanelEntry(const std::string& Name, int W, int H, int B, uint32_t Frame, uint32_t Client)
    {
        auto* e = Skin->Add<TbsDataSkinPanelControl>(Name);
        e->SkinRect = Skin->Place(W, H, Frame);
        Skin->Fill(Rect(e->SkinRect.Left + B, e->SkinRect.Top + B, e->SkinRect.Right - B, e->SkinRect.Bottom - B), Client);
        TProbeSkin::NineParts(e, W, H, B);
        return e;
    }
};

TEST_F(SkinCtlPanel, TheBuiltInLookByBorderStyleAndItsClientArea)
{
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 160, 110));
    EXPECT_EQ(p->Width(), 150);
    EXPECT_EQ(At(p, 0, 0), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 149, 99), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 5, 5), RgbOf(clBtnFace));
    EXPECT_EQ(p->GetSkinClientRect(), Rect(1, 1, 149, 99));
    p->SetBorderStyle(TbsSkinBorderStyle::bvRaised);
    EXPECT_EQ(At(p, 0, 0), RgbOf(clBtnHighlight));
    EXPECT_EQ(At(p, 149, 99), RgbOf(clBtnShadow));
    p->SetBorderStyle(TbsSkinBorderStyle::bvLowered);
    EXPECT_EQ(At(p, 0, 0), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 149, 99), RgbOf(clBtnHighlight));
    p->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    EXPECT_EQ(At(p, 0, 0), RgbOf(clBtnFace));
    EXPECT_EQ(p->GetSkinClientRect(), Rect(0, 0, 150, 100));
    // The caption bar: from the top (0, 0, Width, DCH) framed, else inset; the client below it.
    p->SetBorderStyle(TbsSkinBorderStyle::bvFrame);
    p->SetCaptionMode(true);
    p->SetDefaultCaptionHeight(22);
    EXPECT_EQ(At(p, 0, 10), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 140, 21), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 140, 22), RgbOf(clBtnFace));
    EXPECT_EQ(p->GetSkinClientRect(), Rect(1, 23, 149, 99));
    p->SetBorderStyle(TbsSkinBorderStyle::bvRaised);
    EXPECT_EQ(At(p, 0, 10), RgbOf(clBtnHighlight));
    p->SetRibbonStyle(true);
    EXPECT_EQ(At(p, 140, 90), RgbOf(clBtnShadow));
    EXPECT_EQ(At(p, 140, 10), RgbOf(clBtnFace));
    EXPECT_EQ(p->GetSkinClientRect(), Rect(1, 1, 149, 77));
    // EmptyDrawing keeps the whole rectangle for the children.
    p->EmptyDrawing = true;
    EXPECT_EQ(p->GetSkinClientRect(), Rect(0, 0, 150, 100));
}

TEST_F(SkinCtlPanel, TheSkinnedClientAreaIsNewClRect)
{
    PanelEntry("panel", 40, 30, 4, 0xC00000, 0x00C000);
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 160, 110));
    p->SetSkinData(Skin->SD);
    EXPECT_EQ(p->GetSkinClientRect(), Rect(4, 4, 146, 96));
    EXPECT_EQ(At(p, 1, 1), 0xC00000u);
    EXPECT_EQ(At(p, 70, 50), 0x00C000u);
    // Borderless without caption: the whole panel is client, painted with the tile alone.
    p->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    p->Realign();
    EXPECT_EQ(p->GetSkinClientRect(), Rect(0, 0, 150, 100));
    p->Repaint();
    EXPECT_EQ(At(p, 1, 1), 0x00C000u);
}

TEST_F(SkinCtlPanel, EmptyTilesAndPicturesOutsideTheListDrawNoFill)
{
    auto* e = PanelEntry("panel", 40, 30, 4, 0xC00000, 0x00C000);
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 160, 110));
    p->SetSkinData(Skin->SD);
    // A background picture the skin does not have counts as none.
    e->BGPictureIndex = 99;
    p->Repaint();
    EXPECT_EQ(p->BGPictureIndex, -1);
    EXPECT_EQ(At(p, 70, 50), 0x00C000u);
    // One it has fills the panel instead.
    e->BGPictureIndex = Skin->AddPicture(8, 8, 0x0000C0);
    p->Repaint();
    EXPECT_EQ(At(p, 1, 1), 0x0000C0u);
    EXPECT_EQ(At(p, 149, 99), 0x0000C0u);
    // Borderless with an empty client tile: no fill, no fault.
    e->BGPictureIndex = -1;
    e->ClRect = Rect(4, 4, 4, 26);
    p->SetBorderStyle(TbsSkinBorderStyle::bvNone);
    EXPECT_NO_THROW(p->Repaint());
}

TEST_F(SkinCtlPanel, TheSkinnedCaptionLiesWhereTheEntrysCaptionRectMovesTo)
{
    auto* e = PanelEntry("groupbox", 40, 30, 4, 0xC00000, 0x00C000);
    e->CaptionRect = Rect(4, 0, 36, 4);
    e->FontColor = TColor(RGB(0, 0, 255));
    e->CheckImageRect = Skin->Place(4, 4, 0xFF00FF);
    Skin->Fill(Rect(e->CheckImageRect.Left, e->CheckImageRect.Top, e->CheckImageRect.Right - 1, e->CheckImageRect.Bottom - 1), 0xFFFF00);
    e->UnCheckImageRect = Skin->Place(4, 4, 0xFF00FF);
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 110, 60));
    p->SetSkinDataName("groupbox");
    p->SetSkinData(Skin->SD);
    p->SetCaption("W");
    p->SetCaptionMode(true);
    p->SetCheckedMode(true);
    p->SetChecked(true);
    p->Repaint();
    EXPECT_EQ(p->NewCaptionRect, Rect(4, 0, 96, 4));
    // The check image at the caption's left, its bottom-left pixel's colour left out.
    EXPECT_EQ(At(p, 4, 0), 0xFFFF00u);
    // A click on the caption toggles the check (children follow).
    auto* child = Make<TbsSkinCheckRadioBox>(p, Rect(5, 10, 60, 30));
    Click(p, 50, 2);
    EXPECT_FALSE(p->Checked());
    EXPECT_FALSE(child->Enabled());
}

// A skin whose caption rectangle does not stretch with the box (8 to 92 of a 100 wide face, the corners
// above it): the caption takes the width of its text in the font it is drawn with, up to the skin's right
// margin of 8 pixels.
TEST_F(SkinCtlPanel, TheSkinnedCaptionTakesTheWidthOfItsText)
{
    auto* e = PanelEntry("groupbox", 100, 64, 4, 0xC00000, 0x00C000);
    e->CaptionRect = Rect(8, 0, 92, 16);
    e->Alignment = taLeftJustify;
    e->FontColor = TColor(RGB(0, 0, 255));
    // The test font: a wide character 13 pixels, its ink from 1 to 12; a narrow one 7, ink from 1 to 6.
    struct TCase {
        const char* Caption;
        int Width;
        int LastInk;  // the right-most column with ink
    } cases[] = {
        {"如果输出文件存在时", 300, 8 + 9 * 13 - 2},
        {"转换时CPU利用方式", 300, 8 + 7 * 13 + 3 * 7 - 2},
        {"短", 300, 8 + 13 - 2},
        {"如果输出文件存在时", 100, 100 - 8 - 1},
    };
    std::vector<TbsSkinPanel*> panels;
    for (const TCase& c : cases) {
        auto* p = Make<TbsSkinPanel>(Form, Rect(0, int(panels.size()) * 70, c.Width, int(panels.size()) * 70 + 64));
        p->SetSkinDataName("groupbox");
        p->SetSkinData(Skin->SD);
        p->SetCaptionMode(true);
        p->SetCaption(c.Caption);
        panels.push_back(p);
    }
    Pump();
    TSurfacePtr shown = CaptureWindowSurface(Form->Handle());
    for (size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].Caption) + " in " + std::to_string(cases[i].Width));
        int last = -1;
        for (int y = panels[i]->Top(); y < panels[i]->Top() + 16; ++y)
            for (int x = 0; x < cases[i].Width; ++x) {
                const uint8_t* px = shown->ScanLine(y) + x * 4;
                if (px[0] == 0xFF && px[1] == 0 && px[2] == 0) last = x;
            }
        EXPECT_EQ(last, cases[i].LastInk);
    }
}

TEST_F(SkinCtlPanel, TheGroupFrameIsDrawnOverTheParentWithTheStdLabelColour)
{
    PanelEntry("groupbox", 40, 30, 4, 0xC00000, 0x00C000);
    auto* label = Skin->Add<TbsDataSkinStdLabelControl>("stdlabel");
    label->FontColor = TColor(RGB(0, 0, 255));
    Form->SetColor(TColor(RGB(10, 20, 30)));
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 110, 70));
    p->SetSkinDataName("groupbox");
    p->SetSkinData(Skin->SD);
    p->SetCaption("WW");
    p->SetTransparentMode(true);
    p->SetCaptionMode(true);
    // The band is text height + 5 high; the frame's line halfway down it, the parent elsewhere.
    const int th = 13, y0 = (th + 5) / 2;
    EXPECT_EQ(At(p, 2, y0), RgbOf(Skin->SD->SkinColors()->cBtnShadow()));
    EXPECT_EQ(At(p, 0, 40), RgbOf(Skin->SD->SkinColors()->cBtnShadow()));
    EXPECT_EQ(At(p, 50, 40), 0x0A141Eu);
    EXPECT_EQ(At(p, 99, 59), RgbOf(Skin->SD->SkinColors()->cBtnShadow()));
    // The caption text in the stdlabel entry's colour.
    bool blue = false;
    for (int x = 5; x < 40 && !blue; ++x)
        for (int y = 0; y < th + 5 && !blue; ++y)
            blue = At(p, x, y) == 0x0000FFu;
    EXPECT_TRUE(blue);
    // A "stdlabel" entry of another kind counts as missing: the text takes the skin's button text colour.
    label->IDName = "other";
    auto* fake = Skin->Add<TbsDataSkinBevel>("stdlabel");
    (void)fake;
    p->Repaint();
    blue = false;
    for (int x = 5; x < 40 && !blue; ++x)
        for (int y = 0; y < th + 5 && !blue; ++y)
            blue = At(p, x, y) == 0x0000FFu;
    EXPECT_FALSE(blue);
}

TEST_F(SkinCtlPanel, ARolledUpPanelTakesTheNewSkinsCaptionHeight)
{
    auto* e = PanelEntry("groupbox", 40, 30, 4, 0xC00000, 0x00C000);
    e->ClRect = Rect(4, 12, 36, 26);
    auto* p = Make<TbsSkinPanel>(Form, Rect(10, 10, 110, 110));
    p->SetSkinDataName("groupbox");
    p->SetSkinData(Skin->SD);
    p->SetCaptionMode(true);
    p->SetRollUpMode(true);
    p->SetRollUpState(true);
    // Frame and caption without the client: 100 - (100 - 12 - 4) = 16.
    EXPECT_EQ(p->Height(), 16);
    e->ClRect = Rect(4, 20, 36, 26);
    p->ChangeSkinData();
    EXPECT_EQ(p->Height(), 24);
    EXPECT_EQ(p->RealHeight(), 100);
    p->SetRollUpState(false);
    EXPECT_EQ(p->Height(), 100);
}

TEST_F(SkinCtlPanel, APaintPanelPaintsItsClientInEveryLook)
{
    auto* p = Make<TbsSkinPaintPanel>(Form, Rect(10, 10, 110, 60));
    TRect seen;
    p->OnPanelPaint = TbsPaintPanelEvent::FromCallable([&](TObject*, TCanvas* C, TRect R) {
        seen = R;
        C->Brush()->SetColor(TColor(RGB(0, 0, 200)));
        C->FillRect(R);
    });
    p->Repaint();
    EXPECT_EQ(seen, Rect(1, 1, 99, 49));
    EXPECT_EQ(At(p, 50, 25), 0x0000C8u);
    PanelEntry("panel", 40, 30, 4, 0xC00000, 0x00C000);
    p->SetSkinData(Skin->SD);
    EXPECT_EQ(seen, Rect(4, 4, 96, 46));
    EXPECT_EQ(At(p, 50, 25), 0x0000C8u);
    EXPECT_EQ(At(p, 1, 1), 0xC00000u);
    p->SetTransparentMode(true);
    EXPECT_EQ(At(p, 50, 25), 0x0000C8u);
}

// ---- the tool bar ----

TEST_F(SkinCtlPanel, ArrowsChangeTheMarginsOfTheSameWindow)
{
    auto* bar = Make<TbsSkinToolBar>(Form, Rect(0, 0, 200, 30));
    bar->CanScroll = true;
    for (int i = 0; i < 6; ++i)
        Make<TbsSkinSpeedButton>(bar, Rect(i * 50, 2, i * 50 + 50, 27));
    const HWND before = bar->Handle();
    bar->UpdateScrollRange();
    EXPECT_TRUE(bar->ArrowsShown());
    EXPECT_EQ(bar->Handle(), before);
    EXPECT_EQ(bar->ClientWidth(), 176);
    EXPECT_EQ(bar->SMax, 299);
    EXPECT_EQ(bar->SPage, 176);
    // Built-in arrows in the non-client area: frame and arrow pixels drawn at both ends.
    Pump();
    EXPECT_EQ(Pixel(0, 15), RgbOf(clBtnShadow));
    EXPECT_EQ(Pixel(199, 15), RgbOf(clBtnShadow));
    // Scrolling never passes SMax - SPage + 1, and fitting content brings everything back.
    bar->SetScrollOffset(1000);
    bar->ScrollStep(1);
    EXPECT_EQ(bar->SPosition, 124);
    bar->ScrollStep(1);
    EXPECT_EQ(bar->SPosition, 124);
    bar->SetBounds(0, 0, 400, 30);
    EXPECT_FALSE(bar->ArrowsShown());
    EXPECT_EQ(bar->Handle(), before);
    EXPECT_EQ(bar->ClientWidth(), 400);
    EXPECT_EQ(bar->SPosition, 0);
    EXPECT_EQ(bar->Controls(0)->Left(), 0);
    // Negative offsets and non-positive intervals are ignored.
    bar->SetScrollOffset(-5);
    bar->SetScrollTimerInterval(0);
    EXPECT_EQ(bar->ScrollOffset(), 1000);
    EXPECT_EQ(bar->ScrollTimerInterval(), 50);
}

// The skinned arrows of a scrolling tool bar lie in its non-client area: the corners of their face in the
// skin's transparent colour show the form below the bar, as the bar scrolls and as an arrow lights up.
TEST_F(SkinCtlPanel, TheToolBarArrowsShowTheFormThroughTheSkinsTransparentColour)
{
    Form->SetColor(TColor(RGB(10, 20, 30)));
    PanelEntry("toolpanel", 40, 30, 4, 0xC00000, 0x00C000);
    auto* arrow = Skin->Add<TbsDataSkinButtonControl>("resizebutton");
    arrow->SkinRect = Skin->Place(12, 30, 0x0000C0);
    arrow->ActiveSkinRect = Skin->Place(12, 30, 0x00C0C0);
    for (const TRect& face : {arrow->SkinRect, arrow->ActiveSkinRect})
        for (const TPoint& corner : {TPoint{face.Left, face.Top}, TPoint{face.Right - 1, face.Bottom - 1}})
            Skin->Fill(Rect(corner.X, corner.Y, corner.X + 1, corner.Y + 1), 0xFF00FF);
    TProbeSkin::NineParts(arrow, 12, 30, 2);
    auto* bar = Make<TbsSkinToolBar>(Form, Rect(10, 10, 210, 40));
    bar->CanScroll = true;
    for (int i = 0; i < 6; ++i)
        Make<TbsSkinSpeedButton>(bar, Rect(i * 50, 2, i * 50 + 50, 27));
    bar->SetSkinData(Skin->SD);
    bar->UpdateScrollRange();
    bar->ScrollStep(1);
    ASSERT_TRUE(bar->ArrowsShown());
    Pump();
    const uint32_t form = 0x0A141E;
    // The left arrow's face from the bar's (0, 0), the right one's up to (199, 29).
    EXPECT_EQ(Pixel(10, 10), form);
    EXPECT_EQ(Pixel(21, 39), form);
    EXPECT_EQ(Pixel(198, 10 + 15), 0x0000C0u);
    EXPECT_EQ(Pixel(198, 10), form);
    EXPECT_EQ(Pixel(209, 39), form);
    EXPECT_EQ(Pixel(11, 11), 0x0000C0u);
    // Lit under the pointer.
    H().MouseMove(TPoint{15, 25});
    Pump();
    EXPECT_EQ(Pixel(11, 11), 0x00C0C0u);
    EXPECT_EQ(Pixel(10, 10), form);
    EXPECT_EQ(Pixel(21, 39), form);
}

TEST_F(SkinCtlPanel, TheToolBarHandsItsSkinFlatStyleAndCaptionsToItsButtons)
{
    PanelEntry("toolpanel", 40, 30, 4, 0xC00000, 0x00C000);
    auto* bar = Make<TbsSkinToolBar>(Form, Rect(0, 0, 300, 40));
    auto* a = Make<TbsSkinSpeedButton>(bar, Rect(0, 5, 50, 30));
    auto* b = Make<TbsSkinSpeedButton>(bar, Rect(50, 5, 100, 30));
    auto* v = Make<TbsSkinBevel>(bar, Rect(100, 5, 110, 30));
    bar->SetSkinData(Skin->SD);
    EXPECT_EQ(a->SkinData(), Skin->SD);
    EXPECT_EQ(v->SkinData(), Skin->SD);
    bar->SetFlat(true);
    EXPECT_TRUE(a->Flat());
    EXPECT_TRUE(b->Transparent());
    bar->AutoShowHideCaptions = true;
    bar->WidthWithCaptions = 300;
    bar->WidthWithoutCaptions = 120;
    bar->SetShowCaptions(true);
    bar->SetShowCaptions(false);
    EXPECT_FALSE(a->ShowCaption());
    EXPECT_EQ(bar->Width(), 120);
    bar->WidthWithoutCaptions = 0;
    bar->SetShowCaptions(true);
    EXPECT_EQ(bar->Width(), 120);
}

}   // namespace
