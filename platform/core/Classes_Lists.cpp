// TCollection, TList, TStrings and TStringList.
#include "Classes.h"

#include "Exceptions.h"
#include "ScopeExit.h"
#include "Streams.h"
#include "SysUtils.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The Assign of a list of class T: from another T, Self is cleared and Copy(source) fills it, inside one
// update; from the list itself nothing happens; any other source goes to the base Assign.
template <class T, class F>
void AssignList(T* Self, TPersistent* Source, F&& Copy)
{
    // A null Source also fails this cast, so null goes to the base Assign together with objects of
    // other classes.
    auto* source = dynamic_cast<T*>(Source);
    if (!source) {
        // The qualified name calls the base version directly. A plain Assign call could come back
        // to the override that is running now.
        Self->TPersistent::Assign(Source);
        return;
    }
    // Without this test Clear would empty the source before Copy had read it.
    if (source == Self)
        return;
    WithinUpdate(Self, [&] {
        Self->Clear();
        Copy(source);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection)
{
    SetCollection(Collection);
}

// The item takes itself out of its collection, so freeing an item is enough to delete it.
// TCollection::Delete and TCollection::Clear both rely on this.
TCollectionItem::~TCollectionItem()
{
    SetCollection(nullptr);
}

// Leaves the old collection before joining the new one, because RemoveItem sets FCollection to
// null and InsertItem then sets it again. An item that moves over lands at the end of the new
// collection with a new ID.
void TCollectionItem::SetCollection(TCollection* Value)
{
    if (FCollection == Value)
        return;
    if (FCollection)
        FCollection->RemoveItem(this);
    if (Value)
        Value->InsertItem(this);
}

// Searches the collection on each call, so the cost grows with the number of items. The result is
// -1 for an item without a collection.
int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    auto& items = FCollection->FItems;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

// Value is the final position among the present items, so Count itself is out of range. With A B C
// D, moving A to 2 first erases it, giving B C D, and then inserts it at 2, giving B C A D. An
// item without a collection is left alone.
void TCollectionItem::SetIndex(int Value)
{
    int cur = Index();
    if (cur < 0 || cur == Value)
        return;
    auto& items = FCollection->FItems;
    if (Value < 0 || Value >= static_cast<int>(items.size()))
        throw EListError::IndexOutOfBounds(Value);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + Value, this);
    // The items between the two positions have shifted too, so the report covers all of them.
    Changed(true);
}

std::string TCollectionItem::DisplayName() const
{
    return ClassName();
}

// The text is ignored here and only a change of this one item is reported.
void TCollectionItem::SetDisplayName(const std::string&)
{
    Changed(false);
}

// Inside an update the report is dropped, not stored. The EndUpdate that closes the update makes
// one report for the whole collection instead.
void TCollectionItem::Changed(bool AllItems)
{
    if (FCollection && FCollection->FUpdateCount == 0)
        FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner()
{
    return FCollection;
}

std::string TCollectionItem::GetNamePath()
{
    if (!FCollection)
        return ClassName();
    return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

// ---------------------------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass ItemClass, TPersistent* Owner) : FItemClass(ItemClass), FOwner(Owner)
{
}

TCollection::~TCollection()
{
    // No change reports while the collection itself goes.
    FUpdateCount = 1;
    // Clear raises the count from 1 to 2 and back to 1, so it doesn't reach zero and Update isn't
    // called.
    Clear();
}

// The ID comes from a counter that goes up with each join. Unlike Index, it stays the same when
// the item is moved within the collection.
void TCollection::InsertItem(TCollectionItem* Item)
{
    FItems.push_back(Item);
    Item->FCollection = this;
    Item->FID = FNextID++;
    Changed();
}

// Only unlinks the item and doesn't free it; the caller still holds a live object.
void TCollection::RemoveItem(TCollectionItem* Item)
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end())
        FItems.erase(it);
    Item->FCollection = nullptr;
    Changed();
}

TCollectionItem* TCollection::Add()
{
    // The item joins in its constructor; the change is reported once it is fully built.
    TCollectionItem* item;
    {
        ++FUpdateCount;
        // The guard lowers the count even if the item's constructor throws. It doesn't call
        // EndUpdate, since that would report the change here, before the block is left.
        TScopeExit built([this] { --FUpdateCount; });
        item = FItemClass(this);
    }
    Changed();
    return item;
}

// Appends the item and then moves it into place: with three items, Insert(1) adds at 3 and moves
// to 1. The range is checked first, so a bad Index creates nothing. Outside an update such a call
// reports twice, once from Add and once from SetIndex.
TCollectionItem* TCollection::Insert(int Index)
{
    if (Index < 0 || Index > Count())
        throw EListError::IndexOutOfBounds(Index);
    TCollectionItem* item = Add();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index)
{
    // No erase is needed here, because the item's destructor removes it from FItems.
    TObject::Free(Items(Index));
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each freed item removes itself from FItems, which is what ends this loop. Going from the
    // back leaves nothing to shift on erase.
    while (!FItems.empty())
        TObject::Free(FItems.back());
    EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
    return FItems[static_cast<size_t>(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const
{
    for (TCollectionItem* item : FItems)
        if (item->FID == ID)
            return item;
    return nullptr;
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

// Only the call that brings the count to zero reports, and it does so even if nothing was changed.
// A surplus call at zero is ignored.
void TCollection::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

// Hook for derived collections. A null argument means any item may have changed, otherwise only
// the given one has.
void TCollection::Update(TCollectionItem*)
{
}

void TCollection::Assign(TPersistent* Source)
{
    AssignList(this, Source, [this](TCollection* source) {
        // New items are made with this collection's own FItemClass and then copy the content of
        // the source items, which stay where they are.
        for (TCollectionItem* item : source->FItems)
            Add()->Assign(item);
    });
}

// Gives the owner's path, a dot and FPropName if all of them are known, else just the class name.
// An item appends its index to this, as in "Owner.Prop[2]".
std::string TCollection::GetNamePath()
{
    std::string result = ClassName();
    if (!FOwner || FPropName.empty())
        return result;
    std::string ownerPath = FOwner->GetNamePath();
    return ownerPath.empty() ? result : ownerPath + "." + FPropName;
}

// ---------------------------------------------------------------------------------------------------------
// TList

namespace {
// Also keeps the sum in Grow within int: 134217727 plus a quarter of it is 167772158.
constexpr int MaxListSize = 0x7FFFFFF;
}

TList::~TList()
{
    // The derived part is already gone here, so Notify reaches only TList's empty version. A
    // derived class that needs lnDeleted for the remaining items has to call Clear in its own
    // destructor.
    Clear();
}

void TList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError::IndexOutOfBounds(Index);
}

// Makes room for one more item and does nothing while there is some. From zero the capacity goes
// 4, 8, 12, 28, 44, 60, 76, and then by a quarter each time, to 95 and on.
void TList::Grow()
{
    if (Count() < FCapacity)
        return;
    int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
}

// Null is a valid entry, but it is stored without a notification.
int TList::Add(void* Item)
{
    Grow();
    FItems.push_back(Item);
    if (Item)
        Notify(Item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item)
{
    if (Index < 0 || Index > Count())
        throw EListError::IndexOutOfBounds(Index);
    Grow();
    FItems.insert(FItems.begin() + Index, Item);
    if (Item)
        Notify(Item, lnAdded);
}

// The item is out of the list before Notify runs, so an override may free it without leaving a
// dead pointer in the list.
void TList::Delete(int Index)
{
    CheckIndex(Index);
    void* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    if (item)
        Notify(item, lnDeleted);
}

// Removes just the first match and returns the index it had, or -1 if there was none.
int TList::Remove(void* Item)
{
    int index = IndexOf(Item);
    if (index >= 0)
        Delete(index);
    return index;
}

// Works like Remove but notifies lnExtracted in place of lnDeleted, so an override that frees on
// lnDeleted leaves the item to the caller.
void* TList::Extract(void* Item)
{
    int index = IndexOf(Item);
    if (index < 0)
        return nullptr;
    void* result = FItems[static_cast<size_t>(index)];
    FItems.erase(FItems.begin() + index);
    Notify(result, lnExtracted);
    return result;
}

int TList::IndexOf(void* Item) const
{
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

// NewIndex is the position after the move. Nothing joins or leaves the list, so there is no
// notification.
void TList::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    void* item = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Clear()
{
    // The count has to go first: SetCapacity throws for a capacity below Count.
    SetCount(0);
    SetCapacity(0);
}

void* TList::First() const
{
    return Items(0);
}

// On an empty list this asks for index -1, which Items rejects with an exception.
void* TList::Last() const
{
    return Items(Count() - 1);
}

// Closes the gaps left by null entries and keeps the order of the rest. The capacity stays as it
// is.
void TList::Pack()
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), nullptr), FItems.end());
}

void TList::Sort(const TListSortCompare& Compare)
{
    // A stable merge sort stays within bounds even for a comparator that is not a strict order.
    std::stable_sort(FItems.begin(), FItems.end(), [&](void* a, void* b) { return Compare(a, b) < 0; });
}

// Growing fills the new places with null and notifies nobody. Shrinking goes through Delete from
// the end, so each non-null item gets its lnDeleted and no other item has to shift.
void TList::SetCount(int NewCount)
{
    if (NewCount < 0 || NewCount > MaxListSize)
        throw EListError("List count out of bounds (" + IntToStr(NewCount) + ")");
    if (NewCount > FCapacity)
        SetCapacity(NewCount);
    if (NewCount > Count())
        FItems.resize(static_cast<size_t>(NewCount), nullptr);
    else
        for (int i = Count() - 1; i >= NewCount; --i)
            Delete(i);
}

// FCapacity is the list's own figure and may be below what the vector really holds. Lowering it to
// a value above zero changes only that figure; zero also asks the vector to give its memory back.
void TList::SetCapacity(int NewCapacity)
{
    if (NewCapacity < Count() || NewCapacity > MaxListSize)
        throw EListError::CapacityOutOfBounds(NewCapacity);
    if (NewCapacity > static_cast<int>(FItems.capacity()))
        FItems.reserve(static_cast<size_t>(NewCapacity));
    else if (NewCapacity == 0)
        FItems.shrink_to_fit();
    FCapacity = NewCapacity;
}

void* TList::Items(int Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)];
}

