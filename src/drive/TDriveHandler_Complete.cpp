#include "drive/TDriveHandler.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "nfs/TChain.h"
#include "nfs/TJobStore.h"
#include "recover/Check_File_Structure.h"
#include "recover/Route_Around.h"
#include "shared/TAppInterface.h"
#include "util/Strings.h"

namespace {

constexpr std::uint64_t TWO_32 = std::uint64_t{1} << 32;

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

bool Lines_Kept() {
    return Anwendung != nullptr && Anwendung->Keeps_Lines();
}

void Progress(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Value);
}

Longint Blocks_Of(std::int64_t Length, Longint ClusterBytes) {
    return Blocks_Of_Length(Length, ClusterBytes);
}

// The retrieval text's mark of a chain that goes past the clusters of
// others: a guess, where one in a piece is what contiguity gives.
constexpr char GUESSED_MARK = 'G';
// After it: the file's structure confirms the guess, or contradicts it.
constexpr char CONFIRMED_MARK = 'V';
constexpr char REFUTED_MARK = 'X';

// What one run needs to put a chain for the entry of its current job.
struct OCompletion {
    TFileSystem& Nfs;
    std::string Retrieval;
};

// The entry with ID Cl that a job for Cl completes, and its slot in the
// by-ID half; nullptr, logged as "***ERROR: SWE 883", when there is none.
// A directory filed over a file's
// start (Add_File files directories anyway) shares the file's ID: the job
// is the file's, so the file is taken wherever the sort put the two.
std::unique_ptr<TVerzEintrag> Job_Entry(TFileEntryTable& Fet, Longint Cl, Longint& Slot) {
    Longint first = 0;
    if (!Fet.Search_Id(Cl, first)) {
        Log("***ERROR: SWE 883");
        return nullptr;
    }
    std::unique_ptr<TVerzEintrag> dir;
    for (Longint n = first; n < Fet.Count; ++n) {
        std::unique_ptr<TVerzEintrag> e = Fet.Get_Entry(*Fet.ForId, n);
        if (e == nullptr || e->GetID() != Cl)
            break;
        if (!e->IsDir()) {
            Slot = n;
            return e;
        }
        if (dir == nullptr) {
            Slot = n;
            dir = std::move(e);
        }
    }
    if (dir == nullptr)
        Log("***ERROR: SWE 883");
    return dir;
}

// Writes Chain into the new FAT for Entry (slot Slot of the by-ID half),
// records how it was found and marks at most Blocks of its clusters
// assigned.
void Put_Chain(OCompletion& Run, TVerzEintrag& Entry, Longint Slot, const TChain& Chain,
               Longint Blocks, const std::string& Retrieval) {
    Run.Nfs.Fat->Put_Chain(&Chain);
    if (!Maint_Fast && Lines_Kept()) {
        Log("    " + Entry.GetLongEntry());
        Log("      " + Chain.Get_List());
    }
    Entry.SetRetrieval(Retrieval);
    // Back into its own slot: found by ID alone, the first entry of that ID
    // would be overwritten, which may be the directory beside the file. The
    // same ID in the same slot leaves the half in order.
    TFileEntryTable& fet = *Run.Nfs.FET;
    const bool dirty = fet.Dirty;
    fet.Put_Entry(*fet.ForId, Slot, Entry);
    fet.Dirty = dirty;
    // A run at a time, as far as the entry's length goes.
    Longint marked = 0;
    for (Integer r = 0; r < Chain.Get_NoRuns(); ++r) {
        const ORun& run = Chain.Get_Run(r);
        if (run.Cnt <= 0)
            continue;
        // A length that no count can hold (negative) cuts nothing.
        const Longint n =
            Blocks < 0 ? run.Cnt : std::min<Longint>(run.Cnt, std::max<Longint>(Blocks - marked, 0));
        if (n > 0)
            Run.Nfs.CC->Classify_Range(run.Clu, run.No(n - 1), clAssigned);
        marked += n;
        if (n < run.Cnt) {
            Log("WARNING: Chain too long for this entry. Cut after " + l2s(Blocks) + " clusters");
            return;
        }
    }
}

} // namespace

std::int64_t TDriveHandler::Job2Comp(Longint Cluster, Longint Blocks) {
    // Modulo 2^64, which is the signed formula wherever it fits.
    const std::uint64_t j = (std::uint64_t{static_cast<std::uint32_t>(Blocks)} << 32) +
                            (TWO_32 - static_cast<std::uint32_t>(Cluster));
    return static_cast<std::int64_t>(j);
}

