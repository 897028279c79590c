#include "sector/DiskSources.h"

#include <algorithm>
#include <dirent.h>

namespace {
std::vector<std::string>& Sources() {
    static std::vector<std::string> s;
    return s;
}
TSourceOpener Opener = nullptr;
} // namespace

Integer Add_Disk_Source(const std::string& Path) {
    if (static_cast<int>(Sources().size()) >= MAX_DISK_SOURCES)
        return -1;
    Sources().push_back(Path);
    return static_cast<Integer>(FIRST_DISK_DRIVE + Sources().size() - 1);
}

std::string Disk_Source_Path(Integer Drive) {
    int i = Drive - FIRST_DISK_DRIVE;
    if (i < 0 || i >= static_cast<int>(Sources().size()))
        return "";
    return Sources()[i];
}

void Clear_Disk_Sources() { Sources().clear(); }

void Set_Source_Opener(TSourceOpener NewOpener) { Opener = NewOpener; }

std::unique_ptr<TSectorReader> Open_Disk_Source(Integer Drive) {
    std::string path = Disk_Source_Path(Drive);
    if (path.empty())
        return nullptr;
    if (Opener != nullptr)
        return Opener(path);
    int err = 0;
    return Open_Sector_Reader(path, err);
}

std::vector<std::string> Discover_Block_Devices() {
    std::vector<std::string> names;
    DIR* d = opendir("/sys/block");
    if (d == nullptr)
        return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.empty() || n[0] == '.')
            continue;
        if (n.starts_with("loop") || n.starts_with("ram") || n.starts_with("zram"))
            continue;
        names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> devices;
    for (const auto& n : names) {
        int err = 0;
        std::string path = "/dev/" + n;
        if (Open_Sector_Reader(path, err) != nullptr)
            devices.push_back(path);
    }
    return devices;
}
