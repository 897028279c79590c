#include "tv/platform/TermAttr.h"

namespace {

// PC colour order (blue first) to ANSI order (red first).
constexpr int Ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Ansi_Of(int Pc) {
    return Ansi[Pc & 7] + (Pc & 8);
}

} // namespace

RTermAttr Map_Attribute(Byte Attr, bool Blinking, int Colors) {
    RTermAttr r;
    const int fg = Attr & 0x0F;
    int bg = Attr >> 4;
    if (Blinking) {
        r.Blink = (Attr & 0x80) != 0;
        bg &= 7;
    }
    if (Colors >= 16) {
        r.Fg = Ansi_Of(fg);
        r.Bg = Ansi_Of(bg);
    } else if (Colors >= 8) {
        r.Fg = Ansi_Of(fg & 7);
        r.Bold = (fg & 8) != 0;
        r.Bg = Ansi_Of(bg & 7);
    } else {
        r.Bold = (fg & 8) != 0;
        if ((bg & 7) != 0) {
            r.Reverse = true;
            r.Hidden = (fg & 7) == (bg & 7);
        } else {
            r.Underline = (fg & 7) == 1;
            r.Hidden = fg == 0;
        }
    }
    return r;
}
