#include "nfs/TVerzEintrag.h"

#include <new>

#include "util/Strings.h"

TVerzEintrag::TVerzEintrag(const Byte* A) {
    std::memcpy(Data, A, VERZ_ENTRY_SIZE);
    ID = GetStart();
}

TVerzEintrag::TVerzEintrag(const std::string& AName, const std::string& AnExt, Byte AnAttr,
                           const std::string& ATime, const std::string& ADate, Longint AStart, Longint ALength,
                           Longint AGroup) {
    SetName(AName);
    SetExt(AnExt);
    SetAttr(AnAttr);
    SetTime(ATime);
    SetDate(ADate);
    SetStart(AStart);
    SetLength(ALength);
    Group = AGroup;
    ID = GetStart();
}

void TVerzEintrag::Set_Chars(int at, int n, const std::string& s) {
    std::memset(Data + at, 0, static_cast<std::size_t>(n));
    std::memcpy(Data + at, s.data(), s.size() < static_cast<std::size_t>(n) ? s.size() : static_cast<std::size_t>(n));
}

void TVerzEintrag::SetTime(const std::string& ATime) {
    std::string t = ATime + "        ";
    int hour = s2i(t.substr(0, 2)), minute = s2i(t.substr(3, 2)), second = s2i(t.substr(6, 2));
    Set_Word(22, static_cast<Word>(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) | ((second / 2) & 0x1F)));
}

void TVerzEintrag::SetDate(const std::string& ADate) {
    std::string d = ADate + "        ";
    int year = s2i(d.substr(0, 4)), month = s2i(d.substr(4, 2)), day = s2i(d.substr(6, 2));
    Set_Word(24, static_cast<Word>((((year - 1980) & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F)));
}

void TVerzEintrag::SetStart(Longint AStart) {
    auto u = static_cast<std::uint32_t>(AStart);
    Set_Word(26, static_cast<Word>(u & 0xFFFF));
    Set_Word(20, static_cast<Word>(u >> 16));
}

std::string TVerzEintrag::Info() const {
    return GetLongEntry() + "G:" + Hex(Group, 8) + " I:" + Hex(ID, 8) + " C:" + Hex(GetStart(), 8);
}

// Stream form: the disk bytes with StartHi moved behind StartLo, then the
// retrieval method (6 bytes), the group and the ID.
void TVerzEintrag::Store(TStream& S) const {
    S.Write(Data, 20);
    S.Write(Data + 22, 6);  // Time, Date, StartLo
    S.Write(Data + 20, 2);  // StartHi
    S.Write(Data + 28, 4);  // Length
    S.WriteFixedStr(Retrieval, VERZ_RETRIEVAL_MAX);
    S.WriteLongint(Group);
    S.WriteLongint(ID);
}

std::unique_ptr<TStreamable> TVerzEintrag::Load(TStream& S) {
    if (!S.CanHold(VERZ_STREAM_SIZE))
        return nullptr;
    std::unique_ptr<TVerzEintrag> e(new (std::nothrow) TVerzEintrag);
    if (e == nullptr) {
        S.Error(stReadError, 0);
        return nullptr;
    }
    S.Read(e->Data, 20);
    S.Read(e->Data + 22, 6);
    S.Read(e->Data + 20, 2);
    S.Read(e->Data + 28, 4);
    e->Retrieval = S.ReadFixedStr(VERZ_RETRIEVAL_MAX);
    e->Group = S.ReadLongint();
    e->ID = S.ReadLongint();
    if (S.Status != stOk)
        return nullptr;
    return e;
}

void TVerzEintrag::Register() { RegisterType(otVerzEintrag, &TVerzEintrag::Load); }
