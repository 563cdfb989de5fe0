// The frame's menus: the system menu rebuilt for each showing, a user's system menu with the defaults
// merged in, the short-cut handler, the message filter while a menu is open, the tray commands and menus
// that have nothing to show.
#include "FrameTestSupport.h"

#include "Menus.h"

using SkinFormMenus = TFrameFixture;

namespace {

std::vector<std::string> Captions(TMenuItem* Items)
{
    std::vector<std::string> out;
    for (int i = 0; i < Items->Count(); ++i)
        out.push_back(Items->Items(i)->Caption());
    return out;
}

TMenuItem* ItemCaptioned(TMenuItem* Items, const std::string& Caption)
{
    for (int i = 0; i < Items->Count(); ++i)
        if (Items->Items(i)->Caption() == Caption)
            return Items->Items(i);
    return nullptr;
}

// A key as the short-cut handler receives it; Alt travels in the key data, Ctrl and Shift in the
// keyboard state.
TWMKey KeyOf(WORD Vk, bool Alt)
{
    TWMKey k{};
    k.Msg = Alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    k.CharCode = Vk;
    k.KeyData = Alt ? 0x20000000 : 0;
    return k;
}

}   // namespace

TEST_F(SkinFormMenus, TheDefaultSystemMenuFollowsTheStateAndTheIcons)
{
    const TbsBorderIcons all = biSystemMenu | biMinimize | biMaximize | biRollUp;
    struct TCase {
        const char* Name;
        TbsBorderIcons Icons;
        TWindowState State;
        bool RolledUp;
        std::vector<std::string> Items;
    };
    const std::vector<TCase> cases = {
        {"normal", all, wsNormal, false, {"Mi&nimize", "Ma&ximize", "Ro&llUp", "-", "&Close"}},
        {"maximized", all, wsMaximized, false, {"Mi&nimize", "&Restore", "Ro&llUp", "-", "&Close"}},
        {"rolled up", all, wsNormal, true, {"Mi&nimize", "Ma&ximize", "&Restore", "-", "&Close"}},
        {"minimized", all, wsMinimized, false, {"Ma&ximize", "&Restore", "-", "&Close"}},
        {"no icons", biSystemMenu, wsNormal, false, {"&Close"}},
        {"tray", biSystemMenu | biMinimizeToTray, wsNormal, false, {"Minimize to &Tray", "-", "&Close"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFrameForm f = Make(ProbeSkin(), 300, 200, bsSingle, c.Icons);
        if (c.State != wsNormal)
            f.Frame->SetWindowState(c.State);
        if (c.RolledUp)
            f.Frame->SetRollUpState(true);
        // Rebuilt on every showing: asking twice gives the same list, not a longer one.
        f.Frame->GetSystemMenuItems();
        TMenuItem* items = f.Frame->GetSystemMenuItems();
        EXPECT_EQ(Captions(items), c.Items);
        TMenuItem* close = ItemCaptioned(items, "&Close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->ShortCut(), ShortCut(VK_F4, ssAlt));
    }
}

TEST_F(SkinFormMenus, TheSystemMenuItemsDoWhatTheySay)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "Ro&llUp")->Click();
    EXPECT_TRUE(f.Frame->RollUpState());
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "&Restore")->Click();
    EXPECT_FALSE(f.Frame->RollUpState());
    EXPECT_EQ(f->Height(), 200);
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "Ma&ximize")->Click();
    EXPECT_EQ(f.Frame->WindowState(), wsMaximized);
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "&Restore")->Click();
    EXPECT_EQ(f.Frame->WindowState(), wsNormal);
    EXPECT_EQ(f->BoundsRect(), (TRect{100, 80, 400, 280}));
    // Without a tray icon the tray item does nothing at all.
    f.Frame->SetBorderIcons(f.Frame->BorderIcons() | biMinimizeToTray);
    int toTray = 0;
    f.Frame->OnMinimizeToTray = TNotifyEvent::FromCallable([&](TObject*) { ++toTray; });
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "Minimize to &Tray")->Click();
    Pump();
    EXPECT_EQ(toTray, 0);
    EXPECT_TRUE(f->Visible());
    EXPECT_FALSE(IsIconic(f->Handle()));
    ItemCaptioned(f.Frame->GetSystemMenuItems(), "&Close")->Click();
    Pump();
    EXPECT_FALSE(f->Visible());
}

