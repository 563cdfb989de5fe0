// Collections and their change notifications, pointer and object lists, string lists: sorting,
// duplicates, names and values, text splitting and change events.
#include <gtest/gtest.h>

#include "Classes.h"
#include "Exceptions.h"
#include "Streams.h"

#include <string>
#include <vector>

namespace {

// Tests compare a whole list state in one expectation, as its lines joined by |. The result is
// ambiguous for empties: a list without lines and a list holding one empty line both give "", so a
// test that must tell them apart has to check Count as well.
std::string Joined(const TStrings& S)
{
    std::string r;
    for (int i = 0; i < S.Count(); ++i)
        r += (i ? "|" : "") + S.Strings(i);
    return r;
}

// Runs Fn and turns the expected exception into its text, so that type and message are checked
// together. E is given by the caller and F deduced, hence their order. Classes derived from E are
// caught too, while other exceptions pass through and fail the test. When nothing is thrown, "no
// error" comes back and shows up as a mismatch against the expected message.
template <class E, class F>
std::string ErrorOf(F&& Fn)
{
    try {
        Fn();
    } catch (const E& e) {
        return e.Message();
    }
    return "no error";
}

// ---------------------------------------------------------------------------------------------------------
// Collections

class TTestItem : public TCollectionItem {
    DECLARE_CLASS(TTestItem, TCollectionItem)
public:
    explicit TTestItem(TCollection* Collection) : TCollectionItem(Collection) {}
    int Value = 0;
    // Reports a change of this one item, which reaches the collection's Update with the item set.
    // Writing Value directly, as Assign and some tests do, reports nothing.
    void SetValue(int V)
    {
        Value = V;
        Changed(false);
    }
    // Copies from another TTestItem only; any other source, null included because dynamic_cast
    // then yields null, is left to the base class.
    void Assign(TPersistent* Source) override
    {
        if (auto* item = dynamic_cast<TTestItem*>(Source))
            Value = item->Value;
        else
            TCollectionItem::Assign(Source);
    }
};

class TTestCollection : public TCollection {
    DECLARE_CLASS(TTestCollection, TCollection)
public:
    explicit TTestCollection(TPersistent* Owner = nullptr) : TCollection(CollectionItemClass<TTestItem>(), Owner) {}
    // Update appends one token per notification: "U1 " for a change of the item with ID 1, "U* "
    // for a change of the collection as a whole. Tests clear it before the calls they measure.
    std::string Log;

protected:
    // The loop reads each item through its final type while the notification is running. If the
    // collection reported an addition from the base constructor, before TTestItem was built, these
    // reads would touch an unfinished object.
    void Update(TCollectionItem* Item) override
    {
        // Every item present is fully built when the collection reports a change.
        for (int i = 0; i < Count(); ++i)
            (void)static_cast<TTestItem*>(Items(i))->Value;
        Log += Item ? "U" + std::to_string(Item->ID()) + " " : "U* ";
    }
};

// The cast is unchecked. It holds because the collections here create TTestItem objects only, and
// items move only between such collections.
TTestItem* Item(TCollection& C, int I)
{
    return static_cast<TTestItem*>(C.Items(I));
}

// IDs identify items independently of position, so this string shows both the order and which
// items survived.
std::string Ids(TCollection& C)
{
    std::string r;
    for (int i = 0; i < C.Count(); ++i)
        r += (i ? "," : "") + std::to_string(C.Items(i)->ID());
    return r;
}

} // namespace

