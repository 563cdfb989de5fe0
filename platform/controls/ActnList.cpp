// Actions and action links.
#include "ActnList.h"

#include <algorithm>

#include "Controls.h"
#include "Exceptions.h"

// Keeps commands and their linked clients in step. A setter given a new value stores it and calls
// Change, which runs the links' OnChange; a click goes the other way, from a link's Execute
// through the action's Execute to OnExecute. Action and link point at each other, so whichever is
// destroyed first must clear the other's pointer; here the action sets FAction to null in its
// links.
TBasicAction::~TBasicAction()
{
    std::vector<TActionLink*> links = FLinks;
    for (TActionLink* l : links)
        l->FAction = nullptr;
}

bool TBasicAction::Execute()
{
    if (!OnExecute.Assigned())
        return false;
    OnExecute(this);
    return true;
}

bool TBasicAction::Update()
{
    if (!OnUpdate.Assigned())
        return false;
    OnUpdate(this);
    return true;
}

void TBasicAction::Change()
{
    // Iterates over a copy because a callback may register or unregister links, which would
    // invalidate iterators into FLinks. The search in the live list then skips a link that an
    // earlier callback removed, before its pointer is dereferenced.
    std::vector<TActionLink*> links = FLinks;
    for (TActionLink* l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end() && l->OnChange)
            l->OnChange(this);
}

void TBasicAction::RegisterLink(TActionLink* l)
{
    if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end())
        FLinks.push_back(l);
}

void TBasicAction::UnregisterLink(TActionLink* l) { FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), l), FLinks.end()); }

void TCustomAction::SetCaption(const std::string& v)
{
    if (v == FCaption)
        return;
    FCaption = v;
    Change();
}

void TCustomAction::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    // Checking an action of a group unchecks the others of its list.
    if (v && FGroupIndex > 0 && FActionList)
        for (int i = 0; i < FActionList->ActionCount(); ++i) {
            TCustomAction* a = FActionList->Actions(i);
            if (a != this && a->FGroupIndex == FGroupIndex && a->FChecked) {
                // With actions A, B and C in group 1 and A checked, checking C clears A and
                // notifies A's links, passes over B as already unchecked, and notifies C's links
                // last.
                a->FChecked = false;
                a->Change();
            }
        }
    Change();
}

void TCustomAction::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Change();
}

void TCustomAction::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Change();
}

void TCustomAction::SetImageIndex(int v)
{
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    Change();
}

void TCustomAction::SetHint(const std::string& v)
{
    if (v == FHint)
        return;
    FHint = v;
    Change();
}

void TCustomAction::SetShortCut(uint16_t v)
{
    if (v == FShortCut)
        return;
    FShortCut = v;
    Change();
}

void TCustomAction::SetActionList(TActionList* v)
{
    if (v == FActionList)
        return;
    if (FActionList)
        FActionList->RemoveAction(this);
    FActionList = v;
    if (v)
        v->AddAction(this);
}

bool TCustomAction::Execute()
{
    // OnUpdate runs first so that it can still set FEnabled; a disabled action then returns false
    // without reaching OnExecute.
    Update();
    if (!FEnabled)
        return false;
    return TBasicAction::Execute();
}

TCustomAction* TActionList::Actions(int i) const
{
    if (i < 0 || i >= int(FActions.size()))
        throw EListError::IndexOutOfBounds(i);
    return FActions[size_t(i)];
}

void TActionList::AddAction(TCustomAction* a)
{
    FActions.push_back(a);
    OnChange(this);
}

void TActionList::RemoveAction(TCustomAction* a)
{
    FActions.erase(std::remove(FActions.begin(), FActions.end(), a), FActions.end());
    OnChange(this);
}

TActionLink::~TActionLink()
{
    if (FAction)
        FAction->UnregisterLink(this);
}

void TActionLink::SetAction(TBasicAction* a)
{
    if (a == FAction)
        return;
    if (FAction)
        FAction->UnregisterLink(this);
    FAction = a;
    if (a)
        a->RegisterLink(this);
}

bool TActionLink::Execute(TComponent* Component)
{
    if (!FAction)
        return false;
    FAction->SetActionComponent(Component);
    TScopeExit done([this] {
        // The handler may destroy the action, whose destructor nulls FAction, so the pointer is
        // tested again before use.
        if (FAction)
            FAction->SetActionComponent(nullptr);
    });
    return FAction->Execute();
}

bool TActionLink::Update() { return FAction && FAction->Update(); }
