// TbsCustomEdit (the transparent, filtering inner editor with its built-in context menu) and TbsSkinNumEdit
// (numbers only, arrows and wheel as up and down events).
#include <algorithm>

#include "Forms.h"
#include "Menus.h"
#include "SysUtils.h"
#include "bsEditRepaint.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinMenus.h"

namespace {

// The built-in context menu's rows: the resource-string key, the built-in text and the row's command.
enum class TSysCmd { Undo, Separator, Cut, Copy, Paste, Delete, SelectAll };
// A row's position in SysRows is its identity: CreateSysPopupMenu stores it in the menu item's
// Tag, and RunSysMenuCommand uses it as the index back into the table.
struct TSysRow {
    const char* Key;
    const char* Text;
    TSysCmd Cmd;
};
// Positions run from 0 (Undo) to 7 (Select All), so Tag 2 means Cut. A separator needs the text
// "-", by which CreateSysPopupMenu tells it from a command, and an empty key, which skips the
// resource lookup.
constexpr TSysRow SysRows[] = {
    {"EDIT_UNDO", "Undo", TSysCmd::Undo},     {"", "-", TSysCmd::Separator},      {"EDIT_CUT", "Cut", TSysCmd::Cut},
    {"EDIT_COPY", "Copy", TSysCmd::Copy},     {"EDIT_PASTE", "Paste", TSysCmd::Paste},
    {"EDIT_DELETE", "Delete", TSysCmd::Delete}, {"", "-", TSysCmd::Separator},
    {"EDIT_SELECTALL", "Select All", TSysCmd::SelectAll},
};

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// TbsCustomEdit

TbsCustomEdit::TbsCustomEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) { FControlStyle |= csOpaque; }

TbsCustomEdit::~TbsCustomEdit() = default;

// The base fills Params first, and the lines after it adjust what it set. The two border styles go
// so that no native frame is drawn around the text. A password editor stays single-line because
// Windows does not honour ES_PASSWORD together with ES_MULTILINE.
void TbsCustomEdit::CreateParams(TCreateParams& Params)
{
    TCustomMaskEdit::CreateParams(Params);
    Params.Style &= ~WS_BORDER;
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
    // A one-line multi-line editor: its formatting rectangle can be set, and Enter never reaches it.
    Params.Style |= PasswordChar() ? ES_PASSWORD : ES_MULTILINE;
}

// Without a window only the flag is stored. With one, the window is made anew, also when the value
// is the same as before.
void TbsCustomEdit::SetEditTransparent(bool Value)
{
    FEditTransparent = Value;
    RecreateKeepingSelection();
}

// The selection lives in the native window and is lost when that window is recreated, so it is
// read before and put back after: first the start, then the length counted from it.
void TbsCustomEdit::RecreateKeepingSelection()
{
    if (!HandleAllocated())
        return;
    const int start = SelStart(), length = SelLength();
    RecreateWnd();
    SetSelStart(start);
    SetSelLength(length);
}

void TbsCustomEdit::Change()
{
    // The base's Change can run a user handler that frees this edit, so the guard is asked before
    // a member is read again.
    TComponentGuard guard(this);
    TCustomMaskEdit::Change();
    if (guard.Alive() && FEditTransparent)
        RepaintBuffered();
}

// Draws the edit by sending it its own erase and paint messages with a memory DC, then copies the
// result in one step. FStopDraw must be on during the call: WMEraseBkgnd then draws the background
// into that DC and WMPaint goes to the base. With the flag off, the erase would start another
// buffered repaint.
void TbsCustomEdit::BufferedPaintInto(HDC DC, int W, int H)
{
    if (W <= 0 || H <= 0)
        return;
    const HDC mem = CreateCompatibleDC(DC);
    // Locals are destroyed in reverse order, so the selection ends first, then the bitmap handle
    // goes, and the DC is deleted last. GDI cannot delete a bitmap that is still selected into a
    // DC.
    TScopeExit deleteMem([mem] { DeleteDC(mem); });
    // The bitmap has one spare pixel each way: an edit of 100 x 20 gets 101 x 21, of which the
    // BitBlt copies 100 x 20.
    TOwnedGdiHandle bmp(CreateCompatibleBitmap(DC, W + 1, H + 1));
    TObjectSelection selection(mem, bmp);
    SendMessage(Handle(), WM_ERASEBKGND, WPARAM(mem), 0);
    SendMessage(Handle(), WM_PAINT, WPARAM(mem), 0);
    BitBlt(DC, 0, 0, W, H, mem, 0, 0, SRCCOPY);
}

