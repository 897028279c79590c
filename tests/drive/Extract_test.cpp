// Copying files out of the new file system: one file along its chain, the
// group walk with masks and sub-directories, names from a damaged disk, the
// disk being recovered as a target, write errors and the file lists.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "support/DiskImages.h"
#include "support/NfsVolume.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "util/Heap.h"
#include "util/Paths.h"

namespace fs = std::filesystem;

namespace {

struct ExtractTest : testing::Test {
    TTestHost Host;
    TScratchDir Dir;
    void SetUp() override { WalkControl.Reset(); }

    // Every file and directory below Root, as paths relative to it
    // (directories end in "/", symbolic links in "@").
    static std::set<std::string> Tree(const std::string& Root) {
        std::set<std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(Root)) {
            std::string rel = e.path().lexically_relative(Root).string();
            s.insert(e.is_symlink() ? rel + "@" : e.is_directory() ? rel + "/" : rel);
        }
        return s;
    }
    bool Logged_Prefix(const std::string& Prefix) const {
        for (const auto& l : Host.Lines)
            if (l.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
};

// The outcomes the last copy kept one by one: every one but a file or
// directory written whole where its entry names it.
std::vector<RCopied> Puts(const TDriveHandler& D) {
    std::vector<RCopied> all;
    for (const auto& [key, outcomes] : D.Copied.All_Puts())
        for (const auto& [n, o] : outcomes)
            all.push_back(o);
    return all;
}

int Failed(const TDriveHandler& D) {
    int n = 0;
    for (const RCopied& o : Puts(D))
        n += o.State == ECopied::Failed;
    return n;
}

time_t Local(int y, int mo, int d, int h, int mi, int s) {
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return mktime(&t);
}

TEST_F(ExtractTest, CopyFileFollowsTheChainCutToTheLength) {
    struct RCase {
        const char* Name;
        Longint Length;
        std::vector<Longint> Chain; // written into the new FAT
        std::size_t Used;           // clusters of the chain the file holds
        const char* Warning;        // start of a warning line, or ""
    } cases[] = {
        {"LONGER  DOC", 5000, {10, 12, 11, 20}, 3, ""}, // 2048 + 2048 + 904
        {"EXACT   BIN", 4096, {30, 31}, 2, ""},
        {"ONE     DAT", 1, {40}, 1, ""},
        {"SHORT   DOC", 5000, {50}, 1, "***WARNING: the chain of "}, // the chain ran out
        {"NOCHAIN TXT", 3000, {}, 0, "***WARNING: no chain for "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNfsVolume v;
        const Longint start = c.Chain.empty() ? 60 : c.Chain[0];
        TVerzEintrag e(Make_File(c.Name, start, c.Length).data());
        v.Raw_File(e, 0, c.Chain);
        const std::string target = Dir.File(std::string("out/") + c.Name);
        Host.Lines.clear();
        EXPECT_TRUE(v.D->Copy_File(&e, target));
        EXPECT_TRUE(Host.Logged("Copying " + target + "..."));
        std::vector<Longint> used(c.Chain.begin(), c.Chain.begin() + static_cast<long>(c.Used));
        EXPECT_EQ(TScratchDir::Contents(target),
                  TNfsVolume::Expected(used, static_cast<std::size_t>(c.Length)));
        EXPECT_TRUE(Logged_Prefix(c.Warning[0] != 0 ? c.Warning : "Copying "));
        EXPECT_TRUE(c.Warning[0] != 0 || !Logged_Prefix("***WARNING"));
        // A chain that ends first leaves an incomplete file, known before
        // the copy too.
        const std::int64_t held = std::min<std::int64_t>(c.Length, 2048 * std::int64_t(c.Used));
        EXPECT_EQ(v.D->Recoverable_Bytes(e), held);
        ASSERT_EQ(Puts(*v.D).size(), 1u); // Copy_File keeps its one outcome
        const RCopied outcome = Puts(*v.D).at(0);
        EXPECT_EQ(outcome.State, c.Warning[0] != 0 ? ECopied::Incomplete : ECopied::Written);
        EXPECT_EQ(outcome.Bytes, held);
        EXPECT_EQ(outcome.Path, target);
        struct stat st;
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, Local(1998, 3, 5, 14, 22, 10)); // the entry's stamp, local time
    }
}

// Decided change: a target directory that cannot be made is reported, with
// the system's reason.
TEST_F(ExtractTest, ATargetDirectoryThatCannotBeMadeIsLogged) {
    TNfsVolume v;
    TVerzEintrag e(Make_File("A       TXT", 10, 100).data());
    v.Raw_File(e, 0, {10});
    TScratchDir::Put_File(Dir.File("blocker"), "a file where a directory should be");
    const std::string target = Dir.File("blocker/sub/A.TXT");
    EXPECT_FALSE(v.D->Copy_File(&e, target));
    EXPECT_TRUE(Host.Logged("***ERROR: can't create directory " + Dir.File("blocker/sub") +
                            ": Not a directory"));
    EXPECT_FALSE(Logged_Prefix("Copying "));
}

// The tree of the whole file test: ROOT with files, an empty file, and the
// directories DOCS (with OLD inside) and LOGS.
void Build_Tree(TNfsVolume& v) {
    v.Root();
    v.File(Make_File("AUTOEXECBAT", 10, 37), 0, {10});
    v.File(Make_File("EMPTY   TXT", 0, 0), 0);
    v.File(Make_File("PIC     RAW", 11, 3000), 0, {11, 13});
    v.File(Make_File("DOCS       ", 20, 0, faDirectory), 0);
    v.File(Make_File("LOGS       ", 25, 0, faDirectory), 0);
    v.File(Make_File("REPORT  DOC", 30, 5000), 20, {30, 31, 33});
    v.File(Make_File("NOTE    TXT", 35, 100), 20, {35});
    v.File(Make_File("OLD        ", 40, 0, faDirectory), 20);
    v.File(Make_File("DEEP    DOC", 41, 10), 40, {41});
    v.File(Make_File("RUN     LOG", 26, 2100), 25, {26, 27});
    v.Sorted();
}

TEST_F(ExtractTest, RetrieveCopiesGroupsWithMaskAndSubdirectories) {
    struct RCase {
        const char* Mask;
        bool Subs;
        std::set<std::string> Tree;
    } cases[] = {
        {"*.*",
         true,
         {"ROOT/", "ROOT/AUTOEXEC.BAT", "ROOT/EMPTY.TXT", "ROOT/PIC.RAW", "ROOT/DOCS/",
          "ROOT/DOCS/REPORT.DOC", "ROOT/DOCS/NOTE.TXT", "ROOT/DOCS/OLD/", "ROOT/DOCS/OLD/DEEP.DOC",
          "ROOT/LOGS/", "ROOT/LOGS/RUN.LOG"}},
        {"*.*", false, {"ROOT/", "ROOT/AUTOEXEC.BAT", "ROOT/EMPTY.TXT", "ROOT/PIC.RAW"}},
        // Directories are followed and made whatever the mask, one without
        // a copied file too; the mask keeps the empty file out as any other.
        {"*.DOC",
         true,
         {"ROOT/", "ROOT/DOCS/", "ROOT/DOCS/REPORT.DOC", "ROOT/DOCS/OLD/", "ROOT/DOCS/OLD/DEEP.DOC",
          "ROOT/LOGS/"}},
        {"EMPTY.*",
         true,
         {"ROOT/", "ROOT/EMPTY.TXT", "ROOT/DOCS/", "ROOT/DOCS/OLD/", "ROOT/LOGS/"}},
    };
    const std::map<std::string, std::pair<std::vector<Longint>, std::size_t>> contents = {
        {"ROOT/AUTOEXEC.BAT", {{10}, 37}},
        {"ROOT/EMPTY.TXT", {{}, 0}}, // no cluster, nothing read
        {"ROOT/PIC.RAW", {{11, 13}, 3000}},
        {"ROOT/DOCS/REPORT.DOC", {{30, 31, 33}, 5000}},
        {"ROOT/DOCS/NOTE.TXT", {{35}, 100}},
        {"ROOT/DOCS/OLD/DEEP.DOC", {{41}, 10}},
        {"ROOT/LOGS/RUN.LOG", {{26, 27}, 2100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Mask) + (c.Subs ? " with" : " without") + " sub-directories");
        TNfsVolume v;
        Build_Tree(v);
        TScratchDir dest;
        Host.Lines.clear();
        // As the copy of the root node does: the node's directory first.
        ASSERT_TRUE(Force_Path(dest.File("ROOT")));
        WalkControl.Reset();
        v.D->Retrieve_from_FET(0, dest.File("ROOT/"), c.Subs, c.Mask);
        EXPECT_EQ(Tree(dest.Path), c.Tree);
        for (const auto& f : c.Tree) {
            if (f.back() == '/')
                continue;
            EXPECT_EQ(TScratchDir::Contents(dest.File(f)),
                      TNfsVolume::Expected(contents.at(f).first, contents.at(f).second))
                << f;
        }
        // The empty file is logged as any copied file.
        EXPECT_EQ(Host.Logged("Copying " + dest.File("ROOT/EMPTY.TXT") + "..."),
                  c.Tree.count("ROOT/EMPTY.TXT") != 0);
        EXPECT_FALSE(Logged_Prefix("***IGNORING "));
        EXPECT_TRUE(Host.Logged("Recovering group 0  " + dest.File("ROOT/")));
        EXPECT_EQ(WalkControl.RecDepth, 0);
    }
}

// A copy of the full screen counts what it copies against what it was given:
// the title of its window gets the figures, the end a summary; a cancel
// leaves the rest counted as skipped.
TEST_F(ExtractTest, TheCopyCountsFilesAndBytesAgainstTheTotal) {
    TNfsVolume v;
    Build_Tree(v);
    TScratchDir dest;
    ASSERT_TRUE(Force_Path(dest.File("ROOT")));
    TDir root("ROOT", 0);
    v.D->Begin_Copy_Progress({&root}, true, "*.*");
    // Seven files, 37 + 0 + 3000 + 5000 + 100 + 10 + 2100 bytes.
    EXPECT_EQ(v.D->CopyProgress.Files, 7);
    EXPECT_EQ(v.D->CopyProgress.Bytes, 10247);
    EXPECT_EQ(v.D->Copy_Progress_Text(), "0 of 7 files, 0.0 of 0.0 MB");
    WalkControl.Reset();
    v.D->Retrieve_from_FET(0, dest.File("ROOT/"), true, "*.*");
    EXPECT_EQ(v.D->Copy_Progress_Text().substr(0, 13), "7 of 7 files,");
    EXPECT_EQ(v.D->End_Copy_Progress(), "Copied 7 files (10247 bytes), 0 not written, 0 skipped");
    int titles = 0;
    for (const auto& b : Host.Broadcasts)
        titles += b.Command == cmActionWindowNewTitle;
    EXPECT_GE(titles, 1);

    // Only the files the mask takes count; a cancel skips the rest.
    v.D->Begin_Copy_Progress({&root}, true, "*.DOC");
    EXPECT_EQ(v.D->CopyProgress.Files, 2);
    Host.CancelAfter = 0;
    TScratchDir again;
    ASSERT_TRUE(Force_Path(again.File("ROOT")));
    WalkControl.Reset();
    v.D->Retrieve_from_FET(0, again.File("ROOT/"), true, "*.DOC");
    EXPECT_EQ(v.D->End_Copy_Progress(), "Copied 0 files (0 bytes), 0 not written, 2 skipped");
}

// Every directory the walk enters comes back, an empty one too, with the
// date and time of its entry, set once its contents are written: the root
// takes the synthetic root entry's, a lost group's dummy directory the
// dummy's. An empty file comes back empty with its own entry's.
TEST_F(ExtractTest, DirectoriesAndEmptyFilesComeBackWithTheirEntrysDate) {
    TNfsVolume v;
    v.Root(); // 01.01.2024 12:00:00
    const auto dir = [](const char* Name, Longint Start, int Year) {
        return Make_Entry(Name, "   ", faDirectory, Pack_Time(9, 30, 4), Pack_Date(Year, 2, 3),
                          Start, 0);
    };
    v.File(dir("DOCS    ", 20, 2001), 0);
    v.File(dir("OLD     ", 40, 2002), 20);
    v.File(dir("VOID    ", 45, 2003), 0);
    const REntryBytes nothing = Make_Entry("NOTHING ", "TXT", faArchive, Pack_Time(8, 15, 20),
                                           Pack_Date(2010, 10, 9), 0, 0);
    v.File(nothing, 20);
    v.File(Make_File("DEEP    DOC", 41, 10), 40, {41});
    v.File(Make_File("LOST    DAT", 50, 100), 77, {50}); // its directory's entry is gone
    v.Sorted();
    v.D->Nfs->FET->Make_Dummies();
    const std::unique_ptr<TVerzEintrag> dummy = v.D->Nfs->FET->Get_ID(77);
    ASSERT_NE(dummy, nullptr);
    ASSERT_EQ(dummy->GetFullName(), "0000004D");
    const auto when = [](const TVerzEintrag& e) {
        const std::string d = e.GetDate(), t = e.GetTime();
        return Local(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)),
                     std::stoi(d.substr(6, 2)), std::stoi(t.substr(0, 2)),
                     std::stoi(t.substr(3, 2)), std::stoi(t.substr(6, 2)));
    };

