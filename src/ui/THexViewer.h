#pragma once
// A read-only hex dump of a memory block (a file's contents, at most 65,280
// bytes): per line the offset, 16 bytes in hexadecimal and the same bytes as
// characters. It scrolls vertically through Delta.Y, one line per row.

#include <memory>
#include <string_view>

#include "shared/Types.h"
#include "tv/views/TScroller.h"

// Layout of a dump line (1-based positions): the offset and ":" take 1..5,
// the hex pairs start at HStart, LineChar stands at CStart - 1 and the
// characters start at CStart; a line is VWidth cells long.
constexpr int HStart = 7;
constexpr int CStart = 56;
constexpr int VWidth = 71;
constexpr Byte LineChar = 179; // "│" in code page 437
constexpr std::string_view HexChars = "0123456789ABCDEF";

// Writes the two upper-case hex digits of B to P[0] and P[1].
void AddHexByte(Byte B, char* P);

class THexViewer : public TScroller {
public:
    // A viewer over Bounds scrolled by AVScrollBar (no horizontal bar; the
    // bar is observed and must live in the same window). It takes ABuf,
    // allocated with new Byte[] and holding at least the low 16 bits of
    // ASize bytes, and frees it when it goes. Name is not used.
    THexViewer(const TRect& Bounds, TScrollBar* AVScrollBar, std::string_view Name,
               std::unique_ptr<Byte[]> ABuf, Longint ASize);

    // One dump line per row from line Delta.Y on, in colour 1; rows past the
    // block show only the separator.
    void Draw() override;

    std::unique_ptr<Byte[]> FileBuf; // the block shown, owned
    Word BufSize = 0;                // bytes of FileBuf shown
    Integer MaxLines = 0;            // dump lines: BufSize / 16, rounded up
};
