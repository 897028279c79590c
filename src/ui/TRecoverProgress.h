#pragma once
// The percentage of the running step, (73, 21, 80, 22) on the desktop, as
// "[nn%]" right-aligned in 7 characters. It follows the broadcast
// cmChangeRecoveryProgress (percentage in the low word of InfoPtr, -1 hides
// it) and shows only while an action window is the front-most desktop view.

#include "tv/views/TPalette.h"
#include "tv/views/TView.h"

class TRecoverProgress : public TView {
public:
    TRecoverProgress();

    // Stores NewPerc and draws when it differs from Perc.
    void Update(Integer NewPerc);
    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Entries 164..167 with the colour palette, else none.
    TPalette* GetPalette() override;

    TPalette Color;
    Integer Perc = -1; // -1: nothing shown
};
