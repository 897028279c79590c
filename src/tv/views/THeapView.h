#pragma once
// The heap gadget: the free heap in bytes (MemAvail of util/Heap.h),
// right-aligned, in colour 2 of its owner.

#include "tv/views/TView.h"

class THeapView : public TView {
public:
    explicit THeapView(const TRect& Bounds);

    void Draw() override;
    // Redraws when the figure changed.
    void Update();

    Longint OldMem = -1;
};
