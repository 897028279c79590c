#include "ui/TRecoverAction.h"

#include <string>

#include "tv/views/TDesktop.h"
#include "tv/views/TProgram.h"
#include "ui/TActionWindow.h"
#include "ui/TRecoveryStatus.h"

bool Action_Window_In_Front() {
    if (TProgram::Desktop == nullptr)
        return false;
    return dynamic_cast<TActionWindow*>(TProgram::Desktop->First()) != nullptr;
}

TRecoverAction::TRecoverAction() : TView(TRect(77, 0, 80, 23)), Color{164, 165, 166, 167} {
    EventMask |= evBroadcast;
}

void TRecoverAction::Update(Integer APlace) {
    Place = APlace;
    DrawView();
}

void TRecoverAction::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
    if (Place == 0 || !Action_Window_In_Front())
        return;
    std::string s = std::string("[") + Symbols[CurrentSymbol - 1] + "]";
    WriteStr(0, Recovery_Status_Line(Place), s, 4);
    // Every draw shows the next character, so the spinner turns at the pace
    // of the log lines and idle passes.
    CurrentSymbol = static_cast<Integer>(CurrentSymbol % 8 + 1);
    LastPlace = Place;
}

TPalette* TRecoverAction::GetPalette() {
    return TProgram::AppPalette == apColor ? &Color : TView::GetPalette();
}
