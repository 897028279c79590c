#include "app/TDrApp.h"

#include <cstdio>
#include <cstdlib>

#include "app/DrInit.h"
#include "app/HeapError.h"
#include "app/TMyDesktop.h"
#include "drive/Register_Types.h"
#include "sector/DiskSources.h"
#include "sector/TPhysicalDrive.h"
#include "storage/SwapStream.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TStatusLine.h"
#include "ui/TActionWindow.h"
#include "ui/TCopyRightView.h"
#include "ui/TDrive.h"
#include "ui/TDriveView.h"
#include "ui/TMoreHeapView.h"
#include "ui/TRecoverAction.h"
#include "ui/TRecoverProgress.h"
#include "ui/TRecoveryStatus.h"
#include "util/Heap.h"
#include "util/Paths.h"

namespace {

constexpr Integer LAST_DRIVE = 133;
constexpr Longint MIN_SWAP_MEMORY_BYTES = 8000000;
constexpr Longint MIN_SWAP_DISK_BYTES = 10000000;
constexpr std::size_t SWAP_PATH_MAX = 80;

bool Is_Hard_Disk(Integer d) {
    return d >= FIRST_DISK_DRIVE && d <= LAST_DRIVE;
}

// The step windows stay clear of the drive's own box: the lower half for
// the first row of boxes, the upper half for the second.
Integer Step_Window_Top(Integer Drive) {
    return ((Drive / 131 + 1) % 2) * 10 + 3;
}

// Inserts w (made by the caller) into the desktop; the desktop owns it.
TActionWindow* Open_Window(std::unique_ptr<TActionWindow> Made) {
    TActionWindow* w = Made.release();
    if (w != nullptr && TProgram::Desktop != nullptr)
        TProgram::Desktop->Insert(w);
    return w;
}

void Close_Window(TActionWindow* W) {
    // A window closed meanwhile (cmActionWindowDone) is no longer on the
    // desktop.
    if (W != nullptr && TProgram::Desktop != nullptr && TProgram::Desktop->IndexOf(W) >= 0)
        TProgram::Desktop->Delete(W);
}

} // namespace

TDrApp::TDrApp() : TAnwendung(&TDrApp::InitStatusLine, &TDrApp::InitMenuBar, &TDrApp::InitDesktop) {
    DrApp = this;
    Init_Heap_Error_Handler();
    TRect r = GetExtent();
    MoreHeap = new TMoreHeapView(TRect(r.B.X - 18, r.B.Y - 1, r.B.X - 12, r.B.Y));
    Insert(MoreHeap);
    CopyRight = new TCopyRightView();
    Desktop->Insert(CopyRight);
    RecoveryStatus = new TRecoveryStatus();
    Desktop->Insert(RecoveryStatus);
    RecoverAction = new TRecoverAction();
    Desktop->Insert(RecoverAction);
    RecoverProgress = new TRecoverProgress();
    Desktop->Insert(RecoverProgress);
    for (Word c : {cmCut, cmCopy, cmPaste, cmUndo, cmClear, cmSave, cmSaveAs, cmCloseAll, cmFind,
                   cmReplace, cmSearchAgain})
        DisableCommand(c);
    Init_Get_Drives();
    Drive.reset();
    // Before any recovery file can be read.
    Register_Engine_Types();
    TDrive::Register();
    Init_DrOptions();
}

TDrApp::~TDrApp() {
    // Stays until the desktop goes.
    Open_Window(TActionWindow::Init(0, 0, 60, 10, "Vellomar shut down"));
    Notify("Shut down drive informations (please wait)...");
    Drive.reset();
    Dispose_Heap_Error_Handler();
    if (DrApp == this)
        DrApp = nullptr;
}

TStatusLine* TDrApp::InitStatusLine(TRect R) {
    return Init_Status_Line(R);
}
TMenuBar* TDrApp::InitMenuBar(TRect R) {
    return Init_Menu_Bar(R);
}
TDesktop* TDrApp::InitDesktop(TRect R) {
    R.Grow(0, -1);
    return new TMyDesktop(R);
}

TPalette* TDrApp::GetPalette() {
    return &CDr[AppPalette];
}

