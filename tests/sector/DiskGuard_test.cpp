// While a disk is open for reading, nothing the program opens for writing may
// be that disk, under any of its names; everything else is written as usual.

#include "util/DiskGuard.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "sector/TSectorReader.h"
#include "support/ScratchDir.h"
#include "tv/objects/TDosStream.h"
#include "util/Paths.h"

namespace {

TEST(DiskGuard, NoNameOfADiskBeingReadOpensForWriting) {
    TScratchDir dir;
    const std::string image = dir.File("disk.img");
    const std::string bytes(64 * 512, 'd');
    TScratchDir::Put_File(image, bytes);
    ASSERT_EQ(link(image.c_str(), dir.File("hard").c_str()), 0);
    ASSERT_EQ(symlink(image.c_str(), dir.File("soft").c_str()), 0);
    TScratchDir::Put_File(dir.File("other.bin"), "old");

    int err = 0;
    std::unique_ptr<TSectorReader> reader = Open_Sector_Reader(image, err);
    ASSERT_NE(reader, nullptr);
    for (const char* name : {"disk.img", "hard", "soft"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name);
        EXPECT_TRUE(Path_On_Protected_Disk(path));
        errno = 0;
        EXPECT_EQ(Open_For_Writing(path, O_WRONLY | O_CREAT, 0666, true), -1);
        EXPECT_EQ(errno, EACCES);
        for (Word mode : {stCreate, stOpen, stOpenWrite}) {
            TDosStream s(path, mode);
            EXPECT_EQ(s.Status, stInitError) << mode;
            EXPECT_EQ(s.ErrorInfo, 5) << mode; // access denied
        }
        TDosStream read(path, stOpenRead);
        EXPECT_EQ(read.Status, stOk);
    }
    EXPECT_EQ(TScratchDir::Contents(image), bytes);

    // Other files, old and new, beside it.
    {
        TDosStream s(dir.File("other.bin"), stCreate);
        EXPECT_EQ(s.Status, stOk);
    }
    EXPECT_EQ(TScratchDir::Contents(dir.File("other.bin")), "");
    EXPECT_FALSE(Path_On_Protected_Disk(dir.File("new/deeper/file")));
    EXPECT_TRUE(Force_Path(dir.File("new/deeper")));

    // Once it is closed, it is a file like any other.
    reader.reset();
    EXPECT_FALSE(Path_On_Protected_Disk(image));
    const int fd = Open_For_Writing(image, O_WRONLY, 0, false);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    EXPECT_EQ(TScratchDir::Contents(image), bytes);
}

} // namespace
