// The recovery file on a volume rebuilt from a real damaged image: what is
// written loads back and writes the same bytes again; every refusal has its
// message and leaves the caller's drive alone.

#include "ui/RecoveryFile.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/Register_Types.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "support/DiskImages.h"
#include "ui/TDateiInfo.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"

namespace {

// Makes a file immutable for its lifetime, where the file system allows it,
// so that even root cannot open it for writing.
struct RImmutable {
    explicit RImmutable(const std::string& Path) : Path(Path) { Set(true); }
    ~RImmutable() {
        if (Done)
            Set(false);
    }
    void Set(bool On) {
        int fd = open(Path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            Done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 && On;
        }
        close(fd);
    }
    std::string Path;
    bool Done = false;
};

// Identifies and collects the image through the recording host.
std::unique_ptr<TDrive> Recover(const RDiskImage& Img, FILE* Log) {
    Clear_Disk_Sources();
    int err = 0;
    const Integer drive = Add_Disk_Source(Img.Path);
    std::unique_ptr<TDrive> d = TDrive::Init(
        drive, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, drive, Open_Sector_Reader(Img.Path, err)));
    if (d == nullptr)
        return d;
    d->ConsoleOut = Log;
    d->Identify();
    if (d->Is_Identified())
        d->Collect_Cluster();
    return d;
}

class RecoveryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Register_Engine_Types();
        TDrive::Register();
        Host.RecOptions = opLfnSupport | opAutoIdentify;
        Null = std::fopen("/dev/null", "w");
        std::string why;
        const RDiskImage* img = Disk_Image(8, "fat1", &why);
        ASSERT_NE(img, nullptr) << why;
        D = Recover(*img, Null);
        ASSERT_NE(D, nullptr);
        ASSERT_NE(D->Nfs, nullptr);
        D->CopyOptions.Dest = "/mnt/rescue/";
        D->CopyOptions.FileMask = "*.TXT";
        D->CopyOptions.Options = 0;
        File = Dir.File("card.vel");
        std::string error;
        ASSERT_TRUE(Write_Recovery_File(File, *D, error)) << error;
        EXPECT_EQ(error, "");
    }
    void TearDown() override {
        if (Null != nullptr)
            std::fclose(Null);
    }
    TTestHost Host;
    std::unique_ptr<TDrive> D;
    FILE* Null = nullptr;
    TScratchDir Dir;
    std::string File;
};

