// The views gallery's display self-test: each step drives the shown gallery from a second connection
// through XTest and checks what the controls did.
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
#include "bsSkinTabs.h"

namespace skinlab {

namespace {

// The name must belong to a control of class T: for a control of another class the cast gives
// null.
template <class T>
T* Named(const char* Name)
{
    return dynamic_cast<T*>(NeedControl(Name));
}

}   // namespace

// Runs its steps in a fixed order on one gallery, and they share its state: the wheel step leaves
// the Jobs list scrolled down, which is where the bar step starts. A failed step does not stop the
// later ones. Returns 1 if the driver has no window to work on or a step failed, else 0.
int RunViewsSelfTest(TForm* Gallery)
{
    TSteps steps;
    TX11Driver x;
    const unsigned long xid = OpenDriverOn(x, Gallery, "gallery");
    if (!xid)
        return 1;
    auto screen = [](TControl* c, int X, int Y) { return c->ClientToScreen(TPoint{X, Y}); };
    // Presses at From, moves in four equal parts and releases at To, settling after each input so
    // the control handles the moves one by one. For 20 px the offsets are 5, 10, 15 and 20; the
    // last part lands exactly on To whatever the rounding.
    auto drag = [&](TPoint From, TPoint To) {
        x.MoveTo(From.X, From.Y);
        Settle();
        x.Button(1, true);
        Settle();
        for (int i = 1; i <= 4; ++i) {
            x.MoveTo(From.X + (To.X - From.X) * i / 4, From.Y + (To.Y - From.Y) * i / 4);
            Settle();
        }
        x.Button(1, false);
        Settle();
    };
    auto click = [&](TPoint P) { ClickAt(x, P); };

    auto* jobs = Named<TbsSkinListView>("Jobs");
    auto* jobsV = Named<TbsSkinScrollBar>("JobsV");
    // header-divider-drag: the divider after column 4, 20 px to the right.
    {
        const int before = jobs->Columns()->Items(4)->Width();
        TRect r;
        // Index 4 is the fifth column, counted from zero. The rectangle comes back in the header's
        // own client coordinates, so its right edge, the divider, is converted with the header's
        // handle and not the list's.
        SendMessage(jobs->SkinHeaderHandle(), HDM_GETITEMRECT, 4, LPARAM(&r));
        TPoint p{r.Right, r.Top + 8};
        ClientToScreen(jobs->SkinHeaderHandle(), &p);
        drag(p, TPoint{p.X + 20, p.Y});
        const bool ok = PumpUntil([&] { return jobs->Columns()->Items(4)->Width() == before + 20; }, 3000);
        // The width alone is not enough: the list must also have let go of the divider after the
        // release.
        steps.Report("header-divider-drag", ok && !jobs->DividerDown(),
                     Format("column 4 %d wide, was %d", jobs->Columns()->Items(4)->Width(), before));
    }
    // wheel-follows-bar: the wheel scrolls the focused list, its bar follows.
    {
        const TPoint p = screen(jobs, 100, 100);
        click(p);
        // Button 5 is the wheel turned down in X; one press and release is one notch.
        x.Button(5, true);
        x.Button(5, false);
        const bool ok = PumpUntil([&] { return jobs->TopIndex() > 0 && jobsV->Position() == jobs->TopIndex(); }, 3000);
        steps.Report("wheel-follows-bar", ok, Format("top %d, bar %d", jobs->TopIndex(), jobsV->Position()));
    }
    // bar-drag-scrolls: the thumb dragged back to the top scrolls the list there.
    {
        // The list has just scrolled, so the bar's rectangles are worked out anew before the
        // thumb's place is read from them.
        jobsV->GetSkinData();
        jobsV->CalcRects();
        const TRect thumb = jobsV->Buttons[0].R;
        const TPoint from = screen(jobsV, (thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
        drag(from, TPoint{from.X, from.Y - 200});
        const bool ok = PumpUntil([&] { return jobs->TopIndex() == 0 && jobsV->Position() == 0; }, 3000);
        steps.Report("bar-drag-scrolls", ok, Format("top %d, bar %d", jobs->TopIndex(), jobsV->Position()));
    }
    // slider-drag: the seek slider's thumb 60 px to the right; the value and the order of the events.
    {
        auto* seek = Named<TbsSkinSlider>("Seek");
        std::vector<std::string> events;
        seek->OnMouseDown = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("OnMouseDown"); });
        seek->OnMouseUp = TMouseEvent::FromCallable([&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("OnMouseUp"); });
        seek->OnChange = TNotifyEvent::FromCallable([&](TObject*) {
            // A drag may raise OnChange once for each move, so a run of them is kept as one entry.
            // Down, Change, Change, Change, Changed, Up is stored as four names, and the
            // comparison doesn't depend on the number of moves.
            if (events.empty() || events.back() != "OnChange")
                events.push_back("OnChange");
        });
        seek->OnChanged = TNotifyEvent::FromCallable([&](TObject*) { events.push_back("OnChanged"); });
        const int before = seek->Value();
        const TRect t = seek->ThumbRect();
        const TPoint from = screen(seek, t.Left + t.Width() / 2, t.Top + t.Height() / 2);
        drag(from, TPoint{from.X + 60, from.Y});
        const std::string want = "OnMouseDown OnChange OnChanged OnMouseUp";
        std::string got;
        const bool ok = PumpUntil(
            [&] {
                // The condition can be tested many times while waiting, so the text is built
                // afresh on each call.
                got.clear();
                for (const std::string& e : events)
                    got += (got.empty() ? "" : " ") + e;
                return got == want;
            },
            3000);
        // Only a rise is asked for, not an exact value, since 60 px stands for a different amount
        // depending on the slider's size and range.
        steps.Report("slider-drag", ok && seek->Value() > before,
                     Format("value %d (was %d), events %s", seek->Value(), before, got.c_str()));
        // The handlers hold a reference to the local events vector, so they must be taken off
        // before this block ends.
        seek->OnMouseDown = TMouseEvent();
        seek->OnMouseUp = TMouseEvent();
        seek->OnChange = TNotifyEvent();
        seek->OnChanged = TNotifyEvent();
    }
    // tab-click: the first tab of the page control with its tabs at the bottom.
    {
        auto* pc = Named<TbsSkinPageControl>("BottomTabs");
        // The qualified name calls the base class's TabRect, even where the skinned class has one
        // of its own.
        const TRect r = pc->TPageControl::TabRect(0);
        click(screen(pc, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        const bool ok = PumpUntil([&] { return pc->ActivePageIndex() == 0; }, 3000);
        steps.Report("tab-click", ok, Format("active page %d", pc->ActivePageIndex()));
    }
    // scroller-click: the tab scroller's up button shows the tabs from the second one.
    {
        auto* pc = Named<TbsSkinPageControl>("TopTabs");
        TbsSkinUpDown* s = pc->TabScroller();
        // Without a scroller there is nothing to click; the step is reported as failed and the run
        // still reaches its result.
        if (!s)
            steps.Report("scroller-click", false, "no tab scroller");
        else {
            s->CalcButtonRects();
            const TRect b = s->Buttons[0].R;
            click(screen(s, (b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
            const bool ok = PumpUntil([&] { return pc->FirstVisibleTab() == 1 && s->Position() == 1; }, 3000);
            steps.Report("scroller-click", ok, Format("first tab %d, scroller %d", pc->FirstVisibleTab(), s->Position()));
        }
    }
    return steps.Failed ? 1 : 0;
}

}   // namespace skinlab