TEST(Collection, NotificationSequences)
{
    TTestCollection c;
    // The steps share one collection and run in order, each starting from what the previous one
    // left. Inserting or reordering a step therefore shifts the IDs and positions expected by all
    // the later ones.
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* log;
        const char* ids;
    } steps[] = {
        {"add three", [&] { c.Add(); c.Add(); c.Add(); }, "U* U* U* ", "0,1,2"},
        {"item changed", [&] { Item(c, 1)->SetValue(5); }, "U1 ", "0,1,2"},
        {"delete", [&] { c.Delete(0); }, "U* ", "1,2"},
        {"ids are not reused", [&] { c.Add(); }, "U* ", "1,2,3"},
        {"insert = add + move", [&] { c.Insert(0); }, "U* U* ", "4,1,2,3"},
        {"item index", [&] { c.Items(3)->SetIndex(1); }, "U* ", "4,3,1,2"},
        {"same index: nothing", [&] { c.Items(1)->SetIndex(1); }, "", "4,3,1,2"},
        {"item free", [&] { c.Items(2)->Free(); }, "U* ", "4,3,2"},
        {"nested update, no change", [&] { c.BeginUpdate(); c.BeginUpdate(); c.EndUpdate(); c.EndUpdate(); }, "U* ", "4,3,2"},
        {"changes inside an update",
         [&] {
             // Before this the order is 4,3,2. The new item gets ID 5, giving 4,3,2,5, and
             // deleting index 0 drops ID 4. Three changes, one of them to a single item, end in
             // one report for the whole collection.
             c.BeginUpdate();
             Item(c, 0)->SetValue(1);
             c.Add();
             c.Delete(0);
             c.EndUpdate();
         },
         "U* ", "3,2,5"},
        {"clear", [&] { c.Clear(); }, "U* ", ""},
    };
    for (const Step& s : steps) {
        // Clearing first makes the expected log cover this step alone, including the step that
        // must report nothing.
        c.Log.clear();
        s.run();
        EXPECT_EQ(c.Log, s.log) << s.what;
        EXPECT_EQ(Ids(c), s.ids) << s.what;
    }
}

TEST(Collection, ItemsAssignLookupAndNames)
{
    TComponent* owner = new TComponent(nullptr);
    owner->SetName("Grid");
    TTestCollection a(owner), b;
    a.SetPropName("Columns");
    // The items get IDs 0, 1 and 2 with values 10, 20 and 30. Later checks rely on ID and index
    // being equal here.
    for (int v : {10, 20, 30})
        static_cast<TTestItem*>(a.Add())->Value = v;
    EXPECT_EQ(ErrorOf<EListError>([&] { a.Items(3); }), "List index out of bounds (3)");
    EXPECT_EQ(ErrorOf<EListError>([&] { a.Delete(-1); }), "List index out of bounds (-1)");
    // With three items, insertion accepts 0 to 3, where 3 appends. Because an insert is an add
    // followed by a move, the index has to be refused before the add, or a fourth item would stay
    // behind; the count check below covers that.
    EXPECT_EQ(ErrorOf<EListError>([&] { a.Insert(4); }), "List index out of bounds (4)");
    EXPECT_EQ(a.Count(), 3) << "a refused insert adds nothing";
    // Moving an existing item allows only 0 to 2, so 3 is refused here although it is a valid
    // insert position.
    EXPECT_EQ(ErrorOf<EListError>([&] { a.Items(0)->SetIndex(3); }), "List index out of bounds (3)");

    EXPECT_EQ(a.FindItemID(2), a.Items(2));
    EXPECT_EQ(a.FindItemID(7), nullptr);
    EXPECT_EQ(a.Items(1)->Index(), 1);
    EXPECT_EQ(a.Items(1)->Collection(), &a);
    EXPECT_EQ(a.Items(1)->DisplayName(), "TTestItem");
    EXPECT_EQ(a.GetOwner(), owner);
    EXPECT_EQ(a.Items(1)->GetOwner(), &a);
    // The path is built from the owner's name and the property name, and an item adds its index in
    // brackets. A collection without an owner, like b, falls back to its class name.
    EXPECT_EQ(a.GetNamePath(), "Grid.Columns");
    EXPECT_EQ(a.Items(1)->GetNamePath(), "Grid.Columns[1]");
    EXPECT_EQ(b.GetNamePath(), "TTestCollection");

    // This item takes ID 0 in b and is discarded by the assignment. The copies then get 1, 2 and
    // 3, since IDs go on counting rather than being copied from a or starting over.
    static_cast<TTestItem*>(b.Add())->Value = 99;
    b.Log.clear();
    b.Assign(&a);
    EXPECT_EQ(b.Log, "U* ") << "one report for the whole assignment";
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(Item(b, 2)->Value, 30);
    EXPECT_EQ(Ids(b), "1,2,3");

    // Moving an item to another collection.
    TCollectionItem* moved = a.Items(0);
    // The item object itself changes hands: it is appended at index 3 and gives up its old ID 0
    // for b's next one, 4, so an ID is meaningful only within its collection.
    moved->SetCollection(&b);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(b.Items(3), moved);
    EXPECT_EQ(moved->ID(), 4);

    TStringList list;
    // A string list is no collection, so the assignment falls through to the conversion error.
    EXPECT_THROW(b.Assign(&list), EConvertError);
    owner->Free();
}

// ---------------------------------------------------------------------------------------------------------
// TList and TObjectList

