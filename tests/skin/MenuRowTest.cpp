// The rows: kinds, skinned faces on a coordinate-coded sheet (caps, tiled middle, divider, the scaled
// faces of the default height), morph steps and frame animation on the virtual clock, the caption's odd
// height rule, marks and glyphs, headers, OnDrawItem, the built-in look, and a menu-item object whose
// picture index names no picture.
#include "MenuTestSupport.h"

using SkinMenuRow = TMenuFixture;

namespace {

// The first row (from the top) of the box where a pixel has the colour, -1 for none.
int FirstRowOf(HWND Wnd, const TRect& Box, uint32_t Rgb)
{
    TSurfacePtr s = CaptureWindowSurface(Wnd);
    for (int y = Box.Top; y < Box.Bottom; ++y)
        for (int x = Box.Left; x < Box.Right; ++x) {
            const uint8_t* p = s->ScanLine(y) + x * 4;
            if ((uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]) == Rgb)
                return y;
        }
    return -1;
}

}   // namespace

TEST_F(SkinMenuRow, KindsFromTheCaptionAndState)
{
    TPopupMenu* m = MakeMenu({"!-Title-", "-Title-", "-", "Plain", "!Off"});
    Menu->Popup(nullptr, CodedSkin(), 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    struct TCase {
        bool Separator, Header, Selectable;
        int Height;
    };
    const TCase expected[] = {{false, true, false, 20}, {false, false, true, 20}, {true, false, false, 6},
                              {false, false, true, 20}, {false, false, false, 20}};
    ASSERT_EQ(w->ItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->Items(i)->IsSeparator(), expected[i].Separator);
        EXPECT_EQ(w->Items(i)->IsHeader(), expected[i].Header);
        EXPECT_EQ(w->Items(i)->Selectable(), expected[i].Selectable);
        EXPECT_EQ(w->Items(i)->ObjectRect.Height(), expected[i].Height);
    }
    // The first selectable row is preselected: the enabled "-Title-".
    EXPECT_EQ(w->ActiveItem, 1);
}

TEST_F(SkinMenuRow, FacesComeFromTheSheetWithCapsAndATiledMiddle)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"A long caption of some width", "B"});
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    const HWND h = w->Handle();
    const TRect r = w->Items(1)->ObjectRect;   // normal face
    ASSERT_GT(r.Width(), 2 * Normal.Width());
    auto px = [&](int x, int y) { return Pixel(h, r.Left + x, r.Top + y); };
    EXPECT_EQ(px(3, 2), Coded(3, 2, 1));                                  // left cap
    EXPECT_EQ(px(20 + 70 + 5, 2), Coded(20 + 5, 2, 1));                   // middle tiled again
    EXPECT_EQ(px(r.Width() - 1, 2), Coded(Normal.Right - 1, 2, 1));       // right cap
    // With the normal face stretched, the middle is no longer a copy.
    MenuItemObject(sd)->InActiveStretchEffect = true;
    w->Repaint();
    EXPECT_NE(px(20 + 70 + 5, 2), Coded(20 + 5, 2, 1));
    EXPECT_EQ(px(3, 2), Coded(3, 2, 1));
    // The default height: the face is scaled to 30 px, corners kept.
    Menu->Hide();
    Pump();
    Menu->UseSkinSize = false;
    Menu->DefaultMenuItemHeight = 30;
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    w = Level(0);
    Pump();
    const TRect r2 = w->Items(1)->ObjectRect;
    EXPECT_EQ(r2.Height(), 30);
    EXPECT_EQ(Pixel(w->Handle(), r2.Left + 3, r2.Top + 1), Coded(3, 1, 1));
    EXPECT_EQ(Pixel(w->Handle(), r2.Left + 3, r2.Bottom - 1), Coded(3, 19, 1));
}

