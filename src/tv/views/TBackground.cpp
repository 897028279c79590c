#include "tv/views/TBackground.h"

TBackground::TBackground(const TRect& Bounds, char APattern) : TView(Bounds), Pattern(APattern) {
    GrowMode = gfGrowHiX | gfGrowHiY;
}

TPalette* TBackground::GetPalette() {
    static TPalette palette{1};
    return &palette;
}

void TBackground::Draw() {
    TDrawBuffer b;
    b.MoveChar(0, Pattern, static_cast<Byte>(GetColor(1)), Size.X);
    WriteLine(0, 0, Size.X, Size.Y, b);
}
