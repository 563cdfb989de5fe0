// Dragging inside the program: automatic and manual starts, the targets' say while the pointer passes over
// them, the pointer shape, the drop and the end the source hears, cancelling, drag objects of the
// program's own, and controls that go away while a drag runs.
#include "CtlTestSupport.h"

#include "ExtCtrls.h"
#include "StdCtrls.h"

namespace {

class CtlDrag : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        A = MakeList(Bounds(10, 10, 100, 130), {"apple", "banana", "cherry"});
        B = MakeList(Bounds(200, 10, 100, 130), {"date"});
    }
    TListBox* MakeList(TRect r, std::initializer_list<const char*> items)
    {
        auto* l = Make<TListBox>(Form, r);
        l->SetBorderStyle(bsNone);
        l->SetDragMode(dmAutomatic);
        for (const char* s : items)
            l->Items()->Add(s);
        Watch(l);
        return l;
    }
    std::string Name(TObject* o) const
    {
        if (!o)
            return "nil";
        if (auto* c = dynamic_cast<TComponent*>(o); c && !c->Name().empty())
            return c->Name();
        return o == A ? "A" : o == B ? "B" : o->ClassName();
    }
    // Logs the drag events of a control; a list accepts a drag from another list only.
    void Watch(TControl* c)
    {
        c->OnStartDrag = TStartDragEvent::FromCallable([this](TObject* s, TDragObject*&) { Log.Add("start " + Name(s)); });
        c->OnDragOver = TDragOverEvent::FromCallable(
            [this](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
                static const char* states[] = {"enter", "leave", "move"};
                accept = src != s && dynamic_cast<TListBox*>(src);
                Log.Add(std::string(states[st]) + " " + Name(s) + "<" + Name(src) + " " + std::to_string(x) + "," +
                        std::to_string(y));
            });
        c->OnDragDrop = TDragDropEvent::FromCallable([this](TObject* s, TObject* src, int x, int y) {
            Log.Add("drop " + Name(s) + "<" + Name(src) + " " + std::to_string(x) + "," + std::to_string(y));
            auto* from = static_cast<TListBox*>(src);
            auto* to = static_cast<TListBox*>(s);
            const int i = from->ItemIndex();
            to->Items()->Add(from->Items()->Strings(i));
            from->Items()->Delete(i);
        });
        c->OnEndDrag = TEndDragEvent::FromCallable([this](TObject* s, TObject* t, int x, int y) {
            Log.Add("end " + Name(s) + ">" + Name(t) + " " + std::to_string(x) + "," + std::to_string(y));
        });
    }
    // Rows are 13 px: the middle of row i of a list at the form's top.
    static TPoint Row(TListBox* l, int i) { return TPoint{l->Left() + 20, l->Top() + 13 * i + 6}; }
    void Move(TPoint p)
    {
        H().MouseMove(p);
        Pump();
    }
    std::string Take()
    {
        std::string s = Log.Text;
        Log.Clear();
        return s;
    }
    int Cursor() { return H().CursorShapeId(); }
    TListBox* A = nullptr;
    TListBox* B = nullptr;
    TEventLog Log;
};

