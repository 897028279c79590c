#include "drive/TEvaluationAhead.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <system_error>

#include "sector/TPhysicalDrive.h"
#include "shared/TAppInterface.h"
#include "util/Heap.h"

namespace {

// Bytes a block reads: large enough that a disk streams and the threads
// meet rarely, small enough that a worker's buffer stays in its cache.
constexpr std::int64_t BLOCK_BYTES = std::int64_t{1} << 20;
// More workers than this only wait for the loop or the memory: the page
// cache of this VM gave 0.35, 0.25 and 0.22 s for 8 GiB with 4, 6 and 8,
// and no less with 12.
constexpr unsigned MAX_WORKERS = 8;
// The buffers are had only with this many times their size free, so that
// what the collection itself needs later never comes short of them.
constexpr std::int64_t MEMORY_MARGIN = 8;
// Blocks judged ahead at most: enough for the workers to judge the whole
// of a volume of a few GiB from the cache while the identification still
// reads and weighs the FAT, at a few KiB each, of which the sectors of the
// directory starts are mostly never touched.
constexpr std::size_t MAX_SLOTS = 4096;
// Heap bytes per cluster of the tables made while an early start runs: two
// FAT copies of 4, their two junk sets of a bit each, a class byte, and
// some to spare.
constexpr std::int64_t EARLY_RESERVE_PER_CLUSTER = 10;

// Looks at a block's slot before the loop sleeps for it: about a tenth of
// a millisecond.
constexpr int SPIN_LOOKS = 4000;

void Spin_Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The cores this process may run on (taskset, a container's cpuset), not
// those of the machine: workers beside a loop that waits by spinning on
// one core would only take turns with it.
unsigned Usable_Cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

} // namespace

std::unique_ptr<TEvaluationAhead>
TEvaluationAhead::Start(const TPhysicalDrive& Drive, Longint ClusterSectors, Longint StartSektor,
                        Longint First, Longint Last, const RFirstEvaluation& Settings, bool Early) {
    const unsigned cores = Usable_Cores();
    if (Trace || cores < 2 || ClusterSectors <= 0 || Drive.ChunkSize <= 0 || First > Last ||
        Drive.Get_Error_Class() >= PD_CLASS_ERROR || !Drive.Can_Read_Shared())
        return nullptr;
    std::unique_ptr<TEvaluationAhead> a(new (std::nothrow) TEvaluationAhead(Drive, Settings));
    if (a == nullptr)
        return nullptr;
    a->Sectors = ClusterSectors;
    a->Start_Sektor = StartSektor;
    a->ChunkSectors = Drive.ChunkSize;
    a->DriveFirst = Drive.StartSector;
    a->DriveLast = Drive.EndSector;
    // Only clusters that begin on the drive; the loop tells the others.
    const std::int64_t firstSek = a->Sectors * First + StartSektor;
    if (firstSek < a->DriveFirst || firstSek > a->DriveLast)
        return nullptr;
    a->First = First;
    a->Last = std::min<std::int64_t>(Last, (a->DriveLast - StartSektor) / a->Sectors);
    a->Sparse = a->Sectors > a->ChunkSectors;
    const std::int64_t perClusterSectors = a->Sparse ? a->ChunkSectors : a->Sectors;
    a->PerBlock = std::max<std::int64_t>(1, BLOCK_BYTES / (perClusterSectors * SECTOR_SIZE));
    a->Blocks = (a->Last - a->First + a->PerBlock) / a->PerBlock;
    // A run of clusters may begin and end inside a chunk each; a cluster
    // larger than a chunk is read a chunk at a time.
    const std::int64_t dataBytes =
        (a->Sparse ? a->ChunkSectors : a->PerBlock * a->Sectors + 2 * a->ChunkSectors) *
        SECTOR_SIZE;
    const unsigned workers = std::min(cores - 1, MAX_WORKERS);
    // At least room for each worker to be a block ahead of the others,
    // twice over; as many more as the volume has blocks and the heap room.
    const std::size_t fewest = 2 * workers + 2;
    const std::int64_t slotBytes = a->PerBlock + DIRS_KEPT * (SECTOR_SIZE + 4) + sizeof(RSlot);
    auto bytesFor = [&](std::size_t Slots) {
        return static_cast<std::int64_t>(workers) * dataBytes +
               static_cast<std::int64_t>(Slots) * slotBytes;
    };
    std::size_t slots =
        std::max(fewest, static_cast<std::size_t>(std::min<std::int64_t>(a->Blocks, MAX_SLOTS)));
    // Begun early, the buffers live beside the tables the identification
    // and the collection still make before the loop (two FAT copies, their
    // junk sets, the classification): those must find their room as they
    // would without them.
    const std::int64_t reserve = Early ? EARLY_RESERVE_PER_CLUSTER * (std::int64_t{Last} + 1) : 0;
    const std::int64_t room = std::int64_t{MemAvail()} - reserve;
    while (slots > fewest && bytesFor(slots) * MEMORY_MARGIN > room)
        slots = std::max(fewest, slots / 2);
    if (bytesFor(slots) * MEMORY_MARGIN > room)
        return nullptr;
    a->Slots.reset(new (std::nothrow) RSlot[slots]);
    a->ClassPool.reset(new (std::nothrow) Byte[slots * static_cast<std::size_t>(a->PerBlock)]);
    a->DirPool.reset(new (std::nothrow) Byte[slots * DIRS_KEPT * SECTOR_SIZE]);
    a->DirAtPool.reset(new (std::nothrow) std::int32_t[slots * DIRS_KEPT]);
    if (a->Slots == nullptr || a->ClassPool == nullptr || a->DirPool == nullptr ||
        a->DirAtPool == nullptr)
        return nullptr;
    a->SlotCount = slots;
    a->Fewest = static_cast<std::int64_t>(fewest);
    a->Lead = static_cast<std::int64_t>(Early ? slots : fewest);
    for (std::size_t k = 0; k < slots; ++k) {
        RSlot& s = a->Slots[k];
        s.Classes = a->ClassPool.get() + k * static_cast<std::size_t>(a->PerBlock);
        s.Dirs = a->DirPool.get() + k * DIRS_KEPT * SECTOR_SIZE;
        s.DirAt = a->DirAtPool.get() + k * DIRS_KEPT;
    }
    a->CachedOnly = Early;
    for (unsigned w = 0; w < workers; ++w) {
        a->Buffers.emplace_back(new (std::nothrow) Byte[static_cast<std::size_t>(dataBytes)]);
        if (a->Buffers.back() == nullptr)
            return nullptr;
    }
    // Signals are the loop's: a worker runs no handler but those of its own
    // faults, which end the program with its run-time error and a restored
    // terminal wherever they happen (blocked, they would kill it outright).
    sigset_t all, old;
    sigfillset(&all);
    for (int sig : {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP})
        sigdelset(&all, sig);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    a->Workers.reserve(workers);
    for (unsigned w = 0; w < workers; ++w) {
        // Fewer threads than asked for still share out every block.
        try {
            a->Workers.emplace_back([p = a.get(), d = a->Buffers[w].get()] { p->Work(d); });
        } catch (const std::system_error&) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return a->Workers.empty() ? nullptr : std::move(a);
}

TEvaluationAhead::~TEvaluationAhead() {
    {
        std::lock_guard<std::mutex> l(Lock);
        Stop = true;
    }
    SlotFree.notify_all();
    for (std::thread& t : Workers)
        t.join();
}

bool TEvaluationAhead::Serves(Longint ClusterSectors, Longint StartSektor, Longint AFirst,
                              const RFirstEvaluation& ASettings) const {
    return !Trace && ClusterSectors == Sectors && StartSektor == Start_Sektor && AFirst == First &&
           ASettings.ThisYear == Settings.ThisYear && ASettings.Acceptance == Settings.Acceptance;
}

void TEvaluationAhead::Go() {
    {
        std::lock_guard<std::mutex> l(Lock);
        CachedOnly = false;
        Lead = Fewest;
    }
    SlotFree.notify_all();
}

bool TEvaluationAhead::Next_Block(Longint Cl) {
    if (Cl < First)
        return false;
    std::unique_lock<std::mutex> l(Lock);
    if (Cl > Last) {
        if (CurBlock >= 0)
            Taken = CurBlock + 1;
        CurBlock = Blocks;
        CurFirst = Last + 1;
        CurEnd = std::numeric_limits<std::int64_t>::max();
        CurOk = false;
        return true;
    }
    const std::int64_t want = (Cl - First) / PerBlock;
    while (CurBlock < want) {
        if (CurBlock >= 0) {
            Taken = CurBlock + 1;
            // Sleeping workers are woken for half the slots at once, not
            // for each one the loop frees.
            if (WorkersWaiting > 0 && NextToRead < Blocks && Taken + Lead - NextToRead >= Lead / 2)
                SlotFree.notify_all();
        }
        ++CurBlock;
        const RSlot& s = Slots[static_cast<std::size_t>(CurBlock) % SlotCount];
        const auto unread = [&] { return DiskFailed && CurBlock >= NextToRead; };
        if (s.Block.load(std::memory_order_acquire) != CurBlock && !unread()) {
            // A block is due within moments while the reading keeps up;
            // waking from a sleep costs more than that on many machines.
            l.unlock();
            for (int i = 0; i < SPIN_LOOKS && s.Block.load(std::memory_order_acquire) != CurBlock;
                 ++i)
                Spin_Pause();
            l.lock();
            LoopWaits = true;
            BlockDone.wait(
                l, [&] { return s.Block.load(std::memory_order_acquire) == CurBlock || unread(); });
            LoopWaits = false;
        }
    }
    const RSlot& s = Slots[static_cast<std::size_t>(CurBlock) % SlotCount];
    CurFirst = Block_First(CurBlock);
    CurEnd = Block_End(CurBlock);
    CurOk = s.Block.load(std::memory_order_acquire) == CurBlock && s.Ok;
    CurClasses = s.Classes;
    CurDirs = s.Dirs;
    CurDirAt = s.DirAt;
    CurDirCount = s.DirCount;
    return true;
}

void TEvaluationAhead::Work(Byte* Data) {
    pthread_setname_np(pthread_self(), "vellomar-ahead");
    std::unique_lock<std::mutex> l(Lock);
    for (;;) {
        // A worker that has nothing left waits for the stop, so that no
        // thread ends (and frees its own memory) while the loop still runs.
        ++WorkersWaiting;
        SlotFree.wait(l, [&] {
            return Stop || (!DiskFailed && NextToRead < Blocks && NextToRead < Taken + Lead);
        });
        --WorkersWaiting;
        if (Stop)
            return;
        const std::int64_t b = NextToRead++;
        RSlot& s = Slots[static_cast<std::size_t>(b) % SlotCount];
        const bool cached = CachedOnly;
        l.unlock();
        int err = Judge_Block(b, Data, s, cached);
        if (cached && err == EAGAIN) {
            // Not in the cache: read from the disk once the identification
            // no longer does.
            l.lock();
            SlotFree.wait(l, [&] { return Stop || !CachedOnly; });
            if (Stop)
                return;
            l.unlock();
            err = Judge_Block(b, Data, s, false);
        }
        l.lock();
        s.Ok = err == 0;
        s.Block.store(b, std::memory_order_release);
        if (err != 0 && err != ENODATA)
            DiskFailed = true;
        // The loop may wait for this block, or, once the disk failed, for
        // one that no worker will read.
        if (LoopWaits && (b == CurBlock || DiskFailed))
            BlockDone.notify_one();
    }
}

void TEvaluationAhead::Chunk_Of(std::int64_t Sek, std::int64_t& FirstSec,
                                std::int64_t& Count) const {
    FirstSec = DriveFirst + (Sek - DriveFirst) / ChunkSectors * ChunkSectors;
    Count = std::min(ChunkSectors, DriveLast - FirstSec + 1);
}

int TEvaluationAhead::Judge_Block(std::int64_t B, Byte* Data, RSlot& S, bool Cached) {
    const std::int64_t first = Block_First(B), end = Block_End(B);
    auto sek = [&](std::int64_t Cl) { return Sectors * Cl + Start_Sektor; };
    S.DirCount = 0;
    auto judge = [&](std::int64_t Cl, const Byte* Sector) {
        const std::int64_t i = Cl - first;
        const Byte v = First_Evaluation(Sector, Settings);
        S.Classes[i] = v;
        if ((v & clDirStart) != 0 && S.DirCount < DIRS_KEPT) {
            std::memcpy(S.Dirs + static_cast<std::ptrdiff_t>(S.DirCount) * SECTOR_SIZE, Sector,
                        SECTOR_SIZE);
            S.DirAt[S.DirCount++] = static_cast<std::int32_t>(i);
        }
    };
    auto read = [&](std::int64_t At, std::int64_t Count) {
        return Cached
                   ? Drive.Read_Cached(static_cast<Longint>(At), static_cast<Longint>(Count), Data)
                   : Drive.Read_Shared(static_cast<Longint>(At), static_cast<Longint>(Count), Data);
    };
    std::int64_t at, count;
    if (Sparse) {
        for (std::int64_t cl = first; cl < end; ++cl) {
            Chunk_Of(sek(cl), at, count);
            if (const int err = read(at, count))
                return err;
            judge(cl, Data + (sek(cl) - at) * SECTOR_SIZE);
        }
        return 0;
    }
    std::int64_t lastAt, lastCount;
    Chunk_Of(sek(first), at, count);
    Chunk_Of(sek(end - 1), lastAt, lastCount);
    if (const int err = read(at, lastAt + lastCount - at))
        return err;
    for (std::int64_t cl = first; cl < end; ++cl)
        judge(cl, Data + (sek(cl) - at) * SECTOR_SIZE);
    return 0;
}
