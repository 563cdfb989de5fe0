// The skinned slider: range and value rules, the track geometry with halves rounded to even, ticks, the
// built-in images, keys, the thumb drag and the repeating ruler press on the virtual clock, the event
// order, a capture lost mid-press, the user images' stream property and the skinned look.
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "Clock.h"
#include "ViewTestSupport.h"
#include "bsSkinCtrls.h"

namespace {

// Fixture shared by the tests below. Handlers write each event to Log, whose entries are joined by
// "|", so one string comparison checks which events fired and in what order.
class SkinSlider : public TViewFixture {
protected:
    // Creates a slider on the form with its handlers attached, pumps the messages and only then
    // sets T0. Creation must raise no event itself, since the tests compare Log without clearing
    // it first.
    TbsSkinSlider* MakeSlider(int X, int Y, int W, int H, bool Skinned = false)
    {
        auto* s = new TbsSkinSlider(Form);
        s->SetParent(Form);
        s->SetBounds(X, Y, W, H);
        if (Skinned)
            s->SetSkinData(SD);
        Watch(s);
        Pump();
        T0 = GetTickCount();
        return s;
    }
    void Watch(TbsSkinSlider* S)
    {
        // An entry reads "OnChange 20@400": the value, then the milliseconds on the virtual clock
        // since T0. The other handlers log no time, so only their order can be checked.
        S->OnChange = TNotifyEvent::FromCallable([this, S](TObject*) {
            Log.Add("OnChange " + std::to_string(S->Value()) + "@" + std::to_string(GetTickCount() - T0));
        });
        S->OnChanged = TNotifyEvent::FromCallable([this, S](TObject*) { Log.Add("OnChanged " + std::to_string(S->Value())); });
        S->OnMouseDown = TMouseEvent::FromCallable([this](TObject*, TMouseButton, TShiftState, int, int) { Log.Add("OnMouseDown"); });
        S->OnMouseUp = TMouseEvent::FromCallable([this](TObject*, TMouseButton, TShiftState, int, int) { Log.Add("OnMouseUp"); });
    }
    // Zero point of the logged times. A test that lets the clock run before the part it measures
    // has to set this again.
    uint32_t T0 = 0;
};

TEST_F(SkinSlider, ValueIsClampedAndFiresOnceAndTheRangeRulesHold)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    s->SetValue(150);
    EXPECT_EQ(s->Value(), 100);
    EXPECT_EQ(Log.Text, "OnChange 100@0");
    // Setting the value it already has must not fire OnChange, so the log stays at one entry.
    s->SetValue(100);
    EXPECT_EQ(Log.Text, "OnChange 100@0");
    // The increment follows a range smaller than itself.
    s->SetMaxValue(5);
    EXPECT_EQ(s->MaxValue(), 5);
    EXPECT_EQ(s->Increment(), 5);
    // Lowering the maximum pulls the value down with it, here from 100 to 5.
    EXPECT_EQ(s->Value(), 5);
    // A range with MinValue >= MaxValue, and a non-positive increment, are ignored.
    s->SetMinValue(5);
    // The new minimum 5 equals the maximum 5, so the call changes nothing and the minimum stays 0.
    EXPECT_EQ(s->MinValue(), 0);
    s->SetMaxValue(-3);
    EXPECT_EQ(s->MaxValue(), 5);
    s->SetIncrement(0);
    s->SetIncrement(-4);
    EXPECT_EQ(s->Increment(), 5);
    // The extremes of the integers.
    s->SetMinValue(INT32_MIN);
    // This range spans 4294967295 values, more than a 32-bit signed int can hold. The checks below
    // pin both track ends exactly, which a difference taken in int would miss.
    s->SetMaxValue(INT32_MAX);
    s->SetValue(INT32_MIN);
    EXPECT_EQ(s->Value(), INT32_MIN);
    EXPECT_EQ(s->OffsetOfValue(INT32_MIN), 6);
    s->SetValue(INT32_MAX);
    EXPECT_EQ(s->OffsetOfValue(INT32_MAX), 6 + s->TrackLength());
    EXPECT_EQ(s->ValueAtOffset(6 + s->TrackLength()), INT32_MAX);
    Pump();
}

