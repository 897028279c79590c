// The FAT copies that the FAT signatures begin. On a volume of small files
// every chain is one or two clusters long, too short for a fragment to vote
// for its copy; the signature then says where a copy may begin, the data
// start where FAT2 ends, and the root directory whether the table is this
// volume's: each file's chain must have the clusters its length needs.

#include <algorithm>
#include <cstring>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "shared/TAppInterface.h"
#include "util/Strings.h"

namespace {

void Log(const std::string& s) {
    Anwendung->Notify(s);
}

constexpr int ENTRIES_PER_SECTOR = SECTOR_SIZE / 4;
// Entry 0 of every FAT32 copy, $0FFFFFF8, as the cluster size search finds it.
constexpr Byte MEDIA_ENTRY[4] = {0xF8, 0xFF, 0xFF, 0x0F};
// FAT2, FAT1 and a stray signature or two in front of them.
constexpr int MAX_CANDIDATES = 4;
// A directory holds at most 65536 entries of 32 bytes; a longer chain loops.
constexpr std::int64_t DIR_MAX_BYTES = std::int64_t{65536} * 32;
// A few unreadable sectors read as zeros end some chains in free entries:
// tolerated for one chain in this many.
constexpr Longint FREE_END_SHARE = 8;
// A flipped bit leaves an entry that no FAT holds: tolerated for one entry
// in this many.
constexpr Longint JUNK_SHARE = 1000;

Longint Clamp(std::int64_t v) {
    return static_cast<Longint>(std::clamp<std::int64_t>(v, -MAX_LONGINT - 1, MAX_LONGINT));
}

std::string Clusters(Longint n) {
    return n == 1 ? "1 cluster" : l2s(n) + " clusters";
}

bool Is_End_Mark(Longint e) {
    return e >= FAT_EOC_FIRST && e <= FAT_EOC_LAST;
}

// One copy to test: its sector range and its last entry.
struct RCandidate {
    Longint Start = 0, Ende = 0;
    Longint CLast = 0;
};

enum TChainVerdict { cvAgrees, cvFree, cvDisagrees };

// Entry Cl of the copy C, read from the disk.
Longint Entry_Of(TDriveHandler& D, const RCandidate& C, Longint Cl) {
    const Byte* s = D.Sektor_View(Clamp(std::int64_t{C.Start} + Cl / ENTRIES_PER_SECTOR));
    Longint e;
    std::memcpy(&e, s + (Cl % ENTRIES_PER_SECTOR) * 4, 4);
    return e;
}

// The chain from Start in C: it agrees when an end mark closes it after
// exactly Need clusters (Need 0, a directory's: after no more than Most);
// cvFree when it runs into a free entry first. Why says what disagrees.
TChainVerdict Walk_Chain(TDriveHandler& D, const RCandidate& C, Longint Start, Longint Need,
                         Longint Most, std::string& Why) {
    const Longint limit = Need != 0 ? Need : Most;
    Longint cl = Start;
    for (Longint count = 1;; ++count) {
        if (cl > C.CLast) {
            Why = "reaches cluster " + l2s(cl) + ", beyond the copy's last " + l2s(C.CLast);
            return cvDisagrees;
        }
        const Longint e = Entry_Of(D, C, cl);
        if (e == FAT_FREE)
            return cvFree;
        if (Is_End_Mark(e)) {
            if (Need == 0 || count == Need)
                return cvAgrees;
            Why = "has " + Clusters(count) + ", its length needs " + Clusters(Need);
            return cvDisagrees;
        }
        if (e < 2 || e > C.CLast) {
            Why = "links cluster " + l2s(cl) + " to x" + Hex(e, 8) + ", no cluster of the copy";
            return cvDisagrees;
        }
        if (count >= limit) {
            Why = Need != 0
                      ? "has more than " + Clusters(Need) + ", its length needs " + Clusters(Need)
                      : "has more clusters than a directory holds";
            return cvDisagrees;
        }
        cl = e;
    }
}

// The verdict on C, logged: the chains of the root directory and of its
// entries first, which read a few sectors, then every entry of the copy.
bool Candidate_Agrees(TDriveHandler& D, const RCandidate& C) {
    const std::string at = "***FAT candidate at sector " + l2s(C.Start);
    Log("Testing FAT candidate at sector " + l2s(C.Start) + " for " +
        l2s(Clamp(std::int64_t{C.CLast} + 1)) + " entries...");
    if (std::memcmp(D.Sektor_View(C.Start), MEDIA_ENTRY, sizeof MEDIA_ENTRY) != 0) {
        Log(at + " refused: it does not begin with the media entry");
        return false;
    }

    const std::int64_t clusterBytes = std::int64_t{D.Cluster.Size} * SECTOR_SIZE;
    const Longint dirMost = Clamp(DIR_MAX_BYTES / clusterBytes + 1);
    Longint chains = 0, agree = 0, freeEnds = 0, entries = 0;
    std::string why;
    const auto judge = [&](const std::string& Name, Longint Start, Longint Need) {
        ++chains;
        switch (Walk_Chain(D, C, Start, Need, dirMost, why)) {
        case cvAgrees:
            ++agree;
            return true;
        case cvFree:
            ++freeEnds;
            return true;
        case cvDisagrees:
            break;
        }
        Log(at + " refused: the chain of " + Name + " " + why);
        return false;
    };
    // The root directory starts at cluster 2, where Read_Hvz read it.
    if (!judge("the root directory", 2, 0))
        return false;
    if (D.Hvz != nullptr) {
        for (int i = 0; i < D.Hvz->Count(); ++i) {
            // What Verwerte_Hvz files, and only where the entry itself
            // names a cluster of the volume: a damaged entry tells nothing
            // of the FAT.
            const auto* h = dynamic_cast<const TVerzEintrag*>(D.Hvz->At(i));
            if (h == nullptr || !h->Qualified() || h->Deleted() || h->Is_LFN_Fragment() ||
                (h->Attr() & faVolumeID) != 0)
                continue;
            const Longint start = h->GetStart();
            if (start < 2 || start > D.Cluster.Last)
                continue;
            Longint need = 0;
            if (!h->IsDir()) {
                const std::int64_t length = h->GetLength();
                if (length <= 0 || (length - 1) / clusterBytes + 1 > D.Cluster.Last)
                    continue;
                need = static_cast<Longint>((length - 1) / clusterBytes + 1);
            }
            ++entries;
            if (!judge(h->GetFullName(), start, need))
                return false;
        }
    }
    if (entries == 0) {
        Log(at + " refused: no root directory entry to test it against");
        return false;
    }
    if (freeEnds * FREE_END_SHARE > chains) {
        Log(at + " refused: " + l2s(freeEnds) + " of " + l2s(chains) +
            " chains end in free entries");
        return false;
    }

    // Zeros are free entries; anything but free, bad, an end mark or a
    // cluster of the copy is no FAT entry.
    Longint junk = 0;
    const Longint lastSector = C.CLast / ENTRIES_PER_SECTOR;
    for (Longint s = 0; s <= lastSector; ++s) {
        if (s % 100 == 0)
            Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Percentage(0, lastSector, s));
        const Byte* b = D.Sektor_View(Clamp(std::int64_t{C.Start} + s));
        for (int k = 0; k < ENTRIES_PER_SECTOR; ++k) {
            const std::int64_t cl = std::int64_t{s} * ENTRIES_PER_SECTOR + k;
            if (cl < 2)
                continue;
            if (cl > C.CLast)
                break;
            Longint e;
            std::memcpy(&e, b + k * 4, 4);
            if (!(e == FAT_FREE || e == FAT_BAD || Is_End_Mark(e) || (e >= 2 && e <= C.CLast)))
                ++junk;
        }
    }
    Anwendung->Broadcast_Value(cmChangeRecoveryProgress, -1);
    if (junk > (C.CLast - 1) / JUNK_SHARE) {
        Log(at + " refused: " + l2s(junk) + " entries hold no FAT value");
        return false;
    }

