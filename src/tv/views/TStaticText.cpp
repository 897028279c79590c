#include "tv/views/TStaticText.h"

#include <vector>

TStaticText::TStaticText(const TRect& Bounds, std::string_view AText) : TView(Bounds), Text(AText) {
    GrowMode |= gfGrowHiX;
}

TPalette* TStaticText::GetPalette() {
    static TPalette palette{6};
    return &palette;
}

std::string TStaticText::GetText() {
    return Text;
}

std::vector<RWrappedLine> Wrap_Static_Text(std::string_view S, int Width) {
    std::vector<RWrappedLine> lines;
    if (Width <= 0)
        return lines;
    const std::size_t l = S.size();
    const std::size_t w = static_cast<std::size_t>(Width);
    std::size_t p = 0;
    bool centre = false;
    while (p < l) {
        if (S[p] == 3) {
            centre = true;
            ++p;
        }
        std::size_t i = p;
        std::size_t lastBreak;
        // Take whole words while they fit; stop at a line end.
        do {
            lastBreak = p;
            while (p < l && S[p] == ' ')
                ++p;
            while (p < l && S[p] != ' ' && S[p] != 13)
                ++p;
        } while (p < l && p < i + w && S[p] != 13);
        if (p > i + w)
            p = (lastBreak > i) ? lastBreak : i + w;
        lines.push_back({std::string(S.substr(i, p - i)), centre});
        while (p < l && S[p] == ' ')
            ++p;
        if (p < l && S[p] == 13) {
            centre = false;
            ++p;
            if (p < l && S[p] == 10)
                ++p;
        }
    }
    return lines;
}

void TStaticText::Draw() {
    Byte color = static_cast<Byte>(GetColor(1));
    std::vector<RWrappedLine> lines = Wrap_Static_Text(GetText(), Size.X);
    for (int y = 0; y < Size.Y; ++y) {
        TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        if (y < static_cast<int>(lines.size())) {
            const RWrappedLine& line = lines[y];
            int len = static_cast<int>(line.Text.size());
            int x = line.Centred ? (Size.X - len) / 2 : 0;
            b.MoveBuf(x, line.Text.data(), color, len);
        }
        WriteLine(0, y, Size.X, 1, b);
    }
}
