// skinlab's display self-test of the drop-down lists and the edits: a form on the X display driven from a
// second connection through XTest; each step prints "ok STEP" or "FAIL STEP: reason".
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Codecs.h"
#include "Streams.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "Headless.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"

namespace skinlab {

// The lab looks at the display through a second connection: checked every 20 ms.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) { return ::PumpUntil(done, timeoutMs, 20); }

// The condition is never met, so the wait lasts the full time; unlike a sleep it keeps the
// program's messages being handled.
void Settle(int ms) { PumpUntil([] { return false; }, ms); }

// Gives the form's X window, or 0 when the driver cannot be opened or the window does not become
// viewable within 5 seconds. The form has to be shown by the caller; nothing here does it.
unsigned long OpenDriverOn(TX11Driver& X, TForm* Form, const char* What)
{
    if (!OpenDriver(X))
        return 0;
    const unsigned long xid = X11WindowOf(Form->Handle());
    if (!PumpUntil([&] { return X.Viewable(xid); }, 5000)) {
        std::printf("FAIL show: the %s is not on the screen\n", What);
        return 0;
    }
    TX11Driver::SyncDisplay(X11Display());
    Settle();
    return xid;
}

// Settling between the move and the click lets the program handle the pointer's arrival before the
// press, and the second wait lets it handle the click before the caller looks.
void ClickAt(TX11Driver& X, TPoint P)
{
    X.MoveTo(P.X, P.Y);
    Settle();
    X.Click(1);
    Settle();
}

namespace {

TPoint ScreenOf(TControl* c, int x, int y) { return c->ClientToScreen(TPoint{x, y}); }

// The drop-downs, edits, list boxes and the properties window driven on the X display as a user would,
// step by step.
class TDropDownSelfTest {
public:
    // steps gathers the results and its Failed decides the exit code. x is the second connection
    // and must be open before BuildForm, which already waits on it.
    TSteps steps;
    TX11Driver x;

    // A form low on the screen, so the combo's list has to open above it.
    void BuildForm()
    {
        form = new TLabForm(Application);
        form->SetBorderStyle(bsNone);
        form->SetColor(clBtnFace);
        form->Font()->SetHeight(-13);
        // With the work area's bottom at 1000 the form starts at 880 and the combo covers 960 to
        // 980. The 20 pixels left below cannot hold eight rows, so the list has to go up.
        TRect work{};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        form->SetBounds(100, work.Bottom - 120, 560, 110);
        combo = new TbsSkinComboBox(form);
        combo->SetParent(form);
        combo->SetBounds(10, 80, 160, 20);
        combo->SetSkinData(LabSkin());
        for (int i = 0; i < 12; ++i)
            combo->Items()->Add("格式 " + std::to_string(i));
        combo->SetItemIndex(0);
        office = new TbsSkinOfficeComboBox(form);
        office->SetParent(form);
        office->SetBounds(190, 10, 160, 41);
        office->SetSkinData(LabSkin());
        for (int i = 0; i < 10; ++i) {
            TbsSkinOfficeItem* it = office->Items()->Add();
            it->SetTitle("组 " + std::to_string(i));
            it->SetCaption("Format " + std::to_string(i));
        }
        office->SetItemIndex(0);
        // Comes out as 10 when the form got the top it asked for; had it been placed 20 pixels
        // higher, the office combo would sit at 30 and keep its place on the screen.
        office->SetTop(work.Bottom - 120 - form->Top() + 10);
        edit = new TbsSkinEdit(form);
        edit->SetParent(form);
        edit->SetBounds(370, 10, 180, 22);
        edit->SetSkinData(LabSkin());
        readOnly = new TbsSkinEdit(form);
        readOnly->SetParent(form);
        readOnly->SetBounds(370, 50, 180, 22);
        readOnly->SetSkinData(LabSkin());
        readOnly->SetText("输出/视频");
        readOnly->SetReadOnly(true);
        form->Show();
        fh = form->Handle();
        xid = X11WindowOf(fh);
        // X refuses the focus to a window that is not viewable, so the mapping is awaited before
        // the form is brought to the front.
        PumpUntil([&] { return x.Viewable(xid); }, 3000);
        SetForegroundWindow(fh);
        PumpUntil([&] { return x.Focus() == xid && GetActiveWindow() == fh; }, 3000);
        combo->SetFocus();
        Settle();
        list = combo->FListBox;
    }

