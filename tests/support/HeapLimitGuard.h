#pragma once
// Restores the heap limit and the new-handler that a test changes.

#include <cstdint>
#include <new>

#include "util/Heap.h"

struct HeapLimitGuard {
    std::int64_t Saved = Heap_Limit();
    std::new_handler SavedHandler = std::set_new_handler(nullptr);
    ~HeapLimitGuard() {
        Set_Heap_Limit(Saved);
        std::set_new_handler(SavedHandler);
    }
};
