/*
 * Lays "."/".." entry pairs on an otherwise zeroed fake disk and checks the geometry that
 * Identify_ClusterSize derives from them. Make builds disk and handler, Sub_Dir plants the
 * directory starts, and the search then compares a find with the one before it: sector distance
 * over cluster distance is the cluster size. The tests read the result from D->Cluster, from the
 * sector where the search stopped and from the lines and broadcasts that Host collects. Make has
 * to run before Sub_Dir, which writes through Disk.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "drive/TDriveHandler.h"
#include "support/EntryBuilder.h"
#include "support/TFakeSectorReader.h"
#include "support/TTestHost.h"

namespace {

// A disk of zero sectors with "."/".." pairs placed where a test wants them.
struct ClusterSizeTest : testing::Test {
    TTestHost Host;
    TFakeSectorReader* Disk = nullptr;
    std::unique_ptr<TDriveHandler> D;
    TStack Stack{5, 5};

    // May be called again within a test: it replaces both Disk and D. Disk is taken before the
    // reader is moved into the drive, which owns it from then on, so Disk is valid only as long as
    // D lives.
    void Make(Longint sectors) {
        auto reader = std::make_unique<TFakeSectorReader>(sectors);
        std::fill(reader->Image.begin(), reader->Image.end(), 0);
        Disk = reader.get();
        D = TDriveHandler::Init(0x80, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x80, std::move(reader)));
        ASSERT_NE(D, nullptr);
    }
    void Put(Longint sector, const REntryBytes& e, int slot = 0) {
        std::memcpy(Disk->Image.data() + std::size_t(sector) * 512 + slot * 32, e.data(), 32);
    }
    // The "." entry carries the directory's own cluster, the number the search pairs with the
    // sector; ".." holds 0, as for a parent that is the root.
    void Sub_Dir(Longint sector, Longint cluster) {
        Put(sector, Make_Entry(".       ", "   ", 0x10, Pack_Time(1, 2, 4), Pack_Date(2001, 2, 3), cluster, 0), 0);
        Put(sector, Make_Entry("..      ", "   ", 0x10, Pack_Time(1, 2, 4), Pack_Date(2001, 2, 3), 0, 0), 1);
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : Host.Lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

// Distance (1064 - 1000) / (11 - 3) gives 8 sectors; cluster 0 would lie at 1000 - 3 * 8 = 976, so
// cluster 2 begins at 992, where the probe byte stands.
TEST_F(ClusterSizeTest, TwoFindsFixTheGeometry) {
    Make(20000);
    Sub_Dir(1000, 3);
    Sub_Dir(1064, 11);
    Disk->Image[992 * 512] = 0x77;  // first sector of cluster 2
    Longint s = 0;
    ASSERT_TRUE(D->Identify_ClusterSize(Stack, s));
    EXPECT_EQ(s, 1064);
    EXPECT_EQ(D->Cluster.Size, 8);
    EXPECT_EQ(D->Cluster.StartSektor, 976);
    EXPECT_EQ(D->Cluster.Last, (20000 - 976) / 8 - 1);
    EXPECT_EQ(D->Cluster.Cl2Probe[0], 0x77);
    EXPECT_TRUE(Host.Logged("Subdir found: Sek 1000 (Clu 3)"));
    EXPECT_TRUE(Host.Logged("Cluster size = 8 Sektoren?"));
    EXPECT_TRUE(Host.Logged("Data start = 976?"));
    EXPECT_TRUE(Host.Logged("Read sector 1064(0,16,57)"));
    // One line for each of the sectors 0 to 1064: the scan ends at the second find.
    EXPECT_EQ(Count("Read sector "), 1065);
    ASSERT_FALSE(Host.Broadcasts.empty());
    EXPECT_EQ(Host.Broadcasts[0].Command, cmChangeRecoveryStatus);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Host.Broadcasts[0].InfoPtr), 257);
}

TEST_F(ClusterSizeTest, LargeClustersAreAcceptedUpTo64) {
    struct RCase {
        Longint Second;
        Longint Size;  // 0: not accepted
    } cases[] = {{1256, 32}, {1512, 64}, {2024, 0}};  // ratios 32, 64, 128
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Second);
        Make(40000);
        Sub_Dir(1000, 3);
        Sub_Dir(c.Second, 11);
        // Stack and Host outlive the round while Make renews the disk, so finds and lines of the
        // previous case must go.
        Stack.FreeAll();
        Host.Lines.clear();
        Longint s = 0;
        EXPECT_EQ(D->Identify_ClusterSize(Stack, s), c.Size != 0);
        EXPECT_EQ(D->Cluster.Size, c.Size);
        // 8 is the cluster distance 11 - 3. The ratio is logged even where it is then refused, as
        // with 128.
        Longint ratio = (c.Second - 1000) / 8;
        EXPECT_TRUE(Host.Logged("Cluster size = " + std::to_string(ratio) + " Sektoren?"));
    }
}

TEST_F(ClusterSizeTest, FindsThatDoNotFitAreSkipped) {
    Make(20000);
    Sub_Dir(1000, 3);
    Sub_Dir(1100, 6);   // 100 sectors for 3 clusters: no size
    Sub_Dir(1200, 5);   // a smaller cluster than before
    Sub_Dir(1300, 10);  // 1200 -> 1300 for 5 clusters: 20 sectors, not a size
    Sub_Dir(1304, 11);  // size 4 at last: 1304 - 44 = 1260
    Longint s = 0;
    ASSERT_TRUE(D->Identify_ClusterSize(Stack, s));
    EXPECT_EQ(s, 1304);
    EXPECT_EQ(D->Cluster.Size, 4);
    EXPECT_EQ(D->Cluster.StartSektor, 1260);
    // All five finds are on the stack, also those that gave no size.
    EXPECT_EQ(Stack.Count(), 5);
    EXPECT_EQ(Count("Cluster size = "), 2);  // 20 and 4
    EXPECT_TRUE(Host.Logged("Cluster size = 20 Sektoren?"));
}

TEST_F(ClusterSizeTest, NegativeDataStartAndEndOfDisk) {
    Make(3000);
    Sub_Dir(100, 30);
    Sub_Dir(108, 31);  // size 8, cluster 0 at 108 - 248 < 0
    Longint s = 0;
    EXPECT_FALSE(D->Identify_ClusterSize(Stack, s));
    // The rejected pair does not end the search: it runs on to the disk's 3000 sectors.
    EXPECT_EQ(s, 3000);
    EXPECT_EQ(D->Cluster.Size, 0);
}

TEST_F(ClusterSizeTest, FatSignaturesAndCancel) {
    Make(500);
    const Byte sig[4] = {0xF8, 0xFF, 0xFF, 0x0F};
    std::memcpy(Disk->Image.data() + 300 * 512, sig, 4);
    std::memcpy(Disk->Image.data() + 40 * 512, sig, 4);
    Longint s = 0;
    EXPECT_FALSE(D->Identify_ClusterSize(Stack, s));
    ASSERT_NE(D->FatSignatures, nullptr);
    ASSERT_EQ(D->FatSignatures->Count(), 2);
    // The list follows the scan, not the order of writing above.
    EXPECT_EQ(D->FatSignatures->At(0), 40);
    EXPECT_EQ(D->FatSignatures->At(1), 300);
    EXPECT_TRUE(Host.Logged("FAT signature found at sector 300"));

    D->Cluster.Size = 2;
    Host.CancelAfter = 10;
    s = 0;
    EXPECT_FALSE(D->Identify_ClusterSize(Stack, s));
    EXPECT_EQ(s, 10);
    // A cancelled search leaves the earlier cluster size alone.
    EXPECT_EQ(D->Cluster.Size, 2);
}

} // namespace
