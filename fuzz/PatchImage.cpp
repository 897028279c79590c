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
    std::size_t at = PATCH_IMAGE_HEADER_BYTES;
    while (at + PATCH_RECORD_HEAD_BYTES <= Size) {
        const std::uint8_t* head = Data + at;
        const std::uint32_t first = Le(head, 4);
        const std::uint32_t copies = Le(head + 4, 2) + 1;
        const std::uint32_t stride = head[6] + 1u;
        const bool unreadable = (head[7] & PATCH_UNREADABLE) != 0;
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
        }
    }
    return image;
}

int TPatchImage::Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) {
    const auto bytes = static_cast<std::int64_t>(Bytes);
    if (Offset < 0 || bytes > Size_Bytes() || Offset > Size_Bytes() - bytes)
        return EIO;
    auto* out = static_cast<std::uint8_t*>(Buf);
    const auto sectorBytes = static_cast<std::int64_t>(PATCH_SECTOR_BYTES);
    for (std::int64_t pos = Offset; pos < Offset + bytes;) {
        const std::int64_t s = pos / sectorBytes;
        if (Unreadable[s] != 0)
            return EIO;
        const std::int64_t in = pos - s * sectorBytes;
        const std::int64_t count = std::min(sectorBytes - in, Offset + bytes - pos);
        const std::uint32_t index = Map[s];
        if (index == 0)
            std::memset(out + (pos - Offset), 0, static_cast<std::size_t>(count));
        else
            std::memcpy(out + (pos - Offset),
                        Patches.data() + (index - 1) * PATCH_SECTOR_BYTES + in,
                        static_cast<std::size_t>(count));
        pos += count;
    }
    return 0;
}
