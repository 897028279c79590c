#include "util/Strings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "util/CodePage.h"

namespace {

constexpr std::size_t MAX_STRING = 255;
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Leading blanks, an optional sign, then only digits. A value outside Lo..Hi
// is no number at all rather than a wrapped one: a wrapped sector or cluster
// number would quietly point somewhere else.
bool Parse_Decimal(const std::string& s, std::int64_t Lo, std::int64_t Hi, std::int64_t& Value) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return false;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > Hi + 1) // stops the growth long before 64 bits overflow
            return false;
    }
    if (negative)
        v = -v;
    if (v < Lo || v > Hi)
        return false;
    Value = v;
    return true;
}

void Drop_Field(std::string& s, const std::string& Sep) {
    std::size_t p = Sep.empty() ? std::string::npos : s.find(Sep);
    if (p == std::string::npos)
        s.clear();
    else
        s.erase(0, p + Sep.size());
}

std::string Below_32_As_Dots(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32)
            c = '.';
    return s;
}

} // namespace

Integer s2i(const std::string& s) {
    std::int64_t v = 0;
    return Parse_Decimal(s, INT16_MIN, INT16_MAX, v) ? static_cast<Integer>(v) : 0;
}

Longint s2l(const std::string& s) {
    std::int64_t v = 0;
    return Parse_Decimal(s, INT32_MIN, INT32_MAX, v) ? static_cast<Longint>(v) : 0;
}

std::string i2s(Integer i) {
    return std::to_string(i);
}

std::string l2s(std::int64_t l) {
    return std::to_string(l);
}

std::string l2exts(std::int64_t l) {
    std::string d = l2s(l);
    if (d.size() < 10)
        d.insert(0, 10 - d.size(), ' ');
    return d + " (x" + Hex(static_cast<Longint>(l), 8) + ")";
}

std::string r2s(double r, Byte i, Byte j) {
    int n = std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(i), static_cast<int>(j), r);
    if (n < 0)
        return "";
    std::string s(static_cast<std::size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, "%*.*f", static_cast<int>(i), static_cast<int>(j), r);
    return s;
}

std::string Hex(Longint l, Integer k) {
    if (k <= 0)
        return "";
    std::size_t digits = std::min(static_cast<std::size_t>(k), MAX_STRING);
    std::uint32_t v = static_cast<std::uint32_t>(l);
    std::string s(digits, '0');
    for (std::size_t p = digits; p > 0 && v != 0; --p) {
        s[p - 1] = HEX_DIGITS[v & 0xF];
        v >>= 4;
    }
    return s;
}

Byte H(char C) {
    if (C >= '0' && C <= '9')
        return static_cast<Byte>(C - '0');
    if (C >= 'A' && C <= 'F')
        return static_cast<Byte>(C - 'A' + 10);
    if (C >= 'a' && C <= 'f')
        return static_cast<Byte>(C - 'a' + 10);
    return 0;
}

Longint Hex2L(const std::string& s) {
    std::uint32_t v = 0;
    for (char c : s)
        v = v * 16 + H(c);
    return static_cast<Longint>(v);
}

std::string ca2s(const char* A, Word Count) {
    std::string s(A, Count);
    for (char& c : s)
        if (c == '\0')
            c = ' ';
    return s;
}

std::string ca2s(const Byte* A, Word Count) {
    return ca2s(reinterpret_cast<const char*>(A), Count);
}

Byte GetCol(Byte VorderGrund, Byte Hintergrund) {
    return static_cast<Byte>(Hintergrund * 16 + VorderGrund);
}

Integer Percentage(Longint Start, Longint Ende, Longint Now) {
    if (Now >= Ende)
        return 100;
    if (Now <= Start)
        return 0;
    if (Start >= Ende)
        return 100;
    // 64-bit differences: Ende - Start overflows 32 bits for a range such as
    // -1 .. MAX_LONGINT.
    double part = static_cast<double>(static_cast<std::int64_t>(Now) - Start);
    double whole = static_cast<double>(static_cast<std::int64_t>(Ende) - Start);
    return static_cast<Integer>(std::lround(part * 100.0 / whole)); // exact halves round up
}

