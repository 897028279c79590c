#pragma once
// The application without a screen: the unattended command and the engine
// tests run the recovery through it. It keeps the log file, answers the
// questions of the engine from a script (else from the terminal, else with a
// default), and records the broadcasts the views would act on.

#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "shared/DrDef.h"
#include "app/TNotificationLog.h"
#include "shared/TFieldOptionsApp.h"

class TConsoleHost : public TFieldOptionsApp {
public:
    // Becomes Anwendung for its lifetime.
    TConsoleHost();
    ~TConsoleHost() override;

    // (Re)opens the log: Name trimmed, never cut (never
    // upper-cased: Linux names are case-sensitive). An empty name turns the
    // log off. A new log starts empty with the two head lines.
    void SetupNotificationLog(const std::string& Name);
    const std::string& LogFileName() const { return Log.Name(); }

    void Update() override {}
    // Its lines go only to the log and, echoed, to the terminal.
    bool Keeps_Lines() const override { return Log.Is_Open() || EchoLines; }
    void Notify(const std::string& Msg) override;
    void Notify_Title(const std::string& s) override;
    Word Confirm(const std::string& Msg, Word Opt) override;
    // True once after Ctrl-C (SIGINT) was pressed; logs as the dialog would.
    bool Canceled() override;


    // Shows the text on stderr and answers from Script, else (with
    // Interactive) from a line typed on the terminal, else the default: OK
    // where there is an OK button, else Yes, else Cancel.
    Word Message_Box(const std::string& Text, Word Flags) override;
    // Shows the box on Messages and answers OK with the next text of
    // InputScript (cut to Limit), else (with Interactive) a line typed on the
    // terminal (an empty line keeps S, the end of the input cancels), else
    // OK with S as offered.
    Word Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                             const std::string& More, Integer MoreLines, std::string& S,
                             Byte Limit) override;
    // Logs the warning's lines as the dialog does (and shows them on
    // Messages unless EchoLines shows them already).
    void No_Fat_Warning() override;
    void* Broadcast(Word Command, void* InfoPtr) override;
    void Post_Command(Word Command, void* InfoPtr) override;

    bool WasCanceled = false;  // Canceled() said true at least once
    std::deque<Word> Script;   // answers for the next boxes, in order
    std::deque<std::string> InputScript;  // entries for the next input boxes, in order
    bool Interactive = false;  // ask on the terminal when the script is empty
    bool EchoLines = false;    // every Notify also goes to stderr
    FILE* Messages = stderr;   // where boxes and echoed lines are shown
    // Called before anything is shown on Messages (a progress line ends there).
    std::function<void()> Before_Message;

    struct RBroadcast {
        Word Command;
        void* InfoPtr;
    };
    std::vector<RBroadcast> Broadcasts;       // everything broadcast or posted
    std::function<void(Word, void*)> OnBroadcast;  // optional watcher (progress display)

    // Writes Text on Messages, line by line, printable characters only.
    void Show(const std::string& Text);

    // Makes Ctrl-C a cancel request instead of the end of the program.
    static void Catch_Interrupt();

private:
    TAppInterface* Previous;
    TNotificationLog Log;
};
