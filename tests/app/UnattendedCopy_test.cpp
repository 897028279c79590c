// What the unattended command writes below its destination, and how it
// tells what it could not write: names a damaged table gives twice, chains
// that end before their files, links planted in the destination, a full and
// a read-only destination, and Ctrl-C during a large file.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/CameraDisk.h"
#include "support/DiskImages.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"
#include "util/CodePage.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

RRun Run_Vellomar(const std::string& Args) {
    return Run_Program(std::string(VM_VELLOMAR) + " " + Args);
}

// What make_copy_disk.sh writes into a file: Line over and over, cut to Size.
std::string Fill(const std::string& Line, std::size_t Size) {
    std::string s;
    while (s.size() < Size)
        s += Line + "\n";
    return s.substr(0, Size);
}

// The number N in "... N <What>" of the summary line, -1 when missing.
long Figure(const std::string& Err, const std::string& What) {
    const std::size_t line = Err.find("Recovered ");
    const std::size_t at = line == std::string::npos ? line : Err.find(" " + What, line);
    if (at == std::string::npos)
        return -1;
    const std::size_t from = Err.find_last_of(" (", at - 1);
    return std::stol(Err.substr(from + 1, at - from - 1));
}

// The lines of Text that contain What.
std::vector<std::string> Lines_With(const std::string& Text, const std::string& What) {
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < Text.size();) {
        std::size_t end = Text.find('\n', from);
        if (end == std::string::npos)
            end = Text.size();
        const std::string line = Text.substr(from, end - from);
        if (line.find(What) != std::string::npos)
            lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

// As root a private mount namespace lets a test mount a small or read-only
// file system where the destination is; elsewhere the test is skipped.
bool Mounts_Possible(std::string& Why) {
    if (geteuid() != 0 || Run_Program("unshare -m true").Exit != 0 ||
        Run_Program("command -v mount").Exit != 0) {
        Why = "needs root and unshare(1) to mount a destination of its own";
        return false;
    }
    return true;
}

// The live files of the manifest: host path of the copy (short names, as
// ROOT/...) -> size.
std::map<std::string, std::uint64_t> Copied_Sizes(const RDiskImage& Img) {
    std::map<std::string, std::uint64_t> sizes;
    for (const auto& [path, dos] : Dos_Paths(Img)) {
        const RDiskEntry* e = Img.Find(path);
        if (e == nullptr || e->IsDir)
            continue;
        std::string host = "ROOT";
        for (const std::string& p : dos.Parts)
            host += "/" + Cp437_To_Utf8(p);
        sizes[host] = e->SizeBytes;
    }
    return sizes;
}

TEST(UnattendedCopy, ASecondFileOfTheSameNameGetsANumberedName) {
    TScratchDir dir;
    const std::string img = dir.File("copy.img");
    std::string why;
    if (!Run_Fixture_Script("make_copy_disk.sh", "'" + img + "'", &why))
        GTEST_SKIP() << why;
    const std::string out = dir.File("out");
    // A second run into the same destination writes the same names again:
    // what the first wrote is replaced, nothing numbered twice.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const RRun r = Run_Vellomar("--recover '" + img + "' --to '" + out + "'");
        EXPECT_EQ(r.Exit, 4) << r.Err; // END.BIN comes back incomplete
        EXPECT_EQ(Figure(r.Err, "under a numbered name"), 1) << r.Err;
        EXPECT_EQ(Figure(r.Err, "files could not be written"), 0) << r.Err;
        const std::set<std::string> dups = {TScratchDir::Contents(out + "/ROOT/DUP.TXT"),
                                            TScratchDir::Contents(out + "/ROOT/DUP~1.TXT")};
        EXPECT_EQ(dups,
                  (std::set<std::string>{Fill("DUP.TXT first", 220), Fill("DUP.TXT second", 120)}));
        EXPECT_FALSE(fs::exists(out + "/ROOT/DUP~2.TXT"));
        EXPECT_NE(r.Err.find("***WARNING: " + out +
                             "/ROOT/DUP.TXT was written by this copy "
                             "already: this file is " +
                             out + "/ROOT/DUP~1.TXT"),
                  std::string::npos)
            << r.Err;
        // A file and a directory of one name: whichever comes second is
        // numbered.
        const bool fileFirst = fs::is_directory(out + "/ROOT/SAME~1");
        const std::string file = out + (fileFirst ? "/ROOT/SAME" : "/ROOT/SAME~1");
        const std::string sub = out + (fileFirst ? "/ROOT/SAME~1" : "/ROOT/SAME");
        EXPECT_EQ(TScratchDir::Contents(file), Fill("SAME the file", 50));
        EXPECT_EQ(TScratchDir::Contents(sub + "/INNER.TXT"), Fill("INNER.TXT in SAME", 30));
    }
}

