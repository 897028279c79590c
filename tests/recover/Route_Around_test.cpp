// Routing around the clusters of others: with the next-free index the
// chains are those of the plain scan, file after file in one run.

#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "recover/Route_Around.h"
#include "storage/SwapStream.h"

namespace {

std::vector<Longint> Clusters(const TChain& C) {
    std::vector<Longint> v;
    for (Longint k = 0; k < C.Cluster_Count(); ++k)
        v.push_back(C.Get_Cluster(k));
    return v;
}

TEST(RouteAround, TheIndexGivesThePlainScansChainsFileAfterFile) {
    const std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    constexpr Longint LAST = 5000;
    std::mt19937 rnd(7);
    // Used clusters and claims at random, then files routed one after the
    // other, each taking what it routes.
    std::vector<bool> used(LAST + 1), usedPlain;
    for (Longint k = 0; k <= LAST; ++k)
        used[k] = rnd() % 3 == 0;
    usedPlain = used;
    auto claims = OClaims::Create(LAST);
    ASSERT_NE(claims, nullptr);
    for (Longint k = 0; k <= LAST; ++k)
        if (rnd() % 5 == 0)
            claims->Claim(k);
    const std::function<bool(Longint)> freeIndexed = [&](Longint k) { return !used[k]; };
    const std::function<bool(Longint)> freePlain = [&](Longint k) { return !usedPlain[k]; };
    ONextFree index(LAST, *claims, freeIndexed);
    ASSERT_TRUE(index.Ok());
    for (int f = 0; f < 200; ++f) {
        const Longint start = static_cast<Longint>(2 + rnd() % (LAST - 2));
        const Longint blocks = static_cast<Longint>(1 + rnd() % 40);
        auto a = Route_Around(start, blocks, LAST, *claims, freeIndexed, &index);
        auto b = Route_Around(start, blocks, LAST, *claims, freePlain);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Clusters(*a), Clusters(*b)) << "file " << f;
        EXPECT_EQ(a->Complete, b->Complete);
        for (Longint c : Clusters(*b)) {
            used[c] = true;
            usedPlain[c] = true;
        }
    }
    Set_Stream_Strategy(saved);
}

} // namespace