TEST_F(SkinSlider, OffsetsAndValuesRoundHalvesToEven)
{
    // A 200 px track over 0..100: half a value per pixel.
    TbsSkinSlider* s = MakeSlider(10, 10, 217, 40);
    // Every number below rests on this length, so the test stops here if it is wrong. The track is
    // 17 px shorter than the control: 6 px at either end and the 5 px thumb.
    ASSERT_EQ(s->TrackLength(), 200);
    // Offsets count from the control's edge and the track starts at 6, so 7 is one pixel in: 1 /
    // 200 * 100 = 0.5 goes to 0. Five pixels in gives 2.5, which goes to 2 where rounding up would
    // give 3.
    EXPECT_EQ(s->ValueAtOffset(6 + 1), 0);   // 0.5
    EXPECT_EQ(s->ValueAtOffset(6 + 3), 2);   // 1.5
    EXPECT_EQ(s->ValueAtOffset(6 + 5), 2);   // 2.5
    s->SetMaxValue(200);
    s->SetBounds(10, 10, 117, 40);
    ASSERT_EQ(s->TrackLength(), 100);
    // The other direction: 1 / 200 * 100 px = 0.5 goes to 0, and value 3 at 1.5 px goes to 2.
    EXPECT_EQ(s->OffsetOfValue(1), 6 + 0);   // 0.5
    EXPECT_EQ(s->OffsetOfValue(3), 6 + 2);   // 1.5
    // A track without length gives the minimum; the start is never passed.
    s->SetBounds(10, 10, 10, 40);
    // 10 - 17 = -7, so the length can be negative and not just zero.
    EXPECT_LE(s->TrackLength(), 0);
    EXPECT_EQ(s->ValueAtOffset(50), 0);
    // Scaled over -7 px, 150 of 200 would land about 5 px before the start; the result has to stay
    // at 6.
    EXPECT_EQ(s->OffsetOfValue(150), 6);
}

TEST_F(SkinSlider, AnEmptyRangeReadFromAFormHasItsThumbAtTheStart)
{
    // While the form loads, the range rule is lifted so that stored properties are taken as they
    // come.
    TLoadingScope scope(Form);
    auto* s = new TbsSkinSlider(Form);
    s->SetParent(Form);
    s->SetBounds(10, 10, 150, 40);
    s->SetMinValue(50);
    // Outside loading this call would be ignored, because the maximum would equal the minimum.
    s->SetMaxValue(50);
    scope.End();
    EXPECT_EQ(s->MinValue(), 50);
    EXPECT_EQ(s->MaxValue(), 50);
    // The position is a share of the range, here 0 / 0, so an empty range needs its own answer:
    // the start of the track.
    EXPECT_EQ(s->OffsetOfValue(50), 6);
    Pump();
}

