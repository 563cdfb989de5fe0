// TCustomEdit (single-line and, for TCustomMemo, multi-line), TCustomMemo and its Lines.
#include "StdCtrls.h"

#include <algorithm>

#include "Exceptions.h"
#include "SysUtils.h"
#include "TextEngine.h"

// ---- the memo's Lines ----

class TMemoStrings : public TStrings {
    DECLARE_CLASS(TMemoStrings, TStrings)
public:
    // The list stores no strings of its own: it reads and edits the memo's FLines directly. The
    // methods that change single lines therefore have to correct the caret, drop the undo step and
    // report the change to the memo themselves.
    explicit TMemoStrings(TCustomMemo* Memo) : FMemo(Memo) {}
    int Add(const std::string& S) override;
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    // Clear and SetTextStr replace the whole text through SetText, so they take the WM_SETTEXT
    // path, which resets the caret, scrolling and undo.
    void Clear() override { FMemo->SetText(""); }

protected:
    std::string Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const std::string& S) override;
    std::string GetTextStr() const override { return FMemo->Text(); }
    void SetTextStr(std::string_view Value) override { FMemo->SetText(std::string(Value)); }

private:
    // An index equal to GetCount is accepted with allowEnd alone; Insert uses that to append,
    // while reading, replacing and deleting need an existing line.
    void Check(int Index, bool allowEnd) const
    {
        if (Index < 0 || Index > GetCount() || (!allowEnd && Index == GetCount()))
            throw EStringListError::IndexOutOfBounds(Index);
    }
    // A line of the list is one line of the memo: breaks inside it are cut out.
    static std::string OneLine(const std::string& S)
    {
        // npos is the largest size_t, so the minimum is the earlier break, or npos if there is
        // neither. "ab", CR, LF, "cd" becomes "ab".
        const size_t cut = std::min(S.find('\r'), S.find('\n'));
        return cut == std::string::npos ? S : S.substr(0, cut);
    }
    TCustomMemo* FMemo;
};

namespace {

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// The code point of the unit at byte i (a byte outside valid UTF-8 gives 0x110000 + the byte).
char32_t UnitAt(std::string_view s, size_t i, size_t* next = nullptr)
{
    // i must lie before the end of s, as s[i] is read. next receives the start of the following
    // unit, which lets callers walk the text without decoding twice.
    size_t n = Utf8NextPos(s, i);
    if (next)
        *next = n;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // A step of one byte with the high bit set is not a valid character: byte 0xFF gives 0x1100FF.
    // Such values lie beyond Unicode, so they cannot collide with a real character in the width
    // cache, and WordClass puts them in class 2.
    if (n - i == 1)
        return c < 0x80 ? char32_t(c) : char32_t(0x110000 + c);
    std::u32string d = Utf8Decode(s.substr(i, n - i));
    return d.empty() ? char32_t(0x110000 + c) : d[0];
}

// Word classes: 0 blank, 1 a wide (CJK) character, each a word of its own, 2 anything else.
int WordClass(char32_t c)
{
    if (c <= 0x20 || c == 0x3000)
        return 0;
    return IsWide(c) ? 1 : 2;
}

// Splits text at CR LF, CR and LF.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // The result has at least one part: empty text gives one empty part, and "a" with a break
    // after it gives "a" and an empty part. Callers rely on this to keep FLines from becoming
    // empty. The parts are views, so the text must outlive them.
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            parts.push_back(text.substr(start, i - start));
            // CR LF is one break; without skipping the LF it would add an empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string ApplyCase(std::string s, TEditCharCase c)
{
    if (c == ecUpperCase)
        return UpperCase(s);
    if (c == ecLowerCase)
        return LowerCase(s);
    return s;
}

// The Shift and Ctrl keys as they stand.
TShiftState ShiftAndCtrlState()
{
    TShiftState s = 0;
    // GetKeyState sets the high bit of its result while the key is down, which makes the value
    // negative.
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    return s;
}

}   // namespace

// ---- construction ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    FControlStyle = csClickEvents | csSetCaption | csDoubleClicks | csCaptureMouse;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FCursor = crIBeam;
    FWidth = 121;
    FHeight = 21;
    // An advance of -1 means not measured yet; UnitWidth fills the entries as characters turn up.
    std::fill(std::begin(FAdvances), std::end(FAdvances), -1);
}

TCustomEdit::~TCustomEdit()
{
    if (FMeasureDC)
        DeleteDC(FMeasureDC);
}

void TCustomEdit::CreateParams(TCreateParams& Params)
{
    TWinControl::CreateParams(Params);
    Params.Caption.clear();   // the editor keeps its own text
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    Params.Style |= FAlignment == taRightJustify ? ES_RIGHT : FAlignment == taCenter ? ES_CENTER : ES_LEFT;
    if (FPasswordChar)
        Params.Style |= ES_PASSWORD;
    if (FReadOnly)
        Params.Style |= ES_READONLY;
    // CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, which selects a word. No redraw-on-resize
    // style is set here; WMSize invalidates the window itself.
    Params.WindowClass.style = CS_DBLCLKS;
}

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    SendFontToWindow();
    UpdateScrollState();
}

void TCustomEdit::SetMaxLength(int v) { FMaxLength = std::max(v, 0); }

void TCustomEdit::SetCharCase(TEditCharCase v)
{
    if (v == FCharCase)
        return;
    FCharCase = v;
    // Going back to ecNormal leaves the text as it is, since the earlier case is not stored. A
    // conversion that alters the text runs through SetText and so also resets the caret and the
    // undo step.
    if (v != ecNormal)
        SetText(ApplyCase(Text(), v));
}

