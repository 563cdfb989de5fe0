// What the lists that drop down from the two combo boxes (the skinned combo box and the office combo box)
// share: their window, their answer to activation, and how they fade in over the combo.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Clock.h"
#include "Controls.h"
#include "bsUtils.h"

// A tool popup that saves what it covers, with a drop shadow where the system draws one.
inline void DropDownListParams(TCreateParams& Params)
{
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClass.style |= CS_SAVEBITS;
    if (IsWindowsXPOrLater())
        Params.WindowClass.style |= CS_DROPSHADOW;
}

// The list never takes the activation (true: answered). When another program takes the display's focus,
// the combo lost the keyboard with it, which cancels the open list (the window system tells every
// top-level window, not the focused control).
template <class Combo>
bool DropDownListMessage(TMessage& Message, TComponent* Owner)
{
    if (Message.Msg == WM_MOUSEACTIVATE) {
        Message.Result = MA_NOACTIVATE;
        return true;
    }
    if (Message.Msg == WM_ACTIVATEAPP && !Message.WParam)
        if (auto* combo = dynamic_cast<Combo*>(Owner); combo && combo->IsPopupVisible())
            combo->CloseUp(false);
    return false;
}

// Makes the list's window layered while its combo blends, and sets the opacity it starts at: none where
// the combo fades the list in, else the combo's value. The Old values remember what the window has.
template <class Combo, class Opacity>
void MatchComboAlphaBlend(HWND Wnd, Combo* ComboBox, bool& OldAlphaBlend, Opacity& OldAlphaBlendValue)
{
    const bool alpha = ComboBox->AlphaBlend();
    const intptr_t ex = GetWindowLongPtr(Wnd, GWL_EXSTYLE);
    if (alpha && !OldAlphaBlend)
        SetWindowLongPtr(Wnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
    else if (!alpha && OldAlphaBlend)
        SetWindowLongPtr(Wnd, GWL_EXSTYLE, ex & ~intptr_t(WS_EX_LAYERED));
    OldAlphaBlend = alpha;
    if (!alpha || OldAlphaBlendValue == ComboBox->AlphaBlendValue())
        return;
    OldAlphaBlendValue = Opacity(ComboBox->AlphaBlendAnimation() ? 0 : ComboBox->AlphaBlendValue());
    SetWindowAlphaBlend(Wnd, uint8_t(OldAlphaBlendValue));
}

// Raises the list's opacity to Target in fifteen steps at least 5 ms apart. Between the steps runs
// Between, which ends the fade by returning false.
template <class BetweenSteps>
void FadeInDropDownList(TWinControl* List, int Target, BetweenSteps Between)
{
    const int step = std::max(Target / 15, 1);
    int alpha = 0;
    uint32_t last = 0;
    do {
        if (GetTickCount() - last > 5) {
            last = GetTickCount();
            alpha = std::min(alpha + step, Target);
            SetWindowAlphaBlend(List->Handle(), uint8_t(alpha));
        }
        if (!Between())
            return;
    } while (alpha < Target);
}

// Shows the list at Origin (screen coordinates) on top without activating it, layered as its combo (of
// class Combo, the list's owner) blends. The combo when it fades the list in now, else null.
template <class Combo, class Opacity>
Combo* ShowDropDownList(TWinControl* List, TPoint Origin, bool& OldAlphaBlend, Opacity& OldAlphaBlendValue)
{
    auto* combo = dynamic_cast<Combo*>(List->Owner());
    const bool layered = IsWindows2000OrLater() && combo;
    HWND h = List->Handle();
    if (layered)
        MatchComboAlphaBlend(h, combo, OldAlphaBlend, OldAlphaBlendValue);
    SetWindowPos(h, HWND_TOP, Origin.X, Origin.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    List->SetVisible(true);
    if (!layered || !combo->AlphaBlendAnimation() || !combo->AlphaBlend())
        return nullptr;
    return combo;
}

// Hides the list without activating anything.
inline void HideDropDownList(TWinControl* List)
{
    if (List->HandleAllocated())
        SetWindowPos(List->Handle(), 0, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    List->SetVisible(false);
}

// The drop-down list of a combo box of class Combo, over the list class List: the window, the answer to
// activation, hiding, and what the window's opacity is now (for ShowDropDownList). Showing is the list
// class's own (how it fades in differs).
template <class List, class Combo>
class TbsDropDownList : public List {
public:
    using List::List;

    void Hide() { HideDropDownList(this); }
    void Dispatch(TMessage& Message) override
    {
        if (!DropDownListMessage<Combo>(Message, this->Owner()))
            List::Dispatch(Message);
    }

    bool FOldAlphaBlend = false;
    uint8_t FOldAlphaBlendValue = 0;

protected:
    void CreateParams(TCreateParams& Params) override
    {
        List::CreateParams(Params);
        DropDownListParams(Params);
    }
    // Shows the window at Origin (ShowDropDownList): the combo when it fades the list in now, else null.
    Combo* ShowOverCombo(TPoint Origin)
    {
        return ShowDropDownList<Combo>(this, Origin, FOldAlphaBlend, FOldAlphaBlendValue);
    }
};