Longint TDriveHandler::Job2Cluster(std::int64_t Job) {
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(Job));
    return static_cast<Longint>(static_cast<std::uint32_t>(TWO_32 - low));
}

void TDriveHandler::Complete_Sub_Dir_Entries(Byte clFlags, bool FatForced) {
    if (Nfs == nullptr || Nfs->CC == nullptr || Nfs->Fat == nullptr || Nfs->FET == nullptr)
        return;
    OCompletion run{*Nfs, ""};
    Log("Completing files that are:");
    if ((clFlags & clScatteredDirFileStart) != 0) {
        Log("    * file starts from sub directories");
        run.Retrieval += "D";
    }
    if ((clFlags & clSigFileStart) != 0) {
        Log("    * signature file starts");
        run.Retrieval += "S";
    }
    if ((clFlags & clFatStart) != 0) {
        Log("    * Fat approved");
        run.Retrieval += "F";
        if (FatForced) {
            Log("    * forced to Fat chaining");
            run.Retrieval += "-F";
        } else {
            Log("    * not forced to Fat chaining");
        }
    }

    Log("Creating Job list (please wait)...");
    Nfs->Create_Jobs();
    TJobStore& jobs = *Nfs->Jobs;
    TFileEntryTable& fet = *Nfs->FET;
    TClusterClassification& cc = *Nfs->CC;
    const Longint clusterBytes = Longint{Cluster.Size} * SECTOR_SIZE;

    for (Longint l = 0; l < fet.Count; ++l) {
        if (l % 10 == 0)
            Progress(Percentage(0, fet.Count, l));
        if (l % 1000 == 0 && Poll_Cancel())
            return;
        std::unique_ptr<TVerzEintrag> e = fet.Get_Entry(*fet.ForId, l);
        if (e == nullptr)
            continue;
        const Longint cl = e->GetStart();
        // A start outside the table has no class to ask for (asking logs a
        // warning) and no cluster to chain.
        if (cl < 0 || cl > Cluster.Last)
            continue;
        const Byte c = cc.GetClass(cl);
        if ((c & clAssigned) != 0 || (c & clFlags) != clFlags)
            continue;
        if (Trace)
            Log("Job added: " + e->GetLongEntry());
        jobs.Add_Job(Job2Comp(cl, Blocks_Of(e->GetLength(), clusterBytes)));
    }
    Progress(-1);
    Log("Sorting Job list (please wait)...");
    jobs.QuickSort();
    Log("Doing " + l2s(jobs.Jobcount) + " jobs... ");

    // Without a FAT to follow, no file takes what another still needs: the
    // pending files that lie in one piece claim it first, and the rest go
    // around them afterwards.
    TFat& newFat = *Nfs->Fat;
    const auto freeHere = [&](Longint k) {
        return newFat.GetEntry(k) == FAT_FREE && !cc.IsClassified(k, clAssigned);
    };
    std::unique_ptr<OClaims> claims;
    std::vector<Longint> whole; // starts of pending files that lie in one piece, sorted
    std::vector<Longint> broken;
    if ((clFlags & clFatStart) == 0 && jobs.Jobcount > 0)
        claims = OClaims::Create(Cluster.Last);
    if (claims != nullptr) {
        for (Longint c : UnreadDirConts)
            claims->Claim(c);
        for (const OExtent& e : UnreadFiles)
            claims->Claim(e.Start);
        for (Longint l = 0; l < fet.Count; ++l) {
            std::unique_ptr<TVerzEintrag> e = fet.Get_Entry(*fet.ForId, l);
            if (e == nullptr || e->IsDir() || (e->GetAttribute() & faVolumeID) != 0)
                continue;
            const Longint cl = e->GetStart();
            if (cl < 2 || cl > Cluster.Last)
                continue;
            const Byte c = cc.GetClass(cl);
            if ((c & clAssigned) != 0 || (c & clScatteredDirFileStart) == 0)
                continue;
            if (claims->Claim_Piece(cl, Blocks_Of(e->GetLength(), clusterBytes), freeHere))
                whole.push_back(cl);
        }
        for (const OExtent& e : UnreadFiles)
            claims->Claim_Piece(e.Start, e.End - e.Start + 1, freeHere);
        std::sort(whole.begin(), whole.end());
    }

    for (Longint j = 0; j < jobs.Jobcount; ++j) {
        if (j % 100 == 0)
            Progress(Percentage(0, jobs.Jobcount, j));
        if (j % 1000 == 0 && Poll_Cancel())
            return;
        const Longint cl = Job2Cluster(jobs.Get_Job(j));
        if (cl < 2)
            continue;
        // Two entries with one start cluster (a file and a directory filed
        // over it) give two jobs: the second would route the start again and
        // overwrite the chain the first one put, leaving its clusters
        // assigned to nobody.
        if (cc.IsClassified(cl, clAssigned))
            continue;
        if (claims != nullptr && !std::binary_search(whole.begin(), whole.end(), cl)) {
            broken.push_back(cl);
            continue;
        }
        Longint slot = 0;
        std::unique_ptr<TVerzEintrag> entry = Job_Entry(fet, cl, slot);
        if (entry == nullptr)
            continue;
        const Longint blocks = Blocks_Of(entry->GetLength(), clusterBytes);
        std::unique_ptr<TChain> routed = Nfs->Fat->Route_Chain(cl, blocks);
        if (routed == nullptr)
            continue;
        if ((clFlags & clFatStart) == 0) {
            Put_Chain(run, *entry, slot, *routed, blocks, run.Retrieval);
            continue;
        }
        std::unique_ptr<TChain> onDisk = Fat != nullptr ? Fat->Get_Chain(cl) : nullptr;
        if (TChain::Equal(routed.get(), onDisk.get()))
            Put_Chain(run, *entry, slot, *routed, blocks, run.Retrieval);
        else if (FatForced && onDisk != nullptr && onDisk->Cluster_Count() == blocks &&
                 Nfs->Fat->Chain_Is_Possible(onDisk.get()))
            Put_Chain(run, *entry, slot, *onDisk, blocks, run.Retrieval);
    }
    Progress(-1);
    if (broken.empty())
        return;

    // In the order they were most likely written: each takes the lowest
    // free clusters after its start.
    Log("Completing " + l2s(static_cast<Longint>(broken.size())) +
        " files around the clusters of others...");
    std::sort(broken.begin(), broken.end());
    // Without its table every route scans on its own, as slowly as before.
    ONextFree index(Cluster.Last, *claims, freeHere);
    for (std::size_t j = 0; j < broken.size(); ++j) {
        if (j % 100 == 0)
            Progress(Percentage(0, static_cast<Longint>(broken.size()), static_cast<Longint>(j)));
        if (j % 1000 == 0 && Poll_Cancel())
            return;
        const Longint cl = broken[j];
        if (cc.IsClassified(cl, clAssigned))
            continue;
        Longint slot = 0;
        std::unique_ptr<TVerzEintrag> entry = Job_Entry(fet, cl, slot);
        if (entry == nullptr)
            continue;
        const Longint blocks = Blocks_Of(entry->GetLength(), clusterBytes);
        std::unique_ptr<TChain> routed =
            Route_Around(cl, blocks, Cluster.Last, *claims, freeHere, index.Ok() ? &index : nullptr);
        if (routed == nullptr)
            continue;
        std::string retrieval = run.Retrieval;
        if (routed->Get_NoRuns() > 1) {
            retrieval += GUESSED_MARK;
            // Where the file's own structure can tell, it judges the guess.
            const OStructure verdict = Check_File_Structure(
                [&](std::int64_t Offset, Byte* Out, std::size_t Count) {
                    return Read_Chain_Bytes(*routed, entry->GetLength(), Offset, Out, Count);
                },
                entry->GetLength());
            if (verdict == OStructure::Confirmed)
                retrieval += CONFIRMED_MARK;
            else if (verdict == OStructure::Refuted)
                retrieval += REFUTED_MARK;
        }
        Put_Chain(run, *entry, slot, *routed, blocks, retrieval);
    }
    Progress(-1);
}

bool TDriveHandler::Read_Chain_Bytes(const TChain& Chain, std::int64_t Length, std::int64_t Offset,
                                     Byte* Out, std::size_t Count) {
    const std::int64_t clusterBytes = std::int64_t{Cluster.Size} * SECTOR_SIZE;
    if (Offset < 0 || clusterBytes <= 0 || Offset + static_cast<std::int64_t>(Count) > Length)
        return false;
    while (Count > 0) {
        const Longint k = static_cast<Longint>(Offset / clusterBytes);
        const Longint cl = Chain.Get_Cluster(k);
        if (cl < 2)
            return false;
        const std::int64_t in = Offset % clusterBytes;
        const Byte* sector = Sektor_View(Cluster_to_Sektor(cl) + static_cast<Longint>(in / SECTOR_SIZE));
        const std::size_t at = static_cast<std::size_t>(in % SECTOR_SIZE);
        const std::size_t n = std::min(Count, static_cast<std::size_t>(SECTOR_SIZE) - at);
        std::memcpy(Out, sector + at, n);
        Out += n;
        Offset += static_cast<std::int64_t>(n);
        Count -= n;
    }
    return true;
}
