// The view of a sector in the chunk buffer against the copy of Get_Sector:
// the same bytes, reads and errors wherever the sector lies.

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "sector/TPhysicalDrive.h"
#include "support/ScratchDir.h"
#include "support/TFakeSectorReader.h"

namespace {

std::unique_ptr<TPhysicalDrive> Fake_Drive(Longint Sectors, std::set<Longint> Bad, long* Reads) {
    return TPhysicalDrive::Init3(16384, 0x80,
                                 std::make_unique<TFakeSectorReader>(Sectors, Bad, Reads));
}

TEST(Sector_View, GivesWhatGetSectorCopiesWithTheSameReadsAndErrors) {
    // 70 sectors: two whole chunks and a short one; sector 40 is bad, and
    // -1 and 70 lie outside.
    const Longint order[] = {0, 5, 31, 32, 40, 41, 63, 64, 69, 70, -1, 3, 33, 69};
    long copyReads = 0, viewReads = 0;
    auto copy = Fake_Drive(70, {40}, &copyReads);
    auto view = Fake_Drive(70, {40}, &viewReads);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(view, nullptr);
    for (Longint s : order) {
        SCOPED_TRACE("sector " + std::to_string(s));
        Byte buf[SECTOR_SIZE];
        const bool copied = copy->Get_Sector(s, buf);
        const Byte* v = view->Sector_View(s);
        EXPECT_EQ(v != nullptr, copied);
        if (v != nullptr) {
            EXPECT_EQ(std::memcmp(v, buf, SECTOR_SIZE), 0);
        }
        EXPECT_EQ(view->Get_Error_Code(), copy->Get_Error_Code());
        EXPECT_EQ(view->Get_Error_Class(), copy->Get_Error_Class());
        EXPECT_EQ(viewReads, copyReads);
        copy->Reset();
        view->Reset();
    }
}

TEST(Sector_View, ASourceInErrorServesNothingAndKeepsItsError) {
    auto d = Fake_Drive(64, {}, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->Sector_View(1), nullptr);
    d->Set_Error(PD_ERR_READ, 7, PD_CLASS_ERROR);
    EXPECT_EQ(d->Sector_View(1), nullptr); // the chunk is there, but the source refuses
    EXPECT_EQ(d->Get_Error_Info(), 7);
    EXPECT_EQ(d->Get_Error_Class(), PD_CLASS_ERROR);
}

// A chunk seen in place lies in the file reader's window; a run read that
// moves the window (next to it, or right before it, as the scans go up and
// down the disk) must not leave the chunk showing other sectors' bytes.
TEST(Sector_View, AChunkSeenInPlaceKeepsItsBytesWhenARunMovesTheWindow) {
    TScratchDir dir;
    const Longint sectors = 6 * 2048; // 6 MiB: several windows
    std::string bytes(static_cast<std::size_t>(sectors) * SECTOR_SIZE, '\0');
    std::mt19937 rnd(5);
    for (char& b : bytes)
        b = static_cast<char>(rnd());
    const std::string file = dir.File("disk.img");
    TScratchDir::Put_File(file, bytes);
    struct {
        const char* What;
        std::vector<Longint> Walk; // sectors read through the chunks first
        Longint Run, Seen;         // then a run of 32 sectors, then a sector again
    } cases[] = {
        {"up: the run right after the window", {0, 2016}, 2048, 2040},
        {"down: the run right before the window", {4096, 4064, 2048}, 2016, 2050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        int err = 0;
        auto d = TPhysicalDrive::Init3(16384, 0x80, Open_Sector_Reader(file, err));
        ASSERT_NE(d, nullptr);
        for (Longint s : c.Walk)
            ASSERT_NE(d->Sector_View(s), nullptr);
        std::vector<Byte> run(32 * SECTOR_SIZE);
        ASSERT_TRUE(d->Read_Run(c.Run, 32, run.data()));
        EXPECT_EQ(std::memcmp(run.data(), bytes.data() + c.Run * SECTOR_SIZE, run.size()), 0);
        const Byte* v = d->Sector_View(c.Seen);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(std::memcmp(v, bytes.data() + c.Seen * SECTOR_SIZE, SECTOR_SIZE), 0);
    }
}

} // namespace