TEST_F(SkinSlider, TicksSpreadUntilTheyAreFourPixelsApart)
{
    // Step 10 over 0..100 on a 150 px track: every 10 (11 ticks, 15 px apart); on 30 px every 20.
    TbsSkinSlider* s = MakeSlider(10, 10, 167, 40);
    ASSERT_EQ(s->TrackLength(), 150);
    std::vector<int> t = s->TickOffsets(10);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[1] - t[0], 15);
    s->SetBounds(10, 10, 47, 40);
    ASSERT_EQ(s->TrackLength(), 30);
    t = s->TickOffsets(10);
    // Step 10 would put the ticks 3 px apart on 30 px. Doubled to 20 it gives 6 px and the six
    // ticks 0, 20, 40, 60, 80 and 100.
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[1] - t[0], 6);
    // No step fits: only the two end ticks.
    EXPECT_EQ(s->TickOffsets(1000).size(), 2u);
    // A huge range with step 1 finds its spacing at once.
    s->SetMinValue(INT32_MIN);
    s->SetMaxValue(INT32_MAX);
    // Four pixels of the 30 stand for about 570 million values here, so widening the step by one
    // at a time would take that many rounds.
    t = s->TickOffsets(1);
    EXPECT_GE(t.size(), 2u);
    // At most seven gaps of 4 px fit into 30 px, which keeps the count in single digits.
    EXPECT_LE(t.size(), 9u);
    // The ticks are drawn under the middle of the thumb, the ends longer.
    s->SetMinValue(0);
    s->SetMaxValue(100);
    s->SetBounds(10, 10, 167, 40);
    Pump();
    // 5 / 2 is 2 in integers, the middle column of the 5 px thumb. x0 is the end tick at 0 and x1
    // the inner tick at 10.
    const int x0 = s->OffsetOfValue(0) + 5 / 2, x1 = s->OffsetOfValue(10) + 5 / 2;
    const int top = s->PointsRect().Top;
    EXPECT_EQ(At(s, x0, top + 4), Rgb(clWindowFrame));
    // Row 4 is reached by the end tick only; the inner tick is still there on row 2.
    EXPECT_NE(At(s, x1, top + 4), Rgb(clWindowFrame));
    EXPECT_EQ(At(s, x1, top + 2), Rgb(clWindowFrame));
}

TEST_F(SkinSlider, TheBuiltInImagesArePaintedFromTheirPixelDescription)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    // The call replaces the whole set. soShowFocus stays out because its rectangle runs through
    // (2, 2), the pixel used as the background below.
    s->SetOptions({soSmooth});
    Pump();
    const TRect t = s->ThumbRect();
    ASSERT_EQ(t, Bounds(6, 6, 5, 15));
    const uint32_t back = At(s, 2, 2);
    EXPECT_EQ(At(s, t.Left, t.Top), back);              // row 0 is transparent
    EXPECT_EQ(At(s, t.Left, t.Top + 1), 0x777777u);      // rows 1 to 12 are full
    EXPECT_EQ(At(s, t.Left + 4, t.Top + 12), 0x777777u);
    EXPECT_EQ(At(s, t.Left, t.Top + 13), back);         // row 13: columns 1 to 3
    EXPECT_EQ(At(s, t.Left + 1, t.Top + 13), 0x777777u);
    EXPECT_EQ(At(s, t.Left + 4, t.Top + 13), back);
    EXPECT_EQ(At(s, t.Left + 2, t.Top + 14), 0x777777u); // row 14: column 2
    EXPECT_EQ(At(s, t.Left + 1, t.Top + 14), back);
    // The ruler: a one-pixel line on its row 3.
    const TPoint r = s->RulerOrg();
    EXPECT_EQ(At(s, 100, r.Y + 3), 0x777777u);
    EXPECT_EQ(At(s, 100, r.Y + 2), back);
    // The pressed state is the right half.
    H().MouseDown(mbiLeft, Scr(s, t.Left + 2, t.Top + 5));
    // The thumb image holds two states side by side, so a 5 px thumb comes from a 10 px image. The
    // colour is read while the button is still down.
    EXPECT_EQ(At(s, t.Left + 2, t.Top + 5), 0x8C8C8Cu);
    H().MouseUp(mbiLeft, Scr(s, t.Left + 2, t.Top + 5));
    Pump();
    // Vertical: the thumb points right, the ruler is a column.
    s->SetOrientation(soVertical);
    Pump();
    // Changing the orientation swaps the sides: 150 x 40 becomes 40 x 150.
    EXPECT_EQ(s->Width(), 40);
    EXPECT_EQ(s->Height(), 150);
    const TRect v = s->ThumbRect();
    EXPECT_EQ(v.Width(), 15);
    // The vertical thumb is 15 x 7, not the 5 x 15 one turned round, so its size has to come from
    // its own image.
    EXPECT_EQ(v.Height(), 7);
    EXPECT_EQ(At(s, v.Left + 1, v.Top + 3), 0x777777u);
    // Column 0 is transparent, as row 0 is in the horizontal thumb.
    EXPECT_EQ(At(s, v.Left, v.Top + 3), At(s, 2, 2));
}

