#include "nfs/TFat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "nfs/TClusterClassification.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"
#include "storage/SwapStream.h"
#include "storage/TLongintSet.h"
#include "util/Strings.h"

namespace {

// Bytes moved at once where whole tables are written or compared.
constexpr std::size_t CHUNK_BYTES = 4096;
// Entries taken at once by the walks over the whole table.
constexpr Longint ENTRY_BLOCK = 1024;

// The last cluster of the block of entries that starts at Lo.
Longint Block_Last(Longint Lo, Longint LastCluster) {
    return static_cast<Longint>(
        std::min<std::int64_t>(std::int64_t{Lo} + ENTRY_BLOCK - 1, LastCluster));
}

bool Is_End_Mark(Longint e) {
    return e >= FAT_EOC_FIRST && e <= FAT_EOC_LAST;
}

// The engine always runs under an application; a table used without one
// (a tool, a benchmark) simply stays silent.
void Log(const std::string& Line) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Line);
}

void Progress(Longint Value) {
    if (Anwendung != nullptr)
        Anwendung->Broadcast_Value(cmChangeRecoveryProgress, Value);
}

// Watches a walk along FAT pointers for a loop. A chain of a volume never
// has more clusters than the volume, so Limit steps prove a loop; Brent's
// method (a saved cluster, moved on at steps 1, 2, 4, 8, ...) finds one long
// before that, and costs a comparison per step and no memory.
class OLoopWatch {
public:
    OLoopWatch(Longint Start, std::int64_t Limit) : Saved(Start), Limit(Limit) {}

    // Called for every cluster the walk moves to; true once the walk has
    // looped.
    bool Looped(Longint Cl) {
        ++Steps;
        if (Cl == Saved || Steps > Limit)
            return true;
        if (++Lambda == Power) {
            Saved = Cl;
            Power *= 2;
            Lambda = 0;
        }
        return false;
    }

private:
    Longint Saved;
    std::int64_t Limit;
    std::int64_t Steps = 0;
    std::int64_t Power = 1;
    std::int64_t Lambda = 0;
};

// Calls Visit(cluster) for every cluster of the chain in order, straight from
// the runs (Get_Cluster would walk the runs again for every place).
template <class F> void For_Each_Cluster(const TChain& Chain, F&& Visit) {
    for (Integer i = 0; i < Chain.Get_NoRuns(); ++i) {
        const ORun& r = Chain.Get_Run(i);
        for (Longint k = 0; k < r.Cnt; ++k)
            Visit(r.No(k));
    }
}

// A bit set over 0..Max in heap memory, asked as TLongintSet is, for values
// inside 0..Max only.
class OBits {
public:
    // False when the heap has no room for it.
    bool Make(Longint Max) {
        if (Max < 0)
            return false;
        const std::size_t words = static_cast<std::size_t>(Max) / 64 + 1;
        Words.reset(new (std::nothrow) std::uint64_t[words]());
        return Words != nullptr;
    }
    bool IsMember(Longint l) const { return (Words[Word_Of(l)] >> (l & 63) & 1) != 0; }
    void SetMember(Longint l, bool bo) {
        const std::uint64_t bit = std::uint64_t{1} << (l & 63);
        if (bo)
            Words[Word_Of(l)] |= bit;
        else
            Words[Word_Of(l)] &= ~bit;
    }

    // SetMember(l, true) for every l from A to B, a word at a time.
    void Set_Range(Longint A, Longint B) {
        for (Longint l = A; l <= B;) {
            const Longint bit = l & 63;
            const Longint n = std::min<Longint>(64 - bit, B - l + 1);
            const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1);
            Words[Word_Of(l)] |= ones << bit;
            l += n;
        }
    }

private:
    static std::size_t Word_Of(Longint l) { return static_cast<std::size_t>(l) / 64; }
    std::unique_ptr<std::uint64_t[]> Words;
};

void Set_Members(OBits& Set, Longint A, Longint B) {
    Set.Set_Range(A, B);
}

