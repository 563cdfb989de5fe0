// Push and speed buttons: the face of each state by its probe colour, glyph numbers, OnPaint, transparency,
// the built-in look, the transition in fifths, frame animations and their limits, the glow frame through
// the layered-window seam, the end of a press that can no longer end, and the click paths.
#include "SkinCtlTestSupport.h"

#include "ActnList.h"
#include "Forms.h"

namespace {

// The five colours differ from one another, so reading one pixel is enough to tell which face was
// painted.
constexpr uint32_t NormalRgb = 0xC00000, ActiveRgb = 0x00C000, DownRgb = 0x0000C0, FocusedRgb = 0xC0C000,
                   DisabledRgb = 0x808080;

// The fixture gives one skin entry five solid-coloured faces, so a test can change a button's
// state and read back the colour that resulted. Tests edit Entry in place to remove a face or add
// an effect. A test that changes platform bindings can do so freely, because TearDown puts them
// back.
class SkinCtlButton : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        Skin = new TProbeSkin(Form);
        Entry = Skin->Add<TbsDataSkinButtonControl>("button");
        Entry->SkinRect = Skin->Place(40, 20, NormalRgb);
        Entry->ActiveSkinRect = Skin->Place(40, 20, ActiveRgb);
        Entry->DownSkinRect = Skin->Place(40, 20, DownRgb);
        Entry->FocusedSkinRect = Skin->Place(40, 20, FocusedRgb);
        Entry->DisabledSkinRect = Skin->Place(40, 20, DisabledRgb);
        // The client area starts two pixels in from the edge of the 40 x 20 face, which leaves a
        // border free of caption and glyph for sampling.
        Entry->ClRect = Rect(2, 2, 38, 18);
        Entry->FontColor = clBlack;
        Entry->DisabledFontColor = clBlack;
    }
    void TearDown() override
    {
        // The bindings are a global shared by the whole test program. Without this line the
        // replaced layered-window functions would leak into later tests.
        bsBindings = FSavedBindings;
        delete Skin;
        TSkinCtlFixture::TearDown();
    }
    // The default rectangle is 40 x 20, the size of the placed faces, so pixel positions in the
    // button match those in the skin picture.
    TbsSkinButton* Button(TRect R = Rect(10, 10, 50, 30))
    {
        auto* b = Make<TbsSkinButton>(Form, R);
        b->SetSkinData(Skin->SD);
        return b;
    }
    // Pixel (1, 1) lies outside ClRect, so no caption or glyph covers it, and it avoids the corner
    // pixel that one test paints in the transparent colour.
    uint32_t Face(TControl* b) { return At(b, 1, 1); }
    TProbeSkin* Skin = nullptr;
    TbsDataSkinButtonControl* Entry = nullptr;
    // The initializer copies the bindings when the fixture is constructed, before a test body can
    // replace them.
    TbsPlatformBindings FSavedBindings = bsBindings;
};

TEST_F(SkinCtlButton, EachStateShowsItsOwnFace)
{
    TbsSkinButton* b = Button();
    auto* other = Button(Rect(100, 10, 140, 30));
    EXPECT_EQ(b->Width(), 40);
    EXPECT_EQ(Face(b), NormalRgb);
    // Writing the field directly bypasses mouse handling and starts no transition, so the test
    // must ask for the repaint itself. SetDown below is expected to repaint on its own.
    b->FMouseIn = true;
    b->Repaint();
    EXPECT_EQ(Face(b), ActiveRgb);
    b->SetDown(true);
    EXPECT_EQ(Face(b), DownRgb);
    b->FMouseIn = false;
    b->Repaint();
    // Down without the mouse: an ungrouped button shows its normal face, a grouped one stays down.
    EXPECT_EQ(Face(b), NormalRgb);
    b->SetGroupIndex(3);
    b->Repaint();
    EXPECT_EQ(Face(b), DownRgb);
    b->SetGroupIndex(0);
    b->SetDown(false);
    b->SetCanFocused(true);
    b->SetFocus();
    EXPECT_EQ(Face(b), FocusedRgb);
    // Without a focused face, a focused button falls back to the active one although the mouse is
    // outside. A repaint is enough here, so the face rectangles must be looked up in the entry at
    // paint time.
    Entry->FocusedSkinRect = TRect{};
    b->Repaint();
    EXPECT_EQ(Face(b), ActiveRgb);
    // Focus moves to the second button first, so that the disabled face is judged without focus
    // playing a part.
    other->SetFocus();
    b->SetEnabled(false);
    EXPECT_EQ(Face(b), DisabledRgb);
    // A disabled button without a disabled face shows its normal one.
    Entry->DisabledSkinRect = TRect{};
    b->Repaint();
    EXPECT_EQ(Face(b), NormalRgb);
    // Forced down (the application button's menu is open).
    b->SetEnabled(true);
    // The button is neither pressed nor under the mouse at this point, so this flag alone must
    // bring up the down face.
    b->FDownState = true;
    b->Repaint();
    EXPECT_EQ(Face(b), DownRgb);
}