    // override-redirect, focus-kept, placed-above: a click on the combo opens its list
    void OpenList()
    {
        clickAt(ScreenOf(combo, 150, 10));
        bool open = PumpUntil([&] { return combo->IsPopupVisible() && x.Viewable(X11WindowOf(list->Handle())); }, 3000);
        const unsigned long lid = open ? X11WindowOf(list->Handle()) : 0;
        // An override-redirect window is left alone by window managers, so the popup gets no
        // frame, is not moved and does not take the focus through them.
        steps.Report("override-redirect", open && x.OverrideRedirect(lid),
                     open ? "the list is a managed window" : "the list did not open");
        Settle();
        steps.Report("focus-kept", open && x.Focus() == xid && GetActiveWindow() == fh && GetFocus() == combo->Handle(),
                     Format("X focus %x (form %x)", uint64_t(x.Focus()), uint64_t(xid)));
        int lx = 0, ly = 0, lw = 0, lh = 0;
        x.RootGeometry(lid, lx, ly, lw, lh);
        const TPoint c = ScreenOf(combo, 0, 0);
        // The list's lower edge has to touch the combo's upper one, with equal left edges: for a
        // combo at 100,960 and a list 170 high, ly must be 790.
        steps.Report("placed-above", open && ly + lh == c.Y && lx == c.X && list->RowCount() == 8,
                     Format("list %d,%d %dx%d, combo at %d,%d, %d rows", lx, ly, lw, lh, c.X, c.Y, list->RowCount()));
        combo->CloseUp(false);
        Settle();
    }

    // drag-select: press on the combo, drag to a row, release there
    void DragSelect()
    {
        const TPoint p = ScreenOf(combo, 150, 10);
        x.MoveTo(p.X, p.Y);
        // The button stays down until the row is current, so the list must follow a drag whose
        // press happened in another window.
        x.Button(1, true);
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        const TPoint row = rowPoint(list->ListBox, 5);
        // Two moves let the list see motion inside itself, not just one jump onto the row.
        x.MoveTo(row.X, row.Y + 5);
        x.MoveTo(row.X, row.Y);
        // Releasing earlier could let the button-up be handled before the row is current, and
        // another index could be taken.
        PumpUntil([&] { return list->ItemIndex() == 5; }, 3000);
        x.Button(1, false);
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        steps.Report("drag-select", ok && combo->ItemIndex() == 5 && combo->Text() == "格式 5",
                     Format("index %d, text %s", combo->ItemIndex(), combo->Text().c_str()));
    }

    // click-select: open with a click, click a row
    void ClickSelect()
    {
        clickAt(ScreenOf(combo, 150, 10));
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        Settle();
        clickAt(rowPoint(list->ListBox, list->TopIndex() + 2));
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        // TopIndex is read again after the list has closed, so the step relies on closing not
        // scrolling it. With TopIndex 1 the row clicked and the index wanted are both 3.
        const int want = list->TopIndex() + 2;
        steps.Report("click-select", ok && combo->ItemIndex() == want,
                     Format("index %d, wanted %d", combo->ItemIndex(), want));
    }

