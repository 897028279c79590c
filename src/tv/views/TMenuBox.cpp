#include "tv/views/TMenuBox.h"

#include <algorithm>

#include "tv/views/TGroup.h"

TRect TMenuBox::BoxBounds(const TRect& Limit, const TMenu* AMenu) {
    int w = 10, h = 2;
    if (AMenu)
        for (const TMenuItem* p = AMenu->Items; p; p = p->Next) {
            if (!p->IsLine()) {
                int l = CStrLen(p->Name) + 6;
                if (p->SubMenu)
                    l += 3;
                else if (!p->Param.empty())
                    l += static_cast<int>(p->Param.size()) + 2;
                w = std::max(w, l);
            }
            ++h;
        }
    TRect r = Limit;
    if (r.A.X + w < r.B.X)
        r.B.X = r.A.X + w;
    else
        r.A.X = std::max(Limit.A.X, r.B.X - w);
    if (r.A.Y + h < r.B.Y)
        r.B.Y = r.A.Y + h;
    else
        r.A.Y = std::max(Limit.A.Y, r.B.Y - h);
    return r;
}

TMenuBox::TMenuBox(const TRect& Limit, TMenu* AMenu, TMenuView* AParentMenu)
    : TMenuView(BoxBounds(Limit, AMenu), AMenu, AParentMenu) {
    State |= sfShadow;
    Options |= ofPreProcess;
}

TRect TMenuBox::GetItemRect(const TMenuItem* Item) const {
    int y = 1;
    for (const TMenuItem* p = Menu ? Menu->Items : nullptr; p && p != Item; p = p->Next)
        ++y;
    return TRect(2, y, Size.X - 2, y + 1);
}

