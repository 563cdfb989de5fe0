// TPersistent assignment, TComponent ownership, names, free notification and the order of destruction,
// binary properties and the loading scope.
#include <gtest/gtest.h>

#include "Classes.h"
#include "Exceptions.h"
#include "Streams.h"
#include "Threads.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using TLog = std::vector<std::string>;

// Joins the entries with "|" so that a whole sequence can be compared as one string; an empty log
// gives an empty string.
std::string Join(const TLog& Log)
{
    std::string r;
    for (const std::string& s : Log)
        r += (r.empty() ? "" : "|") + s;
    return r;
}

// Records every notification it receives, its Loaded call and its destruction into a shared log.
class TRecorder : public TComponent {
    DECLARE_CLASS(TRecorder, TComponent)
public:
    // The base constructor inserts the component into its owner before FLog and the name are set.
    // The owner's family thus hears of a component with an empty name, and this object logs
    // nothing about its own arrival.
    TRecorder(TComponent* AOwner, const std::string& AName, TLog* ALog) : TComponent(AOwner), FLog(ALog)
    {
        SetName(AName);
    }
    ~TRecorder() override
    {
        // Owned components are still alive here, and everything is marked as destroying.
        std::string s = "~" + Name();
        if (!(ComponentState() & csDestroying))
            s += "(not destroying)";
        for (int i = 0; i < ComponentCount(); ++i)
            if (!(Components(i)->ComponentState() & csDestroying))
                s += "(child not destroying)";
        if (FLog)
            FLog->push_back(s);
    }
    // The entry is written before Ref is looked at and before the base class runs, so the log
    // shows the order in which components are told, even where handling a notice leads to more.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        if (FLog && FRecordNotifications)
            FLog->push_back(Name() + (Operation == opInsert ? ":insert:" : ":remove:") + AComponent->Name());
        // Clears the reference when its target goes, and leaves it alone on notices about other
        // components.
        if (Operation == opRemove && AComponent == Ref)
            Ref = nullptr;
        TComponent::Notification(AComponent, Operation);
    }
    void SetRef(TComponent* Value)
    {
        // Logs only in the window between the end of reading and the Loaded call: csReading is
        // already off and csLoading still on. That is how the loading test sees when references
        // are set.
        if (FLog && (ComponentState() & csLoading) && !(ComponentState() & csReading))
            FLog->push_back(Name() + ".Ref=" + (Value ? Value->Name() : "nil") + " while loading");
        Ref = Value;
        // Ref does not own its target. The link asks the target to report its own removal, without
        // which Ref would outlast it.
        if (Value)
            Value->FreeNotification(this);
    }

    TComponent* Ref = nullptr;
    bool FRecordNotifications = true;

protected:
    // The base call comes first, so this component's own loading is finished when the entry is
    // made. Owned components still loading are added with "+", which records how far the scope has
    // got.
    void Loaded() override
    {
        TComponent::Loaded();
        if (!FLog)
            return;
        std::string s = "Loaded:" + Name();
        // The root's Loaded runs while its children are still loading.
        for (int i = 0; i < ComponentCount(); ++i)
            if (Components(i)->ComponentState() & csLoading)
                s += "+" + Components(i)->Name();
        FLog->push_back(s);
    }

private:
    TLog* FLog;
};

} // namespace

