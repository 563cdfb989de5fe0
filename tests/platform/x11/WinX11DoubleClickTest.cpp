// Double clicks as a hand makes them on the X server: two clicks 80 ms apart pair up by the times the server
// gave them, however long the program took over the first, and two clicks further apart never do. On a list
// view, a tree view and a list box the double click's handler comes after the press's own handling, so an
// editor it gives the focus keeps it.
#include <chrono>
#include <thread>

#include "X11TestSupport.h"

#include "ComCtrls.h"
#include "StdCtrls.h"

namespace {

class WinX11DoubleClick : public TX11Test {};

TPoint Middle(const TRect& R) { return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

}   // namespace

// The program may be busy with the first click when the second comes (a row selected opens its preview):
// what counts is when the user pressed, not when the program got round to the press.
TEST_F(WinX11DoubleClick, ClicksPairByTheTimesTheyWereMadeNotByWhenTheyWereHandled)
{
    struct TCase {
        int GapMs;       // between the clicks, on the server
        int BusyMs;      // the program's work on the first press
        UINT Second;     // what the second press becomes
    } cases[] = {
        {80, 700, WM_LBUTTONDBLCLK},
        {700, 0, WM_LBUTTONDOWN},
    };
    HWND h = ShowPlain("double", 100, 100, 200, 150);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.GapMs) + " ms apart, " + std::to_string(c.BusyMs) + " ms of work");
        TX11Log log;
        log.Queued = false;
        bool busy = c.BusyMs > 0;
        const THookToken hook = PushWindowHook(h, [&](TMessage& m, const TWindowHookNext& next) {
            if (m.Msg == WM_LBUTTONDOWN && busy) {
                busy = false;
                std::this_thread::sleep_for(std::chrono::milliseconds(c.BusyMs));
            }
            next(m);
        });
        log.Watch(h);
        TPoint o{30, 30};
        ClientToScreen(h, &o);
        X.MoveTo(o.X, o.Y);
        // Both clicks reach the server before the program looks at the first.
        X.DoubleClick(1, c.GapMs);
        EXPECT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 2; }));
        EXPECT_EQ(log.Names({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
                  "WM_LBUTTONDOWN|" + MessageName(c.Second));
        RemoveWindowHook(hook);
    }
}

// A double click's handler that gives an editor the focus, as the job list's renaming does: after the
// double click the editor has it, and the row, node or entry under the pointer is the chosen one.
TEST_F(WinX11DoubleClick, AHandlerThatFocusesAnEditorKeepsItFocused)
{
    TForm* f = TForm::Create<TForm>(Application);
    f->SetBounds(100, 100, 400, 300);
    auto* editor = new TEdit(f);
    editor->SetBounds(10, 250, 200, 24);
    editor->SetParent(f);

    auto* list = new TListView(f);
    list->SetViewStyleProp(vsReport);
    list->SetRowSelect(true);
    list->Columns()->Add()->SetWidth(100);
    list->SetBounds(10, 10, 120, 200);
    list->SetParent(f);
    for (const char* caption : {"one", "two", "three"})
        list->Items()->Add()->SetCaption(caption);

    auto* tree = new TTreeView(f);
    tree->SetBounds(140, 10, 120, 200);
    tree->SetParent(f);
    TTreeNode* top = tree->Items()->Add(nullptr, "top");
    TTreeNode* inner = tree->Items()->AddChild(top, "inner");
    tree->Items()->AddChild(inner, "leaf");
    top->Expand(false);

    auto* box = new TListBox(f);
    box->SetBounds(270, 10, 120, 200);
    box->SetParent(f);
    for (const char* entry : {"one", "two", "three"})
        box->Items()->Add(entry);

    f->Show();
    ASSERT_TRUE(PumpUntil([&] { return X.Viewable(X11WindowOf(f->Handle())); }));

    struct TCase {
        TWinControl* Control;
        std::function<TPoint()> Point;          // the second row's middle
        std::function<bool()> SecondChosen;
    } cases[] = {
        {list,
         [&] { return Middle(list->Items()->Item(1)->DisplayRect(drLabel)); },
         [&] { return list->Selected() == list->Items()->Item(1); }},
        {tree, [&] { return Middle(inner->DisplayRect(true)); }, [&] { return tree->Selected() == inner; }},
        {box, [&] { return Middle(box->ItemRect(1)); }, [&] { return box->ItemIndex() == 1; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Control->ClassName());
        int doubleClicks = 0;
        c.Control->OnDblClick = TNotifyEvent::FromCallable([&](TObject*) {
            ++doubleClicks;
            editor->SetFocus();
        });
        TX11Log log;
        log.Queued = false;
        log.Watch(c.Control->Handle());
        const TPoint p = c.Control->ClientToScreen(c.Point());
        X.MoveTo(p.X, p.Y);
        X.DoubleClick();
        ASSERT_TRUE(PumpUntil([&] { return log.Count(WM_LBUTTONUP) == 2; }));
        EXPECT_EQ(doubleClicks, 1);
        EXPECT_TRUE(editor->Focused());
        EXPECT_TRUE(c.SecondChosen());
        c.Control->OnDblClick = TNotifyEvent();
    }
    // The tree's double click also opened the node, as the tree does by itself.
    EXPECT_TRUE(inner->Expanded());
}