void Set_Members(TLongintSet& Set, Longint A, Longint B) {
    for (Longint l = A; l <= B; ++l)
        Set.SetMember(l, true);
}

} // namespace

std::unique_ptr<TFat> TFat::Init(Longint ALastCluster) {
    if (ALastCluster < 0 || ALastCluster > FAT_MAX_LAST_CLUSTER)
        return nullptr;
    std::unique_ptr<TFat> f(new (std::nothrow) TFat(ALastCluster));
    if (!f || !f->Make_Stream())
        return nullptr;
    f->Stream->Seek(0);
    f->Stream->WriteZeros(f->Table_Bytes());
    return f;
}

bool TFat::Make_Stream() {
    Longint bytes = static_cast<Longint>(Table_Bytes()); // at most 4 * $0FFFFFF0: fits
    Stream = Get_Swap_Stream(bytes, bytes);
    // No FAT stream, no recovery: StreamCheck ends the program then.
    return StreamCheck(Stream.get(), "FAT stream");
}

std::unique_ptr<TStreamable> TFat::Load(TStream& S) {
    Log("Loading fat...");
    if (!S.CanHold(FAT_HEAD_SIZE))
        return nullptr;
    Longint last = S.ReadLongint();
    Longint head[6];
    for (Longint& v : head)
        v = S.ReadLongint();
    // LastCluster sizes the swap stream: it must be a volume's and the
    // stream must hold the whole table before anything is made.
    if (last < 0 || last > FAT_MAX_LAST_CLUSTER) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    if (!S.CanHold(4 * (std::int64_t{last} + 1)) || !S.TakeTable())
        return nullptr;
    std::unique_ptr<TFat> f(new (std::nothrow) TFat(last));
    if (!f) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    f->Unused = head[0];
    f->Reserved = head[1];
    f->Used = head[2];
    f->Bad = head[3];
    f->Undefined = head[4];
    f->Score = head[5];
    if (!f->Make_Stream())
        return nullptr;
    f->Stream->Seek(0);
    f->Stream->CopyFrom(S, f->Table_Bytes());
    if (f->Stream->Status != stOk) {
        // A table that did not arrive whole is no table; the error of the
        // copy (the source's or the swap stream's) goes to S.
        S.Error(f->Stream->Status, f->Stream->ErrorInfo);
        return nullptr;
    }
    return f;
}

void TFat::Store(TStream& S) const {
    Log("Storing fat...");
    S.WriteLongint(LastCluster);
    S.WriteLongint(Unused);
    S.WriteLongint(Reserved);
    S.WriteLongint(Used);
    S.WriteLongint(Bad);
    S.WriteLongint(Undefined);
    S.WriteLongint(Score);
    Stream->Seek(0);
    S.CopyFrom(*Stream, Table_Bytes());
}

void TFat::Register() {
    RegisterType(otFat, &TFat::Load);
}

void TFat::PutEntry(Longint ThisCluster, Longint PointingTo) {
    if (ThisCluster < 0 || ThisCluster > LastCluster)
        return;
    UsageKnown = false;
    Stream->Seek(4 * std::int64_t{ThisCluster});
    Stream->WriteLongint(PointingTo);
    const Longint at = ThisCluster - CacheFirst;
    if (CacheFirst >= 0 && at >= 0 && at < CacheCount) {
        // A write that failed leaves the stream's entry unknown here.
        if (Stream->Status == stOk)
            Cache[at] = PointingTo;
        else
            CacheFirst = -1;
    }
}

bool TFat::Cached_Entry(Longint Cl, Longint& Out) const {
    static_assert(CACHE_ENTRIES <= ENTRY_BLOCK, "the cache is filled by one Get_Entries");
    Longint at = Cl - CacheFirst;
    if (CacheFirst < 0 || at < 0 || at >= CacheCount) {
        if (Stream->Status != stOk)
            return false;
        const Longint first = Cl - Cl % CACHE_ENTRIES;
        const Longint count = static_cast<Longint>(
            std::min<std::int64_t>(std::int64_t{first} + CACHE_ENTRIES - 1, LastCluster) - first +
            1);
        CacheFirst = -1;
        Get_Entries(first, count, Cache);
        if (Stream->Status != stOk)
            return false;
        CacheFirst = first;
        CacheCount = count;
        at = Cl - first;
    }
    Out = Cache[at];
    return true;
}