TEST_F(SkinFormMenus, AUsersSystemMenuGetsTheDefaultsMergedInOnce)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto* user = new TPopupMenu(f.Form);
    auto* about = new TMenuItem(user);
    about->SetCaption("About");
    user->Items()->Add(about);
    f.Frame->SetSystemMenu(user);
    f.Frame->GetSystemMenuItems();
    TMenuItem* items = f.Frame->GetSystemMenuItems();
    EXPECT_EQ(Captions(items), (std::vector<std::string>{"Mi&nimize", "Ma&ximize", "Ro&llUp", "About", "&Close"}));
    // A state change shows in the next showing, the user's items stay as they are.
    f.Frame->SetRollUpState(true);
    items = f.Frame->GetSystemMenuItems();
    EXPECT_EQ(Captions(items), (std::vector<std::string>{"Mi&nimize", "&Restore", "Ma&ximize", "About", "&Close"}));
    EXPECT_EQ(items->Items(3), about);
    // Shown through the form's skin menu with the user's list.
    f.Frame->PopupSystemMenuAt(150, 150);
    EXPECT_TRUE(f.Frame->SkinMenu->Visible());
    EXPECT_EQ(f.Frame->SkinMenu->ShownItem(), user->Items());
    EXPECT_EQ(f.Frame->SkinMenu->ShownRect(), (TRect{150, 150, 150, 150}));
    f.Frame->SkinMenu->Hide();
    Pump();
    EXPECT_FALSE(f.Frame->InMenu);
}

TEST_F(SkinFormMenus, AltSpaceIsAlwaysTakenAndOpensTheMenuUnderTheButton)
{
    // The probe skin has a system-menu button: the menu opens below it.
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    bool handled = false;
    TWMKey k = KeyOf(VK_SPACE, true);
    f.Frame->FormShortCut(k, handled);
    EXPECT_TRUE(handled);
    ASSERT_TRUE(f.Frame->SkinMenu->Visible());
    const TRect button = Object(f.Frame, "sysmenubutton")->ObjectRect;
    EXPECT_EQ(f.Frame->SkinMenu->ShownRect(), (TRect{button.Left + 100, button.Top + 80, button.Right + 100,
                                                     button.Bottom + 80}));
    f.Frame->SkinMenu->Hide();
    Pump();

    // Without the button (no system-menu icon) nothing opens, and the key is taken all the same.
    TFrameForm g = Make(ProbeSkin(), 300, 200, bsSingle, biMinimize);
    handled = false;
    k = KeyOf(VK_SPACE, true);
    g.Frame->FormShortCut(k, handled);
    EXPECT_TRUE(handled);
    EXPECT_FALSE(g.Frame->SkinMenu->Visible());
    EXPECT_FALSE(g.Frame->InMenu);
}

TEST_F(SkinFormMenus, AShortCutOfTheUsersSystemMenuRunsEachTimeAndTheNextKeyGoesOn)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    auto* user = new TPopupMenu(f.Form);
    auto* item = new TMenuItem(user);
    item->SetCaption("Do");
    item->SetShortCut(ShortCut('K', ssCtrl));
    int runs = 0;
    item->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++runs; });
    user->Items()->Add(item);
    f.Frame->SetSystemMenu(user);

    auto press = [&](WORD Vk, bool Ctrl) {
        if (Ctrl) {
            H().KeyDown(VK_CONTROL);
            Pump();
        }
        TWMKey k = KeyOf(Vk, false);
        bool handled = false;
        f.Frame->FormShortCut(k, handled);
        if (Ctrl) {
            H().KeyUp(VK_CONTROL);
            Pump();
        }
        return handled;
    };
    EXPECT_TRUE(press('K', true));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(f.Frame->FInShortCut);
    // The flag lasts one key: a plain key after the short-cut is not taken.
    EXPECT_FALSE(press('A', false));
    EXPECT_FALSE(f.Frame->FInShortCut);
    EXPECT_TRUE(press('K', true));
    EXPECT_TRUE(press('K', true));
    EXPECT_EQ(runs, 3);
}

TEST_F(SkinFormMenus, EachOpenMenuHasItsOwnFilterRemovedInAnyOrder)
{
    TFrameForm a = Make(ProbeSkin(), 300, 200);
    TFrameForm b = Make(ProbeSkin(), 300, 200);
    TFrameForm c = Make(ProbeSkin(), 300, 200);
    constexpr UINT probeMsg = WM_USER + 77;
    int seen = 0;
    Application->OnMessage = TMessageEvent::FromCallable([&](TMsg& M, bool&) {
        if (M.message == probeMsg)
            ++seen;
    });
    auto probe = [&] {
        seen = 0;
        PostMessage(a->Handle(), probeMsg, 0, 0);
        Pump();
        return seen;
    };
    ASSERT_EQ(probe(), 1);
    int keys = 0;
    a->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, WORD&, TShiftState) { ++keys; });

    a.Frame->SkinMenuOpen();
    b.Frame->SkinMenuOpen();
    c.Frame->SkinMenuOpen();
    EXPECT_EQ(probe(), 0);   // no older filter sees anything while a menu is open
    PostMessage(a->Handle(), WM_KEYDOWN, 'A', 0);
    Pump();
    EXPECT_EQ(keys, 0);   // keys go to the menu, never to the form

    // Closed out of order, and one form freed with its menu open: what is left stays consistent and the
    // application's own handler comes back only when the last filter has gone.
    a.Frame->SkinMenuClose();
    EXPECT_EQ(probe(), 0);
    b->Free();
    Owned.erase(std::find(Owned.begin(), Owned.end(), b.Form));
    EXPECT_EQ(probe(), 0);
    c.Frame->SkinMenuClose();
    EXPECT_EQ(probe(), 1);
    PostMessage(a->Handle(), WM_KEYDOWN, 'A', 0);
    Pump();
    EXPECT_EQ(keys, 1);
    // Opening again on the same form installs one filter, and closing twice removes it once.
    a.Frame->SkinMenuOpen();
    a.Frame->SkinMenuOpen();
    EXPECT_EQ(probe(), 0);
    a.Frame->SkinMenuClose();
    a.Frame->SkinMenuClose();
    EXPECT_EQ(probe(), 1);
    Application->OnMessage = nullptr;
}

