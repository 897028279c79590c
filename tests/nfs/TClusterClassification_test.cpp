// The cluster classification: one class byte per cluster behind one cached
// segment, on memory and on temporary-file swap streams.

#include "nfs/TClusterClassification.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "storage/SwapStream.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"

namespace {

// Confirm texts also go to stderr, where a death test can see them.
class TStderrHost : public TTestHost {
public:
    Word Confirm(const std::string& Msg, Word Opt) override {
        std::fprintf(stderr, "%s\n", Msg.c_str());
        return TTestHost::Confirm(Msg, Opt);
    }
};

// Every test runs on the swap kind of its parameter: "M" memory, "F"
// temporary files in a scratch directory.
class CcTest : public ::testing::TestWithParam<const char*> {
protected:
    // A table makes its swap stream in its constructor, so kind and directory have to be set
    // before the test body runs. The old strategy is read first, or TearDown would put back the
    // test's own.
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy(GetParam());
        Set_Temp_Dir(Dir.Path);
    }
    // Runs after the body's tables and their streams are gone, but before Dir is destroyed, so the
    // global setting does not outlive the directory.
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        Set_Temp_Dir("");
    }

    // Gives the stored form as a string to compare with Form(). Store writes a dirty segment back
    // first and logs a line, so a call changes cc.BufferDirty and Host.Lines although cc is const.
    std::string Stored(const TClusterClassification& cc) {
        TMemoryStream s(0, 0);
        cc.Store(s);
        std::string bytes(static_cast<std::size_t>(s.GetSize()), '\0');
        s.Seek(0);
        s.Read(bytes.data(), bytes.size());
        return bytes;
    }

    TScratchDir Dir;
    TStderrHost Host;
    std::string SavedStrategy;
};

// Builds a stored form by hand: Last in four bytes, low byte first, then the class bytes. Form(10,
// eleven zeros) is 0A 00 00 00 and eleven zero bytes. The number of classes is not tied to Last,
// so damaged forms can be built too.
std::string Form(Longint Last, const std::vector<Byte>& Classes) {
    std::string s(4, '\0');
    // The cast comes before the shift, so a negative Last is taken as plain bits: -5 gives FB FF
    // FF FF.
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>(static_cast<std::uint32_t>(Last) >> (8 * k));
    s.append(Classes.begin(), Classes.end());
    return s;
}

TEST_P(CcTest, NewTableIsZeroAndWarnsOutsideTheStream) {
    TClusterClassification cc(10);
    EXPECT_EQ(cc.BufSize, 8192);
    // Only the two ends of the line are compared, since the name between the quotes depends on the
    // swap kind.
    EXPECT_TRUE(Host.Lines.back().starts_with("Cluster stream '")) << Host.Lines.back();
    EXPECT_TRUE(Host.Lines.back().ends_with("' successfully installed"));
    for (Longint cl = 0; cl <= 10; ++cl)
        EXPECT_EQ(cc.GetClass(cl), 0) << cl;
    Host.Lines.clear();

    EXPECT_EQ(cc.GetClass(11), 0);
    EXPECT_EQ(cc.GetClass(-1), 0);
    cc.SetClass(11, clAssigned);
    cc.SetClass(-5, clAssigned);
    EXPECT_EQ(Host.Lines, (std::vector<std::string>{
                              "***WARNING: ClusterClass.GetClass() with Cl=11",
                              "***WARNING: ClusterClass.GetClass() with Cl=-1",
                              "***WARNING: ClusterClass.SetClass() with Cl=11",
                              "***WARNING: ClusterClass.SetClass() with Cl=-5",
                          }));
    // Comes after the comparison of the lines because Store logs one of its own. Eleven zeros show
    // that the dropped writes did not land on another cluster.
    EXPECT_EQ(Stored(cc), Form(10, std::vector<Byte>(11, 0)));
}

TEST_P(CcTest, ClassifySetsAndClearsBits) {
    TClusterClassification cc(10);
    cc.Classify(5, clDirStart | clSigFileStart, true);
    cc.Classify(5, clSigFileStart, false);
    EXPECT_EQ(cc.GetClass(5), clDirStart);
    // The second argument is a mask whose bits must all be set: 5 fails because bit 4 is missing,
    // 1 alone holds, and 0 asks for nothing and holds for any class.
    EXPECT_FALSE(cc.IsClassified(5, 5));
    EXPECT_TRUE(cc.IsClassified(5, 1));
    EXPECT_TRUE(cc.IsClassified(5, 0));
    EXPECT_EQ(cc.GetClass(4), 0);
    EXPECT_EQ(cc.GetClass(6), 0);
}

