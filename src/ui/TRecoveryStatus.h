#pragma once
// The status column right on the desktop, (61, 0, 77, 23): the phases
// IDENTIFICATION, CLASSIFICATION, PROCESSING with their steps and DONE; the
// running phase and step are highlighted. It follows the broadcast
// cmChangeRecoveryStatus (phase * 256 + step in InfoPtr).

#include "tv/views/TPalette.h"
#include "tv/views/TView.h"

class TRecoveryStatus : public TView {
public:
    TRecoveryStatus();

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // Colors (entries 164..167) with the colour palette, else none.
    TPalette* GetPalette() override;

    TPalette Colors;
    Integer Status = 0; // phase * 256 + step; 0 = nothing running
};

// The line of the status column that shows status value APlace: the phase
// title for step 0, else the step.
int Recovery_Status_Line(Integer APlace);
