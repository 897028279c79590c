#include "ui/TRecoveryStatus.h"

#include "shared/DrDef.h"
#include "tv/views/TProgram.h"
#include "util/Strings.h"

namespace {

// Row title, then steps 1 to 3, of the phases 1 to 3.
const char* const RecArr[3][4] = {
    {"IDENTIFICATION", "Cluster", "Main", "FAT"},
    {"CLASSIFICATION", "Cluster", "Fat", ""},
    {"PROCESSING    ", "Main", "Subs", "Files"},
};

constexpr Byte stNormal = 2;
constexpr Byte stHighlight = 3;

} // namespace

int Recovery_Status_Line(Integer APlace) {
    return (APlace >> 8) * 5 - 1 + (APlace & 0xFF);
}

TRecoveryStatus::TRecoveryStatus() : TView(TRect(61, 0, 77, 23)), Colors{164, 165, 166, 167} {
    EventMask |= evBroadcast;
}

void TRecoveryStatus::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<Byte>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
    WriteStr(1, 1, "DATA RECOVERY", 1);
    WriteStr(5, 2, "STATUS", 1);
    int phase = Status >> 8;
    int step = Status & 0xFF;
    auto put = [&](int X, int Y, const std::string& Text, int Width, bool Lit) {
        Byte c = Lit ? stHighlight : stNormal;
        std::string s = Padr(Text, static_cast<Byte>(Width), ' ').substr(0, Width);
        WriteStr(X, Y, s, c);
    };
    for (int p = 1; p <= 3; ++p)
        put(1, p * 5 - 1, Padr(RecArr[p - 1][0], 24, ' '), 14, phase == p);
    put(1, 19, "DONE", 14, phase == 4);
    for (int p = 1; p <= 3; ++p)
        for (int s = 1; s <= 3; ++s)
            put(3, p * 5 - 1 + s, RecArr[p - 1][s], 10, phase == p && step == s);
}

void TRecoveryStatus::HandleEvent(TEvent& Event) {
    TView::HandleEvent(Event);
    if (Event.What == evBroadcast && Event.Message.Command == cmChangeRecoveryStatus) {
        Status = static_cast<Integer>(Event.Message.InfoLong() & 0xFFFF);
        DrawView();
        ClearEvent(Event);
    }
}

TPalette* TRecoveryStatus::GetPalette() {
    return TProgram::AppPalette == apColor ? &Colors : TView::GetPalette();
}
