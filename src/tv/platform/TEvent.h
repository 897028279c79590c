#pragma once
// Input and message events of the text-mode framework, with the classic
// values: what kinds exist, key codes (scan code * 256 + character), and the
// information a command or broadcast carries.

#include <cstdint>

#include "shared/Types.h"

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Event kinds.
constexpr Word evNothing = 0x0000;
constexpr Word evMouseDown = 0x0001;
constexpr Word evMouseUp = 0x0002;
constexpr Word evMouseMove = 0x0004;
constexpr Word evMouseAuto = 0x0008;
constexpr Word evKeyDown = 0x0010;
constexpr Word evCommand = 0x0100;
constexpr Word evBroadcast = 0x0200;
constexpr Word evMouseWheel = 0x0400; // wheel: Wheel holds the direction
// The terminal changed its size: the screen buffer has the new size already
// and every cell must be drawn again. Comes from the screen back end; the
// program acts on it in GetEvent (resize the desktop, redraw) and clears it.
constexpr Word evResize = 0x0800;
constexpr Word evMouse = 0x000F | evMouseWheel;
constexpr Word evKeyboard = 0x0010;
constexpr Word evMessage = 0xFF00;

// Mouse buttons and wheel directions.
constexpr Byte mbLeftButton = 0x01;
constexpr Byte mbRightButton = 0x02;
constexpr Byte mbMiddleButton = 0x04;
constexpr Byte mwUp = 0x01;
constexpr Byte mwDown = 0x02;

// Shift states.
constexpr Word kbRightShift = 0x0001;
constexpr Word kbLeftShift = 0x0002;
constexpr Word kbShift = kbLeftShift | kbRightShift;
constexpr Word kbCtrlShift = 0x0004;
constexpr Word kbAltShift = 0x0008;

// Key codes: scan code in the high byte, code page 437 character in the low
// byte (0 for keys without a character).
constexpr Word kbNoKey = 0x0000;
constexpr Word kbEsc = 0x011B;
constexpr Word kbBack = 0x0E08;
constexpr Word kbTab = 0x0F09;
constexpr Word kbShiftTab = 0x0F00;
constexpr Word kbEnter = 0x1C0D;
constexpr Word kbSpace = 0x3920;
constexpr Word kbCtrlEnter = 0x1C0A;
constexpr Word kbUp = 0x4800;
constexpr Word kbDown = 0x5000;
constexpr Word kbLeft = 0x4B00;
constexpr Word kbRight = 0x4D00;
constexpr Word kbHome = 0x4700;
constexpr Word kbEnd = 0x4F00;
constexpr Word kbPgUp = 0x4900;
constexpr Word kbPgDn = 0x5100;
constexpr Word kbIns = 0x5200;
constexpr Word kbDel = 0x5300;
constexpr Word kbCtrlLeft = 0x7300;
constexpr Word kbCtrlRight = 0x7400;
constexpr Word kbCtrlHome = 0x7700;
constexpr Word kbCtrlEnd = 0x7500;
constexpr Word kbCtrlPgUp = 0x8400;
constexpr Word kbCtrlPgDn = 0x7600;
constexpr Word kbShiftIns = 0x5200 | 0x8000; // marks of our own: no DOS code
constexpr Word kbShiftDel = 0x5300 | 0x8000;
constexpr Word kbF1 = 0x3B00;
constexpr Word kbF2 = 0x3C00;
constexpr Word kbF3 = 0x3D00;
constexpr Word kbF4 = 0x3E00;
constexpr Word kbF5 = 0x3F00;
constexpr Word kbF6 = 0x4000;
constexpr Word kbF7 = 0x4100;
constexpr Word kbF8 = 0x4200;
constexpr Word kbF9 = 0x4300;
constexpr Word kbF10 = 0x4400;
constexpr Word kbF11 = 0x8500;
constexpr Word kbF12 = 0x8600;
constexpr Word kbShiftF6 = 0x5900;
constexpr Word kbCtrlF5 = 0x6200;
constexpr Word kbAltF3 = 0x6A00;
constexpr Word kbAltX = 0x2D00;
// Alt + letter: the letter's scan code, no character (see Get_Alt_Code).
constexpr Word kbAltA = 0x1E00, kbAltB = 0x3000, kbAltC = 0x2E00, kbAltD = 0x2000, kbAltE = 0x1200,
               kbAltF = 0x2100, kbAltG = 0x2200, kbAltH = 0x2300, kbAltI = 0x1700, kbAltJ = 0x2400,
               kbAltK = 0x2500, kbAltL = 0x2600, kbAltM = 0x3200, kbAltN = 0x3100, kbAltO = 0x1800,
               kbAltP = 0x1900, kbAltQ = 0x1000, kbAltR = 0x1300, kbAltS = 0x1F00, kbAltT = 0x1400,
               kbAltU = 0x1600, kbAltV = 0x2F00, kbAltW = 0x1100, kbAltY = 0x1500, kbAltZ = 0x2C00;

// The Alt code of a letter ('a'..'z' or 'A'..'Z'); 0 for anything else.
inline Word Get_Alt_Code(char c) {
    static constexpr Word codes[26] = {kbAltA, kbAltB, kbAltC, kbAltD, kbAltE, kbAltF, kbAltG,
                                       kbAltH, kbAltI, kbAltJ, kbAltK, kbAltL, kbAltM, kbAltN,
                                       kbAltO, kbAltP, kbAltQ, kbAltR, kbAltS, kbAltT, kbAltU,
                                       kbAltV, kbAltW, kbAltX, kbAltY, kbAltZ};
    if (c >= 'a' && c <= 'z')
        return codes[c - 'a'];
    if (c >= 'A' && c <= 'Z')
        return codes[c - 'A'];
    return 0;
}

// The letter of an Alt code; 0 when the code is none.
inline char Get_Alt_Char(Word KeyCode) {
    for (char c = 'A'; c <= 'Z'; ++c)
        if (Get_Alt_Code(c) == KeyCode)
            return c;
    return 0;
}

struct TEvent {
    Word What = evNothing;
    // evMouse*
    struct {
        Byte Buttons = 0;
        bool Double = false;
        Byte Wheel = 0;
        TPoint Where; // screen coordinates
    } Mouse;
    // evKeyDown
    struct {
        Word KeyCode = 0; // ScanCode * 256 + CharCode
        Word ShiftState = 0;
        Byte CharCode() const { return static_cast<Byte>(KeyCode & 0xFF); }
        Byte ScanCode() const { return static_cast<Byte>(KeyCode >> 8); }
    } KeyDown;
    // evCommand, evBroadcast
    struct {
        Word Command = 0;
        void* InfoPtr = nullptr;
        std::intptr_t InfoLong() const { return reinterpret_cast<std::intptr_t>(InfoPtr); }
    } Message;
};