    std::string verdict =
        l2s(agree) + " of " + l2s(chains) + " chains agree with the root directory";
    if (freeEnds > 0)
        verdict += ", " + l2s(freeEnds) +
                   (freeEnds == 1 ? " ends in a free entry" : " end in free entries");
    Log(at + " accepted: " + verdict);
    return true;
}

} // namespace

bool TDriveHandler::Test_Fat_Candidates() {
    if (Cluster.Size == 0)
        return false;
    const Longint dataStart = Cluster_to_Sektor(2);
    Log("Looking for FAT copies at the FAT signatures in front of sector " + l2s(dataStart));
    std::vector<Longint> starts;
    if (FatSignatures != nullptr)
        for (int i = 0; i < FatSignatures->Count(); ++i)
            if (Longint s = FatSignatures->At(i); s >= 0 && s < dataStart)
                starts.push_back(s);
    if (starts.empty()) {
        Log("No FAT signature in front of sector " + l2s(dataStart));
        return false;
    }

    // The sectors of entries 0..Cluster.Last. A copy runs a little longer
    // where its formatter rounded up; one half again as long holds more than
    // one copy (the next signature unread), and only its first counts.
    const Longint need = Cluster.Last / ENTRIES_PER_SECTOR + 1;
    int tested = 0;
    for (std::size_t i = starts.size(); i-- > 0 && tested < MAX_CANDIDATES; ++tested) {
        RCandidate c;
        c.Start = starts[i];
        c.Ende = i + 1 < starts.size() ? starts[i + 1] - 1 : dataStart - 1;
        if (std::int64_t{c.Ende} - c.Start + 1 > std::int64_t{need} + need / 2)
            c.Ende = Clamp(std::int64_t{c.Start} + need - 1);
        // As for a voted copy: the geometry's count where it falls into the
        // copy's last sector, else the copy's sectors decide.
        const std::int64_t sectors = std::int64_t{c.Ende} - c.Start;
        const std::int64_t lo = sectors * ENTRIES_PER_SECTOR, hi = lo + ENTRIES_PER_SECTOR;
        c.CLast = lo <= Cluster.Last && Cluster.Last < hi ? Cluster.Last : Clamp(hi - 1);
        if (!Candidate_Agrees(*this, c))
            continue;
        Log("FAT parameters: Sectors " + l2s(c.Start) + " to " + l2s(c.Ende) + ", " + l2s(c.CLast) +
            " entries");
        std::unique_ptr<TFat> f = Read_Fat(c.Start, c.CLast);
        if (f == nullptr)
            continue;
        Fat = std::move(f);
        FatIdent.Start = c.Start;
        FatIdent.Ende = c.Ende;
        return true;
    }
    return false;
}
