// A recovery without a FAT keeps how each directory continuation was placed
// after the drive object: saved and loaded with it, skipped by a reader that
// stops after the drive object, and absent from a file written without it,
// which still loads.

#include <gtest/gtest.h>

#include "drive/Register_Types.h"
#include "sector/DiskSources.h"
#include "support/DiskImages.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TBufStream.h"
#include "ui/RecoveryFile.h"
#include "ui/TDateiInfo.h"

namespace {

TEST(RecoveryFileExtension, PlacementsTravelWithTheRecoveryBothWays) {
    Register_Engine_Types();
    TDrive::Register();
    TTestHost host;
    host.RecOptions = opLfnSupport | opAutoIdentify;
    FILE* null = std::fopen("/dev/null", "w");
    std::string why;
    const RDiskImage* img = Disk_Image(1, "fats", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    Clear_Disk_Sources();
    int err = 0;
    const Integer drive = Add_Disk_Source(img->Path);
    std::unique_ptr<TDrive> d = TDrive::Init(
        drive, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, drive, Open_Sector_Reader(img->Path, err)));
    ASSERT_NE(d, nullptr);
    d->ConsoleOut = null;
    d->Identify();
    d->Collect_Cluster();
    ASSERT_NE(d->Nfs, nullptr);
    ASSERT_FALSE(d->ContPlacements.empty());

    TScratchDir dir;
    const std::string file = dir.File("card.vel");
    std::string error;
    ASSERT_TRUE(Write_Recovery_File(file, *d, error)) << error;
    const std::string bytes = TScratchDir::Contents(file);
    const std::size_t tail = bytes.rfind("VLX1");
    ASSERT_NE(tail, std::string::npos);

    // Ours to ours: the placements come back, and the information of the
    // directory of many clusters lists them.
    std::unique_ptr<TDrive> back;
    ASSERT_TRUE(Read_Recovery_File(file, d->TotalSectors, back, error)) << error;
    EXPECT_EQ(back->ContPlacements, d->ContPlacements);
    auto many = back->Nfs->FET->Get_ID(static_cast<Longint>(img->Find("Many/")->Clusters.front()));
    ASSERT_NE(many, nullptr);
    const std::string info = Datei_Info_Report(*back, *many);
    EXPECT_NE(info.find("Linked:         "), std::string::npos) << info;
    EXPECT_NE(info.find("How found:      later clusters linked by"), std::string::npos) << info;
    // And saved again, the same bytes.
    const std::string again = dir.File("again.vel");
    ASSERT_TRUE(Write_Recovery_File(again, *back, error)) << error;
    EXPECT_TRUE(TScratchDir::Contents(again) == bytes);

    // A reader that stops after the drive object ends exactly where the
    // extension begins, with nothing amiss.
    {
        TBufStream s(file, stOpenRead, RECOVERY_BUFFER_SIZE);
        char sig[6];
        s.Read(sig, sizeof sig);
        std::unique_ptr<TStreamable> o = s.Get({otDrive});
        EXPECT_NE(dynamic_cast<TDrive*>(o.get()), nullptr);
        EXPECT_EQ(s.Status, stOk);
        EXPECT_EQ(s.GetPos(), static_cast<std::int64_t>(tail));
    }
    // A file written without it (the drive object alone) loads, with no
    // placements to show.
    const std::string plain = dir.File("plain.vel");
    {
        std::FILE* f = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, tail, f);
        std::fclose(f);
    }
    std::unique_ptr<TDrive> fromPlain;
    ASSERT_TRUE(Read_Recovery_File(plain, d->TotalSectors, fromPlain, error)) << error;
    EXPECT_TRUE(fromPlain->ContPlacements.empty());
    EXPECT_EQ(fromPlain->Nfs->FET->Count, d->Nfs->FET->Count);
    d.reset();
    Clear_Disk_Sources();
    std::fclose(null);
}

} // namespace
