#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "support/TEvalVolume.h"
#include "util/Strings.h"

namespace {

using RNames = std::vector<std::string>;
using RChain = std::vector<Longint>;

constexpr Longint CLUSTER_BYTES = 8 * 512;
constexpr std::int64_t TWO_32 = std::int64_t{1} << 32;

// Files the entry and marks its start as a scattered file start, as the
// directory passes and Classify_Scattered_File_Starts leave it.
REntryBytes Scattered(TEvalVolume& t, const std::string& Name, Longint Start, Longint Length,
                      Byte More = 0) {
    REntryBytes e = File_Entry(Name, Start, Length);
    EXPECT_TRUE(t.File(e, 0));
    t.Set_Class(Start, static_cast<Byte>(t.Class(Start) | clScatteredDirFileStart | More));
    return e;
}

std::string Retrieval(TEvalVolume& t, Longint Id) {
    auto e = t.D.Nfs->FET->Get_ID(Id);
    return e ? e->GetRetrieval() : "(none)";
}

TEST(Jobs, PackBlocksAboveTheComplementOfTheCluster) {
    EXPECT_EQ(TDriveHandler::Job2Comp(1234, 3), 3 * TWO_32 + (TWO_32 - 1234));
    for (Longint cl : {1, 2, 1234, 0x0FFFFFEF, MAX_LONGINT}) {
        SCOPED_TRACE(cl);
        for (Longint blocks : {1, 3, 4194304})
            EXPECT_EQ(TDriveHandler::Job2Cluster(TDriveHandler::Job2Comp(cl, blocks)), cl);
    }
    // Ascending: fewer blocks first, then the higher cluster.
    std::vector<std::int64_t> jobs = {
        TDriveHandler::Job2Comp(100, 3), TDriveHandler::Job2Comp(50, 1),
        TDriveHandler::Job2Comp(70, 2), TDriveHandler::Job2Comp(90, 2)};
    std::sort(jobs.begin(), jobs.end());
    RChain order;
    for (std::int64_t j : jobs)
        order.push_back(TDriveHandler::Job2Cluster(j));
    EXPECT_EQ(order, (RChain{50, 90, 70, 100}));
}

TEST(CompleteSubDirEntries, SmallestFilesFirstThenTheHigherStart) {
    TEvalVolume t;
    const REntryBytes e100 = Scattered(t, "C.TXT", 100, 3 * CLUSTER_BYTES);
    const REntryBytes e50 = Scattered(t, "A.TXT", 50, 10);
    const REntryBytes e70 = Scattered(t, "B.TXT", 70, 2 * CLUSTER_BYTES);
    const REntryBytes e90 = Scattered(t, "D.TXT", 90, 2 * CLUSTER_BYTES);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);

