#pragma once
// The frame of a window: a single line while the window is passive, a
// double line while it is active, the title centred on the top line, the
// window number on the right, and the close and zoom icons. Clicking the
// icons sends cmClose and cmZoom; dragging the top line moves the window
// and dragging the bottom-right corner resizes it, as the window's flags
// allow.

#include "tv/views/TView.h"

class TFrame : public TView {
public:
    // A frame over Bounds (the window's whole extent).
    explicit TFrame(const TRect& Bounds);

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    void SetState(Word AState, bool Enable) override;
    // Entries: passive frame, passive title, active frame, active title,
    // icons (window palette 1, 1, 2, 2, 3).
    TPalette* GetPalette() override;
};