TEST(Component, OwnershipKeepsCreationOrderAndNotifiesInserts)
{
    TLog log;
    auto* form = new TRecorder(nullptr, "Form", &log);
    auto* a = new TRecorder(form, "A", &log);
    auto* b = new TRecorder(form, "B", &log);
    // Each insert is told to the owner and to every owned component, last first (the new one included,
    // though in its constructor only the base class answers). The names are set after the constructor.
    EXPECT_EQ(Join(log), "Form:insert:|Form:insert:|A:insert:");
    log.clear();
    // C is built without an owner, so by the time it is inserted it is complete and named. It
    // answers its own insert, unlike A and B.
    auto* c = new TRecorder(nullptr, "C", &log);
    form->InsertComponent(c);
    EXPECT_EQ(Join(log), "Form:insert:C|C:insert:C|B:insert:C|A:insert:C");

    ASSERT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(form->Components(0), a);
    EXPECT_EQ(form->Components(2), c);
    EXPECT_EQ(c->ComponentIndex(), 2);
    EXPECT_EQ(form->ComponentIndex(), -1);
    // The lookup ignores case, and an empty name finds nothing, even in an owner that has unnamed
    // components.
    EXPECT_EQ(form->FindComponent("b"), b);
    EXPECT_EQ(form->FindComponent(""), nullptr);
    EXPECT_EQ(form->FindComponent("Z"), nullptr);
    EXPECT_EQ(c->Owner(), form);
    EXPECT_EQ(c->GetOwner(), form);
    EXPECT_EQ(c->GetNamePath(), "C");
    try {
        // There are three components, so 3 is the first index out of range.
        form->Components(3);
        FAIL() << "no EListError";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }

    // Moving to another owner: removed (with notifications) from the old one first.
    auto* other = new TRecorder(nullptr, "Other", &log);
    // Other's creation must not count. The old family is told while A is still in it, last first
    // and A included; the new owner and A hear of the insert afterwards.
    log.clear();
    other->InsertComponent(a);
    EXPECT_EQ(Join(log), "Form:remove:A|C:remove:A|B:remove:A|A:remove:A|Other:insert:A|A:insert:A");
    EXPECT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(a->Owner(), other);

    a->SetTag(-42);
    EXPECT_EQ(a->Tag(), -42);
    EXPECT_EQ(a->ComponentStyle() & csInheritable, csInheritable);
    // A belongs to Other by now, so freeing the form takes B and C, and A goes with Other.
    form->Free();
    other->Free();
}

TEST(Component, InsertNoticesPassOverComponentsThatCannotActOnThem)
{
    // A class whose Notification acts on removals only says so; one below it may act on inserts again.
    class TRemovalsOnly : public TRecorder {
    public:
        TRemovalsOnly(TComponent* AOwner, const std::string& AName, TLog* ALog) : TRecorder(AOwner, AName, ALog)
        {
            SetInsertNoticesMatter(false);
        }
    };
    class TInsertsAgain : public TRemovalsOnly {
    public:
        TInsertsAgain(TComponent* AOwner, const std::string& AName, TLog* ALog)
            : TRemovalsOnly(AOwner, AName, ALog)
        {
            SetInsertNoticesMatter(true);
        }
    };
    TLog log;
    // The tree is Form over A, D and R, with DA and DD under D, and DDA under DD. D and DD ignore
    // inserts, DA and DDA want them, and R turns them on again above a class that turned them off.
    auto* form = new TRecorder(nullptr, "Form", &log);
    new TRecorder(form, "A", &log);
    auto* deaf = new TRemovalsOnly(form, "D", &log);
    auto* da = new TRecorder(deaf, "DA", &log); // hears through its owner, which cannot act on inserts itself
    auto* dd = new TRemovalsOnly(deaf, "DD", &log);
    auto* dda = new TRecorder(dd, "DDA", &log); // two levels down
    new TInsertsAgain(form, "R", &log);
    // Leaving the family and coming back keeps it hearing.
    auto* other = new TRecorder(nullptr, "Other", &log);
    // Coming back puts DA after DD in D's list. As notices go last first, DA is told before DD's
    // branch in the sequences below.
    other->InsertComponent(da);
    deaf->InsertComponent(da);

    // One table row for each owner that receives the new component. Inserts leave out D and DD
    // themselves but still reach DA and DDA below them; removals reach everyone.
    struct TCase {
        TComponent* Owner;
        const char* Inserted;
        const char* Inserts;  // what inserting a new component there tells
        const char* Removes;  // what freeing it again tells
    };
    const TCase cases[] = {
        {form, "X", "Form:insert:X|X:insert:X|R:insert:X|DA:insert:X|DDA:insert:X|A:insert:X",
         "Form:remove:X|X:remove:X|R:remove:X|D:remove:X|DA:remove:X|DD:remove:X|DDA:remove:X|A:remove:X|~X"},
        {deaf, "Y", "D:insert:Y|Y:insert:Y|DA:insert:Y|DDA:insert:Y",
         "D:remove:Y|Y:remove:Y|DA:remove:Y|DD:remove:Y|DDA:remove:Y|~Y"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Inserted);
        // The component is made without an owner, so the insert under test is the explicit one and
        // carries a name.
        auto* x = new TRecorder(nullptr, c.Inserted, &log);
        log.clear();
        c.Owner->InsertComponent(x);
        EXPECT_EQ(Join(log), c.Inserts);
        log.clear();
        x->Free();
        EXPECT_EQ(Join(log), c.Removes);
    }

    // With the components that hear gone from below D, an insert passes D by.
    dda->Free();
    other->InsertComponent(da);
    log.clear();
    new TRecorder(form, "Z", &log);
    EXPECT_EQ(Join(log), "Form:insert:|R:insert:|A:insert:");
    form->Free();
    other->Free();
}

