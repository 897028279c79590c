#pragma once
// The DOS code pages as the host sees them: names on a FAT volume are code
// page 437 bytes (short names) or code page 850 bytes (long names, after the
// conversion from the Windows character set), and the Linux file systems the
// copies go to want UTF-8.

#include <string>
#include <string_view>

#include "shared/Types.h"

// The Unicode code point of a code page 437 byte; bytes below $80 are ASCII
// (control characters stay control characters).
char32_t Cp437_To_Unicode(Byte c);
// The same for code page 850.
char32_t Cp850_To_Unicode(Byte c);

// Appends the code point C (below $110000) to Out in UTF-8.
void Append_Utf8(std::string& Out, char32_t C);
// Decodes one UTF-8 sequence at the start of Bytes. Returns the number of
// bytes it takes and sets Cp; 0 when Bytes holds only the beginning of a
// sequence (more may come); -1 when the first byte starts no valid sequence
// (a lone continuation byte, an overlong or surrogate form).
int Decode_Utf8(std::string_view Bytes, char32_t& Cp);

// s (code page 437 bytes) as UTF-8; every byte gives one character, so
// "/" and NUL stay what they are.
std::string Cp437_To_Utf8(const std::string& s);
// s (code page 850 bytes) as UTF-8.
std::string Cp850_To_Utf8(const std::string& s);
