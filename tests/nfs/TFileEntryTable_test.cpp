// The file entry table: two halves of 48-byte slots in swap streams, sorted
// in place, searched by binary search, stored and loaded byte for byte.

#include "nfs/TFileEntryTable.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TBufStream.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Strings.h"

namespace {

// An entry with start cluster (and so ID) Id, filed under Group.
std::unique_ptr<TVerzEintrag> Entry(Longint Id, Longint Group,
                                    const std::string& Name83 = "README  TXT", Byte Attr = 0x20) {
    // A directory (attribute 0x10) gets length 0, since FAT directory entries record no size;
    // anything else gets 100 bytes.
    REntryBytes b = Make_File(Name83, Id, Attr == 0x10 ? 0 : 100, Attr);
    auto e = std::make_unique<TVerzEintrag>(b.data());
    // The group is not among the values given to Make_File, so it has to be set on the finished
    // entry.
    e->SetGroup(Group);
    return e;
}

// What directory evaluation does: a new entry at slot Count of the by-ID
// half.
void Append(TFileEntryTable& T, const TVerzEintrag& E) {
    // Put_Entry does not raise Count itself. The slot is written at the old Count and Count goes
    // up afterwards, so slots stay dense from 0. Only the by-ID half is filled here; the by-group
    // half gets its slots from Sort_it.
    T.Put_Entry(*T.ForId, T.Count, E);
    ++T.Count;
}

std::string All_Bytes(TStream& S) {
    std::string b(static_cast<std::size_t>(S.GetSize()), '\0');
    // The read starts at 0 and leaves the position at the end of the stream, so a caller that goes
    // on to load from the same stream must seek back to 0 first.
    S.Seek(0);
    S.Read(b.data(), b.size());
    return b;
}

std::string Le32(Longint v) {
    std::string s(4, '\0');
    // Low byte first. The cast to unsigned makes the shift of a negative value well defined: 77
    // gives 4D 00 00 00, and -48 gives D0 FF FF FF.
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k));
    return s;
}

// (name, ID, group) of every slot below Count of a half.
using RKey = std::tuple<std::string, Longint, Longint>;
std::vector<RKey> Keys(TFileEntryTable& T, TStream& Half) {
    std::vector<RKey> keys;
    // Every slot below Count must have been written, because the result of Get_Entry is used
    // without a null check. For the by-group half that means calling this only after a sort.
    for (Longint n = 0; n < T.Count; ++n) {
        std::unique_ptr<TVerzEintrag> e = T.Get_Entry(Half, n);
        keys.emplace_back(e->GetFullName(), e->GetID(), e->GetGroup());
    }
    return keys;
}

bool Sorted_By(const std::vector<RKey>& Keys, int Field) {
    // Equal neighbours pass, as is_sorted only objects to a later key that is smaller than the one
    // before it. Any Field other than fetId compares the groups.
    return std::is_sorted(Keys.begin(), Keys.end(), [Field](const RKey& a, const RKey& b) {
        return Field == fetId ? std::get<1>(a) < std::get<1>(b) : std::get<2>(a) < std::get<2>(b);
    });
}

// Every test runs on the swap kind of its parameter: "M" memory, "F"
// temporary files in a scratch directory.
class FetTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A table opens its swap streams in its constructor, so strategy and directory must be in
        // place before a test body makes one. The old strategy is kept because the setting
        // outlives the test.
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy(GetParam());
        Set_Temp_Dir(Dir.Path);
    }
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        Set_Temp_Dir("");
    }

    // The lines logged by F.
    template <class F> std::vector<std::string> Logged_By(F f) {
        // Earlier lines are dropped first, so the result holds what f logged and nothing from the
        // setup of the test.
        Host.Lines.clear();
        f();
        return Host.Lines;
    }

    // Tables are locals of the test bodies, so they are destroyed before TearDown runs and before
    // this directory object goes away.
    TScratchDir Dir;
    TTestHost Host;
    std::string SavedStrategy;
};

