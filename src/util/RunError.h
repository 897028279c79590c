#pragma once
// Run-time errors: the end of the program when the work cannot go on. A
// run-time error runs the exit procedures in the order they were installed
// (the crash report first, then whoever restores the terminal) and ends the
// process with status Code mod 256.

#include <cstddef>

// What an exit procedure learns about the error. Frames[0] is the error
// address (in the call that raised the error, or the faulting instruction),
// then the calls of the active callers, innermost first. Each points into
// its call instruction, so that addr2line names the calling line.
struct RRunError {
    int Code = 0;
    bool IsRunError = true;  // false for a plain Halt: no error address
    int FrameCount = 0;
    void* Frames[64] = {};
};

using TExitProc = void (*)(const RRunError& Error);

// Ends the program with run-time error Code. Never returns.
[[noreturn]] void RunError(int Code);

// Ends the program with exit status Code after the exit procedures, as a
// normal end does: no error address, so no crash report.
[[noreturn]] void Halt(int Code);

// The same from a fatal-signal handler: Pc is the faulting instruction.
[[noreturn]] void Run_Error_From_Signal(int Code, void* Pc);

// Adds an exit procedure; they run in installation order, each at most once.
void Install_Exit_Proc(TExitProc Proc);

// Makes SIGFPE (200), SIGSEGV, SIGBUS, SIGILL (216) and SIGABRT (217)
// run-time errors.
void Install_Fatal_Signal_Handlers();

// Standard output that survives a full-screen terminal: while the screen is
// active, text written here is held and written out when the screen ends.
void Std_Out_Write(const char* Data, std::size_t Count);
void Std_Out_Screen_Active(bool Active);
