#include "recover/TDirContinuations.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "nfs/TVerzEintrag.h"
#include "recover/Retrieval_Words.h"
#include "shared/DrDef.h"
#include "util/Strings.h"

namespace {

constexpr Longint ROOT_CLUSTER = 2;
constexpr Longint PROGRESS_EVERY = 1000; // clusters per progress report
// Directory clusters linked at most, and the files and sub-directories they
// may list: some 200 MiB at worst, far beyond any real volume's directories.
constexpr std::size_t NODES_MAX = 1000000;
constexpr std::size_t LISTED_MAX = 8000000;

// The chains being formed: a union-find over the nodes, with the directory
// each chain is known to belong to (0 unknown).
struct OChains {
    explicit OChains(std::size_t N) : Up(N), Next(N, NONE), Prev(N, NONE), Member(N, 0), How(N, '?') {
        std::iota(Up.begin(), Up.end(), std::size_t{0});
    }
    std::size_t Find(std::size_t i) {
        while (Up[i] != i) {
            Up[i] = Up[Up[i]];
            i = Up[i];
        }
        return i;
    }
    // Links To after From when both ends are free, they are not one chain
    // already and their directories agree.
    bool Link(std::size_t From, std::size_t To, char H) {
        if (Next[From] != NONE || Prev[To] != NONE)
            return false;
        const std::size_t a = Find(From), b = Find(To);
        if (a == b)
            return false;
        if (Member[a] != 0 && Member[b] != 0 && Member[a] != Member[b])
            return false;
        Next[From] = To;
        Prev[To] = From;
        How[To] = H;
        Up[b] = a;
        if (Member[a] == 0)
            Member[a] = Member[b];
        return true;
    }
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> Up, Next, Prev;
    std::vector<Longint> Member; // by chain root
    std::vector<char> How;       // how each node was linked to its predecessor
};

} // namespace

bool Dir_Cluster_Accepted(const Byte* Bytes, Longint N, Longint Acceptance) {
    Longint bad = 0;
    for (Longint k = 0; k < N; ++k) {
        if (!OVerzView(Bytes + k * VERZ_ENTRY_SIZE).Valid())
            ++bad;
        // bad / N * 100 > Acceptance, exactly, without a division.
        if (std::int64_t{bad} * 100 > std::int64_t{Acceptance} * N)
            return false;
    }
    return true;
}

