#include "ui/TCopyRightView.h"

#include "shared/DrDef.h"
#include "tv/platform/TScreenBackend.h"
#include "tv/views/TProgram.h"
#include "util/Strings.h"

namespace {

// The second of the time of day, from the screen's clock so that tests can
// move time.
int Clock_Second() {
    if (ScreenBackend != nullptr)
        return ScreenBackend->Clock().TimeOfDay().Second;
    TSystemClock clock;
    return clock.TimeOfDay().Second;
}

constexpr int BANNER_WIDTH = 40;

} // namespace

TCopyRightView::TCopyRightView() : TView(TRect(10, 1, 50, 4)), Colors{128, 129, 130, 131} {
    EventMask |= evBroadcast;
}

void TCopyRightView::Update() {
    int sec = Clock_Second();
    if (sec == LastMove)
        return;
    LastMove = static_cast<Integer>(sec);
    DrawView();
    Position = static_cast<Integer>(Position + 1);
    if (Position == 20)
        Position = 1;
}

void TCopyRightView::Draw() {
    TDrawBuffer b;
    Byte normal = static_cast<Byte>(GetColor(2));
    Byte lit = static_cast<Byte>(GetColor(4));
    b.MoveChar(0, ' ', normal, BANNER_WIDTH);
    for (int i = 0; i < static_cast<int>(Wandering.size()); ++i) {
        b.PutChar(12 + i, Wandering[i]);
        b.PutAttribute(12 + i, i + 1 == Position ? lit : normal);
    }
    WriteLine(0, 0, BANNER_WIDTH, 1, b);
    Byte low = static_cast<Byte>(GetColor(3));
    std::string line1 =
        "   SOPHISTICATED DATA RECOVERY " + Padr("(" + std::string(Version) + ")", 9, ' ');
    b.MoveChar(0, ' ', low, BANNER_WIDTH);
    b.MoveStr(0, line1, low);
    WriteLine(0, 1, BANNER_WIDTH, 1, b);
    b.MoveChar(0, ' ', low, BANNER_WIDTH);
    b.MoveStr(0, COPYRIGHT_LINE_2, low);
    WriteLine(0, 2, BANNER_WIDTH, 1, b);
}

void TCopyRightView::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
}

TPalette* TCopyRightView::GetPalette() {
    return TProgram::AppPalette == apColor ? &Colors : TView::GetPalette();
}