TEST_F(SkinCtlButton, FallBacksOfTheEntryFields)
{
    // Empty active and down rectangles must resolve to the normal face. A disabled font colour
    // equal to the normal one would not look disabled, so it gives way to clGray.
    Entry->ActiveSkinRect = TRect{};
    Entry->DownSkinRect = TRect{};
    Entry->FontColor = TColor(RGB(1, 2, 3));
    Entry->DisabledFontColor = TColor(RGB(1, 2, 3));
    TbsSkinButton* b = Button();
    b->GetSkinData();
    EXPECT_EQ(b->ActiveSkinRect, Entry->SkinRect);
    EXPECT_EQ(b->DownSkinRect, Entry->SkinRect);
    EXPECT_EQ(b->DisabledFontColor, clGray);
}

TEST_F(SkinCtlButton, GlyphNumbersFollowTheStripsLength)
{
    TbsSkinButton* b = Button();
    // Glyph numbers count from 1: normal, disabled, down, hot. A state whose glyph lies beyond the
    // strip falls back to 1, so a hot button with three glyphs gets 1 and with four gets 4. Down
    // wins over hot, as the row with four glyphs and both flags set shows by giving 3.
    struct TCase {
        int Num;
        bool Down, MouseIn, Enabled;
        int Glyph;
    } cases[] = {
        {1, true, true, false, 1}, {2, false, false, true, 1}, {2, false, false, false, 2}, {2, true, true, true, 1},
        {3, true, true, true, 3},  {3, false, true, true, 1},  {4, true, true, true, 3},   {4, false, true, true, 4},
        {4, false, false, false, 2},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.Num) + (k.Down ? " down" : "") + (k.MouseIn ? " hot" : "") + (k.Enabled ? "" : " disabled"));
        b->SetNumGlyphs(k.Num);
        b->SetEnabled(k.Enabled);
        EXPECT_EQ(b->GetGlyphNum(k.Down, k.MouseIn), k.Glyph);
    }
    // The last row left the count at 4. Neither 0 nor 5 is a usable count, and after both attempts
    // it must still read 4.
    b->SetNumGlyphs(0);
    b->SetNumGlyphs(5);
    EXPECT_EQ(b->NumGlyphs(), 4);
    // A strip narrower than its glyph count draws nothing and faults nothing.
    TBitmap narrow;
    // Three pixels shared among four glyphs give a glyph width of 3 / 4 = 0 in integer division,
    // the degenerate size that painting must survive.
    narrow.SetSize(3, 16);
    b->SetGlyph(&narrow);
    EXPECT_NO_THROW(b->Repaint());
}

