// The buffered file stream: no file access inside its window, and the same
// bytes as a plain byte array under any mix of seeks, reads, writes and cuts.
// The memory stream runs the same mix, with blocks smaller than the writes.
// Some writes of the mix are runs of zeros by WriteZeros.

#include "tv/objects/TBufStream.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "support/HeapLimitGuard.h"
#include "support/ScratchDir.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// Counts the transfers that reach the file.
class TCountingBufStream : public TBufStream {
public:
    using TBufStream::TBufStream;
    int Reads = 0;
    int Writes = 0;

protected:
    ssize_t Sys_PRead(void* Buf, std::size_t Count, std::int64_t Ofs) override {
        ++Reads;
        return TBufStream::Sys_PRead(Buf, Count, Ofs);
    }
    ssize_t Sys_PWrite(const void* Buf, std::size_t Count, std::int64_t Ofs) override {
        ++Writes;
        return TBufStream::Sys_PWrite(Buf, Count, Ofs);
    }
};

TEST(TBufStream, WalkingEntriesInsideTheWindowTouchesNoFile) {
    TScratchDir dir;
    const std::string f = dir.File("table");
    {
        TBufStream s(f, stCreate, 1024);
        for (Longint i = 0; i < 1024; ++i) // 4096 bytes: four windows
            s.WriteLongint(i);
    }
    TCountingBufStream s(f, stOpen, 1024);
    ASSERT_EQ(s.Status, stOk);
    s.Seek(8);
    EXPECT_EQ(s.ReadLongint(), 2);
    EXPECT_EQ(s.Reads, 1); // the window is loaded once...
    for (Longint i = 255; i >= 0; --i) {
        s.Seek(4 * i);
        Longint v = s.ReadLongint();
        s.Seek(4 * i);
        s.WriteLongint(v + 1000);
    }
    EXPECT_EQ(s.Reads, 1); // ...and every entry of it is read and changed in place
    EXPECT_EQ(s.Writes, 0);
    s.Seek(1024); // the next window: the changed one goes out first
    EXPECT_EQ(s.ReadLongint(), 256);
    EXPECT_EQ(s.Reads, 2);
    EXPECT_EQ(s.Writes, 1);
    s.Seek(0);
    EXPECT_EQ(s.ReadLongint(), 1000);
    s.Flush(); // nothing dirty: no write
    EXPECT_EQ(s.Writes, 1);
}

TEST(TBufStream, AppendingFillsWholeWindowsBeforeWriting) {
    TScratchDir dir;
    TCountingBufStream s(dir.File("f"), stCreate, 64);
    for (int i = 0; i < 64; ++i)
        s.WriteByte(static_cast<Byte>(i));
    EXPECT_EQ(s.Writes, 0);
    EXPECT_EQ(s.GetSize(), 64);
    s.WriteByte(64);
    EXPECT_EQ(s.Writes, 1);
    EXPECT_EQ(s.Reads, 0); // nothing to load past the end of the file
}

TEST(TBufStream, DestructorWritesTheDirtyWindow) {
    TScratchDir dir;
    const std::string f = dir.File("f");
    {
        TBufStream s(f, stCreate, 64);
        s.WriteFixedStr("HELLO", 5);
    }
    EXPECT_EQ(TScratchDir::Contents(f), std::string("\5HELLO", 6));
}

TEST(TBufStream, LargeTransfersBypassTheWindow) {
    TScratchDir dir;
    TCountingBufStream s(dir.File("f"), stCreate, 16);
    std::vector<Byte> data(100, 0x5A);
    s.Write(data.data(), data.size());
    EXPECT_EQ(s.Writes, 1);
    s.Seek(0);
    std::vector<Byte> back(100);
    s.Read(back.data(), back.size());
    EXPECT_EQ(s.Reads, 1);
    EXPECT_EQ(back, data);
}

// Applies the same random operations to S and to a byte array and compares
// the two after every read and at the end.
void Run_Random_Mix(TStream& S, std::vector<Byte>& Model, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::int64_t pos = 0;
    std::vector<Byte> buf(400), got(400);
    for (int step = 0; step < 4000; ++step) {
        int op = static_cast<int>(rng() % 100);
        if (op < 30) {
            pos = static_cast<std::int64_t>(rng() % (Model.size() + 50));
            S.Seek(pos);
        } else if (op < 65) {
            std::size_t n = 1 + rng() % (rng() % 8 == 0 ? 300 : 12);
            for (std::size_t i = 0; i < n; ++i)
                buf[i] = static_cast<Byte>(rng());
            if (op < 35) {
                std::fill(buf.begin(), buf.begin() + static_cast<long>(n), 0);
                S.WriteZeros(static_cast<std::int64_t>(n));
            } else {
                S.Write(buf.data(), n);
            }
            if (Model.size() < pos + n)
                Model.resize(static_cast<std::size_t>(pos) + n, 0);
            std::copy(buf.begin(), buf.begin() + static_cast<long>(n), Model.begin() + pos);
            pos += static_cast<std::int64_t>(n);
        } else if (op < 97) {
            if (static_cast<std::size_t>(pos) >= Model.size())
                continue;
            std::size_t n = std::min<std::size_t>(1 + rng() % (rng() % 8 == 0 ? 300 : 12),
                                                  Model.size() - static_cast<std::size_t>(pos));
            S.Read(got.data(), n);
            ASSERT_TRUE(
                std::equal(got.begin(), got.begin() + static_cast<long>(n), Model.begin() + pos))
                << "step " << step << " pos " << pos << " n " << n;
            pos += static_cast<std::int64_t>(n);
        } else if (op < 98) {
            S.Truncate();
            Model.resize(static_cast<std::size_t>(pos), 0);
        } else {
            S.Flush();
        }
        ASSERT_EQ(S.Status, stOk) << "step " << step;
        ASSERT_EQ(S.GetSize(), static_cast<std::int64_t>(Model.size())) << "step " << step;
        ASSERT_EQ(S.GetPos(), pos) << "step " << step;
    }
}

