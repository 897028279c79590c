#include "tv/views/TMenuBar.h"

#include "tv/views/TGroup.h"
#include "tv/views/TMenuBox.h"

TMenuBar::TMenuBar(const TRect& Bounds, TMenu* AMenu) : TMenuView(Bounds, AMenu, nullptr) {
    GrowMode = gfGrowHiX;
    Options |= ofPreProcess;
    UpdateMenu(Menu);
}

TMenuBar::~TMenuBar() {
    delete Menu;
}

TRect TMenuBar::GetItemRect(const TMenuItem* Item) const {
    int x = 1;
    for (const TMenuItem* p = Menu ? Menu->Items : nullptr; p; p = p->Next) {
        int l = CStrLen(p->Name) + 2;
        if (p == Item)
            return TRect(x, 0, x + l, 1);
        x += l;
    }
    return TRect(0, 0, 0, 0);
}

void TMenuBar::Draw() {
    Word cNormal = GetColor(0x0301);
    Word cSelect = GetColor(0x0604);
    Word cNormDisabled = GetColor(0x0202);
    Word cSelDisabled = GetColor(0x0505);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(cNormal), Size.X);
    int x = 1;
    for (TMenuItem* p = Menu ? Menu->Items : nullptr; p; p = p->Next) {
        if (p->IsLine())
            continue;
        int l = CStrLen(p->Name);
        if (x + l < Size.X) {
            Word color = p->Disabled ? (p == Current ? cSelDisabled : cNormDisabled)
                                     : (p == Current ? cSelect : cNormal);
            b.MoveChar(x, ' ', static_cast<Byte>(color), 1);
            b.MoveCStr(x + 1, p->Name, color);
            b.MoveChar(x + l + 1, ' ', static_cast<Byte>(color), 1);
        }
        x += l + 2;
    }
    WriteLine(0, 0, Size.X, 1, b);
}

void TMenuBar::DoSelect(TMenuItem* Item, bool Open) {
    if (!Owner || !Item)
        return;
    Current = Item;
    OpenNow = Open;
    Word command = Owner->ExecView(this);
    Current = nullptr;
    OpenNow = false;
    DrawView();
    if (command != 0 && CommandEnabled(command)) {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = command;
        PutEvent(e);
    }
}

void TMenuBar::HandleEvent(TEvent& Event) {
    TMenuView::HandleEvent(Event);
    switch (Event.What) {
    case evMouseDown:
        if (MouseInView(Event.Mouse.Where)) {
            TMenuItem* p = ItemAt(MakeLocal(Event.Mouse.Where));
            ClearEvent(Event);
            if (p)
                DoSelect(p, true);
        }
        break;
    case evKeyDown:
        if (TMenuItem* p = FindItem(Get_Alt_Char(Event.KeyDown.KeyCode))) {
            ClearEvent(Event);
            DoSelect(p, true);
        } else if (TMenuItem* h = HotKey(Event.KeyDown.KeyCode); h && CommandEnabled(h->Command)) {
            Event.What = evCommand;
            Event.Message.Command = h->Command;
            Event.Message.InfoPtr = nullptr;
            PutEvent(Event);
            ClearEvent(Event);
        }
        break;
    case evCommand:
        if (Event.Message.Command == cmMenu) {
            ClearEvent(Event);
            DoSelect(Menu && Menu->Default ? Menu->Default : FirstChoice(), false);
        }
        break;
    case evBroadcast:
        if (Event.Message.Command == cmCommandSetChanged && UpdateMenu(Menu))
            DrawView();
        break;
    default:
        break;
    }
}

Word TMenuBar::Execute() {
    UpdateMenu(Menu);
    EndState = 0;
    for (;;) {
        if (EndState != 0)
            return 0;
        DrawView();
        if (OpenNow && Current && Current->SubMenu) {
            TRect item = GetItemRect(Current);
            TRect limit = Owner->GetExtent();
            limit.A = {Origin.X + item.A.X, Origin.Y + 1};
            auto* box = new TMenuBox(limit, Current->SubMenu, this);
            Word result = Owner->ExecView(box);
            TMenuExit how = box->Exit;
            Word key = box->ExitKey;
            TEvent ev = box->ExitEvent;
            delete box;
            switch (how) {
            case TMenuExit::Command:
                return result;
            case TMenuExit::Escape:
                OpenNow = false;
                break;
            case TMenuExit::Left:
                Current = Step(Current, false);
                break;
            case TMenuExit::Right:
                Current = Step(Current, true);
                break;
            case TMenuExit::AltKey:
                if (TMenuItem* p = FindItem(Get_Alt_Char(key)))
                    Current = p;
                break;
            case TMenuExit::Mouse:
                if (TMenuItem* p =
                        MouseInView(ev.Mouse.Where) ? ItemAt(MakeLocal(ev.Mouse.Where)) : nullptr)
                    Current = p;
                else
                    return 0;
                break;
            case TMenuExit::Leave:
                return 0;
            }
            continue;
        }
        TEvent e;
        GetEvent(e);
        if (EndState != 0)
            return 0;
        switch (e.What) {
        case evKeyDown: {
            Word key = e.KeyDown.KeyCode;
            if (key == kbLeft || key == kbRight) {
                Current = Step(Current, key == kbRight);
            } else if (key == kbDown || key == kbEnter) {
                if (Current && Current->SubMenu)
                    OpenNow = true;
                else if (Current && !Current->Disabled)
                    return Current->Command;
            } else if (key == kbEsc) {
                return 0;
            } else if (TMenuItem* p = FindItem(Get_Alt_Char(key))
                                          ? FindItem(Get_Alt_Char(key))
                                          : FindItem(static_cast<char>(e.KeyDown.CharCode()))) {
                Current = p;
                if (p->SubMenu)
                    OpenNow = true;
                else if (!p->Disabled)
                    return p->Command;
            } else if (TMenuItem* h = HotKey(key); h && !h->Disabled) {
                return h->Command;
            }
            break;
        }
        case evMouseDown:
            if (MouseInView(e.Mouse.Where)) {
                if (TMenuItem* p = ItemAt(MakeLocal(e.Mouse.Where))) {
                    Current = p;
                    OpenNow = true;
                }
            } else {
                return 0;
            }
            break;
        case evCommand:
            if (e.Message.Command != cmMenu)
                PutEvent(e);
            return 0;
        default:
            break;
        }
    }
}