TEST_F(SkinCtlButton, AnOnPaintThatDrawsItselfLeavesTheFaceBare)
{
    TbsSkinButton* b = Button(Rect(10, 10, 110, 40));
    Entry->SkinRect = Skin->Place(40, 20, NormalRgb);
    // The corner points let the face stretch while its borders keep their size. ClRect leaves 40 -
    // 38 = 2 and 20 - 18 = 2 pixels at right and bottom, so at 100 x 30 it becomes (2, 2, 98, 28),
    // the rectangle the handler expects.
    Entry->LTPoint = TPoint{2, 2};
    Entry->RTPoint = TPoint{38, 2};
    Entry->LBPoint = TPoint{2, 18};
    Entry->RBPoint = TPoint{38, 18};
    b->SetCaption("WWWWWW");
    // The entry was edited after the button had taken its skin, so the button has to read it
    // again. The bounds are then set once more so that the expected rectangle rests on a known
    // size.
    b->ChangeSkinData();
    b->SetBounds(10, 10, 100, 30);
    bool called = false;
    b->OnPaint = TbsButtonPaintEvent::FromCallable([&](TObject*, TCanvas*, TRect R, bool, bool, bool& DrawDefault) {
        called = true;
        EXPECT_EQ(R, Rect(2, 2, 98, 28));
        DrawDefault = false;
    });
    b->Repaint();
    // Without this check the test would also pass if the handler had not run and the caption had
    // merely missed the sampled row.
    EXPECT_TRUE(called);
    // No caption pixel anywhere in the middle row.
    for (int x = 3; x < 97; ++x)
        ASSERT_EQ(At(b, x, 15), NormalRgb) << x;
}

TEST_F(SkinCtlButton, ATransparentButtonShowsItsParentOnlyWhileIdle)
{
    Form->SetColor(TColor(RGB(10, 20, 30)));
    TbsSkinButton* b = Button();
    b->SetTransparent(true);
    // At returns red in the high byte, so RGB(10, 20, 30) reads as 0x0A141E.
    EXPECT_EQ(Face(b), 0x0A141Eu);
    b->FMouseIn = true;
    b->Repaint();
    EXPECT_EQ(Face(b), ActiveRgb);
    // It repaints when the parent says its background changed (and only while idle).
    b->FMouseIn = false;
    Form->SetColor(TColor(RGB(30, 20, 10)));
    // The message is sent directly and no Repaint follows, so the new colour can only appear if
    // handling the message repaints the button.
    SendMessage(b->Handle(), SKINMSG_PARENT_BG_CHANGED, 0, 0);
    EXPECT_EQ(Face(b), 0x1E140Au);
}

// The skin's transparent colour in a face (rounded corners) shows what lies below the button: the parent
// under a push button, the form under a windowless speed button, also while the face changes.
TEST_F(SkinCtlButton, TheSkinsTransparentColourShowsWhatLiesBelow)
{
    Form->SetColor(TColor(RGB(10, 20, 30)));
    // The two opposite corner pixels of the normal and active faces become magenta. Right and
    // Bottom are exclusive, hence the - 1. On a 40 x 20 control they land at (0, 0) and (39, 19).
    for (const TRect& face : {Entry->SkinRect, Entry->ActiveSkinRect})
        for (const TPoint& corner : {TPoint{face.Left, face.Top}, TPoint{face.Right - 1, face.Bottom - 1}})
            Skin->Fill(Rect(corner.X, corner.Y, corner.X + 1, corner.Y + 1), 0xFF00FF);
    Entry->Morphing = true;
    TbsSkinButton* b = Button();
    // Focus can change the face as well, so it is ruled out and the mouse alone decides.
    b->SetCanFocused(false);
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(60, 10, 100, 30));
    // Naming the same entry gives the speed button the same faces, so one set of expectations
    // serves both controls.
    s->SetSkinDataName("button");
    s->SetSkinData(Skin->SD);
    for (TControl* c : std::initializer_list<TControl*>{b, s}) {
        SCOPED_TRACE(c->ClassName());
        EXPECT_EQ(At(c, 0, 0), 0x0A141Eu);
        EXPECT_EQ(At(c, 39, 19), 0x0A141Eu);
        EXPECT_EQ(At(c, 1, 1), NormalRgb);
        // Halfway to the hot face and there.
        MoveTo(c, 5, 5);
        // Two ticks of 20 ms bring the transition to step 2 of 5. A blend that ignored the
        // transparent colour would show a magenta tint in the corner here.
        Advance(40);
        EXPECT_EQ(At(c, 0, 0), 0x0A141Eu);
        Advance(100);
        EXPECT_EQ(At(c, 39, 19), 0x0A141Eu);
        EXPECT_EQ(At(c, 1, 1), ActiveRgb);
        MoveTo(c, 300, 200);
        Advance(200);
    }
}

