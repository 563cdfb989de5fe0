// Forms: focus sequences and the key path, buttons, modal forms, closing, Screen.Forms, message boxes.
#include "CtlTestSupport.h"

#include <stdexcept>

#include "Dialogs.h"
#include "Exceptions.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "Threads.h"

namespace {

// Tests forms, focus, modal loops and message boxes without a real display. Input goes in through
// H() and takes effect when Pump() or a modal loop handles the queue, so a blocking call needs its
// keys or posted callbacks queued beforehand. Probe controls write the events they receive to a
// shared log, whose text joins entries with a bar so that order can be compared as one string.
// Other tests read state from Screen, Application and the window functions.
class TLoggingEdit : public TCustomControl {
    DECLARE_CLASS(TLoggingEdit, TCustomControl)
public:
    explicit TLoggingEdit(TComponent* AOwner) : TCustomControl(AOwner) { FTabStop = true; }
    // May stay null: the probe then behaves the same but records nothing.
    TEventLog* Log = nullptr;
    // The answer to WM_GETDLGCODE. Zero claims no keys, which leaves Tab and the arrows to the
    // form's navigation.
    LRESULT DlgCode = 0;

protected:
    void DoEnter() override
    {
        // Logged before the inherited call, so the entry precedes whatever that call sets off.
        if (Log)
            Log->Add("OnEnter:" + Name());
        TCustomControl::DoEnter();
    }
    void DoExit() override
    {
        if (Log)
            Log->Add("OnExit:" + Name());
        TCustomControl::DoExit();
    }
    void KeyDown(WORD& Key, TShiftState Shift) override
    {
        // Key is passed by reference and may be changed further on, so its value is noted on
        // arrival.
        if (Log)
            Log->Add("KeyDown:" + Name() + ":" + std::to_string(Key));
        TCustomControl::KeyDown(Key, Shift);
    }
    void KeyPress(char32_t& Key) override
    {
        if (Log)
            Log->Add("KeyPress:" + Name() + ":" + std::to_string(uint32_t(Key)));
        TCustomControl::KeyPress(Key);
    }
    void CMFocusChanged(TMessage& m) override
    {
        if (Log)
            Log->Add("FocusChanged:" + Name());
        TCustomControl::CMFocusChanged(m);
    }

public:
    void Dispatch(TMessage& m) override
    {
        // Answered here without the inherited handler, so DlgCode alone decides which keys the
        // control claims.
        if (m.Msg == WM_GETDLGCODE) {
            m.Result = DlgCode;
            return;
        }
        TCustomControl::Dispatch(m);
    }
};

// A container that logs focus entering or leaving its children. Unlike the edits it does not set
// FTabStop, and the Tab tests expect to land on edits only.
class TPanel2 : public TCustomControl {
    DECLARE_CLASS(TPanel2, TCustomControl)
public:
    explicit TPanel2(TComponent* AOwner) : TCustomControl(AOwner) {}
    TEventLog* Log = nullptr;

protected:
    void DoEnter() override
    {
        if (Log)
            Log->Add("OnEnter:" + Name());
    }
    void DoExit() override
    {
        if (Log)
            Log->Add("OnExit:" + Name());
    }
};

using CtlForm = TCtlFixture;

// Two panels side by side, each 150 wide, on a form of 300 by 200. E1 and E2 share P1 and E3 is
// alone in P2, so a move can be tested within one parent and across two.
struct TFocusForm {
    TFormHolder<> F;
    TEventLog Log;
    TPanel2* P1;
    TPanel2* P2;
    TLoggingEdit* E1;
    TLoggingEdit* E2;
    TLoggingEdit* E3;
    TFocusForm()
    {
        F->SetBounds(0, 0, 300, 200);
        P1 = new TPanel2(F.Form);
        P1->SetName("P1");
        P1->SetParent(F.Form);
        P1->SetBounds(0, 0, 150, 200);
        P2 = new TPanel2(F.Form);
        P2->SetName("P2");
        P2->SetParent(F.Form);
        P2->SetBounds(150, 0, 150, 200);
        E1 = Edit("E1", P1, 10);
        E2 = Edit("E2", P1, 40);
        E3 = Edit("E3", P2, 10);
        for (TPanel2* p : {P1, P2})
            p->Log = &Log;
    }
    // The form owns the edit while the given panel is its parent, so left 10 and top count from
    // the panel's corner. Tests also call this to add further edits.
    TLoggingEdit* Edit(const char* name, TWinControl* parent, int top)
    {
        auto* e = new TLoggingEdit(F.Form);
        e->SetName(name);
        e->SetParent(parent);
        e->SetBounds(10, top, 100, 20);
        e->Log = &Log;
        return e;
    }
};

TEST_F(CtlForm, FocusMovesWithExitEnterAndFocusChanged)
{
    TFocusForm t;
    t.F->Show();
    t.E1->SetFocus();
    EXPECT_EQ(t.F->ActiveControl(), t.E1);
    // Drops the entries of the first focus change, leaving only the move from E1 to E3.
    t.Log.Clear();
    t.E3->SetFocus();
    // Exit innermost first up to the common parent, enter outermost first, then the broadcast.
    EXPECT_EQ(t.Log.Text.substr(0, t.Log.Text.find("|FocusChanged")), "OnExit:E1|OnExit:P1|OnEnter:P2|OnEnter:E3");
    // The broadcast also reaches the control that has just lost the focus.
    EXPECT_NE(t.Log.Text.find("FocusChanged:E1"), std::string::npos);
    EXPECT_EQ(t.F->ActiveControl(), t.E3);
    EXPECT_EQ(Screen->ActiveControl(), t.E3);
    // Crosses back from P2 to P1 before the log is cleared, so the next move stays inside P1.
    t.E2->SetFocus();
    t.Log.Clear();
    t.E1->SetFocus();   // same parent: no panel exit or enter
    EXPECT_EQ(t.Log.Text.find("P1"), std::string::npos) << t.Log.Text;
    // Focusing a hidden or disabled control raises the fixed text.
    t.E2->SetEnabled(false);
    try {
        t.E2->SetFocus();
        // Reached only when SetFocus() did not throw.
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
    }
}

TEST_F(CtlForm, TabOrderAndArrowsMoveTheFocus)
{
    TFocusForm t;
    t.F->Show();
    t.E1->SetFocus();
    H().Key(VK_TAB);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E2);
    // Tab runs on from the last edit of P1 into P2, while the panels themselves are not stops.
    H().Key(VK_TAB);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E3);
    // The second argument holds Shift down, which walks backwards.
    H().Key(VK_TAB, true);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E2);
    // With E2 no longer a stop, Tab from E1 goes straight to E3.
    t.E2->SetTabStop(false);
    t.E1->SetFocus();
    H().Key(VK_TAB);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E3);
    // Arrows stay within the parent; a control asking for arrows keeps them.
    t.E1->SetFocus();
    // Arrows ignore TabStop: E2 is reached although Tab now skips it.
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E2);
    t.E2->DlgCode = DLGC_WANTARROWS;
    t.Log.Clear();
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), t.E2);
    // 40 is VK_DOWN, so the key arrived at E2 as ordinary input instead of moving the focus.
    EXPECT_NE(t.Log.Text.find("KeyDown:E2:40"), std::string::npos);
}