// Repaints at once, outside a paint message. The helper gets the FStopDraw flag, the drawing step
// and the closing step, which counts the repaint and validates the window.
void TbsCustomEdit::RepaintBuffered()
{
    RepaintEditBuffered(
        this, FStopDraw, [this](HDC DC) { BufferedPaintInto(DC, Width(), Height()); },
        [this] { EndBufferedRepaint(); });
}

void TbsCustomEdit::EndBufferedRepaint()
{
    // WMChar compares this counter before and after a key to learn whether the edit was repainted
    // in between.
    ++FRepaints;
    // Validating the whole window drops the pending update region, so Windows sends no further
    // WM_PAINT for what has just been drawn.
    if (HandleAllocated())
        ValidateRect(Handle(), nullptr);
}

void TbsCustomEdit::PaintBuffered(HDC DC)
{
    // The flag routes the nested erase and paint messages to plain drawing. The scope exit clears
    // it on an exception too; left on, it would keep later paints from being buffered.
    FStopDraw = true;
    TScopeExit drawn([this] { FStopDraw = false; });
    BufferedPaintInto(DC, Width(), Height());
}

void TbsCustomEdit::WMChar(TMessage& Message)
{
    const char32_t c = char32_t(Message.WParam);
    TComponentGuard guard(this);
    if (c == VK_RETURN || c == VK_ESCAPE) {
        // Enter and Escape never reach the editor: the form's default and cancel buttons get them, unless
        // the key press handler took the key (set it to 0).
        char32_t key = c;
        // The handler gets a local copy of the key, so the test for 0 below works on data that
        // outlives the edit. The guard covers a handler that closes the form or frees the edit.
        OnKeyPress(this, key);
        if (!guard.Alive() || key == 0)
            return;
        if (TCustomForm* form = GetParentForm())
            form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam);
        return;
    }
    // Character 3 is what Ctrl+C sends, so copying still works in a read-only edit, while a typed
    // "a" (97) or a backspace (8) stops here.
    if (FReadOnly && c != 3)
        return;
    // A key that changes the text can reach Change inside the dispatch, which repaints and raises
    // the counter, say from 7 to 8. The difference then saves a second repaint below, unless a
    // part of the window has become invalid again.
    const uint64_t repaints = FRepaints;
    TCustomMaskEdit::Dispatch(Message);
    if (!guard.Alive() || !FEditTransparent)
        return;
    // A change already repainted the edit; nothing since asks for another.
    TRect pending;
    if (repaints != FRepaints && HandleAllocated() && !GetUpdateRect(Handle(), &pending, FALSE))
        return;
    RepaintBuffered();
}

// Three routes: plain base painting when the edit is opaque, at design time or already inside a
// buffered paint; a buffered paint into the DC given in WParam; or a buffered paint between
// BeginPaint and EndPaint.
void TbsCustomEdit::WMPaint(TMessage& Message)
{
    if (!FEditTransparent || (ComponentState() & csDesigning) || FStopDraw) {
        TCustomMaskEdit::Dispatch(Message);
        return;
    }
    HWND h = Handle();
    if (Message.WParam) {
        PaintBuffered(HDC(Message.WParam));
        ShowCaret(h);
        return;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc)
        return;
    // EndPaint must follow a successful BeginPaint on every way out, including an exception from
    // the drawing.
    TScopeExit endPaint([&] { EndPaint(h, &ps); });
    PaintBuffered(dc);
    ShowCaret(h);
}

