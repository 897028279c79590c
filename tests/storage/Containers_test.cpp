// The helper containers: the sorted Longint set, the stack and the
// stream-backed bit set.

#include <climits>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "storage/SwapStream.h"
#include "storage/TLongintSet.h"
#include "storage/TSortedLongIntColl.h"
#include "storage/TStack.h"
#include "support/HeapLimitGuard.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"

namespace {

std::vector<Longint> Values(const TSortedLongIntColl& C) {
    std::vector<Longint> v;
    for (int i = 0; i < C.Count(); ++i)
        v.push_back(C.At(i));
    return v;
}

TEST(TSortedLongIntColl, KeepsSignedOrderWithoutDuplicates) {
    TSortedLongIntColl c(2, 2);
    for (Longint v : {5, -1, INT_MAX, INT_MIN, 0, 5, -1})
        c.Insert(v);
    EXPECT_EQ(Values(c), (std::vector<Longint>{INT_MIN, -1, 0, 5, INT_MAX}));
    EXPECT_FALSE(c.Insert(0));
    int i = -1;
    EXPECT_TRUE(c.Search(5, i));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(c.Search(4, i));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(c.IndexOf(INT_MAX), 4);
    EXPECT_EQ(c.IndexOf(7), -1);
    c.AtDelete(0); // values are simply dropped
    EXPECT_EQ(c.At(0), -1);
}

TEST(TSortedLongIntColl, StoresItsValuesAsLongints) {
    TSortedLongIntColl c(4, 4);
    c.Insert(-2);
    c.Insert(0x01020304);
    TMemoryStream s(0, 0);
    c.Store(s);
    std::vector<Byte> got(static_cast<std::size_t>(s.GetSize()));
    s.Seek(0);
    s.Read(got.data(), got.size());
    EXPECT_EQ(got, (std::vector<Byte>{2, 0, 4, 0, 4, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}));
}

TEST(Put_Signature, CreatesTheSetOnFirstUseAndKeepsEachSectorOnce) {
    std::unique_ptr<TSortedLongIntColl> sigs;
    Put_Signature(sigs, 500);
    ASSERT_NE(sigs, nullptr);
    EXPECT_EQ(sigs->Limit(), 10);
    EXPECT_EQ(sigs->Delta(), 10);
    Put_Signature(sigs, 100);
    Put_Signature(sigs, 500);
    EXPECT_EQ(Values(*sigs), (std::vector<Longint>{100, 500}));
    for (Longint s = 1000; s < 1020; ++s)
        Put_Signature(sigs, s);
    EXPECT_EQ(sigs->Count(), 22);
    EXPECT_EQ(sigs->Limit(), 30);
}

TEST(TStack, PushAppendsAndOwns) {
    struct TCounted : TObject {
        explicit TCounted(int& ALive) : Live(ALive) { ++Live; }
        ~TCounted() override { --Live; }
        int& Live;
    };
    int live = 0;
    {
        TStack s(5, 5);
        TObject* items[3] = {new TCounted(live), new TCounted(live), new TCounted(live)};
        for (TObject* p : items)
            EXPECT_TRUE(s.Push(p));
        ASSERT_EQ(s.Count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.At(i), items[i]);
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
}

// Counts the transfers of a set's stream.
class TCountingStream : public TMemoryStream {
public:
    TCountingStream() : TMemoryStream(0, 0) {}
    int Reads = 0, Writes = 0;
    void Read(void* Buf, std::size_t Count) override {
        ++Reads;
        TMemoryStream::Read(Buf, Count);
    }
    void Write(const void* Buf, std::size_t Count) override {
        ++Writes;
        TMemoryStream::Write(Buf, Count);
    }
};

class LongintSetTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        Saved = Get_Stream_Strategy();
        Set_Stream_Strategy(GetParam());
        Set_Temp_Dir(Dir.Path);
    }
    void TearDown() override {
        Set_Stream_Strategy(Saved);
        Set_Temp_Dir("");
    }
    TTestHost Host;
    TScratchDir Dir;
    std::string Saved;
};

TEST_P(LongintSetTest, NewSetHasZeroPagesForEveryValue) {
    auto set = TLongintSet::Create(1000);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Stream->GetSize(), 128); // 4 pages
    for (Longint v = 0; v <= 1000; ++v)
        ASSERT_FALSE(set->IsMember(v)) << v;
}

