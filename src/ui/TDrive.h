#pragma once
// The drive object the application creates: the drive handler with the copy
// options and the dialog forms of the confirmations. Stored under object
// type 1500: the handler's stream form followed by the 96 bytes of
// CopyOptions.

#include <memory>
#include <string>

#include "drive/TDriveHandler.h"
#include "ui/RAskCopyDaten.h"

class TDrive : public TDriveHandler {
public:
    // The drive object of BIOS drive ADrive with its whole-disk sector
    // source; nullptr when the source or the buffer cannot be had.
    // CopyOptions: no destination, mask "*.*", sub-directories included.
    static std::unique_ptr<TDrive> Init(Integer ADrive);
    // The same over a sector source of one's own.
    static std::unique_ptr<TDrive> Init(Integer ADrive, std::unique_ptr<TPhysicalDrive> Source);

    // The handler's stream form, then CopyOptions. nullptr with S in error
    // when the form is cut short or damaged.
    static std::unique_ptr<TStreamable> Load(TStream& S);
    Word ObjType() const override { return otDrive; }
    void Store(TStream& S) const override;
    // Registers the loader under 1500.
    static void Register();

    // A Yes/No box with Msg; true exactly for Yes.
    bool Confirm(const std::string& Msg) override;
    // Builds the structure dialog (its report reaches the log). With
    // Automatic it is not shown and the answer is IdentificationOk; otherwise
    // it runs on the desktop: Ok accepts, Search again continues, Cancel
    // (or no desktop) cancels.
    IdentificationResult Confirm_Structure() override;

    // The virtual drive window over Nfs: run modally with Modal, else put
    // on the desktop. Without a desktop the console form writes the tree.
    void Show_Virtual_Drive(bool Modal) override;
    // Reads the file of Entry (at most 65,280 bytes; a directory of length 0
    // as all its clusters) and opens a hex window on it. Nothing happens
    // without a chain; too little memory is reported.
    void View_File(TVerzEintrag* Entry) override;
    // The copy dialog, then F (a directory node, a directory entry or a
    // file entry) copied to the destination it names, in the "Copy" window.
    void Copy_Virtual_Drive(TObject* F) override;
    // The same for each of Items, after one copy dialog, in one window.
    void Copy_Virtual_Drive(const std::vector<TObject*>& Items) override;

    RAskCopyDaten CopyOptions;

protected:
    TDrive();
};
