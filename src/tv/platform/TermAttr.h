#pragma once
// How a cell attribute looks on a terminal, as a pure function: the
// terminal back end turns the result into curses colours and attributes.

#include "shared/Types.h"

// Terminal colour numbers are ANSI (0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white, 8..15 bright); -1 for the terminal's
// own colours (monochrome).
struct RTermAttr {
    int Fg = -1;
    int Bg = -1;
    bool Bold = false;
    bool Blink = false;
    bool Reverse = false;
    bool Underline = false;
    bool Hidden = false; // draw a blank: the text would not show anyway
    friend bool operator==(const RTermAttr&, const RTermAttr&) = default;
};

// The look of attribute Attr (background * 16 + foreground, PC colours) on
// a terminal with Colors colours. Blinking: bit 7 blinks, else it makes
// the background bright. 16 or more colours: exact. 8: a bright foreground
// is Bold on its dark colour, a bright background becomes its dark colour.
// Fewer than 8 (monochrome): the monochrome display's reading — a coloured
// background is reverse video, blue on black is underlined, a bright
// foreground bold, black on black and grey on grey hidden.
RTermAttr Map_Attribute(Byte Attr, bool Blinking, int Colors);
