// The menus of a skinned form: the skin popup menu and the popup presenter of plain popup menus opening
// through the form's engine, the keys while a menu is open (the form's message filter), and the main menu
// bar: its items from the main menu with merge, the keyboard menu mode and the item menus.
#include "MenuTestSupport.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"

namespace {

class TFormMenuFixture : public TMenuFixture {
protected:
    void SetUp() override
    {
        TMenuFixture::SetUp();
        Frame = new TbsSkinForm(Form);
        Pump();
        Form->OnKeyDown = TKeyEvent::FromCallable([this](TObject*, WORD& K, TShiftState) { Log.Add("key " + std::to_string(K)); });
    }
    // A key as the user presses it: queued for the form, through the application's filters.
    void PostKey(WORD Vk)
    {
        PostMessage(Form->Handle(), WM_KEYDOWN, Vk, 0);
        Pump();
    }
    TbsSkinMenu* Engine() const { return Frame->SkinMenu; }
    TbsSkinPopupWindow* FL(int I) const { return Engine()->FPopupList[size_t(I)]; }
    std::string ActiveCaption(int L) const
    {
        TbsSkinPopupWindow* w = FL(L);
        return w->ActiveItem >= 0 ? w->Items(w->ActiveItem)->MenuItem->Caption() : "";
    }

    TbsSkinForm* Frame = nullptr;
};

using SkinPopupMenu = TFormMenuFixture;
using SkinFormMenu = TFormMenuFixture;

std::vector<std::string> BarCaptions(TbsSkinMainMenuBar* Bar)
{
    std::vector<std::string> out;
    for (int i = 0; i < Bar->ObjectCount(); ++i)
        if (TbsSkinMainMenuBarItem* it = Bar->ItemOf(Bar->Objects(i)))
            out.push_back(it->MenuItem->Caption());
    return out;
}

}   // namespace

// ---------------------------------------------------------------------------------------------------------
// The skin popup menu and the presenter

TEST_F(SkinPopupMenu, ItOpensThroughItsFormsEngineWithTheFormsMenuSkinAndHandsOverOnMenuClose)
{
    TbsSkinData* sd = CodedSkin();
    Frame->SetMenusSkinData(sd);
    auto* pm = FillMenu(new TbsSkinPopupMenu(Form), {"One", "Two"});
    pm->OnPopup = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnPopup"); });
    pm->OnMenuClose = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnMenuClose"); });
    pm->Popup(150, 160);
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_TRUE(Frame->InMenu);
    EXPECT_TRUE(Frame->FInAppHook);
    EXPECT_EQ(pm->SkinData(), sd);
    EXPECT_EQ(Engine()->ShownSkinData(), sd);
    EXPECT_EQ(pm->PopupPoint(), (TPoint{150, 160}));
    EXPECT_EQ(FL(0)->Left(), 150);
    EXPECT_EQ(FL(0)->Top(), 160);
    H().Click(TPoint{FL(0)->Left() + 20, FL(0)->Top() + FL(0)->Items(1)->ObjectRect.Top + 5});
    Pump();
    EXPECT_EQ(Log.Text(), "OnPopup|OnMenuClose|form CLOSED|OnClick Two");
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->FInAppHook);
    // Popup2 needs skin data; without a form's skin nothing opens and the opener is not held.
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("opener");
    auto* bare = FillMenu(new TbsSkinPopupMenu(Form), {"A"});
    Frame->SetMenusSkinData(nullptr);
    Log.Clear();
    bare->Popup2(opener, 10, 10);
    EXPECT_FALSE(Engine()->Visible());
    EXPECT_FALSE(Frame->InMenu);
    // With skin data the opener is told of the close.
    bare->SetSkinData(sd);
    bare->Popup2(opener, 10, 10);
    ASSERT_TRUE(Engine()->Visible());
    PostKey(VK_ESCAPE);
    EXPECT_EQ(Log.Text(), "opener CLOSED");
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->FInAppHook);
}