TEST(List, OperationsAndIndexErrors)
{
    // Only the addresses serve as list entries; the integers are never read. v[5] is never added
    // and stands for an absent entry.
    int v[6];
    TList l;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.Add(&v[i]), i);
    // Inserting at Count appends. The null inserted next is an ordinary entry that shifts the
    // others, giving [null, v0, v1, v2, v3, v4], hence index 3 for v2.
    l.Insert(4, &v[4]);
    l.Insert(0, nullptr);
    EXPECT_EQ(l.Count(), 6);
    EXPECT_EQ(l.IndexOf(&v[2]), 3);
    EXPECT_EQ(l.IndexOf(&v[5]), -1);
    // Remove returns the index the entry had, or -1 if absent; Extract returns the pointer itself,
    // or null if absent.
    EXPECT_EQ(l.Remove(&v[0]), 1);
    EXPECT_EQ(l.Remove(&v[0]), -1);
    EXPECT_EQ(l.Extract(&v[1]), &v[1]);
    EXPECT_EQ(l.Extract(&v[1]), nullptr);
    // [null, v2, v3, v4]
    l.Exchange(1, 3);
    // The exchange left [null, v4, v3, v2]; moving index 0 to 3 gives [v4, v3, v2, null].
    l.Move(0, 3);
    EXPECT_EQ(l.First(), &v[4]);
    EXPECT_EQ(l.Last(), nullptr);
    // Pack drops the null entry and keeps the order of the rest, so v2 ends at index 2.
    l.Pack();
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Items(2), &v[2]);
    // Orders by descending address: the result is positive when b lies after a, which puts a
    // later. All pointers come from the same array, which the subtraction requires, and the
    // difference is small enough for int.
    l.Sort([&](void* a, void* b) { return static_cast<int>(static_cast<int*>(b) - static_cast<int*>(a)); });
    EXPECT_EQ(l.Items(0), &v[4]);
    EXPECT_EQ(l.Items(2), &v[2]);
    EXPECT_GE(l.Capacity(), l.Count());

    // The list holds three entries, so 0 to 2 are valid, and 3 as well for an insert. Each message
    // names the offending number itself, for instance 3 for Exchange(0, 3).
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* error;
    } cases[] = {
        {"get past the end", [&] { l.Items(3); }, "List index out of bounds (3)"},
        {"get negative", [&] { l.Items(-1); }, "List index out of bounds (-1)"},
        {"set", [&] { l.SetItems(5, nullptr); }, "List index out of bounds (5)"},
        {"insert past the end", [&] { l.Insert(4, nullptr); }, "List index out of bounds (4)"},
        {"delete", [&] { l.Delete(3); }, "List index out of bounds (3)"},
        {"exchange", [&] { l.Exchange(0, 3); }, "List index out of bounds (3)"},
        {"move", [&] { l.Move(-1, 0); }, "List index out of bounds (-1)"},
        {"capacity below count", [&] { l.SetCapacity(2); }, "List capacity out of bounds (2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf<EListError>(c.run), c.error) << c.what;
    EXPECT_EQ(l.Count(), 3) << "failed calls change nothing";
    l.Clear();
    EXPECT_EQ(ErrorOf<EListError>([&] { l.First(); }), "List index out of bounds (0)");
    // Last asks for index Count - 1, so on an empty list the message names -1, whereas First names
    // 0.
    EXPECT_EQ(ErrorOf<EListError>([&] { l.Last(); }), "List index out of bounds (-1)");
    EXPECT_EQ(l.Capacity(), 0);
}

TEST(List, ObjectListFreesWhatItOwns)
{
    // Static because a local class cannot use automatic variables of the enclosing function. It
    // has to be back at zero after each block for the later counts to hold.
    static int alive = 0;
    struct TCounted : TObject {
        TCounted() { ++alive; }
        ~TCounted() override { --alive; }
    };
    {
        TObjectList<TCounted> owning;
        TCounted* a = new TCounted;
        owning.Add(a);
        owning.Add(new TCounted);
        owning.Add(new TCounted);
        EXPECT_EQ(alive, 3);
        // Frees the middle object and leaves a followed by the third one.
        owning.Delete(1);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(owning.Extract(a), a) << "extracting hands the object back";
        EXPECT_EQ(alive, 2);
        // Extract took a out of the list without freeing it, so the caller has to delete it; alive
        // drops from 2 to 1.
        delete a;
        // The new object raises alive to 2 and freeing the replaced one brings it back to 1.
        owning.SetItems(0, new TCounted); // replacing frees the old entry
        EXPECT_EQ(alive, 1);
        owning.Add(new TCounted);
    }
    EXPECT_EQ(alive, 0) << "the list frees the rest";

    // Lives on the stack, so a list that deleted it on Remove or at its own end would free memory
    // that never came from new. Passing false leaves ownership with the test.
    TCounted keep;
    {
        TObjectList<TCounted> borrowing(false);
        borrowing.Add(&keep);
        borrowing.Remove(&keep);
        borrowing.Add(&keep);
    }
    EXPECT_EQ(alive, 1);
}

// ---------------------------------------------------------------------------------------------------------
// TStringList

TEST(StringList, TextSplitsAtEveryLineBreak)
{
    // CR, LF and CR LF each end one line, and a break at the very end adds no further line. So
    // "a\r\r\nb" is a lone CR followed by one CR LF, which gives a, an empty line and b. The text
    // is a std::string because one row holds a zero byte.
    struct Case {
        std::string text;
        const char* lines;
        // Needed beside lines, since "" stands for no lines in the first row and for one empty
        // line in the "\n" row.
        int count;
    } cases[] = {
        {"", "", 0},
        {"a", "a", 1},
        {"a\r\nb", "a|b", 2},
        {"a\nb\n", "a|b", 2},
        {"a\rb\r", "a|b", 2},
        {"a\n\rb", "a||b", 3}, // LF CR is two breaks
        {"a\r\r\nb", "a||b", 3},
        {"a\r\n\r\n", "a|", 2},
        {"\n", "", 1},
        {"\n\n", "|", 2},
        {" x \t", " x \t", 1},
        {"\xEF\xBB\xBFmark", "\xEF\xBB\xBFmark", 1}, // only loading skips a byte-order mark
        {std::string("nul\0in", 6) + "\nz", "nul", 2},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(l.Count(), c.count) << c.text;
        // The row with the zero byte cannot be compared through lines, because a const char* ends
        // at that byte. "nul" marks the row, and its first line is compared with an explicit
        // length of 6.
        if (c.count > 0 && std::string(c.lines) == "nul")
            EXPECT_EQ(l.Strings(0), std::string("nul\0in", 6));
        else
            EXPECT_EQ(Joined(l), c.lines) << c.text;
    }

    TStringList l;
    l.SetText("a\nb");
    // Text ends every line with the line break, the last one too, and uses CR LF until another is
    // set. Reading it back therefore gives the same lines.
    EXPECT_EQ(l.Text(), "a\r\nb\r\n");
    l.SetLineBreak("\n");
    EXPECT_EQ(l.Text(), "a\nb\n");
    l.Clear();
    EXPECT_EQ(l.Text(), "");
}

TEST(StringList, LoadSkipsTheMarkAndSaveWritesPlainUtf8)
{
    TMemoryStream in;
    std::string text = "\xEF\xBB\xBF\xE4\xB8\xAD\xE6\x96\x87\r\nline2\rline3";
    in.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing left the position at the end of the stream; loading has to start at the mark.
    in.SetPosition(0);
    TStringList l;
    l.LoadFromStream(&in);
    EXPECT_EQ(Joined(l), "\xE4\xB8\xAD\xE6\x96\x87|line2|line3");

    TMemoryStream out;
    l.SaveToStream(&out);
    // The three kinds of line break in the input all come out as CR LF, and the byte-order mark is
    // not written back.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size())),
              "\xE4\xB8\xAD\xE6\x96\x87\r\nline2\r\nline3\r\n");
    EXPECT_THROW(l.LoadFromFile("/nonexistent/file.txt"), EFOpenError);
    EXPECT_EQ(l.Count(), 3) << "a failed load keeps the lines";
}

