// Classes: the persistent object model (TPersistent, TComponent with ownership, names, free notification
// and the loading scope), binary properties, collections, pointer lists and string lists.
#pragma once

#include "Method.h"
#include "Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TStream;
class TComponent;
class TStrings;

// ---------------------------------------------------------------------------------------------------------
// Binary properties

using TStreamProc = std::function<void(TStream& Stream)>;

// What DefineProperties talks to: a reader or writer that looks for one named property.
class TFiler {
public:
    virtual ~TFiler() = default;
    // ReadData receives the stored bytes; WriteData writes them; HasData says whether there is anything
    // to store.
    virtual void DefineBinaryProperty(std::string_view Name, TStreamProc ReadData, TStreamProc WriteData,
                                      bool HasData) = 0;
};

// ---------------------------------------------------------------------------------------------------------
// TPersistent

class TPersistent : public TObject {
    DECLARE_CLASS(TPersistent, TObject)
public:
    // Copies Source into this object. The base asks Source->AssignTo(this); classes that know the source
    // override and fall back to the base for the rest.
    virtual void Assign(TPersistent* Source);
    virtual TPersistent* GetOwner();
    // "Owner path.ClassName" in the base; components answer their Name.
    virtual std::string GetNamePath();

protected:
    // The base raises EConvertError "Cannot assign a <this class> to a <Dest class>".
    virtual void AssignTo(TPersistent* Dest);
    virtual void DefineProperties(TFiler& Filer);
    // Raises EConvertError "Cannot assign a <Source class or nil> to a <this class>".
    [[noreturn]] void AssignError(TPersistent* Source);

    friend class TPropertyLoader;
};

// ---------------------------------------------------------------------------------------------------------
// TComponent

enum TOperation { opInsert, opRemove };

enum : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4, // never set at run time
    csAncestor = 1u << 5,
    csUpdating = 1u << 6,
    csFixups = 1u << 7,
    csFreeNotification = 1u << 8,
    csInline = 1u << 9,
    csDesignInstance = 1u << 10,
};
using TComponentState = uint32_t;

enum : uint32_t {
    csInheritable = 1u << 0,
    csCheckPropAvail = 1u << 1,
    csSubComponent = 1u << 2,
    csTransient = 1u << 3,
};
using TComponentStyle = uint32_t;

// A weak view of a component's life, for code that calls out (a handler, a message loop) and must not touch
// the component afterwards if it went away meanwhile: Alive() turns false once the component's Free() has
// begun. Cheap to make and copy (one shared reference, no allocation); may be copied on any thread, read on
// the thread that frees the component.
class TComponentToken {
public:
    TComponentToken() = default;
    explicit TComponentToken(const TComponent* AComponent);
    bool Alive() const { return FLife && FLife->Alive; }

    struct TLife {
        bool Alive = true;
    };

private:
    std::shared_ptr<const TLife> FLife;
};

// A component is always created with new and ended with Free() (or ReleaseLater()); Free() runs the
// ordered tear-down: csDestroying on the whole owned tree, free notifications, leaving the owner, and
// only then the destructors, in which the owned components are freed last created first.
class TComponent : public TPersistent {
    DECLARE_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    // The component's life, as a token that outlives it (see TComponentToken).
    TComponentToken Token() const { return TComponentToken(this); }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // Owned components in creation order; EListError for an index outside 0..ComponentCount-1.
    TComponent* Components(int Index) const;
    // Position in the owner's Components, -1 without owner.
    int ComponentIndex() const;
    // First owned component with this name, ASCII case ignored; null for none or for "".
    TComponent* FindComponent(std::string_view AName) const;
    // Takes AComponent over (from its previous owner, if any) and tells every owned component.
    void InsertComponent(TComponent* AComponent);
    // Tells this component and every owned one (Notification opRemove), then lets AComponent go.
    void RemoveComponent(TComponent* AComponent);

    const std::string& Name() const { return FName; }
    // "" or an identifier, unique among the owner's components regardless of case (EComponentError).
    virtual void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    TComponentState ComponentState() const { return FComponentState; }
    TComponentStyle ComponentStyle() const { return FComponentStyle; }

