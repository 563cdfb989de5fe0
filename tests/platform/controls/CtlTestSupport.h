// Control suites: a headless platform with Application and Screen per test, and an event log.
#pragma once

#include <string>

#include "Forms.h"
#include "WinTestSupport.h"

class TCtlFixture : public TWinFixture {
protected:
    void SetUp() override
    {
        TWinFixture::SetUp();
        InitApplication();
    }
    void TearDown() override
    {
        DoneApplication();
        TWinFixture::TearDown();
    }
};

// Collects "Event:Name" entries joined by "|".
struct TEventLog : TObject {
    std::string Text;
    void Add(const std::string& s) { Text += (Text.empty() ? "" : "|") + s; }
    void Clear() { Text.clear(); }
};

// A form that is freed with the test.
template <class T = TForm>
struct TFormHolder {
    T* Form;
    TFormHolder() : Form(new T(Application)) { Form->DoCreate(); }
    ~TFormHolder()
    {
        if (Application && Form && Form->Owner() == Application)
            Form->Free();
    }
    T* operator->() const { return Form; }
};
