// The bytes of a recovery file after its signature: a registered object of
// any type, normally the drive object with the new file system inside.

#include <cstddef>
#include <cstdint>

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_Load_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Fuzz_Load_One(Data, Size, 0);
    return 0;
}
