// Shared by the menu suites (SkinMenu*, SkinPopupMenu, SkinFormMenu, SkinMenuBar, SkinImagesMenu,
// SkinMenuButton): a headless platform with Application per test and the test font, a skin built in code
// whose pictures are coordinate-coded (pixel (x, y) of picture p is RGB(x, y, p)), item trees from a short
// text, an event log that records the skin messages reaching openers and forms, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "Headless.h"
#include "ImgList.h"
#include "Menus.h"
#include "MessageLoop.h"
#include "TextEngine.h"
#include "bsSkinData.h"
#include "bsSkinMenus.h"

// Events and skin messages in arrival order, "|"-joined.
struct TMenuLog {
    std::vector<std::string> Lines;
    void Add(const std::string& S) { Lines.push_back(S); }
    std::string Text() const
    {
        std::string s;
        for (const std::string& l : Lines)
            s += (s.empty() ? "" : "|") + l;
        return s;
    }
    void Clear() { Lines.clear(); }
};

inline std::string SkinMessageName(UINT Msg)
{
    switch (Msg) {
    case SKINMSG_MENU_CLOSED: return "CLOSED";
    case SKINMSG_MENU_COMMAND_DONE: return "COMMAND_DONE";
    default: return "";
    }
}

// A windowed control that logs the menu messages it receives ("NAME CLOSED"), optionally running a
// handler on each (to free things at the worst moment).
class TLogControl : public TCustomControl {
    DECLARE_CLASS(TLogControl, TCustomControl)
public:
    TLogControl(TComponent* AOwner, TMenuLog* ALog) : TCustomControl(AOwner), Log(ALog) {}
    TMenuLog* Log;
    std::function<void(UINT)> OnMenuMessage;

protected:
    void Dispatch(TMessage& Message) override
    {
        const std::string n = SkinMessageName(Message.Msg);
        if (!n.empty()) {
            Log->Add(Name() + " " + n);
            if (OnMenuMessage) {
                auto fn = OnMenuMessage;
                fn(Message.Msg);
            }
            return;
        }
        TCustomControl::Dispatch(Message);
    }
};

// A plain form that logs the menu messages it receives ("form CLOSED").
class TLogForm : public TForm {
    DECLARE_CLASS(TLogForm, TForm)
public:
    explicit TLogForm(TComponent* AOwner) : TForm(AOwner) {}
    TMenuLog* Log = nullptr;
    std::function<void(UINT)> OnMenuMessage;

    void Dispatch(TMessage& Message) override
    {
        const std::string n = SkinMessageName(Message.Msg);
        if (!n.empty() && Log) {
            Log->Add("form " + n);
            if (OnMenuMessage) {
                auto fn = OnMenuMessage;
                fn(Message.Msg);
            }
            return;
        }
        TForm::Dispatch(Message);
    }
};

namespace menutest {
// Geometry of the coded skin. Picture 0: the popup window (60 x 60, items rectangle inset by 4 and 5);
// picture 1: the menu sheet (rows 100 x 20: normal at y 0, active at y 20, divider 100 x 6 at y 40,
// animation frames 3 x (100 x 20) side by side at y 50, check / radio / arrow images 10 x 10 at y 80).
constexpr int WinW = 60, WinH = 60;
constexpr TRect ItemsRect{4, 5, 56, 55};
constexpr TRect Normal{0, 0, 100, 20}, Active{0, 20, 100, 40}, Divider{0, 40, 100, 46};
constexpr TRect Frames{0, 50, 300, 70};
constexpr TRect Check{0, 80, 10, 90}, ActiveCheck{10, 80, 20, 90}, Radio{20, 80, 30, 90}, ActiveRadio{30, 80, 40, 90},
                Arrow{40, 80, 50, 90}, ActiveArrow{50, 80, 60, 90};
constexpr TRect TextRct{24, 0, 96, 20};
}   // namespace menutest

class TMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TPlatform::InitHeadless();
        InitApplication();
        SetFontSubstitute("*", "PlatformTest");
        Form = new TLogForm(Application);
        Form->Log = &Log;
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(100, 100, 400, 300);
        Form->Show();
        Pump();
        Menu = new TbsSkinMenu(Form, Form);
    }
    void TearDown() override
    {
        SetFontSubstitute("*", "");
        DoneApplication();
        Pump();
        TPlatform::Shutdown();
    }
    static void Pump() { ProcessPendingMessages(); }
    static THeadlessBackend& H() { return *Headless(); }

    // A popup menu owned by the form whose items follow the given entries: one item per entry, "Caption" or
    // "Caption>" (a parent of the next entries, up to "<"), "-" a separator; leading "!" disables, "*"
    // checks, "@" makes a checked radio item. Every item logs "OnClick Caption".
    TPopupMenu* MakeMenu(const std::vector<std::string>& Entries) { return FillMenu(new TPopupMenu(Form), Entries); }
    template <class M>
    M* FillMenu(M* Menu, const std::vector<std::string>& Entries)
    {
        std::vector<TMenuItem*> stack{Menu->Items()};
        for (const std::string& s0 : Entries) {
            if (s0 == "<") {
                stack.pop_back();
                continue;
            }
            std::string s = s0;
            bool disabled = false, checked = false, radio = false, parent = false;
            size_t k = 0;
            for (; k + 1 < s.size() && (s[k] == '!' || s[k] == '*' || s[k] == '@'); ++k) {
                disabled |= s[k] == '!';
                checked |= s[k] == '*' || s[k] == '@';
                radio |= s[k] == '@';
            }
            s = s.substr(k);
            if (s.size() > 1 && s.back() == '>') {
                parent = true;
                s.pop_back();
            }
            auto* item = new TMenuItem(Menu);
            item->SetCaption(s);
            item->SetEnabled(!disabled);
            item->SetRadioItem(radio);
            item->SetChecked(checked);
            item->OnClick = TNotifyEvent::FromCallable([this, item](TObject*) { Log.Add("OnClick " + item->Caption()); });
            stack.back()->Add(item);
            if (parent)
                stack.push_back(item);
        }
        return Menu;
    }
    // The item with this caption anywhere in the tree.
    static TMenuItem* Find(TMenuItem* Root, const std::string& Caption)
    {
        for (int i = 0; i < Root->Count(); ++i) {
            if (Root->Items(i)->Caption() == Caption)
                return Root->Items(i);
            if (TMenuItem* f = Find(Root->Items(i), Caption))
                return f;
        }
        return nullptr;
    }

    // The coded skin: picture 0 the window, picture 1 the sheet; one menu-item object and the popup
    // window entry. Effects off unless asked.
    TbsSkinData* CodedSkin(bool Effects = false)
    {
        using namespace menutest;
        auto* sd = new TbsSkinData(Application);
        sd->FActivePictures->Add(CodedPicture(WinW, WinH, 0));
        sd->FActivePictures->Add(CodedPicture(300, 100, 1));
        auto* mi = new TbsDataSkinMenuItem("menuitem");
        mi->ActivePictureIndex = 1;
        mi->SkinRect = Normal;
        mi->ActiveSkinRect = Active;
        mi->DividerRect = Divider;
        mi->ItemLO = 20;
        mi->ItemRO = 10;
        mi->DividerLO = 20;
        mi->DividerRO = 10;
        mi->TextRct = TextRct;
        mi->FontName = "PlatformTest";
        mi->FontHeight = 13;
        mi->FontColor = 0x0000FF;
        mi->ActiveFontColor = 0x00FF00;
        mi->UnEnabledFontColor = 0x808080;
        sd->ObjectList->Add(mi);
        TbsDataSkinPopupWindow* pw = sd->PopupWindow;
        pw->WindowPictureIndex = 0;
        pw->LTPoint = TPoint{10, 10};
        pw->RTPoint = TPoint{50, 10};
        pw->LBPoint = TPoint{10, 50};
        pw->RBPoint = TPoint{50, 50};
        pw->ItemsRect = ItemsRect;
        pw->ScrollMarkerColor = 0x0000FE;
        pw->ScrollMarkerActiveColor = 0x00FE00;
        sd->SetEnableSkinEffects(Effects);
        sd->Empty = false;
        return sd;
    }
    TbsDataSkinMenuItem* MenuItemObject(TbsSkinData* SD) { return static_cast<TbsDataSkinMenuItem*>(SD->ObjectList->Items(0)); }

    static TBitmap* CodedPicture(int W, int H, int Tag)
    {
        auto* b = new TBitmap;
        b->SetPixelFormat(pf32bit);
        b->SetSize(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                reinterpret_cast<uint32_t*>(b->ScanLine(y))[x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 |
                                                                 uint32_t(y & 0xFF) << 8 | uint32_t(Tag);
        return b;
    }

    // The shown pixel of a top-level window (window coordinates) as 0xRRGGBB.
    static uint32_t Pixel(HWND Wnd, int X, int Y)
    {
        TSurfacePtr s = CaptureWindowSurface(Wnd);
        if (!s || X < 0 || Y < 0 || X >= s->Width() || Y >= s->Height())
            return 0xFF000000;
        const uint8_t* p = s->ScanLine(Y) + X * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    static uint32_t Coded(int X, int Y, int Tag) { return uint32_t(X & 0xFF) << 16 | uint32_t(Y & 0xFF) << 8 | uint32_t(Tag); }
    static uint32_t Rgb(TColor C)
    {
        COLORREF v = ColorToRGB(C);
        return uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    }

    TbsSkinPopupWindow* Level(int I) const { return Menu->FPopupList[size_t(I)]; }
    // Moves the pointer to the screen point and lets the levels' cursor polls see it.
    void PointAt(TPoint P)
    {
        H().MouseMove(P);
        Pump();
        AdvanceTime(50);
    }
    // The screen centre of row R of level L.
    TPoint RowCentre(int L, int R) const
    {
        TbsSkinPopupWindow* w = Level(L);
        const TRect r = w->Items(R)->ObjectRect;
        return TPoint{w->Left() + (r.Left + r.Right) / 2, w->Top() + (r.Top + r.Bottom) / 2};
    }
    void Key(WORD Vk) { Menu->TopLevel()->PopupKeyDown(Vk); }

public:
    TMenuLog Log;
    TLogForm* Form = nullptr;
    TbsSkinMenu* Menu = nullptr;
};
