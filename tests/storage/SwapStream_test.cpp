// Swap streams: the strategy letters, temporary files and their names, the
// failure boxes, stream names and free-space figures.

#include "storage/SwapStream.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

#include "storage/TTempBufStream.h"
#include "support/TTestHost.h"
#include "support/ScratchDir.h"
#include "tv/objects/TBufStream.h"
#include "tv/objects/TDosStream.h"
#include "tv/objects/TEmsStream.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"

namespace {

namespace fs = std::filesystem;

// A recording host, a scratch temporary directory, and the unit state put
// back afterwards.
class SwapTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedStrategy = Get_Stream_Strategy();
        ASSERT_FALSE(Dir.Path.empty());
        Set_Temp_Dir(Dir.Path);
    }
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        Set_Temp_Dir("");
    }
    // The files in the scratch directory.
    int Files() const {
        return static_cast<int>(
            std::distance(fs::directory_iterator(Dir.Path), fs::directory_iterator()));
    }

    TTestHost Host;
    TScratchDir Dir;
    std::string SavedStrategy;
};

const std::regex TEMP_NAME(".*/~[0-9A-F]{7}\\.TMP");

TEST_F(SwapTest, StartsWithEmsThenFile) {
    EXPECT_EQ(SavedStrategy, "EF");
}

TEST_F(SwapTest, EmsIsNeverThereSoEFMakesATemporaryFile) {
    EXPECT_FALSE(exist_ems());
    EXPECT_EQ(ems_maxavail(), 0);
    EXPECT_EQ(ems_MemAvail(), 0);
    Set_Stream_Strategy("EF");
    auto s = Get_Swap_Stream(1000, 1000);
    ASSERT_NE(s, nullptr);
    auto* t = dynamic_cast<TTempBufStream*>(s.get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->BufSize(), 1024u);
    EXPECT_EQ(fs::path(t->FileName).parent_path(), fs::path(Dir.Path));
    EXPECT_TRUE(std::regex_match(t->FileName, TEMP_NAME)) << t->FileName;
    EXPECT_TRUE(fs::exists(t->FileName));
    EXPECT_TRUE(Host.Boxes.empty());
    s.reset();
    EXPECT_EQ(Files(), 0); // disposal removed it
}

TEST_F(SwapTest, MissingTemporaryDirectoryShowsPathNotFound) {
    Set_Temp_Dir(Dir.File("no/such"));
    Set_Stream_Strategy("F");
    EXPECT_EQ(Get_Swap_Stream(10, 10), nullptr);
    ASSERT_EQ(Host.Boxes.size(), 1u);
    EXPECT_EQ(Host.Boxes[0].Text, "Path not found");
    EXPECT_EQ(Host.Boxes[0].Flags, mfError | mfCancelButton);
    EXPECT_TRUE(Host.Lines.empty()); // a box, not a log line

    // Without an application the box is skipped.
    Anwendung = nullptr;
    EXPECT_EQ(Get_Swap_Stream(10, 10), nullptr);
    Anwendung = &Host;
    EXPECT_EQ(Host.Boxes.size(), 1u);
}

