// Long names kept as the disk holds them (UTF-16) and given back as UTF-8.

#include "recover/Unicode_Names.h"

#include <gtest/gtest.h>

#include "recover/RecoveryExtension.h"
#include "tv/objects/TMemoryStream.h"

namespace {

TEST(UnicodeNames, Utf16BecomesUtf8AndAFileName) {
    struct {
        std::u16string In;
        std::string Utf8, File;
    } cases[] = {
        {u"Привет мир.txt", "Привет мир.txt", "Привет мир.txt"},
        {u"日本語.txt", "日本語.txt", "日本語.txt"},
        {u"Łódź €uro Œuvre ğ", "Łódź €uro Œuvre ğ", "Łódź €uro Œuvre ğ"},
        {u"Emoji \xD83D\xDCF7.jpg", "Emoji \xF0\x9F\x93\xB7.jpg", "Emoji \xF0\x9F\x93\xB7.jpg"},
        // Unpaired surrogates: a high one at the end, a low one alone.
        {u"a\xD83D", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {u"\xDCF7z", "\xEF\xBF\xBDz", "\xEF\xBF\xBDz"},
        // What a Linux name cannot hold, or would read as something else.
        {u"a/b", "a/b", "a_b"},
        {std::u16string(u"a\x01\x1b[2Jb"), "a\x01\x1b[2Jb", "a__[2Jb"},
        {u".", ".", "_."},
        {u"..", "..", "_.."},
        {u"...", "...", "..."},
        {u"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16_To_Utf8(c.In), c.Utf8) << c.Utf8;
        EXPECT_EQ(Utf16_File_Name(c.In), c.File) << c.Utf8;
    }
}

TEST(UnicodeNames, AFragmentEndsAtItsZero) {
    // "Ab" then the 0 that ends the name and the $FFFF filler.
    Byte raw[32] = {};
    const int at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int i = 0; i < 13; ++i)
        raw[at[i]] = raw[at[i] + 1] = 0xFF;
    raw[1] = 'A', raw[2] = 0;
    raw[3] = 0x3F, raw[4] = 0x04; // U+043F
    raw[5] = raw[6] = 0;
    EXPECT_EQ(Lfn_Fragment_Utf16(raw), u"A\x043F");
    // A full fragment has no 0: all 13.
    for (int i = 0; i < 13; ++i)
        raw[at[i]] = static_cast<Byte>('a' + i), raw[at[i] + 1] = 0;
    EXPECT_EQ(Lfn_Fragment_Utf16(raw), u"abcdefghijklm");
}

TEST(UnicodeNames, TheFirstNameOfAClusterWinsInAnyOrderOfAdding) {
    OUnicodeNames n;
    n.Add(70, u"seventy");
    n.Add(5, u"five");
    n.Add(70, u"second for 70");
    n.Add(9, std::u16string(300, u'x'));
    EXPECT_EQ(n.Size(), 3u);
    EXPECT_EQ(n.Get(70), u"seventy");
    EXPECT_EQ(n.Get(5), u"five");
    EXPECT_EQ(n.Get(9).size(), 255u);
    EXPECT_TRUE(n.Get(6).empty());
    std::vector<Longint> order;
    n.For_Each([&](Longint Cl, std::u16string_view) { order.push_back(Cl); });
    EXPECT_EQ(order, (std::vector<Longint>{5, 9, 70}));
}

TEST(UnicodeNames, TravelInTheRecoveryExtensionBesideThePlacements) {
    RRecoveryExtension x;
    x.ContPlacements[300] = 'P';
    x.LongNames.Add(12, u"Снимок 001.jpg");
    x.LongNames.Add(40, u"\xD83D\xDCF7");
    TMemoryStream s(0, 0);
    Write_Recovery_Extension(s, x);
    s.Seek(0);
    RRecoveryExtension back;
    ASSERT_TRUE(Read_Recovery_Extension(s, back));
    EXPECT_EQ(back.ContPlacements, x.ContPlacements);
    EXPECT_TRUE(back.LongNames == x.LongNames);
    EXPECT_EQ(back.LongNames.Get(12), u"Снимок 001.jpg");

    // Names alone make an extension too; a name cut short spoils it.
    RRecoveryExtension names;
    names.LongNames.Add(7, u"ab");
    TMemoryStream t(0, 0);
    Write_Recovery_Extension(t, names);
    const std::int64_t whole = t.GetSize();
    t.Seek(0);
    ASSERT_TRUE(Read_Recovery_Extension(t, back));
    EXPECT_EQ(back.LongNames.Get(7), u"ab");
    EXPECT_TRUE(back.ContPlacements.empty());
    TMemoryStream cut(0, 0);
    std::vector<Byte> bytes(static_cast<std::size_t>(whole));
    t.Seek(0);
    t.Read(bytes.data(), bytes.size());
    bytes[bytes.size() - 5] = 9; // the name's length: more units than follow
    cut.Write(bytes.data(), bytes.size());
    cut.Seek(0);
    EXPECT_FALSE(Read_Recovery_Extension(cut, back));
    EXPECT_TRUE(back.LongNames.Empty());
}

} // namespace
