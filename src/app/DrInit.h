#pragma once
// The screen of the program: the application palettes, the menu bar, the
// status line, the about box and the discovery of the disks, which puts one
// drive box per disk on the desktop.

#include "tv/views/TPalette.h"
#include "tv/views/TRect.h"

class TMenuBar;
class TStatusLine;

// The application palettes, one per mode (apColor, apBlackWhite,
// apMonochrome). The colour palette has 169 entries: the standard 127, the
// banner (128..131), the drive boxes (132..163), the status column
// (164..167) and two spare ones.
extern TPalette CDr[3];

// Adapts the palettes: the changed standard entries, entry 32 of the mode
// the screen back end asks for, the drive-box entries 132..163 (copies of
// the dialog entries with the box colours), and the drive-box palette CDrive
// pointed at them. Call once, before the application object is made.
void Init_Colors();

// The menu bar over the first line of R (the application's extent).
TMenuBar* Init_Menu_Bar(TRect R);
// The status line over the last line of R, one definition for every help
// context.
TStatusLine* Init_Status_Line(TRect R);

// Looks for the disks 128..133 in an action window ("Looking for drive
// 128" ...), stopping at the first that does not exist, and inserts a drive
// box for each into the desktop; then cmShowAll, and the focus moves forward
// once.
void Init_Get_Drives();

// The about box (information, OK).
void DoAboutBox();
