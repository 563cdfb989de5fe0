// skinlab's ribbon scene: a sizeable form with a skin frame and a ribbon of five tabs whose pages hold
// groups of speed buttons, three image items (with hints, one with a popup menu) and an application menu
// of command and page items. Runs a script against it (the lab's language, points named @NAME, scene
// commands and prints), saves its picture, or drives it on an X display.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Headless.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "RibbonProbeSkin.h"
#include "ScriptInput.h"
#include "TextEngine.h"
#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsSkinMenus.h"
#include "bsribbon.h"

namespace skinlab {

namespace {

// Goes to stderr with exit code 2 on bad arguments and to stdout with 0 for --help.
// RunRibbonCommand repeats the command forms in its own error messages, so a change of syntax has
// to be made in both places.
const char* RibbonUsage =
    "usage: skinlab --scene ribbon [--skin default|none|probe[:VARIANT]] [--test-font] [--size WxH]\n"
    "                              [--script FILE] [--out FILE.png]\n"
    "       skinlab --scene ribbon --x11 [--skin ...] [--test-font] --selftest ribbon\n"
    "\n"
    "  The scene: a sizeable form with a skin frame; a ribbon of five tabs (pages of button groups), three\n"
    "  image items (hints; item1 opens a popup menu) and an application menu (mitem0-3 commands, mitem4-6\n"
    "  pages). --script runs FILE, then --out saves the form's picture. Probe variants: plain, same,\n"
    "  nomdihot.\n"
    "\n"
    "Script: the lab's language (skinlab --help) with points also written @NAME (@tabN @itemN @mdiN\n"
    "@appbutton @mitemN @back @grip @arrow0 @arrow1 @page @caption), and:\n"
    "  print ribbon|appmenu|frame              the state\n"
    "  tab N Visible=0|1|Caption=TEXT          a tab's visibility or its page's caption\n"
    "  item N Visible=0|1|Enabled=0|1          an image item\n"
    "  mdi maximize|restore                    the MDI child buttons\n"
    "  page ScrollOffset=N|HotScroll=0|1       the shown page's scrolling\n"
    "  skin probe[:VARIANT]                    the probe skin, announced as a change\n"
    "  on NAME.EVENT free form|ribbon|menu|page|self   frees a part when the event runs (page: the page\n"
    "                                          shown before the tab changed)\n"
    "  size W H                                the form's size\n"
    "Events print as \"MS NAME: Event Sender\".\n"
    "exit codes: 0 done, 1 an error, 2 a usage or script error\n";

// One caption for each tab: BuildScene's loop runs to a fixed five and indexes this array, so the
// two counts must change together. The text is not ASCII, and `print ribbon` writes the shown
// page's caption as it stands.
const char* TabCaptions[] = {"开始", "编辑", "视图", "工具", "帮助"};

// Everything the script commands can reach. The pointers are null until BuildScene fills them and
// are nulled again when RunAction frees a part, so a null pointer here means that the part is gone
// and must be tested for before use.
struct TScene {
    TForm* Form = nullptr;
    TbsSkinForm* Frame = nullptr;
    TbsRibbon* Ribbon = nullptr;
    TbsAppMenu* Menu = nullptr;
    TbsSkinPopupMenu* Popup = nullptr;
    TbsSkinHint* Hint = nullptr;
    TImageList* Images = nullptr;
    // Actions bound to events: "NAME.EVENT" -> what to free.
    std::map<std::string, std::string> Actions;
    // The page shown before the last change of tab.
    TbsRibbonPage* OldPage = nullptr;
};

// The one scene of the process, shared by the event handlers, the point lookup, the prints and the
// commands. Assigning a fresh TScene drops the pointers and the bound actions together but frees
// nothing, so the form has to be freed first.
TScene S;

// Gives the ribbon and the menu fixed names by comparing pointers; another component goes by its
// Name, or by its class name when that is empty. A sender that is no TComponent prints as "?".
std::string NameOfSender(TObject* Sender)
{
    if (Sender == S.Ribbon)
        return "ribbon";
    if (Sender == S.Menu)
        return "appmenu";
    if (auto* c = dynamic_cast<TComponent*>(Sender))
        return c->Name().empty() ? c->ClassName() : c->Name();
    return "?";
}

void RunAction(const std::string& Key);

// NAME.EVENT of the scene's parts (the ribbon, the menu, the image and menu items).
bool IsSceneEvent(const std::string& Key)
{
    // The name is the text before the dot, or the whole key if there is no dot; rfind(prefix, 0)
    // == 0 tests for a prefix. The event's own name is not checked here, so a misspelt one is
    // accepted and its action simply does not run.
    const std::string name = Key.substr(0, Key.find('.'));
    return name == "ribbon" || name == "appmenu" || name.rfind("item", 0) == 0 || name.rfind("mitem", 0) == 0;
}

// Makes a handler that prints one line for the event and then runs the action bound to
// "Name.Event", if there is one. Both strings are captured by value because the handler outlives
// this call.
TNotifyEvent Printer(const std::string& Name, const std::string& Event)
{
    return TNotifyEvent::FromCallable([Name, Event](TObject* Sender) {
        // The page has to be noted while the ribbon still shows it. By OnChangePage it can no
        // longer be asked for, and `free page` needs it then.
        if (Event == "OnChangingPage" && S.Ribbon)
            S.OldPage = S.Ribbon->ActivePage();
        // The line is built and printed before the action runs, since the action may free the
        // sender.
        Out(std::to_string(NowMs()) + " " + Name + ": " + Event + " " + NameOfSender(Sender));
        // This stays the last statement: the action may delete the item that holds this handler,
        // and the captures go with it. The key is a temporary of this call, so RunAction can go on
        // reading it.
        RunAction(Name + "." + Event);
    });
}

// A captioned group of N speed buttons at X on a page.
void AddGroup(TWinControl* Page, int X, int N, const std::string& Caption)
{
    auto* g = new TbsSkinPanel(S.Form);
    g->SetParent(Page);
    g->SetRibbonStyle(true);
    g->SetCaption(Caption);
    g->SetSkinData(LabSkin());
    // Each button takes 44 pixels, 40 for itself and 4 of gap, and 8 more are left for the edges.
    // For N = 3 the buttons start at 4, 48 and 92 and the panel is 140 wide.
    g->SetBounds(X, 2, 8 + N * 44, 80);
    for (int i = 0; i < N; ++i) {
        auto* b = new TbsSkinSpeedButton(S.Form);
        b->SetParent(g);
        b->SetSkinData(LabSkin());
        // The group's first letter and a number counted from 1, so the group "GA" holds G1, G2 and
        // so on.
        b->SetCaption(Caption.substr(0, 1) + std::to_string(i + 1));
        b->SetBounds(4 + i * 44, 4, 40, 40);
    }
}

// Builds the parts with the form as their owner, so that freeing the form takes them along.
// LabSkin() is handed to each skinned part, which is why the skin is applied before this is
// called.
void BuildScene(int W, int H)
{
    S.Form = new TForm(Application);
    S.Form->SetName("form");
    S.Form->SetBorderStyle(bsSizeable);
    S.Form->SetCaption("Ribbon");
    S.Form->SetBounds(100, 80, W, H);
    S.Form->Font()->SetHeight(-13);
    S.Form->SetColor(clBtnFace);
    S.Frame = new TbsSkinForm(S.Form);
    S.Frame->SetSkinData(LabSkin());
    S.Hint = new TbsSkinHint(S.Form);
    S.Hint->SetSkinData(LabSkin());
    S.Images = SquareList(Application, 16, {0xC03030, 0x30C030, 0x3030C0}, false);

    S.Ribbon = new TbsRibbon(S.Form);
    S.Ribbon->SetName("ribbon");
    S.Ribbon->SetParent(S.Form);
    S.Ribbon->SetSkinData(LabSkin());
    S.Ribbon->SetAppButtonCaption("File");
    S.Ribbon->SetButtonsImageList(S.Images);
    S.Ribbon->SetSkinHint(S.Hint);
    S.Ribbon->SetButtonsShowHint(true);
    S.Frame->SetSkinRibbon(S.Ribbon);
    for (int t = 0; t < 5; ++t) {
        // A new tab brings its page with it, so the page is fetched from the tab and not created
        // here.
        TbsRibbonPage* p = S.Ribbon->Tabs()->Add()->Page();
        p->SetCaption(TabCaptions[t]);
        // 3 + t % 2 gives the pages 3, 4, 3, 4 and 3 buttons in their first group. The letter
        // follows the tab, from GA and HA on the first to GE and HE on the last.
        AddGroup(p, 2, 3 + t % 2, std::string("G") + char('A' + t));
        AddGroup(p, 160, 2, std::string("H") + char('A' + t));
    }
    S.Ribbon->SetTabIndex(0);

    S.Popup = new TbsSkinPopupMenu(S.Form);
    S.Popup->SetName("popup");
    for (const char* c : {"One", "Two"}) {
        auto* mi = new TMenuItem(S.Popup);
        mi->SetCaption(c);
        S.Popup->Items()->Add(mi);
    }
    // The middle item is given an empty hint; it is also the one that gets the popup menu below.
    const char* hints[] = {"Help", "", "Options"};
    for (int i = 0; i < 3; ++i) {
        TbsRibbonButtonItem* b = S.Ribbon->Buttons()->Add();
        b->SetImageIndex(i);
        b->SetHint(hints[i]);
        // The number in the name is the item's index at this moment. Scripts use the same name in
        // @itemN and in `on itemN.OnClick`.
        b->OnClick = Printer("item" + std::to_string(i), "OnClick");
    }
    S.Ribbon->Buttons()->GetItem(1)->SetPopupMenu(S.Popup);

    S.Menu = new TbsAppMenu(S.Form);
    S.Menu->SetName("appmenu");
    S.Menu->SetParent(S.Form);
    S.Menu->SetSkinData(LabSkin());
    S.Menu->SetItemWidth(150);
    S.Ribbon->SetAppMenu(S.Menu);
    S.Menu->OnMouseUp = TMouseEvent::FromCallable([](TObject* Sender, TMouseButton, TShiftState, int, int) {
        Out(std::to_string(NowMs()) + " appmenu: OnMouseUp " + NameOfSender(Sender));
    });
    const char* commands[] = {"New", "Open", "Save", "Exit"};
    for (int i = 0; i < 4; ++i) {
        TbsAppMenuItem* it = S.Menu->Items()->Add();
        it->SetCaption(commands[i]);
        // The commands are added first and so take the indexes 0 to 3, matching mitem0 to mitem3.
        // The page items added below get no OnClick and print no click of their own.
        it->OnClick = Printer("mitem" + std::to_string(i), "OnClick");
    }
    const char* pages[] = {"Recent", "Print", "Share"};
    for (int i = 0; i < 3; ++i) {
        // These follow the four commands, so page i sits at item 4 + i: "Recent" is mitem4 and
        // "Share" is mitem6.
        TbsAppMenuItem* it = S.Menu->Items()->Add();
        it->SetCaption(pages[i]);
        TbsAppMenuPage* p = S.Menu->CreatePage();
        p->SetName(std::string("page") + pages[i]);
        it->SetPage(p);
        auto* b = new TbsSkinButton(S.Form);
        b->SetName(std::string("button") + pages[i]);
        b->SetParent(p);
        b->SetSkinData(LabSkin());
        b->SetCaption(pages[i]);
        b->SetBounds(10, 10, 100, 28);
        p->SetFirstActiveControl(b);
    }
    // Item 4 is the first one with a page, because four commands come before it. Adding or
    // removing a command means changing this index too.
    S.Menu->SetActivePage(S.Menu->Items()->GetItem(4)->Page());
    // The events print from here on.
    S.Ribbon->OnChangingPage = Printer("ribbon", "OnChangingPage");
    // The handlers are set after the tabs, the pages and the active page, so that building the
    // scene prints none of these events and a script's output begins with what showing the form
    // causes.
    S.Ribbon->OnChangePage = Printer("ribbon", "OnChangePage");
    S.Ribbon->OnMenuClose = Printer("ribbon", "OnMenuClose");
    S.Menu->OnShowingMenu = Printer("appmenu", "OnShowingMenu");
    S.Menu->OnShowMenu = Printer("appmenu", "OnShowMenu");
    S.Menu->OnHidingMenu = Printer("appmenu", "OnHidingMenu");
    S.Menu->OnHideMenu = Printer("appmenu", "OnHideMenu");
    S.Menu->OnChangePage = Printer("appmenu", "OnChangePage");
    S.Form->Show();
    // Lets the messages caused by showing the form run now, before the first command or picture.
    ProcessPendingMessages();
}

// Applies "default", "none" or "probe[:VARIANT]". Without a colon, find gives npos and substr(0,
// npos) is the whole text; "probe:same" splits into "probe" and "same".
void ApplySceneSkin(const std::string& Skin)
{
    const size_t colon = Skin.find(':');
    const std::string base = Skin.substr(0, colon);
    if (base == "probe") {
        // The probe is laid over the default skin, so that one is loaded first, whatever skin was
        // in use before.
        ApplySkin("default");
        if (!ribbonprobe::ApplyRibbonProbe(LabSkin(), colon == std::string::npos ? "" : Skin.substr(colon + 1)))
            throw TScriptError("unknown probe variant " + Skin);
    } else if (base == "default" || base == "none")
        ApplySkin(base);
    else
        throw TScriptError("unknown skin " + Skin);
}

// Checks a skin's name without touching the skin, so that the command line can be refused before
// the lab is opened and a script's bad variant leaves the present skin in place. A new variant has
// to be added here as well as in the probe itself.
bool SkinOk(const std::string& Skin)
{
    const size_t colon = Skin.find(':');
    const std::string base = Skin.substr(0, colon), v = colon == std::string::npos ? "" : Skin.substr(colon + 1);
    if (base == "probe")
        return v.empty() || v == "plain" || v == "same" || v == "nomdihot";
    return colon == std::string::npos && (base == "default" || base == "none");
}

// Called from the handlers made by Printer, so the key has the form "NAME.EVENT" with a name that
// BuildScene gave. An event with nothing bound to it returns at once.
void RunAction(const std::string& Key)
{
    auto it = S.Actions.find(Key);
    if (it == S.Actions.end())
        return;
    // The text is copied and the entry erased before anything is freed. Each binding therefore
    // runs once, even if freeing raises the same event again, and `what` outlives the clearing of
    // the map when the form goes.
    const std::string what = it->second;
    S.Actions.erase(it);
    Out("free " + what);
    if (what == "form" && S.Form) {
        S.Form->Free();
        // The other parts went with their owner, so the whole record is cleared. Later commands
        // then see a null form and RunRibbonCommand declines them.
        S = TScene{};
    } else if (what == "ribbon" && S.Ribbon) {
        S.Ribbon->Free();
        S.Ribbon = nullptr;
    } else if (what == "menu" && S.Menu) {
        S.Menu->Free();
        S.Menu = nullptr;
    } else if (what == "page" && S.OldPage && S.OldPage != (S.Ribbon ? S.Ribbon->ActivePage() : nullptr)) {
        S.OldPage->Free();
        S.OldPage = nullptr;
    } else if (what == "self") {
        // The item whose event runs: a ribbon item or a menu item by its event's name.
        const std::string name = Key.substr(0, Key.find('.'));
        if (name.rfind("mitem", 0) == 0 && S.Menu) {
            for (int i = 0; i < S.Menu->Items()->Count(); ++i)
                if (S.Menu->Items()->GetItem(i)->OnClick.Assigned() && ("mitem" + std::to_string(i)) == name) {
                    S.Menu->Items()->Delete(i);
                    break;
                }
        } else if (name.rfind("item", 0) == 0 && S.Ribbon) {
            const int i = std::stoi(name.substr(4));
            if (i < S.Ribbon->Buttons()->Count())
                S.Ribbon->Buttons()->Delete(i);
        }
    }
}

// ---- points and prints ----

TPoint Centre(TControl* C, const TRect& R) { return C->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}); }

