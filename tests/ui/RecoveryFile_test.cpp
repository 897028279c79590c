// The recovery file on a volume rebuilt from a real damaged image: what is
// written loads back and writes the same bytes again; every refusal has its
// message and leaves the caller's drive alone.

#include "ui/RecoveryFile.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/Register_Types.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "support/DiskImages.h"
#include "support/RecoveryFileBytes.h"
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
    // As an older build wrote it: what its reader refuses is seen without a
    // checksum in front of it.
    const std::string plain = Without_Checksum(good);
    const std::string flipped = With_Chain_Link_Flipped(good);
    ASSERT_NE(flipped, good);
    std::string checksumFlipped = good, offsetFlipped = good;
    checksumFlipped[good.size() - 2] ^= 0x10;
    offsetFlipped[good.size() - 10] ^= 0x01;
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
        {"other type", plain.substr(0, 6) + std::string("\x4C\x04", 2) + plain.substr(8), false,
         D->TotalSectors, "Loading of previous recovery failed!"},
        {"other type, checksum kept",
         good.substr(0, 6) + std::string("\x4C\x04", 2) + good.substr(8), false, D->TotalSectors,
         "The recovery file is damaged"},
        {"a bit of a chain's link flipped", flipped, false, D->TotalSectors,
         "The recovery file is damaged"},
        {"a bit of the checksum flipped", checksumFlipped, false, D->TotalSectors,
         "The recovery file is damaged"},
        {"a bit of the checksum's offset flipped", offsetFlipped, false, D->TotalSectors,
         "The recovery file is damaged"},
        {"a byte after the checksum", good + '\0', false, D->TotalSectors,
         "The recovery file is damaged"},
        {"cut inside the checksum", good.substr(0, good.size() - 9), false, D->TotalSectors,
         "Loading of previous recovery failed!"},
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

// A file without the checksum, as the original program and older builds
// wrote it, loads as before, damaged or not: there is nothing to check it
// against. Saved again, it gets its checksum.
TEST_F(RecoveryFileTest, AFileWithoutTheChecksumLoadsAsBefore) {
    const std::string good = TScratchDir::Contents(File);
    const std::string plain = Without_Checksum(good);
    ASSERT_EQ(good.substr(plain.size(), 4), "VCK1");
    for (const auto& [what, bytes] :
         {std::pair{"as written", plain},
          {"a bit of a chain's link flipped", With_Chain_Link_Flipped(plain)}}) {
        SCOPED_TRACE(what);
        const std::string old = Dir.File("old.vel");
        TScratchDir::Put_File(old, bytes);
        std::unique_ptr<TDrive> back;
        std::string error;
        ASSERT_TRUE(Read_Recovery_File(old, D->TotalSectors, back, error)) << error;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Nfs->FET->Count, D->Nfs->FET->Count);
    }
    std::unique_ptr<TDrive> back;
    std::string error;
    const std::string old = Dir.File("old.vel"), again = Dir.File("again.vel");
    TScratchDir::Put_File(old, plain);
    ASSERT_TRUE(Read_Recovery_File(old, D->TotalSectors, back, error)) << error;
    ASSERT_TRUE(Write_Recovery_File(again, *back, error)) << error;
    EXPECT_TRUE(TScratchDir::Contents(again) == good);
}

// The names in Dir, sorted.
std::vector<std::string> Names_In(const std::string& Dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A small file system of its own (root only), removed with the object.
struct RSmallTmpfs {
    RSmallTmpfs(const std::string& At, std::size_t Bytes) : Path(At) {
        std::filesystem::create_directory(At);
        Mounted =
            mount("tmpfs", At.c_str(), "tmpfs", 0, ("size=" + std::to_string(Bytes)).c_str()) == 0;
    }
    ~RSmallTmpfs() {
        if (Mounted)
            umount2(Path.c_str(), MNT_DETACH);
    }
    std::string Path;
    bool Mounted = false;
};

// A limit on the size of the files this process writes; writing beyond it
// fails with EFBIG instead of ending the process.
struct RFileSizeLimit {
    explicit RFileSizeLimit(rlim_t Bytes) {
        Handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Before);
        rlimit low = Before;
        low.rlim_cur = Bytes;
        Set = setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~RFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Before);
        std::signal(SIGXFSZ, Handler);
    }
    rlimit Before{};
    void (*Handler)(int) = nullptr;
    bool Set = false;
};