TEST_F(SkinPopupMenu, APlainPopupMenuGoesTheSameWayAndNothingShowsWithoutASkinForm)
{
    // Owned by the form, and owned by a control of the form.
    auto* direct = MakeMenu({"A", "B"});
    direct->Popup(120, 130);
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), direct->Items());
    EXPECT_TRUE(Frame->InMenu);
    auto* holder = new TLogControl(Form, &Log);
    auto* nested = FillMenu(new TPopupMenu(holder), {"C"});
    nested->Popup(140, 150);   // replaces the open menu
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), nested->Items());
    EXPECT_EQ(Engine()->LevelCount(), 1);
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Engine()->Visible());
    EXPECT_FALSE(Frame->InMenu);
    // A form without a skin form component: nothing is shown and nothing is left behind.
    auto* other = new TForm(Application);
    other->Show();
    auto* lone = FillMenu(new TPopupMenu(other), {"D"});
    int popups = 0;
    lone->OnPopup = TNotifyEvent::FromCallable([&](TObject*) { ++popups; });
    lone->Popup(10, 10);
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(Engine()->Visible());
    for (HWND h : TopLevelWindows())
        EXPECT_EQ(dynamic_cast<TbsSkinPopupWindow*>(GetWindowControl(h)), nullptr);
    // The component form given: that form's engine shows it.
    auto* viaForm = FillMenu(new TbsSkinPopupMenu(other), {"E"});
    viaForm->SetComponentForm(Form);
    viaForm->Popup(30, 30);
    EXPECT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), viaForm->Items());
    Engine()->Hide();
    Pump();
}

TEST_F(SkinPopupMenu, AContextMenuFreedByItsOpenerOnCommandDoneLeavesNothingBehind)
{
    Frame->SetMenusSkinData(CodedSkin());
    auto* opener = new TLogControl(Form, &Log);
    opener->SetName("edit");
    auto* ctx = FillMenu(new TbsSkinPopupMenu(Form), {"Copy", "Paste"});
    opener->OnMenuMessage = [&](UINT Msg) {
        if (Msg == SKINMSG_MENU_COMMAND_DONE)
            ctx->Free();
    };
    ctx->Popup2(opener, 50, 50);
    ASSERT_TRUE(Engine()->Visible());
    PostKey(VK_RETURN);
    EXPECT_EQ(Log.Text(), "edit CLOSED|form CLOSED|OnClick Copy|edit COMMAND_DONE");
    EXPECT_FALSE(Frame->InMenu);
    // The next menu works.
    auto* next = MakeMenu({"X"});
    next->Popup(20, 20);
    EXPECT_TRUE(Engine()->Visible());
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Frame->InMenu);
}

// ---------------------------------------------------------------------------------------------------------
// Keys while a menu is open

TEST_F(SkinFormMenu, KeysGoOnlyToTheTopLevelAndEscapeClosesOneLevelAtATime)
{
    TPopupMenu* m = MakeMenu({"File", "Save as>", "JPG", "BMP", "<", "Quit"});
    Frame->PopupSkinMenu(m, TPoint{120, 120});
    ASSERT_EQ(Engine()->LevelCount(), 1);
    EXPECT_EQ(ActiveCaption(0), "File");
    PostKey(VK_DOWN);
    EXPECT_EQ(ActiveCaption(0), "Save as");
    EXPECT_EQ(Engine()->LevelCount(), 1);   // the keyboard opens submenus only by Right or Enter
    PostKey(VK_RIGHT);
    ASSERT_EQ(Engine()->LevelCount(), 2);
    EXPECT_EQ(ActiveCaption(1), "JPG");
    // A letter with no accelerator and the wheel reach no control.
    PostKey('Z');
    PostMessage(Form->Handle(), WM_MOUSEWHEEL, 120 << 16, 0);
    Pump();
    EXPECT_EQ(Engine()->LevelCount(), 2);
    PostKey(VK_ESCAPE);
    EXPECT_EQ(Engine()->LevelCount(), 1);
    EXPECT_TRUE(Frame->InMenu);
    EXPECT_FALSE(FL(0)->Items(1)->Down);
    PostKey(VK_ESCAPE);
    EXPECT_EQ(Engine()->LevelCount(), 0);
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->FInAppHook);
    EXPECT_EQ(Log.Text(), "OnClick Save as");
    // The menu is gone: keys reach the form again.
    PostKey('Z');
    EXPECT_EQ(Log.Text(), "OnClick Save as|key 90");
}

TEST_F(SkinFormMenu, EnterRunsTheCommandAfterTheCloseAndTheMenuCanOpenAgain)
{
    TPopupMenu* m = MakeMenu({"One", "-", "!Off", "Two"});
    for (int round = 0; round < 2; ++round) {
        Log.Clear();
        Frame->PopupSkinMenu(m, TPoint{100, 100});
        PostKey(VK_DOWN);   // past the separator and the disabled row
        EXPECT_EQ(ActiveCaption(0), "Two");
        PostKey(VK_RETURN);
        EXPECT_EQ(Log.Text(), "form CLOSED|OnClick Two");
        EXPECT_FALSE(Frame->InMenu);
        EXPECT_FALSE(Engine()->Visible());
    }
}

