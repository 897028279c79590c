/*
 * Checks a file allocation table held in a swap stream: single entries and raw blocks, the stored
 * form, the usage counts, and chains that are read from the table, routed through free clusters,
 * written back or appended to. Tables are mostly built by Fat_With from a short list of entries,
 * and the log lines and progress broadcasts caught by Host are compared along with the results.
 * For long chains and junk deletion the expected result comes from a walk written out cluster by
 * cluster. The fixture sets the memory swap kind before a table is made; the two tests on
 * temporary files switch it themselves.
 */
#include "nfs/TFat.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "nfs/TClusterClassification.h"
#include "storage/SwapStream.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Strings.h"

namespace {

using REntries = std::vector<std::pair<Longint, Longint>>;

// Writes the runs of a chain out as single clusters in chain order, so that tests compare plain
// lists however the chain is split into runs.
std::vector<Longint> Clusters_Of(const TChain& c) {
    std::vector<Longint> v;
    for (Longint i = 0; i < c.Cluster_Count(); ++i)
        v.push_back(c.Get_Cluster(i));
    return v;
}

// The object changes hands only after the cast has succeeded. With another type p keeps it and
// frees it on return, and a null p gives null.
std::unique_ptr<TFat> As_Fat(std::unique_ptr<TStreamable> p) {
    auto* f = dynamic_cast<TFat*>(p.get());
    if (f == nullptr)
        return nullptr;
    p.release();
    return std::unique_ptr<TFat>(f);
}

class TFatTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy("M");
        TFat::Register();
    }
    void TearDown() override { Set_Stream_Strategy(SavedStrategy); }

    // A table of Last + 1 entries with the given ones set.
    static std::unique_ptr<TFat> Fat_With(Longint Last, const REntries& Entries) {
        // Entries not listed keep the 0 of a new table, which means free. Pairs outside 0 to Last
        // are dropped by PutEntry.
        auto f = TFat::Init(Last);
        for (auto [cl, e] : Entries)
            f->PutEntry(cl, e);
        return f;
    }
    static std::vector<Longint> Entries_Of(const TFat& f) {
        std::vector<Longint> v;
        for (Longint cl = 0; cl <= f.LastCluster; ++cl)
            v.push_back(f.GetEntry(cl));
        return v;
    }
    // rfind with start position 0 can match at the front only, so a prefix that turns up later in
    // a line is not counted.
    int Lines_Starting(const std::string& Prefix) const {
        int n = 0;
        for (const std::string& l : Host.Lines)
            n += l.rfind(Prefix, 0) == 0;
        return n;
    }
    // The percentage travels as a number in InfoPtr, and the signed cast gets the closing -1 back
    // intact.
    std::vector<Longint> Progress_Values() const {
        std::vector<Longint> v;
        for (const TTestHost::RBroadcast& b : Host.Broadcasts)
            if (b.Command == cmChangeRecoveryProgress)
                v.push_back(static_cast<Longint>(reinterpret_cast<std::intptr_t>(b.InfoPtr)));
        return v;
    }

    TTestHost Host;
    std::string SavedStrategy;
};

TEST_F(TFatTest, NewTableIsFreeAndStoresInSeventyTwoBytes) {
    auto f = TFat::Init(10);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Host.Logged("FAT stream 'MEMORY' successfully installed"));
    EXPECT_EQ(f->LastCluster, 10);
    EXPECT_EQ(Entries_Of(*f), std::vector<Longint>(11, 0));
    EXPECT_EQ(f->Unused + f->Reserved + f->Used + f->Bad + f->Undefined + f->Score, 0);

    // Outside 0..LastCluster: reads give 0, writes are dropped.
    f->PutEntry(11, 5);
    f->PutEntry(-1, 5);
    EXPECT_EQ(f->GetEntry(11), 0);
    EXPECT_EQ(f->GetEntry(-1), 0);
    EXPECT_EQ(f->GetEntry(MAX_LONGINT), 0);

    f->PutEntry(10, 0x0FFFFFFF);
    TMemoryStream s(0, 0);
    f->Store(s);
    // The head is seven Longints: LastCluster first, then the five usage counts, and Score last.
    // Eleven entries of four bytes follow, so entry 10 lies at 28 + 40.
    ASSERT_EQ(s.GetSize(), 28 + 44);
    s.Seek(0);
    EXPECT_EQ(s.ReadLongint(), 10);
    s.Seek(28);
    EXPECT_EQ(s.ReadLongint(), 0);
    s.Seek(28 + 40);
    EXPECT_EQ(s.ReadLongint(), 0x0FFFFFFF);
    EXPECT_TRUE(Host.Logged("Storing fat..."));

    // A last cluster below 0 or above FAT_MAX_LAST_CLUSTER gives null instead of a table.
    EXPECT_EQ(TFat::Init(-1), nullptr);
    EXPECT_EQ(TFat::Init(FAT_MAX_LAST_CLUSTER + 1), nullptr);
}

// Reads go through a cached block of entries: every kind of write must show
// in the next read, in the block and at its borders.
TEST_F(TFatTest, EveryWriteShowsInTheNextRead) {
    auto f = Fat_With(400, {{126, 127}, {127, 128}, {128, FAT_CLOSED_END}});
    // Brings entry 127 into the cached block, so that the write after it has to show through the
    // cached copy. 127 and 128 lie on either side of a multiple of 128, where a block ends.
    EXPECT_EQ(f->GetEntry(127), 128);
    f->PutEntry(127, 300);
    EXPECT_EQ(f->GetEntry(127), 300);
    EXPECT_EQ(f->GetEntry(128), FAT_CLOSED_END);
    EXPECT_EQ(f->GetEntry(126), 127);
    // Three entries of four bytes, low byte first: 5, 6 and FAT_BAD.
    const Byte raw[12] = {5, 0, 0, 0, 6, 0, 0, 0, 0xF7, 0xFF, 0xFF, 0x0F};
    f->Put_Raw_Entries(126, raw, 3);
    EXPECT_EQ(f->GetEntry(127), 6);
    EXPECT_EQ(f->GetEntry(126), 5);
    EXPECT_EQ(f->GetEntry(128), FAT_BAD);
    // The junk deletion rewrites whole blocks: 126..128 end in no mark now.
    EXPECT_EQ(f->GetEntry(127), 6);
    // Entries 5 and 6 are free, so the links to them lead nowhere, and a bad mark ends no chain.
    // That makes three entries to free.
    EXPECT_EQ(f->Delete_Junk(), 3);
    for (Longint cl : {126, 127, 128})
        EXPECT_EQ(f->GetEntry(cl), FAT_FREE) << cl;
    // The stream holds what the reads show.
    TMemoryStream s(0, 0);
    f->Store(s);
    s.Seek(0);
    auto back = As_Fat(TFat::Load(s));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Entries_Of(*back), Entries_Of(*f));
    EXPECT_EQ(f->GetEntry(401), 0);
    EXPECT_EQ(f->GetEntry(-1), 0);
}

