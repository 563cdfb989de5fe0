// The standard controls of the class library's "standard" page: TButton, TCustomLabel/TLabel and
// TCustomCheckBox/TCheckBox (the editors, the list box and the combo box follow in their own headers).
#pragma once

#include <compare>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Forms.h"

class TButtonControl : public TCustomControl {
    DECLARE_CLASS(TButtonControl, TCustomControl)
public:
    explicit TButtonControl(TComponent* AOwner);
    // The control is painted whole: its background is never erased, and a change of the focus (after
    // FocusLost when it goes), of the caption or of Enabled repaints it.
    void Dispatch(TMessage& Message) override;

protected:
    // The focus went: a press in progress is dropped.
    virtual void FocusLost() {}
};

class TButton : public TButtonControl {
    DECLARE_CLASS(TButton, TButtonControl)
public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    // True while Enter clicks this button (the focused button, or the default one when no button is focused).
    bool IsActive() const { return FActive; }
    // Runs OnClick whatever Enabled says, and writes ModalResult to the form.
    void Click() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void FocusLost() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void CMDialogKey(TMessage& Message) override;
    void CMDialogChar(TMessage& Message) override;
    void CMFocusChanged(TMessage& Message) override;
    void SetDown(bool v);

private:
    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
    bool FActive = false;
    bool FDown = false;
    bool FSpaceDown = false;
};

// ---- labels ----

// A windowless text: the size follows the text (AutoSize, measured through DoDrawText with DT_CALCRECT,
// never while loading), accelerators focus FocusControl, a disabled text is drawn twice (highlight one
// pixel down and right, then shadow).
class TCustomLabel : public TGraphicControl {
    DECLARE_CLASS(TCustomLabel, TGraphicControl)
public:
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    // A transparent label paints no background (and is not opaque for its parent).
    bool Transparent() const { return !(FControlStyle & csOpaque); }
    void SetTransparent(bool v);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* v);
    void SetAutoSize(bool v) override;

    // Draws (or with DT_CALCRECT measures) the caption into Rect with the canvas's font.
    virtual void DoDrawText(TRect& Rect, UINT Flags);
    // Fits the size to the text when AutoSize is on (not while loading); a right-aligned label keeps its
    // right edge.
    virtual void AdjustBounds();
    void Dispatch(TMessage& Message) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void CMDialogChar(TMessage& Message) override;
    // The flags of the text's alignment and wrapping.
    UINT TextFlags() const;

private:
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
    bool FAdjusting = false;
    // While Loaded runs the inherited steps, fitting waits: FFitting names the first fit they asked for.
    enum TFitting : uint8_t { lfNone, lfWaiting, lfBounds, lfSize };
    TFitting FFitting = lfNone;
};

class TLabel : public TCustomLabel {
    DECLARE_CLASS(TLabel, TCustomLabel)
public:
    using TCustomLabel::TCustomLabel;
};

// ---- check boxes ----

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// A box and a caption. A click or Space toggles it (unchecked, then grayed with AllowGrayed, then checked);
// every change of State, by the user or by code, fires OnClick (not while loading).
class TCustomCheckBox : public TButtonControl {
    DECLARE_CLASS(TCustomCheckBox, TButtonControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner);

    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState v);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool v) { FAllowGrayed = v; }
    // taRightJustify (the default) puts the caption at the right of the box.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    // The user's toggle: the next state in the cycle.
    virtual void Toggle();

protected:
    void Paint() override;
    void FocusLost() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void CMDialogChar(TMessage& Message) override;

private:
    TCheckBoxState FState = cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = taRightJustify;
    bool FPressed = false;
    bool FSpaceDown = false;
};

class TCheckBox : public TCustomCheckBox {
    DECLARE_CLASS(TCheckBox, TCustomCheckBox)
public:
    using TCustomCheckBox::TCustomCheckBox;
};

// Draws text with the control conventions of the standard controls: disabled text twice (highlight at
// +1,+1, then shadow), enabled text once in `color`. Returns DrawText's result.
int DrawControlText(HDC DC, const std::string& Text, TRect& Rect, UINT Flags, bool Enabled, TColor Color);

