#pragma once
// The window of the virtual drive: the directory tree of the drive's new
// file system on the left, the file entries of the focused directory on the
// right. Fixed at 80 x 23; the user can neither move, resize nor close it.
// Selecting a file opens its information dialog.

#include "tv/views/TWindow.h"

class TDriveHandler;
class TDirOutline;
class TDateiListbox;

class TVirtualDrive : public TWindow {
public:
    // The window over ADrive's new file system (ADrive must outlive it).
    explicit TVirtualDrive(TDriveHandler* ADrive);

    void SizeLimits(TPoint& Min, TPoint& Max) override;
    // The information dialog of the focused entry on cmListItemSelected from
    // the file list.
    void HandleEvent(TEvent& Event) override;

    TDriveHandler* Drive;
    // Views of the window, owned by it.
    TDateiListbox* FileList = nullptr;
    TDirOutline* Outline = nullptr;
};
