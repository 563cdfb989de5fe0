// The editors: caret and selection over Chinese text and invalid bytes, the clipboard and PRIMARY
// messages, undo, MaxLength, pasted line breaks, the read-only filter of a hook, the formatting
// rectangle and margins, transparent painting, scrolling; the memo's lines and scroll state.
#include "CtlTestSupport.h"

#include "StdCtrls.h"

namespace {

class CtlEdit : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Edit = Make<TEdit>(Form, Bounds(10, 10, 100, 20));
        Edit->SetBorderStyle(bsNone);
        Edit->OnChange = TNotifyEvent::FromCallable([this](TObject*) { ++Changes; });
        Edit->SetFocus();
        Pump();
    }
    void Type(const std::string& text)
    {
        H().TypeText(text);
        Pump();
    }
    void Key(WORD vk, bool shift = false, bool ctrl = false)
    {
        H().Key(vk, shift, ctrl);
        Pump();
    }
    std::string Sel() { return std::to_string(Edit->SelStart()) + "," + std::to_string(Edit->SelLength()); }
    // The read-only filter a skinned edit puts before the editor (in its WindowProc): typing (but
    // Ctrl+C), Delete and the clipboard changes are dropped.
    void ReadOnlyFilter(TWinControl* c)
    {
        Subclass(c, [](TMessage& m, const TWndMethod& inherited) {
            if ((m.Msg == WM_CHAR && m.WParam != 3) || (m.Msg == WM_KEYDOWN && m.WParam == VK_DELETE) ||
                m.Msg == WM_CUT || m.Msg == WM_PASTE || m.Msg == WM_CLEAR || m.Msg == WM_UNDO)
                return;
            inherited(m);
        });
    }
    TEdit* Edit = nullptr;
    int Changes = 0;
};

TEST_F(CtlEdit, KeysClipboardAndUndoOverChineseText)
{
    Type("ab格式");
    EXPECT_EQ(Edit->Text(), "ab格式");
    EXPECT_EQ(Changes, 4) << "each typed character is a change";
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_HOME, true);
    EXPECT_EQ(Sel(), "0,2");
    Key('X', false, true);
    EXPECT_EQ(GetClipboardText(), "ab");
    Key(VK_END);
    Key('V', false, true);
    EXPECT_EQ(Edit->Text(), "格式ab");
    EXPECT_EQ(Sel(), "4,0");
    Key('Z', false, true);
    EXPECT_EQ(Edit->Text(), "格式");
    Key('Z', false, true);
    EXPECT_EQ(Edit->Text(), "格式ab") << "a second undo redoes";
    // Ctrl+arrows go by words, each CJK character a word of its own.
    Edit->SetText("one two 格式x");
    Key(VK_HOME);
    std::vector<int> stops;
    for (int i = 0; i < 5; ++i) {
        Key(VK_RIGHT, false, true);
        stops.push_back(Edit->SelStart());
    }
    EXPECT_EQ(stops, (std::vector<int>{4, 8, 9, 10, 11}));
    Key(VK_LEFT, true, true);
    EXPECT_EQ(Sel(), "10,1");
    // Backspace and Delete take one code point.
    Key(VK_END);
    Key(VK_BACK);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(Edit->Text(), "ne two 格式");
}

TEST_F(CtlEdit, InvalidBytesAreUnitsOfTheirOwn)
{
    Edit->SetText(std::string("\xFF" "A\xE6\xA0", 4));
    Key(VK_HOME);
    Key(VK_RIGHT, true);
    EXPECT_EQ(Sel(), "0,1");
    EXPECT_EQ(Edit->SelText(), "\xFF");
    Key(VK_END);
    Key(VK_BACK);
    EXPECT_EQ(Edit->Text(), std::string("\xFF" "A\xE6", 3)) << "a truncated sequence is one unit per byte";
    EXPECT_EQ(Edit->GetTextLen(), 3);
}

TEST_F(CtlEdit, PastedTextStopsAtTheFirstLineBreakAndNulMaxLengthCutsTypingAndPasting)
{
    SetClipboardText("x\r\ny");
    Key('V', false, true);
    EXPECT_EQ(Edit->Text(), "x");
    SetClipboardText(std::string("p\0q", 3));
    Key('V', false, true);
    EXPECT_EQ(Edit->Text(), "xp");
    Edit->SetText("");
    Edit->SetMaxLength(3);
    Type("abcd");
    EXPECT_EQ(Edit->Text(), "abc");
    Edit->SetText("");
    SetClipboardText("格式工厂");
    Key('V', false, true);
    EXPECT_EQ(Edit->Text(), "格式工") << "code points, not bytes";
    Edit->SetText("abcdef");
    EXPECT_EQ(Edit->Text(), "abcdef") << "setting Text is not cut";
}

