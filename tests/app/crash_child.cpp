// A child program for the crash-report and heap-limit tests. The first
// argument picks what it does before it ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "app/StakDump.h"
#include "util/Heap.h"
#include "util/RunError.h"

namespace {

[[gnu::noinline]] void Inner(int code) {
    RunError(code);
}

[[gnu::noinline]] void Outer(int code) {
    Inner(code);
    std::puts("not reached");
}

[[gnu::noinline]] void Write_Through(volatile int* p) { *p = 1; }

void Report_New_Handler() {
    std::printf("new-handler reached, limit %lld\n", static_cast<long long>(Heap_Limit()));
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    Install_Crash_Report();
    const char* mode = argc > 1 ? argv[1] : "normal";
    if (std::strcmp(mode, "runerror") == 0) {
        std::printf("before the error\n");
        Outer(argc > 2 ? std::atoi(argv[2]) : 333);
    } else if (std::strcmp(mode, "segv") == 0) {
        // Not null: the undefined-behaviour checker would stop a null store first.
        Write_Through(reinterpret_cast<volatile int*>(std::uintptr_t{16}));
    } else if (std::strcmp(mode, "halt") == 0) {
        std::printf("halting\n");
        Halt(3);
    } else if (std::strcmp(mode, "abort") == 0) {
        std::abort();
    } else if (std::strcmp(mode, "held") == 0) {
        // Output during the full screen comes out when the screen ends.
        Std_Out_Screen_Active(true);
        Std_Out_Write("held line\n", 10);
        Std_Out_Screen_Active(false);
    } else if (std::strcmp(mode, "heap") == 0) {
        std::set_new_handler(Report_New_Handler);
        char* p = new char[static_cast<std::size_t>(Heap_Limit()) + 1];
        std::printf("allocated %p\n", static_cast<void*>(p));
        return 1;
    } else if (std::strcmp(mode, "heapnohandler") == 0) {
        char* p = new char[static_cast<std::size_t>(Heap_Limit()) + 1];
        std::printf("allocated %p\n", static_cast<void*>(p));
        return 1;
    }
    return 0;
}
