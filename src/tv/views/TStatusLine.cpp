#include "tv/views/TStatusLine.h"

#include <iterator>

#include "tv/views/TGroup.h"

TStatusDef::~TStatusDef() {
    TStatusItem* p = Items;
    while (p) {
        TStatusItem* next = p->Next;
        delete p;
        p = next;
    }
}

TStatusDef* NewStatusDef(Word AMin, Word AMax, TStatusItem* AItems, TStatusDef* ANext) {
    auto* d = new TStatusDef;
    d->Min = AMin;
    d->Max = AMax;
    d->Items = AItems;
    d->Next = ANext;
    return d;
}

TStatusItem* NewStatusKey(std::string_view AText, Word AKeyCode, Word ACommand,
                          TStatusItem* ANext) {
    auto* p = new TStatusItem;
    p->Text = AText;
    p->KeyCode = AKeyCode;
    p->Command = ACommand;
    p->Next = ANext;
    return p;
}

TStatusItem* StdStatusKeys(TStatusItem* ANext) {
    struct RKey {
        Word KeyCode, Command;
    };
    static constexpr RKey keys[] = {{kbAltX, cmQuit},   {kbF10, cmMenu},      {kbAltF3, cmClose},
                                    {kbF5, cmZoom},     {kbCtrlF5, cmResize}, {kbF6, cmNext},
                                    {kbShiftF6, cmPrev}};
    // Chained from the last, so that they come in this order before ANext.
    for (int i = static_cast<int>(std::size(keys)) - 1; i >= 0; --i)
        ANext = NewStatusKey("", keys[i].KeyCode, keys[i].Command, ANext);
    return ANext;
}

TStatusLine::TStatusLine(const TRect& Bounds, TStatusDef* ADefs) : TView(Bounds), Defs(ADefs) {
    Options |= ofPreProcess;
    EventMask |= evBroadcast;
    GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    FindItems();
}

TStatusLine::~TStatusLine() {
    while (Defs) {
        TStatusDef* next = Defs->Next;
        delete Defs;
        Defs = next;
    }
}

TPalette* TStatusLine::GetPalette() {
    static TPalette palette{2, 3, 4, 5, 6, 7};
    return &palette;
}

void TStatusLine::FindItems() {
    TStatusDef* p = Defs;
    while (p && (HelpCtx < p->Min || HelpCtx > p->Max))
        p = p->Next;
    Items = p ? p->Items : nullptr;
}

std::string TStatusLine::Hint(Word) {
    return {};
}

void TStatusLine::Draw() {
    DrawSelect(nullptr);
}

void TStatusLine::DrawSelect(TStatusItem* Selected) {
    Word cNormal = GetColor(0x0301);
    Word cSelect = GetColor(0x0604);
    Word cNormDisabled = GetColor(0x0202);
    Word cSelDisabled = GetColor(0x0505);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(cNormal), Size.X);
    int i = 0;
    for (TStatusItem* t = Items; t; t = t->Next) {
        if (t->Text.empty())
            continue;
        int l = CStrLen(t->Text);
        if (i + l < Size.X) {
            Word color = CommandEnabled(t->Command)
                             ? (t == Selected ? cSelect : cNormal)
                             : (t == Selected ? cSelDisabled : cNormDisabled);
            b.MoveChar(i, ' ', static_cast<Byte>(color), 1);
            b.MoveCStr(i + 1, t->Text, color);
            b.MoveChar(i + l + 1, ' ', static_cast<Byte>(color), 1);
        }
        i += l + 2;
    }
    std::string hint = Hint(HelpCtx);
    if (!hint.empty() && i + 2 < Size.X) {
        b.MoveChar(i, '\xB3', static_cast<Byte>(cNormal), 1);
        b.MoveStr(i + 2, hint.substr(0, Size.X - i - 2), static_cast<Byte>(cNormal));
    }
    WriteLine(0, 0, Size.X, 1, b);
}

TStatusItem* TStatusLine::ItemMouseIsIn(TPoint Mouse) {
    if (Mouse.Y != 0)
        return nullptr;
    int i = 0;
    for (TStatusItem* t = Items; t; t = t->Next) {
        if (t->Text.empty())
            continue;
        int k = i + CStrLen(t->Text) + 2;
        if (Mouse.X >= i && Mouse.X < k)
            return t;
        i = k;
    }
    return nullptr;
}

void TStatusLine::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    switch (Event.What) {
    case evMouseDown: {
        TStatusItem* t = nullptr;
        do {
            TStatusItem* now = ItemMouseIsIn(MakeLocal(Event.Mouse.Where));
            if (now != t) {
                t = now;
                DrawSelect(t);
            }
        } while (MouseEvent(Event, evMouseMove));
        DrawSelect(nullptr);
        if (t && CommandEnabled(t->Command)) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = t->Command;
            PutEvent(e);
        }
        ClearEvent(Event);
        break;
    }
    case evKeyDown:
        for (TStatusItem* t = Items; t; t = t->Next)
            if (Event.KeyDown.KeyCode == t->KeyCode && CommandEnabled(t->Command)) {
                Event.What = evCommand;
                Event.Message.Command = t->Command;
                Event.Message.InfoPtr = nullptr;
                return;
            }
        break;
    case evBroadcast:
        if (Event.Message.Command == cmCommandSetChanged)
            DrawView();
        break;
    default:
        break;
    }
}

void TStatusLine::Update() {
    TView* p = TopView();
    Word h = p ? p->GetHelpCtx() : hcNoContext;
    if (h != HelpCtx) {
        HelpCtx = h;
        FindItems();
        DrawView();
    }
}
