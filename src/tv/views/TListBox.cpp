#include "tv/views/TListBox.h"

#include <cstring>

TListBox::TListBox(const TRect& Bounds, Word ANumCols, TScrollBar* AScrollBar)
    : TListViewer(Bounds, ANumCols, nullptr, AScrollBar) {
    SetRange(0);
}

TListBox::~TListBox() {
    delete List;
}

void TListBox::NewList(TCollection* AList) {
    if (AList != List)
        delete List;
    List = AList;
    SetRange(List ? List->Count() : 0);
    if (Range > 0)
        FocusItem(0);
    DrawView();
}

std::string TListBox::GetText(int Item, int MaxLen) {
    if (!List || Item < 0 || Item >= List->Count())
        return {};
    auto* s = dynamic_cast<TStrItem*>(List->At(Item));
    if (!s)
        return {};
    return s->Text.substr(0, MaxLen > 0 ? static_cast<std::size_t>(MaxLen) : 0);
}

Word TListBox::DataSize() {
    return sizeof(TListBoxRec);
}

void TListBox::GetData(void* Rec) {
    TListBoxRec r{List, static_cast<Word>(Focused)};
    std::memcpy(Rec, &r, sizeof r);
}

void TListBox::SetData(const void* Rec) {
    TListBoxRec r;
    std::memcpy(&r, Rec, sizeof r);
    NewList(r.Items);
    FocusItemNum(r.Selection);
    DrawView();
}
