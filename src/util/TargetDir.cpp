/*
 * Opens directories to write into and creates files in them relative to a held descriptor, so that
 * a directory renamed or replaced by path meanwhile does not redirect later work. Open_Named opens
 * the starting directory by its path, Open_Sub steps down from an open parent, and Create_File_At
 * and Replace_File_At make files in the result. Opened directories and new files are checked again
 * with fstat on the descriptor, so the protected-disk test concerns the object really opened.
 * HostPath serves only for texts and path checks; the descriptor decides where things are made.
 */
#include "util/TargetDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#include "util/DiskGuard.h"
#include "util/Paths.h"

namespace {

constexpr int DIR_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string Error_Text(int Errno) {
    return std::strerror(Errno);
}

} // namespace

OTargetDir::~OTargetDir() {
    Close();
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
OTargetDir::OTargetDir(OTargetDir&& Other) noexcept
    : Fd(std::exchange(Other.Fd, -1)), HostPath(std::move(Other.HostPath)) {}

OTargetDir& OTargetDir::operator=(OTargetDir&& Other) noexcept {
    // Without this test a self-move would close the descriptor it is about to take over.
    if (this != &Other) {
        Close();
        Fd = std::exchange(Other.Fd, -1);
        HostPath = std::move(Other.HostPath);
    }
    return *this;
}

void OTargetDir::Close() {
    if (Fd >= 0)
        close(Fd);
    // A second Close must do nothing, as the number may by then belong to another open file.
    // HostPath stays for messages.
    Fd = -1;
}

std::string OTargetDir::Path_Of(const std::string& Name) const {
    // "/mnt" and "A" give "/mnt/A"; the root already ends in a slash, so "/" and "A" give "/A" and
    // not "//A".
    return HostPath == "/" ? "/" + Name : HostPath + "/" + Name;
}

bool OTargetDir::Open_Named(const std::string& Path, std::string& Why) {
    Close();
    HostPath = Path;
    // Tested by path before anything else, because Force_Path below would otherwise make
    // directories on the protected disk.
    if (Path_On_Protected_Disk(Path)) {
        Why = "it lies on the disk being recovered";
        return false;
    }
    int fd = open(Path.c_str(), DIR_FLAGS);
    if (fd < 0 && errno == ENOENT) {
        // Cleared so that a Force_Path that fails without setting errno is not reported with a
        // stale value; ENOENT is told then.
        errno = 0;
        if (!Force_Path(Path)) {
            Why = Error_Text(errno != 0 ? errno : ENOENT);
            return false;
        }
        fd = open(Path.c_str(), DIR_FLAGS);
    }
    if (fd < 0) {
        Why = Error_Text(errno);
        return false;
    }
    struct stat st;
    // A failing fstat counts as protected: a directory whose disk cannot be told is refused.
    if (fstat(fd, &st) != 0 || On_Protected_Disk(st)) {
        close(fd);
        Why = "it lies on the disk being recovered";
        return false;
    }
    Fd = fd;
    return true;
}

// Parent must be another object: this one is closed first, so passing itself ends in EBADF. Errno
// and Why are written only on failure. Made stays true when the directory was made but a later
// step failed.
bool OTargetDir::Open_Sub(const OTargetDir& Parent, const std::string& Name, bool Make, bool& Made,
                          int& Errno, std::string& Why) {
    Close();
    Made = false;
    HostPath = Parent.Path_Of(Name);
    auto fail = [&](int E, const std::string& W) {
        Errno = E;
        Why = W;
        return false;
    };
    if (!Parent.Is_Open())
        return fail(EBADF, Error_Text(EBADF));
    // O_NOFOLLOW guards only the last component, so a name such as "a/b" could pass through a link
    // at "a", and ".." would leave Parent.
    if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos)
        return fail(EINVAL, Error_Text(EINVAL));
    if (Make) {
        // EEXIST is no failure yet, since the name may be the wanted directory; openat below
        // decides.
        if (mkdirat(Parent.Fd, Name.c_str(), 0777) == 0)
            Made = true;
        else if (errno != EEXIST)
            return fail(errno, Error_Text(errno));
    }
    const int fd = openat(Parent.Fd, Name.c_str(), DIR_FLAGS | O_NOFOLLOW);
    if (fd < 0) {
        // Saved first, because the fstatat in Target_Kind may overwrite errno.
        const int e = errno;
        // O_NOFOLLOW answers ELOOP for a link, O_DIRECTORY ENOTDIR for
        // anything else; a link to a directory is told as what it is.
        switch (Target_Kind(Parent, Name)) {
        case ETargetKind::Link:
            return fail(ELOOP, "it is a symbolic link, not followed");
        case ETargetKind::File:
        case ETargetKind::Other:
            return fail(EEXIST, "something that is not a directory has that name");
        // Nothing and Directory end here with the error of openat itself, such as ENOENT for a
        // missing name when Make is off.
        default:
            return fail(e, Error_Text(e));
        }
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || On_Protected_Disk(st)) {
        close(fd);
        return fail(EACCES, "it lies on the disk being recovered");
    }
    Fd = fd;
    return true;
}

// Any failure of fstatat counts as Nothing, not only a missing name, and St is then left
// unwritten.
ETargetKind Target_Kind(const OTargetDir& Dir, const std::string& Name, struct stat* St) {
    struct stat st;
    if (fstatat(Dir.Handle(), Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ETargetKind::Nothing;
    if (St != nullptr)
        *St = st;
    if (S_ISLNK(st.st_mode))
        return ETargetKind::Link;
    if (S_ISDIR(st.st_mode))
        return ETargetKind::Directory;
    return S_ISREG(st.st_mode) ? ETargetKind::File : ETargetKind::Other;
}

int Create_File_At(const OTargetDir& Dir, const std::string& Name) {
    // Read and write: a buffered stream over it (the batch) reads its window
    // back after a write larger than the window.
    const int fd = openat(Dir.Handle(), Name.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || On_Protected_Disk(st)) {
        close(fd);
        unlinkat(Dir.Handle(), Name.c_str(), 0);
        // Set last, because close and unlinkat may change errno.
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Normally the first round finds the old file and removes its name, and the second creates the new
// one; a free name is done in the first round.
int Replace_File_At(const OTargetDir& Dir, const std::string& Name, std::string& Why) {
    // Twice at most: a name removed here and taken again meanwhile is
    // somebody else's.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = Create_File_At(Dir, Name);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            // EACCES comes both from the protected-disk refusal in Create_File_At and from plain
            // missing permission; the path check tells them apart.
            Why = errno == EACCES && Path_On_Protected_Disk(Dir.Path())
                      ? "it lies on the disk being recovered"
                      : Error_Text(errno);
            return -1;
        }
        struct stat st;
        switch (Target_Kind(Dir, Name, &st)) {
        case ETargetKind::Link:
            Why = "it is a symbolic link, not followed";
            return -1;
        case ETargetKind::Directory:
            Why = "it is a directory";
            return -1;
        case ETargetKind::Other:
            Why = "it is not a regular file";
            return -1;
        case ETargetKind::Nothing:
            // The name vanished between the two calls, so creating it is tried again if a round is
            // left.
            continue;
        case ETargetKind::File:
            break;
        }
        if (On_Protected_Disk(st)) {
            Why = "it lies on the disk being recovered";
            return -1;
        }
        // ENOENT means that the name is already gone, which is all this step wants.
        if (unlinkat(Dir.Handle(), Name.c_str(), 0) != 0 && errno != ENOENT) {
            Why = Error_Text(errno);
            return -1;
        }
    }
    Why = Error_Text(EEXIST);
    return -1;
}
