/*
 * Works on plain numbers held in pointer slots: ordering, loading and storing convert a slot back
 * to its Longint, and no slot is followed or deleted.
 */
#include "storage/TSortedLongIntColl.h"

TSortedLongIntColl::TSortedLongIntColl(int ALimit, int ADelta)
    : TSortedCollection(ALimit, ADelta) {}

// The base destructor would dispose of the slots as objects.
TSortedLongIntColl::~TSortedLongIntColl() {
    DeleteAll();
}

void TSortedLongIntColl::FreeItem(void*) {}

int TSortedLongIntColl::Compare(const void* Key1, const void* Key2) const {
    Longint a = Value_Of(Key1);
    Longint b = Value_Of(Key2);
    // Compared rather than subtracted, because a - b would overflow for values such as 2000000000
    // and -2000000000.
    return a < b ? -1 : a > b ? 1 : 0;
}

void* TSortedLongIntColl::GetItem(TStream& S) {
    return Slot_Of(S.ReadLongint());
}

void TSortedLongIntColl::PutItem(TStream& S, void* Item) const {
    S.WriteLongint(Value_Of(Item));
}

void Put_Signature(std::unique_ptr<TSortedLongIntColl>& FatSignatures, Longint Sek) {
    if (!FatSignatures)
        FatSignatures = std::make_unique<TSortedLongIntColl>(10, 10);
    FatSignatures->Insert(Sek);
}
