#include "tv/platform/TScreenBackend.h"

TScreenBackend* ScreenBackend = nullptr;

TScreenBackend::TScreenBackend(TClock& Clock, TShellRunner& Shell, int Cols, int Rows)
    : Buffer(Cols, Rows), Clk(&Clock), Runner(&Shell) {}

void TScreenBackend::Present(bool Force) {
    const std::uint64_t now = Clk->NowMs();
    if (!Force && !Limiter.Due(now))
        return;
    DoPresent();
    Limiter.Presented(now);
}

int TScreenBackend::Shell(const std::vector<std::string>& Argv) {
    Suspend();
    const int result = Runner->Run(Argv);
    Resume();
    return result;
}
