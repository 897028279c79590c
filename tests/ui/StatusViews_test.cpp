// The drive boxes and the status views as the user sees them on the desktop.
#include "shared/DrDef.h"
#include "tv/views/TButton.h"
#include "ui/TActionWindow.h"
#include "ui/TCopyRightView.h"
#include "ui/TDriveView.h"
#include "ui/TMoreHeapView.h"
#include "ui/TRecoverAction.h"
#include "ui/TRecoverProgress.h"
#include "ui/TRecoveryStatus.h"
#include "ui/UiTestSupport.h"
#include "util/Strings.h"

namespace {

// Puts the views on a simulated desktop and checks the characters and attributes they leave there.
// DeskRow takes the row first and then column and length, while DeskAttr takes the column first,
// so the same cell is written in opposite orders in the two calls.
class StatusViewsTest : public UiTest {
protected:
    // The number travels in the pointer argument of the message, and a view's answer comes back
    // the same way, so callers cast the result to an integer instead of dereferencing it.
    void* Broadcast(Word Command, std::intptr_t Value) {
        return Message(TProgram::Desktop, evBroadcast, Command, reinterpret_cast<void*>(Value));
    }
    // The desktop takes over the window through release(). Being inserted last, it stands in
    // front, which the spinner and the percentage need before they show anything.
    void Open_Action_Window() {
        TProgram::Desktop->Insert(TActionWindow::Init2(1, 1, 50, 10, "Work").release());
    }
};

TEST_F(StatusViewsTest, DriveBoxesSitThreeToARowAndShowTheirGeometry) {
    RGeometrie geo;
    geo.Zylinder = 1023;
    geo.Kopf = 64;
    geo.Sektor = 63;
    geo.SekCount = 4194304;
    // The place of a box follows from its drive number: 129 is one step of 18 columns right of
    // 128, and 131, the fourth, starts a new row 8 lines lower at column 1.
    auto* first = new TDriveView(128, geo);
    auto* second = new TDriveView(129, geo);
    auto* fourth = new TDriveView(131, geo);
    EXPECT_EQ(second->GetBounds(), TRect(19, 5, 36, 12));
    EXPECT_EQ(fourth->GetBounds(), TRect(1, 13, 18, 20));
    TProgram::Desktop->Insert(first);
    TProgram::Desktop->Insert(fourth);
    TProgram::Desktop->Insert(second); // selected: inserted last

    // The box of 129 with its title and three geometry lines.
    EXPECT_NE(DeskRow(5, 19, 17).find("HD 129"), std::string::npos);
    EXPECT_EQ(DeskRow(6, 21, 12), "1023* 64* 63");
    EXPECT_EQ(DeskRow(7, 21, 14), " 4194304 sec  ");
    // The size comes from SekCount, not from the geometry: 4194304 sectors of 512 bytes are 2048
    // MB, while 1023 * 64 * 63 = 4124736 sectors would give only 2014.
    EXPECT_EQ(DeskRow(8, 23, 7), "2048 MB");
    // Text of the selected box black on light magenta, of the others black
    // on magenta.
    EXPECT_EQ(DeskAttr(21, 6), 0xD0);
    EXPECT_EQ(DeskAttr(3, 6), 0x50);
    // No shadow right of a box.
    EXPECT_EQ(DeskAttr(18, 7), DeskAttr(18, 3));

    // The hidden button appears with cmShowAll.
    EXPECT_EQ(DeskRow(9, 21, 9).find("RECOVER"), std::string::npos);
    Broadcast(cmShowAll, 0);
    EXPECT_NE(DeskRow(9, 21, 11).find("RECOVER"), std::string::npos);
    EXPECT_NE(DeskRow(9, 3, 11).find("RECOVER"), std::string::npos);

    // The selected box answers who is selected.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Broadcast(cmWhoIsSelected, 0)), 129);

    // Choosing drive 129 disables the others for good.
    Broadcast(cmDisableOtherDrives, 129);
    EXPECT_TRUE(first->GetState(sfDisabled));
    EXPECT_TRUE(fourth->GetState(sfDisabled));
    EXPECT_FALSE(second->GetState(sfDisabled));
    // With an empty event mask the box no longer receives broadcasts, which is why the second
    // cmShowAll below cannot bring its button back.
    EXPECT_EQ(first->EventMask, 0);
    EXPECT_EQ(DeskRow(9, 3, 11).find("RECOVER"), std::string::npos);
    EXPECT_NE(DeskRow(9, 21, 11).find("RECOVER"), std::string::npos);
    Broadcast(cmShowAll, 0);
    EXPECT_EQ(DeskRow(9, 3, 11).find("RECOVER"), std::string::npos);
}

TEST_F(StatusViewsTest, TabMovesBetweenDriveBoxes) {
    RGeometrie geo;
    auto* a = new TDriveView(128, geo);
    auto* b = new TDriveView(129, geo);
    TProgram::Desktop->Insert(a);
    TProgram::Desktop->Insert(b);
    ASSERT_TRUE(b->GetState(sfSelected));
    // The key is only queued here; RunQueued delivers it. With two boxes, Tab from the last one
    // goes round to the first, and the two text colours change places.
    Screen.PutKey(kbTab);
    App->RunQueued();
    EXPECT_TRUE(a->GetState(sfSelected));
    EXPECT_EQ(DeskAttr(3, 6), 0xD0);
    EXPECT_EQ(DeskAttr(21, 6), 0x50);
}

TEST_F(StatusViewsTest, StatusColumnHighlightsThePhaseAndStepAndTheSpinnerStandsBesideIt) {
    auto* status = new TRecoveryStatus;
    auto* spinner = new TRecoverAction;
    TProgram::Desktop->Insert(status);
    TProgram::Desktop->Insert(spinner);
    EXPECT_EQ(DeskRow(1, 62, 13), "DATA RECOVERY");
    EXPECT_EQ(DeskRow(2, 66, 6), "STATUS");
    const char* column[] = {
        "IDENTIFICATION", "  Cluster", "  Main", "  FAT", "",           "CLASSIFICATION",
        "  Cluster",      "  Fat",     "",       "",      "PROCESSING", "  Main",
        "  Subs",         "  Files",   "",       "DONE"};
    // Entry i stands on desktop row 4 + i, so PROCESSING (10) is on row 14 and DONE (15) on row
    // 19.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rtrim(DeskRow(4 + i, 62, 14)), column[i]) << "line " << 4 + i;
    EXPECT_EQ(DeskAttr(62, 4), 0x17); // nothing running: all normal

    // The high byte is the phase and the low byte the step: 770 = 3 * 256 + 2 lights PROCESSING on
    // row 14 and its second step, Subs, on row 16.
    Broadcast(cmChangeRecoveryStatus, 770);
    EXPECT_EQ(status->Status, 770);
    // Row 12 is empty too, but has the normal text colour; of the two empty lines before
    // PROCESSING only row 13 shows the background.
    for (int y = 4; y <= 19; ++y) {
        // Between the phases the column's background shows.
        Byte want = (y == 14 || y == 16) ? 0x1B : (y == 8 || y == 13 || y == 18) ? 0x1E : 0x17;
        EXPECT_EQ(DeskAttr(64, y), want) << "line " << y;
    }
    EXPECT_EQ(DeskAttr(61, 1), 0x1E);

    // The spinner shows only with an action window in front.
    spinner->Update(770);
    EXPECT_EQ(DeskRow(16, 77, 3), "   ");
    Open_Action_Window();
    std::string seen;
    // Each of the four signs stays for two updates, so a turn takes eight and the ninth update
    // shows the first sign again.
    for (int i = 0; i < 9; ++i) {
        spinner->Update(770);
        seen += DeskRow(16, 78, 1);
        EXPECT_EQ(DeskRow(16, 77, 1), "[");
        EXPECT_EQ(DeskRow(16, 79, 1), "]");
    }
    EXPECT_EQ(seen, "--\\\\||//-");
    EXPECT_EQ(DeskAttr(77, 16), 0x1C);
    EXPECT_EQ(spinner->LastPlace, 770);
    // 1024 = 4 * 256 + 0 is the fourth phase without a step. Moving there must also wipe the
    // spinner from its previous row.
    spinner->Update(1024); // DONE is on line 19
    EXPECT_EQ(DeskRow(19, 77, 1), "[");
    EXPECT_EQ(DeskRow(16, 77, 3), "   ");
}

TEST_F(StatusViewsTest, ProgressShowsThePercentageWhileAnActionWindowIsInFront) {
    auto* progress = new TRecoverProgress;
    TProgram::Desktop->Insert(progress);
    Broadcast(cmChangeRecoveryProgress, 42);
    // The value is kept even while nothing is drawn for lack of an action window.
    EXPECT_EQ(progress->Perc, 42);
    EXPECT_EQ(DeskRow(21, 73, 7), "       ");
    Open_Action_Window();
    Broadcast(cmChangeRecoveryProgress, 7);
    // The text is right-aligned in seven columns, so a shorter number leaves no remains of a
    // longer one.
    EXPECT_EQ(DeskRow(21, 73, 7), "   [7%]");
    Broadcast(cmChangeRecoveryProgress, 100);
    EXPECT_EQ(DeskRow(21, 73, 7), " [100%]");
    EXPECT_EQ(DeskAttr(74, 21), 0x1C);
    Broadcast(cmChangeRecoveryProgress, 0xFFFF); // -1 in the low word
    EXPECT_EQ(progress->Perc, -1);
    EXPECT_EQ(DeskRow(21, 73, 7), "       ");
}

TEST_F(StatusViewsTest, BannerHighlightMovesOncePerSecond) {
    auto* banner = new TCopyRightView;
    TProgram::Desktop->Insert(banner);
    Screen.FakeClock().SetTimeOfDay(10, 0, 0);
    EXPECT_EQ(DeskRow(1, 10, 40), "            VELLOMAR FOR FAT32          ");
    EXPECT_EQ(DeskRow(2, 10, 40), "   SOPHISTICATED DATA RECOVERY (V1.19)  ");
    EXPECT_EQ(DeskRow(3, 10, 40), COPYRIGHT_LINE_2);
    EXPECT_EQ(DeskAttr(10, 2), 0x90);

    // Gives the 1-based letter that is lit, 0 for none and -1 for more than one. The title follows
    // 12 blanks, so a hit at x = 12 is letter 1.
    auto lit = [&] {
        int n = 0, at = -1;
        for (int x = 0; x < 40; ++x)
            if (DeskAttr(10 + x, 1) == 0x94) {
                ++n;
                at = x;
            }
        return n == 1 ? at - 12 + 1 : (n == 0 ? 0 : -1);
    };
    banner->Update(); // a new second: draws position 1, then moves on
    EXPECT_EQ(lit(), 1);
    EXPECT_EQ(DeskAttr(10 + 13, 1), 0x9E);
    banner->Update(); // the same second: nothing moves
    // Position already moved on after the first drawing, so a plain redraw lights letter 2
    // although the second has not changed.
    banner->Draw();
    EXPECT_EQ(lit(), 2);
    EXPECT_EQ(banner->Position, 2);
    // Each new second draws Position and then advances it: the 17th pass lights letter 18, the
    // last of the title, and the 18th goes past it.
    for (int s = 1; s <= 18; ++s) {
        Screen.FakeClock().Advance(1000);
        banner->Update();
    }
    // Past the last letter nothing is lit, then it starts again at 1.
    EXPECT_EQ(lit(), 0);
    Screen.FakeClock().Advance(1000);
    banner->Update();
    EXPECT_EQ(lit(), 1);
}

TEST_F(StatusViewsTest, MoreHeapViewShowsFreeExpandedMemoryInTheStatusLineColour) {
    auto* heap = new TMoreHeapView(TRect(80 - 18, 24, 80 - 12, 25));
    // Inserted into the application, not the desktop, because it lies on the status line's row;
    // hence Row and AttrAt with screen coordinates.
    App->Insert(heap);
    heap->Update();
    EXPECT_EQ(Row(24, 62, 6), " E:0MB");
    EXPECT_EQ(heap->OldMem, " E:0MB");
    EXPECT_EQ(Screen.AttrAt(63, 24), App->GetPalette()->operator[](2));
}

TEST_F(StatusViewsTest, OtherPalettesUseThePlatformColours) {
    TProgram::AppPalette = apMonochrome;
    TRecoveryStatus status;
    TRecoverAction spinner;
    TRecoverProgress progress;
    TCopyRightView banner;
    RGeometrie geo;
    TDriveView box(128, geo);
    EXPECT_EQ(status.GetPalette(), nullptr);
    EXPECT_EQ(spinner.GetPalette(), nullptr);
    EXPECT_EQ(progress.GetPalette(), nullptr);
    EXPECT_EQ(banner.GetPalette(), nullptr);
    EXPECT_NE(box.GetPalette(), &box.Colors);
    TProgram::AppPalette = apColor;
    // The same box answers differently once AppPalette changes, so the palette is chosen at each
    // call and not fixed at construction.
    EXPECT_EQ(box.GetPalette(), &box.Colors);
}

} // namespace
