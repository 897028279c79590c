#pragma once
// A sorted set of Longint values: each item slot holds the value itself, so
// there is nothing to allocate or dispose of per item.

#include <cstdint>
#include <memory>

#include "shared/Types.h"
#include "tv/objects/TSortedCollection.h"

class TSortedLongIntColl : public TSortedCollection {
public:
    // An empty set with room for ALimit values that grows by ADelta.
    // Duplicates are not allowed.
    TSortedLongIntColl(int ALimit, int ADelta);
    ~TSortedLongIntColl() override;

    // Adds Value in signed order; false when it is there already (or the
    // collection cannot grow).
    bool Insert(Longint Value) { return InsertSlot(Slot_Of(Value)); }
    // The value at Index (0 to Count - 1); 0 after an index error.
    Longint At(int Index) const { return Value_Of(SlotAt(Index)); }
    // True when Value is there; Index is its place, else the place it would
    // take.
    bool Search(Longint Value, int& Index) const {
        return TSortedCollection::Search(Slot_Of(Value), Index);
    }
    // The place of Value, -1 when it is not there.
    int IndexOf(Longint Value) const { return SlotIndexOf(Slot_Of(Value)); }

    // Nothing to dispose of: the slots hold values.
    void FreeItem(void* Item) override;
    // Compares the two keys as Longint values: -1, 0 or 1.
    int Compare(const void* Key1, const void* Key2) const override;
    // Items are stored as 4-byte Longints.
    void* GetItem(TStream& S) override;
    void PutItem(TStream& S, void* Item) const override;

private:
    // The object interface makes no sense for values.
    using TCollection::AtInsert;
    using TCollection::AtPut;
    using TCollection::Delete;
    using TCollection::FirstThat;
    using TCollection::ForEach;
    using TCollection::Free;
    using TCollection::LastThat;

    static void* Slot_Of(Longint Value) {
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(Value));
    }
    static Longint Value_Of(const void* Slot) {
        return static_cast<Longint>(reinterpret_cast<std::intptr_t>(Slot));
    }
};

// Adds the sector number Sek to FatSignatures, creating the set (limit 10,
// delta 10) on first use; a number already there is not added again.
void Put_Signature(std::unique_ptr<TSortedLongIntColl>& FatSignatures, Longint Sek);
