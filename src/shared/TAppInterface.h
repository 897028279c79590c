#pragma once
// The application as everything below the views sees it. The engine (util,
// storage, sector, nfs, drive) reaches the user only through the global
// `Anwendung`; a console host and the full-screen application implement it.

#include <cstdint>
#include <string>

#include "shared/Types.h"

class TAppInterface {
public:
    virtual ~TAppInterface() = default;

    // Refreshes whatever shows the state of the work (gadgets, status views).
    virtual void Update() = 0;
    // One line (code page 437, at most 255 characters) to the action window
    // and the log; calls Update.
    virtual void Notify(const std::string& Msg) = 0;
    // Whether the lines of Notify go anywhere (an action window, a log):
    // where they do not, a line that takes long to make may be left unmade.
    virtual bool Keeps_Lines() const { return true; }
    // A new title for the open action window; nothing is logged.
    virtual void Notify_Title(const std::string& s) = 0;
    // Shows Msg in a message box with the flags Opt, then logs it; answers the
    // command that closed the box (cmYes, cmNo, cmOK, cmCancel).
    virtual Word Confirm(const std::string& Msg, Word Opt) = 0;
    // True when the user asked to stop the running action.
    virtual bool Canceled() = 0;

    // Recovery options.
    virtual std::string Get_Hvz_Exclude() = 0;
    virtual bool Get_Rec_Options(Word Option) = 0;
    virtual Longint Get_Identification_Start() = 0;
    virtual Integer Get_Bad_File_Entry_Acceptance() = 0;
    virtual Word Get_Cluster_Size() = 0;

    // A message box with the text shown literally (no parameters); answers the
    // command that closed it. Nothing is logged.
    virtual Word Message_Box(const std::string& Text, Word Flags) = 0;

    // The input box with an explanation: the text More (shown on MoreLines
    // lines) above an input line labelled ALabel that offers S for editing,
    // at most Limit characters. Unless it was cancelled, S holds the entry
    // afterwards. Answers the closing command (cmOK, cmCancel). Nothing is
    // logged.
    virtual Word Input_Box_With_More(const std::string& Title, const std::string& ALabel,
                                     const std::string& More, Integer MoreLines, std::string& S,
                                     Byte Limit) = 0;
    // The warning that no valid FAT was found: the lines of
    // NO_FAT_WARNING_LINES, each logged, shown until the user closes it.
    virtual void No_Fat_Warning() = 0;

    // Sends a broadcast to the views at once; answers the pointer of the view
    // that handled it (nullptr when none did).
    virtual void* Broadcast(Word Command, void* InfoPtr) = 0;
    // Queues a command for the event loop.
    virtual void Post_Command(Word Command, void* InfoPtr) = 0;

    // A broadcast whose information is a number (a status or a percentage).
    void* Broadcast_Value(Word Command, Longint Value) {
        return Broadcast(Command, reinterpret_cast<void*>(static_cast<std::intptr_t>(Value)));
    }
};

// The text of the no-FAT warning, line by line (code page 437).
inline constexpr const char* NO_FAT_WARNING_LINES[11] = {
    "No valid FAT has been found. Despite this VELLOMAR can recover ",
    "data from your hard drive.",
    "",
    "The only thing you must be sure about is the type of your",
    "file system.",
    "",
    "\"VELLOMAR FOR FAT32\" only recovers data from 32-BIT FAT SYSTEMS",
    "(Win95 Service Pack B)",
    "",
    "If you have a 16-bit fat system (Dos, Windows 3.X, most Win95 ",
    "systems) you need \"VELLOMAR FOR DOS\".",
};

// The one application of the run; nullptr until one exists. It is not owned
// here: its creator sets and clears it.
inline TAppInterface* Anwendung = nullptr;

// The four service switches of the command line.
inline bool Trace = false;       // /TRACE: more detail in the log
inline bool Maint_Rst = false;   // /RST: read the intermediate files
inline bool Maint_Keep = false;  // /KEEP: write the intermediate files
inline bool Maint_Fast = false;  // /FAST: fewer routine log lines
