/*
 * Tests how an EXE header is decoded from raw bytes and which headers count as plausible. The
 * decoding test uses bytes that reveal their own offset; the limit test starts from a plausible
 * header and changes one field per case, so a wrong verdict points to that field.
 */
#include "drive/TExeHeader.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The 14 fields in their on-disk order, the signature as its 16-bit value.
struct RFields {
    // Stored low byte first, 0x5A4D becomes the bytes 4D 5A, which read "MZ".
    Word F[14] = {0x5A4D, 0x90, 3, 0, 4, 0x10, 0xFFFF, 0, 0xB8, 0, 0, 0, 0x40, 0};
    // The destination needs room for 14 x 2 = 28 bytes.
    void Write(Byte* A) const {
        for (int i = 0; i < 14; ++i) {
            A[2 * i] = static_cast<Byte>(F[i]);
            A[2 * i + 1] = static_cast<Byte>(F[i] >> 8);
        }
    }
};

// Indexes into RFields::F, so the order here must stay that of the array.
enum {
    Sig,
    Extra,
    Pages,
    Relocs,
    HeaderSize,
    MinAlloc,
    MaxAlloc,
    SS,
    SP,
    Sum,
    IP,
    CS,
    RelocTable,
    Overlay
};

TEST(TExeHeaderTest, DecodesTheFieldsLittleEndian) {
    Byte a[32];
    // Each byte is 0x10 plus its offset: the word at offset 2 is 12 13, which decodes to 0x1312.
    for (int i = 0; i < 32; ++i)
        a[i] = static_cast<Byte>(0x10 + i);
    a[0] = 'M';
    a[1] = 'Z';
    TExeHeader h(a);
    EXPECT_EQ(std::string(h.exSignature, 2), "MZ");
    EXPECT_EQ(h.exExtraBytes, 0x1312);
    EXPECT_EQ(h.exMaxAlloc, 0x1D1C);
    EXPECT_EQ(h.exInitIP, 0x2524);
    EXPECT_EQ(h.exInitCS, 0x2726);
    EXPECT_EQ(h.exOverlay, 0x2B2A);
}

// Most cases come in pairs on either side of a limit. With the default header of 4 paragraphs, or
// 64 bytes, 15 relocations of 4 bytes take 60 and pass, while 16 take 64 and fail.
TEST(TExeHeaderTest, PlausibleHeadersAtEachLimit) {
    struct RCase {
        const char* What;
        int Field;
        Word Value;
        bool Valid;
    } cases[] = {
        {"plausible", Sig, 0x5A4D, true},
        {"ZM", Sig, 0x4D5A, false},
        {"Mz", Sig, 0x7A4D, false},
        {"511 extra bytes", Extra, 511, true},
        {"512 extra bytes", Extra, 512, false},
        {"8191 pages", Pages, 8191, true},
        {"8192 pages", Pages, 8192, false},
        {"65535 pages", Pages, 0xFFFF, false},
        {"header of 2", HeaderSize, 2, true},
        {"header of 1", HeaderSize, 1, false},
        {"15 relocations in 4 paragraphs", Relocs, 15, true},
        {"16 relocations in 4 paragraphs", Relocs, 16, false},
        {"65535 relocations", Relocs, 0xFFFF, false},
        {"relocation table 255", RelocTable, 255, true},
        {"relocation table 256", RelocTable, 0x100, false},
        {"overlay 255", Overlay, 255, true},
        {"overlay 256", Overlay, 256, false},
        {"other fields free", CS, 0xFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh copy for each case keeps the previous change from leaking into the next.
        RFields f;
        f.F[c.Field] = c.Value;
        Byte a[28];
        f.Write(a);
        EXPECT_EQ(TExeHeader(a).Valid(), c.Valid);
    }
}

} // namespace
