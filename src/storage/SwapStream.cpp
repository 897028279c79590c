#include "storage/SwapStream.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <new>
#include <sys/statvfs.h>
#include <typeinfo>

#include "shared/DrDef.h"
#include "shared/TAppInterface.h"
#include "storage/TTempBufStream.h"
#include "tv/objects/TBufStream.h"
#include "tv/objects/TDosStream.h"
#include "tv/objects/TEmsStream.h"
#include "tv/objects/TMemoryStream.h"
#include "util/Heap.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

std::string StreamStrategy = "EF";
std::string TempDirName;
bool ems_found = false;

constexpr std::size_t STRATEGY_LENGTH = 4;
constexpr Longint MAX_MEMORY_BLOCK = 65535; // bytes
constexpr Word TEMP_BUF_SIZE = 1024;        // bytes

// The message for the DOS code of a failed stream; "" for codes not shown.
const char* Open_Failure_Text(int ErrorInfo) {
    switch (ErrorInfo) {
    case 2:
        return "File not found";
    case 3:
        return "Path not found";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "";
    }
}

std::unique_ptr<TStream> Make_Stream(char Kind, Longint InitSize, Longint MaxSize) {
    switch (Kind) {
    case 'M':
        if (MemAvail() < MaxSize)
            return nullptr;
        return std::unique_ptr<TStream>(new (std::nothrow) TMemoryStream(
            0, static_cast<std::size_t>(std::clamp(MaxSize, 0, MAX_MEMORY_BLOCK))));
    case 'E':
        if (ems_maxavail() < MaxSize)
            return nullptr;
        return std::unique_ptr<TStream>(new (std::nothrow) TEmsStream(InitSize, MaxSize));
    case 'F':
        if (disk_MemAvail() < MaxSize)
            return nullptr;
        return std::unique_ptr<TStream>(new (std::nothrow)
                                            TTempBufStream(TEMP_BUF_SIZE, InitSize, MaxSize));
    default:
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TStream> Get_Swap_Stream(Longint InitSize, Longint MaxSize) {
    const std::string strategy = StreamStrategy;
    for (char c : strategy) {
        std::unique_ptr<TStream> s = Make_Stream(
            static_cast<char>(std::toupper(static_cast<unsigned char>(c))), InitSize, MaxSize);
        if (!s)
            continue;
        if (s->Status == stOk)
            return s;
        const char* text = Open_Failure_Text(s->ErrorInfo);
        if (*text != '\0' && Anwendung != nullptr)
            Anwendung->Message_Box(text, mfError | mfCancelButton);
        // Disposing of a temporary-file stream removes its file.
    }
    return nullptr;
}

bool Swap_In_Memory() {
    for (char c : StreamStrategy) {
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (k == 'M' || k == 'F')
            return k == 'M';
    }
    return false;
}

std::string Get_Stream_Strategy() {
    return StreamStrategy;
}

void Set_Stream_Strategy(const std::string& NewStrat) {
    StreamStrategy = NewStrat.substr(0, STRATEGY_LENGTH);
}

std::string Get_Temp_Dir() {
    std::string dir = FExpand(TempDirName);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

void Set_Temp_Dir(const std::string& Name) {
    TempDirName = Name;
}

Longint Hundredths_Of_Day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return ((local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59)) * 100 +
           static_cast<Longint>(now.tv_nsec / 10000000);
}

std::string Unique_Name_Of(Longint Hundredths) {
    return "~" + Hex(Hundredths, 7);
}

std::string Get_Unique_Name() {
    return Unique_Name_Of(Hundredths_Of_Day());
}

std::string Get_Stream_Name(const TStream* S) {
    if (S == nullptr)
        return "nil";
    const std::type_info& t = typeid(*S);
    if (t == typeid(TStream))
        return "TStream";
    if (t == typeid(TEmsStream))
        return "EMS";
    if (t == typeid(TMemoryStream))
        return "MEMORY";
    if (t == typeid(TDosStream))
        return "TDOSStream";
    if (t == typeid(TBufStream))
        return "TBufStream";
    if (t == typeid(TTempBufStream))
        return "TTempBufStream: " + static_cast<const TTempBufStream*>(S)->FileName;
    return "Unknown (or uninitialized) stream";
}

bool exist_ems() {
    // A successful probe is never repeated; a failed one is, at every call.
    if (!ems_found) {
        TEmsStream probe(1, 1);
        ems_found = probe.Status == stOk;
    }
    return ems_found;
}

// No expanded memory on this platform: even a found driver would give no
// pages.
Longint ems_maxavail() {
    return 0;
}

Longint ems_MemAvail() {
    return ems_maxavail();
}

Longint disk_MemAvail() {
    std::string dir = Get_Temp_Dir();
    if (dir.empty())
        return 0;
    // A directory that is still to be made lives on the file system of its
    // nearest existing parent (what the drive of a DOS path was).
    for (;;) {
        struct statvfs fs {};
        if (statvfs(dir.c_str(), &fs) == 0) {
            std::uint64_t bytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
            return static_cast<Longint>(std::min<std::uint64_t>(bytes, MAX_LONGINT));
        }
        std::string parent = Stripped(dir);
        if (parent.empty() || parent == dir)
            return -1;
        dir = parent;
    }
}