TEST(Component, FreeNotificationLinksAPairOnceWhoeverAsks)
{
    TLog log;
    TRecorder* r[4];
    const char* names[] = {"Hub", "A", "B", "C"};
    for (int i = 0; i < 4; ++i)
        r[i] = new TRecorder(nullptr, names[i], &log);
    TRecorder *hub = r[0], *a = r[1], *b = r[2], *c = r[3];
    // Linked again from either side, with the hub's list longer or shorter than the partner's.
    const std::pair<TRecorder*, TRecorder*> links[] = {{hub, a}, {hub, b}, {a, b}, {a, c}, {hub, a}, {a, hub},
                                                       {hub, b}, {b, hub}, {b, a}};
    // The first four pairs make new links and the other five repeat them, partly with the sides
    // swapped. A repeat must add no second link and must not move the old one.
    for (auto [from, to] : links)
        from->FreeNotification(to);
    log.clear();
    a->Free();
    // Each partner is told once, the latest link first: C, B, Hub. The pairs hub-a and b-a were
    // asked for again after a-c, yet C still comes first, so a repeat leaves the order as it was.
    EXPECT_EQ(Join(log), "C:remove:A|B:remove:A|Hub:remove:A|~A");
    log.clear();
    hub->Free();
    // A's removal took its links from every partner, so the hub has B left and C is not told.
    EXPECT_EQ(Join(log), "B:remove:Hub|~Hub");
    // The flag goes when the last link does: B lost its links with A and with the hub, C its
    // single one with A.
    EXPECT_FALSE(b->ComponentState() & csFreeNotification);
    EXPECT_FALSE(c->ComponentState() & csFreeNotification);
    b->Free();
    c->Free();
}

TEST(Component, NameRules)
{
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    auto* b = new TComponent(owner);
    struct Case {
        const char* name;
        // The rows are applied to the same component one after the other, so a refused name leaves
        // the earlier one in place for the next row.
        const char* error; // "" when accepted
    } cases[] = {
        {"Button1", ""},
        {"_x9", ""},
        {"", ""},
        {"1abc", "Component name \"1abc\" is not a valid identifier"},
        {"a b", "Component name \"a b\" is not a valid identifier"},
        {"a-b", "Component name \"a-b\" is not a valid identifier"},
        {"\xE4\xB8\xAD", "Component name \"\xE4\xB8\xAD\" is not a valid identifier"},
        {"Taken", ""},
        {"TAKEN", ""}, // the same component, another case
    };
    for (const Case& c : cases) {
        std::string error;
        try {
            a->SetName(c.name);
        } catch (const EComponentError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error) << c.name;
    }
    // "TAKEN" after "Taken" is accepted because a component does not clash with itself. For B the
    // same name in any case is a clash, and its own name stays empty.
    EXPECT_EQ(a->Name(), "TAKEN");
    try {
        b->SetName("taken");
        FAIL() << "no EComponentError";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named taken already exists");
    }
    EXPECT_EQ(b->Name(), "");

    // A named component cannot join an owner that already has the name.
    auto* stranger = new TComponent(nullptr);
    stranger->SetName("Taken");
    // The check must come before the insert takes effect: after the exception the stranger still
    // has no owner and the owner's count is unchanged. The stranger is therefore freed separately.
    EXPECT_THROW(owner->InsertComponent(stranger), EComponentError);
    EXPECT_EQ(stranger->Owner(), nullptr);
    EXPECT_EQ(owner->ComponentCount(), 2);
    stranger->Free();
    owner->Free();
}

namespace {

// "name=tag" for each name looked up in Owner, 0 for none.
std::string Lookups(TComponent* Owner, std::initializer_list<const char*> Names)
{
    std::string r;
    for (const char* name : Names) {
        TComponent* c = Owner->FindComponent(name);
        r += (r.empty() ? "" : " ") + std::string(name) + "=" + std::to_string(c ? c->Tag() : 0);
    }
    return r;
}

// Lets every name in, duplicates too.
class TLenientOwner : public TComponent {
    DECLARE_CLASS(TLenientOwner, TComponent)
public:
    using TComponent::TComponent;

protected:
    // The base check rejects a name that is taken. With nothing done here, an owner can hold
    // several components of equal name.
    void ValidateRename(TComponent*, std::string_view, std::string_view) override {}
};

} // namespace

