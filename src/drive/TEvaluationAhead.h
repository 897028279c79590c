#pragma once
// The first evaluation read and judged ahead of the collection's cluster
// loop: worker threads read a block of clusters at a time in one large read
// each and judge every cluster of it, while the loop takes the blocks in
// ascending order and does everything that is told or kept (log lines,
// progress, cancel, the classification) exactly as it does for a cluster it
// reads itself. A block whose read fails is handed back to the loop, which
// reads it through the chunks as always, so that each unreadable sector is
// found and told where it lies. After a read that the disk itself failed,
// the loop reads the rest alone.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "drive/First_Evaluation.h"
#include "shared/Types.h"

class TPhysicalDrive;

class TEvaluationAhead {
public:
    // Clusters First..Last of a geometry of ClusterSectors sectors per
    // cluster from StartSektor (sector of cluster Cl: ClusterSectors x Cl +
    // StartSektor), read from Drive. Only the clusters whose first sector
    // lies on Drive are judged ahead; nullptr when none can be, when Drive's
    // reader cannot read from several threads, when the machine has one
    // core, with Trace (its log lines belong to the loop), or when the
    // buffers cannot be had with room to spare. Drive must outlive the
    // object and stay unchanged, apart from its chunk buffer, while it runs.
    //
    // Early: started before the collection is sure to come (during the
    // identification, whose own reads must not wait for these): until Go,
    // a block is read only where the system's cache holds it, and a worker
    // whose block is not there waits for Go to read it.
    static std::unique_ptr<TEvaluationAhead>
    Start(const TPhysicalDrive& Drive, Longint ClusterSectors, Longint StartSektor, Longint First,
          Longint Last, const RFirstEvaluation& Settings, bool Early = false);
    // Whether this is what Start would begin now for the same clusters from
    // First on (their last may have moved: the loop reads the clusters
    // beyond those judged ahead itself).
    bool Serves(Longint ClusterSectors, Longint StartSektor, Longint AFirst,
                const RFirstEvaluation& ASettings) const;
    // Lets an early start read as any other.
    void Go();
    // Stops the workers and waits for them.
    ~TEvaluationAhead();
    TEvaluationAhead(const TEvaluationAhead&) = delete;
    TEvaluationAhead& operator=(const TEvaluationAhead&) = delete;

    // First_Evaluation of cluster Cl into V, and where V has clDirStart its
    // first sector into Sector (SECTOR_SIZE bytes, valid until Cl leaves its
    // block): true when it was judged ahead; false when the caller must
    // read and judge it itself. Cl must not go down from one call to the
    // next.
    bool Take(Longint Cl, Byte& V, const Byte*& Sector) {
        std::int64_t end;
        const Byte* c = Classes_From(Cl, end);
        if (c == nullptr)
            return false;
        V = *c;
        return (V & clDirStart) == 0 ||
               Dir_Sector(static_cast<std::int32_t>(Cl - CurFirst), Sector);
    }

    // The classes judged ahead from cluster Cl on, up to End (exclusive),
    // the rest of its block; nullptr where the caller must read Cl itself.
    // Cl must not go down from one call to the next, nor from Take's.
    const Byte* Classes_From(Longint Cl, std::int64_t& End) {
        if (Cl < CurFirst || Cl >= CurEnd)
            if (!Next_Block(Cl))
                return nullptr;
        if (!CurOk)
            return nullptr;
        End = CurEnd;
        return CurClasses + (Cl - CurFirst);
    }

private:
    // What a block hands to the loop. The sectors themselves stay with the
    // worker that read them, in a buffer of its own that its cache keeps;
    // only the few that the loop looks at again travel.
    struct RSlot {
        // The block the slot holds, -1 while none; set under Lock, and read
        // by the loop without it while it waits a moment before it sleeps.
        std::atomic<std::int64_t> Block{-1};
        bool Ok = false;
        Byte* Classes = nullptr; // one per cluster
        // The first sectors of the block's first DIRS_KEPT clDirStart
        // clusters, and those clusters' places in the block; the loop reads
        // any further one itself.
        Byte* Dirs = nullptr;
        std::int32_t* DirAt = nullptr;
        int DirCount = 0;
    };
    static constexpr int DIRS_KEPT = 8;

