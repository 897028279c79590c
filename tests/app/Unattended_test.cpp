// The unattended command, run as a user would run it, on damaged whole-disk
// images: the copied tree is compared with what mtools wrote.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "support/CameraDisk.h"
#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

RRun Run_Vellomar(const std::string& args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + args);
}

std::string Upper_Ascii(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

// Every regular file below Root: path relative to Root -> content hash.
std::map<std::string, std::string> Tree(const std::string& Root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(Root, ec);
         it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file())
            files[fs::relative(it->path(), Root).string()] =
                Sha256_Hex(TScratchDir::Contents(it->path().string()));
    return files;
}

TEST(Unattended, RecoversDamagedVolumesAsTheManifestSays) {
    for (const char* damage : {"boot", "fat1", "fats"}) {
        for (bool longNames : {false, true}) {
            SCOPED_TRACE(std::string(damage) + (longNames ? " with long names" : ""));
            std::string why;
            const RDiskImage* img = Disk_Image(8, damage, &why);
            if (img == nullptr)
                GTEST_SKIP() << why;
            struct stat before;
            ASSERT_EQ(stat(img->Path.c_str(), &before), 0);
            TScratchDir out;
            RRun r = Run_Vellomar("--recover '" + img->Path + "' --to '" + out.Path + "'" +
                                  (longNames ? " --long-names" : ""));
            ASSERT_EQ(r.Exit, 0) << r.Err;
            EXPECT_NE(r.Out.find("Cluster size: 8"), std::string::npos) << r.Out;
            EXPECT_NE(r.Err.find("0 files could not be written"), std::string::npos) << r.Err;
            EXPECT_TRUE(TScratchDir::Contents(out.File("LONGNAME.BAT"))
                            .starts_with("REM VELLOMAR long name batch"));

            auto got = Tree(out.File("ROOT"));
            std::multiset<std::string> hashes;
            std::map<std::string, std::string> byUpperPath;
            for (const auto& [path, hash] : got) {
                hashes.insert(hash);
                byUpperPath[Upper_Ascii(path)] = hash;
            }
            bool fat = std::string(damage) != "fats";
            // Empty files and directories come back too, with mtools' time;
            // ROOT has the recovery's. Without a FAT a directory's later
            // clusters may stand under dummy directories of the run's time.
            std::set<std::string> dirs;
            std::size_t empties = 0, emptiesBack = 0, live = 0;
            const auto mtoolsTime = [](const fs::path& P) {
                struct stat st {};
                return lstat(P.c_str(), &st) == 0 && st.st_mtim.tv_nsec == 0 &&
                       std::abs(static_cast<long>(st.st_mtime) - 1700000000L) <= 2;
            };
            for (const auto& f : fs::recursive_directory_iterator(out.File("ROOT"))) {
                SCOPED_TRACE(f.path().string());
                if (f.is_directory())
                    dirs.insert(Upper_Ascii(fs::relative(f.path(), out.File("ROOT")).string()));
                if (f.is_directory() && fat) {
                    EXPECT_TRUE(mtoolsTime(f.path()));
                }
                if (f.is_regular_file() && f.file_size() == 0) {
                    ++emptiesBack;
                    EXPECT_TRUE(mtoolsTime(f.path()));
                }
            }
            for (const auto& e : img->Entries) {
                if (e.IsDir) {
                    // Each at its long-name path, "Empty folder" among them.
                    if (fat && longNames) {
                        EXPECT_EQ(dirs.count(Upper_Ascii(e.Path.substr(0, e.Path.size() - 1))), 1u)
                            << e.Path;
                    }
                    continue;
                }
                SCOPED_TRACE(e.Path);
                ++live;
                if (e.SizeBytes == 0) {
                    ++empties;
                    continue;
                }
                if (!fat && !Contiguous(e))
                    continue;
                EXPECT_EQ(hashes.count(e.Sha256), 1u);
                // With a FAT every file is at its place; its name is the long
                // one where the short name has a "~" (others keep theirs).
                if (fat && longNames) {
                    EXPECT_EQ(byUpperPath[Upper_Ascii(e.Path)], e.Sha256);
                }
            }
            EXPECT_EQ(emptiesBack, empties);
            EXPECT_NE(r.Err.find("(" + std::to_string(empties) + " empty)"), std::string::npos)
                << r.Err;
            if (fat) {
                EXPECT_NE(r.Err.find(": " + std::to_string(live) + " files, "), std::string::npos)
                    << r.Err;
            }
            // The disk is only ever read: a write would move its times.
            struct stat after;
            ASSERT_EQ(stat(img->Path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
}

TEST(Unattended, ListsInsteadOfCopying) {
    std::string why;
    const RDiskImage* img = Disk_Image(16, "fat1", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    RRun r = Run_Vellomar("--recover '" + img->Path + "' --list");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_NE(r.Out.find("ROOT/PHOTOS/HOLIDA~1/BEACHP~1.RAW"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("complete"), std::string::npos);
}

// Without a log the lines nobody keeps are left unmade: what the command
// prints and saves is the same as with one.
TEST(Unattended, ALogChangesNothingThatIsPrintedOrSaved) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "fat1", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string base = "--recover '" + img->Path + "' --list --deleted --save '";
    RRun quiet = Run_Vellomar(base + dir.File("quiet.vel") + "'");
    RRun logged =
        Run_Vellomar(base + dir.File("logged.vel") + "' --log '" + dir.File("run.log") + "'");
    ASSERT_EQ(quiet.Exit, 0) << quiet.Err;
    EXPECT_EQ(logged.Exit, 0);
    EXPECT_EQ(quiet.Out, logged.Out);
    EXPECT_EQ(quiet.Err, logged.Err);
    // A recovery file carries the time it was made, to two seconds: the two
    // are compared as they load.
    auto loaded = [&](const char* Name) {
        return Run_Vellomar("--recover '" + img->Path + "' --load '" + dir.File(Name) +
                            "' --list --deleted")
            .Out;
    };
    const std::string fromQuiet = loaded("quiet.vel");
    EXPECT_NE(fromQuiet.find("ROOT/"), std::string::npos) << fromQuiet;
    EXPECT_EQ(fromQuiet, loaded("logged.vel"));
    const std::string log = TScratchDir::Contents(dir.File("run.log"));
    for (const char* line :
         {"Read sector 0(", "Read cluster 3 (sector ", "Cluster classification:"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(Unattended, UsageErrorsAndDisksWithoutAStructure) {
    TScratchDir dir;
    TScratchDir::Put_File(dir.File("zeros.img"), std::string(1 << 20, '\0'));
    struct RCase {
        std::string Args;
        int Exit;
        const char* Says;
    } cases[] = {
        {"--recover " + dir.File("missing.img") + " --to " + dir.File("out"), 2, "cannot open"},
        {"--recover " + dir.File("zeros.img"), 2, "--to"},
        {"--to " + dir.File("out"), 2, "--recover"},
        {"--swap tape --recover x --to y", 2, "swap"},
        {"--recover " + dir.File("zeros.img") + " --to " + dir.File("out"), 3,
         "no FAT32 structure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        RRun r = Run_Vellomar(c.Args);
        EXPECT_EQ(r.Exit, c.Exit);
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    }
    RRun help = Run_Vellomar("--help");
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("--recover"), std::string::npos);
    EXPECT_NE(help.Out.find("read-only"), std::string::npos);
    EXPECT_NE(help.Out.find("4 recovered, but some file was not"), std::string::npos) << help.Out;
    EXPECT_EQ(Run_Vellomar("--version").Out, "V1.19\n");
}

// A destination that takes no file beyond 100 KiB (as a full disk would
// refuse the rest): the files cut short are counted as not written, told
// once each, removed, and the status says not everything was written.
TEST(Unattended, FilesCutShortByTheDestinationAreNotCountedAsWritten) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    constexpr std::uint64_t LIMIT = 100 * 1024; // bash's ulimit -f counts KiB
    // Empty files are written as the others.
    int larger = 0, files = 0;
    for (const RDiskEntry& e : img->Entries)
        if (!e.IsDir && !e.Deleted) {
            ++files;
            larger += e.SizeBytes > LIMIT ? 1 : 0;
        }
    ASSERT_GT(larger, 0);
    TScratchDir dir;
    // Ignored in the shell, the signal stays ignored in the program: the
    // writes fail instead.
    RRun r = Run_Program("bash -c \"trap '' XFSZ; ulimit -f 100; exec " + std::string(VM_VELLOMAR) +
                         " --recover '" + img->Path + "' --to '" + dir.Path + "'\"");
    EXPECT_EQ(r.Exit, 4) << r.Err;
    EXPECT_NE(r.Err.find(" " + std::to_string(files - larger) + " files, "), std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("; " + std::to_string(larger) + " files could not be written"),
              std::string::npos)
        << r.Err;
    int told = 0;
    for (std::size_t at = 0; (at = r.Err.find(": File too large; the partial file is removed.",
                                              at)) != std::string::npos;
         ++at)
        ++told;
    EXPECT_EQ(told, larger) << r.Err;
    for (const auto& f : fs::recursive_directory_iterator(dir.File("ROOT")))
        EXPECT_FALSE(f.is_regular_file() && f.file_size() >= LIMIT) << f.path();
}

// A card quick-formatted after use and written again: the live files come
// back as mtools reads them, whole, although entries of the old directory
// still name clusters inside them.
TEST(Unattended, AQuickFormattedCardGivesItsNewFilesWhole) {
    TScratchDir dir;
    const std::string img = dir.File("card.img");
    std::string why;
    if (!Make_Reformatted_Disk(img, &why))
        GTEST_SKIP() << why;
    RRun r = Run_Vellomar("--recover '" + img + "' --to '" + dir.Path + "/out'");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    for (const char* file : {"W.BIN", "NEW/K1.TXT"}) {
        SCOPED_TRACE(file);
        RRun live =
            Run_Program("MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 mtype -i '" + img + "' ::/" + file);
        ASSERT_EQ(live.Exit, 0) << live.Err;
        ASSERT_GT(live.Out.size(), 1000u);
        EXPECT_TRUE(TScratchDir::Contents(dir.Path + "/out/ROOT/" + file) == live.Out);
    }
    EXPECT_NE(r.Err.find("2 chains confirmed by the FAT"), std::string::npos) << r.Err;
}

TEST(Unattended, DirectoriesNamedFromSeveralPlacesAreWalkedOnce) {
    // 3^11 paths through 33 directory entries (make_dag_disk.sh).
    TScratchDir dir;
    const std::string img = dir.File("dag.img");
    std::string why;
    if (!Run_Fixture_Script("make_dag_disk.sh", "'" + img + "'", &why))
        GTEST_SKIP() << why;
    RRun list = Run_Vellomar("--recover '" + img + "' --list");
    ASSERT_EQ(list.Exit, 0) << list.Err;
    // Every directory entry is listed, every group's contents once.
    int dirs = 0, files = 0;
    for (std::size_t at = 0; (at = list.Out.find("<DIR>", at)) != std::string::npos; ++at)
        ++dirs;
    for (std::size_t at = 0; (at = list.Out.find("/F.TXT ", at)) != std::string::npos; ++at)
        ++files;
    EXPECT_EQ(dirs, 1 + 3 * 11);
    EXPECT_EQ(files, 1);
    RRun copy = Run_Vellomar("--recover '" + img + "' --to '" + dir.Path + "/out'");
    ASSERT_EQ(copy.Exit, 0) << copy.Err;
    EXPECT_NE(copy.Err.find(": 1 files, 23 bytes written"), std::string::npos) << copy.Err;
}

TEST(Unattended, ATreeThreeHundredLevelsDeepComesBackWhole) {
    // DEPTH001/.../DEPTH300, a file in every 50th level and at the bottom,
    // each holding its own path (make_deep_disk.sh); with the FAT and
    // without.
    for (const std::string damage : {"", "fats"}) {
        SCOPED_TRACE(damage.empty() ? "intact" : damage);
        TScratchDir dir;
        const std::string img = dir.File("deep.img");
        std::string why;
        if (!Run_Fixture_Script("make_deep_disk.sh", "300 '" + img + "' " + damage, &why))
            GTEST_SKIP() << why;
        std::vector<std::string> files;
        std::string path;
        for (int k = 1; k <= 300; ++k) {
            char level[16];
            std::snprintf(level, sizeof(level), "/DEPTH%03d", k);
            path += level;
            if (k % 50 == 0) {
                std::snprintf(level, sizeof(level), "/LEVEL%03d.TXT", k);
                files.push_back(path + level);
            }
        }
        files.push_back(path + "/BOTTOM.TXT");

        RRun copy = Run_Vellomar("--recover '" + img + "' --to '" + dir.Path + "/out' --save '" +
                                 dir.File("deep.vel") + "'");
        ASSERT_EQ(copy.Exit, 0) << copy.Err.substr(0, 2000);
        EXPECT_NE(copy.Err.find("Recovered 300 directories and 7 files"), std::string::npos)
            << copy.Err.substr(copy.Err.size() > 2000 ? copy.Err.size() - 2000 : 0);
        for (const std::string& f : files)
            EXPECT_EQ(TScratchDir::Contents(dir.Path + "/out/ROOT" + f), f + "\n") << f;
        // The saved recovery holds the whole tree.
        RRun loaded =
            Run_Vellomar("--recover '" + img + "' --load '" + dir.File("deep.vel") + "' --list");
        ASSERT_EQ(loaded.Exit, 0) << loaded.Err.substr(0, 2000);
        EXPECT_NE(loaded.Out.find("ROOT" + files.back() + " "), std::string::npos);
    }
}

} // namespace
