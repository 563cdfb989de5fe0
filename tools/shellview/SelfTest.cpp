// The display self-test: the gallery on a tree of its own, driven from a second connection through XTest;
// each step checks what the views did.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <X11/keysym.h>

#include "Clock.h"
#include "Forms.h"
#include "MessageLoop.h"
#include "Shellview.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "bsSkinForm.h"
#include "bsSkinShellCtrls.h"

namespace shellview {

namespace {

bool PumpUntilTrue(const std::function<bool()>& Done, int TimeoutMs) { return ::PumpUntil(Done, TimeoutMs, 20); }

void Settle() { PumpUntilTrue([] { return false; }, 150); }

// A folder of the self-test's own, removed at the end.
class TOwnTree {
public:
    TOwnTree()
    {
        char pattern[] = "/tmp/shellview_selftest_XXXXXX";
        const char* p = ::mkdtemp(pattern);
        Root = p ? p : "";
        for (const char* d : {"alpha", "alpha/inner", "beta", "gamma"})
            ::mkdir((Root + "/" + d).c_str(), 0755);
        const struct {
            const char* Name;
            size_t Size;
        } files[] = {{"big.mp4", 3000}, {"mid.avi", 2000}, {"small.mkv", 1000}, {"xray.txt", 10}};
        for (auto& f : files)
            std::ofstream(Root + "/" + f.Name) << std::string(f.Size, 'x');
    }
    ~TOwnTree()
    {
        std::error_code ec;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ec);
    }
    std::string Root;
};

template <class T>
T* Find(TForm* F)
{
    for (int i = 0; i < F->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<T*>(F->Components(i)))
            return c;
    return nullptr;
}

// The shell views driven on the X display as a user would, step by step.
class TShellSelfTest {
public:
    TSteps steps;

    // The gallery on the screen over a folder tree of its own; false (and why, printed) where it cannot be.
    bool Open()
    {
        if (own.Root.empty()) {
            std::printf("FAIL tree: no folder of its own\n");
            return false;
        }
        if (!OpenDriver(x))
            return false;
        f = BuildGallery(own.Root, own.Root, nullptr);
        // With a skin form component, as the program's forms have: it makes the form's window again.
        (new TbsSkinForm(f))->SetMenusSkinData(LoadDefaultSkinData(f));
        f->SetBounds(100, 80, f->Width(), f->Height());
        list = Find<TbsSkinFileListView>(f);
        tree = Find<TbsSkinDirTreeView>(f);
        combo = Find<TbsSkinShellComboBox>(f);
        combo->CloseUp(false);
        xid = X11WindowOf(f->Handle());
        if (!PumpUntilTrue([&] { return x.Viewable(xid); }, 5000)) {
            std::printf("FAIL show: the gallery is not on the screen\n");
            return false;
        }
        TX11Driver::SyncDisplay(X11Display());
        Settle();
        return true;
    }

    // double-click-navigates: a double click on a folder row opens it.
    void DoubleClickNavigates()
    {
        click(rowPoint(rowOf("alpha")));
        x.Click(1);
        const bool ok = PumpUntilTrue([&] { return list->Path() == own.Root + "/alpha"; }, 3000);
        steps.Report("double-click-navigates", ok, "the list shows " + list->Path());
    }

    // backspace-back: Backspace goes to the parent.
    void BackspaceBack()
    {
        x.Tap(XK_BackSpace);
        const bool ok = PumpUntilTrue([&] { return list->Path() == own.Root; }, 3000);
        steps.Report("backspace-back", ok, "the list shows " + list->Path());
    }

    // typeahead: typing the first letters selects the row they begin.
    void TypeAhead()
    {
        x.Tap(XK_x);
        const bool ok = PumpUntilTrue([&] { return list->ItemIndex() == rowOf("xray.txt"); }, 3000);
        steps.Report("typeahead", ok, Format("row %d selected", list->ItemIndex()));
    }

