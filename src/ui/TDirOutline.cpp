#include "ui/TDirOutline.h"

#include <vector>

#include "drive/TDriveHandler.h"
#include "nfs/TDir.h"
#include "nfs/TFileSystem.h"
#include "shared/DrDef.h"
#include "tv/views/TListBox.h"

namespace {

TDir* As_Dir(void* Node) {
    return static_cast<TDir*>(Node);
}

} // namespace

TDirOutline::TDirOutline(const TRect& Bounds, TScrollBar* AHScrollBar, TScrollBar* AVScrollBar,
                         TDriveHandler* ADrive, TListBox* AListBox)
    : TOutlineViewer(Bounds, AHScrollBar, AVScrollBar), Drive(ADrive), ListBox(AListBox) {
    // The focus broadcast tells it when the window opens or the user comes
    // back to the tree.
    EventMask |= evBroadcast;
    Update();
}

void* TDirOutline::GetRoot() {
    if (Drive == nullptr || Drive->Nfs == nullptr)
        return nullptr;
    return Drive->Nfs->Files.get();
}

int TDirOutline::GetNumChildren(void* Node) {
    return Node != nullptr ? As_Dir(Node)->Count() : 0;
}

void* TDirOutline::GetChild(void* Node, int I) {
    if (Node == nullptr || I < 0 || I >= As_Dir(Node)->Count())
        return nullptr;
    return dynamic_cast<TDir*>(As_Dir(Node)->At(I));
}

std::string TDirOutline::GetText(void* Node) {
    return Node != nullptr ? As_Dir(Node)->Name : std::string();
}

bool TDirOutline::IsExpanded(void* /*Node*/) {
    return true;
}

bool TDirOutline::HasChildren(void* Node) {
    return GetNumChildren(Node) > 0;
}

void TDirOutline::Adjust(void* /*Node*/, bool /*Expand*/) {}

TDir* TDirOutline::GetFocusedNode() {
    return static_cast<TDir*>(GetNode(Foc));
}

void TDirOutline::Show_Files() {
    if (LastFOC != -1 && LastFOC == Foc)
        return;
    LastFOC = Foc;
    if (ListBox == nullptr)
        return;
    ListBox->NewList(nullptr);
    TDir* node = GetFocusedNode();
    if (node != nullptr && Drive != nullptr)
        ListBox->NewList(Drive->Get_File_List(node->ID).release());
}

void TDirOutline::HandleEvent(TEvent& Event) {
    TOutlineViewer::HandleEvent(Event);
    const bool mine =
        (Event.What == evNothing || Event.What == evBroadcast) && Event.Message.InfoPtr == this;
    if (mine || Event.What == evMouseUp)
        Show_Files();
    if (Event.What == evCommand && Event.Message.Command == cmCopyfile) {
        if (TDir* node = GetFocusedNode(); node != nullptr && Drive != nullptr)
            Drive->Copy_Virtual_Drive(node);
        ClearEvent(Event);
    }
}
