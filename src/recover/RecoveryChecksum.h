#pragma once
// The checksum at the end of a recovery file, after everything else (the
// signature, the drive object, its extension), where a reader that stops
// after the drive object or after the extension never looks.
//
// Form, 16 bytes: "VCK1"; the offset of these 16 bytes in the file (the
// bytes before them) as 64 bits; the CRC-32C (util/Crc32c.h) of every byte
// of the file before the last four, the first twelve of the trailer
// included. Little-endian. A file without it (written by the original
// program or by an older build) has nothing to be checked against.

#include <cstdint>

#include "tv/objects/TStream.h"

// Bytes of the trailer.
constexpr std::int64_t RECOVERY_CHECKSUM_BYTES = 16;

enum class ERecoveryChecksum {
    Absent,  // the last bytes are no trailer
    Matches, // every byte before the checksum is as it was written
    Differs, // a trailer is there and the bytes before it disagree with it
};

// Appends the trailer at S's position, which must be S's end, over S's bytes
// from 0 on, read back from S: S must be readable (a file created read-write,
// a memory stream). A failed read or write stands in S's Status.
void Write_Recovery_Checksum(TStream& S);

// What the last RECOVERY_CHECKSUM_BYTES of S say of the bytes before them.
// Absent when they do not begin with the name or do not give their own
// offset; else S is read from 0 on to tell Matches from Differs. S's
// position is kept; a read that fails leaves S in error (and answers
// Absent).
ERecoveryChecksum Check_Recovery_Checksum(TStream& S);

// Whether the name of a trailer, or the start of it where S ends sooner,
// stands at S's position (kept): where a file whose end shows no trailer has
// one beginning after its extension, that trailer was cut short or damaged.
bool Recovery_Checksum_Begins(TStream& S);
