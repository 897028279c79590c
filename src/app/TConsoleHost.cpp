/*
 * Carries the engine's reports and questions when there is no screen to draw on. Notify is the
 * hub: a line goes to the broadcast watcher, then to the log, then to Show if echoed, and Confirm,
 * Canceled and No_Fat_Warning report through it. Both box methods show their text first, then take
 * the answer from a script queue, the terminal or a default, in that order. Ctrl-C arrives only as
 * a flag that Canceled polls, and only once Catch_Interrupt has run.
 */
#include "app/TConsoleHost.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "util/Dates.h"
#include "util/Strings.h"

namespace {
// A signal handler may not log or use stdio, so it only sets this flag; the work waits for
// Canceled.
volatile std::sig_atomic_t InterruptPending = 0;
void On_Interrupt(int) { InterruptPending = 1; }

} // namespace

// The former Anwendung comes back in the destructor, so nested hosts must end in reverse order of
// their making.
TConsoleHost::TConsoleHost() : Previous(Anwendung) { Anwendung = this; }

TConsoleHost::~TConsoleHost() { Anwendung = Previous; }

void TConsoleHost::Catch_Interrupt() {
    struct sigaction sa;
    // Zeroed flags leave out SA_RESTART: Ctrl-C at a prompt breaks off the read, and the box
    // answers cmCancel.
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = On_Interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

void TConsoleHost::SetupNotificationLog(const std::string& Name) {
    std::string name;
    switch (Log.Open(Name, name)) {
    case TNotificationLog::EOpen::Off:
        return;
    case TNotificationLog::EOpen::Failed:
        Message_Box("Can't open log file '" + name + "': " + Log.Open_Error(),
                    mfWarning | mfCancelButton);
        return;
    case TNotificationLog::EOpen::Opened:
        break;
    }
    Notify("LOG STARTED AT " + Get_System_Date() + ", " + Get_System_Time());
    Notify(std::string("Version: ") + Version);
}

void TConsoleHost::Notify(const std::string& Msg) {
    Broadcast(cmActionWindowUpdate, const_cast<std::string*>(&Msg));
    Log.Write(Msg);
    if (EchoLines && Messages != nullptr)
        Show(Msg);
    Update();
}

void TConsoleHost::Notify_Title(const std::string& s) {
    Broadcast(cmActionWindowNewTitle, const_cast<std::string*>(&s));
}

Word TConsoleHost::Confirm(const std::string& Msg, Word Opt) {
    Word answer = Message_Box(Msg, Opt);
    Notify(Msg);
    return answer;
}

void TConsoleHost::Show(const std::string& Text) {
    if (Messages == nullptr)
        return;
    if (Before_Message)
        Before_Message();
    // Line by line: a box's lines are the host's, their parts may be the disk's.
    std::size_t from = 0;
    // "a\nb" prints "a", moves from to 2, then finds no newline and prints the rest. An empty Text
    // still prints one empty line.
    for (;;) {
        const std::size_t nl = Text.find('\n', from);
        std::fprintf(Messages, "%s\n", Terminal_Text(Text.substr(from, nl - from)).c_str());
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }
}

bool TConsoleHost::Canceled() {
    if (InterruptPending == 0)
        return false;
    // Cleared before Notify, so a Ctrl-C pressed during the logging counts as a new request.
    InterruptPending = 0;
    WasCanceled = true;
    Notify("Action canceled");
    return true;
}

Word TConsoleHost::Message_Box(const std::string& Text, Word Flags) {
    if (Messages != nullptr)
        Show(Text);
    // The answer is not checked against Flags, and every box takes one, including those of Confirm
    // and a failed log opening.
    if (!Script.empty()) {
        Word a = Script.front();
        Script.pop_front();
        return a;
    }
    if (Interactive && isatty(STDIN_FILENO)) {
        std::string choices;
        if (Flags & mfYesButton)
            choices += " [y]es";
        if (Flags & mfNoButton)
            choices += " [n]o";
        if (Flags & mfOKButton)
            choices += " [o]k";
        if (Flags & mfCancelButton)
            choices += " [c]ancel";
        for (;;) {
            std::fprintf(stderr, "%s? ", choices.c_str());
            char line[64];
            if (std::fgets(line, sizeof(line), stdin) == nullptr)
                return cmCancel;
            // Folds to lower case: 'Y' (0x59) becomes 'y' (0x79). A bare Enter matches no button
            // and asks again.
            char c = line[0] | 0x20;
            if (c == 'y' && (Flags & mfYesButton))
                return cmYes;
            if (c == 'n' && (Flags & mfNoButton))
                return cmNo;
            if (c == 'o' && (Flags & mfOKButton))
                return cmOK;
            if (c == 'c' && (Flags & mfCancelButton))
                return cmCancel;
        }
    }
    // With nobody to ask, a Yes/No/Cancel box yields cmYes, and a box with Cancel alone yields
    // cmCancel.
    if (Flags & mfOKButton)
        return cmOK;
    if (Flags & mfYesButton)
        return cmYes;
    return cmCancel;
}

Word TConsoleHost::Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                                       const std::string& More, Integer, std::string& S,
                                       Byte Limit) {
    Show(Title + "\n" + More + "\n" + ALabel + S);
    if (!InputScript.empty()) {
        S = InputScript.front().substr(0, Limit);
        InputScript.pop_front();
        return cmOK;
    }
    if (Interactive && isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "%s[%s]? ", ALabel.c_str(), S.c_str());
        char line[256];
        if (std::fgets(line, sizeof(line), stdin) == nullptr)
            return cmCancel;
        std::string typed(line);
        while (!typed.empty() && (typed.back() == '\n' || typed.back() == '\r'))
            typed.pop_back();
        if (!typed.empty())
            S = typed.substr(0, Limit);
        return cmOK;
    }
    return cmOK;
}

void TConsoleHost::No_Fat_Warning() {
    for (const char* line : NO_FAT_WARNING_LINES) {
        Notify(line);
        if (!EchoLines && Messages != nullptr)
            Show(line);
    }
}

void* TConsoleHost::Broadcast(Word Command, void* InfoPtr) {
    // Log lines reach the watcher but are not recorded, so Broadcasts does not grow with each
    // Notify.
    if (Command != cmActionWindowUpdate)
        Broadcasts.push_back({Command, InfoPtr});
    if (OnBroadcast)
        OnBroadcast(Command, InfoPtr);
    return nullptr;
}

// No event loop runs here: a posted command is only recorded, and OnBroadcast is not called.
void TConsoleHost::Post_Command(Word Command, void* InfoPtr) { Broadcasts.push_back({Command, InfoPtr}); }
