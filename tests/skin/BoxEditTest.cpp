// The inner edit, the numeric edit and the skinned edit: the read-only filter, dialog keys, the buffered
// transparent repaint, numeric input, heights, the non-client frame, button and images with their hit codes,
// hover, skin changes and the disabled look.
#include "BoxCtlTestSupport.h"
#include "ExtCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"

namespace {

// Fixture for the edit tests. TBoxFixture gives a test a fresh form, probe skin and event log, and
// MakeEdit adds a skinned edit. The inner and numeric edits are built by hand with Form as their
// owner. The tests drive a control with synthetic input or direct messages, pump the queue, and
// then compare state, pixels, the log or the clipboard.
class SkinEdit : public TBoxFixture {
protected:
    // A null skin leaves the edit in its default look. The skin goes in before the text, and the
    // queue is pumped so that a test starts from a settled control.
    TbsSkinEdit* MakeEdit(TRect r, const std::string& text, TbsSkinData* skin = nullptr)
    {
        auto* e = Make<TbsSkinEdit>(Form, r);
        if (skin)
            e->SetSkinData(skin);
        e->SetText(text);
        Pump();
        return e;
    }
};

// ---- the inner edit ----

TEST_F(SkinEdit, AReadOnlyEditKeepsCaretSelectionAndCopyButChangesNothing)
{
    // Five characters but thirteen bytes in UTF-8. Selection positions count characters, so a
    // length of 2 is "输出" and the whole text is 5.
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "输出/视频");
    e->SetReadOnly(true);
    e->SetFocus();
    Pump();
    Key(VK_HOME);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 2);
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), "输出");
    // The clipboard now differs from the selection, so a paste that got through would change the
    // text, and a cut that got through would change the edit or the clipboard.
    SetClipboardText("pasted");
    Type("x");
    Key(VK_DELETE);
    Key(VK_DELETE, true);
    Key(VK_BACK);
    Key('X', false, true);
    Key('V', false, true);
    Key('Z', false, true);
    Key(VK_INSERT, true);
    H().Click(Screen(e, 20, 5), mbiMiddle);
    Pump();
    // Sent straight to the window, these messages bypass the keyboard, so a filter on keys alone
    // would let them change the text.
    for (UINT m : {WM_CUT, WM_PASTE, WM_CLEAR, WM_UNDO})
        SendMessage(e->Handle(), m, 0, 0);
    // A megabyte of text and a direct call, not a key or message: the read-only edit must refuse
    // this path too and leave the clipboard as it was.
    SetClipboardText(std::string(1 << 20, 'y'));
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), "输出/视频");
    EXPECT_EQ(GetClipboardText(), std::string(1 << 20, 'y'));
    // A click handler of a read-only edit runs.
    int clicks = 0;
    e->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    Click(e, 30, 5);
    EXPECT_EQ(clicks, 1);
    // Writable again: a paste stops at the first line break or NUL.
    e->SetReadOnly(false);
    e->SelectAll();
    SetClipboardText(std::string("one\r\ntwo"));
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), "one");
    e->SelectAll();
    // The length 5 is needed: without it the string would be built up to the NUL and hold just
    // "ab", and the test would no longer show that the paste stops there.
    SetClipboardText(std::string("ab\0cd", 5));
    e->PasteFromClipboard();
    EXPECT_EQ(e->Text(), "ab");
}

// The built-in context menu's rows as "Text+" (enabled) or "Text-", separated by blanks.
std::string Rows(TbsCustomEdit* e)
{
    std::string s;
    // A separator's text is itself "-" and gets no sign, so "Undo- - Cut-" reads as disabled Undo,
    // a separator, disabled Cut.
    for (const auto& r : e->SysMenuRows())
        s += (s.empty() ? "" : " ") + r.Text + (r.Text == "-" ? "" : r.Enabled ? "+" : "-");
    return s;
}

