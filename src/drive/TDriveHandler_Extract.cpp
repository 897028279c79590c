// File extraction: the copy walk over the groups of the file entry table, the
// copy of one file along its chain in the new FAT, the file lists of the
// virtual drive, and the console forms of the user interface's operations.

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/OWalkControl.h"
#include "sector/DiskSources.h"
#include "shared/TAppInterface.h"
#include "util/CodePage.h"
#include "util/DiskGuard.h"
#include "util/DosError.h"
#include "util/Heap.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

// Free heap (bytes) below which a file list takes no further entry.
constexpr Longint FILE_LIST_MIN_HEAP = 30000;
constexpr std::size_t FILE_MASK_MAX = 12;

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

// Writes N bytes at Offset; the bytes that arrived.
std::int64_t Write_At(int Fd, const Byte* B, std::int64_t N, std::int64_t Offset) {
    std::int64_t done = 0;
    while (done < N) {
        const ssize_t w = pwrite(Fd, B + done, static_cast<std::size_t>(N - done), Offset + done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += w;
    }
    return done;
}

// Sets the date and time of the file Name to the packed DOS date and time
// Time, read as local time; an impossible stamp (a zero date, say) or any
// error leaves the file as it is.
void ST(const std::string& Name, Longint Time) {
    const unsigned date = static_cast<std::uint32_t>(Time) >> 16;
    const unsigned time = static_cast<std::uint32_t>(Time) & 0xFFFF;
    struct tm t = {};
    t.tm_year = 80 + static_cast<int>(date >> 9);
    t.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
    t.tm_mday = static_cast<int>(date & 0x1F);
    t.tm_hour = static_cast<int>(time >> 11);
    t.tm_min = static_cast<int>((time >> 5) & 0x3F);
    t.tm_sec = static_cast<int>(time & 0x1F) * 2;
    t.tm_isdst = -1;
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_hour > 23 || t.tm_min > 59 ||
        t.tm_sec > 59)
        return;
    const time_t s = mktime(&t);
    if (s == static_cast<time_t>(-1))
        return;
    const struct timespec stamp[2] = {{s, 0}, {s, 0}};
    utimensat(AT_FDCWD, Name.c_str(), stamp, AT_SYMLINK_NOFOLLOW);
}

// The volume label names the volume: no file is made for it.
bool Is_Volume_Label(const TVerzEintrag& Entry) {
    return (Entry.GetAttribute() & faVolumeID) != 0;
}

// The host directory a walk's ToPath names, without the trailing "/".
std::string Dir_Name(const std::string& ToPath) {
    std::string dir = ToPath;
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir.empty() ? "." : dir;
}

// Makes the host directory Dir as the directory of a copied file is made;
// false, logged, when it would lie on the disk being recovered or cannot be
// made.
bool Make_Target_Dir(const std::string& Dir) {
    if (Path_On_Protected_Disk(Dir)) {
        Log("***ERROR: " + Refused_On_Protected_Disk(Dir));
        return false;
    }
    if (!Force_Path(Dir)) {
        Log("***ERROR: can't create directory " + Dir);
        return false;
    }
    return true;
}

// The packed date and time of the directory whose entries form Group: the
// directory entry with that ID. Empty files and the volume label share ID 0
// with the synthetic root, so only a directory counts. False when there is
// none.
bool Dir_Date_Time(TFileEntryTable& Fet, Longint Group, Longint& DateTime) {
    Longint idx = 0;
    if (!Fet.Search_Id(Group, idx))
        return false;
    for (; idx < Fet.Count; ++idx) {
        std::unique_ptr<TVerzEintrag> e = Fet.Get_Entry(*Fet.ForId, idx);
        if (!e || e->GetID() != Group)
            break;
        if (e->IsDir() && !Is_Volume_Label(*e)) {
            DateTime = e->GetDateTime();
            return true;
        }
    }
    return false;
}

} // namespace

