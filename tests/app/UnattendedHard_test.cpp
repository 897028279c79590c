// The unattended command on the hard images (see make_disk.sh), one run per
// damage with the long names given: the copied tree compared with what
// mtools wrote, and the figures of each run printed once.

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

RRun Run_Command(const std::string& Args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + Args);
}

// Short names are upper case, long names as written: compared without the
// case of ASCII letters, as a DOS path is.
std::string Fold(std::string S) {
    for (char& c : S)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return S;
}

TEST(UnattendedHard, EachDamageGivesBackWhatItLeaves) {
    struct RCase {
        const char* Damage;
        bool AllAtTheirPath; // every entry survives (without a FAT, fragmented files aside)
        bool Fat;
    } cases[] = {{"boot", true, true}, {"fat1", true, true}, {"fats", true, false}, {"root", false, true}};
    std::string figures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Damage);
        std::string why;
        const RDiskImage* img = Disk_Image(8, c.Damage, &why, "hard");
        if (img == nullptr)
            GTEST_SKIP() << why;
        struct stat before {};
        ASSERT_EQ(stat(img->Path.c_str(), &before), 0);
        TScratchDir out;
        const RRun r =
            Run_Command("--recover '" + img->Path + "' --to '" + out.Path + "' --long-names");
        ASSERT_EQ(r.Exit, 0) << r.Err;
        EXPECT_NE(r.Out.find("Cluster size: 8"), std::string::npos) << r.Out;
        EXPECT_NE(r.Err.find("0 files could not be written"), std::string::npos) << r.Err;

        // What came back: by folded path below ROOT, and by size, so that
        // each file is compared with the few of its length only.
        std::map<std::string, std::string> byPath;
        std::multimap<std::uintmax_t, std::string> bySize;
        const std::string root = out.File("ROOT");
        for (const auto& f : fs::recursive_directory_iterator(root))
            if (f.is_regular_file()) {
                byPath[Fold(fs::relative(f.path(), root).string())] = f.path().string();
                bySize.emplace(f.file_size(), f.path().string());
            }
        const auto copied = [&](std::uint64_t Size, const auto& Same) {
            auto [from, to] = bySize.equal_range(Size);
            for (auto it = from; it != to; ++it)
                if (Same(File_Bytes(it->second)))
                    return true;
            return false;
        };
        const auto dos = Dos_Paths(*img);
        int files = 0, exact = 0, atPath = 0;
        for (const RDiskEntry& e : img->Entries) {
            if (e.IsDir)
                continue;
            SCOPED_TRACE(e.Path);
            if (e.Deleted) {
                // Gone, and not taken for a live file.
                EXPECT_FALSE(e.SizeBytes > 0 && copied(e.SizeBytes, [&](const std::string& b) {
                                 return Sha256_Hex(b) == e.Sha256;
                             }));
                continue;
            }
            if (e.SizeBytes == 0) {
                // Made empty, with mtools' time. No long name is kept for
                // start cluster 0, so one with a "~" keeps its short name in
                // its directory's long-named path.
                if (c.AllAtTheirPath) {
                    const std::string inDir = e.Path.substr(0, e.Path.rfind('/') + 1);
                    auto at = byPath.find(Fold(e.Path));
                    if (at == byPath.end())
                        at = byPath.find(Fold(inDir + dos.at(e.Path).Parts.back()));
                    ASSERT_NE(at, byPath.end());
                    struct stat st {};
                    ASSERT_EQ(lstat(at->second.c_str(), &st), 0);
                    EXPECT_EQ(st.st_size, 0);
                    EXPECT_NEAR(static_cast<double>(st.st_mtime), 1700000000.0, 2.0);
                }
                continue;
            }
            ++files;
            const std::string want = Entry_Bytes(*img, e);
            const auto at = byPath.find(Fold(e.Path));
            const bool here = at != byPath.end() && File_Bytes(at->second) == want;
            const bool back =
                here || copied(e.SizeBytes, [&](const std::string& b) { return b == want; });
            exact += back;
            atPath += here;
            // Each file is at its place under its long name (without a FAT
            // a fragmented one may not be); with 8-sector clusters every
            // contiguous file comes back, but those of the top level when
            // the root's first cluster is gone.
            if (c.AllAtTheirPath && (c.Fat || !e.Fragmented)) {
                EXPECT_TRUE(here);
            }
            const bool topLevel = e.Path.find('/') == std::string::npos;
            if (!e.Fragmented && !(std::string(c.Damage) == "root" && topLevel)) {
                EXPECT_TRUE(back);
            }
        }
        char line[160];
        std::snprintf(line, sizeof line,
                      "[ figures  ] --recover on the hard tree, 8 sectors per cluster, damage "
                      "%-4s: %d files, %d "
                      "exact, %d at their long-name path\n",
                      c.Damage, files, exact, atPath);
        figures += line;

        // The disk is only ever read.
        struct stat after {};
        ASSERT_EQ(stat(img->Path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_size, before.st_size);
    }
    std::cout << figures;
}

TEST(UnattendedHard, TheListTellsGuessedChainsAndLinkedDirectories) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fats", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    const RRun r = Run_Command("--recover '" + img->Path + "' --list");
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const auto line = [&](const std::string& Path) {
        const std::size_t at = r.Out.find("\n" + Path + " ");
        return at == std::string::npos ? std::string()
                                       : r.Out.substr(at + 1, r.Out.find('\n', at + 1) - at - 1);
    };
    // Written into the gaps of deleted files: a guess around the others.
    EXPECT_NE(line("ROOT/FRAG/INTOTH~1.BIN").find(" DG    guessed"), std::string::npos) << r.Out;
    // In one piece: what contiguity gives.
    EXPECT_NE(line("ROOT/EDGES/TWOCLU~1.BIN").find(" D     complete"), std::string::npos) << r.Out;
    // A directory of more than one cluster, put together without a FAT.
    EXPECT_EQ(line("ROOT/MANY/").find("<DIR>") != std::string::npos &&
                  line("ROOT/MANY/").find(" C") != std::string::npos,
              true)
        << line("ROOT/MANY/");
}

} // namespace
