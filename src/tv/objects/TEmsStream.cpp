#include "tv/objects/TEmsStream.h"

#include <cstring>

TEmsStream::TEmsStream(std::int64_t, std::int64_t) {
    Error(stInitError, 0);
}

// Even after a Reset there is no storage behind the stream.
void TEmsStream::Read(void* Buf, std::size_t Count) {
    Error(stReadError, 0);
    std::memset(Buf, 0, Count);
}

void TEmsStream::Write(const void*, std::size_t) {
    Error(stWriteError, 0);
}

void TEmsStream::Seek(std::int64_t) {}

std::int64_t TEmsStream::GetPos() {
    return Status == stOk ? 0 : -1;
}

std::int64_t TEmsStream::GetSize() {
    return Status == stOk ? 0 : -1;
}

void TEmsStream::Truncate() {}
