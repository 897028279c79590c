#include "util/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "util/DiskGuard.h"
#include "util/Strings.h"

namespace {

// The name and extension (without its dot) of a file name, cut to 8 and 3
// characters as the 8.3 name parts they are compared as.
void Split_Name(const std::string& Path, std::string& Name, std::string& Ext) {
    std::size_t slash = Path.rfind('/');
    std::string file = slash == std::string::npos ? Path : Path.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        Name = file.substr(0, 8);
        Ext.clear();
    } else {
        Name = file.substr(0, std::min<std::size_t>(dot, 8));
        Ext = file.substr(dot + 1, 3);
    }
}

std::string Current_Directory() {
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
        return "";
    std::string s = cwd;
    std::free(cwd);
    return s;
}

bool Make_Path(const std::string& Path) {
    if (Path.empty())
        return false;
    if (PathValid(Path))
        return true;
    if (!Make_Path(Stripped(Path)))
        return false;
    // Never a new directory on a disk being read.
    if (Path_On_Protected_Disk(Path)) {
        errno = EACCES;
        return false;
    }
    if (mkdir(Path.c_str(), 0777) == 0)
        return true;
    // Someone else may have made it in the meantime.
    return errno == EEXIST && PathValid(Path);
}

} // namespace

bool Match(const std::string& s1, const std::string& s2) {
    std::string x = Upper(rtrim(ltrim(s1)));
    std::string y = Upper(rtrim(ltrim(s2)));
    const std::string& a = x.size() <= y.size() ? x : y;
    const std::string& b = x.size() <= y.size() ? y : x;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == '*' || b[i] == '*')
            return true;
        if (a[i] != '?' && b[i] != '?' && a[i] != b[i])
            return false;
    }
    return a.size() == b.size() || b[a.size()] == '*';
}

bool Match_Mask(const std::string& Mask, const std::string& Name) {
    std::string maskName, maskExt, name, ext;
    Split_Name(Mask, maskName, maskExt);
    Split_Name(Name, name, ext);
    return Match(maskName, name) && Match(maskExt, ext);
}

std::string FExpand(const std::string& Path) {
    std::string full;
    bool absolute = !Path.empty() && Path[0] == '/';
    if (!absolute) {
        // Without a current directory (it was removed) the relative form is
        // kept: the system still resolves it against the right directory.
        full = Current_Directory();
        absolute = !full.empty();
        if (absolute)
            full += '/';
    }
    full += Path;

    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !absolute)
            parts.push_back(part);
    }

    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    return result.empty() ? "." : result;
}

bool FileExists(const std::string& FileName) {
    if (FileName.empty())
        return false;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    if (close(fd) != 0)
        ok = false;
    return ok;
}

bool DirExists(const std::string& DirName) {
    return PathValid(DirName);
}

bool PathValid(const std::string& Path) {
    struct stat st;
    return stat(FExpand(Path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DriveValid(char D) {
    return D == '/';
}

std::string Stripped(const std::string& P) {
    if (P.empty() || P == "/")
        return "";
    std::string s = P;
    if (s.back() == '/')
        s.pop_back();
    std::size_t slash = s.rfind('/');
    if (slash == std::string::npos)
        return "";
    return slash == 0 ? "/" : s.substr(0, slash);
}

bool Force_Path(const std::string& P) {
    if (P.empty())
        return false;
    return Make_Path(FExpand(P));
}
