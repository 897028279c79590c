#pragma once
// What a present must change on the display, apart from how it is written:
// the presenter keeps a copy of what the display shows and, from the
// buffer's dirty rows, finds the runs of cells that differ. The terminal
// back end writes the runs; tests look at them directly.
//
// A display smaller than MIN_SCREEN_COLS x MIN_SCREEN_ROWS shows a notice
// (Small_Screen_Notice) in place of the buffer until it is large enough.

#include <string>
#include <vector>

#include "tv/platform/TScreen.h"

// A horizontal run of changed cells at (X, Y) in display coordinates.
struct RCellRun {
    int X = 0;
    int Y = 0;
    std::vector<TScreenCell> Cells;
};

// The attribute of the notice: light grey on black, readable in any palette.
constexpr Byte SMALL_SCREEN_ATTR = 0x07;

// The lines of the notice for a display of Cols x Rows, each at most Cols
// characters (words wrapped), at most Rows lines. Names the needed size and
// the present one.
std::vector<std::string> Small_Screen_Notice(int Cols, int Rows);

class TScreenPresenter {
public:
    // Sets the display size; what the display shows becomes unknown, so the
    // next Changes repaints every cell.
    void SetDisplaySize(int Cols, int Rows);
    int DisplayCols() const { return Cols; }
    int DisplayRows() const { return Rows; }

    // True while the display is too small for the buffer's views.
    bool TooSmall() const { return Cols < MIN_SCREEN_COLS || Rows < MIN_SCREEN_ROWS; }

    // Forgets what the display shows (after a suspend or a terminal reset):
    // the next Changes repaints everything.
    void Invalidate();

    // Appends to Out the runs that bring the display from what it shows to
    // Screen (its dirty rows; every row after Invalidate or a size change),
    // or to the notice while TooSmall, and takes them as shown. Clears
    // Screen's dirty marks. Cells beyond the buffer's edges are blank.
    void Changes(TScreen& Screen, std::vector<RCellRun>& Out);

private:
    TScreenCell Wanted(const TScreen& Screen, int X, int Y) const;

    int Cols = 0;
    int Rows = 0;
    std::vector<TScreenCell> Shown;
    bool AllUnknown = true;
    bool NoticeShown = false;
    std::vector<std::string> Notice;
};