TEST_F(CtlEdit, OnChangeOnlyOnRealChanges)
{
    Edit->SetText("abc");
    EXPECT_EQ(Changes, 1);
    Edit->SetText("abc");
    Key(VK_HOME);
    Key(VK_BACK);
    Key('X', false, true);   // cut with nothing selected
    SetClipboardText("");
    Key('V', false, true);
    EXPECT_EQ(Changes, 1);
    Key(VK_DELETE);
    EXPECT_EQ(Changes, 2);
    EXPECT_TRUE(Edit->Modified());
}

TEST_F(CtlEdit, TheReadOnlyFilterKeepsTheTextButCopies)
{
    Edit->SetText("keep");
    ReadOnlyFilter(Edit);
    Key(VK_HOME);
    Key(VK_END, true);
    Type("zz");
    Key(VK_DELETE);
    SetClipboardText("new");
    Key('V', false, true);
    Key('X', false, true);
    H().MouseDown(mbiMiddle, TPoint{15, 15});
    H().MouseUp(mbiMiddle, TPoint{15, 15});
    Pump();
    EXPECT_EQ(Edit->Text(), "keep");
    Key(VK_HOME);
    Key(VK_END, true);
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), "keep");
}

TEST_F(CtlEdit, SelectionBecomesPrimaryAndAMiddleClickPastesIt)
{
    Edit->SetText("hello world");
    Key(VK_HOME);
    Key(VK_RIGHT, true, true);
    EXPECT_EQ(GetPrimarySelectionText(), "hello ");
    SetPrimarySelectionText("XY");
    SetClipboardText("clip");
    // The middle click places the caret at the point: after "he" (1 + 2 x 7 px from the edit's left).
    H().MouseDown(mbiMiddle, TPoint{10 + 1 + 14, 15});
    Pump();
    EXPECT_EQ(Edit->Text(), "heXYllo world");
    // A password edit gives nothing away.
    Edit->SetPasswordChar('*');
    Edit->SelectAll();
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), "clip");
    EXPECT_EQ(GetPrimarySelectionText(), "XY");
}

TEST_F(CtlEdit, MouseSelectsByDragAndWordsByDoubleClick)
{
    Edit->SetText("ab 格式 cd");
    // Text starts at x = 11 (edit at 10, margin 1); "ab " is 21 px, each wide character 13.
    H().MouseDown(mbiLeft, TPoint{11 + 7, 15});
    H().MouseMove(TPoint{11 + 21 + 13, 15});
    H().MouseUp(mbiLeft, TPoint{11 + 21 + 13, 15});
    Pump();
    EXPECT_EQ(Sel(), "1,3");
    H().DoubleClick(TPoint{11 + 21 + 20, 15});
    Pump();
    EXPECT_EQ(Sel(), "4,1") << "one CJK character is a word";
    H().DoubleClick(TPoint{11 + 3, 15});
    Pump();
    EXPECT_EQ(Sel(), "0,2");
}

TEST_F(CtlEdit, TheCaretStaysVisibleByScrollingAThird)
{
    // 100 px wide, margins 1 and 1: 98 px of text, 14 characters of 7 px.
    for (int i = 0; i < 20; ++i)
        Type("a");
    EXPECT_TRUE(IsCaretShown());
    TPoint c = Edit->CaretPoint();
    EXPECT_LE(c.X, 99);
    EXPECT_GE(c.X, 99 - 98 / 3 - 7) << "a third of the width kept after the right edge was crossed";
    Key(VK_HOME);
    EXPECT_EQ(Edit->CaretPoint().X, 1);
    Key(VK_END);
    EXPECT_EQ(Edit->Perform(EM_GETFIRSTVISIBLELINE, 0, 0) > 0, true);
    // A megabyte edit: the caret moves and types mid-way.
    std::string big(1 << 20, 'x');
    Edit->SetText(big);
    Edit->SetSelStart(1 << 19);
    Type("y");
    EXPECT_EQ(Edit->GetTextLen(), (1 << 20) + 1);
    EXPECT_EQ(Edit->Text()[1 << 19], 'y');
    EXPECT_EQ(Edit->SelStart(), (1 << 19) + 1);
}

