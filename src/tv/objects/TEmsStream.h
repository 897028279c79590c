#pragma once
// The expanded-memory stream. There is no expanded memory on this platform:
// the stream never initialises, so the swap code always passes over it.

#include <cstdint>

#include "tv/objects/TStream.h"

class TEmsStream : public TStream {
public:
    // MinSize, MaxSize: bytes the stream would reserve and could grow to.
    // Status is stInitError after construction, always.
    TEmsStream(std::int64_t MinSize, std::int64_t MaxSize);

    // A stream without storage: reads give zeros (stReadError), writes set
    // stWriteError, the position and size are 0 (-1 in error).
    void Read(void* Buf, std::size_t Count) override;
    void Write(const void* Buf, std::size_t Count) override;
    void Seek(std::int64_t Pos) override;
    std::int64_t GetPos() override;
    std::int64_t GetSize() override;
    void Truncate() override;
};
