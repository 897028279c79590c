#pragma once
// Completion by contiguity that shares no cluster: before any file is given
// a chain, every pending file that lies in one piece (nothing else begins,
// and no directory lies, between its start and the end its length needs)
// claims that piece; a file that cannot lie in one piece continues past what
// others hold, in the next free clusters (where deleted files left gaps).

#include <functional>
#include <memory>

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

// A chain of Blocks clusters from Start: Start, then the next clusters above
// it that are Free and not claimed; shorter and incomplete when they run
// out. nullptr only when memory is out. The caller owns the chain.
std::unique_ptr<TChain> Route_Around(Longint Start, Longint Blocks, Longint LastCluster,
                                     OClaims& Claims, const std::function<bool(Longint)>& Free);