RDirLinks Link_Dir_Continuations(ODirClusterSource& Source, TClusterClassification& CC,
                                 const RDirLinkSettings& S,
                                 const std::function<void(const std::string&)>& Log) {
    RDirLinks out;
    std::vector<ODirClusterFacts> nodes;
    std::vector<bool> isCont;
    std::size_t listed = 0; // files and sub-directories the nodes hold
    for (Longint cl = ROOT_CLUSTER; cl <= S.LastCluster; ++cl) {
        if (S.Progress && cl % PROGRESS_EVERY == 0)
            S.Progress(Percentage(ROOT_CLUSTER, S.LastCluster, cl));
        if (S.Stop && (cl - ROOT_CLUSTER) % PROGRESS_EVERY == 0 && S.Stop()) {
            if (S.Progress)
                S.Progress(-1);
            return out;
        }
        const Byte c = CC.GetClass(cl);
        const bool start = cl == ROOT_CLUSTER ||
                           ((c & clDirStart) != 0 && (c & clAssigned) != 0);
        const bool cont = !start && (c & clDirCont) != 0 && (c & clAssigned) == 0;
        if (!start && !cont)
            continue;
        const Byte* b = Source.Cluster(cl);
        if (cont && !Dir_Cluster_Accepted(b, S.Entries, S.Acceptance))
            continue;
        // A disk of nothing but directory clusters (garbage that reads as
        // entries) must not take all memory: what lies beyond stays alone.
        if (nodes.size() == NODES_MAX || listed > LISTED_MAX) {
            Log("***WARNING: more directory clusters than can be linked; those from" + l2exts(cl) +
                " on stay alone");
            break;
        }
        nodes.push_back(Read_Dir_Cluster_Facts(cl, b, S.Entries, S.ClusterBytes, S.LastCluster));
        const ODirClusterFacts& f = nodes.back();
        listed += f.Extents.size() + f.SubDirs.size() + f.DeletedSubDirs.size();
        isCont.push_back(cont);
    }
    if (S.Progress)
        S.Progress(-1);
    const std::size_t n = nodes.size();
    OChains chains(n);
    auto nodeOf = [&](Longint Cl) {
        auto it = std::lower_bound(nodes.begin(), nodes.end(), Cl,
                                   [](const ODirClusterFacts& f, Longint v) { return f.Cl < v; });
        return it != nodes.end() && it->Cl == Cl ? static_cast<std::size_t>(it - nodes.begin())
                                                 : OChains::NONE;
    };
    std::size_t conts = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isCont[i]) {
            chains.Member[i] = nodes[i].Cl;
            continue;
        }
        ++conts;
        chains.Member[i] = Parent_By_DotDot(nodes[i], Source, CC, S.LastCluster);
    }
    const std::vector<Longint> ownParent = chains.Member;
    Log("Linking " + l2s(static_cast<Longint>(conts)) + " directory continuations to " +
        l2s(static_cast<Longint>(n - conts)) + " directories...");

    std::vector<RLinkProposal> proposals;
    Propose_Long_Name_Links(nodes, isCont, proposals);
    Propose_Allocation_Links(nodes, isCont, proposals);
    Propose_Adjacent_Links(nodes, isCont, proposals);
    std::sort(proposals.begin(), proposals.end(), [](const RLinkProposal& a, const RLinkProposal& b) {
        if (a.Strength != b.Strength)
            return a.Strength < b.Strength;
        if (a.Score != b.Score)
            return a.Score < b.Score;
        return a.To < b.To;
    });
    std::unordered_map<Longint, std::int64_t> gaps; // allocation links: continuation -> gap
    for (const RLinkProposal& p : proposals)
        if (chains.Link(p.From, p.To, p.How) && p.How == 'A')
            gaps[nodes[p.To].Cl] = p.Score >> 32;
    // A cluster whose own sub-directories name its directory is placed by
    // that, whichever link put it in order.
    for (std::size_t i = 0; i < n; ++i)
        if (isCont[i] && ownParent[i] != 0 && chains.Prev[i] != OChains::NONE)
            chains.How[i] = 'P';

    // Chains that begin with a directory are its continuations; chains that
    // begin with a continuation join the directory their parent entries
    // name, or stand as a lost directory of their own.
    std::vector<RContPlacement> byDir;
    std::vector<std::size_t> floating;
    for (std::size_t i = 0; i < n; ++i) {
        if (chains.Prev[i] != OChains::NONE)
            continue;
        if (!isCont[i]) {
            if (chains.Next[i] == OChains::NONE)
                continue;
            RContPlacement p;
            p.Dir = nodes[i].Cl;
            for (std::size_t k = chains.Next[i]; k != OChains::NONE; k = chains.Next[k]) {
                p.Clusters.push_back(nodes[k].Cl);
                p.How += chains.How[k];
            }
            byDir.push_back(std::move(p));
        } else {
            floating.push_back(i);
        }
    }
    std::unordered_map<Longint, std::size_t> placed; // directory -> its place in byDir
    for (std::size_t k = 0; k < byDir.size(); ++k)
        placed.emplace(byDir[k].Dir, k);
    for (std::size_t i : floating) {
        const Longint member = chains.Member[chains.Find(i)];
        const std::size_t home = member != 0 ? nodeOf(member) : OChains::NONE;
        RContPlacement p;
        std::size_t k = i;
        if (home != OChains::NONE && !isCont[home]) {
            p.Dir = member;
        } else if (chains.Next[i] != OChains::NONE) {
            p.Dir = nodes[i].Cl;
            p.Lost = true;
            k = chains.Next[i];
        } else {
            out.Unlinked.push_back(nodes[i].Cl);
            out.UnlinkedFiles.insert(out.UnlinkedFiles.end(), nodes[i].Extents.begin(),
                                     nodes[i].Extents.end());
            continue;
        }
        for (bool head = !p.Lost; k != OChains::NONE; k = chains.Next[k], head = false) {
            p.Clusters.push_back(nodes[k].Cl);
            p.How += head ? 'P' : chains.How[k];
        }
        // A directory's own chain comes first; what joins it by its parent
        // entries is appended.
        auto it = p.Lost ? placed.end() : placed.find(p.Dir);
        if (it != placed.end()) {
            RContPlacement& d = byDir[it->second];
            d.Clusters.insert(d.Clusters.end(), p.Clusters.begin(), p.Clusters.end());
            d.How += p.How;
        } else {
            if (!p.Lost)
                placed.emplace(p.Dir, byDir.size());
            byDir.push_back(std::move(p));
        }
    }
    for (const RContPlacement& p : byDir) {
        for (std::size_t k = 0; k < p.Clusters.size(); ++k) {
            auto gap = gaps.find(p.Clusters[k]);
            Log("Directory" + std::string(p.Lost ? " (lost)" : "") + l2exts(p.Dir) +
                ": continuation" + l2exts(p.Clusters[k]) + " placed by " + Placement_Words(p.How[k]) +
                (p.How[k] == 'A' && gap != gaps.end()
                     ? " (its files' data " + l2s(static_cast<Longint>(gap->second)) +
                           " clusters after the data before)"
                     : ""));
        }
    }
    Log(l2s(static_cast<Longint>(out.Unlinked.size())) +
        " directory continuations without evidence left alone");
    out.Placements = std::move(byDir);
    return out;
}
