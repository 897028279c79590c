#pragma once
// Time behind a small interface, so that the refresh limit and the clock
// gadget can be tested with a clock that only moves when the test says.

#include <cstdint>

struct RTimeOfDay {
    int Hour = 0;   // 0..23
    int Minute = 0; // 0..59
    int Second = 0; // 0..59
};

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds on a monotonic clock (any origin; never goes back).
    virtual std::uint64_t NowMs() = 0;
    // The local time of day.
    virtual RTimeOfDay TimeOfDay() = 0;
};

// The machine's clocks: CLOCK_MONOTONIC and localtime.
class TSystemClock : public TClock {
public:
    std::uint64_t NowMs() override;
    RTimeOfDay TimeOfDay() override;
};

// A clock for tests: stands still until Advance. The time of day is
// StartOfDay plus the milliseconds advanced, wrapping at midnight.
class TFakeClock : public TClock {
public:
    std::uint64_t NowMs() override { return Ms; }
    RTimeOfDay TimeOfDay() override;

    void Advance(std::uint64_t DeltaMs) { Ms += DeltaMs; }
    void SetTimeOfDay(int Hour, int Minute, int Second);

private:
    std::uint64_t Ms = 0;
    std::uint64_t StartOfDayMs = 0; // time of day at Ms == 0
};