TEST_P(FetTest, NewTableIsEmpty) {
    TFileEntryTable fet;
    // An assertion, not an expectation: the next lines index Host.Lines and must not run on a
    // shorter log. The by-group half is reported before the by-ID half.
    ASSERT_EQ(Host.Lines.size(), 3u);
    EXPECT_EQ(Host.Lines[0], "Initializing file entry table...");
    EXPECT_TRUE(Host.Lines[1].starts_with("ForGroup FET '")) << Host.Lines[1];
    EXPECT_TRUE(Host.Lines[2].starts_with("ForID FET '")) << Host.Lines[2];
    EXPECT_TRUE(Host.Lines[2].ends_with("' successfully installed"));
    EXPECT_EQ(fet.Count, 0);
    EXPECT_FALSE(fet.Dirty);
    EXPECT_EQ(fet.Get_Entry(*fet.ForId, 0), nullptr);
    // On an empty table only the return value is checked; what Search_Group leaves in idx is not.
    Longint idx = 7;
    EXPECT_FALSE(fet.Search_Group(0, idx));
    EXPECT_EQ(fet.Get_ID(0), nullptr);
}

TEST_P(FetTest, SlotHoldsTheRegisteredEntry) {
    TFileEntryTable fet;
    // The ID 0x12345 does not fit 16 bits, and -2 and -1 are negative, so the slots are tried with
    // wide and signed values.
    auto a = Entry(0x12345, 7, "A       TXT");
    auto b = Entry(-2, -1, "B       DAT");
    b->SetRetrieval("-F");
    Append(fet, *a);
    Append(fet, *b);
    EXPECT_TRUE(fet.Dirty);

    // The expected bytes of a slot are the type word 1102 followed by what Store writes. With
    // slots of 48 bytes, Store accounts for the other 46.
    TMemoryStream form(0, 0);
    form.WriteWord(1102);
    a->Store(form);
    form.WriteWord(1102);
    b->Store(form);
    EXPECT_EQ(All_Bytes(*fet.ForId), All_Bytes(form));

    // Slot 1 is the last one in use. Slot 2 equals Count and slot -1 lies before the table; both
    // give nullptr instead of ending the program.
    std::unique_ptr<TVerzEintrag> back = fet.Get_Entry(*fet.ForId, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Info(), b->Info());
    EXPECT_EQ(back->GetRetrieval(), "-F");
    EXPECT_EQ(fet.Get_Entry(*fet.ForId, 2), nullptr);
    EXPECT_EQ(fet.Get_Entry(*fet.ForId, -1), nullptr);
}

TEST_P(FetTest, SortItOrdersBothHalves) {
    TFileEntryTable fet;
    // The temporary entry lives until the end of the whole statement, so the reference taken by
    // Append stays valid while the slot is written. The IDs arrive as 30, 10, 20, so the by-ID
    // half really has to be reordered.
    Append(fet, *Entry(30, 0, "C       TXT"));
    Append(fet, *Entry(10, 5, "A       TXT"));
    Append(fet, *Entry(20, 0, "B       TXT"));
    EXPECT_EQ(Logged_By([&] { fet.Sort_it(); }),
              (std::vector<std::string>{"Retrieved total of 3 entries.", "Sorting for ID...",
                                        "Sorting for GROUP..."}));
    EXPECT_FALSE(fet.Dirty);
    EXPECT_EQ(Keys(fet, *fet.ForId),
              (std::vector<RKey>{{"A.TXT", 10, 5}, {"B.TXT", 20, 0}, {"C.TXT", 30, 0}}));
    // B and C share group 0 and may come out in either order, so for the first two slots only the
    // group is checked. A is alone in group 5 and must be last.
    std::vector<RKey> byGroup = Keys(fet, *fet.ForGroup);
    EXPECT_EQ(std::get<2>(byGroup[0]), 0);
    EXPECT_EQ(std::get<2>(byGroup[1]), 0);
    EXPECT_EQ(byGroup[2], RKey("A.TXT", 10, 5));
    // The first sort cleared Dirty, so the second one returns after this single line.
    EXPECT_EQ(Logged_By([&] { fet.Sort_it(); }), (std::vector<std::string>{"No need to sort FET"}));
}

