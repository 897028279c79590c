// `vellomar --recover DISK --mount DIR` run as a user runs it, on damaged
// mkfs.fat/mtools images: the tree under DIR against the manifest (long
// names in UTF-8) and against a long-name copy of the same disk, writes
// refused with EROFS, parallel readers at random offsets, the end by Ctrl-C,
// SIGTERM or fusermount3 -u, a loaded recovery, and the mount points that are
// refused. Needs /dev/fuse (CI runs as root); skipped, saying why, without.

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

#include "mount/MountedRun.h"
#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Every file and directory below Root: its path relative to Root
// (directories end in "/"), a file's SHA-256 or "dir", and its mode and
// modification time.
struct RSeen {
    std::string Hash;
    mode_t Mode = 0;
    time_t MTime = 0;
    bool operator==(const RSeen&) const = default;
};
std::map<std::string, RSeen> Tree_Of(const std::string& Root) {
    std::map<std::string, RSeen> t;
    for (auto it = fs::recursive_directory_iterator(Root); it != fs::recursive_directory_iterator();
         ++it) {
        struct stat st;
        EXPECT_EQ(lstat(it->path().c_str(), &st), 0) << it->path();
        const std::string rel = fs::relative(it->path(), Root).string();
        const bool dir = S_ISDIR(st.st_mode);
        t[dir ? rel + "/" : rel] = {dir ? "dir" : Sha256_Hex(File_Bytes(it->path().string())),
                                    st.st_mode, st.st_mtime};
    }
    return t;
}

std::map<std::string, std::string> Hashes(const std::map<std::string, RSeen>& Tree) {
    std::map<std::string, std::string> h;
    for (const auto& [path, seen] : Tree)
        h[path] = seen.Hash;
    return h;
}

// A directory the recovery made for a lost group: named by its number in
// hex, dated when the recovery ran.
bool Is_Dummy(const std::string& Path) {
    return Path.size() == 9 && Path.back() == '/' &&
           Path.find_first_not_of("0123456789ABCDEF") == 8;
}

std::map<std::string, std::string> Manifest_Tree(const RDiskImage& Img) {
    std::map<std::string, std::string> t;
    for (const RDiskEntry& e : Img.Entries)
        if (!e.Deleted)
            t[e.Path] = e.IsDir ? "dir" : e.Sha256;
    return t;
}

// Threads that read the files of Want (path below Dir -> bytes) at random
// offsets, in pieces of random size, each through a descriptor of its own;
// the first difference each thread met, "" for none.
std::vector<std::string> Parallel_Reads(const std::string& Dir,
                                        const std::map<std::string, std::string>& Want) {
    std::vector<const std::pair<const std::string, std::string>*> files;
    for (const auto& f : Want)
        files.push_back(&f);
    constexpr int THREADS = 8, READS = 200;
    std::vector<std::string> failures(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            std::mt19937_64 random(static_cast<unsigned>(t + 11));
            std::string buf;
            for (int i = 0; i < READS && failures[t].empty(); ++i) {
                const auto& [path, bytes] = *files[random() % files.size()];
                const int fd = open((Dir + "/" + path).c_str(), O_RDONLY);
                if (fd < 0) {
                    failures[t] = path + ": " + std::strerror(errno);
                    break;
                }
                const std::size_t at = random() % (bytes.size() + 1000);
                const std::size_t count = 1 + random() % 200000;
                buf.assign(count, '\0');
                const ssize_t n = pread(fd, buf.data(), count, static_cast<off_t>(at));
                close(fd);
                const std::string want = at < bytes.size() ? bytes.substr(at, count) : "";
                if (n != static_cast<ssize_t>(want.size()) ||
                    buf.compare(0, want.size(), want) != 0)
                    failures[t] = path + " at " + std::to_string(at) + " for " +
                                  std::to_string(count) + ": " + std::to_string(n) + " bytes";
            }
        });
    for (auto& t : threads)
        t.join();
    return failures;
}

class MountTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = Why_No_Mount();
        if (!why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(MountTest, TheUnicodeTreeReadsAsTheManifestSaysAndRefusesWrites) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string mnt = dir.File("mnt"); // made by the run
    TMountedRun run(VM_VELLOMAR, {"--recover", img->Path, "--mount", mnt}, mnt);
    ASSERT_TRUE(run.Wait_Mounted()) << run.Err();
    EXPECT_NE(run.Err().find("read-only at " + mnt), std::string::npos) << run.Err();

    const auto seen = Tree_Of(mnt);
    EXPECT_EQ(Hashes(seen), Manifest_Tree(*img));
    for (const auto& [path, s] : seen)
        EXPECT_EQ(s.Mode, path.ends_with("/") ? S_IFDIR | 0555u : S_IFREG | 0444u) << path;

    // Every way of changing it is refused as a read-only file system.
    const std::string file = mnt + "/Фото/Снимок 001.jpg";
    const std::string sub = mnt + "/Фото";
    struct RChange {
        const char* What;
        std::function<int()> Try;
    } changes[] = {
        {"open for writing", [&] { return open(file.c_str(), O_WRONLY); }},
        {"create", [&] { return open((sub + "/new.txt").c_str(), O_WRONLY | O_CREAT, 0644); }},
        {"mkdir", [&] { return mkdir((sub + "/new").c_str(), 0755); }},
        {"rename", [&] { return rename(file.c_str(), (sub + "/moved.jpg").c_str()); }},
        {"unlink", [&] { return unlink(file.c_str()); }},
        {"rmdir", [&] { return rmdir((mnt + "/日本語").c_str()); }},
        {"chmod", [&] { return chmod(file.c_str(), 0666); }},
        {"truncate", [&] { return truncate(file.c_str(), 0); }},
        {"symlink", [&] { return symlink("x", (sub + "/link").c_str()); }},
        {"utimes", [&] { return utimes(file.c_str(), nullptr); }},
    };
    for (const RChange& c : changes) {
        errno = 0;
        const int r = c.Try();
        EXPECT_EQ(r, -1) << c.What;
        EXPECT_EQ(errno, EROFS) << c.What << ": " << std::strerror(errno);
        if (r >= 0)
            close(r);
    }
    EXPECT_EQ(Hashes(Tree_Of(mnt)), Manifest_Tree(*img));

    std::map<std::string, std::string> bytes;
    for (const RDiskEntry& e : img->Entries)
        if (!e.Deleted && !e.IsDir)
            bytes[e.Path] = Entry_Bytes(*img, e);
    for (const std::string& f : Parallel_Reads(mnt, bytes))
        EXPECT_EQ(f, "");

    // Ctrl-C unmounts and ends the run, a file still open or not (an open
    // file gets no release: the run must not leak it).
    const int held = open(file.c_str(), O_RDONLY);
    EXPECT_GE(held, 0) << std::strerror(errno);
    EXPECT_EQ(run.Stop(SIGINT), 0) << run.Err();
    EXPECT_FALSE(Is_Mounted(mnt));
    if (held >= 0)
        close(held);
}

// The hard tree without its root's first cluster (lost groups come back as
// dummy directories): the mount shows what a --long-names copy writes, names,
// bytes, and dates alike; parallel readers of its large files get the
// copy's bytes; fusermount3 -u ends the run.
TEST_F(MountTest, ShowsWhatTheLongNameCopyWrites) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "root", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string out = dir.File("out"), mnt = dir.File("mnt");
    const RRun copy = Run_Program(std::string(VM_VELLOMAR) + " --recover '" + img->Path +
                                  "' --to '" + out + "' --long-names");
    ASSERT_EQ(copy.Exit, 0) << copy.Err;
    const auto copied = Tree_Of(out + "/ROOT");

    TMountedRun run(VM_VELLOMAR, {"--recover", img->Path, "--mount", mnt}, mnt);
    ASSERT_TRUE(run.Wait_Mounted()) << run.Err();
    const auto seen = Tree_Of(mnt);
    ASSERT_EQ(seen.size(), copied.size());
    for (const auto& [path, c] : copied) {
        SCOPED_TRACE(path);
        ASSERT_EQ(seen.count(path), 1u);
        EXPECT_EQ(seen.at(path).Hash, c.Hash);
        if (!Is_Dummy(path)) {
            EXPECT_EQ(seen.at(path).MTime, c.MTime);
        }
    }
    int dummies = 0;
    for (const auto& [path, s] : seen)
        dummies += Is_Dummy(path);
    EXPECT_GT(dummies, 0);

    std::map<std::string, std::string> bytes;
    for (const auto& [path, c] : copied)
        if (c.Hash != "dir")
            bytes[path] = File_Bytes(out + "/ROOT/" + path);
    for (const std::string& f : Parallel_Reads(mnt, bytes))
        EXPECT_EQ(f, "");

    const RRun unmount = Run_Program("fusermount3 -u '" + mnt + "'");
    EXPECT_EQ(unmount.Exit, 0) << unmount.Err;
    EXPECT_EQ(run.Exit_Status(), 0) << run.Err();
    EXPECT_FALSE(Is_Mounted(mnt));
}

