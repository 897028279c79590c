#include "util/Crc32c.h"

#include <array>

namespace {

constexpr std::uint32_t POLYNOMIAL = 0x82F63B78; // 0x1EDC6F41, reflected

// Eight tables, so that eight bytes cost eight lookups and no loop over
// bits: Tables[k][b] is the CRC of b followed by k zero bytes.
using RTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr RTables Make_Tables() {
    RTables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) != 0 ? (c >> 1) ^ POLYNOMIAL : c >> 1;
        t[0][b] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr RTables TABLES = Make_Tables();

} // namespace

std::uint32_t Crc32c(std::uint32_t Crc, const void* Data, std::size_t Bytes) {
    const auto* p = static_cast<const std::uint8_t*>(Data);
    std::uint32_t c = ~Crc;
    for (; Bytes >= 8; Bytes -= 8, p += 8) {
        // The bytes one by one, so that the order is the same on any host.
        const std::uint32_t lo = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                      std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
        c = TABLES[7][lo & 0xFF] ^ TABLES[6][(lo >> 8) & 0xFF] ^ TABLES[5][(lo >> 16) & 0xFF] ^
            TABLES[4][lo >> 24] ^ TABLES[3][p[4]] ^ TABLES[2][p[5]] ^ TABLES[1][p[6]] ^
            TABLES[0][p[7]];
    }
    for (; Bytes > 0; --Bytes, ++p)
        c = (c >> 8) ^ TABLES[0][(c ^ *p) & 0xFF];
    return ~c;
}
