#pragma once
// A view onto a larger area (Limit) that shows it from Delta on, moved by
// its scroll bars (observed: they live in the same window).

#include "tv/views/TView.h"

class TScrollBar;

class TScroller : public TView {
public:
    TScroller(const TRect& Bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar);

    // Sets the size of the whole area; the bars' ranges follow.
    void SetLimit(int X, int Y);
    // Shows the area from (X, Y) on (through the bars when there are any).
    void ScrollTo(int X, int Y);
    // Takes Delta from the bars and redraws when it changed.
    virtual void ScrollDraw();
    void ChangeBounds(const TRect& Bounds) override;
    void HandleEvent(TEvent& Event) override;
    // Entries: normal text, selected text (window palette 6, 7).
    TPalette* GetPalette() override;

    TScrollBar* HScrollBar;
    TScrollBar* VScrollBar;
    TPoint Delta;
    TPoint Limit;

protected:
    int DrawLock = 0;
    bool DrawFlag = false;
    void CheckDraw();
};