    // press-elsewhere-cancels: a press on the form away from the combo
    void PressElsewhereCancels()
    {
        const int before = combo->ItemIndex();
        clickAt(ScreenOf(combo, 150, 10));
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        // Moves the list's selection without accepting it, so that a close which wrongly accepted
        // it would show as index 1 in the combo.
        list->SetItemIndex(1);
        // The point 300,95 lies right of the combo and below the office combo, on bare form, so no
        // other control takes the press.
        clickAt(ScreenOf(form, 300, 95));
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        steps.Report("press-elsewhere-cancels", ok && combo->ItemIndex() == before,
                     Format("open %d, index %d", int(combo->IsPopupVisible()), combo->ItemIndex()));
    }

    // focus-lost-cancels: another client takes the focus
    void FocusLostCancels()
    {
        combo->SetFocus();
        clickAt(ScreenOf(combo, 150, 10));
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        const unsigned long other = x.MapForeignWindow(10, 10, 60, 40);
        x.FocusWindow(other);
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        steps.Report("focus-lost-cancels", ok, "the list stayed open");
        x.Destroy(other);
        SetForegroundWindow(fh);
        PumpUntil([&] { return x.Focus() == xid; }, 3000);
        combo->SetFocus();
        Settle();
    }

    // wheel: turning away from the user selects the previous item of the closed combo
    void Wheel()
    {
        combo->SetItemIndex(4);
        const TPoint p = ScreenOf(combo, 50, 10);
        x.MoveTo(p.X, p.Y);
        // X reports the wheel as buttons 4 and 5. One notch up must give 3 from 4, and it is
        // awaited before two notches down lead to 5, an index that differs from the start.
        x.Click(4);
        bool up = PumpUntil([&] { return combo->ItemIndex() == 3; }, 3000);
        x.Click(5);
        x.Click(5);
        bool down = PumpUntil([&] { return combo->ItemIndex() == 5; }, 3000);
        steps.Report("wheel", up && down, Format("index %d", combo->ItemIndex()));
    }

    // office-drag-select: the same gesture on the office combo
    void OfficeDragSelect()
    {
        TbsPopupOfficeListBox* ol = office->FListBox;
        const TPoint p = ScreenOf(office, 150, 20);
        x.MoveTo(p.X, p.Y);
        x.Button(1, true);
        PumpUntil([&] { return office->IsPopupVisible(); }, 3000);
        // Lays the items out afresh so that ItemRect is current when the target row is computed
        // from it.
        ol->CalcItemRects();
        const TRect r = ol->Items()->Items(3)->ItemRect;
        const TPoint row = ScreenOf(ol, r.Left + 20, r.Top + r.Height() / 2);
        x.MoveTo(row.X, row.Y + 3);
        x.MoveTo(row.X, row.Y);
        PumpUntil([&] { return ol->ItemIndex() == 3; }, 3000);
        x.Button(1, false);
        bool ok = PumpUntil([&] { return !office->IsPopupVisible(); }, 3000);
        steps.Report("office-drag-select", ok && office->ItemIndex() == 3, Format("index %d", office->ItemIndex()));
    }

    // edit-text: a character no key types, through a remapped keysym
    void EditText()
    {
        clickAt(ScreenOf(edit, 20, 8));
        PumpUntil([&] { return edit->Focused(); }, 3000);
        // X keysyms from 0x1000000 on carry a Unicode code point, here 683C, the character the
        // edit must then hold. A result of 0 means no keycode was free: nothing is typed and the
        // step fails with that reason.
        const int code = x.MapSpareKeycode(0x100683C);
        if (code) {
            x.KeyCode(code, true);
            x.KeyCode(code, false);
        }
        bool ok = code && PumpUntil([&] { return edit->Text() == "格"; }, 3000);
        steps.Report("edit-text", ok, code ? "text '" + edit->Text() + "'" : "no spare keycode");
    }

