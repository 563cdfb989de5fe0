// skinlab's menus set: a main window built as the program builds its own (the menu bar with its four menus,
// the add button's menu, the snapshot menu, an edit's context menu, a view menu button), two modal forms,
// a test menu of every row kind, and a track-mode menu button with a popup and an images menu. Scripts
// name rows, bar items and controls by name; the trace shows the events and the menu messages that reach
// the forms and the openers; the screen's picture holds every shown top-level.
#include "Menus.h"

#include <algorithm>
#include <cstdio>

#include "Backend.h"
#include "Headless.h"
#include "ImgList.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "TextEngine.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinMenus.h"

namespace skinlab {

namespace {

// The named parts of the scene that are no controls (menus, items, the images menu), forgotten when freed.
class TPartNames : public TComponent {
    DECLARE_CLASS(TPartNames, TComponent)
public:
    TPartNames() : TComponent(nullptr) {}
    // Adding a name again replaces its pointer. FreeNotification makes the component report its
    // own destruction, which Notification below uses to drop the entry.
    void Add(const std::string& Name, TComponent* C)
    {
        Names[Name] = C;
        C->FreeNotification(this);
    }
    TComponent* Find(const std::string& Name) const
    {
        auto it = Names.find(Name);
        return it == Names.end() ? nullptr : it->second;
    }
    // The reverse of Find, by a walk over the map. A component that was not added gives "?", which
    // PrintLevels turns into "-".
    std::string NameOf(const TComponent* C) const
    {
        for (auto& [n, c] : Names)
            if (c == C)
                return n;
        return "?";
    }
    std::map<std::string, TComponent*> Names;

protected:
    // Runs for insertions as well as removals, so the operation is tested first. Every name of the
    // dying component goes, and the iterator is taken from erase because the erased one is no
    // longer valid.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            for (auto it = Names.begin(); it != Names.end();)
                it = it->second == AComponent ? Names.erase(it) : std::next(it);
    }
};

// Non-null exactly while the scene stands, from BuildMenusScene to FreeMenusScene. Handlers that
// may still fire at program end test it before they print.
TPartNames* GParts = nullptr;
// Whether the scene prints its events and messages (not while the display self-test drives it).
bool GPrint = true;
// The forms of the scene with their frames, in the order they were made.
std::vector<std::string> GForms;

std::string B(bool v) { return v ? "1" : "0"; }

// An event of the scene, printed while the scene stands (not while the program ends).
void Ev(const std::string& Name, const std::string& Event, const std::string& Args = "")
{
    if (GParts && GPrint)
        PrintEvent(Name, Event, Args);
}

// The items of the scene's parts with these names check themselves when clicked (and print the click).
void CheckOnClick(std::initializer_list<const char*> Names)
{
    for (const char* n : Names) {
        // The cast is unchecked, so the names must be menu items that FillItems has already added.
        auto* item = static_cast<TMenuItem*>(GParts->Find(n));
        // Replaces the handler that WatchItem set, so the click has to be printed here too.
        // Capturing the bare pointer n works because the callers pass string literals.
        item->OnClick = TNotifyEvent::FromCallable([n, item](TObject*) {
            item->SetChecked(true);
            Ev(n, "OnClick", "");
        });
    }
}

std::string RectText(const TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

std::string Now() { return std::to_string(NowMs()); }

// The menu messages a form or an opener receives, printed before it handles them.
void LogMenuMessages(TControl* C)
{
    // The procedure in force now is kept and called by the new one, so wrappers stack on whatever
    // was installed before.
    const TWndMethod old = C->WindowProc();
    C->SetWindowProc(TWndMethod::FromCallable([C, old](TMessage& m) {
        // Only while the scene stands (not while the program ends).
        if (GParts && GPrint && (m.Msg == SKINMSG_MENU_CLOSED || m.Msg == SKINMSG_MENU_COMMAND_DONE))
            Out(Now() + " " + NameOf(C) + ": " + (m.Msg == SKINMSG_MENU_CLOSED ? "CLOSED" : "COMMAND_DONE"));
        // Each message goes on to the earlier procedure, printed or not; without this the control
        // would stop handling its messages.
        old(m);
    }));
}

TbsSkinForm* FrameOf(TCustomForm* F)
{
    // Null for a null form, for a form without a frame, and for a frame component of another kind,
    // so callers can pass the result of SceneForm straight in.
    return F ? dynamic_cast<TbsSkinForm*>(FindSkinFormComponent(F)) : nullptr;
}

// A form of the scene by name, null once it is gone.
TCustomForm* SceneForm(const std::string& Name)
{
    // GForms keeps names, not pointers, so a form that has closed shows up here as a missing
    // entry. A control that is no form also gives null.
    auto it = Controls.find(Name);
    return it == Controls.end() ? nullptr : dynamic_cast<TCustomForm*>(it->second);
}

// The scene's forms that stand with a skin frame, in the order they were made.
struct TSceneFrame {
    std::string Name;
    TCustomForm* Form;
    TbsSkinForm* Frame;
};
std::vector<TSceneFrame> SceneFrames()
{
    // Built anew at each call, leaving out forms that are gone. The pointers are meant for use at
    // once, not to be kept while messages run.
    std::vector<TSceneFrame> r;
    for (const std::string& n : GForms) {
        TCustomForm* f = SceneForm(n);
        if (TbsSkinForm* frame = FrameOf(f))
            r.push_back({n, f, frame});
    }
    return r;
}

std::vector<std::string> Fields(const std::string& s)
{
    std::vector<std::string> f;
    std::string cur;
    // The extra "|" flushes the last field. "N15|帮助系统||F1" gives four fields with empty flags, and
    // "N3|-" gives two, which the loop below pads to four.
    for (char c : s + "|") {
        if (c == '|') {
            f.push_back(cur);
            cur.clear();
        } else
            cur += c;
    }
    // FillItems reads fields 0 to 3 without checking, so there must be at least four.
    while (f.size() < 4)
        f.emplace_back();
    return f;
}

// Each item prints its click and runs what the script bound to it.
void WatchItem(const std::string& Name, TMenuItem* I)
{
    I->OnClick = TNotifyEvent::FromCallable([Name](TObject*) { Ev(Name, "OnClick", ""); });
}

// Items from entries "NAME|CAPTION|FLAGS|SHORTCUT". FLAGS: '>' the next entries are its sub-items up to
// an entry "<", '!' disabled, '*' checked, '@' a radio item of group 1, 'd' default, 'i' image index 0,
// 'b' a bitmap, 'o' drawn by its OnDrawItem.
void FillItems(TMenu* Menu, std::initializer_list<const char*> Entries)
{
    // The top of the stack is the parent of the next item, starting with the menu's root. In the
    // test menu L2 and L3 raise the depth from 1 to 3, and the two "<" after L3a bring it back to
    // 1, so Forty lands in the root.
    std::vector<TMenuItem*> stack{Menu->Items()};
    for (const char* e : Entries) {
        if (std::string(e) == "<") {
            // Each "<" must close an earlier '>'; one too many would pop the root itself. A '>'
            // still open at the end of the list does no harm, as with Forty.
            stack.pop_back();
            continue;
        }
        const std::vector<std::string> f = Fields(e);
        // The owner is the menu's own owner, which is the form for the menus here, so the item
        // goes with the form at the latest.
        auto* item = new TMenuItem(Menu->Owner());
        item->SetName(f[0]);
        item->SetCaption(f[1]);
        const std::string& flags = f[2];
        auto has = [&](char c) { return flags.find(c) != std::string::npos; };
        item->SetEnabled(!has('!'));
        // The radio kind and the group are set before SetChecked below, so a checked item is
        // already part of its group when it gets its mark.
        if (has('@')) {
            item->SetRadioItem(true);
            item->SetGroupIndex(1);
        }
        item->SetChecked(has('*'));
        item->SetDefault(has('d'));
        if (has('i'))
            item->SetImageIndex(0);
        if (has('b')) {
            // A green 16 x 16 square with a yellow 8 x 8 middle, from 4 to 12 both ways, so the
            // row's bitmap is easy to tell from an image list square.
            TBitmap b;
            b.SetPixelFormat(pf24bit);
            b.SetSize(16, 16);
            b.Canvas()->Brush()->SetColor(TColor(RGB(0, 128, 0)));
            b.Canvas()->FillRect(Rect(0, 0, 16, 16));
            b.Canvas()->Brush()->SetColor(TColor(RGB(255, 255, 0)));
            b.Canvas()->FillRect(Rect(4, 4, 12, 12));
            item->SetBitmap(&b);
        }
        if (has('o'))
            item->OnDrawItem = TMenuDrawItemEvent::FromCallable([](TObject*, TCanvas* C, TRect R, bool Selected) {
                C->Brush()->SetColor(Selected ? TColor(RGB(128, 0, 128)) : TColor(RGB(255, 224, 255)));
                C->FillRect(R);
                C->Font()->SetColor(Selected ? clWhite : clBlack);
                // The brush is cleared only after FillRect, so the text is drawn over the filled
                // row without a background box of its own.
                C->Brush()->SetStyle(bsClear);
                C->TextOut(R.Left + 24, R.Top + 3, "自绘");
            });
        if (!f[3].empty())
            item->SetShortCut(TextToShortCut(f[3]));
        WatchItem(f[0], item);
        GParts->Add(f[0], item);
        // The item joins its parent before it may become the parent of the next entries. Pushing
        // it first would make it its own child.
        stack.back()->Add(item);
        if (has('>'))
            stack.push_back(item);
    }
}

// A menu button prints when it shows and hides its menus.
template <class C>
void WatchTrack(const std::string& Name, C* Button)
{
    // Button can be any control type that has both track events; the name is captured by value
    // because the handlers outlive this call.
    Button->OnShowTrackMenu = TNotifyEvent::FromCallable([Name](TObject*) { Ev(Name, "OnShowTrackMenu", ""); });
    Button->OnHideTrackMenu = TNotifyEvent::FromCallable([Name](TObject*) { Ev(Name, "OnHideTrackMenu", ""); });
    LogMenuMessages(Button);
}

template <class C>
C* Named(C* Control, const std::string& Name)
{
    Controls[Name] = Control;
    // GPrint is read while the scene is being built, so it has to be settled before that. Turning
    // it on later would not attach the watchers.
    if (GPrint)
        WatchEvents(Name, Control);
    return Control;
}

// A form of the scene: skinned frame on the lab's skin, its menu messages printed.
TLabForm* MakeSceneForm(const std::string& Name, const std::string& Caption, int X, int Y, int CW, int CH)
{
    auto* f = new TLabForm(Application);
    f->SetBorderStyle(bsSizeable);
    f->Font()->SetHeight(-13);
    f->SetColor(clBtnFace);
    f->SetCaption(Caption);
    // The 8 and 30 are a first allowance for the frame around the client area. The exact client
    // size is set below, once the window handle exists.
    f->SetBounds(X, Y, CW + 8, CH + 30);
    auto* frame = new TbsSkinForm(f);
    frame->SetSkinData(LabSkin());
    frame->SetMenusSkinData(LabSkin());
    f->HandleNeeded();
    f->SetClientWidth(CW);
    f->SetClientHeight(CH);
    Controls[Name] = f;
    if (GPrint)
        WatchEvents(Name, f);
    // Installed after the skin frame has been made, so it wraps whatever window procedure the form
    // has by then.
    LogMenuMessages(f);
    // The order of these entries is the order in which levels and menu states are printed and in
    // which CentreOf searches.
    GForms.push_back(Name);
    return f;
}

// The bar and its four menus.
TbsSkinMainMenuBar* AddMenuBar(TLabForm* main)
{
    auto* mm = new TbsSkinMainMenu(main);
    GParts->Add("bsSkinMainMenu1", mm);
    // The '>' entries are the four bar items, each closed by its "<". A caption of "-" is a
    // separator, and the '!' rows start out disabled.
    FillItems(mm, {"Item11|文件|>", "Item111|添加一个文件", "Item121|添加多个文件", "N21|添加整个目录", "N3|-",
                   "N4|退出", "<", "N6|编辑|>", "N111|上移文件", "N2221|下移文件", "N12|-", "N13|删除选择|!",
                   "N14|清空文件|!", "N25|-", "N26|重新命名|!", "<", "N1|动作|>", "N7|开始转换|!", "N8|停止转换|!",
                   "N9|-", "N10|暂停转换|!", "N11|继续继续|!", "N23|-", "N24|转换选项", "<", "N2|帮助|>",
                   "N15|帮助系统||F1", "N16|-", "N19|官方网站", "EMAIL1|联系邮箱", "N5|关于软件", "<"});
    auto* bar = Named(new TbsSkinMainMenuBar(main), "bar");
    bar->SetParent(main);
    bar->SetAlign(alTop);
    bar->SetSkinData(LabSkin());
    bar->SetMainMenu(mm);
    bar->SetbsSkinForm(FrameOf(main));
    LogMenuMessages(bar);
    // 退出 closes the main window (which frees itself); the two dialogs are modal.
    static_cast<TMenuItem*>(GParts->Find("N4"))->OnClick = TNotifyEvent::FromCallable([](TObject*) {
        // This handler takes the place of the one WatchItem set, so it prints the click itself
        // before it closes the window.
        Ev("N4", "OnClick", "");
        // The window is looked up at click time, not captured, because it may already be gone.
        if (TCustomForm* f = SceneForm("main"))
            f->Close();
    });
    // The two dialogs are referred to by name; BuildDialogs has registered them before the main
    // window is built.
    AddEventAction("N24", "OnClick", "modal", "options");
    AddEventAction("N5", "OnClick", "modal", "about");
    return bar;
}

// The tool bar: the flat add button with its menu, the view button of the file dialogs.
void AddToolBar(TLabForm* main, TbsSkinMainMenuBar* bar)
{
    auto* tools = Named(new TbsSkinToolBar(main), "tools");
    tools->SetParent(main);
    // Controls aligned to the top stack in the order of their Top. Placing the tool bar under the
    // menu bar before aligning it keeps it from landing above.
    tools->SetTop(bar->Top() + bar->Height());
    tools->SetAlign(alTop);
    tools->SetHeight(40);
    tools->SetSkinData(LabSkin());
    // The tool buttons draw the tool bar's images: the add button's, two others, the view menu's.
    tools->SetImages(SquareList(main, 16, {0x3070C0, 0x808080, 0x808080, 0xC05030}, false));
    auto* addMenu = new TbsSkinPopupMenu(main);
    GParts->Add("bsSkinPopupMenu1", addMenu);
    FillItems(addMenu, {"N11111|添加一个文件", "N2222|添加多个文件", "N3331|添加整个目录"});
    auto* add = Named(new TbsSkinMenuSpeedButton(main), "add");
    add->SetSkinDataName("resizetoolbutton");
    add->SetParent(tools);
    add->SetBounds(4, 2, 72, 36);
    add->SetSkinData(LabSkin());
    add->SetTransparent(true);
    add->SetFlat(true);
    add->SetImageIndex(0);
    add->SetCaption("添加");
    add->SetSkinPopupMenu(addMenu);
    WatchTrack("add", add);

    auto* viewMenu = new TbsSkinPopupMenu(main);
    GParts->Add("StylePopupMenu", viewMenu);
    FillItems(viewMenu, {"IconMenuItem|Large icons|@", "SmallIconMenuItem|Small icons|@", "ListMenuItem|List|@",
                         "ReportMenuItem|Details|@*"});
    // Has to follow FillItems, which registers the items and gives them the plain printing
    // handlers that are replaced here. All four share radio group 1, with Details checked at
    // first.
    CheckOnClick({"IconMenuItem", "SmallIconMenuItem", "ListMenuItem", "ReportMenuItem"});
    auto* view = Named(new TbsSkinMenuSpeedButton(main), "view");
    view->SetParent(tools);
    view->SetBounds(84, 2, 37, 36);
    view->SetSkinData(LabSkin());
    view->SetImageIndex(3);
    view->SetSkinPopupMenu(viewMenu);
    WatchTrack("view", view);
}

// The snapshot button: a left press opens its menu at the cursor, a right click through PopupMenu.
void AddSnapshotButton(TLabForm* main)
{
    auto* snapMenu = new TbsSkinPopupMenu(main);
    GParts->Add("bsSkinPopupMenu2", snapMenu);
    FillItems(snapMenu, {"MenuItem1|打开快照目录", "MenuItem2|设置快照目录", "MenuItem3|-", "N27|快照保存类型|>",
                         "BMP1|BMP文件|@*", "JPG1|JPG文件|@", "GIF1|GIF文件|@", "PNG1|PNG文件|@", "<"});
    // Only the four picture types inside the N27 submenu check themselves; the other rows of this
    // menu just print their click.
    CheckOnClick({"BMP1", "JPG1", "GIF1", "PNG1"});
    auto* snap = Named(new TbsSkinButton(main), "snapset");
    snap->SetParent(main);
    snap->SetBounds(240, 90, 30, 30);
    snap->SetSkinData(LabSkin());
    snap->SetCaption("设置");
    snap->SetPopupMenu(snapMenu);
    snap->OnMouseDown = TMouseEvent::FromCallable([snapMenu](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
        Ev("snapset", "OnMouseDown", std::string(Button == mbLeft ? "Left " : "Right ") +
                                                 std::to_string(X) + "," + std::to_string(Y));
        // The right button is left to the PopupMenu set above; opening the menu here for it as
        // well would open it twice.
        if (Button == mbLeft) {
            TPoint p;
            // X and Y are relative to the button while Popup takes a screen point, so the cursor's
            // position is asked for.
            GetCursorPos(&p);
            snapMenu->Popup(p.X, p.Y);
        }
    });
    LogMenuMessages(snap);
}

// An edit with its own context menu (freed by the edit when its command is done).
void AddEdit(TLabForm* main)
{
    auto* edit = new TbsSkinEdit(main);
    edit->SetParent(main);
    edit->SetBounds(10, 90, 210, 21);
    edit->SetSkinData(LabSkin());
    edit->SetText("输出目录");
    // Named comes after SetText, so the watchers are not yet attached while the starting text is
    // set and nothing of the setup is printed.
    Named(edit, "edit");
    LogMenuMessages(edit);
}

// The track-mode button: its drop part opens a popup menu, then the images menu.
void AddTrackButton(TLabForm* main)
{
    auto* trackMenu = new TbsSkinPopupMenu(main);
    GParts->Add("trackmenu", trackMenu);
    FillItems(trackMenu, {"T1|水平排列", "T2|垂直排列"});
    auto* images = new TbsSkinImagesMenu(main);
    GParts->Add("imgmenu", images);
    images->SetImages(
        SquareList(main, 24, {0xE04040, 0xE0A040, 0xE0E040, 0x40C040, 0x40C0E0, 0x4040E0, 0xA040E0}, false));
    images->SetName("imgmenu");
    images->SetSkinData(LabSkin());
    // With three columns the seven colour cells fill two whole rows and leave one cell in a third.
    images->SetColumnsCount(3);
    {
        TbsImagesMenuItem* h = images->ImagesItems()->Add();
        h->SetCaption("颜色");
        h->SetHeader(true);
        // The header is item 0, so image i sits at item i + 1: the cells are items 1 to 7 and the
        // button below is item 8. @imgmenu.1 is therefore the cell with image 0.
        for (int i = 0; i < 7; ++i) {
            TbsImagesMenuItem* c = images->ImagesItems()->Add();
            c->SetImageIndex(i);
            c->SetHint("颜色 " + std::to_string(i + 1));
        }
        TbsImagesMenuItem* b = images->ImagesItems()->Add();
        b->SetCaption("更多颜色...");
        b->SetButton(true);
    }
    // Reads ItemIndex when the event fires, so each line shows the choice at that moment.
    auto pick = [images] { return "ItemIndex=" + std::to_string(images->ItemIndex()); };
    images->OnItemClick = TNotifyEvent::FromCallable([pick](TObject*) { Ev("imgmenu", "OnItemClick", pick()); });
    images->OnChange = TNotifyEvent::FromCallable([pick](TObject*) { Ev("imgmenu", "OnChange", pick()); });
    images->OnMenuPopup = TNotifyEvent::FromCallable([](TObject*) { Ev("imgmenu", "OnMenuPopup", ""); });
    images->OnMenuClose = TNotifyEvent::FromCallable([](TObject*) { Ev("imgmenu", "OnMenuClose", ""); });
    auto* track = Named(new TbsSkinMenuButton(main), "track");
    track->SetSkinDataName("toolmenutrackbutton");
    track->SetParent(main);
    track->SetBounds(290, 90, 64, 24);
    track->SetSkinData(LabSkin());
    track->SetCaption("排列");
    track->SetTrackButtonMode(true);
    // Both kinds of menu are attached to the one button, and WatchTrack then prints its show and
    // hide events.
    track->SetSkinPopupMenu(trackMenu);
    track->SetSkinImagesMenu(images);
    WatchTrack("track", track);
}

// The test menu: every row kind, three levels, forty rows.
void AddTestMenu(TLabForm* main)
{
    auto* test = new TbsSkinPopupMenu(main);
    GParts->Add("test", test);
    // One image is enough, because the 'i' flag gives its item image index 0.
    test->SetImages(SquareList(main, 16, {0x2060E0}, false));
    FillItems(test, {"H1|-工具-|!", "Open|&Open|i|Ctrl+O", "Save|&Save|b|Ctrl+S", "Check|C&hecked|*",
                     "RadioA|Radio &A|@*", "RadioB|Radio &B|@", "Off|&Disabled|!", "Def|De&fault|d", "S1|-",
                     "Drawn|Drawn|o", "L2|&Level 2|>", "L2a|Row of level 2", "L3|L&evel 3|>", "L3a|Row of level 3",
                     "<", "<", "Forty|F&orty rows|>"});
    // Forty comes from the list above and was left without sub-items there; the loop adds R1 to
    // R40 with the same naming and click printing that FillItems does.
    auto* forty = static_cast<TMenuItem*>(GParts->Find("Forty"));
    for (int i = 1; i <= 40; ++i) {
        auto* item = new TMenuItem(main);
        const std::string n = "R" + std::to_string(i);
        item->SetName(n);
        item->SetCaption("Row " + std::to_string(i));
        WatchItem(n, item);
        GParts->Add(n, item);
        forty->Add(item);
    }
}

void BuildMainWindow()
{
    TLabForm* main = MakeSceneForm("main", "视频转换", 20, 10, 827, 460);
    main->OnClose = TCloseEvent::FromCallable([](TObject*, TCloseAction& Action) {
        Ev("main", "OnClose", "");
        Action = caFree;
        // The form is forgotten as soon as it closes. caFree frees it only later, and until then
        // SceneForm("main") must already give null.
        if (auto it = Controls.find("main"); it != Controls.end())
            Forget(it->second);
    });
    // The menu bar comes first because AddToolBar reads its top and height.
    TbsSkinMainMenuBar* bar = AddMenuBar(main);
    AddToolBar(main, bar);
    AddSnapshotButton(main);
    AddEdit(main);
    AddTrackButton(main);
    AddTestMenu(main);
    main->Show();
}

void BuildDialogs()
{
    for (auto [name, caption] : {std::pair{"options", "转换选项"}, std::pair{"about", "关于"}}) {
        TLabForm* f = MakeSceneForm(name, caption, 300, 200, 350, 230);
        // Kept hidden until a menu command opens them, which also keeps them out of `print
        // menustate` while they have nothing of a menu.
        f->SetVisible(false);
    }
}

// ---- what the script asks ----

std::string RowKind(const TbsSkinMenuItem* R)
{
    return R->IsSeparator() ? "separator" : R->IsHeader() ? "header" : "normal";
}

void PrintLevels()
{
    // Set by an open level or an open images menu, so "no levels" is printed only when neither is
    // there.
    bool any = false;
    for (const TSceneFrame& scene : SceneFrames()) {
        const std::string& n = scene.Name;
        TbsSkinMenu* m = scene.Frame->SkinMenu;
        for (int l = 0; l < m->LevelCount(); ++l) {
            any = true;
            TbsSkinPopupWindow* w = m->FPopupList[size_t(l)];
            TRect r;
            GetWindowRect(w->Handle(), &r);
            std::string line = "level " + std::to_string(l) + " " + n + " " + RectText(r) + " " +
                               (w->Skinned() ? "skinned" : "plain");
            if (w->Scroll || w->Scroll2)
                line += " scroll first=" + std::to_string(w->VisibleStartIndex) + " shown=" +
                        std::to_string(w->VisibleCount);
            Out(line);
            for (int i = 0; i < w->ItemCount(); ++i) {
                TbsSkinMenuItem* row = w->Items(i);
                // Rows not marked visible have no place on the screen and are left out. i still
                // counts them, so it stays comparable with ActiveItem below.
                if (!row->FVisible)
                    continue;
                const std::string name = GParts->NameOf(row->MenuItem);
                std::string s = "  " + RowKind(row) + " " + (name == "?" ? "-" : name);
                if (!row->IsSeparator())
                    s += " \"" + row->MenuItem->Caption() + "\"";
                s += " " + RectText(row->ObjectRect);
                if (i == w->ActiveItem)
                    s += " active";
                if (row->Down)
                    s += " down";
                if (!row->MenuItem->Enabled())
                    s += " disabled";
                // A checked item prints "radio" or "checked" by its kind; an unchecked radio item
                // prints neither.
                if (row->MenuItem->Checked())
                    s += row->MenuItem->RadioItem() ? " radio" : " checked";
                if (row->HasSubItems())
                    s += " sub";
                Out(s);
            }
        }
    }
    // The images menu has a popup window of its own, outside the frames' level lists, so it is
    // looked up by name. Find gives null once it has been freed.
    if (auto* images = dynamic_cast<TbsSkinImagesMenu*>(GParts->Find("imgmenu")); images && images->PopupWindow()) {
        any = true;
        TbsSkinImagesMenuPopupWindow* g = images->PopupWindow();
        TRect r;
        GetWindowRect(g->Handle(), &r);
        Out("grid imgmenu " + RectText(r) + " hover=" + std::to_string(g->MouseInItem));
        TbsImagesMenuItems* items = images->ImagesItems();
        for (int i = 0; i < items->Count(); ++i) {
            TbsImagesMenuItem* c = items->Items(i);
            Out(std::string("  ") + (c->Header() ? "header" : c->Button() ? "button" : "cell") + " " +
                std::to_string(i) + " " + RectText(c->ItemRect));
        }
    }
    if (!any)
        Out("no levels");
}

// The bar's item that is hot or down, and the ones that are down.
std::string BarState(TbsSkinForm* Frame)
{
    // A form without a menu bar adds nothing to its line, so the dialogs' lines end with the
    // opener.
    TbsSkinMainMenuBar* bar = Frame->MainMenuBar();
    if (!bar)
        return "";
    std::string active = "none", down = "none";
    // ItemOf gives null for an object of the bar that is no menu item. Should several items be
    // active or down, the last one is reported.
    for (int i = 0; i < bar->ObjectCount(); ++i)
        if (TbsSkinMainMenuBarItem* it = bar->ItemOf(bar->Objects(i))) {
            if (it->Active)
                active = GParts->NameOf(it->MenuItem);
            if (it->FDown)
                down = GParts->NameOf(it->MenuItem);
        }
    return " bar active=" + active + " down=" + down;
}

void PrintMenuState()
{
    for (const auto& [n, f, frame] : SceneFrames()) {
        TbsSkinMenu* m = frame->SkinMenu;
        // The hidden forms only while they have something of a menu.
        if (!f->Visible() && !m->Visible() && !frame->InMenu && !frame->InMainMenu && !frame->FInAppHook)
            continue;
        Out("menustate " + n + " levels=" + std::to_string(m->LevelCount()) + " InMenu=" + B(frame->InMenu) +
            " InMainMenu=" + B(frame->InMainMenu) + " hook=" + B(frame->FInAppHook) + " opener=" +
            NameOf(m->PopupCtrl()) + BarState(frame));
    }
    // Left out altogether once the images menu is freed. Hooked is asked only when there is a
    // popup window to ask.
    if (auto* images = dynamic_cast<TbsSkinImagesMenu*>(GParts->Find("imgmenu")))
        Out("menustate imgmenu open=" + B(images->PopupWindow() != nullptr) + " hooked=" +
            B(images->PopupWindow() && images->PopupWindow()->Hooked()) + " ItemIndex=" +
            std::to_string(images->ItemIndex()));
}

// The centre of a shown row, a bar item or a control, in screen coordinates.
bool CentreOf(const std::string& Name, TPoint& P)
{
    // Names are tried as scene parts first, then as images menu cells, then as controls. False
    // means that the name is unknown; a known part that is not on the screen throws instead.
    if (TComponent* part = GParts ? GParts->Find(Name) : nullptr) {
        for (const std::string& n : GForms) {
            TbsSkinForm* frame = FrameOf(SceneForm(n));
            if (!frame)
                continue;
            for (TbsSkinPopupWindow* w : frame->SkinMenu->FPopupList)
                for (int i = 0; i < w->ItemCount(); ++i)
                    if (w->Items(i)->MenuItem == part && w->Items(i)->FVisible) {
                        // Row rectangles are relative to their popup window. A row at 0,20,100,40
                        // has its middle at 50,30, which ClientToScreen then moves to screen
                        // coordinates.
                        const TRect& r = w->Items(i)->ObjectRect;
                        P = w->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
                        return true;
                    }
            if (TbsSkinMainMenuBar* bar = frame->MainMenuBar())
                for (int i = 0; i < bar->ObjectCount(); ++i)
                    if (TbsSkinMainMenuBarItem* it = bar->ItemOf(bar->Objects(i)); it && it->MenuItem == part) {
                        const TRect& r = it->ObjectRect;
                        P = bar->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
                        return true;
                    }
        }
        // Reached when the part exists but no form shows it as a row or bar item. Throwing here
        // tells a script about a closed menu instead of leaving the @NAME unresolved.
        throw TScriptError(Name + " is not shown");
    }
    if (const size_t dot = Name.find('.'); dot != std::string::npos && GParts) {
        // A cell of an open images menu: NAME.INDEX.
        auto* images = dynamic_cast<TbsSkinImagesMenu*>(GParts->Find(Name.substr(0, dot)));
        // For "imgmenu.3" the dot is at 7, so the menu's name is the first 7 characters and the
        // number starts at position 8. The index counts the header and the button too.
        const int index = std::atoi(Name.c_str() + dot + 1);
        if (!images || !images->PopupWindow() || index < 0 || index >= images->ImagesItems()->Count())
            throw TScriptError(Name + " is not shown");
        const TRect& r = images->ImagesItems()->Items(index)->ItemRect;
        P = images->PopupWindow()->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
        return true;
    }
    auto it = Controls.find(Name);
    if (it == Controls.end())
        return false;
    TControl* c = it->second;
    P = c->ClientToScreen(TPoint{c->Width() / 2, c->Height() / 2});
    return true;
}

void PrintItems(const std::vector<std::string>& t)
{
    // Words 0 and 1 are "print item". The names are taken in turn, so those before an unknown one
    // are still printed.
    for (size_t i = 2; i < t.size(); ++i) {
        auto* item = dynamic_cast<TMenuItem*>(GParts->Find(t[i]));
        if (!item)
            throw TScriptError("no menu item " + t[i]);
        Out("item " + t[i] + " Checked=" + B(item->Checked()) + " Enabled=" + B(item->Enabled()) +
            " Visible=" + B(item->Visible()) + " Caption=" + item->Caption());
    }
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------

void BuildMenusScene(bool Effects)
{
    // Must exist before the builders run, because they register their menus and items in it and
    // look them up again.
    if (!GParts)
        GParts = new TPartNames;
    LabSkin()->SetEnableSkinEffects(Effects);
    // The dialogs are built first, so GForms lists options, about, main, and the main window's
    // actions refer to forms that exist.
    BuildDialogs();
    BuildMainWindow();
    // Lets the messages queued while building and showing take effect before a script or the
    // self-test begins.
    ProcessPendingMessages();
}

void FreeMenusScene()
{
    // Frees only the list of names; the menus and items belong to their form. With GParts null
    // afterwards, events that still come are not printed.
    if (GParts)
        GParts->Free();
    GParts = nullptr;
    GForms.clear();
}

bool IsMenuPartName(const std::string& Name) { return GParts && GParts->Find(Name); }

std::vector<std::string> ExpandCentres(const std::vector<std::string>& T)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < T.size(); ++i) {
        TPoint p;
        // Word 0 is the command and stays as it is, as does a lone "@". One word becomes two:
        // `popup test @view` turns into "popup", "test", X, Y, the four words popup asks for. An
        // unknown name is passed on unchanged.
        if (i > 0 && T[i].size() > 1 && T[i][0] == '@' && CentreOf(T[i].substr(1), p)) {
            out.push_back(std::to_string(p.X));
            out.push_back(std::to_string(p.Y));
        } else
            out.push_back(T[i]);
    }
    return out;
}

// Returns false when there is no scene or the command is not one of these. t must hold at least
// the command word, since t[0] is read without a check.
bool RunMenuCommand(const std::vector<std::string>& t)
{
    if (!GParts)
        return false;
    if (RunX11InputCommand(t))
        return true;
    if (t[0] == "print" && t.size() == 2 && t[1] == "levels") {
        PrintLevels();
        return true;
    }
    if (t[0] == "print" && t.size() == 2 && t[1] == "menustate") {
        PrintMenuState();
        return true;
    }
    if (t[0] == "print" && t.size() > 2 && t[1] == "item") {
        PrintItems(t);
        return true;
    }
    if (t[0] == "item") {
        if (t.size() < 3)
            throw TScriptError("usage: item ITEM Prop=Value ...");
        auto* item = dynamic_cast<TMenuItem*>(GParts->Find(t[1]));
        if (!item)
            throw TScriptError("no menu item " + t[1]);
        for (size_t i = 2; i < t.size(); ++i) {
            // Split at the first "=", so "Caption=a=b" sets the caption "a=b". A word without "="
            // has an empty value, which for the three flags means off, as does anything but "1".
            const size_t eq = t[i].find('=');
            const std::string p = t[i].substr(0, eq), v = eq == std::string::npos ? "" : t[i].substr(eq + 1);
            if (p == "Visible")
                item->SetVisible(v == "1");
            else if (p == "Enabled")
                item->SetEnabled(v == "1");
            else if (p == "Checked")
                item->SetChecked(v == "1");
            else if (p == "Caption")
                item->SetCaption(toolscript::Unescape(v));
            else
                throw TScriptError("item properties: Visible, Enabled, Checked, Caption");
        }
        return true;
    }
    // A name that is also a control is left to the other commands. Freeing the part notifies
    // TPartNames, so its name is gone afterwards and a later `print item` reports no such item.
    if (t[0] == "free" && t.size() == 2 && IsMenuPartName(t[1]) && !Controls.count(t[1])) {
        GParts->Find(t[1])->Free();
        return true;
    }
    if (t[0] == "popup") {
        if (t.size() != 4)
            throw TScriptError("usage: popup MENU X Y");
        TComponent* m = GParts->Find(t[1]);
        // The popup and images menus share no Popup method through TComponent, so each kind is
        // tried by its own cast. A part that is neither, or an unknown name, ends in the error.
        if (auto* p = dynamic_cast<TPopupMenu*>(m))
            p->Popup(std::stoi(t[2]), std::stoi(t[3]));
        else if (auto* images = dynamic_cast<TbsSkinImagesMenu*>(m))
            images->Popup(std::stoi(t[2]), std::stoi(t[3]));
        else
            throw TScriptError("no popup or images menu " + t[1]);
        return true;
    }
    return false;
}

const char* MenuCommandUsage =
    "Menus (--scene menus; @NAME in a point's place is the centre of a control, a shown row or a bar item):\n"
    "  popup MENU X Y                       opens a popup or images menu of the scene at a screen point\n"
    "  print levels                         the open levels (bounds, rows with kind and state) and the grid\n"
    "  print menustate                      each form's menu state and the images menu's\n"
    "  print item ITEM ...                  menu items' Checked, Enabled, Visible and Caption\n"
    "  free ITEM                            frees a menu item (shown or not)\n"
    "  item ITEM Prop=Value ...             sets Visible, Enabled, Checked (0|1) or Caption of a menu item\n"
    "  (a cell of an open images menu is @imgmenu.INDEX)\n";

}   // namespace skinlab