TEST_F(SkinCtlButton, TheBuiltInLookFramesItsFill)
{
    // No skin data is assigned, which is what selects the built-in look. Pixel (0, 0) samples the
    // frame and (5, 3) the fill.
    auto* b = Make<TbsSkinButton>(Form, Rect(10, 10, 85, 35));
    EXPECT_EQ(At(b, 0, 0), RgbOf(clBtnShadow));
    EXPECT_EQ(At(b, 5, 3), RgbOf(clBtnFace));
    b->FMouseIn = true;
    b->Repaint();
    EXPECT_EQ(At(b, 0, 0), 0x3B6BB7u);
    EXPECT_EQ(At(b, 5, 3), 0xC1D4F3u);
    b->SetDown(true);
    EXPECT_EQ(At(b, 5, 3), 0xA2BCE4u);
}

TEST_F(SkinCtlButton, TheTransitionMovesInFifthsAndStops)
{
    Entry->Morphing = true;
    TbsSkinButton* b = Button();
    b->SetCanFocused(false);
    MoveTo(b, 5, 5);
    EXPECT_TRUE(b->Effects.MorphTimer.Running());
    std::vector<int> steps;
    // Five ticks reach the last step. The two extra rounds show that the step stays at 5 and give
    // the timer the further tick it needs to stop.
    for (int i = 0; i < 7; ++i) {
        Advance(20);
        steps.push_back(b->Effects.MorphStep);
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_FALSE(b->Effects.MorphTimer.Running());
    EXPECT_EQ(Face(b), ActiveRgb);
    // Halfway back the face is a blend of both.
    MoveTo(b, 300, 200);
    // Three ticks count the step down from 5 to 2, so the transition reverses from where it
    // stands.
    Advance(60);
    EXPECT_EQ(b->Effects.MorphStep, 2);
    const uint32_t mid = Face(b);
    EXPECT_NE(mid, ActiveRgb);
    EXPECT_NE(mid, NormalRgb);
    // Two of these five ticks bring step 2 down to 0, and the rest leave time for the timer to
    // stop.
    Advance(100);
    EXPECT_EQ(b->Effects.MorphStep, 0);
    EXPECT_FALSE(b->Effects.MorphTimer.Running());
    // Effects switched off: no timer.
    Skin->SD->SetEnableSkinEffects(false);
    MoveTo(b, 5, 5);
    EXPECT_FALSE(b->Effects.MorphTimer.Running());
    EXPECT_EQ(Face(b), ActiveRgb);
}

TEST_F(SkinCtlButton, AReleaseWithoutAPressNeitherClicksNorChecks)
{
    TbsSkinButton* b = Button();
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(60, 10, 100, 30));
    s->SetSkinData(Skin->SD);
    // In checked mode a click toggles Down, so a stray release that was taken for a click would
    // show up in both the counter and the checked state.
    b->SetCheckedMode(true);
    s->SetCheckedMode(true);
    int clicks = 0;
    b->OnClick = s->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    // The pointer over each, a release arrives that no press began (pressed elsewhere, say).
    for (TControl* c : {static_cast<TControl*>(b), static_cast<TControl*>(s)}) {
        MoveTo(c, 5, 5);
        // The message goes straight to the control, so no press comes before it. The pointer is
        // moved over the control first because that is where a release could pass for a click.
        c->Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Pump();
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(s->Down());
    // A real click checks at the press.
    Click(b, 5, 5);
    Click(s, 5, 5);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(b->Down());
    EXPECT_TRUE(s->Down());
}

TEST_F(SkinCtlButton, FrameAnimationsPlayForwardAndBackAndNeedFramesAndAnInterval)
{
    // Four 40 x 20 frames side by side, each in its own colour.
    const uint32_t frames[] = {0x101010, 0x202020, 0x303030, 0x404040};
    TRect strip = Skin->Place(160, 20, 0);
    for (int i = 0; i < 4; ++i)
        Skin->Fill(Rect(strip.Left + i * 40, strip.Top, strip.Left + i * 40 + 40, strip.Bottom), frames[i]);
    Entry->AnimateSkinRect = strip;
    Entry->FrameCount = 4;
    Entry->AnimateInterval = 30;
    TbsSkinButton* b = Button();
    b->SetCanFocused(false);
    MoveTo(b, 5, 5);
    ASSERT_TRUE(b->Effects.AnimateTimer.Running());
    EXPECT_EQ(Face(b), frames[0]);
    // The first frame shows at once on entering, so one interval leads to the second frame and two
    // more to the fourth. The interval after that ends the run and uncovers the active face.
    Advance(30);
    EXPECT_EQ(Face(b), frames[1]);
    Advance(60);
    EXPECT_EQ(Face(b), frames[3]);
    Advance(60);
    EXPECT_FALSE(b->Effects.AnimateTimer.Running());
    EXPECT_EQ(Face(b), ActiveRgb);
    // Backward on leave: the frames replace the normal face, from the last.
    MoveTo(b, 300, 200);
    EXPECT_EQ(Face(b), frames[3]);
    // Playing four frames back at 30 ms takes 120 ms, so 200 ms is ample for the run to finish.
    Advance(200);
    EXPECT_FALSE(b->Effects.AnimateTimer.Running());
    EXPECT_EQ(Face(b), NormalRgb);
    // No frames, or no interval: no animation at all.
    for (auto [count, interval] : {std::pair{0, 30}, std::pair{4, 0}}) {
        Entry->FrameCount = count;
        Entry->AnimateInterval = interval;
        // The button must take over the changed count and interval before the mouse enters. The
        // move out at the end of the round lets the next round begin with a fresh enter.
        b->ChangeSkinData();
        MoveTo(b, 5, 5);
        EXPECT_FALSE(b->Effects.AnimateTimer.Running());
        MoveTo(b, 300, 200);
    }
}

TEST_F(SkinCtlButton, TheGlowFrameFollowsTheMouseWhereLayeredWindowsExist)
{
    // A local static can be used in a lambda without being captured. It keeps its value between
    // runs in one process, hence the separate reset.
    static int updates = 0;
    updates = 0;
    bsBindings.LayeredWindowsAvailable = [] { return true; };
    bsBindings.UpdateLayeredWindow = [](HWND, HDC, const TPoint*, const TSize*, HDC, const TPoint*, COLORREF,
                                        const BLENDFUNCTION*, DWORD) -> BOOL {
        ++updates;
        return TRUE;
    };
    Entry->GlowLayerPictureIndex = Skin->AddPicture(50, 30, 0xFFFFFF);
    Entry->GlowLayerMaskPictureIndex = Skin->AddPicture(50, 30, 0x808080);
    Entry->GlowLayerAlphaBlendValue = 200;
    TbsSkinButton* b = Button();
    b->SetCanFocused(false);
    MoveTo(b, 5, 5);
    EXPECT_TRUE(b->FLayerManager->IsVisible);
    EXPECT_GT(updates, 0);
    MoveTo(b, 300, 200);
    EXPECT_FALSE(b->FLayerManager->IsVisible);
    // Topmost over a stay-on-top form.
    Form->SetFormStyle(fsStayOnTop);
    MoveTo(b, 5, 5);
    EXPECT_TRUE(b->FLayerManager->TopMostMode);
    // The skin data's switch, then the button's own.
    MoveTo(b, 300, 200);
    Skin->SD->SetShowButtonGlowFrames(false);
    MoveTo(b, 5, 5);
    EXPECT_FALSE(b->FLayerManager->IsVisible);
    b->SetAlwaysShowLayeredFrame(true);
    // The glow is shown on entering, so the mouse has to leave and come back before the button's
    // own switch can take effect.
    MoveTo(b, 300, 200);
    MoveTo(b, 5, 5);
    EXPECT_TRUE(b->FLayerManager->IsVisible);
    // A skin change hides it at once.
    b->BeforeChangeSkinData();
    EXPECT_FALSE(b->FLayerManager->IsVisible);
    // Where layered windows do not exist nothing is shown.
    bsBindings.LayeredWindowsAvailable = [] { return false; };
    // The button's override is still on, so the missing platform support alone must keep the frame
    // hidden.
    b->ShowLayer();
    EXPECT_FALSE(b->FLayerManager->IsVisible);
}

TEST_F(SkinCtlButton, AHeldRepeatEndsWhenAModalLoopTakesTheMouse)
{
    TbsSkinButton* b = Button();
    b->SetRepeatMode(true);
    int clicks = 0;
    auto* dialog = new TForm(Application);
    dialog->SetBounds(200, 200, 100, 80);
    b->OnClick = TNotifyEvent::FromCallable([&](TObject*) {
        if (++clicks == 1) {
            // The first repeat opens a modal form, which ends itself.
            PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
            dialog->ShowModal();
        }
    });
    // No release is ever sent. The repeat therefore has to end because the modal loop took the
    // mouse, not because the button came up.
    H().MouseDown(mbiLeft, Screen(b, 5, 5));
    Pump();
    Advance(600);
    EXPECT_EQ(clicks, 1);
    Advance(1000);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->Effects.RepeatTimer.Running());
    EXPECT_FALSE(b->Down());
    // Application owns the dialog, so it would outlive this test's form if it were not freed here.
    dialog->Free();
}

