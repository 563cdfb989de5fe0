// Shared by the list, combo and edit suites: the skinned-control fixture with an event log, the probe skin's
// entries of these controls (every face, item state and button in a colour of its own), and a combo box
// that logs its Change hook.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "SkinCtlTestSupport.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

// The probe colours of the entries below (0xRRGGBB).
namespace probe {
constexpr uint32_t ListFace = 0x204060, ListClient = 0xC0E0F0, ListItem = 0xE0E0E0, ListActive = 0x3060C0,
                   ListFocus = 0x60C030, ListFont = 0x101010, ListActiveFont = 0xFFFF00, ListFocusFont = 0xFF00FF;
constexpr uint32_t ComboFace = 0x806040, ComboActiveFace = 0xA08060, ComboClient = 0xF0E0C0, ComboItem = 0xD0D0A0,
                   ComboFocusItem = 0x40A0A0, ComboActiveItem = 0xB0B0F0, ComboButton = 0x800000,
                   ComboActiveButton = 0xC00000, ComboDownButton = 0xFF4040, ComboDisabledButton = 0x808080,
                   ComboFont = 0x000080, ComboFocusFont = 0xFFFFFF, ComboActiveFont = 0x008000;
constexpr uint32_t EditFace = 0x6040A0, EditActiveFace = 0x8060C0, EditClient = 0xF0F0D0, EditActiveClient = 0xE0F0FF,
                   EditFont = 0x200000, EditActiveFont = 0x002000, EditDisabledFont = 0xA0A0A0,
                   EditButton = 0x00A0A0, EditActiveButton = 0x00C0C0, EditDownButton = 0x00F0F0;
constexpr uint32_t HeaderFace = 0x505050, HeaderFont = 0xFFE000;
}   // namespace probe

// Adds to a probe skin the entries the list, combo and edit controls read: "listbox" (nine-part face of
// 100 x 80 with a 4-pixel frame, item faces of 60 x 18), "combobox" (100 x 22, a button of 17 x 18 in its
// right cap), "edit" (80 x 22, three-part), "buttonedit" (the same with a button) and "menuheader".
inline void AddBoxEntries(TProbeSkin& P)
{
    using namespace probe;
    {
        auto* e = P.Add<TbsDataSkinListBox>("listbox");
        e->SkinRect = P.Place(100, 80, ListFace);
        P.Fill(Rect(e->SkinRect.Left + 4, e->SkinRect.Top + 4, e->SkinRect.Right - 4, e->SkinRect.Bottom - 4), ListClient);
        e->LTPoint = TPoint{4, 4};
        e->RTPoint = TPoint{96, 4};
        e->LBPoint = TPoint{4, 76};
        e->RBPoint = TPoint{96, 76};
        e->ClRect = Rect(4, 4, 96, 76);
        e->SItemRect = P.Place(60, 18, ListItem);
        e->ActiveItemRect = P.Place(60, 18, ListActive);
        e->FocusItemRect = P.Place(60, 18, ListFocus);
        e->ItemLeftOffset = 2;
        e->ItemRightOffset = 2;
        e->ItemTextRect = Rect(4, 0, 56, 18);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = TProbeSkin::Color(ListFont);
        e->ActiveFontColor = TProbeSkin::Color(ListActiveFont);
        e->FocusFontColor = TProbeSkin::Color(ListFocusFont);
        e->VScrollBarName = "vscrollbar";
        e->HScrollBarName = "hscrollbar";
        e->BothScrollBarName = "bothhscrollbar";
    }
    {
        auto* e = P.Add<TbsDataSkinComboBox>("combobox");
        e->SkinRect = P.Place(100, 22, ComboFace);
        P.Fill(Rect(e->SkinRect.Left + 3, e->SkinRect.Top + 3, e->SkinRect.Left + 81, e->SkinRect.Top + 19), ComboClient);
        P.Fill(Rect(e->SkinRect.Left + 81, e->SkinRect.Top + 2, e->SkinRect.Left + 98, e->SkinRect.Top + 20), ComboButton);
        e->LTPoint = TPoint{3, 3};
        e->RTPoint = TPoint{81, 3};
        e->LBPoint = TPoint{3, 19};
        e->RBPoint = TPoint{81, 19};
        e->ClRect = Rect(3, 3, 81, 19);
        e->ActiveSkinRect = P.Place(100, 22, ComboActiveFace);
        e->SItemRect = P.Place(60, 16, ComboItem);
        e->FocusItemRect = P.Place(60, 16, ComboFocusItem);
        e->ActiveItemRect = P.Place(60, 16, ComboActiveItem);
        e->ItemLeftOffset = 1;
        e->ItemRightOffset = 1;
        e->ItemTextRect = Rect(3, 0, 58, 16);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = TProbeSkin::Color(ComboFont);
        e->FocusFontColor = TProbeSkin::Color(ComboFocusFont);
        e->ActiveFontColor = TProbeSkin::Color(ComboActiveFont);
        e->ButtonRect = Rect(81, 2, 98, 20);
        e->ActiveButtonRect = P.Place(17, 18, ComboActiveButton);
        e->DownButtonRect = P.Place(17, 18, ComboDownButton);
        e->UnEnabledButtonRect = P.Place(17, 18, ComboDisabledButton);
        e->ListBoxName = "listbox";
        e->ShowFocus = false;
    }
    auto edit = [&](const char* name, bool button) {
        auto* e = P.Add<TbsDataSkinEditControl>(name);
        e->SkinRect = P.Place(80, 22, EditFace);
        P.Fill(Rect(e->SkinRect.Left + 3, e->SkinRect.Top + 3, e->SkinRect.Left + (button ? 61 : 77), e->SkinRect.Top + 19),
               EditClient);
        e->ActiveSkinRect = P.Place(80, 22, EditActiveFace);
        P.Fill(Rect(e->ActiveSkinRect.Left + 3, e->ActiveSkinRect.Top + 3, e->ActiveSkinRect.Left + (button ? 61 : 77),
                    e->ActiveSkinRect.Top + 19),
               EditActiveClient);
        e->LTPoint = TPoint{3, 3};
        e->RTPoint = TPoint{button ? 61 : 77, 3};
        e->LBPoint = TPoint{3, 19};
        e->RBPoint = TPoint{button ? 61 : 77, 19};
        e->ClRect = Rect(3, 3, button ? 61 : 77, 19);
        e->FontName = "Tahoma";
        e->FontHeight = 13;
        e->FontColor = TProbeSkin::Color(EditFont);
        e->ActiveFontColor = TProbeSkin::Color(EditActiveFont);
        e->DisabledFontColor = TProbeSkin::Color(EditDisabledFont);
        if (button) {
            e->ButtonRect = Rect(61, 2, 78, 20);
            P.Fill(Rect(e->SkinRect.Left + 61, e->SkinRect.Top + 2, e->SkinRect.Left + 78, e->SkinRect.Top + 20), EditButton);
            e->ActiveButtonRect = P.Place(17, 18, EditActiveButton);
            e->DownButtonRect = P.Place(17, 18, EditDownButton);
        }
    };
    edit("edit", false);
    edit("buttonedit", true);
    {
        auto* h = P.Add<TbsDataSkinLabelControl>("menuheader");
        h->SkinRect = P.Place(40, 20, probe::HeaderFace);
        h->LTPoint = TPoint{4, 0};
        h->RTPoint = TPoint{36, 0};
        h->ClRect = Rect(4, 0, 36, 20);
        h->FontName = "Tahoma";
        h->FontHeight = 13;
        h->FontColor = TProbeSkin::Color(probe::HeaderFont);
    }
}