// Controls the user cannot see are no tab stops and take no focus: one in a panel outside the form's client
// area (beyond its right edge or at negative coordinates), one outside its own parent's client area, one
// wholly under a sibling above it. One that shows a single pixel is seen; one that comes into sight (the
// sibling over it hidden, the panel moved in) is a tab stop again.
TEST_F(CtlForm, TabAndFocusPassOverControlsOutOfSight)
{
    TFocusForm t;
    t.F->SetBounds(0, 0, 320, 300);
    // Panels made here come after P1 and P2 and so lie above them, which "Cover" relies on.
    auto panel = [&](const char* name, int left, int top, int width, int height) {
        auto* p = new TPanel2(t.F.Form);
        p->SetName(name);
        p->SetParent(t.F.Form);
        p->SetBounds(left, top, width, height);
        return p;
    };
    // The panel starts at 900, far beyond the right edge of a form 320 wide.
    TLoggingEdit* right = t.Edit("Right", panel("Far", 900, 0, 200, 100), 10);
    // The panel spans -600 to -40, so it ends left of the form.
    TLoggingEdit* left = t.Edit("Left", panel("Before", -600, 0, 560, 100), 10);
    // Top 300 lies below P2, which is only 200 high.
    TLoggingEdit* below = t.Edit("Below", t.P2, 300);
    // In form coordinates this edit takes x 160 to 260 and y 60 to 80, wholly inside the cover's x
    // 150 to 300 and y 50 to 100.
    TLoggingEdit* covered = t.Edit("Covered", t.P2, 60);
    TPanel2* cover = panel("Cover", 150, 50, 150, 50);
    // Top 199 in a parent 200 high leaves a single row of pixels in view, which is enough to count
    // as seen.
    TLoggingEdit* edge = t.Edit("Edge", t.P2, 199);
    t.F->Show();
    const int clientWidth = t.F->ClientWidth(), clientHeight = t.F->ClientHeight();
    // The layout proves something only if the far panel is outside the client area and P2's last
    // row is inside it.
    ASSERT_LT(clientWidth, 900);
    ASSERT_GT(clientHeight, 200);
    for (TLoggingEdit* e : {right, left, below, covered})
        EXPECT_FALSE(e->CanFocus()) << e->Name();
    EXPECT_TRUE(edge->CanFocus());

    std::string order;
    // Starts at E1 and names the control reached by each of eight Tabs; "-" marks a moment without
    // an active control.
    auto cycle = [&] {
        order.clear();
        t.E1->SetFocus();
        for (int i = 0; i < 8; ++i) {
            H().Key(VK_TAB);
            Pump();
            order += t.F->ActiveControl() ? t.F->ActiveControl()->Name() + " " : "- ";
        }
        return order;
    };
    // Four stops are left, so eight Tabs make two full rounds.
    EXPECT_EQ(cycle(), "E2 E3 Edge E1 E2 E3 Edge E1 ");
    // Backwards too, and the arrows within a parent.
    t.E1->SetFocus();
    // Going back from the first stop wraps round to the last one.
    H().Key(VK_TAB, true);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), edge);
    t.E3->SetFocus();
    // Within P2 the arrow skips Below and Covered, which are out of sight.
    H().Key(VK_DOWN);
    Pump();
    EXPECT_EQ(t.F->ActiveControl(), edge);

    cover->Hide();
    // The edit starts 10 into the panel, so 40 of its 100 pixels now show.
    right->Parent()->SetLeft(clientWidth - 50);
    EXPECT_TRUE(covered->CanFocus());
    EXPECT_TRUE(right->CanFocus());
    // Six stops now, so the last two Tabs begin a second round. Left and Below are still hidden
    // and stay out.
    EXPECT_EQ(cycle(), "E2 E3 Covered Edge Right E1 E2 E3 ");
}

