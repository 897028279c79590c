#include "ui/TActionWindow.h"

#include "shared/DrDef.h"
#include "ui/UiTestSupport.h"
#include "util/Strings.h"

namespace {

class ActionWindowTest : public UiTest {};

TActionWindow* Insert_Window(std::unique_ptr<TActionWindow> W) {
    TActionWindow* w = W.release();
    TProgram::Desktop->Insert(w);
    return w;
}

TEST_F(ActionWindowTest, KeepsTheLastLinesOfItsHeightAndCutsLongOnes) {
    TActionWindow* w = Insert_Window(TActionWindow::Init2(0, 0, 60, 10, "Work"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Breite, 58);
    EXPECT_EQ(w->Hoehe, 8);
    for (int i = 1; i <= 9; ++i)
        w->Info("line " + i2s(i));
    // The ninth line dropped the first: 2..9 from the top of the interior.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DeskRow(1 + i, 1, 58), Padr("line " + i2s(i + 2), 58, ' ')) << "row " << i;
    EXPECT_EQ(DeskAttr(1, 1), w->MapColor(1));

    std::string longLine(70, 'x');
    w->Info(longLine);
    EXPECT_EQ(DeskRow(8, 1, 58), std::string(58, 'x'));
    // The frame is untouched beside the cut line.
    EXPECT_EQ(DeskRow(8, 59, 1), "║");
    EXPECT_EQ(DeskRow(1, 1, 58), Padr("line 3", 58, ' '));
}

TEST_F(ActionWindowTest, IsCentredUnlessMadeByInit2) {
    TActionWindow* centred = Insert_Window(TActionWindow::Init(1, 1, 60, 10, "Looking for drives"));
    EXPECT_EQ(centred->Origin.X, (80 - 59) / 2);
    EXPECT_EQ(centred->Origin.Y, (23 - 9) / 2);
    TActionWindow* kept = Insert_Window(TActionWindow::Init2(1, 1, 60, 10, "Kept"));
    EXPECT_EQ(kept->Origin.X, 1);
    EXPECT_EQ(kept->Origin.Y, 1);
    EXPECT_EQ(kept->Flags, wfMove | wfClose);
}

TEST_F(ActionWindowTest, BroadcastsReachOnlyTheFirstWindowAndCanRetitleAndClose) {
    TActionWindow* back = Insert_Window(TActionWindow::Init2(0, 0, 40, 8, "Back"));
    TActionWindow* front = Insert_Window(TActionWindow::Init2(40, 0, 80, 8, "Front"));
    std::string msg = "Reading sectors";
    Message(TProgram::Desktop, evBroadcast, cmActionWindowUpdate, &msg);
    EXPECT_EQ(front->NoLines + back->NoLines, 1);
    EXPECT_EQ(front->NoLines, 1);
    EXPECT_EQ(DeskRow(1, 41, 15), msg);

    std::string title = "Copying";
    Message(TProgram::Desktop, evBroadcast, cmActionWindowNewTitle, &title);
    EXPECT_EQ(front->Title, "Copying");
    EXPECT_NE(DeskRow(0, 40, 40).find("Copying"), std::string::npos);
    EXPECT_EQ(back->Title, "Back");

    Message(TProgram::Desktop, evBroadcast, cmActionWindowDone, nullptr);
    // The first window that took the broadcast closed itself.
    EXPECT_EQ(TProgram::Desktop->IndexOf(back) >= 0, true);
    int windows = 0;
    TProgram::Desktop->ForEach([&](TView* P) {
        if (dynamic_cast<TActionWindow*>(P))
            ++windows;
    });
    EXPECT_EQ(windows, 1);
}

} // namespace
