#pragma once
// Long names as the disk holds them: UTF-16, kept beside the code page 850
// names of the long-name table, so that a copy, a list and the screen can
// give every name back exactly. Keyed by start cluster as that table is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Types.h"

// The characters of one long-name fragment (the 13 UTF-16 units at their
// places in the 32-byte entry Raw), up to the 0 that ends a name; the $FFFF
// filler after it is not part of the name.
std::u16string Lfn_Fragment_Utf16(const Byte* Raw);

// Name as UTF-8: surrogate pairs joined, an unpaired surrogate as U+FFFD.
std::string Utf16_To_Utf8(std::u16string_view Name);

// Name as a Linux file may be called: UTF-8 (as Utf16_To_Utf8), "/", NUL
// and the control characters below 32 as "_", and "." or ".." (which
// would name a directory itself or its parent) with a "_" in front. Empty
// for an empty name.
std::string Utf16_File_Name(std::u16string_view Name);

class OUnicodeNames {
public:
    // Keeps Name (at most 255 units) for cluster Cl; the first name given
    // for a cluster wins, as in the long-name table.
    void Add(Longint Cl, std::u16string_view Name);
    // The name of cluster Cl; empty when it has none.
    std::u16string_view Get(Longint Cl) const;
    // Names kept, each cluster once.
    std::size_t Size() const;
    bool Empty() const { return Index.empty(); }
    void Clear();
    // Visit(Cl, Name) for each cluster in ascending order.
    template <class F> void For_Each(F&& Visit) const {
        Settle();
        for (const RName& n : Index)
            Visit(n.Cl, std::u16string_view(Pool).substr(n.At, n.Length));
    }
    bool operator==(const OUnicodeNames& O) const;

private:
    struct RName {
        Longint Cl;
        std::uint32_t At;     // first unit in Pool
        std::uint16_t Length; // units
    };
    // Sorted by cluster, the first of equal clusters kept; done when asked.
    void Settle() const;
    mutable std::vector<RName> Index;
    mutable bool Settled = true;
    std::u16string Pool;
};
