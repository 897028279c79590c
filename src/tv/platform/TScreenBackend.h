#pragma once
// The one door between the views and the outside world. A back end owns
// the screen buffer the views draw into, brings the display up to date from
// it, and hands out input events. Two exist: the terminal (TTerminalScreen)
// and memory (TMemoryScreen, for tests). The views reach the active one
// through ScreenBackend and never include anything of the terminal.
//
// Life of a frame: views write into Screen() at any time; Present(false)
// during long work shows the changes at most about 50 times a second;
// GetEvent presents unconditionally before it waits, so what the user sees
// is always current when the program waits for them.

#include <cstdint>
#include <string>
#include <vector>

#include "tv/platform/TClock.h"
#include "tv/platform/TEvent.h"
#include "tv/platform/TScreen.h"
#include "tv/platform/TShellRunner.h"

// Which application palette suits the display, in the order of the classic
// palette numbers (apColor 0, apBlackWhite 1, apMonochrome 2).
enum class TPaletteKind : int { Color = 0, BlackWhite = 1, Monochrome = 2 };

// Presents at most once per interval: the 50-per-second limit.
class TRefreshLimiter {
public:
    static constexpr std::uint64_t DEFAULT_INTERVAL_MS = 20;
    explicit TRefreshLimiter(std::uint64_t IntervalMs = DEFAULT_INTERVAL_MS)
        : Interval(IntervalMs) {}
    // True when a present at NowMs keeps to the limit (always the first).
    bool Due(std::uint64_t NowMs) const { return !Started || NowMs - Last >= Interval; }
    // Records a present made at NowMs.
    void Presented(std::uint64_t NowMs) {
        Last = NowMs;
        Started = true;
    }

private:
    std::uint64_t Interval;
    std::uint64_t Last = 0;
    bool Started = false;
};

class TScreenBackend {
public:
    // The clock and the runner must outlive the back end (see SetClock).
    TScreenBackend(TClock& Clk, TShellRunner& Runner, int Cols, int Rows);
    virtual ~TScreenBackend() = default;
    TScreenBackend(const TScreenBackend&) = delete;
    TScreenBackend& operator=(const TScreenBackend&) = delete;

    // The buffer the views draw into. Its size is the terminal's (never
    // below MIN_SCREEN_COLS x MIN_SCREEN_ROWS on the terminal); it changes
    // only inside GetEvent, which then returns an evResize event.
    TScreen& Screen() { return Buffer; }
    const TScreen& Screen() const { return Buffer; }

    // The time source of this back end: the refresh limit uses it, and so
    // should the clock gadget and any "wait a moment" of the views.
    TClock& Clock() { return *Clk; }
    // Replaces the clock; Clk must outlive the back end.
    void SetClock(TClock& NewClock) { Clk = &NewClock; }
    // Replaces the shell runner; Runner must outlive the back end.
    void SetShellRunner(TShellRunner& NewRunner) { Runner = &NewRunner; }

    // The palette the application should choose for this display.
    virtual TPaletteKind PaletteKind() const = 0;

    // Brings the display up to date with the buffer: only the changed
    // cells and the cursor. Force = false keeps to the refresh limit (and
    // does nothing when the last present was under 20 ms ago); Force = true
    // presents now. Cheap when nothing changed.
    void Present(bool Force = false);

    // Waits at most TimeoutMs milliseconds (0: just look) for the next
    // event and takes it: a key (evKeyDown), a mouse event (evMouseDown,
    // evMouseUp, evMouseMove, evMouseAuto, evMouseWheel; screen
    // coordinates), evResize, or whatever a test queued. Presents first.
    // True with an event in Event; false with Event.What = evNothing when
    // none came in time. Sleeps while waiting; never spins.
    virtual bool GetEvent(TEvent& Event, int TimeoutMs) = 0;

    // Whether a key is waiting, without waiting and without taking it
    // (Canceled's look during long work). Presents when due.
    virtual bool KeyPressed() = 0;

    // Takes the first waiting key, without waiting; other waiting events
    // keep their places. False (Event.What = evNothing) when no key waits.
    virtual bool ReadKey(TEvent& Event) = 0;

    // True when no input will ever come again (the memory back end with an
    // empty queue), so a test can run the program until it idles. The
    // terminal never ends its input.
    virtual bool EndOfInput() const { return false; }

    // Leaves the full screen (the terminal shows the normal screen and the
    // shell's output), or comes back to it redrawing everything. Nested
    // calls are not counted: Resume after Suspend, once each.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    // The "Dos Shell" command: Suspend, run Argv through the shell runner,
    // Resume. Returns the runner's result (exit status, -1: not started).
    // A size change meanwhile arrives as evResize from the next GetEvent.
    int Shell(const std::vector<std::string>& Argv);

protected:
    // Writes the buffer's changes to the display and clears the dirty marks.
    virtual void DoPresent() = 0;

    TScreen Buffer;

private:
    TClock* Clk;
    TShellRunner* Runner;
    TRefreshLimiter Limiter;
};

// The active back end, set by whoever starts the program or the test, and
// cleared (nullptr) before that back end goes away. The views use only this.
extern TScreenBackend* ScreenBackend;
