// The cluster collection: the stages that build the new file system from the
// identified structure, and the two classification snapshots of /KEEP and
// /RST.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "drive/First_Evaluation.h"
#include "drive/TDriveHandler.h"
#include "drive/TEvaluationAhead.h"
#include "nfs/OWalkControl.h"
#include "shared/TAppInterface.h"
#include "tv/objects/TBufStream.h"
#include "util/Strings.h"

namespace {

// Recovery status values of the collection (cmChangeRecoveryStatus): phase
// x 256 + step.
constexpr Longint STATUS_CLASSIFICATION = 0x0200;
constexpr Longint STATUS_CLASSIFICATION_CLUSTER = 0x0201;
constexpr Longint STATUS_CLASSIFICATION_FAT = 0x0202;
constexpr Longint STATUS_PROCESSING = 0x0300;
constexpr Longint STATUS_PROCESSING_MAIN = 0x0301;
constexpr Longint STATUS_PROCESSING_SUBS = 0x0302;
constexpr Longint STATUS_PROCESSING_FILES = 0x0303;
constexpr Longint STATUS_DONE = 0x0400;

constexpr Word RST_BUF_SIZE = 1024;
constexpr Longint FIRST_EVALUATED_CLUSTER = 3; // cluster 2 is the root's
constexpr Longint READ_LINE_EVERY = 100;       // clusters per "Read cluster" line
constexpr Longint PROGRESS_EVERY = 1000;       // clusters per progress broadcast

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

void Status(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryStatus, Value);
}

void Progress(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Value);
}

void Title(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify_Title(s);
}

std::unique_ptr<TClusterClassification> Load_CC(const char* FileName) {
    TBufStream s(FileName, stOpen, RST_BUF_SIZE);
    if (s.Status != stOk)
        return nullptr;
    std::unique_ptr<TStreamable> p = s.Get();
    if (auto* cc = dynamic_cast<TClusterClassification*>(p.get())) {
        p.release();
        return std::unique_ptr<TClusterClassification>(cc);
    }
    return nullptr;
}

void Save_CC(const char* FileName, const TClusterClassification* CC) {
    TBufStream s(FileName, stCreate, RST_BUF_SIZE);
    s.Put(CC);
}

} // namespace

void TDriveHandler::Save_ClusterClassification() {
    Log("Saving cc.rst...");
    if (Nfs)
        Save_CC("cc.rst", Nfs->CC.get());
}

void TDriveHandler::Load_ClusterClassification() {
    Log("Loading cc.rst...");
    if (!Nfs)
        return;
    Nfs->CC.reset();
    Nfs->CC = Load_CC("cc.rst");
}

void TDriveHandler::Save_ClusterClassification_Fat_Related() {
    Log("Saving cc_fr.rst...");
    if (Nfs)
        Save_CC("cc_fr.rst", Nfs->CC.get());
}

void TDriveHandler::Load_ClusterClassification_Fat_Related() {
    Log("Loading cc_fr.rst...");
    if (!Nfs)
        return;
    Nfs->CC.reset();
    Nfs->CC = Load_CC("cc_fr.rst");
}

bool TDriveHandler::Poll_Cancel() {
    if (!CancelAsked && Anwendung != nullptr && Anwendung->Canceled())
        CancelAsked = true;
    return CancelAsked;
}

void TDriveHandler::Start_Early_Evaluation() {
    EarlyAhead.reset();
    if (PhysDrive != nullptr && !Maint_Rst)
        EarlyAhead = TEvaluationAhead::Start(*PhysDrive, Cluster.Size, Cluster.StartSektor,
                                             FIRST_EVALUATED_CLUSTER, Cluster.Last,
                                             Get_First_Evaluation_Settings(), true);
}