void TCustomEdit::SetPasswordChar(char32_t v)
{
    if (v == FPasswordChar)
        return;
    FPasswordChar = v;
    // The widths of all units change with the mask, and the ES_PASSWORD style is set in
    // CreateParams, hence the new window.
    FLayoutValid = false;
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomEdit::SetReadOnly(bool v)
{
    if (v == FReadOnly)
        return;
    FReadOnly = v;
    if (HandleAllocated()) {
        DWORD st = DWORD(GetWindowLongPtr(FHandle, GWL_STYLE));
        // The style bit is changed in place, without a new window. The repaint is needed because
        // Paint asks for its colours with a different message when the editor is read-only.
        SetWindowLongPtr(FHandle, GWL_STYLE, v ? (st | ES_READONLY) : (st & ~DWORD(ES_READONLY)));
        Invalidate();
    }
}

void TCustomEdit::SetHideSelection(bool v)
{
    if (v == FHideSelection)
        return;
    FHideSelection = v;
    Invalidate();
}

void TCustomEdit::SetAlignment(TAlignment v) { SetCreationValue(FAlignment, v); }

void TCustomEdit::SetBorderStyle(TFormBorderStyle v) { SetCreationValue(FBorderStyle, v); }

void TCustomEdit::Change()
{
    // While the component is being loaded, changes of the text stay silent.
    if (!(ComponentState() & csLoading))
        OnChange(this);
}

// ---- the text model ----

TEditPos TCustomEdit::EndPos() const
{
    const int last = LineCount() - 1;
    return TEditPos{last, LineRef(last).size()};
}

std::string TCustomEdit::TextBetween(TEditPos a, TEditPos b) const
{
    if (b < a)
        std::swap(a, b);
    if (a.Line == b.Line)
        return LineRef(a.Line).substr(a.Byte, b.Byte - a.Byte);
    std::string r = LineRef(a.Line).substr(a.Byte);
    for (int l = a.Line + 1; l < b.Line; ++l)
        r += "\r\n" + LineRef(l);
    r += "\r\n" + LineRef(b.Line).substr(0, b.Byte);
    return r;
}

// The one place where the editing methods alter the text. It replaces the range a to b, in either
// order, and returns the position after the new text. Caret, layout and events are left to the
// caller, who must pass FLastChange on to TextChangedByEditor before another Replace overwrites
// it.
TEditPos TCustomEdit::Replace(TEditPos a, TEditPos b, std::string_view text, bool undoable)
{
    if (b < a)
        std::swap(a, b);
    // The old text has to be read before the edit; afterwards the range no longer exists.
    std::string removed = undoable ? TextBetween(a, b) : std::string();
    TEditPos end;
    FLastChange = TLineChange{a.Line, 1, 1};
    if (!FMultiLine) {
        FText.replace(a.Byte, b.Byte - a.Byte, text);
        end = TEditPos{0, a.Byte + text.size()};
    } else if (a.Line == b.Line && text.find_first_of("\r\n") == std::string_view::npos) {
        // Within one line: the line is edited in place.
        FLines[size_t(a.Line)].replace(a.Byte, b.Byte - a.Byte, text);
        end = TEditPos{a.Line, a.Byte + text.size()};
        InvalidateJoinedText();
    } else {
        std::vector<std::string_view> parts = SplitLines(text);
        FLastChange = TLineChange{a.Line, b.Line - a.Line + 1, int(parts.size())};
        std::string head = FLines[size_t(a.Line)].substr(0, a.Byte);
        std::string tail = FLines[size_t(b.Line)].substr(b.Byte);
        std::vector<std::string> made;
        made.reserve(parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
            made.emplace_back(parts[i]);
        made.front().insert(0, head);
        // The end is taken after the head went in and before the tail is added. With a single
        // part, front and back are the same string, so the head's length is counted; the tail's
        // must not be.
        end = TEditPos{a.Line + int(parts.size()) - 1, made.back().size()};
        made.back() += tail;
        FLines.erase(FLines.begin() + a.Line, FLines.begin() + b.Line + 1);
        FLines.insert(FLines.begin() + a.Line, std::make_move_iterator(made.begin()),
                      std::make_move_iterator(made.end()));
        InvalidateJoinedText();
    }
    if (undoable) {
        FUndo.Valid = true;
        FUndo.At = a;
        FUndo.Removed = std::move(removed);
        // The inserted text is read back rather than copied from the argument, so its breaks have
        // the same CR LF form that Undo and TextBetween work with.
        FUndo.Inserted = TextBetween(a, end);
    }
    return end;
}

int TCustomEdit::CodePointIndex(TEditPos p) const
{
    int n = 0;
    for (int l = 0; l < p.Line && l < LineCount(); ++l)
        n += Utf8Length(LineRef(l)) + 2;
    if (p.Line < LineCount())
        n += Utf8Length(std::string_view(LineRef(p.Line)).substr(0, std::min(p.Byte, LineRef(p.Line).size())));
    return n;
}

TEditPos TCustomEdit::PosOfIndex(int index) const
{
    index = std::max(index, 0);
    for (int l = 0; l < LineCount(); ++l) {
        const std::string& s = LineRef(l);
        const int len = Utf8Length(s);
        if (index <= len || l == LineCount() - 1)
            return TEditPos{l, Utf8ByteOffset(s, std::min(index, len))};
        index -= len + 2;
        if (index < 0)
            return TEditPos{l, s.size()};   // inside a line break
    }
    return EndPos();
}

int TCustomEdit::GetTextLen()
{
    // Counts code points with two for each break, the unit FMaxLength is compared with.
    // WM_GETTEXTLENGTH answers in bytes instead.
    int n = 0;
    for (int l = 0; l < LineCount(); ++l)
        n += Utf8Length(LineRef(l)) + (l > 0 ? 2 : 0);
    return n;
}

// ---- selection ----

int TCustomEdit::SelStart() { return CodePointIndex(SelFirst()); }
int TCustomEdit::SelLength() { return CodePointIndex(SelLast()) - CodePointIndex(SelFirst()); }
std::string TCustomEdit::SelText() { return TextBetween(SelFirst(), SelLast()); }

void TCustomEdit::SetSelStart(int v)
{
    TEditPos p = PosOfIndex(v);
    SetSelection(p, p);
}

void TCustomEdit::SetSelLength(int v)
{
    // The selection is rebuilt from its lower end, so the caret ends up at the upper end whichever
    // way it was selected before. A negative length counts as 0.
    TEditPos first = SelFirst();
    SetSelection(first, PosOfIndex(CodePointIndex(first) + std::max(v, 0)));
}

void TCustomEdit::SetSelText(const std::string& v)
{
    // Unlike typed text, this is not checked against FReadOnly, FMaxLength or FCharCase, and it
    // leaves FModified alone. The scrolling is left to TextChangedByEditor, which does it after
    // the layout.
    TEditPos end = Replace(SelFirst(), SelLast(), v, true);
    SetSelection(end, end, false);
    TextChangedByEditor(FLastChange.First, FLastChange.Old, FLastChange.New);
    Change();
}

void TCustomEdit::SelectAll() { SetSelection(TEditPos{}, EndPos()); }

void TCustomEdit::ClearSelection()
{
    // FReadOnly is not tested here; WMCut and WMClear test it before they call.
    if (!HasSelection())
        return;
    TEditPos end = Replace(SelFirst(), SelLast(), "", true);
    SetSelection(end, end);
    AfterUserChange();
}

void TCustomEdit::Clear() { SetText(""); }

// The clipboard methods go through the window's messages, so a hook or WindowProc may refuse them.
void TCustomEdit::CutToClipboard() { SendMessage(Handle(), WM_CUT, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(Handle(), WM_COPY, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(Handle(), WM_PASTE, 0, 0); }

void TCustomEdit::SetSelection(TEditPos anchor, TEditPos caret, bool scroll)
{
    // Both ends are brought into the present text first, so a position left over from longer text
    // cannot point past a line's end.
    auto clamp = [this](TEditPos p) {
        p.Line = std::clamp(p.Line, 0, LineCount() - 1);
        p.Byte = std::min(p.Byte, LineRef(p.Line).size());
        return p;
    };
    anchor = clamp(anchor);
    caret = clamp(caret);
    if (anchor == FAnchor && caret == FCaret) {
        if (scroll)
            ScrollCaretIntoView();
        return;
    }
    const bool showSel = Focused() || !FHideSelection;
    if (HandleAllocated() && (showSel || HasSelection() || anchor != caret) && Showing()) {
        // Rows whose selection look changes.
        int a = std::min({RowOfPos(FAnchor), RowOfPos(FCaret), RowOfPos(anchor), RowOfPos(caret)});
        int b = std::max({RowOfPos(FAnchor), RowOfPos(FCaret), RowOfPos(anchor), RowOfPos(caret)});
        InvalidateRows(a, b);
    }
    FAnchor = anchor;
    FCaret = caret;
    if (scroll)
        ScrollCaretIntoView();
    UpdateCaret();
    UpdatePrimary();
}

void TCustomEdit::UpdatePrimary()
{
    // Masked text is kept out of the PRIMARY selection, which other programs can read. An empty
    // selection leaves PRIMARY as it was, and WMMButtonDown depends on that.
    if (HasSelection() && !FPasswordChar)
        SetPrimarySelectionText(SelText());
}

// ---- editing ----

void TCustomEdit::ClearUndo()
{
    // There is one undo step. It has to be dropped whenever the text changes by a way that does
    // not record itself, as its position and lengths would no longer fit.
    if (FUndo.Valid)
        FUndo = TUndoStep{};
}

void TCustomEdit::Undo()
{
    if (!FUndo.Valid || FReadOnly)
        return;
    TUndoStep u = std::move(FUndo);
    // Where the inserted text ends.
    TEditPos end = u.At;
    std::vector<std::string_view> parts = SplitLines(u.Inserted);
    if (FMultiLine && parts.size() > 1)
        end = TEditPos{u.At.Line + int(parts.size()) - 1, parts.back().size()};
    else
        end.Byte += u.Inserted.size();
    // Not recorded as undoable, because the reversed step is put together by hand below from the
    // strings already at hand.
    TEditPos restoredEnd = Replace(u.At, end, u.Removed, false);
    // The step turned round: a second undo redoes.
    FUndo.Valid = true;
    FUndo.At = u.At;
    FUndo.Removed = std::move(u.Inserted);
    FUndo.Inserted = std::move(u.Removed);
    SetSelection(restoredEnd, restoredEnd, false);
    AfterUserChange();
}

bool TCustomEdit::InsertUserText(std::string text)
{
    // The way in for typed and pasted text. It is cut at a NUL, in a single-line editor also at
    // the first break, then put into the set case, and the length limit is applied last. The
    // result tells whether the text was changed.
    if (FReadOnly)
        return false;
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    if (!FMultiLine)
        if (size_t br = text.find_first_of("\r\n"); br != std::string::npos)
            text.resize(br);
    text = ApplyCase(std::move(text), FCharCase);
    if (FMaxLength > 0) {
        // The selection is about to be replaced, so its length counts as free: a limit of 10 with
        // 9 characters, 2 of them selected, leaves room for 3. Longer text is shortened to the
        // room, and the beep comes just when there is none.
        const int room = FMaxLength - (GetTextLen() - SelLength());
        if (room <= 0 && !text.empty()) {
            MessageBeep(0);
            return false;
        }
        text = Utf8Truncate(text, std::max(room, 0));
    }
    // Empty text with a selection goes on, and the replacement then deletes the selection.
    if (text.empty() && !HasSelection())
        return false;
    TEditPos end = Replace(SelFirst(), SelLast(), text, true);
    SetSelection(end, end);
    AfterUserChange();
    return true;
}

void TCustomEdit::DeleteSelectionOr(bool forward, bool word)
{
    if (FReadOnly)
        return;
    TEditPos a = SelFirst(), b = SelLast();
    if (a == b) {
        // Without a selection the range is built from the caret to the next or previous step or
        // word. At the very start or end of the text both ends are equal and the method returns
        // without a change event.
        TEditPos other = word ? WordPos(FCaret, forward) : StepPos(FCaret, forward);
        a = std::min(FCaret, other);
        b = std::max(FCaret, other);
        if (a == b)
            return;
    }
    TEditPos end = Replace(a, b, "", true);
    SetSelection(end, end);
    AfterUserChange();
}

void TCustomEdit::AfterUserChange()
{
    // The common end of the user's edits; it must follow Replace, whose FLastChange it reads.
    // FModified is set before Change, so a handler already sees it, and the layout is brought up
    // to date first as well.
    FModified = true;
    TextChangedByEditor(FLastChange.First, FLastChange.Old, FLastChange.New);
    Change();
}

TEditPos TCustomEdit::StepPos(TEditPos p, bool forward) const
{
    const std::string& s = LineRef(p.Line);
    // A line break counts as one step: from the end of a line the step leads to the start of the
    // next, and back again. At the ends of the text p comes back unchanged, which
    // DeleteSelectionOr uses to see that there is nothing to delete.
    if (forward) {
        if (p.Byte < s.size())
            return TEditPos{p.Line, Utf8NextPos(s, p.Byte)};
        if (p.Line + 1 < LineCount())
            return TEditPos{p.Line + 1, 0};
        return p;
    }
    if (p.Byte > 0)
        return TEditPos{p.Line, Utf8PrevPos(s, p.Byte)};
    if (p.Line > 0)
        return TEditPos{p.Line - 1, LineRef(p.Line - 1).size()};
    return p;
}

TEditPos TCustomEdit::WordPos(TEditPos p, bool forward) const
{
    const std::string& s = LineRef(p.Line);
    if (forward) {
        if (p.Byte >= s.size())
            return StepPos(p, true);
        // Forward skips the word under p and the blanks after it; backward skips blanks and then
        // the word before them. In "foo  bar", forward from 0 gives 5, and backward from 5 gives
        // 0. A wide character is passed alone, and a line break is crossed just from the line's
        // edge.
        size_t i = p.Byte, next = 0;
        const int c = WordClass(UnitAt(s, i, &next));
        if (c == 1)
            i = next;
        else if (c == 2)
            while (i < s.size() && WordClass(UnitAt(s, i, &next)) == 2)
                i = next;
        while (i < s.size() && WordClass(UnitAt(s, i, &next)) == 0)
            i = next;
        return TEditPos{p.Line, i};
    }
    if (p.Byte == 0)
        return StepPos(p, false);
    size_t i = p.Byte;
    while (i > 0 && WordClass(UnitAt(s, Utf8PrevPos(s, i))) == 0)
        i = Utf8PrevPos(s, i);
    if (i > 0) {
        const size_t prev = Utf8PrevPos(s, i);
        if (WordClass(UnitAt(s, prev)) == 1)
            i = prev;
        else
            while (i > 0 && WordClass(UnitAt(s, Utf8PrevPos(s, i))) == 2)
                i = Utf8PrevPos(s, i);
    }
    return TEditPos{p.Line, i};
}

void TCustomEdit::WordAt(TEditPos p, TEditPos& first, TEditPos& last) const
{
    const std::string& s = LineRef(p.Line);
    first = last = p;
    if (s.empty())
        return;
    // At the end of the line the unit before it is used, so a double click behind the text selects
    // the last word.
    size_t i = p.Byte < s.size() ? p.Byte : Utf8PrevPos(s, p.Byte), next = 0;
    const int c = WordClass(UnitAt(s, i, &next));
    if (c == 1) {
        first.Byte = i;
        last.Byte = next;
        return;
    }
    size_t a = i, b = next;
    // The range grows both ways while the class stays the same: in "foo bar", byte 5 gives 4 to 7.
    // A click on a blank selects the run of blanks.
    while (a > 0 && WordClass(UnitAt(s, Utf8PrevPos(s, a))) == c)
        a = Utf8PrevPos(s, a);
    while (b < s.size() && WordClass(UnitAt(s, b, &next)) == c)
        b = next;
    first.Byte = a;
    last.Byte = b;
}

void TCustomEdit::KeyNavigate(WORD key, TShiftState shift)
{
    const bool ext = shift & ssShift, ctrl = shift & ssCtrl;
    TEditPos caret = FCaret;
    EnsureLayout();
    int row = RowOfPos(FCaret);
    int line = 0;
    size_t start = 0, end = 0;
    RowRange(row, line, start, end);
    auto rowMove = [&](int delta) {
        if (!FMultiLine) {
            caret = delta < 0 ? TEditPos{} : EndPos();
            return;
        }
        // The move goes by pixels, not by bytes: the caret's x is kept and looked up in the target
        // row, which suits fonts with uneven widths. The y may lie outside the visible area, and
        // PointToPos turns it back into the same row.
        const int target = std::clamp(row + delta, 0, RowCount() - 1);
        TPoint p = PosToPoint(FCaret);
        const int y = FormattingRect().Top + (target - FTopRow) * FLineHeight;
        caret = PointToPos(TPoint{p.X, y});
    };
    switch (key) {
    case VK_LEFT:
        // With a selection and neither Shift nor Ctrl, Left goes to the selection's start and
        // Right to its end, instead of one step from the caret.
        caret = (!ext && HasSelection() && !ctrl) ? SelFirst() : ctrl ? WordPos(FCaret, false) : StepPos(FCaret, false);
        break;
    case VK_RIGHT:
        caret = (!ext && HasSelection() && !ctrl) ? SelLast() : ctrl ? WordPos(FCaret, true) : StepPos(FCaret, true);
        break;
    case VK_HOME: caret = (ctrl || !FMultiLine) ? TEditPos{} : TEditPos{line, start}; break;
    case VK_END: {
        if (ctrl || !FMultiLine) {
            caret = EndPos();
            break;
        }
        // The end of a wrapped row stands before its last blank, so the caret stays on the row.
        size_t e = end;
        // RowOfPos counts the byte at a wrap as the start of the next row, so End would otherwise
        // jump down a row. The last row of a line has no such byte and keeps its true end.
        if (e < LineRef(line).size() && e > start)
            e = Utf8PrevPos(LineRef(line), e);
        caret = TEditPos{line, e};
        break;
    }
    case VK_UP: rowMove(-1); break;
    case VK_DOWN: rowMove(1); break;
    case VK_PRIOR: rowMove(-std::max(VisibleRows(), 1)); break;
    case VK_NEXT: rowMove(std::max(VisibleRows(), 1)); break;
    default: return;
    }
    SetSelection(ext ? FAnchor : caret, caret);
}

// ---- the text's look ----

void TCustomEdit::FontMetrics()
{
    // Measuring uses a memory DC of its own, so widths are available before the window exists. A
    // new font makes the cached widths, the layout and the widest line void together; keeping one
    // of them would mix sizes of two fonts.
    if (!FMeasureDC)
        FMeasureDC = CreateCompatibleDC(0);
    SelectObject(FMeasureDC, Font()->Handle());
    TEXTMETRIC tm{};
    GetTextMetrics(FMeasureDC, &tm);
    // At least 1, because the row computations divide by it.
    FLineHeight = std::max<int>(tm.tmHeight, 1);
    std::fill(std::begin(FAdvances), std::end(FAdvances), -1);
    FOtherAdvances.clear();
    FLayoutValid = false;
    FWidest = -1;
}

int TCustomEdit::UnitWidth(std::string_view s, size_t& i)
{
    if (!FMeasureDC)
        FontMetrics();
    // Measures the unit at i and moves i on to the next one, so callers loop without an increment.
    // The width is cached by code point: an array for values below 128, a sorted vector for the
    // others.
    size_t next = 0;
    char32_t key = UnitAt(s, i, &next);
    std::string_view unit = s.substr(i, next - i);
    i = next;
    std::string pass;
    // With a password character each unit is measured as the mask, so the caret and the mouse
    // agree with what DisplayText paints.
    if (FPasswordChar) {
        key = FPasswordChar;
        pass = Utf8Encode(FPasswordChar);
        unit = pass;
    }
    if (key < 128) {
        int& w = FAdvances[key];
        if (w < 0) {
            TSize sz;
            GetTextExtentPoint32(FMeasureDC, unit, &sz);
            w = sz.cx;
        }
        return w;
    }
    auto it = std::lower_bound(FOtherAdvances.begin(), FOtherAdvances.end(), uint32_t(key),
                               [](const std::pair<uint32_t, int>& e, uint32_t k) { return e.first < k; });
    if (it != FOtherAdvances.end() && it->first == key)
        return it->second;
    TSize sz;
    GetTextExtentPoint32(FMeasureDC, unit, &sz);
    // lower_bound gave the place that keeps the vector sorted, which the binary search above
    // needs.
    FOtherAdvances.insert(it, {uint32_t(key), int(sz.cx)});
    return sz.cx;
}

int TCustomEdit::TextWidth(std::string_view s, size_t from, size_t to)
{
    int w = 0;
    for (size_t i = from; i < to && i < s.size();)
        w += UnitWidth(s, i);
    return w;
}

bool TCustomEdit::TextWidthBeyond(std::string_view s, size_t from, size_t to, int limit)
{
    // Stops as soon as the limit is passed, so a test against the window's width does not measure
    // the whole of a very long line. A width equal to the limit is not beyond it.
    int w = 0;
    for (size_t i = from; i < to && i < s.size();)
        if ((w += UnitWidth(s, i)) > limit)
            return true;
    return false;
}

size_t TCustomEdit::ByteAtX(std::string_view s, size_t from, size_t to, int x, bool nearest)
{
    int acc = 0;
    size_t i = from;
    while (i < to && i < s.size()) {
        size_t next = i;
        const int w = UnitWidth(s, next);
        // With nearest, a unit 9 pixels wide gives its own start for x from 0 to 4 and the next
        // unit's for 5 to 8, which suits placing the caret. Without it the unit under x is
        // returned, as a double click needs.
        if (x < acc + (nearest ? (w + 1) / 2 : w))
            return i;
        acc += w;
        i = next;
    }
    return std::min(to, s.size());
}

std::string TCustomEdit::DisplayText(std::string_view s) const
{
    if (!FPasswordChar)
        return std::string(s);
    const std::string unit = Utf8Encode(FPasswordChar);
    std::string r;
    // One mask for each unit, not for each byte, so a character of three bytes shows as one mask.
    for (size_t i = 0; i < s.size(); i = Utf8NextPos(s, i))
        r += unit;
    return r;
}

TRect TCustomEdit::FormattingRect()
{
    // A rectangle set by EM_SETRECT replaces client area and margins. Otherwise the right side is
    // held at or beyond the left, so margins wider than the window give a width of 0 and not a
    // negative one.
    if (FFmtRectSet)
        return FFmtRect;
    TRect c = ClientRect();
    return Rect(c.Left + FLeftMargin, c.Top, std::max(c.Left + FLeftMargin, c.Right - FRightMargin), c.Bottom);
}

int TCustomEdit::LineHeight()
{
    if (!FMeasureDC)
        FontMetrics();
    return FLineHeight;
}

int TCustomEdit::VisibleRows()
{
    TRect f = FormattingRect();
    // Counts whole rows, so a low window can give 0; callers that page or scroll raise it to 1.
    return std::max(f.Height() / LineHeight(), 0);
}

// ---- layout of a multi-line editor ----

void TCustomEdit::WrapLine(int line)
{
    // starts receives the byte where each row after the first begins; an unwrapped line has none.
    // With units 1 wide and a width of 8, "hello brave world" gives 6 and 12.
    std::vector<uint32_t>& starts = FWraps[size_t(line)];
    starts.clear();
    if (!FWordWrap)
        return;
    const std::string& s = FLines[size_t(line)];
    const int width = std::max(FormattingRect().Width(), 1);
    size_t rowStart = 0, breakAt = 0, i = 0;
    int x = 0, xAtBreak = 0;
    int prevClass = -1;
    while (i < s.size()) {
        size_t next = 0;
        const int c = WordClass(UnitAt(s, i, &next));
        // Break opportunities: after a run of blanks, and before or after a wide character.
        if (i > rowStart && ((prevClass == 0 && c != 0) || c == 1 || prevClass == 1)) {
            // The width up to the break is kept, so that after wrapping the units already passed
            // need not be measured again.
            breakAt = i;
            xAtBreak = x;
        }
        size_t step = i;
        const int w = UnitWidth(s, step);
        // A blank that does not fit stays on its row and hangs over the edge. The test i >
        // rowStart lets each row take at least one unit, even if the width is smaller than that
        // unit.
        if (x + w > width && i > rowStart && c != 0) {
            if (breakAt > rowStart) {
                starts.push_back(uint32_t(breakAt));
                rowStart = breakAt;
                // The units since the break move to the new row. In "hello brave world" at width
                // 8, the overflow comes at byte 8 with x at 8; the break at 6 had width 6, so the
                // new row begins with 2 pixels used.
                x -= xAtBreak;
            } else {
                starts.push_back(uint32_t(i));   // a word wider than the row is cut
                rowStart = i;
                x = 0;
            }
            breakAt = rowStart;
            xAtBreak = 0;
        }
        x += w;
        prevClass = c;
        i = next;
    }
}

void TCustomEdit::EnsureLayout()
{
    if (!FMultiLine) {
        FLayoutValid = true;
        return;
    }
    const int width = FormattingRect().Width();
    // The width matters just with word wrap, where a different one makes the rows void even though
    // the text is the same.
    if (FLayoutValid && (!FWordWrap || width == FLayoutWidth))
        return;
    FLayoutWidth = width;
    FWraps.assign(FLines.size(), {});
    FFirstRow.assign(FLines.size() + 1, 0);
    int row = 0;
    for (size_t l = 0; l < FLines.size(); ++l) {
        // FFirstRow holds each line's first row and, as an extra last entry, the number of rows.
        // Three lines of 1, 3 and 1 rows give 0, 1, 4, 5.
        FFirstRow[l] = row;
        if (FWordWrap)
            WrapLine(int(l));
        row += 1 + int(FWraps[l].size());
    }
    FFirstRow[FLines.size()] = row;
    FWidest = -1;
    FLayoutValid = true;
}

int TCustomEdit::RowCount()
{
    if (!FMultiLine)
        return 1;
    EnsureLayout();
    return FFirstRow.back();
}

void TCustomEdit::RowRange(int row, int& line, size_t& start, size_t& end)
{
    if (!FMultiLine) {
        line = 0;
        start = 0;
        end = FText.size();
        return;
    }
    EnsureLayout();
    row = std::clamp(row, 0, RowCount() - 1);
    line = int(std::upper_bound(FFirstRow.begin(), FFirstRow.end() - 1, row) - FFirstRow.begin()) - 1;
    const auto& wraps = FWraps[size_t(line)];
    const int k = row - FFirstRow[size_t(line)];
    start = k == 0 ? 0 : wraps[size_t(k - 1)];
    end = size_t(k) < wraps.size() ? wraps[size_t(k)] : FLines[size_t(line)].size();
}

int TCustomEdit::RowOfPos(TEditPos p)
{
    if (!FMultiLine)
        return 0;
    EnsureLayout();
    p.Line = std::clamp(p.Line, 0, int(FLines.size()) - 1);
    const auto& wraps = FWraps[size_t(p.Line)];
    // A byte equal to a wrap belongs to the row that begins there: with wraps at 6 and 12, byte 5
    // is in the line's first row and byte 6 in its second.
    return FFirstRow[size_t(p.Line)] + int(std::upper_bound(wraps.begin(), wraps.end(), uint32_t(p.Byte)) - wraps.begin());
}

// The x of the row's first byte (the single line: of FFirstByte), alignment applied.
int TCustomEdit::RowOriginX(int row, size_t start, size_t end)
{
    TRect f = FormattingRect();
    int line = 0;
    size_t s = 0, e = 0;
    RowRange(row, line, s, e);
    const std::string& text = LineRef(line);
    int x = f.Left - (FMultiLine ? FHScroll : 0);
    // Alignment moves the text just while it is narrower than the rectangle. A single line that is
    // scrolled, or a row that is too wide, starts at the left, as otherwise its beginning would be
    // out of reach.
    if (FAlignment != taLeftJustify && (FMultiLine || FFirstByte == 0)) {
        const int w = TextWidth(text, start, end);
        if (w < f.Width())
            x += FAlignment == taRightJustify ? f.Width() - w : (f.Width() - w) / 2;
    }
    return x;
}

TPoint TCustomEdit::PosToPoint(TEditPos p)
{
    const int row = RowOfPos(p);
    int line = 0;
    size_t start = 0, end = 0;
    RowRange(row, line, start, end);
    const std::string& s = LineRef(line);
    const size_t from = FMultiLine ? start : FFirstByte;
    int x = RowOriginX(row, start, end);
    // In a scrolled single line the position may lie before the first visible byte; the width
    // between them is then subtracted and x falls left of the rectangle.
    if (p.Byte >= from)
        x += TextWidth(s, from, p.Byte);
    else
        x -= TextWidth(s, p.Byte, from);
    return TPoint{x, FormattingRect().Top + (row - (FMultiLine ? FTopRow : 0)) * LineHeight()};
}

TEditPos TCustomEdit::PointToPos(TPoint pt, bool nearest)
{
    TRect f = FormattingRect();
    int row = 0;
    if (FMultiLine) {
        const int rel = pt.Y - f.Top;
        // Above the rectangle the division rounds away from zero. With rows 16 high and a top row
        // of 5, an offset of -48 gives 3 rows up and row 2, and -1 already gives row 4. Plain
        // division would make -1 the top row.
        row = FTopRow + (rel < 0 ? -((-rel + LineHeight() - 1) / LineHeight()) : rel / LineHeight());
        row = std::clamp(row, 0, RowCount() - 1);
    }
    int line = 0;
    size_t start = 0, end = 0;
    RowRange(row, line, start, end);
    const std::string& s = LineRef(line);
    const size_t from = FMultiLine ? start : FFirstByte;
    const int origin = RowOriginX(row, start, end);
    if (pt.X >= origin)
        return TEditPos{line, ByteAtX(s, from, end, pt.X - origin, nearest)};
    // Left of the visible part of the single line: walk back from the first visible byte.
    size_t i = from;
    int x = origin;
    // The walk has the same effect as nearest: it stops at the boundary closer to the pointer. In
    // a memo i equals start already, so a point left of the row gives the row's start.
    while (i > start) {
        const size_t prev = Utf8PrevPos(s, i);
        size_t probe = prev;
        const int w = UnitWidth(s, probe);
        if (pt.X >= x - w / 2)
            break;
        x -= w;
        i = prev;
    }
    return TEditPos{line, i};
}

TPoint TCustomEdit::CaretPoint() { return PosToPoint(FCaret); }

void TCustomEdit::ScrollCaretIntoView()
{
    if (!HandleAllocated())
        return;
    TRect f = FormattingRect();
    const int width = f.Width();
    bool moved = false;
    if (!FMultiLine) {
        const std::string& s = FText;
        // The part of the width the caret keeps from the edge it crossed.
        auto firstFor = [&](size_t caret, int keep) {
            size_t i = caret;
            int acc = 0;
            while (i > 0) {
                const size_t prev = Utf8PrevPos(s, i);
                size_t probe = prev;
                acc += UnitWidth(s, probe);
                if (acc > keep)
                    break;
                i = prev;
            }
            return i;
        };
        size_t first = FFirstByte;
        // With a width of 90, a caret that left on the left side gets up to 30 pixels of text
        // before it, and one that left on the right gets up to 60. The jump saves scrolling at
        // each further key.
        if (FCaret.Byte < first)
            first = firstFor(FCaret.Byte, width / 3);
        else if (TextWidthBeyond(s, first, FCaret.Byte, width - 1))
            first = firstFor(FCaret.Byte, width * 2 / 3);
        // Text shortened at the end: show as much as fits.
        while (first > 0) {
            const size_t prev = Utf8PrevPos(s, first);
            if (TextWidthBeyond(s, prev, s.size(), width - 1))
                break;
            first = prev;
        }
        if (first != FFirstByte) {
            FFirstByte = first;
            moved = true;
        }
    } else {
        const int row = RowOfPos(FCaret);
        const int vis = std::max(VisibleRows(), 1);
        int top = FTopRow;
        // Scrolls by no more than needed: with 5 visible rows from row 0, a caret in row 7 makes
        // row 3 the top.
        if (row < top)
            top = row;
        else if (row >= top + vis)
            top = row - vis + 1;
        top = std::clamp(top, 0, std::max(RowCount() - 1, 0));
        if (top != FTopRow) {
            FTopRow = top;
            moved = true;
        }
        // With word wrap the rows fit the width, so horizontal scrolling concerns unwrapped text
        // alone.
        if (!FWordWrap) {
            const int x = TextWidth(FLines[size_t(FCaret.Line)], 0, FCaret.Byte);
            int h = FHScroll;
            if (x < h)
                h = std::max(0, x - width / 3);
            else if (x > h + width - 1)
                h = x - width * 2 / 3;
            if (h != FHScroll) {
                FHScroll = std::max(h, 0);
                moved = true;
            }
        }
    }
    if (moved) {
        Invalidate();
        UpdateScrollState();
    }
}

void TCustomEdit::UpdateScrollState()
{
    // A hidden memo is skipped, since the row count would force a layout; WMShowWindow and Paint
    // catch up on it.
    if (!FMultiLine || !HandleAllocated() || !Showing())
        return;
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    si.nMax = std::max(RowCount() - 1, 0);
    si.nPage = UINT(std::max(VisibleRows(), 0));
    si.nPos = FTopRow;
    ::SetScrollInfo(FHandle, SB_VERT, &si, FALSE);
    // FWidest at -1 means unknown. Measuring all lines is costly, so it is done here on demand and
    // LayOutChangedLines tries to keep the value afterwards.
    if (!FWordWrap && FWidest < 0) {
        FWidest = 0;
        FWidestLine = 0;
        for (size_t l = 0; l < FLines.size(); ++l)
            if (const int w = TextWidth(FLines[l], 0, FLines[l].size()); w > FWidest) {
                FWidest = w;
                FWidestLine = int(l);
            }
    }
    // The range is inclusive, hence the widest line less one. With word wrap it is 0, as there is
    // nothing to scroll sideways.
    si.nMax = FWordWrap ? 0 : std::max(FWidest - 1, 0);
    si.nPage = UINT(std::max(FormattingRect().Width(), 0));
    si.nPos = FHScroll;
    ::SetScrollInfo(FHandle, SB_HORZ, &si, FALSE);
}

void TCustomEdit::UpdateCaret()
{
    if (!FHasCaret)
        return;
    TPoint p = PosToPoint(FCaret);
    SetCaretPos(p.X, p.Y);
}

void TCustomEdit::InvalidateRows(int fromRow, int toRow)
{
    if (!HandleAllocated())
        return;
    if (!FMultiLine) {
        InvalidateRect(FHandle, nullptr, FALSE);
        return;
    }
    TRect c = ClientRect(), f = FormattingRect();
    // Both rows are included, and INT32_MAX as the last means down to the window's bottom. It is
    // tested before the multiplication, which would overflow. The part outside the client area is
    // cut off.
    const int top = f.Top + (fromRow - FTopRow) * LineHeight();
    const int bottom = toRow == INT32_MAX ? c.Bottom : f.Top + (toRow - FTopRow + 1) * LineHeight();
    TRect r = Rect(c.Left, std::max(top, c.Top), c.Right, std::min(bottom, c.Bottom));
    if (!r.IsEmpty())
        InvalidateRect(FHandle, &r, FALSE);
}

bool TCustomEdit::ShowsNothing()
{
    // The window's own visibility (its and its ancestors' WS_VISIBLE) stands for the controls' here: a memo
    // that takes a line at a time asks this for each line.
    return !HandleAllocated() || WindowShowsNothing(FHandle);
}

void TCustomEdit::LayOutChangedLines(int First, int OldCount, int NewCount)
{
    // FLines already holds the new text while FWraps still describes the old lines. The entries of
    // the old lines are exchanged for empty ones first, so that line numbers match again before
    // WrapLine writes to them.
    FWraps.erase(FWraps.begin() + First, FWraps.begin() + First + OldCount);
    FWraps.insert(FWraps.begin() + First, size_t(NewCount), {});
    if (FWordWrap)
        for (int l = First; l < First + NewCount; ++l)
            WrapLine(l);
    // The rows of the lines before stay; the first rows from the change on are counted again.
    FFirstRow.resize(FLines.size() + 1);
    // FFirstRow[First] depends on the lines before it alone and is still right, so the count can
    // go on from there. For lines appended at the end it is the old total.
    for (size_t l = size_t(First); l < FLines.size(); ++l)
        FFirstRow[l + 1] = FFirstRow[l] + 1 + int(FWraps[l].size());
    // The widest line is measured again over all lines only when it was changed and nothing new is as wide.
    if (!FWordWrap && FWidest >= 0) {
        const bool lost = FWidestLine >= First && FWidestLine < First + OldCount;
        if (FWidestLine >= First + OldCount)
            FWidestLine += NewCount - OldCount;
        int widest = -1, widestLine = 0;
        for (int l = First; l < First + NewCount; ++l)
            if (const int w = TextWidth(FLines[size_t(l)], 0, FLines[size_t(l)].size()); w > widest) {
                widest = w;
                widestLine = l;
            }
        // A new line at least as wide takes over at once, even if the old widest line was among
        // those replaced.
        if (widest >= FWidest) {
            FWidest = widest;
            FWidestLine = widestLine;
        } else if (lost) {
            FWidest = -1;
        }
    }
}

void TCustomEdit::TextChangedByEditor(int First, int OldCount, int NewCount)
{
    // The step after each change of the text: it renews the layout, repaints what changed, and
    // then sets scrolling and caret. First, OldCount and NewCount name the lines exchanged;
    // AllLines stands for a change without such bounds.
    if (!FMultiLine) {
        if (HandleAllocated()) {
            ScrollCaretIntoView();
            InvalidateRect(FHandle, nullptr, FALSE);
            UpdateCaret();
        }
        return;
    }
    InvalidateJoinedText();
    if (ShowsNothing()) {
        // A memo of which nothing can be seen lays out nothing and paints nothing until it shows.
        FLayoutValid = false;
        FWidest = -1;
        return;
    }
    const int oldRows = FLayoutValid ? FFirstRow.back() : -1;
    const int oldLines = int(FWraps.size());
    // Only the changed lines are laid out if the old layout was valid, had the same width and its
    // line count agrees with the change. If one of these fails, the arrays could not be patched in
    // place, and the whole text is laid out again.
    if (OldCount >= 0 && FLayoutValid && First >= 0 && First + OldCount <= oldLines &&
        oldLines - OldCount + NewCount == int(FLines.size()) && FFirstRow.size() == size_t(oldLines) + 1 &&
        (!FWordWrap || FLayoutWidth == FormattingRect().Width())) {
        LayOutChangedLines(First, OldCount, NewCount);
    } else {
        FWidest = -1;
        FLayoutValid = false;
        EnsureLayout();
        OldCount = NewCount = AllLines;
    }
    const int line = std::clamp(First, 0, int(FLines.size()) - 1);
    const int firstRow = FFirstRow[size_t(line)];
    // If the numbers of lines and rows stayed the same, the rows below did not move and the
    // changed lines alone are repainted. Otherwise all from the first changed row down is.
    if (OldCount >= 0 && OldCount == NewCount && oldRows == RowCount()) {
        if (NewCount > 0)
            InvalidateRows(firstRow, FFirstRow[size_t(First + NewCount)] - 1);
    } else {
        InvalidateRows(firstRow, INT32_MAX);
    }
    ScrollCaretIntoView();
    UpdateScrollState();
    UpdateCaret();
}

// ---- painting ----

void TCustomEdit::Paint(HDC DC)
{
    // Text changed while the memo was hidden has no layout yet; the rows are needed before
    // anything below can be painted.
    if (FMultiLine && !FLayoutValid) {
        EnsureLayout();
        UpdateScrollState();
    }
    TRect client = ClientRect();
    const bool enabled = Enabled();
    const UINT colorMsg = (FReadOnly || !enabled) ? CN_CTLCOLORSTATIC : CN_CTLCOLOREDIT;
    SetTextColor(DC, ColorToRGB(enabled ? Font()->Color() : clGrayText));
    SetBkColor(DC, ColorToRGB(FColor));
    SetBkMode(DC, OPAQUE);
    // The colour message lets a handler set the DC's text colour and return a brush, so the colour
    // is read back afterwards and used for the unselected runs.
    HBRUSH brush = HBRUSH(Perform(colorMsg, WPARAM(DC), LPARAM(FHandle)));
    const COLORREF textColor = GetTextColor(DC);
    FillCtlColorBrush(DC, client, brush, FColor);
    TRect f = FormattingRect();
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, f.Left, f.Top, f.Right, f.Bottom);
    SelectObject(DC, Font()->Handle());
    SetBkMode(DC, TRANSPARENT);
    TRect clip;
    GetClipBox(DC, &clip);
    const bool showSel = HasSelection() && (Focused() || !FHideSelection);
    const TEditPos selA = SelFirst(), selB = SelLast();
    const int lh = LineHeight();
    const int top = FMultiLine ? FTopRow : 0;
    const int rows = RowCount();
    const TOwnedGdiHandle highlight(showSel ? CreateSolidBrush(ColorToRGB(clHighlight)) : 0);
    for (int row = top; row < rows; ++row) {
        const int y = f.Top + (row - top) * lh;
        if (y >= f.Bottom || y >= clip.Bottom)
            break;
        // Rows outside the area to be painted are passed over without measuring, and the break
        // above ends the loop below it.
        if (y + lh <= clip.Top)
            continue;
        int line = 0;
        size_t start = 0, end = 0;
        RowRange(row, line, start, end);
        const std::string& s = LineRef(line);
        size_t i = FMultiLine ? start : FFirstByte;
        int x = RowOriginX(row, start, end);
        // Skip what lies left of the formatting rectangle.
        while (i < end) {
            size_t probe = i;
            const int w = UnitWidth(s, probe);
            if (x + w > clip.Left)
                break;
            x += w;
            i = probe;
        }
        // Runs of equal selection state up to the right edge.
        while (i < end && x < clip.Right) {
            const bool selected =
                showSel && TEditPos{line, i} >= selA && TEditPos{line, i} < selB;
            size_t j = i;
            int w = 0;
            // The run ends where the selection state changes or the right edge is reached, so the
            // unseen rest of a long line is not measured. Its first unit has the state just
            // computed, so each run takes at least one unit and the loop moves on.
            while (j < end && x + w < clip.Right) {
                const bool sel = showSel && TEditPos{line, j} >= selA && TEditPos{line, j} < selB;
                if (sel != selected)
                    break;
                w += UnitWidth(s, j);
            }
            const std::string run = DisplayText(std::string_view(s).substr(i, j - i));
            if (selected) {
                TRect r = Rect(x, y, x + w, y + lh);
                FillRect(DC, &r, highlight);
                SetTextColor(DC, ColorToRGB(clHighlightText));
            } else
                SetTextColor(DC, textColor);
            TextOut(DC, x, y, run);
            x += w;
            i = j;
        }
        // A selected line break shows as a narrow block after the row's text.
        if (showSel && FMultiLine && end == s.size() && line < LineCount() - 1 && TEditPos{line, end} >= selA &&
            TEditPos{line, end} < selB && x < clip.Right) {
            TRect r = Rect(x, y, x + 4, y + lh);
            FillRect(DC, &r, highlight);
        }
    }
    RestoreDC(DC, saved);
}

// ---- scrolling ----

void TCustomEdit::ScrollBy(int bar, int code, int pos)
{
    if (!FMultiLine)
        return;
    if (bar == SB_VERT) {
        const int vis = std::max(VisibleRows(), 1);
        int top = FTopRow;
        switch (code) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= vis; break;
        case SB_PAGEDOWN: top += vis; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = pos; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = RowCount() - 1; break;
        default: return;
        }
        // The last row may be scrolled up to the top of the window, so the limit is the row count
        // less one, not less a page.
        top = std::clamp(top, 0, std::max(RowCount() - 1, 0));
        if (top == FTopRow)
            return;
        FTopRow = top;
    } else {
        if (FWordWrap)
            return;
        const int page = std::max(FormattingRect().Width(), 1), line = std::max(LineHeight() / 2, 1);
        int h = FHScroll;
        switch (code) {
        case SB_LINELEFT: h -= line; break;
        case SB_LINERIGHT: h += line; break;
        case SB_PAGELEFT: h -= page; break;
        case SB_PAGERIGHT: h += page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: h = pos; break;
        case SB_LEFT: h = 0; break;
        case SB_RIGHT: h = INT32_MAX; break;
        default: return;
        }
        // Called before the clamp because it measures FWidest if that is unknown. SB_RIGHT asks
        // for INT32_MAX and is brought back to the real limit here.
        UpdateScrollState();
        h = std::clamp(h, 0, std::max(FWidest - page, 0));
        if (h == FHScroll)
            return;
        FHScroll = h;
    }
    Invalidate();
    UpdateScrollState();
    UpdateCaret();
}

// ---- messages ----

void TCustomEdit::SetTextInternal(const std::string& v)
{
    // With a window the text travels as a message, so hooks can see it; without one the same
    // handler is called directly. Both pass a C string, so the text ends at its first NUL.
    if (HandleAllocated()) {
        SendMessage(FHandle, WM_SETTEXT, 0, LPARAM(v.c_str()));
        return;
    }
    TMessage m;
    m.Msg = WM_SETTEXT;
    m.LParam = LPARAM(v.c_str());
    DefaultHandler(m);
}

void TCustomEdit::CMFontChanged(TMessage& Message)
{
    FontMetrics();
    TWinControl::CMFontChanged(Message);
}

void TCustomEdit::CMEnabledChanged(TMessage& Message)
{
    TWinControl::CMEnabledChanged(Message);
    Invalidate();
}

void TCustomEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT:
        // The editor paints itself (DefaultHandler); windowless children have no place in it.
        DefaultHandler(Message);
        return;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // DLGC_WANTALLKEYS makes a dialog leave Enter to the memo instead of pressing its default
        // button. A single-line editor does not ask for it.
        if (FMultiLine && FWantReturns)
            code |= DLGC_WANTALLKEYS;
        if (FMultiLine && FWantTabs)
            code |= DLGC_WANTTAB;
        Message.Result = code;
        return;
    }
    default: TWinControl::Dispatch(Message);
    }
}