TEST(StringList, SortedListsDuplicatesAndCase)
{
    TStringList l;
    for (const char* s : {"pear", "Apple", "banana", "apple2"})
        l.Add(s);
    // Sorts the lines already present; from then on Add picks the position itself and returns it,
    // while inserting or replacing at a given index is refused.
    l.SetSorted(true);
    EXPECT_EQ(Joined(l), "Apple|apple2|banana|pear") << "CompareText order";
    EXPECT_EQ(l.Add("Cherry"), 3);
    EXPECT_EQ(ErrorOf<EStringListError>([&] { l.Insert(0, "x"); }), "Operation not allowed on sorted list");
    EXPECT_EQ(ErrorOf<EStringListError>([&] { l.SetStrings(0, "x"); }), "Operation not allowed on sorted list");

    int index = -1;
    EXPECT_TRUE(l.Find("BANANA", index));
    EXPECT_EQ(index, 2);
    // On a miss, index receives the place where the string would go: after banana and before
    // Cherry, which is 3.
    EXPECT_FALSE(l.Find("blueberry", index));
    EXPECT_EQ(index, 3) << "the insertion point";
    EXPECT_EQ(l.IndexOf("PEAR"), 4);
    EXPECT_EQ(l.IndexOf("plum"), -1);

    // Duplicates count only in a sorted list.
    EXPECT_EQ(l.Add("apple"), 0) << "dupIgnore: the existing index";
    EXPECT_EQ(l.Count(), 5);
    l.SetDuplicates(dupError);
    EXPECT_EQ(ErrorOf<EStringListError>([&] { l.Add("APPLE"); }), "String list does not allow duplicates");
    l.SetDuplicates(dupAccept);
    EXPECT_EQ(l.Add("APPLE"), 1) << "after the equal entries";
    EXPECT_EQ(l.Add("aPPle"), 2);
    EXPECT_EQ(Joined(l), "Apple|APPLE|aPPle|apple2|banana|Cherry|pear");
    EXPECT_TRUE(l.Find("apple", index));
    EXPECT_EQ(index, 0) << "the first match";

    // Changing the comparison sorts the list again. Upper-case letters come before lower-case ones
    // in byte order, so Cherry moves ahead of aPPle. Without the new sort, lookups would search
    // lines in the wrong order.
    l.SetCaseSensitive(true);
    EXPECT_EQ(Joined(l), "APPLE|Apple|Cherry|aPPle|apple2|banana|pear") << "byte order when case-sensitive";
    EXPECT_EQ(l.IndexOf("apple2"), 4);
    EXPECT_EQ(l.IndexOf("APPLE2"), -1);

    TStringList unsorted;
    unsorted.SetDuplicates(dupError);
    unsorted.Add("a");
    unsorted.Add("a");
    EXPECT_EQ(unsorted.Count(), 2);

    // Index-based custom sort (by length, stable).
    unsorted.SetText("ccc\nb\naa\nd\n");
    // The callback gets indexes, not strings, and reads the lines from the list. The sizes are
    // cast before subtracting because they are unsigned and a shorter first line would wrap
    // around. b and d have equal length and keep their order.
    unsorted.CustomSort([](TStringList* L, int A, int B) {
        return static_cast<int>(L->Strings(A).size()) - static_cast<int>(L->Strings(B).size());
    });
    EXPECT_EQ(Joined(unsorted), "b|d|aa|ccc");
}

