#include "ui/InputBoxWithMore.h"

#include <sstream>

#include "shared/DrDef.h"
#include "ui/UiTestSupport.h"

namespace {

class InputBoxTest : public UiTest {};

TEST_F(InputBoxTest, CentredBoxShowsTheExplanationAndReturnsTheEntry) {
    std::string shot;
    App->OnIdle = [&] {
        // Looked at while the box waits, then answered.
        if (shot.empty()) {
            shot = Screen.Snapshot();
            Screen.PutText("new.rec\r");
        }
    };
    std::string s = "old.rec";
    Word r = InputBoxWithMore("Save recovery", "~F~ile name", "Where to save it", 2, s, 40);
    EXPECT_EQ(r, cmOK);
    EXPECT_EQ(s, "new.rec");

    // 60 x 8, centred on the 80 x 23 desktop: columns 10..69, desktop rows
    // 7..14 (screen rows 8..15).
    std::istringstream rows(shot);
    std::vector<std::string> lines;
    for (std::string l; std::getline(rows, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_NE(lines[8].find("Save recovery"), std::string::npos);
    EXPECT_NE(lines[9].find("Where to save it"), std::string::npos);
    EXPECT_NE(lines[11].find("File name"), std::string::npos);
    EXPECT_NE(lines[11].find("old.rec"), std::string::npos);
    EXPECT_NE(lines[13].find("OK"), std::string::npos);
    EXPECT_NE(lines[13].find("Cancel"), std::string::npos);
}

TEST_F(InputBoxTest, CancelLeavesTheTextAsItWas) {
    Screen.PutText("other");
    Screen.PutKey(kbEsc);
    std::string s = "keep";
    EXPECT_EQ(InputBoxWithMore("Load recovery", "~F~ile", "", 1, s, 20), cmCancel);
    EXPECT_EQ(s, "keep");
}

TEST_F(InputBoxTest, RectFormKeepsItsBoundsAndLimit) {
    TRect r(2, 3, 50, 10);
    std::string first;
    App->OnIdle = [&] {
        if (first.empty()) {
            first = Screen.RowText(3 + 1 + 2, 2, 48);
            Screen.PutText("abcdefghij\r");
        }
    };
    std::string s;
    EXPECT_EQ(InputBoxRectWithMore(r, "T", "~N~ame", "More", 1, s, 5), cmOK);
    EXPECT_EQ(s, "abcde");
    // The label over columns 2..6 of the box (drawn after a blank).
    EXPECT_EQ(first.substr(2, 5), " Name");
}

} // namespace