TEST_F(SkinSlider, KeysJumpByTheIncrementAndFireOnChanged)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    s->SetValue(33);
    s->SetFocus();
    Pump();
    // SetValue(33) has logged an OnChange of its own, which must not count as a key's.
    Log.Clear();
    H().Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(s->Value(), 40);   // Round(3.3) * 10 + 10
    H().Key(VK_LEFT);
    H().Key(VK_LEFT);
    Pump();
    EXPECT_EQ(s->Value(), 20);
    H().Key(VK_END);
    Pump();
    EXPECT_EQ(s->Value(), 100);
    // At the maximum the key changes nothing, so OnChange stays silent, yet OnChanged still fires.
    // That is the second "OnChanged 100" in the log below.
    H().Key(VK_RIGHT);
    Pump();
    EXPECT_EQ(s->Value(), 100);
    H().Key(VK_HOME);
    Pump();
    EXPECT_EQ(Log.Text, "OnChange 40@0|OnChanged 40|OnChange 30@0|OnChanged 30|OnChange 20@0|OnChanged 20|"
                        "OnChange 100@0|OnChanged 100|OnChanged 100|OnChange 0@0|OnChanged 0");
    // No page keys, nothing with a shift key.
    Log.Clear();
    H().Key(VK_NEXT);
    H().Key(VK_RIGHT, true);
    Pump();
    EXPECT_EQ(s->Value(), 0);
    EXPECT_EQ(Log.Text, "");
    // Vertical: Up increases, the minimum is at the bottom.
    s->SetOrientation(soVertical);
    Pump();
    H().Key(VK_UP);
    Pump();
    EXPECT_EQ(s->Value(), 10);
    // Offsets run from the top, so with the minimum at the bottom value 0 has the larger offset.
    EXPECT_GT(s->OffsetOfValue(0), s->OffsetOfValue(100));
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(s->Value(), 0);
    // The control asks a dialog for the arrow keys, which would otherwise move the focus. The
    // exact match means it asks for nothing else, so Tab still leaves it.
    EXPECT_EQ(SendMessage(s->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(SkinSlider, ARulerPressRepeatsEvery400MsUntilTheThumbReachesThePointer)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    const TPoint p = Scr(s, 100, s->RulerOrg().Y + 3);
    T0 = GetTickCount();
    H().MouseDown(mbiLeft, p);
    Pump();
    AdvanceTime(800);
    // The first step comes with the press itself; the 400 ms wait applies only to the repeats.
    EXPECT_EQ(Log.Text, "OnMouseDown|OnChange 10@0|OnChange 20@400|OnChange 30@800");
    EXPECT_TRUE(s->Tracking());
    AdvanceTime(3000);
    // Value 70 is reached at 2400 ms: 70 / 100 * 133 px = 93.1, so the thumb starts at 6 + 93 = 99
    // and covers x = 100. At 60 it starts at 86 and ends short of the pointer. The time left over
    // must add no further step.
    EXPECT_EQ(s->Value(), 70);
    EXPECT_TRUE(s->ThumbRect().Contains(TPoint{100, s->ThumbRect().Top}));
    Log.Clear();
    H().MouseUp(mbiLeft, p);
    Pump();
    // OnChanged waits for the release, however many steps were made, and comes before OnMouseUp.
    EXPECT_EQ(Log.Text, "OnChanged 70|OnMouseUp");
    // More than two repeat intervals pass to show that the timer ended with the press.
    AdvanceTime(1000);
    EXPECT_EQ(s->Value(), 70);
}

TEST_F(SkinSlider, ADragReportsInOrderAndSnapsWithoutSmooth)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    const TRect t = s->ThumbRect();
    // The thumb is gripped 2 px from its left edge, and that distance is kept through the drag.
    H().MouseDown(mbiLeft, Scr(s, t.Left + 2, t.Top + 5));
    Pump();
    H().MouseMove(Scr(s, 50, t.Top + 5));
    Pump();
    H().MouseMove(Scr(s, 80, t.Top + 5));
    Pump();
    H().MouseUp(mbiLeft, Scr(s, 80, t.Top + 5));
    Pump();
    // Pointer 50 less the grip of 2 and the start of 6 is 42 px: 42 / 133 * 100 = 31.6, so 32.
    // Pointer 80 gives 72 px and 54.1, so 54.
    EXPECT_EQ(Log.Text, "OnMouseDown|OnChange 32@0|OnChange 54@0|OnChanged 54|OnMouseUp");
    AdvanceTime(600);
    // Without soSmooth a drag snaps to multiples of the increment counted from MinValue.
    s->SetOptions({});
    s->SetMinValue(5);
    s->SetMaxValue(105);
    s->SetValue(5);
    Log.Clear();
    const TRect t2 = s->ThumbRect();
    H().MouseDown(mbiLeft, Scr(s, t2.Left + 2, t2.Top + 5));
    Pump();
    H().MouseMove(Scr(s, 50, t2.Top + 5));
    H().MouseUp(mbiLeft, Scr(s, 50, t2.Top + 5));
    Pump();
    EXPECT_EQ((s->Value() - 5) % 10, 0);
    // The same 42 px is 3.16 increments of 10, which snaps to 3, and 5 + 3 * 10 = 35.
    EXPECT_EQ(s->Value(), 35);
    // Key jumps snap to absolute multiples.
    s->SetValue(5);
    s->SetFocus();
    H().Key(VK_RIGHT);
    Pump();
    // From 5 the key gives Round(0.5) * 10 + 10 = 10, with the half going to even. Counted from
    // MinValue it would have been 15.
    EXPECT_EQ(s->Value(), 10);
}

