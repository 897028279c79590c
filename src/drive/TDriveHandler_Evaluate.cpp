#include "drive/TDriveHandler.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "nfs/TVerzEintrag.h"
#include "recover/TDirContinuations.h"
#include "shared/TAppInterface.h"
#include "storage/TLongintSet.h"
#include "util/Dates.h"
#include "util/Heap.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

// Free heap (bytes) below which a directory cluster makes no entry objects.
constexpr Longint SUBDIR_MIN_HEAP = 30000;
constexpr int ENTRIES_PER_SECTOR = SECTOR_SIZE / VERZ_ENTRY_SIZE;

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

void Progress(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Value);
}

// The exclusion masks, upper case and trimmed, split once for the whole root
// directory rather than once per entry.
class OExcludeList {
public:
    explicit OExcludeList(const std::string& List) {
        const std::string s = Upper(List);
        std::size_t from = 0;
        // A separator at the very end starts no field; two in a row give an
        // empty mask, which names no file.
        while (from < s.size()) {
            std::size_t at = s.find(';', from);
            std::size_t to = at == std::string::npos ? s.size() : at;
            Masks.push_back(rtrim(ltrim(s.substr(from, to - from))));
            from = to + 1;
        }
    }

    bool Match_Exclude(const std::string& Name) const {
        for (const std::string& mask : Masks) {
            if (Match_Mask(mask, Name)) {
                Log("Excluded main directory entry: " + Name);
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::string> Masks;
};

// The leak check of one directory cluster. The log keeps what it is given
// (the action window its lines) and the tables' swap streams grow as they
// fill; both would read as a leak of ours. So every call into them is
// counted apart, and what remains of a change is this routine's own.
class OHeapWatch {
public:
    template <class F> void Outside(F&& Work) {
        const std::int64_t before = Heap_Live_Bytes();
        Work();
        Elsewhere += Heap_Live_Bytes() - before;
    }
    void Log(const std::string& s) {
        Outside([&] { ::Log(s); });
    }
    bool Mismatch() const { return Heap_Live_Bytes() - Start - Elsewhere != 0; }

private:
    std::int64_t Start = Heap_Live_Bytes();
    std::int64_t Elsewhere = 0;
};

} // namespace

void TDriveHandler::Verwerte_Hvz() {
    if (Nfs == nullptr || Nfs->CC == nullptr || Nfs->Fat == nullptr || Nfs->FET == nullptr)
        return;
    TFileEntryTable& fet = *Nfs->FET;
    const OExcludeList exclude(Anwendung != nullptr ? Anwendung->Get_Hvz_Exclude() : "");

    TVerzEintrag root("ROOT    ", "   ", faDirectory, Get_System_Time(), Get_System_Date(), 2, 0,
                      -1);
    root.SetID(0);
    fet.Put_Entry(*fet.ForId, fet.Count, root);
    ++fet.Count;
    Nfs->CC->Classify(2, clAssigned, true);
    // Cluster 2 is the root's, like any directory's start: left free in the
    // new FAT, the root's later clusters could not be chained to it, and
    // files would be routed through them.
    if (Nfs->Fat->GetEntry(2) == FAT_FREE)
        Nfs->Fat->PutEntry(2, FAT_CLOSED_END);

    if (Hvz != nullptr) {
        for (int i = 0; i < Hvz->Count(); ++i) {
            // The list may come from an intermediate file: only entries count.
            const auto* h = dynamic_cast<const TVerzEintrag*>(Hvz->At(i));
            if (h == nullptr || !h->Qualified() || h->Deleted())
                continue;
            const std::string name = h->GetFullName();
            if (exclude.Match_Exclude(name) || !File_Length_Ok(h->GetLength()))
                continue;
            std::unique_ptr<TVerzEintrag> e(new (std::nothrow) TVerzEintrag(h->Raw()));
            if (e == nullptr) {
                Log("***WARNING: low memory to add file entry");
                continue;
            }
            if (!Nfs->Add_File(*e, 0)) {
                Log("Cluster used: " + l2exts(e->GetStart()));
                Log("    File entry ignored:");
                Log("        " + name + " " + e->GetDate() + " " + e->GetTime() + " " +
                    e->GetAttr());
            } else if (!Maint_Fast) {
                Log("Added:  " + e->Info());
            }
        }
    }
    Clear_Hvz();
}

void TDriveHandler::Verwerte_SubDir(Longint Cl, Longint InCl) {
    if (Nfs == nullptr || Nfs->CC == nullptr || Nfs->FET == nullptr)
        return;
    if (MemAvail() < SUBDIR_MIN_HEAP) {
        Log("***WARNING: No memory to add file start from sub" + l2exts(Cl));
        Log("   Advice: create more conventional memory and start again");
        return;
    }
    OHeapWatch watch;
    watch.Log("Add file starts from sub" + l2exts(Cl) + " to sub " + l2exts(InCl));
    watch.Outside([&] { Get_Cluster(Cl); });
    // Never more entries than the buffer holds, whatever the geometry says.
    const Longint sectors = Buffered_Cluster_Sectors();
    const Longint n = sectors * ENTRIES_PER_SECTOR;
    const Byte* b = Buf.get();
    auto entry = [b](Longint k) { return OVerzView(b + k * VERZ_ENTRY_SIZE); };

    // Long-name fragments are Valid, so a cluster that a name's fragments
    // open (a name runs on from the cluster before) is judged by its entries
    // like any other.
    const Longint acceptance =
        Anwendung != nullptr ? Anwendung->Get_Bad_File_Entry_Acceptance() : 0;
    const bool fails = !Dir_Cluster_Accepted(b, n, acceptance);

    if (fails) {
        watch.Outside([&] { Nfs->CC->Classify(Cl, clDirStart | clDirCont, false); });
        watch.Log("***WARNING: Evaluation of whole sub dir cluster invalidated cluster: ");
        watch.Log("    Cluster: " + l2exts(Cl) + "     Sector: " + l2exts(Cluster_to_Sektor(Cl)));
        if (Trace) {
            for (Longint k = 0; k < n; ++k) {
                const OVerzView e = entry(k);
                watch.Log((e.Valid() ? "    " : "   >") + Readable(e.GetLongEntry()));
                watch.Log("    " + FormattedData(e.Raw()));
                watch.Log("    " + FormattedData(e.Raw() + 16));
            }
        }
    } else {
        // A directory cluster the surviving FAT has free is left over from
        // before (a quick format, say). An entry of it whose first cluster
        // the FAT links to from another cluster names a file whose start has
        // since become the middle of a live one: taking that cluster would
        // break the live file's chain.
        bool stale = false;
        watch.Outside([&] {
            stale = Fat != nullptr &&
                    (Nfs->CC->GetClass(Cl) & (clFatStart | clFatCont | clFatEnd)) == 0;
        });
        for (Longint k = 0; k < n; ++k) {
            const OVerzView v = entry(k);
            bool passes = false;
            watch.Outside([&] {
                passes = v.Qualified() && !v.Deleted() && File_Length_Ok(v.GetLength()) &&
                         Cluster_Start_Ok(v.GetStart()) &&
                         !(stale && (Nfs->CC->GetClass(v.GetStart()) & clFatCont) != 0);
            });
            if (!passes) {
                if (Trace)
                    watch.Log("Disqualified: " + v.GetLongEntry());
                continue;
            }
            std::unique_ptr<TVerzEintrag> e(new (std::nothrow) TVerzEintrag(v.Raw()));
            if (e == nullptr) {
                watch.Log("***WARNING: low memory to add file entry");
                continue;
            }
            if (InCl == 2) {
                watch.Log("Adding file entries with group 2 to group 0 (main)");
                InCl = 0;
            }
            bool added = false;
            watch.Outside([&] { added = Nfs->Add_File(*e, InCl); });
            if (!added) {
                if (Trace) {
                    watch.Log("Cluster used: " + l2exts(e->GetStart()));
                    watch.Log("    file entry ignored:");
                    watch.Log("        " + e->GetLongEntry());
                }
            } else if (!Maint_Fast) {
                watch.Log("Added:  " + e->Info());
            }
        }
        watch.Outside([&] { Nfs->CC->Classify(Cl, clAssigned, true); });
    }
    if (watch.Mismatch())
        Log("***WARNING: Verwerte_Subdir: memory size mismatch");
}

void TDriveHandler::Make_Fat_Dir_Cont() {
    if (Fat == nullptr || Nfs == nullptr || Nfs->CC == nullptr || Nfs->Fat == nullptr ||
        Nfs->FET == nullptr)
        return;
    TFileEntryTable& fet = *Nfs->FET;
    TClusterClassification& cc = *Nfs->CC;
    TFat& newFat = *Nfs->Fat;
    // The later clusters every walk of this pass has been through. Chains of
    // one FAT that meet run on together, so a walk that reaches one of them
    // would only repeat a verdict already given (a directory found twice,
    // entries of stale directories that point into a long file); without
    // the set such walks cost chain length times entries. Without a swap
    // stream for it every chain is walked whole.
    std::unique_ptr<TLongintSet> walked = TLongintSet::Create(Fat->LastCluster);

    // Count is read at every step: directories found on the way are walked
    // in this pass too.
    for (Longint l = 0; l < fet.Count; ++l) {
        if (l % 100 == 0)
            Progress(Percentage(0, fet.Count, l));
        std::unique_ptr<TVerzEintrag> e = fet.Get_Entry(*fet.ForId, l);
        if (e == nullptr || !e->IsDir() || e->Dot() || e->DotDot())
            continue;
        const Longint cl = e->GetStart();
        if (cl < 2 || cl > Cluster.Last)
            continue;
        const Longint next = Fat->GetEntry(cl);
        if (walked != nullptr && next >= 2 && next <= Cluster.Last && walked->IsMember(next))
            continue;
        std::unique_ptr<TChain> chain = Fat->Get_Chain(cl);
        if (chain == nullptr)
            continue;

        const Longint n = chain->Cluster_Count();
        // The last cluster appended so far: appending from there finds the
        // chain's end at once, where starting from cl would walk the new
        // chain again for every cluster.
        Longint tail = cl;
        Longint j = 0;
        bool met = false;
        // The runs directly: TChain.Get_Cluster walks the runs for each place.
        for (Integer r = 0; r < chain->Get_NoRuns() && !met; ++r) {
            const ORun& run = chain->Get_Run(r);
            for (Longint k = 0; k < run.Cnt && !met; ++k, ++j) {
                if (j == 0)
                    continue;
                const Longint thisCl = run.No(k);
                if (walked != nullptr) {
                    if (walked->IsMember(thisCl)) {
                        met = true;
                        continue;
                    }
                    walked->SetMember(thisCl, true);
                }
                if (!cc.IsClassified(thisCl, clDirCont)) {
                    Log("Cluster " + l2s(thisCl) + " is not a dir cont");
                } else if (cc.IsClassified(thisCl, clAssigned)) {
                    Log("Cluster " + l2s(thisCl) + " is already assigned");
                } else {
                    Verwerte_SubDir(thisCl, cl);
                    newFat.Add_To_Chain(tail, thisCl, j != n - 1);
                    if (newFat.GetEntry(tail) == thisCl)
                        tail = thisCl;
                    cc.Classify(cl, clAssigned, true);
                }
            }
        }
    }
    Progress(-1);
}
