#pragma once
// The data of menus: items (commands, submenus, separators) chained into
// menus, built with NewMenu, NewItem, NewSubMenu and NewLine:
//
//   NewMenu(NewSubMenu("~F~ile", hcNoContext, NewMenu(
//               NewItem("~O~pen", "F3", kbF3, cmOpen, hcNoContext,
//               NewLine(
//               NewItem("E~x~it", "Alt-X", kbAltX, cmQuit, hcNoContext, nullptr)))),
//           nullptr))
//
// Ownership: a menu owns its items, an item owns its submenu.

#include <string>
#include <string_view>

#include "shared/Types.h"

struct TMenu;

struct TMenuItem {
    TMenuItem() = default;
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;
    ~TMenuItem();

    TMenuItem* Next = nullptr;
    std::string Name; // "~x~" text; empty for a separator line
    Word Command = 0; // 0 for a submenu or a separator
    bool Disabled = false;
    Word KeyCode = 0; // works while the menu is closed
    Word HelpCtx = 0;
    std::string Param;        // the key name shown at the right
    TMenu* SubMenu = nullptr; // owned

    bool IsLine() const { return Name.empty(); }
};

struct TMenu {
    TMenu() = default;
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;
    ~TMenu();

    TMenuItem* Items = nullptr;   // owned, chained by Next
    TMenuItem* Default = nullptr; // the item selected when the menu opens
};

// A menu of the chain Items (may be nullptr); the menu owns them.
TMenu* NewMenu(TMenuItem* Items);
// A command item before Next.
TMenuItem* NewItem(std::string_view Name, std::string_view Param, Word KeyCode, Word Command,
                   Word HelpCtx, TMenuItem* Next);
// A submenu item before Next; it owns SubMenu.
TMenuItem* NewSubMenu(std::string_view Name, Word HelpCtx, TMenu* SubMenu, TMenuItem* Next);
// A separator line before Next.
TMenuItem* NewLine(TMenuItem* Next);
