#include "app/TAnwendung.h"

#include <cerrno>
#include <chrono>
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
constexpr std::int64_t SCREEN_EVERY_MS = 1000 / TAnwendung::SCREEN_RATE;

// The lines the long loops send for every sector or every hundred clusters:
// only the latest one on the screen matters.
bool Routine(const std::string& Msg) {
    for (const char* p : {"Read sector ", "Read cluster ", "Checking sector "})
        if (Msg.rfind(p, 0) == 0)
            return true;
    return false;
}

std::int64_t Steady_Ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TAnwendung::TAnwendung(TStatusLineFactory AStatusLine, TMenuBarFactory AMenuBar,
                       TDesktopFactory ADesktop)
    : TApplication(AStatusLine, AMenuBar, ADesktop), Now_Ms(Steady_Ms), Previous(Anwendung) {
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

bool TAnwendung::Screen_Due(std::int64_t& Last) {
    const std::int64_t now = Now_Ms();
    if (now - Last < SCREEN_EVERY_MS && now >= Last)
        return false;
    Last = now;
    return true;
}

void TAnwendung::Flush_Routine() {
    if (LineHeld) {
        LineHeld = false;
        Message(this, evBroadcast, cmActionWindowAppend, &HeldLine);
    }
    Message(this, evBroadcast, cmActionWindowUpdate, nullptr);
    if (ProgressHeld) {
        ProgressHeld = false;
        Message(this, evBroadcast, cmChangeRecoveryProgress,
                reinterpret_cast<void*>(static_cast<std::intptr_t>(HeldProgress)));
    }
    Update();
}

void TAnwendung::Notify(const std::string& Msg) {
    Log.Write(Msg);
    const bool due = Screen_Due(LineShown);
    if (Routine(Msg)) {
        // Every line goes to the log; of the routine ones the window gets
        // the latest.
        if (!due) {
            HeldLine = Msg;
            LineHeld = true;
            return;
        }
        LineHeld = false;
    } else if (LineHeld) {
        LineHeld = false;
        Message(this, evBroadcast, cmActionWindowAppend, &HeldLine);
    }
    // Any other line joins the window at once and is drawn with the next
    // update: a screen shows no more than SCREEN_RATE states a second.
    Message(this, evBroadcast, due ? cmActionWindowUpdate : cmActionWindowAppend,
            const_cast<std::string*>(&Msg));
    if (due)
        Update();
}

void TAnwendung::Notify_Title(const std::string& s) {
    Flush_Routine();
    Message(this, evBroadcast, cmActionWindowNewTitle, const_cast<std::string*>(&s));
}

Word TAnwendung::Confirm(const std::string& Msg, Word Opt) {
    Flush_Routine();
    Word answer = MessageBox(Msg, Opt);
    Notify(Msg);
    return answer;
}

bool TAnwendung::Canceled() {
    if (ScreenBackend == nullptr || !Screen_Due(KeysLooked) || !ScreenBackend->KeyPressed())
        return false;
    Flush_Routine();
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
    Flush_Routine();
    return MessageBox(Text, Flags);
}

Word TAnwendung::Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                                     const std::string& More, Integer MoreLines, std::string& S,
                                     Byte Limit) {
    Flush_Routine();
    return InputBoxWithMore(Title, ALabel, More, MoreLines, S, Limit);
}

void TAnwendung::No_Fat_Warning() {
    Flush_Routine();
    // The dialog logs its lines as it is built.
    TNoFatWarning* d = new TNoFatWarning();
    if (ValidView(d) != nullptr) {
        Desktop->ExecView(d);
        delete d;
    }
}

void* TAnwendung::Broadcast(Word Command, void* InfoPtr) {
    if (Command == cmChangeRecoveryProgress) {
        const auto value = static_cast<Longint>(reinterpret_cast<std::intptr_t>(InfoPtr));
        // The end of a loop always shows; a figure within it only when due.
        if (value != -1 && !Screen_Due(ProgressShown)) {
            HeldProgress = value;
            ProgressHeld = true;
            return nullptr;
        }
        ProgressHeld = false;
    }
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
    // The work is over: what it held back shows now.
    Flush_Routine();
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
