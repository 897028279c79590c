#include "tv/views/TMenuView.h"

#include <cctype>

TMenuView::TMenuView(const TRect& Bounds, TMenu* AMenu, TMenuView* AParentMenu)
    : TView(Bounds), Menu(AMenu), ParentMenu(AParentMenu) {
    EventMask |= evBroadcast;
}

TPalette* TMenuView::GetPalette() {
    static TPalette palette{2, 3, 4, 5, 6, 7};
    return &palette;
}

TMenuItem* TMenuView::FindItem(char Ch) const {
    if (!Menu || Ch == 0)
        return nullptr;
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(Ch)));
    for (TMenuItem* p = Menu->Items; p; p = p->Next)
        if (!p->IsLine() && ::HotKey(p->Name) == up)
            return p;
    return nullptr;
}

namespace {

TMenuItem* FindKey(TMenu* M, Word KeyCode) {
    if (!M || KeyCode == 0)
        return nullptr;
    for (TMenuItem* p = M->Items; p; p = p->Next) {
        if (p->IsLine())
            continue;
        if (p->SubMenu) {
            if (TMenuItem* q = FindKey(p->SubMenu, KeyCode))
                return q;
        } else if (p->KeyCode == KeyCode) {
            return p;
        }
    }
    return nullptr;
}

} // namespace

TMenuItem* TMenuView::HotKey(Word KeyCode) const {
    return FindKey(Menu, KeyCode);
}

TMenuItem* TMenuView::ItemAt(TPoint P) const {
    if (!Menu)
        return nullptr;
    for (TMenuItem* p = Menu->Items; p; p = p->Next)
        if (!p->IsLine() && GetItemRect(p).Contains(P))
            return p;
    return nullptr;
}

bool TMenuView::UpdateMenu(TMenu* AMenu) {
    bool changed = false;
    if (!AMenu)
        return false;
    for (TMenuItem* p = AMenu->Items; p; p = p->Next) {
        if (p->IsLine())
            continue;
        if (p->SubMenu) {
            changed = UpdateMenu(p->SubMenu) || changed;
        } else {
            bool disabled = !CommandEnabled(p->Command);
            if (disabled != p->Disabled) {
                p->Disabled = disabled;
                changed = true;
            }
        }
    }
    return changed;
}

Word TMenuView::GetHelpCtx() {
    if (Current && Current->HelpCtx != hcNoContext)
        return Current->HelpCtx;
    return ParentMenu ? ParentMenu->GetHelpCtx() : HelpCtx;
}

TMenuItem* TMenuView::Step(TMenuItem* Item, bool Forwards) const {
    if (!Menu || !Menu->Items)
        return nullptr;
    // The chain as a ring: after the last comes the first.
    auto next = [&](TMenuItem* p) { return p->Next ? p->Next : Menu->Items; };
    auto prev = [&](TMenuItem* p) {
        TMenuItem* q = Menu->Items;
        if (q == p) {
            while (q->Next)
                q = q->Next;
            return q;
        }
        while (q->Next != p)
            q = q->Next;
        return q;
    };
    TMenuItem* start = Item ? Item : Menu->Items;
    TMenuItem* p = start;
    for (;;) {
        p = Forwards ? next(p) : prev(p);
        if (!p->IsLine() && !p->Disabled)
            return p;
        if (p == start)
            return (Item && !Item->IsLine() && !Item->Disabled) ? Item : nullptr;
    }
}

TMenuItem* TMenuView::FirstChoice() const {
    if (!Menu)
        return nullptr;
    for (TMenuItem* p = Menu->Items; p; p = p->Next)
        if (!p->IsLine() && !p->Disabled)
            return p;
    return nullptr;
}

void TMenuView::EndModal(Word Command) {
    // Every menu up the chain ends too: the loops below them see it.
    for (TMenuView* p = this; p; p = p->ParentMenu)
        p->EndState = Command ? Command : cmCancel;
}
