#include "nfs/TDir.h"

#include <new>

namespace {

// Nodes nest through TStream::Get, so the depth is the number of TDir loads
// under way. The engine is single-threaded.
int LoadDepth = 0;

struct ODepthGuard {
    ODepthGuard() { ++LoadDepth; }
    ~ODepthGuard() { --LoadDepth; }
    ODepthGuard(const ODepthGuard&) = delete;
    ODepthGuard& operator=(const ODepthGuard&) = delete;
};

} // namespace

TDir::TDir(const std::string& AName, Longint AId)
    : TCollection(1, 1), Name(AName.substr(0, DIR_NAME_SIZE)), ID(AId) {}

void TDir::Store(TStream& S) const {
    TCollection::Store(S);
    S.WriteFixedStr(Name, DIR_NAME_SIZE);
    S.WriteLongint(ID);
}

std::unique_ptr<TStreamable> TDir::Load(TStream& S) {
    ODepthGuard guard;
    if (LoadDepth > DIR_MAX_LOAD_DEPTH) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    std::unique_ptr<TDir> d(new (std::nothrow) TDir(std::string(), 0));
    if (!d) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    // A failed item load leaves the items read so far in d, which disposes
    // of them.
    if (!d->LoadItems(S))
        return nullptr;
    d->Name = S.ReadFixedStr(DIR_NAME_SIZE);
    d->ID = S.ReadLongint();
    if (S.Status != stOk)
        return nullptr;
    return d;
}

void* TDir::GetItem(TStream& S) {
    // Only nodes and entries belong in a tree; a table in their place would
    // cost a swap stream for nothing.
    return ToSlot(S.Get({otDir, otVerzEintrag}).release());
}

void TDir::Register() {
    RegisterType(otDir, &TDir::Load);
}
