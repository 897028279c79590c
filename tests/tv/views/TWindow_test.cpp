// Windows and frames (zoom, keyboard and mouse moves and resizes), and the
// program around them: idle waits, terminal resizes, the shell command and
// the gadgets.

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "tv/views/TClockView.h"
#include "tv/views/TDialog.h"
#include "tv/views/THeapView.h"
#include "tv/views/TStatusLine.h"
#include "util/Heap.h"
#include "util/Strings.h"

TEST_F(ViewsTest, FrameShowsTitleNumberAndIconsOfTheActiveWindow) {
    auto* w = new TWindow(TRect(0, 0, 30, 6), "Files", 3);
    TProgram::Desktop->Insert(w);
    EXPECT_EQ(Row(1, 0, 30), "╔═[■]══════ Files ════3══[↑]═╗");
    EXPECT_EQ(Row(2, 0, 30), "║                            ║");
    EXPECT_EQ(Row(6, 0, 30), "╚═══════════════════════════─┘");
    auto* other = new TWindow(TRect(40, 0, 70, 6), "Other", 0);
    TProgram::Desktop->Insert(other);
    EXPECT_EQ(Row(1, 0, 30), "┌────────── Files ─────────3─┐");
    EXPECT_EQ(Row(1, 40, 30), "╔═[■]══════ Other ═══════[↑]═╗");
    // Alt+3 brings window 3 back.
    Screen.PutKey(0x7A00);
    App->RunQueued();
    EXPECT_EQ(TProgram::Desktop->Current, w);
}

TEST_F(ViewsTest, ZoomAndKeyboardResizeKeepTheSizeLimits) {
    auto* w = new TWindow(TRect(5, 3, 35, 13), "W", 0);
    TProgram::Desktop->Insert(w);
    Message(TProgram::Desktop, evCommand, cmZoom, nullptr);
    EXPECT_EQ(w->GetBounds(), TRect(0, 0, 80, 23));
    Message(TProgram::Desktop, evCommand, cmZoom, nullptr);
    EXPECT_EQ(w->GetBounds(), TRect(5, 3, 35, 13));

    // cmResize: arrows move, Shift+arrows grow, Enter ends.
    Screen.PutKey(kbRight);
    Screen.PutKey(kbDown);
    for (int i = 0; i < 20; ++i)
        Screen.PutKey(kbLeft, kbLeftShift); // shrinks to the minimum only
    Screen.PutKey(kbEnter);
    Message(TProgram::Desktop, evCommand, cmResize, nullptr);
    EXPECT_EQ(w->GetBounds(), TRect(6, 4, 6 + MinWinSizeX, 14));

    // Esc puts the window back where it was.
    Screen.PutKey(kbHome);
    Screen.PutKey(kbEsc);
    Message(TProgram::Desktop, evCommand, cmResize, nullptr);
    EXPECT_EQ(w->GetBounds(), TRect(6, 4, 6 + MinWinSizeX, 14));

    // A dialog neither grows nor zooms.
    auto* d = new TDialog(TRect(0, 0, 30, 8), "D");
    TProgram::Desktop->Insert(d);
    EXPECT_FALSE(TView::CommandEnabled(cmZoom));
    Message(TProgram::Desktop, evCommand, cmZoom, nullptr);
    EXPECT_EQ(d->GetBounds(), TRect(0, 0, 30, 8));
}

