// Recording stand-ins for the skinned combos the catalogue fills.
#pragma once

#include <string>
#include <vector>

#include "Catalogue.h"

// The events of all fakes, in the order they happened.
using TEventLog = std::vector<std::string>;

// A memory combo that records what is done to it.
class TFakeOptionCombo : public TMemoryOptionCombo {
public:
    // The log is not owned and must outlive the combo; with a null log nothing is recorded.
    TFakeOptionCombo(std::string Name, TEventLog* Log) : FName(std::move(Name)), FLog(Log) {}

    void ClearItems() override
    {
        TMemoryOptionCombo::ClearItems();
        Record("clear");
    }
    void SetItemIndex(int Index) override
    {
        // Recorded even if the text stays the same, so selecting the same item twice logs "index"
        // twice but "change" at most once.
        Record("index " + std::to_string(Index));
        std::string before = Text;
        auto handler = OnChange;
        // The handler is taken off during the inherited call, so it can run only below, once,
        // after the "change" record is in the log.
        OnChange = nullptr;
        TMemoryOptionCombo::SetItemIndex(Index);
        OnChange = handler;
        if (Text != before) {
            Record("change \"" + Text + "\"");
            if (OnChange) OnChange();
        }
    }
    void SetEnabled(bool Value) override
    {
        TMemoryOptionCombo::SetEnabled(Value);
        Record(Value ? "enable" : "disable");
    }

private:
    void Record(const std::string& What)
    {
        if (FLog) FLog->push_back(FName + " " + What);
    }
    std::string FName;
    TEventLog* FLog;
};

// The six option combos of one window.
struct TFakeOptionCombos {
    explicit TFakeOptionCombos(TEventLog* Log = nullptr)
        : Combo1("1", Log), Combo2("2", Log), Combo3("3", Log), Combo4("4", Log), Combo9("9", Log), Combo10("10", Log)
    {
    }
    // The order must match TOptionCombo, whose values index this list in operator[]. The pointers
    // are good only while this object lives.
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
    // The log must not be null here, as the methods write to it unchecked.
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
    // The old index is not compared, so selecting the same item again logs both events again. They
    // are log entries only; no handler is called.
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
    // Stays -1 until the first SetItemIndex; ClearItems does not reset it.
    int FIndex = -1;
};
