#include "TQuietHost.h"

#include <cstdio>

TQuietHost::TQuietHost() : Previous(Anwendung), Start(std::chrono::steady_clock::now()) {
    Anwendung = this;
}

TQuietHost::~TQuietHost() {
    Anwendung = Previous;
}

double TQuietHost::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void TQuietHost::Notify(const std::string& Msg) {
    ++Notifications;
    if (Echo)
        std::fprintf(stderr, "%s\n", Msg.c_str());
}

Word TQuietHost::Confirm(const std::string& Msg, Word Opt) {
    const Word answer = Message_Box(Msg, Opt);
    Notify(Msg);
    return answer;
}

bool TQuietHost::Canceled() {
    ++Polls;
    if (!BudgetUsedUp.empty())
        return true;
    if (NotifyBudget > 0 && Notifications > NotifyBudget)
        BudgetUsedUp = std::to_string(Notifications) + " notifications";
    // The clock only every so often: some loops poll once per sector.
    else if (WallBudgetSeconds > 0 && Polls % 64 == 0 && Seconds() > WallBudgetSeconds)
        BudgetUsedUp = std::to_string(Seconds()) + " s";
    return !BudgetUsedUp.empty();
}

Word TQuietHost::Message_Box(const std::string&, Word Flags) {
    if (Flags & mfOKButton)
        return cmOK;
    if (Flags & mfYesButton)
        return cmYes;
    return cmCancel;
}

void TQuietHost::No_Fat_Warning() {
    for (const char* line : NO_FAT_WARNING_LINES)
        Notify(line);
}
