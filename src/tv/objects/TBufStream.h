#pragma once
// A file stream with one buffer window: seeks only move the position, and
// reads and writes inside the window touch no file, so tables kept in a file
// can be walked entry by entry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tv/objects/TDosStream.h"

class TBufStream : public TDosStream {
public:
    // Opens FileName in Mode (as TDosStream) with a window of BufSize bytes
    // (0 gives 1024). Failures stand in Status and ErrorInfo.
    TBufStream(const std::string& FileName, Word Mode, Word BufSize);
    // Writes a dirty window back, then closes the file.
    ~TBufStream() override;

    void Read(void* Buf, std::size_t Count) override;
    void Write(const void* Buf, std::size_t Count) override;
    std::int64_t GetSize() override;
    void Truncate() override;
    // Writes the changed part of the window to the file.
    void Flush() override;

    // Bytes of the window.
    std::size_t BufSize() const { return FBufSize; }

protected:
    // A buffered stream without a file yet (see TDosStream::Open_File).
    explicit TBufStream(Word BufSize);
    // Forgets the window, changed bytes included (for a file about to go).
    void Drop_Window() { BufLen = DirtyLo = DirtyHi = 0; }

private:
    bool Flush_Window();
    // Makes the window the aligned one that holds Pos, with the file's bytes.
    bool Load_Window(std::int64_t Pos);

    std::size_t FBufSize;
    std::unique_ptr<Byte[]> Buffer;
    std::int64_t BufStart = 0; // file offset of Buffer[0]
    std::size_t BufLen = 0;    // valid bytes in Buffer
    std::size_t DirtyLo = 0;   // Buffer[DirtyLo, DirtyHi) is newer than the file
    std::size_t DirtyHi = 0;
};
