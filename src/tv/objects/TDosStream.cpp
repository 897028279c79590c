/*
 * Moves bytes between callers and a file by positioned reads and writes, at an offset the object
 * keeps itself. Open_File sets handle, Position and FileSize together once the file has passed its
 * checks. Read and Write then go through Read_At and Write_At, which repeat partial transfers
 * until the whole count has moved. While Status holds an error, reads deliver zeros, and writes,
 * seeks and truncation do nothing.
 */
#include "tv/objects/TDosStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/DiskGuard.h"
#include "util/DosError.h"

namespace {
constexpr int ACCESS_DENIED = 5;
}

TDosStream::TDosStream(const std::string& FileName, Word Mode) {
    Open_File(FileName, Mode, false);
}

TDosStream::~TDosStream() {
    Close_File();
}

int TDosStream::Open_File(const std::string& Name, Word Mode, bool Exclusive) {
    // A reopened stream gives up its old descriptor first, so after a failed open FHandle is -1.
    Close_File();
    int flags = O_CLOEXEC;
    switch (Mode) {
    case stCreate:
        // O_EXCL makes the test for an existing file and its creation one step; the EEXIST
        // answered then tells TTempBufStream to try another name.
        flags |= O_RDWR | O_CREAT | (Exclusive ? O_EXCL : 0);
        break;
    case stOpenRead:
        flags |= O_RDONLY;
        break;
    case stOpenWrite:
        flags |= O_WRONLY;
        break;
    case stOpen:
        flags |= O_RDWR;
        break;
    default:
        Io_Error(stInitError, EINVAL);
        return EINVAL;
    }
    const bool writing = Mode != stOpenRead;
    // Never onto the disk being read (refused as "access denied").
    int fd = writing ? Open_For_Writing(Name, flags, 0666, Mode == stCreate && !Exclusive)
                     : open(Name.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        // Saved at once, because later calls may change errno.
        int e = errno;
        // DOS answers "access denied" when a directory is opened as a file.
        if (e == EISDIR)
            Error(stInitError, ACCESS_DENIED);
        else
            Error(stInitError, Dos_Error_From_Errno(e, Name.c_str()));
        return e;
    }
    struct stat st {};
    // A directory opens without complaint for reading, so that case is caught only here.
    int e = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (e != 0) {
        close(fd);
        Error(stInitError, e == EISDIR ? ACCESS_DENIED : Dos_Error_From_Errno(e));
        return e;
    }
    if (!writing) {
        // Non-blocking only for the open: a FIFO must not hold it.
        Clear_Nonblocking(fd);
    }
    FHandle = fd;
    Position = 0;
    // Asked of the system only here; afterwards Write_At and Truncate keep it up to date.
    FileSize = st.st_size;
    return 0;
}

void TDosStream::Close_File() {
    if (FHandle >= 0)
        close(FHandle);
    // Makes a second call harmless: TTempBufStream closes the file in its destructor, and the
    // destructor here does so again.
    FHandle = -1;
}

ssize_t TDosStream::Sys_PRead(void* Buf, std::size_t Count, std::int64_t Ofs) {
    return pread(FHandle, Buf, Count, static_cast<off_t>(Ofs));
}

ssize_t TDosStream::Sys_PWrite(const void* Buf, std::size_t Count, std::int64_t Ofs) {
    return pwrite(FHandle, Buf, Count, static_cast<off_t>(Ofs));
}

void TDosStream::Io_Error(int Code, int Errno) {
    Error(Code, Dos_Error_From_Errno(Errno));
}

bool TDosStream::Read_At(void* Buf, std::size_t Count, std::int64_t Ofs) {
    Byte* dst = static_cast<Byte*>(Buf);
    while (Count > 0) {
        ssize_t n = Sys_PRead(dst, Count, Ofs);
        // A signal came before any byte moved, so the same call is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            Io_Error(stReadError, errno);
            return false;
        }
        if (n == 0) {
            Error(stReadError, 0);
            return false;
        }
        // After 600 of 1000 bytes, the next pass asks for 400 at an offset 600 higher.
        dst += n;
        Count -= static_cast<std::size_t>(n);
        Ofs += n;
    }
    return true;
}

bool TDosStream::Write_At(const void* Buf, std::size_t Count, std::int64_t Ofs) {
    const Byte* src = static_cast<const Byte*>(Buf);
    while (Count > 0) {
        ssize_t n = Sys_PWrite(src, Count, Ofs);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that moves nothing counts as an I/O error, since retrying it could loop forever;
        // errno is not set in that case, hence EIO.
        if (n <= 0) {
            Io_Error(stWriteError, n < 0 ? errno : EIO);
            return false;
        }
        src += n;
        Count -= static_cast<std::size_t>(n);
        Ofs += n;
        // Updated per piece, so the size is right even when a later piece fails.
        FileSize = std::max(FileSize, Ofs);
    }
    return true;
}

void TDosStream::Read(void* Buf, std::size_t Count) {
    // Tested ahead so that a read across the end fails as a whole: 20 bytes at 90 of a 100-byte
    // file deliver zeros, and Position stays 90.
    if (Status == stOk && Position + static_cast<std::int64_t>(Count) > FileSize)
        Error(stReadError, 0);
    if (Status != stOk || !Read_At(Buf, Count, Position)) {
        std::memset(Buf, 0, Count);
        return;
    }
    Position += static_cast<std::int64_t>(Count);
}

void TDosStream::Write(const void* Buf, std::size_t Count) {
    if (Status != stOk || !Write_At(Buf, Count, Position))
        return;
    // Moves on only after a complete transfer; after a failed one Position is still the start,
    // though part of the data may be in the file.
    Position += static_cast<std::int64_t>(Count);
}

void TDosStream::Seek(std::int64_t Pos) {
    if (Status != stOk)
        return;
    if (Pos < 0) {
        Error(stError, 0);
        return;
    }
    // A position past the end is accepted; the file grows only when something is written there or
    // Truncate is called.
    Position = Pos;
}

std::int64_t TDosStream::GetPos() {
    return Status == stOk ? Position : -1;
}

std::int64_t TDosStream::GetSize() {
    return Status == stOk ? FileSize : -1;
}

void TDosStream::Truncate() {
    if (Status != stOk)
        return;
    // Works in both directions: a Position past the end extends the file with zeros.
    if (ftruncate(FHandle, static_cast<off_t>(Position)) != 0) {
        Io_Error(stError, errno);
        return;
    }
    FileSize = Position;
}
