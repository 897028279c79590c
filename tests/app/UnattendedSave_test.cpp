// The unattended recovery saved to a recovery file and loaded again in a
// later run: the loaded run lists the same tree without a new collection.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "support/DiskImages.h"
#include "support/RecoveryFileBytes.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace {

RRun Run_Vellomar(const std::string& args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + args);
}

// The tree of a --list run: from its header line on (a saving run prints
// the structure report of its identification before it).
std::string Listing(const std::string& Out) {
    std::size_t at = Out.find("PATH ");
    return at == std::string::npos ? "" : Out.substr(at);
}

TEST(UnattendedSave, LoadedRecoveryListsTheSavedTree) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string file = dir.File("card.vel");
    RRun saved = Run_Vellomar("--recover '" + img->Path + "' --list --save '" + file + "'");
    ASSERT_EQ(saved.Exit, 0) << saved.Err;
    ASSERT_NE(Listing(saved.Out), "");
    EXPECT_TRUE(TScratchDir::Contents(file).starts_with("VELL32"));

    RRun loaded = Run_Vellomar("--recover '" + img->Path + "' --load '" + file + "' --list");
    ASSERT_EQ(loaded.Exit, 0) << loaded.Err;
    EXPECT_EQ(loaded.Out, Listing(saved.Out));

    // Another disk: refused with the message of the full-screen load.
    const RDiskImage* other = Disk_Image(16, "fat1", &why);
    if (other == nullptr)
        GTEST_SKIP() << why;
    RRun refused = Run_Vellomar("--recover '" + other->Path + "' --load '" + file + "' --list");
    EXPECT_EQ(refused.Exit, 2);
    EXPECT_NE(
        refused.Err.find(
            "ERROR: The parameters of the selected drive are different from the previous recovery"),
        std::string::npos)
        << refused.Err;
    EXPECT_EQ(refused.Out, "");

    RRun help = Run_Vellomar("--help");
    EXPECT_NE(help.Out.find("--save FILE"), std::string::npos);
    EXPECT_NE(help.Out.find("--load FILE"), std::string::npos);
}

// One flipped bit in a saved recovery (here a link of a file's chain, which
// loads without complaint and copies the wrong clusters) refuses the file
// with the usage status; a file saved by a build without the checksum loads
// as before, with nothing to check it against.
TEST(UnattendedSave, ADamagedRecoveryFileIsRefused) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string file = dir.File("card.vel"), to = dir.File("out");
    RRun saved = Run_Vellomar("--recover '" + img->Path + "' --list --save '" + file + "'");
    ASSERT_EQ(saved.Exit, 0) << saved.Err;
    const std::string good = TScratchDir::Contents(file);
    const std::string flipped = With_Chain_Link_Flipped(good);
    ASSERT_NE(flipped, good);

    TScratchDir::Put_File(file, flipped);
    RRun refused =
        Run_Vellomar("--recover '" + img->Path + "' --load '" + file + "' --to '" + to + "'");
    EXPECT_EQ(refused.Exit, 2);
    EXPECT_NE(refused.Err.find(file + ": The recovery file is damaged"), std::string::npos)
        << refused.Err;
    EXPECT_FALSE(std::filesystem::exists(to + "/ROOT"));

    TScratchDir::Put_File(file, Without_Checksum(flipped));
    RRun older = Run_Vellomar("--recover '" + img->Path + "' --load '" + file + "' --list");
    EXPECT_EQ(older.Exit, 0) << older.Err;
}

// A save that fails on the way (here the file size limit of the shell)
// ends with the usage status and leaves the recovery file that was there
// as it was, with nothing beside it.
TEST(UnattendedSave, AFailedSaveKeepsTheOldFile) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string file = dir.File("card.vel");
    const std::string save =
        "--recover '" + img->Path + "' --list --swap memory --save '" + file + "'";
    ASSERT_EQ(Run_Vellomar(save).Exit, 0);
    const std::string old = TScratchDir::Contents(file);
    ASSERT_GT(old.size(), 4096u);
    // In blocks of 512 bytes: room for half of the file.
    const std::string limit = "trap '' XFSZ; ulimit -f " + std::to_string(old.size() / 1024) + "; ";
    RRun failed = Run_Program(limit + VM_VELLOMAR + " " + save);
    EXPECT_EQ(failed.Exit, 2);
    EXPECT_NE(failed.Err.find(") writing file " + file), std::string::npos) << failed.Err;
    EXPECT_TRUE(TScratchDir::Contents(file) == old);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"card.vel"});
}

// A recovery file or a log named as the disk itself is refused; the disk
// stays as it was.
TEST(UnattendedSave, NeverWritesOntoTheDisk) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string disk = Private_Copy(*img, dir.File("card.img"));
    ASSERT_NE(disk, "");
    const std::string before = Data_Digest(disk);
    RRun r = Run_Vellomar("--recover '" + disk + "' --list --save '" + disk + "' --log '" + disk + "'");
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("Can't open log file '" + disk + "'"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(disk + " lies on the disk being recovered, not written"), std::string::npos)
        << r.Err;
    EXPECT_EQ(Data_Digest(disk), before);
}

// A pipe named as the disk, the recovery file or the log is refused at once
// (an open of it would wait for a writer or a reader for ever).
TEST(UnattendedSave, PipesAreRefusedAtOnce) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string t = "timeout 20 ";
    const std::string disk = "'" + img->Path + "'";

    RRun asDisk = Run_Program(t + VM_VELLOMAR + " --recover '" + fifo + "' --list");
    EXPECT_EQ(asDisk.Exit, 2) << asDisk.Err;
    EXPECT_NE(asDisk.Err.find("cannot open " + fifo + ": neither a disk image nor a block device"),
              std::string::npos)
        << asDisk.Err;

    RRun asLoad = Run_Program(t + VM_VELLOMAR + " --recover " + disk + " --load '" + fifo + "' --list");
    EXPECT_EQ(asLoad.Exit, 2) << asLoad.Err;
    EXPECT_NE(asLoad.Err.find("a pipe, socket or device cannot hold one"), std::string::npos)
        << asLoad.Err;

    RRun asLog = Run_Program(t + VM_VELLOMAR + " --recover " + disk + " --list --log '" + fifo + "'");
    EXPECT_NE(asLog.Exit, 124) << "waited for a reader of the log";
    EXPECT_NE(asLog.Err.find("Can't open log file '" + fifo + "': a pipe or socket cannot hold a log"),
              std::string::npos)
        << asLog.Err;

    // A character device is no disk either; /dev/null still takes a log.
    RRun chr = Run_Program(t + VM_VELLOMAR + " --recover /dev/zero --list");
    EXPECT_EQ(chr.Exit, 2) << chr.Err;
    RRun devNull = Run_Program(t + VM_VELLOMAR + " --recover " + disk + " --list --log /dev/null");
    EXPECT_EQ(devNull.Exit, 0) << devNull.Err;
}

} // namespace
