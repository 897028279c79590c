#pragma once
// The program's application: it owns the one drive object, turns the
// commands into recovery work (identification, then collection, inside the
// start-recovery command) and keeps the command set in step with the screen.

#include <memory>

#include "app/TAnwendung.h"
#include "app/TDrOptionsDlg.h"

class TDrive;
class TMoreHeapView;
class TCopyRightView;
class TRecoveryStatus;
class TRecoverAction;
class TRecoverProgress;

class TDrApp : public TAnwendung {
public:
    // The application with the heap reserve, the status views, the drive
    // boxes of the disks found, the stream types and the default options.
    TDrApp();
    // The shut-down window, the drive object disposed of, the heap handler
    // removed.
    ~TDrApp() override;

    static TStatusLine* InitStatusLine(TRect R);
    static TMenuBar* InitMenuBar(TRect R);
    // The desktop without the first and the last line.
    static TDesktop* InitDesktop(TRect R);

    // The quit question while a recovery could be saved, then the commands.
    void HandleEvent(TEvent& Event) override;
    // Command enabling (start and load only while a drive box is current and
    // no drive object exists).
    void Idle() override;
    // The gadgets, the free-EMS view, the banner and the spinner.
    void Update() override;
    // CDr of the current mode.
    TPalette* GetPalette() override;

    // The drive number of the desktop's current view if it is a drive box,
    // else 0.
    Integer Get_Current_Drive_View();
    // True when the chosen swap storage has room (8 MB memory or EMS, 10 MB
    // disk); otherwise the reason in an error box.
    bool CheckSwap();
    // Free bytes of the swap storage of type SwapType: the heap (swMemory),
    // EMS (swEMS) or the disk of the swap directory (swFile); 0 for any other
    // type. CheckSwap compares it with the least room a recovery needs.
    virtual Longint Swap_Room(Word SwapType);
    // The identification of Drive in its action window; clears Event.
    void StepIdentify(TDrive* Drive, TEvent& Event);

    // The recovery files. Each asks for a file name (at most 67 characters)
    // and reports every failure in an error box; an existing file is only
    // replaced after Yes to "This file already exists, continue anyway?".
    //
    // Writes the drive object into a recovery file; nothing without one.
    void SaveRecovery();
    // Whether the last SaveRecovery left nothing unsaved: stored, or there
    // was no recovery to store. The quit waits for it.
    bool RecoverySaved = false;
    // A collected recovery that no save or load has stored since: the quit
    // asks whether to save it.
    bool Recovery_Unsaved() const;
    // Reads a recovery file of the disk of the current drive box into a new
    // drive object attached to that disk, which replaces Drive; its virtual
    // drive is shown. A file of another disk size, a damaged one or a drive
    // that cannot be attached changes nothing but the log, which starts anew
    // once the file is known to be a recovery file.
    void LoadRecovery();
    // Writes the long-name batch: the head lines, then the "ren" lines of
    // Drive (none when Drive is nullptr); once it is written whole, the
    // long-name script beside it. Drive must outlive the call.
    void CreateLfn(TDrive* Drive);
    // The collection of Drive in its action window; clears Event.
    void StepCollectCluster(TDrive* Drive, TEvent& Event);

    // The defaults and their storage settings.
    void Init_DrOptions();
    // The options dialog; OK applies its settings.
    void Set_DrOptions();
    // Takes Options as the program's and applies their storage settings
    // (the dialog's OK, and the command line's --log, --swap, --swap-dir and
    // --start-sector).
    void Use_Options(const RDrOptionsDaten& Options);

    std::string Get_Hvz_Exclude() override { return DrOptions.HvzExclude; }
    bool Get_Rec_Options(Word Option) override { return (DrOptions.RecOptions & Option) != 0; }
    Longint Get_Identification_Start() override { return DrOptions.IdentificationStart; }
    Integer Get_Bad_File_Entry_Acceptance() override { return DrOptions.BadFileEntryAcceptance; }
    // Cluster.Size of the drive object; 0 without one.
    Word Get_Cluster_Size() override;

    std::unique_ptr<TDrive> Drive; // nullptr until a recovery starts
    RDrOptionsDaten DrOptions;
    // The views belong to the application group or the desktop.
    TMoreHeapView* MoreHeap = nullptr;
    TCopyRightView* CopyRight = nullptr;
    TRecoveryStatus* RecoveryStatus = nullptr;
    TRecoverAction* RecoverAction = nullptr;
    TRecoverProgress* RecoverProgress = nullptr;

private:
    void Start_Recovery(TEvent& Event);
};

// The one application of the run; nullptr while there is none.
inline TDrApp* DrApp = nullptr;
