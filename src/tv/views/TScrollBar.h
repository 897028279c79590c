#pragma once
// A scroll bar: arrows, page areas and an indicator for Value in Min..Max.
// A change of Value is broadcast to the owner as cmScrollBarChanged (info:
// the bar); a click is announced as cmScrollBarClicked first. With
// ofPostProcess the bar takes the scroll keys of its window.

#include "tv/views/TView.h"

class TScrollBar : public TView {
public:
    // A vertical bar when Bounds is one column wide, else horizontal.
    explicit TScrollBar(const TRect& Bounds);

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Sets all parameters at once; Value is kept within AMin..AMax.
    // Redraws on a change and broadcasts when Value changed.
    void SetParams(int AValue, int AMin, int AMax, int APgStep, int AArStep);
    void SetRange(int AMin, int AMax);
    void SetStep(int APgStep, int AArStep);
    void SetValue(int AValue);
    // The change of Value for a click on Part (sbUpArrow ...).
    virtual int ScrollStep(int Part);
    // Tells the owner that Value changed.
    virtual void ScrollDraw();
    // Entries: page area, arrows, indicator (window palette 4, 5, 5).
    TPalette* GetPalette() override;

    int Value = 0;
    int Min = 0;
    int Max = 0;
    int PgStep = 1;
    int ArStep = 1;
    // Up (left) arrow, down (right) arrow, page area, indicator, full bar.
    char Chars[5];

private:
    int GetPos() const;
    int GetSize() const;
    int PartAt(TPoint Local) const;
    void DrawPos(int Pos);
};
