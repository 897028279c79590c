// Collections: ownership, growth, index errors, the stream form through the
// registry, damaged stream forms, and the sorted collection.

#include "tv/objects/TCollection.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "tv/objects/TBufStream.h"
#include "tv/objects/TMemoryStream.h"
#include "tv/objects/TSortedCollection.h"
#include "util/Heap.h"

namespace {

// Builds collections of a small counted item and checks what each operation leaves behind: the
// order, the reported errors, the stored bytes and the number of live items. The fixture ties the
// tests together. SetUp registers the item type and diverts collection errors into a list, and
// TearDown requires the live count to be back at zero, so a wrong idea of who owns an item fails
// the test even if nothing else shows it. Stream tests store a sample and load it back through the
// registry, whole, cut short or with a damaged count.
constexpr Word otTestItem = 9001;

// A small registered object: a number and an 8-character name. Counts its
// live instances, so that tests see what was disposed of.
class TTestItem : public TStreamable {
public:
    // Items on the stack are counted as well as those on the heap, so a collection that disposed
    // of a refused local item would upset the count.
    TTestItem(Longint AValue, const std::string& AName) : Value(AValue), Name(AName) { ++Live; }
    ~TTestItem() override { --Live; }
    Word ObjType() const override { return otTestItem; }
    // The form has a fixed size of 13 bytes: 4 for Value, then a length byte and 8 places for
    // Name. With the type word that Put writes first, an item takes 15.
    void Store(TStream& S) const override {
        S.WriteLongint(Value);
        S.WriteFixedStr(Name, 8);
    }
    static std::unique_ptr<TStreamable> Load(TStream& S) {
        Longint v = S.ReadLongint();
        std::string n = S.ReadFixedStr(8);
        // One check after both reads is enough, because a stream in error stays in error and its
        // reads give zeros. Returning before the item is built keeps Live unchanged on a failed
        // load.
        if (S.Status != stOk)
            return nullptr;
        return std::make_unique<TTestItem>(v, n);
    }

    Longint Value;
    std::string Name;
    static inline int Live = 0;
};

// Not streamable at all.
class TPlainObject : public TObject {};

// The cast is unchecked, so the caller must know that the slot holds a TTestItem. A nil slot gives
// a null pointer.
TTestItem* Item_At(const TCollection& C, int Index) {
    return static_cast<TTestItem*>(C.At(Index));
}

// Collects collection errors instead of printing them.
class CollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterObjects();
        RegisterType(otTestItem, TTestItem::Load);
        Saved = CollectionErrorHook;
        // The lambda captures nothing, so it can reach Errors only because that is a static
        // member. SetUp must therefore empty the list, or errors of an earlier test would show up
        // in the next.
        CollectionErrorHook = [](int Code, int Info) { Errors.push_back({Code, Info}); };
        Errors.clear();
        TTestItem::Live = 0;
    }
    // This runs after the test body has returned, when its local collections and items are already
    // destroyed. A positive count then means a leak, a negative one a double disposal.
    void TearDown() override {
        CollectionErrorHook = Saved;
        EXPECT_EQ(TTestItem::Live, 0) << "items leaked or disposed of twice";
    }
    struct RError {
        int Code, Info;
        // Lets a test compare the whole list at once, so that the number and the order of the
        // errors are checked along with their values.
        bool operator==(const RError&) const = default;
    };
    static inline std::vector<RError> Errors;
    TCollectionErrorHook Saved = nullptr;
};

// The third insert finds the limit of 2 reached and raises it by the delta: 2 + 3 = 5. With a
// delta of 0 a full collection cannot grow, so the insert fails and reports coOverflow.
TEST_F(CollectionTest, GrowsByDeltaAndOverflowsWithoutOne) {
    TCollection c(2, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(c.Insert(new TTestItem(i, "")));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Limit(), 5);
    EXPECT_EQ(c.Delta(), 3);

    TCollection fixed(1, 0);
    EXPECT_TRUE(fixed.Insert(new TTestItem(1, "")));
    TTestItem extra(2, "");
    EXPECT_FALSE(fixed.Insert(&extra)); // not taken: stays the caller's
    EXPECT_EQ(fixed.Count(), 1);
    EXPECT_EQ(Errors, (std::vector<RError>{{coOverflow, 1}}));
}