std::string TDriveHandler::Target_Name(const std::string& DosName) {
    std::string safe = DosName;
    for (char& c : safe)
        if (c == '/' || c == '\0')
            c = '_';
    // "." and ".." would name the directory itself or its parent.
    if (safe.find_first_not_of('.') == std::string::npos)
        safe.insert(0, "_");
    if (safe != DosName)
        Log("***WARNING: unsafe name \"" + Readable(DosName) + "\" written as \"" + Readable(safe) +
            "\"");
    return Cp437_To_Utf8(safe);
}

void TDriveHandler::Retrieve_from_FET(Longint Group, const std::string& ToPath, bool IncludeSubs,
                                      const std::string& AFileMask) {
    if (!Nfs || !Nfs->FET)
        return;
    TFileEntryTable& fet = *Nfs->FET;
    // ToPath is kept whole: a path cut short names another directory.
    const std::string fileMask = AFileMask.substr(0, FILE_MASK_MAX);
    const bool outermost = WalkControl.RecDepth == 0;
    if (!WalkControl.Enter(Group, ToPath, "Recovering group "))
        return;
    // A sound table gives each entry once and one more per level.
    if (outermost)
        WalkControl.Limit_Steps(4 * (std::int64_t{fet.Count} + 1));
    if (WalkControl.Work()) {
        // Made before its contents, so that an empty directory comes back
        // too; a failure is logged here, and each file fails on its own.
        const std::string dir = Dir_Name(ToPath);
        const bool made = Make_Target_Dir(dir);
        Longint idx = 0;
        if (!fet.Search_Group(Group, idx)) {
            Log("***WARNING: group " + l2s(Group) + " (" + ToPath + ") not found");
        } else {
            for (; WalkControl.Step(); ++idx) {
                std::unique_ptr<TVerzEintrag> fe = fet.Get_Entry(*fet.ForGroup, idx);
                if (!fe || fe->GetGroup() != Group)
                    break;
                if (Is_Volume_Label(*fe)) {
                    Log("***IGNORING " + fe->Info());
                } else if (fe->IsDir()) {
                    if (IncludeSubs)
                        Retrieve_from_FET(fe->GetID(),
                                          ToPath + Target_Name(fe->GetFullName()) + "/",
                                          IncludeSubs, fileMask);
                } else if (Match_Mask(fileMask, fe->GetFullName())) {
                    Copy_File(fe.get(), ToPath + Target_Name(fe->GetFullName()));
                }
            }
        }
        // Last: every file or directory made in it moved its time.
        Longint stamp = 0;
        if (made && Dir_Date_Time(fet, Group, stamp))
            ST(dir, stamp);
    }
    WalkControl.Leave();
    if (outermost)
        WalkControl.Limit_Steps(-1);
}

bool TDriveHandler::Copy_File(const TVerzEintrag* Entry, const std::string& Name) {
    auto fail = [&] {
        NotWritten.insert(Name);
        return false;
    };
    if (Entry != nullptr && Is_Volume_Label(*Entry)) {
        Log("***IGNORING " + Entry->Info());
        return true;
    }
    // Before any directory is made for it.
    if (Path_On_Protected_Disk(Name)) {
        Log("***ERROR: " + Refused_On_Protected_Disk(Name));
        return fail();
    }
    const std::size_t slash = Name.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : Name.substr(0, slash);
    if (!Force_Path(dir)) {
        Log("***ERROR: can't create directory " + dir);
        return fail();
    }
    Log("Copying " + Name + "...");
    if (Entry == nullptr)
        return true;
    const Longint heap = MemAvail();

    // Not truncated before it is known what the name stands for: it may be
    // the disk being recovered, or something that is not a file at all (a
    // FIFO would block an open for writing; O_NONBLOCK makes it fail).
    const int fd =
        open(Name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = Dos_Error_From_Errno(errno, Name.c_str());
        Confirm("Error " + i2s(static_cast<Integer>(code)) + " creating file " + Name + " Cancel?");
        return fail();
    }
    struct stat st;
    std::string refusal;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refusal = "***ERROR: " + Name + " is not a file, not written";
    else if (On_Protected_Disk(st))
        refusal = "***ERROR: " + Refused_On_Protected_Disk(Name);
    else if (ftruncate(fd, 0) != 0)
        refusal = "***ERROR: " + Name + " cannot be emptied, not written";
    if (!refusal.empty()) {
        close(fd);
        Log(refusal);
        return fail();
    }

    bool result = true;
    bool asked = false;
    std::string shortfall;
    const std::int64_t length = Entry->GetLength() > 0 ? Entry->GetLength() : 0;
    if (length > 0 && Buffered_Cluster_Sectors() > 0) {
        std::unique_ptr<TChain> chain =
            Nfs && Nfs->Fat ? Nfs->Fat->Get_Chain(Entry->GetStart()) : nullptr;
        if (!chain)
            shortfall = "***WARNING: no chain for " + Name + ", an empty file is left";
        // Each piece at its own offset: after a failed write the later
        // clusters still land where they belong.
        const std::int64_t offset =
            !chain ? 0 : Read_Chain(*chain, length, [&](const Byte* Data, std::int64_t At, std::int64_t Count) {
                if (Write_At(fd, Data, Count, At) == Count)
                    return true;
                asked = true;
                result = !Confirm("Error writing to " + Name + " Cancel?");
                return result;
            });
        if (chain && offset < length && result)
            shortfall = "***WARNING: the chain of " + Name + " ends after " +
                        std::to_string(offset) + " of " + std::to_string(length) + " bytes";
    }
    close(fd);
    if (asked)
        NotWritten.insert(Name); // some of it is missing, whatever the answer
    ST(Name, Entry->GetDateTime());
    // Boxes and log lines are kept by the application: compared before them.
    if (!asked && MemAvail() != heap)
        Log("***WARNING: Copy_File: memory size mismatch");
    if (!shortfall.empty())
        Log(shortfall);
    return result;
}

