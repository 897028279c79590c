#pragma once
// A bit set over 0..MaxLong kept in a swap stream, 32 bytes per 256 values,
// with one page cached in memory.

#include <memory>

#include "shared/Types.h"
#include "tv/objects/TObject.h"
#include "tv/objects/TStream.h"

class TLongintSet : public TObject {
public:
    // A set with every value of 0..AMaxLong absent, its pages zeroed in a new
    // swap stream; nullptr when the stream cannot be made or written.
    static std::unique_ptr<TLongintSet> Create(Longint AMaxLong);

    // Whether l is in the set; false for values outside 0..MaxLong.
    bool IsMember(Longint l) {
        if (l < 0 || l > MaxLong)
            return false;
        Switch_Page(l / PAGE_VALUES);
        Longint e = l % PAGE_VALUES;
        return (CurrentSet[e / 8] & (1u << (e % 8))) != 0;
    }
    // Adds l (bo true) or removes it (bo false). A value above MaxLong is
    // refused with a line on standard output; a negative one is ignored.
    void SetMember(Longint l, bool bo) {
        if (l > MaxLong) {
            Refuse(l);
            return;
        }
        if (l < 0)
            return;
        Switch_Page(l / PAGE_VALUES);
        Longint e = l % PAGE_VALUES;
        Byte bit = static_cast<Byte>(1u << (e % 8));
        if (bo)
            CurrentSet[e / 8] |= bit;
        else
            CurrentSet[e / 8] &= static_cast<Byte>(~bit);
        Dirty = true;
    }

    std::unique_ptr<TStream> Stream; // all pages: page n at byte 32 * n
    Longint MaxLong = 0;             // largest value that can be stored
    Byte CurrentSet[32] = {};        // the cached page: element e is bit e mod 8 of byte e div 8
    Longint CurrentSetNumber = 0;    // number of the cached page
    bool Dirty = false;              // CurrentSet differs from its copy in Stream

    static constexpr Longint PAGE_VALUES = 256; // values per page (32 bytes)

private:
    TLongintSet() = default;
    // Makes page p the cached one, writing a changed page back first. The
    // walks stay on one page for many calls, so that test is inline.
    void Switch_Page(Longint p) {
        if (p != CurrentSetNumber)
            Load_Page(p);
    }
    void Load_Page(Longint p);
    // The line for a value above MaxLong.
    void Refuse(Longint l);
};