TEST_P(FetTest, SortKeepsEveryEntryWhateverTheKeys) {
    // More slots than the sort keeps in memory, in the orders that break
    // partition sorts: sorted, reversed, all equal, few distinct, organ pipe,
    // and random with signed keys.
    const Longint n = 3000;
    // The functions are lambdas without captures, which is what lets them convert to plain
    // function pointers. The 3000 and 1500 inside them are n and n / 2 written out and must change
    // together with n. In the organ pipe case the IDs climb from 0 to 1500 and fall back to 1,
    // while the groups fall from 1500 to 1 and then climb from 1500 to 2999.
    struct RCase {
        const char* What;
        Longint (*IdOf)(Longint i, std::mt19937& r);
        Longint (*GroupOf)(Longint i, std::mt19937& r);
    } cases[] = {
        {"ascending", [](Longint i, std::mt19937&) { return i; },
         [](Longint i, std::mt19937&) { return i / 10; }},
        {"descending", [](Longint i, std::mt19937&) { return 3000 - i; },
         [](Longint i, std::mt19937&) { return -i; }},
        {"all equal", [](Longint, std::mt19937&) { return 7; },
         [](Longint, std::mt19937&) { return 0; }},
        {"few distinct", [](Longint i, std::mt19937&) { return i % 3; },
         [](Longint i, std::mt19937&) { return i % 4; }},
        {"organ pipe", [](Longint i, std::mt19937&) { return i < 1500 ? i : 3000 - i; },
         [](Longint i, std::mt19937&) { return i < 1500 ? 1500 - i : i; }},
        {"random signed", [](Longint, std::mt19937& r) { return static_cast<Longint>(r()); },
         [](Longint, std::mt19937& r) { return static_cast<Longint>(r() % 50) - 1; }},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A fixed seed, set anew for each case, makes the random keys the same in every run and
        // independent of the order of the cases.
        std::mt19937 rnd(42);
        TFileEntryTable fet;
        std::vector<RKey> input;
        for (Longint i = 0; i < n; ++i) {
            // The name is the index as eight hex digits plus TXT, which fills the 11 places and
            // differs for every entry. Even with all keys equal, a lost or doubled slot therefore
            // shows up.
            auto e = Entry(0, c.GroupOf(i, rnd), Hex(i, 8) + "TXT");
            // The ID is set on its own, leaving the start cluster at 0, so that it can take any
            // signed value.
            e->SetID(c.IdOf(i, rnd));
            Append(fet, *e);
            input.emplace_back(e->GetFullName(), e->GetID(), e->GetGroup());
        }
        fet.Sort_it();
        std::vector<RKey> byId = Keys(fet, *fet.ForId);
        std::vector<RKey> byGroup = Keys(fet, *fet.ForGroup);
        // The order must be checked before the std::sort calls below, which rearrange both lists
        // by name.
        EXPECT_TRUE(Sorted_By(byId, fetId));
        EXPECT_TRUE(Sorted_By(byGroup, fetGroup));
        // With all three lists in the same order, equality means that each half holds exactly the
        // entries put in, none missing and none twice.
        std::sort(input.begin(), input.end());
        std::sort(byId.begin(), byId.end());
        std::sort(byGroup.begin(), byGroup.end());
        EXPECT_EQ(byId, input);
        EXPECT_EQ(byGroup, input);
    }
}

TEST_P(FetTest, SearchFindsTheFirstSlotNotBelowTheKey) {
    TFileEntryTable fet;
    // Sorted by group these become 0 0 0 5 5 9 in slots 0 to 5. Group 5 is therefore found at slot
    // 3, the first of its two, and the absent group 3 also ends at slot 3.
    const Longint groups[] = {9, 0, 5, 0, 5, 0};
    for (Longint i = 0; i < 6; ++i)
        Append(fet, *Entry(100 + i, groups[i]));
    fet.Sort_it();
    struct RCase {
        Longint Group;
        bool Found;
        Longint Index;
    } cases[] = {
        {0, true, 0},  {5, true, 3},    {9, true, 5},   {3, false, 3},
        {7, false, 5}, {100, false, 5}, {-3, false, 0},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Group);
        // A value no search can return, so an index left unset would be noticed. Group 100 is
        // above every key and ends at 5, the last slot, not at Count; callers must go by the
        // return value and not by the index alone.
        Longint idx = -99;
        EXPECT_EQ(fet.Search_Group(c.Group, idx), c.Found);
        EXPECT_EQ(idx, c.Index);
    }
    Longint idx = 0;
    EXPECT_TRUE(fet.Search_Id(103, idx));
    EXPECT_EQ(idx, 3);
    // ID 104 was the entry with i = 4, whose group is groups[4] = 5.
    EXPECT_EQ(fet.Get_ID(104)->GetGroup(), 5);
    EXPECT_TRUE(Host.Lines.back() == "Sorting for GROUP...") << "no warning while sorted";
}

