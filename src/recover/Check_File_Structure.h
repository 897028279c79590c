#pragma once
// A file type's own structure as a judge of a guessed chain: where a JPEG
// ends with its end marker, a PNG's chunks run on to IEND, a ZIP's central
// directory points at every local header, or an OLE2 file's directory lies
// where its header says, the clusters are in the right order; where they do
// not, the guess is wrong somewhere.

#include <cstdint>
#include <functional>

#include "shared/Types.h"

enum class OStructure {
    Unknown,   // no type this knows, or too short to tell
    Confirmed, // the structure holds together
    Refuted,   // it does not
};

// Reads Count bytes at byte Offset of the file into Out (a chain's clusters
// in order); false beyond what can be read.
using OFileReader = std::function<bool(std::int64_t Offset, Byte* Out, std::size_t Count)>;

// The verdict of the file's structure on the file of Length bytes that Read
// serves.
OStructure Check_File_Structure(const OFileReader& Read, std::int64_t Length);

// The name of the type Check_File_Structure judged ("JPEG", "PNG", "ZIP",
// "OLE2"), "" for none; from the first bytes.
const char* File_Structure_Name(const Byte* First, std::size_t Count);
