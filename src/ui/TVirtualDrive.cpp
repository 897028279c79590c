#include "ui/TVirtualDrive.h"

#include "nfs/TVerzEintrag.h"
#include "tv/views/TProgram.h"
#include "tv/views/TScrollBar.h"
#include "ui/TDateiInfo.h"
#include "ui/TDateiListbox.h"
#include "ui/TDirOutline.h"

TVirtualDrive::TVirtualDrive(TDriveHandler* ADrive)
    : TWindow(TRect(0, 0, 80, 23), "Virtual Drive", wnNoNumber), Drive(ADrive) {
    // It stays for the rest of the run: it cannot be moved, resized,
    // zoomed or closed.
    Flags = 0;
    auto* listBar = new TScrollBar(TRect(79, 1, 80, 22));
    Insert(listBar);
    FileList = new TDateiListbox(TRect(28, 1, 79, 22), 1, listBar);
    Insert(FileList);
    auto* treeBar = new TScrollBar(TRect(27, 1, 28, 22));
    Insert(treeBar);
    auto* treeHBar = new TScrollBar(TRect(1, 22, 26, 23));
    Insert(treeHBar);
    Outline = new TDirOutline(TRect(1, 1, 27, 22), treeHBar, treeBar, ADrive, FileList);
    Outline->Options |= ofFramed;
    Insert(Outline);
}

void TVirtualDrive::SizeLimits(TPoint& Min, TPoint& Max) {
    TWindow::SizeLimits(Min, Max);
    Min.X = 80;
    Max.X = 80;
    Min.Y = MinWinSizeY;
}

void TVirtualDrive::HandleEvent(TEvent& Event) {
    TWindow::HandleEvent(Event);
    if (Event.What != evBroadcast || Event.Message.Command != cmListItemSelected ||
        Event.Message.InfoPtr != FileList)
        return;
    ClearEvent(Event);
    TCollection* list = FileList->List;
    if (list == nullptr || FileList->Focused < 0 || FileList->Focused >= list->Count())
        return;
    auto* entry = dynamic_cast<const TVerzEintrag*>(list->At(FileList->Focused));
    if (entry == nullptr || Drive == nullptr || TProgram::Application == nullptr)
        return;
    TProgram::Application->ExecuteDialog(new TDateiInfo(Drive, entry), nullptr);
}
