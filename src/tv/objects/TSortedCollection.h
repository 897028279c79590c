#pragma once
// A collection kept in the order of its keys, with binary search.

#include "tv/objects/TCollection.h"

class TSortedCollection : public TCollection {
public:
    // An empty sorted collection (see TCollection); Duplicates starts false.
    TSortedCollection(int ALimit, int ADelta) : TCollection(ALimit, ADelta) {}

    // With false, Insert refuses an item whose key is there already.
    bool Duplicates = false;

    // The order of two keys: -1 (Key1 first), 0 (equal) or 1.
    virtual int Compare(const void* Key1, const void* Key2) const = 0;
    // The key of an item slot; the item itself by default.
    virtual const void* KeyOf(const void* Item) const { return Item; }

    // Binary search for Key. True when an item with that key is there; Index
    // is then its place (the first of equal keys with Duplicates), else the
    // place where such an item would be inserted.
    bool Search(const void* Key, int& Index) const;

protected:
    // Inserts at the place of the item's key. With Duplicates false an item
    // whose key is there already is refused: false, and the item is neither
    // taken nor disposed of (it stays the caller's).
    bool InsertSlot(void* Item) override;
    // Finds the item through its key, then by identity among equal keys.
    int SlotIndexOf(const void* Item) const override;
};
