#include "app/TAnwendung.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "tv/platform/TScreenBackend.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TClockView.h"
#include "tv/views/TDesktop.h"
#include "tv/views/THeapView.h"
#include "util/Dates.h"
#include "util/Strings.h"

#include "ui/InputBoxWithMore.h"
#include "ui/TNoFatWarning.h"

namespace {

constexpr Byte ESC_CHAR = 27;

} // namespace

TAnwendung::TAnwendung(TStatusLineFactory AStatusLine, TMenuBarFactory AMenuBar,
                       TDesktopFactory ADesktop)
    : TApplication(AStatusLine, AMenuBar, ADesktop), Previous(Anwendung) {
    TRect r = GetExtent();
    Clock = new TClockView(TRect(r.B.X - 9, 0, r.B.X, 1));
    Insert(Clock);
    r = GetExtent();
    Heap = new THeapView(TRect(r.B.X - 13, r.B.Y - 1, r.B.X - 1, r.B.Y));
    Insert(Heap);
    Anwendung = this;
}

TAnwendung::~TAnwendung() {
    Log.Close();
    Anwendung = Previous;
}

void TAnwendung::SetupNotificationLog(const std::string& Name) {
    std::string name;
    switch (Log.Open(Name, name)) {
    case TNotificationLog::EOpen::Off:
        return;
    case TNotificationLog::EOpen::Failed:
        MessageBox("Can't open log file '" + name + "'", mfWarning | mfCancelButton);
        return;
    case TNotificationLog::EOpen::Opened:
        break;
    }
    Notify("LOG STARTED AT " + Get_System_Date() + ", " + Get_System_Time());
    Notify(std::string("Version: ") + Version);
}

void TAnwendung::Update() {
    if (Clock != nullptr)
        Clock->Update();
    if (Heap != nullptr)
        Heap->Update();
    // During a step the event loop does not run; this is what brings the
    // terminal up to date then.
    if (ScreenBackend != nullptr)
        ScreenBackend->Present(false);
}

void TAnwendung::Notify(const std::string& Msg) {
    Message(this, evBroadcast, cmActionWindowUpdate, const_cast<std::string*>(&Msg));
    Log.Write(Msg);
    Update();
}

void TAnwendung::Notify_Title(const std::string& s) {
    Message(this, evBroadcast, cmActionWindowNewTitle, const_cast<std::string*>(&s));
}

Word TAnwendung::Confirm(const std::string& Msg, Word Opt) {
    Word answer = MessageBox(Msg, Opt);
    Notify(Msg);
    return answer;
}

bool TAnwendung::Canceled() {
    if (ScreenBackend == nullptr || !ScreenBackend->KeyPressed())
        return false;
    TEvent key;
    if (!ScreenBackend->ReadKey(key) || key.KeyDown.CharCode() != ESC_CHAR)
        return false;
    for (;;) {
        Word answer = MessageBox("Cancel Action?", mfConfirmation | mfYesButton | mfNoButton);
        if (answer == cmYes) {
            Notify("Action canceled");
            return true;
        }
        if (answer == cmNo) {
            Notify("Action continues");
            return false;
        }
    }
}

Word TAnwendung::Message_Box(const std::string& Text, Word Flags) {
    return MessageBox(Text, Flags);
}

Word TAnwendung::Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                                     const std::string& More, Integer MoreLines, std::string& S,
                                     Byte Limit) {
    return InputBoxWithMore(Title, ALabel, More, MoreLines, S, Limit);
}

void TAnwendung::No_Fat_Warning() {
    // The dialog logs its lines as it is built.
    TNoFatWarning* d = new TNoFatWarning();
    if (ValidView(d) != nullptr) {
        Desktop->ExecView(d);
        delete d;
    }
}

void* TAnwendung::Broadcast(Word Command, void* InfoPtr) {
    return Message(this, evBroadcast, Command, InfoPtr);
}

void TAnwendung::Post_Command(Word Command, void* InfoPtr) {
    TEvent e;
    e.What = evCommand;
    e.Message.Command = Command;
    e.Message.InfoPtr = InfoPtr;
    PutEvent(e);
}

void TAnwendung::Idle() {
    TApplication::Idle();
    Update();
    bool tileable = Desktop != nullptr && Desktop->FirstThat([](TView* p) {
        return (p->Options & ofTileable) != 0 && p->GetState(sfVisible);
    }) != nullptr;
    if (tileable) {
        EnableCommand(cmTile);
        EnableCommand(cmCascade);
    } else {
        DisableCommand(cmTile);
        DisableCommand(cmCascade);
    }
}
