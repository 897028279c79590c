// The FAT copy that survives where no chain is long enough to vote for it:
// the small images (thousands of files of one cluster, made by mkfs.fat and
// mtools) with the boot sectors and FAT 1 zeroed, identified and recovered
// whole; and hand-made tables in front of a hand-made root directory, each
// candidate taken only where its chains fit the root entries.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "nfs/TVerzEintrag.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"
#include "util/CodePage.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

// True if a line begins with Prefix. Searching with rfind from position 0 can match only at the
// beginning, so a line that merely contains the text does not count. It serves for lines whose
// end, such as the number of agreeing chains, varies with the image.
bool Logged_Prefix(const TTestHost& Host, const std::string& Prefix) {
    for (const auto& l : Host.Lines)
        if (l.rfind(Prefix, 0) == 0)
            return true;
    return false;
}

// --- The small images ---

struct SmallVolumeTest : testing::Test {
    TTestHost Host;
    // Stays open from SetUp to TearDown. A handler receives this pointer, so it must be gone
    // before TearDown closes the file; the tests hold theirs in a local variable, which ends with
    // the test body.
    FILE* Null = nullptr;
    void SetUp() override {
        Register_Collection_Types();
        Set_Stream_Strategy("M");
        Host.RecOptions = opLfnSupport | opAutoIdentify;
        Null = std::fopen("/dev/null", "w");
    }
    void TearDown() override {
        std::fclose(Null);
        Clear_Disk_Sources();
    }

    std::unique_ptr<TDriveHandler> Handler(const RDiskImage& Img) { return Image_Handler(Img.Path, Null); }
};

// The highest cluster after the identification: from the end of the disk,
// then from the chosen copy's length where the two disagree.
Longint Expected_Last(const RDiskImage& Img) {
    // The subtraction is done in 64 bits and only the quotient is narrowed to Longint.
    const Longint fromDisk = static_cast<Longint>(
        (static_cast<std::int64_t>(Img.DiskSectors) - Img.Cluster0Sector) / Img.SectorsPerCluster -
        1);
    const std::int64_t n = Img.SectorsPerFat;
    // n sectors hold the entries 0 to n * 128 - 1. The number from the disk stands if it falls in
    // the table's last sector, otherwise the table's end counts. With n = 19, cluster 2377 lies
    // between 2304 and 2431 and stays; with n = 12 the result is 1535.
    return fromDisk >= (n - 1) * 128 && fromDisk < n * 128 ? fromDisk
                                                           : static_cast<Longint>(n * 128 - 1);
}

// With 1-sector clusters the directories' chains are long and contiguous:
// they vote for FAT 2 and the candidates are never tested. With 8 sectors no
// chain is longer than two clusters, and only the signature finds FAT 2;
// with FAT 1 left too, FAT 2 is still tested first and taken.
struct RSmallCase {
    int Spc;
    const char* Damage;
    // Whether the vote finds the copy. It decides below which of the two sets of log lines must
    // appear and which must be absent.
    bool Voted;
};
constexpr RSmallCase kSmallCases[] = {{1, "fat1", true}, {8, "fat1", false}, {8, "boot", false}};

