// The job list: 64-bit jobs at 8 bytes each in a swap stream, sorted in
// place there; errors of the stream end the program.

#include "nfs/TJobStore.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "storage/SwapStream.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

// The value the completion run stores for a job: clusters needed in the
// high half, 2^32 - start cluster in the low half.
std::int64_t Job_Value(Longint Cluster, Longint Blocks) {
    return std::int64_t{Blocks} * 0x100000000LL + (0x100000000LL - Cluster);
}

std::vector<std::int64_t> All_Jobs(TJobStore& J) {
    std::vector<std::int64_t> v;
    for (Longint w = 0; w < J.Jobcount; ++w)
        v.push_back(J.Get_Job(w));
    return v;
}

// Counts the reads that reach the stream.
class TCountingStream : public TMemoryStream {
public:
    TCountingStream() : TMemoryStream(0, 0) {}
    void Read(void* Buf, std::size_t Count) override {
        ++Reads;
        TMemoryStream::Read(Buf, Count);
    }
    long Reads = 0;
};

class JobStoreTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy(GetParam());
        Set_Temp_Dir(Dir.Path);
    }
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        Set_Temp_Dir("");
    }

    TScratchDir Dir;
    TTestHost Host;
    std::string SavedStrategy;
};

TEST_P(JobStoreTest, NewListIsEmptyOnACheckedStream) {
    TJobStore j(1000);
    EXPECT_EQ(j.Jobcount, 0);
    ASSERT_NE(j.Stream, nullptr);
    EXPECT_EQ(j.Stream->GetPos(), 0);
    ASSERT_EQ(Host.Lines.size(), 1u);
    EXPECT_TRUE(Host.Lines[0].starts_with("Job stream '")) << Host.Lines[0];
    EXPECT_TRUE(Host.Lines[0].ends_with("' successfully installed"));
}

