// The menus set on an X display: scripts played through XTest on the real clock, and the display
// self-test of the menus (override-redirect levels that never take the focus, the form's keys, the grab
// of the images grid, the cancelling events).
#include <X11/keysym.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Menus.h"
#include "MessageLoop.h"
#include "ScriptInput.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "bsSkinForm.h"
#include "bsSkinForm_MenuBar.h"
#include "bsSkinMenus.h"

namespace skinlab {

namespace {

// Null until StartX11Input has opened a driver, and null again after StopX11Input.
// RunX11InputCommand takes null to mean that no display is in use and declines the command;
// Deliver and WaitUntilShown need it open. RunMenusSelfTest works with a driver of its own.
std::unique_ptr<TX11Driver> GDriver;

// What the program needs after a piece of input: the server has it and the program has taken it.
void Deliver()
{
    // Input travels on the driver's own connection, so that one is synced first. Syncing the
    // program's connection alone would not show that the server has the driver's events. Settle
    // comes last, when there is something for the program to take.
    GDriver->Sync();
    TX11Driver::SyncDisplay(X11Display());
    Settle(20);
}

// Zero means that the key has no keysym here; the key command turns it into a script error. The
// three ranges work by offset because both numberings run consecutively: VK_F5 is VK_F1 + 4 and
// becomes XK_F1 + 4, which is XK_F5.
unsigned long KeysymOf(WORD Vk)
{
    if (Vk >= VK_F1 && Vk <= VK_F12)
        return XK_F1 + (Vk - VK_F1);
    // Letters go to the lower-case keysyms: 'C' is 'A' + 2 and becomes XK_c. Shift has to be named
    // as a modifier.
    if (Vk >= 'A' && Vk <= 'Z')
        return XK_a + (Vk - 'A');
    if (Vk >= '0' && Vk <= '9')
        return XK_0 + (Vk - '0');
    switch (Vk) {
    case VK_ESCAPE: return XK_Escape;
    case VK_RETURN: return XK_Return;
    case VK_TAB: return XK_Tab;
    case VK_SPACE: return XK_space;
    case VK_BACK: return XK_BackSpace;
    case VK_DELETE: return XK_Delete;
    case VK_LEFT: return XK_Left;
    case VK_UP: return XK_Up;
    case VK_RIGHT: return XK_Right;
    case VK_DOWN: return XK_Down;
    case VK_HOME: return XK_Home;
    case VK_END: return XK_End;
    case VK_PRIOR: return XK_Prior;
    case VK_NEXT: return XK_Next;
    case VK_MENU: return XK_Alt_L;
    case VK_SHIFT: return XK_Shift_L;
    case VK_CONTROL: return XK_Control_L;
    default: return 0;
    }
}

// Turns the parser's invalid_argument into TScriptError, the type that the other errors of these
// commands have.
int Number(const std::vector<std::string>& t, size_t i)
{
    try {
        return toolscript::Number(t, i);
    } catch (const std::invalid_argument& e) {
        throw TScriptError(e.what());
    }
}

}   // namespace

// A failed open drops the driver again, so a non-null GDriver stands for an open connection.
bool StartX11Input(std::string* Error)
{
    GDriver = std::make_unique<TX11Driver>();
    if (GDriver->Open(Error))
        return true;
    GDriver.reset();
    return false;
}

void StopX11Input() { GDriver.reset(); }

// The list must hold at least the command word. The two time commands return early; the input
// commands run on to the Deliver at the end. A command that QueuesInput knows but that has no
// branch here is an error, while any other word gives false and is left to the caller.
bool RunX11InputCommand(const std::vector<std::string>& t)
{
    if (!GDriver)
        return false;
    const std::string& cmd = t[0];
    if (cmd == "advance") {
        // The display runs on the real clock, so advancing the time means waiting for it.
        Settle(Number(t, 1));
        return true;
    }
    if (cmd == "pump") {
        Deliver();
        return true;
    }
    if (cmd == "move") {
        GDriver->MoveTo(Number(t, 1), Number(t, 2));
    } else if (cmd == "press" || cmd == "release" || cmd == "click") {
        // Buttons have X's numbers: 1 left, 2 middle, 3 right. The word follows the coordinates,
        // so "click 40 60 right" gives 3; with no word, or another one, it is the left button.
        const int b = t.size() > 3 && t[3] == "right" ? 3 : t.size() > 3 && t[3] == "middle" ? 2 : 1;
        GDriver->MoveTo(Number(t, 1), Number(t, 2));
        // The program takes the pointer's motion before the button changes, so its hover state
        // already belongs to the new place.
        Deliver();
        if (cmd != "release")
            GDriver->Button(b, true);
        // A click lets the program take the press before the release is sent.
        if (cmd == "click")
            Deliver();
        if (cmd != "press")
            GDriver->Button(b, false);
    } else if (cmd == "key" || cmd == "alt") {
        // A missing key name becomes 0, which KeysymOf maps to 0 as well, so it ends in the same
        // error as a key without a keysym.
        const WORD vk = cmd == "alt" ? WORD(VK_MENU) : t.size() > 1 ? toolscript::KeyOfName(t[1]) : WORD(0);
        const unsigned long sym = KeysymOf(vk);
        if (!sym)
            throw TScriptError("no key " + (t.size() > 1 ? t[1] : std::string()) + " on the display");
        // Modifiers are held around the tap and let go in reverse: "key c ctrl shift" sends
        // Control down, Shift down, c, Shift up, Control up. A word other than shift or ctrl
        // counts as Alt.
        std::vector<unsigned long> mods;
        for (size_t i = 2; i < t.size(); ++i)
            mods.push_back(t[i] == "shift" ? XK_Shift_L : t[i] == "ctrl" ? XK_Control_L : XK_Alt_L);
        for (unsigned long m : mods)
            GDriver->Key(m, true);
        GDriver->Tap(sym);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            GDriver->Key(*it, false);
    } else if (toolscript::QueuesInput(cmd))
        throw TScriptError(cmd + " is not played on the display");
    else
        return false;
    Deliver();
    return true;
}

void WaitUntilShown(TControl* Form)
{
    const unsigned long xid = X11WindowOf(static_cast<TWinControl*>(Form)->Handle());
    // The focus is requested only after this wait because the X server refuses it for a window
    // that is not viewable. Both waits are limited in time.
    PumpUntil([&] { return GDriver->Viewable(xid); }, 5000);
    GDriver->FocusWindow(xid);
    PumpUntil([&] { return GDriver->Focus() == xid; }, 3000);
    Deliver();
}

// ---------------------------------------------------------------------------------------------------------

namespace {

TbsSkinForm* FrameOfForm(TControl* F) { return dynamic_cast<TbsSkinForm*>(FindSkinFormComponent(F)); }

}   // namespace

// The steps share one scene and run in a fixed order, with reset between the groups; "keys" goes
// on in the submenu that "hover-submenu" opened. Without a driver or a visible main window it
// returns 1 before the first step.
int RunMenusSelfTest()
{
    TSteps steps;
    TX11Driver x;
    if (!OpenDriver(x))
        return 1;
    auto* main = dynamic_cast<TCustomForm*>(NeedControl("main"));
    TbsSkinForm* frame = FrameOfForm(main);
    TbsSkinMenu* engine = frame->SkinMenu;
    const unsigned long mainX = X11WindowOf(main->Handle());
    if (!PumpUntil([&] { return x.Viewable(mainX); }, 5000)) {
        std::printf("FAIL show: the main window is not on the screen\n");
        return 1;
    }
    x.FocusWindow(mainX);
    PumpUntil([&] { return x.Focus() == mainX; }, 3000);
    Settle();
    // ExpandCentres puts two numbers in place of the name, so t[1] and t[2] are the screen
    // coordinates. A menu row has a centre only while it is shown, so its level must be open
    // before the call.
    auto at = [&](const std::string& Name) {
        const std::vector<std::string> t = ExpandCentres({"move", "@" + Name});
        return TPoint{std::stoi(t[1]), std::stoi(t[2])};
    };
    auto click = [&](TPoint P, int Button = 1) {
        x.MoveTo(P.X, P.Y);
        Settle(60);
        x.Click(Button);
        Settle(60);
    };
    // Gives 0 for a level that is not open.
    auto levelX = [&](int L) {
        return L < engine->LevelCount() ? X11WindowOf(engine->FPopupList[size_t(L)]->Handle()) : 0UL;
    };
    // Closed takes more than hidden levels: the frame must also have left its menu state and given
    // up its application hook.
    auto closed = [&] { return !engine->Visible() && !frame->InMenu && !frame->FInAppHook; };
    // Hides the levels first, then leaves the bar mode with Escape if it is still on. The focus is
    // set again because the focus-lost step gives it to another window.
    auto reset = [&] {
        if (engine->Visible())
            engine->Hide();
        if (frame->InMainMenu) {
            x.Tap(XK_Escape);
            PumpUntil([&] { return !frame->InMainMenu; }, 2000);
        }
        x.FocusWindow(mainX);
        PumpUntil([&] { return x.Focus() == mainX && closed(); }, 2000);
    };
    std::vector<std::string> log;
    auto* jpg = dynamic_cast<TMenuItem*>(main->FindComponent("JPG1"));
    auto* fileItem = dynamic_cast<TMenuItem*>(main->FindComponent("Item111"));

    // bar-click: a press on 文件 opens its level on the screen.
    click(at("Item11"));
    bool ok = PumpUntil([&] { return engine->Visible() && levelX(0) && x.Viewable(levelX(0)); }, 3000);
    steps.Report("bar-click", ok, Format("levels %d", engine->LevelCount()));
    // override-redirect: the level is no managed window.
    steps.Report("override-redirect", ok && x.OverrideRedirect(levelX(0)), "the level is managed");
    // no-focus: the form keeps the X focus while the level is up.
    steps.Report("no-focus", ok && x.Focus() == mainX, "focus " + std::to_string(x.Focus()) + ", form " + std::to_string(mainX));
    // escape: Escape closes the level, then leaves the bar.
    x.Tap(XK_Escape);
    ok = PumpUntil([&] { return !engine->Visible(); }, 2000);
    x.Tap(XK_Escape);
    ok = ok && PumpUntil([&] { return !frame->InMainMenu && closed(); }, 2000);
    steps.Report("escape", ok, Format("levels %d, bar mode %d", engine->LevelCount(), int(frame->InMainMenu)));
    reset();

    // hover-submenu: resting on 快照保存类型 opens its submenu after the wait.
    click(at("snapset"));
    PumpUntil([&] { return engine->Visible(); }, 3000);
    ok = engine->Visible();
    if (ok) {
        const TPoint p = at("N27");
        x.MoveTo(p.X, p.Y);
        ok = PumpUntil([&] { return engine->LevelCount() == 2 && x.Viewable(levelX(1)); }, 3000);
    }
    steps.Report("hover-submenu", ok, Format("levels %d", engine->LevelCount()));
    // keys: Down, Enter in the submenu run JPG文件 after every level left the screen.
    if (ok && jpg) {
        // The window ids are copied while both levels are open; once they close, levelX gives 0
        // and the handler could not ask about them.
        const std::vector<unsigned long> levels{levelX(0), levelX(1)};
        const TNotifyEvent old = jpg->OnClick;
        bool unmapped = false, ran = false;
        jpg->OnClick = TNotifyEvent::FromCallable([&](TObject* S) {
            ran = true;
            // The program's unmap requests go over its own connection. They must reach the server
            // before the driver asks on the other one, or a level could still seem to be on the
            // screen.
            TX11Driver::SyncDisplay(X11Display());
            unmapped = !x.Viewable(levels[0]) && !x.Viewable(levels[1]);
            old(S);
        });
        x.Tap(XK_Down);
        Settle(60);
        x.Tap(XK_Return);
        PumpUntil([&] { return ran; }, 3000);
        // The temporary handler refers to locals of this block, so the old one goes back before
        // they end.
        jpg->OnClick = old;
        steps.Report("keys", ran && unmapped && jpg->Checked() && closed(),
                     Format("ran %d, unmapped %d, checked %d", int(ran), int(unmapped), int(jpg->Checked())));
    } else
        steps.Report("keys", false, "no submenu");
    reset();

    // press-on-form: a press on the form's client area closes the menu without a command.
    click(at("Item11"));
    PumpUntil([&] { return engine->Visible(); }, 3000);
    {
        // The counter stands in for the item's own handler, so a command run by mistake shows up
        // as a number above 0.
        int runs = 0;
        const TNotifyEvent old = fileItem->OnClick;
        fileItem->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++runs; });
        const TPoint p = main->ClientToScreen(TPoint{600, 300});
        click(p);
        ok = PumpUntil([&] { return !engine->Visible(); }, 2000);
        fileItem->OnClick = old;
        steps.Report("press-on-form", ok && runs == 0, Format("levels %d, commands %d", engine->LevelCount(), runs));
    }
    reset();

    // focus-lost: another client takes the focus; the menu closes.
    click(at("snapset"));
    PumpUntil([&] { return engine->Visible(); }, 3000);
    {
        const unsigned long other = x.MapForeignWindow(900, 600, 60, 60);
        PumpUntil([&] { return x.Viewable(other); }, 2000);
        x.FocusWindow(other);
        // Visible is tested first so that a menu that was already gone does not pass as closed by
        // the focus change.
        ok = engine->Visible() && PumpUntil([&] { return closed(); }, 3000);
        steps.Report("focus-lost", ok, Format("levels %d, hook %d", engine->LevelCount(), int(frame->FInAppHook)));
        x.Destroy(other);
    }
    reset();

    // grid-grab: the images grid holds the pointer; a press on the root closes it without a pick.
    {
        auto* images = dynamic_cast<TbsSkinImagesMenu*>(main->FindComponent("imgmenu"));
        // The index from before the popup is compared after the outside press: closing alone is
        // not enough, the selection must be unchanged too.
        const int before = images ? images->ItemIndex() : -1;
        if (images)
            images->Popup(500, 300);
        ok = images && PumpUntil([&] { return images->PopupWindow() && images->PopupWindow()->Hooked(); }, 3000);
        if (ok) {
            click(TPoint{1010, 750});
            ok = PumpUntil([&] { return !images->PopupWindow(); }, 3000) && images->ItemIndex() == before;
        }
        steps.Report("grid-grab", ok, "the grid stayed or picked");
    }
    reset();

    // alt and f10: each enters the bar's menu mode; Escape leaves it.
    for (auto [name, sym] : {std::pair{"alt", XK_Alt_L}, std::pair{"f10", XK_F10}}) {
        x.Tap(sym);
        ok = PumpUntil([&] { return frame->InMainMenu; }, 2000);
        x.Tap(XK_Escape);
        ok = ok && PumpUntil([&] { return !frame->InMainMenu && closed(); }, 2000);
        steps.Report(name, ok, Format("bar mode %d", int(frame->InMainMenu)));
        reset();
    }
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
