// A file of more than 2 GiB, such as a camera's video: its length needs all
// 32 bits of its entry. It is listed with its size and comes back whole,
// from the surviving FAT's chain or, with no FAT left, by contiguity.

#include <filesystem>
#include <gtest/gtest.h>

#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace {

RRun Run_Vellomar(const std::string& args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + args);
}

TEST(UnattendedBig, AVideoOfMoreThan2GiBComesBackWhole) {
    for (const char* damage : {"fat1", "fats"}) {
        SCOPED_TRACE(damage);
        std::string why;
        const RDiskImage* img = Disk_Image(64, damage, &why, "big");
        if (img == nullptr)
            GTEST_SKIP() << why;
        const RDiskEntry* video = img->Find("Video/Holiday video.mp4");
        ASSERT_NE(video, nullptr);
        ASSERT_EQ(video->SizeBytes, 2147483748u);
        ASSERT_FALSE(video->Fragmented);

        RRun list = Run_Vellomar("--recover '" + img->Path + "' --list");
        ASSERT_EQ(list.Exit, 0) << list.Err;
        EXPECT_NE(list.Out.find("ROOT/VIDEO/HOLIDA~1.MP4"), std::string::npos) << list.Out;
        EXPECT_NE(list.Out.find(" 2147483748 20231114 22:13:20 D"), std::string::npos) << list.Out;
        if (std::string(damage) != "fats")
            continue;

        // Copied: every byte where the clusters hold it on the intact image.
        TScratchDir dir;
        RRun copy = Run_Vellomar("--recover '" + img->Path + "' --to '" + dir.Path + "' --long-names");
        ASSERT_EQ(copy.Exit, 0) << copy.Err;
        const std::string out = dir.Path + "/ROOT/" + video->Path;
        ASSERT_EQ(std::filesystem::file_size(out), video->SizeBytes);
        const std::uint64_t at = img->Cluster_Sector(video->Clusters.front()) * 512;
        RRun cmp = Run_Program("cmp -n " + std::to_string(video->SizeBytes) + " -i " +
                               std::to_string(at) + ":0 '" + img->IntactPath + "' '" + out + "'");
        EXPECT_EQ(cmp.Exit, 0) << cmp.Out << cmp.Err;
    }
}

} // namespace