    // header-sort: a click on "Size" orders the files by size, folders first.
    void HeaderSort()
    {
        TRect r;
        SendMessage(list->SkinHeaderHandle() ? list->SkinHeaderHandle() : list->HeaderHandle(), HDM_GETITEMRECT, 1,
                    LPARAM(&r));
        TPoint p{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
        ClientToScreen(list->HeaderHandle(), &p);
        click(p);
        const bool ok = PumpUntilTrue(
            [&] { return list->SortColumn() == 1 && list->FolderAt(3)->DisplayName() == "xray.txt"; }, 3000);
        steps.Report("header-sort", ok, Format("sort column %d", list->SortColumn()));
    }

    // rename: F2 edits the selected row's label; Enter renames the file.
    void Rename()
    {
        list->SetItemIndex(rowOf("small.mkv"));
        list->SetFocus();
        Settle();
        x.Tap(XK_F2);
        Settle();
        for (unsigned long k : {XK_End, XK_BackSpace, XK_BackSpace, XK_BackSpace, XK_t, XK_x, XK_t, XK_Return})
            x.Tap(k);
        const bool ok = PumpUntilTrue([&] { return FileExists(own.Root + "/small.txt"); }, 3000);
        steps.Report("rename", ok, "small.txt is not there");
    }

    // tree-expand: a click on a node's button shows its children.
    void TreeExpand()
    {
        TTreeNode* alpha = nullptr;
        for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == "alpha")
                alpha = n;
        bool ok = false;
        if (alpha) {
            // The button sits in the middle of the indent before the node's level.
            const TRect r = alpha->DisplayRect(false);
            const int depth = alpha->Level() + (tree->ShowRoot() ? 1 : 0);
            click(screen(tree, (depth - 1) * tree->Indent() + tree->Indent() / 2 - tree->HScroll(),
                         (r.Top + r.Bottom) / 2));
            ok = PumpUntilTrue([&] { return alpha->Expanded() && alpha->Count() == 1; }, 3000);
        }
        steps.Report("tree-expand", ok, "alpha is not expanded");
    }

    // combo-pick: a row picked in the drop-down moves the list and the tree.
    void ComboPick()
    {
        click(screen(combo, combo->Width() - 8, combo->Height() / 2));
        bool ok = PumpUntilTrue([&] { return combo->IsPopupVisible(); }, 3000);
        if (ok) {
            const int row = combo->Items()->IndexOf("beta");
            TbsPopupListBox* popup = combo->FListBox;
            const TRect r = popup->ItemRect(row);
            click(popup->ListBox->ClientToScreen(TPoint{r.Left + 10, (r.Top + r.Bottom) / 2}));
            ok = PumpUntilTrue(
                [&] { return list->Path() == own.Root + "/beta" && tree->Path() == own.Root + "/beta"; }, 3000);
        }
        steps.Report("combo-pick", ok, "the list shows " + list->Path());
    }

    // auto-refresh: with automatic refresh a new file appears in the list.
    void AutoRefresh()
    {
        list->SetPath(own.Root + "/beta");
        list->SetAutoRefresh(true);
        Settle();
        std::ofstream(own.Root + "/beta/new.txt") << "n";
        const bool ok = PumpUntilTrue([&] { return list->Items()->Count() == 1; }, 5000);
        steps.Report("auto-refresh", ok, Format("%d rows", list->Items()->Count()));
        list->SetAutoRefresh(false);
    }

