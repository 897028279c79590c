// File streams: open modes and the DOS-style codes of failed opens.

#include "tv/objects/TDosStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ScratchDir.h"
#include "tv/objects/TBufStream.h"

namespace {

// Opens real files in a scratch directory and checks the status, the error code and the contents
// left on disk. Failed opens are tried on both the plain and the buffered stream, which must
// report the same codes. The tests of open modes and of truncation let the stream go out of scope
// before they look at the file, so they see what remains after it is closed.
TEST(TDosStream, FailedOpensGiveDosErrorCodes) {
    TScratchDir dir;
    TScratchDir::Put_File(dir.File("plain"), "x");
    struct RCase {
        std::string Path;
        Word Mode;
        int ErrorInfo;
    };
    // The code depends on which part of the path fails: 2 when only the last name is missing, 3
    // when the directory before it cannot be used, 5 when the name is a directory. A missing file
    // with stCreate is not listed, because that open would succeed.
    const RCase cases[] = {
        {dir.File("missing"), stOpen, 2},
        {dir.File("missing"), stOpenRead, 2},
        {dir.File("nodir/file"), stCreate, 3},
        {dir.File("nodir/file"), stOpenRead, 3},
        {dir.File("plain/file"), stCreate, 3}, // a file where a directory should be
        {dir.Path, stOpenRead, 5},             // a directory is not a file
        {dir.Path, stOpen, 5},
        {dir.Path, stCreate, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path + " mode " + std::to_string(c.Mode));
        TDosStream d(c.Path, c.Mode);
        EXPECT_EQ(d.Status, stInitError);
        EXPECT_EQ(d.ErrorInfo, c.ErrorInfo);
        // A failed open leaves no descriptor behind.
        EXPECT_EQ(d.Handle(), -1);
        TBufStream b(c.Path, c.Mode, 64);
        EXPECT_EQ(b.Status, stInitError);
        EXPECT_EQ(b.ErrorInfo, c.ErrorInfo);
    }
}

TEST(TDosStream, PermissionDeniedIsAccessDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens files regardless of their mode";
    TScratchDir dir;
    TScratchDir::Put_File(dir.File("locked"), "x");
    chmod(dir.File("locked").c_str(), 0);
    TDosStream d(dir.File("locked"), stOpenRead);
    EXPECT_EQ(d.Status, stInitError);
    EXPECT_EQ(d.ErrorInfo, 5);
}

TEST(TDosStream, ModesCreateTruncateAndProtect) {
    TScratchDir dir;
    const std::string f = dir.File("f");
    TScratchDir::Put_File(f, "old contents");
    {
        TDosStream s(f, stOpen); // keeps the contents
        ASSERT_EQ(s.Status, stOk);
        EXPECT_EQ(s.GetSize(), 12);
        // A newly opened stream stands at position 0, so this replaces the first letter and leaves
        // the other 11 bytes alone.
        s.WriteByte('O');
    }
    EXPECT_EQ(TScratchDir::Contents(f), "Old contents");
    {
        TDosStream s(f, stOpenRead);
        ASSERT_EQ(s.Status, stOk);
        s.WriteByte('X');
        EXPECT_EQ(s.Status, stWriteError);
        // Writing to a descriptor opened for reading only fails with EBADF, and the stream reports
        // the system's error number plus 100.
        EXPECT_EQ(s.ErrorInfo, 100 + EBADF);
    }
    {
        TDosStream s(f, stCreate); // truncates
        ASSERT_EQ(s.Status, stOk);
        EXPECT_EQ(s.GetSize(), 0);
    }
    EXPECT_EQ(TScratchDir::Contents(f), "");
}

TEST(TDosStream, FilesAreClosedOnExec) {
    TScratchDir dir;
    TDosStream s(dir.File("f"), stCreate);
    ASSERT_EQ(s.Status, stOk);
    // Without this flag a program started by exec would inherit the open file.
    EXPECT_NE(fcntl(s.Handle(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(TDosStream, SeekPastTheEndThenWriteLeavesZeros) {
    TScratchDir dir;
    const std::string f = dir.File("f");
    {
        TDosStream s(f, stCreate);
        s.Seek(3);
        // Only byte 3 is written. Bytes 0 to 2 are a gap that reads as zeros, and the size becomes
        // 4.
        s.WriteByte('Z');
        EXPECT_EQ(s.GetSize(), 4);
        s.Seek(2);
        // Cuts at the current position, 2, which removes the Z and one zero of the gap.
        s.Truncate();
        EXPECT_EQ(s.GetSize(), 2);
    }
    EXPECT_EQ(TScratchDir::Contents(f), std::string(2, '\0'));
}

} // namespace
