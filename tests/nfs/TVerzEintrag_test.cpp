/*
 * Builds 32-byte FAT directory entries, short-name ones as well as long-name fragments, and checks
 * how they are judged, printed and streamed. Raw bytes from the Make_ helpers go into an
 * OVerzView, a TVerzEintrag or both, which then answer the questions. Two judgements are kept
 * apart: Valid accepts an unused slot or a name with an inner blank, while Qualified turns both
 * down. The stream test needs the type registered before Put and Get, and compares the 32 native
 * bytes before and after the trip.
 */
#include "nfs/TVerzEintrag.h"

#include <gtest/gtest.h>

#include "support/EntryBuilder.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// A plausible time and date, so that a row in the tables fails only by the rule it names. FAT
// stores seconds halved, so an even value such as 10 comes back unchanged.
const Word T0 = Pack_Time(14, 22, 10);
const Word D0 = Pack_Date(1998, 3, 5);

// Name and extension come padded to 8 and 3 characters. One with zero bytes inside needs
// std::string with an explicit length, since a plain literal would end at its first zero.
REntryBytes Named(const std::string& name, const std::string& ext = "TXT") {
    return Make_Entry(name, ext, 0x20, T0, D0, 100, 10);
}

TEST(TVerzEintrag, Validity) {
    // Some limits need their numbers. Attribute 0x18 is directory 0x10 plus label 0x08, which
    // exclude each other. A fragment holds 13 characters; its first byte is a sequence number from
    // 1 to 20, plus 0x40 on the last fragment, so 0x55 means 21 and fails. Only the fragment
    // marked last may end early, which is why "ab" passes with 0x41 and fails with 0x02.
    struct RCase {
        const char* What;
        REntryBytes Bytes;
        bool Valid;
    } cases[] = {
        {"unused slot", REntryBytes{}, true},
        {"lower case", Named("ReadMe  "), false},
        {"plus", Named("A+B     "), false},
        {"slash", Named("A/B     "), false},
        {"bar", Named("A|B     "), false},
        {"semicolon", Named("A;B     "), true},
        {"equals brackets", Named("A=[]    "), true},
        {"blank inside", Named("MY FILE "), true},
        {"dot at place 2", Named("AB.C    "), false},
        {"dot", Make_Entry(".       ", "   ", 0x10, T0, D0, 5, 0), true},
        {"dotdot", Make_Entry("..      ", "   ", 0x10, T0, D0, 0, 0), true},
        {"0 at place 0", Named(std::string("\0AB     ", 8)), true},
        {"0 at place 1", Named(std::string("A\0B     ", 8)), false},
        {"ext of zeros", Named("A       ", std::string("\0\0\0", 3)), true},
        {"ext T00", Named("A       ", std::string("T\0\0", 3)), false},
        {"ext with dot", Named("A       ", "T.X"), false},
        {"dir and label", Make_Entry("A       ", "   ", 0x18, T0, D0, 5, 0), false},
        {"dir with length", Make_Entry("A       ", "   ", 0x10, T0, D0, 5, 1), false},
        {"label with length", Make_Entry("A       ", "   ", 0x08, T0, D0, 0, 1), false},
        // The length is unsigned: FAT32 files reach 4 GiB - 1 bytes.
        {"4 GiB - 1 bytes", Make_Entry("A       ", "   ", 0x20, T0, D0, 5, -1), true},
        {"year 2100", Make_Entry("A       ", "   ", 0x20, T0, Pack_Date(2100, 1, 1), 5, 0), false},
        {"year 2099", Make_Entry("A       ", "   ", 0x20, T0, Pack_Date(2099, 12, 31), 5, 0), true},
        {"month 0", Make_Entry("A       ", "   ", 0x20, T0, Pack_Date(2000, 0, 1), 5, 0), false},
        {"month 13", Make_Entry("A       ", "   ", 0x20, T0, Pack_Date(2000, 13, 1), 5, 0), false},
        {"day 0", Make_Entry("A       ", "   ", 0x20, T0, Pack_Date(2000, 1, 0), 5, 0), false},
        {"hour 24", Make_Entry("A       ", "   ", 0x20, Pack_Time(24, 0, 0), D0, 5, 0), false},
        {"minute 60", Make_Entry("A       ", "   ", 0x20, Pack_Time(1, 60, 0), D0, 5, 0), false},
        {"seconds field 30", Make_Entry("A       ", "   ", 0x20, Pack_Time(1, 1, 60), D0, 5, 0), false},
        // Long-name fragments: well formed ones are valid although they fail
        // the entry rules.
        {"last fragment ab", Make_Lfn(0x41, u"ab"), true},
        {"last fragment readme.txt", Make_Lfn(0x41, u"readme.txt"), true},
        {"full middle fragment", Make_Lfn(0x02, u"abcdefghijklm"), true},
        {"middle fragment ends early", Make_Lfn(0x02, u"ab"), false},
        {"deleted fragment", Make_Lfn(0xE5, u"abcdefghijklm"), true},
        {"sequence 0", Make_Lfn(0x40, u"ab"), false},
        {"sequence 21", Make_Lfn(0x55, u"ab"), false},
        {"bit 80 set", Make_Lfn(0x81, u"abcdefghijklm"), false},
        {"control character", Make_Lfn(0x41, u"a\x01"), false},
        {"non-latin character", Make_Lfn(0x41, u"\x4E2D\x6587"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OVerzView(c.Bytes.data()).Valid(), c.Valid);
        EXPECT_EQ(TVerzEintrag(c.Bytes.data()).Valid(), c.Valid);
    }
    // A fragment must keep its place of StartLo and byte 12 clear.
    REntryBytes f = Make_Lfn(0x41, u"ab");
    f[26] = 1;
    EXPECT_FALSE(OVerzView(f.data()).Valid());
    f = Make_Lfn(0x41, u"ab");
    f[12] = 1;
    EXPECT_FALSE(OVerzView(f.data()).Valid());
    f = Make_Lfn(0x41, u"ab");
    f[30] = 'x';  // after the end only $FFFF
    EXPECT_FALSE(OVerzView(f.data()).Valid());
}

TEST(TVerzEintrag, Qualification) {
    // At least half of the name's characters must be good ones: AB#$ has 2 of 4 and passes, A#$%
    // has 1 of 4 and fails. The extension is judged by itself, so #$% fails behind a good name,
    // while a blank one passes.
    struct RCase {
        const char* What;
        REntryBytes Bytes;
        bool Qualified;
    } cases[] = {
        {"unused slot", REntryBytes{}, false},
        {"plain file", Named("README  "), true},
        {"half good", Named("AB#$    "), true},
        {"less than half", Named("A#$%    "), false},
        {"inner blank", Named("MY FILE "), false},
        {"umlauts", Named("\x84\x94\x81\xE1    "), true},
        {"no extension", Named("README  ", "   "), true},
        {"bad extension", Named("README  ", "#$%"), false},
        {"zero date", Make_Entry("README  ", "TXT", 0x20, 0, 0, 5, 1), false},
        {"dot dir", Make_Entry(".       ", "   ", 0x10, T0, D0, 5, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(OVerzView(c.Bytes.data()).Qualified(), c.Qualified);
    }
    EXPECT_TRUE(OVerzView(Make_Entry(".       ", "   ", 0x10, T0, D0, 5, 0).data()).Dot());
    EXPECT_TRUE(OVerzView(Make_Entry("..      ", "   ", 0x10, T0, D0, 0, 0).data()).DotDot());
    // The two dots are not enough; without the directory attribute the entry is an ordinary one.
    EXPECT_FALSE(OVerzView(Make_Entry("..      ", "   ", 0x20, T0, D0, 0, 0).data()).DotDot());
}

TEST(TVerzEintrag, TextForms) {
    REntryBytes b = Make_File("README  TXT", 0x00012345, 1234);
    TVerzEintrag e(b.data());
    EXPECT_EQ(e.GetLongEntry(), "README.TXT        1234 05.03.98 14:22 a_____");
    EXPECT_EQ(e.GetLongEntry().size(), 44u);
    // The start cluster is stored as two 16-bit halves, here 0x0001 and 0x2345, so a value above
    // 0xFFFF shows that both are used. The ID equals the start until SetID changes it.
    EXPECT_EQ(e.GetStart(), 0x00012345);
    EXPECT_EQ(e.GetID(), 0x00012345);
    EXPECT_EQ(e.GetGroup(), -1);
    EXPECT_EQ(e.GetTime(), "14:22:10");
    EXPECT_EQ(e.GetDate(), "19980305");

    TVerzEintrag dir("SUB", "", 0x10, "01:02:04", "20231224", 32, 0, 0);
    EXPECT_EQ(dir.GetFullName(), "SUB");
    EXPECT_EQ(dir.GetAttr(), "_d____");
    EXPECT_EQ(dir.GetLongEntry(), "SUB         <DIR>      24.12.23 01:02 _d____");
    EXPECT_TRUE(dir.Info().ends_with("_d____G:00000000 I:00000020 C:00000020")) << dir.Info();
    Byte raw[32];
    dir.GetNativeData(raw);
    EXPECT_EQ(raw[3], 0);  // SetName leaves zeros, not blanks
    EXPECT_EQ(dir.GetName(), "SUB");

    TVerzEintrag blanks(Make_File("NOEXT      ", 5, 1).data());
    EXPECT_EQ(blanks.GetFullName(), "NOEXT");

    REntryBytes all = Make_Entry("A       ", "   ", 0x3F, T0, D0, 5, 0);
    // All six attribute bits are set, and the letters run from the highest, archive 0x20, down to
    // read-only 0x01.
    EXPECT_EQ(OVerzView(all.data()).GetAttr(), "adlshr");
}

TEST(TVerzEintrag, LongNameFragments) {
    REntryBytes last = Make_Lfn(0x41, u"readme.txt");
    OVerzView v(last.data());
    EXPECT_TRUE(v.Is_LFN_Fragment());
    EXPECT_TRUE(v.Is_End_Of_LFN());
    EXPECT_EQ(v.Get_LFN_Fragment(), "readme.txt");
    // The low byte of 0x0142 is 0x42, the letter B. The literal is split in two because the b that
    // follows is a hex digit and would be read as part of the escape.
    REntryBytes wide = Make_Lfn(0x01, u"a\x0142" u"bcdefghijkl");  // high byte ignored
    EXPECT_FALSE(OVerzView(wide.data()).Is_End_Of_LFN());
    EXPECT_EQ(OVerzView(wide.data()).Get_LFN_Fragment(), "aBbcdefghijkl");
}

TEST(TVerzEintrag, StreamRoundTripKeepsEveryField) {
    TVerzEintrag::Register();
    REntryBytes b = Make_File("DATA    BIN", 0x00ABCDEF, 77777);
    b[12] = 0x18;  // reserved bytes travel unchanged
    b[19] = 0x99;
    TVerzEintrag e(b.data());
    e.SetRetrieval("-Fxyz9");
    e.SetGroup(12);
    e.SetID(34);

    TMemoryStream s(0, 0);
    e.Store(s);
    ASSERT_EQ(s.GetSize(), VERZ_STREAM_SIZE);
    // Store writes no type word, so offsets count from the entry itself. The stream has its own
    // layout: a raw FAT entry keeps the high half of the start at byte 20 and the low half at 26.
    s.Seek(24);
    EXPECT_EQ(s.ReadWord(), 0xCDEF);  // StartLo, then StartHi
    EXPECT_EQ(s.ReadWord(), 0x00AB);
    s.Seek(32);
    EXPECT_EQ(s.ReadByte(), 5);  // retrieval cut to 5

    s.Seek(0);
    s.Put(&e);
    s.Seek(0);
    auto obj = s.Get();
    ASSERT_EQ(s.Status, stOk);
    auto* back = dynamic_cast<TVerzEintrag*>(obj.get());
    ASSERT_NE(back, nullptr);
    Byte raw[32];
    back->GetNativeData(raw);
    EXPECT_EQ(0, std::memcmp(raw, b.data(), 32));
    EXPECT_EQ(back->GetRetrieval(), "-Fxyz");
    EXPECT_EQ(back->GetGroup(), 12);
    EXPECT_EQ(back->GetID(), 34);

    TMemoryStream cut(0, 0);
    // Thirty bytes end before the length byte of the retrieval text at 32, so Load must give
    // nullptr and leave the error on the stream.
    cut.Write(raw, 30);
    cut.Seek(0);
    EXPECT_EQ(TVerzEintrag::Load(cut), nullptr);
    EXPECT_NE(cut.Status, stOk);
}

} // namespace
