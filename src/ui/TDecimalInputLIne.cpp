#include "ui/TDecimalInputLIne.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "util/Strings.h"

int Decimal_Input_Length(Integer ANumBytes, bool AHexFlag) {
    if (AHexFlag)
        return 2 * ANumBytes;
    switch (ANumBytes) {
    case 1:
        return 3;
    case 2:
        return 5;
    default:
        return 10;
    }
}

TDecimalInputLIne::TDecimalInputLIne(const TRect& Bounds, Integer ANumBytes, bool AHexFlag)
    : TInputLine(Bounds, Decimal_Input_Length(ANumBytes, AHexFlag)), NumBytes(ANumBytes),
      HexFlag(AHexFlag) {}

Word TDecimalInputLIne::DataSize() {
    return static_cast<Word>(NumBytes);
}

Longint TDecimalInputLIne::Value() const {
    return HexFlag ? Hex2L(Data) : s2l(rtrim(Data));
}

void TDecimalInputLIne::GetData(void* Rec) {
    Longint v = Value();
    // Little-endian at the bound size; the caller's range keeps 1- and
    // 2-byte values within their type.
    switch (NumBytes) {
    case 1: {
        Byte b = static_cast<Byte>(v);
        std::memcpy(Rec, &b, 1);
        break;
    }
    case 2: {
        Byte w[2] = {static_cast<Byte>(v), static_cast<Byte>(v >> 8)};
        std::memcpy(Rec, w, 2);
        break;
    }
    default: {
        auto u = static_cast<std::uint32_t>(v);
        Byte l[4] = {static_cast<Byte>(u), static_cast<Byte>(u >> 8), static_cast<Byte>(u >> 16),
                     static_cast<Byte>(u >> 24)};
        std::memcpy(Rec, l, 4);
        break;
    }
    }
}

void TDecimalInputLIne::SetData(const void* Rec) {
    Byte b[4] = {};
    std::memcpy(b, Rec, NumBytes == 1 ? 1 : NumBytes == 2 ? 2 : 4);
    Longint v;
    if (NumBytes == 1)
        v = b[0];
    else if (NumBytes == 2)
        v = static_cast<Longint>(b[0] | (b[1] << 8));
    else
        v = static_cast<Longint>(static_cast<std::uint32_t>(b[0]) | (std::uint32_t{b[1]} << 8) |
                                 (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
    std::string text = HexFlag ? Hex(v, static_cast<Integer>(MaxLen))
                               : Padr(l2s(v), static_cast<Byte>(MaxLen), ' ');
    // Through the input line's own form, so that selection and cursor are
    // set as for any loaded text.
    Byte rec[256] = {};
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(MaxLen));
    rec[0] = static_cast<Byte>(n);
    std::memcpy(rec + 1, text.data(), n);
    TInputLine::SetData(rec);
}
