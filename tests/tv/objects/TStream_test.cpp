// The behaviour every stream shares: the stored number forms, the sticky
// error status, CanHold. Each case runs on a memory, a file and a buffered
// file stream.

#include "tv/objects/TStream.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "support/ScratchDir.h"
#include "tv/objects/TBufStream.h"
#include "tv/objects/TDosStream.h"
#include "tv/objects/TEmsStream.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// Runs the same checks on several kinds of stream, each made by a factory from a table, so that a
// difference between them shows up under the name of its kind. The checks cover the byte layout of
// stored values and the error state, which blocks further work until Reset. Rules that do not
// depend on the storage are tried on a memory stream alone, and a last test covers the stream that
// never becomes usable.
struct RStreamKind {
    const char* Name;
    std::function<std::unique_ptr<TStream>(const std::string& FileName)> Make;
};

const std::vector<RStreamKind>& Kinds() {
    // The block of 16 bytes and the window of 8 are deliberately small: the 19 bytes of the number
    // test cross both. The memory stream needs no file and ignores the name.
    static const std::vector<RStreamKind> kinds = {
        {"memory", [](const std::string&) { return std::make_unique<TMemoryStream>(0, 16); }},
        {"dos", [](const std::string& f) { return std::make_unique<TDosStream>(f, stCreate); }},
        {"buf", [](const std::string& f) { return std::make_unique<TBufStream>(f, stCreate, 8); }},
    };
    return kinds;
}

// The stream must not be in error: GetSize would then give -1, which turns into a huge vector
// size. The position is left at the end, so callers seek before reading again.
std::vector<Byte> Bytes_Of(TStream& S) {
    std::vector<Byte> b(static_cast<std::size_t>(S.GetSize()));
    S.Seek(0);
    S.Read(b.data(), b.size());
    return b;
}

TEST(TStream, NumberAndStringFormsAreLittleEndianAtTheirSizes) {
    TScratchDir dir;
    for (const auto& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        auto s = kind.Make(dir.File(kind.Name));
        ASSERT_EQ(s->Status, stOk);
        s->WriteByte(0xFE);
        s->WriteWord(0x1234);
        s->WriteInteger(-2);
        // In two's complement this is 0xEDCBA988, stored from the low byte up as 88 A9 CB ED.
        s->WriteLongint(-0x12345678);
        s->WriteBoolean(true);
        // A fixed string takes its field size plus a length byte, here 5 bytes, whatever the
        // length of the text.
        s->WriteFixedStr("ABCDEF", 4); // cut to 4
        s->WriteFixedStr("x", 3);      // padded with zeros
        const std::vector<Byte> expected = {0xFE, 0x34, 0x12, 0xFE, 0xFF, 0x88, 0xA9,
                                            0xCB, 0xED, 0x01, 4,    'A',  'B',  'C',
                                            'D',  1,    'x',  0,    0};
        EXPECT_EQ(Bytes_Of(*s), expected);

        s->Seek(0);
        EXPECT_EQ(s->ReadByte(), 0xFE);
        EXPECT_EQ(s->ReadWord(), 0x1234);
        EXPECT_EQ(s->ReadInteger(), -2);
        EXPECT_EQ(s->ReadLongint(), -0x12345678);
        EXPECT_TRUE(s->ReadBoolean());
        EXPECT_EQ(s->ReadFixedStr(4), "ABCD");
        EXPECT_EQ(s->ReadFixedStr(3), "x");
        EXPECT_EQ(s->Status, stOk);
    }
}

TEST(TStream, FixedStringNeverTrustsItsLengthByte) {
    TMemoryStream s(0, 0);
    const Byte field[] = {200, 'A', 'B', 'C', 'Q'}; // length 200 in a 3-character field
    s.Write(field, sizeof(field));
    s.Seek(0);
    // The length is limited to the field's 3 characters. Using 200 would run past the field and
    // the stream.
    EXPECT_EQ(s.ReadFixedStr(3), "ABC");
    EXPECT_EQ(s.GetPos(), 4); // the field's size, not the length byte
    EXPECT_EQ(s.ReadByte(), 'Q');
}