// The rows are computed anew from the edit's present state at each call of Rows, so the test
// changes one condition after another and compares the whole menu. The second half runs commands
// by row index, with separators counted: Undo is 0, Cut 2, Copy 3, Paste 4, Delete 5 and Select
// All 7.
TEST_F(SkinEdit, TheContextMenuRowsFollowSelectionClipboardAndReadOnly)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "输出/视频");
    e->SetFocus();
    Pump();
    SetClipboardText("");
    e->SetSelStart(1);
    e->SetSelLength(0);
    EXPECT_EQ(Rows(e), "Undo- - Cut- Copy- Paste- Delete- - Select All+");
    SetClipboardText("clip");
    e->SetSelStart(0);
    e->SetSelLength(2);
    EXPECT_EQ(Rows(e), "Undo- - Cut+ Copy+ Paste+ Delete+ - Select All+");
    // With the whole text selected there is nothing left to select, so Select All goes off while
    // the editing rows stay on.
    e->SelectAll();
    EXPECT_EQ(Rows(e), "Undo- - Cut+ Copy+ Paste+ Delete+ - Select All-");
    // Read-only: only copying and selecting stay; the commands run through the filter.
    e->SetReadOnly(true);
    e->SetSelStart(0);
    e->SetSelLength(2);
    EXPECT_EQ(Rows(e), "Undo- - Cut- Copy+ Paste- Delete- - Select All+");
    // Runs the rows in order, disabled ones and separators included. Copy (3) still sees the two
    // selected characters and puts "输出" on the clipboard; Select All (7) comes last and leaves a
    // selection of 5. The text stays whole because Cut, Paste and Delete have no effect.
    for (int i = 0; i < 8; ++i)
        e->RunSysMenuCommand(i);
    EXPECT_EQ(e->Text(), "输出/视频");
    EXPECT_EQ(GetClipboardText(), "输出");
    EXPECT_EQ(e->SelLength(), 5);
    // Writable: a deletion can be undone; the commands act.
    e->SetReadOnly(false);
    e->SetSelStart(0);
    e->SetSelLength(2);
    e->RunSysMenuCommand(5);
    EXPECT_EQ(e->Text(), "/视频");
    EXPECT_EQ(Rows(e).substr(0, 5), "Undo+");
    e->RunSysMenuCommand(0);
    EXPECT_EQ(e->Text(), "输出/视频");
    // Indices outside the rows must be ignored without a failure; nothing is compared afterwards.
    e->RunSysMenuCommand(99);
    e->RunSysMenuCommand(-1);
}

// The shown menu's items as "Text+" (enabled) or "Text-", separators as "-".
std::string MenuRows(TMenuItem* items)
{
    // Same format as Rows, but read from the built menu items, so the menu on screen can be
    // checked against the same kind of string.
    std::string s;
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* m = items->Items(i);
        s += (s.empty() ? "" : " ") + m->Caption() + (m->Caption() == "-" ? "" : m->Enabled() ? "+" : "-");
    }
    return s;
}