// Reads the number after the prefix: "tab3" gives 3. With no digits, or a number too large for
// int, stoi throws and the error becomes a script error. The range is left to the caller, since a
// negative number gets through.
int IndexAfter(const std::string& Name, const std::string& Prefix)
{
    try {
        return std::stoi(Name.substr(Prefix.size()));
    } catch (...) {
        throw TScriptError("bad point @" + Name);
    }
}

// Turns a point's name into screen coordinates from the scene's present layout, so the same name
// can give another place after a resize or a scroll. A part that is gone or has no such point
// raises a script error rather than giving a made-up position.
TPoint PointOf(const std::string& Name)
{
    auto need = [&](bool ok) {
        if (!ok)
            throw TScriptError("no point @" + Name);
    };
    need(S.Form != nullptr);
    if (Name == "appbutton") {
        need(S.Ribbon && S.Ribbon->AppButton());
        TControl* b = S.Ribbon->AppButton();
        return Centre(b, Rect(0, 0, b->Width(), b->Height()));
    }
    if (Name == "back" || Name == "grip") {
        need(S.Menu && S.Menu->Visible());
        if (Name == "back") {
            need(!RectIsEmpty(S.Menu->BackButtonRect()));
            return Centre(S.Menu, S.Menu->BackButtonRect());
        }
        // Three pixels in from the menu's bottom right corner.
        return S.Menu->ClientToScreen(TPoint{S.Menu->Width() - 3, S.Menu->Height() - 3});
    }
    if (Name == "page" || Name == "arrow0" || Name == "arrow1") {
        need(S.Ribbon && S.Ribbon->ActivePage());
        TbsRibbonPage* p = S.Ribbon->ActivePage();
        const TPoint o = p->ClientToScreen(TPoint{0, 0});
        if (Name == "page")
            return TPoint{o.X + p->ClientWidth() / 2, o.Y + p->ClientHeight() / 2};
        need(p->ButtonsShown());
        // The arrows lie outside the page's client area, so the points are taken 6 pixels beyond
        // its left and right edges, at half its height. They exist only while the page shows its
        // scroll buttons.
        return TPoint{Name == "arrow0" ? o.X - 6 : o.X + p->ClientWidth() + 6, o.Y + p->ClientHeight() / 2};
    }
    if (Name == "caption") {
        TRect r;
        GetWindowRect(S.Form->Handle(), &r);
        // Measured from the window's outer rectangle, since the caption is not part of the client
        // area: halfway across and 8 pixels down.
        return TPoint{r.Left + r.Width() / 2, r.Top + 8};
    }
    if (Name.rfind("mitem", 0) == 0) {
        need(S.Menu != nullptr);
        const int i = IndexAfter(Name, "mitem");
        need(i >= 0 && i < S.Menu->Items()->Count());
        return Centre(S.Menu, S.Menu->Items()->GetItem(i)->ItemRect);
    }
    // The names below belong to the ribbon. Those of the menu and the caption were dealt with
    // above, so they still work after a script has freed the ribbon.
    need(S.Ribbon != nullptr);
    if (Name.rfind("tab", 0) == 0) {
        const int i = IndexAfter(Name, "tab");
        need(i >= 0 && i < S.Ribbon->Tabs()->Count());
        return Centre(S.Ribbon, S.Ribbon->Tabs()->GetItem(i)->ItemRect);
    }
    if (Name.rfind("item", 0) == 0) {
        const int i = IndexAfter(Name, "item");
        need(i >= 0 && i < S.Ribbon->Buttons()->Count());
        return Centre(S.Ribbon, S.Ribbon->Buttons()->GetItem(i)->ItemRect);
    }
    if (Name.rfind("mdi", 0) == 0) {
        const int i = IndexAfter(Name, "mdi");
        need(i >= 0 && i < S.Ribbon->MDIButtons()->Count());
        return Centre(S.Ribbon, S.Ribbon->MDIButtons()->GetItem(i)->ItemRect);
    }
    throw TScriptError("no point @" + Name);
}

}   // namespace

