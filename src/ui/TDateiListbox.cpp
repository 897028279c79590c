#include "ui/TDateiListbox.h"

#include "drive/TDriveHandler.h"
#include "nfs/TVerzEintrag.h"
#include "shared/DrDef.h"
#include "tv/views/TPalette.h"
#include "ui/TVirtualDrive.h"
#include "util/Strings.h"

TDateiListbox::TDateiListbox(const TRect& Bounds, Word ANumCols, TScrollBar* AScrollBar)
    : TListBox(Bounds, ANumCols, AScrollBar) {}

TPalette* TDateiListbox::GetPalette() {
    static TPalette p{6, 6, 7, 6, 6};
    return &p;
}

std::string TDateiListbox::GetText(int Item, int MaxLen) {
    if (List == nullptr || Item < 0 || Item >= List->Count())
        return {};
    auto* e = dynamic_cast<const TVerzEintrag*>(List->At(Item));
    if (e == nullptr)
        return {};
    std::string line = e->GetLongEntry() + Hex(e->GetStart(), 6);
    if (MaxLen >= 0 && line.size() > static_cast<std::size_t>(MaxLen))
        line.resize(static_cast<std::size_t>(MaxLen));
    return line;
}

void TDateiListbox::NewList(TCollection* AList) {
    if (AList != nullptr && AList != List)
        Sort_File_List(*AList, Order);
    TListBox::NewList(AList);
}

void TDateiListbox::Set_Order(TFileOrder AOrder) {
    Order = AOrder;
    if (List == nullptr)
        return;
    TObject* focused = Focused >= 0 && Focused < List->Count() ? List->At(Focused) : nullptr;
    Sort_File_List(*List, Order);
    if (focused != nullptr)
        FocusItem(List->IndexOf(focused));
    DrawView();
}

void TDateiListbox::HandleEvent(TEvent& Event) {
    TListBox::HandleEvent(Event);
    if (Event.What != evCommand ||
        (Event.Message.Command != cmCopyfile && Event.Message.Command != cmViewfile))
        return;
    // The entries belong to the drive of the window the list lives in.
    auto* window = dynamic_cast<TVirtualDrive*>(Owner);
    TDriveHandler* drive = window != nullptr ? window->Drive : nullptr;
    auto* entry = List != nullptr && Focused >= 0 && Focused < List->Count()
                      ? dynamic_cast<TVerzEintrag*>(List->At(Focused))
                      : nullptr;
    if (drive != nullptr && entry != nullptr) {
        if (Event.Message.Command == cmCopyfile)
            drive->Copy_Virtual_Drive(entry);
        else
            drive->View_File(entry);
    }
    ClearEvent(Event);
}