// Follows a context menu through its whole life: built by the edit on WM_CONTEXTMENU, shown by the
// form's skin menu, run by a click, and released later. Because release waits until after the
// message or command, the test pumps before it checks that a menu is gone.
TEST_F(SkinEdit, TheContextMenuOpensInTheFormsSkinMenuAndItsCommandRunsThroughTheFilter)
{
    // A skin form on the form, whose skin's strings name two rows (one of them empty) and miss the others:
    // a row without a text of its own keeps the built-in one.
    auto* frame = new TbsSkinForm(Form);
    frame->SetSkinData(Probe->SD);
    auto* strings = new TbsResourceStrData(Form);
    strings->ResStrings()->Clear();
    strings->ResStrings()->Add("EDIT_COPY=复制");
    strings->ResStrings()->Add("EDIT_CUT=");
    Probe->SD->SetResourceStrData(strings);
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "输出/视频");
    e->SetReadOnly(true);
    e->SetFocus();
    Pump();
    SetClipboardText("");
    e->SetSelStart(0);
    e->SetSelLength(2);
    // From the keyboard: at the edit's centre, on behalf of the edit.
    SendMessage(e->Handle(), WM_CONTEXTMENU, WPARAM(e->Handle()), PointToLParam(TPoint{-1, -1}));
    Pump();
    TbsSkinMenu* menu = frame->SkinMenu;
    ASSERT_TRUE(menu->Visible());
    ASSERT_NE(e->SysPopupMenu(), nullptr);
    EXPECT_EQ(menu->ShownItem(), e->SysPopupMenu()->Items());
    EXPECT_EQ(MenuRows(menu->ShownItem()), "Undo- - Cut- 复制+ Paste- Delete- - Select All+");
    const TPoint centre = e->ClientToScreen(TPoint{e->Width() / 2, e->Height() / 2});
    EXPECT_EQ(menu->ShownRect().Left, centre.X);
    EXPECT_EQ(menu->ShownRect().Top, centre.Y);
    // Copy chosen with the mouse: the text reaches the clipboard, the menu is released after the command.
    TbsSkinPopupWindow* level = menu->TopLevel();
    ASSERT_NE(level, nullptr);
    TbsSkinMenuItem* copy = nullptr;
    for (int i = 0; i < level->ItemCount(); ++i)
        if (level->Items(i)->MenuItem->Caption() == "复制")
            copy = level->Items(i);
    ASSERT_NE(copy, nullptr);
    // ObjectRect is relative to the popup window, so the window's position is added to get the
    // screen point at the middle of the row.
    const TPoint at{level->Left() + (copy->ObjectRect.Left + copy->ObjectRect.Right) / 2,
                    level->Top() + (copy->ObjectRect.Top + copy->ObjectRect.Bottom) / 2};
    H().MouseMove(at);
    H().Click(at);
    Pump();
    EXPECT_FALSE(menu->Visible());
    EXPECT_EQ(GetClipboardText(), "输出");
    EXPECT_EQ(e->Text(), "输出/视频");
    EXPECT_EQ(e->SysPopupMenu(), nullptr);
    // With the mouse: at the point; a second menu replaces the first, which goes after the message.
    e->SetReadOnly(false);
    SendMessage(e->Handle(), WM_CONTEXTMENU, WPARAM(e->Handle()), PointToLParam(TPoint{120, 130}));
    TbsSkinPopupMenu* first = e->SysPopupMenu();
    // The guard must be set before the second message. After the pump the pointer to the first
    // menu may no longer be used, so the guard is asked instead.
    TComponentGuard firstAlive(first);
    SendMessage(e->Handle(), WM_CONTEXTMENU, WPARAM(e->Handle()), PointToLParam(TPoint{140, 150}));
    Pump();
    EXPECT_FALSE(firstAlive.Alive());
    ASSERT_TRUE(menu->Visible());
    EXPECT_EQ(menu->ShownRect().Left, 140);
    // The edit is writable now, the selection of two is still there and the clipboard holds the
    // copied text, so Cut, Paste and Delete are on. Cut has an empty string in the resource and
    // keeps its built-in text.
    EXPECT_EQ(MenuRows(menu->ShownItem()), "Undo- - Cut+ 复制+ Paste+ Delete+ - Select All+");
    menu->Hide();
    Pump();
    // Without a skin form nothing shows; the built menu stays until the next one, with the built-in texts.
    frame->Free();
    Pump();
    SendMessage(e->Handle(), WM_CONTEXTMENU, WPARAM(e->Handle()), PointToLParam(TPoint{-1, -1}));
    Pump();
    ASSERT_NE(e->SysPopupMenu(), nullptr);
    EXPECT_EQ(MenuRows(e->SysPopupMenu()->Items()), "Undo- - Cut+ Copy+ Paste+ Delete+ - Select All+");
    // The strings belong to the form and the skin data to the probe, so the link between them is
    // cut before the teardown.
    Probe->SD->SetResourceStrData(nullptr);
}

