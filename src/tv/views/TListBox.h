#pragma once
// A list viewer over a collection. The box owns its collection: NewList
// and the destructor dispose of it. Items are shown by GetText, which a
// subclass overrides for its own item type; the default shows TStrItem.

#include <string>
#include <string_view>

#include "tv/objects/TCollection.h"
#include "tv/views/TListViewer.h"

// A text item for the default list box.
class TStrItem : public TObject {
public:
    explicit TStrItem(std::string_view AText) : Text(AText) {}
    std::string Text;
};

// The data record of a list box: the list and the focused item. SetData
// hands the list over to the box; GetData shows the box's own list, which
// stays the box's.
struct TListBoxRec {
    TCollection* Items;
    Word Selection;
};

class TListBox : public TListViewer {
public:
    // A box over Bounds with ANumCols columns and AScrollBar (observed).
    TListBox(const TRect& Bounds, Word ANumCols, TScrollBar* AScrollBar);
    ~TListBox() override;

    // Shows AList (owned from now on, may be nullptr) in place of the
    // previous list, which is disposed of.
    virtual void NewList(TCollection* AList);
    // The TStrItem text of Item.
    std::string GetText(int Item, int MaxLen) override;
    // A TListBoxRec (its size in memory, pointer included).
    Word DataSize() override;
    void GetData(void* Rec) override;
    void SetData(const void* Rec) override;

    TCollection* List = nullptr;
};
