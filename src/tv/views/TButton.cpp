#include "tv/views/TButton.h"

#include <cctype>

#include "tv/views/TGroup.h"

TButton::TButton(const TRect& Bounds, std::string_view ATitle, Word ACommand, Byte AFlags)
    : TView(Bounds), Title(ATitle), Command(ACommand), Flags(AFlags),
      AmDefault((AFlags & bfDefault) != 0) {
    Options |= ofSelectable | ofFirstClick | ofPreProcess | ofPostProcess;
    EventMask |= evBroadcast | evMouseUp;
    if (!CommandEnabled(ACommand))
        State |= sfDisabled;
}

TPalette* TButton::GetPalette() {
    static TPalette palette{10, 11, 12, 13, 14, 14, 14, 15};
    return &palette;
}

void TButton::Draw() {
    DrawState(false);
}

void TButton::DrawState(bool Down) {
    Word cButton;
    if (State & sfDisabled)
        cButton = GetColor(0x0404);
    else {
        cButton = GetColor(0x0501);
        if (State & sfActive) {
            if (State & sfSelected)
                cButton = GetColor(0x0703);
            else if (AmDefault)
                cButton = GetColor(0x0602);
        }
    }
    Byte cShadow = static_cast<Byte>(GetColor(8));
    int s = Size.X - 1;
    int titleRow = Size.Y / 2 - 1;
    TDrawBuffer b;
    for (int y = 0; y <= Size.Y - 2; ++y) {
        b.MoveChar(0, ' ', static_cast<Byte>(cButton), Size.X);
        b.PutAttribute(0, cShadow);
        int indent;
        if (Down) {
            b.PutAttribute(1, cShadow);
            indent = 2;
        } else {
            b.PutAttribute(s, cShadow);
            b.PutChar(s, y == 0 ? '\xDC' : '\xDB');
            indent = 1;
        }
        if (y == titleRow && !Title.empty()) {
            int width = s - 1;
            int len = CStrLen(Title);
            int l = (Flags & bfLeftJust) ? 1 : (width - len) / 2;
            if (l < 0)
                l = 0;
            b.MoveCStr(indent + l, Title, cButton);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
    if (Size.Y >= 2) {
        b.MoveChar(0, ' ', cShadow, 2);
        b.MoveChar(2, Down ? ' ' : '\xDF', cShadow, s - 1);
        WriteLine(0, Size.Y - 1, Size.X, 1, b);
    }
}

void TButton::HandleEvent(TEvent& Event) {
    TRect clickRect = GetExtent();
    clickRect.A.X++;
    clickRect.B.X--;
    clickRect.B.Y--;
    if (Event.What == evMouseDown && !clickRect.Contains(MakeLocal(Event.Mouse.Where)))
        ClearEvent(Event);
    if (Flags & bfGrabFocus)
        TView::HandleEvent(Event);
    char c = HotKey(Title);
    switch (Event.What) {
    case evMouseDown:
        if (!(State & sfDisabled)) {
            clickRect.B.X++;
            bool down = false;
            do {
                bool inside = clickRect.Contains(MakeLocal(Event.Mouse.Where));
                if (down != inside) {
                    down = inside;
                    DrawState(down);
                }
            } while (MouseEvent(Event, evMouseMove));
            if (down) {
                Press();
                DrawState(false);
            }
        }
        ClearEvent(Event);
        break;
    case evKeyDown: {
        Word key = Event.KeyDown.KeyCode;
        Byte ch = Event.KeyDown.CharCode();
        bool hot = c != 0 &&
                   (key == Get_Alt_Code(c) || (Owner && Owner->Phase == phPostProcess &&
                                               std::toupper(ch) == static_cast<unsigned char>(c)));
        bool space = (State & sfFocused) && ch == ' ';
        if ((hot || space) && !(State & sfDisabled)) {
            Press();
            ClearEvent(Event);
        }
        break;
    }
    case evBroadcast:
        switch (Event.Message.Command) {
        case cmDefault:
            if (AmDefault && !(State & sfDisabled) && (State & sfVisible)) {
                Press();
                ClearEvent(Event);
            }
            break;
        case cmGrabDefault:
        case cmReleaseDefault:
            if (Flags & bfDefault) {
                AmDefault = Event.Message.Command == cmReleaseDefault;
                DrawView();
            }
            break;
        case cmCommandSetChanged: {
            bool disabled = !CommandEnabled(Command);
            if (disabled != ((State & sfDisabled) != 0))
                SetState(sfDisabled, disabled);
            break;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void TButton::SetState(Word AState, bool Enable) {
    TView::SetState(AState, Enable);
    if (AState & (sfSelected | sfActive))
        DrawView();
    if (AState & sfFocused)
        MakeDefault(Enable);
}

void TButton::MakeDefault(bool Enable) {
    if (Flags & bfDefault)
        return;
    Message(Owner, evBroadcast, Enable ? cmGrabDefault : cmReleaseDefault, this);
    AmDefault = Enable;
    DrawView();
}

void TButton::Press() {
    if (Flags & bfBroadcast) {
        Message(Owner, evBroadcast, Command, this);
    } else {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = Command;
        e.Message.InfoPtr = this;
        PutEvent(e);
    }
}