TEST_F(SkinEdit, EnterAndEscapeGoToOnKeyPressAndThenToTheFormsButtons)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "text");
    auto* ok = Make<TButton>(Form, Rect(10, 100, 90, 125));
    auto* cancel = Make<TButton>(Form, Rect(100, 100, 180, 125));
    ok->SetDefault(true);
    cancel->SetCancel(true);
    ok->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("ok"); });
    cancel->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("cancel"); });
    // The key comes by reference and is logged as its character code: 13 for Enter, 27 for Escape.
    // The log order shows that the handler runs before the button's click.
    e->OnKeyPress = TKeyPressEvent::FromCallable([this](TObject*, char32_t& k) { Log.Add("press" + std::to_string(int(k))); });
    e->SetFocus();
    Pump();
    Key(VK_END);
    Key(VK_RETURN);
    EXPECT_EQ(TakeLog(), "press13|ok");
    Key(VK_ESCAPE);
    EXPECT_EQ(TakeLog(), "press27|cancel");
    EXPECT_EQ(e->Text(), "text");
    // A handler that takes the key (sets it to 0) keeps it from the buttons.
    e->OnKeyPress = TKeyPressEvent::FromCallable([this](TObject*, char32_t& k) {
        Log.Add("took" + std::to_string(int(k)));
        k = 0;
    });
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(TakeLog(), "took13|took27");
    // Tab still moves the focus.
    Key(VK_TAB);
    EXPECT_FALSE(e->Focused());
}

TEST_F(SkinEdit, TheTransparentEditShowsItsParentBehindTheTextThroughOneCopy)
{
    auto* panel = Make<TPanel>(Form, Rect(10, 10, 310, 110));
    panel->SetColor(TProbeSkin::Color(0x336699));
    panel->SetBevelOuter(bvNone);
    auto* e = new TbsCustomEdit(Form);
    e->SetParent(panel);
    e->SetBounds(10, 10, 200, 20);
    e->SetEditTransparent(true);
    e->SetText("abc");
    Pump();
    // The point lies well to the right of "abc", so it shows background, which here must be the
    // panel's colour.
    EXPECT_EQ(At(e, 150, 10), 0x336699u);
    // One buffered repaint: the caret hidden around it, erase and paint into one memory DC, one copy.
    e->SetFocus();
    Pump();
    std::vector<std::string> seen;
    const TWndMethod original = e->WindowProc();
    // Notes for each erase or paint whether it came with a DC, whether FStopDraw was set and
    // whether the caret was showing. Exactly one erase and one paint are expected, both with a DC
    // and the flag; a missing "+caret" means the caret was hidden.
    Subclass(e, [&](TMessage& m, const TWndMethod& next) {
        if (m.Msg == WM_ERASEBKGND || m.Msg == WM_PAINT)
            seen.push_back(std::string(m.Msg == WM_PAINT ? "paint" : "erase") + (m.WParam ? "+dc" : "") +
                           (e->FStopDraw ? "+buffered" : "") + (IsCaretShown() ? "+caret" : ""));
        next(m);
    });
    e->RepaintBuffered();
    EXPECT_EQ(seen, (std::vector<std::string>{"erase+dc+buffered", "paint+dc+buffered"}));
    EXPECT_FALSE(e->FStopDraw);
    // The watcher refers to this test's locals: gone before they are.
    e->SetWindowProc(original);
    // A painting that fails is reported, and the repaint's state ends with it.
    std::string reported;
    Application->OnException = TExceptionEvent::FromCallable([&](TObject*, const std::exception* x) { reported = x ? x->what() : "?"; });
    const TWndMethod kept = e->WindowProc();
    // Throws just for a paint inside the buffered repaint, which FStopDraw marks; other messages
    // go on to the kept procedure. Both this procedure and the exception handler refer to locals,
    // so they are taken off again before the test ends.
    e->SetWindowProc(TWndMethod::FromCallable([&](TMessage& m) {
        if (m.Msg == WM_PAINT && e->FStopDraw)
            throw Exception("paint failed");
        kept(m);
    }));
    e->RepaintBuffered();
    e->SetWindowProc(kept);
    Application->OnException = TExceptionEvent();
    EXPECT_EQ(reported, "paint failed");
    EXPECT_FALSE(e->FStopDraw);
    EXPECT_EQ(GetCaretWindow(), e->Handle());
    // Hiding a caret is counted, so the failed repaint must have paired its own hide with a show.
    // One more hide and show then balance.
    HideCaret(e->Handle());
    EXPECT_TRUE(ShowCaret(e->Handle()));
}

// ---- the numeric edit ----

