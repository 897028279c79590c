#include "util/DiskGuard.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <utility>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

struct RProtected {
    unsigned long Id;
    bool Block;
    dev_t Dev;  // image file: its file system
    ino_t Ino;  // image file: its inode
    dev_t Rdev; // block device: the device
};

std::vector<RProtected>& Protected() {
    static std::vector<RProtected> list;
    return list;
}

// Whether the file system on device Dev lies on the block device Disk: the
// device itself, or one of its partitions (whose parent the kernel names in
// sysfs). Asked once per pair: a copy asks it for every file.
bool Device_On_Disk(dev_t Dev, dev_t Disk) {
    if (Dev == Disk)
        return true;
    static std::map<std::pair<dev_t, dev_t>, bool> known;
    const auto at = known.find({Dev, Disk});
    if (at != known.end())
        return at->second;
    char path[96];
    std::snprintf(path, sizeof(path), "/sys/dev/block/%u:%u/../dev", major(Dev), minor(Dev));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) // no block device (tmpfs, overlay, ...)
        return known[{Dev, Disk}] = false;
    unsigned maj = 0, min = 0;
    const bool read = std::fscanf(f, "%u:%u", &maj, &min) == 2;
    std::fclose(f);
    return known[{Dev, Disk}] = read && makedev(maj, min) == Disk;
}

// Whether a new entry in a directory of the file system Dev would land on a
// protected disk.
bool Fs_On_Protected_Disk(dev_t Dev) {
    for (const RProtected& p : Protected())
        if (p.Block && Device_On_Disk(Dev, p.Rdev))
            return true;
    return false;
}

} // namespace

ODiskGuard::ODiskGuard(const struct stat& Disk) {
    static unsigned long next = 0;
    Id = ++next;
    Protected().push_back(
        {Id, S_ISBLK(Disk.st_mode), Disk.st_dev, Disk.st_ino, Disk.st_rdev});
}

ODiskGuard::~ODiskGuard() {
    auto& list = Protected();
    for (auto i = list.begin(); i != list.end(); ++i)
        if (i->Id == Id) {
            list.erase(i);
            return;
        }
}

bool On_Protected_Disk(const struct stat& Target) {
    for (const RProtected& p : Protected()) {
        if (p.Block ? S_ISBLK(Target.st_mode) && Target.st_rdev == p.Rdev
                    : Target.st_dev == p.Dev && Target.st_ino == p.Ino)
            return true;
    }
    return Fs_On_Protected_Disk(Target.st_dev);
}

bool Path_On_Protected_Disk(const std::string& Path) {
    if (Protected().empty())
        return false;
    struct stat st;
    if (stat(Path.c_str(), &st) == 0)
        return On_Protected_Disk(st);
    // Not there yet: the nearest directory that is decides where it would go.
    std::string dir = Path;
    while (!dir.empty()) {
        const std::size_t slash = dir.find_last_of('/', dir.size() > 1 ? dir.size() - 2 : 0);
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
        if (stat(dir.c_str(), &st) == 0)
            return Fs_On_Protected_Disk(st.st_dev);
        if (dir == "." || dir == "/")
            break;
    }
    return false;
}

void Clear_Nonblocking(int Fd) {
    const int fl = fcntl(Fd, F_GETFL);
    if (fl >= 0)
        fcntl(Fd, F_SETFL, fl & ~O_NONBLOCK);
}

int Open_For_Writing(const std::string& Path, int Flags, mode_t Mode, bool Truncate) {
    if (Path_On_Protected_Disk(Path)) {
        errno = EACCES;
        return -1;
    }
    // O_NONBLOCK: a FIFO would hold the open until a reader came.
    const int fd = open(Path.c_str(), (Flags & ~O_TRUNC) | O_NONBLOCK, Mode);
    if (fd < 0) {
        if (errno == ENXIO)  // a FIFO without a reader
            errno = ESPIPE;
        return -1;
    }
    struct stat st {};
    // Checked again on what was opened: the name may have changed meanwhile.
    if (fstat(fd, &st) == 0 && On_Protected_Disk(st)) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    // What is written must stay: a pipe or socket passes it on and keeps nothing.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        close(fd);
        errno = ESPIPE;
        return -1;
    }
    if ((Flags & O_NONBLOCK) == 0)
        Clear_Nonblocking(fd);
    if (Truncate && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}
