// Disks on which the pipeline fuzz target (fuzz/pipeline_fuzz.cpp) showed a
// fault, rebuilt by hand on the tiny volume (support/TinyVolume.h) and taken
// down the whole road as the unattended command takes a disk: automatic
// identification, collection, the copy of the tree.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "drive/TDriveHandler.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/ImageRecovery.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"

namespace fs = std::filesystem;

namespace {

struct PipelineFindings : testing::Test {
    TTestHost Host;
    std::string SavedStrategy = Get_Stream_Strategy();
    void SetUp() override {
        Register_Collection_Types();
        Set_Stream_Strategy("M");
        Host.RecOptions = opLfnSupport | opAutoIdentify;
    }
    void TearDown() override { Set_Stream_Strategy(SavedStrategy); }
};

// Bytes of every file below Dir.
std::uintmax_t Bytes_Below(const std::string& Dir) {
    std::uintmax_t n = 0;
    for (const auto& f : fs::recursive_directory_iterator(Dir))
        if (f.is_regular_file())
            n += f.file_size();
    return n;
}

// Found as an input of 2.6 KB that describes a disk of 8 MiB: its FAT2
// seemed to begin near the start of the disk, so the copy had room for 2
// million entries, the volume was taken to have them, and a file of 494 MB
// got a chain by contiguity far beyond the disk's end: the copy wrote it
// whole, zeros but for the disk's few clusters. Here the links of a chain of
// clusters 112700..112710 lie in sector 980, just before the data, and vote
// for a copy at sector 100: room for 114176 entries on a disk of 2378
// clusters. The root names a file of 16 MiB, more than the disk holds, and
// a small one.
TEST_F(PipelineFindings, NoClusterBeyondTheEndOfTheDiskIsRecovered) {
    TTinyVolume v;
    ASSERT_NE(v.D, nullptr);
    v.Geometry();
    v.Fat_Head(100);
    v.Fat_Chain(100, 112700, 112710);
    v.Put_Entry(TTinyVolume::DATA, 0, Make_File("BIG     BIN", 20, 16 << 20));
    v.Put_Entry(TTinyVolume::DATA, 1, Make_File("SMALL   TXT", 12, 5));
    std::memcpy(v.At(TTinyVolume::CLUSTER0 + 12 * TTinyVolume::CLUSTER_SIZE), "hello", 5);

    v.D->Identify();
    ASSERT_TRUE(v.D->Is_Identified());
    EXPECT_EQ(v.D->FatIdent.Start, 100);
    EXPECT_EQ(v.D->Cluster.Last, TTinyVolume::LAST);
    v.D->Collect_Cluster();
    ASSERT_NE(v.D->Nfs, nullptr);
    TScratchDir dest;
    ASSERT_TRUE(Copy_Whole_Tree(*v.D, dest.Path));

    EXPECT_EQ(TScratchDir::Contents(dest.File("ROOT/SMALL.TXT")), "hello");
    EXPECT_FALSE(fs::exists(dest.File("ROOT/BIG.BIN")));
    EXPECT_TRUE(Host.Logged("***WARNING: disqualified file bigger then disk"));
    EXPECT_LE(Bytes_Below(dest.Path), std::uintmax_t{TTinyVolume::SECTORS} * SECTOR_SIZE);
}

} // namespace