TEST_F(SwapTest, TooManyOpenFilesShowsItsBox) {
#ifdef __SANITIZE_ADDRESS__
    // Without a free descriptor the checker itself cannot probe memory and
    // reports false errors; the normal build covers this case.
    GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
    EXPECT_EXIT(
        {
            Set_Stream_Strategy("F");
            // The lowest free descriptor becomes the limit: no file opens.
            int fd = dup(0);
            close(fd);
            rlimit r{};
            getrlimit(RLIMIT_NOFILE, &r);
            r.rlim_cur = static_cast<rlim_t>(fd);
            setrlimit(RLIMIT_NOFILE, &r);
            bool ok = Get_Swap_Stream(10, 10) == nullptr && Host.Boxes.size() == 1 &&
                      Host.Boxes[0].Text == "Too many open files";
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(SwapTest, UnknownOrEmptyStrategyGivesNilSilently) {
    for (const char* strategy : {"", "X", "XYZ1"}) {
        SCOPED_TRACE(strategy);
        Set_Stream_Strategy(strategy);
        EXPECT_EQ(Get_Swap_Stream(10, 10), nullptr);
    }
    EXPECT_TRUE(Host.Boxes.empty());
    EXPECT_EQ(Files(), 0);
}

TEST_F(SwapTest, LettersAreUpperCasedAndTriedInOrder) {
    Set_Stream_Strategy("mf");
    EXPECT_EQ(Get_Stream_Name(Get_Swap_Stream(10, 10).get()), "MEMORY");
    Set_Stream_Strategy("xfm");
    auto s = Get_Swap_Stream(10, 10);
    EXPECT_NE(dynamic_cast<TTempBufStream*>(s.get()), nullptr);
}

TEST_F(SwapTest, MemoryBlockFollowsMaxSize) {
    Set_Stream_Strategy("M");
    struct RCase {
        Longint MaxSize;
        std::size_t Block;
    };
    for (const RCase& c :
         {RCase{0, 8192}, RCase{1000, 1000}, RCase{65535, 65535}, RCase{1000000, 65535}}) {
        SCOPED_TRACE(c.MaxSize);
        auto s = Get_Swap_Stream(c.MaxSize, c.MaxSize);
        auto* m = dynamic_cast<TMemoryStream*>(s.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->BlockSize(), c.Block);
        EXPECT_EQ(m->Capacity(), 0); // initial limit 0
    }
}

TEST_F(SwapTest, TooLittleHeapSkipsMemory) {
    Set_Stream_Strategy("MF");
    std::int64_t limit = Heap_Limit();
    Set_Heap_Limit(Heap_Live_Bytes() + 100000);
    auto s = Get_Swap_Stream(200000, 200000);
    Set_Heap_Limit(limit);
    EXPECT_NE(dynamic_cast<TTempBufStream*>(s.get()), nullptr);
    EXPECT_TRUE(Host.Boxes.empty());
}

TEST_F(SwapTest, StrategyIsCutToFourLetters) {
    Set_Stream_Strategy("MEFX1");
    EXPECT_EQ(Get_Stream_Strategy(), "MEFX");
}

TEST_F(SwapTest, TemporaryDirectoryIsAbsoluteWithOneTrailingSlash) {
    const std::string cwd = fs::current_path().string();
    struct RCase {
        std::string Set, Expected;
    };
    const RCase cases[] = {
        {Dir.Path, Dir.Path + "/"},
        {Dir.Path + "/", Dir.Path + "/"},
        {"", cwd + "/"},
        {"sub", cwd + "/sub/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        Set_Temp_Dir(c.Set);
        EXPECT_EQ(Get_Temp_Dir(), c.Expected) << "'" << c.Set << "'";
    }
    for (const std::string& d : {Dir.Path, Dir.Path + "/"}) {
        Set_Temp_Dir(d);
        TTempBufStream t(1024, 0, 0);
        EXPECT_EQ(t.Status, stOk);
        EXPECT_EQ(t.FileName.substr(0, Dir.Path.size() + 2), Dir.Path + "/~") << d;
        EXPECT_TRUE(std::regex_match(t.FileName, TEMP_NAME)) << t.FileName;
    }
}

TEST_F(SwapTest, UniqueNameIsTheHundredthsOfTheDayInHex) {
    EXPECT_EQ(Unique_Name_Of(3600000), "~036EE80"); // 10:00:00.00
    EXPECT_EQ(Unique_Name_Of(0), "~0000000");
    EXPECT_EQ(Unique_Name_Of(8639999), "~083D5FF"); // 23:59:59.99
    Longint before = Hundredths_Of_Day();
    std::string name = Get_Unique_Name();
    Longint after = Hundredths_Of_Day();
    EXPECT_TRUE(std::regex_match(name, std::regex("~[0-9A-F]{7}"))) << name;
    if (after >= before) { // not across midnight
        EXPECT_TRUE(name >= Unique_Name_Of(before) && name <= Unique_Name_Of(after)) << name;
    }
}

TEST_F(SwapTest, TemporaryFilesNeverReuseOrTruncateAName) {
    // Names for the next three seconds are taken already.
    const Longint start = Hundredths_Of_Day();
    std::vector<std::string> taken;
    for (Longint n = start; n < start + 300; ++n) {
        taken.push_back(Dir.File(Unique_Name_Of(n % 8640000) + ".TMP"));
        TScratchDir::Put_File(taken.back(), "keep me");
    }
    TTempBufStream a(1024, 0, 0);
    TTempBufStream b(1024, 0, 0);
    ASSERT_EQ(a.Status, stOk);
    ASSERT_EQ(b.Status, stOk);
    EXPECT_NE(a.FileName, b.FileName);
    for (const auto& f : taken) {
        EXPECT_NE(a.FileName, f);
        EXPECT_NE(b.FileName, f);
        EXPECT_EQ(TScratchDir::Contents(f), "keep me") << f;
    }
}

TEST_F(SwapTest, AStreamThatFindsNoFreeNameDeletesNothing) {
    const Longint start = Hundredths_Of_Day();
    for (Longint n = start; n < start + 1100; ++n)
        TScratchDir::Put_File(Dir.File(Unique_Name_Of(n % 8640000) + ".TMP"), "keep me");
    std::string name;
    {
        TTempBufStream t(1024, 0, 0);
        EXPECT_EQ(t.Status, stInitError);
        EXPECT_EQ(t.ErrorInfo, 100 + EEXIST);
        name = t.FileName;
    }
    EXPECT_EQ(TScratchDir::Contents(name), "keep me");
    EXPECT_EQ(Files(), 1100);
}

TEST_F(SwapTest, DisposalRemovesTheFileEvenAfterAnError) {
    std::string name;
    {
        TTempBufStream t(1024, 0, 0);
        ASSERT_EQ(t.Status, stOk);
        name = t.FileName;
        t.WriteLongint(1);
        Byte b[8];
        t.Read(b, sizeof(b)); // past the end
        EXPECT_EQ(t.Status, stReadError);
        EXPECT_TRUE(fs::exists(name));
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST_F(SwapTest, StreamNamesFollowTheExactType) {
    class TOtherBufStream : public TBufStream {
    public:
        using TBufStream::TBufStream;
    };
    TMemoryStream m(0, 0);
    TEmsStream e(1, 1);
    TDosStream d(Dir.File("d"), stCreate);
    TBufStream b(Dir.File("b"), stCreate, 16);
    TOtherBufStream o(Dir.File("o"), stCreate, 16);
    TTempBufStream t(1024, 0, 0);
    EXPECT_EQ(Get_Stream_Name(nullptr), "nil");
    EXPECT_EQ(Get_Stream_Name(&m), "MEMORY");
    EXPECT_EQ(Get_Stream_Name(&e), "EMS");
    EXPECT_EQ(Get_Stream_Name(&d), "TDOSStream");
    EXPECT_EQ(Get_Stream_Name(&b), "TBufStream");
    EXPECT_EQ(Get_Stream_Name(&o), "Unknown (or uninitialized) stream");
    EXPECT_EQ(Get_Stream_Name(&t), "TTempBufStream: " + t.FileName);
}

TEST_F(SwapTest, DiskFreeSpaceOfTheTemporaryDirectory) {
    Longint here = disk_MemAvail();
    EXPECT_GT(here, 0);
    EXPECT_LE(here, MAX_LONGINT);
    // A directory still to be made counts the space where it would be made.
    Set_Temp_Dir(Dir.File("later/deeper"));
    EXPECT_GT(disk_MemAvail(), 0);
}

} // namespace
