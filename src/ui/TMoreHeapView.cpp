#include "ui/TMoreHeapView.h"

#include "storage/SwapStream.h"
#include "util/Strings.h"

TMoreHeapView::TMoreHeapView(const TRect& Bounds) : TView(Bounds) {
    // Stays beside the heap view in the bottom-right corner.
    GrowMode = gfGrowAll;
}

void TMoreHeapView::Update() {
    DrawView();
}

void TMoreHeapView::Draw() {
    std::string s = "E:" + l2s(ems_MemAvail() / 1048576) + "MB";
    OldMem = Padl(s, static_cast<Byte>(Size.X > 0 ? Size.X : 0), ' ');
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(GetColor(2)), Size.X);
    b.MoveStr(0, OldMem, static_cast<Byte>(GetColor(2)));
    WriteLine(0, 0, Size.X, 1, b);
}
