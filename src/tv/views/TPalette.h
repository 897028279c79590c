#pragma once
// A palette: entries 1..Size() of attribute bytes or indices into the owner's
// palette. Palettes are plain mutable data; the program edits entries of the
// application palette before and after start-up.

#include <initializer_list>
#include <string>
#include <vector>

#include "shared/Types.h"

class TPalette {
public:
    TPalette() = default;
    // A palette of the given entries, entry 1 first.
    TPalette(std::initializer_list<Byte> Entries) : Data(Entries) {}
    TPalette(const Byte* Entries, int Count) : Data(Entries, Entries + Count) {}

    // The number of entries.
    int Size() const { return static_cast<int>(Data.size()); }
    // Entry Index (1-based); the caller checks 1 <= Index <= Size().
    Byte& operator[](int Index) { return Data[Index - 1]; }
    Byte operator[](int Index) const { return Data[Index - 1]; }
    // Sets the number of entries; new ones are 0.
    void Resize(int NewSize) { Data.resize(NewSize); }

    friend bool operator==(const TPalette&, const TPalette&) = default;

private:
    std::vector<Byte> Data;
};