namespace skinlab {

// Copies a window's picture into Base, where BaseOrigin is the screen point of Base's pixel 0,0. A
// window without a surface changes nothing.
void PasteWindow(TSurface& Base, const TPoint& BaseOrigin, HWND Window, bool WithAlpha)
{
    TSurfacePtr s = CaptureWindowSurface(Window);
    if (!s)
        return;
    TRect r;
    GetWindowRect(Window, &r);
    for (int y = 0; y < s->Height(); ++y) {
        // Rows outside Base are skipped. With the origin at 0, a window whose top is at -5 loses
        // its rows 0 to 4, and its row 5 goes to row 0.
        const int by = r.Top - BaseOrigin.Y + y;
        if (by < 0 || by >= Base.Height())
            continue;
        const uint8_t* src = s->ScanLine(y);
        uint8_t* dst = Base.ScanLine(by);
        for (int x = 0; x < s->Width(); ++x) {
            const int bx = r.Left - BaseOrigin.X + x;
            // A pixel has four bytes with alpha last. Alpha 0 leaves Base as it was, and any other
            // value replaces the pixel without blending. Without WithAlpha only the three colour
            // bytes are copied, so Base keeps its own alpha.
            if (bx >= 0 && bx < Base.Width() && src[x * 4 + 3] != 0)
                std::copy_n(src + x * 4, WithAlpha ? 4 : 3, dst + bx * 4);
        }
    }
}

bool SaveSurfacePng(const TSurface& Picture, const std::string& Path)
{
    // EncodePng takes alpha as a separate plane, one byte a pixel and row after row, so it is
    // gathered from the fourth byte of each pixel.
    std::vector<uint8_t> alpha(size_t(Picture.Width()) * size_t(Picture.Height()));
    for (int y = 0; y < Picture.Height(); ++y)
        for (int x = 0; x < Picture.Width(); ++x)
            alpha[size_t(y) * size_t(Picture.Width()) + size_t(x)] = Picture.ScanLine(y)[x * 4 + 3];
    try {
        const TBytes png = EncodePng(Picture, alpha.data(), 6);
        FILE* file = std::fopen(Path.c_str(), "wb");
        if (!file)
            return false;
        const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
        // The file is closed even after a short write, and the close counts too, because buffered
        // bytes may fail to reach the disk only then.
        return std::fclose(file) == 0 && ok;
    } catch (...) {
        // Whatever the encoder throws becomes a plain false, which RunMenusLab reports as a file
        // it cannot write.
        return false;
    }
}

bool RenderScreenPng(const std::string& Path)
{
    // Outstanding paint and show messages are handled first, so the windows are captured as they
    // finally look.
    ProcessPendingMessages();
    TSurfacePtr screen = TSurface::Create(1024, 768, 32, true);
    for (int y = 0; y < screen->Height(); ++y) {
        uint8_t* p = screen->ScanLine(y);
        for (int x = 0; x < screen->Width(); ++x) {
            p[x * 4] = p[x * 4 + 1] = p[x * 4 + 2] = 0;
            // The background is opaque black, so places that no window covers do not come out
            // transparent in the picture.
            p[x * 4 + 3] = 255;
        }
    }
    std::vector<HWND> tops = TopLevelWindows();
    // Walked from the end, so the window listed first is pasted last and covers the others where
    // they overlap.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (IsWindowVisible(*it))
            PasteWindow(*screen, TPoint{0, 0}, *it);
    return SaveSurfacePng(*screen, Path);
}

}   // namespace skinlab

