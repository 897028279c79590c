#include "FuzzLoad.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "drive/Register_Types.h"
#include "storage/SwapStream.h"
#include "tv/objects/TCollection.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"
#include "util/RunError.h"

namespace {

// The heap a load may take beyond what the process holds already: low
// enough that a size taken from the input without a check fails at once
// instead of exhausting the machine.
constexpr std::int64_t LOAD_HEAP_LIMIT = std::int64_t{256} << 20;
// A loaded object may hold this many bytes per input byte, plus the fixed
// room of a few tables (a swap stream block, a classification segment, a
// collection's places): more means a count or size of the input was trusted
// to reserve memory the input does not fill.
constexpr std::int64_t BYTES_PER_INPUT_BYTE = 64;
constexpr std::int64_t FIXED_ROOM = std::int64_t{8} << 20;

void Ignore_Collection_Error(int, int) {}

// A load must fail, not end the program: libFuzzer sees an abort as a crash
// and keeps the input.
void Abort_On_Exit(const RRunError& Error) {
    std::fprintf(stderr, "==== %s %d inside a load\n", Error.IsRunError ? "run-time error" : "Halt",
                 Error.Code);
    std::abort();
}

void Fail(const char* What, long long A, long long B) {
    std::fprintf(stderr, "==== %s (%lld, %lld)\n", What, A, B);
    std::abort();
}

} // namespace

void Fuzz_Load_Init() {
    Register_Engine_Types();
    Set_Stream_Strategy("M");
    CollectionErrorHook = Ignore_Collection_Error;
    Install_Exit_Proc(Abort_On_Exit);
}

void Fuzz_Load_One(const std::uint8_t* Data, std::size_t Size, Word Type) {
    TMemoryStream s(0, 0);
    if (Type != 0)
        s.WriteWord(Type);
    s.Write(Data, Size);
    s.Seek(0);
    const std::int64_t inputBytes = s.GetSize();
    const bool typeZero = inputBytes >= 2 && Type == 0 && Data[0] == 0 && Data[1] == 0;

    const std::int64_t before = Heap_Live_Bytes();
    const std::int64_t savedLimit = Heap_Limit();
    Set_Heap_Limit(before + LOAD_HEAP_LIMIT);
    std::unique_ptr<TStreamable> p = s.Get();
    const std::int64_t held = Heap_Live_Bytes() - before;
    Set_Heap_Limit(savedLimit);

    if (p == nullptr && s.Status == stOk && !typeZero)
        Fail("nullptr with the stream still stOk", s.GetPos(), inputBytes);
    if (p != nullptr && s.Status != stOk)
        Fail("an object with the stream in error", s.Status, s.ErrorInfo);
    if (held > BYTES_PER_INPUT_BYTE * inputBytes + FIXED_ROOM)
        Fail("a load holds memory out of proportion to its input", held, inputBytes);
    p.reset();
    const std::int64_t after = Heap_Live_Bytes();
    if (after != before)
        Fail("bytes left behind by a disposed load", after - before, inputBytes);
}