template <class P> Longint TFat::Cached_Run(Longint Cl, P Holds) const {
    Longint e;
    if (!Cached_Entry(Cl, e))
        return 0;
    Longint at = Cl - CacheFirst;
    const Longint from = at;
    while (at < CacheCount && Holds(CacheFirst + at, Cache[at]))
        ++at;
    return at - from;
}

Longint TFat::Straight_Links(Longint Cl) const {
    return Cached_Run(Cl, [](Longint C, Longint E) { return E == C + 1; });
}

Longint TFat::Free_Entries(Longint Cl) const {
    return Cached_Run(Cl, [](Longint, Longint E) { return E <= 0; });
}

Longint TFat::Get_Entry_Uncached(Longint ThisCluster) const {
    if (ThisCluster < 0 || ThisCluster > LastCluster)
        return 0;
    Longint e;
    if (Cached_Entry(ThisCluster, e))
        return e;
    Stream->Seek(4 * std::int64_t{ThisCluster});
    return Stream->ReadLongint();
}

void TFat::Put_Raw_Entries(Longint First, const Byte* Raw, Longint Count) {
    std::int64_t from = std::max<std::int64_t>(First, 0);
    std::int64_t to =
        std::min<std::int64_t>(std::int64_t{First} + Count, std::int64_t{LastCluster} + 1);
    if (from >= to)
        return;
    CacheFirst = -1;
    UsageKnown = false;
    Stream->Seek(4 * from);
    Stream->Write(Raw + 4 * (from - First), static_cast<std::size_t>(4 * (to - from)));
}

void TFat::Get_Entries(Longint First, Longint Count, Longint* Out) const {
    // On a little-endian machine the stream's bytes are the entries as they
    // stand: read in place, without the decoding copy.
    if constexpr (std::endian::native == std::endian::little) {
        Stream->Seek(4 * std::int64_t{First});
        Stream->Read(Out, static_cast<std::size_t>(4 * Count));
        return;
    }
    Byte raw[4 * ENTRY_BLOCK];
    Stream->Seek(4 * std::int64_t{First});
    Stream->Read(raw, static_cast<std::size_t>(4 * Count));
    for (Longint i = 0; i < Count; ++i) {
        const Byte* b = raw + 4 * i;
        Out[i] = static_cast<Longint>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                      std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    }
}

void TFat::Put_Entries(Longint First, Longint Count, const Longint* In) {
    if constexpr (std::endian::native == std::endian::little) {
        CacheFirst = -1;
        UsageKnown = false;
        Stream->Seek(4 * std::int64_t{First});
        Stream->Write(In, static_cast<std::size_t>(4 * Count));
        return;
    }
    Byte raw[4 * ENTRY_BLOCK];
    for (Longint i = 0; i < Count; ++i) {
        const auto v = static_cast<std::uint32_t>(In[i]);
        Byte* b = raw + 4 * i;
        b[0] = static_cast<Byte>(v);
        b[1] = static_cast<Byte>(v >> 8);
        b[2] = static_cast<Byte>(v >> 16);
        b[3] = static_cast<Byte>(v >> 24);
    }
    CacheFirst = -1;
    UsageKnown = false;
    Stream->Seek(4 * std::int64_t{First});
    Stream->Write(raw, static_cast<std::size_t>(4 * Count));
}

int TFat::Usage_Kind(Longint E) const {
    if (E == FAT_FREE)
        return 0;
    if ((E >= 2 && E <= LastCluster) || Is_End_Mark(E))
        return 1;
    if (E >= FAT_RESERVED_FIRST && E <= FAT_RESERVED_LAST)
        return 2;
    return E == FAT_BAD ? 3 : 4;
}

