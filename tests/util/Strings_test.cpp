#include "util/Strings.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(std::initializer_list<int> Codes) {
    std::string s;
    for (int c : Codes)
        s += static_cast<char>(c);
    return s;
}

TEST(Strings, ParseDecimal) {
    struct {
        const char* Text;
        Longint Long;
        Integer Int;
    } cases[] = {
        {"12", 12, 12},
        {" 12", 12, 12},
        {"   -7", -7, -7},
        {"+5", 5, 5},
        {"12 ", 0, 0}, // a trailing blank makes it no number
        {"1 2", 0, 0},
        {"", 0, 0},
        {" ", 0, 0},
        {"-", 0, 0},
        {"x12", 0, 0},
        {"12x", 0, 0},
        {"$1F", 0, 0},
        {"00042", 42, 42},
        {"32767", 32767, 32767},
        {"-32768", -32768, -32768},
        {"32768", 32768, 0}, // out of Integer range
        {"-32769", -32769, 0},
        {"2147483647", 2147483647, 0},
        {"-2147483648", INT32_MIN, 0},
        {"2147483648", 0, 0}, // out of Longint range
        {"99999999999999999999999", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("input \"") + c.Text + "\"");
        EXPECT_EQ(s2l(c.Text), c.Long);
        EXPECT_EQ(s2i(c.Text), c.Int);
    }
}

TEST(Strings, DecimalText) {
    EXPECT_EQ(i2s(0), "0");
    EXPECT_EQ(i2s(-32768), "-32768");
    EXPECT_EQ(l2s(INT32_MIN), "-2147483648");
    EXPECT_EQ(l2s(4096), "4096");
    EXPECT_EQ(l2exts(4096), "      4096 (x00001000)");
    EXPECT_EQ(l2exts(0), "         0 (x00000000)");
    EXPECT_EQ(l2exts(-1), "        -1 (xFFFFFFFF)");
    EXPECT_EQ(l2exts(INT32_MIN), "-2147483648 (x80000000)"); // widens, not cut
}

TEST(Strings, LineOfPartsIsWhatTheSumOfItsPartsIs) {
    const Longint cl = -2147483647 - 1;
    const Word z = 65535;
    const std::int64_t big = 4294967296LL * 3;
    EXPECT_EQ(Line_Of("Read sector ", 715445, "(", z, ",", 0, ",", 63, ")"),
              "Read sector 715445(65535,0,63)");
    EXPECT_EQ(Line_Of(cl, " ", big, ""), l2s(cl) + " " + l2s(big));
    EXPECT_EQ(Line_Of(std::string(100, 'x'), 7), std::string(100, 'x') + "7");
}

TEST(Strings, RealText) {
    struct {
        double Value;
        Byte Width, Decimals;
        const char* Text;
    } cases[] = {
        {12.5, 5, 2, "12.50"},    {3.14159, 5, 2, " 3.14"}, {2.675, 6, 1, "   2.7"},
        {99.999, 5, 2, "100.00"}, {0, 5, 2, " 0.00"},       {7, 0, 0, "7"},
        {-1.5, 6, 1, "  -1.5"},   {1.0 / 3, 1, 3, "0.333"}, {0.125, 4, 2, "0.12"},
        {0.375, 4, 2, "0.38"}, // exact ties go to the even digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(r2s(c.Value, c.Width, c.Decimals), c.Text);
    }
    EXPECT_EQ(r2s(1e300, 5, 2).size(), 301u + 3u); // no fixed buffer to overflow
}

TEST(Strings, HexDigits) {
    struct {
        Longint Value;
        Integer Digits;
        const char* Text;
    } cases[] = {
        {255, 2, "FF"}, {0x12345, 4, "2345"}, {-1, 8, "FFFFFFFF"},   {-1, 9, "0FFFFFFFF"},
        {0, 3, "000"},  {0xABC, 1, "C"},      {4096, 8, "00001000"}, {INT32_MIN, 8, "80000000"},
        {10, 0, ""},    {10, -3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Hex(c.Value, c.Digits), c.Text);
    }
    EXPECT_EQ(Hex(1, 1000).size(), 255u);
}

TEST(Strings, ReadHex) {
    EXPECT_EQ(H('0'), 0);
    EXPECT_EQ(H('9'), 9);
    EXPECT_EQ(H('A'), 10);
    EXPECT_EQ(H('f'), 15);
    EXPECT_EQ(H('G'), 0);
    EXPECT_EQ(H(' '), 0);
    EXPECT_EQ(H('\xFF'), 0);
    EXPECT_EQ(Hex2L("1000"), 4096);
    EXPECT_EQ(Hex2L("ffffffff"), -1);
    EXPECT_EQ(Hex2L("1G"), 16); // an invalid digit counts as 0
    EXPECT_EQ(Hex2L(""), 0);
    EXPECT_EQ(Hex2L("123456789"), 0x23456789); // wraps at 32 bits
}