TEST_F(CtlDrag, AnItemDraggedOntoAListThatAcceptsMovesThere)
{
    const TPoint from = Row(A, 1);
    H().MouseMove(from);
    H().MouseDown(mbiLeft, from);
    Pump();
    // The press selects the row as a click does; the drag waits for the pointer to move away.
    EXPECT_EQ(A->ItemIndex(), 1);
    EXPECT_EQ(Take(), "start A");
    EXPECT_TRUE(A->Dragging());
    Move(TPoint{from.X + 2, from.Y + 2});
    EXPECT_EQ(Take(), "");
    Move(TPoint{from.X + 6, from.Y});
    EXPECT_EQ(Take(), "enter A<A 26,19|move A<A 26,19");
    EXPECT_EQ(Cursor(), IDC_NO);
    Move(TPoint{B->Left() + 30, B->Top() + 40});
    // A target hears the pointer leave where it last saw it.
    EXPECT_EQ(Take(), "leave A<A 26,19|enter B<A 30,40|move B<A 30,40");
    EXPECT_EQ(Cursor(), IDC_DRAG);
    H().MouseUp(mbiLeft, TPoint{B->Left() + 30, B->Top() + 40});
    Pump();
    EXPECT_EQ(Take(), "leave B<A 30,40|drop B<A 30,40|end A>B 30,40");
    EXPECT_FALSE(A->Dragging());
    EXPECT_EQ(A->Items()->Text(), "apple\r\ncherry\r\n");
    EXPECT_EQ(B->Items()->Text(), "date\r\nbanana\r\n");
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(CtlDrag, AReleaseWhereNothingAcceptsEndsWithoutATarget)
{
    struct TCase {
        const char* Name;
        TPoint To;
        bool Escape;
    } cases[] = {{"release over the source", Row(A, 0), false},
                 {"release over the form", TPoint{150, 200}, false},
                 {"escape over a taker", TPoint{230, 40}, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        H().MouseMove(Row(A, 2));
        H().MouseDown(mbiLeft, Row(A, 2));
        Pump();
        Move(TPoint{c.To.X, c.To.Y + 10});
        Move(c.To);
        Take();
        if (c.Escape) {
            H().Key(VK_ESCAPE);
            Pump();
            EXPECT_EQ(Take(), "leave B<A 30,30|end A>nil 0,0");
            EXPECT_FALSE(A->Dragging());
            H().MouseUp(mbiLeft, c.To);
            Pump();
        } else {
            H().MouseUp(mbiLeft, c.To);
            Pump();
            const std::string log = Take();
            EXPECT_EQ(log.substr(log.find("end")), "end A>nil 0,0");
            EXPECT_EQ(log.find("drop"), std::string::npos);
        }
        EXPECT_EQ(A->Items()->Count(), 3);
        EXPECT_EQ(B->Items()->Count(), 1);
        EXPECT_EQ(GetCapture(), 0);
    }
}

TEST_F(CtlDrag, KeysWhileDraggingReachNoControl)
{
    A->SetFocus();
    std::string keys;
    A->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, WORD& k, TShiftState) { keys += std::to_string(k) + ";"; });
    H().MouseMove(Row(A, 0));
    H().MouseDown(mbiLeft, Row(A, 0));
    Pump();
    Move(TPoint{230, 40});
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(keys, "");
    EXPECT_EQ(A->ItemIndex(), 0);
    H().MouseUp(mbiLeft, TPoint{230, 40});
    Pump();
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(keys, std::to_string(VK_DOWN) + ";");
}

TEST_F(CtlDrag, APressWithoutMovingIsAClickThatEndsTheDragUnused)
{
    std::string clicks;
    A->OnClick = TNotifyEvent::FromCallable([&](TObject*) { clicks += std::to_string(A->ItemIndex()) + ";"; });
    H().Click(Row(A, 2));
    Pump();
    EXPECT_EQ(clicks, "2;");
    EXPECT_EQ(Take(), "start A|end A>nil 0,0");
    EXPECT_FALSE(A->Dragging());
}

TEST_F(CtlDrag, APressOnAnItemOfAMultiSelectionDragsTheSelection)
{
    A->SetMultiSelect(true);
    A->SetSelected(0, true);
    A->SetSelected(2, true);
    H().MouseMove(Row(A, 2));
    H().MouseDown(mbiLeft, Row(A, 2));
    Pump();
    EXPECT_TRUE(A->Selected(0));
    EXPECT_TRUE(A->Selected(2));
    EXPECT_EQ(A->SelCount(), 2);
    EXPECT_TRUE(A->Dragging());
    H().MouseUp(mbiLeft, Row(A, 2));
    Pump();
    // With Ctrl the press toggles the row and starts no drag.
    Take();
    H().KeyDown(VK_CONTROL);
    H().MouseDown(mbiLeft, Row(A, 1));
    Pump();
    H().MouseUp(mbiLeft, Row(A, 1));
    H().KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(A->SelCount(), 3);
    EXPECT_EQ(Take(), "");
}

// A manual drag started from the program, with a drag object of the program's own that the targets see
// as the source and that chooses the pointer.
class TParcel : public TDragObject {
public:
    TCursor GetDragCursor(bool Accepted, int, int) override { return Accepted ? crMultiDrag : crNo; }
    void Finished(TObject* Target, int, int, bool Accepted) override
    {
        Result = std::string(Accepted ? "taken by " : "refused") + (Target ? static_cast<TComponent*>(Target)->Name() : "");
    }
    std::string Result;
};

