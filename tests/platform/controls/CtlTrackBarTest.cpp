// The track bar: the clamped position, one OnChange per change, the keys, the mouse and the ticks.
#include "CtlTestSupport.h"

#include <functional>
#include <vector>

#include "ComCtrls.h"

namespace {

// Puts a track bar of 150 x 45 at (10, 10) on the form and lets the tests address it by one
// coordinate along its length, whichever way it is turned. Each mouse helper pumps the messages,
// so its effect can be checked at once.
class CtlTrackBar : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Bar = Make<TTrackBar>(Form, Bounds(10, 10, 150, 45));
        // Stores the position read inside the event, so the log also shows that the bar has its
        // new value by the time OnChange fires.
        Bar->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Changes.push_back(Bar->Position()); });
        Pump();
    }
    // The form point of a point along the bar (client coordinates of the bar), in the channel's middle.
    TPoint At(int Along)
    {
        // Asked for on each call, because the channel moves when the bar is turned or resized.
        const TRect ch = Bar->ChannelRect();
        return Bar->Orientation() == trHorizontal ? TPoint{10 + Along, 10 + (ch.Top + ch.Bottom) / 2}
                                                  : TPoint{10 + (ch.Left + ch.Right) / 2, 10 + Along};
    }
    void Click(int Along) { H().Click(At(Along)); Pump(); }
    void Press(int Along) { H().MouseDown(mbiLeft, At(Along)); Pump(); }
    void Move(int Along) { H().MouseMove(At(Along)); Pump(); }
    void Release(int Along) { H().MouseUp(mbiLeft, At(Along)); Pump(); }
    int ThumbStart()
    {
        const TRect t = Bar->ThumbRect();
        return Bar->Orientation() == trHorizontal ? t.Left : t.Top;
    }
    TTrackBar* Bar = nullptr;
    std::vector<int> Changes;  // the position at every OnChange
};

TEST_F(CtlTrackBar, PositionIsClampedAndEveryChangeFiresOnce)
{
    // The rows run in order on one bar, each from the state the row above left. In the row that
    // sets Min 40 and Max 60 the position is 100 at first, so it is the lowered Max that moves it
    // to 60, with one event for the two calls.
    struct TCase {
        const char* Step;
        std::function<void(TTrackBar*)> Act;
        int Position;
        std::vector<int> Changes;
    };
    const TCase cases[] = {
        {"inside", [](TTrackBar* b) { b->SetPosition(7); }, 7, {7}},
        {"the same again", [](TTrackBar* b) { b->SetPosition(7); }, 7, {}},
        {"above Max", [](TTrackBar* b) { b->SetPosition(500); }, 10, {10}},
        {"above Max again", [](TTrackBar* b) { b->SetPosition(11); }, 10, {}},
        {"below Min", [](TTrackBar* b) { b->SetPosition(-3); }, 0, {0}},
        {"Max 128 keeps the position", [](TTrackBar* b) { b->SetMax(128); }, 0, {}},
        {"up to the new Max", [](TTrackBar* b) { b->SetPosition(128); }, 128, {128}},
        {"Max under the position pulls it", [](TTrackBar* b) { b->SetMax(100); }, 100, {100}},
        {"Min over the position pushes it", [](TTrackBar* b) { b->SetMin(40); b->SetMax(60); }, 60, {60}},
        {"Min over Max moves Max", [](TTrackBar* b) { b->SetMin(80); }, 80, {80}},
        {"extremes do not overflow", [](TTrackBar* b) { b->SetMin(INT32_MIN); b->SetMax(INT32_MAX); b->SetPosition(INT32_MIN); },
         INT32_MIN, {INT32_MIN}},
    };
    for (const TCase& c : cases) {
        Changes.clear();
        c.Act(Bar);
        EXPECT_EQ(Bar->Position(), c.Position) << c.Step;
        EXPECT_EQ(Changes, c.Changes) << c.Step;
        // Holds after each step, also when Min was set above the old Max and had to take it along.
        EXPECT_LE(Bar->Min(), Bar->Max()) << c.Step;
    }
    // Nothing fires while loading.
    Changes.clear();
    {
        // From the lowest integer to 0 is a real change, so the empty log shows that loading held
        // the event back.
        TLoadingScope scope(Bar);
        Bar->SetPosition(0);
        scope.End();
    }
    EXPECT_EQ(Bar->Position(), 0);
    EXPECT_TRUE(Changes.empty());
}

TEST_F(CtlTrackBar, KeysStepByLineAndPageAndJumpToTheEnds)
{
    struct TCase {
        int From;
        WORD Key;
        int To;
    };
    const TCase cases[] = {
        {5, VK_LEFT, 4}, {5, VK_UP, 4}, {5, VK_RIGHT, 6}, {5, VK_DOWN, 6},
        {5, VK_PRIOR, 2}, {5, VK_NEXT, 8}, {5, VK_HOME, 0}, {5, VK_END, 10},
        {0, VK_LEFT, 0}, {1, VK_PRIOR, 0}, {10, VK_NEXT, 10}, {9, VK_DOWN, 10},
    };
    // Page keys now move by 3: 5 goes to 2 or 8, while 1 less 3 stops at 0.
    Bar->SetPageSize(3);
    Bar->SetFocus();
    Pump();
    for (const TCase& c : cases) {
        Bar->SetPosition(c.From);
        // Setting the start position may itself fire OnChange, so the log is cleared after it and
        // not before.
        Changes.clear();
        H().Key(c.Key);
        Pump();
        EXPECT_EQ(Bar->Position(), c.To) << "key " << c.Key << " from " << c.From;
        EXPECT_EQ(Changes, c.From == c.To ? std::vector<int>{} : std::vector<int>{c.To})
            << "key " << c.Key << " from " << c.From;
    }
    EXPECT_TRUE(Bar->Focused()) << "the arrows stay with the bar";
}