TEST(UnattendedCopy, AFileWhoseChainEndsEarlyIsMarkedKeptAndCounted) {
    TScratchDir dir;
    const std::string img = dir.File("copy.img");
    std::string why;
    if (!Run_Fixture_Script("make_copy_disk.sh", "'" + img + "'", &why))
        GTEST_SKIP() << why;
    const RRun list = Run_Vellomar("--recover '" + img + "' --list");
    ASSERT_EQ(list.Exit, 0) << list.Err;
    const auto end = Lines_With(list.Out, "ROOT/END.BIN ");
    ASSERT_EQ(end.size(), 1u) << list.Out;
    EXPECT_TRUE(end[0].ends_with(" incomplete")) << end[0];
    const auto keep = Lines_With(list.Out, "ROOT/KEEP.TXT ");
    ASSERT_EQ(keep.size(), 1u) << list.Out;
    EXPECT_TRUE(keep[0].ends_with(" complete")) << keep[0];

    const std::string out = dir.File("out");
    const RRun r = Run_Vellomar("--recover '" + img + "' --to '" + out + "'");
    EXPECT_EQ(r.Exit, 4) << r.Err;
    EXPECT_EQ(Figure(r.Err, "incomplete"), 1) << r.Err;
    EXPECT_EQ(TScratchDir::Contents(out + "/ROOT/END.BIN"), Fill("END.BIN", 512));
    EXPECT_NE(r.Err.find("ends after 512 of 1536 bytes: kept incomplete"), std::string::npos)
        << r.Err;
    // Only what the mask lets through counts: here all of it comes whole.
    const RRun masked =
        Run_Vellomar("--recover '" + img + "' --to '" + dir.File("masked") + "' --mask KEEP.TXT");
    EXPECT_EQ(masked.Exit, 0) << masked.Err;
    EXPECT_EQ(Figure(masked.Err, "left out by the mask"), 5) << masked.Err;
    EXPECT_EQ(TScratchDir::Contents(dir.File("masked/ROOT/KEEP.TXT")), Fill("KEEP.TXT", 700));
}

