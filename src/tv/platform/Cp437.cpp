#include "tv/platform/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr char16_t Glyphs[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, //
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, //
};

using TPair = std::pair<char32_t, Byte>;

// Code points sorted for a binary search: the glyphs, plus the ASCII
// control points (typed keys) and the usual second reading of E1h (beta).
struct TReverse {
    std::array<TPair, 256 + 32 + 1> Pairs{};
    std::size_t Count = 0;
    TReverse() {
        for (int i = 0; i < 256; ++i)
            Pairs[Count++] = {Glyphs[i], static_cast<Byte>(i)};
        for (int i = 1; i < 32; ++i)
            Pairs[Count++] = {static_cast<char32_t>(i), static_cast<Byte>(i)};
        Pairs[Count++] = {0x7F, 0x7F};
        Pairs[Count++] = {0x03B2, 0xE1};
        std::sort(Pairs.begin(), Pairs.begin() + Count);
    }
};

const TReverse& Reverse() {
    static const TReverse table;
    return table;
}

} // namespace

char32_t Cp437_Glyph(Byte Ch) {
    return Glyphs[Ch];
}

int Glyph_To_Cp437(char32_t Cp) {
    if (Cp < 0x7F)
        return static_cast<int>(Cp);
    const TReverse& r = Reverse();
    auto end = r.Pairs.begin() + r.Count;
    auto it = std::lower_bound(r.Pairs.begin(), end, TPair{Cp, 0});
    if (it == end || it->first != Cp)
        return -1;
    return it->second;
}

void Append_Utf8(std::string& Out, char32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

int Decode_Utf8(std::string_view Bytes, char32_t& Cp) {
    if (Bytes.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(Bytes[0]);
    int len = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (b0 < 0x80) {
        Cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, value = b0 & 0x1F, least = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, value = b0 & 0x0F, least = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, value = b0 & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        if (static_cast<std::size_t>(i) >= Bytes.size())
            return 0;
        const auto b = static_cast<unsigned char>(Bytes[i]);
        if ((b & 0xC0) != 0x80)
            return -1;
        value = (value << 6) | (b & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    Cp = value;
    return len;
}

std::string Cp437_Glyphs_To_Utf8(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        const char32_t cp = Glyphs[static_cast<Byte>(c)];
        Append_Utf8(out, cp == 0 ? U' ' : cp);
    }
    return out;
}

std::string Utf8_To_Cp437(std::string_view Text, char Replacement) {
    std::string out;
    out.reserve(Text.size());
    while (!Text.empty()) {
        char32_t cp = 0;
        int n = Decode_Utf8(Text, cp);
        if (n <= 0) {
            // A broken or cut sequence: one byte gone, one replacement.
            out += Replacement;
            Text.remove_prefix(1);
            continue;
        }
        const int ch = Glyph_To_Cp437(cp);
        out += ch < 0 ? Replacement : static_cast<char>(ch);
        Text.remove_prefix(static_cast<std::size_t>(n));
    }
    return out;
}
