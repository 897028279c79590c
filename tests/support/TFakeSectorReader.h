#pragma once
// A disk in memory with chosen bad sectors: any read that touches one fails
// with EIO, as a real disk's multi-sector read does. Counts its reads.

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "sector/TSectorReader.h"
#include "shared/Types.h"

class TFakeSectorReader : public TSectorReader {
public:
    // Sectors counts 512-byte sectors; sector n is filled with the byte n & 0xFF
    // and carries n as a little-endian Longint in its first four bytes.
    explicit TFakeSectorReader(Longint Sectors, std::set<Longint> Bad = {}, long* Reads = nullptr)
        : Image(static_cast<std::size_t>(Sectors) * SECTOR_SIZE), BadSectors(std::move(Bad)), Reads(Reads) {
        for (Longint s = 0; s < Sectors; ++s) {
            Byte* p = Image.data() + static_cast<std::size_t>(s) * SECTOR_SIZE;
            std::memset(p, s & 0xFF, SECTOR_SIZE);
            std::memcpy(p, &s, 4);
        }
    }

    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (Reads != nullptr)
            ++*Reads;
        for (auto b : BadSectors)
            if (std::int64_t{b} * SECTOR_SIZE < Offset + static_cast<std::int64_t>(Bytes) &&
                Offset < (std::int64_t{b} + 1) * SECTOR_SIZE)
                return EIO;
        if (Offset < 0 || Offset + static_cast<std::int64_t>(Bytes) > static_cast<std::int64_t>(Image.size()))
            return EIO;
        std::memcpy(Buf, Image.data() + Offset, Bytes);
        return 0;
    }
    std::int64_t Size_Bytes() override { return static_cast<std::int64_t>(Image.size()); }

    std::vector<Byte> Image;
    std::set<Longint> BadSectors;
    long* Reads;
};
