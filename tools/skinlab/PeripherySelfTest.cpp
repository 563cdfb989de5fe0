// skinlab's display self-test of the periphery on the X display: the skinned hint over a focused form, the
// status bar's size grip, the tray icon against the tray manager stand-in (docking, clicks, its menu, a
// new manager, balloons), and the layered border of forms wearing the lab's layer frame, first without a
// compositing manager, then with the compositor stand-in. The pointer is driven from a second connection
// through XTest. Each step prints "ok STEP" or "FAIL STEP: reason".
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Icon.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "X11StandIns.h"
#include "bsSkinCtrls.h"
#include "bsSkinForm.h"
#include "bsSkinHint.h"
#include "bsSkinMenus.h"
#include "bsTrayIcon.h"

namespace skinlab {

namespace {

// A sizeable form at (X, Y), W x H, with a skin frame on the lab skin, shown; with Main the application's
// main form.
TForm* LayerForm(int X, int Y, int W = 300, int H = 200, bool Main = false)
{
    TLabForm* f = nullptr;
    if (Main)
        Application->CreateForm(f);
    else
        f = new TLabForm(Application);
    f->SetBorderStyle(bsSizeable);
    f->SetCaption("layer");
    auto* frame = new TbsSkinForm(f);
    frame->SetBorderIcons(biSystemMenu | biMinimize | biMaximize);
    frame->SetSkinData(LabSkin());
    f->HandleNeeded();
    f->SetBounds(X, Y, W, H);
    f->Show();
    return f;
}

// The side image as the window shows it: its pixels (colours limited to their alpha) scaled by the
// window's constant alpha, as 0xAARRGGBB.
std::vector<uint32_t> Expected(TbsBitmap* B, int Alpha)
{
    std::vector<uint32_t> px;
    px.reserve(size_t(B->Width()) * size_t(B->Height()));
    for (int y = 0; y < B->Height(); ++y)
        for (int x = 0; x < B->Width(); ++x) {
            const uint32_t p = *B->GetPixelPtr(x, y);
            uint32_t q = 0;
            for (int c = 0; c < 4; ++c)
                q |= ((((p >> (8 * c)) & 0xFF) * uint32_t(Alpha) + 127) / 255) << (8 * c);
            px.push_back(q);
        }
    return px;
}

// Shows F and waits until it holds the X focus and is the active window; false when it did not get there.
bool ShowFocused(TX11Driver& x, TForm* F)
{
    const HWND fh = F->Handle();
    const unsigned long xid = X11WindowOf(fh);
    if (!PumpUntil([&] { return x.Viewable(xid); }, 3000))
        return false;
    SetForegroundWindow(fh);
    return PumpUntil([&] { return x.Focus() == xid && GetActiveWindow() == fh; }, 3000);
}

// Drags with the left button from a screen point by (Dx, Dy) in five steps. A press that starts a modal
// loop (the frame's size loop) returns only after the release: with Queued the whole drag reaches the
// server before the program takes any of it.
void DragBy(TX11Driver& x, TPoint From, int Dx, int Dy, bool Queued = false)
{
    x.MoveTo(From.X, From.Y);
    Settle(150);
    x.Button(1, true);
    if (!Queued)
        Settle(100);
    for (int i = 1; i <= 5; ++i) {
        x.MoveTo(From.X + Dx * i / 5, From.Y + Dy * i / 5);
        if (!Queued)
            Settle(60);
    }
    x.Button(1, false);
}

std::string RectText(int X, int Y, int W, int H) { return Format("%d,%d %dx%d", X, Y, W, H); }

// The hint over a focused form near the bottom right corner of a work area that leaves the screen's
// bottom strip free, then a drag from the form's status bar grip.
void HintAndGripSteps(TX11Driver& x, TSteps& steps)
{
    const TRect work{0, 0, 1024, 740};
    x.SetRootWorkArea(work.Left, work.Top, work.Width(), work.Height());
    // The hint shows for the main form's hint component.
    TForm* f = LayerForm(120, 100, 400, 300, true);
    auto* bar = new TbsSkinStatusBar(f);
    bar->SetParent(f);
    bar->SetAlign(alBottom);
    bar->SetSizeGrip(true);
    bar->SetSkinData(LabSkin());
    const bool focused = ShowFocused(x, f);
    const HWND fh = f->Handle();
    const unsigned long xid = X11WindowOf(fh);

    // hint-popup: shown at the pointer after the pause, flipped into the work area, the form keeps the focus.
    {
        auto* hint = new TbsSkinHint(f);
        hint->SetSkinData(LabSkin());
        const bool workSeen = PumpUntil(
            [&] {
                MONITORINFO mi{};
                mi.cbSize = sizeof(mi);
                return GetMonitorInfo(MonitorFromWindow(fh, MONITOR_DEFAULTTONEAREST), &mi) &&
                       TRect(mi.rcWork) == work;
            },
            3000);
        x.MoveTo(1000, 690);
        PumpUntil(
            [] {
                TPoint p{0, 0};
                return GetCursorPos(&p) && p.X == 1000 && p.Y == 690;
            },
            3000);
        hint->ActivateHint2("开始@F5");
        unsigned long hid = 0;
        const bool shown = PumpUntil(
            [&] {
                hid = X11WindowOf(hint->HW->Handle());
                return hint->IsVisible() && hid && x.Viewable(hid);
            },
            3000);
        Settle();
        int hx = 0, hy = 0, hw = 0, hh = 0;
        x.RootGeometry(hid, hx, hy, hw, hh);
        const bool inside = hx >= work.Left && hy >= work.Top && hx + hw <= work.Right && hy + hh <= work.Bottom;
        const bool kept = x.Focus() == xid && GetActiveWindow() == fh;
        std::string why = !focused    ? "the form did not get the focus"
                          : !workSeen ? "the work area was not taken up"
                          : !shown    ? "the hint did not show"
                          : !x.OverrideRedirect(hid) ? "the hint is a managed window"
                          : !kept     ? Format("X focus %x (form %x)", uint64_t(x.Focus()), uint64_t(xid))
                                      : "hint at " + RectText(hx, hy, hw, hh);
        steps.Report("hint-popup",
                     focused && workSeen && shown && x.OverrideRedirect(hid) && kept && inside && hy + hh <= 690 + 32 &&
                         hx + hw <= 1000,
                     why);
        hint->HideHint();
        PumpUntil([&] { return !x.Viewable(hid); }, 3000);
        hint->Free();
    }

    // grip-resize: dragging the grip by 40 x 30 makes the form that much larger on the screen.
    {
        const TRect before = f->BoundsRect();
        const TRect g = bar->GetGripRect();
        DragBy(x, bar->ClientToScreen(TPoint{(g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2}), 40, 30, true);
        int fx = 0, fy = 0, fw = 0, fhgt = 0;
        const bool ok = bar->HasGrip() && !g.IsEmpty() && PumpUntil(
                             [&] {
                                 return f->Width() == before.Width() + 40 && f->Height() == before.Height() + 30 &&
                                        x.RootGeometry(xid, fx, fy, fw, fhgt) && fw == f->Width() &&
                                        fhgt == f->Height() && fx == before.Left && fy == before.Top;
                             },
                             3000);
        steps.Report("grip-resize", ok,
                     g.IsEmpty() ? "no grip" : "form " + RectText(f->Left(), f->Top(), f->Width(), f->Height()));
    }
    // The main form stays to the end (the application goes with it).
    f->Hide();
    ProcessPendingMessages();
}

// A 16 x 16 icon, its left half red, its right half blue.
std::shared_ptr<TIconData> TwoColourIcon()
{
    auto data = std::make_shared<TIconData>();
    TIconFrame frame;
    frame.Pixels = TSurface::Create(16, 16, 32, true);
    for (int y = 0; y < 16; ++y)
        for (int c = 0; c < 16; ++c)
            reinterpret_cast<uint32_t*>(frame.Pixels->ScanLine(y))[c] = c < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    frame.HasAlpha = true;
    data->Frames.push_back(frame);
    return data;
}

// The tray icon of a skinned form: kept without a manager, docked into the stand-in's panel, a click, a
// double click (the menu's default item runs), the menu on a right click, docked again when a new manager
// comes, and a balloon.
void TraySteps(TX11Driver& x, TSteps& steps)
{
    TForm* f = LayerForm(150, 120);
    ShowFocused(x, f);
    TbsSkinForm* frame = GetSkinFormComponent(f);
    auto* tray = new TbsTrayIcon(f);
    TIcon icon;
    icon.SetData(TwoColourIcon());
    tray->SetIcon(&icon);
    tray->SetHint("托盘");
    int clicks = 0, doubles = 0, defaults = 0;
    tray->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++clicks; });
    tray->OnDblClick = TNotifyEvent::FromCallable([&](TObject*) { ++doubles; });
    auto* menu = new TbsSkinPopupMenu(f);
    menu->SetSkinData(LabSkin());
    for (const char* caption : {"打开", "退出"}) {
        auto* item = new TMenuItem(menu);
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    menu->Items()->Items(0)->SetDefault(true);
    menu->Items()->Items(0)->OnClick = TNotifyEvent::FromCallable([&](TObject*) { ++defaults; });
    tray->SetPopupMenu(menu);
    const HWND h = tray->Handle();
    TTrayStandIn manager;
    std::string error;

    // tray-none: without a manager the icon is not added, its state is kept and no window shows it.
    {
        const bool added = tray->AddIcon();
        NOTIFYICONDATA q;
        const bool kept = TrayIcons().Query(h, 1, q) && q.szTip == "托盘";
        steps.Report("tray-none", !added && kept && X11TrayIconWindow(h, 1) == 0,
                     added ? "added without a manager" : kept ? "a window shows the icon" : "the state was lost");
        tray->DeleteIcon();
    }

    // tray-dock: a manager embeds the icon's window into its panel, which shows the icon's pixels.
    unsigned long w = 0;
    auto docked = [&] {
        w = X11TrayIconWindow(h, 1);
        const auto d = manager.Docked();
        return w && std::find(d.begin(), d.end(), w) != d.end() && x.Viewable(w);
    };
    int ix = 0, iy = 0, iw = 0, ih = 0;
    {
        bool ok = manager.Start(&error) && PumpUntil([&] { return tray->AddIcon(); }, 3000) && PumpUntil(docked, 3000);
        std::string why = ok ? "" : "not docked: " + error;
        if (ok) {
            // The middle row: red near the left edge, blue near the right one.
            x.RootGeometry(w, ix, iy, iw, ih);
            const size_t left = size_t(ih / 2 * iw + 1), right = size_t(ih / 2 * iw + iw - 2);
            std::vector<uint32_t> px;
            auto shows = [&] {
                px = x.Pixels(w, 0, 0, iw, ih);
                return iw >= 16 && px.size() == size_t(iw * ih) && px[left] == 0xFF0000u && px[right] == 0x0000FFu;
            };
            ok = x.Parent(w) == manager.Panel() && PumpUntil(shows, 3000);
            why = x.Parent(w) != manager.Panel()  ? "not in the panel"
                  : px.size() != size_t(iw * ih) ? Format("no pixels in %dx%d", iw, ih)
                                                 : Format("pixels %06x %06x in %dx%d", px[left], px[right], iw, ih);
        }
        steps.Report("tray-dock", ok, why);
    }
    const TPoint at{ix + iw / 2, iy + ih / 2};
    TTimer* clickTimer = tray->ClickTimerForTest();

    // tray-click: one click is OnClick once the double-click time is over.
    {
        x.MoveTo(at.X, at.Y);
        Settle(60);
        x.Click(1);
        const bool ok = w && PumpUntil([&] { return clicks == 1 && !clickTimer->Enabled(); }, 3000);
        steps.Report("tray-click", ok && doubles == 0 && defaults == 0,
                     Format("clicks %d, double clicks %d, default item %d", clicks, doubles, defaults));
    }

    // tray-dblclick: a double click is OnDblClick and the default item, no click.
    {
        x.Click(1);
        x.Click(1);
        const bool ok = w && PumpUntil([&] { return doubles == 1 && !clickTimer->Enabled(); }, 3000);
        steps.Report("tray-dblclick", ok && clicks == 1 && defaults == 1,
                     Format("clicks %d, double clicks %d, default item %d", clicks, doubles, defaults));
    }

    // tray-menu: a right click opens the menu at the pointer, a window of its own, the form keeps the focus.
    {
        TbsSkinMenu* engine = frame->SkinMenu;
        auto level = [&] { return engine->LevelCount() > 0 ? X11WindowOf(engine->FPopupList[0]->Handle()) : 0UL; };
        x.Click(3);
        const bool open = w && PumpUntil([&] { return engine->Visible() && level() && x.Viewable(level()); }, 3000);
        int mx = 0, my = 0, mw = 0, mh = 0;
        if (open)
            x.RootGeometry(level(), mx, my, mw, mh);
        const bool atPointer = (mx == at.X || mx + mw == at.X) && (my == at.Y || my + mh == at.Y);
        const unsigned long xid = X11WindowOf(f->Handle());
        steps.Report("tray-menu", open && x.OverrideRedirect(level()) && atPointer && x.Focus() == xid,
                     !open ? "the menu did not open"
                     : x.Focus() != xid
                         ? Format("X focus %x (form %x)", uint64_t(x.Focus()), uint64_t(xid))
                         : "menu at " + RectText(mx, my, mw, mh) + Format(", pointer %d,%d", at.X, at.Y));
        if (engine->Visible())
            engine->Hide();
        ProcessPendingMessages();
    }

    // tray-redock: the manager goes while the icon is docked; a new one gets it again unasked.
    {
        manager.Stop();
        const bool gone = PumpUntil([&] { return X11TrayIconWindow(h, 1) == 0; }, 3000);
        const bool ok = gone && manager.Start(&error) && PumpUntil(docked, 3000);
        steps.Report("tray-redock", ok, !gone ? "the icon window outlived its manager" : "not docked again: " + error);
    }

    // tray-balloon: a balloon reaches the manager from the icon's window; hiding it cancels it.
    {
        const bool shown = tray->ShowBalloonHint("转换完成", "所有任务已经完成", bsbitInfo);
        bool ok = shown && PumpUntil([&] { return !manager.Balloons().empty(); }, 3000);
        TTrayStandIn::TBalloon b;
        if (ok) {
            b = manager.Balloons().back();
            auto cancelled = [&] {
                const auto c = manager.Cancelled();
                return !c.empty() && c.back() == b.Id;
            };
            ok = b.Text == "转换完成\n所有任务已经完成" && b.Window == X11TrayIconWindow(h, 1) &&
                 tray->HideBalloonHint() && PumpUntil(cancelled, 3000);
        }
        steps.Report("tray-balloon", ok, !shown ? "the balloon was refused" : "balloon \"" + b.Text + "\"");
    }
    tray->Free();
    ProcessPendingMessages();
    manager.Stop();
    f->Free();
    ProcessPendingMessages();
}

}   // namespace

int RunPeripherySelfTest()
{
    TSteps steps;
    TX11Driver x;
    if (!OpenDriver(x))
        return 1;
    ApplySkin("layer");
    HintAndGripSteps(x, steps);
    TraySteps(x, steps);

    // Without a compositing manager the border stays off: no side window.
    {
        TForm* f = LayerForm(100, 100);
        TbsSkinForm* frame = GetSkinFormComponent(f);
        const bool viewable = PumpUntil([&] { return x.Viewable(X11WindowOf(f->Handle())); }, 3000);
        TbsFormLayerBorder* b = frame->FBorderLayer;
        steps.Report("layered-off", viewable && !IsLayeredWindowsAvailable() && !b->FVisible && !b->TopBorder,
               viewable ? "a side window without a compositor" : "the form did not show");
        f->Free();
        ProcessPendingMessages();
    }

    TCompositorStandIn compositor;
    std::string error;
    if (!compositor.Start(&error) || !PumpUntil([] { return IsLayeredWindowsAvailable(); }, 3000)) {
        steps.Report("layered-argb", false, "no compositor: " + error);
        return 1;
    }

    // With it: four 32-bit windows showing the premultiplied side images at the active alpha.
    TForm* f = LayerForm(200, 150);
    TbsSkinForm* frame = GetSkinFormComponent(f);
    TbsFormLayerBorder* b = frame->FBorderLayer;
    {
        std::string why;
        const bool shown = PumpUntil([&] { return b->FVisible && b->FCurrentAlphaBlendValue == 200; }, 3000);
        bool ok = shown;
        if (!shown)
            why = "the border did not show";
        const std::pair<TbsFormLayerWindow*, TbsBitmap*> sides[] = {
            {b->LeftBorder, b->LeftImage}, {b->TopBorder, b->TopImage}, {b->RightBorder, b->RightImage},
            {b->BottomBorder, b->BottomImage}};
        for (auto [w, img] : sides) {
            if (!ok)
                break;
            const unsigned long id = w ? X11WindowOf(w->Handle()) : 0;
            const std::vector<uint32_t> want = Expected(img, 200);
            std::vector<uint32_t> got;
            ok = id && PumpUntil(
                           [&] {
                               got = x.RawPixels(id, 0, 0, img->Width(), img->Height());
                               return x.Viewable(id) && got == want;
                           },
                           3000);
            if (!ok)
                why = !id ? "a side window is missing"
                      : x.WindowDepth(id) != 32 ? "a side window of depth " + std::to_string(x.WindowDepth(id))
                                                : "the pixels of a side window differ";
            else if (x.WindowDepth(id) != 32 || !x.OverrideRedirect(id)) {
                ok = false;
                why = "a side window of depth " + std::to_string(x.WindowDepth(id)) + ", override-redirect " +
                      std::to_string(x.OverrideRedirect(id));
            }
        }
        steps.Report("layered-argb", ok, why);
    }

    // The form's alpha becomes its opacity property.
    {
        frame->SetAlphaBlendValue(128);
        frame->SetAlphaBlend(true);
        const unsigned long id = X11WindowOf(f->Handle());
        std::vector<long> opacity;
        const bool ok = PumpUntil(
            [&] {
                x.Sync();
                opacity = x.PropertyLongs(id, "_NET_WM_WINDOW_OPACITY");
                return opacity.size() == 1 && uint32_t(opacity[0]) == 0x80808080u;
            },
            3000);
        steps.Report("layered-opacity", ok,
               opacity.empty() ? "no opacity property" : "opacity " + std::to_string(uint32_t(opacity[0])));
        frame->SetAlphaBlend(false);
    }

    // Dragging the right window's sizing zone 50 pixels to the left narrows the form; the window follows.
    {
        const TRect before = f->BoundsRect();
        DragBy(x, TPoint{before.Right + 3, (before.Top + before.Bottom) / 2}, -50, 0);
        const bool ok = PumpUntil(
            [&] {
                int rx = 0, ry = 0, rw = 0, rh = 0;
                const bool placed =
                    b->RightBorder && x.RootGeometry(X11WindowOf(b->RightBorder->Handle()), rx, ry, rw, rh);
                return f->Width() == before.Width() - 50 && f->Left() == before.Left && placed &&
                       rx == f->Left() + f->Width();
            },
            3000);
        steps.Report("layered-drag", ok,
               "form " + std::to_string(f->Left()) + "," + std::to_string(f->Width()) + " after the drag");
    }
    f->Free();
    ProcessPendingMessages();
    compositor.Stop();
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