TEST_F(TFatTest, StreamFormRoundTrip) {
    // The -7 in the last entry is neither a link nor a mark; it has to come back unchanged and be
    // counted as undefined.
    auto f =
        Fat_With(1000, {{0, 0x0FFFFFF8}, {1, 0x0FFFFFFF}, {2, 3}, {3, 0x0FFFFFFF}, {1000, -7}});
    f->Calculate_Usage();
    f->Score = 4711;
    TMemoryStream s(0, 0);
    s.Put(f.get());
    ASSERT_EQ(s.Status, stOk);
    ASSERT_EQ(s.GetSize(), 2 + 28 + 4 * 1001);
    s.Seek(0);
    EXPECT_EQ(s.ReadWord(), 1106);
    EXPECT_EQ(s.ReadLongint(), 1000);
    EXPECT_EQ(s.ReadLongint(), f->Unused);
    s.Seek(2 + 24);
    EXPECT_EQ(s.ReadLongint(), 4711);

    s.Seek(0);
    std::unique_ptr<TFat> g = As_Fat(s.Get());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(Host.Logged("Loading fat..."));
    EXPECT_TRUE(TFat::Equal(f.get(), g.get()));
    EXPECT_EQ(g->GetEntry(1000), -7);
    // Clusters 2 to 1000 are 999 entries: 2 and 3 are used, 1000 is undefined, and 996 are free.
    // Entries 0 and 1 are not counted.
    EXPECT_EQ(g->Unused, 996);
    EXPECT_EQ(g->Used, 2);
    EXPECT_EQ(g->Undefined, 1);
    EXPECT_EQ(g->Score, 4711);
    EXPECT_EQ(s.GetPos(), s.GetSize());
}

TEST_F(TFatTest, DamagedStreamFormsFailBeforeAStreamIsMade) {
    // Builds a stored form by hand: the given last cluster, six zeros for the rest of the head,
    // then as many zero bytes as asked for, whether or not they fit the last cluster.
    auto form = [](Longint Last, std::int64_t TableBytes) {
        auto s = std::make_unique<TMemoryStream>(0, 0);
        s->WriteLongint(Last);
        for (int i = 0; i < 6; ++i)
            s->WriteLongint(0);
        for (std::int64_t i = 0; i < TableBytes; ++i)
            s->WriteByte(0);
        s->Seek(0);
        return s;
    };
    struct RCase {
        const char* What;
        std::unique_ptr<TMemoryStream> S;
    } cases[] = {
        {"negative LastCluster", form(-5, 0)},
        {"LastCluster beyond any volume", form(0x7FFFFFFF, 64)},
        {"table beyond the stream", form(FAT_MAX_LAST_CLUSTER, 64)},
        {"table one byte short", form(10, 43)},
        {"head cut short",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             s->WriteLongint(10);
             s->Seek(0);
             return s;
         }()},
    };
    for (RCase& k : cases) {
        SCOPED_TRACE(k.What);
        Host.Lines.clear();
        EXPECT_EQ(TFat::Load(*k.S), nullptr);
        EXPECT_NE(k.S->Status, stOk);
        // No installation line means that the sizes were judged before a swap stream was made, so
        // a damaged LastCluster cannot ask for a huge one.
        EXPECT_EQ(Lines_Starting("FAT stream"), 0);
    }
    // The table is copied only when it is there whole.
    auto ok = form(10, 44);
    EXPECT_NE(TFat::Load(*ok), nullptr);
    EXPECT_EQ(ok->Status, stOk);
}

TEST_F(TFatTest, CalculateUsageCountsEachKind) {
    // Cluster 3 points to itself and still counts as used, being a link within the table. The
    // values 1, 11 and 0x10000000 are neither free nor a link nor a mark, so they are undefined.
    // Entries 0 and 1 hold marks but are left out.
    auto f = Fat_With(10, {{0, 0x0FFFFFF8},
                           {1, 0x0FFFFFFF},
                           {2, 0},
                           {3, 3},
                           {4, 0x0FFFFFFF},
                           {5, 0x0FFFFFF8},
                           {6, 0x0FFFFFF7},
                           {7, 0x0FFFFFF0},
                           {8, 1},
                           {9, 11},
                           {10, 0x10000000}});
    // Stale values: the counts have to start afresh, while Score is no part of them and must stay.
    f->Unused = 99;
    f->Score = 5;
    f->Calculate_Usage();
    EXPECT_EQ(f->Unused, 1);
    EXPECT_EQ(f->Used, 3);
    EXPECT_EQ(f->Bad, 1);
    EXPECT_EQ(f->Reserved, 1);
    EXPECT_EQ(f->Undefined, 3);
    EXPECT_EQ(f->Score, 5);
    EXPECT_EQ(Progress_Values(), std::vector<Longint>{-1});
}

TEST_F(TFatTest, CalculateUsageReportsProgressEveryThousandClusters) {
    auto f = TFat::Init(4000);
    f->Calculate_Usage();
    // Told at each thousandth cluster, as its share of the way from 2 to 4000. Here the last
    // cluster is such a one too, so 100 comes before the closing -1.
    EXPECT_EQ(Progress_Values(),
              (std::vector<Longint>{Percentage(2, 4000, 1000), Percentage(2, 4000, 2000),
                                    Percentage(2, 4000, 3000), 100, -1}));
    EXPECT_EQ(f->Unused, 3999);
}

