#include "tv/platform/TMemoryScreen.h"

#include <gtest/gtest.h>

#include "tv/platform/KeyDecoder.h"

namespace {

std::vector<TEvent> Drain(TMemoryScreen& S) {
    std::vector<TEvent> out;
    TEvent e;
    while (S.GetEvent(e, 100))
        out.push_back(e);
    return out;
}

TEST(TMemoryScreen, QueuedEventsComeOutInOrder) {
    TMemoryScreen s;
    s.PutKey(kbF10);
    s.PutText("a\r");
    s.PutTerminalInput("\x1b[A\xc3\xa4\x1b[99~\x1bx");
    s.PutClick(TPoint{5, 6});
    s.PutMouse(evMouseMove, TPoint{7, 6});
    s.PutCommand(1);
    EXPECT_EQ(s.Pending(), 10u);
    EXPECT_FALSE(s.EndOfInput());

    const auto events = Drain(s);
    struct {
        Word What;
        Word Key;
    } want[] = {
        {evKeyDown, kbF10}, {evKeyDown, 0x1E61}, {evKeyDown, kbEnter}, {evKeyDown, kbUp},
        {evKeyDown, 132},   {evKeyDown, kbAltX}, {evMouseDown, 0},     {evMouseUp, 0},
        {evMouseMove, 0},   {evCommand, 0},
    };
    ASSERT_EQ(events.size(), std::size(want));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].What, want[i].What) << i;
        if (want[i].What == evKeyDown) {
            EXPECT_EQ(events[i].KeyDown.KeyCode, want[i].Key) << i;
        }
    }
    EXPECT_EQ(events[6].Mouse.Where, (TPoint{5, 6}));
    EXPECT_EQ(events[6].Mouse.Buttons, mbLeftButton);
    EXPECT_EQ(events[7].Mouse.Buttons, 0);
    EXPECT_EQ(events[9].Message.Command, 1);
    EXPECT_TRUE(s.EndOfInput());
}

TEST(TMemoryScreen, KeyLookAndReadLeaveOtherEvents) {
    TMemoryScreen s;
    EXPECT_FALSE(s.KeyPressed());
    s.PutClick(TPoint{1, 1});
    EXPECT_FALSE(s.KeyPressed());
    s.PutKey(kbEsc);
    EXPECT_TRUE(s.KeyPressed());
    EXPECT_TRUE(s.KeyPressed()); // looking takes nothing
    TEvent e;
    ASSERT_TRUE(s.ReadKey(e));
    EXPECT_EQ(e.KeyDown.KeyCode, kbEsc);
    EXPECT_FALSE(s.ReadKey(e));
    EXPECT_EQ(e.What, evNothing);
    EXPECT_EQ(s.Pending(), 2u); // the click is still there
}

TEST(TMemoryScreen, TextAttributesAndCursorReadBack) {
    TMemoryScreen s(40, 10);
    EXPECT_EQ(s.Screen().Width(), 40);
    s.Screen().WriteText(2, 1, "\xc9\xcd\xbb", 0x1F);
    s.Screen().WriteText(2, 2,
                         "\xba"
                         "x\xba",
                         0x1E);
    s.Screen().SetCursor(3, 2);
    s.Screen().ShowCursor(true);
    s.Screen().SetCursorBlock(true);
    EXPECT_EQ(s.RowText(1, 2, 3), "\xc9\xcd\xbb");
    EXPECT_EQ(s.TextUtf8(2, 1, 3, 2), "╔═╗\n║x║");
    EXPECT_EQ(s.RowUtf8(1).substr(0, 2), "  ");
    EXPECT_EQ(s.AttrAt(3, 2), 0x1E);
    EXPECT_EQ(s.CharAt(3, 2), 'x');
    EXPECT_EQ(s.AttrAt(0, 0), 0x07);
    EXPECT_EQ(s.Cursor(), (TPoint{3, 2}));
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.CursorBlock());
    const std::string snap = s.Snapshot();
    EXPECT_EQ(std::count(snap.begin(), snap.end(), '\n'), 9);

    s.Resize(90, 30);
    EXPECT_EQ(s.Screen().Width(), 90);
    TEvent e;
    ASSERT_TRUE(s.GetEvent(e, 0));
    EXPECT_EQ(e.What, evResize);
}

TEST(TMemoryScreen, PresentsAtMostFiftyTimesASecond) {
    TMemoryScreen s;
    TFakeClock& clock = s.FakeClock();
    clock.Advance(1000);
    // Long work: draws and presents as often as it likes.
    for (int i = 0; i < 100; ++i) {
        s.Screen().WriteText(0, 0, std::to_string(i), 0x07);
        s.Present(false);
    }
    EXPECT_EQ(s.PresentCount(), 1);
    clock.Advance(TRefreshLimiter::DEFAULT_INTERVAL_MS - 1);
    s.Present(false);
    EXPECT_EQ(s.PresentCount(), 1);
    clock.Advance(1);
    s.Present(false);
    EXPECT_EQ(s.PresentCount(), 2);
    // One simulated second of a tight loop from that present on: 50 in all.
    for (int ms = 0; ms < 1000; ++ms) {
        s.Present(false);
        s.KeyPressed(); // Canceled's look presents when due, too
        clock.Advance(1);
    }
    EXPECT_EQ(s.PresentCount(), 1 + 50);
    // Waiting for input always presents first.
    TEvent e;
    const int before = s.PresentCount();
    s.GetEvent(e, 0);
    s.GetEvent(e, 0);
    EXPECT_EQ(s.PresentCount(), before + 2);
    EXPECT_FALSE(s.Screen().AnyDirty());
}

TEST(TMemoryScreen, WaitingWithNothingQueuedLetsTimePass) {
    TMemoryScreen s;
    s.FakeClock().SetTimeOfDay(23, 59, 59);
    TEvent e;
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(s.GetEvent(e, 100));
    EXPECT_EQ(s.Clock().NowMs(), 1000u);
    const RTimeOfDay t = s.Clock().TimeOfDay();
    EXPECT_EQ(t.Hour * 10000 + t.Minute * 100 + t.Second, 0);
}

TEST(TMemoryScreen, ShellSuspendsRunsAndResumes) {
    TMemoryScreen s;
    s.FakeRunner().Result = 3;
    s.Present(true);
    ASSERT_FALSE(s.Screen().AnyDirty());
    EXPECT_EQ(s.Shell({"/bin/sh"}), 3);
    ASSERT_EQ(s.FakeRunner().Runs.size(), 1u);
    EXPECT_EQ(s.FakeRunner().Runs[0], std::vector<std::string>{"/bin/sh"});
    EXPECT_EQ(s.SuspendCount(), 1);
    EXPECT_EQ(s.ResumeCount(), 1);
    EXPECT_FALSE(s.Suspended());
    // Back from the shell, everything is drawn again.
    EXPECT_TRUE(s.Screen().RowDirty(0) && s.Screen().RowDirty(24));
}

TEST(TMemoryScreen, IsReachableAsTheActiveBackend) {
    TMemoryScreen s(80, 25, TPaletteKind::Monochrome);
    ScreenBackend = &s;
    EXPECT_EQ(ScreenBackend->PaletteKind(), TPaletteKind::Monochrome);
    EXPECT_EQ(static_cast<int>(TPaletteKind::BlackWhite), 1);
    ScreenBackend->Screen().PutCell(0, 0, TScreenCell{'Q', 0x70});
    EXPECT_EQ(s.CharAt(0, 0), 'Q');
    ScreenBackend = nullptr;
}

} // namespace
