// The long-file-name table: an index of 32-bit offsets by cluster into a
// stream of length-prefixed names; its stream form and loaders that survive
// damaged forms.

#include "nfs/TLongFileNameTable.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "nfs/TFat.h"
#include "storage/SwapStream.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"

namespace {

// The value is cast to unsigned before the shift, so a negative one gives its two's complement
// bytes, low byte first: Le32(-1) is four FF bytes, and Le32(1104), 0x450, is 50 04 00 00.
std::string Le32(Longint v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k)
        s[k] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k));
    return s;
}

std::string All_Bytes(TStream& S) {
    std::string b(static_cast<std::size_t>(S.GetSize()), '\0');
    S.Seek(0);
    S.Read(b.data(), b.size());
    return b;
}

// A memory stream that takes no byte beyond Limit.
class TLimitedStream : public TMemoryStream {
public:
    explicit TLimitedStream(std::int64_t ALimit) : TMemoryStream(0, 0), Limit(ALimit) {}
    void Write(const void* Buf, std::size_t Count) override {
        // What counts is where the write would end. With Limit 8 and position 5, five bytes would
        // end at 10 and are refused, while three end at exactly 8 and pass. Once Status holds an
        // error, the call goes straight to the base class.
        if (Status == stOk && GetPos() + static_cast<std::int64_t>(Count) > Limit) {
            Error(stWriteError, 0);
            return;
        }
        TMemoryStream::Write(Buf, Count);
    }
    std::int64_t Limit;
};

// The strategy and the temp directory are global settings. SetUp changes them before a test
// creates its table, and TearDown puts the saved strategy back so that it does not leak into later
// tests.
class LfnTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy(GetParam());
        Set_Temp_Dir(Dir.Path);
        TLongFileNameTable::Register();
    }
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        Set_Temp_Dir("");
    }

    // The stream form of T, type word included.
    static std::string Form(const TLongFileNameTable& T) {
        TMemoryStream s(0, 0);
        // Put writes the two-byte type word ahead of the table's own data. NextFree is therefore
        // at byte 2, LastCluster at 6 and the entry of cluster Cl at 10 + 4 * Cl, the offsets by
        // which the tests cut and patch.
        s.Put(&T);
        return All_Bytes(s);
    }
    // T loaded from Bytes (type word included); nullptr when it fails.
    std::unique_ptr<TLongFileNameTable> Load_From(const std::string& Bytes, int* Status = nullptr) {
        TMemoryStream s(0, 0);
        s.Write(Bytes.data(), Bytes.size());
        s.Seek(0);
        std::unique_ptr<TStreamable> p = s.Get();
        if (Status != nullptr)
            *Status = s.Status;
        if (!p)
            return nullptr;
        return std::unique_ptr<TLongFileNameTable>(static_cast<TLongFileNameTable*>(p.release()));
    }

    TScratchDir Dir;
    TTestHost Host;
    std::string SavedStrategy;
};

TEST_P(LfnTest, NewTableHasNoNames) {
    auto t = TLongFileNameTable::Init(100);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Host.Lines.size(), 2u);
    EXPECT_TRUE(Host.Lines[0].starts_with("LFN_CL stream '")) << Host.Lines[0];
    EXPECT_TRUE(Host.Lines[1].starts_with("LFN stream '")) << Host.Lines[1];
    EXPECT_EQ(t->NextFree, 0);
    EXPECT_EQ(t->LastCluster, 100);
    // The stream form: type word, NextFree, LastCluster, then an index of
    // -1 for every cluster.
    EXPECT_EQ(Form(*t).substr(10), std::string(404, '\xFF'));
    Host.Lines.clear();
    EXPECT_EQ(t->Get_LFN(0), "");
    EXPECT_EQ(t->Get_LFN(100), "");
    EXPECT_EQ(t->Get_LFN(101), "");
    EXPECT_EQ(t->Get_LFN(-1), "");
    EXPECT_TRUE(Host.Lines.empty());
    EXPECT_EQ(TLongFileNameTable::Init(-1), nullptr);
    EXPECT_EQ(TLongFileNameTable::Init(FAT_MAX_LAST_CLUSTER + 1), nullptr);
}