TEST_F(CtlEdit, FormattingRectangleMarginsAndTransparentPainting)
{
    Edit->SetText("a");
    Edit->SetColor(clLime);
    Pump();
    EXPECT_EQ(Pixel(10 + 1 + 1, 11), 0x000000u) << "the glyph at the left margin";
    EXPECT_EQ(Pixel(10 + 50, 25), Rgb(clLime));
    Edit->Perform(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 0));
    Pump();
    EXPECT_EQ(Pixel(10 + 5 + 1, 11), 0x000000u);
    EXPECT_EQ(Pixel(10 + 1 + 1, 11), Rgb(clLime));
    // EM_SETRECTNP: the text moves there, top-aligned, clipped to it.
    TRect fmt = Rect(20, 5, 24, 20);
    Edit->Perform(EM_SETRECTNP, 0, LPARAM(&fmt));
    Edit->Invalidate();
    Pump();
    EXPECT_EQ(Pixel(10 + 21, 10 + 6), 0x000000u);
    EXPECT_EQ(Pixel(10 + 24, 10 + 6), Rgb(clLime)) << "clipped at the rectangle's right";
    // A WindowProc answering CN_CTLCOLOREDIT with NULL_BRUSH leaves the background as it was.
    Subclass(Edit, [](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == CN_CTLCOLOREDIT) {
            m.Result = LRESULT(GetStockObject(NULL_BRUSH));
            return;
        }
        inherited(m);
    });
    HDC mem = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(mem, 100, 20);
    SelectObject(mem, bmp);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    TRect all = Rect(0, 0, 100, 20);
    FillRect(mem, &all, red);
    DeleteObject(red);
    Edit->Perform(WM_PAINT, WPARAM(mem), 0);
    EXPECT_EQ(GetPixel(mem, 50, 15), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(mem, 21, 6), RGB(0, 0, 0));
    DeleteDC(mem);
    DeleteObject(bmp);
}

TEST_F(CtlEdit, ReadOnlyAndDisabledAskForTheStaticColour)
{
    std::vector<UINT> asked;
    Subclass(Edit, [&](TMessage& m, const TWndMethod& inherited) {
        if (m.Msg == CN_CTLCOLOREDIT || m.Msg == CN_CTLCOLORSTATIC)
            asked.push_back(m.Msg);
        inherited(m);
    });
    Edit->Invalidate();
    Pump();
    Edit->SetReadOnly(true);
    Type("x");
    EXPECT_EQ(Edit->Text(), "");
    Pump();
    EXPECT_EQ(asked, (std::vector<UINT>{CN_CTLCOLOREDIT, CN_CTLCOLORSTATIC}));
}

TEST_F(CtlEdit, CaretFollowsFocus)
{
    EXPECT_EQ(GetCaretWindow(), Edit->Handle());
    Edit->SetText("abc");
    Key(VK_END);
    TPoint p;
    GetCaretPos(&p);
    EXPECT_EQ(p, (TPoint{1 + 21, 0}));
    auto* other = Make<TEdit>(Form, Bounds(10, 50, 100, 20));
    other->SetFocus();
    Pump();
    EXPECT_EQ(GetCaretWindow(), other->Handle());
    // AutoSelect selects everything when the focus comes by the keyboard.
    Edit->SetFocus();
    Pump();
    EXPECT_EQ(Sel(), "0,3");
}

class CtlMemo : public TStdFixture {
protected:
    void SetUp() override
    {
        TStdFixture::SetUp();
        Memo = Make<TMemo>(Form, Bounds(10, 10, 100, 66));
        Memo->SetBorderStyle(bsNone);
    }
    // Counts the WM_PAINT messages that reach the memo into Paints.
    void CountPaints(int& Paints)
    {
        Memo->PushHook([&Paints](TMessage& m, const TWindowHookNext& next) {
            if (m.Msg == WM_PAINT)
                ++Paints;
            next(m);
        });
    }
    // Where every character of a memo's text lies, in rows and pixels from the text's start (the scrolling
    // taken out), with the extents of both scroll bars: the memo's layout.
    std::vector<int> Layout(TMemo* M)
    {
        SCROLLINFO v{}, h{};
        v.fMask = h.fMask = SIF_ALL;
        GetScrollInfo(M->Handle(), SB_VERT, &v);
        GetScrollInfo(M->Handle(), SB_HORZ, &h);
        const int first = int(M->Perform(EM_GETFIRSTVISIBLELINE, 0, 0));
        std::vector<int> layout = {int(M->Perform(EM_GETLINECOUNT, 0, 0)), v.nMax, h.nMax};
        for (int i = 0; i <= M->GetTextLen(); ++i) {
            const LRESULT p = M->Perform(EM_POSFROMCHAR, WPARAM(i), 0);
            const int x = int16_t(LOWORD(p)), y = int16_t(HIWORD(p));
            layout.push_back(x + (M->WordWrap() ? 0 : h.nPos));
            layout.push_back((y - M->FormattingRect().Top) / M->LineHeight() + first);
        }
        return layout;
    }

