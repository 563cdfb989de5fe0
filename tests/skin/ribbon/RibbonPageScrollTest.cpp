// The page scroller: scroll state from the children, steps on release, repeat while held, widening.
#include "RibbonTestSupport.h"

#include "bsSkinCtrls.h"

// Fills the active page with panels and checks how the page scrolls them. Fill places the children
// and calls GetScrollInfo, which works out from them whether scroll buttons are needed; Arrow then
// gives the screen point for pressing one. A step shows in Position and, with the opposite sign,
// in the children's Left. The held button is driven by advancing the test clock with Advance, not
// by waiting.
class SkinRibbonPageScroll : public TRibbonFixture {
protected:
    void SetUp() override
    {
        TRibbonFixture::SetUp();
        AddTabs({"A"});
        P = R->ActivePage();
    }
    // N children of 100 pixels side by side from x = 0.
    void Fill(int N, int LastWidth = 100)
    {
        for (int i = 0; i < N; ++i) {
            auto* c = new TbsSkinPanel(Form);
            c->SetParent(P);
            c->SetBounds(i * 100, 2, i == N - 1 ? LastWidth : 100, 40);
        }
        // Has to follow the placing of the children, since the scroll range is derived from their
        // bounds.
        P->GetScrollInfo();
        Pump();
    }
    TPoint Arrow(int i)
    {
        const TPoint o = Scr(P, 0, 0);
        // The buttons lie outside the client area. Together they take 24 pixels, so 6 pixels
        // beyond either edge is the middle of a 12-pixel strip.
        const int x = i == 0 ? o.X - 6 : o.X + P->ClientWidth() + 6;
        return TPoint{x, o.Y + P->ClientHeight() / 2};
    }
    TbsRibbonPage* P = nullptr;
};

TEST_F(SkinRibbonPageScroll, ContentEndingAtTheEdgeShowsNoButtonsOnePixelMoreShowsBoth)
{
    const int cw = P->ClientWidth();
    ASSERT_EQ(cw, P->Width());
    Fill(1, cw);
    EXPECT_FALSE(P->ButtonsShown());
    P->Controls(0)->SetWidth(cw + 1);
    P->GetScrollInfo();
    Pump();
    EXPECT_TRUE(P->ButtonsShown());
    EXPECT_TRUE(P->HandleAllocated());
    EXPECT_EQ(P->ClientWidth(), cw - 24);
    // SMax is the last content pixel, not the width: content of cw + 1 pixels ends at index cw.
    EXPECT_EQ(P->SMax, cw);
    EXPECT_EQ(P->SPage, cw - 24);
}

TEST_F(SkinRibbonPageScroll, AClickStepsOnceOnReleaseAndAHoldRepeatsToTheEnd)
{
    Fill(30);
    ASSERT_TRUE(P->ButtonsShown());
    const int page = P->ClientWidth();
    H().MouseDown(mbiLeft, Arrow(1));
    Pump();
    EXPECT_EQ(P->Position(), 0);
    H().MouseUp(mbiLeft, Arrow(1));
    Pump();
    EXPECT_EQ(P->Position(), page);
    EXPECT_EQ(P->Controls(0)->Left(), -page);
    // Held: one step every 50 ms, stopping by itself at SMax - SPage + 1.
    H().MouseDown(mbiLeft, Arrow(1));
    Pump();
    // 30 children give 3000 pixels and an SMax of 2999, so the last position is 3000 less the
    // visible width.
    const int end = P->SMax - P->SPage + 1;
    int steps = 0;
    for (int guard = 0; guard < 200 && P->Position() < end; ++guard) {
        const int before = P->Position();
        Advance(50);
        Pump();
        steps += P->Position() != before;
    }
    EXPECT_EQ(P->Position(), end);
    // The click before has already covered one page; the rest is divided by the page width and
    // rounded up, because the last step may be shorter.
    EXPECT_EQ(steps, (end - page + page - 1) / page);
    // Reaching the end does not stop the timer at once; the next tick finds nothing left to scroll
    // and resets the mode.
    EXPECT_EQ(P->TimerMode, 2);
    Advance(50);
    Pump();
    EXPECT_EQ(P->TimerMode, 0);
    H().MouseUp(mbiLeft, Arrow(1));
    Pump();
    EXPECT_EQ(P->Position(), end);
    // The left button steps back by ScrollOffset when it is set.
    P->SetScrollOffset(100);
    P->SetScrollOffset(-5);
    EXPECT_EQ(P->ScrollOffset(), 100);
    H().Click(Arrow(0));
    Pump();
    EXPECT_EQ(P->Position(), end - 100);
}

TEST_F(SkinRibbonPageScroll, WideningAScrolledPageUntilItFitsBringsTheChildrenBack)
{
    Fill(12);
    H().Click(Arrow(1));
    Pump();
    ASSERT_GT(P->Position(), 0);
    // A top-aligned ribbon takes its width from the form, so the alignment is dropped first.
    R->SetAlign(alNone);
    R->SetWidth(1400);
    Pump();
    EXPECT_FALSE(P->ButtonsShown());
    EXPECT_EQ(P->Position(), 0);
    EXPECT_EQ(P->Controls(0)->Left(), 0);
}

TEST_F(SkinRibbonPageScroll, PropertiesIgnoreBadValuesAndTwoThousandChildrenScrollBounded)
{
    P->SetScrollTimerInterval(0);
    P->SetScrollTimerInterval(-1);
    EXPECT_EQ(P->ScrollTimerInterval(), 50);
    Fill(2000);
    P->SetScrollOffset(1000000);
    H().Click(Arrow(1));
    Pump();
    // A step of 1000000 is cut to the last position instead of running past the content.
    EXPECT_EQ(P->Position(), P->SMax - P->SPage + 1);
    EXPECT_EQ(P->SMax, 200000 - 1);
}
