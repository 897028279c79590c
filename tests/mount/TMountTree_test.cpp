// The mounted tree without FUSE, over recoveries of real mkfs.fat/mtools
// images: its names, sizes, dates and bytes are those of a long-name copy
// of the same recovery (numbered names, a chain that ends early, dummy
// directories, unreadable sectors), and reads at any offset from many
// threads give the copy's bytes.

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

#include "mount/TMountTree.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/CameraDisk.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScatteredBadSectors.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"

namespace fs = std::filesystem;

namespace {

// A recovery in this process, as the unattended command makes it.
class TMountTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Register_Collection_Types();
        SavedStrategy = Get_Stream_Strategy();
        Set_Stream_Strategy("M");
        Host.RecOptions = opLfnSupport | opAutoIdentify;
        Null = std::fopen("/dev/null", "w");
    }
    void TearDown() override {
        Set_Stream_Strategy(SavedStrategy);
        if (Null != nullptr)
            std::fclose(Null);
    }
    // Identified and collected; nullptr (with a failure) when it is not.
    std::unique_ptr<TDriveHandler> Recover(const std::string& Image, bool BadSectors) {
        int err = 0;
        std::unique_ptr<TSectorReader> reader = Open_Sector_Reader(Image, err);
        if (BadSectors)
            reader = std::make_unique<OScatteredBadSectors>(std::move(reader));
        auto d = Image_Handler(Image, Null, std::move(reader));
        EXPECT_NE(d, nullptr);
        if (d == nullptr)
            return nullptr;
        d->Identify();
        EXPECT_TRUE(d->Is_Identified());
        if (!d->Is_Identified())
            return nullptr;
        d->Collect_Cluster();
        EXPECT_NE(d->Nfs, nullptr);
        return d->Nfs != nullptr ? std::move(d) : nullptr;
    }

    TTestHost Host;
    FILE* Null = nullptr;
    std::string SavedStrategy;
};

// All of File through reads of Piece bytes.
std::string Read_Whole(TMountTree& T, const OMountFile& File, std::size_t Piece) {
    std::string all;
    std::string buf(Piece, '\0');
    for (;;) {
        const std::int64_t n = T.Read(File, static_cast<std::int64_t>(all.size()), Piece,
                                      reinterpret_cast<Byte*>(buf.data()));
        if (n <= 0)
            break;
        all.append(buf, 0, static_cast<std::size_t>(n));
    }
    return all;
}

// What the tree and a copy show of one entry: kind, bytes and date.
struct RShown {
    bool Dir = false;
    std::string Bytes;
    time_t MTime = 0;
    bool operator==(const RShown&) const = default;
};

std::map<std::string, RShown> Tree_Shown(TMountTree& T) {
    std::map<std::string, RShown> shown;
    std::vector<std::pair<std::uint32_t, std::string>> todo = {{0, ""}};
    while (!todo.empty()) {
        const auto [no, path] = todo.back();
        todo.pop_back();
        for (const std::uint32_t child : T.Node(no).Children) {
            const RMountNode& n = T.Node(child);
            const std::string p = path.empty() ? n.Name : path + "/" + n.Name;
            EXPECT_EQ(T.Find("/" + p), child) << p;
            EXPECT_EQ(T.Child(no, n.Name), child) << p;
            EXPECT_EQ(T.Child(no, n.Name + "/"), -1) << p;
            RShown s;
            s.Dir = n.IsDir;
            s.MTime = n.MTime;
            if (n.IsDir) {
                todo.push_back({child, p});
            } else {
                auto f = T.Open(child);
                EXPECT_NE(f, nullptr) << p;
                // An odd piece: reads that start and end inside clusters.
                if (f != nullptr)
                    s.Bytes = Read_Whole(T, *f, 7777);
                EXPECT_EQ(static_cast<std::int64_t>(s.Bytes.size()), n.SizeBytes) << p;
            }
            shown[p] = s;
        }
    }
    return shown;
}