void TFat::Calculate_Usage() {
    if (UsageKnown && Stream->Status == stOk) {
        // Counted already by the junk deletion: only the walk's progress.
        for (Longint cl = 1000; cl <= LastCluster; cl += 1000)
            Progress(Percentage(2, LastCluster, cl));
    } else {
        std::fill(std::begin(KnownUsage), std::end(KnownUsage), 0);
        Longint block[ENTRY_BLOCK];
        for (Longint lo = 2; lo <= LastCluster; lo += ENTRY_BLOCK) {
            const Longint hi = Block_Last(lo, LastCluster);
            Get_Entries(lo, hi - lo + 1, block);
            for (Longint cl = lo; cl <= hi; ++cl) {
                ++KnownUsage[Usage_Kind(block[cl - lo])];
                if (cl % 1000 == 0)
                    Progress(Percentage(2, LastCluster, cl));
            }
        }
    }
    Progress(-1);
    Unused = KnownUsage[0];
    Used = KnownUsage[1];
    Reserved = KnownUsage[2];
    Bad = KnownUsage[3];
    Undefined = KnownUsage[4];
}

void TFat::Add_To_Chain(Longint Voriger, Longint Nachheriger, bool More) {
    Longint cur = Voriger;
    OLoopWatch watch(Voriger, std::int64_t{LastCluster} + 1);
    for (;;) {
        Longint e = GetEntry(cur);
        if (e <= 1)
            return;
        if (e >= FAT_RESERVED_FIRST) {
            // cur holds an end, reserved or bad mark: it is the chain's last
            // cluster.
            PutEntry(cur, Nachheriger);
            PutEntry(Nachheriger, More ? FAT_OPEN_END : FAT_CLOSED_END);
            return;
        }
        if (watch.Looped(e)) {
            Log("***WARNING: TFat.Add_To_Chain: the chain through " + l2exts(Voriger) +
                " loops, cluster " + l2exts(Nachheriger) + " not added");
            return;
        }
        cur = e;
    }
}

void TFat::Make_Related_Cluster_Classification(TClusterClassification* CC) const {
    // Every cluster is a start until an entry points to it: set in runs
    // that end where the progress is told.
    for (std::int64_t lo = 2; lo <= LastCluster;) {
        const auto hi =
            static_cast<Longint>(std::min<std::int64_t>((lo + 999) / 1000 * 1000, LastCluster));
        CC->Classify_Range(static_cast<Longint>(lo), hi, clFatStart);
        if (hi % 1000 == 0)
            Progress(Percentage(2, LastCluster, hi));
        lo = std::int64_t{hi} + 1;
    }
    Progress(-1);
    Longint block[ENTRY_BLOCK];
    for (Longint lo = 2; lo <= LastCluster; lo += ENTRY_BLOCK) {
        const Longint hi = Block_Last(lo, LastCluster);
        Get_Entries(lo, hi - lo + 1, block);
        for (Longint cl = lo; cl <= hi; ++cl) {
            Longint e = block[cl - lo];
            // Most entries link straight on or are free: a stretch of them
            // is classified through the segment at once, as far as the
            // block and the segment go, and at most up to where the progress
            // is told. A straight link makes the cluster after it a cont and
            // no start; a free entry takes its own cluster's FAT classes.
            const bool straight = e == cl + 1 && e <= std::min(LastCluster, CC->LastCluster);
            if (straight || (e < 2 && cl <= CC->LastCluster)) {
                const Longint shift = straight ? 1 : 0;
                std::int64_t segEnd = 0;
                Byte* at =
                    CC->Segment_At(cl + shift, std::min(LastCluster, CC->LastCluster), segEnd);
                const Longint stop = static_cast<Longint>(std::min<std::int64_t>(
                    {std::int64_t{hi}, segEnd - shift, (std::int64_t{cl} + 999) / 1000 * 1000}));
                Longint c = cl;
                if (straight)
                    for (; c <= stop && block[c - lo] == c + 1; ++c, ++at)
                        *at = static_cast<Byte>((*at & ~clFatStart) | clFatCont);
                else
                    for (; c <= stop && block[c - lo] < 2; ++c, ++at)
                        *at = static_cast<Byte>(*at & ~(clFatEnd | clFatStart | clFatCont));
                CC->BufferDirty = true;
                cl = c - 1;
                if (cl % 1000 == 0)
                    Progress(Percentage(2, LastCluster, cl));
                continue;
            }
            if (e < 2 || e == cl || (e > LastCluster && e < FAT_EOC_FIRST)) {
                CC->Classify(cl, clFatEnd | clFatStart | clFatCont, false);
            } else if (e >= FAT_EOC_FIRST) {
                CC->Classify(cl, clFatEnd, true);
            } else {
                CC->Classify(e, clFatStart, false);
                CC->Classify(e, clFatCont, true);
            }
            if (cl % 1000 == 0)
                Progress(Percentage(2, LastCluster, cl));
        }
    }
    Progress(-1);
}

