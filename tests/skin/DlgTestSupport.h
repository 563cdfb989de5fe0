// Shared by the dialog suites: the skinned-control fixture with a handler that lets the real dialogs show
// and runs a step on each once it is painted.
#pragma once

#include <functional>
#include <string>

#include "SkinCtlTestSupport.h"
#include "bsDialogHandler.h"

// Lets every dialog show; Step runs inside its modal loop with the shown form.
class TShowHandler : public TbsDialogHandler {
public:
    void Shown(TbsDialogKind Kind, TForm* Form) override
    {
        ++Count;
        LastKind = Kind;
        if (Step)
            Step(Form);
    }
    std::function<void(TForm*)> Step;
    int Count = 0;
    TbsDialogKind LastKind = dkMessage;
};

class TDlgFixture : public TSkinCtlFixture {
protected:
    void SetUp() override
    {
        TSkinCtlFixture::SetUp();
        FOld = SetSkinDialogHandler(&Handler);
    }
    void TearDown() override
    {
        SetSkinDialogHandler(FOld);
        TSkinCtlFixture::TearDown();
    }
    // The form's component of that name and class (null when absent).
    template <class T>
    static T* Find(TComponent* Owner, const std::string& Name)
    {
        return dynamic_cast<T*>(Owner->FindComponent(Name));
    }
    // Presses the keys in turn ("Return", "Escape", "Tab", "Space", "Shift+Escape").
    void Press(const std::string& Keys)
    {
        size_t pos = 0;
        while (pos <= Keys.size()) {
            size_t comma = Keys.find(',', pos);
            std::string k = Keys.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            bool shift = false;
            if (k.rfind("Shift+", 0) == 0) {
                shift = true;
                k = k.substr(6);
            }
            const WORD vk = k == "Return" ? VK_RETURN : k == "Escape" ? VK_ESCAPE : k == "Tab" ? VK_TAB
                            : k == "Space" ? VK_SPACE : k == "Down" ? VK_DOWN : k == "Up" ? VK_UP : 0;
            EXPECT_NE(vk, 0) << k;
            H().Key(vk, shift);
            Pump();
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
    }

    TShowHandler Handler;

private:
    TbsDialogHandler* FOld = nullptr;
};
