#pragma once
// A directory the program writes into, held open by its descriptor: what is
// made below it (copied files, their directories, the long-name batch) is
// made relative to it, one name at a time, and never through a symbolic link
// that someone planted there. Only the directory the user named may be
// reached through links.

#include <string>
#include <sys/stat.h>

class OTargetDir {
public:
    OTargetDir() = default;
    // Closes the directory.
    ~OTargetDir();
    OTargetDir(OTargetDir&& Other) noexcept;
    OTargetDir& operator=(OTargetDir&& Other) noexcept;
    OTargetDir(const OTargetDir&) = delete;
    OTargetDir& operator=(const OTargetDir&) = delete;

    // Opens Path, a directory the user named (links in it are followed),
    // making it and its missing parents first. False, with the reason in
    // Why (the system's error text, or that it lies on the disk being
    // recovered), when it is no directory, cannot be made or lies on a
    // protected disk (util/DiskGuard.h).
    bool Open_Named(const std::string& Path, std::string& Why);
    // Opens the directory Name (one component, no "/") in Parent, making it
    // when Make is set and it is missing (Made tells whether it was made
    // now). A symbolic link at Name is never followed: refused, as is
    // anything else that is not a directory, or one on a protected disk.
    // False with the reason in Why and the errno value in Errno (EEXIST for
    // a name taken by something that is not a directory, ELOOP for a link).
    bool Open_Sub(const OTargetDir& Parent, const std::string& Name, bool Make, bool& Made,
                  int& Errno, std::string& Why);

    bool Is_Open() const { return Fd >= 0; }
    // The descriptor, -1 when not open; owned by this object.
    int Handle() const { return Fd; }
    // The host path it was opened by (for messages), without a trailing "/".
    const std::string& Path() const { return HostPath; }
    // The host path of Name in it.
    std::string Path_Of(const std::string& Name) const;
    void Close();

private:
    int Fd = -1;
    std::string HostPath;
};

// What stands at Name in the directory Dir, links not followed.
enum class ETargetKind { Nothing, File, Directory, Link, Other };
// St (when given) receives the lstat of Name when something is there.
ETargetKind Target_Kind(const OTargetDir& Dir, const std::string& Name, struct stat* St = nullptr);

// Creates Name in Dir as a new, empty regular file open for writing:
// O_EXCL, so an existing name of any kind fails with EEXIST and a link is
// never followed; O_NONBLOCK, so nothing can hold the open. The descriptor,
// or -1 with errno. A new file on a protected disk is removed again and
// refused with EACCES.
int Create_File_At(const OTargetDir& Dir, const std::string& Name);

// Makes Name in Dir a new, empty regular file, as Create_File_At, where a
// regular file of that name may stand already (one an earlier run wrote):
// that name is removed first, so no other link to its data is ever written.
// A symbolic link, a directory or anything else at Name is refused and left
// as it is. The descriptor, or -1 with the reason in Why.
int Replace_File_At(const OTargetDir& Dir, const std::string& Name, std::string& Why);