// ---- editors ----

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A position in an editor's text: a line and a byte offset in it (always on a code-point boundary; a
// byte outside valid UTF-8 is a unit of its own).
struct TEditPos {
    int Line = 0;
    size_t Byte = 0;
    auto operator<=>(const TEditPos&) const = default;
};

class TMemoStrings;

// The editor over UTF-8 text with every count in code points: a single-line edit, or (TCustomMemo) a
// multi-line one. Caret and selection by mouse (drag, double-click word) and keys (Shift+arrows, Home,
// End, Ctrl+arrows by words, each CJK character a word), Ctrl+C/X/V/Z as the characters 3, 24, 22 and 26
// which send WM_COPY, WM_CUT, WM_PASTE and WM_UNDO to the window (so a hook or the control's WindowProc
// can refuse each), a middle click that places the caret and sends WM_PASTE with wParam 1 (the PRIMARY
// selection), a selection that becomes the PRIMARY selection, one undo step per change (a second undo
// redoes), horizontal scrolling by a third of the width, EM_SETRECTNP and EM_SETMARGINS, and painting
// into any DC with the brush CN_CTLCOLOREDIT (CN_CTLCOLORSTATIC when read-only or disabled) answers
// (NULL_BRUSH: transparent, 0: the control's Color). A single-line edit takes pasted text up to its
// first line break and NUL.
class TCustomEdit : public TWinControl {
    DECLARE_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    // ---- properties ----
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase v);
    char32_t PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char32_t v);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    bool Modified() const { return FModified; }
    void SetModified(bool v) { FModified = v; }
    bool CanUndo() const { return FUndo.Valid; }

    // Selection in code points of Text (a line break counts as two).
    int SelStart();
    void SetSelStart(int v);
    int SelLength();
    void SetSelLength(int v);
    std::string SelText();
    void SetSelText(const std::string& v);
    void SelectAll();
    void ClearSelection();
    void Undo();
    void ClearUndo();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void Clear();
    // The number of code points of Text.
    int GetTextLen();

    // The layout as the view stands (for tests and skins): the formatting rectangle, the line height,
    // the first visible code point (single-line) or row (multi-line) and the caret in client coordinates.
    TRect FormattingRect();
    int LineHeight();
    TPoint CaretPoint();

    TNotifyEvent OnChange;

    void Dispatch(TMessage& Message) override;
    // The editor's own procedure (the messages a hook or an override may withhold).
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void SetTextInternal(const std::string& v) override;
    // Runs OnChange (not while loading).
    virtual void Change();
    void CMFontChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;

    // ---- the text model (one line in FText, or FLines in a multi-line editor) ----
    int LineCount() const { return FMultiLine ? int(FLines.size()) : 1; }
    std::string& LineRef(int i) { return FMultiLine ? FLines[size_t(i)] : FText; }
    const std::string& LineRef(int i) const { return FMultiLine ? FLines[size_t(i)] : FText; }
    TEditPos EndPos() const;
    // Replaces the text between a and b (any order) with text (split at line breaks in a multi-line
    // editor); returns the end of the inserted text. Records the undo step when `undoable`.
    TEditPos Replace(TEditPos a, TEditPos b, std::string_view text, bool undoable);
    std::string TextBetween(TEditPos a, TEditPos b) const;
    int CodePointIndex(TEditPos p) const;
    TEditPos PosOfIndex(int index) const;
    // Everything that follows a change of the text but OnChange: layout, scroll state, repaint. Lines
    // [First, First + OldCount) became [First, First + NewCount); the lines before and after are as they
    // were, so only the new ones are wrapped again. OldCount AllLines: every line from First may differ.
    static constexpr int AllLines = -1;
    virtual void TextChangedByEditor(int First, int OldCount, int NewCount);
    // The multi-line editor's joined text is rebuilt on demand.
    void InvalidateJoinedText() { FJoinedValid = false; }

    bool FMultiLine = false;
    bool FWordWrap = false;
    bool FWantReturns = true;
    bool FWantTabs = false;
    std::vector<std::string> FLines{std::string()};
    mutable bool FJoinedValid = true;

