#pragma once
// A group of marked items (radio buttons, check boxes) laid out in columns
// of the view's height. Arrows move between the items, Space presses the
// focused one, an item's hot key (Alt+letter; the plain letter in the
// post-process phase or while focused) focuses and presses it, and so does
// a click. Value is a Word, changed before HandleEvent returns, so the
// owner sees it right after the event.
//
// Data: 2 bytes, Value little-endian.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tv/views/TView.h"

class TCluster : public TView {
public:
    TCluster(const TRect& Bounds, std::initializer_list<std::string_view> AStrings);
    TCluster(const TRect& Bounds, const std::vector<std::string>& AStrings);

    void HandleEvent(TEvent& Event) override;
    void SetState(Word AState, bool Enable) override;
    Word DataSize() override;
    void GetData(void* Rec) override;
    void SetData(const void* Rec) override;
    // Entries: normal text, selected text, normal shortcut, selected
    // shortcut, disabled text (dialog palette 16, 17, 18, 18, 31).
    TPalette* GetPalette() override;

    // True when item Item is marked.
    virtual bool Mark(int Item) = 0;
    // Presses item Item.
    virtual void Press(int Item) = 0;
    // The focus moved to Item (radio buttons take it as their value).
    virtual void MovedTo(int Item);
    // Enables or disables item Item (bit Item of EnableMask).
    void SetButtonState(unsigned long AMask, bool Enable);
    bool ButtonState(int Item) const;

    Word Value = 0;
    int Sel = 0;
    unsigned long EnableMask = 0xFFFFFFFFUL;
    std::vector<std::string> Strings;

protected:
    // Draws every item as Icon ("( )" or "[ ]") with Marker in the middle
    // for marked items.
    void DrawBox(std::string_view Icon, char Marker);
    int Column(int Item) const;
    int Row(int Item) const;
    int FindSel(TPoint P) const;
};

class TRadioButtons : public TCluster {
public:
    using TCluster::TCluster;
    void Draw() override;
    bool Mark(int Item) override;
    void Press(int Item) override;
    void MovedTo(int Item) override;
    void SetData(const void* Rec) override;
};

class TCheckBoxes : public TCluster {
public:
    using TCluster::TCluster;
    void Draw() override;
    // Bit Item of Value.
    bool Mark(int Item) override;
    // Flips bit Item.
    void Press(int Item) override;
};