    std::vector<std::size_t> at;
    for (const REntryBytes* e : {&e50, &e90, &e70, &e100}) {
        auto it = std::find(t.Host.Lines.begin(), t.Host.Lines.end(),
                            "    " + OVerzView(e->data()).GetLongEntry());
        ASSERT_NE(it, t.Host.Lines.end());
        at.push_back(static_cast<std::size_t>(it - t.Host.Lines.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_TRUE(t.Host.Logged("Doing 4 jobs... "));
    EXPECT_EQ(t.New_Chain(90), (RChain{90, 91}));
    EXPECT_EQ(t.New_Chain(100), (RChain{100, 101, 102}));
}

TEST(CompleteSubDirEntries, RoutedChainsTakeTheNextFreeClustersAboveTheStart) {
    struct RCase {
        Longint Length;
        RChain Chain;
        const char* Retrieval; // a chain around another file's start is a guess
    } cases[] = {
        {4097, {100, 102}, "DG"}, // 101 is another file's start
        {4096, {100}, "D"},
        {0, {100}, "D"},
        {3 * 4096, {100, 102, 103}, "DG"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Length);
        TEvalVolume t;
        Scattered(t, "DATA.BIN", 100, c.Length);
        ASSERT_TRUE(t.File(File_Entry("OTHER.TXT", 101, 10), 0)); // not a job: no class
        t.D.Nfs->FET->Sort_it();
        t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);

        EXPECT_EQ(t.New_Chain(100), c.Chain);
        EXPECT_EQ(t.Link(c.Chain.back()), FAT_CLOSED_END);
        for (Longint cl : c.Chain)
            EXPECT_TRUE(t.Assigned(cl)) << cl;
        EXPECT_FALSE(t.Assigned(101));
        EXPECT_FALSE(t.Assigned(c.Chain.back() + 1));
        EXPECT_EQ(Retrieval(t, 100), c.Retrieval);
        EXPECT_EQ(Retrieval(t, 101), "");
    }
}

TEST(CompleteSubDirEntries, NoFileTakesTheClustersOfAnotherThatLiesInOnePiece) {
    TEvalVolume t;
    // A's second cluster would be B's start: A goes on after B's piece.
    Scattered(t, "A.BIN", 100, 2 * CLUSTER_BYTES);
    Scattered(t, "B.BIN", 101, 5 * CLUSTER_BYTES);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
    EXPECT_EQ(t.New_Chain(101), (RChain{101, 102, 103, 104, 105}));
    EXPECT_EQ(Retrieval(t, 101), "D");
    EXPECT_EQ(t.New_Chain(100), (RChain{100, 106}));
    EXPECT_EQ(Retrieval(t, 100), "DG");
    EXPECT_TRUE(t.Host.Logged("Completing 1 files around the clusters of others..."));
}

TEST(CompleteSubDirEntries, FilesOfDirectoryClustersNotYetReadKeepTheirClusters) {
    TEvalVolume t;
    t.D.UnreadDirConts = {103};
    t.D.UnreadFiles = {{110, 112}};
    Scattered(t, "A.BIN", 100, 5 * CLUSTER_BYTES);
    Scattered(t, "C.BIN", 108, 3 * CLUSTER_BYTES);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
    EXPECT_EQ(t.New_Chain(100), (RChain{100, 101, 102, 104, 105}));
    EXPECT_EQ(t.New_Chain(108), (RChain{108, 109, 113}));
    for (Longint cl : {103, 110, 111, 112})
        EXPECT_FALSE(t.Assigned(cl)) << cl;
}

TEST(CompleteSubDirEntries, FragmentedFilesFillTheGapsLowestStartFirst) {
    TEvalVolume t;
    // Pieces of one cluster with gaps between them, then two files written
    // into the gaps one after the other.
    for (Longint p : {100, 102, 104, 106, 108})
        Scattered(t, "P" + std::to_string(p) + ".TXT", p, 10);
    Scattered(t, "X.BIN", 101, 2 * CLUSTER_BYTES);
    Scattered(t, "Y.BIN", 105, 3 * CLUSTER_BYTES);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
    EXPECT_EQ(t.New_Chain(101), (RChain{101, 103}));
    EXPECT_EQ(t.New_Chain(105), (RChain{105, 107, 109}));
    EXPECT_EQ(Retrieval(t, 105), "DG");
    EXPECT_EQ(t.New_Chain(104), (RChain{104}));
}

TEST(CompleteSubDirEntries, AGuessedChainIsJudgedByTheFilesOwnStructure) {
    // A JPEG of three clusters at 100 with another file's cluster at 101:
    // its end marker tells whether going around 101 was right.
    for (bool endAfterTheGap : {true, false}) {
        SCOPED_TRACE(endAfterTheGap);
        TEvalVolume t(1);
        constexpr Longint length = 3 * 512 - 10;
        Byte* first = t.V.At(t.D.Cluster_to_Sektor(100));
        const Byte soi[] = {0xFF, 0xD8, 0xFF, 0xE0};
        std::memcpy(first, soi, sizeof soi);
        Byte* last = t.V.At(t.D.Cluster_to_Sektor(endAfterTheGap ? 103 : 102));
        last[length - 2 * 512 - 2] = 0xFF;
        last[length - 2 * 512 - 1] = 0xD9;
        Scattered(t, "PHOTO.JPG", 100, length);
        Scattered(t, "OTHER.TXT", 101, 10);
        t.D.Nfs->FET->Sort_it();
        t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
        EXPECT_EQ(t.New_Chain(100), (RChain{100, 102, 103}));
        EXPECT_EQ(Retrieval(t, 100), endAfterTheGap ? "DGV" : "DGX");
    }
}

TEST(CompleteSubDirEntries, FatChainsAreTakenWhereTheyAgreeOrWhenForced) {
    struct RCase {
        const char* Name;
        RChain OnDisk;
        bool Forced;
        RChain Chain; // empty: the entry stays incomplete
        const char* Retrieval;
    } cases[] = {
        {"agrees with the routed chain", {100, 101, 102}, false, {100, 101, 102}, "DF"},
        {"agrees, forced run", {100, 101, 102}, true, {100, 101, 102}, "DF-F"},
        {"differs", {100, 200, 201}, false, {}, ""},
        {"differs, forced run", {100, 200, 201}, true, {100, 200, 201}, "DF-F"},
        {"forced, but shorter than the length", {100, 200}, true, {}, ""},
        {"forced, but through a taken cluster", {100, 150, 201}, true, {}, ""},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEvalVolume t;
        Scattered(t, "DATA.BIN", 100, 3 * CLUSTER_BYTES, clFatStart);
        ASSERT_TRUE(t.File(File_Entry("OTHER.TXT", 150, 10), 0));
        t.Chain(c.OnDisk);
        t.D.Nfs->FET->Sort_it();
        t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart | clFatStart, c.Forced);

        EXPECT_EQ(Retrieval(t, 100), c.Retrieval);
        EXPECT_EQ(t.Assigned(100), !c.Chain.empty());
        if (c.Chain.empty()) {
            EXPECT_EQ(t.Link(100), FAT_OPEN_END); // as Add_File left it
        } else {
            EXPECT_EQ(t.New_Chain(100), c.Chain);
            EXPECT_TRUE(t.Assigned(c.Chain.back()));
        }
    }
}

TEST(CompleteSubDirEntries, RunLogsWhatItCompletes) {
    struct RCase {
        Byte Flags;
        bool Forced;
        RNames Kinds;
    } cases[] = {
        {84,
         false,
         {"    * file starts from sub directories", "    * signature file starts",
          "    * Fat approved", "    * not forced to Fat chaining"}},
        {80,
         true,
         {"    * file starts from sub directories", "    * Fat approved",
          "    * forced to Fat chaining"}},
        {68, false, {"    * file starts from sub directories", "    * signature file starts"}},
        {64, false, {"    * file starts from sub directories"}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(int{c.Flags});
        TEvalVolume t;
        // Short of the run's other bits, or assigned already: never a job.
        Scattered(t, "PART.TXT", 100, 10, c.Flags == 64 ? clAssigned : 0);
        t.D.Nfs->FET->Sort_it();
        t.Host.Lines.clear();
        t.D.Complete_Sub_Dir_Entries(c.Flags, c.Forced);

        RNames want = {"Completing files that are:"};
        want.insert(want.end(), c.Kinds.begin(), c.Kinds.end());
        want.insert(want.end(), {"Creating Job list (please wait)...",
                                 "Job stream 'MEMORY' successfully installed",
                                 "Sorting Job list (please wait)...", "Doing 0 jobs... "});
        EXPECT_EQ(t.Host.Lines, want);
        ASSERT_FALSE(t.Host.Broadcasts.empty());
        EXPECT_EQ(t.Host.Broadcasts.back().Command, cmChangeRecoveryProgress);
        EXPECT_EQ(reinterpret_cast<std::intptr_t>(t.Host.Broadcasts.back().InfoPtr), -1);
        EXPECT_EQ(t.Link(100), FAT_CLOSED_END);
        EXPECT_EQ(Retrieval(t, 100), "");
    }
}

TEST(CompleteSubDirEntries, TraceListsJobsAndFastLeavesOutTheChains) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "/FAST" : "normal");
        OSwitch tr(Trace, true);
        OSwitch f(Maint_Fast, fast);
        TEvalVolume t;
        const REntryBytes e = Scattered(t, "DATA.BIN", 100, 2 * CLUSTER_BYTES);
        t.D.Nfs->FET->Sort_it();
        t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
        const std::string entry = OVerzView(e.data()).GetLongEntry();
        EXPECT_TRUE(t.Host.Logged("Job added: " + entry));
        EXPECT_EQ(t.Host.Logged("    " + entry), !fast);
        EXPECT_EQ(t.Host.Logged("      " + t.D.Nfs->Fat->Get_Chain(100)->Get_List()), !fast);
        EXPECT_EQ(t.New_Chain(100), (RChain{100, 101}));
    }
}

