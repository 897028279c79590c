#include "nfs/TLongFileNameTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "nfs/TFat.h"
#include "nfs/TableHalt.h"
#include "shared/TAppInterface.h"
#include "storage/StreamCheck.h"
#include "storage/SwapStream.h"
#include "util/Strings.h"

namespace {

// Every byte inverted: the index's form in memory to its stream form and
// back.
void Invert(Byte* Bytes, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i)
        Bytes[i] = static_cast<Byte>(~Bytes[i]);
}

constexpr std::size_t LFN_NAME_MAX = 255;

void Log(const std::string& Msg) {
    if (Anwendung != nullptr)
        Anwendung->Notify(Msg);
}

// An index that can no longer be read or written would hand out names of
// other files; the recovery cannot go on with it.
[[noreturn]] void Stream_Failed(const char* Prefix, const TStream& S, Longint Cl) {
    std::string msg = Prefix + Get_Stream_Name(&S) + "' failed: " + std::to_string(S.Status) + "," +
                      std::to_string(S.ErrorInfo) + ", Cl=" + l2s(Cl);
    if (Anwendung != nullptr)
        Anwendung->Confirm(msg, mfError | mfCancelButton);
    Table_Halt();
}

} // namespace

TLongFileNameTable::~TLongFileNameTable() = default;

void TLongFileNameTable::Make_Streams() {
    const Longint bytes = static_cast<Longint>(Index_Bytes()); // at most 4 * $0FFFFFF0: fits
    ClStream = Get_Swap_Stream(bytes, bytes);
    StreamCheck(ClStream.get(), "LFN_CL stream");
    LfnStream = Get_Swap_Stream(LFN_NAME_STREAM_SIZE, LFN_NAME_STREAM_SIZE);
    StreamCheck(LfnStream.get(), "LFN stream");
}

std::unique_ptr<TLongFileNameTable> TLongFileNameTable::Init(Longint ALastCluster) {
    if (ALastCluster < 0 || ALastCluster > FAT_MAX_LAST_CLUSTER)
        return nullptr;
    std::unique_ptr<TLongFileNameTable> t(new (std::nothrow) TLongFileNameTable());
    if (!t)
        return nullptr;
    t->LastCluster = ALastCluster;
    t->Make_Streams();
    // No name anywhere: -1 everywhere, inverted.
    t->ClStream->Seek(0);
    t->ClStream->WriteZeros(t->Index_Bytes());
    if (t->ClStream->Status != stOk)
        Stream_Failed("ERROR: writing to LFN_CL stream '", *t->ClStream, 0);
    return t;
}

std::unique_ptr<TStreamable> TLongFileNameTable::Load(TStream& S) {
    Log("Loading long file name table...");
    if (!S.CanHold(LFN_HEAD_SIZE))
        return nullptr;
    const Longint nextFree = S.ReadLongint();
    const Longint last = S.ReadLongint();
    // Both counts size swap streams: they must be in range and backed by
    // bytes that S really holds before anything is made.
    if (last < 0 || last > FAT_MAX_LAST_CLUSTER || nextFree < 0) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    if (!S.CanHold(4 * (std::int64_t{last} + 1) + nextFree) || !S.TakeTable())
        return nullptr;
    std::unique_ptr<TLongFileNameTable> t(new (std::nothrow) TLongFileNameTable());
    if (!t) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    t->LastCluster = last;
    t->NextFree = nextFree;
    t->Make_Streams();
    // The index and the names are copied as they are: Get_LFN guards every
    // offset, so a damaged index costs a warning, not the recovery.
    t->ClStream->Seek(0);
    t->ClStream->CopyFrom(S, t->Index_Bytes(), Invert);
    t->LfnStream->Seek(0);
    t->LfnStream->CopyFrom(S, nextFree);
    for (TStream* own : {t->ClStream.get(), t->LfnStream.get()})
        if (own->Status != stOk) {
            S.Error(own->Status, own->ErrorInfo);
            return nullptr;
        }
    return t;
}

