#pragma once
// Text shown in a dialog, word-wrapped to the view's width. A line that
// begins with character 3 is centred; character 13 ends a line (a 10 after
// it is skipped).

#include <string>
#include <string_view>
#include <vector>

#include "tv/views/TView.h"

class TStaticText : public TView {
public:
    TStaticText(const TRect& Bounds, std::string_view AText);

    void Draw() override;
    // The text to show; subclasses may compute it.
    virtual std::string GetText();
    // Entry: the text (dialog palette 6).
    TPalette* GetPalette() override;

    std::string Text;
};

// The lines Text breaks into at Width columns, with whether each is centred:
// the layout TStaticText draws.
struct RWrappedLine {
    std::string Text;
    bool Centred = false;
};
std::vector<RWrappedLine> Wrap_Static_Text(std::string_view Text, int Width);