// Owners with a few components and owners with many find the same names after every change.
TEST(Component, FindComponentFollowsRenamesMovesAndFrees)
{
    // The sizes cover an owner with no other components, one with a few and one with many, so a
    // lookup that changes its method with the number of components must still give the same
    // answers.
    for (int fillers : {0, 3, 40}) {
        SCOPED_TRACE(fillers);
        auto* home = new TComponent(nullptr);
        auto* away = new TComponent(nullptr);
        // The fillers are created before a and b, so they keep the indexes 0 to fillers - 1, which
        // the checks after each step rely on.
        for (int i = 0; i < fillers; ++i) {
            (new TComponent(home))->SetName("Home" + std::to_string(i));
            (new TComponent(away))->SetName("Away" + std::to_string(i));
        }
        auto* a = new TComponent(home);
        a->SetName("Alpha");
        a->SetTag(1);
        auto* b = new TComponent(home);
        b->SetName("Beta");
        b->SetTag(2);

        // One change, the error it should raise and the lookups expected in both owners
        // afterwards. Both are checked after each step, since a move must disappear from one and
        // appear in the other.
        struct Step {
            const char* what;
            std::function<void()> run;
            const char* error; // "" when accepted
            const char* home;  // lookups of alpha, BETA, Gamma and alph\xE1 in home
            const char* away;  // the same in away
        };
        // The steps build on each other and must run in this order. The name ending in byte 0xE1
        // differs from "alpha" in the top bit of its last letter (0x61), so a lookup that drops
        // that bit when ignoring case would find it wrongly.
        const Step steps[] = {
            {"no change", [] {}, "", "alpha=1 BETA=2 Gamma=0 alph\xE1=0", "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"a to another case", [&] { a->SetName("ALPHA"); }, "", "alpha=1 BETA=2 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"b to none", [&] { b->SetName(""); }, "", "alpha=1 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"b back", [&] { b->SetName("beta"); }, "", "alpha=1 BETA=2 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"b to a's name", [&] { b->SetName("alpha"); }, "A component named alpha already exists",
             "alpha=1 BETA=2 Gamma=0 alph\xE1=0", "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"a moves away", [&] { away->InsertComponent(a); }, "", "alpha=0 BETA=2 Gamma=0 alph\xE1=0",
             "alpha=1 BETA=0 Gamma=0 alph\xE1=0"},
            {"b takes a's name", [&] { b->SetName("Alpha"); }, "", "alpha=2 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=1 BETA=0 Gamma=0 alph\xE1=0"},
            {"a cannot come home", [&] { home->InsertComponent(a); }, "A component named ALPHA already exists",
             "alpha=2 BETA=0 Gamma=0 alph\xE1=0", "alpha=1 BETA=0 Gamma=0 alph\xE1=0"},
            {"b freed", [&] { b->Free(); b = nullptr; }, "", "alpha=0 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=1 BETA=0 Gamma=0 alph\xE1=0"},
            {"a renamed away", [&] { a->SetName("Gamma"); }, "", "alpha=0 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=1 alph\xE1=0"},
            {"a removed", [&] { away->RemoveComponent(a); }, "", "alpha=0 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"a comes home", [&] { home->InsertComponent(a); }, "", "alpha=0 BETA=0 Gamma=1 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
            {"a freed", [&] { a->Free(); a = nullptr; }, "", "alpha=0 BETA=0 Gamma=0 alph\xE1=0",
             "alpha=0 BETA=0 Gamma=0 alph\xE1=0"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            std::string error;
            try {
                // A step that throws must change nothing: its expected lookups equal those of the
                // step before it.
                step.run();
            } catch (const EComponentError& e) {
                error = e.Message();
            }
            EXPECT_EQ(error, step.error);
            EXPECT_EQ(Lookups(home, {"alpha", "BETA", "Gamma", "alph\xE1"}), step.home);
            EXPECT_EQ(Lookups(away, {"alpha", "BETA", "Gamma", "alph\xE1"}), step.away);
            // Without fillers there is no "Home0" to find. Otherwise the first and the last filler
            // are looked up after each change, to show that changes to a and b leave the rest
            // findable.
            if (fillers > 0) {
                EXPECT_EQ(home->FindComponent("home0"), home->Components(0));
                EXPECT_EQ(away->FindComponent("AWAY" + std::to_string(fillers - 1)), away->Components(fillers - 1));
            }
        }
        EXPECT_EQ(home->FindComponent(""), nullptr);
        home->Free();
        away->Free();
    }
}

// When an owner lets equal names in, the first in creation order is found, as before any index.
TEST(Component, FindComponentPrefersTheFirstOfEqualNames)
{
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        auto* owner = new TLenientOwner(nullptr);
        for (int i = 0; i < count; ++i)
            (new TComponent(owner))->SetTag(i + 1);
        // The last component gets the name first, and then the second one gets it too. The second
        // must be found, as the order of creation decides and not the order of naming.
        owner->Components(count - 1)->SetName("Same");
        EXPECT_EQ(owner->FindComponent("SAME"), owner->Components(count - 1));
        owner->Components(1)->SetName("same");
        EXPECT_EQ(owner->FindComponent("SAME"), owner->Components(1));
        // Freeing index 1 moves the other bearer of the name from count - 1 to count - 2, so the
        // lookup has to fall back to it at its new place.
        owner->Components(1)->Free();
        EXPECT_EQ(owner->FindComponent("SAME"), owner->Components(count - 2));
        // A component added later with the same name comes after the one found before, so the
        // answer stays the same.
        auto* late = new TComponent(owner);
        late->SetName("sAmE");
        EXPECT_EQ(owner->FindComponent("Same"), owner->Components(count - 2));
        owner->Free();
    }
}

TEST(Component, FreeRunsTheOrderedTearDown)
{
    TLog log;
    auto* form = new TRecorder(nullptr, "Form", &log);
    auto* a = new TRecorder(form, "A", &log);
    auto* b = new TRecorder(form, "B", &log);
    auto* c = new TRecorder(form, "C", &log);
    auto* p1 = new TRecorder(nullptr, "P1", &log);
    auto* p2 = new TRecorder(nullptr, "P2", &log);
    (void)a;
    (void)c;
    // B is linked once as the side asked and once as the partner. P2's link is the later one, so
    // P2 is told first when B goes.
    b->FreeNotification(p1);
    p2->FreeNotification(b); // links both ways, whoever asks
    EXPECT_TRUE(b->ComponentState() & csFreeNotification);
    EXPECT_TRUE(p1->ComponentState() & csFreeNotification);
    log.clear();

    // Freeing one owned component: its partners (most recently linked first), then the owner family
    // (owner, then owned last first), then the destructor.
    b->Free();
    EXPECT_EQ(Join(log), "P2:remove:B|P1:remove:B|Form:remove:B|C:remove:B|B:remove:B|A:remove:B|~B");
    EXPECT_FALSE(p1->ComponentState() & csFreeNotification) << "the link is gone";
    EXPECT_EQ(form->ComponentCount(), 2);

    // Freeing the owner: the whole tree is destroying before any destructor body; the owner's destructor
    // runs with its components alive, then they go last created first and the owner family is not told.
    c->FreeNotification(p1);
    log.clear();
    form->Free();
    // P1 stands outside the form's tree, so it is told of C's removal, while C and A go without a
    // notice to their owner or to each other.
    EXPECT_EQ(Join(log), "~Form|P1:remove:C|~C|~A");
    p1->Free();
    p2->Free();
}

TEST(Component, CrossOwnerReferencesAreClearedAndUnlinkedQuietly)
{
    TLog log;
    auto* form1 = new TRecorder(nullptr, "Form1", &log);
    auto* form2 = new TRecorder(nullptr, "Form2", &log);
    auto* images = new TRecorder(form1, "Images", &log);
    auto* button = new TRecorder(form2, "Button", &log);
    auto* label = new TRecorder(form2, "Label", &log);
    button->SetRef(images);
    label->SetRef(images);
    // The label gives up its link but keeps its pointer. The images' flag must stay set, because
    // the button's link remains.
    label->RemoveFreeNotification(images);
    EXPECT_TRUE(images->ComponentState() & csFreeNotification) << "the button still links";
    log.clear();

    form1->Free();
    EXPECT_EQ(button->Ref, nullptr) << "cleared in Notification";
    // The pointer is stale from here on and may be compared but not followed.
    EXPECT_EQ(label->Ref, images) << "unlinked: not told (the stale pointer stays)";
    EXPECT_EQ(Join(log), "~Form1|Button:remove:Images|~Images");

    // The surviving side may go first as well: the partner forgets it without being told later.
    auto* form3 = new TRecorder(nullptr, "Form3", &log);
    auto* list = new TRecorder(form3, "List", &log);
    button->SetRef(list);
    log.clear();
    button->Free();
    // The linked partner outside the family comes first, then the owner, then its components last
    // first, the button itself included.
    EXPECT_EQ(Join(log), "List:remove:Button|Form2:remove:Button|Label:remove:Button|Button:remove:Button|~Button");
    log.clear();
    form3->Free();
    EXPECT_EQ(Join(log), "~Form3|~List");
    form2->Free();
}

TEST(Component, ReceiversMayFreeComponentsDuringNotification)
{
    // A receiver that frees another component of the same owner while the owner passes a notification
    // on: the walk over the owned components stays within the list.
    class TKiller : public TComponent {
    public:
        using TComponent::TComponent;
        void Notification(TComponent* AComponent, TOperation Operation) override
        {
            TComponent::Notification(AComponent, Operation);
            // Victim is cleared before the Free, because that call sends removal notices which
            // arrive here again while the first one is still being handled.
            if (Operation == opRemove && Victim && AComponent != Victim) {
                TComponent* v = Victim;
                Victim = nullptr;
                v->Free();
            }
        }
        TComponent* Victim = nullptr;
    };
    auto* owner = new TComponent(nullptr);
    auto* a = new TComponent(owner);
    auto* b = new TComponent(owner);
    auto* killer = new TKiller(owner);
    auto* c = new TComponent(owner);
    killer->Victim = b;
    (void)a;
    // The walk goes from the last component down, so it meets the killer before a and b. Freeing b
    // shortens the list in mid-walk; a and the killer are the two that remain.
    c->Free();
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner->Free();
}

TEST(Component, ReleaseLaterFreesFromTheDispatcherQueueOnce)
{
    TLog log;
    auto* form = new TRecorder(nullptr, "Form", &log);
    auto* a = new TRecorder(form, "A", &log);
    auto* b = new TRecorder(form, "B", &log);
    a->ReleaseLater();
    a->ReleaseLater(); // asking twice frees once
    b->ReleaseLater();
    EXPECT_EQ(form->ComponentCount(), 2) << "nothing happens before the queue runs";
    b->Free(); // freed another way first: its queued free must not touch it
    auto* c = new TRecorder(form, "C", &log); // may reuse b's memory; it was not asked to go
    log.clear();
    // Runs until a pass handles nothing, so frees queued by earlier ones would be done as well.
    while (Dispatcher().ProcessPending() > 0) {
    }
    // A appears once although it was asked twice. C is told of A's removal but not freed itself,
    // so B's dropped request has not passed to whatever now uses its memory.
    EXPECT_EQ(Join(log), "Form:remove:A|C:remove:A|A:remove:A|~A");
    ASSERT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), c);
    form->Free();
}

