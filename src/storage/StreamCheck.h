#pragma once
// The checks that a swap stream or an indispensable block of memory was had;
// they report through Anwendung (nothing is shown while there is none) and
// end the program when the work cannot go on.

#include <string>

#include "tv/objects/TStream.h"

// With Stream made and stOk: logs Description + " '" + its stream name +
// "' successfully installed" and answers true. Otherwise shows (and logs) the
// "ERROR: Installation of ..." line in an error box and ends the program
// with run-time error 333; it never returns then.
bool StreamCheck(const TStream* Stream, const std::string& Description);

// True when Buf is not nullptr (nothing is logged). Otherwise shows (and
// logs) "Low memory " + Description in an error box; then ends the program
// with run-time error 334 when stop is true, else answers false.
bool GetMemCheck(const void* Buf, const std::string& Description, bool stop);
