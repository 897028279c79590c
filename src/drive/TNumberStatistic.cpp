/*
 * Tallies votes in a collection sorted by target sector, so a repeated target raises a count
 * instead of adding an item. Keep_Best then thins the candidates by count without disturbing that
 * order, which Print follows.
 */
#include "drive/TNumberStatistic.h"

#include <algorithm>
#include <new>
#include <vector>

#include "shared/TAppInterface.h"
#include "util/Strings.h"

namespace {

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

const TPointingToCount* Candidate(const void* Slot) {
    // A slot holds a TObject pointer, so the cast goes back through that type first; Add converts
    // its search key the same way.
    return static_cast<const TPointingToCount*>(static_cast<const TObject*>(Slot));
}

} // namespace

TNumberStatistic::TNumberStatistic() : TSortedCollection(5, 5) {
    Duplicates = false;
}

int TNumberStatistic::Compare(const void* Key1, const void* Key2) const {
    Longint a = Candidate(Key1)->PointingTo;
    Longint b = Candidate(Key2)->PointingTo;
    // Compared rather than subtracted, since the difference of two distant Longints could
    // overflow.
    return a < b ? -1 : a > b ? 1 : 0;
}

void TNumberStatistic::Add(Longint Target, Longint FromWhere) {
    TPointingToCount key(Target, 1, FromWhere);
    int i;
    if (Search(static_cast<const TObject*>(&key), i)) {
        // The item keeps the FromWhere of its first vote; later ones are ignored.
        ++static_cast<TPointingToCount*>(At(i))->Count;
        return;
    }
    auto* item = new (std::nothrow) TPointingToCount(Target, 1, FromWhere);
    // Without memory for it the vote is lost; the statistic stays usable.
    if (item != nullptr && !Insert(item))
        delete item;
}

void TNumberStatistic::Keep_Best(Integer NoToKeep) {
    Log("Keeping best " + l2s(NoToKeep) + " counts...");
    int keep = NoToKeep < 0 ? 0 : NoToKeep;
    if (Count() <= keep)
        return;
    std::vector<TPointingToCount*> byCount;
    byCount.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        byCount.push_back(static_cast<TPointingToCount*>(At(i)));
    // Stable: equal counts stay in PointingTo order, so the lower sector is
    // dropped first.
    std::stable_sort(
        byCount.begin(), byCount.end(),
        [](const TPointingToCount* a, const TPointingToCount* b) { return a->Count < b->Count; });
    // At least 1, as the early return took the other cases: 8 candidates with keep 5 drop the
    // first 3, those with the lowest counts.
    std::size_t drop = byCount.size() - static_cast<std::size_t>(keep);
    for (std::size_t i = 0; i < drop; ++i)
        Free(byCount[i]);
}

void TNumberStatistic::Print() const {
    for (int i = 0; i < Count(); ++i) {
        const TPointingToCount* p = Item(i);
        Log(l2s(p->Count) + "x " + l2s(p->PointingTo) + " from min. " + l2s(p->FromWhereMax));
    }
}
