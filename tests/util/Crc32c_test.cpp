#include "util/Crc32c.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The published check values of CRC-32C (the iSCSI test vectors among them).
TEST(Crc32c, KnownValues) {
    std::string counting(32, '\0');
    for (int i = 0; i < 32; ++i)
        counting[i] = static_cast<char>(i);
    const struct {
        const char* What;
        std::string Bytes;
        std::uint32_t Crc;
    } cases[] = {
        {"nothing", "", 0},
        {"the check string", "123456789", 0xE3069283},
        {"32 zeros", std::string(32, '\0'), 0x8A9136AA},
        {"32 bytes 0xFF", std::string(32, '\xFF'), 0x62A8AB43},
        {"0 to 31", counting, 0x46DD794E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Crc32c(0, c.Bytes.data(), c.Bytes.size()), c.Crc);
    }
}

// The checksum of a file read in pieces is the one of the whole, wherever
// the pieces end (the eight-byte steps and the single bytes meet).
TEST(Crc32c, PiecesGiveTheWhole) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>(i * 7 + 3);
    const std::uint32_t whole = Crc32c(0, text.data(), text.size());
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::uint32_t first = Crc32c(0, text.data(), cut);
        EXPECT_EQ(Crc32c(first, text.data() + cut, text.size() - cut), whole) << "cut at " << cut;
    }
}

} // namespace
