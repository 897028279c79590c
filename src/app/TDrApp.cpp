#include "app/TDrApp.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "app/DrInit.h"
#include "app/HeapError.h"
#include "app/TMyDesktop.h"
#include "drive/Register_Types.h"
#include "nfs/LfnBatch.h"
#include "recover/Lfn_Script.h"
#include "sector/DiskSources.h"
#include "sector/TPhysicalDrive.h"
#include "storage/SwapStream.h"
#include "tv/objects/TBufStream.h"
#include "tv/platform/Cp437.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TStatusLine.h"
#include "ui/InputBoxWithMore.h"
#include "ui/RecoveryFile.h"
#include "ui/TActionWindow.h"
#include "ui/TCopyRightView.h"
#include "ui/TDateiListbox.h"
#include "ui/TDrive.h"
#include "ui/TDriveView.h"
#include "ui/TMoreHeapView.h"
#include "ui/TRecoverAction.h"
#include "ui/TRecoverProgress.h"
#include "ui/TRecoveryStatus.h"
#include "ui/TVirtualDrive.h"
#include "util/CodePage.h"
#include "util/DiskGuard.h"
#include "util/Heap.h"
#include "util/Paths.h"
#include "util/TargetDir.h"

namespace {

constexpr Integer LAST_DRIVE = 133;
constexpr Longint MIN_SWAP_MEMORY_BYTES = 8000000;
constexpr Longint MIN_SWAP_DISK_BYTES = 10000000;
constexpr Byte FILE_NAME_MAX = 67;
constexpr Integer FILE_NAME_EXPLANATION_LINES = 2;
constexpr Word LFN_BATCH_BUFFER_SIZE = 1024; // bytes
// The recovery status a finished collection leaves (phase 4, DONE).
constexpr Longint STATUS_DONE = 0x0400;
constexpr const char* NOT_ON_THE_RECOVERED_DRIVE =
    "***CAUTION: DO NOT WRITE THIS FILE TO THE DRIVE YOU ARE RECOVERING!";

bool Is_Hard_Disk(Integer d) {
    return d >= FIRST_DISK_DRIVE && d <= LAST_DRIVE;
}

// The step windows stay clear of the drive's own box: the lower half for
// the first row of boxes, the upper half for the second.
Integer Step_Window_Top(Integer Drive) {
    return ((Drive / 131 + 1) % 2) * 10 + 3;
}

// The file name of a recovery file command, asked from an empty line; false
// unless the box ends with OK.
// Name is the path to use: typed in code page 437, as the screen shows it,
// and given as UTF-8, as the file system wants it.
bool Ask_File_Name(const std::string& Title, const std::string& Explanation, std::string& Name) {
    std::string typed;
    if (InputBoxWithMore(Title, "File name: ", Explanation, FILE_NAME_EXPLANATION_LINES, typed,
                         FILE_NAME_MAX) != cmOK)
        return false;
    Name = Cp437_To_Utf8(typed);
    return true;
}

// An error box whose text holds a path (UTF-8) shows it as it was typed.
void Error_Box(const std::string& Text) {
    MessageBox(Utf8_To_Cp437(Text), mfError | mfCancelButton);
}

// Whether Name may be written: never on the disk being recovered, and a file
// that is there already only when the user agrees to replace it.
bool May_Replace(const std::string& Name) {
    if (Path_On_Protected_Disk(Name)) {
        Error_Box(Refused_On_Protected_Disk(Name));
        return false;
    }
    return !FileExists(Name) || MessageBox("This file already exists, continue anyway?",
                                           mfConfirmation | mfYesButton | mfNoButton) == cmYes;
}

// The long-name script beside the batch BatchName (Lfn_Script_Path): the
// head lines, then the "mv" lines of ADrive (none when it is nullptr). A
// failure is told in a box.
void Create_Lfn_Script_Beside(TAnwendung& App, TDrive* ADrive, const std::string& BatchName) {
    const std::string script = Lfn_Script_Path(BatchName);
    const std::size_t slash = script.rfind('/');
    // Made anew in its directory: a link planted at its name is refused.
    OTargetDir dir;
    std::string why;
    std::unique_ptr<TLfnBatchFile> sh;
    if (dir.Open_Named(slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : script.substr(0, slash),
                       why))
        sh = TLfnBatchFile::Create_In(dir, script.substr(slash + 1), LFN_BATCH_BUFFER_SIZE, why);
    if (sh == nullptr || !Write_Lfn_Script_Head(*sh)) {
        Error_Box("Error creating file " + script + (why.empty() ? "" : ": " + why));
        return;
    }
    App.Notify("Creating long name script...");
    if (ADrive != nullptr)
        ADrive->Create_Lfn_Script(*sh);
    if (!Finish_Lfn_Batch(*sh, why))
        Error_Box("Error writing file " + script + ": " + why);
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
    Open_On_Desktop(TActionWindow::Init(0, 0, 60, 10, "Vellomar shut down"));
    Notify("Shut down drive informations (please wait)...");
    // The windows that show the drive go first: they would draw from it
    // while the desktop is taken down.
    if (Desktop != nullptr)
        while (TView* v = Desktop->FirstThat(
                   [](TView* P) { return dynamic_cast<TVirtualDrive*>(P) != nullptr; }))
            Desktop->Delete(v);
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
    // Whichever window is in front: a recovery of hours is not lost to an
    // Alt+X typed in a hex window.
    if (Event.What == evCommand && Event.Message.Command == cmQuit && Recovery_Unsaved()) {
        Word answer = MessageBox("Do you want to save the current recovery?",
                                 mfConfirmation | mfYesButton | mfNoButton | mfCancelButton);
        if (answer == cmYes) {
            Message(this, evCommand, cmSaveRecovery, nullptr);
            // A save that failed or was given up does not lose the recovery.
            if (!RecoverySaved)
                ClearEvent(Event);
        } else if (answer == cmCancel) {
            ClearEvent(Event);
        }
    }
    TAnwendung::HandleEvent(Event);
    if (Event.What != evCommand)
        return;
    switch (Event.Message.Command) {
    case cmStartRecovery:
        Start_Recovery(Event);
        break;
    case cmSaveRecovery:
        SaveRecovery();
        ClearEvent(Event);
        break;
    case cmLoadRecovery:
        LoadRecovery();
        ClearEvent(Event);
        break;
    case cmCreateLFN:
        CreateLfn(Drive.get());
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
    if (Drive->Is_Identified()) {
        StepCollectCluster(Drive.get(), Event);
        RecoverySaved = false;
    }
}

bool TDrApp::Recovery_Unsaved() const {
    return Drive != nullptr && Drive->Nfs != nullptr && !RecoverySaved;
}

void TDrApp::Idle() {
    TAnwendung::Idle();
    // The virtual drive's commands while its window is on top; viewing
    // needs a file, so the file list must have the focus.
    auto* drive = Desktop != nullptr ? dynamic_cast<TVirtualDrive*>(Desktop->Current) : nullptr;
    for (Word c : {cmSaveRecovery, cmCreateLFN, cmCopyfile})
        drive != nullptr ? EnableCommand(c) : DisableCommand(c);
    if (drive != nullptr && dynamic_cast<TDateiListbox*>(drive->Current) != nullptr)
        EnableCommand(cmViewfile);
    else
        DisableCommand(cmViewfile);
    // A loaded recovery stands for a started one: both need the disk's box
    // and no drive object yet.
    if (Is_Hard_Disk(Get_Current_Drive_View()) && Drive == nullptr) {
        EnableCommand(cmStartRecovery);
        EnableCommand(cmLoadRecovery);
    } else {
        DisableCommand(cmStartRecovery);
        DisableCommand(cmLoadRecovery);
    }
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
        // The options only warn about a missing directory; the swap files
        // could not be made there, and the program would end mid-recovery.
        if (!DirExists(Get_Temp_Dir()))
            failure = "Path not found!";
        else if (room < MIN_SWAP_DISK_BYTES)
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
        Open_On_Desktop(TActionWindow::Init2(0, y, 61, y + 9, "Structure Identification"));
    ADrive->Identify();
    ClearEvent(Event);
    Close_On_Desktop(w);
    Desktop->Redraw();
}

void TDrApp::SaveRecovery() {
    RecoverySaved = Drive == nullptr;
    if (Drive == nullptr)
        return;
    std::string name;
    if (!Ask_File_Name("Save this recovery", NOT_ON_THE_RECOVERED_DRIVE, name) ||
        !May_Replace(name))
        return;
    // The window opens only once the file exists: a name that cannot be
    // created is told on its own, with nothing logged about saving.
    TActionWindow* w = nullptr;
    std::string error;
    bool saved = Write_Recovery_File(name, *Drive, error, [&] {
        w = Open_On_Desktop(TActionWindow::Init(0, 0, 60, 10, "Save Recovery"));
        Notify("Saving current recovery...");
    });
    if (saved)
        MessageBox("Current recovery successfully stored", mfInformation | mfOKButton);
    else
        Error_Box(error);
    Close_On_Desktop(w);
    RecoverySaved = saved;
}

void TDrApp::LoadRecovery() {
    if (!CheckSwap())
        return;
    auto* box = Desktop != nullptr ? dynamic_cast<TDriveView*>(Desktop->Current) : nullptr;
    if (box == nullptr) {
        MessageBox("No drive selected", mfError | mfCancelButton);
        return;
    }
    // Taken now: the window that follows becomes the desktop's current view.
    const Integer drvNo = box->DrvNo;
    const Longint totalSectors = box->Geo.SekCount;
    std::string name;
    if (!Ask_File_Name("Load previous recovery",
                       "Please enter the file name of a recovery file you created in a previous "
                       "run of VELL32.",
                       name))
        return;
    // The log starts anew only for a file that is a recovery file; its
    // loading lines are the first of the new log.
    TActionWindow* w = nullptr;
    std::unique_ptr<TDrive> loaded;
    // Open while the recovery loads, so that its log and swap files never
    // go onto the disk.
    std::unique_ptr<TSectorReader> guard = Open_Disk_Source(drvNo);
    std::string error;
    bool read = Read_Recovery_File(name, totalSectors, loaded, error, [&] {
        SetupNotificationLog(DrOptions.LogFileName);
        Integer y = Step_Window_Top(drvNo);
        w = Open_On_Desktop(TActionWindow::Init2(0, y, 61, y + 9, "Load Recovery"));
    });
    Close_On_Desktop(w);
    if (!read) {
        // A file that exists but cannot be opened ends without a word.
        if (!error.empty())
            MessageBox(error, mfError | mfCancelButton);
        return;
    }
    loaded->Drive = drvNo;
    loaded->PhysDrive = TPhysicalDrive::Init3(DRIVE_CHUNK_BUFFER, drvNo);
    if (loaded->PhysDrive == nullptr) {
        MessageBox("Install of drive handler failed", mfError | mfCancelButton);
        return;
    }
    Broadcast_Value(cmDisableOtherDrives, drvNo);
    // As in Start_Recovery: the screen answers, not the terminal behind it.
    loaded->ConsoleIn = nullptr;
    loaded->ConsoleOut = nullptr;
    Drive = std::move(loaded);
    // What was loaded is stored already.
    RecoverySaved = true;
    Broadcast_Value(cmChangeRecoveryStatus, STATUS_DONE);
    Notify("Creating virtual drive (please wait)...");
    Drive->Show_Virtual_Drive(false);
}

void TDrApp::CreateLfn(TDrive* ADrive) {
    std::string name;
    if (!Ask_File_Name("Create Long Name Batch", NOT_ON_THE_RECOVERED_DRIVE, name) ||
        !May_Replace(name))
        return;
    TActionWindow* w = nullptr;
    bool whole = false;
    {
        TBufStream bat(name, stCreate, LFN_BATCH_BUFFER_SIZE);
        // Flushed at once, so that a disk without room is told here and not
        // lost when the file is closed.
        if (bat.Status == stOk && Write_Lfn_Batch_Head(bat))
            bat.Flush();
        if (bat.Status != stOk) {
            Error_Box("Error " + std::to_string(bat.ErrorInfo) + " creating file " + name);
            return;
        }
        w = Open_On_Desktop(TActionWindow::Init(0, 0, 60, 10, "Creating Long File Name Batch"));
        Notify("Creating LFN batch...");
        if (ADrive != nullptr)
            ADrive->Create_Lfn_Batch(bat);
        // A batch cut short would rename only some files: told, not closed
        // in silence.
        std::string why;
        whole = Finish_Lfn_Batch(bat, why);
        if (!whole)
            Error_Box("Error writing file " + name + ": " + why);
    }
    // The same renames for a Linux shell, beside the batch; where the batch
    // did not fit, neither would the script.
    if (whole)
        Create_Lfn_Script_Beside(*this, ADrive, name);
    Close_On_Desktop(w);
}

void TDrApp::StepCollectCluster(TDrive* ADrive, TEvent& Event) {
    Integer y = Step_Window_Top(ADrive->Drive);
    TActionWindow* w = Open_On_Desktop(TActionWindow::Init2(0, y, 61, y + 9, "Collect Cluster"));
    ADrive->Collect_Cluster();
    ClearEvent(Event);
    Close_On_Desktop(w);
    Desktop->Redraw();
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
    DrOptions.SwapPath = FExpand(dir);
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
        // A path the dialog could not show whole, or only in other
        // characters (beyond code page 437), stays as it was unless edited.
        const RDrOptionsDaten shown = RDrOptionsDaten::From_Dialog_Data(data);
        const RDrOptionsDaten before = DrOptions;
        dialog->GetData(data.data());
        DrOptions = RDrOptionsDaten::From_Dialog_Data(data);
        if (DrOptions.SwapPath == shown.SwapPath)
            DrOptions.SwapPath = before.SwapPath;
        if (DrOptions.LogFileName == shown.LogFileName)
            DrOptions.LogFileName = before.LogFileName;
        Use_Options(DrOptions);
    }
    delete dialog;
}

void TDrApp::Use_Options(const RDrOptionsDaten& Options) {
    DrOptions = Options;
    Set_Stream_Strategy(DrOptions.SwapType == swFile  ? "F"
                        : DrOptions.SwapType == swEMS ? "E"
                                                      : "M");
    Set_Temp_Dir(DrOptions.SwapPath);
}
