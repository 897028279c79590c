// The first evaluation read and judged ahead by other threads changes
// nothing a user gets: on real volumes, whole or cut short, with and without
// unreadable sectors, at cluster sizes below, at and above a chunk, every
// log line and every class of the finished collection are the ones of the
// loop that reads each cluster itself. A cancel in the middle stops as
// before.

#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>

#include "drive/First_Evaluation.h"
#include "drive/TDriveHandler.h"
#include "drive/TEvaluationAhead.h"
#include "sector/TSectorReader.h"
#include "storage/SwapStream.h"
#include "support/DiskImages.h"
#include "support/ImageRecovery.h"
#include "support/ScatteredBadSectors.h"
#include "support/TTestHost.h"

namespace {

// Where the unreadable sectors come from: none, holes of a rescue image
// (known without a read), or the disk itself.
enum class OBad { None, Holes, Disk };
// What the system's cache holds while the identification runs: nothing,
// or two megabytes of every three.
enum class OCache { None, Some };

// The image's reader, with or without the shared reads of the threads, with
// or without unreadable sectors (a read that touches one fails whole), and
// whole or cut short to three quarters of its sectors, as a copy that
// ended early is.
class OImageReader : public TSectorReader {
public:
    // Shared reads begun after the disk failed one (threads read at once).
    struct RCounts {
        std::atomic<bool> Failed{false};
        std::atomic<int> SharedAfterFailure{0};
    };
    OImageReader(std::unique_ptr<TSectorReader> Inner, bool Shared, OBad Bad, bool Cut,
                 OCache Cache, RCounts& Counts)
        : Inner(std::move(Inner)), Shared(Shared), Bad(Bad), Cache(Cache), Counts(Counts) {
        Size = this->Inner->Size_Bytes();
        if (Cut)
            Size = Size * 3 / 4 / 512 * 512;
    }
    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        return Touches_Bad(Offset, Bytes) ? EIO : Inner->Read_At(Buf, Offset, Bytes);
    }
    int Read_Shared(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (!Shared)
            return ENOTSUP;
        if (Counts.Failed)
            ++Counts.SharedAfterFailure;
        if (Touches_Bad(Offset, Bytes)) {
            if (Bad == OBad::Holes)
                return ENODATA;
            Counts.Failed = true;
            return EIO;
        }
        return Inner->Read_Shared(Buf, Offset, Bytes);
    }
    int Read_Cached(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (Cache == OCache::None || Offset / (1 << 20) % 3 == 0)
            return EAGAIN;
        return Read_Shared(Buf, Offset, Bytes);
    }
    std::int64_t Size_Bytes() override { return Size; }

private:
    bool Touches_Bad(std::int64_t Offset, std::size_t Bytes) const {
        if (Offset + static_cast<std::int64_t>(Bytes) > Size)
            return true;
        if (Bad == OBad::None)
            return false;
        // About one sector in 16384: most blocks of the threads read whole,
        // and some do not.
        return Touches_Scattered_Unreadable(Offset, Bytes, 16384);
    }
    std::unique_ptr<TSectorReader> Inner;
    bool Shared;
    OBad Bad;
    OCache Cache;
    RCounts& Counts;
    std::int64_t Size;
};

struct OAheadRun {
    std::vector<std::string> Lines;
    std::vector<Byte> Classes;
    long ReadCalls = 0;
    int SharedAfterFailure = 0;
    bool Collected = false;
};