TEST_F(SkinFormMenus, EscapeClosesTheOpenMenuThroughTheFilter)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    int opened = 0, closed = 0;
    f.Frame->OnSkinMenuOpen = TNotifyEvent::FromCallable([&](TObject*) { ++opened; });
    f.Frame->OnSkinMenuClose = TNotifyEvent::FromCallable([&](TObject*) { ++closed; });
    f.Frame->PopupSystemMenuAt(120, 120);
    ASSERT_TRUE(f.Frame->SkinMenu->Visible());
    PostMessage(f->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_FALSE(f.Frame->SkinMenu->Visible());
    EXPECT_FALSE(f.Frame->InMenu);
    EXPECT_FALSE(f.Frame->FInAppHook);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(SkinFormMenus, AMenuWithNothingToShowLeavesNoMenuMode)
{
    TFrameForm f = Make(ProbeSkin(), 300, 200);
    int closed = 0;
    f.Frame->OnSkinMenuClose = TNotifyEvent::FromCallable([&](TObject*) { ++closed; });
    auto* empty = new TPopupMenu(f.Form);
    f.Frame->PopupSkinMenu(empty, TPoint{150, 150});
    EXPECT_FALSE(f.Frame->SkinMenu->Visible());
    EXPECT_FALSE(f.Frame->InMenu);
    EXPECT_FALSE(f.Frame->FInAppHook);
    EXPECT_EQ(closed, 1);
    // Keys reach the form again.
    int keys = 0;
    f->OnKeyDown = TKeyEvent::FromCallable([&](TObject*, WORD&, TShiftState) { ++keys; });
    PostMessage(f->Handle(), WM_KEYDOWN, 'A', 0);
    Pump();
    EXPECT_EQ(keys, 1);
    // A skin popup menu without items, and a cancel on a form with no menu open: nothing happens.
    auto* skinEmpty = new TbsSkinPopupMenu(f.Form);
    skinEmpty->Popup(10, 10);
    EXPECT_FALSE(f.Frame->InMenu);
    SendMessage(f->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(f.Frame->InMenu);
    // A popup menu with items opens, and a cancel message closes it.
    auto* item = new TMenuItem(skinEmpty);
    item->SetCaption("One");
    skinEmpty->Items()->Add(item);
    skinEmpty->Popup(10, 10);
    EXPECT_TRUE(f.Frame->SkinMenu->Visible());
    EXPECT_EQ(f.Frame->SkinMenu->ShownSkinData(), f.Frame->SkinData());
    SendMessage(f->Handle(), WM_CANCELMODE, 0, 0);
    Pump();
    EXPECT_FALSE(f.Frame->SkinMenu->Visible());
    EXPECT_FALSE(f.Frame->InMenu);
}

TEST_F(SkinFormMenus, TrayCommandsNeedATrayIcon)
{
    // The application's main form.
    TFrameForm f;
    Application->CreateForm(f.Form);
    Owned.push_back(f.Form);
    f.Frame = new TbsSkinForm(f.Form);
    f.Frame->SetSkinData(ProbeSkin());
    f->SetBounds(100, 80, 300, 200);
    f->Show();
    Pump();
    int toTray = 0, fromTray = 0;
    f.Frame->OnMinimizeToTray = TNotifyEvent::FromCallable([&](TObject*) { ++toTray; });
    f.Frame->OnRestoreFromTray = TNotifyEvent::FromCallable([&](TObject*) { ++fromTray; });
    f.Frame->MinimizeToTray();
    f.Frame->RestoreFromTray();
    Pump();
    EXPECT_EQ(toTray + fromTray, 0);
    EXPECT_FALSE(IsIconic(f->Handle()));

    auto* tray = new TbsTrayIcon(f.Form);
    f.Frame->SetTrayIcon(tray);
    EXPECT_EQ(tray->PopupMenu(), f.Frame->FSysTrayMenu);
    EXPECT_EQ(Captions(tray->PopupMenu()->Items()), (std::vector<std::string>{"&Restore", "-", "&Close"}));
    f.Frame->MinimizeToTray();
    Pump();
    EXPECT_EQ(toTray, 1);
    EXPECT_TRUE(tray->MinimizeToTray());
    f.Frame->RestoreFromTray();
    Pump();
    EXPECT_EQ(fromTray, 1);
    EXPECT_FALSE(tray->MinimizeToTray());
    EXPECT_FALSE(tray->IconVisible());
    // The tray icon freed first: the commands are no-ops again.
    tray->Free();
    EXPECT_EQ(f.Frame->TrayIcon(), nullptr);
    f.Frame->MinimizeToTray();
    EXPECT_EQ(toTray, 1);
}