TEST_F(ViewsTest, FramesAreDraggedAsTheWindowFlagsAllow) {
    auto* w = new TWindow(TRect(10, 5, 40, 15), "W", 0);
    TProgram::Desktop->Insert(w);
    // Drag the title line from (20, 6) to (25, 8) on the screen.
    Screen.PutMouse(evMouseDown, {20, 6});
    Screen.PutMouse(evMouseMove, {25, 8});
    Screen.PutMouse(evMouseUp, {25, 8}, 0);
    App->RunQueued();
    EXPECT_EQ(w->GetBounds(), TRect(15, 7, 45, 17));
    // The bottom-right corner resizes.
    TPoint corner = w->MakeGlobal({29, 9});
    Screen.PutMouse(evMouseDown, corner);
    Screen.PutMouse(evMouseMove, {corner.X + 5, corner.Y + 2});
    Screen.PutMouse(evMouseUp, {corner.X + 5, corner.Y + 2}, 0);
    App->RunQueued();
    EXPECT_EQ(w->GetBounds(), TRect(15, 7, 50, 19));
    // Without wfMove the title line stays put.
    w->Flags &= ~wfMove;
    Screen.PutMouse(evMouseDown, {20, 8});
    Screen.PutMouse(evMouseMove, {30, 10});
    Screen.PutMouse(evMouseUp, {30, 10}, 0);
    App->RunQueued();
    EXPECT_EQ(w->GetBounds(), TRect(15, 7, 50, 19));
    // The close icon closes a window that is not modal.
    TPoint icon = w->MakeGlobal({3, 0});
    Screen.PutClick(icon);
    App->RunQueued();
    EXPECT_EQ(TProgram::Desktop->Count(), 1);
}

TEST_F(ViewsTest, ModalDialogStaysOpenWhileAControlIsInvalid) {
    class TPicky : public TView {
    public:
        TPicky() : TView(TRect(1, 1, 2, 2)) {}
        bool Valid(Word C) override {
            ++Asked;
            return C != cmOK || Asked > 1;
        }
        int Asked = 0;
    };
    auto* d = new TDialog(TRect(0, 0, 30, 8), "D");
    auto* picky = new TPicky;
    d->Insert(picky);
    Screen.PutCommand(cmOK); // refused: the loop goes on
    Screen.PutCommand(cmOK); // accepted
    EXPECT_EQ(TProgram::Desktop->ExecView(d), cmOK);
    EXPECT_EQ(picky->Asked, 2);
    EXPECT_EQ(App->Starved, 0);
    delete d;

    // ValidView disposes of a view that was not made well.
    class TBroken : public TView {
    public:
        TBroken() : TView(TRect(0, 0, 1, 1)) {}
        bool Valid(Word C) override { return C != cmValid; }
    };
    EXPECT_EQ(App->ValidView(new TBroken), nullptr);
    EXPECT_EQ(App->ValidView(nullptr), nullptr);
}

TEST_F(ViewsTest, GetEventWaitsForInputThenIdles) {
    int idles = 0;
    App->OnIdle = [&] { ++idles; };
    std::uint64_t before = Screen.FakeClock().NowMs();
    TEvent e;
    App->GetEvent(e);
    EXPECT_EQ(e.What, evNothing);
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(Screen.FakeClock().NowMs() - before, static_cast<std::uint64_t>(IdleTimeoutMs));
    // Queued events come before input, input before idling.
    Screen.PutKey(kbAltZ);
    TEvent mine;
    mine.What = evCommand;
    mine.Message.Command = 500;
    App->PutEvent(mine);
    App->GetEvent(e);
    EXPECT_EQ(e.Message.Command, 500);
    App->GetEvent(e);
    EXPECT_EQ(e.KeyDown.KeyCode, kbAltZ);
    EXPECT_EQ(idles, 1);
}

TEST_F(ViewsTest, TerminalResizeReplacesTheViewsAndRedraws) {
    auto* w = new TWindow(TRect(0, 0, 40, 10), "W", 0);
    TProgram::Desktop->Insert(w);
    Screen.Resize(100, 30);
    App->RunQueued();
    EXPECT_EQ(App->GetBounds(), TRect(0, 0, 100, 30));
    EXPECT_EQ(TProgram::Desktop->GetBounds(), TRect(0, 1, 100, 29));
    EXPECT_EQ(TProgram::StatusLine->GetBounds(), TRect(0, 29, 100, 30));
    EXPECT_EQ(Row(29, 0, 1), " ");
    EXPECT_EQ(Row(15, 99, 1), "░");
    EXPECT_EQ(Row(1, 0, 1), "╔");
}

