#pragma once
// The program's own heap accounting. Global operator new/delete count the
// live bytes; free heap = limit - live. The limit is VELLOMAR_HEAP_LIMIT
// (bytes) when set, else MemAvailable of /proc/meminfo at start-up. An
// allocation beyond the limit fails like an out-of-memory: the installed
// new-handler runs and the allocation is tried again; with no handler a
// nothrow allocation gives nullptr and a throwing one ends the program with
// run-time error 203.

#include <cstddef>
#include <cstdint>

#include "shared/Types.h"

// Free heap in bytes, at most 2^31 - 1 (callers compare it as a Longint).
Longint MemAvail();
// Largest block that can be had; the same figure as MemAvail here.
Longint MaxAvail();

// Bytes held by live allocations of operator new.
std::int64_t Heap_Live_Bytes();
// The current limit in bytes.
std::int64_t Heap_Limit();
// Changes the limit (tests and the heap error handler's checks).
void Set_Heap_Limit(std::int64_t Bytes);

// Size bytes that read as zeros, counted, limited and retried like a nothrow
// operator new (nullptr when refused), without a clearing pass over memory
// fresh from the system. Released only by Heap_Delete_Zeroed.
void* Heap_New_Zeroed(std::size_t Size) noexcept;
void Heap_Delete_Zeroed(void* P) noexcept;