// Goes through the whole recovery for each image: identify, collect the clusters, copy the tree
// out, then compare it with the image's own list of entries.
TEST_F(SmallVolumeTest, TheSecondCopyIsFoundAndEveryFileComesBack) {
    std::string figures;
    for (const RSmallCase& c : kSmallCases) {
        const std::string what = std::to_string(c.Spc) + " sectors per cluster, damage " + c.Damage;
        SCOPED_TRACE(what);
        std::string why;
        const RDiskImage* img = Disk_Image(c.Spc, c.Damage, &why, "small");
        // The skip leaves the whole test, not just this case, so the figures gathered so far are
        // not printed either.
        if (img == nullptr)
            GTEST_SKIP() << why;
        auto d = Handler(*img);
        ASSERT_NE(d, nullptr);
        // Drops what building the handler logged, so that the checks below see only the lines of
        // Identify.
        Host.Lines.clear();
        d->Identify();
        ASSERT_TRUE(d->Is_Identified());
        EXPECT_EQ(d->Cluster.Size, c.Spc);
        ASSERT_NE(d->Fat, nullptr);
        // Index 1 is the second copy. In the "boot" case the first one is still there, and the
        // second must be chosen all the same.
        const auto fat2 = static_cast<Longint>(img->FatStartSector[1]);
        EXPECT_EQ(d->FatIdent.Start, fat2);
        EXPECT_EQ(d->FatIdent.Ende, static_cast<Longint>(fat2 + img->SectorsPerFat - 1));
        EXPECT_EQ(d->Cluster.Last, Expected_Last(*img));
        EXPECT_FALSE(Host.Logged("***WARNING: could not retrieve any fat"));
        // Reads the table's length from d->Fat, so it has to follow the null check above. The
        // count is the last cluster plus 1, entry 0 included.
        const std::string testing = "Testing FAT candidate at sector " + l2s(fat2) + " for " +
                                    l2s(d->Fat->LastCluster + 1) + " entries...";
        // The comparison works both ways: the candidate must be tested if the vote failed and must
        // not be if it succeeded.
        EXPECT_EQ(Host.Logged(testing), !c.Voted);
        EXPECT_EQ(Logged_Prefix(Host, "***FAT candidate at sector " + l2s(fat2) + " accepted: "),
                  !c.Voted);
        EXPECT_EQ(Host.Logged("Fat2 chosen"), c.Voted);
        EXPECT_FALSE(Logged_Prefix(Host, "***FAT candidate at sector " + l2s(fat2) + " refused"));
        EXPECT_TRUE(Host.Logged("Fat usage:"));

        // Needs the geometry and the table from Identify; the copying below works on the tree it
        // builds.
        d->Collect_Cluster();
        ASSERT_NE(d->Nfs, nullptr);
        TScratchDir dest;
        ASSERT_TRUE(Copy_Whole_Tree(*d, dest.Path));

        const auto dos = Dos_Paths(*img);
        int files = 0, exact = 0, byFat = 0, dirs = 0, dirsMade = 0;
        for (const RDiskEntry& e : img->Entries) {
            if (e.Deleted)
                continue;
            SCOPED_TRACE(e.Path);
            const auto p = dos.find(e.Path);
            ASSERT_NE(p, dos.end());
            // The copied tree lies below a directory ROOT under its 8.3 names. These are CP437
            // bytes and are converted to UTF-8 for the host's file system.
            std::string own = "ROOT";
            for (const auto& part : p->second.Parts)
                own += "/" + Cp437_To_Utf8(part);
            if (e.IsDir) {
                ++dirs;
                // Adds 1 for a directory that exists. The total is compared only after the loop,
                // so one missing directory does not hide the others.
                dirsMade += std::filesystem::is_directory(dest.File(own));
                continue;
            }
            // An empty file has no cluster, and the front() of its cluster list below would be
            // undefined.
            if (e.SizeBytes == 0)
                continue;
            ++files;
            const bool same = File_Bytes(dest.File(own)) == Entry_Bytes(*img, e);
            EXPECT_TRUE(same) << "not at " << own;
            exact += same;
            // Entries are looked up by their first cluster. An F in the retrieval text is what the
            // figures count as chained by the FAT, so a file that came back whole by other means
            // fails here.
            auto entry = d->Nfs->FET->Get_ID(static_cast<Longint>(e.Clusters.front()));
            const std::string retrieval = entry != nullptr ? entry->GetRetrieval() : "(none)";
            EXPECT_NE(retrieval.find('F'), std::string::npos) << "retrieval " << retrieval;
            byFat += retrieval.find('F') != std::string::npos;
        }
        EXPECT_EQ(dirsMade, dirs);
        char line[200];
        // snprintf cuts the line at the buffer's size, so a long description cannot overrun it.
        std::snprintf(line, sizeof line,
                      "[ figures  ] small tree, %s: FAT 2 %s, %d files, %d exact "
                      "at their 8.3 path, %d chained by the FAT, %d of %d directories\n",
                      what.c_str(), c.Voted ? "voted" : "by its signature", files, exact, byFat,
                      dirsMade, dirs);
        figures += line;
    }
    std::cout << figures;
}

// With both copies zeroed the volume still counts as identified: the geometry is enough, and Fat
// stays null.
TEST_F(SmallVolumeTest, WithoutEitherCopyNoCandidateIsTaken) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fats", &why, "small");
    if (img == nullptr)
        GTEST_SKIP() << why;
    auto d = Handler(*img);
    ASSERT_NE(d, nullptr);
    d->Identify();
    ASSERT_TRUE(d->Is_Identified());
    EXPECT_EQ(d->Fat, nullptr);
    EXPECT_EQ(d->FatIdent.Start, 0);
    // Cluster 2 is the first of the data area, the limit in front of which signatures are looked
    // for.
    const Longint data = static_cast<Longint>(img->Cluster_Sector(2));
    EXPECT_TRUE(Host.Logged("No FAT signature in front of sector " + l2s(data)));
    EXPECT_FALSE(Logged_Prefix(Host, "Testing FAT candidate at sector "));
    EXPECT_TRUE(Host.Logged("***WARNING: could not retrieve any fat"));
}

