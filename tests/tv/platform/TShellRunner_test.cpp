#include "tv/platform/TShellRunner.h"

#include <gtest/gtest.h>

#include "tv/platform/TClock.h"

namespace {

TEST(TSystemShellRunner, ReportsHowTheCommandEnded) {
    TSystemShellRunner r;
    struct {
        std::vector<std::string> Argv;
        int Result;
    } cases[] = {
        {{"sh", "-c", "exit 0"}, 0},
        {{"sh", "-c", "exit 3"}, 3},
        {{"sh", "-c", "exit 127"}, 127}, // the command's own 127 is no failure to start
        {{"sh", "-c", "kill -TERM $$"}, 128 + 15},
        {{"/nonexistent/program"}, -1},
        {{}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.Run(c.Argv), c.Result) << (c.Argv.empty() ? "(empty)" : c.Argv.back());
}

TEST(TClock, SystemClockMovesForward) {
    TSystemClock c;
    const std::uint64_t a = c.NowMs();
    EXPECT_GE(c.NowMs(), a);
    const RTimeOfDay t = c.TimeOfDay();
    EXPECT_TRUE(t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 && t.Second >= 0 &&
                t.Second < 60);
}

TEST(TClock, FakeTimeOfDayFollowsTheAdvance) {
    TFakeClock c;
    c.Advance(5000);
    c.SetTimeOfDay(12, 30, 0);
    EXPECT_EQ(c.NowMs(), 5000u);
    c.Advance(61 * 1000 + 999);
    const RTimeOfDay t = c.TimeOfDay();
    EXPECT_EQ(t.Hour, 12);
    EXPECT_EQ(t.Minute, 31);
    EXPECT_EQ(t.Second, 1);
}

} // namespace
