#pragma once
// Builds 32-byte directory entries and long-name fragments for unit tests.

#include <array>
#include <cstring>
#include <string>

#include "shared/Types.h"

using REntryBytes = std::array<Byte, 32>;

inline Word Pack_Time(int hour, int minute, int second) {
    return static_cast<Word>((hour << 11) | (minute << 5) | (second / 2));
}
inline Word Pack_Date(int year, int month, int day) {
    return static_cast<Word>(((year - 1980) << 9) | (month << 5) | day);
}

// Name and Ext are copied as given (pad them yourself: 8 and 3 bytes).
inline REntryBytes Make_Entry(const std::string& Name, const std::string& Ext, Byte Attr, Word Time, Word Date,
                              Longint Start, Longint Length) {
    REntryBytes e{};
    std::memcpy(e.data(), Name.data(), Name.size() < 8 ? Name.size() : 8);
    std::memcpy(e.data() + 8, Ext.data(), Ext.size() < 3 ? Ext.size() : 3);
    e[11] = Attr;
    auto put16 = [&](int at, unsigned v) {
        e[at] = static_cast<Byte>(v);
        e[at + 1] = static_cast<Byte>(v >> 8);
    };
    put16(20, static_cast<std::uint32_t>(Start) >> 16);
    put16(22, Time);
    put16(24, Date);
    put16(26, static_cast<std::uint32_t>(Start) & 0xFFFF);
    std::memcpy(e.data() + 28, &Length, 4);
    return e;
}

// A typical entry as a DOS program writes it: 05.03.1998 14:22:10.
inline REntryBytes Make_File(const std::string& Name83, Longint Start, Longint Length, Byte Attr = 0x20) {
    return Make_Entry(Name83.substr(0, 8), Name83.size() > 8 ? Name83.substr(8) : "   ", Attr,
                      Pack_Time(14, 22, 10), Pack_Date(1998, 3, 5), Start, Length);
}

// A long-name fragment with sequence byte Seq and up to 13 UTF-16 units;
// when the text is shorter, a 0 and then $FFFF fill the places.
inline REntryBytes Make_Lfn(Byte Seq, const std::u16string& Chars, Byte Checksum = 0) {
    static constexpr int at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    REntryBytes e{};
    e[0] = Seq;
    e[11] = 0x0F;
    e[13] = Checksum;
    for (int i = 0; i < 13; ++i) {
        char16_t c = i < static_cast<int>(Chars.size()) ? Chars[i] : (i == static_cast<int>(Chars.size()) ? 0 : 0xFFFF);
        e[at[i]] = static_cast<Byte>(c);
        e[at[i] + 1] = static_cast<Byte>(c >> 8);
    }
    return e;
}