TEST_F(CtlForm, KeyPreviewShortCutsAndCharacters)
{
    TFocusForm t;
    auto* menu = new TMainMenu(t.F.Form);
    auto* item = new TMenuItem(t.F.Form);
    item->SetCaption("Close");
    item->SetShortCut(ShortCut(VK_F4, ssCtrl));
    int clicks = 0;
    item->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    menu->Items()->Add(item);
    t.F->SetMenu(menu);
    t.F->Show();
    t.E1->SetFocus();
    // The third argument holds Ctrl down, matching the menu item's shortcut.
    H().Key(VK_F4, false, true);
    Pump();
    EXPECT_EQ(clicks, 1);
    t.Log.Clear();
    H().Key('X');
    Pump();
    // KeyDown carries the key code 88 for 'X', while KeyPress carries the character, a lower-case
    // 'x' (120), as Shift is up.
    EXPECT_EQ(t.Log.Text, "KeyDown:E1:88|KeyPress:E1:120");
    // The form's preview can eat a key before the control sees it.
    t.F->SetKeyPreview(true);
    // Setting the key to 0 swallows it entirely: 'Q' leaves neither a KeyDown nor a KeyPress
    // entry, and only 'W' gets through.
    t.F->OnKeyDown = TKeyEvent::FromCallable([](TObject*, WORD& key, TShiftState) {
        if (key == 'Q')
            key = 0;
    });
    t.Log.Clear();
    H().Key('Q');
    H().Key('W');
    Pump();
    EXPECT_EQ(t.Log.Text, "KeyDown:E1:87|KeyPress:E1:119");
    // OnShortCut comes first and can take the key.
    t.F->OnShortCut = TShortCutEvent::FromCallable([](TWMKey& m, bool& handled) { handled = m.CharCode == VK_F4; });
    H().Key(VK_F4, false, true);
    Pump();
    // The count stays at 1 because the handler claimed the key before the menu looked at it.
    EXPECT_EQ(clicks, 1);
}

