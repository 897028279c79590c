#pragma once
// The votes of the FAT identification: every chain fragment found in front of
// the data area names the sector at which its FAT copy would have to begin;
// the statistic counts the votes per sector.

#include "shared/Types.h"
#include "tv/objects/TSortedCollection.h"

// One candidate first sector of a FAT copy.
class TPointingToCount : public TObject {
public:
    TPointingToCount(Longint APointingTo, Longint ACount, Longint AFromWhereMax)
        : PointingTo(APointingTo), Count(ACount), FromWhereMax(AFromWhereMax) {}

    Longint PointingTo;   // the candidate sector
    Longint Count;        // fragments that point to it
    Longint FromWhereMax; // sector of the first such fragment (the highest: the scan runs down)
};

// The candidates in PointingTo order, each sector once; owns its items.
class TNumberStatistic : public TSortedCollection {
public:
    // Empty, limit 5, delta 5, no duplicates.
    TNumberStatistic();

    // One vote for the FAT start Target from a fragment in sector FromWhere:
    // counts up the candidate Target, or adds it with count 1 and FromWhere.
    void Add(Longint Target, Longint FromWhere);
    // Logs "Keeping best N counts..." and drops all but the NoToKeep
    // candidates with the highest counts; among equal counts the lower
    // PointingTo goes first. The rest keeps its PointingTo order.
    void Keep_Best(Integer NoToKeep);
    // Logs one line per candidate: "<count>x <sector> from min. <sector>".
    void Print() const;

    // Candidate Index (0 to Count() - 1).
    const TPointingToCount* Item(int Index) const {
        return static_cast<const TPointingToCount*>(At(Index));
    }

    int Compare(const void* Key1, const void* Key2) const override;
};
