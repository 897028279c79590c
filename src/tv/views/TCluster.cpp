#include "tv/views/TCluster.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tv/views/TGroup.h"

TCluster::TCluster(const TRect& Bounds, std::initializer_list<std::string_view> AStrings)
    : TView(Bounds) {
    for (std::string_view s : AStrings)
        Strings.emplace_back(s);
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    State |= sfCursorVis;
}

TCluster::TCluster(const TRect& Bounds, const std::vector<std::string>& AStrings)
    : TView(Bounds), Strings(AStrings) {
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    State |= sfCursorVis;
}

TPalette* TCluster::GetPalette() {
    static TPalette palette{16, 17, 18, 18, 31};
    return &palette;
}

bool TCluster::ButtonState(int Item) const {
    return Item >= 0 && Item < 32 && (EnableMask & (1UL << Item)) != 0;
}

void TCluster::SetButtonState(unsigned long AMask, bool Enable) {
    if (Enable)
        EnableMask |= AMask;
    else
        EnableMask &= ~AMask;
    DrawView();
}

int TCluster::Row(int Item) const {
    return Size.Y > 0 ? Item % Size.Y : 0;
}

int TCluster::Column(int Item) const {
    if (Size.Y <= 0 || Item < Size.Y)
        return 0;
    int width = 0, col = -6, l = 0;
    for (int i = 0; i <= Item; ++i) {
        if (i % Size.Y == 0) {
            col += width + 6;
            width = 0;
        }
        if (i < static_cast<int>(Strings.size()))
            l = CStrLen(Strings[i]);
        width = std::max(width, l);
    }
    return col;
}

int TCluster::FindSel(TPoint P) const {
    if (!GetExtent().Contains(P))
        return -1;
    int n = static_cast<int>(Strings.size());
    for (int i = n - 1; i >= 0; --i)
        if (Row(i) == P.Y && P.X >= Column(i))
            return i;
    return -1;
}

void TCluster::DrawBox(std::string_view Icon, char Marker) {
    Word cNorm = GetColor(0x0301);
    Word cSel = GetColor(0x0402);
    Word cDis = GetColor(0x0505);
    int n = static_cast<int>(Strings.size());
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', static_cast<Byte>(cNorm), Size.X);
        for (int i = y; i < n; i += Size.Y) {
            int col = Column(i);
            Word color =
                !ButtonState(i) ? cDis : ((i == Sel && (State & sfSelected)) ? cSel : cNorm);
            b.MoveChar(col, ' ', static_cast<Byte>(color), Size.X - col);
            b.MoveStr(col, Icon, static_cast<Byte>(color));
            if (Mark(i))
                b.PutChar(col + 2, Marker);
            b.MoveCStr(col + 5, Strings[i], color);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    SetCursor(Column(Sel) + 2, Row(Sel));
}

void TCluster::MovedTo(int) {}

void TCluster::SetState(Word AState, bool Enable) {
    TView::SetState(AState, Enable);
    if (AState == sfSelected)
        DrawView();
}

void TCluster::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (!(Options & ofSelectable))
        return;
    int n = static_cast<int>(Strings.size());
    if (Event.What == evMouseDown) {
        int i = FindSel(MakeLocal(Event.Mouse.Where));
        int target = i;
        do {
            i = FindSel(MakeLocal(Event.Mouse.Where));
            if (i >= 0 && ButtonState(i) && i != Sel) {
                Sel = i;
                DrawView();
            }
        } while (MouseEvent(Event, evMouseMove));
        i = FindSel(MakeLocal(Event.Mouse.Where));
        if (i >= 0 && i == target && ButtonState(i)) {
            Sel = i;
            Press(i);
            MovedTo(i);
            DrawView();
        }
        ClearEvent(Event);
        return;
    }
    if (Event.What != evKeyDown || n == 0)
        return;
    Word key = Event.KeyDown.KeyCode;
    auto step = [&](int From, int Dir) {
        int s = From;
        for (int k = 0; k < n; ++k) {
            s = (s + Dir + n) % n;
            if (ButtonState(s))
                return s;
        }
        return From;
    };
    if (State & sfFocused) {
        int s = Sel;
        switch (key) {
        case kbUp:
            s = step(Sel, -1);
            break;
        case kbDown:
            s = step(Sel, +1);
            break;
        case kbRight: {
            int t = Sel + Size.Y;
            if (t < n && ButtonState(t))
                s = t;
            else
                s = step(Sel, +1);
            break;
        }
        case kbLeft: {
            int t = Sel - Size.Y;
            if (t >= 0 && ButtonState(t))
                s = t;
            else
                s = step(Sel, -1);
            break;
        }
        case kbSpace:
            Press(Sel);
            DrawView();
            ClearEvent(Event);
            return;
        default:
            break;
        }
        if (key == kbUp || key == kbDown || key == kbLeft || key == kbRight) {
            Sel = s;
            MovedTo(Sel);
            DrawView();
            ClearEvent(Event);
            return;
        }
    }
    Byte ch = Event.KeyDown.CharCode();
    for (int i = 0; i < n; ++i) {
        char c = HotKey(Strings[i]);
        if (c == 0)
            continue;
        bool plain = (Owner && Owner->Phase == phPostProcess) || (State & sfFocused);
        if (key == Get_Alt_Code(c) ||
            (plain && ch != 0 && std::toupper(ch) == static_cast<unsigned char>(c))) {
            if (ButtonState(i) && Focus()) {
                Sel = i;
                MovedTo(Sel);
                Press(Sel);
                DrawView();
            }
            ClearEvent(Event);
            return;
        }
    }
}

Word TCluster::DataSize() {
    return 2;
}

void TCluster::GetData(void* Rec) {
    Byte b[2] = {static_cast<Byte>(Value & 0xFF), static_cast<Byte>(Value >> 8)};
    std::memcpy(Rec, b, 2);
}

void TCluster::SetData(const void* Rec) {
    Byte b[2];
    std::memcpy(b, Rec, 2);
    Value = static_cast<Word>(b[0] | b[1] << 8);
    DrawView();
}

void TRadioButtons::Draw() {
    DrawBox(" ( ) ", '\x07');
}
bool TRadioButtons::Mark(int Item) {
    return Item == Value;
}
void TRadioButtons::Press(int Item) {
    Value = static_cast<Word>(Item);
}
void TRadioButtons::MovedTo(int Item) {
    Value = static_cast<Word>(Item);
}

void TRadioButtons::SetData(const void* Rec) {
    TCluster::SetData(Rec);
    Sel = Value < Strings.size() ? Value : 0;
    DrawView();
}

void TCheckBoxes::Draw() {
    DrawBox(" [ ] ", 'X');
}
bool TCheckBoxes::Mark(int Item) {
    return Item < 16 && (Value & (1u << Item)) != 0;
}
void TCheckBoxes::Press(int Item) {
    if (Item < 16)
        Value = static_cast<Word>(Value ^ (1u << Item));
}