TEST(Strings, CharArray) {
    const char raw[] = {'A', '\0', 'B', ' ', '\0', 'Z'};
    EXPECT_EQ(ca2s(raw, 5), "A B  ");
    EXPECT_EQ(ca2s(raw, 0), "");
    const Byte bytes[] = {0x81, 0, 0x41};
    EXPECT_EQ(ca2s(bytes, 3), Bytes({0x81, ' ', 'A'}));
}

TEST(Strings, ColourAttribute) {
    EXPECT_EQ(GetCol(15, 1), 0x1F);
    EXPECT_EQ(GetCol(0, 7), 0x70);
    EXPECT_EQ(GetCol(14, 15), 0xFE);
}

TEST(Strings, PercentageAndMinMax) {
    struct {
        Longint Start, Ende, Now;
        Integer Percent;
    } cases[] = {
        {0, 200, 100, 50},
        {0, 200, 200, 100},
        {0, 200, 300, 100},
        {0, 200, 0, 0},
        {50, 100, 10, 0},
        {0, 3, 1, 33},
        {0, 3, 2, 67},
        {0, 200, 1, 1},
        {0, 1000, 5, 1}, // an exact half rounds up
        {0, 1000, 4, 0},
        {-100, 100, 0, 50},
        {-1, MAX_LONGINT, 1073741823, 50},
        {INT32_MIN, MAX_LONGINT, 0, 50},
        {100, 100, 100, 100},
        {200, 100, 150, 100}, // Now >= Ende decides first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " " << c.Ende << " " << c.Now);
        EXPECT_EQ(Percentage(c.Start, c.Ende, c.Now), c.Percent);
    }
    EXPECT_EQ(Min(-3, 2), -3);
    EXPECT_EQ(Min(5, 5), 5);
    EXPECT_EQ(MaxL(-1, INT32_MIN), -1);
    EXPECT_EQ(MinL(-1, INT32_MIN), INT32_MIN);
    EXPECT_EQ(MaxL(MAX_LONGINT, 0), MAX_LONGINT);
}

TEST(Strings, TrimOnlyBlanks) {
    EXPECT_EQ(ltrim("  a b  "), "a b  ");
    EXPECT_EQ(rtrim("  a b  "), "  a b");
    EXPECT_EQ(ltrim("   "), "");
    EXPECT_EQ(rtrim("   "), "");
    EXPECT_EQ(ltrim("\ta"), "\ta");
    EXPECT_EQ(rtrim(std::string("a\0", 2)), std::string("a\0", 2));
}

TEST(Strings, UpperKnowsTheUmlauts) {
    EXPECT_EQ(Upper("abz AZ 09_"), "ABZ AZ 09_");
    EXPECT_EQ(Upper(Bytes({132, 148, 129})), Bytes({142, 153, 154}));
    // e-acute (130), a-grave (133), sharp s (225) and the capitals stay.
    EXPECT_EQ(Upper(Bytes({130, 133, 225, 142, 153, 154})), Bytes({130, 133, 225, 142, 153, 154}));
    EXPECT_EQ(Upper(Bytes({0, 255, '`', '{'})), Bytes({0, 255, '`', '{'}));
}

TEST(Strings, PaddingCutsFirst) {
    EXPECT_EQ(Padl("12345", 3, '0'), "123");
    EXPECT_EQ(Padr("ab", 4, '.'), "ab..");
    EXPECT_EQ(Padl("ab", 4, '.'), "..ab");
    EXPECT_EQ(Padr("12345", 3, ' '), "123");
    EXPECT_EQ(Padl("abc", 3, '*'), "abc");
    EXPECT_EQ(Padr("abc", 0, '*'), "");
    EXPECT_EQ(Padl("", 255, 'x').size(), 255u);
    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(Space(0), "");
    EXPECT_EQ(Space(-5), "");
}

TEST(Strings, ReplicateStopsAt255) {
    EXPECT_EQ(Replicate("ab", 3), "ababab");
    EXPECT_EQ(Replicate("ab", 0), "");
    EXPECT_EQ(Replicate("ab", -1), "");
    EXPECT_EQ(Replicate("", 1000), "");
    EXPECT_EQ(Replicate("-", 70), std::string(70, '-'));
    std::string r = Replicate("abc", 100);
    EXPECT_EQ(r.size(), 255u);
    EXPECT_EQ(r.substr(252), "abc");
    EXPECT_EQ(Replicate("abcd", 100).substr(252), "abc"); // cut inside a copy
}

