// Shared by the list, combo and edit suites: the skinned-control fixture with an event log, the probe skin
// with the entries of these controls (every face, item state and button in a colour of its own), and a
// combo box that logs its Change hook.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ListProbeSkin.h"
#include "SkinCtlTestSupport.h"
#include "bsSkinBoxCtrls.h"
#include "bsSkinExCtrls.h"

namespace probe = listprobe;

// Adds the lists' probe entries to a probe skin, drawn on its sheet (picture 0).
inline void AddBoxEntries(TProbeSkin& P)
{
    struct TAdapter : listprobe::TSheet {
        explicit TAdapter(TProbeSkin& S) : Skin(S) {}
        TRect Place(int w, int h, uint32_t rgb) override { return Skin.Place(w, h, rgb); }
        void Fill(const TRect& r, uint32_t rgb) override { Skin.Fill(r, rgb); }
        TProbeSkin& Skin;
    } sheet(P);
    listprobe::AddEntries(P.SD, 0, sheet);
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
    void TearDown() override
    {
        delete Probe;
        TSkinCtlFixture::TearDown();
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
