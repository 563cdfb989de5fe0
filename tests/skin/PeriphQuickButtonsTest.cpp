// SkinQuickButtons: the caption's quick-button collection (repaints, copying) and the buttons on a full
// layered border (press, click, no drag, state cleared when the form loses the activation).
#include "Classes.h"
#include "ImgList.h"
#include "PeriphLayerTestSupport.h"

namespace {

class SkinQuickButtons : public TLayerFixture {
protected:
    // Three quick buttons with images 0, 1, 2 on the frame.
    static void AddButtons(TFrameForm& F, int Count = 3)
    {
        F.Frame->SetQuickImageList(BlankImages(F.Form, Count));
        for (int i = 0; i < Count; ++i)
            F.Frame->QuickButtons()->Add()->SetImageIndex(i);
    }
    // Counts the frame repaints (WM_NCPAINT) that reach the form.
    void CountRepaints(TForm* Form)
    {
        auto old = std::make_shared<TWndMethod>(Form->WindowProc());
        int* n = &Repaints;
        Form->SetWindowProc(TWndMethod::FromCallable([old, n](TMessage& m) {
            if (m.Msg == WM_NCPAINT)
                ++*n;
            (*old)(m);
        }));
    }
    int Repaints = 0;
};

TEST_F(SkinQuickButtons, EachRunTimeChangeRepaintsTheFrameOnce)
{
    TFrameForm f = Make(ProbeSkin());
    AddButtons(f);
    TbsQuickButtonItems* items = f.Frame->QuickButtons();
    CountRepaints(f.Form);
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    } cases[] = {
        {"image index", [&] { items->Items(0)->SetImageIndex(2); }},
        {"enabled", [&] { items->Items(1)->SetEnabled(false); }},
        {"visible", [&] { items->Items(2)->SetVisible(false); }},
        {"add", [&] { items->Add(); }},
        {"insert", [&] { items->Insert(1); }},
        {"delete", [&] { items->Delete(0); }},
        {"clear", [&] { items->Clear(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Repaints = 0;
        c.Change();
        EXPECT_EQ(Repaints, 1);
    }
    EXPECT_EQ(items->Count(), 0);
}

TEST_F(SkinQuickButtons, NothingIsRepaintedWhileLoading)
{
    auto* form = new TForm(Application);
    Owned.push_back(form);
    form->HandleNeeded();
    CountRepaints(form);
    {
        TLoadingScope scope(form);
        auto* frame = new TbsSkinForm(form);
        TbsQuickButtonItem* q = frame->QuickButtons()->Add();
        q->SetImageIndex(3);
        q->SetVisible(false);
        frame->QuickButtons()->Insert(0);
        EXPECT_EQ(Repaints, 0);
        scope.End();
    }
}

TEST_F(SkinQuickButtons, AssignCopiesTheLookButNotTheHandlers)
{
    TFrameForm f = Make(ProbeSkin());
    TbsQuickButtonItems* items = f.Frame->QuickButtons();
    TbsQuickButtonItem* a = items->Add();
    TbsQuickButtonItem* b = items->Add();
    a->SetImageIndex(4);
    a->SetHint("A");
    a->SetEnabled(false);
    a->SetVisible(false);
    a->OnClick = TNotifyEvent::FromCallable([](TObject*) {});
    a->Active = a->Down = true;
    auto* menu = new TbsSkinPopupMenu(f.Form);
    b->PopupMenu = menu;
    b->Assign(a);
    EXPECT_EQ(b->ImageIndex(), 4);
    EXPECT_EQ(b->Hint(), "A");
    EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(b->OnClick.Assigned());
    EXPECT_EQ(b->PopupMenu, menu);
    EXPECT_FALSE(b->Active || b->Down);
    // A frame without buttons lays none out.
    TFrameForm g = Make(ProbeSkin());
    EXPECT_EQ(g.Frame->QuickButtons()->Count(), 0);
}

// On a full border the buttons ride in the top window: a press there clicks, never drags the form, and the
// form losing the activation clears the button's hover and press.
TEST_F(SkinQuickButtons, OnAFullBorderPressClicksAndDeactivationClearsTheState)
{
    TLayerSpec s;
    s.FullBorder = true;
    TFrameForm f = MakeLayered(s, bsSingle);
    AddButtons(f);
    Pump();
    TbsFormLayerBorder* b = f.Frame->FBorderLayer;
    ASSERT_TRUE(b->FVisible);
    TbsQuickButtonItem* q = f.Frame->QuickButtons()->Items(0);
    TObject* sender = nullptr;
    q->OnClick = TNotifyEvent::FromCallable([&sender](TObject* o) { sender = o; });
    ASSERT_GT(q->ItemRect.Width(), 0);
    const TPoint p{b->TopBorder->Left() + (q->ItemRect.Left + q->ItemRect.Right) / 2,
                   b->TopBorder->Top() + (q->ItemRect.Top + q->ItemRect.Bottom) / 2};
    H().MouseMove(p);
    Pump();
    EXPECT_TRUE(q->Active);
    H().MouseDown(mbiLeft, p);
    Pump();
    EXPECT_TRUE(q->Down);
    H().MouseMove(TPoint{p.X + 1, p.Y});
    Pump();
    H().MouseMove(TPoint{p.X + 40, p.Y + 3});
    Pump();
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
    H().MouseMove(p);
    Pump();
    H().MouseUp(mbiLeft, p);
    Pump();
    EXPECT_EQ(sender, Object(f.Frame, "caption"));
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));

    // Pressed again and the form deactivated before the release.
    H().MouseDown(mbiLeft, p);
    Pump();
    ASSERT_TRUE(q->Down && q->Active);
    auto* close = dynamic_cast<TbsSkinStdButtonObject*>(Object(f.Frame, "closebutton"));
    ASSERT_TRUE(close);
    close->FMouseIn = close->FDown = true;
    b->SetActive(false, true);
    EXPECT_FALSE(q->Active);
    EXPECT_FALSE(q->Down);
    EXPECT_FALSE(close->FMouseIn || close->FDown);
    EXPECT_EQ(b->ActiveObject, -1);
    EXPECT_EQ(b->MouseCaptureObject, -1);
}

}   // namespace
