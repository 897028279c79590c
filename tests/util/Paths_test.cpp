#include "util/Paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Paths, Match) {
    struct {
        const char* A;
        const char* B;
        bool Matches;
    } cases[] = {
        {"ABC", "A*", true},
        {"AB", "AB?", false}, // "?" needs a character
        {"AB", "AB*", true},
        {" abc", "ABC ", true},
        {"ABC", "ABC", true},
        {"ABC", "ABD", false},
        {"ABC", "AB", false},
        {"A?C", "ABC", true},
        {"A?C", "A?D", false},
        {"A*X", "ABCD", true}, // nothing after "*" is looked at
        {"*", "", true},
        {"", "", true},
        {"", "A", false},
        {"?", "", false},
        {"file0001", "FILE0001", true},
        {"\x84\x94\x81", "\x8E\x99\x9A", true}, // umlauts fold too
        {"\x82", "E", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.A + "\" and \"" + c.B + "\"");
        EXPECT_EQ(Match(c.A, c.B), c.Matches);
        EXPECT_EQ(Match(c.B, c.A), c.Matches);
    }
}

TEST(Paths, MatchMask) {
    struct {
        const char* Mask;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"FILE*.CHK", "FILE0001.CHK", true},
        {"FILE*.CHK", "FILE0001.CHX", false},
        {"DIR0????.*", "DIR00001.TXT", true},
        {"DIR0????.*", "DIR0001.TXT", false},
        {"*._DD", "ANYTHING._DD", true},
        {"*._DD", "ANYTHING.DD", false},
        {"PCT*.FIX", "PCT00012.FIX", true},
        {"*.*", "README", true},
        {"*.*", "A.TXT", true},
        {"*", "README", true},
        {"*", "A.TXT", false}, // the empty mask extension needs an empty one
        {"file*.chk", "FILE0001.CHK", true},
        {"/some/dir/*.TXT", "A.TXT", true},
        {"*.TXT", "/other/A.TXT", true},
        {"ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", true}, // name parts cut to 8
        {"*.JPE", "X.JPEG", true},                // extensions cut to 3
        {"*.C", "A.B.C", true},                   // the last dot starts the extension
        {"A", "A.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Mask) + " against " + c.Name);
        EXPECT_EQ(Match_Mask(c.Mask, c.Name), c.Matches);
    }
}

