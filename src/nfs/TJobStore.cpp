#include "nfs/TJobStore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "nfs/TableHalt.h"
#include "shared/DrDef.h"
#include "shared/TAppInterface.h"
#include "storage/ORecordCache.h"
#include "storage/StreamCheck.h"
#include "storage/SwapStream.h"

namespace {

void Log(const std::string& Msg) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Msg);
}

std::int64_t Job_Pos(Longint w) {
    return std::int64_t{w} * JOB_SIZE;
}

std::int64_t Get_Le64(const Byte* p) {
    std::uint64_t v = 0;
    for (int k = JOB_SIZE - 1; k >= 0; --k)
        v = v << 8 | p[k];
    return static_cast<std::int64_t>(v);
}

void Put_Le64(Byte* p, std::int64_t Value) {
    std::uint64_t v = static_cast<std::uint64_t>(Value);
    for (int k = 0; k < JOB_SIZE; ++k)
        p[k] = static_cast<Byte>(v >> (8 * k));
}

// A job list that cannot be read or written back is no list: the run would
// complete files from garbage, so the program ends.
[[noreturn]] void Stream_Failed(const char* Prefix, const TStream& S) {
    std::string msg = Prefix + Get_Stream_Name(&S) + "' failed: " + std::to_string(S.Status) + "," +
                      std::to_string(S.ErrorInfo);
    if (Anwendung != nullptr)
        Anwendung->Confirm(msg, mfError | mfCancelButton);
    Table_Halt();
}

[[noreturn]] void Beyond_Eof(const char* Line) {
    Log(Line);
    Table_Halt();
}

// The jobs for the sort, a few blocks at a time.
class OJobCache {
public:
    static constexpr Longint BLOCK_JOBS = 512;

    OJobCache(TStream& S, Longint Count)
        : C(
              S, Count, JOB_SIZE, BLOCK_JOBS,
              [&S](Longint) { Stream_Failed("***ERROR: reading from job stream '", S); },
              [&S](Longint, const Byte*) { Stream_Failed("ERROR: writing to job stream '", S); }) {}

    std::int64_t Get(Longint No) { return Get_Le64(C.Record(No)); }
    void Set(Longint No, std::int64_t Value) { Put_Le64(C.Record(No, true), Value); }
    void Flush() { C.Flush(); }

private:
    ORecordCache C;
};

// The partition sort: the middle job as pivot, the two cursors meeting from
// both ends, as the job list has always been sorted. It recurses into the
// smaller part and loops on the larger one, so the machine stack stays
// logarithmic. The middle pivot serves sorted, reversed and uniform lists
// well, but some orders make every partition split off a single job; when
// the partitions of one path outnumber twice the logarithm of its length,
// the pivot is drawn from a pseudo-random place instead, which no fixed
// order of jobs can defeat. The result is the same either way: the values
// in ascending order.
class OJobSorter {
public:
    explicit OJobSorter(OJobCache& C) : C(C) {}

    void Sort(Longint l, Longint r, int DepthLeft) {
        while (l < r) {
            Longint p;
            if (DepthLeft > 0) {
                --DepthLeft;
                p = static_cast<Longint>((std::int64_t{l} + r) / 2);
            } else {
                p = static_cast<Longint>(
                    l + static_cast<std::int64_t>(Next_Random() % (std::uint64_t(r - l) + 1)));
            }
            const std::int64_t x = C.Get(p);
            Longint i = l;
            Longint j = r;
            do {
                while (C.Get(i) < x)
                    ++i;
                while (x < C.Get(j))
                    --j;
                if (i <= j) {
                    if (i != j) {
                        const std::int64_t a = C.Get(i);
                        C.Set(i, C.Get(j));
                        C.Set(j, a);
                    }
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j - l < r - i) {
                if (l < j)
                    Sort(l, j, DepthLeft);
                l = i;
            } else {
                if (i < r)
                    Sort(i, r, DepthLeft);
                r = j;
            }
        }
    }

private:
    // xorshift64: fixed seed, so a run is reproducible.
    std::uint64_t Next_Random() {
        State ^= State << 13;
        State ^= State >> 7;
        State ^= State << 17;
        return State;
    }

    OJobCache& C;
    std::uint64_t State = 0x9E3779B97F4A7C15ULL;
};

int Depth_Budget(Longint n) {
    int log2 = 0;
    while ((Longint{1} << log2) < n && log2 < 31)
        ++log2;
    return 2 * log2 + 2;
}

} // namespace

TJobStore::TJobStore(Longint AnzClusters) {
    // 8 bytes for each of up to 2^28 clusters exceeds a Longint size; the
    // size is only the room the stream asks for.
    const std::int64_t bytes = std::int64_t{std::max<Longint>(AnzClusters, 0)} * JOB_SIZE;
    const Longint size = static_cast<Longint>(std::min<std::int64_t>(bytes, MAX_LONGINT));
    Stream = Get_Swap_Stream(size, size);
    StreamCheck(Stream.get(), "Job stream");
    Stream->Seek(0);
}

TJobStore::~TJobStore() = default;

void TJobStore::Add_Job(std::int64_t Job) {
    if (Jobcount == MAX_LONGINT)
        Beyond_Eof("ERROR: adding to job stream beyond its last position");
    Byte b[JOB_SIZE];
    Put_Le64(b, Job);
    Stream->Seek(Job_Pos(Jobcount));
    Stream->Write(b, JOB_SIZE);
    if (Stream->Status != stOk)
        Stream_Failed("ERROR: adding to job stream '", *Stream);
    ++Jobcount;
}

std::int64_t TJobStore::Get_Job(Longint w) {
    if (w < 0 || w >= Jobcount)
        Beyond_Eof("***ERROR: reading from job stream beyond EOF");
    Byte b[JOB_SIZE];
    Stream->Seek(Job_Pos(w));
    Stream->Read(b, JOB_SIZE);
    if (Stream->Status != stOk)
        Stream_Failed("***ERROR: reading from job stream '", *Stream);
    return Get_Le64(b);
}

void TJobStore::Set_Job(Longint w, std::int64_t Job) {
    if (w < 0 || w >= Jobcount)
        Beyond_Eof("***ERROR: writing to job stream beyond EOF");
    Byte b[JOB_SIZE];
    Put_Le64(b, Job);
    Stream->Seek(Job_Pos(w));
    Stream->Write(b, JOB_SIZE);
    if (Stream->Status != stOk)
        Stream_Failed("ERROR: writing to job stream '", *Stream);
}

void TJobStore::QuickSort() {
    if (Jobcount < 2)
        return;
    OJobCache cache(*Stream, Jobcount);
    OJobSorter(cache).Sort(0, Jobcount - 1, Depth_Budget(Jobcount));
    cache.Flush();
}
