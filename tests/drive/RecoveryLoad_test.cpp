// Damaged and foreign recovery forms: whatever the bytes after the
// signature say, TStream::Get gives nullptr with the stream in error (or a
// sound object), never ends the program and never reserves memory the bytes
// do not pay for. The first case was found by fuzz/recovery_load_fuzz; the
// others by inputs shaped after what the fuzz harness checks.

#include <gtest/gtest.h>

#include <string>

#include "drive/Register_Types.h"
#include "shared/DrDef.h"
#include "storage/SwapStream.h"
#include "support/HeapLimitGuard.h"
#include "tv/objects/TCollection.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// "51 04 71 00 ..." as bytes; blanks are ignored.
std::string Hex(const std::string& Text) {
    std::string b;
    std::string digits;
    for (char c : Text)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        b += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return b;
}

std::string Repeat(const std::string& Bytes, int Times) {
    std::string r;
    for (int i = 0; i < Times; ++i)
        r += Bytes;
    return r;
}

// The fixed 1052 bytes of a drive object, all zero: no geometry, and the
// buffer gets its smallest size.
const std::string DRIVE_HEAD(1052, '\0');

// An empty tree node named X, without the type word.
const std::string EMPTY_NODE =
    Hex("0000 0100 0100") + Hex("01 58") + std::string(11, '\0') + Hex("0000 0000");
// A file entry table of no entries, one byte in each half, with its type.
const std::string SMALL_FET = Hex("B004 00000000 01 01000000 78 01000000 79");

struct RecoveryLoadTest : testing::Test {
    HeapLimitGuard Guard;
    void SetUp() override {
        Register_Engine_Types();
        Set_Stream_Strategy("M");
        // Low enough that a size trusted from the bytes fails here at once.
        Set_Heap_Limit(Heap_Live_Bytes() + (std::int64_t{256} << 20));
    }
};

TEST_F(RecoveryLoadTest, DamagedFormsFailWithoutEndingTheProgram) {
    struct RCase {
        const char* What;
        std::string Bytes;
        int Status;
        int ErrorInfo;
    } cases[] = {
        // A file system without tables whose last cluster 0x07000000 sized
        // the job list: its swap stream failed and ended the program.
        {"job list for a last cluster no table vouches for",
         Hex("5104 7100 00000007 0000 0000 0000 0000 0000"), stReadError, 0},
        // Plain collections of one item, each inside the last: the loads
        // nested until the machine stack ran out.
        {"collections nested 200000 deep", Repeat(Hex("3200 0100 0100 0000"), 200000) + Hex("0000"),
         stReadError, 0},
        // A tree node whose item is a FAT of one cluster.
        {"a table among the items of a tree node",
         Hex("4C04 0100 0100 0000") + Hex("5204 00000000") + std::string(24, '\0') +
             Hex("00000000") + Hex("01 58") + std::string(11, '\0') + Hex("0000 0000"),
         stGetError, otFat},
        // A drive object with a tree node in the FAT's place was loaded with
        // no FAT, as if nothing were wrong.
        {"a tree node in the place of the drive's FAT",
         Hex("7805") + DRIVE_HEAD + Hex("4C04") + EMPTY_NODE + Hex("0000 0000"), stGetError, otDir},
        // Every table costs a swap stream whatever its form says: a few
        // hundred of them in a few kilobytes took the heap or the open files.
        {"more tables than a stream may give",
         Hex("3200 1100 1100 0000") + Repeat(SMALL_FET, MaxStreamTables + 1), stReadError, 0},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(0, 0);
        s.Write(c.Bytes.data(), c.Bytes.size());
        s.Seek(0);
        const std::int64_t before = Heap_Live_Bytes();
        EXPECT_EQ(s.Get(), nullptr);
        EXPECT_EQ(s.Status, c.Status);
        EXPECT_EQ(s.ErrorInfo, c.ErrorInfo);
        // Nothing of a failed load outlives it.
        EXPECT_EQ(Heap_Live_Bytes(), before);
    }
}

TEST_F(RecoveryLoadTest, StoredRoomIsNotReservedBeyondWhatTheItemsNeed) {
    // 300 empty tree nodes that each claim room for 65535 items: 150 MB
    // reserved for 7.5 KB of stream.
    const std::string node = Hex("4C04 0000 FFFF 0000") + std::string(13, '\0') + Hex("00000000");
    const std::string form = Hex("3200 2C01 2C01 0000") + Repeat(node, 300);
    TMemoryStream s(0, 0);
    s.Write(form.data(), form.size());
    s.Seek(0);
    const std::int64_t before = Heap_Live_Bytes();
    std::unique_ptr<TStreamable> p = s.Get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.Status, stOk);
    EXPECT_LT(Heap_Live_Bytes() - before, 1 << 20);
    const auto* c = dynamic_cast<const TCollection*>(p.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Count(), 300);
    EXPECT_EQ(dynamic_cast<const TCollection*>(c->At(0))->Limit(), MinLoadedRoom);
}

TEST_F(RecoveryLoadTest, AsManyTablesAsAStreamMayGiveStillLoad) {
    const std::string form = Hex("3200 1000 1000 0000") + Repeat(SMALL_FET, MaxStreamTables);
    TMemoryStream s(0, 0);
    s.Write(form.data(), form.size());
    s.Seek(0);
    std::unique_ptr<TStreamable> p = s.Get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_cast<const TCollection*>(p.get())->Count(), MaxStreamTables);
}

} // namespace
