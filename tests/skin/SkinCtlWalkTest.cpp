// The skin-change walk over a control tree: which clients it reaches, in which order, for which skin
// data, and that a client freed by another's change is skipped.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CtlTestSupport.h"
#include "bsSkinChange.h"
#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace {

std::string Log;

// A windowless client (as the labels and bevels are).
class TWalkLabel : public TGraphicControl, public TbsSkinChangeClient {
public:
    TWalkLabel(TComponent* AOwner, TbsSkinData* SD) : TGraphicControl(AOwner), FSD(SD) {}
    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeApply() override { Log += "apply:" + Name() + " "; }
    TbsSkinData* FSD;
};

// A windowed client with both steps (as the controls on the bases are); it may free a victim.
class TWalkPanel : public TCustomControl, public TbsSkinChangeClient {
public:
    TWalkPanel(TComponent* AOwner, TbsSkinData* SD) : TCustomControl(AOwner), FSD(SD) {}
    TbsSkinData* SkinChangeData() const override { return FSD; }
    void SkinChangeBefore() override { Log += "before:" + Name() + " "; }
    void SkinChangeApply() override
    {
        Log += "apply:" + Name() + " ";
        if (Victim) {
            TControl* v = Victim;
            Victim = nullptr;
            v->Free();
        }
    }
    TbsSkinData* FSD;
    TControl* Victim = nullptr;
};

class SkinCtlWalk : public TCtlFixture {
protected:
    void SetUp() override
    {
        TCtlFixture::SetUp();
        Log.clear();
        Form = new TForm(Application);
        A = new TbsSkinData(Form);
        B = new TbsSkinData(Form);
        // Form: P1 (A) holding L1 (A) and a plain panel holding L2 (B); then L3 (A) on the form.
        P1 = Add(new TWalkPanel(Form, A), Form, "P1");
        L1 = Add(new TWalkLabel(Form, A), P1, "L1");
        auto* plain = Add(new TCustomControl(Form), P1, "Plain");
        L2 = Add(new TWalkLabel(Form, B), plain, "L2");
        L3 = Add(new TWalkLabel(Form, A), Form, "L3");
    }
    void TearDown() override
    {
        Form->Free();
        TCtlFixture::TearDown();
    }
    template <class T>
    T* Add(T* c, TWinControl* parent, const char* name)
    {
        c->SetName(name);
        c->SetParent(parent);
        return c;
    }
    TForm* Form = nullptr;
    TbsSkinData* A = nullptr;
    TbsSkinData* B = nullptr;
    TWalkPanel* P1 = nullptr;
    TWalkLabel* L1 = nullptr;
    TWalkLabel* L2 = nullptr;
    TWalkLabel* L3 = nullptr;
};

TEST_F(SkinCtlWalk, ReachesTheClientsOfOneSkinDataParentsFirst)
{
    SkinChangeWalk(Form, SKINMSG_BEFORE_CHANGE, A);
    EXPECT_EQ(Log, "before:P1 ");
    Log.clear();
    SkinChangeWalk(Form, SKINMSG_CHANGE, A);
    // Windowless controls come first among a parent's controls, then the windowed ones.
    EXPECT_EQ(Log, "apply:L3 apply:P1 apply:L1 ");
    Log.clear();
    SkinChangeWalk(Form, SKINMSG_CHANGE, B);
    EXPECT_EQ(Log, "apply:L2 ");
}

TEST_F(SkinCtlWalk, WithoutSkinDataEveryClientAndOtherMessagesNothing)
{
    SkinChangeWalk(Form, SKINMSG_CHANGE, nullptr);
    EXPECT_EQ(Log, "apply:L3 apply:P1 apply:L1 apply:L2 ");
    Log.clear();
    SkinChangeWalk(Form, SKINMSG_AFTER_CHANGE, nullptr);
    SkinChangeWalk(nullptr, SKINMSG_CHANGE, nullptr);
    EXPECT_EQ(Log, "");
    // The root itself is a client too.
    SkinChangeWalk(P1, SKINMSG_CHANGE, A);
    EXPECT_EQ(Log, "apply:P1 apply:L1 ");
}

TEST_F(SkinCtlWalk, AClientFreedByAnEarlierChangeIsSkipped)
{
    auto* late = Add(new TWalkPanel(Form, A), Form, "Late");
    P1->Victim = late;
    TControl* clients[] = {L3, P1, L1};
    bool linked[std::size(clients)];
    for (size_t i = 0; i < std::size(clients); ++i)
        linked[i] = clients[i]->ComponentState() & csFreeNotification;
    SkinChangeWalk(Form, SKINMSG_CHANGE, A);
    EXPECT_EQ(Log, "apply:L3 apply:P1 apply:L1 ");
    // The walk's watching of the clients ends with it.
    for (size_t i = 0; i < std::size(clients); ++i)
        EXPECT_EQ(bool(clients[i]->ComponentState() & csFreeNotification), linked[i]) << clients[i]->Name();
}

// A skin data's broadcast reaches every form; a form inside another with a skin frame of its own walks its own
// controls, so each of them takes each step once, whatever frame the outer form and the inner one have.
TEST_F(SkinCtlWalk, ABroadcastReachesAControlOnAnInnerFormOnce)
{
    struct TCase {
        const char* Name;
        bool OuterFrame, InnerFrame;
        bool InnerOnB;   // the inner form's frame draws from B, its control from A
    };
    const TCase cases[] = {
        {"both framed on A", true, true, false},
        {"inner plain", true, false, false},
        {"outer plain", false, true, false},
        {"inner framed on B", true, true, true},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.Name);
        auto* outer = new TForm(Application);
        if (t.OuterFrame)
            (new TbsSkinForm(outer))->SetSkinData(A);
        auto* inner = new TForm(outer);
        inner->SetParent(outer);
        if (t.InnerFrame)
            (new TbsSkinForm(inner))->SetSkinData(t.InnerOnB ? B : A);
        Add(new TWalkPanel(inner, A), inner, "IP");
        inner->SetVisible(true);
        outer->Show();
        Log.clear();
        A->ClearSkin();
        EXPECT_EQ(Log, "before:IP apply:IP ");
        outer->Free();
    }
}

}   // namespace
