#pragma once
// The window of the hex viewer: a cyan window on the desktop that shows a
// file's contents as a hex dump and owns the block (freed on close).

#include <memory>
#include <string_view>

#include "shared/Types.h"
#include "tv/views/TWindow.h"

class THexViewer;

class THexWindow : public TWindow {
public:
    // A window over Bounds titled Filename (at most 79 characters), with a
    // vertical scroll bar that takes the scroll keys and the viewer inside
    // the frame. ABuf (new Byte[], at least the low 16 bits of ASize bytes)
    // goes to the viewer, which frees it with the window.
    THexWindow(const TRect& Bounds, std::string_view Filename, std::unique_ptr<Byte[]> ABuf,
               Longint ASize);

    // The window's limits, but never wider than a dump line and the frame.
    void SizeLimits(TPoint& Min, TPoint& Max) override;
    // MyPal: the cyan window entries 16..23 of the application.
    TPalette* GetPalette() override;

    THexViewer* Interior = nullptr; // a subview: the window owns it
};

// Opens a hex window of 73 x 15 centred on TProgram::Desktop showing ABuf
// and leaves it there, not modal; the user closes it. The call takes ABuf
// over: it must hold at least the low 16 bits of ASize bytes. Without a
// desktop the block is freed and nothing is shown.
void ViewBufAsHex(std::string_view FileName, std::unique_ptr<Byte[]> ABuf, Longint ASize);