void TDriveHandler::Collect_Cluster() {
    CancelAsked = false;
    auto chkCancel = [this]() {
        if (!CancelAsked && (Anwendung == nullptr || !Anwendung->Canceled()))
            return false;
        CancelAsked = false;
        Nfs.reset();
        return true;
    };
    auto dump = [this](const std::string& Line) {
        if (Maint_Fast)
            return;
        Log(Line);
        Nfs->CC->Print();
    };
    auto fetDump = [this]() {
        if (!Trace)
            return;
        Log("Content of FET for group:");
        Nfs->FET->Info(fetGroup);
        Log("Content of FET for ID:");
        Nfs->FET->Info(fetId);
    };
    // A snapshot that did not load, or was made for another volume, would
    // leave the stages without a classification: it is computed instead.
    auto snapshotFits = [this](const char* FileName) {
        if (Nfs->CC && Nfs->CC->LastCluster == Cluster.Last)
            return true;
        Log(std::string("***WARNING: ") + FileName + " does not fit this drive, classifying anew");
        return false;
    };
    // Every cluster loop below walks the classification in ascending order,
    // which its cached segment serves with one stream access per segment.
    // The few clusters that fit are found by a scan of the table; the
    // progress of every cluster passed is told before the next one fitting
    // is evaluated, as a walk cluster by cluster would tell it. The scan
    // goes on from there with the classes as the evaluation left them.
    auto subDirPass = [this](Byte Want, Byte Without) {
        const Longint last = Cluster.Last;
        std::int64_t nextProgress = FIRST_EVALUATED_CLUSTER;
        for (std::int64_t cl = FIRST_EVALUATED_CLUSTER; cl <= last;) {
            const std::int64_t hit =
                Nfs->CC->Find_Class(static_cast<Longint>(cl), last, Want, Without);
            for (const std::int64_t told = std::min<std::int64_t>(hit, last); nextProgress <= told;
                 nextProgress += PROGRESS_EVERY)
                Progress(
                    Percentage(FIRST_EVALUATED_CLUSTER, last, static_cast<Longint>(nextProgress)));
            if (hit > last)
                break;
            Verwerte_SubDir(static_cast<Longint>(hit), static_cast<Longint>(hit));
            cl = hit + 1;
        }
        Progress(-1);
    };
    auto completionPass = [&]() {
        Status(STATUS_PROCESSING_FILES);
        Complete_Sub_Dir_Entries(84, false);
        Complete_Sub_Dir_Entries(80, false);
        if (chkCancel())
            return false;
        Complete_Sub_Dir_Entries(84, true);
        Complete_Sub_Dir_Entries(80, true);
        if (chkCancel())
            return false;
        Complete_Sub_Dir_Entries(68, false);
        Complete_Sub_Dir_Entries(64, false);
        return !chkCancel();
    };

    // 1. New file system.
    UnreadDirConts.clear();
    UnreadFiles.clear();
    ContPlacements.clear();
    LongNames.Clear();
    Status(STATUS_CLASSIFICATION);
    Title("Create new file system");
    if (Nfs) {
        Log("Remaining new file system...");
        Nfs.reset();
    }
    // Without a geometry every cluster would be read from the same sector,
    // and no table can be made beyond the highest FAT32 cluster.
    if (Cluster.Size == 0 || Cluster.Last > FAT_MAX_LAST_CLUSTER || Cluster.Last < 0) {
        Log("***ERROR: no cluster structure to collect from (cluster size " + l2s(Cluster.Size) +
            ", last cluster " + l2s(Cluster.Last) + ")");
        return;
    }
    Log("Creating new file system...");
    Nfs = std::make_unique<TFileSystem>(Cluster.Size, Cluster.Last);
    Log("Creating Cluster Classification for NFS...");
    Nfs->Create_CC();

    // 2. First evaluation.
    Title("Gathering drive informations");
    Log("First evaluation...");
    Status(STATUS_CLASSIFICATION_CLUSTER);
    bool evaluate = true;
    if (Maint_Rst) {
        EarlyAhead.reset();
        Load_ClusterClassification();
        evaluate = !snapshotFits("cc.rst");
        if (evaluate)
            Nfs->Create_CC();
    }
    if (evaluate) {
        const RFirstEvaluation settings = Get_First_Evaluation_Settings();
        const Longint last = Cluster.Last;
        // Read and judged ahead by other threads where the disk allows it;
        // whatever is told or kept is done here, in cluster order.
        const bool canAhead = PhysDrive != nullptr && BufSize >= SECTOR_SIZE;
        std::unique_ptr<TEvaluationAhead> ahead = std::move(EarlyAhead);
        if (ahead != nullptr &&
            (!canAhead || PhysDrive->Get_Error_Class() >= PD_CLASS_ERROR ||
             !ahead->Serves(Cluster.Size, Cluster.StartSektor, FIRST_EVALUATED_CLUSTER, settings)))
            ahead.reset();
        if (ahead != nullptr)
            ahead->Go();
        else if (canAhead)
            ahead = TEvaluationAhead::Start(*PhysDrive, Cluster.Size, Cluster.StartSektor,
                                            FIRST_EVALUATED_CLUSTER, last, settings);
        // Else one sector per cluster, in ascending order, so the sector
        // source serves small clusters from the chunk it has just read;
        // judged where it lies in the chunk, since nothing keeps it.
        for (Longint cl = FIRST_EVALUATED_CLUSTER; cl <= last; ++cl) {
            const Longint sek = Cluster_to_Sektor(cl);
            if (cl % READ_LINE_EVERY == FIRST_EVALUATED_CLUSTER) {
                if (Anwendung != nullptr && Anwendung->Keeps_Lines())
                    Log(Line_Of("Read cluster ", cl, " (sector ", sek, ")"));
                if (chkCancel())
                    return;
            }
            if (cl % PROGRESS_EVERY == FIRST_EVALUATED_CLUSTER)
                Progress(Percentage(FIRST_EVALUATED_CLUSTER, last, cl));
            // The clusters judged ahead up to the next one told or looked at
            // again (a directory start) are classified at once.
            std::int64_t end = 0;
            if (const Byte* c = ahead != nullptr ? ahead->Classes_From(cl, end) : nullptr) {
                const std::int64_t nextLine =
                    std::int64_t{cl} + READ_LINE_EVERY -
                    (cl - FIRST_EVALUATED_CLUSTER) % READ_LINE_EVERY;
                const std::int64_t stop =
                    std::min<std::int64_t>({end, std::int64_t{last} + 1, nextLine});
                Longint n = 0;
                while (cl + n < stop && (c[n] & clDirStart) == 0)
                    ++n;
                if (n > 0) {
                    Nfs->CC->Set_Classes(cl, n, c);
                    cl += n - 1;
                    continue;
                }
            }
            const Byte* sector = nullptr;
            Byte v = 0;
            if (ahead == nullptr || !ahead->Take(cl, v, sector)) {
                sector = Sektor_View(sek);
                v = First_Evaluation(sector, settings);
            }
            if ((v & clDirStart) != 0 && !Sub_Dir_Fits_into_Cluster_System(sector, cl))
                v = static_cast<Byte>(v & ~clDirStart);
            Nfs->CC->SetClass(cl, v);
        }
        Progress(-1);
    }
    EarlyAhead.reset();
    if (Maint_Keep)
        Save_ClusterClassification();
    dump("First evaluation showed:");

    // 3. FAT scan.
    Status(STATUS_CLASSIFICATION_FAT);
    Log("Scanning FAT informations...");
    if (Fat) {
        bool scan = true;
        if (Maint_Rst) {
            // Kept until the snapshot proves usable: the scan needs the
            // first evaluation's findings otherwise.
            std::unique_ptr<TClusterClassification> evaluated = std::move(Nfs->CC);
            Load_ClusterClassification_Fat_Related();
            scan = !snapshotFits("cc_fr.rst");
            if (scan)
                Nfs->CC = std::move(evaluated);
        }
        if (scan)
            Fat->Make_Related_Cluster_Classification(Nfs->CC.get());
        dump("Fat scan showed:");
        if (Maint_Keep)
            Save_ClusterClassification_Fat_Related();
    } else {
        Log("No Fat to scan");
    }

    // 4. Main directory.
    Status(STATUS_PROCESSING);
    Log("Creating FAT for NFS...");
    Nfs->Create_Fat();
    Log("Creating file entry table...");
    Nfs->Create_FET();
    if (!Nfs->Fat) {
        Nfs.reset();
        return;
    }
    Title("Processing found file entries");
    Status(STATUS_PROCESSING_MAIN);
    Verwerte_Hvz();
    if (chkCancel())
        return;

    // 5. Sub directories.
    Status(STATUS_PROCESSING_SUBS);
    Log("Adding FAT approved sub directories...");
    subDirPass(clDirStart | clFatStart, 0);
    if (chkCancel())
        return;
    Log("Adding not FAT approved sub directories...");
    subDirPass(clDirStart, clAssigned);
    if (chkCancel())
        return;
    Log("Adding FAT approved sub directories cont's...");
    if (Fat) {
        Make_Fat_Dir_Cont();
    } else {
        Log("No Fat to check sub dir continuation");
        // Read before any file is completed, so that their entries claim
        // their clusters in the first completion pass.
        Link_Dir_Conts();
    }
    Progress(-1);
    if (chkCancel())
        return;
    dump("First sub dir implementation showed:");
    Nfs->FET->Sort_it();
    fetDump();
    Nfs->Classify_Scattered_File_Starts();
    if (chkCancel())
        return;
    dump("First scattered file start classification showed:");

    // 6. First completion pass.
    if (!completionPass())
        return;
    dump("First entry completion showed:");

    // 7. Orphaned directory continuations: each becomes a group of its own.
    Status(STATUS_PROCESSING_SUBS);
    Log("Adding remaining not FAT approved directory cont's");
    subDirPass(clDirCont, clAssigned);
    UnreadDirConts.clear();
    UnreadFiles.clear();
    Nfs->FET->Sort_it();
    Nfs->FET->Make_Dummies();
    fetDump();
    Progress(-1);
    if (chkCancel())
        return;
    dump("Second sub dir implementation showed:");
    Nfs->Classify_Scattered_File_Starts();
    if (chkCancel())
        return;
    dump("Second scattered file start classification showed:");

    // 8. Second completion pass.
    if (!completionPass())
        return;
    dump("Second entry completion showed:");

    // 9. Final sort: the completion wrote retrieval methods into the by-ID
    // half only.
    Nfs->FET->Dirty = true;
    Nfs->FET->Sort_it();
    fetDump();

    // 10. Long names.
    Nfs->Create_LFN();
    if (Anwendung != nullptr && Anwendung->Get_Rec_Options(opLfnSupport))
        Get_Lfns();
    if (chkCancel())
        return;
    // Last, so that no live file loses a cluster to a deleted one.
    if (Anwendung != nullptr && Anwendung->Get_Rec_Options(opDeleted)) {
        Collect_Deleted();
        if (chkCancel())
            return;
    }

    // 11. Virtual drive.
    Status(STATUS_DONE);
    WalkControl.Reset();
    Nfs->Create_Dir_Tree(-1, "", Nfs->Files);
    Log("Creating virtual drive (please wait)...");
    Show_Virtual_Drive(false);
}