void TDrApp::HandleEvent(TEvent& Event) {
    if (Event.What == evCommand && Event.Message.Command == cmQuit &&
        CommandEnabled(cmSaveRecovery)) {
        Word answer = MessageBox("Do you want to save the current recovery?",
                                 mfConfirmation | mfYesButton | mfNoButton | mfCancelButton);
        if (answer == cmYes)
            Message(this, evCommand, cmSaveRecovery, nullptr);
        else if (answer == cmCancel)
            ClearEvent(Event);
    }
    TAnwendung::HandleEvent(Event);
    if (Event.What != evCommand)
        return;
    switch (Event.Message.Command) {
    case cmStartRecovery:
        Start_Recovery(Event);
        break;
    case cmSaveRecovery:
    case cmLoadRecovery:
    case cmCreateLFN:
        // Offered once the virtual drive exists (Idle keeps them disabled).
        ClearEvent(Event);
        break;
    case cmAbout:
        DoAboutBox();
        ClearEvent(Event);
        break;
    case cmDrOptions:
        Set_DrOptions();
        ClearEvent(Event);
        break;
    case cmNomemoryForEntries:
        Confirm("Not enough memory to show all entries", mfOKButton);
        break;
    default:
        break;
    }
}

void TDrApp::Start_Recovery(TEvent& Event) {
    Integer d = Get_Current_Drive_View();
    if (!Is_Hard_Disk(d) || !CheckSwap())
        return;
    if (Drive == nullptr) {
        Drive = TDrive::Init(d);
        if (Drive == nullptr) {
            MessageBox("Failed to allocate drive handler", mfError | mfCancelButton);
            return;
        }
        // The screen answers the questions; nothing may reach the terminal
        // behind it.
        Drive->ConsoleIn = nullptr;
        Drive->ConsoleOut = nullptr;
    }
    if (!Drive->Is_Identified())
        StepIdentify(Drive.get(), Event);
    if (Drive->Is_Identified())
        StepCollectCluster(Drive.get(), Event);
}

void TDrApp::Idle() {
    TAnwendung::Idle();
    // No virtual drive window exists yet, so its commands stay off.
    for (Word c : {cmSaveRecovery, cmCreateLFN, cmCopyfile, cmViewfile})
        DisableCommand(c);
    if (Is_Hard_Disk(Get_Current_Drive_View()) && Drive == nullptr)
        EnableCommand(cmStartRecovery);
    else
        DisableCommand(cmStartRecovery);
    // Loading needs the recovery file commands, which are not offered yet.
    DisableCommand(cmLoadRecovery);
    EnableCommand(cmNext);
    EnableCommand(cmPrev);
    // The inherited pass announced the changes before these; announce them
    // now, so that the RECOVER button and the menus follow before the next
    // key (else Enter right after a cancelled identification starts it again).
    if (CommandSetChanged) {
        CommandSetChanged = false;
        Message(this, evBroadcast, cmCommandSetChanged, nullptr);
    }
}

void TDrApp::Update() {
    TAnwendung::Update();
    Rearm_Heap_Error_Handler();
    if (MoreHeap != nullptr)
        MoreHeap->Update();
    if (CopyRight != nullptr)
        CopyRight->Update();
    if (RecoverAction != nullptr && RecoveryStatus != nullptr)
        RecoverAction->Update(RecoveryStatus->Status);
}

Integer TDrApp::Get_Current_Drive_View() {
    if (Desktop == nullptr)
        return 0;
    auto* box = dynamic_cast<TDriveView*>(Desktop->Current);
    return box != nullptr ? box->DrvNo : 0;
}

Longint TDrApp::Swap_Room(Word SwapType) {
    switch (SwapType) {
    case swMemory:
        return MemAvail();
    case swEMS:
        return ems_MemAvail();
    case swFile:
        return disk_MemAvail();
    default:
        return 0;
    }
}

bool TDrApp::CheckSwap() {
    const char* failure = nullptr;
    Longint room = Swap_Room(DrOptions.SwapType);
    switch (DrOptions.SwapType) {
    case swMemory:
        if (room < MIN_SWAP_MEMORY_BYTES)
            failure = "Not enough memory available (min 8MB).";
        break;
    case swEMS:
        if (room < MIN_SWAP_MEMORY_BYTES)
            failure = "No EMS available (min 8MB)";
        break;
    case swFile:
        if (room < MIN_SWAP_DISK_BYTES)
            failure = "No sufficient disk space available (min 10MB)";
        break;
    default:
        MessageBox("Unknown swap type. Go into OPTIONS.", mfError | mfCancelButton);
        return true;
    }
    if (failure == nullptr)
        return true;
    MessageBox(failure, mfError | mfCancelButton);
    return false;
}