TEST_P(FetTest, SearchWhileDirtyWarnsOncePerCall) {
    TFileEntryTable fet;
    for (Longint id : {5, 3, 9})
        Append(fet, *Entry(id, 0));
    Longint idx = 0;
    // The by-ID half is unsorted (5, 3, 9), so the results of the searches mean nothing and are
    // ignored. Only the warnings count, one for each call.
    EXPECT_EQ(Logged_By([&] {
                  fet.Search_Id(3, idx);
                  fet.Search_Id(9, idx);
              }),
              (std::vector<std::string>{"***WARNING: FET dirty", "***WARNING: FET dirty"}));
}

TEST_P(FetTest, UnknownKeysAreLoggedAndChangeNothing) {
    TFileEntryTable fet;
    for (Longint id : {5, 3, 9})
        Append(fet, *Entry(id, 0));
    // Cleared by hand, without sorting, so that Search does not add its warning about a dirty
    // table to the expected lines.
    fet.Dirty = false;
    const std::string before = All_Bytes(*fet.ForId);
    // An unknown key ends the sort at the first failed key: one line, not one for each comparison,
    // and no slot is moved.
    EXPECT_EQ(Logged_By([&] { fet.QuickSort(*fet.ForId, 3); }),
              (std::vector<std::string>{"***ERROR: GETKEY, what=3"}));
    EXPECT_EQ(All_Bytes(*fet.ForId), before);
    Longint idx = 0;
    // Starts as true, so that the false checked below must come from Search.
    bool found = true;
    EXPECT_EQ(Logged_By([&] { found = fet.Search(*fet.ForId, 0, 5, idx); }),
              (std::vector<std::string>{"***ERROR: GETKEY, what=0"}));
    EXPECT_FALSE(found);
}

