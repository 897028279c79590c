/*
 * Puts one window, aligned to a multiple of its size, between the caller and the positioned file
 * transfers of the base stream. Read and Write copy through the window while Position lies in it;
 * otherwise they write the changed range back and load the window around Position. Transfers at
 * least as large as the window bypass it. Flushing has to come before loading, since loading
 * overwrites the buffer without looking at the changed range.
 */
#include "tv/objects/TBufStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t DEFAULT_BUF_SIZE = 1024;
}

TBufStream::TBufStream(Word BufSize)
    : FBufSize(BufSize == 0 ? DEFAULT_BUF_SIZE : BufSize),
      Buffer(new (std::nothrow) Byte[FBufSize]) {
    if (!Buffer)
        Io_Error(stInitError, ENOMEM);
}

TBufStream::TBufStream(const std::string& FileName, Word Mode, Word BufSize) : TBufStream(BufSize) {
    if (Status == stOk)
        Open_File(FileName, Mode, false);
}

TBufStream::~TBufStream() {
    // The write-back has to happen here, because the base destructor that runs next closes the
    // file. After an error nothing is written.
    Flush();
}

bool TBufStream::Flush_Window() {
    if (DirtyHi > DirtyLo) {
        if (!Write_At(Buffer.get() + DirtyLo, DirtyHi - DirtyLo,
                      BufStart + static_cast<std::int64_t>(DirtyLo)))
            return false;
        DirtyLo = DirtyHi = 0;
    }
    return true;
}

bool TBufStream::Load_Window(std::int64_t Pos) {
    // With a 1024-byte window, Pos 2500 gives BufStart 2048; a file of 3000 bytes then fills 952
    // bytes of it.
    BufStart = Pos - Pos % static_cast<std::int64_t>(FBufSize);
    // Cleared before the read, so a failed one leaves no bytes that count as valid.
    BufLen = 0;
    std::int64_t have =
        std::min<std::int64_t>(static_cast<std::int64_t>(FBufSize), FileSize - BufStart);
    if (have > 0) {
        if (!Read_At(Buffer.get(), static_cast<std::size_t>(have), BufStart))
            return false;
        BufLen = static_cast<std::size_t>(have);
    }
    return true;
}

void TBufStream::Read(void* Buf, std::size_t Count) {
    // GetSize includes bytes that are still only in the window, so data just appended can be read
    // back without a flush.
    if (Status == stOk && Position + static_cast<std::int64_t>(Count) > GetSize())
        Error(stReadError, 0);
    if (Status == stOk && Count >= FBufSize) {
        // A large transfer goes straight to the caller's buffer.
        if (Flush_Window() && Read_At(Buf, Count, Position)) {
            Position += static_cast<std::int64_t>(Count);
            return;
        }
    }
    Byte* dst = static_cast<Byte*>(Buf);
    while (Count > 0 && Status == stOk) {
        std::int64_t ofs = Position - BufStart;
        if (ofs >= 0 && ofs < static_cast<std::int64_t>(BufLen)) {
            std::size_t n = std::min(Count, BufLen - static_cast<std::size_t>(ofs));
            std::memcpy(dst, Buffer.get() + ofs, n);
            dst += n;
            Count -= n;
            Position += static_cast<std::int64_t>(n);
            continue;
        }
        if (!Flush_Window() || !Load_Window(Position))
            break;
        if (Position - BufStart >= static_cast<std::int64_t>(BufLen))
            Error(stReadError, 0); // the file is shorter than it was
    }
    // The bytes copied so far plus the Count left over make the original length, so after an error
    // the whole buffer is zeros, even the part already filled.
    if (Status != stOk)
        std::memset(Buf, 0, static_cast<std::size_t>(dst - static_cast<Byte*>(Buf)) + Count);
}

void TBufStream::Write(const void* Buf, std::size_t Count) {
    if (Status == stOk && Count >= FBufSize) {
        // Straight to the file; the window may hold stale bytes of that
        // range, so it is dropped.
        if (Flush_Window() && Write_At(Buf, Count, Position))
            Position += static_cast<std::int64_t>(Count);
        BufLen = 0;
        return;
    }
    const Byte* src = static_cast<const Byte*>(Buf);
    while (Count > 0 && Status == stOk) {
        std::int64_t ofs = Position - BufStart;
        // Unlike in Read, ofs may equal BufLen: that appends right behind the valid bytes.
        if (ofs >= 0 && ofs <= static_cast<std::int64_t>(BufLen) &&
            ofs < static_cast<std::int64_t>(FBufSize)) {
            std::size_t at = static_cast<std::size_t>(ofs);
            std::size_t n = std::min(Count, FBufSize - at);
            std::memcpy(Buffer.get() + at, src, n);
            if (DirtyHi == DirtyLo) {
                DirtyLo = at;
                DirtyHi = at + n;
            } else {
                // One range covers all changes: writes to 10..19 and 100..109 give 10..109. The
                // bytes between are valid window contents, so writing them back as well does no
                // harm.
                DirtyLo = std::min(DirtyLo, at);
                DirtyHi = std::max(DirtyHi, at + n);
            }
            BufLen = std::max(BufLen, at + n);
            src += n;
            Count -= n;
            Position += static_cast<std::int64_t>(n);
            continue;
        }
        if (!Flush_Window() || !Load_Window(Position))
            return;
        std::size_t at = static_cast<std::size_t>(Position - BufStart);
        if (at > BufLen) {
            // A write past the end: the gap inside the window becomes zeros.
            std::memset(Buffer.get() + BufLen, 0, at - BufLen);
            // The flush above emptied the range, so it can be set outright. With 100 valid bytes
            // and a write at 300, bytes 100 to 299 become zeros and are marked changed; the next
            // pass then appends at 300.
            DirtyLo = BufLen;
            DirtyHi = at;
            BufLen = at;
        }
    }
}

std::int64_t TBufStream::GetSize() {
    if (Status != stOk)
        return -1;
    // An empty window may sit past the end (after a cut): it holds nothing.
    return BufLen == 0 ? FileSize
                       : std::max(FileSize, BufStart + static_cast<std::int64_t>(BufLen));
}

void TBufStream::Truncate() {
    // Changed bytes before Position must reach the file before it is cut, and the flush may also
    // raise FileSize.
    if (Status != stOk || !Flush_Window())
        return;
    TDosStream::Truncate();
    // Keeps only the window bytes before the cut, else GetSize would still count the rest:
    // Position 2100 with BufStart 2048 keeps 52 bytes, a Position before the window none.
    std::int64_t keep =
        std::clamp<std::int64_t>(Position - BufStart, 0, static_cast<std::int64_t>(BufLen));
    BufLen = static_cast<std::size_t>(keep);
}

void TBufStream::Flush() {
    if (Status == stOk)
        Flush_Window();
}
