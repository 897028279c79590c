/*
 * Checks how First_Evaluation classes a raw disk sector as the start of a directory, a directory
 * continuation, a recognised file header, a mix of these or nothing, and how a subdirectory's dot
 * entry is compared with the cluster it was found in. Small builders make 32-byte entries, RSector
 * lays them into slots, and tables of sectors with expected class bits drive the checks. Printed
 * lines and message boxes are read back from the fixture's host. The trace switch and the heap
 * limit outlive a single call, so tests that change them must put them back.
 */
#include "drive/First_Evaluation.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "drive/TExeHeader.h"
#include "nfs/TVerzEintrag.h"
#include "shared/TAppInterface.h"
#include "support/EntryBuilder.h"
#include "support/TTestHost.h"
#include "util/Dates.h"
#include "util/Heap.h"
#include "util/Strings.h"

namespace {

constexpr Integer THIS_YEAR = 2025;
constexpr RFirstEvaluation RUN = {THIS_YEAR, 50};

// One sector of 16 slots; unset slots are zero (unused, valid entries).
struct RSector {
    Byte B[SECTOR_SIZE] = {};
    // The slot must be 0 to 15, as nothing checks it; slot 3 writes bytes 96 to 127. Returning a
    // reference allows chaining on a temporary, so the result has to be copied into an RSector
    // before the full expression ends, as the case tables and builders do.
    RSector& Put(int slot, const REntryBytes& e) {
        std::memcpy(B + slot * 32, e.data(), 32);
        return *this;
    }
    // Both ends are included: Fill(1, 9, e) writes nine slots, and a range whose end lies before
    // its start writes none.
    RSector& Fill(int from, int to, const REntryBytes& e) {
        for (int slot = from; slot <= to; ++slot)
            Put(slot, e);
        return *this;
    }
};

// Start is a Longint so that a cluster number above 16 bits, such as 0x12345, can be given.
REntryBytes Dir_Entry(const std::string& Name, Longint Start, int Year = 1998) {
    return Make_Entry(Name, "   ", 0x10, Pack_Time(9, 30, 0), Pack_Date(Year, 6, 1), Start, 0);
}
REntryBytes Dot(Longint Start = 1234, int Year = 1998) {
    return Dir_Entry(".       ", Start, Year);
}
// Start cluster 0 is how a FAT parent entry refers to the root directory.
REntryBytes DotDot(int Year = 1998) {
    return Dir_Entry("..      ", 0, Year);
}
// Name83 is the 11-character disk form without a dot, padded with blanks: "README  TXT" splits
// into "README  " and "TXT". A string under 8 characters makes substr throw. The trace test
// expects the size 1234, the date 5 March 1998 and the time 14:22 in its output, so changing them
// here breaks it.
REntryBytes File(const std::string& Name83 = "README  TXT", int Year = 1998) {
    return Make_Entry(Name83.substr(0, 8), Name83.substr(8), 0x20, Pack_Time(14, 22, 10),
                      Pack_Date(Year, 3, 5), 77, 1234);
}
// Lower-case letters: never a valid entry, and not a long-name fragment.
REntryBytes Junk() {
    return Make_Entry("junk\x01   ", "txt", 0x20, 0, 0, 0, 0);
}

RSector Sub_Dir_Start(int Year = 1998) {
    return RSector{}.Put(0, Dot(1234, Year)).Put(1, DotDot(Year));
}

// The two fragments of "Quarterly report.txt" (the last one first, as on the
// disk), then its short entry.
RSector Long_Name_Start() {
    // In a sequence byte, 0x40 marks the last fragment and the low bits give its number, so 0x42
    // is number 2 and last. A fragment holds 13 characters, which the one numbered 0x01 fills
    // completely.
    return RSector{}
        .Put(0, Make_Lfn(0x42, u"rt.txt"))
        .Put(1, Make_Lfn(0x01, u"Quarterly rep"))
        .Put(2, File("QUARTE~1TXT"))
        .Put(3, File("OTHER   DOC"));
}

struct FirstEvaluationTest : testing::Test {
    // googletest constructs a new fixture for each test, so lines, boxes and options set in one
    // test do not reach the next through this member.
    TTestHost Host;
};

TEST_F(FirstEvaluationTest, ClassOfTypicalSectors) {
    const char* text =
        "It was a dark and stormy night; the rain fell in torrents, except at occasional "
        "intervals, when it was checked by a violent gust of wind.";
    RSector textData;
    // Copies the text without its terminator; the 137 characters reach into the fifth slot and the
    // rest of the sector stays zero.
    std::memcpy(textData.B, text, std::strlen(text));
    // The first slot decides whether the sector is a candidate: a file in slot 1 does not help
    // when slot 0 is unused, and a name with an inner blank does not qualify. A start needs the
    // dot in slot 0 and the dotdot in slot 1; either one alone or swapped gives only a
    // continuation. The deleted name is split into two literals because E is a hex digit and would
    // otherwise be read as part of the \xE5 escape.
    struct RCase {
        const char* What;
        RSector Sector;
        Byte Expected;
    } cases[] = {
        {"zeros", RSector{}, 0},
        {"text", textData, 0},
        {"dot, dotdot, unused slots", Sub_Dir_Start(), clDirStart},
        {"dot, dotdot and files", Sub_Dir_Start().Put(2, File()).Put(3, File("SETUP   EXE")),
         clDirStart},
        {"dot without dotdot", RSector{}.Put(0, Dot()).Put(1, File()), clDirCont},
        {"dotdot first", RSector{}.Put(0, DotDot()).Put(1, Dot()), clDirCont},
        {"files", RSector{}.Put(0, File()).Put(1, File("AUTOEXECBAT")), clDirCont},
        {"deleted file first",
         RSector{}.Put(0, File("\xE5"
                               "EADME  TXT")),
         clDirCont},
        {"valid but unqualified first entry", RSector{}.Put(0, File("MY FILE TXT")).Put(1, File()),
         0},
        {"unused first slot", RSector{}.Put(1, File()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(First_Evaluation(c.Sector.B, RUN), c.Expected);
    }
}

// Decided change: a directory cluster that opens with a long name's
// fragments is still a directory continuation.
TEST_F(FirstEvaluationTest, LeadingLongNameFragmentsArePassedOver) {
    REntryBytes badFragment = Make_Lfn(0x02, u"ab"); // ends early, but is not the last fragment
    // Guards the last case of the table, which proves something only if this fragment really fails
    // validation.
    ASSERT_FALSE(OVerzView(badFragment.data()).Valid());
    // The first entry that is not a well-formed fragment is the one judged. Dot and dotdot behind
    // a fragment give a continuation, since they no longer sit in slots 0 and 1. The case with 15
    // fragments makes the search go as far as slot 15, and a sector of fragments alone has no
    // entry to judge. One malformed fragment is 6.25 % of 16 slots, far below the accepted 50 %,
    // so that case is not decided by the count.
    struct RCase {
        const char* What;
        RSector Sector;
        Byte Expected;
    } cases[] = {
        {"two fragments, then the short entry", Long_Name_Start(), clDirCont},
        {"entries dated 2020",
         RSector{}.Put(0, Make_Lfn(0x41, u"Notes 2020")).Put(1, File("NOTES2~1TXT", 2020)),
         clDirCont},
        {"deleted fragments and entry",
         RSector{}
             .Put(0, Make_Lfn(0xE5, u"rt.txt"))
             .Put(1, Make_Lfn(0xE5, u"Quarterly rep"))
             .Put(2, File("\xE5UARTE~1TXT")),
         clDirCont},
        {"15 fragments, short entry in the last slot",
         RSector{}.Fill(0, 14, Make_Lfn(0x01, u"Quarterly rep")).Put(15, File()), clDirCont},
        {"fragments before dot and dotdot",
         RSector{}.Put(0, Make_Lfn(0x41, u"x")).Put(1, Dot()).Put(2, DotDot()), clDirCont},
        {"fragments only", RSector{}.Fill(0, 15, Make_Lfn(0x01, u"Quarterly rep")), 0},
        {"fragments, then an unqualified entry",
         RSector{}.Put(0, Make_Lfn(0x41, u"My file")).Put(1, File("MY FILE TXT")), 0},
        {"fragments, then a future entry",
         RSector{}.Put(0, Make_Lfn(0x41, u"Plan")).Put(1, File("PLAN    TXT", THIS_YEAR + 1)), 0},
        {"a malformed fragment stops the skipping",
         RSector{}.Put(0, Make_Lfn(0x42, u"rt.txt")).Put(1, badFragment).Put(2, File()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(First_Evaluation(c.Sector.B, RUN), c.Expected);
    }
}

TEST_F(FirstEvaluationTest, WellFormedFragmentsCountAsValidEntries) {
    // With an acceptance of 0 a single invalid entry would reject the sector, so both fragments
    // and the twelve unused slots must count as valid.
    EXPECT_EQ(First_Evaluation(Long_Name_Start().B, {THIS_YEAR, 0}), clDirCont);
}

// Decided change: only a date after the current year makes a sector no
// directory; disks written since 2000 are the common case.
TEST_F(FirstEvaluationTest, OnlyFutureDatesAreImplausible) {
    // The limit is the year passed in, not the clock: 2025 passes in 2025 and 2026 does not, while
    // 2099 fails in 2098 and passes in 2099.
    struct RCase {
        int EntryYear;
        Integer ThisYear;
        Byte Expected;
    } cases[] = {
        {1980, 2025, clDirStart}, {1999, 2025, clDirStart}, {2001, 2025, clDirStart},
        {2020, 2025, clDirStart}, {2025, 2025, clDirStart}, {2026, 2025, 0},
        {2099, 2098, 0},          {2099, 2099, clDirStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.EntryYear) + " in " + std::to_string(c.ThisYear));
        EXPECT_EQ(First_Evaluation(Sub_Dir_Start(c.EntryYear).B, {c.ThisYear, 50}), c.Expected);
    }
    // Only the judged entry's date counts; a future entry further down is
    // left to the directory evaluation.
    EXPECT_EQ(First_Evaluation(Sub_Dir_Start().Put(2, File("NEW     TXT", 2030)).B, RUN),
              clDirStart);
}

TEST_F(FirstEvaluationTest, SettingsComeFromTheClockAndTheOptions) {
    // Differs from the 50 in RUN, so a match shows the value came from the host. It must be set
    // before the settings are fetched.
    Host.BadFileEntryAcceptance = 37;
    RFirstEvaluation run = Get_First_Evaluation_Settings();
    EXPECT_EQ(l2s(run.ThisYear), Get_System_Date().substr(0, 4));
    EXPECT_EQ(run.Acceptance, 37);
    EXPECT_EQ(First_Evaluation(Sub_Dir_Start(2020).B, run), clDirStart);
    // The rejected year is taken from the fetched settings, so the check does not age with the
    // calendar.
    EXPECT_EQ(First_Evaluation(Sub_Dir_Start(run.ThisYear + 1).B, run), 0);
}

TEST_F(FirstEvaluationTest, InvalidEntriesAgainstTheAcceptance) {
    // Invalid entries are weighed as a percentage of all 16 slots, and a share equal to the
    // acceptance still passes: 8 of 16 is 50 %, 9 of 16 is 56.25 %. One entry is 6.25 %, rejected
    // at 6 and accepted at 7, so the share must not be rounded down before it is compared.
    struct RCase {
        Integer Acceptance;
        int Invalid; // entries 1..Invalid
        Byte Expected;
    } cases[] = {
        {50, 8, clDirCont}, {50, 9, 0}, {100, 15, clDirCont}, {0, 0, clDirCont},
        {0, 1, 0},          {6, 1, 0},  {7, 1, clDirCont},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Invalid) + " invalid at " + std::to_string(c.Acceptance) +
                     "%");
        // A valid file in slot 0 makes the sector a candidate, which leaves the verdict to the
        // count of invalid entries.
        RSector s = RSector{}.Put(0, File());
        if (c.Invalid > 0)
            s.Fill(1, c.Invalid, Junk());
        EXPECT_EQ(First_Evaluation(s.B, {THIS_YEAR, c.Acceptance}), c.Expected);
    }
}

// Switches the global trace on for one block, and off again even when a failed ASSERT leaves the
// test early. The destructor sets false instead of the earlier value, so an inner scope would end
// the tracing of an outer one.
struct TraceScope {
    TraceScope() { Trace = true; }
    ~TraceScope() { Trace = false; }
};

TEST_F(FirstEvaluationTest, TraceShowsTheEntriesOfARejectedCandidate) {
    // Nine invalid entries of 16 are 56.25 %, just enough to be rejected at the 50 % in RUN.
    RSector s = RSector{}.Put(0, File()).Fill(1, 9, Junk());
    {
        TraceScope trace;
        EXPECT_EQ(First_Evaluation(s.B, RUN), 0);
    }
    ASSERT_EQ(Host.Lines.size(), 1u + 16 * 3);
    EXPECT_EQ(Host.Lines[0], "***WARNING: sub dir invalidated: ");
    EXPECT_EQ(Host.Lines[1], "README.TXT        1234 05.03.98 14:22 a_____");
    EXPECT_EQ(Host.Lines[2], "    " + FormattedData(s.B));
    EXPECT_EQ(Host.Lines[3], "    " + FormattedData(s.B + 16));
    EXPECT_EQ(Host.Lines[4],
              "junk..txt            0 00.00.80 00:00 a_____"); // control character shown as "."
    // The ">" marks the byte lines of an invalid entry; valid ones have a blank there.
    EXPECT_EQ(Host.Lines[5], "   >" + FormattedData(s.B + 32));
    EXPECT_EQ(Host.Lines[6], "   >" + FormattedData(s.B + 48));
    EXPECT_EQ(Host.Lines[3 * 10 + 2],
              "    " + FormattedData(s.B + 10 * 32)); // slot 10: unused, valid

    // Without the switch, and for sectors rejected before the count, nothing.
    Host.Lines.clear();
    EXPECT_EQ(First_Evaluation(s.B, RUN), 0);
    TraceScope trace;
    // Slot 0 is unused here, and in the next check the dot carries a future date. Both sectors
    // drop out before the count, although their 9 and 11 junk entries would exceed the acceptance.
    EXPECT_EQ(First_Evaluation(RSector{}.Fill(1, 9, Junk()).B, RUN), 0);
    EXPECT_EQ(First_Evaluation(Sub_Dir_Start(THIS_YEAR + 1).Fill(2, 12, Junk()).B, RUN), 0);
    EXPECT_TRUE(Host.Lines.empty());
}

// A plausible "MZ" header: 0x90 bytes in the last of 3 pages, a header of 4
// paragraphs, no relocations, relocation table at 0x40, overlay 0.
RSector Exe_Start(Word RelocTable = 0x40) {
    RSector s;
    // The 14 words of the header in file order. Four paragraphs are 64 bytes, so the default table
    // offset 0x40 lies exactly at the end of the header, while 0x100 lies well beyond it.
    const Word fields[14] = {0x5A4D, 0x90, 3, 0, 4, 0x10, 0xFFFF, 0, 0xB8, 0, 0, 0, RelocTable, 0};
    for (int i = 0; i < 14; ++i) {
        // Stores the low byte first, so 0x5A4D becomes "M" then "Z" whatever the byte order of the
        // machine.
        s.B[2 * i] = static_cast<Byte>(fields[i]);
        s.B[2 * i + 1] = static_cast<Byte>(fields[i] >> 8);
    }
    return s;
}

// Bytes must not be longer than a sector, since the copy is unchecked. The remainder gets a
// varying pattern, so that a header is not recognised merely because zeros follow it.
RSector Starting_With(std::vector<Byte> Bytes) {
    RSector s;
    std::memcpy(s.B, Bytes.data(), Bytes.size());
    for (std::size_t i = Bytes.size(); i < SECTOR_SIZE; ++i)
        s.B[i] = static_cast<Byte>(i * 13);
    return s;
}

TEST_F(FirstEvaluationTest, RecognisedFileHeaders) {
    // The compound document needs more than its eight magic bytes: the same magic followed by 1 to
    // 8 instead of zeros gives 0.
    struct RCase {
        const char* What;
        RSector Sector;
        Byte Expected;
    } cases[] = {
        {"executable", Exe_Start(), clSigFileStart},
        {"executable, relocation table at 0x100", Exe_Start(0x100), 0},
        {"compound document",
         Starting_With({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0}),
         clSigFileStart},
        {"compound magic, then non-zero bytes",
         Starting_With({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3, 4, 5, 6, 7, 8}),
         0},
        {"Write document", Starting_With({0x31, 0xBE, 0, 0, 0, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}),
         clSigFileStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(First_Evaluation(c.Sector.B, RUN), c.Expected);
    }
}

// The directory and header tests are independent: a long-name fragment whose
// bytes also read as a plausible "MZ" header, before a short entry.
TEST_F(FirstEvaluationTest, ADirectoryClusterCanAlsoCarryAFileHeader) {
    // The short entry in slot 1 is what gets judged once the fragment in slot 0 has been passed
    // over.
    RSector s = RSector{}.Put(1, File());
    // The fragment's characters start at odd offsets and the header's words at even ones, so they
    // share bytes: byte 4 is the high half of character 2 and the low half of the page count.
    // Changing one byte can upset both readings.
    const Byte head[32] = {
        'M',  'Z',  0x00, // sequence $4D (last fragment, number 13); character 1 "Z"
        0x00, 0x01,       // character 2 $0100; extra bytes 0
        0x03, 0x01,       // character 3 $0103; pages 769
        0x00, 0x01,       // character 4 $0100; relocations 1
        0x01, 0x01,       // character 5 $0101; header size 257 paragraphs
        0x0F, 0x00, 0x00, // attribute, type, checksum
        'A',  0,    'B',  0, 'C', 0, 'D', 0, 'E', 0, // characters 6-10
        'F',  0,                                     // character 11; relocation table 0x46
        0,    0,                                     // the start cluster place; overlay 0
        'G',  0,    'H',  0,                         // characters 12-13
    };
    std::memcpy(s.B, head, 32);
    ASSERT_TRUE(OVerzView(s.B).Is_LFN_Fragment() && OVerzView(s.B).Valid());
    ASSERT_TRUE(TExeHeader(s.B).Valid());
    EXPECT_EQ(First_Evaluation(s.B, RUN), clDirCont | clSigFileStart);
}

// The collection runs this for millions of clusters: no allocation at all.
TEST_F(FirstEvaluationTest, AllocatesNothing) {
    // These are static because a new handler is a plain function pointer, so the lambda below
    // cannot capture anything.
    static std::int64_t saved;
    static bool allocated;
    // Built before the limit is lowered, because the builders use strings and vectors that may
    // allocate.
    RSector sectors[] = {RSector{},
                         Sub_Dir_Start(),
                         Long_Name_Start(),
                         RSector{}.Put(0, File()).Fill(1, 9, Junk()),
                         Exe_Start(),
                         Starting_With({0x31, 0xBE, 0, 0, 0, 0xAB}),
                         RSector{}.Put(0, File("MY FILE TXT"))};
    Byte results[std::size(sectors)];
    saved = Heap_Limit();
    allocated = false;
    // A failing operator new calls the handler and then tries again. Raising the limit lets that
    // retry succeed; without it the loop would not end. The flag keeps the evidence for the check
    // afterwards.
    std::new_handler previous = std::set_new_handler([] {
        allocated = true;
        Set_Heap_Limit(saved);
    });
    // With the limit at the bytes already in use, the next allocation should fail and reach the
    // handler, which must be installed by now. The loop only stores results, since the test macros
    // could allocate themselves.
    Set_Heap_Limit(Heap_Live_Bytes());
    for (std::size_t i = 0; i < std::size(sectors); ++i)
        results[i] = First_Evaluation(sectors[i].B, RUN);
    // The limit goes back up before the first EXPECT, which may need memory.
    Set_Heap_Limit(saved);
    std::set_new_handler(previous);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(results[1], clDirStart);
    EXPECT_EQ(results[2], clDirCont);
}

TEST_F(FirstEvaluationTest, SubDirFitsWhenItsDotNamesTheCluster) {
    // A limit near the live bytes makes the free-heap figure exact, so the
    // lines the host keeps would show as a leak if the check came after them.
    std::int64_t savedLimit = Heap_Limit();
    Set_Heap_Limit(Heap_Live_Bytes() + (std::int64_t{64} << 20));
    // The last pair shares its low 16 bits, as 0x12345 and 0x2345 differ only in the upper word.
    // It fails if the comparison ignores the high part of the start cluster.
    struct RCase {
        Longint DotStart;
        Longint At;
        bool Fits;
    } cases[] = {{1234, 1234, true},
                 {0x12345, 0x12345, true},
                 {1234, 1235, false},
                 {0x12345, 0x2345, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.At);
        // Drops the lines of the preceding case, as the host keeps collecting.
        Host.Lines.clear();
        EXPECT_EQ(Sub_Dir_Fits_into_Cluster_System(
                      RSector{}.Put(0, Dot(c.DotStart)).Put(1, DotDot()).B, c.At),
                  c.Fits);
        if (c.Fits) {
            EXPECT_TRUE(Host.Lines.empty());
            continue;
        }
        // Compared as whole strings, so wording, spelling and spacing have to match the printed
        // text exactly.
        std::vector<std::string> expected = {
            "WARNING: Found sub dir does not fit into cluster system",
            "    actual (exspected) cluster: " + l2exts(c.At),
            "    found at dot:               " + l2exts(c.DotStart)};
        EXPECT_EQ(Host.Lines, expected);
    }
    Set_Heap_Limit(savedLimit);
    EXPECT_TRUE(Host.Boxes.empty());
}

TEST_F(FirstEvaluationTest, SubDirWithoutDotIsASoftwareError) {
    // A sector without a dot in slot 0 breaks the precondition of the call. It returns false and
    // reports through a message box, not through the warning lines of an ordinary mismatch.
    EXPECT_FALSE(Sub_Dir_Fits_into_Cluster_System(RSector{}.Put(0, File()).B, 77));
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Text, "Software error 918");
    EXPECT_TRUE(Host.Lines.empty());
}

} // namespace
