#include "storage/ORecordCache.h"

#include <algorithm>
#include <cstring>
#include <new>

ORecordCache::ORecordCache(TStream& S, Longint Count, std::size_t RecordSize, Longint BlockRecords,
                           TReadFailed OnRead, TWriteFailed OnWrite)
    : S(S), Count(Count), RecordSize(RecordSize), BlockRecords(BlockRecords), OnRead(std::move(OnRead)),
      OnWrite(std::move(OnWrite)) {
    Storage.reset(new (std::nothrow) Byte[static_cast<std::size_t>(BLOCKS * BlockRecords) * RecordSize]);
    if (Storage == nullptr)
        this->BlockRecords = 1;
    Byte* data = Storage ? Storage.get() : Small;
    for (int k = 0; k < BLOCKS; ++k)
        Blocks[k].Data = data + static_cast<std::size_t>(k * this->BlockRecords) * RecordSize;
}

void ORecordCache::Exchange(Longint A, Longint B) {
    // The block of A was used last, so finding B never evicts it.
    Byte* pa = Record(A, true);
    Byte* pb = Record(B, true);
    Byte t[SMALL_RECORD_MAX];
    if (RecordSize <= SMALL_RECORD_MAX) {
        std::memcpy(t, pa, RecordSize);
        std::memcpy(pa, pb, RecordSize);
        std::memcpy(pb, t, RecordSize);
        return;
    }
    for (std::size_t k = 0; k < RecordSize; ++k)
        std::swap(pa[k], pb[k]);
}

void ORecordCache::Flush() {
    for (RBlock& b : Blocks)
        Write_Back(b);
}

ORecordCache::RBlock& ORecordCache::Find(Longint No) {
    for (RBlock& b : Blocks)
        if (b.First >= 0 && No >= b.First && No - b.First < b.Records) {
            b.Used = ++Tick;
            Last = &b;
            return b;
        }
    const Longint first = No - No % BlockRecords;
    RBlock* victim = &Blocks[0];
    for (RBlock& b : Blocks)
        if (b.Used < victim->Used)
            victim = &b;
    Write_Back(*victim);
    victim->First = first;
    victim->Records = std::min(BlockRecords, Count - first);
    S.Seek(std::int64_t{first} * static_cast<std::int64_t>(RecordSize));
    S.Read(victim->Data, static_cast<std::size_t>(victim->Records) * RecordSize);
    if (S.Status != stOk)
        OnRead(No);
    victim->Used = ++Tick;
    Last = victim;
    return *victim;
}

void ORecordCache::Write_Back(RBlock& b) {
    if (!b.Dirty)
        return;
    S.Seek(std::int64_t{b.First} * static_cast<std::int64_t>(RecordSize));
    S.Write(b.Data, static_cast<std::size_t>(b.Records) * RecordSize);
    if (S.Status != stOk)
        OnWrite(b.First, b.Data);
    b.Dirty = false;
}