TEST_F(SkinEdit, TheNumericEditAcceptsNumbersOnlyAndBeepsAtTheRest)
{
    auto* n = new TbsSkinNumEdit(Form);
    n->SetParent(Form);
    n->SetBounds(10, 10, 100, 20);
    // A row gives the text, the selection, the key and two switches, then the verdict. A second
    // point in "1.5" is refused. A minus is taken at the start, and "-5" accepts one when the old
    // sign is selected and so replaced. Digits outside ASCII are refused. With the editor
    // disabled, backspace (8) is refused but Ctrl+C (3) still passes.
    struct {
        const char* Text;
        int SelStart, SelLength;
        char32_t Key;
        bool Float, EditorEnabled;
        bool Valid;
    } cases[] = {
        {"", 0, 0, U'5', false, true, true},   {"", 0, 0, U'.', false, true, false},
        {"", 0, 0, U',', false, true, false},  {"1", 1, 0, U'.', true, true, true},
        {"1.5", 3, 0, U'.', true, true, false}, {"", 0, 0, U'-', false, true, true},
        {"5", 1, 0, U'-', false, true, false}, {"-5", 0, 0, U'-', false, true, false},
        {"-5", 0, 1, U'-', false, true, true}, {"", 0, 0, U'\x0663', false, true, false},
        {"", 0, 0, U'５', false, true, false},   {"", 0, 0, U'²', false, true, false},
        {"", 0, 0, U'a', false, true, false},  {"12", 2, 0, 8, false, true, true},
        {"12", 2, 0, 13, false, true, false},  {"", 0, 0, U'5', false, false, false},
        {"12", 2, 0, 8, false, false, false},  {"12", 2, 0, 3, false, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.Text) + " key " + std::to_string(int(k.Key)));
        // The text goes first because the selection refers to positions in it, and IsValidChar
        // judges the key against both.
        n->SetText(k.Text);
        n->SetSelStart(k.SelStart);
        n->SetSelLength(k.SelLength);
        n->Float = k.Float;
        n->SetEditorEnabled(k.EditorEnabled);
        EXPECT_EQ(n->IsValidChar(k.Key), k.Valid);
    }
    n->Float = false;
    n->SetEditorEnabled(true);
    n->SetText("");
    n->SetFocus();
    Pump();
    const int beeps = H().Beeps();
    // With Float off the point, the letter and the Chinese character are refused with one beep
    // each, so 1, 2 and 3 remain and the count rises by 3.
    Type("1.2a格3");
    EXPECT_EQ(n->Text(), "123");
    EXPECT_EQ(H().Beeps(), beeps + 3);
}

// Up and Down become clicks instead of caret moves: the caret stays at 1, and OnKeyDown, which
// would log "key", is not called for them. A wheel delta of -120 counts as up and +120 as down.
TEST_F(SkinEdit, TheNumericEditTurnsArrowsAndTheWheelIntoUpAndDown)
{
    auto* n = new TbsSkinNumEdit(Form);
    n->SetParent(Form);
    n->SetBounds(10, 10, 100, 20);
    n->OnUpClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("up"); });
    n->OnDownClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("down"); });
    n->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, WORD& k, TShiftState) { Log.Add("key" + std::to_string(k)); });
    n->SetText("42");
    n->SetFocus();
    Pump();
    n->SetSelStart(1);
    Key(VK_UP);
    Key(VK_DOWN);
    EXPECT_EQ(n->SelStart(), 1);
    H().Wheel(-120, Screen(n, 5, 5));
    H().Wheel(120, Screen(n, 5, 5));
    Pump();
    EXPECT_EQ(TakeLog(), "up|down|up|down");
}

// ---- the skinned edit ----