// A combo box that also logs its Change hook.
class TLoggingCombo : public TbsSkinComboBox {
public:
    using TbsSkinComboBox::TbsSkinComboBox;
    void Change() override
    {
        if (Log)
            Log->Add("Change");
    }
    TEventLog* Log = nullptr;
};

class TBoxFixture : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        Probe = new TProbeSkin(Form);
        AddBoxEntries(*Probe);
    }
    // A combo box on the form with the six items "Alpha" ... "Foxtrot" and logging handlers.
    TLoggingCombo* MakeCombo(TRect r, int items = 6, TbsSkinData* skin = nullptr)
    {
        auto* c = Make<TLoggingCombo>(Form, r);
        c->Log = &Log;
        Watch(c);
        if (skin)
            c->SetSkinData(skin);
        FillCombo(c, items);
        return c;
    }
    static void FillCombo(TbsSkinCustomComboBox* c, int items)
    {
        static const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};
        c->Items()->Clear();
        for (int i = 0; i < items; ++i)
            c->Items()->Add(i < 6 ? names[i] : "Item " + std::to_string(i));
    }
    void Watch(TbsSkinCustomComboBox* c)
    {
        c->OnChange = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnChange"); });
        c->OnClick = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnClick"); });
        c->OnDropDown = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnDropDown"); });
        c->OnCloseUp = TNotifyEvent::FromCallable([this](TObject*) { Log.Add("OnCloseUp"); });
    }
    std::string TakeLog()
    {
        std::string s = Log.Text;
        Log.Clear();
        return s;
    }
    // The synthetic key with the modifiers, pumped.
    void Key(WORD vk, bool shift = false, bool ctrl = false, bool alt = false)
    {
        H().Key(vk, shift, ctrl, alt);
        Pump();
    }
    void Type(const std::string& text)
    {
        H().TypeText(text);
        Pump();
    }
    void Press(TControl* c, int x, int y)
    {
        H().MouseMove(Screen(c, x, y));
        H().MouseDown(mbiLeft, Screen(c, x, y));
        Pump();
    }
    void Release(TControl* c, int x, int y)
    {
        H().MouseUp(mbiLeft, Screen(c, x, y));
        Pump();
    }
    TProbeSkin* Probe = nullptr;
    TEventLog Log;
};
