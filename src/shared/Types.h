#pragma once
// The number types of the on-disk and stream forms, at their stored sizes.

#include <cstdint>

using Byte = std::uint8_t;     // 8-bit unsigned
using Integer = std::int16_t;  // 16-bit signed
using Word = std::uint16_t;    // 16-bit unsigned
using Longint = std::int32_t;  // 32-bit signed

constexpr int SECTOR_SIZE = 512;        // bytes
constexpr Longint MAX_LONGINT = 0x7FFFFFFF;