    // readonly-copy: select two characters of the read-only edit, copy, and read it from another client
    void ReadOnlyCopy()
    {
        clickAt(ScreenOf(readOnly, 20, 8));
        PumpUntil([&] { return readOnly->Focused(); }, 3000);
        // Home puts the caret before the first character, so two steps right with Shift held
        // select exactly the first two.
        x.Tap(XK_Home);
        x.Key(XK_Shift_L, true);
        x.Tap(XK_Right);
        x.Tap(XK_Right);
        x.Key(XK_Shift_L, false);
        x.Key(XK_Control_L, true);
        x.Tap(XK_c);
        // Cut and Delete come on purpose after the copy: a read-only edit has to keep its text
        // through both, which the report checks.
        x.Tap(XK_x);
        x.Key(XK_Control_L, false);
        x.Tap(XK_Delete);
        PumpUntil([&] { return readOnly->SelLength() == 2 && GetClipboardText() == "输出"; }, 3000);
        std::string read;
        // The other client's request is answered by the program itself, so the callback keeps
        // handling messages while the read waits; without it the read would get no data.
        const bool got = TForeignSelection::Read("CLIPBOARD", read, [] { Settle(10); });
        steps.Report("readonly-copy", got && read == "输出" && readOnly->Text() == "输出/视频",
                     "read '" + read + "', text '" + readOnly->Text() + "'");
    }

