#include "tv/views/TMenu.h"

TMenuItem::~TMenuItem() {
    delete SubMenu;
}

TMenu::~TMenu() {
    TMenuItem* p = Items;
    while (p) {
        TMenuItem* next = p->Next;
        delete p;
        p = next;
    }
}

TMenu* NewMenu(TMenuItem* Items) {
    auto* m = new TMenu;
    m->Items = Items;
    m->Default = Items;
    return m;
}

TMenuItem* NewItem(std::string_view Name, std::string_view Param, Word KeyCode, Word Command,
                   Word HelpCtx, TMenuItem* Next) {
    auto* p = new TMenuItem;
    p->Name = Name;
    p->Param = Param;
    p->KeyCode = KeyCode;
    p->Command = Command;
    p->HelpCtx = HelpCtx;
    p->Next = Next;
    return p;
}

TMenuItem* NewSubMenu(std::string_view Name, Word HelpCtx, TMenu* SubMenu, TMenuItem* Next) {
    auto* p = new TMenuItem;
    p->Name = Name;
    p->HelpCtx = HelpCtx;
    p->SubMenu = SubMenu;
    p->Next = Next;
    return p;
}

TMenuItem* NewLine(TMenuItem* Next) {
    auto* p = new TMenuItem;
    p->Next = Next;
    return p;
}