TEST_F(CtlForm, EnterAndEscClickTheDefaultAndCancelButtons)
{
    TFormHolder<> f;
    f->SetBounds(0, 0, 300, 200);
    auto* edit = new TLoggingEdit(f.Form);
    edit->SetParent(f.Form);
    edit->SetBounds(8, 8, 100, 20);
    auto* ok = new TButton(f.Form);
    ok->SetParent(f.Form);
    ok->SetBounds(8, 40, 75, 25);
    ok->SetCaption("&OK");
    // Enter clicks this button while the focus is on a control that is not a button.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(f.Form);
    cancel->SetParent(f.Form);
    cancel->SetBounds(90, 40, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    std::string clicked;
    ok->OnClick = TNotifyEvent::FromCallable([&](TObject*) { clicked += "ok,"; });
    cancel->OnClick = TNotifyEvent::FromCallable([&](TObject*) { clicked += "cancel,"; });
    f->Show();
    edit->SetFocus();
    H().Key(VK_RETURN);
    H().Key(VK_ESCAPE);
    Pump();
    EXPECT_EQ(clicked, "ok,cancel,");
    // Only the OK button has a modal result, so the later click on Cancel leaves the form's value
    // alone.
    EXPECT_EQ(f->ModalResult(), mrOk);
    // A focused button is the one Enter clicks.
    clicked.clear();
    // The focused button takes over the default role, which IsActive() reports for both buttons.
    cancel->SetFocus();
    EXPECT_TRUE(cancel->IsActive());
    EXPECT_FALSE(ok->IsActive());
    H().Key(VK_RETURN);
    H().Key(VK_SPACE);
    Pump();
    EXPECT_EQ(clicked, "cancel,cancel,");
    // Alt+letter clicks the button with that accelerator.
    clicked.clear();
    // The fourth argument holds Alt down; the letter comes from the "&" in "&OK".
    H().Key('O', false, false, true);
    Pump();
    EXPECT_EQ(clicked, "ok,");
    // A programmatic click runs OnClick whatever Enabled says.
    ok->SetEnabled(false);
    ok->Click();
    EXPECT_EQ(clicked, "ok,ok,");
}

TEST_F(CtlForm, NestedModalFormsReturnInnerThenOuter)
{
    auto* a = new TForm(Application);
    auto* b = new TForm(Application);
    TFormHolder<> mainForm;
    mainForm->Show();
    std::string order;
    // Starts at a value neither form returns, so a ShowModal() that never finished would be
    // noticed.
    TModalResult ra = -1, rb = -1;
    // Posted rather than done on the spot, so the step runs once the modal loop of a is handling
    // messages.
    a->OnShow = TNotifyEvent::FromCallable([&](TObject*) {
        PostMessage(a->Handle(), WM_USER + 1, 0, 0);
    });
    // Takes over the window procedure for one private message and hands all others to WndProc,
    // without which the form would not work as a window.
    a->SetWindowProc(TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_USER + 1) {
            EXPECT_FALSE(IsWindowEnabled(mainForm->Handle()));
            // Runs a second loop inside a's message handler. It returns once b sets its result to
            // 1, and only then does a set its own result to 2, so the inner form ends first.
            rb = b->ShowModal();
            order += "b,";
            a->SetModalResult(2);
            return;
        }
        a->WndProc(m);
    }));
    b->OnShow = TNotifyEvent::FromCallable([&](TObject*) { PostMessage(b->Handle(), WM_USER + 2, 0, 0); });
    b->SetWindowProc(TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_USER + 2) {
            // The inner modal form disables the outer one, just as the outer one disabled the main
            // form.
            EXPECT_FALSE(IsWindowEnabled(a->Handle()));
            b->SetModalResult(1);
            return;
        }
        b->WndProc(m);
    }));
    ra = a->ShowModal();
    order += "a,";
    EXPECT_EQ(order, "b,a,");
    EXPECT_EQ(rb, 1);
    EXPECT_EQ(ra, 2);
    // Each loop enables again the windows it disabled, and the activation returns to the main
    // form.
    EXPECT_TRUE(IsWindowEnabled(mainForm->Handle()));
    EXPECT_TRUE(IsWindowEnabled(a->Handle()));
    EXPECT_FALSE(a->Visible());
    EXPECT_EQ(GetActiveWindow(), mainForm->Handle());
    // A visible form cannot go modal.
    a->Show();
    try {
        a->ShowModal();
        FAIL();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot make a visible window modal");
    }
    a->Free();
    b->Free();
}