std::unique_ptr<TChain> TFat::Route_Chain(Longint Cl, Longint Anz) const {
    std::unique_ptr<TChain> chain = TChain::Init(Cl, Anz == 1);
    if (!chain)
        return nullptr;
    std::int64_t l = std::int64_t{Cl} + 1;
    // Past LastCluster nothing more can be found, however many clusters are
    // still wanted: stop there rather than count a damaged length down.
    while (Anz > 1 && l <= LastCluster) {
        while (l <= LastCluster && GetEntry(static_cast<Longint>(l)) > 0)
            ++l;
        if (l <= LastCluster && !chain->Add_Cluster(static_cast<Longint>(l), Anz <= 2))
            break;
        --Anz;
        ++l;
        // The free clusters right after it extend the run at once, all but
        // the last one wanted, which tells whether the chain is complete.
        if (Anz > 2 && l <= LastCluster) {
            const Longint n = std::min<Longint>(Free_Entries(static_cast<Longint>(l)), Anz - 2);
            if (n > 0 && chain->Extend_Last_Run(n)) {
                Anz -= n;
                l += n;
            }
        }
    }
    return chain;
}

std::unique_ptr<TChain> TFat::Get_Chain(Longint Cl) const {
    Longint e = GetEntry(Cl);
    if (e < 2)
        return nullptr;
    std::unique_ptr<TChain> chain = TChain::Init(Cl, e == FAT_CLOSED_END);
    if (!chain)
        return nullptr;
    Longint counter = 1;
    OLoopWatch watch(Cl, LastCluster);
    // Once a cluster cannot be added (no memory, or as many runs as a chain
    // holds) the rest of the chain is still walked: a chain that loops is
    // no chain, however far it got.
    bool cut = false;
    // e is always the entry of the last cluster reached: each entry is read
    // once, as the link and as the completeness test.
    while (e >= 2 && e <= LastCluster) {
        Longint cur = e;
        e = GetEntry(cur);
        if (!cut && !chain->Add_Cluster(cur, e == FAT_CLOSED_END))
            cut = true;
        ++counter;
        if (counter > LastCluster || watch.Looped(cur)) {
            // A looping chain runs until the counter passes LastCluster; the
            // watch only sees that sooner, so the line names that count.
            Log("***621 counter exceeded: " + l2exts(LastCluster + 1));
            return nullptr;
        }
        // Most of a chain goes straight up: the clusters after cur whose
        // entries link each to the next extend the last run at once. A loop
        // has a link that does not go up by one, and each time round the
        // watch sees the same clusters of it, so it still finds the loop.
        if (e == cur + 1 && e <= LastCluster) {
            const Longint n = Straight_Links(e);
            if (n > 0) {
                if (!cut && !chain->Extend_Last_Run(n))
                    cut = true;
                counter += n;
                e += n;
                if (counter > LastCluster) {
                    Log("***621 counter exceeded: " + l2exts(LastCluster + 1));
                    return nullptr;
                }
            }
        }
    }
    if (cut)
        chain->Complete = false;
    return chain;
}