TEST_P(FetTest, ReplaceEntryOverwritesOnlyTheByIdCopy) {
    TFileEntryTable fet;
    Append(fet, *Entry(10, 0));
    Append(fet, *Entry(20, 5));
    fet.Sort_it();
    // Get_ID hands out an entry the caller owns. Changing it does nothing to the table until
    // Replace_Entry writes it back.
    std::unique_ptr<TVerzEintrag> e = fet.Get_ID(20);
    e->SetRetrieval("S");
    EXPECT_TRUE(Logged_By([&] { fet.Replace_Entry(*e); }).empty());
    // ID and group are unchanged, so both halves keep their order and no new sort is called for.
    EXPECT_FALSE(fet.Dirty);
    EXPECT_EQ(fet.Get_ID(20)->GetRetrieval(), "S");
    EXPECT_EQ(e->GetRetrieval(), "S") << "the caller keeps its entry";
    Longint idx = 0;
    // The by-group half holds its own copy of the entry, which still has the empty retrieval text
    // from the last sort.
    ASSERT_TRUE(fet.Search_Group(5, idx));
    EXPECT_EQ(fet.Get_Entry(*fet.ForGroup, idx)->GetRetrieval(), "");

    // Each case must leave the bytes of the half alone. A changed group (5 to 6) would no longer
    // fit the order of the by-group half. The dirty case logs just its own line, so it is turned
    // away before a search, which would have added a warning of its own.
    struct RCase {
        const char* What;
        Longint Id, Group;
        bool MakeDirty;
        const char* Line;
    } cases[] = {
        {"group changed", 20, 6, false, "***WARNING: Replace_Entry: groups not equal"},
        {"unknown id", 99, 5, false, "***WARNING: Replace_Entry: id not found"},
        {"dirty", 20, 5, true, "***WARNING: Replace_Entry: stream is dirty"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        fet.Dirty = c.MakeDirty;
        auto r = Entry(c.Id, c.Group);
        r->SetRetrieval("F");
        const std::string before = All_Bytes(*fet.ForId);
        EXPECT_EQ(Logged_By([&] { fet.Replace_Entry(*r); }), (std::vector<std::string>{c.Line}));
        EXPECT_EQ(All_Bytes(*fet.ForId), before);
        EXPECT_EQ(fet.Dirty, c.MakeDirty);
    }
}

TEST_P(FetTest, MakeDummiesGivesEachLostGroupADirectory) {
    TFileEntryTable fet;
    // ROOT has ID 0 and A has ID 100, so groups 0 and 100 have their directories. Nothing has ID
    // 77 or 88: these are the lost groups. Group -1, which holds the root itself, gets no dummy.
    auto root = Entry(0, -1, "ROOT       ", 0x10);
    Append(fet, *root);
    Append(fet, *Entry(100, 0, "A          ", 0x10));
    Append(fet, *Entry(200, 77, "B       TXT"));
    Append(fet, *Entry(201, 77, "C       TXT"));
    Append(fet, *Entry(300, 88, "D       TXT"));
    Append(fet, *Entry(400, 100, "E       TXT"));
    fet.Sort_it();

    std::vector<std::string> lines = Logged_By([&] { fet.Make_Dummies(); });
    // Group 77 has two entries but gets one dummy. Two dummies raise the count from 6 to 8, and
    // Make_Dummies then sorts the table itself, so Dirty is false again afterwards.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Adding lost groups to FET...",
                         "Adding dummy dir for group         77 (x0000004D)",
                         "Adding dummy dir for group         88 (x00000058)",
                         "Increasing FET count from 6 to 8",
                         "Retrieved total of 8 entries.",
                         "Sorting for ID...",
                         "Sorting for GROUP...",
                     }));
    EXPECT_EQ(fet.Count, 8);
    EXPECT_FALSE(fet.Dirty);
    EXPECT_TRUE(Sorted_By(Keys(fet, *fet.ForId), fetId));
    EXPECT_TRUE(Sorted_By(Keys(fet, *fet.ForGroup), fetGroup));

    // The dummy takes the group number as its start cluster, which makes it the ID that the
    // entries of group 77 refer to. It is filed in group 0 and so hangs directly below the root.
    // Its name is the number in hex: 77 = 4 * 16 + 13 = 4D.
    std::unique_ptr<TVerzEintrag> d = fet.Get_ID(77);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetName(), "0000004D");
    EXPECT_EQ(d->GetExt(), "");
    EXPECT_EQ(d->GetAttribute(), 0x10);
    EXPECT_EQ(d->GetStart(), 77);
    EXPECT_EQ(d->GetGroup(), 0);
    EXPECT_EQ(d->GetLength(), 0);
    // Only the length of the date is checked, not its value.
    EXPECT_EQ(d->GetDate().size(), 8u);

    // All groups now have a directory, so nothing is added, and the table stays clean enough for
    // Sort_it to return at once.
    EXPECT_EQ(
        Logged_By([&] { fet.Make_Dummies(); }),
        (std::vector<std::string>{"Adding lost groups to FET...",
                                  "Increasing FET count from 8 to 8", "No need to sort FET"}));
}

TEST_P(FetTest, InfoListsAHalf) {
    TFileEntryTable fet;
    // The two halves list these entries in opposite order: by ID b (16) comes before a (32), by
    // group a (0) comes before b (32).
    auto a = Entry(32, 0, "A       TXT");
    auto b = Entry(16, 32, "B       TXT");
    Append(fet, *a);
    Append(fet, *b);
    fet.Sort_it();
    EXPECT_EQ(Logged_By([&] { fet.Info(fetId); }),
              (std::vector<std::string>{"FET info:", b->Info(), a->Info()}));
    EXPECT_EQ(Logged_By([&] { fet.Info(fetGroup); }),
              (std::vector<std::string>{"FET info:", a->Info(), b->Info()}));
    EXPECT_EQ(Logged_By([&] { fet.Info(3); }),
              (std::vector<std::string>{"FET info:", "***ERROR: INFO, what=3"}));
    // The static form takes a table pointer that may be null and then logs "(nil)" in place of
    // entries.
    EXPECT_EQ(Logged_By([&] { TFileEntryTable::Info(nullptr, fetId); }),
              (std::vector<std::string>{"FET info:", "(nil)"}));
}

