#pragma once
// The views on the memory screen: a test application over a TMemoryScreen,
// with a guard that ends any modal loop once the queued input has run out,
// so that a test with too few keys fails instead of hanging.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tv/platform/TMemoryScreen.h"
#include "tv/views/TApplication.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TGroup.h"

class TTestApp : public TApplication {
public:
    using TApplication::TApplication;

    // Commands that reached the application and nobody took.
    std::vector<Word> Commands;
    // How often the input ran out inside a modal loop.
    int Starved = 0;

    // Runs at each idle pass before the guard, e.g. to look at the screen
    // while a modal view waits for input.
    std::function<void()> OnIdle;

    void Idle() override {
        TApplication::Idle();
        if (OnIdle)
            OnIdle();
        if (ScreenBackend && ScreenBackend->EndOfInput()) {
            ++Starved;
            if (TView* top = TopView())
                top->EndModal(top == this ? cmQuit : cmCancel);
        }
    }
    void HandleEvent(TEvent& Event) override {
        TApplication::HandleEvent(Event);
        if (Event.What == evCommand) {
            Commands.push_back(Event.Message.Command);
            ClearEvent(Event);
        }
    }
    // Runs the event loop until the queued input is used up.
    void RunQueued() { Run(); }
};

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCommandSet all = TCommandSet::All();
        for (Word c : {cmZoom, cmClose, cmResize, cmNext, cmPrev})
            all.DisableCmd(c);
        TView::SetCommands(all);
        TView::CommandSetChanged = false;
        ScreenBackend = &Screen;
        MakeApp();
    }
    void TearDown() override {
        App.reset();
        ScreenBackend = nullptr;
    }
    virtual void MakeApp() { App = std::make_unique<TTestApp>(); }

    // Row Y of the screen as UTF-8 (box characters as their glyphs).
    std::string Row(int Y, int X = 0, int W = -1) const { return Screen.RowUtf8(Y, X, W); }

    TMemoryScreen Screen{80, 25};
    std::unique_ptr<TTestApp> App;
};
