#pragma once
// A named collection with an ID: a node of the recovered directory tree
// (sub-directory nodes as items, the ID being the group of the directory's
// entries), or the plain list of entries read from a damaged root
// directory. Items are registered objects and owned by the node. Stored as
// a registered object of type 1100.

#include <memory>
#include <string>

#include "nfs/OWalkControl.h"
#include "shared/DrDef.h"
#include "shared/Types.h"
#include "tv/objects/TCollection.h"
#include "tv/objects/TStream.h"

constexpr int DIR_NAME_SIZE = 12; // characters of Name
// The deepest nesting of nodes a stream may hold: a tree goes no deeper than
// the walks enter (the root and REC_DEPTH_MAX + 1 levels), so more means
// damage, and following it would only use up the machine stack.
constexpr int DIR_MAX_LOAD_DEPTH = REC_DEPTH_MAX + 2;
static_assert(DIR_MAX_LOAD_DEPTH + 2 < MaxGetNesting, "a stream must read the deepest tree");

class TDir : public TCollection {
public:
    // An empty node with room for one item, growing by one; AName is cut to
    // 12 characters.
    TDir(const std::string& AName, Longint AId);

    // The collection form (count, limit, delta, then every item as a
    // registered object), Name in 13 bytes and ID in 4. nullptr with S in
    // error when the form is cut short or damaged, or nests deeper than
    // DIR_MAX_LOAD_DEPTH nodes.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    // An item of a stored node: a sub-directory node or an entry (1100 or
    // 1102; another type is damage, a stream error before it is read).
    void* GetItem(TStream& S) override;
    Word ObjType() const override { return otDir; }
    void Store(TStream& S) const override;
    // Registers the loader under 1100.
    static void Register();

    std::string Name; // at most 12 characters: the 8.3 name, ROOT for the root node
    Longint ID = 0;   // the group of the entries inside; 0 for the root node
};