void TDrApp::StepIdentify(TDrive* ADrive, TEvent& Event) {
    Message(this, evBroadcast, cmDisableOtherDrives,
            reinterpret_cast<void*>(static_cast<std::intptr_t>(ADrive->Drive)));
    SetupNotificationLog(DrOptions.LogFileName);
    if (auto source = Open_Disk_Source(ADrive->Drive)) {
        bool truncated = false;
        Geometry_Of_Size(source->Size_Bytes(), &truncated);
        if (truncated)
            Notify(
                "***WARNING: the disk is larger than 2147483647 sectors; only that many are read");
    }
    Integer y = Step_Window_Top(ADrive->Drive);
    TActionWindow* w =
        Open_Window(TActionWindow::Init2(0, y, 61, y + 9, "Structure Identification"));
    ADrive->Identify();
    ClearEvent(Event);
    Close_Window(w);
    Desktop->Redraw();
}

void TDrApp::StepCollectCluster(TDrive* ADrive, TEvent& Event) {
    Integer y = Step_Window_Top(ADrive->Drive);
    TActionWindow* w = Open_Window(TActionWindow::Init2(0, y, 61, y + 9, "Collect Cluster"));
    ADrive->Collect_Cluster();
    Log_Tree(ADrive);
    ClearEvent(Event);
    Close_Window(w);
    Desktop->Redraw();
}

void TDrApp::Log_Tree(TDrive* ADrive) {
    // Until the virtual drive can be browsed, the recovered tree goes to the
    // log through the handler's console form.
    if (ADrive->Nfs == nullptr)
        return;
    char* text = nullptr;
    std::size_t size = 0;
    FILE* tree = open_memstream(&text, &size);
    if (tree == nullptr)
        return;
    ADrive->ConsoleOut = tree;
    ADrive->Show_Virtual_Drive(false);
    ADrive->ConsoleOut = nullptr;
    std::fclose(tree);
    std::string all(text, size);
    std::free(text);
    std::size_t from = 0;
    while (from < all.size()) {
        std::size_t end = all.find('\n', from);
        if (end == std::string::npos)
            end = all.size();
        Notify(all.substr(from, end - from));
        from = end + 1;
    }
}

Word TDrApp::Get_Cluster_Size() {
    return Drive != nullptr ? Drive->Cluster.Size : 0;
}

void TDrApp::Init_DrOptions() {
    DrOptions = RDrOptionsDaten{};
    // TEMP stands for the machine's temporary directory: TEMP, else TMPDIR.
    std::string dir = ".";
    for (const char* v : {"TEMP", "TMPDIR"}) {
        const char* temp = std::getenv(v);
        if (temp != nullptr && *temp != '\0') {
            if (DirExists(temp))
                dir = temp;
            break;
        }
    }
    DrOptions.SwapPath = FExpand(dir).substr(0, SWAP_PATH_MAX);
    DrOptions.HvzExclude = DEFAULT_HVZ_EXCLUDE;
    DrOptions.RecOptions = DEFAULT_REC_OPTIONS;
    DrOptions.BadFileEntryAcceptance = DEFAULT_BAD_FILE_ENTRY_ACCEPTANCE;
    DrOptions.IdentificationStart = 0;
    if (MemAvail() > ems_MemAvail()) {
        DrOptions.SwapType = swMemory;
        Set_Stream_Strategy("M");
    } else {
        DrOptions.SwapType = swEMS;
        Set_Stream_Strategy("E");
    }
    Set_Temp_Dir(DrOptions.SwapPath);
}

void TDrApp::Set_DrOptions() {
    auto* dialog = new TDrOptionsDlg();
    RDrOptionsDaten::TDialogData data = DrOptions.To_Dialog_Data();
    dialog->SetData(data.data());
    Word answer = Desktop->ExecView(dialog);
    if (answer == cmOK) {
        dialog->GetData(data.data());
        DrOptions = RDrOptionsDaten::From_Dialog_Data(data);
        Set_Stream_Strategy(DrOptions.SwapType == swFile  ? "F"
                            : DrOptions.SwapType == swEMS ? "E"
                                                          : "M");
        Set_Temp_Dir(DrOptions.SwapPath);
    }
    delete dialog;
}
