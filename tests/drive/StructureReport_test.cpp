/*
 * Checks the text that Structure_Report writes for a drive, line by line. Each test fills in the
 * fixture's small volume, collects the report through a sink into a vector and compares stretches
 * of it with literal lines. One test has neither FAT nor root directory, the other has both, so
 * the optional sections are seen empty and filled.
 */
#include "drive/StructureReport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "storage/SwapStream.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"
#include "util/Strings.h"

namespace {

std::vector<std::string> Report(const TDriveHandler& d) {
    std::vector<std::string> lines;
    // The sink copies each line into the local vector, so the vector keeps the order of output and
    // outlives the call.
    Structure_Report(d, [&](const std::string& s) { lines.push_back(s); });
    return lines;
}

// Gives the first match, or -1 for a missing line; callers assert on >= 0 before they use the
// result as an offset.
int Index_Of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

struct StructureReportTest : testing::Test {
    TTestHost Host;
    TTinyVolume V;
    void SetUp() override {
        Set_Stream_Strategy("M");
        V.D->Cluster.Size = 8;
        V.D->Cluster.StartSektor = 976;
        V.D->Cluster.Last = 2377;
        // The cast keeps the low byte, so the 512 probe bytes count from 00 to FF twice.
        for (int i = 0; i < SECTOR_SIZE; ++i)
            V.D->Cluster.Cl2Probe[i] = static_cast<Byte>(i);
    }
};

TEST_F(StructureReportTest, WithoutFatOrRootEntries) {
    auto r = Report(*V.D);
    // 20000 sectors fill one cylinder of 255 x 63 = 16065 and part of a second, shown as 2; at 512
    // bytes each they are 9.77 MByte, shown without the fraction.
    const std::vector<std::string> head = {
        "STRUCTURE-INFORMATION FOR DRIVE: 128",
        "   2 Cyl x 255 Heads x  63 Sec =    20000 phys. Sect. =    9 MByte",
        "",
        "Cluster size: 8 (x08)",
        "Data start (Cluster 0) at sector: 976 (x000003D0)",
        "Last Cluster: 2377 (x00000949)",
        "",
        "No Fat fragments found",
        "Root directory:",
        "(no entries)",
        std::string(70, '-'),
        "Data at cluster 2",
    };
    ASSERT_GE(r.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + head.size()), head);
    EXPECT_EQ(r[head.size()], FormattedData(V.D->Cluster.Cl2Probe));
    // A row shows 16 bytes, so the last of the 32 rows is row 31, at offset 31 x 16 = 496.
    EXPECT_EQ(r[head.size() + 31], FormattedData(V.D->Cluster.Cl2Probe + 496));
    const std::vector<std::string> tail = {std::string(70, '-'), "Data in FAT", "(none)",
                                           std::string(70, '-')};
    EXPECT_EQ(std::vector<std::string>(r.end() - 4, r.end()), tail);
    // 12 + 32 + 4 = 48 lines: a stray line between the stretches compared above fails here.
    EXPECT_EQ(r.size(), head.size() + 32 + tail.size());
    EXPECT_TRUE(Host.Lines.empty()); // the sink decides where lines go
}

TEST_F(StructureReportTest, FatUsageRootEntriesAndFatDump) {
    V.D->Fat = TFat::Init(1000);
    TFat& f = *V.D->Fat;
    // These counters add up to the table's 1000 clusters, which gives round shares such as 749 /
    // 1000 = 74.90 %.
    f.Unused = 250;
    f.Used = 749;
    f.Bad = 1;
    f.PutEntry(8, 9);
    f.PutEntry(9, FAT_OPEN_END);
    f.PutEntry(15, 0x12345678);
    V.D->FatIdent.Start = 954;
    V.D->FatIdent.Ende = 972;
    V.D->Hvz = std::make_unique<TDir>("ROOT128", 0);
    // The attribute byte decides the flags column: 0x21 is archive plus read-only and prints
    // a____r, 0x10 is a directory and prints _d____.
    for (const auto& e :
         {Make_File("README  TXT", 10, 5000), Make_File("DATA    BIN", 300, 40000, 0x21),
          Make_File("SUBDIR     ", 20, 0, 0x10)})
        V.D->Hvz->Insert(new TVerzEintrag(e.data()));

    auto r = Report(*V.D);
    int fat = Index_Of(r, "FAT start: 954 (x000003BA)");
    ASSERT_GE(fat, 0);
    const std::vector<std::string> expected = {
        "FAT start: 954 (x000003BA)",
        "FAT end:   972 (x000003CC)",
        "",
        "Free:             250 (x000000FA) Cluster = 25.00 %",
        "Reserved:           0 (x00000000) Cluster =  0.00 %",
        "Used:             749 (x000002ED) Cluster = 74.90 %",
        "Bad:                1 (x00000001) Cluster =  0.10 %",
        "Undefined:          0 (x00000000) Cluster =  0.00 %",
        "",
        "Root directory:",
        "3 entries",
        "README.TXT         5000 05.03.1998 14:22:10 a_____",
        "DATA.BIN          40000 05.03.1998 14:22:10 a____r",
        "SUBDIR                0 05.03.1998 14:22:10 _d____",
        std::string(70, '-'),
    };
    ASSERT_GE(r.size(), fat + expected.size());
    EXPECT_EQ(std::vector<std::string>(r.begin() + fat, r.begin() + fat + expected.size()),
              expected);

    int dump = Index_Of(r, "Data in FAT");
    ASSERT_GE(dump, 0);
    // The dump ends the report: its heading, 16 rows of 8 entries and a closing rule. Only the
    // first 128 of the 1000 entries appear, so the last row starts at 120, or 0078.
    ASSERT_EQ(r.size(), static_cast<std::size_t>(dump) + 1 + 16 + 1);
    EXPECT_EQ(r[dump + 1], "0000:  0000 0000 0000 0000 0000 0000 0000 0000");
    // Entries 8 to 15: 8 links to 9, 9 ends its chain as FFF8, and 15 shows just the low word of
    // 0x12345678.
    EXPECT_EQ(r[dump + 2], "0008:  0009 FFF8 0000 0000 0000 0000 0000 5678");
    EXPECT_EQ(r[dump + 16].substr(0, 6), "0078: ");
}

} // namespace