// A save that fails on the way (the disk full, the file too large) leaves
// the recovery file that was there as it was, and nothing beside it.
TEST_F(RecoveryFileTest, AFailedSaveLeavesTheOldFileAsItWas) {
    const std::string old = TScratchDir::Contents(File);
    for (const char* what : {"file size limit", "full file system"}) {
        SCOPED_TRACE(what);
        const bool full = std::string(what) == "full file system";
        // Room for the old file and a quarter of another.
        RSmallTmpfs small(Dir.File("small"), full ? old.size() + old.size() / 4 : 0);
        if (full && !small.Mounted) {
            std::printf("[  SKIPPED ] %s: no tmpfs can be mounted here (needs root)\n", what);
            continue;
        }
        const std::string dir = full ? small.Path : Dir.File("limited");
        if (!full)
            std::filesystem::create_directory(dir);
        const std::string file = dir + "/card.vel";
        TScratchDir::Put_File(file, old);
        ASSERT_TRUE(TScratchDir::Contents(file) == old);
        std::string error;
        bool saved;
        {
            std::unique_ptr<RFileSizeLimit> limit;
            if (!full) {
                limit = std::make_unique<RFileSizeLimit>(old.size() / 2);
                ASSERT_TRUE(limit->Set);
            }
            saved = Write_Recovery_File(file, *D, error);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.starts_with("Error (" + std::to_string(stWriteError) + ",")) << error;
        EXPECT_TRUE(error.ends_with(") writing file " + file)) << error;
        EXPECT_TRUE(TScratchDir::Contents(file) == old);
        EXPECT_EQ(Names_In(dir), std::vector<std::string>{"card.vel"});
    }
}

// A save replaces the old file as a whole: no other file is left beside
// it, its permissions stay, and a name that is a symbolic link keeps
// pointing at the recovery, which is written where the link leads.
TEST_F(RecoveryFileTest, ASaveReplacesTheFileWhereItsNameLeads) {
    const std::string good = TScratchDir::Contents(File);
    std::filesystem::create_directory(Dir.File("real"));
    std::filesystem::create_directory(Dir.File("links"));
    const std::string real = Dir.File("real/card.vel");
    TScratchDir::Put_File(real, "an older recovery");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    const std::string direct = Dir.File("links/direct.vel"),
                      chained = Dir.File("links/chained.vel"),
                      dangling = Dir.File("links/dangling.vel");
    std::filesystem::create_symlink("../real/card.vel", direct);
    std::filesystem::create_symlink("direct.vel", chained);
    std::filesystem::create_symlink(Dir.File("real/new.vel"), dangling);
    std::string error;
    for (const std::string& name : {real, direct, chained}) {
        SCOPED_TRACE(name);
        TScratchDir::Put_File(real, "an older recovery");
        ASSERT_TRUE(Write_Recovery_File(name, *D, error)) << error;
        EXPECT_TRUE(TScratchDir::Contents(real) == good);
        struct stat st {};
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_TRUE(std::filesystem::is_symlink(direct));
        EXPECT_TRUE(std::filesystem::is_symlink(chained));
    }
    ASSERT_TRUE(Write_Recovery_File(dangling, *D, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_TRUE(TScratchDir::Contents(Dir.File("real/new.vel")) == good);
    EXPECT_EQ(Names_In(Dir.File("real")), (std::vector<std::string>{"card.vel", "new.vel"}));
    EXPECT_EQ(Names_In(Dir.File("links")),
              (std::vector<std::string>{"chained.vel", "dangling.vel", "direct.vel"}));

    // Links that go round name no file: refused before anything is made.
    const std::string loop = Dir.File("links/loop.vel");
    std::filesystem::create_symlink("loop.vel", loop);
    EXPECT_FALSE(Write_Recovery_File(loop, *D, error));
    EXPECT_EQ(error, "Error (" + std::to_string(stInitError) + "," + std::to_string(100 + ELOOP) +
                         ") initializing file " + loop);
    EXPECT_TRUE(std::filesystem::is_symlink(loop));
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
