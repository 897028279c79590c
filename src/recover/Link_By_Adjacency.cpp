// The weakest evidence: a directory that grows while nothing else is being
// written takes the cluster right after its last one.

#include "recover/TDirContinuations.h"

void Propose_Adjacent_Links(const std::vector<ODirClusterFacts>& Nodes,
                            const std::vector<bool>& IsCont, std::vector<RLinkProposal>& Out) {
    // Nodes are in cluster order, so the neighbour is the node before.
    for (std::size_t j = 1; j < Nodes.size(); ++j)
        if (IsCont[j] && Nodes[j - 1].Full && Nodes[j - 1].Cl + 1 == Nodes[j].Cl)
            Out.push_back({0, static_cast<std::uint32_t>(j - 1), static_cast<std::uint32_t>(j), 2, 'N'});
}