TEST_P(JobStoreTest, JobsAreLittleEndian64BitValuesAtEightBytesEach) {
    TJobStore j(4);
    const std::int64_t jobs[] = {Job_Value(1234, 3), -1, 0x0102030405060708LL, INT64_MIN};
    for (std::int64_t v : jobs)
        j.Add_Job(v);
    ASSERT_EQ(j.Jobcount, 4);
    EXPECT_EQ(Job_Value(1234, 3), 3 * 0x100000000LL + 0x100000000LL - 1234);
    EXPECT_EQ(j.Stream->GetSize(), 32);
    Byte b[8];
    j.Stream->Seek(16);
    j.Stream->Read(b, 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(b[k], 8 - k) << k;
    EXPECT_EQ(All_Jobs(j), std::vector<std::int64_t>(std::begin(jobs), std::end(jobs)));
    j.Set_Job(1, 42);
    EXPECT_EQ(j.Get_Job(1), 42);
    EXPECT_EQ(j.Get_Job(0), Job_Value(1234, 3));
    EXPECT_EQ(j.Jobcount, 4);
}

TEST_P(JobStoreTest, SortPutsFewerBlocksFirstThenHigherClusters) {
    TJobStore j(200);
    j.Add_Job(Job_Value(100, 3));
    j.Add_Job(Job_Value(50, 1));
    j.Add_Job(Job_Value(70, 2));
    j.Add_Job(Job_Value(90, 2));
    j.QuickSort();
    EXPECT_EQ(All_Jobs(j), (std::vector<std::int64_t>{Job_Value(50, 1), Job_Value(90, 2),
                                                      Job_Value(70, 2), Job_Value(100, 3)}));
}

// Lists of every shape the middle pivot meets, over several cache blocks.
TEST_P(JobStoreTest, SortOrdersListsOfAnyShape) {
    const Longint n = 3000;
    std::mt19937_64 rnd(11);
    struct RCase {
        const char* Name;
        std::vector<std::int64_t> Jobs;
    };
    std::vector<RCase> cases = {{"empty", {}}, {"one", {5}}, {"two", {9, -3}}};
    std::vector<std::int64_t> v(n);
    std::iota(v.begin(), v.end(), -100);
    cases.push_back({"sorted", v});
    std::reverse(v.begin(), v.end());
    cases.push_back({"reversed", v});
    cases.push_back({"equal", std::vector<std::int64_t>(n, 77)});
    for (Longint i = 0; i < n; ++i)
        v[i] = std::min(i, n - i);
    cases.push_back({"organ pipe", v});
    for (auto& x : v)
        x = static_cast<std::int64_t>(rnd() % 40) - 20;
    cases.push_back({"few values", v});
    for (auto& x : v)
        x = static_cast<std::int64_t>(rnd());
    cases.push_back({"random 64-bit", v});
    for (const RCase& c : cases) {
        TJobStore j(n);
        for (std::int64_t x : c.Jobs)
            j.Add_Job(x);
        j.QuickSort();
        std::vector<std::int64_t> want = c.Jobs;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(All_Jobs(j), want) << c.Name;
    }
}

INSTANTIATE_TEST_SUITE_P(Swap, JobStoreTest, ::testing::Values("M", "F"));

// An order that makes a middle-pivot partition split off one job at every
// level: the pivot of each range is made its smallest value. Built by
// running the partition on the places with their values still unknown; an
// unknown value counts as larger than every known one.
std::vector<std::int64_t> Middle_Pivot_Killer(Longint n) {
    std::vector<Longint> place(n); // which original place holds each position
    std::iota(place.begin(), place.end(), 0);
    std::vector<std::int64_t> value(n, -1);
    std::int64_t next = 0;
    auto val = [&](Longint pos) { return value[place[pos]] < 0 ? INT64_MAX : value[place[pos]]; };
    Longint l = 0, r = n - 1;
    while (l < r) {
        const Longint mid = (l + r) / 2;
        value[place[mid]] = next++;
        const std::int64_t x = val(mid);
        Longint i = l, j = r;
        do {
            while (val(i) < x)
                ++i;
            while (x < val(j))
                --j;
            if (i <= j) {
                std::swap(place[i], place[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller part is the single job at l; the walk goes on above.
        l = i;
    }
    for (std::int64_t& v : value)
        if (v < 0)
            v = next++;
    return value;
}

TEST(JobStoreSort, NoOrderMakesTheSortQuadratic) {
    TTestHost host;
    const std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    TJobStore j(0);
    Set_Stream_Strategy(saved);
    auto* counting = new TCountingStream();
    j.Stream.reset(counting);
    const Longint n = 20000;
    const std::vector<std::int64_t> killer = Middle_Pivot_Killer(n);
    for (std::int64_t v : killer)
        j.Add_Job(v);
    counting->Reads = 0;
    j.QuickSort();
    // One partition per job would sweep the list n times: far more than a
    // million block reads. A sort in n log n needs a few thousand.
    EXPECT_LT(counting->Reads, 20000);
    std::vector<std::int64_t> want = killer;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(All_Jobs(j), want);
}

TEST(JobStoreSort, SortMovesBlocksNotSingleJobs) {
    TTestHost host;
    const std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    TJobStore j(0);
    Set_Stream_Strategy(saved);
    auto* counting = new TCountingStream();
    j.Stream.reset(counting);
    std::mt19937_64 rnd(3);
    const Longint n = 50000;
    for (Longint i = 0; i < n; ++i)
        j.Add_Job(static_cast<std::int64_t>(rnd() % 1000));
    counting->Reads = 0;
    j.QuickSort();
    // A job at a time this would be about n log n reads.
    EXPECT_LT(counting->Reads, n / 4);
    std::vector<std::int64_t> all = All_Jobs(j);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

// Notify and Confirm texts go to stderr as well, where a death test looks.
class TStderrHost : public TTestHost {
public:
    void Notify(const std::string& Msg) override {
        std::fprintf(stderr, "%s\n", Msg.c_str());
        TTestHost::Notify(Msg);
    }
};

TEST(JobStoreDeath, PositionsBeyondTheListAndStreamErrorsEndTheProgram) {
    TStderrHost host;
    const std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    TJobStore j(10);
    Set_Stream_Strategy(saved);
    j.Add_Job(1);
    const std::string name = Get_Stream_Name(j.Stream.get());
    EXPECT_EXIT(j.Get_Job(1), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: reading from job stream beyond EOF");
    EXPECT_EXIT(j.Get_Job(-1), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: reading from job stream beyond EOF");
    EXPECT_EXIT(j.Set_Job(1, 5), ::testing::ExitedWithCode(1),
                "\\*\\*\\*ERROR: writing to job stream beyond EOF");
    EXPECT_EXIT(
        {
            j.Stream->Error(stReadError, 0);
            j.Get_Job(0);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR: reading from job stream '" + name + "' failed: -3,0");
    EXPECT_EXIT(
        {
            j.Stream->Error(stWriteError, 105);
            j.Set_Job(0, 2);
        },
        ::testing::ExitedWithCode(1), "ERROR: writing to job stream '" + name + "' failed: -4,105");
    EXPECT_EXIT(
        {
            j.Stream->Error(stError, 0);
            j.Add_Job(2);
        },
        ::testing::ExitedWithCode(1), "ERROR: adding to job stream '" + name + "' failed: -1,0");
    EXPECT_EXIT(
        {
            j.Add_Job(0);
            j.Stream->Error(stReadError, 0);
            j.QuickSort();
        },
        ::testing::ExitedWithCode(1), "\\*\\*\\*ERROR: reading from job stream '");
}

} // namespace
