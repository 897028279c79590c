// A camera's card without its FATs: the photos were written one at a time
// into two folders, so each folder's later clusters lie between photos. The
// whole road (identification, collection, copy of the tree) must give every
// photo back at its own place, with its long name, and say how each folder
// was put together.

#include <filesystem>
#include <gtest/gtest.h>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/CameraDisk.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "util/CodePage.h"
#include "util/Paths.h"

namespace {

TEST(RecoverCamera, EveryPhotoComesBackInItsFolderWithoutAFat) {
    Register_Collection_Types();
    const std::string savedStrategy = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    TTestHost host;
    host.RecOptions = opLfnSupport | opAutoIdentify;
    FILE* null = std::fopen("/dev/null", "w");
    for (int spc : {1, 8, 64}) {
        SCOPED_TRACE(std::to_string(spc) + " sectors per cluster");
        TScratchDir work;
        std::vector<RCameraPhoto> photos;
        std::string why;
        if (!Make_Camera_Disk(spc, work.File("card.img"), photos, &why))
            GTEST_SKIP() << why;
        auto d = Image_Handler(work.File("card.img"), null);
        ASSERT_NE(d, nullptr);
        d->Identify();
        ASSERT_TRUE(d->Is_Identified());
        ASSERT_EQ(d->Fat, nullptr);
        d->Collect_Cluster();
        ASSERT_NE(d->Nfs, nullptr);
        ASSERT_TRUE(Copy_Whole_Tree(*d, work.File("out")));

        int atPlace = 0, named = 0;
        for (const RCameraPhoto& p : photos) {
            // Its short name is the one its folder gave it; the long name
            // table finds the photo by its first cluster.
            const std::string folder = p.Path.substr(0, p.Path.rfind('/'));
            bool found = false;
            for (const auto& f : std::filesystem::directory_iterator(work.File("out/ROOT/" + folder)))
                if (f.file_size() == p.SizeBytes && Sha256_Hex(File_Bytes(f.path())) == p.Sha256)
                    found = true;
            atPlace += found;
        }
        for (Longint l = 0; l < d->Nfs->FET->Count; ++l) {
            auto e = d->Nfs->FET->Get_Entry(*d->Nfs->FET->ForId, l);
            if (e == nullptr || e->IsDir())
                continue;
            const std::string name = Cp850_To_Utf8(d->Nfs->LFN->Get_LFN(e->GetStart()));
            for (const RCameraPhoto& p : photos)
                named += p.Path.size() > name.size() && !name.empty() &&
                         p.Path.compare(p.Path.size() - name.size(), name.size(), name) == 0;
        }
        EXPECT_EQ(atPlace, static_cast<int>(photos.size()));
        EXPECT_EQ(named, static_cast<int>(photos.size()));
        // Each folder's entry says how its later clusters were found (at 64
        // sectors per cluster one cluster holds them all); none is left
        // under a numbered lost folder.
        for (const char* f : {"100CAMRA", "101CAMRA"}) {
            if (spc == 64)
                break;
            bool told = false;
            for (Longint l = 0; l < d->Nfs->FET->Count; ++l) {
                auto e = d->Nfs->FET->Get_Entry(*d->Nfs->FET->ForId, l);
                if (e != nullptr && e->IsDir() && e->GetFullName() == f)
                    told = e->GetRetrieval().rfind("C", 0) == 0;
            }
            EXPECT_TRUE(told) << f;
        }
        for (const auto& f : std::filesystem::directory_iterator(work.File("out/ROOT")))
            EXPECT_EQ(f.path().filename(), "DCIM");
        d.reset();
        Clear_Disk_Sources();
    }
    std::fclose(null);
    Set_Stream_Strategy(savedStrategy);
}

} // namespace
