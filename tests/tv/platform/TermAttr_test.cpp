#include "tv/platform/TermAttr.h"

#include <gtest/gtest.h>

namespace {

TEST(TermAttr, MapsAttributes) {
    struct {
        Byte Attr;
        bool Blinking;
        int Colors;
        RTermAttr Want;
    } cases[] = {
        // 16 colours: PC order to ANSI order, bright backgrounds unless blinking
        {0x07, false, 256, {7, 0}},
        {0x1E, false, 256, {11, 4}},            // yellow on blue
        {0x4F, false, 16, {15, 1}},             // white on red
        {0x30, false, 16, {0, 6}},              // black on cyan
        {0x68, false, 16, {8, 3}},              // dark grey on brown
        {0xF0, false, 16, {0, 15}},             // black on bright white
        {0x9F, false, 16, {15, 12}},            // white on light blue
        {0x9F, true, 16, {15, 4, false, true}}, // blinking white on blue
        // 8 colours: the nearest
        {0x1E, false, 8, {3, 4, true}},
        {0xF0, false, 8, {0, 7}},
        {0x8E, true, 8, {3, 0, true, true}},
        // monochrome
        {0x07, false, 2, {-1, -1}},
        {0x0F, false, 2, {-1, -1, true}},
        {0x70, false, 2, {-1, -1, false, false, true}},
        {0x01, false, 2, {-1, -1, false, false, false, true}},
        {0x09, false, 2, {-1, -1, true, false, false, true}},
        {0x00, false, 2, {-1, -1, false, false, false, false, true}},
        {0x77, false, 2, {-1, -1, false, false, true, false, true}},
        {0xF0, true, 0, {-1, -1, false, true, true}},
    };
    for (const auto& c : cases) {
        const RTermAttr got = Map_Attribute(c.Attr, c.Blinking, c.Colors);
        SCOPED_TRACE(testing::Message() << std::hex << int(c.Attr) << " blink " << c.Blinking
                                        << " colours " << std::dec << c.Colors);
        EXPECT_EQ(got.Fg, c.Want.Fg);
        EXPECT_EQ(got.Bg, c.Want.Bg);
        EXPECT_EQ(got.Bold, c.Want.Bold);
        EXPECT_EQ(got.Blink, c.Want.Blink);
        EXPECT_EQ(got.Reverse, c.Want.Reverse);
        EXPECT_EQ(got.Underline, c.Want.Underline);
        EXPECT_EQ(got.Hidden, c.Want.Hidden);
    }
}

} // namespace
