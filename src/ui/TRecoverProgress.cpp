#include "ui/TRecoverProgress.h"

#include <cstdint>
#include <string>

#include "shared/DrDef.h"
#include "tv/views/TProgram.h"
#include "ui/TRecoverAction.h"
#include "util/Strings.h"

TRecoverProgress::TRecoverProgress() : TView(TRect(73, 21, 80, 22)), Color{164, 165, 166, 167} {
    EventMask |= evBroadcast;
}

void TRecoverProgress::Update(Integer NewPerc) {
    if (NewPerc == Perc)
        return;
    Perc = NewPerc;
    DrawView();
}

void TRecoverProgress::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
    if (Perc < 0 || !Action_Window_In_Front())
        return;
    WriteStr(0, 0, Padl("[" + i2s(Perc) + "%]", 7, ' '), 4);
}

void TRecoverProgress::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (Event.What == evBroadcast && Event.Message.Command == cmChangeRecoveryProgress) {
        // The low word as a signed number: -1 hides the percentage.
        Update(static_cast<std::int16_t>(Event.Message.InfoLong() & 0xFFFF));
        ClearEvent(Event);
    }
}

TPalette* TRecoverProgress::GetPalette() {
    return TProgram::AppPalette == apColor ? &Color : TView::GetPalette();
}