// Identify, then collect; Moved: the data area moved by a sector between
// the two, as a user may correct it.
OAheadRun Collect(const std::string& Path, bool Shared, OBad Bad, bool Cut = false,
                  int CancelAfter = -1, OCache Cache = OCache::Some, bool Moved = false) {
    Register_Collection_Types();
    // Tables in memory: a temporary file's name would differ in the log.
    const std::string savedStrategy = Get_Stream_Strategy();
    Set_Stream_Strategy("M");
    OAheadRun r;
    TTestHost host;
    host.RecOptions = opLfnSupport | opAutoIdentify;
    FILE* null = std::fopen("/dev/null", "w");
    int err = 0;
    OImageReader::RCounts counts;
    auto reader = std::make_unique<OImageReader>(Open_Sector_Reader(Path, err), Shared, Bad, Cut,
                                                 Cache, counts);
    auto d = Image_Handler(Path, null, std::move(reader));
    if (d != nullptr) {
        d->Identify();
        if (d->Is_Identified()) {
            if (Moved)
                ++d->Cluster.StartSektor;
            host.CancelAfter = CancelAfter;
            d->Collect_Cluster();
        }
        r.Collected = d->Nfs != nullptr;
        if (r.Collected)
            for (Longint cl = 0; cl <= d->Nfs->CC->LastCluster; ++cl)
                r.Classes.push_back(d->Nfs->CC->GetClass(cl));
        r.ReadCalls = d->PhysDrive->ReadCalls;
    }
    d.reset();
    r.SharedAfterFailure = counts.SharedAfterFailure;
    std::fclose(null);
    Set_Stream_Strategy(savedStrategy);
    r.Lines = host.Lines;
    return r;
}

void Expect_Same(const OAheadRun& Alone, const OAheadRun& Ahead) {
    EXPECT_EQ(Alone.Collected, Ahead.Collected);
    ASSERT_EQ(Alone.Lines.size(), Ahead.Lines.size());
    for (std::size_t i = 0; i < Alone.Lines.size(); ++i)
        ASSERT_EQ(Alone.Lines[i], Ahead.Lines[i]) << "log line " << i;
    EXPECT_EQ(Alone.Classes, Ahead.Classes);
}

// Whether this process may run on one core only, where nothing is read ahead.
bool One_Core() {
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2;
}

} // namespace

TEST(TEvaluationAhead, TheCollectionTellsAndKeepsWhatItDoesReadingEachClusterItself) {
    if (One_Core())
        GTEST_SKIP() << "one core: the collection reads every cluster itself";
    struct {
        int Spc;
        const char* Damage;
        OBad Bad;
        bool Cut; // the image ends in the middle of its data area
        OCache Cache = OCache::Some;
        bool Moved = false; // the data area moved after the identification
    } cases[] = {
        {1, "fats", OBad::None, false},
        {1, "fat1", OBad::Holes, false},
        {1, "fats", OBad::Disk, false},
        {1, "fat1", OBad::None, false, OCache::None},
        {1, "fats", OBad::Holes, false, OCache::Some, true},
        {8, "fats", OBad::Holes, false},
        {8, "fat1", OBad::None, true},
        {8, "fat1", OBad::Disk, false, OCache::None},
        {64, "fats", OBad::None, false},
        {64, "fat1", OBad::Holes, true},
        {64, "fats", OBad::Disk, true},
        {64, "fat1", OBad::None, false, OCache::Some, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.Spc) + " sectors per cluster, " + c.Damage +
                                 (c.Bad == OBad::Holes  ? ", holes"
                                  : c.Bad == OBad::Disk ? ", unreadable sectors"
                                                        : "") +
                                 (c.Cut ? ", cut short" : "") +
                                 (c.Cache == OCache::None ? ", nothing in the cache" : "") +
                                 (c.Moved ? ", data area moved" : "");
        SCOPED_TRACE(what);
        std::string why;
        const RDiskImage* img = Disk_Image(c.Spc, c.Damage, &why, "hard");
        if (img == nullptr)
            GTEST_SKIP() << why;
        const OAheadRun alone = Collect(img->Path, false, c.Bad, c.Cut, -1, c.Cache, c.Moved);
        const OAheadRun ahead = Collect(img->Path, true, c.Bad, c.Cut, -1, c.Cache, c.Moved);
        ASSERT_TRUE(alone.Collected);
        Expect_Same(alone, ahead);
        // The threads' reads are not the drive's: fewer of them remain, but
        // for a failing disk, whose sectors are read once only where the
        // threads stopped at the first failure.
        if (c.Bad == OBad::Disk) {
            EXPECT_LE(ahead.ReadCalls, alone.ReadCalls);
            // Once the disk failed, no block is begun: only the other
            // workers' blocks under way, or taken before the failure was
            // recorded, still read (two each of up to seven others, at one
            // read a block at 1 sector per cluster, up to 64 at 64).
            EXPECT_LE(ahead.SharedAfterFailure, c.Spc == 1 ? 14 : 14 * 64);
        } else {
            EXPECT_LT(ahead.ReadCalls,
                      c.Bad == OBad::Holes ? alone.ReadCalls * 2 / 3 : alone.ReadCalls / 2);
        }
        if (c.Bad != OBad::None) {
            bool told = false;
            for (const auto& l : ahead.Lines)
                told = told || l.rfind("***READ ERROR", 0) == 0;
            EXPECT_TRUE(told);
        }
    }
}

