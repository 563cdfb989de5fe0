// Recording stand-ins for the skinned combos the catalogue fills.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Catalogue.h"

// The events of all fakes, in the order they happened.
using TEventLog = std::vector<std::string>;

// A fixed-style combo: clearing keeps the text, selecting copies the item's text and fires OnChange only
// when the shown text changed.
class TFakeOptionCombo : public IOptionCombo {
public:
    TFakeOptionCombo(std::string Name, TEventLog* Log) : FName(std::move(Name)), FLog(Log) {}

    void ClearItems() override
    {
        Items.clear();
        Record("clear");
    }
    void AddItem(std::string_view Text) override { Items.emplace_back(Text); }
    void SetItemIndex(int Index) override
    {
        FIndex = Index;
        Record("index " + std::to_string(Index));
        if (Index >= 0 && Index < int(Items.size()) && Items[Index] != Text) {
            Text = Items[Index];
            Record("change \"" + Text + "\"");
            if (OnChange) OnChange();
        }
    }
    int GetItemIndex() const override { return FIndex; }
    std::string GetText() const override { return Text; }
    void SetEnabled(bool Value) override
    {
        Enabled = Value;
        Record(Value ? "enable" : "disable");
    }

    std::vector<std::string> Items;
    std::string Text;
    bool Enabled = true;
    std::function<void()> OnChange;

private:
    void Record(const std::string& What)
    {
        if (FLog) FLog->push_back(FName + " " + What);
    }
    std::string FName;
    TEventLog* FLog;
    int FIndex = -1;
};

// The six option combos of one window.
struct TFakeOptionCombos {
    explicit TFakeOptionCombos(TEventLog* Log = nullptr)
        : Combo1("1", Log), Combo2("2", Log), Combo3("3", Log), Combo4("4", Log), Combo9("9", Log), Combo10("10", Log)
    {
    }
    TOptionCombos All() { return {&Combo1, &Combo2, &Combo3, &Combo4, &Combo9, &Combo10}; }
    TFakeOptionCombo& operator[](TOptionCombo C) { return *static_cast<TFakeOptionCombo*>(All()[C]); }

    TFakeOptionCombo Combo1, Combo2, Combo3, Combo4, Combo9, Combo10;
};

// An office-style combo: selecting fires OnClick and then OnChange every time.
class TFakeOfficeCombo : public IOfficeCombo {
public:
    struct TItem {
        std::string Caption, Title;
        int ImageIndex;
    };
    explicit TFakeOfficeCombo(TEventLog* Log) : FLog(Log) {}

    void ClearItems() override
    {
        Items.clear();
        FLog->push_back("clear");
    }
    void AddItem(std::string_view Caption, std::string_view Title, int ImageIndex) override
    {
        Items.push_back({std::string(Caption), std::string(Title), ImageIndex});
        FLog->push_back("add");
    }
    void RefreshAndRepaint() override { FLog->push_back("refresh"); }
    void SetItemIndex(int Index) override
    {
        FIndex = Index;
        FLog->push_back("index " + std::to_string(Index));
        FLog->push_back("click");
        FLog->push_back("change");
    }
    int GetItemIndex() const override { return FIndex; }

    std::vector<TItem> Items;

private:
    TEventLog* FLog;
    int FIndex = -1;
};