TEST_P(LfnTest, NamesByClusterFirstNameWins) {
    auto t = TLongFileNameTable::Init(100);
    Host.Lines.clear();
    EXPECT_TRUE(t->Add_LFN(7, "Long file name.txt"));
    EXPECT_TRUE(t->Add_LFN(100, "M\x84rz \x94l"));
    EXPECT_TRUE(t->Add_LFN(0, ""));
    EXPECT_TRUE(Host.Lines.empty());
    // Each name takes one length byte plus its characters: 1 + 18, 1 + 7, and 1 + 0 for the empty
    // name, which still uses a byte.
    EXPECT_EQ(t->NextFree, 19 + 8 + 1);
    EXPECT_EQ(t->Get_LFN(7), "Long file name.txt");
    EXPECT_EQ(t->Get_LFN(100), "M\x84rz \x94l");
    EXPECT_EQ(t->Get_LFN(0), "");

    struct RRefused {
        Longint Cl;
        const char* Warning;
    } refused[] = {
        {7, "***WARNING: ADD_LFN attempts to overwrite previous entry"},
        {101, "***WARNING: ADD_LFN exceeds lastcluster"},
        {-1, "***WARNING: ADD_LFN exceeds lastcluster"},
    };
    for (const RRefused& r : refused) {
        Host.Lines.clear();
        EXPECT_FALSE(t->Add_LFN(r.Cl, "Other name")) << r.Cl;
        EXPECT_EQ(Host.Lines, std::vector<std::string>{r.Warning}) << r.Cl;
    }
    EXPECT_EQ(t->Get_LFN(7), "Long file name.txt");
    EXPECT_EQ(t->NextFree, 28);

    // A name longer than a string holds is cut to 255 characters.
    std::string longName(300, 'x');
    EXPECT_TRUE(t->Add_LFN(8, longName));
    EXPECT_EQ(t->Get_LFN(8), std::string(255, 'x'));
    // One length byte counts to 255 at most, so the cut name takes 1 + 255 bytes and NextFree goes
    // from 28 to 284.
    EXPECT_EQ(t->NextFree, 28 + 256);
}

TEST_P(LfnTest, StreamFormAndRoundTrip) {
    auto t = TLongFileNameTable::Init(3);
    t->Add_LFN(2, "Ab");
    t->Add_LFN(1, "C");
    const std::string form = Form(*t);
    // Names lie in the order they were added, not in cluster order: "Ab" takes bytes 0..2 and "C"
    // bytes 3..4. The index therefore reads -1, 3, 0, -1 for clusters 0 to 3, and NextFree is 5.
    const std::string want = Le32(1104).substr(0, 2) + Le32(5) + Le32(3) + Le32(-1) + Le32(3) +
                             Le32(0) + Le32(-1) +
                             "\x02"
                             "Ab"
                             "\x01"
                             "C";
    EXPECT_EQ(form, want);
    EXPECT_TRUE(Host.Logged("Storing long file name table..."));

    Host.Lines.clear();
    auto back = Load_From(form);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Host.Lines.front(), "Loading long file name table...");
    EXPECT_EQ(back->NextFree, 5);
    EXPECT_EQ(back->Get_LFN(2), "Ab");
    EXPECT_EQ(back->Get_LFN(1), "C");
    EXPECT_EQ(back->Get_LFN(0), "");
    // Appending goes on after the loaded names.
    EXPECT_TRUE(back->Add_LFN(3, "Dd"));
    EXPECT_EQ(back->Get_LFN(3), "Dd");
    EXPECT_EQ(back->Get_LFN(2), "Ab");
    EXPECT_EQ(Form(*back), Le32(1104).substr(0, 2) + Le32(8) + Le32(3) + Le32(-1) + Le32(3) +
                               Le32(0) + Le32(5) +
                               "\x02"
                               "Ab"
                               "\x01"
                               "C"
                               "\x02"
                               "Dd");
}

TEST_P(LfnTest, DamagedFormsFailWithoutLargeAllocations) {
    auto t = TLongFileNameTable::Init(3);
    t->Add_LFN(2, "Ab");
    const std::string good = Form(*t); // 2 + 8 + 16 + 3 bytes
    const std::string type = good.substr(0, 2);
    // The rows cut the form short or put impossible numbers in its head. With LastCluster at
    // 0x7FFFFFFF, the entry count LastCluster + 1 no longer fits a signed 32-bit value, and the
    // index would take 8 GiB.
    struct RCase {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"no head", type + "\x03"},
        {"index cut short", good.substr(0, 2 + 8 + 10)},
        {"names cut short", good.substr(0, good.size() - 1)},
        {"negative NextFree", type + Le32(-1) + Le32(3) + good.substr(10)},
        {"negative LastCluster", type + Le32(3) + Le32(-2) + good.substr(10)},
        {"LastCluster beyond any FAT", type + Le32(0) + Le32(FAT_MAX_LAST_CLUSTER + 1)},
        {"huge LastCluster", type + Le32(0) + Le32(0x7FFFFFFF)},
        {"huge NextFree", type + Le32(0x7FFFFFF0) + Le32(3) + good.substr(10)},
    };
    for (const RCase& c : cases) {
        const std::int64_t before = Heap_Live_Bytes();
        int status = stOk;
        EXPECT_EQ(Load_From(c.Bytes, &status), nullptr) << c.Name;
        EXPECT_NE(status, stOk) << c.Name;
        EXPECT_LT(Heap_Live_Bytes() - before, 1 << 20) << c.Name;
    }
}