TEST_F(SkinEdit, HeightsFollowTheFontOrTheSkin)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 60), "");
    // The font's 13 plus 6 for the frame. The 60 asked for at creation and the 40 set below both
    // give way to this 19.
    EXPECT_EQ(e->Height(), 13 + 6);
    e->SetHeight(40);
    EXPECT_EQ(e->Height(), 19);
    e->SetAlign(alTop);
    EXPECT_EQ(e->Height(), 19);
    e->SetAlign(alNone);
    // Skinned with the skin's font: exactly the face's height.
    e->SetSkinData(Probe->SD);
    EXPECT_EQ(e->Height(), 22);
    e->SetHeight(50);
    EXPECT_EQ(e->Height(), 22);
    // The face is 22 high and its client area 16, so the frame takes 6 in height and 3 on either
    // side. The width is read from the edit because the alignment above may have changed it.
    EXPECT_EQ(e->ClientRect(), Rect(0, 0, e->Width() - 3 - 3, 16));
    // Without it: the font's height plus the frame.
    e->SetUseSkinFont(false);
    e->ChangeSkinData();
    // 13 for the font plus the skin frame's 22 - 16 = 6, so 19.
    EXPECT_EQ(e->Height(), 13 + 22 - 16);
}

// The button lies in the non-client area, so points are given relative to the window and the hit
// test answers with scroll bar codes: HTHSCROLL, which is 6, for the button and HTVSCROLL for the
// frame.
TEST_F(SkinEdit, TheButtonIsHitCodeSixAndClicksAtTheReleaseWithTheFocus)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "abc");
    e->SetButtonMode(true);
    Pump();
    EXPECT_EQ(e->ButtonRectInWindow(), Rect(200 - 19, 0, 200, 19));
    int clicks = 0;
    e->OnButtonClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    // The client area starts 2 pixels inside the window, so subtracting 2 gives the window's
    // corner. Adding (190, 8) hits the button, which spans 181 to 200; the frame point below works
    // out at (1, 1).
    const TPoint b = TPoint{e->ClientToScreen(TPoint{0, 0}).X - 2 + 190, e->ClientToScreen(TPoint{0, 0}).Y - 2 + 8};
    EXPECT_EQ(SendMessage(e->Handle(), WM_NCHITTEST, 0, PointToLParam(b)), HTHSCROLL);
    const TPoint frame = TPoint{b.X - 189, b.Y - 7};
    EXPECT_EQ(SendMessage(e->Handle(), WM_NCHITTEST, 0, PointToLParam(frame)), HTVSCROLL);
    H().MouseMove(b);
    H().MouseDown(mbiLeft, b);
    Pump();
    EXPECT_EQ(clicks, 0);
    H().MouseUp(mbiLeft, b);
    Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(e->Focused());
}

TEST_F(SkinEdit, ImagesLieBesideTheTextWithCodes104And105)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "abc");
    auto* il = new TImageList(Form);
    il->SetWidth(10);
    il->SetHeight(10);
    // Solid red, green and blue pictures get the indices 0, 1 and 2, so a single pixel tells which
    // one is drawn.
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(10, 10);
        b.Canvas()->Brush()->SetColor(TProbeSkin::Color(rgb));
        b.Canvas()->FillRect(Rect(0, 0, 10, 10));
        il->Add(&b, nullptr);
    }
    e->SetImages(il);
    e->SetLeftImageIndex(0);
    e->SetLeftImageHotIndex(1);
    e->SetRightImageIndex(2);
    Pump();
    // An image takes its width of 10 plus a gap of 2. The client area is 200 - 4 = 196 wide, so
    // the text runs from 12 to 184.
    EXPECT_EQ(e->FormattingRect().Left, 12);
    EXPECT_EQ(e->FormattingRect().Right, 196 - 12);
    EXPECT_EQ(At(e, 3, 8), 0xFF0000u);
    int lefts = 0;
    e->OnLeftButtonClick = TNotifyEvent::FromCallable([&](TObject*) { ++lefts; });
    const TPoint left = Screen(e, 3, 8);
    H().MouseMove(left);
    Pump();
    EXPECT_EQ(SendMessage(e->Handle(), WM_NCHITTEST, 0, PointToLParam(left)), 104);
    EXPECT_EQ(SendMessage(e->Handle(), WM_NCHITTEST, 0, PointToLParam(Screen(e, 190, 8))), 105);
    // The pointer itself is still over the left image, so the hot picture stays although the hit
    // test was just asked about the right one.
    EXPECT_EQ(At(e, 3, 8), 0x00FF00u);
    H().Click(left);
    Pump();
    EXPECT_EQ(lefts, 1);
    EXPECT_TRUE(e->Focused());
}

