#include "ui/TNoFatWarning.h"

#include <string>

#include "shared/TAppInterface.h"
#include "tv/views/TButton.h"
#include "tv/views/TMemo.h"
#include "tv/views/TScrollBar.h"

namespace {
constexpr Word NO_FAT_MEMO_SIZE = 10000;
}

TNoFatWarning::TNoFatWarning() : TDialog(TRect(5, 0, 75, 23), "Recovery without valid FAT") {
    TScrollBar* v = StandardScrollBar(sbVertical);
    v->Options |= ofPostProcess;
    Memo = new TMemo(TRect(1, 1, 69, 19), nullptr, v, nullptr, NO_FAT_MEMO_SIZE);
    for (const char* line : NO_FAT_WARNING_LINES) {
        std::string s(line);
        Memo->InsertText(s + "\r\n");
        if (Anwendung != nullptr)
            Anwendung->Notify(s);
    }
    // Read only: the text is there to be read, the button to be pressed.
    Memo->Options &= static_cast<Word>(~ofSelectable);
    Insert(Memo);
    auto* ok = new TButton(TRect(30, 20, 40, 22), "~O~k", cmOK, bfDefault);
    Insert(ok);
    ok->Select();
}
