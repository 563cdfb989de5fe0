// SkinFormAlpha: the component's translucency, the test that decides whether the layered border is in
// use, the outer-frame bounds, the bounds kept across a border change and the z-order upkeep.
#include <algorithm>

#include "Classes.h"
#include "PeriphLayerTestSupport.h"

namespace {

class SkinFormAlpha : public TLayerFixture {
protected:
    static bool Layered(TForm* F) { return GetWindowLongPtr(F->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED; }
    static int AlphaCalls(HWND H)
    {
        int n = 0;
        for (const auto& c : TLayeredRecorder::Alphas())
            n += c.Wnd == H;
        return n;
    }
};

TEST_F(SkinFormAlpha, TheSettersChangeTheStyleOnlyOnAChange)
{
    TFrameForm f = Make(ProbeSkin());
    ASSERT_FALSE(Layered(f.Form));
    // The current value: nothing is touched.
    f.Frame->SetAlphaBlend(false);
    EXPECT_EQ(AlphaCalls(f->Handle()), 0);
    f.Frame->SetAlphaBlendValue(150);
    EXPECT_EQ(AlphaCalls(f->Handle()), 0);
    // On: the style once and the alpha; twice adds nothing more.
    f.Frame->SetAlphaBlend(true);
    f.Frame->SetAlphaBlend(true);
    EXPECT_TRUE(Layered(f.Form));
    ASSERT_EQ(AlphaCalls(f->Handle()), 1);
    EXPECT_EQ(TLayeredRecorder::Alphas().back().Alpha, 150);
    EXPECT_EQ(TLayeredRecorder::Alphas().back().Flags, DWORD(LWA_ALPHA));
    f.Frame->SetAlphaBlendValue(90);
    EXPECT_EQ(TLayeredRecorder::Alphas().back().Alpha, 90);
    // Off removes the style.
    f.Frame->SetAlphaBlend(false);
    EXPECT_FALSE(Layered(f.Form));
}

TEST_F(SkinFormAlpha, WhileLoadingOnlyTheValueIsStored)
{
    auto* form = new TForm(Application);
    Owned.push_back(form);
    form->HandleNeeded();
    TbsSkinForm* frame = nullptr;
    {
        TLoadingScope scope(form);
        frame = new TbsSkinForm(form);
        frame->SetAlphaBlend(true);
        EXPECT_TRUE(frame->AlphaBlend());
        EXPECT_FALSE(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
        EXPECT_TRUE(TLayeredRecorder::Alphas().empty());
        scope.End();
    }
    EXPECT_TRUE(frame->AlphaBlend());
}

TEST_F(SkinFormAlpha, WithoutLayeredWindowsTheValuesAreOnlyStored)
{
    Recorder.reset();
    TFrameForm f = Make(ProbeSkin());
    f.Frame->SetAlphaBlend(true);
    f.Frame->SetAlphaBlendValue(77);
    EXPECT_TRUE(f.Frame->AlphaBlend());
    EXPECT_EQ(f.Frame->AlphaBlendValue(), 77);
    EXPECT_FALSE(Layered(f.Form));
    // Headless shows no layered windows: the skin's layer frame leaves the border off.
    TbsSkinData* sd = ProbeSkin();
    InstallLayerFrame(sd);
    TFrameForm g = Make(sd, 300, 200, bsSizeable);
    EXPECT_FALSE(g.Frame->IsLayeredBordersActive());
    EXPECT_FALSE(g.Frame->FBorderLayer->FVisible);
}

TEST_F(SkinFormAlpha, WhichFormsWearTheLayeredBorder)
{
    struct TCase {
        const char* Name;
        TFormBorderStyle Border;
        TFormStyle Style;
        bool ShowLayered;
        bool Active;
    } cases[] = {
        {"sizeable", bsSizeable, fsNormal, true, true},
        {"single", bsSingle, fsNormal, true, true},
        {"no border", bsNone, fsNormal, true, false},
        {"skin data says no", bsSizeable, fsNormal, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TbsSkinData* sd = ProbeSkin();
        InstallLayerFrame(sd);
        sd->SetShowLayeredBorders(c.ShowLayered);
        TFrameForm f = Make(sd, 300, 200, c.Border);
        EXPECT_EQ(f.Frame->IsLayeredBordersActive(), c.Active);
        EXPECT_EQ(f.Frame->FBorderLayer->FVisible, c.Active);
        f.Frame->AlwaysDisableLayeredFrames = true;
        EXPECT_FALSE(f.Frame->IsLayeredBordersActive());
    }
    // A skin without a layer picture never has it.
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSizeable);
    EXPECT_FALSE(f.Frame->IsLayeredBordersActive());
}

TEST_F(SkinFormAlpha, OuterBoundsCountTheBorderOut)
{
    struct TCase {
        const char* Name;
        TRect BorderRect;
        bool FullBorder;
        TRect Expected;
    } cases[] = {
        {"sizing border", {10, 10, 50, 50}, false, {20, 30, 310, 230}},
        {"no sizing rectangle", {0, 0, 0, 0}, false, {10, 20, 320, 240}},
        {"full border without rectangle", {0, 0, 0, 0}, true, {10, 20, 320, 240}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayerSpec s;
        s.BorderRect = c.BorderRect;
        s.FullBorder = c.FullBorder;
        TFrameForm f = MakeLayered(s);
        ASSERT_TRUE(f.Frame->FBorderLayer->FVisible);
        f.Frame->SetBounds(10, 20, 310, 220);
        EXPECT_EQ(f->BoundsRect(), c.Expected);
        f.Frame->Move(0, 0);
        EXPECT_EQ(f->Left(), c.Expected.Left - 10);
        EXPECT_EQ(f->Top(), c.Expected.Top - 20);
        EXPECT_EQ(f->Width(), c.Expected.Width());
    }
}

TEST_F(SkinFormAlpha, BoundsAreRestoredAfterABorderChange)
{
    TLayerSpec s;
    s.FullBorder = true;
    TbsSkinData* sd = ProbeSkin();
    InstallLayerFrame(sd, s);
    TFrameForm f = Make(sd, 300, 200, bsSizeable);
    ASSERT_TRUE(f.Frame->FullBorderVisible());
    // Switching the layered borders off keeps the outer frame where it was: the form takes its place.
    sd->SetShowLayeredBorders(false);
    Pump();
    EXPECT_FALSE(f.Frame->FBorderLayer->FVisible);
    EXPECT_EQ(f->BoundsRect(), (TRect{90, 70, 410, 290}));
    // And back: the form returns inside the border.
    sd->SetShowLayeredBorders(true);
    Pump();
    EXPECT_TRUE(f.Frame->FBorderLayer->FVisible);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
}

// The application's restore brings the other visible forms in front of the main form's border windows,
// then the main form; a form that is not the main one leaves the application's restore alone.
TEST_F(SkinFormAlpha, TheMainFormKeepsOtherFormsInFrontOfItsBorder)
{
    TFrameForm other = MakeLayered();
    EXPECT_FALSE(Application->OnRestore.Assigned());
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetBorderStyle(bsSizeable);
    main->SetBounds(300, 200, 300, 200);
    TbsSkinData* sd = ProbeSkin();
    InstallLayerFrame(sd);
    auto* frame = new TbsSkinForm(main);
    frame->SetSkinData(sd);
    main->Show();
    AdvanceTime(100);
    Pump();
    ASSERT_TRUE(frame->FBorderLayer->FVisible);
    ASSERT_TRUE(Application->OnRestore.Assigned());
    SetWindowPos(other->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    auto rank = [](HWND H) {
        const std::vector<HWND> z = TopLevelWindows();
        return int(std::find(z.begin(), z.end(), H) - z.begin());
    };
    const HWND side = frame->FBorderLayer->LeftBorder->Handle();
    ASSERT_GT(rank(other->Handle()), rank(side));
    Application->OnRestore(Application);
    Pump();
    EXPECT_LT(rank(other->Handle()), rank(side));
    EXPECT_LT(rank(main->Handle()), rank(other->Handle()));
}

}   // namespace

// Where layered windows exist a form asking for the animation fades in once shown: layered, from alpha 0
// up in fifteen steps to opaque, and then no longer layered.
TEST_F(SkinFormAlpha, AnAnimatedFormFadesInWhenShownAndEndsOpaque)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200, bsSingle, biSystemMenu, false);
    f.Frame->SetAlphaBlendAnimation(true);
    TLayeredRecorder::Alphas().clear();
    f.Form->Show();
    EXPECT_TRUE(Layered(f.Form));
    std::vector<int> alphas;
    for (const auto& c : TLayeredRecorder::Alphas())
        if (c.Wnd == f->Handle())
            alphas.push_back(c.Alpha);
    EXPECT_EQ(alphas, std::vector<int>{0});
    AdvanceTime(100);
    Pump();
    alphas.clear();
    for (const auto& c : TLayeredRecorder::Alphas())
        if (c.Wnd == f->Handle())
            alphas.push_back(c.Alpha);
    std::vector<int> expected{0};
    for (int a = 17; a <= 255; a += 17)
        expected.push_back(a);
    EXPECT_EQ(alphas, expected);
    EXPECT_FALSE(Layered(f.Form));
    // Without the animation a form shows opaque at once.
    TFrameForm plain = Make(ProbeSkin());
    EXPECT_EQ(AlphaCalls(plain->Handle()), 0);
    EXPECT_FALSE(Layered(plain.Form));
}
