#pragma once
// What the menu bar and the pull-down boxes share: the menu they show, the
// highlighted item, hot-key search and the menu palette.

#include "tv/views/TMenu.h"
#include "tv/views/TView.h"

class TMenuView : public TView {
public:
    // A view over Bounds showing AMenu (observed; the bar owns its tree).
    TMenuView(const TRect& Bounds, TMenu* AMenu, TMenuView* AParentMenu);

    // The item whose "~x~" letter is Ch (either case), nullptr when none.
    TMenuItem* FindItem(char Ch) const;
    // The item in this menu or any submenu bound to KeyCode, nullptr when
    // none.
    TMenuItem* HotKey(Word KeyCode) const;
    // Where Item is drawn, in this view's coordinates.
    virtual TRect GetItemRect(const TMenuItem* Item) const = 0;
    // The item under the view point P, nullptr when none.
    TMenuItem* ItemAt(TPoint P) const;
    // Marks each command item disabled or not by the command set, through
    // the submenus. True when any item changed.
    static bool UpdateMenu(TMenu* AMenu);
    // The help context of the highlighted item.
    Word GetHelpCtx() override;
    // Entries: normal, disabled, shortcut, selected, selected disabled,
    // selected shortcut (application palette 2..7).
    TPalette* GetPalette() override;

    // The item after (Forwards) or before Item that can be chosen (no line,
    // not disabled), wrapping round; Item itself or nullptr when none.
    TMenuItem* Step(TMenuItem* Item, bool Forwards) const;
    // The first item that can be chosen, nullptr when none.
    TMenuItem* FirstChoice() const;

    // Ends the menu loop this view runs (every open menu closes).
    void EndModal(Word Command) override;

    TMenu* Menu;
    TMenuView* ParentMenu;
    TMenuItem* Current = nullptr;
    // Set by EndModal while the menu loop runs; the loop then ends.
    Word EndState = 0;
};