TEST_F(SkinCtlButton, HiddenOrFreedInItsOwnHandlersNothingRunsOn)
{
    TbsSkinButton* b = Button();
    // The button is destroyed while its own mouse-up is still being processed, so nothing after
    // the handler may touch the object.
    b->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int, int) { b->Free(); });
    Click(b, 5, 5);
    auto* c = Button();
    c->SetRepeatMode(true);
    c->OnClick = TNotifyEvent::FromCallable([&](TObject*) { c->SetVisible(false); });
    H().MouseDown(mbiLeft, Screen(c, 5, 5));
    Pump();
    Advance(700);
    EXPECT_FALSE(c->Effects.RepeatTimer.Running());
    // The release arrives after the button has hidden itself, and it must be harmless although the
    // press began on that button.
    H().MouseUp(mbiLeft, Screen(c, 5, 5));
    Pump();
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(100, 100, 140, 125));
    s->OnClick = TNotifyEvent::FromCallable([&](TObject*) { s->Free(); });
    Click(s, 5, 5);
    // There is nothing to compare for the freed buttons; reaching this line without a fault is the
    // result.
    SUCCEED();
}

TEST_F(SkinCtlButton, ButtonClickSetsTheModalResultAndPrefersTheEventOverAnotherAction)
{
    TbsSkinButton* b = Button();
    b->SetModalResult(mrOk);
    std::string log;
    b->OnClick = TNotifyEvent::FromCallable([&](TObject*) { log += "click "; });
    b->ButtonClick();
    EXPECT_EQ(Form->ModalResult(), mrOk);
    auto* action = new TAction(Form);
    action->OnExecute = TNotifyEvent::FromCallable([&](TObject*) { log += "action "; });
    // OnClick is already set and differs from the action's handler, so the next click runs the
    // event alone. Once OnClick is cleared, the same call reaches the action, which gives the
    // order in the log.
    b->SetAction(action);
    b->ButtonClick();
    b->OnClick = nullptr;
    b->ButtonClick();
    EXPECT_EQ(log, "click click action ");
    // A button that cannot take the focus leaves the form's result alone.
    Form->SetModalResult(mrNone);
    b->SetCanFocused(false);
    b->ButtonClick();
    EXPECT_EQ(Form->ModalResult(), mrNone);
}