TEST_F(SkinMenuRow, MorphingMovesAFifthEvery20MsAndNotWithoutEffects)
{
    TbsSkinData* sd = CodedSkin(true);
    MenuItemObject(sd)->Morphing = true;
    TPopupMenu* m = MakeMenu({"A", "B", "C"});
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    TbsSkinMenuItem* b = w->Items(1);
    PointAt(RowCentre(0, 1));
    ASSERT_TRUE(b->Active);
    std::vector<double> steps;
    for (int i = 0; i < 6; ++i) {
        steps.push_back(b->MorphKf());
        AdvanceTime(20);
    }
    EXPECT_EQ(steps, (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8, 1.0}));
    EXPECT_FALSE(w->MorphTimer->Enabled());   // stopped once nothing moves
    // Back to the normal face in five steps.
    PointAt(RowCentre(0, 2));
    EXPECT_FALSE(b->Active);
    AdvanceTime(100);
    EXPECT_EQ(b->MorphKf(), 0);
    // Halfway the face is a blend of both faces.
    PointAt(RowCentre(0, 1));
    AdvanceTime(30);
    EXPECT_GT(b->MorphKf(), 0);
    EXPECT_LT(b->MorphKf(), 1);
    Pump();
    const uint32_t mid = Pixel(w->Handle(), b->ObjectRect.Left + 3, b->ObjectRect.Top + 2);
    EXPECT_NE(mid, Coded(3, 2, 1));
    EXPECT_NE(mid, Coded(3, 22, 1));
    // Without the skin's effects the face changes at once.
    Menu->Hide();
    Pump();
    sd->SetEnableSkinEffects(false);
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    w = Level(0);
    PointAt(RowCentre(0, 1));
    EXPECT_FALSE(w->MorphTimer->Enabled());
    EXPECT_EQ(w->Items(1)->MorphKf(), 0);
    Pump();
    EXPECT_EQ(Pixel(w->Handle(), w->Items(1)->ObjectRect.Left + 3, w->Items(1)->ObjectRect.Top + 2), Coded(3, 22, 1));
}

TEST_F(SkinMenuRow, AnimationFramesRunForwardAndBackwardOnlyWithInActiveAnimation)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin(true);
    TbsDataSkinMenuItem* mi = MenuItemObject(sd);
    mi->AnimateSkinRect = Frames;
    mi->FrameCount = 3;
    mi->AnimateInterval = 30;
    TPopupMenu* m = MakeMenu({"A", "B", "C"});
    for (bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "InActiveAnimation" : "no InActiveAnimation");
        mi->InActiveAnimation = backwards;
        Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
        TbsSkinPopupWindow* w = Level(0);
        TbsSkinMenuItem* b = w->Items(1);
        // Frames lie side by side (the face is as high as the strip): frame n starts at 100 (n - 1).
        EXPECT_EQ(b->GetAnimationFrameRect(2), (TRect{100, 50, 200, 70}));
        PointAt(RowCentre(0, 1));
        std::vector<int> frames;
        for (int i = 0; i < 5; ++i) {
            frames.push_back(b->CurrentFrame);
            if (b->CurrentFrame >= 1 && b->CurrentFrame <= 3) {
                Pump();
                EXPECT_EQ(Pixel(w->Handle(), b->ObjectRect.Left + 3, b->ObjectRect.Top + 1),
                          Coded(Frames.Left + 100 * (b->CurrentFrame - 1) + 3, Frames.Top + 1, 1));
            }
            AdvanceTime(30);
        }
        EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4}));
        PointAt(RowCentre(0, 2));
        frames.clear();
        for (int i = 0; i < 5; ++i) {
            frames.push_back(b->CurrentFrame);
            AdvanceTime(30);
        }
        if (backwards)
            EXPECT_EQ(frames, (std::vector<int>{4, 3, 2, 1, 0}));
        else
            EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 0}));
        Menu->Hide();
        Pump();
    }
    // A strip taller than the face holds its frames one below the other.
    mi->AnimateSkinRect = TRect{0, 0, 100, 60};
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    EXPECT_EQ(Level(0)->Items(0)->GetAnimationFrameRect(3), (TRect{0, 40, 100, 60}));
}

TEST_F(SkinMenuRow, CaptionsOfOddHeightStandOnePixelHigher)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"Top", "Caption"});
    for (int height : {12, 13}) {
        SCOPED_TRACE(height);
        MenuItemObject(sd)->FontHeight = height;
        Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
        TbsSkinPopupWindow* w = Level(0);
        Pump();
        const TRect r = w->Items(1)->ObjectRect;
        // The test font's boxes start one row below the text's top; the caption is centred on the text
        // rectangle's middle (10), one pixel higher for an odd height.
        const int top = r.Top + 10 - height / 2 - (height & 1) + 1;
        EXPECT_EQ(FirstRowOf(w->Handle(), TRect{r.Left + TextRct.Left + 16, r.Top, r.Right - 20, r.Bottom}, Rgb(0x0000FF)),
                  top);
        Menu->Hide();
        Pump();
    }
}