// The tokens with every @NAME replaced by its two coordinates.
std::vector<std::string> ExpandRibbonPoints(const std::vector<std::string>& T)
{
    // With no scene the tokens go back untouched, @NAME included.
    if (!S.Form)
        return T;
    std::vector<std::string> r;
    // One token becomes two, so the positions of later tokens shift: "@tab1" at screen point
    // 150,120 turns into "150" and "120". A lone "@" is passed on as it is.
    for (const std::string& t : T)
        if (t.size() > 1 && t[0] == '@') {
            const TPoint p = PointOf(t.substr(1));
            r.push_back(std::to_string(p.X));
            r.push_back(std::to_string(p.Y));
        } else
            r.push_back(t);
    return r;
}

namespace {

std::string FocusName()
{
    TWinControl* f = TWinControl::FindControl(GetFocus());
    // The null test has to come before the comparisons: with no focus and the ribbon freed, both
    // pointers would be null and the answer would be "ribbon".
    if (!f)
        return "none";
    if (f == S.Ribbon)
        return "ribbon";
    if (S.Ribbon && f == S.Ribbon->AppButton())
        return "appbutton";
    if (f == S.Menu)
        return "appmenu";
    return f->Name().empty() ? f->ClassName() : f->Name();
}

std::string Bounds4(TControl* C)
{
    return std::to_string(C->Left()) + "," + std::to_string(C->Top()) + "," + std::to_string(C->Width()) + "," +
           std::to_string(C->Height());
}

// Prints one line of state for a part, or "PART none" once its pointer is null, so a script can go
// on printing after it has freed something.
void PrintState(const std::string& What)
{
    if (What == "ribbon") {
        if (!S.Ribbon) {
            Out("ribbon none");
            return;
        }
        TbsRibbon* r = S.Ribbon;
        std::string tabs;
        for (int i = 0; i < r->Tabs()->Count(); ++i) {
            const TbsRibbonTab* t = r->Tabs()->GetItem(i);
            // A visible tab prints as left:width and a hidden one as "-", so each tab keeps its
            // place in the list. Tabs 60 wide at 50 and 110, with a hidden one between them, give
            // "50:60 - 110:60".
            tabs += (i ? " " : "") +
                    (t->Visible() ? std::to_string(t->ItemRect.Left) + ":" + std::to_string(t->ItemRect.Width())
                                  : std::string("-"));
        }
        TbsRibbonPage* p = r->ActivePage();
        std::string down;
        for (int i = 0; i < r->Buttons()->Count(); ++i)
            down += r->Buttons()->GetItem(i)->Down ? "1" : "0";
        // The count comes first, then the left edges after "@": three buttons at 700, 720 and 740
        // give "3@700,720,740", and no buttons give "0".
        std::string mdi = std::to_string(r->MDIButtons()->Count());
        for (int i = 0; i < r->MDIButtons()->Count(); ++i)
            mdi += (i ? "," : "@") + std::to_string(r->MDIButtons()->GetItem(i)->ItemRect.Left);
        std::string hint = "-";
        // Shows a hint that is still waiting for its timer, not one already on screen.
        if (S.Hint && S.Hint->TimerPending())
            hint = S.Hint->PendingText();
        Out("ribbon tab=" + std::to_string(r->TabIndex()) + " page=" + (p ? p->Caption() : std::string("none")) +
            " divider=" + (r->ShowDivider() ? "1" : "0") + " mdi=" + mdi + " hint=" + hint +
            " down=" + (down.empty() ? "-" : down) + " popup=" + std::to_string(r->PopupButton()) +
            " scroll=" + (p ? std::to_string(p->Position()) + (p->ButtonsShown() ? "/arrows" : "") : "-") +
            " focus=" + FocusName() + " tabs=" + tabs);
        return;
    }
    if (What == "appmenu") {
        if (!S.Menu) {
            Out("appmenu none");
            return;
        }
        TbsAppMenu* m = S.Menu;
        Out("appmenu visible=" + std::string(m->Visible() ? "1" : "0") + " bounds=" + Bounds4(m) +
            " item=" + std::to_string(m->ItemIndex()) +
            " page=" + (m->ActivePage() ? m->ActivePage()->Name() + "@" + Bounds4(m->ActivePage()) : "none") +
            " bar=" + (m->ScrollBar() ? "1" : "0") + " offset=" + std::to_string(m->ScrollOffsetY()) +
            " focus=" + FocusName());
        return;
    }
    if (What == "frame") {
        if (!S.Frame) {
            Out("frame none");
            return;
        }
        const bool part = S.Frame->CanDrawAppMenuCaption();
        // The offset is asked for only when the frame can draw the menu's caption; otherwise "-"
        // is printed.
        Out("frame menucaption=" + std::string(part ? "1" : "0") +
            " textleft=" + (part ? std::to_string(S.Frame->GetAppMenuCaptionOffset()) : std::string("-")) +
            " skinnable=" + (S.Frame->SkinnableForm() ? "1" : "0") + " focus=" + FocusName());
        return;
    }
    throw TScriptError("print ribbon|appmenu|frame");
}

}   // namespace

