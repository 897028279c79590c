#pragma once
// A window for controls: gray by default, movable and closable, not
// resizable. Esc gives cmCancel, Enter presses the default button, and
// cmOK, cmCancel, cmYes, cmNo end it when it runs modally. A dialog can
// also live on the desktop without running modally.

#include "tv/views/TWindow.h"

class TDialog : public TWindow {
public:
    // A dialog over Bounds titled ATitle.
    TDialog(const TRect& Bounds, std::string_view ATitle);

    void HandleEvent(TEvent& Event) override;
    // cmCancel is always valid; other commands ask the controls.
    bool Valid(Word Command) override;
    // The dialog palette chosen by Palette (dpGrayDialog, dpBlueDialog,
    // dpCyanDialog): entries 32..63, 64..95 or 96..127 of the application.
    TPalette* GetPalette() override;
};