void TbsCustomEdit::WMEraseBkgnd(TMessage& Message)
{
    if (!FEditTransparent || (ComponentState() & csDesigning)) {
        TCustomMaskEdit::WMEraseBkgnd(Message);
        return;
    }
    // A result of 1 tells Windows that the background is done, so it does not erase it again.
    Message.Result = 1;
    // An erase from outside a buffered paint becomes a complete buffered repaint. That repaint
    // sends the erase again with the memory DC and FStopDraw on, and this second message reaches
    // the drawing below.
    if (!FStopDraw) {
        RepaintBuffered();
        return;
    }
    if (!Message.WParam || Width() <= 0 || Height() <= 0)
        return;
    // The parent's look (and the windowless controls under the edit) behind the text.
    TBitmap b;
    b.SetSize(Width(), Height());
    PaintParentBackground(this, b.Canvas());
    TCanvas c;
    c.SetHandle(HDC(Message.WParam));
    c.Draw(0, 0, &b);
    // The DC belongs to the message's sender, so the canvas lets go of it before it is destroyed.
    c.SetHandle(0);
}

void TbsCustomEdit::WMContextMenu(TMessage& Message)
{
    // A menu assigned to the edit takes precedence over the built-in one.
    if (PopupMenu()) {
        TCustomMaskEdit::WMContextMenu(Message);
        return;
    }
    TPoint p = LParamToPoint(Message.LParam);
    // From the keyboard the menu opens at the edit's centre.
    if (p.X < 0 || p.Y < 0) {
        // An edit of 100 x 20 whose corner is at 300, 200 on the screen opens the menu at 350,
        // 210.
        p = ClientToScreen(TPoint{0, 0});
        p.X += Width() / 2;
        p.Y += Height() / 2;
    }
    CreateSysPopupMenu();
    Message.Result = 1;
    FSysPopupMenu->Popup2(this, p.X, p.Y);
}

void TbsCustomEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CHAR: WMChar(Message); return;
    case WM_KEYDOWN:
        // The Delete key arrives as a key press and not as a character, so the read-only test in
        // WMChar does not see it.
        if (FReadOnly && Message.WParam == VK_DELETE)
            return;
        break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        // The changing commands are stopped here whoever sends them, the built-in menu included.
        // WM_COPY is not in the list and stays available.
        if (FReadOnly)
            return;
        break;
    case WM_SETFONT:
        TCustomMaskEdit::Dispatch(Message);
        // The margins follow the base's handling because a new font can reset them. The low word
        // is the left margin (2 pixels), the high word the right one (0).
        if (HandleAllocated())
            SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 0));
        return;
    case WM_LBUTTONDOWN: {
        TComponentGuard guard(this);
        TCustomMaskEdit::Dispatch(Message);
        if (!guard.Alive())
            return;
        FDown = true;
        if (FEditTransparent)
            RepaintBuffered();
        return;
    }
    case WM_LBUTTONUP:
        TCustomMaskEdit::Dispatch(Message);
        FDown = false;
        return;
    // Taking the focus can run user code that frees the edit, hence the guard. The selection comes
    // last, so it applies to the edit in its focused state.
    case WM_SETFOCUS: {
        TComponentGuard guard(this);
        TCustomMaskEdit::Dispatch(Message);
        if (!guard.Alive())
            return;
        if (FEditTransparent)
            RepaintBuffered();
        if (AutoSelect())
            SelectAll();
        return;
    }
    case WM_KILLFOCUS: {
        TComponentGuard guard(this);
        TCustomMaskEdit::Dispatch(Message);
        if (guard.Alive() && FEditTransparent)
            RepaintBuffered();
        return;
    }
    case WM_GETDLGCODE:
        TCustomMaskEdit::Dispatch(Message);
        // A multi-line editor takes Enter and Escape as characters (Tab stays the dialog's).
        if (!PasswordChar())
            Message.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_PAINT: WMPaint(Message); return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORSTATIC:
        if (FEditTransparent && !(ComponentState() & csDesigning)) {
            HDC dc = HDC(Message.WParam);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ColorToRGB(Font()->Color()));
            // The null brush and the transparent text mode leave the parent's background, drawn by
            // WMEraseBkgnd, visible behind the letters. The brush is a stock object and needs no
            // deletion.
            Message.Result = LRESULT(GetStockObject(NULL_BRUSH));
            return;
        }
        break;
    case WM_CONTEXTMENU: WMContextMenu(Message); return;
    case SKINMSG_MENU_COMMAND_DONE: ReleaseSysPopupMenu(); return;
    case CM_CANCELMODE: {
        TComponentGuard guard(this);
        TCustomMaskEdit::Dispatch(Message);
        // LParam carries the control that caused the cancel, and the event passes it on once the
        // base is done, provided the edit still exists.
        if (guard.Alive())
            OnEditCancelMode(reinterpret_cast<TControl*>(Message.LParam));
        return;
    }
    default: break;
    }
    TCustomMaskEdit::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------------------------