// The editor's own procedure: what a hook or an override that does not call the inherited handling
// withholds never happens.
void TCustomEdit::DefaultHandler(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETTEXT: return WMSetText(Message);
    case WM_GETTEXT: return WMGetText(Message);
    case WM_GETTEXTLENGTH: Message.Result = LRESULT(Text().size()); return;
    case WM_SETFONT: return WMSetFont(Message);
    case WM_PAINT: return PaintMessage(Message, [this](HDC dc) { Paint(dc); });
    case WM_SIZE: return WMSize(Message);
    case WM_SHOWWINDOW: return WMShowWindow(Message);
    case WM_SETFOCUS: return ShowCaretOnFocus(Message);
    case WM_KILLFOCUS: return HideCaretOnFocusLoss(Message);
    case WM_CHAR: return WMChar(Message);
    case WM_KEYDOWN: return WMKeyDown(Message);
    case WM_LBUTTONDOWN: return WMLButtonDown(Message);
    case WM_LBUTTONDBLCLK: return WMLButtonDblClk(Message);
    case WM_MOUSEMOVE: return WMMouseMove(Message);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: return EndMouseSelection(Message);
    case WM_MBUTTONDOWN: return WMMButtonDown(Message);
    case WM_MOUSEWHEEL: return WMMouseWheel(Message);
    case WM_VSCROLL:
    case WM_HSCROLL: return WMScroll(Message);
    case WM_COPY: return WMCopy(Message);
    case WM_CUT: return WMCut(Message);
    case WM_PASTE: return WMPaste(Message);
    case WM_CLEAR: return WMClear(Message);
    case WM_UNDO:
    case EM_UNDO: return WMUndo(Message);
    case EM_CANUNDO: Message.Result = FUndo.Valid ? TRUE : FALSE; return;
    case EM_EMPTYUNDOBUFFER: return ClearUndo();
    case EM_GETSEL: return EMGetSel(Message);
    case EM_SETSEL: return EMSetSel(Message);
    case EM_REPLACESEL: return EMReplaceSel(Message);
    case EM_GETRECT: return EMGetRect(Message);
    case EM_SETRECT:
    case EM_SETRECTNP: return EMSetRect(Message);
    case EM_SETMARGINS: return EMSetMargins(Message);
    case EM_GETMARGINS: Message.Result = MAKELRESULT(FLeftMargin, FRightMargin); return;
    case EM_SCROLLCARET: return ScrollCaretIntoView();
    case EM_GETMODIFY: Message.Result = FModified ? TRUE : FALSE; return;
    case EM_SETMODIFY: FModified = Message.WParam != 0; return;
    // Counts rows as laid out, so one long wrapped line can answer several.
    case EM_GETLINECOUNT: Message.Result = FMultiLine ? RowCount() : 1; return;
    case EM_LIMITTEXT: return SetMaxLength(int(Message.WParam));
    case EM_SETPASSWORDCHAR: return SetPasswordChar(char32_t(Message.WParam));
    case EM_SETREADONLY: return EMSetReadOnly(Message);
    case EM_GETFIRSTVISIBLELINE: return EMGetFirstVisibleLine(Message);
    case EM_POSFROMCHAR: return EMPosFromChar(Message);
    case EM_CHARFROMPOS: return EMCharFromPos(Message);
    default: TWinControl::DefaultHandler(Message);
    }
}