void TFat::Put_Chain(const TChain* Chain) {
    if (!Chain || Chain->Cluster_Count() == 0)
        return;
    Longint prev = -1;
    Longint place = 0;
    // prev stands at place - 1. The open end that Add_File leaves at a
    // file's start is expected there; anything else in use is overwritten,
    // with a line.
    auto overrides = [&](Longint Entry) {
        return place == 1 ? (Entry > 0 && Entry < FAT_RESERVED_FIRST) : Entry != FAT_FREE;
    };
    auto link = [&](Longint Cl) {
        if (place > 0) {
            if (overrides(GetEntry(prev)))
                Log("***TFat.PutChain: fat entry override");
            PutEntry(prev, Cl);
        }
        prev = Cl;
        ++place;
    };
    Longint block[ENTRY_BLOCK];
    for (Integer i = 0; i < Chain->Get_NoRuns(); ++i) {
        const ORun& r = Chain->Get_Run(i);
        if (r.Cnt <= 0)
            continue;
        link(r.Clu);
        // The links inside a run go from each of its clusters to the next,
        // so their entries differ from each other: they are read and
        // written a block at a time, checked in the order one by one would.
        // A run that leaves the table, or a stream in trouble, goes one by
        // one as PutEntry and GetEntry treat those.
        const bool inTable = r.Clu >= 0 && r.Last() <= LastCluster;
        for (Longint k = 1; k < r.Cnt;) {
            if (!inTable || Stream->Status != stOk) {
                link(r.No(k++));
                continue;
            }
            const Longint n = std::min<Longint>(ENTRY_BLOCK, r.Cnt - k);
            Get_Entries(prev, n, block);
            for (Longint j = 0; j < n; ++j) {
                if (overrides(block[j]))
                    Log("***TFat.PutChain: fat entry override");
                block[j] = prev + j + 1;
                ++place;
            }
            Put_Entries(prev, n, block);
            prev += n;
            k += n;
        }
    }
    PutEntry(prev, Chain->Complete ? FAT_CLOSED_END : FAT_OPEN_END);
}

bool TFat::Chain_Is_Possible(const TChain* Chain) const {
    if (!Chain)
        return true;
    bool possible = true;
    Longint place = 0;
    For_Each_Cluster(*Chain, [&](Longint cl) {
        if (place++ > 0 && possible && GetEntry(cl) != FAT_FREE)
            possible = false;
    });
    return possible;
}

bool TFat::Equal(const TFat* F1, const TFat* F2) {
    if (!F1 || !F2)
        return !F1 && !F2;
    if (F1->LastCluster != F2->LastCluster)
        return false;
    Byte a[CHUNK_BYTES], b[CHUNK_BYTES];
    std::int64_t left = F1->Table_Bytes();
    F1->Stream->Seek(0);
    F2->Stream->Seek(0);
    while (left > 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, CHUNK_BYTES));
        F1->Stream->Read(a, n);
        F2->Stream->Read(b, n);
        if (std::memcmp(a, b, n) != 0)
            return false;
        left -= static_cast<std::int64_t>(n);
    }
    return true;
}

Longint TFat::Delete_Junk() {
    // Where the tables live in memory, the two sets are plain bits there
    // too: the passes ask them once or twice for every entry of the table.
    if (Swap_In_Memory()) {
        OBits currents, assigned;
        if (currents.Make(LastCluster) && assigned.Make(LastCluster))
            return Delete_Junk_With(currents, assigned);
    }
    std::unique_ptr<TLongintSet> currents = TLongintSet::Create(LastCluster);
    std::unique_ptr<TLongintSet> assigned = TLongintSet::Create(LastCluster);
    if (!currents || !assigned) {
        Log("***ERROR: TFat.Delete_Junk: no swap stream for the cluster sets, FAT kept");
        return 0;
    }
    return Delete_Junk_With(*currents, *assigned);
}