// A scene command; false for another command (the lab's own skin and `on` commands serve the rest).
bool RunRibbonCommand(const std::vector<std::string>& T)
{
    // Before the scene is built, and after its form is freed, each command is left to the lab. The
    // tokens must hold at least the command's name, as T[0] is read without a test.
    if (!S.Form)
        return false;
    auto num = [&](size_t i) {
        try {
            return toolscript::Number(T, i);
        } catch (const std::invalid_argument& e) {
            // Rethrown as a script error, which RunRibbonScene reports with exit code 2; a plain
            // exception would end in 1.
            throw TScriptError(e.what());
        }
    };
    auto need = [&](size_t n, const char* usage) {
        if (T.size() < n)
            throw TScriptError(std::string("usage: ") + usage);
    };
    const std::string& c = T[0];
    if (c == "print" && T.size() == 2 && (T[1] == "ribbon" || T[1] == "appmenu" || T[1] == "frame")) {
        PrintState(T[1]);
        return true;
    }
    if (c == "tab") {
        need(3, "tab N Visible=0|1|Caption=TEXT");
        if (!S.Ribbon)
            throw TScriptError("no ribbon");
        const int i = num(1);
        if (i < 0 || i >= S.Ribbon->Tabs()->Count())
            throw TScriptError("no tab " + T[1]);
        TbsRibbonTab* t = S.Ribbon->Tabs()->GetItem(i);
        // The settings are applied from left to right, so those before a malformed one stay in
        // force when the error is raised. A value other than "1" counts as 0.
        for (size_t k = 2; k < T.size(); ++k) {
            if (T[k].rfind("Visible=", 0) == 0)
                t->SetVisible(T[k].substr(8) == "1");
            else if (T[k].rfind("Caption=", 0) == 0 && t->Page())
                t->Page()->SetCaption(toolscript::Unescape(T[k].substr(8)));
            else
                throw TScriptError("tab N Visible=0|1|Caption=TEXT");
        }
        return true;
    }
    if (c == "item") {
        need(3, "item N Visible=0|1|Enabled=0|1");
        if (!S.Ribbon)
            throw TScriptError("no ribbon");
        const int i = num(1);
        if (i < 0 || i >= S.Ribbon->Buttons()->Count())
            throw TScriptError("no item " + T[1]);
        TbsRibbonButtonItem* b = S.Ribbon->Buttons()->GetItem(i);
        for (size_t k = 2; k < T.size(); ++k) {
            if (T[k].rfind("Visible=", 0) == 0)
                b->SetVisible(T[k].substr(8) == "1");
            else if (T[k].rfind("Enabled=", 0) == 0)
                b->SetEnabled(T[k].substr(8) == "1");
            else
                throw TScriptError("item N Visible=0|1|Enabled=0|1");
        }
        return true;
    }
    if (c == "page") {
        need(2, "page ScrollOffset=N|HotScroll=0|1");
        if (!S.Ribbon || !S.Ribbon->ActivePage())
            throw TScriptError("no page");
        for (size_t k = 1; k < T.size(); ++k) {
            // The 13 is the length of "ScrollOffset=". atoi gives 0 for text that is not a number,
            // so such a value scrolls to the start.
            if (T[k].rfind("ScrollOffset=", 0) == 0)
                S.Ribbon->ActivePage()->SetScrollOffset(std::atoi(T[k].c_str() + 13));
            else if (T[k].rfind("HotScroll=", 0) == 0)
                S.Ribbon->ActivePage()->SetHotScroll(T[k].substr(10) == "1");
            else
                throw TScriptError("page ScrollOffset=N|HotScroll=0|1");
        }
        return true;
    }
    if (c == "mdi") {
        need(2, "mdi maximize|restore");
        if (!S.Ribbon)
            throw TScriptError("no ribbon");
        if (T[1] == "maximize")
            S.Ribbon->MDIChildMaximize();
        else if (T[1] == "restore")
            S.Ribbon->MDIChildRestore();
        else
            throw TScriptError("mdi maximize|restore");
        return true;
    }
    // Only the probe skins are taken here; other skin names fall through to the final return and
    // so to the lab's own command.
    if (c == "skin" && T.size() == 2 && T[1].rfind("probe", 0) == 0) {
        if (!SkinOk(T[1]))
            throw TScriptError("unknown skin " + T[1]);
        ApplySceneSkin(T[1]);
        return true;
    }
    // Names that are not parts of this scene fall through to the lab's own `on`.
    if (c == "on" && T.size() >= 2 && IsSceneEvent(T[1])) {
        need(4, "on NAME.EVENT free form|ribbon|menu|page|self");
        if (T[2] != "free" || (T[3] != "form" && T[3] != "ribbon" && T[3] != "menu" && T[3] != "page" && T[3] != "self"))
            throw TScriptError("on NAME.EVENT free form|ribbon|menu|page|self");
        // An event holds one action: binding it again replaces the earlier one.
        S.Actions[T[1]] = T[3];
        return true;
    }
    if (c == "size") {
        need(3, "size W H");
        if (!S.Form)
            throw TScriptError("no form");
        S.Form->SetBounds(S.Form->Left(), S.Form->Top(), num(1), num(2));
        return true;
    }
    return false;
}

