// The skin-change walk over a control tree.
#include "bsSkinChange.h"

#include <memory>
#include <vector>

#include "bsSkinData.h"
#include "bsSkinForm.h"

namespace {

// Whether C is a form whose skin frame walks C's own controls when SkinData broadcasts Msg: the frame walks
// on every change, and before a change only when it draws from the skin data that changes.
bool WalksItself(TControl* C, unsigned Msg, TbsSkinData* SkinData)
{
    if (C->IsWindowless() || !SkinData)
        return false;
    auto* form = dynamic_cast<TCustomForm*>(C);
    if (!form)
        return false;
    TbsSkinForm* frame = GetSkinFormComponent(form);
    if (!frame || (frame->ComponentState() & csDesigning))
        return false;
    return Msg == SKINMSG_CHANGE || frame->SkinData() == SkinData;
}

struct TClient {
    TControl* Control;
    TbsSkinChangeClient* Client;
};

void AddIfClient(TControl* C, TbsSkinData* SkinData, std::vector<TClient>& Out)
{
    if (auto* client = dynamic_cast<TbsSkinChangeClient*>(C); client && (!SkinData || client->SkinChangeData() == SkinData))
        Out.push_back({C, client});
}

void CollectClients(TWinControl* Parent, unsigned Msg, TbsSkinData* SkinData, bool OwnWalkForms, std::vector<TClient>& Out)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->Controls(i);
        if (OwnWalkForms && WalksItself(c, Msg, SkinData))
            continue;
        AddIfClient(c, SkinData, Out);
        if (!c->IsWindowless())
            CollectClients(static_cast<TWinControl*>(c), Msg, SkinData, OwnWalkForms, Out);
    }
}

}   // namespace

void SkinChangeWalk(TWinControl* Root, unsigned Msg, TbsSkinData* SkinData, bool OwnWalkForms)
{
    if (!Root || (Msg != SKINMSG_BEFORE_CHANGE && Msg != SKINMSG_CHANGE))
        return;
    std::vector<TClient> clients;
    AddIfClient(Root, SkinData, clients);
    CollectClients(Root, Msg, SkinData, OwnWalkForms, clients);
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