    // The layout a memo of the same kind and size gets from the whole text at once.
    std::vector<int> FreshLayout(TMemo* M)
    {
        TMemo* fresh = Make<TMemo>(Form, Bounds(M->Left(), M->Top() + 100, M->Width(), M->Height()));
        fresh->SetBorderStyle(M->BorderStyle());
        fresh->SetWordWrap(M->WordWrap());
        fresh->SetScrollBars(M->ScrollBars());
        fresh->SetText(M->Text());
        Pump();
        std::vector<int> layout = Layout(fresh);
        fresh->Free();
        return layout;
    }
    TMemo* Memo = nullptr;
};

TEST_F(CtlMemo, LinesAndTextAgree)
{
    Memo->Lines()->Add("one");
    Memo->Lines()->Add("two");
    EXPECT_EQ(Memo->Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(Memo->Lines()->Count(), 2);
    Memo->Lines()->Insert(1, "mid");
    Memo->Lines()->Delete(0);
    EXPECT_EQ(Memo->Lines()->Text(), "mid\r\ntwo\r\n");
    Memo->SetText("a\nb\r\nc");
    EXPECT_EQ(Memo->Lines()->Count(), 3);
    EXPECT_EQ(Memo->Lines()->Strings(2), "c");
    Memo->SetFocus();
    Pump();
    Memo->SetSelStart(3);   // "a", CR LF: the start of "b"
    H().Key(VK_RETURN);
    H().TypeText("x");
    Pump();
    EXPECT_EQ(Memo->Text(), "a\r\n\r\nxb\r\nc");
}

TEST_F(CtlMemo, AHiddenMemoNeverPaints)
{
    Memo->SetVisible(false);
    Pump();
    int paints = 0;
    CountPaints(paints);
    for (int i = 0; i < 1000; ++i)
        Memo->Lines()->Add("line " + std::to_string(i));
    Pump();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(Memo->Lines()->Count(), 1000);
    Memo->SetVisible(true);
    Pump();
    EXPECT_GE(paints, 1);
}

// Every change of the lines of a memo in view lays out only what changed, and the result is the layout of
// the whole text, with word wrap and without.
TEST_F(CtlMemo, EachChangeLaysOutAsTheWholeTextWould)
{
    const std::string wide = "aaaa bbbb cccc dddd eeee 格式格式格式格式";
    const struct {
        const char* Change;
        std::function<void()> Make;
    } changes[] = {
        {"the first line added", [&] { Memo->Lines()->Add("one"); }},
        {"a wide line added", [&] { Memo->Lines()->Add(wide); }},
        {"lines added", [&] { for (int i = 0; i < 12; ++i) Memo->Lines()->Add(i % 3 ? "line " + std::to_string(i) : wide); }},
        {"inserted first", [&] { Memo->Lines()->Insert(0, wide + wide); }},
        {"inserted between", [&] { Memo->Lines()->Insert(3, "x"); }},
        {"replaced by a wider line", [&] { Memo->Lines()->SetStrings(1, wide + wide + wide); }},
        {"the widest replaced by a narrow one", [&] { Memo->Lines()->SetStrings(0, "y"); }},
        {"deleted between", [&] { Memo->Lines()->Delete(2); }},
        {"the last deleted", [&] { Memo->Lines()->Delete(Memo->Lines()->Count() - 1); }},
        {"a line break typed", [&] {
             Memo->SetFocus();
             Memo->SetSelStart(8);
             H().Key(VK_RETURN);
         }},
        {"lines pasted over a selection", [&] {
             Memo->SetSelStart(2);
             Memo->SetSelLength(9);
             Memo->SetSelText("p\r\n" + wide + "\r\nq");
         }},
        {"undone", [&] { Memo->Perform(WM_UNDO, 0, 0); }},
        {"every line deleted", [&] { while (Memo->Lines()->Count() > 0) Memo->Lines()->Delete(0); }},
        {"added to the emptied memo", [&] { Memo->Lines()->Add(wide); }},
    };
    for (bool wrap : {true, false}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        Memo->SetWordWrap(wrap);
        Memo->SetScrollBars(ssBoth);
        Memo->Clear();
        Pump();
        for (const auto& c : changes) {
            c.Make();
            Pump();
            EXPECT_EQ(Layout(Memo), FreshLayout(Memo)) << c.Change;
        }
    }
}

// A memo that lies outside its parent's client area, as the program's log does, paints nothing while its
// lines come; brought into view it shows them laid out as the whole text would be.
TEST_F(CtlMemo, AMemoOutOfSightPaintsNothingUntilItComesIntoView)
{
    Memo->SetLeft(-600);
    Pump();
    int paints = 0;
    CountPaints(paints);
    for (int i = 0; i < 300; ++i)
        Memo->Lines()->Add("line " + std::to_string(i) + (i % 7 ? "" : " with words enough to wrap at this width"));
    Pump();
    EXPECT_EQ(paints, 0);
    Memo->SetLeft(10);
    Pump();
    EXPECT_GE(paints, 1);
    EXPECT_EQ(Layout(Memo), FreshLayout(Memo));
}

TEST_F(CtlMemo, ScrollStateInRowsAndPixels)
{
    Memo->SetWordWrap(false);
    Memo->SetScrollBars(ssBoth);
    for (int i = 0; i < 20; ++i)
        Memo->Lines()->Add(i == 7 ? std::string(30, 'w') : "l" + std::to_string(i));
    Pump();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Memo->Handle(), SB_VERT, &si);
    EXPECT_EQ(si.nMax, 20) << "21 rows with the empty last line";
    EXPECT_EQ(si.nPage, 5u) << "66 px hold five whole 13-px rows";
    GetScrollInfo(Memo->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 30 * 7 - 1);
    // The skin's sequence: SetScrollInfo, then WM_VSCROLL SB_THUMBPOSITION, scrolls once.
    si.fMask = SIF_POS;
    si.nPos = 4;
    SetScrollInfo(Memo->Handle(), SB_VERT, &si, TRUE);
    SendMessage(Memo->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4), 0);
    EXPECT_EQ(Memo->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    // A wheel notch is three rows.
    Memo->SetFocus();
    Pump();
    H().Wheel(-120, TPoint{30, 30});
    Pump();
    EXPECT_EQ(Memo->Perform(EM_GETFIRSTVISIBLELINE, 0, 0), 7);
}