TEST_F(SkinEdit, HoverStartsAtTheHitTestAndEndsWhenTheTimerSeesThePointerElsewhere)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "abc", Probe->SD);
    e->OnMouseEnter = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("enter"); });
    e->OnMouseLeave = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("leave"); });
    // With the skin the client area starts 3 pixels in, so x = -1 reads the frame, while x = 150
    // reads the client area beyond the text.
    EXPECT_EQ(At(e, -1, 5), probe::EditFace);
    MoveTo(e, 50, 5);
    EXPECT_TRUE(e->MouseIn());
    EXPECT_EQ(e->Font()->Color(), TProbeSkin::Color(probe::EditActiveFont));
    EXPECT_EQ(At(e, -1, 5), probe::EditActiveFace);
    EXPECT_EQ(At(e, 150, 5), probe::EditActiveClient);
    MoveTo(Form, 300, 200);
    // Leaving is noticed by a timer, not by the move: after 50 the edit still counts as hovered,
    // and after 150 in total it does not.
    Advance(50);
    EXPECT_TRUE(e->MouseIn());
    Advance(100);
    EXPECT_FALSE(e->MouseIn());
    EXPECT_EQ(e->Font()->Color(), TProbeSkin::Color(probe::EditFont));
    EXPECT_EQ(At(e, 150, 5), probe::EditClient);
    EXPECT_EQ(TakeLog(), "enter|leave");
}

TEST_F(SkinEdit, ASkinChangeKeepsTextAndSelectionAndTheDisabledLookUsesItsColour)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "keep this");
    e->SetFocus();
    e->SetSelStart(2);
    e->SetSelLength(3);
    e->SetSkinData(Probe->SD);
    Pump();
    EXPECT_EQ(e->Text(), "keep this");
    EXPECT_EQ(e->SelStart(), 2);
    EXPECT_EQ(e->SelLength(), 3);
    EXPECT_EQ(e->SkinIndex(), Probe->SD->GetControlIndex("edit"));
    e->SetText("WWW");
    e->SetEnabled(false);
    Pump();
    bool grey = false;
    // Where the glyphs fall is not fixed, so the start of the client area is searched for one
    // pixel in the disabled font's colour. Both loop conditions stop at the first match; otherwise
    // the next pixel would overwrite the result.
    for (int x = 0; x < 40 && !grey; ++x)
        for (int y = 0; y < 16 && !grey; ++y)
            grey = At(e, x, y) == probe::EditDisabledFont;
    EXPECT_TRUE(grey);
    // Without a skin: grey text on the default colour.
    e->SetSkinData(nullptr);
    e->ChangeSkinData();
    Pump();
    EXPECT_EQ(e->SkinIndex(), -1);
    EXPECT_EQ(At(e, 150, 5), Rgb(clWindow));
}

// An unusable entry must give SkinIndex -1 instead of a partly skinned edit. The entry is changed
// in place, which is harmless to other tests because SetUp builds a new probe skin for each one.
TEST_F(SkinEdit, EntriesOfAnotherKindOrWithoutAPictureGiveTheDefaultLook)
{
    TbsSkinEdit* e = MakeEdit(Rect(10, 10, 210, 30), "x", Probe->SD);
    e->SetSkinDataName("combobox");
    e->ChangeSkinData();
    EXPECT_EQ(e->SkinIndex(), -1);
    e->SetSkinDataName("edit");
    auto* entry = static_cast<TbsDataSkinEditControl*>(Probe->SD->CtrlList->Items(Probe->SD->GetControlIndex("edit")));
    for (int p : {-5, 99}) {
        entry->PictureIndex = p;
        e->ChangeSkinData();
        EXPECT_EQ(e->SkinIndex(), -1);
    }
    // The picture is made valid again so that the empty SkinRect alone causes the refusal.
    entry->PictureIndex = 0;
    entry->SkinRect = NullRect();
    e->ChangeSkinData();
    EXPECT_EQ(e->SkinIndex(), -1);
    // Lets the edit paint while its entry is unusable, which must go through without an error.
    Pump();
}

}   // namespace