    // Links this component and AComponent both ways: each receives Notification(other, opRemove) when
    // the other is freed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Frees the component from the dispatcher queue, after the current message. The caller touches
    // nothing of the component afterwards; asking twice frees once.
    void ReleaseLater();

    // Called when a component is inserted into or removed from this component's owner family, or when a
    // free-notification partner is freed. The base drops the free-notification link on opRemove and
    // passes the call to every owned component, last first.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    TPersistent* GetOwner() override { return FOwner; }
    std::string GetNamePath() override { return FName; }

protected:
    // End of loading: clears csLoading. Overrides call the base first.
    virtual void Loaded();
    // Whether Notification can act on an opInsert: true unless a constructor says otherwise. A class whose
    // Notification acts on opRemove only (as those of controls and menus do) clears it in its constructor;
    // an insert into its owner's family is then passed on to its owned components without calling its
    // Notification. A class below such a one whose Notification acts on inserts sets it again.
    void SetInsertNoticesMatter(bool Value);
    // Sets csDestroying on this component and, recursively, on every owned one.
    void Destroying();
    void BeforeDestruction() override;
    virtual void ValidateRename(TComponent* AComponent, std::string_view CurName, std::string_view NewName);
    void SetComponentStyle(TComponentStyle Value) { FComponentStyle = Value; }
    void IncludeState(TComponentState Flags) { FComponentState |= Flags; }
    void ExcludeState(TComponentState Flags) { FComponentState &= ~Flags; }

private:
    friend class TLoadingScope;
    friend class TComponentToken;
    // Shared with every token; cleared when Free() begins.
    std::shared_ptr<TComponentToken::TLife> FLife = std::make_shared<TComponentToken::TLife>();
    // Owned components by name, kept by owners with many components (see InsertComponent).
    struct TNameIndex;
    void FreeOwnedComponents();
    // Notification's passing on to the owned components.
    void PassNotification(TComponent* AComponent, TOperation Operation);
    void UnlinkAllFreeNotifications();
    // Takes AComponent out of FComponents and the name index.
    void DropComponent(TComponent* AComponent);
    void IndexName(TComponent* AComponent);
    void UnindexName(TComponent* AComponent);
    // Gives the index up for good: FindComponent scans FComponents from then on.
    void DropNameIndex();

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    TComponentState FComponentState = 0;
    TComponentStyle FComponentStyle = csInheritable;
    uint64_t FSerial; // creation order across all components
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies; // in linking order
    std::unique_ptr<TNameIndex> FNameIndex;
    bool FNameIndexDropped = false;
    // False while TComponent's constructor runs: Notification is then the base's, which has nothing to
    // pass an insert on to.
    bool FInsertNoticesMatter = false;
    // How many components below this one (owned, at any depth) have FInsertNoticesMatter set: an insert
    // is passed on only where this is not 0.
    int FInsertListeners = 0;
    int InsertWeight() const { return FInsertListeners + (FInsertNoticesMatter ? 1 : 0); }
    // Adds Delta to the count of this component and of all its owners.
    void AddInsertListeners(int Delta);
};

// Sets a reference Owner keeps to a component it does not own (an image list, a menu, a focus control):
// the component referenced before no longer tells Owner when it goes away, the new one does (Owner's
// Notification then clears Field). Others are Owner's other fields of the kind: while one of them still
// holds the component referenced before, it goes on telling Owner, so that field is cleared in its turn.
template <class F, class V, class... O>
void SetReference(TComponent* Owner, F*& Field, V* Value, O* const&... Others)
{
    if (Field && Field != Value && ((static_cast<TComponent*>(Field) != static_cast<TComponent*>(Others)) && ...))
        Field->RemoveFreeNotification(Owner);
    Field = Value;
    if (Value)
        Value->FreeNotification(Owner);
}

// ---------------------------------------------------------------------------------------------------------
// Binary properties of components