TEST_F(SkinFormMenu, ACommandThatFreesTheFormIsSafe)
{
    TPopupMenu* m = MakeMenu({"Quit"});
    // The item goes with the form: the handler reads nothing of its own after the Free.
    m->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([this](TObject*) {
        TLogForm* f = Form;
        Form = nullptr;
        f->Free();
    });
    Frame->PopupSkinMenu(m, TPoint{100, 100});
    PostKey(VK_RETURN);
    Pump();
    EXPECT_EQ(Form, nullptr);
    // The application's filters are whole again: a key to another form arrives.
    auto* other = new TForm(Application);
    other->Show();
    int keys = 0;
    other->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, WORD&, TShiftState) { ++keys; });
    PostMessage(other->Handle(), WM_KEYDOWN, 'A', 0);
    Pump();
    EXPECT_EQ(keys, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The main menu bar

namespace {

struct TBar {
    TMainMenu* Main;
    TbsSkinMainMenuBar* Bar;
};

}   // namespace

class TBarFixture : public TFormMenuFixture {
protected:
    TBar MakeBar()
    {
        auto* mm = FillMenu(new TMainMenu(Form), {"文件>", "添加", "-", "退出", "<", "编辑>", "全选", "<", "动作>",
                                                  "开始", "<", "帮助>", "帮助主题", "关于", "<"});
        auto* bar = new TbsSkinMainMenuBar(Form);
        bar->SetParent(Form);
        bar->SetMainMenu(mm);
        bar->SetbsSkinForm(Frame);
        Pump();
        return TBar{mm, bar};
    }
    int ActiveBarItem(TbsSkinMainMenuBar* Bar)
    {
        for (int i = 0; i < Bar->ObjectCount(); ++i)
            if (TbsSkinMainMenuBarItem* it = Bar->ItemOf(Bar->Objects(i)); it && (it->Active || it->FDown))
                return i;
        return -1;
    }
};

using SkinMenuBar = TBarFixture;

TEST_F(SkinMenuBar, TheBarLinksToTheFormAndForgetsItWhenFreed)
{
    TBar b = MakeBar();
    EXPECT_EQ(Frame->MainMenuBar(), b.Bar);
    EXPECT_EQ(BarCaptions(b.Bar), (std::vector<std::string>{"文件", "编辑", "动作", "帮助"}));
    b.Bar->Free();
    EXPECT_EQ(Frame->MainMenuBar(), nullptr);
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);   // no bar: menu mode without items
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Frame->InMainMenu);
    EXPECT_FALSE(Frame->FInAppHook);
}

TEST_F(SkinMenuBar, MergedItemsReplaceTheirGroupAndKeepTheirOrder)
{
    TBar b = MakeBar();
    for (int i = 0; i < 4; ++i)
        b.Main->Items()->Items(i)->SetGroupIndex(uint8_t(i * 2));   // 0 2 4 6
    auto* child = FillMenu(new TMainMenu(Form), {"C1", "C2", "C3", "C4"});
    const uint8_t groups[] = {2, 3, 3, 3};
    for (int i = 0; i < 4; ++i)
        child->Items()->Items(i)->SetGroupIndex(groups[i]);
    b.Bar->Merge(child);
    EXPECT_EQ(BarCaptions(b.Bar), (std::vector<std::string>{"文件", "C1", "C2", "C3", "C4", "动作", "帮助"}));
    b.Bar->UnMerge();
    EXPECT_EQ(BarCaptions(b.Bar), (std::vector<std::string>{"文件", "编辑", "动作", "帮助"}));
    // A merged menu freed: the bar forgets it.
    b.Bar->Merge(child);
    child->Free();
    b.Bar->UpDateItems();
    EXPECT_EQ(BarCaptions(b.Bar), (std::vector<std::string>{"文件", "编辑", "动作", "帮助"}));
}

