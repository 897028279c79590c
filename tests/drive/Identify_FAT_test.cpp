/*
 * Checks how a FAT copy is located from chain fragments alone, from the vote counter up to the
 * whole identification. Examine_Sectors_For_Fat turns a fragment into a vote for the sector where
 * its copy must begin, TNumberStatistic counts the votes, and Identify_FAT picks one of the best
 * copies, reads it into Fat and sets FatIdent and, for a short copy, Cluster.Last. The geometry
 * must be in place before that, since it bounds both the scanned window and the table's length.
 * The last test covers NoFat, which asks for the partition size when no table was found.
 */
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "drive/TDriveHandler.h"
#include "drive/TNumberStatistic.h"
#include "storage/SwapStream.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"
#include "util/Strings.h"

namespace {

using RVotes = std::vector<std::pair<Longint, Longint>>; // PointingTo, Count

// Flattens the statistic into pairs in its own order, so that a comparison also checks that the
// items stay sorted by sector.
RVotes Votes(const TNumberStatistic& s) {
    RVotes v;
    for (int i = 0; i < s.Count(); ++i)
        v.push_back({s.Item(i)->PointingTo, s.Item(i)->Count});
    return v;
}

// Two votes for 4000 come from sectors 4100 and 4050. The count rises to 2, but the source stays
// at 4100, the first one added.
TEST(NumberStatistic, AddCountsPerSectorAndKeepsTheFirstSource) {
    TTestHost host;
    TNumberStatistic s;
    s.Add(4000, 4100);
    s.Add(40, 500);
    s.Add(4000, 4050); // lower: found later in the downward scan
    EXPECT_EQ(Votes(s), (RVotes{{40, 1}, {4000, 2}}));
    EXPECT_EQ(s.Item(1)->FromWhereMax, 4100);
    s.Print();
    EXPECT_EQ(host.Lines,
              (std::vector<std::string>{"1x 40 from min. 500", "2x 4000 from min. 4100"}));
}

// Items leave by count and, among equal counts, from the lowest sector up: with 3, 3, 3 and two to
// keep, sector 40 goes. The survivors keep their order by sector.
TEST(NumberStatistic, KeepBestDropsTheLowestCountsLowerSectorsFirst) {
    struct RCase {
        RVotes In;
        Integer Keep;
        RVotes Out;
    } cases[] = {
        {{{40, 7}, {2000, 3}, {4000, 7}}, 2, {{40, 7}, {4000, 7}}},
        {{{40, 3}, {2000, 3}, {4000, 3}},
         2,
         {{2000, 3}, {4000, 3}}}, // ties: lower sectors go first
        {{{40, 1}, {2000, 9}, {4000, 2}}, 1, {{2000, 9}}},
        {{{40, 1}, {2000, 1}}, 2, {{40, 1}, {2000, 1}}}, // nothing to drop
        {{{40, 5}}, 2, {{40, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.In) + " keep " + std::to_string(c.Keep));
        TTestHost host;
        TNumberStatistic s;
        // Add counts one vote per call, so a count of 7 is replayed as seven calls.
        for (auto [sector, count] : c.In)
            for (Longint i = 0; i < count; ++i)
                s.Add(sector, sector + 1);
        s.Keep_Best(c.Keep);
        EXPECT_EQ(Votes(s), c.Out);
        // The line is logged also where nothing has to be dropped.
        EXPECT_TRUE(host.Logged("Keeping best " + std::to_string(c.Keep) + " counts..."));
    }
}

// Chain fragments written into single sectors, then scanned.
TEST(ExamineSectorsForFat, FragmentsVoteForTheirCopysFirstSector) {
    struct RPut {
        Longint Sector;
        int K;
        Longint Value;
    };
    // Entry firstK holds firstValue, so it belongs to cluster firstValue - 1. With (16000, 8,
    // 5001) the entries 8 to 12 link 5000 to 5005 and entry 13 ends the chain.
    auto run = [](Longint sector, int firstK,
                  Longint firstValue) { // five rising links and an end mark
        std::vector<RPut> p;
        for (int i = 0; i < 5; ++i)
            p.push_back({sector, firstK + i, firstValue + i});
        p.push_back({sector, firstK + 5, FAT_EOC_LAST});
        return p;
    };
    // A fragment is accepted only if its cluster's place within a sector is the entry it was found
    // at. Cluster 5000 is 39 * 128 + 8, so entry 8 fits and entry 100 does not. Likewise 1999995
    // is 15624 * 128 + 123, which puts the copy at 16000 - 15624 = 376. In the broken runs at most
    // two good links stand directly before the end mark, too few for a vote.
    struct RCase {
        const char* Name;
        std::vector<RPut> Puts;
        RVotes Expected;
        // Null where the run breaks without a message to look for.
        const char* Logged;
    } cases[] = {
        // Entry 8 points to 5001: it is cluster 5000's, 39 sectors and 8 entries into its copy.
        {"entries 8-12",
         run(16000, 8, 5001),
         {{16000 - 39, 1}},
         "FAT chain targeting 15961 found in sector 16000, entry 8"},
        {"entries 100-104",
         run(16000, 100, 5001),
         {},
         "***Not accepted, chain does not point to sector start"},
        {"end mark at entry 0 of the sector above, 2000000 a cluster",
         {{16001, 0, FAT_EOC_LAST},
          {16000, 127, 2000000},
          {16000, 126, 1999999},
          {16000, 125, 1999998},
          {16000, 124, 1999997},
          {16000, 123, 1999996}},
         {{16000 - 1999995 / 128, 1}},
         "FAT chain targeting 376 found in sector 16000, entry 123"},
        {"2000001 is no cluster",
         {{16001, 0, FAT_EOC_LAST},
          {16000, 127, 2000001},
          {16000, 126, 2000000},
          {16000, 125, 1999999},
          {16000, 124, 1999998},
          {16000, 123, 1999997},
          {16000, 122, 1999996}},
         {},
         nullptr},
        {"2 breaks the run",
         {{16000, 14, FAT_EOC_LAST},
          {16000, 13, 5006},
          {16000, 12, 5005},
          {16000, 11, 2},
          {16000, 10, 5004},
          {16000, 9, 5003},
          {16000, 8, 5002},
          {16000, 7, 5001}},
         {},
         nullptr},
        {"a gap breaks the run",
         {{16000, 13, FAT_EOC_LAST},
          {16000, 12, 5005},
          {16000, 11, 5004},
          {16000, 10, 5002},
          {16000, 9, 5001},
          {16000, 8, 5000}},
         {},
         nullptr},
        {"only $0FFFFFFF opens a fragment",
         {{16000, 13, FAT_EOC_FIRST},
          {16000, 12, 5005},
          {16000, 11, 5004},
          {16000, 10, 5003},
          {16000, 9, 5002},
          {16000, 8, 5001}},
         {},
         nullptr},
        // Cluster 1 000 000 lies 7812 sectors into its copy: the copy would begin before sector 0.
        {"a copy before the disk",
         run(100, 64, 1000001),
         {},
         "***Not accepted, chain points before the start of the disk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestHost host;
        TTinyVolume v;
        for (const auto& p : c.Puts)
            v.Put_Long(p.Sector, p.K, p.Value);
        // The first put has to name the highest sector of the case. Where a fragment crosses a
        // sector border, that is the sector with the end mark, 16001, and the range then still
        // reaches down to 16000.
        Longint top = c.Puts.front().Sector;
        auto stat = v.D->Examine_Sectors_For_Fat(top - 1, top + 1);
        ASSERT_NE(stat, nullptr);
        EXPECT_EQ(Votes(*stat), c.Expected);
        if (c.Logged != nullptr) {
            EXPECT_TRUE(host.Logged(c.Logged));
        }
        // The scan closes with a progress broadcast of -1; the number travels in the pointer
        // itself.
        EXPECT_EQ(host.Broadcasts.back().Command, cmChangeRecoveryProgress);
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(host.Broadcasts.back().InfoPtr), -1);
    }
}

using RChains = std::vector<std::pair<Longint, Longint>>; // first and last cluster of each chain

// The default geometry, as the cluster size search would have set it.
void Set_Geometry(TTinyVolume& v) {
    v.D->Cluster.Size = TTinyVolume::CLUSTER_SIZE;
    v.D->Cluster.StartSektor = TTinyVolume::CLUSTER0;
    v.D->Cluster.Last = TTinyVolume::LAST;
}

// Both ends of a chain are inclusive: {10, 20} writes ten links and an end mark at entry 20. The
// head goes in even if there are no chains.
void Copy(TTinyVolume& v, Longint start, const RChains& chains) {
    v.Fat_Head(start);
    for (auto [first, last] : chains)
        v.Fat_Chain(start, first, last);
}

struct FatIdentTest : testing::Test {
    TTestHost Host;
    TTinyVolume V;
    // The handler is made with V, before this runs, so the null check comes before Set_Geometry
    // writes through it.
    void SetUp() override {
        Set_Stream_Strategy("M");
        ASSERT_NE(V.D, nullptr);
        Set_Geometry(V);
    }
};

TEST_F(FatIdentTest, WindowCoversThreeFatLengthsBeforeTheData) {
    // 124877 / 128 is 975, and three times that reaches further back than sector 0, so the window
    // is cut off there. It ends at 991, the last sector before the data.
    V.D->Cluster.Last = 124877;
    EXPECT_FALSE(V.D->Identify_FAT());
    EXPECT_TRUE(Host.Logged("Examining sectors 0 to 991 for FAT fragments (please wait)..."));

    Host.Lines.clear();
    // 2377 / 128 is 18, and 991 - 54 gives 937.
    V.D->Cluster.Last = TTinyVolume::LAST; // 18 * 3 sectors
    V.D->Identify_FAT();
    EXPECT_TRUE(Host.Logged("Examining sectors 937 to 991 for FAT fragments (please wait)..."));
    // Only Lines was cleared, so front() is still the first broadcast of the whole test.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Host.Broadcasts.front().InfoPtr), rsIdentifyFat);
}

TEST_F(FatIdentTest, ChoiceBetweenTheCopies) {
    const std::pair<Longint, Longint> a{10, 20}, b{300, 310}, c{2000, 2100};
    // The geometry's 2378 entries need 19 sectors, so the two regular copies are 954 to 972 and
    // 973 to 991. A copy that starts later than 973 is cut off by the data at 992: from 980 on, 12
    // sectors remain. The copy at 100 shows the opposite limit: its table runs up to 991, but the
    // last cluster stays at 2377. Cluster 112700 is 880 * 128 + 60, hence its links in sector 980.
    struct RCase {
        const char* Name;
        RChains Fat1, Fat2; // none: no copy
        Longint Fat2At;
        // 0 can serve as "none" because no case places a copy at sector 0.
        Longint Start, Ende, Last; // the chosen copy; Start 0: none
        const char* Logged;
    } cases[] = {
        {"equal copies",
         {a, b},
         {a, b},
         TTinyVolume::FAT2,
         954,
         972,
         2377,
         "Fat1 and Fat2 are equal, Fat1 chosen"},
        {"one candidate", {}, {a}, TTinyVolume::FAT2, 973, 991, 2377, "Fat2 chosen"},
        {"equal scores go to FAT2",
         {a, b},
         {a, c},
         TTinyVolume::FAT2,
         973,
         991,
         2377,
         "Fat2 chosen"},
        {"the better score", {a, b, c}, {a, b}, TTinyVolume::FAT2, 954, 972, 2377, "Fat1 chosen"},
        // 12 sectors hold 1536 entries: fewer than the geometry's 2378.
        {"a short copy sets the last cluster",
         {},
         {a},
         980,
         980,
         991,
         1535,
         "***WARNING: Adjusting LastCluster from 2377 to 1535"},
        // A chain of clusters 112700..112710 has its links in sector 980
        // and votes for a copy at sector 100: 892 sectors before the data,
        // room for 114176 entries on a disk of 2378 clusters. Entries beyond
        // the disk's end name no cluster it holds (an 8 MiB input of the
        // pipeline fuzz target had a copy of 2 million entries and the copy
        // wrote a file of 494 MB, zeros beyond the disk).
        {"a copy with room for more clusters than the disk holds",
         {},
         {{112700, 112710}},
         100,
         100,
         991,
         2377,
         "Fat2 has room for 114175 entries, the disk holds clusters up to 2377"},
        {"no fragment",
         {},
         {},
         TTinyVolume::FAT2,
         0,
         0,
         2377,
         "***WARNING: could not retrieve any fat"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TTestHost host;
        TTinyVolume v;
        Set_Geometry(v);
        // Without chains not even the head is written, so the copy is entirely absent.
        if (!k.Fat1.empty())
            Copy(v, TTinyVolume::FAT1, k.Fat1);
        if (!k.Fat2.empty())
            Copy(v, k.Fat2At, k.Fat2);
        // Success, a nonzero start and a loaded table go together; the checks below hold them to
        // that.
        EXPECT_EQ(v.D->Identify_FAT(), k.Start != 0);
        EXPECT_TRUE(host.Logged(k.Logged));
        EXPECT_EQ(v.D->FatIdent.Start, k.Start);
        EXPECT_EQ(v.D->FatIdent.Ende, k.Ende);
        EXPECT_EQ(v.D->Cluster.Last, k.Last);
        EXPECT_EQ(v.D->Fat != nullptr, k.Start != 0);
        if (v.D->Fat != nullptr) {
            EXPECT_EQ(v.D->Fat->LastCluster, k.Last);
        }
        // The closing line comes last on failure too.
        EXPECT_EQ(host.Lines.back(), "END OF FAT IDENTIFICATION");
    }
}

TEST_F(FatIdentTest, StrayVotesAreDroppedAndTheUsageIsLogged) {
    Copy(V, TTinyVolume::FAT1, {{10, 20}, {300, 310}});
    Copy(V, TTinyVolume::FAT2, {{10, 20}, {300, 310}});
    // The two real copies have two votes each, so this single one loses when only the best are
    // kept.
    V.Fat_Chain(940, 15, 20);                 // a fragment of something else: one vote for 940
    V.Fat_Entry(TTinyVolume::FAT2, 500, 600); // junk: no end mark behind it
    // The same stray entry goes into both copies, which therefore stay equal, and the first is
    // chosen.
    V.Fat_Entry(TTinyVolume::FAT1, 500, 600);
    ASSERT_TRUE(V.D->Identify_FAT());
    EXPECT_TRUE(Host.Logged("1x 940 from min. 940"));
    EXPECT_TRUE(Host.Logged("2x 954 from min. 956")); // the chain of 300..310 ends in sector 956
    EXPECT_TRUE(Host.Logged("FAT1 parameters: Sectors 954 to 972, 2377 entries"));
    EXPECT_TRUE(Host.Logged("FAT2 parameters: Sectors 973 to 991, 2377 entries"));
    // The second copy is read as well, though the first is the one chosen.
    EXPECT_TRUE(Host.Logged("Reading FAT starting at sector 973 for 2378 entries"));
    EXPECT_TRUE(Host.Logged("1 Fat entries identified as junk"));
    EXPECT_EQ(V.D->FatIdent.Start, 954);
    // Entry 500 points to 600, which is free, so the link leads nowhere and is reset to 0. The
    // real link 19 to 20 is kept.
    EXPECT_EQ(V.D->Fat->GetEntry(500), 0);
    EXPECT_EQ(V.D->Fat->GetEntry(19), 20);
    // 22 links and end marks among 2376 clusters.
    EXPECT_TRUE(Host.Logged("Used:              22 (x00000016) Cluster =  0.93 %"));
    // The percentage is taken of the last cluster number: 2354 / 2377 is 99.03 %.
    EXPECT_TRUE(Host.Logged("Free:            2354 (x00000932) Cluster = 99.03 %"));
}

TEST_F(FatIdentTest, ReadFatRefusesATableNoVolumeHas) {
    // The request is logged before it is refused. The count in the line is the last cluster plus
    // 1, as with 2378 entries for cluster 2377.
    EXPECT_EQ(V.D->Read_Fat(TTinyVolume::FAT2, FAT_MAX_LAST_CLUSTER + 1), nullptr);
    EXPECT_TRUE(Host.Logged("Reading FAT starting at sector 973 for 268435441 entries"));
}

// One MB is 2048 sectors or 256 clusters here, so 1000 MB become 256000 clusters and 512 MB become
// 131072. An answer outside 512 to 4000, or one that is no number, brings an error box and the
// question again.
TEST_F(FatIdentTest, NoFatAsksForThePartitionSize) {
    // 1 024 000 clusters of 8 sectors: 4000 MB.
    struct RCase {
        const char* Name;
        std::vector<TTestHost::RInputAnswer> Answers;
        Longint Last;
        int Asked;
        int Errors;
    } cases[] = {
        {"300, then 1000", {{cmOK, "300"}, {cmOK, "1000"}}, 256000, 2, 1},
        {"cancelled", {{cmCancel, "1000"}}, 1024000, 1, 0},
        {"the offered size", {{cmOK, "4000"}}, 1024000, 1, 0},
        {"too large, then cancelled", {{cmOK, "4001"}}, 1024000, 2, 1},
        {"no number", {{cmOK, "lots"}, {cmOK, "512"}}, 131072, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestHost host;
        // V is shared by all cases, and an accepted answer changes Cluster.Last, so it is set anew
        // for each.
        V.D->Cluster.Last = 1024000;
        host.InputAnswers.assign(c.Answers.begin(), c.Answers.end());
        V.D->NoFat();
        EXPECT_EQ(V.D->Cluster.Last, c.Last);
        ASSERT_EQ(static_cast<int>(host.InputBoxes.size()), c.Asked);
        for (const auto& box : host.InputBoxes) {
            EXPECT_EQ(box.Title, "Specify partition size");
            EXPECT_EQ(box.Label, "Size (MBytes): ");
            // The offer is the size from the geometry each time, not the answer just refused.
            EXPECT_EQ(box.Offered, "4000");
            EXPECT_EQ(box.MoreLines, 3);
            EXPECT_EQ(box.Limit, 20);
        }
        ASSERT_EQ(static_cast<int>(host.Boxes.size()), c.Errors);
        for (const auto& b : host.Boxes) {
            EXPECT_EQ(b.Text, "The size must be between 512 and 4000");
            EXPECT_EQ(b.Flags, mfError | mfOKButton);
        }
        // The warning appears once, however often the size is asked for.
        EXPECT_EQ(host.NoFatWarnings, 1);
        EXPECT_EQ(host.Lines.front(), "***WARNING: No valid Fat chosen");
        EXPECT_EQ(host.Lines[1], NO_FAT_WARNING_LINES[0]);
        // The change is logged exactly when the number differs; accepting the offered 4000 MB logs
        // nothing.
        EXPECT_EQ(host.Logged("Last cluster changed to " + l2exts(c.Last)), c.Last != 1024000);
    }

    // Any table will do here, as NoFat only needs Fat to be set. The fresh host shows that not
    // even a line is logged.
    V.D->Fat = TFat::Init(10);
    TTestHost host;
    V.D->NoFat(); // a FAT: nothing to ask
    EXPECT_TRUE(host.Lines.empty());
    EXPECT_TRUE(host.InputBoxes.empty());
}

} // namespace
