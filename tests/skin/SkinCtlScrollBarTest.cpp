// The scroll bar's numbers: one clamp for every setter (the page's limit with Min, also in the Max
// setter), 64-bit arithmetic at the extremes, ratios within 0..1, the parts' geometry with halves rounded
// to even, short bars and the Both marker, the skinned parts, and a press that ends when the mouse is taken.
#include "SkinCtlTestSupport.h"

#include <climits>

namespace {

class SkinCtlScrollBar : public TSkinCtlFixture {
protected:
    TbsSkinScrollBar* Bar(TRect R = Rect(10, 10, 210, 29))
    {
        auto* b = Make<TbsSkinScrollBar>(Form, R);
        changes = 0;
        b->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++changes; });
        return b;
    }
    int changes = 0;
};

TEST_F(SkinCtlScrollBar, OneClampForEverySetter)
{
    struct TCase {
        int Min, Max, Page, Position, Want;
    } cases[] = {
        {0, 100, 0, 150, 100},  {0, 100, 0, -5, 0},      {0, 100, 10, 95, 91},  {0, 100, 10, 91, 91},
        {10, 200, 10, 5, 10},   {10, 200, 10, 195, 191}, {0, 100, 101, 50, 0},  {50, 40, 0, 45, 50},
        {50, 40, 5, 45, 50},    {INT_MIN, INT_MAX, 0, 0, 0},
    };
    TbsSkinScrollBar* b = Bar();
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.Min) + ".." + std::to_string(k.Max) + " page " + std::to_string(k.Page) + " at " +
                     std::to_string(k.Position));
        b->SetRange(k.Min, k.Max, k.Position, k.Page);
        EXPECT_EQ(b->Position(), k.Want);
        b->SetRange(k.Min, k.Max, k.Min, k.Page);
        b->SimplySetPosition(k.Position);
        EXPECT_EQ(b->Position(), k.Want);
    }
    EXPECT_EQ(changes, 0);
    // The Max setter clamps with the page and re-checks Min (Min 10, Max 200, page 10, at 95, Max 100).
    b->SetRange(10, 200, 95, 10);
    b->SetMax(100);
    EXPECT_EQ(b->Position(), 91);
    b->SetMax(15);
    EXPECT_EQ(b->Position(), 10);
    // The page test counts from Min: Min 10, Max 100, at 95: a page of 6 fits (95 - 10 + 6 = 91), 7 not.
    b->SetRange(10, 100, 95, 0);
    b->SetPageSize(6);
    EXPECT_EQ(b->PageSize(), 6);
    b->SetRange(10, 100, 95, 0);
    b->SetPageSize(7);
    EXPECT_EQ(b->PageSize(), 0);
    EXPECT_EQ(changes, 0);
    // The Position setter tells of real changes only.
    b->SetRange(0, 100, 0, 0);
    b->SetPosition(150);
    b->SetPosition(150);
    EXPECT_EQ(changes, 1);
}

TEST_F(SkinCtlScrollBar, TheExtremesSaturateAndRatiosStayWithinTheTrack)
{
    TbsSkinScrollBar* b = Bar();
    b->SetRange(INT_MIN, INT_MAX, INT_MAX, 0);
    EXPECT_EQ(b->Position(), INT_MAX);
    b->SetLargeChange(INT_MAX);
    b->SetSmallChange(INT_MAX);
    // Steps of the largest size saturate instead of wrapping: an arrow from the top, pages both ways.
    b->SetPosition(INT_MAX - 1);
    Click(b, 190, 9);
    EXPECT_EQ(b->Position(), INT_MAX);
    b->SetPosition(0);
    Click(b, 180, 9);
    EXPECT_EQ(b->Position(), INT_MAX);
    b->SetPosition(INT_MIN + 5);
    Click(b, 180, 9);
    EXPECT_EQ(b->Position(), 4);
    b->SetRange(INT_MIN, INT_MAX, INT_MIN, 1);
    EXPECT_EQ(b->Position(), INT_MIN);
    // Max below Min, huge pages: the thumb stays on the track.
    for (auto [mn, mx, pos, page] : {std::tuple{100, 0, 50, 0}, std::tuple{0, 100, 50, INT_MAX}, std::tuple{INT_MIN, INT_MAX, 0, INT_MAX},
                                     std::tuple{INT_MAX, INT_MIN, 0, 0}}) {
        b->SetRange(mn, mx, pos, page);
        b->CalcRects();
        const TRect t = b->Buttons[0].R;
        if (!RectIsEmpty(t)) {
            EXPECT_GE(t.Left, 17);
            EXPECT_LE(t.Right, 183);
        }
    }
}

