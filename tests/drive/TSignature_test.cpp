/*
 * Tests which document headers are recognised at the start of a sector. Known headers must be
 * accepted, and near misses that differ in a byte or a few must be refused, as must plain zeros.
 */
#include "drive/TSignature.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

TEST(TSignatureTest, EachKnownHeaderAndNearMisses) {
    struct RCase {
        const char* What;
        std::vector<Byte> Head; // the rest of the 16 bytes is $5A
        bool Valid;
    } cases[] = {
        {"Word for Windows 1.x", {0x9B, 0xA5, 0x21, 0x00, 0x8D, 0x20, 0x31, 0x00}, true},
        {"Word for Windows 2.0", {0xDB, 0xA5, 0x2D, 0x00, 0x7F, 0x40, 0x07, 0x04}, true},
        {"compound document",
         {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"Write / Word for DOS",
         {0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"Word 2.0, last byte off", {0xDB, 0xA5, 0x2D, 0x00, 0x7F, 0x40, 0x07, 0x05}, false},
        {"compound magic, non-zero class id",
         {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3, 4, 5, 6, 7, 8},
         false},
        {"compound magic, last byte non-zero",
         {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 1},
         false},
        {"Write, 14th byte non-zero",
         {0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB, 0, 0, 0, 0, 0, 0, 0, 1},
         false},
        {"zeros", std::vector<Byte>(16, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Byte sector[SECTOR_SIZE];
        // The filler is non-zero, so a short header passes only if the bytes after it are ignored:
        // the Write header needs its 14 bytes, and the two 5A behind them do no harm. A compound
        // document needs all 16, the last eight being zero.
        std::fill(std::begin(sector), std::end(sector), Byte{0x5A});
        std::copy(c.Head.begin(), c.Head.end(), sector);
        EXPECT_EQ(TSignature(sector).Valid(), c.Valid);
    }
}

} // namespace
