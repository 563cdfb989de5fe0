// skinlab's display self-test of the drop-down lists and the edits: a form on the X display driven from a
// second connection through XTest; each step prints "ok STEP" or "FAIL STEP: reason".
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace skinlab {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const int64_t end = int64_t(GetTickCount64()) + timeoutMs;
    for (;;) {
        ProcessPendingMessages();
        if (done())
            return true;
        const int64_t left = end - int64_t(GetTickCount64());
        if (left <= 0)
            return false;
        WaitForWork(int(std::min<int64_t>(left, 20)));
    }
}

void Settle(int ms) { PumpUntil([] { return false; }, ms); }

bool OpenDriver(TX11Driver& X)
{
    std::string error;
    if (X.Open(&error))
        return true;
    std::printf("FAIL driver: %s\n", error.c_str());
    return false;
}

void TSteps::Report(const char* step, bool ok, const std::string& why)
{
    if (ok)
        std::printf("ok %s\n", step);
    else {
        std::printf("FAIL %s: %s\n", step, why.c_str());
        Failed = true;
    }
    std::fflush(stdout);
}

namespace {

TPoint ScreenOf(TControl* c, int x, int y) { return c->ClientToScreen(TPoint{x, y}); }

}   // namespace

int RunDropDownSelfTest()
{
    TSteps steps;
    TX11Driver x;
    if (!OpenDriver(x))
        return 1;
    // A form low on the screen, so the combo's list has to open above it.
    auto* form = new TLabForm(Application);
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    form->Font()->SetHeight(-13);
    TRect work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    form->SetBounds(100, work.Bottom - 120, 560, 110);
    auto* combo = new TbsSkinComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(10, 80, 160, 20);
    combo->SetSkinData(LabSkin());
    for (int i = 0; i < 12; ++i)
        combo->Items()->Add("格式 " + std::to_string(i));
    combo->SetItemIndex(0);
    auto* office = new TbsSkinOfficeComboBox(form);
    office->SetParent(form);
    office->SetBounds(190, 10, 160, 41);
    office->SetSkinData(LabSkin());
    for (int i = 0; i < 10; ++i) {
        TbsSkinOfficeItem* it = office->Items()->Add();
        it->SetTitle("组 " + std::to_string(i));
        it->SetCaption("Format " + std::to_string(i));
    }
    office->SetItemIndex(0);
    office->SetTop(work.Bottom - 120 - form->Top() + 10);
    auto* edit = new TbsSkinEdit(form);
    edit->SetParent(form);
    edit->SetBounds(370, 10, 180, 22);
    edit->SetSkinData(LabSkin());
    auto* readOnly = new TbsSkinEdit(form);
    readOnly->SetParent(form);
    readOnly->SetBounds(370, 50, 180, 22);
    readOnly->SetSkinData(LabSkin());
    readOnly->SetText("输出/视频");
    readOnly->SetReadOnly(true);
    form->Show();
    const HWND fh = form->Handle();
    const unsigned long xid = X11WindowOf(fh);
    PumpUntil([&] { return x.Viewable(xid); }, 3000);
    SetForegroundWindow(fh);
    PumpUntil([&] { return x.Focus() == xid && GetActiveWindow() == fh; }, 3000);
    combo->SetFocus();
    Settle();

    TbsPopupListBox* list = combo->FListBox;
    auto clickAt = [&](TPoint p) {
        x.MoveTo(p.X, p.Y);
        x.Click(1);
    };
    auto rowPoint = [&](TbsListBox* l, int index) {
        const TRect r = l->ItemRect(index);
        return ScreenOf(l, 20, r.Top + r.Height() / 2);
    };

    // override-redirect, focus-kept, placed-above: a click on the combo opens its list
    {
        clickAt(ScreenOf(combo, 150, 10));
        bool open = PumpUntil([&] { return combo->IsPopupVisible() && x.Viewable(X11WindowOf(list->Handle())); }, 3000);
        const unsigned long lid = open ? X11WindowOf(list->Handle()) : 0;
        steps.Report("override-redirect", open && x.OverrideRedirect(lid),
                     open ? "the list is a managed window" : "the list did not open");
        Settle();
        steps.Report("focus-kept", open && x.Focus() == xid && GetActiveWindow() == fh && GetFocus() == combo->Handle(),
                     Format("X focus %x (form %x)", uint64_t(x.Focus()), uint64_t(xid)));
        int lx = 0, ly = 0, lw = 0, lh = 0;
        x.RootGeometry(lid, lx, ly, lw, lh);
        const TPoint c = ScreenOf(combo, 0, 0);
        steps.Report("placed-above", open && ly + lh == c.Y && lx == c.X && list->RowCount() == 8,
                     Format("list %d,%d %dx%d, combo at %d,%d, %d rows", lx, ly, lw, lh, c.X, c.Y, list->RowCount()));
        combo->CloseUp(false);
        Settle();
    }
    // drag-select: press on the combo, drag to a row, release there
    {
        const TPoint p = ScreenOf(combo, 150, 10);
        x.MoveTo(p.X, p.Y);
        x.Button(1, true);
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        const TPoint row = rowPoint(list->ListBox, 5);
        x.MoveTo(row.X, row.Y + 5);
        x.MoveTo(row.X, row.Y);
        PumpUntil([&] { return list->ItemIndex() == 5; }, 3000);
        x.Button(1, false);
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        steps.Report("drag-select", ok && combo->ItemIndex() == 5 && combo->Text() == "格式 5",
                     Format("index %d, text %s", combo->ItemIndex(), combo->Text().c_str()));
    }
    // click-select: open with a click, click a row
    {
        clickAt(ScreenOf(combo, 150, 10));
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        Settle();
        clickAt(rowPoint(list->ListBox, list->TopIndex() + 2));
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        const int want = list->TopIndex() + 2;
        steps.Report("click-select", ok && combo->ItemIndex() == want,
                     Format("index %d, wanted %d", combo->ItemIndex(), want));
    }
    // press-elsewhere-cancels: a press on the form away from the combo
    {
        const int before = combo->ItemIndex();
        clickAt(ScreenOf(combo, 150, 10));
        PumpUntil([&] { return combo->IsPopupVisible(); }, 3000);
        list->SetItemIndex(1);
        clickAt(ScreenOf(form, 300, 95));
        bool ok = PumpUntil([&] { return !combo->IsPopupVisible(); }, 3000);
        steps.Report("press-elsewhere-cancels", ok && combo->ItemIndex() == before,
                     Format("open %d, index %d", int(combo->IsPopupVisible()), combo->ItemIndex()));
    }
    // focus-lost-cancels: another client takes the focus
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
    {
        combo->SetItemIndex(4);
        const TPoint p = ScreenOf(combo, 50, 10);
        x.MoveTo(p.X, p.Y);
        x.Click(4);
        bool up = PumpUntil([&] { return combo->ItemIndex() == 3; }, 3000);
        x.Click(5);
        x.Click(5);
        bool down = PumpUntil([&] { return combo->ItemIndex() == 5; }, 3000);
        steps.Report("wheel", up && down, Format("index %d", combo->ItemIndex()));
    }
    // office-drag-select: the same gesture on the office combo
    {
        TbsPopupOfficeListBox* ol = office->FListBox;
        const TPoint p = ScreenOf(office, 150, 20);
        x.MoveTo(p.X, p.Y);
        x.Button(1, true);
        PumpUntil([&] { return office->IsPopupVisible(); }, 3000);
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
    {
        clickAt(ScreenOf(edit, 20, 8));
        PumpUntil([&] { return edit->Focused(); }, 3000);
        const int code = x.MapSpareKeycode(0x100683C);
        if (code) {
            x.KeyCode(code, true);
            x.KeyCode(code, false);
        }
        bool ok = code && PumpUntil([&] { return edit->Text() == "格"; }, 3000);
        steps.Report("edit-text", ok, code ? "text '" + edit->Text() + "'" : "no spare keycode");
    }
    // readonly-copy: select two characters of the read-only edit, copy, and read it from another client
    {
        clickAt(ScreenOf(readOnly, 20, 8));
        PumpUntil([&] { return readOnly->Focused(); }, 3000);
        x.Tap(XK_Home);
        x.Key(XK_Shift_L, true);
        x.Tap(XK_Right);
        x.Tap(XK_Right);
        x.Key(XK_Shift_L, false);
        x.Key(XK_Control_L, true);
        x.Tap(XK_c);
        x.Tap(XK_x);
        x.Key(XK_Control_L, false);
        x.Tap(XK_Delete);
        PumpUntil([&] { return readOnly->SelLength() == 2 && GetClipboardText() == "输出"; }, 3000);
        std::string read;
        const bool got = TForeignSelection::Read("CLIPBOARD", read, [] { Settle(10); });
        steps.Report("readonly-copy", got && read == "输出" && readOnly->Text() == "输出/视频",
                     "read '" + read + "', text '" + readOnly->Text() + "'");
    }
    form->Free();
    ProcessPendingMessages();
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
