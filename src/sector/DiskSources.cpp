#include "sector/DiskSources.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <set>

namespace {
std::vector<std::string>& Sources() {
    static std::vector<std::string> s;
    return s;
}
TSourceOpener Opener = nullptr;

std::map<Integer, std::shared_ptr<const OSectorRanges>>& Holes() {
    static std::map<Integer, std::shared_ptr<const OSectorRanges>> h;
    return h;
}

// A source whose chosen sectors cannot be read: the reads that touch one
// fail whole, as a disk's multi-sector read does, and never reach the disk.
class THoledSectorReader : public TSectorReader {
public:
    THoledSectorReader(std::unique_ptr<TSectorReader> Inner,
                       std::shared_ptr<const OSectorRanges> Bad)
        : Inner(std::move(Inner)), Bad(std::move(Bad)) {}
    int Read_At(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        if (Touches_Hole(Offset, Bytes))
            return EIO;
        return Inner->Read_At(Buf, Offset, Bytes);
    }
    // The holes are fixed while the disk is read; only Known_Unreadable
    // keeps anything.
    int Read_Shared(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        return Touches_Hole(Offset, Bytes) ? ENODATA : Inner->Read_Shared(Buf, Offset, Bytes);
    }
    int Read_Cached(void* Buf, std::int64_t Offset, std::size_t Bytes) override {
        return Touches_Hole(Offset, Bytes) ? ENODATA : Inner->Read_Cached(Buf, Offset, Bytes);
    }
    std::int64_t Size_Bytes() override { return Inner->Size_Bytes(); }
    bool Known_Unreadable(std::int64_t Sector, std::string& Note) override {
        const auto& all = Bad->All();
        auto it = all.upper_bound(Sector);
        if (it == all.begin() || std::prev(it)->second <= Sector)
            return false;
        --it;
        if (Told.insert(it->first).second)
            Note = "***READ ERROR in sectors " + std::to_string(it->first) + "-" +
                   std::to_string(it->second - 1) + " (" + std::to_string(it->second - it->first) +
                   "): not rescued, read as zeros";
        return true;
    }

private:
    bool Touches_Hole(std::int64_t Offset, std::size_t Bytes) const {
        if (Bytes == 0 || Offset < 0)
            return false;
        const std::int64_t first = Offset / SECTOR_SIZE;
        const std::int64_t last = (Offset + static_cast<std::int64_t>(Bytes) - 1) / SECTOR_SIZE;
        return Bad->Touches(first, last - first + 1);
    }

    std::set<std::int64_t> Told; // first sectors of the areas told
    std::unique_ptr<TSectorReader> Inner;
    std::shared_ptr<const OSectorRanges> Bad;
};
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

void Clear_Disk_Sources() {
    Sources().clear();
    Holes().clear();
}

void Set_Unreadable_Sectors(Integer Drive, OSectorRanges Sectors) {
    if (Sectors.Empty())
        Holes().erase(Drive);
    else
        Holes()[Drive] = std::make_shared<const OSectorRanges>(std::move(Sectors));
}

const OSectorRanges* Unreadable_Sectors(Integer Drive) {
    auto it = Holes().find(Drive);
    return it == Holes().end() ? nullptr : it->second.get();
}

void Set_Source_Opener(TSourceOpener NewOpener) {
    Opener = NewOpener;
}

std::unique_ptr<TSectorReader> Open_Disk_Source(Integer Drive) {
    std::string path = Disk_Source_Path(Drive);
    if (path.empty())
        return nullptr;
    std::unique_ptr<TSectorReader> r;
    int err = 0;
    r = Opener != nullptr ? Opener(path) : Open_Sector_Reader(path, err);
    auto holes = Holes().find(Drive);
    if (r != nullptr && holes != Holes().end())
        return std::make_unique<THoledSectorReader>(std::move(r), holes->second);
    return r;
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
