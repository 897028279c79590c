#pragma once
// The file list of a virtual drive: one line per directory entry (the long
// entry and the start cluster in six hex digits), in the list's order (see
// FileListOrder.h), which stays while the list is given other directories.
// It owns its collection of entries. F7 copies and F8 views the focused
// entry. The window places it.

#include "tv/views/TListBox.h"
#include "ui/FileListOrder.h"

class TDateiListbox : public TListBox {
public:
    TDateiListbox(const TRect& Bounds, Word ANumCols, TScrollBar* AScrollBar);

    // Normal, inactive, focused, selected, divider: window entries 6 and 7.
    TPalette* GetPalette() override;
    // The entry's long entry and its start cluster as 6 upper-case hex
    // digits (the last six of a larger number).
    std::string GetText(int Item, int MaxLen) override;
    // Sorts AList in the list's order, then shows it (owned from now on).
    void NewList(TCollection* AList) override;
    // Sorts the entries shown in AOrder, which then stays for the lists to
    // come; the focus stays on the entry it was on.
    void Set_Order(TFileOrder AOrder);
    void HandleEvent(TEvent& Event) override;

    TFileOrder Order = foName;
};