TEST(Persistent, AssignFallsBackToAssignToAndNamesBothClasses)
{
    class TPoint3 : public TPersistent {
        DECLARE_CLASS(TPoint3, TPersistent)
    public:
        int X = 0;
        // A source of the same class is copied directly. Any other is passed to the base, which
        // lets the source try its AssignTo and otherwise raises the conversion error.
        void Assign(TPersistent* Source) override
        {
            if (auto* p = dynamic_cast<TPoint3*>(Source))
                X = p->X;
            else
                TPersistent::Assign(Source);
        }

    protected:
        // Knows how to put itself into a string list.
        void AssignTo(TPersistent* Dest) override
        {
            if (auto* list = dynamic_cast<TStrings*>(Dest)) {
                list->Clear();
                list->Add("X=" + std::to_string(X));
            } else {
                // The base version ends in EConvertError, so an unknown destination is reported
                // instead of being ignored.
                TPersistent::AssignTo(Dest);
            }
        }
    };
    TPoint3 p, q;
    p.X = 7;
    q.Assign(&p);
    EXPECT_EQ(q.X, 7);

    TStringList list;
    list.Assign(&p); // the list does not know the point: the point assigns itself
    EXPECT_EQ(list.Text(), "X=7\r\n");

    // Returns the conversion error's text, or "no error" when nothing was thrown, so a missing
    // exception shows up as a plain mismatch.
    auto message = [](auto&& Fn) {
        try {
            Fn();
        } catch (const EConvertError& e) {
            return e.Message();
        }
        return std::string("no error");
    };
    // The list cannot put itself into a point, so both ways fail. The message names the source
    // first and the destination second; a null source appears as "nil".
    EXPECT_EQ(message([&] { p.Assign(&list); }), "Cannot assign a TStringList to a TPoint3");
    EXPECT_EQ(message([&] { list.Assign(nullptr); }), "Cannot assign a nil to a TStringList");
    auto* comp = new TComponent(nullptr);
    EXPECT_EQ(message([&] { list.Assign(comp); }), "Cannot assign a TComponent to a TStringList");
    comp->Free();
    EXPECT_EQ(p.GetNamePath(), "TPoint3");
}

