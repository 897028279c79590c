// Directory continuations without a FAT: the disk is read for the linker,
// which decides; the directories' entries then grow as the FAT would have
// made them.

#include <memory>
#include <unordered_map>

#include "drive/TDriveHandler.h"
#include "recover/TDirContinuations.h"
#include "shared/TAppInterface.h"
#include "util/Strings.h"

namespace {

constexpr int ENTRIES_PER_SECTOR = SECTOR_SIZE / VERZ_ENTRY_SIZE;

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

class ODriveClusters : public ODirClusterSource {
public:
    explicit ODriveClusters(TDriveHandler& D) : D(D) {}
    const Byte* Cluster(Longint Cl) override {
        D.Get_Cluster(Cl);
        return D.Buf.get();
    }
    const Byte* First_Sector(Longint Cl) override { return D.Sektor_View(D.Cluster_to_Sektor(Cl)); }

private:
    TDriveHandler& D;
};

// The letters of How in the order of their strength, once each.
std::string Methods_Of(const std::string& How) {
    std::string m = "C";
    for (char c : std::string("PLAN"))
        if (How.find(c) != std::string::npos)
            m += c;
    return m;
}

} // namespace

void TDriveHandler::Link_Dir_Conts() {
    UnreadDirConts.clear();
    UnreadFiles.clear();
    ContPlacements.clear();
    if (Nfs == nullptr || Nfs->CC == nullptr || Nfs->Fat == nullptr || Nfs->FET == nullptr)
        return;
    Log("Linking directory continuations without a FAT...");
    RDirLinkSettings settings;
    settings.LastCluster = Cluster.Last;
    settings.ClusterBytes = Longint{Cluster.Size} * SECTOR_SIZE;
    settings.Entries = Buffered_Cluster_Sectors() * ENTRIES_PER_SECTOR;
    settings.Acceptance = Anwendung != nullptr ? Anwendung->Get_Bad_File_Entry_Acceptance() : 0;
    settings.Progress = [](Integer Pct) {
        if (Anwendung != nullptr)
            Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Pct);
    };
    settings.Stop = [this] { return Poll_Cancel(); };
    ODriveClusters source(*this);
    RDirLinks links = Link_Dir_Continuations(source, *Nfs->CC, settings, Log);

    TFat& newFat = *Nfs->Fat;
    TFileEntryTable& fet = *Nfs->FET;
    std::unordered_map<Longint, std::string> methods; // directory ID -> retrieval text
    for (const RContPlacement& p : links.Placements) {
        Longint tail = p.Dir;
        if (p.Lost) {
            // A lost directory's own first cluster holds its entries like
            // any other: it is read as the group it heads.
            if (newFat.GetEntry(p.Dir) != FAT_FREE || Nfs->CC->IsClassified(p.Dir, clAssigned))
                continue;
            Verwerte_SubDir(p.Dir, p.Dir);
            if (!Nfs->CC->IsClassified(p.Dir, clAssigned))
                continue;
            newFat.PutEntry(p.Dir, FAT_CLOSED_END);
        }
        std::string how;
        for (std::size_t k = 0; k < p.Clusters.size(); ++k) {
            const Longint c = p.Clusters[k];
            if (Nfs->CC->IsClassified(c, clAssigned))
                continue;
            Verwerte_SubDir(c, p.Dir);
            // A cluster that the evaluation refused stays out of the chain.
            if (!Nfs->CC->IsClassified(c, clAssigned))
                continue;
            newFat.Add_To_Chain(tail, c, k + 1 != p.Clusters.size());
            ContPlacements[c] = p.How[k];
            if (newFat.GetEntry(tail) == c)
                tail = c;
            how += p.How[k];
        }
        if (!p.Lost && !how.empty())
            methods[p.Dir == 2 ? 0 : p.Dir] = Methods_Of(how);
    }
    // The directories' entries tell how their chains were found. The table
    // is not sorted yet: one pass over it.
    if (!methods.empty()) {
        const bool dirty = fet.Dirty;
        for (Longint n = 0; n < fet.Count; ++n) {
            std::unique_ptr<TVerzEintrag> e = fet.Get_Entry(*fet.ForId, n);
            if (e == nullptr || !e->IsDir() || e->Dot() || e->DotDot())
                continue;
            auto it = methods.find(e->GetID());
            if (it == methods.end())
                continue;
            e->SetRetrieval(it->second);
            fet.Put_Entry(*fet.ForId, n, *e);
        }
        fet.Dirty = dirty;
    }
    UnreadDirConts = std::move(links.Unlinked);
    UnreadFiles = std::move(links.UnlinkedFiles);
}