TEST_P(FetTest, StoredAndLoadedTableIsTheSame) {
    // Without registration, Get could not turn the type word in the stream back into a table.
    TFileEntryTable::Register();
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty);
        TFileEntryTable fet;
        // IDs run down from 1000 to 961 and groups repeat 0 to 3, so neither half is in order
        // before the sort.
        for (Longint i = 0; i < 40; ++i)
            Append(fet, *Entry(1000 - i, i % 4));
        fet.Sort_it();
        // The extra entry comes after the sort, so the by-ID half has 41 slots while the by-group
        // half still has 40. Both must be stored as they are, without a sort on the way.
        if (dirty)
            Append(fet, *Entry(5, 2));

        TMemoryStream s(0, 0);
        Host.Lines.clear();
        s.Put(&fet);
        EXPECT_EQ(Host.Lines, (std::vector<std::string>{"Storing file entry table..."}));
        const std::string form = All_Bytes(s);
        const std::int64_t g = fet.ForGroup->GetSize();
        // The head takes 11 bytes: type word 1200 (B0 04), count (4), dirty byte (1) and the size
        // of the by-group half (4). That half follows, then at 11 + g the size of the by-ID half,
        // and at 15 + g its slots.
        EXPECT_EQ(form.substr(0, 11),
                  "\xB0\x04" + Le32(fet.Count) + std::string(1, dirty ? '\1' : '\0') + Le32(g));
        EXPECT_EQ(form.substr(11, g), All_Bytes(*fet.ForGroup));
        EXPECT_EQ(form.substr(11 + g, 4), Le32(static_cast<Longint>(fet.ForId->GetSize())));
        EXPECT_EQ(form.substr(15 + g), All_Bytes(*fet.ForId));

        // All_Bytes left the position at the end of the stream, so it must go back to 0 before
        // Get.
        s.Seek(0);
        Host.Lines.clear();
        std::unique_ptr<TStreamable> p = s.Get();
        // A borrowed pointer; p stays the owner and has to outlive every use of loaded.
        auto* loaded = dynamic_cast<TFileEntryTable*>(p.get());
        ASSERT_NE(loaded, nullptr);
        // The table is first constructed as an empty one, which logs its own lines, and is filled
        // from the stream after that.
        EXPECT_EQ(Host.Lines.front(), "Initializing file entry table...");
        EXPECT_EQ(Host.Lines.back(), "Loading file entry table...");
        EXPECT_EQ(loaded->Count, fet.Count);
        EXPECT_EQ(loaded->Dirty, dirty);
        EXPECT_EQ(Keys(*loaded, *loaded->ForId), Keys(fet, *fet.ForId));
        EXPECT_EQ(All_Bytes(*loaded->ForGroup), All_Bytes(*fet.ForGroup));
        TMemoryStream again(0, 0);
        again.Put(loaded);
        EXPECT_EQ(All_Bytes(again), form);
    }
}

TEST_P(FetTest, AByGroupHalfNeverSortedLacksSlotsButDoesNotFail) {
    TFileEntryTable fet;
    Append(fet, *Entry(1, 3));
    Append(fet, *Entry(2, 3));
    fet.Sort_it();
    Append(fet, *Entry(3, 4));
    // Slot 2 of the by-group half was never written.
    EXPECT_EQ(fet.Get_Entry(*fet.ForGroup, 2), nullptr);
    Longint idx = 0;
    // The entry of group 4 is in the by-ID half, but group searches use the other one, where slot
    // 2 is missing. The search must treat such a slot as no match and still find group 3 in the
    // slots that are there.
    EXPECT_FALSE(fet.Search_Group(4, idx));
    EXPECT_TRUE(fet.Search_Group(3, idx));
    EXPECT_EQ(idx, 0);
    fet.Sort_it();
    EXPECT_EQ(fet.Get_Entry(*fet.ForGroup, 2)->GetGroup(), 4);
}