void TMenuBox::Draw() {
    Word cNormal = GetColor(0x0301);
    Word cSelect = GetColor(0x0604);
    Word cNormDisabled = GetColor(0x0202);
    Word cSelDisabled = GetColor(0x0505);
    Byte frame = static_cast<Byte>(cNormal);
    auto frameLine = [&](TDrawBuffer& b, char L, char F, char R) {
        b.MoveChar(0, ' ', frame, Size.X);
        b.PutChar(1, L);
        b.MoveChar(2, F, frame, Size.X - 4);
        b.PutChar(Size.X - 2, R);
    };
    TDrawBuffer b;
    frameLine(b, '\xDA', '\xC4', '\xBF');
    WriteLine(0, 0, Size.X, 1, b);
    int y = 1;
    for (TMenuItem* p = Menu ? Menu->Items : nullptr; p && y < Size.Y - 1; p = p->Next, ++y) {
        if (p->IsLine()) {
            frameLine(b, '\xC3', '\xC4', '\xB4');
        } else {
            Word color = p->Disabled ? (p == Current ? cSelDisabled : cNormDisabled)
                                     : (p == Current ? cSelect : cNormal);
            frameLine(b, '\xB3', ' ', '\xB3');
            b.MoveChar(2, ' ', static_cast<Byte>(color), Size.X - 4);
            b.MoveCStr(3, p->Name, color);
            if (p->SubMenu)
                b.PutChar(Size.X - 4, '\x10');
            else if (!p->Param.empty())
                b.MoveStr(Size.X - 3 - static_cast<int>(p->Param.size()), p->Param,
                          static_cast<Byte>(color));
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    frameLine(b, '\xC0', '\xC4', '\xD9');
    WriteLine(0, Size.Y - 1, Size.X, 1, b);
}

TMenuView* TMenuBox::TopMenu() {
    TMenuView* p = this;
    while (p->ParentMenu)
        p = p->ParentMenu;
    return p;
}

bool TMenuBox::OpenSub(Word& Result) {
    if (!Current || !Current->SubMenu || !Owner)
        return false;
    TRect item = GetItemRect(Current);
    TRect limit = Owner->GetExtent();
    limit.A = {Origin.X + Size.X - 2, Origin.Y + item.A.Y};
    auto* box = new TMenuBox(limit, Current->SubMenu, this);
    Word r = Owner->ExecView(box);
    TMenuExit how = box->Exit;
    ExitKey = box->ExitKey;
    ExitEvent = box->ExitEvent;
    delete box;
    switch (how) {
    case TMenuExit::Escape:
        return false;
    case TMenuExit::Mouse:
        if (MouseInView(ExitEvent.Mouse.Where)) {
            PutEvent(ExitEvent);
            return false;
        }
        Exit = how;
        return true;
    default:
        Exit = how;
        Result = r;
        return true;
    }
}

Word TMenuBox::Execute() {
    UpdateMenu(Menu);
    Current = (Menu && Menu->Default && !Menu->Default->Disabled && !Menu->Default->IsLine())
                  ? Menu->Default
                  : FirstChoice();
    Exit = TMenuExit::Leave;
    EndState = 0;
    DrawView();
    auto choose = [&](TMenuItem* p, Word& Result) -> bool {
        Current = p;
        DrawView();
        if (p->SubMenu)
            return OpenSub(Result);
        if (p->Disabled)
            return false;
        Exit = TMenuExit::Command;
        Result = p->Command;
        return true;
    };
    for (;;) {
        TEvent e;
        GetEvent(e);
        if (EndState != 0) {
            Exit = TMenuExit::Leave;
            return 0;
        }
        Word result = 0;
        switch (e.What) {
        case evKeyDown: {
            Word key = e.KeyDown.KeyCode;
            if (key == kbUp || key == kbDown) {
                Current = Step(Current, key == kbDown);
                DrawView();
            } else if (key == kbHome || key == kbEnd) {
                Current = FirstChoice();
                if (key == kbEnd && Current)
                    Current = Step(Current, false);
                DrawView();
            } else if (key == kbEnter) {
                if (Current && choose(Current, result))
                    return result;
            } else if (key == kbEsc) {
                Exit = TMenuExit::Escape;
                return 0;
            } else if (key == kbLeft) {
                Exit =
                    (ParentMenu && ParentMenu->Size.Y == 1) ? TMenuExit::Left : TMenuExit::Escape;
                return 0;
            } else if (key == kbRight) {
                if (Current && Current->SubMenu) {
                    if (OpenSub(result))
                        return result;
                } else {
                    Exit = TMenuExit::Right;
                    return 0;
                }
            } else if (char alt = Get_Alt_Char(key); alt != 0 && TopMenu()->FindItem(alt)) {
                Exit = TMenuExit::AltKey;
                ExitKey = key;
                return 0;
            } else if (TMenuItem* p = FindItem(static_cast<char>(e.KeyDown.CharCode()));
                       p && e.KeyDown.CharCode() != 0) {
                if (choose(p, result))
                    return result;
            } else if (TMenuItem* h = TopMenu()->HotKey(key); h && !h->Disabled) {
                Exit = TMenuExit::Command;
                return h->Command;
            }
            break;
        }
        case evMouseDown:
        case evMouseMove:
        case evMouseUp:
        case evMouseAuto:
            if (MouseInView(e.Mouse.Where)) {
                TMenuItem* p = ItemAt(MakeLocal(e.Mouse.Where));
                if (p && p != Current && !p->Disabled) {
                    Current = p;
                    DrawView();
                }
                if (e.What == evMouseUp && p && !p->Disabled && choose(p, result))
                    return result;
            } else if (e.What == evMouseDown) {
                Exit = TMenuExit::Mouse;
                ExitEvent = e;
                return 0;
            }
            break;
        case evCommand:
            // A status key or a queued command: close the menus and let it run.
            if (e.Message.Command != cmMenu)
                PutEvent(e);
            Exit = TMenuExit::Leave;
            return 0;
        default:
            break;
        }
    }
}
