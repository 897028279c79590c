#pragma once
// A whole FAT32 table of one volume in a swap stream: one little-endian
// 32-bit entry per cluster 0..LastCluster, entry n at byte 4 * n. It serves
// as the copy of a damaged FAT read from the disk and as the new FAT of the
// new file system. Stored as a registered object of type 1106.

#include <cstdint>
#include <memory>

#include "nfs/TChain.h"
#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

class TClusterClassification;

// Entry values (compared as signed 32-bit numbers, the upper four bits kept).
constexpr Longint FAT_FREE = 0;
constexpr Longint FAT_RESERVED_FIRST = 0x0FFFFFF0; // to FAT_RESERVED_LAST
constexpr Longint FAT_RESERVED_LAST = 0x0FFFFFF6;
constexpr Longint FAT_BAD = 0x0FFFFFF7;
constexpr Longint FAT_EOC_FIRST = 0x0FFFFFF8; // every value up to FAT_EOC_LAST ends a chain
constexpr Longint FAT_EOC_LAST = 0x0FFFFFFF;
// The two end marks the new FAT writes: a complete chain, and one whose
// continuation is still open.
constexpr Longint FAT_CLOSED_END = 0x0FFFFFFF;
constexpr Longint FAT_OPEN_END = 0x0FFFFFF8;

// Bytes of the counters in front of the table in the stream form.
constexpr int FAT_HEAD_SIZE = 28;
// The highest LastCluster a table can have: the values above are marks.
constexpr Longint FAT_MAX_LAST_CLUSTER = 0x0FFFFFEF;

class TFat : public TStreamable {
public:
    // A table of ALastCluster + 1 free entries in a new swap stream, checked
    // as "FAT stream" (no stream ends the program). nullptr for a
    // ALastCluster outside 0..FAT_MAX_LAST_CLUSTER.
    static std::unique_ptr<TFat> Init(Longint ALastCluster);

    // The stream form: LastCluster, Unused, Reserved, Used, Bad, Undefined,
    // Score (28 bytes), then the LastCluster + 1 entries (4 bytes each), copied
    // into a new swap stream. Logs "Loading fat...". nullptr with S in error
    // when LastCluster is out of range or the table is cut short, or when S
    // has given its MaxStreamTables tables (TStream::TakeTable).
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otFat; }
    // Logs "Storing fat..." and writes the stream form.
    void Store(TStream& S) const override;
    // Registers the loader under 1106.
    static void Register();

    // Sets entry ThisCluster; ignored outside 0..LastCluster.
    void PutEntry(Longint ThisCluster, Longint PointingTo);
    // Entry ThisCluster; 0 outside 0..LastCluster.
    Longint GetEntry(Longint ThisCluster) const {
        const Longint at = ThisCluster - CacheFirst;
        if (CacheFirst >= 0 && at >= 0 && at < CacheCount)
            return Cache[at];
        return Get_Entry_Uncached(ThisCluster);
    }
    // Sets the Count entries from First on to the little-endian 32-bit values
    // at Raw (4 x Count bytes), as PutEntry would one by one; entries outside
    // 0..LastCluster are ignored.
    void Put_Raw_Entries(Longint First, const Byte* Raw, Longint Count);

    // Recounts Unused, Reserved, Used, Bad and Undefined over clusters
    // 2..LastCluster (pointers and end marks are Used). Progress broadcasts.
    void Calculate_Usage();

    // Appends Nachheriger to the chain through Voriger: follows the chain to
    // its last cluster (an entry of $0FFFFFF0 or more), links it to
    // Nachheriger and ends there with the open end (More) or the closed end.
    // Nothing when Voriger is not allocated (entry 0 or 1). A chain that
    // loops changes nothing and logs a "***WARNING: " line naming Voriger.
    void Add_To_Chain(Longint Voriger, Longint Nachheriger, bool More);

    // Adds the FAT's view to CC (observed, not owned): every cluster
    // 2..LastCluster first gets clFatStart; then end marks set clFatEnd, a
    // pointer moves its target from clFatStart to clFatCont, and free, self
    // and out-of-range entries clear the three FAT classes. Progress
    // broadcasts.
    void Make_Related_Cluster_Classification(TClusterClassification* CC) const;

    // A chain of Anz clusters: Cl, then the next free clusters above it;
    // complete when all Anz were found, shorter and incomplete when the free
    // clusters run out. Nothing is written. nullptr only when memory is out.
    // The caller owns the chain.
    std::unique_ptr<TChain> Route_Chain(Longint Cl, Longint Anz) const;

    // The chain that starts at Cl, following the pointers while they stay in
    // 2..LastCluster; complete when it ends in $0FFFFFFF. nullptr when entry
    // Cl is 0 or 1, or when the chain loops (logged as "***621 counter
    // exceeded: "). A chain with more runs than a chain holds (or without
    // memory for them) is cut there, incomplete. The caller owns the chain.
    std::unique_ptr<TChain> Get_Chain(Longint Cl) const;

    // Writes the chain's links and its end mark ($0FFFFFFF when Complete,
    // else $0FFFFFF8). A link over an entry already in use is written too,
    // with a "***TFat.PutChain: fat entry override" line. nullptr or an empty
    // chain does nothing.
    void Put_Chain(const TChain* Chain);

    // True for nullptr, for fewer than 2 clusters, or when every cluster
    // after the first is free here.
    bool Chain_Is_Possible(const TChain* Chain) const;

    // Both nullptr, or the same LastCluster and the same entries.
    static bool Equal(const TFat* F1, const TFat* F2);

    // Clears every entry that does not belong to a chain ending in an end
    // mark ($0FFFFFF8..$0FFFFFFF): traces the chains backwards from their
    // ends, in passes over the table, then clears the rest. Answers the
    // number of entries cleared. Meant for a FAT read from the disk.
    Longint Delete_Junk();

    const Longint LastCluster; // highest cluster number
    Longint Unused = 0;        // free entries (Calculate_Usage)
    Longint Reserved = 0;      // reserved entries (Calculate_Usage)
    Longint Used = 0;          // pointers and end marks (Calculate_Usage)
    Longint Bad = 0;           // bad-cluster entries (Calculate_Usage)
    Longint Undefined = 0;     // entries of no known kind (Calculate_Usage)
    Longint Score = 0;         // carried through the stream form only

