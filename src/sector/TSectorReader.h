#pragma once
// Where the bytes of a disk come from: an image file or a block device,
// opened read-only. Tests put a reader with chosen bad sectors in its place.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TSectorReader {
public:
    virtual ~TSectorReader() = default;
    // Reads Bytes bytes at byte Offset into Buf; 0 when all arrived, else the
    // errno value of the failure (EIO for a short read).
    virtual int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) = 0;
    // The Bytes bytes at Offset where the reader holds them already, as
    // Read_At would give them, read-only and valid until the next call of
    // either; nullptr when it holds none (then Read_At reads them).
    virtual const void* View_At(std::int64_t /*Offset*/, std::size_t /*Bytes*/) { return nullptr; }
    // Reads as Read_At does, but touches nothing the reader keeps, so that
    // other threads may call it at the same time as each other and as any
    // other member; ENOTSUP from a reader that cannot (then only Read_At),
    // which a read of no bytes tells; ENODATA where the bytes are known not
    // to read without the disk being asked (a hole of a rescue image).
    virtual int Read_Shared(void* /*Buf*/, std::int64_t /*Offset*/, std::size_t /*Bytes*/) {
        return ENOTSUP;
    }
    // Reads as Read_Shared does where that needs no wait for the disk: the
    // bytes are all in the system's cache. EAGAIN where they are not, or
    // where the reader cannot tell.
    virtual int Read_Cached(void* /*Buf*/, std::int64_t /*Offset*/, std::size_t /*Bytes*/) {
        return EAGAIN;
    }
    // Size of the source in bytes.
    virtual std::int64_t Size_Bytes() = 0;
    // Whether sector Sector (512 bytes) is known not to read, without a
    // read (a hole of a rescue image): the caller gives zeros for it. The
    // first ask for an area of such sectors sets Note to the line that
    // tells it; later asks leave Note alone.
    virtual bool Known_Unreadable(std::int64_t Sector, std::string& Note) {
        (void)Sector;
        (void)Note;
        return false;
    }
};

// Opens Path with O_RDONLY; nullptr and Errno set when that fails. The disk is
// never opened for writing. Only a regular file or a block device opens
// (ENOTBLK for a pipe, socket or character device, at once).
std::unique_ptr<TSectorReader> Open_Sector_Reader(const std::string& Path, int& Errno);

// What to tell a user for an Errno of Open_Sector_Reader.
std::string Disk_Open_Error(int Errno);
