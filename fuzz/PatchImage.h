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
//   u8  Flags        bit 0: those sectors cannot be read (EIO);
//                    bit 1: copy k (0, 1, ...) has k added to the 32-bit
//                    number at byte Offset, bit 2: to the 16-bit one there
//                    (cluster numbers of directories); bit 3: copy k has
//                    k x Offset added to every 32-bit number of the sector
//                    that is not 0 (a FAT whose chains run on over the
//                    copies)
//   u16 Offset       for bits 1 and 2 a byte offset (512 and above:
//                    nowhere), for bit 3 a step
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

constexpr std::uint32_t PATCH_IMAGE_MAX_SECTORS = 4096; // 2 MiB
constexpr std::size_t PATCH_IMAGE_HEADER_BYTES = 4;
constexpr std::size_t PATCH_RECORD_HEAD_BYTES = 10;
constexpr std::size_t PATCH_SECTOR_BYTES = 512;
constexpr std::uint8_t PATCH_UNREADABLE = 0x01;
constexpr std::uint8_t PATCH_NUMBERED_32 = 0x02;
constexpr std::uint8_t PATCH_NUMBERED_16 = 0x04;
constexpr std::uint8_t PATCH_NUMBERED_ALL = 0x08;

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
    std::vector<std::uint8_t> Patches;    // 512 bytes per record
    struct RNumbering {
        std::uint8_t Flags = 0; // PATCH_NUMBERED_32, _16 or _ALL, or 0
        std::uint16_t Offset = 0;
    };
    std::vector<RNumbering> Numbering; // per record
    std::vector<std::uint32_t> Copy;   // per sector, its copy number k

private:
    // Sector S as it reads, into Out (512 bytes).
    void Sector(std::int64_t S, std::uint8_t* Out) const;
};
