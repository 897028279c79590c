#include "ui/TStrukturInfo.h"

#include <string>

#include "drive/StructureReport.h"
#include "drive/TDriveHandler.h"
#include "shared/TAppInterface.h"
#include "tv/views/TButton.h"
#include "tv/views/TMemo.h"
#include "tv/views/TScrollBar.h"

namespace {
constexpr Word STRUKTUR_MEMO_SIZE = 65000;
}

TStrukturInfo::TStrukturInfo(TDriveHandler* ADrive, bool InfoOnly)
    : TDialog(TRect(1, 1, 79, 21), "Drive structure"), Drive(ADrive) {
    TRect memoBounds = InfoOnly ? TRect(1, 1, 77, 19) : TRect(1, 1, 75, 16);
    TScrollBar* h = StandardScrollBar(sbHorizontal);
    h->Options |= ofPostProcess;
    TScrollBar* v = StandardScrollBar(sbVertical);
    v->Options |= ofPostProcess;
    Memo = new TMemo(memoBounds, h, v, nullptr, STRUKTUR_MEMO_SIZE);
    if (Drive != nullptr) {
        // Every line goes to the log as well, so the report is kept even when
        // the dialog is never shown.
        Structure_Report(*Drive, [this](const std::string& s) {
            if (Anwendung != nullptr)
                Anwendung->Notify(s);
            Memo->InsertText(s + "\r\n");
        });
    }
    Memo->Options &= static_cast<Word>(~ofSelectable);
    Insert(Memo);
    if (!InfoOnly) {
        auto* ok = new TButton(TRect(2, 17, 17, 19), "~O~k", cmOK, bfDefault);
        Insert(ok);
        Insert(new TButton(TRect(18, 17, 33, 19), "~S~earch again", cmNo, bfNormal));
        Insert(new TButton(TRect(34, 17, 49, 19), "~C~ancel", cmCancel, bfNormal));
        ok->Select();
    }
}

void TStrukturInfo::HandleEvent(TEvent& Event) {
    TDialog::HandleEvent(Event);
}