TEST_F(SkinCtlButton, TheActionsImagesReachAButtonWithoutGlyph)
{
    auto* images = new TImageList(Form);
    TBitmap square;
    square.SetSize(16, 16);
    images->Add(&square, nullptr);
    // The second image makes index 1 valid, a value that a default of 0 or -1 cannot be mistaken
    // for.
    images->Add(&square, nullptr);
    auto* list = new TActionList(Form);
    list->SetImages(images);
    auto* action = new TAction(Form);
    action->SetActionList(list);
    action->SetImageIndex(1);
    TbsSkinButton* b = Button();
    b->SetAction(action);
    EXPECT_EQ(b->ImageList(), images);
    EXPECT_EQ(b->ImageIndex(), 1);
}

// ---- speed buttons ----

TEST_F(SkinCtlButton, AFlatSpeedButtonIsTransparentUntilTheMouseComes)
{
    Form->SetColor(TColor(RGB(10, 20, 30)));
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(10, 10, 50, 30));
    s->SetSkinDataName("button");
    s->SetSkinData(Skin->SD);
    s->SetFlat(true);
    // Transparent follows the state of a flat button: it is true while idle and turns false when
    // the hot or down face has to be painted.
    EXPECT_TRUE(s->Transparent());
    EXPECT_EQ(Face(s), 0x0A141Eu);
    MoveTo(s, 5, 5);
    EXPECT_FALSE(s->Transparent());
    EXPECT_EQ(Face(s), ActiveRgb);
    MoveTo(s, 300, 200);
    EXPECT_TRUE(s->Transparent());
    EXPECT_EQ(Face(s), 0x0A141Eu);
    // A grouped flat button that is down keeps its opaque down face when the mouse leaves.
    s->SetGroupIndex(1);
    MoveTo(s, 5, 5);
    Click(s, 5, 5);
    MoveTo(s, 300, 200);
    EXPECT_FALSE(s->Transparent());
    EXPECT_EQ(Face(s), DownRgb);
}

