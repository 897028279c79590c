#pragma once
// A framed, movable group with a title and an optional number. Selecting a
// window brings it to the front and enables cmNext, cmPrev and the window
// commands its flags allow (cmClose, cmZoom, cmResize).

#include <string>
#include <string_view>

#include "tv/views/TGroup.h"

class TFrame;
class TScrollBar;

// The smallest window: room for the frame, its icons and a title.
constexpr int MinWinSizeX = 16;
constexpr int MinWinSizeY = 6;

class TWindow : public TGroup {
public:
    // A window over Bounds with ATitle and ANumber (wnNoNumber = none): all
    // flags, the blue palette, a shadow, a frame.
    TWindow(const TRect& Bounds, std::string_view ATitle, Integer ANumber);
    // Leaves the owner while still a window, so that its commands go off
    // with its selection.
    ~TWindow() override;

    // Closes the window when Valid(cmClose) agrees: removes and deletes it.
    // The caller must not touch the window afterwards.
    virtual void Close();
    // The title as the frame shows it, at most MaxSize characters.
    virtual std::string GetTitle(int MaxSize);
    // Switches between the largest size (the owner's) and the size before.
    virtual void Zoom();
    // A scroll bar along the right side (sbVertical) or the bottom
    // (sbHorizontal) inside the frame, inserted into the window.
    // sbHandleKeyboard makes it take the scroll keys (post-process).
    TScrollBar* StandardScrollBar(Word AOptions);
    // Lets the user move (dmDragMove) or resize (dmDragGrow) the window
    // with the mouse or the keyboard, inside the owner.
    void DragWindow(TEvent& Event, Byte Mode);

    void HandleEvent(TEvent& Event) override;
    void SetState(Word AState, bool Enable) override;
    void SizeLimits(TPoint& Min, TPoint& Max) override;
    // The window palette chosen by Palette (wpBlueWindow, wpCyanWindow,
    // wpGrayWindow): entries 8..15, 16..23 or 24..31 of the application.
    TPalette* GetPalette() override;

    Byte Flags = wfMove | wfGrow | wfClose | wfZoom;
    TRect ZoomRect;
    Integer Number;
    Integer Palette = wpBlueWindow;
    TFrame* Frame = nullptr;
    std::string Title;
};