// --- Hand-made tables ---

// The root directory of the tiny volume (cluster 2, sector 992) and the
// chains an agreeing copy holds for it; clusters of 4096 bytes.
struct RRootFile {
    const char* Name83; // 11 characters
    Byte Attr;
    Longint Start;
    // Decides how many clusters the chain must have: 4096 bytes fit one, 4097 need two. A
    // directory entry holds 0 here, so its chain cannot be checked against a length.
    Longint Length;             // bytes
    std::vector<Longint> Chain; // clusters in the agreeing copy
};
// Nine of the ten entries have a chain, and the root's own in cluster 2 makes ten, the total in
// the "10 of 10 chains" lines. H stands at entry 200, which is 128 + 72, so it alone depends on
// the copy's second sector.
const std::vector<RRootFile> kRoot = {
    {"DOCS       ", faDirectory, 3, 0, {3, 4}},     // a directory: any chain that ends
    {"A       TXT", faArchive, 5, 100, {5}},        // one cluster
    {"B       TXT", faArchive, 6, 4097, {6, 9}},    // two, apart
    {"C       TXT", faArchive, 7, 4096, {7}},       // a cluster exactly
    {"D       TXT", faArchive, 8, 1, {8}},          // one byte
    {"E       DAT", faArchive, 10, 8192, {10, 11}}, // two clusters exactly
    {"F       DAT", faArchive, 12, 5000, {12, 13}}, // two
    {"G       DAT", faArchive, 14, 20, {14}},       // one
    {"H       DAT", faArchive, 200, 20, {200}},     // alone in the copy's second sector
    {"EMPTY   TXT", faArchive, 0, 0, {}},           // no chain to test
};

void Put_Root(TTinyVolume& V) {
    // The volume label takes slot 0 and has neither cluster nor length, so it adds no chain to
    // test.
    V.Put_Entry(
        TTinyVolume::DATA, 0,
        Make_Entry("VMTEST  ", "   ", faVolumeID, Pack_Time(9, 0, 0), Pack_Date(2001, 2, 3), 0, 0));
    // The files follow from slot 1. With the label that makes 11 entries, within the 16 that one
    // sector holds.
    int slot = 1;
    for (const RRootFile& f : kRoot) {
        V.Put_Entry(TTinyVolume::DATA, slot++, Make_File(f.Name83, f.Start, f.Length, f.Attr));
    }
}

// A copy at Start that agrees with the root: its media entries, the root's
// cluster 2 and every file's chain.
void Agreeing_Copy(TTinyVolume& V, Longint Start) {
    V.Fat_Head(Start);
    V.Fat_Entry(Start, 2, FAT_EOC_LAST);
    // Each cluster links to the next of its chain and the last gets the end mark: B becomes 6 to
    // 9, then 9 as the end. No chain here has more than one link, too short for the vote, so the
    // cases get as far as the candidates.
    for (const RRootFile& f : kRoot)
        for (std::size_t i = 0; i < f.Chain.size(); ++i)
            V.Fat_Entry(Start, f.Chain[i], i + 1 < f.Chain.size() ? f.Chain[i + 1] : FAT_EOC_LAST);
}

struct FatCandidatesTest : testing::Test {
    void SetUp() override { Set_Stream_Strategy("M"); }
};

