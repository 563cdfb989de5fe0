// The ribbon scene's display self-test: each step drives the shown scene from a second connection through
// XTest and checks what the ribbon and its application menu did.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "Clock.h"
#include "Lab.h"
#include "MessageLoop.h"
#include "SysUtils.h"
#include "X11Driver.h"
#include "X11Platform.h"
#include "bsribbon.h"

namespace skinlab {

namespace {

TPoint Centre(TControl* C, const TRect& R) { return C->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}); }

}   // namespace

int RunRibbonSelfTest(TForm* Form, TbsRibbon* Ribbon, TbsAppMenu* Menu)
{
    TSteps steps;
    TX11Driver x;
    const unsigned long xid = OpenDriverOn(x, Form, "form");
    if (!xid)
        return 1;
    x.FocusWindow(xid);
    Settle();
    auto click = [&](TPoint P) { ClickAt(x, P); };
    // tab-click: the third tab selects its page.
    {
        click(Centre(Ribbon, Ribbon->Tabs()->GetItem(2)->ItemRect));
        const bool ok = PumpUntil([&] { return Ribbon->TabIndex() == 2; }, 3000);
        steps.Report("tab-click", ok, Format("tab %d", Ribbon->TabIndex()));
    }
    // menu-open: the application button opens the menu; the form keeps the X focus.
    {
        TControl* b = Ribbon->AppButton();
        click(b->ClientToScreen(TPoint{b->Width() / 2, b->Height() / 2}));
        const bool ok = PumpUntil([&] { return Menu->Visible() && Menu->Focused(); }, 3000);
        steps.Report("menu-open", ok && x.Focus() == xid,
               Format("menu %d, focused %d", int(Menu->Visible()), int(Menu->Focused())) + ", X focus " +
                   std::to_string(x.Focus()) + " (form " + std::to_string(xid) + ")");
    }
    // escape: Escape closes the menu.
    {
        x.Tap(XK_Escape);
        const bool ok = PumpUntil([&] { return !Menu->Visible(); }, 3000);
        steps.Report("escape", ok, Format("menu %d", int(Menu->Visible())));
    }
    // page-arrow-hold: the form narrowed so the page overflows; the right arrow held scrolls to the end.
    {
        Form->SetBounds(Form->Left(), Form->Top(), 240, Form->Height());
        Settle();
        TbsRibbonPage* p = Ribbon->ActivePage();
        if (!p || !p->ButtonsShown())
            steps.Report("page-arrow-hold", false, "the page shows no scroll buttons");
        else {
            const TPoint o = p->ClientToScreen(TPoint{0, 0});
            x.MoveTo(o.X + p->ClientWidth() + 6, o.Y + p->ClientHeight() / 2);
            Settle();
            x.Button(1, true);
            const bool ok = PumpUntil([&] { return p->Position() == p->SMax - p->SPage + 1; }, 5000);
            x.Button(1, false);
            Settle();
            steps.Report("page-arrow-hold", ok, Format("position %d of %d", p->Position(), p->SMax - p->SPage + 1));
        }
        Form->SetBounds(Form->Left(), Form->Top(), 827, Form->Height());
        Settle();
    }
    // size-grip: the open menu's grip dragged 40 pixels down and right grows the form.
    {
        TControl* b = Ribbon->AppButton();
        click(b->ClientToScreen(TPoint{b->Width() / 2, b->Height() / 2}));
        PumpUntil([&] { return Menu->Visible(); }, 3000);
        const int w = Form->Width(), h = Form->Height();
        const TPoint g = Menu->ClientToScreen(TPoint{Menu->Width() - 3, Menu->Height() - 3});
        x.MoveTo(g.X, g.Y);
        Settle();
        // The press starts the platform's size loop, which runs until the release: the whole drag is sent
        // before the program takes any of it.
        x.Button(1, true);
        for (int i = 1; i <= 4; ++i)
            x.MoveTo(g.X + 10 * i, g.Y + 10 * i);
        x.Button(1, false);
        const bool ok = PumpUntil([&] { return Form->Width() >= w + 30 && Form->Height() >= h + 30; }, 3000);
        steps.Report("size-grip", ok, Format("form %dx%d, was %dx%d", Form->Width(), Form->Height(), w, h));
    }
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
