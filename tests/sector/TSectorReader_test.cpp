// The file reader serves small sequential reads from one large read: what
// it gives must be the file's bytes wherever a request falls (inside the
// window, across its end, at the file's end, out of order).

#include "sector/TSectorReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace {

TEST(FileSectorReader, SmallReadsInAndOutOfOrderGiveTheFilesBytes) {
    TScratchDir dir;
    // 2.5 MiB + 1,000 bytes, every byte telling its place.
    const std::size_t size = 5 * 512 * 1024 + 1000;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    const std::string file = dir.File("disk.img");
    TScratchDir::Put_File(file, bytes);
    int err = 0;
    auto reader = Open_Sector_Reader(file, err);
    ASSERT_NE(reader, nullptr) << err;
    struct {
        std::int64_t At;
        std::size_t Bytes;
    } reads[] = {
        {0, 16384},           {16384, 16384},       {32768, 65536}, // sequential
        {1048576 - 512, 1024},                                      // across the window's end
        {1048576 + 512, 16384}, {200000, 512},                      // back, out of order
        {static_cast<std::int64_t>(size) - 1000, 1000},             // the file's last bytes
        {524288, 200000},                                           // larger than a window read
        {2097152, 512},          {2097152 - 512, 512}, {1048576 - 512, 1024}, // down the disk
    };
    std::vector<char> buf(200000);
    for (const auto& r : reads) {
        SCOPED_TRACE(r.At);
        ASSERT_EQ(reader->Read_At(buf.data(), r.At, r.Bytes), 0);
        EXPECT_EQ(std::string(buf.data(), r.Bytes), bytes.substr(static_cast<std::size_t>(r.At), r.Bytes));
    }
    // Past the end: a failure, as before.
    EXPECT_NE(reader->Read_At(buf.data(), static_cast<std::int64_t>(size) - 100, 512), 0);
}

TEST(FileSectorReader, ViewsAreTheFilesBytesWhereTheWindowHoldsThem) {
    TScratchDir dir;
    const std::size_t size = 5 * 512 * 1024 + 1000;
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 512) & 0xFF);
    const std::string file = dir.File("disk.img");
    TScratchDir::Put_File(file, bytes);
    int err = 0;
    auto reader = Open_Sector_Reader(file, err);
    ASSERT_NE(reader, nullptr) << err;
    struct {
        std::int64_t At;
        std::size_t Bytes;
        bool Held;
    } views[] = {
        {0, 16384, true},
        {16384, 16384, true},           // sequential: one window read
        {1048576 - 16384, 16384, true}, // forward inside the window
        {1048576, 16384, true},         // sequential past it: the next window
        {300000, 16384, false},         // a jump back: read on its own
        {1048576 + 4096, 512, true},    // inside the window again
        {524288, 200000, false},        // larger than a window serves
        {2097152, 16384, false},        // somewhere new: read on its own
        {2097152 - 16384, 16384, true}, // right before it: a window that ends there
        {1048576, 512, true},           // the window's first bytes
        {49152, 512, false},
        {32768, 16384, true}, // down again, the window cut at the file's start
        {0, 512, true},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.At);
        const void* p = reader->View_At(v.At, v.Bytes);
        ASSERT_EQ(p != nullptr, v.Held);
        if (p != nullptr) {
            EXPECT_EQ(std::string(static_cast<const char*>(p), v.Bytes),
                      bytes.substr(static_cast<std::size_t>(v.At), v.Bytes));
        }
    }
}

} // namespace
