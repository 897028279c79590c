#include "tv/views/TFrame.h"

#include <string>

#include "tv/views/TWindow.h"

namespace {

// Box characters of code page 437: single and double lines.
struct RLines {
    char TL, H, TR, V, BL, BR;
};
constexpr RLines Single{'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};
constexpr RLines Double{'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'};

} // namespace

TFrame::TFrame(const TRect& Bounds) : TView(Bounds) {
    GrowMode = gfGrowHiX | gfGrowHiY;
    EventMask |= evBroadcast | evMouseUp;
}

TPalette* TFrame::GetPalette() {
    static TPalette palette{1, 1, 2, 2, 3};
    return &palette;
}

void TFrame::Draw() {
    auto* w = dynamic_cast<TWindow*>(Owner);
    Word cFrame, cTitle;
    bool active = Owner && (Owner->State & sfActive);
    bool dragging = Owner && (Owner->State & sfDragging);
    if (dragging) {
        cFrame = 0x0505;
        cTitle = 0x0005;
    } else if (!active) {
        cFrame = 0x0101;
        cTitle = 0x0002;
    } else {
        cFrame = 0x0503;
        cTitle = 0x0004;
    }
    cFrame = GetColor(cFrame);
    cTitle = GetColor(cTitle);
    Byte frameAttr = static_cast<Byte>(cFrame);
    Byte iconAttr = static_cast<Byte>(cFrame >> 8);
    const RLines& l = (active && !dragging) ? Double : Single;
    int width = Size.X;

    TDrawBuffer b;
    // Top line: corners, title, number, icons.
    b.MoveChar(0, l.H, frameAttr, width);
    b.PutChar(0, l.TL);
    b.PutChar(width - 1, l.TR);
    if (w) {
        int number = w->Number;
        int right = width;
        if (number > 0 && number < 10) {
            right -= 3;
            if ((w->Flags & wfZoom) && active)
                right -= 5;
            b.PutChar(right, static_cast<char>('0' + number));
            right -= 1;
        } else if ((w->Flags & wfZoom) && active) {
            right -= 5;
        }
        std::string title = w->GetTitle(width - 10);
        if (!title.empty()) {
            int len = static_cast<int>(title.size());
            int room = width - 10;
            if (len > room)
                len = room;
            if (len > 0) {
                int x = (width - len) / 2;
                b.MoveChar(x - 1, ' ', static_cast<Byte>(cTitle), 1);
                b.MoveBuf(x, title.data(), static_cast<Byte>(cTitle), len);
                b.MoveChar(x + len, ' ', static_cast<Byte>(cTitle), 1);
            }
        }
        if (active && !dragging) {
            if (w->Flags & wfClose) {
                b.MoveCStr(2, "[~\xFE~]", static_cast<Word>(iconAttr << 8 | frameAttr));
            }
            if (w->Flags & wfZoom) {
                TPoint minSize, maxSize;
                w->SizeLimits(minSize, maxSize);
                const char* icon = (w->Size == maxSize) ? "[~\x12~]" : "[~\x18~]";
                b.MoveCStr(width - 5, icon, static_cast<Word>(iconAttr << 8 | frameAttr));
            }
        }
    }
    WriteLine(0, 0, width, 1, b);

    // Sides.
    TDrawBuffer side;
    side.MoveChar(0, l.V, frameAttr, 1);
    side.MoveChar(1, ' ', frameAttr, width - 2);
    side.MoveChar(width - 1, l.V, frameAttr, 1);
    // The frame is the back-most view of its window: its blank interior
    // shows wherever no other subview covers the window.
    if (Size.Y > 2)
        WriteLine(0, 1, width, Size.Y - 2, side);

    // Bottom line, with the resize corner of a growable active window.
    TDrawBuffer bottom;
    bottom.MoveChar(0, l.H, frameAttr, width);
    bottom.PutChar(0, l.BL);
    bottom.PutChar(width - 1, l.BR);
    if (w && active && !dragging && (w->Flags & wfGrow)) {
        bottom.MoveChar(width - 2, '\xC4', iconAttr, 1);
        bottom.MoveChar(width - 1, '\xD9', iconAttr, 1);
    }
    if (Size.Y > 1)
        WriteLine(0, Size.Y - 1, width, 1, bottom);
}

void TFrame::SetState(Word AState, bool Enable) {
    TView::SetState(AState, Enable);
    if (AState & (sfActive | sfDragging))
        DrawView();
}

void TFrame::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    auto* w = dynamic_cast<TWindow*>(Owner);
    if (!w || Event.What != evMouseDown)
        return;
    TPoint mouse = MakeLocal(Event.Mouse.Where);
    if (mouse.Y == 0) {
        if ((w->Flags & wfClose) && (w->State & sfActive) && mouse.X >= 2 && mouse.X <= 4) {
            // The close icon acts on release over it, as a button would.
            while (MouseEvent(Event, evMouseMove | evMouseAuto)) {
            }
            mouse = MakeLocal(Event.Mouse.Where);
            if (mouse.Y == 0 && mouse.X >= 2 && mouse.X <= 4) {
                Event.What = evCommand;
                Event.Message.Command = cmClose;
                Event.Message.InfoPtr = Owner;
                PutEvent(Event);
            }
            ClearEvent(Event);
        } else if ((w->Flags & wfZoom) && (w->State & sfActive) &&
                   (Event.Mouse.Double || (mouse.X >= Size.X - 5 && mouse.X <= Size.X - 3))) {
            Event.What = evCommand;
            Event.Message.Command = cmZoom;
            Event.Message.InfoPtr = Owner;
            PutEvent(Event);
            ClearEvent(Event);
        } else if (w->Flags & wfMove) {
            w->DragWindow(Event, dmDragMove);
            ClearEvent(Event);
        }
    } else if ((w->State & sfActive) && mouse.X >= Size.X - 2 && mouse.Y >= Size.Y - 1 &&
               (w->Flags & wfGrow)) {
        w->DragWindow(Event, dmDragGrow);
        ClearEvent(Event);
    }
}