TEST_F(CtlMemo, WordWrapMakesRows)
{
    Memo->SetText("aaaa bbbb cccc 格式格式格式格式");
    Pump();
    // 98 px per row: "aaaa bbbb " fits (70), "cccc " starts the second row, the wide characters wrap one by one.
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 3);
    Memo->SetWordWrap(false);
    Pump();
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(CtlMemo, TypingWithinALineKeepsRowsAndWidestLineRight)
{
    Memo->SetScrollBars(ssBoth);
    Memo->SetText("aaaa bbbb\r\nxy\r\nlast");
    Memo->SetFocus();
    Pump();
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 3);
    // Typing that wraps line 0 moves the rows of the lines after it.
    Memo->SetSelStart(9);
    H().TypeText(" ccccc");
    Pump();
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 4);
    Memo->SetSelStart(21);   // before "last"
    EXPECT_EQ(Memo->CaretPoint().Y, Memo->FormattingRect().Top + 3 * Memo->LineHeight()) << "\"last\" moved a row down";
    Memo->SetSelStart(15);
    H().Key(VK_BACK);
    H().Key(VK_BACK);
    H().Key(VK_BACK);
    H().Key(VK_BACK);
    H().Key(VK_BACK);
    H().Key(VK_BACK);
    Pump();
    EXPECT_EQ(Memo->Perform(EM_GETLINECOUNT, 0, 0), 3);
    // Without wrapping: the widest line grows with typing and shrinks when it is shortened.
    Memo->SetWordWrap(false);
    Pump();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(Memo->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 9 * 7 - 1);
    Memo->SetSelStart(13);   // after "xy"
    H().TypeText("zzzzzzzzzz");
    Pump();
    GetScrollInfo(Memo->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 12 * 7 - 1);
    for (int i = 0; i < 8; ++i)
        H().Key(VK_BACK);
    Pump();
    GetScrollInfo(Memo->Handle(), SB_HORZ, &si);
    EXPECT_EQ(si.nMax, 9 * 7 - 1) << "\"aaaa bbbb\" is the widest again";
    EXPECT_EQ(Memo->Text(), "aaaa bbbb\r\nxyzz\r\nlast");
}

}   // namespace
