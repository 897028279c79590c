#include "tv/objects/TStream.h"

#include <algorithm>
#include <cstring>

void TStream::Error(int Code, int Info) {
    if (Status != stOk)
        return;
    Status = Code;
    ErrorInfo = Info;
}

void TStream::Reset() {
    Status = stOk;
    ErrorInfo = 0;
}

bool TStream::CanHold(std::int64_t Bytes) {
    if (Status != stOk)
        return false;
    std::int64_t left = GetSize() - GetPos();
    if (Bytes < 0 || Bytes > left) {
        Error(stReadError, 0);
        return false;
    }
    return true;
}

void TStream::CopyFrom(TStream& S, std::int64_t Count, void (*Change)(Byte*, std::size_t)) {
    Byte buf[4096];
    while (Count > 0 && Status == stOk) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(Count, sizeof(buf)));
        S.Read(buf, n);
        if (S.Status != stOk) {
            // The copy is short: this stream carries the source's error too.
            Error(S.Status, S.ErrorInfo);
            return;
        }
        if (Change != nullptr)
            Change(buf, n);
        Write(buf, n);
        Count -= static_cast<std::int64_t>(n);
    }
}

void TStream::WriteZeros(std::int64_t Count) {
    static const Byte zeros[4096] = {};
    while (Count > 0 && Status == stOk) {
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(Count, sizeof(zeros)));
        Write(zeros, n);
        Count -= static_cast<std::int64_t>(n);
    }
}

Byte TStream::ReadByte() {
    Byte b[1];
    Read(b, 1);
    return b[0];
}

Word TStream::ReadWord() {
    Byte b[2];
    Read(b, 2);
    return static_cast<Word>(b[0] | b[1] << 8);
}

Integer TStream::ReadInteger() {
    return static_cast<Integer>(ReadWord());
}

Longint TStream::ReadLongint() {
    Byte b[4];
    Read(b, 4);
    std::uint32_t v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                      static_cast<std::uint32_t>(b[2]) << 16 |
                      static_cast<std::uint32_t>(b[3]) << 24;
    return static_cast<Longint>(v);
}

bool TStream::ReadBoolean() {
    return ReadByte() != 0;
}

void TStream::WriteByte(Byte Value) {
    Write(&Value, 1);
}

void TStream::WriteWord(Word Value) {
    Byte b[2] = {static_cast<Byte>(Value), static_cast<Byte>(Value >> 8)};
    Write(b, 2);
}

void TStream::WriteInteger(Integer Value) {
    WriteWord(static_cast<Word>(Value));
}

void TStream::WriteLongint(Longint Value) {
    std::uint32_t v = static_cast<std::uint32_t>(Value);
    Byte b[4] = {static_cast<Byte>(v), static_cast<Byte>(v >> 8), static_cast<Byte>(v >> 16),
                 static_cast<Byte>(v >> 24)};
    Write(b, 4);
}

void TStream::WriteBoolean(bool Value) {
    WriteByte(Value ? 1 : 0);
}

std::string TStream::ReadFixedStr(int Size) {
    Size = std::clamp(Size, 0, 255);
    Byte b[256];
    Read(b, static_cast<std::size_t>(Size) + 1);
    std::string s(std::min<std::size_t>(b[0], static_cast<std::size_t>(Size)), '\0');
    std::memcpy(s.data(), b + 1, s.size());
    return s;
}

void TStream::WriteFixedStr(const std::string& Value, int Size) {
    Size = std::clamp(Size, 0, 255);
    Byte b[256] = {};
    std::size_t len = std::min(Value.size(), static_cast<std::size_t>(Size));
    b[0] = static_cast<Byte>(len);
    std::memcpy(b + 1, Value.data(), len);
    Write(b, static_cast<std::size_t>(Size) + 1);
}

void TStream::Put(const TStreamable* P) {
    if (Status != stOk)
        return;
    if (P == nullptr) {
        WriteWord(0);
        return;
    }
    Word type = P->ObjType();
    if (type == 0 || Find_Loader(type) == nullptr) {
        Error(stPutError, type);
        return;
    }
    WriteWord(type);
    P->Store(*this);
}

std::unique_ptr<TStreamable> TStream::Get() {
    Word type = ReadWord();
    if (Status != stOk || type == 0)
        return nullptr;
    return Load_Object(type);
}

std::unique_ptr<TStreamable> TStream::Get(std::initializer_list<Word> Allowed) {
    Word type = ReadWord();
    if (Status != stOk || type == 0)
        return nullptr;
    if (std::find(Allowed.begin(), Allowed.end(), type) == Allowed.end()) {
        Error(stGetError, type);
        return nullptr;
    }
    return Load_Object(type);
}

std::unique_ptr<TStreamable> TStream::Load_Object(Word Type) {
    TStreamableLoader load = Find_Loader(Type);
    if (load == nullptr) {
        Error(stGetError, Type);
        return nullptr;
    }
    if (GetNesting >= MaxGetNesting) {
        Error(stReadError, 0);
        return nullptr;
    }
    // Counted down however the load ends: a heap error handler that gives
    // up throws through it.
    struct ONesting {
        int& Depth;
        explicit ONesting(int& D) : Depth(++D) {}
        ~ONesting() { --Depth; }
    } nesting(GetNesting);
    std::unique_ptr<TStreamable> p = load(*this);
    if (Status != stOk)
        return nullptr;
    return p;
}

bool TStream::TakeTable() {
    if (Status != stOk)
        return false;
    if (TablesTaken >= MaxStreamTables) {
        Error(stReadError, 0);
        return false;
    }
    ++TablesTaken;
    return true;
}
