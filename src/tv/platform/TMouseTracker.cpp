#include "tv/platform/TMouseTracker.h"

void TMouseTracker::Track(TEvent& Event, std::uint64_t NowMs) {
    switch (Event.What) {
    case evMouseDown: {
        const Byte button = Event.Mouse.Buttons;
        const bool isDouble = HaveLastPress && button == LastPressButton &&
                              Event.Mouse.Where == LastPressAt &&
                              NowMs - LastPressMs <= DOUBLE_CLICK_MS;
        Event.Mouse.Double = isDouble;
        // A third press starts a new pair rather than making another double.
        HaveLastPress = !isDouble;
        LastPressMs = NowMs;
        LastPressAt = Event.Mouse.Where;
        LastPressButton = button;
        Down |= button;
        Event.Mouse.Buttons = Down;
        Where = Event.Mouse.Where;
        NextAuto = NowMs + REPEAT_DELAY_MS;
        break;
    }
    case evMouseUp:
        // A report that does not name the button releases all of them.
        if (Event.Mouse.Buttons == 0)
            Down = 0;
        else
            Down &= static_cast<Byte>(~Event.Mouse.Buttons);
        Event.Mouse.Buttons = Down;
        Where = Event.Mouse.Where;
        break;
    case evMouseMove:
        // A drag names the button held; a press we missed shows here.
        Down |= Event.Mouse.Buttons;
        Event.Mouse.Buttons = Down;
        Where = Event.Mouse.Where;
        break;
    default:
        break;
    }
}

bool TMouseTracker::Auto(std::uint64_t NowMs, TEvent& Event) {
    if (Down == 0 || NowMs < NextAuto)
        return false;
    Event = TEvent{};
    Event.What = evMouseAuto;
    Event.Mouse.Buttons = Down;
    Event.Mouse.Where = Where;
    // From now, not from the due time: after a long stall the repeats do
    // not come in a burst.
    NextAuto = NowMs + AUTO_DELAY_MS;
    return true;
}

int TMouseTracker::MsUntilAuto(std::uint64_t NowMs) const {
    if (Down == 0)
        return -1;
    return NowMs >= NextAuto ? 0 : static_cast<int>(NextAuto - NowMs);
}
