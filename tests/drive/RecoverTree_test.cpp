// The whole tree back without a FAT: the hard images with both FATs zeroed,
// and again with scattered sectors that cannot be read, at 1, 8 and 64
// sectors per cluster. Every file is looked for at its own 8.3 path; files
// whose own sectors cannot be read are counted apart. Prints the figures.

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <set>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScatteredBadSectors.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "util/CodePage.h"
#include "util/Paths.h"

namespace fs = std::filesystem;

namespace {

// Each cluster size is run twice, first with every sector readable and then through a reader that
// fails on scattered ones. The counters start afresh in each run, so the limits below hold for
// each run by itself and not for a sum.
TEST(RecoverTree, WithoutAFatFilesComeBackAtTheirOwnPaths) {
    Register_Collection_Types();
    const std::string savedStrategy = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    TTestHost host;
    host.RecOptions = opLfnSupport | opAutoIdentify;
    FILE* null = std::fopen("/dev/null", "w");
    std::string figures;
    for (int spc : {1, 8, 64}) {
        for (bool bad : {false, true}) {
            const std::string what = std::to_string(spc) +
                                     " sectors per cluster, both FATs zeroed" +
                                     (bad ? ", scattered unreadable sectors" : "");
            SCOPED_TRACE(what);
            std::string why;
            const RDiskImage* img = Disk_Image(spc, "fats", &why, "hard");
            if (img == nullptr)
                GTEST_SKIP() << why;
            int err = 0;
            std::unique_ptr<TSectorReader> reader = Open_Sector_Reader(img->Path, err);
            // The wrapper takes over the real reader before the handler gets it, so
            // identification, collection and copy all meet the same unreadable sectors.
            if (bad)
                reader = std::make_unique<OScatteredBadSectors>(std::move(reader));
            auto d = Image_Handler(img->Path, null, std::move(reader));
            ASSERT_NE(d, nullptr);
            d->Identify();
            ASSERT_TRUE(d->Is_Identified());
            // Had a table been accepted, the figures below would measure the following of chains
            // and not the recovery without a FAT.
            ASSERT_EQ(d->Fat, nullptr);
            d->Collect_Cluster();
            ASSERT_NE(d->Nfs, nullptr);
            TScratchDir dest;
            ASSERT_TRUE(Copy_Whole_Tree(*d, dest.Path));

            const auto dos = Dos_Paths(*img);
            int files = 0, hit = 0, exact = 0, contiguous = 0, contiguousExact = 0, fragmented = 0,
                fragmentedExact = 0, empties = 0, emptiesBack = 0, dirs = 0, dirsBack = 0;
            std::string lost;
            for (const RDiskEntry& e : img->Entries) {
                if (e.Deleted)
                    continue;
                std::string own = "ROOT";
                for (const std::string& part : dos.at(e.Path).Parts)
                    own += "/" + Cp437_To_Utf8(part);
                if (e.IsDir) {
                    ++dirs;
                    dirsBack += fs::is_directory(dest.File(own));
                    continue;
                }
                if (e.SizeBytes == 0) {
                    ++empties;
                    // The order matters: file_size throws on a missing file, so the type is asked
                    // first and a lost file merely goes uncounted.
                    emptiesBack +=
                        fs::is_regular_file(dest.File(own)) && fs::file_size(dest.File(own)) == 0;
                    continue;
                }
                // One unreadable sector sets the whole file aside. Whole clusters are tested, so
                // with 8 sectors per cluster a file of two clusters is asked about 16 sectors, the
                // unused tail of the last one included.
                bool damaged = false;
                for (std::uint32_t c : e.Clusters)
                    for (std::uint32_t k = 0; k < img->SectorsPerCluster; ++k)
                        damaged =
                            damaged || (bad && Scattered_Unreadable(img->Cluster_Sector(c) + k));
                if (damaged) {
                    ++hit;
                    continue;
                }
                ++files;
                // Only the file's own path counts here: a perfect copy in another directory is a
                // miss.
                const bool ok = File_Bytes(dest.File(own)) == Entry_Bytes(*img, e);
                exact += ok;
                if (e.Fragmented) {
                    ++fragmented;
                    fragmentedExact += ok;
                } else {
                    ++contiguous;
                    contiguousExact += ok;
                    EXPECT_TRUE(ok) << "contiguous file not at " << own;
                }
                if (!ok)
                    lost += "[ lost     ]     " + e.Path + "\n";
            }
            // Whole numbers avoid the rounding of a division: of 130 files 124 are enough (12400
            // against 12350), 123 are not. Contiguous files must all be exact anyway, so this
            // margin is there for the fragmented ones.
            EXPECT_GE(exact * 100, files * 95);
            // At least half, rounded up: of 7 fragmented files 4 must be exact. With none the
            // check holds as 0 >= 0.
            EXPECT_GE(fragmentedExact * 2, fragmented);
            // Empty files and directories get no allowance, not even in the runs with unreadable
            // sectors.
            EXPECT_EQ(emptiesBack, empties);
            EXPECT_EQ(dirsBack, dirs);

            char line[300];
            std::snprintf(
                line, sizeof line,
                "[ figures  ] %-72s %3d of %3d exact at their own path (%d with unreadable "
                "sectors left out), contiguous %d/%d, fragmented %d/%d, empty files %d/%d, "
                "directories %d/%d\n",
                (what + ":").c_str(), exact, files, hit, contiguousExact, contiguous,
                fragmentedExact, fragmented, emptiesBack, empties, dirsBack, dirs);
            figures += line + lost;
            // Without the reset the handler would live to the end of the loop body, past the
            // clearing of the disk sources.
            d.reset();
            Clear_Disk_Sources();
        }
    }
    std::cout << figures;
    std::fclose(null);
    Set_Stream_Strategy(savedStrategy);
}

} // namespace
