// A long name cut by a cluster boundary: the fragments at the end of one
// full cluster and those at the start of its successor carry the same
// checksum, and the ordinals go on down by one (to the short entry after
// ordinal 1).

#include <map>
#include <utility>

#include "recover/TDirContinuations.h"

void Propose_Long_Name_Links(const std::vector<ODirClusterFacts>& Nodes,
                             const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out) {
    // (checksum, ordinal the successor opens with) -> clusters ending so.
    std::multimap<std::pair<int, int>, std::size_t> tails;
    for (std::size_t i = 0; i < Nodes.size(); ++i) {
        const ODirClusterFacts& f = Nodes[i];
        if (f.Full && f.TailChecksum >= 0)
            tails.emplace(std::make_pair(f.TailChecksum, f.TailOrdinal - 1), i);
    }
    for (std::size_t j = 0; j < Nodes.size(); ++j) {
        const ODirClusterFacts& c = Nodes[j];
        if (!IsCont[j] || c.HeadChecksum < 0)
            continue;
        auto [from, to] = tails.equal_range({c.HeadChecksum, c.HeadOrdinal});
        for (auto it = from; it != to; ++it) {
            if (it->second == j)
                continue;
            const ODirClusterFacts& x = Nodes[it->second];
            // Clusters may end alike (folders of one camera repeat their
            // short names, and so the checksums): the one whose files' data
            // ends just below C's comes first, then the nearest before C.
            const std::int64_t d = std::int64_t{c.Cl} - x.Cl;
            const std::int64_t gap = std::int64_t{c.FirstStart} - x.LastEnd;
            const std::int64_t far = std::int64_t{1} << 40;
            const std::int64_t score =
                c.FirstStart > 0 && x.LastEnd > 0 && gap > 0 ? gap : far + (d > 0 ? d : far - d);
            Out.push_back({0, score, it->second, j, 'L'});
        }
    }
}