private:
    explicit TFat(Longint ALastCluster) : LastCluster(ALastCluster) {}
    // A checked swap stream for the table (the program ends without one).
    bool Make_Stream();
    // Delete_Junk with its two cluster sets (IsMember, SetMember).
    template <class Set> Longint Delete_Junk_With(Set& Currents, Set& Assigned);
    // Bytes of the table.
    std::int64_t Table_Bytes() const { return 4 * (std::int64_t{LastCluster} + 1); }
    // Entries First..First + Count - 1 (inside the table, Count at most
    // 1024) into Out, and back from In: the walks over the whole table go a
    // block at a time instead of a stream call per entry.
    void Get_Entries(Longint First, Longint Count, Longint* Out) const;
    void Put_Entries(Longint First, Longint Count, const Longint* In);

    // Entry Cl through the cached block; false when the block cannot be read
    // whole from the stream, which then answers as it would without it.
    bool Cached_Entry(Longint Cl, Longint& Out) const;
    // How many entries from Cl on link each to the cluster after it, counted
    // as far as the cached block that holds Cl reaches.
    Longint Straight_Links(Longint Cl) const;
    // How many entries from Cl on, as far as the cached block that holds Cl
    // reaches, hold for Holds(cluster, entry).
    template <class P> Longint Cached_Run(Longint Cl, P Holds) const;
    // How many entries from Cl on are free for a route (0 or below), as far
    // as the cached block that holds Cl reaches.
    Longint Free_Entries(Longint Cl) const;
    // GetEntry for a cluster outside the cached block.
    Longint Get_Entry_Uncached(Longint ThisCluster) const;

    std::unique_ptr<TStream> Stream; // the entries; owned

    // The walks along chains read one entry at a time, mostly near the last
    // one: a block of entries read at once (CACHE_ENTRIES from CacheFirst,
    // CacheCount of them; none when CacheFirst is -1) spares them a stream
    // round trip each. Every write of the table goes through PutEntry,
    // Put_Raw_Entries or Put_Entries, which keep it equal to the stream.
    static constexpr Longint CACHE_ENTRIES = 128;
    mutable Longint CacheFirst = -1;
    mutable Longint CacheCount = 0;
    mutable Longint Cache[CACHE_ENTRIES] = {};

    // The counts Calculate_Usage would find, as the junk deletion's last walk
    // found them (Unused, Used, Reserved, Bad, Undefined), while no write
    // has changed the table since.
    bool UsageKnown = false;
    Longint KnownUsage[5] = {};
    // The kind of entry E for the counts: 0 to 4 as in KnownUsage.
    int Usage_Kind(Longint E) const;
};
