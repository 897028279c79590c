#include "tv/views/TClockView.h"

#include "tv/platform/TScreenBackend.h"
#include "util/FormatStr.h"

namespace {

std::string Now() {
    if (!ScreenBackend)
        return "00:00:00";
    RTimeOfDay t = ScreenBackend->Clock().TimeOfDay();
    return FormatStr("%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
}

} // namespace

TClockView::TClockView(const TRect& Bounds) : TView(Bounds) {
    GrowMode = gfGrowLoX | gfGrowHiX;
    LastTime = Now();
}

void TClockView::Draw() {
    Byte c = static_cast<Byte>(GetColor(2));
    TDrawBuffer b;
    b.MoveChar(0, ' ', c, Size.X);
    int x = Size.X - static_cast<int>(LastTime.size()) - 1;
    b.MoveStr(x < 0 ? 0 : x, LastTime, c);
    WriteLine(0, 0, Size.X, 1, b);
}

void TClockView::Update() {
    std::string t = Now();
    if (t != LastTime) {
        LastTime = t;
        DrawView();
    }
}
