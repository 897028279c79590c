#include "tv/objects/TMemoryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "util/Heap.h"

namespace {
constexpr std::size_t DEFAULT_BLOCK_SIZE = 8192;
// Far from any block start: the next access locates its block afresh.
constexpr std::int64_t NO_BLOCK = INT64_MIN / 2;
} // namespace

TMemoryStream::TMemoryStream(std::int64_t ALimit, std::size_t ABlockSize)
    : FBlockSize(ABlockSize == 0 ? DEFAULT_BLOCK_SIZE : ABlockSize) {
    std::int64_t blocks =
        (std::max<std::int64_t>(ALimit, 0) + static_cast<std::int64_t>(FBlockSize) - 1) /
        static_cast<std::int64_t>(FBlockSize);
    if (!Set_Block_Count(static_cast<std::size_t>(blocks)))
        Error(stInitError, 0);
}

TMemoryStream::~TMemoryStream() {
    Set_Block_Count(0);
}

bool TMemoryStream::Set_Block_Count(std::size_t Count) {
    while (BlockCount > Count)
        Heap_Delete_Zeroed(Blocks[--BlockCount]);
    if (Count > BlockSlots) {
        // Only the list of block pointers is copied, never the data.
        std::size_t slots = std::max(Count, BlockSlots * 2);
        std::unique_ptr<Byte*[]> list(new (std::nothrow) Byte*[slots]);
        if (!list)
            return false;
        std::copy(Blocks.get(), Blocks.get() + BlockCount, list.get());
        Blocks = std::move(list);
        BlockSlots = slots;
    }
    while (BlockCount < Count) {
        // Zeroed, so that a gap left by a seek past the end reads as zeros.
        Byte* block = static_cast<Byte*>(Heap_New_Zeroed(FBlockSize));
        if (block == nullptr)
            return false;
        Blocks[BlockCount++] = block;
    }
    return true;
}

void TMemoryStream::Read(void* Buf, std::size_t Count) {
    if (Status == stOk && Position + static_cast<std::int64_t>(Count) > Size)
        Error(stReadError, 0);
    if (Status != stOk) {
        std::memset(Buf, 0, Count);
        return;
    }
    Byte* dst = static_cast<Byte*>(Buf);
    while (Count > 0) {
        Locate();
        std::size_t ofs = static_cast<std::size_t>(Position - BlockStart);
        std::size_t n = std::min(Count, FBlockSize - ofs);
        std::memcpy(dst, Blocks[BlockIndex] + ofs, n);
        dst += n;
        Count -= n;
        Position += static_cast<std::int64_t>(n);
    }
}

void TMemoryStream::Write(const void* Buf, std::size_t Count) {
    if (Status != stOk)
        return;
    std::int64_t end = Position + static_cast<std::int64_t>(Count);
    if (end > Capacity()) {
        std::int64_t bs = static_cast<std::int64_t>(FBlockSize);
        if (!Set_Block_Count(static_cast<std::size_t>((end + bs - 1) / bs))) {
            Error(stWriteError, 0);
            return;
        }
    }
    const Byte* src = static_cast<const Byte*>(Buf);
    while (Count > 0) {
        Locate();
        std::size_t ofs = static_cast<std::size_t>(Position - BlockStart);
        std::size_t n = std::min(Count, FBlockSize - ofs);
        std::memcpy(Blocks[BlockIndex] + ofs, src, n);
        src += n;
        Count -= n;
        Position += static_cast<std::int64_t>(n);
    }
    Size = std::max(Size, end);
}

void TMemoryStream::WriteZeros(std::int64_t Count) {
    if (Status != stOk || Count <= 0)
        return;
    std::int64_t end = Position + Count;
    if (end > Capacity()) {
        std::int64_t bs = static_cast<std::int64_t>(FBlockSize);
        if (!Set_Block_Count(static_cast<std::size_t>((end + bs - 1) / bs))) {
            Error(stWriteError, 0);
            return;
        }
    }
    // Only bytes written before need clearing: everything past Size is zero.
    std::int64_t stop = std::min(end, Size);
    while (Position < stop) {
        Locate();
        std::size_t ofs = static_cast<std::size_t>(Position - BlockStart);
        std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(stop - Position, static_cast<std::int64_t>(FBlockSize - ofs)));
        std::memset(Blocks[BlockIndex] + ofs, 0, n);
        Position += static_cast<std::int64_t>(n);
    }
    Position = end;
    Size = std::max(Size, end);
}

void TMemoryStream::Seek(std::int64_t Pos) {
    if (Status != stOk)
        return;
    if (Pos < 0) {
        Error(stError, 0);
        return;
    }
    Position = Pos;
}

std::int64_t TMemoryStream::GetPos() {
    return Status == stOk ? Position : -1;
}

std::int64_t TMemoryStream::GetSize() {
    return Status == stOk ? Size : -1;
}

void TMemoryStream::Truncate() {
    if (Status != stOk)
        return;
    std::int64_t bs = static_cast<std::int64_t>(FBlockSize);
    if (!Set_Block_Count(static_cast<std::size_t>((Position + bs - 1) / bs))) {
        Error(stWriteError, 0);
        return;
    }
    // The cut-off tail of the last block must read as zeros if the stream
    // grows again.
    std::size_t tail = static_cast<std::size_t>(Position % bs);
    if (tail != 0)
        std::memset(Blocks[BlockCount - 1] + tail, 0, FBlockSize - tail);
    Size = Position;
    BlockStart = NO_BLOCK;
}
