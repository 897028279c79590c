/*
 * Tests a drive handler on a fake disk: sector and cluster reads, storing to and loading from a
 * stream, and the intermediate files. Geometry is set by hand instead of being identified, so each
 * expected sector or size can be worked out from the numbers in the test. The stream tests need
 * the type registrations done in the fixture, and the file test works in a scratch directory
 * because the files have fixed relative names.
 */
#include "drive/TDriveHandler.h"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "nfs/TVerzEintrag.h"
#include "storage/SwapStream.h"
#include "support/EntryBuilder.h"
#include "support/ScratchDir.h"
#include "support/TFakeSectorReader.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

std::unique_ptr<TDriveHandler> Fake_Handler(Longint sectors = 2000) {
    return TDriveHandler::Init(0x80, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x80,
                                                           std::make_unique<TFakeSectorReader>(sectors)));
}

// The fake disk's sectors begin with their own number, so this tells which sector was read. The
// copy avoids reading a Longint through a byte pointer that may not be aligned.
Longint Stamp(const Byte* p) {
    Longint v;
    std::memcpy(&v, p, 4);
    return v;
}

struct DriveHandlerTest : testing::Test {
    TTestHost Host;
    void SetUp() override {
        // A stream names its objects by type number; loading can rebuild only types registered
        // beforehand.
        TVerzEintrag::Register();
        TDir::Register();
        TFat::Register();
        TDriveHandler::Register();
        Set_Stream_Strategy("M");
    }
};

TEST_F(DriveHandlerTest, GeometryAccessAndIdentification) {
    auto d = Fake_Handler();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->TotalSectors, 2000);
    EXPECT_EQ(d->BufSize, 512);
    EXPECT_FALSE(d->Is_Identified());
    d->Cluster.Size = 8;
    d->Cluster.StartSektor = 1000;
    // Counting starts at cluster 0, so cluster 2 begins at 1000 + 2 x 8 = 1016.
    EXPECT_EQ(d->Cluster_to_Sektor(2), 1016);
    EXPECT_FALSE(d->Is_Identified());
    // A root directory alone makes the drive identified; cluster geometry did not, and there is
    // still no FAT.
    d->Hvz = std::make_unique<TDir>("ROOT", 0);
    EXPECT_TRUE(d->Is_Identified());

    d->Get_Sektor(77);
    EXPECT_EQ(Stamp(d->Buf.get()), 77);
    d->Get_Sektor(5000);  // beyond the disk: zeros, the source stays usable
    EXPECT_EQ(Stamp(d->Buf.get()), 0);
    EXPECT_EQ(d->PhysDrive->Get_Error_Code(), PD_NO_ERROR);

    d->Cluster.Size = 4;
    d->Cluster.StartSektor = 100;
    // The buffer starts at one sector and must hold a whole cluster before Get_Cluster: 4 x 512 =
    // 2048 bytes.
    ASSERT_TRUE(d->Set_Buf_Size(4 * 512, "test", false));
    d->Get_Cluster(3);  // sectors 112..115
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Stamp(d->Buf.get() + i * 512), 112 + i);
}

TEST_F(DriveHandlerTest, StoreAndLoadKeepFieldsAndObjects) {
    auto d = Fake_Handler();
    d->Cluster.Size = 8;
    d->Cluster.Last = 1234;
    d->Cluster.StartSektor = 99;
    // The last byte of the probe shows that the whole array travels, not just its beginning.
    d->Cluster.Cl2Probe[511] = 0x5A;
    d->FatIdent.Start = 32;
    d->FatIdent.Ende = 40;
    d->Automatic = true;
    ASSERT_TRUE(d->Set_Buf_Size(8 * 512, "test", false));
    d->Hvz = std::make_unique<TDir>("ROOT", 0);
    REntryBytes e = Make_File("README  TXT", 5, 10);
    d->Hvz->Insert(new TVerzEintrag(e.data()));

    TMemoryStream s(0, 0);
    d->Store(s);
    ASSERT_EQ(s.Status, stOk);
    // These offsets fix the stored layout: buffer size at 1047, the Automatic flag at 1049, the
    // FAT at 1052 and the root directory after it. A field added or widened before them moves them
    // and breaks this test. A missing object takes one zero word.
    s.Seek(1052);
    EXPECT_EQ(s.ReadWord(), 0);  // no FAT
    EXPECT_EQ(s.ReadWord(), otDir);
    s.Seek(1047);
    EXPECT_EQ(s.ReadWord(), 8 * 512);
    EXPECT_EQ(s.ReadByte(), 1);

    s.Seek(0);
    auto obj = TDriveHandler::Load(s);
    ASSERT_NE(obj, nullptr);
    auto* back = dynamic_cast<TDriveHandler*>(obj.get());
    // Loading restores the data but attaches no disk: PhysDrive stays null, while the sector count
    // comes from the stream.
    EXPECT_EQ(back->Drive, DRIVE_NOT_ATTACHED);
    EXPECT_EQ(back->PhysDrive, nullptr);
    EXPECT_EQ(back->TotalSectors, 2000);
    EXPECT_EQ(back->Cluster.Size, 8);
    EXPECT_EQ(back->Cluster.Last, 1234);
    EXPECT_EQ(back->Cluster.StartSektor, 99);
    EXPECT_EQ(back->Cluster.Cl2Probe[511], 0x5A);
    EXPECT_EQ(back->FatIdent.Start, 32);
    EXPECT_EQ(back->FatIdent.Ende, 40);
    EXPECT_EQ(back->BufSize, 8 * 512);
    EXPECT_TRUE(back->Automatic);
    EXPECT_EQ(back->Fat, nullptr);
    ASSERT_NE(back->Hvz, nullptr);
    ASSERT_EQ(back->Hvz->Count(), 1);
    EXPECT_EQ(dynamic_cast<TVerzEintrag*>(back->Hvz->At(0))->GetFullName(), "README.TXT");
    EXPECT_TRUE(Host.Logged("Loading new file system..."));
    EXPECT_TRUE(Host.Logged("Storing fat..."));
}