TEST_F(CtlForm, CloseQueryRefusalAndTerminationEndModalLoops)
{
    auto* f = new TForm(Application);
    int asks = 0;
    // Refuses the first question and agrees to all later ones.
    f->OnCloseQuery = TCloseQueryEvent::FromCallable([&](TObject*, bool& can) { can = ++asks > 1; });
    f->OnShow = TNotifyEvent::FromCallable([&](TObject*) {
        PostMessage(f->Handle(), WM_CLOSE, 0, 0);   // refused
        PostMessage(f->Handle(), WM_CLOSE, 0, 0);   // accepted: mrCancel
    });
    // The first WM_CLOSE is refused and the loop goes on; the second is accepted and ends it with
    // mrCancel.
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(asks, 3);   // the close command asks once, the modal end asks again
    // Without a query nothing can refuse, so this run shows that Terminate() alone ends the loop,
    // also with mrCancel.
    f->OnCloseQuery = nullptr;
    f->OnShow = TNotifyEvent::FromCallable([&](TObject*) { Application->Terminate(); });
    EXPECT_EQ(f->ShowModal(), mrCancel);
    f->Free();
}

TEST_F(CtlForm, ScreenFormsOrderFollowsActivation)
{
    TFormHolder<> a, b, c;
    EXPECT_EQ(Screen->FormCount(), 3);
    // Before any form is shown the list is in order of creation.
    EXPECT_EQ(Screen->Forms(0), a.Form);
    a->Show();
    b->Show();
    c->Show();
    EXPECT_EQ(Screen->Forms(0), c.Form);
    EXPECT_EQ(Screen->ActiveForm(), c.Form);
    a->SetFocus();
    // Activation moves a form to the front and keeps the rest in order: c, b, a becomes a, c, b.
    EXPECT_EQ(Screen->Forms(0), a.Form);
    EXPECT_EQ(Screen->Forms(1), c.Form);
}

TEST_F(CtlForm, CloseHidesFreesOrEndsTheProgram)
{
    TFormHolder<> mainForm;
    Application->CreateForm(mainForm.Form);
    auto* other = new TForm(Application);
    // Tells whether the form still exists without touching the form itself.
    TComponentGuard guard(other);
    other->Show();
    // caFree makes Close() destroy the form instead of only hiding it, but not until messages are
    // handled again.
    other->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& a) { a = caFree; });
    other->Close();
    EXPECT_TRUE(guard.Alive());   // freed after the current message
    Pump();
    EXPECT_FALSE(guard.Alive());
    TApplication* app = Application;
    TForm* mf = nullptr;
    app->CreateForm(mf);
    EXPECT_NE(app->MainForm(), mf);   // the first CreateForm made the main form
}