// The built-in context menu

namespace {

// The resource strings of the skin of the first skin form component on Control's form, or none.
TbsResourceStrData* FormResourceStrings(TControl* Control)
{
    TbsSkinForm* f = GetSkinFormComponent(GetParentForm(Control));
    return f && f->SkinData() ? f->SkinData()->ResourceStrData() : nullptr;
}

}   // namespace

// Gives one row for each entry of SysRows in the same order, so an index means the same in both.
// The enabled states are those of the moment of the call, which is why the menu is built anew each
// time it opens.
std::vector<TbsCustomEdit::TSysMenuRow> TbsCustomEdit::SysMenuRows()
{
    TbsResourceStrData* strings = FormResourceStrings(this);
    const int length = GetTextLen(), start = SelStart(), selected = SelLength();
    const bool any = selected > 0, writable = !FReadOnly;
    std::vector<TSysMenuRow> rows;
    for (const TSysRow& r : SysRows) {
        bool enabled = false;
        switch (r.Cmd) {
        case TSysCmd::Undo: enabled = CanUndo() && writable; break;
        case TSysCmd::Separator: break;
        case TSysCmd::Cut:
        case TSysCmd::Delete: enabled = any && writable; break;
        case TSysCmd::Copy: enabled = any; break;
        // The read-only test comes first, so the clipboard is not read for a read-only edit.
        case TSysCmd::Paste: enabled = writable && !GetClipboardText().empty(); break;
        // Off when everything is selected already: start 0 and 5 selected of 5 characters. An
        // empty text gives 0, 0 and 0 and disables the row too.
        case TSysCmd::SelectAll: enabled = !(start == 0 && selected == length); break;
        }
        // A list without the key (or with an empty text for it) keeps the built-in text: a row without a
        // caption could not be told apart from the others.
        std::string text = strings && *r.Key ? strings->GetResStr(r.Key) : std::string();
        rows.push_back(TSysMenuRow{text.empty() ? std::string(r.Text) : text, enabled});
    }
    return rows;
}

void TbsCustomEdit::RunSysMenuCommand(int Index)
{
    // The index comes from a menu item's Tag; a value outside the table does nothing.
    if (Index < 0 || Index >= int(std::size(SysRows)))
        return;
    switch (SysRows[Index].Cmd) {
    // Through the window's messages, so the read-only filter holds for every command.
    case TSysCmd::Undo: Perform(WM_UNDO, 0, 0); break;
    case TSysCmd::Separator: break;
    case TSysCmd::Cut: Perform(WM_CUT, 0, 0); break;
    case TSysCmd::Copy: Perform(WM_COPY, 0, 0); break;
    case TSysCmd::Paste: Perform(WM_PASTE, 0, 0); break;
    case TSysCmd::Delete: Perform(WM_CLEAR, 0, 0); break;
    case TSysCmd::SelectAll: SelectAll(); break;
    }
}

void TbsCustomEdit::CreateSysPopupMenu()
{
    // The previous menu goes first, so the edit holds at most one built-in menu.
    ReleaseSysPopupMenu();
    FSysPopupMenu = new TbsSkinPopupMenu(this);
    TCustomForm* form = GetParentForm();
    // For an MDI child the menu is tied to the application's main form in place of the child.
    if (form && form->FormStyle() == fsMDIChild && Application)
        form = Application->MainForm();
    FSysPopupMenu->SetComponentForm(form);
    const std::vector<TSysMenuRow> rows = SysMenuRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // The menu owns its items, so they are freed along with it.
        auto* item = new TMenuItem(FSysPopupMenu);
        item->SetCaption(rows[i].Text);
        // Separators get neither a Tag nor a handler and so cannot reach RunSysMenuCommand.
        if (rows[i].Text != "-") {
            item->SetEnabled(rows[i].Enabled);
            item->SetTag(int(i));
            item->OnClick = TNotifyEvent(this, &TbsCustomEdit::SysMenuClick);
        }
        FSysPopupMenu->Items()->Add(item);
    }
}