TEST(Paths, StrippedAndDrive) {
    struct {
        const char* Path;
        const char* Parent;
    } cases[] = {
        {"", ""},       {"/", ""},       {"/a", "/"},          {"/a/", "/"},
        {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/A/B/c.d", "/A/B"}, {"a/b", "a"},
        {"abc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(Stripped(c.Path), c.Parent);
    }
    EXPECT_TRUE(DriveValid('/'));
    EXPECT_FALSE(DriveValid('C'));
    EXPECT_FALSE(DriveValid('c'));
    EXPECT_FALSE(DriveValid('\0'));
}

// Each test runs in a fresh temporary directory that is also the current
// directory, and leaves both as they were.
class PathsOnDisk : public testing::Test {
protected:
    void SetUp() override {
        char* saved = getcwd(nullptr, 0);
        ASSERT_NE(saved, nullptr);
        SavedCwd = saved;
        std::free(saved);
        std::string pattern = testing::TempDir() + "vm_paths_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The physical name, so that it compares with what getcwd reports.
        Dir = std::filesystem::canonical(pattern).string();
        ASSERT_EQ(chdir(Dir.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(SavedCwd.c_str()), 0);
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    void Make_File(const std::string& Name) { std::ofstream(Name) << "x"; }
    std::size_t Entries(const std::string& Path) {
        std::size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Path))
            ++n;
        return n;
    }

    std::string SavedCwd;
    std::string Dir;
};

TEST_F(PathsOnDisk, ExpandIsLexicalAndAbsolute) {
    struct {
        std::string Path;
        std::string Expanded;
    } cases[] = {
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b"},
        {"//a///b//", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"/Mixed/CASE.Txt", "/Mixed/CASE.Txt"},
        {"", Dir},
        {".", Dir},
        {"./", Dir},
        {"sub", Dir + "/sub"},
        {"sub/./x/../y/", Dir + "/sub/y"},
        {"..", std::filesystem::path(Dir).parent_path().string()},
        {"missing/" + std::string(100, 'n'), Dir + "/missing/" + std::string(100, 'n')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.Path + "\"");
        EXPECT_EQ(FExpand(c.Path), c.Expanded);
    }
}

TEST_F(PathsOnDisk, FileExists) {
    Make_File("plain.txt");
    ASSERT_EQ(mkdir("dir", 0777), 0);
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    EXPECT_TRUE(FileExists("plain.txt"));
    EXPECT_TRUE(FileExists(Dir + "/plain.txt"));
    EXPECT_TRUE(FileExists("fifo")); // opens without waiting for a writer
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists("missing.txt"));
    EXPECT_FALSE(FileExists("PLAIN.TXT")); // names are case-sensitive
    EXPECT_FALSE(FileExists("dir"));
    EXPECT_FALSE(FileExists("plain.txt/x"));
    if (geteuid() != 0) { // root reads anything
        ASSERT_EQ(chmod("plain.txt", 0), 0);
        EXPECT_FALSE(FileExists("plain.txt"));
    }
}

TEST_F(PathsOnDisk, PathValidWantsADirectory) {
    Make_File("plain.txt");
    ASSERT_EQ(mkdir("dir", 0777), 0);
    ASSERT_EQ(symlink("dir", "link"), 0);
    // Longer than 79 characters, so that a cut would name another directory.
    std::string deep = Dir + "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);
    deep += "/" + std::string(60, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0777), 0);

    struct {
        std::string Path;
        bool Valid;
    } cases[] = {
        {"dir", true},        {"dir/", true},     {Dir + "/dir", true}, {"link", true},
        {".", true},          {"", true},         {"/", true},          {"dir/../dir", true},
        {"plain.txt", false}, {"missing", false}, {"DIR", false},       {deep, true},
        {deep + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.Path + "\"");
        EXPECT_EQ(PathValid(c.Path), c.Valid);
        EXPECT_EQ(DirExists(c.Path), c.Valid);
    }
}

TEST_F(PathsOnDisk, ForcePathMakesEveryMissingDirectory) {
    EXPECT_TRUE(Force_Path("a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(Dir + "/a/b/c"));

    EXPECT_TRUE(Force_Path(Dir + "/x/y/"));
    EXPECT_TRUE(std::filesystem::is_directory(Dir + "/x/y"));

    std::string deep = Dir + "/" + std::string(70, 'p') + "/" + std::string(70, 'q');
    EXPECT_TRUE(Force_Path(deep));
    EXPECT_TRUE(std::filesystem::is_directory(deep));

    mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("a/b", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
}

TEST_F(PathsOnDisk, ForcePathOfAnExistingDirectoryChangesNothing) {
    ASSERT_EQ(mkdir("dir", 0777), 0);
    std::size_t before = Entries(Dir);
    EXPECT_TRUE(Force_Path("dir"));
    EXPECT_TRUE(Force_Path(Dir));
    EXPECT_TRUE(Force_Path("/"));
    EXPECT_EQ(Entries(Dir), before);
    EXPECT_EQ(Entries("dir"), 0u);
}

TEST_F(PathsOnDisk, ForcePathFails) {
    Make_File("plain");
    EXPECT_FALSE(Force_Path(""));
    EXPECT_FALSE(Force_Path("plain"));
    EXPECT_FALSE(Force_Path("plain/sub"));
    EXPECT_FALSE(Force_Path("plain/sub/deeper"));
    EXPECT_FALSE(std::filesystem::exists(Dir + "/plain/sub"));
    if (geteuid() != 0) {
        ASSERT_EQ(mkdir("locked", 0555), 0);
        EXPECT_FALSE(Force_Path("locked/sub"));
    }
}

} // namespace