TEST(StringList, NamesValuesObjectsAndEditing)
{
    TStringList l;
    // The lines cover a repeated name, spaces around the equals sign, a line without one and an
    // empty name. A line without an equals sign has an empty name and cannot be found by name.
    l.SetText("Width=10\nheight = 20\nnoequals\n=empty name\nWidth=99");
    EXPECT_EQ(l.Names(0), "Width");
    EXPECT_EQ(l.Names(1), "height ");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.Values("WIDTH"), "10") << "names ignore case, the first one wins";
    EXPECT_EQ(l.Values("height"), "") << "names are not trimmed";
    EXPECT_EQ(l.Values("height "), " 20");
    EXPECT_EQ(l.Values("missing"), "");
    EXPECT_EQ(l.ValueFromIndex(2), "") << "a line without =";
    EXPECT_EQ(l.ValueFromIndex(3), "empty name");
    EXPECT_EQ(l.IndexOfName("width"), 0);
    EXPECT_EQ(l.IndexOfName("noequals"), -1);

    // Replaces the first match only. An unknown name is appended as a new line, an empty value
    // deletes the matching line, and an empty value for a name not found, as with noequals, does
    // nothing.
    l.SetValues("Width", "11");
    l.SetValues("Depth", "5");
    l.SetValues("noequals", "");
    l.SetValues("height ", "");
    EXPECT_EQ(Joined(l), "Width=11|noequals|=empty name|Width=99|Depth=5");
    l.SetValueFromIndex(1, "v");
    EXPECT_EQ(l.Strings(1), "=v");

    TObject marker;
    l.AddObject("obj", &marker);
    EXPECT_EQ(l.Objects(5), &marker);
    EXPECT_EQ(l.IndexOfObject(&marker), 5);
    l.Move(5, 0);
    EXPECT_EQ(l.Objects(0), &marker) << "the object moves with its line";
    l.Exchange(0, 1);
    EXPECT_EQ(l.Objects(1), &marker);
    // The move and the exchange brought the marker to index 1. Deleting that line drops the object
    // reference with it and leaves five lines for the index checks.
    l.Delete(1);
    EXPECT_EQ(l.IndexOfObject(&marker), -1);

    // With five lines, 0 to 4 are valid and an insert may also use 5, which is why that case tries
    // 6.
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"get", [&] { l.Strings(5); }},
        {"put", [&] { l.SetStrings(-1, "x"); }},
        {"object", [&] { l.Objects(5); }},
        {"insert", [&] { l.Insert(6, "x"); }},
        {"delete", [&] { l.Delete(5); }},
        {"exchange", [&] { l.Exchange(0, 5); }},
        {"move", [&] { l.Move(0, 5); }},
    };
    for (const Case& c : cases) {
        std::string e = ErrorOf<EStringListError>(c.run);
        EXPECT_TRUE(e == "List index out of bounds (5)" || e == "List index out of bounds (6)" ||
                    e == "List index out of bounds (-1)")
            << c.what << ": " << e;
    }
    EXPECT_EQ(l.Count(), 5) << "failed calls change nothing";

    TStringList copy;
    copy.Add("old");
    // Assign replaces the old line, while AddStrings appends: five lines and five more make ten.
    copy.Assign(&l);
    EXPECT_EQ(Joined(copy), Joined(l));
    copy.AddStrings(&l);
    EXPECT_EQ(copy.Count(), 10);
}

