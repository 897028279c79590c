#include "ui/RecoveryFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nfs/OWalkControl.h"
#include "recover/RecoveryChecksum.h"
#include "recover/RecoveryExtension.h"
#include "shared/DrDef.h"
#include "tv/objects/TBufStream.h"
#include "util/DiskGuard.h"
#include "util/DosError.h"
#include "util/Paths.h"
#include "util/Strings.h"

namespace {

constexpr std::size_t SIGNATURE_SIZE = sizeof(RECOVERY_SIGNATURE) - 1;
// Symbolic links followed to the file a save replaces: as many as the
// system follows when it opens a name.
constexpr int MAX_LINKS = 40;
// Names tried for the new file before the save gives up.
constexpr int NAME_TRIES = 100;
// Bytes of the old file's name that the new file's name begins with: with
// ".~" and six hex digits it stays below the 255 bytes a name may have.
constexpr std::size_t NAME_KEPT = 240;

std::string Stream_Error(int Status, int Info, const std::string& What, const std::string& Path) {
    return "Error (" + std::to_string(Status) + "," + std::to_string(Info) + ") " + What +
           " file " + Path;
}
std::string Stream_Error(const TStream& S, const std::string& What, const std::string& Path) {
    return Stream_Error(S.Status, S.ErrorInfo, What, Path);
}

// The name Path leads to once its symbolic links are followed (Target): the
// file a save replaces, so that a link keeps pointing at the recovery. False
// when the links go round.
bool Link_Target(const std::string& Path, std::string& Target) {
    Target = Path;
    for (int hops = 0; hops <= MAX_LINKS; ++hops) {
        struct stat st {};
        if (lstat(Target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char to[4096];
        const ssize_t n = readlink(Target.c_str(), to, sizeof to);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof to)
            return false;
        std::string next(to, static_cast<std::size_t>(n));
        const std::size_t slash = Target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next = Target.substr(0, slash + 1) + next;
        Target = next;
    }
    return false;
}

// A buffered stream on a file it creates itself, never on one that exists.
class TNewFileStream : public TBufStream {
public:
    explicit TNewFileStream(const std::string& Name) : TBufStream(RECOVERY_BUFFER_SIZE) {
        if (Status == stOk)
            OpenErrno = Open_File(Name, stCreate, true);
    }
    // Closes the file; what the window still holds is dropped.
    void Close() {
        Drop_Window();
        Close_File();
    }
    int OpenErrno = 0; // the errno of a failed create
};

// The recovery file's form at S's position: signature, drive object, what
// the recovery found beyond it (where a reader that stops after the drive
// object skips it) and, With_Checksum, the checksum of all of it.
void Write_Form(TStream& S, const TDrive& Drive, bool With_Checksum) {
    S.Write(RECOVERY_SIGNATURE, SIGNATURE_SIZE);
    S.Put(&Drive);
    Write_Recovery_Extension(S, Drive.Found_Beyond());
    if (With_Checksum)
        Write_Recovery_Checksum(S);
    // The window is written out here, so that a full disk is seen now and
    // not lost in the destructor.
    S.Flush();
}

// A name that is no regular file (a device) is written in place, as it
// always was: there is no file to put a new one beside, and a device cannot
// be loaded from, so the checksum, which would have to be read back, is
// left out.
bool Write_In_Place(const std::string& Path, const TDrive& Drive, std::string& Error,
                    const std::function<void()>& Created) {
    TBufStream s(Path, stCreate, RECOVERY_BUFFER_SIZE);
    if (s.Status != stOk) {
        Error = Stream_Error(s, "initializing", Path);
        return false;
    }
    if (Created)
        Created();
    Write_Form(s, Drive, false);
    if (s.Status != stOk) {
        Error = Stream_Error(s, "writing", Path);
        return false;
    }
    return true;
}

// Writes the new file beside Target (Old its stat when it exists) and puts
// it in Target's place only once it is whole and on the disk: until the
// rename the old file is untouched, and a failure removes the new one.
bool Write_Beside(const std::string& Path, const std::string& Target, const struct stat* Old,
                  const TDrive& Drive, std::string& Error, const std::function<void()>& Created) {
    const std::size_t slash = Target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : Target.substr(0, slash + 1);
    const std::string base = Target.substr(dir.size()).substr(0, NAME_KEPT);
    auto next =
        static_cast<std::uint32_t>(getpid()) * 2654435761u ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temp;
    std::unique_ptr<TNewFileStream> s;
    for (int attempt = 1;; ++attempt, ++next) {
        temp = dir + base + ".~" + Hex(static_cast<Longint>(next), 6);
        s = std::make_unique<TNewFileStream>(temp);
        if (s->Status == stOk)
            break;
        if (s->OpenErrno != EEXIST || attempt == NAME_TRIES) {
            Error = Stream_Error(*s, "initializing", Path);
            return false;
        }
    }
    auto fail = [&](int Status, int Info) {
        Error = Stream_Error(Status, Info, "writing", Path);
        s->Close();
        unlink(temp.c_str());
        return false;
    };
    if (Old != nullptr) {
        // The new file takes the old one's owner and permissions: replacing
        // a recovery must not open it to other users. Only root may give a
        // file away, so a failed change of owner is no error.
        [[maybe_unused]] const int given = fchown(s->Handle(), Old->st_uid, Old->st_gid);
        if (fchmod(s->Handle(), Old->st_mode & 07777) != 0)
            return fail(stWriteError, Dos_Error_From_Errno(errno));
    }
    if (Created)
        Created();
    Write_Form(*s, Drive, true);
    if (s->Status != stOk)
        return fail(s->Status, s->ErrorInfo);
    // A file system without a flush to the disk (some network and user
    // space ones) answers with these; any other failure ends the save.
    if (fsync(s->Handle()) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        return fail(stWriteError, Dos_Error_From_Errno(errno));
    s->Close();
    // Asked again just before: the name may have been given to the disk
    // meanwhile.
    if (Path_On_Protected_Disk(Target)) {
        unlink(temp.c_str());
        Error = Refused_On_Protected_Disk(Path);
        return false;
    }
    if (rename(temp.c_str(), Target.c_str()) != 0)
        return fail(stWriteError, Dos_Error_From_Errno(errno));
    // The rename itself reaches the disk with its directory.
    const int d = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
    return true;
}

} // namespace

bool Write_Recovery_File(const std::string& Path, const TDrive& Drive, std::string& Error,
                         const std::function<void()>& Created) {
    if (Path_On_Protected_Disk(Path)) {
        Error = Refused_On_Protected_Disk(Path);
        return false;
    }
    std::string target;
    if (!Link_Target(Path, target)) {
        Error = Stream_Error(stInitError, Dos_Error_From_Errno(ELOOP), "initializing", Path);
        return false;
    }
    // A link that leads to no file yet was judged by its own directory.
    if (Path_On_Protected_Disk(target)) {
        Error = Refused_On_Protected_Disk(Path);
        return false;
    }
    struct stat old {};
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (target.empty() || target.back() == '/' || (exists && !S_ISREG(old.st_mode)))
        return Write_In_Place(Path, Drive, Error, Created);
    // A file this user may not write is not replaced either.
    if (exists && access(target.c_str(), W_OK) != 0) {
        Error = Stream_Error(stInitError, Dos_Error_From_Errno(errno), "initializing", Path);
        return false;
    }
    return Write_Beside(Path, target, exists ? &old : nullptr, Drive, Error, Created);
}

bool Read_Recovery_File(const std::string& Path, Longint TotalSectors, std::unique_ptr<TDrive>& Out,
                        std::string& Error, const std::function<void()>& Recognised) {
    if (!FileExists(Path)) {
        Error = "File does not exist.";
        return false;
    }
    struct stat st;
    if (stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Error = "This is not a VELL32 recovery file: a pipe, socket or device cannot hold one.";
        return false;
    }
    // Read-only: loading writes nothing, and a file on read-only media loads.
    TBufStream s(Path, stOpenRead, RECOVERY_BUFFER_SIZE);
    if (s.Status != stOk) {
        Error.clear();
        return false;
    }
    char signature[SIGNATURE_SIZE];
    s.Read(signature, SIGNATURE_SIZE);
    if (s.Status != stOk || std::memcmp(signature, RECOVERY_SIGNATURE, SIGNATURE_SIZE) != 0) {
        Error = "This is not a VELL32 recovery file!";
        return false;
    }
    if (Recognised)
        Recognised();
    // Checked before anything in the file is believed: a flipped bit in a
    // table loads without complaint and copies the wrong clusters.
    const ERecoveryChecksum sum = Check_Recovery_Checksum(s);
    if (sum == ERecoveryChecksum::Differs) {
        Error = "The recovery file is damaged";
        return false;
    }
    std::unique_ptr<TStreamable> object = s.Get({otDrive});
    auto* drive = dynamic_cast<TDrive*>(object.get());
    if (s.Status != stOk || drive == nullptr) {
        Error = "Loading of previous recovery failed!";
        return false;
    }
    if (drive->TotalSectors != TotalSectors) {
        Error =
            "ERROR: The parameters of the selected drive are different from the previous recovery";
        return false;
    }
    // A damaged or foreign tail costs only what it would add.
    const std::int64_t afterDrive = s.GetPos();
    RRecoveryExtension found;
    const bool whole = Read_Recovery_Extension(s, found);
    if (!whole)
        s.Seek(afterDrive);
    // A checksum begins where the file's end shows none: the file was cut
    // inside it, or what tells where it lies was damaged.
    if (sum == ERecoveryChecksum::Absent && Recovery_Checksum_Begins(s)) {
        Error = s.GetSize() - s.GetPos() < RECOVERY_CHECKSUM_BYTES
                    ? "Loading of previous recovery failed!"
                    : "The recovery file is damaged";
        return false;
    }
    object.release();
    Out.reset(drive);
    if (whole)
        Out->Set_Found_Beyond(found);
    WalkControl.Reset();
    Error.clear();
    return true;
}