TEST_F(SkinMenuBar, KeyboardMenuModeWrapsOpensAndLeavesWithTwoEscapes)
{
    TBar b = MakeBar();
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);   // F10 or Alt
    ASSERT_TRUE(Frame->InMainMenu);
    EXPECT_TRUE(Frame->FInAppHook);
    EXPECT_EQ(ActiveBarItem(b.Bar), 0);
    for (int i = 1; i <= 4; ++i) {
        PostKey(VK_RIGHT);
        EXPECT_EQ(ActiveBarItem(b.Bar), i % 4);
    }
    PostKey(VK_LEFT);
    EXPECT_EQ(ActiveBarItem(b.Bar), 3);
    PostKey(VK_RIGHT);
    PostKey(VK_DOWN);   // opens 文件
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), b.Main->Items()->Items(0));
    EXPECT_TRUE(Frame->InMenu);
    // Right on a row without a submenu moves the open menu along the bar.
    PostKey(VK_RIGHT);
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), b.Main->Items()->Items(1));
    EXPECT_EQ(ActiveBarItem(b.Bar), 1);
    PostKey(VK_LEFT);
    EXPECT_EQ(Engine()->ShownItem(), b.Main->Items()->Items(0));
    // Escape closes the item's menu; the bar keeps its item; a second Escape leaves menu mode.
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Engine()->Visible());
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_TRUE(Frame->InMainMenu);
    EXPECT_EQ(ActiveBarItem(b.Bar), 0);
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Frame->InMainMenu);
    EXPECT_FALSE(Frame->FInAppHook);
    EXPECT_EQ(ActiveBarItem(b.Bar), -1);
    // Keys reach the form again.
    Log.Clear();
    PostKey('Z');
    EXPECT_EQ(Log.Text(), "key 90");
}

TEST_F(SkinMenuBar, ACommandFromAnItemMenuLeavesMenuMode)
{
    TBar b = MakeBar();
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    PostKey(VK_RETURN);   // opens 文件
    ASSERT_TRUE(Engine()->Visible());
    PostKey(VK_RETURN);   // 添加
    EXPECT_EQ(Log.Text(), "OnClick 文件|form CLOSED|OnClick 添加");
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->InMainMenu);
    EXPECT_FALSE(Frame->FInAppHook);
    EXPECT_EQ(ActiveBarItem(b.Bar), -1);
    // A cancelling message in menu mode leaves it too.
    SendMessage(Form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
    PostKey(VK_DOWN);
    ASSERT_TRUE(Engine()->Visible());
    SendMessage(Form->Handle(), WM_CANCELMODE, 0, 0);
    Pump();
    EXPECT_FALSE(Engine()->Visible());
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->InMainMenu);
    EXPECT_FALSE(Frame->FInAppHook);
}

// ---------------------------------------------------------------------------------------------------------
// Menu buttons

using SkinMenuButton = TFormMenuFixture;

TEST_F(SkinMenuButton, APressOpensTheMenuBelowAndTheCloseReleasesTheButtonBeforeTheCommand)
{
    Frame->SetMenusSkinData(CodedSkin());
    auto* pm = FillMenu(new TbsSkinPopupMenu(Form), {"添加文件", "添加整个目录"});
    auto* add = new TbsSkinMenuButton(Form);
    add->SetParent(Form);
    add->SetBounds(10, 10, 80, 24);
    add->SetSkinPopupMenu(pm);
    add->OnShowTrackMenu = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnShowTrackMenu"); });
    add->OnHideTrackMenu = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnHideTrackMenu"); });
    int clicks = 0;
    add->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    Pump();
    const TPoint c = add->ClientToScreen(TPoint{40, 12});
    H().MouseMove(c);
    H().Click(c);
    Pump();
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_TRUE(add->Down());
    EXPECT_TRUE(add->FMenuTracked);
    const TPoint below = add->ClientToScreen(TPoint{0, 24});
    EXPECT_EQ(FL(0)->Left(), below.X);
    EXPECT_EQ(FL(0)->Top(), below.Y);
    EXPECT_EQ(Log.Text(), "OnShowTrackMenu");
    PointAt(TPoint{FL(0)->Left() + 20, FL(0)->Top() + FL(0)->Items(1)->ObjectRect.Top + 5});
    H().Click(TPoint{FL(0)->Left() + 20, FL(0)->Top() + FL(0)->Items(1)->ObjectRect.Top + 5});
    Pump();
    EXPECT_EQ(Log.Text(), "OnShowTrackMenu|OnHideTrackMenu|form CLOSED|OnClick 添加整个目录");
    EXPECT_FALSE(add->Down());
    EXPECT_FALSE(add->FMenuTracked);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(Frame->InMenu);
    // A menu with nothing to show: the button comes up at once and keys reach the form.
    while (pm->Items()->Count() > 0) {
        TMenuItem* i = pm->Items()->Items(0);
        pm->Items()->Delete(0);
        i->Free();
    }
    Log.Clear();
    H().Click(c);
    Pump();
    EXPECT_EQ(Log.Text(), "OnShowTrackMenu|OnHideTrackMenu|form CLOSED");
    EXPECT_FALSE(add->Down());
    EXPECT_FALSE(Frame->InMenu);
    EXPECT_FALSE(Frame->FInAppHook);
}

