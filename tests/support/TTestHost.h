#pragma once
// A recording application host for tests: keeps every line, box and
// broadcast, answers boxes from a queue, and installs itself as Anwendung
// for its lifetime.

#include <deque>
#include <string>
#include <vector>

#include "shared/DrDef.h"
#include "shared/TFieldOptionsApp.h"

class TTestHost : public TFieldOptionsApp {
public:
    struct RBox {
        std::string Text;
        Word Flags;
    };
    struct RBroadcast {
        Word Command;
        void* InfoPtr;
    };
    struct RInputBox {
        std::string Title, Label, More;
        Integer MoreLines;
        std::string Offered;  // S as it came in
        Byte Limit;
    };
    struct RInputAnswer {
        Word Command;  // cmOK or cmCancel
        std::string Text;  // the entry with cmOK
    };

    TTestHost();
    ~TTestHost() override;

    std::vector<std::string> Lines;      // every Notify, in order
    std::vector<std::string> Titles;     // every Notify_Title
    std::vector<RBox> Boxes;             // every message box and Confirm
    std::vector<RBroadcast> Broadcasts;  // broadcasts and posted commands
    std::deque<Word> Answers;            // answers for boxes; cmCancel when empty
    std::vector<RInputBox> InputBoxes;   // every input box
    std::deque<RInputAnswer> InputAnswers;  // answers for input boxes; cmCancel when empty
    int NoFatWarnings = 0;               // No_Fat_Warning calls
    int Updates = 0;
    int CancelAfter = -1;                // Canceled() turns true after this many polls
    bool KeepsLines = true;              // what Keeps_Lines answers

    void Update() override { ++Updates; }
    void Notify(const std::string& Msg) override;
    void Notify_Title(const std::string& s) override { Titles.push_back(s); }
    bool Keeps_Lines() const override { return KeepsLines; }
    Word Confirm(const std::string& Msg, Word Opt) override;
    bool Canceled() override;
    Word Message_Box(const std::string& Text, Word Flags) override;
    Word Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                             const std::string& More, Integer MoreLines, std::string& S,
                             Byte Limit) override;
    // Counts the call and logs the warning's lines, as the dialog does.
    void No_Fat_Warning() override;
    void* Broadcast(Word Command, void* InfoPtr) override;
    void Post_Command(Word Command, void* InfoPtr) override;

    // True when some line equals Line exactly.
    bool Logged(const std::string& Line) const;

private:
    TAppInterface* Previous;
    int Polls = 0;
};