// Sends to the window, so a hook or the control's WindowProc sees the message (Perform without one).
LRESULT TCustomEdit::SendToSelf(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    return HandleAllocated() ? SendMessage(FHandle, Msg, WParam, LParam) : Perform(Msg, WParam, LParam);
}

void TCustomEdit::WMSetText(TMessage& Message)
{
    const char* t = reinterpret_cast<const char*>(Message.LParam);
    std::string v = t ? t : "";
    Message.Result = TRUE;
    // Setting the same text is no change: caret, undo step and FModified stay and no event fires.
    if (v == Text())
        return;
    if (FMultiLine) {
        FLines.clear();
        for (std::string_view part : SplitLines(v))
            FLines.emplace_back(part);
        InvalidateJoinedText();
    } else
        FText = std::move(v);
    // Positions and scrolling are reset before the layout step, which brings the caret into view
    // and needs one that fits the new text.
    FCaret = FAnchor = TEditPos{};
    FFirstByte = 0;
    FTopRow = 0;
    FHScroll = 0;
    FModified = false;
    ClearUndo();
    FLayoutValid = false;
    TextChangedByEditor(0, AllLines, AllLines);
    Change();
}

void TCustomEdit::WMGetText(TMessage& Message)
{
    if (Message.LParam)
        *reinterpret_cast<std::string*>(Message.LParam) = Text();
    Message.Result = LRESULT(Text().size());
}

