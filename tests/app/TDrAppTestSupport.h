#pragma once
// The full-screen application on the memory screen for the tests: TDrApp
// with a guard that closes any modal view once the queued input is used up
// (a test with too few keys fails instead of hanging), hooks to look at the
// screen while a box waits and while a step runs, the commands that reached
// it, and a swap room the test can set.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DrInit.h"
#include "app/TDrApp.h"
#include "sector/DiskSources.h"
#include "tv/platform/TMemoryScreen.h"

class TTestDrApp : public TDrApp {
public:
    std::function<void()> OnIdle;
    std::function<void()> OnUpdate;
    int Starved = 0;
    // Every command event that reached HandleEvent, in order.
    std::vector<Word> Commands;
    // Replaces the measured swap room while set.
    std::optional<Longint> FakeSwapRoom;

    void Idle() override {
        TDrApp::Idle();
        if (OnIdle)
            OnIdle();
        if (ScreenBackend->EndOfInput()) {
            ++Starved;
            if (TView* top = TopView())
                top->EndModal(top == this ? cmQuit : cmCancel);
        }
    }
    void Update() override {
        TDrApp::Update();
        if (OnUpdate)
            OnUpdate();
    }
    void HandleEvent(TEvent& Event) override {
        if (Event.What == evCommand)
            Commands.push_back(Event.Message.Command);
        TDrApp::HandleEvent(Event);
    }
    Longint Swap_Room(Word SwapType) override {
        return FakeSwapRoom ? *FakeSwapRoom : TDrApp::Swap_Room(SwapType);
    }
    bool Received(Word Command) const {
        for (Word c : Commands)
            if (c == Command)
                return true;
        return false;
    }
};

class TDrAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenBackend = &Screen;
        Init_Colors();
    }
    void TearDown() override {
        App.reset();
        ScreenBackend = nullptr;
        Clear_Disk_Sources();
    }
    // The application over the disk images Paths, one disk each (none: no
    // disk).
    void Start(const std::vector<std::string>& Paths) {
        // Input a run before left unused (a table's earlier case) goes.
        TEvent left;
        while (Screen.Pending() > 0)
            Screen.GetEvent(left, 0);
        Clear_Disk_Sources();
        // A program before this one goes first: it takes its desktop along.
        App.reset();
        for (const std::string& p : Paths)
            Add_Disk_Source(p);
        App = std::make_unique<TTestDrApp>();
    }
    void Start(const std::string& Path) {
        Start(Path.empty() ? std::vector<std::string>{} : std::vector<std::string>{Path});
    }
    std::string Snapshot() const { return Screen.Snapshot(); }
    bool Shows(const std::string& Text) const { return Snapshot().find(Text) != std::string::npos; }
    // Text with line ends and runs of spaces as single spaces.
    static std::string Flat(const std::string& Text) {
        std::string flat;
        for (char ch : Text) {
            char c = ch == '\n' ? ' ' : ch;
            if (c != ' ' || (!flat.empty() && flat.back() != ' '))
                flat += c;
        }
        return flat;
    }
    // The inside of the modal view on top as one line (a message box's text
    // however it is wrapped); empty while the application itself is on top.
    std::string Top_Text() const {
        TView* top = App->TopView();
        if (top == App.get() || top == nullptr)
            return "";
        int x = top->Origin.X, y = top->Origin.Y;
        for (TView* p = top->Owner; p != nullptr; p = p->Owner) {
            x += p->Origin.X;
            y += p->Origin.Y;
        }
        return Flat(Screen.TextUtf8(x + 1, y + 1, top->Size.X - 2, top->Size.Y - 2));
    }

    TMemoryScreen Screen{80, 25};
    std::unique_ptr<TTestDrApp> App;
};