TEST(StringList, ChangeEventsFireOncePerChangeOrOncePerUpdate)
{
    TStringList l;
    std::string log;
    // OnChanging runs before a change and OnChange after it, so a complete report reads "<>" in
    // the log.
    l.OnChanging = TNotifyEvent::FromCallable([&](TObject*) { log += "<"; });
    l.OnChange = TNotifyEvent::FromCallable([&](TObject*) { log += ">"; });
    l.Add("a");
    l.SetText("x\ny\nz"); // an update of its own
    EXPECT_EQ(log, "<><>");
    log.clear();
    l.BeginUpdate();
    l.Add("1");
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    EXPECT_EQ(log, "<") << "nothing more until the last EndUpdate";
    l.EndUpdate();
    EXPECT_EQ(log, "<>");
    log.clear();
    // An update without changes fires neither event, unlike a TCollection, which reports even an
    // empty one. The single pair expected below comes from the first Clear.
    l.BeginUpdate();
    l.EndUpdate();
    l.Clear();
    l.Clear(); // already empty: no change
    EXPECT_EQ(log, "<>");
}

TEST(StringList, AnUpdateThatFailsStillEnds)
{
    TStringList l;
    l.SetText("a\nb");
    std::string log;
    l.OnChange = TNotifyEvent::FromCallable([&](TObject*) { log += ">"; });
    // Move and Exchange open an update of their own. If the exception left it open, the list would
    // hold back OnChange for good and the Add below would log nothing.
    EXPECT_THROW(l.Move(0, 5), EStringListError);
    EXPECT_THROW(l.Exchange(0, 5), EStringListError);
    log.clear();
    l.Add("c");
    EXPECT_EQ(log, ">") << "changes are reported again after the failed updates";
}

TEST(StringList, OwnedObjectsAreFreed)
{
    static int alive = 0;
    struct TCounted : TObject {
        TCounted() { ++alive; }
        ~TCounted() override { --alive; }
    };
    {
        // Passing true makes the list own its objects. Delete frees one, Clear frees the remaining
        // b, c and d, and the destructor frees e.
        TStringList l(true);
        l.AddObject("a", new TCounted);
        l.AddObject("b", new TCounted);
        l.AddObject("c", new TCounted);
        l.Delete(0);
        EXPECT_EQ(alive, 2);
        l.AddObject("d", new TCounted);
        l.Clear();
        EXPECT_EQ(alive, 0);
        l.AddObject("e", new TCounted);
    }
    EXPECT_EQ(alive, 0);
    // A list owns nothing by default, so this stack object has to outlive the inner list with the
    // count still at 1.
    TCounted kept;
    {
        TStringList l;
        l.AddObject("k", &kept);
    }
    EXPECT_EQ(alive, 1);
}