namespace {

// A component with one binary property "Data" (and "Empty", which has nothing to store).
class TBlobHolder : public TComponent {
    DECLARE_CLASS(TBlobHolder, TComponent)
public:
    using TComponent::TComponent;
    std::string Data;

protected:
    void DefineProperties(TFiler& Filer) override
    {
        TComponent::DefineProperties(Filer);
        // The last argument says whether there is anything to store; with empty Data the writer is
        // not needed. The reader sizes the string from the stream first, as ReadBuffer fills
        // memory that must already be there.
        Filer.DefineBinaryProperty(
            "Data",
            [this](TStream& S) {
                Data.resize(static_cast<size_t>(S.Size()));
                S.ReadBuffer(Data.data(), S.Size());
            },
            [this](TStream& S) { S.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); }, !Data.empty());
        // The writer would put out an "x", but the flag says there is nothing to store. An empty
        // result from SaveBinary therefore proves that the flag is obeyed.
        Filer.DefineBinaryProperty(
            "Empty", [](TStream&) {}, [](TStream& S) { S.WriteBuffer("x", 1); }, false);
    }
};

std::vector<uint8_t> Bytes(const std::string& S)
{
    return std::vector<uint8_t>(S.begin(), S.end());
}

} // namespace

TEST(Component, BinaryPropertiesGoThroughDefineProperties)
{
    auto* holder = new TBlobHolder(nullptr);
    EXPECT_FALSE(TPropertyLoader::LoadBinary(holder, "Data", Bytes("abc"))) << "only while loading";
    {
        TLoadingScope scope(holder);
        // The length is given explicitly because the data holds a zero byte, at which a plain
        // literal would end after "a". All three bytes must come through, and the property's name
        // is found whatever its case.
        EXPECT_TRUE(scope.Binary(holder, "data", Bytes(std::string("a\0b", 3))));
        EXPECT_FALSE(scope.Binary(holder, "Unknown", Bytes("x")));
        scope.End();
    }
    EXPECT_EQ(holder->Data, std::string("a\0b", 3));
    EXPECT_EQ(TPropertyLoader::SaveBinary(holder, "DATA"), Bytes(std::string("a\0b", 3)));
    EXPECT_TRUE(TPropertyLoader::SaveBinary(holder, "Empty").empty()) << "no data to store";
    EXPECT_TRUE(TPropertyLoader::SaveBinary(holder, "Unknown").empty());
    holder->Free();
}

