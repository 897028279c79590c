#include "drive/TSignature.h"

#include <cstring>

TSignature::TSignature(const Byte* Buf) {
    std::memcpy(Data, Buf, SIGNATURE_BYTES);
}

bool TSignature::Valid() const {
    for (const SignatureDesc& s : Signatures) {
        bool equal = true;
        for (int j = s.Ofs; j < s.Ofs + s.Count && equal; ++j)
            equal = Data[j - s.Ofs] == s.Inhalt[j];
        if (equal)
            return true;
    }
    return false;
}
