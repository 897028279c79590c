#pragma once
// The spinner beside the running phase or step, (77, 0, 80, 23) on the
// desktop. It turns one character per draw and shows only while an action
// window is the front-most view of the desktop.

#include "tv/views/TPalette.h"
#include "tv/views/TView.h"

// The spinner characters, each twice.
inline constexpr const char* Symbols = "--\\\\||//";

class TRecoverAction : public TView {
public:
    TRecoverAction();

    // Place := APlace (a status value), drawn at once.
    void Update(Integer APlace);
    void Draw() override;
    // Entries 164..167 with the colour palette, else none.
    TPalette* GetPalette() override;

    TPalette Color;
    Integer CurrentSymbol = 1; // 1-based index into Symbols
    Integer LastPlace = -1;
    Integer Place = 0; // status value beside which the spinner stands; 0 = none
};

// True when the front-most view of the desktop is an action window.
bool Action_Window_In_Front();
