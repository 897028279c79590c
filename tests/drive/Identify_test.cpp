/*
 * Checks drive identification piece by piece on a small made-up volume: reading the root
 * directory, the length and cluster limits, the search itself, the console questions, and saving
 * and restoring the result. Volume writes two equal FAT copies and a root directory, and the
 * fixture prepares them before its tests run; some tests add a second candidate so that there is
 * something to reject. Answers enter through ConsoleIn and questions leave through ConsoleOut,
 * while log lines, broadcasts and boxes collect in TTestHost. Since that log keeps growing, tests
 * clear it or use a new host where older lines would blur a result.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "storage/SwapStream.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "support/TinyVolume.h"

namespace {

// A FILE* that reads Text (tmpfile: an empty text is possible too).
FILE* Input(const std::string& Text) {
    // The rewind is required between writing and reading the same stream, and it puts the first
    // key back in front. The caller closes the stream, which also removes the temporary file.
    FILE* f = std::tmpfile();
    std::fwrite(Text.data(), 1, Text.size(), f);
    std::rewind(f);
    return f;
}

// Collects what the console forms write.
struct ROutput {
    // Data and Size have to stand before File: members are initialized in this order, and the
    // other way round their initializers would overwrite what open_memstream had stored. The
    // stream keeps the addresses of both, so an ROutput must not be copied.
    char* Data = nullptr;
    std::size_t Size = 0;
    FILE* File = open_memstream(&Data, &Size);
    ~ROutput() {
        // Closing comes first because it may still update Data; the buffer then belongs to the
        // caller and has to be freed.
        std::fclose(File);
        std::free(Data);
    }
    std::string Text() {
        // Data and Size are valid only after a flush. The text is everything written so far, not
        // just what came since the last call.
        std::fflush(File);
        return std::string(Data, Size);
    }
};

// Gives the position of the first line equal to the whole text, or -1, so that tests can compare
// the order of two log lines.
int Index_Of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

// The default volume: geometry, both FAT copies and a root directory of three
// files in cluster 2 (the first and the last sector of the cluster).
void Volume(TTinyVolume& v) {
    v.Geometry();
    for (Longint start : {TTinyVolume::FAT1, TTinyVolume::FAT2}) {
        v.Fat_Head(start);
        v.Fat_Chain(start, 10, 20);
        v.Fat_Chain(start, 300, 310);
    }
    v.Put_Entry(TTinyVolume::DATA, 0, Make_File("README  TXT", 10, 5000));
    // Shares start cluster and length with the entry above, so the lower-case name is the one
    // thing that can disqualify it.
    v.Put_Entry(TTinyVolume::DATA, 1, Make_File("readme  txt", 10, 5000)); // not qualified
    v.Put_Entry(TTinyVolume::DATA, 2, Make_File("DATA    BIN", 300, 40000));
    // Slot 15 is the last of the 16 entries in a sector, and sector 7 the last of the cluster: a
    // reader stopping one step early would miss this file.
    v.Put_Entry(TTinyVolume::DATA + 7, 15, Make_File("LAST    DOC", 2000, 1));
    // Lies in the first sector after cluster 2, so it turns up in the list if the reader runs too
    // far.
    v.Put_Entry(TTinyVolume::DATA + 8, 2, Make_File("CLUSTER3DOC", 2000, 1)); // cluster 3
}

struct IdentifyTest : testing::Test {
    TTestHost Host;
    TTinyVolume V;
    FILE* In = nullptr;
    ROutput Out;
    void SetUp() override {
        TVerzEintrag::Register();
        TDir::Register();
        TFat::Register();
        Set_Stream_Strategy("M");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use V.D
        // without checking it.
        ASSERT_NE(V.D, nullptr);
        Volume(V);
        V.D->ConsoleOut = Out.File;
    }
    void TearDown() override {
        if (In != nullptr)
            std::fclose(In);
        Maint_Rst = Maint_Keep = false;
    }
    // Replaces In without closing the previous stream; a test that answers more than once has to
    // close it first. TearDown closes the last one.
    void Answer(const std::string& keys) {
        In = Input(keys);
        V.D->ConsoleIn = In;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 can match at the start of the line alone, so this is a test for
        // the prefix; the result adds 0 or 1.
        for (const auto& l : Host.Lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(IdentifyTest, ReadHvzKeepsTheQualifiedEntriesOfCluster2) {
    // Read_Hvz is called here without a search before it, so the test supplies the geometry that
    // tells it where cluster 2 lies.
    V.D->Cluster.Size = TTinyVolume::CLUSTER_SIZE;
    V.D->Cluster.StartSektor = TTinyVolume::CLUSTER0;
    EXPECT_TRUE(V.D->Read_Hvz());
    ASSERT_NE(V.D->Hvz, nullptr);
    EXPECT_EQ(V.D->Hvz->Name, "ROOT128");
    EXPECT_EQ(V.D->Hvz->ID, 0);
    // Five entries were written; the lower-case one and the one in cluster 3 drop out.
    ASSERT_EQ(V.D->Hvz->Count(), 3);
    EXPECT_EQ(static_cast<TVerzEintrag*>(V.D->Hvz->At(2))->GetFullName(), "LAST.DOC");
    EXPECT_EQ(Count("found: "), 3);
    EXPECT_EQ(Host.Lines.back(), "Total of 3 root directory entries found");
    // InfoPtr carries a number here, not an address, hence the cast back to an integer.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Host.Broadcasts.front().InfoPtr), rsIdentifyRootDir);
}

TEST_F(IdentifyTest, LengthAndStartBounds) {
    // The limit is 1000 * 8 * 512 = 4096000 bytes, and a length must stay below it: 4095999
    // passes, 4096000 does not. Negative lengths are refused with the same warning.
    V.D->Cluster.Size = 8;
    V.D->Cluster.Last = 1000;
    struct RCase {
        Longint Length;
        bool Ok;
    } lengths[] = {{0, true}, {4095999, true}, {4096000, false}, {-1, false}};
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.Length);
        Host.Lines.clear();
        EXPECT_EQ(V.D->File_Length_Ok(c.Length), c.Ok);
        EXPECT_EQ(Host.Logged("***WARNING: disqualified file bigger then disk"), !c.Ok);
    }
    EXPECT_TRUE(V.D->Cluster_Start_Ok(1000));
    EXPECT_FALSE(V.D->Cluster_Start_Ok(1001));
    EXPECT_TRUE(V.D->Cluster_Start_Ok(-5)); // no lower bound here

    // A large volume: the product needs more than 32 bits.
    V.D->Cluster.Size = 64;
    // Here the limit is 268435439 * 64 * 512, close to 2^43. A length of 0xFFFFFFFF cut to 32
    // signed bits would become -1 and be refused.
    V.D->Cluster.Last = 0x0FFFFFEF;
    EXPECT_TRUE(V.D->File_Length_Ok(MAX_LONGINT));
    EXPECT_TRUE(V.D->File_Length_Ok(0xFFFFFFFFLL)); // the largest file FAT32 holds
}

TEST_F(IdentifyTest, AutomaticIdentificationLogsTheReportAndAccepts) {
    V.D->Identify();
    EXPECT_TRUE(V.D->Is_Identified());
    EXPECT_EQ(V.D->Cluster.Size, 8);
    // Cluster numbers count from this sector, so cluster 2 with the root directory begins at 976 +
    // 2 * 8 = 992.
    EXPECT_EQ(V.D->Cluster.StartSektor, 976);
    EXPECT_EQ(V.D->FatIdent.Start, TTinyVolume::FAT1);
    ASSERT_NE(V.D->Fat, nullptr);
    EXPECT_EQ(V.D->Hvz->Count(), 3);
    EXPECT_EQ(V.D->BufSize, 8 * 512);
    EXPECT_EQ(V.D->FatSignatures, nullptr);
    EXPECT_TRUE(Out.Text().empty()); // nothing asked

    int report = Index_Of(Host.Lines, "STRUCTURE-INFORMATION FOR DRIVE: 128");
    int auto_ = Index_Of(Host.Lines, "Identification automatically accepted");
    int accepted = Index_Of(Host.Lines, "Identification accepted");
    // Has to be checked first: a missing report gives -1, which would pass the order check below.
    ASSERT_GE(report, 0);
    EXPECT_LT(report, auto_);
    EXPECT_EQ(auto_ + 1, accepted);
    for (const char* line : {"Initializing sub dir stack...", "IDENTIFICATION HARD DRIVE 128",
                             "START OF FAT IDENTIFICATION", "Remaining sub dir stack...",
                             "Setting buffer size to 4096", "Remaining FatSignatures..."})
        EXPECT_TRUE(Host.Logged(line)) << line;
    ASSERT_FALSE(Host.Broadcasts.empty());
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(Host.Broadcasts.front().InfoPtr), rsIdentify);
    EXPECT_TRUE(Host.Boxes.empty());
}

TEST_F(IdentifyTest, TheUsersVerdictOnEachCandidate) {
    // Candidates is the number of structures offered before the run ends; each w adds a further
    // search, x is skipped.
    struct RCase {
        const char* Keys;
        bool Identified;
        int Candidates;
        const char* Logged;
    } cases[] = {
        {"o", true, 1, "Identification accepted"},
        {"x\nw\no", true, 2, "Identification accepted"},
        {"a", false, 1, "Identification canceled"},
        {"", false, 1, "Identification canceled"}, // the input has ended
        // Searching past the last candidate ends at the end of the disk; the
        // rejected candidate does not stay.
        {"ww", false, 2, "***WARNING: No sub dirs found. This drive can't be recovered!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        // Every case gets its own host and volume in place of the fixture's, so counts and state
        // start from nothing.
        TTestHost host;
        host.RecOptions = opLfnSupport;
        TTinyVolume v;
        Volume(v);
        // In this geometry sector 1072 is cluster 12: (1072 - 976) / 8 = 12.
        v.Sub_Dir(1072, 12); // pairs with 1064: a second candidate of the same geometry
        FILE* in = Input(c.Keys);
        v.D->ConsoleIn = in;
        v.D->ConsoleOut = Out.File;
        v.D->Identify();
        std::fclose(in);
        auto count = [&](const std::string& prefix) {
            int n = 0;
            for (const auto& l : host.Lines)
                n += l.rfind(prefix, 0) == 0;
            return n;
        };
        EXPECT_EQ(v.D->Is_Identified(), c.Identified);
        EXPECT_TRUE(host.Logged(c.Logged));
        EXPECT_EQ(count("START OF FAT IDENTIFICATION"), c.Candidates);
        EXPECT_EQ(count("STRUCTURE-INFORMATION FOR DRIVE: "), c.Candidates); // logged though asked
        // Without an accepted structure the buffer stays at one sector and the geometry and FAT of
        // the rejected candidate are cleared.
        EXPECT_EQ(v.D->BufSize, c.Identified ? 4096 : 512);
        EXPECT_EQ(v.D->Cluster.Size, c.Identified ? 8 : 0);
        EXPECT_EQ(v.D->Fat != nullptr, c.Identified);
        EXPECT_EQ(v.D->FatIdent.Start, c.Identified ? TTinyVolume::FAT1 : 0);
        // A new search starts after the find that decided the previous one.
        int again = Index_Of(host.Lines, "Identification continues");
        // The line is absent, and the index -1, in the cases without a w. Otherwise the search
        // resumes one sector after 1064, not at the start of the disk, or it would offer the same
        // candidate again.
        if (again >= 0) {
            EXPECT_EQ(host.Lines[again + 1].rfind("Read sector 1065(", 0), 0u)
                << host.Lines[again + 1];
        }
        // The std::string makes this a comparison of the text; two plain pointers would be
        // compared by address.
        bool endOfDisk = c.Keys == std::string("ww");
        ASSERT_EQ(host.Boxes.size(), endOfDisk ? 1u : 0u);
        if (endOfDisk) {
            EXPECT_EQ(host.Boxes[0].Flags, mfOKButton);
        }
    }
}

TEST_F(IdentifyTest, WithoutFatTheSizeIsAskedForEveryCandidate) {
    V.Sub_Dir(1072, 12);
    // Replaces the options as a whole, so automatic acceptance is off and the keys w and o are
    // needed below.
    Host.RecOptions = opRecWithoutFat;
    // One answer per candidate: a size for the first, a cancelled box for the second. Cancelling
    // the box does not stop the identification.
    Host.InputAnswers = {{cmOK, "9"}, {cmCancel, ""}};
    Answer("wo");
    V.D->Identify();
    EXPECT_TRUE(V.D->Is_Identified());
    EXPECT_EQ(V.D->Fat, nullptr);
    EXPECT_EQ(V.D->FatIdent.Start, 0);
    EXPECT_EQ(Host.InputBoxes.size(), 2u);
    EXPECT_EQ(Host.NoFatWarnings, 2);
    EXPECT_FALSE(Host.Logged("START OF FAT IDENTIFICATION"));
    EXPECT_EQ(V.D->Cluster.Last, TTinyVolume::LAST); // 9 MB is the geometry's size: kept
    EXPECT_TRUE(Host.Logged("No Fat fragments found"));
}

TEST_F(IdentifyTest, ConsoleConfirmWaitsForAnAnswerKey) {
    // Keys that are no answer are passed over until y, j or n comes, in either case; if the input
    // ends first, the result is no.
    struct RCase {
        const char* Keys;
        bool Yes;
    } cases[] = {{"y", true},  {"J", true},    {"x\nq j", true}, {"n", false},
                 {"N", false}, {"zzz", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        if (In != nullptr)
            std::fclose(In);
        Answer(c.Keys);
        EXPECT_EQ(V.D->Confirm("Overwrite?"), c.Yes);
    }
    // Out holds the prompts of all seven calls, so just the first 11 characters, one prompt with
    // its line end, are compared.
    EXPECT_EQ(Out.Text().substr(0, 11), "Overwrite?\n");
}

TEST_F(IdentifyTest, ConsoleConfirmStructureShowsTheGeometryAndReadsTheVerdict) {
    V.D->Cluster.Size = 8;
    V.D->Cluster.StartSektor = 976;
    V.D->Cluster.Last = 2377;
    // The three calls share this input, so a call may not read beyond its own answer: the first
    // skips x and takes w, the second takes O, the third skips q and meets the end.
    Answer("x\nw\nO\nq");
    EXPECT_EQ(V.D->Confirm_Structure(), IdentificationContinue);
    EXPECT_EQ(V.D->Confirm_Structure(), IdentificationOk);
    EXPECT_EQ(V.D->Confirm_Structure(), IdentificationCancel); // q, then the end
    // The literal is split after \xE1 because the e that follows is a hex digit and would be read
    // as part of the escape.
    const std::string shown = "Clustergr\x94\xE1"
                              "e betr\x84gt 8 Sektoren\n"
                              "Datastart liegt bei Sektor 976\n"
                              "Gr\x94\xE1ter Cluster ist 2377\n"
                              "(O)k, (W)eiter, (A)bbruch\n";
    // One block per call: the keys that are passed over do not make the question appear again.
    EXPECT_EQ(Out.Text(), shown + shown + shown);
    EXPECT_EQ(Count("STRUCTURE-INFORMATION FOR DRIVE: "), 3);
}

TEST_F(IdentifyTest, KeepThenRstGiveTheSameState) {
    TScratchDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);

    Maint_Keep = true;
    V.D->Identify();
    Maint_Keep = false;
    ASSERT_TRUE(V.D->Is_Identified());
    EXPECT_TRUE(Host.Logged("Saving hvz.rst..."));

    TTinyVolume w; // an empty disk: everything must come from the files
    // Both handlers log to the same Host. Without clearing, the first run's search line would
    // still be there and the check that the second run does not search would fail.
    Host.Lines.clear();
    Maint_Rst = true;
    w.D->Identify();
    Maint_Rst = false;
    EXPECT_FALSE(Host.Logged("IDENTIFICATION HARD DRIVE 128"));
    EXPECT_TRUE(w.D->Is_Identified());
    EXPECT_EQ(std::memcmp(&w.D->Cluster.Cl2Probe, &V.D->Cluster.Cl2Probe, SECTOR_SIZE), 0);
    EXPECT_EQ(w.D->Cluster.Size, V.D->Cluster.Size);
    EXPECT_EQ(w.D->Cluster.Last, V.D->Cluster.Last);
    EXPECT_EQ(w.D->Cluster.StartSektor, V.D->Cluster.StartSektor);
    EXPECT_EQ(w.D->FatIdent.Start, V.D->FatIdent.Start);
    EXPECT_EQ(w.D->FatIdent.Ende, V.D->FatIdent.Ende);
    EXPECT_TRUE(TFat::Equal(w.D->Fat.get(), V.D->Fat.get()));
    // Has to precede the next line, which dereferences the pointer.
    ASSERT_NE(w.D->Fat, nullptr);
    EXPECT_EQ(w.D->Fat->Used, V.D->Fat->Used);
    EXPECT_EQ(w.D->Hvz->Count(), V.D->Hvz->Count());
    EXPECT_EQ(w.D->Hvz->Name, V.D->Hvz->Name);
    EXPECT_EQ(w.D->BufSize, V.D->BufSize);

    // The current directory belongs to the whole process, so later tests would otherwise run in
    // the scratch directory.
    ASSERT_EQ(chdir(old), 0);
}

} // namespace
