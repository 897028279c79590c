// The walks over a whole FAT that go a block of entries at a time, against
// the same walk written entry by entry, on a table of several blocks with
// chains that cross the block borders, junk, marks and a last block that is
// not full.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "nfs/TClusterClassification.h"
#include "nfs/TFat.h"
#include "storage/SwapStream.h"
#include "support/TTestHost.h"
#include "util/Strings.h"

namespace {

constexpr Longint LAST = 5000;

class TFatBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy("M");
    }
    void TearDown() override { Set_Stream_Strategy(SavedStrategy); }

    // Chains of 1 to 1500 clusters, some ended, some not, some through
    // others; free gaps; junk pointers, marks and loops between them.
    static std::vector<Longint> Table() {
        std::vector<Longint> e(LAST + 1, 0);
        std::mt19937 rnd(7);
        Longint cl = 2;
        while (cl <= LAST) {
            Longint len = static_cast<Longint>(rnd() % 1500) + 1;
            Longint end = std::min(LAST, cl + len - 1);
            for (Longint c = cl; c < end; ++c)
                e[c] = c + 1;
            switch (rnd() % 6) {
            case 0:
                e[end] = 0x0FFFFFFF;
                break;
            case 1:
                e[end] = 0x0FFFFFF8;
                break;
            case 2:
                e[end] = static_cast<Longint>(rnd() % LAST) + 2;
                break; // into another chain
            case 3:
                e[end] = 0x0FFFFFF7;
                break;
            case 4:
                e[end] = cl;
                break; // a loop
            default:
                e[end] = 0x0FFFFFF2;
                break;
            }
            cl = end + 1 + static_cast<Longint>(rnd() % 40);
        }
        return e;
    }
    static std::unique_ptr<TFat> Fat_Of(const std::vector<Longint>& E) {
        auto f = TFat::Init(LAST);
        for (Longint c = 0; c <= LAST; ++c)
            f->PutEntry(c, E[c]);
        return f;
    }

    TTestHost Host;
    std::string SavedStrategy;
};

bool End_Mark(Longint e) {
    return e >= 0x0FFFFFF8 && e <= 0x0FFFFFFF;
}

TEST_F(TFatBlocksTest, DeleteJunkClearsWhatTheEntryByEntryWalkClears) {
    std::vector<Longint> e = Table();
    // The passes entry by entry, as the table once did them.
    std::vector<bool> currents(LAST + 1), assigned(LAST + 1);
    bool found;
    do {
        found = false;
        for (Longint w = LAST; w >= 2; --w) {
            if (assigned[w])
                continue;
            Longint p = e[w];
            if (End_Mark(p) || (p >= 2 && p <= LAST && currents[p])) {
                found = true;
                currents[w] = assigned[w] = true;
                if (!End_Mark(p))
                    currents[p] = false;
            }
        }
    } while (found);
    std::vector<Longint> want = e;
    Longint cleared = 0;
    for (Longint w = 2; w <= LAST; ++w)
        if (!assigned[w] && want[w] != 0) {
            want[w] = 0;
            ++cleared;
        }
    ASSERT_GT(cleared, 0);

    auto f = Fat_Of(e);
    EXPECT_EQ(f->Delete_Junk(), cleared);
    for (Longint c = 0; c <= LAST; ++c)
        ASSERT_EQ(f->GetEntry(c), want[c]) << "cluster " << c;
}

TEST_F(TFatBlocksTest, UsageAndClassificationCountEveryBlock) {
    std::vector<Longint> e = Table();
    auto f = Fat_Of(e);
    f->Calculate_Usage();
    Longint unused = 0, used = 0, reserved = 0, bad = 0;
    for (Longint c = 2; c <= LAST; ++c) {
        unused += e[c] == 0;
        used += (e[c] >= 2 && e[c] <= LAST) || End_Mark(e[c]);
        reserved += e[c] >= 0x0FFFFFF0 && e[c] <= 0x0FFFFFF6;
        bad += e[c] == 0x0FFFFFF7;
    }
    EXPECT_EQ(f->Unused, unused);
    EXPECT_EQ(f->Used, used);
    EXPECT_EQ(f->Reserved, reserved);
    EXPECT_EQ(f->Bad, bad);

    // A small segment, so that the classification changes segments within
    // a block of entries too.
    TClusterClassification cc(LAST, 512);
    Host.Broadcasts.clear();
    f->Make_Related_Cluster_Classification(&cc);
    // Told at every thousandth cluster, in both walks.
    std::vector<std::intptr_t> progress, wantProgress;
    for (const auto& b : Host.Broadcasts)
        if (b.Command == cmChangeRecoveryProgress)
            progress.push_back(reinterpret_cast<std::intptr_t>(b.InfoPtr));
    for (int walk = 0; walk < 2; ++walk) {
        for (Longint t = 1000; t <= LAST; t += 1000)
            wantProgress.push_back(Percentage(2, LAST, t));
        wantProgress.push_back(-1);
    }
    EXPECT_EQ(progress, wantProgress);
    std::vector<Byte> want(LAST + 1, 0);
    for (Longint c = 2; c <= LAST; ++c)
        want[c] |= clFatStart;
    for (Longint c = 2; c <= LAST; ++c) {
        Longint p = e[c];
        if (p < 2 || p == c || (p > LAST && p < 0x0FFFFFF8))
            want[c] &= static_cast<Byte>(~(clFatEnd | clFatStart | clFatCont));
        else if (p >= 0x0FFFFFF8)
            want[c] |= clFatEnd;
        else
            want[p] = static_cast<Byte>((want[p] & ~clFatStart) | clFatCont);
    }
    for (Longint c = 0; c <= LAST; ++c)
        ASSERT_EQ(cc.GetClass(c), want[c]) << "cluster " << c;
}

TEST_F(TFatBlocksTest, RawEntriesAreSetAsPutEntrySetsThem) {
    std::vector<Byte> raw(4 * 300);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<Byte>(i * 37 + 11);
    auto one = TFat::Init(LAST);
    auto all = TFat::Init(LAST);
    // Over the start of the table, inside it, and over its end.
    for (Longint first : {-100, 2000, LAST - 150}) {
        all->Put_Raw_Entries(first, raw.data(), 300);
        for (Longint i = 0; i < 300; ++i) {
            const Byte* b = raw.data() + 4 * i;
            one->PutEntry(first + i, static_cast<Longint>(b[0] | b[1] << 8 | b[2] << 16 |
                                                          static_cast<std::uint32_t>(b[3]) << 24));
        }
    }
    EXPECT_TRUE(TFat::Equal(one.get(), all.get()));
}

} // namespace
