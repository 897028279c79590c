#pragma once
// The full-screen application base: the platform application with the clock
// and heap gadgets, and the one channel every part of the program reports
// through (the engine's application interface): the log, the action-window
// lines, the questions and the cancel poll. The concrete application derives
// from it and adds the recovery options.
//
// While a recovery step runs the event loop does not: the screen stays
// alive through Notify (which calls Update) and Canceled.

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

    // (Re)opens the log: Name cut to 79 characters and trimmed (not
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
    // log (flushed; an error turns the log off silently), then Update.
    void Notify(const std::string& Msg) override;
    // Broadcasts cmActionWindowNewTitle with &s; nothing is logged.
    void Notify_Title(const std::string& s) override;
    // Asks Msg in a message box with Opt, then logs Msg; the closing command.
    Word Confirm(const std::string& Msg, Word Opt) override;
    // Looks at the keyboard without the event queue: a waiting key is taken;
    // Esc asks "Cancel Action?" until Yes or No is chosen. True on Yes.
    bool Canceled() override;

    Word Message_Box(const std::string& Text, Word Flags) override;
    Word Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                             const std::string& More, Integer MoreLines, std::string& S,
                             Byte Limit) override;
    void No_Fat_Warning() override;
    // Message to this application at once.
    void* Broadcast(Word Command, void* InfoPtr) override;
    // A command queued for the event loop.
    void Post_Command(Word Command, void* InfoPtr) override;

    // The platform's idle work, Update, and cmTile / cmCascade enabled while
    // the desktop holds a visible tileable view.
    void Idle() override;

    TClockView* Clock = nullptr; // owned by the application group
    THeapView* Heap = nullptr;   // owned by the application group

private:
    TAppInterface* Previous;
    TNotificationLog Log;
};