TEST_F(TFatTest, GetChain) {
    // The number in the line is LastCluster + 1, here 11: a chain with that many clusters is
    // longer than the table allows and must be a loop.
    const std::string counterLine = "***621 counter exceeded: " + l2exts(11);
    // Found tells whether a chain is given at all: a start entry below 2 or a loop gives null. A
    // chain that ends with 0x0FFFFFF8, leaves the table or runs into a free cluster is given as
    // far as it goes, with Complete false; of these ends only 0x0FFFFFFF makes it complete.
    struct RCase {
        const char* What;
        REntries Entries;
        Longint Start;
        bool Found;
        std::vector<Longint> Clusters;
        bool Complete;
        bool CounterLine;
    } cases[] = {
        {"free cluster", {}, 5, false, {}, false, false},
        {"entry 1", {{5, 1}}, 5, false, {}, false, false},
        {"closed end", {{5, 0x0FFFFFFF}}, 5, true, {5}, true, false},
        {"open end", {{5, 6}, {6, 7}, {7, 0x0FFFFFF8}}, 5, true, {5, 6, 7}, false, false},
        {"to LastCluster", {{9, 10}, {10, 0x0FFFFFFF}}, 9, true, {9, 10}, true, false},
        {"beyond LastCluster", {{9, 11}}, 9, true, {9}, false, false},
        {"into a free cluster", {{4, 2}, {2, 0}}, 4, true, {4, 2}, false, false},
        {"runs",
         {{2, 3}, {3, 8}, {8, 9}, {9, 4}, {4, 0x0FFFFFFF}},
         2,
         true,
         {2, 3, 8, 9, 4},
         true,
         false},
        {"two-cluster loop", {{5, 6}, {6, 5}}, 5, false, {}, false, true},
        {"self loop", {{5, 5}}, 5, false, {}, false, true},
        {"loop behind a prefix",
         {{2, 3}, {3, 4}, {4, 7}, {7, 8}, {8, 4}},
         2,
         false,
         {},
         false,
         true},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        Host.Lines.clear();
        auto f = Fat_With(10, k.Entries);
        std::unique_ptr<TChain> c = f->Get_Chain(k.Start);
        ASSERT_EQ(c != nullptr, k.Found);
        if (c) {
            EXPECT_EQ(Clusters_Of(*c), k.Clusters);
            EXPECT_EQ(c->Complete, k.Complete);
        }
        EXPECT_EQ(Host.Logged(counterLine), k.CounterLine);
        EXPECT_EQ(Host.Lines.size(), k.CounterLine ? 2u : 1u); // the stream line, then that
    }
}

TEST_F(TFatTest, GetChainOfALoopInALargeFatGivesNoChain) {
    // A loop that adds runs on every round: without an early stop the chain
    // would fill its runs long before the counter passes LastCluster.
    const Longint last = 200000;
    struct RCase {
        const char* What;
        REntries Entries;
        Longint Start;
    } cases[] = {
        {"two clusters apart", {{2, 4}, {4, 2}}, 2},
        {"long run, then back into it", {}, 10},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        Host.Lines.clear();
        auto f = Fat_With(last, k.Entries);
        // The empty list marks the second case, whose links are too many to write out: 10 to
        // 150000 in one run, then back to 100, so clusters 10 to 99 lead into the loop and are
        // passed once.
        if (k.Entries.empty()) {
            for (Longint cl = 10; cl < 150000; ++cl)
                f->PutEntry(cl, cl + 1);
            f->PutEntry(150000, 100);
        }
        EXPECT_EQ(f->Get_Chain(k.Start), nullptr);
        // The count named is LastCluster + 1, however early the walk gives up.
        EXPECT_TRUE(Host.Logged("***621 counter exceeded: " + l2exts(last + 1)));
    }
}

// Chains of long straight runs, across the blocks the table is read in, that
// jump, end, leave the table or loop back into a run: each gives what a walk
// link by link gives.
TEST_F(TFatTest, GetChainFollowsEveryLinkOfLongRuns) {
    // The seed is fixed, so a failing round comes up again with the same table.
    std::mt19937 rnd(20261222);
    auto any = [&](Longint Lo, Longint Hi) {
        return std::uniform_int_distribution<Longint>(Lo, Hi)(rnd);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Longint last = std::vector<Longint>{255, 1000, 5000}[round % 3];
        std::vector<Longint> e(static_cast<std::size_t>(last) + 1, FAT_FREE);
        const Longint start = any(2, last);
        Longint at = start;
        // Builds runs joined by jumps. A jump may land on a cluster that already has an entry;
        // building stops there, and the chain goes on into its own earlier part, which makes it a
        // loop.
        for (int jumps = static_cast<int>(any(0, 6)); jumps >= 0 && e[at] == FAT_FREE; --jumps) {
            // A run up to the next multiple of 128, often, so that runs end
            // where a block does.
            Longint len = any(0, 3) == 0 ? 128 - at % 128 : any(1, 400);
            // Stops before a cluster already in use, so an earlier link is not overwritten. From
            // 130 a length of 128 - 130 % 128 = 126 ends the run at 255, the last entry before a
            // multiple of 128.
            for (; len > 1 && at < last && e[at + 1] == FAT_FREE; --len, ++at)
                e[at] = at + 1;
            if (jumps > 0) {
                // Often over one cluster only, as a file written around
                // another one goes.
                const Longint next = any(0, 1) == 0 ? std::min(at + 2, last) : any(2, last);
                e[at] = next;
                at = next;
                continue;
            }
            // The chain ends closed, open, beyond the table or back in it, at a random cluster, or
            // with its last entry left free. A random cluster that is free becomes the last of an
            // incomplete chain.
            switch (any(0, 4)) {
            case 0:
                e[at] = FAT_CLOSED_END;
                break;
            case 1:
                e[at] = FAT_OPEN_END;
                break;
            case 2:
                e[at] = at == last ? last + 1 : any(2, at);
                break; // beyond, or back
            case 3:
                e[at] = any(2, last);
                break;
            default:
                break; // left free: the chain ends open there
            }
        }
        // Link by link.
        std::vector<Longint> want;
        std::vector<bool> seen(static_cast<std::size_t>(last) + 1);
        bool loops = false;
        Longint link = e[start];
        if (link >= 2) {
            want.push_back(start);
            seen[start] = true;
            // Goes on while link names a cluster of the table. A free cluster is still taken into
            // the list before its 0 ends the walk, just as Get_Chain gives 4 and 2 for an entry 4
            // that points to the free 2.
            for (; link >= 2 && link <= last; link = e[link]) {
                if (seen[link]) {
                    loops = true;
                    break;
                }
                seen[link] = true;
                want.push_back(link);
            }
        }
        REntries entries;
        for (Longint w = 2; w <= last; ++w)
            if (e[w] != FAT_FREE)
                entries.push_back({w, e[w]});
        auto f = Fat_With(last, entries);
        Host.Lines.clear();
        std::unique_ptr<TChain> c = f->Get_Chain(start);
        EXPECT_EQ(Host.Logged("***621 counter exceeded: " + l2exts(last + 1)), loops);
        if (loops || want.empty()) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Clusters_Of(*c), want);
        // link still holds the value that stopped the walk, and the closed mark alone makes the
        // chain complete.
        EXPECT_EQ(c->Complete, link == FAT_CLOSED_END);
    }
}

