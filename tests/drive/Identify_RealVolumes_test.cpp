// Identification on whole-disk images made by mkfs.fat and mtools, with the
// boot sectors, the first FAT or both FATs destroyed.

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"

namespace {

// Opens real disk images through a fresh TDriveHandler per case and lets the tests compare what
// Identify finds with what the image is known to hold. Tests get an image from Image, a handler
// from Handler, then read the log in Host.
struct RealVolumeTest : testing::Test {
    TTestHost Host;
    FILE* Null = nullptr;
    void SetUp() override {
        TVerzEintrag::Register();
        TDir::Register();
        TFat::Register();
        Set_Stream_Strategy("M");
        // opAutoIdentify lets Identify accept a candidate without asking. A test that wants the
        // questions has to assign RecOptions again without it.
        Host.RecOptions = opLfnSupport | opAutoIdentify;
        Null = std::fopen("/dev/null", "w");
    }
    void TearDown() override {
        // The handlers are locals of the test bodies, so they are gone before the stream they
        // write to is closed.
        std::fclose(Null);
        // These flags are globals and outlive the fixture; left set, they would make the next test
        // save or restore instead of searching.
        Maint_Rst = Maint_Keep = false;
    }

    // Returns null after recording a failure. ADD_FAILURE does not leave the test, so a caller has
    // to check the pointer and return by itself.
    const RDiskImage* Image(int spc, const std::string& damage) {
        std::string why;
        const RDiskImage* img = Disk_Image(spc, damage, &why);
        if (img == nullptr)
            ADD_FAILURE() << why;
        return img;
    }

    // Builds a handler for drive 0x80 that reads its sectors from the image file. Questions and
    // reports for the console go to /dev/null, which keeps them out of the test output.
    std::unique_ptr<TDriveHandler> Handler(const RDiskImage& img) {
        int err = 0;
        auto d = TDriveHandler::Init(0x80, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0x80,
                                                                 Open_Sector_Reader(img.Path, err)));
        if (d != nullptr)
            d->ConsoleOut = Null;
        return d;
    }

    static bool Has(const TDir& hvz, const std::string& name) {
        // The items are cast without a check, so the list has to hold TVerzEintrag objects. Names
        // must match exactly, extension and case included.
        for (int i = 0; i < hvz.Count(); ++i)
            if (static_cast<TVerzEintrag*>(hvz.At(i))->GetFullName() == name)
                return true;
        return false;
    }
};

// The highest cluster as identification computes it: from the end of the
// disk, or the chosen FAT's length where that is shorter.
Longint Expected_Last(const RDiskImage& img, bool fatChosen) {
    // Clusters are counted from number 0, so the highest is the count minus one. With 20000
    // sectors, cluster 0 at sector 976 and 8 sectors per cluster: (20000 - 976) / 8 - 1 = 2377.
    // The division drops an incomplete cluster at the end.
    Longint fromDisk = static_cast<Longint>((static_cast<std::int64_t>(img.DiskSectors) - img.Cluster0Sector) /
                                                img.SectorsPerCluster -
                                            1);
    if (!fatChosen)
        return fromDisk;
    // A FAT sector holds 128 entries of four bytes. Ten sectors describe clusters 0 to 1279, so a
    // disk reaching cluster 1279 keeps its own limit and a larger one is cut to 1279.
    std::int64_t n = img.SectorsPerFat;
    // A copy never names clusters beyond the disk's end.
    return fromDisk < n * 128 ? fromDisk : static_cast<Longint>(n * 128 - 1);
}

TEST_F(RealVolumeTest, AutomaticIdentificationFindsTheTrueStructure) {
    for (int spc : {1, 8, 16, 32, 64}) {
        for (const char* damage : {"boot", "fat1", "fats"}) {
            SCOPED_TRACE(std::to_string(spc) + " sectors per cluster, damage " + damage);
            const RDiskImage* img = Image(spc, damage);
            if (img == nullptr)
                return;
            auto d = Handler(*img);
            ASSERT_NE(d, nullptr);
            // Host serves all fifteen combinations; without this, a line logged by an earlier one
            // could satisfy the checks below.
            Host.Lines.clear();
            d->Identify();
            ASSERT_TRUE(d->Is_Identified());
            EXPECT_EQ(d->Cluster.Size, spc);
            EXPECT_EQ(d->Cluster.StartSektor, img->Cluster0Sector);
            // The buffer grows to one whole cluster in bytes, e.g. 8 * 512 = 4096.
            EXPECT_EQ(d->BufSize, spc * 512);
            std::string d_ = damage;
            if (d_ == "fats") {
                EXPECT_EQ(d->Fat, nullptr);
                EXPECT_TRUE(Host.Logged("***WARNING: could not retrieve any fat"));
                // A start of 0 stands for no FAT chosen.
                EXPECT_EQ(d->FatIdent.Start, 0);
            } else {
                ASSERT_NE(d->Fat, nullptr);
                // With both copies intact they are equal and the first is
                // taken; without the first, the second.
                std::size_t copy = d_ == "boot" ? 0 : 1;
                EXPECT_EQ(d->FatIdent.Start, static_cast<Longint>(img->FatStartSector[copy]));
                // Ende is the last sector of the copy, not the one after it: a copy of 10 sectors
                // starting at 32 ends at 41.
                EXPECT_EQ(d->FatIdent.Ende,
                          static_cast<Longint>(img->FatStartSector[copy] + img->SectorsPerFat - 1));
                EXPECT_TRUE(Host.Logged(d_ == "boot" ? "Fat1 and Fat2 are equal, Fat1 chosen" : "Fat2 chosen"));
                // The chain of a contiguous file reads back from the chosen FAT.
                const RDiskEntry* beach = img->Find("Photos/Holiday Trip/Beach panorama.raw");
                ASSERT_NE(beach, nullptr);
                // Following the chain from the file's first cluster must give as many clusters as
                // the image lists for it, and must reach a proper end.
                auto chain = d->Fat->Get_Chain(static_cast<Longint>(beach->Clusters.front()));
                ASSERT_NE(chain, nullptr);
                EXPECT_EQ(chain->Cluster_Count(), static_cast<Longint>(beach->Clusters.size()));
                EXPECT_TRUE(chain->Complete);
            }
            EXPECT_EQ(d->Cluster.Last, Expected_Last(*img, d->Fat != nullptr));
            EXPECT_TRUE(Host.Logged("Identification automatically accepted"));
            EXPECT_TRUE(Host.Logged("Identification accepted"));
            ASSERT_NE(d->Hvz, nullptr);
            EXPECT_TRUE(Has(*d->Hvz, "AUTOEXEC.BAT"));
            // A sector holds 16 directory entries of 32 bytes. With one sector per cluster,
            // cluster 2 has room for just 16, so there the test relies on AUTOEXEC.BAT alone.
            if (spc >= 8) {  // the whole root lies in cluster 2
                for (const char* dir : {"IO.SYS", "DOCS", "PHOTOS", "SIZES", "LEDGER"})
                    EXPECT_TRUE(Has(*d->Hvz, dir)) << dir;
            }
        }
    }
}

