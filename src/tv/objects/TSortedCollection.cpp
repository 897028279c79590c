#include "tv/objects/TSortedCollection.h"

bool TSortedCollection::Search(const void* Key, int& Index) const {
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = Compare(KeyOf(SlotAt(mid)), Key);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without duplicates the first hit is the only one.
                if (!Duplicates)
                    lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

bool TSortedCollection::InsertSlot(void* Item) {
    int i;
    if (Search(KeyOf(Item), i) && !Duplicates)
        return false;
    return SlotAtInsert(i, Item);
}

int TSortedCollection::SlotIndexOf(const void* Item) const {
    int i;
    if (!Search(KeyOf(Item), i))
        return -1;
    for (; i < Count(); ++i) {
        void* slot = SlotAt(i);
        if (slot == Item)
            return i;
        if (Compare(KeyOf(slot), KeyOf(Item)) != 0)
            break;
    }
    return -1;
}