private:
    friend class TMemoStrings;
    friend class TCustomMemo;
    struct TUndoStep {
        bool Valid = false;
        TEditPos At;
        std::string Removed, Inserted;
    };
    // ---- editing ----
    void SetSelection(TEditPos anchor, TEditPos caret, bool scroll = true);
    bool HasSelection() const { return FAnchor != FCaret; }
    TEditPos SelFirst() const { return std::min(FAnchor, FCaret); }
    TEditPos SelLast() const { return std::max(FAnchor, FCaret); }
    // Replaces the selection with text typed or pasted by the user (MaxLength and CharCase applied);
    // false when nothing changed.
    bool InsertUserText(std::string text);
    void DeleteSelectionOr(bool forward, bool word);
    TEditPos StepPos(TEditPos p, bool forward) const;
    TEditPos WordPos(TEditPos p, bool forward) const;
    void WordAt(TEditPos p, TEditPos& first, TEditPos& last) const;
    void KeyNavigate(WORD key, TShiftState shift);
    std::string DisplayText(std::string_view s) const;
    void AfterUserChange();
    void UpdatePrimary();

    // ---- the editor's procedure (DefaultHandler), one handler a message ----
    LRESULT SendToSelf(UINT Msg, WPARAM WParam, LPARAM LParam);
    bool FocusByMouse();
    void WMSetText(TMessage& Message);
    void WMGetText(TMessage& Message);
    void WMSetFont(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMShowWindow(TMessage& Message);
    void ShowCaretOnFocus(TMessage& Message);
    void HideCaretOnFocusLoss(TMessage& Message);
    void WMChar(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMLButtonDown(TMessage& Message);
    void WMLButtonDblClk(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void EndMouseSelection(TMessage& Message);
    void WMMButtonDown(TMessage& Message);
    void WMMouseWheel(TMessage& Message);
    void WMScroll(TMessage& Message);
    void WMCopy(TMessage& Message);
    void WMCut(TMessage& Message);
    void WMPaste(TMessage& Message);
    void WMClear(TMessage& Message);
    void WMUndo(TMessage& Message);
    void EMGetSel(TMessage& Message);
    void EMSetSel(TMessage& Message);
    void EMReplaceSel(TMessage& Message);
    void EMGetRect(TMessage& Message);
    void EMSetRect(TMessage& Message);
    void EMSetMargins(TMessage& Message);
    void EMSetReadOnly(TMessage& Message);
    void EMGetFirstVisibleLine(TMessage& Message);
    void EMPosFromChar(TMessage& Message);
    void EMCharFromPos(TMessage& Message);

    // ---- layout and view ----
    void FontMetrics();
    int UnitWidth(std::string_view s, size_t& i);
    int TextWidth(std::string_view s, size_t from, size_t to);
    // Whether the width of s[from, to) exceeds limit (measures no further than the limit).
    bool TextWidthBeyond(std::string_view s, size_t from, size_t to, int limit);
    // The boundary nearest to x (or, with nearest false, the start of the unit under x).
    size_t ByteAtX(std::string_view s, size_t from, size_t to, int x, bool nearest = true);
    void EnsureLayout();
    int RowCount();
    void RowRange(int row, int& line, size_t& start, size_t& end);
    int RowOfPos(TEditPos p);
    void WrapLine(int line);
    // Lays out the lines of a change (see TextChangedByEditor) in a valid layout of the current width.
    void LayOutChangedLines(int First, int OldCount, int NewCount);
    // True when nothing of the editor can show: no window, hidden, or out of sight (WindowShowsNothing).
    bool ShowsNothing();
    int VisibleRows();
    int RowOriginX(int row, size_t start, size_t end);
    TPoint PosToPoint(TEditPos p);
    TEditPos PointToPos(TPoint pt, bool nearest = true);
    void ScrollCaretIntoView();
    void UpdateScrollState();
    void UpdateCaret();
    void InvalidateRows(int fromRow, int toRow);
    void Paint(HDC DC);
    void ScrollBy(int bar, int code, int pos);

    TMemoStrings* FMemoLines = nullptr;
    TEditPos FCaret, FAnchor;
    TUndoStep FUndo;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    char32_t FPasswordChar = 0;
    bool FReadOnly = false;
    bool FAutoSelect = true;
    bool FHideSelection = true;
    bool FModified = false;
    TAlignment FAlignment = taLeftJustify;
    TFormBorderStyle FBorderStyle = bsSingle;
    int FLeftMargin = 1, FRightMargin = 1;
    TRect FFmtRect;
    bool FFmtRectSet = false;
    // View: the first visible byte of the single line, or the top row and horizontal pixel offset.
    size_t FFirstByte = 0;
    int FTopRow = 0;
    int FHScroll = 0;
    // Layout of a multi-line editor: per line the row starts after the first (word wrap), the first row
    // of each line, and the widest line (no wrap).
    std::vector<std::vector<uint32_t>> FWraps;
    std::vector<int> FFirstRow;
    bool FLayoutValid = false;
    int FWidest = -1;
    int FWidestLine = 0;
    // The lines the last Replace changed: [First, First + Old) became [First, First + New).
    struct TLineChange {
        int First = 0, Old = 1, New = 1;
    } FLastChange;
    int FLayoutWidth = -1;
    // Metrics of the font.
    HDC FMeasureDC = 0;
    int FLineHeight = 0;
    int FAdvances[128] = {};
    std::vector<std::pair<uint32_t, int>> FOtherAdvances;   // sorted by key
    // Mouse.
    bool FSelecting = false;
    bool FMouseFocus = false;
    bool FHasCaret = false;
    bool FChanging = false;
};

class TEdit : public TCustomEdit {
    DECLARE_CLASS(TEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
};

// The editor a list or tree view puts over an item's label: Enter commits, Escape cancels and losing the
// focus commits (End is called with true to commit). It takes every key, so Tab and the arrows stay in it.
class TLabelEditor : public TCustomEdit {
    DECLARE_CLASS(TLabelEditor, TCustomEdit)
public:
    TLabelEditor(TComponent* AOwner, std::function<void(bool)> End);
    void Dispatch(TMessage& Message) override;

private:
    std::function<void(bool)> FEnd;
};

// The mask edit: an edit whose EditMask is kept and ignored (masks are not provided).
class TCustomMaskEdit : public TCustomEdit {
    DECLARE_CLASS(TCustomMaskEdit, TCustomEdit)
public:
    using TCustomEdit::TCustomEdit;
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& v) { FEditMask = v; }

private:
    std::string FEditMask;
};

class TMaskEdit : public TCustomMaskEdit {
    DECLARE_CLASS(TMaskEdit, TCustomMaskEdit)
public:
    using TCustomMaskEdit::TCustomMaskEdit;
};

// The multi-line editor. Lines.Add takes constant time however long the text, and a hidden memo does no
// layout and no painting; the scroll state is kept in rows (vertical) and pixels (horizontal).
class TCustomMemo : public TCustomEdit {
    DECLARE_CLASS(TCustomMemo, TCustomEdit)
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;
    TStrings* Lines() const;
    void SetLines(TStrings* v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }
    const std::string& Text() const override;
    // The caret's line and code point in it.
    TPoint CaretPos();

protected:
    void CreateParams(TCreateParams& Params) override;

private:
    std::unique_ptr<TMemoStrings> FLinesObj;
    TScrollStyle FScrollBars = ssNone;
};

class TMemo : public TCustomMemo {
    DECLARE_CLASS(TMemo, TCustomMemo)
public:
    using TCustomMemo::TCustomMemo;
};

// ---- list boxes ----

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };
enum TOwnerDrawStateFlag : uint16_t {
    odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16, odDefault = 32, odComboBoxEdit = 64
};
using TOwnerDrawState = uint16_t;
class TCustomListBox;
using TDrawItemEvent = TMethod<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
class TListBoxStrings;

// A list of strings with objects, one or many selected, in one column or several. Items change through
// LB_ADDSTRING, LB_INSERTSTRING and LB_DELETESTRING sent to the window when it exists (so hooks and the
// WindowProc see every change). ItemIndex and LB_SETCURSEL fire nothing; OnClick follows a change the
// user made. Owner-drawn items get CN_DRAWITEM (DRAWITEMSTRUCT in lParam) with the canvas prepared, then
// OnDrawItem or the text, then the focus rectangle (itemID -1 for an empty list). The background brush
// comes from CN_CTLCOLORLISTBOX. Scroll state: vertical in items (position = TopIndex, page = whole
// rows), a multi-column list horizontal in columns. Typed prefixes search within 500 ms (AutoComplete).
class TCustomListBox : public TWinControl {
    DECLARE_CLASS(TCustomListBox, TWinControl)
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings* Items() const;
    void SetItems(TStrings* v);
    int Count() const { return int(FItems.size()); }
    // -1 for none (also for a value outside -1 ... Count-1); multi-select lists answer the focused item.
    int ItemIndex();
    void SetItemIndex(int v);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool v);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool v) { FExtendedSelect = v; }
    bool Selected(int Index) const;
    void SetSelected(int Index, bool v);
    int SelCount() const;
    bool Sorted() const { return FSorted; }
    void SetSorted(bool v);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int v);
    int Columns() const { return FColumns; }
    void SetColumns(int v);
    // The row height: the font's for lbStandard, ItemHeight for lbOwnerDrawFixed.
    int ItemHeight();
    void SetItemHeight(int v);
    TListBoxStyle Style() const { return FStyle; }
    void SetStyle(TListBoxStyle v);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool v) { FAutoComplete = v; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TCanvas* Canvas() const;
    // The item at a client point; with Existing false a point below the items gives Count.
    int ItemAtPos(TPoint Pos, bool Existing);
    TRect ItemRect(int Index);
    void Clear();
    // Whole rows (and columns) the client shows.
    int RowsPerPage();

    TDrawItemEvent OnDrawItem;

    // Dragged automatically, a press selects as a click does and the drag starts once the pointer moved
    // (a press on a selected item of a multi-selection keeps the selection and drags it).
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    // The list's own procedure (LB_* messages, keys, mouse, painting).
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    virtual void DrawItem(int Index, TRect Rect, TOwnerDrawState State);
    void KeyPress(char32_t& Key) override;
    // Sets the selection as the user does: fires OnClick when it changed.
    void UserSelect(int Index, bool Extend, bool Toggle);
    LRESULT SendToSelf(UINT Msg, WPARAM W, LPARAM L);
    // Runs after every update of the window's scroll state (a scroll by keys, typing, the mouse, a message,
    // or a change of the items or the size); a list that mirrors its scrolling elsewhere follows here.
    virtual void ScrollStateChanged() {}

private:
    friend class TListBoxStrings;
    struct TItem {
        std::string Text;
        uintptr_t Data = 0;
        bool Selected = false;
    };
    void Paint(HDC DC);
    void CNDrawItem(TMessage& Message);
    void ScrollTo(int top);
    void MakeVisible(int index);
    void UpdateScrollState();
    int InsertItem(int index, const std::string& text);
    int FindString(int after, std::string_view prefix) const;
    void SelectionChanged(int index);
    bool ValidIndex(int i) const { return i >= 0 && i < Count(); }

    // ---- the list's procedure (DefaultHandler), one handler a message ----
    void LBAddString(TMessage& Message);
    void LBInsertString(TMessage& Message);
    void LBDeleteString(TMessage& Message);
    void LBResetContent(TMessage& Message);
    void LBSetCurSel(TMessage& Message);
    void LBSetSel(TMessage& Message);
    void LBGetSel(TMessage& Message);
    void LBGetText(TMessage& Message);
    void LBGetTextLen(TMessage& Message);
    void LBSetTopIndex(TMessage& Message);
    void LBFindString(TMessage& Message);
    void LBGetItemRect(TMessage& Message);
    void LBGetItemData(TMessage& Message);
    void LBSetItemData(TMessage& Message);
    void LBSetCaretIndex(TMessage& Message);
    void LBItemFromPoint(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMKeyDown(TMessage& Message);
    void WMLButtonDown(TMessage& Message);
    void WMMouseMove(TMessage& Message);
    void EndTracking(TMessage& Message);
    void WMMouseWheel(TMessage& Message);
    void WMScroll(TMessage& Message);
    void WMSetFont(TMessage& Message);

    std::vector<TItem> FItems;
    // Counts the changes of FItems; the last search's result holds while it stands (typing in a combo
    // looks the same text up on the change and again for its completion).
    uint64_t FItemsVersion = 0;
    struct TLastFind {
        uint64_t Version = ~uint64_t(0);
        int Start = 0;
        std::string Prefix;
        int Found = -1;
    };
    mutable TLastFind FLastFind;
    std::unique_ptr<TListBoxStrings> FStrings;
    mutable std::unique_ptr<TControlCanvas> FCanvas;
    int FItemIndex = -1;      // single selection: the selected item; multi-select: the focused item
    int FAnchor = -1;
    int FTopIndex = 0;
    int FColumns = 0;
    int FItemHeight = 16;
    int FFontHeight = 0;      // the font's line height, measured on first use
    TListBoxStyle FStyle = lbStandard;
    TFormBorderStyle FBorderStyle = bsSingle;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    bool FSorted = false;
    bool FAutoComplete = true;
    std::string FFilter;
    uint32_t FLastKeyMs = 0;
    bool FTracking = false;
};

class TListBox : public TCustomListBox {
    DECLARE_CLASS(TListBox, TCustomListBox)
public:
    using TCustomListBox::TCustomListBox;
};

// ---- combo boxes ----

enum TComboBoxStyle { csDropDown, csDropDownList };
class TComboDropList;
class TComboEdit;

// A combo with a plain drop-down list: a non-activating popup (MA_NOACTIVATE) of DropDownCount rows under
// the combo, above it where the work area ends, holding the capture while open. A press outside or Esc
// closes it, Enter or a click on an item takes that item; Alt+Down and F4 open and close it, Up and Down
// step through the items. A user's choice fires OnSelect, then OnChange; ItemIndex set by code fires
// nothing. csDropDown edits the text in an inner edit.
class TCustomComboBox : public TCustomControl {
    DECLARE_CLASS(TCustomComboBox, TCustomControl)
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* v) { FItems->Assign(v); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle v);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int v) { FDropDownCount = std::max(v, 1); }
    bool DroppedDown() const;
    void SetDroppedDown(bool v);
    // The inner edit of csDropDown (null for csDropDownList).
    TCustomEdit* EditControl() const;
    // The open list (null while closed).
    TCustomListBox* DropList() const;
    const std::string& Text() const override;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

    void Dispatch(TMessage& Message) override;
    void DefaultHandler(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void SetTextInternal(const std::string& v) override;
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();

private:
    friend class TComboDropList;
    friend class TComboEdit;
    void ItemsChanged(TObject* Sender);
    void PlaceEdit();
    // The user chose item i (the list, the arrows): ItemIndex, Text, OnSelect, OnChange.
    void UserChoose(int Index);
    void CloseList(bool Accept);
    bool HandleComboKey(WORD Key, TShiftState Shift);
    TRect ButtonRect();
    std::unique_ptr<TStringList> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    TComboEdit* FEdit = nullptr;
    TComboDropList* FList = nullptr;
    bool FClosing = false;
    std::string FPrefix;
    uint32_t FPrefixMs = 0;
};

class TComboBox : public TCustomComboBox {
    DECLARE_CLASS(TComboBox, TCustomComboBox)
public:
    using TCustomComboBox::TCustomComboBox;
};
