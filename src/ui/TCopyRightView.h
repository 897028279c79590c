#pragma once
// The product banner on the desktop, (10, 1, 50, 4): "VELLOMAR FOR FAT32"
// with one highlighted letter that wanders right once per second, and two
// lines below it.

#include <string>

#include "tv/views/TPalette.h"
#include "tv/views/TView.h"

class TCopyRightView : public TView {
public:
    TCopyRightView();

    // Once per second of the clock: redraws and moves the highlight one
    // letter on (1..19; 19 highlights nothing).
    void Update();
    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Colors (entries 128..131) with the colour palette, else none.
    TPalette* GetPalette() override;

    Integer LastMove = -1; // second of the last move
    std::string Wandering = "VELLOMAR FOR FAT32";
    Integer Position = 1; // 1-based index of the highlighted letter
    TPalette Colors;
};

// The fixed third line of the banner, 40 characters.
inline constexpr const char* COPYRIGHT_LINE_2 = "       FAT32 PARTITION RESCUE           ";