void TCustomEdit::WMSetFont(TMessage& Message)
{
    FontMetrics();
    TextChangedByEditor(0, AllLines, AllLines);
    Message.Result = 0;
}

void TCustomEdit::WMSize(TMessage& Message)
{
    // A new size changes the wrap width. The work is put off while the editor is hidden, and
    // WMShowWindow takes care of it later.
    FLayoutValid = false;
    TWinControl::DefaultHandler(Message);
    if (HandleAllocated() && Showing()) {
        ScrollCaretIntoView();
        UpdateScrollState();
        UpdateCaret();
        Invalidate();
    }
}

void TCustomEdit::WMShowWindow(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    if (Message.WParam) {
        // A memo shown after changes made while hidden lays out and paints now.
        FLayoutValid = false;
        Invalidate();
        UpdateScrollState();
    }
}

void TCustomEdit::ShowCaretOnFocus(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    CreateCaret(FHandle, 0, 1, LineHeight());
    FHasCaret = true;
    UpdateCaret();
    ShowCaret(FHandle);
    // Everything is selected when the focus comes by keyboard; after a click the caret has to go
    // where the user pointed, which FMouseFocus signals.
    if (FAutoSelect && !FMouseFocus && !FMultiLine)
        SelectAll();
    else if (HasSelection())
        Invalidate();
}

