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
            // Among clusters that end alike (a checksum has 256 values), the
            // nearest one before it; one after it is still possible.
            const std::int64_t d = std::int64_t{c.Cl} - x.Cl;
            Out.push_back({0, d > 0 ? d : (std::int64_t{1} << 40) - d, it->second, j, 'L'});
        }
    }
}
