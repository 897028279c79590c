#pragma once
// CRC-32C (the Castagnoli polynomial, reflected, as iSCSI and ext4 use it):
// the checksum that guards the files this program reads back, because it
// catches every burst of up to 32 flipped bits and every error of up to
// three bits in files of up to 256 MiB, and misses other damage about once
// in 2^32.

#include <cstddef>
#include <cstdint>

// The CRC-32C of Bytes bytes at Data, continuing from Crc, the CRC-32C of
// the bytes before them (0 for none): Crc32c(Crc32c(0, A, n), B, m) is the
// CRC-32C of A then B. The CRC-32C of "123456789" is 0xE3069283.
std::uint32_t Crc32c(std::uint32_t Crc, const void* Data, std::size_t Bytes);
