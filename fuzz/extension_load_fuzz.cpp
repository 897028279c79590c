// The bytes after the drive object of a recovery file: what the recovery
// found beyond the drive object's own form.

#include <cstddef>
#include <cstdint>

#include "recover/RecoveryExtension.h"
#include "tv/objects/TMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TMemoryStream s(0, 0);
    s.Write(Data, Size);
    s.Seek(0);
    RRecoveryExtension x;
    Read_Recovery_Extension(s, x);
    return 0;
}