class TPropertyLoader {
public:
    // Hands a TMemoryStream over Bytes to the reader that Component's DefineProperties registers under
    // Name (ASCII case ignored). Only while Component is loading. Returns false when there is no such
    // property or the component is not loading; the reader's exceptions pass through.
    static bool LoadBinary(TComponent* Component, std::string_view Name, std::span<const uint8_t> Bytes);
    // What the writer registered under Name writes; empty when the property has no data or is unknown.
    static std::vector<uint8_t> SaveBinary(TComponent* Component, std::string_view Name);
};

// ---------------------------------------------------------------------------------------------------------
// The loading scope

// Looks a root component up by name for references across roots ("Form2.Button1"). The control layer
// registers one that searches the screen's forms.
using TFindGlobalComponent = TComponent* (*)(std::string_view Name);
void RegisterFindGlobalComponent(TFindGlobalComponent Proc);
void UnregisterFindGlobalComponent(TFindGlobalComponent Proc);
TComponent* FindGlobalComponent(std::string_view Name);

class TScopeTracker;

// Builds a component tree the way a streamed form is read: the root and every component created with an
// owner in the tree are csLoading | csReading until End(), which resolves the recorded references, calls
// Loaded on the root and then on every loaded component in creation order, and runs the after-load hook
// (the control layer's deferred alignment).
class TLoadingScope {
public:
    explicit TLoadingScope(TComponent* Root);
    // A scope left without End() (an exception while building) clears the loading state without
    // calling Loaded.
    ~TLoadingScope();
    TLoadingScope(const TLoadingScope&) = delete;
    TLoadingScope& operator=(const TLoadingScope&) = delete;

    // Records a reference from Component to the component named TargetName ("Name" in Component's owner
    // family, or "Root.Name" across roots), set through Setter at End(). A name that does not resolve
    // leaves the property unset.
    void Ref(TComponent* Component, std::function<void(TComponent*)> Setter, std::string TargetName);
    // Setter may be a member of Component's class or of one of its bases.
    template <class C, class B, class T>
    requires std::is_base_of_v<B, C>
    void Ref(C* Component, void (B::*Setter)(T*), std::string TargetName)
    {
        Ref(
            Component,
            [Component, Setter](TComponent* Target) {
                if (T* t = dynamic_cast<T*>(Target))
                    (Component->*Setter)(t);
            },
            std::move(TargetName));
    }
    // Delivers a binary property (TPropertyLoader::LoadBinary).
    bool Binary(TComponent* Component, std::string_view Name, std::span<const uint8_t> Bytes);
    void End();

    using TAfterLoadHook = void (*)(TComponent* Root);
    static void SetAfterLoadHook(TAfterLoadHook Hook);

private:
    friend class TScopeTracker;
    struct TRef {
        TComponent* Component;
        std::function<void(TComponent*)> Setter;
        std::string TargetName;
    };
    void Forget(TComponent* C);
    void LoadedTree(std::vector<TComponent*>& Out, TComponent* C);
    TComponent* Resolve(TComponent* Component, std::string_view TargetName);

    TComponent* FRoot;
    TScopeTracker* FTracker;
    std::vector<TRef> FRefs;
    std::vector<TComponent*> FLoading; // filled by End(); entries become null when freed meanwhile
    bool FEnded = false;
};

// Runs AWork inside AList's BeginUpdate/EndUpdate (a collection or string list): the update ends also
// when AWork throws, and the exception goes on.
template <class TList, class TWork>
void WithinUpdate(TList* AList, TWork&& AWork)
{
    AList->BeginUpdate();
    try {
        AWork();
    } catch (...) {
        AList->EndUpdate();
        throw;
    }
    AList->EndUpdate();
}

// ---------------------------------------------------------------------------------------------------------
// Collections

class TCollection;

// Items are created by their collection's item factory and join it in their constructor.
class TCollectionItem : public TPersistent {
    DECLARE_CLASS(TCollectionItem, TPersistent)
public:
    explicit TCollectionItem(TCollection* Collection);
    // Leaves the collection, which then reports the change.
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item into another collection (or out of any, for null).
    virtual void SetCollection(TCollection* Value);
    int ID() const { return FID; }
    int Index() const;
    // Moves the item to position Value (EListError outside 0..Count-1); reports the change.
    virtual void SetIndex(int Value);
    virtual std::string DisplayName() const;
    virtual void SetDisplayName(const std::string& Value);

