/*
 * Builds the header's words from a sector's first 28 bytes, low byte first whatever the host's
 * byte order, and then judges plausibility from these copies alone.
 */
#include "drive/TExeHeader.h"

#include <cstring>

namespace {
Word Word_At(const Byte* A, int at) {
    return static_cast<Word>(A[at] | (A[at + 1] << 8));
}
} // namespace

TExeHeader::TExeHeader(const Byte* A)
    : exExtraBytes(Word_At(A, 2)), exPages(Word_At(A, 4)), exRelocItems(Word_At(A, 6)),
      exHeaderSize(Word_At(A, 8)), exMinAlloc(Word_At(A, 10)), exMaxAlloc(Word_At(A, 12)),
      exInitSS(Word_At(A, 14)), exInitSP(Word_At(A, 16)), exCheckSum(Word_At(A, 18)),
      exInitIP(Word_At(A, 20)), exInitCS(Word_At(A, 22)), exRelocTable(Word_At(A, 24)),
      exOverlay(Word_At(A, 26)) {
    std::memcpy(exSignature, A, 2);
}

bool TExeHeader::Valid() const {
    // Four relocation entries of 4 bytes fill a 16-byte paragraph: 8 entries give 8 / 4 = 2, so
    // exHeaderSize must be at least 3.
    return exSignature[0] == 'M' && exSignature[1] == 'Z' && exExtraBytes < 512 && exPages < 8192 &&
           exHeaderSize >= 2 && exRelocItems / 4 < exHeaderSize && exRelocTable < 256 &&
           exOverlay < 256;
}
