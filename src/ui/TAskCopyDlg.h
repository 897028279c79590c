#pragma once
// The copy options dialog: destination, file mask, "Include Subs" and "Long
// names". Its data in transfer order: the destination (81 bytes: length and
// 80 characters), the mask (13 bytes) and the check boxes (a Word:
// acIncludeSubs, acLongNames).

#include <array>

#include "tv/views/TDialog.h"
#include "ui/RAskCopyDaten.h"

class TAskCopyDlg : public TDialog {
public:
    // The dialog; the caller sets its data from Daten.
    explicit TAskCopyDlg(const RAskCopyDaten& Daten);

    using TDialogData = std::array<Byte, ASKCOPY_STREAM_SIZE>;
    static TDialogData To_Dialog_Data(const RAskCopyDaten& Daten);
    static RAskCopyDaten From_Dialog_Data(const TDialogData& Data);
};
