#pragma once
// The recovery options: the record the application holds and the dialog that
// edits it. They live for one run only.

#include <array>
#include <string>

#include "shared/Types.h"
#include "tv/views/TDialog.h"

class TRadioButtons;
class TInputLine;

// The options record. Its dialog form (DataSize of the options dialog) is
// 428 bytes: the controls' data in insertion order.
struct RDrOptionsDaten {
    Word SwapType = 0;                  // swMemory, swEMS, swFile
    std::string SwapPath;               // UTF-8; the dialog edits its first 80 characters
    std::string HvzExclude;             // ";"-separated wildcards, at most 255
    std::string LogFileName;            // UTF-8, as SwapPath; empty: no log
    Word RecOptions = 0;                // opRecWithoutFat | opLfnSupport | opAutoIdentify
    Longint IdentificationStart = 0;    // sectors
    Integer BadFileEntryAcceptance = 0; // percent, 0..100

    static constexpr std::size_t DIALOG_BYTES = 428;
    using TDialogData = std::array<Byte, DIALOG_BYTES>;
    // The dialog form: SwapType (2), SwapPath (81), HvzExclude (256),
    // LogFileName (81), RecOptions (2), IdentificationStart (4),
    // BadFileEntryAcceptance (2), little-endian, strings length first.
    TDialogData To_Dialog_Data() const;
    // The record from its dialog form.
    static RDrOptionsDaten From_Dialog_Data(const TDialogData& Data);
};

class TDrOptionsDlg : public TDialog {
public:
    // "Vellomar Data Recovery Options" at (10, 2, 70, 23) with its controls;
    // the swap type buttons hold the focus.
    TDrOptionsDlg();
    // After the dialog's handling: the swap path can be edited only while
    // "Disk" is chosen.
    void HandleEvent(TEvent& Event) override;
    // cmOK: the dialog's answer (the acceptance range included), with a
    // warning (only) for EMS when there is none and for a swap directory
    // that does not exist.
    bool Valid(Word Command) override;

    TRadioButtons* SwapTypeView = nullptr; // owned by the dialog
    TInputLine* SwapPathView = nullptr;    // owned by the dialog

private:
    void Follow_Swap_Type();
};
