#pragma once
// The free expanded memory on the status line: "E:" + megabytes + "MB",
// right-aligned in the view.

#include <string>

#include "tv/views/TView.h"

class TMoreHeapView : public TView {
public:
    // The application gives (W - 18, H - 1, W - 12, H) of its extent.
    explicit TMoreHeapView(const TRect& Bounds);

    // Redraws.
    void Update();
    void Draw() override;

    std::string OldMem; // the text last drawn
};