TEST_F(SkinMenuRow, MarksAndGlyphs)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"Top", "*Check", "@Radio", "Sub>", "S1", "<"});
    auto* il = new TCustomImageList(Form);
    il->SetWidth(8);
    il->SetHeight(8);
    TBitmap g;
    g.SetPixelFormat(pf32bit);
    g.SetSize(8, 8);
    g.Canvas()->Brush()->SetColor(TColor(0x00FFFF));
    g.Canvas()->FillRect(TRect{0, 0, 8, 8});
    il->Add(&g, nullptr);
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    const uint32_t ink = Rgb(0x0000FF);   // the normal font colour marks them
    auto row = [&](int i) { return w->Items(i)->ObjectRect; };
    // Drawn marks (the skin has no images for them) at (TextRct.Left + 2, middle - 4).
    const int x0 = TextRct.Left + 2;
    EXPECT_EQ(Pixel(w->Handle(), row(1).Left + x0, row(1).Top + 10 - 4 + 5), ink);          // check stroke start
    EXPECT_EQ(Pixel(w->Handle(), row(2).Left + x0 + 3, row(2).Top + 10 - 4 + 1 + 3), ink);  // radio dot centre
    // The submenu arrow: a 7-px column at the text rectangle's right - 7.
    const int ax = row(3).Left + TextRct.Right + (row(3).Width() - Normal.Width()) - 7;
    EXPECT_EQ(Pixel(w->Handle(), ax, row(3).Top + 10 - 4), ink);
    EXPECT_EQ(Pixel(w->Handle(), ax, row(3).Top + 10 - 4 + 6), ink);
    Menu->Hide();
    Pump();
    // The skin's images replace the drawn marks: centred in (TextRct.Left + 2, 0, TextRct.Left + 16, 20).
    MenuItemObject(sd)->CheckImageRect = Check;
    MenuItemObject(sd)->ArrowImageRect = Arrow;
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    w = Level(0);
    Pump();
    EXPECT_EQ(Pixel(w->Handle(), row(1).Left + TextRct.Left + 2 + 2 + 1, row(1).Top + 5 + 1), Coded(Check.Left + 1, Check.Top + 1, 1));
    Menu->Hide();
    Pump();
    // A checked item with an image: the image and a 1-px frame round it, no mark.
    auto* pm = static_cast<TPopupMenu*>(m);
    pm->SetImages(il);
    Find(m->Items(), "Check")->SetImageIndex(0);
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    w = Level(0);
    Pump();
    EXPECT_EQ(w->GlyphWidth, 8 + 5);
    const int gx = row(1).Left + TextRct.Left + 2, gy = row(1).Top + 10 - 4;
    EXPECT_EQ(Pixel(w->Handle(), gx + 2, gy + 2), Rgb(0x00FFFF));
    EXPECT_EQ(Pixel(w->Handle(), gx - 1, gy - 1), ink);
    EXPECT_EQ(Pixel(w->Handle(), gx + 8, gy + 8), ink);
}

TEST_F(SkinMenuRow, AnOnDrawItemHandlerReplacesTheTextAndGetsTheRow)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"Top", "Owner drawn"});
    TMenuItem* item = Find(m->Items(), "Owner drawn");
    std::vector<TObject*> senders;
    std::vector<TRect> rects;
    item->OnDrawItem = TMenuDrawItemEvent::FromCallable([&](TObject* Sender, TCanvas* C, TRect R, bool) {
        senders.push_back(Sender);
        rects.push_back(R);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(TColor(0x00FF00));
        C->FillRect(TRect{R.Left, R.Top + 5, R.Left + 4, R.Top + 9});
    });
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.back(), w->Items(1));
    const TRect r = w->Items(1)->ObjectRect;
    EXPECT_EQ(rects.back(), (TRect{TextRct.Left, 0, TextRct.Right + r.Width() - Normal.Width(), 20}));
    EXPECT_EQ(Pixel(w->Handle(), r.Left + TextRct.Left + 1, r.Top + 6), Rgb(0x00FF00));
    // Nothing of the caption is drawn.
    EXPECT_EQ(FirstRowOf(w->Handle(), TRect{r.Left + TextRct.Left + 16, r.Top, r.Right - 20, r.Bottom}, Rgb(0x0000FF)), -1);
}

