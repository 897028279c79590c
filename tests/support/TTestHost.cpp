#include "support/TTestHost.h"

#include <algorithm>

TTestHost::TTestHost() : Previous(Anwendung) { Anwendung = this; }

TTestHost::~TTestHost() { Anwendung = Previous; }

void TTestHost::Notify(const std::string& Msg) {
    Lines.push_back(Msg);
    Update();
}

Word TTestHost::Message_Box(const std::string& Text, Word Flags) {
    Boxes.push_back({Text, Flags});
    if (Answers.empty())
        return cmCancel;
    Word a = Answers.front();
    Answers.pop_front();
    return a;
}

Word TTestHost::Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                                    const std::string& More, Integer MoreLines, std::string& S,
                                    Byte Limit) {
    InputBoxes.push_back({Title, ALabel, More, MoreLines, S, Limit});
    if (InputAnswers.empty())
        return cmCancel;
    RInputAnswer a = InputAnswers.front();
    InputAnswers.pop_front();
    if (a.Command != cmCancel)
        S = a.Text.substr(0, Limit);
    return a.Command;
}

void TTestHost::No_Fat_Warning() {
    ++NoFatWarnings;
    for (const char* line : NO_FAT_WARNING_LINES)
        Notify(line);
}

Word TTestHost::Confirm(const std::string& Msg, Word Opt) {
    Word a = Message_Box(Msg, Opt);
    Notify(Msg);
    return a;
}

bool TTestHost::Canceled() { return CancelAfter >= 0 && ++Polls > CancelAfter; }

void* TTestHost::Broadcast(Word Command, void* InfoPtr) {
    Broadcasts.push_back({Command, InfoPtr});
    return nullptr;
}

void TTestHost::Post_Command(Word Command, void* InfoPtr) { Broadcasts.push_back({Command, InfoPtr}); }

bool TTestHost::Logged(const std::string& Line) const {
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}
