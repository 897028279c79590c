#include "ui/TDrive.h"

#include <new>

#include "shared/TAppInterface.h"
#include "tv/objects/TStream.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TProgram.h"
#include "ui/TStrukturInfo.h"

namespace {

void Log(const std::string& s) {
    if (Anwendung != nullptr)
        Anwendung->Notify(s);
}

} // namespace

TDrive::TDrive() {
    CopyOptions.FileMask = "*.*";
    CopyOptions.Options = acIncludeSubs;
}

std::unique_ptr<TDrive> TDrive::Init(Integer ADrive) {
    return Init(ADrive, TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, ADrive));
}

std::unique_ptr<TDrive> TDrive::Init(Integer ADrive, std::unique_ptr<TPhysicalDrive> Source) {
    std::unique_ptr<TDrive> d(new (std::nothrow) TDrive);
    if (d == nullptr || !d->Init_Fields(ADrive, std::move(Source)))
        return nullptr;
    return d;
}

std::unique_ptr<TStreamable> TDrive::Load(TStream& S) {
    std::unique_ptr<TDrive> d(new (std::nothrow) TDrive);
    if (d == nullptr)
        return nullptr;
    Log("Loading drive...");
    if (!d->Load_Fields(S))
        return nullptr;
    Log("Loading copy options...");
    // The fixed 96 bytes must all be there; a form cut inside them is damage,
    // not options of a shorter kind.
    if (!S.CanHold(ASKCOPY_STREAM_SIZE))
        return nullptr;
    d->CopyOptions.Dest = S.ReadFixedStr(ASKCOPY_DEST_SIZE);
    d->CopyOptions.FileMask = S.ReadFixedStr(ASKCOPY_MASK_SIZE);
    d->CopyOptions.Options = S.ReadWord();
    if (S.Status != stOk)
        return nullptr;
    return d;
}

void TDrive::Store(TStream& S) const {
    Log("Storing drive...");
    TDriveHandler::Store(S);
    Log("Storing copy options...");
    S.WriteFixedStr(CopyOptions.Dest, ASKCOPY_DEST_SIZE);
    S.WriteFixedStr(CopyOptions.FileMask, ASKCOPY_MASK_SIZE);
    S.WriteWord(CopyOptions.Options);
}

void TDrive::Register() {
    RegisterType(otDrive, &TDrive::Load);
}

bool TDrive::Confirm(const std::string& Msg) {
    return MessageBox(Msg, mfConfirmation | mfYesButton | mfNoButton) == cmYes;
}

IdentificationResult TDrive::Confirm_Structure() {
    // Built in every case: building it writes the report to the log.
    auto* dialog = new TStrukturInfo(this, false);
    IdentificationResult r = IdentificationCancel;
    if (Automatic) {
        Log("Identification automatically accepted");
        r = IdentificationOk;
    } else if (TProgram::Desktop != nullptr) {
        switch (TProgram::Desktop->ExecView(dialog)) {
        case cmOK:
            r = IdentificationOk;
            break;
        case cmNo:
            r = IdentificationContinue;
            break;
        default:
            r = IdentificationCancel;
            break;
        }
    }
    delete dialog;
    return r;
}
