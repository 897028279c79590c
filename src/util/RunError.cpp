#include "util/RunError.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int MAX_EXIT_PROCS = 16;
TExitProc ExitProcs[MAX_EXIT_PROCS];
int ExitProcCount = 0;
std::atomic<bool> Ending{false};

// Text held while the full screen owns the terminal. Fixed, so that a crash
// in low memory can still use it.
char HeldOut[32768];
std::size_t HeldCount = 0;
bool ScreenActive = false;

void Write_All(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, data, count);
        if (n <= 0)
            return;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void Flush_Held() {
    Write_All(1, HeldOut, HeldCount);
    HeldCount = 0;
}

[[noreturn]] void End_Program(RRunError& err, bool FromSignal) {
    // Lines the program printed before stand before the report. A fault may
    // have struck inside stdio itself, so a signal does not touch it.
    if (!FromSignal)
        std::fflush(nullptr);
    if (Ending.exchange(true)) {
        // A run-time error inside an exit procedure: end at once.
        _exit(err.Code & 0xFF);
    }
    for (int i = 0; i < ExitProcCount; ++i)
        ExitProcs[i](err);
    if (!FromSignal)
        std::fflush(nullptr);
    Flush_Held();
    _exit(err.Code & 0xFF);
}

// The return addresses of the active frames, starting at From when it is
// among them (else From, then the frames after the first Skip).
void Take_Frames(RRunError& err, void* From, int Skip, void* ExactPc) {
    void* raw[sizeof(err.Frames) / sizeof(err.Frames[0]) + 8];
    int n = backtrace(raw, static_cast<int>(sizeof(raw) / sizeof(raw[0])));
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (raw[i] == From) {
            start = i;
            break;
        }
    int count = 0;
    if (start < 0) {
        err.Frames[count++] = From == ExactPc ? From : static_cast<char*>(From) - 1;
        start = Skip < n ? Skip : n;
    }
    const int cap = static_cast<int>(sizeof(err.Frames) / sizeof(err.Frames[0]));
    // A return address may already belong to the next function (after a call
    // that never returns); one byte back it lies in the call, whose line is
    // the one wanted. A faulting instruction's own address stays as it is.
    for (int i = start; i < n && count < cap; ++i)
        err.Frames[count++] = raw[i] == ExactPc ? raw[i] : static_cast<char*>(raw[i]) - 1;
    err.FrameCount = count;
}

void* Fault_Pc(void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

void On_Fatal_Signal(int sig, siginfo_t*, void* context) {
    int code = 216;
    if (sig == SIGFPE)
        code = 200;
    else if (sig == SIGABRT)
        code = 217;
    Run_Error_From_Signal(code, Fault_Pc(context));
}

} // namespace

[[gnu::noinline]] void RunError(int Code) {
    RRunError err;
    err.Code = Code;
    Take_Frames(err, __builtin_return_address(0), 1, nullptr);
    End_Program(err, false);
}

void Halt(int Code) {
    RRunError err;
    err.Code = Code;
    err.IsRunError = false;
    End_Program(err, false);
}

void Run_Error_From_Signal(int Code, void* Pc) {
    RRunError err;
    err.Code = Code;
    // Handler and signal trampoline stand before the faulting frame.
    Take_Frames(err, Pc, 3, Pc);
    End_Program(err, true);
}

void Install_Exit_Proc(TExitProc Proc) {
    for (int i = 0; i < ExitProcCount; ++i)
        if (ExitProcs[i] == Proc)
            return;
    if (ExitProcCount < MAX_EXIT_PROCS)
        ExitProcs[ExitProcCount++] = Proc;
}

void Install_Fatal_Signal_Handlers() {
    // backtrace loads its unwinder on first use; do that now, not in a handler.
    void* warm[2];
    backtrace(warm, 2);

    // A stack overflow must still find a stack to report on.
    static char altStack[65536];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    sigaltstack(&ss, nullptr);

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = On_Fatal_Signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGABRT})
        sigaction(sig, &sa, nullptr);
}

void Std_Out_Write(const char* Data, std::size_t Count) {
    if (!ScreenActive) {
        Write_All(1, Data, Count);
        return;
    }
    std::size_t room = sizeof(HeldOut) - HeldCount;
    if (Count > room)
        Count = room;
    std::memcpy(HeldOut + HeldCount, Data, Count);
    HeldCount += Count;
}

void Std_Out_Screen_Active(bool Active) {
    ScreenActive = Active;
    if (!Active)
        Flush_Held();
}
