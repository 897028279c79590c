// The cluster collection on a small hand-made volume: the stages and their
// lines, with and without the damaged FAT, the switches, every cancel check,
// the two snapshots of /KEEP and /RST, and volumes too small to walk. Then
// the whole road on the real images: identification, collection, and the
// copy of the whole tree, compared with what mtools put on the volume.

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/NfsVolume.h"
#include "support/ScratchDir.h"
#include "support/TTestHost.h"
#include "tv/objects/TMemoryStream.h"
#include "util/CodePage.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

// The volume: root (cluster 2) with the directory SUB (3), the file
// FILE1.TXT of 3000 bytes in clusters 5 and 9, the empty EMPTY.TXT; SUB
// holds INNER.TXT (cluster 7). Cluster 6 holds data of no file; all other
// clusters are zero. The damaged FAT, when there is one, knows every chain.
struct TSmallVolume : TNfsVolume {
    explicit TSmallVolume(bool WithFat) {
        for (Longint c = 2; c <= LAST; ++c)
            Clear(c);
        for (Longint c : {5, 6, 7, 9})
            Fill(c);
        const Word t = Pack_Time(9, 30, 0), d = Pack_Date(2001, 6, 7);
        Put_Slot(2, 0, Make_Entry("SUB     ", "   ", faDirectory, t, d, 3, 0));
        Put_Slot(2, 1, Make_File("FILE1   TXT", 5, 3000));
        Put_Slot(2, 2, Make_File("EMPTY   TXT", 0, 0));
        Put_Slot(3, 0, Make_Entry(".       ", "   ", faDirectory, t, d, 3, 0));
        Put_Slot(3, 1, Make_Entry("..      ", "   ", faDirectory, t, d, 0, 0));
        Put_Slot(3, 2, Make_File("INNER   TXT", 7, 100));
        D->Nfs.reset();
        D->Read_Hvz();
        if (WithFat) {
            D->Fat = TFat::Init(LAST);
            for (Longint c : {2, 3, 7, 9})
                D->Fat->PutEntry(c, FAT_EOC_LAST);
            D->Fat->PutEntry(5, 9);
        }
    }
};

struct CollectTest : testing::Test {
    TTestHost Host;
    void SetUp() override {
        TClusterClassification::Register();
        Set_Stream_Strategy("M");
    }
    void TearDown() override { Maint_Rst = Maint_Keep = Maint_Fast = Trace = false; }

