// The FAT identification: chain fragments in front of the data area vote for
// the first sector of their FAT copy; the two best-voted sectors start FAT1
// and FAT2, both copies are read and one is chosen. Without a vote the FAT
// signatures give the candidates (TDriveHandler_FatCandidates.cpp).

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "drive/StructureReport.h"
#include "drive/TDriveHandler.h"
#include "shared/TAppInterface.h"
#include "util/Strings.h"

namespace {

void Log(const std::string& s) {
    Anwendung->Notify(s);
}

constexpr int ENTRIES_PER_SECTOR = SECTOR_SIZE / 4;
// Cluster numbers above this are taken for noise, not chain links.
constexpr Longint FRAGMENT_MAX_CLUSTER = 2000000;
// Consecutive links below an end mark that make a fragment.
constexpr int FRAGMENT_LENGTH = 5;
constexpr Longint MB_SECTORS = 2048;
constexpr Longint MIN_PARTITION_MB = 512;

// Whether all SECTOR_SIZE bytes at Sector are zero.
bool Is_Zero_Sector(const Byte* Sector) {
    std::uint64_t any = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(SECTOR_SIZE); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, Sector + i, 8);
        any |= w;
    }
    return any == 0;
}

Longint Entry(const Byte* Sector, int k) {
    Longint e;
    std::memcpy(&e, Sector + k * 4, 4);
    return e;
}

Longint Clamp(std::int64_t v) {
    return static_cast<Longint>(std::clamp<std::int64_t>(v, -MAX_LONGINT - 1, MAX_LONGINT));
}

// One FAT copy in the making: its sector range and entry count.
struct RCopy {
    bool Usable = false;
    Longint Start = 0, Ende = 0;
    Longint CLast = 0;
};

// A copy's entry count must fill its sectors but the last. The geometry's
// count reaches the end of the disk, so it is an upper bound: fewer sectors
// decide (a volume that ends before the disk), more keep it, since their
// further entries would name clusters beyond the disk's end.
void Fit_Entries(RCopy& F, Longint ClusterLast, const char* Name) {
    F.CLast = ClusterLast;
    if (!F.Usable)
        return;
    if (F.Start > F.Ende) {
        F.Usable = false;
        return;
    }
    std::int64_t sectors = std::int64_t{F.Ende} - F.Start;
    std::int64_t lo = sectors * ENTRIES_PER_SECTOR, hi = (sectors + 1) * ENTRIES_PER_SECTOR;
    if (lo <= F.CLast && F.CLast < hi)
        return;
    if (F.CLast < lo) {
        Log(std::string(Name) + " has room for " + l2s(Clamp(hi - 1)) +
            " entries, the disk holds clusters up to " + l2s(ClusterLast));
        return;
    }
    F.CLast = Clamp(hi - 1);
    Log(std::string(Name) + " has " + l2s(F.CLast) + " entries instead of " + l2exts(ClusterLast));
}

} // namespace

void TDriveHandler::Clear_Fat() {
    Log("Clearing FAT...");
    Fat.reset();
    FatIsQualified = false;
}

