#pragma once
// The full-screen application base: the platform application with the clock
// and heap gadgets, and the one channel every part of the program reports
// through (the engine's application interface): the log, the action-window
// lines, the questions and the cancel poll. The concrete application derives
// from it and adds the recovery options.
//
// While a recovery step runs the event loop does not: the screen stays
// alive through Notify (which calls Update) and Canceled.

#include <cstdint>
#include <functional>
#include <string>

#include "app/TNotificationLog.h"

#include "shared/TAppInterface.h"
#include "tv/views/TApplication.h"

class TClockView;
class THeapView;

class TAnwendung : public TApplication, public TAppInterface {
public:
    // The platform application, the clock at the right end of the menu line
    // and the heap gadget at the right end of the status line; becomes
    // Anwendung. The log is off.
    TAnwendung(TStatusLineFactory AStatusLine, TMenuBarFactory AMenuBar, TDesktopFactory ADesktop);
    // Closes the log; Anwendung is cleared.
    ~TAnwendung() override;

    // (Re)opens the log: Name trimmed, never cut (not
    // upper-cased: Linux names are case-sensitive). An empty name turns the
    // log off; a name that cannot be created shows "Can't open log file '...'"
    // and leaves it off. A new log starts empty with the two head lines.
    virtual void SetupNotificationLog(const std::string& Name);
    // The name of the open log; empty while it is off.
    const std::string& LogFileName() const { return Log.Name(); }

    // Refreshes the gadgets and brings the terminal up to date (at most about
    // 50 times a second).
    void Update() override;
    // Broadcasts cmActionWindowUpdate with &Msg, appends Msg + CR LF to the
    // log (flushed; an error turns the log off silently), then Update; a
    // routine line only reaches the screen at the routine rate.
    void Notify(const std::string& Msg) override;
    // Broadcasts cmActionWindowNewTitle with &s; nothing is logged.
    void Notify_Title(const std::string& s) override;
    // Asks Msg in a message box with Opt, then logs Msg; the closing command.
    Word Confirm(const std::string& Msg, Word Opt) override;
    // Looks at the keyboard without the event queue (at most SCREEN_RATE
    // times a second; between looks false): a waiting key is taken; Esc
    // asks "Cancel Action?" until Yes or No is chosen. True on Yes.
    bool Canceled() override;

    Word Message_Box(const std::string& Text, Word Flags) override;
    Word Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                             const std::string& More, Integer MoreLines, std::string& S,
                             Byte Limit) override;
    void No_Fat_Warning() override;
    // Message to this application at once; a progress figure
    // (cmChangeRecoveryProgress) other than -1 at the routine rate.
    void* Broadcast(Word Command, void* InfoPtr) override;
    // A command queued for the event loop.
    void Post_Command(Word Command, void* InfoPtr) override;

    // The platform's idle work, Update, and cmTile / cmCascade enabled while
    // the desktop holds a visible tileable view.
    void Idle() override;

    // The screen follows Notify at most SCREEN_RATE times a second: every
    // line goes to the log; other lines join the action window at once and
    // are drawn at that rate; of the routine lines ("Read sector ", "Read
    // cluster ", "Checking sector ") and of the progress figures only the
    // latest reaches it, shown before the next other line, a box, or when
    // the event loop runs again. The keyboard is looked at for Esc as often.
    static constexpr int SCREEN_RATE = 50;
    // Shows the routine line and the progress figure held back, if any,
    // and draws the lines the action window got since it last drew.
    void Flush_Routine();
    // The clock the rates are kept by, in milliseconds; tests set their own.
    std::function<std::int64_t()> Now_Ms;

    TClockView* Clock = nullptr; // owned by the application group
    THeapView* Heap = nullptr;   // owned by the application group

private:
    // True when a routine update may reach the screen now (and notes it).
    bool Screen_Due(std::int64_t& Last);
    TAppInterface* Previous;
    TNotificationLog Log;
    std::string HeldLine;       // the latest routine line not yet shown
    bool LineHeld = false;
    Longint HeldProgress = 0;   // the latest progress figure not yet shown
    bool ProgressHeld = false;
    std::int64_t LineShown = -1'000'000;     // ms of the last routine line shown
    std::int64_t ProgressShown = -1'000'000; // ms of the last progress figure shown
    std::int64_t KeysLooked = -1'000'000;    // ms of the last look at the keyboard
};
