// The whole road on the hard images (deep and wide directories, long and
// odd names, sizes at the cluster's edges, files of MBs, headers, deleted
// and fragmented files), for each damage: identification, collection and
// the copy of the whole tree, the copies compared byte for byte with what
// mtools wrote. Prints the figures of each run once.

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/CodePage.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace fs = std::filesystem;

namespace {

// What a damage allows: without the FAT a file comes back by contiguity;
// without the root's first cluster the entries in it are gone, and the
// directories they named stand under dummy directories.
struct RDamage {
    const char* Name;
    bool Fat;      // a FAT copy survives
    bool RootGone; // the root directory's first cluster is zeroed
};
constexpr RDamage kDamages[] = {
    {"boot", true, false},
    {"fat1", true, false},
    {"fats", false, false},
    {"root", true, true},
};

// Where the recovery puts a live entry, as components below ROOT (code page
// 437); nullopt when no entry of it is left to find. With the FAT every
// directory's chain is followed, and without it a directory's later clusters
// are linked to it, so only the zeroed root cluster moves entries.
// Split says whether the entry lies in a later cluster of a directory that
// is read cluster by cluster, where a long name can be cut off from its short
// entry.
std::optional<std::vector<std::string>> Expected_Place(const RDiskImage& Img, const RDiskEntry& E,
                                                       const RDosPath& Dos, const RDamage& D,
                                                       bool& Split) {
    Split = false;
    // The directories on the way, "" the root.
    std::vector<std::string> dirs{""};
    const std::string path = E.IsDir ? E.Path.substr(0, E.Path.size() - 1) : E.Path;
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        dirs.push_back(path.substr(0, slash));
    std::vector<std::string> place = Dos.Parts;
    const auto under = [&](Longint Group, std::size_t From) {
        place.assign(Dos.Parts.begin() + static_cast<std::ptrdiff_t>(From), Dos.Parts.end());
        place.insert(place.begin(), Hex(Group, 8));
    };
    for (std::size_t k = 0; k < Dos.Parts.size(); ++k) {
        const std::vector<std::uint32_t>& chain =
            k == 0 ? Img.RootClusters : Img.Find(dirs[k] + "/")->Clusters;
        const std::size_t at = Dos.ClusterIndex[k];
        // A top-level directory whose entry was in the zeroed root cluster
        // has no chain to follow either: its own first cluster stands for it.
        const bool entryless = D.RootGone && Dos.ClusterIndex[0] == 0;
        if (D.RootGone && k == 0 && at == 0) {
            if (Dos.Parts.size() == 1)
                return std::nullopt;
            under(static_cast<Longint>(Img.Find(dirs[1] + "/")->Clusters.front()), 1);
        } else if (entryless && k == 1 && at != 0) {
            under(static_cast<Longint>(chain[at]), k);
            Split = k + 1 == Dos.Parts.size();
        }
    }
    return place;
}

struct RecoverHardTest : testing::Test {
    TTestHost Host;
    FILE* Null = nullptr;
    void SetUp() override {
        Register_Collection_Types();
        Set_Stream_Strategy("M");
        Host.RecOptions = opLfnSupport | opAutoIdentify;
        Null = std::fopen("/dev/null", "w");
    }
    void TearDown() override { std::fclose(Null); }

