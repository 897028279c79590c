#pragma once
// The desktop's background: the whole area filled with one pattern
// character in colour 1 of its palette (the application's entry 1).

#include "tv/views/TView.h"

class TBackground : public TView {
public:
    TBackground(const TRect& Bounds, char APattern);

    void Draw() override;
    // Entry: the background (application palette 1).
    TPalette* GetPalette() override;

    char Pattern;
};