TEST_F(SkinSlider, ALostCaptureEndsTheDragOrPressAsAReleaseWithoutOnMouseUp)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    const TRect t = s->ThumbRect();
    H().MouseDown(mbiLeft, Scr(s, t.Left + 2, t.Top + 5));
    H().MouseMove(Scr(s, 50, t.Top + 5));
    Pump();
    // Sliding tells of a thumb drag, Tracking of a held ruler press.
    ASSERT_TRUE(s->Sliding());
    Log.Clear();
    // SendMessage returns after the message is handled, so the state and the log can be checked
    // without a pump.
    SendMessage(s->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(s->Sliding());
    EXPECT_EQ(Log.Text, "OnChanged 32");
    // A ruler press too: the repeat stops.
    AdvanceTime(600);
    Log.Clear();
    // The clock has moved on by 600 ms, so the zero point is set again for the "@0" expected
    // below.
    T0 = GetTickCount();
    H().MouseDown(mbiLeft, Scr(s, 140, s->RulerOrg().Y + 3));
    Pump();
    SendMessage(s->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(s->Tracking());
    const int v = s->Value();
    // Without the cancel, repeats at 400 ms and later would move the value on towards the pointer
    // at 140.
    AdvanceTime(2000);
    EXPECT_EQ(s->Value(), v);
    // The drag left 32, so the one step made gives Round(3.2) * 10 + 10 = 40. No OnMouseUp
    // follows, since the button was never released.
    EXPECT_EQ(Log.Text, "OnMouseDown|OnChange 40@0|OnChanged 40");
}

TEST_F(SkinSlider, ATenPixelSliderRaisesNothing)
{
    // The track is -7 px long here, so the mouse and key paths below run with no length to divide
    // by or move along.
    TbsSkinSlider* s = MakeSlider(10, 10, 10, 40);
    s->SetFocus();
    for (int v : {-5, 0, 50, 200})
        s->SetValue(v);
    H().Click(Scr(s, 5, 10));
    H().Key(VK_RIGHT);
    H().Key(VK_END);
    Pump();
    s->SetOrientation(soVertical);
    // The sides are now 40 x 10, so the vertical track is too short as well.
    Pump();
    // 200 was clamped to 100, and the End key goes to the maximum whatever the click and the Right
    // key did before it.
    EXPECT_EQ(s->Value(), 100);
}

TEST_F(SkinSlider, EdgeSizeMustFitTheRulerImage)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    s->SetEdgeSize(-1);
    EXPECT_EQ(s->EdgeSize(), 2);
    s->SetEdgeSize(5);   // 2 x 5 is not less than the ruler image's 10
    EXPECT_EQ(s->EdgeSize(), 2);
    // 2 x 4 = 8 is below 10, the largest edge that the built-in ruler takes.
    s->SetEdgeSize(4);
    EXPECT_EQ(s->EdgeSize(), 4);
    Pump();
}