    // right-click-menu: on a form whose skin form component has a menu engine, a right click on a file opens
    // its verbs; "Rename" chosen in the menu (by a click, then by Down until it is highlighted and Enter) edits
    // its label once the menu has closed.
    void RightClickMenu()
    {
        auto* mf = new TForm(Application);
        mf->SetBorderStyle(bsNone);
        mf->SetBounds(120, 120, 400, 240);
        auto* frame = new TbsSkinForm(mf);
        frame->SetMenusSkinData(LoadDefaultSkinData(mf));
        auto* ml = new TbsSkinFileListView(mf);
        ml->SetParent(mf);
        ml->SetBounds(0, 0, 400, 240);
        ml->SetViewStyleProp(vsReport);
        ml->SetRoot(own.Root);
        mf->Show();
        bool shown = PumpUntilTrue([&] { return x.Viewable(X11WindowOf(mf->Handle())); }, 5000);
        TX11Driver::SyncDisplay(X11Display());
        Settle();
        int row = -1;
        for (int i = 0; shown && i < ml->FolderCount(); ++i)
            if (ml->FolderAt(i)->DisplayName() == "big.mp4")
                row = i;
        bool ok = shown && row >= 0;
        std::string why = "no menu";
        for (bool keys : {false, true}) {
            if (!ok)
                break;
            const TRect r = ml->ItemDisplayRect(row, drLabel);
            const TPoint p = screen(ml, r.Left + 4, (r.Top + r.Bottom) / 2);
            click(p);
            ml->SetFocus();
            Settle();
            click(p, 3);
            ok = PumpUntilTrue([&] { return frame->SkinMenu->Visible(); }, 3000);
            if (!ok)
                break;
            TbsSkinPopupWindow* level = frame->SkinMenu->TopLevel();
            const int items = level->ItemCount();
            int rename = -1;
            for (int i = 0; i < items; ++i)
                if (level->Items(i)->MenuItem && level->Items(i)->MenuItem->Caption() == "Rename")
                    rename = i;
            if (rename >= 0 && keys) {
                for (int i = 0; i < items && level->ActiveItem != rename; ++i) {
                    const int before = level->ActiveItem;
                    x.Tap(XK_Down);
                    PumpUntilTrue([&] { return level->ActiveItem != before; }, 1000);
                }
                x.Tap(XK_Return);
            } else if (rename >= 0) {
                const TRect ir = level->Items(rename)->ObjectRect;
                click(level->ClientToScreen(TPoint{(ir.Left + ir.Right) / 2, (ir.Top + ir.Bottom) / 2}));
            }
            ok = rename >= 0 && PumpUntilTrue([&] { return !frame->SkinMenu->Visible() && ml->IsEditing(); }, 3000);
            why = Format("%d rows, Rename at %d; the menu %s; the label %s edited", items, rename,
                         frame->SkinMenu->Visible() ? "stays open" : "closed", ml->IsEditing() ? "is" : "is not") +
                  (keys ? " (keys)" : " (click)");
            if (ml->IsEditing())
                x.Tap(XK_Escape);
            PumpUntilTrue([&] { return !ml->IsEditing(); }, 3000);
            ok = ok && ml->ItemIndex() == row;
        }
        steps.Report("right-click-menu", ok, why);
        mf->Release();
        ProcessPendingMessages();
    }

private:
    static TPoint screen(TControl* c, int X, int Y) { return c->ClientToScreen(TPoint{X, Y}); }
    void click(TPoint P, int Button = 1)
    {
        x.MoveTo(P.X, P.Y);
        Settle();
        x.Click(Button);
        Settle();
    }
    TPoint rowPoint(int Index)
    {
        const TRect r = list->ItemDisplayRect(Index, drLabel);
        return screen(list, r.Left + 4, (r.Top + r.Bottom) / 2);
    }
    int rowOf(const std::string& Name)
    {
        for (int i = 0; i < list->FolderCount(); ++i)
            if (list->FolderAt(i)->DisplayName() == Name)
                return i;
        return -1;
    }

    TOwnTree own;
    TX11Driver x;
    TForm* f = nullptr;
    TbsSkinFileListView* list = nullptr;
    TbsSkinDirTreeView* tree = nullptr;
    TbsSkinShellComboBox* combo = nullptr;
    unsigned long xid = 0;
};

} // namespace

int RunSelfTest()
{
    TShellSelfTest t;
    if (!t.Open())
        return 1;
    t.DoubleClickNavigates();
    t.BackspaceBack();
    t.TypeAhead();
    t.HeaderSort();
    t.Rename();
    t.TreeExpand();
    t.ComboPick();
    t.AutoRefresh();
    t.RightClickMenu();
    return t.steps.Failed ? 1 : 0;
}

}   // namespace shellview
