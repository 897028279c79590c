// A child program for the crash-report and heap-limit tests. The first
// argument picks what it does before it ends.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "app/DrInit.h"
#include "app/StakDump.h"
#include "app/TDrApp.h"
#include "tv/platform/TMemoryScreen.h"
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

// The application on the memory screen whose message boxes close by
// themselves (no input ever comes); each box's text is reported on stdout.
class TLowMemApp : public TDrApp {
public:
    void Idle() override {
        TDrApp::Idle();
        TView* top = TopView();
        if (top != nullptr && top != this) {
            // Read without allocating: memory is what is short here.
            const TMemoryScreen& s = *static_cast<TMemoryScreen*>(ScreenBackend);
            static char row[256];
            for (int y = 0; y < 25; ++y) {
                for (int x = 0; x < 80; ++x)
                    row[x] = static_cast<char>(s.CharAt(x, y));
                row[80] = 0;
                for (const char* text : {"freeing unused", "terminating program"})
                    if (std::strstr(row, text) != nullptr)
                        std::printf("box: %s\n", text);
            }
            std::fflush(stdout);
            top->EndModal(cmCancel);
        }
    }
};

// Fills the heap with small blocks until the heap error handler ends the
// program; it must not come back.
void Low_Memory(const char* LogPath) {
    static TMemoryScreen screen(80, 25);
    ScreenBackend = &screen;
    Init_Colors();
    auto* app = new TLowMemApp();
    app->SetupNotificationLog(LogPath);
    std::printf("started, reserve held\n");
    std::fflush(stdout);
    for (;;) {
        char* p = new char[1000];
        p[0] = 1;
    }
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
    } else if (std::strcmp(mode, "lowmem") == 0) {
        Low_Memory(argc > 2 ? argv[2] : "");
        return 1;
    } else if (std::strcmp(mode, "heapnohandler") == 0) {
        char* p = new char[static_cast<std::size_t>(Heap_Limit()) + 1];
        std::printf("allocated %p\n", static_cast<void*>(p));
        return 1;
    }
    return 0;
}