TEST_F(SkinMenuRow, AHeaderShowsItsWordOnTheHeaderEntryOrOnlyItsBackground)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TPopupMenu* m = MakeMenu({"A", "!-Title-"});
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    const TRect r = w->Items(1)->ObjectRect;
    // Without "menuheader" and "label" the row shows its normal face and nothing else.
    EXPECT_EQ(Pixel(w->Handle(), r.Left + 30, r.Top + 10), Coded(30, 10, 1));
    Menu->Hide();
    Pump();
    // With a "menuheader" label entry (picture 1, rows 0..20), its face and the word in its colour.
    auto* mh = new TbsDataSkinLabelControl("menuheader");
    mh->PictureIndex = 1;
    mh->SkinRect = TRect{100, 0, 200, 20};
    mh->LTPoint = TPoint{5, 0};
    mh->RTPoint = TPoint{95, 0};
    mh->ClRect = TRect{0, 0, 100, 20};
    mh->FontName = "PlatformTest";
    mh->FontHeight = 12;
    mh->FontColor = TColor(0xFF00FF);
    sd->CtrlList->Add(mh);
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    w = Level(0);
    Pump();
    EXPECT_EQ(Pixel(w->Handle(), r.Left + 2, r.Top + 1), Coded(102, 1, 1));
    // "Title": 5 characters of 6 px centred in the row.
    const int textLeft = r.Left + (r.Width() - 30) / 2;
    EXPECT_EQ(FirstRowOf(w->Handle(), TRect{textLeft, r.Top, textLeft + 30, r.Bottom}, Rgb(0xFF00FF)), r.Top + 1);
    EXPECT_EQ(FirstRowOf(w->Handle(), TRect{r.Left, r.Top, textLeft - 2, r.Bottom}, Rgb(0xFF00FF)), -1);
    // A "menuheader" of another kind counts as missing.
    sd->CtrlList->Remove(mh);
    auto* wrong = new TbsDataSkinButtonControl("menuheader");
    sd->CtrlList->Add(wrong);
    Menu->Hide();
    Pump();
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    Pump();
    EXPECT_EQ(Pixel(Level(0)->Handle(), r.Left + 2, r.Top + 1), Coded(2, 1, 1));
}

TEST_F(SkinMenuRow, TheBuiltInLook)
{
    TPopupMenu* m = MakeMenu({"Open", "-", "!Off", "*Checked"});
    Menu->Popup(nullptr, nullptr, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    const HWND h = w->Handle();
    auto r = [&](int i) { return w->Items(i)->ObjectRect; };
    // The preselected row: filled RGB(C1, D4, F3); others clWindow; the separator a clBtnShadow line.
    EXPECT_EQ(Pixel(h, r(0).Left + 1, r(0).Top + 1), 0xC1D4F3u);
    EXPECT_EQ(Pixel(h, r(2).Left + 1, r(2).Top + 1), Rgb(clWindow));
    EXPECT_EQ(Pixel(h, r(1).Left + 10, r(1).Top + 2), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(h, r(1).Left + 10, r(1).Top + 1), Rgb(clWindow));
    // The disabled caption in clBtnShadow, the check mark in the text colour at (I.Left + 3, middle - 4).
    EXPECT_GE(FirstRowOf(h, TRect{r(2).Left + 21, r(2).Top, r(2).Right, r(2).Bottom}, Rgb(clBtnShadow)), 0);
    EXPECT_EQ(Pixel(h, r(3).Left + 2 + 3, r(3).Top + 10 - 4 + 5), Rgb(clWindowText));
    // The level: a clBtnShadow frame, a clWindow frame inside it, the clBtnFace glyph column below the rows.
    EXPECT_EQ(Pixel(h, 0, 5), Rgb(clBtnShadow));
    EXPECT_EQ(Pixel(h, 1, 5), Rgb(clWindow));
}

TEST_F(SkinMenuRow, AMenuItemObjectWithoutItsPictureDrawsEmptyFacesAndLeavesTheSkinAlone)
{
    using namespace menutest;
    TbsSkinData* sd = CodedSkin();
    TbsDataSkinMenuItem* mi = MenuItemObject(sd);
    mi->ActivePictureIndex = 7;
    TPopupMenu* m = MakeMenu({"A", "-", "B"});
    Menu->Popup(nullptr, sd, 0, TRect{100, 100, 100, 100}, m->Items(), false);
    TbsSkinPopupWindow* w = Level(0);
    Pump();
    // The skin data keeps its rectangles: every later row, and a later skin save, see them as loaded.
    EXPECT_EQ(mi->SkinRect, Normal);
    EXPECT_EQ(mi->ActiveSkinRect, Active);
    EXPECT_TRUE(RectIsEmpty(w->Items(0)->SkinRect));
    EXPECT_TRUE(RectIsEmpty(w->Items(0)->ActiveSkinRect));
    // Rows keep the object's heights and still show their text.
    EXPECT_EQ(w->Items(2)->ObjectRect.Height(), 20);
    const TRect r = w->Items(2)->ObjectRect;
    EXPECT_GE(FirstRowOf(w->Handle(), TRect{r.Left + TextRct.Left, r.Top, r.Right, r.Bottom}, Rgb(0x0000FF)), 0);
}
