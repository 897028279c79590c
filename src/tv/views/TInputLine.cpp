#include "tv/views/TInputLine.h"

#include <algorithm>
#include <cstring>

TInputLine::TInputLine(const TRect& Bounds, int AMaxLen)
    : TView(Bounds), MaxLen(std::clamp(AMaxLen, 0, 255)) {
    State |= sfCursorVis;
    Options |= ofSelectable | ofFirstClick;
    EventMask |= evMouseMove | evMouseUp;
}

TPalette* TInputLine::GetPalette() {
    static TPalette palette{19, 19, 20, 21};
    return &palette;
}

bool TInputLine::CanScroll(int Delta) const {
    if (Delta < 0)
        return FirstPos > 0;
    return static_cast<int>(Data.size()) - FirstPos + 2 > Size.X;
}

void TInputLine::Draw() {
    Byte color = static_cast<Byte>(GetColor((State & sfFocused) ? 2 : 1));
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    if (FirstPos < static_cast<int>(Data.size()))
        b.MoveStr(1, std::string_view(Data).substr(FirstPos, std::max(0, Size.X - 2)), color);
    if (CanScroll(1))
        b.MoveChar(Size.X - 1, '\x10', static_cast<Byte>(GetColor(4)), 1);
    if (State & sfSelected) {
        if (CanScroll(-1))
            b.MoveChar(0, '\x11', static_cast<Byte>(GetColor(4)), 1);
        int l = std::max(0, SelStart - FirstPos);
        int r = std::min(Size.X - 2, SelEnd - FirstPos);
        if (l < r)
            b.MoveChar(l + 1, 0, static_cast<Byte>(GetColor(3)), r - l);
    }
    WriteLine(0, 0, Size.X, Size.Y, b);
    SetCursor(CurPos - FirstPos + 1, 0);
}

void TInputLine::SelectAll(bool Enable) {
    SelStart = 0;
    if (Enable) {
        CurPos = SelEnd = static_cast<int>(Data.size());
    } else {
        CurPos = SelEnd = 0;
    }
    Anchor = 0;
    FirstPos = std::max(0, CurPos - Size.X + 2);
    DrawView();
}

void TInputLine::SetState(Word AState, bool Enable) {
    TView::SetState(AState, Enable);
    if (AState == sfSelected || (AState == sfActive && (State & sfSelected)))
        SelectAll(Enable);
    else if (AState == sfFocused)
        DrawView();
}

void TInputLine::DeleteSelect() {
    if (SelStart < SelEnd) {
        Data.erase(SelStart, SelEnd - SelStart);
        CurPos = SelStart;
    }
    SelStart = SelEnd = CurPos;
}

void TInputLine::AdjustFirst() {
    if (FirstPos > CurPos)
        FirstPos = CurPos;
    int i = CurPos - Size.X + 2;
    if (FirstPos < i)
        FirstPos = i;
    FirstPos = std::max(0, FirstPos);
}

void TInputLine::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (!(State & sfSelected))
        return;
    if (Event.What == evMouseDown) {
        if (Event.Mouse.Double) {
            SelectAll(true);
            ClearEvent(Event);
            return;
        }
        auto posAt = [&](const TEvent& E) {
            TPoint m = MakeLocal(E.Mouse.Where);
            if (m.X <= 0 && FirstPos > 0)
                --FirstPos;
            else if (m.X >= Size.X - 1 && CanScroll(1))
                ++FirstPos;
            return std::clamp(m.X + FirstPos - 1, 0, static_cast<int>(Data.size()));
        };
        Anchor = posAt(Event);
        CurPos = Anchor;
        do {
            CurPos = posAt(Event);
            SelStart = std::min(Anchor, CurPos);
            SelEnd = std::max(Anchor, CurPos);
            DrawView();
        } while (MouseEvent(Event, evMouseMove | evMouseAuto));
        ClearEvent(Event);
        return;
    }
    if (Event.What != evKeyDown)
        return;
    Word key = Event.KeyDown.KeyCode;
    bool shift = (Event.KeyDown.ShiftState & kbShift) != 0;
    int len = static_cast<int>(Data.size());
    bool moved = false;
    int oldPos = CurPos;
    switch (key) {
    case kbLeft:
        CurPos = std::max(0, CurPos - 1);
        moved = true;
        break;
    case kbRight:
        CurPos = std::min(len, CurPos + 1);
        moved = true;
        break;
    case kbHome:
        CurPos = 0;
        moved = true;
        break;
    case kbEnd:
        CurPos = len;
        moved = true;
        break;
    case kbCtrlLeft:
        while (CurPos > 0 && Data[CurPos - 1] == ' ')
            --CurPos;
        while (CurPos > 0 && Data[CurPos - 1] != ' ')
            --CurPos;
        moved = true;
        break;
    case kbCtrlRight:
        while (CurPos < len && Data[CurPos] != ' ')
            ++CurPos;
        while (CurPos < len && Data[CurPos] == ' ')
            ++CurPos;
        moved = true;
        break;
    case kbBack:
        if (SelStart < SelEnd)
            DeleteSelect();
        else if (CurPos > 0) {
            Data.erase(CurPos - 1, 1);
            --CurPos;
            SelStart = SelEnd = CurPos;
        }
        break;
    case kbDel:
        if (SelStart < SelEnd)
            DeleteSelect();
        else if (CurPos < len)
            Data.erase(CurPos, 1);
        break;
    case kbIns:
        SetState(sfCursorIns, !(State & sfCursorIns));
        break;
    default: {
        Byte ch = Event.KeyDown.CharCode();
        // Printable code page 437 characters; control characters and keys
        // without a character are someone else's.
        if (ch < ' ' || ch == 127 || key == kbEnter || key == kbEsc || key == kbTab)
            return;
        DeleteSelect();
        bool overwrite = (State & sfCursorIns) != 0;
        if (overwrite && CurPos < static_cast<int>(Data.size()))
            Data[CurPos] = static_cast<char>(ch);
        else if (static_cast<int>(Data.size()) < MaxLen)
            Data.insert(Data.begin() + CurPos, static_cast<char>(ch));
        else
            break;
        ++CurPos;
        SelStart = SelEnd = CurPos;
        break;
    }
    }
    if (moved) {
        if (shift) {
            if (SelStart == SelEnd)
                Anchor = oldPos;
            SelStart = std::min(Anchor, CurPos);
            SelEnd = std::max(Anchor, CurPos);
        } else {
            SelStart = SelEnd = CurPos;
        }
    }
    AdjustFirst();
    DrawView();
    ClearEvent(Event);
}

Word TInputLine::DataSize() {
    return static_cast<Word>(MaxLen + 1);
}

void TInputLine::GetData(void* Rec) {
    auto* p = static_cast<Byte*>(Rec);
    std::memset(p, 0, static_cast<std::size_t>(MaxLen) + 1);
    int len = std::min<int>(static_cast<int>(Data.size()), MaxLen);
    p[0] = static_cast<Byte>(len);
    std::memcpy(p + 1, Data.data(), static_cast<std::size_t>(len));
}

void TInputLine::SetData(const void* Rec) {
    auto* p = static_cast<const Byte*>(Rec);
    int len = std::min<int>(p[0], MaxLen);
    Data.assign(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(len));
    SelectAll(true);
}
