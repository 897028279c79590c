// The first evaluation over the sectors the collection meets: one call per
// cluster of the volume. A mix in the proportions of a used volume, and each
// kind alone; the time per iteration is the time per sector.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "drive/First_Evaluation.h"

namespace {

struct RSector {
    Byte B[SECTOR_SIZE] = {};
};

void Put_Entry(RSector& s, int slot, const char* Name83, Byte Attr, Longint Start, Longint Length) {
    Byte* e = s.B + slot * 32;
    std::memcpy(e, Name83, 11);
    e[11] = Attr;
    Word time = (14 << 11) | (22 << 5) | 5, date = ((2019 - 1980) << 9) | (3 << 5) | 5;
    Word hi = static_cast<Word>(static_cast<std::uint32_t>(Start) >> 16),
         lo = static_cast<Word>(Start);
    const Word words[4] = {hi, time, date, lo};
    for (int i = 0; i < 4; ++i) {
        e[20 + 2 * i] = static_cast<Byte>(words[i]);
        e[21 + 2 * i] = static_cast<Byte>(words[i] >> 8);
    }
    for (int i = 0; i < 4; ++i)
        e[28 + i] = static_cast<Byte>(static_cast<std::uint32_t>(Length) >> (8 * i));
}

void Put_Lfn(RSector& s, int slot, Byte Seq, const char* Text) {
    static constexpr int at[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    Byte* e = s.B + slot * 32;
    e[0] = Seq;
    e[11] = 0x0F;
    for (int i = 0; i < 13; ++i)
        e[at[i]] = static_cast<Byte>(Text[i]);
}

enum Kind { kFileData, kText, kZeros, kDirStart, kDirCont, kLfnCont, kKinds };

RSector Make(Kind k, std::mt19937& rnd) {
    RSector s;
    switch (k) {
    case kFileData:
        for (Byte& b : s.B)
            b = static_cast<Byte>(rnd());
        break;
    case kText:
        for (int i = 0; i < SECTOR_SIZE; ++i)
            s.B[i] = static_cast<Byte>("the quick brown fox jumps over the lazy dog. "[i % 45]);
        break;
    case kZeros:
        break;
    case kDirStart:
        Put_Entry(s, 0, ".          ", 0x10, 1234, 0);
        Put_Entry(s, 1, "..         ", 0x10, 0, 0);
        for (int i = 2; i < 16; ++i)
            Put_Entry(s, i, "FILE0000TXT", 0x20, 2000 + i, 4096);
        break;
    case kDirCont:
        for (int i = 0; i < 16; ++i)
            Put_Entry(s, i, "REPORT~1DOC", 0x20, 3000 + i, 70000);
        break;
    case kLfnCont:
        for (int i = 0; i < 16; i += 2) {
            Put_Lfn(s, i, 0x41, "Annual report");
            Put_Entry(s, i + 1, "ANNUAL~1DOC", 0x20, 4000 + i, 123456);
        }
        break;
    default:
        break;
    }
    return s;
}

// Of 100 clusters of a used volume: most hold file data, a few directories.
std::vector<RSector> Mix() {
    std::mt19937 rnd(7);
    std::vector<RSector> v;
    const int share[kKinds] = {70, 10, 12, 2, 3, 3};
    for (int k = 0; k < kKinds; ++k)
        for (int i = 0; i < share[k]; ++i)
            v.push_back(Make(static_cast<Kind>(k), rnd));
    std::shuffle(v.begin(), v.end(), rnd);
    return v;
}

void BM_First_Evaluation_Mix(benchmark::State& state) {
    std::vector<RSector> sectors = Mix();
    const RFirstEvaluation run = {Get_System_Year(), 50};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(First_Evaluation(sectors[i].B, run));
        i = i + 1 == sectors.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_First_Evaluation_Mix);

void BM_First_Evaluation_Kind(benchmark::State& state) {
    static const char* names[kKinds] = {"file data", "text",     "zeros",
                                        "dir start", "dir cont", "lfn cont"};
    std::mt19937 rnd(7);
    RSector s = Make(static_cast<Kind>(state.range(0)), rnd);
    const RFirstEvaluation run = {Get_System_Year(), 50};
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.B);
        benchmark::DoNotOptimize(First_Evaluation(s.B, run));
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_First_Evaluation_Kind)->DenseRange(0, kKinds - 1);

} // namespace