TEST_F(SkinMenuButton, InTrackModeOnlyTheDropPartOpensTheMenuAndAFreedMenuIsForgotten)
{
    Frame->SetMenusSkinData(CodedSkin());
    auto* pm = FillMenu(new TbsSkinPopupMenu(Form), {"One"});
    auto* b = new TbsSkinMenuButton(Form);
    b->SetParent(Form);
    b->SetBounds(10, 10, 100, 24);
    b->SetSkinPopupMenu(pm);
    b->SetTrackButtonMode(true);
    int clicks = 0;
    b->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    Pump();
    EXPECT_FALSE(b->CanMenuTrack(10, 12));
    EXPECT_TRUE(b->CanMenuTrack(95, 12));
    H().Click(b->ClientToScreen(TPoint{10, 12}));
    Pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(Engine()->Visible());
    H().Click(b->ClientToScreen(TPoint{95, 12}));
    Pump();
    EXPECT_TRUE(Engine()->Visible());
    EXPECT_TRUE(b->Down());
    EXPECT_EQ(clicks, 1);
    // The menu freed while open: the level closes, the button comes up, and it holds no menu.
    pm->Free();
    Pump();
    EXPECT_EQ(b->SkinPopupMenu(), nullptr);
    EXPECT_FALSE(b->CanMenuTrack(95, 12));
    PostKey(VK_ESCAPE);
    EXPECT_FALSE(Engine()->Visible());
    EXPECT_FALSE(b->Down());
    EXPECT_FALSE(Frame->InMenu);
}

TEST_F(SkinMenuBar, ItemsThatDoNotFitAreDisabledBehindTheMarkerAndComeBackWithTheirState)
{
    TBar b = MakeBar();
    b.Main->Items()->Items(3)->SetEnabled(false);   // 帮助
    b.Bar->UpDateItems();
    b.Bar->SetAlign(alNone);   // the width is the test's
    TBitmap canvas;
    canvas.SetPixelFormat(pf32bit);
    canvas.SetSize(600, 22);
    auto paint = [&](int W) {
        b.Bar->SetBounds(0, 0, W, 22);
        b.Bar->PaintBar(canvas.Canvas());
    };
    auto item = [&](int I) { return b.Bar->ItemOf(b.Bar->Objects(I)); };
    paint(600);
    ASSERT_EQ(b.Bar->ObjectCount(), 4);
    EXPECT_FALSE(b.Bar->Scroll);
    EXPECT_FALSE(item(3)->Enabled);
    const int right1 = item(1)->ObjectRect.Right;
    // The items area ends 2 px in, and 5 px of it stay free for the marker.
    paint(right1 + 2 + 5);
    EXPECT_TRUE(item(1)->Shown());
    EXPECT_FALSE(item(2)->Shown());
    EXPECT_FALSE(item(2)->Enabled);
    EXPECT_TRUE(b.Bar->Scroll);
    EXPECT_EQ(b.Bar->GetMarkerRect().Right, right1 + 5);
    paint(right1 + 2 + 4);
    EXPECT_FALSE(item(1)->Shown());
    // The hidden items open from the marker, from the first hidden one.
    b.Bar->ShowHiddenItems();
    ASSERT_TRUE(Engine()->Visible());
    EXPECT_EQ(Engine()->ShownItem(), b.Main->Items());
    EXPECT_EQ(FL(0)->Items(0)->MenuItem, b.Main->Items()->Items(1));
    Engine()->Hide();
    Pump();
    // Room again: each item has its own state back.
    paint(600);
    EXPECT_FALSE(b.Bar->Scroll);
    EXPECT_TRUE(item(1)->Enabled && item(2)->Enabled);
    EXPECT_FALSE(item(3)->Enabled);
}
