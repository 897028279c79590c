#pragma once
// The console-like window of long operations: it keeps the last lines that
// were reported and scrolls them, oldest at the top. Lines arrive through
// Info or through the broadcast cmActionWindowUpdate, whose InfoPtr points
// at a std::string (code page 437); cmActionWindowAppend adds one without
// drawing, and cmActionWindowUpdate without a line draws what was added;
// cmActionWindowNewTitle (std::string*) replaces the title and
// cmActionWindowDone closes the window.

#include <memory>
#include <string>
#include <string_view>

#include "tv/views/TWindow.h"

class TActionWindow : public TWindow {
public:
    // A gray, movable, closable window over (X1, Y1, X2, Y2) titled
    // Ueberschrift, centred when inserted into its owner. It keeps
    // Y2 - Y1 - 2 lines of X2 - X1 - 2 characters. nullptr when the line
    // buffer cannot be had. The caller inserts it (the owner owns it then).
    static std::unique_ptr<TActionWindow> Init(int X1, int Y1, int X2, int Y2,
                                               std::string_view Ueberschrift);
    // The same window, kept at the given bounds (not centred).
    static std::unique_ptr<TActionWindow> Init2(int X1, int Y1, int X2, int Y2,
                                                std::string_view Ueberschrift);

    // Appends S as the newest line (cut to Breite characters); the oldest
    // line goes when all Hoehe are in use. Draws at once.
    void Info(const std::string& S);
    // Appends S1 as Info does and sets Status to S2.
    void Display(const std::string& S1, const std::string& S2);
    // Appends S1 as the newest line without drawing: the next draw shows it.
    void Append(const std::string& S1);
    // Replaces the title by S and redraws.
    void New_Title(const std::string& S);

    void Draw() override;
    // The window's handling, then the application's Idle at once, so that
    // command enabling follows focus changes immediately.
    void SetState(Word AState, bool Enable) override;
    void HandleEvent(TEvent& Event) override;

    // Ring line I (0-based ring index), all Breite characters.
    std::string_view Ring_Line(int I) const;

    std::unique_ptr<char[]> Lines; // Hoehe lines of Breite characters, owned
    Integer Breite = 0;            // characters per line
    Integer Hoehe = 0;             // lines kept
    Integer FirstLine = 0;         // ring index of the oldest kept line
    Integer NoLines = 0;           // lines kept, 0..Hoehe
    std::string Status;            // drawn on the last interior line
    bool Stop = false;
    bool Undrawn = false;          // lines appended since the last draw

private:
    TActionWindow(const TRect& Bounds, std::string_view Ueberschrift);
};

// Inserts W (made by Init or Init2) into the desktop, which owns it then;
// nullptr stays nullptr.
TActionWindow* Open_On_Desktop(std::unique_ptr<TActionWindow> W);
// Takes W from the desktop and disposes of it, unless it was closed
// meanwhile (cmActionWindowDone) and is no longer there.
void Close_On_Desktop(TActionWindow* W);
