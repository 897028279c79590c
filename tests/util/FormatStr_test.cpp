#include "util/FormatStr.h"

#include <gtest/gtest.h>

#include "shared/Types.h"

namespace {

TEST(FormatStr, Conversions) {
    const std::string name = "HD 128";
    struct {
        std::string Got;
        const char* Expected;
    } cases[] = {
        {FormatStr("%d of %s", 3, name), "3 of HD 128"},
        {FormatStr("%4d*%3d*%3d", 1023, 255, 63), "1023*255* 63"},
        {FormatStr("%8d sec  ", 12345), "   12345 sec  "},
        {FormatStr("%4d MB", 123456), "123456 MB"}, // a wider number is not cut
        {FormatStr("%d", Longint{-2147483647 - 1}), "-2147483648"},
        {FormatStr("[%-6d]", -42), "[-42   ]"},
        {FormatStr("[%05d]", -42), "[-0042]"},
        {FormatStr("Cluster size: %d (x%02x)", 64, 64), "Cluster size: 64 (x40)"},
        {FormatStr("(x%08x)", 4096), "(x00001000)"},
        {FormatStr("%x %X", 0xabcdef, 255), "ABCDEF FF"},
        {FormatStr("%x", -1), "FFFFFFFF"},
        {FormatStr("%08x", Longint{-2}), "FFFFFFFE"},
        {FormatStr("%2x", 0x12345), "12345"},
        {FormatStr("[%4x]", 10), "[   A]"},
        {FormatStr("[%12s]", "FILE.TXT"), "[    FILE.TXT]"},
        {FormatStr("[%-12s]", std::string("FILE.TXT")), "[FILE.TXT    ]"},
        {FormatStr("[%2s]", "long"), "[long]"},
        {FormatStr("%c%c%3c", 'A', 'b', 'z'), "Ab  z"},
        {FormatStr("100%% done, %d%%", 7), "100% done, 7%"},
        {FormatStr("no conversions"), "no conversions"},
        {FormatStr(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(c.Got, c.Expected);
    }
}

TEST(FormatStr, BracedListAndSmallTypes) {
    Byte kopf = 255;
    Word cyl = 65535;
    Integer neg = -1;
    std::uint32_t big = 4000000000u;
    EXPECT_EQ(FormatStr("%d %d %d", {kopf, cyl, neg}), "255 65535 -1");
    EXPECT_EQ(FormatStr("%d of %s", {2, "disks"}), "2 of disks");
    EXPECT_EQ(FormatStr("%d %x", big, big), "4000000000 EE6B2800");
    EXPECT_EQ(FormatStr("%d", true), "1");
}

TEST(FormatStr, MissingArgumentsGiveEmptyFields) {
    EXPECT_EQ(FormatStr("%d|%s|%c|%x"), "|||");
    EXPECT_EQ(FormatStr("[%4d][%-3s][%05x]", 1), "[   1][   ][     ]");
    EXPECT_EQ(FormatStr("%d and %d", 1, 2, 3), "1 and 2"); // extra arguments are unused
}

TEST(FormatStr, MismatchedKindsShowTheValue) {
    EXPECT_EQ(FormatStr("%s", 42), "42");
    EXPECT_EQ(FormatStr("[%05d]", "ab"), "[   ab]");
    EXPECT_EQ(FormatStr("%d %02x", 'A', '\xE5'), "65 E5");
    EXPECT_EQ(FormatStr("%c", 0x141), "A");
    EXPECT_EQ(FormatStr("%s", static_cast<const char*>(nullptr)), "");
}

TEST(FormatStr, BadFormatsAreCopied) {
    struct {
        std::string Got;
        const char* Expected;
    } cases[] = {
        {FormatStr("50%", 1), "50%"},        {FormatStr("%-", 1), "%-"},
        {FormatStr("%08", 1), "%08"},        {FormatStr("%q%d", 7), "%q7"}, // takes no argument
        {FormatStr("%.2f %d", 7), "%.2f 7"}, {FormatStr("%ld", 7), "%ld"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        EXPECT_EQ(c.Got, c.Expected);
    }
    EXPECT_EQ(FormatStr("%99999999999999999999d", 1).size(), 255u);
}

} // namespace
