#pragma once
// Number conversions and string functions for log lines, dialog texts and
// names. Strings hold code page 437 bytes; every function returns a new string
// and keeps no state.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/Types.h"

// Conversions and formatting.

// s as a decimal Integer (optional sign, then digits). Leading blanks are
// accepted, anything after the digits (a trailing blank too) makes it no
// number. No number, or one outside -32768..32767, gives 0.
Integer s2i(const std::string& s);
// The same for Longint (-2147483648..2147483647).
Longint s2l(const std::string& s);
// i in decimal, no leading blanks or zeros.
std::string i2s(Integer i);
// l in decimal, no leading blanks or zeros (64 bits: a file's length is an
// unsigned 32-bit count).
std::string l2s(std::int64_t l);
// The parts of Line_Of: text as it is, a number in decimal as l2s gives it.
inline void Append_Part(std::string& S, std::string_view Text) {
    S.append(Text);
}
inline void Append_Part(std::string& S, std::int64_t N) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, N).ptr;
    S.append(digits, end);
}
// The parts one after the other in one string made at once, for the lines
// told many thousand times in a run ("Read sector ...", "Read cluster ...").
template <class... T> std::string Line_Of(const T&... Parts) {
    std::string s;
    s.reserve(64);
    (Append_Part(s, Parts), ...);
    return s;
}
// l right-aligned in 10 places, then " (x", Hex(l, 8), ")"; a longer number
// widens the field.
std::string l2exts(std::int64_t l);
// r in fixed-point with j decimals, right-aligned in i places (wider when the
// number needs it). Rounded to nearest; an exact tie of the binary value goes
// to the even digit.
std::string r2s(double r, Byte i, Byte j);
// l as unsigned 32 bits in upper-case hexadecimal, zero-filled to k digits;
// only the last k digits are kept. k <= 0 gives "", k above 255 counts as 255.
std::string Hex(Longint l, Integer k);
// The value of the hex digit C (0-9, A-F, a-f); any other character gives 0.
Byte H(char C);
// s read as hexadecimal, digit by digit with H; invalid characters count as
// 0; wraps around at 32 bits.
Longint Hex2L(const std::string& s);
// The first Count characters of A as a string, each NUL shown as a blank.
// A must hold at least Count bytes.
std::string ca2s(const char* A, Word Count);
std::string ca2s(const Byte* A, Word Count);
// The screen attribute Hintergrund x 16 + VorderGrund (colour numbers 0..15).
Byte GetCol(Byte VorderGrund, Byte Hintergrund);
// The progress of Now from Start to Ende in whole percent (0..100, rounded).
Integer Percentage(Longint Start, Longint Ende, Longint Now);
// The smaller of x and y.
Integer Min(Integer x, Integer y);
// The larger of x and y.
Longint MaxL(Longint x, Longint y);
// The smaller of x and y.
Longint MinL(Longint x, Longint y);

// Strings.

// s without leading blanks (only character 32 counts).
std::string ltrim(const std::string& s);
// s without trailing blanks (only character 32 counts).
std::string rtrim(const std::string& s);
// S with a-z and the umlauts 132, 148, 129 (code page 437) in upper case.
std::string Upper(const std::string& S);
// Count blanks; "" for Count <= 0.
std::string Space(Integer Count);
// s cut to its first Len characters, filled on the right with c up to Len.
std::string Padr(const std::string& s, Byte Len, char c);
// s cut to its first Len characters, filled on the left with c up to Len.
std::string Padl(const std::string& s, Byte Len, char c);
// s repeated count times, cut at 255 characters.
std::string Replicate(const std::string& s, Integer count);
// s with every character below 32 shown as ".".
std::string Readable(const std::string& s);
// UTF-8 text as a terminal may be given it: every control character (below
// 32, 127, and 128 to 159) and every byte that is not part of a well-formed
// UTF-8 sequence shown as "?", so that no name read from a disk can move the
// cursor, change colours or retitle the window.
std::string Terminal_Text(const std::string& Utf8);
// A hex dump line of the 16 bytes at A: "XX " for each byte (48 characters),
// then the bytes as characters, those below 32 shown as "." (64 in all).
std::string FormattedData(const Byte* A);
std::string FormattedData(const char* A);
// s1 if bo, else s2.
std::string iifs(bool bo, const std::string& s1, const std::string& s2);
// The No-th field (1-based; No <= 1 gives the first) of SuchS split at each
// Sep; "" beyond the last field. An empty Sep never splits.
std::string Token(Integer No, const std::string& SuchS, const std::string& Sep);
// The number of fields of SuchS split at each Sep: 0 for "", a separator at
// the very end starts no field, two in a row give an empty field.
Integer TokCount(const std::string& SuchS, const std::string& Sep);
// S with every occurrence of StoDel replaced by StoIns, left to right;
// inserted text is not searched again. An empty StoDel leaves S unchanged.
std::string Replace(const std::string& StoDel, const std::string& StoIns, const std::string& S);