// Reads the arguments, opens the lab, builds the scene and runs the self-test, a script or just
// the picture. Bad arguments end with 2 before the lab is opened, so those returns have nothing to
// clean up.
int RunRibbonScene(int argc, char** argv)
{
    bool testFont = false, x11 = false;
    std::string skin = "default", script, out, selftest, scene;
    int w = 827, h = 489;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the value after an option and moves i past it, so the loop does not read the value
        // as an option. A missing value ends the process with 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fputs(RibbonUsage, stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--scene")
            scene = next();
        else if (a == "--skin")
            skin = next();
        else if (a == "--test-font")
            testFont = true;
        else if (a == "--size") {
            const std::string v = next();
            // Both numbers are needed and each must lie within 1 to 4000: "800x600" gives w = 800
            // and h = 600, while "800" alone is refused.
            if (std::sscanf(v.c_str(), "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 4000 || h > 4000) {
                std::fputs(RibbonUsage, stderr);
                return 2;
            }
        } else if (a == "--script")
            script = next();
        else if (a == "--out")
            out = next();
        else if (a == "--x11")
            x11 = true;
        else if (a == "--selftest")
            selftest = next();
        else if (a == "--help" || a == "-h") {
            std::fputs(RibbonUsage, stdout);
            return 0;
        } else {
            std::fputs(RibbonUsage, stderr);
            return 2;
        }
    }
    // --x11 and --selftest must come together, "ribbon" is the one test accepted, and neither
    // --script nor --out goes with them. The default skin passes SkinOk, so --skin may be left
    // out.
    if (scene != "ribbon" || !SkinOk(skin) || (x11 != !selftest.empty()) || (x11 && selftest != "ribbon") ||
        (x11 && (!script.empty() || !out.empty()))) {
        std::fputs(RibbonUsage, stderr);
        return 2;
    }
    if (!OpenLab(x11))
        return 1;
    if (testFont)
        SetFontSubstitute("*", "PlatformTest");
    int rc = 0;
    try {
        // The skin comes first because the parts take it while they are built. Being a callable,
        // this can be handed to RunScript, which is given the building of the scene as well as the
        // script.
        auto scene = [&] {
            ApplySceneSkin(skin);
            BuildScene(w, h);
        };
        if (x11) {
            scene();
            rc = RunRibbonSelfTest(S.Form, S.Ribbon, S.Menu);
        } else {
            if (!script.empty())
                rc = RunScript(script, testFont, scene);
            else
                scene();
            // No picture is saved after a failed script. A script may also have freed the form
            // through an `on` action, which is reported as an error because there is no window
            // left to draw.
            if (rc == 0 && !out.empty()) {
                if (!S.Form)
                    throw std::runtime_error("the form was freed");
                // Work still queued by the script's last command is carried out first, so that the
                // picture shows its result.
                ProcessPendingMessages();
                if (!RenderWindowPng(S.Form->Handle(), out)) {
                    std::fprintf(stderr, "skinlab: cannot write %s\n", out.c_str());
                    rc = 1;
                }
            }
        }
    } catch (const TScriptError& e) {
        std::fprintf(stderr, "skinlab: %s\n", e.what());
        rc = 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "skinlab: %s\n", e.what());
        rc = 1;
    }
    if (S.Form)
        S.Form->Free();
    // The pointers are cleared before the remaining messages run, so that a late handler finds
    // null rather than a freed part. The lab is closed last, once the queue has been worked off.
    S = TScene{};
    ProcessPendingMessages();
    CloseLab();
    return rc;
}

}   // namespace skinlab
