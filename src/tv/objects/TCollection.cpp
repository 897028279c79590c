/*
 * Keeps items in one array of void* slots, the first FCount of them in use; a bad index is
 * reported and changes nothing. Inserting into a full array grows it through SetLimit, which moves
 * the slots to a new block, while removal closes the gap and keeps the room. What a slot means is
 * left to the virtual FreeItem, GetItem and PutItem, through which disposal, loading and storing
 * pass. Store and LoadItems must agree on the order of the words.
 */
#include "tv/objects/TCollection.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

void Report_Collection_Error(int Code, int Info) {
    std::fprintf(stderr, "Collection %s (%d)\n", Code == coIndexError ? "index error" : "overflow",
                 Info);
}

} // namespace

TCollectionErrorHook CollectionErrorHook = Report_Collection_Error;

TCollection::TCollection(int ALimit, int ADelta) : FDelta(std::max(ADelta, 0)) {
    SetLimit(ALimit);
}

TCollection::~TCollection() {
    FreeAll();
}

void TCollection::Error(int Code, int Info) const {
    // With a null hook errors are silent, and a caller sees only the false or nullptr of the
    // failed call.
    if (CollectionErrorHook != nullptr)
        CollectionErrorHook(Code, Info);
}

void TCollection::SetLimit(int ALimit) {
    // FCount is the lower bound, so shrinking cannot drop items: SetLimit(5) with 12 items gives
    // room for 12.
    ALimit = std::clamp(ALimit, FCount, MaxCollectionSize);
    if (ALimit == FLimit)
        return;
    std::unique_ptr<void*[]> items;
    if (ALimit > 0) {
        items.reset(new (std::nothrow) void*[static_cast<std::size_t>(ALimit)]);
        if (!items) {
            // The old block is replaced only after the copy, so a failed allocation leaves items
            // and limit as they were.
            Error(coOverflow, FCount);
            return;
        }
        std::copy(Items.get(), Items.get() + FCount, items.get());
    }
    Items = std::move(items);
    FLimit = ALimit;
}

void* TCollection::SlotAt(int Index) const {
    if (Index < 0 || Index >= FCount) {
        Error(coIndexError, Index);
        return nullptr;
    }
    return Items[Index];
}

bool TCollection::SlotAtInsert(int Index, void* Item) {
    if (Index < 0 || Index > FCount) {
        Error(coIndexError, Index);
        return false;
    }
    if (FCount == FLimit) {
        // A Delta of 0 means a fixed size. The test subtracts because FLimit + FDelta could
        // overflow an int when Delta is huge.
        if (FDelta == 0 || FLimit > MaxCollectionSize - FDelta) {
            Error(coOverflow, FCount);
            return false;
        }
        SetLimit(FLimit + FDelta);
        if (FCount == FLimit)
            return false; // SetLimit reported it
    }
    // Copied from the last slot down, since source and target overlap: inserting at 1 in A B C
    // first gives A B B C, then slot 1 is overwritten.
    std::copy_backward(Items.get() + Index, Items.get() + FCount, Items.get() + FCount + 1);
    Items[Index] = Item;
    ++FCount;
    return true;
}

void TCollection::SlotAtPut(int Index, void* Item) {
    if (Index < 0 || Index >= FCount) {
        Error(coIndexError, Index);
        return;
    }
    Items[Index] = Item;
}

int TCollection::SlotIndexOf(const void* Item) const {
    for (int i = 0; i < FCount; ++i)
        if (Items[i] == Item)
            return i;
    return -1;
}

void TCollection::AtDelete(int Index) {
    if (Index < 0 || Index >= FCount) {
        Error(coIndexError, Index);
        return;
    }
    std::copy(Items.get() + Index + 1, Items.get() + FCount, Items.get() + Index);
    --FCount;
}

