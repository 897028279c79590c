#include "drive/TSignature.h"

#include <cstring>

TSignature::TSignature(const Byte* Buf) {
    std::memcpy(Data, Buf, SIGNATURE_BYTES);
}

bool TSignature::Valid() const {
    // Every cluster of the volume is judged here, and nearly all of them
    // differ from a row in the first byte already.
    for (const SignatureDesc& s : Signatures)
        if (s.Count == 0 ||
            (Data[0] == s.Inhalt[s.Ofs] && std::memcmp(Data, s.Inhalt + s.Ofs, s.Count) == 0))
            return true;
    return false;
}