std::unique_ptr<TCollection> TDriveHandler::Get_File_List(Longint Grp) {
    auto list = std::make_unique<TCollection>(10, 10);
    if (!Nfs || !Nfs->FET)
        return list;
    TFileEntryTable& fet = *Nfs->FET;
    Longint idx = 0;
    if (!fet.Search_Group(Grp, idx))
        return list;
    for (;; ++idx) {
        std::unique_ptr<TVerzEintrag> fe = fet.Get_Entry(*fet.ForGroup, idx);
        if (!fe || fe->GetGroup() != Grp)
            break;
        if (MemAvail() < FILE_LIST_MIN_HEAP) {
            if (Anwendung != nullptr)
                Anwendung->Post_Command(cmNomemoryForEntries, nullptr);
            break;
        }
        // Room doubles: a list grown ten places at a time copies its places
        // over and over in a directory of many files.
        if (list->Count() == list->Limit())
            list->SetLimit(list->Limit() * 2);
        if (!list->Insert(fe.get()))
            break;
        fe.release();
    }
    return list;
}

void TDriveHandler::Show_Virtual_Drive(bool /*Modal*/) {
    if (!Nfs || !Nfs->Files || ConsoleOut == nullptr)
        return;
    // Depth first without recursion; a tree goes no deeper than the walks
    // that build it or a stream may hold.
    struct RLevel {
        const TDir* Node;
        int Next;
    };
    std::vector<RLevel> path;
    path.reserve(DIR_MAX_LOAD_DEPTH + 1);
    std::fprintf(ConsoleOut, "%s\n", Terminal_Text(Cp437_To_Utf8(Nfs->Files->Name)).c_str());
    path.push_back({Nfs->Files.get(), 0});
    while (!path.empty()) {
        RLevel& level = path.back();
        if (level.Next >= level.Node->Count() ||
            static_cast<int>(path.size()) > DIR_MAX_LOAD_DEPTH) {
            path.pop_back();
            continue;
        }
        const TDir* child = dynamic_cast<const TDir*>(level.Node->At(level.Next++));
        if (child == nullptr)
            continue;
        std::fprintf(ConsoleOut, "%s%s\n", std::string(2 * path.size(), ' ').c_str(),
                     Terminal_Text(Cp437_To_Utf8(child->Name)).c_str());
        path.push_back({child, 0});
    }
    std::fflush(ConsoleOut);
}

void TDriveHandler::View_File(TVerzEintrag* /*Entry*/) {}

void TDriveHandler::Copy_Virtual_Drive(TObject* /*F*/) {}
