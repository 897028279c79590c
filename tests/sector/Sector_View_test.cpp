// The view of a sector in the chunk buffer against the copy of Get_Sector:
// the same bytes, reads and errors wherever the sector lies.

#include <cstring>
#include <gtest/gtest.h>

#include "sector/TPhysicalDrive.h"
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

} // namespace