TEST_F(DriveHandlerTest, DamagedStoredGeometryIsRefused) {
    auto d = Fake_Handler();
    d->Cluster.Size = 3;  // no volume has clusters of 3 sectors
    TMemoryStream s(0, 0);
    d->Store(s);
    s.Seek(0);
    // Refusal shows twice: no object is returned, and the stream is left in an error state.
    EXPECT_EQ(TDriveHandler::Load(s), nullptr);
    EXPECT_NE(s.Status, stOk);

    // A buffer smaller than a cluster is enlarged, so Get_Cluster stays inside.
    d->Cluster.Size = 16;
    // Set directly, without Set_Buf_Size, so that the record holds a 512-byte buffer beside
    // clusters of 16 x 512 = 8192 bytes.
    d->BufSize = 512;
    TMemoryStream t(0, 0);
    d->Store(t);
    t.Seek(0);
    auto back = TDriveHandler::Load(t);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<TDriveHandler*>(back.get())->BufSize, 16 * 512);
}

TEST_F(DriveHandlerTest, IntermediateFilesRoundTrip) {
    TScratchDir dir;
    // The working directory belongs to the whole process, so the old one is kept and restored at
    // the end for the tests that follow.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);

    auto d = Fake_Handler();
    d->Load_Cluster();  // no file: a zero record, the buffer as it was
    EXPECT_EQ(d->Cluster.Size, 0);
    EXPECT_EQ(d->BufSize, 512);

    d->Cluster.Size = 4;
    d->Cluster.Last = 77;
    d->FatIdent.Start = 9;
    d->Hvz = std::make_unique<TDir>("ROOT", 0);
    d->Save_Cluster();
    d->Save_FatIdent();
    // There is no FAT at this point; saving it still has to work, and it loads back as null below.
    d->Save_Fat();
    d->Save_Hvz();
    EXPECT_EQ(TScratchDir::Contents("cluster.rst").size(), static_cast<std::size_t>(RCLUSTER_SIZE));
    EXPECT_EQ(TScratchDir::Contents("fatident.rst").size(), static_cast<std::size_t>(RFATIDENT_SIZE));

    // A second handler shares nothing with the first but the files, so what it holds afterwards
    // was read from them.
    auto e = Fake_Handler();
    e->Load_Cluster();
    e->Load_FatIdent();
    e->Load_Fat();
    e->Load_Hvz();
    EXPECT_EQ(e->Cluster.Size, 4);
    EXPECT_EQ(e->Cluster.Last, 77);
    // Load_Cluster also fits the buffer to the loaded cluster size: 4 x 512 = 2048, the figure in
    // the log line.
    EXPECT_EQ(e->BufSize, 4 * 512);
    EXPECT_TRUE(Host.Logged("Setting buffer size to 2048"));
    EXPECT_EQ(e->FatIdent.Start, 9);
    EXPECT_EQ(e->Fat, nullptr);
    ASSERT_NE(e->Hvz, nullptr);
    EXPECT_EQ(e->Hvz->Name, "ROOT");

    ASSERT_EQ(chdir(old), 0);
}

} // namespace
