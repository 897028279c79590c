#include "sector/TSectorReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "util/DiskGuard.h"

namespace {

// Small reads that follow each other are served from one read of this many
// bytes: the scans ask a chunk at a time, and a disk (and the system) give
// far more for one large request than for many small ones.
constexpr std::size_t WINDOW_BYTES = 1 << 20;
// Requests up to this size go through the window.
constexpr std::size_t WINDOW_REQUEST_MAX = 64 * 1024;

class TFileSectorReader : public TSectorReader {
public:
    TFileSectorReader(int Fd, const struct stat& St) : Fd(Fd), Guard(St) {
        posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~TFileSectorReader() override { close(Fd); }

    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (const void* p = View_At(Offset, Bytes)) {
            std::memcpy(Buf, p, Bytes);
            return 0;
        }
        return Read_Direct(Buf, Offset, Bytes);
    }

    int Read_Shared(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        return Offset < 0 ? EINVAL : Read_Direct(Buf, Offset, Bytes);
    }

    int Read_Cached(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (Offset < 0)
            return EINVAL;
        const int err = Read_Direct(Buf, Offset, Bytes, RWF_NOWAIT);
        // A system or file system that cannot tell cannot serve it.
        return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL ? EAGAIN : err;
    }

    const void* View_At(std::int64_t Offset, std::size_t Bytes) override {
        if (Bytes > WINDOW_REQUEST_MAX || Offset < 0)
            return nullptr;
        const std::int64_t end = Offset + static_cast<std::int64_t>(Bytes);
        auto inWindow = [&] { return Offset >= WindowAt && end <= WindowAt + WindowLen; };
        // A scan down the disk (the FAT search) asks for the bytes right
        // before the last request: the window then ends there.
        if (!inWindow() && Offset == NextAt)
            Fill_Window(Offset);
        else if (!inWindow() && end == LastAt) {
            const std::int64_t from =
                std::max<std::int64_t>(0, end - static_cast<std::int64_t>(WINDOW_BYTES));
            Fill_Window(from, static_cast<std::size_t>(end - from));
        }
        NextAt = end;
        LastAt = Offset;
        return inWindow() ? Window.get() + (Offset - WindowAt) : nullptr;
    }

    std::int64_t Size_Bytes() override {
        // Works for block devices as well as for files.
        off_t end = lseek(Fd, 0, SEEK_END);
        return end < 0 ? 0 : end;
    }

private:
    // The window from Offset on, as much of it as reads without a fault;
    // a request it cannot serve then reads on its own, as it always did, so
    // that a bad sector is found and told exactly where it is.
    void Fill_Window(std::int64_t Offset, std::size_t Bytes = WINDOW_BYTES) {
        if (!Window)
            Window.reset(new (std::nothrow) char[WINDOW_BYTES]);
        WindowLen = 0;
        WindowAt = Offset;
        if (!Window)
            return;
        for (;;) {
            const ssize_t n = pread(Fd, Window.get(), Bytes, static_cast<off_t>(Offset));
            if (n < 0 && errno == EINTR)
                continue;
            WindowLen = n > 0 ? n : 0;
            return;
        }
    }

    // pread alone: nothing of the window, so any thread may read at once.
    // Flags: those of preadv2 (RWF_NOWAIT), 0 for a plain read.
    int Read_Direct(void* Buf, std::int64_t Offset, std::size_t Bytes, int Flags = 0) const {
        auto* p = static_cast<char*>(Buf);
        while (Bytes > 0) {
            iovec v{p, Bytes};
            ssize_t n = Flags == 0 ? pread(Fd, p, Bytes, static_cast<off_t>(Offset))
                                   : preadv2(Fd, &v, 1, static_cast<off_t>(Offset), Flags);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                return EIO;
            p += n;
            Offset += n;
            Bytes -= static_cast<std::size_t>(n);
        }
        return 0;
    }

    int Fd;
    std::unique_ptr<char[]> Window;
    std::int64_t WindowAt = -1, WindowLen = 0;
    std::int64_t NextAt = 0;  // where the last small request ended
    std::int64_t LastAt = -1; // where it began
    // Nothing is written to this disk while it is being read.
    ODiskGuard Guard;
};

} // namespace

std::unique_ptr<TSectorReader> Open_Sector_Reader(const std::string& Path, int& Errno) {
    // O_NONBLOCK: a FIFO would otherwise hold the open until a writer came.
    int fd = open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Errno = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Errno = errno;
        close(fd);
        return nullptr;
    }
    // Only what can be read at any offset twice over is a disk.
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        Errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTBLK;
        close(fd);
        return nullptr;
    }
    Clear_Nonblocking(fd);
    Errno = 0;
    return std::make_unique<TFileSectorReader>(fd, st);
}

std::string Disk_Open_Error(int Errno) {
    if (Errno == ENOTBLK)
        return "neither a disk image nor a block device (a pipe, socket or character device is not "
               "read)";
    return std::strerror(Errno);
}
