#include "app/HeapError.h"

#include <new>

#include "shared/DrDef.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TProgram.h"
#include "util/Heap.h"
#include "util/RunError.h"

namespace {

constexpr std::size_t SAVE_AREA_BYTES = 5000;
constexpr std::size_t DUMMY_BYTES = 10000;
constexpr int DUMMY_COUNT = 5;
constexpr Longint LOW_MEMORY_BYTES = 20000;

Byte* SaveArea = nullptr;
Byte* Dummy[DUMMY_COUNT] = {};
bool Dummies = false;
bool Installed = false;
bool Disarmed = false; // taken out to let one request fail
std::new_handler Save_Heap_Error_Handler = nullptr;

void Free_Dummies() {
    for (Byte*& d : Dummy) {
        delete[] d;
        d = nullptr;
    }
}

} // namespace

bool Init_Heap_Error_Handler() {
    SaveArea = new (std::nothrow) Byte[SAVE_AREA_BYTES];
    bool all = SaveArea != nullptr;
    for (Byte*& d : Dummy) {
        d = new (std::nothrow) Byte[DUMMY_BYTES];
        all = all && d != nullptr;
    }
    if (!all) {
        delete[] SaveArea;
        SaveArea = nullptr;
        Free_Dummies();
        return false;
    }
    Installed = true;
    Dummies = true;
    Disarmed = false;
    Save_Heap_Error_Handler = std::set_new_handler(&Heap_Error_Handler);
    return true;
}

void Heap_Error_Handler() {
    // The previous handler rules while this one runs: the message box below
    // allocates, and a failure there must not come back here.
    std::set_new_handler(Save_Heap_Error_Handler);
    if (MemAvail() < LOW_MEMORY_BYTES) {
        if (!Dummies)
            Terminate();
        // The reserve is given back before anything is shown.
        Free_Dummies();
        Dummies = false;
        MessageBox("Memory low, freeing unused resources", mfWarning | mfOKButton);
        // The reserve exists for this moment: the request is tried again
        // with the memory it gave back.
        std::set_new_handler(&Heap_Error_Handler);
        return;
    }
    if (Save_Heap_Error_Handler != nullptr) {
        // A previous handler that returns has freed something: end in
        // order rather than retry on memory that is running out.
        Save_Heap_Error_Handler();
        Terminate();
    }
    // No previous handler: the platform fails this request. The handler
    // stays out until the application rearms it, so the retry of the
    // allocation loop sees no handler and fails.
    Disarmed = true;
}

void Terminate() {
    std::set_new_handler(Save_Heap_Error_Handler);
    delete[] SaveArea;
    SaveArea = nullptr;
    MessageBox("Memory low, terminating program", mfError | mfCancelButton);
    // The shut-down runs; the object's memory goes with the process.
    if (TProgram::Application != nullptr)
        TProgram::Application->~TProgram();
    Halt(0);
}

void Dispose_Heap_Error_Handler() {
    if (!Installed)
        return;
    std::set_new_handler(Save_Heap_Error_Handler);
    Installed = false;
    Disarmed = false;
    delete[] SaveArea;
    SaveArea = nullptr;
    Free_Dummies();
    Dummies = false;
}

void Rearm_Heap_Error_Handler() {
    if (Installed && Disarmed) {
        Disarmed = false;
        std::set_new_handler(&Heap_Error_Handler);
    }
}

bool Heap_Management_Installed() {
    return Installed;
}
bool Heap_Reserve_Held() {
    return Dummies;
}
