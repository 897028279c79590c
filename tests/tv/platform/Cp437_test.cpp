#include "tv/platform/Cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, AllGlyphsRoundTrip) {
    std::set<char32_t> seen;
    for (int i = 0; i < 256; ++i) {
        const char32_t g = Cp437_Glyph(static_cast<Byte>(i));
        EXPECT_TRUE(seen.insert(g).second) << "glyph of " << i << " used twice";
        EXPECT_EQ(Glyph_To_Cp437(g), i) << i;
        // Every glyph is drawable: no control characters besides NUL.
        if (i != 0) {
            EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << i;
        }
        std::string utf8;
        Append_Utf8(utf8, g);
        char32_t back = 0;
        EXPECT_EQ(Decode_Utf8(utf8, back), static_cast<int>(utf8.size())) << i;
        EXPECT_EQ(back, g) << i;
    }
    // Text converts both ways.
    std::string all;
    for (int i = 1; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(Utf8_To_Cp437(Cp437_Glyphs_To_Utf8(all)), all);
}

TEST(Cp437, KnownGlyphs) {
    struct {
        Byte Ch;
        char32_t Glyph;
    } cases[] = {
        {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x0F, U'☼'},      {0x10, U'►'}, {0x18, U'↑'},
        {0x1A, U'→'}, {0x1E, U'▲'}, {0x7F, U'⌂'}, {0x80, U'Ç'},      {0x84, U'ä'}, {0x9E, U'₧'},
        {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'},      {0xBA, U'║'}, {0xBB, U'╗'},
        {0xC4, U'─'}, {0xC5, U'┼'}, {0xC9, U'╔'}, {0xCD, U'═'},      {0xD9, U'┘'}, {0xDA, U'┌'},
        {0xDB, U'█'}, {0xDC, U'▄'}, {0xDD, U'▌'}, {0xDE, U'▐'},      {0xDF, U'▀'}, {0xE1, U'ß'},
        {0xE6, U'µ'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'}, {'A', U'A'},  {0x00, U'\0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp437_Glyph(c.Ch), c.Glyph) << int(c.Ch);
    // Typed control characters stay themselves; beta reads as sharp s.
    EXPECT_EQ(Glyph_To_Cp437(U'\t'), 9);
    EXPECT_EQ(Glyph_To_Cp437(0x7F), 0x7F);
    EXPECT_EQ(Glyph_To_Cp437(U'β'), 0xE1);
    EXPECT_EQ(Glyph_To_Cp437(U'€'), -1);
    EXPECT_EQ(Glyph_To_Cp437(0x80), -1);
    EXPECT_EQ(Cp437_Glyphs_To_Utf8(std::string("\0\xc9\xcd\xbb", 4)), " ╔═╗");
}

TEST(Cp437, Utf8DecodingRejectsBrokenForms) {
    struct {
        const char* Bytes;
        int Result;
    } cases[] = {
        {"", 0},
        {"\xc3", 0},              // cut
        {"\xe2\x94", 0},          // cut
        {"\x80", -1},             // lone continuation
        {"\xc0\xaf", -1},         // overlong
        {"\xe0\x80\xaf", -1},     // overlong
        {"\xed\xa0\x80", -1},     // surrogate
        {"\xf4\x90\x80\x80", -1}, // beyond U+10FFFF
        {"\xc3"
         "a",
         -1}, // no continuation
        {"\xf0\x9f\x98\x80", 4},
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(Decode_Utf8(c.Bytes, cp), c.Result) << c.Bytes;
    }
    EXPECT_EQ(Utf8_To_Cp437("a\xe2\x82\xac\x80"
                            "b"),
              "a??b");
}

} // namespace