// A file and a directory filed over its start share the ID and make two
// jobs for one cluster. The file is completed, once, whichever of the two
// the by-ID half holds first, and the directory stays as it was.
TEST(CompleteSubDirEntries, AStartSharedWithADirectoryCompletesTheFileOnce) {
    for (bool dirFirst : {false, true}) {
        SCOPED_TRACE(dirFirst ? "directory first" : "file first");
        TEvalVolume t;
        TVerzEintrag file(File_Entry("DATA.BIN", 100, 3 * CLUSTER_BYTES).data());
        TVerzEintrag dir(Dir_Entry("DIR", 100).data());
        ASSERT_TRUE(t.D.Nfs->Add_File(file, 0));
        ASSERT_TRUE(t.D.Nfs->Add_File(dir, 0));
        t.Set_Class(100, clScatteredDirFileStart);
        // Equal IDs: the sort may leave the two in either order.
        TFileEntryTable& fet = *t.D.Nfs->FET;
        fet.Put_Entry(*fet.ForId, 0, dirFirst ? dir : file);
        fet.Put_Entry(*fet.ForId, 1, dirFirst ? file : dir);
        fet.Dirty = false;
        t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);

        EXPECT_TRUE(t.Host.Logged("Doing 2 jobs... "));
        EXPECT_FALSE(t.Host.Logged("***TFat.PutChain: fat entry override"));
        EXPECT_EQ(t.New_Chain(100), (RChain{100, 101, 102}));
        for (Longint cl = 100; cl < 106; ++cl)
            EXPECT_EQ(t.Assigned(cl), cl <= 102) << cl;
        RNames retrievals;
        for (const auto& e : t.Filed())
            retrievals.push_back(e->GetFullName() + ":" + e->GetRetrieval());
        std::sort(retrievals.begin(), retrievals.end());
        EXPECT_EQ(retrievals, (RNames{"DATA.BIN:D", "DIR:"}));
    }
}

TEST(CompleteSubDirEntries, AJobWithoutItsEntryIsReported) {
    TEvalVolume t;
    TVerzEintrag e(File_Entry("DATA.BIN", 100, 10).data());
    e.SetID(999);
    ASSERT_TRUE(t.D.Nfs->Add_File(e, 0));
    t.Set_Class(100, clScatteredDirFileStart);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
    EXPECT_TRUE(t.Host.Logged("***ERROR: SWE 883"));
    EXPECT_FALSE(t.Assigned(100));
}

} // namespace