namespace {

TRecorder* GlobalForm = nullptr;

// Stands in for the lookup of other root components by name. It gives null when no form is set or
// the name differs, and the reference is then left unset.
TComponent* FindTestForm(std::string_view Name)
{
    return GlobalForm && Name == GlobalForm->Name() ? GlobalForm : nullptr;
}

TComponent* AfterLoadRoot = nullptr;

void RecordAfterLoad(TComponent* Root)
{
    AfterLoadRoot = Root;
}

} // namespace

TEST(LoadingScope, ResolvesReferencesWhileLoadingThenCallsLoadedInCreationOrder)
{
    TLog log;
    // The two targets have no log, so the expected string holds just the entries of the form being
    // loaded.
    auto* other = new TRecorder(nullptr, "Other", nullptr);
    auto* target = new TRecorder(other, "Target", nullptr);
    GlobalForm = other;
    RegisterFindGlobalComponent(&FindTestForm);
    TLoadingScope::SetAfterLoadHook(&RecordAfterLoad);
    AfterLoadRoot = nullptr;

    auto* form = new TRecorder(nullptr, "Form", &log);
    auto* before = new TRecorder(form, "Before", &log); // created before the scope: not loading
    TRecorder *a, *b, *c, *gone;
    {
        TLoadingScope scope(form);
        EXPECT_EQ(form->ComponentState() & (csLoading | csReading), csLoading | csReading);
        a = new TRecorder(form, "A", &log);
        EXPECT_EQ(a->ComponentState() & (csLoading | csReading), csLoading | csReading);
        EXPECT_FALSE(before->ComponentState() & csLoading);
        // C does not exist yet. The scope has to keep the name and look it up in End, when all the
        // components are there.
        scope.Ref(a, &TRecorder::SetRef, "C"); // a forward reference
        b = new TRecorder(form, "B", &log);
        scope.Ref(b, &TRecorder::SetRef, "Other.Target"); // across roots
        scope.Ref(before, &TRecorder::SetRef, "Missing"); // does not resolve: left unset
        c = new TRecorder(form, "C", &log);
        auto* nested = new TRecorder(c, "Nested", &log); // owned deeper in the tree
        EXPECT_TRUE(nested->ComponentState() & csLoading);
        // A reference may go to any callable instead of a member function, and the root's own name
        // resolves to the root.
        scope.Ref(c, [&](TComponent* t) { log.push_back("C.Ref=" + t->Name() + " via callable"); }, "Form");
        gone = new TRecorder(form, "Gone", &log);
        scope.Ref(gone, &TRecorder::SetRef, "A");
        gone->FRecordNotifications = false;
        // The scope must notice the removal; otherwise End would call SetRef on a freed component.
        gone->Free(); // freed before the end: its reference is dropped
        for (TRecorder* r : {form, a, b, c})
            r->FRecordNotifications = false;
        log.clear();
        scope.End();
        EXPECT_EQ(AfterLoadRoot, form);
    }
    // All references are set first, in the order they were asked for, and then Loaded runs from
    // the root through its components and on to the nested one. "Before" is absent, as it was not
    // loading.
    EXPECT_EQ(Join(log), "A.Ref=C while loading|B.Ref=Target while loading|C.Ref=Form via callable|"
                         "Loaded:Form+A+B+C|Loaded:A|Loaded:B|Loaded:C+Nested|Loaded:Nested");
    EXPECT_EQ(a->Ref, c);
    EXPECT_EQ(b->Ref, target);
    EXPECT_FALSE(form->ComponentState() & csFreeNotification) << "the scope's own watching leaves no trace";
    EXPECT_EQ(before->Ref, nullptr);
    for (TComponent* x : {static_cast<TComponent*>(form), static_cast<TComponent*>(a), static_cast<TComponent*>(c)})
        EXPECT_FALSE(x->ComponentState() & (csLoading | csReading)) << x->Name();
    auto* after = new TRecorder(form, "After", nullptr);
    EXPECT_FALSE(after->ComponentState() & csLoading) << "the scope is over";

    // The lookup function, the hook and the pointer outlive the test, so they are taken back
    // before the forms they refer to are freed.
    UnregisterFindGlobalComponent(&FindTestForm);
    TLoadingScope::SetAfterLoadHook(nullptr);
    GlobalForm = nullptr;
    form->Free();
    other->Free();
}

