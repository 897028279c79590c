#pragma once
// The clock gadget: the time of day as hh:mm:ss, right-aligned, in colour 2
// of its owner (the menu line's colour when it sits in the application).
// The time comes from the screen back end's clock.

#include <string>

#include "tv/views/TView.h"

class TClockView : public TView {
public:
    explicit TClockView(const TRect& Bounds);

    void Draw() override;
    // Redraws when the second changed.
    void Update();

    std::string LastTime;
};