TEST_F(TFatTest, GetChainOfMoreRunsThanAChainHolds) {
    // Every second cluster: each one a run of its own.
    const Longint last = 2 * (CHAIN_MAX_RUNS + 10);
    // Both chains have ten clusters more than a chain can hold runs. The walk has to go on when
    // the runs are full, or the way back to the start would go unnoticed and a cut chain would be
    // given.
    for (bool loops : {false, true}) {
        SCOPED_TRACE(loops ? "then back to the start" : "then an end");
        Host.Lines.clear();
        auto f = TFat::Init(last);
        for (Longint cl = 2; cl < last; cl += 2)
            f->PutEntry(cl, cl + 2);
        f->PutEntry(last, loops ? 2 : 0x0FFFFFFF);
        std::unique_ptr<TChain> c = f->Get_Chain(2);
        EXPECT_EQ(Lines_Starting("***WARNING: "), 1);
        if (loops) {
            EXPECT_EQ(c, nullptr);
            EXPECT_TRUE(Host.Logged("***621 counter exceeded: " + l2exts(last + 1)));
        } else {
            ASSERT_NE(c, nullptr);
            // With one cluster to a run, 2, 4 and so on, the last run held ends at twice
            // CHAIN_MAX_RUNS. The chain is cut there, so it is incomplete although the table
            // closes it.
            EXPECT_EQ(c->Get_NoRuns(), CHAIN_MAX_RUNS);
            EXPECT_EQ(c->Last_Cluster(), 2 * CHAIN_MAX_RUNS);
            EXPECT_FALSE(c->Complete);
        }
    }
}

TEST_F(TFatTest, PutChain) {
    const std::string overrideLine = "***TFat.PutChain: fat entry override";
    // What counts as an override depends on the place: the first cluster may hold an end mark but
    // no link, a later one must be free, and the last of several is not checked. A line is logged
    // for an override, but the entry is replaced all the same.
    struct RCase {
        const char* What;
        REntries Before;
        std::vector<Longint> Clusters;
        bool Complete;
        REntries After;
        int Overrides;
    } cases[] = {
        {"complete into empty", {}, {5, 6, 7}, true, {{5, 6}, {6, 7}, {7, 0x0FFFFFFF}}, 0},
        {"incomplete", {}, {5, 6, 7}, false, {{5, 6}, {6, 7}, {7, 0x0FFFFFF8}}, 0},
        {"later place in use", {{6, 9}}, {5, 6, 7}, true, {{5, 6}, {6, 7}, {7, 0x0FFFFFFF}}, 1},
        {"open end at the start",
         {{5, 0x0FFFFFF8}},
         {5, 6, 7},
         true,
         {{5, 6}, {6, 7}, {7, 0x0FFFFFFF}},
         0},
        {"start already linked", {{5, 9}}, {5, 6}, true, {{5, 6}, {6, 0x0FFFFFFF}}, 1},
        {"end mark at a later place", {{6, 0x0FFFFFFF}}, {5, 6, 7}, true, {{6, 7}}, 1},
        {"last place not checked", {{7, 3}}, {5, 6, 7}, true, {{7, 0x0FFFFFFF}}, 0},
        {"one cluster", {{4, 0x0FFFFFF8}}, {4}, true, {{4, 0x0FFFFFFF}}, 0},
        {"over runs", {}, {5, 6, 9, 2}, true, {{5, 6}, {6, 9}, {9, 2}, {2, 0x0FFFFFFF}}, 0},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        Host.Lines.clear();
        auto f = Fat_With(10, k.Before);
        auto c = TChain::Init(k.Clusters[0], k.Complete);
        for (std::size_t i = 1; i < k.Clusters.size(); ++i)
            c->Add_Cluster(k.Clusters[i], k.Complete);
        f->Put_Chain(c.get());
        // Compares the listed entries only, so After may leave out what a case is not about.
        for (auto [cl, e] : k.After)
            EXPECT_EQ(f->GetEntry(cl), e) << "cluster " << cl;
        EXPECT_EQ(Lines_Starting(overrideLine), k.Overrides);
    }
    auto f = Fat_With(10, {{3, 4}});
    // A null chain is accepted and leaves the table alone.
    f->Put_Chain(nullptr);
    EXPECT_EQ(f->GetEntry(3), 4);
}

// Long runs are linked a block of entries at a time: the table and the
// override lines are those of linking cluster by cluster, also where a
// chain crosses itself, meets entries in use or leaves the table.
TEST_F(TFatTest, PutChainOfLongRunsLinksAsClusterByCluster) {
    const std::string overrideLine = "***TFat.PutChain: fat entry override";
    const Longint last = 6000;
    // Every seventh entry in use beforehand, some of them end marks.
    REntries before;
    // Takes clusters 2, 9, 16 and so on: 9 gets an end mark, 2 gets the link 62. Both kinds are
    // there because the first place of a chain treats them differently.
    for (Longint cl = 2; cl <= last; cl += 7)
        before.push_back({cl, cl % 3 == 0 ? 0x0FFFFFFF : (cl * 31) % last});
    struct RCase {
        const char* What;
        std::vector<std::pair<Longint, Longint>> Runs; // first cluster, count
        bool Complete;
    } cases[] = {
        {"one run over several blocks", {{10, 3000}}, true},
        {"runs that cross each other", {{100, 2500}, {5000, 40}, {1500, 1200}}, true},
        {"a run back over its own start", {{2000, 1100}, {2000, 5}}, false},
        {"a run past the end of the table", {{3, 20}, {5990, 30}}, true},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        auto c = TChain::Init(k.Runs[0].first, k.Complete);
        // Init has already taken the first cluster of the first run, so that run goes on with its
        // second one.
        for (std::size_t r = 0; r < k.Runs.size(); ++r)
            for (Longint i = r == 0 ? 1 : 0; i < k.Runs[r].second; ++i)
                c->Add_Cluster(k.Runs[r].first + i, k.Complete);
        // Makes sure that no two runs merged on the way, or the case would test another shape than
        // it names.
        ASSERT_EQ(c->Get_NoRuns(), static_cast<Integer>(k.Runs.size()));
        // Cluster by cluster, through the entries one at a time.
        auto want = Fat_With(last, before);
        int wantOverrides = 0;
        const std::vector<Longint> clusters = Clusters_Of(*c);
        // Each link is written before the next entry is read, so a chain that crosses itself meets
        // its own links and counts them as overrides. In the third case cluster 2000 comes up
        // twice and holds 2001 the second time.
        for (std::size_t i = 1; i < clusters.size(); ++i) {
            const Longint e = want->GetEntry(clusters[i - 1]);
            wantOverrides += i == 1 ? (e > 0 && e < 0x0FFFFFF8) : e != 0;
            want->PutEntry(clusters[i - 1], clusters[i]);
        }
        // The last cluster is written without a look at what it held. Clusters past 6000 read as 0
        // and their writes are dropped, so the part of a run beyond the table adds no override.
        want->PutEntry(clusters.back(), k.Complete ? 0x0FFFFFFF : 0x0FFFFFF8);
        Host.Lines.clear();
        auto f = Fat_With(last, before);
        f->Put_Chain(c.get());
        EXPECT_EQ(Entries_Of(*f), Entries_Of(*want));
        EXPECT_EQ(Lines_Starting(overrideLine), wantOverrides);
    }
}

