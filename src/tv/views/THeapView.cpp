#include "tv/views/THeapView.h"

#include <string>

#include "util/Heap.h"
#include "util/Strings.h"

THeapView::THeapView(const TRect& Bounds) : TView(Bounds) {
    GrowMode = gfGrowAll;
    OldMem = MemAvail();
}

void THeapView::Draw() {
    Byte c = static_cast<Byte>(GetColor(2));
    std::string s = l2s(OldMem);
    TDrawBuffer b;
    b.MoveChar(0, ' ', c, Size.X);
    int x = Size.X - static_cast<int>(s.size());
    b.MoveStr(x < 0 ? 0 : x, s, c);
    WriteLine(0, 0, Size.X, 1, b);
}

void THeapView::Update() {
    Longint now = MemAvail();
    if (now != OldMem) {
        OldMem = now;
        DrawView();
    }
}
