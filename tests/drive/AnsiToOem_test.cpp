// Windows characters of long names to the DOS characters (code page 850)
// the long-name table holds.

#include "drive/AnsiToOem.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(AnsiToOem, LowerHalfIsKept) {
    std::string all;
    for (int c = 0; c < 0x80; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(AnsiToOem(all), all);
}

TEST(AnsiToOem, LettersBecomeTheirCodePage850Bytes) {
    struct RCase {
        Byte Ansi, Oem;
        const char* What;
    } cases[] = {
        {0xE4, 0x84, "a umlaut"},
        {0xF6, 0x94, "o umlaut"},
        {0xFC, 0x81, "u umlaut"},
        {0xC4, 0x8E, "A umlaut"},
        {0xD6, 0x99, "O umlaut"},
        {0xDC, 0x9A, "U umlaut"},
        {0xDF, 0xE1, "sharp s"},
        {0xE9, 0x82, "e acute"},
        {0xC9, 0x90, "E acute"},
        {0xE8, 0x8A, "e grave"},
        {0xF1, 0xA4, "n tilde"},
        {0xC7, 0x80, "C cedilla"},
        {0xE5, 0x86, "a ring"},
        {0xF8, 0x9B, "o slash"},
        {0xFF, 0x98, "y umlaut"},
        {0xA3, 0x9C, "pound"},
        {0xA9, 0xB8, "copyright"},
        {0xB5, 0xE6, "micro"},
        {0xBF, 0xA8, "inverted ?"},
        {0xB0, 0xF8, "degree"},
        // Characters code page 850 lacks: look-alikes.
        {0x82, 0x2C, "low quote"},
        {0x93, 0x22, "left double quote"},
        {0x96, 0x2D, "en dash"},
        {0xA0, 0x20, "no-break space"},
        {0x80, 0x80, "euro sign"},
    };
    for (const RCase& c : cases) {
        EXPECT_EQ(Ansi_To_Oem_Char(c.Ansi), c.Oem) << c.What;
        EXPECT_EQ(AnsiToOem(std::string(1, static_cast<char>(c.Ansi))),
                  std::string(1, static_cast<char>(c.Oem)))
            << c.What;
    }
}

TEST(AnsiToOem, KeepsTheLengthAndEveryPlace) {
    const std::string in{'M', '\xE4', 'r', 'z', '\0', '\xFC', 'b'};
    const std::string out = AnsiToOem(in);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_EQ(out, (std::string{'M', '\x84', 'r', 'z', '\0', '\x81', 'b'}));
    EXPECT_EQ(AnsiToOem(""), "");
}

} // namespace