void TCustomEdit::HideCaretOnFocusLoss(TMessage& Message)
{
    TWinControl::DefaultHandler(Message);
    if (FHasCaret) {
        FHasCaret = false;
        // The window taking the focus may already have made its own caret, so this one is
        // destroyed just if it still belongs to this editor.
        if (GetCaretWindow() == FHandle)
            DestroyCaret();
    }
    FSelecting = false;
    if (HasSelection() && FHideSelection)
        Invalidate();
}

void TCustomEdit::WMChar(TMessage& Message)
{
    const char32_t c = char32_t(Message.WParam);
    // Ctrl with a letter arrives as the letter's number in the alphabet: Ctrl+A as 1, Ctrl+C as 3,
    // Ctrl+Z as 26. The clipboard and undo keys go through messages, so a hook can hold them back.
    switch (c) {
    case 1: SelectAll(); return;
    case 3: SendToSelf(WM_COPY, 0, 0); return;
    case 22: SendToSelf(WM_PASTE, 0, 0); return;
    case 24: SendToSelf(WM_CUT, 0, 0); return;
    case 26: SendToSelf(WM_UNDO, 0, 0); return;
    case 8: DeleteSelectionOr(false, false); return;
    case 13:
        // Without FWantReturns the key is dropped and not inserted as a character.
        if (FMultiLine && FWantReturns)
            InsertUserText("\r\n");
        return;
    case 9:
        if (FMultiLine && FWantTabs)
            InsertUserText("\t");
        return;
    default: break;
    }
    if (c < 32 || c == 127)
        return;
    InsertUserText(Utf8Encode(c));
}

