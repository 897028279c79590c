#include "tv/platform/TScreen.h"

#include <gtest/gtest.h>

namespace {

TScreenCell C(char Ch, Byte Attr = 0x1E) {
    return TScreenCell{static_cast<Byte>(Ch), Attr};
}

TEST(TScreen, WritesAreClippedToTheScreen) {
    TScreen s(10, 3);
    const TScreenCell cells[5] = {C('a'), C('b'), C('c'), C('d'), C('e')};
    struct {
        int X, Y;
        const char* Row; // the row afterwards, "" when unchanged
    } cases[] = {
        {0, 0, "abcde     "}, {-2, 1, "cde       "}, {7, 2, "       abc"}, {10, 0, ""}, {-5, 0, ""},
        {0, 3, ""},           {0, -1, ""},
    };
    for (const auto& c : cases) {
        TScreen t(10, 3);
        t.ClearDirty();
        t.WriteCells(c.X, c.Y, cells, 5);
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        if (c.Row[0] == 0) {
            EXPECT_FALSE(t.AnyDirty());
        } else {
            EXPECT_EQ(t.RowText(c.Y), c.Row);
            EXPECT_TRUE(t.RowDirty(c.Y));
            EXPECT_EQ(t.Cell(c.X < 0 ? 0 : c.X, c.Y).Attr, 0x1E);
        }
    }
    s.Fill(8, 1, 5, 5, C('#', 0x70));
    EXPECT_EQ(s.Text(0, 0, 10, 3), "          \n        ##\n        ##");
    s.WriteText(-1, 0, "xyz", 0x07);
    EXPECT_EQ(s.RowText(0, 0, 3), "yz ");
    EXPECT_EQ(s.Cell(-1, 0), TScreenCell{});
    EXPECT_EQ(s.Row(3), nullptr);
}

TEST(TScreen, DirtyRowsAndResize) {
    TScreen s(4, 3);
    EXPECT_TRUE(s.RowDirty(0) && s.RowDirty(2));
    s.ClearDirty();
    EXPECT_FALSE(s.AnyDirty());
    s.PutCell(1, 1, C('x'));
    EXPECT_FALSE(s.RowDirty(0));
    EXPECT_TRUE(s.RowDirty(1));
    s.ClearDirty();
    // Bit 7 changes its meaning: every row must be drawn again.
    s.Blinking(false);
    EXPECT_FALSE(s.Blinking());
    EXPECT_TRUE(s.RowDirty(0) && s.RowDirty(2));
    s.ClearDirty();
    s.Blinking(false);
    EXPECT_FALSE(s.AnyDirty());

    s.SetCursor(3, 2);
    s.ShowCursor(true);
    s.Resize(2, 2);
    EXPECT_EQ(s.Width(), 2);
    EXPECT_EQ(s.Cell(1, 1), TScreenCell{});
    EXPECT_EQ(s.CursorPos(), (TPoint{1, 1}));
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.RowDirty(1));
}

} // namespace
