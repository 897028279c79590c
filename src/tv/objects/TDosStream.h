#pragma once
// A stream on a file, unbuffered: every Read and Write is one positioned
// system call.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tv/objects/TStream.h"

class TDosStream : public TStream {
public:
    // Opens FileName in Mode (stCreate, stOpen, stOpenRead, stOpenWrite).
    // A failed open leaves Status stInitError and ErrorInfo the DOS-style
    // code (2 file not found, 3 path not found, 4 too many open files, 5
    // access denied, else 100 + errno). A directory is refused with 5.
    TDosStream(const std::string& FileName, Word Mode);
    // Closes the file.
    ~TDosStream() override;

    void Read(void* Buf, std::size_t Count) override;
    void Write(const void* Buf, std::size_t Count) override;
    void Seek(std::int64_t Pos) override;
    std::int64_t GetPos() override;
    std::int64_t GetSize() override;
    void Truncate() override;

    // The file descriptor, -1 when the file is not open.
    int Handle() const { return FHandle; }

protected:
    // A stream that has no file yet; a subclass opens one with Open_File.
    TDosStream() = default;

    // Opens Name in Mode; with Exclusive, stCreate fails on an existing file
    // (O_CREAT | O_EXCL) instead of truncating it. Answers 0 on success, else
    // the errno of the failure (Status and ErrorInfo are set as above).
    int Open_File(const std::string& Name, Word Mode, bool Exclusive);
    void Close_File();

    // The only places where file data moves; a test seam (counting
    // subclasses) and nothing else overrides them. Both answer the bytes
    // moved, or -1 with errno set.
    virtual ssize_t Sys_PRead(void* Buf, std::size_t Count, std::int64_t Ofs);
    virtual ssize_t Sys_PWrite(const void* Buf, std::size_t Count, std::int64_t Ofs);

    // Whole transfers at Ofs; false on an error or a short read (EOF).
    bool Read_At(void* Buf, std::size_t Count, std::int64_t Ofs);
    bool Write_At(const void* Buf, std::size_t Count, std::int64_t Ofs);
    // Sets the error Code with the DOS-style code of Errno.
    void Io_Error(int Code, int Errno);

    int FHandle = -1;
    std::int64_t Position = 0;
    // The file's size as this stream knows it; nobody else writes the file.
    std::int64_t FileSize = 0;
};
