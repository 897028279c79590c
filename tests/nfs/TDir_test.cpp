/*
 * Checks the tree node that keeps a name, an ID and a collection of items, mainly through its
 * stored form: a type word, three words for the collection, the items nested in place, then name
 * and ID. Trees are put into a memory stream and got back, and damaged forms are written piece by
 * piece to see that Get gives null and leaves an error in the stream. The item types have to be
 * registered before Get meets their type words, which the fixture does first.
 */
#include "nfs/TDir.h"

#include <gtest/gtest.h>

#include "nfs/TVerzEintrag.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

class TDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        TDir::Register();
        TVerzEintrag::Register();
    }

    // Ownership moves only after the cast has succeeded: with another type p still holds the
    // object and frees it on return, and a null p gives null.
    static std::unique_ptr<TDir> As_Dir(std::unique_ptr<TStreamable> p) {
        auto* d = dynamic_cast<TDir*>(p.get());
        if (d == nullptr)
            return nullptr;
        p.release();
        return std::unique_ptr<TDir>(d);
    }
    static TDir* Sub(const TDir& d, int i) { return dynamic_cast<TDir*>(d.At(i)); }

    TTestHost Host;
};

TEST_F(TDirTest, NewNode) {
    TDir d("LONGERNAME.TXT", 42);
    // The name is cut to 12 characters, the room it has in the stored form.
    EXPECT_EQ(d.Name, "LONGERNAME.T");
    EXPECT_EQ(d.ID, 42);
    EXPECT_EQ(d.Count(), 0);
    EXPECT_EQ(d.Limit(), 1);
    EXPECT_EQ(d.Delta(), 1);
}

TEST_F(TDirTest, EmptyNodeBytes) {
    TDir d("ROOT", 0x01020304);
    TMemoryStream s(0, 0);
    s.Put(&d);
    ASSERT_EQ(s.Status, stOk);
    // Type word, count/limit/delta, Name in 13 bytes, ID.
    ASSERT_EQ(s.GetSize(), 2 + 6 + 13 + 4);
    s.Seek(0);
    EXPECT_EQ(s.ReadWord(), 1100);
    EXPECT_EQ(s.ReadWord(), 0);
    EXPECT_EQ(s.ReadWord(), 1);
    EXPECT_EQ(s.ReadWord(), 1);
    EXPECT_EQ(s.ReadByte(), 4);
    Byte name[12];
    s.Read(name, 12);
    // Only the four characters counted by the length byte are compared; what fills the rest of the
    // 12 is left open.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 4), "ROOT");
    EXPECT_EQ(s.ReadLongint(), 0x01020304);
}

TEST_F(TDirTest, TreeStoresAsNestedObjectsAndLoadsBack) {
    // ROOT { DOCS { OLD }, GAMES }
    TDir root("ROOT", 0);
    // Kept in a unique_ptr while it is being filled; release then hands the node to root, which
    // owns it from there on.
    auto docs = std::make_unique<TDir>("DOCS", 100);
    docs->Insert(new TDir("OLD", 300));
    root.Insert(docs.release());
    root.Insert(new TDir("GAMES.X", 200));

    TMemoryStream s(0, 0);
    s.Put(&root);
    ASSERT_EQ(s.Status, stOk);
    // Every node is 2 + 6 + 17 bytes, its items nested inside its collection.
    EXPECT_EQ(s.GetSize(), 4 * 25);
    s.Seek(8);
    EXPECT_EQ(s.ReadWord(), 1100); // DOCS right after ROOT's collection head

    s.Seek(0);
    std::unique_ptr<TDir> back = As_Dir(s.Get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(s.GetPos(), s.GetSize());
    EXPECT_EQ(back->Name, "ROOT");
    EXPECT_EQ(back->ID, 0);
    ASSERT_EQ(back->Count(), 2);
    TDir* d0 = Sub(*back, 0);
    TDir* d1 = Sub(*back, 1);
    ASSERT_NE(d0, nullptr);
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d0->Name, "DOCS");
    EXPECT_EQ(d0->ID, 100);
    EXPECT_EQ(d1->Name, "GAMES.X");
    EXPECT_EQ(d1->ID, 200);
    EXPECT_EQ(d1->Count(), 0);
    ASSERT_EQ(d0->Count(), 1);
    TDir* old = Sub(*d0, 0);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->Name, "OLD");
    EXPECT_EQ(old->ID, 300);
}

