#include "tv/platform/TClock.h"

#include <ctime>

std::uint64_t TSystemClock::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

RTimeOfDay TSystemClock::TimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return RTimeOfDay{local.tm_hour, local.tm_min, local.tm_sec};
}

RTimeOfDay TFakeClock::TimeOfDay() {
    constexpr std::uint64_t DAY_MS = 24ull * 3600 * 1000;
    const std::uint64_t s = (StartOfDayMs + Ms) % DAY_MS / 1000;
    return RTimeOfDay{static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                      static_cast<int>(s % 60)};
}

void TFakeClock::SetTimeOfDay(int Hour, int Minute, int Second) {
    constexpr std::uint64_t DAY_MS = 24ull * 3600 * 1000;
    const std::uint64_t wanted =
        (static_cast<std::uint64_t>(Hour) * 3600 + Minute * 60 + Second) * 1000;
    // Keep the current Ms: the day offset is what moves.
    StartOfDayMs = (wanted + DAY_MS - Ms % DAY_MS) % DAY_MS;
}