TEST(Strings, ReadableAndDump) {
    EXPECT_EQ(Readable(Bytes({'A', 0, 31, 32, 127, 200})), Bytes({'A', '.', '.', ' ', 127, 200}));

    Byte data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = static_cast<Byte>("FILE    TXT"[i % 11]);
    data[11] = 0x20;
    data[12] = 0x00;
    data[13] = 0x1F;
    data[14] = 0xE5;
    data[15] = 0xFF;
    std::string line = FormattedData(data);
    EXPECT_EQ(line.size(), 64u);
    EXPECT_EQ(line.substr(0, 48), "46 49 4C 45 20 20 20 20 54 58 54 20 00 1F E5 FF ");
    EXPECT_EQ(line.substr(48), Bytes({'F', 'I', 'L', 'E', ' ', ' ', ' ', ' ', 'T', 'X', 'T', ' ',
                                      '.', '.', 0xE5, 0xFF}));
    EXPECT_EQ(FormattedData(reinterpret_cast<const char*>(data)), line);
}

TEST(Strings, Iifs) {
    EXPECT_EQ(iifs(true, "yes", "no"), "yes");
    EXPECT_EQ(iifs(false, "yes", "no"), "no");
}

TEST(Strings, Fields) {
    struct {
        const char* Text;
        const char* Sep;
        Integer Count;
        std::vector<std::string> Fields; // numbers 1, 2, ...; then one beyond
    } cases[] = {
        {"A;B;C", ";", 3, {"A", "B", "C"}},
        {"A;;B", ";", 3, {"A", "", "B"}},
        {"A;B;", ";", 2, {"A", "B"}},
        {";A", ";", 2, {"", "A"}},
        {";", ";", 1, {""}},
        {"", ";", 0, {}},
        {"ABC", ";", 1, {"ABC"}},
        {"a<>b<>c", "<>", 3, {"a", "b", "c"}},
        {"a<b<>c", "<>", 2, {"a<b", "c"}},
        {"abc", "", 1, {"abc"}}, // an empty separator never splits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Text + "\" at \"" + c.Sep + "\"");
        EXPECT_EQ(TokCount(c.Text, c.Sep), c.Count);
        for (std::size_t i = 0; i < c.Fields.size(); ++i)
            EXPECT_EQ(Token(static_cast<Integer>(i + 1), c.Text, c.Sep), c.Fields[i]) << i + 1;
        EXPECT_EQ(Token(static_cast<Integer>(c.Fields.size() + 1), c.Text, c.Sep), "");
    }
    EXPECT_EQ(Token(4, "A;B;C", ";"), "");
    EXPECT_EQ(Token(0, "A;B;C", ";"), "A");
    EXPECT_EQ(Token(-3, "A;B;C", ";"), "A");
    EXPECT_EQ(Token(32767, "A;B;C", ";"), "");
}

TEST(Strings, ReplaceNeverRescansInsertedText) {
    struct {
        const char* Del;
        const char* Ins;
        const char* Text;
        const char* Result;
    } cases[] = {
        {"a", "aa", "banana", "baanaanaa"},
        {"a", "", "banana", "bnn"},
        {"an", "", "banana", "ba"},
        {"aa", "a", "aaaa", "aa"},
        {"x", "y", "banana", "banana"},
        {"", "y", "banana", "banana"},
        {"\\", "/", "A\\B\\", "A/B/"},
        {"banana", "b", "banana", "b"},
        {"a", "b", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Del) + " -> " + c.Ins + " in " + c.Text);
        EXPECT_EQ(Replace(c.Del, c.Ins, c.Text), c.Result);
    }
}

TEST(Strings, TerminalTextShowsOnlyPrintableCharacters) {
    struct {
        std::string In, Out;
    } cases[] = {
        {"PHOTO.JPG", "PHOTO.JPG"},
        {"A\x1b]0;owned\x07" "B", "A?]0;owned?B"},          // a title escape
        {"\x1b[2J\r\n\t\x7f", "?[2J????"},              // clear screen, CR LF, tab, DEL
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x93\xb7", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x93\xb7"},
        {"\xc2\x9b" "31m", "?31m"},                       // the C1 form of ESC [
        {"\xff\xc3", "??"},                               // not UTF-8, cut short
        {"\xc0\xaf\xed\xa0\x80", "?????"},             // overlong, a surrogate
        {std::string("\0x", 2), "?x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Terminal_Text(c.In), c.Out) << c.In;
}

} // namespace
