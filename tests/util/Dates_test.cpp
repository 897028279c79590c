#include "util/Dates.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

Longint Pack(int Year, int Month, int Day, int Hour, int Minute, int Second) {
    std::uint32_t date = static_cast<std::uint32_t>(((Year - 1980) << 9) | (Month << 5) | Day);
    std::uint32_t time = static_cast<std::uint32_t>((Hour << 11) | (Minute << 5) | (Second / 2));
    return static_cast<Longint>(date << 16 | time);
}

TEST(Dates, PackedDateAndTime) {
    struct {
        Longint Packed;
        const char* Date;
        const char* Time;
    } cases[] = {
        {Pack(1998, 7, 4, 13, 5, 58), "19980704", "13:05:58"},
        {Pack(2024, 12, 31, 23, 59, 59), "20241231", "23:59:58"}, // two-second steps
        {Pack(1980, 1, 1, 0, 0, 0), "19800101", "00:00:00"},
        {0, "19800000", "00:00:00"},
        {-1, "21071531", "31:63:62"}, // every bit set: shown unchecked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Date);
        EXPECT_EQ(PackedTimeToD(c.Packed), c.Date);
        EXPECT_EQ(PackedTimeToT(c.Packed), c.Time);
    }
}

std::string Local(const char* Format) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, Format, &t);
    return buf;
}

TEST(Dates, SystemClockIsLocalTime) {
    // The clock may tick between the readings; one of the two brackets holds.
    std::string before = Local("%Y%m%d");
    std::string date = Get_System_Date();
    std::string after = Local("%Y%m%d");
    EXPECT_TRUE(date == before || date == after) << date;

    before = Local("%H:%M:%S");
    std::string time = Get_System_Time();
    after = Local("%H:%M:%S");
    EXPECT_TRUE((time >= before && time <= after) || after < before) << time;
    ASSERT_EQ(time.size(), 8u);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

} // namespace
