#include "nfs/TChain.h"

#include <gtest/gtest.h>

#include "support/HeapLimitGuard.h"

#include <new>
#include <vector>

#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {

struct RRun {
    Longint Clu, Cnt;
};

std::vector<RRun> Runs_Of(const TChain& c) {
    std::vector<RRun> v;
    for (Integer i = 0; i < c.Get_NoRuns(); ++i)
        v.push_back({c.Get_Run(i).Clu, c.Get_Run(i).Cnt});
    return v;
}

bool operator==(const RRun& a, const RRun& b) {
    return a.Clu == b.Clu && a.Cnt == b.Cnt;
}

std::unique_ptr<TChain> Chain_Of(const std::vector<Longint>& Clusters, bool Complete) {
    auto c = TChain::Init(Clusters.at(0), Complete);
    for (std::size_t i = 1; i < Clusters.size(); ++i)
        c->Add_Cluster(Clusters[i], Complete);
    return c;
}

// The stream form of a chain written by hand: NoRuns, Complete, then the
// runs with the type word behind each.
std::unique_ptr<TMemoryStream> Stored_Form(Integer NoRuns, bool Complete,
                                           const std::vector<RRun>& Runs) {
    auto s = std::make_unique<TMemoryStream>(0, 0);
    s->WriteInteger(NoRuns);
    s->WriteBoolean(Complete);
    for (const RRun& r : Runs) {
        s->WriteLongint(r.Clu);
        s->WriteLongint(r.Cnt);
        s->WriteWord(ORUN_TYPE_WORD);
    }
    s->Seek(0);
    return s;
}

std::unique_ptr<TChain> Loaded(TStream& S) {
    return std::unique_ptr<TChain>(static_cast<TChain*>(TChain::Load(S).release()));
}

TEST(ORun, LastAndNoOutsideTheRun) {
    ORun r(100, 3);
    EXPECT_EQ(r.Count(), 3);
    EXPECT_EQ(r.Last(), 102);
    EXPECT_EQ(r.No(0), 100);
    EXPECT_EQ(r.No(2), 102);
    EXPECT_EQ(r.No(3), -1);
    EXPECT_EQ(r.No(-1), -1);
    r.Add();
    EXPECT_EQ(r.Last(), 103);
    EXPECT_EQ(ORun(7, 0).Last(), -1);
    EXPECT_EQ(ORun(7, 0).No(0), -1);
}

TEST(TChain, ConsecutiveClustersExtendTheLastRun) {
    TTestHost host;
    auto c = Chain_Of({100, 101, 102, 200, 201}, false);
    EXPECT_EQ(Runs_Of(*c), (std::vector<RRun>{{100, 3}, {200, 2}}));
    EXPECT_EQ(c->Cluster_Count(), 5);
    EXPECT_EQ(c->Last_Cluster(), 201);
    EXPECT_EQ(c->Get_Cluster(0), 100);
    EXPECT_EQ(c->Get_Cluster(3), 200);
    EXPECT_EQ(c->Get_Cluster(4), 201);
    EXPECT_EQ(c->Get_Cluster(5), -1);
    EXPECT_EQ(c->Get_Cluster(-1), -1);

    // Only Last + 1 extends: the cluster before, or the same again, starts a
    // new run.
    struct RCase {
        Longint Next;
        std::vector<RRun> Runs;
    } cases[] = {{99, {{100, 1}, {99, 1}}}, {100, {{100, 1}, {100, 1}}}, {101, {{100, 2}}}};
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.Next);
        auto d = TChain::Init(100, false);
        EXPECT_TRUE(d->Add_Cluster(k.Next, false));
        EXPECT_EQ(Runs_Of(*d), k.Runs);
    }
}

TEST(TChain, CompleteFollowsTheLastCall) {
    TTestHost host;
    auto c = TChain::Init(5, true);
    EXPECT_TRUE(c->Complete);
    c->Add_Cluster(6, false);
    EXPECT_FALSE(c->Complete);
    c->Add_Cluster(9, true);
    EXPECT_TRUE(c->Complete);
}

