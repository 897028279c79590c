#pragma once
// The data records of dialogs, as the controls exchange them: an input
// line's form is its length byte and MaxLen characters, a cluster's value a
// little-endian Word. These put and take one field and move past it.

#include <cstring>
#include <string>

#include "shared/Types.h"

inline void Put_Dialog_Word(Byte*& P, Word V) {
    P[0] = static_cast<Byte>(V);
    P[1] = static_cast<Byte>(V >> 8);
    P += 2;
}
inline Word Get_Dialog_Word(const Byte*& P) {
    const Word v = static_cast<Word>(P[0] | (P[1] << 8));
    P += 2;
    return v;
}

// S cut to MaxLen characters, the rest of the field zeroed.
inline void Put_Dialog_String(Byte*& P, const std::string& S, int MaxLen) {
    const std::size_t n =
        S.size() < static_cast<std::size_t>(MaxLen) ? S.size() : static_cast<std::size_t>(MaxLen);
    P[0] = static_cast<Byte>(n);
    std::memset(P + 1, 0, static_cast<std::size_t>(MaxLen));
    std::memcpy(P + 1, S.data(), n);
    P += MaxLen + 1;
}
inline std::string Get_Dialog_String(const Byte*& P, int MaxLen) {
    const std::size_t n = P[0] <= MaxLen ? P[0] : static_cast<std::size_t>(MaxLen);
    std::string s(reinterpret_cast<const char*>(P + 1), n);
    P += MaxLen + 1;
    return s;
}