    TPersistent* GetOwner() override;
    std::string GetNamePath() override;

protected:
    // AllItems: the whole collection changed; otherwise only this item (Update(this)).
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

using TCollectionItemClass = TCollectionItem* (*)(TCollection* Collection);

// The item factory of a collection of T (T derives from TCollectionItem and takes the collection).
template <class T>
TCollectionItemClass CollectionItemClass()
{
    return [](TCollection* Collection) -> TCollectionItem* { return new T(Collection); };
}

class TCollection : public TPersistent {
    DECLARE_CLASS(TCollection, TPersistent)
public:
    explicit TCollection(TCollectionItemClass ItemClass, TPersistent* Owner = nullptr);
    ~TCollection() override;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    TCollectionItem* Add();
    // A new item at Index (0..Count; EListError otherwise).
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TCollectionItem* Items(int Index) const;
    TCollectionItem* FindItemID(int ID) const;
    TCollectionItemClass ItemClass() const { return FItemClass; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override { return FOwner; }
    // "OwnerPath.PropName" when the owner has a path and PropName is set, else the class name.
    std::string GetNamePath() override;
    const std::string& PropName() const { return FPropName; }
    void SetPropName(const std::string& Value) { FPropName = Value; }

protected:
    // The whole collection (Item null) or one item changed. Empty in the base.
    virtual void Update(TCollectionItem* Item);
    // Update(nullptr) unless updating.
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);

    TCollectionItemClass FItemClass;
    TPersistent* FOwner;
    std::vector<TCollectionItem*> FItems;
    std::string FPropName;
    int FNextID = 0;
    int FUpdateCount = 0;
};

// ---------------------------------------------------------------------------------------------------------
// TList and TObjectList<T>

enum TListNotification { lnAdded, lnExtracted, lnDeleted };
using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

// A list of pointers. Every index outside 0..Count-1 raises EListError "List index out of bounds (%d)".
class TList : public TObject {
    DECLARE_CLASS(TList, TObject)
public:
    TList() = default;
    ~TList() override;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* Item);
    void Insert(int Index, void* Item); // Index 0..Count
    void Delete(int Index);
    // Deletes the first occurrence; returns its old index or -1.
    int Remove(void* Item);
    // Takes the first occurrence out without deleting it (no ownership action); returns it or null.
    void* Extract(void* Item);
    int IndexOf(void* Item) const;
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    virtual void Clear();
    void* First() const;
    void* Last() const;
    // Removes every null entry.
    void Pack();
    // Stable; Compare returns < 0, 0, > 0.
    void Sort(const TListSortCompare& Compare);

    int Count() const { return static_cast<int>(FItems.size()); }
    // Shrinking deletes the entries past the new count; growing appends nulls.
    void SetCount(int NewCount);
    int Capacity() const { return FCapacity; }
    // EListError "List capacity out of bounds (%d)" below Count.
    void SetCapacity(int NewCapacity);
    void* Items(int Index) const;
    void SetItems(int Index, void* Item);

protected:
    virtual void Notify(void* Ptr, TListNotification Action);

private:
    void CheckIndex(int Index) const;
    void Grow();

    std::vector<void*> FItems;
    int FCapacity = 0;
};

// A list of T*; with OwnsObjects (the default) deleted entries are freed.
template <class T>
class TObjectList : public TList {
    DECLARE_CLASS(TObjectList, TList)
public:
    explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
    ~TObjectList() override { Clear(); }

    int Add(T* Item) { return TList::Add(Item); }
    void Insert(int Index, T* Item) { TList::Insert(Index, Item); }
    int Remove(T* Item) { return TList::Remove(Item); }
    T* Extract(T* Item) { return static_cast<T*>(TList::Extract(Item)); }
    int IndexOf(T* Item) const { return TList::IndexOf(Item); }
    T* First() const { return static_cast<T*>(TList::First()); }
    T* Last() const { return static_cast<T*>(TList::Last()); }
    T* Items(int Index) const { return static_cast<T*>(TList::Items(Index)); }
    void SetItems(int Index, T* Item) { TList::SetItems(Index, Item); }
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

protected:
    void Notify(void* Ptr, TListNotification Action) override
    {
        if (FOwnsObjects && Action == lnDeleted) {
            T* obj = static_cast<T*>(Ptr);
            if constexpr (std::is_base_of_v<TObject, T>)
                TObject::Free(obj);
            else
                delete obj;
        }
        TList::Notify(Ptr, Action);
    }

private:
    bool FOwnsObjects;
};