TEST_F(TFatTest, RouteChain) {
    // Cl is taken as the first cluster whatever its entry holds, and Anz counts it. The others are
    // the next free clusters upwards; if there are too few, the chain is shorter and Complete is
    // false. Four clusters from 5 on, with 6, 8 and 9 in use, give 5, 7 and 10.
    struct RCase {
        const char* What;
        REntries Entries;
        Longint Cl, Anz;
        std::vector<Longint> Clusters;
        bool Complete;
    } cases[] = {
        {"over a used cluster", {{6, 0x0FFFFFFF}}, 5, 3, {5, 7, 8}, true},
        {"nothing free above", {{6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}, 5, 3, {5}, false},
        {"too few free", {{6, 1}, {8, 1}, {9, 1}}, 5, 4, {5, 7, 10}, false},
        {"one cluster", {}, 5, 1, {5}, true},
        {"none wanted", {}, 5, 0, {5}, false},
        {"up to LastCluster", {}, 8, 3, {8, 9, 10}, true},
        // A damaged length must not count down two thousand million times.
        {"damaged length", {}, 8, MAX_LONGINT, {8, 9, 10}, false},
        {"start in use", {{5, 9}}, 5, 2, {5, 6}, true},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        auto f = Fat_With(10, k.Entries);
        std::vector<Longint> before = Entries_Of(*f);
        std::unique_ptr<TChain> c = f->Route_Chain(k.Cl, k.Anz);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Clusters_Of(*c), k.Clusters);
        EXPECT_EQ(c->Complete, k.Complete);
        // Routing only chooses clusters; the table changes when the chain is given to Put_Chain.
        EXPECT_EQ(Entries_Of(*f), before);
    }
}

// Long routes over free stretches, across the blocks the table is read in,
// among used entries (and ones no link can be, negative): each takes the
// clusters a walk cluster by cluster takes.
TEST_F(TFatTest, RouteChainOverLongFreeStretchesTakesWhatTheWalkTakes) {
    std::mt19937 rnd(20261223);
    auto any = [&](Longint Lo, Longint Hi) {
        return std::uniform_int_distribution<Longint>(Lo, Hi)(rnd);
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Longint last = std::vector<Longint>{300, 2000, 5000}[round % 3];
        std::vector<Longint> e(static_cast<std::size_t>(last) + 1, FAT_FREE);
        for (Longint at = 2; at <= last;) {
            const Longint used = any(0, 3) == 0 ? any(1, 200) : any(0, 2);
            // Of the four values, -7 is below 0, and the walk further down skips only entries
            // above 0, so such a cluster is taken like a free one.
            for (Longint k = 0; k < used && at <= last; ++k, ++at)
                e[at] = std::vector<Longint>{5, 1, FAT_CLOSED_END, -7}[any(0, 3)];
            at += any(1, 400);
        }
        const Longint cl = any(2, last);
        // Goes from nothing wanted to more than the table holds; MAX_LONGINT cannot be met by a
        // table of this size.
        const Longint anz =
            std::vector<Longint>{0, 1, 2, 3, any(4, 3 * last), MAX_LONGINT}[any(0, 5)];
        // Cluster by cluster.
        std::vector<Longint> want{cl};
        Longint left = anz;
        // The start is already in the list and counts as one, so the search runs while more than
        // one is left to find.
        for (std::int64_t l = std::int64_t{cl} + 1; left > 1 && l <= last; ++l) {
            while (l <= last && e[l] > 0)
                ++l;
            if (l > last)
                break;
            want.push_back(static_cast<Longint>(l));
            --left;
        }
        REntries entries;
        for (Longint w = 2; w <= last; ++w)
            if (e[w] != FAT_FREE)
                entries.push_back({w, e[w]});
        auto f = Fat_With(last, entries);
        std::unique_ptr<TChain> c = f->Route_Chain(cl, anz);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(Clusters_Of(*c), want);
        // Complete means that the number asked for was reached. A request for 0 still gets the
        // start cluster, but is not complete.
        EXPECT_EQ(c->Complete, anz >= 1 && static_cast<Longint>(want.size()) == anz);
    }
}

TEST_F(TFatTest, AddToChain) {
    // The walk goes from Voriger to the end of its chain, links Nachheriger there and marks it as
    // the new end, open if More is set and closed if not. In the first case 5 leads to 6, so entry
    // 6 becomes 9. A bad or reserved mark is replaced like an end mark; a free entry, a 1 or a
    // link out of the table leaves everything as it was.
    struct RCase {
        const char* What;
        REntries Before;
        Longint Voriger, Nachheriger;
        bool More;
        REntries After;
    } cases[] = {
        {"to the open end",
         {{5, 6}, {6, 0x0FFFFFF8}},
         5,
         9,
         false,
         {{5, 6}, {6, 9}, {9, 0x0FFFFFFF}}},
        {"more to come", {{5, 0x0FFFFFFF}}, 5, 9, true, {{5, 9}, {9, 0x0FFFFFF8}}},
        {"after a bad mark", {{5, 0x0FFFFFF7}}, 5, 9, false, {{5, 9}, {9, 0x0FFFFFFF}}},
        {"after a reserved mark", {{5, 0x0FFFFFF0}}, 5, 9, false, {{5, 9}, {9, 0x0FFFFFFF}}},
        {"Voriger free", {}, 5, 9, false, {{5, 0}, {9, 0}}},
        {"Voriger 1", {{5, 1}}, 5, 9, false, {{5, 1}, {9, 0}}},
        {"chain runs into a free cluster", {{5, 6}}, 5, 9, false, {{5, 6}, {6, 0}, {9, 0}}},
        {"chain leaves the table", {{5, 20}}, 5, 9, false, {{5, 20}, {9, 0}}},
        {"loop", {{5, 6}, {6, 5}}, 5, 9, false, {{5, 6}, {6, 5}, {9, 0}}},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        Host.Lines.clear();
        auto f = Fat_With(10, k.Before);
        f->Add_To_Chain(k.Voriger, k.Nachheriger, k.More);
        for (auto [cl, e] : k.After)
            EXPECT_EQ(f->GetEntry(cl), e) << "cluster " << cl;
        // Of the cases that change nothing, only the loop logs a warning; the others pass without
        // a word.
        EXPECT_EQ(Lines_Starting("***WARNING: "), std::string(k.What) == "loop" ? 1 : 0);
    }
}