// Clusters 5 and 8191 lie in segment 0, 8191 as its last byte. Reading cluster 24577 needs segment
// 24577 / 8192 = 3, and with one buffer for all segments the changed one has to reach the stream
// before the buffer is filled again.
TEST_P(CcTest, ADirtySegmentIsWrittenBackBeforeAnotherLoads) {
    TClusterClassification cc(5 * 8192);
    cc.SetClass(5, clFatEnd);
    cc.SetClass(8191, clFatCont);
    EXPECT_EQ(cc.GetClass(3 * 8192 + 1), 0);
    EXPECT_EQ(cc.CurBufSeg, 3);
    // The bytes are in the stream itself, not only in the cache.
    cc.Stream->Seek(5);
    // The class of cluster n is byte n of the swap stream; the four-byte number in front belongs
    // to the stored form only.
    EXPECT_EQ(cc.Stream->ReadByte(), clFatEnd);
    EXPECT_EQ(cc.GetClass(5), clFatEnd);
    EXPECT_EQ(cc.GetClass(8191), clFatCont);
}

// The class is still only in the cache when Store is called; without the flush the form would show
// 0 for cluster 2.
TEST_P(CcTest, StoreFlushesTheCachedSegment) {
    TClusterClassification cc(3);
    cc.SetClass(2, clDirCont);
    EXPECT_EQ(Stored(cc), Form(3, {0, 0, clDirCont, 0}));
    EXPECT_FALSE(cc.BufferDirty);
    EXPECT_EQ(Host.Lines.back(), "Storing cluster classification...");
}

TEST_P(CcTest, StoredAndLoadedTableKeepsEveryClass) {
    // A small segment in the original: the loaded table gets 8192 bytes and
    // still the same classes, with the last segment cut short.
    const Longint last = 3 * 8192 + 100;
    // 24,677 classes make 49 segments of 512 bytes here, but four of 8192 in the loaded table, the
    // last with 101 bytes.
    TClusterClassification cc(last, 512);
    // The values wrap at 256: cluster 21 gets 21 * 13 + 1 = 274, kept as 18. The clusters between
    // stay 0, so classes shifted by one place would show.
    for (Longint cl = 0; cl <= last; cl += 7)
        cc.SetClass(cl, static_cast<Byte>(cl * 13 + 1));
    TMemoryStream s(0, 0);
    cc.Store(s);
    ASSERT_EQ(s.GetSize(), 4 + last + 1);

    s.Seek(0);
    Host.Lines.clear();
    std::unique_ptr<TStreamable> p = TClusterClassification::Load(s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Host.Lines.front(), "Loading cluster classification...");
    auto* loaded = static_cast<TClusterClassification*>(p.get());
    EXPECT_EQ(loaded->BufSize, 8192);
    EXPECT_EQ(loaded->LastCluster, last);
    for (Longint cl = 0; cl <= last; ++cl)
        ASSERT_EQ(loaded->GetClass(cl), cl % 7 == 0 ? static_cast<Byte>(cl * 13 + 1) : 0) << cl;
    // Equal although the segment sizes differ, as the size of the cache is no part of the stored
    // form.
    EXPECT_EQ(Stored(*loaded), Stored(cc));
}

TEST_P(CcTest, RegisteredUnder1103) {
    // Get finds the type by its type word among the registered ones, so this has to come before
    // it.
    TClusterClassification::Register();
    TClusterClassification cc(20);
    cc.SetClass(20, clAssigned);
    TMemoryStream s(0, 0);
    s.Put(&cc);
    s.Seek(0);
    EXPECT_EQ(s.ReadWord(), 1103);
    s.Seek(0);
    std::unique_ptr<TStreamable> p = s.Get();
    auto* loaded = dynamic_cast<TClusterClassification*>(p.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetClass(20), clAssigned);
}