    bool Logged_Prefix(const std::string& Prefix) const {
        for (const auto& l : Host.Lines)
            if (l.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
    std::vector<Longint> Values(Word Command) const {
        std::vector<Longint> v;
        for (const auto& b : Host.Broadcasts)
            if (b.Command == Command)
                v.push_back(static_cast<Longint>(reinterpret_cast<std::intptr_t>(b.InfoPtr)));
        return v;
    }
};

TEST_F(CollectTest, TheStagesBuildTheNewFileSystem) {
    struct RCase {
        bool WithFat;
        std::vector<Longint> File1; // the clusters FILE1.TXT comes from
    } cases[] = {
        {true, {5, 9}}, {false, {5, 6}}, // without the FAT only contiguity is known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WithFat ? "with FAT" : "without FAT");
        TSmallVolume v(c.WithFat);
        Host.Lines.clear();
        Host.Broadcasts.clear();
        v.D->Collect_Cluster();
        ASSERT_NE(v.D->Nfs, nullptr);
        EXPECT_EQ(Values(cmChangeRecoveryStatus),
                  (std::vector<Longint>{0x200, 0x201, 0x202, 0x300, 0x301, 0x302, 0x303, 0x302,
                                        0x303, 0x400}));
        // One "Read cluster" line per 100 clusters, from cluster 3 on.
        EXPECT_TRUE(Host.Logged("Read cluster 3 (sector " + l2s(100 + 3 * 4) + ")"));
        EXPECT_TRUE(Host.Logged("Read cluster 103 (sector " + l2s(100 + 103 * 4) + ")"));
        EXPECT_FALSE(Logged_Prefix("Read cluster 4 "));
        EXPECT_EQ(Host.Logged("No Fat to scan"), !c.WithFat);
        EXPECT_EQ(Host.Logged("No Fat to check sub dir continuation"), !c.WithFat);
        for (const char* dump :
             {"First evaluation showed:", "Fat scan showed:", "First entry completion showed:",
              "Second entry completion showed:"})
            EXPECT_EQ(Host.Logged(dump), c.WithFat || std::string(dump) != "Fat scan showed:")
                << dump;
        EXPECT_TRUE(Host.Logged("Creating virtual drive (please wait)..."));
        ASSERT_NE(v.D->Nfs->Files, nullptr);
        EXPECT_EQ(v.D->Nfs->Files->Name, "ROOT");
        EXPECT_TRUE(v.D->Nfs->CC->IsClassified(3, clDirStart | clAssigned));
        EXPECT_FALSE(
            v.D->Nfs->CC->IsClassified(2, clDirStart)); // never evaluated, assigned as the root

        TScratchDir dest;
        ASSERT_TRUE(Force_Path(dest.File("ROOT")));
        WalkControl.Reset();
        v.D->Retrieve_from_FET(0, dest.File("ROOT/"), true, "*.*");
        EXPECT_EQ(TScratchDir::Contents(dest.File("ROOT/FILE1.TXT")),
                  TNfsVolume::Expected(c.File1, 3000));
        EXPECT_EQ(TScratchDir::Contents(dest.File("ROOT/SUB/INNER.TXT")),
                  TNfsVolume::Expected({7}, 100));
        EXPECT_TRUE(FileExists(dest.File("ROOT/EMPTY.TXT"))); // made, empty
        EXPECT_EQ(TScratchDir::Contents(dest.File("ROOT/EMPTY.TXT")), "");
    }
}

TEST_F(CollectTest, SwitchesChangeTheLines) {
    struct RCase {
        bool Fast, DoTrace;
    } cases[] = {{true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fast ? "/FAST" : "") + (c.DoTrace ? "/TRACE" : ""));
        Maint_Fast = c.Fast;
        Trace = c.DoTrace;
        TSmallVolume v(true);
        Host.Lines.clear();
        v.D->Collect_Cluster();
        bool dumped = false;
        for (const auto& l : Host.Lines)
            dumped = dumped || (l.size() > 7 && l.compare(l.size() - 7, 7, "showed:") == 0);
        EXPECT_EQ(dumped, !c.Fast);
        EXPECT_EQ(Host.Logged("Content of FET for group:"), c.DoTrace);
        EXPECT_EQ(Host.Logged("Content of FET for ID:"), c.DoTrace);
        EXPECT_NE(v.D->Nfs, nullptr);
    }
}

// Every cancel check in turn: the polls are counted until a run gets through.
TEST_F(CollectTest, ACancelAtAnyCheckDiscardsEverything) {
    int cancelled = 0;
    for (int after = 0; after < 100; ++after) {
        SCOPED_TRACE(after);
        TTestHost host; // counts its polls from 0
        TSmallVolume v(true);
        host.CancelAfter = after;
        v.D->Collect_Cluster();
        if (v.D->Nfs != nullptr) {
            EXPECT_TRUE(host.Logged("Creating virtual drive (please wait)..."));
            break;
        }
        ++cancelled;
        EXPECT_FALSE(host.Logged("Creating virtual drive (please wait)..."));
    }
    // The two "Read cluster" checks, the main directory, three sub
    // directory passes, the scattered starts, two completion passes of
    // three checks, the orphans, the second scattered starts, long names;
    // inside the stages, the entry loop of each of the twelve completions
    // and the job loop of the four that have jobs.
    EXPECT_EQ(cancelled, 2 + 1 + 3 + 1 + 3 + 1 + 1 + 3 + 1 + 12 + 4);
}

TEST_F(CollectTest, KeepSavesAndRstLoadsTheClassification) {
    TScratchDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);
    auto classes = [](TDriveHandler& d) {
        std::vector<Byte> v;
        for (Longint c = 0; c <= TNfsVolume::LAST; ++c)
            v.push_back(d.Nfs->CC->GetClass(c));
        return v;
    };

    TSmallVolume first(true);
    Maint_Keep = true;
    first.D->Collect_Cluster();
    Maint_Keep = false;
    EXPECT_TRUE(Host.Logged("Saving cc.rst..."));
    EXPECT_TRUE(Host.Logged("Saving cc_fr.rst..."));

