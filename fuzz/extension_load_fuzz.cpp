// The bytes after the drive object of a recovery file: what the recovery
// found beyond the drive object's own form, then the checksum that ends the
// file, read as Read_Recovery_File reads them.

#include <cstddef>
#include <cstdint>

#include "recover/RecoveryChecksum.h"
#include "recover/RecoveryExtension.h"
#include "tv/objects/TMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TMemoryStream s(0, 0);
    s.Write(Data, Size);
    s.Seek(0);
    Check_Recovery_Checksum(s);
    RRecoveryExtension x;
    if (!Read_Recovery_Extension(s, x))
        s.Seek(0);
    Recovery_Checksum_Begins(s);
    return 0;
}