TEST_F(ViewsTest, DosShellSuspendsRunsTheShellAndRedraws) {
    setenv("SHELL", "/bin/testshell", 1);
    Screen.PutCommand(cmDosShell);
    App->RunQueued();
    ASSERT_EQ(Screen.FakeRunner().Runs.size(), 1u);
    EXPECT_EQ(Screen.FakeRunner().Runs[0], (std::vector<std::string>{"/bin/testshell"}));
    EXPECT_EQ(Screen.SuspendCount(), 1);
    EXPECT_EQ(Screen.ResumeCount(), 1);
    EXPECT_EQ(Row(5, 10, 1), "░");
}

TEST_F(ViewsTest, ClockAndHeapGadgetsRedrawWhenTheirFigureChanges) {
    Screen.FakeClock().SetTimeOfDay(9, 5, 7);
    TRect r = App->GetExtent();
    auto* clock = new TClockView(TRect(r.B.X - 9, 0, r.B.X, 1));
    auto* heap = new THeapView(TRect(r.B.X - 13, r.B.Y - 1, r.B.X - 1, r.B.Y));
    App->Insert(clock);
    App->Insert(heap);
    EXPECT_EQ(Row(0, 71, 9), "09:05:07 ");
    Screen.FakeClock().Advance(2000);
    clock->Update();
    EXPECT_EQ(Row(0, 71, 9), "09:05:09 ");
    std::string free = l2s(MemAvail());
    EXPECT_EQ(Screen.RowText(24, 79 - static_cast<int>(free.size()), static_cast<int>(free.size()))
                  .substr(0, 3),
              free.substr(0, 3));
    EXPECT_EQ(Screen.AttrAt(72, 0), TProgram::Application->GetPalette()->operator[](2));
}

TEST_F(ViewsTest, DrawingDuringLongWorkPresentsWithinTheRefreshLimit) {
    auto* w = new TWindow(TRect(0, 0, 30, 8), "Work", 0);
    TProgram::Desktop->Insert(w);
    Screen.FakeClock().Advance(100);
    int before = Screen.PresentCount();
    w->DrawView();
    EXPECT_EQ(Screen.PresentCount(), before + 1);
    for (int i = 0; i < 10; ++i)
        w->DrawView(); // within 20 ms: held back
    EXPECT_EQ(Screen.PresentCount(), before + 1);
    Screen.FakeClock().Advance(20);
    w->DrawView();
    EXPECT_EQ(Screen.PresentCount(), before + 2);
}

TEST_F(ViewsTest, StandardHiddenStatusKeysDriveTheWindows) {
    auto* w1 = new TWindow(TRect(0, 0, 30, 10), "One", 1);
    auto* w2 = new TWindow(TRect(10, 5, 40, 15), "Two", 2);
    TProgram::Desktop->Insert(w1);
    TProgram::Desktop->Insert(w2);
    auto run = [&](Word Key) {
        Screen.PutKey(Key);
        App->RunQueued();
    };
    run(kbF6);
    EXPECT_EQ(TProgram::Desktop->Current, w1);
    run(kbShiftF6);
    EXPECT_EQ(TProgram::Desktop->Current, w2);
    run(kbF5);
    EXPECT_EQ(w2->GetBounds(), TProgram::Desktop->GetExtent());
    Screen.PutKey(kbCtrlF5);
    Screen.PutKey(kbLeft); // a window may stick out on the left
    run(kbEnter);
    EXPECT_EQ(w2->Origin.X, -1);
    run(kbAltF3);
    EXPECT_EQ(TProgram::Desktop->Current, w1);
    run(kbAltF3);
    EXPECT_EQ(TProgram::Desktop->Current, nullptr);
    // No window: the window keys do nothing, the commands are off.
    EXPECT_FALSE(TView::CommandEnabled(cmClose));
    run(kbF6);
    EXPECT_TRUE(App->Commands.empty());
}
