#pragma once
// printf-like formatting of report and log lines with type-checked arguments:
//   FormatStr("%4d Cyl x %3d Heads", Zylinder, Kopf)
//   FormatStr("Last Cluster: %d (x%08x)", {Last, Last})

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// One argument of FormatStr: a number (every integer type but char, Byte
// included), a text or a character (char). A text argument only refers to
// its characters; it must outlive the call, as the arguments of one
// expression do.
struct RFormatArg {
    enum TKind { fkNumber, fkText, fkChar };

    TKind Kind;
    std::int64_t Number = 0;
    std::string_view Text;
    char Char = '\0';

    template <std::integral T>
    requires(!std::same_as<T, char>) RFormatArg(T Value)
        : Kind(fkNumber), Number(static_cast<std::int64_t>(Value)) {}
    RFormatArg(char Value) : Kind(fkChar), Char(Value) {}
    RFormatArg(const char* Value) : Kind(fkText), Text(Value ? Value : "") {}
    RFormatArg(const std::string& Value) : Kind(fkText), Text(Value) {}
    RFormatArg(std::string_view Value) : Kind(fkText), Text(Value) {}
};

// Format with the arguments in order. Conversions:
//   %d     decimal, signed                %x, %X  upper-case hexadecimal of the
//   %s     text                                   low 32 bits, unsigned
//   %c     one character                  %%      a percent sign
// A width right-aligns the field in that many places (%8d, %12s), "-" before
// it left-aligns (%-12s), "0" before it fills a number with zeros after its
// sign (%08x, %04d); a longer value is never cut, widths above 255 count as
// 255. A missing argument gives an empty field of the width. An argument of
// another kind is shown as it is: a number under %s in decimal, a text under
// %d or %x as the text, a character under %d or %x as its code (0..255), a
// number under %c as the character of its low byte. A malformed or unknown
// conversion is copied literally and takes no argument.
std::string FormatStr_Args(const std::string& Format, std::span<const RFormatArg> Args);

// FormatStr(Format, a, b, ...): the arguments as a list (see FormatStr_Args).
template <typename... T> std::string FormatStr(const std::string& Format, const T&... Args) {
    const std::array<RFormatArg, sizeof...(T)> list{RFormatArg(Args)...};
    return FormatStr_Args(Format, list);
}

// FormatStr(Format, {a, b, ...}): the same with a braced list.
inline std::string FormatStr(const std::string& Format, std::initializer_list<RFormatArg> Args) {
    return FormatStr_Args(Format, std::span<const RFormatArg>(Args.begin(), Args.size()));
}
