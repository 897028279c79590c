#include "storage/TLongintSet.h"

#include <algorithm>
#include <new>

#include "storage/SwapStream.h"
#include "util/RunError.h"
#include "util/Strings.h"

namespace {
constexpr std::int64_t PAGE_BYTES = 32;
} // namespace

std::unique_ptr<TLongintSet> TLongintSet::Create(Longint AMaxLong) {
    std::unique_ptr<TLongintSet> set(new (std::nothrow) TLongintSet);
    if (!set)
        return nullptr;
    set->MaxLong = AMaxLong;
    std::int64_t pages = AMaxLong < 0 ? 0 : AMaxLong / PAGE_VALUES + 1;
    Longint bytes = static_cast<Longint>(PAGE_BYTES * pages);
    set->Stream = Get_Swap_Stream(bytes, bytes);
    if (!set->Stream || set->Stream->Status != stOk)
        return nullptr;
    set->Stream->WriteZeros(bytes);
    if (set->Stream->Status != stOk)
        return nullptr;
    return set;
}

void TLongintSet::Load_Page(Longint p) {
    if (Dirty) {
        Stream->Seek(PAGE_BYTES * CurrentSetNumber);
        Stream->Write(CurrentSet, sizeof(CurrentSet));
        Dirty = false;
    }
    CurrentSetNumber = p;
    Stream->Seek(PAGE_BYTES * p);
    Stream->Read(CurrentSet, sizeof(CurrentSet));
}

void TLongintSet::Refuse(Longint l) {
    std::string line = "***TLongintSet.SetMember with too high value:" + l2s(l) + "\n";
    Std_Out_Write(line.data(), line.size());
}