TEST_F(SkinCtlButton, ADisabledSpeedButtonReportsEnterAndLeaveButTakesNoHotState)
{
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(10, 10, 50, 30));
    s->SetSkinDataName("button");
    s->SetSkinData(Skin->SD);
    s->SetFlat(true);
    s->SetEnabled(false);
    std::string log;
    s->OnMouseEnter = TNotifyEvent::FromCallable([&](TObject*) { log += "enter "; });
    s->OnMouseLeave = TNotifyEvent::FromCallable([&](TObject*) { log += "leave "; });
    MoveTo(s, 5, 5);
    // The events and the hot state are separate: OnMouseEnter fires, yet FMouseIn stays false, so
    // the flat button remains transparent.
    EXPECT_FALSE(s->FMouseIn);
    EXPECT_TRUE(s->Transparent());
    MoveTo(s, 300, 200);
    EXPECT_EQ(log, "enter leave ");
}

TEST_F(SkinCtlButton, ShowCaptionSwitchesBetweenItsWidths)
{
    auto* s = Make<TbsSkinSpeedButton>(Form, Rect(10, 10, 70, 35));
    // No widths have been stored yet, so switching the caption off must leave the width of 70 - 10
    // = 60 alone.
    s->SetShowCaption(false);
    EXPECT_EQ(s->Width(), 60);
    s->SetWidthWithCaption(80);
    s->SetWidthWithoutCaption(30);
    s->SetShowCaption(true);
    EXPECT_EQ(s->Width(), 80);
    s->SetShowCaption(false);
    EXPECT_EQ(s->Width(), 30);
}

TEST_F(SkinCtlButton, APressedFlatButtonLoadedShowsItsDownFace)
{
    TbsSkinSpeedButton* s = nullptr;
    {
        // The scope puts the form in its loading state, so the properties arrive as they would
        // from a stored form. Flat is set before Down, and the end of loading has to leave the
        // button opaque.
        TLoadingScope scope(Form);
        s = new TbsSkinSpeedButton(Form);
        s->SetParent(Form);
        s->SetBounds(10, 10, 40, 20);
        s->SetSkinDataName("button");
        s->SetSkinData(Skin->SD);
        s->SetFlat(true);
        s->SetGroupIndex(1);
        s->SetDown(true);
        scope.End();
    }
    // The form gets a colour unlike any face, so a button wrongly left transparent would be
    // noticed.
    Form->SetColor(TColor(RGB(10, 20, 30)));
    EXPECT_FALSE(s->Transparent());
    s->Repaint();
    // The down face shows without the mouse, not the form's colour through a transparent flat face.
    EXPECT_EQ(Face(s), DownRgb);
    // The centre is sampled too, since a border pixel alone would not prove that the whole face
    // was painted.
    EXPECT_EQ(At(s, 20, 10), DownRgb);
}

}   // namespace
