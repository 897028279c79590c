#pragma once
// The DOS code pages as the host sees them: names on a FAT volume are code
// page 437 bytes (short names) or code page 850 bytes (long names, after the
// conversion from the Windows character set), and the Linux file systems the
// copies go to want UTF-8.

#include <string>

#include "shared/Types.h"

// The Unicode code point of a code page 437 byte; bytes below $80 are ASCII
// (control characters stay control characters).
char32_t Cp437_To_Unicode(Byte c);
// The same for code page 850.
char32_t Cp850_To_Unicode(Byte c);

// Appends the code point C (below $110000) to Out in UTF-8.
void Append_Utf8(std::string& Out, char32_t C);

// s (code page 437 bytes) as UTF-8; every byte gives one character, so
// "/" and NUL stay what they are.
std::string Cp437_To_Utf8(const std::string& s);
// s (code page 850 bytes) as UTF-8.
std::string Cp850_To_Utf8(const std::string& s);