TEST_F(CtlForm, ExceptionsInHandlersReachHandleExceptionAsABox)
{
    // Installs itself while its members are initialised and puts the old handler back in its
    // destructor, so that happens even when an assertion leaves the test early.
    struct TRecorder : TMessageBoxHandler {
        std::vector<std::string> Seen;
        TMessageBoxHandler* Old = SetMessageBoxHandler(this);
        ~TRecorder() override { SetMessageBoxHandler(Old); }
        int Show(HWND, const std::string& text, const std::string& caption, UINT flags) override
        {
            // Joins text, caption and flags, so one comparison covers all that the box was given.
            Seen.push_back(text + "/" + caption + "/" + std::to_string(flags));
            return IDOK;
        }
    } rec;
    Application->SetTitle("格式转换器");
    TFormHolder<> f;
    auto* b = new TButton(f.Form);
    b->SetParent(f.Form);
    b->SetBounds(0, 0, 50, 20);
    b->OnClick = TNotifyEvent::FromCallable([](TObject*) { throw std::runtime_error("boom"); });
    // Without a border the client area starts at the form's corner, so the click at (10, 10) hits
    // the button.
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 100, 100);
    f->Show();
    Pump();
    H().Click(TPoint{10, 10});
    // One more message after the exception; it must not bring up a second box.
    PostMessage(f->Handle(), WM_USER, 0, 0);
    Pump();
    ASSERT_EQ(rec.Seen.size(), 1u);
    EXPECT_EQ(rec.Seen[0], "boom/格式转换器/16");
}

TEST_F(CtlForm, PlainMessageBoxesAnswerTheirKeys)
{
    // Keys are sent in turn until one closes the box. A Yes/No box has nothing to cancel and
    // ignores Escape, so Return follows and picks the default, Yes.
    struct TCase {
        UINT Flags;
        std::vector<WORD> Keys;
        int Result;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, {VK_ESCAPE}, IDOK},
        {MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES},
        {MB_YESNOCANCEL, {VK_ESCAPE}, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
        {MB_ABORTRETRYIGNORE, {'R'}, IDRETRY},
    };
    for (const auto& c : cases) {
        // Queued before MessageBox(), which blocks until it is answered. Only 'R' is sent with
        // Alt, as an access key.
        for (WORD k : c.Keys)
            H().Key(k, false, false, k == 'R');
        EXPECT_EQ(MessageBox(0, "文件无法转换", "格式视频转换器", c.Flags), c.Result) << c.Flags;
    }
    EXPECT_EQ(Screen->FormCount(), 0);
}

// The open box, found by its caption; null when none is open.
TForm* OpenBox(const std::string& Caption)
{
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Caption() == Caption)
            return Screen->Forms(i);
    return nullptr;
}

