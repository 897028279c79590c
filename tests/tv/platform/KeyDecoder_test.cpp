#include "tv/platform/KeyDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Show(std::string_view Bytes) {
    std::string out;
    for (char c : Bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

struct RKeyCase {
    const char* Bytes;
    Word KeyCode;
    Word ShiftState;
};

// Complete key items: each decodes whole, with Final false (the terminal's
// usual case) and with Final true alike.
const RKeyCase KeyCases[] = {
    // plain characters and control keys
    {"a", 0x1E61, 0},
    {"A", 0x1E41, 0},
    {" ", kbSpace, 0},
    {"1", 0x0231, 0},
    {"~", 0x297E, 0},
    {"\r", kbEnter, 0},
    {"\n", kbCtrlEnter, kbCtrlShift},
    {"\t", kbTab, 0},
    {"\x7f", kbBack, 0},
    {"\x08", kbBack, 0},
    {"\x01", 0x1E01, kbCtrlShift},
    {"\x19", 0x1519, kbCtrlShift}, // Ctrl+Y
    // UTF-8 into code page 437; glyphs of the control range are characters
    {"\xc3\xa4", 132, 0},      // ä
    {"\xc3\x9f", 225, 0},      // ß
    {"\xe2\x94\x80", 0xC4, 0}, // ─
    {"\xe2\x98\xba", 0x01, 0}, // ☺ is character 1, not Ctrl+A
    {"\xe2\x8c\x82", 0x7F, 0}, // ⌂ is character 127, not Backspace
    {"\xc2\xa0", 0xFF, 0},
    // cursor keys: CSI and SS3, with modifiers
    {"\x1b[A", kbUp, 0},
    {"\x1b[B", kbDown, 0},
    {"\x1b[C", kbRight, 0},
    {"\x1b[D", kbLeft, 0},
    {"\x1bOA", kbUp, 0},
    {"\x1bOD", kbLeft, 0},
    {"\x1b[1;5D", kbCtrlLeft, kbCtrlShift},
    {"\x1b[1;5C", kbCtrlRight, kbCtrlShift},
    {"\x1b[1;2A", kbUp, kbShift},
    {"\x1b[1;3A", 0x9800, kbAltShift},
    {"\x1bOd", kbCtrlLeft, kbCtrlShift}, // rxvt
    {"\x1b[d", kbLeft, kbShift},         // rxvt
    {"\x1b[H", kbHome, 0},
    {"\x1b[F", kbEnd, 0},
    {"\x1bOH", kbHome, 0},
    {"\x1bOF", kbEnd, 0},
    {"\x1b[1~", kbHome, 0},
    {"\x1b[7~", kbHome, 0},
    {"\x1b[4~", kbEnd, 0},
    {"\x1b[8~", kbEnd, 0},
    {"\x1b[1;5H", kbCtrlHome, kbCtrlShift},
    {"\x1b[1;5F", kbCtrlEnd, kbCtrlShift},
    {"\x1b[2~", kbIns, 0},
    {"\x1b[3~", kbDel, 0},
    {"\x1b[2;2~", kbShiftIns, kbShift},
    {"\x1b[3;2~", kbShiftDel, kbShift},
    {"\x1b[5~", kbPgUp, 0},
    {"\x1b[6~", kbPgDn, 0},
    {"\x1b[5;5~", kbCtrlPgUp, kbCtrlShift},
    {"\x1b[6;5~", kbCtrlPgDn, kbCtrlShift},
    {"\x1b[5^", kbCtrlPgUp, kbCtrlShift}, // rxvt
    {"\x1b[Z", kbShiftTab, kbShift},
    // function keys in their various spellings
    {"\x1bOP", kbF1, 0},
    {"\x1bOQ", kbF2, 0},
    {"\x1bOR", kbF3, 0},
    {"\x1bOS", kbF4, 0},
    {"\x1b[11~", kbF1, 0},
    {"\x1b[14~", kbF4, 0},
    {"\x1b[[A", kbF1, 0}, // Linux console
    {"\x1b[[E", kbF5, 0},
    {"\x1b[15~", kbF5, 0},
    {"\x1b[17~", kbF6, 0},
    {"\x1b[18~", kbF7, 0},
    {"\x1b[19~", kbF8, 0},
    {"\x1b[20~", kbF9, 0},
    {"\x1b[21~", kbF10, 0},
    {"\x1b[23~", kbF11, 0},
    {"\x1b[24~", kbF12, 0},
    {"\x1b[17;2~", kbShiftF6, kbShift},
    {"\x1b[29~", kbShiftF6, kbShift}, // rxvt
    {"\x1b[15;5~", kbCtrlF5, kbCtrlShift},
    {"\x1b[1;3R", kbAltF3, kbAltShift},
    {"\x1bO3R", kbAltF3, kbAltShift},
    {"\x1b[13;3~", kbAltF3, kbAltShift},
    {"\x1b\x1bOR", kbAltF3, kbAltShift}, // Esc-prefixed F3
    {"\x1b[1;2P", 0x5400, kbShift},      // Shift+F1
    {"\x1b[21;3~", 0x7100, kbAltShift},  // Alt+F10
    // Alt: Esc-prefixed and 8-bit meta
    {"\x1bx", kbAltX, kbAltShift},
    {"\x1bX", kbAltX, kbAltShift},
    {"\x1b"
     "a",
     kbAltA, kbAltShift},
    {"\x1bO", kbAltO, kbAltShift}, // only when Final: see the prefix table
    {"\x1b"
     "1",
     0x7800, kbAltShift},
    {"\x1b"
     "0",
     0x8100, kbAltShift},
    {"\x1b\x7f", 0x0E00, kbAltShift},
    {"\x1b\x1b[A", 0x9800, kbAltShift},
    {"\xf8", kbAltX, kbAltShift}, // 'x' | 80h, not UTF-8
    {"\xe6", kbAltF, kbAltShift}, // a UTF-8 lead byte with nothing after it
    // keypad in application mode, "CSI u" keys
    {"\x1bOM", kbEnter, 0},
    {"\x1bOk", 0x0D2B, 0}, // '+'
    {"\x1b[120;3u", kbAltX, kbAltShift},
    {"\x1b[27u", kbEsc, 0},
};

TEST(KeyDecoder, DecodesKeys) {
    for (const RKeyCase& c : KeyCases) {
        const std::string_view bytes(c.Bytes);
        for (bool final : {false, true}) {
            TEvent e;
            const std::size_t n = Decode_Input(bytes, final, e);
            // Items that are prefixes of longer ones only decode when Final.
            if (!final && n == 0)
                continue;
            SCOPED_TRACE(Show(bytes) + (final ? " final" : ""));
            EXPECT_EQ(n, bytes.size());
            EXPECT_EQ(e.What, evKeyDown);
            EXPECT_EQ(e.KeyDown.KeyCode, c.KeyCode) << std::hex << e.KeyDown.KeyCode;
            EXPECT_EQ(e.KeyDown.ShiftState, c.ShiftState);
        }
    }
}

TEST(KeyDecoder, PrefixesWaitUnlessFinal) {
    // The start of an item: nothing yet; with Final it becomes something.
    struct {
        const char* Bytes;
        Word FinalKey; // kbNoKey: skipped as evNothing
    } cases[] = {
        {"\x1b", kbEsc},        {"\x1b[", 0x1A5B},     {"\x1b[1;5", kbNoKey}, {"\x1bO", kbAltO},
        {"\x1b[<0;3", kbNoKey}, {"\x1b[M !", kbNoKey}, {"\xc3", kbAltC},      {"\xe2\x94", kbNoKey},
        {"\x1b\x1b", kbEsc},    {"\x1b[[", kbNoKey},
    };
    for (const auto& c : cases) {
        const std::string_view bytes(c.Bytes);
        SCOPED_TRACE(Show(bytes));
        TEvent e;
        EXPECT_EQ(Decode_Input(bytes, false, e), 0u);
        const std::size_t n = Decode_Input(bytes, true, e);
        EXPECT_GT(n, 0u);
        if (c.FinalKey == kbNoKey) {
            EXPECT_EQ(e.What, evNothing);
        } else {
            EXPECT_EQ(e.What, evKeyDown);
            EXPECT_EQ(e.KeyDown.KeyCode, c.FinalKey) << std::hex << e.KeyDown.KeyCode;
        }
    }
}

TEST(KeyDecoder, SkipsWhatMeansNothing) {
    struct {
        const char* Bytes;
        std::size_t Length;
    } cases[] = {
        {"\x1b[200~", 6},                         // paste marks
        {"\x1b[201~", 6},        {"\x1b[99~", 5}, // unknown key
        {"\x1b[?1;2c", 7},                        // a device answer
        {"\x1b[1 q", 5},                          // intermediate byte
        {"\xe4\xb8\xad", 3},                      // 中: no code page 437 character
        {"\xf0\x9f\x98\x80", 4},                  // an emoji
        {"\x1b[1;5\x01", 5},                      // broken: dropped up to the stray byte
    };
    const std::string endless = "\x1b[" + std::string(70, '1');
    for (const auto& c : cases) {
        const std::string bytes(c.Bytes);
        SCOPED_TRACE(Show(bytes));
        TEvent e;
        e.What = evKeyDown;
        EXPECT_EQ(Decode_Input(bytes, false, e), c.Length);
        EXPECT_EQ(e.What, evNothing);
    }
    // A sequence that never ends is cut at the longest one taken.
    TEvent e;
    EXPECT_EQ(Decode_Input(endless, false, e), 64u);
    EXPECT_EQ(e.What, evNothing);
}

TEST(KeyDecoder, DecodesMouseReports) {
    struct {
        const char* Bytes;
        Word What;
        Byte Buttons;
        Byte Wheel;
        TPoint Where;
    } cases[] = {
        {"\x1b[<0;1;1M", evMouseDown, mbLeftButton, 0, {0, 0}},
        {"\x1b[<0;10;5m", evMouseUp, mbLeftButton, 0, {9, 4}},
        {"\x1b[<2;80;25M", evMouseDown, mbRightButton, 0, {79, 24}},
        {"\x1b[<1;3;4M", evMouseDown, mbMiddleButton, 0, {2, 3}},
        {"\x1b[<32;7;8M", evMouseMove, mbLeftButton, 0, {6, 7}}, // drag
        {"\x1b[<64;2;2M", evMouseWheel, 0, mwUp, {1, 1}},
        {"\x1b[<65;2;2M", evMouseWheel, 0, mwDown, {1, 1}},
        {"\x1b[<16;5;5M", evMouseDown, mbLeftButton, 0, {4, 4}}, // with Ctrl
        {"\x1b[<0;300;200M", evMouseDown, mbLeftButton, 0, {299, 199}},
        {"\x1b[M !!", evMouseDown, mbLeftButton, 0, {0, 0}}, // X10
        {"\x1b[M#++", evMouseUp, 0, 0, {10, 10}},
        {"\x1b[M`!!", evMouseWheel, 0, mwUp, {0, 0}},
    };
    for (const auto& c : cases) {
        const std::string_view bytes(c.Bytes);
        SCOPED_TRACE(Show(bytes));
        TEvent e;
        ASSERT_EQ(Decode_Input(bytes, false, e), bytes.size());
        EXPECT_EQ(e.What, c.What);
        EXPECT_EQ(e.Mouse.Buttons, c.Buttons);
        EXPECT_EQ(e.Mouse.Wheel, c.Wheel);
        EXPECT_EQ(e.Mouse.Where, c.Where);
        EXPECT_FALSE(e.Mouse.Double);
    }
    // Sideways wheel and extra buttons mean nothing here.
    for (const char* b : {"\x1b[<66;1;1M", "\x1b[<128;1;1M"}) {
        TEvent e;
        EXPECT_EQ(Decode_Input(b, false, e), std::strlen(b));
        EXPECT_EQ(e.What, evNothing);
    }
}

TEST(KeyDecoder, SplitsAStreamIntoItems) {
    // What arrives in one read: several keys, a click, text, back to back.
    const std::string stream = "ab\x1b[A\x1b[<0;2;3M\x1b[<0;2;3m\xc3\xa4\x1bx\r\x1b[1;5D";
    const std::vector<Word> whats = {evKeyDown, evKeyDown, evKeyDown, evMouseDown, evMouseUp,
                                     evKeyDown, evKeyDown, evKeyDown, evKeyDown};
    const std::vector<Word> keys = {0x1E61, 0x3062, kbUp, 0, 0, 132, kbAltX, kbEnter, kbCtrlLeft};
    std::string_view rest = stream;
    std::size_t i = 0;
    while (!rest.empty()) {
        TEvent e;
        const std::size_t n = Decode_Input(rest, false, e);
        ASSERT_GT(n, 0u) << Show(rest);
        ASSERT_LT(i, whats.size());
        EXPECT_EQ(e.What, whats[i]) << i;
        if (e.What == evKeyDown) {
            EXPECT_EQ(e.KeyDown.KeyCode, keys[i]) << i;
        }
        rest.remove_prefix(n);
        ++i;
    }
    EXPECT_EQ(i, whats.size());
}

TEST(KeyDecoder, KeyFromCharMatchesTheDecoder) {
    // The memory screen's PutText and typed bytes must agree.
    for (int c = 1; c < 128; ++c) {
        const std::string b(1, static_cast<char>(c));
        TEvent e;
        if (c == 0x1B)
            continue;
        ASSERT_EQ(Decode_Input(b, true, e), 1u);
        EXPECT_EQ(e.KeyDown.KeyCode, Key_From_Char(static_cast<Byte>(c))) << c;
        EXPECT_NE(Key_From_Char(static_cast<Byte>(c)) >> 8, 0) << "no scan code for " << c;
    }
    EXPECT_EQ(Key_From_Char(0), kbNoKey);
    EXPECT_EQ(Key_From_Char(27), kbEsc);
    EXPECT_EQ(Key_From_Char(132), 132);
}

} // namespace
