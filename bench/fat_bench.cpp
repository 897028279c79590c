// The new FAT over a volume of 8 million clusters (32 GiB in 4 KiB clusters),
// its table in heap memory (strategy "M") or in a temporary file ("F").
// Files are 256 clusters (1 MiB) long and lie one after the other.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "nfs/TChain.h"
#include "nfs/TFat.h"
#include "storage/SwapStream.h"

namespace {

constexpr Longint DATA_CLUSTERS = 8 * 1024 * 1024;
constexpr Longint LAST_CLUSTER = DATA_CLUSTERS + 1;
constexpr Longint FILE_CLUSTERS = 256;
constexpr Longint JUNK_EVERY = 1000; // one stray pointer per this many files

// Selects the swap strategy for the tables made while it lives; "F" works
// in a fresh directory that goes with it.
class OSwapSetting {
public:
    explicit OSwapSetting(benchmark::State& State)
        : Strategy(State.range(0) == 0 ? "M" : "F"), SavedStrategy(Get_Stream_Strategy()) {
        State.SetLabel(Strategy);
        Set_Stream_Strategy(Strategy);
        if (Strategy == "F") {
            std::string t =
                (std::filesystem::temp_directory_path() / "vm_fat_bench_XXXXXX").string();
            if (mkdtemp(t.data()) != nullptr) {
                Dir = t;
                Set_Temp_Dir(Dir);
            }
        }
    }
    ~OSwapSetting() {
        Set_Stream_Strategy(SavedStrategy);
        if (!Dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(Dir, ec);
        }
    }
    OSwapSetting(const OSwapSetting&) = delete;
    OSwapSetting& operator=(const OSwapSetting&) = delete;

private:
    std::string Strategy;
    std::string SavedStrategy;
    std::string Dir;
};

std::vector<std::unique_ptr<TChain>> File_Chains() {
    std::vector<std::unique_ptr<TChain>> chains;
    for (Longint start = 2; start + FILE_CLUSTERS - 1 <= LAST_CLUSTER; start += FILE_CLUSTERS) {
        auto c = TChain::Init(start, false);
        for (Longint k = 1; k < FILE_CLUSTERS; ++k)
            c->Add_Cluster(start + k, k == FILE_CLUSTERS - 1);
        chains.push_back(std::move(c));
    }
    return chains;
}

std::unique_ptr<TFat> Filled_Fat(const std::vector<std::unique_ptr<TChain>>& Chains) {
    auto f = TFat::Init(LAST_CLUSTER);
    for (const auto& c : Chains)
        f->Put_Chain(c.get());
    return f;
}

void Plant_Junk(TFat& F, std::size_t Files) {
    // The last cluster of every JUNK_EVERY-th file points into the next file:
    // that file's chain no longer ends and is cleared with it.
    for (std::size_t i = 0; i < Files; i += JUNK_EVERY) {
        Longint last = 2 + static_cast<Longint>(i + 1) * FILE_CLUSTERS - 1;
        F.PutEntry(last, last + 2);
    }
}

// A new table with every entry free, made and disposed of.
void BM_Init(benchmark::State& State) {
    OSwapSetting swap(State);
    for (auto _ : State) {
        std::unique_ptr<TFat> f = TFat::Init(LAST_CLUSTER);
        benchmark::DoNotOptimize(f.get());
    }
    State.SetBytesProcessed(State.iterations() * 4 * (std::int64_t{LAST_CLUSTER} + 1));
}

void BM_Put_Chain(benchmark::State& State) {
    OSwapSetting swap(State);
    auto chains = File_Chains();
    std::unique_ptr<TFat> f;
    for (auto _ : State) {
        State.PauseTiming();
        f.reset(); // its stream (and temporary file) first
        f = TFat::Init(LAST_CLUSTER);
        State.ResumeTiming();
        for (const auto& c : chains)
            f->Put_Chain(c.get());
        benchmark::DoNotOptimize(f->GetEntry(LAST_CLUSTER));
    }
    State.SetItemsProcessed(State.iterations() * DATA_CLUSTERS);
}

void BM_Get_Chain(benchmark::State& State) {
    OSwapSetting swap(State);
    auto chains = File_Chains();
    auto f = Filled_Fat(chains);
    for (auto _ : State) {
        Longint clusters = 0;
        for (const auto& c : chains) {
            std::unique_ptr<TChain> back = f->Get_Chain(c->Get_Cluster(0));
            clusters += back->Cluster_Count();
        }
        benchmark::DoNotOptimize(clusters);
    }
    State.SetItemsProcessed(State.iterations() * DATA_CLUSTERS);
}

void BM_Delete_Junk(benchmark::State& State) {
    OSwapSetting swap(State);
    auto chains = File_Chains();
    auto f = Filled_Fat(chains);
    Longint cleared = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Plant_Junk(*f, chains.size());
        State.ResumeTiming();
        cleared = f->Delete_Junk();
        benchmark::DoNotOptimize(cleared);
    }
    State.counters["cleared"] = cleared;
    State.SetItemsProcessed(State.iterations() * DATA_CLUSTERS);
}

} // namespace

BENCHMARK(BM_Init)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Put_Chain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Get_Chain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete_Junk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
