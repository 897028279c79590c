#pragma once
// Objects with a stream form, and the registry that finds their loaders by
// the 16-bit object type written in front of each stored object.

#include <memory>

#include "shared/Types.h"
#include "tv/objects/TObject.h"

class TStream;

class TStreamable : public TObject {
public:
    // The type word under which the object's loader is registered (not 0).
    virtual Word ObjType() const = 0;
    // Writes the object's own stream form (without the type word) to S.
    virtual void Store(TStream& S) const = 0;
};

// Builds an object from its stream form. On failure it answers nullptr and
// leaves S with an error status; it must not trust counts or sizes it reads
// (check them with S.CanHold before allocating).
using TStreamableLoader = std::unique_ptr<TStreamable> (*)(TStream& S);

// Registers Load under ObjType. Registering the same pair again is harmless;
// answers false (and changes nothing) for type 0, a null loader or a type
// that already has another loader.
bool RegisterType(Word ObjType, TStreamableLoader Load);

// The loader registered under ObjType, nullptr when there is none.
TStreamableLoader Find_Loader(Word ObjType);
