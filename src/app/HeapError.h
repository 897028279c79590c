#pragma once
// The low-memory safety net: a reserve of 55,000 bytes held from start-up.
// At the first shortage (less than 20,000 bytes free) five of its blocks are
// given back with the warning "Memory low, freeing unused resources"; at the
// next one the program ends in order ("Memory low, terminating program", the
// application shut down, exit status 0). It works over the heap limit of
// util/Heap.h as the new-handler.
//
// The answers of the design's heap error function map onto the
// new-handler: retry = the handler returns; fail = the handler takes itself
// out for this one request and returns, so that the request fails as it
// would with no handler at all (a nothrow request gives nullptr, any other
// ends with run-time error 203); it is put back at the next Update of the
// application (Rearm_Heap_Error_Handler).

#include "shared/Types.h"

// Allocates the reserve (5,000 + 5 x 10,000 bytes) and installs the handler;
// false (nothing held, no handler) when the reserve cannot be had.
bool Init_Heap_Error_Handler();

// The new-handler (see above).
void Heap_Error_Handler();

// Ends the program for lack of memory: the last reserve given back, the
// message box, the application's shut-down, exit status 0. Never returns.
[[noreturn]] void Terminate();

// Restores the previous new-handler and frees the reserve.
void Dispose_Heap_Error_Handler();

// Puts the handler back after a request it let fail; cheap when nothing is
// to do.
void Rearm_Heap_Error_Handler();

// The state, for the tests.
bool Heap_Management_Installed();
bool Heap_Reserve_Held();
