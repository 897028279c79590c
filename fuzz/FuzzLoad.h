#pragma once
// What every load fuzz target does with one input: the bytes become a memory
// stream, a registered object is read from it (TStream::Get) and disposed of.
// A damaged form must give nullptr with the stream in error; anything that
// ends the process instead (a run-time error, a Halt), crashes, leaks or
// takes memory out of all proportion to the input is reported as a finding.

#include <cstddef>
#include <cstdint>

#include "shared/Types.h"

// Prepares the process once: the engine's types, memory swap streams, silent
// collection errors, and run-time errors and Halt turned into aborts that
// libFuzzer records.
void Fuzz_Load_Init();

// Loads Data as a stored object. With Type 0 the input starts with the type
// word (a recovery file after its signature); otherwise Type is put in front
// of the input, so that the bytes reach that loader directly.
void Fuzz_Load_One(const std::uint8_t* Data, std::size_t Size, Word Type);