TEST_F(CtlDrag, AManualDragCarriesTheProgramsOwnObject)
{
    auto* panel = Make<TPanel>(Form, Bounds(10, 200, 80, 60));
    panel->SetName("Source");
    auto* target = Make<TPanel>(Form, Bounds(200, 200, 80, 60));
    target->SetName("Target");
    TParcel parcel;
    TObject* seen = nullptr;
    panel->OnStartDrag = TStartDragEvent::FromCallable([&](TObject*, TDragObject*& o) { o = &parcel; });
    panel->OnEndDrag = TEndDragEvent::FromCallable([&](TObject*, TObject*, int, int) { Log.Add("panel end"); });
    panel->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int, int) {
        panel->BeginDrag(true);
    });
    target->OnDragOver = TDragOverEvent::FromCallable([&](TObject*, TObject* src, int, int, TDragState, bool& accept) {
        seen = src;
        accept = true;
    });
    target->OnDragDrop = TDragDropEvent::FromCallable([&](TObject*, TObject*, int x, int y) {
        Log.Add("dropped at " + std::to_string(x) + "," + std::to_string(y));
    });
    H().MouseMove(TPoint{20, 210});
    H().MouseDown(mbiLeft, TPoint{20, 210});
    Pump();
    // Begun at once: the panel itself is the first target, and it takes nothing.
    EXPECT_EQ(CurrentDragObject(), &parcel);
    EXPECT_EQ(CurrentDragControl(), panel);
    EXPECT_EQ(Cursor(), IDC_NO);
    Move(TPoint{210, 220});
    EXPECT_EQ(seen, &parcel);
    EXPECT_EQ(Cursor(), IDC_MULTIDRAG);
    H().MouseUp(mbiLeft, TPoint{210, 220});
    Pump();
    EXPECT_EQ(parcel.Result, "taken by Target");
    EXPECT_TRUE(parcel.Dropped());
    // The object the program gave ends the drag; the panel's OnEndDrag is the object's to call.
    EXPECT_EQ(Log.Text, "dropped at 10,20");
    EXPECT_EQ(CurrentDragObject(), nullptr);
}

TEST_F(CtlDrag, ControlsGoingAwayLeaveTheDrag)
{
    // The target freed while the pointer is over it: the drop finds nothing.
    H().MouseMove(Row(A, 0));
    H().MouseDown(mbiLeft, Row(A, 0));
    Pump();
    Move(TPoint{230, 40});
    B->Free();
    B = nullptr;
    H().MouseUp(mbiLeft, TPoint{230, 40});
    Pump();
    EXPECT_NE(Take().find("end A>nil 0,0"), std::string::npos);
    EXPECT_EQ(A->Items()->Count(), 3);
    // The source freed: the drag ends without a word to it, and the capture goes.
    H().MouseMove(Row(A, 0));
    H().MouseDown(mbiLeft, Row(A, 0));
    Pump();
    Move(TPoint{150, 200});
    Take();
    A->Free();
    A = nullptr;
    EXPECT_EQ(CurrentDragObject(), nullptr);
    EXPECT_EQ(GetCapture(), 0);
    H().MouseUp(mbiLeft, TPoint{150, 200});
    Pump();
    EXPECT_EQ(Take(), "");
}

TEST_F(CtlDrag, DockingDragsAndFormsNeverStart)
{
    A->SetDragKind(dkDock);
    A->BeginDrag(true);
    EXPECT_FALSE(A->Dragging());
    // The press of an automatic docking drag still selects.
    H().Click(Row(A, 1));
    Pump();
    EXPECT_EQ(A->ItemIndex(), 1);
    EXPECT_EQ(CurrentDragObject(), nullptr);
    Form->BeginDrag(true);
    EXPECT_EQ(CurrentDragObject(), nullptr);
    EXPECT_EQ(Take(), "");
}

TEST_F(CtlDrag, TouchSettingsAreKeptAndCopied)
{
    TTouchManager t;
    EXPECT_EQ(t.InteractiveGestures(), uint32_t(igPan | igPressAndTap));
    t.SetInteractiveGestures(igZoom | igRotate);
    t.SetTabletOptions(toFlicks);
    t.SetParentTabletOptions(false);
    A->SetTouch(&t);
    EXPECT_EQ(A->Touch()->InteractiveGestures(), uint32_t(igZoom | igRotate));
    EXPECT_EQ(A->Touch()->TabletOptions(), uint32_t(toFlicks));
    EXPECT_FALSE(A->Touch()->ParentTabletOptions());
}

}   // namespace
