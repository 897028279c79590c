#include "util/Dates.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

std::string Date_Text(unsigned Year, unsigned Month, unsigned Day) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u%02u%02u", Year, Month, Day);
    return buf;
}

std::string Time_Text(unsigned Hour, unsigned Minute, unsigned Second) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", Hour, Minute, Second);
    return buf;
}

std::tm Local_Now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

} // namespace

std::string PackedTimeToD(Longint PackedTime) {
    std::uint32_t v = static_cast<std::uint32_t>(PackedTime);
    return Date_Text(((v >> 25) & 0x7F) + 1980, (v >> 21) & 0x0F, (v >> 16) & 0x1F);
}

std::string PackedTimeToT(Longint PackedTime) {
    std::uint32_t v = static_cast<std::uint32_t>(PackedTime);
    return Time_Text((v >> 11) & 0x1F, (v >> 5) & 0x3F, (v & 0x1F) * 2);
}

std::string Get_System_Date() {
    std::tm t = Local_Now();
    return Date_Text(static_cast<unsigned>(t.tm_year + 1900), static_cast<unsigned>(t.tm_mon + 1),
                     static_cast<unsigned>(t.tm_mday));
}

std::string Get_System_Time() {
    std::tm t = Local_Now();
    // A leap second (60) would not fit the DOS clock.
    int second = t.tm_sec > 59 ? 59 : t.tm_sec;
    return Time_Text(static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                     static_cast<unsigned>(second));
}