bool TDriveHandler::Identify_FAT() {
    Anwendung->Broadcast_Value(cmChangeRecoveryStatus, rsIdentifyFat);
    Log("START OF FAT IDENTIFICATION");
    FatIdent = RFatIdent{};
    Clear_Fat();

    // FAT2 lies right before the data area and FAT1 before it; three FAT
    // lengths of room cover both and some slack.
    std::int64_t d = std::int64_t{Cluster.Size} * 2 + Cluster.StartSektor;
    std::int64_t w = std::int64_t{Cluster.Last / ENTRIES_PER_SECTOR} * 3;
    Longint fromSec = Clamp(std::max<std::int64_t>(0, d - 1 - w));
    Longint toSec = Clamp(std::max<std::int64_t>(0, d - 1));

    std::unique_ptr<TNumberStatistic> stat = Examine_Sectors_For_Fat(fromSec, toSec);
    RCopy f1, f2;
    if (stat != nullptr) {
        stat->Print();
        stat->Keep_Best(2);
        stat->Print();
        if (stat->Count() >= 1) {
            f2.Usable = true;
            f2.Start = stat->Item(stat->Count() - 1)->PointingTo;
            f2.Ende = Clamp(d - 1);
        }
        if (stat->Count() >= 2) {
            f1.Usable = true;
            f1.Start = stat->Item(0)->PointingTo;
            f1.Ende = f2.Start - 1;
        }
        stat.reset();
    }
    Fit_Entries(f2, Cluster.Last, "Fat2");
    Fit_Entries(f1, Cluster.Last, "Fat1");
    if (f1.Usable)
        Log("FAT1 parameters: Sectors " + l2s(f1.Start) + " to " + l2s(f1.Ende) + ", " +
            l2s(f1.CLast) + " entries");
    if (f2.Usable)
        Log("FAT2 parameters: Sectors " + l2s(f2.Start) + " to " + l2s(f2.Ende) + ", " +
            l2s(f2.CLast) + " entries");

    std::unique_ptr<TFat> fat1, fat2;
    if (f1.Usable)
        fat1 = Read_Fat(f1.Start, f1.CLast);
    if (f2.Usable)
        fat2 = Read_Fat(f2.Start, f2.CLast);

    const RCopy* chosen = nullptr;
    if (fat1 == nullptr && fat2 == nullptr) {
        // Chains of one or two clusters give no fragment to vote: the copies
        // the FAT signatures begin are tested against the root entries.
        if (!Test_Fat_Candidates())
            Log("***WARNING: could not retrieve any fat");
    } else if (fat2 == nullptr) {
        chosen = &f1;
        Log("Fat1 chosen");
    } else if (fat1 == nullptr) {
        chosen = &f2;
        Log("Fat2 chosen");
    } else if (TFat::Equal(fat1.get(), fat2.get())) {
        chosen = &f1;
        Log("Fat1 and Fat2 are equal, Fat1 chosen");
    } else {
        Log("Determine Fat values...");
        double score1 = Usage_Percent(fat1->Used, fat1->LastCluster);
        double score2 = Usage_Percent(fat2->Used, fat2->LastCluster);
        Log("Chaining score for Fat1 is " + r2s(score1, 5, 2));
        Log("Chaining score for Fat2 is " + r2s(score2, 5, 2));
        chosen = score2 >= score1 ? &f2 : &f1;
        Log(chosen == &f2 ? "Fat2 chosen" : "Fat1 chosen");
    }
    if (chosen != nullptr) {
        Fat = std::move(chosen == &f1 ? fat1 : fat2);
        FatIdent.Start = chosen->Start;
        FatIdent.Ende = chosen->Ende;
    }
    fat1.reset();
    fat2.reset();

    if (Fat != nullptr) {
        Log("Fat usage:");
        Fat_Usage_Report(*Fat, Log);
        if (Fat->LastCluster != Cluster.Last) {
            Log("***WARNING: Adjusting LastCluster from " + l2s(Cluster.Last) + " to " +
                l2s(Fat->LastCluster));
            Cluster.Last = Fat->LastCluster;
        }
    }
    Log("END OF FAT IDENTIFICATION");
    return Fat != nullptr;
}

std::unique_ptr<TNumberStatistic> TDriveHandler::Examine_Sectors_For_Fat(Longint FromSec,
                                                                         Longint ToSec) {
    Log("Examining sectors " + l2s(FromSec) + " to " + l2s(ToSec) +
        " for FAT fragments (please wait)...");
    std::unique_ptr<TNumberStatistic> stat(new (std::nothrow) TNumberStatistic);
    if (stat == nullptr)
        return nullptr;
    int run = -1; // links of the open fragment; -1: none open
    Longint v[FRAGMENT_LENGTH] = {};
    // Down from ToSec: a chain's links rise towards its end mark, so reading
    // backwards meets the end mark first and then the falling links.
    for (std::int64_t sek = ToSec; sek >= FromSec; --sek) {
        Longint s = static_cast<Longint>(sek);
        if (Trace) {
            Log("Checking sector " + l2s(s) + " for FAT fragments");
        } else if (s % 100 == 0) {
            Log("Checking sector " + l2s(s) + " for FAT fragments");
            Anwendung->Broadcast_Value(cmChangeRecoveryProgress,
                                       Percentage(0, Clamp(std::int64_t{ToSec} - FromSec),
                                                  Clamp(std::int64_t{ToSec} - s)));
        }
        const Byte* b = Sektor_View(s);
        // Zero entries neither link nor end a chain: a zero sector only
        // closes the open fragment, as its 128 entries one by one would.
        if (Is_Zero_Sector(b)) {
            run = -1;
            continue;
        }
        for (int k = ENTRIES_PER_SECTOR - 1; k >= 0; --k) {
            // Without an open fragment only an end mark opens one: the
            // entries up to it change nothing.
            if (run < 0) {
                while (k >= 0 && Entry(b, k) != FAT_EOC_LAST)
                    --k;
                if (k < 0)
                    break;
            }
            Longint e = Entry(b, k);
            if (e < 3 || e > FRAGMENT_MAX_CLUSTER) {
                run = e == FAT_EOC_LAST ? 0 : -1;
            } else if (run >= 0) {
                if (run > 0 && e != v[run - 1] - 1) {
                    run = -1;
                } else {
                    v[run] = e;
                    ++run;
                }
            }
            if (run != FRAGMENT_LENGTH)
                continue;
            // Entry k points to cluster v[4], so it is the entry of cluster
            // v[4] - 1, which lies (v[4] - 1) div 128 sectors into its copy.
            Longint own = v[FRAGMENT_LENGTH - 1] - 1;
            Longint target = s - own / ENTRIES_PER_SECTOR;
            Log("FAT chain targeting " + l2s(target) + " found in sector " + l2s(s) + ", entry " +
                l2s(k));
            if (own % ENTRIES_PER_SECTOR != k)
                Log("***Not accepted, chain does not point to sector start");
            else if (target < 0)
                Log("***Not accepted, chain points before the start of the disk");
            else
                stat->Add(target, s);
            run = -1;
        }
    }
    Anwendung->Broadcast_Value(cmChangeRecoveryProgress, -1);
    return stat;
}