TEST(TEvaluationAhead, ACancelInTheMiddleStopsAsBefore) {
    std::string why;
    const RDiskImage* img = Disk_Image(1, "fats", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    // Polls of the identification and the first "Read cluster" lines.
    for (int after : {40, 400}) {
        SCOPED_TRACE(after);
        const OAheadRun alone = Collect(img->Path, false, OBad::None, false, after);
        const OAheadRun ahead = Collect(img->Path, true, OBad::None, false, after);
        EXPECT_FALSE(ahead.Collected);
        Expect_Same(alone, ahead);
    }
}

// Whatever geometry the identification ends with, a cluster judged ahead
// is judged from the sector the loop would read: a cluster smaller than a
// chunk, one that does not divide it, one larger, data that begins inside a
// chunk, and clusters beyond the end of the disk (left to the loop).
TEST(TEvaluationAhead, EveryGeometryJudgesTheSectorTheLoopWouldRead) {
    if (One_Core())
        GTEST_SKIP() << "one core: the collection reads every cluster itself";
    std::string why;
    const RDiskImage* img = Disk_Image(1, "fat1", &why, "hard");
    if (img == nullptr)
        GTEST_SKIP() << why;
    int err = 0;
    std::unique_ptr<TSectorReader> plain = Open_Sector_Reader(img->Path, err);
    auto drive = TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, 0, Open_Sector_Reader(img->Path, err));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(drive, nullptr);
    const RFirstEvaluation settings{2026, 25};
    struct {
        Longint Spc, StartSektor;
    } geometries[] = {{1, 0},    {1, 2049},  {3, 7},   {8, 2052}, {32, 31},
                      {33, 100}, {64, 2048}, {128, 5}, {200, 0}};
    for (const auto& g : geometries) {
        SCOPED_TRACE(std::to_string(g.Spc) + " sectors per cluster from sector " +
                     std::to_string(g.StartSektor));
        const Longint last = (drive->EndSector - g.StartSektor) / g.Spc + 10;
        auto ahead = TEvaluationAhead::Start(*drive, g.Spc, g.StartSektor, 3, last, settings);
        ASSERT_NE(ahead, nullptr);
        Byte sector[SECTOR_SIZE];
        int dirs = 0, dirsLeft = 0;
        for (Longint cl = 3; cl <= last; ++cl) {
            const std::int64_t sek = std::int64_t{g.Spc} * cl + g.StartSektor;
            Byte v = 0;
            const Byte* seen = nullptr;
            const bool taken = ahead->Take(cl, v, seen);
            if (sek > drive->EndSector) {
                EXPECT_FALSE(taken) << "cluster " << cl;
                continue;
            }
            ASSERT_EQ(plain->Read_At(sector, sek * SECTOR_SIZE, SECTOR_SIZE), 0);
            // Only a block's first few directory starts travel with it: the
            // loop reads any further one itself.
            if (!taken) {
                ASSERT_NE(First_Evaluation(sector, settings) & clDirStart, 0) << "cluster " << cl;
                ++dirsLeft;
                continue;
            }
            ASSERT_EQ(v, First_Evaluation(sector, settings)) << "cluster " << cl;
            if ((v & clDirStart) != 0) {
                ++dirs;
                ASSERT_EQ(std::memcmp(seen, sector, SECTOR_SIZE), 0) << "cluster " << cl;
            }
        }
        // Every sector starts a cluster of the first: every directory is seen.
        if (g.Spc == 1 && g.StartSektor == 0) {
            EXPECT_GT(dirs + dirsLeft, 10);
            EXPECT_GT(dirs, 0);
            EXPECT_GT(dirsLeft, 0);
        }
    }
}
