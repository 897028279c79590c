#include "app/DrInit.h"

#include <string>

#include "sector/DiskSources.h"
#include "sector/TPhysicalDrive.h"
#include "shared/DrDef.h"
#include "tv/platform/TScreenBackend.h"
#include "tv/views/MessageBox.h"
#include "tv/views/TDesktop.h"
#include "tv/views/TMenu.h"
#include "tv/views/TMenuBar.h"
#include "tv/views/TProgram.h"
#include "tv/views/TStatusLine.h"
#include "ui/TActionWindow.h"
#include "ui/TDriveView.h"
#include "ui/TVirtualDrive.h"

TPalette CDr[3] = {Standard_App_Palette(apColor), Standard_App_Palette(apBlackWhite),
                   Standard_App_Palette(apMonochrome)};

namespace {

constexpr int COLOR_PALETTE_SIZE = 169;
constexpr int FIRST_DRIVE_ENTRY = 132;
constexpr int DRIVE_ENTRIES = 32;
constexpr int FIRST_DIALOG_ENTRY = 32;
constexpr Integer LAST_DRIVE = 133;

struct REntry {
    int Index;
    Byte Attr;
};

// The program's own colours in the standard part: the menus blue, the
// dialogs cyan with magenta buttons.
constexpr REntry STANDARD_CHANGES[] = {
    {1, 0x79},  {2, 0x17},  {3, 0x18},  {4, 0x1E},  {5, 0x30},  {6, 0x38},  {7, 0x3E},  {8, 0x1F},
    {9, 0x1F},  {10, 0x1D}, {11, 0x79}, {12, 0x79}, {33, 0x3F}, {34, 0x3D}, {35, 0x79}, {36, 0x79},
    {37, 0x30}, {38, 0x3F}, {39, 0x35}, {40, 0x3E}, {41, 0x50}, {42, 0x5B}, {43, 0x5F}, {44, 0x78},
    {45, 0x5E}, {46, 0x30}, {50, 0xB0}, {51, 0xA0}, {52, 0x7D},
};

// Unselected and selected drive boxes: magenta and bright magenta; 153 and
// 154 are the two shadow colours a box switches between.
constexpr REntry DRIVE_CHANGES[] = {
    {132, 0x5F}, {133, 0xDF}, {135, 0x50}, {136, 0xD0}, {141, 0x78},
    {143, 0xF6}, {146, 0x58}, {153, 0xD8}, {154, 0x58},
};

// Banner, status column and spares (128..131, 164..169).
constexpr REntry OWN_ENTRIES[] = {
    {128, 0xBF}, {129, 0x9E}, {130, 0x90}, {131, 0x94}, {164, 0x1E},
    {165, 0x17}, {166, 0x1B}, {167, 0x1C}, {168, 0x1C}, {169, 0x1A},
};

} // namespace

void Init_Colors() {
    TPalette& c = CDr[apColor];
    c.Resize(COLOR_PALETTE_SIZE);
    for (const REntry& e : OWN_ENTRIES)
        c[e.Index] = e.Attr;
    for (const REntry& e : STANDARD_CHANGES)
        c[e.Index] = e.Attr;
    // The application takes the mode of the back end when it starts.
    int mode = ScreenBackend != nullptr ? static_cast<int>(ScreenBackend->PaletteKind()) : apColor;
    CDr[mode][FIRST_DIALOG_ENTRY] = 0x3F;
    CDrive.Resize(DRIVE_ENTRIES);
    for (int i = 1; i <= DRIVE_ENTRIES; ++i) {
        CDrive[i] = static_cast<Byte>(FIRST_DRIVE_ENTRY - 1 + i);
        c[FIRST_DRIVE_ENTRY - 1 + i] = c[FIRST_DIALOG_ENTRY - 1 + i];
    }
    for (const REntry& e : DRIVE_CHANGES)
        c[e.Index] = e.Attr;
}

