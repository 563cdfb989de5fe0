// The drop-down list window: a non-activating popup tool window owned by its combo, shown and hidden
// without taking the activation or the focus, translucent and faded in only where layered windows exist
// (tested through the drawing core's bindings), and a fade that stops when its pumping closes the list.
#include "BoxCtlTestSupport.h"

namespace {

std::vector<int>* GAlphas = nullptr;

BOOL RecordAlpha(HWND, COLORREF, BYTE Alpha, DWORD Flags)
{
    if (GAlphas && (Flags & LWA_ALPHA))
        GAlphas->push_back(Alpha);
    return TRUE;
}

class SkinDropDown : public TBoxFixture {
protected:
    void TearDown() override
    {
        GAlphas = nullptr;
        BindPlatformServices();
        TBoxFixture::TearDown();
    }
    // Layered windows "available", with the alpha calls recorded.
    void Layered()
    {
        GAlphas = &Alphas;
        bsBindings.LayeredWindowsAvailable = [] { return true; };
        bsBindings.SetLayeredWindowAttributes = RecordAlpha;
    }
    static std::vector<int> Steps(int From, int To, int Step)
    {
        std::vector<int> v{From};
        for (int a = From; a < To;) {
            a = std::min(a + Step, To);
            v.push_back(a);
        }
        return v;
    }
    std::vector<int> Alphas;
};

TEST_F(SkinDropDown, ThePopupIsANonActivatingToolWindowOwnedByTheComboForm)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetFocus();
    c->DropDown();
    Pump();
    HWND h = c->FListBox->Handle();
    EXPECT_EQ(DWORD(GetWindowLongPtr(h, GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP | WS_CLIPCHILDREN);
    EXPECT_EQ(DWORD(GetWindowLongPtr(h, GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetClassLongPtr(h, GCL_STYLE) & CS_SAVEBITS);
    EXPECT_EQ(GetWindow(h, GW_OWNER), Form->Handle());
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetFocus(), c->Handle());
    EXPECT_EQ(SendMessage(h, WM_MOUSEACTIVATE, WPARAM(Form->Handle()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
    EXPECT_EQ(SendMessage(c->FListBox->ListBox->Handle(), WM_MOUSEACTIVATE, WPARAM(Form->Handle()),
                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
    // A click into the list leaves the form active and the combo focused.
    H().Click(Screen(c->FListBox->ListBox, 10, 10));
    Pump();
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetFocus(), c->Handle());
    c->FListBox->Hide();
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_FALSE(c->FListBox->Visible());
}

TEST_F(SkinDropDown, WithoutLayeredWindowsTheListIsOpaqueAtOnce)
{
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    GAlphas = &Alphas;
    bsBindings.SetLayeredWindowAttributes = RecordAlpha;
    c->SetAlphaBlend(true);
    c->SetAlphaBlendAnimation(true);
    c->SetAlphaBlendValue(200);
    c->DropDown();
    EXPECT_TRUE(Alphas.empty());
    EXPECT_FALSE(GetWindowLongPtr(c->FListBox->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(c->AlphaBlendValue(), 200);
}

TEST_F(SkinDropDown, AnAnimatedListFadesFromZeroEveryTime)
{
    Layered();
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetAlphaBlend(true);
    c->SetAlphaBlendAnimation(true);
    c->SetAlphaBlendValue(200);
    c->DropDown();
    EXPECT_TRUE(GetWindowLongPtr(c->FListBox->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    const std::vector<int> once = Steps(0, 200, 13);
    EXPECT_EQ(Alphas, once);
    c->CloseUp(false);
    Alphas.clear();
    c->DropDown();
    EXPECT_EQ(Alphas, once);
    EXPECT_TRUE(c->IsPopupVisible());
}

TEST_F(SkinDropDown, AStillListTakesItsAlphaOnceAndOpaqueDropsTheLayer)
{
    Layered();
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetAlphaBlend(true);
    c->SetAlphaBlendValue(128);
    c->DropDown();
    EXPECT_EQ(Alphas, (std::vector<int>{128}));
    c->CloseUp(false);
    c->DropDown();
    EXPECT_EQ(Alphas, (std::vector<int>{128}));
    c->CloseUp(false);
    c->SetAlphaBlend(false);
    c->DropDown();
    EXPECT_FALSE(GetWindowLongPtr(c->FListBox->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(Alphas, (std::vector<int>{128}));
}

TEST_F(SkinDropDown, AFadeEndsWhenItsPumpingClosesOrFreesTheList)
{
    Layered();
    TLoggingCombo* c = MakeCombo(Rect(10, 10, 130, 30));
    c->SetAlphaBlend(true);
    c->SetAlphaBlendAnimation(true);
    c->SetAlphaBlendValue(255);
    // A press elsewhere waiting in the queue closes the list during the fade's first pumping.
    PostMessage(c->Handle(), CM_CANCELMODE, 0, 0);
    c->DropDown();
    EXPECT_FALSE(c->IsPopupVisible());
    EXPECT_EQ(Alphas, (std::vector<int>{0}));
    EXPECT_EQ(TakeLog(), "OnDropDown|OnCloseUp");
    // Closing it frees the combo (and its list) in the middle of the fade.
    Alphas.clear();
    c->OnCloseUp = TNotifyEvent::FromCallable([&](TObject*) {
        Log.Add("OnCloseUp");
        c->Free();
    });
    PostMessage(c->Handle(), CM_CANCELMODE, 0, 0);
    c->DropDown();
    EXPECT_EQ(TakeLog(), "OnDropDown|OnCloseUp");
    EXPECT_EQ(Alphas, (std::vector<int>{0}));
    Pump();
}

}   // namespace
