#include "util/FormatStr.h"

namespace {

constexpr std::size_t MAX_WIDTH = 255;

std::string Upper_Hex(std::uint32_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    char buf[8];
    std::size_t n = 0;
    do {
        buf[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    std::string s;
    while (n > 0)
        s += buf[--n];
    return s;
}

// The field text of one conversion; Numeric tells whether zero fill applies.
std::string Field_Text(char Conversion, const RFormatArg* Arg, bool& Numeric) {
    Numeric = false;
    if (Arg == nullptr)
        return "";
    if (Arg->Kind == RFormatArg::fkText)
        return std::string(Arg->Text);
    std::int64_t value =
        Arg->Kind == RFormatArg::fkChar ? static_cast<unsigned char>(Arg->Char) : Arg->Number;
    switch (Conversion) {
    case 'c':
        return std::string(1, static_cast<char>(value & 0xFF));
    case 's':
        if (Arg->Kind == RFormatArg::fkChar)
            return std::string(1, Arg->Char);
        return std::to_string(value);
    case 'x':
    case 'X':
        Numeric = true;
        return Upper_Hex(static_cast<std::uint32_t>(value));
    default:
        Numeric = true;
        return std::to_string(value);
    }
}

} // namespace

std::string FormatStr_Args(const std::string& Format, std::span<const RFormatArg> Args) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    const std::size_t n = Format.size();
    while (i < n) {
        if (Format[i] != '%') {
            out += Format[i++];
            continue;
        }
        std::size_t j = i + 1;
        if (j < n && Format[j] == '%') {
            out += '%';
            i = j + 1;
            continue;
        }
        bool left = false;
        bool zero = false;
        for (; j < n && (Format[j] == '-' || Format[j] == '0'); ++j) {
            if (Format[j] == '-')
                left = true;
            else
                zero = true;
        }
        std::size_t width = 0;
        for (; j < n && Format[j] >= '0' && Format[j] <= '9'; ++j) {
            width = width * 10 + static_cast<std::size_t>(Format[j] - '0');
            if (width > MAX_WIDTH)
                width = MAX_WIDTH;
        }
        char conversion = j < n ? Format[j] : '\0';
        if (conversion != 'd' && conversion != 'x' && conversion != 'X' && conversion != 's' &&
            conversion != 'c') {
            out.append(Format, i, j - i);
            i = j;
            continue;
        }
        const RFormatArg* arg = next < Args.size() ? &Args[next] : nullptr;
        ++next;
        bool numeric = false;
        std::string text = Field_Text(conversion, arg, numeric);
        if (text.size() < width) {
            std::size_t fill = width - text.size();
            if (left)
                text.append(fill, ' ');
            else if (zero && numeric)
                text.insert(text[0] == '-' ? 1 : 0, fill, '0');
            else
                text.insert(0, fill, ' ');
        }
        out += text;
        i = j + 1;
    }
    return out;
}
