#pragma once
// The head of a DOS executable ("MZ" header), recognised at the start of a
// cluster as the beginning of a program file.

#include "shared/Types.h"
#include "tv/objects/TObject.h"

constexpr int EXE_HEADER_BYTES = 28; // bytes decoded from the sector

class TExeHeader : public TObject {
public:
    // Decodes the first 28 bytes of A (little-endian; A must hold at least 28).
    explicit TExeHeader(const Byte* A);
    // True for a plausible header: "MZ", fewer than 512 bytes in the last
    // page, fewer than 8192 pages, a header of at least 2 paragraphs with room
    // for the relocations, relocation table and overlay number below 256.
    bool Valid() const;

    char exSignature[2];
    Word exExtraBytes; // bytes used in the last 512-byte page
    Word exPages;      // 512-byte pages
    Word exRelocItems; // relocation entries
    Word exHeaderSize; // header size in 16-byte paragraphs
    Word exMinAlloc;   // paragraphs
    Word exMaxAlloc;   // paragraphs
    Word exInitSS;
    Word exInitSP;
    Word exCheckSum;
    Word exInitIP;
    Word exInitCS;
    Word exRelocTable; // file offset in bytes
    Word exOverlay;
};