TEST_P(CcTest, DamagedStreamFormsFailWithoutATable) {
    // The forms break off early or give a count that cannot be met. Ten class bytes are one short
    // for last cluster 10. For 0x7FFFFFFF the number of classes is one more than a 32-bit Longint
    // holds. The two-byte string is given its length because it contains a zero byte.
    struct RCase {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"empty", ""},
        {"count cut short", std::string("\x05\x00", 2)},
        {"fewer class bytes than the count", Form(10, std::vector<Byte>(10, 0))},
        {"huge count", Form(0x7FFFFFF0, {1, 2, 3})},
        {"largest count", Form(0x7FFFFFFF, {})},
        {"negative count", Form(-5, {1, 2, 3, 4, 5, 6})},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s(0, 0);
        s.Write(c.Bytes.data(), c.Bytes.size());
        s.Seek(0);
        Host.Lines.clear();
        EXPECT_EQ(TClusterClassification::Load(s), nullptr);
        EXPECT_NE(s.Status, stOk);
        // Judged before any swap stream was asked for.
        EXPECT_EQ(Host.Lines, (std::vector<std::string>{"Loading cluster classification..."}));
    }
}

TEST_P(CcTest, PrintCountsEachBitFromCluster2On) {
    const Longint last = 2500;
    TClusterClassification cc(last);
    // Had clusters 0 and 1 been counted, each of the eight numbers below would be two higher.
    cc.SetClass(0, 0xFF);
    cc.SetClass(1, 0xFF);
    cc.SetClass(7, clDirCont | clAssigned);
    cc.SetClass(8, clAssigned);
    cc.SetClass(last, clFatEnd | clFatStart | clFatCont);
    // A file's clusters, one class in words of eight and around them.
    cc.Classify_Range(101, 1099, clAssigned | clFatCont);
    Host.Lines.clear();
    Host.Broadcasts.clear();
    cc.Print();
    // The range 101 to 1099 holds 999 clusters. The last cluster makes that 1000 Fat conts, and
    // clusters 7 and 8 make it 1001 Assigned.
    EXPECT_EQ(Host.Lines, (std::vector<std::string>{
                              "Cluster classification:",
                              "    Sub dir starts:           0",
                              "    Sub dir conts:            1",
                              "    Signature file starts:    0",
                              "    Fat ends:                 1",
                              "    Fat starts:               1",
                              "    Fat conts:                1000",
                              "    Scattered dir file starts:0",
                              "    Assigned:                 1001",
                          }));
    std::vector<std::intptr_t> progress;
    for (const auto& b : Host.Broadcasts) {
        EXPECT_EQ(b.Command, cmChangeRecoveryProgress);
        progress.push_back(reinterpret_cast<std::intptr_t>(b.InfoPtr));
    }
    // Told at clusters 1000 and 2000, which are 40 and 80 per cent of 2500, then closed with -1.
    EXPECT_EQ(progress, (std::vector<std::intptr_t>{40, 80, -1}));
}

// Where no line is kept, only the walk's progress is told.
TEST_P(CcTest, PrintWithoutKeptLinesTellsTheProgressOnly) {
    TClusterClassification cc(2500);
    cc.Classify_Range(101, 1099, clAssigned);
    Host.KeepsLines = false;
    Host.Lines.clear();
    Host.Broadcasts.clear();
    cc.Print();
    EXPECT_TRUE(Host.Lines.empty());
    std::vector<std::intptr_t> progress;
    for (const auto& b : Host.Broadcasts)
        progress.push_back(reinterpret_cast<std::intptr_t>(b.InfoPtr));
    EXPECT_EQ(progress, (std::vector<std::intptr_t>{40, 80, -1}));
}

