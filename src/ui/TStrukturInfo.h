#pragma once
// The structure information dialog: the identification report of a drive
// object in a read-only memo (every line also logged through Notify), with
// "~O~k" (cmOK), "~S~earch again" (cmNo) and "~C~ancel" (cmCancel).

#include "tv/views/TDialog.h"

class TDriveHandler;
class TMemo;

class TStrukturInfo : public TDialog {
public:
    // The dialog at (1, 1, 79, 21) for ADrive (only read, while the
    // constructor runs). The report is complete when it returns. InfoOnly:
    // a larger memo and no buttons (closed with Esc).
    TStrukturInfo(TDriveHandler* ADrive, bool InfoOnly);

    void HandleEvent(TEvent& Event) override;

    TDriveHandler* Drive;  // not owned
    TMemo* Memo = nullptr; // owned by the dialog
};
