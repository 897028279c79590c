#pragma once
// The program with the standard commands: cmDosShell (the screen is
// suspended, $SHELL runs in the terminal, the screen comes back and is
// redrawn), cmTile and cmCascade for the desktop's windows.

#include "tv/views/TProgram.h"

class TApplication : public TProgram {
public:
    TApplication(TStatusLineFactory AStatusLine = &TProgram::InitStatusLine,
                 TMenuBarFactory AMenuBar = &TProgram::InitMenuBar,
                 TDesktopFactory ADesktop = &TProgram::InitDesktop);

    void HandleEvent(TEvent& Event) override;
    // Runs the user's shell ($SHELL, else /bin/sh) on the terminal.
    virtual void DosShell();
    // Arranges the desktop's tileable windows side by side / overlapping.
    void Tile();
    void Cascade();
};
