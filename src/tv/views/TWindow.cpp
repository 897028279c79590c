#include "tv/views/TWindow.h"

#include "tv/views/TFrame.h"
#include "tv/views/TScrollBar.h"

TWindow::TWindow(const TRect& Bounds, std::string_view ATitle, Integer ANumber)
    : TGroup(Bounds), ZoomRect(GetBounds()), Number(ANumber), Title(ATitle) {
    State |= sfShadow;
    Options |= ofSelectable | ofTopSelect;
    GrowMode = gfGrowAll | gfGrowRel;
    Frame = new TFrame(GetExtent());
    Insert(Frame);
}

TWindow::~TWindow() {
    if (Owner)
        Owner->Remove(this);
}

void TWindow::Close() {
    if (Valid(cmClose)) {
        Frame = nullptr;
        delete this;
    }
}

std::string TWindow::GetTitle(int MaxSize) {
    if (MaxSize >= 0 && static_cast<int>(Title.size()) > MaxSize)
        return Title.substr(0, MaxSize);
    return Title;
}

void TWindow::Zoom() {
    TPoint minSize, maxSize;
    SizeLimits(minSize, maxSize);
    if (!(Size == maxSize)) {
        ZoomRect = GetBounds();
        TRect r(0, 0, maxSize.X, maxSize.Y);
        Locate(r);
    } else {
        TRect r = ZoomRect;
        Locate(r);
    }
}

TScrollBar* TWindow::StandardScrollBar(Word AOptions) {
    TRect r = GetExtent();
    if (AOptions & sbVertical)
        r = TRect(r.B.X - 1, r.A.Y + 1, r.B.X, r.B.Y - 1);
    else
        r = TRect(r.A.X + 2, r.B.Y - 1, r.B.X - 2, r.B.Y);
    auto* s = new TScrollBar(r);
    Insert(s);
    if (AOptions & sbHandleKeyboard)
        s->Options |= ofPostProcess;
    return s;
}

void TWindow::DragWindow(TEvent& Event, Byte Mode) {
    if (!Owner)
        return;
    TRect limits = Owner->GetExtent();
    TPoint minSize, maxSize;
    SizeLimits(minSize, maxSize);
    DragView(Event, static_cast<Byte>(DragMode | Mode), limits, minSize, maxSize);
}

void TWindow::HandleEvent(TEvent& Event) {
    TGroup::HandleEvent(Event);
    if (Event.What == evCommand) {
        void* info = Event.Message.InfoPtr;
        switch (Event.Message.Command) {
        case cmResize:
            if ((Flags & (wfMove | wfGrow)) && (info == nullptr || info == this)) {
                DragWindow(Event, Flags & (wfMove | wfGrow));
                ClearEvent(Event);
            }
            break;
        case cmClose:
            if ((Flags & wfClose) && (info == nullptr || info == this)) {
                ClearEvent(Event);
                if (!(State & sfModal)) {
                    Close(); // the window is gone after this
                    return;
                }
                // A modal window ends as if cancelled.
                TEvent e;
                e.What = evCommand;
                e.Message.Command = cmCancel;
                PutEvent(e);
            }
            break;
        case cmZoom:
            if ((Flags & wfZoom) && (info == nullptr || info == this)) {
                Zoom();
                ClearEvent(Event);
            }
            break;
        default:
            break;
        }
    } else if (Event.What == evKeyDown) {
        if (Event.KeyDown.KeyCode == kbTab) {
            FocusNext(false);
            ClearEvent(Event);
        } else if (Event.KeyDown.KeyCode == kbShiftTab) {
            FocusNext(true);
            ClearEvent(Event);
        }
    } else if (Event.What == evBroadcast && Event.Message.Command == cmSelectWindowNum &&
               Event.Message.InfoLong() == Number && Number != 0 && (Options & ofSelectable)) {
        Select();
        ClearEvent(Event);
    }
}

void TWindow::SetState(Word AState, bool Enable) {
    TGroup::SetState(AState, Enable);
    if (AState & sfSelected) {
        SetState(sfActive, Enable);
        TCommandSet windowCommands{cmNext, cmPrev};
        if (Flags & (wfGrow | wfMove))
            windowCommands.EnableCmd(cmResize);
        if (Flags & wfClose)
            windowCommands.EnableCmd(cmClose);
        if (Flags & wfZoom)
            windowCommands.EnableCmd(cmZoom);
        if (Enable)
            EnableCommands(windowCommands);
        else
            DisableCommands(windowCommands);
    }
}

void TWindow::SizeLimits(TPoint& Min, TPoint& Max) {
    TView::SizeLimits(Min, Max);
    Min = {MinWinSizeX, MinWinSizeY};
}

TPalette* TWindow::GetPalette() {
    static TPalette palettes[3] = {
        {8, 9, 10, 11, 12, 13, 14, 15},
        {16, 17, 18, 19, 20, 21, 22, 23},
        {24, 25, 26, 27, 28, 29, 30, 31},
    };
    return &palettes[(Palette >= 0 && Palette <= 2) ? Palette : 0];
}