TEST_F(SkinSlider, UserImagesTravelAsOneByteAndComeBackAfterLoading)
{
    TBitmap thumb;
    thumb.SetPixelFormat(pf24bit);
    // Two states of 4 x 10 side by side, which is why the thumb below is 4 px wide.
    thumb.SetSize(8, 10);
    thumb.Canvas()->Brush()->SetColor(clRed);
    thumb.Canvas()->FillRect(Rect(0, 0, 8, 10));
    TbsSkinSlider* s = nullptr;
    {
        TLoadingScope scope(Form);
        s = new TbsSkinSlider(Form);
        s->SetParent(Form);
        s->SetBounds(10, 10, 150, 40);
        s->SetImageHThumb(&thumb);
        const uint8_t bytes[1] = {1};
        // The stream holds the set of user images as one byte; the value 1 stands for siHThumb
        // alone.
        EXPECT_TRUE(scope.Binary(s, "UserImages", bytes));
        scope.End();
    }
    EXPECT_TRUE(s->UserImages().Contains(siHThumb));
    EXPECT_EQ(s->ThumbRect().Width(), 4);
    EXPECT_EQ(TPropertyLoader::SaveBinary(s, "UserImages"), std::vector<uint8_t>{1});
    // Back to the built-in image: out of the set, and the thumb-opaque option goes.
    s->SetOptions({soThumbOpaque, soSmooth});
    s->SetImageHThumb(nullptr);
    EXPECT_FALSE(s->UserImages().Contains(siHThumb));
    EXPECT_FALSE(s->Options().Contains(soThumbOpaque));
    // An empty set writes no bytes at all, rather than a zero byte.
    EXPECT_TRUE(TPropertyLoader::SaveBinary(s, "UserImages").empty());
    Pump();
}

TEST_F(SkinSlider, DrawsFromTheSliderEntry)
{
    Probe();
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40, true);
    s->SetOptions({soSmooth});
    Pump();
    ASSERT_NE(s->SkinIndex(), -1);
    const TRect t = s->ThumbRect();
    EXPECT_EQ(t.Width(), 8);
    EXPECT_EQ(t.Height(), 14);
    EXPECT_EQ(At(s, 2, 2), viewprobe::SliderBack);
    EXPECT_EQ(At(s, t.Left + 3, t.Top + 5), viewprobe::SliderThumb);
    EXPECT_EQ(At(s, 120, s->RulerOrg().Y + 2), viewprobe::SliderRuler);
    H().MouseDown(mbiLeft, Scr(s, t.Left + 3, t.Top + 5));
    // Read before the release, as the pressed colour lasts only while the button is held.
    EXPECT_EQ(At(s, t.Left + 3, t.Top + 5), viewprobe::SliderThumbDown);
    H().MouseUp(mbiLeft, Scr(s, t.Left + 3, t.Top + 5));
    // Another kind under the name: the built-in look.
    s->SetSkinDataName("listview");
    s->ChangeSkinData();
    Pump();
    // -1 means that no skin entry is in use, so the thumb falls back to the built-in 5 px width.
    EXPECT_EQ(s->SkinIndex(), -1);
    EXPECT_EQ(s->ThumbRect().Width(), 5);
}

}   // namespace

