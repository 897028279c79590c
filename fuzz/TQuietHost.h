#pragma once
// The application of the pipeline fuzz target: nothing is shown or logged
// (unless Echo), every question gets the answer the unattended command's
// console host gives without a terminal, and a work budget ends a run that
// goes on too long: once Notify has been called NotifyBudget times or
// WallBudgetSeconds have passed, Canceled() says true, as a user would stop
// it. Becomes Anwendung for its lifetime.

#include <chrono>
#include <cstdint>
#include <string>

#include "shared/TFieldOptionsApp.h"

class TQuietHost : public TFieldOptionsApp {
public:
    TQuietHost();
    ~TQuietHost() override;

    void Update() override {}
    void Notify(const std::string& Msg) override;
    void Notify_Title(const std::string&) override {}
    Word Confirm(const std::string& Msg, Word Opt) override;
    // True once the budget is used up (and from then on).
    bool Canceled() override;
    // OK where there is an OK button, else Yes, else Cancel.
    Word Message_Box(const std::string& Text, Word Flags) override;
    // OK with S as offered.
    Word Input_Box_With_More(const std::string&, const std::string&, const std::string&, Integer,
                             std::string&, Byte) override {
        return cmOK;
    }
    void No_Fat_Warning() override;
    void* Broadcast(Word, void*) override { return nullptr; }
    void Post_Command(Word, void*) override {}

    std::int64_t NotifyBudget = 0; // 0: no limit
    double WallBudgetSeconds = 0;  // 0: no limit
    bool Echo = false;             // every line to stderr

    std::int64_t Notifications = 0;
    std::int64_t Polls = 0;
    // Why the budget ended the run ("" while it did not).
    std::string BudgetUsedUp;

    double Seconds() const;

private:
    TAppInterface* Previous;
    std::chrono::steady_clock::time_point Start;
};
