#include "tv/views/TDialog.h"

TDialog::TDialog(const TRect& Bounds, std::string_view ATitle)
    : TWindow(Bounds, ATitle, wnNoNumber) {
    GrowMode = 0;
    Flags = wfMove | wfClose;
    Palette = dpGrayDialog;
}

TPalette* TDialog::GetPalette() {
    auto range = [](int From) {
        TPalette p;
        p.Resize(32);
        for (int i = 1; i <= 32; ++i)
            p[i] = static_cast<Byte>(From + i - 1);
        return p;
    };
    static TPalette gray = range(32), blue = range(64), cyan = range(96);
    switch (Palette) {
    case dpBlueDialog:
        return &blue;
    case dpCyanDialog:
        return &cyan;
    default:
        return &gray;
    }
}

void TDialog::HandleEvent(TEvent& Event) {
    TWindow::HandleEvent(Event);
    if (Event.What == evKeyDown) {
        if (Event.KeyDown.KeyCode == kbEsc) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = cmCancel;
            PutEvent(e);
            ClearEvent(Event);
        } else if (Event.KeyDown.KeyCode == kbEnter) {
            // Straight to this dialog's buttons: other dialogs on the desktop
            // have default buttons too.
            ClearEvent(Event);
            Message(this, evBroadcast, cmDefault, nullptr);
        }
    } else if (Event.What == evCommand) {
        switch (Event.Message.Command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
            if (State & sfModal) {
                EndModal(Event.Message.Command);
                ClearEvent(Event);
            }
            break;
        default:
            break;
        }
    }
}

bool TDialog::Valid(Word Command) {
    return Command == cmCancel || TGroup::Valid(Command);
}