// Each case starts from a fresh volume and spoils or adds to an agreeing copy, then names the copy
// that must be taken and the lines that give the reason. Entries changed in Make must be written
// after Agreeing_Copy, which would overwrite them.
TEST_F(FatCandidatesTest, OnlyACopyWhoseChainsFitTheRootIsTaken) {
    constexpr Longint FAT1 = TTinyVolume::FAT1, FAT2 = TTinyVolume::FAT2;
    using RSetUp = std::function<void(TTinyVolume&)>;
    // Enters the sector in the list of signatures directly, since the disk search that fills it
    // does not run here.
    const auto sign = [](TTinyVolume& v, Longint sector) {
        Put_Signature(v.D->FatSignatures, sector);
    };
    struct RCase {
        const char* Name;
        RSetUp Make;               // on the tiny volume with its root, before the identification
        Longint Start, Ende, Last; // the copy taken; Start 0: none
        // Lines that must be logged; others may appear as well.
        std::vector<std::string> Lines;
        // True also where the candidate is refused; false if it must not even be tried.
        bool Fat2Tested = true; // the candidate FAT 2, sectors 973 to 991
    } cases[] = {
        {"FAT 2 agrees",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             sign(v, FAT2);
         },
         FAT2,
         991,
         2377,
         {"Looking for FAT copies at the FAT signatures in front of sector 992",
          "Testing FAT candidate at sector 973 for 2378 entries...",
          "***FAT candidate at sector 973 accepted: 10 of 10 chains agree with the root directory",
          "FAT parameters: Sectors 973 to 991, 2377 entries",
          "Reading FAT starting at sector 973 for 2378 entries", "Fat usage:"}},
        {"a chain longer than its file",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // A.TXT has 100 bytes and needs one cluster, but its chain is now 5, 20.
             v.Fat_Entry(FAT2, 5, 20);
             v.Fat_Entry(FAT2, 20, FAT_EOC_LAST);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: the chain of A.TXT has more than 1 cluster, "
          "its length needs 1 cluster",
          "***WARNING: could not retrieve any fat"}},
        {"a chain shorter than its file",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // B.TXT has 4097 bytes; ending the chain at 6 loses its second cluster.
             v.Fat_Entry(FAT2, 6, FAT_EOC_LAST);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: the chain of B.TXT has 1 cluster, its length "
          "needs 2 clusters"}},
        {"a link out of the volume",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // 5000 is x1388, beyond the last cluster 2377.
             v.Fat_Entry(FAT2, 10, 5000);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: the chain of E.DAT links cluster 10 to "
          "x00001388, no cluster of the copy"}},
        {"a directory's chain that loops",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // 3 and 4 now point at each other. With no length to compare, the walk is stopped by
             // the most clusters a directory can have.
             v.Fat_Entry(FAT2, 4, 3);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: the chain of DOCS has more clusters than a "
          "directory holds"}},
        {"one chain in a sector read as zeros",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // Only H.DAT is affected. A chain that ends in a free entry is counted apart and does
             // not speak against the copy as long as others agree.
             v.Fat_Entry(FAT2, 200, FAT_FREE);
             sign(v, FAT2);
         },
         FAT2,
         991,
         2377,
         {"***FAT candidate at sector 973 accepted: 9 of 10 chains agree with the root "
          "directory, 1 ends in a free entry"}},
        {"a table of nothing but its media entries",
         [&](TTinyVolume& v) {
             // Here every chain, the root's included, ends in a free entry. Nothing contradicts
             // the directory, but nothing agrees with it either, and that is not enough.
             v.Fat_Head(FAT2);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: 10 of 10 chains end in free entries"}},
        {"entries that no FAT holds",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // Clusters 1000 to 1002 belong to no file, so all chains still agree; the table is
             // refused for its contents as a whole. Three such values are too many here, while the
             // two stray ones in the next case are put up with.
             for (Longint cl = 1000; cl < 1003; ++cl)
                 v.Fat_Entry(FAT2, cl, 0x12345678);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: 3 entries hold no FAT value"}},
        {"a bad cluster, end marks of every kind and two stray values",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // None of these five entries lies in a chain of the root, so the count stays at 10 of
             // 10.
             v.Fat_Entry(FAT2, 100, FAT_BAD);
             v.Fat_Entry(FAT2, 101, FAT_EOC_FIRST);
             v.Fat_Entry(FAT2, 102, 0x0FFFFFFB);
             v.Fat_Entry(FAT2, 1000, FAT_RESERVED_FIRST);
             v.Fat_Entry(FAT2, 1001, -1);
             sign(v, FAT2);
         },
         FAT2,
         991,
         2377,
         {"***FAT candidate at sector 973 accepted: 10 of 10 chains agree with the root "
          "directory"}},
        {"FAT 1 agrees where FAT 2 does not",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT1);
             Agreeing_Copy(v, FAT2);
             // F.DAT has 5000 bytes and needs 12 and 13. The later copy is tested first, and its
             // refusal leads on to the one at 954.
             v.Fat_Entry(FAT2, 12, FAT_EOC_LAST);
             sign(v, FAT1);
             sign(v, FAT2);
         },
         FAT1,
         972,
         2377,
         {"***FAT candidate at sector 973 refused: the chain of F.DAT has 1 cluster, its length "
          "needs 2 clusters",
          "Testing FAT candidate at sector 954 for 2378 entries...",
          "***FAT candidate at sector 954 accepted: 10 of 10 chains agree with the root "
          "directory",
          "FAT parameters: Sectors 954 to 972, 2377 entries"}},
        // 12 sectors hold 1536 entries, fewer than the geometry's 2378.
        {"a short copy sets the last cluster",
         [&](TTinyVolume& v) {
             // Sectors 980 to 991 are all that is left before the data. No signature is entered
             // for 973, so that candidate is not tried.
             Agreeing_Copy(v, 980);
             sign(v, 980);
         },
         980,
         991,
         1535,
         {"Testing FAT candidate at sector 980 for 1536 entries...",
          "***WARNING: Adjusting LastCluster from 2377 to 1535"},
         false},
        // FAT 2's first sector unread: FAT 1 up to the data start would be
        // two copies long; only its own length is taken.
        {"a copy twice as long as the volume needs",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT1);
             Agreeing_Copy(v, FAT2);
             // Only the first copy is signed. Up to the data it would have 38 sectors, but 2378
             // entries need 19, which puts its end at 972.
             sign(v, FAT1);
         },
         FAT1,
         972,
         2377,
         {"Testing FAT candidate at sector 954 for 2378 entries...",
          "FAT parameters: Sectors 954 to 972, 2377 entries"},
         false},
        {"a signature in the data area",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, 1200);
             // The table itself agrees; only its place behind sector 992 rules it out.
             sign(v, 1200);
         },
         0,
         0,
         2377,
         {"No FAT signature in front of sector 992", "***WARNING: could not retrieve any fat"},
         false},
        {"a signature whose sector no longer begins with the media entry",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // The signature is in the list, but the sector no longer shows it: the list alone is
             // not believed, the sector's beginning is checked again.
             v.Fat_Entry(FAT2, 0, 0);
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: it does not begin with the media entry"}},
        {"a root without entries to test against",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // Clears the whole cluster 2, eight sectors, and then puts back just the volume
             // label. The copy still has the root's own chain, but that alone is no test.
             std::memset(v.At(TTinyVolume::DATA), 0, 8 * SECTOR_SIZE);
             v.Put_Entry(TTinyVolume::DATA, 0,
                         Make_Entry("VMTEST  ", "   ", faVolumeID, Pack_Time(9, 0, 0),
                                    Pack_Date(2001, 2, 3), 0, 0));
             sign(v, FAT2);
         },
         0,
         0,
         2377,
         {"***FAT candidate at sector 973 refused: no root directory entry to test it against"}},
        // A chain of seven clusters votes for FAT 2: the vote's copy is
        // taken as before, and no candidate is tested.
        {"the vote finds the copy",
         [&](TTinyVolume& v) {
             Agreeing_Copy(v, FAT2);
             // Six links and an end mark in a row are enough for a vote. The signature is entered
             // too, which shows that the vote goes first.
             v.Fat_Chain(FAT2, 100, 106);
             sign(v, FAT2);
         },
         FAT2,
         991,
         2377,
         {"FAT2 parameters: Sectors 973 to 991, 2377 entries", "Fat2 chosen"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestHost host;
        TTinyVolume v;
        ASSERT_NE(v.D, nullptr);
        v.D->Cluster.Size = TTinyVolume::CLUSTER_SIZE;
        v.D->Cluster.StartSektor = TTinyVolume::CLUSTER0;
        v.D->Cluster.Last = TTinyVolume::LAST;
        Put_Root(v);
        c.Make(v);
        // Has to follow Make, which may rewrite the root directory, and come before the
        // identification, which tests candidates against it.
        v.D->Read_Hvz();
        // Keeps lines from before the identification out of the checks.
        host.Lines.clear();
        EXPECT_EQ(v.D->Identify_FAT(), c.Start != 0);
        for (const auto& line : c.Lines)
            EXPECT_TRUE(host.Logged(line)) << line;
        // Checks both directions, so a case with Fat2Tested false fails if the candidate is tried
        // after all.
        EXPECT_EQ(host.Logged("Testing FAT candidate at sector 973 for 2378 entries..."),
                  c.Fat2Tested);
        EXPECT_EQ(v.D->FatIdent.Start, c.Start);
        EXPECT_EQ(v.D->FatIdent.Ende, c.Ende);
        EXPECT_EQ(v.D->Cluster.Last, c.Last);
        ASSERT_EQ(v.D->Fat != nullptr, c.Start != 0);
        if (v.D->Fat != nullptr) {
            // The table as the vote would have read it: every file's chain.
            EXPECT_EQ(v.D->Fat->LastCluster, c.Last);
            // B.TXT is left alone in each case that takes a copy. Its clusters 6 and 9 are not
            // adjacent, so a complete chain of two has to come from the table.
            auto b = v.D->Fat->Get_Chain(6);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->Cluster_Count(), 2);
            EXPECT_TRUE(b->Complete);
        }
        EXPECT_EQ(host.Lines.back(), "END OF FAT IDENTIFICATION");
    }
}

} // namespace
