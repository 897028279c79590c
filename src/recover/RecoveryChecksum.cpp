#include "recover/RecoveryChecksum.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "util/Crc32c.h"

namespace {

constexpr char MAGIC[4] = {'V', 'C', 'K', '1'};
// The offset of the checksum in the trailer: what comes before it is covered.
constexpr std::int64_t CRC_AT = 12;
// Bytes read at once to compute the checksum.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

void Put_Le(Byte* B, std::uint64_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
        B[i] = static_cast<Byte>(V >> (8 * i));
}
std::uint64_t Get_Le(const Byte* B, int Bytes) {
    std::uint64_t v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | B[i];
    return v;
}

// The CRC-32C of S's first Bytes bytes; S is left after them.
std::uint32_t Crc_Of_First(TStream& S, std::int64_t Bytes) {
    std::vector<Byte> chunk(CHUNK_BYTES);
    std::uint32_t crc = 0;
    S.Seek(0);
    while (Bytes > 0 && S.Status == stOk) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(Bytes, CHUNK_BYTES));
        S.Read(chunk.data(), n);
        crc = Crc32c(crc, chunk.data(), n);
        Bytes -= static_cast<std::int64_t>(n);
    }
    return crc;
}

} // namespace

void Write_Recovery_Checksum(TStream& S) {
    const std::int64_t at = S.GetPos();
    if (S.Status != stOk)
        return;
    Byte trailer[RECOVERY_CHECKSUM_BYTES];
    std::memcpy(trailer, MAGIC, 4);
    Put_Le(trailer + 4, static_cast<std::uint64_t>(at), 8);
    S.Write(trailer, CRC_AT);
    // What the reader will check is what the stream holds, so it is read
    // back rather than taken from what was handed over.
    S.Flush();
    const std::uint32_t crc = Crc_Of_First(S, at + CRC_AT);
    Put_Le(trailer + CRC_AT, crc, 4);
    S.Seek(at + CRC_AT);
    S.Write(trailer + CRC_AT, RECOVERY_CHECKSUM_BYTES - CRC_AT);
}

ERecoveryChecksum Check_Recovery_Checksum(TStream& S) {
    const std::int64_t pos = S.GetPos();
    const std::int64_t size = S.GetSize();
    if (S.Status != stOk || size < RECOVERY_CHECKSUM_BYTES)
        return ERecoveryChecksum::Absent;
    const std::int64_t at = size - RECOVERY_CHECKSUM_BYTES;
    Byte trailer[RECOVERY_CHECKSUM_BYTES];
    S.Seek(at);
    S.Read(trailer, sizeof trailer);
    ERecoveryChecksum r = ERecoveryChecksum::Absent;
    if (S.Status == stOk && std::memcmp(trailer, MAGIC, 4) == 0 &&
        Get_Le(trailer + 4, 8) == static_cast<std::uint64_t>(at)) {
        const std::uint32_t crc = Crc_Of_First(S, at + CRC_AT);
        if (S.Status == stOk)
            r = crc == Get_Le(trailer + CRC_AT, 4) ? ERecoveryChecksum::Matches
                                                   : ERecoveryChecksum::Differs;
    }
    S.Seek(pos);
    return r;
}

bool Recovery_Checksum_Begins(TStream& S) {
    const std::int64_t pos = S.GetPos();
    const std::int64_t left = S.GetSize() - pos;
    if (S.Status != stOk || left <= 0)
        return false;
    // Cut inside its name, what is left of it still tells.
    const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, 4));
    char name[4];
    S.Read(name, n);
    S.Seek(pos);
    return S.Status == stOk && std::memcmp(name, MAGIC, n) == 0;
}