TEST_F(TDirTest, EntryListStoresItsEntries) {
    TDir hvz("HVZ", 2);
    hvz.Insert(new TVerzEintrag("README", "TXT", 0x20, "14:22:10", "19980305", 0x12345, 1234, 0));
    hvz.Insert(nullptr);
    TMemoryStream s(0, 0);
    s.Put(&hvz);
    ASSERT_EQ(s.Status, stOk);
    // The entry takes a type word and 46 bytes, the null item a single word, and the node's name
    // and ID the last 17.
    EXPECT_EQ(s.GetSize(), 2 + 6 + (2 + 46) + 2 + 17);
    s.Seek(0);
    std::unique_ptr<TDir> back = As_Dir(s.Get());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Count(), 2);
    auto* e = dynamic_cast<TVerzEintrag*>(back->At(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetFullName(), "README.TXT");
    EXPECT_EQ(e->GetStart(), 0x12345);
    EXPECT_EQ(back->At(1), nullptr);
}

// count, limit, delta of a node's collection.
void Write_Head(TStream& s, Word Count) {
    s.WriteWord(1100);
    s.WriteWord(Count);
    s.WriteWord(Count);
    s.WriteWord(1);
}
void Write_Tail(TStream& s) {
    s.WriteFixedStr("X", 12);
    s.WriteLongint(7);
}

TEST_F(TDirTest, DamagedFormsFail) {
    struct RCase {
        const char* What;
        std::unique_ptr<TMemoryStream> S;
    } cases[] = {
        {"count beyond the stream",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             Write_Head(*s, 60000);
             Write_Tail(*s);
             return s;
         }()},
        {"tail cut short",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             Write_Head(*s, 0);
             s->WriteFixedStr("X", 12);
             return s;
         }()},
        {"unknown item type",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             Write_Head(*s, 1);
             s->WriteWord(4711);
             Write_Tail(*s);
             return s;
         }()},
        // Nodes nested far deeper than any tree: refused before the machine
        // stack runs out.
        {"nesting too deep",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             const int depth = 100000;
             for (int i = 0; i < depth; ++i)
                 Write_Head(*s, 1);
             // The zero word is the null item of the innermost node. A node's name and ID follow
             // its items, so the tails come after it, the innermost node's first.
             s->WriteWord(0);
             for (int i = 0; i < depth; ++i)
                 Write_Tail(*s);
             return s;
         }()},
    };
    for (RCase& k : cases) {
        SCOPED_TRACE(k.What);
        k.S->Seek(0);
        EXPECT_EQ(k.S->Get(), nullptr);
        EXPECT_NE(k.S->Status, stOk);
    }
}

TEST_F(TDirTest, NestingUpToTheLimitLoads) {
    auto s = std::make_unique<TMemoryStream>(0, 0);
    for (int i = 0; i < DIR_MAX_LOAD_DEPTH; ++i)
        Write_Head(*s, 1);
    s->WriteWord(0);
    for (int i = 0; i < DIR_MAX_LOAD_DEPTH; ++i)
        Write_Tail(*s);
    s->Seek(0);
    std::unique_ptr<TDir> d = As_Dir(s->Get());
    ASSERT_NE(d, nullptr);
    // Counts the nodes along the first items. The innermost one has a count of 1 as well, but its
    // item is null, and that ends the loop.
    int depth = 1;
    for (TDir* n = d.get(); n->Count() == 1 && Sub(*n, 0) != nullptr; n = Sub(*n, 0))
        ++depth;
    EXPECT_EQ(depth, DIR_MAX_LOAD_DEPTH);
    // The depth count is back at zero: the same form loads again.
    s->Seek(0);
    EXPECT_NE(s->Get(), nullptr);
}

} // namespace