TEST(TChain, PrintableForm) {
    TTestHost host;
    auto list = [](Longint n, bool complete) {
        std::vector<Longint> v;
        for (Longint i = 0; i < n; ++i)
            v.push_back(2 + i);
        return Chain_Of(v, complete)->Get_List();
    };
    EXPECT_EQ(list(3, true), "00000002\xC4"
                             "00000003\xC4"
                             "00000004\xC4\xB3");
    EXPECT_EQ(list(3, false), "00000002\xC4"
                              "00000003\xC4"
                              "00000004\xC4????");

    // 9 characters a cluster: 28 leave room for the end sign, 28 incomplete
    // ones lose the last "?", and from 29 on the text ends inside the 29th
    // number, with neither "....-" nor an end sign.
    std::string s = list(28, true);
    EXPECT_EQ(s.size(), 253u);
    EXPECT_EQ(s.substr(243), "0000001D\xC4\xB3");
    s = list(28, false);
    EXPECT_EQ(s.size(), 255u);
    EXPECT_EQ(s.substr(252), "???");
    for (Longint n : {29, 32, 33, 100000}) {
        SCOPED_TRACE(n);
        s = list(n, true);
        EXPECT_EQ(s.size(), 255u);
        EXPECT_EQ(s.substr(252), "000");
        EXPECT_EQ(s.find("...."), std::string::npos);
    }
}

