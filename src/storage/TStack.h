#pragma once
// A stack on the owning collection: Push appends, the rest (Count, At,
// deletion) is the collection's.

#include "tv/objects/TCollection.h"

class TStack : public TCollection {
public:
    // An empty stack with room for ALimit items that grows by ADelta.
    TStack(int ALimit, int ADelta) : TCollection(ALimit, ADelta) {}

    // Appends P as the new last item; the stack owns it from then on. False
    // (P stays the caller's) when the stack cannot grow.
    bool Push(TObject* P) { return Insert(P); }
};