    // listbox-drag: an item dragged from one skinned list box onto another moves there, and over the list
    // that takes it the server shows the drag pointer (an arrow carrying a white box)
    void ListBoxDrag()
    {
        auto* dragForm = new TLabForm(Application);
        dragForm->SetBorderStyle(bsNone);
        dragForm->SetColor(clBtnFace);
        dragForm->Font()->SetHeight(-13);
        dragForm->SetBounds(100, 100, 300, 160);
        TbsSkinListBox* lists[2];
        for (int i = 0; i < 2; ++i) {
            auto* l = new TbsSkinListBox(dragForm);
            l->SetParent(dragForm);
            l->SetBounds(10 + 150 * i, 10, 130, 140);
            l->SetSkinData(LabSkin());
            l->SetListBoxDragMode(dmAutomatic);
            lists[i] = l;
        }
        for (const char* s : {"视频 1", "视频 2", "视频 3"})
            lists[0]->Items()->Add(s);
        lists[1]->Items()->Add("音频 1");
        for (TbsSkinListBox* l : lists) {
            // The drag's source is the inner list box, not the skinned control around it, so that
            // is what gets compared; a list refuses its own items.
            l->SetOnListBoxDragOver(TDragOverEvent::FromCallable(
                [l](TObject*, TObject* src, int, int, TDragState, bool& accept) { accept = src != l->ListBox; }));
            l->SetOnListBoxDragDrop(TDragDropEvent::FromCallable([l](TObject*, TObject* src, int, int) {
                TbsSkinCustomListBox* from = static_cast<TbsListBox*>(src)->SkinListBox;
                // The string is copied to the target before it is deleted, since afterwards the
                // source's ItemIndex no longer names it.
                l->Items()->Add(from->Items()->Strings(from->ItemIndex()));
                from->Items()->Delete(from->ItemIndex());
            }));
        }
        dragForm->Show();
        const unsigned long did = X11WindowOf(dragForm->Handle());
        PumpUntil([&] { return x.Viewable(did); }, 3000);
        Settle();
        TbsListBox* a = lists[0]->ListBox;
        const TPoint p = rowPoint(a, 1);
        x.MoveTo(p.X, p.Y);
        x.Button(1, true);
        PumpUntil([&] { return lists[0]->ItemIndex() == 1; }, 3000);
        // The lists stand 150 pixels apart, so each step is 25 pixels across, a path of real
        // motion instead of one jump. Multiplying before dividing makes step 6 land exactly on the
        // target.
        for (int step = 1; step <= 6; ++step) {
            const TPoint q = ScreenOf(lists[1]->ListBox, 20, 30);
            x.MoveTo(p.X + (q.X - p.X) * step / 6, p.Y + (q.Y - p.Y) * step / 6);
            Settle(20);
        }
        const bool dragging = PumpUntil([&] { return CursorShape(GetCursor()) == IDC_DRAG; }, 3000);
        int w = 0, h = 0, hx = 0, hy = 0;
        std::vector<uint32_t> image;
        bool read = false;
        // The box's white inside and black edge, and the arrow's tip at the hot spot. The server takes the
        // new pointer after the program asks for it: it is read again until it shows or the time is up.
        const auto dragShape = [&] {
            // The size is tested before the pixels, so the fixed indices are used on a 20 x 20
            // image alone; 10 * 20 + 15 is column 15 of row 10.
            read = x.CursorImage(w, h, hx, hy, image);
            return read && w == 20 && h == 20 && hx == 0 && hy == 0 && image[15 * 20 + 15] == 0xFFFFFFFF &&
                   image[10 * 20 + 15] == 0xFF000000 && image[0] == 0xFF000000;
        };
        const bool shape = dragging && PumpUntil(dragShape, 3000);
        x.Button(1, false);
        const bool moved = PumpUntil([&] { return lists[1]->Items()->Count() == 2; }, 3000);
        steps.Report("listbox-drag",
                     dragging && shape && moved && lists[0]->Items()->Count() == 2 &&
                         lists[1]->Items()->Strings(1) == "视频 2" && CurrentDragObject() == nullptr,
                     Format("drag pointer %d, server pointer %dx%d%s, lists %d and %d items", int(dragging), w, h,
                            shape ? "" : " (not the drag shape)", lists[0]->Items()->Count(),
                            lists[1]->Items()->Count()));
        // For a look: the screen after the drop and the pointer the server showed during the drag.
        if (const char* shot = std::getenv("SKINLAB_DRAG_SHOT")) {
            x.SaveRootPng(shot);
            if (read && w > 0 && h > 0) {
                TSurfacePtr cursor = TSurface::Create(w, h, 24, true);
                std::vector<uint8_t> alpha(size_t(w) * size_t(h));
                for (int y = 0; y < h; ++y)
                    for (int c = 0; c < w; ++c) {
                        // The server's pixel has alpha in its top byte and blue in its lowest:
                        // 0xFF112233 goes out as 33 22 11 in the picture and FF in the separate
                        // alpha plane.
                        const uint32_t v = image[size_t(y * w + c)];
                        uint8_t* px = cursor->ScanLine(y) + 3 * c;
                        px[0] = uint8_t(v), px[1] = uint8_t(v >> 8), px[2] = uint8_t(v >> 16);
                        alpha[size_t(y * w + c)] = uint8_t(v >> 24);
                    }
                const TBytes png = EncodePng(*cursor, alpha.data(), 6);
                TFileStream f(std::string(shot) + ".cursor.png", fmCreate);
                f.WriteBuffer(png.data(), int64_t(png.size()));
            }
        }
        dragForm->Free();
    }

