#pragma once
// Recovery files damaged as a disk or a copy damages them: one bit of a
// chain's link flipped inside the drive object, and the file as a build
// without the checksum wrote it.

#include <cstdint>
#include <string>

#include "recover/RecoveryChecksum.h"

// The offset of a link in the new file system's FAT inside the bytes of a
// recovery file, the table the copies follow: the ninth of the first 16
// entries in a row of which each points at the next cluster (a file of 16
// clusters or more in one piece). A FAT is told by its stored form (its
// LastCluster 28 bytes before entry 0, and room for all its entries); the
// new file system's is the last one in the file, after the FAT read from
// the disk. std::string::npos when there is none.
inline std::size_t Chain_Link_At(const std::string& File) {
    auto le32 = [&](std::size_t At) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(File[At + i]);
        return v;
    };
    constexpr std::size_t HEAD_BYTES = 28;
    std::size_t link = std::string::npos, table = std::string::npos;
    for (std::size_t at = 0; at + 64 <= File.size(); ++at) {
        const std::uint32_t first = le32(at);
        if (first < 3 || first >= 0x0FFFFFF0 || 4 * std::size_t{first - 1} + HEAD_BYTES > at)
            continue;
        int k = 1;
        while (k < 16 && le32(at + 4 * k) == first + k)
            ++k;
        const std::size_t entry0 = at - 4 * std::size_t{first - 1};
        const std::uint32_t last = le32(entry0 - HEAD_BYTES);
        if (k < 16 || last < first + 16 || entry0 + 4 * (std::size_t{last} + 1) > File.size())
            continue;
        if (entry0 != table) {
            table = entry0;
            link = at + 4 * 8;
        }
        at += 63;
    }
    return link;
}

// File with bit 2 of that link flipped (it jumps four clusters on or back):
// every table still loads, but the chain of a file is no longer its own.
// File unchanged when it holds no such link.
inline std::string With_Chain_Link_Flipped(const std::string& File) {
    std::string r = File;
    const std::size_t at = Chain_Link_At(File);
    if (at != std::string::npos)
        r[at] = static_cast<char>(r[at] ^ 0x04);
    return r;
}

// File as a build without the checksum wrote it: its last 16 bytes left off.
inline std::string Without_Checksum(const std::string& File) {
    return File.size() < RECOVERY_CHECKSUM_BYTES
               ? File
               : File.substr(0, File.size() - static_cast<std::size_t>(RECOVERY_CHECKSUM_BYTES));
}
