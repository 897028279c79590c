#pragma once
// The menu bar on the first line. F10 (cmMenu) highlights its first menu,
// Alt+letter or a click opens a menu; inside, arrows, Enter, Esc and the
// hot letters work. The items' key codes work while the menus are closed,
// for commands that are enabled.

#include "tv/views/TMenuView.h"

class TMenuBox;

class TMenuBar : public TMenuView {
public:
    // A bar over Bounds (one line) that owns AMenu.
    TMenuBar(const TRect& Bounds, TMenu* AMenu);
    ~TMenuBar() override;

    void Draw() override;
    TRect GetItemRect(const TMenuItem* Item) const override;
    void HandleEvent(TEvent& Event) override;
    // The menu loop with Current highlighted (opened when OpenNow): returns
    // the chosen command, 0 when the menus were left without a choice.
    Word Execute() override;

    // True while the loop runs with the menu of Current dropped down.
    bool OpenNow = false;

private:
    // Runs the loop from Item (opened when Open) and queues the command.
    void DoSelect(TMenuItem* Item, bool Open);
};
