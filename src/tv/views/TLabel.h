#pragma once
// The caption of a control: a click or its hot key focuses the linked
// control, and it is highlighted while that control has the focus.

#include "tv/views/TStaticText.h"

class TLabel : public TStaticText {
public:
    // A label over Bounds with "~x~" text AText for ALink (observed: the
    // link lives in the same dialog, which owns both).
    TLabel(const TRect& Bounds, std::string_view AText, TView* ALink);

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Entries: normal text, selected text, normal shortcut, selected
    // shortcut (dialog palette 7, 8, 9, 9).
    TPalette* GetPalette() override;

    TView* Link;
    bool Light = false;

private:
    void FocusLink(TEvent& Event);
};
