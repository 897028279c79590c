#pragma once
// Where the large tables keep their bytes: heap memory, expanded memory or a
// temporary file, chosen by the stream strategy; the temporary directory and
// its file names; free-space figures; readable stream names for the log.

#include <memory>
#include <string>

#include "shared/Types.h"
#include "tv/objects/TStream.h"

// A working stream of the first kind in the strategy that has room for
// MaxSize bytes (M heap memory, E expanded memory, F temporary file; other
// letters are skipped), or nullptr when none does. A stream that was made but
// failed is disposed of; for DOS codes 2 to 5 a message box with the error
// flag and a Cancel button says why. InitSize, MaxSize: bytes.
std::unique_ptr<TStream> Get_Swap_Stream(Longint InitSize, Longint MaxSize);

// Whether the strategy puts the tables in heap memory: it names M before F.
bool Swap_In_Memory();
// The strategy: up to 4 letters, tried in order; "EF" at start-up.
std::string Get_Stream_Strategy();
// Stores NewStrat cut to 4 characters.
void Set_Stream_Strategy(const std::string& NewStrat);

// The temporary directory, absolute and ending in "/"; the current directory
// when none was set.
std::string Get_Temp_Dir();
// Stores Name as it is (unchecked, and never cut: a shorter path would name
// another directory); "" means the current directory.
void Set_Temp_Dir(const std::string& Name);

// "~" and the hundredths of a second since midnight as 7 upper-case hex
// digits: the base of a temporary file name.
std::string Get_Unique_Name();
// The same name for a given count of hundredths (0 .. 8639999).
std::string Unique_Name_Of(Longint Hundredths);
// Hundredths of a second since local midnight.
Longint Hundredths_Of_Day();

// The kind of a stream for log lines: "nil", "TStream", "EMS", "MEMORY",
// "TDOSStream", "TBufStream", "TTempBufStream: " + its file name, or
// "Unknown (or uninitialized) stream". The exact type decides; a subclass is
// not its base.
std::string Get_Stream_Name(const TStream* S);

// Expanded memory: there is none here.
bool exist_ems();
// Free expanded memory in bytes: 0.
Longint ems_maxavail();
Longint ems_MemAvail();
// Free bytes for an unprivileged user on the file system of the temporary
// directory (of its nearest existing parent when it does not exist yet), at
// most 2^31 - 1; 0 when the directory string is empty, -1 when nothing can be
// asked.
Longint disk_MemAvail();