void TCustomEdit::WMKeyDown(TMessage& Message)
{
    const TShiftState shift = ShiftAndCtrlState();
    switch (WORD(Message.WParam)) {
    case VK_DELETE:
        // Shift+Delete cuts; otherwise the selection goes or, without one, the next character, and
        // with Ctrl the text up to the next word.
        if (shift & ssShift)
            SendToSelf(WM_CUT, 0, 0);
        else
            DeleteSelectionOr(true, (shift & ssCtrl) != 0);
        return;
    case VK_INSERT:
        if (shift & ssCtrl)
            SendToSelf(WM_COPY, 0, 0);
        else if (shift & ssShift)
            SendToSelf(WM_PASTE, 0, 0);
        return;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT: KeyNavigate(WORD(Message.WParam), shift); return;
    default: break;
    }
    TWinControl::DefaultHandler(Message);
}

// A click that focuses the editor does not select all of it (AutoSelect is for focus by keyboard).
bool TCustomEdit::FocusByMouse()
{
    // FMouseFocus is up while FocusOnClick runs, because ShowCaretOnFocus is reached from inside
    // it and reads the flag.
    FMouseFocus = true;
    if (!FocusOnClick())
        return false;
    FMouseFocus = false;
    return true;
}

void TCustomEdit::WMLButtonDown(TMessage& Message)
{
    if (!FocusByMouse())
        return;
    TEditPos p = PointToPos(LParamToPoint(Message.LParam));
    // A click with Shift keeps the anchor and extends the selection to the pointer; moving with
    // the button held does the same in WMMouseMove.
    SetSelection((Message.WParam & MK_SHIFT) ? FAnchor : p, p);
    FSelecting = true;
}

void TCustomEdit::WMLButtonDblClk(TMessage& Message)
{
    TEditPos a, b;
    // nearest is false so that the character under the pointer decides. The nearer boundary could
    // lie in the next word when the right half of a last letter is hit.
    WordAt(PointToPos(LParamToPoint(Message.LParam), false), a, b);
    SetSelection(a, b);
    FSelecting = false;
}

void TCustomEdit::WMMouseMove(TMessage& Message)
{
    if (FSelecting && (Message.WParam & MK_LBUTTON))
        SetSelection(FAnchor, PointToPos(LParamToPoint(Message.LParam)));
    TWinControl::DefaultHandler(Message);
}

void TCustomEdit::EndMouseSelection(TMessage& Message)
{
    FSelecting = false;
    TWinControl::DefaultHandler(Message);
}

// A middle click places the caret and pastes the PRIMARY selection there.
void TCustomEdit::WMMButtonDown(TMessage& Message)
{
    if (!FocusByMouse())
        return;
    TEditPos p = PointToPos(LParamToPoint(Message.LParam));
    // Collapsing the selection does not write to PRIMARY, so the text selected a moment ago, also
    // in this editor, is still there for the paste.
    SetSelection(p, p);
    SendToSelf(WM_PASTE, 1, 0);
}

void TCustomEdit::WMMouseWheel(TMessage& Message)
{
    if (FMultiLine) {
        const int notches = GET_WHEEL_DELTA_WPARAM(Message.WParam) / WHEEL_DELTA;
        // One notch scrolls three rows, and a positive delta scrolls up: two notches from row 10
        // give row 4.
        const int top = std::clamp(FTopRow - 3 * notches, 0, std::max(RowCount() - 1, 0));
        if (top != FTopRow)
            ScrollBy(SB_VERT, SB_THUMBPOSITION, top);
        Message.Result = 1;
        return;
    }
    TWinControl::DefaultHandler(Message);
}

void TCustomEdit::WMScroll(TMessage& Message)
{
    // The position is taken from all bits above the low word, not cut to 16, so it can exceed
    // 65535 where WParam is wide enough.
    ScrollBy(Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(Message.WParam), int(Message.WParam >> 16));
}

void TCustomEdit::WMCopy(TMessage&)
{
    if (HasSelection() && !FPasswordChar)
        SetClipboardText(SelText());
}

void TCustomEdit::WMCut(TMessage&)
{
    if (HasSelection() && !FPasswordChar && !FReadOnly) {
        SetClipboardText(SelText());
        ClearSelection();
    }
}

// wParam 1: the PRIMARY selection (a middle click) in place of the clipboard.
void TCustomEdit::WMPaste(TMessage& Message)
{
    if (!FReadOnly)
        InsertUserText(Message.WParam == 1 ? GetPrimarySelectionText() : GetClipboardText());
}

void TCustomEdit::WMClear(TMessage&)
{
    if (!FReadOnly)
        ClearSelection();
}

void TCustomEdit::WMUndo(TMessage& Message)
{
    Message.Result = FUndo.Valid ? TRUE : FALSE;
    Undo();
}

void TCustomEdit::EMGetSel(TMessage& Message)
{
    const int a = SelStart(), b = a + SelLength();
    if (Message.WParam)
        *reinterpret_cast<DWORD*>(Message.WParam) = DWORD(a);
    if (Message.LParam)
        *reinterpret_cast<DWORD*>(Message.LParam) = DWORD(b);
    // The packed result holds 16 bits for each end, so larger values are cut to 0xFFFF; the full
    // ones are written through the pointers.
    Message.Result = MAKELRESULT(std::min(a, 0xFFFF), std::min(b, 0xFFFF));
}

void TCustomEdit::EMSetSel(TMessage& Message)
{
    const int a = int(intptr_t(Message.WParam)), b = int(Message.LParam);
    // A negative start removes the selection and leaves the caret in place. A negative end means
    // the end of the text, so 0 and -1 select everything.
    if (a < 0) {
        SetSelection(FCaret, FCaret);
        return;
    }
    SetSelection(PosOfIndex(a), b < 0 ? EndPos() : PosOfIndex(b));
}