void TCollection::AtFree(int Index) {
    if (Index < 0 || Index >= FCount) {
        Error(coIndexError, Index);
        return;
    }
    void* item = Items[Index];
    // Removed before it is disposed of, so a destructor that looks at this collection no longer
    // finds the dying item.
    AtDelete(Index);
    FreeItem(item);
}

void TCollection::Free(TObject* Item) {
    int i = IndexOf(Item);
    if (i < 0) {
        Error(coIndexError, i);
        return;
    }
    AtFree(i);
}

void TCollection::FreeAll() {
    // Take the items out first: FreeItem of a nested collection may look at
    // its owner.
    int n = FCount;
    FCount = 0;
    for (int i = 0; i < n; ++i)
        FreeItem(Items[i]);
}

void TCollection::FreeItem(void* Item) {
    delete static_cast<TObject*>(Item);
}

void* TCollection::GetItem(TStream& S) {
    // ToSlot converts to TObject* before the pointer becomes void*, which is what FreeItem and
    // PutItem cast back to.
    return ToSlot(S.Get().release());
}

void TCollection::PutItem(TStream& S, void* Item) const {
    const TObject* object = static_cast<const TObject*>(Item);
    const TStreamable* streamable = dynamic_cast<const TStreamable*>(object);
    // A null item is let through and handed to Put as a null pointer; only a real object of a type
    // that cannot be streamed is an error.
    if (object != nullptr && streamable == nullptr) {
        S.Error(stPutError, 0);
        return;
    }
    S.Put(streamable);
}

void TCollection::Store(TStream& S) const {
    // The count is stored in 16 bits, where 65536 would turn into 0.
    if (FCount > MaxStoredCollectionSize) {
        S.Error(stPutError, 0);
        return;
    }
    S.WriteWord(static_cast<Word>(FCount));
    // Limit and Delta are only hints for growth, so they are capped instead of refused; a limit of
    // 70000 would otherwise be stored as 4464.
    S.WriteWord(static_cast<Word>(std::min(FLimit, MaxStoredCollectionSize)));
    S.WriteWord(static_cast<Word>(std::min(FDelta, MaxStoredCollectionSize)));
    for (int i = 0; i < FCount && S.Status == stOk; ++i)
        PutItem(S, Items[i]);
}

bool TCollection::LoadItems(TStream& S) {
    int count = S.ReadWord();
    int limit = S.ReadWord();
    FDelta = S.ReadWord();
    // Every item takes at least its type word: a damaged count fails here
    // instead of reserving room for items that are not there.
    if (!S.CanHold(2 * static_cast<std::int64_t>(count)))
        return false;
    // The room beyond the count is backed by nothing in the stream: a
    // damaged word would reserve half a megabyte for no item, in every
    // collection of the form. Only modest spare room is kept.
    SetLimit(std::max(count, std::min(limit, std::max(2 * count, MinLoadedRoom))));
    // A stored limit of 500 gives room for 40 with 20 items and for 16 with 3. SetLimit returns
    // nothing, so a failed allocation shows only in FLimit.
    if (FLimit < count) {
        S.Error(stReadError, 0);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        void* item = GetItem(S);
        if (S.Status != stOk) {
            // This item is not in the collection yet, so its destructor would not reach it.
            FreeItem(item);
            return false;
        }
        // Stored straight into the reserved room, which keeps the stream's order. FCount rises per
        // item, so after a failure it covers exactly the items read.
        Items[FCount++] = item;
    }
    return true;
}

// Builds a plain TCollection, which deletes its slots as TObject; a subclass with other slot
// contents needs its own loader around LoadItems.
std::unique_ptr<TStreamable> TCollection::Load(TStream& S) {
    std::unique_ptr<TCollection> c(new (std::nothrow) TCollection(0, 0));
    if (!c) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    if (!c->LoadItems(S))
        return nullptr;
    return c;
}

void RegisterObjects() {
    RegisterType(otCollection, TCollection::Load);
}