namespace {

TEST_F(SkinSlider, FocusRectangleAndTransparentBackground)
{
    TbsSkinSlider* s = MakeSlider(10, 10, 150, 40);
    s->SetOptions({soShowFocus, soSmooth});
    Pump();
    // Taken before the focus is set, because afterwards the same pixel belongs to the focus
    // rectangle.
    const uint32_t back = At(s, 2, 2);
    s->SetFocus();
    Pump();
    // The dotted rectangle 2 px inside the bounds, in the font colour.
    EXPECT_EQ(At(s, 2, 2), Rgb(s->Font()->Color()));
    EXPECT_EQ(At(s, 1, 1), back);
    // Transparent: the parent shows through, also after it changed its look.
    Form->SetColor(TColor(RGB(0x20, 0x40, 0x60)));
    s->SetTransparent(true);
    SendMessage(s->Handle(), SKINMSG_PARENT_BG_CHANGED, 0, 0);
    // The parent's colour is given as red, green, blue and pixels are read as 0xRRGGBB, so the
    // digits keep their order.
    EXPECT_EQ(At(s, 1, 1), 0x204060u);
}

}   // namespace

namespace {

// Adds a whole-control pixel comparison, for sliders whose inputs change after a paint.
class SkinSliderRelayout : public SkinSlider {
protected:
    // The control's pixels as shown, row by row, from one capture of the form.
    std::vector<uint32_t> ShotOf(TControl* C)
    {
        // Lets pending paints finish, so the capture shows the control's latest state.
        Pump();
        TSurfacePtr shot = CaptureWindowSurface(Form->Handle());
        std::vector<uint32_t> px;
        for (int y = 0; y < C->Height(); ++y)
            for (int x = 0; x < C->Width(); ++x) {
                const TPoint p = C->ClientToScreen(TPoint{x, y});
                // A pixel takes four bytes in the order blue, green, red; the next line turns them
                // into 0xRRGGBB.
                const uint8_t* b = shot->ScanLine(p.Y) + p.X * 4;
                px.push_back(uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
            }
        return px;
    }
};

void Resize(TbsSkinSlider* S, int W, int H) { S->SetBounds(S->Left(), S->Top(), W, H); }

// Anything the control keeps from an earlier paint must be renewed when an input changes. Each
// case applies the same steps to two sliders, one painted between First and Then and one not
// painted until the end, and expects the same geometry and pixels from both.
TEST_F(SkinSliderRelayout, ASliderChangedAfterItsFirstPaintPaintsAsOneMadeWithTheFinalInputs)
{
    Probe();
    TBitmap ruler;
    ruler.SetPixelFormat(pf24bit);
    ruler.SetSize(12, 9);
    ruler.Canvas()->Brush()->SetColor(clGreen);
    ruler.Canvas()->FillRect(Rect(0, 0, 12, 9));
    ruler.Canvas()->Brush()->SetColor(clNavy);
    // The navy middle leaves 3 px of green at the left and right, the edge size set in the last
    // case, so ends stretched by mistake would show.
    ruler.Canvas()->FillRect(Rect(3, 2, 9, 7));
    // A local copy, so that the lambdas below capture the pointer and not the fixture.
    TbsSkinData* sd = SD;
    using TStep = std::function<void(TbsSkinSlider*)>;
    // First holds the inputs of the early paint, Then the changes made after it.
    struct TCase {
        const char* Name;
        TStep First, Then;
    };
    const TCase cases[] = {
        {"size", [](TbsSkinSlider* s) { Resize(s, 150, 40); }, [](TbsSkinSlider* s) { Resize(s, 218, 20); }},
        {"size twice", [](TbsSkinSlider* s) { Resize(s, 150, 40); },
         [](TbsSkinSlider* s) {
             Resize(s, 90, 30);
             // The second size follows with no pump between, so the first one is replaced before
             // its paint.
             Resize(s, 180, 44);
         }},
        {"skin", [](TbsSkinSlider* s) { Resize(s, 150, 40); }, [sd](TbsSkinSlider* s) { s->SetSkinData(sd); }},
        {"skin and size", [](TbsSkinSlider* s) { Resize(s, 120, 40); },
         [sd](TbsSkinSlider* s) {
             s->SetSkinData(sd);
             Resize(s, 200, 36);
         }},
        {"skin gone", [sd](TbsSkinSlider* s) { Resize(s, 150, 40); s->SetSkinData(sd); },
         [](TbsSkinSlider* s) {
             s->SetSkinDataName("listview");
             s->ChangeSkinData();
         }},
        {"range and position", [](TbsSkinSlider* s) { Resize(s, 150, 40); },
         [](TbsSkinSlider* s) {
             // The range is widened first; with the maximum still at 100, the value 170 would be
             // clamped.
             s->SetMaxValue(300);
             s->SetMinValue(-20);
             s->SetIncrement(40);
             s->SetValue(170);
         }},
        {"orientation", [](TbsSkinSlider* s) { Resize(s, 150, 40); },
         [](TbsSkinSlider* s) {
             s->SetOrientation(soVertical);
             s->SetValue(30);
         }},
        {"ruler image and edge", [](TbsSkinSlider* s) { Resize(s, 150, 40); },
         [&ruler](TbsSkinSlider* s) {
             s->SetImageHRuler(&ruler);
             s->SetEdgeSize(3);
             s->SetValue(60);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Changed after it was painted with the first inputs.
        auto* changed = new TbsSkinSlider(Form);
        changed->SetParent(Form);
        changed->SetBounds(10, 10, 10, 10);
        c.First(changed);
        // Paints with the first inputs, without which there would be nothing outdated to find.
        Pump();
        c.Then(changed);
        // Made with the final inputs before it is first painted.
        auto* fresh = new TbsSkinSlider(Form);
        // Placed at y = 300, below the other slider, which reaches y = 160 at most when vertical.
        fresh->SetBounds(10, 300, 10, 10);
        c.First(fresh);
        c.Then(fresh);
        // The parent comes last: without one the slider has no place to be painted, so its first
        // paint sees the final inputs.
        fresh->SetParent(Form);
        // The pixel lists are compared as a whole, which makes sense only for equal sizes.
        ASSERT_EQ(changed->Width(), fresh->Width());
        ASSERT_EQ(changed->Height(), fresh->Height());
        EXPECT_EQ(changed->TrackLength(), fresh->TrackLength());
        EXPECT_EQ(changed->ThumbRect(), fresh->ThumbRect());
        EXPECT_EQ(changed->RulerOrg(), fresh->RulerOrg());
        // The ruler read before any paint is the one the paint draws.
        TBitmap* before = fresh->Ruler();
        ASSERT_EQ(before->Empty(), changed->Ruler()->Empty());
        EXPECT_EQ(before->Width(), changed->Ruler()->Width());
        EXPECT_EQ(before->Height(), changed->Ruler()->Height());
        EXPECT_EQ(ShotOf(changed), ShotOf(fresh));
        // Both sliders go before the next case, which puts its own in the same places.
        changed->Free();
        fresh->Free();
        Pump();
    }
}

}   // namespace
