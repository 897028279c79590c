#pragma once
// Unreadable sectors spread over a disk, the same ones every run, and a
// reader of an image that fails every read touching one of them.

#include <cerrno>
#include <cstdint>
#include <memory>

#include "sector/TSectorReader.h"

// Whether Sector is one of about one in Every (a power of two up to 2^32)
// that cannot be read.
inline bool Scattered_Unreadable(std::uint64_t Sector, std::uint64_t Every = 1024) {
    return (Sector * 2654435761u) % (std::uint64_t{1} << 32) < (std::uint64_t{1} << 32) / Every;
}

// Whether the Bytes bytes at Offset touch such a sector.
inline bool Touches_Scattered_Unreadable(std::int64_t Offset, std::size_t Bytes,
                                         std::uint64_t Every = 1024) {
    for (std::int64_t s = Offset / 512; s * 512 < Offset + static_cast<std::int64_t>(Bytes); ++s)
        if (Scattered_Unreadable(static_cast<std::uint64_t>(s), Every))
            return true;
    return false;
}

// The image's reader, failing every read that touches an unreadable sector
// (about one in a thousand).
class OScatteredBadSectors : public TSectorReader {
public:
    explicit OScatteredBadSectors(std::unique_ptr<TSectorReader> Inner) : Inner(std::move(Inner)) {}
    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        return Touches_Scattered_Unreadable(Offset, Bytes) ? EIO
                                                           : Inner->Read_At(Buf, Offset, Bytes);
    }
    std::int64_t Size_Bytes() override { return Inner->Size_Bytes(); }

private:
    std::unique_ptr<TSectorReader> Inner;
};
