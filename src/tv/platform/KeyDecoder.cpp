#include "tv/platform/KeyDecoder.h"

#include "tv/platform/Cp437.h"

namespace {

// The keys the sequences name, and their classic codes: plain, with Shift,
// with Ctrl, with Alt (scan codes; the character is 0).
enum TNamedKey { nkUp, nkDown, nkLeft, nkRight, nkHome, nkEnd, nkPgUp, nkPgDn, nkIns, nkDel, nkF1 };

struct RKeyCodes {
    Word Plain, Shift, Ctrl, Alt;
};

constexpr RKeyCodes Named[] = {
    {kbUp, kbUp, 0x8D00, 0x9800},         {kbDown, kbDown, 0x9100, 0xA000},
    {kbLeft, kbLeft, kbCtrlLeft, 0x9B00}, {kbRight, kbRight, kbCtrlRight, 0x9D00},
    {kbHome, kbHome, kbCtrlHome, 0x9700}, {kbEnd, kbEnd, kbCtrlEnd, 0x9F00},
    {kbPgUp, kbPgUp, kbCtrlPgUp, 0x9900}, {kbPgDn, kbPgDn, kbCtrlPgDn, 0xA100},
    {kbIns, kbShiftIns, 0x9200, 0xA200},  {kbDel, kbShiftDel, 0x9300, 0xA300},
};

// F1..F12: scan codes of plain, Shift, Ctrl, Alt.
RKeyCodes Function_Key(int N) {
    if (N <= 10) {
        const Word n = static_cast<Word>(N - 1);
        return {static_cast<Word>((0x3B + n) << 8), static_cast<Word>((0x54 + n) << 8),
                static_cast<Word>((0x5E + n) << 8), static_cast<Word>((0x68 + n) << 8)};
    }
    const Word n = static_cast<Word>(N - 11);
    return {static_cast<Word>((0x85 + n) << 8), static_cast<Word>((0x87 + n) << 8),
            static_cast<Word>((0x89 + n) << 8), static_cast<Word>((0x8B + n) << 8)};
}

// The ShiftState of an xterm modifier parameter (1 + bit mask of Shift 1,
// Alt 2, Ctrl 4, Meta 8).
Word Shift_State(int Mod) {
    if (Mod < 2)
        return 0;
    const int bits = Mod - 1;
    Word s = 0;
    if (bits & 1)
        s |= kbShift;
    if (bits & (2 | 8))
        s |= kbAltShift;
    if (bits & 4)
        s |= kbCtrlShift;
    return s;
}

void Set_Key(TEvent& Event, Word KeyCode, Word ShiftState) {
    Event = TEvent{};
    Event.What = evKeyDown;
    Event.KeyDown.KeyCode = KeyCode;
    Event.KeyDown.ShiftState = ShiftState;
}

// Ctrl wins over Alt over Shift, as on the PC keyboard.
void Set_Coded(TEvent& Event, const RKeyCodes& K, Word ShiftState) {
    Word code = K.Plain;
    if (ShiftState & kbCtrlShift)
        code = K.Ctrl;
    else if (ShiftState & kbAltShift)
        code = K.Alt;
    else if (ShiftState & kbShift)
        code = K.Shift;
    Set_Key(Event, code, ShiftState);
}

void Set_Named(TEvent& Event, int Key, Word ShiftState) {
    if (Key >= nkF1)
        Set_Coded(Event, Function_Key(Key - nkF1 + 1), ShiftState);
    else
        Set_Coded(Event, Named[Key], ShiftState);
}

void Set_Nothing(TEvent& Event) {
    Event = TEvent{};
}

// Scan codes of the US keyboard for ASCII 32..126.
Byte Ascii_Scan(Byte Ch) {
    static const struct {
        Byte Scan;
        const char* Chars;
    } keys[] = {
        {0x29, "`~"},  {0x02, "1!"}, {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"},
        {0x07, "6^"},  {0x08, "7&"}, {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"},
        {0x0D, "=+"},  {0x10, "qQ"}, {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},
        {0x15, "yY"},  {0x16, "uU"}, {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"},
        {0x1B, "]}"},  {0x1E, "aA"}, {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"},
        {0x23, "hH"},  {0x24, "jJ"}, {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""},
        {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"}, {0x30, "bB"},
        {0x31, "nN"},  {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"}, {0x39, " "},
    };
    for (const auto& k : keys)
        for (const char* p = k.Chars; *p; ++p)
            if (static_cast<Byte>(*p) == Ch)
                return k.Scan;
    return 0;
}

// A character key pressed with Alt.
void Set_Alt_Char(TEvent& Event, Byte Ch) {
    Word code = Get_Alt_Code(static_cast<char>(Ch));
    if (code == 0) {
        if (Ch >= '1' && Ch <= '9')
            code = static_cast<Word>((0x78 + Ch - '1') << 8);
        else if (Ch == '0')
            code = 0x8100;
        else if (Ch == '-')
            code = 0x8200;
        else if (Ch == '=')
            code = 0x8300;
        else if (Ch == 8 || Ch == 127)
            code = 0x0E00;
        else if (Ch == 9)
            code = 0xA500;
        else if (Ch == 13)
            code = 0x1C00;
        else
            code = Key_From_Char(Ch);
    }
    Set_Key(Event, code, kbAltShift);
}

// Alt added to an event decoded after an Esc prefix.
void Add_Alt(TEvent& Event, std::string_view Item) {
    if (Event.What != evKeyDown)
        return;
    const Word code = Event.KeyDown.KeyCode;
    if (Item.size() == 1 && Item[0] == 0x1B) {
        // Esc Esc: the Esc key (with Alt, if the terminal meant that).
        Event.KeyDown.ShiftState |= kbAltShift;
        return;
    }
    const Byte ch = static_cast<Byte>(code & 0xFF);
    if (ch != 0 && (code >> 8) != 0) {
        Set_Alt_Char(Event, ch);
        return;
    }
    if (ch != 0) {
        // A character without a key (code page 437 from UTF-8).
        Event.KeyDown.ShiftState |= kbAltShift;
        return;
    }
    // A named key: find its Alt form.
    for (const RKeyCodes& k : Named)
        if (code == k.Plain || code == k.Shift) {
            Set_Key(Event, k.Alt, Event.KeyDown.ShiftState | kbAltShift);
            return;
        }
    for (int n = 1; n <= 12; ++n) {
        const RKeyCodes k = Function_Key(n);
        if (code == k.Plain || code == k.Shift) {
            Set_Key(Event, k.Alt, Event.KeyDown.ShiftState | kbAltShift);
            return;
        }
    }
    Event.KeyDown.ShiftState |= kbAltShift;
}

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

// Parameters of a control sequence: numbers separated by ';' (sub-fields
// after ':' are ignored). Missing ones read as Default.
struct RParams {
    static constexpr int MAX = 8;
    int Value[MAX] = {};
    bool Given[MAX] = {};
    int Count = 0;
    int Get(int I, int Default) const { return I < Count && Given[I] ? Value[I] : Default; }
};

RParams Parse_Params(std::string_view P) {
    RParams r;
    r.Count = 1;
    bool sub = false;
    for (char c : P) {
        if (c == ';') {
            if (r.Count < RParams::MAX)
                ++r.Count;
            sub = false;
        } else if (c == ':') {
            sub = true;
        } else if (Is_Digit(c) && !sub) {
            const int i = r.Count - 1;
            if (r.Value[i] < 100000)
                r.Value[i] = r.Value[i] * 10 + (c - '0');
            r.Given[i] = true;
        }
    }
    return r;
}

void Set_Mouse(TEvent& Event, Word What, int X, int Y) {
    Event = TEvent{};
    Event.What = What;
    Event.Mouse.Where = TPoint{X < 0 ? 0 : X, Y < 0 ? 0 : Y};
}

Byte Button_Of(int Code) {
    switch (Code & 3) {
    case 0:
        return mbLeftButton;
    case 1:
        return mbMiddleButton;
    case 2:
        return mbRightButton;
    default:
        return 0;
    }
}

// A mouse report's button code (X10 and SGR share the bits) as an event.
void Decode_Mouse(TEvent& Event, int Code, int X, int Y, bool Release) {
    if (Code & 64) {
        // Wheel: 64 up, 65 down; 66 and 67 (sideways) mean nothing here.
        if ((Code & 3) > 1 || Release || (Code & 128)) {
            Set_Nothing(Event);
            return;
        }
        Set_Mouse(Event, evMouseWheel, X, Y);
        Event.Mouse.Wheel = (Code & 1) ? mwDown : mwUp;
        return;
    }
    if (Code & 128) {
        Set_Nothing(Event); // buttons 8..11
        return;
    }
    if (Code & 32) {
        Set_Mouse(Event, evMouseMove, X, Y);
        Event.Mouse.Buttons = Button_Of(Code);
        return;
    }
    Set_Mouse(Event, Release ? evMouseUp : evMouseDown, X, Y);
    Event.Mouse.Buttons = Button_Of(Code);
}

// The final byte and parameters of a CSI key sequence as a key.
void Decode_Csi_Key(TEvent& Event, char Final, std::string_view ParamText) {
    if (!ParamText.empty() && !Is_Digit(ParamText[0]) && ParamText[0] != ';') {
        Set_Nothing(Event); // private forms ("?", ">"): answers, not keys
        return;
    }
    const RParams p = Parse_Params(ParamText);
    const Word mods = Shift_State(p.Get(1, 1));
    switch (Final) {
    case 'A':
        return Set_Named(Event, nkUp, mods);
    case 'B':
        return Set_Named(Event, nkDown, mods);
    case 'C':
        return Set_Named(Event, nkRight, mods);
    case 'D':
        return Set_Named(Event, nkLeft, mods);
    case 'H':
        return Set_Named(Event, nkHome, mods);
    case 'F':
        return Set_Named(Event, nkEnd, mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return Set_Named(Event, nkF1 + (Final - 'P'), mods);
    case 'Z':
        return Set_Key(Event, kbShiftTab, kbShift | mods);
    case 'a': // rxvt: Shift + arrows
        return Set_Named(Event, nkUp, kbShift);
    case 'b':
        return Set_Named(Event, nkDown, kbShift);
    case 'c':
        return Set_Named(Event, nkRight, kbShift);
    case 'd':
        return Set_Named(Event, nkLeft, kbShift);
    case 'u': {
        // "CSI code ; mod u": a character key with modifiers spelled out.
        const int cp = p.Get(0, 0);
        const int ch = cp == 27 ? 27 : Glyph_To_Cp437(static_cast<char32_t>(cp));
        if (ch <= 0)
            return Set_Nothing(Event);
        if (mods & kbAltShift)
            return Set_Alt_Char(Event, static_cast<Byte>(ch));
        if ((mods & kbCtrlShift) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')))
            return Set_Key(Event, Key_From_Char(static_cast<Byte>(ch & 0x1F)), mods);
        return Set_Key(Event, Key_From_Char(static_cast<Byte>(ch)), mods);
    }
    case '~':
    case '^':
    case '$':
    case '@': {
        Word m = mods;
        if (Final == '^') // rxvt: the final byte is the modifier
            m |= kbCtrlShift;
        else if (Final == '$')
            m |= kbShift;
        else if (Final == '@')
            m |= kbCtrlShift | kbShift;
        switch (p.Get(0, 0)) {
        case 1:
        case 7:
            return Set_Named(Event, nkHome, m);
        case 2:
            return Set_Named(Event, nkIns, m);
        case 3:
            return Set_Named(Event, nkDel, m);
        case 4:
        case 8:
            return Set_Named(Event, nkEnd, m);
        case 5:
            return Set_Named(Event, nkPgUp, m);
        case 6:
            return Set_Named(Event, nkPgDn, m);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Set_Named(Event, nkF1 + p.Get(0, 0) - 11, m);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return Set_Named(Event, nkF1 + 5 + p.Get(0, 0) - 17, m);
        case 23:
        case 24:
            return Set_Named(Event, nkF1 + 10 + p.Get(0, 0) - 23, m);
        // rxvt's shifted function keys: Shift+F3..F10 (F1, F2 overlap F11, F12).
        case 25:
        case 26:
            return Set_Named(Event, nkF1 + 2 + p.Get(0, 0) - 25, m | kbShift);
        case 28:
        case 29:
            return Set_Named(Event, nkF1 + 4 + p.Get(0, 0) - 28, m | kbShift);
        case 31:
        case 32:
        case 33:
        case 34:
            return Set_Named(Event, nkF1 + 6 + p.Get(0, 0) - 31, m | kbShift);
        default:
            return Set_Nothing(Event); // paste marks 200/201, unknown keys
        }
    }
    default:
        return Set_Nothing(Event);
    }
}

// The longest control sequence taken; anything longer is garbage.
constexpr std::size_t MAX_SEQUENCE = 64;

std::size_t Decode_Csi(std::string_view B, bool Final, TEvent& Event) {
    // B starts with ESC '['.
    if (B.size() < 3) {
        if (!Final)
            return 0;
        // Alt+[ ; the sequence would be broken.
        Set_Alt_Char(Event, '[');
        return 2;
    }
    if (B[2] == '[') {
        // Linux console: F1..F5 as ESC [ [ A..E.
        if (B.size() < 4) {
            if (!Final)
                return 0;
            Set_Nothing(Event);
            return 3;
        }
        if (B[3] >= 'A' && B[3] <= 'E')
            Set_Named(Event, nkF1 + (B[3] - 'A'), 0);
        else
            Set_Nothing(Event);
        return 4;
    }
    if (B[2] == 'M') {
        // X10 mouse: three bytes, each value + 32.
        if (B.size() < 6) {
            if (!Final)
                return 0;
            Set_Nothing(Event);
            return B.size();
        }
        const int code = static_cast<Byte>(B[3]) - 32;
        const int x = static_cast<Byte>(B[4]) - 33;
        const int y = static_cast<Byte>(B[5]) - 33;
        if ((code & 3) == 3 && !(code & (32 | 64)))
            Decode_Mouse(Event, code, x, y, true); // release: the button is not said
        else
            Decode_Mouse(Event, code, x, y, false);
        if (Event.What == evMouseUp)
            Event.Mouse.Buttons = 0;
        return 6;
    }
    // Parameter bytes 30h..3Fh, intermediates 20h..2Fh, a final 40h..7Eh.
    std::size_t i = 2;
    while (i < B.size() && i < MAX_SEQUENCE) {
        const auto c = static_cast<Byte>(B[i]);
        if (c >= 0x40 && c <= 0x7E)
            break;
        if (c < 0x20 || c > 0x3F) {
            // Broken: drop what came so far; the stray byte starts anew.
            Set_Nothing(Event);
            return i;
        }
        ++i;
    }
    if (i >= MAX_SEQUENCE) {
        Set_Nothing(Event);
        return i;
    }
    if (i >= B.size()) {
        if (!Final)
            return 0;
        Set_Nothing(Event);
        return B.size();
    }
    const char fin = B[i];
    const std::string_view params = B.substr(2, i - 2);
    if (!params.empty() && params[0] == '<' && (fin == 'M' || fin == 'm')) {
        const RParams p = Parse_Params(params.substr(1));
        Decode_Mouse(Event, p.Get(0, 0), p.Get(1, 1) - 1, p.Get(2, 1) - 1, fin == 'm');
        return i + 1;
    }
    for (char c : params)
        if (static_cast<Byte>(c) < 0x30) {
            Set_Nothing(Event); // intermediates: not a key
            return i + 1;
        }
    Decode_Csi_Key(Event, fin, params);
    return i + 1;
}

std::size_t Decode_Ss3(std::string_view B, bool Final, TEvent& Event) {
    // B starts with ESC 'O'. Some terminals put a modifier digit before
    // the final byte ("ESC O 5 P").
    std::size_t i = 2;
    Word mods = 0;
    if (i < B.size() && Is_Digit(B[i])) {
        mods = Shift_State(B[i] - '0');
        ++i;
    }
    if (i >= B.size()) {
        if (!Final)
            return 0;
        if (B.size() == 2) {
            Set_Alt_Char(Event, 'O');
            return 2;
        }
        Set_Nothing(Event);
        return B.size();
    }
    const char f = B[i];
    switch (f) {
    case 'A':
        Set_Named(Event, nkUp, mods);
        break;
    case 'B':
        Set_Named(Event, nkDown, mods);
        break;
    case 'C':
        Set_Named(Event, nkRight, mods);
        break;
    case 'D':
        Set_Named(Event, nkLeft, mods);
        break;
    case 'H':
        Set_Named(Event, nkHome, mods);
        break;
    case 'F':
        Set_Named(Event, nkEnd, mods);
        break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        Set_Named(Event, nkF1 + (f - 'P'), mods);
        break;
    case 'a': // rxvt: Ctrl + arrows
        Set_Named(Event, nkUp, kbCtrlShift);
        break;
    case 'b':
        Set_Named(Event, nkDown, kbCtrlShift);
        break;
    case 'c':
        Set_Named(Event, nkRight, kbCtrlShift);
        break;
    case 'd':
        Set_Named(Event, nkLeft, kbCtrlShift);
        break;
    case 'M': // the keypad in application mode
        Set_Key(Event, kbEnter, mods);
        break;
    default:
        if (f >= 'j' && f <= 'y') {
            static const char keypad[] = "*+,-./0123456789";
            Set_Key(Event, Key_From_Char(static_cast<Byte>(keypad[f - 'j'])), mods);
        } else if (f == 'X') {
            Set_Key(Event, Key_From_Char('='), mods);
        } else {
            Set_Nothing(Event);
        }
    }
    return i + 1;
}

} // namespace

Word Key_From_Char(Byte Ch) {
    switch (Ch) {
    case 0:
        return kbNoKey;
    case 8:
    case 127:
        return kbBack;
    case 9:
        return kbTab;
    case 10:
        return kbCtrlEnter;
    case 13:
        return kbEnter;
    case 27:
        return kbEsc;
    case 28:
        return 0x2B1C;
    case 29:
        return 0x1B1D;
    case 30:
        return 0x071E;
    case 31:
        return 0x0C1F;
    default:
        break;
    }
    if (Ch < 27)
        return static_cast<Word>(Get_Alt_Code(static_cast<char>('a' + Ch - 1)) | Ch);
    if (Ch < 128)
        return static_cast<Word>(Ascii_Scan(Ch) << 8 | Ch);
    return Ch;
}

std::size_t Decode_Input(std::string_view Bytes, bool Final, TEvent& Event) {
    if (Bytes.empty())
        return 0;
    const auto b0 = static_cast<Byte>(Bytes[0]);
    if (b0 == 0x1B) {
        if (Bytes.size() == 1) {
            if (!Final)
                return 0;
            Set_Key(Event, kbEsc, 0);
            return 1;
        }
        if (Bytes[1] == '[')
            return Decode_Csi(Bytes, Final, Event);
        if (Bytes[1] == 'O')
            return Decode_Ss3(Bytes, Final, Event);
        // Esc before anything else is Alt: Alt+letter, Alt+F3 as Esc + F3.
        TEvent inner;
        const std::size_t n = Decode_Input(Bytes.substr(1), Final, inner);
        if (n == 0)
            return 0;
        Event = inner;
        Add_Alt(Event, Bytes.substr(1, n));
        return n + 1;
    }
    if (b0 < 0x80) {
        const Word code = Key_From_Char(b0);
        if (code == kbNoKey) {
            Set_Nothing(Event);
            return 1;
        }
        Word shift = 0;
        if (b0 < 27 && b0 != 8 && b0 != 9 && b0 != 13)
            shift = kbCtrlShift;
        Set_Key(Event, code, shift);
        return 1;
    }
    char32_t cp = 0;
    const int n = Decode_Utf8(Bytes, cp);
    if (n == 0 && !Final)
        return 0;
    if (n == 0 && Bytes.size() > 1) {
        // The start of a character that never came whole: drop it.
        Set_Nothing(Event);
        return Bytes.size();
    }
    if (n <= 0) {
        // Not UTF-8 (or a lone lead byte): a Meta key that sets the high bit.
        Set_Alt_Char(Event, b0 & 0x7F);
        return 1;
    }
    // A glyph of the control range (a smiley, the house) is that character,
    // not a control key: no scan code.
    const int ch = Glyph_To_Cp437(cp);
    if (ch <= 0)
        Set_Nothing(Event);
    else
        Set_Key(Event, static_cast<Word>(ch), 0);
    return static_cast<std::size_t>(n);
}
