// The stream form of one object type (VM_FUZZ_TYPE, set by the build), fed
// to its loader without the type word, so that the input spends no bytes on
// finding it.

#include <cstddef>
#include <cstdint>

#include "FuzzLoad.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_Load_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Fuzz_Load_One(Data, Size, VM_FUZZ_TYPE);
    return 0;
}