TEST_F(TFatTest, AddToChainThroughALoopStopsAndSaysWhere) {
    // A looping chain must not hang the program: it is left as it is.
    auto f = TFat::Init(100000);
    // One run from 100 to 90000, which then goes back to 500, so the end that the call looks for
    // does not exist.
    for (Longint cl = 100; cl < 90000; ++cl)
        f->PutEntry(cl, cl + 1);
    f->PutEntry(90000, 500);
    f->Add_To_Chain(100, 95000, false);
    EXPECT_EQ(f->GetEntry(90000), 500);
    EXPECT_EQ(f->GetEntry(95000), 0);
    ASSERT_EQ(Lines_Starting("***WARNING: "), 1);
    // The warning names cluster 100, the one the call was given, not the place where the loop
    // closes.
    EXPECT_NE(Host.Lines.back().find(l2exts(100)), std::string::npos);
}

// A chain is possible when its clusters are free, except that the first may hold an end mark. So 5
// passes at the start, while 8 is refused in the middle and at the end. The same cluster twice
// passes, as the check looks at the table and not at the chain itself.
TEST_F(TFatTest, ChainIsPossible) {
    auto f = Fat_With(10, {{5, 0x0FFFFFF8}, {8, 0x0FFFFFFF}});
    auto chain = [](std::vector<Longint> v) {
        auto c = TChain::Init(v[0], true);
        for (std::size_t i = 1; i < v.size(); ++i)
            c->Add_Cluster(v[i], true);
        return c;
    };
    EXPECT_TRUE(f->Chain_Is_Possible(nullptr));
    EXPECT_TRUE(f->Chain_Is_Possible(chain({8}).get()));
    EXPECT_TRUE(f->Chain_Is_Possible(chain({5, 6, 7}).get()));
    EXPECT_FALSE(f->Chain_Is_Possible(chain({5, 6, 7, 8}).get()));
    EXPECT_FALSE(f->Chain_Is_Possible(chain({2, 3, 8, 9}).get()));
    EXPECT_TRUE(f->Chain_Is_Possible(chain({6, 6}).get()));
}

TEST_F(TFatTest, Equal) {
    auto a = Fat_With(10, {{2, 3}});
    auto b = Fat_With(10, {{2, 3}});
    // This table has the same link and one more free entry; the next one differs from a in its
    // last entry alone.
    auto longer = Fat_With(11, {{2, 3}});
    auto other = Fat_With(10, {{2, 3}, {10, 1}});
    EXPECT_TRUE(TFat::Equal(nullptr, nullptr));
    EXPECT_FALSE(TFat::Equal(a.get(), nullptr));
    EXPECT_FALSE(TFat::Equal(nullptr, a.get()));
    EXPECT_TRUE(TFat::Equal(a.get(), b.get()));
    EXPECT_FALSE(TFat::Equal(a.get(), longer.get()));
    EXPECT_FALSE(TFat::Equal(a.get(), other.get()));

    // Past the first few thousand bytes too.
    auto big1 = Fat_With(100000, {{99999, 5}});
    auto big2 = Fat_With(100000, {{99999, 5}});
    EXPECT_TRUE(TFat::Equal(big1.get(), big2.get()));
    // Entry 100000 is the last one, 400,000 bytes into the table, so a comparison that stopped
    // after a first buffer would miss it.
    big2->PutEntry(100000, 0x0FFFFFFF);
    EXPECT_FALSE(TFat::Equal(big1.get(), big2.get()));
}

TEST_F(TFatTest, DeleteJunkKeepsChainsThatEnd) {
    // 4 meets 3 before 3 is a head, and 2 takes 3 after it; in the second
    // pass 3 is no longer a head.
    auto f = Fat_With(10, {{2, 3}, {3, 0x0FFFFFFF}, {4, 3}, {5, 0x0FFFFFF7}, {6, 6}});
    // The scan runs from the highest cluster down, and a head is a kept cluster that no kept one
    // points to yet. Freed are 4, whose target went to 2, the bad mark in 5, and 6, which points
    // to itself.
    EXPECT_EQ(f->Delete_Junk(), 3);
    std::vector<Longint> want(11, 0);
    want[2] = 3;
    want[3] = 0x0FFFFFFF;
    EXPECT_EQ(Entries_Of(*f), want);
    EXPECT_EQ(Host.Lines,
              (std::vector<std::string>{"FAT stream 'MEMORY' successfully installed",
                                        "Junk deletion pass 1...", "Junk deletion pass 2...",
                                        "Modifying FAT..."}));
    std::vector<Longint> progress = Progress_Values();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -1);
}

TEST_F(TFatTest, DeleteJunkTracesBackwardLinksInLaterPasses) {
    // 9 -> 4 -> 8 -> 3 -> end: every link to a higher cluster costs a pass
    // (3, then 8 and 4, then 9). 10 points to 8 as well, but the scan meets
    // 4 right after 8 became a head, and 4 takes it.
    auto f = Fat_With(10, {{9, 4}, {4, 8}, {8, 3}, {3, 0x0FFFFFFF}, {10, 8}, {2, 7}});
    EXPECT_EQ(f->Delete_Junk(), 2);
    EXPECT_EQ(f->GetEntry(9), 4);
    EXPECT_EQ(f->GetEntry(4), 8);
    EXPECT_EQ(f->GetEntry(8), 3);
    EXPECT_EQ(f->GetEntry(3), 0x0FFFFFFF);
    EXPECT_EQ(f->GetEntry(10), 0);
    EXPECT_EQ(f->GetEntry(2), 0); // a stray pointer
    // Three passes find something; the fourth finds nothing, and that is what ends the search.
    EXPECT_EQ(Lines_Starting("Junk deletion pass "), 4);

    // Of two clusters below a head, the nearer one takes it.
    auto g = Fat_With(10, {{7, 8}, {4, 8}, {8, 0x0FFFFFFF}});
    EXPECT_EQ(g->Delete_Junk(), 1);
    EXPECT_EQ(g->GetEntry(7), 8);
    // On the way down 7 is met first and takes 8, so 8 is no longer a head when 4 is looked at.
    EXPECT_EQ(g->GetEntry(4), 0);
}

