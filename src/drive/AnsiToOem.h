#pragma once
// Long names are read from the disk as Windows characters; the long-name
// table and everything shown or written from it use the DOS character set
// (code page 850).

#include <string>

#include "shared/Types.h"

// The DOS character for the Windows character c: c itself below $80.
Byte Ansi_To_Oem_Char(Byte c);

// s with every byte converted by Ansi_To_Oem_Char; the length is unchanged.
std::string AnsiToOem(const std::string& s);