void TCustomEdit::EMReplaceSel(TMessage& Message)
{
    const char* t = reinterpret_cast<const char*>(Message.LParam);
    TEditPos end = Replace(SelFirst(), SelLast(), t ? t : "", Message.WParam != 0);
    // Without an undo record the older step is dropped, as its position no longer fits the text.
    // Neither FReadOnly nor FMaxLength is applied to this message.
    if (!Message.WParam)
        ClearUndo();
    SetSelection(end, end);
    AfterUserChange();
}

void TCustomEdit::EMGetRect(TMessage& Message)
{
    if (Message.LParam)
        *reinterpret_cast<TRect*>(Message.LParam) = FormattingRect();
}

// EM_SETRECTNP sets the same rectangle without repainting.
void TCustomEdit::EMSetRect(TMessage& Message)
{
    // A null LParam returns to the rectangle made from client area and margins. Either way the
    // wrap width may differ, so the layout is void.
    if (Message.LParam) {
        FFmtRect = *reinterpret_cast<const TRect*>(Message.LParam);
        FFmtRectSet = true;
    } else
        FFmtRectSet = false;
    FLayoutValid = false;
    ScrollCaretIntoView();
    UpdateCaret();
    if (Message.Msg == EM_SETRECT)
        Invalidate();
}

void TCustomEdit::EMSetMargins(TMessage& Message)
{
    // The left margin is in the low word and the right one in the high word; the flags in WParam
    // say which of them is to change.
    if (Message.WParam & EC_LEFTMARGIN)
        FLeftMargin = LOWORD(uintptr_t(Message.LParam));
    if (Message.WParam & EC_RIGHTMARGIN)
        FRightMargin = HIWORD(uintptr_t(Message.LParam));
    FLayoutValid = false;
    UpdateCaret();
    Invalidate();
}

void TCustomEdit::EMSetReadOnly(TMessage& Message)
{
    SetReadOnly(Message.WParam != 0);
    Message.Result = TRUE;
}

void TCustomEdit::EMGetFirstVisibleLine(TMessage& Message)
{
    // A memo answers with its top row, a single line with the index of its first visible
    // character.
    Message.Result = FMultiLine ? FTopRow : CodePointIndex(TEditPos{0, FFirstByte});
}

void TCustomEdit::EMPosFromChar(TMessage& Message)
{
    TPoint p = PosToPoint(PosOfIndex(int(Message.WParam)));
    Message.Result = MAKELRESULT(p.X, p.Y);
}

void TCustomEdit::EMCharFromPos(TMessage& Message)
{
    TEditPos p = PointToPos(LParamToPoint(Message.LParam));
    // The low word is the index in the whole text, the high word the line, not the wrapped row.
    Message.Result = MAKELRESULT(CodePointIndex(p), p.Line);
}

// ---- TLabelEditor ----

TLabelEditor::TLabelEditor(TComponent* AOwner, std::function<void(bool)> End)
    : TCustomEdit(AOwner), FEnd(std::move(End))
{
    FTabStop = false;
    SetAutoSelect(false);
}

void TLabelEditor::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_KEYDOWN:
        if (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) {
            // Enter reports true and Esc false. Nothing of the editor is used after FEnd returns,
            // so keep the return directly behind it.
            FEnd(Message.WParam == VK_RETURN);
            return;
        }
        break;
    case WM_CHAR:
        // The character that follows Enter or Esc is swallowed here, as the key was already
        // handled in WM_KEYDOWN.
        if (Message.WParam == 13 || Message.WParam == 27)
            return;
        break;
    case WM_KILLFOCUS:
        TCustomEdit::Dispatch(Message);
        // Leaving the editor counts as accepting. An editor hidden already, for instance by the
        // ending of the edit, does not report a second time.
        if (Visible())
            FEnd(true);
        return;
    default: break;
    }
    TCustomEdit::Dispatch(Message);
}

// ---- TCustomMemo ----

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner)
{
    FMultiLine = true;
    FWordWrap = true;
    FWantReturns = true;
    FWidth = 185;
    FHeight = 89;
    FLinesObj = std::make_unique<TMemoStrings>(this);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& Params)
{
    TCustomEdit::CreateParams(Params);
    Params.Style |= ES_MULTILINE;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    // With word wrap nothing extends past the width, so a horizontal bar is left out even if
    // ssBoth asks for it.
    if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap)
        Params.Style |= WS_HSCROLL;
}

TStrings* TCustomMemo::Lines() const { return FLinesObj.get(); }

void TCustomMemo::SetLines(TStrings* v) { FLinesObj->Assign(v); }

void TCustomMemo::SetWordWrap(bool v)
{
    if (v == FWordWrap)
        return;
    FWordWrap = v;
    FHScroll = 0;
    FLayoutValid = false;
    // CreateParams makes the horizontal bar depend on FWordWrap, so an existing window has to be
    // made again.
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle v) { SetCreationValue(FScrollBars, v); }

const std::string& TCustomMemo::Text() const
{
    // In a memo FLines is the real text and FText a joined copy, built when it is asked for. Each
    // change of the lines has to call InvalidateJoinedText, or this would return old text. The
    // reference shows the new content after the next rebuild, so copy it to keep it.
    if (!FJoinedValid) {
        std::string& joined = const_cast<std::string&>(FText);
        joined.clear();
        size_t total = 0;
        for (const std::string& l : FLines)
            total += l.size() + 2;
        joined.reserve(total);
        for (size_t i = 0; i < FLines.size(); ++i) {
            if (i)
                joined += "\r\n";
            joined += FLines[i];
        }
        FJoinedValid = true;
    }
    return FText;
}

TPoint TCustomMemo::CaretPos()
{
    TEditPos c = TEditPos{};
    DWORD a = 0;
    // EM_GETSEL gives the lower end first, so with a selection this is its start. X is a column in
    // code points and Y a line, not a wrapped row.
    Perform(EM_GETSEL, WPARAM(&a), 0);
    c = PosOfIndex(int(a));
    return TPoint{Utf8Length(std::string_view(LineRef(c.Line)).substr(0, c.Byte)), c.Line};
}

// ---- TMemoStrings ----

std::string TMemoStrings::Get(int Index) const
{
    Check(Index, false);
    return FMemo->FLines[size_t(Index)];
}

int TMemoStrings::GetCount() const
{
    const auto& lines = FMemo->FLines;
    // An empty last line is not counted, as it just marks that the text ends with a break. The
    // lines "a" and "" count as 1, and an empty memo with its single empty line as 0. FLines must
    // hold at least one line for back().
    return int(lines.size()) - (lines.back().empty() ? 1 : 0);
}

int TMemoStrings::Add(const std::string& S)
{
    // Appending takes constant time: the last (empty) line takes the text and a new empty line follows.
    auto& lines = FMemo->FLines;
    const int index = GetCount();
    const int last = int(lines.size()) - 1;
    // With "a" and "" in the memo, adding "b" fills the empty line and gives "a", "b", "". If the
    // text does not end with a break, "b" gets a line of its own. The two cases report different
    // old counts: one line replaced, or none.
    const bool intoLast = lines.back().empty();
    if (intoLast)
        lines.back() = OneLine(S);
    else
        lines.push_back(OneLine(S));
    lines.emplace_back();
    FMemo->ClearUndo();
    if (intoLast)
        FMemo->TextChangedByEditor(last, 1, 2);
    else
        FMemo->TextChangedByEditor(last + 1, 0, 2);
    FMemo->Change();
    return index;
}

void TMemoStrings::Insert(int Index, const std::string& S)
{
    Check(Index, true);
    if (Index == GetCount()) {
        Add(S);
        return;
    }
    auto& lines = FMemo->FLines;
    lines.insert(lines.begin() + Index, OneLine(S));
    // Caret and anchor at or below the new line move down with their text.
    for (TEditPos* p : {&FMemo->FCaret, &FMemo->FAnchor})
        if (p->Line >= Index)
            ++p->Line;
    // The undo step holds line positions from before the insertion, so it is dropped.
    FMemo->ClearUndo();
    FMemo->TextChangedByEditor(Index, 0, 1);
    FMemo->Change();
}

void TMemoStrings::Delete(int Index)
{
    Check(Index, false);
    auto& lines = FMemo->FLines;
    lines.erase(lines.begin() + Index);
    // The text keeps one line: the only line deleted leaves an empty one in its place.
    const bool replaced = lines.empty();
    if (replaced)
        lines.emplace_back();
    for (TEditPos* p : {&FMemo->FCaret, &FMemo->FAnchor}) {
        // An end below the deleted line moves up with its text; one in the line goes to the start
        // of what takes its place. The two limits after that cover a deleted last line.
        if (p->Line > Index)
            --p->Line;
        else if (p->Line == Index)
            p->Byte = 0;
        p->Line = std::min(p->Line, int(lines.size()) - 1);
        p->Byte = std::min(p->Byte, lines[size_t(p->Line)].size());
    }
    FMemo->ClearUndo();
    // Deleting the only line puts an empty one in its place, so one new line is reported;
    // otherwise none is.
    FMemo->TextChangedByEditor(Index, 1, replaced ? 1 : 0);
    FMemo->Change();
}

void TMemoStrings::Put(int Index, const std::string& S)
{
    Check(Index, false);
    auto& lines = FMemo->FLines;
    lines[size_t(Index)] = OneLine(S);
    for (TEditPos* p : {&FMemo->FCaret, &FMemo->FAnchor})
        if (p->Line == Index)
            p->Byte = std::min(p->Byte, lines[size_t(Index)].size());
    FMemo->ClearUndo();
    FMemo->TextChangedByEditor(Index, 1, 1);
    FMemo->Change();
}