void TList::SetItems(int Index, void* Item)
{
    CheckIndex(Index);
    void* old = FItems[static_cast<size_t>(Index)];
    // Without this test an override that frees on lnDeleted would destroy an item that is still in
    // the list.
    if (old == Item)
        return;
    FItems[static_cast<size_t>(Index)] = Item;
    if (old)
        Notify(old, lnDeleted);
    if (Item)
        Notify(Item, lnAdded);
}

void TList::Notify(void*, TListNotification)
{
}

// ---------------------------------------------------------------------------------------------------------
// TStrings

int TStrings::Add(const std::string& S)
{
    int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    int index = Add(S);
    // Uses the index Add returned instead of assuming the end, since an override of Add may place
    // the line elsewhere.
    PutObject(index, AObject);
    return index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Exchange(int Index1, int Index2)
{
    WithinUpdate(this, [&] {
        // Get returns a copy, so the first line's text survives being overwritten below.
        std::string s = Get(Index1);
        TObject* o = GetObject(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, s);
        PutObject(Index2, o);
    });
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    WithinUpdate(this, [&] {
        std::string s = Get(CurIndex);
        TObject* o = GetObject(CurIndex);
        // Get is called only for the exception it throws on a bad index, as TStringList::Get does.
        // After the Delete below it would be too late, as the line would already be gone.
        if (NewIndex < 0 || NewIndex >= GetCount()) // check before anything moves
            Get(NewIndex);
        Delete(CurIndex);
        InsertObject(NewIndex, s, o);
    });
}

int TStrings::IndexOf(std::string_view S) const
{
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

// The name is what stands before the first '=', so "a=b=c" has the name "a" and the value "b=c".
// Lines without '=' don't match any name.
int TStrings::IndexOfName(std::string_view Name) const
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        std::string s = Get(i);
        size_t p = s.find('=');
        if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), Name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const
{
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

void TStrings::AddStrings(TStrings* Strings)
{
    if (!Strings)
        return;
    WithinUpdate(this, [&] {
        // The count is read once before the loop, so it ends even if Strings is this same list.
        for (int i = 0, n = Strings->GetCount(); i < n; ++i)
            AddObject(Strings->Get(i), Strings->GetObject(i));
    });
}

std::string TStrings::Names(int Index) const
{
    std::string s = Get(Index);
    size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// An unknown name and a line with nothing after '=' both give an empty string. Use IndexOfName to
// tell them apart.
std::string TStrings::Values(std::string_view Name) const
{
    int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty Value removes the line. Otherwise the first line with that name is replaced as a whole,
// or a new one is added.
void TStrings::SetValues(std::string_view Name, const std::string& Value)
{
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        std::string line = std::string(Name) + "=" + Value;
        if (i < 0)
            Add(line);
        else
            Put(i, line);
    } else if (i >= 0) {
        Delete(i);
    }
}

std::string TStrings::ValueFromIndex(int Index) const
{
    std::string s = Get(Index);
    size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// A negative Index adds a new line, which has no name yet: -1 with "x" gives "=x". An empty Value
// deletes the line at Index.
void TStrings::SetValueFromIndex(int Index, const std::string& Value)
{
    if (!Value.empty()) {
        if (Index < 0)
            Index = Add("");
        Put(Index, Names(Index) + "=" + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

// Updates nest, and only the outermost pair reaches SetUpdateState.
void TStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate()
{
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool)
{
}

// A line break follows every line, including the last one: "a" and "b" with a line break of LF
// give "a", LF, "b", LF.
std::string TStrings::GetTextStr() const
{
    std::string result;
    for (int i = 0, n = GetCount(); i < n; ++i) {
        result += Get(i);
        result += FLineBreak;
    }
    return result;
}

// Splits at CR LF, lone CR or lone LF. A break at the very end adds no empty line, so text from
// GetTextStr gives the same lines again, while two breaks in a row give an empty line between
// them. Value must not point into this list's own strings, because Clear runs before it is read.
void TStrings::SetTextStr(std::string_view Value)
{
    WithinUpdate(this, [&] {
        Clear();
        size_t start = 0;
        const size_t n = Value.size();
        while (start < n) {
            size_t end = start;
            while (end < n && Value[end] != '\r' && Value[end] != '\n')
                ++end;
            Add(std::string(Value.substr(start, end - start)));
            if (end < n && Value[end] == '\r' && end + 1 < n && Value[end + 1] == '\n')
                end += 2; // CR LF
            else if (end < n)
                end += 1; // lone CR or lone LF
            start = end;
        }
    });
}

void TStrings::LoadFromStream(TStream* Stream)
{
    // Read to the end rather than trusting Size: not every stream knows its size.
    std::string text;
    char buf[64 * 1024];
    for (;;) {
        int64_t n = Stream->Read(buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    std::string_view view(text);
    // A UTF-8 byte order mark would otherwise end up in the first line. For a text under three
    // bytes substr just returns what there is.
    if (view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3);
    // The list is touched only now, after the whole stream is read, so an exception while reading
    // leaves the old lines in place.
    SetTextStr(view);
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream)
{
    std::string text = GetTextStr();
    Stream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TStrings::SaveToFile(const std::string& FileName)
{
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

// The object pointers are copied along with the lines, so both lists then refer to the same
// objects.
void TStrings::Assign(TPersistent* Source)
{
    AssignList(this, Source, [this](TStrings* source) {
        FLineBreak = source->FLineBreak;
        AddStrings(source);
    });
}

TObject* TStrings::GetObject(int) const
{
    return nullptr;
}

void TStrings::Put(int Index, const std::string& S)
{
    // The object has to be fetched before Delete, which removes it together with the line.
    TObject* o = GetObject(Index);
    WithinUpdate(this, [&] {
        Delete(Index);
        InsertObject(Index, S, o);
    });
}

void TStrings::PutObject(int, TObject*)
{
}

// IndexOf and IndexOfName compare through this method, so an override changes how both of them
// match.
int TStrings::CompareStrings(std::string_view S1, std::string_view S2) const
{
    return CompareText(S1, S2);
}

// ---------------------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList()
{
    // The handlers go first, so nothing that happens while the objects are freed can call them
    // with a half-destroyed list.
    OnChanging = nullptr;
    OnChange = nullptr;
    if (FOwnsObjects)
        for (TItem& item : FList)
            TObject::Free(std::exchange(item.Obj, nullptr));
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        throw EStringListError::IndexOutOfBounds(Index);
}

// Runs before a change is made. Inside an update only the first change sends OnChanging, so three
// Adds in one update give one OnChanging before the first and one OnChange at the end.
void TStringList::Changing()
{
    if (UpdateCount() == 0) {
        OnChanging(this);
    } else if (!FChangingSent) {
        FChangingSent = true;
        OnChanging(this);
    }
}

void TStringList::Changed()
{
    if (UpdateCount() == 0)
        OnChange(this);
    else
        FChangedPending = true;
}

// An update in which nothing changed ends without OnChange. The flags are reset before the handler
// is called, so it starts from a clean state.
void TStringList::SetUpdateState(bool Updating)
{
    if (Updating) {
        FChangingSent = false;
        FChangedPending = false;
    } else if (FChangedPending) {
        FChangingSent = false;
        FChangedPending = false;
        OnChange(this);
    }
}

int TStringList::CompareStrings(std::string_view S1, std::string_view S2) const
{
    return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

std::string TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Str;
}

TObject* TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].Obj;
}

void TStringList::Put(int Index, const std::string& S)
{
    // A new text could break the order that Find depends on. PutObject has no such test, because
    // objects play no part in the order.
    if (FSorted)
        throw EStringListError::SortedListError();
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].Str = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].Obj = AObject;
    Changed();
}

// Index isn't checked here; the callers have to pass one from 0 to GetCount().
void TStringList::InsertItem(int Index, const std::string& S, TObject* AObject)
{
    Changing();
    FList.insert(FList.begin() + Index, TItem{S, AObject});
    Changed();
}

int TStringList::Add(const std::string& S)
{
    return AddObject(S, nullptr);
}

// An unsorted list appends and doesn't look for duplicates. In a sorted one Find sets index to the
// insertion point even when it finds nothing. With dupIgnore the index of the existing entry is
// returned and AObject isn't stored. With dupAccept, adding b to a, b, b, d starts at 1 and steps
// on to 3.
int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int index = GetCount();
    if (FSorted && Find(S, index)) {
        if (FDuplicates == dupIgnore)
            return index;
        if (FDuplicates == dupError)
            throw EStringListError::DuplicateString();
        // dupAccept: after the equal entries, so insertion keeps their order
        while (index < GetCount() && CompareStrings(FList[static_cast<size_t>(index)].Str, S) == 0)
            ++index;
    }
    InsertItem(index, S, AObject);
    return index;
}

void TStringList::Insert(int Index, const std::string& S)
{
    if (FSorted)
        throw EStringListError::SortedListError();
    if (Index < 0 || Index > GetCount())
        throw EStringListError::IndexOutOfBounds(Index);
    InsertItem(Index, S, nullptr);
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    TObject* obj = FList[static_cast<size_t>(Index)].Obj;
    FList.erase(FList.begin() + Index);
    // Freed only after the entry is erased, so the object's destructor sees a list without it.
    if (FOwnsObjects)
        TObject::Free(obj);
    Changed();
}

void TStringList::Clear()
{
    if (FList.empty())
        return;
    Changing();
    std::vector<TItem> old;
    // The entries are moved out first, so the list is already empty while the objects are being
    // freed.
    old.swap(FList);
    if (FOwnsObjects)
        for (TItem& item : old)
            TObject::Free(item.Obj);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

// A sorted list uses binary search, and among equal strings both ways give the first one.
int TStringList::IndexOf(std::string_view S) const
{
    if (!FSorted)
        return TStrings::IndexOf(S);
    int index;
    return Find(S, index) ? index : -1;
}

// Works only while the list is ordered by CompareStrings. Index is set on a miss too, to the place
// where S belongs: for "e" in b, d, f, the middle d is below it, so lo becomes 2, then f isn't, so
// hi becomes 2, giving Index 2 and false.
bool TStringList::Find(std::string_view S, int& Index) const
{
    int lo = 0, hi = GetCount();
    while (lo < hi) { // first position whose string is not below S
        int mid = lo + (hi - lo) / 2;
        if (CompareStrings(FList[static_cast<size_t>(mid)].Str, S) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    Index = lo;
    return lo < GetCount() && CompareStrings(FList[static_cast<size_t>(lo)].Str, S) == 0;
}

void TStringList::Sort()
{
    CustomSort([](TStringList* List, int I1, int I2) {
        return List->CompareStrings(List->FList[static_cast<size_t>(I1)].Str,
                                    List->FList[static_cast<size_t>(I2)].Str);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    if (GetCount() <= 1)
        return;
    Changing();
    // Sort a permutation so Compare sees the list unchanged while it runs.
    std::vector<int> order(FList.size());
    std::iota(order.begin(), order.end(), 0);
    // Afterwards order holds, for each new position, the old index: c, a, b gives 1, 2, 0. Entries
    // that compare equal keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
    std::vector<TItem> sorted;
    sorted.reserve(FList.size());
    // The strings are moved out of FList, so Compare must not run from here on. If it threw
    // earlier, the entries are still as they were.
    for (int i : order)
        sorted.push_back(std::move(FList[static_cast<size_t>(i)]));
    FList = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool Value)
{
    if (FSorted == Value)
        return;
    // Sorting comes before the flag is set, so FSorted isn't true while the order is still wrong.
    // Switching it off leaves the entries where they are.
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (FCaseSensitive == Value)
        return;
    // Has to be set before Sort, which compares by it. Without the new sort, Find would search by
    // one rule in a list ordered by another.
    FCaseSensitive = Value;
    if (FSorted)
        Sort();
}