    struct RCase {
        const char* What;
        const char* Remove; // a snapshot taken away first, or ""
        bool Evaluated;     // the first evaluation ran
    } cases[] = {
        {"both snapshots", "", false},
        {"without cc_fr.rst", "cc_fr.rst", false},
        {"without either", "cc.rst", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Remove[0] != 0)
            unlink(c.Remove);
        TSmallVolume again(true);
        Host.Lines.clear();
        Maint_Rst = true;
        again.D->Collect_Cluster();
        Maint_Rst = false;
        EXPECT_TRUE(Host.Logged("Loading cc.rst..."));
        EXPECT_EQ(Logged_Prefix("Read cluster "), c.Evaluated);
        ASSERT_NE(again.D->Nfs, nullptr);
        EXPECT_EQ(classes(*again.D), classes(*first.D));
        EXPECT_EQ(again.D->Nfs->FET->Count, first.D->Nfs->FET->Count);
    }

    // A snapshot of another volume does not fit and is not used.
    TSmallVolume other(true);
    other.D->Cluster.Last = 150;
    Maint_Keep = true;
    other.D->Collect_Cluster();
    Maint_Keep = false;
    TSmallVolume mine(true);
    Host.Lines.clear();
    Maint_Rst = true;
    mine.D->Collect_Cluster();
    Maint_Rst = false;
    EXPECT_TRUE(Host.Logged("***WARNING: cc.rst does not fit this drive, classifying anew"));
    EXPECT_TRUE(Host.Logged("***WARNING: cc_fr.rst does not fit this drive, classifying anew"));
    ASSERT_NE(mine.D->Nfs, nullptr);
    EXPECT_EQ(classes(*mine.D), classes(*first.D));
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(CollectTest, VolumesTooSmallToWalk) {
    struct RCase {
        const char* What;
        Word Size;
        Longint Last;
        bool Collected;
    } cases[] = {
        {"last cluster 2", 4, 2, true}, // the root entries alone
        {"no cluster size", 0, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSmallVolume v(false);
        v.D->Cluster.Size = c.Size;
        v.D->Cluster.Last = c.Last;
        Host.Lines.clear();
        v.D->Collect_Cluster();
        EXPECT_EQ(v.D->Nfs != nullptr, c.Collected);
        EXPECT_FALSE(Logged_Prefix("Read cluster "));
        EXPECT_EQ(Host.Logged("Creating virtual drive (please wait)..."), c.Collected);
        if (c.Collected) {
            EXPECT_GE(v.D->Nfs->FET->Count, 1);
            EXPECT_NE(v.D->Nfs->Files, nullptr);
        } else {
            EXPECT_TRUE(Logged_Prefix("***ERROR: no cluster structure to collect from"));
        }
    }
}

// --- The whole road on the real images ---

TEST_F(CollectTest, RealVolumesComeBack) {
    TDriveHandler::Register();
    TVerzEintrag::Register();
    TDir::Register();
    TFat::Register();
    Host.RecOptions = opLfnSupport | opAutoIdentify;
    FILE* null = std::fopen("/dev/null", "w");
    for (int spc : {1, 8, 64}) {
        for (const char* damage : {"boot", "fat1", "fats"}) {
            const std::string what = std::to_string(spc) + " sectors per cluster, damage " + damage;
            SCOPED_TRACE(what);
            std::string why;
            const RDiskImage* img = Disk_Image(spc, damage, &why);
            ASSERT_NE(img, nullptr) << why;
            const bool withFat = std::string(damage) != "fats";
            const std::string before = Data_Digest(img->Path);
            struct stat st0;
            ASSERT_EQ(stat(img->Path.c_str(), &st0), 0);

            Clear_Disk_Sources();
            const Integer drive = Add_Disk_Source(img->Path);
            int err = 0;
            auto d = TDriveHandler::Init(drive,
                                         TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, drive,
                                                               Open_Sector_Reader(img->Path, err)));
            ASSERT_NE(d, nullptr);
            d->ConsoleOut = null;
            Host.Lines.clear();
            d->Identify();
            ASSERT_TRUE(d->Is_Identified());
            d->Collect_Cluster();
            ASSERT_NE(d->Nfs, nullptr);
            ASSERT_NE(d->Nfs->Files, nullptr);

            TScratchDir dest;
            ASSERT_TRUE(Force_Path(dest.File("ROOT")));
            WalkControl.Reset();
            d->Retrieve_from_FET(d->Nfs->Files->ID, dest.File("ROOT/"), true, "*.*");
            TMemoryStream bat(0, 0);
            d->Create_Lfn_Batch(bat);
            std::string batch(static_cast<std::size_t>(bat.GetSize()), '\0');
            bat.Seek(0);
            bat.Read(batch.data(), batch.size());

            // What came back, by content.
            std::map<std::string, std::string> found; // sha256 -> where (relative)
            for (const auto& f : std::filesystem::recursive_directory_iterator(dest.Path))
                if (f.is_regular_file())
                    found.emplace(Sha256_Hex(TScratchDir::Contents(f.path().string())),
                                  std::filesystem::relative(f.path(), dest.Path).string());

            const auto shorts = Dos_Paths(*img);
            int files = 0, exact = 0, atPath = 0, contiguous = 0, contiguousBack = 0, names = 0,
                namesKept = 0;
            std::vector<std::string> lost;
            for (const auto& e : img->Entries) {
                const std::vector<std::string>& parts = shorts.at(e.Path).Parts;
                std::string host = "ROOT", dos = "\\ROOT";
                for (const auto& p : parts) {
                    host += "/" + Cp437_To_Utf8(p);
                    dos += "\\" + p;
                }
                const std::string copied = e.IsDir ? "" : TScratchDir::Contents(dest.File(host));
                const bool here = e.SizeBytes > 0 && Sha256_Hex(copied) == e.Sha256;
                // The long name of a short name with "~", and its ren line
                // where the entry stands at its own path.
                const bool atOwnPath = withFat || here;
                if (parts.back().find('~') != std::string::npos && !e.Clusters.empty()) {
                    ++names;
                    const std::string longName =
                        e.Path.substr(e.Path.find_last_of('/', e.Path.size() - 2) + 1);
                    const std::string want =
                        e.IsDir ? longName.substr(0, longName.size() - 1) : longName;
                    const std::string kept =
                        d->Nfs->LFN->Get_LFN(static_cast<Longint>(e.Clusters.front()));
                    const bool same = Cp850_To_Utf8(kept) == want;
                    namesKept += same;
                    EXPECT_TRUE(same || !withFat)
                        << "long name of " << e.Path << ": \"" << kept << "\"";
                    EXPECT_TRUE(!same || !atOwnPath ||
                                batch.find("ren \"" + dos + "\" \"" + kept + "\"\r\n") !=
                                    std::string::npos)
                        << dos;
                }
                if (e.IsDir)
                    continue;
                if (e.SizeBytes == 0) {
                    EXPECT_TRUE(std::filesystem::is_regular_file(dest.File(host)) &&
                                copied.empty())
                        << host;
                    continue;
                }
                ++files;
                const bool back = found.count(e.Sha256) != 0;
                atPath += here;
                exact += back;
                if (Contiguous(e)) {
                    ++contiguous;
                    contiguousBack += back;
                    EXPECT_TRUE(back) << "contiguous file lost: " << e.Path;
                }
                EXPECT_TRUE(here || !withFat) << e.Path << " not at " << host;
                if (!back)
                    lost.push_back(e.Path + (Contiguous(e) ? " (contiguous)" : " (fragmented)"));
            }
            std::cout << "[ figures  ] " << what << ": " << files << " files, " << exact
                      << " exact, " << atPath << " at their path, " << contiguousBack << " of "
                      << contiguous << " contiguous back, " << namesKept << " of " << names
                      << " long names\n";
            for (const auto& l : lost)
                std::cout << "[ lost     ] " << l << "\n";

            d.reset();
            Clear_Disk_Sources();
            struct stat st1;
            ASSERT_EQ(stat(img->Path.c_str(), &st1), 0);
            EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
            EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
            EXPECT_EQ(Data_Digest(img->Path), before);
        }
    }
    std::fclose(null);
}

} // namespace