std::map<std::string, RShown> Copy_Shown(const std::string& Root) {
    std::map<std::string, RShown> shown;
    for (auto it = fs::recursive_directory_iterator(Root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        EXPECT_EQ(lstat(it->path().c_str(), &st), 0);
        RShown s;
        s.Dir = S_ISDIR(st.st_mode);
        s.MTime = st.st_mtime;
        if (!s.Dir)
            s.Bytes = File_Bytes(it->path().string());
        shown[fs::relative(it->path(), Root).string()] = s;
    }
    return shown;
}

TEST_F(TMountTreeTest, ShowsWhatALongNameCopyWrites) {
    TScratchDir dir;
    const std::string copyDisk = dir.File("copy.img");
    std::string why;
    if (!Run_Fixture_Script("make_copy_disk.sh", "'" + copyDisk + "'", &why))
        GTEST_SKIP() << why;
    struct RCase {
        const char* What;
        std::string Image;
        bool BadSectors;
        std::vector<std::string> Expected; // paths the case is about
    } cases[] = {
        {"one name twice, a file and a directory of one name, a chain that ends early",
         copyDisk,
         false,
         {"DUP.TXT", "DUP~1.TXT", "SAME", "SAME~1", "END.BIN"}},
        {"the unicode tree without its first FAT",
         "",
         false,
         {"Фото/Снимок 001.jpg", "📷 camera.jpg"}},
        {"the hard tree without its root's first cluster: dummy directories", "", false, {}},
        {"the hard tree without FATs, with unreadable sectors", "", true, {}},
    };
    const RDiskImage* unicode = Disk_Image(8, "fat1", &why, "unicode");
    const RDiskImage* root = Disk_Image(8, "root", &why, "hard");
    const RDiskImage* fats = Disk_Image(8, "fats", &why, "hard");
    if (unicode == nullptr || root == nullptr || fats == nullptr)
        GTEST_SKIP() << why;
    cases[1].Image = unicode->Path;
    cases[2].Image = root->Path;
    cases[3].Image = fats->Path;
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto d = Recover(c.Image, c.BadSectors);
        ASSERT_NE(d, nullptr);
        TScratchDir out;
        ASSERT_TRUE(fs::create_directory(out.File("ROOT")));
        WalkControl.Reset();
        d->Retrieve_from_FET(0, out.File("ROOT/"), true, "*.*", true);
        const std::size_t logged = Host.Lines.size();
        auto tree = TMountTree::Build(*d);
        ASSERT_NE(tree, nullptr);
        EXPECT_FALSE(tree->Canceled);
        const auto shown = Tree_Shown(*tree);
        const auto copied = Copy_Shown(out.File("ROOT"));
        EXPECT_EQ(shown.size(), copied.size());
        for (const auto& [path, s] : copied) {
            const auto it = shown.find(path);
            if (it == shown.end()) {
                ADD_FAILURE() << "missing: " << path;
                continue;
            }
            EXPECT_EQ(it->second.Dir, s.Dir) << path;
            EXPECT_EQ(it->second.MTime, s.MTime) << path;
            EXPECT_TRUE(it->second.Bytes == s.Bytes) << path;
        }
        for (const std::string& p : c.Expected)
            EXPECT_EQ(shown.count(p), 1u) << p;
        if (c.Image == copyDisk) {
            // Its first cluster only, as the copy keeps it.
            ASSERT_EQ(shown.count("END.BIN"), 1u);
            EXPECT_EQ(shown.at("END.BIN").Bytes.size(), 512u);
        }
        if (c.Image == root->Path) {
            // The lost groups hang below the root under their hex numbers.
            int dummies = 0;
            for (const auto& [path, s] : shown)
                dummies += s.Dir && path.size() == 8 &&
                           path.find_first_not_of("0123456789ABCDEF") == std::string::npos;
            EXPECT_GT(dummies, 0);
        }
        if (c.BadSectors) {
            // The reads met the unreadable sectors the copy met, and logged them.
            bool errorLogged = false;
            for (std::size_t i = logged; i < Host.Lines.size(); ++i)
                errorLogged = errorLogged || Host.Lines[i].starts_with("***READ ERROR");
            EXPECT_TRUE(errorLogged);
        }
    }
}

TEST_F(TMountTreeTest, ReadsAtAnyOffsetFromManyThreadsGiveTheCopysBytes) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    auto d = Recover(img->Path, false);
    ASSERT_NE(d, nullptr);
    TScratchDir out;
    ASSERT_TRUE(fs::create_directory(out.File("ROOT")));
    WalkControl.Reset();
    d->Retrieve_from_FET(0, out.File("ROOT/"), true, "*.*", true);
    auto tree = TMountTree::Build(*d);
    ASSERT_NE(tree, nullptr);
    struct RFile {
        std::uint32_t No;
        std::string Bytes;
    };
    std::vector<RFile> files;
    std::vector<std::pair<std::uint32_t, std::string>> todo = {{0, ""}};
    while (!todo.empty()) {
        const auto [no, path] = todo.back();
        todo.pop_back();
        for (const std::uint32_t child : tree->Node(no).Children) {
            const std::string p = path + "/" + tree->Node(child).Name;
            if (tree->Node(child).IsDir)
                todo.push_back({child, p});
            else
                files.push_back({child, File_Bytes(out.File("ROOT" + p))});
        }
    }
    ASSERT_GT(files.size(), 10u);
    std::size_t largest = 0;
    for (const RFile& f : files)
        largest = std::max(largest, f.Bytes.size());
    ASSERT_GT(largest, 1000000u);
    constexpr int THREADS = 8, READS = 300;
    std::vector<std::string> failures(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            std::mt19937_64 random(static_cast<unsigned>(t + 1));
            std::string buf;
            for (int i = 0; i < READS && failures[t].empty(); ++i) {
                const RFile& f = files[random() % files.size()];
                auto open = tree->Open(f.No);
                if (open == nullptr) {
                    failures[t] = "no open";
                    break;
                }
                // Offsets up to past the end, pieces up to 300 kB.
                const std::size_t size = f.Bytes.size();
                const std::int64_t at = static_cast<std::int64_t>(random() % (size + 5000));
                const std::size_t count = 1 + random() % 300000;
                buf.assign(count, '\xAA');
                const std::int64_t n =
                    tree->Read(*open, at, count, reinterpret_cast<Byte*>(buf.data()));
                const std::string want = static_cast<std::size_t>(at) < size
                                             ? f.Bytes.substr(static_cast<std::size_t>(at), count)
                                             : "";
                if (n != static_cast<std::int64_t>(want.size()) ||
                    buf.compare(0, want.size(), want) != 0)
                    failures[t] = "file " + std::to_string(f.No) + " at " + std::to_string(at) +
                                  " for " + std::to_string(count) + ": " + std::to_string(n) +
                                  " bytes, wanted " + std::to_string(want.size());
            }
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;
}

} // namespace