TEST_F(RealVolumeTest, ScriptedAnswersAcceptSearchAgainAndCancel) {
    const RDiskImage* img = Image(8, "fat1");
    if (img == nullptr)
        return;
    Host.RecOptions = opLfnSupport;  // ask
    // Covers a key that is no answer (x), which is skipped, lower and upper case, a rejected first
    // candidate (w) followed by an accepted one, and cancelling by key or by the end of input.
    struct RCase {
        const char* Keys;
        bool Identified;
        const char* Line;
    } cases[] = {{"x\no\n", true, "Identification accepted"},
                 {"w\nO\n", true, "Identification continues"},
                 {"a\n", false, "Identification canceled"},
                 {"", false, "Identification canceled"}};  // end of input
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Keys);
        auto d = Handler(*img);
        // fmemopen reads straight from this buffer instead of copying it, so the string has to
        // live until the stream is closed.
        std::string keys = c.Keys;
        FILE* in = fmemopen(keys.data(), keys.size() + 1, "r");
        // /dev/null reports the end of input at the first read, which is what the empty case
        // needs.
        if (keys.empty()) {
            std::fclose(in);
            in = std::fopen("/dev/null", "r");
        }
        d->ConsoleIn = in;
        Host.Lines.clear();
        d->Identify();
        // The handler still holds this pointer, so nothing after this line may ask a question
        // again.
        std::fclose(in);
        EXPECT_EQ(d->Is_Identified(), c.Identified);
        EXPECT_TRUE(Host.Logged(c.Line));
        if (c.Identified) {
            EXPECT_EQ(d->Cluster.Size, 8);
            EXPECT_EQ(d->Cluster.StartSektor, img->Cluster0Sector);
        }
    }
}

TEST_F(RealVolumeTest, KeepThenRstGivesTheSameIdentifiedState) {
    const RDiskImage* img = Image(16, "boot");
    if (img == nullptr)
        return;
    TScratchDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    // The saved state is written to and read from the current directory, so both runs have to take
    // place in the same scratch directory.
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);

    auto first = Handler(*img);
    // Saving is switched on for the first run alone and restoring for the second alone, so the two
    // modes never overlap.
    Maint_Keep = true;
    first->Identify();
    Maint_Keep = false;
    ASSERT_TRUE(first->Is_Identified());

    auto second = Handler(*img);
    Maint_Rst = true;
    second->Identify();
    Maint_Rst = false;
    // Going back before the comparisons means that a failed ASSERT below cannot leave the process
    // in the scratch directory.
    ASSERT_EQ(chdir(old), 0);

    ASSERT_TRUE(second->Is_Identified());
    EXPECT_EQ(second->Cluster.Size, first->Cluster.Size);
    EXPECT_EQ(second->Cluster.StartSektor, first->Cluster.StartSektor);
    EXPECT_EQ(second->Cluster.Last, first->Cluster.Last);
    // The probe is a whole sector and is compared byte for byte.
    EXPECT_EQ(0, std::memcmp(second->Cluster.Cl2Probe, first->Cluster.Cl2Probe, SECTOR_SIZE));
    EXPECT_EQ(second->FatIdent.Start, first->FatIdent.Start);
    EXPECT_EQ(second->FatIdent.Ende, first->FatIdent.Ende);
    ASSERT_NE(second->Fat, nullptr);
    EXPECT_TRUE(TFat::Equal(second->Fat.get(), first->Fat.get()));
    EXPECT_EQ(second->Hvz->Count(), first->Hvz->Count());
    EXPECT_EQ(second->BufSize, first->BufSize);
}

} // namespace
