#pragma once
// A recording application host for tests: keeps every line, box and
// broadcast, answers boxes from a queue, and installs itself as Anwendung
// for its lifetime.

#include <deque>
#include <string>
#include <vector>

#include "shared/DrDef.h"
#include "shared/TAppInterface.h"

class TTestHost : public TAppInterface {
public:
    struct RBox {
        std::string Text;
        Word Flags;
    };
    struct RBroadcast {
        Word Command;
        void* InfoPtr;
    };

    TTestHost();
    ~TTestHost() override;

    std::vector<std::string> Lines;      // every Notify, in order
    std::vector<std::string> Titles;     // every Notify_Title
    std::vector<RBox> Boxes;             // every message box and Confirm
    std::vector<RBroadcast> Broadcasts;  // broadcasts and posted commands
    std::deque<Word> Answers;            // answers for boxes; cmCancel when empty
    int Updates = 0;
    int CancelAfter = -1;                // Canceled() turns true after this many polls

    std::string HvzExclude = "FILE*.CHK;DIR*.CHK;*._DD;PCT*.FIX;DIR0????.*";
    Word RecOptions = opLfnSupport | opAutoIdentify;
    Longint IdentificationStart = 0;
    Integer BadFileEntryAcceptance = 50;
    Word ClusterSize = 0;

    void Update() override { ++Updates; }
    void Notify(const std::string& Msg) override;
    void Notify_Title(const std::string& s) override { Titles.push_back(s); }
    Word Confirm(const std::string& Msg, Word Opt) override;
    bool Canceled() override;
    std::string Get_Hvz_Exclude() override { return HvzExclude; }
    bool Get_Rec_Options(Word Option) override { return (RecOptions & Option) != 0; }
    Longint Get_Identification_Start() override { return IdentificationStart; }
    Integer Get_Bad_File_Entry_Acceptance() override { return BadFileEntryAcceptance; }
    Word Get_Cluster_Size() override { return ClusterSize; }
    Word Message_Box(const std::string& Text, Word Flags) override;
    void* Broadcast(Word Command, void* InfoPtr) override;
    void Post_Command(Word Command, void* InfoPtr) override;

    // True when some line equals Line exactly.
    bool Logged(const std::string& Line) const;

private:
    TAppInterface* Previous;
    int Polls = 0;
};
