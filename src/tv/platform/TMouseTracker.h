#pragma once
// The state between mouse reports: which buttons are down, double clicks
// and the auto-repeat events (evMouseAuto) while a button is held, so that
// scroll bars repeat. Times come in as arguments: testable without a clock.

#include <cstdint>

#include "tv/platform/TEvent.h"

class TMouseTracker {
public:
    // Two presses of the same button at the same place within this time
    // make the second a double click.
    static constexpr std::uint64_t DOUBLE_CLICK_MS = 450;
    // While a button is held still: the first evMouseAuto after
    // REPEAT_DELAY_MS, then one every AUTO_DELAY_MS.
    static constexpr std::uint64_t REPEAT_DELAY_MS = 400;
    static constexpr std::uint64_t AUTO_DELAY_MS = 50;

    // Completes a decoded mouse event that happened at NowMs: Double on a
    // press, Buttons on a release and a move = the buttons down after it.
    // Events of other kinds pass untouched.
    void Track(TEvent& Event, std::uint64_t NowMs);

    // An evMouseAuto event when one is due at NowMs (at the last position,
    // with the held buttons); false when no button is down or it is early.
    bool Auto(std::uint64_t NowMs, TEvent& Event);

    // Milliseconds until the next evMouseAuto (0: due now), -1 when none
    // will come: the longest a wait for input may sleep.
    int MsUntilAuto(std::uint64_t NowMs) const;

    Byte Buttons() const { return Down; }

    // Forgets all state (after a suspend: the buttons may have changed).
    void Reset() { *this = TMouseTracker(); }

private:
    Byte Down = 0;
    TPoint Where;
    std::uint64_t NextAuto = 0;
    bool HaveLastPress = false;
    std::uint64_t LastPressMs = 0;
    TPoint LastPressAt;
    Byte LastPressButton = 0;
};
