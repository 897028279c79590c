#pragma once
// A stream in heap memory, kept as a list of equal blocks: growing adds
// blocks and never moves the bytes already written, and an access that stays
// inside one block is a single copy.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tv/objects/TStream.h"

class TMemoryStream : public TStream {
public:
    // ALimit: bytes reserved at once; ABlockSize: bytes per block, 0 gives
    // 8192. When the reservation fails, Status is stInitError. A block that
    // cannot be had later sets stWriteError on the write that needed it.
    TMemoryStream(std::int64_t ALimit, std::size_t ABlockSize);
    ~TMemoryStream() override;

    void Read(void* Buf, std::size_t Count) override;
    void Write(const void* Buf, std::size_t Count) override;
    void Seek(std::int64_t Pos) override;
    std::int64_t GetPos() override;
    std::int64_t GetSize() override;
    // Cuts (or extends) the stream at the position and releases the blocks
    // beyond it.
    void Truncate() override;
    // Grows by whole blocks, which read as zeros already: no bytes are copied
    // for the part past the end.
    void WriteZeros(std::int64_t Count) override;

    // Bytes per block.
    std::size_t BlockSize() const { return FBlockSize; }
    // Bytes held in blocks.
    std::int64_t Capacity() const {
        return static_cast<std::int64_t>(BlockCount) * static_cast<std::int64_t>(FBlockSize);
    }

private:
    bool Set_Block_Count(std::size_t Count);
    // Points BlockIndex/BlockStart at the block that holds Position.
    void Locate() {
        if (static_cast<std::uint64_t>(Position - BlockStart) >= FBlockSize) {
            BlockIndex =
                static_cast<std::size_t>(static_cast<std::uint64_t>(Position) / FBlockSize);
            BlockStart = static_cast<std::int64_t>(BlockIndex * FBlockSize);
        }
    }

    std::size_t FBlockSize;
    std::unique_ptr<Byte*[]> Blocks; // BlockCount owned blocks of FBlockSize bytes
    std::size_t BlockCount = 0;
    std::size_t BlockSlots = 0; // places in Blocks
    std::int64_t Size = 0;
    std::int64_t Position = 0;
    // The block of the last access, so that nearby accesses need no division.
    std::size_t BlockIndex = 0;
    std::int64_t BlockStart = 0;
};
