// The skin-change walk over a control tree.
#include "bsSkinChange.h"

#include <memory>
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
// asked (-1: not yet).
class TWalkKinds {
public:
    struct TKind {
        signed char Form = -1, Client = -1;
    };
    TKind& Of(TControl* C)
    {
        const std::type_info* t = &typeid(*C);
        for (auto& [type, kind] : FKinds)
            if (type == t)
                return kind;
        return FKinds.emplace_back(t, TKind{}).second;
    }

private:
    std::vector<std::pair<const std::type_info*, TKind>> FKinds;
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
            form = dynamic_cast<TCustomForm*>(C) != nullptr;
        if (!form)
            return false;
        TbsSkinForm* frame = GetSkinFormComponent(static_cast<TCustomForm*>(C));
        if (!frame || (frame->ComponentState() & csDesigning))
            return false;
        return Msg == SKINMSG_CHANGE || frame->SkinData() == SkinData;
    }

    void AddIfClient(TControl* C)
    {
        signed char& known = Kinds.Of(C).Client;
        if (!known)
            return;
        auto* client = dynamic_cast<TbsSkinChangeClient*>(C);
        known = client != nullptr;
        if (client && (!SkinData || client->SkinChangeData() == SkinData))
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

}   // namespace

void SkinChangeWalk(TWinControl* Root, unsigned Msg, TbsSkinData* SkinData, bool OwnWalkForms)
{
    if (!Root || (Msg != SKINMSG_BEFORE_CHANGE && Msg != SKINMSG_CHANGE))
        return;
    TWalk walk{Msg, SkinData, OwnWalkForms, {}, {}};
    walk.AddIfClient(Root);
    walk.Collect(Root);
    const std::vector<TClient>& clients = walk.Clients;
    // A client's change may free other controls (a handler of a resize, a realign): each is watched.
    std::vector<std::unique_ptr<TComponentGuard>> guards;
    guards.reserve(clients.size());
    for (const TClient& c : clients)
        guards.push_back(std::make_unique<TComponentGuard>(c.Control));
    for (size_t i = 0; i < clients.size(); ++i) {
        if (!guards[i]->Alive())
            continue;
        if (Msg == SKINMSG_BEFORE_CHANGE)
            clients[i].Client->SkinChangeBefore();
        else
            clients[i].Client->SkinChangeApply();
    }
}
