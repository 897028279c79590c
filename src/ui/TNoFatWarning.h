#pragma once
// The warning that no valid FAT was found: the lines of
// NO_FAT_WARNING_LINES in a read-only memo (each also logged through
// Notify when the dialog is built) and an "~O~k" button.

#include "tv/views/TDialog.h"

class TMemo;

class TNoFatWarning : public TDialog {
public:
    // The dialog at (5, 0, 75, 23); the caller runs and deletes it.
    TNoFatWarning();

    TMemo* Memo = nullptr; // owned by the dialog
};