TEST_F(CollectionTest, InsertDeleteAndFreeKeepOrderAndOwnership) {
    TCollection c(0, 4);
    TTestItem* a = new TTestItem(1, "A");
    TTestItem* b = new TTestItem(2, "B");
    TTestItem* d = new TTestItem(4, "D");
    c.Insert(a);
    c.Insert(d);
    // Items from the index onwards move up: A D becomes A B D, and the next insert at 2 makes it A
    // B C D.
    c.AtInsert(1, b);
    c.AtInsert(2, new TTestItem(3, "C"));
    std::string names;
    c.ForEach([&](TObject* o) { names += static_cast<TTestItem*>(o)->Name; });
    EXPECT_EQ(names, "ABCD");
    EXPECT_EQ(c.IndexOf(d), 3);
    EXPECT_EQ(c.FirstThat([](TObject* o) { return static_cast<TTestItem*>(o)->Value > 1; }), b);
    // The search runs from the end: D has the value 4 and is passed over, so C at index 2 is the
    // answer.
    EXPECT_EQ(c.LastThat([](TObject* o) { return static_cast<TTestItem*>(o)->Value < 4; }),
              c.At(2));
    EXPECT_EQ(c.FirstThat([](TObject*) { return false; }), nullptr);

    c.Delete(b); // removed, not disposed of
    // Still four, because Delete only gives the item back. The test must delete b itself, and Free
    // then brings the count from 3 down to 2.
    EXPECT_EQ(TTestItem::Live, 4);
    EXPECT_EQ(c.IndexOf(b), -1);
    delete b;
    c.Free(a); // removed and disposed of
    EXPECT_EQ(TTestItem::Live, 2);
    c.AtFree(0);
    EXPECT_EQ(Item_At(c, 0), d);
    TTestItem* e = new TTestItem(5, "E");
    // Live is 1 after AtFree disposed of C, and creating e makes it 2. It stays 2 here because d
    // is handed back to the test, which has to delete it.
    c.AtPut(0, e); // replaces without disposing
    EXPECT_EQ(TTestItem::Live, 2);
    delete d;
    // Empties the collection without disposing of e, which is why e is deleted by hand below.
    c.DeleteAll();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(TTestItem::Live, 1);
    delete e;
    EXPECT_TRUE(Errors.empty());
}

TEST_F(CollectionTest, IndexErrorsAreReportedAndIgnored) {
    TCollection c(2, 2);
    c.Insert(new TTestItem(1, ""));
    EXPECT_EQ(c.At(1), nullptr);
    EXPECT_EQ(c.At(-1), nullptr);
    // With one item the valid insert positions are 0 and 1, so 3 is refused.
    EXPECT_FALSE(c.AtInsert(3, nullptr));
    c.AtPut(5, nullptr);
    c.AtDelete(1);
    c.AtFree(-2);
    TTestItem stranger(9, "");
    // An item that the collection does not hold is reported as index -1, the last entry of the
    // expected list. The stranger is a local and must not be disposed of.
    c.Free(&stranger);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(Errors, (std::vector<RError>{{coIndexError, 1},
                                           {coIndexError, -1},
                                           {coIndexError, 3},
                                           {coIndexError, 5},
                                           {coIndexError, 1},
                                           {coIndexError, -2},
                                           {coIndexError, -1}}));
}

TEST_F(CollectionTest, SetLimitNeverDropsItems) {
    TCollection c(10, 1);
    c.Insert(new TTestItem(1, ""));
    c.Insert(new TTestItem(2, ""));
    // A limit below the count is raised to the count, here from 0 to 2, so both items stay
    // reachable.
    c.SetLimit(0);
    EXPECT_EQ(c.Limit(), 2);
    EXPECT_EQ(Item_At(c, 1)->Value, 2);
}

// A collection of two items and a nil, and a nested collection with one item.
std::unique_ptr<TCollection> Sample() {
    // The outer collection owns the inner one, so releasing the result disposes of everything.
    // Three counted items are alive while it exists: the values 1, -5 and 0x7FFFFFFF.
    auto c = std::make_unique<TCollection>(4, 2);
    c->Insert(new TTestItem(1, "AB"));
    c->Insert(nullptr);
    auto* inner = new TCollection(1, 1);
    inner->Insert(new TTestItem(-5, "INNERMOST")); // cut to 8
    c->Insert(inner);
    c->Insert(new TTestItem(0x7FFFFFFF, ""));
    return c;
}

void Expect_Sample(const TStreamable* P) {
    auto* c = dynamic_cast<const TCollection*>(P);
    // A failed ASSERT leaves only this helper, not the calling test. It is needed before the
    // dereferences below, and it also catches a null P, since dynamic_cast of null gives null.
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Count(), 4);
    EXPECT_EQ(c->Limit(), 4);
    EXPECT_EQ(c->Delta(), 2);
    EXPECT_EQ(Item_At(*c, 0)->Value, 1);
    EXPECT_EQ(Item_At(*c, 0)->Name, "AB");
    EXPECT_EQ(c->At(1), nullptr);
    auto* inner = dynamic_cast<TCollection*>(c->At(2));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Count(), 1);
    EXPECT_EQ(Item_At(*inner, 0)->Value, -5);
    // The ninth letter is lost in storing, not in the constructor: the original item still has the
    // full name.
    EXPECT_EQ(Item_At(*inner, 0)->Name, "INNERMOS");
    EXPECT_EQ(Item_At(*c, 3)->Value, 0x7FFFFFFF);
}

