// TPersistent, TComponent, binary properties and the loading scope.
#include "Classes.h"

#include "Exceptions.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Threads.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <mutex>
#include <unordered_map>

// ---------------------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source)
{
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
    throw EConvertError::CannotAssign(Source ? Source->ClassName() : std::string(), ClassName());
}

TPersistent* TPersistent::GetOwner()
{
    return nullptr;
}

std::string TPersistent::GetNamePath()
{
    std::string result = ClassName();
    if (TPersistent* owner = GetOwner()) {
        std::string ownerPath = owner->GetNamePath();
        if (!ownerPath.empty())
            result = ownerPath + "." + result;
    }
    return result;
}

void TPersistent::DefineProperties(TFiler&)
{
}

// ---------------------------------------------------------------------------------------------------------
// TComponent

namespace {

std::atomic<uint64_t> NextSerial{1};

bool IsValidIdent(std::string_view S)
{
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (S.empty() || !alpha(S[0]))
        return false;
    return std::all_of(S.begin() + 1, S.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

bool EraseOne(std::vector<TComponent*>& List, TComponent* C)
{
    auto it = std::find(List.begin(), List.end(), C);
    if (it == List.end())
        return false;
    List.erase(it);
    return true;
}

// Components waiting for a ReleaseLater free, with the creation serial that identifies the object the
// request was made for (an address can be reused after an earlier free).
struct TPendingReleases {
    std::mutex Lock;
    std::unordered_map<TComponent*, uint64_t> Items;
};

TPendingReleases& PendingReleases()
{
    static TPendingReleases pending;
    return pending;
}

// Owners with fewer components than this find names by scanning them, which is cheaper than hashing.
constexpr size_t NameIndexMinComponents = 8;

} // namespace

// The keys view the components' own names: a component leaves the index before its name changes.
struct TComponent::TNameIndex {
    std::unordered_map<std::string_view, TComponent*, TSameTextHash, TSameTextEqual> Map;
};

TComponent::TComponent(TComponent* AOwner) : FSerial(NextSerial.fetch_add(1, std::memory_order_relaxed))
{
    // Inside an open loading scope of the owner's tree a new component is loading too.
    if (AOwner && (AOwner->FComponentState & csReading))
        FComponentState |= csLoading | csReading;
    if (AOwner)
        AOwner->InsertComponent(this);
    SetInsertNoticesMatter(true);
}

TComponent::~TComponent()
{
    // Components end through Free(), which runs the ordered tear-down first; a plain delete skips it.
    assert((FComponentState & csDestroying) && "a component is ended with Free(), never with delete");
    FreeOwnedComponents();
    UnlinkAllFreeNotifications();
    if (FOwner) // only after a plain delete; Free() has left the owner already
        FOwner->DropComponent(this);
}

void TComponent::FreeOwnedComponents()
{
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        c->Free(); // leaves FComponents in its BeforeDestruction
        if (!FComponents.empty() && FComponents.back() == c) { // a child that did not leave: drop it
            FComponents.pop_back();
            DropNameIndex(); // its entry would view a freed name
        }
    }
}

void TComponent::DropComponent(TComponent* AComponent)
{
    UnindexName(AComponent);
    if (EraseOne(FComponents, AComponent))
        AddInsertListeners(-AComponent->InsertWeight());
}

void TComponent::SetInsertNoticesMatter(bool Value)
{
    if (Value == FInsertNoticesMatter)
        return;
    FInsertNoticesMatter = Value;
    if (FOwner)
        FOwner->AddInsertListeners(Value ? 1 : -1);
}

void TComponent::AddInsertListeners(int Delta)
{
    for (TComponent* c = this; c; c = c->FOwner)
        c->FInsertListeners += Delta;
}

void TComponent::IndexName(TComponent* AComponent)
{
    if (AComponent->FName.empty())
        return;
    if (!FNameIndex) {
        // The first name among enough components: index them all (unnamed ones need no entry).
        if (FComponents.size() < NameIndexMinComponents || FNameIndexDropped)
            return;
        try {
            FNameIndex = std::make_unique<TNameIndex>();
        } catch (...) {
            return; // without memory for the index the scan still finds every name
        }
        for (TComponent* c : FComponents)
            if (c != AComponent && FNameIndex)
                IndexName(c);
        if (!FNameIndex)
            return;
    }
    try {
        // A name already there (only when a ValidateRename lets duplicates in) would need the first in
        // Components order: the scan gives that.
        if (!FNameIndex->Map.emplace(AComponent->FName, AComponent).second)
            DropNameIndex();
    } catch (...) {
        DropNameIndex();
    }
}

void TComponent::UnindexName(TComponent* AComponent)
{
    if (!FNameIndex || AComponent->FName.empty())
        return;
    auto it = FNameIndex->Map.find(AComponent->FName);
    if (it != FNameIndex->Map.end() && it->second == AComponent)
        FNameIndex->Map.erase(it);
}

void TComponent::DropNameIndex()
{
    FNameIndex.reset();
    FNameIndexDropped = true;
}

void TComponent::UnlinkAllFreeNotifications()
{
    for (TComponent* partner : FFreeNotifies) {
        EraseOne(partner->FFreeNotifies, this);
        if (partner->FFreeNotifies.empty())
            partner->FComponentState &= ~csFreeNotification;
    }
    FFreeNotifies.clear();
    FComponentState &= ~csFreeNotification;
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        throw EListError::IndexOutOfBounds(Index);
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const
{
    if (AName.empty())
        return nullptr;
    if (FNameIndex) {
        auto it = FNameIndex->Map.find(AName);
        return it == FNameIndex->Map.end() ? nullptr : it->second;
    }
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent == this || AComponent->FOwner == this)
        return;
    ValidateRename(AComponent, std::string_view(), AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    AddInsertListeners(AComponent->InsertWeight());
    IndexName(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (!AComponent || AComponent->FOwner != this)
        return;
    Notification(AComponent, opRemove);
    DropComponent(AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::SetName(const std::string& NewName)
{
    if (FName == NewName)
        return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError::InvalidName(NewName);
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    std::string name(NewName);
    if (FOwner)
        FOwner->UnindexName(this);
    FName.swap(name);
    if (FOwner)
        FOwner->IndexName(this);
}

void TComponent::ValidateRename(TComponent* AComponent, std::string_view CurName, std::string_view NewName)
{
    if (AComponent && !NewName.empty() && !SameText(CurName, NewName)) {
        TComponent* existing = FindComponent(NewName);
        if (existing && existing != AComponent)
            throw EComponentError::DuplicateName(NewName);
    }
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Links are kept both ways, so the shorter list tells whether the two are linked already (a loading
    // scope's tracker is linked to every component of the tree it builds).
    const bool mineShorter = FFreeNotifies.size() <= AComponent->FFreeNotifies.size();
    const std::vector<TComponent*>& shorter = mineShorter ? FFreeNotifies : AComponent->FFreeNotifies;
    TComponent* const partner = mineShorter ? AComponent : this;
    if (std::find(shorter.begin(), shorter.end(), partner) == shorter.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FFreeNotifies.push_back(this);
    }
    FComponentState |= csFreeNotification;
    AComponent->FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    if (!AComponent)
        return;
    EraseOne(FFreeNotifies, AComponent);
    EraseOne(AComponent->FFreeNotifies, this);
    if (FFreeNotifies.empty())
        FComponentState &= ~csFreeNotification;
    if (AComponent->FFreeNotifies.empty())
        AComponent->FComponentState &= ~csFreeNotification;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    if (!FComponents.empty())
        PassNotification(AComponent, Operation);
}

void TComponent::PassNotification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opInsert && FInsertListeners == 0)
        return; // no component below can act on it
    // Receivers may free or insert components meanwhile: walk from the end and re-clamp each step.
    int i = ComponentCount() - 1;
    while (i >= 0) {
        TComponent* c = FComponents[static_cast<size_t>(i)];
        // The Notification of a component that cannot act on an insert would only pass it on to the
        // components below it: that is done here, without its chain of overrides, and only where some
        // component below can act on it.
        if (Operation != opInsert || c->FInsertNoticesMatter)
            c->Notification(AComponent, Operation);
        else if (c->FInsertListeners != 0)
            c->PassNotification(AComponent, Operation);
        --i;
        if (i >= ComponentCount())
            i = ComponentCount() - 1;
    }
}

void TComponent::Loaded()
{
    FComponentState &= ~csLoading;
}

void TComponent::Destroying()
{
    if (FComponentState & csDestroying)
        return;
    FComponentState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

TComponentToken::TComponentToken(const TComponent* AComponent)
{
    if (AComponent)
        FLife = AComponent->FLife;
}

void TComponent::BeforeDestruction()
{
    // 1. The whole owned tree is destroying before any destructor body runs; tokens of this component see
    // it gone from here on.
    Destroying();
    FLife->Alive = false;
    {
        auto& pending = PendingReleases();
        std::lock_guard<std::mutex> lock(pending.Lock);
        pending.Items.erase(this);
    }
    // 2. Free-notification partners, most recently linked first, while this component is fully alive.
    int i = static_cast<int>(FFreeNotifies.size()) - 1;
    while (i >= 0) {
        FFreeNotifies[static_cast<size_t>(i)]->Notification(this, opRemove);
        --i;
        if (i >= static_cast<int>(FFreeNotifies.size()))
            i = static_cast<int>(FFreeNotifies.size()) - 1;
    }
    UnlinkAllFreeNotifications();
    // 3. Leave the owner; an owner that is tearing down its whole tree needs no notification.
    if (FOwner) {
        if (FOwner->FComponentState & csDestroying) {
            FOwner->DropComponent(this);
            FOwner = nullptr;
        } else {
            FOwner->RemoveComponent(this);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// TPropertyLoader

namespace {

// Collects the reader and writer that DefineProperties registers under one name.
class TPropertyFinder : public TFiler {
public:
    explicit TPropertyFinder(std::string_view Name) : FName(Name) {}
    void DefineBinaryProperty(std::string_view Name, TStreamProc ReadData, TStreamProc WriteData,
                              bool HasData) override
    {
        if (Found || !SameText(Name, FName))
            return;
        Found = true;
        Read = std::move(ReadData);
        Write = std::move(WriteData);
        Has = HasData;
    }

    bool Found = false;
    bool Has = false;
    TStreamProc Read, Write;

private:
    std::string_view FName;
};

} // namespace

bool TPropertyLoader::LoadBinary(TComponent* Component, std::string_view Name, std::span<const uint8_t> Bytes)
{
    if (!Component || !(Component->ComponentState() & csLoading))
        return false;
    TPropertyFinder finder(Name);
    Component->DefineProperties(finder);
    if (!finder.Found || !finder.Read)
        return false;
    TMemoryStream stream;
    stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    stream.SetPosition(0);
    finder.Read(stream);
    return true;
}

std::vector<uint8_t> TPropertyLoader::SaveBinary(TComponent* Component, std::string_view Name)
{
    if (!Component)
        return {};
    TPropertyFinder finder(Name);
    Component->DefineProperties(finder);
    if (!finder.Found || !finder.Has || !finder.Write)
        return {};
    TMemoryStream stream;
    finder.Write(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.Size());
}

// ---------------------------------------------------------------------------------------------------------
// Global component lookup

namespace {

std::mutex& FindGlobalLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<TFindGlobalComponent>& FindGlobalProcs()
{
    static std::vector<TFindGlobalComponent> procs;
    return procs;
}

TLoadingScope::TAfterLoadHook AfterLoadHook = nullptr;

} // namespace

void RegisterFindGlobalComponent(TFindGlobalComponent Proc)
{
    std::lock_guard<std::mutex> lock(FindGlobalLock());
    auto& procs = FindGlobalProcs();
    if (Proc && std::find(procs.begin(), procs.end(), Proc) == procs.end())
        procs.push_back(Proc);
}

void UnregisterFindGlobalComponent(TFindGlobalComponent Proc)
{
    std::lock_guard<std::mutex> lock(FindGlobalLock());
    auto& procs = FindGlobalProcs();
    procs.erase(std::remove(procs.begin(), procs.end(), Proc), procs.end());
}

TComponent* FindGlobalComponent(std::string_view Name)
{
    std::vector<TFindGlobalComponent> procs;
    {
        std::lock_guard<std::mutex> lock(FindGlobalLock());
        procs = FindGlobalProcs();
    }
    for (auto proc : procs)
        if (TComponent* c = proc(Name))
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// TLoadingScope

// Watches the components a scope holds pointers to and tells the scope when one is freed.
class TScopeTracker : public TComponent {
    DECLARE_CLASS(TScopeTracker, TComponent)
public:
    explicit TScopeTracker(TLoadingScope* Scope) : TComponent(nullptr), FScope(Scope) {}
    void Watch(TComponent* C) { FreeNotification(C); }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            FScope->Forget(AComponent);
    }
private:
    TLoadingScope* FScope;
};

TLoadingScope::TLoadingScope(TComponent* Root) : FRoot(Root), FTracker(new TScopeTracker(this))
{
    if (FRoot) {
        FRoot->FComponentState |= csLoading | csReading;
        FTracker->Watch(FRoot);
    }
}

TLoadingScope::~TLoadingScope()
{
    if (!FEnded && FRoot) {
        // Abandoned: leave no component in the loading state, but call no Loaded on a half-built tree.
        std::vector<TComponent*> tree;
        LoadedTree(tree, FRoot);
        for (TComponent* c : tree)
            c->FComponentState &= ~(csLoading | csReading);
    }
    // The tracker leaves quietly: the watched components hear nothing of it.
    static_cast<TComponent*>(FTracker)->UnlinkAllFreeNotifications();
    FTracker->Free();
}

void TLoadingScope::Forget(TComponent* C)
{
    if (C == FRoot)
        FRoot = nullptr;
    for (TRef& r : FRefs)
        if (r.Component == C)
            r.Component = nullptr;
    std::replace(FLoading.begin(), FLoading.end(), C, static_cast<TComponent*>(nullptr));
}

void TLoadingScope::Ref(TComponent* Component, std::function<void(TComponent*)> Setter, std::string TargetName)
{
    if (!Component || !Setter)
        return;
    FTracker->Watch(Component);
    FRefs.push_back({Component, std::move(Setter), std::move(TargetName)});
}

bool TLoadingScope::Binary(TComponent* Component, std::string_view Name, std::span<const uint8_t> Bytes)
{
    return TPropertyLoader::LoadBinary(Component, Name, Bytes);
}

void TLoadingScope::SetAfterLoadHook(TAfterLoadHook Hook)
{
    AfterLoadHook = Hook;
}

// The tree below C, depth first in Components order, C first.
void TLoadingScope::LoadedTree(std::vector<TComponent*>& Out, TComponent* C)
{
    Out.push_back(C);
    for (TComponent* child : C->FComponents)
        LoadedTree(Out, child);
}

TComponent* TLoadingScope::Resolve(TComponent* Component, std::string_view TargetName)
{
    if (TargetName.empty())
        return nullptr;
    size_t dot = TargetName.find('.');
    if (dot != std::string_view::npos) {
        std::string_view rootName = TargetName.substr(0, dot);
        std::string_view name = TargetName.substr(dot + 1);
        TComponent* root = FRoot && SameText(FRoot->Name(), rootName) ? FRoot : FindGlobalComponent(rootName);
        return root ? root->FindComponent(name) : nullptr;
    }
    for (TComponent* home : {Component->Owner() ? Component->Owner() : Component, FRoot}) {
        if (!home)
            continue;
        if (TComponent* c = home->FindComponent(TargetName))
            return c;
        if (SameText(home->Name(), TargetName))
            return home;
    }
    return nullptr;
}

void TLoadingScope::End()
{
    if (FEnded)
        return;
    FEnded = true;
    if (!FRoot)
        return;

    // 1. Reading is over everywhere in the tree.
    std::vector<TComponent*> tree;
    LoadedTree(tree, FRoot);
    for (TComponent* c : tree)
        c->FComponentState &= ~csReading;

    // 2. References, in recording order, while everything is still loading.
    for (size_t i = 0; i < FRefs.size(); ++i) {
        if (!FRefs[i].Component)
            continue;
        if (TComponent* target = Resolve(FRefs[i].Component, FRefs[i].TargetName))
            FRefs[i].Setter(target);
#ifndef NDEBUG
        else
            std::fprintf(stderr, "TLoadingScope: reference \"%s\" of %s does not resolve\n",
                         FRefs[i].TargetName.c_str(), FRefs[i].Component->Name().c_str());
#endif
    }
    FRefs.clear();

    // 3. Loaded: the root first, then every loading component in creation order. Loaded may free
    // components; the tracker nulls them in FLoading.
    if (!FRoot)
        return;
    LoadedTree(FLoading, FRoot);
    FLoading.erase(FLoading.begin()); // the root goes first, separately
    FLoading.erase(std::remove_if(FLoading.begin(), FLoading.end(),
                                  [](TComponent* c) { return !(c->ComponentState() & csLoading); }),
                   FLoading.end());
    std::stable_sort(FLoading.begin(), FLoading.end(),
                     [](TComponent* a, TComponent* b) { return a->FSerial < b->FSerial; });
    for (TComponent* c : FLoading)
        FTracker->Watch(c);
    TComponent* root = FRoot;
    root->Loaded();
    for (size_t i = 0; i < FLoading.size(); ++i)
        if (TComponent* c = FLoading[i])
            c->Loaded();
    FLoading.clear();

    // 4. Whatever was deferred while loading (the control layer's alignment).
    if (FRoot && AfterLoadHook)
        AfterLoadHook(FRoot);
}

// ---------------------------------------------------------------------------------------------------------
// Deferred free

void TComponent::ReleaseLater()
{
    auto& pending = PendingReleases();
    {
        std::lock_guard<std::mutex> lock(pending.Lock);
        if (!pending.Items.emplace(this, FSerial).second)
            return; // already asked for
    }
    TComponent* self = this;
    uint64_t serial = FSerial;
    Dispatcher().Post([self, serial] {
        auto& p = PendingReleases();
        {
            std::lock_guard<std::mutex> lock(p.Lock);
            auto it = p.Items.find(self);
            if (it == p.Items.end() || it->second != serial)
                return; // freed some other way meanwhile
            p.Items.erase(it);
        }
        self->Free();
    });
}