template <class Set> Longint TFat::Delete_Junk_With(Set& Currents, Set& Assigned) {
    Longint pass = 1;
    bool found;
    // The passes only read the table: it is taken a block at a time, from
    // the top down as the passes go.
    Longint block[ENTRY_BLOCK];
    // Whether the pass before left an entry unassigned whose link goes down
    // (to a cluster below it). Only such an entry can be the first find of
    // a pass: a link up goes to a cluster the pass visited before, which was
    // a head then if it is one now, since only its own visit makes it one.
    // Without one, the next pass finds nothing: it is told, not walked.
    bool linkDownLeft = true;
    do {
        Log("Junk deletion pass " + l2s(pass) + "...");
        found = false;
        if (!linkDownLeft) {
            for (Longint t = LastCluster - LastCluster % 1000; t >= 2; t -= 1000)
                Progress(Percentage(2, LastCluster, LastCluster + 2 - t));
            break;
        }
        linkDownLeft = false;
        // Only the visit of w assigns w, so before the second pass nothing
        // the walk reaches is assigned yet.
        const bool anyAssigned = pass > 1;
        // The next multiple of 1000 the downward walk reaches: it tells the
        // progress there without a division per entry.
        Longint tick = LastCluster - LastCluster % 1000;
        for (Longint hi = LastCluster; hi >= 2; hi -= ENTRY_BLOCK) {
            const Longint lo = std::max<Longint>(2, hi - ENTRY_BLOCK + 1);
            Get_Entries(lo, hi - lo + 1, block);
            for (Longint w = hi; w >= lo; --w) {
                if (w == tick) {
                    Progress(Percentage(2, LastCluster, LastCluster + 2 - w));
                    tick -= 1000;
                }
                Longint p = block[w - lo];
                // In the first pass nothing below w is visited yet, so a run
                // of links each to the next, down from w, is taken at once:
                // all of it belongs to the chain that w + 1 is the head of,
                // or none, and the head moves to the run's first cluster.
                if (!anyAssigned && p == w + 1 && p <= LastCluster) {
                    Longint a = w;
                    while (a > lo && block[a - 1 - lo] == a)
                        --a;
                    if (Currents.IsMember(p)) {
                        found = true;
                        Set_Members(Assigned, a, w);
                        Currents.SetMember(a, true);
                        Currents.SetMember(p, false);
                    }
                    for (; tick >= a; tick -= 1000)
                        Progress(Percentage(2, LastCluster, LastCluster + 2 - tick));
                    w = a;
                    continue;
                }
                // A free entry (or 1) is neither an end mark nor a link: the
                // set need not be asked about it.
                if (p < 2 || (anyAssigned && Assigned.IsMember(w)))
                    continue;
                // Every end mark ends a chain: writers use others than
                // $0FFFFFFF (mkfs.fat ends the root directory with $0FFFFFF8).
                if (Is_End_Mark(p)) {
                    found = true;
                    Currents.SetMember(w, true);
                    Assigned.SetMember(w, true);
                } else if (p >= 2 && p <= LastCluster && Currents.IsMember(p)) {
                    found = true;
                    Currents.SetMember(w, true);
                    Assigned.SetMember(w, true);
                    Currents.SetMember(p, false);
                } else if (p < w) {
                    linkDownLeft = true;
                }
            }
        }
        ++pass;
    } while (found);
    Progress(-1);
    Log("Modifying FAT...");
    Longint delCount = 0;
    Longint tick = 100; // the next multiple of 100 the upward walk reaches
    // The walk sees every entry as it is left: the counts of Calculate_Usage,
    // which comes next, are had on the way.
    Longint usage[5] = {};
    for (Longint lo = 2; lo <= LastCluster; lo += ENTRY_BLOCK) {
        const Longint hi = Block_Last(lo, LastCluster);
        Get_Entries(lo, hi - lo + 1, block);
        bool changed = false;
        for (Longint w = lo; w <= hi; ++w) {
            if (block[w - lo] != FAT_FREE && !Assigned.IsMember(w)) {
                block[w - lo] = FAT_FREE;
                changed = true;
                ++delCount;
            }
            ++usage[Usage_Kind(block[w - lo])];
            if (w == tick) {
                Progress(Percentage(2, LastCluster, w));
                tick += 100;
            }
        }
        if (changed)
            Put_Entries(lo, hi - lo + 1, block);
    }
    Progress(-1);
    std::copy(std::begin(usage), std::end(usage), KnownUsage);
    UsageKnown = Stream->Status == stOk;
    return delCount;
}
