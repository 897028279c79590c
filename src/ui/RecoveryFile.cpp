#include "ui/RecoveryFile.h"

#include <cstring>
#include <sys/stat.h>

#include "nfs/OWalkControl.h"
#include "recover/RecoveryExtension.h"
#include "shared/DrDef.h"
#include "tv/objects/TBufStream.h"
#include "util/DiskGuard.h"
#include "util/Paths.h"

namespace {

constexpr std::size_t SIGNATURE_SIZE = sizeof(RECOVERY_SIGNATURE) - 1;

std::string Stream_Error(const TStream& S, const std::string& What, const std::string& Path) {
    return "Error (" + std::to_string(S.Status) + "," + std::to_string(S.ErrorInfo) + ") " + What +
           " file " + Path;
}

} // namespace

bool Write_Recovery_File(const std::string& Path, const TDrive& Drive, std::string& Error,
                         const std::function<void()>& Created) {
    if (Path_On_Protected_Disk(Path)) {
        Error = Refused_On_Protected_Disk(Path);
        return false;
    }
    TBufStream s(Path, stCreate, RECOVERY_BUFFER_SIZE);
    if (s.Status != stOk) {
        Error = Stream_Error(s, "initializing", Path);
        return false;
    }
    if (Created)
        Created();
    s.Write(RECOVERY_SIGNATURE, SIGNATURE_SIZE);
    s.Put(&Drive);
    // After the drive object, where a reader that stops there skips it.
    Write_Recovery_Extension(s, Drive.Found_Beyond());
    // The window is written out here, so that a full disk is seen now and
    // not lost in the destructor.
    s.Flush();
    if (s.Status != stOk) {
        Error = Stream_Error(s, "writing", Path);
        return false;
    }
    return true;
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
    object.release();
    Out.reset(drive);
    // A damaged or foreign tail costs only what it would add.
    RRecoveryExtension found;
    if (Read_Recovery_Extension(s, found))
        Out->Set_Found_Beyond(found);
    WalkControl.Reset();
    Error.clear();
    return true;
}