TMenuBar* Init_Menu_Bar(TRect R) {
    R.B.Y = R.A.Y + 1;
    // The key names are part of the item texts.
    TMenuItem* recovery =
        NewLine(NewItem("~S~ave recovery       F2", "", kbF2, cmSaveRecovery, hcNoContext,
                        NewItem("~L~oad recovery       F3", "", kbF3, cmLoadRecovery, hcNoContext,
                                NewLine(NewItem("~D~os Shell", "", 0, cmDosShell, hcNoContext,
                                                NewItem("E~x~it             ALT-X", "", kbAltX,
                                                        cmQuit, hcNoContext, nullptr))))));
    // The virtual drive's list: its order and finding in the tree.
    TMenuItem* list = NewItem("S~o~rt list           F4", "", kbF4, cmSortList, hcNoContext,
                      NewItem("Lon~g~ names       Ctrl+L", "", kbCtrlL, cmToggleLongNames, hcNoContext,
                              NewItem("~F~ind...         Ctrl+F", "", kbCtrlF, cmFind, hcNoContext,
                                      NewItem("Find ~n~ext       Ctrl+G", "", kbCtrlG,
                                              cmSearchAgain, hcNoContext, recovery))));
    TMenu* file = NewMenu(NewItem(
        "S~t~art recovery        ", "", 0, cmStartRecovery, hcNoContext,
        NewItem("Create Longname ~b~atch   ", "", 0, cmCreateLFN, hcNoContext,
                NewLine(NewItem("~C~opy file(s)        F7", "", kbF7, cmCopyfile, hcNoContext,
                                NewItem("~V~iew file           F8", "", kbF8, cmViewfile,
                                        hcNoContext, list))))));
    // The list's order is the virtual drive's to offer, while it is
    // selected (the framework's cmFind and cmSearchAgain start off already).
    TView::DisableCommand(cmSortList);
    TView::DisableCommand(cmToggleLongNames);
    TMenu* options = NewMenu(NewItem("~D~ata recovery", "", 0, cmDrOptions, hcNoContext, nullptr));
    TMenu* help = NewMenu(NewItem("~A~bout...", "", 0, cmAbout, hcNoContext, nullptr));
    return new TMenuBar(
        R, NewMenu(NewSubMenu("~F~ile", hcNoContext, file,
                              NewSubMenu("~O~ptions", hcNoContext, options,
                                         NewSubMenu("~H~elp", hcNoContext, help, nullptr)))));
}

TStatusLine* Init_Status_Line(TRect R) {
    R.A.Y = R.B.Y - 1;
    // The virtual drive's keys in front of the general ones; Alt+F3 and F10
    // work there too, unshown: the line has room up to the heap views only.
    TStatusDef* general = NewStatusDef(
        0, 0xFFFF,
        NewStatusKey("~Alt+F3~ Close", kbAltF3, cmClose,
                     NewStatusKey("~F10~ Menu", kbF10, cmMenu,
                                  NewStatusKey("~F7~ Copy", kbF7, cmCopyfile,
                                               NewStatusKey("~F8~ View", kbF8, cmViewfile,
                                                            StdStatusKeys(nullptr))))),
        nullptr);
    return new TStatusLine(
        R, NewStatusDef(
               hcVirtualDrive, hcVirtualDrive,
               NewStatusKey(
                   "~F7~ Copy", kbF7, cmCopyfile,
                   NewStatusKey(
                       "~F8~ View", kbF8, cmViewfile,
                       NewStatusKey(
                           "~F4~ Sort", kbF4, cmSortList,
                           NewStatusKey(
                               "~F5~ Zoom", kbF5, cmZoom,
                               NewStatusKey("~Ctrl+F~ Find", kbCtrlF, cmFind,
                                            NewStatusKey("~Ctrl+G~ Next", kbCtrlG, cmSearchAgain,
                                                         StdStatusKeys(nullptr))))))),
               general));
}

void Init_Get_Drives() {
    TDesktop* desk = TProgram::Desktop;
    if (desk == nullptr)
        return;
    std::unique_ptr<TActionWindow> made = TActionWindow::Init(1, 1, 60, 10, "Looking for drives");
    TActionWindow* w = made.release();
    if (w != nullptr)
        desk->Insert(w);
    for (Integer d = FIRST_DISK_DRIVE; d <= LAST_DRIVE; ++d) {
        if (w != nullptr)
            w->Info("Looking for drive " + std::to_string(d));
        RGeometrie geo;
        // A missing disk ends the search even if a later number exists.
        if (!Drive_Exists(d, geo))
            break;
        desk->Insert(new TDriveView(d, geo));
    }
    Message(desk, evBroadcast, cmShowAll, nullptr);
    if (w != nullptr)
        desk->Delete(w);
    desk->SelectNext(false);
}

void DoAboutBox() {
    MessageBox(std::string("\x03VELLOMAR - Data Recovery ") + Version +
                   "\r\x03"
                   "FAT32 recovery from the raw sectors\r\x03"
                   "The disk is only ever read.",
               mfInformation | mfOKButton);
}