std::unique_ptr<TFat> TDriveHandler::Read_Fat(Longint FStart, Longint CLast) {
    std::unique_ptr<TFat> f = TFat::Init(CLast);
    Log("Reading FAT starting at sector " + l2s(FStart) + " for " +
        l2s(Clamp(std::int64_t{CLast} + 1)) + " entries");
    if (f == nullptr) {
        // Only a count no volume can have gets here: the program ends when a
        // table of a possible size finds no room.
        Log("***WARNING: no FAT of " + l2s(Clamp(std::int64_t{CLast} + 1)) + " entries possible");
        return nullptr;
    }
    // A sector at a time, where it lies; the progress at every thousandth
    // entry, after the sector that holds it.
    Longint tick = 0;
    for (std::int64_t cl = 0; cl <= CLast; cl += ENTRIES_PER_SECTOR) {
        const Byte* b = Sektor_View(Clamp(std::int64_t{FStart} + cl / ENTRIES_PER_SECTOR));
        const std::int64_t last = std::min<std::int64_t>(cl + ENTRIES_PER_SECTOR - 1, CLast);
        // The entries go to the table as the sector holds them, in one
        // write instead of one per entry.
        f->Put_Raw_Entries(static_cast<Longint>(cl), b, static_cast<Longint>(last - cl + 1));
        for (; tick <= last; tick += 1000)
            Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Percentage(0, CLast, tick));
    }
    Anwendung->Broadcast_Value(cmChangeRecoveryProgress, -1);
    Log(l2s(f->Delete_Junk()) + " Fat entries identified as junk");
    Log("Please wait...");
    f->Calculate_Usage();
    return f;
}

void TDriveHandler::NoFat() {
    if (Fat != nullptr)
        return;
    Log("***WARNING: No valid Fat chosen");
    Anwendung->No_Fat_Warning();
    // Without a geometry there is no size to state.
    if (Cluster.Size == 0)
        return;
    Longint max = Clamp(std::int64_t{Cluster.Last} * Cluster.Size / MB_SECTORS);
    const std::string offered = l2s(max);
    std::string theSize = offered;
    Longint theSizeL;
    for (;;) {
        if (Anwendung->Input_Box_With_More(
                "Specify partition size", "Size (MBytes): ",
                "VELLOMAR assumes the file system uses disk space until the end "
                "of drive. However, you can specify a different size now.",
                3, theSize, 20) != cmOK)
            return;
        theSizeL = s2l(theSize);
        if (theSizeL == max)
            return;
        if (MIN_PARTITION_MB <= theSizeL && theSizeL <= max)
            break;
        Anwendung->Message_Box("The size must be between 512 and " + l2s(max),
                               mfError | mfOKButton);
        // Offered again from the geometry: a host that answers with the
        // offered text then ends the question instead of repeating the error.
        theSize = offered;
    }
    Cluster.Last = Clamp(std::int64_t{theSizeL} * MB_SECTORS / Cluster.Size);
    Log("Last cluster changed to " + l2exts(Cluster.Last));
}
