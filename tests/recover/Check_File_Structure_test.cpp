// File types as judges of a guessed chain: each type whole, and with a
// cluster of something else in its middle or at its end.

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "recover/Check_File_Structure.h"

namespace {

using RBytes = std::vector<Byte>;

void Put(RBytes& B, std::initializer_list<int> V) {
    for (int v : V)
        B.push_back(static_cast<Byte>(v));
}
// PNG stores its numbers high byte first, ZIP and OLE2 low byte first: 1000 is 00 00 03 E8 with
// Big and E8 03 00 00 without.
void Put32(RBytes& B, std::uint32_t V, bool Big = false) {
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<Byte>(Big ? V >> (24 - 8 * i) : V >> (8 * i)));
}
void Put16(RBytes& B, std::uint16_t V) { Put(B, {V & 0xFF, V >> 8}); }
void Text(RBytes& B, std::size_t N, char C) { B.insert(B.end(), N, static_cast<Byte>(C)); }

RBytes Jpeg() {
    RBytes b;
    Put(b, {0xFF, 0xD8, 0xFF, 0xE0});
    Text(b, 3000, 'j');
    Put(b, {0xFF, 0xD9});
    return b;
}
RBytes Png() {
    RBytes b;
    Put(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    // A chunk is length, type, data and a 4-byte check value, 1012 bytes with 1000 of data. After
    // the 8-byte signature the heads lie at 8, 1020, 2032 and 3044, so a piece spoiled from 900 to
    // 1411 hits the second.
    for (const char* type : {"IHDR", "IDAT", "IDAT", "IEND"}) {
        const std::uint32_t n = std::string(type) == "IEND" ? 0 : 1000;
        Put32(b, n, true);
        b.insert(b.end(), type, type + 4);
        Text(b, n, 'p');
        Put32(b, 0x12345678, true); // not checked
    }
    return b;
}
RBytes Zip() {
    RBytes b;
    std::vector<std::uint32_t> locals;
    for (const char* name : {"a.txt", "b.txt"}) {
        // The central directory written below points back to these offsets. A local header of 30
        // bytes, a 5-byte name and 1500 bytes of data put the second file at 1535, inside the
        // piece spoiled from 1400 on.
        locals.push_back(static_cast<std::uint32_t>(b.size()));
        Put32(b, 0x04034B50);
        Text(b, 22, 0); // version .. sizes
        Put16(b, 5);
        Put16(b, 0);
        b.insert(b.end(), name, name + 5);
        Text(b, 1500, 'z');
    }
    const auto cd = static_cast<std::uint32_t>(b.size());
    for (std::size_t i = 0; i < 2; ++i) {
        Put32(b, 0x02014B50);
        Text(b, 24, 0); // versions .. sizes
        Put16(b, 5);    // name length
        Put16(b, 0);
        Put16(b, 0);
        Text(b, 8, 0); // disk, attributes
        Put32(b, locals[i]);
        b.insert(b.end(), "a.txt", "a.txt" + 5);
    }
    const auto cdSize = static_cast<std::uint32_t>(b.size() - cd);
    Put32(b, 0x06054B50);
    Put(b, {0, 0, 0, 0});
    Put16(b, 2);
    Put16(b, 2);
    Put32(b, cdSize);
    Put32(b, cd);
    Put16(b, 0);
    return b;
}
RBytes Ole2() {
    RBytes b;
    Put(b, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    Text(b, 22, 0);
    Put16(b, 9); // 512-byte sectors, at 30
    Text(b, 16, 0);
    // The header fills the first 512 bytes and sector 0 follows it, so sector 2 begins at (2 + 1)
    // * 512 = 1536. That is where "Root Entry" goes, in 16-bit characters, and where the spoiled
    // case strikes.
    Put32(b, 2); // directory in sector 2, at 48
    b.resize(512 * 3, 0);
    for (char c : std::string("Root Entry")) {
        b.push_back(static_cast<Byte>(c));
        b.push_back(0);
    }
    b.resize(512 * 5, 'o');
    return b;
}

OStructure Judge(const RBytes& B) {
    return Check_File_Structure(
        [&](std::int64_t Offset, Byte* Out, std::size_t Count) {
            // A read that is not wholly inside the file fails and leaves Out untouched; one ending
            // exactly at the file's size still succeeds.
            if (Offset < 0 || Offset + static_cast<std::int64_t>(Count) > static_cast<std::int64_t>(B.size()))
                return false;
            std::memcpy(Out, B.data() + Offset, Count);
            return true;
        },
        static_cast<std::int64_t>(B.size()));
}

// A 512-byte piece of something else in place of the piece at At.
RBytes Spoiled(RBytes B, std::size_t At) {
    // B is a copy, so the caller's file stays whole. At must not exceed the size, because the
    // unsigned subtraction would wrap around; near the end the piece is simply shorter than 512
    // bytes.
    std::memset(B.data() + At, 'x', std::min<std::size_t>(512, B.size() - At));
    return B;
}

TEST(CheckFileStructure, ConfirmsWholeFilesAndRefutesForeignPieces) {
    struct RCase {
        const char* What;
        RBytes File;
        OStructure Want;
    } cases[] = {
        {"JPEG", Jpeg(), OStructure::Confirmed},
        {"JPEG, another file's cluster at the end", Spoiled(Jpeg(), Jpeg().size() - 512), OStructure::Refuted},
        {"PNG", Png(), OStructure::Confirmed},
        {"PNG, a foreign piece over a chunk head", Spoiled(Png(), 900), OStructure::Refuted},
        {"ZIP", Zip(), OStructure::Confirmed},
        {"ZIP, a foreign piece over the second file's header", Spoiled(Zip(), 1400), OStructure::Refuted},
        {"ZIP, no end record", Spoiled(Zip(), Zip().size() - 512), OStructure::Refuted},
        {"OLE2", Ole2(), OStructure::Confirmed},
        {"OLE2, a foreign piece where its directory is", Spoiled(Ole2(), 1536), OStructure::Refuted},
        {"text", RBytes(3000, 't'), OStructure::Unknown},
    };
    for (const RCase& c : cases)
        EXPECT_EQ(Judge(c.File), c.Want) << c.What;
}

} // namespace