TEST_F(TFatTest, DeleteJunkTakesEveryEndOfChainMark) {
    // mkfs.fat ends the root directory with $0FFFFFF8; every value from
    // $0FFFFFF8 to $0FFFFFFF ends a chain on the disk.
    for (Longint mark = FAT_EOC_FIRST; mark <= FAT_EOC_LAST; ++mark) {
        SCOPED_TRACE(Hex(mark, 8));
        auto f = Fat_With(10, {{2, 3}, {3, mark}});
        EXPECT_EQ(f->Delete_Junk(), 0);
        EXPECT_EQ(f->GetEntry(2), 3);
        EXPECT_EQ(f->GetEntry(3), mark);
    }
    // Values just below and above the range of end marks, and some further off. None of them
    // closes a chain, so 3 is freed, and 2, which led to it, as well.
    for (Longint mark :
         {FAT_BAD, FAT_RESERVED_FIRST, FAT_RESERVED_LAST, Longint{0x10000000}, Longint{-1}}) {
        SCOPED_TRACE(Hex(mark, 8));
        auto f = Fat_With(10, {{2, 3}, {3, mark}});
        EXPECT_EQ(f->Delete_Junk(), 2);
        EXPECT_EQ(f->GetEntry(2), 0);
        EXPECT_EQ(f->GetEntry(3), 0);
    }
}

// Junk deletion cluster by cluster, pass after pass until one finds
// nothing, as the table had it before any pass was spared: the entries it
// keeps, the count it frees and the passes it tells.
struct RJunkReference {
    std::vector<Longint> Entries;
    Longint Deleted = 0;
    int Passes = 0;
};
// Works on its own copy of the table. A cluster is kept if it holds an end mark or points to a
// head, and then becomes the head itself. The scan goes from the top down, so a link to a higher
// cluster can be followed in the same pass, while one to a lower cluster may have to wait for the
// next.
RJunkReference Delete_Junk_Cluster_By_Cluster(std::vector<Longint> E) {
    const Longint last = static_cast<Longint>(E.size()) - 1;
    std::vector<bool> current(E.size()), assigned(E.size());
    bool found;
    int pass = 0;
    do {
        ++pass;
        found = false;
        for (Longint w = last; w >= 2; --w) {
            const Longint p = E[w];
            if (p < 2 || (pass > 1 && assigned[w]))
                continue;
            if (p >= FAT_EOC_FIRST && p <= FAT_EOC_LAST) {
                found = true;
                current[w] = assigned[w] = true;
            } else if (p <= last && current[p]) {
                found = true;
                current[w] = assigned[w] = true;
                // w takes the place of p as head, so of several clusters that point to p only the
                // first one met is kept.
                current[p] = false;
            }
        }
    } while (found);
    RJunkReference r;
    // The last pass, which found nothing, is counted too, since it is announced like the others.
    r.Passes = pass;
    for (Longint w = 2; w <= last; ++w)
        if (E[w] != FAT_FREE && !assigned[w]) {
            E[w] = FAT_FREE;
            ++r.Deleted;
        }
    r.Entries = std::move(E);
    return r;
}

// Tables of chains up and down, crossing, looping and cut, among junk: the
// deletion keeps, frees, tells and shows its progress as pass after pass
// cluster by cluster does, also where a pass that could find nothing is
// spared.
TEST_F(TFatTest, DeleteJunkDoesWhatPassAfterPassDoes) {
    // The cluster sets in memory, and in swap streams of temporary files.
    TScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    // The old directory is put back by a destructor because a failing ASSERT leaves the test at
    // once. Declared after dir, this object is destroyed before it, while the scratch directory
    // still exists.
    struct OTempDir {
        std::string Saved = Get_Temp_Dir();
        ~OTempDir() { Set_Temp_Dir(Saved); }
    } savedDir;
    Set_Temp_Dir(dir.Path);
    for (const char* strategy : {"M", "F"}) {
        Set_Stream_Strategy(strategy);
        // Seeded anew for each swap kind, so both work on the same tables.
        std::mt19937 rnd(20261221);
        for (int round = 0; round < 300; ++round) {
            // Sizes just below, at and just above a multiple of 1000, where progress is told, and
            // 2047, the last cluster before a block border.
            const Longint last = std::vector<Longint>{10, 999, 1000, 2047, 3001}[round % 5];
            std::vector<Longint> e(static_cast<std::size_t>(last) + 1, FAT_FREE);
            auto any = [&](Longint Lo, Longint Hi) {
                return std::uniform_int_distribution<Longint>(Lo, Hi)(rnd);
            };
            // Rounds of a kind: clean tables of chains going up only, then
            // chains going down too, then junk and loops on top.
            const int kind = round % 3;
            for (int c = 0, chains = static_cast<int>(any(1, 12)); c < chains; ++c) {
                Longint at = any(2, last);
                // Runs that begin where the progress is told, or where a
                // block of the table does.
                if (c == 0 && round < 60)
                    at = std::min<Longint>(
                        last, std::vector<Longint>{1000, 1024, 2000, 2048, 999, 1025}[round % 6]);
                // A chain stops where it would leave the table or where it has met an entry
                // already set, so chains can run into each other without overwriting. If the last
                // cluster is still free, it gets an end mark nine times in ten; otherwise the
                // chain stays cut.
                for (Longint n = any(1, 40); n > 1; --n) {
                    const Longint next = kind == 0 ? at + 1 : any(2, last);
                    if (next > last || e[at] != FAT_FREE)
                        break;
                    e[at] = next;
                    at = next;
                }
                if (e[at] == FAT_FREE && any(0, 9) > 0)
                    e[at] = any(FAT_EOC_FIRST, FAT_EOC_LAST);
            }
            if (kind == 2)
                for (Longint j = any(0, last / 4); j > 0; --j) {
                    // Junk goes into free clusters only. One in four points to itself, the others
                    // anywhere from 1 to five past the last cluster.
                    const Longint w = any(2, last);
                    if (e[w] == FAT_FREE)
                        e[w] = any(0, 3) == 0 ? w : any(1, last + 5);
                }
            SCOPED_TRACE(std::string(strategy) + " round " + std::to_string(round));
            REntries before;
            for (Longint w = 2; w <= last; ++w)
                if (e[w] != FAT_FREE)
                    before.push_back({w, e[w]});
            const RJunkReference want = Delete_Junk_Cluster_By_Cluster(e);
            Host.Lines.clear();
            Host.Broadcasts.clear();
            auto f = Fat_With(last, before);
            // Cleared again, since making the table has logged its installation line.
            Host.Lines.clear();
            Host.Broadcasts.clear();
            ASSERT_EQ(f->Delete_Junk(), want.Deleted);
            std::vector<Longint> got = Entries_Of(*f);
            // Sets entries 0 and 1 equal, which leaves clusters 2 and up to be compared.
            for (Longint w = 0; w < 2; ++w)
                got[w] = want.Entries[w];
            ASSERT_EQ(got, want.Entries);
            std::vector<std::string> lines;
            std::vector<Longint> progress;
            // A pass tells its progress at the multiples of 1000 from the top down, with the
            // cluster mirrored so that the share grows. For a last cluster of 3001 these are 3000,
            // 2000 and 1000, told as the shares of 3, 1003 and 2003. A single -1 closes the passes
            // together.
            for (int p = 1; p <= want.Passes; ++p) {
                lines.push_back("Junk deletion pass " + std::to_string(p) + "...");
                for (Longint t = last - last % 1000; t >= 2; t -= 1000)
                    progress.push_back(Percentage(2, last, last + 2 - t));
            }
            progress.push_back(-1);
            lines.push_back("Modifying FAT...");
            // The rewriting goes upwards and tells each hundredth cluster, then sends a -1 of its
            // own.
            for (Longint t = 100; t <= last; t += 100)
                progress.push_back(Percentage(2, last, t));
            progress.push_back(-1);
            ASSERT_EQ(Host.Lines, lines);
            ASSERT_EQ(Progress_Values(), progress);
            // The usage, counted on the deletion's way, is what a walk
            // counts, with the walk's progress; after a write it is counted
            // afresh.
            std::vector<Longint> left = want.Entries;
            for (int write = 0; write < 2; ++write) {
                if (write == 1) {
                    f->PutEntry(2, FAT_BAD);
                    left[2] = FAT_BAD;
                }
                Longint count[5] = {};
                // The places in count follow the order of the vector compared below: free, used,
                // reserved, bad, undefined. A cluster that points to itself counts as used.
                for (Longint w = 2; w <= last; ++w) {
                    const Longint v = left[static_cast<std::size_t>(w)];
                    const bool used =
                        (v >= 2 && v <= last) || (v >= FAT_EOC_FIRST && v <= FAT_EOC_LAST);
                    ++count[v == FAT_FREE                                       ? 0
                            : used                                              ? 1
                            : v >= FAT_RESERVED_FIRST && v <= FAT_RESERVED_LAST ? 2
                            : v == FAT_BAD                                      ? 3
                                                                                : 4];
                }
                Host.Broadcasts.clear();
                f->Calculate_Usage();
                EXPECT_EQ(
                    std::vector<Longint>({f->Unused, f->Used, f->Reserved, f->Bad, f->Undefined}),
                    std::vector<Longint>(count, count + 5));
                std::vector<Longint> told;
                for (Longint t = 1000; t <= last; t += 1000)
                    told.push_back(Percentage(2, last, t));
                told.push_back(-1);
                ASSERT_EQ(Progress_Values(), told);
            }
        }
    }
}