// Flush writes the whole cached segment, 64 bytes, although just eleven of them belong to clusters
// 0 to 10.
TEST_P(CcTest, AFlushedLastSegmentGrowsTheStreamToAWholeSegment) {
    TClusterClassification cc(10, 64);
    cc.SetClass(3, clDirStart);
    cc.Flush();
    EXPECT_EQ(cc.Stream->GetSize(), 64);
    // The grown bytes are addressable, but the stream form still ends at
    // LastCluster.
    cc.SetClass(63, clAssigned);
    // The range check goes by the size of the stream, so 63 is accepted here, while a table whose
    // stream has not grown refuses 11.
    EXPECT_EQ(cc.GetClass(63), clAssigned);
    EXPECT_EQ(Stored(cc), Form(10, {0, 0, 0, clDirStart, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(CcTest, SegmentSizeZeroCountsAs8192) {
    TClusterClassification cc(20000, 0);
    EXPECT_EQ(cc.BufSize, 8192);
    cc.SetClass(20000, clDirStart);
    // 20000 / 8192 = 2, so the cached segment shows that 8192 is also what clusters are divided
    // by.
    EXPECT_EQ(cc.CurBufSeg, 2);
}

// The segment-wise scan and range classification against the same work done
// cluster by cluster, on segments of 16 bytes so that every case crosses
// segment borders and both ends of the eight-byte steps.
TEST_P(CcTest, FindClassAndClassifyRangeAgreeWithTheClusterByClusterWalk) {
    // 101 classes in segments of 16 make six full ones and a seventh with the five clusters 96 to
    // 100.
    constexpr Longint LAST = 100;
    TClusterClassification cc(LAST, 16);
    std::vector<Byte> ref(LAST + 1, 0);
    for (Longint cl = 0; cl <= LAST; ++cl) {
        // A few directory starts among FAT and assigned bits.
        Byte c = static_cast<Byte>((cl % 3 == 0 ? clFatStart : 0) | (cl % 7 == 0 ? clAssigned : 0) |
                                   (cl % 23 == 5 ? clDirStart : 0) | (cl == 99 ? clDirStart : 0));
        cc.SetClass(cl, c);
        ref[static_cast<std::size_t>(cl)] = c;
    }
    struct RCase {
        Longint First, Last;
        Byte Want, Without;
    };
    // Directory starts lie at 5, 28, 51, 74, 97 and 99. The second case gives 51, the first of
    // them divisible by 3. In 6 to 27 there is none, and the answer 28 says just that, though 28
    // happens to be a directory start itself.
    const RCase cases[] = {
        {3, LAST, clDirStart, 0},
        {3, LAST, clDirStart | clFatStart, 0},
        {3, LAST, clDirStart, clAssigned},
        {29, 40, clDirStart, 0},
        {0, LAST, 0, 0},
        {0, LAST, 0, 0xFF},
        {6, 27, clDirStart, 0},
        {51, 98, clDirStart, 0},
        {100, LAST, clDirStart, 0},
        {3, LAST, clSigFileStart, 0},
    };
    for (const RCase& k : cases) {
        // Without a match the answer is Last + 1, in 64 bits so that it cannot overflow for the
        // largest Longint.
        std::int64_t want = std::int64_t{k.Last} + 1;
        for (Longint cl = k.First; cl <= k.Last; ++cl) {
            const Byte c = ref[static_cast<std::size_t>(cl)];
            if ((c & k.Want) == k.Want && (c & k.Without) == 0) {
                want = cl;
                break;
            }
        }
        EXPECT_EQ(cc.Find_Class(k.First, k.Last, k.Want, k.Without), want)
            << k.First << ".." << k.Last << " want " << int(k.Want) << " without "
            << int(k.Without);
    }
    // The same ranges on a twin table, cluster by cluster: the same classes
    // and the same lines, up to and beyond the end of the stream.
    TClusterClassification twin(LAST, 16);
    for (Longint cl = 0; cl <= LAST; ++cl)
        twin.SetClass(cl, ref[static_cast<std::size_t>(cl)]);
    // The second range runs past the end of the stream and the third starts below 0, so the
    // warnings are compared there too, in number and order.
    const std::pair<Longint, Longint> ranges[] = {{13, 58}, {LAST - 2, LAST + 20}, {-2, 1}};
    for (auto [first, last] : ranges) {
        Host.Lines.clear();
        cc.Classify_Range(first, last, clSigFileStart);
        const std::vector<std::string> lines = Host.Lines;
        Host.Lines.clear();
        for (Longint cl = first; cl <= last; ++cl)
            twin.Classify(cl, clSigFileStart, true);
        EXPECT_EQ(lines, Host.Lines) << first << ".." << last;
        EXPECT_EQ(Stored(cc), Stored(twin)) << first << ".." << last;
    }
    EXPECT_EQ(cc.GetClass(13) & clSigFileStart, clSigFileStart);
    EXPECT_EQ(cc.GetClass(12) & clSigFileStart, 0);
    // Classes set at once, over segments and beyond the stream's ends.
    std::vector<Byte> classes(140);
    for (std::size_t i = 0; i < classes.size(); ++i)
        classes[i] = static_cast<Byte>(i * 37 + 1);
    // The second number is a count here: {14, 35} covers clusters 14 to 48 and touches segments 0
    // to 3. With {-3, 6} the first three bytes fall outside, and cluster 0 must get classes[3],
    // which is 112.
    for (auto [first, count] :
         std::vector<std::pair<Longint, Longint>>{{5, 1}, {14, 35}, {LAST - 10, 30}, {-3, 6}}) {
        Host.Lines.clear();
        cc.Set_Classes(first, count, classes.data());
        const std::vector<std::string> lines = Host.Lines;
        Host.Lines.clear();
        for (Longint i = 0; i < count; ++i)
            twin.SetClass(first + i, classes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(lines, Host.Lines) << first << " + " << count;
        EXPECT_EQ(Stored(cc), Stored(twin)) << first << " + " << count;
    }
}

INSTANTIATE_TEST_SUITE_P(Swap, CcTest, ::testing::Values("M", "F"));

using CcDeathTest = CcTest;

// Each EXPECT_EXIT runs its block in a child process, so the error put on cc.Stream there does not
// reach the next block. The message names the segment being moved, not the one asked for: cluster
// 9000 needs segment 1, but the failing write is of the dirty segment 0.
TEST_P(CcDeathTest, StreamErrorsEndTheProgramWithExitCode1) {
    TClusterClassification cc(3 * 8192);
    const std::string name = Get_Stream_Name(cc.Stream.get());
    // A failing write of the dirty segment when another one is needed.
    EXPECT_EXIT(
        {
            cc.SetClass(1, clDirStart);
            cc.Stream->Error(stWriteError, 105);
            cc.GetClass(9000);
        },
        ::testing::ExitedWithCode(1),
        "ERROR: writing to Cluster stream '" + name + "' failed: -4,105, ClusterSegment=0");
    // A failing read of the next segment.
    EXPECT_EXIT(
        {
            cc.GetClass(1);
            cc.Stream->Error(stReadError, 0);
            cc.GetClass(2 * 8192);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR: reading from Cluster stream '" + name +
            "' failed: -3,0, ClusterSegment=2");
    // Store flushes too.
    EXPECT_EXIT(
        {
            cc.SetClass(1, clDirStart);
            cc.Stream->Error(stError, 0);
            TMemoryStream s(0, 0);
            cc.Store(s);
        },
        ::testing::ExitedWithCode(1),
        "ERROR: writing to Cluster stream .* failed: -1,0, ClusterSegment=0");
}

// The alias gives these tests a suite name of their own, which needs its own instantiation to run.
INSTANTIATE_TEST_SUITE_P(Swap, CcDeathTest, ::testing::Values("M", "F"));

TEST(CcDeath, NoStreamOrNoSegmentEndsTheProgram) {
    TStderrHost host;
    std::string saved = Get_Stream_Strategy();
    // A strategy that names no swap kind yields no stream, shown as 'nil' in the message. The exit
    // status keeps eight bits, so 333 arrives as 77 and 334, further down, as 78.
    Set_Stream_Strategy("X");
    EXPECT_EXIT(TClusterClassification cc(10), ::testing::ExitedWithCode(333 % 256),
                "ERROR: Installation of Cluster stream 'nil' failed");
    Set_Stream_Strategy("M");
    EXPECT_EXIT(
        {
            // Room for the message, not for the segment.
            Set_Heap_Limit(Heap_Live_Bytes() + 4000);
            TClusterClassification cc(10);
        },
        ::testing::ExitedWithCode(334 % 256), "Low memory initializing Cluster classification");
    Set_Stream_Strategy(saved);
}

TEST(CcDeath, HeapRunningOutWhileANewTableIsZeroedNamesTheSegment) {
    TStderrHost host;
    std::string saved = Get_Stream_Strategy();
    // A new table is zeroed segment by segment. Three blocks hold 196,605 bytes and segment 23
    // covers bytes 188,416 to 196,607, so its last two bytes ask for the fourth block.
    Set_Stream_Strategy("M");
    // 200,000 class bytes in blocks of 65,535: room for the segment buffer
    // and three blocks, so the segment that needs the fourth fails.
    EXPECT_EXIT(
        {
            Set_Heap_Limit(Heap_Live_Bytes() + 8192 + 200000 + 4000);
            TClusterClassification cc(199999);
        },
        ::testing::ExitedWithCode(1),
        "ERROR: writing to Cluster stream 'MEMORY' failed: -4,0, ClusterSegment=23");
    Set_Stream_Strategy(saved);
}

} // namespace