void TLongFileNameTable::Store(TStream& S) const {
    Log("Storing long file name table...");
    S.WriteLongint(NextFree);
    S.WriteLongint(LastCluster);
    ClStream->Seek(0);
    S.CopyFrom(*ClStream, Index_Bytes(), Invert);
    LfnStream->Seek(0);
    S.CopyFrom(*LfnStream, NextFree);
}

void TLongFileNameTable::Register() {
    RegisterType(otLongFileNameTable, &TLongFileNameTable::Load);
}

bool TLongFileNameTable::Add_LFN(Longint Cl, const std::string& St) {
    // A negative cluster is as far outside the index as one above it.
    if (Cl < 0 || Cl > LastCluster) {
        Log("***WARNING: ADD_LFN exceeds lastcluster");
        return false;
    }
    ClStream->Seek(std::int64_t{Cl} * 4);
    const Longint p = ~ClStream->ReadLongint();
    if (ClStream->Status != stOk)
        Stream_Failed("***ERROR: reading from LFN_CL stream '", *ClStream, Cl);
    if (p != LFN_NONE) {
        Log("***WARNING: ADD_LFN attempts to overwrite previous entry");
        return false;
    }
    const std::size_t len = std::min(St.size(), LFN_NAME_MAX);
    if (std::int64_t{NextFree} + 1 + static_cast<std::int64_t>(len) > MAX_LONGINT) {
        Log("***WARNING: ADD_LFN name stream full, name of cluster " + l2s(Cl) + " dropped");
        return false;
    }
    // The name goes first: only a name that is really there gets an index
    // entry. A name stream that cannot grow (memory out, disk full) loses
    // this name only; the names before it stay readable.
    Byte buf[LFN_NAME_MAX + 1];
    buf[0] = static_cast<Byte>(len);
    std::memcpy(buf + 1, St.data(), len);
    LfnStream->Seek(NextFree);
    LfnStream->Write(buf, len + 1);
    if (LfnStream->Status != stOk) {
        Log("***WARNING: ADD_LFN name stream full, name of cluster " + l2s(Cl) + " dropped");
        LfnStream->Reset();
        return false;
    }
    ClStream->Seek(std::int64_t{Cl} * 4);
    ClStream->WriteLongint(~NextFree);
    if (ClStream->Status != stOk)
        Stream_Failed("ERROR: writing to LFN_CL stream '", *ClStream, Cl);
    NextFree += static_cast<Longint>(len + 1);
    return true;
}

std::string TLongFileNameTable::Get_LFN(Longint Cl) {
    if (Cl < 0 || Cl > LastCluster)
        return std::string();
    ClStream->Seek(std::int64_t{Cl} * 4);
    const Longint p = ~ClStream->ReadLongint();
    if (ClStream->Status != stOk)
        Stream_Failed("***ERROR: reading from LFN_CL stream '", *ClStream, Cl);
    if (p == LFN_NONE)
        return std::string();
    // Offsets of a loaded table come from a file: only those inside the
    // used part of the name stream are followed.
    if (p >= NextFree) {
        Log("***WARNING: GET_LFN >= nextfree");
        return std::string();
    }
    if (p < 0) {
        Log("***WARNING: GET_LFN offset below 0");
        return std::string();
    }
    LfnStream->Seek(p);
    std::size_t len = LfnStream->ReadByte();
    const std::size_t room = static_cast<std::size_t>(NextFree - p - 1);
    if (len > room) {
        Log("***WARNING: GET_LFN name of cluster " + l2s(Cl) + " reaches beyond nextfree");
        len = room;
    }
    char buf[LFN_NAME_MAX];
    LfnStream->Read(buf, len);
    if (LfnStream->Status != stOk)
        Stream_Failed("***ERROR: reading from LFN stream '", *LfnStream, Cl);
    return std::string(buf, len);
}
