#pragma once
// A pull-down menu: a framed box of items with a shadow, run modally by the
// menu bar (or by a parent box for a nested submenu) while it is open.

#include "tv/views/TMenuView.h"

// How a box was left.
enum class TMenuExit {
    Command, // an item was chosen: Result
    Escape,  // Esc or Left in a nested box: back to the parent
    Left,    // Left: the bar's previous menu
    Right,   // Right: the bar's next menu
    AltKey,  // Alt+letter of a bar item: ExitKey
    Mouse,   // a click outside the box: ExitEvent for the parent
    Leave,   // close every menu (a command came in, or F10)
};

class TMenuBox : public TMenuView {
public:
    // A box for AMenu placed at Limit.A and kept inside Limit (owner
    // coordinates of the view it will run in).
    TMenuBox(const TRect& Limit, TMenu* AMenu, TMenuView* AParentMenu);

    void Draw() override;
    TRect GetItemRect(const TMenuItem* Item) const override;
    // The box's loop: returns the chosen command (Exit says how it ended).
    Word Execute() override;

    TMenuExit Exit = TMenuExit::Leave;
    Word ExitKey = 0;
    TEvent ExitEvent;

    // The bounds a box for AMenu takes at Limit.A inside Limit.
    static TRect BoxBounds(const TRect& Limit, const TMenu* AMenu);

private:
    // Opens Current's submenu to the right; true when the run ended this
    // box too (Exit and the result are set then).
    bool OpenSub(Word& Result);
    TMenuView* TopMenu();
};
