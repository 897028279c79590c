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

std::unique_ptr<TChain> Route_Around(Longint Start, Longint Blocks, Longint LastCluster,
                                     OClaims& Claims, const std::function<bool(Longint)>& Free) {
    std::unique_ptr<TChain> chain = TChain::Init(Start, Blocks <= 1);
    if (chain == nullptr)
        return nullptr;
    Longint need = Blocks - 1;
    for (Longint k = Start + 1; need > 0 && k <= LastCluster && k > 0; ++k) {
        if (!Free(k) || Claims.Claimed(k))
            continue;
        if (!chain->Add_Cluster(k, need == 1))
            break;
        --need;
    }
    return chain;
}
