#include "PatchImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::uint32_t Le(const std::uint8_t* P, int Bytes) {
    std::uint32_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | P[i];
    return v;
}

} // namespace

std::unique_ptr<TPatchImage> TPatchImage::Decode(const std::uint8_t* Data, std::size_t Size) {
    if (Size < PATCH_IMAGE_HEADER_BYTES)
        return nullptr;
    const std::uint32_t n = std::min(Le(Data, 4), PATCH_IMAGE_MAX_SECTORS);
    if (n == 0)
        return nullptr;
    auto image = std::make_unique<TPatchImage>();
    image->Sectors = n;
    image->Map.assign(n, 0);
    image->Unreadable.assign(n, 0);
    image->Copy.assign(n, 0);
    std::size_t at = PATCH_IMAGE_HEADER_BYTES;
    while (at + PATCH_RECORD_HEAD_BYTES <= Size) {
        const std::uint8_t* head = Data + at;
        const std::uint32_t first = Le(head, 4);
        const std::uint32_t copies = Le(head + 4, 2) + 1;
        const std::uint32_t stride = head[6] + 1u;
        const bool unreadable = (head[7] & PATCH_UNREADABLE) != 0;
        RNumbering numbering;
        numbering.Offset = static_cast<std::uint16_t>(Le(head + 8, 2));
        const std::size_t width = (head[7] & PATCH_NUMBERED_32) != 0   ? 4
                                  : (head[7] & PATCH_NUMBERED_16) != 0 ? 2
                                                                       : 0;
        if ((head[7] & PATCH_NUMBERED_ALL) != 0)
            numbering.Flags = PATCH_NUMBERED_ALL;
        else if (width != 0 && numbering.Offset + width <= PATCH_SECTOR_BYTES)
            numbering.Flags = width == 4 ? PATCH_NUMBERED_32 : PATCH_NUMBERED_16;
        image->Numbering.push_back(numbering);
        at += PATCH_RECORD_HEAD_BYTES;
        const std::size_t have = std::min(PATCH_SECTOR_BYTES, Size - at);
        const std::size_t offset = image->Patches.size();
        image->Patches.resize(offset + PATCH_SECTOR_BYTES, 0);
        std::memcpy(image->Patches.data() + offset, Data + at, have);
        at += have;
        const auto index = static_cast<std::uint32_t>(offset / PATCH_SECTOR_BYTES + 1);
        // 64-bit: First + k * Stride passes 2^32 for a hostile record.
        for (std::uint64_t k = 0, s = first; k < copies && s < n; ++k, s += stride) {
            image->Map[s] = index;
            image->Unreadable[s] = unreadable ? 1 : 0;
            image->Copy[s] = static_cast<std::uint32_t>(k);
        }
    }
    return image;
}

void TPatchImage::Sector(std::int64_t S, std::uint8_t* Out) const {
    const std::uint32_t index = Map[S];
    if (index == 0) {
        std::memset(Out, 0, PATCH_SECTOR_BYTES);
        return;
    }
    std::memcpy(Out, Patches.data() + std::size_t{index - 1} * PATCH_SECTOR_BYTES,
                PATCH_SECTOR_BYTES);
    const RNumbering& numbering = Numbering[index - 1];
    if (numbering.Flags == 0)
        return;
    if (numbering.Flags == PATCH_NUMBERED_ALL) {
        const std::uint32_t add = Copy[S] * std::uint32_t{numbering.Offset};
        for (std::size_t i = 0; i < PATCH_SECTOR_BYTES; i += 4) {
            std::uint32_t v = Le(Out + i, 4);
            if (v == 0)
                continue;
            v += add;
            for (int b = 0; b < 4; ++b, v >>= 8)
                Out[i + b] = static_cast<std::uint8_t>(v);
        }
        return;
    }
    const int width = numbering.Flags == PATCH_NUMBERED_32 ? 4 : 2;
    std::uint8_t* at = Out + numbering.Offset;
    std::uint32_t v = Le(at, width) + Copy[S];
    for (int i = 0; i < width; ++i, v >>= 8)
        at[i] = static_cast<std::uint8_t>(v);
}

int TPatchImage::Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) {
    const auto bytes = static_cast<std::int64_t>(Bytes);
    if (Offset < 0 || bytes > Size_Bytes() || Offset > Size_Bytes() - bytes)
        return EIO;
    auto* out = static_cast<std::uint8_t*>(Buf);
    const auto sectorBytes = static_cast<std::int64_t>(PATCH_SECTOR_BYTES);
    std::uint8_t sector[PATCH_SECTOR_BYTES];
    for (std::int64_t pos = Offset; pos < Offset + bytes;) {
        const std::int64_t s = pos / sectorBytes;
        if (Unreadable[s] != 0)
            return EIO;
        const std::int64_t in = pos - s * sectorBytes;
        const std::int64_t count = std::min(sectorBytes - in, Offset + bytes - pos);
        Sector(s, sector);
        std::memcpy(out + (pos - Offset), sector + in, static_cast<std::size_t>(count));
        pos += count;
    }
    return 0;
}
