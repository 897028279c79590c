#include "app/StakDump.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <link.h>

#include "util/RunError.h"

namespace {

// Where the program itself is loaded. Addresses are reported relative to it,
// so that `addr2line -e vellomar 0xSSSSOOOO` finds the line.
std::uintptr_t ProgBase = 0;
struct RRange {
    std::uintptr_t Lo, Hi;
};
RRange ProgRanges[8];
int ProgRangeCount = 0;

int Find_Program(struct dl_phdr_info* info, size_t, void*) {
    // The first object listed is the program.
    ProgBase = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum && ProgRangeCount < 8; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
            ProgRanges[ProgRangeCount++] = {ProgBase + ph.p_vaddr, ProgBase + ph.p_vaddr + ph.p_memsz};
    }
    return 1;
}

bool In_Program(std::uintptr_t a) {
    for (int i = 0; i < ProgRangeCount; ++i)
        if (a >= ProgRanges[i].Lo && a < ProgRanges[i].Hi)
            return true;
    return false;
}

void Out(const char* s) { Std_Out_Write(s, std::strlen(s)); }

void DumpExit(const RRunError& err) {
    if (err.Code == 0 || !err.IsRunError)
        return;
    char line[64];
    std::snprintf(line, sizeof(line), "\r\nRuntime error %d at\r\n", err.Code);
    Out(line);
    // Frames outside the program (the C library, the signal trampoline) have
    // no line in it and are left out.
    for (int i = 0; i < err.FrameCount; ++i) {
        auto a = reinterpret_cast<std::uintptr_t>(err.Frames[i]);
        if (!In_Program(a))
            continue;
        auto offset = static_cast<std::uint32_t>(a - ProgBase);
        std::snprintf(line, sizeof(line), "%04X:%04X\r\n", offset >> 16, offset & 0xFFFF);
        Out(line);
    }
    Out("Please write down the information above and contact Quenndal.\r\n");
}

} // namespace

void Install_Crash_Report() {
    dl_iterate_phdr(Find_Program, nullptr);
    Install_Exit_Proc(DumpExit);
    Install_Fatal_Signal_Handlers();
}