TEST_F(RecoveryFileTest, SavedRecoveryLoadsAndSavesTheSameBytes) {
    const std::string first = TScratchDir::Contents(File);
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(first.substr(0, 8), std::string("VELL32\xDC\x05", 8));

    WalkControl.RecDepth = 3;
    WalkControl.ReturnTo = 0;
    std::unique_ptr<TDrive> back;
    std::string error = "stale";
    ASSERT_TRUE(Read_Recovery_File(File, D->TotalSectors, back, error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(WalkControl.RecDepth, 0);
    EXPECT_EQ(WalkControl.ReturnTo, RETURN_TO_ALL);
    EXPECT_EQ(back->PhysDrive, nullptr); // the caller attaches the source
    EXPECT_EQ(back->Drive, DRIVE_NOT_ATTACHED);
    ASSERT_NE(back->Nfs, nullptr);
    EXPECT_EQ(back->Cluster.Size, D->Cluster.Size);
    EXPECT_EQ(back->CopyOptions.Dest, "/mnt/rescue/");
    EXPECT_EQ(back->CopyOptions.FileMask, "*.TXT");
    EXPECT_EQ(back->CopyOptions.Options, 0);

    const std::string again = Dir.File("again.vel");
    ASSERT_TRUE(Write_Recovery_File(again, *back, error)) << error;
    EXPECT_TRUE(TScratchDir::Contents(again) == first);
}

TEST_F(RecoveryFileTest, ReadOnlyFileLoads) {
    ASSERT_EQ(chmod(File.c_str(), 0444), 0);
    RImmutable lock(File);
    if (lock.Done) {
        int fd = open(File.c_str(), O_RDWR);
        EXPECT_LT(fd, 0);
        if (fd >= 0)
            close(fd);
    }
    std::unique_ptr<TDrive> back;
    std::string error;
    EXPECT_TRUE(Read_Recovery_File(File, D->TotalSectors, back, error)) << error;
    EXPECT_NE(back, nullptr);
}

TEST_F(RecoveryFileTest, EveryRefusalHasItsMessageAndChangesNothing) {
    const std::string good = TScratchDir::Contents(File);
    std::string badSignature = good;
    badSignature[5] = '3';
    struct RCase {
        const char* What;
        std::string Contents; // written to the file unless Missing
        bool Missing;
        Longint TotalSectors;
        const char* Message;
    } cases[] = {
        {"missing", "", true, D->TotalSectors, "File does not exist."},
        {"wrong signature", badSignature, false, D->TotalSectors,
         "This is not a VELL32 recovery file!"},
        {"empty", "", false, D->TotalSectors, "This is not a VELL32 recovery file!"},
        {"cut in the header", good.substr(0, 4), false, D->TotalSectors,
         "This is not a VELL32 recovery file!"},
        {"cut after the type", good.substr(0, 8), false, D->TotalSectors,
         "Loading of previous recovery failed!"},
        {"cut in half", good.substr(0, good.size() / 2), false, D->TotalSectors,
         "Loading of previous recovery failed!"},
        {"cut by one byte", good.substr(0, good.size() - 1), false, D->TotalSectors,
         "Loading of previous recovery failed!"},
        {"other type", good.substr(0, 6) + std::string("\x4C\x04", 2) + good.substr(8), false,
         D->TotalSectors, "Loading of previous recovery failed!"},
        {"other disk size", good, false, D->TotalSectors - 1,
         "ERROR: The parameters of the selected drive are different from the previous recovery"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Dir.File("case.vel");
        std::filesystem::remove(path);
        if (!c.Missing)
            TScratchDir::Put_File(path, c.Contents);
        std::unique_ptr<TDrive> out = std::move(D);
        TDrive* before = out.get();
        std::string error;
        EXPECT_FALSE(Read_Recovery_File(path, c.TotalSectors, out, error));
        EXPECT_EQ(error, c.Message);
        EXPECT_EQ(out.get(), before);
        D = std::move(out);
    }
}

TEST_F(RecoveryFileTest, FileThatCannotBeCreatedOrWrittenSaysSo) {
    const std::string path = Dir.File("no/such/dir/card.vel");
    std::string error;
    EXPECT_FALSE(Write_Recovery_File(path, *D, error));
    EXPECT_TRUE(error.starts_with("Error (")) << error;
    EXPECT_TRUE(error.ends_with(") initializing file " + path)) << error;
    EXPECT_FALSE(std::filesystem::exists(path));

    // A full disk: created, then the writes fail.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(Write_Recovery_File("/dev/full", *D, error));
        EXPECT_TRUE(error.starts_with("Error (")) << error;
        EXPECT_TRUE(error.ends_with(") writing file /dev/full")) << error;
    }
}

// Every damage of the hard tree, whatever tables its collection built (with
// or without a FAT, dummy directories, long names): save, load, save again
// gives the same bytes.
TEST_F(RecoveryFileTest, HardTreeRecoveriesSaveLoadAndSaveTheSameBytes) {
    const struct {
        int SectorsPerCluster;
        const char* Damage;
    } cases[] = {{1, "fats"}, {8, "root"}, {64, "boot"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.SectorsPerCluster) + " " + c.Damage);
        std::string why;
        const RDiskImage* img = Disk_Image(c.SectorsPerCluster, c.Damage, &why, "hard");
        ASSERT_NE(img, nullptr) << why;
        std::unique_ptr<TDrive> d = Recover(*img, Null);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->Nfs, nullptr);
        std::string error;
        const std::string first = Dir.File("first.vel"), again = Dir.File("again.vel");
        ASSERT_TRUE(Write_Recovery_File(first, *d, error)) << error;
        std::unique_ptr<TDrive> back;
        ASSERT_TRUE(Read_Recovery_File(first, d->TotalSectors, back, error)) << error;
        ASSERT_TRUE(Write_Recovery_File(again, *back, error)) << error;
        const std::string bytes = TScratchDir::Contents(first);
        EXPECT_GT(bytes.size(), 10000u);
        EXPECT_TRUE(TScratchDir::Contents(again) == bytes);
    }
}

// Every empty file and the volume label start at cluster 0: no long name is
// kept for that cluster, so none of them shows another's name.
TEST_F(RecoveryFileTest, EntriesAtClusterZeroShowNoLongName) {
    std::unique_ptr<TCollection> root = D->Get_File_List(0);
    int atZero = 0;
    for (int i = 0; i < root->Count(); ++i) {
        const auto* e = dynamic_cast<const TVerzEintrag*>(root->At(i));
        if (e == nullptr || e->GetStart() != 0)
            continue;
        ++atZero;
        EXPECT_NE(Datei_Info_Report(*D, *e, 10000).find("Long file name: (none)"), std::string::npos)
            << e->GetFullName();
    }
    EXPECT_GE(atZero, 2); // the volume label and "Empty file.txt"
}

} // namespace