Integer Min(Integer x, Integer y) {
    return x < y ? x : y;
}

Longint MaxL(Longint x, Longint y) {
    return x > y ? x : y;
}

Longint MinL(Longint x, Longint y) {
    return x < y ? x : y;
}

std::string ltrim(const std::string& s) {
    std::size_t p = s.find_first_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(p);
}

std::string rtrim(const std::string& s) {
    std::size_t p = s.find_last_not_of(' ');
    return p == std::string::npos ? std::string() : s.substr(0, p + 1);
}

std::string Upper(const std::string& S) {
    std::string r = S;
    for (char& c : r) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            u = static_cast<unsigned char>(u - 'a' + 'A');
        else if (u == 132) // ae
            u = 142;
        else if (u == 148) // oe
            u = 153;
        else if (u == 129) // ue
            u = 154;
        c = static_cast<char>(u);
    }
    return r;
}

std::string Space(Integer Count) {
    return Count <= 0 ? std::string() : std::string(static_cast<std::size_t>(Count), ' ');
}

std::string Padr(const std::string& s, Byte Len, char c) {
    std::string r = s.substr(0, Len);
    r.append(Len - r.size(), c);
    return r;
}

std::string Padl(const std::string& s, Byte Len, char c) {
    std::string r = s.substr(0, Len);
    r.insert(0, Len - r.size(), c);
    return r;
}

std::string Replicate(const std::string& s, Integer count) {
    std::string r;
    for (Integer i = 0; i < count && r.size() < MAX_STRING && !s.empty(); ++i)
        r += s;
    if (r.size() > MAX_STRING)
        r.resize(MAX_STRING);
    return r;
}

std::string Readable(const std::string& s) {
    return Below_32_As_Dots(s);
}

std::string FormattedData(const Byte* A) {
    std::string r;
    r.reserve(64);
    for (int i = 0; i < 16; ++i) {
        r += HEX_DIGITS[A[i] >> 4];
        r += HEX_DIGITS[A[i] & 0xF];
        r += ' ';
    }
    r += Below_32_As_Dots(std::string(reinterpret_cast<const char*>(A), 16));
    return r;
}

std::string FormattedData(const char* A) {
    return FormattedData(reinterpret_cast<const Byte*>(A));
}

std::string iifs(bool bo, const std::string& s1, const std::string& s2) {
    return bo ? s1 : s2;
}

std::string Token(Integer No, const std::string& SuchS, const std::string& Sep) {
    std::string s = SuchS;
    for (Integer i = 1; i < No && !s.empty(); ++i)
        Drop_Field(s, Sep);
    std::size_t p = Sep.empty() ? std::string::npos : s.find(Sep);
    return p == std::string::npos ? s : s.substr(0, p);
}

Integer TokCount(const std::string& SuchS, const std::string& Sep) {
    std::string s = SuchS;
    Integer count = 0;
    while (!s.empty()) {
        Drop_Field(s, Sep);
        ++count;
    }
    return count;
}

std::string Replace(const std::string& StoDel, const std::string& StoIns, const std::string& S) {
    if (StoDel.empty())
        return S;
    std::string r;
    std::size_t from = 0;
    for (std::size_t p; (p = S.find(StoDel, from)) != std::string::npos; from = p + StoDel.size()) {
        r.append(S, from, p - from);
        r += StoIns;
    }
    r.append(S, from, std::string::npos);
    return r;
}

std::string Terminal_Text(const std::string& Utf8) {
    std::string r;
    r.reserve(Utf8.size());
    std::string_view rest(Utf8);
    while (!rest.empty()) {
        char32_t cp = 0;
        const int n = Decode_Utf8(rest, cp);
        // A broken or cut sequence is one mark a byte; a control character
        // (C1 included) is one mark.
        const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
        if (n <= 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            r += '?';
        else
            r.append(rest.substr(0, len));
        rest.remove_prefix(len);
    }
    return r;
}
