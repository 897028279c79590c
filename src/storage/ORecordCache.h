#pragma once
// A few blocks of consecutive fixed-size records of a stream, held in memory
// and written back when evicted and at the end. A partition sort walks two
// cursors record by record; with a block per cursor (and one for the pivot)
// almost every access is a copy in memory, where a temporary-file table
// would otherwise pay a system call whenever the cursors take turns.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "shared/Types.h"
#include "tv/objects/TStream.h"

class ORecordCache {
public:
    static constexpr int BLOCKS = 4;
    // Records up to this size still work, one to a block, without memory
    // for the blocks.
    static constexpr std::size_t SMALL_RECORD_MAX = 64;

    // A read or write of the stream failed; the callers end the program, so
    // these do not return. First is the first record of the block.
    using TReadFailed = std::function<void(Longint No)>;
    using TWriteFailed = std::function<void(Longint First, const Byte* Data)>;

    // Records 0 to Count - 1 of RecordSize bytes (at most SMALL_RECORD_MAX)
    // at byte RecordSize * n of S, BlockRecords to a block. S must outlive
    // the cache.
    ORecordCache(TStream& S, Longint Count, std::size_t RecordSize, Longint BlockRecords,
                 TReadFailed OnRead, TWriteFailed OnWrite);
    ~ORecordCache() { Flush(); }
    ORecordCache(const ORecordCache&) = delete;
    ORecordCache& operator=(const ORecordCache&) = delete;

    // The bytes of record No, valid until the next call; Changed marks them
    // to be written back.
    // Inline: the sort asks for a record at every comparison.
    Byte* Record(Longint No, bool Changed = false) {
        RBlock* b = Last;
        if (b == nullptr || No < b->First || No - b->First >= b->Records)
            b = &Find(No);
        else
            b->Used = ++Tick;  // eviction takes the least recently used
        if (Changed)
            b->Dirty = true;
        return b->Data + static_cast<std::size_t>(No - b->First) * RecordSize;
    }
    // Exchanges two records.
    void Exchange(Longint A, Longint B);
    // Writes every changed block back.
    void Flush();

private:
    struct RBlock {
        Longint First = -1;  // first record held, -1 for none
        Longint Records = 0;
        bool Dirty = false;
        std::uint64_t Used = 0;
        Byte* Data = nullptr;
    };

    RBlock& Find(Longint No);
    void Write_Back(RBlock& b);

    TStream& S;
    const Longint Count;
    const std::size_t RecordSize;
    Longint BlockRecords;
    std::unique_ptr<Byte[]> Storage;
    Byte Small[BLOCKS * SMALL_RECORD_MAX];
    RBlock Blocks[BLOCKS];
    RBlock* Last = nullptr;  // the block used last
    std::uint64_t Tick = 0;
    TReadFailed OnRead;
    TWriteFailed OnWrite;
};