// ---------------------------------------------------------------------------------------------------------
// TStrings and TStringList

// A list of text lines with an object each. Lines of the name=value form are read with Names/Values.
class TStrings : public TPersistent {
    DECLARE_CLASS(TStrings, TPersistent)
public:
    ~TStrings() override = default;

    int Count() const { return GetCount(); }
    std::string Strings(int Index) const { return Get(Index); }
    void SetStrings(int Index, const std::string& S) { Put(Index, S); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual void Insert(int Index, const std::string& S) = 0;
    void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);
    virtual int IndexOf(std::string_view S) const;
    int IndexOfName(std::string_view Name) const;
    int IndexOfObject(TObject* AObject) const;
    void AddStrings(TStrings* Strings);

    // The text before the first "=" ("" for a line without one).
    std::string Names(int Index) const;
    // The text after "=" of the first line named Name; "" when there is none.
    std::string Values(std::string_view Name) const;
    // Replaces or adds the line "Name=Value"; an empty Value deletes the line.
    void SetValues(std::string_view Name, const std::string& Value);
    std::string ValueFromIndex(int Index) const;
    void SetValueFromIndex(int Index, const std::string& Value);

    void BeginUpdate();
    void EndUpdate();

    // Every line followed by LineBreak.
    std::string Text() const { return GetTextStr(); }
    // Lines end at CR LF, at a lone CR and at a lone LF; a last line without a break is kept.
    void SetText(std::string_view Value) { SetTextStr(Value); }
    const std::string& LineBreak() const { return FLineBreak; }
    void SetLineBreak(const std::string& Value) { FLineBreak = Value; }

    // Loading skips a UTF-8 byte-order mark; saving writes UTF-8 without one.
    virtual void LoadFromStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    virtual void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);

    void Assign(TPersistent* Source) override;

protected:
    virtual std::string Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual void Put(int Index, const std::string& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual std::string GetTextStr() const;
    virtual void SetTextStr(std::string_view Value);
    // Called with true when the first BeginUpdate starts an update and with false at the last EndUpdate.
    virtual void SetUpdateState(bool Updating);
    // < 0, 0, > 0; CompareText in the base.
    virtual int CompareStrings(std::string_view S1, std::string_view S2) const;
    int UpdateCount() const { return FUpdateCount; }

private:
    std::string FLineBreak = "\r\n";
    int FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
    DECLARE_CLASS(TStringList, TStrings)
public:
    explicit TStringList(bool AOwnsObjects = false) : FOwnsObjects(AOwnsObjects) {}
    ~TStringList() override;

    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    // "Operation not allowed on sorted list" on a sorted list.
    void Insert(int Index, const std::string& S) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(std::string_view S) const override;

    // Binary search on a sorted list: true when found, Index at the first match or at the insertion point.
    bool Find(std::string_view S, int& Index) const;
    virtual void Sort();
    // Stable sort by Compare over the current indexes.
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

    // Fired before and after each change; inside BeginUpdate/EndUpdate once before the first change
    // and once at the last EndUpdate when something changed.
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(FList.size()); }
    TObject* GetObject(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    int CompareStrings(std::string_view S1, std::string_view S2) const override;
    virtual void Changing();
    virtual void Changed();

private:
    struct TItem {
        std::string Str;
        TObject* Obj = nullptr;
    };
    void CheckIndex(int Index) const;
    void InsertItem(int Index, const std::string& S, TObject* AObject);

    std::vector<TItem> FList;
    bool FSorted = false;
    bool FCaseSensitive = false;
    bool FOwnsObjects;
    TDuplicates FDuplicates = dupIgnore;
    bool FChangingSent = false; // inside an update: OnChanging already fired
    bool FChangedPending = false; // inside an update: something changed
};
