#pragma once
// The owning collection: an indexed list of items that grows by Delta places
// when it is full, disposes of its items, and stores them as registered
// objects.
//
// Item slots are void*. The public interface of TCollection takes and gives
// TObject*, and converts through TObject* on the way in and out, so an
// object's slot always holds a TObject* and the defaults of FreeItem and
// PutItem can rely on it. A subclass that keeps something else in its slots
// (a number, say) uses the protected slot interface and overrides FreeItem,
// GetItem and PutItem; the object interface is then not for its callers.

#include <memory>

#include "shared/Types.h"
#include "tv/objects/TStream.h"
#include "tv/objects/TStreamable.h"

// Error codes of collections.
constexpr int coIndexError = -1; // index out of range; Info is the index
constexpr int coOverflow = -2;   // the collection cannot grow; Info is the count

// The most items a collection holds.
constexpr int MaxCollectionSize = 0x10000000;
// The most items a collection's stream form can count.
constexpr int MaxStoredCollectionSize = 65535;
// A loaded collection keeps the stored room up to twice its count, and up
// to this many places however few items it has.
constexpr int MinLoadedRoom = 16;

// Object type of a plain TCollection in streams.
constexpr Word otCollection = 50;

// Receives every collection error. The default writes a line to stderr; the
// operation that failed then does nothing. The application may install a
// stricter one (a run-time error, for instance).
using TCollectionErrorHook = void (*)(int Code, int Info);
extern TCollectionErrorHook CollectionErrorHook;

class TCollection : public TStreamable {
public:
    // An empty collection with room for ALimit items that grows by ADelta.
    TCollection(int ALimit, int ADelta);
    // Disposes of every item (FreeAll).
    ~TCollection() override;

    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;

    int Count() const { return FCount; }
    int Limit() const { return FLimit; }
    int Delta() const { return FDelta; }

    // The item at Index (0 to Count - 1); nullptr after an index error.
    TObject* At(int Index) const { return static_cast<TObject*>(SlotAt(Index)); }
    // Places Item at Index (0 to Count), shifting the rest up; the collection
    // owns it from then on. False (item not taken) after an error.
    bool AtInsert(int Index, TObject* Item) { return SlotAtInsert(Index, ToSlot(Item)); }
    // Replaces the item at Index without disposing of the old one.
    void AtPut(int Index, TObject* Item) { SlotAtPut(Index, ToSlot(Item)); }
    // Adds Item (at the end here; subclasses decide the place). True when the
    // collection took it and owns it; false leaves it with the caller.
    bool Insert(TObject* Item) { return InsertSlot(ToSlot(Item)); }
    // The index of Item, -1 when it is not there.
    int IndexOf(const TObject* Item) const { return SlotIndexOf(ToSlot(Item)); }
    // Removes Item without disposing of it (index error when absent).
    void Delete(const TObject* Item) { AtDelete(IndexOf(Item)); }
    // Removes Item and disposes of it.
    void Free(TObject* Item);

    // Removes the item at Index without disposing of it.
    void AtDelete(int Index);
    // Removes the item at Index and disposes of it.
    void AtFree(int Index);
    // Removes all items without disposing of them.
    void DeleteAll() { FCount = 0; }
    // Removes all items and disposes of them.
    void FreeAll();
    // Sets the room to ALimit places (at least Count, at most
    // MaxCollectionSize).
    void SetLimit(int ALimit);

    // Calls Action(item) for every item, first to last.
    template <class F> void ForEach(F&& Action) const {
        for (int i = 0; i < FCount; ++i)
            Action(static_cast<TObject*>(Items[i]));
    }
    // The first (last) item for which Test(item) holds, nullptr when none.
    template <class F> TObject* FirstThat(F&& Test) const {
        for (int i = 0; i < FCount; ++i)
            if (Test(static_cast<TObject*>(Items[i])))
                return static_cast<TObject*>(Items[i]);
        return nullptr;
    }
    template <class F> TObject* LastThat(F&& Test) const {
        for (int i = FCount - 1; i >= 0; --i)
            if (Test(static_cast<TObject*>(Items[i])))
                return static_cast<TObject*>(Items[i]);
        return nullptr;
    }

    // Disposes of one item: deletes it as a TObject (nullptr is fine). The
    // base destructor can only reach this base version, so a subclass that
    // overrides FreeItem empties the collection in its own destructor.
    virtual void FreeItem(void* Item);
    // Reads one item from S: a registered object (TStream::Get).
    virtual void* GetItem(TStream& S);
    // Writes one item to S: a registered object (TStream::Put); an item that
    // is not streamable sets stPutError.
    virtual void PutItem(TStream& S, void* Item) const;
    // Reports an error through CollectionErrorHook.
    virtual void Error(int Code, int Info) const;

    Word ObjType() const override { return otCollection; }
    // Count, Limit and Delta as 16-bit words, then every item (PutItem).
    // More than MaxStoredCollectionSize items set stPutError; nothing is
    // written then.
    void Store(TStream& S) const override;
    // The loader of a plain TCollection.
    static std::unique_ptr<TStreamable> Load(TStream& S);

protected:
    // Reads the stream form written by Store into this (empty) collection;
    // the stored Limit is kept up to MinLoadedRoom places or twice the
    // count. On failure it answers false with S in error; the items read so
    // far stay in the collection for its destructor.
    bool LoadItems(TStream& S);

    static void* ToSlot(const TObject* Item) { return const_cast<TObject*>(Item); }

    // The slot interface: the same operations on raw slot values.
    void* SlotAt(int Index) const;
    bool SlotAtInsert(int Index, void* Item);
    void SlotAtPut(int Index, void* Item);
    virtual bool InsertSlot(void* Item) { return SlotAtInsert(FCount, Item); }
    virtual int SlotIndexOf(const void* Item) const;

private:
    std::unique_ptr<void*[]> Items; // FLimit places, the first FCount in use
    int FCount = 0;
    int FLimit = 0;
    int FDelta = 0;
};

// Registers the framework's own streamable types (TCollection).
void RegisterObjects();
