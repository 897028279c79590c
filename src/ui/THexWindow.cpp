#include "ui/THexWindow.h"

#include <utility>

#include "tv/views/TDesktop.h"
#include "tv/views/TProgram.h"
#include "ui/THexViewer.h"

namespace {

// The window is as wide as a dump line plus the frame.
constexpr int HexWindowWidth = VWidth + 2;
constexpr int HexWindowHeight = 15;

} // namespace

THexWindow::THexWindow(const TRect& Bounds, std::string_view Filename, std::unique_ptr<Byte[]> ABuf,
                       Longint ASize)
    : TWindow(Bounds, Filename.substr(0, 79), wnNoNumber) {
    // Kept in step with MyPal, for whoever asks the window which one it is.
    Palette = wpCyanWindow;
    // Kept where and as large as it is when the screen changes size: scaled
    // with it, the width would be capped on the way up but not restored on
    // the way down.
    GrowMode = 0;
    TScrollBar* bar = StandardScrollBar(sbVertical | sbHandleKeyboard);
    TRect r = GetExtent();
    r.Grow(-1, -1);
    Interior = new THexViewer(r, bar, Filename, std::move(ABuf), ASize);
    Insert(Interior);
}

void THexWindow::SizeLimits(TPoint& Min, TPoint& Max) {
    TWindow::SizeLimits(Min, Max);
    Max.X = HexWindowWidth;
}

TPalette* THexWindow::GetPalette() {
    static TPalette MyPal{16, 17, 18, 19, 20, 21, 22, 23};
    return &MyPal;
}

void ViewBufAsHex(std::string_view FileName, std::unique_ptr<Byte[]> ABuf, Longint ASize) {
    if (TProgram::Desktop == nullptr)
        return; // ABuf is freed on the way out
    auto* w = new THexWindow(TRect(0, 0, HexWindowWidth, HexWindowHeight), FileName,
                             std::move(ABuf), ASize);
    w->Options |= ofCentered;
    TProgram::Desktop->Insert(w);
}