    // properties-window: a file's properties window is on the screen as the program drew it, and Escape
    // closes it
    void PropertiesWindow()
    {
        const std::string folder = Format("/tmp/skinlab_props_%d", int(::getpid()));
        ForceDirectories(folder);
        const std::string file = JoinPath(folder, "片头.mp4");
        {
            // The inner block ends the stream's life, so the file is closed at its full 2048 bytes
            // before the shell looks it up.
            TFileStream f(file, fmCreate);
            f.WriteBuffer(std::string(2048, 'x').data(), 2048);
        }
        TbsShellFolder* item = CreateFolderFromIdList(ShellNamespace().IdFromPath(file));
        // The window takes the skin of the form the view is on.
        auto* host = new TLabForm(Application);
        (new TbsSkinForm(host))->SetSkinData(LabSkin());
        TForm* props = ShowShellProperties(host, item);
        TObject::Free(item);
        const unsigned long pid = props ? X11WindowOf(props->Handle()) : 0;
        const bool shown = props && PumpUntil([&] { return x.Viewable(pid); }, 3000);
        bool focused = false;
        if (shown) {
            // The pointer over the window: without a window manager the keys may follow the pointer.
            const TPoint centre = ScreenOf(props, props->Width() / 2, props->Height() / 2);
            x.MoveTo(centre.X, centre.Y);
            SetForegroundWindow(props->Handle());
            x.FocusWindow(pid);
            focused = PumpUntil([&] { return x.Focus() == pid && GetActiveWindow() == props->Handle(); }, 3000);
        }
        Settle();
        // -1 stands for not compared and fails the step, as 0 is required.
        int differing = -1;
        if (shown) {
            TSurfacePtr back = CaptureWindowSurface(props->Handle());
            const int w = back->Width(), h = back->Height();
            const std::vector<uint32_t> seen = x.Pixels(pid, 0, 0, w, h);
            differing = 0;
            for (int y = 0; y < h; ++y)
                for (int c = 0; c < w; ++c) {
                    const uint8_t* px = back->ScanLine(y) + 4 * c;
                    // The window's own picture stores blue first, so 33 22 11 becomes 0x112233 to
                    // match the server's value. Pixels whose alpha is not 255 are left out.
                    const uint32_t want = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
                    if (px[3] == 255 && seen.size() == size_t(w) * size_t(h) && seen[size_t(y * w + c)] != want)
                        ++differing;
                }
        }
        if (const char* shot = std::getenv("SKINLAB_DRAG_SHOT"))
            x.SaveRootPng(std::string(shot) + ".properties.png");
        // Escape is expected to destroy the window, after which props would dangle; the guard can
        // be asked instead of the pointer.
        TComponentGuard alive(props);
        x.Tap(XK_Escape);
        const bool closed = PumpUntil([&] { return !alive.Alive(); }, 3000);
        steps.Report("properties-window", shown && differing == 0 && closed,
                     Format("shown %d, focused %d, %d pixels differ from the program's, closed by Escape %d", int(shown),
                            int(focused), differing, int(closed)));
        host->Free();
        ::unlink(file.c_str());
        ::rmdir(folder.c_str());
    }

    // Freeing the form takes the controls it owns with it, so combo, list and the others dangle
    // afterwards and this has to be the last step.
    void Close()
    {
        form->Free();
        ProcessPendingMessages();
    }

private:
    // Unlike ClickAt this does not settle; the steps wait for the outcome they expect.
    void clickAt(TPoint p)
    {
        x.MoveTo(p.X, p.Y);
        x.Click(1);
    }
    static TPoint rowPoint(TbsListBox* l, int index)
    {
        const TRect r = l->ItemRect(index);
        return ScreenOf(l, 20, r.Top + r.Height() / 2);
    }

    TLabForm* form = nullptr;
    TbsSkinComboBox* combo = nullptr;
    TbsSkinOfficeComboBox* office = nullptr;
    TbsSkinEdit* edit = nullptr;
    TbsSkinEdit* readOnly = nullptr;
    TbsPopupListBox* list = nullptr;
    HWND fh = 0;
    unsigned long xid = 0;
};

} // namespace

// The order matters: the steps share one form and combo, and each starts from what the last one
// left, with the list closed. The driver opens first because BuildForm waits through it. The
// result is 1 when it cannot open or a step failed, else 0.
int RunDropDownSelfTest()
{
    TDropDownSelfTest t;
    if (!OpenDriver(t.x))
        return 1;
    t.BuildForm();
    t.OpenList();
    t.DragSelect();
    t.ClickSelect();
    t.PressElsewhereCancels();
    t.FocusLostCancels();
    t.Wheel();
    t.OfficeDragSelect();
    t.EditText();
    t.ReadOnlyCopy();
    t.ListBoxDrag();
    t.PropertiesWindow();
    t.Close();
    return t.steps.Failed ? 1 : 0;
}

}   // namespace skinlab