TEST(UnattendedCopy, LinksPlantedInTheDestinationAreNeverFollowed) {
    std::string why;
    const RDiskImage* img = Disk_Image(8, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir, outside;
    // Where the photos would go, and what a rename or a copy would change.
    fs::create_directories(outside.File("photos/HOLIDA~1"));
    TScratchDir::Put_File(outside.File("photos/HOLIDA~1/BEACHP~1.RAW"), "mine");
    TScratchDir::Put_File(outside.File("target.txt"), "precious");
    fs::create_directories(dir.File("ROOT"));
    // Where the long-name copy puts the photos' directory.
    ASSERT_EQ(symlink(outside.File("photos").c_str(), dir.File("ROOT/Photos").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("target.txt").c_str(), dir.File("LONGNAME.BAT").c_str()), 0);
    const RRun r =
        Run_Vellomar("--recover '" + img->Path + "' --to '" + dir.Path + "' --long-names");
    EXPECT_EQ(r.Exit, 4) << r.Err;
    EXPECT_NE(r.Err.find("can't create directory " + dir.Path +
                         "/ROOT/Photos: it is a symbolic link, not followed"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("vellomar: cannot write " + dir.Path +
                         "/LONGNAME.BAT: it is a symbolic link, not followed"),
              std::string::npos)
        << r.Err;
    // Both photos are not written, and said so.
    EXPECT_EQ(Figure(r.Err, "files could not be written"), 2) << r.Err;
    std::set<std::string> left;
    for (const auto& f : fs::recursive_directory_iterator(outside.Path))
        left.insert(f.path().lexically_relative(outside.Path).string());
    EXPECT_EQ(left, (std::set<std::string>{"photos", "photos/HOLIDA~1",
                                           "photos/HOLIDA~1/BEACHP~1.RAW", "target.txt"}));
    EXPECT_EQ(TScratchDir::Contents(outside.File("photos/HOLIDA~1/BEACHP~1.RAW")), "mine");
    EXPECT_EQ(TScratchDir::Contents(outside.File("target.txt")), "precious");
    EXPECT_TRUE(fs::is_symlink(dir.File("ROOT/Photos")));
    EXPECT_TRUE(fs::is_symlink(dir.File("LONGNAME.BAT")));
    // Beside them the copy and its long names go on.
    EXPECT_EQ(TScratchDir::Contents(dir.File("ROOT/AUTOEXEC.BAT")).size(), 37u);
    EXPECT_TRUE(fs::exists(dir.File("ROOT/Read Me First.txt")));
}

// A destination that fills up: each file that does not fit is told once
// with the system's reason and goes; the files that stay are whole, and the
// run goes on to the end.
TEST(UnattendedCopy, AFullDestinationTellsEachFileOnceAndLeavesNoPart) {
    std::string why;
    if (!Mounts_Possible(why))
        GTEST_SKIP() << why;
    const RDiskImage* img = Disk_Image(8, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string out = dir.File("out"), list = dir.File("list");
    fs::create_directories(out);
    const RRun r =
        Run_Program("unshare -m sh -c 'mount -t tmpfs -o size=256k tmpfs " + out + " && " +
                    VM_VELLOMAR + " --recover " + img->Path + " --to " + out + "; s=$?; find " +
                    out + " -type f -printf \"%s %P\\n\" >" + list + "; exit $s'");
    EXPECT_EQ(r.Exit, 4) << r.Err;
    const long failed = Figure(r.Err, "files could not be written");
    EXPECT_GT(failed, 0) << r.Err;
    const auto told = Lines_With(r.Err, "Error writing to ");
    std::set<std::string> files;
    for (const std::string& line : told) {
        EXPECT_TRUE(
            line.ends_with(": No space left on device; the partial file is removed. Cancel?"))
            << line;
        files.insert(line.substr(0, line.find(": No space")));
    }
    EXPECT_EQ(static_cast<long>(told.size()), failed) << r.Err;
    EXPECT_EQ(files.size(), told.size()); // once per file
    EXPECT_FALSE(
        Lines_With(r.Err, "vellomar: " + out + "/LONGNAME.BAT was not written whole").empty())
        << r.Err;
    // What stayed is whole.
    const auto sizes = Copied_Sizes(*img);
    std::istringstream in(TScratchDir::Contents(list));
    std::uint64_t size = 0;
    std::string path;
    int stayed = 0;
    while (in >> size && std::getline(in >> std::ws, path)) {
        if (path == "LONGNAME.BAT" || path == "longname.sh")
            continue;
        ++stayed;
        ASSERT_EQ(sizes.count(path), 1u) << path;
        EXPECT_EQ(size, sizes.at(path)) << path;
    }
    EXPECT_EQ(stayed, Figure(r.Err, "files,")) << r.Err;
}

TEST(UnattendedCopy, AReadOnlyDestinationTellsEveryFileAndEndsWith4) {
    std::string why;
    if (!Mounts_Possible(why))
        GTEST_SKIP() << why;
    const RDiskImage* img = Disk_Image(8, "boot", &why);
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string out = dir.File("out");
    fs::create_directories(out);
    const RRun r = Run_Program("unshare -m sh -c 'mount -t tmpfs -o ro tmpfs " + out + " && exec " +
                               VM_VELLOMAR + " --recover " + img->Path + " --to " + out + "'");
    EXPECT_EQ(r.Exit, 4) << r.Err;
    const long files = static_cast<long>(Copied_Sizes(*img).size());
    EXPECT_NE(r.Err.find(": 0 files, 0 bytes written"), std::string::npos) << r.Err;
    EXPECT_EQ(Figure(r.Err, "files could not be written"), files) << r.Err;
    EXPECT_EQ(
        Lines_With(r.Err, "can't create directory " + out + "/ROOT: Read-only file system").size(),
        1u)
        << r.Err;
    EXPECT_EQ(static_cast<long>(
                  Lines_With(r.Err, " not written: its directory could not be made").size()),
              files)
        << r.Err;
}

// Ctrl-C while a file of 2 GiB is copied: the program stops, the part of
// the file goes, and the file is counted as not written.
TEST(UnattendedCopy, CtrlCDuringALargeFileStopsAndRemovesIt) {
    std::string why;
    const RDiskImage* img = Disk_Image(64, "fat1", &why, "big");
    if (img == nullptr)
        GTEST_SKIP() << why;
    TScratchDir dir;
    const std::string out = dir.File("out"), err = dir.File("stderr");
    const std::string video = out + "/ROOT/VIDEO/HOLIDA~1.MP4";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {VM_VELLOMAR, "--recover", img->Path, "--to", out};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VM_VELLOMAR, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Held still once the video has begun, so the signal is known to come
    // in the middle of it.
    int status = 0;
    bool ended = false, stopped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ended && !stopped && std::chrono::steady_clock::now() < until) {
        struct stat st;
        if (stat(video.c_str(), &st) == 0 && st.st_size > 0) {
            kill(pid, SIGSTOP);
            stopped = stat(video.c_str(), &st) == 0 && st.st_size < 2147483748;
            if (!stopped)
                kill(pid, SIGCONT);
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (stopped) {
        kill(pid, SIGINT);
        kill(pid, SIGCONT);
    }
    if (!ended) {
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    if (!stopped)
        GTEST_SKIP() << "the copy of the video ended before it could be stopped";
    const std::string said = TScratchDir::Contents(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << said;
    EXPECT_FALSE(fs::exists(video));
    EXPECT_GE(Figure(said, "files could not be written"), 1) << said;
    EXPECT_NE(said.find("vellomar: copy canceled"), std::string::npos) << said;
}

} // namespace
