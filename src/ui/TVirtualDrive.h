#pragma once
// The window of the virtual drive: the directory tree of the drive's new
// file system on the left, the file entries of the focused directory on the
// right, the list's order on the frame above it. 80 x 23; F5 (cmZoom)
// makes it fill the desktop and back, the tree taking a third of the width
// and the list the rest. The user can neither move, resize nor close it.
// Selecting a file opens its information dialog; cmSortList changes the
// list's order, cmFind asks for a mask and goes to the next entry that
// matches, cmSearchAgain goes to the next one without asking.

#include <string>

#include "tv/views/TWindow.h"

class TDriveHandler;
class TDirOutline;
class TDateiListbox;
class TScrollBar;

// The help context of the window: its own status line.
constexpr Word hcVirtualDrive = 1100;
// Ctrl+F and Ctrl+G as the key decoder gives them: the letter's scan code
// and the control character.
constexpr Word kbCtrlF = 0x2106;
constexpr Word kbCtrlG = 0x2207;
constexpr Word kbCtrlL = 0x260C;
// The longest find mask: a long name and a little more.
constexpr Byte FIND_MASK_MAX = 255;

class TVirtualDrive : public TWindow {
public:
    // The window over ADrive's new file system (ADrive must outlive it).
    explicit TVirtualDrive(TDriveHandler* ADrive);
    // Leaves the desktop while still a virtual drive, so that its commands
    // go off with its selection.
    ~TVirtualDrive() override;

    // At least 80 wide; at most the desktop.
    void SizeLimits(TPoint& Min, TPoint& Max) override;
    // Places the frame, the tree, the list and their bars in the new size.
    void ChangeBounds(const TRect& Bounds) override;
    // Fills the desktop, and follows it while the terminal changes size; the
    // second zoom gives the size before.
    void Zoom() override;
    // Selected, it offers cmSortList, cmFind and cmSearchAgain.
    void SetState(Word AState, bool Enable) override;
    // The information dialog of the focused entry on cmListItemSelected from
    // the file list; the list's order, finding and finding again.
    void HandleEvent(TEvent& Event) override;

    // Asks for a mask (Ask, or no mask yet), then focuses the next entry
    // whose short or long name matches it, searching the whole tree from
    // the focused entry on (the focused directory's first entry while the
    // tree has the focus) and round once; "Not found" when none matches.
    void Find(bool Ask);

    TDriveHandler* Drive;
    // Views of the window, owned by it.
    TDateiListbox* FileList = nullptr;
    TDirOutline* Outline = nullptr;
    TScrollBar* ListBar = nullptr;
    TScrollBar* TreeBar = nullptr;
    TScrollBar* TreeHBar = nullptr;
    TView* OrderLabel = nullptr;
    TView* MarksLabel = nullptr;
    // The mask of the last find, code page 437.
    std::string FindMask;

private:
    void Place_Views();
};
