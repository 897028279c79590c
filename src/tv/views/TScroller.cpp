#include "tv/views/TScroller.h"

#include <algorithm>

#include "tv/views/TScrollBar.h"

TScroller::TScroller(const TRect& Bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar)
    : TView(Bounds), HScrollBar(AHScrollBar), VScrollBar(AVScrollBar) {
    Options |= ofSelectable;
    EventMask |= evBroadcast | evMouseWheel;
}

TPalette* TScroller::GetPalette() {
    static TPalette palette{6, 7};
    return &palette;
}

void TScroller::CheckDraw() {
    if (DrawLock == 0 && DrawFlag) {
        DrawFlag = false;
        DrawView();
    }
}

void TScroller::ScrollDraw() {
    TPoint d{HScrollBar ? HScrollBar->Value : Delta.X, VScrollBar ? VScrollBar->Value : Delta.Y};
    if (!(d == Delta)) {
        SetCursor(Cursor.X + Delta.X - d.X, Cursor.Y + Delta.Y - d.Y);
        Delta = d;
        if (DrawLock != 0)
            DrawFlag = true;
        else
            DrawView();
    }
}

void TScroller::ScrollTo(int X, int Y) {
    ++DrawLock;
    if (HScrollBar)
        HScrollBar->SetValue(X);
    else
        Delta.X = std::clamp(X, 0, std::max(0, Limit.X - Size.X));
    if (VScrollBar)
        VScrollBar->SetValue(Y);
    else
        Delta.Y = std::clamp(Y, 0, std::max(0, Limit.Y - Size.Y));
    --DrawLock;
    DrawFlag = true;
    CheckDraw();
}

void TScroller::SetLimit(int X, int Y) {
    Limit = {X, Y};
    ++DrawLock;
    if (HScrollBar)
        HScrollBar->SetParams(HScrollBar->Value, 0, X - Size.X, Size.X - 1, HScrollBar->ArStep);
    if (VScrollBar)
        VScrollBar->SetParams(VScrollBar->Value, 0, Y - Size.Y, Size.Y - 1, VScrollBar->ArStep);
    --DrawLock;
    CheckDraw();
}

void TScroller::ChangeBounds(const TRect& Bounds) {
    SetBounds(Bounds);
    ++DrawLock;
    SetLimit(Limit.X, Limit.Y);
    --DrawLock;
    DrawFlag = false;
    DrawView();
}

void TScroller::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (Event.What == evBroadcast && Event.Message.Command == cmScrollBarChanged &&
        (Event.Message.InfoPtr == HScrollBar || Event.Message.InfoPtr == VScrollBar)) {
        ScrollDraw();
    } else if (Event.What == evMouseWheel) {
        int step = Event.Mouse.Wheel == mwUp ? -3 : 3;
        ScrollTo(Delta.X, Delta.Y + step);
        ClearEvent(Event);
    }
}
