#pragma once
// Nothing this program writes may land on a disk it is reading: while a disk
// is open for reading, no file opened for writing may be the image file (under
// any name or link), the block device itself, or a file on a file system of
// one of its partitions; nor may a file or directory be created there.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// Protects the disk open as Disk (its fstat) for its own lifetime.
class ODiskGuard {
public:
    explicit ODiskGuard(const struct stat& Disk);
    ~ODiskGuard();
    ODiskGuard(const ODiskGuard&) = delete;
    ODiskGuard& operator=(const ODiskGuard&) = delete;

private:
    unsigned long Id;
};

// Whether writing to the file Target (a stat of it) would write to a
// protected disk.
bool On_Protected_Disk(const struct stat& Target);
// Whether writing or creating Path would: the file if it exists (links
// followed), else the file system of its nearest existing directory.
bool Path_On_Protected_Disk(const std::string& Path);

// What the user is told of a refused Path.
inline std::string Refused_On_Protected_Disk(const std::string& Path) {
    return Path + " lies on the disk being recovered, not written";
}

// open(2) for writing that never writes to a protected disk: Flags must not
// hold O_TRUNC; the file is emptied (Truncate) only once it is known to lie
// elsewhere. -1 with errno EACCES when refused (nothing created or changed),
// else as open(2). A pipe or socket is refused with ESPIPE, at once.
int Open_For_Writing(const std::string& Path, int Flags, mode_t Mode, bool Truncate);

// Turns O_NONBLOCK off on Fd: opened with it only so that a FIFO could not
// hold the open, the file is read and written blocking as any other.
void Clear_Nonblocking(int Fd);