    bool Logged_Prefix(const std::string& Prefix) const {
        for (const auto& l : Host.Lines)
            if (l.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(RecoverHardTest, EveryDamageGivesBackWhatItLeaves) {
    std::string figures;
    for (int spc : {1, 8, 64}) {
        for (const RDamage& damage : kDamages) {
            const std::string what =
                std::to_string(spc) + " sectors per cluster, damage " + damage.Name;
            SCOPED_TRACE(what);
            std::string why;
            const RDiskImage* img = Disk_Image(spc, damage.Name, &why, "hard");
            if (img == nullptr)
                GTEST_SKIP() << why;
            const std::string before = Data_Digest(img->Path);
            struct stat st0 {};
            ASSERT_EQ(stat(img->Path.c_str(), &st0), 0);

            auto d = Image_Handler(img->Path, Null);
            ASSERT_NE(d, nullptr);
            Host.Lines.clear();
            d->Identify();
            ASSERT_TRUE(d->Is_Identified());
            EXPECT_EQ(d->Cluster.Size, spc);
            EXPECT_EQ(d->Fat != nullptr, damage.Fat);
            d->Collect_Cluster();
            ASSERT_NE(d->Nfs, nullptr);

            TScratchDir dest;
            ASSERT_TRUE(Copy_Whole_Tree(*d, dest.Path));
            TMemoryStream bat(0, 0);
            d->Create_Lfn_Batch(bat);
            std::string batch(static_cast<std::size_t>(bat.GetSize()), '\0');
            bat.Seek(0);
            bat.Read(batch.data(), batch.size());

            // The copies by size, so that each file is compared with the few
            // of its length only.
            std::multimap<std::uintmax_t, std::string> bySize;
            for (const auto& f : fs::recursive_directory_iterator(dest.Path))
                if (f.is_regular_file())
                    bySize.emplace(f.file_size(), fs::relative(f.path(), dest.Path).string());
            const auto copiedAnywhere = [&](std::uint64_t size, const auto& same) {
                auto [from, to] = bySize.equal_range(size);
                for (auto it = from; it != to; ++it)
                    if (same(File_Bytes(dest.File(it->second))))
                        return true;
                return false;
            };

            const auto dos = Dos_Paths(*img);
            int files = 0, exact = 0, atPath = 0, atOwnPath = 0, names = 0, namesKept = 0,
                deletedBack = 0;
            std::vector<std::string> lost;
            for (const RDiskEntry& e : img->Entries) {
                SCOPED_TRACE(e.Path);
                if (e.Deleted) {
                    // Never taken for a live file, wherever it would land.
                    if (!e.IsDir && e.SizeBytes > 0 &&
                        copiedAnywhere(e.SizeBytes, [&](const std::string& c) {
                            return Sha256_Hex(c) == e.Sha256;
                        })) {
                        ++deletedBack;
                        ADD_FAILURE() << "deleted file copied";
                    }
                    continue;
                }
                const RDosPath& p = dos.at(e.Path);
                bool split = false;
                const auto place = Expected_Place(*img, e, p, damage, split);
                std::string host = "ROOT", batchPath = "\\ROOT";
                for (const auto& part : place.value_or(std::vector<std::string>{})) {
                    host += "/" + Cp437_To_Utf8(part);
                    batchPath += "\\" + part;
                }
                const Longint start =
                    e.Clusters.empty() ? 0 : static_cast<Longint>(e.Clusters.front());
                const std::string kept = start >= 2 ? d->Nfs->LFN->Get_LFN(start) : "";
                const std::size_t nameAt = e.Path.find_last_of('/', e.Path.size() - 2) + 1;
                const std::string name =
                    e.Path.substr(nameAt, e.Path.size() - nameAt - (e.IsDir ? 1 : 0));
                const bool tilde = p.Parts.back().find('~') != std::string::npos;
                bool here = false;
                if (e.IsDir) {
                    here = place && fs::is_directory(dest.File(host));
                } else if (e.SizeBytes == 0) {
                    // Made empty where its entry is left, with mtools' time.
                    struct stat st {};
                    if (place) {
                        EXPECT_EQ(lstat(dest.File(host).c_str(), &st), 0) << host;
                        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size == 0) << host;
                        EXPECT_NEAR(static_cast<double>(st.st_mtime), 1700000000.0, 2.0);
                    }
                } else {
                    ++files;
                    const std::string want = Entry_Bytes(*img, e);
                    here = place && File_Bytes(dest.File(host)) == want;
                    const bool back =
                        here || copiedAnywhere(e.SizeBytes,
                                               [&](const std::string& c) { return c == want; });
                    std::string own = "ROOT";
                    for (const auto& part : p.Parts)
                        own += "/" + Cp437_To_Utf8(part);
                    atOwnPath += own == host ? here : File_Bytes(dest.File(own)) == want;
                    atPath += here;
                    exact += back;
                    // Without the FAT a fragmented file is completed by
                    // contiguity: it takes the clusters that follow its
                    // start, in its span those of files whose entries are
                    // not yet known too.
                    bool inFragmentedSpan = false;
                    for (const RDiskEntry& f : img->Entries)
                        inFragmentedSpan = inFragmentedSpan ||
                                           (f.Fragmented && !f.IsDir && !f.Deleted && &f != &e &&
                                            e.Clusters.front() > f.Clusters.front() &&
                                            e.Clusters.front() < f.Clusters.back());
                    // What each damage must give: with a FAT every file whose
                    // entry is left, at its place; without, every contiguous
                    // one out of such a span.
                    if (damage.Fat && place) {
                        EXPECT_TRUE(here) << "not at " << host;
                    }
                    if (!damage.Fat && !e.Fragmented && !inFragmentedSpan) {
                        EXPECT_TRUE(back) << "contiguous file lost";
                    }
                    if (!back) {
                        const char* cause = !place ? "its entry was in the zeroed root cluster"
                                            : !damage.Fat && e.Fragmented ? "fragmented, and no FAT"
                                            : !damage.Fat && inFragmentedSpan
                                                ? "inside a fragmented file's span, and no FAT"
                                                : "UNEXPLAINED";
                        lost.push_back(e.Path + ": " + cause);
                    } else if (!here) {
                        lost.push_back(e.Path + ": exact, but not at its place, " +
                                       host);
                    }
                }
                if (start < 2)
                    continue;
                // Only a short name with "~" has its long name kept, and a
                // kept name is the right one; a directory read along its
                // chain misses none.
                if (!tilde) {
                    EXPECT_EQ(kept, "") << "a long name without \"~\" in the short one";
                    continue;
                }
                ++names;
                namesKept += Cp850_To_Utf8(kept) == name;
                EXPECT_TRUE(kept.empty() || Cp850_To_Utf8(kept) == name)
                    << "long name \"" << kept << "\"";
                if (damage.Fat && place && !split) {
                    EXPECT_EQ(Cp850_To_Utf8(kept), name) << "long name";
                }
                if (!kept.empty() && here) {
                    EXPECT_NE(batch.find("ren \"" + batchPath + "\" \"" + kept + "\"\r\n"),
                              std::string::npos)
                        << batchPath;
                }
            }
            EXPECT_EQ(deletedBack, 0);

            char line[200];
            std::snprintf(line, sizeof line,
                          "[ figures  ] hard tree, %-36s %3d files, %3d exact, %3d at their 8.3 "
                          "path, %3d under "
                          "dummies, %3d of %3d long names\n",
                          (what + ":").c_str(), files, exact, atOwnPath, atPath - atOwnPath,
                          namesKept, names);
            figures += line;
            for (const auto& l : lost)
                figures += "[ lost     ]     " + l + "\n";

            d.reset();
            Clear_Disk_Sources();
            struct stat st1 {};
            ASSERT_EQ(stat(img->Path.c_str(), &st1), 0);
            EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
            EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
            EXPECT_EQ(Data_Digest(img->Path), before);
        }
    }
    std::cout << figures;
}

} // namespace