// The buttons speak the program's language, each with the access key the box answers; a box whose text
// changes while it is open takes the size of the new text.
TEST_F(CtlForm, PlainMessageBoxesHaveChineseButtonsAndFitANewText)
{
    struct TCase {
        UINT Flags;
        std::vector<std::string> Captions;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, {"确定"}},
        {MB_OKCANCEL, {"确定", "取消"}},
        {MB_YESNO, {"是(&Y)", "否(&N)"}},
        {MB_YESNOCANCEL, {"是(&Y)", "否(&N)", "取消"}},
        {MB_ABORTRETRYIGNORE, {"中止(&A)", "重试(&R)", "忽略(&I)"}},
        {MB_RETRYCANCEL, {"重试(&R)", "取消"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        // MessageBox() blocks, so the callback is posted first and runs inside the box's own loop,
        // where the form can be found by its caption.
        Dispatcher().Post([&] {
            TForm* box = OpenBox("格式视频转换器");
            ASSERT_NE(box, nullptr);
            for (int i = 0; i < box->ControlCount(); ++i)
                if (auto* b = dynamic_cast<TButton*>(box->Controls(i)))
                    seen.push_back(b->Caption());
            // Ends the box directly, whichever buttons it has, even those without a Cancel button.
            box->SetModalResult(IDCANCEL);
        });
        MessageBox(0, "文件无法转换", "格式视频转换器", c.Flags);
        EXPECT_EQ(seen, c.Captions) << c.Flags;
    }

    TOpenMessageBox open;
    int before = 0, after = 0, widthBefore = 0, widthAfter = 0;
    // Takes the locals by reference, which works because Show() does not return before the
    // callback has closed the box.
    Dispatcher().Post([&] {
        TForm* box = OpenBox("格式视频转换器");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(open.IsOpen());
        before = box->Height();
        widthBefore = box->Width();
        // Four lines instead of one make the box higher, and the long file name makes it wider.
        // Both sizes are read at once, while the box is still open.
        open.SetText("以下 3 个文件转换失败：\n/a/一个很长的文件名很长很长很长很长很长很长很长很长很长.avi：磁盘空间不足\n/b.avi：磁盘空间不足\n/c.avi：磁盘空间不足");
        after = box->Height();
        widthAfter = box->Width();
        box->SetModalResult(IDOK);
    });
    EXPECT_EQ(open.Show(0, "转换失败！", "格式视频转换器", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_GT(after, before);
    EXPECT_GT(widthAfter, widthBefore);
    EXPECT_FALSE(open.IsOpen());
    // With no box open the call must do nothing, in particular not open one.
    open.SetText("a closed box takes no text");
    EXPECT_EQ(Screen->FormCount(), 0);
}

}   // namespace

namespace {

TEST_F(CtlForm, ApplicationHearsTheProgramGainingAndLosingTheFocus)
{
    TFormHolder<> f;
    f->Show();
    std::string seen;
    // Hooked up after Show(), so the activation caused by showing the form is not recorded.
    Application->OnActivate = TNotifyEvent::FromCallable([&](TObject*) { seen += "activate,"; });
    Application->OnDeactivate = TNotifyEvent::FromCallable([&](TObject*) { seen += "deactivate,"; });
    // The whole program loses the focus, so both the application and its form turn inactive.
    H().FocusOut();
    Pump();
    EXPECT_FALSE(Application->Active());
    EXPECT_FALSE(f->Active());
    H().FocusIn(f->Handle());
    Pump();
    EXPECT_EQ(seen, "deactivate,activate,");
    EXPECT_TRUE(f->Active());
    EXPECT_EQ(CreateNativeChildHost(f->Handle()), 0u);   // no native hosts headless
}

}   // namespace

namespace {

TEST_F(CtlForm, RecreatingAFormKeepsItsStateAndItsChildrensOrder)
{
    TFormHolder<> f;
    f->SetBounds(10, 20, 300, 200);
    f->SetCaption("Recreated");
    auto* a = new TButton(f.Form);
    a->SetParent(f.Form);
    auto* b = new TButton(f.Form);
    b->SetParent(f.Form);
    f->Show();
    b->SetFocus();
    // Kept to show that the window is really replaced: the handle changes and the old one is no
    // longer valid.
    HWND old = f->Handle();
    std::vector<HWND> before = ChildWindows(old);
    // A new border style on a visible form rebuilds its window, which must bring back visibility,
    // activation, focus, bounds and caption.
    f->SetBorderStyle(bsDialog);
    EXPECT_NE(f->Handle(), old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_TRUE(IsWindowVisible(f->Handle()));
    EXPECT_EQ(GetActiveWindow(), f->Handle());
    EXPECT_EQ(GetFocus(), b->Handle());
    EXPECT_EQ(f->BoundsRect(), Bounds(10, 20, 300, 200));
    std::string text;
    GetWindowText(f->Handle(), text);
    EXPECT_EQ(text, "Recreated");
    std::vector<HWND> after = ChildWindows(f->Handle());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], b->Handle());   // b, created later, stays above a
    // Shows that the new window really has the dialog border.
    EXPECT_EQ(GetWindowLongPtr(f->Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, intptr_t(WS_EX_DLGMODALFRAME));
}

}   // namespace

namespace {

// Stores the LParam of each cancel message, which holds the address of the control that was
// pressed.
class TCancelProbe : public TCustomControl {
    DECLARE_CLASS(TCancelProbe, TCustomControl)
public:
    explicit TCancelProbe(TComponent* AOwner) : TCustomControl(AOwner) { FTabStop = true; }
    std::vector<LPARAM> Cancels;

protected:
    void CMCancelMode(TMessage& m) override { Cancels.push_back(m.LParam); }
};

TEST_F(CtlForm, APressElsewhereSendsCancelModeToTheActiveControl)
{
    TFormHolder<> f;
    f->SetBorderStyle(bsNone);
    f->SetBounds(0, 0, 200, 100);
    auto* active = new TCancelProbe(f.Form);
    active->SetParent(f.Form);
    active->SetBounds(0, 0, 50, 50);
    auto* other = new TCancelProbe(f.Form);
    other->SetParent(f.Form);
    other->SetBounds(100, 0, 50, 50);
    f->Show();
    active->SetFocus();
    // Lands on the second probe, which covers x 100 to 150, while the first one has the focus.
    H().Click(TPoint{110, 10});
    Pump();
    ASSERT_EQ(active->Cancels.size(), 1u);
    // Cast to TControl first, so that the number compared is the address of that base, as the
    // message carries it.
    EXPECT_EQ(active->Cancels[0], LPARAM(static_cast<TControl*>(other)));
    // A press on the active control itself sends nothing.
    AdvanceTime(1000);
    H().Click(TPoint{10, 10});
    Pump();
    EXPECT_EQ(active->Cancels.size(), 1u);
}

TEST_F(CtlForm, PositionAndMinimizingTheMainForm)
{
    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    mainForm->SetBounds(0, 0, 200, 100);
    // Show() replaces the position but keeps the size: 200 by 100 ends up at left 412 and top 320.
    mainForm->SetPosition(poScreenCenter);
    auto* other = new TForm(Application);
    other->SetBounds(0, 0, 50, 50);
    mainForm->Show();
    EXPECT_EQ(mainForm->BoundsRect(), Bounds((1024 - 200) / 2, (740 - 100) / 2, 200, 100));
    other->Show();
    int minimized = 0;
    Application->OnMinimize = TNotifyEvent::FromCallable([&](TObject*) { ++minimized; });
    // Minimizing the main form minimizes the whole application, so the other form disappears too
    // until Restore() brings both back.
    SendMessage(mainForm->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(minimized, 1);
    EXPECT_TRUE(IsIconic(mainForm->Handle()));
    EXPECT_FALSE(IsWindowVisible(other->Handle()));
    Application->Restore();
    EXPECT_FALSE(IsIconic(mainForm->Handle()));
    EXPECT_TRUE(IsWindowVisible(other->Handle()));
}

TEST_F(CtlForm, ClientSizeSetsBothSidesInOneResize)
{
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 200, 100);
    // The window is created before OnResize is hooked up, so only the size change under test is
    // counted.
    form->HandleNeeded();
    int resized = 0;
    form->OnResize = TNotifyEvent::FromCallable([&](TObject*) { ++resized; });
    // Setting the sides one after the other could report a size in between; here exactly one
    // resize is allowed.
    form->SetClientSize(300, 150);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->ClientHeight(), 150);
    const TRect twoSteps = form->BoundsRect();
    // Moves away to 120 by 90, so the next call starts from another size and must still arrive at
    // the same bounds.
    form->SetClientWidth(120);
    form->SetClientHeight(90);
    form->SetClientSize(300, 150);
    EXPECT_EQ(form->BoundsRect(), twoSteps);   // the same window as the two setters give
    form->Free();
}

}   // namespace
