#pragma once
// Terminal input bytes to events, as pure functions: the terminal back end
// only collects bytes and times the Esc delay, everything else is here and
// tested from byte strings.
//
// Understood: ASCII and control characters, UTF-8 (mapped to code page
// 437), Esc-prefixed Alt keys and 8-bit meta bytes, the CSI and SS3 key
// sequences of xterm-like terminals (with their ";mod" forms), the Linux
// console's F1..F5, SGR and X10 mouse reports, bracketed-paste marks.

#include <cstddef>
#include <string_view>

#include "shared/Types.h"
#include "tv/platform/TEvent.h"

// The key code of a code page 437 character typed on its own: the scan code
// of its key on a US keyboard and the character, as the BIOS gives them
// ('a' 1E61h, ' ' kbSpace). Control characters are their keys: 13 kbEnter,
// 10 kbCtrlEnter, 9 kbTab, 8 and 127 kbBack, 27 kbEsc, 1..26 Ctrl+letter
// (the letter's scan code, the control character). Characters 128..255
// have scan code 0. 0 gives kbNoKey.
Word Key_From_Char(Byte Ch);

// Decodes the first item at the start of Bytes. Returns the number of bytes
// it takes, and Event:
//   evKeyDown    KeyCode as in TEvent.h, ShiftState from the sequence's
//                modifiers (kbShift, kbCtrlShift, kbAltShift);
//   evMouseDown  Buttons = the button pressed (mbLeftButton ...);
//   evMouseUp    Buttons = the button released (0 when the report does
//                not say which);
//   evMouseMove  Buttons = the buttons held;
//   evMouseWheel Wheel = mwUp or mwDown;
//   mouse Where is 0-based; Double is never set here (TMouseTracker does);
//   evNothing    for items that mean nothing here: unknown sequences,
//                characters outside code page 437, paste marks, NUL.
// Returns 0 (Event untouched) when Bytes is empty or holds only the start
// of an item that more bytes may complete; call again when more came, or
// with Final = true when none came within the Esc delay: then an Esc that
// begins nothing complete is the Esc key itself and a broken tail is
// skipped. With Final = true the result is 0 only for empty Bytes.
std::size_t Decode_Input(std::string_view Bytes, bool Final, TEvent& Event);