TEST(TChain, EqualComparesClustersNotRuns) {
    TTestHost host;
    auto empty = Loaded(*Stored_Form(0, true, {}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Cluster_Count(), 0);
    EXPECT_EQ(empty->Last_Cluster(), -1);
    EXPECT_EQ(empty->Get_Cluster(0), -1);

    // Runs that Add_Cluster would have merged come only from a stream.
    auto threeRuns = Loaded(*Stored_Form(3, false, {{5, 1}, {6, 1}, {7, 1}}));
    auto twoRuns = Loaded(*Stored_Form(2, true, {{5, 1}, {6, 2}}));
    ASSERT_NE(threeRuns, nullptr);
    ASSERT_NE(twoRuns, nullptr);
    auto oneRun = Chain_Of({5, 6, 7}, true);
    auto c56 = Chain_Of({5, 6}, true);
    auto c57 = Chain_Of({5, 7}, true);
    auto c567x = Chain_Of({5, 6, 7, 8}, true);
    auto back = Chain_Of({7, 6, 5}, true);

    struct RCase {
        const char* What;
        const TChain* A;
        const TChain* B;
        bool Equal;
    } cases[] = {
        {"nil and nil", nullptr, nullptr, true},
        {"nil and no clusters", nullptr, empty.get(), true},
        {"no clusters and nil", empty.get(), nullptr, true},
        {"nil and a chain", nullptr, c56.get(), false},
        {"a chain and nil", c56.get(), nullptr, false},
        {"no clusters and a chain", empty.get(), c56.get(), false},
        {"5 6 and 5 7", c56.get(), c57.get(), false},
        {"one run and three", oneRun.get(), threeRuns.get(), true},
        {"three runs and two", threeRuns.get(), twoRuns.get(), true},
        {"longer", oneRun.get(), c567x.get(), false},
        {"backwards", oneRun.get(), back.get(), false},
    };
    for (const RCase& k : cases) {
        SCOPED_TRACE(k.What);
        EXPECT_EQ(TChain::Equal(k.A, k.B), k.Equal);
    }
}

TEST(TChain, StreamForm) {
    TTestHost host;
    TChain::Register();
    auto c = Chain_Of({100, 101, 102, 200, 201}, true);
    TMemoryStream s(0, 0);
    s.Put(c.get());
    ASSERT_EQ(s.Status, stOk);
    // Type word, NoRuns, Complete, then 10 bytes a run.
    ASSERT_EQ(s.GetSize(), 2 + 3 + 2 * 10);
    s.Seek(0);
    EXPECT_EQ(s.ReadWord(), 1101);
    EXPECT_EQ(s.ReadInteger(), 2);
    EXPECT_EQ(s.ReadByte(), 1);
    EXPECT_EQ(s.ReadLongint(), 100);
    EXPECT_EQ(s.ReadLongint(), 3);
    EXPECT_EQ(s.ReadWord(), 0x0DC2);
    EXPECT_EQ(s.ReadLongint(), 200);

    s.Seek(0);
    std::unique_ptr<TStreamable> p = s.Get();
    ASSERT_NE(p, nullptr);
    auto* d = dynamic_cast<TChain*>(p.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Runs_Of(*d), Runs_Of(*c));
    EXPECT_TRUE(d->Complete);
    EXPECT_EQ(s.GetPos(), s.GetSize());

    // The type word behind a run is not looked at.
    auto t = Stored_Form(1, false, {{9, 4}});
    t->Seek(3 + 8);
    t->WriteWord(0x1234);
    t->Seek(0);
    auto e = Loaded(*t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Runs_Of(*e), (std::vector<RRun>{{9, 4}}));
    EXPECT_FALSE(e->Complete);
}

TEST(TChain, DamagedStreamFormsFail) {
    TTestHost host;
    struct RCase {
        const char* What;
        std::unique_ptr<TMemoryStream> S;
    } cases[] = {
        {"negative count", Stored_Form(-1, false, {})},
        // A count far beyond the bytes that follow must not be allocated.
        {"count beyond the stream", Stored_Form(30000, false, {{2, 1}})},
        {"run cut short",
         [] {
             auto s = Stored_Form(1, false, {{2, 1}});
             s->Seek(8);
             s->Truncate();
             s->Seek(0);
             return s;
         }()},
        {"empty run", Stored_Form(1, false, {{2, 0}})},
        {"negative run", Stored_Form(2, false, {{2, 1}, {5, -3}})},
        {"head cut short",
         [] {
             auto s = std::make_unique<TMemoryStream>(0, 0);
             s->WriteWord(1);
             s->Seek(0);
             return s;
         }()},
    };
    for (RCase& k : cases) {
        SCOPED_TRACE(k.What);
        std::int64_t live = Heap_Live_Bytes();
        EXPECT_EQ(Loaded(*k.S), nullptr);
        EXPECT_NE(k.S->Status, stOk);
        EXPECT_EQ(Heap_Live_Bytes(), live);
    }
    EXPECT_TRUE(host.Boxes.empty());
}

TEST(TChain, AddClusterWithoutMemoryKeepsTheChain) {
    TTestHost host;
    host.Lines.reserve(16);
    host.Boxes.reserve(16);
    // 1024 runs fill the run array; the next one needs 20 KB, far more than
    // the headroom.
    auto c = TChain::Init(0, false);
    for (Longint i = 1; i < 1024; ++i)
        c->Add_Cluster(2 * i, false);
    ASSERT_EQ(c->Get_NoRuns(), 1024);
    {
        HeapLimitGuard guard;
        Set_Heap_Limit(Heap_Live_Bytes() + 1024);
        EXPECT_FALSE(c->Add_Cluster(5000, true));
        // Extending the last run needs no memory.
        EXPECT_TRUE(c->Add_Cluster(2047, false));
    }
    EXPECT_EQ(c->Get_NoRuns(), 1024);
    EXPECT_EQ(c->Last_Cluster(), 2047);
    EXPECT_FALSE(c->Complete);
    ASSERT_EQ(host.Boxes.size(), 1u);
    EXPECT_EQ(host.Boxes[0].Text, "Low memory initializing chain run in Add_Cluster");
    EXPECT_EQ(host.Boxes[0].Flags, mfError | mfCancelButton);
}

TEST(TChain, RunCountStopsAtItsStoredLimit) {
    TTestHost host;
    std::vector<RRun> runs;
    for (Longint i = 0; i < CHAIN_MAX_RUNS; ++i)
        runs.push_back({10 * i, 1});
    auto c = Loaded(*Stored_Form(CHAIN_MAX_RUNS, false, runs));
    ASSERT_NE(c, nullptr);
    Longint last = c->Last_Cluster();
    EXPECT_FALSE(c->Add_Cluster(last + 5, true));
    EXPECT_EQ(c->Get_NoRuns(), CHAIN_MAX_RUNS);
    EXPECT_FALSE(c->Complete);
    ASSERT_EQ(host.Lines.size(), 1u);
    EXPECT_EQ(host.Lines[0].rfind("***WARNING: ", 0), 0u);
    EXPECT_NE(host.Lines[0].find(l2exts(last + 5)), std::string::npos);
    EXPECT_TRUE(c->Add_Cluster(last + 1, true));
    EXPECT_EQ(c->Cluster_Count(), CHAIN_MAX_RUNS + 1);
}

} // namespace