TEST(LoadingScope, LoadedMayFreeOtherComponentsAndAnAbandonedScopeClearsTheState)
{
    class TFreer : public TComponent {
    public:
        using TComponent::TComponent;
        TComponent* Victim = nullptr;
        int LoadedCount = 0;

    protected:
        void Loaded() override
        {
            TComponent::Loaded();
            ++LoadedCount;
            // Victim is set to null before the Free, so nothing that runs during it can free the
            // same component again.
            if (Victim)
                std::exchange(Victim, nullptr)->Free();
        }
    };
    auto* form = new TComponent(nullptr);
    TFreer *first, *second;
    {
        TLoadingScope scope(form);
        first = new TFreer(form);
        second = new TFreer(form);
        // Both are due for Loaded, and the first one's call frees the second. The scope has to
        // drop it from the components still waiting.
        first->Victim = second; // second must not get Loaded after it is gone
        scope.End();
        scope.End(); // once only
    }
    EXPECT_EQ(first->LoadedCount, 1);
    EXPECT_EQ(form->ComponentCount(), 1);

    TFreer* half = nullptr;
    try {
        // The exception leaves the block without End, so the scope's destructor has to clear the
        // state by itself. Loaded must not run for the half-built component, which stays alive in
        // the form until the form is freed.
        TLoadingScope scope(form);
        half = new TFreer(form);
        throw std::runtime_error("builder failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(half->LoadedCount, 0);
    EXPECT_FALSE(half->ComponentState() & (csLoading | csReading));
    EXPECT_FALSE(form->ComponentState() & (csLoading | csReading));
    form->Free();
}
