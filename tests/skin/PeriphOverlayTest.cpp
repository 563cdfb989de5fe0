// SkinOverlay: the still picture laid over a form's client area while it is inactive.
#include "FrameTestSupport.h"
#include "bsSkinForm_Overlay.h"

namespace {

class SkinOverlay : public TFrameFixture {
protected:
    // A shown borderless form at (50, 40), 200 x 100, red, with a blue square at (20, 20) painted on it.
    TForm* PaintedForm()
    {
        auto* f = new TForm(Application);
        Owned.push_back(f);
        f->SetBorderStyle(bsNone);
        f->SetColor(clRed);
        f->SetBounds(50, 40, 200, 100);
        f->OnPaint = TNotifyEvent::FromCallable([f](TObject*) {
            f->Canvas()->Brush()->SetColor(clBlue);
            f->Canvas()->FillRect(TRect{20, 20, 60, 60});
        });
        f->Show();
        Pump();
        return f;
    }
    static int Panels(TComponent* Owner)
    {
        int n = 0;
        for (int i = 0; i < Owner->ComponentCount(); ++i)
            n += dynamic_cast<TbsClientInActivePanel*>(Owner->Components(i)) != nullptr;
        return n;
    }
    static uint32_t At(TbsBitmap* B, int X, int Y) { return *B->GetPixelPtr(X, Y) & 0xFFFFFF; }
};

TEST_F(SkinOverlay, TheVeilShowsTheClientBehindTheBackgroundAtAlpha170)
{
    TForm* f = PaintedForm();
    auto& panel = *new TbsClientInActivePanel(f);
    panel.ShowPanel(f, bsieSemiTransparent);
    ASSERT_TRUE(panel.Buffer);
    EXPECT_TRUE(panel.Visible());
    EXPECT_EQ(panel.Parent(), f);
    EXPECT_EQ(panel.BoundsRect(), (TRect{0, 0, 200, 100}));
    // Red background over red stays red; over the blue square: 170 parts red, 85 parts blue.
    EXPECT_EQ(At(panel.Buffer, 5, 5), 0xFF0000u);
    const uint32_t mixed = At(panel.Buffer, 40, 40);
    EXPECT_NEAR(int(mixed >> 16), 170, 2);
    EXPECT_NEAR(int(mixed & 0xFF), 85, 2);
    // The panel paints its picture and nothing else.
    Pump();
    TSurfacePtr s = CaptureWindowSurface(f->Handle());
    const uint8_t* p = s->ScanLine(40) + 40 * 4;
    EXPECT_NEAR(p[2], 170, 2);
    EXPECT_NEAR(p[0], 85, 2);
    panel.HidePanel();
    EXPECT_FALSE(panel.Buffer);
    EXPECT_FALSE(panel.Visible());
}

TEST_F(SkinOverlay, TheBlurSoftensEdgesAndKeepsFlatParts)
{
    TForm* f = PaintedForm();
    auto& panel = *new TbsClientInActivePanel(f);
    panel.ShowPanel(f, bsieBlur);
    ASSERT_TRUE(panel.Buffer);
    EXPECT_EQ(At(panel.Buffer, 100, 80), 0xFF0000u);
    EXPECT_EQ(At(panel.Buffer, 40, 40), 0x0000FFu);
    const uint32_t edge = At(panel.Buffer, 20, 40);
    EXPECT_GT(edge >> 16, 0u);
    EXPECT_LT(edge >> 16, 0xFFu);
}

// Capturing leaves a repaint the form still has pending to its own paint message.
TEST_F(SkinOverlay, CapturingKeepsAPendingRepaint)
{
    TForm* f = PaintedForm();
    InvalidateRect(f->Handle(), nullptr, FALSE);
    auto& panel = *new TbsClientInActivePanel(f);
    panel.ShowPanel(f, bsieBlur);
    TRect r;
    EXPECT_TRUE(GetUpdateRect(f->Handle(), &r, FALSE));
}

TEST_F(SkinOverlay, NothingForAMissingHiddenOrEmptyForm)
{
    TForm* f = PaintedForm();
    auto& panel = *new TbsClientInActivePanel(f);
    panel.ShowPanel(nullptr, bsieBlur);
    EXPECT_FALSE(panel.Buffer);
    f->SetBounds(50, 40, 200, 0);
    panel.ShowPanel(f, bsieBlur);
    EXPECT_FALSE(panel.Buffer);
    f->SetBounds(50, 40, 200, 100);
    f->Hide();
    panel.ShowPanel(f, bsieSemiTransparent);
    EXPECT_FALSE(panel.Buffer);
    EXPECT_FALSE(panel.Visible());
}

// The frame shows the overlay when its form loses the activation and removes it when it gets it back;
// one panel at a time.
TEST_F(SkinOverlay, TheFrameCoversTheInactiveFormWithOnePanel)
{
    TFrameForm f = Make(ProbeSkin());
    f.Frame->SetClientInActiveEffect(true);
    f.Frame->SetClientInActiveEffectType(bsieBlur);
    ASSERT_FALSE(f.Frame->FInActivePanel);
    MakeActivationSinkWindow();
    Pump();
    ASSERT_TRUE(f.Frame->FInActivePanel);
    EXPECT_TRUE(f.Frame->FInActivePanel->Visible());
    EXPECT_TRUE(f.Frame->FInActivePanel->Buffer);
    f.Frame->ShowClientInActiveEffect();
    EXPECT_EQ(Panels(f.Frame), 1);
    SetForegroundWindow(f->Handle());
    Pump();
    EXPECT_FALSE(f.Frame->FInActivePanel);
    EXPECT_EQ(Panels(f.Frame), 0);
    // A form not shown: the panel is made but stays hidden.
    f->Hide();
    f.Frame->ShowClientInActiveEffect();
    ASSERT_TRUE(f.Frame->FInActivePanel);
    EXPECT_FALSE(f.Frame->FInActivePanel->Visible());
    EXPECT_FALSE(f.Frame->FInActivePanel->Buffer);
    f->Show();
    // The form going away with the panel shown takes the panel with it.
    MakeActivationSinkWindow();
    Pump();
    f->Free();
    Owned.clear();
    Pump();
}

}   // namespace
