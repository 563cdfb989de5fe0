// The MDI scene of the lab: an MDI main form with a skinned frame and a window menu, its skinned children,
// the family commands, an MDI tab bar, and what `print tabs` and `print mdi` show of them.
#include <cstdio>

#include "Lab.h"
#include "Menus.h"
#include "ScriptInput.h"
#include "bsSkinForm.h"
#include "bsSkinMDITabs.h"

namespace skinlab {

namespace {

// These four are plain pointers into the scene, set by MakeScene and MakeTabBar. GFrame doubles as
// the sign that a scene stands, which NeedScene and MakeScene test.
TForm* GMain = nullptr;
TbsSkinForm* GFrame = nullptr;
TMenuItem* GWindowMenu = nullptr;
TbsSkinMDITabsBar* GBar = nullptr;

std::string Ms() { return std::to_string(NowMs()); }
std::string Rect4(const TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}
// Reads word i as a number. A std::invalid_argument from the parser is rethrown as TScriptError
// with the same text, so a bad number is reported like the other script errors here.
int Num(const std::vector<std::string>& t, size_t i)
{
    try {
        return toolscript::Number(t, i);
    } catch (const std::invalid_argument& e) {
        throw TScriptError(e.what());
    }
}

// Must run before GMain, GFrame or GWindowMenu is used, since all three are null until MakeScene
// has run.
void NeedScene()
{
    if (!GFrame)
        throw TScriptError("no MDI scene (mdi scene W H first)");
}

// The MDI main form of W x H client at (0, 0), as the application's main form.
void MakeScene(int W, int H)
{
    // Both refusals come before anything is created, so a refused `mdi scene` leaves no half-made
    // form behind.
    if (GFrame)
        throw TScriptError("the MDI scene exists already");
    if (Application->MainForm())
        throw TScriptError("the MDI scene must be made before the main form is used");
    TLabForm* main = nullptr;
    // The first form made through Application->CreateForm becomes the main form, which is why an
    // earlier main form is refused above. A form made with plain new would not get that role.
    Application->CreateForm(main);
    main->SetName("M");
    main->SetFormStyle(fsMDIForm);
    main->SetBorderStyle(bsNone);
    main->SetBounds(0, 0, W, H);
    main->SetCaption("M");
    GFrame = new TbsSkinForm(main);
    GFrame->SetSkinData(LabSkin());
    auto* menu = new TMainMenu(main);
    GWindowMenu = new TMenuItem(menu);
    GWindowMenu->SetCaption("Window");
    menu->Items()->Add(GWindowMenu);
    main->SetWindowMenu(GWindowMenu);
    GMain = main;
    Controls["M"] = main;
    // Shown last, so the form first appears with its frame, skin and window menu already in place.
    main->Show();
}

void MakeChild(const std::vector<std::string>& t)
{
    NeedScene();
    // The words are "mdi", "child" and NAME, so 3 words mean the default bounds and 7 mean X, Y, W
    // and H are all given. Anything between, such as X and Y alone, is refused.
    if (t.size() != 3 && t.size() != 7)
        throw TScriptError("usage: mdi child NAME [X Y W H]");
    const std::string name = t[2];
    auto* f = new TLabForm(Application);
    f->SetName(name);
    f->SetCaption(name);
    f->SetFormStyle(fsMDIChild);
    f->SetBorderStyle(bsSizeable);
    if (t.size() == 7)
        f->SetBounds(Num(t, 3), Num(t, 4), Num(t, 5), Num(t, 6));
    else
        f->SetBounds(10, 10, 200, 150);
    // The default close action of an MDI child is to minimize it, so caFree is needed for a close
    // to free the form. The name is captured by value because the handler outlives this call.
    f->OnClose = TCloseEvent::FromCallable([name](TObject*, TCloseAction& Action) {
        Out(Ms() + " " + name + ": OnClose");
        Action = caFree;
    });
    auto* frame = new TbsSkinForm(f);
    frame->SetSkinData(LabSkin());
    Controls[name] = f;
    // Controls holds a plain pointer to the child, so the form is handed to Forget while it is
    // being destroyed, whichever way that came about.
    f->OnDestroy = TNotifyEvent::FromCallable([f](TObject*) { Forget(f); });
    f->Show();
}

void MakeTabBar(const std::vector<std::string>& t)
{
    NeedScene();
    if (t.size() < 3)
        throw TScriptError("usage: mdi tabbar W [close] [add]");
    if (GBar)
        throw TScriptError("the tab bar exists already");
    GBar = new TbsSkinMDITabsBar(GMain);
    GBar->SetName("Tabs");
    GBar->SetAlign(alNone);
    GBar->SetBounds(0, 0, Num(t, 2), 25);
    GBar->SetUseSkinSize(false);
    // Options start at word 3, in any order. `mdi tabbar 600 close add` gives width 600 from t[2],
    // then t[3] and t[4] turn on the close and add buttons.
    for (size_t i = 3; i < t.size(); ++i)
        if (t[i] == "close")
            GBar->SetShowCloseButtons(true);
        else if (t[i] == "add")
            GBar->SetShowAddButton(true);
        else
            throw TScriptError("usage: mdi tabbar W [close] [add]");
    GBar->SetParent(GMain);
    GBar->SetSkinData(LabSkin());
    // The link is made in both directions: the bar is told its frame here and the frame its bar on
    // the next line. Both are in place before the existing children get their tabs below.
    GBar->SetbsSkinForm(GFrame);
    GFrame->SetMDITabsBar(GBar);
    Controls["Tabs"] = GBar;
    GBar->OnAddButtonClick = TNotifyEvent::FromCallable([](TObject*) { Out(Ms() + " Tabs: OnAddButtonClick"); });
    // The children shown before the bar came get their tabs in their order.
    for (TCustomForm* f : GMain->MDIChildList())
        if (f->Visible())
            GBar->AddTab(f);
}

void PrintTabs()
{
    NeedScene();
    if (!GBar)
        throw TScriptError("no tab bar (mdi tabbar W first)");
    // Repainted before the fields are read, so the rectangles and the hidden count printed below
    // are those after a fresh paint.
    GBar->Repaint();
    Out("tabs count=" + std::to_string(GBar->TabCount()) + " hidden=" + std::to_string(GBar->FInVisibleCount) +
        " add=" + Rect4(GBar->FAddButtonRect) + " list=" + (GBar->FListButton ? "1" : "0") +
        " hidelist=" + (GBar->FHideListButton ? "1" : "0"));
    for (int i = 0; i < GBar->TabCount(); ++i) {
        const TbsMDITab* tab = GBar->Tabs(i);
        // A hidden tab prints the word "hidden" where its rectangle would stand, and close=
        // appears only while the bar shows close buttons.
        Out("  " + tab->Child->Name() + " " + (tab->Visible ? Rect4(tab->ObjectRect) : std::string("hidden")) +
            (tab->Active ? " active" : "") + (tab->MouseIn ? " hot" : "") +
            (GBar->ShowCloseButtons() ? " close=" + Rect4(tab->ButtonRect) : std::string()));
    }
}

void PrintMDI()
{
    NeedScene();
    TCustomForm* active = GMain->ActiveMDIChild();
    Out("mdi children=" + std::to_string(GMain->MDIChildCount()) + " active=" + (active ? active->Name() : "none") +
        " client=" + Rect4(GFrame->GetMDIClientRect()) + " maximized=" + (GFrame->GetMDIChildMaximized() ? "1" : "0"));
    for (TCustomForm* f : GMain->MDIChildList()) {
        // Indexed by the frame's WindowState(), so the order must stay normal, minimized,
        // maximized. A child without a skin frame prints "-" instead.
        static const char* states[] = {"normal", "minimized", "maximized"};
        TbsSkinForm* c = GetSkinFormComponent(f);
        Out("  " + f->Name() + " " + Rect4(f->BoundsRect()) + " " + (c ? states[c->WindowState()] : "-") +
            (f->Visible() ? "" : " hidden"));
    }
    std::string items;
    // Joins the captions with "|" and marks a checked item with "*": items A and B with B checked
    // give "A|B*". An empty menu gives an empty text.
    for (int i = 0; i < GWindowMenu->Count(); ++i)
        items += (i ? "|" : "") + GWindowMenu->Items(i)->Caption() + (GWindowMenu->Items(i)->Checked() ? "*" : "");
    Out("  menu " + toolscript::Escape(items));
    for (TbsSkinScrollBar* b : {GFrame->MDIHScrollBar(), GFrame->MDIVScrollBar()})
        if (b && b->Visible())
            Out(std::string("  ") + (b == GFrame->MDIHScrollBar() ? "hbar " : "vbar ") + Rect4(b->BoundsRect()) +
                " range=" + std::to_string(b->Min()) + ".." + std::to_string(b->Max()) +
                " page=" + std::to_string(b->PageSize()) + " pos=" + std::to_string(b->Position()));
}

}   // namespace

const char* MDICommandUsage =
    "  mdi scene W H                        an MDI main form M (client W x H at 0, 0; skinned frame, window\n"
    "                                       menu) as the application's main form (--scene mdi: 600 x 400)\n"
    "  mdi child NAME [X Y W H]             a skinned MDI child, shown (closing frees it)\n"
    "  mdi tabbar W [close] [add]           an MDI tab bar Tabs, W x 25 at the top, with close or add buttons\n"
    "  mdi tile horizontal|vertical | mdi cascade | mdi minimize-all | mdi maximize-all | mdi restore-all |\n"
    "  mdi close-all | mdi next | mdi menu NAME   the family commands, the next child, a window-menu item\n"
    "  print tabs | print mdi               the tab bar's tabs; the children, window menu and scroll bars\n";

void StartMDIScene() { MakeScene(600, 400); }

void StopMDIScene()
{
    // Only the pointers are dropped here; the frame, menu and bar have the main form as their
    // owner. Afterwards NeedScene refuses the scene's commands again.
    GMain = nullptr;
    GFrame = nullptr;
    GWindowMenu = nullptr;
    GBar = nullptr;
}

// Returns false for a command that is not one of these, so the caller can offer it elsewhere.
// Misuse of a command that is one of these throws TScriptError instead.
bool RunMDICommand(const std::vector<std::string>& t)
{
    if (t.size() == 2 && t[0] == "print" && t[1] == "tabs")
        return PrintTabs(), true;
    if (t.size() == 2 && t[0] == "print" && t[1] == "mdi")
        return PrintMDI(), true;
    if (t.empty() || t[0] != "mdi")
        return false;
    if (t.size() < 2)
        throw TScriptError("usage: mdi scene|child|tabbar|tile|cascade|minimize-all|maximize-all|restore-all|close-all|next|menu ...");
    const std::string& op = t[1];
    if (op == "scene") {
        if (t.size() != 4)
            throw TScriptError("usage: mdi scene W H");
        MakeScene(Num(t, 2), Num(t, 3));
        return true;
    }
    if (op == "child")
        return MakeChild(t), true;
    if (op == "tabbar")
        return MakeTabBar(t), true;
    // The check stands below scene, child and tabbar because `mdi scene` has to run without a
    // scene, and the other two check for themselves.
    NeedScene();
    if (op == "tile") {
        if (t.size() != 3 || (t[2] != "horizontal" && t[2] != "vertical"))
            throw TScriptError("usage: mdi tile horizontal|vertical");
        // Tile takes no argument and so must find the direction already set.
        GFrame->SetTileMode(t[2] == "horizontal" ? tbHorizontal : tbVertical);
        GFrame->Tile();
    } else if (op == "cascade")
        GFrame->Cascade();
    else if (op == "minimize-all")
        GFrame->MinimizeAll();
    else if (op == "maximize-all")
        GFrame->MaximizeAll();
    else if (op == "restore-all")
        GFrame->RestoreAll();
    else if (op == "close-all")
        GFrame->CloseAll();
    else if (op == "next")
        GMain->Next();
    else if (op == "menu") {
        if (t.size() != 3)
            throw TScriptError("usage: mdi menu NAME");
        // The whole caption has to match, and the first match wins when captions repeat. Returning
        // straight after Click also means the menu is not walked further once the item's handler
        // has run.
        for (int i = 0; i < GWindowMenu->Count(); ++i)
            if (GWindowMenu->Items(i)->Caption() == t[2]) {
                GWindowMenu->Items(i)->Click();
                return true;
            }
        throw TScriptError("no window-menu item " + t[2]);
    } else
        throw TScriptError("unknown mdi command " + op);
    return true;
}

}   // namespace skinlab
