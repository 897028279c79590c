#include "tv/objects/TStreamable.h"

#include <map>

namespace {

// Function-local, so that registrations from static initialisers of other
// files find it built.
std::map<Word, TStreamableLoader>& Registry() {
    static std::map<Word, TStreamableLoader> registry;
    return registry;
}

} // namespace

bool RegisterType(Word ObjType, TStreamableLoader Load) {
    if (ObjType == 0 || Load == nullptr)
        return false;
    auto [it, inserted] = Registry().emplace(ObjType, Load);
    return inserted || it->second == Load;
}

TStreamableLoader Find_Loader(Word ObjType) {
    auto it = Registry().find(ObjType);
    return it == Registry().end() ? nullptr : it->second;
}
