#pragma once
// The file list of a virtual drive: one line per directory entry (the long
// entry and the start cluster in six hex digits). It owns its collection of
// entries. F7 copies and F8 views the focused entry.

#include "tv/views/TListBox.h"

class TDateiListbox : public TListBox {
public:
    TDateiListbox(const TRect& Bounds, Word ANumCols, TScrollBar* AScrollBar);

    // Normal, inactive, focused, selected, divider: window entries 6 and 7.
    TPalette* GetPalette() override;
    // The entry's long entry and its start cluster as 6 upper-case hex
    // digits (the last six of a larger number).
    std::string GetText(int Item, int MaxLen) override;
    // Always the interior rows of the owner: top 1, bottom its height - 1.
    void ChangeBounds(const TRect& Bounds) override;
    void HandleEvent(TEvent& Event) override;
};
