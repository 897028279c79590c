#pragma once
// The box of one physical hard disk on the desktop: its geometry, and a
// "RECOVER" button (cmStartRecovery) that appears with cmShowAll. Boxes sit
// three to a row; Tab and Shift+Tab move between them.
//
// Broadcasts: cmShowAll shows the button; cmDisableOtherDrives (drive
// number in the low byte of InfoPtr) disables every other box for good;
// cmWhoIsSelected is answered by the selected box with its drive number in
// InfoPtr; cmChangeRecoveryStatus and cmDisableDrive are ignored.

#include "sector/TPhysicalDrive.h"
#include "tv/views/TDialog.h"
#include "tv/views/TPalette.h"

class TButton;

// The palette of the drive boxes, 32 entries into the application palette.
// It starts as the dialog entries 32..63; the colour set-up at start-up makes
// entry i point at 131 + i. A box copies it when it is made.
extern TPalette CDrive;

class TDriveView : public TDialog {
public:
    // The box of BIOS drive ADrvNo (128..) with its geometry AGeo, at
    // (c * 18 + 1, r * 8 + 5, c * 18 + 18, r * 8 + 12) for n = ADrvNo mod
    // 128, c = n mod 3, r = n div 3; titled "HD " + ADrvNo.
    TDriveView(Integer ADrvNo, const RGeometrie& AGeo);

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    // The dialog's handling; a change of selection redraws the whole box.
    void SetState(Word AState, bool Enable) override;
    // Colors with the colour palette, else the dialog's.
    TPalette* GetPalette() override;

    Integer DrvNo;
    RGeometrie Geo;
    TPalette Colors;
    TButton* Button = nullptr; // owned by the box
};
