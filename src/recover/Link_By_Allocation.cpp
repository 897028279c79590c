// Allocation order. Files are written in the order they are listed: the
// data of the last files of a full cluster ends just below the start of the
// first file listed in the cluster that follows it, wherever the directory's
// own new cluster was taken from. So a continuation C follows the full
// cluster X before it whose files' data ends nearest below the start of C's
// first file.

#include <algorithm>

#include "recover/TDirContinuations.h"

namespace {
// Candidates per continuation: the nearest may be taken by another.
constexpr int NEAREST_TAILS = 4;
// Tails looked at per continuation: those that lie after it are passed over.
constexpr int LOOK_MAX = 64;
} // namespace

void Propose_Allocation_Links(const std::vector<ODirClusterFacts>& Nodes,
                              const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out) {
    std::vector<std::size_t> tails;
    for (std::size_t i = 0; i < Nodes.size(); ++i)
        if (Nodes[i].Full && Nodes[i].LastEnd > 0)
            tails.push_back(i);
    std::sort(tails.begin(), tails.end(),
              [&](std::size_t a, std::size_t b) { return Nodes[a].LastEnd < Nodes[b].LastEnd; });

    // A continuation inside the data of a file that lies in one piece is
    // more likely that file's data than a directory's cluster.
    std::vector<OExtent> extents;
    std::vector<Longint> starts;
    for (const ODirClusterFacts& f : Nodes) {
        for (const OExtent& e : f.Extents) {
            extents.push_back(e);
            starts.push_back(e.Start);
        }
        for (Longint s : f.SubDirs)
            starts.push_back(s);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<OExtent> whole; // extents with no other start inside
    for (const OExtent& e : extents) {
        auto it = std::upper_bound(starts.begin(), starts.end(), e.Start);
        if (e.End > e.Start && (it == starts.end() || *it > e.End))
            whole.push_back(e);
    }
    std::sort(whole.begin(), whole.end(),
              [](const OExtent& a, const OExtent& b) { return a.Start < b.Start; });
    std::vector<Longint> reach(whole.size()); // highest End among the first k + 1
    for (std::size_t k = 0; k < whole.size(); ++k)
        reach[k] = std::max(whole[k].End, k > 0 ? reach[k - 1] : 0);
    auto insideAFile = [&](Longint Cl) {
        auto it = std::lower_bound(whole.begin(), whole.end(), Cl,
                                   [](const OExtent& e, Longint v) { return e.Start < v; });
        const std::size_t n = static_cast<std::size_t>(it - whole.begin());
        return n > 0 && reach[n - 1] >= Cl;
    };

    for (std::size_t j = 0; j < Nodes.size(); ++j) {
        const ODirClusterFacts& c = Nodes[j];
        if (!IsCont[j] || c.FirstStart == 0 || insideAFile(c.Cl))
            continue;
        // Tails whose data ends below C's, nearest first.
        auto it = std::lower_bound(tails.begin(), tails.end(), c.FirstStart,
                                   [&](std::size_t t, Longint v) { return Nodes[t].LastEnd < v; });
        int taken = 0;
        int looked = 0;
        while (it != tails.begin() && taken < NEAREST_TAILS && looked++ < LOOK_MAX) {
            --it;
            const ODirClusterFacts& x = Nodes[*it];
            if (*it == j || x.Cl >= c.Cl)
                continue;
            // Equal gaps: the nearer cluster first.
            Out.push_back({(std::int64_t{c.FirstStart} - x.LastEnd) * (std::int64_t{1} << 32) +
                               (std::int64_t{c.Cl} - x.Cl),
                           static_cast<std::uint32_t>(*it), static_cast<std::uint32_t>(j), 1, 'A'});
            ++taken;
        }
    }
}
