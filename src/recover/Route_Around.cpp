#include "recover/Route_Around.h"

std::unique_ptr<OClaims> OClaims::Create(Longint LastCluster) {
    std::unique_ptr<TLongintSet> s = TLongintSet::Create(LastCluster);
    if (s == nullptr)
        return nullptr;
    return std::unique_ptr<OClaims>(new OClaims(std::move(s), LastCluster));
}

bool OClaims::Claim_Piece(Longint Start, Longint Blocks, const std::function<bool(Longint)>& Free) {
    if (Blocks <= 1)
        return true;
    const std::int64_t end = std::int64_t{Start} + Blocks - 1;
    if (Start < 2 || end > Last)
        return false;
    for (Longint k = Start + 1; k <= end; ++k)
        if (!Free(k) || Claimed(k))
            return false;
    for (Longint k = Start + 1; k <= end; ++k)
        Claim(k);
    return true;
}

ONextFree::ONextFree(Longint LastCluster, OClaims& AClaims, std::function<bool(Longint)> AFree)
    : Last(LastCluster), Claims(AClaims), Free(std::move(AFree)) {
    if (LastCluster < 0)
        return;
    Next.resize(static_cast<std::size_t>(LastCluster) + 2, -1);
    Next.back() = LastCluster + 1; // the end stands for itself
}

Longint ONextFree::Find(Longint From) {
    if (From < 0)
        From = 0;
    if (From > Last)
        return Last + 1;
    Path.clear();
    Longint k = From;
    for (;;) {
        Longint& n = Next[static_cast<std::size_t>(k)];
        if (n == -1)
            n = Free(k) && !Claims.Claimed(k) ? k : k + 1;
        if (n == k)
            break;
        Path.push_back(k);
        k = n;
    }
    // Every cluster on the way now points at the answer.
    for (Longint p : Path)
        Next[static_cast<std::size_t>(p)] = k;
    return k;
}

void ONextFree::Take(Longint Cl) {
    if (Cl >= 0 && Cl <= Last)
        Next[static_cast<std::size_t>(Cl)] = Cl + 1;
}

std::unique_ptr<TChain> Route_Around(Longint Start, Longint Blocks, Longint LastCluster,
                                     OClaims& Claims, const std::function<bool(Longint)>& Free,
                                     ONextFree* Index) {
    std::unique_ptr<TChain> chain = TChain::Init(Start, Blocks <= 1);
    if (chain == nullptr)
        return nullptr;
    if (Index != nullptr)
        Index->Take(Start);
    Longint need = Blocks - 1;
    for (Longint k = Start + 1; need > 0 && k <= LastCluster && k > 0; ++k) {
        if (Index != nullptr) {
            k = Index->Find(k);
            if (k > LastCluster)
                break;
        } else if (!Free(k) || Claims.Claimed(k)) {
            continue;
        }
        if (!chain->Add_Cluster(k, need == 1))
            break;
        if (Index != nullptr)
            Index->Take(k);
        --need;
    }
    return chain;
}
