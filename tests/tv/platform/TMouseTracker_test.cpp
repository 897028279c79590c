#include "tv/platform/TMouseTracker.h"

#include <gtest/gtest.h>

namespace {

TEvent Mouse(Word What, int X, int Y, Byte Buttons = mbLeftButton) {
    TEvent e;
    e.What = What;
    e.Mouse.Where = TPoint{X, Y};
    e.Mouse.Buttons = Buttons;
    return e;
}

TEST(TMouseTracker, DoubleClicks) {
    struct {
        std::uint64_t SecondAtMs;
        int SecondX;
        Byte SecondButton;
        bool Double;
    } cases[] = {
        {200, 5, mbLeftButton, true},
        {TMouseTracker::DOUBLE_CLICK_MS, 5, mbLeftButton, true},
        {TMouseTracker::DOUBLE_CLICK_MS + 1, 5, mbLeftButton, false},
        {200, 6, mbLeftButton, false},
        {200, 5, mbRightButton, false},
    };
    for (const auto& c : cases) {
        TMouseTracker t;
        TEvent e = Mouse(evMouseDown, 5, 5);
        t.Track(e, 1000);
        EXPECT_FALSE(e.Mouse.Double);
        e = Mouse(evMouseUp, 5, 5);
        t.Track(e, 1050);
        e = Mouse(evMouseDown, c.SecondX, 5, c.SecondButton);
        t.Track(e, 1000 + c.SecondAtMs);
        EXPECT_EQ(e.Mouse.Double, c.Double) << c.SecondAtMs << " " << c.SecondX;
    }
    // A third quick press is no second double click.
    TMouseTracker t;
    for (int i = 0; i < 3; ++i) {
        TEvent e = Mouse(evMouseDown, 1, 1);
        t.Track(e, 100 * i);
        EXPECT_EQ(e.Mouse.Double, i == 1) << i;
    }
}

TEST(TMouseTracker, ButtonsAndAutoRepeat) {
    TMouseTracker t;
    TEvent e;
    EXPECT_FALSE(t.Auto(0, e));
    EXPECT_EQ(t.MsUntilAuto(0), -1);

    e = Mouse(evMouseDown, 3, 4);
    t.Track(e, 1000);
    EXPECT_EQ(e.Mouse.Buttons, mbLeftButton);
    e = Mouse(evMouseDown, 3, 4, mbRightButton);
    t.Track(e, 1010);
    EXPECT_EQ(e.Mouse.Buttons, mbLeftButton | mbRightButton);
    e = Mouse(evMouseUp, 3, 4, mbRightButton);
    t.Track(e, 1020);
    EXPECT_EQ(e.Mouse.Buttons, mbLeftButton);

    // Held: the first repeat after the delay from the last press, then
    // every AUTO_DELAY_MS, at the last position.
    e = Mouse(evMouseMove, 7, 8, mbLeftButton);
    t.Track(e, 1100);
    const std::uint64_t first = 1010 + TMouseTracker::REPEAT_DELAY_MS;
    EXPECT_EQ(t.MsUntilAuto(1100), static_cast<int>(first - 1100));
    EXPECT_FALSE(t.Auto(first - 1, e));
    ASSERT_TRUE(t.Auto(first, e));
    EXPECT_EQ(e.What, evMouseAuto);
    EXPECT_EQ(e.Mouse.Where, (TPoint{7, 8}));
    EXPECT_EQ(e.Mouse.Buttons, mbLeftButton);
    EXPECT_FALSE(t.Auto(first + TMouseTracker::AUTO_DELAY_MS - 1, e));
    EXPECT_TRUE(t.Auto(first + TMouseTracker::AUTO_DELAY_MS, e));
    // After a long stall: one repeat, not a burst.
    EXPECT_TRUE(t.Auto(first + 5000, e));
    EXPECT_FALSE(t.Auto(first + 5001, e));

    // A release that names no button (X10) releases all.
    e = Mouse(evMouseUp, 7, 8, 0);
    t.Track(e, 9000);
    EXPECT_EQ(e.Mouse.Buttons, 0);
    EXPECT_FALSE(t.Auto(20000, e));
}

} // namespace
