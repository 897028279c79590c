// The tables of the new file system at the size of a real volume: Sort_it of
// a file entry table with 200,000 entries, and the cluster classification of
// a 32 GiB volume with 4 KiB clusters (8 million clusters) set and read in
// ascending order. Each on memory ("M") and temporary-file ("F") swap
// streams.

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "nfs/TClusterClassification.h"
#include "nfs/TFileEntryTable.h"
#include "storage/SwapStream.h"

namespace {

constexpr Longint FET_ENTRIES = 200000;
constexpr Longint CC_LAST_CLUSTER = 8 * 1024 * 1024 + 1;

// The swap strategy for one run; temporary files go to a directory of their
// own, removed at the end.
class TSwapScope {
public:
    explicit TSwapScope(const char* Strategy) : Saved(Get_Stream_Strategy()) {
        std::string t = (std::filesystem::temp_directory_path() / "vm_bench_XXXXXX").string();
        if (mkdtemp(t.data()) != nullptr)
            Dir = t;
        Set_Temp_Dir(Dir);
        Set_Stream_Strategy(Strategy);
    }
    ~TSwapScope() {
        Set_Stream_Strategy(Saved);
        Set_Temp_Dir("");
        std::error_code ec;
        if (!Dir.empty())
            std::filesystem::remove_all(Dir, ec);
    }

private:
    std::string Saved;
    std::string Dir;
};

// The by-ID half as directory evaluation leaves it: entries in the order
// found, IDs (start clusters) scattered, a few hundred directories.
void Fill(TFileEntryTable& T, std::mt19937& Rnd) {
    Byte raw[VERZ_ENTRY_SIZE] = {'F', 'I', 'L', 'E', ' ', ' ', ' ', ' ', 'T', 'X', 'T', 0x20};
    TVerzEintrag e(raw);
    T.Count = 0;
    for (Longint i = 0; i < FET_ENTRIES; ++i) {
        e.SetStart(static_cast<Longint>(Rnd() % CC_LAST_CLUSTER));
        e.SetID(e.GetStart());
        e.SetGroup(static_cast<Longint>(Rnd() % 500));
        T.Put_Entry(*T.ForId, T.Count, e);
        ++T.Count;
    }
}

void BM_FET_Sort_it(benchmark::State& state, const char* Strategy) {
    TSwapScope swap(Strategy);
    TFileEntryTable fet;
    std::mt19937 rnd(1);
    for (auto _ : state) {
        state.PauseTiming();
        Fill(fet, rnd);
        state.ResumeTiming();
        fet.Sort_it();
    }
    state.SetItemsProcessed(state.iterations() * FET_ENTRIES);
}
BENCHMARK_CAPTURE(BM_FET_Sort_it, M, "M")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FET_Sort_it, F, "F")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CC_Ascending(benchmark::State& state, const char* Strategy) {
    TSwapScope swap(Strategy);
    TClusterClassification cc(CC_LAST_CLUSTER);
    for (auto _ : state) {
        for (Longint cl = 0; cl <= CC_LAST_CLUSTER; ++cl)
            cc.SetClass(cl, static_cast<Byte>(cl | clAssigned));
        unsigned sum = 0;
        for (Longint cl = 0; cl <= CC_LAST_CLUSTER; ++cl)
            sum += cc.GetClass(cl);
        benchmark::DoNotOptimize(sum);
    }
    // One SetClass and one GetClass per cluster.
    state.SetItemsProcessed(state.iterations() * 2 * (std::int64_t{CC_LAST_CLUSTER} + 1));
}
BENCHMARK_CAPTURE(BM_CC_Ascending, M, "M")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_CC_Ascending, F, "F")->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
