/*
 * Scans the drive sector by sector for directory starts and derives the cluster geometry from two
 * of them. A sector opening with the "." and ".." entries names its own cluster, so each hit pairs
 * a sector with a cluster number on the caller's stack. The newest two pairs give size and data
 * start, which are kept in Cluster once plausible. ThisSektor and the stack belong to the caller
 * and hold the scan's position and findings on return.
 */
#include "drive/TDriveHandler.h"

#include <cstring>
#include <new>

#include "nfs/TVerzEintrag.h"
#include "shared/TAppInterface.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {
// The first four bytes of every FAT32 FAT copy: entry 0, $0FFFFFF8.
constexpr Byte FAT_SIGNATURE[4] = {0xF8, 0xFF, 0xFF, 0x0F};
// A ratio above this is noise, not worth the three log lines.
constexpr Longint MAX_RATIO_LOGGED = 128;
} // namespace

bool TDriveHandler::Identify_ClusterSize(TStack& Stack, Longint& ThisSektor) {
    Longint heap = MemAvail();
    Anwendung->Broadcast_Value(cmChangeRecoveryStatus, rsIdentifyClusterSize);
    for (;; ++ThisSektor) {
        if (ThisSektor >= TotalSectors) {
            if (MemAvail() != heap)
                Anwendung->Notify("***WARNING: Identify_ClusterSize: memory size mismatch");
            return false;
        }
        if (Anwendung->Canceled())
            return false;
        if (Anwendung->Keeps_Lines()) {
            // Without a physical drive the three values stay 0 in the line.
            Word z = 0, k = 0, s = 0;
            if (PhysDrive != nullptr)
                PhysDrive->LogSek_to_PhySek(ThisSektor, z, k, s);
            Anwendung->Notify(Line_Of("Read sector ", ThisSektor, "(", z, ",", k, ",", s, ")"));
        }
        Get_Sektor(ThisSektor);
        const Byte* b = Buf.get();
        if (std::memcmp(b, FAT_SIGNATURE, 4) == 0) {
            Anwendung->Notify("FAT signature found at sector " + l2s(ThisSektor));
            Put_Signature(FatSignatures, ThisSektor);
        }
        OVerzView dot(b), dotDot(b + VERZ_ENTRY_SIZE);
        if (!dot.Dot() || !dotDot.DotDot())
            continue;
        Longint c = dot.GetStart();
        Anwendung->Notify("Subdir found: Sek " + l2s(ThisSektor) + " (Clu " + l2s(c) + ")");
        auto* find = new (std::nothrow) TSektorCluster(ThisSektor, c);
        // A pair the stack did not take is deleted here; one it took must not be.
        if (find == nullptr || !Stack.Push(find)) {
            delete find;
            continue;
        }
        if (Stack.Count() < 2)
            continue;
        auto* p = static_cast<TSektorCluster*>(Stack.At(Stack.Count() - 2));
        auto* l = static_cast<TSektorCluster*>(Stack.At(Stack.Count() - 1));
        // Also keeps the divisor below above zero.
        if (l->Cluster <= p->Cluster)
            continue;
        std::int64_t sectors = std::int64_t{l->Sektor} - p->Sektor, clusters = std::int64_t{l->Cluster} - p->Cluster;
        // Two directories of one volume lie a whole number of sectors per cluster apart.
        if (sectors % clusters != 0)
            continue;
        std::int64_t clSize = sectors / clusters;
        if (clSize > MAX_RATIO_LOGGED)
            continue;
        // The sector cluster 0 would have: sector 1000 for cluster 5 and 1800 for 105 give size 8
        // and start 960.
        std::int64_t dStart = l->Sektor - clSize * l->Cluster;
        // The size can still be 0 here, as it is checked only after the log lines.
        std::int64_t lCluster = clSize > 0 ? (TotalSectors - dStart) / clSize - 1 : 0;
        Anwendung->Notify("Cluster size = " + l2s(static_cast<Longint>(clSize)) + " Sektoren?");
        Anwendung->Notify("Data start = " + l2s(static_cast<Longint>(dStart)) + "?");
        Anwendung->Notify("Last cluster = " + l2s(static_cast<Longint>(lCluster)));
        if (!Cluster_Size_Valid(static_cast<Longint>(clSize)) || dStart < 0)
            continue;
        Cluster.Size = static_cast<Word>(clSize);
        Cluster.StartSektor = static_cast<Longint>(dStart);
        Cluster.Last = static_cast<Longint>(lCluster);
        Longint probe = Cluster_to_Sektor(2);
        Get_Sektor(probe);
        std::memcpy(Cluster.Cl2Probe, Buf.get(), SECTOR_SIZE);
        return true;
    }
}