TEST_F(SkinCtlScrollBar, TheThumbsGeometryRoundsHalvesToEven)
{
    TbsSkinScrollBar* b = Bar();
    // A new bar: 200 x 19, thumb 16 long at the track's start.
    b->CalcRects();
    EXPECT_EQ(b->Buttons[0].R, Rect(17, 1, 33, 18));
    EXPECT_EQ(b->Buttons[1].R, Rect(183, 1, 199, 18));
    EXPECT_EQ(b->Buttons[2].R, Rect(1, 1, 17, 18));
    struct TCase {
        int W, Max, Page, Position;
        TRect Thumb;
    } cases[] = {
        // Track 17..183 (166): offsets 25..175, BOffset Round(150 * r).
        {200, 100, 0, 50, Rect(92, 1, 108, 18)},   // r 0.5: 75
        {200, 4, 0, 1, Rect(55, 1, 71, 18)},       // 37.5 rounds to 38
        {200, 4, 0, 3, Rect(129, 1, 145, 18)},     // 112.5 rounds to 112
        {200, 100, 50, 51, Rect(101, 1, 183, 18)}, // page: T = Round(166 * 50 / 101) = 82; r = 1
        {200, 100, 101, 0, Rect(17, 1, 183, 18)},  // a page of the whole range: the whole track
        {60, 100, 0, 0, Rect(17, 1, 33, 18)},      // a track of 26 still holds the thumb
        {45, 100, 0, 0, TRect{}},                  // a track shorter than the thumb: no thumb
        {20, 100, 0, 0, TRect{}},                  // shorter than its arrows: no thumb, no part outside
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(std::to_string(k.W) + " " + std::to_string(k.Page) + " " + std::to_string(k.Position));
        b->SetBounds(10, 10, k.W, 19);
        b->SetRange(0, k.Max, k.Position, k.Page);
        b->CalcRects();
        EXPECT_EQ(b->Buttons[0].R, k.Thumb);
        for (int i = 1; i <= 2; ++i) {
            const TRect& r = b->Buttons[i].R;
            if (!RectIsEmpty(r)) {
                EXPECT_GE(r.Left, 0);
                EXPECT_LE(r.Right, k.W);
            }
        }
    }
    // Vertical: a page beyond the range puts the thumb against the top.
    b->SetKind(sbVertical);
    b->SetBounds(10, 10, 19, 200);
    b->SetRange(0, 100, 0, 101);
    b->CalcRects();
    EXPECT_EQ(b->Buttons[0].R.Top, 17);
}

TEST_F(SkinCtlScrollBar, TheBothMarkerShortensTheBuiltInBar)
{
    TbsSkinScrollBar* b = Bar();
    b->SetBoth(true);
    b->CalcRects();
    EXPECT_EQ(b->Buttons[1].R, Rect(164, 1, 180, 18));
    EXPECT_EQ(At(b, 190, 9), RgbOf(clBtnFace));
    b->SetBothMarkerWidth(-1);
    EXPECT_EQ(b->BothMarkerWidth(), 19);
    // A marker wider than the bar leaves no part inside it and no thumb.
    b->SetBothMarkerWidth(500);
    b->CalcRects();
    EXPECT_TRUE(RectIsEmpty(b->Buttons[0].R));
    EXPECT_TRUE(RectIsEmpty(b->Buttons[1].R));
    EXPECT_NO_THROW(b->Repaint());
    b->SetBoth(false);
    EXPECT_EQ(b->SkinDataName(), "hscrollbar");
}

TEST_F(SkinCtlScrollBar, TheDefaultSkinsPartsFollowTheBarsSize)
{
    TbsSkinData* sd = LoadDefaultSkin(Form);
    TbsSkinScrollBar* b = Bar(Rect(10, 10, 310, 29));
    b->SetSkinData(sd);
    ASSERT_TRUE(b->Skinned());
    b->CalcRects();
    // The arrows at both ends of a bar wider than the skin's, the track between them.
    EXPECT_EQ(b->Buttons[1].R.Right, 300);
    EXPECT_EQ(b->Buttons[2].R.Left, 0);
    EXPECT_EQ(b->NewTrackArea.Left, b->Buttons[2].R.Right);
    EXPECT_EQ(b->NewTrackArea.Right, b->Buttons[1].R.Left);
    // A click on the right arrow steps up.
    Click(b, 295, 9);
    EXPECT_EQ(b->Position(), 1);
    auto* v = Make<TbsSkinScrollBar>(Form, Rect(350, 10, 369, 250));
    v->SetKind(sbVertical);
    v->SetSkinDataName("vscrollbar");
    v->SetSkinData(sd);
    v->CalcRects();
    EXPECT_EQ(v->Buttons[1].R.Bottom, 240);
    Click(v, 9, 235);
    EXPECT_EQ(v->Position(), 1);
}

TEST_F(SkinCtlScrollBar, ADragEndsWithItsLastChangeWhenAModalLoopTakesTheMouse)
{
    TbsSkinScrollBar* b = Bar();
    int last = 0;
    b->OnLastChange = TNotifyEvent::FromCallable([&](TObject*) { ++last; });
    H().MouseMove(Screen(b, 25, 9));
    H().MouseDown(mbiLeft, Screen(b, 25, 9));
    H().MouseMove(Screen(b, 60, 9));
    Pump();
    EXPECT_TRUE(b->FDown);
    auto* dialog = new TForm(Application);
    dialog->SetBounds(200, 200, 100, 80);
    PostMessage(dialog->Handle(), WM_CLOSE, 0, 0);
    dialog->ShowModal();
    EXPECT_FALSE(b->FDown);
    EXPECT_EQ(last, 1);
    dialog->Free();
    // An arrow press that is disabled meanwhile stops repeating.
    H().MouseUp(mbiLeft, Screen(b, 60, 9));
    H().MouseMove(Screen(b, 190, 9));
    H().MouseDown(mbiLeft, Screen(b, 190, 9));
    Pump();
    const int at = b->Position();
    Advance(600);
    b->SetEnabled(false);
    const int stopped = b->Position();
    Advance(500);
    EXPECT_EQ(b->Position(), stopped);
    EXPECT_GT(stopped, at);
    EXPECT_EQ(b->TimerMode, 0);
}

}   // namespace