TEST(TBufStream, BehavesLikeAByteArray) {
    TScratchDir dir;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::string f = dir.File("mix" + std::to_string(seed));
        std::vector<Byte> model;
        {
            TBufStream s(f, stCreate, 64);
            Run_Random_Mix(s, model, seed);
        }
        std::string disk = TScratchDir::Contents(f);
        EXPECT_EQ(std::vector<Byte>(disk.begin(), disk.end()), model);
    }
}

TEST(TMemoryStream, BehavesLikeAByteArray) {
    for (unsigned seed : {4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::vector<Byte> model;
        TMemoryStream s(0, 37);
        Run_Random_Mix(s, model, seed);
    }
}

TEST(TMemoryStream, GrowsInBlocks) {
    TMemoryStream d(0, 0);
    EXPECT_EQ(d.BlockSize(), 8192u);
    EXPECT_EQ(d.Capacity(), 0);
    d.WriteByte(1);
    EXPECT_EQ(d.Capacity(), 8192);

    TMemoryStream s(100, 64); // the reservation is rounded up to blocks
    EXPECT_EQ(s.Capacity(), 128);
    EXPECT_EQ(s.GetSize(), 0);
    s.Seek(1000);
    s.WriteByte(7);
    EXPECT_EQ(s.Capacity(), 1024);
    EXPECT_EQ(s.GetSize(), 1001);
    s.Seek(10);
    s.Truncate();
    EXPECT_EQ(s.Capacity(), 64);
    s.Seek(20); // the cut tail reads as zeros again
    s.WriteByte(9);
    s.Seek(0);
    Byte back[21];
    s.Read(back, 21);
    EXPECT_EQ(back[15], 0);
    EXPECT_EQ(back[20], 9);
}

// The memory stream sizes a new table by blocks that read as zeros already;
// what can be seen is the same as after writing the zeros.
TEST(TMemoryStream, WriteZerosOfAFreshStreamReadsBackZeros) {
    TMemoryStream s(0, 64);
    s.WriteZeros(1000);
    EXPECT_EQ(s.Status, stOk);
    EXPECT_EQ(s.GetSize(), 1000);
    EXPECT_EQ(s.GetPos(), 1000);
    EXPECT_EQ(s.Capacity(), 1024);
    std::vector<Byte> back(1000, 0xAA);
    s.Seek(0);
    s.Read(back.data(), back.size());
    EXPECT_EQ(back, std::vector<Byte>(1000, 0));

    const std::vector<Byte> data(1000, 0x55);
    s.Seek(0);
    s.Write(data.data(), data.size());
    s.WriteByte(7); // grows on from there
    EXPECT_EQ(s.GetSize(), 1001);
    s.Seek(10);
    s.Truncate();
    EXPECT_EQ(s.Capacity(), 64);
    s.WriteZeros(0);
    EXPECT_EQ(s.GetSize(), 10);
    s.Seek(100); // past the end: the gap and the cut tail read as zeros
    s.WriteZeros(10);
    s.Seek(5); // over bytes written before: they become zeros
    s.WriteZeros(2);
    EXPECT_EQ(s.GetSize(), 110);
    EXPECT_EQ(s.GetPos(), 7);
    std::vector<Byte> expected(110, 0);
    std::fill(expected.begin(), expected.begin() + 5, 0x55);
    std::fill(expected.begin() + 7, expected.begin() + 10, 0x55);
    std::vector<Byte> cut(110, 0xAA);
    s.Seek(0);
    s.Read(cut.data(), cut.size());
    EXPECT_EQ(cut, expected);
}

TEST(TMemoryStream, WriteZerosThatFindsNoBlockFailsAsWriteDoes) {
    struct RCase {
        const char* Name;
        bool Zeros;
    };
    const std::vector<Byte> zeros(20000);
    for (const RCase& c : {RCase{"Write", false}, RCase{"WriteZeros", true}}) {
        SCOPED_TRACE(c.Name);
        TMemoryStream s(0, 4096);
        s.WriteByte(1);
        HeapLimitGuard guard;
        Set_Heap_Limit(Heap_Live_Bytes() + 10000);
        if (c.Zeros)
            s.WriteZeros(20000);
        else
            s.Write(zeros.data(), zeros.size());
        EXPECT_EQ(s.Status, stWriteError);
        EXPECT_EQ(s.ErrorInfo, 0);
        s.Reset();
        EXPECT_EQ(s.GetSize(), 1); // nothing of the failed call was written
        EXPECT_EQ(s.GetPos(), 1);
    }
}

} // namespace
