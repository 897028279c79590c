#pragma once
// A disk in memory described by a compact input: a zero disk of N sectors
// with some sectors patched, so that a few kilobytes of input make a volume
// that looks megabytes large. The pipeline fuzz target reads its input this
// way, and fuzz/make_pipeline_seeds.sh writes real volumes in this form.
//
// Form (little-endian):
//   u32 N            sectors of the disk; more than PATCH_IMAGE_MAX_SECTORS
//                    counts as that many; 0 is no disk
//   then records, each
//   u32 First        first sector the record patches
//   u16 Copies       the record patches Copies + 1 sectors ...
//   u8  Stride       ... Stride + 1 sectors apart
//   u8  Flags        bit 0: those sectors cannot be read (EIO)
//   512 bytes        their contents; a record cut short by the end of the
//                    input is filled up with zeros
// Sectors at or beyond N are left out; a later record overrides an earlier
// one. Reads are served like an image file: a read that goes past the end or
// touches an unreadable sector fails with EIO.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sector/TSectorReader.h"

constexpr std::uint32_t PATCH_IMAGE_MAX_SECTORS = 16384; // 8 MiB
constexpr std::size_t PATCH_IMAGE_HEADER_BYTES = 4;
constexpr std::size_t PATCH_RECORD_HEAD_BYTES = 8;
constexpr std::size_t PATCH_SECTOR_BYTES = 512;
constexpr std::uint8_t PATCH_UNREADABLE = 0x01;

class TPatchImage : public TSectorReader {
public:
    // The disk Data describes; nullptr when it holds no sector.
    static std::unique_ptr<TPatchImage> Decode(const std::uint8_t* Data, std::size_t Size);

    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override;
    std::int64_t Size_Bytes() override {
        return std::int64_t{Sectors} * static_cast<std::int64_t>(PATCH_SECTOR_BYTES);
    }

    std::uint32_t Sectors = 0;
    // Per sector: 0 for zeros, else 1 + the index of its contents in Patches.
    std::vector<std::uint32_t> Map;
    std::vector<std::uint8_t> Unreadable; // per sector, 1 when reads fail
    std::vector<std::uint8_t> Patches;    // 512 bytes per distinct record
};
