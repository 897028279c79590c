// The checksum after everything else in a recovery file: its stored bytes,
// every flipped bit seen, and what a file without one, or with one cut short
// or moved, gives.

#include "recover/RecoveryChecksum.h"

#include <gtest/gtest.h>

#include "tv/objects/TMemoryStream.h"
#include "util/Crc32c.h"

namespace {

std::string Bytes(TMemoryStream& S) {
    std::string b(static_cast<std::size_t>(S.GetSize()), '\0');
    S.Seek(0);
    S.Read(b.data(), b.size());
    return b;
}
void Fill(TMemoryStream& S, const std::string& B) {
    S.Seek(0);
    S.Write(B.data(), B.size());
}
std::string Le(std::uint64_t V, int Bytes) {
    std::string b;
    for (int i = 0; i < Bytes; ++i)
        b += static_cast<char>(V >> (8 * i));
    return b;
}

// A body as a recovery file begins, long enough to span several reads.
std::string Body() {
    std::string b = "VELL32";
    for (int i = 0; i < 70000; ++i)
        b += static_cast<char>(i * 31 + i / 256);
    return b;
}

TEST(RecoveryChecksum, StoredFormIsNameOffsetAndCrcOfAllBefore) {
    const std::string body = Body();
    TMemoryStream s(0, 0);
    Fill(s, body);
    Write_Recovery_Checksum(s);
    ASSERT_EQ(s.Status, stOk);
    const std::string file = Bytes(s);
    ASSERT_EQ(file.size(), body.size() + RECOVERY_CHECKSUM_BYTES);
    const std::string head = "VCK1" + Le(body.size(), 8);
    const std::string covered = body + head;
    EXPECT_TRUE(file == covered + Le(Crc32c(0, covered.data(), covered.size()), 4));

    s.Seek(123);
    EXPECT_EQ(Check_Recovery_Checksum(s), ERecoveryChecksum::Matches);
    EXPECT_EQ(s.GetPos(), 123); // kept
}

// A flipped bit anywhere is seen: in the bytes covered the checksum differs;
// in the trailer's name or offset the end shows no trailer, and where the
// offset was hit, a trailer still begins after the body.
TEST(RecoveryChecksum, EveryFlippedBitIsSeen) {
    const std::string body = "VELL32" + std::string("\x01\x00\x05\x06", 4) + "drive object";
    TMemoryStream s(0, 0);
    Fill(s, body);
    Write_Recovery_Checksum(s);
    const std::string good = Bytes(s);
    int differs = 0, unnamed = 0, misplaced = 0;
    for (std::size_t at = 0; at < good.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ (1 << bit));
            TMemoryStream t(0, 0);
            Fill(t, bad);
            const ERecoveryChecksum r = Check_Recovery_Checksum(t);
            t.Seek(static_cast<std::int64_t>(body.size()));
            const bool begins = Recovery_Checksum_Begins(t);
            const std::size_t inTrailer = at - body.size();
            if (at < body.size() || inTrailer >= 12) {
                EXPECT_EQ(r, ERecoveryChecksum::Differs) << "byte " << at << " bit " << bit;
                ++differs;
            } else if (inTrailer < 4) {
                EXPECT_EQ(r, ERecoveryChecksum::Absent) << "byte " << at << " bit " << bit;
                EXPECT_FALSE(begins);
                ++unnamed;
            } else {
                EXPECT_EQ(r, ERecoveryChecksum::Absent) << "byte " << at << " bit " << bit;
                EXPECT_TRUE(begins);
                ++misplaced;
            }
            EXPECT_EQ(t.Status, stOk);
        }
    EXPECT_EQ(differs, static_cast<int>(body.size() + 4) * 8);
    EXPECT_EQ(unnamed, 32);
    EXPECT_EQ(misplaced, 64);
}

TEST(RecoveryChecksum, WithoutOneAtTheEndThereIsNothingToCheck) {
    const std::string body = Body();
    TMemoryStream s(0, 0);
    Fill(s, body);
    Write_Recovery_Checksum(s);
    const std::string good = Bytes(s);
    const std::int64_t bodySize = static_cast<std::int64_t>(body.size());
    struct RCase {
        const char* What;
        std::string File;
        bool Begins; // a trailer begins after the body
    } cases[] = {
        {"empty", "", false},
        {"the body alone (an older file)", body, false},
        {"shorter than a trailer", good.substr(bodySize, 15), false},
        {"cut by one byte", good.substr(0, good.size() - 1), true},
        {"cut inside the name", good.substr(0, body.size() + 2), true},
        {"a byte after it", good + "x", true},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream t(0, 0);
        Fill(t, c.File);
        EXPECT_EQ(Check_Recovery_Checksum(t), ERecoveryChecksum::Absent);
        if (static_cast<std::int64_t>(c.File.size()) >= bodySize) {
            t.Seek(bodySize);
            EXPECT_EQ(Recovery_Checksum_Begins(t), c.Begins);
            EXPECT_EQ(t.GetPos(), bodySize);
        }
        EXPECT_EQ(t.Status, stOk);
    }
}

} // namespace