void TbsCustomEdit::ReleaseSysPopupMenu()
{
    // The menu engine that reports a command done may still be working with the menu's items on the
    // stack: the menu goes once the current message is over.
    if (FSysPopupMenu)
        FSysPopupMenu->ReleaseLater();
    // The pointer is cleared at once, so a new menu can be made while the old one still waits for
    // its release.
    FSysPopupMenu = nullptr;
}

void TbsCustomEdit::SysMenuClick(TObject* Sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(Sender))
        RunSysMenuCommand(int(item->Tag()));
}

// ---------------------------------------------------------------------------------------------------------
// TbsSkinNumEdit

TbsSkinNumEdit::TbsSkinNumEdit(TComponent* AOwner) : TbsCustomEdit(AOwner) {}

// Decides from the key, the current text and the selection whether a character may be typed. A
// false result makes KeyPress swallow the key.
bool TbsSkinNumEdit::IsValidChar(char32_t Key)
{
    // Typing is checked against the bytes of Latin-1: anything above is refused.
    if (Key > 255)
        return false;
    const char32_t separator = U'.';
    // Digits, the minus sign and control characters other than Enter pass; the point passes only
    // when Float is set.
    bool valid = Key == U'-' || (Key >= U'0' && Key <= U'9') || (Key < 32 && Key != 13) || (Float && Key == separator);
    // With the editor disabled, printable characters and backspace are refused, while the other
    // control characters, such as Ctrl+C, still pass.
    if (!FEditorEnabled && valid && (Key >= 32 || Key == 8 || Key == separator))
        valid = false;
    const std::string text = Text();
    // One point is enough: with "1.5" in the edit another one is refused.
    if (Key == separator && text.find('.') != std::string::npos)
        return false;
    // The minus sign belongs at the very start. In "12" it is accepted with the caret at 0 and
    // refused at 1; in "-12" it is refused at 0 as well. A selection that begins at 0 is replaced
    // by the typed sign, so "-12" with "-1" selected becomes "-2".
    if (Key == U'-') {
        const int start = SelStart(), length = SelLength();
        if (start == 0 && length > 0)
            return true;
        if (start > 0)
            return false;
        return valid && text.find('-') == std::string::npos;
    }
    return valid;
}

void TbsSkinNumEdit::KeyPress(char32_t& Key)
{
    if (!IsValidChar(Key)) {
        // A zero key counts as handled, so the refused character reaches neither the base nor its
        // key press event.
        Key = 0;
        MessageBeep(0);
    }
    if (Key != 0)
        TbsCustomEdit::KeyPress(Key);
}

void TbsSkinNumEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    // The arrows step the owner's value; the one-line editor's caret stays where it is.
    if (Key == VK_UP) {
        // The key is cleared before the event runs, so the arrow has no further effect on the
        // caret. Nothing of this edit is touched after the event.
        Key = 0;
        OnUpClick(this);
        return;
    }
    if (Key == VK_DOWN) {
        Key = 0;
        OnDownClick(this);
        return;
    }
    TbsCustomEdit::KeyDown(Key, Shift);
}

void TbsSkinNumEdit::Dispatch(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_MOUSEWHEEL:
        if (GET_WHEEL_DELTA_WPARAM(Message.WParam) <= 0)
            OnUpClick(this);
        else
            OnDownClick(this);
        // The wheel does not go on to the base: the result marks it as handled here.
        Message.Result = 1;
        return;
    case CM_MOUSEENTER:
        TbsCustomEdit::Dispatch(Message);
        OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        TbsCustomEdit::Dispatch(Message);
        OnMouseLeave(this);
        return;
    default: TbsCustomEdit::Dispatch(Message);
    }
}
