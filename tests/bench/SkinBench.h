// Shared by the control benchmarks: the headless application with a borderless shown form, the project's
// default skin owned by the form where a benchmark wants it, and a view paged through and painted again. (BenchSupport.h is not the place:
// it replaces the allocator of the program that includes it.)
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "DefaultSkinLoad.h"
#include "Forms.h"
#include "Headless.h"
#include "MessageLoop.h"
#include "TextEngine.h"
#include "Window.h"

namespace skinbench {

struct TFormScope {
    TForm* Form = nullptr;
    TbsSkinData* Skin = nullptr; // with WithSkin
    // With TestFont every face is the test font while the scope lasts.
    explicit TFormScope(int W, int H, bool TestFont = false, bool WithSkin = false) : FTestFont(TestFont)
    {
        TPlatform::InitHeadless();
        InitApplication();
        if (TestFont)
            SetFontSubstitute("*", "PlatformTest");
        Form = new TForm(Application);
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, W, H);
        Form->Show();
        if (WithSkin)
            Skin = LoadDefaultSkin(Form);
        ProcessPendingMessages();
    }
    // A scope that frees its form itself sets Form to null.
    ~TFormScope()
    {
        if (Form)
            Form->Free();
        if (FTestFont)
            SetFontSubstitute("*", "");
        DoneApplication();
        TPlatform::Shutdown();
    }

private:
    bool FTestFont;
};

// Scroll-bar pages: 30 down, 30 up, so a view never reaches an end.
inline WPARAM PageScroll(int64_t i) { return (i / 30) % 2 == 0 ? SB_PAGEDOWN : SB_PAGEUP; }

inline void Repaint(HWND h)
{
    InvalidateRect(h, nullptr, TRUE);
    PaintAllWindows();
}

// Focuses the view on its first row, then pages it through its scroll bar each round and paints it again;
// with MustMove, an error where it never left the top.
template <class TView>
void PageThrough(benchmark::State& state, TView* View, bool MustMove = true)
{
    View->SetFocus();
    View->SetItemIndex(0);
    ProcessPendingMessages();
    PaintAllWindows();
    int64_t i = 0;
    for (auto _ : state) {
        SendMessage(View->Handle(), WM_VSCROLL, MAKEWPARAM(PageScroll(i++), 0), 0);
        Repaint(View->Handle());
    }
    if (MustMove && View->TopIndex() == 0)
        state.SkipWithError("the view did not scroll");
}

} // namespace skinbench
