#include "tv/platform/TScreenPresenter.h"

#include <gtest/gtest.h>

namespace {

// The runs as "x,y:text" strings, for readable comparisons.
std::vector<std::string> Show(const std::vector<RCellRun>& Runs) {
    std::vector<std::string> out;
    for (const RCellRun& r : Runs) {
        std::string s = std::to_string(r.X) + "," + std::to_string(r.Y) + ":";
        for (const TScreenCell& c : r.Cells)
            s += static_cast<char>(c.Char);
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> Present(TScreenPresenter& P, TScreen& S) {
    std::vector<RCellRun> runs;
    P.Changes(S, runs);
    return Show(runs);
}

TEST(TScreenPresenter, OnlyChangedCellsReachTheDisplay) {
    TScreen s(80, 25);
    TScreenPresenter p;
    p.SetDisplaySize(80, 25);
    // The first present paints everything: one run per row.
    std::vector<RCellRun> first;
    p.Changes(s, first);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first[24].Cells.size(), 80u);
    EXPECT_FALSE(s.AnyDirty());

    EXPECT_TRUE(Present(p, s).empty());

    s.WriteText(10, 3, "abc", 0x07);
    s.WriteText(20, 3, "d", 0x07);
    s.WriteText(0, 24, "z", 0x07);
    EXPECT_EQ(Present(p, s), (std::vector<std::string>{"10,3:abc", "20,3:d", "0,24:z"}));

    // Rewriting what is shown marks the row dirty but changes nothing.
    s.WriteText(10, 3, "abc", 0x07);
    EXPECT_TRUE(s.AnyDirty());
    EXPECT_TRUE(Present(p, s).empty());

    // A changed attribute alone is a change; a cell in the middle of equal
    // ones splits nothing else.
    s.PutCell(11, 3, TScreenCell{'b', 0x70});
    EXPECT_EQ(Present(p, s), (std::vector<std::string>{"11,3:b"}));

    // After a suspend the display is unknown: all of it again.
    p.Invalidate();
    std::vector<RCellRun> all;
    p.Changes(s, all);
    EXPECT_EQ(all.size(), 25u);
    EXPECT_EQ(Show(all)[3].substr(0, 18), std::string("0,3:") + std::string(10, ' ') + "abc ");
}

TEST(TScreenPresenter, ShowsANoticeOnASmallDisplay) {
    TScreen s(80, 25);
    s.WriteText(0, 0, "views", 0x1F);
    TScreenPresenter p;
    p.SetDisplaySize(60, 20);
    ASSERT_TRUE(p.TooSmall());
    std::vector<RCellRun> runs;
    p.Changes(s, runs);
    // The whole display, with the notice's text and none of the views.
    std::string text;
    for (const RCellRun& r : runs) {
        EXPECT_EQ(r.Cells.size(), 60u);
        for (const TScreenCell& c : r.Cells) {
            text += static_cast<char>(c.Char);
            EXPECT_EQ(c.Attr, SMALL_SCREEN_ATTR);
        }
    }
    EXPECT_EQ(runs.size(), 20u);
    EXPECT_NE(text.find("80 x 25"), std::string::npos);
    EXPECT_NE(text.find("60 x 20"), std::string::npos);
    EXPECT_EQ(text.find("views"), std::string::npos);

    // The views go on drawing; the display keeps the notice.
    s.WriteText(0, 1, "more", 0x1F);
    EXPECT_TRUE(Present(p, s).empty());

    // Large enough again: the buffer comes back whole.
    p.SetDisplaySize(80, 25);
    runs.clear();
    p.Changes(s, runs);
    ASSERT_EQ(runs.size(), 25u);
    EXPECT_EQ(Show(runs)[0].substr(0, 9), "0,0:views");
    EXPECT_EQ(Show(runs)[1].substr(0, 8), "0,1:more");
}

TEST(TScreenPresenter, NoticeFitsAnySize) {
    for (int cols : {1, 5, 20, 79}) {
        for (int rows : {1, 3, 24}) {
            const auto lines = Small_Screen_Notice(cols, rows);
            SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
            EXPECT_FALSE(lines.empty());
            EXPECT_LE(static_cast<int>(lines.size()), rows);
            for (const std::string& l : lines)
                EXPECT_LE(static_cast<int>(l.size()), cols) << l;
        }
    }
    const auto wide = Small_Screen_Notice(79, 24);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_NE(wide[0].find("80 x 25"), std::string::npos);
    EXPECT_TRUE(Small_Screen_Notice(0, 10).empty());
}

TEST(TScreenPresenter, ADisplayLargerThanTheBufferIsBlankBeyond) {
    TScreen s(2, 1);
    s.WriteText(0, 0, "ab", 0x07);
    TScreenPresenter p;
    p.SetDisplaySize(81, 26);
    std::vector<RCellRun> runs;
    p.Changes(s, runs);
    ASSERT_EQ(runs.size(), 26u);
    EXPECT_EQ(runs[0].Cells.size(), 81u);
    EXPECT_EQ(runs[0].Cells[2], TScreenCell{});
}

} // namespace
