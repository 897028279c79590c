#include "util/DosError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace {
// ENOENT means "path not found" when the directory that should hold the file
// is missing, else "file not found".
bool Parent_Missing(const char* Path) {
    std::string p(Path);
    auto slash = p.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    std::string parent = slash == 0 ? "/" : p.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}
} // namespace

int Dos_Error_From_Errno(int Errno, const char* Path) {
    switch (Errno) {
    case ENOENT:
        return Path != nullptr && Parent_Missing(Path) ? 3 : 2;
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
        return 5;
    default:
        return 100 + Errno;
    }
}