TEST(TStream, ReadPastTheEndZeroFillsAndStopsTheStream) {
    TScratchDir dir;
    for (const auto& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        auto s = kind.Make(dir.File(kind.Name));
        const Byte data[4] = {1, 2, 3, 4};
        s->Write(data, 4);
        s->Seek(2);
        Byte buf[8];
        std::memset(buf, 0xAA, sizeof(buf));
        s->Read(buf, sizeof(buf));
        EXPECT_EQ(s->Status, stReadError);
        // Two of the eight bytes were there to read, but they are not delivered either: a failed
        // read clears the whole buffer.
        EXPECT_EQ(std::vector<Byte>(buf, buf + 8), std::vector<Byte>(8, 0));

        // While in error nothing happens, and reads give zeros.
        s->Seek(0);
        s->Write(data, 4);
        s->Truncate();
        s->Flush();
        EXPECT_EQ(s->GetPos(), -1);
        EXPECT_EQ(s->GetSize(), -1);
        std::memset(buf, 0xAA, sizeof(buf));
        s->Read(buf, 2);
        EXPECT_EQ(buf[0], 0);
        EXPECT_EQ(buf[1], 0);
        // Even zero bytes are refused in the error state, although a healthy stream can hold them.
        EXPECT_FALSE(s->CanHold(0));

        s->Reset();
        EXPECT_EQ(s->Status, stOk);
        EXPECT_EQ(s->ErrorInfo, 0);
        EXPECT_EQ(s->GetSize(), 4); // the writes in error did not happen
        // The position is set again because the earlier Seek was made in the error state and had
        // no effect.
        s->Seek(0);
        EXPECT_EQ(s->ReadLongint(), 0x04030201);
    }
}

TEST(TStream, FirstErrorWins) {
    TMemoryStream s(0, 0);
    s.Error(stWriteError, 7);
    // The later error changes neither the status nor the info, so the original cause stays visible
    // until Reset.
    s.Error(stReadError, 9);
    EXPECT_EQ(s.Status, stWriteError);
    EXPECT_EQ(s.ErrorInfo, 7);
}

TEST(TStream, NegativeSeekIsAnAccessError) {
    TMemoryStream s(0, 0);
    s.Seek(-1);
    EXPECT_EQ(s.Status, stError);
}

TEST(TStream, CanHoldCountsTheBytesLeft) {
    TMemoryStream s(0, 0);
    const Byte data[10] = {};
    s.Write(data, 10);
    s.Seek(4);
    // Ten bytes less the position 4 leaves 6, so 6 fits exactly and 7 does not.
    EXPECT_TRUE(s.CanHold(6));
    EXPECT_TRUE(s.CanHold(0));
    EXPECT_EQ(s.Status, stOk);
    EXPECT_FALSE(s.CanHold(7));
    // A refusal is not just an answer: it puts the stream in error. The negative case below
    // therefore starts with a fresh stream.
    EXPECT_EQ(s.Status, stReadError);

    TMemoryStream t(0, 0);
    EXPECT_FALSE(t.CanHold(-1));
    EXPECT_EQ(t.Status, stReadError);
}

TEST(TStream, CopyFromMovesBytesBetweenKinds) {
    TScratchDir dir;
    TMemoryStream src(0, 100);
    std::vector<Byte> data(10000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<Byte>(i * 7);
    src.Write(data.data(), data.size());
    src.Seek(0);
    TBufStream dst(dir.File("copy"), stCreate, 64);
    dst.CopyFrom(src, 10000);
    EXPECT_EQ(Bytes_Of(dst), data);

    // A source that runs dry stops the destination too.
    src.Seek(9990);
    // Only 10 bytes are left after position 9990, half of what is asked for.
    dst.CopyFrom(src, 20);
    EXPECT_EQ(src.Status, stReadError);
    EXPECT_EQ(dst.Status, stReadError);
}

TEST(TEmsStream, NeverInitialises) {
    TEmsStream s(1, 1);
    EXPECT_EQ(s.Status, stInitError);
    // Reset clears the status but does not make the stream usable: the next read gives a zero and
    // sets an error again.
    s.Reset();
    Byte b = 0xAA;
    s.Read(&b, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s.Status, stReadError);
}

} // namespace