// The stream form of a table without its type word.
std::string Form(Longint Count, char Dirty, Longint G, const std::string& Group, Longint I,
                 const std::string& Id) {
    return Le32(Count) + std::string(1, Dirty) + Le32(G) + Group + Le32(I) + Id;
}

TEST_P(FetTest, DamagedStreamFormsFail) {
    TFileEntryTable fet;
    Append(fet, *Entry(1, 0));
    Append(fet, *Entry(2, 0));
    fet.Sort_it();
    const std::string half = All_Bytes(*fet.ForId);
    const std::string group = All_Bytes(*fet.ForGroup);
    ASSERT_EQ(half.size(), 96u);
    std::string otherType = half;
    // Slot 1 starts at byte 48 with its type word, low byte first. 1102 is 4E 04, so this one byte
    // makes it 4D 04.
    otherType[48] = static_cast<char>(0x4D); // 1101: a chain where an entry belongs

    // The whole form has 4 + 1 + 4 + 96 + 4 + 96 = 205 bytes, with the by-ID half starting at 109,
    // so a cut at 150 falls inside that half. A by-group half shorter than Count is accepted only
    // with the dirty flag set, since the next sort fills it; a by-ID half shorter than Count never
    // is.
    struct RCase {
        const char* What;
        std::string Bytes;
        bool Loads;
    } cases[] = {
        {"whole", Form(2, 0, 96, group, 96, half), true},
        {"dirty and never sorted", Form(2, 1, 0, "", 96, half), true},
        {"cut in the count", Form(2, 0, 96, group, 96, half).substr(0, 3), false},
        {"cut in a half", Form(2, 0, 96, group, 96, half).substr(0, 150), false},
        {"count beyond the by-ID half", Form(3, 1, 96, group, 96, half), false},
        {"count beyond the sorted by-group half", Form(2, 0, 48, group.substr(0, 48), 96, half),
         false},
        {"negative count", Form(-1, 0, 96, group, 96, half), false},
        {"huge half", Form(2, 0, 0x7FFFFFF0, group, 96, half), false},
        {"negative half", Form(2, 0, -48, group, 96, half), false},
        {"slot of another type", Form(2, 0, 96, group, 96, otherType), false},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(0, 0);
        s.Write(c.Bytes.data(), c.Bytes.size());
        s.Seek(0);
        // Load is called directly, not through Get, which is why these forms carry no type word.
        std::unique_ptr<TStreamable> p = TFileEntryTable::Load(s);
        EXPECT_EQ(p != nullptr, c.Loads);
        EXPECT_EQ(s.Status == stOk, c.Loads);
        if (p) {
            auto* t = static_cast<TFileEntryTable*>(p.get());
            // For the whole form this changes nothing; for the dirty one it builds the by-group
            // half from the by-ID half. Both must end up equal to the original table.
            t->Sort_it();
            EXPECT_EQ(Keys(*t, *t->ForGroup), Keys(fet, *fet.ForGroup));
        }
    }
}

// Counts the transfers that reach the file.
class TCountingBufStream : public TBufStream {
public:
    using TBufStream::TBufStream;
    // Reads and writes are counted together, one for each call that goes past the buffer to the
    // file.
    int Transfers = 0;

protected:
    ssize_t Sys_PRead(void* Buf, std::size_t Count, std::int64_t Ofs) override {
        ++Transfers;
        return TBufStream::Sys_PRead(Buf, Count, Ofs);
    }
    ssize_t Sys_PWrite(const void* Buf, std::size_t Count, std::int64_t Ofs) override {
        ++Transfers;
        return TBufStream::Sys_PWrite(Buf, Count, Ofs);
    }
};

