// The forms' small MDI model: the main form's client window, its children inside it in creation order, the
// active child (press, Show, Next, the one below a hidden or freed one) with its WM_NCACTIVATE pair, the
// main form's activity passed on to it, the children moving, sizing and closing themselves inside the
// client, the window menu reference, and the application's minimize telling its window first.
#include "CtlTestSupport.h"

#include "Exceptions.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace {

class CtlMDI : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        Application->CreateForm(Main);
        Main->SetFormStyle(fsMDIForm);
        Main->SetBorderStyle(bsNone);
        Main->SetBounds(0, 0, 600, 400);
        Main->Show();
        Pump();
    }
    TForm* Child(const std::string& name, TRect r)
    {
        auto* f = new TForm(Application);
        f->SetName(name);
        f->SetFormStyle(fsMDIChild);
        f->SetBorderStyle(bsNone);
        f->SetBounds(r.Left, r.Top, r.Width(), r.Height());
        f->Show();
        Pump();
        return f;
    }
    TForm* Main = nullptr;
};

} // namespace

TEST_F(CtlMDI, ChildrenLiveInTheClientWindowInCreationOrder)
{
    auto* top = new TPanel(Main);
    top->SetParent(Main);
    top->SetAlign(alTop);
    top->SetHeight(30);
    Pump();
    const HWND client = Main->ClientHandle();
    ASSERT_NE(client, HWND(0));
    EXPECT_EQ(GetParent(client), Main->Handle());
    TRect r;
    GetWindowRect(client, &r);
    EXPECT_EQ(r, (TRect{0, 30, 600, 400}));
    TForm* a = Child("A", TRect{10, 10, 110, 90});
    TForm* b = Child("B", TRect{50, 40, 150, 120});
    EXPECT_EQ(GetParent(a->Handle()), client);
    EXPECT_TRUE(GetWindowLongPtr(a->Handle(), GWL_STYLE) & WS_CHILD);
    // Child coordinates are the client window's.
    GetWindowRect(b->Handle(), &r);
    EXPECT_EQ(r, (TRect{50, 70, 150, 150}));
    ASSERT_EQ(Main->MDIChildCount(), 2);
    EXPECT_EQ(Main->MDIChildren(0), a);
    EXPECT_EQ(Main->MDIChildren(1), b);
    EXPECT_THROW(Main->MDIChildren(2), EListError);
    EXPECT_THROW(Main->MDIChildren(-1), EListError);
    // A normal form stays a top-level and no child.
    auto* plain = new TForm(Application);
    plain->Show();
    EXPECT_FALSE(GetWindowLongPtr(plain->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(Main->MDIChildCount(), 2);
    b->Free();
    EXPECT_EQ(Main->MDIChildCount(), 1);
    // A form that is not the MDI main form has neither a client window nor children.
    EXPECT_EQ(plain->ClientHandle(), HWND(0));
    EXPECT_EQ(plain->MDIChildCount(), 0);
}

TEST_F(CtlMDI, TheActiveChildFollowsShowPressAndNext)
{
    TForm* a = Child("A", TRect{0, 0, 100, 80});
    TForm* b = Child("B", TRect{200, 0, 300, 80});
    TForm* c = Child("C", TRect{400, 0, 500, 80});
    EXPECT_EQ(Main->ActiveMDIChild(), c);
    TTracer t;
    for (TForm* f : {a, b, c})
        t.Watch(f->Handle(), f->Name(), {WM_NCACTIVATE});
    // A press in a child's control activates the child; the old one hears 0 first, the new one 1.
    auto* edit = new TEdit(a);
    edit->SetParent(a);
    edit->SetBounds(5, 5, 60, 20);
    Pump();
    H().Click(TPoint{10, 10});
    Pump();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    ASSERT_EQ(t.Entries.size(), 2u);
    EXPECT_EQ(t.Entries[0].Window, "C");
    EXPECT_EQ(t.Entries[0].W, 0u);
    EXPECT_EQ(t.Entries[1].Window, "A");
    EXPECT_EQ(t.Entries[1].W, 1u);
    // A press on the child itself, and again on the active one (nothing new is told).
    H().Click(TPoint{250, 50});
    Pump();
    EXPECT_EQ(Main->ActiveMDIChild(), b);
    t.Clear();
    H().Click(TPoint{250, 50});
    Pump();
    EXPECT_TRUE(t.Entries.empty());
    // Next goes round in creation order.
    Main->Next();
    EXPECT_EQ(Main->ActiveMDIChild(), c);
    Main->Next();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    // Show activates; a freed active child hands over to the one active before it (the topmost left).
    c->Show();
    EXPECT_EQ(Main->ActiveMDIChild(), c);
    c->Free();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    Main->Next();
    EXPECT_EQ(Main->ActiveMDIChild(), b);
}

TEST_F(CtlMDI, AHiddenOrFreedActiveChildLeavesTheOneBelowActive)
{
    TForm* a = Child("A", TRect{0, 0, 100, 80});
    TForm* b = Child("B", TRect{200, 0, 300, 80});
    TForm* c = Child("C", TRect{400, 0, 500, 80});
    H().Click(TPoint{250, 50});
    Pump();
    ASSERT_EQ(Main->ActiveMDIChild(), b);   // from the top: B, C, A
    TTracer t;
    for (TForm* f : {a, b, c})
        t.Watch(f->Handle(), f->Name(), {WM_NCACTIVATE});
    b->Hide();
    EXPECT_EQ(Main->ActiveMDIChild(), c);
    EXPECT_EQ(t.Names(), "B:WM_NCACTIVATE|C:WM_NCACTIVATE");
    EXPECT_EQ(t.Entries.back().W, 1u);
    c->Free();
    EXPECT_EQ(Main->ActiveMDIChild(), a);
    // Hiding the last visible one leaves none; a hidden child that was not active changes nothing.
    a->Hide();
    EXPECT_EQ(Main->ActiveMDIChild(), nullptr);
    b->Show();
    EXPECT_EQ(Main->ActiveMDIChild(), b);
    a->Hide();
    EXPECT_EQ(Main->ActiveMDIChild(), b);
}

TEST_F(CtlMDI, TheMainFormsActivityReachesTheActiveChildAndEveryPressInsideAsksIt)
{
    TForm* a = Child("A", TRect{0, 0, 100, 80});
    TForm* b = Child("B", TRect{200, 0, 300, 80});
    ASSERT_EQ(Main->ActiveMDIChild(), b);
    ASSERT_EQ(GetActiveWindow(), Main->Handle());
    TTracer t;
    for (TForm* f : {a, b})
        t.Watch(f->Handle(), f->Name(), {WM_NCACTIVATE, WM_MOUSEACTIVATE});
    // Another form takes the activation: the active child's frame goes inactive with the main form's, and
    // comes back with it.
    auto* other = new TForm(Application);
    other->SetBounds(700, 500, 100, 100);
    other->Show();
    Pump();
    ASSERT_EQ(GetActiveWindow(), other->Handle());
    EXPECT_EQ(t.Names(), "B:WM_NCACTIVATE");
    EXPECT_EQ(t.Entries.back().W, 0u);
    t.Clear();
    SetForegroundWindow(Main->Handle());
    Pump();
    EXPECT_EQ(t.Names(), "B:WM_NCACTIVATE");
    EXPECT_EQ(t.Entries.back().W, 1u);
    // A press inside a child of the active main form asks the child (and its parents) as well.
    t.Clear();
    H().Click(TPoint{250, 50});
    Pump();
    EXPECT_EQ(t.Names(), "B:WM_MOUSEACTIVATE");
    EXPECT_EQ(GetActiveWindow(), Main->Handle());
}

TEST_F(CtlMDI, ChildrenMoveSizeAndCloseThemselvesInsideTheClient)
{
    TForm* a = Child("A", TRect{10, 10, 210, 160});
    a->SetBorderStyle(bsSizeable);
    Pump();
    const TRect main = Main->BoundsRect();
    // The caption moves the child, in the client's coordinates; the main form stays.
    TRect w;
    GetWindowRect(a->Handle(), &w);
    H().Drag(TPoint{w.Left + 40, w.Top + 8}, TPoint{w.Left + 70, w.Top + 28});
    Pump();
    EXPECT_EQ(a->BoundsRect(), (TRect{40, 30, 240, 180}));
    EXPECT_EQ(Main->BoundsRect(), main);
    // The bottom right corner sizes it.
    GetWindowRect(a->Handle(), &w);
    H().Drag(TPoint{w.Right - 1, w.Bottom - 1}, TPoint{w.Right + 24, w.Bottom + 14});
    Pump();
    EXPECT_EQ(a->BoundsRect(), (TRect{40, 30, 265, 195}));
    EXPECT_EQ(Main->BoundsRect(), main);
    // A control's close command is for the child it sits in, not for the program.
    auto* edit = new TEdit(a);
    edit->SetParent(a);
    Pump();
    bool mainClosed = false;
    Main->OnClose = TCloseEvent::FromCallable([&](TObject*, TCloseAction&) { mainClosed = true; });
    SendMessage(edit->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_FALSE(a->Visible());
    EXPECT_FALSE(mainClosed);
    EXPECT_TRUE(Main->Visible());
}

TEST_F(CtlMDI, TheWindowMenuIsAReferenceAndNoMainFormMeansNoChild)
{
    auto* menu = new TMainMenu(Main);
    auto* item = new TMenuItem(menu);
    Main->SetWindowMenu(item);
    EXPECT_EQ(Main->WindowMenu(), item);
    item->Free();
    EXPECT_EQ(Main->WindowMenu(), nullptr);
    // Without an MDI main form an fsMDIChild form is a plain top-level.
    Main->SetFormStyle(fsNormal);
    auto* f = new TForm(Application);
    f->SetFormStyle(fsMDIChild);
    f->Show();
    EXPECT_FALSE(GetWindowLongPtr(f->Handle(), GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(f->MDIParentForm(), nullptr);
}

TEST_F(CtlMDI, MinimizeTellsTheApplicationWindowFirst)
{
    Main->SetFormStyle(fsNormal);
    std::vector<std::string> seen;
    bool hideOnMinimize = false;
    THookToken hook = PushWindowHook(Application->Handle(), [&](TMessage& m, const TWindowHookNext& next) {
        if (m.Msg == WM_SIZE && m.WParam == SIZE_MINIMIZED) {
            seen.push_back(IsIconic(Main->Handle()) ? "iconic" : "normal");
            if (hideOnMinimize)
                Main->Hide();
        }
        next(m);
    });
    Application->Minimize();
    ASSERT_EQ(seen, (std::vector<std::string>{"normal"}));
    EXPECT_TRUE(IsIconic(Main->Handle()));
    Application->Restore();
    Pump();
    // A listener that hides the main form (into a tray) keeps it from being iconified.
    hideOnMinimize = true;
    Application->Minimize();
    EXPECT_FALSE(IsIconic(Main->Handle()));
    EXPECT_FALSE(IsWindowVisible(Main->Handle()));
    RemoveWindowHook(hook);
}
