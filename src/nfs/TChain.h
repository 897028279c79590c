#pragma once
// The cluster chain of one file or directory, kept as runs of consecutive
// clusters, so that a contiguous file costs one run however long it is.
// Stored as a registered object of type 1101.

#include <cstdint>
#include <memory>
#include <string>

#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

// The type word stored behind every run; written as it is, ignored on load.
constexpr Word ORUN_TYPE_WORD = 3522;
// Bytes of one stored run: Clu, Cnt and the type word.
constexpr int ORUN_STREAM_SIZE = 10;
// Bytes in front of the runs: NoRuns and Complete.
constexpr int CHAIN_HEAD_SIZE = 3;
// The most runs a chain holds: NoRuns is a 16-bit signed number in memory
// and in the stream form.
constexpr Integer CHAIN_MAX_RUNS = 32767;

// A run of Cnt consecutive clusters from Clu on.
struct ORun {
    Longint Clu = 0; // first cluster
    Longint Cnt = 0; // number of clusters; at least 1 in every run the system makes

    ORun() = default;
    ORun(Longint AClu, Longint ACnt) : Clu(AClu), Cnt(ACnt) {}

    // Sets Clu and Cnt.
    void Init(Longint AClu, Longint ACnt) {
        Clu = AClu;
        Cnt = ACnt;
    }
    // Cnt.
    Longint Count() const { return Cnt; }
    // One more cluster at the end.
    void Add() { ++Cnt; }
    // The last cluster of the run; -1 when Cnt <= 0.
    Longint Last() const {
        return Cnt <= 0 ? -1 : static_cast<Longint>(std::int64_t{Clu} + Cnt - 1);
    }
    // The cluster at place n of the run (from 0); -1 outside 0..Cnt-1.
    Longint No(Longint n) const {
        return n < 0 || n >= Cnt ? -1 : static_cast<Longint>(std::int64_t{Clu} + n);
    }
};

class TChain : public TStreamable {
public:
    // A chain of the one cluster StartCl. nullptr (after the "Low memory
    // initializing chain run" box) when its run array cannot be had.
    static std::unique_ptr<TChain> Init(Longint StartCl, bool AComplete);

    // The stream form: NoRuns (16 bits), Complete (1 byte), 10 bytes per run.
    // nullptr with S in error when the form is cut short or damaged (a
    // negative count, a run of no clusters), or after the "Low memory
    // initializing chain run in Load" box.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otChain; }
    void Store(TStream& S) const override;
    // Registers the loader under 1101.
    static void Register();

    // Appends Cl: it extends the last run when it follows that run's last
    // cluster, else it starts a new run; then Complete := AComplete. False,
    // with the chain unchanged (Complete too), when the new run cannot be
    // had: low memory (after the "Low memory initializing chain run in
    // Add_Cluster" box) or CHAIN_MAX_RUNS runs already (a warning line).
    bool Add_Cluster(Longint Cl, bool AComplete) {
        // Nearly every cluster of a chain follows the one before it.
        if (NoRuns > 0) {
            ORun& last = Runs[NoRuns - 1];
            if (std::int64_t{Cl} == std::int64_t{last.Last()} + 1 && last.Cnt < MAX_LONGINT) {
                last.Add();
                Complete = AComplete;
                return true;
            }
        }
        return Add_Run(Cl, AComplete);
    }

    // Appends the Count clusters that follow the last run's last cluster, as
    // Count calls of Add_Cluster with AComplete false would. False, with the
    // chain unchanged, without a run or when the run would grow too long.
    bool Extend_Last_Run(Longint Count) {
        if (NoRuns == 0 || Count < 0 || Runs[NoRuns - 1].Cnt > MAX_LONGINT - Count)
            return false;
        if (Count > 0) {
            Runs[NoRuns - 1].Cnt += Count;
            Complete = false;
        }
        return true;
    }

    // Number of clusters in all runs (0 without runs).
    Longint Cluster_Count() const;
    // The last cluster of the last run; -1 without runs.
    Longint Last_Cluster() const;
    // The cluster at place No (from 0); -1 beyond the chain. Linear in the
    // number of runs.
    Longint Get_Cluster(Longint No) const;
    // The printable form: up to 31 clusters as 8 hex digits each followed by
    // "\xC4", "....-" and the last cluster for longer chains, then "\xB3" when
    // complete or "????"; cut to 255 characters.
    std::string Get_List() const;
    // Whether the two chains hold the same clusters in the same order, however
    // they are split into runs; nullptr counts as a chain without clusters.
    // Complete does not matter. Linear in the number of runs.
    static bool Equal(const TChain* Chain1, const TChain* Chain2);

    // Number of runs (1 after Init; 0 only in a chain loaded so).
    Integer Get_NoRuns() const { return NoRuns; }
    // Run i, 0 <= i < Get_NoRuns().
    const ORun& Get_Run(Integer i) const { return Runs[i]; }

    // True when the chain is known to end where its last run ends; reflects
    // the last Init or Add_Cluster.
    bool Complete = false;

private:
    // Add_Cluster for a cluster that does not extend the last run.
    bool Add_Run(Longint Cl, bool AComplete);
    TChain() = default;

    std::unique_ptr<ORun[]> Runs; // NoRuns runs in chain order, room for Capacity
    Integer NoRuns = 0;
    Integer Capacity = 0;
};
