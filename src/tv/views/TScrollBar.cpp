#include "tv/views/TScrollBar.h"

#include <algorithm>

#include "tv/views/TGroup.h"

TScrollBar::TScrollBar(const TRect& Bounds) : TView(Bounds) {
    EventMask |= evMouseWheel | evMouseAuto | evMouseMove | evMouseUp;
    const char* chars = (Size.X == 1) ? "\x1E\x1F\xB1\xFE\xB2" : "\x11\x10\xB1\xFE\xB2";
    for (int i = 0; i < 5; ++i)
        Chars[i] = chars[i];
    if (Size.X == 1)
        GrowMode = gfGrowLoX | gfGrowHiX | gfGrowHiY;
    else
        GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
}

TPalette* TScrollBar::GetPalette() {
    static TPalette palette{4, 5, 5};
    return &palette;
}

int TScrollBar::GetSize() const {
    return std::max(3, Size.X == 1 ? Size.Y : Size.X);
}

int TScrollBar::GetPos() const {
    int r = Max - Min;
    if (r == 0)
        return 1;
    return static_cast<int>(((static_cast<long long>(Value - Min) * (GetSize() - 3)) + (r >> 1)) /
                            r) +
           1;
}

void TScrollBar::Draw() {
    DrawPos(GetPos());
}

void TScrollBar::DrawPos(int Pos) {
    int s = GetSize() - 1;
    TDrawBuffer b;
    b.MoveChar(0, Chars[0], static_cast<Byte>(GetColor(2)), 1);
    if (Max == Min) {
        b.MoveChar(1, Chars[4], static_cast<Byte>(GetColor(1)), s - 1);
    } else {
        b.MoveChar(1, Chars[2], static_cast<Byte>(GetColor(1)), s - 1);
        b.MoveChar(Pos, Chars[3], static_cast<Byte>(GetColor(3)), 1);
    }
    b.MoveChar(s, Chars[1], static_cast<Byte>(GetColor(2)), 1);
    if (Size.X == 1)
        WriteBuf(0, 0, 1, Size.Y, b.Data());
    else
        WriteLine(0, 0, Size.X, 1, b);
}

int TScrollBar::ScrollStep(int Part) {
    int step = (Part & 2) ? PgStep : ArStep;
    return (Part & 1) ? step : -step;
}

void TScrollBar::ScrollDraw() {
    Message(Owner, evBroadcast, cmScrollBarChanged, this);
}

void TScrollBar::SetParams(int AValue, int AMin, int AMax, int APgStep, int AArStep) {
    AMax = std::max(AMax, AMin);
    AValue = std::clamp(AValue, AMin, AMax);
    int old = Value;
    if (old != AValue || Min != AMin || Max != AMax) {
        Value = AValue;
        Min = AMin;
        Max = AMax;
        DrawView();
        if (old != AValue)
            ScrollDraw();
    }
    PgStep = APgStep;
    ArStep = AArStep;
}

void TScrollBar::SetRange(int AMin, int AMax) {
    SetParams(Value, AMin, AMax, PgStep, ArStep);
}
void TScrollBar::SetStep(int APgStep, int AArStep) {
    SetParams(Value, Min, Max, APgStep, AArStep);
}
void TScrollBar::SetValue(int AValue) {
    SetParams(AValue, Min, Max, PgStep, ArStep);
}

int TScrollBar::PartAt(TPoint P) const {
    if (!GetExtent().Contains(P))
        return -1;
    int mark = (Size.X == 1) ? P.Y : P.X;
    int pos = GetPos();
    int s = GetSize() - 1;
    int part;
    if (mark == pos && Max != Min)
        part = sbIndicator;
    else {
        if (mark < 1)
            part = sbLeftArrow;
        else if (mark < pos)
            part = sbPageLeft;
        else if (mark < s)
            part = sbPageRight;
        else
            part = sbRightArrow;
        if (Size.X == 1)
            part += 4;
    }
    return part;
}

void TScrollBar::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    switch (Event.What) {
    case evMouseWheel:
        if (Size.X == 1) {
            SetValue(Value + (Event.Mouse.Wheel == mwUp ? -3 : 3) * ArStep);
            ClearEvent(Event);
        }
        break;
    case evMouseDown: {
        Message(Owner, evBroadcast, cmScrollBarClicked, this);
        int clickPart = PartAt(MakeLocal(Event.Mouse.Where));
        if (clickPart == sbIndicator) {
            int s = GetSize() - 1;
            do {
                TPoint m = MakeLocal(Event.Mouse.Where);
                int p = std::clamp((Size.X == 1) ? m.Y : m.X, 1, s - 1);
                if (s > 2)
                    SetValue(Min + ((p - 1) * (Max - Min) + ((s - 2) >> 1)) / (s - 2));
            } while (MouseEvent(Event, evMouseMove));
        } else if (clickPart >= 0) {
            do {
                if (PartAt(MakeLocal(Event.Mouse.Where)) == clickPart)
                    SetValue(Value + ScrollStep(clickPart));
            } while (MouseEvent(Event, evMouseAuto));
        }
        ClearEvent(Event);
        break;
    }
    case evKeyDown:
        if (State & sfVisible) {
            int part = sbIndicator;
            int target = Value;
            Word key = Event.KeyDown.KeyCode;
            if (Size.Y == 1) {
                switch (key) {
                case kbLeft:
                    part = sbLeftArrow;
                    break;
                case kbRight:
                    part = sbRightArrow;
                    break;
                case kbCtrlLeft:
                    part = sbPageLeft;
                    break;
                case kbCtrlRight:
                    part = sbPageRight;
                    break;
                case kbHome:
                    target = Min;
                    break;
                case kbEnd:
                    target = Max;
                    break;
                default:
                    return;
                }
            } else {
                switch (key) {
                case kbUp:
                    part = sbUpArrow;
                    break;
                case kbDown:
                    part = sbDownArrow;
                    break;
                case kbPgUp:
                    part = sbPageUp;
                    break;
                case kbPgDn:
                    part = sbPageDown;
                    break;
                case kbCtrlPgUp:
                    target = Min;
                    break;
                case kbCtrlPgDn:
                    target = Max;
                    break;
                default:
                    return;
                }
            }
            ClearEvent(Event);
            if (part != sbIndicator)
                target = Value + ScrollStep(part);
            SetValue(target);
        }
        break;
    default:
        break;
    }
}