namespace skinlab {

namespace {

void OnHoldOver(HWND, UINT, uintptr_t, DWORD) { TerminateLoop(); }

}   // namespace

// Returns the exit code. An empty Script runs the self-test; otherwise the script runs, and the
// picture and the hold follow only if it ended with 0.
int RunMenusLab(const std::string& Script, bool X11, const std::string& OutPng, double Hold, const std::string& Skin,
                bool Effects)
{
    // The skin is applied before the scene is built, since the forms take LabSkin() as they are
    // made.
    auto scene = [&] {
        ApplySkin(Skin);
        BuildMenusScene(Effects);
    };
    int rc = 0;
    if (Script.empty()) {
        // Set before the scene is built, so its forms are laid out with the substitute font from
        // the start.
        SetFontSubstitute("*", "PlatformTest");
        // Has to precede scene(), because Named and MakeSceneForm attach their watchers only while
        // GPrint is true.
        GPrint = false;
        scene();
        rc = RunMenusSelfTest();
    } else {
        if (X11) {
            std::string error;
            if (!StartX11Input(&error)) {
                std::fprintf(stderr, "skinlab: %s\n", error.c_str());
                // Nothing of the scene has been built at this point, so there is nothing to free
                // before returning.
                return 1;
            }
        }
        rc = RunScript(Script, true, [&] {
            scene();
            // With real X input the main window has to be on the screen before the script sends
            // anything to it.
            if (X11)
                WaitUntilShown(NeedControl("main"));
        });
        if (rc == 0 && !OutPng.empty() && !RenderScreenPng(OutPng)) {
            std::fprintf(stderr, "skinlab: cannot write %s\n", OutPng.c_str());
            rc = 1;
        }
        if (rc == 0 && X11 && Hold > 0) {
            // Hold is in seconds and the timer takes milliseconds, so 2.5 becomes 2500. The
            // timer's callback ends the loop started on the next line, which would otherwise keep
            // running.
            SetTimer(0, 0, UINT(Hold * 1000), OnHoldOver);
            RunMessageLoop(nullptr);
        }
    }
    StopX11Input();
    // Reached by the self-test and the script alike, whatever rc is, and it copes with a scene
    // that was not built.
    FreeMenusScene();
    return rc;
}

}   // namespace skinlab