    // The first sector of the clDirStart cluster at place I of the current
    // block, where the block kept it.
    bool Dir_Sector(std::int32_t I, const Byte*& Sector) const {
        for (int k = 0; k < CurDirCount; ++k)
            if (CurDirAt[k] == I) {
                Sector = CurDirs + static_cast<std::ptrdiff_t>(k) * SECTOR_SIZE;
                return true;
            }
        return false;
    }

    TEvaluationAhead(const TPhysicalDrive& Drive, const RFirstEvaluation& Settings)
        : Drive(Drive), Settings(Settings) {}
    // Makes the block of Cl the current one, waiting for its workers; false
    // when Cl lies beyond the clusters judged ahead.
    bool Next_Block(Longint Cl);
    void Work(Byte* Data);
    // Reads block B into Data and judges it into S: 0, or the errno value of
    // the read that failed.
    int Judge_Block(std::int64_t B, Byte* Data, RSlot& S, bool Cached);
    std::int64_t Block_First(std::int64_t B) const { return First + B * PerBlock; }
    std::int64_t Block_End(std::int64_t B) const {
        return std::min(Block_First(B) + PerBlock, Last + 1);
    }
    // The chunk of sector Sek: its first sector and its sectors on the drive.
    void Chunk_Of(std::int64_t Sek, std::int64_t& FirstSec, std::int64_t& Count) const;

    const TPhysicalDrive& Drive;
    const RFirstEvaluation Settings;
    std::int64_t Sectors = 0, Start_Sektor = 0; // the geometry
    // The drive's chunks: the loop reads a cluster's first sector with the
    // chunk it lies in, and a block reads exactly the chunks the loop would,
    // so that it reads without a fault exactly when they all do. Clusters
    // of a chunk or less are read as one run of chunks; larger ones (Sparse)
    // a chunk each, the rest of a cluster being of no use here.
    std::int64_t ChunkSectors = 0, DriveFirst = 0, DriveLast = -1;
    bool Sparse = false;
    std::int64_t First = 0, Last = -1; // clusters judged ahead
    std::int64_t PerBlock = 0, Blocks = 0;
    std::unique_ptr<RSlot[]> Slots;
    std::size_t SlotCount = 0;
    // Blocks a worker may be ahead of the loop: the whole ring while only
    // the cache is read (what it holds is judged during the identification),
    // a block for each worker twice over and two more once the disk is read,
    // enough to keep it busy; set under Lock.
    std::int64_t Lead = 0, Fewest = 0;
    std::unique_ptr<Byte[]> ClassPool, DirPool; // the slots' classes and sectors
    std::unique_ptr<std::int32_t[]> DirAtPool;
    std::vector<std::unique_ptr<Byte[]>> Buffers; // one per worker
    std::vector<std::thread> Workers;

    std::mutex Lock;
    // Each side is woken only when it waits, and only by what it waits for:
    // the loop by the block it needs, a worker by a free slot or the stop.
    std::condition_variable BlockDone, SlotFree;
    bool LoopWaits = false;
    int WorkersWaiting = 0;
    std::int64_t NextToRead = 0; // the next block a worker takes
    std::int64_t Taken = 0;      // blocks the loop is done with
    bool Stop = false;
    // The disk itself failed a read: a failing disk may take seconds for
    // each bad sector, and the loop reads whatever the workers could not
    // again, so no block is read ahead from then on.
    bool DiskFailed = false;
    // Started early and not yet let go: only what the cache holds is read.
    bool CachedOnly = false;

    // The loop's current block.
    std::int64_t CurBlock = -1;
    std::int64_t CurFirst = 0, CurEnd = 0;
    bool CurOk = false;
    const Byte* CurClasses = nullptr;
    const Byte* CurDirs = nullptr;
    const std::int32_t* CurDirAt = nullptr;
    int CurDirCount = 0;
};
