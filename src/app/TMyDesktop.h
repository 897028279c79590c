#pragma once
// The desktop of the program: a solid background (character 219) in the
// desktop's colour instead of the standard shade.

#include <string>

#include "tv/views/TBackground.h"
#include "tv/views/TDesktop.h"

class TMyBackground : public TBackground {
public:
    // The background over Bounds; AText is kept but not drawn.
    TMyBackground(const TRect& Bounds, const std::string& AText);
    // None: the desktop's colour (application entry 1) applies.
    TPalette* GetPalette() override { return nullptr; }

    std::string Text;
    bool Wandering = false;
    Integer Position = 0;
    Longint LastMove = 0;
};

class TMyDesktop : public TDesktop {
public:
    explicit TMyDesktop(const TRect& Bounds);
    // A TMyBackground over Bounds.
    static TBackground* InitBackground(const TRect& Bounds);
};
