#pragma once
// Completion by contiguity that shares no cluster: before any file is given
// a chain, every pending file that lies in one piece (nothing else begins,
// and no directory lies, between its start and the end its length needs)
// claims that piece; a file that cannot lie in one piece continues past what
// others hold, in the next free clusters (where deleted files left gaps).

#include <functional>
#include <memory>
#include <vector>

#include "nfs/TChain.h"
#include "shared/Types.h"
#include "storage/TLongintSet.h"

class OClaims {
public:
    // Claims over clusters 0..LastCluster; nullptr when no set can be had.
    static std::unique_ptr<OClaims> Create(Longint LastCluster);
    // Cl belongs to someone not yet completed.
    void Claim(Longint Cl) { Set->SetMember(Cl, true); }
    bool Claimed(Longint Cl) { return Set->IsMember(Cl); }
    // The clusters Start + 1 .. Start + Blocks - 1, when each is Free and
    // unclaimed, become claimed: true. False, claiming nothing, when the
    // file cannot lie in one piece (or runs past LastCluster).
    bool Claim_Piece(Longint Start, Longint Blocks, const std::function<bool(Longint)>& Free);

private:
    explicit OClaims(std::unique_ptr<TLongintSet> S, Longint Last) : Set(std::move(S)), Last(Last) {}
    std::unique_ptr<TLongintSet> Set;
    Longint Last;
};

// The next cluster at or above a given one that is Free and not claimed,
// for routing many files in one run: each cluster is judged once and the
// clusters taken are skipped from then on, so the routes of a run cost about
// one pass over the clusters however many files there are. Clusters only
// ever become taken while it is in use.
class ONextFree {
public:
    // Over clusters 0..LastCluster; Claims must outlive it (Free is kept).
    // Empty (Ok false) when its table cannot be had.
    ONextFree(Longint LastCluster, OClaims& Claims, std::function<bool(Longint)> Free);
    bool Ok() const { return !Next.empty(); }
    // The lowest usable cluster >= From; LastCluster + 1 when there is none.
    Longint Find(Longint From);
    // Cl is taken: Find passes over it from now on.
    void Take(Longint Cl);

private:
    Longint Last;
    OClaims& Claims;
    std::function<bool(Longint)> Free;
    std::vector<Longint> Next; // -1 not judged yet; Cl usable; else a cluster above
    std::vector<Longint> Path;
};

// A chain of Blocks clusters from Start: Start, then the next clusters above
// it that are Free and not claimed; shorter and incomplete when they run
// out. With Index, which then knows the clusters taken, in about the time of
// the clusters it passes once per run. nullptr only when memory is out. The
// caller owns the chain.
std::unique_ptr<TChain> Route_Around(Longint Start, Longint Blocks, Longint LastCluster,
                                     OClaims& Claims, const std::function<bool(Longint)>& Free,
                                     ONextFree* Index = nullptr);
