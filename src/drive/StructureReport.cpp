#include "drive/StructureReport.h"

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "util/FormatStr.h"
#include "util/Strings.h"

namespace {

const std::string RULE(70, '-');
constexpr int FAT_ENTRIES_SHOWN = 128;
constexpr int FAT_ENTRIES_PER_LINE = 8;

// DD.MM.YYYY from YYYYMMDD.
std::string Long_Date(const std::string& YyyyMmDd) {
    if (YyyyMmDd.size() < 8)
        return YyyyMmDd;
    return YyyyMmDd.substr(6, 2) + "." + YyyyMmDd.substr(4, 2) + "." + YyyyMmDd.substr(0, 4);
}

} // namespace

double Usage_Percent(Longint Count, Longint LastCluster) {
    // A table of no clusters would print "nan".
    if (LastCluster <= 0)
        return 0.0;
    return static_cast<double>(Count) / static_cast<double>(LastCluster) * 100.0;
}

void Fat_Usage_Report(const TFat& Fat, const std::function<void(const std::string&)>& Sink) {
    const struct {
        const char* Label;
        Longint Count;
    } usage[] = {{"Free:      ", Fat.Unused},
                 {"Reserved:  ", Fat.Reserved},
                 {"Used:      ", Fat.Used},
                 {"Bad:       ", Fat.Bad},
                 {"Undefined: ", Fat.Undefined}};
    for (const auto& u : usage)
        Sink(u.Label + l2exts(u.Count) +
             " Cluster = " + r2s(Usage_Percent(u.Count, Fat.LastCluster), 5, 2) + " %");
}

void Structure_Report(const TDriveHandler& Drive,
                      const std::function<void(const std::string&)>& Sink) {
    RGeometrie geo;
    if (Drive.PhysDrive != nullptr)
        geo = Drive.PhysDrive->Geometrie;
    else
        geo.SekCount = Drive.TotalSectors;
    const RCluster& c = Drive.Cluster;

    Sink("STRUCTURE-INFORMATION FOR DRIVE: " + l2s(Drive.Drive));
    Sink(FormatStr("%4d Cyl x %3d Heads x %3d Sec = %8d phys. Sect. = %4d MByte", geo.Zylinder,
                   geo.Kopf, geo.Sektor, geo.SekCount, geo.SekCount / 2048));
    Sink("");
    Sink(FormatStr("Cluster size: %d (x%02x)", c.Size, c.Size));
    Sink(FormatStr("Data start (Cluster 0) at sector: %d (x%08x)", c.StartSektor, c.StartSektor));
    Sink(FormatStr("Last Cluster: %d (x%08x)", c.Last, c.Last));
    Sink("");

    const TFat* fat = Drive.Fat.get();
    if (fat == nullptr) {
        Sink("No Fat fragments found");
    } else {
        Sink(FormatStr("FAT start: %d (x%08x)", Drive.FatIdent.Start, Drive.FatIdent.Start));
        Sink(FormatStr("FAT end:   %d (x%08x)", Drive.FatIdent.Ende, Drive.FatIdent.Ende));
        Sink("");
        Fat_Usage_Report(*fat, Sink);
        Sink("");
    }

    Sink("Root directory:");
    const TDir* hvz = Drive.Hvz.get();
    if (hvz == nullptr || hvz->Count() == 0) {
        Sink("(no entries)");
    } else {
        Sink(l2s(hvz->Count()) + " entries");
        for (int i = 0; i < hvz->Count(); ++i) {
            const auto* e = dynamic_cast<const TVerzEintrag*>(hvz->At(i));
            if (e == nullptr)
                continue;
            Sink(Padr(e->GetFullName(), 12, ' ') + " " + Padl(l2s(e->GetLength()), 10, ' ') + " " +
                 Long_Date(e->GetDate()) + " " + e->GetTime() + " " + e->GetAttr());
        }
    }
    Sink(RULE);

    Sink("Data at cluster 2");
    for (int at = 0; at < SECTOR_SIZE; at += 16)
        Sink(FormattedData(c.Cl2Probe + at));
    Sink(RULE);

    Sink("Data in FAT");
    if (fat == nullptr) {
        Sink("(none)");
    } else {
        for (int first = 0; first < FAT_ENTRIES_SHOWN; first += FAT_ENTRIES_PER_LINE) {
            std::string line = Hex(first, 4) + ": ";
            for (int k = 0; k < FAT_ENTRIES_PER_LINE; ++k)
                line += " " + Hex(fat->GetEntry(first + k), 4);
            Sink(line);
        }
    }
    Sink(RULE);
}