TEST_P(LfnTest, DamagedOffsetsGiveEmptyOrCutNamesWithAWarning) {
    auto t = TLongFileNameTable::Init(4);
    t->Add_LFN(1, "Abc");
    t->Add_LFN(2, "De");
    std::string form = Form(*t); // names "\x03Abc\x02De", NextFree 7
    // Overwrites one index entry in place, keeping the form's length. Bad offsets do not make the
    // load fail; they come to light when Get_LFN follows them.
    auto index = [&](Longint Cl, Longint v) { form.replace(10 + 4 * Cl, 4, Le32(v)); };
    index(0, 7);  // at NextFree
    index(3, -5); // below 0, not "none"
    // The text starts at byte 4 and is cut at NextFree, so 7 - 4 = 3 characters come back: the
    // length byte of "De" and its two letters.
    index(4, 3);  // the "c" of "Abc" read as a length byte: 99 bytes, 3 left
    auto back = Load_From(form);
    ASSERT_NE(back, nullptr);
    struct RCase {
        Longint Cl;
        std::string Name;
        std::string Warning;
    } cases[] = {
        {0, "", "***WARNING: GET_LFN >= nextfree"},
        {3, "", "***WARNING: GET_LFN offset below 0"},
        {4,
         "\x02"
         "De",
         "***WARNING: GET_LFN name of cluster 4 reaches beyond nextfree"},
        {1, "Abc", ""},
    };
    for (const RCase& c : cases) {
        Host.Lines.clear();
        EXPECT_EQ(back->Get_LFN(c.Cl), c.Name) << c.Cl;
        if (c.Warning.empty())
            EXPECT_TRUE(Host.Lines.empty()) << c.Cl;
        else
            EXPECT_EQ(Host.Lines, std::vector<std::string>{c.Warning}) << c.Cl;
    }
}

TEST_P(LfnTest, ANameTheStreamCannotTakeLeavesNoIndexEntry) {
    auto t = TLongFileNameTable::Init(10);
    t->LfnStream.reset(new TLimitedStream(8));
    EXPECT_TRUE(t->Add_LFN(1, "Abcd")); // bytes 0..4
    Host.Lines.clear();
    EXPECT_FALSE(t->Add_LFN(2, "Efgh")); // would need bytes 5..9
    EXPECT_EQ(Host.Lines, std::vector<std::string>{
                              "***WARNING: ADD_LFN name stream full, name of cluster 2 dropped"});
    EXPECT_EQ(t->NextFree, 5);
    EXPECT_EQ(t->Get_LFN(2), "");
    EXPECT_EQ(t->Get_LFN(1), "Abcd");
    // The cluster is still free, and a name that fits is taken.
    EXPECT_TRUE(t->Add_LFN(2, "Ef"));
    EXPECT_EQ(t->Get_LFN(2), "Ef");
    EXPECT_EQ(t->NextFree, 8);
}

INSTANTIATE_TEST_SUITE_P(Swap, LfnTest, ::testing::Values("M", "F"));

class TStderrHost : public TTestHost {
public:
    // EXPECT_EXIT matches its pattern against what the child process prints to stderr. Messages
    // kept in Lines alone would vanish with the child.
    void Notify(const std::string& Msg) override {
        std::fprintf(stderr, "%s\n", Msg.c_str());
        TTestHost::Notify(Msg);
    }
};

TEST(LfnDeath, IndexStreamErrorsEndTheProgram) {
    TStderrHost host;
    const std::string saved = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    auto t = TLongFileNameTable::Init(10);
    Set_Stream_Strategy(saved);
    // The block runs in a child process, so the error set on ClStream there does not reach this t,
    // and the next check starts from an undamaged stream.
    EXPECT_EXIT(
        {
            t->ClStream->Error(stReadError, 0);
            t->Get_LFN(3);
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR: reading from LFN_CL stream '.*' failed: -3,0, Cl=3");
    // Add_LFN reads the cluster's entry to see whether it is taken, which is why adding a name
    // also ends with a message about reading.
    EXPECT_EXIT(
        {
            t->ClStream->Error(stError, 0);
            t->Add_LFN(3, "x");
        },
        ::testing::ExitedWithCode(1),
        "\\*\\*\\*ERROR: reading from LFN_CL stream '.*' failed: -1,0, Cl=3");
    Set_Stream_Strategy("X");
    // An exit status keeps only its low 8 bits, so 333 is seen as 77.
    EXPECT_EXIT(TLongFileNameTable::Init(10), ::testing::ExitedWithCode(333 % 256),
                "ERROR: Installation of LFN_CL stream 'nil' failed");
    Set_Stream_Strategy(saved);
}

} // namespace
