// The skinned up-down: Position within Min..Max with an event on every accepted set, the buttons'
// geometry and faces, clicks and the held button's repeat on the virtual clock.
#include <climits>
#include <string>

#include "Clock.h"
#include "ViewTestSupport.h"
#include "bsSkinBoxCtrls.h"

namespace {

class SkinUpDown : public TViewFixture {
protected:
    TbsSkinUpDown* MakeUpDown(int X, int Y, int W, int H, bool Skinned = false)
    {
        UD = new TbsSkinUpDown(Form);
        UD->SetParent(Form);
        UD->SetBounds(X, Y, W, H);
        if (Skinned)
            UD->SetSkinData(SD);
        UD->OnChange = TNotifyEvent::FromCallable([this](TObject*) {
            Log.Add("OnChange " + std::to_string(UD->Position()) + "@" + std::to_string(GetTickCount() - T0));
        });
        UD->OnUpButtonClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnUpButtonClick"); });
        UD->OnDownButtonClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnDownButtonClick"); });
        Pump();
        T0 = GetTickCount();
        return UD;
    }
    TPoint Center(int I)
    {
        const TRect r = UD->Buttons[I].R;
        return Scr(UD, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }

    TbsSkinUpDown* UD = nullptr;
    uint32_t T0 = 0;
};

TEST_F(SkinUpDown, PositionRules)
{
    MakeUpDown(10, 10, 50, 25);
    UD->SetPosition(0);
    UD->SetPosition(101);
    UD->SetPosition(-1);
    UD->SetPosition(100);
    EXPECT_EQ(Log.Text, "OnChange 0@0|OnChange 100@0");
    Log.Clear();
    UD->SetMax(50);
    EXPECT_EQ(UD->Position(), 50);
    UD->SetPosition(5);
    Log.Clear();
    UD->SetMin(10);
    EXPECT_EQ(UD->Position(), 10);
    EXPECT_EQ(Log.Text, "");
    // Min above Max: the position follows Min and nothing is accepted.
    UD->SetMax(5);
    EXPECT_EQ(UD->Position(), 5);
    UD->SetMin(10);
    UD->SetPosition(7);
    EXPECT_EQ(Log.Text, "");
}

TEST_F(SkinUpDown, AClickStepsAndFiresItsEvent)
{
    MakeUpDown(10, 10, 50, 25);
    H().Click(Center(0));
    Pump();
    EXPECT_EQ(Log.Text, "OnChange 1@0|OnUpButtonClick");
    AdvanceTime(600);
    Log.Clear();
    H().Click(Center(1));
    Pump();
    EXPECT_EQ(UD->Position(), 0);
    EXPECT_EQ(Log.Text, "OnChange 0@600|OnDownButtonClick");
    // At the limit the step is ignored but the click still counts.
    AdvanceTime(600);
    Log.Clear();
    H().Click(Center(1));
    Pump();
    EXPECT_EQ(Log.Text, "OnDownButtonClick");
    // A step past Max is ignored: 8 + 4 > 10.
    UD->SetMax(10);
    UD->SetIncrement(4);
    UD->SetPosition(8);
    AdvanceTime(600);
    Log.Clear();
    H().Click(Center(0));
    Pump();
    EXPECT_EQ(UD->Position(), 8);
    EXPECT_EQ(Log.Text, "OnUpButtonClick");
    // Increment 0 does not step; a negative one steps the other way.
    UD->SetIncrement(0);
    AdvanceTime(600);
    H().Click(Center(0));
    Pump();
    EXPECT_EQ(UD->Position(), 8);
    UD->SetIncrement(-3);
    AdvanceTime(600);
    H().Click(Center(0));
    Pump();
    EXPECT_EQ(UD->Position(), 5);
}

TEST_F(SkinUpDown, HoldingRepeatsAfterAPauseAndStepsOnceMoreAtTheRelease)
{
    MakeUpDown(10, 10, 50, 25);
    H().MouseDown(mbiLeft, Center(0));
    Pump();
    AdvanceTime(500);
    EXPECT_EQ(Log.Text, "");
    AdvanceTime(200);
    EXPECT_EQ(Log.Text, "OnChange 1@600|OnChange 2@700");
    // Off the button the repeat pauses, back on it resumes every 50 ms.
    Log.Clear();
    H().MouseMove(Scr(UD, 5, 5));
    Pump();
    AdvanceTime(300);
    EXPECT_EQ(Log.Text, "");
    H().MouseMove(Center(0));
    Pump();
    AdvanceTime(100);
    EXPECT_EQ(Log.Text, "OnChange 3@1050|OnChange 4@1100");
    Log.Clear();
    H().MouseUp(mbiLeft, Center(0));
    Pump();
    EXPECT_EQ(Log.Text, "OnChange 5@1100|OnUpButtonClick");
    AdvanceTime(500);
    EXPECT_EQ(UD->Position(), 5);
    // A release off the button neither steps nor clicks.
    Log.Clear();
    H().MouseDown(mbiLeft, Center(1));
    Pump();
    H().MouseMove(Scr(UD, 100, 100));
    H().MouseUp(mbiLeft, Scr(UD, 100, 100));
    Pump();
    EXPECT_EQ(Log.Text, "");
}

TEST_F(SkinUpDown, ALostCaptureEndsTheRepeat)
{
    MakeUpDown(10, 10, 50, 25);
    H().MouseDown(mbiLeft, Center(0));
    Pump();
    AdvanceTime(650);
    EXPECT_EQ(UD->Position(), 1);
    SendMessage(UD->Handle(), WM_CANCELMODE, 0, 0);
    AdvanceTime(1000);
    EXPECT_EQ(UD->Position(), 1);
    EXPECT_FALSE(UD->Buttons[0].Down);
}

TEST_F(SkinUpDown, NoOverflowAtTheTopOfTheIntegers)
{
    MakeUpDown(10, 10, 50, 25);
    UD->SetMax(INT_MAX);
    UD->SetIncrement(10);
    UD->SetPosition(INT_MAX - 5);
    Log.Clear();
    H().Click(Center(0));
    Pump();
    EXPECT_EQ(UD->Position(), INT_MAX - 5);
    EXPECT_EQ(Log.Text, "OnUpButtonClick");
}

TEST_F(SkinUpDown, ButtonsAndTheBuiltInLook)
{
    MakeUpDown(10, 10, 20, 30);
    UD->SetOrientation(udVertical);
    UD->CalcButtonRects();
    EXPECT_EQ(UD->Buttons[0].R, Rect(0, 0, 20, 15));
    EXPECT_EQ(UD->Buttons[1].R, Rect(0, 15, 20, 30));
    Pump();
    EXPECT_EQ(At(UD, 0, 0), Rgb(clBtnShadow));
    EXPECT_EQ(At(UD, 3, 3), Rgb(clBtnFace));
    // The up arrow points up: its top row is narrower than its bottom row (one capture of the pixels).
    Pump();
    TSurfacePtr shot = CaptureWindowSurface(Form->Handle());
    const TPoint o = Scr(UD, 0, 0);
    auto black = [&](int x, int y) {
        const uint8_t* p = shot->ScanLine(o.Y + y) + (o.X + x) * 4;
        return p[0] == 0 && p[1] == 0 && p[2] == 0;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            if (black(x, y)) {
                if (top == -1)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < 20; ++x)
            n += black(x, y);
        return n;
    };
    EXPECT_LT(width(top), width(bottom));
    // Hot and pressed faces.
    H().MouseMove(Center(0));
    Pump();
    EXPECT_EQ(At(UD, 3, 3), 0xC1D4F3u);
    H().MouseDown(mbiLeft, Center(0));
    Pump();
    EXPECT_EQ(At(UD, 3, 3), 0xA2BCE4u);
    H().MouseUp(mbiLeft, Center(0));
    Pump();
    // Horizontal: the left half steps down.
    UD->SetOrientation(udHorizontal);
    UD->CalcButtonRects();
    EXPECT_EQ(UD->Buttons[1].R, Rect(0, 0, 10, 30));
    EXPECT_EQ(UD->Buttons[0].R, Rect(10, 0, 20, 30));
}

TEST_F(SkinUpDown, SkinnedFacesAndTheResizeButtonFaces)
{
    Probe();
    MakeUpDown(10, 10, 60, 30, true);
    ASSERT_NE(UD->SkinIndex(), -1);
    // The skin's size and button rectangles.
    EXPECT_EQ(UD->Width(), 40);
    EXPECT_EQ(UD->Height(), 20);
    EXPECT_EQ(UD->Buttons[0].R, Rect(20, 0, 40, 20));
    EXPECT_EQ(At(UD, 25, 5), viewprobe::UpDownFace);
    H().MouseMove(Center(0));
    Pump();
    EXPECT_EQ(At(UD, 25, 5), viewprobe::UpActive);
    H().MouseDown(mbiLeft, Center(0));
    Pump();
    EXPECT_EQ(At(UD, 25, 5), viewprobe::UpDown);
    EXPECT_EQ(At(UD, 5, 5), viewprobe::UpDownFace);
    H().MouseUp(mbiLeft, Center(0));
    Pump();
    // Without the skin size: "resizebutton" faces in halves of any size.
    UD->SetUseSkinSize(false);
    UD->SetBounds(10, 10, 60, 30);
    UD->ChangeSkinData();
    Pump();
    EXPECT_EQ(UD->Width(), 60);
    EXPECT_EQ(UD->Buttons[0].R, Rect(30, 0, 60, 30));
    H().MouseMove(Scr(UD, 5, 25));
    Pump();
    EXPECT_EQ(At(UD, 5, 5), viewprobe::ResizeActive);
    EXPECT_EQ(At(UD, 35, 5), viewprobe::ResizeFace);
    // Another kind of entry under the name: the built-in look.
    UD->SetSkinDataName("listview");
    UD->ChangeSkinData();
    Pump();
    EXPECT_EQ(UD->SkinIndex(), -1);
    EXPECT_EQ(At(UD, 35, 5), Rgb(clBtnFace));
}

}   // namespace
