#pragma once
// A one-line text field of at most MaxLen code page 437 characters that
// scrolls horizontally. Editing keys: Left, Right, Home, End, Ctrl+Left,
// Ctrl+Right, Backspace, Del, Ins (insert/overwrite; the block cursor shows
// overwrite). All the text is selected when the line gets the focus; typing
// then replaces it. Shift with the cursor keys extends the selection.
//
// Data: MaxLen + 1 bytes, the length first, then the characters (bytes
// beyond the length are zero).

#include <string>
#include <string_view>

#include "tv/views/TView.h"

class TInputLine : public TView {
public:
    TInputLine(const TRect& Bounds, int AMaxLen);

    void Draw() override;
    void HandleEvent(TEvent& Event) override;
    void SetState(Word AState, bool Enable) override;
    // Selects the whole text (Enable) or nothing.
    void SelectAll(bool Enable);
    Word DataSize() override;
    void GetData(void* Rec) override;
    void SetData(const void* Rec) override;
    // Entries: passive, active, selected text, arrows (dialog palette 19,
    // 19, 20, 21).
    TPalette* GetPalette() override;

    std::string Data;
    int MaxLen;
    int CurPos = 0;
    int FirstPos = 0;
    int SelStart = 0;
    int SelEnd = 0;

private:
    bool CanScroll(int Delta) const;
    void DeleteSelect();
    void AdjustFirst();
    int Anchor = 0;
};
