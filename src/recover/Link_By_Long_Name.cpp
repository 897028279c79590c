// A long name cut by a cluster boundary: the fragments at the end of one
// full cluster and those at the start of its successor carry the same
// checksum, and the ordinals go on down by one (to the short entry after
// ordinal 1).

#include <algorithm>
#include <tuple>

#include "recover/TDirContinuations.h"

namespace {
// Clusters that end alike looked at on each side of a continuation: a disk
// of one name repeated would otherwise pair every cluster with every other.
constexpr int MATCHES_EACH_SIDE = 32;
// Proposals kept per continuation.
constexpr std::ptrdiff_t BEST_KEPT = 2;
} // namespace

void Propose_Long_Name_Links(const std::vector<ODirClusterFacts>& Nodes,
                             const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out) {
    // (checksum, ordinal the successor opens with, cluster) of every cluster
    // that ends in a cut name, sorted.
    using RKey = std::tuple<int, int, Longint, std::size_t>;
    std::vector<RKey> tails;
    for (std::size_t i = 0; i < Nodes.size(); ++i) {
        const ODirClusterFacts& f = Nodes[i];
        if (f.Full && f.TailChecksum >= 0)
            tails.emplace_back(f.TailChecksum, f.TailOrdinal - 1, f.Cl, i);
    }
    std::sort(tails.begin(), tails.end());
    for (std::size_t j = 0; j < Nodes.size(); ++j) {
        const ODirClusterFacts& c = Nodes[j];
        if (!IsCont[j] || c.HeadChecksum < 0)
            continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(),
                                         RKey{c.HeadChecksum, c.HeadOrdinal, c.Cl, 0});
        const auto same = [&](auto it) {
            return std::get<0>(*it) == c.HeadChecksum && std::get<1>(*it) == c.HeadOrdinal;
        };
        std::size_t first = Out.size();
        const auto propose = [&](std::size_t From) {
            const ODirClusterFacts& x = Nodes[From];
            // Clusters may end alike (folders of one camera repeat their
            // short names, and so the checksums): the one whose files' data
            // ends just below C's comes first, then the nearest before C.
            const std::int64_t d = std::int64_t{c.Cl} - x.Cl;
            const std::int64_t gap = std::int64_t{c.FirstStart} - x.LastEnd;
            const std::int64_t far = std::int64_t{1} << 40;
            const std::int64_t score =
                c.FirstStart > 0 && x.LastEnd > 0 && gap > 0 ? gap : far + (d > 0 ? d : far - d);
            Out.push_back({score, static_cast<std::uint32_t>(From), static_cast<std::uint32_t>(j), 0, 'L'});
        };
        int n = 0;
        for (auto it = at; it != tails.begin() && n < MATCHES_EACH_SIDE; ++n) {
            --it;
            if (!same(it))
                break;
            propose(std::get<3>(*it));
        }
        n = 0;
        for (auto it = at; it != tails.end() && n < MATCHES_EACH_SIDE && same(it); ++it, ++n)
            if (std::get<3>(*it) != j)
                propose(std::get<3>(*it));
        // Only the best few are ever taken; a disk of one name repeated
        // would otherwise hold a proposal for every pair.
        auto from = Out.begin() + static_cast<std::ptrdiff_t>(first);
        if (Out.end() - from > BEST_KEPT) {
            std::partial_sort(from, from + BEST_KEPT, Out.end(),
                              [](const RLinkProposal& a, const RLinkProposal& b) { return a.Score < b.Score; });
            Out.erase(from + BEST_KEPT, Out.end());
        }
    }
}
