/*
 * Tests the passes that turn directory data of a damaged FAT volume into entries of a new file
 * system: the root entries gathered in Hvz, one directory cluster, and the later clusters of
 * directory chains. A test builds a TEvalVolume, puts raw entries and cluster classes into it,
 * runs a pass, then reads back filed names, classes, new chains and log lines. A filed name such
 * as README.TXT@100 carries its group: -1 for the root entry, 0 for entries of the root, otherwise
 * usually the start cluster of the directory. Clusters already assigned are not taken again, so
 * the order of entries and passes decides who gets them.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "drive/First_Evaluation.h"
#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "support/TEvalVolume.h"
#include "util/Dates.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {

using RNames = std::vector<std::string>;

// Lower-case letters: never a valid entry, and not a long-name fragment.
REntryBytes Junk() {
    return Make_Entry("junk\x01   ", "txt", 0x20, 0, 0, 0, 0);
}
// In FAT the "." entry names the directory's own first cluster, so callers pass the cluster they
// put it into. 0x10 is the directory attribute, and directories carry the length 0.
REntryBytes Dot(Longint Cl) {
    return Make_File(".          ", Cl, 0, 0x10);
}
// In FAT a start of 0 in ".." means that the parent is the root directory.
REntryBytes DotDot() {
    return Make_File("..         ", 0, 0, 0x10);
}
// 0xE5 in the first byte is FAT's mark for a deleted entry. Only the first character of the name
// is lost; start, length and the rest stay. The entry is taken by value, so the caller's own stays
// live.
REntryBytes Deleted(REntryBytes e) {
    e[0] = 0xE5;
    return e;
}

// Hvz is made by the first entry added. Entries must be in before Verwerte_Hvz runs, because that
// call leaves Hvz null.
void Add_Root(TEvalVolume& t, const REntryBytes& e) {
    if (!t.D.Hvz)
        t.D.Hvz = std::make_unique<TDir>("ROOT128", 0);
    t.D.Hvz->Insert(new TVerzEintrag(e.data()));
}

// ---------------------------------------------------------------- Verwerte_Hvz

TEST(VerwerteHvz, RootEntryFirstThenTheLiveQualifiedRootEntries) {
    // The same entries must be filed in both modes; only the "Added:" lines may differ.
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "/FAST" : "normal");
        OSwitch f(Maint_Fast, fast);
        TEvalVolume t;
        // 8 sectors x 1000 clusters x 512 bytes = 4096000. A file exactly as long as the volume is
        // already refused, since its own directory needs room too.
        const Longint tooLong = 8 * 1000 * 512; // the whole volume
        Add_Root(t, File_Entry("README.TXT", 10, 100));
        Add_Root(t, File_Entry("SAME.TXT", 10, 50)); // start taken: dropped
        Add_Root(t, Dir_Entry("DOCS", 10));          // a directory is filed anyway
        Add_Root(t, Deleted(File_Entry("GONE.TXT", 20, 10)));
        Add_Root(t, File_Entry("HUGE.BIN", 30, tooLong));
        Add_Root(t, File_Entry("FILE0001.CHK", 40, 10)); // excluded by the default list
        Add_Root(t, File_Entry("ROOTFILE.TXT", 2, 10));  // cluster 2 is the root's
        t.D.Verwerte_Hvz();

        auto filed = t.Filed();
        ASSERT_EQ(filed.size(), 3u);
        const TVerzEintrag& root = *filed[0];
        EXPECT_EQ(root.GetFullName(), "ROOT");
        EXPECT_TRUE(root.IsDir());
        EXPECT_EQ(root.GetStart(), 2);
        EXPECT_EQ(root.GetLength(), 0);
        EXPECT_EQ(root.GetGroup(), -1);
        EXPECT_EQ(root.GetID(), 0);
        EXPECT_EQ(root.GetDate(), Get_System_Date());
        // Of seven entries two are left beside the root. DOCS shares start 10 with README.TXT and
        // is still filed, while the file SAME.TXT with that start is not.
        EXPECT_EQ(t.Filed_Names(), (RNames{"ROOT@-1", "README.TXT@0", "DOCS@0"}));
        EXPECT_TRUE(t.Assigned(2));
        EXPECT_EQ(t.Link(2), FAT_CLOSED_END);
        EXPECT_EQ(t.Link(10), FAT_CLOSED_END);
        // The pass uses up the gathered root directory.
        EXPECT_EQ(t.D.Hvz, nullptr);

        // A refused start is reported in three lines: the cluster in use, the notice, and the
        // entry itself.
        EXPECT_TRUE(t.Host.Logged("Cluster used: " + l2exts(10)));
        EXPECT_TRUE(t.Host.Logged("    File entry ignored:"));
        EXPECT_TRUE(t.Host.Logged("        SAME.TXT 19980305 14:22:10 a_____"));
        EXPECT_TRUE(t.Host.Logged("Cluster used: " + l2exts(2)));
        EXPECT_TRUE(t.Host.Logged("Excluded main directory entry: FILE0001.CHK"));
        EXPECT_TRUE(t.Host.Logged("***WARNING: disqualified file bigger then disk"));
        EXPECT_EQ(t.Host.Logged("Added:  " + filed[1]->Info()), !fast);
        // The deleted mark replaced the G of GONE.TXT, so the search is for the part of the name
        // that would still show up in a line.
        for (const std::string& l : t.Host.Lines)
            EXPECT_EQ(l.find("ONE.TXT"), std::string::npos) << l; // the deleted one: silent
    }
}

TEST(VerwerteHvz, ExclusionMasks) {
    const std::string defaults = "FILE*.CHK;DIR*.CHK;*._DD;PCT*.FIX;DIR0????.*";
    struct RCase {
        std::string List, Name;
        bool Excluded;
    } cases[] = {
        {defaults, "FILE0001.CHK", true},
        {defaults, "DIR00001.TXT", true},
        {defaults, "OLD._DD", true},
        {defaults, "README.TXT", false},
        {defaults, "DIR001.TXT", false}, // "?" wants a character
        {"", "FILE0001.CHK", false},
        {" file*.chk ;", "FILE0001.CHK", true}, // blanks, lower case, a last ";"
        {"A;;B", "README.TXT", false},          // an empty mask names nothing
        {"*.*", "README.TXT", true},
        {"*", "README.TXT", false}, // only names without an extension
        {"*", "README", true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE("\"" + c.List + "\" " + c.Name);
        TEvalVolume t;
        // The list has to be set before Verwerte_Hvz, which applies it while filing the entries.
        t.Host.HvzExclude = c.List;
        Add_Root(t, File_Entry(c.Name, 10, 100));
        t.D.Verwerte_Hvz();
        // The root entry is filed in either case, so a count of 1 means that the file was kept
        // out.
        EXPECT_EQ(t.D.Nfs->FET->Count, c.Excluded ? 1 : 2);
        EXPECT_EQ(t.Host.Logged("Excluded main directory entry: " + c.Name), c.Excluded);
    }
}

// ------------------------------------------------------------- Verwerte_SubDir

TEST(VerwerteSubDir, AcceptanceThresholdOverTheWholeCluster) {
    // 4 sectors: 64 entries; the invalid ones fill the cluster from its end.
    struct RCase {
        // Highest accepted share of invalid entries in percent, itself included: 32 of 64 is
        // exactly 50 and passes, 33 of 64 is about 51.6 and fails.
        Integer Acceptance;
        // At most 61, because the cluster has 64 entries and slots 0 to 2 hold the valid ones.
        int Invalid;
        bool Kept;
    } cases[] = {
        {50, 32, true}, {50, 33, false}, {0, 0, true}, {0, 1, false}, {100, 61, true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Acceptance) + "% with " + std::to_string(c.Invalid));
        TEvalVolume t(4);
        t.Host.BadFileEntryAcceptance = c.Acceptance;
        t.Put(100, 0, Dot(100));
        t.Put(100, 1, DotDot());
        t.Put(100, 2, File_Entry("README.TXT", 200, 10));
        // With 33 invalid entries this fills slots 31 to 63. The slots left untouched do not count
        // as invalid, or the case of 0 percent with none invalid would be rejected.
        for (int k = 64 - c.Invalid; k < 64; ++k)
            t.Put(100, k, Junk());
        // clFatStart is set as well to show that a rejection takes away the directory classes
        // only.
        t.Set_Class(100, clDirStart | clDirCont | clFatStart);
        t.D.Verwerte_SubDir(100, 100);

        const bool warned =
            t.Host.Logged("***WARNING: Evaluation of whole sub dir cluster invalidated cluster: ");
        EXPECT_EQ(warned, !c.Kept);
        if (c.Kept) {
            EXPECT_EQ(t.Class(100), clDirStart | clDirCont | clFatStart | clAssigned);
            EXPECT_EQ(t.Filed_Names(), (RNames{"README.TXT@100"}));
        } else {
            // Both directory bits are gone and clAssigned was not added, so the cluster no longer
            // passes for a directory but remains free for other use.
            EXPECT_EQ(t.Class(100), clFatStart);
            // A rejected cluster files nothing, not even its valid README.TXT.
            EXPECT_EQ(t.D.Nfs->FET->Count, 0);
            EXPECT_TRUE(t.Host.Logged("    Cluster: " + l2exts(100) +
                                      "     Sector: " + l2exts(t.D.Cluster_to_Sektor(100))));
        }
    }
}

TEST(VerwerteSubDir, OnlyQualifiedLiveEntriesOfPlausibleLengthAndStartAreFiled) {
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "/TRACE" : "normal");
        OSwitch tr(Trace, trace);
        TEvalVolume t;
        // Room for 512 lines in advance keeps the vector from moving to a larger block while the
        // evaluation runs, which checks its own memory balance.
        t.Host.Lines.reserve(512);
        const REntryBytes twin = File_Entry("TWIN.TXT", 200, 10);
        const REntryBytes gone = Deleted(File_Entry("GONE.TXT", 210, 10));
        t.Put(100, 0, Dot(100));
        t.Put(100, 1, DotDot());
        t.Put(100, 2, File_Entry("README.TXT", 200, 10));
        t.Put(100, 3, Dir_Entry("SUB", 300));
        t.Put(100, 4, gone);
        t.Put(100, 5, Make_File("A B     TXT", 220, 10)); // valid, not qualified
        t.Put(100, 6, File_Entry("HUGE.BIN", 230, 8 * 1000 * 512));
        t.Put(100, 7, File_Entry("FAR.TXT", 1001, 10)); // beyond the last cluster
        t.Put(100, 8, twin);                            // start taken by README.TXT
        t.Set_Class(100, clDirStart);
        t.D.Verwerte_SubDir(100, 100);

        EXPECT_EQ(t.Filed_Names(), (RNames{"README.TXT@100", "SUB@100"}));
        EXPECT_TRUE(t.Assigned(100));
        EXPECT_TRUE(
            t.Host.Logged("Add file starts from sub" + l2exts(100) + " to sub " + l2exts(100)));
        EXPECT_TRUE(t.Host.Logged("Added:  " + t.Filed()[0]->Info()));
        EXPECT_TRUE(t.Host.Logged("***WARNING: disqualified file bigger then disk"));
        // Without the trace switch these entries are dropped without a word: a deleted one, and
        // one whose start is taken. The warning about a file too big for the disk comes either
        // way.
        EXPECT_EQ(t.Host.Logged("Disqualified: " + OVerzView(gone.data()).GetLongEntry()), trace);
        EXPECT_EQ(t.Host.Logged("Cluster used: " + l2exts(200)), trace);
        EXPECT_EQ(t.Host.Logged("        " + OVerzView(twin.data()).GetLongEntry()), trace);
        // The log keeps its lines: that is not a leak of the evaluation.
        EXPECT_FALSE(t.Host.Logged("***WARNING: Verwerte_Subdir: memory size mismatch"));
    }
}

// A traced entry takes three lines: its readable form, then bytes 0 to 15 and bytes 16 to 31. With
// 16 entries in the one sector, the rejected cluster gives 3 + 48 = 51 lines.
TEST(VerwerteSubDir, TraceShowsTheEntriesOfARejectedCluster) {
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "/TRACE" : "normal");
        OSwitch tr(Trace, trace);
        TEvalVolume t(1);
        // At 0 percent the single junk entry is enough to reject the cluster.
        t.Host.BadFileEntryAcceptance = 0;
        const REntryBytes dot = Dot(100), junk = Junk();
        t.Put(100, 0, dot);
        t.Put(100, 5, junk);
        t.D.Verwerte_SubDir(100, 100);

        // The evaluation line, the two warning lines, then 16 x 3.
        ASSERT_EQ(t.Host.Lines.size(), trace ? 51u : 3u);
        // Without trace the log ends after three lines, and the indexes below would run past it.
        if (!trace)
            continue;
        const OVerzView d(dot.data()), j(junk.data());
        EXPECT_EQ(t.Host.Lines[3], "    " + Readable(d.GetLongEntry()));
        EXPECT_EQ(t.Host.Lines[4], "    " + FormattedData(dot.data()));
        EXPECT_EQ(t.Host.Lines[5], "    " + FormattedData(dot.data() + 16));
        EXPECT_EQ(t.Host.Lines[3 + 3 * 5], "   >" + Readable(j.GetLongEntry()));
        EXPECT_EQ(t.Host.Lines[4 + 3 * 5], "    " + FormattedData(junk.data()));
    }
}

TEST(VerwerteSubDir, LowMemoryLeavesTheClusterForALaterPass) {
    TEvalVolume t;
    // Reserved before the limit is set, so that logging the two lines needs no larger block for
    // the vector.
    t.Host.Lines.reserve(64);
    t.Put(100, 0, File_Entry("README.TXT", 200, 10));
    t.Set_Class(100, clDirCont);
    const std::int64_t limit = Heap_Limit();
    // The limit is relative to what is in use now, which leaves 20000 bytes of room; the call
    // treats that as too little.
    Set_Heap_Limit(Heap_Live_Bytes() + 20000);
    t.D.Verwerte_SubDir(100, 100);
    // Lifted before the checks, which allocate strings and vectors themselves.
    Set_Heap_Limit(limit);

    EXPECT_EQ(t.Host.Lines,
              (RNames{"***WARNING: No memory to add file start from sub" + l2exts(100),
                      "   Advice: create more conventional memory and start again"}));
    // The class is unchanged and clAssigned is missing, so a later pass still finds an unused
    // directory continuation.
    EXPECT_EQ(t.Class(100), clDirCont);
    EXPECT_EQ(t.D.Nfs->FET->Count, 0);
}

// ----------------------------------------------------------- Make_Fat_Dir_Cont

TEST(MakeFatDirCont, LaterRootClustersGoToTheMainGroupAndStayOutOfRoutedChains) {
    TEvalVolume t;
    Add_Root(t, File_Entry("BIG.DAT", 498, 4 * 4096)); // needs 498 and three more
    // Must come before Make_Fat_Dir_Cont: it files the root entry with start 2, and that entry is
    // what leads the walk into the chain 2, 500, 501.
    t.D.Verwerte_Hvz();
    t.Chain({2, 500, 501});
    t.Put(500, 0, File_Entry("A.TXT", 600, 10));
    t.Put(500, 1, File_Entry("B.TXT", 610, 10));
    t.Put(501, 0, File_Entry("C.TXT", 620, 10));
    t.Set_Class(500, clDirCont);
    t.Set_Class(501, clDirCont);
    t.D.Make_Fat_Dir_Cont();

    EXPECT_EQ(t.Filed_Names(), (RNames{"ROOT@-1", "BIG.DAT@0", "A.TXT@0", "B.TXT@0", "C.TXT@0"}));
    // The root starts at cluster 2 but its ID is 0, so its later clusters are turned over to group
    // 0, with one line for each of the two.
    EXPECT_EQ(t.Count_Lines("Adding file entries with group 2 to group 0 (main)"), 2);
    EXPECT_EQ(t.New_Chain(2), (std::vector<Longint>{2, 500, 501}));
    EXPECT_EQ(t.Link(501), FAT_CLOSED_END);
    EXPECT_TRUE(t.Assigned(500) && t.Assigned(501));

    // Routed over the free clusters above its start, the file passes the
    // root's clusters by.
    t.Set_Class(498, clScatteredDirFileStart);
    t.D.Nfs->FET->Sort_it();
    t.D.Complete_Sub_Dir_Entries(clScatteredDirFileStart, false);
    // 4 x 4096 bytes at 4096 bytes a cluster make four clusters. 500 and 501 were assigned by the
    // walk, so the count goes on at 502.
    EXPECT_EQ(t.New_Chain(498), (std::vector<Longint>{498, 499, 502, 503}));
}

// A cluster that cannot be used is left out of the new chain, but the walk goes on behind it: with
// 300 refused, 100 is linked straight to 301.
TEST(MakeFatDirCont, WalksTheLaterClustersOfEachDirectoryChain) {
    struct RCase {
        const char* Name;
        Byte Class300, Class301;
        RNames Filed;
        std::vector<Longint> NewChain;
        // What the new FAT holds for the last cluster appended. It is closed only if that cluster
        // also ends the old chain.
        Longint EndMark;
        const char* Line;
    } cases[] = {
        {"both continue",
         clDirCont,
         clDirCont,
         {"SUB@0", "X.TXT@100", "Y.TXT@100"},
         {100, 300, 301},
         FAT_CLOSED_END,
         nullptr},
        {"a cluster that is no continuation",
         0,
         clDirCont,
         {"SUB@0", "Y.TXT@100"},
         {100, 301},
         FAT_CLOSED_END,
         "Cluster 300 is not a dir cont"},
        // The last one appended is not the chain's last: its end stays open.
        {"the last one taken already",
         clDirCont,
         clDirCont | clAssigned,
         {"SUB@0", "X.TXT@100"},
         {100, 300},
         FAT_OPEN_END,
         "Cluster 301 is already assigned"},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEvalVolume t;
        ASSERT_TRUE(t.File(Dir_Entry("SUB", 100), 0));
        t.Chain({100, 300, 301});
        t.Put(300, 0, File_Entry("X.TXT", 600, 10));
        t.Put(301, 0, File_Entry("Y.TXT", 610, 10));
        t.Set_Class(300, c.Class300);
        t.Set_Class(301, c.Class301);
        t.D.Make_Fat_Dir_Cont();

        EXPECT_EQ(t.Filed_Names(), c.Filed);
        EXPECT_EQ(t.New_Chain(100), c.NewChain);
        EXPECT_EQ(t.Link(c.NewChain.back()), c.EndMark);
        EXPECT_TRUE(t.Assigned(100));
        if (c.Line) {
            EXPECT_TRUE(t.Host.Logged(c.Line));
        }
        // In these cases Class300 is either 0 or clDirCont, so a value other than 0 means that
        // cluster 300 was evaluated.
        EXPECT_EQ(
            t.Host.Logged("Add file starts from sub" + l2exts(300) + " to sub " + l2exts(100)),
            c.Class300 != 0);
    }
}

// DEEP becomes known only when cluster 300 of SUB is read, yet its own later cluster 410 must be
// walked without a second call.
TEST(MakeFatDirCont, DirectoriesFoundOnTheWayAreWalkedInTheSamePass) {
    TEvalVolume t;
    ASSERT_TRUE(t.File(Dir_Entry("SUB", 100), 0));
    t.Chain({100, 300});
    t.Put(300, 0, Dir_Entry("DEEP", 400));
    t.Chain({400, 410});
    t.Put(410, 0, File_Entry("Z.TXT", 700, 10));
    t.Set_Class(300, clDirCont);
    t.Set_Class(410, clDirCont);
    t.D.Make_Fat_Dir_Cont();
    EXPECT_EQ(t.Filed_Names(), (RNames{"SUB@0", "DEEP@100", "Z.TXT@400"}));
    EXPECT_EQ(t.New_Chain(400), (std::vector<Longint>{400, 410}));
    ASSERT_FALSE(t.Host.Broadcasts.empty());
    EXPECT_EQ(t.Host.Broadcasts.back().Command, cmChangeRecoveryProgress);
    // The number travels in the pointer itself, so it is converted back and not dereferenced. The
    // last progress message of the pass carries -1.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(t.Host.Broadcasts.back().InfoPtr), -1);
}

// Cluster 300 is a proper continuation holding a valid file, so nothing but the check of the start
// keeps X.TXT from being filed for starts 0 and 1.
TEST(MakeFatDirCont, DirectoriesWithoutAStartInTheVolumeAreSkipped) {
    for (Longint start : {0, 1, 1001}) {
        SCOPED_TRACE(start);
        TEvalVolume t;
        ASSERT_TRUE(t.File(Dir_Entry("ODD", start), 0));
        // Entries 0 and 1 of a FAT hold its media marks; here they lead on.
        t.Damaged().PutEntry(0, 300);
        t.Damaged().PutEntry(1, 300);
        t.Damaged().PutEntry(300, FAT_CLOSED_END);
        t.Put(300, 0, File_Entry("X.TXT", 600, 10));
        t.Set_Class(300, clDirCont);
        t.D.Make_Fat_Dir_Cont();
        EXPECT_EQ(t.Filed_Names(), (RNames{"ODD@0"}));
        EXPECT_FALSE(t.Assigned(300));
    }
}

// Walked separately, start 600 would visit 601 to 699 and start 650 would visit 651 to 699 again:
// 99 + 49 = 148 lines instead of 99.
TEST(MakeFatDirCont, ChainsAreWalkedOnceHoweverManyEntriesLeadIntoThem) {
    TEvalVolume t;
    // Stale directory entries that point into a long file, and a directory
    // found twice.
    std::vector<Longint> file;
    for (Longint c = 600; c < 700; ++c)
        file.push_back(c);
    t.Chain(file);
    ASSERT_TRUE(t.File(Dir_Entry("STALE1", 650), 0));
    ASSERT_TRUE(t.File(Dir_Entry("STALE2", 600), 0));
    ASSERT_TRUE(t.File(Dir_Entry("SUB", 100), 0));
    ASSERT_TRUE(t.File(Dir_Entry("SUB", 100), 5));
    t.Chain({100, 300});
    t.Put(300, 0, File_Entry("X.TXT", 800, 10));
    t.Set_Class(300, clDirCont);
    t.D.Make_Fat_Dir_Cont();

    int notCont = 0;
    for (const std::string& l : t.Host.Lines)
        notCont += l.find(" is not a dir cont") != std::string::npos;
    EXPECT_EQ(notCont, 99); // 601 .. 699, each once
    // SUB is filed in groups 0 and 5 with the same start, but its cluster 300 is evaluated once,
    // so X.TXT is not filed twice.
    EXPECT_EQ(t.Count_Lines("Add file starts from sub" + l2exts(300) + " to sub " + l2exts(100)),
              1);
    EXPECT_EQ(t.New_Chain(100), (std::vector<Longint>{100, 300}));
}

// Continuation clusters may begin with long-name fragments: the rest of a
// name begun in the cluster before, a whole name, a deleted name. Classified
// by the first evaluation from the disk and judged by the strictest
// acceptance, such clusters are still directory continuations.
TEST(MakeFatDirCont, ContinuationClustersMayBeginWithLongNameFragments) {
    const REntryBytes shortEntry = File_Entry("QUARTE~1.TXT", 600, 10);
    // Long-name fragments stand before their short entry with the highest number first. 0x42 is
    // number 2 with the bit 0x40 for the last part, and number 1 holds the first 13 characters.
    struct RCase {
        const char* Name;
        std::vector<REntryBytes> Lead;
        RNames Filed;
    } cases[] = {
        {"the rest of a name",
         {Make_Lfn(0x01, u"Quarterly rep")},
         {"SUB@0", "QUARTE~1.TXT@100", "NOTES.TXT@100"}},
        {"a whole name",
         {Make_Lfn(0x42, u"ort.txt"), Make_Lfn(0x01, u"Quarterly rep")},
         {"SUB@0", "QUARTE~1.TXT@100", "NOTES.TXT@100"}},
        {"a deleted name",
         {Deleted(Make_Lfn(0x42, u"ort.txt")), Deleted(Make_Lfn(0x01, u"Quarterly rep")),
          Deleted(File_Entry("OLD.TXT", 610, 10))},
         {"SUB@0", "QUARTE~1.TXT@100", "NOTES.TXT@100"}},
        // Not a fragment of any name: a character below 32.
        {"a broken fragment", {Make_Lfn(0x01, u"Quarterly\x01ep")}, {"SUB@0"}},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEvalVolume t;
        // At 0 percent one fragment counted as invalid would reject the whole cluster, so the
        // first three cases prove that fragments count as valid.
        t.Host.BadFileEntryAcceptance = 0;
        ASSERT_TRUE(t.File(Dir_Entry("SUB", 100), 0));
        t.Chain({100, 300});
        int slot = 0;
        for (const REntryBytes& e : c.Lead)
            t.Put(300, slot++, e);
        t.Put(300, slot++, shortEntry);
        t.Put(300, slot++, File_Entry("NOTES.TXT", 620, 10));
        // Has to follow the last Put, since the class is worked out from the sector's contents.
        // The broken fragment ends with no file from this cluster.
        t.Set_Class(300, First_Evaluation(t.Sector_Of(300), {2025, 0}));
        t.D.Make_Fat_Dir_Cont();
        EXPECT_EQ(t.Filed_Names(), c.Filed);
    }
}

} // namespace