// Loaded, the recovery mounts as collected; SIGTERM unmounts cleanly, even
// with a directory still open (no release comes for it: the run must not
// leak what its listing holds), and a run killed outright leaves no dead
// mount behind either.
TEST_F(MountTest, MountsALoadedRecoveryAndGoesWithItsProcess) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string saved = dir.File("card.vel"), mnt = dir.File("mnt");
    const RRun save = Run_Program(std::string(VM_VELLOMAR) + " --recover '" + img->Path +
                                  "' --list --save '" + saved + "'");
    ASSERT_EQ(save.Exit, 0) << save.Err;
    struct RCase {
        int Signal;
        int Exit; // -1: ended by the signal
        bool HoldDir;
    } cases[] = {{SIGTERM, 0, false}, {SIGTERM, 0, true}, {SIGKILL, -1, false}};
    for (const RCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.Signal)) + (c.HoldDir ? ", a directory held" : ""));
        TMountedRun run(VM_VELLOMAR, {"--recover", img->Path, "--load", saved, "--mount", mnt},
                        mnt);
        ASSERT_TRUE(run.Wait_Mounted()) << run.Err();
        // Loaded, not identified again: no structure report.
        EXPECT_EQ(run.Out(), "");
        EXPECT_EQ(Hashes(Tree_Of(mnt)), Manifest_Tree(*img));
        DIR* held = c.HoldDir ? opendir((mnt + "/Фото").c_str()) : nullptr;
        EXPECT_EQ(held != nullptr, c.HoldDir) << std::strerror(errno);
        if (held != nullptr) {
            EXPECT_NE(readdir(held), nullptr);
        }
        EXPECT_EQ(run.Stop(c.Signal), c.Exit) << run.Err();
        if (held != nullptr)
            closedir(held);
        // The unmount after a kill comes from fusermount3, a moment later.
        for (int i = 0; i < 500 && Is_Mounted(mnt); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(Is_Mounted(mnt));
    }
}

// Refused before anything is mounted; no FUSE needed.
TEST(MountCommandLine, UsageErrorsAndMountPointsThatAreRefused) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "fat1", &why, "unicode");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    TScratchDir::Put_File(dir.File("plain"), "a file");
    const std::string disk = "'" + img->Path + "'";
    struct RCase {
        std::string Args;
        std::string Said;
    } cases[] = {
        {"--recover " + disk + " --mount '" + dir.File("m") + "' --to '" + dir.File("t") + "'",
         "--mount goes without --to and --list"},
        {"--recover " + disk + " --mount '" + dir.File("m") + "' --list",
         "--mount goes without --to and --list"},
        {"--mount '" + dir.File("m") + "'", "go with --recover DISK"},
        {"--recover " + disk + " --mount " + disk,
         "refusing to mount at " + img->Path + ": it lies on the disk being recovered"},
        {"--recover " + disk + " --mount '" + dir.File("plain") + "'",
         "cannot create the mount point " + dir.File("plain")},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.Args);
        const RRun r = Run_Program(std::string(VM_VELLOMAR) + " " + c.Args);
        EXPECT_EQ(r.Exit, 2) << r.Err;
        EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir.File("m")));
    EXPECT_FALSE(fs::exists(dir.File("t")));
    const RRun help = Run_Program(std::string(VM_VELLOMAR) + " --help");
    EXPECT_NE(help.Out.find("--mount DIR"), std::string::npos) << help.Out;
}

} // namespace