TEST_F(CollectionTest, StreamFormBytes) {
    TCollection c(4, 2);
    c.Insert(new TTestItem(1, "AB"));
    c.Insert(nullptr);
    TMemoryStream s(0, 0);
    s.Put(&c);
    // The form is 25 bytes: 2 for the type, 6 for the header, 15 for the item and 2 for the nil.
    // Words are stored low byte first, so 9001 = 0x2329 appears as 0x29, 0x23. The nil item is
    // included in the count.
    const std::vector<Byte> expected = {
        50,   0,                           // type word of TCollection
        2,    0,    4,   0, 2, 0,          // Count, Limit, Delta
        0x29, 0x23,                        // type word 9001
        1,    0,    0,   0,                // Value
        2,    'A',  'B', 0, 0, 0, 0, 0, 0, // Name: length byte and 8 places
        0,    0,                           // nil item
    };
    std::vector<Byte> got(static_cast<std::size_t>(s.GetSize()));
    s.Seek(0);
    s.Read(got.data(), got.size());
    EXPECT_EQ(got, expected);
}

TEST_F(CollectionTest, RoundTripsThroughMemoryAndBufferedFileStreams) {
    TScratchDir dir;
    auto sample = Sample();
    TMemoryStream m(0, 16);
    TBufStream b(dir.File("coll"), stCreate, 32);
    // The sample takes 63 bytes and the nil after it 2, so the form crosses the 16-byte blocks of
    // one stream and the 32-byte window of the other.
    for (TStream* s : {static_cast<TStream*>(&m), static_cast<TStream*>(&b)}) {
        s->Put(sample.get());
        s->Put(nullptr);
        s->Seek(0);
        auto back = s->Get();
        EXPECT_EQ(s->Status, stOk);
        Expect_Sample(back.get());
        // A stored nil also comes back as null, so only the status tells it from a failed load.
        EXPECT_EQ(s->Get(), nullptr);
        EXPECT_EQ(s->Status, stOk);
        // Shows that loading consumed exactly the bytes that storing wrote.
        EXPECT_EQ(s->GetPos(), s->GetSize());
    }
}

TEST_F(CollectionTest, UnknownAndUnregisteredTypesAreStreamErrors) {
    TMemoryStream s(0, 0);
    s.WriteWord(4242);
    s.Seek(0);
    EXPECT_EQ(s.Get(), nullptr);
    EXPECT_EQ(s.Status, stGetError);
    EXPECT_EQ(s.ErrorInfo, 4242);

    class TUnregistered : public TStreamable {
        Word ObjType() const override { return 4243; }
        void Store(TStream&) const override {}
    } u;
    TMemoryStream t(0, 0);
    t.Put(&u);
    EXPECT_EQ(t.Status, stPutError);
    EXPECT_EQ(t.ErrorInfo, 4243);
    // The error must be cleared first, because GetSize gives -1 while the stream is in error.
    t.Reset();
    EXPECT_EQ(t.GetSize(), 0); // not even the type word

    TCollection c(1, 1);
    // The collection accepts any TObject, so an item without a stream form is noticed only when
    // the collection is stored.
    c.Insert(new TPlainObject);
    TMemoryStream p(0, 0);
    p.Put(&c);
    EXPECT_EQ(p.Status, stPutError);
}

TEST_F(CollectionTest, DamagedCountFailsWithoutReservingRoom) {
    // A count of 60000 items in a stream that holds three bytes more.
    TMemoryStream s(0, 0);
    // The words are the type, the count, the limit and the delta. Each item needs at least a
    // two-byte type word, so 60000 of them cannot fit in the three bytes that follow.
    s.WriteWord(otCollection);
    s.WriteWord(60000);
    s.WriteWord(60000);
    s.WriteWord(10);
    s.WriteByte(0);
    s.WriteWord(0);
    s.Seek(0);
    // Room for the count would need half a megabyte; allow far less.
    std::int64_t limit = Heap_Limit();
    Set_Heap_Limit(Heap_Live_Bytes() + 64 * 1024);
    auto back = s.Get();
    // Restored before the checks, so that they and later tests can allocate freely.
    Set_Heap_Limit(limit);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(s.Status, stReadError);
    EXPECT_TRUE(Errors.empty()); // no allocation was even tried
}