TEST(FetFile, SortOnFileHalvesMovesBlocksNotSlots) {
    TTestHost host;
    TScratchDir dir;
    std::string saved = Get_Stream_Strategy();
    // The table is built on memory streams just to have one; both halves are replaced below before
    // any entry is written.
    Set_Stream_Strategy("M");
    TFileEntryTable fet;
    Set_Stream_Strategy(saved);
    auto* byId = new TCountingBufStream(dir.File("id"), stCreate, 1024);
    auto* byGroup = new TCountingBufStream(dir.File("group"), stCreate, 1024);
    // The table takes ownership of the streams. The raw pointers remain usable for reading the
    // counters as long as fet keeps these halves.
    fet.ForId.reset(byId);
    fet.ForGroup.reset(byGroup);
    std::mt19937 rnd(7);
    const Longint n = 20000;
    for (Longint i = 0; i < n; ++i) {
        auto e = Entry(0, static_cast<Longint>(rnd() % 500));
        e->SetID(static_cast<Longint>(rnd()));
        Append(fet, *e);
    }
    // Filling the table wrote to the by-ID file, so that counter starts over. Append never touches
    // the by-group half, whose counter is still 0.
    byId->Transfers = 0;
    fet.Sort_it();
    // A slot at a time this would be several transfers per entry.
    EXPECT_LT(byId->Transfers + byGroup->Transfers, n / 4);
    EXPECT_TRUE(Sorted_By(Keys(fet, *fet.ForId), fetId));
    EXPECT_TRUE(Sorted_By(Keys(fet, *fet.ForGroup), fetGroup));
}

INSTANTIATE_TEST_SUITE_P(Swap, FetTest, ::testing::Values("M", "F"));

using FetDeathTest = FetTest;

TEST_P(FetDeathTest, StreamErrorsEndTheProgramWithExitCode1) {
    TFileEntryTable fet;
    // Each EXPECT_EXIT block below runs in a child process, so an error set on a stream there does
    // not carry over to the next block. With one entry present, the failing Append writes slot 1,
    // the No=1 of the message.
    Append(fet, *Entry(1, 0));
    // The lines go to the standard output; the child sends it to stderr,
    // where the death test looks.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            fet.ForId->Error(stWriteError, 105);
            Append(fet, *Entry(2, 0, "README  TXT"));
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR writing file entry table: \\(-4,105\\), No=1, 'README.TXT'");
    // The error is already set when Get_Entry is called, so the read of an otherwise good slot 0
    // must end the program.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            fet.ForId->Error(stReadError, 0);
            fet.Get_Entry(*fet.ForId, 0);
        },
        ::testing::ExitedWithCode(1), "\\*\\*\\*ERROR reading file entry table: \\(-3,0\\), No=0");
    // The word at offset 0 is the type of slot 0. A registered but wrong type gives status -5,
    // with the type that was found as the second number.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            fet.ForId->Seek(0);
            fet.ForId->WriteWord(1101);
            fet.Get_Entry(*fet.ForId, 0);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR reading file entry table: \\(-5,1101\\), No=0");
    // A second entry gives the sort something to order. The pattern leaves the slot number open,
    // as it depends on which slot the sort reads first.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Append(fet, *Entry(0, 0));
            fet.ForId->Error(stError, 0);
            fet.Sort_it();
        },
        ::testing::ExitedWithCode(1), "\\*\\*\\*ERROR reading file entry table: \\(-1,0\\), No=");
}

INSTANTIATE_TEST_SUITE_P(Swap, FetDeathTest, ::testing::Values("M", "F"));

// Confirm texts also go to stderr, where a death test can see them.
class TStderrHost : public TTestHost {
public:
    Word Confirm(const std::string& Msg, Word Opt) override {
        std::fprintf(stderr, "%s\n", Msg.c_str());
        return TTestHost::Confirm(Msg, Opt);
    }
};

TEST(FetDeath, NoSwapStreamEndsTheProgram) {
    TStderrHost host;
    std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("X");
    // The table is constructed only in the child process. The system keeps the low 8 bits of an
    // exit code, so 333 arrives as 77. The by-group stream is the first to be installed and so the
    // one named in the message.
    EXPECT_EXIT(TFileEntryTable fet, ::testing::ExitedWithCode(333 % 256),
                "ERROR: Installation of ForGroup FET 'nil' failed");
    // The strategy was changed in the parent process, which goes on to run other tests and needs
    // the old one back.
    Set_Stream_Strategy(saved);
}

} // namespace