TEST_F(CtlTrackBar, APressPagesTowardItAndTheThumbDrags)
{
    // The same bar goes through both passes and is 150 long in each, so the same distances along
    // it serve for both.
    for (TTrackBarOrientation o : {trHorizontal, trVertical}) {
        SCOPED_TRACE(o == trHorizontal ? "horizontal" : "vertical");
        if (o == trVertical)
            Bar->SetBounds(10, 10, 45, 150);
        Bar->SetOrientation(o);
        Bar->SetPageSize(3);
        Bar->SetPosition(5);
        Pump();
        // Pages: a press before the thumb, one after it, each one page per press.
        Changes.clear();
        // Near the start of the bar and so before the thumb: one page of 3 takes 5 to 2. The
        // presses at the far end then give 5, 8 and, stopped by Max, 10.
        Click(2);
        EXPECT_EQ(Bar->Position(), 2);
        EXPECT_TRUE(Bar->Focused()) << "a press focuses";
        Click(145);
        Click(145);
        EXPECT_EQ(Bar->Position(), 8);
        Click(145);
        EXPECT_EQ(Bar->Position(), 10);
        EXPECT_EQ(Changes, (std::vector<int>{2, 5, 8, 10}));

        // A drag holds the thumb where it was pressed; beyond the channel it stops at the ends.
        Bar->SetPosition(0);
        Changes.clear();
        // Three pixels into the thumb. The drag has to keep this offset, or the thumb would jump
        // at the first move.
        const int grip = ThumbStart() + 3;
        Press(grip);
        EXPECT_TRUE(Changes.empty()) << "a press on the thumb does not page";
        // The bar's length less 8 at each end and the thumb's own 11 leaves 123 pixels for ten
        // positions, 12.3 for each.
        const int travel = 150 - 2 * 8 - 11;
        Move(grip + travel * 4 / 10);
        EXPECT_EQ(Bar->Position(), 4);
        // 123 * 4 / 10 is 49 in integers; 49 and 50 pixels are both nearest to position 4, which
        // lies at 49.2.
        Move(grip + travel * 4 / 10 + 1);
        EXPECT_EQ(Bar->Position(), 4) << "a pixel within the same position fires nothing";
        Move(200);
        EXPECT_EQ(Bar->Position(), 10) << "the capture follows past the bar's end";
        Move(-5);
        EXPECT_EQ(Bar->Position(), 0);
        Move(grip + travel * 7 / 10);
        Release(grip + travel * 7 / 10);
        EXPECT_EQ(Bar->Position(), 7);
        Move(grip);
        EXPECT_EQ(Bar->Position(), 7) << "released: moving does nothing";
        // One entry for each position the thumb reached: the extra pixel, the release and the move
        // after it added none.
        EXPECT_EQ(Changes, (std::vector<int>{4, 10, 0, 7}));
    }
}

TEST_F(CtlTrackBar, PaintsTheThumbOverTheChannelAndTicksByFrequency)
{
    Bar->SetFrequency(5);
    // At Max the thumb sits at the right end, which leaves the left of the channel free for the
    // edge check below.
    Bar->SetPosition(10);
    Pump();
    const TRect ch = Bar->ChannelRect();
    // The thumb is 11 wide, so its centre runs from 5 pixels into the channel over this distance.
    // The tick formula rounds p * travel / 10 to the nearest pixel: with 123, position 5 is at
    // 61.5 and gives 1240 / 20 = 62.
    const int travel = ch.Width() - 11;
    // Tick of position p: its centre along the channel, 24 to 28 across.
    auto tick = [&](int p) { return Pixel(10 + ch.Left + 5 + (p * travel * 2 + 10) / 20, 10 + 25); };
    for (int p : {0, 5, 10})
        EXPECT_EQ(tick(p), Rgb(clBtnText)) << "tick at " << p;
    for (int p : {2, 7})
        EXPECT_EQ(tick(p), Rgb(clBtnFace)) << "no tick at " << p;
    // The channel's sunken edge shows left of the thumb; the thumb covers it at the right end.
    const TRect thumb = Bar->ThumbRect();
    EXPECT_EQ(thumb.Right, ch.Right);
    EXPECT_NE(Pixel(10 + ch.Left + 20, 10 + ch.Top), Rgb(clBtnFace));
    // The middle of the thumb has the plain face colour, so nothing of the channel shows through
    // it.
    EXPECT_EQ(Pixel(10 + (thumb.Left + thumb.Right) / 2, 10 + (ch.Top + ch.Bottom) / 2), Rgb(clBtnFace));
}

}  // namespace