TEST_F(CollectionTest, TruncatedNestedFormDisposesOfWhatWasRead) {
    auto sample = Sample();
    TMemoryStream full(0, 0);
    full.Put(sample.get());
    std::int64_t size = full.GetSize();
    // Every cut of the stream form fails cleanly; TearDown checks that no
    // item outlives the failed load.
    for (std::int64_t cut = 0; cut < size; ++cut) {
        SCOPED_TRACE(cut);
        std::vector<Byte> bytes(static_cast<std::size_t>(cut));
        full.Seek(0);
        full.Read(bytes.data(), bytes.size());
        TMemoryStream s(0, 0);
        s.Write(bytes.data(), bytes.size());
        s.Seek(0);
        EXPECT_EQ(s.Get(), nullptr);
        EXPECT_NE(s.Status, stOk);
        // These three belong to the sample, which is still alive. More would mean that the failed
        // load left items behind.
        EXPECT_EQ(TTestItem::Live, 3);
    }
}

TEST_F(CollectionTest, StoringMoreThan65535ItemsIsAPutError) {
    TCollection c(65536, 1);
    for (int i = 0; i < 65536; ++i)
        c.Insert(nullptr);
    TMemoryStream s(0, 0);
    // The count is stored as a 16-bit word, whose largest value is 65535. One item more is
    // refused, and removing one makes the same collection storable.
    c.Store(s);
    EXPECT_EQ(s.Status, stPutError);
    c.AtDelete(0);
    TMemoryStream t(0, 0);
    c.Store(t);
    EXPECT_EQ(t.Status, stOk);
    // Store is called directly, so there is no type word: 6 header bytes and 2 for each nil give
    // 131076.
    EXPECT_EQ(t.GetSize(), 6 + 2 * 65535);
}

// Sorted by Value.
class TByValue : public TSortedCollection {
public:
    using TSortedCollection::TSortedCollection;
    int Compare(const void* Key1, const void* Key2) const override {
        Longint a = *static_cast<const Longint*>(Key1);
        Longint b = *static_cast<const Longint*>(Key2);
        // Comparing instead of subtracting avoids overflow when the keys lie far apart, such as
        // 0x7FFFFFFF and -5.
        return a < b ? -1 : a > b ? 1 : 0;
    }
    const void* KeyOf(const void* Item) const override {
        // The pointer is taken back to TObject before the downcast, as items are held as TObject
        // pointers. The result points into the item and is valid only while the item lives.
        return &static_cast<const TTestItem*>(static_cast<const TObject*>(Item))->Value;
    }
};

std::string Values(const TCollection& C) {
    std::string s;
    C.ForEach([&](TObject* o) { s += std::to_string(static_cast<TTestItem*>(o)->Value) + " "; });
    return s;
}

TEST_F(CollectionTest, SortedInsertKeepsOrderAndRefusesDuplicates) {
    TByValue c(2, 2);
    for (Longint v : {50, 10, 30, 40, 20})
        EXPECT_TRUE(c.Insert(new TTestItem(v, "")));
    EXPECT_EQ(Values(c), "10 20 30 40 50 ");
    TTestItem dup(30, "dup");
    EXPECT_FALSE(c.Insert(&dup)); // refused, neither taken nor disposed of
    EXPECT_EQ(c.Count(), 5);

    struct RCase {
        Longint Key;
        bool Found;
        int Index;
    };
    // A missing key gives the index where it would be inserted: 35 belongs before 40, at 3, and 60
    // after the last item, at 5, which equals the count.
    const RCase cases[] = {
        {5, false, 0}, {10, true, 0}, {35, false, 3}, {50, true, 4}, {60, false, 5}};
    for (const auto& k : cases) {
        int i = -1;
        EXPECT_EQ(c.Search(&k.Key, i), k.Found) << k.Key;
        EXPECT_EQ(i, k.Index) << k.Key;
    }
    EXPECT_EQ(c.IndexOf(c.At(3)), 3);
    EXPECT_EQ(c.IndexOf(&dup), -1); // equal key, other object
}

TEST_F(CollectionTest, SortedWithDuplicatesFindsTheFirstAndEveryItem) {
    TByValue c(0, 4);
    c.Duplicates = true;
    TTestItem* items[4];
    for (int i = 0; i < 4; ++i) {
        // The first three items share the key 7 and the last has 1, so the last one inserted must
        // move to the front.
        items[i] = new TTestItem(i < 3 ? 7 : 1, std::string(1, static_cast<char>('a' + i)));
        EXPECT_TRUE(c.Insert(items[i]));
    }
    EXPECT_EQ(Values(c), "1 7 7 7 ");
    Longint key = 7;
    int i = -1;
    EXPECT_TRUE(c.Search(&key, i));
    EXPECT_EQ(i, 1);
    // A key search alone would give the same index for all three sevens. IndexOf has to go on
    // through the equal keys until it meets the object itself.
    for (TTestItem* item : items)
        EXPECT_EQ(c.At(c.IndexOf(item)), item);

    TByValue empty(0, 1);
    EXPECT_FALSE(empty.Search(&key, i));
    // The index was 1 from the search above, so this also shows that a failed search in an empty
    // collection sets it.
    EXPECT_EQ(i, 0);
}

} // namespace
