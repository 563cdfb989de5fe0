// The skin-change walk over a control tree.
#include "bsSkinChange.h"

#include <cstddef>
#include <typeinfo>
#include <utility>
#include <vector>

#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace {

struct TClient {
    TControl* Control;
    TbsSkinChangeClient* Client;
};

// What the walk asks of a control's class, found out once per class and walk: a tree holds many controls
// of a few classes, and the casts that answer it cost more than the lookup. Each answer is found when first
// asked (-1: not yet). A client's interface lies at the same place in every control of its class, so the
// cast to it is made once per class too.
class TWalkKinds {
public:
    struct TKind {
        signed char Form = -1, Client = -1;
        std::ptrdiff_t ClientOffset = 0; // from the control to its client interface
    };
    TKind& Of(TControl* C)
    {
        const std::type_info* t = &typeid(*C);
        // Siblings are often of one class: the class asked last is tried first.
        if (FLast < FKinds.size() && FKinds[FLast].first == t)
            return FKinds[FLast].second;
        for (size_t i = 0; i < FKinds.size(); ++i)
            if (FKinds[i].first == t) {
                FLast = i;
                return FKinds[i].second;
            }
        FLast = FKinds.size();
        return FKinds.emplace_back(t, TKind{}).second;
    }

private:
    std::vector<std::pair<const std::type_info*, TKind>> FKinds;
    size_t FLast = 0;
};

struct TWalk {
    unsigned Msg;
    TbsSkinData* SkinData;
    bool OwnWalkForms;
    TWalkKinds Kinds;
    std::vector<TClient> Clients;

    // Whether C is a form whose skin frame walks C's own controls when SkinData broadcasts Msg: the frame
    // walks on every change, and before a change only when it draws from the skin data that changes.
    bool WalksItself(TControl* C)
    {
        if (C->IsWindowless() || !SkinData)
            return false;
        signed char& form = Kinds.Of(C).Form;
        if (form < 0)
            form = C->InheritsFrom(TCustomForm::StaticClassInfo());
        if (!form)
            return false;
        TbsSkinForm* frame = GetSkinFormComponent(static_cast<TCustomForm*>(C));
        if (!frame || (frame->ComponentState() & csDesigning))
            return false;
        return Msg == SKINMSG_CHANGE || frame->SkinData() == SkinData;
    }

    void AddIfClient(TControl* C)
    {
        TWalkKinds::TKind& kind = Kinds.Of(C);
        if (!kind.Client)
            return;
        TbsSkinChangeClient* client;
        if (kind.Client < 0) {
            client = dynamic_cast<TbsSkinChangeClient*>(C);
            kind.Client = client != nullptr;
            if (!client)
                return;
            kind.ClientOffset = reinterpret_cast<char*>(client) - reinterpret_cast<char*>(C);
        } else
            client = reinterpret_cast<TbsSkinChangeClient*>(reinterpret_cast<char*>(C) + kind.ClientOffset);
        if (!SkinData || client->SkinChangeData() == SkinData)
            Clients.push_back({C, client});
    }

    void Collect(TWinControl* Parent)
    {
        for (int i = 0; i < Parent->ControlCount(); ++i) {
            TControl* c = Parent->Controls(i);
            if (OwnWalkForms && WalksItself(c))
                continue;
            AddIfClient(c);
            if (!c->IsWindowless())
                Collect(static_cast<TWinControl*>(c));
        }
    }
};

// Watches the clients of one walk: a client freed meanwhile is taken off the list (its control set to
// null).
class TClientWatch : public TComponent {
    DECLARE_CLASS(TClientWatch, TComponent)
public:
    explicit TClientWatch(std::vector<TClient>& Clients) : TComponent(nullptr), FClients(Clients)
    {
        for (const TClient& c : FClients)
            c.Control->FreeNotification(this);
    }
    // Lets go of the clients still there, so that none hears of the watcher's end, and ends it.
    void Release()
    {
        for (const TClient& c : FClients)
            if (c.Control)
                c.Control->RemoveFreeNotification(this);
        Free();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            for (TClient& c : FClients)
                if (c.Control == AComponent)
                    c.Control = nullptr;
    }

private:
    std::vector<TClient>& FClients;
};

}   // namespace

void SkinChangeWalk(TWinControl* Root, unsigned Msg, TbsSkinData* SkinData, bool OwnWalkForms)
{
    if (!Root || (Msg != SKINMSG_BEFORE_CHANGE && Msg != SKINMSG_CHANGE))
        return;
    TWalk walk{Msg, SkinData, OwnWalkForms, {}, {}};
    walk.AddIfClient(Root);
    walk.Collect(Root);
    std::vector<TClient>& clients = walk.Clients;
    if (clients.empty())
        return;
    // A client's change may free other controls (a handler of a resize, a realign): every client is
    // watched by one watcher for the whole walk.
    struct TWatch {
        TClientWatch* Watcher;
        ~TWatch() { Watcher->Release(); }
    } watch{new TClientWatch(clients)};
    for (const TClient& c : clients) {
        if (!c.Control)
            continue;
        if (Msg == SKINMSG_BEFORE_CHANGE)
            c.Client->SkinChangeBefore();
        else
            c.Client->SkinChangeApply();
    }
}