    const std::string dest = Dir.File("dest");
    v.D->Retrieve_from_FET(0, dest + "/ROOT/", true, "*.*");
    EXPECT_EQ(Tree(dest),
              (std::set<std::string>{"ROOT/", "ROOT/DOCS/", "ROOT/DOCS/NOTHING.TXT",
                                     "ROOT/DOCS/OLD/", "ROOT/DOCS/OLD/DEEP.DOC", "ROOT/VOID/",
                                     "ROOT/0000004D/", "ROOT/0000004D/LOST.DAT"}));
    EXPECT_EQ(TScratchDir::Contents(dest + "/ROOT/DOCS/NOTHING.TXT"), "");
    EXPECT_TRUE(Host.Logged("Copying " + dest + "/ROOT/DOCS/NOTHING.TXT..."));
    struct RCase {
        const char* Path;
        time_t Stamp;
    } cases[] = {
        {"ROOT", Local(2024, 1, 1, 12, 0, 0)},
        {"ROOT/DOCS", Local(2001, 2, 3, 9, 30, 4)}, // a file and a directory made in it
        {"ROOT/DOCS/OLD", Local(2002, 2, 3, 9, 30, 4)},
        {"ROOT/VOID", Local(2003, 2, 3, 9, 30, 4)},
        {"ROOT/DOCS/NOTHING.TXT", Local(2010, 10, 9, 8, 15, 20)},
        {"ROOT/0000004D", when(*dummy)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        struct stat st;
        ASSERT_EQ(lstat((dest + "/" + c.Path).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, c.Stamp);
        EXPECT_EQ(st.st_mtim.tv_nsec, 0); // a time stamped, not one a write left
    }
}

// The volume label names the volume: the walk and a copy of it alone make
// nothing, and say so.
TEST_F(ExtractTest, TheVolumeLabelIsNeverMadeAFile) {
    TNfsVolume v;
    v.Root();
    TVerzEintrag label(Make_Entry("MY DISK ", "   ", faVolumeID | faArchive, Pack_Time(14, 22, 10),
                                  Pack_Date(1998, 3, 5), 0, 0)
                           .data());
    v.Raw_File(label, 0, {});
    v.File(Make_File("EMPTY   TXT", 0, 0), 0);
    v.Sorted();
    const std::string dest = Dir.File("dest");
    v.D->Retrieve_from_FET(0, dest + "/ROOT/", true, "*.*");
    EXPECT_EQ(Tree(dest), (std::set<std::string>{"ROOT/", "ROOT/EMPTY.TXT"}));
    EXPECT_TRUE(Logged_Prefix("***IGNORING MY DISK "));
    Host.Lines.clear();
    EXPECT_TRUE(v.D->Copy_File(&label, Dir.File("MY DISK")));
    EXPECT_FALSE(fs::exists(Dir.File("MY DISK")));
    EXPECT_TRUE(Logged_Prefix("***IGNORING MY DISK "));
    EXPECT_FALSE(Logged_Prefix("Copying "));
    EXPECT_TRUE(Puts(*v.D).empty());
}

// A directory that cannot be made, or would lie on the disk being
// recovered, is logged even with nothing to copy into it, and the disk
// keeps its bytes and its time.
TEST_F(ExtractTest, AnEmptyDirectoryThatCannotBeMadeIsLogged) {
    const std::string image = Dir.File("disk.img");
    TScratchDir::Put_File(
        image, std::string(static_cast<std::size_t>(TNfsVolume::SECTORS) * SECTOR_SIZE, 'x'));
    TScratchDir::Put_File(Dir.File("blocker"), "a file where a directory should be");
    ASSERT_EQ(symlink(image.c_str(), Dir.File("link").c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(image.c_str(), &before), 0);
    Clear_Disk_Sources();
    const Integer drive = Add_Disk_Source(image);
    int err = 0;
    TNfsVolume v(Open_Sector_Reader(image, err), drive);
    v.Root();
    v.File(Make_File("VOID       ", 45, 0, faDirectory), 0);
    v.Sorted();
    const struct {
        std::string To, Line;
    } cases[] = {
        {Dir.File("blocker/VOID/"),
         "***ERROR: can't create directory " + Dir.File("blocker/VOID") + ": Not a directory"},
        {image + "/", "***ERROR: " + image + " lies on the disk being recovered, not written"},
        {Dir.File("link/"),
         "***ERROR: " + Dir.File("link") + " lies on the disk being recovered, not written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.To);
        Host.Lines.clear();
        WalkControl.Reset();
        v.D->Retrieve_from_FET(45, c.To, true, "*.*");
        EXPECT_TRUE(Host.Logged(c.Line));
        struct stat after;
        ASSERT_EQ(stat(image.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    EXPECT_EQ(TScratchDir::Contents(image).find_first_not_of('x'), std::string::npos);
    Clear_Disk_Sources();
}

TEST_F(ExtractTest, NamesFromADamagedDiskStayInsideTheDestination) {
    struct RCase {
        std::string Dos;
        const char* Host;
        bool Warned;
    } names[] = {
        {"..", "_..", true},
        {".", "_.", true},
        {"", "_", true},
        {"...", "_...", true},
        {"A/B", "A_B", true},
        {std::string("X\0Y", 3), "X_Y", true},
        {"CAF\x90.TXT", "CAFÉ.TXT", false},
        {"A.B", "A.B", false},
        {"~1", "~1", false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.Host);
        Host.Lines.clear();
        EXPECT_EQ(TDriveHandler::Target_Name(n.Dos), n.Host);
        EXPECT_EQ(Logged_Prefix("***WARNING: unsafe name "), n.Warned);
    }

    // Entries such names come from: a file "..", a directory "." with a
    // file inside, and a name with "/" (a damaged recovery file can hold it).
    TNfsVolume v;
    v.Root();
    TVerzEintrag up("..", "", faArchive, "10:00:00", "20200101", 10, 100, 0);
    v.Raw_File(up, 0, {10});
    TVerzEintrag upDir(".", "", faDirectory, "10:00:00", "20200101", 20, 0, 0);
    v.Raw_File(upDir, 0, {20});
    TVerzEintrag evil("EVIL", "TXT", faArchive, "10:00:00", "20200101", 21, 50, 0);
    v.Raw_File(evil, 20, {21});
    TVerzEintrag slash("..", "", faArchive, "10:00:00", "20200101", 30, 60, 0);
    slash.SetName("../X");
    v.Raw_File(slash, 0, {30});
    v.Sorted();
    const std::string dest = Dir.File("dest");
    ASSERT_TRUE(Force_Path(dest + "/ROOT"));
    v.D->Retrieve_from_FET(0, dest + "/ROOT/", true, "*.*");
    EXPECT_EQ(Tree(Dir.Path),
              (std::set<std::string>{"dest/", "dest/ROOT/", "dest/ROOT/_..", "dest/ROOT/_./",
                                     "dest/ROOT/_./EVIL.TXT", "dest/ROOT/.._X"}));
}

TEST_F(ExtractTest, TheDiskBeingRecoveredIsNeverWritten) {
    // An image file as the disk, registered as a disk source like the
    // program's arguments are.
    const std::string image = Dir.File("disk.img");
    std::string bytes(static_cast<std::size_t>(TNfsVolume::SECTORS) * SECTOR_SIZE, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 23);
    TScratchDir::Put_File(image, bytes);
    const std::string before = Sha256_Hex(TScratchDir::Contents(image));
    Clear_Disk_Sources();
    const Integer drive = Add_Disk_Source(image);
    int err = 0;
    TNfsVolume v(Open_Sector_Reader(image, err), drive);
    TVerzEintrag e(Make_File("A       TXT", 10, 5000).data());
    v.Raw_File(e, 0, {10, 11, 12});
    ASSERT_EQ(symlink(image.c_str(), Dir.File("link").c_str()), 0);
    ASSERT_EQ(link(image.c_str(), Dir.File("hardlink").c_str()), 0);
    for (const char* target : {"disk.img", "link", "hardlink"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(v.D->Copy_File(&e, Dir.File(target)));
        EXPECT_EQ(Sha256_Hex(TScratchDir::Contents(image)), before);
    }
    EXPECT_TRUE(
        Host.Logged("***ERROR: " + image + " lies on the disk being recovered, not written"));
    // Elsewhere the same file is written from the image's clusters.
    EXPECT_TRUE(v.D->Copy_File(&e, Dir.File("A.TXT")));
    EXPECT_EQ(TScratchDir::Contents(Dir.File("A.TXT")), bytes.substr((100 + 4 * 10) * 512, 5000));
    Clear_Disk_Sources();
}

// A file size limit makes writes beyond 3000 bytes fail (EFBIG), as a full
// destination would; restored when it goes.
struct RFileSizeLimit {
    struct rlimit Old;
    void (*OldHandler)(int);
    explicit RFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Old);
        struct rlimit small = Old;
        small.rlim_cur = Bytes;
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~RFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }
};

// What the console form of the questions said, and the answers it read.
struct RConsole {
    std::string Answers;
    FILE* In = nullptr;
    char* Said = nullptr;
    std::size_t SaidSize = 0;
    FILE* Out = nullptr;
    RConsole(TDriveHandler& D, const std::string& A) : Answers(A) {
        In = fmemopen(Answers.data(), Answers.size() + 1, "r");
        Out = open_memstream(&Said, &SaidSize);
        D.ConsoleIn = In;
        D.ConsoleOut = Out;
    }
    // Everything written on ConsoleOut; closes both.
    std::string Text() {
        std::fclose(In);
        std::fclose(Out);
        std::string s = Said;
        std::free(Said);
        return s;
    }
};

int Count(const std::string& Text, const std::string& What) {
    int n = 0;
    for (std::size_t at = 0; (at = Text.find(What, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// Decided change: a write that fails is asked about once per file, with the
// system's reason, and the part written goes; the run goes on to the next
// file unless the answer is Yes (cancel). Before, the question came once per
// piece and the part stayed, passing for the file.
TEST_F(ExtractTest, AFailedWriteIsAskedAboutOnceAndThePartGoes) {
    {
        TNfsVolume v;
        TVerzEintrag e(Make_File("BIG     DAT", 10, 5000).data());
        // Clusters 10 and 11 are read and written as one piece, 13 as another.
        v.Raw_File(e, 0, {10, 11, 13});
        RConsole console(*v.D, "n\n");
        const std::string target = Dir.File("BIG.DAT");
        bool result = true;
        {
            RFileSizeLimit limit(3000);
            result = v.D->Copy_File(&e, target);
        }
        const std::string said = console.Text();
        EXPECT_FALSE(result);
        EXPECT_EQ(Count(said, "Cancel?"), 1) << said;
        EXPECT_EQ(Count(said, "Error writing to " + target +
                                  ": File too large; the partial file "
                                  "is removed. Cancel?"),
                  1)
            << said;
        EXPECT_FALSE(fs::exists(target));
        ASSERT_EQ(Puts(*v.D).size(), 1u);
        EXPECT_EQ(Puts(*v.D).at(0).State, ECopied::Failed);
    }
    // In a walk: two files too large for the limit and a small one. No goes
    // on (one question for each large file), Yes stops at the first.
    struct RCase {
        const char* Answers;
        int Questions;
    } cases[] = {{"n\nn\n", 2}, {"y\n", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answers);
        TNfsVolume v;
        v.Root();
        v.File(Make_File("BIG1    DAT", 10, 5000), 0, {10, 11, 13});
        v.File(Make_File("BIG2    DAT", 20, 5000), 0, {20, 21, 23});
        v.File(Make_File("SMALL   TXT", 30, 100), 0, {30});
        v.Sorted();
        RConsole console(*v.D, c.Answers);
        TScratchDir dest;
        {
            RFileSizeLimit limit(3000);
            WalkControl.Reset();
            v.D->Retrieve_from_FET(0, dest.File("ROOT/"), true, "*.*");
        }
        const std::string said = console.Text();
        EXPECT_EQ(Count(said, "Cancel?"), c.Questions) << said;
        EXPECT_FALSE(fs::exists(dest.File("ROOT/BIG1.DAT")));
        EXPECT_FALSE(fs::exists(dest.File("ROOT/BIG2.DAT")));
        EXPECT_EQ(v.D->CopyStopped, c.Questions == 1);
        if (c.Questions == 2) {
            EXPECT_EQ(TScratchDir::Contents(dest.File("ROOT/SMALL.TXT")),
                      TNfsVolume::Expected({30}, 100));
        }
    }
}

// A cancel while a file is copied stops within one piece: the part written
// goes, the file counts as not written, and the walk copies nothing more.
TEST_F(ExtractTest, ACancelDuringAFileStopsAndThePartGoes) {
    // Four runs of one cluster: four pieces, the application asked before
    // each; the walk's entry into the group asks once too.
    TNfsVolume v;
    v.Root();
    v.File(Make_File("BIG1    DAT", 10, 4 * 2048), 0, {10, 12, 14, 16});
    v.File(Make_File("BIG2    DAT", 20, 4 * 2048), 0, {20, 22, 24, 26});
    v.Sorted();
    Host.CancelAfter = 2;
    const std::string dest = Dir.File("dest");
    v.D->Retrieve_from_FET(0, dest + "/ROOT/", true, "*.*");
    EXPECT_EQ(Tree(dest), (std::set<std::string>{"ROOT/"}));
    EXPECT_TRUE(v.D->CopyStopped);
    int canceled = 0, copying = 0;
    for (const auto& l : Host.Lines) {
        canceled += l.starts_with("***Copy of " + dest + "/ROOT/BIG") &&
                    l.ends_with(".DAT canceled: the partial file is removed");
        copying += l.starts_with("Copying ");
    }
    EXPECT_EQ(canceled, 1);
    EXPECT_EQ(copying, 1); // the other file is never begun
    EXPECT_EQ(Failed(*v.D), 2); // the one cancelled and the one never begun
}

// Symbolic links planted below the destination are never followed: a link
// where a directory or a file would be made is refused and logged, its
// target stays as it was, and nothing is written below it. The destination
// the user named may itself be a link.
TEST_F(ExtractTest, LinksPlantedBelowTheDestinationAreRefused) {
    TScratchDir outside;
    TScratchDir::Put_File(outside.File("PIC.RAW"), "mine");
    ASSERT_EQ(mkdir(outside.File("docs").c_str(), 0777), 0);
    struct RCase {
        const char* What;
        std::string Plant; // the link's path below the destination
        std::string Target;
        std::set<std::string> Tree; // below the destination afterwards
    } cases[] = {
        {"a directory",
         "ROOT/DOCS",
         outside.File("docs"),
         {"ROOT/", "ROOT/AUTOEXEC.BAT", "ROOT/EMPTY.TXT", "ROOT/PIC.RAW", "ROOT/DOCS@",
          "ROOT/LOGS/", "ROOT/LOGS/RUN.LOG"}},
        {"a file",
         "ROOT/PIC.RAW",
         outside.File("PIC.RAW"),
         {"ROOT/", "ROOT/AUTOEXEC.BAT", "ROOT/EMPTY.TXT", "ROOT/PIC.RAW@", "ROOT/DOCS/",
          "ROOT/DOCS/REPORT.DOC", "ROOT/DOCS/NOTE.TXT", "ROOT/DOCS/OLD/", "ROOT/DOCS/OLD/DEEP.DOC",
          "ROOT/LOGS/", "ROOT/LOGS/RUN.LOG"}},
        {"the top directory", "ROOT", outside.File("docs"), {"ROOT@"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TNfsVolume v;
        Build_Tree(v);
        TScratchDir real;
        if (c.Plant != "ROOT") {
            ASSERT_EQ(mkdir(real.File("ROOT").c_str(), 0777), 0);
        }
        ASSERT_EQ(symlink(c.Target.c_str(), real.File(c.Plant).c_str()), 0);
        // The user names the destination through a link of their own.
        const std::string named = Dir.File("named");
        ASSERT_EQ(symlink(real.Path.c_str(), named.c_str()), 0);
        Host.Lines.clear();
        char* said = nullptr;
        std::size_t saidSize = 0;
        FILE* out = open_memstream(&said, &saidSize);
        v.D->ConsoleOut = out;
        WalkControl.Reset();
        v.D->Retrieve_from_FET(0, named + "/ROOT/", true, "*.*");
        std::fclose(out);
        const std::string told = said;
        std::free(said);
        EXPECT_EQ(Tree(real.Path), c.Tree);
        EXPECT_EQ(Tree(outside.Path), (std::set<std::string>{"PIC.RAW", "docs/"}));
        EXPECT_EQ(TScratchDir::Contents(outside.File("PIC.RAW")), "mine");
        const std::string line = "***ERROR: " + named + "/" + c.Plant;
        EXPECT_NE(told.find(line), std::string::npos) << told;
        EXPECT_TRUE(std::any_of(Host.Lines.begin(), Host.Lines.end(), [&](const std::string& l) {
            return l.find(named + "/" + c.Plant) != std::string::npos &&
                   l.find("symbolic link, not followed") != std::string::npos;
        }));
        // Every file and directory that would have gone there is not
        // written.
        EXPECT_EQ(Failed(*v.D), c.Plant == "ROOT" ? 10 : c.Plant == "ROOT/DOCS" ? 5 : 1);
        ASSERT_EQ(unlink(named.c_str()), 0);
    }
}

// Two entries of one directory with the same name (a damaged table has
// them): the second never overwrites the first but gets the first free
// numbered name, a directory as a file. A run into the same destination
// again writes the same names: what an earlier run wrote is replaced, made
// anew, so another link to it keeps its bytes.
TEST_F(ExtractTest, NamesTakenByThisRunGetNumbersAndEarlierRunsAreReplaced) {
    TNfsVolume v;
    v.Root();
    v.File(Make_File("DUP     TXT", 10, 220), 0, {10});
    v.File(Make_File("DUP     TXT", 11, 120), 0, {11});
    v.File(Make_File("SAME       ", 12, 50), 0, {12});
    v.File(Make_File("SAME       ", 20, 0, faDirectory), 0);
    v.File(Make_File("INNER   TXT", 21, 30), 20, {21});
    v.Sorted();
    const std::string dest = Dir.File("dest");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Host.Lines.clear();
        WalkControl.Reset();
        v.D->Retrieve_from_FET(0, dest + "/ROOT/", true, "*.*");
        const std::set<std::string> tree = Tree(dest);
        // Which of two same names comes first is the table's order.
        const bool fileFirst = tree.count("ROOT/SAME~1/") != 0;
        EXPECT_EQ(tree, (std::set<std::string>{"ROOT/", "ROOT/DUP.TXT", "ROOT/DUP~1.TXT",
                                               fileFirst ? "ROOT/SAME" : "ROOT/SAME/",
                                               fileFirst ? "ROOT/SAME~1/" : "ROOT/SAME~1",
                                               fileFirst ? "ROOT/SAME~1/INNER.TXT"
                                                         : "ROOT/SAME/INNER.TXT"}));
        const std::set<std::string> dups = {TScratchDir::Contents(dest + "/ROOT/DUP.TXT"),
                                            TScratchDir::Contents(dest + "/ROOT/DUP~1.TXT")};
        EXPECT_EQ(dups, (std::set<std::string>{TNfsVolume::Expected({10}, 220),
                                               TNfsVolume::Expected({11}, 120)}));
        EXPECT_TRUE(std::any_of(Host.Lines.begin(), Host.Lines.end(), [&](const std::string& l) {
            return l == "***WARNING: " + dest +
                            "/ROOT/DUP.TXT was written by this copy already: "
                            "this file is " +
                            dest + "/ROOT/DUP~1.TXT";
        }));
        int numbered = 0;
        for (const RCopied& o : Puts(*v.D))
            numbered += o.Numbered;
        EXPECT_EQ(numbered, 2);
        if (run == 1) {
            ASSERT_EQ(link((dest + "/ROOT/DUP.TXT").c_str(), Dir.File("kept").c_str()), 0);
        }
    }
    const std::string kept = TScratchDir::Contents(Dir.File("kept"));
    EXPECT_TRUE(kept == TNfsVolume::Expected({10}, 220) || kept == TNfsVolume::Expected({11}, 120));
    struct stat st;
    ASSERT_EQ(stat(Dir.File("kept").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u); // the copy's name was made anew
}

TEST(ExtractNames, NumberedNamesStayShortNames) {
    const struct {
        const char* Name;
        int N;
        const char* Numbered;
    } cases[] = {
        {"DUP.TXT", 1, "DUP~1.TXT"},
        {"LONGNAME.TXT", 1, "LONGNA~1.TXT"},
        {"LONGNAME.TXT", 12, "LONGN~12.TXT"},
        {"NOEXT", 3, "NOEXT~3"},
        {"ABCDEFGH", 1, "ABCDEF~1"},
        {"CAFÉCAFÉ.TXT", 2, "CAFÉCA~2.TXT"}, // characters, not bytes
        {".HIDDEN", 1, ".HIDDE~1"},
        {"_..", 1, "_.~1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDriveHandler::Numbered_Name(c.Name, c.N), c.Numbered) << c.Name;
}

// A long-name copy keeps the long name whole in a numbered name; the 8.3
// names keep their form above.
TEST(ExtractNames, NumberedLongNamesKeepTheWholeName) {
    std::string zhe;
    for (int i = 0; i < 127; ++i)
        zhe += "Ж";
    const std::string zhe124 = zhe.substr(0, 124 * 2), zhe125 = zhe.substr(0, 125 * 2),
                      zhe126 = zhe.substr(0, 126 * 2);
    const struct {
        std::string Name;
        int N;
        std::string Numbered;
    } cases[] = {
        {"Report 2024.txt", 1, "Report 2024~1.txt"},
        {"LONGNAME.TXT", 1, "LONGNAME~1.TXT"},
        {"Holiday Trip", 12, "Holiday Trip~12"},
        {".bashrc", 1, ".bashrc~1"},
        {"archive.tar.gz", 2, "archive.tar~2.gz"},
        // 255 bytes at most: the name part gives way, a character at a time.
        {zhe125 + ".txt", 1, zhe124 + "~1.txt"},
        {zhe + "1", 3, zhe126 + "~3"},
    };
    for (const auto& c : cases) {
        const std::string n = TDriveHandler::Numbered_Name(c.Name, c.N, true);
        EXPECT_EQ(n, c.Numbered) << c.Name;
        EXPECT_LE(n.size(), 255u) << c.Name;
    }
}

// With long names every file and directory is written under its long name
// as the disk holds it, at once; one without a long name gets its 8.3 name
// in the case its entry asks for. A name the run wrote already gets a
// numbered name that keeps the long name whole, and a long name beyond the
// 255 bytes of a Linux name is cut at a character, its extension kept.
TEST_F(ExtractTest, LongNamesAreWrittenAtOnceAndNumberedWhole) {
    TNfsVolume v;
    v.Root();
    v.File(Make_File("REPORT~1TXT", 10, 100), 0, {10});
    v.File(Make_File("SAME~1  TXT", 11, 100), 0, {11});
    v.File(Make_File("SAME~2  TXT", 12, 100), 0, {12});
    v.File(Make_File("_____~1 TXT", 13, 100), 0, {13});
    v.File(Make_File("_____~2 TXT", 14, 100), 0, {14});
    v.File(Make_File("____       ", 20, 0, faDirectory), 0, {20});
    REntryBytes lower = Make_File("README  TXT", 21, 100);
    lower[12] = 0x18; // name and extension in lower case
    v.File(lower, 20, {21});
    v.Sorted();
    // 200 characters of two bytes each.
    std::u16string zhe(200, u'Ж');
    v.D->LongNames.Add(10, u"Report 2024.txt");
    v.D->LongNames.Add(11, u"Same name.txt");
    v.D->LongNames.Add(12, u"Same name.txt");
    v.D->LongNames.Add(13, zhe + u"1.txt");
    v.D->LongNames.Add(14, zhe + u"2.txt");
    v.D->LongNames.Add(20, u"Фото");
    std::string cut;
    for (int i = 0; i < 125; ++i)
        cut += "Ж";
    const std::string cutNumbered = cut.substr(0, cut.size() - 2) + "~1.txt";
    cut += ".txt";
    const std::string dest = Dir.File("dest");
    for (bool longNames : {false, true}) {
        SCOPED_TRACE(longNames);
        Host.Lines.clear();
        WalkControl.Reset();
        const std::string root = dest + (longNames ? "/long/ROOT/" : "/short/ROOT/");
        v.D->Retrieve_from_FET(0, root, true, "*.*", longNames);
        const std::set<std::string> want =
            longNames
                ? std::set<std::string>{"Report 2024.txt", "Same name.txt", "Same name~1.txt", cut,
                                        cutNumbered,       "Фото/",         "Фото/readme.txt"}
                : std::set<std::string>{"REPORT~1.TXT",   "SAME~1.TXT",  "SAME~2.TXT",
                                        "_____~1.TXT",    "_____~2.TXT", "____/",
                                        "____/README.TXT"};
        EXPECT_EQ(Tree(root), want);
        const auto contents = [&](const std::string& a, const std::string& b) {
            return std::set<std::string>{TScratchDir::Contents(root + a),
                                         TScratchDir::Contents(root + b)};
        };
        const std::set<std::string> twelve = {TNfsVolume::Expected({11}, 100),
                                              TNfsVolume::Expected({12}, 100)};
        const std::set<std::string> fourteen = {TNfsVolume::Expected({13}, 100),
                                                TNfsVolume::Expected({14}, 100)};
        if (longNames) {
            EXPECT_EQ(contents("Same name.txt", "Same name~1.txt"), twelve);
            EXPECT_EQ(contents(cut, cutNumbered), fourteen);
            EXPECT_EQ(TScratchDir::Contents(root + "Фото/readme.txt"),
                      TNfsVolume::Expected({21}, 100));
            EXPECT_TRUE(Host.Logged("Copying " + root + "Report 2024.txt..."));
            EXPECT_TRUE(Logged_Prefix("***WARNING: the long name \"" + Utf16_To_Utf8(zhe)));
            int numbered = 0;
            for (const RCopied& o : Puts(*v.D))
                numbered += o.Numbered;
            EXPECT_EQ(numbered, 2);
        } else {
            EXPECT_EQ(contents("SAME~1.TXT", "SAME~2.TXT"), twelve);
        }
    }
}

TEST_F(ExtractTest, RunsAreReadInOneReadAndBadSectorsStillComeBackAsZeros) {
    // BIG.DAT: clusters 10-13 in one run, then 20; 4 x 2048 + 100 bytes.
    for (bool bad : {false, true}) {
        SCOPED_TRACE(bad);
        TNfsVolume v;
        long reads = 0;
        v.Disk->Reads = &reads;
        if (bad)
            v.Disk->BadSectors = {TNfsVolume::CLUSTER0 + 11 * TNfsVolume::SIZE + 2};
        TVerzEintrag e(Make_File("BIG     DAT", 10, 4 * 2048 + 100).data());
        v.Raw_File(e, 0, {10, 11, 12, 13, 20});
        Host.Lines.clear();
        const std::string target = Dir.File(bad ? "BAD.DAT" : "BIG.DAT");
        ASSERT_TRUE(v.D->Copy_File(&e, target));
        std::string want = TNfsVolume::Expected({10, 11, 12, 13, 20}, 4 * 2048 + 100);
        if (bad)
            std::memset(want.data() + 2048 + 2 * 512, 0, 512);
        EXPECT_TRUE(TScratchDir::Contents(target) == want);
        // The run of four in one read, cluster 20 through a chunk; a run
        // that fails goes cluster by cluster, and its bad sector alone.
        if (!bad) {
            EXPECT_EQ(reads, 2);
        }
        EXPECT_EQ(Host.Logged("***READ ERROR 5 in sector " +
                              std::to_string(TNfsVolume::CLUSTER0 + 11 * TNfsVolume::SIZE + 2) + " (0,2,21)"),
                  bad);
    }
}

TEST_F(ExtractTest, FileListsHoldTheirGroupAndStopAtLowMemory) {
    TNfsVolume v;
    Build_Tree(v);
    auto names = [](const TCollection& list) {
        std::set<std::string> s;
        for (int i = 0; i < list.Count(); ++i)
            s.insert(static_cast<TVerzEintrag*>(list.At(i))->GetFullName());
        return s;
    };
    EXPECT_EQ(names(*v.D->Get_File_List(20)),
              (std::set<std::string>{"REPORT.DOC", "NOTE.TXT", "OLD"}));
    EXPECT_EQ(names(*v.D->Get_File_List(0)),
              (std::set<std::string>{"AUTOEXEC.BAT", "EMPTY.TXT", "PIC.RAW", "DOCS", "LOGS"}));
    EXPECT_EQ(v.D->Get_File_List(99)->Count(), 0);

    const std::int64_t limit = Heap_Limit();
    Set_Heap_Limit(Heap_Live_Bytes() + 20000);
    std::unique_ptr<TCollection> cut = v.D->Get_File_List(20);
    Set_Heap_Limit(limit);
    EXPECT_EQ(cut->Count(), 0);
    ASSERT_FALSE(Host.Broadcasts.empty());
    EXPECT_EQ(Host.Broadcasts.back().Command, cmNomemoryForEntries);
}

TEST_F(ExtractTest, TheConsoleVirtualDriveListsTheTree) {
    TNfsVolume v;
    Build_Tree(v);
    WalkControl.Reset();
    v.D->Nfs->Create_Dir_Tree(-1, "", v.D->Nfs->Files);
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    v.D->ConsoleOut = out;
    v.D->Show_Virtual_Drive(false);
    std::fclose(out);
    std::string shown = text;
    std::free(text);
    EXPECT_EQ(shown.substr(0, 5), "ROOT\n");
    for (const char* line : {"\n  DOCS\n", "\n    OLD\n", "\n  LOGS\n"})
        EXPECT_NE(shown.find(line), std::string::npos) << line;
}

} // namespace