TEST_P(LongintSetTest, PageSwitchWritesTheChangedPageBack) {
    auto set = TLongintSet::Create(1000);
    ASSERT_NE(set, nullptr);
    set->SetMember(255, true);
    EXPECT_EQ(set->CurrentSetNumber, 0);
    set->SetMember(256, true);
    EXPECT_EQ(set->CurrentSetNumber, 1);
    EXPECT_TRUE(set->IsMember(255));
    EXPECT_TRUE(set->IsMember(256));
    EXPECT_FALSE(set->IsMember(254));
    set->SetMember(255, false);
    EXPECT_TRUE(set->IsMember(256));
    EXPECT_FALSE(set->IsMember(255));
}

TEST_P(LongintSetTest, ValuesOutsideTheRangeAreRefused) {
    auto set = TLongintSet::Create(1000);
    ASSERT_NE(set, nullptr);
    set->SetMember(1000, true);
    testing::internal::CaptureStdout();
    set->SetMember(1001, true);
    set->SetMember(-1, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "***TLongintSet.SetMember with too high value:1001\n");
    EXPECT_FALSE(set->IsMember(1001));
    EXPECT_FALSE(set->IsMember(-1));
    EXPECT_TRUE(set->IsMember(1000));
    EXPECT_EQ(set->Stream->GetSize(), 128); // nothing written beyond the pages
}

TEST_P(LongintSetTest, AgreesWithAPlainBitArray) {
    const Longint maxLong = 5000;
    auto set = TLongintSet::Create(maxLong);
    ASSERT_NE(set, nullptr);
    std::vector<bool> model(maxLong + 1);
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        Longint v = static_cast<Longint>(rng() % (maxLong + 1));
        if (rng() % 3 == 0) {
            ASSERT_EQ(set->IsMember(v), model[v]) << v;
        } else {
            bool bo = rng() % 2 == 0;
            set->SetMember(v, bo);
            model[v] = bo;
        }
    }
    for (Longint v = 0; v <= maxLong; ++v)
        ASSERT_EQ(set->IsMember(v), model[v]) << v;
    EXPECT_EQ(set->Stream->Status, stOk);
}

INSTANTIATE_TEST_SUITE_P(Strategies, LongintSetTest, testing::Values("M", "F"));

TEST(TLongintSet, AscendingScanTouchesTheStreamOncePerPage) {
    auto set = TLongintSet::Create(256 * 10 - 1); // 10 pages
    ASSERT_NE(set, nullptr);
    // The same zeroed pages in a stream that counts.
    auto counting = std::make_unique<TCountingStream>();
    std::vector<Byte> zeros(320);
    counting->Write(zeros.data(), zeros.size());
    counting->Writes = 0;
    set->Stream = std::move(counting);
    for (Longint v = 0; v < 2560; ++v)
        set->SetMember(v, v % 3 == 0);
    auto* c = static_cast<TCountingStream*>(set->Stream.get());
    EXPECT_EQ(c->Reads, 9);  // pages 1..9
    EXPECT_EQ(c->Writes, 9); // pages 0..8; the last page is still cached
    for (Longint v = 0; v < 2560; ++v)
        ASSERT_EQ(set->IsMember(v), v % 3 == 0) << v;
}

TEST(TLongintSet, NoRoomForTheZeroedPagesGivesNoSet) {
    TTestHost host;
    std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    {
        // 200,000 bytes of pages pass the stream's check of free heap, but
        // they take four blocks of 65,535.
        HeapLimitGuard guard;
        Set_Heap_Limit(Heap_Live_Bytes() + 200000 + 4000);
        EXPECT_EQ(TLongintSet::Create(6250 * 256 - 1), nullptr);
    }
    auto set = TLongintSet::Create(6250 * 256 - 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Stream->GetSize(), 200000);
    EXPECT_FALSE(set->IsMember(6250 * 256 - 1));
    Set_Stream_Strategy(saved);
}

TEST(TLongintSet, NoStreamGivesNoSet) {
    TTestHost host;
    std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("X");
    EXPECT_EQ(TLongintSet::Create(1000), nullptr);
    TScratchDir dir;
    Set_Temp_Dir(dir.File("missing"));
    Set_Stream_Strategy("F");
    EXPECT_EQ(TLongintSet::Create(1000), nullptr);
    ASSERT_EQ(host.Boxes.size(), 1u);
    EXPECT_EQ(host.Boxes[0].Text, "Path not found");
    Set_Stream_Strategy(saved);
    Set_Temp_Dir("");
}

} // namespace