TEST_F(TFatTest, MakeRelatedClusterClassification) {
    // The links are followed from cluster 2 upwards. 2 marks 3 as a continuation, but 3 comes
    // next, is free and loses its FAT bits; 5 marks 4 when 4 has already been dealt with, so that
    // mark stays. 7, 8 and 9 have no usable link or end and finish with 0.
    auto f = Fat_With(12, {{2, 3}, // 3 is free: pointed to from below, it ends with no class
                           {5, 4}, // 4 is free: pointed to from above, it keeps clFatCont
                           {6, 0x0FFFFFFF},  // an end
                           {7, 7},           // points to itself
                           {8, 13},          // beyond LastCluster
                           {9, 0x0FFFFFF7},  // bad
                           {10, 0x10000000}, // above the marks: counts as an end here
                           {11, 12},
                           {12, 0x0FFFFFF8}});
    TClusterClassification cc(12);
    // Classes left from before: on cluster 3 the FAT bit must go while clDirStart stays, and
    // cluster 0 lies outside the walk and keeps its bit.
    cc.SetClass(3, clDirStart | clFatEnd);
    cc.SetClass(0, clFatEnd);
    f->Make_Related_Cluster_Classification(&cc);
    struct RCase {
        Longint Cl;
        Byte Class;
    } want[] = {
        {0, clFatEnd}, // clusters 0 and 1 are not touched
        {1, 0},           {2, clFatStart},
        {3, clDirStart},  {4, clFatCont},
        {5, clFatStart},  {6, clFatStart | clFatEnd},
        {7, 0},           {8, 0},
        {9, 0},           {10, clFatStart | clFatEnd},
        {11, clFatStart}, {12, clFatCont | clFatEnd},
    };
    for (const RCase& k : want) {
        SCOPED_TRACE(k.Cl);
        EXPECT_EQ(cc.GetClass(k.Cl), k.Class);
    }
    // The table is walked twice and each walk closes with -1; with 12 clusters no thousandth one
    // is reached.
    EXPECT_EQ(Progress_Values(), (std::vector<Longint>{-1, -1}));
}

TEST_F(TFatTest, TemporaryFileTables) {
    TScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    std::string savedDir = Get_Temp_Dir();
    Set_Temp_Dir(dir.Path);
    Set_Stream_Strategy("F");
    {
        // The tables live in this inner block, so their temporary files are gone before the
        // directory is checked at the end.
        const Longint last = 100000;
        auto f = TFat::Init(last);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Lines_Starting("FAT stream 'TTempBufStream: " + dir.Path), 1);
        // In an empty table the route is one run from 2 to 60001. Cluster 80000 lies clear of it
        // and points to the free 80001, so there is exactly one entry to delete and the chain must
        // come back unchanged.
        auto c = f->Route_Chain(2, 60000);
        ASSERT_NE(c, nullptr);
        f->Put_Chain(c.get());
        f->PutEntry(80000, 80001); // junk
        EXPECT_EQ(f->Delete_Junk(), 1);
        std::unique_ptr<TChain> back = f->Get_Chain(2);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(TChain::Equal(c.get(), back.get()));
        EXPECT_TRUE(back->Complete);

        TMemoryStream s(0, 0);
        s.Put(f.get());
        s.Seek(0);
        std::unique_ptr<TFat> g = As_Fat(s.Get());
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(TFat::Equal(f.get(), g.get()));
    }
    Set_Temp_Dir(savedDir);
    // Every table took its temporary file along.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path));
}

} // namespace
